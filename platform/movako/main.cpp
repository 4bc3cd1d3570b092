// Stand-in restore program. Started detached as Movako <backup folder> <user folder> by the program
// that then ends, it:
//   0. holds the note the program left of the restore it asked for (restore-asked.txt in the
//      application folder) locked until its end, and removes it once its report is on the disk: a
//      restore that ends without a report is told at the program's next start;
//   1. writes its arguments, one a line, to movako-args.txt in its own folder;
//   2. waits until the program instance that asked for the restore has ended: the process named by
//      MOVAKO_PROGRAM_PID, watched through a pidfd (at most MOVAKO_WAIT_MS, default 30000 ms; it
//      restores nothing when that program still runs then). Other instances of the program, this
//      user's or another's, are none of its business. Without MOVAKO_PROGRAM_PID it waits for
//      nothing: whoever started it by hand has ended the program first;
//   3. checks the whole backup before anything is replaced: the files the backup's list names (or,
//      for a folder without a list, its *.db, *.ini and *.xml files and the pictures of its "maps"
//      folder) must each be a regular file, not a link, within the size its reader in the program
//      takes (platform/fileguard), and a database must be one; a file the list names by its size
//      and digest (a backup committed whole) must be that file, taken from the temporary it still
//      lies under when the backup was stopped after its commit. One refused file and nothing is
//      restored;
//   4. takes the users folder's lock, which the program holds while it runs (at most
//      MOVAKO_WAIT_MS; "program still running" otherwise), and keeps it to its end;
//   5. writes its journal beside the user folder and flushes it (platform/backupfolder's
//      RestoreJournal), then builds the restored user folder beside the user folder (same file
//      system): the backup's files, and everything of the user folder the backup does not replace
//      (hard links, so nothing is copied twice), flushed to the disk; notes in the journal that it
//      is whole, swaps the two folders in one step and removes the old one. At no moment is the user
//      folder part old and part new, a failure before the swap leaves it as it was, and a restore
//      stopped anywhere (killed, the machine going down) is finished or undone at the program's next start. A
//      file system mounted inside the user folder cannot go with it: nothing is restored then.
// Nothing is followed through a link on either side. What it writes is owner-only (files 0600, the
// maps folder 0700), as the program keeps a user's files. A database's old journals are not kept
// beside its restored copy: they belong to the old file.
// It leaves a report in the application folder (PELKO_APP_DIR, or its own folder) for the
// program's next start: restore-done.txt after a restore, restore-failed.txt when nothing was
// restored. Each holds the backup folder, the user folder and the outcome, one a line ("done";
// "program still running", "not a folder", "files refused", "another user's" (the backup's list,
// or for a list without owner its marker, names another user than the user folder's name), "not
// staged"; "not undone" when the
// user folder could be neither swapped nor put back, with where the data are), then the refused
// files or the failed step, one a line. A new report takes the other one away. Its journal goes only
// once the report is on the disk, so a report that could not be written is written at the next
// start.
// Exit code: 0 restored, 1 nothing restored, 2 a wrong command line.
#include "platform/backupfolder/BackupFolder.h"
#include "platform/backupfolder/RestoreJournal.h"
#include "platform/fileguard/FileGuard.h"
#include "platform/sweep/Sweep.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace backupfolder = pelko::backupfolder;
namespace fileguard = pelko::fileguard;

