// The facade's live-view, sound, snapshot, recording, playback, download, tour and saved-view
// methods. They run on the GUI thread; the open-window list of CGlobalData follows every preview
// they start or stop.
#include "gui/app/AppLog.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"

#include <QDebug>
#include <cstring>
#include <vector>

namespace {

// Seconds since 1970 as the library takes them: the 32-bit value in a 64-bit word; 0 for a time
// that is not set.
int64_t timeValue(const QDateTime& time)
{
    // The step through uint32_t wraps: one second before 1970 becomes 4294967295, not -1.
    return time.isValid() ? int64_t(uint32_t(time.toSecsSinceEpoch())) : 0;
}

// Removes every open-window record of a device channel: stopping the channel closes every window
// that shows it.
void removeChannelMonitors(CGlobalData* data, long device, int channel)
{
    // The starting count bounds the passes, and a pass that removes nothing ends the loop early.
    // If three of five records belong to the channel and each call takes one, the fourth pass sees
    // no change and breaks.
    for (int left = data->monitorCount(); left > 0; --left) {
        const int before = data->monitorCount();
        data->removeMonitor(device, channel);
        if (data->monitorCount() == before)
            break;
    }
}

// Analog and digital channels share one numbering from 0: 4 analog and 2 digital ones give 6, so
// callers loop over channels 0 to 5.
int channelCount(const Pelko_DeviceInfo& info)
{
    return info.AnalogChan + info.DigitalChan;
}

// Seconds a recording on alarm runs on after the alarm.
constexpr int kAlarmRecordTail = 15;
// Bytes that the path getters below offer the library, terminator included.
constexpr int kPathBufferSize = 512;
// Records that one local search can return; the searches below hold the library's count to it.
constexpr int kLocalRecordCount = 1024;

} // namespace

// ---- live view and windows -------------------------------------------------------------------

int CGlobalLogic::createPlayWindow(int window, PELKO_HWND handle, int mode)
{
    return Pelko_Client_CreatePlayWindow(window, handle, mode);
}

int CGlobalLogic::getWndChannelInfo(int window, long* device, int* channel)
{
    return Pelko_Client_GetWndChannelInfo(window, device, channel);
}

int CGlobalLogic::isWindowPlaying(int window)
{
    return Pelko_Client_IsWindowPlaying(window);
}

int CGlobalLogic::getVideoSize(int window, int* width, int* height)
{
    return Pelko_Client_GetVideoSize(window, width, height);
}

int CGlobalLogic::startPreview(long device, int channel, int window, int stream)
{
    CGlobalData* data = CGlobalData::instance();
    // Whatever the window showed leaves the list before the new record goes in, so that the window
    // isn't listed twice.
    data->removeMonitorByWnd(window);
    data->addMonitor(device, channel, window, stream, false, false);
    // The library takes the window before the channel; 0 lets it stop what the window showed.
    return Pelko_Client_StartPreview(device, window, channel, stream, 0);
}

int CGlobalLogic::stopPreviewByWnd(int window)
{
    CGlobalData::instance()->removeMonitorByWnd(window);
    return Pelko_Client_StopPreviewByWnd(window);
}

int CGlobalLogic::stopPreview(long device, int channel)
{
    CGlobalData::instance()->removeMonitor(device, channel);
    return Pelko_Client_StopPreview(device, channel);
}

// Opens the device's channels in consecutive windows from firstWindow, in three passes: stop the
// device's channels everywhere, empty the target windows, then start. The return value is that of
// reading the device, not of the single starts.
int CGlobalLogic::playDevice(long device, int firstWindow, int pageFirst, int stream, int pageCount)
{
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    const int read = Pelko_Client_GetDeviceInfo(device, &info);
    // A device that can't be read returns here, before a window or the list is touched.
    if (read <= 0)
        return read;
    CGlobalData* data = CGlobalData::instance();
    const int n = channelCount(info);
    // First window past the page. With pageFirst 16 and pageCount 16 it is 32, so a device of 4
    // channels put at window 30 fills windows 30 and 31; its channels 2 and 3 are stopped but not
    // opened.
    const int end = pageFirst + pageCount;
    // Every channel of the device stops, also those that will not fit on the page: none of them
    // may stay open elsewhere.
    for (int i = 0; i < n; ++i) {
        removeChannelMonitors(data, device, i);
        Pelko_Client_StopPreview(device, i);
    }
    for (int i = 0; i < n && firstWindow + i < end; ++i) {
        // The target windows may still show channels of other devices, which the pass above didn't
        // stop.
        data->removeMonitorByWnd(firstWindow + i);
        Pelko_Client_StopPreviewByWnd(firstWindow + i);
    }
    for (int i = 0; i < n && firstWindow + i < end; ++i) {
        const int window = firstWindow + i;
        data->removeMonitorByWnd(window);
        data->addMonitor(device, i, window, stream, false, false);
        // The last argument is 1, where startPreview passes 0, because the passes above have
        // already stopped what these windows showed.
        Pelko_Client_StartPreview(device, window, i, stream, 1);
    }
    return read;
}

