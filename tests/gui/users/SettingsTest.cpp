/*
 * Puts the stored state behind the client settings page into a known shape and reads it back for
 * the checks. The two config.ini files are opened by path with QSettings, past the settings store,
 * so the functions that write the application's file end by making the store forget its cache. The
 * logon entry and the translations folder are plain files that are created or removed here.
 */
#include "tests/gui/users/SettingsTest.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/AutoCapture.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/LogonAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace settingstest {

QString adminPassword()
{
    return QString::fromLatin1(pagetest::Options().adminPassword);
}

QVariant appKey(const QString& key)
{
    return QSettings(clientSettingsPath(), QSettings::IniFormat).value(key);
}

void setAppKeys(const QList<QPair<QString, QVariant>>& values)
{
    {
        QSettings settings(clientSettingsPath(), QSettings::IniFormat);
        for (const auto& value : values)
            settings.setValue(value.first, value.second);
    }
    // The block above has ended, so QSettings has written its changes to disk. Forgetting the
    // cache any earlier could let the store read the old values again.
    forgetClientSettings();
}

void freshSettings()
{
    {
        // The library's secrets stay; what this page stores goes.
        QSettings app(clientSettingsPath(), QSettings::IniFormat);
        for (const char* group : {"GUI", "Gui", "Login", "Local"})
            app.remove(QLatin1String(group));
        // The one language every form offers, so an Apply asks no restart question.
        app.setValue(QStringLiteral("Local/language"), QStringLiteral("English"));
        QSettings user(userConfigPath(), QSettings::IniFormat);
        for (const char* group : {"System", "Monitor"})
            user.remove(QLatin1String(group));
    }
    forgetClientSettings();
    QFile::remove(autostartEntryPath());
    QDir(appDirectory() + QStringLiteral("/translations")).removeRecursively();
    // The snapshot timer belongs to a single shared instance and would otherwise run on from one
    // test into the next.
    CAutoCapture::instance()->onAutoCapture(false, 0);
}

QString autostartEntryPath()
{
    return LogonAutostart().entryPath();
}

void writeAutostartEntry(const QByteArray& text)
{
    // QFile does not create missing folders, so without this the open below would fail.
    QDir().mkpath(LogonAutostart::autostartFolder());
    QFile file(autostartEntryPath());
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

void useTranslations(const QStringList& fileNames)
{
    const QString folder = appDirectory() + QStringLiteral("/translations");
    QDir(folder).removeRecursively();
    if (fileNames.isEmpty())
        return;
    QDir().mkpath(folder);
    for (const QString& name : fileNames) {
        QFile file(folder + QLatin1Char('/') + name);
        // Opening for writing is enough to create the empty file.
        file.open(QIODevice::WriteOnly);
    }
}

FileState fileState(const QString& path)
{
    QFile file(path);
    FileState state;
    if (file.open(QIODevice::ReadOnly))
        state.bytes = file.readAll();
    // The time shows a rewrite that left the same bytes.
    state.modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    return state;
}

} // namespace settingstest
