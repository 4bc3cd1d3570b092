// Library events to signals. Everything here before the slots runs on library threads: it copies
// what it needs out of the event before returning and only emits (queued to the GUI thread), under
// the cross-thread fence so that each queued call is seen to be made before the GUI thread takes it.
#include "gui/app/GlobalLogic.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/CrossThreadFence.h"
#include "gui/app/SoundPlayer.h"

#include <QDateTime>
#include <QSettings>
#include <cstring>

namespace {

// Longest download text the library sends: a whole path, as long as the file system takes one.
constexpr size_t kDownloadTextMax = 4096;

// The bound keeps strnlen from running on through a text without a terminator. The bytes are
// copied into the array, so the result stays good after the library takes its text back; null
// gives an empty array.
QByteArray boundedText(const void* text, size_t max)
{
    if (!text)
        return {};
    const char* chars = static_cast<const char*>(text);
    return QByteArray(chars, int(strnlen(chars, max)));
}

// The download reports' file names and paths, decoded with the local 8-bit codec the record rows
// use, so that a report finds its row.
QString downloadText(const void* text)
{
    return QString::fromLocal8Bit(boundedText(text, kDownloadTextMax));
}

// For events whose pointer argument carries a plain number. The pointer is not followed, and on
// 64-bit systems the upper half is dropped.
int asInt(const void* value)
{
    return int(reinterpret_cast<intptr_t>(value));
}

// Device id in the low 24 bits, channel in the high 8.
long windowTag(long dev, int channel)
{
    // Device 5 on channel 2 gives 0x02000005, which is 33554437. Ids must stay below 16777216 to
    // be told apart, because higher bits are masked off. The arithmetic is unsigned, so a channel
    // of 128 or more does not overflow a signed int.
    return long((uint32_t(dev) & 0x00FFFFFFu) | (uint32_t(channel) << 24));
}

// Builds the record that the log writers below hand to addLog. LogType 0 sets these apart from the
// alarms, which dispatch builds with LogType 1, and the time is the local clock at the moment of
// writing. Writers pass -1 for a device, channel or count that does not apply.
Pelko_LogInfo operationRecord(int subType, long device, int channel, int count, const QByteArray& info,
                              size_t max)
{
    Pelko_LogInfo record;
    std::memset(&record, 0, sizeof record);
    const QDateTime now = QDateTime::currentDateTime();
    record.LogType = 0;
    record.SubLogType = subType;
    record.Year = now.date().year();
    record.Month = now.date().month();
    record.Day = now.date().day();
    record.Hour = now.time().hour();
    record.Minute = now.time().minute();
    record.Second = now.time().second();
    record.DeviceID = int32_t(device);
    record.ChannelID = channel;
    record.Count = count;
    // The smallest of three lengths wins: the text, the writer's own limit, and the field less one
    // byte. With a limit of 64, an 80-byte text is cut to 64 bytes if the field has room for them.
    // The spare byte stays zero from the memset and ends the text. Lengths count encoded bytes,
    // not characters.
    const size_t n = std::min({size_t(info.size()), max, sizeof record.Info - 1});
    std::memcpy(record.Info, info.constData(), n);
    record.Status = 0;
    return record;
}

} // namespace

int CGlobalLogic::onLibraryEvent(int kind, int code, long dev, int p1, int p2, void* d1, void* d2, int p3,
                                 void* user)
{
    // The library hands back the facade as its user pointer; without one the event is dropped. The
    // guard spans the whole dispatch, so each emit in there falls under the fence. The library
    // gets 0 in either case.
    if (auto* logic = static_cast<CGlobalLogic*>(user)) {
        CCrossThreadFence::Guard fence;
        logic->dispatch(kind, code, dev, p1, p2, d1, d2, p3);
    }
    return 0;
}

