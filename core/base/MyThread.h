#pragma once
// The library's generic worker: a thread that calls one registered function once with one user
// pointer. Every long-running loop of the library lives inside such a function and watches a stop
// flag of its owner; owners stop their loops through that flag before they delete the worker.
//
// Deleting a worker whose function still runs leaves the function running to its end (the thread
// is detached, never killed and never waited for). A QThread object must not be destroyed while
// its thread runs, so the worker keeps its own std::thread instead.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CMyThread
{
public:
    using Callback = void (*)(void* user);

    explicit CMyThread(QObject* parent = nullptr);
    ~CMyThread();
    CMyThread(const CMyThread&) = delete;
    CMyThread& operator=(const CMyThread&) = delete;

    void init(Callback callback, void* user);
    // Starts the thread; it calls the function once and ends. Without a function it ends at once.
    // Starting a worker that still runs does nothing.
    void start();
    bool isRunning() const;
    // Waits up to timeoutMs (-1: without limit) for the function to return; true when it has. The
    // thread is then also joined (unless the worker waits on itself), so that its thread-local
    // teardown (a store's connections, for one) is over before the caller goes on, or the process
    // ends.
    bool wait(int timeoutMs = -1);

private:
    // Shared with the thread so that it outlives a worker deleted while its function runs.
    struct State
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool running = false;
    };

    Callback m_callback = nullptr;
    void* m_user = nullptr;
    // Joins the thread whose function has returned; with m_threadMutex held.
    void joinEndedLocked();

    std::shared_ptr<State> m_state;
    std::mutex m_threadMutex; // guards m_thread: start, wait and the destructor may meet
    std::thread m_thread;
};
