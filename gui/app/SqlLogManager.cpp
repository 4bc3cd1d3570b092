#include "gui/app/SqlLogManager.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/AppLog.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UserFolder.h"
#include "platform/fileguard/StoreGuard.h"
#include "platform/privatefiles/PrivateFiles.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using pelko::storeguard::Fault;

std::atomic<CSqlLogManager*> g_store{nullptr};

// The name CStoreNotice knows the log by.
const QString kNoticeName = QStringLiteral("logs");

const QString kWriterConnection = QStringLiteral("logs");
const QString kReaderConnection = QStringLiteral("logs-reader");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// How long one connection waits for the other before a statement gives up.
const QString kBusyTimeout = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");

const char* const kCreateOperate =
    "create table operateLogInfo(id INTEGER primary key AUTOINCREMENT,time DateTime,DeviceID int,ChannelID "
    "int,"
    "LogType int,SubLogType int, DeviceName varchar(64),Info varchar(256),Status int)";
const char* const kCreateAlarm =
    "create table alarmLogInfo(id INTEGER primary key AUTOINCREMENT, time DateTime,DeviceID int,ChannelID "
    "int,"
    "LogType int,SubLogType int, DeviceName varchar(64),Info varchar(256),Status int)";
const char* const kInsertOperate =
    "INSERT INTO operateLogInfo(time,DeviceID,ChannelID,LogType,SubLogType, DeviceName,Info,Status)VALUES "
    "(:time,:DeviceID,:ChannelID,:LogType,:SubLogType, :DeviceName,:Info,:Status)";
const char* const kInsertAlarm =
    "INSERT INTO alarmLogInfo(time,DeviceID,ChannelID,LogType,SubLogType, DeviceName,Info,Status)VALUES "
    "(:time,:DeviceID,:ChannelID,:LogType,:SubLogType,:DeviceName,:Info,:Status)";
const char* const kSelect[2] = {"select * from operateLogInfo ", "select * from alarmLogInfo "};

// Copies text into a record field, cut to at most max bytes and terminated.
template <size_t N> void copyCut(char (&field)[N], const QByteArray& text, size_t max)
{
    const size_t n = std::min({size_t(text.size()), max, N - 1});
    std::memcpy(field, text.constData(), n);
    field[n] = '\0';
}

QDateTime parseTime(const QString& text)
{
    QDateTime time = QDateTime::fromString(text, kTimeFormat);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    return time;
}

// A row as the log page sees it: Info cut to its first 64 bytes, DeviceName only for an export.
Pelko_LogInfo recordFromRow(const QSqlQuery& q, bool withDeviceName, QDateTime* time)
{
    Pelko_LogInfo r;
    std::memset(&r, 0, sizeof r);
    r.LogType = q.value(4).toInt();
    r.SubLogType = q.value(5).toInt();
    *time = parseTime(q.value(1).toString());
    if (time->isValid()) {
        r.Year = time->date().year();
        r.Month = time->date().month();
        r.Day = time->date().day();
        r.Hour = time->time().hour();
        r.Minute = time->time().minute();
        r.Second = time->time().second();
    }
    r.DeviceID = int32_t(q.value(2).toLongLong());
    r.ChannelID = q.value(3).toInt();
    copyCut(r.Info, q.value(7).toString().toLocal8Bit(), 64);
    r.Status = q.value(8).toInt();
    if (withDeviceName)
        copyCut(r.DeviceName, q.value(6).toString().toLocal8Bit(), 64);
    return r;
}

bool matches(const Pelko_LogInfo& r, const QDateTime& time, const QDateTime& begin, const QDateTime& end,
             int table, int subType)
{
    if (!time.isValid())
        return false;
    const qint64 t = time.toSecsSinceEpoch();
    if (t < begin.toSecsSinceEpoch() || t - end.toSecsSinceEpoch() > 0)
        return false;
    if (r.LogType != table)
        return false;
    // The alarm page counts its kinds from 1; the stored alarm kinds start at 0.
    if (subType != 0 && r.SubLogType != (table == 1 ? subType - 1 : subType))
        return false;
    return true;
}

} // namespace

