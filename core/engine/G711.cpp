/*
 * Turns 16-bit linear samples into 8-bit A-law and mu-law codes through two lookup tables, each
 * built on first use. The tables hold codes for non-negative samples; the sample encoders turn the
 * magnitude into an index and clear the top bit for a negative sample, and the block encoders
 * apply them to a buffer.
 */
#include "core/engine/G711.h"

#include <array>
#include <cstddef>

namespace pelko {

namespace {

// A-law code of a non-negative magnitude shifted right by 4 (0..2047), sign bit set; a negative
// sample takes the same code with the sign bit cleared.
std::array<uint8_t, 2048> makeAlawTable()
{
    std::array<uint8_t, 2048> table{};
    for (int v = 0; v < 2048; ++v) {
        int segment = 0;
        while (segment < 7 && v >= (16 << segment))
            ++segment;
        // Sample 1000 has v = 62, so segment 2 and mantissa 15: 0x2F ^ 0xD5 gives 0xFA, and -1000
        // gives 0x7A.
        const int mantissa = segment < 2 ? v & 0x0F : (v >> (segment - 1)) & 0x0F;
        table[std::size_t(v)] = uint8_t(((segment << 4) | mantissa) ^ 0xD5);
    }
    return table;
}

// mu-law code of a non-negative magnitude: index (magnitude - 4) >> 3, sign bit set.
std::array<uint8_t, 4096> makeUlawTable()
{
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    std::array<uint8_t, 4096> table{};
    for (int i = 0; i < 4096; ++i) {
        int magnitude = 4 + (i << 3);
        // Without the clip the last index, 32764, plus the bias would pass 32767 and the mantissa
        // would wrap from 15 to 0, making the loudest samples quieter.
        if (magnitude > kClip)
            magnitude = kClip;
        const int biased = magnitude + kBias;
        int segment = 0;
        while (segment < 7 && biased >= (0x100 << segment))
            ++segment;
        const int mantissa = (biased >> (segment + 3)) & 0x0F;
        table[std::size_t(i)] = uint8_t(~((segment << 4) | mantissa) & 0xFF);
    }
    return table;
}

const std::array<uint8_t, 2048>& alawTable()
{
    static const std::array<uint8_t, 2048> table = makeAlawTable();
    return table;
}

const std::array<uint8_t, 4096>& ulawTable()
{
    static const std::array<uint8_t, 4096> table = makeUlawTable();
    return table;
}

} // namespace

uint8_t encodeAlawSample(int16_t sample)
{
    const int mask = sample >= 0 ? 0xFF : 0x7F;
    int magnitude = sample >= 0 ? sample : -int(sample);
    int index = magnitude >> 4;
    // Reached only by -32768, whose index would be 2048, one past the table.
    if (index > 2047)
        index = 2047;
    return uint8_t(alawTable()[std::size_t(index)] & mask);
}

uint8_t encodeUlawSample(int16_t sample)
{
    const int mask = sample >= 0 ? 0xFF : 0x7F;
    const int magnitude = sample >= 0 ? sample : -int(sample);
    // Smaller magnitudes would give a negative index.
    if (magnitude <= 3)
        return uint8_t(mask);
    int index = (magnitude - 4) >> 3;
    if (index > 4095)
        index = 4095;
    return uint8_t(ulawTable()[std::size_t(index)] & mask);
}

// byteLength counts input bytes: 640 give 320 codes, and an odd last byte is dropped. out needs
// room for byteLength / 2 bytes.
int encodeAlaw(const int16_t* samples, uint8_t* out, int byteLength, int* outLength)
{
    const int count = byteLength > 0 ? byteLength / 2 : 0;
    for (int i = 0; i < count; ++i)
        out[i] = encodeAlawSample(samples[i]);
    if (outLength)
        *outLength = count;
    return 1;
}

int encodeUlaw(const int16_t* samples, uint8_t* out, int byteLength, int* outLength)
{
    const int count = byteLength > 0 ? byteLength / 2 : 0;
    for (int i = 0; i < count; ++i)
        out[i] = encodeUlawSample(samples[i]);
    if (outLength)
        *outLength = count;
    return 1;
}

} // namespace pelko
