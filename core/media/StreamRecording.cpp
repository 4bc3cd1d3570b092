#include "core/media/StreamRecording.h"

#include "core/base/DebugLog.h"
#include "core/base/WriteLogThread.h"
#include "core/media/AviRepair.h"
#include "core/media/AviWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::media {

namespace {

// The directory part of a path (up to the last slash) is created when it does not exist; only
// the last level is made, its parent must exist.
bool ensureRecordDirectory(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash || slash == path)
        return true;
    const std::string directory(path, size_t(slash - path));
    struct stat st
    {
    };
    if (::stat(directory.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return ::mkdir(directory.c_str(), 0755) == 0 || errno == EEXIST;
}

bool hasAviExtension(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    return dot && std::strcmp(dot + 1, "avi") == 0;
}

// Writes the pending packet and closes a raw file; the system's error of a write or of the close
// that failed, 0 when all went.
int closeRawFile(std::FILE* file, const uint8_t* pending, size_t pendingLength)
{
    // The packet still pending is the newest one: it goes into the file before it closes.
    errno = 0;
    bool written = pendingLength == 0 || std::fwrite(pending, 1, pendingLength, file) == pendingLength;
    written = written && std::fflush(file) == 0;
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    if (!written)
        __fpurge(file);
    errno = 0;
    if (std::fclose(file) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    return error;
}

void logWriteFailure(const std::string& path, int error)
{
    qCWarning(lcPelkoEngine).noquote()
        << "Recording ended, its file cannot be written:" << QString::fromStdString(path)
        << std::strerror(error);
}

// An AVI file without a picture that could not be removed; the next start looks at it again.
void logEmptyKept(const std::string& path, const std::string& reason)
{
    const QString line = QStringLiteral("Recording without a picture not removed: %1: %2")
                             .arg(QString::fromStdString(path), QString::fromStdString(reason));
    qCWarning(lcPelkoEngine).noquote() << line;
    CWriteLogThread::instance()->append(line);
}

void logOpenFailure(std::FILE* file, int error)
{
    qCDebug(lcPelkoEngine).noquote() << "StartRecord" << static_cast<const void*>(file)
                                     << " fopen error: " << std::strerror(error);
}

} // namespace

CStreamRecording::~CStreamRecording()
{
    if (active())
        stop(nullptr);
    if (m_reader)
        Rilva_Release(m_reader);
}

bool CStreamRecording::start(const char* path, const std::string& note)
{
    if (!path || !*path)
        return false;
    m_writeError = 0;
    errno = 0;
    if (!ensureRecordDirectory(path)) {
        m_writeError = errno != 0 ? errno : EIO;
        return false;
    }
    if (active()) {
        // A recording runs already: it ends here and nothing new starts.
        stop(nullptr);
        return false;
    }
    m_aviMode = false;
    m_pendingLength = 0;
    m_keyFrameSeen = 0;
    m_videoCodec = kCodecUnknown;
    m_h265RestartDone = false;
    m_finishedPath.clear();
    m_finishedClose.reset();
    m_endedClose.reset();
    m_lastPath.clear();
    if (hasAviExtension(path)) {
        if (!m_reader)
            m_reader = Rilva_Create(kReaderBufferSize);
        else
            Rilva_Reset(m_reader);
        m_aviWriter = CAviWriter::open(path);
        if (m_aviWriter) {
            m_aviMode = true;
            m_path = path;
            m_lastPath = m_path;
            m_aviWriter->setNote(note);
            // The note tells the next start that the file's row may be missing: it stays until
            // the row is in.
            if (!note.empty())
                m_aviWriter->keepNoteAfterClose();
            return true;
        }
    } else if (openRaw(path)) {
        return true;
    }
    const int error = errno;
    logOpenFailure(m_rawFile, error);
    m_writeError = error != 0 ? error : EIO;
    return false;
}

bool CStreamRecording::stop(int* wasH265)
{
    const bool hadFile = active();
    const std::shared_ptr<RecordingClose> close = stopLater(wasH265);
    // The last writes of a recording are checked as every other: a failed one is its error.
    const int error = close ? close->wait() : 0;
    if (hadFile && error != 0)
        m_writeError = error;
    if (m_finishedClose)
        m_finishedClose->wait();
    return hadFile;
}

std::shared_ptr<RecordingClose> CStreamRecording::stopLater(int* wasH265)
{
    if (wasH265)
        *wasH265 = m_videoCodec == kCodecH265 ? 1 : 0;
    m_videoCodec = kCodecUnknown;
    std::shared_ptr<RecordingClose> close = closeFileLater();
    if (!close)
        close = std::move(m_endedClose);
    m_endedClose.reset();
    m_pendingLength = 0;
    m_path.clear();
    m_aviMode = false;
    m_keyFrameSeen = 0;
    return close;
}

std::shared_ptr<RecordingClose> CStreamRecording::closeFileLater()
{
    std::FILE* raw = m_rawFile;
    CAviWriter* writer = m_aviWriter;
    m_rawFile = nullptr;
    m_aviWriter = nullptr;
    if (!raw && !writer)
        return nullptr;
    // The pending packet goes with the file; the next raw file gets a buffer of its own.
    std::shared_ptr<uint8_t[]> pending;
    size_t pendingLength = 0;
    if (raw) {
        pending.reset(m_pending.release(), std::default_delete<uint8_t[]>());
        pendingLength = m_pendingLength;
    }
    m_pendingLength = 0;
    const std::string path = m_path;
    return RecordingClose::start([raw, writer, pending, pendingLength, path] {
        int error = 0;
        if (raw)
            error = closeRawFile(raw, pending.get(), pendingLength);
        if (writer) {
            const bool empty = writer->videoFrames() == 0;
            int aviError = 0;
            if (CAviWriter::close(writer, &aviError) != 0 && error == 0)
                error = aviError;
            // An AVI file that never got a picture (stopped before the first key picture came, or
            // before the stream turned out to be H.265) holds nothing to keep: it goes with its
            // close, and so does the failure of a close that had nothing to write.
            if (empty) {
                const EmptyRecordingOutcome removed = removeEmptyRecording(path);
                if (removed.result == EmptyRecording::Removed)
                    error = 0;
                else if (removed.result == EmptyRecording::Refused)
                    logEmptyKept(path, removed.reason);
            }
        }
        if (error != 0)
            logWriteFailure(path, error);
        return error;
    });
}

std::shared_ptr<RecordingClose> CStreamRecording::takeFinishedClose()
{
    return std::move(m_finishedClose);
}

std::string CStreamRecording::takeFinishedPath()
{
    std::string path;
    path.swap(m_finishedPath);
    return path;
}

bool CStreamRecording::openRaw(const char* path)
{
    // A new file of its own, as the AVI writer makes it (CAviWriter::open).
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    m_rawFile = ::fdopen(fd, "ab");
    if (!m_rawFile) {
        const int error = errno;
        ::close(fd);
        ::unlink(path);
        errno = error;
        return false;
    }
    m_path = path;
    m_lastPath = m_path;
    if (!m_pending)
        m_pending = std::make_unique<uint8_t[]>(kPendingBufferSize);
    m_pendingLength = 0;
    return true;
}

void CStreamRecording::writeRaw(const uint8_t* data, size_t length)
{
    if (!m_rawFile || !data || length == 0)
        return;
    errno = 0;
    if (m_pendingLength > 0 &&
        std::fwrite(m_pending.get(), 1, m_pendingLength, m_rawFile) != m_pendingLength) {
        endOnWriteError(errno);
        return;
    }
    if (length <= kPendingBufferSize) {
        std::memcpy(m_pending.get(), data, length);
        m_pendingLength = length;
    } else {
        // Larger than the pending buffer: written through at once, in order, and nothing is
        // kept pending.
        m_pendingLength = 0;
        if (std::fwrite(data, 1, length, m_rawFile) != length)
            endOnWriteError(errno);
    }
}

void CStreamRecording::endOnWriteError(int error)
{
    m_writeError = error != 0 ? error : EIO;
    qCWarning(lcPelkoEngine).noquote()
        << "Recording ended, its file cannot be written:" << QString::fromStdString(m_path)
        << std::strerror(m_writeError);
    if (m_rawFile) {
        // What the disk did not take is dropped: the file ends at the last byte it took.
        m_pendingLength = 0;
        __fpurge(m_rawFile);
        std::fclose(m_rawFile);
        m_rawFile = nullptr;
    }
    // The AVI file gets its header over what the disk took, on a close of its own: the data
    // thread that found the failed write goes on with the other streams it delivers.
    if (m_aviWriter) {
        CAviWriter* writer = m_aviWriter;
        m_aviWriter = nullptr;
        m_endedClose = RecordingClose::start([writer] {
            CAviWriter::close(writer);
            return 0;
        });
    }
    m_aviMode = false;
    m_keyFrameSeen = 0;
    m_path.clear();
}

void CStreamRecording::feed(const uint8_t* data, size_t length, bool ownStream)
{
    if (!data || length == 0)
        return;
    if (!ownStream) {
        // A stream the reader cannot split is only ever written raw.
        if (!m_aviMode)
            writeRaw(data, length);
        return;
    }
    if (m_aviMode && m_aviWriter && m_reader &&
        (m_videoCodec == kCodecUnknown || m_videoCodec == kCodecH264)) {
        Rilva_InputData(m_reader, data, int32_t(length));
        RilvaFrameInfo frame;
        while (Rilva_GetNextFrame(m_reader, &frame)) {
            if (frame.length == 0 || frame.type == RILVA_FRAME_OTHER)
                continue;
            if (!frame.whole) {
                // Something was lost before this frame: pictures wait for the next key picture.
                m_keyFrameSeen = 0;
                continue;
            }
            if (frame.type == RILVA_FRAME_VIDEO) {
                m_h265RestartDone = false;
                m_videoCodec = frame.codec == RILVA_CODEC_UNKNOWN ? kCodecUnknown : frame.codec;
                if (frame.subType == RILVA_VIDEO_I)
                    m_keyFrameSeen = 1;
            }
            if (m_keyFrameSeen && m_videoCodec == kCodecH264 &&
                (frame.type == RILVA_FRAME_VIDEO || frame.type == RILVA_FRAME_AUDIO)) {
                AviFrameInfo info;
                info.type = frame.type;
                info.subType = frame.subType;
                info.audioBits = frame.audioBits;
                info.audioRate = frame.audioRate;
                CAviWriter::writeFrame(m_aviWriter, frame.data, frame.length, info);
                if (const int error = m_aviWriter->writeError()) {
                    endOnWriteError(error);
                    return;
                }
            }
        }
    }
    if (m_aviMode && m_videoCodec == kCodecH265 && !m_h265RestartDone) {
        restartAsH265();
        writeRaw(data, length);
        return;
    }
    if (!m_aviMode)
        writeRaw(data, length);
}

void CStreamRecording::restartAsH265()
{
    const std::string aviPath = m_path;
    // An AVI file that already holds pictures is finished as it is rather than thrown away; it
    // is closed apart from the data thread, which goes on with the raw file (a close that fails
    // is told with that file's report).
    const bool keep = m_aviWriter && m_aviWriter->videoFrames() > 0;
    std::shared_ptr<RecordingClose> close = closeFileLater();
    if (keep) {
        m_finishedPath = aviPath;
        m_finishedClose = std::move(close);
    }
    std::string rawPath = aviPath;
    if (rawPath.size() >= 3)
        rawPath.replace(rawPath.size() - 3, 3, "h265");
    m_aviMode = false;
    m_pendingLength = 0;
    m_path.clear();
    errno = 0;
    if (!openRaw(rawPath.c_str())) {
        const int error = errno;
        logOpenFailure(m_rawFile, error);
        // The recording cannot go on: told as a file that could not be written.
        m_writeError = error != 0 ? error : EIO;
    }
    m_h265RestartDone = true;
}

} // namespace pelko::media
