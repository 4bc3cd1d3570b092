#pragma once
// The library's own folders in a user's download folder, and the files a download keeps there.
//
// A download by time is written in a folder the library makes for it alone (mkdtemp, named
// PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX and six letters or digits). Right after making it the library
// writes a marker file into it, kMarkerName, whose text names that very folder: its device, inode,
// owner and birth time. A folder of the user's that only bears the name, or a copy of one of the
// library's (a new inode), holds no marker that matches, and the program's clean-up of downloads
// that ended with their process leaves it alone.
//
// A file system that numbers its files anew at each mount (exFAT, FAT, most FUSE file systems)
// cannot name the folder by its inode from one run to the next: there the marker counts when it is
// the library's and names this user (what a copy of it would keep too; only a copy made by hand
// into the download folder, under the library's hidden name, would pass).
//
// A download whose data is whole but could not be given its final name stays where it was written
// (keepWritten): it is made read-only, as older versions left it, and a whole mark is written
// beside it, "." + its name + kWholeSuffix, naming its size, since NTFS and exFAT keep no modes
// (a chmod there changes nothing). The clean-up passes by a file that is read-only or that its
// whole mark names, so that the data is there until the user moves it.
//
// Header only, below every layer: the library and the program use this one copy.
#include "platform/sweep/Sweep.h"

#include <QByteArray>
#include <QByteArrayList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace pelko::downloadfolder {

inline constexpr char kMarkerName[] = ".pelko-download-folder";
// A marker is a line of text; anything longer is no marker of the library's.
inline constexpr int kMarkerBytes = 256;
inline constexpr char kMarkerStart[] = "pelko download folder ";
inline constexpr char kWholeSuffix[] = ".pelko-whole";
inline constexpr char kWholeStart[] = "pelko whole download ";

// Whether the file system of the open fd keeps a file's inode number from one mount to the next.
inline bool numbersLast(int fd)
{
    struct statfs info
    {
    };
    if (::fstatfs(fd, &info) != 0)
        return true;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x65735546UL: // FUSE: exfat-fuse numbers files as it meets them; ntfs-3g is told alike
    case MSDOS_SUPER_MAGIC:
    case 0x2011BAB0UL: // exFAT
        return false;
    default:
        return true;
    }
}

// The marker's text for the open folder fd: empty when the folder cannot be looked at.
inline QByteArray markerText(int folderFd)
{
    struct statx info
    {
    };
    if (::statx(folderFd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) !=
        0)
        return QByteArray();
    const bool born = (info.stx_mask & STATX_BTIME) != 0;
    char text[kMarkerBytes];
    std::snprintf(text, sizeof text, "%s%u:%u %llu %u %lld.%09u\n", kMarkerStart, info.stx_dev_major,
                  info.stx_dev_minor, static_cast<unsigned long long>(info.stx_ino), info.stx_uid,
                  born ? static_cast<long long>(info.stx_btime.tv_sec) : 0LL,
                  born ? info.stx_btime.tv_nsec : 0u);
    return QByteArray(text);
}

// Writes the marker into the open folder fd that the library has just made, and makes it lasting
// (the marker and the folder synced); false when it could not be written whole.
inline bool writeMarker(int folderFd)
{
    const QByteArray text = markerText(folderFd);
    if (text.isEmpty())
        return false;
    const int fd =
        ::openat(folderFd, kMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool kept = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!kept || ::fsync(folderFd) != 0) {
        const int error = errno;
        ::unlinkat(folderFd, kMarkerName, 0);
        errno = error;
        return false;
    }
    return true;
}

// Removes the marker of the open folder fd, as the library does before it removes the folder.
inline void removeMarker(int folderFd)
{
    sweep::removeFile(folderFd, kMarkerName, sweep::Take::OwnFile);
}