namespace {

std::mutex g_noticeMutex;
std::function<void(const QString&)> g_noticeSink;

void notifyUser(const QString& text)
{
    std::function<void(const QString&)> sink;
    {
        std::lock_guard<std::mutex> lock(g_noticeMutex);
        sink = g_noticeSink;
    }
    if (sink)
        sink(text);
}

} // namespace

void CSqlLogManager::setNoticeSink(std::function<void(const QString&)> sink)
{
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_noticeSink = std::move(sink);
}

CSqlLogManager* CSqlLogManager::instance()
{
    if (CSqlLogManager* store = g_store.load())
        return store;
    auto* store = new CSqlLogManager;
    g_store = store;
    // A user already logged in: the file is known now.
    store->open();
    return store;
}

CSqlLogManager* CSqlLogManager::existingInstance()
{
    return g_store.load();
}

void CSqlLogManager::releaseInstance()
{
    delete g_store.exchange(nullptr);
}

CSqlLogManager::CSqlLogManager()
{
    qRegisterMetaType<Pelko_LogInfo>("Pelko_LogInfo");
    m_threadEnd.watch(this);
    start();
}

CSqlLogManager::~CSqlLogManager()
{
    stop();
    if (!m_readerName.isEmpty()) {
        QSqlDatabase::database(m_readerName, false).close();
        QSqlDatabase::removeDatabase(m_readerName);
    }
}

void CSqlLogManager::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    // The worker may be inside a write that waits on the file; nothing it uses may go before it
    // has ended.
    if (!wait(2000)) {
        qCWarning(lcTarvo) << "log store: the writer has not ended after 2000 ms, waiting for it";
        wait();
    }
    m_threadEnd.take();
}

QString CSqlLogManager::timeText(const Pelko_LogInfo& r)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", r.Year, r.Month, r.Day, r.Hour, r.Minute,
                             r.Second);
}

QString CSqlLogManager::timeText(const QDateTime& time)
{
    return time.toString(kTimeFormat);
}

int CSqlLogManager::open()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    if (Pelko_Client_GetLoginedUser(&user) != 1)
        return -1;
    const QString name = QString::fromLocal8Bit(user.Name, int(strnlen(user.Name, sizeof user.Name)));
    if (!isUsableUserName(name))
        return -1;
    // Only a cloud login keeps its data apart; any other kind is a local account.
    const QString kind = user.AccountType == 1 ? QStringLiteral("cloudusers") : QStringLiteral("users");
    const QString folder = appDirectory() + QStringLiteral("/data/") + kind + QLatin1Char('/') + name;
    // The user's log is the user's own, as the library's data folders are.
    pelko::makePrivateDirectories(appDirectory(), {QStringLiteral("data"), kind, name});
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pendingPath = folder + QStringLiteral("/logs.db");
    }
    m_wake.notify_all();
    return 1;
}

bool CSqlLogManager::isIdle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.empty() && !m_writing;
}

QString CSqlLogManager::databasePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingPath.isEmpty() ? m_path : m_pendingPath;
}

int CSqlLogManager::addLog(Pelko_LogInfo record)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool first = m_firstRecordPending;
        m_firstRecordPending = false;
        // Until the file has been tried, records wait for it; after a failed open only the very
        // first record is still taken, unless the folder would not let it open (full, read-only):
        // then every record tries it again.
        const bool accepted =
            !m_stopRequested && (first || m_opened.load() || !m_openAttempted || !m_retryPath.isEmpty());
        if (!accepted)
            return -1;
        if (m_queue.size() >= kQueueLimit) {
            if (!m_queueFullReported)
                qCWarning(lcTarvo) << "log store: queue full, records are dropped";
            m_queueFullReported = true;
            return -1;
        }
        m_queue.push_back(record);
    }
    m_wake.notify_one();
    return 1;
}

void CSqlLogManager::setLogSavingDays(int days)
{
    m_logSavingDays = days;
    deleteExpiredLogs();
}

void CSqlLogManager::deleteExpiredLogs()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_purgeRequested = true;
    }
    m_wake.notify_all();
}

// ---- worker ------------------------------------------------------------------------------

