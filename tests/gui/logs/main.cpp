// The log page's tests: the device log's texts, the client tab on the logged-in user's log file,
// the device tab and the page on the real library, logged in on a world of two devices
// (LogsSession.h). One process a class (tests/support/PageTest.h).
#include "tests/gui/logs/LogsSession.h"
#include "tests/support/PageTest.h"

#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QTemporaryDir worldDir(QDir::tempPath() + "/pelko-logs-world-XXXXXX");
    QFile world(worldDir.path() + "/world.json");
    if (!worldDir.isValid() || !world.open(QIODevice::WriteOnly) || world.write(logstest::worldJson()) < 0)
        return 2;
    world.close();
    pagetest::Options options;
    options.world = world.fileName();
    options.devices = {{"127.0.0.21", 34567, "Recorder"}, {"127.0.0.22", 34567, "Camera"}};
    return pagetest::run(argc, argv, options);
}
