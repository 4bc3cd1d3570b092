// Live-view module: opening, moving and closing streams, and pictures taken from them.
#include "core/engine/MonitorMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/DebugLog.h"
#include "core/base/EventSink.h"
#include "core/base/WriteLogThread.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "core/media/DecodeChannel.h"
#include "core/media/DecodeChannelPool.h"
#include "core/stores/WriteFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void trace(const QString& text)
{
    qCDebug(lcPelkoEngine).noquote() << text;
}

void stopDecoder(CDecodeChannel* decoder)
{
    decoder->SetDisplayRegion(0, 0, 0, 0, 0, nullptr, false);
    decoder->Stop();
    decoder->CloseStream();
}

} // namespace

// ---- Open video (notification 166) ------------------------------------------------------------------

void CMonitorMdl::handleOpenVideo(const BusMessage& message, bool afterLogin)
{
    const auto open = pelko::bus::unpack<pelko::bus::OpenVideo>(message.msg);
    const int deviceId = open.deviceId;
    const int channel = open.channel;
    const int stream = open.stream;
    const int window = open.window;
    trace(QStringLiteral("CMonitorMdl::HandleOpenVideo() before"));

    DeviceRuntime* context = deviceRuntime();
    Pelko_DeviceInfo device;
    if (!context || !context->copyDevice(deviceId, &device))
        return;
    if (context->getDeviceLoginState(deviceId) != pelko::kLoginStateOnline) {
        // Not online: the device is logged in first and the open carried out once, when the
        // login has ended (HandleResponse); the login module waits for a login already under way
        // rather than starting a second one. A login that ended without bringing the device
        // online fails the open, so the window is not left marked as playing with nothing in it.
        if (afterLogin)
            sendOpenResult(-1, stream, window, channel, deviceId);
        else
            holdForLogin(message);
        return;
    }

    const bool capture = open.capture != 0 && !open.capturePath.empty();
    const uintptr_t renderWindow = open.renderWindow;
    bool opened = false;
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        const QString key = sessionKey(deviceId, channel);
        auto it = m_sessions.find(key);
        if (it == m_sessions.end())
            it = m_sessions.emplace(key, std::make_unique<RealTimeSession>(deviceId, channel, window)).first;
        RealTimeSession* session = it->second.get();

        if (session->streamHandle != 0 && session->streamKind == stream && session->window == window) {
            // Already shown there: only the render surface may have changed.
            CDecodeChannel* decoder = session->decoder.load();
            if (decoder && decoder->isOpen()) {
                const bool moved = renderWindow != 0 && decoder->GetWnd() != renderWindow;
                decoder->SetWnd(renderWindow);
                // The player is told its window when it starts playing: a new window is handed
                // to it the same way, and the stream plays on into it.
                if (moved)
                    decoder->StartPreview();
            }
            if (capture)
                captureLocked(session, open.capturePath.c_str());
            lock.unlock();
            sendOpenResult(0, stream, window, channel, deviceId);
            trace(QStringLiteral("CMonitorMdl::HandleOpenVideo() Mid after"));
            return;
        }

        session->streamKind = stream;
        session->streamFlag = open.extra;
        trace(QStringLiteral("pRealsession->OpenVideo()"));
        opened = openSessionLocked(session, renderWindow, window);
        if (opened) {
            if (capture)
                captureLocked(session, open.capturePath.c_str());
            context->setChannelStreamEntry(deviceId, channel, 1, stream);
        } else if (session->streamHandle == 0) {
            // Nothing runs for the channel any more: the session goes, with any recording it had.
            closeAndRemoveLocked(it, true);
        }
    }
    sendOpenResult(opened ? 0 : -1, stream, window, channel, deviceId);
    trace(QStringLiteral("CMonitorMdl::HandleOpenVideo() after"));
}

void CMonitorMdl::releasePortLocked(int port, const RealTimeSession* keep)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->second.get() == keep || it->second->decodePort != port) {
            ++it;
            continue;
        }
        // A window shows one stream: the channel it showed before gives the port up.
        const int deviceId = it->second->deviceId;
        const int channel = it->second->channel;
        auto next = std::next(it);
        closeAndRemoveLocked(it, true);
        it = next;
        if (DeviceRuntime* context = deviceRuntime())
            context->setChannelStreamEntry(deviceId, channel, 0, 0);
    }
}

