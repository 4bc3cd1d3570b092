#include "gui/playback/BackupCopy.h"
#include "platform/backupfolder/BackupFolder.h"
#include "platform/fileguard/FileGuard.h"

#include "platform/privatefiles/PrivateFiles.h"
#include "platform/sweep/Sweep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backupcopy {
namespace {

// The backup's copies run in a library of their own, below the program's core and its category.
Q_LOGGING_CATEGORY(lcBackupCopy, "tarvo.backup", QtInfoMsg)

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Removes a temporary a copy left beside its target, walked down from the target's folder.
void removeTemporary(const QString& temporary)
{
    pelko::sweep::Root(QFile::encodeName(QFileInfo(temporary).path()).toStdString())
        .removeFile(QFile::encodeName(nameOf(temporary)).toStdString(), pelko::sweep::Take::OwnFile);
}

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
        pelko::sweep::Root(QFile::encodeName(QFileInfo(temporary).path()).toStdString())
            .removeFile(QFile::encodeName(nameOf(temporary)).toStdString(), pelko::sweep::Take::OwnFile);
    return done;
}

// Whether name is a temporary (or its database journal) that a copy of an entry in scope leaves
// when it does not end.
bool isTemporaryOf(const QString& prefix, const QString& name, const QSet<QString>& scope)
{
    const QString entry = pelko::backupfolder::leftoverEntry(prefix, name);
    return !entry.isEmpty() && scope.contains(entry);
}

// The path of a removal's refusal and why the system refused it, as the backup names what it could
// not remove: "<path> (<why>)".
QString refusedPath(const pelko::sweep::Outcome& removed)
{
    return QFile::decodeName(QByteArray::fromStdString(removed.where)) + QStringLiteral(" (") +
           QString::fromStdString(removed.reason()) + QLatin1Char(')');
}

// Settles the names that removals of an earlier backup into folder (killed on their way) set aside
// and left there and in its "maps" (platform/sweep); what stays is logged with why.
void settleSetAside(const QString& folder)
{
    const pelko::sweep::Root root(QFile::encodeName(folder).toStdString());
    for (const char* relative : {"", "maps"}) {
        for (const pelko::sweep::Settled& one : root.settleAsides(relative)) {
            if (one.how == pelko::sweep::Settled::How::Stays)
                qCWarning(lcBackupCopy).noquote() << "a name a removal set aside in the backup folder stays:"
                                                  << QFile::decodeName(QByteArray::fromStdString(one.where))
                                                  << QString::fromStdString(one.why);
        }
    }
}

// Removes the entry (a name of the backup folder, or "maps/<name>") walked down from the folder:
// a link goes as a link; a link or a file system mounted on the way or at the name stays
// (platform/sweep).
bool removeEntry(const pelko::sweep::Root& root, const QString& entry, QString* failed)
{
    const pelko::sweep::Outcome removed =
        root.removeFile(QFile::encodeName(entry).toStdString(), pelko::sweep::Take::AnyEntry);
    // A folder of that name is nothing a backup wrote.
    if (removed.ok() || removed.why == pelko::sweep::Why::Folder)
        return true;
    *failed = refusedPath(removed);
    return false;
}

// Removes the temporaries of entries in scope from the backup folder's folder prefix ("" or
// "maps/"), listed as the folder is walked into from the backup folder.
bool removeTemporaries(const pelko::sweep::Root& root, const QString& prefix, const QSet<QString>& scope,
                       QString* failed)
{
    pelko::sweep::Outcome refused;
    const QString folder = prefix.endsWith(QLatin1Char('/')) ? prefix.chopped(1) : prefix;
    const int fd = root.openFolder(QFile::encodeName(folder).toStdString(), &refused);
    if (fd < 0) {
        *failed = refusedPath(refused);
        return false;
    }
    QStringList names;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        *failed = QFile::decodeName(QByteArray::fromStdString(root.path())) + QLatin1Char('/') + folder;
        return false;
    }
    while (const dirent* entry = ::readdir(listing))
        names << QFile::decodeName(entry->d_name);
    ::closedir(listing);
    for (const QString& name : names) {
        if (isTemporaryOf(prefix, name, scope) && !removeEntry(root, prefix + name, failed))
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
        removeTemporary(temporary);
        return {};
    }
    return temporary;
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
        removeTemporary(temporary);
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
    // What a removal of an earlier backup set aside and left when it was killed goes first (or gets
    // its name back).
    settleSetAside(target);
    QString failed;
    const QSet<QString> scope = earlier.allEntries() | written |
                                QSet<QString>{backupfolder::listFileName(), backupfolder::markerFileName()};
    if (!removeBackupFiles(target, {}, scope - stillTheEarlierBackups, &failed))
        return failed;
    const QString mapsTarget = target + QStringLiteral("/maps");
    // The pictures' folder is the backup folder's own: a link or a file system mounted there (the
    // user's own pictures, say) takes no copy and has no mode changed.
    const pelko::sweep::Root root(QFile::encodeName(target).toStdString());
    if (!root.makePrivateFolder("maps").ok())
        return mapsTarget;

    // Every copy is whole and on the disk under its temporary before the list names it.
    // Whose backup this is goes into the list, committed with the files: a backup that never reaches
    // its commit leaves the earlier one named as it was.
    backupfolder::BackupList next;
    next.id = id;
    next.owner = userName;
    QStringList temporaries;
    const auto dropTemporaries = [&temporaries, &root, &target] {
        for (const QString& temporary : temporaries)
            root.removeFile(QFile::encodeName(temporary.mid(target.size() + 1)).toStdString(),
                            pelko::sweep::Take::OwnFile);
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
    // Every removal walks down from the backup folder: a link or a file system mounted on the way
    // (at "maps", say) is neither followed nor entered, and stops the backup.
    const pelko::sweep::Root root(QFile::encodeName(folder).toStdString());
    if (!root.usable()) {
        *failed = refusedPath(root.refusal());
        return false;
    }
    const pelko::sweep::Entry maps = pelko::sweep::look(root.fd(), "maps");
    if (maps.found && S_ISLNK(maps.mode) && !removeEntry(root, QStringLiteral("maps"), failed))
        return false;
    for (const QString& entry : remove) {
        if (pelko::backupfolder::isBackupEntry(entry) && !removeEntry(root, entry, failed))
            return false;
    }
    if (!removeTemporaries(root, QString(), scope, failed))
        return false;
    const pelko::sweep::Entry mapsNow = pelko::sweep::look(root.fd(), "maps");
    return !mapsNow.found || (!S_ISDIR(mapsNow.mode) && !S_ISLNK(mapsNow.mode)) ||
           removeTemporaries(root, QStringLiteral("maps/"), scope, failed);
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
