// Runs the alarm pages' test classes in one process, on one session of the real library: an
// application directory of its own, the demo world, the administrator logged in and "Lobby" online.
// "gui_alarms_test <Class>" runs one class.
#include "gui/app/GlobalData.h"
#include "tests/gui/alarms/AlarmsTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-alarms-XXXXXX");
    if (!appDir.isValid())
        return 2;
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    QFile config(appDir.filePath(QStringLiteral("config.ini")));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write("[Secrets]\ndefaultAdminPassword=alarms-admin-5\n") < 0)
        return 2;
    config.close();

    QApplication app(argc, argv);
    // The program names its alarm sound folder at start-up.
    CGlobalData::instance()->setSoundDir(appDir.path() + QStringLiteral("/sound/en_us/"));
    if (!alarmstest::startSession()) {
        std::fprintf(stderr, "the session on the demo world did not start\n");
        alarmstest::endSession();
        return 5;
    }
    const int failures = pelko::test::runQtTestClasses(argc, argv, alarmstest::registry(), {},
                                                       pelko::test::WholeRun::InThisProcess);
    alarmstest::endSession();
    return failures == 0 ? 0 : 1;
}
