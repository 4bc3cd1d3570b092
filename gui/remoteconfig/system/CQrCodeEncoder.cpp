#include "gui/remoteconfig/system/CQrCodeEncoder.h"

#include <cstdlib>
#include <cstring>

namespace {

// Error-correction codewords per block and number of blocks, by level (L, M, Q, H) and version.
constexpr int8_t kEccPerBlock[4][41] = {
    {-1, 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

constexpr int8_t kBlockCount[4][41] = {
    {-1, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8,  9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Count-indicator lengths by mode (numeric, alphanumeric, byte, Kanji) and version range.
constexpr int kCountBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
constexpr int kModeIndicator[4] = {0x1, 0x2, 0x4, 0x8};
constexpr int kGroupFirst[3] = {1, 10, 27};
constexpr int kGroupLast[3] = {9, 26, 40};
// Format information's level indicator, by level L, M, Q, H.
constexpr int kLevelBits[4] = {1, 0, 3, 2};
constexpr int kMaxStreamBits = CQrCodeEncoder::kMaxDataCodewords * 8;

// Module flags while the matrix is built.
constexpr uint8_t kFunction = 0x20;
constexpr uint8_t kDarkFunction = 0x10;
constexpr uint8_t kDataBit = 0x02;
constexpr uint8_t kMaskedBit = 0x01;
constexpr uint8_t kDark = kDarkFunction | kMaskedBit;

// All codewords of a version: the modules left for data after the function patterns, by eight.
int allCodewords(int version)
{
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int align = version / 7 + 2;
        modules -= (25 * align - 10) * align - 55;
        if (version >= 7)
            modules -= 36;
    }
    return modules / 8;
}

int dataCodewords(int version, int level)
{
    return allCodewords(version) - kEccPerBlock[level][version] * kBlockCount[level][version];
}

// The alignment pattern centre coordinates of a version, 6 first; the count.
int alignmentCoordinates(int version, int out[7])
{
    if (version == 1)
        return 0;
    const int count = version / 7 + 2;
    const int size = 4 * version + 17;
    const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    out[0] = 6;
    for (int i = count - 1, position = size - 7; i >= 1; --i, position -= step)
        out[i] = position;
    return count;
}

// GF(256) with the polynomial 0x11D, as exponent and logarithm tables.
struct GaloisField
{
    uint8_t exp[256];
    uint8_t log[256];

    constexpr GaloisField() : exp(), log()
    {
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = uint8_t(x);
            log[x] = uint8_t(i);
            x <<= 1;
            if (x & 0x100)
                x ^= 0x11D;
        }
        exp[255] = exp[0];
    }

    constexpr uint8_t multiply(uint8_t a, uint8_t b) const
    {
        return a == 0 || b == 0 ? 0 : exp[(log[a] + log[b]) % 255];
    }
};

constexpr GaloisField kField;

// The generator polynomials for the block error-correction counts, coefficients without the
// leading 1, highest power first: the product of (x - a^i) for i below the count.
struct Generators
{
    uint8_t coefficients[31][30];

    constexpr Generators() : coefficients()
    {
        for (int degree = 1; degree <= 30; ++degree) {
            uint8_t poly[31] = {};
            poly[0] = 1; // highest power first
            int length = 1;
            for (int i = 0; i < degree; ++i) {
                // Multiply by (x + a^i).
                uint8_t next[31] = {};
                for (int k = 0; k < length; ++k) {
                    next[k] ^= poly[k];
                    next[k + 1] ^= kField.multiply(poly[k], kField.exp[i]);
                }
                ++length;
                for (int k = 0; k < length; ++k)
                    poly[k] = next[k];
            }
            for (int k = 0; k < degree; ++k)
                coefficients[degree][k] = poly[k + 1];
        }
    }
};

constexpr Generators kGenerators;

int alphanumericValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    switch (c) {
    case ' ':
        return 36;
    case '$':
        return 37;
    case '%':
        return 38;
    case '*':
        return 39;
    case '+':
        return 40;
    case '-':
        return 41;
    case '.':
        return 42;
    case '/':
        return 43;
    case ':':
        return 44;
    default:
        return -1;
    }
}

bool isKanjiPair(const uint8_t* s, int remaining)
{
    if (remaining < 2)
        return false;
    const uint8_t first = s[0];
    const uint8_t second = s[1];
    if (!((first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEB)) || second < 0x40)
        return false;
    if (first == 0x9F && second > 0xFC)
        return false;
    if (first == 0xEB && second > 0xBF)
        return false;
    return true;
}

int classOf(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return CQrCodeEncoder::ModeNumeric;
    if (alphanumericValue(c) >= 0)
        return CQrCodeEncoder::ModeAlphanumeric;
    return CQrCodeEncoder::ModeByte;
}

bool maskCondition(int mask, int i, int j)
{
    switch (mask) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return (i / 2 + j / 3) % 2 == 0;
    case 5:
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
        return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

} // namespace

int CQrCodeEncoder::segmentBits(int mode, int length, int group) const
{
    int data = 0;
    switch (mode) {
    case ModeNumeric:
        data = 10 * (length / 3) + (length % 3 == 1 ? 4 : length % 3 == 2 ? 7 : 0);
        break;
    case ModeAlphanumeric:
        data = 11 * (length / 2) + 6 * (length % 2);
        break;
    case ModeByte:
        data = 8 * length;
        break;
    default:
        data = 13 * (length / 2);
        break;
    }
    return 4 + kCountBits[mode][group] + data;
}

void CQrCodeEncoder::removeSegment(int index)
{
    for (int k = index; k + 1 < m_segmentCount; ++k) {
        m_segmentModes[k] = m_segmentModes[k + 1];
        m_segmentLengths[k] = m_segmentLengths[k + 1];
    }
    --m_segmentCount;
}

bool CQrCodeEncoder::segmentInput(const uint8_t* source, int length, int group)
{
    m_segmentCount = 0;
    for (int at = 0; at < length;) {
        const bool kanji = isKanjiPair(source + at, length - at);
        const int mode = kanji ? int(ModeKanji) : classOf(source[at]);
        const int step = kanji ? 2 : 1;
        if (m_segmentCount > 0 && m_segmentModes[m_segmentCount - 1] == mode) {
            m_segmentLengths[m_segmentCount - 1] += step;
        } else {
            // More segments than the table holds could not fit any symbol: refused before it fills.
            if (m_segmentCount == kMaxDataCodewords)
                return false;
            m_segmentModes[m_segmentCount] = uint8_t(mode);
            m_segmentLengths[m_segmentCount] = step;
            ++m_segmentCount;
        }
        at += step;
    }
    mergeNumericAlphanumeric(group);
    mergeBytes(group);
    return true;
}

void CQrCodeEncoder::mergeNumericAlphanumeric(int group)
{
    auto cost = [&](int index) { return segmentBits(m_segmentModes[index], m_segmentLengths[index], group); };
    int i = 0;
    while (i < m_segmentCount - 1) {
        const int a = m_segmentModes[i];
        const int b = m_segmentModes[i + 1];
        const bool pair =
            (a == ModeNumeric && b == ModeAlphanumeric) || (a == ModeAlphanumeric && b == ModeNumeric);
        if (!pair) {
            ++i;
            continue;
        }
        const int together =
            segmentBits(ModeAlphanumeric, m_segmentLengths[i] + m_segmentLengths[i + 1], group);
        if (cost(i) + cost(i + 1) <= together) {
            ++i;
            continue;
        }
        int previous = 0;
        if (i > 0 && m_segmentModes[i - 1] == ModeByte) {
            previous =
                segmentBits(ModeByte, m_segmentLengths[i - 1] + m_segmentLengths[i], group) + cost(i + 1);
            if (previous > segmentBits(ModeByte, m_segmentLengths[i - 1], group) + together)
                previous = 0;
        }
        int next = 0;
        if (i + 2 < m_segmentCount && m_segmentModes[i + 2] == ModeByte) {
            next = segmentBits(ModeByte, m_segmentLengths[i + 1] + m_segmentLengths[i + 2], group) + cost(i);
            if (next > segmentBits(ModeByte, m_segmentLengths[i + 2], group) + together)
                next = 0;
        }
        if (previous != 0 && (next == 0 || previous < next)) {
            m_segmentLengths[i - 1] += m_segmentLengths[i];
            removeSegment(i);
        } else if (next != 0 && (previous == 0 || previous >= next)) {
            m_segmentModes[i + 1] = ModeByte;
            m_segmentLengths[i + 1] += m_segmentLengths[i + 2];
            removeSegment(i + 2);
        } else {
            m_segmentModes[i] = ModeAlphanumeric;
            m_segmentLengths[i] += m_segmentLengths[i + 1];
            removeSegment(i + 1);
            if (i + 1 < m_segmentCount && m_segmentModes[i + 1] == ModeAlphanumeric) {
                m_segmentLengths[i] += m_segmentLengths[i + 1];
                removeSegment(i + 1);
            }
            if (i > 0 && m_segmentModes[i - 1] == ModeAlphanumeric) {
                m_segmentLengths[i - 1] += m_segmentLengths[i];
                removeSegment(i);
            }
        }
    }
}

void CQrCodeEncoder::mergeBytes(int group)
{
    const int byteHeader = 4 + kCountBits[ModeByte][group];
    int i = 0;
    while (i < m_segmentCount - 1) {
        const int separate = segmentBits(m_segmentModes[i], m_segmentLengths[i], group) +
                             segmentBits(m_segmentModes[i + 1], m_segmentLengths[i + 1], group);
        int joined = segmentBits(ModeByte, m_segmentLengths[i] + m_segmentLengths[i + 1], group);
        const bool before = i > 0 && m_segmentModes[i - 1] == ModeByte;
        const bool after = i + 2 < m_segmentCount && m_segmentModes[i + 2] == ModeByte;
        if (before)
            joined -= byteHeader;
        if (after)
            joined -= byteHeader;
        if (separate <= joined) {
            ++i;
            continue;
        }
        m_segmentModes[i] = ModeByte;
        m_segmentLengths[i] += m_segmentLengths[i + 1];
        removeSegment(i + 1);
        if (after) {
            m_segmentLengths[i] += m_segmentLengths[i + 1];
            removeSegment(i + 1);
        }
        int merged = i;
        if (before) {
            m_segmentLengths[i - 1] += m_segmentLengths[i];
            removeSegment(i);
            merged = i - 1;
        }
        i = merged > 0 ? merged - 1 : merged;
    }
}

bool CQrCodeEncoder::putBits(uint32_t value, int bits)
{
    if (m_dataBitCount + bits > kMaxStreamBits)
        return false;
    for (int k = bits - 1; k >= 0; --k) {
        if ((value >> k) & 1)
            m_dataCodewords[m_dataBitCount >> 3] |= uint8_t(0x80 >> (m_dataBitCount & 7));
        ++m_dataBitCount;
    }
    return true;
}

bool CQrCodeEncoder::writeStream(const uint8_t* source, int group)
{
    std::memset(m_dataCodewords, 0, sizeof(m_dataCodewords));
    m_dataBitCount = 0;
    const uint8_t* s = source;
    for (int k = 0; k < m_segmentCount; ++k) {
        const int mode = m_segmentModes[k];
        const int length = m_segmentLengths[k];
        const int count = mode == ModeKanji ? length / 2 : length;
        const int countBits = kCountBits[mode][group];
        // A count the indicator cannot hold belongs to a larger version range.
        if (count >= (1 << countBits))
            return false;
        if (!putBits(uint32_t(kModeIndicator[mode]), 4) || !putBits(uint32_t(count), countBits))
            return false;
        int at = 0;
        switch (mode) {
        case ModeNumeric:
            for (; at + 3 <= length; at += 3)
                if (!putBits(uint32_t((s[at] - '0') * 100 + (s[at + 1] - '0') * 10 + (s[at + 2] - '0')), 10))
                    return false;
            if (length - at == 2 && !putBits(uint32_t((s[at] - '0') * 10 + (s[at + 1] - '0')), 7))
                return false;
            if (length - at == 1 && !putBits(uint32_t(s[at] - '0'), 4))
                return false;
            break;
        case ModeAlphanumeric:
            for (; at + 2 <= length; at += 2)
                if (!putBits(uint32_t(alphanumericValue(s[at]) * 45 + alphanumericValue(s[at + 1])), 11))
                    return false;
            if (length - at == 1 && !putBits(uint32_t(alphanumericValue(s[at])), 6))
                return false;
            break;
        case ModeByte:
            for (; at < length; ++at)
                if (!putBits(s[at], 8))
                    return false;
            break;
        default:
            for (; at + 2 <= length; at += 2) {
                const int pair = (s[at] << 8) | s[at + 1];
                const int value = pair - 0x8140 <= 0x1EBC ? pair - 0x8140 : pair - 0xC140;
                if (!putBits(uint32_t((value >> 8) * 0xC0 + (value & 0xFF)), 13))
                    return false;
            }
            break;
        }
        s += length;
    }
    return true;
}

bool CQrCodeEncoder::encodeData(int level, int version, bool autoExtent, int maskNo, const char* source,
                                int length)
{
    m_symbolSize = 0;
    m_version = 0;
    m_segmentCount = 0;
    m_dataBitCount = 0;
    m_allCodewordCount = 0;
    std::memset(m_modules, 0, sizeof(m_modules));
    if (level < LevelL || level > LevelH || version < 0 || version > 40 || maskNo < -1 || maskNo > 7 ||
        !source)
        return false;
    m_level = level;
    m_maskNo = maskNo;
    if (length <= 0)
        length = int(std::strlen(source));
    if (length == 0)
        return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);

    int found = 0;
    const int firstGroup = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    for (int group = firstGroup; group < 3 && found == 0; ++group) {
        if (!segmentInput(bytes, length, group) || !writeStream(bytes, group))
            continue;
        const int needed = (m_dataBitCount + 7) / 8;
        for (int v = kGroupFirst[group]; v <= kGroupLast[group]; ++v) {
            if (dataCodewords(v, level) >= needed) {
                found = v;
                break;
            }
        }
    }
    if (found == 0)
        return false;
    if (version == 0 || found <= version)
        m_version = version == 0 ? found : version;
    else if (autoExtent)
        m_version = found;
    else
        return false;

    // Terminator, the last byte completed, then the pad codewords.
    const int capacity = dataCodewords(m_version, level);
    const int terminator = capacity * 8 - m_dataBitCount < 4 ? capacity * 8 - m_dataBitCount : 4;
    putBits(0, terminator);
    m_dataBitCount = (m_dataBitCount + 7) / 8 * 8;
    for (int k = m_dataBitCount / 8, pad = 0; k < capacity; ++k, ++pad)
        m_dataCodewords[k] = pad % 2 == 0 ? 0xEC : 0x11;

    makeCodewords();
    m_symbolSize = 4 * m_version + 17;
    buildMatrix();
    return true;
}

void CQrCodeEncoder::makeCodewords()
{
    const int version = m_version;
    const int blocks = kBlockCount[m_level][version];
    const int ecc = kEccPerBlock[m_level][version];
    const int total = allCodewords(version);
    const int shortBlocks = blocks - total % blocks;
    const int shortData = total / blocks - ecc;
    std::memset(m_allCodewords, 0, sizeof(m_allCodewords));
    m_allCodewordCount = total;

    // Data codewords interleaved: pass r takes the r-th of every block; the longer blocks of the
    // second group give their last one after the full passes.
    int out = 0;
    for (int r = 0; r <= shortData; ++r) {
        int start = 0;
        for (int b = 0; b < blocks; ++b) {
            const int dataLength = shortData + (b < shortBlocks ? 0 : 1);
            if (r < dataLength)
                m_allCodewords[out++] = m_dataCodewords[start + r];
            start += dataLength;
        }
    }
    // Error correction of each block, interleaved the same way after all data.
    const uint8_t* generator = kGenerators.coefficients[ecc];
    int start = 0;
    for (int b = 0; b < blocks; ++b) {
        const int dataLength = shortData + (b < shortBlocks ? 0 : 1);
        std::memset(m_rsWork, 0, sizeof(m_rsWork));
        std::memcpy(m_rsWork, m_dataCodewords + start, size_t(dataLength));
        for (int k = 0; k < dataLength; ++k) {
            const uint8_t lead = m_rsWork[k];
            if (lead == 0)
                continue;
            for (int g = 0; g < ecc; ++g)
                m_rsWork[k + 1 + g] ^= kField.multiply(generator[g], lead);
        }
        for (int r = 0; r < ecc; ++r)
            m_allCodewords[out + r * blocks + b] = m_rsWork[dataLength + r];
        start += dataLength;
    }
}

void CQrCodeEncoder::putFunctionModule(int x, int y, bool dark)
{
    m_modules[x][y] = uint8_t(kFunction | (dark ? kDarkFunction : 0));
}

void CQrCodeEncoder::putFinder(int left, int top)
{
    for (int dx = 0; dx < 7; ++dx)
        for (int dy = 0; dy < 7; ++dy) {
            const int ring = std::abs(dx - 3) > std::abs(dy - 3) ? std::abs(dx - 3) : std::abs(dy - 3);
            putFunctionModule(left + dx, top + dy, ring != 2);
        }
}

void CQrCodeEncoder::putAlignment(int cx, int cy)
{
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) {
            const int ring = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
            putFunctionModule(cx + dx, cy + dy, ring != 1);
        }
}