bool CMonitorMdl::openSessionLocked(RealTimeSession* session, uintptr_t renderWindow, int port)
{
    const int oldPort = session->decodePort;
    const int oldWindow = session->window;
    CDecodeChannel* const oldDecoder = session->decoder.load();
    const auto restore = [&] {
        // The stream that ran before still feeds its own port.
        if (session->streamHandle != 0) {
            session->decodePort = oldPort;
            session->window = oldWindow;
        }
    };
    session->decodePort = port;
    if (port != RealTimeSession::kCapturePort)
        session->window = port;

    DeviceRuntime* context = deviceRuntime();
    Pelko_DeviceInfo device;
    ISocketInterFace* connector = nullptr;
    CDecodeChannel* decoder = CDecodeChannelPool::instance()->channel(port);
    if (context && context->copyDevice(session->deviceId, &device))
        connector = getConnector(0, device.Vendor);
    if (!connector || !decoder) {
        restore();
        return false;
    }
    releasePortLocked(port, session);

    decoder->SetWnd(renderWindow);
    decoder->SetStreamFlag(session->streamFlag ? 1 : 0);
    const bool open = decoder->open(device.Vendor, kStreamModeRealTime);
    trace(QStringLiteral("pChannel->open() result = %1").arg(open));
    if (!open) {
        restore();
        return false;
    }
    // The port keeps what it was last told; the window's own wish holds for this stream.
    decoder->SetRenderStatus(m_renderOff.count(port) == 0);
    const bool playing = decoder->StartPreview();
    trace(QStringLiteral("pChannel->StartPreview() result = %1").arg(playing));
    if (!playing) {
        restore();
        return false;
    }

    if (session->streamHandle != 0) {
        if (session->connector)
            session->connector->DisconnectChanel(session->streamHandle, session->loginHandle,
                                                 session->channel);
        session->streamHandle = 0;
        session->connector = nullptr;
    }
    // Recordings are written by the decode channel the stream passes through: when the stream
    // leaves it, their files end here (and are reported) and go on in the new channel.
    bool resumeLocal = false;
    bool resumePlayer = false;
    const QString localRoot = session->localRecordRoot;
    const int localWindow = session->localRecordWindow;
    const QString playerRoot = session->playerRecordRoot;
    if (oldDecoder && oldDecoder != decoder) {
        if (session->localRecording) {
            resumeLocal = true;
            stopLocalRecordLocked(session);
            sendRecordFile(*session, false, 0);
        }
        if (session->playerRecording) {
            resumePlayer = true;
            stopPlayerRecordLocked(session);
            sendRecordFile(*session, true, 0);
        }
        // The stream leaves the window it was shown in: that port closes.
        session->decoder = nullptr;
        stopDecoder(oldDecoder);
    }
    // The new window has not been told the picture size yet.
    session->lastWidth = 0;
    session->lastHeight = 0;
    {
        std::lock_guard<std::mutex> picture(session->pictureMutex);
        session->pictureSeen = false;
    }
    session->decoder = decoder;
    session->watch.stop(); // what it saw of the stream before is not this one's
    const int32_t handle = connector->ConnectChanel(device.LoginHandle, session->channel, session->streamKind,
                                                    renderWindow, &CMonitorMdl::onStreamData, session);
    trace(QStringLiteral("pSocket->ConnectChanel() result = %1").arg(handle));
    if (handle == 0) {
        session->decoder = nullptr;
        stopDecoder(decoder);
        session->decodePort = -1;
        return false;
    }
    session->streamHandle = handle;
    session->connector = connector;
    session->loginHandle = device.LoginHandle;
    session->vendor = device.Vendor;
    if (resumeLocal && startLocalFileLocked(session, localRoot, localWindow)) {
        session->localRecording = 1;
        pelko::raiseEvent(pelko::kEventWindowRecordOn, session->deviceId, session->channel, localWindow,
                          reinterpret_cast<void*>(intptr_t(1)));
    }
    if (resumePlayer)
        startPlayerRecordLocked(session, playerRoot);
    // Pictures decode from a key frame on: one at once spares the window the wait for the next
    // one when the stream's first came before its data callback was in place (unless a key
    // frame is here already). The watch asks again (bounded) until a picture came, for devices
    // that let a request go.
    session->watch.start(connector, device.LoginHandle, session->channel, session->streamKind);
    return true;
}

