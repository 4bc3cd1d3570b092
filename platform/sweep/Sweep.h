#pragma once
// The one way the library and the programs remove what they made: the restore's folders, a removed
// user's folder, the download clean-up, the start-up repair's side files, recycled recordings and
// a backup's temporaries all go through here.
//
// A removal never follows a link (every name is looked at and removed relative to an open folder,
// O_NOFOLLOW, AT_SYMLINK_NOFOLLOW) and never enters a mount: a mount is told by its mount id
// (statx STATX_MNT_ID, or the open name's fdinfo), so that a file system bound in with
// `mount --bind` from the same disk is told from a folder as surely as another disk is. Where the
// system gives no mount id, nothing is removed. A folder that holds a mount anywhere inside is not
// touched at all. When a removal is refused, the outcome says why, for the caller to log or show.
//
// A name is removed by renaming it aside first, to "<kAsidePrefix><pid>-<count>-<random>-<name>" in
// the same open folder: with RENAME_NOREPLACE where the file system has it; where it refuses the
// flag (NTFS through ntfs-3g, exFAT, NFS answer EINVAL) to a random name that the open folder
// shows nobody has, the refusal remembered per mount. What lies under the aside name is compared
// with what was looked at before anything goes, and anything else gets its name back, never over
// what has taken the name meanwhile. An aside name that a removal killed on its way left behind is
// settled by settleAsides at the next start.
//
// A removal in a folder the user chose names its Root (the user folder, the backup folder, a
// record disk, the download folder, the program's folder): the root is opened once, and every
// folder below it on the way to the name is walked into name by name, on the root's own mount, so
// that a mount or a link at any depth refuses the removal.
//
// Not a stand-in and not part of the library: below every layer, the core, the program and the
// restore program use this one copy. No Qt.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pelko::sweep {

inline constexpr char kAsidePrefix[] = ".sweep-";

// How a removal ended.
enum class Why
{
    Removed,      // it went
    Absent,       // nothing had the name
    Link,         // a symbolic link where a plain file or a folder was looked for; not followed
    Mount,        // a file system is mounted at the name (another one, or a binding of the same)
    MountInside,  // a folder holds a mount below it: nothing of the folder was removed
    Folder,       // a folder where a file was looked for
    NotFolder,    // something else where a folder was looked for
    NotRegular,   // not a plain file (a pipe, a socket, a device)
    SeveralNames, // a plain file that has more than one name (a hard link)
    OtherUser,    // a file of another user
    Changed,      // the name leads to another file than the one looked at, or than the one expected
    MountUnknown, // the system does not tell which mount the name lies on: nothing is removed
    Partly,       // a folder went part of the way: what stays is in stays, why it stopped in cause
    Failed,       // the system refused; error says why
};

struct Outcome
{
    Why why = Why::Failed;
    int error = 0;     // errno of a Failed removal
    std::string where; // what went, or what stopped the removal (a path, or the name given)
    std::string stays; // Partly: the folder that stays with what could not be removed
    std::string cause; // Partly: what stopped the removal, as text() tells it

    bool ok() const { return why == Why::Removed || why == Why::Absent; }
    // Why, in a few words ("a file system is mounted there").
    std::string reason() const;
    // Where and why: "<where>: <reason>".
    std::string text() const;
};

// What removeFile takes.
enum class Take
{
    AnyEntry, // anything but a folder: a link goes as a link, a pipe as a pipe
    OwnFile,  // only a plain file of this user with one name
};

// One name as it is, a link looked at as a link (the mount id is that of the mount the name lies
// on, or of the mount whose root it is).
struct Entry
{
    bool found = false;
    int error = 0; // errno when not found
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    nlink_t links = 0;
    uint64_t mount = 0;      // mount id
    bool mountKnown = false; // whether the system told the mount id
    bool mountRoot = false;  // the root of a mount
};

// The entry name of the open folder dirFd ("" for dirFd itself).
Entry look(int dirFd, const char* name);
// Whether the entry name of dirFd is a mount point (a mount of its own, also a binding of the
// folder's own file system); a name that cannot be looked at is no mount point.
bool isMountPoint(int dirFd, const char* name);
// The same for a path, looked at beside its folder (the last name not followed).
bool isMountPoint(const std::string& path);

