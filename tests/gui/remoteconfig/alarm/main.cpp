// The alarm kit on the real library: logged in on the demo world, whose recorder "Lobby NVR"
// holds a camera masking record for its first channel with random bytes where the device's own
// bytes lie.
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/alarm/AlarmTest.h"
#include "tests/support/PageTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

QByteArray world()
{
    QFile demo(QStringLiteral(PELKO_DEMO_WORLD));
    if (!demo.open(QIODevice::ReadOnly))
        return {};
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray devices = root.value("devices").toArray();
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject device = devices[i].toObject();
        if (device.value("id").toInt() == alarmtest::kLobbyInWorld) {
            device["configs"] = QJsonArray{QJsonObject{
                {"command", SENDRA_CMD_SHELTER_ALARM},
                {"channel", 0},
                {"base64", QString::fromLatin1(alarmtest::maskingRecord().toBase64())},
            }};
        }
        devices[i] = device;
    }
    root["devices"] = devices;
    return QJsonDocument(root).toJson();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    QFile file(folder.path() + "/world.json");
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(world()) <= 0)
        return 2;
    file.close();
    pagetest::Options options;
    options.world = file.fileName();
    options.devices = {{"127.0.0.11", 34567, "Lobby"}};
    return pagetest::run(argc, argv, options);
}
