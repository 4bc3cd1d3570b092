// Runs the shell's test classes: "gui_shell_test <Class>" runs one class (CTest starts one process
// per class), without a name each class in a child process of its own. Each process gets a fresh application
// directory with the default skin, a small device world and its own temporary folder, so the single-instance
// guard of one test process never meets another's.
#include "gui/app/AppVersionInfo.h"
#include "gui/tarvo/TarvoProgram.h"
#include "tests/gui/shell/ShellTest.h"
#include "tests/support/GuiTestTools.h"
#include "tests/support/OwnDesktop.h"
#include "tests/support/QtTestClasses.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace shelltest {
std::vector<Factory>& registry()
{
    static std::vector<Factory> factories;
    return factories;
}
} // namespace shelltest

int main(int argc, char** argv)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-shell-XXXXXX");
    if (!appDir.isValid())
        return 2;
    const QString dir = appDir.path();
    if (!pelko::test::useProgramFolder(dir, QStringLiteral(PELKO_SKIN_DIR)))
        return 3;

    // The classes that press through the X server run on a desktop of their own (the window
    // manager when asked for), also within a whole run; CTest gives them the xcb platform.
    const bool desktopClass = argc > 1 && (std::strcmp(argv[1], "TestWizardMove") == 0 ||
                                           std::strcmp(argv[1], "TestSavedViewsAfterRestart") == 0);
    if ((desktopClass || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb")) &&
        !pelko::test::startOwnDesktop()) {
        std::fprintf(stderr, "the test's own X server or window manager did not start\n");
        return 2;
    }
    QApplication app(argc, argv);
    registerAreaPages();
    if (!shelltest::writeAppFile(QStringLiteral("world.json"),
                                 QByteArray::fromStdString(shelltest::doorWorld(true))) ||
        !shelltest::writeAppFile(QStringLiteral("config.ini"),
                                 QByteArray("[Secrets]\ndefaultAdminPassword=") + shelltest::adminPassword() +
                                     "\n[Timing]\nMainWindowSearch=20\n"))
        return 3;

    // Run whole, each class gets a process (and so an application directory) of its own, as
    // under CTest.
    const int failed = pelko::test::runQtTestClasses(argc, argv, shelltest::registry(), {},
                                                     pelko::test::WholeRun::EachClassInItsOwnProcess);
    // A page made by a test may have started the update checks: they end before the process's own
    // clean-up, as the program ends them.
    CAppVersionInfo::releaseInstance();
    return failed == 0 ? 0 : 1;
}
