#pragma once
// Base of every SQLite store of the library.
//
// Qt allows a database connection only in the thread that opened it, so the base keeps one named
// connection per database file and per thread that uses the store; each is opened on first use in
// its thread and removed when that thread ends. At every open the tables are created from the
// store's exact CREATE statements when they are missing. An open failure writes the error-log line
// "database <name> open failed, last error = <driver text>" and raises event (7,0) with the driver
// text. A file that is not a database of the store (garbage, tables without the store's columns, a
// pipe) is moved aside to "<file>.bad" and a new one is started; the error log and the operator text
// event (7,1) name both. Every statement binds its values; no value is ever pasted into SQL text.
//
// A write the file does not keep (its folder read-only, full, not permitted; see
// platform/fileguard/StoreFault.h) is a fault of the store: the first one writes the error-log line
// "database <name> write failed (<why>): <driver text>" and raises event (7,2) with why and the
// store's name; the next write that is kept raises (7,3), so that the application tells the user
// once per episode and knows when writing works again. The caller of the failed write reads why
// with lastWriteFault(). A file that SQLite could only open for reading is opened again before the
// next statement, so that a folder that became writable is written without a restart.
//
// The database file lies in a directory given by the store (by default the per-user data
// directory). While that directory is empty nothing is opened and nothing is created, so a store
// used before a client login never writes a file anywhere. When the directory changes (a login as
// another user) the next statement opens the new user's file.
#include "platform/fileguard/StoreFault.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>

class CStoreBase
{
public:
    // name: the connection's base name and the name in log lines ("devices"); fileName: the file
    // inside the directory ("devices.db"); createStatements: the CREATE TABLE texts, in order.
    CStoreBase(QString name, QString fileName, QStringList createStatements);
    virtual ~CStoreBase();
    CStoreBase(const CStoreBase&) = delete;
    CStoreBase& operator=(const CStoreBase&) = delete;

    // Directory of the file; by default pelko::dataDirectory(). The users store lies elsewhere.
    void setDirectoryProvider(std::function<QString()> provider);
    // Full path of the file for the current directory, empty while there is no directory.
    QString filePath() const;
    const QString& name() const { return m_name; }

    // The calling thread's open connection to the current file. False (and *db untouched) when
    // there is no directory or the file does not open.
    bool database(QSqlDatabase* db);

    // Prepares sql, binds values in order to its "?" placeholders and runs it. query, when given,
    // receives the executed statement for reading rows. error receives the driver's text.
    bool exec(const QString& sql, const QVariantList& values = {}, QSqlQuery* query = nullptr,
              QString* error = nullptr);

    // Why the calling thread's last write of this store was not kept; None after a kept one.
    pelko::storeguard::Fault lastWriteFault() const;
    // The same as a result of the API: PELKO_CLIENT_ERROR_STORE_FULL, _READONLY or _DENIED, else
    // PELKO_CLIENT_ERROR_UNKNOWN (0).
    int lastWriteResult() const;

    // Groups writes: one transaction on the calling thread's connection, committed by commit() or
    // rolled back when the guard goes out of scope first. A commit the file does not take loses
    // every write of the transaction: it is a fault of the file like a statement's (why from SQLite,
    // else from the folder, else "cannot be written"), told and read with lastWriteFault() alike,
    // and the connection is opened again before the next statement. The writes of a transaction
    // end an episode of faults only once their commit is kept.
    class Transaction
    {
    public:
        explicit Transaction(CStoreBase& store);
        ~Transaction();
        bool active() const { return m_active; }
        bool commit();

    private:
        CStoreBase& m_store;
        QSqlDatabase m_db;
        bool m_active = false;
    };

protected:
    // Called in the opening thread once the tables exist; created names the tables made by this
    // open (empty when they were all there).
    virtual void onOpened(QSqlDatabase& db, const QStringList& created);
    // Called once per file when it does not open; the default writes the log line and raises (7,0).
    virtual void onOpenFailed(const QString& path, const QString& driverError);

private:
    QString connectionNameFor(const QString& path) const;
    bool openConnection(const QString& connection, const QString& path, QSqlDatabase* db);
    // mayRestart: a damaged file may be moved aside and a new one opened (once per open).
    bool openChecked(const QString& connection, const QString& path, QSqlDatabase* db, bool mayRestart);
    // Moves the damaged file aside, reports it (error log and event (7,1)) and opens a new one.
    bool startAfresh(const QString& connection, const QString& path, const QString& reason, QSqlDatabase* db);
    // A write kept (fault None) or not: the calling thread's last fault, and the start or end of
    // an episode told as (7,2) or (7,3).
    void noteWrite(pelko::storeguard::Fault fault, const QString& driverText);
    // The write failed on the file: why, from the driver's error or (no connection) the folder.
    void noteFailedWrite(const QSqlError* error, const QString& path, const QString& driverText);

    const QString m_name;
    const QString m_fileName;
    const QStringList m_createStatements;
    const quint64 m_serial;
    std::function<QString()> m_directoryProvider;
    mutable std::mutex m_mutex; // guards m_directoryProvider and m_failedPaths
    std::set<QString> m_failedPaths;
    bool m_writeFailing = false; // guarded by m_mutex
    std::mutex m_openMutex;      // one open (check, move aside, open) of the store at a time
};
