#include "platform/sweep/Sweep.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace pelko::sweep {
namespace {

// Where the mount ids come from. PELKO_SWEEP_MOUNT_ID stands in for an older kernel in the tests:
// "fdinfo" as one whose statx gives no mount id (before Linux 5.8), "none" as one that tells it
// nowhere.
enum class MountIdSource
{
    Statx,
    FdInfo,
    None,
};

MountIdSource mountIdSource()
{
    const char* given = std::getenv("PELKO_SWEEP_MOUNT_ID");
    if (given && std::strcmp(given, "fdinfo") == 0)
        return MountIdSource::FdInfo;
    if (given && std::strcmp(given, "none") == 0)
        return MountIdSource::None;
    return MountIdSource::Statx;
}

// Where the kernel gives no mount id with statx the open name's fdinfo has it; false when it
// cannot be read there either.
bool mountIdFromFdInfo(int dirFd, const char* name, uint64_t* id)
{
    if (mountIdSource() == MountIdSource::None)
        return false;
    const int fd = *name ? ::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC) : ::dup(dirFd);
    if (fd < 0)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
    bool found = false;
    if (std::FILE* info = std::fopen(path, "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, info)) {
            if (std::strncmp(line, "mnt_id:", 7) == 0) {
                char* end = nullptr;
                *id = std::strtoull(line + 7, &end, 10);
                found = end != line + 7;
                break;
            }
        }
        std::fclose(info);
    }
    ::close(fd);
    return found;
}

// Whether entry lies on mount (both ids told by the system) and is no mount's root: the outcome
// that refuses it otherwise, Why::Removed when it may go on.
Why onMount(const Entry& entry, const Entry& folder)
{
    if (!entry.mountKnown || !folder.mountKnown)
        return Why::MountUnknown;
    if (entry.mount != folder.mount || entry.mountRoot)
        return Why::Mount;
    return Why::Removed;
}

bool sameFile(const Entry& a, const Entry& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// The same file, as it was looked at: also its names, kind, owner and mount.
bool sameEntry(const Entry& a, const Entry& b)
{
    return sameFile(a, b) && a.links == b.links && a.mode == b.mode && a.owner == b.owner && a.mountKnown &&
           b.mountKnown && a.mount == b.mount && a.mountRoot == b.mountRoot;
}

// Where the tests stand in for a file system that refuses RENAME_NOREPLACE everywhere:
// PELKO_SWEEP_RENAME=plain.
bool plainRenamesOnly()
{
    const char* given = std::getenv("PELKO_SWEEP_RENAME");
    return given && std::strcmp(given, "plain") == 0;
}

// How a file system refuses the rename flag: NTFS through ntfs-3g, exFAT and NFS answer EINVAL.
bool flagRefused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The mounts that refused RENAME_NOREPLACE in this process, so that it is not asked again on every
// removal there. A mount id used again by a later mount that has the flag only costs that mount
// the way without it, which keeps the same guarantees. Lock-free: a few slots, the oldest given up.
class RefusingMounts
{
public:
    bool has(const Entry& folder) const
    {
        if (!folder.mountKnown)
            return false;
        for (const auto& slot : m_slots) {
            if (slot.load(std::memory_order_relaxed) == folder.mount + 1)
                return true;
        }
        return false;
    }
    void add(const Entry& folder)
    {
        if (!folder.mountKnown || has(folder))
            return;
        m_slots[m_next.fetch_add(1, std::memory_order_relaxed) % kSlots].store(folder.mount + 1,
                                                                               std::memory_order_relaxed);
    }

private:
    static constexpr unsigned kSlots = 16;
    std::atomic<uint64_t> m_slots[kSlots] = {};
    std::atomic<unsigned> m_next{0};
};

RefusingMounts& refusingMounts()
{
    static RefusingMounts mounts;
    return mounts;
}

// Renames from to to in dirFd with RENAME_NOREPLACE, unless the folder's file system is known to
// refuse the flag. 1 done, 0 refused by the system for its own reason (errno), -1 the flag is not
// taken there (tried, or known).
int renameWithFlag(int dirFd, const char* from, const char* to, const Entry& folder)
{
    if (plainRenamesOnly() || refusingMounts().has(folder))
        return -1;
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0)
        return 1;
    if (!flagRefused(errno))
        return 0;
    refusingMounts().add(folder);
    return -1;
}

