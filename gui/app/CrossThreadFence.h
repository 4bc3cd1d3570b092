#pragma once
// CCrossThreadFence: the hand-over from other threads to the GUI thread, told on a standard mutex.
//
// A queued signal or posted event is made on the sending thread (Qt allocates the event and copies
// the arguments into it) and read and deleted on the GUI thread. Qt 6 orders that hand-over
// through its futex-based QMutex, which the thread checker does not see when Qt is not built for
// it, so every queued call from a library thread would read as a race. The fence makes the order
// visible: code on another thread holds the fence while it emits or posts to GUI-thread objects,
// and an application-wide event filter takes and releases the same mutex before any event reaches
// an object of the GUI thread. An event made under the fence is then ordered before its delivery
// and deletion. In a normal build this costs one uncontended lock per delivered event.
#include <mutex>

class CCrossThreadFence
{
public:
    // Installs the event filter on the running application, once (later calls do nothing until
    // the application is replaced). Call on the GUI thread, before other threads start emitting.
    static void install();

    // Held by code on a thread other than the GUI thread while it emits signals or posts calls to
    // GUI-thread objects; keep it short and never hold it while waiting for the GUI thread (the
    // filter waits for it). On the GUI thread it does nothing, so a call that runs synchronously
    // there cannot meet the filter; taken again on a thread that already holds it, it does nothing.
    class Guard
    {
    public:
        Guard();
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        bool m_locked = false;
    };

private:
    friend class CrossThreadFenceFilter;
    static std::mutex& mutex();
};