void CSqlLogManager::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] {
            return m_stopRequested || !m_pendingPath.isEmpty() ||
                   (m_openAttempted && (!m_queue.empty() || m_purgeRequested));
        });
        // What is queued goes into the file that is open now, before another one is opened;
        // after a failed open, with no other file to come, it has nowhere to go.
        if (m_openAttempted && (!m_queue.empty() || m_purgeRequested) &&
            (m_opened.load() || m_pendingPath.isEmpty())) {
            std::deque<Pelko_LogInfo> batch;
            batch.swap(m_queue);
            m_queueFullReported = false;
            const bool purgeNow = m_purgeRequested;
            m_purgeRequested = false;
            bool opened = m_opened.load();
            const QString retry = m_retryPath;
            m_writing = true;
            lock.unlock();
            Fault fault = Fault::None;
            std::deque<Pelko_LogInfo> lost;
            bool reopen = false;
            if (!retry.isEmpty()) {
                // The folder did not let the file open or take a write before: it may now.
                closeDatabase();
                opened = openDatabase(retry);
            }
            if (opened) {
                fault = insertBatch(batch, &lost, &reopen);
                if (purgeNow) {
                    const Fault purged = purge(&reopen);
                    if (fault == Fault::None)
                        fault = purged;
                }
                reportBatch(fault, lost);
            } else if (m_openFault != Fault::None && !batch.empty()) {
                // The file is not open: what came is lost, and the user hears why.
                reportBatch(m_openFault, batch);
            }
            lock.lock();
            if (opened) {
                if (!retry.isEmpty() && m_retryPath == retry) {
                    m_retryPath.clear();
                    m_path = retry;
                }
                // A file SQLite could only read is opened again before the next entries.
                if (reopen && m_pendingPath.isEmpty())
                    m_retryPath = m_path;
            }
            m_opened = opened;
            m_writing = false;
            continue;
        }
        if (!m_pendingPath.isEmpty()) {
            const QString path = m_pendingPath;
            lock.unlock();
            closeDatabase();
            const bool ok = openDatabase(path);
            const Fault fault = ok ? Fault::None : m_openFault;
            lock.lock();
            if (m_pendingPath == path)
                m_pendingPath.clear();
            m_openAttempted = true;
            m_opened = ok;
            m_path = ok ? path : QString();
            // A folder that does not let the file open now (full, read-only, not permitted) may
            // later: the next entries try again.
            m_retryPath =
                fault == Fault::Full || fault == Fault::ReadOnly || fault == Fault::Denied ? path : QString();
            continue;
        }
        if (m_stopRequested)
            break;
    }
    lock.unlock();
    closeDatabase();
}

bool CSqlLogManager::openDatabase(const QString& path)
{
    using pelko::storeguard::Verdict;
    m_openFault = Fault::None;
    // A pipe or a device in the file's place would block the writer forever; garbage or another
    // program's tables would lose every record with nothing said. Either is kept aside.
    // The writer's connection, owner-only before SQLite makes the file, which gives its WAL and
    // shared-memory files its mode.
    const auto openWriter = [&path] {
        pelko::makePrivateDatabase(path);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kWriterConnection);
        db.setConnectOptions(kBusyTimeout);
        db.setDatabaseName(path);
        return db.open();
    };
    pelko::storeguard::Check check = pelko::storeguard::checkFile(path);
    if (check.verdict == Verdict::Sound) {
        if (!openWriter()) {
            m_openFault = pelko::storeguard::probeFolder(path);
            return false;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(kWriterConnection, false);
            check = pelko::storeguard::checkDatabase(
                db, {QString::fromLatin1(kCreateOperate), QString::fromLatin1(kCreateAlarm)});
        }
        if (check.verdict != Verdict::Damaged)
            return prepareTables(path);
        closeDatabase();
    }
    const QString bad = pelko::storeguard::setAside(path);
    if (bad.isEmpty()) {
        qCWarning(lcTarvo).noquote()
            << QStringLiteral("Log database %1 damaged (%2) and cannot be moved aside: no log is kept")
                   .arg(path, check.reason);
        notifyUser(tr("The log database %1 is damaged (%2); no log is kept.").arg(path, check.reason));
        return false;
    }
    qCWarning(lcTarvo).noquote() << QStringLiteral(
                                        "Log database %1 damaged (%2): kept as %3, a new one is started")
                                        .arg(path, check.reason, bad);
    notifyUser(tr("The log database was damaged (%1); it is kept as %2 and a new one is started.")
                   .arg(check.reason, bad));
    return openWriter() && prepareTables(path);
}

