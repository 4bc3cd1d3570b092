#pragma once
// The tour runner: while a tour runs it shows the tour projects of the tour store one after
// another in a block of 64 live windows, each for its stay time, by stopping and opening live
// previews through the preview handle. It walks every project of the store in key order, endlessly.
//
// The time the next project is due lives for the whole process: a tour started again soon after a
// stop waits out the rest of the shown project's stay before it switches.
#include "platform/threadend/QThreadEnd.h"

#include <QThread>
#include <atomic>

class CPreviewHandle;

class CMonitorProcess : public QThread
{
public:
    static constexpr int kWindows = 64;
    static constexpr int kIdleMs = 100;

    explicit CMonitorProcess(CPreviewHandle* handle, QObject* parent = nullptr);
    ~CMonitorProcess() override;

    void startTour();
    // Clears the running flag and waits for the thread; a switch in progress is finished first.
    void stopTour();
    bool running() const { return m_running.load(); }

    void setWindowBase(int base) { m_windowBase.store(base); }
    int windowBase() const { return m_windowBase.load(); }

protected:
    void run() override;

private:
    void tourPass();

    CPreviewHandle* m_handle;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_windowBase{0};
    pelko::QThreadEnd m_threadEnd;
};
