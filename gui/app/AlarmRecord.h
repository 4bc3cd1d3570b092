#pragma once
// Recording on alarm: CAlarmRecordHandle takes alarm records and keeps one CAlarmRecord per device
// channel; a CAlarmRecord asks the library to record its channel from a little before the alarm
// to 15 seconds after it, and stops the recording when its one-second timer has run out. Nothing
// in the program creates the handle in this version; "AlarmGlobal/AlarmRecord" would switch it on.
// GUI thread only.
#include "PelkoClient.h"
#include "gui/app/PelkoMetaTypes.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

// How a recording of a channel starts and stops; the facade's startAlarmRecord/stopAlarmRecord
// unless a test puts its own in.
struct AlarmRecordCalls
{
    std::function<int(long device, int channel, int kind)> start;
    std::function<int(long device, int channel, int kind)> stop;
    int tickMs = 1000;
};

class CAlarmRecord : public QObject
{
    Q_OBJECT

public:
    CAlarmRecord(long device, int channel, int alarmKind, int duration, AlarmRecordCalls calls = {});
    ~CAlarmRecord() override;

    // Starts a recording unless one runs; a running recording is not prolonged.
    void start();
    bool isRecording() const { return m_timerId != -1; }
    int timerId() const { return m_timerId; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    long m_device;
    int m_channel;
    int m_timerId = -1;
    int m_duration;
    int m_ticks = 0;
    int m_alarmKind;
    AlarmRecordCalls m_calls;
};

class CAlarmRecordHandle : public QObject
{
    Q_OBJECT

public:
    static CAlarmRecordHandle* instance();
    static void releaseInstance();

    // Tests put their own calls in before the first alarm.
    void setCalls(AlarmRecordCalls calls) { m_calls = std::move(calls); }
    CAlarmRecord* record(long device, int channel) const;

public slots:
    void onAlarmInfo(Pelko_LogInfo alarm);

private:
    CAlarmRecordHandle() = default;
    ~CAlarmRecordHandle() override;

    QMap<QString, CAlarmRecord*> m_records;
    AlarmRecordCalls m_calls;
};
