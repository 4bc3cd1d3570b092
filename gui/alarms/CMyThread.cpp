/*
 * Runs a plain function on a thread whose destructor waits for its end.
 */
#include "gui/alarms/CMyThread.h"

CMyThread::CMyThread(QObject* parent) : QThread(parent)
{
    m_end.watch(this);
}

CMyThread::~CMyThread()
{
    if (isRunning()) {
        // exit() only ends an event loop; a callback without one has to return by itself before
        // the wait can finish.
        exit(0);
        waitForEnd();
    }
}

bool CMyThread::waitForEnd(int timeoutMs)
{
    if (!(timeoutMs < 0 ? wait() : wait(QDeadlineTimer(timeoutMs))))
        return false;
    m_end.take();
    return true;
}

void CMyThread::init(Callback callback, void* user)
{
    m_callback = callback;
    m_user = user;
}

void CMyThread::run()
{
    if (m_callback)
        m_callback(m_user);
}
