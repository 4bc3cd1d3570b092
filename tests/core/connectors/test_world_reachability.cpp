// The simulated world answers pings for the devices it knows; other addresses get a real echo.
#include "core/base/Reachability.h"
#include "platform/devsim/DevSim.h"

#include <gtest/gtest.h>

TEST(WorldReachability, TheWorldDecidesForItsOwnDevices)
{
    std::string error;
    ASSERT_TRUE(devsim::World::instance().loadJson(R"({ "devices": [
        { "id": 1, "name": "up", "address": "127.0.0.21" },
        { "id": 2, "name": "away", "address": "127.0.0.22", "reachable": false } ] })",
                                                   {}, &error))
        << error;
    EXPECT_TRUE(pelko::pingHost("127.0.0.21", 200));
    // A loopback address answers any real echo; the world's verdict keeps this one silent.
    EXPECT_FALSE(pelko::pingHost("127.0.0.22", 200));
    devsim::World::instance().setReachable(2, true);
    EXPECT_TRUE(pelko::pingHost("127.0.0.22", 200));
}
