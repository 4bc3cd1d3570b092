// The stream reader: a byte buffer that frames are cut from as soon as they are whole. A frame
// starts with 00 00 01 and a type byte (FC key picture, FD other picture, FA audio, F9 and F8
// information); its header gives its length. The video codec is read from the picture's own
// NAL units, since the header does not carry it.
#include "platform/rilva/Rilva.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr size_t kKeyHeader = 16;
constexpr size_t kShortHeader = 8;
constexpr int32_t kSmallestBuffer = 64;
constexpr int32_t kAlawRate = 8000;
constexpr int kClockYearBase = 2016;

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t le16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// The codec of one picture from its NAL units: an H.265 unit header has its second byte 01 for
// the base layer (temporal id 0), which no H.264 unit following a start code has; parameter sets
// decide at once, otherwise the first unit does. `previous` answers when nothing is found.
int32_t codecOf(const uint8_t* p, size_t n, int32_t previous)
{
    int32_t firstGuess = RILVA_CODEC_UNKNOWN;
    for (size_t i = 0; i + 4 < n; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1)
            continue;
        const uint8_t b = p[i + 3];
        const uint8_t b1 = p[i + 4];
        i += 2;
        if (b & 0x80)
            continue; // not a NAL unit (a forbidden bit set)
        const bool h265Form = (b & 0x01) == 0 && b1 == 0x01;
        const int h265Type = (b >> 1) & 0x3F;
        const int h264Type = b & 0x1F;
        if (h265Form && h265Type >= 32 && h265Type <= 34)
            return RILVA_CODEC_H265;
        if (!h265Form && (h264Type == 7 || h264Type == 8))
            return RILVA_CODEC_H264;
        if (firstGuess == RILVA_CODEC_UNKNOWN)
            firstGuess = h265Form ? RILVA_CODEC_H265 : RILVA_CODEC_H264;
    }
    if (previous != RILVA_CODEC_UNKNOWN)
        return previous;
    return firstGuess;
}

struct Reader
{
    explicit Reader(size_t size) : buffer(size) {}

    std::vector<uint8_t> buffer;
    size_t begin = 0;       // first unread byte
    size_t end = 0;         // one past the last buffered byte
    bool lost = false;      // bytes were dropped since the last frame handed out
    bool seenFrame = false; // a frame was handed out since the last reset
    int32_t codec = RILVA_CODEC_UNKNOWN;

    size_t buffered() const { return end - begin; }

    void reset()
    {
        begin = end = 0;
        lost = false;
        seenFrame = false;
        codec = RILVA_CODEC_UNKNOWN;
    }

    void drop()
    {
        begin = end = 0;
        if (seenFrame)
            lost = true;
    }

    bool input(const uint8_t* data, size_t length)
    {
        if (length > buffer.size()) {
            drop();
            return true;
        }
        if (buffer.size() - end < length) {
            // Move what is left to the front; when it still does not fit, it goes.
            std::memmove(buffer.data(), buffer.data() + begin, buffered());
            end = buffered();
            begin = 0;
            if (buffer.size() - end < length)
                drop();
        }
        std::memcpy(buffer.data() + end, data, length);
        end += length;
        return true;
    }

    // Header length and frame length (header included) of the header at p. False when the
    // header is not all buffered yet, or (known false) when the type byte is not the stream's.
    static bool frameSize(const uint8_t* p, size_t available, size_t* header, size_t* total, bool* known)
    {
        *known = true;
        switch (p[3]) {
        case 0xFC:
            *header = kKeyHeader;
            if (available < kKeyHeader)
                return false;
            *total = kKeyHeader + le32(p + 12);
            return true;
        case 0xFD:
        case 0xF9:
        case 0xF8:
            *header = kShortHeader;
            if (available < kShortHeader)
                return false;
            *total = kShortHeader + le32(p + 4);
            return true;
        case 0xFA:
            *header = kShortHeader;
            if (available < kShortHeader)
                return false;
            *total = kShortHeader + le16(p + 6);
            return true;
        default:
            *known = false;
            return false;
        }
    }

