#pragma once
// Files and directories that only their owner may read, whatever the umask: the users' databases,
// the device-list backup (device passwords under a built-in key) and the error log.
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
// Opens the file for appending, created with mode 0600 when missing and narrowed to 0600 when it
// exists: a descriptor the caller closes, or -1.
int openPrivateFileForAppend(const QString& path);
// Replaces the file by one holding data, mode 0600, written beside it under another name and moved
// into place: readers see the old file or the whole new one, never a part, and no moment when
// anyone else may open it. False when it cannot be written (the old file then stays).
bool writePrivateFile(const QString& path, const QByteArray& data);

} // namespace pelko
