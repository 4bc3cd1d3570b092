// The program core keeps process-wide caches (settings, skin, version check) that a real program
// fills once from its application directory. Every case here gets a directory of its own
// (tests/support/test_main.cpp), so each also starts with these caches empty, whether CTest runs
// it alone or the program runs all its cases in one process.
#include "gui/app/AppVersionInfo.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/Skin.h"

#include <gtest/gtest.h>

namespace {

class FreshProgramCaches : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        CAppVersionInfo::releaseInstance();
        forgetClientSettings();
        forgetSkin();
    }
};

// Registered before main runs; the listener list owns it.
const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramCaches);
    return true;
}();

} // namespace
