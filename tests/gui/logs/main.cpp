// The log page's tests: the device log's texts, the client tab on the logged-in user's log file,
// the device tab and the page on the real library, logged in on a world of two devices. One
// session a process: "<program> <Class>" or PELKO_TEST_CLASS names the class a process runs; run
// whole, the program starts one child process per class.
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/logs/LogsSession.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {
const QByteArray kAdminPassword = "logs-world-7";
}

int main(int argc, char** argv)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-logs-XXXXXX");
    if (!lvtest::useAppDir(appDir) ||
        !lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig(kAdminPassword)) ||
        !lvtest::writeAppFile("world.json", logstest::worldJson()))
        return 2;
    setenv("PELKO_WORLD", (appDir.path() + "/world.json").toLocal8Bit().constData(), 1);

    QApplication app(argc, argv);
    loadSkin();
    const QString only = QString::fromLocal8Bit(qgetenv("PELKO_TEST_CLASS"));
    // Run whole, the children log in; this process only starts them.
    const bool whole = only.isEmpty() && !(argc > 1 && argv[1][0] != '-');
    if (!whole && !logstest::start(kAdminPassword)) {
        std::fprintf(stderr, "the session on the log world did not start\n");
        CGlobalLogic::releaseInstance();
        return 5;
    }
    const int failures =
        lvtest::runClasses(argc, argv, only, pelko::test::WholeRun::EachClassInItsOwnProcess);
    CGlobalLogic::releaseInstance();
    return failures == 0 ? 0 : 1;
}
