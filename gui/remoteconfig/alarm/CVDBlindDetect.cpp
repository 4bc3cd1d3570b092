/*
 * Moves a record between the base class and a form made of a switch, a sensitivity box and an
 * alarm linkage section. onUpdateConfig puts the record into the widgets and tells the linkage
 * section which rows are allowed. onSaveConfig writes the widgets into the same record and calls
 * the base class only if the linkage section's writeBack succeeds. Both work through m_record,
 * whose address the constructor gives to the base class.
 */
#include "gui/remoteconfig/alarm/CVDBlindDetect.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/remoteconfig/alarm/AlarmPageParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {

constexpr int kShelterType = 46;
constexpr int kSingleChannelDevice = 2;

} // namespace

CVDBlindDetect::CVDBlindDetect(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CVDBlindDetect");
    setWindowTitle(tr("CVDBlindDetect"));
    setConfigType(kShelterType, &m_record, int(sizeof(SHELTER_ALARM_CONFIG_INFO)));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(30, 20, 30, 20);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    m_enable = formkit::checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    m_sensitivityLabel = formkit::label(this, "label", tr("Sensitivity"));
    m_sensitivityLabel->setMinimumWidth(90); // the linkage section's label column
    m_sensitivity = alarmpage::sensitivityBox(this);
    grid->addWidget(m_sensitivityLabel, 1, 0);
    grid->addWidget(m_sensitivity, 1, 1, Qt::AlignLeft);
    m_linkage = new CAlarmLinkage(this, QStringLiteral("toolButtonPeriodSetting"));
    grid->addWidget(m_linkage, 2, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CVDBlindDetect::onEnableCheckStatusChanged);
}

void CVDBlindDetect::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != kShelterType || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    const bool on = m_record->Enable != 0;
    // Called directly because stateChanged is not sent when the switch already has the new state.
    onEnableCheckStatusChanged(on ? Qt::Checked : Qt::Unchecked);
    m_enable->setChecked(on);
    alarmpage::showSensitivity(m_sensitivity, m_record->Sensitivity);

    m_linkage->setRowAllowed(CAlarmLinkage::RecordRow, m_record->HasRecord != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::SnapshotRow, m_record->HasSnapshot != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::PtzRow, m_record->HasPTZ != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::WriteLogPair, m_record->HasWriteLog != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::PhoneReportPair, m_record->HasPhoneReport != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::FtpPair, m_record->HasFTP != 0);
    // This row depends on the bound device's type, not on a flag in the record.
    m_linkage->setRowAllowed(CAlarmLinkage::ShowMessagePair, ConfigTarget.DeviceType != kSingleChannelDevice);
    const int channels = m_record->ChannelCountA + m_record->ChannelCountB;
    m_linkage->fill(&m_record->EventLink, channels, m_record->AlarmOutNum);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CVDBlindDetect::onEnableCheckStatusChanged(int state)
{
    const bool on = state == Qt::Checked;
    m_sensitivityLabel->setEnabled(on);
    m_sensitivity->setEnabled(on);
    m_linkage->setEnabled(on);
    // The switch stays usable, or a detection turned off could not be turned on again here.
    m_enable->setEnabled(true);
}

void CVDBlindDetect::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    m_record->Enable = m_enable->isChecked() ? 1 : 0;
    m_record->Sensitivity = alarmpage::sensitivityOf(m_sensitivity, m_record->Sensitivity);
    // A false result keeps the record from going on to the base class; the two fields above are
    // already stored in m_record by then.
    if (!m_linkage->writeBack(&m_record->EventLink))
        return;
    CConfigPageBase::onSaveConfig();
}
