#include "core/media/AviRepair.h"

#include "core/media/AviLayout.h"
#include "core/media/RiffBytes.h"
#include "platform/sweep/Sweep.h"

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

AviRepairOutcome notOurs(AviRepairOutcome out, const char* reason)
{
    out.result = AviRepairResult::NotOurs;
    out.reason = reason;
    return out;
}

// Why the repair may not write a file, null when it may: only a regular file of this program's
// user that has one name. Through a second name (a hard link put into a record folder) a repair
// would write into a file that lives elsewhere as well.
const char* notOwnFile(const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (st.st_nlink != 1)
        return "a file of more than one name";
    if (st.st_uid != ::geteuid())
        return "a file of another user";
    return nullptr;
}

constexpr uint64_t kNowhere = UINT64_MAX;

// Reads the file through one block kept in memory: chunk heads lie close together, and the search
// for the next whole chunk reads on from where it was.
class FileWindow
{
public:
    FileWindow(int fd, uint64_t size) : m_fd(fd), m_size(size), m_block(kBlock) {}

    uint64_t size() const { return m_size; }
    // Whether a read failed for another reason than the end of the file.
    bool failed() const { return m_failed; }

    // n bytes at at; false past the end of the file, or when the disk does not give them.
    bool read(uint64_t at, void* out, size_t n)
    {
        if (at > m_size || n > m_size - at)
            return false;
        if (n > kBlock) {
            m_failed = m_failed || !readAll(m_fd, at, out, n);
            return !m_failed;
        }
        if ((at < m_at || at + n > m_at + m_have) && !fill(at))
            return false;
        std::memcpy(out, m_block.data() + (at - m_at), n);
        return true;
    }

    // Where the next code of a chunk of the writer's ("00dc", "01wb") begins at or after from.
    uint64_t findCode(uint64_t from)
    {
        while (from + 8 <= m_size) {
            if (!fill(from))
                return kNowhere;
            const uint8_t* p = m_block.data();
            for (size_t i = 0; i + 4 <= m_have; ++i) {
                if (p[i] == '0' && (code(p + i, "00dc") || code(p + i, "01wb")))
                    return from + i;
            }
            from += m_have - 3;
        }
        return kNowhere;
    }

private:
    static constexpr size_t kBlock = 16384;

    bool fill(uint64_t at)
    {
        m_at = at;
        m_have = size_t(std::min<uint64_t>(kBlock, m_size - at));
        if (readAll(m_fd, at, m_block.data(), m_have))
            return true;
        m_have = 0;
        m_failed = true;
        return false;
    }

    int m_fd;
    uint64_t m_size;
    std::vector<uint8_t> m_block;
    uint64_t m_at = 0;
    size_t m_have = 0;
    bool m_failed = false;
};

// A chunk head as read.
struct Head
{
    bool ours = false;  // "00dc" or "01wb"
    bool video = false; // "00dc"
    bool index = false; // "idx1"
    bool whole = false; // ours, and its data ends inside the file
    uint32_t size = 0;
};

Head headAt(FileWindow& file, uint64_t at)
{
    Head h;
    uint8_t b[8];
    if (!file.read(at, b, sizeof b))
        return h;
    h.video = code(b, "00dc");
    h.ours = h.video || code(b, "01wb");
    h.index = code(b, "idx1");
    h.size = getLe32(b + 4);
    h.whole = h.ours && at + 8 + uint64_t(h.size) <= file.size();
    return h;
}

// Where the chunk behind the whole one at at begins: after its data, and after the pad byte that
// follows odd data in the files of writers that pad (earlier ones did not; a chunk's code never
// begins with a zero byte).
uint64_t nextChunk(FileWindow& file, uint64_t at, uint32_t size)
{
    const uint64_t end = at + 8 + size;
    uint8_t pad = 1;
    if (riffPadBytes(size) && file.read(end, &pad, 1) && pad == kRiffPad)
        return end + 1;
    return end;
}

// Whether what lies at at can follow a chunk: the end of the file, a head cut short, a chunk of
// the writer's (whole or cut short by the end of the file), or the index.
bool canFollow(FileWindow& file, uint64_t at)
{
    if (at + 8 > file.size())
        return true;
    const Head h = headAt(file, at);
    return h.ours || h.index;
}

// The first whole chunk of the writer's at or after from that what follows it can follow: where
// the chunks go on behind a damaged head. kNowhere when there is none.
uint64_t resync(FileWindow& file, uint64_t from)
{
    for (uint64_t at = file.findCode(from); at != kNowhere; at = file.findCode(at + 1)) {
        const Head h = headAt(file, at);
        if (h.whole && canFollow(file, nextChunk(file, at, h.size)))
            return at;
    }
    return kNowhere;
}

