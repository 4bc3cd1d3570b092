#pragma once
// What a benchmark prints, kept as well for its report.
#include <cstdarg>
#include <cstdio>
#include <string>

namespace bench {

// Everything printed through say(), in order.
inline std::string& printed()
{
    static std::string text;
    return text;
}

// printf that also keeps the text for the report.
__attribute__((format(printf, 1, 2))) inline void say(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stdout);
    std::fflush(stdout);
    printed() += text;
}

} // namespace bench
