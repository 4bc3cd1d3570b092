// Password cipher, hex text form and MD5 digests. Expected ciphertexts were produced with an
// independent Blowfish implementation (ECB, the keys below, zero padding to whole blocks).
#include "core/base/Cipher.h"
#include "core/base/DesCodec.h"
#include "core/base/Secrets.h"

#include <QSettings>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace pelko;

namespace {

struct CipherVector
{
    const char* keyHex;
    const char* plain;
    const char* hex;
};

// Padding adds at least one zero byte: seven characters fill one block, eight need a second block
// of zeros. ECB encrypts equal blocks alike, so the second half of each eight-character result
// equals the result for the empty text under the same key. The UTF-8 literal is split after two of
// its escapes because a hex escape takes in any hex digits that follow it, and the next letters
// there are c and d.
const CipherVector kVectors[] = {
    // device key A
    {"e8e19e840f9cced6", "", "479CB669847F2B4A"},
    {"e8e19e840f9cced6", "abcdefg", "BA5295837BB9AF89"},
    {"e8e19e840f9cced6", "abcdefgh", "4A3914B2F1B674FBCAD1B7A84C8A0E75"},
    {"e8e19e840f9cced6", "plume", "D1A7A17A9F562AFB"},
    {"e8e19e840f9cced6", "admin123456789012345678901234567890",
     "6068E07BD2FCE192E5477FA50B9EC97B3E06B0A0A242514713846E3175F69FC0A2E1CB639A5100EF"},
    {"e8e19e840f9cced6",
     "\xC3\x9Cn\xC3\xAF"
     "c\xC3\xB8"
     "d\xC3\xA9",
     "1D511D053B35D4DDEA103383D78261D4"},
    // device key B
    {"5fc989fd8c64789c", "", "D547A84C7B1FFEF1"},
    {"5fc989fd8c64789c", "abcdefgh", "EA5A55ABC04CA6F7D547A84C7B1FFEF1"},
    {"5fc989fd8c64789c", "plume", "B19A8301C3AC32C5"},
    // client key
    {"9cd2529e499ad280", "", "F8641A83A44A5AFD"},
    {"9cd2529e499ad280", "abcdefg", "5B400879D873C931"},
    {"9cd2529e499ad280", "abcdefgh", "ECE0EC2D4772FFBFF8641A83A44A5AFD"},
    {"9cd2529e499ad280", "plume", "48202399167C1A78"},
};

} // namespace

