// The program's settings files: defaults in code, nothing written until a setter or the
// shut-down save, the exact set of keys the save writes, and the remembered password's form.
#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/PasswordCipher.h"
#include "world_session.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Builds the path anew on each call, so it follows whatever appDirectory() returns at that moment.
QString appFile()
{
    return appDirectory() + QStringLiteral("/config.ini");
}

// Lists the keys in "group/key" form, sorted so that comparisons do not depend on the order in
// which they were written. A file that does not exist gives an empty list.
QStringList keysOf(const QString& path)
{
    QSettings s(path, QSettings::IniFormat);
    QStringList keys = s.allKeys();
    keys.sort();
    return keys;
}

// Edits the file behind the back of the settings code, as a user with a text editor would. The
// QSettings object writes its change when it is destroyed, so the value is on disk once this
// returns.
void writeApp(const QString& key, const QVariant& value)
{
    QSettings s(appFile(), QSettings::IniFormat);
    s.setValue(key, value);
}

// Needs a process in which the settings have not been loaded yet and an empty program directory.
// The order matters: the alarm switches are read first because the first ordinary getter triggers
// the load and changes them.
TEST(Settings, FreshDirectoryGivesTheDefaultsAndWritesNothing)
{
    // Before the first load the alarm switches other than motion detection are on.
    const AlarmSwitches early = alarmSwitches();
    EXPECT_FALSE(early.motionDetect);
    EXPECT_TRUE(early.videoLoss && early.blindDetect && early.ioAlarm);
    EXPECT_TRUE(early.soundMD && early.soundVL && early.soundBD && early.soundIOAlarm);
    // Reading the switches above must not have loaded the file.
    EXPECT_FALSE(clientSettingsLoaded());

    // This getter triggers the load, which the next line confirms.
    EXPECT_EQ(getTheme(), QStringLiteral("default"));
    EXPECT_TRUE(clientSettingsLoaded());
    EXPECT_EQ(getWindowSize(), QSize(1080, 720));
    EXPECT_EQ(getMinimizeSize(), QSize(1080, 720));
    EXPECT_TRUE(getShowTheme());
    EXPECT_FALSE(getHasFrame());
    EXPECT_EQ(getWindowStatus(), 0);
    EXPECT_TRUE(getShowWizard());
    EXPECT_EQ(getWizardWaitTime(), 10);
    EXPECT_EQ(getAutoCaptureTime(), 60);
    EXPECT_EQ(getLoginInfo().userName, QStringLiteral("admin"));
    EXPECT_TRUE(getLoginInfo().password.isEmpty());
    EXPECT_EQ(getLoginInfo().accountType, 0);
    EXPECT_FALSE(getAutoLogin());
    EXPECT_FALSE(getSavePassword());
    EXPECT_EQ(getDefaultPort(), QStringLiteral("34567"));
    EXPECT_EQ(getDefaultUser(), QStringLiteral("admin"));
    EXPECT_EQ(getDefaultVendor(), QStringLiteral("Quor"));
    EXPECT_TRUE(getDefaultPwd().isEmpty());
    EXPECT_EQ(cachedCloudName(), QStringLiteral("CloudID"));
    EXPECT_FALSE(getCloudUrl().isEmpty());
    EXPECT_FALSE(getCloudRegisterUrl().isEmpty());
    EXPECT_FALSE(getLanguage().isEmpty());
    // The load replaces the early values: video loss, I/O alarm and the sounds checked here were
    // on before it and are off now, as the file names none of them.
    const AlarmSwitches loaded = alarmSwitches();
    EXPECT_FALSE(loaded.videoLoss || loaded.soundMD || loaded.ioAlarm || loaded.soundBD);
    EXPECT_EQ(getDiskReserveSpace(), 5);
    EXPECT_EQ(getFilePacketTime(), 60);
    EXPECT_TRUE(getOverWrite());
    EXPECT_EQ(getAlarmRecordDelayTime(), 10);
    EXPECT_TRUE(getDiskNo().isEmpty());

    // Reading defaults must leave no trace on disk. If it does, the failure message lists the
    // files found.
    EXPECT_TRUE(QDir(appDirectory()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty())
        << QDir(appDirectory()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QDir(appDirectory() + QStringLiteral("/data")).exists());
}

// A setter called before the load writes its one key straight to the file and leaves the rest
// alone. If it saved the whole cache instead, the width of 1500 would be lost to the default of
// 1080.
TEST(Settings, SetterBeforeAnyGetterWritesOnlyItsKey)
{
    writeApp(QStringLiteral("GUI/width"), 1500);
    setTheme(QStringLiteral("night"));
    // The setter must not count as a load, or the getters below would not pick up the width from
    // the file.
    EXPECT_FALSE(clientSettingsLoaded());
    EXPECT_EQ(keysOf(appFile()), QStringList({QStringLiteral("GUI/theme"), QStringLiteral("GUI/width")}));
    // The next getter loads the whole file, the value just written included.
    EXPECT_EQ(getWindowSize().width(), 1500);
    EXPECT_EQ(getTheme(), QStringLiteral("night"));
}

// Pins down the full set of keys the shut-down save writes, and that their values come from the
// cache rather than from the file as it stands at that time.
TEST(Settings, ShutDownSaveWritesExactlyItsKeys)
{
    writeApp(QStringLiteral("Login/autologin"), true);
    writeApp(QStringLiteral("GUI/windowstatus"), 2);
    // From here on the cache holds window status 2, so the later edit to 1 is seen by the file
    // alone.
    loadClientSettings();
    // Edited while the program runs: the save overwrites the cached keys only.
    writeApp(QStringLiteral("GUI/windowstatus"), 1);
    writeApp(QStringLiteral("AlarmGlobal/LogsNumType"), 3);
    setMotionDetect(true);
    // With the file gone, whatever it holds after the save was put there by the save.
    // Login/autologin and AlarmGlobal/LogsNumType were in it before and must not come back.
    QFile::remove(appFile());

    saveClientSettings();
    // A key added to or dropped from the save has to be changed here too. Names are compared
    // exactly, including the Gui group of the first entry beside the GUI of the others.
    QStringList expected = {"Gui/showtheme",
                            "GUI/theme",
                            "GUI/width",
                            "GUI/height",
                            "GUI/minimizeheight",
                            "GUI/minimizewidth",
                            "GUI/hasframe",
                            "GUI/windowstatus",
                            "Local/language",
                            "GUI/showwizard",
                            "GUI/wizardwaittime",
                            "GUI/AutoCapture",
                            "GUI/AutoCaptureTime",
                            "AlarmGlobal/MotionDetect",
                            "AlarmGlobal/SoundMD",
                            "AlarmGlobal/VideoLoss",
                            "AlarmGlobal/SoundVL",
                            "AlarmGlobal/BlindDetect",
                            "AlarmGlobal/SoundBD",
                            "AlarmGlobal/IOAlarm",
                            "AlarmGlobal/SoundIOAlarm",
                            "AlarmGlobal/SoundFileMD",
                            "AlarmGlobal/SoundFileVL",
                            "AlarmGlobal/SoundFileBD",
                            "AlarmGlobal/SoundFileIOAlarm",
                            "AlarmGlobal/AlarmRecord",
                            "AlarmGlobal/PreRecordTime"};
    // keysOf returns sorted names, so the expected list needs the same order.
    expected.sort();
    EXPECT_EQ(keysOf(appFile()), expected);

    QSettings s(appFile(), QSettings::IniFormat);
    // The three values have different sources: 2 was loaded from the file, the motion switch was
    // set at run time, and 1080 is the default for a width the file did not name.
    EXPECT_EQ(s.value(QStringLiteral("GUI/windowstatus")).toInt(), 2);
    EXPECT_TRUE(s.value(QStringLiteral("AlarmGlobal/MotionDetect")).toBool());
    EXPECT_EQ(s.value(QStringLiteral("GUI/width")).toInt(), 1080);
}

// The counterpart of the test above with the file left in place: the save merges its keys into the
// file instead of replacing it. Login/autologin is not among them and stays, while window status
// goes from the edited 1 back to the cached 2.
TEST(Settings, HandEditsOfUnsavedKeysSurviveTheSave)
{
    writeApp(QStringLiteral("Login/autologin"), true);
    writeApp(QStringLiteral("GUI/windowstatus"), 2);
    loadClientSettings();
    writeApp(QStringLiteral("GUI/windowstatus"), 1);
    saveClientSettings();
    QSettings s(appFile(), QSettings::IniFormat);
    EXPECT_TRUE(s.value(QStringLiteral("Login/autologin")).toBool());
    EXPECT_EQ(s.value(QStringLiteral("GUI/windowstatus")).toInt(), 2);
}

// A configured sound path counts only if it names an existing file. A missing file, a folder and
// an unset key all read as an empty string.
TEST(Settings, SoundFilesNamingNoFileReadEmpty)
{
    const QString present = appDirectory() + QStringLiteral("/bell.wav");
    QFile bell(present);
    // The file must exist before the settings are loaded, or its path would be dropped like the
    // missing one.
    ASSERT_TRUE(bell.open(QIODevice::WriteOnly));
    bell.write("RIFF");
    bell.close();
    writeApp(QStringLiteral("AlarmGlobal/SoundFileMD"), appDirectory() + QStringLiteral("/missing.wav"));
    writeApp(QStringLiteral("AlarmGlobal/SoundFileVL"), present);
    writeApp(QStringLiteral("AlarmGlobal/SoundFileBD"), appDirectory()); // a folder is no sound file
    loadClientSettings();
    EXPECT_TRUE(getSoundFile(2).isEmpty());
    // Index 0 answers for SoundFileVL, the one key here that names a real file.
    EXPECT_EQ(getSoundFile(0), present);
    EXPECT_TRUE(getSoundFile(4).isEmpty());
    EXPECT_TRUE(getSoundFile(1).isEmpty());

    saveClientSettings();
    QSettings s(appFile(), QSettings::IniFormat);
    // The save writes the cached value, so a path that was dropped is also cleared in the file,
    // while the valid one is kept.
    EXPECT_TRUE(s.value(QStringLiteral("AlarmGlobal/SoundFileMD")).toString().isEmpty());
    EXPECT_EQ(s.value(QStringLiteral("AlarmGlobal/SoundFileVL")).toString(), present);
}

// setLoginInfo takes the password in its enciphered form and keeps it only while remembering is
// on. The steps build on each other: each starts from the login state the previous one left.
TEST(Settings, RememberedPasswordKeepsItsCipherForm)
{
    const QString cipher = encryptPasswordText(QStringLiteral("hunter2"));
    ASSERT_FALSE(cipher.isEmpty());
    // Reads the raw text instead of going through QSettings, so a password would be found under
    // whatever key it was stored. A file that cannot be opened gives an empty string.
    auto fileText = [] {
        QFile f(appFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    // Without "remember password" nothing is remembered.
    setLoginInfo(QStringLiteral("ops"), cipher, 1);
    // Only the password is dropped; user name and account type are kept.
    EXPECT_TRUE(getLoginInfo().password.isEmpty());
    EXPECT_EQ(getLoginInfo().userName, QStringLiteral("ops"));
    EXPECT_EQ(getLoginInfo().accountType, 1);

    // Must come before setLoginInfo, which drops the password while remembering is off.
    setSavePassword(true);
    setLoginInfo(QStringLiteral("ops"), cipher, 0);
    EXPECT_EQ(getLoginInfo().password, cipher);
    // Reloading shows that the cipher text reached the file and was not merely cached.
    loadClientSettings();
    EXPECT_EQ(getLoginInfo().password, cipher);

    // A plain password is never stored.
    setLoginInfo(QStringLiteral("ops"), QStringLiteral("hunter2"), 0);
    // The plain text also replaces the cipher remembered before, leaving an empty password rather
    // than the old one.
    EXPECT_TRUE(getLoginInfo().password.isEmpty());
    EXPECT_FALSE(fileText().contains(QStringLiteral("hunter2")));

    // Switching remembering off forgets the password, in the file as in the cache.
    setLoginInfo(QStringLiteral("ops"), cipher, 0);
    setSavePassword(false);
    EXPECT_TRUE(getLoginInfo().password.isEmpty());
    EXPECT_FALSE(fileText().contains(cipher));
    // After a reload the cache can only repeat what the file says, so this would bring back a
    // password left there.
    loadClientSettings();
    EXPECT_TRUE(getLoginInfo().password.isEmpty());
}

// The key may hold either form: cipher text is deciphered and anything else is returned as it
// stands. The value is cached, hence the reload after each edit.
TEST(Settings, PlainOrEncipheredDefaultDevicePassword)
{
    writeApp(QStringLiteral("DefaultDeviceInfo/DefaultPwd"), encryptPasswordText(QStringLiteral("cam-pass")));
    loadClientSettings();
    EXPECT_EQ(getDefaultPwd(), QStringLiteral("cam-pass"));
    writeApp(QStringLiteral("DefaultDeviceInfo/DefaultPwd"), QStringLiteral("plain-pass"));
    loadClientSettings();
    EXPECT_EQ(getDefaultPwd(), QStringLiteral("plain-pass"));
}

// Unlike the default device password, this one is read from the file on each call, so the edits
// show without a reload in between.
TEST(Settings, NewOperatorPasswordIsEmptyUnlessSet)
{
    EXPECT_TRUE(getNewOperatorPassword().isEmpty());
    writeApp(QStringLiteral("Users/NewOperatorPassword"), encryptPasswordText(QStringLiteral("first-pw")));
    EXPECT_EQ(getNewOperatorPassword(), QStringLiteral("first-pw"));
    writeApp(QStringLiteral("Users/NewOperatorPassword"), QStringLiteral("plain-first"));
    EXPECT_EQ(getNewOperatorPassword(), QStringLiteral("plain-first"));
    // Removing a group name removes the keys below it. The temporary object is destroyed at the
    // end of the statement, which writes the change before the next read.
    QSettings(appFile(), QSettings::IniFormat).remove(QStringLiteral("Users"));
    EXPECT_TRUE(getNewOperatorPassword().isEmpty());
}

// Record plan values belong to the user of the running session, not to the name remembered in
// Login/username. The test makes the two differ so that a mix-up would create the wrong file.
TEST(Settings, RecordPlanKeysLiveInTheLoggedInUsersFile)
{
    // Without a login they read their defaults and write nothing.
    setFilePacketTime(45);
    // The 45 set above had no user file to go to and is not held in memory either, so the default
    // of 60 is returned.
    EXPECT_EQ(getFilePacketTime(), 60);
    EXPECT_FALSE(QDir(appDirectory() + QStringLiteral("/data/users")).exists());

    // The login dialog remembers another user; the keys follow the one logged in.
    writeApp(QStringLiteral("Login/username"), QStringLiteral("guard"));
    loadClientSettings();
    // Starts a session without devices; its user's directory is the one adminDir() names below.
    ASSERT_TRUE(guitest::startSession(QByteArray(R"({ "settings": { "failDelayMs": 5 }, "devices": [] })")));
    setFilePacketTime(30);
    setDiskNo(QStringLiteral("/srv/rec"));
    const QString userFile = guitest::adminDir() + QStringLiteral("/config.ini");
    ASSERT_TRUE(QFile::exists(userFile));
    EXPECT_FALSE(QFile::exists(appDirectory() + QStringLiteral("/data/users/guard/config.ini")));
    {
        // The inner block ends the life of this object, so that the OverWrite change is written
        // before getOverWrite() reads the file.
        QSettings s(userFile, QSettings::IniFormat);
        EXPECT_EQ(s.value(QStringLiteral("RecordPlan/FilePacketTime")).toInt(), 30);
        s.setValue(QStringLiteral("RecordPlan/OverWrite"), false);
    }
    EXPECT_EQ(getFilePacketTime(), 30);
    EXPECT_EQ(getDiskNo(), QStringLiteral("/srv/rec"));
    EXPECT_FALSE(getOverWrite()); // read anew each time
    // A key the user file does not contain still falls back to its default, even though the file
    // now exists.
    EXPECT_EQ(getDiskReserveSpace(), 5);
}

// A setter has two effects, updating the value in memory and writing the key, and its result
// reports only the second. A caller that gets false must not assume that the value was left
// unchanged.
TEST(Settings, SettersSayWhetherTheirKeyReachedTheFile)
{
    EXPECT_TRUE(setMotionDetect(true));
    EXPECT_TRUE(setPreRecordTime(4));
    EXPECT_TRUE(setTheme(QStringLiteral("dark")));
    // A folder where the file belongs: nothing can be written, and the setters say so. The value
    // still holds for this run.
    ASSERT_TRUE(QFile::remove(appFile()));
    // A directory of the same name cannot be opened as a file, which makes writing fail whatever
    // rights the test runs with.
    ASSERT_TRUE(QDir().mkdir(appFile()));
    EXPECT_FALSE(setMotionDetect(false));
    EXPECT_FALSE(setPreRecordTime(7));
    EXPECT_FALSE(setTheme(QStringLiteral("light")));
    // False and 7 are the values from the failed calls; the earlier true and 4 are gone from
    // memory.
    EXPECT_FALSE(getMotionDetect());
    EXPECT_EQ(getPreRecordTime(), 7);
    // rmdir succeeds only on an empty directory, so this also shows that the setters put nothing
    // inside it.
    ASSERT_TRUE(QDir().rmdir(appFile()));
}

// A user name becomes part of a path, so names with separators, dots alone, a control character or
// no text at all must be refused before a file is touched. The reader then returns the caller's
// default and the writer returns false.
TEST(Settings, UserFilesOfRefusedNamesAreNeverOpened)
{
    const QString users = appDirectory() + QStringLiteral("/data/users");
    ASSERT_TRUE(QDir().mkpath(users + QStringLiteral("/guard")));
    EXPECT_TRUE(
        setUserSettings(QStringLiteral("guard"), {{QStringLiteral("System/MaxAlarmInfoNum"), 60000}}));
    EXPECT_EQ(userSetting(QStringLiteral("guard"), QStringLiteral("System/MaxAlarmInfoNum"), 0).toInt(),
              60000);
    // An acceptable name without a stored value also gives the caller's default, here 30000.
    EXPECT_EQ(userSetting(QStringLiteral("nobody"), QStringLiteral("System/MaxAlarmInfoNum"), 30000).toInt(),
              30000);

    // Files where a refused name would lead, and one in the working folder, where an empty path
    // could end up: none is read, none is written, no file appears.
    const QString outside = appDirectory() + QStringLiteral("/data/config.ini");
    {
        QSettings planted(outside, QSettings::IniFormat);
        planted.setValue(QStringLiteral("System/MaxAlarmInfoNum"), 3);
    }
    // The working folder belongs to the whole process, so it is remembered here and put back
    // below.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(appDirectory()));
    // Snapshot of the planted file's keys and of the names in the program directory, which is also
    // the working folder now.
    const QStringList before =
        keysOf(outside) + QDir(appDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const char* name : {"..", "../guard", "a/b", "a\\b", "a\tb", "", "."}) {
        const QString user = QString::fromLatin1(name);
        // The planted file holds 3, so a read that followed ".." would return 3 instead of 30000.
        EXPECT_EQ(userSetting(user, QStringLiteral("System/MaxAlarmInfoNum"), 30000).toInt(), 30000) << name;
        EXPECT_FALSE(setUserSettings(user, {{QStringLiteral("System/MaxAlarmInfoNum"), 1}})) << name;
    }
    const QStringList after =
        keysOf(outside) + QDir(appDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Restored before the comparisons, so that a mismatch there does not leave later tests in the
    // wrong folder.
    ASSERT_TRUE(QDir::setCurrent(working));
    EXPECT_EQ(after, before);
    // The snapshots compare names only, so the value is checked too: a write that got through
    // would have turned the 3 into 1.
    EXPECT_EQ(
        QSettings(outside, QSettings::IniFormat).value(QStringLiteral("System/MaxAlarmInfoNum")).toInt(), 3);
    // The stored value of the valid user must also have survived the refused writes.
    EXPECT_EQ(userSetting(QStringLiteral("guard"), QStringLiteral("System/MaxAlarmInfoNum"), 0).toInt(),
              60000);
}

} // namespace