using backupfolder::folderOf;
using backupfolder::nameOf;
using backupfolder::writeAll;

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string local(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

QString unicode(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

std::string errorText(int error)
{
    return std::strerror(error);
}

// A real folder, not a link to one.
bool isRealFolder(const std::string& path)
{
    struct stat info = {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Waits until the process ends or the deadline passes; true when it has ended (or never ran).
bool waitForExit(pid_t pid, long waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    const auto remainingMs = [&deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    };
#ifdef SYS_pidfd_open
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        bool ended = false;
        for (;;) {
            pollfd watch = {pidfd, POLLIN, 0};
            const int ready = poll(&watch, 1, remainingMs());
            if (ready > 0) {
                ended = true;
                break;
            }
            if (ready == 0 || errno != EINTR)
                break;
        }
        close(pidfd);
        return ended;
    }
    if (errno == ESRCH)
        return true;
#endif
    // A kernel without pidfds: ask the process itself, ten times a second.
    while (kill(pid, 0) == 0 || errno == EPERM) {
        if (remainingMs() == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Copies what is left of in into out; false when a read or write fails or more than bound bytes
// come (bound < 0: no bound), as a file that grew since it was checked.
bool copyAll(int in, int out, qint64 bound, QCryptographicHash* hash = nullptr, qint64* copied = nullptr)
{
    qint64 total = 0;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        total += n;
        if (copied)
            *copied = total;
        if (hash)
            hash->addData(QByteArrayView(chunk, n));
        if ((bound >= 0 && total > bound) || !writeAll(out, chunk, size_t(n)))
            return false;
    }
}

// MOVAKO_PAUSE_AT=<phase>: the first time the restore reaches that phase it says "<phase> <pid>" on
// its standard output and waits for a line on its standard input, so that a test can stop it there
// (a kill, a fault of the file system).
void pauseAt(const char* phase)
{
    static bool paused = false;
    const char* wanted = std::getenv("MOVAKO_PAUSE_AT");
    if (paused || !wanted || std::strcmp(wanted, phase) != 0)
        return;
    paused = true;
    std::printf("%s %ld\n", phase, long(getpid()));
    std::fflush(stdout);
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
    }
}

// One file the restore brings back: its name in the backup and the user folder ("maps/<name>" for
// a picture) and the largest size its reader takes.
struct Item
{
    std::string entry;
    qint64 bound = 0;
    std::string source; // where it lies in the backup: the entry, or the temporary the list names
    qint64 size = -1;   // what the list names, for a backup committed whole
    QByteArray digest;
};

// The SHA-256 digest (hex) of what is left of fd, and its size.
bool digestOf(int fd, qint64* size, QByteArray* digest)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *size = 0;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk, n));
        *size += n;
    }
    *digest = hash.result().toHex();
    return true;
}

// Opens a backup file for reading when it is a regular file (not through a link) within bound and,
// for a database, one; -1 with why otherwise.
int openBackupFile(const std::string& path, const std::string& entry, qint64 bound, std::string* why)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        *why = error == ELOOP    ? "a link"
               : error == ENOENT ? "missing"
                                 : "cannot be opened (" + errorText(error) + ")";
        return -1;
    }
    struct stat info = {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        *why = "not a regular file";
    else if (info.st_size > bound)
        *why = "larger than " + std::to_string(bound) + " bytes";
    if (why->empty() && info.st_size > 0 &&
        QString::fromStdString(entry).endsWith(".db", Qt::CaseInsensitive)) {
        char header[16] = {};
        if (pread(fd, header, sizeof header, 0) != ssize_t(sizeof header) ||
            std::memcmp(header, "SQLite format 3", 16) != 0)
            *why = "not a database";
    }
    const int flags = fcntl(fd, F_GETFL);
    if (why->empty() && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        *why = "cannot be opened";
    if (!why->empty()) {
        close(fd);
        return -1;
    }
    return fd;
}

// The names of a folder's entries that the test accepts, sorted.
template <typename Accept> std::vector<std::string> namesIn(const std::string& folder, Accept accept)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (accept(unicode(entry->d_name)))
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The name the backup's marker gives (a list without owner: an earlier program's backup); empty
// when there is no marker Backup could have written.
QString markedOwner(const std::string& backup)
{
    QByteArray text;
    const std::string marker = backup + "/" + local(backupfolder::markerFileName());
    if (!fileguard::readRegularFile(marker.c_str(), 4096, &text).loaded())
        return {};
    return QString::fromUtf8(text).trimmed();
}

