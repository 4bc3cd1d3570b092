// Live-view module: the player's own recording and the local recording of a live stream, and the
// package split that closes recording files after their length.
#include "core/engine/MonitorMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/DebugLog.h"
#include "core/base/EventSink.h"
#include "core/base/LibraryParts.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/CutRecordings.h"
#include "core/engine/DeviceRuntime.h"
#include "core/media/DecodeChannel.h"
#include "core/media/DecodeChannelPool.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/RecordingRecords.h"
#include "core/stores/UserSettings.h"
#include "core/stores/WriteFaults.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Milliseconds a new recording waits at most for a name of its own.
constexpr int kFreeNameAttempts = 1000;

int32_t nowSeconds()
{
    pelko::LibraryParts* parts = pelko::existingLibraryParts();
    if (const CMonitorMdl::Clock clock = parts ? parts->recordClock.load() : nullptr)
        return clock();
    return int32_t(QDateTime::currentSecsSinceEpoch());
}

QString timeName()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

// A recording file's name: when it starts, and an AVI file for an own-protocol stream, raw H.264
// for the streams of other vendors' devices, which the recording writes as they come.
QString recordFileName(int32_t vendor)
{
    return timeName() + (vendor != 0 ? QStringLiteral(".h264") : QStringLiteral(".avi"));
}

