#include "core/media/AviRepair.h"

#include "core/media/AviLayout.h"
#include "core/media/RiffBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pelko::media {

namespace {

constexpr uint8_t kKeyLead[4] = {0x00, 0x00, 0x00, 0xFD};
constexpr uint32_t kKeyFlag = 0x10;
constexpr int32_t kUnknownFrameRate = 25;   // of a file whose header was never written
constexpr int32_t kUnknownAudioRate = 8000; // G.711's, when the header never told it

struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads or writes all of size bytes at at, as pread or pwrite (io) take them.
template <typename Buffer, typename Io> bool transferAll(int fd, uint64_t at, Buffer* p, size_t size, Io io)
{
    while (size > 0) {
        const ssize_t n = io(fd, p, size, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        at += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

bool readAll(int fd, uint64_t at, void* out, size_t size)
{
    return transferAll(fd, at, static_cast<uint8_t*>(out), size, ::pread);
}

bool writeAll(int fd, uint64_t at, const void* data, size_t size)
{
    return transferAll(fd, at, static_cast<const uint8_t*>(data), size, ::pwrite);
}

bool code(const uint8_t* p, const char* c)
{
    return std::memcmp(p, c, 4) == 0;
}

// The writer's header: the codes and sizes of its fixed layout.
bool isWriterHeader(const uint8_t* h)
{
    const uint32_t list = getLe32(h + 16);
    return code(h, "RIFF") && code(h + 8, "AVI ") && code(h + 12, "LIST") && (list == 192 || list == 292) &&
           code(h + 20, "hdrl") && code(h + 24, "avih") && getLe32(h + 28) == 56 && code(h + 88, "LIST") &&
           code(h + 100, "strh") && code(h + 108, "vids") && code(h + 20 + list, "JUNK") &&
           code(h + kAviMoviList, "LIST") && code(h + kAviMoviList + 8, "movi");
}

bool allZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i])
            return false;
    }
    return true;
}

// Reads the bits of an H.264 parameter set, its emulation prevention bytes taken out.
class Bits
{
public:
    Bits(const uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            if (i >= 2 && data[i] == 3 && data[i - 1] == 0 && data[i - 2] == 0)
                continue;
            m_bytes.push_back(data[i]);
        }
    }
    uint32_t bit()
    {
        if (m_at >= m_bytes.size() * 8) {
            m_over = true;
            return 0;
        }
        const uint32_t b = (m_bytes[m_at / 8] >> (7 - m_at % 8)) & 1;
        ++m_at;
        return b;
    }
    uint32_t bits(int n)
    {
        uint32_t v = 0;
        while (n-- > 0)
            v = v << 1 | bit();
        return v;
    }
    uint32_t ue()
    {
        int zeros = 0;
        while (bit() == 0 && !m_over && zeros < 32)
            ++zeros;
        return zeros >= 32 ? 0 : (uint32_t(1) << zeros) - 1 + bits(zeros);
    }
    int32_t se()
    {
        const uint32_t v = ue();
        return (v & 1) ? int32_t((v + 1) / 2) : -int32_t(v / 2);
    }
    bool over() const { return m_over; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_over = false;
};

