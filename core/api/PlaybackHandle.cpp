/*
 * Plays recordings in the playback windows, from local files or from a device, runs downloads and
 * searches for records. A window's ChannelSession holds its kind, state and speed, while the
 * registry keeps the file list or time span under an id. Device operations are posted as requests
 * and report back through onNotify; local files are driven directly on the window's decode
 * channel. A worker thread moves a window on when its local file ends and reports positions at a
 * fixed pace. m_workerMutex guards the worker's queue and flags, m_portMutex the port map.
 */
#include "core/api/PlaybackHandle.h"
#include "core/api/ClientRuntime.h"

#include "core/api/AppThread.h"
#include "core/api/ChannelSession.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/BusMessages.h"
#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/MyThread.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/PlayBackMdl.h"
#include "core/media/DecodeChannel.h"
#include "core/media/DecodeChannelPool.h"
#include "core/stores/StorageManager.h"
#include "core/stores/UserSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

using ResponseFn = void (*)(const ModuleMessage&, const ModuleMessage&);
using NotifyFn = void (*)(const ModuleMessage&);
using ReleaseFn = void (*)();

// A control request that names only the session and its mode.
template <class Control> Control playbackControl(int id, int mode)
{
    // Fields other than id and mode keep the values the record type starts with.
    Control control;
    control.id = id;
    control.mode = mode;
    return control;
}

// Null for numbers outside the playback range, so a live window's decode channel is not handed
// out; callers test the result before use.
CDecodeChannel* decoderOf(int window)
{
    if (window < CPlaybackHandle::kFirstWindow || window > CPlaybackHandle::kLastWindow)
        return nullptr;
    return CDecodeChannelPool::instance()->channel(window);
}

// Converts the application's record into the form kept in a file session. The source flag is
// turned round: Source 0 gives Local 1 and any other source gives 0. Type and channel keep only
// their low 8 bits, so channel 300 would become 44, and the times are cut to 32-bit seconds.
RecordFileInfo fileInfoOf(const Pelko_RecordInfo& r)
{
    RecordFileInfo info;
    info.DevID = uint32_t(r.DeviceID);
    info.Local = r.Source == 0 ? 1 : 0;
    info.Type = uint8_t(r.RecordType & 0xFF);
    info.Channel = uint8_t(r.Channel & 0xFF);
    info.Wnd = 0;
    info.StartTime = int32_t(r.BeginTime);
    info.EndTime = int32_t(r.EndTime);
    const size_t length = strnlen(r.FileName, sizeof r.FileName);
    // At most one byte less than the field is copied, so a name that is too long is cut instead of
    // running over the end.
    std::memcpy(info.FilePath, r.FileName, std::min(length, sizeof info.FilePath - 1));
    info.FileSize = r.FileSize;
    return info;
}

void event(pelko::EventCode code, int deviceId, int p1, int p2, void* d1, void* d2, int p3)
{
    CSessionRegistry::notify(code, deviceId, p1, p2, d1, d2, p3);
}

// The window number travels in a pointer argument of the event; it is not an address.
void* windowValue(int window)
{
    return reinterpret_cast<void*>(intptr_t(window));
}

} // namespace

// ---- Lifetime -----------------------------------------------------------------------------------------

CPlaybackHandle* CPlaybackHandle::instance()
{
    return ClientRuntime::get().playbackHandle.get([] { return new CPlaybackHandle; });
}

// Looks the handle up without creating one. The pump sinks use it, so a message that arrives when
// there is no handle is dropped instead of bringing one to life.
CPlaybackHandle* CPlaybackHandle::existing()
{
    ClientRuntime* runtime = ClientRuntime::existing();
    return runtime ? runtime->playbackHandle.existing() : nullptr;
}

void CPlaybackHandle::destroyInstance()
{
    // Deleted outside the lock: its thread may be about to look the handle up.
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->playbackHandle.drop([](CPlaybackHandle* handle) { delete handle; },
                                     RuntimePart<CPlaybackHandle>::Clear::BeforeEnd);
}

// The pump sinks are static functions that look the handle up for each message. The worker, in
// contrast, is given this pointer directly, which is why the destructor must join it before the
// members go.
CPlaybackHandle::CPlaybackHandle() : m_worker(std::make_unique<CMyThread>())
{
    PumpSinks& sinks = pumpSinks();
    sinks.playbackResponse.take(ResponseFn(&CPlaybackHandle::responseSink));
    sinks.playbackNotify.take(NotifyFn(&CPlaybackHandle::notifySink));
    sinks.releasePlaybackHandle.take(ReleaseFn(&CPlaybackHandle::releaseSink));

    m_worker->init(&CPlaybackHandle::fileEndWorker, this);
    m_worker->start();

    CPlayBackMdl::WindowHooks hooks;
    // Gives -1 for a window without a session or with nothing playing, so a leftover playback id
    // is not taken for a running one.
    hooks.playbackIdOf = [](int window) {
        ChannelSession* session = windowSession(window);
        return session && session->kind() != ChannelSession::KindNone ? session->playbackId() : -1;
    };
    hooks.resetWindow = [](int window) {
        if (ChannelSession* session = windowSession(window))
            session->reset();
    };
    CPlayBackMdl::setWindowHooks(std::move(hooks));
}

// The order matters. The worker is stopped and joined first, because it uses the members and may
// itself open the next file; then the listed local windows are stopped, and only after that are
// the hooks and pump entries given back.
CPlaybackHandle::~CPlaybackHandle()
{
    {
        // The flag is set under the mutex the worker waits with. Otherwise the change could fall
        // between the worker's test of the flag and its going to sleep, the wake-up would be lost
        // and the wait below could hang.
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_workerStop = true;
    }
    m_workerWake.notify_all();
    m_worker->wait();

    // A copy is walked so that m_mutex is not held while stopPlayback runs and raises events.
    std::list<int> windows;
    {
        QMutexLocker lock(&m_mutex);
        windows = m_activeLocalWindows;
    }
    // File ends told after the worker stopped are dropped with the handle.
    for (int window : windows)
        stopPlayback(window);
    CPlayBackMdl::setWindowHooks({});

    PumpSinks& sinks = pumpSinks();
    sinks.playbackResponse.release(ResponseFn(&CPlaybackHandle::responseSink));
    sinks.playbackNotify.release(NotifyFn(&CPlaybackHandle::notifySink));
    sinks.releasePlaybackHandle.release(ReleaseFn(&CPlaybackHandle::releaseSink));
}

