#include "gui/app/UnfinishedDownloads.h"

#include "PelkoClient.h"
#include "gui/app/AppLog.h"
#include "gui/app/ProgramLog.h"
#include "platform/fileguard/DownloadFolder.h"
#include "platform/sweep/Sweep.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The library numbers a download's name from 2 up to this when the name is taken.
constexpr int kMaxNumberedName = 1000;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file looked at, for the removal to take that file only.
pelko::sweep::Entry expectedFile(const struct stat& info)
{
    pelko::sweep::Entry entry;
    entry.found = true;
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    return entry;
}

// What stays of an unfinished download, and why: "<name>: <reason>".
void noteStays(QStringList* stays, const QByteArray& name, const std::string& reason)
{
    const QString line = QFile::decodeName(name) + QStringLiteral(": ") + QString::fromStdString(reason);
    qCInfo(lcTarvo).noquote() << "an unfinished download stays:" << line;
    if (stays)
        stays->append(line);
}

// Removes the plain file name of dirFd, when it is still the file looked at (platform/sweep: a file
// of this user with one name, on the folder's mount, no link followed). shownAs names it for stays.
bool removeDownloadFile(int dirFd, const QByteArray& name, const struct stat& looked,
                        const QByteArray& shownAs, QStringList* stays)
{
    const pelko::sweep::Entry expected = expectedFile(looked);
    const pelko::sweep::Outcome gone =
        pelko::sweep::removeFile(dirFd, name.toStdString(), pelko::sweep::Take::OwnFile, &expected);
    if (gone.why != pelko::sweep::Why::Removed && gone.why != pelko::sweep::Why::Absent)
        noteStays(stays, shownAs, gone.reason());
    return gone.why == pelko::sweep::Why::Removed;
}

// The names that removals of an earlier run set aside in the open folder fd (named name in the
// download folder, "" for itself) and left there (platform/sweep): settled, and what stays told.
void settleAsides(int fd, const QByteArray& name, QStringList* stays)
{
    const std::string where = name.isEmpty() ? std::string(".") : name.toStdString();
    for (const pelko::sweep::Settled& one : pelko::sweep::settleAsides(fd, where)) {
        QByteArray shown = QByteArray::fromStdString(one.where);
        if (shown.startsWith("./"))
            shown = shown.mid(2);
        if (one.how == pelko::sweep::Settled::How::Stays)
            noteStays(stays, shown, one.why);
        else
            qCInfo(lcTarvo).noquote()
                << "a name a removal set aside was settled:" << QFile::decodeName(shown);
    }
}

} // namespace

bool isDownloadPartName(const QByteArray& name)
{
    static const QByteArray suffix = QByteArrayLiteral(".h264" PELKO_DOWNLOAD_PART_SUFFIX);
    if (!name.endsWith(suffix))
        return false;
    // Byte for byte: a device name in any code page is matched as it was written.
    static const QRegularExpression form(
        QStringLiteral("^(.*)_([1-9][0-9]*)_([0-9]{14})(?:_([1-9][0-9]*))?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(name.chopped(suffix.size())));
    if (!match.hasMatch())
        return false;
    // The device name never starts with a dot and holds no separator or control character: the
    // library puts '_' in their place.
    const QString device = match.captured(1);
    if (device.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : device) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == '\\')
            return false;
    }
    if (!QDateTime::fromString(match.captured(3), QStringLiteral("yyyyMMddhhmmss")).isValid())
        return false;
    if (match.hasCaptured(4)) {
        const int n = match.captured(4).toInt();
        if (n < 2 || n > kMaxNumberedName)
            return false;
    }
    return true;
}