// The picture size an H.264 sequence parameter set (the bytes after its NAL header) gives.
bool spsPictureSize(const uint8_t* sps, size_t size, int32_t* width, int32_t* height)
{
    Bits b(sps, size);
    const uint32_t profile = b.bits(8);
    b.bits(16); // constraint flags, level
    b.ue();     // set id
    uint32_t chroma = 1;
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 ||
        profile == 83 || profile == 86 || profile == 118 || profile == 128 || profile == 138 ||
        profile == 139 || profile == 134) {
        chroma = b.ue();
        if (chroma == 3)
            b.bit();
        b.ue();
        b.ue();
        b.bit();
        if (b.bit()) {
            for (int i = 0; i < (chroma == 3 ? 12 : 8); ++i) {
                if (!b.bit())
                    continue;
                int last = 8, next = 8;
                for (int j = 0; j < (i < 6 ? 16 : 64) && next != 0; ++j) {
                    next = (last + b.se() + 256) % 256;
                    last = next == 0 ? last : next;
                }
            }
        }
    }
    b.ue(); // log2 of the frame number range
    const uint32_t pocType = b.ue();
    if (pocType == 0) {
        b.ue();
    } else if (pocType == 1) {
        b.bit();
        b.se();
        b.se();
        const uint32_t cycle = b.ue();
        for (uint32_t i = 0; i < cycle && i < 256; ++i)
            b.se();
    }
    b.ue();  // reference frames
    b.bit(); // gaps allowed
    const uint32_t widthMbs = b.ue() + 1;
    const uint32_t heightUnits = b.ue() + 1;
    const uint32_t frameOnly = b.bit();
    if (!frameOnly)
        b.bit();
    b.bit(); // direct 8x8 inference
    uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (b.bit()) {
        cropLeft = b.ue();
        cropRight = b.ue();
        cropTop = b.ue();
        cropBottom = b.ue();
    }
    if (b.over() || widthMbs > 1024 || heightUnits > 1024)
        return false;
    const uint32_t cropX = chroma == 1 || chroma == 2 ? 2 : 1;
    const uint32_t cropY = (chroma == 1 ? 2 : 1) * (2 - frameOnly);
    const int64_t w = int64_t(widthMbs) * 16 - int64_t(cropX) * (cropLeft + cropRight);
    const int64_t h = int64_t(heightUnits) * 16 * (2 - frameOnly) - int64_t(cropY) * (cropTop + cropBottom);
    if (w <= 0 || h <= 0)
        return false;
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}

// The picture size of the first key picture's parameter set: a file whose header was never
// written tells it nowhere else.
bool keyPictureSize(int fd, uint64_t payloadAt, uint32_t payloadSize, int32_t* width, int32_t* height)
{
    std::vector<uint8_t> data(std::min<uint32_t>(payloadSize, 4096));
    if (data.empty() || !readAll(fd, payloadAt, data.data(), data.size()))
        return false;
    for (size_t i = 0; i + 4 < data.size(); ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == 7) {
            size_t end = i + 4;
            while (end + 2 < data.size() && !(data[end] == 0 && data[end + 1] == 0 && data[end + 2] <= 1))
                ++end;
            return spsPictureSize(data.data() + i + 4, end - (i + 4), width, height);
        }
    }
    return false;
}

AviRepairOutcome failed(AviRepairOutcome out, const char* reason)
{
    out.result = AviRepairResult::Failed;
    out.reason = reason;
    return out;
}

} // namespace

