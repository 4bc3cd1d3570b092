#pragma once
// The program's folder of a client user: <application dir>/data/users/<name>, for local and cloud
// accounts alike (only the log database follows the account kind). Every page builds its
// per-user paths (config.ini, preview.xml, maps, scheme files, backups) from here.
#include <QString>

// False for a name that could lead out of data/users: empty, ".", holding "..", "/", "\" or a
// control character. Nothing is read or written for such a name.
bool isUsableUserName(const QString& userName);

// The user's folder, without a trailing slash; empty for a name that is not usable.
QString userFolder(const QString& userName);

// The logged-in client user's name (from the library's login record), empty before a login.
QString loggedInUserName();
// userFolder(loggedInUserName()).
QString loggedInUserFolder();
