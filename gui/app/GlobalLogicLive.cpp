// The facade's live view: windows, previews, sound and talk, snapshots, local recording, tours and
// saved views, with the live events and slots. The wrappers run on the GUI thread; the
// open-window list of CGlobalData follows every preview they start or stop.
#include "gui/app/AppLog.h"
#include "gui/app/BackgroundTask.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/CrossThreadFence.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/GlobalLogicParts.h"
#include "gui/app/StoreNotice.h"

#include <QDebug>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <vector>

using namespace logicparts;

namespace {

// Removes every open-window record of a device channel: stopping the channel closes every window
// that shows it.
void removeChannelMonitors(CGlobalData* data, long device, int channel)
{
    // Asks removeMonitor again and again, since one channel can be open in several windows. The
    // count taken at the start bounds the loop, and a call that leaves the count unchanged ends it
    // early. With 3 records, 2 of them for this channel, the first two calls take the count to 1
    // and the third changes nothing and breaks.
    for (int left = data->monitorCount(); left > 0; --left) {
        const int before = data->monitorCount();
        data->removeMonitor(device, channel);
        if (data->monitorCount() == before)
            break;
    }
}

int channelCount(const Pelko_DeviceInfo& info)
{
    // The loops below number a device's channels from 0 up to this sum, analog and digital
    // together: 4 analog and 2 digital give channels 0 to 5.
    return info.AnalogChan + info.DigitalChan;
}

} // namespace

// ---- live view and windows ---------------------------------------------------------------------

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
    data->removeMonitorByWnd(window);
    // Neither the window nor the channel waits for a device any more: a device that comes back
    // must not take the window over again, nor move the channel out of it.
    data->removeWaitingMonitorsByWnd(window);
    data->removeWaitingMonitors(device, channel);
    // The window's old record went first, so the new one does not stand beside it. The record is
    // entered before the library is asked, and the library's answer goes back to the caller
    // without changing the list.
    data->addMonitor(device, channel, window, stream, false, false);
    // The library takes the window before the channel; 0 lets it stop what the window showed.
    return Pelko_Client_StartPreview(device, window, channel, stream, 0);
}

int CGlobalLogic::stopPreviewByWnd(int window)
{
    CGlobalData* data = CGlobalData::instance();
    data->removeMonitorByWnd(window);
    // A window closed while it waits for its device stays closed when the device comes back.
    data->removeWaitingMonitorsByWnd(window);
    return Pelko_Client_StopPreviewByWnd(window);
}

int CGlobalLogic::stopPreview(long device, int channel)
{
    CGlobalData* data = CGlobalData::instance();
    data->removeMonitor(device, channel);
    data->removeWaitingMonitors(device, channel);
    return Pelko_Client_StopPreview(device, channel);
}

int CGlobalLogic::playDevice(long device, int firstWindow, int pageFirst, int stream, int pageCount)
{
    // Lays the device's channels out from firstWindow on, one window each, in three passes: stop
    // the device's channels, empty the target windows, then start. A device that cannot be read
    // returns here with windows and lists untouched.
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    const int read = Pelko_Client_GetDeviceInfo(device, &info);
    if (read <= 0)
        return read;
    CGlobalData* data = CGlobalData::instance();
    const int n = channelCount(info);
    // One past the last window of the page. With pageFirst 0, pageCount 9 and firstWindow 4, end
    // is 9: a device of 8 channels gets windows 4 to 8 for channels 0 to 4, and channels 5 to 7
    // are stopped but not started again.
    const int end = pageFirst + pageCount;
    // Every channel of the device stops, also those that will not fit on the page: none of them
    // may stay open elsewhere.
    for (int i = 0; i < n; ++i) {
        removeChannelMonitors(data, device, i);
        data->removeWaitingMonitors(device, i);
        Pelko_Client_StopPreview(device, i);
    }
    // The target windows may hold channels of other devices, which the pass above did not touch.
    // They are all emptied before the first start, and their waiting records go too, so that a
    // returning device does not claim a window of this layout.
    for (int i = 0; i < n && firstWindow + i < end; ++i) {
        data->removeMonitorByWnd(firstWindow + i);
        data->removeWaitingMonitorsByWnd(firstWindow + i);
        Pelko_Client_StopPreviewByWnd(firstWindow + i);
    }
    for (int i = 0; i < n && firstWindow + i < end; ++i) {
        const int window = firstWindow + i;
        data->removeMonitorByWnd(window);
        data->addMonitor(device, i, window, stream, false, false);
        // Passes 1 where startPreview passes 0: the window was already stopped in the pass above,
        // so the library need not stop an earlier picture here.
        Pelko_Client_StartPreview(device, window, i, stream, 1);
    }
    // The result tells only that the device could be read. The results of the single starts are
    // not part of it.
    return read;
}

