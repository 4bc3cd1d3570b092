#pragma once
// Waiting in tests: poll a condition until a deadline, never a bare sleep.
#include <chrono>
#include <functional>
#include <thread>

namespace pelko::test {

inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace pelko::test