// Stops each channel wherever it is open and drops its records from the list. If the device can't
// be read, the list stays as it is and the library's result is returned.
int CGlobalLogic::stopDevice(long device)
{
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    const int read = Pelko_Client_GetDeviceInfo(device, &info);
    if (read <= 0)
        return read;
    CGlobalData* data = CGlobalData::instance();
    for (int channel = 0; channel < channelCount(info); ++channel) {
        removeChannelMonitors(data, device, channel);
        Pelko_Client_StopPreview(device, channel);
    }
    return read;
}

// Reopens a device's channels in the windows they had. For each channel the resume record is tried
// first, and the reconnect record is looked at only when there is none or resuming is switched
// off.
void CGlobalLogic::resumeDevicePreview(long device)
{
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    Pelko_Client_GetDeviceInfo(device, &info);
    const int n = channelCount(info);
    CGlobalData* data = CGlobalData::instance();
    // Shared by both ways of reopening. It replaces the window's record before the start, and the
    // closing 0 lets the library stop what the window still shows.
    auto reopen = [&](int window, int channel, int stream) {
        data->removeMonitorByWnd(window);
        data->addMonitor(device, channel, window, stream, false, false);
        Pelko_Client_StartPreview(device, window, channel, stream, 0);
    };
    for (int i = 0; i < n; ++i) {
        int window = 0, stream = 0;
        // The switch is tested first, so with resuming off takeResumeMonitor isn't called at all.
        if (data->isResumePreview() && data->takeResumeMonitor(device, i, &window, &stream)) {
            // A window that already plays is left alone. The channel is finished either way, so
            // its reconnect record isn't used in this run.
            if (!Pelko_Client_IsWindowPlaying(window))
                reopen(window, i, stream);
            continue;
        }
        const bool found = data->findReconnectMonitor(device, i, &window, &stream);
        qCDebug(lcTarvo).noquote() << QStringLiteral(
                                          "device %1 channel %2 WndNo %3 need reconnect real play = %4")
                                          .arg(device)
                                          .arg(i)
                                          .arg(window)
                                          .arg(found);
        if (!found)
            continue;
        // The record goes before the window is checked, so it is used up even when the window
        // turns out to be playing and nothing is reopened.
        data->removeReconnectMonitor(device, i);
        if (Pelko_Client_IsWindowPlaying(window)) {
            qCDebug(lcTarvo).noquote() << QStringLiteral("window playing %1").arg(window);
            continue;
        }
        reopen(window, i, stream);
        qCDebug(lcTarvo).noquote() << QStringLiteral("start real play window no = %1").arg(window);
    }
}

int CGlobalLogic::displayRegion(int window, int r1, int r2, int r3, int r4, int r5, int r6, int flag)
{
    // The library carries the seventh value in a pointer-sized word.
    return Pelko_Client_DisplayRegion(window, r1, r2, r3, r4, r5, reinterpret_cast<void*>(intptr_t(r6)),
                                      flag);
}

int CGlobalLogic::setPlayRenderStatus(int window, int end, int on)
{
    return Pelko_Client_SetPlayRenderStatus(window, end, on);
}

int CGlobalLogic::setColorInfo(int window, const int* values)
{
    // Null is answered with -1 without asking the library. No length goes along with the pointer,
    // so the caller's array must hold as many values as the library reads.
    if (!values)
        return -1;
    return Pelko_Client_SetColorInfo(window, values);
}

int CGlobalLogic::getColorInfo(int window, int* values)
{
    // As in setColorInfo, null gives -1; here the library writes into the array, so it must have
    // room for the full set.
    if (!values)
        return -1;
    return Pelko_Client_GetColorInfo(window, values);
}

