// The alarm widgets that no page makes, on the real library: the demo world with one more recorder
// ("Arming": 4 analog and 2 digital channels, 3 alarm outputs) and its camera "Gate" online.
// "gui_alarm_widgets_test <Class>" runs one class.
#include "tests/support/PageTest.h"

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
    QJsonObject arming;
    arming["id"] = 40;
    arming["name"] = "Arming DVR";
    arming["vendor"] = 0;
    arming["loginType"] = 0;
    arming["address"] = "127.0.0.41";
    arming["port"] = 34567;
    arming["cloudSerial"] = "ArmingDVR";
    arming["mac"] = "00:12:31:a0:00:40";
    arming["deviceType"] = 1;
    arming["analogChannels"] = 4;
    arming["digitalChannels"] = 2;
    arming["alarmInputs"] = 4;
    arming["alarmOutputs"] = 3;
    devices.append(arming);
    root["devices"] = devices;
    QTemporaryDir folder;
    QFile file(folder.path() + "/world.json");
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(root).toJson()) <= 0)
        return 2;
    file.close();
    pagetest::Options options;
    options.world = file.fileName();
    options.devices = {
        {"127.0.0.41", 34567, "Arming"}, {"127.0.0.11", 34567, "Lobby"}, {"127.0.0.12", 34567, "Gate"}};
    return pagetest::run(argc, argv, options);
}
