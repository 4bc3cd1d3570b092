#pragma once
// The program's own settings: the application config.ini beside the executable (cached after the
// first read, written back at shut-down) and the per-user config.ini under data/users/<user>/.
// Every key has its default here; a missing file or key reads as the default and nothing is
// written because something is missing. All of it runs in the GUI thread, except the alarm
// switches, which the facade's alarm gate reads on library threads (see alarmSwitches()).
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sLoginInfo
{
    sLoginInfo() = default;
    sLoginInfo(QString user, QString pwd, int type)
        : userName(std::move(user)), password(std::move(pwd)), accountType(type)
    {
    }
    QString userName = QStringLiteral("admin");
    QString password;    // hex cipher text of the password, empty when none is remembered
    int accountType = 0; // 0 local account, 1 cloud account
};

// The application settings file and the per-user file of a user (empty for a name that
// userFolder refuses).
QString clientSettingsPath();
QString userSettingsPath(const QString& userName);

void loadClientSettings();
void saveClientSettings();
bool clientSettingsLoaded();
// Back to the values before the first load (the next access loads the file again); for test
// programs that give each case an application directory of its own.
void forgetClientSettings();

bool getShowTheme();
QString getTheme();
QString getLanguage();
QSize getWindowSize();
QSize getMinimizeSize();
bool getHasFrame();
int getWindowStatus();
bool getAutoLogin();
bool getSavePassword();
bool getShowWizard();
int getWizardWaitTime();
bool getAutoCapture();
int getAutoCaptureTime();
int getLogsNumType();
bool getMotionDetect();
bool getVideoLoss();
bool getBlindDetect();
bool getIOAlarm();
bool getSoundMD();
bool getSoundVL();
bool getSoundBD();
bool getSoundIOAlarm();
bool getAlarmRecord();
int getPreRecordTime();
QString getCloudRegisterUrl();
QString getCloudUrl();
QString getDefaultVendor();
QString getDefaultPort();
QString getDefaultUser();
// The proposed device password; a value stored as the program's cipher text reads deciphered.
QString getDefaultPwd();
sLoginInfo getLoginInfo();
QString getMainLicence();
QString getLoginLicence();
// "DefaultDeviceInfo/CloudName": read straight from the cache, as its users do.
QString cachedCloudName();
QString getSoundFile(int alarmKind); // "AlarmGlobal/SoundFile*" of alarm kinds 0, 1, 2, 4

// Each setter writes its key to the application file at once and updates the cached value; those
// of one key answer false when the file could not be written (the value still holds for this run).
bool setTheme(const QString& theme);
bool setLanguage(const QString& language);
void setWindowSize(int width, int height);
void setMinimizeSize(int width, int height);
bool setHasFrame(bool on);
bool setWindowStatus(int status);
bool setAutoLogin(bool on);
// Switching "remember password" off also forgets the remembered password.
bool setSavePassword(bool on);
bool setShowWizard(bool on);
bool setWizardWaitTime(int seconds);
bool setAutoCapture(bool on);
bool setAutoCaptureTime(int seconds);
bool setLogsNumType(int index);
bool setMotionDetect(bool on);
bool setVideoLoss(bool on);
bool setBlindDetect(bool on);
bool setIOAlarm(bool on);
bool setSoundMD(bool on);
bool setSoundVL(bool on);
bool setSoundBD(bool on);
bool setSoundIOAlarm(bool on);
bool setAlarmRecord(bool on);
bool setPreRecordTime(int seconds);
// Stores the login triple. The password must be the hex cipher text (or empty); anything else,
// or any password while "remember password" is off, is stored as empty.
bool setLoginInfo(const QString& userName, const QString& password, int accountType);

// The alarm switches as one copy, safe to take on any thread.
struct AlarmSwitches
{
    bool motionDetect, videoLoss, blindDetect, ioAlarm;
    bool soundMD, soundVL, soundBD, soundIOAlarm;
};
AlarmSwitches alarmSwitches();

// A key of the user's config.ini (userSettingsPath), or the fallback when the key is missing or
// the name is refused: the file of a refused name is never opened.
QVariant userSetting(const QString& userName, const QString& key, const QVariant& fallback);
// Writes the keys, in order, into the user's config.ini; false when the name is refused (nothing
// is written) or the file could not be written.
bool setUserSettings(const QString& userName, const QList<QPair<QString, QVariant>>& values);

// Per-user record-plan keys of the remembered user; each getter reads the file anew.
int getDiskReserveSpace();
int getFilePacketTime();
bool getOverWrite();
int getAlarmRecordDelayTime();
QString getDiskNo();
void setDiskReserveSpace(int value);
void setFilePacketTime(int value);
void setOverWrite(bool value);
void setAlarmRecordDelayTime(int value);
void setDiskNo(const QString& value);

// Long waits (LAN search, update checks, countdowns) are read through here so tests can shorten
// them: "Timing/<name>" of the application file in milliseconds, else the default.
int waitMs(const QString& name, int defaultMs);

// "Users/NewOperatorPassword": the first password of an operator account the users page adds;
// empty by default. A value stored as the program's cipher text reads deciphered. Read anew from
// the application file at each call.
QString getNewOperatorPassword();

// "Upgrade/BoardIdentifier" of the application file, read anew each time: the board identifier of
// the firmware family whose local upgrade the maintenance page withholds; empty (the default)
// withholds nothing.
QString getUpgradeBoardIdentifier();

// "Device/RestrictedProductCodes": the recorder maker's product codes (comma separated) whose
// recorders take remote sources over "TCP" only; empty by default. Read anew from the application
// file at each call.
QStringList getRestrictedProductCodes();
