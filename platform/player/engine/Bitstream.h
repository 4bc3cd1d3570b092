#pragma once
// Reading the byte streams the engine is fed: the private frame header that the maker's
// devices put before every frame, Annex-B start codes and the NAL headers that tell H.264 from
// H.265 and key frames from the rest.
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace pelko::player {

enum class Codec
{
    Unknown = 0,
    H264 = 1,
    H265 = 2
};

// Private frame header: 00 00 01 then a type byte. The type bytes all have the top bit set, so
// they never start an H.264 or H.265 NAL unit (whose forbidden bit is 0).
constexpr uint8_t kPrivateIFrame = 0xFC;   // 16 bytes: rate, width/8, height/8, time, length
constexpr uint8_t kPrivatePFrame = 0xFD;   // 8 bytes: length
constexpr uint8_t kPrivateAudio = 0xFA;    // 8 bytes: codec, 2, 16-bit length
constexpr uint8_t kPrivateAudioRaw = 0xF0; // 8 bytes: as FA, other codecs
constexpr uint32_t kMaxPrivateFrame = 16u * 1024 * 1024;

constexpr int kAudioCodecPcm8 = 7;
constexpr int kAudioCodecPcm16 = 12;
constexpr int kAudioCodecMuLaw = 10;
constexpr int kAudioCodecALaw = 14;

inline bool isPrivateType(uint8_t b)
{
    return b == kPrivateIFrame || b == kPrivatePFrame || b == kPrivateAudio || b == kPrivateAudioRaw;
}
inline size_t privateHeaderSize(uint8_t type)
{
    return type == kPrivateIFrame ? 16 : 8;
}

inline uint32_t readLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t readLe16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Payload length of the private header at h (h[3] is the type byte, the whole header present).
inline uint32_t privatePayloadLength(const uint8_t* h)
{
    switch (h[3]) {
    case kPrivateIFrame:
        return readLe32(h + 12);
    case kPrivatePFrame:
        return readLe32(h + 4);
    default:
        return readLe16(h + 6);
    }
}

// Offset of the first 00 00 01 at or after from, or -1.
ptrdiff_t findStartCode(const uint8_t* data, size_t size, size_t from = 0);
// Offset of the first private header start (00 00 01 + private type) at or after from, or -1.
ptrdiff_t findPrivateStart(const uint8_t* data, size_t size, size_t from = 0);

// Looks at the NAL units in an Annex-B buffer for the first one that only one of the two codecs
// would start a stream with (H.264 SPS; H.265 VPS or SPS). Unknown when none is there.
Codec detectCodec(const uint8_t* data, size_t size);

// True when the Annex-B buffer holds a NAL unit of an IDR / IRAP picture.
bool containsKeyPicture(Codec codec, const uint8_t* data, size_t size);

// The time word of a private I-frame header as seconds since 1970, read as local time.
// Returns 0 when the word does not hold a valid date.
int64_t privateClockToEpoch(uint32_t word);

} // namespace pelko::player
