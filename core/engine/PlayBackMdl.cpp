/*
 * Plays back and downloads recordings held on devices. CPlayBackMdl turns bus requests into calls
 * on a PlaybackSession, one per device, channel and mode, and the session drives a vendor
 * connector. The connector calls onPosition() and onData(), which a callback gate lets in only
 * while it is open: data goes to a window's decode channel, progress through OnPlaybackNotify() to
 * the application. A worker thread per session reports the position of a playback by time and
 * notices stalled downloads. A download is written under a provisional, locked name and takes its
 * own once whole. Failures are posted to the module, because stop() waits for running callbacks
 * and must not run inside one.
 */
#include "core/engine/PlayBackMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/EventSink.h"
#include "core/base/MyThread.h"
#include "core/base/WriteLogThread.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "core/engine/PlaybackRegistry.h"
#include "core/media/DecodeChannel.h"
#include "core/media/DecodeChannelPool.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/WriteFaults.h"
#include "platform/calendar/LocalCalendar.h"
#include "platform/fileguard/DownloadFolder.h"
#include "platform/fileguard/NoReplace.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int32_t nowSeconds()
{
    return int32_t(std::time(nullptr));
}

// From now to the start of the next wall-clock second, waited on the steady clock so that a clock
// set back does not hold the wait.
std::chrono::milliseconds untilNextSecond()
{
    // The remainder is how far the current second has run, so the answer lies between 1 and 1000
    // ms: at 250 ms into a second it is 750, and exactly on a second it is 1000. It is not 0
    // there, which keeps the worker from passing twice at once.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return std::chrono::milliseconds(1000) - sinceEpoch % std::chrono::seconds(1);
}

// A broken-down local time of a device record as seconds since 1970.
int64_t localToEpoch(const RecordTime& t)
{
    return pelko::calendar::localToSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The stored record of a device, for the sessions, which belong to no module of their own.
bool copyDevice(int deviceId, Pelko_DeviceInfo* out)
{
    return CDeviceInfoManager::instance()->copyDevice(deviceId, out);
}

// Cuts the text to 255 bytes so that the terminator always fits: of 300 bytes the first 255 are
// kept. A null text gives an empty field. Taking the array by reference is what makes sizeof give
// 256 and not the size of a pointer.
void copyText(char (&field)[256], const char* text)
{
    if (!text) {
        field[0] = '\0';
        return;
    }
    const size_t length = strnlen(text, sizeof field - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

} // namespace

// ---- Callback gate ------------------------------------------------------------------------------

bool CallbackGate::enter()
{
    // The closed check and the count happen under one mutex, so close() either finds this callback
    // in m_active and waits for it, or the callback finds the gate closed. Whoever got true owes
    // exactly one leave(); whoever got false owes none.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    ++m_active;
    return true;
}

void CallbackGate::leave()
{
    // Only the drop to 0 can satisfy the wait in close(), so earlier leaves wake nobody.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_active == 0)
        m_idle.notify_all();
}

// Has to come before the connector call that starts a session: callbacks may arrive while that
// call still runs and would be turned away by a closed gate.
void CallbackGate::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = false;
}

// Turns away new callbacks first and then waits for those inside, so after it returns no callback
// touches the session until open(). Calling it from inside a callback that entered the gate would
// wait for itself forever. A second close() on an idle gate returns at once.
void CallbackGate::close()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    m_idle.wait(lock, [this] { return m_active == 0; });
}

bool CallbackGate::isClosed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

namespace {

// Holds the gate for one scope, so every early return of a callback leaves it again. A refused
// entry must not call leave(), which would take away a count it never added; m_entered remembers
// which case it is.
struct GateEntry
{
    explicit GateEntry(CallbackGate& gate) : m_gate(gate), m_entered(gate.enter()) {}
    ~GateEntry()
    {
        if (m_entered)
            m_gate.leave();
    }
    explicit operator bool() const { return m_entered; }
    CallbackGate& m_gate;
    const bool m_entered;
};

// Connectors answer an operation they do not support with a negative API code where a handle is
// expected (-25): only a positive handle is a session that runs and has to be stopped.
bool isSessionHandle(int32_t handle)
{
    return handle > 0;
}

} // namespace

// ---- Playback session ---------------------------------------------------------------------------

PlaybackSession::PlaybackSession(IPlaybackListener* listener)
    : m_listener(listener), m_worker(std::make_unique<CMyThread>())
{
    // The thread gets the bare session pointer, so the session must outlive it; the destructor
    // joins it for that reason. Until m_handle is set the worker just sleeps.
    m_worker->init(&PlaybackSession::workerMain, this);
    startWorker();
}

// The order matters. The worker is joined first so that no pass uses a session being torn down,
// then a running handle is stopped, then the gate waits out late callbacks. The last step is
// needed after stopDownload(), which sets the handle to 0 but leaves the part file and its lock to
// be dropped here.
PlaybackSession::~PlaybackSession()
{
    stopWorker();
    if (m_handle.load() != 0)
        stop();
    m_gate.close();
    dropPartFile();
}

// This and the next getters return copies made under m_textMutex, because the texts are rewritten
// by opening, finishing and resetting, which can happen on other threads than the reader's.
QByteArray PlaybackSession::currentFileName() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return QByteArray(m_currentFileName);
}

QByteArray PlaybackSession::localPath() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_localPath;
}

QByteArray PlaybackSession::partPath() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_partPath;
}

QByteArray PlaybackSession::keptPath() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_keptPath;
}

int PlaybackSession::failWhy() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_failWhy;
}

// Builds "<device>_<channel>_<time>.h264", with the channel counted from 1. The device name
// "../Gate" on channel 0 begins as "_._Gate_1_": the leading dot and the slash are replaced, a dot
// further on stays.
QByteArray PlaybackSession::downloadFileName(const QByteArray& deviceName, int channel, const QDateTime& now)
{
    // The name may come from a LAN search or an import: it must not leave the download folder or
    // hide the file.
    QByteArray name = deviceName;
    for (qsizetype n = 0; n < name.size(); ++n) {
        // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, do not count as negative
        // and fall under the control characters below 0x20.
        const unsigned char c = static_cast<unsigned char>(name[n]);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F || (n == 0 && c == '.'))
            name[n] = '_';
    }
    // Every field at its full width: without the zeros 1 December 6:02:00 and 16 December 0:20:0
    // read the same.
    return name + '_' + QByteArray::number(channel + 1) + '_' +
           now.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + ".h264";
}

namespace {

// Makes path, empty, when no file has the name, and locks it: the open file, or -1 when a file
// has the name (or it cannot be made).
int createLocked(const QByteArray& path)
{
    // O_EXCL makes the creation itself the test for a free name, with no gap between looking and
    // making. O_CLOEXEC keeps the descriptor from programs started meanwhile, which would
    // otherwise hold the lock on after this process closed it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return -1;
    struct stat made
    {
    };
    struct stat named
    {
    };
    // Between the make and the lock another program may have cleared the name away as a part
    // file nobody held: the lock only counts on the file that still has the name.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &made) != 0 ||
        ::lstat(path.constData(), &named) != 0 || made.st_dev != named.st_dev ||
        made.st_ino != named.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool exists(const QByteArray& path)
{
    // lstat() looks at the name itself, so a symbolic link that points nowhere still counts as
    // taken.
    struct stat info
    {
    };
    return ::lstat(path.constData(), &info) == 0;
}

// The n-th name of a download: the name itself, then "<base>_<n>.<ext>".
QByteArray numberedName(const QByteArray& name, int n)
{
    if (n <= 1)
        return name;
    // The number goes before the extension: "cam_1.h264" with 3 becomes "cam_1_3.h264", and "cam"
    // becomes "cam_3". A dot at the very start is no extension, so ".h264" with 2 becomes
    // ".h264_2".
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot) : name;
    const QByteArray ext = dot > 0 ? name.mid(dot) : QByteArray();
    return base + '_' + QByteArray::number(n) + ext;
}

constexpr int kMaxNumberedNames = 1000;

} // namespace

// Finds a name for which neither the finished file nor its part file exists, and returns the
// finished name while holding the part file. The part file is the reservation: another download
// that picks the same name fails to create it and moves on to the next number. On success the
// caller owns the descriptor in lock and must close it; otherwise lock is -1 and the path empty,
// after up to 1000 names.
QByteArray PlaybackSession::claimDownloadPath(const QByteArray& directory, const QByteArray& name, int* lock)
{
    *lock = -1;
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QByteArray path = directory + '/' + numberedName(name, n);
        if (exists(path))
            continue;
        const int fd = createLocked(path + kPartSuffix);
        if (fd < 0)
            continue;
        // A download that took the name meanwhile has its file there already.
        if (!exists(path)) {
            *lock = fd;
            return path;
        }
        ::unlink((path + kPartSuffix).constData());
        ::close(fd);
    }
    return QByteArray();
}

