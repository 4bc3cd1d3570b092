/*
 * Adds the pre-snap count to the shared schedule form, above the mode row. The base class calls
 * fillOptions when a record arrives and storeOptions during a save; in between, the count lives
 * only in the edit.
 */
#include "gui/remoteconfig/system/CSnapConfig.h"
#include "gui/remoteconfig/FormKit.h"

#include "platform/configrecords/RecordSchedule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace configrecords;

namespace {

constexpr int kScheduleOffset = int(offsetof(SDK_SnapshotConfig, schedule));
constexpr int kModeOffset = int(offsetof(SDK_SnapshotConfig, mode));
constexpr int kFewestPictures = 1;
constexpr int kMostPictures = 3;

} // namespace

CSnapConfig::CSnapConfig(QWidget* parent)
    : CScheduleConfigPage(parent, kConfigType, int(sizeof(SDK_SnapshotConfig)), kScheduleOffset, kModeOffset,
                          "CSnapConfig")
{
    m_preSnap =
        formkit::numberEdit(this, "lineEditPreRecord", kFewestPictures, kMostPictures, tr("Pre Snap"), 0);
    m_preSnap->setMaximumWidth(80);
    QHBoxLayout* row = formkit::besides(m_preSnap, formkit::label(this, "labelSeconds", tr("Pictures")));
    row->insertWidget(0, formkit::label(this, "labelPreRecord", tr("Pre Snap")));
    optionsLayout()->addLayout(row);
    connect(m_preSnap, &QLineEdit::textChanged, this, &CSnapConfig::onPrePictureChanged);
}

SDK_SnapshotConfig* CSnapConfig::record() const
{
    return reinterpret_cast<SDK_SnapshotConfig*>(configBuffer());
}

// Text that is no number counts as 0, so clearing the edit gives 1, and 7 becomes 3. setText emits
// textChanged again, but the second call finds a value in range and stops.
void CSnapConfig::onPrePictureChanged(const QString& text)
{
    const int pictures = text.toInt();
    if (pictures > kMostPictures)
        m_preSnap->setText(QString::number(kMostPictures));
    else if (pictures < kFewestPictures)
        m_preSnap->setText(QString::number(kFewestPictures));
}

// A loaded count outside the range is corrected by onPrePictureChanged as it is shown, so a later
// save stores the corrected number.
void CSnapConfig::fillOptions()
{
    m_preSnap->setText(QString::number(record()->preSnapPictures));
}

void CSnapConfig::storeOptions()
{
    record()->preSnapPictures = m_preSnap->text().toInt();
}
