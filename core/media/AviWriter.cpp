#include "core/media/AviWriter.h"

#include "core/media/AviLayout.h"
#include "core/media/PrivateFrameHeader.h"
#include "core/media/RiffBytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pelko::media {

namespace {

int16_t expandAlaw(uint8_t code)
{
    const uint8_t a = code ^ 0x55;
    int value = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    if (segment == 0)
        value += 8;
    else if (segment == 1)
        value += 0x108;
    else
        value = (value + 0x108) << (segment - 1);
    return int16_t((a & 0x80) ? value : -value);
}

const std::array<int16_t, 256>& alawTable()
{
    static const std::array<int16_t, 256> table = [] {
        std::array<int16_t, 256> t{};
        for (int n = 0; n < 256; ++n)
            t[size_t(n)] = expandAlaw(uint8_t(n));
        return t;
    }();
    return table;
}

// Layout of the header block.
constexpr uint32_t kHeaderListNoAudio = 192;
constexpr uint32_t kHeaderListAudio = 292;
constexpr uint32_t kVideoListSize = 116;
constexpr uint32_t kAudioListSize = 92;
constexpr uint32_t kMainHeaderSize = 56;
constexpr uint32_t kStreamHeaderSize = 56;
constexpr uint32_t kBitmapHeaderSize = 40;
constexpr uint32_t kWaveFormatSize = 16;
constexpr uint32_t kMoviList = kAviMoviList;
constexpr uint32_t kMaxBytesPerSecond = 50000;
constexpr uint32_t kMainFlags = 0x910; // has index, interleaved, trust chunk types
constexpr uint32_t kSuggestedBuffer = 1048576;
constexpr uint32_t kRateScale = 1000;
constexpr uint32_t kNtscRate = 29970;
constexpr uint32_t kAudioScale = 2;
constexpr uint32_t kAudioRate = 16000;
constexpr uint32_t kAudioLength = 3791;
constexpr uint32_t kAudioBuffer = 960;
constexpr uint16_t kPcmBlockAlign = 2; // the 16-bit samples the chunks hold
constexpr char kNoteTag[8] = {'P', 'e', 'l', 'k', 'o', 'R', 'e', 'c'};
constexpr size_t kNoteHead = sizeof kNoteTag + 4 + 8; // tag, length, time found cut

std::atomic<CAviWriter::SyncCall> g_sync{nullptr};
std::atomic<CAviWriter::CloseStepCall> g_closeStep{nullptr};

int errorOr(int error)
{
    return error != 0 ? error : EIO;
}

// Where the filler's bytes begin: after the "JUNK" code and its size.
size_t junkData(const uint8_t* header)
{
    const uint32_t list = getLe32(header + 16);
    return (list == kHeaderListAudio ? 20 + kHeaderListAudio : 20 + kHeaderListNoAudio) + 8;
}

} // namespace

void putAviNote(uint8_t* header, const std::string& note, int64_t cutAt)
{
    const size_t at = junkData(header);
    const size_t length = std::min(note.size(), CAviWriter::kNoteSize);
    std::memcpy(header + at, kNoteTag, sizeof kNoteTag);
    putLe32(header + at + 8, uint32_t(length));
    putLe32(header + at + 12, uint32_t(uint64_t(cutAt)));
    putLe32(header + at + 16, uint32_t(uint64_t(cutAt) >> 32));
    std::memcpy(header + at + kNoteHead, note.data(), length);
}

bool readAviNote(const uint8_t* header, std::string* note, int64_t* cutAt)
{
    if (std::memcmp(header + 212, "JUNK", 4) != 0 && std::memcmp(header + 312, "JUNK", 4) != 0)
        return false;
    const size_t at = junkData(header);
    if (std::memcmp(header + at, kNoteTag, sizeof kNoteTag) != 0)
        return false;
    const uint32_t length = getLe32(header + at + 8);
    if (length > CAviWriter::kNoteSize || at + kNoteHead + length > kMoviList)
        return false;
    if (note)
        note->assign(reinterpret_cast<const char*>(header + at + kNoteHead), length);
    if (cutAt)
        *cutAt = int64_t(uint64_t(getLe32(header + at + 12)) | uint64_t(getLe32(header + at + 16)) << 32);
    return true;
}

int alawToPcm16(const uint8_t* in, int16_t* out, int count, int* outLength)
{
    const auto& table = alawTable();
    for (int n = 0; n < count; ++n)
        out[n] = table[in[n]];
    if (outLength)
        *outLength = count * 2;
    return 1;
}