// Makes a folder that belongs to one download, locks it and marks it. On success the caller owns
// the descriptor in lock, which also serves later to remove the marker. Losing the folder between
// making and locking is tried again, three times in all; a folder that cannot be made or marked
// ends the search at once.
QByteArray PlaybackSession::claimSpanFolder(const QByteArray& directory, int* lock)
{
    *lock = -1;
    if (directory.isEmpty())
        return QByteArray();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // mkdtemp() replaces the six X in place, so folder holds the real name afterwards.
        QByteArray folder = directory + "/" PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX "XXXXXX";
        if (!::mkdtemp(folder.data()))
            return QByteArray();
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        struct stat made
        {
        };
        struct stat named
        {
        };
        // As with part files: the lock only counts on the folder that still has the name. The
        // marker tells the folder from any of the user's that bears such a name.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &made) == 0 &&
            ::lstat(folder.constData(), &named) == 0 && made.st_dev == named.st_dev &&
            made.st_ino == named.st_ino) {
            if (pelko::downloadfolder::writeMarker(fd)) {
                *lock = fd;
                return folder;
            }
            // Saved because close() and rmdir() may overwrite errno, from which the caller works
            // out why the folder failed.
            const int error = errno;
            ::close(fd);
            ::rmdir(folder.constData());
            errno = error;
            return QByteArray();
        }
        if (fd >= 0)
            ::close(fd);
        ::rmdir(folder.constData());
    }
    return QByteArray();
}

namespace {

// Moves the file at from into directory under name, or under the next numbered name that no file
// has; never over another file. The path it took, or empty (errno tells why).
QByteArray moveUnderFreeName(const QByteArray& from, const QByteArray& directory, const QByteArray& name)
{
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QByteArray path = directory + '/' + numberedName(name, n);
        if (pelko::fileguard::moveWithoutReplacing(from.constData(), path.constData()))
            return path;
        // Only a taken name is worth another number. Any other error, such as a full disk or a
        // missing folder, would meet the next name as well, and errno is left as it is for the
        // caller.
        if (errno != EEXIST)
            break;
    }
    return QByteArray();
}

} // namespace

// Moves the finished data to its final name and gives up the lock. It serves both kinds of
// download: by file the data is m_partPath and the target comes from m_localPath, by time it is
// m_spanFile and the target is m_spanTarget. False means that the data could not get its name, now
// or on an earlier call. The text mutex is held throughout, so readers never see half of the paths
// changed.
bool PlaybackSession::keepFile()
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    if (!m_keptPath.isEmpty())
        return false;
    const bool span = !m_spanFile.isEmpty();
    const QByteArray written = span ? m_spanFile : m_partPath;
    // Nothing written is left to move: the download took its name before, so an end reported twice
    // still answers true.
    if (written.isEmpty())
        return true;
    // For "/rec/cam_1.h264" the directory is "/rec" and the name "cam_1.h264". The name was free
    // when the download began but may be taken by now, hence the search through numbered names.
    const QByteArray directory = span ? m_spanTarget : m_localPath.left(m_localPath.lastIndexOf('/'));
    const QByteArray name = span ? m_spanFile.mid(m_spanFile.lastIndexOf('/') + 1)
                                 : m_localPath.mid(m_localPath.lastIndexOf('/') + 1);
    const QByteArray path = moveUnderFreeName(written, directory, name);
    if (path.isEmpty()) {
        // The data is whole: it stays where it was written, read-only and with its whole mark, so
        // that neither the end of the download nor the next start's clean-up takes it, and the
        // download ends as failed.
        const int error = errno;
        m_failWhy =
            pelko::storeResult(pelko::storeguard::fileWriteFault(error, QFile::decodeName(directory)));
        if (!pelko::downloadfolder::keepWritten(written)) {
            const QString unmarked =
                QStringLiteral("A finished download could be marked neither read-only nor whole (%1): %2")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)), QFile::decodeName(written));
            qCWarning(lcPelkoEngine).noquote() << unmarked;
            CWriteLogThread::instance()->append(unmarked);
        }
        // The error log says where the data is and why it did not get its name.
        const QString line =
            QStringLiteral("Download finished but could not take its name %1 (%2): it is kept in %3")
                .arg(QFile::decodeName(directory + '/' + name), QString::fromLocal8Bit(std::strerror(error)),
                     QFile::decodeName(written));
        qCWarning(lcPelkoEngine).noquote() << line;
        CWriteLogThread::instance()->append(line);
        // From here the data belongs to no unfinished download. Clearing the other paths is what
        // stops dropPartFile() from deleting it, and a set m_keptPath makes every later call
        // answer false until reset().
        m_keptPath = written;
        m_localPath = written;
        m_partPath.clear();
        m_spanFile.clear();
        m_spanFolder.clear();
        // The folder keeps the data: it is no folder of an unfinished download any more.
        if (span && m_partLock >= 0)
            pelko::downloadfolder::removeMarker(m_partLock);
    } else {
        m_localPath = path;
        m_partPath.clear();
        m_spanFile.clear();
        if (span) {
            // The marker goes first because rmdir() removes only an empty folder; should anything
            // else lie in it, the folder stays.
            pelko::downloadfolder::removeMarker(m_partLock);
            ::rmdir(m_spanFolder.constData());
            m_spanFolder.clear();
        }
    }
    // Under its own name the file is no part file any more: nothing clears it away.
    if (m_partLock >= 0)
        ::close(m_partLock);
    m_partLock = -1;
    return !path.isEmpty();
}

// Called with the gate entered, from onPosition() or the worker, so it must not stop the session
// itself: stop() would wait for this very caller. It reports the failure instead. Zeroing
// m_lastPositionSecond disarms the stall check, so the worker does not try to finish the same
// download again.
bool PlaybackSession::finishDownload()
{
    if (keepFile())
        return true;
    m_lastPositionSecond = 0;
    m_listener->OnPlaybackNotify(IPlaybackListener::kSubTypeFailed, this, PELKO_DOWNLOAD_WRITE_FAILED);
    return false;
}

// Deletes whatever an unfinished download wrote and can be called repeatedly, since each path is
// emptied after use. A finished or kept download has emptied them already in keepFile(), so its
// data is not touched. The file goes before its folder, and the marker before rmdir(), which needs
// an empty folder.
void PlaybackSession::dropPartFile()
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    if (!m_partPath.isEmpty())
        ::unlink(m_partPath.constData());
    m_partPath.clear();
    if (!m_spanFile.isEmpty())
        ::unlink(m_spanFile.constData());
    m_spanFile.clear();
    if (!m_spanFolder.isEmpty()) {
        if (m_partLock >= 0)
            pelko::downloadfolder::removeMarker(m_partLock);
        ::rmdir(m_spanFolder.constData());
    }
    m_spanFolder.clear();
    // Unlocked only once the name is gone, so that no other program takes the file for one left
    // behind meanwhile.
    if (m_partLock >= 0)
        ::close(m_partLock);
    m_partLock = -1;
}

CDecodeChannel* PlaybackSession::decoder() const
{
    // A negative window means that no playback has been given one, as with downloads and after
    // reset(); callers have to expect null.
    const int window = m_window.load();
    if (window < 0)
        return nullptr;
    return CDecodeChannelPool::instance()->channel(window);
}

ISocketInterFace* PlaybackSession::connectorOf(int deviceId, int32_t* loginHandle) const
{
    Pelko_DeviceInfo device;
    if (!copyDevice(deviceId, &device))
        return nullptr;
    if (loginHandle)
        *loginHandle = device.LoginHandle;
    return getConnector(0, device.Vendor);
}

// Puts the session back to unused so that it can be opened again. Callers close the gate first,
// since a callback still inside could otherwise see half-cleared state or lose the connector under
// it. It also empties the texts, the kept path and the failure reason, so whoever needs those for
// an event copies them before stop().
void PlaybackSession::reset()
{
    m_mode = 0;
    m_requestId = 0;
    m_handle = 0;
    m_download = false;
    m_deviceId = 0;
    m_channel = 0;
    m_window = -1;
    m_paused = false;
    m_total = 0;
    m_current = 0;
    m_bySpan = false;
    m_stalled = false;
    m_beforeSeek = false;
    dropPartFile();
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        m_currentFileName[0] = '\0';
        m_localPath.clear();
        m_keptPath.clear();
        m_failWhy = 0;
    }
    m_downloadState = 0;
    m_speedDirection = 0;
    m_speedLevel = 0;
    m_lastReportSecond = 0;
    m_spanBegin = 0;
    m_spanEnd = 0;
    m_lastPositionSecond = 0;
    // No real position is -1, so the first one the worker computes counts as a change and starts
    // the watch.
    m_watchPosition = -1;
    m_watchChangedAt = 0;
    m_stallReported = false;
    m_connector = nullptr;
}