void CPlaybackHandle::responseSink(const ModuleMessage& request, const ModuleMessage& response)
{
    if (CPlaybackHandle* handle = existing())
        handle->onResponse(request, response);
}

void CPlaybackHandle::notifySink(const ModuleMessage& message)
{
    if (CPlaybackHandle* handle = existing())
        handle->onNotify(message);
}

void CPlaybackHandle::releaseSink()
{
    destroyInstance();
}

// Gives one permit for a response without looking at its contents, so permits can pile up from
// requests that nobody waits for.
void CPlaybackHandle::onResponse(const ModuleMessage&, const ModuleMessage&)
{
    m_semaphore.release();
}

void CPlaybackHandle::onNotify(const ModuleMessage& message)
{
    if (message.type != pelko::kNotifyPlaybackProgress)
        return;
    const auto progress = pelko::bus::unpack<pelko::bus::PlaybackProgress>(message);
    // Progress of other sub-types is dropped here and does not reach the switch on the mode.
    if (progress.subType == 3 || progress.subType == 4)
        onProgress(progress);
}

void CPlaybackHandle::post(ModuleMessage& message)
{
    message.kind = kMessageRequest;
    CAppThread::post(&message);
}

ChannelSession* CPlaybackHandle::windowSession(int window)
{
    // Only the playback windows: a live window number would hand a playback the live window's
    // decode channel.
    if (window < kFirstWindow || window > kLastWindow)
        return nullptr;
    return CSessionRegistry::instance()->playbackSession(window);
}

// -1 means that no window is entered for the port.
int CPlaybackHandle::windowOfPort(int port)
{
    QMutexLocker lock(&m_portMutex);
    auto it = m_portMap.find(port);
    return it == m_portMap.end() ? -1 : it->second;
}

// A port has one window at a time: setting it again replaces the old entry. Local files are
// entered under the decode channel's port and device playbacks under their window number;
// stopPlayback picks its key the same way.
void CPlaybackHandle::setPort(int port, int window)
{
    QMutexLocker lock(&m_portMutex);
    m_portMap[port] = window;
}

void CPlaybackHandle::removePort(int port)
{
    QMutexLocker lock(&m_portMutex);
    m_portMap.erase(port);
}

// The copy lets fileEndPass walk the ports while its callbacks start or stop playbacks, which
// change the map and take m_portMutex themselves.
std::vector<std::pair<int, int>> CPlaybackHandle::portSnapshot()
{
    QMutexLocker lock(&m_portMutex);
    return {m_portMap.begin(), m_portMap.end()};
}

// ---- Playback by file -----------------------------------------------------------------------------

int CPlaybackHandle::playbackByFile(int window, const Pelko_RecordInfo* files, int count, int64_t start,
                                    Pelko_PlayPositionCallback callback, void* user)
{
    if (!files)
        return -1;
    ChannelSession* session = windowSession(window);
    if (!session)
        return -37;
    FilePlaybackSession file;
    // The window number serves as the id of a file playback, and fileEndPass relies on this when
    // it looks sessions up by window. nextDownloadId leaves these numbers out, so a download
    // cannot overwrite a playback's session.
    file.id = window;
    // files must point to at least one record, since the first one supplies the device and the
    // channel for the whole list.
    file.deviceId = files[0].DeviceID;
    file.channel = files[0].Channel;
    file.window = window;
    file.renderWindow = session->renderWindow();
    file.startTime = start;
    file.currentIndex = 0;
    // openLocalFile uses this one player kind for each file of the list, and it is taken from the
    // last record.
    file.playerKind = count > 0 ? files[count - 1].Param3 : 0;
    for (int n = 0; n < count; ++n)
        file.files.append(fileInfoOf(files[n]));
    file.positionCallback = callback;
    file.positionUser = user;
    // The first record's source decides for the whole list. The outcome of the start is not passed
    // on: 1 means that the arguments were accepted, and a playback that really starts shows in its
    // state event.
    if (files[0].Source == 1)
        playbackByFileDevice(file);
    else
        openLocalFile(file, true);
    return 1;
}

bool CPlaybackHandle::playbackByFileDevice(const FilePlaybackSession& file)
{
    // Has to come before the session is filled in below, because stopping the old playback can
    // reset the window's session.
    stopPlayback(file.window);
    if (file.currentIndex < 0 || file.currentIndex >= file.files.size())
        return false;
    // The session must be in the registry before the open request is posted: the request carries
    // just the id and the mode, and progress is matched to its session by that id.
    CPlaybackRegistry::instance()->addFileSession(file.id, file);
    ChannelSession* session = windowSession(file.window);
    if (!session)
        return false;
    const RecordFileInfo& current = file.files[file.currentIndex];
    session->setDeviceId(file.deviceId);
    session->setChannel(file.channel);
    session->setCurrentFileSize(current.FileSize);
    session->setCurrentFileLocal(current.Local);
    session->setPlaybackId(file.id);
    session->setKind(ChannelSession::KindDevicePlayback);
    session->setPlayState(ChannelSession::Playing);
    session->setCurrentFileBegin(current.StartTime);
    session->setCurrentTime(current.StartTime);
    session->setCurrentFileEnd(current.EndTime);
    watchPort(file.window, file.window);

    postRecord(playbackControl<pelko::bus::PlaybackOpen>(file.id, pelko::kPlayFile));
    event(pelko::kEventPlaybackState, file.deviceId, file.channel, 0, nullptr, windowValue(file.window), 1);
    return true;
}

