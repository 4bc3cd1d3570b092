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

// Removes from folder the backup entries named in remove (top-level names as they are, pictures as
// "maps/<name>"), and the temporaries a copy of an entry named in scope left behind (under the name
// only a backup's copy makes, platform/backupfolder's); a "maps" that is a link, not a
// folder, goes too (its target stays untouched). Nothing else is touched: a folder keeps every
// file the program did not write there. False, with the first entry that could not be removed and
// why in failed ("<path> (<why>)"), when one stayed.
bool removeBackupFiles(const QString& folder, const QSet<QString>& remove, const QSet<QString>& scope,
                       QString* failed);

// Writes the user's backup (the data files of userDir and the pictures of its "maps") into target,
// committed whole (platform/backupfolder's list): target holds the backup it held before until the
// one rename of the new list, and the new backup whole from then on. The new backup replaces the
// files of the earlier one (this user's or another's) that its list names; anything else of the
// folder stays. The list names userName as the owner, committed with the files; the marker beside
// it is written to match once the list is in place. id names the new backup in its list. The first
// file that could not be written or removed, or an empty text when all were; inPlace, when given,
// tells whether the new backup's list is in place (a failure then only left the folder untidy: the
// new backup is whole all the same).
QString writeBackup(const QString& userName, const QString& userDir, const QString& target, const QString& id,
                    bool* inPlace = nullptr);

// The list of the backup in folder; an empty one when the folder has no list Backup could have
// written (a backup of a program that kept none, a list that is a link or names files no backup
// writes).
pelko::backupfolder::BackupList backupList(const QString& folder);

} // namespace backupcopy