// Renames from to to in the open folder dirFd, never over anything that has the name to: with
// RENAME_NOREPLACE where the file system has it; where it refuses the flag, to is first claimed
// with a placeholder of this process's own (an empty file, or an empty folder when from is a
// folder, made exclusively) and from is renamed over it only while it is still that placeholder.
// False with errno set (EEXIST when the name is taken).
bool renameWithoutReplacing(int dirFd, const std::string& from, const std::string& to);

// Removes the file name of the open folder dirFd as take allows, when it is on the folder's mount
// (and is the file expected, when one is given: same device and inode).
Outcome removeFile(int dirFd, const std::string& name, Take take, const Entry* expected = nullptr);
// The same for a path: its folder is opened as it is named, the last name is not followed.
Outcome removeFile(const std::string& path, Take take);

// Removes the folder name of the open folder dirFd when it is empty, on the folder's mount, and the
// folder expected (same device and inode), when one is given.
Outcome removeFolder(int dirFd, const std::string& name, const Entry* expected = nullptr);

// Removes the folder name of the open folder dirFd with all it holds: what is inside is removed as
// it is (links as links), and nothing at all when a mount lies anywhere inside, or the folder is a
// link, a mount point, or not the folder expected (same device and inode, when given). The folder
// is first renamed aside in its own folder, then emptied: a removal that stops part-way (a file
// that cannot be removed, a mount made meanwhile) is Why::Partly, naming the folder that stays.
Outcome removeTree(int dirFd, const std::string& name, const Entry* expected = nullptr);
Outcome removeTree(const std::string& path, const Entry* expected = nullptr);

// What settling a name that a removal set aside did.
struct Settled
{
    enum class How
    {
        Removed,    // it went, as the removal would have taken it
        NamedAgain, // it has its name again
        Stays,      // it stays under the aside name; why says why
    };
    How how = How::Stays;
    std::string where; // the aside name, as a path
    std::string name;  // the name it had, as a path
    std::string why;   // Stays: why, in a few words
};

// The process and the name that an aside name of a removal names; false for any other name.
bool parseAside(const std::string& entry, pid_t* pid, std::string* name);

// Settles the aside names that removals of processes that have ended left in the open folder
// folderFd (where names it): as Root::settleAsides, on the folder's own mount.
std::vector<Settled> settleAsides(int folderFd, const std::string& where);

// A folder the program owns, opened once; what lies below it is removed by names relative to it
// ("maps/floor.png"), every folder on the way walked into without following a link and on the
// root's own mount. Not copyable; closed when it goes.
class Root
{
public:
    Root() = default;
    // Opens the folder path as it is named (the root itself is the program's choice or the user's).
    explicit Root(const std::string& path);
    ~Root();
    Root(Root&& other) noexcept;
    Root& operator=(Root&& other) noexcept;
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    // Whether the root could be opened and the system tells its mount; else why not.
    bool usable() const { return m_fd >= 0 && m_entry.mountKnown; }
    Outcome refusal() const;
    const std::string& path() const { return m_path; }
    int fd() const { return m_fd; }

    Outcome removeFile(const std::string& relative, Take take, const Entry* expected = nullptr) const;
    Outcome removeFolder(const std::string& relative, const Entry* expected = nullptr) const;
    Outcome removeTree(const std::string& relative, const Entry* expected = nullptr) const;
    // Opens the folder relative below the root ("" for the root) as a removal walks to it: -1 and
    // *refused when a link, a mount or anything but a folder lies on the way (or at it).
    int openFolder(const std::string& relative, Outcome* refused) const;
    // Makes the folder relative below the root owner-only (0700), creating it when missing; a
    // link or a mount on the way or at it refuses, and no mode is changed through one.
    Outcome makePrivateFolder(const std::string& relative) const;
    // Settles the aside names that removals of processes that have ended left in the folder
    // relative below the root ("" for the root): one that is what a removal takes (a plain file of
    // this user with one name, a link, or a folder of this user with no mount inside, on the root's
    // mount) goes; anything else gets its name back when nothing has that name. A removal of a
    // process that still runs is left to it. What was done with each, and why what stays stays;
    // nothing for a folder that is not there or that a removal could not walk into (a link or a
    // mount on the way), where no removal would have set anything aside.
    std::vector<Settled> settleAsides(const std::string& relative) const;

private:
    template <typename Remove> Outcome inItsFolder(const std::string& relative, Remove remove) const;
    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
    Entry m_entry;
};

} // namespace pelko::sweep