// Checks the bare block cipher on single 8-byte blocks, with no padding involved. If this test and
// the password tests fail together, look at the block cipher first.
TEST(Cipher, BlowfishPublishedVectors)
{
    struct
    {
        const char* key;
        const char* plain;
        const char* cipher;
    } published[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const auto& v : published) {
        bool ok = false;
        const QByteArray key = hexToBytes(v.key, &ok);
        ASSERT_TRUE(ok);
        QByteArray block = hexToBytes(v.plain, &ok);
        ASSERT_TRUE(ok);
        CBlowfish bf;
        bf.initialize(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
        // Works in place: the block now holds the ciphertext, and decrypt below takes those same
        // eight bytes back to the plain text.
        bf.encrypt(reinterpret_cast<uint8_t*>(block.data()), 8);
        EXPECT_EQ(bytesToHex(block), QByteArray(v.cipher)) << v.key;
        bf.decrypt(reinterpret_cast<uint8_t*>(block.data()), 8);
        EXPECT_EQ(bytesToHex(block), QByteArray(v.plain)) << v.key;
    }
}

// Decryption starts from the table's ciphertext, not from the output of the encryption, so an
// error made the same way in both directions still shows.
TEST(Cipher, PasswordVectorsRoundTrip)
{
    for (const auto& v : kVectors) {
        const QByteArray key = QByteArray::fromHex(v.keyHex);
        EXPECT_EQ(encryptPasswordHex(v.plain, key), QByteArray(v.hex)) << v.keyHex << " " << v.plain;
        // Filled beforehand so that the rows with an empty plain text prove that the output is
        // written; an untouched variable would fail the comparison.
        QByteArray back("unchanged");
        EXPECT_TRUE(decryptPasswordHex(v.hex, key, &back));
        EXPECT_EQ(back, QByteArray(v.plain));
    }
}

// Tests that name no key of their own, such as BufferFormsUseTheSelectedKey, compare with fixed
// ciphertexts, so they hold only while secrets() returns these values.
TEST(Cipher, DefaultsMatchBuiltInKeys)
{
    EXPECT_EQ(secrets().deviceKeyA.toHex(), QByteArray("e8e19e840f9cced6"));
    EXPECT_EQ(secrets().deviceKeyB.toHex(), QByteArray("5fc989fd8c64789c"));
    EXPECT_EQ(secrets().clientKey.toHex(), QByteArray("9cd2529e499ad280"));
    EXPECT_EQ(secrets().defaultAdminPassword, QByteArray("plume"));
}

// The last argument of the device functions picks the key: true for device key A, false for device
// key B. encryptToHex and decryptFromHex use the client key. The expected texts are the kVectors
// rows for those keys, so a mixed-up key shows.
TEST(Cipher, BufferFormsUseTheSelectedKey)
{
    char out[kPasswordHexBufferSize];
    EXPECT_TRUE(encryptDevicePassword("abcdefgh", out, sizeof out, true));
    EXPECT_STREQ(out, "4A3914B2F1B674FBCAD1B7A84C8A0E75");
    EXPECT_TRUE(encryptDevicePassword("abcdefgh", out, sizeof out, false));
    EXPECT_STREQ(out, "EA5A55ABC04CA6F7D547A84C7B1FFEF1");
    std::memset(out, 0, sizeof out);
    EXPECT_TRUE(encryptToHex("plume", out, sizeof out));
    EXPECT_STREQ(out, "48202399167C1A78");

    char plain[64] = {};
    EXPECT_TRUE(decryptDevicePassword("4A3914B2F1B674FBCAD1B7A84C8A0E75", plain, sizeof plain, true));
    EXPECT_STREQ(plain, "abcdefgh");
    char user[64] = {};
    EXPECT_TRUE(decryptFromHex("48202399167C1A78", user, sizeof user));
    EXPECT_STREQ(user, "plume");
}

// The number of digits is (length / 8 + 1) * 16 in whole-number division: 15 gives 2 blocks and 32
// digits, 16 gives 3 blocks and 48 digits. A plain text that already fills its blocks gets one
// more.
TEST(Cipher, CiphertextLengthsFollowThePadding)
{
    struct
    {
        int plainLength;
        int hexLength;
    } cases[] = {{0, 16}, {1, 16}, {7, 16}, {8, 32}, {15, 32}, {16, 48}, {63, 128}};
    for (const auto& c : cases) {
        const QByteArray plain(c.plainLength, 'x');
        EXPECT_EQ(encryptPasswordHex(plain, secrets().deviceKeyA).size(), c.hexLength) << c.plainLength;
    }
}

// The two paths report bad input differently. A caller of decryptDevicePassword cannot tell from
// the return value that nothing was decrypted and has to compare the output with what it held
// before; a caller of decryptFromHex gets false.
TEST(Cipher, MalformedHexIsRefused)
{
    const char* malformed[] = {
        "4ac088a8a0aac4f1",     // lower-case digits are not the stored form
        "4AC088A8A0AAC4F",      // odd length
        "4AC088A8A0AAC4F1479C", // 10 bytes: not whole blocks
        "4AC088A8A0AAC4G1",     // not a hex digit
    };
    for (const char* hex : malformed) {
        // Device path: always true, output left as it was.
        char out[64] = "kept";
        EXPECT_TRUE(decryptDevicePassword(hex, out, sizeof out, true)) << hex;
        EXPECT_STREQ(out, "kept") << hex;
        // Client path: false, output left as it was.
        char user[64] = "kept";
        EXPECT_FALSE(decryptFromHex(hex, user, sizeof user)) << hex;
        EXPECT_STREQ(user, "kept") << hex;
    }
    // An empty text decodes to an empty password on both paths.
    char out[64] = "kept";
    // Encryption does not produce this text, since an empty password already gives 16 digits. Zero
    // blocks still count as well formed, so the output is overwritten here.
    EXPECT_TRUE(decryptDevicePassword("", out, sizeof out, true));
    EXPECT_STREQ(out, "");
    char user[64] = "kept";
    EXPECT_TRUE(decryptFromHex("", user, sizeof user));
    EXPECT_STREQ(user, "");
}

// Ciphertext lengths go up in steps of 16, so 192 and 208 are the nearest ones on either side of
// the limit. 100 characters need 13 blocks, 208 digits; 95 is the most that fits in 12 blocks, 192
// digits.
TEST(Cipher, ClientTextLongerThan200CharactersIsRefused)
{
    const QByteArray hex = encryptPasswordHex(QByteArray(100, 'p'), secrets().clientKey); // 208 chars
    ASSERT_EQ(hex.size(), 208);
    char out[256] = "kept";
    EXPECT_FALSE(decryptFromHex(hex.constData(), out, sizeof out));
    EXPECT_STREQ(out, "kept");
    const QByteArray fits = encryptPasswordHex(QByteArray(95, 'p'), secrets().clientKey); // 192 chars
    EXPECT_TRUE(decryptFromHex(fits.constData(), out, sizeof out));
    EXPECT_EQ(QByteArray(out), QByteArray(95, 'p'));
}

// 119 characters need 15 blocks, 240 digits plus the NUL, and fit; 120 need 16 blocks, 256 digits
// plus the NUL, and do not. The two cases require kPasswordHexBufferSize to lie between 241 and
// 256.
TEST(Cipher, TooLongPlainTextIsRefusedNotOverflowed)
{
    char out[kPasswordHexBufferSize];
    // With no zero byte in the buffer beforehand, strlen can give 240 only if the call wrote the
    // NUL itself.
    std::memset(out, 'z', sizeof out);
    EXPECT_TRUE(encryptDevicePassword(QByteArray(119, 'a').constData(), out, sizeof out)); // 240 chars
    EXPECT_EQ(std::strlen(out), 240u);
    EXPECT_FALSE(encryptDevicePassword(QByteArray(120, 'a').constData(), out, sizeof out)); // 256 + NUL
    // A refused encryption empties the output, unlike a refused decryption, which leaves it as it
    // was.
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(encryptToHex(QByteArray(120, 'a').constData(), out, sizeof out));
}

TEST(Cipher, CiphertextWithZeroByteDecryptsWhole)
{
    // Find a plain text whose ciphertext holds a zero byte; decryption must still use every byte.
    for (int i = 0; i < 5000; ++i) {
        // Three to six characters, so the ciphertext is a single block. About one random block in
        // 32 holds a zero byte, so 5000 candidates are ample, and with a fixed key the same one is
        // found on each run.
        const QByteArray plain = "pw" + QByteArray::number(i);
        const QByteArray hex = encryptPasswordHex(plain, secrets().clientKey);
        bool ok = false;
        // Looks at bytes, not digits: "00" in the text may straddle two bytes, as in 10 01,
        // without either being zero.
        if (!hexToBytes(hex, &ok).contains('\0'))
            continue;
        char out[64] = {};
        ASSERT_TRUE(decryptFromHex(hex.constData(), out, sizeof out));
        EXPECT_EQ(QByteArray(out), plain);
        return;
    }
    FAIL() << "no ciphertext with a zero byte among the candidates";
}

// Mode 2 is the whole digest in lower case and mode 3 the same in upper case; modes 0 and 1 are
// its middle 16 digits in lower and upper case. The buffers of 17 and 33 bytes hold the digits and
// the NUL.
TEST(Cipher, Md5HexModes)
{
    struct
    {
        const char* text;
        const char* full; // RFC 1321 test suite
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        char mode0[17], mode1[17], mode2[33], mode3[33];
        md5Hex(mode0, c.text, 0);
        md5Hex(mode1, c.text, 1);
        md5Hex(mode2, c.text, 2);
        md5Hex(mode3, c.text, 3);
        EXPECT_STREQ(mode2, c.full);
        EXPECT_EQ(QByteArray(mode3), QByteArray(c.full).toUpper());
        // Mode 0 is characters 9 to 24 of mode 2 (the middle 8 bytes).
        EXPECT_EQ(QByteArray(mode0), QByteArray(c.full).mid(8, 16));
        EXPECT_EQ(QByteArray(mode1), QByteArray(c.full).mid(8, 16).toUpper());
    }
    char untouched[33] = "untouched";
    md5Hex(untouched, "abc", 4);
    EXPECT_STREQ(untouched, "untouched");
}

TEST(Cipher, UnusedHelpersBehave)
{
    const QByteArray s8 = md5Short8("abc");
    ASSERT_EQ(s8.size(), 8);
    for (char c : s8)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));

    char digits[40];
    std::memset(digits, 'x', sizeof digits);
    ASSERT_TRUE(digitsFromText(digits, 30, "serial"));
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(digits[i] >= '0' && digits[i] <= '9');
    EXPECT_EQ(digits[30], 'x'); // no NUL written past the count
    EXPECT_FALSE(digitsFromText(nullptr, 3, "x"));

    // Two short passwords give 16 digits each, 32 together. The first 16 alone lack the second
    // password and are refused.
    const QByteArray pair = encryptPasswordPair("one", "two");
    ASSERT_EQ(pair.size(), 32);
    QByteArray first, second;
    EXPECT_TRUE(decryptPasswordPair(pair, &first, &second));
    EXPECT_EQ(first, QByteArray("one"));
    EXPECT_EQ(second, QByteArray("two"));
    EXPECT_FALSE(decryptPasswordPair(pair.left(16), &first, &second));
}