void CQrCodeEncoder::putVersionInformation()
{
    if (m_version < 7)
        return;
    int remainder = m_version;
    for (int k = 0; k < 12; ++k)
        remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1F25);
    const int bits = (m_version << 12) | remainder;
    for (int k = 0; k < 18; ++k) {
        const bool dark = (bits >> k) & 1;
        const int a = k / 3;
        const int b = k % 3;
        putFunctionModule(a, m_symbolSize - 11 + b, dark);
        putFunctionModule(m_symbolSize - 11 + b, a, dark);
    }
}

void CQrCodeEncoder::buildMatrix()
{
    const int size = m_symbolSize;
    std::memset(m_modules, 0, sizeof(m_modules));
    putFinder(0, 0);
    putFinder(size - 7, 0);
    putFinder(0, size - 7);
    for (int k = 0; k < 8; ++k) {
        putFunctionModule(k, 7, false);
        putFunctionModule(7, k, false);
        putFunctionModule(size - 8 + k, 7, false);
        putFunctionModule(size - 8, k, false);
        putFunctionModule(7, size - 8 + k, false);
        putFunctionModule(k, size - 8, false);
    }
    // Format areas reserved; their bits come with the mask.
    for (int k = 0; k <= 8; ++k) {
        putFunctionModule(8, k, false);
        putFunctionModule(k, 8, false);
    }
    for (int k = size - 8; k < size; ++k) {
        putFunctionModule(8, k, false);
        putFunctionModule(k, 8, false);
    }
    putVersionInformation();
    int coordinates[7];
    const int count = alignmentCoordinates(m_version, coordinates);
    for (int a = 0; a < count; ++a)
        for (int b = 0; b < count; ++b)
            if (!(m_modules[coordinates[a]][coordinates[b]] & kFunction))
                putAlignment(coordinates[a], coordinates[b]);
    for (int k = 8; k <= size - 9; ++k) {
        putFunctionModule(k, 6, k % 2 == 0);
        putFunctionModule(6, k, k % 2 == 0);
    }

    placeData();

    if (m_maskNo < 0) {
        int best = 0;
        int bestScore = 0;
        for (int mask = 0; mask < 8; ++mask) {
            applyMask(mask);
            putFormatInformation(mask);
            const int score = penaltyScore();
            if (mask == 0 || score < bestScore) {
                best = mask;
                bestScore = score;
            }
        }
        m_maskNo = best;
    }
    applyMask(m_maskNo);
    putFormatInformation(m_maskNo);
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            m_modules[x][y] = (m_modules[x][y] & kDark) ? 1 : 0;
}

