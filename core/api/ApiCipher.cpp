// The cipher helpers the program uses for its remembered password: the library's own Blowfish
// engine and hex text form, and its client key, so that the key lives in one setting only.
#include "PelkoClient.h"

#include "core/base/Cipher.h"
#include "core/base/Secrets.h"

#include <cstring>

namespace {

CBlowfish* engine(void* p)
{
    return static_cast<CBlowfish*>(p);
}

// Accepts digits and capital letters only, the form hexEncode() writes: 'B' gives 11, while 'b'
// gives -1.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

BlowfishCipher::BlowfishCipher(const unsigned char* key, int keyLength, uint64_t chain)
    : m_engine(new CBlowfish)
{
    uint8_t chainBytes[8];
    // Puts the highest byte first whatever the machine's byte order: a chain of 0x0102030405060708
    // becomes the bytes 01, 02 and so on to 08.
    for (int i = 0; i < 8; ++i)
        chainBytes[i] = uint8_t(chain >> (56 - 8 * i));
    engine(m_engine)->initialize(key, key && keyLength > 0 ? size_t(keyLength) : 0, chainBytes);
}

BlowfishCipher::~BlowfishCipher()
{
    delete engine(m_engine);
}

void BlowfishCipher::encrypt(unsigned char* buffer, int length, int mode)
{
    encrypt(buffer, buffer, length, mode);
}

void BlowfishCipher::encrypt(const unsigned char* in, unsigned char* out, int length, int mode)
{
    // Only whole 8-byte blocks are processed: a length of 16 is accepted, while 12 leaves the
    // output untouched.
    if (!in || !out || length <= 0 || length % 8 != 0)
        return;
    engine(m_engine)->encrypt(in, out, size_t(length), mode);
}

void BlowfishCipher::decrypt(unsigned char* buffer, int length, int mode)
{
    decrypt(buffer, buffer, length, mode);
}

void BlowfishCipher::decrypt(const unsigned char* in, unsigned char* out, int length, int mode)
{
    if (!in || !out || length <= 0 || length % 8 != 0)
        return;
    engine(m_engine)->decrypt(in, out, size_t(length), mode);
}

// Needs room for 2 * count characters and writes no terminating zero, so the caller must add one
// before using the result as a C string. The byte 0x3F becomes "3F".
bool hexEncode(const unsigned char* bytes, char* out, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    if (!bytes || !out || count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return true;
}

bool hexDecode(const char* text, unsigned char* out, int outSize)
{
    if (!text || !out || outSize < 0)
        return false;
    const size_t length = std::strlen(text);
    if (length % 2 != 0 || length / 2 > size_t(outSize))
        return false;
    // Checks the whole text before writing, so a bad digit near the end leaves the output buffer
    // unchanged.
    for (size_t i = 0; i < length; i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
    }
    for (size_t i = 0; i < length; i += 2)
        out[i / 2] = static_cast<unsigned char>(hexValue(text[i]) << 4 | hexValue(text[i + 1]));
    // The number of bytes is not reported; it is half the text's length.
    return true;
}

// Returns the number of key bytes copied, or -1 without writing when out is null or smaller than
// the key.
int clientCipherKey(unsigned char* out, int outSize)
{
    const QByteArray& key = pelko::secrets().clientKey;
    if (!out || outSize < key.size())
        return -1;
    std::memcpy(out, key.constData(), size_t(key.size()));
    return int(key.size());
}
