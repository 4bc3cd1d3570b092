#include "platform/player/engine/DecodePool.h"

#include "platform/player/engine/Port.h"
#include "platform/player/engine/VideoDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <thread>

namespace pelko::player {

namespace {

// A thread with nothing to do for this long ends; the next work starts one again.
constexpr auto kIdleExit = std::chrono::milliseconds(1000);

// The heaps are handed back once ports have neither joined nor left for this long: the windows of
// a view that reopens come within it, and their decoders are set up by then.
constexpr auto kTrimAfter = std::chrono::seconds(2);

// The port whose turn runs on this thread.
thread_local Port* t_turnOf = nullptr;
// The last wave of hand-backs whose share this thread did (its own heap's free top).
thread_local uint64_t t_trimWave = 0;

// How much of its time a thread that feeds ports gives to their turns, over the last second: a
// thread bringing the data of many busy ports hands them over once it decodes half its time.
struct HereShare
{
    std::chrono::steady_clock::time_point since{};
    std::chrono::steady_clock::duration busy{};
};
thread_local HereShare t_here;

// Percent of a feeding thread's time its turns may take; PELKO_PLAYER_INLINE_SHARE sets it
// (0: every turn goes to a worker, 100: no limit).
int hereSharePercent()
{
    const char* text = std::getenv("PELKO_PLAYER_INLINE_SHARE");
    return text && *text ? std::clamp(std::atoi(text), 0, 100) : 50;
}

bool hereShareLeft(std::chrono::steady_clock::time_point now)
{
    const int percent = hereSharePercent();
    if (percent >= 100)
        return true;
    if (percent <= 0)
        return false;
    if (t_here.since == std::chrono::steady_clock::time_point{} ||
        now - t_here.since >= std::chrono::seconds(1)) {
        t_here.since = now;
        t_here.busy = {};
    }
    return t_here.busy * 100 <= (now - t_here.since) * percent;
}

int workerLimit()
{
    // Decoding is CPU work: threads are added only while every one is busy, so on a machine of
    // its own the pool stays near the cores it needs. Twice the cores leaves room for threads
    // that other programs push off their core, without going back to a thread per port.
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(2 * cores, 4u, 32u));
}

} // namespace

DecodePool& DecodePool::instance()
{
    // Kept for the life of the process: threads may still end their last wait while it exits.
    static DecodePool* pool = new DecodePool();
    return *pool;
}

DecodePool::DecodePool() : m_limit(workerLimit()) {}

int DecodePool::threadCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
}

size_t DecodePool::portCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slots.size();
}

DecodePool::TrimFigures DecodePool::trimFigures()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trims;
}

void DecodePool::portsChangedLocked(bool left)
{
    m_changedAt = Clock::now();
    if (left)
        m_leftSinceTrim = true;
}

void DecodePool::enqueueLocked(Port* port, Slot& slot, bool byWorker)
{
    if (slot.timed)
        dropTimerLocked(port);
    slot.queued = true;
    if (port->awaitingPicture()) {
        // A port that has shown nothing yet goes before those that have: a window opened among
        // many gets its first picture without waiting behind the others' next ones. In order
        // among themselves.
        m_queue.insert(m_queue.begin() + std::ptrdiff_t(m_firstPictures), port);
        ++m_firstPictures;
    } else {
        m_queue.push_back(port);
    }
    // A worker that queues a port again goes on with the queue itself: another thread is needed
    // only when more than that one turn waits.
    if (!byWorker || m_queue.size() > 1)
        serveQueueLocked();
}

void DecodePool::serveQueueLocked()
{
    if (m_queue.empty())
        return;
    if (m_idle > 0) {
        // A thread already woken for a port waiting is not woken again for the same one: a
        // wake-up is a system call and a switch, as costly as a small picture's decoding.
        if (m_idle > m_signalled && m_queue.size() > size_t(m_signalled)) {
            ++m_signalled;
            ++m_toNotify;
        }
    } else if (m_threads < m_limit) {
        // Every thread is busy and turns wait: one more, up to the limit. Checked whenever work
        // comes, not only when a port joins the queue, since under a backlog every port stays
        // queued and the pool would never grow past the threads it had when the backlog began.
        ++m_threads;
        std::thread([this] { work(); }).detach();
    }
}

void DecodePool::dequeueLocked(Port* port)
{
    const auto it = std::find(m_queue.begin(), m_queue.end(), port);
    if (it == m_queue.end())
        return;
    if (size_t(it - m_queue.begin()) < m_firstPictures)
        --m_firstPictures;
    m_queue.erase(it);
}

void DecodePool::dropTimerLocked(Port* port)
{
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second == port) {
            m_timers.erase(it);
            break;
        }
    }
    m_slots[port].timed = false;
}

