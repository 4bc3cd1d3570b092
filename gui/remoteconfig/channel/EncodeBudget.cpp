/*
 * Works out what a channel's extra stream may use of the recorder's encode power, counted as
 * pixels times frames per second. computeExtraBudget takes the other channels' enabled streams off
 * the total, applies the channel's limit, takes off its own main stream and applies the optional
 * equal share. pickResolution then turns the resulting budget into a resolution ceiling and a
 * frame limit. The functions keep no state and leave the record unchanged.
 */
#include "gui/remoteconfig/channel/EncodeBudget.h"

#include <algorithm>

using configrecords::ENCODE_CONFIG_INFO;
using configrecords::kEncodeChannels;
using configrecords::kEncodeResolutions;
using configrecords::kResolutionPixels;

namespace encodebudget {

namespace {

// Guards every table lookup by resolution; values outside the table, such as the -1 that
// pickResolution reports, cost 0 and allow nothing.
bool isDescriptor(int32_t resolution)
{
    return resolution >= 0 && resolution < kEncodeResolutions;
}

// What one stream of a channel costs per second, modulo 2^32 as the device counts.
uint32_t streamCost(const configrecords::StreamEncodeBlock& block)
{
    return cost(block.format.resolution) * uint32_t(block.format.fps);
}

int channelsInUse(const ENCODE_CONFIG_INFO& r)
{
    // The count comes from the record, so it is clamped to keep the loops inside the channel
    // array.
    return std::clamp(r.channelCount, 0, kEncodeChannels);
}

} // namespace

uint32_t cost(int32_t resolution)
{
    return isDescriptor(resolution) ? kResolutionPixels[resolution] : 0;
}

uint32_t extraCompatMask(int32_t resolution)
{
    return isDescriptor(resolution) ? configrecords::kExtraCompatMask[resolution] : 0;
}

void pickResolution(int* resolution, int* fpsLimit, int budget, int32_t videoStandard)
{
    if (!resolution || !fpsLimit || budget <= 0)
        return;
    const int maxFps = videoStandard == 0 ? 25 : 30;
    int current = int(cost(*resolution));
    // Not even one frame per second fits, which the caller reads from the -1 as "does not fit".
    if (current > budget) {
        *resolution = -1;
        *fpsLimit = -1;
        return;
    }
    // A descriptor without a pixel count cannot divide the budget: the standard's rate applies.
    *fpsLimit = current > 0 ? std::min(budget / current, maxFps) : maxFps;
    // Looks for the largest resolution that fits at one frame per second, while the frame limit
    // stays that of the resolution passed in. With 100 pixels, a budget of 3000 and standard 0,
    // the limit is min(30, 25) = 25.
    for (int i = 0; i < kEncodeResolutions; ++i) {
        const int c = int(kResolutionPixels[i]);
        if (budget >= c && c > current) {
            *resolution = i;
            current = c;
        }
    }
}

ExtraBudget computeExtraBudget(const ENCODE_CONFIG_INFO& r, int channel)
{
    ExtraBudget out;
    if (channel < 0 || channel >= kEncodeChannels)
        return out;
    const int count = channelsInUse(r);
    const configrecords::ChannelEncodeRecord& own = r.channels[channel];

    uint32_t remaining = r.totalEncodePower;
    for (int c = 0; c < count; ++c) {
        // The channel's own main stream is charged further down, after the limit, and its extra
        // stream is what the budget is for.
        if (c == channel)
            continue;
        if (r.channels[c].main.videoEnable)
            remaining -= streamCost(r.channels[c].main);
        if (r.channels[c].extra.videoEnable)
            remaining -= streamCost(r.channels[c].extra);
    }
    const uint32_t limit = r.channelPowerLimit[channel];
    // A limit of 0 means no limit for this channel.
    if (limit != 0 && remaining >= limit)
        remaining = limit;
    out.remaining = remaining;

    const int32_t mainResolution = own.main.format.resolution;
    // Bit i set means resolution i is permitted for the extra stream beside this main resolution.
    const uint32_t deviceMask =
        isDescriptor(mainResolution) ? r.extraResolutionMask[channel][mainResolution] : 0;
    out.extraResolution = own.extra.format.resolution;
    int best = -1;
    for (int i = 0; i < kEncodeResolutions; ++i) {
        if (!(deviceMask & (1u << i)) || kResolutionPixels[i] == 0)
            continue;
        if (best < 0 || kResolutionPixels[i] > kResolutionPixels[best])
            best = i;
    }
    // Only ever lowers the choice: an extra stream above the largest permitted resolution drops to
    // it, and with nothing permitted it stays as it is.
    if (best >= 0 && kResolutionPixels[best] < cost(out.extraResolution))
        out.extraResolution = best;
    out.allowed = deviceMask & extraCompatMask(mainResolution);

    const uint32_t ownMain = own.main.videoEnable ? streamCost(own.main) : 0;
    uint32_t budget = remaining - ownMain;
    // Without channels there is nothing to share the power between.
    if (r.shareLimitEnable != 0 && r.channelCount > 0) {
        uint32_t extras = 0;
        if (r.shareCountsExtras) {
            for (int c = 0; c < count; ++c) {
                if (r.channels[c].extra.videoEnable)
                    extras += streamCost(r.channels[c].extra);
            }
        }
        // With a total of 1000, extras of 200 and 4 channels, each share is 200.
        const uint32_t share = (r.totalEncodePower - extras) / uint32_t(r.channelCount);
        if (budget > share)
            budget = share;
    }
    out.budget = budget;

    // Both values are inputs as well as results: pickResolution starts from them and leaves them
    // alone when the budget is not positive.
    out.ceiling = out.extraResolution;
    out.fpsLimit = own.extra.format.fps;
    pickResolution(&out.ceiling, &out.fpsLimit, int(budget), r.videoStandard);
    out.fits = out.ceiling >= 0;
    return out;
}

} // namespace encodebudget