void CGlobalLogic::dispatch(int kind, int code, long dev, int p1, int p2, void* d1, void* d2, int p3)
{
    // A code has meaning only within its kind: code 3 is a login under kind 1 and a record status
    // under kind 3. The pointer arguments vary too: d1 may be an address, a number for asInt or
    // just a null test, so check the case before using it. Unknown kinds and codes are ignored.
    switch (kind) {
    case 1:
        switch (code) {
        case 3:
            // onUpdateDeviceStatus recognises only 1 as connected, so positive results are folded
            // into it and the rest keep their value. The login then falls through to read the
            // device's record again, as after an edit.
            emit updateDeviceStatus(dev, p2 > 0 ? 1 : p2);
            [[fallthrough]];
        case 1: {
            Pelko_DeviceInfo device;
            initDeviceInfo(&device);
            if (getDeviceInfo(dev, &device) >= 1)
                emit updateDeviceInfo(device);
            break;
        }
        case 4:
            emit updateDeviceStatus(dev, 0);
            break;
        case 5:
            // Called directly and not through a signal, so the talk record is written on the
            // library's thread.
            onUpdateTalkStatus(dev, 1);
            break;
        case 6:
            onUpdateTalkStatus(dev, 0);
            break;
        case 7:
            emit notifyRebootResult(dev, p2);
            break;
        case 10:
            if (d1) {
                Pelko_LogInfo entry;
                std::memcpy(&entry, d1, sizeof entry);
                emit deviceLogInfoSearch(entry, p2);
            }
            break;
        case 11:
            emit emitLoginfoDeviceBtnState(dev, p1, p2);
            break;
        case 12: {
            // With no record attached the signal still goes out, carrying a zeroed one, because
            // receivers also need p2. The log entry above is handled differently: without d1
            // nothing is emitted.
            Pelko_RecordInfo record;
            std::memset(&record, 0, sizeof record);
            if (d1)
                std::memcpy(&record, d1, sizeof record);
            emit recordSearched(dev, p1, record, p2);
            break;
        }
        case 13:
            // The last argument is the sub type the log entry gets, 5 for this event and 6 for the
            // next.
            logRecord(dev, p1, 5);
            break;
        case 14:
            logRecord(dev, p1, 6);
            break;
        default:
            break;
        }
        break;
    case 2:
        switch (code) {
        case 0:
            // A negative p3 overrides p2: p2 = 1 with p3 = -4 is sent as -1, which
            // onUpdateRealPlayStatus ignores, so nothing is reported as started or logged.
            emit updateRealPlayStatus(dev, p1, p3 < 0 ? -1 : p2);
            break;
        case 1:
            emit updateRealPlayStatus(dev, p1, 2);
            break;
        case 3:
            emit closeVideoByDeviceDisConnect(dev, p1, p2, p3);
            break;
        default:
            break;
        }
        break;
    case 3:
        switch (code) {
        case 0:
            // The answer to an opening carries device and channel packed into one tag, while the
            // closing below names only p2. showFishEyeEnable is sent with the same arguments in
            // both cases, so it does not tell an opening from a closing.
            emit showVideoRsp(p2, windowTag(dev, p1));
            emit showFishEyeEnable(p2, dev, p1);
            break;
        case 1:
            emit closeVideoRsp(p2);
            emit showFishEyeEnable(p2, dev, p1);
            break;
        case 2:
            // A null d1 means the capture failed. Otherwise the sign of p2 picks the receiver: 0
            // and above go to capturePicture, negative values to capturePictureByDeviceConfig. The
            // text becomes a QString here, so queued receivers do not depend on the library's
            // memory.
            if (!d1)
                postMessage(tr("Capture Failed!"));
            else if (p2 >= 0)
                emit capturePicture(dev, p1, p2, QString::fromLocal8Bit(static_cast<const char*>(d1)));
            else
                emit capturePictureByDeviceConfig(dev, p1, p2,
                                                  QString::fromLocal8Bit(static_cast<const char*>(d1)));
            break;
        case 3:
            // Here d1 is only tested for null, and the two codes read it the opposite way: a
            // non-null d1 gives true for code 3 and false for code 4.
            emit updateRecordStatus(dev, p1, p2, d1 != nullptr);
            break;
        case 4:
            emit updateRecordStatus(dev, p1, p2, d1 == nullptr);
            break;
        case 7:
            emit resolutionChanged(int(dev), p1, p2);
            break;
        case 8:
            emit openPlaybackRsp(p2, windowTag(dev, p1));
            break;
        case 9:
            emit closePlayBackRsp(p2);
            break;
        case 10:
            notifyDownloadFilesPos(dev, p1, p2, static_cast<const char*>(d1), static_cast<const char*>(d2),
                                   p3);
            break;
        case 11:
            // The two texts arrive in the reverse order of the file report above, so d2 is passed
            // before d1.
            notifyDownloadByTimePos(dev, p1, p2, static_cast<const char*>(d2), static_cast<const char*>(d1),
                                    p3);
            break;
        case 12:
            emit updateDownloadFileState(dev, p1, downloadText(d1), p2);
            break;
        case 13:
            emit downloadByTimeState(dev, p1, downloadText(d1), p2);
            break;
        case 14:
            playbackStateStep(p3);
            break;
        case 15:
            emit playbackStoped(p2 != 0, dev, p1, asInt(d2));
            emit emitChangedPausedStyle(p2 == 0);
            // p2 serves as the kind of log entry (0 gives sub type 7, 1 gives 8) and p3 as the
            // index of its text. logPlayback also remembers device and channel, which
            // onPlayPosition needs for its closing entry.
            logPlayback(dev, p1, p2, p3);
            playbackStateStep(p3);
            break;
        case 16:
            emit playbackFastedSpeed(p2);
            emit playbackSlowedSpeed(p2);
            break;
        case 17:
            // The flag is loaded atomically because this runs on a library thread; without a tour
            // page the event is dropped.
            if (m_tourPage.load())
                emit tourChangeWindowMode(p2);
            break;
        case 18:
            logPtz(dev, p1);
            break;
        case 19:
            logSound(dev, p1, p2);
            break;
        case 20:
            logColor(dev, p1);
            break;
        case 21:
            logLogin();
            break;
        case 22:
            if (d1) {
                Pelko_ViewProjectInfo view;
                std::memcpy(&view, d1, sizeof view);
                logRemoveView(view);
            }
            break;
        case 23:
            emit showVideoPicture(int(dev), static_cast<char*>(d1), ulong(p3), p1, asInt(d2), p2);
            break;
        default:
            break;
        }
        break;
    case 4:
        switch (code) {
        case 0:
            emit deviceConfigUpdated(dev, p1, p2, static_cast<const char*>(d1), asInt(d2), p3);
            break;
        case 1:
            // A p2 of 40 brings an extra signal ahead of the general one.
            if (p2 == 40)
                emit outputModeConfigChanged(dev, p1);
            emit deviceConfigSaved(dev, p1, p2, asInt(d1));
            break;
        case 2:
            emit getQualifiedRate(dev, p1, p3, static_cast<char*>(d1));
            break;
        case 3:
            emit deviceConfigGetEncodeBitRateValue(dev, p1, p2, static_cast<char*>(d1), p3);
            break;
        case 4:
            emit updateChannelNames(dev, static_cast<char*>(d1), p2);
            break;
        case 5:
            emit updateFishEyeEnable(dev, p3 != 0, p1, p2);
            break;
        case 6:
            // Batch upgrades report under p1 = 2; otherwise the two signals carry the same values.
            if (p1 == 2)
                emit updateDeviceBatchUpgradeProgress(dev, p3, p1, p2, asInt(d1), asInt(d2));
            else
                emit updateDeviceUpgradeProgress(dev, p3, p1, p2, asInt(d1), asInt(d2));
            break;
        default:
            break;
        }
        break;
    case 7:
        // The text goes straight to the message hook, on the library's thread.
        if (code == 1 && d1)
            postMessage(QString::fromLatin1(static_cast<const char*>(d1)));
        break;
    case 8: {
        // Only four alarm kinds reach the program, each behind its switch.
        const AlarmSwitches on = alarmSwitches();
        // Each code needs its own switch: code 2 with motion detection off is dropped, and code 3
        // matches nothing and does not pass. The switches are fetched for each alarm, so a change
        // applies from the next one.
        const bool passes = (code == 2 && on.motionDetect) || (code == 0 && on.videoLoss) ||
                            (code == 4 && on.blindDetect) || (code == 1 && on.ioAlarm);
        if (!passes)
            break;
        Pelko_LogInfo alarm;
        std::memset(&alarm, 0, sizeof alarm);
        // p2 holds the alarm's own time in seconds since the epoch, converted to local time, so
        // the entry shows when the alarm happened and not when it was handled.
        const QDateTime time = QDateTime::fromSecsSinceEpoch(p2);
        alarm.LogType = 1;
        alarm.SubLogType = code;
        alarm.Year = time.date().year();
        alarm.Month = time.date().month();
        alarm.Day = time.date().day();
        alarm.Hour = time.time().hour();
        alarm.Minute = time.time().minute();
        alarm.Second = time.time().second();
        alarm.DeviceID = int32_t(dev);
        alarm.ChannelID = p1;
        alarm.Status = asInt(d1);
        emit alarmInfo(alarm);
        break;
    }
    default:
        break;
    }
}