int CGlobalLogic::sendPTZCommand(int window, int command, int value1, int value2)
{
    return Pelko_Client_SendPTZCommand(window, command, value1, value2);
}

int CGlobalLogic::setFishEyeMode(int window, int mode)
{
    long device = 0;
    int channel = 0;
    // The library sets the mode by device and channel, so the window is translated first. On a
    // result other than 1 both go back to 0, in case the call wrote to them, and the mode is still
    // sent with these zeros.
    if (Pelko_Client_GetWndChannelInfo(window, &device, &channel) != 1) {
        device = 0;
        channel = 0;
    }
    return Pelko_Client_SetFishEyeMode(device, channel, mode);
}

// ---- sound, talk and snapshots ---------------------------------------------------------------

int CGlobalLogic::toggleSound(int window)
{
    // The library is asked for the current state, so the toggle stays right when openSound or
    // closeSound was used in between. The result is that of the call made and doesn't tell whether
    // sound is now on.
    return Pelko_Client_isSounding(window) ? Pelko_Client_CloseSound(window) : Pelko_Client_OpenSound(window);
}

int CGlobalLogic::openSound(int window)
{
    return Pelko_Client_OpenSound(window);
}

int CGlobalLogic::closeSound(int window)
{
    return Pelko_Client_CloseSound(window);
}

int CGlobalLogic::startTalk(long device)
{
    return Pelko_Client_StartTalk(device);
}

int CGlobalLogic::stopTalk(long device)
{
    return Pelko_Client_StopTalk(device);
}

int CGlobalLogic::captureByWnd(int window, int reserved, const QString& path)
{
    // No path: the library names the file.
    const QByteArray path8 = path.toLocal8Bit();
    // path8 is a named variable so that its bytes stay valid during the call. Null and empty paths
    // are treated alike.
    return Pelko_Client_CaptureByWnd(window, reserved, path.isEmpty() ? nullptr : path8.constData());
}

int CGlobalLogic::captureByChannel(long device, int channel, int reserved)
{
    // Null for the path leaves the naming of the file to the library, as captureByWnd does without
    // a path.
    return Pelko_Client_CaptureByChannel(device, channel, reserved, nullptr);
}

int CGlobalLogic::setCapturePath(const QString& path)
{
    // The converted bytes are a temporary that lives until the call has returned.
    return Pelko_Client_SetCapturePath(path.toLocal8Bit().constData());
}

int CGlobalLogic::setDownloadPath(const QString& path)
{
    return Pelko_Client_SetDownloadPath(path.toLocal8Bit().constData());
}

QString CGlobalLogic::getCapturePath()
{
    // Starting from zeros makes the result an empty string when the library writes nothing, and
    // strnlen keeps the read inside the buffer when no terminator was written.
    char buffer[kPathBufferSize] = {};
    Pelko_Client_GetCapturePath(buffer, kPathBufferSize);
    return QString::fromLocal8Bit(buffer, int(strnlen(buffer, sizeof buffer)));
}

QString CGlobalLogic::getDownloadPath()
{
    // Same handling as in getCapturePath: zeros at the start, and a length bounded by the buffer.
    char buffer[kPathBufferSize] = {};
    Pelko_Client_GetDownloadPath(buffer, kPathBufferSize);
    return QString::fromLocal8Bit(buffer, int(strnlen(buffer, sizeof buffer)));
}

// ---- local recording -------------------------------------------------------------------------

void CGlobalLogic::initRecordPlanEntry(RecordPlanEntry* entry)
{
    if (!entry)
        return;
    // Also clears the flags of the single weekdays, so bDaysWeek below is the one day flag left
    // set.
    std::memset(entry, 0, sizeof *entry);
    entry->Wnd = 0;
    entry->Enable = 0;
    entry->DaysOfWeek = 1;
    entry->Begin = 0;
    // The last second of the day: 23 * 3600 + 59 * 60 + 59 = 86399.
    entry->End = 86399;
    // The library counts a day only by these flags: without one a plan never records.
    entry->bDaysWeek = 1;
}

