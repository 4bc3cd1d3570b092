#pragma once
// Line output of pelkoctl. Events come from library threads while commands run on the main
// thread, so every line goes out whole, under one mutex, and is flushed at once.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace pelkoctl {

// Shows an event's data pointer: an integer when the value is small (some events pass integers
// there), a quoted text when it points at printable NUL-terminated text, else hex of the first
// bytes.
std::string formatData(const void* data);

// Per-event decoder of the two data pointers, for events whose records deserve more than the
// generic form; returns the text that follows the six integers.
using DataFormatter = std::function<std::string(const void* data1, const void* data2)>;

class Output
{
public:
    static Output& instance();

    // Prints one line and flushes it.
    void line(const std::string& text);
    // Prints "EV kind code device p1 p2 p3 d1 d2" and remembers the event for waitEvent.
    void event(int kind, int code, long device, int param1, int param2, const void* data1, const void* data2,
               int param3);
    // Waits until an event (kind, code) has been printed that no earlier wait took, with nParam3
    // equal to param3 when one is given; takes it (the first such). False when none came within
    // timeoutMs.
    bool waitEvent(int kind, int code, int timeoutMs, std::optional<int> param3 = std::nullopt);
    // Registers a decoder for the data pointers of one event.
    void setFormatter(int kind, int code, DataFormatter formatter);

private:
    Output() = default;

    std::mutex m_mutex;
    std::condition_variable m_eventArrived;
    // The nParam3 of each printed event no wait took yet, in the order they came.
    std::map<std::pair<int, int>, std::deque<int>> m_unclaimed;
    std::map<std::pair<int, int>, DataFormatter> m_formatters;
};

} // namespace pelkoctl