void CGlobalLogic::playbackStateStep(int p3)
{
    // State 0 means no playback is being followed. A step first lifts 0 to 1, and a p3 of 0 sets
    // 2, which later steps do not lower: p3 values of 1, 0, 1 lead through 1 and 2 and stay at 2.
    // onPlayPosition turns 2 into the local and 1 into the device text.
    if (m_playbackState.load() == 0)
        m_playbackState = 1;
    if (p3 == 0)
        m_playbackState = 2;
}

void CGlobalLogic::onPlayPosition(int window, int position, int64_t playedTime, void* user)
{
    auto* logic = static_cast<CGlobalLogic*>(user);
    if (!logic)
        return;
    CCrossThreadFence::Guard fence;
    // Sent before the check for the end, so receivers see the final -1 as well.
    emit logic->playbackTimePos(window, position, long(playedTime));
    if (position != -1)
        return;
    // The end record of either kind closes the playback, so the next one starts from "none".
    const int state = logic->m_playbackState.load();
    // The callback names only a window, so the entry uses the device and channel that logPlayback
    // stored last. State 2 with device 7 and channel 3 writes sub type 8 with "Local Playback" for
    // them; state 0 writes nothing, so a repeated end adds no second entry. The state was loaded
    // once so that log and reset judge the same value.
    if (state == 2)
        logic->logPlayback(logic->m_lastPlaybackDevice.load(), logic->m_lastPlaybackChannel.load(), 1, 0);
    else if (state == 1)
        logic->logPlayback(logic->m_lastPlaybackDevice.load(), logic->m_lastPlaybackChannel.load(), 1, 1);
    if (state == 1 || state == 2)
        logic->m_playbackState = 0;
}

