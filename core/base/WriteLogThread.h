#pragma once
// The library's error and trace log: one text file per run under ErrorLog/ in the application
// directory, written by one background thread. Callers only queue a line and return.
//
// Bounded on every side: the queue holds at most kQueueLines lines and kQueueBytes bytes (a line
// that finds it full is dropped and counted, and the count is written once the writer catches
// up); the file rolls over to "<name>.1" when a write would take it past the size limit, keeping
// kRolledFiles older files ("<name>.1" newest). The folder is 0700 and the files 0600 whatever the
// umask. The file stays open: the writer writes straight to it, so every line written is on disk
// even when the process dies.
#include "core/base/RollingLogFile.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// A std::thread, joined at the end: the thread checker sees the join, which it cannot see in
// QThread::wait.
class CWriteLogThread
{
public:
    static constexpr const char* kStartLine =
        "--------------------->Tarvo Error Info Start<----------------------";
    static constexpr size_t kQueueLines = 10000;
    static constexpr size_t kQueueBytes = 4 * 1024 * 1024;
    static constexpr int kRolledFiles = 3;
    // "ErrorLog/LimitBytes" of the application's config.ini replaces it when set.
    static constexpr qint64 kDefaultLimitBytes = 8 * 1024 * 1024;

    // The writer, created and started on first use.
    static CWriteLogThread* instance();
    // Stops and deletes the writer; lines queued before the call are written first.
    static void destroyInstance();

    // Queues one line; never touches the file. False when the queue was full and the line dropped.
    bool append(const QString& line);
    QString fileName() const { return m_fileName; }
    qint64 limitBytes() const { return m_limitBytes; }

    // Holds the writer before its next write while it lives (tests fill the queue with it).
    class Hold
    {
    public:
        explicit Hold(CWriteLogThread* writer);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        CWriteLogThread* m_writer;
    };
    size_t queuedLines();

private:
    CWriteLogThread();
    ~CWriteLogThread();
    void run();

    QString m_fileName;
    qint64 m_limitBytes = kDefaultLimitBytes;
    std::unique_ptr<pelko::RollingLogFile> m_file; // the writer thread's alone once it runs
    // Standard primitives: the thread checker follows them through the wait.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue; // lines in the local code page, each with its CR LF
    size_t m_queueBytes = 0;
    uint64_t m_dropped = 0;
    int m_holds = 0;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once the members above exist
};
