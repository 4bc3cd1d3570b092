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

// One plain value of the INI file at path, read from the file itself: QSettings keeps a file's
// values per process and reads the file again only when its size or time changed, so a value
// another process rewrites to one of the same length within the file system's time tick is not
// seen through it. Null when the file, the group or the key is not there or the file is refused.
// For keys and values QSettings writes unescaped (letters, digits, numbers).
QString freshSettingsValue(const QString& path, const QString& group, const QString& key);

} // namespace pelko
