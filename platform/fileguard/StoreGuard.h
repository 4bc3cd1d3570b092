#pragma once
// The SQLite stores of the library and of the program are checked when they are opened. A file
// that is not a database (garbage, a write of something else over it), or whose tables lack
// columns the store writes (another program's file of that name), would make every statement fail
// with nothing said, and a pipe or a device in its place would block the opener forever. Such a
// file is moved aside to "<name>.bad", with its journals, and the store starts afresh; the copies
// of earlier starts move on to "<name>.bad.1" and "<name>.bad.2", and older ones go, so that what a
// user may want to recover is there and a store damaged at every start does not fill the disk. A file that
// merely cannot be read now (locked, no permission, a full disk) is not damage and stays where it is. Header
// only, below every layer.
#include "platform/fileguard/FileGuard.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace pelko::storeguard {

enum class Verdict
{
    Sound,      // a database whose tables, where present, have every column of the store's
    Damaged,    // not a database of the store: to be set aside
    Unreadable, // cannot be looked at now (locked, no permission): left as it is
};

struct Check
{
    Verdict verdict = Verdict::Sound;
    QString reason;
};

// Before opening: a store file that is there but is no regular file is damage. A folder of the
// name is left as it is: it blocks nobody, the open fails and says why.
inline Check checkFile(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {}; // absent (made by the open) or not reachable (the open says why)
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return {Verdict::Damaged, QStringLiteral("not a regular file")};
    return {};
}

namespace detail {

inline QString tableOf(const QString& createStatement)
{
    static const QRegularExpression name(
        QStringLiteral(R"(^\s*create\s+table\s+(?:if\s+not\s+exists\s+)?["`\[]?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    return name.match(createStatement).captured(1);
}

inline QStringList columnsOf(QSqlDatabase& db, const QString& schema, const QString& table)
{
    QStringList columns;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA %1.table_info(\"%2\")").arg(schema, table))) {
        while (q.next())
            columns << q.value(1).toString().toLower();
    }
    return columns;
}

// SQLite's primary result codes that say the file is not (or no longer) a database.
inline bool isDamageCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 26 /* SQLITE_NOTADB */ || code == 11 /* SQLITE_CORRUPT */);
}

} // namespace detail

// After opening: whether the database is one of the store's tables. Tables that are missing are
// no damage (the store creates them); a table of the store's name must have all its columns.
// Table and column names come from the store's own statements, never from outside.
inline Check checkDatabase(QSqlDatabase& db, const QStringList& createStatements)
{
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QSqlError error = probe.lastError();
        const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        return {detail::isDamageCode(error) ? Verdict::Damaged : Verdict::Unreadable, text};
    }
    probe.finish();
    for (const QString& statement : createStatements) {
        const QString table = detail::tableOf(statement);
        if (table.isEmpty())
            continue;
        const QStringList present = detail::columnsOf(db, QStringLiteral("main"), table);
        if (present.isEmpty())
            continue;
        // The statement itself, made in the connection's own temporary schema, tells the columns.
        QString temporary = statement;
        temporary.replace(QRegularExpression(QStringLiteral(R"(^\s*create\s+table)"),
                                             QRegularExpression::CaseInsensitiveOption),
                          QStringLiteral("CREATE TEMP TABLE"));
        QSqlQuery make(db);
        if (!make.exec(temporary))
            return {Verdict::Unreadable, make.lastError().text()};
        const QStringList wanted = detail::columnsOf(db, QStringLiteral("temp"), table);
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE temp.\"%1\"").arg(table));
        for (const QString& column : wanted) {
            if (!present.contains(column))
                return {Verdict::Damaged, QStringLiteral("table %1 has no column %2").arg(table, column)};
        }
    }
    return {};
}

// How many set-aside copies of a store are kept: a store damaged at every start would otherwise
// leave one more copy each time.
constexpr int kKeptCopies = 3;

namespace detail {

inline QString copyName(const QString& path, int n)
{
    return path + (n == 0 ? QStringLiteral(".bad") : QStringLiteral(".bad.%1").arg(n));
}

inline bool present(const QString& name)
{
    struct stat info;
    return ::lstat(QFile::encodeName(name).constData(), &info) == 0;
}

// Removes a copy and its journals when each is a file (a link as a link): whether the name is free.
inline bool removeCopy(const QString& name)
{
    for (const char* journal : {"", "-journal", "-wal", "-shm"}) {
        const QByteArray file = QFile::encodeName(name + QLatin1String(journal));
        struct stat info;
        if (::lstat(file.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode) || ::unlink(file.constData()) != 0)
            return false;
    }
    return true;
}

inline bool moveWithJournals(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    for (const char* journal : {"-journal", "-wal", "-shm"}) {
        const QByteArray source = QFile::encodeName(from + QLatin1String(journal));
        std::rename(source.constData(), QFile::encodeName(to + QLatin1String(journal)).constData());
    }
    return true;
}

} // namespace detail

// Moves the store file at path, and its journals, to "<path>.bad": the newest copy has that name,
// the earlier ones "<path>.bad.1" and "<path>.bad.2", newest first, and older copies go. The new
// name, or empty when it could not be moved. The rename itself never opens the file. A copy's name
// held by a folder is never written over: the file then takes the first free "<path>.bad.<n>".
inline QString setAside(const QString& path)
{
    bool shifted = true;
    for (int n = 999; n >= kKeptCopies - 1 && shifted; --n)
        shifted = detail::removeCopy(detail::copyName(path, n));
    for (int n = kKeptCopies - 2; n >= 0 && shifted; --n) {
        const QString from = detail::copyName(path, n);
        if (detail::present(from))
            shifted = detail::moveWithJournals(from, detail::copyName(path, n + 1));
    }
    QString bad;
    for (int n = 0; n < 1000 && bad.isEmpty(); ++n) {
        if (!detail::present(detail::copyName(path, n)))
            bad = detail::copyName(path, n);
    }
    if (bad.isEmpty() || !detail::moveWithJournals(path, bad))
        return {};
    return bad;
}

} // namespace pelko::storeguard
