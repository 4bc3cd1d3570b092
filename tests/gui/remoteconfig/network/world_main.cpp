// The network tab on the real library: logged in on the demo world with the recorder "Lobby NVR"
// (whose mail server takes a test mail) and the camera "Gate" (whose does not) online. A reboot
// takes a moment only.
#include "tests/support/PageTest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QFile demo(QStringLiteral(PELKO_DEMO_WORLD));
    if (!demo.open(QIODevice::ReadOnly))
        return 2;
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonObject settings = root.value("settings").toObject();
    settings["rebootMs"] = 300;
    root["settings"] = settings;
    QTemporaryDir folder;
    QFile file(folder.path() + "/world.json");
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(root).toJson()) <= 0)
        return 2;
    file.close();
    pagetest::Options options;
    options.world = file.fileName();
    options.devices = {{"127.0.0.11", 34567, "Lobby"}, {"127.0.0.12", 34567, "Gate"}};
    return pagetest::run(argc, argv, options);
}
