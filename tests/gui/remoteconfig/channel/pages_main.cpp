// The encode pages' tests without devices, in one process: a fresh application directory with the
// default skin and a library stopped right after the facade started it, so that only the tests'
// crafted records and answers, fed through the facade's seam, reach the pages.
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
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-encode-XXXXXX");
    if (!lvtest::useAppDir(appDir) || !lvtest::writeAppFile("world.json", R"({"devices": []})") ||
        !lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig("encode-57")))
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