void CGlobalLogic::notifyDownloadFilesPos(long dev, int p1, int p2, const char* text1, const char* text2,
                                          long p3)
{
    // Decoding makes strings of our own before the library's call ends, so a queued receiver does
    // not read the library's memory.
    emit updateDownloadFilesPos(dev, p1, p2, downloadText(text1), downloadText(text2), p3);
}

void CGlobalLogic::notifyDownloadByTimePos(long dev, int p1, int p2, const char* text1, const char* text2,
                                           long p3)
{
    emit downloadByTimePosChanged(dev, p1, p2, downloadText(text1), downloadText(text2), p3);
}

void CGlobalLogic::postMessage(const QString& text) const
{
    // Without a hook the message is dropped. dispatch calls this from library threads and the
    // slots from the GUI thread, so the hook must cope with both.
    if (m_hooks.postMessage)
        m_hooks.postMessage(text);
}

// ---- slots (GUI thread, except onUpdateTalkStatus) -------------------------------------------

void CGlobalLogic::onUpdateDeviceStatus(long device, int status)
{
    // Only 1 means connected; 0 and negative login results take the other branch. The connection
    // is announced before the preview is resumed, and the closing signal passes the status on
    // unchanged in both cases.
    if (status == 1) {
        emit deviceConnected(device);
        if (m_hooks.resumeDevicePreview)
            m_hooks.resumeDevicePreview(device);
    } else {
        emit deviceDisconected(device);
    }
    emit updateDeviceDisconnectStatus(device, status);
}

void CGlobalLogic::onUpdateRealPlayStatus(long device, int channel, int status)
{
    // Lets through 0 (main stream), 1 (sub stream) and 2 (stopped). The -1 that dispatch sends for
    // a failed start ends here, without a signal or a log entry.
    if (status < 0 || status > 2)
        return;
    if (status == 2)
        emit realPlayStoped(device, channel);
    else
        emit realPlayStarted(device, channel, status);
    logPreview(device, channel, status);
}

void CGlobalLogic::onCloseVideoByDeviceDisConnect(long device, int channel, int window, int stream)
{
    // The window is first given up by the program and the library, and only then noted for
    // reconnection with the same device, channel and stream. The new entry is thus made after the
    // old monitor has gone, and the removal cannot take it away again.
    if (m_hooks.removeMonitorByWnd)
        m_hooks.removeMonitorByWnd(window);
    Pelko_Client_StopPreviewByWnd(window);
    if (m_hooks.addReconnectMonitor)
        m_hooks.addReconnectMonitor(device, channel, window, stream);
}