void DecodePool::notifyUnlocked(std::unique_lock<std::mutex>& lock)
{
    // After the lock is let go: a thread woken under it would only wait for it at once. A thread
    // counted as signalled that ends its wait meanwhile for its time serves the queue itself.
    const int count = m_toNotify;
    m_toNotify = 0;
    lock.unlock();
    for (int i = 0; i < count; ++i)
        m_ready.notify_one();
}

void DecodePool::wake(Port* port)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto placed = m_slots.try_emplace(port);
    if (placed.second)
        portsChangedLocked(false);
    Slot& slot = placed.first->second;
    slot.left = false;
    if (slot.running) {
        slot.again = true;
        serveQueueLocked();
    } else if (!slot.queued) {
        enqueueLocked(port, slot, false);
    } else {
        serveQueueLocked();
    }
    notifyUnlocked(lock);
}

bool DecodePool::runHere(Port* port)
{
    if (t_turnOf)
        return false;
    const auto start = Clock::now();
    if (!hereShareLeft(start) || port->awaitingPicture())
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto it = m_slots.find(port);
    if (it == m_slots.end())
        return false;
    Slot& slot = it->second;
    if (slot.queued || slot.running || slot.timed)
        return false;
    slot.left = false;
    slot.running = true;
    slot.again = false;
    lock.unlock();
    t_turnOf = port;
    const TurnResult next = port->runTurn();
    t_turnOf = nullptr;
    t_here.busy += Clock::now() - start;
    handBackOwnTopOnceAWave();
    VideoDecoder::settleHeaps();
    lock.lock();
    EngineCounters::instance().turnsInline.fetch_add(1, std::memory_order_relaxed);
    endTurnLocked(port, next, false);
    if (trimDueLocked(Clock::now())) {
        // Ports playing on turns here only: the hand-back goes to a thread of the pool, not to the
        // thread feeding them.
        m_trimDue = true;
        if (m_idle > m_signalled) {
            ++m_signalled;
            ++m_toNotify;
        } else if (m_threads < m_limit) {
            ++m_threads;
            std::thread([this] { work(); }).detach();
        }
    }
    notifyUnlocked(lock);
    return true;
}

int DecodePool::pendingTurns()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const auto& entry : m_slots)
        if (entry.second.queued || entry.second.running || entry.second.timed)
            ++count;
    return count;
}

void DecodePool::endTurnLocked(Port* port, const TurnResult& next, bool byWorker)
{
    auto it = m_slots.find(port);
    if (it != m_slots.end()) {
        Slot& s = it->second;
        s.running = false;
        if (s.left) {
            m_slots.erase(it);
            portsChangedLocked(true);
        } else if (s.again || next.kind == TurnResult::Kind::Again) {
            s.again = false;
            enqueueLocked(port, s, byWorker);
        } else if (next.kind == TurnResult::Kind::At) {
            s.timed = true;
            m_timers.emplace(next.at, port);
            if (!byWorker) {
                // A thread of the pool waits for the time: an idle one looks at the timers anew,
                // or one is started.
                if (m_idle > m_signalled) {
                    ++m_signalled;
                    ++m_toNotify;
                } else if (m_threads == 0) {
                    ++m_threads;
                    std::thread([this] { work(); }).detach();
                }
            }
        }
    }
    m_turnEnded.notify_all();
}

void DecodePool::releaseMemoryWhenIdle()
{
    bool threads = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_slots.empty())
            return;
        threads = m_threads > 0;
    }
    // The decoders of the ports just closed stay warm while the pool's threads do, so that a view
    // replaced by another takes them over; the last thread drops them and gives the memory back
    // when it ends. Not here: trimming a large heap takes long (hundreds of milliseconds after 64
    // windows), and the thread closing the port is the one that opens the next view's windows.
    if (threads)
        return;
    VideoDecoder::dropWarmDecoders();
    FrameScaler::dropShared();
    if (XDisplay* display = XDisplay::existing())
        display->dropSegments(true);
    malloc_trim(0);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_slots.empty())
        m_leftSinceTrim = false;
}

void DecodePool::leave(Port* port)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_slots.find(port);
    if (it == m_slots.end())
        return;
    if (it->second.queued)
        dequeueLocked(port);
    it->second.queued = false;
    if (it->second.timed)
        dropTimerLocked(port);
    if (it->second.running) {
        if (t_turnOf == port) {
            it->second.left = true;
            it->second.again = false;
            return;
        }
        m_turnEnded.wait(lock, [&] {
            auto s = m_slots.find(port);
            return s == m_slots.end() || !s->second.running;
        });
        it = m_slots.find(port);
        if (it == m_slots.end())
            return;
        if (it->second.queued)
            dequeueLocked(port);
        if (it->second.timed)
            dropTimerLocked(port);
    }
    m_slots.erase(port);
    portsChangedLocked(true);
}

