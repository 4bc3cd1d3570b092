#pragma once
// A strip of three label pairs on the live-view page that shows, once a second, the program's own
// processor load, the whole machine's processor load and the program's memory use. On Linux the
// figures come from /proc: the process's times from /proc/self/stat, the machine's from the "cpu"
// line of /proc/stat and the resident memory from VmRSS of /proc/self/status.
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;

class CSystemState : public QWidget
{
    Q_OBJECT

public:
    explicit CSystemState(QWidget* parent);

    QLabel* processLoadLabel() const { return m_processLoad; }
    QLabel* systemLoadLabel() const { return m_systemLoad; }
    QLabel* memoryLabel() const { return m_memory; }
    QLabel* processCaption() const { return m_processCaption; }
    int timerId() const { return m_timerId; }

    // One reading of the three figures, as the timer takes it every second.
    void refresh();

    // The machine's processor times, in clock ticks since boot; idle counts waiting for I/O too.
    struct SystemTimes
    {
        uint64_t idle = 0;
        uint64_t total = 0;
    };
    // Readers of /proc; false (or -1) when the file cannot be read.
    static bool readSystemTimes(SystemTimes* out);
    static int64_t readProcessMilliseconds();
    static int64_t readResidentKilobytes();

    // The load rules. Process load: the process's busy milliseconds over the elapsed ones, in per
    // cent of one processor, shared among the processors; -1 when it cannot be measured (the label
    // keeps its text), 0 when it comes out above 100 (a stalled timer). System load: busy over all
    // processor time between two readings; -1 when nothing elapsed or the result leaves 0..100.
    static int processLoad(int64_t previousMs, int64_t currentMs, int64_t elapsedMs, int processors);
    static int systemLoad(const SystemTimes& previous, const SystemTimes& current);
    // "   %1MB" with whole megabytes, rounded down; empty for a failed reading.
    static QString memoryText(int64_t residentKilobytes);
    static QString loadText(int load);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QLabel* m_processCaption = nullptr;
    QLabel* m_processLoad = nullptr;
    QLabel* m_systemLoad = nullptr;
    QLabel* m_memory = nullptr;
    int m_timerId = 0;
    QElapsedTimer m_lastTick;
    int64_t m_previousProcessMs = 0;
    int m_processors = 0;
    SystemTimes m_previousSystem;
};
