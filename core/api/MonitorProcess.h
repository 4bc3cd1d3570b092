#pragma once
// The tour runner: while a tour runs it shows the tour projects of the tour store one after
// another in a block of 64 live windows, each for its stay time, by stopping and opening live
// previews through the preview handle. It walks every project of the store in key order, endlessly.
//
// The time the next project is due lives for the whole process: a tour started again soon after a
// stop waits out the rest of the shown project's stay before it switches.
//
// Between switches the runner sleeps until the next project is due, or, with an empty store, until
// the store changes; a stop or a change of the store wakes it at once.
#include "platform/threadend/QThreadEnd.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CPreviewHandle;

class CMonitorProcess : public QThread
{
public:
    static constexpr int kWindows = 64;
    // A project whose stay has already run out when it is shown (a negative stay time) is left
    // on screen this long before the next one.
    static constexpr int kShortestShowMs = 100;

    explicit CMonitorProcess(CPreviewHandle* handle, QObject* parent = nullptr);
    ~CMonitorProcess() override;

    void startTour();
    // Clears the running flag, wakes the runner and waits for the thread; a switch in progress is
    // finished first.
    void stopTour();
    bool running() const { return m_running.load(); }
    // The tour store changed: a runner waiting for its first project or for the next due time
    // looks again.
    void wake();

    void setWindowBase(int base) { m_windowBase.store(base); }
    int windowBase() const { return m_windowBase.load(); }

protected:
    void run() override;

private:
    // One walk over the store's projects; false when the store has none.
    bool tourPass();
    uint64_t wakes();
    // Sleeps until the given wall-clock time (none: until woken), a stop, or a wake after the
    // count seen; false once the tour is stopped.
    bool waitUntil(const std::chrono::system_clock::time_point* due, uint64_t seen);

    CPreviewHandle* m_handle;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_windowBase{0};
    // When the next project is due (seconds since 1970), set by the runner's first pass; a tour
    // started again goes on from there.
    std::atomic<int64_t> m_dueTime{0};
    std::atomic<bool> m_dueTimeSet{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    uint64_t m_wakes = 0; // raised by every wake and stop, under m_wakeMutex
    pelko::QThreadEnd m_threadEnd;
};
