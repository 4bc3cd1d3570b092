// The record and snapshot schedule pages, their week grid and the reboot page on the real
// library: logged in on the demo world, whose recorder "Lobby NVR" has eight channels.
#include "tests/support/PageTest.h"

int main(int argc, char** argv)
{
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    options.devices = {{"127.0.0.11", 34567, "Lobby"}};
    return pagetest::run(argc, argv, options);
}