int CGlobalLogic::stopDevice(long device)
{
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    const int read = Pelko_Client_GetDeviceInfo(device, &info);
    if (read <= 0)
        return read;
    // Works through the channels by number rather than through the windows, so a channel is
    // stopped and its waiting records dropped even when no window shows it. Otherwise the device
    // would open its old windows again when it comes back.
    CGlobalData* data = CGlobalData::instance();
    for (int channel = 0; channel < channelCount(info); ++channel) {
        removeChannelMonitors(data, device, channel);
        data->removeWaitingMonitors(device, channel);
        Pelko_Client_StopPreview(device, channel);
    }
    return read;
}

void CGlobalLogic::resumeDevicePreview(long device)
{
    // Reopens the windows that waited for this device. For each channel a resume record is looked
    // for first and a reconnect record only if there is none, and a window that is already playing
    // something is left alone in both cases.
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    Pelko_Client_GetDeviceInfo(device, &info);
    const int n = channelCount(info);
    CGlobalData* data = CGlobalData::instance();
    // The steps of startPreview without its removal of waiting records, which the loop below
    // handles channel by channel. Window and stream come from the stored record, so the channel
    // returns to the place and stream it had.
    auto reopen = [&](int window, int channel, int stream) {
        data->removeMonitorByWnd(window);
        data->addMonitor(device, channel, window, stream, false, false);
        Pelko_Client_StartPreview(device, window, channel, stream, 0);
    };
    for (int i = 0; i < n; ++i) {
        int window = 0, stream = 0;
        // takeResumeMonitor is asked only while resuming is switched on. Once it has delivered a
        // record the channel is finished, even if its window turns out to be busy: the reconnect
        // list is not consulted for it in this run.
        if (data->isResumePreview() && data->takeResumeMonitor(device, i, &window, &stream)) {
            if (!Pelko_Client_IsWindowPlaying(window))
                reopen(window, i, stream);
            continue;
        }
        // The line is logged before the result is tested, so it also appears for channels that
        // wait for nothing. In that case it ends in 0 and its window number means nothing.
        const bool found = data->findReconnectMonitor(device, i, &window, &stream);
        qCDebug(lcTarvo).noquote() << QStringLiteral(
                                          "device %1 channel %2 WndNo %3 need reconnect real play = %4")
                                          .arg(device)
                                          .arg(i)
                                          .arg(window)
                                          .arg(found);
        if (!found)
            continue;
        // The record goes before the window is tested. If the window has been given to something
        // else meanwhile, the claim ends here and is not tried again at the next return of the
        // device.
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
    // A null array is answered with -1 here and does not reach the library.
    if (!values)
        return -1;
    return Pelko_Client_SetColorInfo(window, values);
}

int CGlobalLogic::getColorInfo(int window, int* values)
{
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
    // The library sets the mode for a channel, not for a window, so the window is first translated
    // into its device and channel. Any answer other than 1 sends device 0 and channel 0, whatever
    // the lookup may have written into the two variables.
    long device = 0;
    int channel = 0;
    if (Pelko_Client_GetWndChannelInfo(window, &device, &channel) != 1) {
        device = 0;
        channel = 0;
    }
    return Pelko_Client_SetFishEyeMode(device, channel, mode);
}

// ---- sound, talk and snapshots -----------------------------------------------------------------

int CGlobalLogic::toggleSound(int window)
{
    // The present state is asked of the library instead of being kept here, so the toggle also
    // follows sound that was opened or closed by another way. The result is that of whichever of
    // the two calls ran.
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
    // path8 is a named local because constData points into it: the bytes must live until the
    // library call returns. An empty path becomes a null pointer, not an empty string.
    return Pelko_Client_CaptureByWnd(window, reserved, path.isEmpty() ? nullptr : path8.constData());
}

int CGlobalLogic::captureByChannel(long device, int channel, int reserved)
{
    return Pelko_Client_CaptureByChannel(device, channel, reserved, nullptr);
}

int CGlobalLogic::setCapturePath(const QString& path)
{
    // The converted bytes are a temporary that lives until the end of this statement, so the
    // pointer is valid during the call and not after it.
    return Pelko_Client_SetCapturePath(path.toLocal8Bit().constData());
}

QString CGlobalLogic::getCapturePath()
{
    return libraryPath([](char* buffer, int size) { return Pelko_Client_GetCapturePath(buffer, size); });
}

// ---- local recording ---------------------------------------------------------------------------

void CGlobalLogic::initRecordPlanEntry(RecordPlanEntry* entry)
{
    if (!entry)
        return;
    // Clears the fields that are not set below as well, among them the flags of the other days.
    // The entry comes out switched off and for window 0; the caller puts in its own window and
    // enables it.
    std::memset(entry, 0, sizeof *entry);
    entry->Wnd = 0;
    entry->Enable = 0;
    entry->DaysOfWeek = 1;
    entry->Begin = 0;
    entry->End = 86399;
    // The library counts a day only by these flags: without one a plan never records.
    entry->bDaysWeek = 1;
}

int CGlobalLogic::startRecord(int window)
{
    return switchRecord(window, true);
}

int CGlobalLogic::stopRecord(int window)
{
    return switchRecord(window, false);
}

int CGlobalLogic::switchRecord(int window, bool on)
{
    // Two kinds of lock work together. m_recordSwitchMutex guards the two maps and is held only
    // for moments; the window's own mutex is held through the library call, so the saves of one
    // window run one after another while other windows are not held up. The mutex sits behind a
    // unique_ptr, so its address stays the same when the map grows.
    std::mutex* saving = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_recordSwitchMutex);
        // The wish is noted before any save begins, and save reads it again when its turn comes.
        // If window 2 is switched on and at once off, and the save for "on" runs last, it finds
        // false and writes "off" once more instead of bringing "on" back.
        m_recordSwitchWanted[window] = on;
        std::unique_ptr<std::mutex>& owned = m_recordSwitchSaving[window];
        if (!owned)
            owned = std::make_unique<std::mutex>();
        saving = owned.get();
    }
    // Saves what the window was last given: a later switch of the window saved first is not
    // undone by an earlier one.
    const auto save = [this, window, saving](bool* saved) {
        // The window's mutex is taken first and m_recordSwitchMutex inside it. The block above
        // releases m_recordSwitchMutex before save runs, so the two are not taken in the opposite
        // order, which could lock two threads against each other.
        std::lock_guard<std::mutex> hold(*saving);
        {
            std::lock_guard<std::mutex> lock(m_recordSwitchMutex);
            *saved = m_recordSwitchWanted[window];
        }
        // The library switches the window's plan as it is at that moment, in one step: a change of
        // the record settings page or of another switch made meanwhile stays.
        return Pelko_Client_SwitchRecordPlan(window, *saved ? 1 : 0);
    };
    // Off this object's own thread the caller may wait, so the write is done in place and its real
    // result returned. On the object's thread it goes to a BackgroundTask, so that a slow disk
    // does not freeze the windows.
    if (QThread::currentThread() != thread()) {
        // save overwrites this with the state it really wrote, which can differ from on if the
        // window was switched again meanwhile. The notice and the signal report the written state.
        bool saved = on;
        const int result = save(&saved);
        tellUnsavedRecordSwitch(window, saved, result);
        emit recordSwitchSaved(window, saved, result);
        return result;
    }
    auto* task = new BackgroundTask(this);
    // Shared by both lambdas, since this function has returned by the time they need it: the first
    // fills in the written state and the result, the second reads them.
    auto outcome = std::make_shared<std::pair<bool, int>>(on, 0);
    task->start([save, outcome] { outcome->second = save(&outcome->first); },
                [this, task, window, outcome] {
                    tellUnsavedRecordSwitch(window, outcome->first, outcome->second);
                    emit recordSwitchSaved(window, outcome->first, outcome->second);
                    task->deleteLater();
                });
    // Means only that the save was handed over. Whether it succeeded comes later with
    // recordSwitchSaved, so a caller on this thread must not take the 1 for a saved plan.
    return 1;
}