// Opens the file at currentIndex in the window's decode channel. replace is true for a new
// playback, which registers its session and honours the start time; it is false when Slot_FileEnd
// goes on to a further file, whose session is already registered and which plays from its
// beginning. The result is false for an empty list, an index outside it, or a file that does not
// open or start.
bool CPlaybackHandle::openLocalFile(FilePlaybackSession file, bool replace)
{
    if (file.files.isEmpty())
        return false;
    ChannelSession* session = windowSession(file.window);
    if (!session)
        return false;
    if (replace) {
        // Permits left by earlier answers are dropped without waiting: none is owed to this start.
        while (m_semaphore.tryAcquire(1)) {
        }
        stopPlayback(file.window);
        // stopPlayback ends by releasing a permit, so this acquire is met even when the window was
        // idle. Without that release a start could block here.
        m_semaphore.acquire();
        CPlaybackRegistry::instance()->addFileSession(file.id, file);
    } else {
        stopPlayback(file.window);
    }
    if (file.currentIndex < 0 || file.currentIndex >= file.files.size())
        return false;
    const RecordFileInfo& record = file.files[file.currentIndex];
    CDecodeChannel* channel = decoderOf(file.window);
    if (!channel || !channel->OpenFile(file.playerKind, record.FilePath))
        return false;

    if (replace) {
        // The start time applies to the first file of the list and must lie strictly inside it.
        // For a file from 1000 to 1600 and a start of 1150 the position is 150 / 600 = 0.25. The
        // strict bounds also keep the divisor above zero.
        if (file.currentIndex == 0 && file.startTime > record.StartTime && file.startTime < record.EndTime) {
            channel->SetPlayPos(
                float(double(file.startTime - record.StartTime) / double(record.EndTime - record.StartTime)));
        } else if (record.Type == 2) {
            // A motion recording names its start time: the index knows the recording's span.
            const QString path =
                QString::fromLocal8Bit(record.FilePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
            // The first 14 characters after the last slash are read as year, month, day, hour,
            // minute and second without separators. A name that does not parse leaves the position
            // alone, and the file plays from its beginning.
            const QString head = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).left(14);
            const QDateTime at = QDateTime::fromString(head, QStringLiteral("yyyyMMddhhmmss"));
            int64_t begin = 0;
            int64_t end = 0;
            if (at.isValid() &&
                CStorageManager::instance()->findRecordFileTimes(file.deviceId, file.channel,
                                                                 int(at.toSecsSinceEpoch()), &begin, &end) &&
                file.startTime > begin && end > begin) {
                channel->SetPlayPos(float(double(file.startTime - begin) / double(end - begin)));
            }
        }
    }

    channel->SetWnd(file.renderWindow);
    const bool started = channel->StartPreview();
    if (started) {
        // Set only after the start has succeeded, so a failed start does not register this handle
        // for a file end.
        channel->SetPlayCallback(0, &CPlaybackHandle::onPlayerFileEnd, this);
        session->setSounding(1);
        session->setKind(ChannelSession::KindLocalFile);
        session->setPlaybackId(file.id);
        session->setPlayState(ChannelSession::Playing);
        session->setDeviceId(file.deviceId);
        session->setChannel(file.channel);
        {
            QMutexLocker lock(&m_mutex);
            // A window comes through here again for each further file of its list, so it is looked
            // for first and entered once.
            if (std::find(m_activeLocalWindows.begin(), m_activeLocalWindows.end(), file.window) ==
                m_activeLocalWindows.end())
                m_activeLocalWindows.push_back(file.window);
        }
        watchPort(channel->GetPort(), file.window);
        // The number after the channel is 0 for a start and 1 for a stop; the last argument is 0
        // for a local file and 1 for a device playback.
        event(pelko::kEventPlaybackState, file.deviceId, file.channel, 0, nullptr, windowValue(file.window),
              0);
    }
    return started;
}

void CPlaybackHandle::onPlayerFileEnd(int32_t port, void* user)
{
    auto* self = static_cast<CPlaybackHandle*>(user);
    // The player's thread must not close its own file: the window moves on in the handle's worker.
    {
        std::lock_guard<std::mutex> lock(self->m_workerMutex);
        self->m_fileEnds.push_back(port);
    }
    self->m_workerWake.notify_all();
}

// Leaves the finished file and opens the next one of the list, or stops the window after the last.
// It works on a copy of the file session, because the list and the callback are still needed after
// stopPlayback has reset the window.
void CPlaybackHandle::Slot_FileEnd(int window)
{
    ChannelSession* session = windowSession(window);
    FilePlaybackSession file;
    if (session && session->kind() != ChannelSession::KindNone &&
        CPlaybackRegistry::instance()->copyFileSession(session->playbackId(), &file)) {
        // Position -1 with time 0 tells the application that a file has ended; it is told after
        // each file, not just after the last.
        if (file.positionCallback)
            file.positionCallback(window, -1, 0, file.positionUser);
        // The registry returns the index now in force. The copy must take it over, since
        // openLocalFile picks the file by the copy's index.
        file.currentIndex = CPlaybackRegistry::instance()->setFileSessionIndex(file.id, -1);
        if (file.currentIndex < file.files.size()) {
            // Read before stopPlayback, whose reset of the session would lose it.
            const int speed = session->speed();
            stopPlayback(window);
            openLocalFile(file, false);
            int fast = 0;
            int slow = 0;
            // The speed is rebuilt in steps, because fastPlayback and slowPlayback change the
            // session's value and the player together. Counted from 1024, a speed of 8192 takes
            // three doublings and 256 takes two halvings; values not listed take no step.
            switch (speed) {
            case 2048:
                fast = 1;
                break;
            case 4096:
                fast = 2;
                break;
            case 8192:
                fast = 3;
                break;
            case 512:
                slow = 1;
                break;
            case 256:
                slow = 2;
                break;
            case 128:
                slow = 3;
                break;
            default:
                break;
            }
            for (int n = 0; n < fast; ++n)
                fastPlayback(window);
            for (int n = 0; n < slow; ++n)
                slowPlayback(window);
        } else {
            stopPlayback(window);
        }
    }
    QMutexLocker lock(&m_mutex);
    m_activeLocalWindows.remove(window);
}

