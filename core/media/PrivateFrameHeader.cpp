#include "core/media/PrivateFrameHeader.h"

#include "core/media/RiffBytes.h"

#include <cstring>

namespace pelko::media {

uint32_t packPrivateClock(int year, int month, int day, int hour, int minute, int second)
{
    // Unsigned arithmetic: the word wraps at 32 bits as the stream expects.
    uint32_t word = uint32_t(year) - 16u;
    word = word * 16u + uint32_t(month);
    word = word * 32u + uint32_t(day);
    word = word * 32u + uint32_t(hour);
    word = word * 64u + uint32_t(minute);
    word = word * 64u + uint32_t(second);
    return word;
}

size_t writePrivateHeader(const Pelko_FrameInfo& frame, int type, int length, uint8_t* out)
{
    switch (type) {
    case kPrivateKeyFrame: {
        out[0] = 0;
        out[1] = 0;
        out[2] = 1;
        out[3] = kPrivateKeyTag;
        // Bytes 4-7 as one word: a rate above 255 runs into the width byte, a width of 2048 or
        // more into the height byte, and a height of 2048 or more loses its high bits.
        const uint32_t sizes = 2u + uint32_t(frame.FrameRate) * 0x100u +
                               uint32_t(frame.Width / 8) * 0x10000u + uint32_t(frame.Height / 8) * 0x1000000u;
        putLe32(out + 4, sizes);
        putLe32(out + 8,
                packPrivateClock(frame.Year, frame.Month, frame.Day, frame.Hour, frame.Minute, frame.Second));
        putLe32(out + 12, uint32_t(length));
        return kPrivateKeyHeaderSize;
    }
    case kPrivateFrame:
        out[0] = 0;
        out[1] = 0;
        out[2] = 1;
        out[3] = kPrivateFrameTag;
        putLe32(out + 4, uint32_t(length));
        return kPrivateHeaderSize;
    case kPrivateAudioFrame:
        out[0] = 0;
        out[1] = 0;
        out[2] = 1;
        out[3] = kPrivateAudioTag;
        out[4] = kPrivateAlawCodec;
        out[5] = 2;
        putLe16(out + 6, uint16_t(length));
        return kPrivateHeaderSize;
    default:
        return 0;
    }
}

namespace {

// The frame description and its data must be usable for `length` bytes.
bool usable(const Pelko_FrameInfo* frame, int length)
{
    return frame && length >= 0 && (length == 0 || frame->Data);
}

} // namespace

int addPrivateHead(const Pelko_FrameInfo* frame, int type, int length, std::FILE* file)
{
    if (!file)
        return -2;
    if (!usable(frame, length))
        return -1;
    uint8_t header[kPrivateKeyHeaderSize];
    const size_t size = writePrivateHeader(*frame, type, length, header);
    if (size)
        std::fwrite(header, 1, size, file);
    if (length)
        std::fwrite(frame->Data, 1, size_t(length), file);
    return 1;
}

int addPrivateHead1(const Pelko_FrameInfo* frame, void* out, int type, int length)
{
    if (!out)
        return -2;
    if (!usable(frame, length))
        return -1;
    uint8_t* bytes = static_cast<uint8_t*>(out);
    const size_t size = writePrivateHeader(*frame, type, length, bytes);
    if (length)
        std::memmove(bytes + size, frame->Data, size_t(length));
    return 1;
}

} // namespace pelko::media
