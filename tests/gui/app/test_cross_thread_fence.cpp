// The hand-over of the facade's signals from library threads to the GUI thread: a library thread
// that keeps emitting while the GUI thread runs its loop gets every value across, in order, and the
// fence never blocks the GUI thread against itself. Under the thread checker these cases run without
// a report: every queued call is seen to be made before the GUI thread reads and deletes it.
#include "gui/app/CrossThreadFence.h"
#include "gui_app_fixture.h"

#include <QTimer>
#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class CrossThreadFence : public ::testing::Test
{
protected:
    void SetUp() override { logic = CGlobalLogic::instance(); }
    void TearDown() override { CGlobalLogic::releaseInstance(); }

    CGlobalLogic* logic = nullptr;
};

// The library thread is not joined before the signals arrive: the GUI thread reads and deletes the
// queued calls while more are being made. It takes them straight from its queue: the event loop's
// wake-up would order the two threads by itself, and the test must rely on the fence alone.
TEST_F(CrossThreadFence, SignalsOfARunningLibraryThreadArriveWithTheirValuesInOrder)
{
    constexpr int kEvents = 300;
    std::vector<std::array<int, 3>> resolutions;
    std::vector<std::array<long, 3>> positions;
    QObject::connect(logic, &CGlobalLogic::resolutionChanged, logic, [&](int window, int width, int height) {
        resolutions.push_back({window, width, height});
    });
    QObject::connect(logic, &CGlobalLogic::playbackTimePos, logic,
                     [&](long window, long position, long time) {
                         positions.push_back({window, position, time});
                     });

    std::thread library([this] {
        for (int i = 0; i < kEvents; ++i) {
            CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_PICTURE_SIZE, i, 640 + i,
                                         480 + i, nullptr, nullptr, 0, logic);
            CGlobalLogic::onPlayPosition(5, i, int64_t(i) * 1000, logic);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((resolutions.size() < size_t(kEvents) || positions.size() < size_t(kEvents)) &&
           std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::sendPostedEvents(logic, QEvent::MetaCall);
        std::this_thread::yield();
    }
    library.join();
    ASSERT_EQ(resolutions.size(), size_t(kEvents));
    ASSERT_EQ(positions.size(), size_t(kEvents));
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(resolutions[size_t(i)], (std::array<int, 3>{i, 640 + i, 480 + i})) << i;
        EXPECT_EQ(positions[size_t(i)], (std::array<long, 3>{5, i, long(i) * 1000})) << i;
    }
}

// A callback the library makes on the GUI thread itself emits directly; a slot that then runs the
// event loop (a modal box does) has events delivered through the filter. Were the guard held on the
// GUI thread, that delivery would wait for the GUI thread itself.
TEST_F(CrossThreadFence, ACallbackOnTheGuiThreadDoesNotHoldTheFence)
{
    bool posted = false;
    bool nestedLoopRan = false;
    QObject::connect(logic, &CGlobalLogic::playbackFastedSpeed, logic, [&](int) {
        QTimer::singleShot(0, logic, [&] { posted = true; });
        nestedLoopRan = guitest::waitFor([&] { return posted; }, 2000);
    });
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_SPEED, 1, 0, 4, nullptr,
                                 nullptr, 0, logic);
    EXPECT_TRUE(nestedLoopRan);
}

// A guard taken again on a thread that holds one (a hook that emits, called while the facade emits)
// does nothing; the thread's signals still arrive.
TEST_F(CrossThreadFence, NestedGuardsOnOneThreadDoNotWaitForThemselves)
{
    int speeds = 0;
    QObject::connect(logic, &CGlobalLogic::playbackSlowedSpeed, logic, [&](int) { ++speeds; });
    std::thread library([this] {
        CCrossThreadFence::Guard outer;
        CCrossThreadFence::Guard inner;
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_SPEED, 1, 0, 2, nullptr,
                                     nullptr, 0, logic);
    });
    const bool arrived = guitest::waitFor([&] { return speeds == 1; });
    library.join();
    EXPECT_TRUE(arrived);
}

} // namespace