// The path of a new recording file of the window, with its directory created; empty, with the
// error logged, when the path could not be kept whole in the recorded-files index: such a
// recording is refused before it starts rather than indexed under a cut name. *name gets the
// file's name, one that no file of the folder has: the window's player and local recordings
// often start in the same millisecond.
QString newRecordFile(const QString& root, int window, int32_t vendor, QString* name)
{
    const QString directory = pelko::recordWindowDirectory(root, window);
    for (int attempt = 0;; ++attempt) {
        *name = recordFileName(vendor);
        const QString path = pelko::recordFilePath(root, window, *name);
        if (!fitsRecordFilePath(path.toLocal8Bit())) {
            const QString line = QStringLiteral("Recording refused, its path is longer than %1 bytes: %2")
                                     .arg(kRecordFilePathSize - 1)
                                     .arg(path);
            qCWarning(lcPelkoEngine).noquote() << line;
            CWriteLogThread::instance()->append(line);
            return QString();
        }
        if (!QDir(directory).exists())
            QDir().mkpath(directory);
        // A link at the name counts as a file there, even one that leads nowhere. An AVI
        // recording may go on under the ".h265" name (an H.265 stream), which must be free too:
        // another recording's AVI file of the name may be gone already for that reason.
        const auto taken = [](const QString& file) {
            const QFileInfo there(file);
            return there.exists() || there.isSymLink();
        };
        if (!taken(path) && (vendor != 0 || !taken(path.left(path.size() - 3) + QStringLiteral("h265"))))
            return path;
        if (attempt >= kFreeNameAttempts) {
            // Never over another recording's file.
            const QString line = QStringLiteral("Recording refused, no free file name: %1").arg(path);
            qCWarning(lcPelkoEngine).noquote() << line;
            CWriteLogThread::instance()->append(line);
            return QString();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Why a recording's file could not be written, as the events say it: a store code of the public
// header, or kRecordWriteFailed when the system gives another reason.
int recordFaultResult(int error, const QString& path)
{
    const int result = pelko::storeResult(pelko::storeguard::fileWriteFault(error, path));
    return result != 0 ? result : pelko::kRecordWriteFailed;
}

// The error-log line of a recording that could not be written.
void logRecordFault(const QString& what, int window, int deviceId, int channel, int error,
                    const QString& path)
{
    const pelko::storeguard::Fault fault = pelko::storeguard::fileWriteFault(error, path);
    const QString line = QStringLiteral("Recording of window %1 (device %2, channel %3) %4 (%5): %6: %7")
                             .arg(window)
                             .arg(deviceId)
                             .arg(channel)
                             .arg(what, QLatin1String(pelko::storeguard::faultName(fault)),
                                  QString::fromLocal8Bit(std::strerror(error)), path);
    qCWarning(lcPelkoEngine).noquote() << line;
    CWriteLogThread::instance()->append(line);
}

// What a recording of the session in window from start is of, for its file to carry.
std::string recordNoteOf(const RealTimeSession& session, int window, int32_t start)
{
    RecordFileInfo row;
    row.DevID = uint32_t(session.deviceId);
    row.Channel = uint8_t(session.channel);
    row.Wnd = uint8_t(window);
    row.Type = CMonitorMdl::kRecordFileType;
    row.Provider = session.vendor;
    row.StartTime = start;
    return pelko::recordNote(row);
}

QString fileNameOf(const std::string& path)
{
    return QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName();
}

// A recording of the session in window did not start, its file could not be made: told as a
// recording whose file cannot be written.
void tellFileNotMade(const RealTimeSession& session, int window, int error, const QString& path)
{
    logRecordFault(QStringLiteral("did not start, its file cannot be made"), window, session.deviceId,
                   session.channel, error, path);
    pelko::raiseEvent(pelko::kEventWindowRecordOff.kind, pelko::kEventWindowRecordOff.code, session.deviceId,
                      session.channel, window,
                      reinterpret_cast<void*>(intptr_t(recordFaultResult(error, path))));
}

// A recording of the session in window ended on a write fault: logged and told as a full disk is,
// as a stop of the channel's recording (not where a stop that was asked for tells its own) and the window's
// recording off with why.
void tellRecordFault(int deviceId, int channel, int window, int error, const QString& path,
                     bool tellChannelStop = true)
{
    logRecordFault(QStringLiteral("ended, its file cannot be written"), window, deviceId, channel, error,
                   path);
    if (tellChannelStop)
        pelko::raiseEvent(pelko::kEventChannelRecordStopped.kind, pelko::kEventChannelRecordStopped.code,
                          deviceId, channel, -1);
    pelko::raiseEvent(pelko::kEventWindowRecordOff.kind, pelko::kEventWindowRecordOff.code, deviceId, channel,
                      window, reinterpret_cast<void*>(intptr_t(recordFaultResult(error, path))));
}

void tellRecordFault(const RealTimeSession& session, int window, int error, const QString& path,
                     bool tellChannelStop = true)
{
    tellRecordFault(session.deviceId, session.channel, window, error, path, tellChannelStop);
}

// Minutes of one player recording file: the client options give none, so 3.
int playerRecordMinutes()
{
    pelko::ClientOptionsRecord options;
    pelko::getClientOptions(&options);
    const int minutes = options.values[1];
    return minutes > 0 ? minutes : CMonitorMdl::kDefaultPlayerRecordMinutes;
}

} // namespace

void CMonitorMdl::setRecordClock(Clock clock)
{
    if (pelko::LibraryParts* parts = clock ? &pelko::libraryParts() : pelko::existingLibraryParts())
        parts->recordClock.store(clock);
}

// ---- Player recording (157, 158) ------------------------------------------------------------------

bool CMonitorMdl::startPlayerRecordLocked(RealTimeSession* session, const QString& root)
{
    CDecodeChannel* decoder = session->decoder.load();
    // An empty root would put the files at the top of the file system.
    if (!decoder || root.isEmpty())
        return false;
    // The recordings an earlier run left unfinished in the folder are finished beside this one.
    if (m_cutRecordingsQueue)
        m_cutRecordingsQueue(root.toLocal8Bit());
    const int window = session->window;
    QString name;
    const QString path = newRecordFile(root, window, session->vendor, &name);
    session->playerRecordKeptFile.clear();
    if (path.isEmpty())
        return false;
    const int32_t start = nowSeconds();
    decoder->setRecordNote(recordNoteOf(*session, window, start));
    const bool started = decoder->StartPlayerRecord(path.toLocal8Bit().constData(), 0);
    session->playerRecording = started ? 1 : 0;
    if (!started) {
        if (const int error = decoder->recordWriteError(true))
            tellFileNotMade(*session, window, error, path);
        return false;
    }
    session->playerRecordFile = name;
    session->playerRecordRoot = root;
    session->playerRecordWindow = window;
    session->playerRecordStart = start;
    if (DeviceRuntime* context = deviceRuntime())
        context->setChannelRecording(session->deviceId, session->channel, true);
    return true;
}

void CMonitorMdl::stopPlayerRecordLocked(RealTimeSession* session)
{
    std::shared_ptr<pelko::media::RecordingClose> close;
    int before = 0;
    if (CDecodeChannel* decoder = session->decoder.load()) {
        before = decoder->recordWriteError(true);
        // The file's last writes run on a close of their own, off this module's lock and the
        // channel's: a slow disk holds up no live video and no other window's stop.
        decoder->stopRecordLater(true, nullptr, &close);
        // The recording may have gone on raw as H.265 under another extension, its AVI part
        // finished before.
        const std::string last = decoder->lastRecordPath(true);
        if (!last.empty())
            session->playerRecordFile = fileNameOf(last);
        const std::string kept = decoder->takeFinishedRecordPath(true);
        if (!kept.empty()) {
            session->playerRecordKeptFile = fileNameOf(kept);
            session->playerRecordKeptClose = decoder->takeFinishedRecordClose(true);
        }
    }
    session->playerRecording = 0;
    session->playerRecordEnd = nowSeconds();
    session->playerRecordClose = close;
    if (before != 0)
        return;
    // The file's last writes (its index and header) that failed are told as a fault while it ran is.
    const int deviceId = session->deviceId;
    const int channel = session->channel;
    const int window = session->playerRecordWindow;
    const QString path = pelko::recordFilePath(session->playerRecordRoot, session->playerRecordWindow,
                                               session->playerRecordFile);
    afterClose(close, [deviceId, channel, window, path](int error) {
        if (error != 0)
            tellRecordFault(deviceId, channel, window, error, path);
    });
}

int CMonitorMdl::startPlayerRecord(const BusMessage& message)
{
    const auto start = pelko::bus::unpack<pelko::bus::StartPlayerRecord>(message.msg);
    const QString root = QString::fromLocal8Bit(start.root.c_str());
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        auto it = m_sessions.find(sessionKey(start.deviceId, start.channel));
        if (it == m_sessions.end() || it->second->playerRecording)
            return -1;
        if (!startPlayerRecordLocked(it->second.get(), root))
            return -1;
    }
    startPackageSplit();
    reply(message, 0);
    return 0;
}

int CMonitorMdl::stopPlayerRecord(const BusMessage& message)
{
    const auto stop = pelko::bus::unpack<pelko::bus::StopPlayerRecord>(message.msg);
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        auto it = m_sessions.find(sessionKey(stop.deviceId, stop.channel));
        if (it == m_sessions.end() || !it->second->playerRecording)
            return -1;
        RealTimeSession* session = it->second.get();
        if (endUnwritableRecordLocked(session, true)) {
            // It had ended already, on a write fault, and has been told and reported as such.
            reply(message, 0);
            return 0;
        }
        stopPlayerRecordLocked(session);
        if (DeviceRuntime* context = deviceRuntime())
            context->setChannelRecording(session->deviceId, session->channel, session->localRecording != 0);
        reply(message, 0);
        sendRecordFile(*session, true, 0);
    }
    return 0;
}