bool CSqlLogManager::prepareTables(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::database(kWriterConnection, false);
    QSqlQuery q(db);
    // Each fails harmlessly when its table exists.
    for (const char* create : {kCreateOperate, kCreateAlarm}) {
        if (q.exec(QString::fromLatin1(create)))
            continue;
        // A table the file could not take (full, read-only) waits for the next open.
        const Fault fault = pelko::storeguard::writeFault(q.lastError(), path);
        if (fault != Fault::None) {
            m_openFault = fault;
            q = QSqlQuery();
            db = QSqlDatabase();
            closeDatabase();
            return false;
        }
    }
    // Readers on the GUI thread then never hold the writer up, nor it them.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    return true;
}

void CSqlLogManager::closeDatabase()
{
    if (!QSqlDatabase::contains(kWriterConnection))
        return;
    QSqlDatabase::database(kWriterConnection, false).close();
    QSqlDatabase::removeDatabase(kWriterConnection);
}

Fault CSqlLogManager::insertBatch(const std::deque<Pelko_LogInfo>& batch, std::deque<Pelko_LogInfo>* lost,
                                  bool* reopen)
{
    QSqlDatabase db = QSqlDatabase::database(kWriterConnection, false);
    const QString path = db.databaseName();
    Fault fault = Fault::None;
    // Why the first write that was not kept failed, for the file (not for its data).
    const auto note = [&](const QSqlError& error) {
        const Fault f = pelko::storeguard::writeFault(error, path);
        if (pelko::storeguard::needsReopen(error))
            *reopen = true;
        if (fault == Fault::None)
            fault = f;
        return f;
    };
    std::deque<Pelko_LogInfo> written;
    db.transaction();
    QSqlQuery operate(db), alarm(db);
    operate.prepare(QString::fromLatin1(kInsertOperate));
    alarm.prepare(QString::fromLatin1(kInsertAlarm));
    for (const Pelko_LogInfo& r : batch) {
        if (r.LogType != 0 && r.LogType != 1)
            continue;
        QSqlQuery& q = r.LogType == 0 ? operate : alarm;
        q.bindValue(QStringLiteral(":time"), timeText(r));
        q.bindValue(QStringLiteral(":DeviceID"), r.DeviceID);
        q.bindValue(QStringLiteral(":ChannelID"), r.ChannelID);
        q.bindValue(QStringLiteral(":LogType"), r.LogType);
        q.bindValue(QStringLiteral(":SubLogType"), r.SubLogType);
        // The name is never written: the column stays null.
        q.bindValue(QStringLiteral(":DeviceName"), QVariant(QMetaType::fromType<QString>()));
        if (r.LogType == 0) {
            q.bindValue(QStringLiteral(":Info"),
                        QString::fromLocal8Bit(r.Info, int(strnlen(r.Info, sizeof r.Info))));
            q.bindValue(QStringLiteral(":Status"), 0);
        } else {
            q.bindValue(QStringLiteral(":Info"), QString(QLatin1String("")));
            q.bindValue(QStringLiteral(":Status"), r.Status);
        }
        // A failed insert is dropped; the rest go on.
        if (q.exec())
            written.push_back(r);
        else if (note(q.lastError()) != Fault::None)
            lost->push_back(r);
    }
    if (!db.commit()) {
        // Nothing of the batch is in the file: a failed commit is always a fault of the file (a
        // write-ahead file that the disk did not take).
        const Fault f = pelko::storeguard::commitFault(db.lastError(), path);
        if (fault == Fault::None)
            fault = f;
        *reopen = true;
        lost->insert(lost->end(), written.begin(), written.end());
        db.rollback();
    }
    return fault;
}

