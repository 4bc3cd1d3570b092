#pragma once
// The end of a QThread's run(), told on standard primitives. QThread::wait synchronises inside Qt,
// where the thread checker cannot follow it, so an object deleted after the wait would read as
// racing its thread's last loop. The thread marks the end as the last thing run() does; whoever
// waited for the thread takes the mark before it deletes or reuses what the thread touched.
#include <mutex>

class RunEnd
{
public:
    // Before the thread starts.
    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = false;
    }
    // Last in run().
    void mark()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
    }
    // After QThread::wait returned true: everything run() did is seen from here on.
    bool take() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    }

private:
    mutable std::mutex m_mutex;
    bool m_ended = false;
};
