#pragma once
// What the client settings page's tests add to the page fixture: the administrator's own
// config.ini and the application's, both put back to what a fresh login leaves, the logon entry
// under the temporary config home the test program names, the translations folder, and files
// read back whole.
#include "tests/support/PageTest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace settingstest {

// The administrator's password in the test world (PageTest's Options).
QString adminPassword();

// The logged-in administrator's config.ini, and one of its keys set (an invalid value removes it).
using pagetest::setUserKey;
using pagetest::userConfigPath;
using pagetest::userKey;
// A key of the application config.ini as the file has it (not the store's cache).
QVariant appKey(const QString& key);
// Sets keys of the application config.ini and makes the store read the file afresh.
void setAppKeys(const QList<QPair<QString, QVariant>>& values);

// Both files as a fresh login leaves them for this page (the language "English"), the store's
// cache forgotten, no logon entry, no translations folder, the snapshot timer stopped.
void freshSettings();

// The logon entry of this program under the test's config home.
QString autostartEntryPath();
void writeAutostartEntry(const QByteArray& text);

// <application dir>/translations holding empty files of these names (none: no folder at all).
void useTranslations(const QStringList& fileNames);

// A file's bytes and time of change, to tell that nothing wrote it.
struct FileState
{
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const FileState& other) const
    {
        return bytes == other.bytes && modified == other.modified;
    }
};
FileState fileState(const QString& path);

} // namespace settingstest
