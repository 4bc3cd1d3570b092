// The live video test: real pictures from the library in the grid's render frames, on an X
// display (an Xvfb of the test's own). Never skipped for want of a display.
#include "gui/app/Skin.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/support/OwnXServer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (!pelko::test::haveDisplay()) {
        std::fprintf(stderr, "no X display, and Xvfb did not start\n");
        return 2;
    }
    // The frames must be real X windows: the library draws into them through its own connection.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-liveview-display-XXXXXX");
    if (!lvtest::useAppDir(appDir))
        return 3;

    QApplication app(argc, argv);
    loadSkin();
    // The library reads its device world once per process: each class that brings a world of its
    // own runs in a process of its own, named by "<program> <Class>" or PELKO_TEST_CLASS; run
    // whole, the program starts one child process per class.
    const int failures = lvtest::runClasses(argc, argv, QString::fromLocal8Bit(qgetenv("PELKO_TEST_CLASS")),
                                            pelko::test::WholeRun::EachClassInItsOwnProcess);
    return failures == 0 ? 0 : 1;
}
