/*
 * Runs one callback on a std::thread and keeps the running flag in a State block that the worker
 * and the thread both own. start sets the flag before launching, the thread clears it once the
 * callback has returned, and wait sleeps on that change before joining. The state's mutex guards
 * the flag, m_threadMutex the thread object.
 */
#include "core/base/MyThread.h"

#include "core/base/ThreadSignalStack.h"

#include <chrono>

CMyThread::CMyThread(QObject*) : m_state(std::make_shared<State>()) {}

CMyThread::~CMyThread()
{
    m_callback = nullptr;
    std::lock_guard<std::mutex> hold(m_threadMutex);
    if (m_thread.joinable()) {
        // A std::thread must not be destroyed while joinable: it is detached while the callback
        // runs, joined when only its teardown is left.
        if (isRunning())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void CMyThread::init(Callback callback, void* user)
{
    m_callback = callback;
    m_user = user;
}

void CMyThread::start()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->running)
            return;
        m_state->running = true;
    }
    std::lock_guard<std::mutex> hold(m_threadMutex);
    // The earlier run has ended but may not be joined yet; assigning over a joinable thread would
    // terminate the process.
    if (m_thread.joinable())
        m_thread.join();
    // Captures copies and not this, since the worker may be deleted first.
    m_thread = std::thread([state = m_state, callback = m_callback, user = m_user] {
        pelko::armThreadSignalStack();
        if (callback)
            callback(user);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->running = false;
        state->finished.notify_all();
    });
}

bool CMyThread::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->running;
}

bool CMyThread::wait(int timeoutMs)
{
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        if (timeoutMs < 0)
            m_state->finished.wait(lock, [this] { return !m_state->running; });
        else if (!m_state->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [this] { return !m_state->running; }))
            return false;
    }
    std::lock_guard<std::mutex> hold(m_threadMutex);
    joinEndedLocked();
    return true;
}

void CMyThread::joinEndedLocked()
{
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    // A start between the wait above and this lock made a new run: that one is not waited for.
    if (isRunning())
        return;
    m_thread.join();
}
