// Converting a recorded stream file into an AVI file: the pictures go into "00dc" chunks as
// they are (Annex-B H.264, private headers removed), with the standard headers and index.
#include "PelkoPlayer.h"
#include "platform/player/engine/FfmpegPtr.h"
#include "platform/player/engine/FileIndex.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace pelko::player;

namespace {

// Conversion runs in one synchronous pass: the source is indexed, the first key picture is parsed
// for its size, and the pictures from there on are copied in index order. The target is laid out
// front to back with placeholder sizes, and the headers are rewritten once the totals are known.
// Each failure goes through one helper that stores a code and returns 0, and success stores the
// no-error code. That code is shared by the whole process, so with several conversions it reflects
// whichever stored its result last.
std::atomic<int> g_convertError{PELKO_PLAYER_NOERROR};

// Closes the descriptor on every early return. It must not be copied, since each copy would close
// the same descriptor.
struct Fd
{
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Writes fields byte by byte in little-endian order, whatever the host's order; 25 as a u32
// becomes 19 00 00 00. A failed write is remembered rather than reported at once, so callers can
// write a long run of fields and ask ok() once at the end.
class Writer
{
public:
    explicit Writer(std::FILE* f) : m_file(f) {}
    void fourcc(const char* c) { bytes(c, 4); }
    void u32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    }
    void u16(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        bytes(b, 2);
    }
    void bytes(const void* p, size_t n)
    {
        if (n && std::fwrite(p, 1, n, m_file) != n)
            m_ok = false;
    }
    long tell() const { return std::ftell(m_file); }
    bool ok() const { return m_ok; }

private:
    std::FILE* m_file;
    bool m_ok = true;
};

int failConvert(int error)
{
    g_convertError = error;
    return 0;
}

} // namespace

PELKO_PLAYER_API int PelkoPlayer_GetConvertError(void)
{
    return g_convertError;
}

