/*
 * Shrinks rows of 8-bit samples by two, across, down or both, with rounded averages. halvePlane
 * picks the source rows for a result row and halveRow runs the forms over it, widest first; each
 * returns the index where it stopped and the next goes on from there. A plain loop finishes what
 * is left, so widths need not be multiples of a vector. The forms must agree bit for bit, or a
 * seam would show where one hands over to the next.
 */
#include "platform/player/engine/PlaneHalving.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelko::player {

namespace {

// Each form does what it can in whole vectors from `from` on and returns where it stopped; the
// rest is left to the next smaller form, the plain one last.

size_t halveAcrossPlain(const uint8_t* a, const uint8_t* b, int width, uint8_t* out, size_t from)
{
    const size_t n = size_t(width + 1) / 2;
    for (size_t i = from; i < n; ++i) {
        // Width 71 gives 36 results; the last has left = 70 and right = min(71, 70) = 70, so the
        // odd sample counts twice and nothing past the row is read.
        const size_t left = 2 * i, right = std::min(left + 1, size_t(width) - 1);
        out[i] = uint8_t((a[left] + a[right] + b[left] + b[right] + 2) >> 2);
    }
    return n;
}

size_t halveDownPlain(const uint8_t* a, const uint8_t* b, int width, uint8_t* out, size_t from)
{
    for (size_t i = from; i < size_t(width); ++i)
        out[i] = uint8_t((a[i] + b[i] + 1) >> 1);
    return size_t(width);
}

#if defined(__x86_64__)

// 16 result samples from 32 bytes of each row: the even and odd bytes of both rows summed in
// 16-bit lanes, rounded, then packed back.
size_t halveAcrossSse2(const uint8_t* a, const uint8_t* b, int width, uint8_t* out, size_t from)
{
    // In a 16-bit lane the low byte is the even sample and the high byte the odd one, so a mask
    // and a shift split the pairs without unpacking.
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i two = _mm_set1_epi16(2);
    const auto sums = [&](const uint8_t* a, const uint8_t* b) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i pairs = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(va, low), _mm_srli_epi16(va, 8)),
                                            _mm_add_epi16(_mm_and_si128(vb, low), _mm_srli_epi16(vb, 8)));
        // Four samples and the rounding add up to at most 4 * 255 + 2 = 1022, well inside 16 bits.
        // The result is at most 255, so the saturating pack below changes nothing.
        return _mm_srli_epi16(_mm_add_epi16(pairs, two), 2);
    };
    size_t i = from;
    // A step reads 32 bytes of each row and must stay inside it. Width 70, started at 0, runs for
    // i = 0 and 16 and returns 32, leaving results 32 to 34 to the plain form.
    for (; 2 * (i + 16) <= size_t(width); i += 16) {
        const __m128i lo = sums(a + 2 * i, b + 2 * i);
        const __m128i hi = sums(a + 2 * i + 16, b + 2 * i + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    return i;
}

size_t halveDownSse2(const uint8_t* a, const uint8_t* b, int width, uint8_t* out, size_t from)
{
    size_t i = from;
    for (; i + 16 <= size_t(width); i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // The instruction computes (a + b + 1) >> 1 for each byte, the same rounding as
        // halveDownPlain: 10 and 13 give 12 in both.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_avg_epu8(va, vb));
    }
    return i;
}

// 16 rounded averages of 2x2 samples from 32 bytes of each row: byte pairs summed by one
// multiply-add each.
__attribute__((target("avx2"))) inline __m256i quadAveragesAvx2(const uint8_t* a, const uint8_t* b)
{
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    // The first operand is read as unsigned samples, the second as signed weights; swapped,
    // samples above 127 would turn negative. A pair sums to 510 at most, so nothing saturates.
    const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(va, ones), _mm256_maddubs_epi16(vb, ones));
    return _mm256_srli_epi16(_mm256_add_epi16(pairs, _mm256_set1_epi16(2)), 2);
}

