/*
 * Runs the live-view module's message handling: requests, notifications and login answers come in
 * through the three Handle methods and are carried out on a map of sessions keyed by device and
 * channel. The map and the sessions' plain fields are used under one recursive mutex, while
 * decoders are looked up by port in the shared channel pool. A message that needs a device login
 * first is held with holdForLogin and taken up again in HandleResponse. Closing a session stops
 * its recordings, then its stream, then erases it. Finished recordings are reported only after
 * their file closes have ended, so the destructor waits for those closes last.
 */
#include "core/engine/MonitorMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/DebugLog.h"
#include "core/engine/DeviceRuntime.h"
#include "core/media/DecodeChannel.h"
#include "core/media/DecodeChannelPool.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/UserSettings.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <vector>

// The worker function is static, so it gets the module as its argument. The destructor has to stop
// the worker before the sessions are destroyed.
CMonitorMdl::CMonitorMdl(CProcessBase* parentModule) : CProcessBase(parentModule)
{
    m_splitWorker.init(&CMonitorMdl::packageSplitWorker, this);
}

CMonitorMdl::~CMonitorMdl()
{
    // The router stops the module thread before it deletes the module; a module deleted on its
    // own stops it here, so that no handler runs while the sessions go.
    StopThread(-1);
    if (isRunning())
        wait();
    // Both calls come before this method takes the session mutex. The split worker passes over the
    // sessions, so waiting for it to stop with the mutex held could leave the two waiting for each
    // other.
    stopAllLocalRecords();
    stopPackageSplit();
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    for (auto& [key, session] : m_sessions) {
        if (session->playerRecording)
            stopPlayerRecordLocked(session.get());
        closeSessionLocked(session.get());
    }
    m_sessions.clear();
    // Released before the wait below: a close's callback sends messages to the application, and
    // whatever that leads to must still be able to take the session mutex.
    lock.unlock();
    // The files that ended here are told and reported once closed.
    waitForCloses();
}

// Device 12, channel 3 gives "12:3". The colon keeps pairs such as 1 and 23 apart from 12 and 3,
// which would otherwise share one key.
QString CMonitorMdl::sessionKey(int deviceId, int channel)
{
    return QStringLiteral("%1:%2").arg(deviceId).arg(channel);
}

size_t CMonitorMdl::sessionCount() const
{
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    return m_sessions.size();
}

// Copies the fields under the mutex, so the caller never holds a pointer into a session that may
// be erased. A null out only asks whether the session exists. The recording flags are the stored
// ones; unlike isRecording, nothing here asks the decoder.
bool CMonitorMdl::findSession(const QString& key, SessionState* out) const
{
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    auto it = m_sessions.find(key);
    if (it == m_sessions.end())
        return false;
    if (out) {
        const RealTimeSession& s = *it->second;
        out->window = s.window.load();
        out->streamHandle = s.streamHandle;
        out->streamKind = s.streamKind;
        out->decodePort = s.decodePort.load();
        out->playerRecording = s.playerRecording != 0;
        out->localRecording = s.localRecording != 0;
        out->localRecordWindow = s.localRecordWindow;
        out->localRecordFile = s.localRecordFile;
        out->soundOn = s.soundOn != 0;
    }
    return true;
}

bool CMonitorMdl::isRecording(int deviceId, int channel)
{
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    auto it = m_sessions.find(sessionKey(deviceId, channel));
    if (it == m_sessions.end())
        return false;
    RealTimeSession* session = it->second.get();
    // A recording that ended on a write fault is told before the answer says it is off.
    endUnwritableRecordLocked(session, false);
    // The player's recording is checked on the same occasion, although the answer concerns the
    // local one only.
    endUnwritableRecordLocked(session, true);
    CDecodeChannel* decoder =
        session->decodePort >= 0 ? CDecodeChannelPool::instance()->channel(session->decodePort) : nullptr;
    // The decoder decides, and the stored flag is brought into line with it, so a recording that
    // the decode channel ended by itself does not stay marked as running.
    session->localRecording = decoder && decoder->IsRecording() ? 1 : 0;
    return session->localRecording != 0;
}

