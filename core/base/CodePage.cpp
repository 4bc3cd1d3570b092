/*
 * Moves text between UTF-8, UTF-16 and fixed-size byte buffers without cutting a character in two.
 * The copyBounded overloads for Qt types reduce their text to bytes and end in the pointer form,
 * which takes its cut from utf8BoundaryPrefix. The strict readers, ansiCharToUtf16 and utf8ToAnsi,
 * accept a character only after completeSequence has checked its bytes, while utf8Decode and
 * utf8Encode handle bare 16-bit values with looser rules. No state is kept between calls.
 */
#include "core/base/CodePage.h"

#include <cstring>

namespace pelko {

namespace {

// Length of a well-formed UTF-8 sequence by its lead byte; 0 for a continuation or invalid byte.
int sequenceLength(uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    // Leads above F4 would encode values beyond U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool continuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the complete sequence at text[i] within length, 0 when it is invalid or truncated.
size_t completeSequence(const uint8_t* text, size_t length, size_t i)
{
    const int n = sequenceLength(text[i]);
    // The length test comes before the loop, so no byte at or past text[length] is read.
    if (n == 0 || i + size_t(n) > length)
        return 0;
    for (int k = 1; k < n; ++k) {
        if (!continuation(text[i + size_t(k)]))
            return 0;
    }
    return size_t(n);
}

} // namespace

size_t utf8BoundaryPrefix(const char* text, size_t length, size_t maxBytes)
{
    if (!text)
        return 0;
    if (length <= maxBytes)
        return length;
    // Step back over continuation bytes so the cut falls before a lead byte.
    size_t cut = maxBytes;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    // bytes[cut] is the first byte dropped, and it exists because length > maxBytes here. For 61
    // C3 A9 with maxBytes 2, bytes[2] is a continuation byte, so the cut moves to 1 and C3 is
    // dropped with its tail.
    while (cut > 0 && continuation(bytes[cut]))
        --cut;
    return cut;
}

size_t copyBounded(const char* text, char* out, size_t size)
{
    if (!out || size == 0)
        return 0;
    const size_t length = text ? std::strlen(text) : 0;
    // One byte is reserved for the NUL. A null text has length 0 and ends as an empty string in
    // out.
    const size_t n = utf8BoundaryPrefix(text, length, size - 1);
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

size_t copyBounded(const QByteArray& text, char* out, size_t size)
{
    const int nul = text.indexOf('\0');
    const QByteArray bytes = nul < 0 ? text : text.left(nul);
    return copyBounded(bytes.constData(), out, size);
}

size_t copyBounded(const QString& text, char* out, size_t size)
{
    // The limit counts bytes, not characters: ten two-byte letters into a 16-byte field keep seven
    // letters, 14 bytes.
    return copyBounded(text.toLocal8Bit(), out, size);
}

int utf8Decode(uint16_t* out, const uint8_t* bytes)
{
    if (!out || !bytes)
        return -1;
    const uint8_t lead = bytes[0];
    int n;
    uint32_t value;
    if (lead < 0x80) {
        n = 1;
        value = lead;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        n = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        n = 4;
        value = lead & 0x07;
    } else if (lead >= 0xF8 && lead <= 0xFB) {
        n = 5;
        value = lead & 0x03;
    } else if (lead >= 0xFC && lead <= 0xFD) {
        n = 6;
        value = lead & 0x01;
    } else {
        // out is left unwritten for an invalid lead byte.
        return 8;
    }
    // Stop at a byte that does not continue the sequence (a NUL included) rather than read on.
    for (int k = 1; k < n; ++k) {
        if (!continuation(bytes[k]))
            break;
        // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (bytes[k] & 0x3F);
    }
    *out = uint16_t(value);
    // The length follows from the lead byte even when the loop stopped early, so a caller must
    // check its own bounds before advancing by it.
    return n;
}

int utf8Encode(uint8_t* out, uint16_t code)
{
    if (!out || code == 0)
        return -1;
    if (code <= 0x7F) {
        out[0] = uint8_t(code);
        return 1;
    }
    if (code <= 0x7FF) {
        out[0] = uint8_t(0xC0 | (code >> 6));
        out[1] = uint8_t(0x80 | (code & 0x3F));
        return 2;
    }
    // Surrogate units also take this path, each encoded alone as three bytes.
    out[0] = uint8_t(0xE0 | (code >> 12));
    out[1] = uint8_t(0x80 | ((code >> 6) & 0x3F));
    out[2] = uint8_t(0x80 | (code & 0x3F));
    return 3;
}

int ansiCharToUtf16(const char* bytes, size_t length, char16_t* out)
{
    if (!bytes || !out || length == 0)
        return 0;
    // Only the first character is converted, however long the input is; a four-byte one becomes a
    // surrogate pair.
    const size_t n = completeSequence(reinterpret_cast<const uint8_t*>(bytes), length, 0);
    if (n == 0)
        return 0;
    const QString s = QString::fromUtf8(bytes, int(n));
    for (int i = 0; i < s.size(); ++i)
        out[i] = s.at(i).unicode();
    return int(s.size());
}

int utf16CharToAnsi(const char16_t* units, size_t count, char* out)
{
    if (!units || !out || count == 0)
        return 0;
    size_t take = 1;
    // An unpaired surrogate has no UTF-8 form, so it is refused before the conversion could
    // substitute another character.
    if (QChar::isHighSurrogate(units[0])) {
        if (count < 2 || !QChar::isLowSurrogate(units[1]))
            return 0;
        take = 2;
    } else if (QChar::isLowSurrogate(units[0])) {
        return 0;
    }
    const QByteArray bytes = QString(reinterpret_cast<const QChar*>(units), int(take)).toUtf8();
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    return int(bytes.size());
}

size_t utf8ToAnsi(const char* utf8, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return 0;
    size_t written = 0;
    if (utf8) {
        const auto* in = reinterpret_cast<const uint8_t*>(utf8);
        const size_t length = std::strlen(utf8);
        for (size_t i = 0; i < length;) {
            // After a broken sequence its leftover continuation bytes are skipped one by one too:
            // 61 E2 82 62 gives "ab".
            const size_t n = completeSequence(in, length, i);
            if (n == 0) { // skip an invalid lead byte
                ++i;
                continue;
            }
            // Stopping at the first character that does not fit, even if a shorter one follows,
            // keeps the output free of gaps and leaves room for the NUL.
            if (written + n > outSize - 1)
                break;
            std::memcpy(out + written, utf8 + i, n);
            written += n;
            i += n;
        }
    }
    out[written] = '\0';
    return written;
}

} // namespace pelko