// Whether a whole picture chunk lies at or after from, taken as any player would that reads the
// chunks without an index: a picture code whose size fits in the file.
bool anyPictureFrom(FileWindow& file, uint64_t from)
{
    for (uint64_t at = file.findCode(from); at != kNowhere; at = file.findCode(at + 1)) {
        const Head h = headAt(file, at);
        if (h.video && h.whole)
            return true;
    }
    return false;
}

// What the chunks of a cut recording come to: its index and where its data ends.
struct ChunkScan
{
    std::vector<uint8_t> index;
    int32_t videoFrames = 0;
    bool audio = false;
    uint64_t dataEnd = 0;  // behind the last chunk kept, its pad included
    uint64_t tornAt = 0;   // a picture cut short by the end of the file that is kept: its head; 0: none
    uint32_t tornSize = 0; // the bytes of its data that made it
    int damaged = 0;       // damaged heads gone past
    const char* fault = nullptr;
};

// The smallest part of a picture cut short that is kept: more than a key picture's lead and clock.
constexpr uint32_t kTornPictureMin = 9;

// Reads the chunks from the first on. A chunk whose head is damaged is gone past: the chunks go on
// with the next whole one behind it. A picture cut short by the end of the file is kept with what
// of it made it where players show what there is of it: in a file without a header (they read it
// as the stream it holds) and where the data the header on disk counts (up to shownEnd) holds it
// whole (the header went to the disk, the picture's last blocks did not). Behind the data the
// header counts they pass it by, and it goes, as do an audio chunk cut short and what is no chunk
// at the end.
ChunkScan scanChunks(FileWindow& file, uint64_t shownEnd)
{
    ChunkScan scan;
    uint64_t at = kAviFirstChunk;
    scan.dataEnd = at;
    uint32_t chunks = 0;
    const auto keep = [&](uint64_t head, bool video, uint32_t size) {
        if (++chunks > kAviRepairMaxChunks) {
            scan.fault = "too many chunks";
            return false;
        }
        bool key = false;
        uint8_t lead[4];
        if (video) {
            ++scan.videoFrames;
            key = size >= 8 && file.read(head + 8, lead, 4) && std::memcmp(lead, kKeyLead, 4) == 0;
        } else {
            scan.audio = true;
        }
        uint8_t entry[16];
        std::memcpy(entry, video ? "00dc" : "01wb", 4);
        putLe32(entry + 4, key ? kKeyFlag : 0);
        putLe32(entry + 8, uint32_t(head - (kAviMoviList + 8)));
        putLe32(entry + 12, size);
        scan.index.insert(scan.index.end(), entry, entry + sizeof entry);
        return true;
    };
    while (at + 8 <= file.size() && !file.failed()) {
        const Head h = headAt(file, at);
        if (h.index)
            break; // an index written before: the data ends at it
        uint64_t next = 0;
        if (h.whole) {
            next = nextChunk(file, at, h.size);
            if (canFollow(file, next)) {
                if (!keep(at, h.video, h.size))
                    return scan;
                at = scan.dataEnd = next;
                continue;
            }
        }
        // A damaged head (or what it is the head of): reading goes on at the next whole chunk.
        const uint64_t found = resync(file, at + 1);
        if (found != kNowhere && (!h.whole || found < next)) {
            ++scan.damaged;
            at = found;
            continue;
        }
        if (h.whole) {
            // Whole, and nothing readable behind it.
            if (!keep(at, h.video, h.size))
                return scan;
            at = scan.dataEnd = next;
            continue;
        }
        if (h.video && file.size() - (at + 8) >= kTornPictureMin && at + 8 + uint64_t(h.size) <= shownEnd) {
            scan.tornAt = at;
            scan.tornSize = uint32_t(file.size() - (at + 8));
            if (!keep(at, true, scan.tornSize))
                return scan;
            scan.dataEnd = file.size();
        } else if (!h.ours && anyPictureFrom(file, at)) {
            scan.fault = "a picture lies behind what cannot be read";
        }
        break;
    }
    if (file.failed())
        scan.fault = "cannot read";
    return scan;
}

// What the first bytes of a file say.
enum class Form
{
    NotOurs,
    Whole,
    Unfinished,
};

