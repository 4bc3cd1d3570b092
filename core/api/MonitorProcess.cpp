#include "core/api/MonitorProcess.h"

#include "PelkoClient.h"
#include "core/api/PreviewHandle.h"
#include "core/api/SessionRegistry.h"
#include "core/stores/TourInfoManager.h"

#include <atomic>
#include <cstring>
#include <ctime>

CMonitorProcess::CMonitorProcess(CPreviewHandle* handle, QObject* parent) : QThread(parent), m_handle(handle)
{
    m_threadEnd.watch(this);
}

CMonitorProcess::~CMonitorProcess()
{
    stopTour();
}

void CMonitorProcess::startTour()
{
    m_running.store(true);
    start(QThread::InheritPriority);
}

void CMonitorProcess::stopTour()
{
    m_running.store(false);
    wake();
    // From the runner's own thread (an event callback stopping the tour) the pass ends by itself.
    if (QThread::currentThread() != this) {
        wait();
        m_threadEnd.take();
    }
}

void CMonitorProcess::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        ++m_wakes;
    }
    m_wake.notify_all();
}

uint64_t CMonitorProcess::wakes()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    return m_wakes;
}

bool CMonitorProcess::waitUntil(const std::chrono::system_clock::time_point* due, uint64_t seen)
{
    using std::chrono::system_clock;
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    const auto woken = [&] { return !m_running.load() || m_wakes != seen; };
    if (!due) {
        m_wake.wait(lock, woken);
    } else {
        // Measured against the system clock as it is set, like the due time itself.
        while (!woken() && system_clock::now() < *due)
            m_wake.wait_for(lock, *due - system_clock::now());
    }
    return m_running.load();
}

void CMonitorProcess::run()
{
    while (m_running.load()) {
        // Without projects there is nothing to wait for but a change of the store. A change made
        // while the store is read is seen as a wake.
        const uint64_t seen = wakes();
        if (!tourPass())
            waitUntil(nullptr, seen);
    }
}

bool CMonitorProcess::tourPass()
{
    if (!m_dueTimeSet.exchange(true))
        m_dueTime.store(int64_t(std::time(nullptr)));

    CTourInfoManager* tours = CTourInfoManager::instance();
    Pelko_ProjectInfo project;
    std::memset(&project, 0, sizeof project);
    bool have = tours->getFirstTourProject(&project);
    if (!have)
        return false;
    while (have && m_running.load()) {
        const uint64_t seen = wakes();
        const int64_t now = int64_t(std::time(nullptr));
        const int64_t due = m_dueTime.load();
        if (due < 0 || due < now) {
            const int base = m_windowBase.load();
            for (int i = 0; i < kWindows; ++i) {
                if (!project.WndInfo[i].isValid)
                    m_handle->stopPreviewByWindow(base + i, 0);
            }
            CSessionRegistry::instance()->notifyApp(pelko::kEventTourNext, 0, 0, project.WindowMode, nullptr,
                                                    nullptr, 0);
            for (int i = 0; i < kWindows; ++i) {
                const Pelko_ProjectWndInfo& entry = project.WndInfo[i];
                if (entry.isValid)
                    m_handle->startPreview(entry.DeviceID, entry.Channel, base + i, entry.Stream, 1, 1, true);
            }
            const int32_t stay = project.StayTime;
            m_dueTime.store(now + stay);
            have = tours->getNextTourProject(&project);
            if (stay < 0) {
                const auto shortest =
                    std::chrono::system_clock::now() + std::chrono::milliseconds(kShortestShowMs);
                waitUntil(&shortest, seen);
            }
            continue;
        }
        // A project is due once its second has passed (strictly later than the due time).
        const auto next = std::chrono::system_clock::from_time_t(std::time_t(due + 1));
        waitUntil(&next, seen);
    }
    return true;
}
