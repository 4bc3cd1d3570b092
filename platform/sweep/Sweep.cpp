#include "platform/sweep/Sweep.h"

#include <atomic>
#include <cerrno>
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

// Renames the entry name of dirFd to a name of its own in the same folder (*aside), never over
// anything; false with errno set when it cannot.
bool renameAside(int dirFd, const std::string& name, std::string* aside)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
            std::memset(random, 0, sizeof random);
        char tag[64];
        std::snprintf(tag, sizeof tag, ".sweep-%d-%u-%02x%02x%02x%02x%02x%02x", int(::getpid()),
                      counter.fetch_add(1), random[0], random[1], random[2], random[3], random[4], random[5]);
        // A long name keeps its start: the aside name must fit a file name.
        *aside = std::string(tag) + "-" + name.substr(0, 160);
        if (::renameat2(dirFd, name.c_str(), dirFd, aside->c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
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
    if (!renameAside(dirFd, name, &aside)) {
        if (errno == ENOENT)
            return outcome(Why::Absent, name);
        return outcome(errno == EBUSY ? Why::Mount : Why::Failed, name, errno);
    }
    const Entry still = look(dirFd, aside.c_str());
    if (!still.found || !sameEntry(still, entry)) {
        if (still.found && ::renameat2(dirFd, aside.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) != 0)
            return outcome(Why::Changed, name + " (kept as " + aside + ")");
        return outcome(Why::Changed, name);
    }
    if (::unlinkat(dirFd, aside.c_str(), 0) != 0) {
        const int error = errno;
        ::renameat2(dirFd, aside.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE);
        return outcome(error == EBUSY ? Why::Mount : Why::Failed, name, error);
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
    std::string aside;
    if (!renameAside(dirFd, name, &aside))
        return outcome(errno == EBUSY    ? Why::Mount
                       : errno == ENOENT ? Why::Changed
                                         : Why::Failed,
                       name, errno);
    const Entry moved = look(dirFd, aside.c_str());
    if (!moved.found || !sameFile(moved, top) || onMount(moved, top) != Why::Removed) {
        if (moved.found)
            ::renameat2(dirFd, aside.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE);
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

} // namespace pelko::sweep
