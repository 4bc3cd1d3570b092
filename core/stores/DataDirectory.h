#pragma once
// Where the per-user stores keep their files, and whether they keep files at all. Both are set by
// the client login; before it the data directory is empty and no store touches the disk.
#include <QString>
#include <QStringList>

namespace pelko {

// The per-user data directory, without a trailing slash; empty before the first client login.
QString dataDirectory();
void setDataDirectory(const QString& directory);

// Account kind of the last client login: 0 local (stores write their databases), 1 cloud (the
// device store keeps everything in memory only).
enum AccountKind
{
    AccountLocal = 0,
    AccountCloud = 1
};
int accountKind();
void setAccountKind(int kind);

// The users' data is readable by its owner alone, whatever the umask: the databases hold
// passwords enciphered under a built-in key.
// Creates base/components[0]/components[1]/... one directory at a time, each missing one with mode
// 0700; the existing ones among them are narrowed to 0700 too (base itself is left alone). False
// when a directory cannot be made or narrowed.
bool makePrivateDirectories(const QString& base, const QStringList& components);
// Creates the file empty with mode 0600 when it is missing and narrows it to 0600 when it exists.
// False when neither works (its directory is missing, say).
bool makePrivateFile(const QString& path);

} // namespace pelko