// ---- Local recording (159-161) ------------------------------------------------------------------------

bool CMonitorMdl::recordDiskAvailable()
{
    // The settings may still be on their way after a login: they are given a second to come.
    const pelko::CRecordSettingsCache::Values values =
        pelko::CRecordSettingsCache::waitForDisks(kRecordSettingsWaitMs);
    for (const QByteArray& disk : values.disks) {
        int64_t freeMb = 0;
        if (pelko::getDiskSpace(&freeMb, disk, 1) && freeMb > values.leaveSpace)
            return true;
    }
    return false;
}

bool CMonitorMdl::startLocalFileLocked(RealTimeSession* session, const QString& root, int window)
{
    CDecodeChannel* decoder = session->decoder.load();
    if (!decoder)
        return false;
    QString name;
    const QString path = newRecordFile(root, window, session->vendor, &name);
    session->localRecordKeptFile.clear();
    if (path.isEmpty())
        return false;
    const int32_t start = nowSeconds();
    // What the recording is of goes into the file while it runs: should it never be stopped,
    // the next start finishes it and enters it in the index as the stop would have.
    decoder->setRecordNote(recordNoteOf(*session, window, start));
    if (!decoder->StartRecord(path.toLocal8Bit().constData())) {
        if (const int error = decoder->recordWriteError()) {
            // Told as a recording whose file cannot be written; the plan waits for the user.
            pelko::CRecordSettingsCache::instance()->holdPlanRecording(window);
            tellFileNotMade(*session, window, error, path);
        }
        return false;
    }
    session->localRecordFile = name;
    session->localRecordStart = start;
    session->localRecordRoot = root;
    session->localRecordWindow = window;
    return true;
}

