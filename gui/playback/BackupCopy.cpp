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
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// The system's error as a reason; errno 0 (a step that does not say) as the plain fact.
QString errorText(int error)
{
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("it cannot be written");
}

Failure failureAt(const QString& path, int error)
{
    return Failure{path, errorText(error)};
}

// Where and why a removal was refused, as the backup names what it could not remove.
Failure refusalOf(const pelko::sweep::Outcome& removed)
{
    return Failure{QFile::decodeName(QByteArray::fromStdString(removed.where)),
                   QString::fromStdString(removed.reason())};
}

// Removes a temporary a copy left beside its target, walked down from the target's folder.
void removeTemporary(const QString& temporary)
{
    pelko::sweep::Root(QFile::encodeName(QFileInfo(temporary).path()).toStdString())
        .removeFile(QFile::encodeName(nameOf(temporary)).toStdString(), pelko::sweep::Take::OwnFile);
}

// Writes a consistent copy of the SQLite database source into the file temporary (which is
// there already, empty), read-only on the source; an empty text when the copy was written, else
// why not as SQLite tells it.
QString vacuumInto(const QString& source, const QString& temporary)
{
    const QString connection = QStringLiteral("backup-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(source);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            bool done = query.prepare(QStringLiteral("VACUUM INTO ?"));
            query.addBindValue(temporary);
            done = done && query.exec();
            if (!done)
                why = query.lastError().databaseText();
            if (!done && why.isEmpty())
                why = QStringLiteral("the copy of the database failed");
            query.finish();
            db.close();
        } else {
            why = db.lastError().databaseText();
            if (why.isEmpty())
                why = QStringLiteral("the database cannot be opened");
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return why;
}

bool copyDatabase(const QString& source, const QString& target)
{
    // SQLite writes into an empty file that is there already, and keeps its owner-only mode.
    const QString temporary = pelko::makePrivateTemporary(pelko::backupfolder::temporaryTemplate(target));
    if (temporary.isEmpty())
        return false;
    bool done = vacuumInto(source, temporary).isEmpty();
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
// (platform/sweep). False, with where and why, when it stays.
bool removeEntry(const pelko::sweep::Root& root, const QString& entry, Failure* failed)
{
    const pelko::sweep::Outcome removed =
        root.removeFile(QFile::encodeName(entry).toStdString(), pelko::sweep::Take::AnyEntry);
    // A folder of that name is nothing a backup wrote.
    if (removed.ok() || removed.why == pelko::sweep::Why::Folder)
        return true;
    *failed = refusalOf(removed);
    return false;
}

// Removes the temporaries of entries in scope from the backup folder's folder prefix ("" or
// "maps/"), listed as the folder is walked into from the backup folder.
bool removeTemporaries(const pelko::sweep::Root& root, const QString& prefix, const QSet<QString>& scope,
                       Failure* failed)
{
    pelko::sweep::Outcome refused;
    const QString folder = prefix.endsWith(QLatin1Char('/')) ? prefix.chopped(1) : prefix;
    const int fd = root.openFolder(QFile::encodeName(folder).toStdString(), &refused);
    if (fd < 0) {
        *failed = refusalOf(refused);
        return false;
    }
    QStringList names;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        const int error = errno;
        ::close(fd);
        *failed = failureAt(
            QFile::decodeName(QByteArray::fromStdString(root.path())) + QLatin1Char('/') + folder, error);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing))
        names << QFile::decodeName(entry->d_name);
    const int listed = errno;
    ::closedir(listing);
    if (listed != 0) {
        *failed = failureAt(
            QFile::decodeName(QByteArray::fromStdString(root.path())) + QLatin1Char('/') + folder, listed);
        return false;
    }
    for (const QString& name : names) {
        if (isTemporaryOf(prefix, name, scope) && !removeEntry(root, prefix + name, failed))
            return false;
    }
    return true;
}

// Flushes a folder's entries to the disk: 0, or the system's error.
int syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    return synced != 0 ? synced : closed;
}

// Flushes a file to the disk and gives its size and digest: 0, or the system's error.
int flushAndMeasure(const QString& path, qint64* size, QByteArray* digest)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    char chunk[65536];
    while (error == 0) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        hash.addData(QByteArrayView(chunk, n));
        total += n;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    *size = total;
    *digest = hash.result().toHex();
    return error;
}

// Copies source into a new temporary beside target (a name only a backup makes), flushed; the
// temporary's path, or an empty text (nothing left, why in failed) when the copy failed.
QString stageCopy(const QString& source, const QString& target, Failure* failed)
{
    errno = 0;
    const QString temporary = pelko::makePrivateTemporary(pelko::backupfolder::temporaryTemplate(target));
    if (temporary.isEmpty()) {
        *failed = failureAt(target, errno);
        return {};
    }
    QString why;
    if (isSqliteFile(source)) {
        why = vacuumInto(source, temporary);
    } else {
        // The copy lands on the temporary: a copy of its own beside it is renamed onto it.
        errno = 0;
        if (!pelko::copyPrivateFile(source, temporary, pelko::backupfolder::temporaryTemplate(target)))
            why = errorText(errno);
    }
    if (!why.isEmpty()) {
        removeTemporary(temporary);
        *failed = Failure{target, why};
        return {};
    }
    return temporary;
}

