#pragma once
// CSearchDeviceThread: runs one LAN search of the library on a thread of its own, so the search's
// wait never blocks the GUI. The owner (the page factory) writes the time-out and the IPv6 flag,
// then starts it; the results reach the LAN search model through the facade's signals.
#include "platform/threadend/QThreadEnd.h"

#include <QThread>
#include <atomic>

class CSearchDeviceThread : public QThread
{
    Q_OBJECT

public:
    explicit CSearchDeviceThread(QObject* parent = nullptr);
    // Waits for a running search: the library's search ends by its own time-out, and a thread
    // killed inside the library could leave the library's state half-written.
    ~CSearchDeviceThread() override;

    // Read once at the start of a search; a change during a search applies to the next one.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    void setIpv6(int ipv6) { m_ipv6 = ipv6; }
    void setIncludeAdded(bool on) { m_includeAdded = on; }
    int timeout() const { return m_timeoutMs; }
    int ipv6() const { return m_ipv6; }
    bool includeAdded() const { return m_includeAdded; }

    // Starts a search unless one runs.
    void startSearch();
    // Waits for a running search to end.
    void waitFinished();

    // The library's answer to the last search that ended: 0 or more when it ran, an API return
    // code (for instance -25, not supported) when it was refused and listed nothing.
    int lastResult() const { return m_lastResult; }

signals:
    void searchStateChanged(bool searching);
    void searchStarted();
    void searchEnded();

protected:
    void run() override;

private:
    std::atomic<int> m_timeoutMs{5000};
    std::atomic<int> m_ipv6{0};
    std::atomic<bool> m_includeAdded{false};
    std::atomic<int> m_lastResult{0};
    pelko::QThreadEnd m_threadEnd; // taken after every wait and before a restart
};
