// The alarm pages on the real library: the demo world with its camera "Gate" and a hybrid
// recorder "Hybrid DVR" (4 analog and 4 digital channels, 4 alarm inputs and outputs) online.
// "gui_remoteconfig_alarm_pages_test <Class>" runs one class.
#include "tests/gui/remoteconfig/alarm/AlarmPagesTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QFile demo(QStringLiteral(PELKO_DEMO_WORLD));
    if (!demo.open(QIODevice::ReadOnly))
        return 2;
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray devices = root.value("devices").toArray();
    devices.append(QJsonObject{{"id", alarmpages::kHybridInWorld},
                               {"name", "Hybrid DVR"},
                               {"address", "127.0.0.61"},
                               {"port", 34567},
                               {"mac", "00:12:31:a0:00:21"},
                               {"deviceType", 1},
                               {"analogChannels", 4},
                               {"digitalChannels", 4},
                               {"alarmInputs", 4},
                               {"alarmOutputs", 4},
                               {"abilities", QJsonArray{2, 7, 8, 9, 10, 74}}});
    root["devices"] = devices;
    QTemporaryDir folder;
    QFile file(folder.path() + "/world.json");
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(root).toJson()) <= 0)
        return 2;
    file.close();
    pagetest::Options options;
    options.world = file.fileName();
    options.devices = {{"127.0.0.61", 34567, "Hybrid"}, {"127.0.0.12", 34567, "Gate"}};
    return pagetest::run(argc, argv, options);
}
