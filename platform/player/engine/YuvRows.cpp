#include "platform/player/engine/YuvRows.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

extern "C" {
#include <libswscale/swscale.h>
}

namespace pelko::player {

namespace {

int16_t saturate16(int v)
{
    return int16_t(std::clamp(v, -32768, 32767));
}

int16_t mulhi(int a, int b)
{
    // An arithmetic shift, as the vector instruction's: rounded down.
    return int16_t((a * b) >> 16);
}

uint8_t channel(int sum)
{
    return uint8_t(std::clamp(sum >> 3, 0, 255));
}

// Each form does what it can in whole vectors from `from` on and returns where it stopped; the
// rest is left to the plain form.
size_t convertPlain(const YuvToRgb& c, const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                    bool halfChroma, uint8_t* out, size_t from)
{
    for (size_t x = from; x < size_t(width); ++x) {
        const size_t k = halfChroma ? x / 2 : x;
        const int luma = mulhi(y[x] << 7, c.cy);
        const int cu = (u[k] - 128) * 128, cv = (v[k] - 128) * 128;
        const int16_t base = saturate16(luma + c.offset);
        uint8_t* p = out + 4 * x;
        p[c.r] = channel(saturate16(base + mulhi(cv, c.vr)));
        p[c.g] = channel(saturate16(saturate16(base + mulhi(cu, c.ug)) + mulhi(cv, c.vg)));
        p[c.b] = channel(saturate16(base + mulhi(cu, c.ub)));
        p[c.a] = 255;
    }
    return size_t(width);
}

#if defined(__x86_64__)

// 16 pixels a step: luma and chroma widened to 16-bit lanes, shifted up by 7, each term one
// multiply keeping the high half, summed with saturation, brought back to bytes, and the four
// channels interleaved in the window's order.
size_t convertSse2(const YuvToRgb& c, const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                   bool halfChroma, uint8_t* out, size_t from)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    const __m128i cy = _mm_set1_epi16(c.cy), vr = _mm_set1_epi16(c.vr), ug = _mm_set1_epi16(c.ug);
    const __m128i vg = _mm_set1_epi16(c.vg), ub = _mm_set1_epi16(c.ub), offset = _mm_set1_epi16(c.offset);
    const __m128i opaque = _mm_set1_epi8(char(0xFF));
    // A byte b as (b << 7) in a 16-bit lane: unpacked above a zero byte, then halved.
    const auto lumaLanes = [&](__m128i bytes, bool high) {
        return _mm_srli_epi16(high ? _mm_unpackhi_epi8(zero, bytes) : _mm_unpacklo_epi8(zero, bytes), 1);
    };
    // (b - 128) << 7: the top bit flipped makes (b << 8) - 32768.
    const auto chromaLanes = [&](__m128i bytes, bool high) {
        return _mm_srai_epi16(
            _mm_xor_si128(high ? _mm_unpackhi_epi8(zero, bytes) : _mm_unpacklo_epi8(zero, bytes), flip), 1);
    };
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    size_t x = from;
    for (; x + 16 <= size_t(width); x += 16) {
        __m128i us, vs;
        if (halfChroma) {
            const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2));
            const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2));
            us = _mm_unpacklo_epi8(u8, u8); // each sample twice
            vs = _mm_unpacklo_epi8(v8, v8);
        } else {
            us = load(u + x);
            vs = load(v + x);
        }
        const __m128i ys = load(y + x);
        __m128i rgb[3][2];
        for (int half = 0; half < 2; ++half) {
            const bool high = half == 1;
            const __m128i base = _mm_adds_epi16(_mm_mulhi_epi16(lumaLanes(ys, high), cy), offset);
            const __m128i cu = chromaLanes(us, high), cv = chromaLanes(vs, high);
            rgb[0][half] = _mm_srai_epi16(_mm_adds_epi16(base, _mm_mulhi_epi16(cv, vr)), 3);
            rgb[1][half] = _mm_srai_epi16(
                _mm_adds_epi16(_mm_adds_epi16(base, _mm_mulhi_epi16(cu, ug)), _mm_mulhi_epi16(cv, vg)), 3);
            rgb[2][half] = _mm_srai_epi16(_mm_adds_epi16(base, _mm_mulhi_epi16(cu, ub)), 3);
        }
        __m128i bytes[4];
        bytes[c.r] = _mm_packus_epi16(rgb[0][0], rgb[0][1]);
        bytes[c.g] = _mm_packus_epi16(rgb[1][0], rgb[1][1]);
        bytes[c.b] = _mm_packus_epi16(rgb[2][0], rgb[2][1]);
        bytes[c.a] = opaque;
        const __m128i lo01 = _mm_unpacklo_epi8(bytes[0], bytes[1]),
                      hi01 = _mm_unpackhi_epi8(bytes[0], bytes[1]);
        const __m128i lo23 = _mm_unpacklo_epi8(bytes[2], bytes[3]),
                      hi23 = _mm_unpackhi_epi8(bytes[2], bytes[3]);
        __m128i* to = reinterpret_cast<__m128i*>(out + 4 * x);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(lo01, lo23));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(lo01, lo23));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(hi01, hi23));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(hi01, hi23));
    }
    return x;
}

