#pragma once
// Texts between the library's fixed fields and the vendor SDKs' fixed fields: bounded on the way
// in and always terminated, whatever the device or the record held.
#include "core/base/Reachability.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <string>

namespace pelko::connect {

// A fixed field that may lack its terminator, as text.
inline std::string fieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

template <size_t N> std::string fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

// At most size - 1 bytes of text (itself read up to textMax bytes), always terminated.
inline void copyField(char* field, size_t size, const char* text, size_t textMax)
{
    if (size == 0)
        return;
    const size_t n = text ? std::min(strnlen(text, textMax), size - 1) : 0;
    if (n)
        std::memcpy(field, text, n);
    field[n] = '\0';
}

inline void copyField(char* field, size_t size, const std::string& text)
{
    copyField(field, size, text.c_str(), text.size());
}

inline bool isDottedIPv4(const std::string& text)
{
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// The first IPv4 address of a host name in dotted form (a dotted address as it is); empty when
// it does not resolve.
inline std::string resolveToDotted(const std::string& host)
{
    in_addr resolved{};
    if (host.empty() || !pelko::resolveIPv4(host.c_str(), &resolved))
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &resolved, text, sizeof text);
    return text;
}

} // namespace pelko::connect
