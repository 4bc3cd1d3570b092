#include "gui/app/SearchDeviceThread.h"

#include "gui/app/CrossThreadFence.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"

CSearchDeviceThread::CSearchDeviceThread(QObject* parent) : QThread(parent)
{
    CCrossThreadFence::install();
    m_threadEnd.watch(this);
    // Queued: the LAN list is emptied in the GUI thread, before the first result arrives there.
    connect(this, &CSearchDeviceThread::searchStarted, CModelManager::instance(),
            &CModelManager::onStartSearchDevice);
}

CSearchDeviceThread::~CSearchDeviceThread()
{
    if (!wait(QDeadlineTimer(m_timeoutMs.load())))
        wait();
    m_threadEnd.take();
}

void CSearchDeviceThread::startSearch()
{
    if (isRunning())
        return;
    // The last search's thread may still be inside Qt's end of it, which the restart reuses.
    m_threadEnd.take();
    start(QThread::InheritPriority);
}

void CSearchDeviceThread::waitFinished()
{
    wait();
    m_threadEnd.take();
}

void CSearchDeviceThread::run()
{
    const int timeoutMs = m_timeoutMs;
    const int ipv6 = m_ipv6;
    const bool includeAdded = m_includeAdded;
    {
        CCrossThreadFence::Guard fence;
        emit searchStateChanged(true);
        emit searchStarted();
    }
    m_lastResult = CGlobalLogic::instance()->searchDevice(timeoutMs, includeAdded ? 1 : 0, ipv6);
    CCrossThreadFence::Guard fence;
    emit searchStateChanged(false);
    emit searchEnded();
}