void CGlobalLogic::onAlarmInfo(Pelko_LogInfo alarm)
{
    // Motion alarms come too often to keep in the log.
    if (alarm.SubLogType != 2)
        addLog(alarm);
    // The sound does not depend on the log: a motion alarm leaves no entry but can still be heard.
    playAlarmSound(alarm.SubLogType);
}

void CGlobalLogic::playAlarmSound(int kind)
{
    // The sound switches are separate from those that let an alarm through in dispatch, so an
    // alarm can be shown and logged in silence. If no sound is chosen, the method returns before a
    // player is created.
    const AlarmSwitches on = alarmSwitches();
    QString file;
    if (kind == 0 && on.soundVL)
        file = QStringLiteral("lost.wav");
    else if (kind == 1 && on.soundIOAlarm)
        file = QStringLiteral("outAlarm.wav");
    else if (kind == 2 && on.soundMD)
        file = QStringLiteral("motion.wav");
    else if (kind == 4 && on.soundBD)
        file = QStringLiteral("cover.wav");
    if (file.isEmpty())
        return;
    // The hook's folder comes first; if it is missing or empty, the folder for the current
    // language beside the program is used. The slash is added only where needed: "/data/sounds"
    // and "/data/sounds/" both lead to "/data/sounds/motion.wav".
    QString dir = m_hooks.soundDir ? m_hooks.soundDir() : QString();
    if (dir.isEmpty())
        dir = appDirectory() + QStringLiteral("/sound/") + getLanguage() + QStringLiteral("/");
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // A player that is already set is kept. The default one is made on first need and held in a
    // member of its own, so it can be used again without a second one being created.
    if (!m_soundPlayer) {
        if (!m_defaultSoundPlayer)
            m_defaultSoundPlayer = createDefaultSoundPlayer();
        m_soundPlayer = m_defaultSoundPlayer;
    }
    m_soundPlayer->play(dir + file);
}

void CGlobalLogic::onNotifyRebootResult(long, int result)
{
    if (result <= 0)
        postMessage(tr("Reboot error") + QStringLiteral(",") + errorString(result));
    else
        postMessage(tr("Reboot device success"));
}

void CGlobalLogic::onGetChannelName(long device, char* names)
{
    Pelko_Client_GetChannelName(device, names);
}

int CGlobalLogic::onUpdateTalkStatus(long device, int status)
{
    // Turns the status into a result: 1 gives 0 and 0 gives -1. dispatch calls this on a library
    // thread and ignores the result.
    logTalk(device, status);
    return status - 1;
}

// ---- operation-log writers -------------------------------------------------------------------

void CGlobalLogic::addLog(const Pelko_LogInfo& record) const
{
    // The operation-log writers below all end here, as do the alarms from onAlarmInfo. It is
    // reached from library threads as well as the GUI thread, so the hook must accept calls from
    // either; without a hook the record is dropped.
    if (m_hooks.addLog)
        m_hooks.addLog(record);
}

void CGlobalLogic::logLogin()
{
    addLog(operationRecord(1, -1, -1, -1, {}, 0));
    // The settings file is read on the GUI thread (at once when the event comes there): QSettings
    // shares the files it has read between threads under a lock of Qt's own, which the thread
    // checker does not see, and the GUI thread reads and writes the same files.
    QMetaObject::invokeMethod(this, [this] { applyLogSavingDays(); });
}

void CGlobalLogic::applyLogSavingDays()
{
    // The log horizon follows the user's setting, never below 30 days.
    Pelko_UserInfo user;
    // Zeroed first so that Name is a terminated text even if the library fills nothing in.
    std::memset(&user, 0, sizeof user);
    Pelko_Client_GetLoginedUser(&user);
    QSettings settings(userSettingsPath(QString::fromLocal8Bit(user.Name)), QSettings::IniFormat);
    // A missing setting reads as 0, and so does one that is not a number; both end at the lower
    // limit. 10 becomes 30, 90 stays 90.
    const int days = settings.value(QStringLiteral("System/LogSavingdays"), 0).toInt();
    if (m_hooks.setLogSavingDays)
        m_hooks.setLogSavingDays(days >= 30 ? days : 30);
}

void CGlobalLogic::logPreview(long device, int channel, int status)
{
    // A stop is logged as sub type 4 without text, a start as 3 with its stream. Statuses outside
    // 0 to 2 have been turned away by onUpdateRealPlayStatus, so what is not the main stream here
    // is the sub stream.
    if (status == 2) {
        addLog(operationRecord(4, device, channel, -1, {}, 0));
        return;
    }
    const QString info = tr("Stream Type:") + (status == 0 ? tr("Main Stream") : tr("Sub Stream"));
    addLog(operationRecord(3, device, channel, -1, info.toLocal8Bit(), 64));
}

