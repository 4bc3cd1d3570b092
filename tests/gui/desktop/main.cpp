// The program on a desktop as its users have it: "gui_desktop_test <Class>" starts the real program
// (its own start-up, skin, library and main window, logged in automatically as the administrator)
// on an X server of the test's own, under the window manager when the test's environment asks for
// one, and runs the test class inside the running program. Without a class name every class runs,
// one after another, in the same run of the program.
#include "gui/app/ClientSettings.h"
#include "gui/app/PasswordCipher.h"
#include "gui/tarvo/TarvoProgram.h"
#include "tests/gui/desktop/DesktopTest.h"
#include "tests/support/GuiTestTools.h"
#include "tests/support/OwnDesktop.h"
#include "tests/support/QtTestClasses.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace desktoptest {
std::vector<std::function<QObject*()>>& registry()
{
    static std::vector<std::function<QObject*()>> factories;
    return factories;
}
} // namespace desktoptest

namespace {

// The recorder "Lobby" with its two disks (the partition dialog opens on the first), a second
// quick to reboot after a partition; "Gate", a camera of one channel, and "Yard", a recorder whose
// channels are rows of their own in the device tree; "Wall", a TV-wall decoder of four digital
// channels.
const char* const kWorld = R"({
  "settings": { "failDelayMs": 5, "lanSearchDelayMs": 5, "rebootMs": 300 },
  "devices": [
    { "id": 1, "name": "Lobby", "vendor": 0, "loginType": 0, "address": "127.0.0.11", "port": 34567,
      "cloudSerial": "a3f1c0de11220011", "mac": "00:12:31:a0:00:11", "analogChannels": 4,
      "users": [ { "name": "admin", "password": "" } ],
      "disks": [
        { "partitions": [ { "kind": 0, "totalMB": 4096 }, { "kind": 4, "totalMB": 2048 } ] },
        { "partitions": [ { "kind": 1, "totalMB": 1023 } ] } ] },
    { "id": 2, "name": "Gate", "vendor": 0, "loginType": 0, "address": "127.0.0.12", "port": 34567,
      "cloudSerial": "a3f1c0de11220012", "mac": "00:12:31:a0:00:12", "deviceType": 2, "analogChannels": 1,
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 3, "name": "Yard", "vendor": 0, "loginType": 0, "address": "127.0.0.13", "port": 34567,
      "cloudSerial": "a3f1c0de11220013", "mac": "00:12:31:a0:00:13", "deviceType": 1, "analogChannels": 4,
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 4, "name": "Wall", "vendor": 0, "loginType": 0, "address": "127.0.0.14", "port": 34567,
      "cloudSerial": "a3f1c0de11220014", "mac": "00:12:31:a0:00:14", "deviceType": 3, "analogChannels": 0,
      "digitalChannels": 4, "users": [ { "name": "admin", "password": "" } ] }
  ]
})";

const char* const kAdminPassword = "plume-test-4";

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (!pelko::test::startOwnDesktop()) {
        std::fprintf(stderr, "the test's own X server or window manager did not start\n");
        return 2;
    }
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-desktop-XXXXXX");
    if (!appDir.isValid())
        return 2;
    const QString dir = appDir.path();
    if (!pelko::test::useProgramFolder(dir, QStringLiteral(PELKO_SKIN_DIR)) ||
        !writeFile(dir + "/world.json", kWorld) ||
        !writeFile(dir + "/config.ini", QByteArray("[Secrets]\ndefaultAdminPassword=") + kAdminPassword +
                                            "\n[Timing]\nMainWindowSearch=20\n"))
        return 3;

    QApplication app(argc, argv);
    loadClientSettings();
    setShowWizard(false);
    setAutoLogin(true);
    setSavePassword(true);
    setLoginInfo(QStringLiteral("admin"), encryptPasswordText(QString::fromLatin1(kAdminPassword)), 0);

    int failed = -1;
    TarvoServices services = defaultTarvoServices();
    services.showWizard = {};
    services.versionInfo = {};
    services.startDetached = [](const QString&, const QStringList&) { return false; };
    services.trace = [&](const QString& step) {
        if (step != QLatin1String("main window shown"))
            return;
        // The classes run inside the program's own event loop, as its user meets it.
        QTimer::singleShot(0, &app, [&] {
            failed = pelko::test::runQtTestClasses(argc, argv, desktoptest::registry(), {},
                                                   pelko::test::WholeRun::InThisProcess);
            QCoreApplication::exit(0);
        });
    };
    runTarvo(app, QCoreApplication::applicationFilePath(), QStringLiteral("Tarvo"), std::move(services));
    if (failed < 0)
        std::fprintf(stderr, "the program ended before its main window was shown\n");
    return failed == 0 ? 0 : 1;
}
