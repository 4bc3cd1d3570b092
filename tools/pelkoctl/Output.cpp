/*
 * Prints command lines and library events to stdout and lets a command wait for an event. An event
 * is turned into text by its registered formatter or else by formatData, printed, and its param3
 * queued under its kind and code. waitEvent removes the entry it finds, so one event satisfies one
 * wait. A single mutex covers the printing, the formatters and the queues.
 */
#include "tools/pelkoctl/Output.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace pelkoctl {

namespace {

constexpr intptr_t kSmallInteger = 65536;
constexpr size_t kMaxText = 256;
constexpr size_t kHexBytes = 16;

bool isTextByte(unsigned char c)
{
    // UTF-8 sequences pass as a whole; control characters other than tab do not.
    return c >= 0x20 || c == '\t';
}

} // namespace

std::string formatData(const void* data)
{
    const auto value = reinterpret_cast<intptr_t>(data);
    // Covers -65535 to 65535 without touching memory; a null pointer therefore prints as 0.
    if (value > -kSmallInteger && value < kSmallInteger)
        return std::to_string(value);

    // Read only as far as the text goes: stop at the terminator or at the first byte that is not
    // text, so that a short string is never read past its end.
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t length = 0;
    while (length < kMaxText && bytes[length] != 0 && isTextByte(bytes[length]))
        ++length;
    // Text of 256 bytes or more fails this test and is shown as hex, not as a shortened quotation.
    if (length < kMaxText && bytes[length] == 0) {
        std::string text = "\"";
        for (size_t n = 0; n < length; ++n) {
            const char c = static_cast<char>(bytes[n]);
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        return text + "\"";
    }
    std::string hex = "hex:";
    static const char digits[] = "0123456789abcdef";
    for (size_t n = 0; n < kHexBytes; ++n) {
        hex += digits[bytes[n] >> 4];
        hex += digits[bytes[n] & 0xF];
    }
    return hex;
}

Output& Output::instance()
{
    static Output output;
    return output;
}

void Output::line(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Output::event(int kind, int code, long device, int param1, int param2, const void* data1,
                   const void* data2, int param3)
{
    std::string text = "EV " + std::to_string(kind) + ' ' + std::to_string(code) + ' ' +
                       std::to_string(device) + ' ' + std::to_string(param1) + ' ' + std::to_string(param2) +
                       ' ' + std::to_string(param3) + ' ';
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto key = std::make_pair(kind, code);
    const auto formatter = m_formatters.find(key);
    // Formatters run with the mutex held, so one that called line or setFormatter would deadlock.
    if (formatter != m_formatters.end())
        text += formatter->second(data1, data2);
    else
        text += formatData(data1) + ' ' + formatData(data2);
    text += '\n';
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    // Queued even when nobody is waiting, so a wait that starts later still finds the event.
    m_unclaimed[key].push_back(param3);
    lock.unlock();
    m_eventArrived.notify_all();
}

bool Output::waitEvent(int kind, int code, int timeoutMs, std::optional<int> param3)
{
    const auto key = std::make_pair(kind, code);
    std::unique_lock<std::mutex> lock(m_mutex);
    std::deque<int>::iterator found;
    // The lock is held from the last run of the predicate until the erase, so found stays valid.
    // With 5 and 7 queued, a wait for 7 takes it and leaves 5.
    const bool arrived = m_eventArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        std::deque<int>& unclaimed = m_unclaimed[key];
        found = param3 ? std::find(unclaimed.begin(), unclaimed.end(), *param3) : unclaimed.begin();
        return found != unclaimed.end();
    });
    if (arrived)
        m_unclaimed[key].erase(found);
    return arrived;
}

void Output::setFormatter(int kind, int code, DataFormatter formatter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_formatters[std::make_pair(kind, code)] = std::move(formatter);
}

} // namespace pelkoctl
