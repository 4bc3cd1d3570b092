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
// A download whose data is whole but could not be given its final name stays where it was written
// and is made read-only (keepWritten): the clean-up takes only files their owner can still write
// for unfinished ones, so that the data is there until the user moves it.
//
// Header only, below every layer: the library and the program use this one copy.
#include "platform/sweep/Sweep.h"

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::downloadfolder {

inline constexpr char kMarkerName[] = ".pelko-download-folder";
// A marker is a line of text; anything longer is no marker of the library's.
inline constexpr int kMarkerBytes = 256;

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
    std::snprintf(text, sizeof text, "pelko download folder %u:%u %llu %u %lld.%09u\n", info.stx_dev_major,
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
    return n > 0 && !expected.isEmpty() && QByteArray(text, int(n)) == expected;
}

// Whether a download's file is one whose data the library kept whole in place (read-only).
inline bool isKeptWritten(const struct stat& file)
{
    return (file.st_mode & S_IWUSR) == 0;
}

// Keeps the whole data of a download at path where it is: the file becomes read-only, which the
// clean-up of unfinished downloads passes by. False when it could not be marked.
inline bool keepWritten(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const bool kept =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, info.st_mode & 07555) == 0;
    ::close(fd);
    return kept;
}

} // namespace pelko::downloadfolder
