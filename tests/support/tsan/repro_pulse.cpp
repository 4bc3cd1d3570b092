// Two threads ask Qt Multimedia for the default sound devices, as the player's decode threads and
// the talk module do. No code of this project: on a machine with PulseAudio's client library Qt
// asks it, and the library hands its own mutexes between its threads by means the thread checker
// does not see.
//
// Whether the library's thread gets to such a mutex before the query gives up depends on timing
// (without a sound server it gives up soon), so the program runs the query in up to ten fresh
// processes of itself and stops at the first one the checker reports on (exit code 66).
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

int askTwice(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto ask = [] {
        for (int i = 0; i < 3; ++i) {
            (void)QMediaDevices::defaultAudioOutput();
            (void)QMediaDevices::defaultAudioInput();
        }
    };
    std::thread first(ask);
    std::thread second(ask);
    first.join();
    second.join();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--once")
        return askTwice(argc, argv);
    const std::string once = std::string(argv[0]) + " --once";
    for (int round = 0; round < 10; ++round) {
        const int status = std::system(once.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            return 0;
    }
    return 0;
}
