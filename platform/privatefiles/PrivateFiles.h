#pragma once
// Files and directories that only their owner may read, whatever the umask: the users' databases
// (devices.db holds the device passwords' cipher text, logs.db the user's log), the settings files
// (the remembered password's cipher text), the device-list backup, the backups the program writes
// and the restore program brings back, the error log and the connector log. The core, the program
// and the restore program all make such files here.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pelko {

// Creates base/components[0]/components[1]/... one directory at a time, each missing one with mode
// 0700; the existing ones among them are narrowed to 0700 too (base itself is left alone). False
// when a directory cannot be made or narrowed.
bool makePrivateDirectories(const QString& base, const QStringList& components);
// Creates the file empty with mode 0600 when it is missing and narrows it to 0600 when it exists.
// False when neither works (its directory is missing, say).
bool makePrivateFile(const QString& path);
// makePrivateFile for a SQLite database, and its journal, WAL and shared-memory files narrowed to
// 0600 when they exist (SQLite gives the ones it makes the database's mode).
bool makePrivateDatabase(const QString& path);
// Copies the regular file source (never through a link) to target with mode 0600, through a
// temporary beside target moved into place when complete: target is the old file or the whole
// copy. False when source is not a regular file or the copy cannot be written (no temporary stays).
bool copyPrivateFile(const QString& source, const QString& target);
// The same with the temporary made from temporaryTemplate (a path ending in "XXXXXX", mkstemp's),
// for a folder whose reader must tell the writer's temporaries from other files by their names.
bool copyPrivateFile(const QString& source, const QString& target, const QString& temporaryTemplate);
// Makes an empty file with mode 0600 from temporaryTemplate (a path ending in "XXXXXX") under a name
// nobody else holds: its path, or an empty text when it cannot be made.
QString makePrivateTemporary(const QString& temporaryTemplate);
// Opens the file for appending, created with mode 0600 when missing and narrowed to 0600 when it
// exists: a descriptor the caller closes, or -1.
int openPrivateFileForAppend(const QString& path);
// Replaces the file by one holding data, mode 0600, written beside it under another name and moved
// into place: readers see the old file or the whole new one, never a part, and no moment when
// anyone else may open it. False when it cannot be written (the old file then stays).
bool writePrivateFile(const QString& path, const QByteArray& data);

} // namespace pelko