int CMonitorMdl::closeSessionLocked(RealTimeSession* session)
{
    int result = 0;
    session->watch.stop();
    if (session->streamHandle != 0 && session->connector) {
        // The connector returns from the close only after the stream's last callback.
        if (!session->connector->DisconnectChanel(session->streamHandle, session->loginHandle,
                                                  session->channel))
            result = -100;
    }
    session->decoder = nullptr;
    if (session->decodePort >= 0) {
        if (CDecodeChannel* decoder = CDecodeChannelPool::instance()->channel(session->decodePort))
            stopDecoder(decoder);
    }
    session->streamHandle = 0;
    session->streamKind = 0;
    session->playerRecording = 0;
    session->streamFlag = 0;
    session->decodePort = -1;
    session->connector = nullptr;
    session->loginHandle = 0;
    return result;
}

void CMonitorMdl::onStreamData(int32_t, int32_t, uint8_t* data, int32_t size, void* user)
{
    auto* session = static_cast<RealTimeSession*>(user);
    if (!session)
        return;
    CDecodeChannel* decoder = session->decoder.load();
    if (!decoder)
        return;
    decoder->InputData(0, data, size);
    if (!session->watch.onPacket(data, size, session->lastWidth > 0))
        return;
    int width = 0;
    int height = 0;
    if (!decoder->GetPictureSize(&width, &height) || width <= 0 || height <= 0)
        return;
    if (width == session->lastWidth && height == session->lastHeight)
        return;
    if (session->lastWidth == 0)
        session->notePicture();
    session->lastWidth = width;
    session->lastHeight = height;
    const int window = session->window;
    // A capture-only stream has no window to tell.
    if (window != RealTimeSession::kCapturePort)
        pelko::raiseEvent(kEventWindow, kEventPictureSize, window, width, height);
}

// ---- Capture (request 168) ----------------------------------------------------------------------------

int CMonitorMdl::handleCapture(const BusMessage& message, bool afterLogin)
{
    const auto capture = pelko::bus::unpack<pelko::bus::Capture>(message.msg);
    const int deviceId = capture.deviceId;
    const int channel = capture.channel;
    DeviceRuntime* context = deviceRuntime();
    const bool online = context && context->getDeviceLoginState(deviceId) == pelko::kLoginStateOnline;
    if (!online && !afterLogin) {
        holdForLogin(message);
        return 0;
    }
    bool captured = false;
    int why = pelko::kResultFailed;
    if (online) {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        const QString key = sessionKey(deviceId, channel);
        auto it = m_sessions.find(key);
        const bool created = it == m_sessions.end();
        if (created)
            it = m_sessions
                     .emplace(key, std::make_unique<RealTimeSession>(deviceId, channel,
                                                                     RealTimeSession::kCapturePort))
                     .first;
        RealTimeSession* session = it->second.get();
        bool openedHere = false;
        if (session->streamHandle == 0) {
            openedHere = openSessionLocked(session, 0, RealTimeSession::kCapturePort);
            if (openedHere) {
                // The first picture comes on the stream's thread. The session mutex is let go
                // while it is awaited, so the other windows' requests and queries go on meanwhile;
                // the session is looked up again afterwards in case it was closed.
                lock.unlock();
                session->waitForPicture(kCaptureWaitMs);
                lock.lock();
                it = m_sessions.find(key);
                if (it == m_sessions.end() || it->second.get() != session)
                    return 0;
            }
        }
        captured = session->streamHandle != 0 && captureLocked(session, capture.path.c_str(), &why);
        if (openedHere)
            closeSessionLocked(session);
        if (created || openedHere)
            closeAndRemoveLocked(it, true);
    }
    // The caller hears whether the picture was written, and why not (the automatic snapshots,
    // which ask no answer, find a failure in the error log).
    if (capture.unanswered == 0)
        reply(message, captured ? 0 : why);
    return 0;
}

