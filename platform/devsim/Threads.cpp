/*
 * Runs background work in two forms: a job wraps one thread, or a hook into a thread shared with
 * others, and a dispatcher runs timed tasks one after another on a thread of its own. Stopping a
 * job sets a flag under its state mutex, wakes whoever sleeps and then either runs the hook or
 * joins. A second mutex guards the thread handle and the hook, so the join does not hold the state
 * mutex, which the body needs to finish. The dispatcher runs each task with its mutex released, so
 * a task may post further tasks.
 */
#include "platform/devsim/Threads.h"

#include <algorithm>

namespace devsim::detail {

Job::~Job()
{
    // The body holds a reference to its job, so the last owner is either a controller after
    // stop() joined, or the body's own thread when it was detached.
    if (m_thread.joinable()) {
        if (std::this_thread::get_id() == m_threadId)
            m_thread.detach();
        else
            m_thread.join();
    }
}

void Job::start(std::function<void(Job&)> body)
{
    // The lambda keeps a reference to the job, so the object outlives its body even when the
    // controllers let go. shared_from_this() needs a shared_ptr to own the job already.
    auto self = shared_from_this();
    std::lock_guard<std::mutex> join(m_joinMutex);
    m_thread = std::thread([self, body = std::move(body)]() {
        body(*self);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_finished = true;
    });
    m_threadId = m_thread.get_id();
}

void Job::startShared(std::function<void()> onStop)
{
    std::lock_guard<std::mutex> join(m_joinMutex);
    m_onStop = std::move(onStop);
}

void Job::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    std::function<void()> onStop;
    {
        std::lock_guard<std::mutex> join(m_joinMutex);
        // The hook is moved out under the lock, so of several stop() calls only the first one runs
        // it.
        onStop = std::move(m_onStop);
        m_onStop = nullptr;
    }
    if (onStop) {
        // Run without the join lock: the work's last step may itself stop the job.
        onStop();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        return;
    }
    std::lock_guard<std::mutex> join(m_joinMutex);
    if (!m_thread.joinable())
        return;
    if (std::this_thread::get_id() == m_threadId) {
        // Asked from inside the body: it ends when it returns to its loop.
        m_thread.detach();
        return;
    }
    m_thread.join();
}

bool Job::stopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

bool Job::finished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

bool Job::onJobThread() const
{
    return std::this_thread::get_id() == m_threadId;
}

bool Job::sleepUntil(Clock::time_point when)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_until(lock, when, [this] { return m_stop || m_woken; });
    // A wake() that came before the sleep is not lost: the flag ends the next sleep at once and is
    // used up here.
    m_woken = false;
    return !m_stop;
}

bool Job::waitFor(const std::function<bool()>& pred)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [&] { return m_stop || pred(); });
    return !m_stop;
}

void Job::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_cv.notify_all();
}

Dispatcher::Dispatcher()
{
    m_thread = std::thread([this] { loop(); });
}

Dispatcher::~Dispatcher()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Dispatcher::post(SessionListener* listener, std::function<void()> task, std::chrono::milliseconds delay)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(Task{Clock::now() + delay, m_order++, listener, std::move(task)});
    }
    m_cv.notify_all();
}

void Dispatcher::forget(SessionListener* listener)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(),
                                 [listener](const Task& t) { return t.listener == listener; }),
                  m_tasks.end());
    // On the dispatcher's own thread the running task is the caller itself, and waiting for it
    // would never end.
    if (onThread())
        return;
    m_cv.wait(lock, [&] { return m_running != listener || !m_busy; });
}

void Dispatcher::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (m_tasks.empty()) {
            m_cv.wait(lock);
            continue;
        }
        // The earliest due time wins and the post number breaks ties, so two tasks due at the same
        // instant run in the order they were posted.
        auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next->due > Clock::now()) {
            m_cv.wait_until(lock, next->due);
            continue;
        }
        // Taken out of the vector before the unlock, because post() and forget() may reshape it
        // while the task runs.
        Task task = std::move(*next);
        m_tasks.erase(next);
        m_running = task.listener;
        m_busy = true;
        lock.unlock();
        task.run();
        lock.lock();
        m_busy = false;
        m_running = nullptr;
        m_cv.notify_all();
    }
}

} // namespace devsim::detail
