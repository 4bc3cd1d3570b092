// The encode pages on the real library, logged in on the device configuration world
// (platform/devsim/worlds/deviceconfig.json) with its IP camera, DVR and recorder online.
#include "tests/support/PageTest.h"

int main(int argc, char** argv)
{
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEVICECONFIG_WORLD);
    options.devices = {
        {"127.0.0.31", 34567, "Camera"}, {"127.0.0.32", 34567, "DVR"}, {"127.0.0.33", 34567, "NVR"}};
    return pagetest::run(argc, argv, options);
}