// What the restore takes from the backup: the list's names when the backup has a list, else the
// data files and pictures found there; owner receives the user whose backup it is (the list's
// owner, else the marker's), empty when neither names one. Refusals ("<entry>: <why>") when the
// backup cannot be taken.
std::vector<Item> backupItems(const std::string& backup, std::vector<std::string>* refused, QString* owner)
{
    *owner = markedOwner(backup);
    std::vector<Item> entries;
    const std::string list = backup + "/" + local(backupfolder::listFileName());
    QByteArray listText;
    const fileguard::Outcome listRead =
        fileguard::readRegularFile(list.c_str(), backupfolder::kListBytes, &listText);
    struct stat listInfo = {};
    if (lstat(list.c_str(), &listInfo) == 0 && S_ISLNK(listInfo.st_mode)) {
        refused->push_back(local(backupfolder::listFileName()) + ": a link");
        return {};
    }
    const std::string maps = backup + "/maps";
    struct stat mapsInfo = {};
    const bool hasMaps = lstat(maps.c_str(), &mapsInfo) == 0;
    if (hasMaps && !S_ISDIR(mapsInfo.st_mode)) {
        refused->push_back(S_ISLNK(mapsInfo.st_mode) ? "maps: a link" : "maps: not a folder");
        return {};
    }
    if (listRead.absent()) {
        for (const std::string& name : namesIn(backup, backupfolder::isDataName))
            entries.push_back({name, 0, name, -1, {}});
        if (hasMaps) {
            for (const std::string& name : namesIn(maps, backupfolder::isPictureName))
                entries.push_back({"maps/" + name, 0, "maps/" + name, -1, {}});
        }
    } else {
        backupfolder::BackupList listed;
        QString bad;
        if (!listRead.loaded()) {
            refused->push_back(local(backupfolder::listFileName()) + ": " + local(listRead.reason));
            return {};
        }
        if (!backupfolder::parseList(listText, &listed, &bad)) {
            refused->push_back(local(backupfolder::listFileName()) + ": names " + local(bad) +
                               ", which is no file of a backup");
            return {};
        }
        *owner = backupfolder::ownerOf(listed, *owner);
        // A backup committed whole: each file from where the list says it lies, as the list names it.
        for (const backupfolder::ListedFile& file : listed.files) {
            if (file.retired)
                continue;
            Item item{local(file.entry), 0, local(file.entry), file.size, file.digest};
            struct stat there = {};
            if (!file.temporary.isEmpty() &&
                lstat((backup + "/" + local(file.temporaryPath())).c_str(), &there) == 0)
                item.source = local(file.temporaryPath());
            entries.push_back(item);
        }
    }
    std::vector<Item> items;
    for (Item& item : entries) {
        item.bound = fileguard::userFileBound(unicode(nameOf(item.entry)));
        std::string why;
        const int fd = openBackupFile(backup + "/" + item.source, item.entry, item.bound, &why);
        if (fd < 0) {
            refused->push_back(item.entry + ": " + why);
            continue;
        }
        qint64 size = 0;
        QByteArray digest;
        // A file of another backup (an earlier one, one stopped on its way) does not belong here.
        if (item.size >= 0 && (!digestOf(fd, &size, &digest) || size != item.size || digest != item.digest))
            refused->push_back(item.entry + ": not the file this backup wrote (another backup's, or changed "
                                            "since)");
        else
            items.push_back(item);
        close(fd);
    }
    return items;
}

// Builds the restored user folder: a copy of the user folder's tree whose files are hard links to
// the user's (a copy where the file system has none), without the names in skip.
class Stage
{
public:
    Stage(std::string* failed, uint64_t mount) : m_failed(failed), m_mount(mount) {}

    bool mirror(const std::string& from, const std::string& to, const std::string& prefix,
                const std::set<std::string>& skip)
    {
        DIR* dir = opendir(from.c_str());
        if (!dir)
            return fail("cannot read " + from + " (" + errorText(errno) + ")");
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && !skip.count(prefix + name))
                names.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : names) {
            const std::string source = from + "/" + name;
            const std::string target = to + "/" + name;
            struct stat info = {};
            if (lstat(source.c_str(), &info) != 0)
                return fail("cannot read " + source + " (" + errorText(errno) + ")");
            // A file system mounted inside the user folder (a binding of the same disk too) cannot
            // go with it into the restored one, and must not be copied in, nor emptied with the old
            // folder.
            const pelko::sweep::Entry mounted = pelko::sweep::look(AT_FDCWD, source.c_str());
            if (!mounted.found || mounted.mount != m_mount || mounted.mountRoot)
                return fail(source + " is a file system of its own, which a restore cannot move");
            if (S_ISDIR(info.st_mode)) {
                if (mkdir(target.c_str(), 0700) != 0 || !mirror(source, target, prefix + name + "/", skip) ||
                    chmod(target.c_str(), info.st_mode & 07777) != 0)
                    return fail("cannot stage " + source);
            } else if (S_ISREG(info.st_mode)) {
                if (link(source.c_str(), target.c_str()) != 0 && !copyKeepingMode(source, target, info))
                    return fail("cannot stage " + source);
            } else if (S_ISLNK(info.st_mode)) {
                std::vector<char> leadsTo(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
                const ssize_t length = readlink(source.c_str(), leadsTo.data(), leadsTo.size() - 1);
                if (length < 0 ||
                    symlink(std::string(leadsTo.data(), size_t(length)).c_str(), target.c_str()) != 0)
                    return fail("cannot stage " + source);
            } else if (S_ISFIFO(info.st_mode)) {
                if (mkfifo(target.c_str(), info.st_mode & 07777) != 0)
                    return fail("cannot stage " + source);
            } else {
                return fail(source + " is a special file the restore cannot keep");
            }
        }
        return true;
    }

    // Copies a checked backup file into the stage, owner-only, flushed to the disk.
    bool copyIn(const std::string& source, const Item& item, const std::string& target)
    {
        std::string why;
        const int in = openBackupFile(source, item.entry, item.bound, &why);
        if (in < 0)
            return fail(item.entry + ": " + why);
        const std::string& entry = item.entry;
        const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // A file that grew past its bound since it was checked is refused all the same, and one the
        // list names by its digest must still be that file.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 copied = 0;
        bool done = out >= 0 && fchmod(out, 0600) == 0 &&
                    copyAll(in, out, item.bound, item.size >= 0 ? &hash : nullptr, &copied);
        if (done && item.size >= 0 && (copied != item.size || hash.result().toHex() != item.digest)) {
            close(out);
            close(in);
            return fail(entry + ": changed since it was checked");
        }
        done = done && fsync(out) == 0;
        if (out >= 0)
            done = close(out) == 0 && done;
        close(in);
        return done || fail(entry + ": not written whole");
    }

