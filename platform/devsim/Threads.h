#pragma once
// The world's own threads: one sender thread per device for its live streams, one job thread per
// playback, talk and upgrade, and one event thread that hands link losses and alarms to the
// stand-ins.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace devsim {
class SessionListener;
}

namespace devsim::detail {

using Clock = std::chrono::steady_clock;

// A thread that runs one body until it returns or is asked to stop.
class Job : public std::enable_shared_from_this<Job>
{
public:
    ~Job();

    void start(std::function<void(Job&)> body);
    // A job whose work runs on a thread shared with others: stop() runs onStop once, which ends
    // the work and returns after its last step (or at once from that shared thread).
    void startShared(std::function<void()> onStop);
    // Asks the body to end and waits until it has (no wait when called from the body itself).
    void stop();
    bool stopping() const;
    bool finished() const;
    bool onJobThread() const;

    // Sleeps until the time point, a wake() or a stop; false once stopping.
    bool sleepUntil(Clock::time_point when);
    // Waits until pred() holds (under the job's mutex) or stopping; false once stopping.
    bool waitFor(const std::function<bool()>& pred);
    void wake();

    // Guards state the body shares with control calls (pause flags, positions ...).
    std::mutex& mutex() { return m_mutex; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    bool m_finished = false;
    bool m_woken = false;
    std::thread m_thread;
    std::thread::id m_threadId;
    std::mutex m_joinMutex;
    std::function<void()> m_onStop;
};

// One thread running tasks in order, each when it is due. Tasks tagged with a listener can be
// withdrawn, and forget() waits for a running task of that listener to end.
class Dispatcher
{
public:
    Dispatcher();
    ~Dispatcher();

    void post(SessionListener* listener, std::function<void()> task,
              std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Drops the listener's queued tasks and waits for its running one (unless on this thread).
    void forget(SessionListener* listener);
    bool onThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    struct Task
    {
        Clock::time_point due;
        uint64_t order = 0;
        SessionListener* listener = nullptr;
        std::function<void()> run;
    };
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Task> m_tasks;
    uint64_t m_order = 0;
    SessionListener* m_running = nullptr;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace devsim::detail
