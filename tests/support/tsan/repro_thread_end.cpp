// A QThread deleted after wait(), as Qt Test deletes its watchdog after each test class and the
// xcb platform its event reader at the end. No code of this project: wait() learns that the thread
// ended through Qt's futex-based QMutex, so the checker sees the thread's last wake of QThread's
// internal wait condition race the deletion. Built with cmake/TsanQtThreadEnd.cpp, nothing is
// reported.
#include <QThread>
#include <thread>

int main()
{
    for (int i = 0; i < 300; ++i) {
        QThread* thread = QThread::create([] {});
        thread->start();
        // Ended before the wait, which then returns at once without sleeping on the condition. Some
        // rounds still show the checker an order; hundreds of them give it one that does not.
        while (!thread->isFinished())
            std::this_thread::yield();
        thread->wait();
        delete thread;
    }
    return 0;
}
