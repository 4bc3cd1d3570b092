/*
 * Turns an IPv6 address typed as text into 16 bytes or 32 hexadecimal digits, and compares two
 * such digit texts bit by bit. The parser checks length, characters and groups first, then writes
 * a "::" out as zero groups, so that one sscanf pattern reads either form. Its refusals of a
 * malformed text go through one helper that logs the reason and hands it back.
 */
#include "gui/app/Ipv6Address.h"

#include "gui/app/AppLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool isHexDigitOrColon(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':';
}

// Knows decimal and lower-case digits only, as ipv6AddressToHex() writes them; any other character
// counts as 0.
int nibbleValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Returns 0 so that the parser can refuse in one statement; format must hold exactly one %s, which
// takes text.
int refuse(const char* format, const char* text, QString* why)
{
    const QString reason = QString::asprintf(format, text);
    qCDebug(lcTarvo).noquote() << reason;
    if (why)
        *why = reason;
    return 0;
}

} // namespace

int parseIpv6Address(const char* text, unsigned char out[16], QString* why)
{
    if (!text || !out)
        return 0;
    const size_t n = std::strlen(text);
    // The longest text form, eight groups of four digits and seven colons, is 39 characters.
    constexpr size_t kMaxText = 39;
    if (n < 3 || n > kMaxText || (text[0] == ':' && text[1] != ':') ||
        (text[n - 1] == ':' && text[n - 2] != ':'))
        return refuse("Invalid ipv6 addr[%s]!", text, why);
    for (size_t i = 0; i < n; ++i) {
        if (!isHexDigitOrColon(text[i]))
            return refuse("Invalid ipv6 addr[%s]!", text, why);
    }

    long doubleColon = -1;
    size_t groupLength = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == ':') {
            groupLength = 0;
            if (i + 1 < n && text[i + 1] == ':') {
                // Three colons in a row also count as a second "::" and end here.
                if (doubleColon >= 0)
                    return refuse("Invalid ipv6 addr[%s],:: appears once!", text, why);
                doubleColon = long(i);
            }
            continue;
        }
        if (++groupLength > 4)
            return refuse("Invalid ipv6 addr[%s], every 2Bytes not more than 4 chars!", text, why);
    }

    std::string work(text);
    if (doubleColon >= 0) {
        const std::string before(text, size_t(doubleColon));
        const std::string after(text + doubleColon + 2);
        int c1 = 0, c2 = 0;
        for (char c : before)
            c1 += c == ':';
        for (char c : after)
            c2 += c == ':';
        // A full address has seven colons, so k is the number still missing. For "1::2" both
        // counts are 0 and k is 7: six ":0" and a last ":" give 1:0:0:0:0:0:0:2.
        const int k = 7 - c1 - c2;
        // A leading "::" stands for zero groups before it, as in "::1".
        work = before.empty() ? std::string("0") : before;
        for (int i = 0; i < k; ++i)
            work += (i + 1 < k) ? ":0" : ":";
        work += after;
        if (work.size() > kMaxText)
            return refuse("Invalid ipv6 addr [%s] format!", text, why);
    }

    unsigned int groups[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int read = std::sscanf(work.c_str(), "%4x:%4x:%4x:%4x:%4x:%4x:%4x:%4x", &groups[0], &groups[1],
                                 &groups[2], &groups[3], &groups[4], &groups[5], &groups[6], &groups[7]);
    // Fewer than eight groups pass only with a "::". "fe80::" becomes "fe80:0:0:0:0:0:0:", which
    // reads as seven, and the eighth keeps its initial 0.
    if (read <= 0 || (doubleColon < 0 && read < 8))
        return refuse("Invalid ipv6 addr [%s] format!", text, why);
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<unsigned char>(groups[i] >> 8);
        out[2 * i + 1] = static_cast<unsigned char>(groups[i] & 0xFF);
    }
    return 1;
}

void* ipv6AddressToHex(char* out, const char* text, QString* why)
{
    unsigned char bytes[16];
    if (!out || !parseIpv6Address(text, bytes, why))
        return nullptr;
    // Each call also writes a terminator, which the next one overwrites; the last stays at
    // out[32].
    for (int i = 0; i < 16; ++i)
        std::snprintf(out + 2 * i, 3, "%02x", bytes[i]);
    return out;
}

int ipv6HexPrefixLength(const char* hexA, const char* hexB)
{
    if (!hexA || !hexB)
        return 0;
    const size_t length = std::min(std::strlen(hexA), std::strlen(hexB));
    for (size_t i = 0; i < length; ++i) {
        if (hexA[i] == hexB[i])
            continue;
        // Equal bits of the first differing digit count from the top. "fe80" and "fe90" differ at
        // index 2, where 8 is 1000 and 9 is 1001, so the result is 8 + 3 = 11.
        const int a = nibbleValue(hexA[i]), b = nibbleValue(hexB[i]);
        int same = 0;
        for (int bit = 3; bit >= 0 && ((a >> bit) & 1) == ((b >> bit) & 1); --bit)
            ++same;
        return int(4 * i) + same;
    }
    // No differing digit: every bit compared is common.
    return int(4 * length);
}
