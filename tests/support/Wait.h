#pragma once
// Waiting in tests: poll a condition until a deadline, never a bare sleep.
#include <chrono>
#include <functional>
#include <thread>

// A sanitizer build runs the library several times slower; its test programs are compiled with a
// larger scale (cmake/Pelko.cmake), so deadlines stretch while every check stays as it is.
#ifndef PELKO_TEST_DEADLINE_SCALE
#define PELKO_TEST_DEADLINE_SCALE 1
#endif

namespace pelko::test {

inline std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds deadline)
{
    return deadline * PELKO_TEST_DEADLINE_SCALE;
}

inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + scaledDeadline(deadline);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace pelko::test
