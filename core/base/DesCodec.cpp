/*
 * Enciphers and deciphers byte buffers with DES, or with two-key triple DES when the key is longer
 * than 8 bytes. desEncrypt and desDecrypt both end in run, which checks the arguments, expands the
 * key through keySchedule and passes each 8-byte block to desBlock on its own, without chaining.
 * Bits are held one per byte, so the permutation tables become plain index lookups. Because bits
 * are numbered from the least significant end of each byte, results generally differ from DES
 * libraries that number them from the most significant end.
 */
#include "core/base/DesCodec.h"

#include <array>
#include <cstring>

namespace pelko {

namespace {

// The permutation tables count bits from 1, hence the - 1 at each lookup. kFp must stay the
// inverse of kIp: kIp puts input bit 58 first, and kFp[57] is 1, which sends it back to place 58.
const uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t kFp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                         38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                         36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                         34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48 by letting each group of six borrow the border bits of its neighbours; the
// first group takes bit 32 and the last takes bit 1.
const uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Picks 56 of the 64 key bits. Multiples of 8 do not occur, and with this bit numbering they are
// the top bits of the key bytes, so 0x41 and 0xC1 in a key give the same subkeys.
const uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                          35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                          46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, the length of one half, so both halves are back at their starting
// position after the last round.
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const uint8_t kS[8][64] = {{14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
                            13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
                            3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
                           {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
                            3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
                            0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
                            13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
                           {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
                            6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
                            5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
                           {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
                            0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
                            5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
                           {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
                            13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
                            6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
                           {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
                            9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
                            1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
                           {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
                            1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
                            0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
                           {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
                            7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
                            15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

using Bits64 = std::array<uint8_t, 64>;
using SubKeys = std::array<std::array<uint8_t, 48>, 16>;

// Bit i of the block is bit (i % 8) of byte i / 8: least significant first.
Bits64 toBits(const uint8_t* bytes)
{
    Bits64 bits{};
    for (int i = 0; i < 64; ++i)
        bits[size_t(i)] = (bytes[i / 8] >> (i % 8)) & 1;
    return bits;
}

void fromBits(const Bits64& bits, uint8_t* bytes)
{
    // The bytes are cleared first because the loop below only ORs bits in.
    for (int i = 0; i < 8; ++i)
        bytes[i] = 0;
    for (int i = 0; i < 64; ++i)
        bytes[i / 8] = uint8_t(bytes[i / 8] | (bits[size_t(i)] << (i % 8)));
}

SubKeys keySchedule(const uint8_t* key8)
{
    const Bits64 key = toBits(key8);
    uint8_t cd[56];
    for (int i = 0; i < 56; ++i)
        cd[i] = key[size_t(kPc1[i] - 1)];
    SubKeys subKeys{};
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            // Both 28-bit halves rotate left by one place. Their first bits are saved because
            // memmove overwrites them.
            const uint8_t c0 = cd[0], d0 = cd[28];
            std::memmove(cd, cd + 1, 27);
            cd[27] = c0;
            std::memmove(cd + 28, cd + 29, 27);
            cd[55] = d0;
        }
        // The rotation carries over from round to round, so each subkey is picked from the halves
        // as they stand after all shifts so far.
        for (int i = 0; i < 48; ++i)
            subKeys[size_t(round)][size_t(i)] = cd[kPc2[i] - 1];
    }
    return subKeys;
}

void desBlock(const SubKeys& keys, bool decrypt, uint8_t* block)
{
    // The block is unpacked into a copy, which lets the result be written back in place at the
    // end.
    const Bits64 in = toBits(block);
    uint8_t lr[64];
    for (int i = 0; i < 64; ++i)
        lr[i] = in[size_t(kIp[i] - 1)];
    uint8_t* left = lr;
    uint8_t* right = lr + 32;
    for (int round = 0; round < 16; ++round) {
        // Deciphering runs the same rounds with the subkeys in reverse order; nothing else in the
        // routine depends on the direction.
        const auto& k = keys[size_t(decrypt ? 15 - round : round)];
        uint8_t expanded[48];
        for (int i = 0; i < 48; ++i)
            expanded[i] = right[kE[i] - 1] ^ k[size_t(i)];
        uint8_t sOut[32];
        for (int box = 0; box < 8; ++box) {
            const uint8_t* b = expanded + 6 * box;
            // The outer two bits choose the row and the inner four the column. Bits 1 0 1 1 0 1
            // give row 3 and column 6, so box 0 reads entry 54, which is 1, and stores 0 0 0 1.
            const int row = (b[0] << 1) | b[5];
            const int column = (b[1] << 3) | (b[2] << 2) | (b[3] << 1) | b[4];
            const uint8_t v = kS[box][row * 16 + column];
            for (int j = 0; j < 4; ++j)
                sOut[4 * box + j] = (v >> (3 - j)) & 1;
        }
        uint8_t f[32];
        for (int i = 0; i < 32; ++i)
            f[i] = sOut[kP[i] - 1];
        uint8_t newRight[32];
        for (int i = 0; i < 32; ++i)
            newRight[i] = left[i] ^ f[i];
        // left must take the old right half before right is overwritten; the other order would
        // lose it.
        std::memcpy(left, right, 32);
        std::memcpy(right, newRight, 32);
    }
    // The halves are swapped before the final permutation.
    uint8_t preOutput[64];
    // Without this swap, running the rounds with reversed subkeys would not undo an encryption.
    std::memcpy(preOutput, right, 32);
    std::memcpy(preOutput + 32, left, 32);
    Bits64 out{};
    for (int i = 0; i < 64; ++i)
        out[size_t(i)] = preOutput[kFp[i] - 1];
    fromBits(out, block);
}

bool run(const uint8_t* in, uint8_t* out, size_t length, size_t outCapacity, const uint8_t* key,
         size_t keyLength, bool decrypt)
{
    // Empty input counts as a failure, not as a successful empty result.
    if (!in || !out || !key || length == 0 || keyLength == 0)
        return false;
    // A partial last block is rounded up, so out receives whole blocks: 13 bytes need a capacity
    // of 16. Nothing is written when the capacity is too small.
    const size_t blocks = (length + 7) / 8;
    if (outCapacity < blocks * 8)
        return false;
    uint8_t paddedKey[16] = {};
    // Short keys are filled with zeros and bytes after the sixteenth are ignored. A key of 9 to 15
    // bytes therefore selects triple DES with a zero-filled second half.
    std::memcpy(paddedKey, key, keyLength < 16 ? keyLength : 16);
    const bool triple = keyLength > 8;
    const SubKeys k1 = keySchedule(paddedKey);
    const SubKeys k2 = keySchedule(paddedKey + 8);
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t block[8] = {};
        // For 13 bytes the second block takes 5, and the rest stays zero. The padding length is
        // not recorded, so a caller that needs the exact plain length must keep it.
        const size_t take = (b + 1) * 8 <= length ? 8 : length - b * 8;
        std::memcpy(block, in + b * 8, take);
        if (!triple) {
            desBlock(k1, decrypt, block);
        } else if (!decrypt) {
            // Encrypt, decrypt, encrypt: if both key halves are equal, the first two steps cancel
            // and the result equals single DES with that half.
            desBlock(k1, false, block);
            desBlock(k2, true, block);
            desBlock(k1, false, block);
        } else {
            // Undoes the three encryption steps from last to first, each in the opposite
            // direction.
            desBlock(k1, true, block);
            desBlock(k2, false, block);
            desBlock(k1, true, block);
        }
        // The input block was copied before this write, so in and out may be the same buffer.
        std::memcpy(out + b * 8, block, 8);
    }
    return true;
}

} // namespace

bool desEncrypt(const uint8_t* in, uint8_t* out, size_t length, size_t outCapacity, const uint8_t* key,
                size_t keyLength)
{
    return run(in, out, length, outCapacity, key, keyLength, false);
}

// length should cover the whole ciphertext, padding included: a partial last block would be filled
// with zeros and would not decipher to its original text. The plain text comes back with its zero
// padding still attached.
bool desDecrypt(const uint8_t* in, uint8_t* out, size_t length, size_t outCapacity, const uint8_t* key,
                size_t keyLength)
{
    return run(in, out, length, outCapacity, key, keyLength, true);
}

} // namespace pelko
