/*
 * Edits one alarm input inside a configuration record that the base class receives and sends. An
 * arriving record passes through onUpdateConfig, which works out which inputs the bound channel
 * has and lets fillFrom load one of them into the controls and the linkage section. Picking
 * another entry in the AlarmType list runs fillFrom again for the other input. Saving goes the
 * opposite way: formToConfig writes the controls into the input shown, and the base's save follows
 * when that succeeds. These steps share m_record, the two availability flags and the IP camera
 * index, so a record has to arrive first.
 */
#include "gui/remoteconfig/alarm/CAlarmInputConfig.h"

#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/alarm/AlarmPageParts.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QToolButton>

namespace {

constexpr int kAlarmInType = 48;
constexpr int kSingleChannelDevice = 2;

} // namespace

CAlarmInputConfig::CAlarmInputConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CAlarmInputConfig");
    setWindowTitle(tr("CAlarmInputConfig"));
    resize(893, 610);
    setMinimumWidth(90);
    // The base gets the address of the pointer and the record's size; no code in this class
    // assigns m_record, which starts out null.
    setConfigType(kAlarmInType, &m_record, int(sizeof(ALARM_IN_CONFIG_INFO)));

    auto* grid = new QGridLayout(this);
    grid->setObjectName("gridLayout");
    grid->setHorizontalSpacing(10); // as the linkage section's, so the columns line up
    grid->setVerticalSpacing(15);
    grid->setContentsMargins(40, 40, 40, 40);

    m_alarmTypeLabel = formkit::label(this, "labelAlarmType", tr("AlarmType"));
    m_alarmTypeLabel->setMinimumWidth(90);
    m_alarmType = new QComboBox(this);
    m_alarmType->setObjectName("comboBoxAlarmType");
    m_alarmType->setMinimumWidth(130);
    grid->addWidget(m_alarmTypeLabel, 0, 0);
    grid->addWidget(m_alarmType, 0, 1, Qt::AlignLeft);

    m_enable = formkit::checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 1, 0, 1, 2);

    auto* typeLabel = new QLabel(tr("Type"), this);
    typeLabel->setObjectName("labelType");
    typeLabel->setMinimumWidth(90);
    m_sensorType = new QComboBox(this);
    m_sensorType->setObjectName("comboBoxType");
    m_sensorType->setMinimumWidth(130);
    m_sensorType->addItem(tr("Normal Close"));
    m_sensorType->addItem(tr("Normal Open"));
    grid->addWidget(typeLabel, 2, 0);
    grid->addWidget(m_sensorType, 2, 1, Qt::AlignLeft);

    // Period, Interval, the linked actions and the action switches.
    m_linkage = new CAlarmLinkage(this);
    m_linkage->setRowAllowed(CAlarmLinkage::IntervalRow, true);
    // The AlarmType list stays usable while the period dialog is open. A switch reloads the dialog
    // through fill(), so its OK then writes into the newly shown input.
    m_linkage->setPeriodModal(false);
    grid->addWidget(m_linkage, 3, 0, 1, 7);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 1);

    const formkit::Buttons buttons = formkit::applyOkCancel(this, tr("Apply"), tr("OK"), tr("Cancel"));
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    buttons.row->setObjectName("horizontalLayout");
    grid->addLayout(buttons.row, 5, 0, 1, 7);
    grid->setColumnStretch(6, 1);

    connect(m_ok, &QToolButton::clicked, this, &CAlarmInputConfig::onOK);
    connect(m_cancel, &QToolButton::clicked, this, &CAlarmInputConfig::returnToMainPanel);
    connect(m_apply, &QToolButton::clicked, this, &CAlarmInputConfig::onApply);
    connect(m_alarmType, &QComboBox::currentIndexChanged, this, &CAlarmInputConfig::onAlarmTypeSelected);
    connect(m_enable, &QCheckBox::stateChanged, this, &CAlarmInputConfig::onEnableCheckStatusChanged);
}