// Returns the connector's positive handle, -1 when the device is unknown and 0 for other failures.
// The position is in thousandths and matters only for a playback that begins inside its first
// file. For a download, directory is the folder to write to, and m_localPath is replaced by the
// full path once a name is claimed.
int PlaybackSession::openByFile(bool download, const FilePlaybackSession& file, bool bySpan, int position,
                                const char* directory)
{
    m_download = download;
    m_mode = kPlayFile;
    m_deviceId = file.deviceId;
    m_channel = file.channel;
    m_requestId = file.id;
    m_bySpan = bySpan;
    Pelko_DeviceInfo device;
    if (!copyDevice(file.deviceId, &device))
        return -1;
    // The index can be out of range, for example -1 after endLocalWindow(). The record is then
    // left unset and must not be used, which the inList tests below see to.
    const bool inList = file.currentIndex >= 0 && file.currentIndex < file.files.size();
    RecordFileInfo record;
    if (inList)
        record = file.files[file.currentIndex];
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        copyText(m_currentFileName, inList ? record.FilePath : "");
        m_localPath = directory ? QByteArray(directory) : QByteArray();
    }
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return 0;
    m_connector = connector;

    if (download) {
        // Opening over a running handle would lose it, and without a listed record there is
        // nothing to fetch.
        if (m_handle.load() != 0 || !inList)
            return 0;
        m_mode = kDownloadFile;
        const QByteArray name =
            downloadFileName(pelko::fieldBytes(device.Name), file.channel, QDateTime::currentDateTime());
        // The file is written under a name of its own and takes its name when it is whole, so that
        // a cut file never passes for the recording; an earlier download keeps its file.
        int partLock = -1;
        const QByteArray path = claimDownloadPath(QByteArray(directory ? directory : ""), name, &partLock);
        if (path.isEmpty())
            return 0;
        const QByteArray part = path + kPartSuffix;
        {
            std::lock_guard<std::mutex> lock(m_textMutex);
            m_localPath = path;
            m_partPath = part;
            m_partLock = partLock;
        }
        // Opened before the connector is called, because the first positions may come in before it
        // returns the handle.
        m_gate.open();
        const int32_t handle = connector->DownLoadByRecordFile(
            device.LoginHandle, file.channel, &record, part.constData(), &PlaybackSession::onPosition, this);
        if (!isSessionHandle(handle)) {
            m_gate.close();
            dropPartFile();
            return 0;
        }
        // The handle must be stored before startWorker(), whose wake-up makes a sleeping worker
        // look at it.
        m_handle = handle;
        startWorker();
        return handle;
    }

    CDecodeChannel* channel = CDecodeChannelPool::instance()->channel(file.window);
    if (!channel)
        return 0;
    channel->SetWnd(file.renderWindow);
    const bool opened = channel->open(device.Vendor, kStreamModeFile);
    const bool started = opened && channel->StartPreview();
    int32_t handle = 0;
    if (started && inList) {
        // A playback still running here is replaced. Its gate is closed first so that no late data
        // of the old one reaches the channel just opened for the new one.
        if (m_handle.load() != 0) {
            m_gate.close();
            connector->StopPlayBack(m_handle.load(), 0, 0);
            m_handle = 0;
        }
        m_window = file.window;
        // Only the first file can need this, and only when the wanted start lies strictly inside
        // it: for a file from 1000 to 1600 and a start at 1120, the playback has to seek 120
        // seconds in.
        const bool seekFirst =
            file.currentIndex == 0 && file.startTime > record.StartTime && file.startTime < record.EndTime;
        // Set before the connector starts, since it plays from the beginning of the file until the
        // seek. While it is set, onPosition() and onData() drop what arrives, so neither pictures
        // nor positions from before the start are shown.
        m_beforeSeek = seekFirst;
        m_gate.open();
        handle = connector->PlayBackByRecordFile(device.LoginHandle, file.channel, &record,
                                                 &PlaybackSession::onPosition, &PlaybackSession::onData, this,
                                                 file.renderWindow);
        if (!isSessionHandle(handle))
            handle = 0;
        if (handle != 0 && seekFirst) {
            // The target in bytes, from thousandths of the file: position 250 of 8,000,000 bytes
            // gives 2,000,000. The product is formed in 64 bits because it outgrows 32 bits even
            // for small files.
            const int64_t bytes = int64_t(position) * record.FileSize / 1000;
            if (connector->SeekPlayBack(handle, file.startTime - record.StartTime, bytes) <= 0) {
                // stop() acts on m_handle, so the handle is stored first; otherwise the playback
                // would run on in the connector with nobody able to stop it.
                m_handle = handle;
                stop();
                return 0;
            }
        }
        m_beforeSeek = false;
    }
    if (handle != 0) {
        m_handle = handle;
        pelko::raiseEvent(pelko::kEventPlaybackOpened, file.deviceId, file.channel, file.window);
        startWorker();
        return handle;
    }
    // The gate is closed before the channel is taken down, so that no callback feeds it meanwhile.
    m_gate.close();
    m_handle = 0;
    channel->Stop();
    channel->CloseStream();
    reset();
    return 0;
}

// Same results as openByFile(): a positive handle, -1 for an unknown device, 0 for other failures.
// A failed download returns without reset(), so that failWhy() still tells the module the reason;
// a playback whose channel or connector did not start is reset at the end.
int PlaybackSession::openByTime(bool download, const TimeSession& span, int position, const char* directory,
                                const char* fileName)
{
    m_download = download;
    m_mode = kPlayTime;
    m_deviceId = span.deviceId;
    m_channel = span.channel;
    m_requestId = span.id;
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        copyText(m_currentFileName, fileName);
        m_failWhy = 0;
    }
    Pelko_DeviceInfo device;
    if (!copyDevice(span.deviceId, &device))
        return -1;
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return 0;
    m_connector = connector;

    if (download) {
        m_mode = kDownloadTime;
        // The connector names the file: it writes it in a folder of its own, so that the name
        // never meets a file of the download folder (another device's same minute, the user's).
        const QByteArray target(directory ? directory : "");
        int folderLock = -1;
        const QByteArray folder = claimSpanFolder(target, &folderLock);
        if (folder.isEmpty()) {
            // Taken before anything is logged, since logging may change errno.
            const int error = errno;
            qCWarning(lcPelkoEngine).noquote()
                << "a time download has no folder to write in:" << target << std::strerror(error);
            // A disk that takes no folder or marker (full, read-only) is told as such.
            std::lock_guard<std::mutex> lock(m_textMutex);
            m_failWhy =
                pelko::storeResult(pelko::storeguard::fileWriteFault(error, QFile::decodeName(target)));
            return 0;
        }
        {
            std::lock_guard<std::mutex> lock(m_textMutex);
            m_spanFolder = folder;
            m_spanTarget = target;
            m_partLock = folderLock;
        }
        char written[256] = {};
        m_gate.open();
        const int32_t handle =
            connector->DownLoadByTime(device.LoginHandle, span.channel, span.begin, span.end, written,
                                      folder.constData(), &PlaybackSession::onPosition, 0, this);
        {
            // The connector names the file it writes; the session keeps where it lies.
            std::lock_guard<std::mutex> lock(m_textMutex);
            // The connector fills this buffer, so the last byte is forced to zero before it is
            // read as text. The name may be empty, absolute or relative to the folder it was
            // given; "a.h264" becomes the folder's path followed by "/a.h264".
            written[sizeof written - 1] = '\0';
            if (written[0] == '\0')
                m_localPath.clear();
            else if (written[0] == '/')
                m_localPath = QByteArray(written);
            else
                m_localPath = folder + '/' + written;
            // Until it is whole the file is no recording: a download that ends before goes with it.
            if (!m_localPath.isEmpty() && isSessionHandle(handle))
                m_spanFile = m_localPath;
        }
        if (!isSessionHandle(handle)) {
            m_gate.close();
            dropPartFile();
            return 0;
        }
        m_handle = handle;
        startWorker();
        return handle;
    }

    CDecodeChannel* channel = CDecodeChannelPool::instance()->channel(span.window);
    if (!channel)
        return 0;
    channel->SetWnd(span.renderWindow);
    const bool started = channel->open(device.Vendor, kStreamModeFile) && channel->StartPreview();
    // A playback begins at a share of the span: from 10000 to 13600 with position 500 it begins at
    // 10000 + 500 * 3600 / 1000 = 11800. An empty or reversed span is passed on with its own
    // begin.
    int64_t start = span.begin;
    if (span.begin < span.end)
        start = span.begin + int64_t(position) * (span.end - span.begin) / 1000;
    int32_t handle = 0;
    if (started) {
        m_window = span.window;
        m_gate.open();
        handle = connector->PlayBackByTime(device.LoginHandle, span.channel, start, span.end,
                                           &PlaybackSession::onPosition, &PlaybackSession::onData, this, 0);
        if (!isSessionHandle(handle))
            handle = 0;
    }
    if (handle != 0) {
        m_handle = handle;
        // The whole span is kept, not the start sought to, so positions stay relative to all of
        // it: in a span from 10000 to 13600 entered at 11800, the first frame is reported as 500
        // and not as 0.
        m_spanBegin = span.begin;
        m_spanEnd = span.end;
        pelko::raiseEvent(pelko::kEventPlaybackOpened, span.deviceId, span.channel, span.window);
        startWorker();
        return handle;
    }
    m_gate.close();
    channel->Stop();
    channel->CloseStream();
    reset();
    return 0;
}