void CGlobalLogic::logRecord(long device, int channel, int kind)
{
    addLog(operationRecord(kind, device, channel, -1, {}, 0));
}

void CGlobalLogic::logPlayback(long device, int channel, int kind, int textIndex)
{
    // Without a valid device nothing is logged or remembered, so the last good pair stays in place
    // for onPlayPosition.
    if (device <= 0)
        return;
    m_lastPlaybackDevice = device;
    m_lastPlaybackChannel = channel;
    // Kind 0 becomes sub type 7, kind 1 becomes 8 and others 0. The text index is independent of
    // the kind, so both sorts of entry can carry either text.
    const int subType = kind == 0 ? 7 : kind == 1 ? 8 : 0;
    const QString info = textIndex == 0   ? tr("Local Playback")
                         : textIndex == 1 ? tr("Device Playback")
                                          : tr("Unknow");
    // The count field carries the device id here, as in the sound, PTZ and colour entries, where
    // other writers pass -1.
    addLog(operationRecord(subType, device, channel, int(device), info.toLocal8Bit(), 64));
}

void CGlobalLogic::logSound(long device, int channel, int state)
{
    // The numbers run against the state: 1 is logged as 10 and 0 as 11. Other states are still
    // logged, with sub type 0.
    const int subType = state == 0 ? 11 : state == 1 ? 10 : 0;
    addLog(operationRecord(subType, device, channel, int(device), {}, 0));
}

void CGlobalLogic::logTalk(long device, int status)
{
    // Unlike logSound, this writes nothing for an unknown status. Talk events name no channel, so
    // the entry gets channel 0.
    if (status != 0 && status != 1)
        return;
    addLog(operationRecord(status == 1 ? 12 : 13, device, 0, -1, {}, 0));
}

void CGlobalLogic::logPtz(long device, int channel)
{
    addLog(operationRecord(14, device, channel, int(device), {}, 0));
}

void CGlobalLogic::logColor(long device, int channel)
{
    addLog(operationRecord(15, device, channel, int(device), {}, 0));
}

void CGlobalLogic::logRemoveView(const Pelko_ViewProjectInfo& view)
{
    // The length is bounded by the field because a name that fills it may have no terminator. Both
    // values go into one arg call, which replaces the two markers in a single pass, so a "%1"
    // within the name is not taken for a marker.
    const QString info = QStringLiteral("%1 : %2").arg(
        tr("View Name"), QString::fromLocal8Bit(view.Name, int(strnlen(view.Name, sizeof view.Name))));
    addLog(operationRecord(17, -1, -1, -1, info.toLocal8Bit(), 64));
}

void CGlobalLogic::logDownload(const Pelko_RecordInfo& file)
{
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(file.BeginTime);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(file.EndTime);
    // The end is given as a time only: a file from 08:00:00 to 08:30:00 reads as the date, then
    // "08:00:00-08:30:00". A file that runs past midnight therefore shows an end smaller than its
    // begin.
    const QString info = begin.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("-") +
                         end.toString(QStringLiteral("hh:mm:ss"));
    addLog(operationRecord(9, file.DeviceID, file.Channel, -1, info.toLocal8Bit(), 256));
}

void CGlobalLogic::logSaveView(const QString& name)
{
    // The name is plain text: a per-cent sign in it stays as it is.
    const QString info = QStringLiteral("%1 : %2").arg(tr("View Name"), name);
    // Saving a view is sub type 16, removing one 17 and calling one 18. The limit here is 256
    // bytes, against 64 for the other two, though operationRecord still cuts the text to the
    // field.
    addLog(operationRecord(16, -1, -1, -1, info.toLocal8Bit(), 256));
}

void CGlobalLogic::logCallView(const Pelko_ViewProjectInfo& view)
{
    // The name comes from a fixed field as in logRemoveView, so its length is bounded in the same
    // way.
    const QString info = QStringLiteral("%1 : %2").arg(
        tr("View Name"), QString::fromLocal8Bit(view.Name, int(strnlen(view.Name, sizeof view.Name))));
    addLog(operationRecord(18, -1, -1, -1, info.toLocal8Bit(), 64));
}