    bool next(RilvaFrameInfo* out)
    {
        while (buffered() >= 4) {
            const uint8_t* p = buffer.data() + begin;
            if (p[0] != 0 || p[1] != 0 || p[2] != 1) {
                skip(1);
                continue;
            }
            size_t header = 0, total = 0;
            bool known = false;
            if (!frameSize(p, buffered(), &header, &total, &known)) {
                if (!known) {
                    skip(1);
                    continue;
                }
                return false; // the header itself is not all here yet
            }
            if (total > buffer.size()) {
                // Can never be whole in this buffer: a damaged header.
                skip(1);
                continue;
            }
            if (buffered() < total)
                return false;
            // A picture never holds another frame's header (its NAL units cannot contain
            // 00 00 01 followed by a byte of F8 or more): when it does, the picture was cut short
            // and the next frame began inside it.
            const size_t cut = p[3] == 0xFA ? total : innerHeader(p, header, total);
            fill(p, header, cut, out);
            if (cut < total)
                out->whole = 0;
            begin += cut;
            if (begin == end)
                begin = end = 0;
            return true;
        }
        return false;
    }

    static size_t innerHeader(const uint8_t* p, size_t from, size_t total)
    {
        for (size_t i = from; i + 3 < total; ++i) {
            if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] >= 0xF8)
                return i;
        }
        return total;
    }

    void skip(size_t n)
    {
        begin += n;
        if (seenFrame)
            lost = true;
    }

    void fill(const uint8_t* p, size_t header, size_t total, RilvaFrameInfo* out)
    {
        std::memset(out, 0, sizeof *out);
        out->data = p;
        out->length = int32_t(total);
        out->whole = lost ? 0 : 1;
        lost = false;
        seenFrame = true;
        switch (p[3]) {
        case 0xFC: {
            out->type = RILVA_FRAME_VIDEO;
            out->subType = RILVA_VIDEO_I;
            out->frameRate = p[5];
            out->width = p[6] * 8;
            out->height = p[7] * 8;
            const uint32_t clock = le32(p + 8);
            out->second = int32_t(clock & 0x3F);
            out->minute = int32_t((clock >> 6) & 0x3F);
            out->hour = int32_t((clock >> 12) & 0x1F);
            out->day = int32_t((clock >> 17) & 0x1F);
            out->month = int32_t((clock >> 22) & 0x0F);
            out->year = int32_t(clock >> 26) + kClockYearBase;
            codec = codecOf(p + header, total - header, RILVA_CODEC_UNKNOWN);
            out->codec = codec;
            break;
        }
        case 0xFD:
            out->type = RILVA_FRAME_VIDEO;
            out->subType = RILVA_VIDEO_P;
            codec = codecOf(p + header, total - header, codec);
            out->codec = codec;
            break;
        case 0xFA:
            out->type = RILVA_FRAME_AUDIO;
            out->audioCodec = p[4];
            out->audioChannels = 1;
            out->audioBits = 16; // what one A-law byte expands to
            out->audioRate = kAlawRate;
            break;
        default:
            out->type = RILVA_FRAME_OTHER;
            break;
        }
    }
};

Reader* readerOf(RilvaHandle handle)
{
    return reinterpret_cast<Reader*>(handle);
}

} // namespace

RILVA_API RilvaHandle Rilva_Create(int32_t bufferSize)
{
    if (bufferSize < kSmallestBuffer)
        return 0;
    Reader* reader = new (std::nothrow) Reader(size_t(bufferSize));
    return reinterpret_cast<RilvaHandle>(reader);
}

RILVA_API int32_t Rilva_InputData(RilvaHandle handle, const uint8_t* data, int32_t length)
{
    Reader* reader = readerOf(handle);
    if (!reader || !data || length <= 0)
        return 0;
    return reader->input(data, size_t(length)) ? 1 : 0;
}

RILVA_API int32_t Rilva_Reset(RilvaHandle handle)
{
    Reader* reader = readerOf(handle);
    if (!reader)
        return 0;
    reader->reset();
    return 1;
}

RILVA_API int32_t Rilva_GetNextFrame(RilvaHandle handle, RilvaFrameInfo* frame)
{
    Reader* reader = readerOf(handle);
    if (!reader || !frame)
        return 0;
    return reader->next(frame) ? 1 : 0;
}

RILVA_API int32_t Rilva_Release(RilvaHandle handle)
{
    Reader* reader = readerOf(handle);
    if (!reader)
        return 0;
    delete reader;
    return 1;
}