// Ends the session with the connector and resets it whatever the connector answered; the result is
// only that answer. It waits for callbacks and, for a playback, for the worker, so it must not be
// called from either. With no handle it only closes the gate, clears up and returns true.
bool PlaybackSession::stop()
{
    const int32_t handle = m_handle.load();
    Pelko_DeviceInfo device;
    if (handle == 0 || !copyDevice(m_deviceId.load(), &device)) {
        m_gate.close();
        reset();
        return true;
    }
    ISocketInterFace* connector = m_connector ? m_connector : getConnector(0, device.Vendor);
    bool result = false;
    if (m_download.load() || m_mode.load() == kDownloadFile || m_mode.load() == kDownloadTime) {
        // The connector is told first and the gate closed after, so callbacks that run during the
        // call can finish; reset() then removes the part file with nobody writing positions any
        // more.
        result = connector && connector->StopDownLoad(handle, 0, 0);
        m_gate.close();
    } else {
        result = connector && connector->StopPlayBack(handle, 0, 0);
        m_gate.close();
        if (CDecodeChannel* channel = decoder()) {
            // The worker reads the channel's frame time, so it is joined before the channel is
            // stopped. The next open starts it again.
            stopWorker();
            channel->Stop();
            channel->CloseStream();
        }
        // Raised before reset(), which clears the device, channel and window that the event
        // carries.
        if (result)
            pelko::raiseEvent(pelko::kEventPlaybackClosed, m_deviceId.load(), m_channel.load(),
                              m_window.load());
    }
    reset();
    return result;
}

// Unlike stop() this leaves the session as it is when the connector refuses, with the gate open
// and the handle kept. On success only the gate and the handle change; the part file goes when the
// session is destroyed.
bool PlaybackSession::stopDownload()
{
    const int32_t handle = m_handle.load();
    if (handle == 0)
        return true;
    int32_t login = 0;
    ISocketInterFace* connector = m_connector ? m_connector : connectorOf(m_deviceId.load(), &login);
    if (!connector || !connector->StopDownLoad(handle, m_deviceId.load(), m_channel.load()))
        return false;
    m_gate.close();
    m_handle = 0;
    return true;
}

// A toggle: each successful call turns the state round, and m_paused changes only after the
// connector agreed. For a playback the decoder follows, and when it does the speed is counted from
// normal again. A download has no decoder and ends here.
bool PlaybackSession::pause()
{
    const int32_t handle = m_handle.load();
    if (handle == 0 || !m_connector)
        return false;
    const bool pausing = !m_paused.load();
    if (m_connector->PausePlayBack(handle, 0, 0, pausing ? 1 : 0) <= 0)
        return false;
    m_paused = pausing;
    if (m_download.load())
        return true;
    CDecodeChannel* channel = decoder();
    if (channel && channel->Pause(pausing)) {
        m_speedDirection = kNormal;
        m_speedLevel = 0;
    }
    return true;
}

// Moves one step along a ladder from slow over normal to fast. From normal, two calls with kFaster
// give fast level 2, then three with kSlower give fast 1, normal, slow 1. A step past
// kMaxSpeedLevel is refused before anything is stored or sent.
bool PlaybackSession::setSpeed(int direction)
{
    const int32_t handle = m_handle.load();
    if (handle == 0 || !m_connector)
        return false;
    const int channel = m_channel.load();
    int dir = m_speedDirection.load();
    int level = m_speedLevel.load();
    bool fastCall = true;
    switch (direction) {
    case kFaster:
        // Faster while slowed down takes one slow level back, so it is still the slow call that is
        // told the smaller level, down to 0 at normal speed. The branch for kSlower mirrors this
        // with the fast call.
        if (dir == kSlower) {
            level = std::max(0, level - 1);
            if (level == 0)
                dir = kNormal;
            fastCall = false;
        } else {
            if (level + 1 > kMaxSpeedLevel)
                return false;
            dir = kFaster;
            ++level;
        }
        break;
    case kSlower:
        if (dir == kFaster) {
            level = std::max(0, level - 1);
            if (level == 0)
                dir = kNormal;
        } else {
            if (level + 1 > kMaxSpeedLevel)
                return false;
            dir = kSlower;
            ++level;
            fastCall = false;
        }
        break;
    default:
        dir = kNormal;
        level = 0;
        break;
    }
    m_speedDirection = dir;
    m_speedLevel = level;
    const int32_t result = fastCall ? m_connector->FastPlayBack(handle, channel, level)
                                    : m_connector->SlowPlayBack(handle, channel, level);
    return result > 0;
}

bool PlaybackSession::nextFrame()
{
    CDecodeChannel* channel = decoder();
    if (!channel || !channel->isOpen())
        return false;
    // The decoder steps on its own and the connector is not told. Marking the session paused halts
    // the worker's position reports, and makes the next pause() a resume, since that call inverts
    // m_paused. prevFrame() keeps the same state.
    m_speedDirection = kNormal;
    m_speedLevel = 0;
    m_paused = true;
    return channel->NextFrame();
}

bool PlaybackSession::prevFrame()
{
    CDecodeChannel* channel = decoder();
    if (!channel || !channel->isOpen())
        return false;
    m_speedDirection = kNormal;
    m_speedLevel = 0;
    m_paused = true;
    return channel->PrevFrame();
}

bool PlaybackSession::seekByFile(int position, const FilePlaybackSession& file, bool reopen)
{
    const int32_t handle = m_handle.load();
    if (handle == 0 || !m_connector)
        return false;
    if (reopen) {
        // Both are read before stop(), whose reset() clears them.
        const bool download = m_download.load();
        const QByteArray directory = localPath();
        stop();
        return openByFile(download, file, false, position, directory.constData()) > 0;
    }
    m_mode = kPlayFile;
    m_deviceId = file.deviceId;
    m_channel = file.channel;
    m_requestId = file.id;
    // The decoder is made ready before the connector moves, because data from the new place may
    // come through onData() as soon as it does.
    if (CDecodeChannel* channel = decoder()) {
        channel->ResetBuffer();
        channel->PrepareSeek();
    }
    int64_t seconds = 0;
    int64_t bytes = 0;
    if (!file.files.isEmpty() && file.currentIndex == 0) {
        const RecordFileInfo& first = file.files.first();
        // Thousandths are turned into both seconds and bytes for the connector: position 250 of a
        // file of 200 seconds and 5,000,000 bytes gives 50 seconds and 1,250,000 bytes.
        seconds = int64_t(first.EndTime - first.StartTime) * position / 1000;
        bytes = int64_t(position) * first.FileSize / 1000;
    }
    m_connector->SeekPlayBack(handle, seconds, bytes);
    return false;
}

bool PlaybackSession::seekByTime(int position, const TimeSession& span, bool reopen)
{
    if (m_handle.load() == 0 || !reopen)
        return false;
    // A span is sought by stopping and opening anew at the position. The name is copied first
    // because stop() empties it.
    const QByteArray name = currentFileName();
    stop();
    return openByTime(false, span, position, nullptr, name.constData()) > 0;
}

bool PlaybackSession::setDisplayRegion(uintptr_t window, int x1, int y1, int x2, int y2, void* data,
                                       bool enable)
{
    CDecodeChannel* channel = decoder();
    return channel && channel->isOpen() && channel->SetDisplayRegion(window, x1, y1, x2, y2, data, enable);
}

bool PlaybackSession::openSound()
{
    CDecodeChannel* channel = decoder();
    return channel && channel->isOpen() && channel->OpenSound();
}

bool PlaybackSession::closeSound()
{
    CDecodeChannel* channel = decoder();
    return channel && channel->isOpen() && channel->CloseSound();
}

