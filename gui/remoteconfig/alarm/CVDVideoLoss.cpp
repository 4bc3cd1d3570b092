/*
 * Shows the video loss alarm record of the bound channel and writes the edited form back into it.
 * On load the record sets the enable box, decides which linkage rows are allowed and fills the
 * linkage section; a save takes the reverse path and hands over to the base class. The enable box
 * also switches the whole linkage section on and off.
 */
#include "gui/remoteconfig/alarm/CVDVideoLoss.h"
#include "gui/remoteconfig/FormKit.h"

#include <QCheckBox>
#include <QGridLayout>

namespace {

constexpr int kVideoLossType = 47;
constexpr int kSingleChannelDevice = 2;

} // namespace

CVDVideoLoss::CVDVideoLoss(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CVDVideoLoss");
    setWindowTitle(tr("CVDVideoLoss"));
    setConfigType(kVideoLossType, &m_record, int(sizeof(VIDEO_LOSS_ALARM_CONFIG_INFO)));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(40, 40, 40, 40);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(15);
    m_enable = formkit::checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0);
    m_linkage = new CAlarmLinkage(this);
    m_linkage->setHiddenListsSaved(true);
    grid->addWidget(m_linkage, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CVDVideoLoss::onEnableCheckStatusChanged);
}

void CVDVideoLoss::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != kVideoLossType || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    const bool on = m_record->Enable != 0;
    // The handler is called directly because setChecked emits stateChanged only when the state
    // changes. A box that already shows the loaded state would otherwise leave the linkage section
    // as it was.
    onEnableCheckStatusChanged(on ? Qt::Checked : Qt::Unchecked);
    m_enable->setChecked(on);

    m_linkage->setRowAllowed(CAlarmLinkage::RecordRow, m_record->HasRecord != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::SnapshotRow, m_record->HasSnapshot != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::PtzRow, m_record->HasPTZ != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::WriteLogPair, m_record->HasWriteLog != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::PhoneReportPair, m_record->HasPhoneReport != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::FtpPair, m_record->HasFTP != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::ShowMessagePair, ConfigTarget.DeviceType != kSingleChannelDevice);
    // The linkage gets one total for both kinds of channel: counts of 16 and 4 give 20.
    const int channels = m_record->ChannelCountA + m_record->ChannelCountB;
    m_linkage->fill(&m_record->EventLink, channels, m_record->AlarmOutNum);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CVDVideoLoss::onEnableCheckStatusChanged(int state)
{
    m_linkage->setEnabled(state == Qt::Checked);
    m_enable->setEnabled(true);
}

void CVDVideoLoss::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    m_record->Enable = m_enable->isChecked() ? 1 : 0;
    // When writeBack returns false the save ends here, and the base class never gets to send the
    // record.
    if (!m_linkage->writeBack(&m_record->EventLink))
        return;
    CConfigPageBase::onSaveConfig();
}
