#include "platform/sweep/Sweep.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace pelko::sweep {
namespace {

// Where the kernel gives no mount id with statx (before Linux 5.8) the open name's fdinfo has it.
uint64_t mountIdFromFdInfo(int dirFd, const char* name)
{
    const int fd = *name ? ::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC) : ::dup(dirFd);
    if (fd < 0)
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
    uint64_t id = 0;
    if (std::FILE* info = std::fopen(path, "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, info)) {
            if (std::strncmp(line, "mnt_id:", 7) == 0) {
                id = std::strtoull(line + 7, nullptr, 10);
                break;
            }
        }
        std::fclose(info);
    }
    ::close(fd);
    return id;
}

bool sameFile(const Entry& a, const Entry& b)
{
    return a.device == b.device && a.inode == b.inode;
}

Outcome outcome(Why why, const std::string& where, int error = 0)
{
    Outcome out;
    out.why = why;
    out.where = where;
    out.error = error;
    return out;
}

// An open folder, closed when it goes.
struct Folder
{
    int fd = -1;
    explicit Folder(int f) : fd(f) {}
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

// The names in the open folder fd, without "." and "..".
bool namesIn(int fd, std::vector<std::string>* names)
{
    const int listFd = ::dup(fd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->push_back(entry->d_name);
    }
    const bool read = errno == 0;
    ::closedir(dir);
    return read;
}

// Opens the folder name of parentFd, when it is the one looked at and lies on mount.
int openFolderOn(int parentFd, const std::string& name, const Entry& looked, uint64_t mount)
{
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const Entry opened = look(fd, "");
    if (!opened.found || !sameFile(opened, looked) || opened.mount != mount || opened.mountRoot) {
        ::close(fd);
        errno = EXDEV;
        return -1;
    }
    return fd;
}

// What a walk over a folder does with what it finds.
enum class Walk
{
    Survey, // only looks: nothing is changed
    Remove, // removes each name once what lies below it is gone
};

// Walks the folder fd, never entering another mount. A mount, or a name that cannot be looked
// at, stops the walk; with Walk::Remove each name is removed on the way back up.
Outcome walk(int fd, const std::string& where, uint64_t mount, Walk how)
{
    std::vector<std::string> names;
    if (!namesIn(fd, &names))
        return outcome(Why::Failed, where, errno);
    for (const std::string& name : names) {
        const std::string path = where + "/" + name;
        const Entry entry = look(fd, name.c_str());
        if (!entry.found) {
            if (entry.error == ENOENT)
                continue;
            return outcome(Why::Failed, path, entry.error);
        }
        if (entry.mount != mount || entry.mountRoot)
            return outcome(Why::MountInside, path);
        if (S_ISDIR(entry.mode)) {
            Folder inside(openFolderOn(fd, name, entry, mount));
            if (inside.fd < 0)
                return outcome(errno == EXDEV ? Why::MountInside : Why::Failed, path, errno);
            const Outcome below = walk(inside.fd, path, mount, how);
            if (!below.ok())
                return below;
        }
        if (how == Walk::Remove &&
            ::unlinkat(fd, name.c_str(), S_ISDIR(entry.mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            return outcome(errno == EBUSY ? Why::Mount : Why::Failed, path, errno);
    }
    return outcome(Why::Removed, where);
}

bool validName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The folder a path lies in and its last name; false when the path has no last name.
bool split(const std::string& path, std::string* folder, std::string* name)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    *folder = slash == std::string::npos ? std::string(".")
              : slash == 0               ? std::string("/")
                                         : trimmed.substr(0, slash);
    *name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    return validName(*name);
}

} // namespace

std::string Outcome::reason() const
{
    switch (why) {
    case Why::Removed:
        return "removed";
    case Why::Absent:
        return "nothing there";
    case Why::Link:
        return "a symbolic link, which is not followed";
    case Why::Mount:
        return "a file system is mounted there";
    case Why::MountInside:
        return "a file system is mounted inside";
    case Why::Folder:
        return "a folder";
    case Why::NotFolder:
        return "not a folder";
    case Why::NotRegular:
        return "not a regular file";
    case Why::SeveralNames:
        return "a file of more than one name";
    case Why::OtherUser:
        return "a file of another user";
    case Why::Changed:
        return "replaced while it was looked at";
    case Why::Failed:
        break;
    }
    return error != 0 ? std::string(std::strerror(error)) : std::string("cannot be removed");
}

std::string Outcome::text() const
{
    return where + ": " + reason();
}

Entry look(int dirFd, const char* name)
{
    Entry entry;
    struct statx info
    {
    };
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &info) != 0) {
        entry.error = errno;
        return entry;
    }
    entry.found = true;
    entry.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    entry.inode = ino_t(info.stx_ino);
    entry.mode = info.stx_mode;
    entry.owner = info.stx_uid;
    entry.links = info.stx_nlink;
    entry.mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : mountIdFromFdInfo(dirFd, name);
    entry.mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return entry;
}

bool isMountPoint(int dirFd, const char* name)
{
    const Entry folder = look(dirFd, "");
    const Entry entry = look(dirFd, name);
    return folder.found && entry.found && (entry.mount != folder.mount || entry.mountRoot);
}

