// The device configuration window on the real library: logged in on the demo world, with the
// recorder "Lobby NVR", the one-channel camera "Gate" and the camera "Yard" online and the shared
// item models following them. Two of Lobby's records are saved "effective after a reboot", and a
// reboot takes a moment only.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/remoteconfig/ConfigWorld.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace configworld {

Session& session()
{
    static Session s;
    return s;
}

} // namespace configworld

namespace {

// The demo world with Lobby's alarm-output and imported records saved "effective after a
// reboot", and short reboots.
QByteArray world()
{
    QFile demo(QStringLiteral(PELKO_DEMO_WORLD));
    if (!demo.open(QIODevice::ReadOnly))
        return {};
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonObject settings = root.value("settings").toObject();
    settings["rebootMs"] = 300;
    root["settings"] = settings;
    QJsonArray devices = root.value("devices").toArray();
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject device = devices[i].toObject();
        if (device.value("id").toInt() != configworld::kLobbyInWorld)
            continue;
        device["configs"] = QJsonArray{
            QJsonObject{{"command", SENDRA_CMD_ALARM_OUT},
                        {"channel", -1},
                        {"size", SENDRA_SIZE_ALARM_OUT},
                        {"rebootOnSave", true}},
            QJsonObject{{"command", SENDRA_CMD_IMPORT_CONFIG}, {"channel", -1}, {"rebootOnSave", true}},
        };
        devices[i] = device;
    }
    root["devices"] = devices;
    return QJsonDocument(root).toJson();
}

bool start()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    CModelManager::instance();
    static std::atomic<int> loginEvents{0};
    CGlobalLogic::Hooks hooks = CGlobalLogic::programHooks();
    hooks.setLogSavingDays = [inner = hooks.setLogSavingDays](int days) {
        if (inner)
            inner(days);
        ++loginEvents;
    };
    logic->setHooks(hooks);
    if (logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(configworld::kAdminPassword), 0,
                         nullptr) != 1)
        return false;
    if (!QTest::qWaitFor([] { return loginEvents.load() > 0; }, 10000))
        return false;
    configworld::Session& s = configworld::session();
    s.group = logic->addGroup(QStringLiteral("Site"));
    if (s.group <= 0)
        return false;
    lvtest::GuiThreadSpy connected(logic, &CGlobalLogic::deviceConnected);
    auto add = [&](const char* address, const char* password, const char* name) {
        return long(logic->addDevice(s.group, 0, QString::fromLatin1(address), 34567, QString(),
                                     QStringLiteral("admin"), QString::fromLatin1(password),
                                     QString::fromLatin1(name), 0));
    };
    s.lobby = add("127.0.0.11", "", "Lobby");
    s.gate = add("127.0.0.12", "", "Gate");
    s.yard = add("127.0.0.13", "yard1234", "Yard");
    if (s.lobby <= 0 || s.gate <= 0 || s.yard <= 0)
        return false;
    return QTest::qWaitFor(
        [&] {
            int online = 0;
            for (long id : {s.lobby, s.gate, s.yard}) {
                for (const auto& args : connected) {
                    if (args.at(0).toLongLong() == id) {
                        ++online;
                        break;
                    }
                }
            }
            return online == 3;
        },
        15000);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-remoteconfig-world-XXXXXX");
    const QByteArray worldText = world();
    if (worldText.isEmpty() || !lvtest::useAppDir(appDir) || !lvtest::writeAppFile("world.json", worldText) ||
        !lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig(configworld::kAdminPassword)))
        return 2;
    setenv("PELKO_WORLD", (appDir.path() + "/world.json").toLocal8Bit().constData(), 1);

    QApplication app(argc, argv);
    loadSkin();
    if (!start()) {
        std::fprintf(stderr, "the session on the demo world did not start\n");
        CGlobalLogic::releaseInstance();
        return 5;
    }
    const int failures = lvtest::runClasses(argc, argv, {});
    CFuncWidgetManager::releaseInstance();
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
    return failures == 0 ? 0 : 1;
}
