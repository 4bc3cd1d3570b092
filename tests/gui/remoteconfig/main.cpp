// The tests of the device configuration window and its pages without devices, in one process: a
// fresh application directory with the default skin, and a library that is stopped right after the
// facade started it, so that nothing but the tests' crafted events answers the window.
#include "PelkoClient.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-remoteconfig-XXXXXX");
    if (!lvtest::useAppDir(appDir) || !lvtest::writeAppFile("world.json", R"({"devices": []})") ||
        !lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig("remoteconfig-7")))
        return 2;
    setenv("PELKO_WORLD", (appDir.path() + "/world.json").toLocal8Bit().constData(), 1);

    QApplication app(argc, argv);
    loadSkin();
    CGlobalLogic::instance();
    Pelko_Client_UnInit();
    const int failures = lvtest::runClasses(argc, argv, {});
    CFuncWidgetManager::releaseInstance();
    CGlobalLogic::releaseInstance();
    return failures == 0 ? 0 : 1;
}
