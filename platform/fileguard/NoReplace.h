#pragma once
// A file moved to a new name without ever replacing a file of that name. Header only, below every
// layer: the library's downloads and the program's crash dumps use this one copy.
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace pelko::fileguard {

// Moves from to to unless a file has that name; false with errno set otherwise (EEXIST when the
// name is taken). Where the file system has no no-replace rename, the file takes its second name
// by a hard link, which fails on a taken name as the rename would, and then loses its first: there
// is no look first, so a file that appears meanwhile is never replaced. Only async-signal-safe
// system calls: a crash handler uses it too.
inline bool moveWithoutReplacing(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from, to) != 0)
        return false;
    ::unlink(from);
    return true;
}

} // namespace pelko::fileguard