bool isSpanFolderName(const QByteArray& name)
{
    static const QByteArray prefix = QByteArrayLiteral(PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX);
    if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
        return false;
    for (qsizetype n = prefix.size(); n < name.size(); ++n) {
        const char c = name[n];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

namespace {

// Empties and removes the span folder name of dirFd when the library made it and no running
// download holds it: the plain files the download wrote go (never through a link, never on another
// file system, never a file another name also has, never whole data the library kept read-only),
// then the marker and the folder. A folder with anything else in it stays as it is. The names of
// what went, "<folder>/<file>".
QStringList removeSpanFolder(int dirFd, const QByteArray& name, QStringList* stays)
{
    namespace folders = pelko::downloadfolder;
    QStringList removed;
    struct stat named
    {
    };
    if (::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode))
        return removed;
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return removed;
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !sameFile(opened, named) || !folders::isOwnFolder(dirFd, fd) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return removed;
    }
    settleAsides(fd, name, stays);
    const int listFd = ::dup(fd);
    DIR* inside = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!inside) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(fd);
        return removed;
    }
    ::rewinddir(inside);
    bool othersStay = false;
    while (const dirent* entry = ::readdir(inside)) {
        const QByteArray file(entry->d_name);
        if (file == "." || file == ".." || file == folders::kMarkerName)
            continue;
        struct stat info
        {
        };
        const bool written = ::fstatat(fd, file.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISREG(info.st_mode) && !folders::isKeptWritten(fd, file, info) &&
                             !file.endsWith(folders::kWholeSuffix);
        if (written && removeDownloadFile(fd, file, info, name + '/' + file, stays))
            removed << QFile::decodeName(name + '/' + file);
        else
            othersStay = true;
    }
    ::closedir(inside);
    struct stat still
    {
    };
    if (!othersStay && ::fstatat(dirFd, name.constData(), &still, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(still, opened)) {
        folders::removeMarker(fd);
        const pelko::sweep::Entry expected = expectedFile(opened);
        const pelko::sweep::Outcome gone = pelko::sweep::removeFolder(dirFd, name.toStdString(), &expected);
        if (gone.why == pelko::sweep::Why::Removed && removed.isEmpty())
            removed << QFile::decodeName(name);
        else if (!gone.ok())
            noteStays(stays, name, gone.reason());
    }
    ::close(fd);
    return removed;
}

} // namespace

QStringList removeUnfinishedDownloads(const QString& folder, QStringList* stays)
{
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    // The folder itself is the one the user chose, wherever it lies; what is in it is looked at
    // where it is, never through a link.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return removed;
    // What a removal of an earlier run left set aside goes first: a part file it was taking.
    settleAsides(dirFd, QByteArray(), stays);
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return removed;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (isSpanFolderName(name)) {
            removed << removeSpanFolder(dirFd, name, stays);
            continue;
        }
        // A whole mark whose file the user has moved away is left of nothing.
        if (name.startsWith('.') && name.endsWith(pelko::downloadfolder::kWholeSuffix)) {
            const QByteArray file =
                name.mid(1, name.size() - 1 - qsizetype(std::strlen(pelko::downloadfolder::kWholeSuffix)));
            struct stat info
            {
            };
            if (isDownloadPartName(file) &&
                ::fstatat(dirFd, file.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                pelko::sweep::removeFile(dirFd, name.toStdString(), pelko::sweep::Take::OwnFile);
            continue;
        }
        if (!isDownloadPartName(name))
            continue;
        struct stat named
        {
        };
        if (::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            pelko::downloadfolder::isKeptWritten(dirFd, name, named))
            continue;
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened
        {
        };
        struct stat still
        {
        };
        // A running download holds its part file locked; the lock is the file's, so it is looked
        // at on the file the name still has.
        if (::fstat(fd, &opened) == 0 && sameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, name.constData(), &still, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(still, opened) &&
            removeDownloadFile(dirFd, name, opened, name, stays))
            removed << QFile::decodeName(name);
        ::close(fd);
    }
    ::closedir(dir);
    removed.sort();
    return removed;
}

void clearUnfinishedDownloads(const QString& folder)
{
    QStringList stays;
    for (const QString& name : removeUnfinishedDownloads(folder, &stays)) {
        qCInfo(lcTarvo).noquote() << "removed the unfinished download" << folder + QLatin1Char('/') + name;
        queueProgramLog(programWarningRecord(
            QCoreApplication::translate("UnfinishedDownloads", "Unfinished download removed: %1").arg(name)));
    }
    for (const QString& line : std::as_const(stays)) {
        qCWarning(lcTarvo).noquote() << "an unfinished download could not be removed:" << folder << line;
        queueProgramLog(programWarningRecord(
            QCoreApplication::translate("UnfinishedDownloads", "Unfinished download not removed: %1")
                .arg(line)));
    }
}
