// Tours: the runner shows every tour project of the store in turn in a block of live windows,
// each for its stay time, reporting each switch as event (3,17) with the project's window mode.
#include "tests/core/engine/test_monitor_fixture.h"

#include "core/stores/TourInfoManager.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace monitortest {
namespace {

const char* const kWorld = R"({
  "settings": { "failDelayMs": 30 },
  "devices": [
    { "id": 1, "name": "Hall", "address": "127.0.0.91", "analogChannels": 2,
      "streams": { "main": "sub-352x288.h264", "sub": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "hall-pw" } ] }
  ]
})";

const DeviceSeed kHall{"Hall", "127.0.0.91", "hall-pw"};

class TourRunner : public LiveViewFixture
{
protected:
    void SetUp() override
    {
        LiveViewFixture::SetUp();
        CTourInfoManager::destroyInstance();
        loadWorld(kWorld);
    }
    void TearDown() override
    {
        Pelko_Client_StopTour();
        LiveViewFixture::TearDown();
        CTourInfoManager::destroyInstance();
    }

    static void addTour(const char* name, int stay, int mode, const std::vector<std::pair<int, int>>& windows,
                        int device)
    {
        Pelko_ProjectInfo p;
        std::memset(&p, 0, sizeof p);
        std::strncpy(p.Name, name, sizeof p.Name - 1);
        p.StayTime = stay;
        p.WindowMode = mode;
        for (const auto& [window, channel] : windows) {
            p.WndInfo[window].isValid = 1;
            p.WndInfo[window].DeviceID = device;
            p.WndInfo[window].Channel = channel;
        }
        ASSERT_EQ(Pelko_Client_AppendTourProject(&p), 1);
    }

    static std::vector<int> tourModes()
    {
        std::vector<int> modes;
        for (const Event& e : Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TOUR_SWITCHED))
            modes.push_back(e.p2);
        return modes;
    }
};

TEST_F(TourRunner, ProjectsAlternateInTheBlockOfWindows)
{
    const std::vector<int> ids = addDevices({kHall});
    start();
    bindWindows(8, 4);
    login(ids[0]);
    ASSERT_TRUE(waitUntil([&] { return online(ids[0]); }, 10s));
    addTour("both", 2, 4, {{0, 0}, {1, 1}}, ids[0]);
    addTour("one", 2, 9, {{1, 0}}, ids[0]);

    EXPECT_EQ(Pelko_Client_IsTouring(), 0);
    ASSERT_EQ(Pelko_Client_StartTour(8), 1);
    EXPECT_EQ(Pelko_Client_IsTouring(), 1);
    ASSERT_TRUE(waitUntil([] { return tourModes().size() >= 3; }, 15s));
    const std::vector<int> modes = tourModes();
    EXPECT_EQ(std::vector<int>(modes.begin(), modes.begin() + 3), (std::vector<int>{4, 9, 4}));
    // The first project opened windows 8 and 9 of the block; the second showed channel 0 in window 9.
    EXPECT_TRUE(waitOpened(8));
    EXPECT_TRUE(waitUntil([] {
        for (const Event& e : Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 9))
            if (e.p1 == 0)
                return true;
        return false;
    }));
    EXPECT_TRUE(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 7).empty());

    ASSERT_EQ(Pelko_Client_StopTour(), 1);
    EXPECT_EQ(Pelko_Client_IsTouring(), 0);
    // Stopping closes every live window of the tour.
    EXPECT_TRUE(waitUntil([] {
        for (int w = 8; w < 10; ++w) {
            const ChannelSession* s = CSessionRegistry::instance()->channelSession(w);
            if (s->kind() != ChannelSession::KindNone)
                return false;
        }
        return true;
    }));
}

TEST_F(TourRunner, AnEmptyStoreRunsAndStopsQuietly)
{
    start();
    ASSERT_EQ(Pelko_Client_StartTour(0), 1);
    EXPECT_EQ(Pelko_Client_IsTouring(), 1);
    // A second start restarts the runner on another block.
    ASSERT_EQ(Pelko_Client_StartTour(64), 1);
    ASSERT_EQ(Pelko_Client_StopTour(), 1);
    EXPECT_EQ(Pelko_Client_IsTouring(), 0);
    EXPECT_TRUE(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TOUR_SWITCHED).empty());
}

// The runner sleeps while the store is empty; a project added meanwhile is shown without a new start.
TEST_F(TourRunner, AProjectAddedToAnEmptyStoreIsShown)
{
    start();
    ASSERT_EQ(Pelko_Client_StartTour(0), 1);
    addTour("late", 2, 6, {}, 0);
    EXPECT_TRUE(waitUntil([] { return !tourModes().empty(); }, 10s));
    EXPECT_EQ(tourModes().front(), 6);
    ASSERT_EQ(Pelko_Client_StopTour(), 1);
}

// A stop while a project is shown for a long stay ends the runner at once, not when the stay is
// over; so does the end of the library. Last in this file: the due time outlives the tour.
TEST_F(TourRunner, AStopDuringALongStayEndsTheRunnerAtOnce)
{
    start();
    addTour("long", 600, 9, {}, 0);
    ASSERT_EQ(Pelko_Client_StartTour(0), 1);
    ASSERT_TRUE(waitUntil([] { return !tourModes().empty(); }, 10s));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        Pelko_Client_StopTour();
        stopped = true;
    });
    EXPECT_TRUE(waitUntil([&] { return stopped.load(); }, 10s));
    stopper.join();
    EXPECT_EQ(Pelko_Client_IsTouring(), 0);

    ASSERT_EQ(Pelko_Client_StartTour(0), 1);
    std::atomic<bool> ended{false};
    std::thread ender([&] {
        Pelko_Client_UnInit();
        ended = true;
    });
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }, 10s));
    ender.join();
    EXPECT_EQ(tourModes().size(), 1u) << "the long stay was not cut short";
}

} // namespace
} // namespace monitortest
