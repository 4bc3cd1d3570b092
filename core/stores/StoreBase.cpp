#include "core/stores/StoreBase.h"

#include "PelkoClient.h"
#include "core/base/DebugLog.h"
#include "core/base/EventSink.h"
#include "core/base/WriteLogThread.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/WriteFaults.h"
#include "platform/fileguard/StoreGuard.h"

#include <QDebug>
#include <QDir>
#include <QSqlError>
#include <QThread>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

static_assert(pelko::kStoreFull == PELKO_CLIENT_ERROR_STORE_FULL &&
                  pelko::kStoreReadOnly == PELKO_CLIENT_ERROR_STORE_READONLY &&
                  pelko::kStoreDenied == PELKO_CLIENT_ERROR_STORE_DENIED,
              "the store faults are the public result codes");
static_assert(pelko::kEventStoreNotSaved.code == PELKO_EVENT_TEXT_STORE_NOT_SAVED &&
                  pelko::kEventStoreSavesAgain.code == PELKO_EVENT_TEXT_STORE_SAVES_AGAIN,
              "the store events are the public ones");

namespace {

using pelko::storeguard::Fault;

// Statements that change the file; the rest only read it.
bool isWrite(const QString& sql)
{
    const QString verb =
        sql.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0).toUpper();
    for (const char* w : {"INSERT", "UPDATE", "DELETE", "REPLACE", "CREATE", "DROP", "ALTER"}) {
        if (verb == QLatin1String(w))
            return true;
    }
    return false;
}

// The numbers in connection names, for stores and threads alike. Of the process, not of a runtime:
// Qt's table of named connections is the process's, and a thread the runtime does not own (the
// main thread, an application thread) keeps its connections across Init/UnInit cycles, so a
// number that started again with each runtime would give a new store the name of an old one.
std::atomic<quint64> g_connectionSerial{0};

// The main thread's id is the process id.
bool onMainThread()
{
    return ::gettid() == ::getpid();
}

// Qt's table of named connections is a global that goes away while the process exits; a thread
// that ends after that (one the exit did not wait for) must not touch it. The flag is raised by an
// exit handler registered after that table exists, so the handler runs before the table goes;
// the mutex makes a removal under way finish first. Both live until the very end on purpose.
std::mutex& exitMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
// Of the process, not of a runtime: it is raised at exit, when no runtime may be left, and read by
// threads that end after the runtime is gone.
bool g_processExiting = false; // guarded by exitMutex()

void watchProcessExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            std::lock_guard<std::mutex> lock(exitMutex());
            g_processExiting = true;
        });
    });
}

// Connections opened by this thread, keyed by store serial; removed when the thread ends.
struct ThreadConnections
{
    quint64 serial = ++g_connectionSerial;
    std::map<quint64, QString> byStore;  // one live connection per store in this thread
    std::set<quint64> reopen;            // stores whose connection is to be opened again
    std::map<quint64, int> transactions; // open transactions per store, which keep the connection
    std::map<quint64, Fault> lastFault;  // why this thread's last write of a store was not kept
    // The first fault of the file that a statement of a store's open transaction met: its commit
    // does not end the store's episode then, and its caller still reads why.
    std::map<quint64, Fault> transactionFault;

    bool inTransaction(quint64 store) const
    {
        auto it = transactions.find(store);
        return it != transactions.end() && it->second > 0;
    }

    static void drop(const QString& connection)
    {
        std::lock_guard<std::mutex> lock(exitMutex());
        if (g_processExiting)
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    ~ThreadConnections()
    {
        // The main thread's connections are left to Qt's own teardown at process exit, when
        // its plugins may already be gone; every other thread removes its own as it ends.
        if (onMainThread())
            return;
        for (const auto& entry : byStore)
            drop(entry.second);
    }
};

thread_local ThreadConnections t_connections;

} // namespace

CStoreBase::CStoreBase(QString name, QString fileName, QStringList createStatements)
    : m_name(std::move(name)), m_fileName(std::move(fileName)),
      m_createStatements(std::move(createStatements)), m_serial(++g_connectionSerial),
      m_directoryProvider([] { return pelko::dataDirectory(); })
{
}

CStoreBase::~CStoreBase()
{
    // Only this thread's connection can be removed here; other threads drop theirs when they end.
    auto it = t_connections.byStore.find(m_serial);
    if (it != t_connections.byStore.end()) {
        ThreadConnections::drop(it->second);
        t_connections.byStore.erase(it);
    }
}

void CStoreBase::setDirectoryProvider(std::function<QString()> provider)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_directoryProvider = std::move(provider);
}

QString CStoreBase::filePath() const
{
    std::function<QString()> provider;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        provider = m_directoryProvider;
    }
    const QString directory = provider ? provider() : QString();
    if (directory.isEmpty())
        return {};
    return QStringLiteral("%1/%2").arg(directory, m_fileName);
}

QString CStoreBase::connectionNameFor(const QString& path) const
{
    // Unique per store, thread and file: Qt forbids using one connection from two threads.
    return QStringLiteral("%1#%2#%3#%4")
        .arg(m_name)
        .arg(m_serial)
        .arg(t_connections.serial)
        .arg(qHash(path), 0, 16);
}

