#pragma once
// The INI settings files of the application and of its users are read only when they are regular
// files within a size bound (platform/fileguard): a pipe or a device in their place would block
// every reader, with its locks held, forever.
#include <QString>

namespace pelko {

// The name to give QSettings for the settings file at path (fileguard::settingsPath): path itself,
// or for a file that is there but not a regular file within the bound a name that reads as
// defaults and takes no write. A refused file is named in the error log once per path and run.
QString settingsFile(const QString& path);

} // namespace pelko
