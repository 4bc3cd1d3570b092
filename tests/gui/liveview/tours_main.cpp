// The tour widget tests: the configuration page and the project dialog against the real library,
// logged in on the demo world with two of its devices online and the shared item models following
// them. One process, one session.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/TourSession.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace toursession {

Session& session()
{
    static Session s;
    return s;
}

bool waitUntil(const std::function<bool()>& done, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 deadline =
        qint64(pelko::test::scaledDeadline(std::chrono::milliseconds(deadlineMs)).count());
    while (!done()) {
        if (clock.elapsed() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

namespace {

const char* const kAdminPassword = "tours-7";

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
    if (logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(kAdminPassword), 0, nullptr) != 1)
        return false;
    if (!waitUntil([] { return loginEvents.load() > 0; }, 10000))
        return false;
    const int group = logic->addGroup(QStringLiteral("Site"));
    if (group <= 0)
        return false;
    QSignalSpy connected(logic, &CGlobalLogic::deviceConnected);
    Session& s = session();
    s.lobby =
        logic->addDevice(group, 0, QStringLiteral("127.0.0.11"), 34567, QString(), QStringLiteral("admin"),
                         QStringLiteral("admin123"), QStringLiteral("Lobby"), 0);
    s.gate = logic->addDevice(group, 0, QStringLiteral("127.0.0.12"), 34567, QString(),
                              QStringLiteral("admin"), QString(), QStringLiteral("Gate"), 0);
    if (s.lobby <= 0 || s.gate <= 0)
        return false;
    return waitUntil(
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
} // namespace toursession

int main(int argc, char** argv)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-tours-XXXXXX");
    if (!appDir.isValid())
        return 2;
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    if (!lvtest::copySkin(QStringLiteral(PELKO_SOURCE_SKIN_DIR) + "/default",
                          appDir.path() + "/skin/default"))
        return 3;
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    QFile config(appDir.path() + "/config.ini");
    if (!config.open(QIODevice::WriteOnly) || config.write("[Secrets]\ndefaultAdminPassword=tours-7\n") <= 0)
        return 4;
    config.close();

    QApplication app(argc, argv);
    loadSkin();
    if (!toursession::start()) {
        std::fprintf(stderr, "the session on the demo world did not start\n");
        CGlobalLogic::releaseInstance();
        return 5;
    }
    const int failures = lvtest::runClasses(argc, argv, {});
    Pelko_Client_StopTour();
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
    return failures == 0 ? 0 : 1;
}
