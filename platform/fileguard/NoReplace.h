#pragma once
// A file moved to a new name without ever replacing a file of that name. Header only, below every
// layer: the library's downloads and the program's crash dumps use this one copy.
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::fileguard {

namespace detail {

// How a file system refuses the no-replace rename (NTFS through ntfs-3g, exFAT and NFS: EINVAL).
inline bool renameFlagRefused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// How a file system refuses a second name (exFAT: EPERM).
inline bool linkRefused(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// Moves from to to over a placeholder of its own: to is made, empty and exclusively, and the file
// is renamed over it only while it is still that placeholder; the placeholder goes again when the
// rename fails. False with errno set (EEXIST when the name is taken).
inline bool moveOverPlaceholder(const char* from, const char* to)
{
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat made
    {
    };
    const bool opened = ::fstat(fd, &made) == 0;
    ::close(fd);
    const auto stillMade = [&] {
        struct stat named
        {
        };
        return opened && ::lstat(to, &named) == 0 && named.st_dev == made.st_dev &&
               named.st_ino == made.st_ino && S_ISREG(named.st_mode) && named.st_size == 0;
    };
    if (!stillMade()) {
        errno = EEXIST;
        return false;
    }
    if (::rename(from, to) == 0)
        return true;
    const int error = errno;
    if (stillMade())
        ::unlink(to);
    errno = error;
    return false;
}

} // namespace detail

// Moves from to to unless a file has that name; false with errno set otherwise (EEXIST when the
// name is taken). Where the file system has no no-replace rename, the file takes its second name
// by a hard link, which fails on a taken name as the rename would, and then loses its first; where
// it has no hard links either (exFAT), it is renamed over a placeholder it made at the name. There
// is no look first, so a file that appears meanwhile is never replaced, and errno names the step
// that failed, not a refusal that only chose the way. Only async-signal-safe system calls: a crash
// handler uses it too.
inline bool moveWithoutReplacing(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (!detail::renameFlagRefused(errno))
        return false;
    if (::link(from, to) == 0) {
        ::unlink(from);
        return true;
    }
    if (!detail::linkRefused(errno))
        return false;
    return detail::moveOverPlaceholder(from, to);
}

} // namespace pelko::fileguard