#endif

int16_t fixed(double coefficient)
{
    return saturate16(int(std::lround(coefficient * 4096.0)));
}

} // namespace

ConvertForm fastestConvertForm()
{
#if defined(__x86_64__)
    return ConvertForm::Sse2;
#else
    return ConvertForm::Plain;
#endif
}

bool haveConvertForm(ConvertForm form)
{
#if defined(__x86_64__)
    (void)form;
    return true; // SSE2 is part of x86-64
#else
    return form == ConvertForm::Plain;
#endif
}

bool makeYuvToRgb(YuvToRgb* out, int space, bool fullRange, int brightnessLevels, double contrast,
                  double saturation, AVPixelFormat window)
{
    YuvToRgb c;
    switch (window) {
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_BGR0:
        c.b = 0, c.g = 1, c.r = 2, c.a = 3;
        break;
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_RGB0:
        c.r = 0, c.g = 1, c.b = 2, c.a = 3;
        break;
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_0RGB:
        c.a = 0, c.r = 1, c.g = 2, c.b = 3;
        break;
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_0BGR:
        c.a = 0, c.b = 1, c.g = 2, c.r = 3;
        break;
    default:
        return false;
    }
    // The space's coefficients are for limited range (chroma over 224 levels); full-range chroma
    // spans 255, and full-range luma needs no stretching.
    const int* table = sws_getCoefficients(space);
    const double chromaScale = (fullRange ? 224.0 / 255.0 : 1.0) * contrast * saturation / 65536.0;
    const double lumaGain = (fullRange ? 1.0 : 255.0 / 219.0) * contrast;
    c.cy = fixed(lumaGain);
    c.vr = fixed(table[0] * chromaScale);
    c.ub = fixed(table[1] * chromaScale);
    c.ug = fixed(-table[2] * chromaScale);
    c.vg = fixed(-table[3] * chromaScale);
    // In eighths of a level: the black level and the brightness through the luma gain, half a level
    // to round to nearest, and an eighth for the terms' rounding down.
    const int black = fullRange ? 0 : 16;
    c.offset = saturate16(int(std::lround(8.0 * lumaGain * (brightnessLevels - black))) + 4 + 1);
    *out = c;
    return true;
}

void convertRow(const YuvToRgb& c, const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                bool halfChroma, uint8_t* out, ConvertForm form)
{
    size_t done = 0;
#if defined(__x86_64__)
    if (form == ConvertForm::Sse2)
        done = convertSse2(c, y, u, v, width, halfChroma, out, 0);
#else
    (void)form;
#endif
    convertPlain(c, y, u, v, width, halfChroma, out, done);
}

} // namespace pelko::player
