// Two threads ask Qt Multimedia for the default sound devices, as the player's decode threads and
// the talk module do. No code of this project: on a machine with PulseAudio's client library Qt
// asks it, and the library hands its own mutexes between its threads by means the thread checker
// does not see.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <thread>

int main(int argc, char** argv)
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