// ---- Window operations ----------------------------------------------------------------------------

void CPlaybackHandle::stopPlayback(int window)
{
    // For an idle window or a number outside the playback range nothing is stopped and no event is
    // raised, but the permit at the end is still released, which openLocalFile counts on.
    ChannelSession* session = windowSession(window);
    if (session && session->kind() == ChannelSession::KindDevicePlayback) {
        removePort(window);
        // Read before the stop, because both ways of stopping can reset the session while the
        // event below still needs the device and channel.
        const int id = session->playbackId();
        const int deviceId = session->deviceId();
        const int channel = session->channel();
        if (session->byTime())
            stopTimePlayback(id);
        else
            advanceFilePlayback(id, true);
        event(pelko::kEventPlaybackState, deviceId, channel, 1, nullptr, windowValue(window), 1);
    } else if (session && session->kind() == ChannelSession::KindLocalFile) {
        if (CDecodeChannel* channel = decoderOf(window)) {
            channel->CloseSound();
            channel->Stop();
            channel->CloseFile();
            removePort(channel->GetPort());
        }
        const int deviceId = session->deviceId();
        const int channel = session->channel();
        session->reset();
        event(pelko::kEventPlaybackState, deviceId, channel, 1, nullptr, windowValue(window), 0);
    }
    m_semaphore.release();
}

void CPlaybackHandle::stopAllPlayback()
{
    for (int window = kFirstWindow; window <= kLastWindow; ++window)
        stopPlayback(window);
}

// Local files recorded from the same device keep playing: only sessions fed by the device itself
// are stopped.
void CPlaybackHandle::stopDevicePlaybacks(int deviceId)
{
    for (int window = kFirstWindow; window <= kLastWindow; ++window) {
        ChannelSession* session = windowSession(window);
        if (session && session->kind() == ChannelSession::KindDevicePlayback &&
            session->deviceId() == deviceId)
            stopPlayback(window);
    }
}

// Ends the current file of a device playback. With last set the session is reset and nothing
// follows; otherwise the registry's index is set and the same id is opened again. If the window
// has since been given another playback id, nothing is sent and the result is false.
bool CPlaybackHandle::advanceFilePlayback(int id, bool last, int index)
{
    FilePlaybackSession file;
    if (!CPlaybackRegistry::instance()->copyFileSession(id, &file))
        return false;
    ChannelSession* session = windowSession(file.window);
    if (!session || session->playbackId() != id)
        return false;
    pelko::bus::PlaybackStop stop;
    stop.id = id;
    stop.mode = pelko::kPlayFile;
    stop.channel = session->channel();
    stop.window = file.window;
    stop.deviceId = session->deviceId();
    // 1 marks the final stop; with 0 an open request for the same id follows below.
    stop.flag = last ? 1 : 0;
    postRecord(stop);
    if (last) {
        session->reset();
        return true;
    }
    const int next = CPlaybackRegistry::instance()->setFileSessionIndex(id, index);
    // A device playback goes on to its next file at normal speed, unlike a local file, whose speed
    // Slot_FileEnd restores.
    session->setSpeed(ChannelSession::kNormalSpeed);
    if (next >= 0 && next < file.files.size()) {
        const RecordFileInfo& current = file.files[next];
        session->setCurrentFileSize(current.FileSize);
        session->setCurrentFileLocal(current.Local);
        session->setCurrentFileBegin(current.StartTime);
        session->setCurrentTime(current.StartTime);
        session->setCurrentFileEnd(current.EndTime);
    }
    postRecord(playbackControl<pelko::bus::PlaybackOpen>(id, pelko::kPlayFile));
    return true;
}

// Works as a toggle: the session's play state decides between pausing and resuming, and a window
// in frame stepping resumes. The speed setting goes back to normal either way. For a device the
// new state is recorded without waiting for the module's answer.
void CPlaybackHandle::pausePlayback(int window)
{
    ChannelSession* session = windowSession(window);
    if (!session)
        return;
    const int kind = session->kind();
    if (kind == ChannelSession::KindDevicePlayback) {
        session->setSpeed(ChannelSession::kNormalSpeed);
        pelko::bus::PlaybackPause pause;
        pause.id = session->playbackId();
        pause.mode = session->byTime() ? 1 : 0;
        pause.window = window;
        pause.channel = -1;
        switch (session->playState()) {
        case ChannelSession::Paused:
            session->setPlayState(ChannelSession::Playing);
            pause.flag = 0;
            break;
        case ChannelSession::Playing:
            session->setPlayState(ChannelSession::Paused);
            pause.flag = 1;
            break;
        case ChannelSession::FrameStep:
            session->setPlayState(ChannelSession::Playing);
            pause.flag = 0;
            // Tells a resume out of frame stepping from a resume out of a pause; both send flag 0.
            pause.position = 1;
            break;
        default:
            // In a state other than these three a pause is asked for and the session's state stays
            // as it is.
            pause.flag = 1;
            break;
        }
        postRecord(pause);
    } else if (kind == ChannelSession::KindLocalFile) {
        session->setSpeed(ChannelSession::kNormalSpeed);
        CDecodeChannel* channel = decoderOf(window);
        bool pausing = false;
        bool ok = false;
        switch (session->playState()) {
        case ChannelSession::FrameStep:
            // Frame stepping is left by starting the player again, whereas a pause is lifted with
            // Pause(false) below.
            ok = channel && channel->StartPreview();
            session->setPlayState(ChannelSession::Playing);
            break;
        case ChannelSession::Playing:
            pausing = true;
            ok = channel && channel->Pause(true);
            session->setPlayState(ChannelSession::Paused);
            break;
        default:
            ok = channel && channel->Pause(false);
            session->setPlayState(ChannelSession::Playing);
            break;
        }
        if (ok)
            session->setCurrentFileBegin(pausing ? 2 : 1);
        event(pelko::kEventPlaybackPaused, session->deviceId(), session->channel(), pausing ? 1 : 0, nullptr,
              nullptr, 0);
    }
}

