#pragma once
// The SQLite stores of the library and of the program are checked when they are opened. A file
// that is not a database (garbage, a write of something else over it), or whose tables lack
// columns the store writes (another program's file of that name), would make every statement fail
// with nothing said, and a pipe or a device in its place would block the opener forever. Such a
// file is moved aside to "<name>.bad" (the first free of "<name>.bad", "<name>.bad.1", ...), with
// its journals, so that nothing a user may want to recover is overwritten, and the store starts
// afresh. A file that merely cannot be read now (locked, no permission, a full disk) is not damage
// and stays where it is. Header only, below every layer.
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

// Moves the store file at path, and its journals, to the first free "<path>.bad", "<path>.bad.1",
// ...; the new name, or empty when it could not be moved. The rename itself never opens the file.
inline QString setAside(const QString& path)
{
    QString bad;
    for (int n = 0; n < 1000 && bad.isEmpty(); ++n) {
        const QString candidate = path + (n == 0 ? QStringLiteral(".bad") : QStringLiteral(".bad.%1").arg(n));
        struct stat info;
        if (::lstat(QFile::encodeName(candidate).constData(), &info) != 0 && errno == ENOENT)
            bad = candidate;
    }
    if (bad.isEmpty() ||
        std::rename(QFile::encodeName(path).constData(), QFile::encodeName(bad).constData()) != 0)
        return {};
    for (const char* journal : {"-journal", "-wal", "-shm"}) {
        const QByteArray from = QFile::encodeName(path + QLatin1String(journal));
        std::rename(from.constData(), QFile::encodeName(bad + QLatin1String(journal)).constData());
    }
    return bad;
}

} // namespace pelko::storeguard