void CAviWriter::setSyncForTests(SyncCall sync)
{
    g_sync.store(sync);
}

void CAviWriter::setCloseStepForTests(CloseStepCall step)
{
    g_closeStep.store(step);
}

CAviWriter::~CAviWriter()
{
    endSyncThread();
    if (m_file)
        std::fclose(m_file);
    if (m_sideFd >= 0)
        ::close(m_sideFd);
}

CAviWriter* CAviWriter::open(const char* path)
{
    errno = 0;
    if (!path || !*path)
        return nullptr;
    const size_t length = std::strlen(path);
    if (length + 5 > kIndexPathSize) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::unique_ptr<CAviWriter> writer(new (std::nothrow) CAviWriter);
    if (!writer)
        return nullptr;
    writer->m_index.reset(new (std::nothrow) uint8_t[kIndexEntries * kIndexEntrySize]);
    if (!writer->m_index)
        return nullptr;
    // A new file of its own: nothing that is at the name already is written through or over.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    // Tells the repair that this recording still runs; the lock goes with the file's close, or
    // with the process.
    ::flock(fd, LOCK_EX | LOCK_NB);
    writer->m_file = ::fdopen(fd, "wb");
    if (!writer->m_file) {
        const int error = errno;
        ::close(fd);
        ::unlink(path);
        errno = error;
        return nullptr;
    }
    static const uint8_t zeros[kHeaderSize] = {};
    std::fwrite(zeros, 1, sizeof zeros, writer->m_file);
    std::memcpy(writer->m_indexPath, path, length);
    std::memcpy(writer->m_indexPath + length, ".idx", 5);
    // A side file left by an earlier recording under the same name would mix into this index.
    ::unlink(writer->m_indexPath);
    return writer.release();
}

std::string CAviWriter::filePath() const
{
    const size_t length = std::strlen(m_indexPath);
    return std::string(m_indexPath, length >= 4 ? length - 4 : 0);
}

void CAviWriter::keepError(int error)
{
    if (m_writeError == 0)
        m_writeError = errorOr(error);
}

bool CAviWriter::put(const void* data, size_t size)
{
    errno = 0;
    if (std::fwrite(data, 1, size, m_file) == size)
        return true;
    keepError(errno);
    return false;
}

bool CAviWriter::putAt(const void* data, size_t size, off_t offset)
{
    const int fd = ::fileno(m_file);
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        errno = 0;
        const ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            keepError(n == 0 ? ENOSPC : errno);
            return false;
        }
        bytes += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

bool CAviWriter::syncNow()
{
    const SyncCall sync = g_sync.load();
    errno = 0;
    const int fd = ::fileno(m_file);
    if ((sync ? sync(fd) : ::fdatasync(fd)) == 0)
        return true;
    keepError(errno);
    return false;
}

void CAviWriter::askSync()
{
    {
        std::lock_guard<std::mutex> lock(m_syncMutex);
        m_syncDue = true;
    }
    if (m_syncThread.joinable()) {
        m_syncWake.notify_one();
        return;
    }
    try {
        m_syncThread = std::thread([this] { syncLoop(); });
    } catch (const std::system_error& error) {
        // Without its thread the recording cannot be kept on the disk as it goes: it ends as
        // one whose write failed.
        std::lock_guard<std::mutex> lock(m_syncMutex);
        m_syncDue = false;
        keepError(error.code().value() != 0 ? error.code().value() : EAGAIN);
    }
}

void CAviWriter::syncLoop()
{
    const int fd = ::fileno(m_file);
    std::unique_lock<std::mutex> lock(m_syncMutex);
    for (;;) {
        m_syncWake.wait(lock, [this] { return m_syncDue || m_syncEnd; });
        if (!m_syncDue)
            return;
        m_syncDue = false;
        lock.unlock();
        const SyncCall sync = g_sync.load();
        errno = 0;
        const int result = sync ? sync(fd) : ::fdatasync(fd);
        const int error = errorOr(errno);
        lock.lock();
        if (result != 0 && m_syncError.load() == 0)
            m_syncError.store(error);
    }
}

void CAviWriter::endSyncThread()
{
    if (!m_syncThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_syncMutex);
        m_syncEnd = true;
    }
    m_syncWake.notify_one();
    m_syncThread.join();
    if (const int error = m_syncError.load())
        keepError(error);
}

