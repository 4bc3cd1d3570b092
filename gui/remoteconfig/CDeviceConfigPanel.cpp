#include "gui/remoteconfig/CDeviceConfigPanel.h"

#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/widgets/CButtonPanel.h"

#include <QVBoxLayout>
#include <cstring>

namespace {

constexpr int kAbilityLength = int(sizeof(SDK_SystemFunction));
// The two upgrade states that end an upgrade.
constexpr int kUpgradeFailed = 0;
constexpr int kUpgradeSucceeded = 1;

// The bound device's abilities as the pages read them: the panel's record as of its last ability
// answer. The record itself is the library's to write while a read is on its way, so nothing reads
// it but the panel, once the answer is in.
SDK_SystemFunction g_abilities = {};
constexpr int kAllCodes[] = {29, 17, 18, 20, 33, 19, 32, 31, 30, 22, 23, 24, 25, 26, 27, 28};
// The columns of every group's grid: as many 100-pixel buttons as the window's page holds at its
// smallest size, so that no width and no choice of device moves a button.
constexpr int kPanelColumns = 6;

// The target's counts and abilities with the given channel and device type.
PanelRuleInput targetRuleInput(int channel, int deviceType)
{
    PanelRuleInput in;
    in.channel = channel;
    in.deviceType = deviceType;
    in.analogChan = ConfigTarget.AnalogChan;
    in.alarmInputChan = ConfigTarget.AlarmInputChan;
    in.alarmChan = ConfigTarget.AlarmChan;
    in.ability = ConfigTarget.pSystemFunction;
    return in;
}

} // namespace

int panelButtonRule(int code, const PanelRuleInput& in, PanelRuleColumn column)
{
    auto has = [&](int byte) { return in.ability && in.ability->has(byte); };
    const bool channelBound = in.channel >= 0;
    const bool deviceBound = !channelBound;
    const bool single = in.deviceType == 2;
    const bool afterReply = column == PanelRuleColumn::AfterAbilityReply;
    const bool alarmAbility = has(kAbilityLocalAlarm) || has(kAbilityMoreAlarmInputs);
    switch (code) {
    case 29: // System Config
    case 17: // Network
    case 31: // Tool Manager
    case 30: // Version Info
    case 22: // Abnormality
    case 26: // Disk Manager
        return afterReply ? -1 : int(deviceBound || single);
    case 18: // Encode Config
        if (afterReply)
            return int(single || (channelBound && in.channel < in.analogChan));
        return int(single || (channelBound && (has(kAbilityDigitalEncode) || in.channel < in.analogChan)));
    case 20: // Camera Param
        return afterReply ? -1 : int(single);
    case 33: // Overlay
        return afterReply ? -1 : 1;
    case 19: // PTZ Config
        return int(channelBound && in.analogChan != 0 && has(kAbilityPtz));
    case 32: // Channel Manager
        return int(deviceBound);
    case 23: // Video Detect
        if (afterReply)
            return int((channelBound || single) && (has(kAbilityMotionDetect) || has(kAbilityCameraMasking) ||
                                                    has(kAbilityVideoLoss) || has(kAbilityOtherVideoDetect)));
        return int(channelBound || single);
    case 24: { // Alarm Input
        const bool inputs = afterReply ? (in.alarmInputChan > in.channel || in.channel >= in.analogChan)
                                       : (in.alarmInputChan > in.channel ||
                                          (in.alarmInputChan < in.channel && in.channel >= in.analogChan));
        return int(alarmAbility && (channelBound || single) && inputs);
    }
    case 25: // Alarm Output
        return int(has(kAbilityLocalAlarm) && (deviceBound || single) && in.alarmChan > 0);
    case 27: // Record Config
        return afterReply ? -1 : int(channelBound || single);
    case 28: // Snap Config
        if (afterReply)
            return int(channelBound && in.analogChan != 0 && has(kAbilitySnapshot));
        return int(channelBound || single);
    default:
        return -1;
    }
}

