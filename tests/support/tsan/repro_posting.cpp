// Events posted to one object of the main thread by the main thread and by another thread while the
// main thread delivers them. No code of this project: Qt keeps the posted events in a list it
// grows and moves under its futex-based mutex, which the checker does not see when Qt is not built
// for it, so the list's copies and the events' deletion read as races inside Qt Core. With
// ignore_noninstrumented_modules=1 the checker stops counting the memory Qt's libraries move and
// free themselves, and nothing is reported.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <thread>

namespace {

class Sink : public QObject
{
public:
    int seen = 0; // main thread only
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++seen;
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Sink sink;
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop)
            QCoreApplication::postEvent(&sink, new QEvent(QEvent::User));
    });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        for (int i = 0; i < 50; ++i)
            QCoreApplication::postEvent(&sink, new QEvent(QEvent::User));
        app.processEvents();
    }
    stop = true;
    poster.join();
    app.processEvents();
    return sink.seen > 0 ? 0 : 1;
}