void CQrCodeEncoder::placeData()
{
    const int size = m_symbolSize;
    const int bitCount = m_allCodewordCount * 8;
    int bit = 0;
    for (int right = size - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5; // the timing column is never part of a strip
        const bool upward = ((right + 1) & 2) == 0;
        for (int step = 0; step < size; ++step) {
            const int y = upward ? size - 1 - step : step;
            for (int column = 0; column < 2; ++column) {
                const int x = right - column;
                if (m_modules[x][y] & kFunction)
                    continue;
                if (bit < bitCount && ((m_allCodewords[bit >> 3] >> (7 - (bit & 7))) & 1))
                    m_modules[x][y] |= kDataBit;
                ++bit;
            }
        }
    }
}

void CQrCodeEncoder::applyMask(int mask)
{
    for (int x = 0; x < m_symbolSize; ++x)
        for (int y = 0; y < m_symbolSize; ++y) {
            uint8_t& module = m_modules[x][y];
            if (module & kFunction)
                continue;
            const bool data = module & kDataBit;
            module = uint8_t((module & ~kMaskedBit) | ((data != maskCondition(mask, y, x)) ? kMaskedBit : 0));
        }
}

void CQrCodeEncoder::putFormatInformation(int mask)
{
    const int data = (kLevelBits[m_level] << 3) | mask;
    int remainder = data;
    for (int k = 0; k < 10; ++k)
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    const int bits = ((data << 10) | remainder) ^ 0x5412;
    const int size = m_symbolSize;
    auto bitAt = [bits](int k) { return ((bits >> k) & 1) != 0; };
    for (int k = 0; k <= 5; ++k)
        putFunctionModule(8, k, bitAt(k));
    putFunctionModule(8, 7, bitAt(6));
    putFunctionModule(8, 8, bitAt(7));
    putFunctionModule(7, 8, bitAt(8));
    for (int k = 9; k < 15; ++k)
        putFunctionModule(14 - k, 8, bitAt(k));
    for (int k = 0; k < 8; ++k)
        putFunctionModule(size - 1 - k, 8, bitAt(k));
    for (int k = 8; k < 15; ++k)
        putFunctionModule(8, size - 15 + k, bitAt(k));
    putFunctionModule(8, size - 8, true);
}

