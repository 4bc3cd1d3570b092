#include "platform/backupfolder/RestoreJournal.h"
#include "platform/sweep/Sweep.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pelko::backupfolder {
namespace {

const char kJournalTitle[] = "Tarvo restore journal";
const char kAskedTitle[] = "Tarvo restore asked";
// A journal is a few short lines; anything larger is none.
constexpr size_t kJournalBytes = 64 * 1024;

// Writes path whole through a temporary beside it; flushed to the disk when flush is set.
bool writeWhole(const std::string& path, const std::string& text, bool flush)
{
    const std::string temporary = path + ".part";
    unlink(temporary.c_str());
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    bool written = fchmod(out, 0600) == 0 && writeAll(out, text.data(), text.size());
    written = written && (!flush || fsync(out) == 0);
    if (close(out) == 0 && written && rename(temporary.c_str(), path.c_str()) == 0)
        return !flush || syncFolder(folderOf(path));
    unlink(temporary.c_str());
    return false;
}

bool lockWithin(int fd, int operation, long waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Reads a journal that only this user's restore program can have written: a regular file of one
// name, not a link, owned by the caller.
bool readJournal(const std::string& path, RestoreJournal* journal)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info = {};
    std::string text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == getuid() &&
        size_t(info.st_size) <= kJournalBytes) {
        text.resize(size_t(info.st_size));
        if (pread(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
            text.clear();
    }
    close(fd);
    size_t at = 0;
    bool titled = false;
    bool whole = false;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!titled) {
            titled = line == kJournalTitle;
            if (!titled)
                return false;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "pid")
            journal->pid = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "phase")
            journal->phase = value;
        else if (key == "user")
            journal->user = value;
        else if (key == "backup")
            journal->backup = value;
        else if (key == "device")
            journal->device = dev_t(std::strtoull(value.c_str(), nullptr, 10));
        else if (key == "folder")
            journal->folder = ino_t(std::strtoull(value.c_str(), nullptr, 10));
        else if (key == "restored")
            journal->restored = ino_t(std::strtoull(value.c_str(), nullptr, 10));
        else if (key == "left")
            journal->left = value;
        else if (key == "end")
            whole = true;
    }
    return titled && whole && journal->pid > 0 && !journal->user.empty() &&
           (journal->phase == "staging" || (journal->phase == "swapping" && journal->restored != 0));
}

// A real folder (not a link) on device: its inode number, or 0.
ino_t folderOn(const std::string& path, dev_t device)
{
    struct stat info = {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev != device)
        return 0;
    return info.st_ino;
}

bool exists(const std::string& path)
{
    struct stat info = {};
    return lstat(path.c_str(), &info) == 0;
}

std::string number(unsigned long long value)
{
    return std::to_string(value);
}

