#pragma once
// CExceptionHandling: how a device reacts to its abnormal events (configuration code 22, record
// type 44): no storage device, low storage space, a storage failure, an IP address conflict and a
// network abort. The event list offers what the device offers; for the event shown the form
// edits its switch and actions (screen tip, buzzer, e-mail, phone report), the low-space event's
// lower limit, and the channels the network abort records on. Only the event shown is written
// on Apply or OK; choosing another event drops unsaved changes.
//
// The network abort's record channels are written only when the device offers them and the page
// listed them for the record it holds; otherwise they go back as the device sent them.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/AlarmRecords.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CExceptionHandling : public CConfigPageBase
{
    Q_OBJECT

public:
    enum Event
    {
        StorageNotExist,
        StorageLowSpace,
        StorageFailure,
        IPConflict,
        NetAbort,
    };

    explicit CExceptionHandling(QWidget* parent);

    const ABNORMAL_ALARM_CONFIG_INFO* record() const { return m_record; }

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onEventSelected(int index);
    void onSelectRecordChannel(int index);
    void onEnableChannelRecord(int state);
    void onEnableFunction(int state);
    void onOK();
    void onApply();

private:
    uint8_t* eventEnable(int event) const;
    EVENT_LINKAGE_INFO* eventLink(int event) const;
    QString channelText(int index, bool recording) const;

    ABNORMAL_ALARM_CONFIG_INFO* m_record = nullptr;
    bool m_recordChannelsListed = false; // the channel list holds this record's network abort channels

    QLabel* m_eventLabel = nullptr;
    QComboBox* m_events = nullptr;
    QCheckBox* m_enable = nullptr;
    QLabel* m_lowerLimitLabel = nullptr;
    QLineEdit* m_lowerLimit = nullptr;
    QLabel* m_percent = nullptr;
    QCheckBox* m_screenTip = nullptr;
    QCheckBox* m_buzzer = nullptr;
    QCheckBox* m_writeLog = nullptr;
    QCheckBox* m_sendEmail = nullptr;
    QCheckBox* m_phoneReport = nullptr;
    QLabel* m_recordLabel = nullptr;
    QComboBox* m_recordChannels = nullptr;
    QCheckBox* m_recordEnable = nullptr;
    QList<QWidget*> m_switched; // what the event's switch enables
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