int CQrCodeEncoder::penaltyScore() const
{
    const int size = m_symbolSize;
    auto dark = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= size || y >= size)
            return false;
        return (m_modules[x][y] & kDark) != 0;
    };
    int score = 0;
    // Runs of five or more in every column and row, and finder-like patterns in both.
    for (int line = 0; line < size; ++line) {
        for (int direction = 0; direction < 2; ++direction) {
            auto at = [&](int p) { return direction == 0 ? dark(line, p) : dark(p, line); };
            int run = 1;
            for (int p = 1; p <= size; ++p) {
                if (p < size && at(p) == at(p - 1)) {
                    ++run;
                    continue;
                }
                if (run >= 5)
                    score += run - 2;
                run = 1;
            }
            for (int p = 0; p <= size - 7; ++p) {
                if (!(at(p) && !at(p + 1) && at(p + 2) && at(p + 3) && at(p + 4) && !at(p + 5) && at(p + 6)))
                    continue;
                if (at(p - 1) || at(p + 7))
                    continue;
                const bool lightBefore = !at(p - 2) && !at(p - 3) && !at(p - 4);
                const bool lightAfter = !at(p + 8) && !at(p + 9) && !at(p + 10);
                if (lightBefore || lightAfter)
                    score += 40;
            }
        }
    }
    int light = 0;
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y) {
            if (!dark(x, y))
                ++light;
            if (x + 1 < size && y + 1 < size) {
                const bool d = dark(x, y);
                if (dark(x + 1, y) == d && dark(x, y + 1) == d && dark(x + 1, y + 1) == d)
                    score += 3;
            }
        }
    const int total = size * size;
    if (total > 0) {
        const int percent = 100 * light / total;
        score += 10 * (std::abs(50 - percent) / 5);
    }
    return score;
}
