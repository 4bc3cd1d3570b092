// The alarm kit's tests, logged in on the demo world with its recorder "Lobby NVR" online.
// "gui_remoteconfig_alarm_test <Class>" runs one class.
#include "tests/support/PageTest.h"

int main(int argc, char** argv)
{
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    options.devices = {{QStringLiteral("127.0.0.11"), 34567, QStringLiteral("Lobby")}};
    return pagetest::run(argc, argv, options);
}
