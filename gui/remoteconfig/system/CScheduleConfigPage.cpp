/*
 * Builds the form shared by the schedule pages and moves its values to and from one record buffer.
 * The constructor gets that buffer from setConfigType and hands it to the week grid, while the
 * mode is read and written in place at m_modeOffset. A matching answer runs onUpdateConfig, which
 * fills the options, the grid and the mode buttons in turn. Apply and OK both go through saveForm,
 * whose checks come before onSaveConfig copies options and grid into the buffer and calls the base
 * class.
 */
#include "gui/remoteconfig/system/CScheduleConfigPage.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/remoteconfig/system/CWeekSchedule.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/configrecords/RecordSchedule.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

using namespace configrecords;

// The context pointer is kept, not copied, so it must outlive the page, as a string literal does.
CScheduleConfigPage::CScheduleConfigPage(QWidget* parent, int type, int length, int scheduleOffset,
                                         int modeOffset, const char* context)
    : CConfigPageBase(parent), m_context(context), m_modeOffset(modeOffset)
{
    setObjectName(QString::fromLatin1(context));
    char* record = nullptr;
    // This comes before the grid is built, because it supplies the record pointer that
    // CWeekSchedule is given below.
    setConfigType(type, &record, length);

    auto* layout = new QVBoxLayout(this);
    m_options = new QVBoxLayout;
    layout->addLayout(m_options);

    auto* modeRow = new QHBoxLayout;
    m_modeLabel = formkit::label(this, "labelMode", text("Mode"));
    m_auto = new QRadioButton(text("Auto"), this);
    m_auto->setObjectName(QStringLiteral("radioButtonAuto"));
    m_manual = new QRadioButton(text("Manual"), this);
    m_manual->setObjectName(QStringLiteral("radioButtonManual"));
    m_close = new QRadioButton(text("Close"), this);
    m_close->setObjectName(QStringLiteral("radioButtonClosed"));
    auto* modes = new QButtonGroup(this);
    modes->setExclusive(true);
    modeRow->addWidget(m_modeLabel);
    for (QRadioButton* button : {m_auto, m_manual, m_close}) {
        modes->addButton(button);
        modeRow->addWidget(button);
    }
    modeRow->addStretch();
    layout->addLayout(modeRow);

    m_schedule = new CWeekSchedule(record, scheduleOffset, context, this);
    layout->addWidget(m_schedule);
    layout->addStretch();

    const formkit::Buttons buttons = formkit::applyOkCancel(
        this, text(QT_TRANSLATE_NOOP("CRecordConfig", "Apply")),
        text(QT_TRANSLATE_NOOP("CRecordConfig", "OK")), text(QT_TRANSLATE_NOOP("CRecordConfig", "Cancel")),
        {"toolButtonApply", "toolButtonOK", "toolButtonCancel"});
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    layout->addLayout(buttons.row);
    // The skin's style sheet styles them by this name.
    formkit::keepFormNames({m_apply, m_ok, m_cancel});

    // The mode slot hangs on clicked, which setChecked does not emit, so showing a loaded mode in
    // onUpdateConfig never writes it back.
    for (QRadioButton* button : {m_auto, m_manual, m_close})
        connect(button, &QRadioButton::clicked, this, &CScheduleConfigPage::onModeChanged);
    connect(m_ok, &QToolButton::clicked, this, &CScheduleConfigPage::onOK);
    connect(m_apply, &QToolButton::clicked, this, &CScheduleConfigPage::onApply);
    connect(m_cancel, &QToolButton::clicked, this, &CScheduleConfigPage::returnToMainPanel);
}

QString CScheduleConfigPage::text(const char* source) const
{
    return QCoreApplication::translate(m_context, source);
}

// The context is fixed here, unlike in text(), so the message has one translation whichever page
// shows it.
QString CScheduleConfigPage::sectionsInvalidText()
{
    return QCoreApplication::translate("CRecordConfig", "begin time bigger than or equal to the end time");
}

// The mode is copied out bytewise because it sits at an offset in a plain char buffer; memcpy
// needs neither alignment nor a matching type there.
int32_t CScheduleConfigPage::mode() const
{
    int32_t value = 0;
    std::memcpy(&value, configBuffer() + m_modeOffset, sizeof value);
    return value;
}

void CScheduleConfigPage::setMode(int32_t value)
{
    std::memcpy(configBuffer() + m_modeOffset, &value, sizeof value);
}

void CScheduleConfigPage::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // Only this page's own answer: any other record would wipe the operator's edits.
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    // Options and grid are filled before the mode is applied, since the mode then decides whether
    // the sections can be edited.
    fillOptions();
    m_schedule->showRecord(CWeekSchedule::today());
    switch (mode()) {
    case kScheduleClose:
        m_close->setChecked(true);
        m_schedule->setSectionsEnabled(false);
        break;
    case kScheduleManual:
        m_manual->setChecked(true);
        m_schedule->setSectionsEnabled(false);
        break;
    case kScheduleAuto:
        m_auto->setChecked(true);
        m_schedule->setSectionsEnabled(true);
        break;
    default: // a mode the page does not know changes nothing on the form
        break;
    }
    // The connection waits until a record has been shown. UniqueConnection keeps later answers
    // from adding a second one, which would run onWeekChanged twice for one change.
    connect(m_schedule->weekBox(), &QComboBox::currentIndexChanged, this, &CScheduleConfigPage::onWeekChanged,
            Qt::UniqueConnection);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CScheduleConfigPage::onWeekChanged(int index)
{
    m_schedule->changeWeek(index);
}

// Relies on sender(), so it works only as a slot of the three buttons: with another sender, or in
// a direct call, it returns and the record keeps its mode.
void CScheduleConfigPage::onModeChanged()
{
    QObject* button = sender();
    int32_t value = 0;
    if (button == m_auto)
        value = kScheduleAuto;
    else if (button == m_manual)
        value = kScheduleManual;
    else if (button == m_close)
        value = kScheduleClose;
    else
        return;
    const bool editable = value == kScheduleAuto;
    m_schedule->setSectionsEnabled(editable);
    m_schedule->setHeadersEnabled(editable);
    setMode(value);
}

// Returns true only if the save was carried out. The sections are checked in Auto mode alone, so
// bad times in a disabled grid do not block a save in Manual or Close.
bool CScheduleConfigPage::saveForm()
{
    if (refuseUntilLoaded() || !optionsValid())
        return false;
    if (m_auto->isChecked() && !m_schedule->sectionsValid()) {
        showMessage(sectionsInvalidText());
        return false;
    }
    onSaveConfig();
    return true;
}

// A refused save keeps the page open, so the operator can correct the form.
void CScheduleConfigPage::onOK()
{
    if (saveForm())
        emit returnToMainPanel();
}

void CScheduleConfigPage::onApply()
{
    saveForm();
}

// The form is stored first, so that the base class's save finds the new values in the buffer.
void CScheduleConfigPage::onSaveConfig()
{
    storeOptions();
    m_schedule->storeForm();
    CConfigPageBase::onSaveConfig();
}
