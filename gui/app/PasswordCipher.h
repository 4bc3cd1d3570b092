#pragma once
// The remembered password's cipher: Blowfish (ECB) under the library's client key, written as
// upper-case hex digits; the library keeps its users' passwords in the same form.
#include <QString>

// Callers pass 256-byte buffers; a password whose cipher text (and terminator) would not fit
// outSize is refused with false and out is left as it was.
constexpr int kPasswordBufferSize = 256;

// out must be zero-filled by the caller; the cipher text is written without a terminator.
bool encryptPassword(const char* plain, char* out, int outSize = kPasswordBufferSize);
// True with the password written, NUL-terminated; false (out untouched) for a text that is not
// whole blocks of upper-case hex or whose password would not fit outSize.
bool decryptPassword(const char* text, char* out, int outSize = kPasswordBufferSize);

// Convenience forms on local 8-bit text; encryptPasswordText gives "" when the password is too long.
QString encryptPasswordText(const QString& plain);
bool decryptPasswordText(const QString& cipherText, QString* plain);
// Whole blocks of upper-case hex that decipher: the stored form of a remembered password.
bool isCipherText(const QString& text);
