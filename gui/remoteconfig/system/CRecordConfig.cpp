/*
 * Builds the recording options above the shared schedule page and moves their values between the
 * widgets and the record. The base gets the record's size and offsets; the three overrides do the
 * rest. fillOptions copies record to widgets, optionsValid checks the typed file length, and
 * storeOptions copies widgets back into the same buffer.
 */
#include "gui/remoteconfig/system/CRecordConfig.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/remoteconfig/system/CWeekSchedule.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/configrecords/RecordSchedule.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace configrecords;

namespace {

// The base is handed byte offsets, not the record type, so these tie it to the struct's layout.
constexpr int kScheduleOffset = int(offsetof(RECORDSETTING_CONFIG, schedule));
constexpr int kModeOffset = int(offsetof(RECORDSETTING_CONFIG, mode));

} // namespace

CRecordConfig::CRecordConfig(QWidget* parent)
    : CScheduleConfigPage(parent, kConfigType, int(sizeof(RECORDSETTING_CONFIG)), kScheduleOffset,
                          kModeOffset, "CRecordConfig")
{
    auto* boxes = new QHBoxLayout;
    m_reduce = formkit::checkBox(this, "checkBoxEnableReduce", tr("Redundancy"));
    m_sd = formkit::checkBox(this, "checkBoxEnableSD", tr("SD"));
    m_usb = formkit::checkBox(this, "checkBoxEnableUSB", tr("USB"));
    for (QCheckBox* box : {m_reduce, m_sd, m_usb})
        boxes->addWidget(box);
    boxes->addStretch();
    optionsLayout()->addLayout(boxes);

    // A label, the number field and its unit a row.
    const struct
    {
        const char* labelName;
        QString text;
        // A reference to the member pointer, so the assignment in the loop sets m_recordLength or
        // m_preRecord even though the row is const.
        QLineEdit*& edit;
        const char* editName;
        const char* unitName;
        QString unit;
        int top;
    } rows[] = {{"labelRecordLen", tr("RecordLen"), m_recordLength, "lineEditRecordLen", "labelMinter",
                 tr("Minute"), 120},
                {"labelPreRecord", tr("PreRecord"), m_preRecord, "lineEditPreRecord", "labelSecond",
                 tr("Second"), 30}};
    for (const auto& r : rows) {
        r.edit = formkit::numberEdit(this, r.editName, 0, r.top, r.text, 0);
        r.edit->setMaximumWidth(80);
        QHBoxLayout* row = formkit::besides(r.edit, formkit::label(this, r.unitName, r.unit));
        // besides() has already laid out field and unit; index 0 puts the caption in front of
        // them.
        row->insertWidget(0, formkit::label(this, r.labelName, r.text));
        optionsLayout()->addLayout(row);
    }
}

RECORDSETTING_CONFIG* CRecordConfig::record() const
{
    // A typed view of the base's buffer, not a copy: what storeOptions writes lands directly in
    // the page's record.
    return reinterpret_cast<RECORDSETTING_CONFIG*>(configBuffer());
}

void CRecordConfig::fillOptions()
{
    const RECORDSETTING_CONFIG* r = record();
    // What the device lacks stays hidden, also when a later record has the flag set.
    if (r->showAlarm == 0)
        schedule()->hideAlarmColumn();
    if (r->showSD == 0)
        m_sd->hide();
    if (r->showUSB == 0)
        m_usb->hide();
    m_reduce->setChecked(r->redundancy != 0);
    m_sd->setChecked(r->sd != 0);
    m_usb->setChecked(r->usb != 0);
    m_recordLength->setText(QString::number(r->recordMinutes));
    m_preRecord->setText(QString::number(r->preRecordSeconds));
}

bool CRecordConfig::optionsValid()
{
    // Tested before zero because toInt() of an empty text is also 0 and would bring up the wrong
    // message. An entry such as "00" passes here and is refused below.
    if (m_recordLength->text().isEmpty()) {
        showMessage(tr("record length can't empty"));
        return false;
    }
    if (m_recordLength->text().toInt() == 0) {
        showMessage(tr("record length can't  equal zero"));
        return false;
    }
    return true;
}

void CRecordConfig::storeOptions()
{
    RECORDSETTING_CONFIG* r = record();
    r->redundancy = m_reduce->isChecked() ? 1 : 0;
    // Hiding a box does not change its tick, so a hidden SD or USB box writes back the state
    // fillOptions gave it.
    r->sd = m_sd->isChecked() ? 1 : 0;
    r->usb = m_usb->isChecked() ? 1 : 0;
    r->recordMinutes = m_recordLength->text().toInt();
    // optionsValid does not look at this field; an empty text is stored as 0 seconds.
    r->preRecordSeconds = m_preRecord->text().toInt();
}
