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
    // Where each byte of a pixel comes from: red, green, blue or the opaque byte.
    const int order[4] = {c.r == 0   ? 0
                          : c.g == 0 ? 1
                          : c.b == 0 ? 2
                                     : 3,
                          c.r == 1   ? 0
                          : c.g == 1 ? 1
                          : c.b == 1 ? 2
                                     : 3,
                          c.r == 2   ? 0
                          : c.g == 2 ? 1
                          : c.b == 2 ? 2
                                     : 3,
                          c.r == 3   ? 0
                          : c.g == 3 ? 1
                          : c.b == 3 ? 2
                                     : 3};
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
        const __m128i channels[4] = {_mm_packus_epi16(rgb[0][0], rgb[0][1]),
                                     _mm_packus_epi16(rgb[1][0], rgb[1][1]),
                                     _mm_packus_epi16(rgb[2][0], rgb[2][1]), opaque};
        const __m128i b0 = channels[order[0]], b1 = channels[order[1]];
        const __m128i b2 = channels[order[2]], b3 = channels[order[3]];
        const __m128i lo01 = _mm_unpacklo_epi8(b0, b1), hi01 = _mm_unpackhi_epi8(b0, b1);
        const __m128i lo23 = _mm_unpacklo_epi8(b2, b3), hi23 = _mm_unpackhi_epi8(b2, b3);
        __m128i* to = reinterpret_cast<__m128i*>(out + 4 * x);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(lo01, lo23));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(lo01, lo23));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(hi01, hi23));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(hi01, hi23));
    }
    return x;
}

