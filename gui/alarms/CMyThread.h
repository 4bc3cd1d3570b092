#pragma once
// CMyThread: a thread that runs one callback once. init() names the callback and the value it is
// called with; run() calls it and the thread ends when it returns. The callback's owner asks it to
// stop (a flag of its own) before the thread goes away.
#include "platform/threadend/QThreadEnd.h"

#include <QThread>

class CMyThread : public QThread
{
    Q_OBJECT

public:
    using Callback = int (*)(void* user);

    explicit CMyThread(QObject* parent = nullptr);
    // A thread still running is told to leave its event loop and then awaited: destroying a running
    // QThread ends the process.
    ~CMyThread() override;

    void init(Callback callback, void* user);
    // Waits up to timeoutMs (forever when negative) for the thread to end; true once it has, and
    // then the thread has left Qt's own end of it too, so the object may be reused or deleted.
    bool waitForEnd(int timeoutMs = -1);

protected:
    void run() override;

private:
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    pelko::QThreadEnd m_end;
};