// Doubles the speed, with 8192 as the limit: from 1024 three calls succeed and the fourth returns
// false. A paused window and one that plays nothing are refused as well, and then neither the
// session nor the player changes.
bool CPlaybackHandle::fastPlayback(int window)
{
    ChannelSession* session = windowSession(window);
    if (!session)
        return false;
    const int kind = session->kind();
    if ((kind != ChannelSession::KindDevicePlayback && kind != ChannelSession::KindLocalFile) ||
        session->speed() >= 8192 || session->playState() == ChannelSession::Paused)
        return false;
    CDecodeChannel* channel = decoderOf(window);
    if (!channel)
        return false;
    const int speed = session->speed() * 2;
    session->setSpeed(speed);
    const bool device = kind == ChannelSession::KindDevicePlayback;
    if (device) {
        pelko::bus::PlaybackFast step;
        step.id = session->playbackId();
        step.streamHandle = session->streamHandle();
        step.speed = speed;
        step.window = window;
        postRecord(step);
    }
    // Runs for both kinds: for a device playback the request above tells the module the new speed,
    // and the window's own decode channel is stepped here.
    channel->Fast();
    event(pelko::kEventPlaybackSpeed, session->deviceId(), session->channel(), speed, nullptr, nullptr,
          device ? 1 : 0);
    return true;
}

// The mirror of fastPlayback, with 128 as the lower limit: 1024 goes to 512, 256 and 128, after
// which further calls return false.
bool CPlaybackHandle::slowPlayback(int window)
{
    ChannelSession* session = windowSession(window);
    if (!session)
        return false;
    const int kind = session->kind();
    if ((kind != ChannelSession::KindDevicePlayback && kind != ChannelSession::KindLocalFile) ||
        session->speed() <= 128 || session->playState() == ChannelSession::Paused)
        return false;
    CDecodeChannel* channel = decoderOf(window);
    if (!channel)
        return false;
    const int speed = session->speed() / 2;
    session->setSpeed(speed);
    const bool device = kind == ChannelSession::KindDevicePlayback;
    if (device) {
        pelko::bus::PlaybackSlow step;
        step.id = session->playbackId();
        step.streamHandle = session->streamHandle();
        step.speed = speed;
        step.window = window;
        postRecord(step);
    }
    channel->Slow();
    event(pelko::kEventPlaybackSpeed, session->deviceId(), session->channel(), speed, nullptr, nullptr,
          device ? 1 : 0);
    return true;
}

// position counts in thousandths of the recording: 250 becomes 0.25 for the local player, while a
// device request carries the number as it is. Without a playback in the window the call does
// nothing.
void CPlaybackHandle::seekPlayback(int window, int position)
{
    ChannelSession* session = windowSession(window);
    if (!session)
        return;
    if (session->kind() == ChannelSession::KindDevicePlayback) {
        pelko::bus::PlaybackSeek seek;
        seek.id = session->playbackId();
        seek.mode = session->byTime() ? 1 : 0;
        seek.position = position;
        seek.window = window;
        seek.channel = -1;
        postRecord(seek);
    } else if (session->kind() == ChannelSession::KindLocalFile) {
        if (CDecodeChannel* channel = decoderOf(window))
            channel->SetPlayPos(float(unsigned(position)) / 1000.0f);
    }
}

void CPlaybackHandle::nextFrame(int window)
{
    stepFrame(window, pelko::kRequestPlaybackNextFrame, &CDecodeChannel::NextFrame);
}

void CPlaybackHandle::prevFrame(int window)
{
    stepFrame(window, pelko::kRequestPlaybackPreviousFrame, &CDecodeChannel::PrevFrame);
}

// A device playback is asked for the step (requestType); a local file steps on its decode channel.
void CPlaybackHandle::stepFrame(int window, int requestType, bool (CDecodeChannel::*localStep)())
{
    ChannelSession* session = windowSession(window);
    if (!session)
        return;
    if (session->kind() == ChannelSession::KindDevicePlayback) {
        // For a device the state changes at once, since the outcome of the step is not known here;
        // a local file changes state only when the step worked. pausePlayback later uses this
        // state to choose how to resume.
        session->setPlayState(ChannelSession::FrameStep);
        // The four steps share one layout.
        pelko::bus::PlaybackNextFrame step;
        step.id = session->playbackId();
        step.window = window;
        ModuleMessage m = pelko::bus::pack(step);
        // Packing gives the type of the next-frame record, so the step that was asked for is
        // written over it.
        m.type = requestType;
        post(m);
    } else if (session->kind() == ChannelSession::KindLocalFile) {
        CDecodeChannel* channel = decoderOf(window);
        if (channel && (channel->*localStep)())
            session->setPlayState(ChannelSession::FrameStep);
    }
}

// ---- Sound, picture size, display region ------------------------------------------------------------

bool CPlaybackHandle::openSound(int window)
{
    // Sound can be opened only while the window is playing, so a paused window answers false. For
    // a device, true means that the request was posted, not that sound is on, and the request
    // names the device and channel, not the window.
    ChannelSession* session = windowSession(window);
    if (!session || session->playState() != ChannelSession::Playing)
        return false;
    if (session->kind() == ChannelSession::KindLocalFile) {
        CDecodeChannel* channel = decoderOf(window);
        return channel && channel->OpenSound();
    }
    pelko::bus::PlaybackSoundOn sound;
    sound.deviceId = session->deviceId();
    sound.channel = session->channel();
    ModuleMessage m = pelko::bus::pack(sound);
    CAppThread::post(&m);
    return true;
}