// Whether the open folder fd is one the library made: owned by this user, on the file system of
// parentFd (no mount point), and holding the library's marker, a plain file of this user with one
// link, whose text names this very folder.
inline bool isOwnFolder(int parentFd, int folderFd)
{
    struct stat parent
    {
    };
    struct stat folder
    {
    };
    if (::fstat(parentFd, &parent) != 0 || ::fstat(folderFd, &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        folder.st_dev != parent.st_dev || folder.st_uid != ::geteuid())
        return false;
    // A mount is told by its mount id: a binding of the same file system has the same device. A
    // system that tells no mount id keeps the folder.
    const sweep::Entry parentMount = sweep::look(parentFd, "");
    const sweep::Entry folderMount = sweep::look(folderFd, "");
    if (!parentMount.found || !folderMount.found || !parentMount.mountKnown || !folderMount.mountKnown ||
        folderMount.mount != parentMount.mount || folderMount.mountRoot)
        return false;
    const int fd = ::openat(folderFd, kMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat marker
    {
    };
    char text[kMarkerBytes + 1];
    ssize_t n = -1;
    if (::fstat(fd, &marker) == 0 && S_ISREG(marker.st_mode) && marker.st_nlink == 1 &&
        marker.st_uid == ::geteuid() && marker.st_dev == folder.st_dev && marker.st_size <= kMarkerBytes)
        n = ::read(fd, text, sizeof text);
    ::close(fd);
    const QByteArray expected = markerText(folderFd);
    if (n <= 0 || expected.isEmpty())
        return false;
    const QByteArray found(text, int(n));
    if (found == expected)
        return true;
    if (numbersLast(folderFd))
        return false;
    // "<start><major>:<minor> <inode> <owner> <birth>": only the owner can be told again.
    const QList<QByteArray> words = found.trimmed().mid(int(std::strlen(kMarkerStart))).split(' ');
    return found.startsWith(kMarkerStart) && found.endsWith('\n') && words.size() == 4 &&
           words[2] == QByteArray::number(folder.st_uid);
}

// The name of the whole mark of a download's file name.
inline QByteArray wholeMarkName(const QByteArray& name)
{
    return '.' + name + kWholeSuffix;
}

// Whether the file name of the open folder dirFd (looked at as file) is one whose data the library
// kept whole in place: read-only (as older versions and file systems with modes keep it), or named
// by its whole mark, a plain file of this user with one name that gives its size.
inline bool isKeptWritten(int dirFd, const QByteArray& name, const struct stat& file)
{
    if ((file.st_mode & S_IWUSR) == 0)
        return true;
    const int fd =
        ::openat(dirFd, wholeMarkName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat mark
    {
    };
    char text[kMarkerBytes + 1];
    ssize_t n = -1;
    if (::fstat(fd, &mark) == 0 && S_ISREG(mark.st_mode) && mark.st_nlink == 1 &&
        mark.st_uid == ::geteuid() && mark.st_size <= kMarkerBytes)
        n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    const QByteArray expected = kWholeStart + QByteArray::number(qlonglong(file.st_size)) + '\n';
    return QByteArray(text, int(n)) == expected;
}

// Keeps the whole data of a download at path where it is: the file becomes read-only and gets its
// whole mark, either of which the clean-up of unfinished downloads passes by. False when neither
// holds (errno says why the mark could not be written).
inline bool keepWritten(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    bool readOnly = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, info.st_mode & 07555) == 0) {
        // A file system without modes takes the chmod and keeps nothing of it.
        struct stat after
        {
        };
        readOnly = ::fstat(fd, &after) == 0 && (after.st_mode & S_IWUSR) == 0;
    }
    ::close(fd);
    if (!S_ISREG(info.st_mode))
        return false;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const QByteArray mark = folder + '/' + wholeMarkName(path.mid(slash + 1));
    const QByteArray text = kWholeStart + QByteArray::number(qlonglong(info.st_size)) + '\n';
    const int out = ::open(mark.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444);
    bool marked = false;
    if (out >= 0) {
        marked =
            ::write(out, text.constData(), size_t(text.size())) == ssize_t(text.size()) && ::fsync(out) == 0;
        const int error = errno;
        ::close(out);
        if (!marked)
            ::unlink(mark.constData());
        errno = error;
    }
    return readOnly || marked;
}

} // namespace pelko::downloadfolder
