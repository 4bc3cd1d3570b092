#pragma once
// The data folder of a local client user, data/users/<name>, goes with the user: a removed user's
// folder is set aside under a name no user's folder can have, so that a new user given the same
// name starts with a folder of its own and nothing of the old user's data is lost. The name set
// aside is "<name>..removed-<UTC yyyyMMdd-HHmmss>[-<n>]": a user's name never holds "..", so no
// login reaches it, and only this library makes such names.
//
// The entry is renamed as it is, within data/users: a link is moved as a link, never followed, and
// a file system mounted at the user's folder is not moved (the removal is then refused).
#include <QByteArray>

namespace pelko {

// What a removed user's folder was set aside as.
struct SetAsideFolder
{
    // 1 when the folder was set aside or there was none (aside empty then); else the API's answer
    // for the refusal: PELKO_CLIENT_ERROR_STORE_FULL, _READONLY or _DENIED, or 0 (a mount point, a
    // folder that does not say why).
    int result = 0;
    QByteArray aside; // its name in data/users
};

// Sets aside the data folder of the local user name (a name isSafeUserName accepts).
SetAsideFolder setAsideUserFolder(const QByteArray& name);
// Gives the folder set aside its user's name back (the user's removal was not kept). False when it
// cannot (a new folder of that name appeared meanwhile, say): the folder then stays set aside.
bool putBackUserFolder(const QByteArray& name, const SetAsideFolder& folder);

} // namespace pelko