bool CPlaybackHandle::closeSound(int window)
{
    // The same rule as in openSound holds: in a paused window the call returns false and changes
    // nothing.
    ChannelSession* session = windowSession(window);
    if (!session || session->playState() != ChannelSession::Playing)
        return false;
    if (session->kind() == ChannelSession::KindLocalFile) {
        CDecodeChannel* channel = decoderOf(window);
        return channel && channel->CloseSound();
    }
    pelko::bus::PlaybackSoundOff sound;
    sound.deviceId = session->deviceId();
    sound.channel = session->channel();
    ModuleMessage m = pelko::bus::pack(sound);
    CAppThread::post(&m);
    return true;
}

bool CPlaybackHandle::videoSize(int window, int* width, int* height)
{
    // A paused or frame-stepping window still answers with its picture size; an idle or stopped
    // one returns false and leaves width and height untouched.
    ChannelSession* session = windowSession(window);
    if (!session || session->playState() == ChannelSession::Idle ||
        session->playState() == ChannelSession::Stopped)
        return false;
    CDecodeChannel* channel = decoderOf(window);
    if (!channel)
        return false;
    channel->GetPictureSize(width, height);
    return true;
}

bool CPlaybackHandle::displayRegion(int window, int r1, int r2, int r3, int r4, int r5, void* data, int flag)
{
    // For a local file the region is set at once on the decode channel, and the result is the
    // channel's own. Otherwise it is posted with the session's render window, and true means
    // posted. data then travels as a bare pointer, so it must stay valid until the request has
    // been handled. r5 has no effect.
    ChannelSession* session = windowSession(window);
    if (!session)
        return false;
    if (session->kind() == ChannelSession::KindLocalFile) {
        CDecodeChannel* channel = decoderOf(window);
        return channel && channel->SetDisplayRegion(session->renderWindow(), r1, r2, r3, r4, data, flag != 0);
    }
    pelko::bus::PlaybackRegion region;
    region.deviceId = session->deviceId();
    region.channel = session->channel();
    region.region[0] = r1;
    region.region[1] = r2;
    region.region[2] = r3;
    region.region[3] = r4;
    region.data = data;
    region.mode = session->byTime();
    region.renderWindow = uintptr_t(session->renderWindow());
    region.enable = flag;
    (void)r5;
    ModuleMessage m = pelko::bus::pack(region);
    CAppThread::post(&m);
    return true;
}

// ---- Downloads --------------------------------------------------------------------------------------

namespace {

// The user's download folder, whole; the module takes it from the session.
QByteArray downloadDirectory()
{
    return pelko::CUserPaths::instance()->downloadPath().toLocal8Bit();
}

// Draws from the shared sequence until a usable id comes up. Zero is skipped because the start
// functions return it for a missing record or request, negative values because the 32-bit cast can
// produce them, and the playback window numbers because file playbacks use them as ids in the
// registry.
int nextDownloadId()
{
    for (;;) {
        const int id = int32_t(CSessionRegistry::instance()->nextSequence());
        if (id > 0 && (id < CPlaybackHandle::kFirstWindow || id > CPlaybackHandle::kLastWindow))
            return id;
    }
}

} // namespace

// Keeps the download as a file session with a single record and no window (-1). The returned id is
// the one that progress events carry and that stopFileDownload expects; 0 means that no record was
// given.
int CPlaybackHandle::startFileDownload(const Pelko_RecordInfo* record, Pelko_PlayPositionCallback callback,
                                       void* user)
{
    if (!record)
        return 0;
    FilePlaybackSession file;
    file.id = nextDownloadId();
    file.deviceId = record->DeviceID;
    file.channel = record->Channel;
    file.window = -1;
    file.files.append(fileInfoOf(*record));
    file.positionCallback = callback;
    file.positionUser = user;
    file.directory = downloadDirectory();
    // Registered before the request is posted, since onProgress ignores an id the registry does
    // not know.
    CPlaybackRegistry::instance()->addFileSession(file.id, file);
    pelko::bus::PlaybackOpen open;
    open.id = file.id;
    open.mode = pelko::kDownloadFile;
    open.directory = file.directory.toStdString();
    postRecord(open);
    return file.id;
}

int CPlaybackHandle::startTimeDownload(const Pelko_DownloadByTimeInfo* request,
                                       Pelko_PlayPositionCallback callback, void* user)
{
    if (!request)
        return 0;
    // A download by time is kept among the time sessions, not the file sessions, so its id belongs
    // to stopTimeDownload. Begin and end are cut to 32-bit seconds.
    TimeSession span;
    span.id = nextDownloadId();
    span.begin = int32_t(request->BeginTime);
    span.end = int32_t(request->EndTime);
    span.deviceId = request->DeviceID;
    span.channel = request->Channel;
    span.window = -1;
    span.positionCallback = callback;
    span.positionUser = user;
    span.directory = downloadDirectory();
    CPlaybackRegistry::instance()->addTimeSession(span.id, span);
    pelko::bus::PlaybackOpen open;
    open.id = span.id;
    open.mode = pelko::kDownloadTime;
    open.directory = span.directory.toStdString();
    // The length is bounded by the field size, so a name that fills its field without a terminator
    // is still read correctly.
    open.fileName.assign(request->FileName, strnlen(request->FileName, sizeof request->FileName));
    postRecord(open);
    return span.id;
}

// Posts the stop without checking the id; neither the registry nor a window session is changed
// here.
void CPlaybackHandle::stopFileDownload(int id)
{
    postRecord(playbackControl<pelko::bus::PlaybackStop>(id, pelko::kDownloadFile));
}

