// The record settings, backup and record plan pages on the real library, logged in on the demo
// world with Lobby NVR (device type 1) and
// Gate Camera (type 2) online. One process a class (tests/support/PageTest.h).
#include "tests/support/PageTest.h"

int main(int argc, char** argv)
{
    pagetest::Options options;
    options.world = PELKO_DEMO_WORLD;
    options.devices = {{"127.0.0.11", 34567, "Lobby"}, {"127.0.0.12", 34567, "Gate"}};
    return pagetest::run(argc, argv, options);
}