// The aside name for name: ".sweep-<pid>-<count>-<12 random hex digits>-<name>", the name cut
// only where the whole would not fit a file name.
std::string asideName(const std::string& name)
{
    static std::atomic<unsigned> counter{0};
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
        std::memset(random, 0, sizeof random);
    char tag[64];
    std::snprintf(tag, sizeof tag, "%s%d-%u-%02x%02x%02x%02x%02x%02x-", kAsidePrefix, int(::getpid()),
                  counter.fetch_add(1), random[0], random[1], random[2], random[3], random[4], random[5]);
    const size_t room = NAME_MAX - std::strlen(tag);
    return std::string(tag) + name.substr(0, room);
}

// Renames the entry name of dirFd to a name of its own in the same folder (*aside), never over
// anything; false with errno set when it cannot. Where the file system refuses the no-replace
// rename, the aside name is random and looked at on the open folder first: nothing has it, and
// nobody can know it before the rename has given it.
bool renameAside(int dirFd, const std::string& name, const Entry& folder, std::string* aside)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *aside = asideName(name);
        const int flagged = renameWithFlag(dirFd, name.c_str(), aside->c_str(), folder);
        if (flagged == 1)
            return true;
        if (flagged == 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const Entry there = look(dirFd, aside->c_str());
        if (there.found)
            continue;
        if (there.error != ENOENT) {
            errno = there.error;
            return false;
        }
        return ::renameat(dirFd, name.c_str(), dirFd, aside->c_str()) == 0;
    }
    errno = EEXIST;
    return false;
}

