/*
 * Edits a motion detection record: switch, sensitivity, interval, linked actions and a region of
 * cells. onUpdateConfig fills the form and gives the region to the CAreaSelect dialog;
 * onSaveConfig collects both and passes the record to the base class. The region button does not
 * open the dialog itself: it notes the bound channel and emits catchPicture, and
 * onUpdateCapturePic opens the dialog when the picture's path comes in. OK in that dialog changes
 * only the dialog's own masks, which reach the record on the next save.
 */
#include "gui/remoteconfig/alarm/CVDMotionDetect.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/remoteconfig/alarm/AlarmPageParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cstring>

namespace {

constexpr int kMotionType = 45;
constexpr int kSingleChannelDevice = 2;

} // namespace

CVDMotionDetect::CVDMotionDetect(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CVDMotionDetect");
    setWindowTitle(tr("CVDMotionDetect"));
    setConfigType(kMotionType, &m_record, int(sizeof(MOTION_ALARM_CONFIG_INFO)));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(40, 40, 40, 40);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(15);
    m_enable = formkit::checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);

    m_sensitivityLabel = formkit::label(this, "label", tr("Sensitivity"));
    m_sensitivityLabel->setMinimumWidth(90); // the linkage section's label column
    m_sensitivity = alarmpage::sensitivityBox(this);
    m_regionLabel = formkit::label(this, "label_3", tr("Region"));
    m_region = formkit::button(this, tr("Setting"), "toolButtonRegionSetting");
    m_region->setMinimumSize(80, 25);
    // Stays off until onUpdateConfig, through onEnableCheckStatusChanged, finds an enabled record
    // with a region size.
    m_region->setEnabled(false);
    grid->addWidget(m_sensitivityLabel, 1, 0);
    grid->addWidget(m_sensitivity, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_regionLabel, 1, 2, Qt::AlignRight);
    grid->addWidget(m_region, 1, 3, Qt::AlignLeft);

    m_linkage = new CAlarmLinkage(this, QStringLiteral("toolButtonPeriodSetting"));
    m_linkage->setHiddenListsSaved(true);
    m_linkage->setRowAllowed(CAlarmLinkage::IntervalRow, true);
    grid->addWidget(m_linkage, 2, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(3, 1);

    // Kept as long as the page, because it holds the edited region between closing the dialog and
    // saving.
    m_area = new CAreaSelect(this);
    m_area->hide();

    connect(m_enable, &QCheckBox::stateChanged, this, &CVDMotionDetect::onEnableCheckStatusChanged);
    connect(m_region, &QToolButton::clicked, this, &CVDMotionDetect::onBtnRegionSetting);
}

bool CVDMotionDetect::regionUsable() const
{
    return m_record->RegionRows > 0 && m_record->RegionColumns > 0;
}

void CVDMotionDetect::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != kMotionType || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    const bool on = m_record->Enable != 0;
    // Called directly since setChecked sends no signal when the state is unchanged, and the region
    // button must follow the new record's region size even then.
    onEnableCheckStatusChanged(on ? Qt::Checked : Qt::Unchecked);
    m_enable->setChecked(on);
    alarmpage::showSensitivity(m_sensitivity, m_record->Sensitivity);
    m_linkage->intervalField()->setText(QString::number(m_record->EventLink.Interval));

    m_linkage->setRowAllowed(CAlarmLinkage::RecordRow, m_record->HasRecord != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::SnapshotRow, m_record->HasSnapshot != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::PtzRow, m_record->HasPTZ != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::WriteLogPair, m_record->HasWriteLog != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::PhoneReportPair, m_record->HasPhoneReport != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::FtpPair, m_record->HasFTP != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::ShowMessagePair, ConfigTarget.DeviceType != kSingleChannelDevice);
    const int channels = m_record->ChannelCountA + m_record->ChannelCountB;
    m_linkage->fill(&m_record->EventLink, channels, m_record->AlarmOutNum);

    // The dialog holds at most 32 rows of 32 cells, one mask bit each; a region it refuses, or one
    // the device does not offer for editing, goes back as it came.
    const int rows = m_record->RegionRows;
    const int columns = m_record->RegionColumns;
    // Worked out anew for each record: 18 rows by 22 columns can be handed over, 18 by 36 cannot.
    // When it is false, onSaveConfig leaves RegionMask alone, since the dialog's masks do not come
    // from this record.
    m_regionHanded = m_record->HasRegion != 0 && rows >= 1 && rows <= CAreaSelect::kMaxRows && columns >= 1 &&
                     columns <= CAreaSelect::kMaxColumns;
    if (m_regionHanded)
        m_area->setArea(rows, columns, reinterpret_cast<const int32_t*>(m_record->RegionMask));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CVDMotionDetect::onEnableCheckStatusChanged(int state)
{
    const bool on = state == Qt::Checked;
    for (QWidget* w : {static_cast<QWidget*>(m_sensitivityLabel), static_cast<QWidget*>(m_sensitivity),
                       static_cast<QWidget*>(m_regionLabel), static_cast<QWidget*>(m_linkage)})
        w->setEnabled(on);
    m_region->setEnabled(on && regionUsable());
    m_enable->setEnabled(true);
}

void CVDMotionDetect::onBtnRegionSetting()
{
    // Noted before the signal goes out, because a directly connected slot may answer before emit
    // returns.
    m_awaitedDevice = ConfigTarget.lDeviceID;
    m_awaitedChannel = ConfigTarget.nChannel;
    emit catchPicture();
}

void CVDMotionDetect::onUpdateCapturePic(QString path)
{
    // Only the answer to this page's own request for the channel still bound opens the dialog.
    const bool awaited = m_awaitedDevice > 0 && m_awaitedDevice == ConfigTarget.lDeviceID &&
                         m_awaitedChannel == ConfigTarget.nChannel;
    // A request opens the dialog at most once: it is used up here, before exec starts its own
    // event loop, in which a further path could arrive.
    m_awaitedDevice = 0;
    if (!awaited || !isVisible() || m_area->isVisible())
        return;
    m_area->setPicture(path);
    m_area->exec();
}

void CVDMotionDetect::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    m_record->Enable = m_enable->isChecked() ? 1 : 0;
    m_record->Sensitivity = alarmpage::sensitivityOf(m_sensitivity, m_record->Sensitivity);
    // toInt gives 0 for text that is not a number.
    m_record->EventLink.Interval = m_linkage->intervalField()->text().toInt(nullptr, 10);
    // A false result ends the save before the region is copied and before the base class is
    // called.
    if (!m_linkage->writeBack(&m_record->EventLink))
        return;
    // getArea writes all 32 masks whatever the region's row count is; those past it are 0 from
    // setArea. After a cancelled dialog these are the masks last loaded or accepted with OK.
    if (m_regionHanded)
        m_area->getArea(reinterpret_cast<int32_t*>(m_record->RegionMask));
    CConfigPageBase::onSaveConfig();
}