// The target attribute lets just this function use AVX2, so the rest still runs on processors
// without it. It may be called only where haveHalvingForm accepts Avx2.
__attribute__((target("avx2"))) size_t halveAcrossAvx2(const uint8_t* a, const uint8_t* b, int width,
                                                       uint8_t* out, size_t from)
{
    size_t i = from;
    for (; 2 * (i + 32) <= size_t(width); i += 32) {
        const __m256i lo = quadAveragesAvx2(a + 2 * i, b + 2 * i);
        const __m256i hi = quadAveragesAvx2(a + 2 * i + 32, b + 2 * i + 32);
        // Packing works within each 16-byte half: the quarters come out as 0 2 1 3.
        const __m256i packed = _mm256_packus_epi16(lo, hi);
        // 0xD8 swaps the two middle quarters back; without it results 8 to 15 and 16 to 23 would
        // change places.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}

__attribute__((target("avx2"))) size_t halveDownAvx2(const uint8_t* a, const uint8_t* b, int width,
                                                     uint8_t* out, size_t from)
{
    size_t i = from;
    for (; i + 32 <= size_t(width); i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_avg_epu8(va, vb));
    }
    return i;
}

#endif

} // namespace

bool haveHalvingForm(HalvingForm form)
{
    switch (form) {
    case HalvingForm::Plain:
        return true;
#if defined(__x86_64__)
    case HalvingForm::Sse2:
        return true; // every x86-64 processor has it
    case HalvingForm::Avx2: {
        static const bool have = __builtin_cpu_supports("avx2");
        return have;
    }
#endif
    // Builds for other processors end up here for the vector forms, which makes fastestHalvingForm
    // settle on Plain.
    default:
        return false;
    }
}

HalvingForm fastestHalvingForm()
{
    static const HalvingForm fastest = haveHalvingForm(HalvingForm::Avx2)   ? HalvingForm::Avx2
                                       : haveHalvingForm(HalvingForm::Sse2) ? HalvingForm::Sse2
                                                                            : HalvingForm::Plain;
    return fastest;
}

// The form must be one haveHalvingForm accepts: it is not checked here, and an instruction the
// processor lacks ends the process. AVX2 hands its rest to SSE2 as well: of 120 samples halved
// down, 96 go by AVX2, 16 by SSE2 and 8 by the plain loop.
void halveRow(const uint8_t* upper, const uint8_t* lower, int width, bool across, uint8_t* out,
              HalvingForm form)
{
    if (width <= 0)
        return;
    size_t done = 0;
#if defined(__x86_64__)
    if (form == HalvingForm::Avx2)
        done = across ? halveAcrossAvx2(upper, lower, width, out, done)
                      : halveDownAvx2(upper, lower, width, out, done);
    if (form == HalvingForm::Avx2 || form == HalvingForm::Sse2)
        done = across ? halveAcrossSse2(upper, lower, width, out, done)
                      : halveDownSse2(upper, lower, width, out, done);
#else
    (void)form;
#endif
    if (across)
        halveAcrossPlain(upper, lower, width, out, done);
    else
        halveDownPlain(upper, lower, width, out, done);
}

// With neither across nor down a sample is averaged with itself, (2a + 1) >> 1 = a, so the plane
// is copied. Strides may be larger than a row; the bytes between rows are left alone.
void halvePlane(const uint8_t* src, ptrdiff_t srcStride, int width, int height, bool across, bool down,
                uint8_t* out, ptrdiff_t outStride, HalvingForm form)
{
    const int rows = down ? (height + 1) / 2 : height;
    for (int y = 0; y < rows; ++y) {
        // At height 5 the third result row has top = 4 and no row below it, so row 4 is averaged
        // with itself.
        const int top = down ? 2 * y : y;
        const uint8_t* upper = src + ptrdiff_t(top) * srcStride;
        // Across only, each row is paired with itself: the average of the two side by side.
        const uint8_t* lower = down && top + 1 < height ? upper + srcStride : upper;
        halveRow(upper, lower, width, across, out + ptrdiff_t(y) * outStride, form);
    }
}

} // namespace pelko::player
