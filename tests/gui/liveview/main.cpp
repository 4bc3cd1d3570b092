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

namespace lvtest {
std::vector<Factory>& registry()
{
    static std::vector<Factory> factories;
    return factories;
}

namespace {
QtMessageHandler g_testLog = nullptr;

void dropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_testLog(type, context, text);
}
} // namespace

void quietOffscreenNotes()
{
    QtMessageHandler current = qInstallMessageHandler(dropOffscreenNotes);
    if (current != dropOffscreenNotes)
        g_testLog = current;
}
} // namespace lvtest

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
    // "gui_liveview_test TestGrid [qtest options]" runs one class.
    QString only;
    if (argc > 1 && argv[1][0] != '-') {
        only = QString::fromLocal8Bit(argv[1]);
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    int failures = 0;
    for (const auto& factory : lvtest::registry()) {
        std::unique_ptr<QObject> test(factory());
        if (!only.isEmpty() && only != test->metaObject()->className())
            continue;
        failures += QTest::qExec(test.get(), argc, argv);
    }
    CGlobalLogic::releaseInstance();
    return failures == 0 ? 0 : 1;
}
