/*
 * Keeps the program's settings between INI files and memory. The application's values are read in
 * one go by loadClientSettings into a shared cache plus eight atomic alarm flags; most getters
 * trigger that load on first use, while the setters write their key to the file first and then
 * update memory, without loading. Record-plan values take another path: they go to the logged-in
 * user's own file, which their getters read again at each call. Files are opened through
 * settingsFile, and before a write through writablePrivately as well. The cache has no lock, so it
 * belongs to the GUI thread; the flags may be read from other threads.
 */
#include "gui/app/ClientSettings.h"
#include "gui/app/SettingsFile.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/AppLog.h"
#include "gui/app/PasswordCipher.h"
#include "gui/app/UserFolder.h"
#include "platform/fileguard/FileGuard.h"
#include "platform/privatefiles/PrivateFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSettings>
#include <atomic>
#include <mutex>

namespace {

// Values before the first load: the load defaults, except what start-up code may see earlier.
struct Cache
{
    // Becomes true at the end of loadClientSettings and false again through forgetClientSettings.
    // Setters leave it alone, so a value set before the first load does not pass for a complete
    // cache.
    bool loaded = false;
    bool showTheme = true;
    QString theme = QStringLiteral("default");
    int width = 1080, height = 720;
    int minimizeWidth = 1080, minimizeHeight = 720;
    bool hasFrame = false;
    int windowStatus = 0;
    sLoginInfo login;
    bool autoLogin = false;
    bool savePassword = false;
    bool showWizard = true;
    int wizardWaitTime = 10;
    QString mainLicence, loginLicence;
    bool autoCapture = false;
    int autoCaptureTime = 60;
    // Holds until the first load; from then on a missing key gives the system locale's name
    // instead.
    QString language = QStringLiteral("en_us");
    int logsNumType = 0;
    bool alarmRecord = false;
    int preRecordTime = 0;
    QString soundFileMD, soundFileVL, soundFileBD, soundFileIOAlarm;
    QString cloudRegisterUrl, cloudUrl;
    QString cloudName, vendor, defaultPort, defaultUser, defaultPwd;
};

Cache& cache()
{
    // Built on the first call rather than at program start, so start-up code in another source
    // file can use it whatever the order of static initialisation.
    static Cache c;
    return c;
}

// The alarm gate reads these on library threads while the GUI thread may write them.
std::atomic<bool> g_motionDetect{false};
// Seven of the eight flags start true, yet loadClientSettings reads a missing key as false. With
// no SoundMD key in the file, for example, alarmSwitches() reports soundMD as true before the load
// and false after it.
std::atomic<bool> g_soundMD{true};
std::atomic<bool> g_videoLoss{true};
std::atomic<bool> g_soundVL{true};
std::atomic<bool> g_blindDetect{true};
std::atomic<bool> g_soundBD{true};
std::atomic<bool> g_ioAlarm{true};
std::atomic<bool> g_soundIOAlarm{true};

// These two stand in when the Cloud keys are missing. A key that is present but empty is read as
// empty, because QSettings falls back only for an absent key.
const QString kDefaultCloudRegisterUrl = QStringLiteral("http://127.0.0.1/register");
const QString kDefaultCloudUrl = QStringLiteral("127.0.0.1");

void ensureLoaded()
{
    // Loads once: later calls cost one test of the flag. A getter that leaves this call out sees
    // the initial values of Cache until something else has loaded the file.
    if (!cache().loaded)
        loadClientSettings();
}

QString existingFileOrEmpty(const QString& path)
{
    // Tested when the settings are loaded, not when a sound is played. A path whose file is gone,
    // or that names a folder, becomes empty in the cache, and saveClientSettings then writes it
    // back as empty.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// A settings file about to be written: it holds the remembered password's cipher text (the
// application's) or the user's choices, so it is made owner-only first; Qt's writer keeps the
// mode of the file it replaces. Returns the path.
QString writablePrivately(const QString& path)
{
    pelko::makePrivateFile(path);
    return path;
}

// Each access opens the file for itself, so every write is on disk when the call returns; false
// when it is not.
bool writeKey(const QString& key, const QVariant& value)
{
    // The arguments run from the inside out: the file is made private, then settingsFile vets the
    // path, and then QSettings opens what came back. Swapping the first two would skip the vetting
    // of the file as it stands after makePrivateFile.
    QSettings settings(settingsFile(writablePrivately(clientSettingsPath())), QSettings::IniFormat);
    settings.setValue(key, value);
    // setValue only changes memory. Without sync() the write would wait for the destructor, and
    // status() would be asked before a failure could show.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString rememberedPassword(const QString& stored, bool savePassword)
{
    // Both conditions must hold: remembering is on and the text has the cipher form. Used on the
    // way in from the file and on the way out in setLoginInfo, so a plain text is neither taken
    // from the file nor written to it there.
    return savePassword && isCipherText(stored) ? stored : QString();
}

// The record-plan keys live in the logged-in user's file, whoever the login dialog remembers.
// Without a login (or for a refused name) they read their defaults and write nothing.
QVariant readUserKey(const QString& key, const QVariant& fallback)
{
    // The user name is asked for at each access, so after another user logs in the same call reads
    // that user's file with nothing to reset here.
    return userSetting(loggedInUserName(), key, fallback);
}

void writeUserKey(const QString& key, const QVariant& value)
{
    // The result is dropped: a caller of the record-plan setters does not learn that nothing was
    // written.
    setUserSettings(loggedInUserName(), {{key, value}});
}

// The last record-plan values read or set. The getters refresh a field from the file before
// returning it, so these are not a cache that saves a read; the initial values equal the fallbacks
// the getters pass.
struct RecordPlanCache
{
    int diskReserveSpace = 5;
    int filePacketTime = 60;
    bool overWrite = true;
    int alarmRecordDelayTime = 10;
    QString diskNo;
};

RecordPlanCache& recordPlan()
{
    static RecordPlanCache r;
    return r;
}

} // namespace

QString clientSettingsPath()
{
    return appDirectory() + QStringLiteral("/config.ini");
}

QString userSettingsPath(const QString& userName)
{
    // An empty folder must stay an empty path. Appending the file name to it would give
    // "/config.ini", a path at the root of the file system.
    const QString folder = userFolder(userName);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/config.ini");
}

QString settingsFile(const QString& path)
{
    QString problem;
    // settingsPath gives back the path to open and, by way of problem, a reason when the file
    // cannot be used as it is. The returned path is used in both cases, so callers must open this
    // result and not the path they passed in.
    const QString usable = pelko::fileguard::settingsPath(path, &problem);
    // The order matters: firstTellingOf is asked only when there is a problem, so opening a file
    // without one never reaches it. It decides whether the warning is logged, which matters
    // because settings files are opened again and again.
    if (!problem.isEmpty() && pelko::fileguard::firstTellingOf(path))
        qCWarning(lcTarvo).noquote()
            << QStringLiteral("Settings file %1 not read, its settings are not kept: %2").arg(path, problem);
    return usable;
}

QVariant userSetting(const QString& userName, const QString& key, const QVariant& fallback)
{
    const QString path = userSettingsPath(userName);
    // Leaves before QSettings is built, so a refused name opens no file at all.
    if (path.isEmpty())
        return fallback;
    QSettings settings(settingsFile(path), QSettings::IniFormat);
    return settings.value(key, fallback);
}

bool setUserSettings(const QString& userName, const QList<QPair<QString, QVariant>>& values)
{
    const QString path = userSettingsPath(userName);
    if (path.isEmpty())
        return false;
    QSettings settings(settingsFile(writablePrivately(path)), QSettings::IniFormat);
    // Values are applied in list order, so when a key occurs twice the later value stays. One
    // sync() follows for the whole list, and the answer covers all of it, not single keys.
    for (const auto& value : values)
        settings.setValue(value.first, value.second);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool clientSettingsLoaded()
{
    // Asks without causing a load, which the ordinary getters would do.
    return cache().loaded;
}

void forgetClientSettings()
{
    // Assigning a fresh Cache also clears loaded, and that is what makes the next getter read the
    // file again. The flags live outside Cache and need their own resets below; these must match
    // the initial values at their definitions.
    cache() = Cache();
    recordPlan() = RecordPlanCache();
    g_motionDetect = false;
    g_soundMD = true;
    g_videoLoss = true;
    g_soundVL = true;
    g_blindDetect = true;
    g_soundBD = true;
    g_ioAlarm = true;
    g_soundIOAlarm = true;
}

void loadClientSettings()
{
    // Replaces the cached values with those of the file, so calling it again drops a cached value
    // whose write had failed. Fallbacks cover missing keys only: a width stored as "abc" is
    // present, fails the conversion and reads as 0, not 1080.
    QSettings s(settingsFile(clientSettingsPath()), QSettings::IniFormat);
    Cache& c = cache();
    // The group is spelled "Gui" here and "GUI" in the keys below. saveClientSettings uses the
    // same spelling for this key; the two must stay alike, since INI keys can be case-sensitive
    // depending on the platform.
    c.showTheme = s.value(QStringLiteral("Gui/showtheme"), true).toBool();
    c.theme = s.value(QStringLiteral("GUI/theme"), QStringLiteral("default")).toString();
    c.width = s.value(QStringLiteral("GUI/width"), 1080).toInt();
    c.height = s.value(QStringLiteral("GUI/height"), 720).toInt();
    c.minimizeHeight = s.value(QStringLiteral("GUI/minimizeheight"), 720).toInt();
    c.minimizeWidth = s.value(QStringLiteral("GUI/minimizewidth"), 1080).toInt();
    c.hasFrame = s.value(QStringLiteral("GUI/hasframe"), false).toBool();
    c.windowStatus = s.value(QStringLiteral("GUI/windowstatus"), 0).toInt();
    c.login.userName = s.value(QStringLiteral("Login/username"), QStringLiteral("admin")).toString();
    // Kept aside rather than put into the cache, because Login/savepassword, read a few lines
    // below, decides whether it counts.
    const QString storedPassword = s.value(QStringLiteral("Login/password"), QString()).toString();
    c.login.accountType = s.value(QStringLiteral("Login/type"), 0).toInt();
    c.autoLogin = s.value(QStringLiteral("Login/autologin"), false).toBool();
    c.savePassword = s.value(QStringLiteral("Login/savepassword"), false).toBool();
    // Only a remembered password in its cipher form counts; a plain text is never taken.
    c.login.password = rememberedPassword(storedPassword, c.savePassword);
    c.showWizard = s.value(QStringLiteral("GUI/showwizard"), true).toBool();
    c.wizardWaitTime = s.value(QStringLiteral("GUI/wizardwaittime"), 10).toInt();
    c.mainLicence = s.value(QStringLiteral("GUI/mainlicence"), QString()).toString();
    c.loginLicence = s.value(QStringLiteral("GUI/loginlicence"), QString()).toString();
    c.autoCapture = s.value(QStringLiteral("GUI/AutoCapture"), false).toBool();
    c.autoCaptureTime = s.value(QStringLiteral("GUI/AutoCaptureTime"), 60).toInt();
    c.language = s.value(QStringLiteral("Local/language"), QLocale::system().name()).toString();
    c.logsNumType = s.value(QStringLiteral("AlarmGlobal/LogsNumType"), 0).toInt();
    // The flags are stored one after another, so another thread calling alarmSwitches() during the
    // load can get some old and some new values. Each single flag is still read whole.
    g_motionDetect = s.value(QStringLiteral("AlarmGlobal/MotionDetect"), false).toBool();
    g_soundMD = s.value(QStringLiteral("AlarmGlobal/SoundMD"), false).toBool();
    g_videoLoss = s.value(QStringLiteral("AlarmGlobal/VideoLoss"), false).toBool();
    g_soundVL = s.value(QStringLiteral("AlarmGlobal/SoundVL"), false).toBool();
    g_blindDetect = s.value(QStringLiteral("AlarmGlobal/BlindDetect"), false).toBool();
    g_soundBD = s.value(QStringLiteral("AlarmGlobal/SoundBD"), false).toBool();
    g_ioAlarm = s.value(QStringLiteral("AlarmGlobal/IOAlarm"), false).toBool();
    g_soundIOAlarm = s.value(QStringLiteral("AlarmGlobal/SoundIOAlarm"), false).toBool();
    c.soundFileMD =
        existingFileOrEmpty(s.value(QStringLiteral("AlarmGlobal/SoundFileMD"), QString()).toString());
    c.alarmRecord = s.value(QStringLiteral("AlarmGlobal/AlarmRecord"), false).toBool();
    c.preRecordTime = s.value(QStringLiteral("AlarmGlobal/PreRecordTime"), 0).toInt();
    c.cloudRegisterUrl = s.value(QStringLiteral("Cloud/RegisterUrl"), kDefaultCloudRegisterUrl).toString();
    c.cloudUrl = s.value(QStringLiteral("Cloud/Url"), kDefaultCloudUrl).toString();
    c.soundFileVL =
        existingFileOrEmpty(s.value(QStringLiteral("AlarmGlobal/SoundFileVL"), QString()).toString());
    c.soundFileBD =
        existingFileOrEmpty(s.value(QStringLiteral("AlarmGlobal/SoundFileBD"), QString()).toString());
    c.soundFileIOAlarm =
        existingFileOrEmpty(s.value(QStringLiteral("AlarmGlobal/SoundFileIOAlarm"), QString()).toString());
    // The fallback is translated at this moment. A translator installed later does not change the
    // cached name until the settings are loaded again.
    c.cloudName = s.value(QStringLiteral("DefaultDeviceInfo/CloudName"),
                          QCoreApplication::translate("ClientSettings", "CloudID"))
                      .toString();
    c.vendor = s.value(QStringLiteral("DefaultDeviceInfo/Vendor"), QStringLiteral("Quor")).toString();
    c.defaultPort =
        s.value(QStringLiteral("DefaultDeviceInfo/DefaultPort"), QStringLiteral("34567")).toString();
    c.defaultUser =
        s.value(QStringLiteral("DefaultDeviceInfo/DefaultUser"), QStringLiteral("admin")).toString();
    c.defaultPwd = s.value(QStringLiteral("DefaultDeviceInfo/DefaultPwd"), QString()).toString();
    c.loaded = true;
}

void saveClientSettings()
{
    // Writes what the cache holds without loading it first, so the settings must have been loaded
    // before: otherwise the initial values would replace those in the file. Login, cloud, licence
    // and default-device keys are not written here; QSettings leaves keys it is not given as they
    // are in the file. No result is reported.
    const Cache& c = cache();
    QSettings s(settingsFile(writablePrivately(clientSettingsPath())), QSettings::IniFormat);
    s.setValue(QStringLiteral("Gui/showtheme"), c.showTheme);
    s.setValue(QStringLiteral("GUI/theme"), c.theme);
    s.setValue(QStringLiteral("GUI/width"), c.width);
    s.setValue(QStringLiteral("GUI/height"), c.height);
    s.setValue(QStringLiteral("GUI/minimizeheight"), c.minimizeHeight);
    s.setValue(QStringLiteral("GUI/minimizewidth"), c.minimizeWidth);
    s.setValue(QStringLiteral("GUI/hasframe"), c.hasFrame);
    s.setValue(QStringLiteral("GUI/windowstatus"), c.windowStatus);
    s.setValue(QStringLiteral("Local/language"), c.language);
    s.setValue(QStringLiteral("GUI/showwizard"), c.showWizard);
    s.setValue(QStringLiteral("GUI/wizardwaittime"), c.wizardWaitTime);
    s.setValue(QStringLiteral("GUI/AutoCapture"), c.autoCapture);
    s.setValue(QStringLiteral("GUI/AutoCaptureTime"), c.autoCaptureTime);
    s.setValue(QStringLiteral("AlarmGlobal/MotionDetect"), g_motionDetect.load());
    s.setValue(QStringLiteral("AlarmGlobal/SoundMD"), g_soundMD.load());
    s.setValue(QStringLiteral("AlarmGlobal/VideoLoss"), g_videoLoss.load());
    s.setValue(QStringLiteral("AlarmGlobal/SoundVL"), g_soundVL.load());
    s.setValue(QStringLiteral("AlarmGlobal/BlindDetect"), g_blindDetect.load());
    s.setValue(QStringLiteral("AlarmGlobal/SoundBD"), g_soundBD.load());
    s.setValue(QStringLiteral("AlarmGlobal/IOAlarm"), g_ioAlarm.load());
    s.setValue(QStringLiteral("AlarmGlobal/SoundIOAlarm"), g_soundIOAlarm.load());
    s.setValue(QStringLiteral("AlarmGlobal/SoundFileMD"), c.soundFileMD);
    s.setValue(QStringLiteral("AlarmGlobal/SoundFileVL"), c.soundFileVL);
    s.setValue(QStringLiteral("AlarmGlobal/SoundFileBD"), c.soundFileBD);
    s.setValue(QStringLiteral("AlarmGlobal/SoundFileIOAlarm"), c.soundFileIOAlarm);
    s.setValue(QStringLiteral("AlarmGlobal/AlarmRecord"), c.alarmRecord);
    s.setValue(QStringLiteral("AlarmGlobal/PreRecordTime"), c.preRecordTime);
    s.sync();
}

// ---- getters ----

#define PELKO_CACHED_GETTER(type, name, field)                                                               \
    type name()                                                                                              \
    {                                                                                                        \
        ensureLoaded();                                                                                      \
        return cache().field;                                                                                \
    }

// Each expansion loads if needed and returns a copy, so a value a caller holds does not change
// with a later setter. For a new cached setting, add the field to Cache, its line in
// loadClientSettings, and a getter here.
PELKO_CACHED_GETTER(bool, getShowTheme, showTheme)
PELKO_CACHED_GETTER(QString, getTheme, theme)
PELKO_CACHED_GETTER(QString, getLanguage, language)
PELKO_CACHED_GETTER(bool, getHasFrame, hasFrame)
PELKO_CACHED_GETTER(int, getWindowStatus, windowStatus)
PELKO_CACHED_GETTER(bool, getAutoLogin, autoLogin)
PELKO_CACHED_GETTER(bool, getSavePassword, savePassword)
PELKO_CACHED_GETTER(bool, getShowWizard, showWizard)
PELKO_CACHED_GETTER(int, getWizardWaitTime, wizardWaitTime)
PELKO_CACHED_GETTER(bool, getAutoCapture, autoCapture)
PELKO_CACHED_GETTER(int, getAutoCaptureTime, autoCaptureTime)
PELKO_CACHED_GETTER(int, getLogsNumType, logsNumType)
PELKO_CACHED_GETTER(bool, getAlarmRecord, alarmRecord)
PELKO_CACHED_GETTER(int, getPreRecordTime, preRecordTime)
PELKO_CACHED_GETTER(QString, getCloudRegisterUrl, cloudRegisterUrl)
PELKO_CACHED_GETTER(QString, getCloudUrl, cloudUrl)
PELKO_CACHED_GETTER(QString, getDefaultVendor, vendor)
PELKO_CACHED_GETTER(QString, getDefaultPort, defaultPort)
PELKO_CACHED_GETTER(QString, getDefaultUser, defaultUser)
PELKO_CACHED_GETTER(sLoginInfo, getLoginInfo, login)
#undef PELKO_CACHED_GETTER

#define PELKO_SWITCH_GETTER(name, flag)                                                                      \
    bool name()                                                                                              \
    {                                                                                                        \
        ensureLoaded();                                                                                      \
        return flag.load();                                                                                  \
    }

PELKO_SWITCH_GETTER(getMotionDetect, g_motionDetect)
PELKO_SWITCH_GETTER(getVideoLoss, g_videoLoss)
PELKO_SWITCH_GETTER(getBlindDetect, g_blindDetect)
PELKO_SWITCH_GETTER(getIOAlarm, g_ioAlarm)
PELKO_SWITCH_GETTER(getSoundMD, g_soundMD)
PELKO_SWITCH_GETTER(getSoundVL, g_soundVL)
PELKO_SWITCH_GETTER(getSoundBD, g_soundBD)
PELKO_SWITCH_GETTER(getSoundIOAlarm, g_soundIOAlarm)
#undef PELKO_SWITCH_GETTER

QSize getWindowSize()
{
    ensureLoaded();
    return QSize(cache().width, cache().height);
}

QSize getMinimizeSize()
{
    ensureLoaded();
    return QSize(cache().minimizeWidth, cache().minimizeHeight);
}

QString getDefaultPwd()
{
    ensureLoaded();
    // The cache keeps the text as stored, and the deciphered form goes to the caller alone. Text
    // that is not in cipher form, or that fails to decipher, is returned unchanged.
    const QString& stored = cache().defaultPwd;
    QString plain;
    if (isCipherText(stored) && decryptPasswordText(stored, &plain))
        return plain;
    return stored;
}

QString getMainLicence()
{
    // Does not call ensureLoaded: the text is empty until another call has loaded the settings.
    // The same holds for getLoginLicence and cachedCloudName.
    return cache().mainLicence;
}

QString getLoginLicence()
{
    return cache().loginLicence;
}

QString cachedCloudName()
{
    return cache().cloudName;
}

QString getSoundFile(int alarmKind)
{
    ensureLoaded();
    // The numbers are alarm kinds, not positions in a list: 3 has no sound file and, like an
    // unknown number, gives an empty string. Empty can also mean that the configured file did not
    // exist at the load.
    switch (alarmKind) {
    case 0:
        return cache().soundFileVL;
    case 1:
        return cache().soundFileIOAlarm;
    case 2:
        return cache().soundFileMD;
    case 4:
        return cache().soundFileBD;
    default:
        return {};
    }
}

AlarmSwitches alarmSwitches()
{
    // Unlike the getters it does not call ensureLoaded, since a load would change the unlocked
    // cache from a library thread. Before the first load the copy therefore holds the initial
    // values: motion detection off, the other seven on. These are eight separate atomic reads, so
    // a setter running meanwhile may show in one flag and not yet in another.
    return AlarmSwitches{g_motionDetect.load(), g_videoLoss.load(),   g_blindDetect.load(),
                         g_ioAlarm.load(),      g_soundMD.load(),     g_soundVL.load(),
                         g_soundBD.load(),      g_soundIOAlarm.load()};
}

// ---- setters: write the key at once, then the cache; they never load the cache ----

#define PELKO_SETTER(type, name, key, field)                                                                 \
    bool name(type value)                                                                                    \
    {                                                                                                        \
        const bool written = writeKey(QStringLiteral(key), value);                                           \
        cache().field = value;                                                                               \
        return written;                                                                                      \
    }

// The field takes the value even when the write fails; the result tells the caller. Called before
// any load, setTheme writes the file and the field but leaves loaded false, so the first getTheme
// reads the whole file and finds the new theme there.
PELKO_SETTER(const QString&, setTheme, "GUI/theme", theme)
PELKO_SETTER(const QString&, setLanguage, "Local/language", language)
PELKO_SETTER(bool, setHasFrame, "GUI/hasframe", hasFrame)
PELKO_SETTER(int, setWindowStatus, "GUI/windowstatus", windowStatus)
PELKO_SETTER(bool, setAutoLogin, "Login/autologin", autoLogin)
PELKO_SETTER(bool, setShowWizard, "GUI/showwizard", showWizard)
PELKO_SETTER(int, setWizardWaitTime, "GUI/wizardwaittime", wizardWaitTime)
PELKO_SETTER(bool, setAutoCapture, "GUI/AutoCapture", autoCapture)
PELKO_SETTER(int, setAutoCaptureTime, "GUI/AutoCaptureTime", autoCaptureTime)
PELKO_SETTER(int, setLogsNumType, "AlarmGlobal/LogsNumType", logsNumType)
PELKO_SETTER(bool, setAlarmRecord, "AlarmGlobal/AlarmRecord", alarmRecord)
PELKO_SETTER(int, setPreRecordTime, "AlarmGlobal/PreRecordTime", preRecordTime)
#undef PELKO_SETTER

#define PELKO_SWITCH_SETTER(name, key, flag)                                                                 \
    bool name(bool value)                                                                                    \
    {                                                                                                        \
        const bool written = writeKey(QStringLiteral(key), value);                                           \
        flag = value;                                                                                        \
        return written;                                                                                      \
    }

PELKO_SWITCH_SETTER(setMotionDetect, "AlarmGlobal/MotionDetect", g_motionDetect)
PELKO_SWITCH_SETTER(setVideoLoss, "AlarmGlobal/VideoLoss", g_videoLoss)
PELKO_SWITCH_SETTER(setBlindDetect, "AlarmGlobal/BlindDetect", g_blindDetect)
PELKO_SWITCH_SETTER(setIOAlarm, "AlarmGlobal/IOAlarm", g_ioAlarm)
PELKO_SWITCH_SETTER(setSoundMD, "AlarmGlobal/SoundMD", g_soundMD)
PELKO_SWITCH_SETTER(setSoundVL, "AlarmGlobal/SoundVL", g_soundVL)
PELKO_SWITCH_SETTER(setSoundBD, "AlarmGlobal/SoundBD", g_soundBD)
PELKO_SWITCH_SETTER(setSoundIOAlarm, "AlarmGlobal/SoundIOAlarm", g_soundIOAlarm)
#undef PELKO_SWITCH_SETTER

void setWindowSize(int width, int height)
{
    // Width and height share one open file and one sync() instead of two writeKey calls. Nothing
    // is returned, so a failed write stays unnoticed by the caller while the cache has the new
    // size.
    QSettings s(settingsFile(writablePrivately(clientSettingsPath())), QSettings::IniFormat);
    s.setValue(QStringLiteral("GUI/width"), width);
    s.setValue(QStringLiteral("GUI/height"), height);
    s.sync();
    cache().width = width;
    cache().height = height;
}

void setMinimizeSize(int width, int height)
{
    QSettings s(settingsFile(writablePrivately(clientSettingsPath())), QSettings::IniFormat);
    s.setValue(QStringLiteral("GUI/minimizewidth"), width);
    s.setValue(QStringLiteral("GUI/minimizeheight"), height);
    s.sync();
    cache().minimizeWidth = width;
    cache().minimizeHeight = height;
}

bool setSavePassword(bool on)
{
    QSettings s(settingsFile(writablePrivately(clientSettingsPath())), QSettings::IniFormat);
    s.setValue(QStringLiteral("Login/savepassword"), on);
    // The password goes from the file and from the cache in the same call; leaving either would
    // keep it readable after the user switched remembering off. Switching it on brings nothing
    // back: the next setLoginInfo has to supply the password.
    if (!on)
        s.setValue(QStringLiteral("Login/password"), QString());
    s.sync();
    cache().savePassword = on;
    if (!on)
        cache().login.password.clear();
    return s.status() == QSettings::NoError;
}

bool setLoginInfo(const QString& userName, const QString& password, int accountType)
{
    // Whether a password may be remembered is read from the file: setters do not load the cache.
    bool save = cache().savePassword;
    // Before a load the cached savePassword may be just its initial false. If the file says true
    // and a cipher text is passed in, trusting the cache would store an empty password and lose
    // it.
    if (!cache().loaded) {
        QSettings current(settingsFile(clientSettingsPath()), QSettings::IniFormat);
        save = current.value(QStringLiteral("Login/savepassword"), false).toBool();
    }
    const QString stored = rememberedPassword(password, save);
    QSettings s(settingsFile(writablePrivately(clientSettingsPath())), QSettings::IniFormat);
    s.setValue(QStringLiteral("Login/username"), userName);
    s.setValue(QStringLiteral("Login/password"), stored);
    s.setValue(QStringLiteral("Login/type"), accountType);
    s.sync();
    // The cache gets the filtered text, the same as the file, so a password that may not be
    // remembered does not linger in getLoginInfo() either.
    cache().login = sLoginInfo(userName, stored, accountType);
    return s.status() == QSettings::NoError;
}

// ---- per-user record plan ----

int getDiskReserveSpace()
{
    // Assigns and returns in one step: the file's value, or 5 when the key is missing or no user
    // file applies, is noted in recordPlan() and handed back. The getters below work alike.
    return recordPlan().diskReserveSpace =
               readUserKey(QStringLiteral("RecordPlan/DiskReserveSpace"), 5).toInt();
}

int getFilePacketTime()
{
    return recordPlan().filePacketTime = readUserKey(QStringLiteral("RecordPlan/FilePacketTime"), 60).toInt();
}

bool getOverWrite()
{
    return recordPlan().overWrite = readUserKey(QStringLiteral("RecordPlan/OverWrite"), true).toBool();
}

int getAlarmRecordDelayTime()
{
    return recordPlan().alarmRecordDelayTime =
               readUserKey(QStringLiteral("RecordPlan/AlarmRecordDelayTime"), 10).toInt();
}

QString getDiskNo()
{
    return recordPlan().diskNo = readUserKey(QStringLiteral("RecordPlan/DiskNo"), QString()).toString();
}

void setDiskReserveSpace(int value)
{
    // Memory is updated even if no file is written. Setting 20 with nobody logged in puts 20 in
    // recordPlan(), but the next getDiskReserveSpace() finds no file, returns 5 and overwrites the
    // 20. The setters below behave the same.
    recordPlan().diskReserveSpace = value;
    writeUserKey(QStringLiteral("RecordPlan/DiskReserveSpace"), value);
}

void setFilePacketTime(int value)
{
    recordPlan().filePacketTime = value;
    writeUserKey(QStringLiteral("RecordPlan/FilePacketTime"), value);
}

void setOverWrite(bool value)
{
    recordPlan().overWrite = value;
    writeUserKey(QStringLiteral("RecordPlan/OverWrite"), value);
}

void setAlarmRecordDelayTime(int value)
{
    recordPlan().alarmRecordDelayTime = value;
    writeUserKey(QStringLiteral("RecordPlan/AlarmRecordDelayTime"), value);
}

void setDiskNo(const QString& value)
{
    recordPlan().diskNo = value;
    writeUserKey(QStringLiteral("RecordPlan/DiskNo"), value);
}

int waitMs(const QString& name, int defaultMs)
{
    QSettings s(settingsFile(clientSettingsPath()), QSettings::IniFormat);
    bool ok = false;
    // No fallback is passed, so a missing key gives an invalid value and ok becomes false, as it
    // does for text such as "250ms".
    const int value = s.value(QStringLiteral("Timing/") + name).toInt(&ok);
    // Zero is accepted and means no wait; a negative number gives the default. With a default of
    // 3000, "0" gives 0, "250" gives 250 and "-1" gives 3000.
    return ok && value >= 0 ? value : defaultMs;
}

QString getNewOperatorPassword()
{
    const QString stored = QSettings(settingsFile(clientSettingsPath()), QSettings::IniFormat)
                               .value(QStringLiteral("Users/NewOperatorPassword"), QString())
                               .toString();
    QString plain;
    // The same rule as in getDefaultPwd: deciphered if possible, otherwise the text as stored.
    // Here it comes straight from the file, so the cache is neither needed nor loaded.
    if (isCipherText(stored) && decryptPasswordText(stored, &plain))
        return plain;
    return stored;
}

QString getUpgradeBoardIdentifier()
{
    QSettings s(settingsFile(clientSettingsPath()), QSettings::IniFormat);
    return s.value(QStringLiteral("Upgrade/BoardIdentifier"), QString()).toString();
}

QStringList getRestrictedProductCodes()
{
    // An ini value with commas reads as a list already.
    const QVariant stored = QSettings(settingsFile(clientSettingsPath()), QSettings::IniFormat)
                                .value(QStringLiteral("Device/RestrictedProductCodes"), QString());
    // QSettings returns a list for an unquoted A1,B2 but a plain string for a single A1 or a
    // quoted "A1,B2". The string form is split here so that both spellings give the same codes; a
    // missing key ends as an empty list.
    const QStringList parts = stored.typeId() == QMetaType::QStringList
                                  ? stored.toStringList()
                                  : stored.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList codes;
    // Entries are trimmed and blank ones dropped, so "A1, ,B2" gives A1 and B2. Order and
    // duplicates are kept.
    for (const QString& code : parts)
        if (!code.trimmed().isEmpty())
            codes << code.trimmed();
    return codes;
}