namespace {

// Looks at the flags alone. DaysOfWeek doesn't count, so a plan with DaysOfWeek 1 and no flag set
// names no day.
bool namesADay(const RecordPlanEntry& plan)
{
    return plan.bDaysWeek || plan.bMon || plan.bTue || plan.bWedn || plan.bThur || plan.bFri || plan.bSat ||
           plan.bSun;
}

// The window's stored plan, or every day from 00:00:00 to 23:59:59 when it has none, switched.
int storeRecordPlan(int window, bool enable)
{
    RecordPlanEntry plan;
    CGlobalLogic::initRecordPlanEntry(&plan);
    RecordPlanEntry stored;
    CGlobalLogic::initRecordPlanEntry(&stored);
    // The stored plan is read into a record of its own, so that a failed read which wrote part of
    // it can't spoil the default plan.
    if (Pelko_Client_GetRecordPlan(window, &stored) == 1)
        plan = stored;
    // A plan stored without any day (as earlier versions of the program stored them) would never
    // record: it covers every day.
    if (!namesADay(plan))
        plan.bDaysWeek = 1;
    // Set after the copy, so that the window asked for counts and not the number in the stored
    // record. Times and days of a stored plan are kept; just the switch changes.
    plan.Wnd = window;
    plan.Enable = enable ? 1 : 0;
    return Pelko_Client_SetRecordPlan(&plan);
}

} // namespace

// Recording starts by switching the window's plan on; there is no separate start command here.
int CGlobalLogic::startRecord(int window)
{
    return storeRecordPlan(window, true);
}

// Switches the plan off but keeps its times and days, so a later startRecord brings the same plan
// back. A window without a plan gets the default one, switched off.
int CGlobalLogic::stopRecord(int window)
{
    return storeRecordPlan(window, false);
}

// Decides by what the library is recording now, not by the plan's switch: a window whose plan is
// on but which isn't recording gets startRecord.
int CGlobalLogic::toggleRecord(int window)
{
    return Pelko_Client_isRecording(window) ? stopRecord(window) : startRecord(window);
}

int CGlobalLogic::isRecording(int window)
{
    return Pelko_Client_isRecording(window);
}

// Goes straight to the library; the plans aren't rewritten here as stopRecord does for one window.
int CGlobalLogic::stopAllRecord()
{
    return Pelko_Client_StopAllRecord();
}

int CGlobalLogic::getRecordSettings(Pelko_RecordSettings* out)
{
    return Pelko_Client_GetRecordSettings(out);
}

QPair<int64_t, int64_t> CGlobalLogic::alarmRecordSpan(const QDateTime& now)
{
    // The span reaches back by the pre-record time and forward by the tail. With t = 1000000 and a
    // pre-record time of 5, it runs from 999995 to 1000015.
    const int64_t t = timeValue(now);
    return {t - getPreRecordTime(), t + kAlarmRecordTail};
}

int CGlobalLogic::startAlarmRecord(long device, int channel, int kind)
{
    // The span is taken from the clock of this computer at the moment of the call.
    const QPair<int64_t, int64_t> span = alarmRecordSpan(QDateTime::currentDateTime());
    return Pelko_Client_StartAlarmRecord(device, channel, kind, int(span.first), int(span.second));
}

int CGlobalLogic::stopAlarmRecord(long device, int channel, int kind)
{
    return Pelko_Client_StopAlarmRecord(device, channel, kind, 0, 0);
}

// ---- record search, playback and download ----------------------------------------------------

int CGlobalLogic::queryLocalRecordByChannel(long device, int channel, const QDateTime& begin,
                                            const QDateTime& end, int type)
{
    std::vector<Pelko_RecordInfo> records(kLocalRecordCount);
    std::memset(records.data(), 0, records.size() * sizeof(Pelko_RecordInfo));
    int count = kLocalRecordCount;
    const int result = Pelko_Client_QureyLocalRecordByChannel(device, channel, timeValue(begin),
                                                              timeValue(end), type, records.data(), &count);
    // A search without a result emits one zero-filled record with -1, which tells listeners apart
    // from the 0 of a found record that nothing came. The vector is never empty, so front() is
    // valid.
    if (result <= 0) {
        emit recordSearched(device, channel, records.front(), -1);
        return result;
    }
    // Keeps the loop inside the buffer whatever count comes back: 2000 becomes 1024, a negative
    // count 0.
    count = std::max(0, std::min(count, kLocalRecordCount));
    for (int i = 0; i < count; ++i)
        emit recordSearched(device, channel, records[size_t(i)], 0);
    return result;
}

