// Runs every live-view widget test class in one process, in a fresh application directory that
// holds the default skin and a world without devices (the grid reads the logged-in user).
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-liveview-XXXXXX");
    if (!lvtest::useAppDir(appDir) || !lvtest::writeAppFile("world.json", R"({"devices": []})") ||
        !lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig("liveview-7")))
        return 2;
    setenv("PELKO_WORLD", (appDir.path() + "/world.json").toLocal8Bit().constData(), 1);

    QApplication app(argc, argv);
    loadSkin();
    const int failures = lvtest::runClasses(argc, argv, {});
    CGlobalLogic::releaseInstance();
    return failures == 0 ? 0 : 1;
}