// The division drops fractions of a megabyte: 20.9 MB free counts as 20 and fails, exactly 21 MB
// passes. A volume that is invalid or not ready gives the same -1 as a full one.
int CMonitorMdl::checkCaptureDiskSpace() const
{
    constexpr qint64 kMinimumFreeMb = 21;
    const QStorageInfo storage(pelko::CUserPaths::instance()->capturePath());
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable() / (1024 * 1024) < kMinimumFreeMb ? -1 : 0;
}

// ---- Messages ---------------------------------------------------------------------------------------

void CMonitorMdl::notifyApplication(BusMessage& message)
{
    message.msg.kind = kMessageNotify;
    message.replyRoute = kRouteMonitor;
    message.route = kRouteApp;
    sendMessage(&message);
}

void CMonitorMdl::reply(const BusMessage& request, int result)
{
    BusMessage answer;
    makeReply(request, &answer, result);
    sendMessage(&answer);
}

void CMonitorMdl::sendOpenResult(int result, int stream, int window, int channel, int deviceId)
{
    pelko::bus::OpenVideoResult answer;
    answer.result = result;
    answer.stream = stream;
    answer.index = window;
    answer.channel = channel;
    answer.deviceId = deviceId;
    answer.auxiliary = 0; // a live window, not an auxiliary session
    BusMessage message = pelko::bus::packBus(answer);
    notifyApplication(message);
}

// Builds the reports while the session still exists, then leaves the sending to the closes. The
// close pointers are moved out and the kept name is cleared, so a later recording of the same
// session starts without leftovers. The caller must have set the end time and file names before.
void CMonitorMdl::sendRecordFile(RealTimeSession& session, bool player, int splitFlag)
{
    pelko::bus::RecordFileDone done;
    done.deviceId = session.deviceId;
    done.channel = session.channel;
    done.split = splitFlag;
    done.window = player ? session.playerRecordWindow : session.localRecordWindow;
    done.recordType = kRecordFileType;
    done.start = player ? session.playerRecordStart : session.localRecordStart;
    done.end = player ? session.playerRecordEnd : session.localRecordEnd;
    done.fileName = (player ? session.playerRecordFile : session.localRecordFile).toLocal8Bit().toStdString();
    done.root = (player ? session.playerRecordRoot : session.localRecordRoot).toLocal8Bit().toStdString();
    std::shared_ptr<pelko::media::RecordingClose> close =
        std::move(player ? session.playerRecordClose : session.localRecordClose);
    // The AVI part comes first: it ended before the raw H.265 part began.
    QString& kept = player ? session.playerRecordKeptFile : session.localRecordKeptFile;
    std::shared_ptr<pelko::media::RecordingClose> keptClose =
        std::move(player ? session.playerRecordKeptClose : session.localRecordKeptClose);
    std::vector<pelko::bus::RecordFileDone> files;
    if (!kept.isEmpty()) {
        // The AVI part shares everything but the file name with the main file: window, start, end
        // and split flag are those of the whole recording.
        pelko::bus::RecordFileDone part = done;
        part.fileName = kept.toLocal8Bit().toStdString();
        files.push_back(part);
        kept.clear();
    }
    files.push_back(done);
    // The file is entered in the recorded-files index once it is whole on the disk; a file that
    // never got a picture went with its close, and gets no row. Nothing here waits for a close
    // (this runs under the session lock, and a close already over calls at once): the rows go
    // from whichever close, the file's or its AVI part's, ends last.
    const auto report = [this, files] {
        // Works on copies alone, because the session may have been erased by the time the last
        // close ends. The module itself is still needed for sending, which is why its destructor
        // waits for the closes.
        for (const pelko::bus::RecordFileDone& file : files) {
            const QString path = pelko::recordFilePath(QString::fromLocal8Bit(file.root.c_str()), file.window,
                                                       QString::fromLocal8Bit(file.fileName.c_str()));
            // The path is rebuilt with the same local 8-bit encoding that the names were packed
            // with. QFileInfo::exists follows links, so a link whose target is gone reads as not
            // existing; the second test still lets such an entry be reported.
            const QFileInfo there(path);
            if (!there.exists() && !there.isSymLink())
                continue;
            BusMessage message = pelko::bus::packBus(file);
            notifyApplication(message);
        }
    };
    // The count is fixed before either close is registered, since a close already over calls back
    // at once. With an AVI part it goes 2, 1, 0; without one 1, 0. The atomic decrement lets
    // exactly one callback see 0, even when the two closes end on different threads, so the
    // reports go out once.
    const auto closesLeft = std::make_shared<std::atomic<int>>(keptClose ? 2 : 1);
    const auto closed = [closesLeft, report](int) {
        if (--*closesLeft == 0)
            report();
    };
    if (keptClose)
        afterClose(keptClose, closed);
    afterClose(close, closed);
}