int CGlobalLogic::queryLocalRecordByWnd(int window, const QDateTime& begin, const QDateTime& end, int type)
{
    std::vector<Pelko_RecordInfo> records(kLocalRecordCount);
    std::memset(records.data(), 0, records.size() * sizeof(Pelko_RecordInfo));
    int count = kLocalRecordCount;
    const int result = Pelko_Client_QureyLocalRecordByWnd(window, timeValue(begin), timeValue(end), type,
                                                          records.data(), &count);
    // Returns without a signal, so listeners of recordSearched hear nothing of an empty search by
    // window.
    if (result <= 0)
        return result;
    count = std::max(0, std::min(count, kLocalRecordCount));
    for (int i = 0; i < count; ++i) {
        // The window doesn't tell listeners the source, so each record supplies its own device and
        // channel.
        const Pelko_RecordInfo& r = records[size_t(i)];
        emit recordSearched(r.DeviceID, r.Channel, r, 0);
    }
    return result;
}

int CGlobalLogic::queryDeviceRecord(long device, int channel, const QDateTime& begin, const QDateTime& end,
                                    int type, int userValue)
{
    return Pelko_Client_QueryDeviceRecord(device, channel, timeValue(begin), timeValue(end), type, userValue);
}

// Takes the device by name, where the record queries take its id. A begin or end that isn't set
// goes over as 0.
int CGlobalLogic::queryDeviceLogInfo(const QString& deviceName, int reserved, int logType,
                                     const QDateTime& begin, const QDateTime& end, int queryKind)
{
    return Pelko_Client_QueryDeviceLogInfo(deviceName, reserved, logType, timeValue(begin), timeValue(end),
                                           queryKind);
}

int CGlobalLogic::playbackByFile(int window, const QList<Pelko_RecordInfo>& files, const QDateTime& start)
{
    // Gives the library one contiguous array. No files means null and a count of 0, and a start
    // that isn't set is passed as 0.
    const std::vector<Pelko_RecordInfo> records(files.begin(), files.end());
    return Pelko_Client_PlaybackByFile(window, records.empty() ? nullptr : records.data(),
                                       int(records.size()), timeValue(start), &CGlobalLogic::onPlayPosition,
                                       this);
}

int CGlobalLogic::stopPlayback(int window)
{
    const int result = Pelko_Client_StopPlayback(window);
    // The signal goes out just for a stop that the library accepted, with zeros for device and
    // channel.
    if (result > 0)
        emit playbackStoped(true, 0, 0, 0);
    return result;
}

int CGlobalLogic::pausePlayback(int window)
{
    const int result = Pelko_Client_PasuePlayback(window);
    // The library's status decides the style, with 2 as paused, so the button follows the real
    // state after the call. A refusal is shown as stopped.
    if (result > 0)
        emit emitChangedPausedStyle(Pelko_Client_GetPlaybackStatus(window) == 2);
    else
        emit emitChangedStopedStyle(true);
    return result;
}

int CGlobalLogic::fastPlayback(int window)
{
    return Pelko_Client_FastPlayback(window);
}

int CGlobalLogic::slowPlayback(int window)
{
    return Pelko_Client_SlowPlayback(window);
}

int CGlobalLogic::seekPlayback(int window, int position)
{
    return Pelko_Client_SeekPlayback(window, position);
}

int CGlobalLogic::getPlaybackStatus(int window)
{
    return Pelko_Client_GetPlaybackStatus(window);
}

int CGlobalLogic::playbackNextFrame(int window)
{
    return Pelko_Client_PlaybackNextFrame(window);
}

int CGlobalLogic::playbackPreFrame(int window)
{
    return Pelko_Client_PlaybackPreFrame(window);
}

int CGlobalLogic::getPlayStatus(int window, int* kind)
{
    return Pelko_Client_GetPlayStatus(window, kind);
}

int CGlobalLogic::getPlaySpeed(int window)
{
    return Pelko_Client_GetPlaySpeed(window);
}

int CGlobalLogic::startDownloadRecordFile(const Pelko_RecordInfo& file)
{
    const int result = Pelko_Client_StartDownloadRecordFile(&file, &CGlobalLogic::onPlayPosition, this);
    // A download that the library refused leaves no record in the log.
    if (result >= 1)
        logDownload(file);
    return result;
}

int CGlobalLogic::stopDownloadRecordFile(int downloadId)
{
    return Pelko_Client_StopDownloadRecordFile(downloadId);
}

