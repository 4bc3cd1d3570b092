// The storage page and its partition dialog on the real library: logged in on the demo world
// whose recorder "Lobby NVR" has two disks (disk 0: 4096 MB read/write and 2048 MB snapshot,
// disk 1: 1023 MB read-only, no recordings). A reboot takes a moment only.
#include "tests/support/PageTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

QJsonObject partition(int kind, int totalMB)
{
    return QJsonObject{{"kind", kind}, {"totalMB", totalMB}};
}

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
        if (device.value("address").toString() != QLatin1String("127.0.0.11"))
            continue;
        device["disks"] = QJsonArray{
            QJsonObject{{"partitions", QJsonArray{partition(0, 4096), partition(4, 2048)}}},
            QJsonObject{{"partitions", QJsonArray{partition(1, 1023)}}},
        };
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
