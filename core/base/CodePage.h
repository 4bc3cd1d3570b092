#pragma once
// Text helpers between Qt strings, UTF-8 and the local 8-bit code page. The local code page is
// UTF-8 here, so conversions keep bytes; what matters is that fixed-size text fields keep their
// byte limits and are never cut inside a character.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace pelko {

// Length of the longest prefix of text[0..maxBytes) that does not end inside a UTF-8 sequence.
size_t utf8BoundaryPrefix(const char* text, size_t length, size_t maxBytes);

// Bounded 8-bit copy: copies text into out[size], cut on a character boundary when it does not
// fit in size - 1 bytes, always NUL-terminated. Returns the number of bytes copied (no NUL).
// A null or empty out buffer copies nothing and returns 0.
size_t copyBounded(const QByteArray& text, char* out, size_t size);
size_t copyBounded(const char* text, char* out, size_t size);
size_t copyBounded(const QString& text, char* out, size_t size);

template <size_t N> size_t copyToField(char (&field)[N], const QByteArray& text)
{
    return copyBounded(text, field, N);
}
template <size_t N> size_t copyToField(char (&field)[N], const QString& text)
{
    return copyBounded(text, field, N);
}
template <size_t N> size_t copyToField(char (&field)[N], const char* text)
{
    return copyBounded(text, field, N);
}

// Reads a fixed field: the bytes up to the first NUL, never past the field.
template <size_t N> QByteArray fieldBytes(const char (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n])
        ++n;
    return QByteArray(field, int(n));
}
template <size_t N> QString fieldText(const char (&field)[N])
{
    return QString::fromLocal8Bit(fieldBytes(field));
}

// UTF-8 decode of one sequence into a 16-bit value: the sequence length from its lead byte
// (1-6), 8 for an invalid lead byte, -1 for null pointers.
int utf8Decode(uint16_t* out, const uint8_t* bytes);
// UTF-8 encode of one 16-bit code: 1, 2 or 3 bytes written; -1 for code 0.
int utf8Encode(uint8_t* out, uint16_t code);

// One local character (up to 4 bytes here) to UTF-16: the number of 16-bit units written (1 or 2),
// or 0 when nothing converted. out needs room for 2 units.
int ansiCharToUtf16(const char* bytes, size_t length, char16_t* out);
// One UTF-16 character (surrogate pairs as two units) to the local code page: bytes written (up
// to 4), 0 when nothing converted.
int utf16CharToAnsi(const char16_t* units, size_t count, char* out);

// UTF-8 text to the local code page, sequence by sequence, skipping invalid lead bytes and
// truncated sequences; at most outSize - 1 bytes, NUL-terminated. Returns the bytes written.
size_t utf8ToAnsi(const char* utf8, char* out, size_t outSize);

} // namespace pelko
