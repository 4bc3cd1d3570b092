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
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backupcopy {
namespace {

// Writes a consistent copy of the SQLite database source into the file temporary (which is
// there already, empty), read-only on the source; whether the copy was written.
bool vacuumInto(const QString& source, const QString& temporary)
{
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
    return done;
}

bool copyDatabase(const QString& source, const QString& target)
{
    // SQLite writes into an empty file that is there already, and keeps its owner-only mode.
    const QString temporary = pelko::makePrivateTemporary(pelko::backupfolder::temporaryTemplate(target));
    if (temporary.isEmpty())
        return false;
    bool done = vacuumInto(source, temporary);
    if (done)
        done =
            std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
    if (!done)
        pelko::sweep::removeFile(QFile::encodeName(temporary).toStdString(), pelko::sweep::Take::OwnFile);
    return done;
}

// Whether name is a temporary (or its database journal) that a copy of an entry in scope leaves
// when it does not end.
bool isTemporaryOf(const QString& prefix, const QString& name, const QSet<QString>& scope)
{
    const QString entry = pelko::backupfolder::leftoverEntry(prefix, name);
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

// Flushes a folder's entries to the disk.
bool syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Flushes a file to the disk and gives its size and digest.
bool flushAndMeasure(const QString& path, qint64* size, QByteArray* digest)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    bool ok = ::fsync(fd) == 0;
    char chunk[65536];
    while (ok) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        hash.addData(QByteArrayView(chunk, n));
        total += n;
    }
    ok = ::close(fd) == 0 && ok;
    *size = total;
    *digest = hash.result().toHex();
    return ok;
}

// Copies source into a new temporary beside target (a name only a backup makes), flushed; the
// temporary's path, or an empty text (nothing left) when the copy failed.
QString stageCopy(const QString& source, const QString& target)
{
    const QString temporary = pelko::makePrivateTemporary(pelko::backupfolder::temporaryTemplate(target));
    if (temporary.isEmpty())
        return {};
    bool done = false;
    if (isSqliteFile(source)) {
        done = vacuumInto(source, temporary);
    } else {
        // The copy lands on the temporary: a copy of its own beside it is renamed onto it.
        done = pelko::copyPrivateFile(source, temporary, pelko::backupfolder::temporaryTemplate(target));
    }
    if (!done) {
        QFile::remove(temporary);
        return {};
    }
    return temporary;
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The regular files of folder matching the patterns (no links), in the listing's order.
QFileInfoList filesMatching(const QString& folder, const QStringList& patterns)
{
    QFileInfoList files;
    for (const QFileInfo& file :
         QDir(folder).entryInfoList(patterns, QDir::Files | QDir::NoSymLinks, QDir::NoSort)) {
        if (!file.isSymLink())
            files << file;
    }
    return files;
}

// Writes text into folder/name under a temporary only a backup makes, flushed, and renames it onto
// its name; the folder is flushed too.
bool commitFile(const QString& folder, const QString& name, const QByteArray& text)
{
    const QString path = folder + QLatin1Char('/') + name;
    const QString temporary = pelko::makePrivateTemporary(pelko::backupfolder::temporaryTemplate(path));
    if (temporary.isEmpty())
        return false;
    QFile file(temporary);
    bool done = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() &&
                file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    done = done && file.error() == QFileDevice::NoError &&
           std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
    if (!done) {
        QFile::remove(temporary);
        return false;
    }
    return syncFolder(folder);
}

// Writes the list into folder; the rename is the moment the list's backup, and its owner, are the
// folder's.
bool commitList(const QString& folder, const pelko::backupfolder::BackupList& list)
{
    return commitFile(folder, pelko::backupfolder::listFileName(), pelko::backupfolder::listText(list));
}

} // namespace

pelko::backupfolder::BackupList backupList(const QString& folder)
{
    QByteArray text;
    pelko::backupfolder::BackupList list;
    QString bad;
    const QString path = folder + QLatin1Char('/') + pelko::backupfolder::listFileName();
    if (QFileInfo(path).isSymLink() ||
        !pelko::fileguard::readRegularFile(path, pelko::backupfolder::kListBytes, &text).loaded() ||
        !pelko::backupfolder::parseList(text, &list, &bad))
        return {};
    return list;
}

QString writeBackup(const QString& userName, const QString& userDir, const QString& target, const QString& id,
                    bool* inPlace)
{
    namespace backupfolder = pelko::backupfolder;
    if (inPlace)
        *inPlace = false;
    QList<QPair<QString, QString>> sources; // entry, the user's file
    // A name the list could not hold (a line end in it) is no backup file.
    for (const QFileInfo& file : filesMatching(userDir, dataPatterns())) {
        if (backupfolder::isDataName(file.fileName()))
            sources << qMakePair(file.fileName(), file.absoluteFilePath());
    }
    for (const QFileInfo& file : filesMatching(userDir + QStringLiteral("/maps"), picturePatterns())) {
        if (backupfolder::isPictureName(file.fileName()))
            sources << qMakePair(QStringLiteral("maps/") + file.fileName(), file.absoluteFilePath());
    }
    QSet<QString> written;
    for (const auto& source : sources)
        written << source.first;
    const backupfolder::BackupList earlier = backupList(target);
    // What a backup that stopped before its list was in place left goes; the temporaries the list
    // in place names are the earlier backup's files until the new one takes its place.
    QSet<QString> stillTheEarlierBackups;
    for (const backupfolder::ListedFile& file : earlier.files) {
        if (!file.temporary.isEmpty())
            stillTheEarlierBackups << file.entry;
    }
    QString failed;
    const QSet<QString> scope = earlier.allEntries() | written |
                                QSet<QString>{backupfolder::listFileName(), backupfolder::markerFileName()};
    if (!removeBackupFiles(target, {}, scope - stillTheEarlierBackups, &failed))
        return failed;
    const QString mapsTarget = target + QStringLiteral("/maps");
    if (!pelko::makePrivateDirectories(target, {QStringLiteral("maps")}))
        return mapsTarget;

    // Every copy is whole and on the disk under its temporary before the list names it.
    // Whose backup this is goes into the list, committed with the files: a backup that never reaches
    // its commit leaves the earlier one named as it was.
    backupfolder::BackupList next;
    next.id = id;
    next.owner = userName;
    QStringList temporaries;
    const auto dropTemporaries = [&temporaries] {
        for (const QString& temporary : temporaries)
            QFile::remove(temporary);
    };
    for (const auto& [entry, source] : sources) {
        const QString copy = target + QLatin1Char('/') + entry;
        const QString temporary = stageCopy(source, copy);
        backupfolder::ListedFile file;
        file.entry = entry;
        if (!temporary.isEmpty())
            temporaries << temporary;
        if (temporary.isEmpty() || !flushAndMeasure(temporary, &file.size, &file.digest)) {
            dropTemporaries();
            return copy;
        }
        file.temporary = nameOf(temporary);
        next.files.insert(entry, file);
    }
    if (!syncFolder(target) || !syncFolder(mapsTarget)) {
        dropTemporaries();
        return target;
    }
    // The earlier backup's files the new one does not write go once it is in place (another user's
    // backup is so replaced whole).
    for (const QString& entry : earlier.allEntries() - written)
        next.files.insert(entry, backupfolder::ListedFile{entry, -1, {}, {}, true});
    // A name a copy cannot take (a folder holds it) fails the backup before it is in place: the
    // earlier one stays whole, and no temporary stays behind.
    for (const backupfolder::ListedFile& file : next.files) {
        const QFileInfo place(target + QLatin1Char('/') + file.entry);
        if (!file.retired && place.isDir() && !place.isSymLink()) {
            dropTemporaries();
            return place.filePath();
        }
    }
    const QString list = target + QLatin1Char('/') + backupfolder::listFileName();
    if (!commitList(target, next)) {
        dropTemporaries();
        return list;
    }
    // From here on the folder holds the new backup whatever fails: what follows only tidies.
    if (inPlace)
        *inPlace = true;
    // The marker, for a reader of a list without owner, names the owner the list names.
    const QString marker = target + QLatin1Char('/') + backupfolder::markerFileName();
    const bool marked = commitFile(target, backupfolder::markerFileName(), userName.toUtf8() + '\n');

    // The new backup is the folder's: its copies take their names, the earlier one's files go.
    for (backupfolder::ListedFile& file : next.files) {
        if (file.retired || file.temporary.isEmpty())
            continue;
        const QString from = target + QLatin1Char('/') + file.temporaryPath();
        const QString to = target + QLatin1Char('/') + file.entry;
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            if (failed.isEmpty())
                failed = to;
            continue;
        }
        file.temporary.clear();
    }
    if (!syncFolder(target) || !syncFolder(mapsTarget))
        return failed.isEmpty() ? target : failed;
    if (!failed.isEmpty())
        return failed;
    QSet<QString> retired;
    for (const backupfolder::ListedFile& file : next.files) {
        if (file.retired)
            retired << file.entry;
    }
    if (!removeBackupFiles(target, retired, scope, &failed))
        return failed;
    for (const QString& entry : retired)
        next.files.remove(entry);
    if (!commitList(target, next))
        return list;
    return marked ? QString() : marker;
}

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
