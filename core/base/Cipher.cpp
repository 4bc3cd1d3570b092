/*
 * Implements a 64-bit block cipher with 16 rounds and a key-dependent schedule, and builds on it
 * the hex text forms in which passwords are kept, along with some MD5-based text helpers. A
 * password is cut at its first NUL, zero-padded to whole 8-byte blocks, encrypted block by block
 * in ECB mode and written as upper-case hex; decryption runs the same path backwards. The C-string
 * functions wrap the QByteArray ones, pick a key from secrets() and check the caller's buffer
 * size. An engine must be given its key through initialize before it encrypts or decrypts, and its
 * chaining state then carries over from block to block.
 */
#include "core/base/Cipher.h"

#include "core/base/Secrets.h"

#include <QCryptographicHash>
#include <cstring>
#include <vector>

namespace {
#include "core/base/CipherTables.inc"

// Blocks are read most significant byte first whatever the host's byte order, so the bytes 01 02
// 03 04 give 0x01020304 and the ciphertext is the same on every platform.
uint32_t loadBigEndian(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void storeBigEndian(uint32_t v, uint8_t* p)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
} // namespace

CBlowfish::CBlowfish()
{
    std::memset(m_chain, 0, sizeof m_chain);
    std::memset(m_work, 0, sizeof m_work);
    std::memcpy(m_p, kInitP, sizeof m_p);
    std::memcpy(m_s[0], kInitS1, sizeof m_s[0]);
    std::memcpy(m_s[1], kInitS2, sizeof m_s[1]);
    std::memcpy(m_s[2], kInitS3, sizeof m_s[2]);
    std::memcpy(m_s[3], kInitS4, sizeof m_s[3]);
}

// May be called again to change the key, because the tables are reloaded before the new key is
// mixed in. A null chain means a zero starting value; otherwise chain must supply 8 bytes. Key
// bytes past the 56th are ignored.
void CBlowfish::initialize(const uint8_t* key, size_t keyLength, const uint8_t* chain)
{
    if (chain) {
        m_chain[0] = loadBigEndian(chain);
        m_chain[1] = loadBigEndian(chain + 4);
    } else {
        m_chain[0] = m_chain[1] = 0;
    }
    // Encrypt and decrypt advance m_work, while m_chain keeps the starting value.
    m_work[0] = m_chain[0];
    m_work[1] = m_chain[1];
    if (keyLength > 56)
        keyLength = 56;

    std::memcpy(m_p, kInitP, sizeof m_p);
    std::memcpy(m_s[0], kInitS1, sizeof m_s[0]);
    std::memcpy(m_s[1], kInitS2, sizeof m_s[1]);
    std::memcpy(m_s[2], kInitS3, sizeof m_s[2]);
    std::memcpy(m_s[3], kInitS4, sizeof m_s[3]);

    if (key && keyLength > 0) {
        size_t k = 0;
        // The key is repeated cyclically across the 18 subkeys: a 3-byte key a, b, c gives the
        // words abca, bcab, cabc and so on.
        for (uint32_t& p : m_p) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = (word << 8) | key[k];
                k = (k + 1) % keyLength;
            }
            p ^= word;
        }
    }

    // The schedule feeds each output in as the next input, and each encryption already uses the
    // entries replaced so far. Subkeys must therefore be filled before the boxes, in this exact
    // order, or the resulting key state differs and existing ciphertext no longer decrypts.
    uint32_t left = 0, right = 0;
    for (int i = 0; i < 18; i += 2) {
        encryptBlock(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto& box : m_s) {
        for (int i = 0; i < 256; i += 2) {
            encryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

// Each byte of x selects an entry from its own box. The additions rely on unsigned wrap-around
// modulo 2^32, so the type must stay uint32_t.
uint32_t CBlowfish::round(uint32_t x) const
{
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void CBlowfish::encryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left, r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= m_p[i];
        r ^= round(l);
        std::swap(l, r);
    }
    // Undoes the swap made by the last pass of the loop, since the final round must not exchange
    // the halves.
    std::swap(l, r);
    r ^= m_p[16];
    l ^= m_p[17];
    left = l;
    right = r;
}

// Same structure as encryptBlock with the subkeys taken in reverse, from 17 down to 0; round
// itself needs no inverse.
void CBlowfish::decryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left, r = right;
    for (int i = 17; i > 1; --i) {
        l ^= m_p[i];
        r ^= round(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[1];
    l ^= m_p[0];
    left = l;
    right = r;
}

// Handles whole 8-byte blocks only: with a length of 20, 16 bytes are processed and the last 4
// bytes of out are not written. In CBC and CFB, m_work continues from the previous call, so data
// may be split at block boundaries. A mode other than those two works as ECB.
void CBlowfish::encrypt(const uint8_t* in, uint8_t* out, size_t length, int mode)
{
    for (size_t off = 0; off + 8 <= length; off += 8) {
        uint32_t l = loadBigEndian(in + off), r = loadBigEndian(in + off + 4);
        switch (mode) {
        case CBC:
            l ^= m_work[0];
            r ^= m_work[1];
            encryptBlock(l, r);
            m_work[0] = l;
            m_work[1] = r;
            break;
        case CFB: {
            uint32_t kl = m_work[0], kr = m_work[1];
            encryptBlock(kl, kr);
            l ^= kl;
            r ^= kr;
            m_work[0] = l;
            m_work[1] = r;
            break;
        }
        default:
            encryptBlock(l, r);
            break;
        }
        storeBigEndian(l, out + off);
        storeBigEndian(r, out + off + 4);
    }
}

void CBlowfish::decrypt(const uint8_t* in, uint8_t* out, size_t length, int mode)
{
    for (size_t off = 0; off + 8 <= length; off += 8) {
        // The ciphertext is kept apart because CBC and CFB need it as the next chaining value, and
        // because out may be the same buffer as in.
        const uint32_t cl = loadBigEndian(in + off), cr = loadBigEndian(in + off + 4);
        uint32_t l = cl, r = cr;
        switch (mode) {
        case CBC:
            decryptBlock(l, r);
            l ^= m_work[0];
            r ^= m_work[1];
            m_work[0] = cl;
            m_work[1] = cr;
            break;
        case CFB: {
            uint32_t kl = m_work[0], kr = m_work[1];
            // CFB encrypts the chaining value in both directions; only the XOR with the data
            // undoes the encryption.
            encryptBlock(kl, kr);
            l ^= kl;
            r ^= kr;
            m_work[0] = cl;
            m_work[1] = cr;
            break;
        }
        default:
            decryptBlock(l, r);
            break;
        }
        storeBigEndian(l, out + off);
        storeBigEndian(r, out + off + 4);
    }
}

namespace pelko {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // lower-case digits are not part of the stored form
}

QByteArray untilNul(const QByteArray& text)
{
    const int nul = text.indexOf('\0');
    return nul < 0 ? text : text.left(nul);
}

// Must match the padding in encryptPasswordHex: 0 to 7 bytes give 16 digits, 8 to 15 give 32. The
// terminator is not counted.
size_t hexLengthFor(size_t plainLength)
{
    return 2 * ((plainLength / 8) * 8 + 8);
}

// Needs room for the text plus its terminator, and leaves out untouched when it does not fit.
bool copyOut(const QByteArray& text, char* out, size_t outSize)
{
    if (!out || size_t(text.size()) + 1 > outSize)
        return false;
    std::memcpy(out, text.constData(), size_t(text.size()));
    out[text.size()] = '\0';
    return true;
}

const QByteArray& deviceKey(bool useKeyA)
{
    return useKeyA ? secrets().deviceKeyA : secrets().deviceKeyB;
}

} // namespace

QByteArray bytesToHex(const QByteArray& bytes)
{
    QByteArray hex(bytes.size() * 2, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        hex[2 * i] = kHexDigits[b >> 4];
        hex[2 * i + 1] = kHexDigits[b & 0x0F];
    }
    return hex;
}

// An empty result can mean either empty input or a failure, so ok is what tells them apart. Odd
// lengths and characters outside 0-9 and A-F fail.
QByteArray hexToBytes(const QByteArray& hex, bool* ok)
{
    if (ok)
        *ok = false;
    if (hex.size() % 2 != 0)
        return {};
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        const int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        bytes[i] = char((hi << 4) | lo);
    }
    if (ok)
        *ok = true;
    return bytes;
}

QByteArray encryptPasswordHex(const QByteArray& plainText, const QByteArray& key)
{
    const QByteArray plain = untilNul(plainText);
    // Rounds up to the next block and always leaves at least one zero byte: 5 bytes become 8, and
    // 8 become 16. That zero lets decryptPasswordHex find the end of the text.
    const size_t n = (size_t(plain.size()) / 8) * 8 + 8;
    std::vector<uint8_t> buffer(n, 0);
    std::memcpy(buffer.data(), plain.constData(), size_t(plain.size()));
    CBlowfish engine;
    engine.initialize(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    engine.encrypt(buffer.data(), buffer.size(), CBlowfish::ECB);
    return bytesToHex(QByteArray(reinterpret_cast<const char*>(buffer.data()), int(n)));
}

bool decryptPasswordHex(const QByteArray& hex, const QByteArray& key, QByteArray* plain)
{
    bool ok = false;
    QByteArray bytes = hexToBytes(hex, &ok);
    // The cipher would skip a partial block, so such input is rejected before decrypting.
    if (!ok || bytes.size() % 8 != 0)
        return false;
    CBlowfish engine;
    engine.initialize(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    engine.decrypt(reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size()), CBlowfish::ECB);
    if (plain)
        *plain = untilNul(bytes);
    return true;
}

// A null plain is encrypted as empty text. If the result would not fit, out becomes an empty
// string.
bool encryptDevicePassword(const char* plain, char* out, size_t outSize, bool useKeyA)
{
    if (!out || outSize == 0)
        return false;
    const QByteArray text(plain ? plain : "");
    if (hexLengthFor(size_t(text.size())) + 1 > outSize) {
        out[0] = '\0';
        return false;
    }
    return copyOut(encryptPasswordHex(text, deviceKey(useKeyA)), out, outSize);
}

bool decryptDevicePassword(const char* hex, char* out, size_t outSize, bool useKeyA)
{
    QByteArray plain;
    if (hex && decryptPasswordHex(QByteArray(hex), deviceKey(useKeyA), &plain))
        copyOut(plain, out, outSize);
    return true;
}

bool encryptToHex(const char* plain, char* out, size_t outSize)
{
    if (!out)
        return false;
    const QByteArray text(plain ? plain : "");
    if (hexLengthFor(size_t(text.size())) + 1 > outSize)
        return false;
    return copyOut(encryptPasswordHex(text, secrets().clientKey), out, outSize);
}

bool decryptFromHex(const char* hex, char* out, size_t outSize)
{
    // The length is limited before the text is copied and decrypted.
    if (!hex || std::strlen(hex) > kMaxClientHexChars)
        return false;
    QByteArray plain;
    if (!decryptPasswordHex(QByteArray(hex), secrets().clientKey, &plain))
        return false;
    return copyOut(plain, out, outSize);
}

// Modes 0 and 1 give 16 digits from the middle of the digest, modes 2 and 3 all 32; odd modes are
// upper case. Any other mode gives an empty result.
QByteArray md5Hex(const QByteArray& text, int mode)
{
    if (mode < 0 || mode > 3)
        return {};
    QByteArray digest = QCryptographicHash::hash(untilNul(text), QCryptographicHash::Md5);
    if (mode < 2)
        digest = digest.mid(4, 8);
    QByteArray hex = digest.toHex();
    return (mode == 1 || mode == 3) ? hex.toUpper() : hex;
}

// The caller must provide 17 bytes for modes 0 and 1, or 33 for modes 2 and 3, as no size is
// passed. Invalid arguments leave out unchanged.
void md5Hex(char* out, const char* text, int mode)
{
    if (!out || !text || mode < 0 || mode > 3)
        return;
    const QByteArray hex = md5Hex(QByteArray(text), mode);
    std::memcpy(out, hex.constData(), size_t(hex.size()));
    out[hex.size()] = '\0';
}

QByteArray md5Short8(const QByteArray& text)
{
    const QByteArray digest = QCryptographicHash::hash(untilNul(text), QCryptographicHash::Md5);
    QByteArray result(8, Qt::Uninitialized);
    for (int k = 0; k < 8; ++k) {
        // The casts keep bytes above 127 from turning negative. Two bytes of 0xFF sum to 510, and
        // 510 % 62 is 14, which maps to 'E'.
        const int v =
            (static_cast<unsigned char>(digest[2 * k]) + static_cast<unsigned char>(digest[2 * k + 1])) % 62;
        result[k] = v < 10 ? char('0' + v) : v < 36 ? char('A' + v - 10) : char('a' + v - 36);
    }
    return result;
}

// Collects the decimal digits found in a chain of md5Short8 texts, so the same text always yields
// the same digits. Exactly count characters are written on success, without a terminator.
bool digitsFromText(char* out, int count, const char* text)
{
    if (!out || !text)
        return false;
    int written = 0;
    QByteArray round = md5Short8(QByteArray(text));
    // Each round is a fresh 8-character text; bound the rounds so a digitless cycle cannot hang.
    for (int rounds = 0; written < count; ++rounds) {
        if (rounds > 100000)
            return false;
        for (char c : round) {
            if (written >= count)
                break;
            if (c >= '0' && c <= '9')
                out[written++] = c;
        }
        round = md5Short8(round);
    }
    return true;
}

// Each half has its own key. The fixed split in decryptPasswordPair fits only when each text is at
// most 7 bytes, which makes each half 16 digits.
QByteArray encryptPasswordPair(const QByteArray& first, const QByteArray& second)
{
    return encryptPasswordHex(first, secrets().deviceKeyA) + encryptPasswordHex(second, secrets().deviceKeyB);
}

bool decryptPasswordPair(const QByteArray& pair, QByteArray* first, QByteArray* second)
{
    if (pair.size() < 17)
        return false;
    QByteArray a, b;
    if (decryptPasswordHex(pair.left(16), secrets().deviceKeyA, &a) && first)
        *first = a;
    if (decryptPasswordHex(pair.mid(16, 16), secrets().deviceKeyB, &b) && second)
        *second = b;
    return true;
}

} // namespace pelko