private:
    bool copyKeepingMode(const std::string& source, const std::string& target, const struct stat& info)
    {
        const int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (in < 0)
            return false;
        const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool done = out >= 0 && copyAll(in, out, -1);
        done = done && fchmod(out, info.st_mode & 07777) == 0 && fsync(out) == 0;
        if (out >= 0)
            done = close(out) == 0 && done;
        close(in);
        return done;
    }

    bool fail(const std::string& why)
    {
        if (m_failed->empty())
            *m_failed = why;
        return false;
    }

    std::string* m_failed;
    uint64_t m_mount;
};

// How a swap of the user folder and the restored one ended.
enum class Swap
{
    Done,     // the user folder holds the restored data; the old folder is at old
    Undone,   // the user folder is as it was
    Stranded, // the user folder is missing: its data are at aside, the restored data at restored
};

// Swaps the two folders in one step; where the file system cannot, the user folder is moved aside
// and the restored one takes its name (the user folder is then missing for a moment, never half
// restored), and a failure of the second rename moves the user folder back. old receives where the
// old folder now is.
Swap swapFolders(const std::string& restored, const std::string& user, const std::string& aside,
                 std::string* old)
{
#ifdef RENAME_EXCHANGE
    if (renameat2(AT_FDCWD, restored.c_str(), AT_FDCWD, user.c_str(), RENAME_EXCHANGE) == 0) {
        *old = restored;
        return Swap::Done;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return Swap::Undone;
#endif
    if (rename(user.c_str(), aside.c_str()) != 0)
        return Swap::Undone;
    pauseAt("aside");
    if (rename(restored.c_str(), user.c_str()) != 0) {
        const int error = errno;
        if (rename(aside.c_str(), user.c_str()) != 0)
            return Swap::Stranded;
        errno = error;
        return Swap::Undone;
    }
    *old = aside;
    return Swap::Done;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string ownFolder = folderOf(argv[0]);
    const char* appDirText = std::getenv("PELKO_APP_DIR");
    const std::string appDir = appDirText && *appDirText ? std::string(appDirText) : ownFolder;
    namespace journaling = pelko::backupfolder;
    // The program noted the restore it asked for before it started this one: the note is held while
    // the restore runs and goes once its report is on the disk, so a restore stopped anywhere (or
    // whose report could not be written) is told at the program's next start. Kept open to the end.
    const int askedNote = journaling::holdAskedNote(appDir);
    (void)askedNote;
    // Owner-only like all it writes: the arguments name the user's folders. A file left by an
    // earlier run is made owner-only again.
    const int logFd = ::open((ownFolder + "/movako-args.txt").c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    std::FILE* log = logFd >= 0 && ::fchmod(logFd, 0600) == 0 ? ::fdopen(logFd, "w") : nullptr;
    if (!log && logFd >= 0)
        ::close(logFd);
    if (log) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(log, "%s\n", argv[i]);
        std::fflush(log);
    }
    if (argc != 3) {
        if (log)
            std::fclose(log);
        return 2;
    }
    const std::string backup = withoutTrailingSlashes(argv[1]);
    const std::string user = withoutTrailingSlashes(argv[2]);
    // The report of this restore; the note goes once it is on the disk.
    const auto report = [&](const char* outcome, const std::vector<std::string>& details) {
        const bool told = journaling::writeReport(appDir, argv[1], argv[2], outcome, details);
        if (told)
            journaling::dropAskedNote(appDir);
        return told;
    };
    const auto fail = [&](const char* reason, const std::vector<std::string>& details) {
        report(reason, details);
        if (log) {
            std::fprintf(log, "nothing restored: %s\n", reason);
            for (const std::string& line : details)
                std::fprintf(log, "  %s\n", line.c_str());
            std::fclose(log);
        }
        return 1;
    };

    const char* pidText = std::getenv("MOVAKO_PROGRAM_PID");
    const long pid = pidText ? std::strtol(pidText, nullptr, 10) : 0;
    const char* waitText = std::getenv("MOVAKO_WAIT_MS");
    const long waitMs = waitText ? std::strtol(waitText, nullptr, 10) : 30000;
    if (pid > 0 && !waitForExit(pid_t(pid), waitMs))
        return fail("program still running", {});

    // A path is one line of the report and of the journal.
    if (backup.find('\n') != std::string::npos || user.find('\n') != std::string::npos ||
        !isRealFolder(backup) || !isRealFolder(user))
        return fail("not a folder", {});

    // The program and a restore never work on the users' folders at once: the program holds the
    // lock while it runs (another instance of it, too), the restore from here to its end.
    const std::string parent = folderOf(user);
    journaling::UsersFolderLock lock(parent);
    if (!lock.usable())
        return fail("not staged", {"cannot open the lock of " + parent});
    if (!lock.exclusive(waitMs))
        return fail("program still running", {});

    // The whole backup is checked before anything is touched.
    std::vector<std::string> refused;
    QString owner;
    const std::vector<Item> items = backupItems(backup, &refused, &owner);
    // A backup names its owner (committed with its files): it goes back into that user's folder
    // alone. Another user's data in this folder would pass for this user's, passwords and all.
    const QString userName = unicode(nameOf(user));
    if (refused.empty() && !owner.isEmpty() && owner != userName)
        return fail("another user's",
                    {"the backup holds the data of " + local(owner) + ", not of " + local(userName)});
    const bool userMapsIsFolder = isRealFolder(user + "/maps");
    struct stat userMapsInfo = {};
    const bool userHasMaps = lstat((user + "/maps").c_str(), &userMapsInfo) == 0;
    bool picturesToRestore = false;
    for (const Item& item : items)
        picturesToRestore = picturesToRestore || item.entry.compare(0, 5, "maps/") == 0;
    if (picturesToRestore && userHasMaps && !userMapsIsFolder)
        refused.push_back("maps of the user folder: not a folder");
    if (!refused.empty())
        return fail("files refused", refused);

    // The restored folder is built beside the user folder, on its file system.
    struct stat userInfo = {}, parentInfo = {};
    if (lstat(user.c_str(), &userInfo) != 0 || stat(parent.c_str(), &parentInfo) != 0 ||
        userInfo.st_dev != parentInfo.st_dev || pelko::sweep::isMountPoint(user))
        return fail("not staged", {"the user folder is a file system of its own"});
    const long ownPid = long(getpid());
    const std::string stage = journaling::stagePath(user, ownPid);
    const std::string aside = journaling::asidePath(user, ownPid);
    // What lies at these names is no restore's of this process: it stays, and nothing is restored.
    for (const std::string& path : {stage, aside, journaling::journalPath(user, ownPid)}) {
        struct stat there = {};
        if (lstat(path.c_str(), &there) == 0)
            return fail("not staged", {path + " is there already"});
    }
    // The journal is on the disk before anything is built: whatever stops the restore from here
    // on, the program's next start finds what it left and finishes or undoes it.
    journaling::RestoreJournal journal;
    journal.pid = ownPid;
    journal.phase = "staging";
    journal.user = user;
    journal.backup = argv[1];
    journal.device = userInfo.st_dev;
    journal.folder = userInfo.st_ino;
    if (!journaling::writeJournal(journal)) {
        unlink(journaling::journalPath(user, ownPid).c_str());
        return fail("not staged", {"cannot write " + journaling::journalPath(user, ownPid)});
    }
    const auto endJournal = [&] {
        unlink(journaling::journalPath(user, ownPid).c_str());
        journaling::syncFolder(parent);
    };
    std::string failed;
    Stage staging(&failed, pelko::sweep::look(AT_FDCWD, user.c_str()).mount);
    bool staged = mkdir(stage.c_str(), 0700) == 0 || (failed = "cannot make " + stage, false);
    // The user's files the backup does not replace stay; a replaced database's journals go with it.
    std::set<std::string> replaced;
    for (const Item& item : items) {
        replaced.insert(item.entry);
        if (QString::fromStdString(item.entry).endsWith(".db", Qt::CaseInsensitive)) {
            for (const char* journalSuffix : {"-wal", "-shm", "-journal"})
                replaced.insert(item.entry + journalSuffix);
        }
    }
    staged = staged && staging.mirror(user, stage, "", replaced);
    if (staged && picturesToRestore && !userHasMaps)
        staged =
            mkdir((stage + "/maps").c_str(), 0700) == 0 || (failed = "cannot make the maps folder", false);
    if (staged && picturesToRestore)
        staged =
            chmod((stage + "/maps").c_str(), 0700) == 0 || (failed = "cannot narrow the maps folder", false);
    for (const Item& item : items) {
        if (!staged)
            break;
        staged = staging.copyIn(backup + "/" + item.source, item, stage + "/" + item.entry);
        if (staged && log)
            std::fprintf(log, "staged %s\n", item.entry.c_str());
        pauseAt("staging");
    }
    staged = staged && chmod(stage.c_str(), userInfo.st_mode & 07777) == 0;
    if (staged && picturesToRestore && !journaling::syncFolder(stage + "/maps")) {
        failed = "cannot flush the maps folder";
        staged = false;
    }
    if (staged && !journaling::syncFolder(stage)) {
        failed = "cannot flush " + stage;
        staged = false;
    }
    struct stat stageInfo = {};
    if (staged && lstat(stage.c_str(), &stageInfo) != 0) {
        failed = "cannot read " + stage;
        staged = false;
    }
    // The restored folder is whole on the disk: from here on the next start finishes the swap
    // once the user folder's name holds it.
    journal.phase = "swapping";
    journal.restored = stageInfo.st_ino;
    if (staged && !journaling::writeJournal(journal)) {
        failed = "cannot write " + journaling::journalPath(user, ownPid);
        staged = false;
    }
    pauseAt("staged");
    std::string old;
    const Swap swap = staged ? swapFolders(stage, user, aside, &old) : Swap::Undone;
    if (staged && swap != Swap::Done)
        failed = "cannot swap " + stage + " and " + user + " (" + errorText(errno) + ")";
    if (swap == Swap::Stranded) {
        // The user folder could be neither restored nor put back: where the data are is told, and
        // the journal stays for the next start to try again.
        report("not undone", {"your data: " + aside, "the restored data: " + stage, failed});
        if (log) {
            std::fprintf(log, "not undone: %s\n", failed.c_str());
            std::fclose(log);
        }
        return 1;
    }
    // A folder of the restore's own that cannot be removed is told in the report, and the journal
    // says so first: should the report not reach the disk, the next start tells it without trying
    // to empty that folder again.
    const auto leave = [&](const std::string& why) {
        journal.left = why;
        return journaling::writeJournal(journal);
    };
    if (swap != Swap::Done) {
        std::string why;
        std::vector<std::string> details{failed};
        const bool removed = journaling::removeOwnTree(stage, userInfo.st_dev, &why);
        if (!removed)
            details.push_back(journaling::keptFolderLine(stage, why));
        const bool noted = removed || leave(why);
        // The journal goes once the restore is told: without the report the next start tells it.
        if (report("not staged", details) && noted)
            endJournal();
        if (log) {
            std::fprintf(log, "nothing restored: not staged\n");
            for (const std::string& line : details)
                std::fprintf(log, "  %s\n", line.c_str());
            std::fclose(log);
        }
        return 1;
    }
    journaling::syncFolder(parent);
    pauseAt("swapped");
    std::string why;
    const bool oldRemoved = journaling::removeOwnTree(old, userInfo.st_dev, &why);
    pauseAt("removed");
    std::vector<std::string> details;
    if (!oldRemoved)
        details.push_back(journaling::keptFolderLine(old, why));
    const bool noted = oldRemoved || leave(why);
    // Without its report on the disk the journal stays, and the next start tells the restore done.
    if (report("done", details) && noted)
        endJournal();
    if (log) {
        std::fprintf(log, "restored %zu files\n", items.size());
        if (!oldRemoved)
            std::fprintf(log, "the old user folder stays at %s: %s\n", old.c_str(), why.c_str());
        std::fclose(log);
    }
    return 0;
}