void CGlobalLogic::tellUnsavedRecordSwitch(int window, bool on, int result) const
{
    if (result == PELKO_CLIENT_SUCCESS)
        return;
    // fileFaultText knows only the faults of disk and folder. For other results it is empty, and a
    // general reason is put in so that the sentence stays whole.
    QString why = fileFaultText(result);
    if (why.isEmpty())
        why = tr("the program's data cannot be written");
    // Windows count from 0 in the code and from 1 on screen, so window 0 is named "window 1". The
    // two wordings differ because the stored plan still holds the opposite state, which takes
    // effect at the next start.
    const QString text =
        on ? tr("The recording of window %1 was started, but this could not be saved because %2: "
                "the window does not record when the program starts next.")
                 .arg(window + 1)
                 .arg(why)
           : tr("The recording of window %1 was stopped, but this could not be saved because %2: "
                "the window records again when the program starts next.")
                 .arg(window + 1)
                 .arg(why);
    // Told with the store's notices of the same moment: it stands for the store's own report of
    // this write ("changes to the list of recordings"), which would otherwise take its place on
    // screen. Before the program has set its toast the text waits for it.
    if (m_hooks.postMessage)
        CStoreNotice::refusedWithText(QStringLiteral("storage"), text);
    else
        postMessage(text);
}