// The regular files of folder (no links) whose names kind accepts, as entries (prefix and name) and
// paths, in the listing's order; false, with why, when the folder cannot be read to its end (a
// missing folder, missingOk, holds none).
bool filesOf(const QString& folder, const QString& prefix, bool (*kind)(const QString&), bool missingOk,
             QList<QPair<QString, QString>>* files, Failure* failed)
{
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing) {
        if ((errno == ENOENT || errno == ENOTDIR) && missingOk)
            return true;
        *failed = Failure{folder, QString::fromLocal8Bit(std::strerror(errno)), true};
        return false;
    }
    // A listing cut short would leave files out of the backup, which would still count as whole.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        struct stat info = {};
        if (!kind(name) || ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            errno = 0;
            continue;
        }
        *files << qMakePair(prefix + name, folder + QLatin1Char('/') + name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) {
        *failed = Failure{folder, QString::fromLocal8Bit(std::strerror(error)), true};
        return false;
    }
    return true;
}

// How far a file's commit got.
enum class Commit
{
    NotWritten,  // the file keeps its earlier content (or its absence)
    Unconfirmed, // renamed onto its name, but the folder's flush failed: the disk did not confirm it
    Written,     // in place and on the disk
};

// Writes text into folder/name under a temporary only a backup makes, flushed, and renames it onto
// its name; the folder is flushed too. What failed, and why, in failed.
Commit commitFile(const QString& folder, const QString& name, const QByteArray& text, Failure* failed)
{
    const QString path = folder + QLatin1Char('/') + name;
    errno = 0;
    const QString temporary = pelko::makePrivateTemporary(pelko::backupfolder::temporaryTemplate(path));
    if (temporary.isEmpty()) {
        *failed = failureAt(path, errno);
        return Commit::NotWritten;
    }
    int error = 0;
    const int fd =
        ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        error = errno != 0 ? errno : EIO;
    for (qint64 done = 0; fd >= 0 && error == 0 && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += n;
    }
    if (fd >= 0 && error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 &&
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        error = errno != 0 ? errno : EIO;
    if (error != 0) {
        removeTemporary(temporary);
        *failed = failureAt(path, error);
        return Commit::NotWritten;
    }
    // From here on the file is in place: whatever fails, nothing is undone.
    if (const int synced = syncFolder(folder)) {
        *failed = failureAt(folder, synced);
        return Commit::Unconfirmed;
    }
    return Commit::Written;
}

// Writes the list into folder; the rename is the moment the list's backup, and its owner, are the
// folder's.
Commit commitList(const QString& folder, const pelko::backupfolder::BackupList& list, Failure* failed)
{
    return commitFile(folder, pelko::backupfolder::listFileName(), pelko::backupfolder::listText(list),
                      failed);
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

Written writeBackup(const QString& userName, const QString& userDir, const QString& target, const QString& id)
{
    namespace backupfolder = pelko::backupfolder;
    Written written;
    // entry, the user's file. A name the list could not hold (a line end in it) is no backup file.
    QList<QPair<QString, QString>> sources;
    if (!filesOf(userDir, QString(), &backupfolder::isDataName, false, &sources, &written.failed) ||
        !filesOf(userDir + QStringLiteral("/maps"), QStringLiteral("maps/"), &backupfolder::isPictureName,
                 true, &sources, &written.failed))
        return written;
    QSet<QString> entries;
    for (const auto& source : sources)
        entries << source.first;
    const backupfolder::BackupList earlier = backupList(target);
    {
        // A marker that is anything but a small file of its own (a pipe would hold the backup) names
        // nobody.
        const QFileInfo markerInfo(target + QLatin1Char('/') + backupfolder::markerFileName());
        QFile marker(markerInfo.filePath());
        written.hadBackup = !earlier.owner.isEmpty() || !earlier.files.isEmpty() ||
                            (markerInfo.isFile() && !markerInfo.isSymLink() && markerInfo.size() <= 4096 &&
                             marker.open(QIODevice::ReadOnly) && !marker.read(4096).trimmed().isEmpty());
    }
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
    const QSet<QString> scope = earlier.allEntries() | entries |
                                QSet<QString>{backupfolder::listFileName(), backupfolder::markerFileName()};
    if (!removeBackupFiles(target, {}, scope - stillTheEarlierBackups, &written.failed))
        return written;
    const QString mapsTarget = target + QStringLiteral("/maps");
    // The pictures' folder is the backup folder's own: a link or a file system mounted there (the
    // user's own pictures, say) takes no copy and has no mode changed.
    const pelko::sweep::Root root(QFile::encodeName(target).toStdString());
    const pelko::sweep::Outcome maps = root.makePrivateFolder("maps");
    if (!maps.ok()) {
        written.failed = refusalOf(maps);
        return written;
    }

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
        const QString temporary = stageCopy(source, copy, &written.failed);
        if (temporary.isEmpty()) {
            dropTemporaries();
            return written;
        }
        temporaries << temporary;
        backupfolder::ListedFile file;
        file.entry = entry;
        if (const int error = flushAndMeasure(temporary, &file.size, &file.digest)) {
            written.failed = failureAt(copy, error);
            dropTemporaries();
            return written;
        }
        file.temporary = nameOf(temporary);
        next.files.insert(entry, file);
    }
    for (const QString& folder : {target, mapsTarget}) {
        if (const int error = syncFolder(folder)) {
            written.failed = failureAt(folder, error);
            dropTemporaries();
            return written;
        }
    }
    // The earlier backup's files the new one does not write go once it is in place (another user's
    // backup is so replaced whole).
    for (const QString& entry : earlier.allEntries() - entries)
        next.files.insert(entry, backupfolder::ListedFile{entry, -1, {}, {}, true});
    // A name a copy cannot take (a folder holds it) fails the backup before it is in place: the
    // earlier one stays whole, and no temporary stays behind.
    for (const backupfolder::ListedFile& file : next.files) {
        const QFileInfo place(target + QLatin1Char('/') + file.entry);
        if (!file.retired && place.isDir() && !place.isSymLink()) {
            written.failed = Failure{place.filePath(), QStringLiteral("a folder has its name")};
            dropTemporaries();
            return written;
        }
    }
    const Commit committed = commitList(target, next, &written.failed);
    if (committed == Commit::NotWritten) {
        dropTemporaries();
        return written;
    }
    // From here on the folder holds the new backup whatever fails, and nothing its list names is
    // removed: what follows only tidies.
    written.inPlace = true;
    // A disk that did not confirm the commit is not asked to do more: the list names the copies
    // where they lie, the earlier backup's files stay named as retired, and the next backup tidies.
    if (committed == Commit::Unconfirmed)
        return written;
    written.confirmed = true;
    Failure untidy;
    // The marker, for a reader of a list without owner, names the owner the list names.
    commitFile(target, backupfolder::markerFileName(), userName.toUtf8() + '\n', &untidy);

    // The new backup is the folder's: its copies take their names, the earlier one's files go.
    for (backupfolder::ListedFile& file : next.files) {
        if (file.retired || file.temporary.isEmpty())
            continue;
        const QString from = target + QLatin1Char('/') + file.temporaryPath();
        const QString to = target + QLatin1Char('/') + file.entry;
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            if (untidy.isEmpty())
                untidy = failureAt(to, errno);
            continue;
        }
        file.temporary.clear();
    }
    // Until the renames are on the disk the list names the temporaries: after a power cut the list
    // then still finds each file, under the name it lay under at that moment.
    for (const QString& folder : {target, mapsTarget}) {
        if (const int error = syncFolder(folder)) {
            written.failed = untidy.isEmpty() ? failureAt(folder, error) : untidy;
            return written;
        }
    }
    QSet<QString> retired;
    QSet<QString> stillUnderTemporaries; // a copy whose rename failed: the list names its temporary
    for (const backupfolder::ListedFile& file : next.files) {
        if (file.retired)
            retired << file.entry;
        else if (!file.temporary.isEmpty())
            stillUnderTemporaries << file.entry;
    }
    // A retired file that cannot go stays named in the list as retired, and goes with a later
    // backup; the list names no temporary that is gone.
    Failure removal;
    QSet<QString> stayed;
    if (!removeBackupFiles(target, retired, scope - stillUnderTemporaries, &removal, &stayed) &&
        untidy.isEmpty())
        untidy = removal;
    for (const QString& entry : retired - stayed)
        next.files.remove(entry);
    Failure listed;
    if (commitList(target, next, &listed) != Commit::Written && untidy.isEmpty())
        untidy = listed;
    written.failed = untidy;
    return written;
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
                       Failure* failed, QSet<QString>* stayed)
{
    // Every removal walks down from the backup folder: a link or a file system mounted on the way
    // (at "maps", say) is neither followed nor entered, and stops the backup.
    const pelko::sweep::Root root(QFile::encodeName(folder).toStdString());
    if (!root.usable()) {
        *failed = refusalOf(root.refusal());
        if (stayed)
            *stayed += remove;
        return false;
    }
    bool removed = true;
    const auto keep = [&](const Failure& why) {
        if (removed)
            *failed = why;
        removed = false;
    };
    Failure why;
    const pelko::sweep::Entry maps = pelko::sweep::look(root.fd(), "maps");
    if (maps.found && S_ISLNK(maps.mode) && !removeEntry(root, QStringLiteral("maps"), &why))
        keep(why);
    for (const QString& entry : remove) {
        if (pelko::backupfolder::isBackupEntry(entry) && !removeEntry(root, entry, &why)) {
            keep(why);
            if (stayed)
                *stayed << entry;
        }
    }
    if (!removeTemporaries(root, QString(), scope, &why))
        keep(why);
    const pelko::sweep::Entry mapsNow = pelko::sweep::look(root.fd(), "maps");
    if (mapsNow.found && (S_ISDIR(mapsNow.mode) || S_ISLNK(mapsNow.mode)) &&
        !removeTemporaries(root, QStringLiteral("maps/"), scope, &why))
        keep(why);
    return removed;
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
