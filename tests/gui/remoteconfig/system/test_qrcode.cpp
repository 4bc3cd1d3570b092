// The QR encoder against the standard's worked example and against an independent reader (zbar):
// every symbol it builds must read back as the text it was given.
#include "gui/remoteconfig/system/CQrCodeEncoder.h"

#include <gtest/gtest.h>
#include <zbar.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace zbar; // its C interface is in this namespace when included from C++

namespace {

std::unique_ptr<CQrCodeEncoder> makeEncoder()
{
    return std::make_unique<CQrCodeEncoder>();
}

// The symbol as a grey picture with a quiet zone of four modules, read by zbar; empty when nothing
// was found.
std::string readBack(const CQrCodeEncoder& qr, int scale = 3)
{
    const int quiet = 4;
    const int side = (qr.m_symbolSize + 2 * quiet) * scale;
    std::vector<uint8_t> pixels(size_t(side) * side, 255);
    for (int x = 0; x < qr.m_symbolSize; ++x)
        for (int y = 0; y < qr.m_symbolSize; ++y)
            if (qr.m_modules[x][y])
                for (int dy = 0; dy < scale; ++dy)
                    std::memset(&pixels[size_t((y + quiet) * scale + dy) * side + (x + quiet) * scale], 0,
                                size_t(scale));
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(side), unsigned(side));
    zbar_image_set_data(image, pixels.data(), pixels.size(), nullptr);
    std::string text;
    if (zbar_scan_image(scanner, image) > 0) {
        const zbar_symbol_t* symbol = zbar_image_first_symbol(image);
        text.assign(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}

std::vector<uint8_t> bytes(const uint8_t* data, int count)
{
    return std::vector<uint8_t>(data, data + count);
}

} // namespace

TEST(QrCodeEncoder, TheStandardsNumericExample)
{
    auto qr = makeEncoder();
    ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, "01234567", 0));
    EXPECT_EQ(qr->m_version, 1);
    EXPECT_EQ(qr->m_symbolSize, 21);
    ASSERT_EQ(qr->m_segmentCount, 1);
    EXPECT_EQ(qr->m_segmentModes[0], CQrCodeEncoder::ModeNumeric);
    EXPECT_EQ(qr->m_allCodewordCount, 26);
    const std::vector<uint8_t> data = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                       0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    const std::vector<uint8_t> ecc = {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
    EXPECT_EQ(bytes(qr->m_allCodewords, 16), data);
    EXPECT_EQ(bytes(qr->m_allCodewords + 16, 10), ecc);
    EXPECT_EQ(qr->m_modules[8][qr->m_symbolSize - 8], 1); // the dark module
    EXPECT_EQ(readBack(*qr), "01234567");
}

TEST(QrCodeEncoder, FormatAndVersionInformation)
{
    auto qr = makeEncoder();
    // Level M, mask 0: format bits 0x5412, bit 0 at (8, 0) ... bit 14 at (0, 8).
    ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelM, 1, false, 0, "1", 0));
    EXPECT_EQ(qr->m_maskNo, 0);
    int format = 0;
    for (int k = 0; k <= 5; ++k)
        format |= qr->m_modules[8][k] << k;
    format |= qr->m_modules[8][7] << 6;
    format |= qr->m_modules[8][8] << 7;
    format |= qr->m_modules[7][8] << 8;
    for (int k = 9; k < 15; ++k)
        format |= qr->m_modules[14 - k][8] << k;
    EXPECT_EQ(format, 0x5412);

    // Version 7's information 0x07C94, bit k = 3a + b at (a, size - 11 + b) and its mirror.
    ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelL, 7, false, -1, "VERSION SEVEN", 0));
    ASSERT_EQ(qr->m_symbolSize, 45);
    int lower = 0;
    int upper = 0;
    for (int k = 0; k < 18; ++k) {
        lower |= qr->m_modules[k / 3][qr->m_symbolSize - 11 + k % 3] << k;
        upper |= qr->m_modules[qr->m_symbolSize - 11 + k % 3][k / 3] << k;
    }
    EXPECT_EQ(lower, 0x07C94);
    EXPECT_EQ(upper, 0x07C94);
    EXPECT_EQ(readBack(*qr), "VERSION SEVEN");
}