// A null close counts as one that has ended without error. Finished closes are dropped from the
// list on each call, so it does not grow with every recording made while the module lives.
void CMonitorMdl::afterClose(const std::shared_ptr<pelko::media::RecordingClose>& close,
                             std::function<void(int error)> then)
{
    if (!close) {
        then(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_closesMutex);
        m_closes.erase(
            std::remove_if(m_closes.begin(), m_closes.end(), [](const auto& c) { return c->finished(); }),
            m_closes.end());
        // Listed before the callback is attached, so that waitForCloses cannot miss a close whose
        // callback is still to run.
        m_closes.push_back(close);
    }
    // Called outside m_closesMutex, because a close already over runs the callback right here, and
    // that callback sends messages.
    close->then(std::move(then));
}

void CMonitorMdl::waitForCloses()
{
    std::vector<std::shared_ptr<pelko::media::RecordingClose>> closes;
    {
        std::lock_guard<std::mutex> lock(m_closesMutex);
        // The list is taken over under the lock and waited on without it, so a slow disk does not
        // block other users of the list.
        closes.swap(m_closes);
    }
    for (const auto& close : closes)
        close->wait();
}

// The login request is a copy of the held message, so it names the same device. Its context is
// what holdMessage returned; HandleResponse uses the context of the answered request to find the
// held message again.
void CMonitorMdl::holdForLogin(const BusMessage& message)
{
    BusMessage login = message;
    login.msg.type = pelko::kRequestLogin;
    login.msg.kind = kMessageRequest;
    login.msg.context = holdMessage(message);
    login.replyRoute = kRouteMonitor;
    login.route = kRouteLogin;
    sendMessage(&login);
}

// Each case passes on its handler's result. The flag false for a capture marks a first attempt, as
// opposed to the repeat that HandleResponse makes after a login.
int CMonitorMdl::HandleRequest(BusMessage& message)
{
    switch (message.msg.type) {
    case pelko::kRequestCloseByWindow:
        return closeByWindow(message);
    case pelko::kRequestCloseByCamera:
        return closeByCamera(message);
    case pelko::kRequestCloseByDevice:
        return closeByDevice(message, true);
    case pelko::kRequestStartPlayerRecord:
        return startPlayerRecord(message);
    case pelko::kRequestStopPlayerRecord:
        return stopPlayerRecord(message);
    case pelko::kRequestStartLocalRecord:
        return startLocalRecord(message);
    case pelko::kRequestStopLocalRecord:
        return stopLocalRecord(message);
    case pelko::kRequestStopAllRecord:
        return stopAllLocalRecords();
    case pelko::kRequestCapture:
        return handleCapture(message, false);
    default:
        // 155, 156, 162-167 and every other type: no case.
        return -1;
    }
}

