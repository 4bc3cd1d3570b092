// The e-map's parts without a device world: the program gets its application directory, skin and
// toast, and nobody is logged in.
#include "tests/support/PageTest.h"

int main(int argc, char** argv)
{
    return pagetest::run(argc, argv, pagetest::Options());
}