void CSqlLogManager::reportBatch(Fault fault, const std::deque<Pelko_LogInfo>& lost) const
{
    if (fault == Fault::None) {
        CStoreNotice::writeKept(kNoticeName);
        return;
    }
    // The entries by their kind, as the client log page names them, each kind once.
    QStringList operations, alarms;
    for (const Pelko_LogInfo& r : lost) {
        const QString kind = logKindText(r.LogType, r.SubLogType);
        const QString quoted =
            kind.isEmpty() ? QString::number(r.SubLogType) : QStringLiteral("\"%1\"").arg(kind);
        QStringList& list = r.LogType == 1 ? alarms : operations;
        if (!list.contains(quoted))
            list << quoted;
    }
    QStringList whats;
    if (!operations.isEmpty())
        whats << (operations.size() == 1 ? tr("the operation log entry %1")
                                         : tr("the operation log entries %1"))
                     .arg(operations.join(QStringLiteral(", ")));
    if (!alarms.isEmpty())
        whats << (alarms.size() == 1 ? tr("the alarm log entry %1") : tr("the alarm log entries %1"))
                     .arg(alarms.join(QStringLiteral(", ")));
    if (whats.isEmpty())
        whats << tr("the removal of old log entries");
    CStoreNotice::writeFailed(kNoticeName, whats.join(QStringLiteral(", ")), fault);
}

Fault CSqlLogManager::purge(bool* reopen)
{
    QSqlDatabase db = QSqlDatabase::database(kWriterConnection, false);
    Fault fault = Fault::None;
    const QString cutoff = timeText(QDateTime::currentDateTime().addDays(-m_logSavingDays.load()));
    for (const char* sql :
         {"DELETE FROM operateLogInfo WHERE time < :time", "DELETE FROM alarmLogInfo WHERE time < :time"}) {
        QSqlQuery q(db);
        q.prepare(QString::fromLatin1(sql));
        q.bindValue(QStringLiteral(":time"), cutoff);
        const bool result = q.exec();
        qCDebug(lcTarvo) << "delete operate log result = " << result;
        if (!result && fault == Fault::None) {
            fault = pelko::storeguard::writeFault(q.lastError(), db.databaseName());
            *reopen = *reopen || pelko::storeguard::needsReopen(q.lastError());
        }
    }
    return fault;
}

// ---- reading (caller's thread) -------------------------------------------------------------

bool CSqlLogManager::readerConnection(QString* name)
{
    // SQLite connections belong to the thread that made them; this one is the GUI thread's.
    if (QThread::currentThread() != thread()) {
        qCWarning(lcTarvo) << "log store: read from a thread other than the store's own";
        return false;
    }
    if (!m_opened.load())
        return false;
    QString path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_path;
    }
    if (m_readerName.isEmpty() || QSqlDatabase::database(m_readerName, false).databaseName() != path) {
        if (!m_readerName.isEmpty()) {
            QSqlDatabase::database(m_readerName, false).close();
            QSqlDatabase::removeDatabase(m_readerName);
        }
        m_readerName = kReaderConnection;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_readerName);
        db.setConnectOptions(kBusyTimeout + QStringLiteral(";QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
    }
    QSqlDatabase db = QSqlDatabase::database(m_readerName, false);
    if (!db.isOpen() && !db.open())
        return false;
    *name = m_readerName;
    return true;
}

std::unique_ptr<QSqlQuery> CSqlLogManager::select(int table)
{
    QString name;
    if (table < 0 || table > 1 || !readerConnection(&name))
        return nullptr;
    auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(name, false));
    q->setForwardOnly(true);
    if (!q->exec(QString::fromLatin1(kSelect[table])))
        return nullptr;
    return q;
}