// The settings are judged one by one: a bad key falls back to its default while the good values
// beside it still apply.
TEST(Cipher, KeysCanBeOverriddenFromTheSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.path() + "/config.ini";
    {
        // The inner block ends this object's life before readSecrets opens the file, because
        // QSettings may hold new values in memory until then.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("Secrets/deviceKeyA", "0011223344556677");
        settings.setValue("Secrets/deviceKeyB", "not-hex-at-all!!"); // refused: default stays
        settings.setValue("Secrets/clientKey", "00112233");          // wrong length: default stays
        settings.setValue("Secrets/defaultAdminPassword", "changed");
    }
    const Secrets s = readSecrets(ini);
    EXPECT_EQ(s.deviceKeyA.toHex(), QByteArray("0011223344556677"));
    EXPECT_EQ(s.deviceKeyB.toHex(), QByteArray("5fc989fd8c64789c"));
    EXPECT_EQ(s.clientKey.toHex(), QByteArray("9cd2529e499ad280"));
    EXPECT_EQ(s.defaultAdminPassword, QByteArray("changed"));
    // A missing file gives every default.
    const Secrets none = readSecrets(dir.path() + "/absent.ini");
    EXPECT_EQ(none.deviceKeyA.toHex(), QByteArray("e8e19e840f9cced6"));
    EXPECT_EQ(none.defaultAdminPassword, QByteArray("plume"));
}