// Renames from to to in dirFd, never over what has the name to, where the file system refuses the
// no-replace rename: to is claimed first with a placeholder of this process's own (an empty file,
// or an empty folder when from is a folder, made exclusively), and from is renamed over it only
// while it is still that placeholder. The placeholder goes again when the rename fails.
bool renameOverPlaceholder(int dirFd, const char* from, const char* to)
{
    const Entry moving = look(dirFd, from);
    if (!moving.found) {
        errno = moving.error;
        return false;
    }
    const bool folder = S_ISDIR(moving.mode);
    int fd = -1;
    if (folder) {
        if (::mkdirat(dirFd, to, 0700) != 0)
            return false;
        fd = ::openat(dirFd, to, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } else {
        fd = ::openat(dirFd, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        // A folder made and then taken away: what has the name now is not the placeholder.
        if (folder)
            errno = EEXIST;
        return false;
    }
    const Entry made = look(fd, "");
    ::close(fd);
    const auto stillMade = [&] {
        const Entry named = look(dirFd, to);
        return made.found && named.found && sameFile(made, named) && named.mode == made.mode;
    };
    if (!stillMade()) {
        errno = EEXIST;
        return false;
    }
    if (::renameat(dirFd, from, dirFd, to) == 0)
        return true;
    const int error = errno;
    if (stillMade())
        ::unlinkat(dirFd, to, folder ? AT_REMOVEDIR : 0);
    errno = error;
    return false;
}

// Renames from to to in dirFd without replacing anything that has the name to.
bool renameNoReplace(int dirFd, const std::string& from, const std::string& to, const Entry& folder)
{
    const int flagged = renameWithFlag(dirFd, from.c_str(), to.c_str(), folder);
    if (flagged >= 0)
        return flagged == 1;
    return renameOverPlaceholder(dirFd, from.c_str(), to.c_str());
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
    // The listing shares its place with fd: it is left at the start for whoever lists fd next.
    ::rewinddir(dir);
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
    if (!opened.found || !opened.mountKnown || !sameFile(opened, looked) || opened.mount != mount ||
        opened.mountRoot) {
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

// Walks the folder fd, never entering another mount. With Walk::Survey a mount, or a name that
// cannot be looked at, stops the walk; with Walk::Remove each name is removed on the way back up,
// and what cannot go (nor what lies above it) stays while the rest goes: the first that stayed is
// told.
Outcome walk(int fd, const std::string& where, uint64_t mount, Walk how)
{
    std::vector<std::string> names;
    if (!namesIn(fd, &names))
        return outcome(Why::Failed, where, errno);
    Outcome first = outcome(Why::Removed, where);
    const auto stopped = [&](const Outcome& out) {
        if (first.ok())
            first = out;
        return how == Walk::Survey;
    };
    for (const std::string& name : names) {
        const std::string path = where + "/" + name;
        const Entry entry = look(fd, name.c_str());
        if (!entry.found) {
            if (entry.error == ENOENT)
                continue;
            if (stopped(outcome(Why::Failed, path, entry.error)))
                return first;
            continue;
        }
        if (!entry.mountKnown || entry.mount != mount || entry.mountRoot) {
            if (stopped(outcome(entry.mountKnown ? Why::MountInside : Why::MountUnknown, path)))
                return first;
            continue;
        }
        if (S_ISDIR(entry.mode)) {
            Folder inside(openFolderOn(fd, name, entry, mount));
            if (inside.fd < 0) {
                if (stopped(outcome(errno == EXDEV ? Why::MountInside : Why::Failed, path, errno)))
                    return first;
                continue;
            }
            const Outcome below = walk(inside.fd, path, mount, how);
            if (!below.ok()) {
                if (stopped(below))
                    return first;
                continue;
            }
        }
        if (how == Walk::Remove &&
            ::unlinkat(fd, name.c_str(), S_ISDIR(entry.mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            stopped(outcome(errno == EBUSY ? Why::Mount : Why::Failed, path, errno));
    }
    return first;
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
    case Why::MountUnknown:
        return "the system does not tell which file system it lies on";
    case Why::Partly:
        return "partly removed; what stays is in " + stays + " (" + cause + ")";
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
    if ((info.stx_mask & STATX_MNT_ID) != 0 && mountIdSource() == MountIdSource::Statx) {
        entry.mount = info.stx_mnt_id;
        entry.mountKnown = true;
    } else {
        entry.mountKnown = mountIdFromFdInfo(dirFd, name, &entry.mount);
    }
    // Told by the same kernels that tell the mount id with statx.
    entry.mountRoot = mountIdSource() == MountIdSource::Statx &&
                      (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return entry;
}

bool isMountPoint(int dirFd, const char* name)
{
    const Entry folder = look(dirFd, "");
    const Entry entry = look(dirFd, name);
    // A mount the system cannot tell is taken for one: whoever asks refuses to go on.
    return folder.found && entry.found && onMount(entry, folder) != Why::Removed;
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
    const Why mounted = onMount(entry, folder);
    if (mounted != Why::Removed)
        return outcome(mounted, name);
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
    // The name may be swapped for another between the look and the removal: it is first renamed
    // aside in the same open folder, and what then lies under the aside name is what goes, when it
    // is what was looked at; anything else is put back.
    std::string aside;
    if (!renameAside(dirFd, name, folder, &aside)) {
        if (errno == ENOENT)
            return outcome(Why::Absent, name);
        return outcome(errno == EBUSY ? Why::Mount : Why::Failed, name, errno);
    }
    const Entry still = look(dirFd, aside.c_str());
    if (!still.found || !sameEntry(still, entry)) {
        if (still.found && !renameNoReplace(dirFd, aside, name, folder))
            return outcome(Why::Changed, name + " (kept as " + aside + ")");
        return outcome(Why::Changed, name);
    }
    if (::unlinkat(dirFd, aside.c_str(), 0) != 0) {
        const int error = errno;
        if (!renameNoReplace(dirFd, aside, name, folder))
            return outcome(error == EBUSY ? Why::Mount : Why::Failed, name + " (kept as " + aside + ")",
                           error);
        return outcome(error == EBUSY ? Why::Mount : Why::Failed, name, error);
    }
    return outcome(Why::Removed, name);
}

bool renameWithoutReplacing(int dirFd, const std::string& from, const std::string& to)
{
    if (!validName(from) || !validName(to)) {
        errno = EINVAL;
        return false;
    }
    return renameNoReplace(dirFd, from, to, look(dirFd, ""));
}

bool parseAside(const std::string& entry, pid_t* pid, std::string* name)
{
    const size_t prefix = std::strlen(kAsidePrefix);
    if (entry.compare(0, prefix, kAsidePrefix) != 0)
        return false;
    // <pid>-<count>-<12 hex digits>-<name>
    size_t at = prefix;
    const auto number = [&](unsigned long long* value) {
        const size_t start = at;
        while (at < entry.size() && entry[at] >= '0' && entry[at] <= '9')
            ++at;
        if (at == start || at - start > 10 || at >= entry.size() || entry[at] != '-')
            return false;
        *value = std::strtoull(entry.c_str() + start, nullptr, 10);
        ++at;
        return true;
    };
    unsigned long long process = 0;
    unsigned long long count = 0;
    if (!number(&process) || !number(&count) || process == 0 || process > 0x7fffffffULL)
        return false;
    for (int n = 0; n < 12; ++n, ++at) {
        if (at >= entry.size() || !std::isxdigit(static_cast<unsigned char>(entry[at])))
            return false;
    }
    if (at >= entry.size() || entry[at] != '-' || !validName(entry.substr(at + 1)))
        return false;
    *pid = pid_t(process);
    *name = entry.substr(at + 1);
    return true;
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
    const Why mounted = onMount(*top, parent);
    if (mounted != Why::Removed)
        return outcome(mounted, name);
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
    // Renamed aside on its own mount before anything inside goes: the name is then gone whole, and
    // what a removal stopped part-way leaves is not taken for the folder.
    const Entry parent = look(dirFd, "");
    std::string aside;
    if (!renameAside(dirFd, name, parent, &aside))
        return outcome(errno == EBUSY    ? Why::Mount
                       : errno == ENOENT ? Why::Changed
                                         : Why::Failed,
                       name, errno);
    const Entry moved = look(dirFd, aside.c_str());
    if (!moved.found || !sameFile(moved, top) || onMount(moved, top) != Why::Removed) {
        if (moved.found && !renameNoReplace(dirFd, aside, name, parent))
            return outcome(Why::Changed, name + " (kept as " + aside + ")");
        return outcome(Why::Changed, name);
    }
    const auto partly = [&](const Outcome& stopped) {
        Outcome out = outcome(Why::Partly, name, stopped.error);
        out.stays = aside;
        out.cause = stopped.text();
        return out;
    };
    const Outcome emptied = walk(folder.fd, aside, top.mount, Walk::Remove);
    if (!emptied.ok())
        return partly(emptied);
    if (::unlinkat(dirFd, aside.c_str(), AT_REMOVEDIR) != 0)
        return partly(outcome(errno == EBUSY ? Why::Mount : Why::Failed, aside, errno));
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
    const std::string base = folder == "/" ? folder : folder + "/";
    out.where = base + out.where;
    if (out.why == Why::Partly) {
        out.stays = base + out.stays;
        out.cause = base + out.cause;
    }
    return out;
}

namespace {

// The names of a relative path ("maps/floor.png"); false when one is no name ("..", "").
bool namesOf(const std::string& relative, std::vector<std::string>* names)
{
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const std::string name =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!validName(name))
            return false;
        names->push_back(name);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return !names->empty();
}

// Prefixes where (a name below the folder at base) with base.
Outcome below(const std::string& base, Outcome out)
{
    out.where = base + "/" + out.where;
    if (out.why == Why::Partly) {
        out.stays = base + "/" + out.stays;
        out.cause = base + "/" + out.cause;
    }
    return out;
}

} // namespace

Root::Root(const std::string& path) : m_path(path)
{
    while (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    m_entry = look(m_fd, "");
}

Root::~Root()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Root::Root(Root&& other) noexcept
    : m_fd(other.m_fd), m_error(other.m_error), m_path(std::move(other.m_path)), m_entry(other.m_entry)
{
    other.m_fd = -1;
}

Root& Root::operator=(Root&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_error = other.m_error;
        m_path = std::move(other.m_path);
        m_entry = other.m_entry;
        other.m_fd = -1;
    }
    return *this;
}

Outcome Root::refusal() const
{
    if (m_fd < 0)
        return outcome(m_error == ENOENT ? Why::Absent : Why::Failed, m_path, m_error);
    if (!m_entry.mountKnown)
        return outcome(Why::MountUnknown, m_path);
    return outcome(Why::Removed, m_path);
}

int Root::openFolder(const std::string& relative, Outcome* refused) const
{
    if (!usable()) {
        *refused = refusal();
        return -1;
    }
    int fd = ::dup(m_fd);
    if (fd < 0) {
        *refused = outcome(Why::Failed, m_path, errno);
        return -1;
    }
    if (relative.empty())
        return fd;
    std::vector<std::string> names;
    if (!namesOf(relative, &names)) {
        ::close(fd);
        *refused = outcome(Why::Failed, m_path + "/" + relative, EINVAL);
        return -1;
    }
    std::string where = m_path;
    for (const std::string& name : names) {
        where += "/" + name;
        const Entry entry = look(fd, name.c_str());
        Why why = Why::Removed;
        if (!entry.found)
            why = entry.error == ENOENT ? Why::Absent : Why::Failed;
        else if (S_ISLNK(entry.mode))
            why = Why::Link;
        else if (onMount(entry, m_entry) != Why::Removed)
            why = onMount(entry, m_entry);
        else if (!S_ISDIR(entry.mode))
            why = Why::NotFolder;
        int inside = -1;
        if (why == Why::Removed) {
            inside = openFolderOn(fd, name, entry, m_entry.mount);
            if (inside < 0)
                why = errno == EXDEV ? Why::Changed : Why::Failed;
        }
        const int error = entry.found ? errno : entry.error;
        ::close(fd);
        if (why != Why::Removed) {
            *refused = outcome(why, where, why == Why::Failed ? error : 0);
            return -1;
        }
        fd = inside;
    }
    return fd;
}

namespace {

// Splits relative into the folder it lies in and its last name.
bool lastName(const std::string& relative, std::string* folder, std::string* name)
{
    const size_t slash = relative.rfind('/');
    *folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    *name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return validName(*name);
}

} // namespace

// Walks to the folder that holds relative's last name and hands that open folder and the name to
// remove; what the removal says is told from the root.
template <typename Remove> Outcome Root::inItsFolder(const std::string& relative, Remove remove) const
{
    std::string folder;
    std::string name;
    if (!lastName(relative, &folder, &name))
        return outcome(Why::Failed, m_path + "/" + relative, EINVAL);
    Outcome refused;
    Folder parent(openFolder(folder, &refused));
    if (parent.fd < 0)
        return refused;
    return below(folder.empty() ? m_path : m_path + "/" + folder, remove(parent.fd, name));
}

Outcome Root::removeFile(const std::string& relative, Take take, const Entry* expected) const
{
    return inItsFolder(relative, [&](int fd, const std::string& name) {
        return pelko::sweep::removeFile(fd, name, take, expected);
    });
}

Outcome Root::removeFolder(const std::string& relative, const Entry* expected) const
{
    return inItsFolder(relative, [&](int fd, const std::string& name) {
        return pelko::sweep::removeFolder(fd, name, expected);
    });
}

Outcome Root::removeTree(const std::string& relative, const Entry* expected) const
{
    return inItsFolder(relative, [&](int fd, const std::string& name) {
        return pelko::sweep::removeTree(fd, name, expected);
    });
}

Outcome Root::makePrivateFolder(const std::string& relative) const
{
    std::string folder;
    std::string name;
    if (relative.empty()) {
        if (!usable())
            return refusal();
        if (::fchmod(m_fd, 0700) != 0)
            return outcome(Why::Failed, m_path, errno);
        return outcome(Why::Removed, m_path);
    }
    if (!lastName(relative, &folder, &name))
        return outcome(Why::Failed, m_path + "/" + relative, EINVAL);
    Outcome refused;
    Folder parent(openFolder(folder, &refused));
    if (parent.fd < 0)
        return refused;
    if (::mkdirat(parent.fd, name.c_str(), 0700) != 0 && errno != EEXIST)
        return outcome(Why::Failed, m_path + "/" + relative, errno);
    // The mode is changed on the folder as it was walked into, never through a link or a mount.
    Folder made(openFolder(relative, &refused));
    if (made.fd < 0)
        return refused;
    if (::fchmod(made.fd, 0700) != 0)
        return outcome(Why::Failed, m_path + "/" + relative, errno);
    return outcome(Why::Removed, m_path + "/" + relative);
}

namespace {

// Whether the process pid runs (also one of another user's).
bool running(pid_t pid)
{
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

std::vector<Settled> settleAsides(int folderFd, const std::string& where)
{
    std::vector<Settled> settled;
    const Entry folder = look(folderFd, "");
    std::vector<std::string> names;
    if (!folder.found || !namesIn(folderFd, &names)) {
        Settled stays;
        stays.where = where;
        stays.name = where;
        stays.why = std::strerror(folder.found ? errno : folder.error);
        settled.push_back(stays);
        return settled;
    }
    for (const std::string& aside : names) {
        pid_t pid = 0;
        std::string name;
        if (!parseAside(aside, &pid, &name) || running(pid))
            continue;
        const Entry entry = look(folderFd, aside.c_str());
        if (!entry.found)
            continue;
        Settled one;
        one.where = where + "/" + aside;
        one.name = where + "/" + name;
        const bool onIt = onMount(entry, folder) == Why::Removed;
        const bool own = onIt && entry.owner == ::geteuid();
        Outcome removed;
        bool tried = true;
        if (own && S_ISREG(entry.mode) && entry.links == 1)
            removed = removeFile(folderFd, aside, Take::OwnFile, &entry);
        else if (onIt && S_ISLNK(entry.mode))
            removed = removeFile(folderFd, aside, Take::AnyEntry, &entry);
        else if (own && S_ISDIR(entry.mode))
            removed = removeTree(folderFd, aside, &entry);
        else
            tried = false;
        if (tried) {
            one.how = removed.ok() ? Settled::How::Removed : Settled::How::Stays;
            if (!removed.ok())
                one.why = removed.reason();
        } else if (aside.size() >= NAME_MAX) {
            // The name was cut to make the aside name fit.
            one.why = "its whole name is not known";
        } else if (renameNoReplace(folderFd, aside, name, folder)) {
            one.how = Settled::How::NamedAgain;
        } else {
            one.why = errno == EEXIST ? "its name is taken" : std::strerror(errno);
        }
        settled.push_back(one);
    }
    return settled;
}

std::vector<Settled> Root::settleAsides(const std::string& relative) const
{
    Outcome refused;
    Folder folder(openFolder(relative, &refused));
    if (folder.fd < 0)
        return {};
    return pelko::sweep::settleAsides(folder.fd, relative.empty() ? m_path : m_path + "/" + relative);
}

} // namespace pelko::sweep