int CMonitorMdl::startLocalRecord(const BusMessage& message)
{
    const auto start = pelko::bus::unpack<pelko::bus::StartLocalRecord>(message.msg);
    const int deviceId = start.deviceId;
    const int channel = start.channel;
    const int window = start.window;
    const QString root = QString::fromLocal8Bit(start.root.c_str());
    // An empty root would put the files at the top of the file system.
    if (root.isEmpty() || !recordDiskAvailable())
        return -1;

    bool started = false;
    {
        std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
        auto it = m_sessions.find(sessionKey(deviceId, channel));
        if (it == m_sessions.end())
            return -1;
        // A start the plan posted before the window's recording ended on a write fault finds the
        // window held.
        if (pelko::CRecordSettingsCache::instance()->planRecordingHeld(window))
            return -1;
        RealTimeSession* session = it->second.get();
        if (session->localRecording) {
            if (session->localRecordWindow == window)
                return -1;
            // The recording moves to the new window's folder; the file that ends here is not
            // reported.
            stopLocalRecordLocked(session);
        }
        pelko::raiseEvent(1, 13, deviceId, channel, window);

        CDecodeChannel* decoder = session->decoder.load();
        if (decoder && decoder->IsRecording()) {
            started = true;
            session->localRecordRoot = root;
            session->localRecordWindow = window;
        } else {
            started = startLocalFileLocked(session, root, window);
        }
        if (started != (session->localRecording != 0))
            pelko::raiseEvent(3, 3, deviceId, channel, window, reinterpret_cast<void*>(intptr_t(started)));
        session->localRecording = started ? 1 : 0;
    }
    if (!started)
        return -1;
    startPackageSplit();
    reply(message, 0);
    return 0;
}

bool CMonitorMdl::stopLocalRecordLocked(RealTimeSession* session)
{
    session->localRecording = 0;
    session->localRecordEnd = nowSeconds();
    int wasH265 = 0;
    CDecodeChannel* decoder = session->decoder.load();
    const int before = decoder ? decoder->recordWriteError() : 0;
    // The file's last writes (the pending packet, the index and header, their pushes to the disk,
    // the close) run on a close of their own, off this module's lock and the channel's.
    std::shared_ptr<pelko::media::RecordingClose> close;
    const bool stopped = decoder && decoder->stopRecordLater(false, &wasH265, &close);
    // The recording ended by itself on a failed write just now.
    const int ended = decoder && before == 0 ? decoder->recordWriteError() : 0;
    if (decoder) {
        const std::string kept = decoder->takeFinishedRecordPath();
        if (!kept.empty()) {
            session->localRecordKeptFile = QFileInfo(QString::fromLocal8Bit(kept.c_str())).fileName();
            session->localRecordKeptClose = decoder->takeFinishedRecordClose();
        }
    }
    session->localRecordClose = close;
    if (wasH265 && stopped && !session->localRecordFile.isEmpty()) {
        // The channel restarted the file as a raw H.265 stream under that extension.
        const int dot = session->localRecordFile.lastIndexOf(QLatin1Char('.'));
        session->localRecordFile =
            (dot >= 0 ? session->localRecordFile.left(dot) : session->localRecordFile) +
            QStringLiteral(".h265");
    }
    if (before != 0 || (!stopped && ended == 0))
        return stopped;
    // Told once the file is closed: a failed last write as a recording whose disk filled up
    // while it ran (the plan waits for the user), else the window's recording off.
    const int deviceId = session->deviceId;
    const int channel = session->channel;
    const int window = session->localRecordWindow;
    const QString path = pelko::recordFilePath(session->localRecordRoot, window, session->localRecordFile);
    afterClose(close, [deviceId, channel, window, path, stopped, ended](int closeError) {
        const int error = ended != 0 ? ended : (stopped ? closeError : 0);
        if (error != 0) {
            pelko::CRecordSettingsCache::instance()->holdPlanRecording(window);
            tellRecordFault(deviceId, channel, window, error, path, false);
        } else if (stopped) {
            pelko::raiseEvent(3, 4, deviceId, channel, window, reinterpret_cast<void*>(intptr_t(1)));
        }
    });
    return stopped;
}