bool CStoreBase::startAfresh(const QString& connection, const QString& path, const QString& reason,
                             QSqlDatabase* out)
{
    const QString bad = pelko::storeguard::setAside(path);
    QString line;
    if (bad.isEmpty()) {
        line = QStringLiteral(
                   "database %1 damaged (%2) at %3, and it cannot be moved aside: the store is not used")
                   .arg(m_name, reason, path);
    } else {
        line = QStringLiteral("database %1 damaged (%2): kept as %3, a new one is started")
                   .arg(m_name, reason, bad);
    }
    bool first = true;
    if (bad.isEmpty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        first = m_failedPaths.insert(path).second;
    }
    if (first) {
        CWriteLogThread::instance()->append(line);
        QByteArray text = line.toLocal8Bit();
        pelko::raiseEvent(pelko::kEventOperatorText, 0, 0, 0, text.data());
    }
    return !bad.isEmpty() && openChecked(connection, path, out, false);
}

bool CStoreBase::openConnection(const QString& connection, const QString& path, QSqlDatabase* out)
{
    // One check and one move aside at a time: two threads that both found the file damaged would
    // otherwise move the new one aside too.
    std::lock_guard<std::mutex> hold(m_openMutex);
    return openChecked(connection, path, out, true);
}

bool CStoreBase::openChecked(const QString& connection, const QString& path, QSqlDatabase* out,
                             bool mayRestart)
{
    // A pipe or a device in the file's place would block the first statement forever.
    const pelko::storeguard::Check file = pelko::storeguard::checkFile(path);
    if (file.verdict == pelko::storeguard::Verdict::Damaged && mayRestart)
        return startAfresh(connection, path, file.reason, out);
    if (file.verdict != pelko::storeguard::Verdict::Sound)
        return false;
    // SQLite would create the file with the umask's mode; a missing one is made owner-only first,
    // and SQLite gives its journals the database file's mode.
    pelko::makePrivateDatabase(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    watchProcessExit();
    db.setDatabaseName(path);
    if (!db.open()) {
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            first = m_failedPaths.insert(path).second;
        }
        if (first)
            onOpenFailed(path, error);
        return false;
    }
    // Garbage or another program's tables under the store's name: kept aside, not written over.
    const pelko::storeguard::Check content = pelko::storeguard::checkDatabase(db, m_createStatements);
    if (content.verdict == pelko::storeguard::Verdict::Damaged && mayRestart) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        return startAfresh(connection, path, content.reason, out);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failedPaths.erase(path);
    }
    // Tables are created when missing, with the exact statements, so the stored schema reads as
    // they are written.
    const QStringList existing = db.tables();
    QStringList created;
    for (const QString& statement : m_createStatements) {
        const QString table =
            statement.section(QLatin1Char(' '), 2, 2).section(QLatin1Char('('), 0, 0).trimmed();
        if (existing.contains(table, Qt::CaseInsensitive))
            continue;
        QSqlQuery q(db);
        if (q.exec(statement)) {
            created << table;
            continue;
        }
        const QSqlError failure = q.lastError();
        qCDebug(lcPelkoStores) << "create table" << table << "failed:" << failure.text();
        // A table the file could not take (full, read-only) is made at the next open, once the
        // folder takes it: the connection is not kept without it.
        if (pelko::storeguard::writeFault(failure, path) != Fault::None) {
            q = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            return false;
        }
    }
    onOpened(db, created);
    *out = db;
    return true;
}

bool CStoreBase::database(QSqlDatabase* db)
{
    const QString path = filePath();
    if (path.isEmpty())
        return false;
    const QString connection = connectionNameFor(path);
    auto it = t_connections.byStore.find(m_serial);
    if (it != t_connections.byStore.end()) {
        // A file SQLite could only read is opened again, unless a transaction still runs on it.
        const bool reopen =
            t_connections.reopen.count(m_serial) != 0 && t_connections.transactions[m_serial] == 0;
        if (it->second == connection && !reopen) {
            QSqlDatabase existing = QSqlDatabase::database(connection, false);
            if (existing.isOpen()) {
                *db = existing;
                return true;
            }
        }
        // The directory changed (another user logged in), the connection was lost, or it is to
        // be opened again.
        ThreadConnections::drop(it->second);
        t_connections.byStore.erase(it);
    }
    t_connections.reopen.erase(m_serial);
    QSqlDatabase opened;
    if (!openConnection(connection, path, &opened))
        return false;
    t_connections.byStore[m_serial] = connection;
    *db = opened;
    return true;
}

