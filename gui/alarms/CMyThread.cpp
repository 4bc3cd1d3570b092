#include "gui/alarms/CMyThread.h"

CMyThread::CMyThread(QObject* parent) : QThread(parent) {}

CMyThread::~CMyThread()
{
    if (isRunning()) {
        exit(0);
        wait();
    }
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