bool RealTimeSession::waitForPicture(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(pictureMutex);
    return pictureReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return pictureSeen; });
}

void RealTimeSession::notePicture()
{
    std::lock_guard<std::mutex> lock(pictureMutex);
    pictureSeen = true;
    pictureReady.notify_all();
}

namespace {

// A picture file whose header names its size (a BMP) must be that long: a player that reports a
// picture written while the disk took only part of it does not leave a cut picture.
bool pictureWhole(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || st.st_size <= 0)
        return false;
    unsigned char head[6] = {};
    if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head))
        return false;
    if (head[0] != 'B' || head[1] != 'M')
        return true;
    const uint32_t declared =
        uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 | uint32_t(head[5]) << 24;
    return off_t(declared) == st.st_size;
}

// Makes the picture written at part whole on the disk and gives it its name; 0, or the system's
// error (errno) of the step that failed.
int settlePicture(const QByteArray& part, const QByteArray& path)
{
    const int fd = ::open(part.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    int error = 0;
    if (::fsync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    else if (!pictureWhole(fd))
        error = ENOSPC; // a picture the player wrote short: the disk did not take the rest
    ::close(fd);
    if (error == 0 && ::rename(part.constData(), path.constData()) != 0)
        error = errno != 0 ? errno : EIO;
    if (error == 0) {
        // The new name is kept on the disk too.
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return error;
}

} // namespace

bool CMonitorMdl::captureLocked(RealTimeSession* session, const char* path, int* why)
{
    if (why)
        *why = pelko::kResultFailed;
    if (!path || !*path)
        return false;
    const QString file = QString::fromLocal8Bit(path);
    const int slash = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    if (slash > 0) {
        const QString directory = file.left(slash);
        if (!QDir(directory).exists())
            QDir().mkpath(directory);
    }
    CDecodeChannel* decoder = session->decoder.load();
    if (!decoder)
        return false;
    // The picture is written under a hidden name beside its own, made whole on the disk and only
    // then named: a disk that fills up or a folder that refuses leaves no picture at all rather
    // than an empty or cut one.
    const QByteArray target(path);
    const int nameAt = std::max(int(target.lastIndexOf('/')), int(target.lastIndexOf('\\'))) + 1;
    const QByteArray part = target.left(nameAt) + ".~" + target.mid(nameAt);
    errno = 0;
    const bool written = decoder->CapturePicture(part.constData());
    int error = written ? 0 : errno;
    const bool attempted = QFileInfo::exists(QString::fromLocal8Bit(part));
    if (written)
        error = settlePicture(part, target);
    if (written && error == 0) {
        if (why)
            *why = 0;
        return true;
    }
    ::unlink(part.constData());
    // A picture the disk or folder did not take is named and logged; a player that had no
    // picture to give (it wrote nothing, and the folder finds no fault) is a plain failure.
    const bool namedError = error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS ||
                            error == EACCES || error == EPERM;
    const pelko::storeguard::Fault fault = written || attempted || namedError
                                               ? pelko::storeguard::fileWriteFault(error, file)
                                               : pelko::storeguard::probeFolder(file);
    if (fault == pelko::storeguard::Fault::None ||
        (fault == pelko::storeguard::Fault::Other && !written && !attempted))
        return false;
    const int result = pelko::storeResult(fault);
    if (why)
        *why = result != 0 ? result : pelko::kResultFailed;
    const QString line = QStringLiteral("Snapshot not written (%1): %2: %3")
                             .arg(QLatin1String(pelko::storeguard::faultName(fault)),
                                  QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO)), file);
    qCWarning(lcPelkoEngine).noquote() << line;
    CWriteLogThread::instance()->append(line);
    return false;
}
