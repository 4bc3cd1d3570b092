#pragma once
// CDeviceConfigPanel: the device configuration window's main panel. Three groups of picture
// buttons ("General Config", "Alarm Config", "Storage Config"), one button per configuration
// function; a click emits the function's code. The panel is itself a configuration page of type 0,
// whose record is the device's ability block: binding a device and channel fills the
// process-wide ConfigTarget, asks for the ability block and shows only the functions that make
// sense for the device, the channel and the abilities.
#include "gui/remoteconfig/CConfigPageBase.h"

class CButtonPanel;
class CDeviceConfigWidget;

// What the visibility rules look at.
struct PanelRuleInput
{
    int channel = -1;   // -1: the whole device is bound
    int deviceType = 0; // 2: a single-channel device
    int analogChan = 0;
    int alarmInputChan = 0;
    int alarmChan = 0;
    const SDK_SystemFunction* ability = nullptr; // null reads as no abilities
};

enum class PanelRuleColumn
{
    AtBinding,         // a new binding: new channel and device type, the previous abilities and counts
    AfterAbilityReply, // the bound device's own abilities and counts
};
// Whether the button of a function code is shown under the rules of the column: 1 shown, 0 hidden,
// -1 when the column has no rule for the code (the button keeps its state).
int panelButtonRule(int code, const PanelRuleInput& in, PanelRuleColumn column);

class CDeviceConfigPanel : public CConfigPageBase
{
    Q_OBJECT

public:
    // Button groups, as the hide-button method numbers them.
    enum Group
    {
        GroupGeneral = 3,
        GroupAlarm = 4,
        GroupStorage = 5,
    };

    explicit CDeviceConfigPanel(CDeviceConfigWidget* parent);

    CButtonPanel* group(int group) const;
    // Hides or shows one button of one group.
    void setFunctionButtonHidden(int group, int code, bool hidden);
    long lastBoundDevice() const { return m_lastDevice; }

signals:
    void functionSelected(int code);

public slots:
    void onBindDeviceChannel(long lDeviceID, int nChannel);
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onUpdateDeviceUpgradeProgress(long lDeviceID, long p1, int p2, int progress, int state, int p3);

protected:
    // Devices of other vendors' protocols are not configured here at all.
    bool settingsOffered(int result) const override;

private:
    void setGroupsEnabled(bool enabled);
    void applyRules(const PanelRuleInput& in, PanelRuleColumn column);

    SDK_SystemFunction* m_record = nullptr; // the library writes each ability answer here
    CButtonPanel* m_general = nullptr;
    CButtonPanel* m_alarm = nullptr;
    CButtonPanel* m_storage = nullptr;
    long m_lastDevice = 0;
    bool m_bindingConfigurable = false; // the binding's device can be configured here
};