bool CMonitorMdl::endUnwritableRecordLocked(RealTimeSession* session, bool player)
{
    if (!(player ? session->playerRecording : session->localRecording))
        return false;
    CDecodeChannel* decoder = session->decoder.load();
    const int error = decoder ? decoder->recordWriteError(player) : 0;
    if (error == 0 || (player ? decoder->isPlayerRecording() : decoder->IsRecording()))
        return false;
    int window = 0;
    QString path;
    if (player) {
        window = session->playerRecordWindow;
        // The channel closed the file already; this resets its recording state.
        stopPlayerRecordLocked(session);
        if (DeviceRuntime* context = deviceRuntime())
            context->setChannelRecording(session->deviceId, session->channel, session->localRecording != 0);
        path = pelko::recordFilePath(session->playerRecordRoot, window, session->playerRecordFile);
    } else {
        window = session->localRecordWindow;
        // Held before the window is told, so that no plan pass starts it again in between.
        pelko::CRecordSettingsCache::instance()->holdPlanRecording(window);
        session->localRecording = 0;
        session->localRecordEnd = nowSeconds();
        int wasH265 = 0;
        // The channel ended the file already (its close may still run); this resets its
        // recording state.
        decoder->stopRecordLater(false, &wasH265, &session->localRecordClose);
        const std::string kept = decoder->takeFinishedRecordPath();
        if (!kept.empty()) {
            session->localRecordKeptFile = fileNameOf(kept);
            session->localRecordKeptClose = decoder->takeFinishedRecordClose();
        }
        if (wasH265 && !session->localRecordFile.isEmpty()) {
            const int dot = session->localRecordFile.lastIndexOf(QLatin1Char('.'));
            session->localRecordFile =
                (dot >= 0 ? session->localRecordFile.left(dot) : session->localRecordFile) +
                QStringLiteral(".h265");
        }
        path = pelko::recordFilePath(session->localRecordRoot, window, session->localRecordFile);
    }
    tellRecordFault(*session, window, error, path);
    // What was written is a recording like any other.
    sendRecordFile(*session, player, 0);
    return true;
}

int CMonitorMdl::stopLocalRecord(const BusMessage& message)
{
    const auto stop = pelko::bus::unpack<pelko::bus::StopLocalRecord>(message.msg);
    const int deviceId = stop.deviceId;
    const int channel = stop.channel;
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    auto it = m_sessions.find(sessionKey(deviceId, channel));
    if (it == m_sessions.end() || !it->second->localRecording)
        return -1;
    RealTimeSession* session = it->second.get();
    if (endUnwritableRecordLocked(session, false)) {
        // It had ended already, on a write fault, and has been told and reported as such.
        reply(message, 0);
        return 0;
    }
    pelko::raiseEvent(1, 14, deviceId, channel, -1);
    stopLocalRecordLocked(session);
    reply(message, 0);
    sendRecordFile(*session, false, 0);
    return 0;
}

