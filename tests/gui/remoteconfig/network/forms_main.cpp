// The network tab's forms and record conventions, without a library session: the records are the
// test's own. "gui_remoteconfig_network_test <Class>" runs one class.
#include "tests/support/PageTest.h"

int main(int argc, char** argv)
{
    return pagetest::run(argc, argv, pagetest::Options());
}
