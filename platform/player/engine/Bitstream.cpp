#include "platform/player/engine/Bitstream.h"

#include "platform/calendar/LocalCalendar.h"

#include <cstring>

namespace pelko::player {

ptrdiff_t findStartCode(const uint8_t* data, size_t size, size_t from)
{
    if (size < 3)
        return -1;
    for (size_t i = from; i + 2 < size;) {
        // Jump by the third byte: a start code needs it to be 1 and the two before it 0.
        const uint8_t c = data[i + 2];
        if (c > 1) {
            i += 3;
        } else if (c == 1) {
            if (data[i] == 0 && data[i + 1] == 0)
                return ptrdiff_t(i);
            i += 3;
        } else {
            ++i;
        }
    }
    return -1;
}

ptrdiff_t findPrivateStart(const uint8_t* data, size_t size, size_t from)
{
    for (ptrdiff_t at = findStartCode(data, size, from); at >= 0;
         at = findStartCode(data, size, size_t(at) + 1)) {
        if (size_t(at) + 3 < size && isPrivateType(data[at + 3]))
            return at;
        if (size_t(at) + 3 >= size)
            return -1;
    }
    return -1;
}

Codec detectCodec(const uint8_t* data, size_t size)
{
    for (ptrdiff_t at = findStartCode(data, size); at >= 0; at = findStartCode(data, size, size_t(at) + 3)) {
        const size_t h = size_t(at) + 3;
        if (h + 1 >= size)
            break;
        const uint8_t b0 = data[h];
        const uint8_t b1 = data[h + 1];
        if (b0 & 0x80)
            continue; // not a NAL header (a private header, or garbage)
        // H.265 VPS (type 32) and SPS (33) with layer 0, temporal id 1: 40 01 and 42 01. As
        // H.264 headers these would be NAL types 0 and 2, which a stream does not start with.
        if ((b0 == 0x40 || b0 == 0x42) && b1 == 0x01)
            return Codec::H265;
        // H.264 SPS: type 7 with any nal_ref_idc.
        if ((b0 & 0x1F) == 7)
            return Codec::H264;
    }
    return Codec::Unknown;
}

bool containsKeyPicture(Codec codec, const uint8_t* data, size_t size)
{
    for (ptrdiff_t at = findStartCode(data, size); at >= 0; at = findStartCode(data, size, size_t(at) + 3)) {
        const size_t h = size_t(at) + 3;
        if (h >= size)
            break;
        if (codec == Codec::H264) {
            if ((data[h] & 0x1F) == 5)
                return true;
        } else if (codec == Codec::H265) {
            const int type = (data[h] >> 1) & 0x3F;
            if (type >= 16 && type <= 23)
                return true;
        }
    }
    return false;
}

int64_t privateClockToEpoch(uint32_t word)
{
    std::tm tm{};
    tm.tm_sec = int(word & 0x3F);
    tm.tm_min = int((word >> 6) & 0x3F);
    tm.tm_hour = int((word >> 12) & 0x1F);
    tm.tm_mday = int((word >> 17) & 0x1F);
    tm.tm_mon = int((word >> 22) & 0x0F) - 1;
    // The header keeps the year counted from 2000, less 16.
    tm.tm_year = int((word >> 26) & 0x3F) + 16 + 100;
    if (tm.tm_mday < 1 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_sec > 59 || tm.tm_min > 59 ||
        tm.tm_hour > 23)
        return 0;
    return pelko::calendar::localToSeconds(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                           tm.tm_min, tm.tm_sec);
}

} // namespace pelko::player
