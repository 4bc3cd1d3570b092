// The facade's alarms: the alarm events behind their switches, the alarm record, log and sound,
// recording on alarm, and the alarm configuration wrappers.
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/GlobalLogicParts.h"
#include "gui/app/SoundPlayer.h"

#include <QDateTime>
#include <cstring>

using namespace logicparts;

namespace {

// Seconds a recording on alarm runs on after the alarm.
constexpr int kAlarmRecordTail = 15;

} // namespace

// ---- alarm configuration and recording on alarm ------------------------------------------------

int CGlobalLogic::getAlarmArmConfig(long device, int channel, int type, void* record)
{
    return Pelko_Client_GetAlarmArmConfig(device, channel, type, record);
}

int CGlobalLogic::setAlarmArmConfig(long device, int channel, int type, void* record)
{
    return Pelko_Client_SetAlarmArmConfig(device, channel, type, record);
}

int CGlobalLogic::setAlarmSettings(int window, const Pelko_AlarmSettings* settings)
{
    return Pelko_Client_SetAlarmSettings(window, settings);
}

QPair<int64_t, int64_t> CGlobalLogic::alarmRecordSpan(const QDateTime& now)
{
    const int64_t t = timeValue(now);
    return {t - getPreRecordTime(), t + kAlarmRecordTail};
}

int CGlobalLogic::startAlarmRecord(long device, int channel, int kind)
{
    const QPair<int64_t, int64_t> span = alarmRecordSpan(QDateTime::currentDateTime());
    return Pelko_Client_StartAlarmRecord(device, channel, kind, int(span.first), int(span.second));
}

int CGlobalLogic::stopAlarmRecord(long device, int channel, int kind)
{
    return Pelko_Client_StopAlarmRecord(device, channel, kind, 0, 0);
}

// ---- alarm events (library threads) ------------------------------------------------------------

bool CGlobalLogic::alarmEvent(const LibraryEvent& e)
{
    if (e.kind != PELKO_EVENT_KIND_ALARM)
        return false;
    // Only four alarm kinds reach the program, each behind its switch.
    const AlarmSwitches on = alarmSwitches();
    const int code = e.code;
    const bool passes = (code == 2 && on.motionDetect) || (code == 0 && on.videoLoss) ||
                        (code == 4 && on.blindDetect) || (code == 1 && on.ioAlarm);
    if (!passes)
        return true;
    Pelko_LogInfo alarm;
    std::memset(&alarm, 0, sizeof alarm);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(e.p2);
    alarm.LogType = 1;
    alarm.SubLogType = code;
    alarm.Year = time.date().year();
    alarm.Month = time.date().month();
    alarm.Day = time.date().day();
    alarm.Hour = time.time().hour();
    alarm.Minute = time.time().minute();
    alarm.Second = time.time().second();
    alarm.DeviceID = int32_t(e.dev);
    alarm.ChannelID = e.p1;
    alarm.Status = asInt(e.d1);
    emit alarmInfo(alarm);
    return true;
}

// ---- slots (GUI thread) ------------------------------------------------------------------------

void CGlobalLogic::onAlarmInfo(Pelko_LogInfo alarm)
{
    // Motion alarms come too often to keep in the log.
    if (alarm.SubLogType != 2)
        addLog(alarm);
    playAlarmSound(alarm.SubLogType);
}

void CGlobalLogic::playAlarmSound(int kind)
{
    const QString file = CSoundPlayer::alarmSoundFile(kind, alarmSwitches());
    if (file.isEmpty())
        return;
    const QString dir = CSoundPlayer::alarmSoundFolder(m_hooks.soundDir ? m_hooks.soundDir() : QString());
    CSoundPlayer::player()->play(dir + file);
}