// Returns 0 for every type it knows, whatever the handler found: a sound or colour change for a
// channel that is not open is still handled. Only an unknown type gives -1.
int CMonitorMdl::HandleNotify(BusMessage& message)
{
    switch (message.msg.type) {
    case pelko::kNotifyOpenVideo:
        handleOpenVideo(message, false);
        break;
    case pelko::kNotifySoundOn:
        setSound(message, true);
        break;
    case pelko::kNotifySoundOff:
        setSound(message, false);
        break;
    case pelko::kNotifyColour:
        setColour(message);
        break;
    case pelko::kNotifySetVolume:
        setVolume(message);
        break;
    case pelko::kNotifyGetVolume:
        readVolume(message);
        break;
    case pelko::kNotifyReservedQuery: {
        const auto query = pelko::bus::unpack<pelko::bus::LiveReservedQuery>(message.msg);
        // The lock is kept through the query, since the decoder may be closed by another thread as
        // soon as the mutex is free.
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        if (CDecodeChannel* decoder = openChannelLocked(sessionKey(query.deviceId, query.channel)))
            decoder->ReservedQuery(nullptr, nullptr, query.values[0], query.values[1], query.values[2]);
        break;
    }
    case pelko::kNotifyDisplayRegion:
        setDisplayRegion(message);
        break;
    case pelko::kNotifyRenderStatus:
        setRenderStatus(message);
        break;
    case pelko::kNotifyMonitorDeviceOffline:
        // The device has gone and nobody asked for the close, so no reply is sent.
        closeByDevice(message, false);
        break;
    default:
        return -1;
    }
    return 0;
}

// Takes up the message that waited for a login. The application is notified of the answer whether
// the login succeeded or not; the device's login state then decides what becomes of a held open,
// while a held capture goes on in either case and is told that its login was already tried.
int CMonitorMdl::HandleResponse(BusMessage& reply, BusMessage& request)
{
    if (request.msg.type != 202)
        return -1;
    BusMessage held;
    // Taking the message also removes it from the held ones. If dropHeldOpens called the open off
    // meanwhile, nothing is found and the late answer has no effect.
    if (takeHeld(request.msg.context, &held) != 0)
        return -1;
    const int deviceId = int(held.msg.lDeviceID);
    pelko::bus::DeviceLost lost;
    lost.loginAnswered = deviceId;
    BusMessage answered = pelko::bus::packBus(lost);
    notifyApplication(answered);

    DeviceRuntime* context = deviceRuntime();
    const bool online = context && context->getDeviceLoginState(deviceId) == pelko::kLoginStateOnline;
    if (held.msg.type == pelko::kRequestCapture) {
        handleCapture(held, true);
    } else if (held.msg.type == pelko::kNotifyOpenVideo) {
        // The open waited for the login: it is carried out now, or answered as failed, so the
        // window learns how its open ended.
        if (online) {
            handleOpenVideo(held, true);
        } else {
            // A failed open must not carry a success code: a login answer of -7 is passed on as
            // -7, but an answer of 0 with the device not online becomes -1.
            const int result = reply.msg.result < 0 ? reply.msg.result : -1;
            const auto open = pelko::bus::unpack<pelko::bus::OpenVideo>(held.msg);
            sendOpenResult(result, open.stream, open.window, open.channel, deviceId);
        }
    }
    return 0;
}

// ---- Closing ------------------------------------------------------------------------------------------

int CMonitorMdl::dropHeldOpens(int deviceId, int channel, int window)
{
    return dropHeld([=](const BusMessage& held) {
        if (held.msg.type != pelko::kNotifyOpenVideo)
            return false;
        const auto open = pelko::bus::unpack<pelko::bus::OpenVideo>(held.msg);
        return open.deviceId == deviceId && open.channel == channel && (window < 0 || open.window == window);
    });
}

int CMonitorMdl::closeByWindow(const BusMessage& message)
{
    const auto close = pelko::bus::unpack<pelko::bus::CloseByWindow>(message.msg);
    const int deviceId = close.deviceId;
    const int channel = close.channel;
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        auto it = m_sessions.find(sessionKey(deviceId, channel));
        // A channel that has moved on to another window is not this window's to close.
        if (it == m_sessions.end() || it->second->window != close.window) {
            // An open of this window still waiting for its device's login is called off, so it
            // does not start playing in a window the caller has stopped. Nothing was playing:
            // the answer says no session, so no stop is reported.
            dropHeldOpens(deviceId, channel, close.window);
            return -1;
        }
        // The player's recording is reported only when the stop asks for it (the window's
        // recording byte); the local recording always is.
        closeAndRemoveLocked(it, close.recording != 0);
    }
    // Done after the session mutex is released, so the device runtime is not called under it. The
    // runtime may be absent, and the close is answered all the same.
    if (DeviceRuntime* context = deviceRuntime())
        context->setChannelStreamEntry(deviceId, channel, 0, 0);
    reply(message, 0);
    return 0;
}