int CGlobalLogic::toggleRecord(int window)
{
    // Goes through startRecord and stopRecord, so a toggle is saved and reported as any other
    // switch is. On this object's thread the result is therefore the 1 of a save handed over.
    return Pelko_Client_isRecording(window) ? stopRecord(window) : startRecord(window);
}

int CGlobalLogic::isRecording(int window)
{
    return Pelko_Client_isRecording(window);
}

int CGlobalLogic::stopAllRecord()
{
    return Pelko_Client_StopAllRecord();
}

int CGlobalLogic::getRecordSettings(Pelko_RecordSettings* out)
{
    return Pelko_Client_GetRecordSettings(out);
}

int CGlobalLogic::setRecordSettings(const Pelko_RecordSettings* settings)
{
    return Pelko_Client_SetRecordSettings(settings);
}

int CGlobalLogic::getRecordPlan(int window, RecordPlanEntry* out)
{
    return Pelko_Client_GetRecordPlan(window, out);
}

int CGlobalLogic::setRecordPlan(const RecordPlanEntry* plan)
{
    return Pelko_Client_SetRecordPlan(plan);
}

int CGlobalLogic::setRecordPlans(const RecordPlanEntry* plans, int count)
{
    return Pelko_Client_SetRecordPlans(plans, count);
}

int CGlobalLogic::changeRecordPlans(const RecordPlanEntry* plans, int count, int fields)
{
    return Pelko_Client_ChangeRecordPlans(plans, count, fields);
}

// ---- tours and saved views ---------------------------------------------------------------------

int CGlobalLogic::loadTourProjects()
{
    Pelko_ProjectInfo project;
    // The library walks its list itself: the first call begins at the top, each next call goes one
    // further, and a result of 0 or less ends the loop. One record is filled again for each
    // project, and an empty list sends no signal but still returns 1.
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
    // The copy is sent, not the argument, because only the copy holds the index that later calls
    // such as removeTourProject need.
    if (result > 0)
        emit projectAdded(copy);
    return result;
}

int CGlobalLogic::removeTourProject(int tourIndex)
{
    const int result = Pelko_Client_RemoveTourProject(tourIndex);
    // Told only after the library has removed the project, so listeners keep their entry when the
    // removal fails.
    if (result > 0)
        emit projectRemoved(tourIndex);
    return result;
}

int CGlobalLogic::getTourProject(int tourIndex, Pelko_ProjectInfo* out)
{
    return Pelko_Client_GetTourProject(tourIndex, out);
}

