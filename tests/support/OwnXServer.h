#pragma once
// An X display for the tests that draw into native windows: an Xvfb of the test program's own,
// started at first need and stopped (by its pid) at the program's end, whatever DISPLAY named
// before. Two test programs never share a display, so one's windows, pictures and grabs never
// reach the other, and a test run from a desktop draws nothing on it. Tests never skip for want
// of a display.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pelko::test {

// Names the display that a parent test process started for itself and its children.
constexpr const char* kOwnDisplayVariable = "PELKO_TEST_OWN_DISPLAY";
// The size of the server's screen, as Xvfb takes it ("1920x1080x24"); 1280x1024x24 when unset.
constexpr const char* kScreenSizeVariable = "PELKO_TEST_SCREEN_SIZE";
// The size of a second screen of the server (":N.1"), when set; the server has one screen otherwise.
constexpr const char* kSecondScreenVariable = "PELKO_TEST_SECOND_SCREEN_SIZE";

// An Xvfb of our own; stopped (by its pid) at the end.
class OwnXServer
{
public:
    ~OwnXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // A machine busy with many test programs can take seconds to start a server, and one start
    // in very many may not answer at all: a server silent after its wait is ended and another
    // started.
    bool start()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce(20000))
                return true;
        }
        return false;
    }

private:
    bool startOnce(int waitMs)
    {
        // Xvfb picks a free display number itself and writes it to the pipe: tests running in
        // parallel never race for the same number.
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        // A test of the program's whole window may ask for a desktop of a user's size.
        const char* size = std::getenv(kScreenSizeVariable);
        const std::string screen = size && *size ? size : "1280x1024x24";
        const char* second = std::getenv(kSecondScreenVariable);
        std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str()};
        if (second && *second)
            argv.insert(argv.end(), {"-screen", "1", second});
        argv.insert(argv.end(), {"-nolisten", "tcp", nullptr});
        pid_t pid = 0;
        const int spawned =
            posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv.data()), environ);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (number.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd wait{fds[0], POLLIN, 0};
            const int ready = poll(&wait, 1, int(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            number.append(buf, size_t(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            return false;
        }
        m_pid = pid;
        const std::string name = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", name.c_str(), 1);
        // Child processes of this program (one per test class) draw on it too.
        setenv(kOwnDisplayVariable, name.c_str(), 1);
        return true;
    }

    pid_t m_pid = -1;
};

inline OwnXServer& ownServer()
{
    static OwnXServer server;
    return server;
}

// True when the program's own server (or its parent test process's) runs and DISPLAY names it.
inline bool haveDisplay()
{
    static const bool have = [] {
        const char* own = std::getenv(kOwnDisplayVariable);
        const char* display = std::getenv("DISPLAY");
        if (own && display && *own && std::string(own) == display)
            return true;
        return ownServer().start();
    }();
    return have;
}

} // namespace pelko::test
