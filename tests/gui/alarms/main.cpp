// The alarm pages' tests: the administrator logged in on the demo world, its recorder "Lobby"
// online. "gui_alarms_test <Class>" runs one class.
#include "tests/gui/alarms/AlarmsTest.h"

int main(int argc, char** argv)
{
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    options.devices = {{QStringLiteral("127.0.0.11"), 34567, QStringLiteral("Lobby")}};
    return pagetest::run(argc, argv, options);
}