int CMonitorMdl::stopAllLocalRecords()
{
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    for (auto& [key, session] : m_sessions) {
        if (!session->localRecording || endUnwritableRecordLocked(session.get(), false))
            continue;
        stopLocalRecordLocked(session.get());
        sendRecordFile(*session, false, 0);
    }
    return 1;
}

void CMonitorMdl::stopAllPlayerRecords(int splitFlag)
{
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    for (auto& [key, session] : m_sessions) {
        if (!session->playerRecording || endUnwritableRecordLocked(session.get(), true))
            continue;
        stopPlayerRecordLocked(session.get());
        sendRecordFile(*session, true, splitFlag);
    }
}

void CMonitorMdl::stopRecordingsLocked(RealTimeSession* session, bool reportPlayer)
{
    if (session->playerRecording && !endUnwritableRecordLocked(session, true)) {
        stopPlayerRecordLocked(session);
        if (reportPlayer)
            sendRecordFile(*session, true, 0);
    }
    if (session->localRecording && !endUnwritableRecordLocked(session, false)) {
        stopLocalRecordLocked(session);
        sendRecordFile(*session, false, 0);
    }
}

// ---- Package split ----------------------------------------------------------------------------------

void CMonitorMdl::packageSplitWorker(void* self)
{
    static_cast<CMonitorMdl*>(self)->runPackageSplit();
}

bool CMonitorMdl::packageSplitRunning() const
{
    return m_splitWorker.isRunning();
}

void CMonitorMdl::startPackageSplit()
{
    {
        std::lock_guard<std::mutex> lock(m_splitMutex);
        m_splitWork = true;
        ++m_splitStarts;
        m_splitStop = false;
    }
    m_splitWake.notify_all();
    if (!m_splitWorker.isRunning())
        m_splitWorker.start();
}

void CMonitorMdl::stopPackageSplit()
{
    {
        std::lock_guard<std::mutex> lock(m_splitMutex);
        m_splitStop = true;
    }
    m_splitWake.notify_all();
    m_splitWorker.wait(-1);
}

void CMonitorMdl::runPackageSplit()
{
    std::unique_lock<std::mutex> lock(m_splitMutex);
    while (!m_splitStop) {
        if (m_splitWork) {
            m_splitWake.wait_for(lock, std::chrono::milliseconds(kPackageSplitPeriodMs),
                                 [this] { return m_splitStop.load(); });
        } else {
            m_splitWake.wait(lock, [this] { return m_splitStop || m_splitWork; });
            continue; // a recording started: its first pass is due a period later
        }
        if (m_splitStop)
            break;
        const uint64_t startsBefore = m_splitStarts;
        lock.unlock();
        const bool recording = splitPass();
        lock.lock();
        // Nothing records any more and nothing started meanwhile: sleep until a start.
        if (!recording && startsBefore == m_splitStarts)
            m_splitWork = false;
    }
}

bool CMonitorMdl::splitPass()
{
    const int32_t now = nowSeconds();
    const int playerMinutes = playerRecordMinutes();
    const int localMinutes = pelko::CRecordSettingsCache::instance()->values().packageTime;
    bool recording = false;
    std::unique_lock<std::recursive_mutex> lock(m_sessionMutex);
    for (auto& [key, session] : m_sessions) {
        RealTimeSession* s = session.get();
        endUnwritableRecordLocked(s, false);
        endUnwritableRecordLocked(s, true);
        if (s->playerRecording && now - s->playerRecordStart >= playerMinutes * 60) {
            const QString root = s->playerRecordRoot;
            stopPlayerRecordLocked(s);
            sendRecordFile(*s, true, 1);
            startPlayerRecordLocked(s, root);
        }
        // A package time of 0 (settings not loaded) keeps the file going rather than ending it at once.
        if (s->localRecording && localMinutes > 0 && now - s->localRecordStart >= localMinutes * 60) {
            stopLocalRecordLocked(s);
            sendRecordFile(*s, false, 1);
        }
        recording = recording || s->playerRecording || s->localRecording;
    }
    return recording;
}