PELKO_PLAYER_API int PelkoPlayer_ConvertToAvi(const char* source, const char* target,
                                              PelkoPlayerProgressCallback progress, void* user)
{
    if (!source || !target || !*source || !*target)
        return failConvert(PELKO_PLAYER_ERR_PARAM);
    Fd in{::open(source, O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return failConvert(PELKO_PLAYER_ERR_OPEN_FILE);
    FileIndex index;
    if (!buildFileIndex(in.fd, index))
        return failConvert(PELKO_PLAYER_ERR_OPEN_FILE);
    if (index.videoCount() == 0)
        return failConvert(PELKO_PLAYER_ERR_FILE_FORMAT);
    if (index.codec != Codec::H264)
        return failConvert(PELKO_PLAYER_ERR_NOT_SUPPORTED); // AVI players expect H.264 here
    // A recording that began between key pictures holds pictures no decoder can show: the AVI
    // file starts at the first key picture.
    size_t firstVideo = 0;
    while (firstVideo < index.videoEntries.size() && !index.entries[index.videoEntries[firstVideo]].key)
        ++firstVideo;
    if (firstVideo == index.videoEntries.size())
        return failConvert(PELKO_PLAYER_ERR_FILE_FORMAT);

    // The picture size comes from the first key picture's parameter sets.
    int width = 0, height = 0;
    {
        ParserPtr parser(av_parser_init(AV_CODEC_ID_H264));
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        CodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!parser || !context)
            return failConvert(PELKO_PLAYER_ERR_DECODER);
        // The buffer holds one whole picture, so the parser need not wait for a following start
        // code to find its end.
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        const FileEntry& first = index.entries[index.videoEntries[firstVideo]];
        // FFmpeg's parsers may read past the end of their input, hence the zeroed padding, which
        // is left out of the size passed on.
        std::vector<uint8_t> data(first.size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        if (!readAt(in.fd, first.offset, data.data(), first.size))
            return failConvert(PELKO_PLAYER_ERR_OPEN_FILE);
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser.get(), context.get(), &out, &outSize, data.data(), int(first.size),
                         AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        width = parser->width;
        height = parser->height;
    }
    if (width <= 0 || height <= 0)
        return failConvert(PELKO_PLAYER_ERR_FILE_FORMAT);
    // Without a usable rate in the index, 25 is assumed; it then gives 40000 microseconds per
    // picture in the main header.
    const uint32_t fps = index.frameRate > 0 ? uint32_t(index.frameRate) : 25u;
    const uint32_t frames = uint32_t(index.videoEntries.size() - firstVideo);

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(target, "wb"));
    if (!file)
        return failConvert(PELKO_PLAYER_ERR_WRITE_FILE);
    Writer w(file.get());

    // Headers first with the sizes left open; they are written again at the end.
    const auto writeHeaders = [&](uint32_t riffSize, uint32_t moviSize, uint32_t maxChunk) {
        w.fourcc("RIFF");
        w.u32(riffSize);
        w.fourcc("AVI ");
        w.fourcc("LIST");
        // Counts what follows this field: hdrl (4), avih (8 + 56), the inner list's header (8) and
        // its 116 bytes, 192 in all. A changed field must be matched here and in the inner list's
        // size.
        w.u32(4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40);
        w.fourcc("hdrl");
        w.fourcc("avih");
        w.u32(56);
        w.u32(1000000 / fps);
        w.u32(maxChunk * fps);
        w.u32(0);
        w.u32(0x10); // has index
        w.u32(frames);
        w.u32(0);
        w.u32(1);
        w.u32(maxChunk);
        w.u32(uint32_t(width));
        w.u32(uint32_t(height));
        for (int i = 0; i < 4; ++i)
            w.u32(0);
        w.fourcc("LIST");
        w.u32(4 + 8 + 56 + 8 + 40);
        w.fourcc("strl");
        w.fourcc("strh");
        w.u32(56);
        w.fourcc("vids");
        w.fourcc("H264");
        w.u32(0);
        w.u16(0);
        w.u16(0);
        w.u32(0);
        // Scale 1 with rate fps gives the stream's pictures per second as rate divided by scale.
        w.u32(1);
        w.u32(fps);
        w.u32(0);
        w.u32(frames);
        w.u32(maxChunk);
        w.u32(0xFFFFFFFFu);
        w.u32(0);
        w.u16(0);
        w.u16(0);
        w.u16(uint16_t(width));
        w.u16(uint16_t(height));
        w.fourcc("strf");
        w.u32(40);
        w.u32(40);
        w.u32(uint32_t(width));
        w.u32(uint32_t(height));
        w.u16(1);
        w.u16(24);
        w.fourcc("H264");
        w.u32(uint32_t(width) * uint32_t(height) * 3);
        w.u32(0);
        w.u32(0);
        w.u32(0);
        w.u32(0);
        w.fourcc("LIST");
        w.u32(moviSize);
        w.fourcc("movi");
    };
    writeHeaders(0, 0, 0);
    const long moviStart = w.tell() - 4; // offsets in idx1 count from the "movi" fourcc

    struct IndexEntry
    {
        uint32_t flags, offset, size;
    };
    std::vector<IndexEntry> entries;
    entries.reserve(frames);
    std::vector<uint8_t> data;
    uint32_t maxChunk = 0;
    int lastPercent = -1;
    for (size_t i = firstVideo; i < index.videoEntries.size(); ++i) {
        const FileEntry& e = index.entries[index.videoEntries[i]];
        data.resize(e.size);
        if (!readAt(in.fd, e.offset, data.data(), e.size))
            return failConvert(PELKO_PLAYER_ERR_OPEN_FILE);
        // Taken before the chunk header is written, so the offset points at the chunk's fourcc;
        // the first picture gets 224 - 220 = 4. Flag 0x10 marks a key picture.
        entries.push_back({e.key ? 0x10u : 0u, uint32_t(w.tell() - moviStart), e.size});
        maxChunk = std::max(maxChunk, e.size);
        w.fourcc("00dc");
        w.u32(e.size);
        w.bytes(data.data(), e.size);
        // The pad byte is not counted in the chunk size or the index: a 5-byte picture is recorded
        // as 5 but takes 8 + 6 bytes.
        if (e.size & 1)
            w.bytes("", 1); // chunks are word-aligned
        // Reported only when the whole percentage changes: 3 pictures give 33, 66 and 100. The
        // callback runs on the converting thread and holds up the copy while it works.
        const int percent = int((i + 1 - firstVideo) * 100 / frames);
        if (progress && percent != lastPercent) {
            lastPercent = percent;
            progress(percent, user);
        }
    }
    // Must be taken before idx1 is written, because the index lies outside the movi list. The size
    // includes the movi fourcc but not the list's own 8-byte header.
    const uint32_t moviSize = uint32_t(w.tell() - moviStart);
    w.fourcc("idx1");
    w.u32(uint32_t(entries.size() * 16));
    for (const IndexEntry& e : entries) {
        w.fourcc("00dc");
        w.u32(e.flags);
        w.u32(e.offset);
        w.u32(e.size);
    }
    const uint32_t riffSize = uint32_t(w.tell() - 8);
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return failConvert(PELKO_PLAYER_ERR_WRITE_FILE);
    writeHeaders(riffSize, moviSize, maxChunk);
    // Flushing here brings out errors from data still buffered before success is recorded.
    if (!w.ok() || std::fflush(file.get()) != 0)
        return failConvert(PELKO_PLAYER_ERR_WRITE_FILE);
    g_convertError = PELKO_PLAYER_NOERROR;
    return 1;
}