// 16 samples widened to 16-bit lanes, in order.
__attribute__((target("avx2"))) inline __m256i widenAvx2(const uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The chroma of 32 pixels from `x` on as (sample - 128) << 7 in two vectors of 16 lanes: with half
// chroma, samples 0-15 each taken twice (the halves of the doubled lanes put back in order).
__attribute__((target("avx2"))) inline void chromaLanesAvx2(const uint8_t* p, size_t x, bool halfChroma,
                                                            __m256i centre, __m256i* lanes)
{
    if (halfChroma) {
        const __m256i samples = widenAvx2(p + x / 2);
        const __m256i lo = _mm256_unpacklo_epi16(samples, samples);
        const __m256i hi = _mm256_unpackhi_epi16(samples, samples);
        lanes[0] = _mm256_permute2x128_si256(lo, hi, 0x20);
        lanes[1] = _mm256_permute2x128_si256(lo, hi, 0x31);
    } else {
        lanes[0] = widenAvx2(p + x);
        lanes[1] = widenAvx2(p + x + 16);
    }
    lanes[0] = _mm256_slli_epi16(_mm256_sub_epi16(lanes[0], centre), 7);
    lanes[1] = _mm256_slli_epi16(_mm256_sub_epi16(lanes[1], centre), 7);
}

// 32 pixels a step, the same arithmetic in 16 lanes: samples widened in order, results packed
// per 128-bit half (pixels 0-7 and 16-23 in the low half), which the interleaving and the
// stores of whole halves put back in order.
template <int R, int G, int B, int A>
__attribute__((target("avx2"))) size_t convertAvx2(const YuvToRgb& c, const uint8_t* y, const uint8_t* u,
                                                   const uint8_t* v, int width, bool halfChroma, uint8_t* out,
                                                   size_t from)
{
    const __m256i cy = _mm256_set1_epi16(c.cy), vr = _mm256_set1_epi16(c.vr), ug = _mm256_set1_epi16(c.ug);
    const __m256i vg = _mm256_set1_epi16(c.vg), ub = _mm256_set1_epi16(c.ub);
    const __m256i offset = _mm256_set1_epi16(c.offset);
    const __m256i centre = _mm256_set1_epi16(128);
    size_t x = from;
    for (; x + 32 <= size_t(width); x += 32) {
        __m256i us[2], vs[2];
        chromaLanesAvx2(u, x, halfChroma, centre, us);
        chromaLanesAvx2(v, x, halfChroma, centre, vs);
        __m256i rgb[3][2];
        for (int k = 0; k < 2; ++k) {
            const __m256i luma = _mm256_slli_epi16(widenAvx2(y + x + size_t(k) * 16), 7);
            const __m256i base = _mm256_adds_epi16(_mm256_mulhi_epi16(luma, cy), offset);
            rgb[0][k] = _mm256_srai_epi16(_mm256_adds_epi16(base, _mm256_mulhi_epi16(vs[k], vr)), 3);
            rgb[1][k] =
                _mm256_srai_epi16(_mm256_adds_epi16(_mm256_adds_epi16(base, _mm256_mulhi_epi16(us[k], ug)),
                                                    _mm256_mulhi_epi16(vs[k], vg)),
                                  3);
            rgb[2][k] = _mm256_srai_epi16(_mm256_adds_epi16(base, _mm256_mulhi_epi16(us[k], ub)), 3);
        }
        __m256i channels[4];
        channels[R] = _mm256_packus_epi16(rgb[0][0], rgb[0][1]);
        channels[G] = _mm256_packus_epi16(rgb[1][0], rgb[1][1]);
        channels[B] = _mm256_packus_epi16(rgb[2][0], rgb[2][1]);
        channels[A] = _mm256_set1_epi8(char(0xFF));
        // Low halves: pixels 0-7 | 8-15; high halves: 16-23 | 24-31.
        const __m256i lo01 = _mm256_unpacklo_epi8(channels[0], channels[1]);
        const __m256i hi01 = _mm256_unpackhi_epi8(channels[0], channels[1]);
        const __m256i lo23 = _mm256_unpacklo_epi8(channels[2], channels[3]);
        const __m256i hi23 = _mm256_unpackhi_epi8(channels[2], channels[3]);
        const __m256i p0 = _mm256_unpacklo_epi16(lo01, lo23), p1 = _mm256_unpackhi_epi16(lo01, lo23);
        const __m256i p2 = _mm256_unpacklo_epi16(hi01, hi23), p3 = _mm256_unpackhi_epi16(hi01, hi23);
        __m256i* to = reinterpret_cast<__m256i*>(out + 4 * x);
        _mm256_storeu_si256(to, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    return x;
}

size_t convertAvx2(const YuvToRgb& c, const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                   bool halfChroma, uint8_t* out, size_t from)
{
    const int order = c.r << 6 | c.g << 4 | c.b << 2 | c.a;
    switch (order) {
    case 2 << 6 | 1 << 4 | 0 << 2 | 3:
        return convertAvx2<2, 1, 0, 3>(c, y, u, v, width, halfChroma, out, from);
    case 0 << 6 | 1 << 4 | 2 << 2 | 3:
        return convertAvx2<0, 1, 2, 3>(c, y, u, v, width, halfChroma, out, from);
    case 1 << 6 | 2 << 4 | 3 << 2 | 0:
        return convertAvx2<1, 2, 3, 0>(c, y, u, v, width, halfChroma, out, from);
    case 3 << 6 | 2 << 4 | 1 << 2 | 0:
        return convertAvx2<3, 2, 1, 0>(c, y, u, v, width, halfChroma, out, from);
    default:
        return from;
    }
}

// A row's last pixels, fewer than a step, as one more step ending at the row's end (or a pixel
// before it, so that the step starts on a pixel of its own chroma sample): the pixels done twice
// come out the same.
template <typename Step> size_t lastStep(Step step, size_t done, int width, int pixels, size_t* from)
{
    if (done >= size_t(width) || width < pixels + 1)
        return done;
    *from = size_t(width - pixels) & ~size_t(1);
    return step();
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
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
    return haveAvx2() ? ConvertForm::Avx2 : ConvertForm::Sse2;
#else
    return ConvertForm::Plain;
#endif
}

bool haveConvertForm(ConvertForm form)
{
#if defined(__x86_64__)
    return form != ConvertForm::Avx2 || haveAvx2(); // SSE2 is part of x86-64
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
    size_t from = 0;
    if (form == ConvertForm::Avx2) {
        done = convertAvx2(c, y, u, v, width, halfChroma, out, 0);
        done = lastStep([&] { return convertAvx2(c, y, u, v, width, halfChroma, out, from); }, done, width,
                        32, &from);
    }
    if (form == ConvertForm::Sse2 || form == ConvertForm::Avx2) {
        done = convertSse2(c, y, u, v, width, halfChroma, out, done);
        done = lastStep([&] { return convertSse2(c, y, u, v, width, halfChroma, out, from); }, done, width,
                        16, &from);
    }
#else
    (void)form;
#endif
    convertPlain(c, y, u, v, width, halfChroma, out, done);
}

} // namespace pelko::player
