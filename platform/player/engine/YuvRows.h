#pragma once
// Window pixels of 4 bytes made straight from rows of planar YUV: the conversion the scaler does
// itself where it resamples a picture's planes anyway, so each window row is written once, in
// place, without a converted copy of the whole picture in between.
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace pelko::player {

// The instructions a conversion is done with. Every form gives the same bytes.
enum class ConvertForm
{
    Plain,
    Sse2,
    Avx2
};

ConvertForm fastestConvertForm();
bool haveConvertForm(ConvertForm form);

// How samples become a window pixel, in fixed point: each channel is
//   (mulhi(Y << 7, cy) + mulhi((V - 128) << 7, vr) + offset) >> 3  (and likewise for G and B)
// where mulhi(a, b) = (a * b) >> 16, rounded down, so the terms are in eighths of a level and
// every coefficient in 1/4096 (at most 7.99). The pixel's bytes are placed at the given indexes;
// the fourth byte is 255.
struct YuvToRgb
{
    int16_t cy = 0;
    int16_t vr = 0, ug = 0, vg = 0, ub = 0;
    int16_t offset = 0;
    int r = 2, g = 1, b = 0, a = 3; // byte of each channel within a pixel
};

// The conversion of 8-bit YUV in the given colour space (swscale's SWS_CS_* numbering) and range
// to the window's 4-byte pixels, with brightness (-128..128 levels added to luma), contrast and
// saturation (gains, 1.0 unchanged) applied. False when the window's pixels are not 4 bytes of one
// channel each.
bool makeYuvToRgb(YuvToRgb* out, int space, bool fullRange, int brightnessLevels, double contrast,
                  double saturation, AVPixelFormat window);

// One window row of `width` pixels from a luma row of `width` samples and chroma rows of
// ceil(width / 2) samples (`halfChroma`, each shared by two pixels) or `width` samples. Reads
// nothing past those, writes nothing past the row's 4 * width bytes.
void convertRow(const YuvToRgb& c, const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                bool halfChroma, uint8_t* out, ConvertForm form);

} // namespace pelko::player
