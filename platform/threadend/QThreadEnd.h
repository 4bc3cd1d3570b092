#pragma once
// The very end of a QThread, told on standard primitives.
//
// QThread::wait() returns once the thread's own end code (after run()) has marked the thread
// finished and woken its internal wait condition. Qt 6 orders that through its futex-based QMutex,
// which the thread checker does not see: a QThread object deleted after wait() then reads as racing
// the thread's last wake of that condition, and so does anything else the thread touched. A mark
// made in run() cannot help, since Qt's end code runs after run().
//
// So the thread leaves a mark at its exit, from a thread-local object armed when it starts: its
// destructor runs after QThread's end code is over, when the thread no longer touches its QThread
// object. Whoever waited for the thread takes the mark before it deletes or reuses the object.
// Header only, because both the core and the stand-ins (which do not see the core) own QThreads.
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace pelko {

class QThreadEnd
{
public:
    QThreadEnd() : m_state(std::make_shared<State>()) {}
    QThreadEnd(const QThreadEnd&) = delete;
    QThreadEnd& operator=(const QThreadEnd&) = delete;

    // Before thread->start(), once per thread object: every start of it arms the mark (the started
    // signal is emitted in the new thread before run()).
    void watch(QThread* thread)
    {
        QObject::connect(
            thread, &QThread::started, thread, [state = m_state] { arm(state); }, Qt::DirectConnection);
    }

    // After QThread::wait() returned true: waits the moment until the thread has left QThread's
    // code. Returns at once for a thread that never started. The bound only guards against a thread
    // that never exits (it cannot, once wait() returned).
    void take()
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->exited.wait_for(lock, std::chrono::seconds(10),
                                 [this] { return !m_state->armed || m_state->ended; });
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable exited;
        bool armed = false;
        bool ended = false;
    };

    // One per thread; its destructor runs at the thread's exit, after QThread's end code.
    struct ExitMarks
    {
        std::vector<std::shared_ptr<State>> states;
        ~ExitMarks()
        {
            for (const auto& state : states) {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->ended = true;
                state->exited.notify_all();
            }
        }
    };

    static void arm(const std::shared_ptr<State>& state)
    {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->armed = true;
            state->ended = false;
        }
        static thread_local ExitMarks marks;
        marks.states.push_back(state);
    }

    std::shared_ptr<State> m_state;
};

} // namespace pelko
