/*
 * Runs a piece of closing work on a detached thread and hands its error to callbacks and waiters.
 * The shared object carries the error and the queued callbacks under its own mutex, while a
 * process-wide count, under another, tracks closes still running. A close counts as done only once
 * its work and the callbacks queued meanwhile have returned.
 */
#include "core/media/RecordingClose.h"

#include "core/base/DebugLog.h"

#include <system_error>
#include <thread>

namespace pelko::media {

namespace {

// The closes still running in the process; kept for the life of the process, since a close may
// still end while static objects go.
struct Running
{
    std::mutex mutex;
    std::condition_variable none;
    int count = 0;
};

Running& running()
{
    static Running* r = new Running;
    return *r;
}

} // namespace

std::shared_ptr<RecordingClose> RecordingClose::start(Work work)
{
    auto close = std::make_shared<RecordingClose>();
    Running& r = running();
    {
        // Counted before the thread exists, so waitForAll() cannot see zero while this close has
        // yet to begin.
        std::lock_guard<std::mutex> lock(r.mutex);
        ++r.count;
    }
    // The captured pointer keeps the object alive even if the caller drops its own.
    const auto finish = [close, work] {
        close->run(work);
        Running& r = running();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (--r.count == 0)
            r.none.notify_all();
    };
    try {
        std::thread(finish).detach();
    } catch (const std::system_error& error) {
        // No thread to be had: the file is closed here, as it always was.
        qCWarning(lcPelkoEngine).noquote()
            << "A recording file is closed without a thread of its own:" << error.what();
        finish();
    }
    return close;
}

std::shared_ptr<RecordingClose> RecordingClose::done(int error)
{
    auto close = std::make_shared<RecordingClose>();
    close->m_closed = close->m_done = true;
    close->m_error = error;
    return close;
}

void RecordingClose::waitForAll()
{
    Running& r = running();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.none.wait(lock, [&r] { return r.count == 0; });
}

void RecordingClose::run(const Work& work)
{
    const int error = work ? work() : 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_error = error;
    m_closed = true;
    // A callback added while others run waits for the next round: if A adds B, round two runs B
    // and round three finds nothing and sets m_done.
    for (;;) {
        std::vector<Done> calls;
        calls.swap(m_then);
        if (calls.empty()) {
            m_done = true;
            m_finished.notify_all();
            return;
        }
        // Unlocked so that a callback may call then() or finished(); wait() there would block
        // forever, as m_done is still false.
        lock.unlock();
        for (const Done& call : calls)
            call(error);
        lock.lock();
    }
}

void RecordingClose::then(Done done)
{
    if (!done)
        return;
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_done) {
            m_then.push_back(std::move(done));
            return;
        }
        error = m_error;
    }
    done(error);
}

bool RecordingClose::finished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}

int RecordingClose::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_done; });
    return m_error;
}

} // namespace pelko::media