// Looks at the header block and the first chunk: whether the file is a recording of the writer's
// and whether it was finished. out gets the note and, of a finished file, its size and frames.
Form formOf(int fd, uint64_t size, uint8_t* header, bool* written, AviRepairOutcome* out)
{
    uint8_t first[12];
    if (size < kAviFirstChunk + sizeof first || !readAll(fd, 0, header, kAviHeaderSize) ||
        !readAll(fd, kAviFirstChunk, first, sizeof first)) {
        out->reason = "not a recording";
        return Form::NotOurs;
    }
    *written = isWriterHeader(header);
    // The first chunk is always the key picture, its clock word behind the writer's lead bytes.
    if ((!*written && !allZero(header, kAviHeaderSize)) || !code(first, "00dc") || getLe32(first + 4) < 8 ||
        std::memcmp(first + 8, kKeyLead, 4) != 0) {
        out->reason = "not a recording";
        return Form::NotOurs;
    }
    const bool noted = *written && readAviNote(header, &out->note, &out->cutAt);
    if (*written) {
        // Finished: the index right behind the data the header counts, and nothing after it.
        const uint64_t indexAt = uint64_t(kAviMoviList) + 8 + getLe32(header + kAviMoviList + 4);
        uint8_t head[8];
        if (indexAt + 8 <= size && readAll(fd, indexAt, head, sizeof head) && code(head, "idx1") &&
            indexAt + 8 + getLe32(head + 4) + 16 == size) {
            out->fileSize = size;
            out->videoFrames = int32_t(getLe32(header + 48));
            return Form::Whole;
        }
    }
    // Of an unfinished file with a header, the writer's note tells that this program wrote it;
    // the older writers wrote none (and no header either).
    if (*written && !noted) {
        out->reason = "no note of the writer";
        return Form::NotOurs;
    }
    return Form::Unfinished;
}

} // namespace

AviRepairOutcome finishCutRecording(const std::string& path)
{
    AviRepairOutcome out;
    // The name is looked at before it is opened, and the file opened again after.
    struct stat named
    {
    };
    if (::lstat(path.c_str(), &named) != 0)
        return notOurs(out, std::strerror(errno));
    if (const char* why = notOwnFile(named))
        return notOurs(out, why);
    Fd file;
    file.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        return notOurs(out, std::strerror(errno));
    const int fd = file.fd;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return notOurs(out, std::strerror(errno));
    if (st.st_dev != named.st_dev || st.st_ino != named.st_ino)
        return notOurs(out, "replaced while looked at");
    if (const char* why = notOwnFile(st))
        return notOurs(out, why);

    uint8_t header[kAviHeaderSize];
    bool written = false;
    Form form = formOf(fd, uint64_t(st.st_size), header, &written, &out);
    if (form == Form::Whole)
        out.result = AviRepairResult::Whole;
    if (form != Form::Unfinished)
        return out;
    // Locked only now: the writer locks its file before it writes the first chunk, so a file it
    // has just made is never locked away from it here.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        out.result = AviRepairResult::Busy;
        return out;
    }
    // Looked at again as it is now that nobody else writes it.
    out = AviRepairOutcome();
    if (::fstat(fd, &st) != 0)
        return failed(out, "cannot read");
    if (const char* why = notOwnFile(st))
        return notOurs(out, why);
    form = formOf(fd, uint64_t(st.st_size), header, &written, &out);
    if (form == Form::Whole)
        out.result = AviRepairResult::Whole;
    if (form != Form::Unfinished)
        return out;
    const uint64_t size = uint64_t(st.st_size);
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
    uint8_t first[8];
    // The key picture's chunk: the lead bytes and the clock word, then the picture.
    if ((facts.width <= 0 || facts.height <= 0) &&
        (!readAll(fd, kAviFirstChunk, first, sizeof first) ||
         !keyPictureSize(fd, kAviFirstChunk + 16, getLe32(first + 4) - 8, &facts.width, &facts.height)))
        facts.width = facts.height = 0;

    FileWindow window(fd, size);
    const ChunkScan scan = scanChunks(
        window, written ? uint64_t(kAviMoviList) + 8 + getLe32(header + kAviMoviList + 4) : UINT64_MAX);
    if (scan.fault)
        return failed(out, scan.fault);
    if (scan.videoFrames == 0)
        return failed(out, "no whole picture");
    facts.videoFrames = scan.videoFrames;
    if (scan.audio && !facts.audio) {
        facts.audio = true;
        facts.audioRate = kUnknownAudioRate;
    }

    out.cutAt = int64_t(st.st_mtim.tv_sec);
    // A picture cut short keeps what made it: its size becomes that.
    if (scan.tornAt != 0) {
        uint8_t tornSize[4];
        putLe32(tornSize, scan.tornSize);
        if (!writeAll(fd, scan.tornAt + 4, tornSize, sizeof tornSize))
            return failed(out, "cannot write");
    }
    // What follows the last chunk kept goes; the data part ends even, as the writer's close()
    // makes it.
    uint64_t dataEnd = scan.dataEnd;
    if (dataEnd < size && ::ftruncate(fd, off_t(dataEnd)) != 0)
        return failed(out, "cannot cut the torn chunk");
    if (dataEnd & 1) {
        if (!writeAll(fd, dataEnd, &kRiffPad, 1))
            return failed(out, "cannot write");
        ++dataEnd;
    }
    const uint32_t indexBytes = uint32_t(scan.index.size());
    std::vector<uint8_t> tail(8 + scan.index.size() + 16, 0);
    std::memcpy(tail.data(), "idx1", 4);
    putLe32(tail.data() + 4, indexBytes);
    if (!scan.index.empty())
        std::memcpy(tail.data() + 8, scan.index.data(), scan.index.size());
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
    // The writer's index side file goes, when it is one: a plain file of this user with one name.
    pelko::sweep::removeFile(path + ".idx", pelko::sweep::Take::OwnFile);
    out.result = AviRepairResult::Repaired;
    out.videoFrames = facts.videoFrames;
    out.fileSize = dataEnd + tail.size();
    return out;
}

