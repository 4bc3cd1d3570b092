#pragma once
// The library's error and trace log: one text file per run under ErrorLog/ in the application
// directory, written by one background thread. Callers only queue a line and return.
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A std::thread, joined at the end: the thread checker sees the join, which it cannot see in
// QThread::wait.
class CWriteLogThread
{
public:
    static constexpr const char* kStartLine =
        "--------------------->Tarvo Error Info Start<----------------------";

    // The writer, created and started on first use.
    static CWriteLogThread* instance();
    // Stops and deletes the writer; lines queued before the call are written first.
    static void destroyInstance();

    // Queues one line; never touches the file.
    void append(const QString& line);
    QString fileName() const { return m_fileName; }

private:
    CWriteLogThread();
    ~CWriteLogThread();
    void run();

    void writeLine(const QString& line);

    QString m_fileName;
    // Standard primitives: the thread checker follows them through the wait.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QStringList m_queue;
    std::atomic<bool> m_stop{false};
    std::thread m_thread; // last: it starts once the members above exist
};