bool CStoreBase::exec(const QString& sql, const QVariantList& values, QSqlQuery* query, QString* error)
{
    const bool write = isWrite(sql);
    QSqlDatabase db;
    if (!database(&db)) {
        const QString text = QStringLiteral("database %1 is not open").arg(m_name);
        if (error)
            *error = text;
        // Before a login there is no file to write: nothing is lost that had a place.
        const QString path = filePath();
        if (write && !path.isEmpty())
            noteFailedWrite(nullptr, path, text);
        return false;
    }
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    const QSqlError failure = q.lastError();
    const QString text = failure.databaseText().isEmpty() ? failure.text() : failure.databaseText();
    if (!ok && error)
        *error = text;
    if (query)
        *query = std::move(q);
    if (write) {
        if (!ok)
            noteFailedWrite(&failure, filePath(), text);
        else if (t_connections.inTransaction(m_serial))
            // Kept in the transaction only: the file holds it once the commit is kept, which ends
            // an episode of faults then.
            t_connections.lastFault[m_serial] = Fault::None;
        else
            noteWrite(Fault::None, QString());
    }
    return ok;
}

Fault CStoreBase::lastWriteFault() const
{
    auto it = t_connections.lastFault.find(m_serial);
    return it == t_connections.lastFault.end() ? Fault::None : it->second;
}

int CStoreBase::lastWriteResult() const
{
    return pelko::storeResult(lastWriteFault());
}

void CStoreBase::noteFailedWrite(const QSqlError* error, const QString& path, const QString& driverText)
{
    if (error && pelko::storeguard::needsReopen(*error))
        t_connections.reopen.insert(m_serial);
    const Fault fault =
        error ? pelko::storeguard::writeFault(*error, path) : pelko::storeguard::probeFolder(path);
    // A statement refused for its data is no fault of the file; the store's episode goes on as it was.
    if (fault == Fault::None) {
        t_connections.lastFault[m_serial] = Fault::None;
        return;
    }
    if (t_connections.inTransaction(m_serial))
        t_connections.transactionFault.emplace(m_serial, fault);
    noteWrite(fault, driverText);
}

void CStoreBase::noteWrite(Fault fault, const QString& driverText)
{
    t_connections.lastFault[m_serial] = fault;
    bool begins = false;
    bool ends = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fault != Fault::None)
            begins = !m_writeFailing;
        else
            ends = m_writeFailing;
        m_writeFailing = fault != Fault::None;
    }
    if (begins)
        pelko::tellWriteFailed("database", m_name, fault, driverText);
    if (ends)
        pelko::tellWritesAgain("database", m_name);
}

void CStoreBase::onOpened(QSqlDatabase&, const QStringList&) {}

void CStoreBase::onOpenFailed(const QString&, const QString& driverError)
{
    CWriteLogThread::instance()->append(
        QStringLiteral("database %1 open failed, last error = %2").arg(m_name, driverError));
    QByteArray text = driverError.toLocal8Bit();
    pelko::raiseEvent(pelko::kEventStoreError, 0, 0, 0, text.data());
}

CStoreBase::Transaction::Transaction(CStoreBase& store) : m_store(store)
{
    // Its caller reads why this group of writes was not kept, not why an earlier write was not.
    t_connections.lastFault[store.m_serial] = Fault::None;
    if (store.database(&m_db)) {
        m_active = m_db.transaction();
    } else {
        // The writes it was begun for cannot be made: a failed write of the file, as exec() tells
        // one (nothing is lost before a login, which gives the file its place).
        const QString path = store.filePath();
        if (!path.isEmpty())
            store.noteFailedWrite(nullptr, path, QStringLiteral("database %1 is not open").arg(store.m_name));
    }
    if (m_active) {
        ++t_connections.transactions[m_store.m_serial];
        t_connections.transactionFault.erase(m_store.m_serial);
    }
}

CStoreBase::Transaction::~Transaction()
{
    if (!m_active)
        return;
    m_db.rollback();
    --t_connections.transactions[m_store.m_serial];
    t_connections.transactionFault.erase(m_store.m_serial);
}

bool CStoreBase::Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    const quint64 serial = m_store.m_serial;
    --t_connections.transactions[serial];
    auto met = t_connections.transactionFault.find(serial);
    const Fault statementFault = met == t_connections.transactionFault.end() ? Fault::None : met->second;
    t_connections.transactionFault.erase(serial);
    // The commit as a statement of its own: QSqlDatabase::commit() keeps only the driver's text of
    // a failure, not SQLite's code, which says why the file did not take it.
    QSqlQuery statement(m_db);
    if (statement.exec(QStringLiteral("COMMIT"))) {
        if (statementFault == Fault::None)
            m_store.noteWrite(Fault::None, QString());
        else
            t_connections.lastFault[serial] = statementFault; // its caller still reads why
        return true;
    }
    // What the statements wrote is lost with the commit, and nothing of it is refused for its
    // data: always a fault of the file, as the folder tells when SQLite does not. SQLite may
    // have left the file open for reading only: it is opened again before the next statement.
    const QSqlError failure = statement.lastError();
    statement = QSqlQuery();
    const QString path = m_store.filePath();
    const Fault fault = pelko::storeguard::commitFault(failure, path);
    t_connections.reopen.insert(serial);
    m_store.noteWrite(fault, failure.databaseText().isEmpty() ? failure.text() : failure.databaseText());
    // The transaction may still be open when its commit failed: it ends here, kept or not.
    m_db.rollback();
    return false;
}
