#pragma once
// What the restore program leaves beside a user folder while it works, and how whatever it left is
// settled: the one place that finishes or undoes a restore that was stopped (a kill, a power cut).
//
// A restore of <users>/<name> by process <pid> works on:
//   <users>/.<name>.restore-<pid>.journal  its journal, written and flushed before anything else;
//   <users>/.<name>.restore-<pid>          the restored folder it builds (after the swap: the old);
//   <users>/.<name>.restore-<pid>-old      the old user folder, where the two folders cannot be
//                                          swapped in one step and the user folder is moved aside.
// The journal names the process, the phase ("staging" while the restored folder is built,
// "swapping" once it is whole and flushed), the user folder, the backup, and the file system and
// inode numbers of the user folder and of the restored one: which of the two holds the user
// folder's name tells whether the swap happened. Only a folder a journal names is ever removed, and
// a removal follows no link and never goes into another file system mounted inside.
//
// The lock file <users>/.restore.lock keeps the program and a restore apart: a restore holds it
// exclusively from before it reads the user folder until it has ended; the program holds it shared
// for its whole run, and settles what a stopped restore left while it holds it exclusively.
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pelko::backupfolder {

// The folder a path lies in ("." for a bare name), and the path's last name.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);
// Writes all of data (through interruptions); false on a failed write.
bool writeAll(int fd, const char* data, size_t size);

// The lock on a users folder; released when the object ends (or the process does).
class UsersFolderLock
{
public:
    // Opens (or makes, owner-only) the lock file of usersFolder; takes nothing yet.
    explicit UsersFolderLock(const std::string& usersFolder);
    ~UsersFolderLock();
    UsersFolderLock(const UsersFolderLock&) = delete;
    UsersFolderLock& operator=(const UsersFolderLock&) = delete;

    // Whether the lock file could be opened.
    bool usable() const { return m_fd >= 0; }
    // Takes the lock without waiting; false when another process holds it so.
    bool tryExclusive();
    bool tryShared();
    // Takes the lock, waiting up to waitMs for the holders to give it up.
    bool exclusive(long waitMs);
    // Exclusive to shared (waits for a restore that took the lock in between to end).
    bool shared();
    // Gives the lock up (the file stays open for a later take).
    void release();

    static std::string fileName() { return ".restore.lock"; }

private:
    int m_fd = -1;
};

// A restore's journal.
struct RestoreJournal
{
    long pid = 0;
    std::string phase; // "staging" or "swapping"
    std::string user;  // the user folder, as the restore was given it
    std::string backup;
    dev_t device = 0;   // the users folder's file system
    ino_t folder = 0;   // the user folder before the restore
    ino_t restored = 0; // the restored folder, once whole ("swapping")
    // Set once the restore has ended but a folder of its own could not be removed: what stays and
    // why. The restore has told it in its report; the next start only ends the journal.
    std::string left;
};

// The names the restore of userFolder by process pid works with (see above).
std::string journalPath(const std::string& userFolder, long pid);
std::string stagePath(const std::string& userFolder, long pid);
std::string asidePath(const std::string& userFolder, long pid);

// Writes the journal whole under a temporary name, flushed, and renames it into place; the folder
// is flushed too. False when it is not on the disk.
bool writeJournal(const RestoreJournal& journal);

// Removes the tree at path, which must lie on device (platform/sweep): links are removed, never
// followed, and a folder with a file system mounted anywhere inside (a binding of the same one too)
// is left whole. False, with why (where and the reason) when given, when something stayed.
bool removeOwnTree(const std::string& path, dev_t device, std::string* why = nullptr);
// The report's line for the folder path that removeOwnTree left, for the why it gave: "could not
// be removed" when nothing of it went, "partly removed" with what stays when it went part-way.
std::string keptFolderLine(const std::string& path, const std::string& why);

// Flushes a folder's entries to the disk.
bool syncFolder(const std::string& path);

// A report for the program's next start, written whole under a temporary name and flushed to the
// disk: the backup folder, the user folder and the outcome, one a line, then the details, one a
// line. Outcomes: "done"; "program still running", "not a folder", "files refused", "not staged",
// "interrupted", "untold", "another user's" (nothing was changed); "superseded" (a restore whose
// journal a start settles after a later restore has replaced the user folder: nothing is left of
// it to finish or undo); "not undone" (the user's data are not in the user folder: the details say
// where). The restore program's report of its own end takes the other
// one away (Report::Replace); the reports of the restores one start settles are each kept beside
// the others (Report::Add: "restore-done-2.txt" and on when the name is taken). False when the
// report is not on the disk.
enum class Report
{
    Replace,
    Add
};
bool writeReport(const std::string& appDir, const std::string& backup, const std::string& user,
                 const std::string& outcome, const std::vector<std::string>& details,
                 Report kind = Report::Replace);

// The report files in appDir (the first of each kind; Report::Add puts further ones beside).
std::string doneReportPath(const std::string& appDir);
std::string failedReportPath(const std::string& appDir);
// Whether name (a file of the application folder) is a restore report.
bool isReportName(const std::string& name);

// The note the program leaves in the application folder before it starts the restore program (the
// backup folder and the user folder, one a line): the restore program holds it locked while it
// runs and removes it once its report is on the disk, so one left behind, unlocked, is a restore
// that ended without a report (killed, or its report could not be written).
std::string askedNotePath(const std::string& appDir);
bool writeAskedNote(const std::string& appDir, const std::string& backup, const std::string& user);
// The restore program's hold on the note (a descriptor to keep open for its run; -1 when there is
// no note: a restore started by hand).
int holdAskedNote(const std::string& appDir);
// Removes the note once the report of the restore is on the disk.
void dropAskedNote(const std::string& appDir);
// At the program's start, with the users folder's lock held exclusively and the stopped restores
// settled: what the note says. None: no note. Running: the restore program holds it (it waits for
// the program to end, or checks the backup). Told: the restore that left it ended without a report;
// one is written now ("untold": nothing was changed, since no journal of it was left), unless a
// report is there already, and the note goes.
enum class AskedRestore
{
    None,
    Running,
    Told
};
AskedRestore settleAskedRestore(const std::string& appDir);

// Finishes a restore of usersFolder that was swapped in, undoes one that was not, removes what it
// built, and writes the report of each (see writeReport). A journal that is not the restore
// program's, or a state it cannot settle, leaves everything as it is. Call with the users folder's
// lock held exclusively. The number of restores found.
int settleInterruptedRestores(const std::string& usersFolder, const std::string& appDir);

} // namespace pelko::backupfolder
