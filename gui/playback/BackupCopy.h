#pragma once
// Copies that are either whole or absent: each file is written under a temporary name beside its
// target (one only a backup makes) and renamed over the old copy only once complete. A SQLite database is
// copied through SQLite itself, so the copy is a consistent database even while the program has it open.
// Every copy is owner-only: the user's databases hold passwords' cipher text and the user's log.
//
// A backup folder's layout (its files' kinds, the owner marker, the list of what the backup wrote)
// is platform/backupfolder's: the restore program reads the same.
#include "platform/backupfolder/BackupFolder.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace backupcopy {

// Copies source to target; false (target untouched, no temporary left) on any failure.
bool copyWhole(const QString& source, const QString& target);

// True when the file starts with the SQLite header.
bool isSqliteFile(const QString& path);

// The name patterns of a backup's data files and of its pictures.
QStringList dataPatterns();
QStringList picturePatterns();

// What could not be done, and why: the file or folder, and the reason in a few words (the system's
// error, or why a removal was refused: "a file system is mounted there").
struct Failure
{
    QString path;
    QString reason;
    bool reading = false; // the user's folder could not be read (not the backup folder written)
    bool isEmpty() const { return path.isEmpty(); }
};

// Removes from folder the backup entries named in remove (top-level names as they are, pictures as
// "maps/<name>"), and the temporaries a copy of an entry named in scope left behind (under the name
// only a backup's copy makes, platform/backupfolder's); a "maps" that is a link, not a
// folder, goes too (its target stays untouched). Nothing else is touched: a folder keeps every
// file the program did not write there. Every entry of remove is tried; false, with the first that
// could not be removed and why in failed, when one stayed (stayed, when given, gets each entry of
// remove that is still there).
bool removeBackupFiles(const QString& folder, const QSet<QString>& remove, const QSet<QString>& scope,
                       Failure* failed, QSet<QString>* stayed = nullptr);

// How a backup ended.
struct Written
{
    // The folder held a backup before this one (its list or marker named an owner).
    bool hadBackup = false;
    // The new backup's list is in place: from its rename on, the folder holds the new backup, whatever
    // fails afterwards, and nothing the list names is removed.
    bool inPlace = false;
    // The disk confirmed the list's rename (the folder's flush after it); false when it failed: the
    // backup is in place as the system holds the folder, but perhaps not on the disk.
    bool confirmed = false;
    // The first step that failed: before the list was in place, the backup (the folder holds the
    // backup it held before, as it was); after it, the confirmation or the tidying up (the copies
    // taking their names, the earlier backup's files going, the list written anew).
    Failure failed;

    bool whole() const { return inPlace && confirmed && failed.isEmpty(); }
};

// Writes the user's backup (the data files of userDir and the pictures of its "maps") into target,
// committed whole (platform/backupfolder's list): target holds the backup it held before until the
// one rename of the new list, and the new backup whole from then on. The new backup replaces the
// files of the earlier one (this user's or another's) that its list names; anything else of the
// folder stays. The list names userName as the owner, committed with the files; the marker beside
// it is written to match once the list is in place. id names the new backup in its list. The list
// never names a file that is not there once a backup has ended, unless the disk refused the very
// write that would have said so.
Written writeBackup(const QString& userName, const QString& userDir, const QString& target,
                    const QString& id);

// The list of the backup in folder; an empty one when the folder has no list Backup could have
// written (a backup of a program that kept none, a list that is a link or names files no backup
// writes).
pelko::backupfolder::BackupList backupList(const QString& folder);

} // namespace backupcopy