int CMonitorMdl::closeByCamera(const BusMessage& message)
{
    const auto close = pelko::bus::unpack<pelko::bus::CloseByCamera>(message.msg);
    const int deviceId = close.deviceId;
    const int channel = close.channel;
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        auto it = m_sessions.find(sessionKey(deviceId, channel));
        if (it == m_sessions.end()) {
            // Opens still waiting for the device's login are called off; nothing played, so the
            // answer says no session either way.
            dropHeldOpens(deviceId, channel, -1);
            return -1;
        }
        closeAndRemoveLocked(it, true);
    }
    if (DeviceRuntime* context = deviceRuntime())
        context->setChannelStreamEntry(deviceId, channel, 0, 0);
    reply(message, 0);
    return 0;
}

// Closes every session of one device, in whatever window it shows. The channel numbers are
// collected under the mutex because the sessions are gone when the runtime's entries are reset
// afterwards. Finding no session is no failure: a request is still answered with 0.
int CMonitorMdl::closeByDevice(const BusMessage& message, bool answer)
{
    const int deviceId = int(message.msg.lDeviceID);
    std::vector<int> channels;
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (it->second->deviceId != deviceId) {
                ++it;
                continue;
            }
            channels.push_back(it->second->channel);
            if (answer && it->second->streamHandle != 0)
                qCDebug(lcPelkoEngine).noquote() << "close channel " << ++m_closedChannels;
            // The next position is taken first, since erasing the session makes its own iterator
            // invalid.
            auto next = std::next(it);
            closeAndRemoveLocked(it, true);
            it = next;
        }
    }
    if (DeviceRuntime* context = deviceRuntime()) {
        for (int channel : channels)
            context->setChannelStreamEntry(deviceId, channel, 0, 0);
    }
    if (answer)
        reply(message, 0);
    return 0;
}

// The order matters: the recordings end while their decode channel is still open, and the stream
// is closed before the session is freed, because the stream's callback works on the session. The
// iterator is invalid afterwards.
void CMonitorMdl::closeAndRemoveLocked(SessionMap::iterator it, bool reportPlayer)
{
    RealTimeSession* session = it->second.get();
    stopRecordingsLocked(session, reportPlayer);
    closeSessionLocked(session);
    m_sessions.erase(it);
}

// ---- Adjustments ------------------------------------------------------------------------------------

CDecodeChannel* CMonitorMdl::openChannelLocked(const QString& key)
{
    auto it = m_sessions.find(key);
    if (it == m_sessions.end() || it->second->decodePort < 0)
        return nullptr;
    CDecodeChannel* decoder = CDecodeChannelPool::instance()->channel(it->second->decodePort);
    return decoder && decoder->isOpen() ? decoder : nullptr;
}

void CMonitorMdl::setSound(const BusMessage& message, bool on)
{
    // On and off share one layout.
    const auto asked = pelko::bus::unpack<pelko::bus::LiveSoundOn>(message.msg);
    const int deviceId = asked.deviceId;
    const int channel = asked.channel;
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        const QString key = sessionKey(deviceId, channel);
        CDecodeChannel* decoder = openChannelLocked(key);
        if (!decoder)
            return;
        const bool done = on ? decoder->OpenSound() : decoder->CloseSound();
        // The stored state follows the decoder: when the switch fails, soundOn keeps its former
        // value. The key is known to exist here, as openChannelLocked found it under the same
        // lock, so the index does not create an empty entry.
        if (done)
            m_sessions[key]->soundOn = on ? 1 : 0;
    }
    pelko::bus::SoundSwitched switched;
    switched.deviceId = deviceId;
    switched.channel = channel;
    switched.value = on ? 1 : 0;
    switched.result = -1;
    BusMessage sound = pelko::bus::packBus(switched);
    notifyApplication(sound);
}

