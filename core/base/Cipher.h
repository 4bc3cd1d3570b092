#pragma once
// Password cipher and digests. Passwords are kept at rest as upper-case hexadecimal text of
// Blowfish ciphertext (block-by-block, zero padded); the keys come from pelko::secrets().
// Every operation builds its own engine on the stack, so all of them are reentrant.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

// One Blowfish engine: the standard 16-round cipher with the published initial tables.
class CBlowfish
{
public:
    enum Mode
    {
        ECB = 0,
        CBC = 1,
        CFB = 2
    };

    CBlowfish();
    // Prepares the tables for the key (at most 56 bytes are used); chain is the 8-byte initial
    // value of the chained modes (null for zeros).
    void initialize(const uint8_t* key, size_t keyLength, const uint8_t* chain = nullptr);
    // Process length / 8 whole blocks from in to out (in may equal out); a trailing partial block
    // is left untouched.
    void encrypt(const uint8_t* in, uint8_t* out, size_t length, int mode = ECB);
    void decrypt(const uint8_t* in, uint8_t* out, size_t length, int mode = ECB);
    void encrypt(uint8_t* buffer, size_t length, int mode = ECB) { encrypt(buffer, buffer, length, mode); }
    void decrypt(uint8_t* buffer, size_t length, int mode = ECB) { decrypt(buffer, buffer, length, mode); }

    void encryptBlock(uint32_t& left, uint32_t& right) const;
    void decryptBlock(uint32_t& left, uint32_t& right) const;

private:
    uint32_t round(uint32_t x) const;

    uint32_t m_chain[2];
    uint32_t m_work[2];
    uint32_t m_p[18];
    uint32_t m_s[4][256];
};

namespace pelko {

// Largest plain text the buffer forms accept: its hex ciphertext (2 * (n/8*8 + 8) characters)
// plus the NUL must fit the 256-byte buffers the callers pass.
constexpr size_t kMaxPlainPasswordBytes = 119;
constexpr size_t kPasswordHexBufferSize = 256;
// decryptFromHex decodes into a 100-byte work area: texts of more than 200 characters are refused.
constexpr size_t kMaxClientHexChars = 200;

// Hexadecimal text form: two upper-case digits per byte, high nibble first.
QByteArray bytesToHex(const QByteArray& bytes);
// Accepts only an even number of the characters 0-9 and A-F; ok is false otherwise.
QByteArray hexToBytes(const QByteArray& hex, bool* ok);

// Enciphers text (up to its first NUL) with the given 8-byte key, zero padded to whole blocks with
// at least one padding byte; result is the hex text.
QByteArray encryptPasswordHex(const QByteArray& plain, const QByteArray& key);
// Deciphers hex text; false when it is not valid hex of whole blocks. The plain text ends at the
// first zero byte.
bool decryptPasswordHex(const QByteArray& hex, const QByteArray& key, QByteArray* plain);

// Buffer forms used by the stores. out holds outSize bytes (the callers pass 256).
// encryptDevicePassword writes the hex ciphertext, NUL-terminated, and returns true; a plain text
// too long for the buffer writes an empty text and returns false.
bool encryptDevicePassword(const char* plain, char* out, size_t outSize, bool useKeyA = true);
// Always true (as the stores expect); writes the plain text only when the hex decodes and fits,
// otherwise leaves out as it was. Callers clear out first.
bool decryptDevicePassword(const char* hex, char* out, size_t outSize, bool useKeyA = true);
// Client key. encryptToHex writes the 2n hex characters and a NUL; false when they do not fit.
bool encryptToHex(const char* plain, char* out, size_t outSize);
// Client key. True and the plain text written on success; false and out unchanged when the text
// does not decode, is longer than 200 characters or the plain text does not fit.
bool decryptFromHex(const char* hex, char* out, size_t outSize);

// MD5 of text (up to its NUL) written as text: mode 0 the middle 8 digest bytes in lower-case hex,
// 1 the same in upper case, 2 all 16 bytes lower case, 3 all 16 upper case; any other mode writes
// nothing. out needs 17 bytes for modes 0/1 and 33 for modes 2/3.
void md5Hex(char* out, const char* text, int mode);
QByteArray md5Hex(const QByteArray& text, int mode);

// Helpers kept for completeness; nothing in the library relies on them.
QByteArray md5Short8(const QByteArray& text);
// Fills out with count decimal digits derived from text (no NUL written); false for null arguments.
bool digitsFromText(char* out, int count, const char* text);
QByteArray encryptPasswordPair(const QByteArray& first, const QByteArray& second);
bool decryptPasswordPair(const QByteArray& pair, QByteArray* first, QByteArray* second);

} // namespace pelko
