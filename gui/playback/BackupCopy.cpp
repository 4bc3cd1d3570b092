#include "gui/playback/BackupCopy.h"
#include "platform/fileguard/FileGuard.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>

namespace backupcopy {
namespace {

bool copyBytes(const QString& source, const QString& target)
{
    QFile in;
    if (!pelko::fileguard::openForReading(&in, source, pelko::fileguard::kAnySize).loaded())
        return false;
    QSaveFile out(target); // a temporary beside the target, renamed on commit
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false; // the temporary is removed with out
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    return out.commit();
}

bool copyDatabase(const QString& source, const QString& target)
{
    const QString temporary = target + QStringLiteral(".part");
    QFile::remove(temporary);
    const QString connection = QStringLiteral("backup-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(source);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            done = query.prepare(QStringLiteral("VACUUM INTO ?"));
            query.addBindValue(temporary);
            done = done && query.exec();
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (done)
        done =
            std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
    if (!done)
        QFile::remove(temporary);
    return done;
}

} // namespace

bool isSqliteFile(const QString& path)
{
    QFile file;
    return pelko::fileguard::openForReading(&file, path, pelko::fileguard::kAnySize).loaded() &&
           file.read(16) == QByteArray("SQLite format 3", 16);
}

bool copyWhole(const QString& source, const QString& target)
{
    if (isSqliteFile(source))
        return copyDatabase(source, target);
    return copyBytes(source, target);
}

} // namespace backupcopy