CDeviceConfigPanel::CDeviceConfigPanel(CDeviceConfigWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("DeviceConfigPanel");
    setConfigType(0, &m_record, kAbilityLength);
    ConfigTarget.pSystemFunction = &g_abilities;

    // A failed read's notice lies below the buttons: they stay where they are.
    setReadFailedNoticeBelow(true);
    QVBoxLayout* layout = nullptr;
    QWidget* column = CButtonPanel::scrollingColumn(this, &layout);
    m_general = new CButtonPanel(column);
    m_general->setTitle(tr("General Config"));
    m_alarm = new CButtonPanel(column);
    m_alarm->setTitle(tr("Alarm Config"));
    m_storage = new CButtonPanel(column);
    m_storage->setTitle(tr("Storage Config"));

    for (CButtonPanel* group : {m_general, m_alarm, m_storage}) {
        // A device that lacks a function leaves its button's cell empty: the others stay put.
        group->setFixedColumns(kPanelColumns);
        group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(group);
        group->setEnabled(false);
        connect(group, &CButtonPanel::btnClicked, this, &CDeviceConfigPanel::functionSelected);
    }
}

CButtonPanel* CDeviceConfigPanel::group(int group) const
{
    switch (group) {
    case GroupGeneral:
        return m_general;
    case GroupAlarm:
        return m_alarm;
    case GroupStorage:
        return m_storage;
    default:
        return nullptr;
    }
}

void CDeviceConfigPanel::setFunctionButtonHidden(int group, int code, bool hidden)
{
    if (CButtonPanel* panel = this->group(group))
        panel->setButtonHidden(code, hidden);
}

void CDeviceConfigPanel::setGroupsEnabled(bool enabled)
{
    for (CButtonPanel* group : {m_general, m_alarm, m_storage})
        group->setEnabled(enabled);
}

void CDeviceConfigPanel::applyRules(const PanelRuleInput& in, PanelRuleColumn column)
{
    for (int code : kAllCodes) {
        const int rule = panelButtonRule(code, in, column);
        if (rule < 0)
            continue;
        for (CButtonPanel* group : {m_general, m_alarm, m_storage}) {
            if (group->button(code))
                group->setButtonHidden(code, rule == 0);
        }
    }
}

void CDeviceConfigPanel::onBindDeviceChannel(long lDeviceID, int nChannel)
{
    m_bindingConfigurable = lDeviceID > 0;
    setGroupsEnabled(m_bindingConfigurable);
    m_lastDevice = lDeviceID;
    if (lDeviceID <= 0)
        return;

    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    CGlobalLogic::instance()->getDeviceInfo(lDeviceID, &info);
    // Devices of other vendors' protocols cannot be configured here.
    if (info.Vendor != 0) {
        m_bindingConfigurable = false;
        setGroupsEnabled(false);
    }

    // The new channel and device type with the abilities and counts of the previous binding: the
    // new ones arrive with the ability reply.
    applyRules(targetRuleInput(nChannel, info.DeviceType), PanelRuleColumn::AtBinding);

    ConfigTarget.lDeviceID = lDeviceID;
    ConfigTarget.nChannel = nChannel;
    std::memset(ConfigTarget.CloudID, 0, sizeof ConfigTarget.CloudID);
    std::memcpy(ConfigTarget.CloudID, info.CloudID, strnlen(info.CloudID, sizeof ConfigTarget.CloudID - 1));
    ConfigTarget.DeviceType = info.DeviceType;
    ConfigTarget.AnalogChan = info.AnalogChan;
    ConfigTarget.DigitalChan = info.DigitalChan;
    ConfigTarget.AlarmInputChan = info.AlarmInputChan;
    ConfigTarget.AlarmChan = info.AlarmChan;

    // What the last binding's failed read said is not said of this one.
    forgetReadFailure();
    emit getConfig(0, configBuffer(), configLength());
}

void CDeviceConfigPanel::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != 0 || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    std::memcpy(&g_abilities, m_record, sizeof g_abilities);
    applyRules(targetRuleInput(ConfigTarget.nChannel, ConfigTarget.DeviceType),
               PanelRuleColumn::AfterAbilityReply);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

bool CDeviceConfigPanel::settingsOffered(int result) const
{
    return m_bindingConfigurable && CConfigPageBase::settingsOffered(result);
}

void CDeviceConfigPanel::onUpdateDeviceUpgradeProgress(long lDeviceID, long p1, int p2, int progress,
                                                       int state, int p3)
{
    updateUpgradeProgress(lDeviceID, p1, p2, progress, state, p3);
    if (lDeviceID != m_lastDevice)
        return;
    // Nothing is configured on a device while it is being upgraded; once the upgrade has ended,
    // failed or not, the groups are as the binding left them.
    const bool ended = state == kUpgradeFailed || state == kUpgradeSucceeded;
    setGroupsEnabled(ended && m_bindingConfigurable);
}
