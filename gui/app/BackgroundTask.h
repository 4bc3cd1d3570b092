#pragma once
// Work that waits on a file, a device or another program runs on a thread of its own, so the
// GUI thread keeps turning: windows keep drawing and answering while a picture is copied or a
// backup is written. The result comes back on the GUI thread, where done shows it.
//
// A task runs one piece of work at a time. Its owner disables what would start another while it
// runs (runningChanged), and calls finish() first thing in its destructor when done touches it:
// the work is then awaited and its result handed over before the owner goes, so closing a page
// loses nothing. At the program's end every task still running is finished the same way
// (finishAll), so quitting during a copy leaves no copy cut short.
#include <QObject>
#include <functional>
#include <memory>
#include <thread>

class BackgroundTask : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundTask(QObject* parent = nullptr);
    // Awaits work still running; its done is not called any more.
    ~BackgroundTask() override;

    // Starts work on a new thread; done runs on this object's thread once work has returned.
    // False, and nothing started, while earlier work is still running.
    bool start(std::function<void()> work, std::function<void()> done);
    bool isRunning() const { return m_thread != nullptr; }
    // Awaits the running work and runs its done now; nothing when idle.
    void finish();

    // Finishes every task of the program that is still running (at the program's end).
    static void finishAll();
    // Tasks running now, in the whole program.
    static int runningCount();

    // While set, each task's thread calls the hook before its work: tests hold the work there to
    // look at the page while it runs. Reset with an empty function.
    using WorkHook = std::function<void()>;
    static void setWorkHook(WorkHook hook);

signals:
    void runningChanged(bool running);

private:
    void onWorkEnded(const std::thread* thread);

    std::unique_ptr<std::thread> m_thread;
    std::function<void()> m_done;
};
