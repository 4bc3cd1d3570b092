// The record pages' parts that need no device world: volume boxes, the period dialog, the day bars
// and the record plan tables fed with records. One process a class (tests/support/PageTest.h).
#include "tests/support/PageTest.h"

int main(int argc, char** argv)
{
    return pagetest::run(argc, argv, pagetest::Options());
}
