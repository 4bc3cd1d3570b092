#pragma once
// Copies that are either whole or absent: each file is written under a temporary name beside its
// target and renamed over the old copy only once complete. A SQLite database is copied through
// SQLite itself, so the copy is a consistent database even while the program has it open. Every
// copy is owner-only: the user's databases hold passwords' cipher text and the user's log.
//
// A backup folder holds the user's data files (*.db, *.ini, *.xml) at its top and the user's map
// pictures (*.jpg, *.png, *.bmp) in "maps"; nothing else in it is part of the backup (the restore
// program takes only those).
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

// Removes from folder every file or link of a backup's kinds, and every temporary a copy of one
// left behind, whose name is not in keep (top-level names as they are, pictures as "maps/<name>");
// a "maps" that is a link, not a folder, goes too (its target stays untouched). Folders and other
// files stay. False, with the first entry that could not be removed in failed, when one stayed.
bool removeBackupFiles(const QString& folder, const QSet<QString>& keep, QString* failed);

} // namespace backupcopy