void DecodePool::pruneNow()
{
    // Decoders kept warm for too long go, at most once a second, from whichever thread is here.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    int64_t last = m_prunedAt.load(std::memory_order_relaxed);
    if (now - last < 1000 || !m_prunedAt.compare_exchange_strong(last, now))
        return;
    VideoDecoder::pruneWarmDecoders();
    FrameScaler::pruneShared();
    if (XDisplay* display = XDisplay::existing())
        display->dropSegments(false);
    trimWhenSettled(Clock::now());
}

bool DecodePool::trimDueLocked(Clock::time_point now)
{
    if (!m_leftSinceTrim || now - m_changedAt < kTrimAfter)
        return false;
    m_leftSinceTrim = false;
    return true;
}

void DecodePool::trimWhenSettled(Clock::time_point now)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!trimDueLocked(now))
            return;
    }
    trimHeaps();
}

void DecodePool::trimHeaps()
{
    // Each decode thread has a heap of its own, and a port's turns run on any of them: the buffers
    // of closed ports leave holes in every heap, and the ports opened after them allocate in
    // others, so that each reconnect added to what the heaps held. Handed back here, on a decode
    // thread, once per wave of closes: after a reconnect of 32 windows it took 2-12 ms, of 64
    // 4-22 ms (each heap's lock held in turn, while pictures flow mostly through the threads' own
    // caches of small blocks). Not on closing: the heap is largest then and the
    // thread closing is the one opening the next windows.
    const auto start = Clock::now();
    malloc_trim(0);
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    // The free tops of the threads' heaps are left alone by the trim: each thread hands back its
    // own after its next turn.
    m_trimWave.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_trims.count;
    m_trims.lastUs = us;
    m_trims.longestUs = std::max(m_trims.longestUs, us);
}

void DecodePool::handBackOwnTopOnceAWave()
{
    // The threads feeding ports run turns too: their heaps hold decoders' memory as the workers' do.
    const uint64_t wave = m_trimWave.load(std::memory_order_relaxed);
    if (t_trimWave != wave) {
        t_trimWave = wave;
        VideoDecoder::threadEnding();
    }
}

void DecodePool::fireTimersLocked(Clock::time_point now)
{
    while (!m_timers.empty() && m_timers.begin()->first <= now) {
        Port* port = m_timers.begin()->second;
        m_timers.erase(m_timers.begin());
        Slot& slot = m_slots[port];
        slot.timed = false;
        if (!slot.queued && !slot.running) {
            slot.queued = true;
            m_queue.push_back(port);
        }
    }
    // The thread firing them serves the first itself; others only for more.
    if (m_queue.size() > size_t(1 + m_signalled) && m_idle > m_signalled) {
        ++m_signalled;
        ++m_toNotify;
    }
}

void DecodePool::work()
{
    // A new thread's heap holds nothing of the closed ports yet.
    t_trimWave = m_trimWave.load(std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(m_mutex);
    auto idleSince = Clock::now();
    for (;;) {
        if (m_trimDue) {
            m_trimDue = false;
            lock.unlock();
            trimHeaps();
            handBackOwnTopOnceAWave();
            lock.lock();
            idleSince = Clock::now();
        }
        fireTimersLocked(Clock::now());
        if (!m_queue.empty()) {
            Port* port = m_queue.front();
            m_queue.pop_front();
            if (m_firstPictures > 0)
                --m_firstPictures;
            Slot& slot = m_slots[port];
            slot.queued = false;
            slot.running = true;
            slot.again = false;
            notifyUnlocked(lock);
            t_turnOf = port;
            const TurnResult next = port->runTurn();
            t_turnOf = nullptr;
            pruneNow();
            handBackOwnTopOnceAWave();
            lock.lock();
            EngineCounters::instance().turnsOnWorkers.fetch_add(1, std::memory_order_relaxed);
            endTurnLocked(port, next, true);
            idleSince = Clock::now();
            continue;
        }
        auto until = idleSince + kIdleExit;
        if (!m_timers.empty())
            until = std::min(until, m_timers.begin()->first);
        for (; m_toNotify > 0; --m_toNotify)
            m_ready.notify_one();
        ++m_idle;
        m_ready.wait_until(lock, until);
        --m_idle;
        if (m_signalled > 0)
            --m_signalled;
        const auto now = Clock::now();
        // One thread stays while a port waits for its time.
        if (m_queue.empty() && now - idleSince >= kIdleExit && (m_timers.empty() || m_threads > 1)) {
            --m_threads;
            const bool last = m_threads == 0 && m_slots.empty();
            lock.unlock();
            if (last) {
                // The last thread's own leftovers go back too.
                VideoDecoder::dropWarmDecoders();
                FrameScaler::dropShared();
                if (XDisplay* display = XDisplay::existing())
                    display->dropSegments(true);
                malloc_trim(0);
                std::lock_guard<std::mutex> relock(m_mutex);
                if (m_slots.empty())
                    m_leftSinceTrim = false;
            } else {
                VideoDecoder::threadEnding();
            }
            return;
        }
    }
}

} // namespace pelko::player