bool isMountPoint(const std::string& path)
{
    std::string folder;
    std::string name;
    if (!split(path, &folder, &name))
        return false;
    Folder parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return parent.fd >= 0 && isMountPoint(parent.fd, name.c_str());
}

Outcome removeFile(int dirFd, const std::string& name, Take take, const Entry* expected)
{
    if (!validName(name))
        return outcome(Why::Failed, name, EINVAL);
    const Entry folder = look(dirFd, "");
    if (!folder.found)
        return outcome(Why::Failed, name, folder.error);
    const Entry entry = look(dirFd, name.c_str());
    if (!entry.found)
        return entry.error == ENOENT ? outcome(Why::Absent, name) : outcome(Why::Failed, name, entry.error);
    if (entry.mount != folder.mount || entry.mountRoot)
        return outcome(Why::Mount, name);
    if (expected && !sameFile(entry, *expected))
        return outcome(Why::Changed, name);
    if (S_ISDIR(entry.mode))
        return outcome(Why::Folder, name);
    if (take == Take::OwnFile) {
        if (S_ISLNK(entry.mode))
            return outcome(Why::Link, name);
        if (!S_ISREG(entry.mode))
            return outcome(Why::NotRegular, name);
        if (entry.links != 1)
            return outcome(Why::SeveralNames, name);
        if (entry.owner != ::geteuid())
            return outcome(Why::OtherUser, name);
    }
    // Looked at once more right before it goes: the name must still lead to what was checked.
    const Entry still = look(dirFd, name.c_str());
    if (!still.found || !sameFile(still, entry) || still.mount != entry.mount || still.mode != entry.mode)
        return outcome(Why::Changed, name);
    if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
        if (errno == ENOENT)
            return outcome(Why::Absent, name);
        return outcome(errno == EBUSY ? Why::Mount : Why::Failed, name, errno);
    }
    return outcome(Why::Removed, name);
}

Outcome removeFile(const std::string& path, Take take)
{
    std::string folder;
    std::string name;
    if (!split(path, &folder, &name))
        return outcome(Why::Failed, path, EINVAL);
    Folder parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0)
        return outcome(errno == ENOENT ? Why::Absent : Why::Failed, path, errno);
    Outcome out = removeFile(parent.fd, name, take);
    out.where = path;
    return out;
}

// The folder name of dirFd as removeFolder and removeTree take it; ok() when it may go (*top is
// then what was looked at).
Outcome lookAtFolder(int dirFd, const std::string& name, const Entry* expected, Entry* top)
{
    if (!validName(name))
        return outcome(Why::Failed, name, EINVAL);
    const Entry parent = look(dirFd, "");
    if (!parent.found)
        return outcome(Why::Failed, name, parent.error);
    *top = look(dirFd, name.c_str());
    if (!top->found)
        return top->error == ENOENT ? outcome(Why::Absent, name) : outcome(Why::Failed, name, top->error);
    if (top->mount != parent.mount || top->mountRoot)
        return outcome(Why::Mount, name);
    if (S_ISLNK(top->mode))
        return outcome(Why::Link, name);
    if (!S_ISDIR(top->mode))
        return outcome(Why::NotFolder, name);
    if (expected && !sameFile(*top, *expected))
        return outcome(Why::Changed, name);
    return outcome(Why::Removed, name);
}

Outcome removeFolder(int dirFd, const std::string& name, const Entry* expected)
{
    Entry top;
    const Outcome looked = lookAtFolder(dirFd, name, expected, &top);
    if (!looked.ok() || looked.why == Why::Absent)
        return looked;
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
        return outcome(errno == EBUSY ? Why::Mount : Why::Failed, name, errno);
    return outcome(Why::Removed, name);
}

Outcome removeTree(int dirFd, const std::string& name, const Entry* expected)
{
    Entry top;
    const Outcome checked = lookAtFolder(dirFd, name, expected, &top);
    if (!checked.ok() || checked.why == Why::Absent)
        return checked;
    Folder folder(openFolderOn(dirFd, name, top, top.mount));
    if (folder.fd < 0)
        return outcome(errno == EXDEV ? Why::Changed : Why::Failed, name, errno);
    // All or nothing: a mount anywhere inside keeps the whole folder as it is.
    const Outcome looked = walk(folder.fd, name, top.mount, Walk::Survey);
    if (!looked.ok())
        return looked;
    const Outcome emptied = walk(folder.fd, name, top.mount, Walk::Remove);
    if (!emptied.ok())
        return emptied;
    const Entry still = look(dirFd, name.c_str());
    if (!still.found || !sameFile(still, top) || still.mount != top.mount)
        return outcome(Why::Changed, name);
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
        return outcome(errno == EBUSY ? Why::Mount : Why::Failed, name, errno);
    return outcome(Why::Removed, name);
}

Outcome removeTree(const std::string& path, const Entry* expected)
{
    std::string folder;
    std::string name;
    if (!split(path, &folder, &name))
        return outcome(Why::Failed, path, EINVAL);
    Folder parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0)
        return outcome(errno == ENOENT ? Why::Absent : Why::Failed, path, errno);
    Outcome out = removeTree(parent.fd, name, expected);
    // Where, as a path: what lies below the name given lies below the folder given.
    out.where = (folder == "/" ? folder : folder + "/") + out.where;
    return out;
}

} // namespace pelko::sweep
