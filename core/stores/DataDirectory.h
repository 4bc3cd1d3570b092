#pragma once
// Where the per-user stores keep their files, and whether they keep files at all. Both are set by
// the client login; before it the data directory is empty and no store touches the disk.
#include "platform/privatefiles/PrivateFiles.h"

#include <QString>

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

} // namespace pelko