namespace {

void conversionProgress(int32_t percent, void*)
{
    qCDebug(lcPelkoApi).noquote() << QStringLiteral("convertToAvi %1%").arg(percent);
}

// Whether both paths name one file (the same path, or links to one file).
bool sameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    // stat follows links, so two names of one file give the same device and inode numbers. A
    // target that does not exist yet makes stat fail, which counts as a different file and lets
    // the conversion go on.
    if (::stat(a.constData(), &first) != 0 || ::stat(b.constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

int CPlaybackHandle::convertToAvi(const QString& source, const QString& target)
{
    const QByteArray from = source.toLocal8Bit();
    const QByteArray to = target.toLocal8Bit();
    // Writing onto the source would destroy it while it is being read, so this is refused before
    // the conversion starts. The plain comparison comes first and catches equal names even where
    // stat fails.
    if (from.isEmpty() || to.isEmpty() || from == to || sameFile(from, to)) {
        CWriteLogThread::instance()->append(
            QStringLiteral("AVI conversion refused: %1 -> %2").arg(source, target));
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    }
    const bool converted = CDecodeChannelPool::instance()->convertH264ToAvi(from.constData(), to.constData(),
                                                                            0, &conversionProgress, this);
    if (!converted) {
        CWriteLogThread::instance()->append(
            QStringLiteral("AVI conversion failed: %1 -> %2").arg(source, target));
        return PELKO_CLIENT_ERROR_UNKNOWN;
    }
    return PELKO_CLIENT_SUCCESS;
}

void CPlaybackHandle::stopTimeDownload(int id)
{
    postRecord(playbackControl<pelko::bus::PlaybackStop>(id, pelko::kDownloadTime));
}

// Acts only while the window still belongs to this playback: if the session there carries another
// id, the call is ignored, so a late stop cannot end a newer playback in the same window.
void CPlaybackHandle::stopTimePlayback(int id)
{
    TimeSession span;
    if (!CPlaybackRegistry::instance()->copyTimeSession(id, &span))
        return;
    ChannelSession* session = windowSession(span.window);
    if (!session || session->playbackId() != id)
        return;
    pelko::bus::PlaybackStop stop;
    stop.id = id;
    stop.mode = pelko::kPlayTime;
    stop.window = span.window;
    stop.channel = -1;
    postRecord(stop);
    session->reset();
}

namespace {

// The file a download writes: the session keeps it whole; the notification's text holds at most
// 255 bytes of it.
QByteArray downloadPathOf(const QByteArray& kept, const pelko::bus::PlaybackProgress& progress)
{
    // The path in the notification is the fallback for a session that has no path recorded.
    return kept.isEmpty() ? QByteArray::fromStdString(progress.localPath) : kept;
}

} // namespace

// The value counts in thousandths, and 1000 means finished, which makes this function send the
// stop itself. The mode tells which kind of session the id names; an id missing from the registry
// is ignored.
void CPlaybackHandle::onProgress(const pelko::bus::PlaybackProgress& progress)
{
    const int mode = progress.mode;
    const int id = progress.requestId;
    const int value = progress.value;
    switch (mode) {
    case pelko::kPlayTime: {
        TimeSession span;
        if (!CPlaybackRegistry::instance()->copyTimeSession(id, &span))
            break;
        ChannelSession* session = windowSession(span.window);
        if (session && session->playbackId() == id && value == 1000)
            stopTimePlayback(id);
        break;
    }
    case pelko::kDownloadTime: {
        TimeSession span;
        if (!CPlaybackRegistry::instance()->copyTimeSession(id, &span))
            break;
        // The event gets pointers into these local byte arrays, which last only until the end of
        // this case.
        QByteArray name = QByteArray::fromStdString(progress.fileName);
        QByteArray path = downloadPathOf(span.localPath, progress);
        event(pelko::kEventTimeDownloadProgress, progress.deviceId, progress.channel, id, name.data(),
              path.data(), value);
        if (value == 1000)
            stopTimeDownload(id);
        break;
    }
    case pelko::kDownloadFile: {
        FilePlaybackSession file;
        if (!CPlaybackRegistry::instance()->copyFileSession(id, &file))
            break;
        if (value == 1000)
            stopFileDownload(id);
        QByteArray name = QByteArray::fromStdString(progress.fileName);
        QByteArray path = downloadPathOf(file.localPath, progress);
        event(pelko::kEventFileDownloadProgress, progress.deviceId, progress.channel, id, name.data(),
              path.data(), value);
        break;
    }
    case pelko::kPlayFile: {
        FilePlaybackSession file;
        if (!CPlaybackRegistry::instance()->copyFileSession(id, &file))
            break;
        ChannelSession* session = windowSession(file.window);
        // The second argument tells whether this was the last file: with 3 files, index 2 gives 3
        // >= 3 and ends the playback, while index 1 goes on to the next file.
        if (session && session->playbackId() == id && value == 1000)
            advanceFilePlayback(id, file.currentIndex + 1 >= file.files.size());
        break;
    }
    default:
        break;
    }
}

// ---- File-end worker ----------------------------------------------------------------------------------

void CPlaybackHandle::fileEndWorker(void* self)
{
    // The loop holds m_workerMutex except while it waits or does the work itself. It serves queued
    // file ends and the regular position pass, and sleeps until one of them is due or a stop is
    // asked for.
    auto* handle = static_cast<CPlaybackHandle*>(self);
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps changes of the system time from stretching or skipping passes. Starting
    // at the current time makes the first pass run at once.
    auto nextPass = Clock::now();
    std::unique_lock<std::mutex> lock(handle->m_workerMutex);
    while (!handle->m_workerStop) {
        // A file end first: the window goes on to its next file before its position is reported.
        if (!handle->m_fileEnds.empty()) {
            const int port = handle->m_fileEnds.front();
            handle->m_fileEnds.pop_front();
            // The mutex must be open during the call: opening the next file goes through
            // watchPort, which locks it, and a std::mutex may not be locked twice by one thread.
            lock.unlock();
            handle->Slot_FileEnd(port);
            lock.lock();
            continue;
        }
        if (Clock::now() >= nextPass) {
            // Cleared under the mutex before the pass begins. A port watched while the pass runs
            // sets it again, so the open-ended wait below returns at once instead of missing the
            // new playback.
            handle->m_portWatched = false;
            lock.unlock();
            const bool watching = handle->fileEndPass();
            lock.lock();
            // Counted from the end of the pass, so slow callbacks delay the next pass rather than
            // making passes pile up.
            nextPass = Clock::now() + std::chrono::milliseconds(kFileEndPassMs);
            // No window plays: nothing to report until a playback starts.
            if (!watching) {
                handle->m_workerWake.wait(lock, [handle] {
                    return handle->m_workerStop || !handle->m_fileEnds.empty() || handle->m_portWatched;
                });
            }
            continue;
        }
        // A newly watched port does not cut this wait short; the next pass picks it up, at most
        // one interval later.
        handle->m_workerWake.wait_until(
            lock, nextPass, [handle] { return handle->m_workerStop || !handle->m_fileEnds.empty(); });
    }
}

// The map entry is made before the flag is raised, so the worker that this wakes finds the port in
// its snapshot.
void CPlaybackHandle::watchPort(int port, int window)
{
    setPort(port, window);
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_portWatched = true;
    }
    m_workerWake.notify_all();
}

// The result says whether any port was entered when the pass began. The worker uses it to choose
// between sleeping for one interval and sleeping until something happens.
bool CPlaybackHandle::fileEndPass()
{
    const std::vector<std::pair<int, int>> ports = portSnapshot();
    for (const auto& [port, window] : ports) {
        CDecodeChannel* channel = decoderOf(window);
        FilePlaybackSession file;
        // The window number works as the session id here because playbackByFile registers under
        // it. Windows without a file session or a position callback are passed over.
        if (!channel || !CPlaybackRegistry::instance()->copyFileSession(window, &file) ||
            !file.positionCallback)
            continue;
        ChannelSession* session = windowSession(window);
        if (!session)
            continue;
        if (session->playState() == ChannelSession::Idle) {
            file.positionCallback(window, -1, 0, file.positionUser);
        } else if (session->kind() == ChannelSession::KindLocalFile) {
            const int64_t played = channel->GetPlayedTime();
            // The played fraction is told in thousandths: 0.25 becomes 250, the same scale that
            // seekPlayback takes.
            file.positionCallback(window, int(channel->GetPlayPos() * 1000), played, file.positionUser);
            if (file.files.size() == 1 && file.files.first().Type == 2 &&
                played >= file.files.first().EndTime)
                stopPlayback(port);
        } else if (file.currentIndex >= 0 && file.currentIndex < file.files.size()) {
            // A device playback has a position once a frame has told its time, and it is measured
            // against the file being played.
            int64_t frameTime = 0;
            if (!channel->frameSeconds(&frameTime))
                continue;
            const RecordFileInfo& current = file.files[file.currentIndex];
            const int64_t span = int64_t(current.EndTime) - current.StartTime;
            // For a file from 1000 to 1600 and a frame at 1150, played is 150 and the position 150
            // * 1000 / 600 = 250. Frame times outside the file are clamped, so the position stays
            // between 0 and 1000, and an empty or reversed span gives 0 instead of a division by
            // zero.
            const int64_t played =
                std::clamp<int64_t>(frameTime - current.StartTime, 0, std::max<int64_t>(span, 0));
            const int position = span > 0 ? int(played * 1000 / span) : 0;
            // The time handed over is the frame's own and is not clamped, so it can lie outside
            // the file even when the position is 0 or 1000.
            file.positionCallback(window, position, frameTime, file.positionUser);
        }
    }
    return !ports.empty();
}

// ---- Record search ------------------------------------------------------------------------------------

CNetManager* CNetManager::instance()
{
    return ClientRuntime::get().netManager.get([] { return new CNetManager; });
}

void CNetManager::destroy()
{
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->netManager.drop([](CNetManager* manager) { delete manager; });
}

// A null argument leaves the earlier callback or user pointer in place, so the two can be set in
// separate calls, and passing null does not clear them.
void CNetManager::setEventCallback(Pelko_EventCallback callback, void* user)
{
    if (callback)
        m_callback = callback;
    m_registered = 1;
    if (user)
        m_user = user;
}

// Only posts the search: the returned 0 says nothing about records found. Channel and record type
// are cut to 8 bits, so channel 256 would be searched as 0, and the times to 32-bit seconds.
int CNetManager::queryDeviceRecord(long deviceId, int channel, int64_t begin, int64_t end, int recordType,
                                   int userValue)
{
    pelko::bus::RecordSearch search;
    search.deviceId = int(deviceId);
    search.channel = uint8_t(channel);
    search.recordType = uint8_t(recordType);
    search.userValue = userValue;
    search.begin = int32_t(begin);
    search.end = int32_t(end);
    ModuleMessage m = pelko::bus::pack(search);
    CAppThread::post(&m);
    return 0;
}

// Returns the number of records found, which may be more than were written: with room for 10 and
// 25 found, it returns 25 and sets *inOutCount to 10. When the query gives 0 or less, that value
// is returned and neither the count nor the output is touched, so callers must look at the result
// first.
int queryLocalRecords(long deviceId, int channel, int64_t begin, int64_t end, int recordType,
                      Pelko_RecordInfo* out, int* inOutCount)
{
    if (!out || !inOutCount)
        return -1;
    RecordFileList rows;
    const int found =
        CStorageManager::instance()->queryRecordFiles(deviceId, channel, begin, end, &rows, recordType);
    if (found <= 0)
        return found;
    // A negative count is taken as room for none, and *inOutCount then comes back as 0.
    const int room = std::max(0, *inOutCount);
    int written = 0;
    for (const RecordFileInfo& row : rows) {
        if (written >= room)
            break;
        Pelko_RecordInfo& r = out[written++];
        r.DeviceID = int32_t(row.DevID);
        r.Channel = row.Channel;
        r.Param1 = row.Wnd;
        r.Source = 0;
        r.RecordType = row.Type;
        r.FileSize = row.FileSize;
        r.Param3 = row.Provider;
        // The length is bounded by the size of the stored field, and the terminator is added by
        // hand below because memcpy copies just the characters.
        const size_t length = strnlen(row.FilePath, sizeof row.FilePath);
        std::memcpy(r.FileName, row.FilePath, length);
        r.FileName[length] = '\0';
        r.BeginTime = int64_t(row.StartTime);
        r.EndTime = int64_t(row.EndTime);
    }
    *inOutCount = written;
    return found;
}
