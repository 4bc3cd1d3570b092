#include "gui/playback/BackupCopy.h"
#include "platform/backupfolder/BackupFolder.h"
#include "platform/fileguard/FileGuard.h"

#include "platform/privatefiles/PrivateFiles.h"
#include "platform/sweep/Sweep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>

namespace backupcopy {
namespace {

bool copyDatabase(const QString& source, const QString& target)
{
    // SQLite writes into an empty file that is there already, and keeps its owner-only mode.
    const QString temporary = pelko::makePrivateTemporary(pelko::backupfolder::temporaryTemplate(target));
    if (temporary.isEmpty())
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
        pelko::sweep::removeFile(QFile::encodeName(temporary).toStdString(), pelko::sweep::Take::OwnFile);
    return done;
}

// Whether name is a temporary that a copy of an entry in scope leaves when it does not end.
bool isTemporaryOf(const QString& prefix, const QString& name, const QSet<QString>& scope)
{
    const QString entry = pelko::backupfolder::temporaryEntry(prefix, name);
    return !entry.isEmpty() && scope.contains(entry);
}

bool removeEntry(const QString& path, QString* failed)
{
    const QFileInfo entry(path);
    if (!entry.exists() && !entry.isSymLink())
        return true;
    // A folder of that name is nothing a backup wrote.
    if (entry.isDir() && !entry.isSymLink())
        return true;
    // A link goes as a link; a file system mounted at the name stays (platform/sweep).
    const pelko::sweep::Outcome removed =
        pelko::sweep::removeFile(QFile::encodeName(path).toStdString(), pelko::sweep::Take::AnyEntry);
    if (removed.ok())
        return true;
    *failed = path;
    return false;
}

bool removeTemporaries(const QString& folder, const QString& prefix, const QSet<QString>& scope,
                       QString* failed)
{
    // Links are listed as links (and removed as such): nothing is followed out of the folder.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (isTemporaryOf(prefix, entry.fileName(), scope) && !removeEntry(entry.filePath(), failed))
            return false;
    }
    return true;
}

} // namespace

QStringList dataPatterns()
{
    return pelko::backupfolder::dataPatterns();
}

QStringList picturePatterns()
{
    return pelko::backupfolder::picturePatterns();
}

bool removeBackupFiles(const QString& folder, const QSet<QString>& remove, const QSet<QString>& scope,
                       QString* failed)
{
    const QString maps = folder + QStringLiteral("/maps");
    const QFileInfo mapsInfo(maps);
    if (mapsInfo.isSymLink() &&
        !pelko::sweep::removeFile(QFile::encodeName(maps).toStdString(), pelko::sweep::Take::AnyEntry).ok()) {
        *failed = maps;
        return false;
    }
    for (const QString& entry : remove) {
        if (pelko::backupfolder::isBackupEntry(entry) &&
            !removeEntry(folder + QLatin1Char('/') + entry, failed))
            return false;
    }
    if (!removeTemporaries(folder, QString(), scope, failed))
        return false;
    return !QFileInfo(maps).isDir() || removeTemporaries(maps, QStringLiteral("maps/"), scope, failed);
}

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
    return pelko::copyPrivateFile(source, target, pelko::backupfolder::temporaryTemplate(target));
}

} // namespace backupcopy