void CSqlLogManager::queryLogInfo(int pageSize, QDateTime begin, QDateTime end, int table, int subType, int,
                                  int direction)
{
    if (table != m_lastTable) {
        m_lastTable = table;
        m_pageIndex = 0;
        std::memset(m_pageFirstId, 0, sizeof m_pageFirstId);
        std::memset(m_pageLastId, 0, sizeof m_pageLastId);
    } else if (direction == 0) {
        m_pageIndex = 0;
        std::memset(m_pageFirstId, 0, sizeof m_pageFirstId);
        std::memset(m_pageLastId, 0, sizeof m_pageLastId);
    } else if (direction == 2) {
        // On the last page of the table the page itself moves on.
        if (m_pageIndex < kPages - 1) {
            ++m_pageIndex;
            m_pageFirstId[m_pageIndex] = m_pageFirstId[m_pageIndex - 1];
            m_pageLastId[m_pageIndex] = m_pageLastId[m_pageIndex - 1];
        }
    } else if (direction == 1) {
        // Before the first page there is nothing: it shows the first page again.
        m_pageFirstId[m_pageIndex] = 0;
        m_pageLastId[m_pageIndex] = 0;
        if (m_pageIndex > 0)
            --m_pageIndex;
    }
    const int k = m_pageIndex;

    // Ids beyond the page's bound: after the last row shown (next), from the page's first row
    // (previous), any (first page).
    const qint64 after = direction == 2   ? qint64(m_pageLastId[k])
                         : direction == 1 ? qint64(m_pageFirstId[k]) - 1
                                          : std::numeric_limits<qint64>::min();
    int delivered = 0;
    bool first = true;
    pageRows(table, after, begin, end, subType, pageSize, [&](int id, const Pelko_LogInfo& record) {
        if (first)
            m_pageFirstId[k] = id;
        first = false;
        m_pageLastId[k] = id;
        emit queryLogInfoResult(record);
        ++delivered;
    });
    emit getQueryLogInfoNumResult(k, subType != 0 ? delivered : pageSize, m_pageFirstId[k], m_pageLastId[k]);
}

void CSqlLogManager::pageRows(int table, qint64 after, const QDateTime& begin, const QDateTime& end,
                              int subType, int pageSize,
                              const std::function<void(int, const Pelko_LogInfo&)>& deliver)
{
    QString name;
    if (table < 0 || table > 1 || pageSize <= 0 || !readerConnection(&name))
        return;
    // SQLite walks the ids from the bound on and hands over only rows that match, at most the
    // rows still missing from the page. Times in the store's own text form compare as texts; a
    // time written in another form is left to the check below, which every row passes through.
    QString sql = QStringLiteral("select * from %1 where id > :after and ifnull(LogType, 0) = :table "
                                 "and (time between :begin and :end or length(time) <> 19 "
                                 "or substr(time, 11, 1) <> ' ')")
                      .arg(QLatin1String(table == 0 ? "operateLogInfo" : "alarmLogInfo"));
    if (subType != 0)
        sql += QStringLiteral(" and ifnull(SubLogType, 0) = :sub");
    sql += QStringLiteral(" order by id limit :limit");
    const QString beginText = timeText(begin);
    const QString endText = timeText(end);
    int delivered = 0;
    for (;;) {
        QSqlQuery q(QSqlDatabase::database(name, false));
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            return;
        const int limit = pageSize - delivered;
        q.bindValue(QStringLiteral(":after"), after);
        q.bindValue(QStringLiteral(":table"), table);
        q.bindValue(QStringLiteral(":begin"), beginText);
        q.bindValue(QStringLiteral(":end"), endText);
        if (subType != 0)
            q.bindValue(QStringLiteral(":sub"), table == 1 ? subType - 1 : subType);
        q.bindValue(QStringLiteral(":limit"), limit);
        if (!q.exec())
            return;
        int fetched = 0;
        while (q.next()) {
            ++fetched;
            const int id = q.value(0).toInt();
            after = id;
            QDateTime time;
            Pelko_LogInfo record = recordFromRow(q, false, &time);
            if (!matches(record, time, begin, end, table, subType))
                continue;
            record.Count = id; // a page's row carries its id
            deliver(id, record);
            ++delivered;
        }
        // Fewer rows than asked: the table has no more. A full answer with rows the check
        // refused: the page goes on after the last one.
        if (fetched < limit || delivered >= pageSize)
            return;
    }
}

void CSqlLogManager::queryBackupLogInfo(QDateTime begin, QDateTime end, int table, int subType, int)
{
    if (const std::unique_ptr<QSqlQuery> q = select(table)) {
        emit emitCreateExcel();
        int n = 0;
        while (q->next()) {
            QDateTime time;
            const Pelko_LogInfo record = recordFromRow(*q, true, &time);
            if (matches(record, time, begin, end, table, subType))
                emit emitGetBackupLogInfo(record, ++n);
        }
    }
    emit emitCloseExcel();
}
