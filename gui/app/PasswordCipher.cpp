/*
 * Converts passwords to and from hex text, both ways with the key from clientKey. Encryption pads
 * with zero bytes to whole blocks and adds at least one, so decryption can take the first zero
 * byte as the end of the password. The QString functions wrap the buffer functions, and
 * isCipherText finishes with a trial decryption.
 */
#include "gui/app/PasswordCipher.h"

#include "PelkoClient.h"

#include <QByteArray>
#include <cstring>
#include <vector>

namespace {

constexpr int kBlock = 8;

// The key comes from the library's setting so that one place decides it.
std::vector<unsigned char> clientKey()
{
    unsigned char key[64];
    const int length = clientCipherKey(key, int(sizeof key));
    // An empty vector stands for "no key"; both directions check for it and return false before
    // building the cipher.
    if (length <= 0)
        return {};
    return std::vector<unsigned char>(key, key + length);
}

} // namespace

bool encryptPassword(const char* plain, char* out, int outSize)
{
    if (!plain || !out || outSize <= 0)
        return false;
    const size_t length = std::strlen(plain);
    // Rounds down to a multiple of 8 and adds a block: 5 bytes become 8, and 8 become 16. Each
    // byte takes two hex digits, so a 256-byte buffer holds a password of up to 119 bytes (padded
    // 120, 241 with the terminator).
    const size_t padded = (length & ~size_t(7)) + kBlock;
    if (2 * padded + 1 > size_t(outSize))
        return false;
    const std::vector<unsigned char> key = clientKey();
    if (key.empty())
        return false;
    std::vector<unsigned char> clear(padded, 0);
    std::memcpy(clear.data(), plain, length);
    std::vector<unsigned char> cipher(padded, 0);
    BlowfishCipher engine(key.data(), int(key.size()), 0);
    engine.encrypt(clear.data(), cipher.data(), int(padded), BlowfishCipher::ECB);
    return hexEncode(cipher.data(), out, int(padded));
}

bool decryptPassword(const char* text, char* out, int outSize)
{
    if (!text || !out || outSize <= 0)
        return false;
    const size_t digits = std::strlen(text);
    // The decoded bytes must fit the work buffer as well as the caller's.
    if (digits % 2 != 0 || digits / 2 > size_t(outSize))
        return false;
    std::vector<unsigned char> cipher(digits / 2 + 1, 0);
    if (!hexDecode(text, cipher.data(), int(digits / 2)))
        return false;
    const size_t bytes = digits / 2;
    if (bytes % kBlock != 0)
        return false;
    // The extra zero byte stops strlen below even when the deciphered blocks contain no zero.
    std::vector<unsigned char> clear(bytes + 1, 0);
    // With no bytes to decipher no key is needed; clear stays zero and the password is empty.
    if (bytes > 0) {
        const std::vector<unsigned char> key = clientKey();
        if (key.empty())
            return false;
        BlowfishCipher engine(key.data(), int(key.size()), 0);
        engine.decrypt(cipher.data(), clear.data(), int(bytes), BlowfishCipher::ECB);
    }
    const size_t plainLength = std::strlen(reinterpret_cast<const char*>(clear.data()));
    if (plainLength + 1 > size_t(outSize))
        return false;
    std::memcpy(out, clear.data(), plainLength + 1);
    return true;
}

QString encryptPasswordText(const QString& plain)
{
    // The buffer must start zeroed, because fromLatin1 stops at the first zero and encryptPassword
    // writes no terminator.
    char out[kPasswordBufferSize] = {};
    if (!encryptPassword(plain.toLocal8Bit().constData(), out, int(sizeof out)))
        return {};
    return QString::fromLatin1(out);
}

bool decryptPasswordText(const QString& cipherText, QString* plain)
{
    char out[kPasswordBufferSize] = {};
    if (!decryptPassword(cipherText.toLatin1().constData(), out, int(sizeof out)))
        return false;
    if (plain)
        *plain = QString::fromLocal8Bit(out);
    return true;
}

bool isCipherText(const QString& text)
{
    // One 8-byte block is 16 digits. The trial at the end also needs the key, so without one the
    // answer is false.
    if (text.isEmpty() || text.size() % 16 != 0)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return decryptPasswordText(text, nullptr);
}
