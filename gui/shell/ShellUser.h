#pragma once
// The logged-in client user as the shell needs it.
#include <QString>

// <application directory>/data/users/<user>, or empty when nobody is logged in or the name is not
// one plain path component (a name that would lead elsewhere gets no folder).
QString loggedInUserDirectory();
