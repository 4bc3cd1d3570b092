// Qt Test runs a test class many times over, as this tree's widget tests run theirs. No code of
// this project: each run starts Qt Test's watchdog thread and deletes it after QThread::wait(),
// which learns that the thread ended through Qt's futex-based QMutex, so the checker sees the
// thread's last wake of QThread's internal wait condition race the deletion whenever the watchdog
// has ended before wait() (when wait() sleeps on that condition instead, the checker sees the
// order). Busy threads and many runs make such an early end certain in practice: with 200 runs it
// came in 2 programs of 5, with 2,000 in 8 of 8 (about 10 s under the checker). Built with
// cmake/TsanQtThreadEnd.cpp, nothing is reported.
#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

class Nothing : public QObject
{
    Q_OBJECT
private slots:
    void passes() { QVERIFY(true); }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    char* silent[] = {argv[0], const_cast<char*>("-silent")};
    // Busy threads, more than the processors, so that this thread is often put aside right after
    // it wakes the watchdog, and the watchdog ends before the wait.
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < 2 * std::thread::hardware_concurrency(); ++i)
        busy.emplace_back([&] {
            while (!done.load(std::memory_order_relaxed)) {
            }
        });
    int failures = 0;
    for (int i = 0; i < 2000; ++i) {
        Nothing test;
        failures += QTest::qExec(&test, 2, silent);
    }
    done = true;
    for (auto& thread : busy)
        thread.join();
    return failures == 0 ? 0 : 1;
}

#include "repro_thread_end.moc"
