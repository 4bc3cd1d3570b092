// The program core keeps process-wide state (the facade and the library behind it, settings, skin,
// version check) that a real program sets up once from its application directory, and the device
// stand-ins keep one world. Every case here gets a directory of its own
// (tests/support/test_main.cpp), so each also starts with the facade ended, the caches empty and
// an empty world, whether CTest runs it alone or the program runs all its cases in one process.
#include "PelkoClient.h"
#include "gui/app/AppVersionInfo.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "platform/devsim/DevSim.h"

#include <gtest/gtest.h>

namespace {

class FreshProgramCaches : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { endEverything(); }
    // The last case's library ends too, so its threads are joined before the process exits.
    void OnTestProgramEnd(const ::testing::UnitTest&) override { endEverything(); }

    static void endEverything()
    {
        // Ends the library too. Its end also closes the stores and forgets the application
        // directory, which exports that need no start may have read since the last end.
        CGlobalLogic::releaseInstance();
        Pelko_Client_UnInit();
        CAppVersionInfo::releaseInstance();
        forgetClientSettings();
        forgetSkin();
        devsim::World::instance().reset();
    }
};

// Registered before main runs; the listener list owns it.
const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramCaches);
    return true;
}();

} // namespace
