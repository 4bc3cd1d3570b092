#pragma once
// The decode workers: a bounded set of threads shared by every port. A port with work asks for a
// turn (wake); turns are given in the order they were asked for, one port on one thread at a time,
// so each port's pictures stay in order while a few warm threads serve many ports instead of a
// sleeping thread per port. A turn never waits: it does what is there and says when it wants the
// next one (at once, at a time, or when woken). Threads that stay idle end, and the memory the
// decoders gave back is returned to the system once no port is left.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

namespace pelko::player {

class Port;

struct TurnResult
{
    enum class Kind
    {
        Idle,
        Again,
        At
    };
    Kind kind = Kind::Idle;
    std::chrono::steady_clock::time_point at{};
    static TurnResult idle() { return {}; }
    static TurnResult again() { return {Kind::Again, {}}; }
    static TurnResult until(std::chrono::steady_clock::time_point t) { return {Kind::At, t}; }
};

class DecodePool
{
public:
    using Clock = std::chrono::steady_clock;

    static DecodePool& instance();

    // The port has work or its state changed: it gets a turn soon. May be called under the
    // port's mutex (the pool never takes a port's mutex while holding its own).
    void wake(Port* port);
    // The port's turn on the calling thread, when none of it is queued, running or waiting for
    // its time, the port has shown its first picture and the thread runs no turn already and has
    // not given more than its share of the last second to such turns: the thread that brought the
    // data decodes it, without waking a worker (a wake-up is a system call and a switch each side).
    // False when the port is to be woken instead. Not under the port's mutex.
    bool runHere(Port* port);
    // Ports with a turn queued, running or waiting for its time.
    int pendingTurns();
    // The port gets no further turn. Waits for a turn of it running on another thread; called
    // from the port's own turn (a callback that closes it), returns at once.
    void leave(Port* port);

    // When no port is left: what the decoders and pictures freed goes back to the system
    // instead of staying with the threads' heaps. Called after a port's source closed.
    void releaseMemoryWhenIdle();

    // Threads now serving turns; ports with a place in the pool.
    int threadCount();
    size_t portCount();

    // The heaps handed back while ports play: how often, and how long the last and the longest
    // took (microseconds).
    struct TrimFigures
    {
        uint64_t count = 0;
        int64_t lastUs = 0;
        int64_t longestUs = 0;
    };
    TrimFigures trimFigures();

private:
    struct Slot
    {
        bool queued = false;
        bool running = false;
        bool again = false; // woken while its turn ran
        bool left = false;  // left from its own turn: forgotten when the turn ends
        bool timed = false;
    };

    DecodePool();
    void work();
    void fireTimersLocked(Clock::time_point now);
    void enqueueLocked(Port* port, Slot& slot, bool byWorker);
    // Turns wait: an idle thread is woken, or one more started while every thread is busy.
    void serveQueueLocked();
    // Wakes the threads serveQueueLocked chose, once the lock is let go.
    void notifyUnlocked(std::unique_lock<std::mutex>& lock);
    void dropTimerLocked(Port* port);
    void dequeueLocked(Port* port);
    void pruneNow();
    // Ports closed while others play (a view reopening after its devices came back, a window
    // switched to another camera): once no port has joined or left for a moment, what the closed
    // ones freed in the decode threads' heaps goes back to the system.
    void trimWhenSettled(Clock::time_point now);
    bool trimDueLocked(Clock::time_point now); // true once per settled wave
    void trimHeaps();
    void portsChangedLocked(bool left);
    // After a turn: the thread's own heap's free top goes back once after each hand-back.
    void handBackOwnTopOnceAWave();
    // After a turn: what the port wants next. `byWorker`: the thread goes on with the queue.
    void endTurnLocked(Port* port, const struct TurnResult& next, bool byWorker);

    const int m_limit;
    std::mutex m_mutex;
    std::condition_variable m_ready;     // idle threads wait for a turn to give or a time
    std::condition_variable m_turnEnded; // leave waits for a running turn
    std::deque<Port*> m_queue;
    size_t m_firstPictures = 0; // the front of the queue: ports that have shown no picture yet
    std::multimap<Clock::time_point, Port*> m_timers;
    std::unordered_map<Port*, Slot> m_slots;
    int m_threads = 0;
    int m_idle = 0;
    int m_toNotify = 0;                 // threads to wake when the lock is let go
    int m_signalled = 0;                // idle threads woken that have not taken the lock again yet
    std::atomic<int64_t> m_prunedAt{0}; // steady clock, ms
    Clock::time_point m_changedAt{};    // a port last joined or left
    bool m_leftSinceTrim = false;
    bool m_trimDue = false; // a thread of the pool is to hand the heaps back
    TrimFigures m_trims;
    std::atomic<uint64_t> m_trimWave{0}; // each thread hands back its own heap's top once a wave
};

} // namespace pelko::player
