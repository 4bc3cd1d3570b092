#pragma once
// The encode record of the configuration library (read and saved whole for the stream encode and
// the snapshot encode settings): every channel's stream formats and the device's encoding
// abilities. Only the fields the program reads have names; every other byte is carried unchanged.
#include <cstddef>
#include <cstdint>

namespace configrecords {

// One stream's format: seven int32 that the library's bit-rate queries also take on their own.
struct SDK_VIDEO_FORMAT
{
    int32_t compression;    // codec number 0-8
    int32_t resolution;     // resolution descriptor number 0-31
    int32_t streamCtrl;     // 0 constant, 1 variable bit rate
    int32_t quality;        // 1 worst - 6 best
    int32_t fps;            // frames per second; for snapshots an interval code
    int32_t bitRate;        // kbit/s
    int32_t iFrameInterval; // 2-12
};

struct StreamEncodeBlock
{
    SDK_VIDEO_FORMAT format;
    uint8_t reserved1[12];
    uint8_t videoEnable;
    uint8_t audioEnable;
    uint8_t reserved2[90];
};

struct ChannelEncodeRecord
{
    StreamEncodeBlock main;
    StreamEncodeBlock extra;
    StreamEncodeBlock third; // carried unchanged
};

struct ProfileRecord
{
    int32_t profileIndex; // list position + 1
    int32_t profileCode;
    uint8_t reserved[16];
};

constexpr int kEncodeChannels = 64;
constexpr int kEncodeResolutions = 32;
constexpr int kEncodeCodecs = 9;

struct ENCODE_CONFIG_INFO
{
    uint8_t reserved0[6];
    uint8_t profilePerChannel;
    uint8_t shareCountsExtras;
    uint8_t reserved1[4];
    int32_t channelCount;
    uint8_t reserved2[8];
    int32_t mainFpsMax;
    int32_t extraFpsMax;
    uint8_t reserved3[1252608];
    uint32_t totalEncodePower;
    int32_t shareLimitEnable;
    uint32_t channelPowerLimit[kEncodeChannels];
    uint32_t snapResolutionMask;
    uint8_t reserved4[1288];
    uint32_t snapResolutionMaskAlt;
    uint8_t reserved5[148];
    uint32_t extraResolutionMask[kEncodeChannels][kEncodeResolutions];
    uint8_t reserved6[2617088];
    ChannelEncodeRecord channels[kEncodeChannels];
    uint8_t reserved7[116];
    int32_t videoStandard; // 0 PAL, anything else NTSC
    uint8_t reserved8[8232];
    ProfileRecord profiles[kEncodeChannels];
    uint32_t profileMask; // bit 0 baseline, 1 main, 2 high
    int32_t profileCurrent;
    uint8_t reserved9[16];
    int32_t mainResolutionEnable[kEncodeResolutions];
    int32_t extraResolutionEnable[kEncodeResolutions];
    int32_t mainCompressionEnable[kEncodeCodecs];
    int32_t extraCompressionEnable[kEncodeCodecs];
};

static_assert(sizeof(SDK_VIDEO_FORMAT) == 28, "SDK_VIDEO_FORMAT is 28 bytes");
static_assert(sizeof(StreamEncodeBlock) == 132, "StreamEncodeBlock is 132 bytes");
static_assert(offsetof(StreamEncodeBlock, videoEnable) == 40 &&
                  offsetof(StreamEncodeBlock, audioEnable) == 41,
              "StreamEncodeBlock switches");
static_assert(sizeof(ChannelEncodeRecord) == 396, "ChannelEncodeRecord is 396 bytes");
static_assert(sizeof(ProfileRecord) == 24, "ProfileRecord is 24 bytes");
static_assert(sizeof(ENCODE_CONFIG_INFO) == 3915212, "ENCODE_CONFIG_INFO is 3,915,212 bytes");
static_assert(offsetof(ENCODE_CONFIG_INFO, profilePerChannel) == 6, "profilePerChannel");
static_assert(offsetof(ENCODE_CONFIG_INFO, shareCountsExtras) == 7, "shareCountsExtras");
static_assert(offsetof(ENCODE_CONFIG_INFO, channelCount) == 12, "channelCount");
static_assert(offsetof(ENCODE_CONFIG_INFO, mainFpsMax) == 24, "mainFpsMax");
static_assert(offsetof(ENCODE_CONFIG_INFO, extraFpsMax) == 28, "extraFpsMax");
static_assert(offsetof(ENCODE_CONFIG_INFO, totalEncodePower) == 1252640, "totalEncodePower");
static_assert(offsetof(ENCODE_CONFIG_INFO, shareLimitEnable) == 1252644, "shareLimitEnable");
static_assert(offsetof(ENCODE_CONFIG_INFO, channelPowerLimit) == 1252648, "channelPowerLimit");
static_assert(offsetof(ENCODE_CONFIG_INFO, snapResolutionMask) == 1252904, "snapResolutionMask");
static_assert(offsetof(ENCODE_CONFIG_INFO, snapResolutionMaskAlt) == 1254196, "snapResolutionMaskAlt");
static_assert(offsetof(ENCODE_CONFIG_INFO, extraResolutionMask) == 1254348, "extraResolutionMask");
static_assert(offsetof(ENCODE_CONFIG_INFO, channels) == 3879628, "channels");
static_assert(offsetof(ENCODE_CONFIG_INFO, videoStandard) == 3905088, "videoStandard");
static_assert(offsetof(ENCODE_CONFIG_INFO, profiles) == 3913324, "profiles");
static_assert(offsetof(ENCODE_CONFIG_INFO, profileMask) == 3914860, "profileMask");
static_assert(offsetof(ENCODE_CONFIG_INFO, profileCurrent) == 3914864, "profileCurrent");
static_assert(offsetof(ENCODE_CONFIG_INFO, mainResolutionEnable) == 3914884, "mainResolutionEnable");
static_assert(offsetof(ENCODE_CONFIG_INFO, extraResolutionEnable) == 3915012, "extraResolutionEnable");
static_assert(offsetof(ENCODE_CONFIG_INFO, mainCompressionEnable) == 3915140, "mainCompressionEnable");
static_assert(offsetof(ENCODE_CONFIG_INFO, extraCompressionEnable) == 3915176, "extraCompressionEnable");

// The bit-rate queries' 32-int array: entries 0-5 suggested rates (kbit/s, ending at the first
// that is not above 0), entry 6 set by the library, entry 7 the extra stream's re-query mark.
constexpr int kCodeStreamValues = 32;
constexpr int kSuggestedRates = 6;
constexpr int kRequeryEntry = 7;

// The pixel count of resolution descriptor 0-31 (0 for the six vendor slots 26-31): the cost of one
// frame in the encode budget.
constexpr uint32_t kResolutionPixels[kEncodeResolutions] = {
    405504,  202752,   202752,  101376,  25344,   307200,  76800,   230400,  20480,   46080,   534528,
    921600,  1228800,  1920000, 2073600, 2304000, 2635776, 3145728, 5271552, 1036800, 3939840, 6291456,
    7990272, 12000000, 8847360, 460800,  0,       0,       0,       0,       0,       0};

// Per main-stream resolution descriptor: the extra-stream resolutions that go with it, bit i =
// descriptor i.
constexpr uint32_t kExtraCompatMask[kEncodeResolutions] = {
    0x1B,  0x1A,  0x1C, 0x18,  0x10,  0x60, 0x40, 0x80, 0x100, 0x200, 0x1B, 0x1B, 0x1B, 0x1B, 0x81B, 0x81B,
    0x81B, 0x81B, 0x1B, 0xC19, 0x81B, 0,    0,    0,    0,     0x18,  0,    0,    0,    0,    0,     0};

} // namespace configrecords
