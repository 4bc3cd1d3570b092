// The device configuration window on the real library: logged in on the demo world, with the
// recorder "Lobby NVR", the one-channel camera "Gate" and the camera "Yard" online. Two of Lobby's
// records are saved "effective after a reboot", a reboot takes a moment only, and Yard's
// administrator has no password.
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/ConfigWorld.h"
#include "tests/support/OwnDesktop.h"
#include "tests/support/PageTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

namespace {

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
        if (device.value("id").toInt() == configworld::kLobbyInWorld) {
            device["configs"] = QJsonArray{
                // Two alarm outputs, both automatic.
                QJsonObject{{"command", SENDRA_CMD_ALARM_OUT},
                            {"channel", -1},
                            {"hex", "00000000000000000000000002000000"},
                            {"size", SENDRA_SIZE_ALARM_OUT},
                            {"rebootOnSave", true}},
                QJsonObject{{"command", SENDRA_CMD_IMPORT_CONFIG}, {"channel", -1}, {"rebootOnSave", true}},
            };
        } else if (device.value("address").toString() == QLatin1String("127.0.0.13")) {
            device["users"] = QJsonArray{QJsonObject{{"name", "admin"}, {"password", ""}}};
        }
        devices[i] = device;
    }
    root["devices"] = devices;
    return QJsonDocument(root).toJson();
}

} // namespace

int main(int argc, char** argv)
{
#ifdef PELKO_TEST_ON_DESKTOP
    // Tests with a user's clicks through the X server: a desktop of the program's own, with the
    // window manager when asked for.
    if (!pelko::test::startOwnDesktop()) {
        std::fprintf(stderr, "the test's own X server or window manager did not start\n");
        return 2;
    }
#endif
    QTemporaryDir folder;
    QFile file(folder.path() + "/world.json");
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(world()) <= 0)
        return 2;
    file.close();
    pagetest::Options options;
    options.world = file.fileName();
    options.devices = {
        {"127.0.0.11", 34567, "Lobby"}, {"127.0.0.12", 34567, "Gate"}, {"127.0.0.13", 34567, "Yard"}};
    return pagetest::run(argc, argv, options);
}