// Settles one restore; false when it is left as it was found (its journal stays, to be tried at the
// next start again).
bool settle(const std::string& usersFolder, const std::string& name, const RestoreJournal& journal,
            const std::string& appDir)
{
    const std::string user = usersFolder + "/" + name;
    const std::string stage = stagePath(user, journal.pid);
    const std::string aside = asidePath(user, journal.pid);
    const dev_t device = journal.device;
    const ino_t userNow = folderOn(user, device);
    // What the restore found it could not remove is not tried again: it is told as it stays.
    std::vector<std::string> kept;
    const auto removeOld = [&](const std::string& path) {
        if (!journal.left.empty()) {
            kept.push_back(keptFolderLine(path, journal.left));
            return;
        }
        std::string why;
        if (!removeOwnTree(path, device, &why))
            kept.push_back(keptFolderLine(path, why));
    };
    std::string outcome;
    std::vector<std::string> details;
    if (journal.phase == "staging" || (userNow != 0 && userNow == journal.folder)) {
        // Stopped before the swap: the user folder is as it was; what was built goes.
        if (folderOn(stage, device) != 0 && folderOn(stage, device) != journal.folder)
            removeOld(stage);
        outcome = "interrupted";
        details.push_back("the restore program was stopped before the restored data were in place");
    } else if (userNow != 0 && userNow == journal.restored) {
        // Swapped in: the old folder goes.
        for (const std::string& old : {stage, aside}) {
            if (folderOn(old, device) == journal.folder)
                removeOld(old);
        }
        outcome = "done";
    } else if (!exists(user) && folderOn(aside, device) == journal.folder &&
               folderOn(stage, device) == journal.restored) {
        // Stopped between the two renames: the restored folder, whole, takes the user folder's name.
        if (rename(stage.c_str(), user.c_str()) == 0) {
            syncFolder(usersFolder);
            removeOld(aside);
            outcome = "done";
        } else if (rename(aside.c_str(), user.c_str()) == 0) {
            syncFolder(usersFolder);
            removeOld(stage);
            outcome = "interrupted";
            details.push_back("the restored data could not take the place of yours (" +
                              std::string(std::strerror(errno)) + ")");
        } else {
            const std::string why = std::strerror(errno);
            writeReport(appDir, journal.backup, user, "not undone",
                        {"your data: " + aside, "the restored data: " + stage, "(" + why + ")"}, Report::Add);
            return false;
        }
    } else if (userNow != 0 && journal.phase == "swapping" && !exists(stage) && !exists(aside)) {
        // The user folder is whole, and neither of the restore's folders is left: a later restore
        // (whose own journal was settled) has replaced the user folder since. There is nothing to
        // finish or undo; the restore is told once, as it stands now.
        outcome = "superseded";
    } else {
        writeReport(appDir, journal.backup, user, "not undone",
                    {"the user folder is not as the restore left it", "your data: " + user + ", " + aside,
                     "the restored data: " + stage},
                    Report::Add);
        return false;
    }
    // A folder that could not be removed is told once, with why, and stays as it is: no later
    // start empties it again. The journal goes only once its restore is told.
    details.insert(details.end(), kept.begin(), kept.end());
    return writeReport(appDir, journal.backup, user, outcome, details, Report::Add);
}

} // namespace

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

UsersFolderLock::UsersFolderLock(const std::string& usersFolder)
{
    const std::string path = usersFolder + "/" + fileName();
    // Opened for reading: a lock needs no more, and a read-only users folder still gives it.
    m_fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0 && errno == ENOENT)
        m_fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    struct stat info = {};
    if (m_fd >= 0 && (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(m_fd);
        m_fd = -1;
    }
}