AviRepairOutcome finishCutRecording(const std::string& path)
{
    AviRepairOutcome out;
    Fd file;
    file.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        out.reason = std::strerror(errno);
        return out;
    }
    const int fd = file.fd;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.reason = "not a regular file";
        return out;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        out.result = AviRepairResult::Busy;
        return out;
    }
    const uint64_t size = uint64_t(st.st_size);
    uint8_t header[kAviHeaderSize];
    uint8_t first[12];
    if (size < kAviFirstChunk + sizeof first || !readAll(fd, 0, header, sizeof header) ||
        !readAll(fd, kAviFirstChunk, first, sizeof first))
        return out;
    const bool written = isWriterHeader(header);
    // The first chunk is always the key picture, its clock word behind the writer's lead bytes.
    if ((!written && !allZero(header, sizeof header)) || !code(first, "00dc") || getLe32(first + 4) < 8 ||
        std::memcmp(first + 8, kKeyLead, 4) != 0)
        return out;
    if (written)
        readAviNote(header, &out.note, &out.cutAt);

    if (written) {
        // Finished: the index right behind the data the header counts, and nothing after it.
        const uint64_t indexAt = uint64_t(kAviMoviList) + 8 + getLe32(header + kAviMoviList + 4);
        uint8_t head[8];
        if (indexAt + 8 <= size && readAll(fd, indexAt, head, sizeof head) && code(head, "idx1") &&
            indexAt + 8 + getLe32(head + 4) + 16 == size) {
            out.result = AviRepairResult::Whole;
            out.fileSize = size;
            out.videoFrames = int32_t(getLe32(header + 48));
            return out;
        }
    }
    if (size > UINT32_MAX)
        return failed(out, "larger than an AVI file of the writer can be");

    AviHeaderFacts facts;
    if (written) {
        const uint32_t rate = getLe32(header + 132);
        facts.frameRate = rate == 29970 ? 30 : int32_t(rate / 1000);
        facts.width = int32_t(getLe32(header + 64));
        facts.height = int32_t(getLe32(header + 68));
        facts.audio = getLe32(header + 16) == 292;
        facts.audioRate = facts.audio ? int32_t(getLe32(header + 300)) : 0;
    }
    if (facts.frameRate <= 0)
        facts.frameRate = kUnknownFrameRate;
    // The key picture's chunk: the lead bytes and the clock word, then the picture.
    if ((facts.width <= 0 || facts.height <= 0) &&
        !keyPictureSize(fd, kAviFirstChunk + 16, getLe32(first + 4) - 8, &facts.width, &facts.height))
        facts.width = facts.height = 0;

    // The chunks one after another (the writer adds no pad byte); the first that is not whole, or
    // not one of the writer's, ends the data.
    std::vector<uint8_t> index;
    uint64_t at = kAviFirstChunk;
    uint32_t offset = 4;
    uint32_t chunks = 0;
    while (at + 8 <= size) {
        uint8_t head[12];
        if (!readAll(fd, at, head, 8))
            return failed(out, "cannot read");
        const bool video = code(head, "00dc");
        if (!video && !code(head, "01wb"))
            break;
        const uint32_t chunkSize = getLe32(head + 4);
        if (at + 8 + chunkSize > size)
            break;
        if (++chunks > kAviRepairMaxChunks)
            return failed(out, "too many chunks");
        bool key = false;
        if (video) {
            ++facts.videoFrames;
            key =
                chunkSize >= 8 && readAll(fd, at + 8, head + 8, 4) && std::memcmp(head + 8, kKeyLead, 4) == 0;
        } else if (!facts.audio) {
            facts.audio = true;
            facts.audioRate = kUnknownAudioRate;
        }
        uint8_t entry[16];
        std::memcpy(entry, head, 4);
        putLe32(entry + 4, key ? kKeyFlag : 0);
        putLe32(entry + 8, offset);
        putLe32(entry + 12, chunkSize);
        index.insert(index.end(), entry, entry + sizeof entry);
        offset += chunkSize + 8;
        at += 8 + uint64_t(chunkSize);
    }
    if (facts.videoFrames == 0)
        return failed(out, "no whole picture");

    out.cutAt = int64_t(st.st_mtim.tv_sec);
    // What follows the last whole chunk (a chunk cut short) goes; the data part ends even, as the
    // writer's close() makes it.
    uint64_t dataEnd = at;
    if (::ftruncate(fd, off_t(dataEnd)) != 0)
        return failed(out, "cannot cut the torn chunk");
    if (dataEnd & 1) {
        const uint8_t zero = 0;
        if (!writeAll(fd, dataEnd, &zero, 1))
            return failed(out, "cannot write");
        ++dataEnd;
    }
    const uint32_t indexBytes = uint32_t(index.size());
    std::vector<uint8_t> tail(8 + index.size() + 16, 0);
    std::memcpy(tail.data(), "idx1", 4);
    putLe32(tail.data() + 4, indexBytes);
    if (!index.empty())
        std::memcpy(tail.data() + 8, index.data(), index.size());
    std::vector<uint8_t> fresh(kAviHeaderSize, 0);
    buildAviHeader(facts, uint32_t(dataEnd), indexBytes, fresh.data());
    // The note stays in a file finished here, with the time it was found cut, so that the file
    // can still be indexed should that not happen now.
    if (!out.note.empty())
        putAviNote(fresh.data(), out.note, out.cutAt);
    // The index first: a repair cut short leaves a file that is repaired again.
    if (!writeAll(fd, dataEnd, tail.data(), tail.size()) || ::fdatasync(fd) != 0 ||
        !writeAll(fd, 0, fresh.data(), fresh.size()) || ::fdatasync(fd) != 0)
        return failed(out, "cannot write");
    ::unlink((path + ".idx").c_str());
    out.result = AviRepairResult::Repaired;
    out.videoFrames = facts.videoFrames;
    out.fileSize = dataEnd + tail.size();
    return out;
}

} // namespace pelko::media