int CGlobalLogic::editTourProject(int tourIndex, const Pelko_ProjectInfo& project)
{
    // Unlike adding and removing, an edit sends no signal from here: whoever shows the project has
    // to refresh it.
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
    // Listeners empty their lists first, otherwise a second load would show the views twice.
    emit clearViewProjects();
    Pelko_ViewProjectInfo view;
    std::memset(&view, 0, sizeof view);
    // The name is measured with strnlen against the size of its field, because a name that fills
    // the field may have no closing zero.
    for (int result = Pelko_Client_GetFirstViewProject(&view); result > 0;
         result = Pelko_Client_GetNextViewProject(&view))
        emit viewProjectAdded(view.ProjectID,
                              QString::fromLocal8Bit(view.Name, int(strnlen(view.Name, sizeof view.Name))));
    return 1;
}

int CGlobalLogic::createViewProject(const QString& name, int firstWindow, int count)
{
    const int result = Pelko_Client_CreateViewProject(name.toLocal8Bit().constData(), firstWindow, count);
    // A result of 1 or more is the new project's ID and goes out as such in the signal, so
    // listeners can address the view without loading the list again.
    if (result >= 1) {
        emit viewProjectAdded(result, name);
        m_log.saveView(name);
    }
    return result;
}

int CGlobalLogic::getViewProject(int projectId, Pelko_ViewProjectInfo* out)
{
    const int result = Pelko_Client_GetViewProject(projectId, out);
    // A successful read is logged as calling up the view, so reading a project just to look at it
    // leaves a log entry too. Without a record there is nothing to log from.
    if (result >= 1 && out)
        m_log.callView(*out);
    return result;
}

int CGlobalLogic::removeViewProject(int projectId)
{
    return Pelko_Client_RemoveViewProject(projectId);
}

int CGlobalLogic::postAiFaceInfo(int a, Pelko_AIFaceInfo_CV_Face* face, unsigned char* picture, int b, int c)
{
    // The guard lives until the function returns and so spans the whole emit. The face and the
    // picture are passed on as bare pointers; no copy is made here.
    CCrossThreadFence::Guard fence;
    emit emitSetAiFaceInfo(a, face, picture, b, c);
    return 0;
}

// ---- live events (library threads) -------------------------------------------------------------