int CGlobalLogic::downloadByTime(const Pelko_DownloadByTimeInfo& request)
{
    // Progress comes back through the callback that playback uses, with this object as its user
    // pointer.
    Pelko_Client_DownloadByTime(&request, &CGlobalLogic::onPlayPosition, this);
    return 1;
}

int CGlobalLogic::convertH264ToAvi(const QString& source, const QString& target)
{
    return Pelko_Client_ChangedRecordFormatFromH264ToAVI(source, target);
}

// ---- tours and saved views -------------------------------------------------------------------

int CGlobalLogic::loadTourProjects()
{
    // One record serves the whole walk and is overwritten at each step, so a directly connected
    // slot must copy what it wants to keep. No clearing signal goes out first, unlike in
    // loadViewProjects: a second call announces the projects again. An empty list also returns 1.
    Pelko_ProjectInfo project;
    std::memset(&project, 0, sizeof project);
    for (int result = Pelko_Client_GetFirstTourProject(&project); result > 0;
         result = Pelko_Client_GetNextTourProject(&project))
        emit projectAdded(project);
    return 1;
}

int CGlobalLogic::appendTourProject(const Pelko_ProjectInfo& project)
{
    // The library writes the new project's index into the record.
    Pelko_ProjectInfo copy = project;
    const int result = Pelko_Client_AppendTourProject(&copy);
    // Listeners must get the copy, since the caller's const record doesn't hold the new index.
    if (result > 0)
        emit projectAdded(copy);
    return result;
}

int CGlobalLogic::removeTourProject(int tourIndex)
{
    const int result = Pelko_Client_RemoveTourProject(tourIndex);
    // The project leaves the listeners' lists just when the library has removed it.
    if (result > 0)
        emit projectRemoved(tourIndex);
    return result;
}

int CGlobalLogic::getTourProject(int tourIndex, Pelko_ProjectInfo* out)
{
    return Pelko_Client_GetTourProject(tourIndex, out);
}

// Emits nothing, so a caller that shows the tours has to refresh its own display.
int CGlobalLogic::editTourProject(int tourIndex, const Pelko_ProjectInfo& project)
{
    return Pelko_Client_EditTourProject(tourIndex, &project);
}

int CGlobalLogic::getTourProjectsCount()
{
    return Pelko_Client_GetTourProjectsCount();
}

int CGlobalLogic::startTour(int firstWindow)
{
    return Pelko_Client_StartTour(firstWindow);
}

int CGlobalLogic::stopTour()
{
    return Pelko_Client_StopTour();
}

int CGlobalLogic::isTouring()
{
    return Pelko_Client_IsTouring();
}

int CGlobalLogic::loadViewProjects()
{
    // Listeners empty their lists first; the views are read again when the user's data is
    // reloaded, and without this they would be listed twice.
    emit clearViewProjects();
    Pelko_ViewProjectInfo view;
    std::memset(&view, 0, sizeof view);
    // The name is read with a bound, because a name that fills its field may have no terminator.
    for (int result = Pelko_Client_GetFirstViewProject(&view); result > 0;
         result = Pelko_Client_GetNextViewProject(&view))
        emit viewProjectAdded(view.ProjectID,
                              QString::fromLocal8Bit(view.Name, int(strnlen(view.Name, sizeof view.Name))));
    return 1;
}

int CGlobalLogic::createViewProject(const QString& name, int firstWindow, int count)
{
    const int result = Pelko_Client_CreateViewProject(name.toLocal8Bit().constData(), firstWindow, count);
    // The result is both the sign of success and the new view's id, which is why it goes into the
    // signal.
    if (result >= 1) {
        emit viewProjectAdded(result, name);
        logSaveView(name);
    }
    return result;
}

int CGlobalLogic::getViewProject(int projectId, Pelko_ViewProjectInfo* out)
{
    // A successful read counts as calling the view up and is written to the operation log, so
    // using this for a mere lookup would add log records. Without an output record nothing is
    // logged.
    const int result = Pelko_Client_GetViewProject(projectId, out);
    if (result >= 1 && out)
        logCallView(*out);
    return result;
}

// Neither emits nor logs: the log record is written by usersLogsEvent when
// PELKO_EVENT_VIEW_PROJECT_REMOVED arrives.
int CGlobalLogic::removeViewProject(int projectId)
{
    return Pelko_Client_RemoveViewProject(projectId);
}
