// The record views and the time line without a device world: hits and download reports are fed
// through the facade's seam as the library would send them.
#include "tests/support/PageTest.h"

int main(int argc, char** argv)
{
    return pagetest::run(argc, argv, pagetest::Options());
}