TEST(QrCodeEncoder, Segmentation)
{
    struct Case
    {
        const char* text;
        std::vector<int> modes;
    };
    const Case cases[] = {
        {"HELLO WORLD", {CQrCodeEncoder::ModeAlphanumeric}},
        {"hello world", {CQrCodeEncoder::ModeByte}},
        {"01234567", {CQrCodeEncoder::ModeNumeric}},
        // A short digit run inside lower-case text costs more apart: it joins the bytes.
        {"abc12def", {CQrCodeEncoder::ModeByte}},
        // A long one pays for its own header.
        {"abc0123456789012345678def",
         {CQrCodeEncoder::ModeByte, CQrCodeEncoder::ModeNumeric, CQrCodeEncoder::ModeByte}},
        // A letter between digit runs: cheaper as one alphanumeric run than three segments.
        {"12A34", {CQrCodeEncoder::ModeAlphanumeric}},
    };
    auto qr = makeEncoder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, c.text, 0));
        std::vector<int> modes(qr->m_segmentModes, qr->m_segmentModes + qr->m_segmentCount);
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(readBack(*qr), c.text);
    }
}

TEST(QrCodeEncoder, KanjiBitStream)
{
    // Two Shift-JIS characters (0x935F, 0xE4AA): mode 1000, count 2 in 8 bits, then 13 bits each.
    const char text[] = "\x93\x5F\xE4\xAA";
    auto qr = makeEncoder();
    ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelH, 0, true, -1, text, 4));
    ASSERT_EQ(qr->m_segmentCount, 1);
    EXPECT_EQ(qr->m_segmentModes[0], CQrCodeEncoder::ModeKanji);
    EXPECT_EQ(qr->m_segmentLengths[0], 4);
    // 1000 00000010 0110110011111 1101010101010, then the terminator.
    const std::vector<uint8_t> expected = {0x80, 0x26, 0xCF, 0xEA, 0xA8};
    EXPECT_EQ(bytes(qr->m_dataCodewords, 5), expected);
}

TEST(QrCodeEncoder, VersionRequests)
{
    auto qr = makeEncoder();
    // 30 upper-case characters need version 2 at L (capacity 25 in version 1, 47 in version 2).
    const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ABC";
    ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelL, 0, false, -1, text, 0));
    EXPECT_EQ(qr->m_version, 2);
    // Data that fits version 1 with version 2 asked: version 2.
    ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelL, 2, false, -1, "ABC", 0));
    EXPECT_EQ(qr->m_version, 2);
    EXPECT_EQ(readBack(*qr), "ABC");
    // Version 2 asked for data needing version 3: refused unless it may grow.
    const std::string longer(60, 'A');
    EXPECT_FALSE(qr->encodeData(CQrCodeEncoder::LevelL, 2, false, -1, longer.c_str(), 0));
    EXPECT_EQ(qr->m_symbolSize, 0);
    ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelL, 2, true, -1, longer.c_str(), 0));
    EXPECT_EQ(qr->m_version, 3);
    EXPECT_EQ(readBack(*qr), longer);
    // A version of a higher range asked for short data keeps that version.
    ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelQ, 30, false, -1, "12", 0));
    EXPECT_EQ(qr->m_symbolSize, 137);
    EXPECT_EQ(readBack(*qr, 4), "12");
}

TEST(QrCodeEncoder, RefusedInput)
{
    auto qr = makeEncoder();
    EXPECT_FALSE(qr->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, "", 0));
    ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, "x", -5)); // NUL-terminated
    EXPECT_EQ(readBack(*qr), "x");
    EXPECT_FALSE(qr->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, nullptr, 3));
    EXPECT_FALSE(qr->encodeData(4, 0, true, -1, "x", 1));
    EXPECT_FALSE(qr->encodeData(CQrCodeEncoder::LevelM, 41, true, -1, "x", 1));
    EXPECT_FALSE(qr->encodeData(CQrCodeEncoder::LevelM, 0, true, 8, "x", 1));
    // More segments than the table holds are refused before it fills.
    std::string many;
    for (int k = 0; k < 3000; ++k)
        many += k % 2 ? "a" : "1";
    EXPECT_FALSE(qr->encodeData(CQrCodeEncoder::LevelL, 0, true, -1, many.c_str(), 0));
}

// Version 40's capacity by level: numeric, alphanumeric and byte characters.
TEST(QrCodeEncoder, CapacityOfEveryLevelReadsBack)
{
    struct Capacity
    {
        int level;
        int numeric;
        int alphanumeric;
        int bytes;
    };
    const Capacity capacities[] = {
        {CQrCodeEncoder::LevelL, 7089, 4296, 2953},
        {CQrCodeEncoder::LevelM, 5596, 3391, 2331},
        {CQrCodeEncoder::LevelQ, 3993, 2420, 1663},
        {CQrCodeEncoder::LevelH, 3057, 1852, 1273},
    };
    auto qr = makeEncoder();
    auto text = [](const char* alphabet, int length) {
        std::string s;
        const size_t n = std::strlen(alphabet);
        for (int k = 0; k < length; ++k)
            s += alphabet[(k * 7 + k / 5) % n];
        return s;
    };
    const char* digits = "0123456789";
    const char* upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 $%*+-./:";
    const char* mixed = "The quick brown fox, 12 jumps over the lazy dog! #";
    for (const Capacity& c : capacities) {
        const struct
        {
            const char* alphabet;
            int capacity;
        } kinds[] = {{digits, c.numeric}, {upper, c.alphanumeric}, {mixed, c.bytes}};
        for (const auto& kind : kinds) {
            for (const int length : {1, 17, kind.capacity / 3, kind.capacity}) {
                const std::string s = text(kind.alphabet, length);
                SCOPED_TRACE(testing::Message()
                             << "level " << c.level << " length " << length << " " << kind.alphabet);
                ASSERT_TRUE(qr->encodeData(c.level, 0, true, -1, s.c_str(), 0));
                if (length == kind.capacity) {
                    EXPECT_EQ(qr->m_version, 40);
                }
                EXPECT_EQ(readBack(*qr, length > 1000 ? 4 : 3), s);
            }
            const std::string over = text(kind.alphabet, kind.capacity + 1);
            EXPECT_FALSE(qr->encodeData(c.level, 0, true, -1, over.c_str(), 0));
        }
    }
}

