#pragma once
// How long the GUI thread's event loop goes without turning: a short timer on the thread notes the
// longest gap between two of its ticks. A turn that blocks (a long call on the thread, a slot that
// waits) shows as a long gap. Time the thread spent runnable but waiting for a core (a machine busy
// with other programs) is noted apart: the turn's own time is what the thread ran or was blocked in.
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace pelko::test {

// Nanoseconds the calling thread has waited, runnable, for a core since it started (the second
// figure of the kernel's schedstat); 0 where the kernel keeps none.
inline qint64 runQueueWaitNs()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(1).toLongLong();
}

// Lives on, and measures, the thread that makes it (the GUI thread).
class TurnWatchdog
{
public:
    TurnWatchdog()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    // Starts a new measurement: the longest gaps so far are forgotten.
    void start()
    {
        m_longestGap = m_longestOwn = 0;
        m_clock.start();
        m_lastTickNs = 0;
        m_lastWaitNs = runQueueWaitNs();
        m_timer.start();
    }
    // Ends the measurement with a last tick, so that a gap running up to now counts.
    void stop()
    {
        tick();
        m_timer.stop();
    }
    qint64 longestGapMs() const { return m_longestGap / 1000000; }
    qint64 longestOwnMs() const { return m_longestOwn / 1000000; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 wait = runQueueWaitNs();
        const qint64 gap = now - m_lastTickNs;
        m_longestGap = std::max(m_longestGap, gap);
        m_longestOwn = std::max(m_longestOwn, gap - (wait - m_lastWaitNs));
        m_lastTickNs = now;
        m_lastWaitNs = wait;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickNs = 0;
    qint64 m_lastWaitNs = 0;
    qint64 m_longestGap = 0;
    qint64 m_longestOwn = 0;
};

} // namespace pelko::test