TEST(Cipher, DesCodecVectors)
{
    // Expected values come from a standard DES implementation run on bit-reversed bytes, since
    // this codec takes the bits of each byte least significant first.
    struct
    {
        QByteArray key;
        QByteArray plain;
        const char* cipher;
    } cases[] = {
        // The textbook vector, expressed in least-significant-first bit order.
        {QByteArray::fromHex("C82CEA9ED93DFB8F"), QByteArray::fromHex("80C4A2E691D5B3F7"),
         "A117C82AF0502DA0"},
        {QByteArray::fromHex("133457799BBCDFF1"), QByteArray::fromHex("0123456789ABCDEF"),
         "FB277DB61F972025"},
        {QByteArray::fromHex("0123456789ABCDEFFEDCBA9876543210"),
         QByteArray::fromHex("00112233445566778899AABBCCDDEEFF"), "21AF22EF40B07762B0F777A45462D3F3"},
        {"abcde", "hello", "92CCFB5BA90E8F87"},                             // short key and partial block
        {"0123456789ab", "0123456789", "8679EB59B390EA2C77A42A43FE8F427A"}, // 12-byte key: triple DES
    };
    for (const auto& c : cases) {
        // Rounds up to whole blocks: 5 bytes give (5 + 7) / 8 = 1, 10 bytes give 17 / 8 = 2.
        const size_t blocks = (size_t(c.plain.size()) + 7) / 8;
        std::vector<uint8_t> out(blocks * 8 + 1, 0xEE);
        const auto* key = reinterpret_cast<const uint8_t*>(c.key.constData());
        ASSERT_TRUE(desEncrypt(reinterpret_cast<const uint8_t*>(c.plain.constData()), out.data(),
                               size_t(c.plain.size()), blocks * 8, key, size_t(c.key.size())));
        EXPECT_EQ(bytesToHex(QByteArray(reinterpret_cast<const char*>(out.data()), int(blocks * 8))),
                  QByteArray(c.cipher))
            << c.key.toHex().constData();
        EXPECT_EQ(out[blocks * 8], 0xEE); // nothing written past the blocks
        std::vector<uint8_t> back(blocks * 8, 0);
        // The input is now whole blocks and nothing tells the codec how long the plain text was,
        // so the comparison below stops at that length.
        ASSERT_TRUE(desDecrypt(out.data(), back.data(), blocks * 8, back.size(), key, size_t(c.key.size())));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back.data()), c.plain.size()), c.plain);
    }
    uint8_t buffer[8] = {};
    const uint8_t key[8] = {1};
    EXPECT_FALSE(desEncrypt(nullptr, buffer, 8, 8, key, 8));
    EXPECT_FALSE(desEncrypt(buffer, buffer, 0, 8, key, 8));
    EXPECT_FALSE(desEncrypt(buffer, buffer, 8, 8, nullptr, 8));
    EXPECT_FALSE(desEncrypt(buffer, buffer, 9, 8, key, 8)); // two blocks do not fit
}
