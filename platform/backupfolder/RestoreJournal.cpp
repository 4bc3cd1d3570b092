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
    // The restore ended and told what it could not remove: that is not tried again.
    if (!journal.left.empty())
        return true;
    std::vector<std::string> kept;
    const auto removeOld = [&](const std::string& path) {
        std::string why;
        if (!removeOwnTree(path, device, &why))
            kept.push_back(path + " could not be removed (" + why + ")");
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
                        {"your data: " + aside, "the restored data: " + stage, "(" + why + ")"});
            return false;
        }
    } else {
        writeReport(appDir, journal.backup, user, "not undone",
                    {"the user folder is not as the restore left it", "your data: " + user + ", " + aside,
                     "the restored data: " + stage});
        return false;
    }
    // A folder that could not be removed is told once, with why, and stays as it is: no later
    // start empties it again.
    details.insert(details.end(), kept.begin(), kept.end());
    writeReport(appDir, journal.backup, user, outcome, details);
    return true;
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
    if (!removed.ok() && why)
        *why = removed.text();
    return removed.ok();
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

void writeReport(const std::string& appDir, const std::string& backup, const std::string& user,
                 const std::string& outcome, const std::vector<std::string>& details)
{
    std::string text = backup + "\n" + user + "\n" + outcome + "\n";
    for (const std::string& line : details)
        text += line + "\n";
    const bool done = outcome == "done";
    // A new report takes the other one away.
    writeWhole(done ? doneReportPath(appDir) : failedReportPath(appDir), text, false);
    unlink((done ? failedReportPath(appDir) : doneReportPath(appDir)).c_str());
}

int settleInterruptedRestores(const std::string& usersFolder, const std::string& appDir)
{
    struct stat usersInfo = {};
    if (stat(usersFolder.c_str(), &usersInfo) != 0)
        return 0;
    std::vector<std::string> journals;
    if (DIR* dir = opendir(usersFolder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string entryName = entry->d_name;
            const std::string ending = ".journal";
            if (entryName.size() > ending.size() + 1 && entryName[0] == '.' &&
                entryName.compare(entryName.size() - ending.size(), ending.size(), ending) == 0)
                journals.push_back(entryName);
        }
        closedir(dir);
    }
    int found = 0;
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