// Takes the connector's progress, which may come on a thread of its own, and passes it on in
// thousandths. A current of -1 means the end; for a download that is the moment when the file
// takes its name, and 1000 is reported only if it did.
void PlaybackSession::onPosition(int32_t, int32_t total, int32_t current, void* user)
{
    auto* self = static_cast<PlaybackSession*>(user);
    GateEntry entry(self->m_gate);
    // A total of 0 would divide by zero below. Positions that come before the first seek belong to
    // a place that is not meant to be shown.
    if (!entry || !self->m_listener || total == 0 || self->m_beforeSeek.load())
        return;
    if ((current == kPositionWriteFailed || current == kPositionDiskFull) && self->m_download.load()) {
        // The download has ended without its file; the module ends the session.
        self->m_lastPositionSecond = 0;
        self->m_listener->OnPlaybackNotify(IPlaybackListener::kSubTypeFailed, self,
                                           current == kPositionDiskFull ? PELKO_DOWNLOAD_DISK_FULL
                                                                        : PELKO_DOWNLOAD_WRITE_FAILED);
        return;
    }
    // Every position feeds the stall check of workerPass(); 0 means that nothing is being watched,
    // as after the end or a failure.
    self->m_lastPositionSecond = nowSeconds();
    self->m_total = total;
    int value = 0;
    if (current == -1) {
        value = 1000;
        self->m_current = total;
        self->m_lastPositionSecond = 0;
        if (self->m_download.load() && !self->finishDownload())
            return;
    } else {
        self->m_current = current;
        // 512 of 2048 gives 250. The product is formed in 64 bits, as a current above 2,147,483
        // times 1000 no longer fits into 32.
        value = int(uint32_t(int64_t(current) * 1000 / total));
        // A download is whole only once its end is reported and its file has its name: all its
        // bytes come before that, and 1000 would have it stopped, and its part file removed,
        // first.
        if (self->m_download.load() && value >= 1000)
            value = 999;
    }
    self->m_listener->OnPlaybackNotify(self->m_download.load() ? 4 : 3, self, value);
}

// Feeds stream data to the decoder of the session's window. The open gate is what keeps the
// channel in use here from being closed by stop(), which waits until this call has left. Data for
// a download, or from before the first seek, is dropped.
void PlaybackSession::onData(int32_t, int32_t, uint8_t* data, int32_t size, void* user)
{
    auto* self = static_cast<PlaybackSession*>(user);
    GateEntry entry(self->m_gate);
    if (!entry || self->m_download.load() || self->m_beforeSeek.load())
        return;
    CDecodeChannel* channel = self->decoder();
    if (channel && channel->isOpen())
        channel->InputData(self->m_handle.load(), data, size);
}

void PlaybackSession::startWorker()
{
    {
        // Callers set m_handle before this. Passing through the mutex before the wake-up means
        // that the worker either sees the handle in its check or is already waiting and gets the
        // notification; it cannot miss both.
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_workerStop = false;
    }
    // A worker that waits for a handle looks again.
    m_workerWake.notify_all();
    if (!m_worker->isRunning())
        m_worker->start();
}

// Joins the worker, so calling it from the worker would wait forever. The flag stays set until
// startWorker() clears it.
void PlaybackSession::stopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_workerMutex);
        m_workerStop = true;
    }
    m_workerWake.notify_all();
    m_worker->wait();
}

void PlaybackSession::workerMain(void* self)
{
    auto* session = static_cast<PlaybackSession*>(self);
    for (;;) {
        {
            // Two waits in a row: the first lasts until there is a handle or a stop, the second
            // until the next second or a stop. A stop ends both, and only the second leaves the
            // thread. The lock is released before workerPass(), which would otherwise hold up
            // startWorker() and stopWorker() while it calls the listener.
            std::unique_lock<std::mutex> lock(session->m_workerMutex);
            // Without a handle there is nothing to report: sleeps until a playback or download
            // starts (which restarts the worker) or a stop.
            session->m_workerWake.wait(
                lock, [session] { return session->m_workerStop || session->m_handle.load() != 0; });
            // Progress is reported once a second: the pass comes when the next second begins.
            if (session->m_workerWake.wait_for(lock, untilNextSecond(),
                                               [session] { return session->m_workerStop; }))
                return;
        }
        session->workerPass();
    }
}

// One look per second, with a different job for each kind: a download is checked for silence,
// since its positions come from the connector, while a playback by time gets its position computed
// from the frame being shown. Passes during a pause report nothing.
void PlaybackSession::workerPass()
{
    if (m_handle.load() == 0 || !m_listener)
        return;
    const int32_t now = nowSeconds();
    if (now == m_lastReportSecond.load())
        return;
    // The worker enters the gate like a callback, so stop() waits for a pass under way, and none
    // runs into a session being reset.
    GateEntry entry(m_gate);
    if (!entry)
        return;
    if (m_download.load()) {
        const int32_t last = m_lastPositionSecond.load();
        if (last != 0 && now - last >= kStallSeconds) {
            m_stalled = true;
            const int32_t total = m_total.load();
            // A connector that falls silent near the end is taken as finished. With 96 of 100 done
            // the progress is 960, so the file takes its name and 1000 is reported; 95 of 100
            // gives 950, which is not above the limit and is reported as a stall.
            const int progress = total > 0 ? int(int64_t(m_current.load()) * 1000 / total) : 0;
            if (progress > 950) {
                if (finishDownload())
                    m_listener->OnPlaybackNotify(4, this, 1000);
            } else
                m_listener->OnPlaybackNotify(9, this, 0);
        }
        return;
    }
    if (m_paused.load()) {
        // Moves the watch along while paused, so that the time of a pause does not count as a
        // stall afterwards.
        m_watchChangedAt = now;
        return;
    }
    CDecodeChannel* channel = decoder();
    // Only a playback by time sets both ends, so a playback by file leaves here and its positions
    // come from onPosition() alone.
    const int32_t begin = m_spanBegin.load();
    const int32_t end = m_spanEnd.load();
    if (!channel || !channel->isOpen() || begin == 0 || end == 0 || begin >= end)
        return;
    int64_t frameTime = 0;
    if (!channel->frameSeconds(&frameTime))
        return;
    // The shown time as thousandths of the span, held between 0 and 1000: in a span from 1000 to
    // 1200 a frame at 1050 gives 250. frameTime has 64 bits, so the product does not overflow.
    int position = 0;
    if (frameTime <= begin)
        position = 0;
    else if (frameTime >= end)
        position = 1000;
    else
        position = int((frameTime - begin) * 1000 / (end - begin));
    if (position == m_watchPosition) {
        // The last frame often lies short of the span's end, and 1000 would then never be reached.
        // A position of 901 or more that has not moved for longer than kStallSeconds is therefore
        // reported as 1000, once until the next reset().
        if (position >= 901 && !m_stallReported && now - m_watchChangedAt > kStallSeconds) {
            position = 1000;
            m_stallReported = true;
        }
    } else {
        m_watchPosition = position;
        m_watchChangedAt = now;
    }
    m_listener->OnPlaybackNotify(3, this, position);
    m_lastReportSecond = now;
}

// ---- Module -------------------------------------------------------------------------------------

CPlayBackMdl::CPlayBackMdl(CProcessBase* parentModule) : CProcessBase(parentModule) {}

// The sessions are taken out of the map under the mutex but stopped without it: stop() waits for
// running callbacks, and holding the mutex meanwhile could block a callback that leads back into
// the module.
CPlayBackMdl::~CPlayBackMdl()
{
    std::map<QString, std::unique_ptr<PlaybackSession>> sessions;
    {
        QMutexLocker lock(&m_sessionMutex);
        sessions.swap(m_sessions);
    }
    for (auto& entry : sessions) {
        if (entry.second->handle() != 0)
            entry.second->stop();
    }
    sessions.clear();
}

// Device 7, channel 2 and mode m give "7:2:m". The mode is part of the key, so a playback and a
// download of the same channel are two sessions, while a second request of the same kind meets the
// first one.
QString CPlayBackMdl::sessionKey(int deviceId, int channel, int mode)
{
    return QStringLiteral("%1:%2:%3").arg(deviceId).arg(channel).arg(mode);
}

bool CPlayBackMdl::sessionView(const QString& key, SessionView* out)
{
    QMutexLocker lock(&m_sessionMutex);
    auto it = m_sessions.find(key);
    if (it == m_sessions.end())
        return false;
    // The values are copied under the mutex, so the session cannot be removed while it is read. A
    // null out just asks whether the session exists.
    if (out) {
        const PlaybackSession& s = *it->second;
        out->handle = s.handle();
        out->window = s.window();
        out->speedDirection = s.speedDirection();
        out->speedLevel = s.speedLevel();
        out->paused = s.paused();
        out->downloadState = s.downloadState();
    }
    return true;
}

size_t CPlayBackMdl::sessionCount()
{
    QMutexLocker lock(&m_sessionMutex);
    return m_sessions.size();
}

