#pragma once
// Halving the planes of a picture shown much smaller than its size: each result sample is the
// rounded average of the 2 (across or down) or 2x2 samples it stands for, so fine detail fades to
// its mean instead of being skipped, as a filter of two taps does beyond 2:1.
#include <cstddef>
#include <cstdint>

namespace pelko::player {

// The instructions a halving is done with. Every form gives the same bytes.
enum class HalvingForm
{
    Plain,
    Sse2,
    Avx2
};

// The fastest form this processor has.
HalvingForm fastestHalvingForm();
// Whether this processor runs the form.
bool haveHalvingForm(HalvingForm form);

// One result row from the source rows `upper` and `lower` of `width` samples (pass the same row
// twice for a last row with none below it). Across, (width + 1) / 2 samples, each the average of
// two side by side in both rows (a last odd sample paired with itself); otherwise `width`
// samples, each the average of the two above each other. Reads nothing past `width`.
void halveRow(const uint8_t* upper, const uint8_t* lower, int width, bool across, uint8_t* out,
              HalvingForm form);

// A plane of width x height samples halved across and/or down into `out`: (width + 1) / 2
// samples a row across, (height + 1) / 2 rows down (a last odd row taken with itself).
void halvePlane(const uint8_t* src, ptrdiff_t srcStride, int width, int height, bool across, bool down,
                uint8_t* out, ptrdiff_t outStride, HalvingForm form);

} // namespace pelko::player
