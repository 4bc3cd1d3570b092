#pragma once
// What the shell tests share: a registry that lets main() run one test class per process, the
// small device world with its logins, and helpers for logging in and reading the toast.
#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/PasswordCipher.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QObject>
#include <QSettings>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

namespace shelltest {

using Factory = std::function<QObject*()>;
std::vector<Factory>& registry();

struct Registration
{
    explicit Registration(Factory f) { registry().push_back(std::move(f)); }
};

// The built-in administrator's password in these tests (a library setting).
inline const char* adminPassword()
{
    return "plume-test-4";
}

// The shell tests' device world: the recorder "Door" (two channels at 127.0.0.41, cloud serial
// a3f1c0de11220041), and with withCloudAccount the cloud account "watcher" that lists it.
inline std::string doorWorld(bool withCloudAccount)
{
    std::string world = R"({
  "settings": { "failDelayMs": 5, "lanSearchDelayMs": 5 },
  "devices": [
    { "id": 1, "name": "Door", "vendor": 0, "loginType": 0, "address": "127.0.0.41", "port": 34567,
      "cloudSerial": "a3f1c0de11220041", "mac": "00:12:31:a0:00:41", "analogChannels": 2,
      "users": [ { "name": "admin", "password": "" } ] }
  ])";
    if (withCloudAccount)
        world += R"(,
  "cloudAccounts": [ { "name": "watcher", "password": "watch123", "devices": [ "a3f1c0de11220041" ] } ])";
    return world + "\n}";
}

// Writes a file of the application directory.
inline bool writeAppFile(const QString& relative, const QByteArray& content)
{
    const QString path = appDirectory() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

inline void setAppSetting(const QString& key, const QVariant& value)
{
    QSettings settings(clientSettingsPath(), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

inline int loginAs(const QString& user, const QString& password, int kind = 0)
{
    const QByteArray server = kind == 1 ? QByteArray("127.0.0.1") : QByteArray();
    return CGlobalLogic::instance()->userLogin(user, password, kind,
                                               kind == 1 ? server.constData() : nullptr);
}

inline int loginAdmin()
{
    return loginAs(QStringLiteral("admin"), QString::fromLatin1(adminPassword()));
}

// Logs in as a fresh local user with exactly these rights (made by the administrator once).
inline bool loginWithRights(const QString& name, int rights)
{
    if (loginAdmin() != 1)
        return false;
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->checkUserExist(name.toLocal8Bit().constData()) != 1 &&
        logic->addUser(name, QStringLiteral("pw"), rights) < 1)
        return false;
    return loginAs(name, QStringLiteral("pw")) == 1;
}

// The next start-up logs the administrator in with the remembered password, without the dialog.
inline void loginAdminAutomatically()
{
    setAutoLogin(true);
    setSavePassword(true);
    setLoginInfo(QStringLiteral("admin"), encryptPasswordText(QString::fromLatin1(adminPassword())), 0);
}

inline QString toastText()
{
    FancyMessageBox* toast = FancyMessageBox::instanceIfCreated();
    return toast ? toast->text() : QString();
}

inline void clearToast()
{
    if (FancyMessageBox* toast = FancyMessageBox::instanceIfCreated())
        toast->setText(QString());
}

// Answers the next message box by clicking its button of that index; its text goes to *text.
inline void answerNextBox(int index, QString* text = nullptr)
{
    CMessageBox::setAnswerHook([index, text](CMessageBox* box) {
        CMessageBox::setAnswerHook(nullptr);
        if (text)
            *text = box->textLabel()->text();
        QTest::mouseClick(box->textButtons().at(index), Qt::LeftButton);
    });
}

} // namespace shelltest

#define SHELL_TEST(Class) static const shelltest::Registration registration_##Class([] { return new Class; })
