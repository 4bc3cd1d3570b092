/*
 * Starts a recording when a motion or external alarm arrives and stops it after a count of timer
 * ticks. onAlarmInfo() finds or makes the channel's record, start() begins the recording, and
 * timerEvent() counts and ends it. The records stay in the map until the handle is deleted, so a
 * later alarm reuses them.
 */
#include "gui/app/AlarmRecord.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"

#include <QTimerEvent>

namespace {

CAlarmRecordHandle* g_handle = nullptr;

// Seconds a recording runs on after its alarm.
constexpr int kRecordTicks = 15;

QString channelKey(long device, int channel)
{
    // The colon keeps device 1, channel 23 ("1:23") apart from device 12, channel 3 ("12:3").
    return QStringLiteral("%1:%2").arg(device).arg(channel);
}

// Fills in only what the caller left out, so a test may replace just one of the calls.
AlarmRecordCalls withFacadeDefaults(AlarmRecordCalls calls)
{
    if (!calls.start)
        calls.start = [](long d, int c, int k) {
            return CGlobalLogic::instance()->startAlarmRecord(d, c, k);
        };
    if (!calls.stop)
        calls.stop = [](long d, int c, int k) { return CGlobalLogic::instance()->stopAlarmRecord(d, c, k); };
    if (calls.tickMs <= 0)
        calls.tickMs = 1000;
    return calls;
}

} // namespace

CAlarmRecord::CAlarmRecord(long device, int channel, int alarmKind, int duration, AlarmRecordCalls calls)
    : m_device(device), m_channel(channel), m_duration(duration), m_alarmKind(alarmKind),
      m_calls(withFacadeDefaults(std::move(calls)))
{
}

CAlarmRecord::~CAlarmRecord()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
}

void CAlarmRecord::start()
{
    if (m_timerId != -1)
        return;
    m_ticks = 0;
    m_calls.start(m_device, m_channel, m_alarmKind);
    const int id = startTimer(m_calls.tickMs);
    m_timerId = id > 0 ? id : -1;
}

void CAlarmRecord::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return;
    // Compares the count before raising it: with a duration of 15 the first fifteen ticks return
    // here and the sixteenth stops the recording.
    if (m_ticks++ < m_duration)
        return;
    m_calls.stop(m_device, m_channel, m_alarmKind);
    killTimer(m_timerId);
    // Back to -1, which lets the next alarm start a recording again.
    m_timerId = -1;
}

CAlarmRecordHandle* CAlarmRecordHandle::instance()
{
    if (!g_handle)
        g_handle = new CAlarmRecordHandle;
    return g_handle;
}

void CAlarmRecordHandle::releaseInstance()
{
    delete g_handle;
    g_handle = nullptr;
}

CAlarmRecordHandle::~CAlarmRecordHandle()
{
    qDeleteAll(m_records);
}

CAlarmRecord* CAlarmRecordHandle::record(long device, int channel) const
{
    return m_records.value(channelKey(device, channel), nullptr);
}

void CAlarmRecordHandle::onAlarmInfo(Pelko_LogInfo alarm)
{
    // Motion detection (2) and external alarms (1) record; video loss and masking do not.
    if (!getAlarmRecord() || (alarm.SubLogType != 2 && alarm.SubLogType != 1))
        return;
    const QString key = channelKey(alarm.DeviceID, alarm.ChannelID);
    CAlarmRecord* record = m_records.value(key, nullptr);
    if (!record) {
        // The record takes its own copy of the calls, so a later setCalls() does not reach it.
        record = new CAlarmRecord(alarm.DeviceID, alarm.ChannelID, alarm.SubLogType, kRecordTicks, m_calls);
        m_records.insert(key, record);
    }
    record->start();
}