UsersFolderLock::~UsersFolderLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool UsersFolderLock::tryExclusive()
{
    return m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

bool UsersFolderLock::tryShared()
{
    return m_fd >= 0 && flock(m_fd, LOCK_SH | LOCK_NB) == 0;
}

bool UsersFolderLock::exclusive(long waitMs)
{
    return m_fd >= 0 && lockWithin(m_fd, LOCK_EX, waitMs);
}

void UsersFolderLock::release()
{
    if (m_fd >= 0)
        flock(m_fd, LOCK_UN);
}

bool UsersFolderLock::shared()
{
    if (m_fd < 0)
        return false;
    while (flock(m_fd, LOCK_SH) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

std::string journalPath(const std::string& userFolder, long pid)
{
    return stagePath(userFolder, pid) + ".journal";
}

std::string stagePath(const std::string& userFolder, long pid)
{
    return folderOf(userFolder) + "/." + nameOf(userFolder) + ".restore-" + std::to_string(pid);
}

std::string asidePath(const std::string& userFolder, long pid)
{
    return stagePath(userFolder, pid) + "-old";
}

bool writeJournal(const RestoreJournal& journal)
{
    std::string text = std::string(kJournalTitle) + "\n";
    text += "pid=" + std::to_string(journal.pid) + "\n";
    text += "phase=" + journal.phase + "\n";
    text += "user=" + journal.user + "\n";
    text += "backup=" + journal.backup + "\n";
    text += "device=" + number(journal.device) + "\n";
    text += "folder=" + number(journal.folder) + "\n";
    text += "restored=" + number(journal.restored) + "\n";
    if (!journal.left.empty())
        text += "left=" + journal.left + "\n";
    text += "end=\n";
    return writeWhole(journalPath(journal.user, journal.pid), text, true);
}

bool removeOwnTree(const std::string& path, dev_t device, std::string* why)
{
    struct stat info = {};
    if (lstat(path.c_str(), &info) == 0 && info.st_dev != device) {
        if (why)
            *why = path + ": not on the file system of the users folder";
        return false;
    }
    const sweep::Outcome removed = sweep::removeTree(path);
    // A folder that went part-way is no longer at its name: the reason names what stays.
    if (!removed.ok() && why)
        *why = removed.why == sweep::Why::Partly ? removed.reason() : removed.text();
    return removed.ok();
}

std::string keptFolderLine(const std::string& path, const std::string& why)
{
    static const std::string partly = "partly removed";
    if (why.compare(0, partly.size(), partly) == 0)
        return path + " " + why;
    return path + " could not be removed (" + why + ")";
}

bool syncFolder(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

std::string doneReportPath(const std::string& appDir)
{
    return appDir + "/restore-done.txt";
}

std::string failedReportPath(const std::string& appDir)
{
    return appDir + "/restore-failed.txt";
}

bool isReportName(const std::string& name)
{
    for (const std::string stem : {"restore-done", "restore-failed"}) {
        if (name == stem + ".txt")
            return true;
        // "<stem>-<n>.txt"
        const std::string ending = ".txt";
        if (name.size() > stem.size() + 1 + ending.size() &&
            name.compare(0, stem.size() + 1, stem + "-") == 0 &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
            const std::string digits =
                name.substr(stem.size() + 1, name.size() - stem.size() - 1 - ending.size());
            if (digits.find_first_not_of("0123456789") == std::string::npos)
                return true;
        }
    }
    return false;
}

bool writeReport(const std::string& appDir, const std::string& backup, const std::string& user,
                 const std::string& outcome, const std::vector<std::string>& details, Report kind)
{
    std::string text = backup + "\n" + user + "\n" + outcome + "\n";
    for (const std::string& line : details)
        text += line + "\n";
    const bool done = outcome == "done";
    std::string path = done ? doneReportPath(appDir) : failedReportPath(appDir);
    if (kind == Report::Add) {
        // A report of the same restore (its backup and user folder) already there is replaced: a
        // restore is told once, with what is known of it last.
        if (DIR* dir = opendir(appDir.c_str())) {
            std::vector<std::string> same;
            while (dirent* entry = readdir(dir)) {
                if (!isReportName(entry->d_name))
                    continue;
                const std::string other = appDir + "/" + entry->d_name;
                char head[8192];
                const int fd = open(other.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
                if (fd < 0)
                    continue;
                const ssize_t n = pread(fd, head, sizeof head, 0);
                close(fd);
                const std::string prefix = backup + "\n" + user + "\n";
                if (n >= ssize_t(prefix.size()) && std::string(head, prefix.size()) == prefix)
                    same.push_back(other);
            }
            closedir(dir);
            for (const std::string& other : same)
                unlink(other.c_str());
        }
        // Beside the reports of other restores: each restore settled is told.
        const std::string stem = appDir + (done ? "/restore-done" : "/restore-failed");
        for (int n = 2; exists(path) && n < 1000; ++n)
            path = stem + "-" + std::to_string(n) + ".txt";
    }
    if (!writeWhole(path, text, true))
        return false;
    // The restore program's new report takes the other one away.
    if (kind == Report::Replace) {
        unlink((done ? failedReportPath(appDir) : doneReportPath(appDir)).c_str());
        syncFolder(appDir);
    }
    return true;
}

std::string askedNotePath(const std::string& appDir)
{
    return appDir + "/restore-asked.txt";
}

bool writeAskedNote(const std::string& appDir, const std::string& backup, const std::string& user)
{
    return writeWhole(askedNotePath(appDir), std::string(kAskedTitle) + "\n" + backup + "\n" + user + "\n",
                      true);
}

int holdAskedNote(const std::string& appDir)
{
    const int fd =
        open(askedNotePath(appDir).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info = {};
    // A start of the program may look at it for a moment.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !lockWithin(fd, LOCK_EX, 1000)) {
        close(fd);
        return -1;
    }
    return fd;
}

void dropAskedNote(const std::string& appDir)
{
    if (unlink(askedNotePath(appDir).c_str()) == 0)
        syncFolder(appDir);
}

AskedRestore settleAskedRestore(const std::string& appDir)
{
    const std::string path = askedNotePath(appDir);
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return AskedRestore::None;
    struct stat info = {};
    std::string text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid() &&
        size_t(info.st_size) <= kJournalBytes) {
        text.resize(size_t(info.st_size));
        if (pread(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
            text.clear();
    }
    // The restore program holds it while it runs.
    if (S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return AskedRestore::Running;
    }
    close(fd);
    bool reported = false;
    if (DIR* dir = opendir(appDir.c_str())) {
        while (dirent* entry = readdir(dir))
            reported = reported || isReportName(entry->d_name);
        closedir(dir);
    }
    if (!reported) {
        // Backup folder and user folder as the program asked; no journal of the restore was left, so
        // it changed nothing.
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            if (end == std::string::npos)
                break;
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        const bool sound = lines.size() >= 3 && lines[0] == kAskedTitle;
        if (!writeReport(appDir, sound ? lines[1] : std::string(), sound ? lines[2] : std::string(), "untold",
                         {"the restore program ended before it could tell how it went"}, Report::Add))
            return AskedRestore::Told;
    }
    dropAskedNote(appDir);
    return AskedRestore::Told;
}

int settleInterruptedRestores(const std::string& usersFolder, const std::string& appDir)
{
    struct stat usersInfo = {};
    if (stat(usersFolder.c_str(), &usersInfo) != 0)
        return 0;
    std::vector<std::string> journals, parts;
    const auto endsWith = [](const std::string& name, const std::string& ending) {
        return name.size() > ending.size() + 1 && name[0] == '.' &&
               name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
    };
    if (DIR* dir = opendir(usersFolder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string entryName = entry->d_name;
            if (endsWith(entryName, ".journal"))
                journals.push_back(entryName);
            else if (endsWith(entryName, ".journal.part"))
                parts.push_back(entryName);
        }
        closedir(dir);
    }
    int found = 0;
    // A journal a restore was writing when it was stopped (its first one: nothing was built yet, or
    // the next one: the journal before it is there and tells). It goes; a first one whose restore is
    // told by nothing else is told as stopped before it changed anything.
    for (const std::string& entryName : parts) {
        const std::string path = usersFolder + "/" + entryName;
        const std::string journalName = entryName.substr(0, entryName.size() - 5);
        // ".<name>.restore-<pid>.journal", the name only a restore's journal has.
        const size_t mark = journalName.rfind(".restore-");
        const std::string pidText = mark == std::string::npos
                                        ? std::string()
                                        : journalName.substr(mark + 9, journalName.size() - mark - 9 - 8);
        if (mark == std::string::npos || mark < 2 || pidText.empty() ||
            pidText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        RestoreJournal journal;
        struct stat info = {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
            info.st_uid != getuid())
            continue;
        const bool whole = readJournal(path, &journal);
        const std::string name = whole ? nameOf(journal.user) : std::string();
        const bool ours =
            whole && !name.empty() && name != "." && name != ".." &&
            journalPath(usersFolder + "/" + name, journal.pid) == usersFolder + "/" + journalName;
        if (whole && !ours)
            continue;
        if (ours && !exists(usersFolder + "/" + journalName)) {
            ++found;
            if (!writeReport(appDir, journal.backup, usersFolder + "/" + name, "interrupted",
                             {"the restore program was stopped before it changed anything"}, Report::Add))
                continue;
        }
        if (unlink(path.c_str()) == 0)
            syncFolder(usersFolder);
    }
    for (const std::string& entryName : journals) {
        RestoreJournal journal;
        const std::string path = usersFolder + "/" + entryName;
        if (!readJournal(path, &journal))
            continue;
        // The journal must be the one its restore wrote for this users folder: its name follows from
        // what it holds, and it names a folder of this users folder, on its file system.
        const std::string name = nameOf(journal.user);
        struct stat parentInfo = {};
        if (name.empty() || name == "." || name == ".." ||
            journalPath(usersFolder + "/" + name, journal.pid) != path ||
            stat(folderOf(journal.user).c_str(), &parentInfo) != 0 || parentInfo.st_dev != usersInfo.st_dev ||
            parentInfo.st_ino != usersInfo.st_ino || journal.device != usersInfo.st_dev)
            continue;
        ++found;
        if (settle(usersFolder, name, journal, appDir)) {
            unlink(path.c_str());
            syncFolder(usersFolder);
        }
    }
    return found;
}

} // namespace pelko::backupfolder