// The pointer outlives the lock, so it stays good only as long as nobody calls remove() for the
// key; the handlers rely on removal happening on their own thread.
PlaybackSession* CPlayBackMdl::find(const QString& key)
{
    QMutexLocker lock(&m_sessionMutex);
    auto it = m_sessions.find(key);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

// The slot is made and filled under one lock, so no other caller finds it null. A session whose
// opening failed stays in the map with handle 0 and is used again by the next attempt.
PlaybackSession* CPlayBackMdl::findOrCreate(const QString& key)
{
    QMutexLocker lock(&m_sessionMutex);
    auto& slot = m_sessions[key];
    if (!slot)
        slot = std::make_unique<PlaybackSession>(this);
    return slot.get();
}

void CPlayBackMdl::remove(const QString& key)
{
    // Declared outside the locked block so that the session is destroyed after the mutex is free.
    // Its destructor may stop a handle and wait for callbacks and the worker, which must not
    // happen with the map locked.
    std::unique_ptr<PlaybackSession> gone;
    {
        QMutexLocker lock(&m_sessionMutex);
        auto it = m_sessions.find(key);
        if (it == m_sessions.end())
            return;
        gone = std::move(it->second);
        m_sessions.erase(it);
    }
}

void CPlayBackMdl::answer(const BusMessage& request, int result)
{
    BusMessage reply;
    makeReply(request, &reply, result);
    sendMessage(&reply);
}

void CPlayBackMdl::notifyApp(pelko::EventCode event, int deviceId, int p1, int p2, const char* text)
{
    // A copy of its own, because raiseEvent() is given a writable pointer; a null text becomes an
    // empty one.
    QByteArray copy(text ? text : "");
    pelko::raiseEvent(event, deviceId, p1, p2, copy.data(), nullptr, 0);
}

// Called by sessions from connector and worker threads with the gate entered. It must therefore
// neither stop nor remove the session it is given, as that would wait for the calling thread; it
// only sends messages and updates records.
void CPlayBackMdl::OnPlaybackNotify(int subType, PlaybackSession* session, int value)
{
    if (!session)
        return;
    if (subType == kSubTypeFailed) {
        // On the connector's thread: the module's own thread ends the session.
        pelko::bus::PlaybackSessionFailed failed;
        failed.deviceId = session->deviceId();
        failed.channel = session->channel();
        failed.mode = session->mode();
        failed.requestId = session->requestId();
        // The request id travels along so that failDownload() can tell this session from a later
        // one opened under the same key before the message is handled.
        failed.cause = value;
        BusMessage message = pelko::bus::packBus(failed);
        message.replyRoute = kRoutePlayback;
        message.route = kRoutePlayback;
        post(message);
        return;
    }
    pelko::bus::PlaybackProgress progress;
    progress.subType = subType;
    progress.mode = session->mode();
    progress.requestId = session->requestId();
    progress.value = value;
    if (subType == 4) {
        progress.channel = session->channel();
        progress.deviceId = session->deviceId();
        progress.fileName = session->currentFileName().toStdString();
        const QByteArray path = session->localPath();
        progress.localPath = path.toStdString();
        // The text holds 255 bytes of the path: the session in the registry keeps it whole.
        CPlaybackRegistry* registry = CPlaybackRegistry::instance();
        if (session->mode() == PlaybackSession::kDownloadTime)
            registry->setTimeSessionLocalPath(session->requestId(), path);
        else
            registry->setFileSessionLocalPath(session->requestId(), path);
        // 5 stands for a finished download and 4 for one under way. The session sends exactly 1000
        // only after its file took its name, so 5 is not set early.
        if (value <= 1000)
            session->setDownloadState(value == 1000 ? 5 : 4);
    }
    BusMessage message = pelko::bus::packBus(progress);
    message.replyRoute = kRoutePlayback;
    message.route = kRouteApp;
    sendMessage(&message);
}

// The handlers for open, stop, pause, seek and step send their answer themselves before they
// return 0; when they return another value they have sent none. A search returns the connector's
// own result, and its hits follow later in messages.
int CPlayBackMdl::HandleRequest(BusMessage& message)
{
    switch (message.msg.type) {
    case pelko::kRequestRecordSearch:
        return searchRecords(message);
    case pelko::kRequestPlaybackOpen:
        return openSession(message);
    case pelko::kRequestPlaybackStop:
        return stopSession(message);
    case pelko::kRequestEndLocalPlayback:
        endLocalWindow(pelko::bus::unpack<pelko::bus::EndLocalPlayback>(message.msg).window);
        return 0;
    case pelko::kRequestPlaybackPause:
        return pauseSession(message);
    case pelko::kRequestPlaybackSeek:
        return seekSession(message);
    case pelko::kRequestPlaybackFast:
    case pelko::kRequestPlaybackSlow:
    case pelko::kRequestPlaybackNextFrame:
    case pelko::kRequestPlaybackPreviousFrame:
        return stepSession(message);
    case pelko::kRequestPlaybackUnused:
        answer(message, 0);
        return 0;
    default:
        return -1;
    }
}

int CPlayBackMdl::HandleNotify(BusMessage& message)
{
    switch (message.msg.type) {
    case pelko::kNotifyPlaybackRegion:
    case pelko::kNotifyPlaybackSoundOn:
    case pelko::kNotifyPlaybackSoundOff:
        soundOrRegion(message);
        break;
    case pelko::kNotifyPlaybackDeviceOffline:
        endDeviceSessions(pelko::bus::unpack<pelko::bus::PlaybackDeviceOffline>(message.msg).deviceId);
        break;
    case pelko::kNotifyPlaybackSessionFailed: {
        // The failure that OnPlaybackNotify() posted from another thread arrives here on the
        // module's side, outside the gate, where the session may be stopped.
        const auto failed = pelko::bus::unpack<pelko::bus::PlaybackSessionFailed>(message.msg);
        failDownload(sessionKey(failed.deviceId, failed.channel, failed.mode), failed.requestId,
                     failed.cause);
        break;
    }
    default:
        break;
    }
    return 0;
}

// ---- Record search ------------------------------------------------------------------------------

int CPlayBackMdl::searchRecords(BusMessage& message)
{
    const auto search = pelko::bus::unpack<pelko::bus::RecordSearch>(message.msg);
    const int deviceId = search.deviceId;
    const int32_t userValue = search.userValue;
    CPlaybackRegistry* registry = CPlaybackRegistry::instance();
    // Results pile up in the registry while searches carry the same user value, so one search over
    // several devices keeps all its lists. A new value starts afresh.
    if (userValue != m_lastUserValue)
        registry->clearQueryResults();
    m_lastUserValue = userValue;

    RecordQuery query;
    // Zeroed first, then laid over with what the registry has for the device, and last with the
    // fields of this request, which win over both.
    std::memset(&query, 0, sizeof query);
    registry->getQueryRequest(deviceId, &query);
    query.at(RecordQuery::kChannel) = search.channel;
    query.at(RecordQuery::kBegin) = search.begin;
    query.at(RecordQuery::kEnd) = search.end;
    query.at(RecordQuery::kRecordType) = search.recordType;
    query.at(RecordQuery::kDeviceId) = deviceId;
    query.at(RecordQuery::kMaxFiles) = kMaxRecordEntries;

    Pelko_DeviceInfo device;
    // A handle of 0 or less means the device is not logged in, so there is nothing to ask.
    if (!copyDevice(deviceId, &device) || device.LoginHandle <= 0)
        return -1;
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return -1;
    query.at(RecordQuery::kLoginHandle) = device.LoginHandle;
    return connector->QueryRecordFiles(query, &CPlayBackMdl::onRecordList,
                                       m_searchRoutes.user(device.Vendor));
}

void CPlayBackMdl::onRecordList(int32_t loginHandle, const RecordFileEntry* entries, int32_t count,
                                void* user)
{
    // The user pointer is the route given to the query. It carries the vendor besides the module,
    // because the login handle is looked up together with the vendor to find the device.
    const auto* route = static_cast<const VendorRoute<CPlayBackMdl>*>(user);
    route->module->postRecordList(route->vendor, loginHandle, entries, count);
}

void CPlayBackMdl::postRecordList(int vendor, int32_t loginHandle, const RecordFileEntry* entries,
                                  int32_t count)
{
    const int deviceId = deviceOfLogin(vendor, loginHandle);
    if (deviceId <= 0)
        return;
    // Nothing found and an error both go out as one message with a negative or the connector's own
    // result: a count of 0 is sent as -1, a count of -3 as -3. The channel is taken from the first
    // entry if there is one, else it is 0.
    if (count <= 0) {
        pelko::bus::RecordFound none;
        none.deviceId = deviceId;
        none.result = count != 0 ? count : -1;
        none.channel = entries ? entries[0].channel : 0;
        BusMessage message = pelko::bus::packBus(none);
        message.replyRoute = kRoutePlayback;
        message.route = kRouteApp;
        sendMessage(&message);
        return;
    }
    RecordQueryResult stored;
    stored.count = count;
    stored.deviceId = deviceId;
    stored.entries.assign(entries, entries + count);
    // The whole list is stored before the first hit is sent, so that a receiver who turns to the
    // registry on that message finds all of it.
    CPlaybackRegistry::instance()->storeQueryResult(stored);
    for (int32_t n = 0; n < count; ++n) {
        const RecordFileEntry& e = entries[n];
        pelko::bus::RecordFound found;
        found.deviceId = deviceId;
        Pelko_RecordInfo& record = found.record.value;
        record.DeviceID = deviceId;
        record.Channel = e.channel;
        record.Source = 1;
        record.RecordType = e.recordType;
        record.FileSize = e.size;
        record.Param2 = e.extra[1];
        record.Param3 = e.extra[2];
        // Copies no more than the smaller of the two fields and then ends the text by force, since
        // a name that fills its field may carry no terminator.
        std::memcpy(record.FileName, e.fileName, std::min(sizeof record.FileName, sizeof e.fileName));
        record.FileName[sizeof record.FileName - 1] = '\0';
        // Passing through unsigned 32 bits keeps times above 2,147,483,647 positive in the 64-bit
        // field.
        record.BeginTime = int64_t(uint32_t(localToEpoch(e.begin)));
        record.EndTime = int64_t(uint32_t(localToEpoch(e.end)));
        BusMessage message = pelko::bus::packBus(found);
        message.replyRoute = kRoutePlayback;
        message.route = kRouteApp;
        sendMessage(&message);
    }
}

// ---- Open, stop, pause, seek, speed ---------------------------------------------------------------

int CPlayBackMdl::openSession(BusMessage& message)
{
    const auto open = pelko::bus::unpack<pelko::bus::PlaybackOpen>(message.msg);
    const int id = open.id;
    const int mode = open.mode;
    if (mode == PlaybackSession::kPlayFile || mode == PlaybackSession::kDownloadFile)
        return openFileSession(message, id, mode);
    if (mode == PlaybackSession::kPlayTime || mode == PlaybackSession::kDownloadTime)
        return openTimeSession(message, id, mode);
    return -1;
}

namespace {

// The folder of a download: the session's, whole, before the request's text (255 bytes at most).
QByteArray downloadDirectory(const QByteArray& kept, const BusMessage& message)
{
    return kept.isEmpty() ? QByteArray::fromStdString(
                                pelko::bus::unpack<pelko::bus::PlaybackOpen>(message.msg).directory)
                          : kept;
}

// A file session is a download when it has no window; a playback and a download never take one
// another's session, whatever ids a caller gives.
bool fitsMode(const FilePlaybackSession& file, int mode)
{
    // Both sides must agree: a download with window -1 and a playback with window 3 fit, a
    // download with window 3 does not.
    return (mode == PlaybackSession::kDownloadFile) == (file.window < 0);
}

} // namespace

// Opens a playback or download by file. 0 means answered, which includes an id that is not
// registered or does not fit the mode; 5 is an unknown device, 2 a session already running, -1 an
// opening that failed. An ended event goes with every refused or failed download, so the
// application does not wait for progress.
int CPlayBackMdl::openFileSession(BusMessage& message, int id, int mode)
{
    FilePlaybackSession file;
    if (!CPlaybackRegistry::instance()->copyFileSession(id, &file) || !fitsMode(file, mode)) {
        answer(message, 0);
        return 0;
    }
    Pelko_DeviceInfo device;
    if (!copyDevice(file.deviceId, &device))
        return 5;
    const bool download = mode == PlaybackSession::kDownloadFile;
    const QByteArray current = file.currentIndex >= 0 && file.currentIndex < file.files.size()
                                   ? pelko::fieldBytes(file.files[file.currentIndex].FilePath)
                                   : QByteArray();
    // A channel downloads one thing at a time. A download by time has another key, which
    // findOrCreate() below would not notice, so it is looked up here.
    if (download) {
        PlaybackSession* byTime =
            find(sessionKey(file.deviceId, file.channel, PlaybackSession::kDownloadTime));
        if (byTime && byTime->handle() != 0) {
            notifyApp(pelko::kEventFileDownloadEnded, file.deviceId, file.channel, -1, current.constData());
            return 2;
        }
    }
    const QString key = sessionKey(file.deviceId, file.channel, mode);
    PlaybackSession* session = findOrCreate(key);
    if (session->handle() != 0) {
        // A running download is refused whatever it reported so far: opening over it would
        // lose its handle, and it could not be stopped any more.
        if (download)
            notifyApp(pelko::kEventFileDownloadEnded, file.deviceId, file.channel, -1, current.constData());
        return 2;
    }
    const QByteArray directory = downloadDirectory(file.directory, message);
    // A session that fails to open is left in the map without a handle; the next request for the
    // key tries again with it.
    const int result = session->openByFile(download, file, false, 0, directory.constData());
    if (result == 0 || result == -1) {
        // The application learns of a download that never started as of one refused.
        if (download)
            notifyApp(pelko::kEventFileDownloadEnded, file.deviceId, file.channel, -1, current.constData());
        return -1;
    }
    answer(message, 0);
    return 0;
}

int CPlayBackMdl::openTimeSession(BusMessage& message, int id, int mode)
{
    TimeSession span;
    if (!CPlaybackRegistry::instance()->copyTimeSession(id, &span)) {
        answer(message, 0);
        return 0;
    }
    Pelko_DeviceInfo device;
    if (!copyDevice(span.deviceId, &device))
        return 5;
    const bool download = mode == PlaybackSession::kDownloadTime;
    const std::string fileName = pelko::bus::unpack<pelko::bus::PlaybackOpen>(message.msg).fileName;
    // The counterpart of the check in openFileSession(): a download by file on the same channel
    // keeps this one from starting.
    if (download) {
        PlaybackSession* byFile =
            find(sessionKey(span.deviceId, span.channel, PlaybackSession::kDownloadFile));
        if (byFile && byFile->handle() != 0) {
            notifyApp(pelko::kEventTimeDownloadEnded, span.deviceId, span.channel, -1, fileName.c_str());
            return 2;
        }
    }
    PlaybackSession* session = findOrCreate(sessionKey(span.deviceId, span.channel, mode));
    if (session->handle() != 0) {
        notifyApp(pelko::kEventTimeDownloadEnded, span.deviceId, span.channel, -1, fileName.c_str());
        return 2;
    }
    const QByteArray directory = downloadDirectory(span.directory, message);
    const int result = session->openByTime(download, span, 0, directory.constData(), fileName.c_str());
    if (result == 0 || result == -1) {
        // Refused, or, when the disk did not take its folder, failed with why.
        const int why = session->failWhy();
        if (download) {
            QByteArray name(fileName.c_str());
            pelko::raiseEvent(pelko::kEventTimeDownloadEnded, span.deviceId, span.channel,
                              why != 0 ? PELKO_DOWNLOAD_WRITE_FAILED : PELKO_DOWNLOAD_REFUSED, name.data(),
                              nullptr, why);
        }
        return -1;
    }
    answer(message, 0);
    return 0;
}

int CPlayBackMdl::stopSession(BusMessage& message)
{
    const auto stop = pelko::bus::unpack<pelko::bus::PlaybackStop>(message.msg);
    const int id = stop.id;
    const int mode = stop.mode;
    if (mode == PlaybackSession::kPlayFile || mode == PlaybackSession::kDownloadFile) {
        FilePlaybackSession file;
        if (!CPlaybackRegistry::instance()->copyFileSession(id, &file) || !fitsMode(file, mode))
            return -1;
        const int deviceId = mode == PlaybackSession::kDownloadFile ? file.deviceId : stop.deviceId;
        const int channel = mode == PlaybackSession::kDownloadFile ? file.channel : stop.channel;
        Pelko_DeviceInfo device;
        if (!copyDevice(deviceId, &device))
            return -1;
        const QString key = sessionKey(deviceId, channel, mode);
        PlaybackSession* session = find(key);
        if (!session)
            return -1;
        // Taken before stop(), which empties it; the event below still needs it.
        const QByteArray name = session->currentFileName();
        // What a stopped download wrote is not the recording: its part file goes with the stop (a
        // download that ended whole has its file under its own name by now).
        const bool stopped = session->stop();
        if (stopped && mode == PlaybackSession::kDownloadFile)
            notifyApp(pelko::kEventFileDownloadEnded, deviceId, channel, PELKO_DOWNLOAD_STOPPED,
                      name.constData());
        remove(key);
        answer(message, 0);
        return 0;
    }
    TimeSession span;
    if (!CPlaybackRegistry::instance()->copyTimeSession(id, &span))
        return -1;
    const bool download = span.window < 1;
    const QString key = sessionKey(span.deviceId, span.channel,
                                   download ? PlaybackSession::kDownloadTime : PlaybackSession::kPlayTime);
    PlaybackSession* session = find(key);
    if (!session)
        return -1;
    // remove() completes either way. After a successful stopDownload() the session's destructor
    // deletes what was written; if the connector refused, the handle is still set and the
    // destructor stops it once more.
    if (download)
        session->stopDownload();
    else
        session->stop();
    remove(key);
    answer(message, 0);
    return 0;
}

void CPlayBackMdl::failDownload(const QString& key, int requestId, int cause)
{
    PlaybackSession* session = find(key);
    // The message may be late: the session can have been stopped, or opened again for another
    // request, since it was posted. Only the download that failed, with its handle still set and
    // the same request id, is ended.
    if (!session || !session->isDownload() || session->handle() == 0 || session->requestId() != requestId)
        return;
    const int mode = session->mode();
    const int deviceId = session->deviceId();
    const int channel = session->channel();
    QByteArray name = session->currentFileName();
    // Whole data that could not take its name stays where it was written: the event says where
    // and why.
    QByteArray kept = session->keptPath();
    // Name, kept path and reason are all copied before stop(), as its reset() clears them. The
    // kept file itself survives the stop, because keepFile() took it out of the paths that
    // dropPartFile() deletes.
    const int why = session->failWhy();
    // A cut file never stays behind under a recording's name: what the download wrote goes with
    // the stop.
    session->stop();
    pelko::raiseEvent(mode == PlaybackSession::kDownloadTime ? pelko::kEventTimeDownloadEnded
                                                             : pelko::kEventFileDownloadEnded,
                      deviceId, channel, cause, name.data(), kept.isEmpty() ? nullptr : kept.data(), why);
    remove(key);
}

void CPlayBackMdl::endDeviceSessions(int deviceId)
{
    // Keys are gathered first and acted on after the lock is gone: ending a session calls
    // remove(), which takes the same mutex and erases from the map walked here.
    std::vector<QString> keys;
    {
        QMutexLocker lock(&m_sessionMutex);
        for (const auto& [key, session] : m_sessions) {
            if (session->deviceId() == deviceId && session->handle() != 0)
                keys.push_back(key);
        }
    }
    // Only this thread removes sessions: those found are still there.
    for (const QString& key : keys) {
        PlaybackSession* session = find(key);
        if (!session)
            continue;
        if (session->isDownload()) {
            failDownload(key, session->requestId(), PELKO_DOWNLOAD_DEVICE_LOST);
        } else {
            // The playback handle stops the window; a session it did not reach ends here, so
            // that the channel plays again once the device is back.
            session->stop();
            remove(key);
        }
    }
}

void CPlayBackMdl::setWindowHooks(WindowHooks hooks)
{
    // Clearing them never makes a registry.
    const bool clear = !hooks.playbackIdOf && !hooks.resetWindow;
    // Only when both hooks are empty does this count as clearing, and then a registry that does
    // not exist is left unmade. A single hook still creates one.
    if (CPlaybackRegistry* registry = clear ? CPlaybackRegistry::existing() : CPlaybackRegistry::instance())
        registry->setWindowHooks(std::move(hooks));
}

// Ends the playback of a local file in a window. The owner is told through the position callback
// first, then the registry entry loses its current file, then the decode channel is closed, and
// the window is reset last, when nothing draws into it from here any more. Without hooks or a
// playback id for the window nothing happens.
void CPlayBackMdl::endLocalWindow(int window)
{
    CPlaybackRegistry* registry = CPlaybackRegistry::existing();
    const WindowHooks hooks = registry ? registry->windowHooks() : WindowHooks();
    const int playbackId = hooks.playbackIdOf ? hooks.playbackIdOf(window) : -1;
    if (playbackId < 0)
        return;
    FilePlaybackSession file;
    if (CPlaybackRegistry::instance()->copyFileSession(playbackId, &file)) {
        // Called on a copy of the registry's entry, so the callback works with the values as they
        // were before the index is set to -1 below.
        if (file.positionCallback)
            file.positionCallback(window, -1, 0, file.positionUser);
        CPlaybackRegistry::instance()->setFileSessionIndex(file.id, -1);
    }
    if (CDecodeChannel* channel = CDecodeChannelPool::instance()->channel(window)) {
        channel->CloseSound();
        channel->Stop();
        channel->CloseFile();
    }
    if (hooks.resetWindow)
        hooks.resetWindow(window);
}

// The mode decides whether the id is looked up among the time sessions or the file sessions; the
// device and channel found there, with the mode, form the session's key. Since the session
// toggles, the same request pauses and resumes.
int CPlayBackMdl::pauseSession(BusMessage& message)
{
    const auto pause = pelko::bus::unpack<pelko::bus::PlaybackPause>(message.msg);
    const int id = pause.id;
    const int mode = pause.mode;
    int deviceId = 0;
    int channel = 0;
    if (mode == PlaybackSession::kPlayTime || mode == PlaybackSession::kDownloadTime) {
        TimeSession span;
        if (!CPlaybackRegistry::instance()->copyTimeSession(id, &span))
            return -1;
        deviceId = span.deviceId;
        channel = span.channel;
    } else {
        FilePlaybackSession file;
        if (!CPlaybackRegistry::instance()->copyFileSession(id, &file))
            return -1;
        deviceId = file.deviceId;
        channel = file.channel;
    }
    PlaybackSession* session = find(sessionKey(deviceId, channel, mode));
    if (!session)
        return -1;
    if (!session->pause())
        return -1;
    answer(message, 0);
    return 0;
}

int CPlayBackMdl::seekSession(BusMessage& message)
{
    const auto seek = pelko::bus::unpack<pelko::bus::PlaybackSeek>(message.msg);
    const int id = seek.id;
    const int mode = seek.mode;
    const int position = seek.position;
    // A set flag asks for the session to be stopped and opened again at the position, which is the
    // only way a playback by time can be sought; without it seekByTime() refuses.
    const bool reopen = seek.flag != 0;
    if (mode == PlaybackSession::kPlayTime || mode == PlaybackSession::kDownloadTime) {
        TimeSession span;
        if (!CPlaybackRegistry::instance()->copyTimeSession(id, &span))
            return -1;
        PlaybackSession* session = find(sessionKey(span.deviceId, span.channel, mode));
        if (!session || !session->seekByTime(position, span, reopen))
            return -1;
        answer(message, 0);
        return 0;
    }
    FilePlaybackSession file;
    if (!CPlaybackRegistry::instance()->copyFileSession(id, &file))
        return -1;
    PlaybackSession* session = find(sessionKey(file.deviceId, file.channel, mode));
    if (!session || !session->seekByFile(position, file, reopen))
        return -1;
    answer(message, 0);
    return 0;
}

// A step that could not be taken returns -1 without an answer, for example a faster step when
// kMaxSpeedLevel is already reached, or a single frame when the window's channel is not open.
int CPlayBackMdl::stepSession(BusMessage& message)
{
    // The four steps share one layout.
    const auto step = pelko::bus::unpack<pelko::bus::PlaybackFast>(message.msg);
    const int id = step.id;
    const int mode = step.mode;
    FilePlaybackSession file;
    if (!CPlaybackRegistry::instance()->copyFileSession(id, &file))
        return -1;
    PlaybackSession* session = find(sessionKey(file.deviceId, file.channel, mode));
    if (!session)
        return -1;
    bool done = false;
    switch (message.msg.type) {
    case pelko::kRequestPlaybackFast:
        done = session->setSpeed(PlaybackSession::kFaster);
        break;
    case pelko::kRequestPlaybackSlow:
        done = session->setSpeed(PlaybackSession::kSlower);
        break;
    case pelko::kRequestPlaybackNextFrame:
        done = session->nextFrame();
        break;
    case pelko::kRequestPlaybackPreviousFrame:
        done = session->prevFrame();
        break;
    default:
        break;
    }
    if (!done)
        return -1;
    answer(message, 0);
    return 0;
}

void CPlayBackMdl::soundOrRegion(BusMessage& message)
{
    // Region and sound share one layout.
    const auto view = pelko::bus::unpack<pelko::bus::PlaybackRegion>(message.msg);
    // The key is built straight from the message, without the registry. As a notification gets no
    // reply, one for a session that has gone is dropped silently.
    PlaybackSession* session = find(sessionKey(view.deviceId, view.channel, view.mode));
    if (!session)
        return;
    switch (message.msg.type) {
    case pelko::kNotifyPlaybackRegion:
        session->setDisplayRegion(view.renderWindow, view.region[0], view.region[1], view.region[2],
                                  view.region[3], view.data, view.enable != 0);
        break;
    case pelko::kNotifyPlaybackSoundOn:
        session->openSound();
        break;
    case pelko::kNotifyPlaybackSoundOff:
        session->closeSound();
        break;
    default:
        break;
    }
}