bool dropAviNote(const std::string& path, std::string* reason)
{
    const auto refuse = [reason](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    Fd file;
    file.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        return refuse(std::strerror(errno));
    const int fd = file.fd;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return refuse(std::strerror(errno));
    if (const char* why = notOwnFile(st))
        return refuse(why);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse("still written");
    uint8_t header[kAviHeaderSize];
    bool written = false;
    AviRepairOutcome out;
    if (formOf(fd, uint64_t(st.st_size), header, &written, &out) != Form::Whole)
        return refuse("not a finished recording");
    std::string note;
    if (!readAviNote(header, &note, nullptr))
        return true; // nothing to take out
    // The note lies in the filler, which a header without it holds as zeros.
    const size_t at = size_t(getLe32(header + 16)) + 20 + 8;
    const size_t end = kAviMoviList;
    if (at >= end)
        return refuse("not a header of the writer's");
    std::memset(header + at, 0, end - at);
    if (!writeAll(fd, 0, header, kAviHeaderSize) || ::fdatasync(fd) != 0)
        return refuse(std::strerror(errno != 0 ? errno : EIO));
    return true;
}

EmptyRecordingOutcome removeEmptyRecording(const std::string& path)
{
    EmptyRecordingOutcome out;
    const auto refused = [&out](const std::string& why) {
        out.result = EmptyRecording::Refused;
        out.reason = why;
        return out;
    };
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Fd dir;
    dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0)
        return refused(std::strerror(errno));
    const sweep::Entry entry = sweep::look(dir.fd, name.c_str());
    if (!entry.found)
        return refused(std::strerror(entry.error));
    if (!S_ISREG(entry.mode) || entry.links != 1 || entry.owner != ::geteuid()) {
        out.result = EmptyRecording::NotOwn;
        return out;
    }
    Fd file;
    file.fd = ::openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        return refused(std::strerror(errno));
    struct stat st
    {
    };
    if (::fstat(file.fd, &st) != 0)
        return refused(std::strerror(errno));
    if (st.st_dev != entry.device || st.st_ino != entry.inode)
        return refused("replaced while looked at");
    out.result = EmptyRecording::NotEmpty;
    if (uint64_t(st.st_size) != kAviHeaderSize)
        return out;
    // Held until the file is gone: a writer that still has it holds the lock.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
        out.result = EmptyRecording::Busy;
        return out;
    }
    uint8_t bytes[kAviHeaderSize + 1];
    const ssize_t read = ::pread(file.fd, bytes, sizeof bytes, 0);
    if (read != ssize_t(kAviHeaderSize) ||
        std::any_of(bytes, bytes + kAviHeaderSize, [](uint8_t b) { return b != 0; }))
        return out;
    const sweep::Outcome removed = sweep::removeFile(dir.fd, name, sweep::Take::OwnFile, &entry);
    if (removed.why != sweep::Why::Removed)
        return refused(removed.text());
    out.result = EmptyRecording::Removed;
    return out;
}

} // namespace pelko::media
