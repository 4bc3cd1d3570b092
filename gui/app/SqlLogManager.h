#pragma once
// CSqlLogManager: the GUI's own operation and alarm log, in logs.db of the logged-in client user.
// Producers on any thread hand it records; its worker thread writes them in batches on a
// connection of its own. The client log page reads the file back page by page on the GUI
// thread's connection. SQLite waits (busy time-out) rather than fail when both touch the file.
//
// Create it on the GUI thread (instance()), never on a library thread: it opens the logged-in
// user's file at once or, when nobody is logged in yet, at open() after the login. Records handed
// over before then wait for the file, so a store made before the login keeps the login's own
// record. The facade hands its records only to a store that exists and releases it when it goes.
//
// Entries the file does not keep (its folder read-only, the disk full, no permission) are told to
// the user through CStoreNotice, once until the file keeps entries again. A file that could not be
// opened or written for such a reason is tried again with the next entries, so the log goes on
// once the folder takes writes, without a restart.
#include "PelkoClient.h"
#include "gui/app/PelkoMetaTypes.h"
#include "platform/fileguard/StoreFault.h"
#include "platform/threadend/QThreadEnd.h"

#include <QDateTime>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSqlQuery;

class CSqlLogManager : public QThread
{
    Q_OBJECT

public:
    static constexpr int kPages = 128;
    // Records waiting beyond this many are refused (a worker that cannot write keeps no more).
    static constexpr size_t kQueueLimit = 1 << 16;

    // Creates the store on first use. GUI thread only.
    // Where the store tells the user of a damaged file it set aside (a toast, from any thread);
    // the facade hands it its postMessage hook.
    static void setNoticeSink(std::function<void(const QString&)> sink);
    static CSqlLogManager* instance();
    // The store if it exists, else null; any thread.
    static CSqlLogManager* existingInstance();
    static void releaseInstance();

    // Opens logs.db of the logged-in client user on the worker (closing any file open before).
    // 1 when asked, -1 when nobody is logged in.
    int open();
    bool isOpened() const { return m_opened.load(); }
    // Whether every record handed over has been written or lost (none waits or is being written).
    bool isIdle() const;
    // Where the file is (or will be); empty before a user is known.
    QString databasePath() const;

    // Queues a copy of the record; 1, or -1 when it is refused (file failed to open, queue full).
    int addLog(Pelko_LogInfo record);
    // Keeps that many days of entries and purges older ones on the worker.
    void setLogSavingDays(int days);
    int logSavingDays() const { return m_logSavingDays.load(); }
    // Asks the worker to delete entries older than the kept days.
    void deleteExpiredLogs();

    // One page of the operation log (table 0) or alarm log (table 1): direction 0 first page, 1
    // previous, 2 next; sub-type 0 every sub-type. Emits queryLogInfoResult per row, then
    // getQueryLogInfoNumResult. Runs in the caller's thread.
    void queryLogInfo(int pageSize, QDateTime begin, QDateTime end, int table, int subType, int reserved,
                      int direction);
    // Every matching row for export: emitCreateExcel, emitGetBackupLogInfo per row, emitCloseExcel.
    void queryBackupLogInfo(QDateTime begin, QDateTime end, int table, int subType, int reserved);

    // Ends the worker after it has written what is queued; the store stays.
    void stop();

    // The one text form of the time column; it sorts as it reads, so a purge compares texts.
    static QString timeText(const Pelko_LogInfo& record);
    static QString timeText(const QDateTime& time);

signals:
    void queryLogInfoResult(Pelko_LogInfo record);
    void getQueryLogInfoNumResult(int page, int count, int firstId, int lastId);
    void emitGetBackupLogInfo(Pelko_LogInfo record, int number);
    void emitCreateExcel();
    void emitCloseExcel();

protected:
    void run() override;

private:
    CSqlLogManager();
    ~CSqlLogManager() override;

    // Opens the writer's connection; a damaged file is moved aside and a new one started. When
    // it fails, m_openFault says why (None: not for a fault of the folder).
    bool openDatabase(const QString& path);
    // Creates the tables when missing and sets the journal mode; false (m_openFault set) when
    // the file does not take them.
    bool prepareTables(const QString& path);
    void closeDatabase();
    // Writes the batch: what the file did not keep, and why, in *lost and the result.
    pelko::storeguard::Fault insertBatch(const std::deque<Pelko_LogInfo>& batch,
                                         std::deque<Pelko_LogInfo>* lost, bool* reopen);
    pelko::storeguard::Fault purge(bool* reopen);
    // Tells the user of entries the file did not keep (once per episode), or that it keeps them.
    void reportBatch(pelko::storeguard::Fault fault, const std::deque<Pelko_LogInfo>& lost) const;
    // The reading connection of the calling thread; false when there is nothing to read.
    bool readerConnection(QString* name);
    // The executed select of a table on that connection, or null.
    std::unique_ptr<QSqlQuery> select(int table);
    // Hands deliver (id, record) the first pageSize matching rows of the table whose id is above
    // after, in id order.
    void pageRows(int table, qint64 after, const QDateTime& begin, const QDateTime& end, int subType,
                  int pageSize, const std::function<void(int, const Pelko_LogInfo&)>& deliver);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pelko_LogInfo> m_queue;
    QString m_pendingPath; // a file the worker is to open next
    QString m_path;        // the file the worker has open
    QString m_retryPath;   // a file the folder did not let open or write: tried again per batch
    pelko::storeguard::Fault m_openFault = pelko::storeguard::Fault::None; // worker only
    bool m_openAttempted = false;
    bool m_firstRecordPending = true;
    bool m_purgeRequested = false;
    bool m_stopRequested = false;
    bool m_queueFullReported = false;
    bool m_writing = false; // a batch taken off the queue is being written
    std::atomic<bool> m_opened{false};
    std::atomic<int> m_logSavingDays{30};

    // Page table of the paged query (GUI thread).
    int m_lastTable = -1;
    int m_pageIndex = 0;
    int m_pageFirstId[kPages] = {};
    int m_pageLastId[kPages] = {};
    QString m_readerName;          // the GUI thread's connection, once made
    pelko::QThreadEnd m_threadEnd; // taken after the worker's end, before the store goes
};
