#include "core/api/MonitorProcess.h"

#include "PelkoClient.h"
#include "core/api/PreviewHandle.h"
#include "core/api/SessionRegistry.h"
#include "core/stores/TourInfoManager.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace {

// When the next project is due (seconds since 1970), set by the first pass of the process.
std::atomic<int64_t> g_dueTime{0};
std::atomic<bool> g_dueTimeSet{false};

} // namespace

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
    // From the runner's own thread (an event callback stopping the tour) the pass ends by itself.
    if (QThread::currentThread() != this) {
        wait();
        m_threadEnd.take();
    }
}

void CMonitorProcess::run()
{
    while (m_running.load()) {
        tourPass();
        QThread::msleep(kIdleMs);
    }
}

void CMonitorProcess::tourPass()
{
    if (!g_dueTimeSet.exchange(true))
        g_dueTime.store(int64_t(std::time(nullptr)));

    CTourInfoManager* tours = CTourInfoManager::instance();
    Pelko_ProjectInfo project;
    std::memset(&project, 0, sizeof project);
    bool have = tours->getFirstTourProject(&project);
    while (have && m_running.load()) {
        const int64_t now = int64_t(std::time(nullptr));
        const int64_t due = g_dueTime.load();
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
            g_dueTime.store(now + project.StayTime);
            have = tours->getNextTourProject(&project);
        }
        QThread::msleep(kIdleMs);
    }
}
