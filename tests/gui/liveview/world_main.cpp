// The live view's tests on the real library: the display grid, the live-view page, the tour page,
// the project dialog and a tour run, logged in on the demo world with two of its devices online
// and the shared item models following them. One session a process: "<program> <Class>" or
// PELKO_TEST_CLASS names the class a process runs; run whole, the program starts one child
// process per class.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/WorldSession.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Logs the administrator in and waits for the end of the login, when the user's stores (the
// tour store among them) are loaded; then adds two devices of the demo world and waits until both
// are online.
bool start()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    // The shared models follow the facade's device signals from here on, as in the program.
    CModelManager::instance();
    static std::atomic<int> loginEvents{0};
    CGlobalLogic::Hooks hooks = CGlobalLogic::programHooks();
    hooks.setLogSavingDays = [inner = hooks.setLogSavingDays](int days) {
        if (inner)
            inner(days);
        ++loginEvents;
    };
    logic->setHooks(hooks);
    if (logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(worldsession::kAdminPassword), 0,
                         nullptr) != 1)
        return false;
    if (!worldsession::waitUntil([] { return loginEvents.load() > 0; }, 10000))
        return false;
    const int group = logic->addGroup(QStringLiteral("Site"));
    if (group <= 0)
        return false;
    lvtest::GuiThreadSpy connected(logic, &CGlobalLogic::deviceConnected);
    worldsession::Session& s = worldsession::session();
    s.lobby = logic->addDevice(group, 0, QStringLiteral("127.0.0.11"), 34567, QString(),
                               QStringLiteral("admin"), QString(), QStringLiteral("Lobby"), 0);
    s.gate = logic->addDevice(group, 0, QStringLiteral("127.0.0.12"), 34567, QString(),
                              QStringLiteral("admin"), QString(), QStringLiteral("Gate"), 0);
    if (s.lobby <= 0 || s.gate <= 0)
        return false;
    return worldsession::waitUntil(
        [&] {
            bool lobby = false, gate = false;
            for (const auto& args : connected) {
                lobby = lobby || args.at(0).toLongLong() == s.lobby;
                gate = gate || args.at(0).toLongLong() == s.gate;
            }
            return lobby && gate;
        },
        15000);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-liveview-world-XXXXXX");
    if (!lvtest::useAppDir(appDir) ||
        !lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig(worldsession::kAdminPassword)))
        return 2;
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);

    QApplication app(argc, argv);
    loadSkin();
    const QString only = QString::fromLocal8Bit(qgetenv("PELKO_TEST_CLASS"));
    // Run whole, the children log in; this process only starts them.
    const bool whole = only.isEmpty() && !(argc > 1 && argv[1][0] != '-');
    if (!whole && !start()) {
        std::fprintf(stderr, "the session on the demo world did not start\n");
        CGlobalLogic::releaseInstance();
        return 5;
    }
    const int failures =
        lvtest::runClasses(argc, argv, only, pelko::test::WholeRun::EachClassInItsOwnProcess);
    Pelko_Client_StopTour();
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
    return failures == 0 ? 0 : 1;
}