bool CGlobalLogic::liveEvent(const LibraryEvent& e)
{
    // Returns true when the event has a case here and false for an unknown kind or code. It runs
    // on library threads, so windows are reached through signals and messages, and shared state
    // through a mutex or an atomic. The number fields change their meaning with the code: e.p2 is
    // a window for a recording event but the reason for a failed talk.
    switch (e.kind) {
    case PELKO_EVENT_KIND_DEVICE:
        switch (e.code) {
        case PELKO_EVENT_DEVICE_TALK_STARTED:
            onUpdateTalkStatus(e.dev, 1);
            return true;
        case PELKO_EVENT_DEVICE_TALK_STOPPED:
            onUpdateTalkStatus(e.dev, 0);
            return true;
        case PELKO_EVENT_DEVICE_TALK_FAILED: {
            // The message should name the device. If its record cannot be read, the device's
            // number stands in for the name.
            Pelko_DeviceInfo info;
            initDeviceInfo(&info);
            const QString name =
                Pelko_Client_GetDeviceInfo(e.dev, &info) > 0
                    ? QString::fromLocal8Bit(info.Name, int(qstrnlen(info.Name, sizeof info.Name)))
                    : QString::number(e.dev);
            const QString why =
                e.p2 == PELKO_TALK_FAILED_NO_SOUND_INPUT ? tr("there is no sound input device")
                : e.p2 == PELKO_TALK_FAILED_DEVICE       ? tr("the device is not online or cannot talk")
                                                         : tr("the device refused it");
            emit talkFailed(e.dev);
            postMessage(tr("The talk with %1 cannot start: %2.").arg(name, why));
            return true;
        }
        case PELKO_EVENT_DEVICE_LOCAL_RECORD_STARTED:
            m_log.record(e.dev, e.p1, 5);
            return true;
        case PELKO_EVENT_DEVICE_LOCAL_RECORD_STOPPED:
            m_log.record(e.dev, e.p1, 6);
            return true;
        default:
            return false;
        }
    case PELKO_EVENT_KIND_STREAM:
        switch (e.code) {
        case PELKO_EVENT_STREAM_OPENED:
            // A negative e.p3 turns the status into -1. onUpdateRealPlayStatus ignores values
            // outside 0 to 2, so there it neither reports a start nor reaches the log.
            emit updateRealPlayStatus(e.dev, e.p1, e.p3 < 0 ? -1 : e.p2);
            return true;
        case PELKO_EVENT_STREAM_STOPPED:
            emit updateRealPlayStatus(e.dev, e.p1, 2);
            return true;
        case PELKO_EVENT_STREAM_LOST:
            emit closeVideoByDeviceDisConnect(e.dev, e.p1, e.p2, e.p3);
            return true;
        default:
            return false;
        }
    case PELKO_EVENT_KIND_WINDOW:
        switch (e.code) {
        case PELKO_EVENT_WINDOW_SHOWING:
            emit showVideoRsp(e.p2, windowTag(e.dev, e.p1));
            emit showFishEyeEnable(e.p2, e.dev, e.p1);
            return true;
        case PELKO_EVENT_WINDOW_CLOSED:
            emit closeVideoRsp(e.p2);
            emit showFishEyeEnable(e.p2, e.dev, e.p1);
            return true;
        case PELKO_EVENT_WINDOW_SNAPSHOT:
            // Without a path the snapshot failed and e.p3 holds the fault; a fault that
            // fileFaultText does not know leaves only the short message. With a path, the sign of
            // e.p2 chooses the signal: 0 and above is a window, below 0 the picture was taken
            // without one.
            if (!e.d1) {
                const QString why = fileFaultText(e.p3);
                postMessage(why.isEmpty() ? tr("Capture Failed!")
                                          : tr("Capture Failed!") + QLatin1Char(' ') +
                                                tr("The picture was not saved because %1.").arg(why));
            } else if (e.p2 >= 0)
                emit capturePicture(e.dev, e.p1, e.p2,
                                    QString::fromLocal8Bit(static_cast<const char*>(e.d1)));
            else
                emit capturePictureByDeviceConfig(e.dev, e.p1, e.p2,
                                                  QString::fromLocal8Bit(static_cast<const char*>(e.d1)));
            return true;
        case PELKO_EVENT_WINDOW_RECORD_ON:
            // A recording that really began clears the window's remembered fault, so that its next
            // failure is reported again.
            if (e.d1 != nullptr) {
                std::lock_guard<std::mutex> lock(m_recordFaultsMutex);
                m_recordFaults.remove(e.p2);
            }
            emit updateRecordStatus(e.dev, e.p1, e.p2, e.d1 != nullptr);
            return true;
        case PELKO_EVENT_WINDOW_RECORD_OFF: {
            // Here e.d1 carries a number, not an address. Null is an ordinary stop and sends true,
            // whereas the case above sends true for a value that is not null.
            emit updateRecordStatus(e.dev, e.p1, e.p2, e.d1 == nullptr);
            // Below 0: the library ended the recording because its file could not be written.
            const int result = int(reinterpret_cast<intptr_t>(e.d1));
            if (result >= 0)
                return true;
            QList<int> windows;
            {
                std::lock_guard<std::mutex> lock(m_recordFaultsMutex);
                // The window's fault was already reported and no recording has begun since.
                // Staying silent keeps repeated attempts on a full disk from filling the screen
                // with the same message.
                if (m_recordFaults.contains(e.p2))
                    return true;
                m_recordFaults.insert(e.p2, result);
                // Gathers the windows that stopped for the same reason, so that the newest message
                // covers the earlier ones. If window 0 fails and then window 2 with the same
                // result, the first text names window 1 and the second names windows 1 and 3.
                for (auto it = m_recordFaults.cbegin(); it != m_recordFaults.cend(); ++it) {
                    if (it.value() == result)
                        windows << it.key();
                }
            }
            QString why = fileFaultText(result);
            if (why.isEmpty())
                why = tr("its file cannot be written");
            // Built and posted after the lock is released, so the message code does not run while
            // another library thread waits for the fault list.
            postMessage(windows.size() == 1 ? tr("The recording of window %1 stopped because %2.")
                                                  .arg(windowNumbersText(windows), why)
                                            : tr("The recordings of windows %1 stopped because %2.")
                                                  .arg(windowNumbersText(windows), why));
            return true;
        }
        case PELKO_EVENT_RECORD_NO_ROOM: {
            QList<int> windows;
            // The windows come as an array of ints closed by a negative value. A null pointer
            // gives an empty list, and then there is no message.
            for (const int* w = static_cast<const int*>(e.d2); w && *w >= 0; ++w)
                windows << *w;
            if (windows.isEmpty())
                return true;
            Pelko_RecordSettings settings;
            std::memset(&settings, 0, sizeof settings);
            // Only a successful read with overwriting switched on adds the sentence about
            // overwriting; if the settings cannot be read, it is left out.
            const bool overwriting = Pelko_Client_GetRecordSettings(&settings) == 1 && settings.IsCover;
            const QString disk = e.d1 ? QString::fromLocal8Bit(static_cast<const char*>(e.d1)) : QString();
            // Mind the order: e.p2 is the free space, e.p1 the space to keep and e.p3 the number
            // of disks.
            const QString text = noRoomText(windows, disk, e.p2, e.p1, e.p3, overwriting);
            postMessage(text);
            return true;
        }
        case PELKO_EVENT_RECORD_NOT_RECYCLED:
            postMessage(notRecycledText(
                e.d1 ? QString::fromLocal8Bit(static_cast<const char*>(e.d1)) : QString(),
                e.d2 ? QString::fromLocal8Bit(static_cast<const char*>(e.d2)) : QString(), e.p1, e.p2));
            return true;
        case PELKO_EVENT_WINDOW_PICTURE_SIZE:
            emit resolutionChanged(int(e.dev), e.p1, e.p2);
            return true;
        case PELKO_EVENT_TOUR_SWITCHED:
            // m_tourPage is loaded atomically because this runs on a library thread. While it is
            // false the window layout is left alone, but the event still counts as handled.
            if (m_tourPage.load())
                emit tourChangeWindowMode(e.p2);
            return true;
        case PELKO_EVENT_PTZ_SENT:
            m_log.ptz(e.dev, e.p1);
            return true;
        case PELKO_EVENT_SOUND_SWITCHED:
            m_log.sound(e.dev, e.p1, e.p2);
            return true;
        case PELKO_EVENT_COLOUR_CHANGED:
            m_log.color(e.dev, e.p1);
            return true;
        case PELKO_EVENT_WINDOW_PICTURE:
            emit showVideoPicture(int(e.dev), static_cast<char*>(e.d1), ulong(e.p3), e.p1, asInt(e.d2), e.p2);
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

QString CGlobalLogic::windowNumbersText(QList<int> windows)
{
    // Sorts its own copy, since the list was passed by value. Windows 4, 0 and 2 become "1, 3 and
    // 5"; a single window gives just its number and an empty list an empty text.
    std::sort(windows.begin(), windows.end());
    QStringList numbers;
    for (int window : windows)
        numbers << QString::number(window + 1);
    if (numbers.size() < 2)
        return numbers.join(QString());
    const QString last = numbers.takeLast();
    return tr("%1 and %2").arg(numbers.join(QStringLiteral(", ")), last);
}

QString CGlobalLogic::noRoomText(const QList<int>& windows, const QString& disk, int freeMb, int keepMb,
                                 int diskCount, bool overwriting)
{
    // A disk records once it has more than the space to keep free, and 1024 MB more to begin on.
    const bool belowKeep = freeMb <= keepMb;
    // With 2048 MB to keep, 1500 MB free takes the first wording and 2500 MB the second, because
    // recording would begin only above 3072 MB.
    QString why;
    if (diskCount <= 1)
        why = belowKeep
                  ? tr("the record disk %1 has %2 MB free, less than the %3 MB of free space to keep.")
                  : tr("the record disk %1 has %2 MB free, not 1024 MB more than the %3 MB of free space "
                       "to keep.");
    else
        why = belowKeep ? tr("no record disk has room: the roomiest, %1, has %2 MB free, less than the %3 MB "
                             "of free space to keep.")
                        : tr("no record disk has room: the roomiest, %1, has %2 MB free, not 1024 MB more "
                             "than the %3 MB of free space to keep.");
    why = why.arg(disk).arg(freeMb).arg(keepMb);
    // Both values are put in by one arg call, so a percent sign in the disk's path, which is part
    // of why, is not taken for a placeholder.
    QString text = windows.size() == 1
                       ? tr("Window %1 does not record: %2").arg(windowNumbersText(windows), why)
                       : tr("Windows %1 do not record: %2").arg(windowNumbersText(windows), why);
    if (overwriting)
        text += QLatin1Char(' ') + tr("No recording is left to overwrite.");
    return text;
}

QString CGlobalLogic::notRecycledText(const QString& disk, const QString& file, int why, int error)
{
    QString because;
    switch (why) {
    case PELKO_RECYCLE_KEPT_OTHER_USER:
        because = tr("it belongs to another user (or the disk gives every file one owner)");
        break;
    case PELKO_RECYCLE_KEPT_SEVERAL_NAMES:
        because = tr("it has a second name on the disk (a hard link, as a copy of the Records folder made "
                     "with links has)");
        break;
    case PELKO_RECYCLE_KEPT_LINK:
        because = tr("it or its folder is a symbolic link");
        break;
    case PELKO_RECYCLE_KEPT_MOUNT:
        because = tr("a file system is mounted at its folder");
        break;
    case PELKO_RECYCLE_KEPT_NOT_FILE:
        because = tr("it is not a plain file");
        break;
    default:
        // error is a system error number and is read only in this branch; 0 means that none is
        // known, and the text then does without the bracket.
        because = error != 0 ? tr("the system does not let it be removed (%1)")
                                   .arg(QString::fromLocal8Bit(std::strerror(error)))
                             : tr("the system does not let it be removed");
        break;
    }
    // The three texts go in together with one arg call: a file name that contains something like
    // %3 stays as it is.
    return tr("The record disk %1 cannot be recycled: the recording %2 stays because %3. Such recordings "
              "stay listed in Playback and keep their room on the disk.")
        .arg(disk, file, because);
}

QString CGlobalLogic::fileFaultText(int result)
{
    // The texts are half sentences meant to follow "because". An empty string means that the
    // result is not a known file fault, and each caller decides for itself what to say then.
    switch (result) {
    case PELKO_CLIENT_ERROR_STORE_FULL:
        return tr("the disk is full");
    case PELKO_CLIENT_ERROR_STORE_READONLY:
        return tr("the folder is read-only");
    case PELKO_CLIENT_ERROR_STORE_DENIED:
        return tr("there is no permission to write the folder");
    default:
        return QString();
    }
}

// ---- slots (GUI thread, except onUpdateTalkStatus) ---------------------------------------------

void CGlobalLogic::onUpdateRealPlayStatus(long device, int channel, int status)
{
    // 0 and 1 are starts and 2 is a stop. Other values end here, before the signal and the log.
    if (status < 0 || status > 2)
        return;
    if (status == 2)
        emit realPlayStoped(device, channel);
    else
        emit realPlayStarted(device, channel, status);
    m_log.preview(device, channel, status);
}

void CGlobalLogic::onCloseVideoByDeviceDisConnect(long device, int channel, int window, int stream)
{
    if (m_hooks.removeMonitorByWnd)
        m_hooks.removeMonitorByWnd(window);
    // Calls the library directly and not stopPreviewByWnd, which would also drop the window's
    // waiting records. The window is cleared first and entered for reconnection last, with the
    // channel, window and stream that a later reopening needs.
    Pelko_Client_StopPreviewByWnd(window);
    if (m_hooks.addReconnectMonitor)
        m_hooks.addReconnectMonitor(device, channel, window, stream);
}

int CGlobalLogic::onUpdateTalkStatus(long device, int status)
{
    m_log.talk(device, status);
    // Gives 0 for a started talk and -1 for a stopped one. liveEvent calls this directly on a
    // library thread and does not use the result.
    return status - 1;
}