QString CAlarmInputConfig::nothingToSaveText()
{
    return tr("This channel has no alarm input; nothing was saved");
}

// The list index alone does not decide: with only an IP camera alarm offered, that entry sits at
// index 0 and must still give the IP camera's input. Callers check first that one of the two is
// offered, as m_ipcAlarmIndex is otherwise meaningless.
ALARM_IN_CHANNEL* CAlarmInputConfig::shownInput(int alarmType) const
{
    if (alarmType == 0 && m_hasLocalAlarm)
        return &m_record->LocalAlarm;
    return &m_record->IPCAlarm[m_ipcAlarmIndex];
}

void CAlarmInputConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // An answer for another record type, device or channel is dropped before the flags are reset,
    // so the form keeps its input.
    if (nType != kAlarmInType || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    const int channel = nChannel;
    // Both flags are lowered before the list is cleared, and each is raised after its addItem.
    // Clearing and adding the first item change the current index and run onAlarmTypeSelected,
    // which then finds no input to fill; the real fill comes further down with arrival set.
    m_hasLocalAlarm = false;
    m_hasIPCAlarm = false;
    // The IP camera entries begin with the first digital channel; there are 64 of them.
    const bool digital = channel >= m_record->AnalogChanNum;
    // With 16 analog channels, channel 18 gives entry 2, while channel 80 gives entry 64, one past
    // the end. The 64-bit subtraction cannot overflow.
    const int64_t entry = int64_t(channel) - m_record->AnalogChanNum;
    const bool entryInRecord = digital && entry >= 0 && entry < kAlarmInIpcEntries;
    if (entryInRecord)
        m_ipcAlarmIndex = int(entry);

    const bool typeRow = m_record->HasAlarmType != 0;
    m_alarmTypeLabel->setVisible(typeRow);
    m_alarmType->setVisible(typeRow);
    m_alarmType->clear();
    if (m_record->AlarmInNum != 0 && channel < m_record->AlarmInNum) {
        m_alarmType->addItem(tr("Local Alarm"));
        m_hasLocalAlarm = true;
    }
    if (m_record->DigitalChanNum != 0 && entryInRecord) {
        m_alarmType->addItem(tr("IPC Alarm"));
        m_hasIPCAlarm = true;
    }

    // The local input wins when both are offered, matching index 0 of the list. With neither, the
    // controls stay as they were and formToConfig refuses to save.
    if (m_hasLocalAlarm)
        fillFrom(m_record->LocalAlarm, false, true);
    else if (m_hasIPCAlarm)
        fillFrom(m_record->IPCAlarm[m_ipcAlarmIndex], true, true);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CAlarmInputConfig::fillFrom(ALARM_IN_CHANNEL& input, bool ipc, bool arrival)
{
    // Must be set before the next call, which reads it to decide whether Enable may be edited.
    m_showingIPCAlarm = ipc;
    // Called directly because setChecked signals only a change: going from one enabled input to
    // another would otherwise leave the Enable box locked or unlocked as for the former input.
    onEnableCheckStatusChanged(input.Enable != 0 ? Qt::Checked : Qt::Unchecked);
    // A sensor type outside the list leaves the list without a current item.
    m_sensorType->setCurrentIndex(input.SensorType == 0 || input.SensorType == 1 ? input.SensorType : -1);
    m_enable->setChecked(input.Enable != 0);

    // The rows are settled before fill(), whose PTZ handlers ask whether the PTZ row is shown
    // before they reveal the parameter field.
    m_linkage->setRowAllowed(CAlarmLinkage::RecordRow, m_record->HasRecord != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::SnapshotRow, m_record->HasSnapshot != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::PtzRow, m_record->HasPTZ != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::WriteLogPair, m_record->HasWriteLog != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::PhoneReportPair, m_record->HasPhoneReport != 0);
    m_linkage->setRowAllowed(CAlarmLinkage::FtpPair, m_record->HasFTP != 0);
    // Decided only when a record arrives with a local input; a switch in the AlarmType list or an
    // IP camera input leaves the row as it is.
    if (arrival && !ipc) {
        m_linkage->setRowAllowed(CAlarmLinkage::ShowMessagePair,
                                 ConfigTarget.DeviceType != kSingleChannelDevice);
    }
    const int channels = m_record->DigitalChanNum + m_record->AnalogChanNum;
    m_linkage->fill(&input.EventLink, channels, m_record->AlarmOutNum);
    m_linkage->intervalField()->setText(QString::number(input.EventLink.Interval));
}

// Reloads from the record, so control edits not yet stored by formToConfig are dropped on a
// switch. An index of -1 comes from clearing the list, when both flags are down.
void CAlarmInputConfig::onAlarmTypeSelected(int index)
{
    if (index == 0 && m_hasLocalAlarm)
        fillFrom(m_record->LocalAlarm, false, false);
    else if (m_hasIPCAlarm)
        fillFrom(m_record->IPCAlarm[m_ipcAlarmIndex], true, false);
}

void CAlarmInputConfig::onEnableCheckStatusChanged(int state)
{
    const bool on = state == Qt::Checked;
    // Every list and label of the form, the linked-action toggles and fields and the period
    // button follow the switch; the period dialog keeps its own states.
    for (QComboBox* box : findChildren<QComboBox*>()) {
        // The period dialog has the page as its parent, so a search from the page also finds the
        // dialog's controls; this test leaves them out.
        if (alarmpage::onPageForm(this, box))
            box->setEnabled(on);
    }
    for (QLabel* label : findChildren<QLabel*>()) {
        if (alarmpage::onPageForm(this, label))
            label->setEnabled(on);
    }
    // Searching from the section needs no such test, and it does not reach the page's own Enable
    // box.
    for (QCheckBox* toggle : m_linkage->findChildren<QCheckBox*>())
        toggle->setEnabled(on);
    for (QLineEdit* field : m_linkage->findChildren<QLineEdit*>())
        field->setEnabled(on);
    for (QToolButton* button : m_linkage->findChildren<QToolButton*>())
        button->setEnabled(on);
    m_enable->setEnabled(!m_showingIPCAlarm || m_record->IPCEnableEditable != 0);
    // The loops above also caught the AlarmType pair. It stays usable so that the other input can
    // be reached while this one is off.
    m_alarmTypeLabel->setEnabled(true);
    m_alarmType->setEnabled(true);
}

// Controls greyed out by the Enable switch are stored too, so switching an input off keeps its
// linkage.
bool CAlarmInputConfig::formToConfig(int alarmType)
{
    if (!m_hasLocalAlarm && !m_hasIPCAlarm) {
        showMessage(nothingToSaveText());
        return false;
    }
    const bool local = alarmType == 0 && m_hasLocalAlarm;
    ALARM_IN_CHANNEL* input = shownInput(alarmType);
    input->Enable = m_enable->isChecked() ? 1 : 0;
    // Text that is not a number gives 0. The section leaves this field to the page, so it is
    // stored here.
    input->EventLink.Interval = m_linkage->intervalField()->text().toInt(nullptr, 10);
    if (!m_linkage->writeBack(&input->EventLink))
        return false;
    // An IP camera's sensor type is the camera's; a type outside the list goes back as loaded.
    if (local && m_sensorType->currentIndex() >= 0)
        input->SensorType = m_sensorType->currentIndex();
    return true;
}

void CAlarmInputConfig::onSaveConfig()
{
    // Stops before formToConfig follows m_record.
    if (refuseUntilLoaded())
        return;
    if (formToConfig(m_alarmType->currentIndex()))
        CConfigPageBase::onSaveConfig();
}

void CAlarmInputConfig::onApply()
{
    onSaveConfig();
}

void CAlarmInputConfig::onOK()
{
    onSaveConfig();
    emit returnToMainPanel();
}
