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
    if (!appDir.isValid())
        return 2;
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    if (!lvtest::copySkin(QStringLiteral(PELKO_SOURCE_SKIN_DIR) + "/default",
                          appDir.path() + "/skin/default"))
        return 3;
    QFile world(appDir.path() + "/world.json");
    if (!world.open(QIODevice::WriteOnly) || world.write(R"({"devices": []})") <= 0)
        return 4;
    world.close();
    setenv("PELKO_WORLD", world.fileName().toLocal8Bit().constData(), 1);
    // The built-in administrator's first password is a library setting.
    QFile config(appDir.path() + "/config.ini");
    if (!config.open(QIODevice::WriteOnly) ||
        config.write("[Secrets]\ndefaultAdminPassword=liveview-7\n") <= 0)
        return 5;
    config.close();

    QApplication app(argc, argv);
    loadSkin();
    const int failures = lvtest::runClasses(argc, argv, {});
    CGlobalLogic::releaseInstance();
    return failures == 0 ? 0 : 1;
}
