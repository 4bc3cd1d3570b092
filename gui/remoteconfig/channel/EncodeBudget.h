#pragma once
// The encode power a device has left for one channel's extra stream. A stream costs the pixels of
// its resolution times its frame rate; the device's power, a channel's own limit and, in share
// mode, an equal share of the power bound what the extra stream may use. Pure functions over the
// encode record, so the arithmetic (modulo 2^32 where the device computes so) is tested without a
// page.
#include "platform/configrecords/Encode.h"

#include <cstdint>

namespace encodebudget {

// The pixels of resolution descriptor r; 0 for a number without a descriptor.
uint32_t cost(int32_t resolution);
// The extra-stream resolutions that go with main-stream resolution r, bit i = descriptor i.
uint32_t extraCompatMask(int32_t resolution);

// The resolution ceiling and frame-rate limit of an extra stream within `budget` (read as a
// signed number): on entry the stream's resolution and frame rate, on return the ceiling (the
// costliest descriptor that fits at one frame a second, the current one when none costs more)
// and the limit (budget / cost of the current resolution, at most 25 under PAL and 30 else). A
// budget of 0 or below changes neither; a budget below the current resolution's cost gives -1
// for both. A current resolution that costs nothing has the standard's limit.
void pickResolution(int* resolution, int* fpsLimit, int budget, int32_t videoStandard);

struct ExtraBudget
{
    uint32_t remaining = 0;      // the device's power less the other channels' streams, within the limit
    uint32_t budget = 0;         // what the extra stream may use
    int32_t extraResolution = 0; // the extra resolution after the device table's clamp
    uint32_t allowed = 0;        // the extra resolutions the device table and the main one allow
    int ceiling = 0;
    int fpsLimit = 0;
    // False when the budget is above 0 but below the extra stream's cost: nothing fits, and the
    // extra stream's lists and fields are left as they are.
    bool fits = true;
};

// The extra-stream budget of `channel` (0-63) in `record`.
ExtraBudget computeExtraBudget(const configrecords::ENCODE_CONFIG_INFO& record, int channel);

} // namespace encodebudget
