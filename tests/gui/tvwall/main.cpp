// The wall, the dialogs and the preview's own controls without a device world.
#include "tests/support/PageTest.h"

int main(int argc, char** argv)
{
    return pagetest::run(argc, argv, pagetest::Options());
}
