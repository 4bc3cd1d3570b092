// What a device answers for its encode record before anything was saved: every channel's streams
// as its clips are, and the device's encoding abilities (frame-rate maxima, encode power, the extra
// resolutions each main resolution allows, codecs, resolutions, profiles and snapshot sizes), so
// the encode pages show and limit real values.
#include "platform/configrecords/Encode.h"
#include "platform/devsim/WorldImpl.h"

#include <algorithm>
#include <cstring>

namespace devsim::detail {

namespace {

using configrecords::ENCODE_CONFIG_INFO;
using configrecords::kResolutionPixels;

constexpr int kD1 = 0;
constexpr int kCif = 3;
constexpr int kQcif = 4;
constexpr int k720p = 11;
constexpr int k1080p = 14;

// The resolution descriptor of a picture size, as the encode pages number them.
int32_t resolutionOf(int width, int height)
{
    const int64_t pixels = int64_t(width) * height;
    if (pixels >= 2073600)
        return k1080p;
    if (pixels >= 921600)
        return k720p;
    if (pixels >= 405504)
        return kD1;
    if (pixels >= 101376)
        return kCif;
    return kQcif;
}

void fillStream(configrecords::StreamEncodeBlock& b, const Clip* clip, int fpsMax)
{
    if (!clip)
        return;
    const ClipInfo& c = clip->info;
    b.format.compression = c.codec == Codec::H265 ? 8 : 7;
    b.format.resolution = resolutionOf(c.width, c.height);
    b.format.streamCtrl = 1; // variable bit rate
    b.format.quality = 4;
    b.format.fps = std::clamp(c.fps, 1, fpsMax);
    b.format.bitRate = int32_t(std::max<int64_t>(64, c.bitRate / 1000));
    b.format.iFrameInterval = 2;
    b.videoEnable = 1;
}

} // namespace

void fillEncodeRecord(const DeviceState& s, std::vector<uint8_t>& bytes)
{
    if (bytes.size() < sizeof(ENCODE_CONFIG_INFO))
        return;
    auto* r = reinterpret_cast<ENCODE_CONFIG_INFO*>(bytes.data());
    const Device& d = s.dev;
    const int channels = std::min(configrecords::kEncodeChannels, d.channelCount());
    constexpr int fpsMax = 25; // PAL
    r->channelCount = channels;
    r->mainFpsMax = fpsMax;
    r->extraFpsMax = fpsMax;
    r->videoStandard = 0;

    uint32_t power = 0;
    for (int k = 0; k < channels; ++k) {
        configrecords::ChannelEncodeRecord& c = r->channels[k];
        fillStream(c.main, size_t(k) < s.mainClips.size() ? s.mainClips[size_t(k)].get() : nullptr, fpsMax);
        fillStream(c.extra, size_t(k) < s.subClips.size() ? s.subClips[size_t(k)].get() : nullptr, fpsMax);
        for (int res : {kD1, kCif, kQcif, k720p, k1080p})
            r->extraResolutionMask[k][res] = configrecords::kExtraCompatMask[res];
        // Room for each channel's main stream at its size and an extra stream up to D1.
        power += (kResolutionPixels[std::clamp(c.main.format.resolution, 0, 31)] + kResolutionPixels[kD1]) *
                 uint32_t(fpsMax);
    }
    r->totalEncodePower = power;

    for (int res : {kD1, kCif, kQcif, k720p, k1080p})
        r->mainResolutionEnable[res] = 1;
    for (int res : {kCif, kQcif})
        r->extraResolutionEnable[res] = 1;
    for (int codec : {7, 8}) {
        r->mainCompressionEnable[codec] = 1;
        r->extraCompressionEnable[codec] = 1;
    }
    // Main and high profile, high in use; cameras keep one profile per channel.
    r->profileMask = 6;
    r->profileCurrent = 1;
    if (d.deviceType == 2) {
        r->profilePerChannel = 1;
        for (int k = 0; k < channels; ++k) {
            r->profiles[k].profileIndex = 3;
            r->profiles[k].profileCode = 40;
        }
    }
    r->snapResolutionMask = 0x1F; // D1 to QCIF
}

} // namespace devsim::detail