TEST(QrCodeEncoder, EveryVersionAndMaskReadsBack)
{
    auto qr = makeEncoder();
    for (int version = 1; version <= 40; ++version) {
        const int level = version % 4;
        const int mask = version % 8;
        const std::string s = "SERIAL " + std::to_string(version * 7919);
        SCOPED_TRACE(version);
        ASSERT_TRUE(qr->encodeData(level, version, false, mask, s.c_str(), 0));
        EXPECT_EQ(qr->m_symbolSize, 4 * version + 17);
        EXPECT_EQ(qr->m_maskNo, mask);
        EXPECT_EQ(readBack(*qr, version > 20 ? 4 : 3), s);
    }
}

TEST(QrCodeEncoder, AutomaticMaskHasTheLowestScoreTiesToTheLowerNumber)
{
    auto qr = makeEncoder();
    for (const char* text : {"a3f1c0de11220001", "HELLO WORLD", "01234567", "https://127.0.0.1/"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, text, 0));
        const int chosen = qr->m_maskNo;
        int scores[8];
        for (int mask = 0; mask < 8; ++mask) {
            ASSERT_TRUE(qr->encodeData(CQrCodeEncoder::LevelM, 0, true, mask, text, 0));
            scores[mask] = qr->penaltyScore();
        }
        int best = 0;
        for (int mask = 1; mask < 8; ++mask)
            if (scores[mask] < scores[best])
                best = mask;
        EXPECT_EQ(chosen, best);
    }
}

TEST(QrCodeEncoder, PenaltyRules)
{
    auto qr = makeEncoder();
    std::memset(qr->m_modules, 0, sizeof(qr->m_modules));
    qr->m_symbolSize = 11;
    // All light, 11 x 11: 22 runs of 11 (9 each), 100 blocks (3 each), balance 10 * (50 / 5).
    EXPECT_EQ(qr->penaltyScore(), 22 * 9 + 100 * 3 + 100);

    // 1011101 on row 5, columns 2-8, light on both sides (beyond the edge counts as light): row 5
    // loses its run (-9), five columns split into two runs of five (-15), 16 blocks go (-48),
    // light falls to 95% (-10), and the finder-like pattern adds 40.
    const int pattern[7] = {1, 0, 1, 1, 1, 0, 1};
    for (int k = 0; k < 7; ++k)
        qr->m_modules[2 + k][5] = uint8_t(pattern[k]);
    EXPECT_EQ(qr->penaltyScore(), 598 - 9 - 15 - 48 - 10 + 40);

    // Dark modules at columns 0 and 10: one light module on each side only, no pattern counted.
    // Seven columns split (-21), every block of rows 4-6 goes (-60), light 94% (-20).
    qr->m_modules[0][5] = 1;
    qr->m_modules[10][5] = 1;
    EXPECT_EQ(qr->penaltyScore(), 598 - 9 - 21 - 60 - 20);
}

TEST(QrCodeEncoder, OneObjectEncodesLikeANewOne)
{
    auto used = makeEncoder();
    ASSERT_TRUE(used->encodeData(CQrCodeEncoder::LevelH, 0, true, -1, std::string(900, '7').c_str(), 0));
    ASSERT_TRUE(used->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, "a3f1c0de11220001", 0));
    auto fresh = makeEncoder();
    ASSERT_TRUE(fresh->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, "a3f1c0de11220001", 0));
    EXPECT_EQ(used->m_version, fresh->m_version);
    EXPECT_EQ(used->m_maskNo, fresh->m_maskNo);
    EXPECT_EQ(std::memcmp(used->m_modules, fresh->m_modules, sizeof(used->m_modules)), 0);
    EXPECT_EQ(readBack(*used), "a3f1c0de11220001");
}
