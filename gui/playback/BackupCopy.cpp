#include "gui/playback/BackupCopy.h"
#include "platform/fileguard/FileGuard.h"

#include "platform/privatefiles/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

// Whether name is one of a backup's kinds (matching one of the "*.<ending>" patterns, whatever the
// letter case, as the copies are listed), or a temporary that a copy of one leaves when it does not
// end: the name with ".part" (a database) or with a dot and six letters or digits (mkstemp's) after.
bool isBackupName(const QString& name, const QStringList& patterns)
{
    QStringList endings;
    for (const QString& p : patterns)
        endings << QRegularExpression::escape(p.mid(2));
    const QString kinds = endings.join(QLatin1Char('|'));
    const QRegularExpression pattern(QStringLiteral("^.+\\.(%1)(\\.part|\\.[A-Za-z0-9]{6})?$").arg(kinds),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

bool removeMatching(const QString& folder, const QString& prefix, const QStringList& patterns,
                    const QSet<QString>& keep, QString* failed)
{
    // Links are listed as links (and removed as such): nothing is followed out of the folder.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!isBackupName(name, patterns) || keep.contains(prefix + name))
            continue;
        if (!QFile::remove(entry.filePath())) {
            *failed = entry.filePath();
            return false;
        }
    }
    return true;
}

} // namespace

QStringList dataPatterns()
{
    return {QStringLiteral("*.db"), QStringLiteral("*.ini"), QStringLiteral("*.xml")};
}

QStringList picturePatterns()
{
    return {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.bmp")};
}

bool removeBackupFiles(const QString& folder, const QSet<QString>& keep, QString* failed)
{
    if (!removeMatching(folder, QString(), dataPatterns(), keep, failed))
        return false;
    const QString maps = folder + QStringLiteral("/maps");
    const QFileInfo mapsInfo(maps);
    if (mapsInfo.isSymLink()) {
        if (!QFile::remove(maps)) {
            *failed = maps;
            return false;
        }
        return true;
    }
    if (!mapsInfo.isDir())
        return true;
    return removeMatching(maps, QStringLiteral("maps/"), picturePatterns(), keep, failed);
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
    return pelko::copyPrivateFile(source, target);
}

} // namespace backupcopy