void CMonitorMdl::setColour(const BusMessage& message)
{
    const auto asked = pelko::bus::unpack<pelko::bus::LiveColour>(message.msg);
    const int deviceId = asked.deviceId;
    const int channel = asked.channel;
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        CDecodeChannel* decoder = openChannelLocked(sessionKey(deviceId, channel));
        if (!decoder)
            return;
        decoder->SetColor(asked.values[0], asked.values[1], asked.values[2], asked.values[3]);
    }
    // Sent after the mutex is released, and only when the channel was open; the early return above
    // skips it.
    pelko::bus::ColourChanged changed;
    changed.deviceId = deviceId;
    changed.channel = channel;
    BusMessage colour = pelko::bus::packBus(changed);
    notifyApplication(colour);
}

// Converts the caller's level to the decoder's own scale; readVolume converts back. No
// notification follows a change.
void CMonitorMdl::setVolume(const BusMessage& message)
{
    const auto volume = pelko::bus::unpack<pelko::bus::LiveSetVolume>(message.msg);
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    if (CDecodeChannel* decoder = openChannelLocked(sessionKey(volume.deviceId, volume.channel)))
        decoder->SetVolume(pelko::media::volumeFromLevel(volume.level));
}

void CMonitorMdl::readVolume(const BusMessage& message)
{
    const auto asked = pelko::bus::unpack<pelko::bus::LiveGetVolume>(message.msg);
    // The level starts at 0 and stays so when the channel is not open: unlike the sound and colour
    // changes, a volume query is always answered.
    pelko::bus::LiveVolume read{asked.deviceId, asked.channel, 0};
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        if (CDecodeChannel* decoder = openChannelLocked(sessionKey(asked.deviceId, asked.channel)))
            read.level = pelko::media::levelFromVolume(decoder->GetVolume());
    }
    BusMessage volume = pelko::bus::packBus(read);
    notifyApplication(volume);
}

void CMonitorMdl::setDisplayRegion(const BusMessage& message)
{
    const auto region = pelko::bus::unpack<pelko::bus::LiveDisplayRegion>(message.msg);
    // Both pointers lead into region, which therefore has to live until the decoder call below is
    // done.
    const int32_t* first = region.first.value.words;
    const int32_t* second = region.second.value.words;
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    if (CDecodeChannel* decoder = openChannelLocked(sessionKey(region.deviceId, region.channel)))
        decoder->SetDisplayRegion(region.renderWindow, first[0], first[1], second[0], second[1], region.data,
                                  region.enable != 0);
}

void CMonitorMdl::setRenderStatus(const BusMessage& message)
{
    const auto status = pelko::bus::unpack<pelko::bus::LiveRenderStatus>(message.msg);
    const int first = status.first;
    const int end = status.end;
    const bool render = status.render != 0;
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    // The range excludes its end: 0 and 64 mean windows 0 to 63, while 10 and -1 mean window 10
    // alone. A range of 0 to 10000 is cut to 0 to 4095, so one message cannot fill the set without
    // bound. The sums are made in 64 bits, as first + 1 would overflow an int at its highest
    // value.
    const int64_t last =
        end == -1 ? int64_t(first) + 1 : std::min<int64_t>(end, int64_t(first) + kMaxRenderRange);
    for (int64_t window = first; window < last; ++window) {
        if (render)
            m_renderOff.erase(int(window));
        else
            m_renderOff.insert(int(window));
    }
    // The set above serves streams opened later; this loop tells the ones that exist now. It walks
    // the sessions, not the windows, so it needs no cut and uses the range as it was asked for.
    for (auto& [key, session] : m_sessions) {
        const int port = session->decodePort;
        const bool selected = end == -1 ? port == first : port >= first && port < end;
        // A session without a decode port has -1, which would match a message whose first window
        // is -1, so negative ports are left out explicitly.
        if (!selected || port < 0)
            continue;
        if (CDecodeChannel* decoder = CDecodeChannelPool::instance()->channel(port))
            decoder->SetRenderStatus(render);
    }
}
