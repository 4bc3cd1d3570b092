#pragma once
// CVDBlindDetect: camera masking detection of the bound channel (record type 46), the "Camera
// Masking" tab of the video detection page. The form switches the detection on or off, sets its
// sensitivity and edits the linked actions (the alarm linkage section, whose period dialog runs
// modally here). The page has no buttons of its own: the video detection page's Apply and OK
// save the current tab.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/alarm/CAlarmLinkage.h"
#include "platform/configrecords/AlarmRecords.h"

class QCheckBox;
class QComboBox;
class QLabel;

class CVDBlindDetect : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CVDBlindDetect(QWidget* parent);

    CAlarmLinkage* linkage() const { return m_linkage; }

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onEnableCheckStatusChanged(int state);

private:
    SHELTER_ALARM_CONFIG_INFO* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLabel* m_sensitivityLabel = nullptr;
    QComboBox* m_sensitivity = nullptr;
    CAlarmLinkage* m_linkage = nullptr;
};
