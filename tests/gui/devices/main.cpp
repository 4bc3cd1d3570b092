// The device pages' tests: the administrator logged in on the demo world, its recorder "Lobby" and
// its camera "Gate" online. "gui_devices_test <Class>" runs one class.
#include "tests/gui/devices/DevicesTest.h"

int main(int argc, char** argv)
{
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    options.devices = {{QStringLiteral("127.0.0.11"), 34567, QStringLiteral("Lobby")},
                       {QStringLiteral("127.0.0.12"), 34567, QStringLiteral("Gate")}};
    return pagetest::run(argc, argv, options);
}
