// The library's threads carry a signal stack of their own: one that overflows its stack still
// reaches the program's crash handler (which runs on the signal stack) instead of ending the
// process without a word.
#include "core/base/MyThread.h"

#include <climits>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

volatile int g_depthLimit = INT_MAX;

void onFault(int)
{
    static const char text[] = "the handler ran\n";
    (void)!::write(STDERR_FILENO, text, sizeof text - 1);
    ::_exit(42);
}

__attribute__((noinline)) int recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    if (depth >= g_depthLimit)
        return frame[0];
    return recurse(depth + 1) + frame[0];
}

void overflowOnALibraryThread()
{
    struct sigaction action
    {
    };
    action.sa_handler = &onFault;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, nullptr);
    CMyThread worker;
    worker.init([](void*) { recurse(0); }, nullptr);
    worker.start();
    worker.wait(-1);
}

} // namespace

TEST(ThreadSignalStack, ALibraryThreadThatOverflowsItsStackStillReachesTheCrashHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(overflowOnALibraryThread(), ::testing::ExitedWithCode(42), "the handler ran");
}
