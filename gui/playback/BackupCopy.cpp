#include "gui/playback/BackupCopy.h"
#include "platform/fileguard/FileGuard.h"

#include "platform/privatefiles/PrivateFiles.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>

namespace backupcopy {
namespace {

bool copyDatabase(const QString& source, const QString& target)
{
    const QString temporary = target + QStringLiteral(".part");
    QFile::remove(temporary);
    // SQLite writes into an empty file that is there already, and keeps its owner-only mode.
    if (!pelko::makePrivateFile(temporary))
        return false;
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
    return pelko::copyPrivateFile(source, target);
}

} // namespace backupcopy