void CAviWriter::appendChunk(const char* id, uint32_t flags, const uint8_t* prefix, size_t prefixSize,
                             const uint8_t* payload, size_t payloadSize)
{
    // After a failed write the file ends where the disk stopped taking it.
    if (m_writeError != 0)
        return;
    const uint32_t size = uint32_t(prefixSize + payloadSize);
    uint8_t head[8];
    std::memcpy(head, id, 4);
    putLe32(head + 4, size);
    // An odd-sized chunk is followed by its pad byte, so that the next one starts at an even offset.
    if (!put(head, sizeof head) || (prefixSize && !put(prefix, prefixSize)) ||
        (payloadSize && !put(payload, payloadSize)) || (riffPadBytes(size) && !put(&kRiffPad, 1)))
        return;

    uint8_t* entry = m_index.get() + size_t(m_entries) * kIndexEntrySize;
    std::memcpy(entry, id, 4);
    putLe32(entry + 4, flags);
    putLe32(entry + 8, m_offset);
    putLe32(entry + 12, size);
    m_offset += uint32_t(riffChunkSpan(size));
    if (++m_entries == int32_t(kIndexEntries))
        spillIndex();
}

void CAviWriter::spillIndex()
{
    const size_t bytes = size_t(m_entries) * kIndexEntrySize;
    m_entries = 0;
    if (m_writeError != 0)
        return;
    errno = 0;
    if (m_sideFd < 0) {
        // A new file of its own, as the recording's: nothing at the name is written through.
        m_sideFd = ::open(m_indexPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_sideFd < 0) {
            keepError(errno);
            return;
        }
    }
    const uint8_t* p = m_index.get();
    size_t left = bytes;
    while (left > 0) {
        errno = 0;
        const ssize_t n = ::write(m_sideFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            keepError(n == 0 ? ENOSPC : errno);
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

int CAviWriter::writeFrame(CAviWriter* writer, const uint8_t* data, int length, const AviFrameInfo& frame)
{
    if (!writer || !data || length <= int(kPrivateKeyHeaderSize))
        return -1;
    // A push to the disk that failed on the writer's thread ends the recording as a failed write.
    if (const int error = writer->m_syncError.load())
        writer->keepError(error);
    const bool video = frame.type == kAviFrameVideo;
    const bool key = video && frame.subType == 0;
    if (key) {
        writer->m_videoSeen = 1;
        writer->m_frameRate = data[5] & 0x1F;
        writer->m_width = data[6] * 8;
        writer->m_height = data[7] * 8;
    }
    // Nothing is written before the first key picture: a player could not decode it.
    if (!writer->m_videoSeen)
        return -1;
    if (key) {
        uint8_t prefix[8] = {0x00, 0x00, 0x00, 0xFD};
        std::memcpy(prefix + 4, data + 8, 4); // the clock word
        writer->appendChunk("00dc", kKeyFrameFlag, prefix, sizeof prefix, data + kPrivateKeyHeaderSize,
                            size_t(length) - kPrivateKeyHeaderSize);
        ++writer->m_videoFrames;
    } else if (video) {
        writer->appendChunk("00dc", 0, nullptr, 0, data + kPrivateHeaderSize,
                            size_t(length) - kPrivateHeaderSize);
        ++writer->m_videoFrames;
    } else if (frame.type == kAviFrameAudio) {
        // The audio buffer holds one chunk's samples; a longer frame is cut to it.
        size_t count = size_t(length) - kPrivateHeaderSize;
        if (count > kAudioSamples)
            count = kAudioSamples;
        int bytes = 0;
        alawToPcm16(data + kPrivateHeaderSize, writer->m_audio, int(count), &bytes);
        writer->m_audioSeen = 1;
        writer->m_audioBits = frame.audioBits;
        writer->m_audioRate = frame.audioRate;
        writer->appendChunk("01wb", 0, nullptr, 0, reinterpret_cast<const uint8_t*>(writer->m_audio),
                            size_t(bytes));
    } else {
        writer->appendChunk("00dc", 0, nullptr, 0, data, size_t(length));
    }
    if (!writer->m_headerWritten ||
        std::chrono::steady_clock::now() - writer->m_lastRefresh >= writer->m_headerRefresh)
        writer->refreshHeader();
    return 0;
}

void buildAviHeader(const AviHeaderFacts& facts, uint32_t fileSize, uint32_t indexBytes, uint8_t* header)
{
    const bool audio = facts.audio;
    const uint32_t fps = uint32_t(facts.frameRate);
    const uint32_t w = uint32_t(facts.width);
    const uint32_t h = uint32_t(facts.height);
    const uint32_t frames = uint32_t(facts.videoFrames);
    std::memset(header, 0, kAviHeaderSize);
    RiffBlock b(header, kAviHeaderSize);
    b.fourcc("RIFF");
    b.u32(fileSize + indexBytes);
    b.fourcc("AVI ");
    b.fourcc("LIST");
    b.u32(audio ? kHeaderListAudio : kHeaderListNoAudio);
    b.fourcc("hdrl");

    b.fourcc("avih");
    b.u32(kMainHeaderSize);
    b.u32(fps ? 1000000u / fps : 0);
    b.u32(kMaxBytesPerSecond);
    b.u32(0);
    b.u32(kMainFlags);
    b.u32(frames);
    b.u32(0);
    b.u32(audio ? 2 : 1);
    b.u32(kSuggestedBuffer);
    b.u32(w);
    b.u32(h);
    for (int n = 0; n < 4; ++n)
        b.u32(0);

    b.fourcc("LIST");
    b.u32(kVideoListSize);
    b.fourcc("strl");
    b.fourcc("strh");
    b.u32(kStreamHeaderSize);
    b.fourcc("vids");
    b.fourcc("H264");
    b.u32(0); // flags
    b.u16(0); // priority
    b.u16(0); // language
    b.u32(0); // initial frames
    b.u32(kRateScale);
    b.u32(fps == 30 ? kNtscRate : fps * kRateScale);
    b.u32(0); // start
    b.u32(frames);
    b.u32(kSuggestedBuffer);
    b.u32(0xFFFFFFFFu); // quality -1
    b.u32(0);           // sample size
    b.u16(0);
    b.u16(0);
    b.u16(uint16_t(w));
    b.u16(uint16_t(h));
    b.fourcc("strf");
    b.u32(kBitmapHeaderSize);
    b.u32(kBitmapHeaderSize);
    b.u32(w);
    b.u32(h);
    b.u16(1);
    b.u16(24);
    b.fourcc("H264");
    b.u32(w * h * 3);
    b.u32(0);
    b.u32(0);
    b.u32(0);
    b.u32(0);

    if (audio) {
        b.fourcc("LIST");
        b.u32(kAudioListSize);
        b.fourcc("strl");
        b.fourcc("strh");
        b.u32(kStreamHeaderSize);
        b.fourcc("auds");
        b.u32(1); // handler
        b.u32(0); // flags
        b.u16(0);
        b.u16(0);
        b.u32(0); // initial frames
        b.u32(kAudioScale);
        b.u32(kAudioRate);
        b.u32(0); // start
        b.u32(kAudioLength);
        b.u32(kAudioBuffer);
        b.u32(0xFFFFFFFFu);
        b.u32(2); // sample size
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.fourcc("strf");
        b.u32(kWaveFormatSize);
        b.u16(1); // PCM
        b.u16(1); // one channel
        b.u32(uint32_t(facts.audioRate));
        b.u32(uint32_t(kPcmBlockAlign) * uint32_t(facts.audioRate));
        b.u16(kPcmBlockAlign);
        b.u16(16);
    }

    const uint32_t junk = uint32_t(b.position());
    b.fourcc("JUNK");
    b.u32(kMoviList - 8 - junk);
    b.seek(kMoviList);
    b.fourcc("LIST");
    b.u32(fileSize - (kMoviList + 8));
    b.fourcc("movi");
}

void CAviWriter::buildHeader(uint8_t* header, uint32_t fileSize, uint32_t indexBytes) const
{
    AviHeaderFacts facts;
    facts.frameRate = m_frameRate;
    facts.width = m_width;
    facts.height = m_height;
    facts.videoFrames = m_videoFrames;
    facts.audio = m_audioSeen != 0;
    facts.audioRate = m_audioRate;
    buildAviHeader(facts, fileSize, indexBytes, header);
}

void CAviWriter::setNote(const std::string& note)
{
    m_note = note.substr(0, kNoteSize);
}

void CAviWriter::refreshHeader()
{
    m_lastRefresh = std::chrono::steady_clock::now();
    // The chunks reach the file before a header that counts them; a flush the disk did not take
    // is a failed write like any other, and close() writes the header of what is there.
    errno = 0;
    if (m_writeError != 0 || std::fflush(m_file) != 0) {
        keepError(errno);
        return;
    }
    if (!putRunningHeader())
        return;
    m_headerWritten = true;
    askSync();
}

bool CAviWriter::putRunningHeader()
{
    const uint32_t dataEnd = kMoviList + 8 + m_offset - 4;
    uint8_t header[kHeaderSize];
    buildHeader(header, dataEnd, 0);
    if (!m_note.empty())
        putAviNote(header, m_note, 0);
    return putAt(header, kHeaderSize, 0);
}

int CAviWriter::close(CAviWriter* writer, int* error)
{
    if (error)
        *error = 0;
    if (!writer)
        return -1;
    std::unique_ptr<CAviWriter> owned(writer);
    writer->endSyncThread();
    std::FILE* file = writer->m_file;
    if (writer->m_writeError != 0) {
        // What the disk did not take is dropped, so that the header goes in over the first
        // bytes, which the disk holds already.
        __fpurge(file);
        std::clearerr(file);
    }
    const auto finish = [&](bool written) {
        // A file that could not be finished keeps a header of its whole chunks, and its note, so
        // that it plays and the next start's repair finishes and lists it.
        if (!written && writer->m_headerWritten)
            writer->putRunningHeader();
        // The side file goes with the close, whether the index got into the file or not: the
        // repair rebuilds an index from the chunks.
        if (writer->m_sideFd >= 0) {
            ::close(writer->m_sideFd);
            writer->m_sideFd = -1;
            ::unlink(writer->m_indexPath);
        }
        errno = 0;
        writer->m_file = nullptr;
        if (std::fclose(file) != 0)
            writer->keepError(errno);
        if (error)
            *error = writer->m_writeError;
        return written && writer->m_writeError == 0 ? 0 : -1;
    };
    if (writer->m_frameRate == 0)
        return finish(false);

    uint32_t indexBytes = uint32_t(writer->m_entries) * uint32_t(kIndexEntrySize);
    const int side = writer->m_sideFd;
    uint64_t sideBytes = 0;
    if (side >= 0) {
        struct stat st
        {
        };
        if (::fstat(side, &st) != 0) {
            writer->keepError(errno);
            return finish(false);
        }
        sideBytes = uint64_t(st.st_size);
        indexBytes += uint32_t(sideBytes);
    }

    // The data part ends even (its chunks are padded; a file cut by an earlier writer may not
    // be), then the index behind it.
    errno = 0;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        writer->keepError(errno);
        return finish(false);
    }
    uint32_t fileSize = uint32_t(std::ftell(file));
    if (fileSize & 1) {
        const uint8_t zero = 0;
        if (!writer->put(&zero, 1))
            return finish(false);
        ++fileSize;
    }
    uint8_t head[8];
    std::memcpy(head, "idx1", 4);
    putLe32(head + 4, indexBytes);
    if (!writer->put(head, sizeof head))
        return finish(false);
    if (side >= 0) {
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kIndexCopyBlock]);
        if (!block) {
            writer->keepError(ENOMEM);
            return finish(false);
        }
        for (uint64_t at = 0; at < sideBytes;) {
            const ssize_t n = ::pread(side, block.get(),
                                      size_t(std::min<uint64_t>(kIndexCopyBlock, sideBytes - at)), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writer->keepError(n == 0 ? EIO : errno);
                return finish(false);
            }
            if (!writer->put(block.get(), size_t(n)))
                return finish(false);
            at += uint64_t(n);
        }
    }
    static const uint8_t trailer[16] = {};
    errno = 0;
    if (!writer->put(writer->m_index.get(), size_t(writer->m_entries) * kIndexEntrySize) ||
        !writer->put(trailer, sizeof trailer))
        return finish(false);
    if (std::fflush(file) != 0) {
        writer->keepError(errno);
        return finish(false);
    }
    const std::string path = writer->filePath();
    const CloseStepCall step = g_closeStep.load();
    if (step)
        step(path.c_str(), CloseStep::IndexWritten);

    // The header that counts the index keeps the note until both are on the disk: a recording
    // killed before is finished and listed by the next start's repair.
    uint8_t header[kHeaderSize];
    writer->buildHeader(header, fileSize, indexBytes);
    bool written = true;
    if (!writer->m_note.empty()) {
        uint8_t noted[kHeaderSize];
        std::memcpy(noted, header, kHeaderSize);
        putAviNote(noted, writer->m_note, int64_t(std::time(nullptr)));
        written = writer->putAt(noted, kHeaderSize, 0) && writer->syncNow();
        if (written && step)
            step(path.c_str(), CloseStep::HeaderWithNote);
    }
    // A note kept after the close leaves the file once the recording's row is in.
    if (!writer->m_keepNote || writer->m_note.empty()) {
        written = written && writer->putAt(header, kHeaderSize, 0) && writer->syncNow();
        if (written && step)
            step(path.c_str(), CloseStep::HeaderWithoutNote);
    }
    return finish(written);
}

} // namespace pelko::media
