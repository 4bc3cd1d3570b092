// Threads contend for one QReadWriteLock, as the stores' threads do for Qt's table of SQL
// connections (adding and removing a connection takes it for writing). No code of this project:
// a contended QReadWriteLock takes its waiting state from a free list of Qt's own, handed between
// threads through atomics the thread checker does not see, and then locks a mutex inside it.
#include <QReadWriteLock>
#include <chrono>
#include <thread>
#include <vector>

int main()
{
    // Nothing is read or written under the lock: Qt's lock itself is out of the checker's sight,
    // so data it guarded would be reported too, and only Qt's own report is wanted here.
    QReadWriteLock lock;
    auto contend = [&] {
        for (int i = 0; i < 2000; ++i) {
            lock.lockForWrite();
            std::this_thread::sleep_for(std::chrono::microseconds(20)); // so that the others queue
            lock.unlock();
            lock.lockForRead();
            lock.unlock();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(contend);
    for (auto& thread : threads)
        thread.join();
    return 0;
}
