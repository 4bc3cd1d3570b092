#pragma once
// CAlarmInputConfig: the alarm input of the bound channel (configuration code 24, record type 48).
// The input is the device's own alarm terminal with the channel's number ("Local Alarm") or the
// alarm input of the IP camera on a digital channel ("IPC Alarm"); where the record offers both,
// the AlarmType list chooses. The form edits the input's switch, its sensor type, its interval and
// its linkage (the alarm linkage section); Apply and OK send the whole record.
//
// The record's header (counts and offers) is the device's and never written. The IP camera
// entries are indexed from the first digital channel and there are 64 of them: a digital channel
// beyond the 64th offers no IPC alarm. With neither alarm for the bound channel nothing is saved.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/alarm/CAlarmLinkage.h"
#include "platform/configrecords/AlarmRecords.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

class CAlarmInputConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CAlarmInputConfig(QWidget* parent);

    // Writes the form into the input shown (the local one for alarmType 0 when offered, else the
    // IP camera's); false after a message, with nothing to send.
    bool formToConfig(int alarmType);

    CAlarmLinkage* linkage() const { return m_linkage; }
    bool hasLocalAlarm() const { return m_hasLocalAlarm; }
    bool hasIPCAlarm() const { return m_hasIPCAlarm; }
    int ipcAlarmIndex() const { return m_ipcAlarmIndex; }
    bool showingIPCAlarm() const { return m_showingIPCAlarm; }
    const ALARM_IN_CONFIG_INFO* record() const { return m_record; }

    static QString nothingToSaveText();

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onEnableCheckStatusChanged(int state);
    void onAlarmTypeSelected(int index);
    void onOK();
    void onApply();

private:
    ALARM_IN_CHANNEL* shownInput(int alarmType) const;
    void fillFrom(ALARM_IN_CHANNEL& input, bool ipc, bool arrival);

    ALARM_IN_CONFIG_INFO* m_record = nullptr;
    bool m_hasLocalAlarm = false;
    bool m_hasIPCAlarm = false;
    int m_ipcAlarmIndex = 0;
    bool m_showingIPCAlarm = false;

    QLabel* m_alarmTypeLabel = nullptr;
    QComboBox* m_alarmType = nullptr;
    QCheckBox* m_enable = nullptr;
    QComboBox* m_sensorType = nullptr;
    CAlarmLinkage* m_linkage = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
