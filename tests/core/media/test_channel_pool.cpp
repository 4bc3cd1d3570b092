// The channel pool: ports, the special capture channel, status reports, and the player calls of
// two-way talk and file conversion.
#include "MediaFixture.h"
#include "core/api/AppThread.h"
#include "core/api/SessionRegistry.h"
#include "core/media/DecodeChannelPool.h"
#include "platform/player/dunmo/Dunmo.h"

#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

namespace pelko::test {
namespace {

// Exercises the decode channel pool: sizing it, looking channels up by port, swapping and
// releasing them, and its status, talk, capture and conversion calls. The pool is one shared
// instance, so SetUp destroys it and fetches a fresh one for each test, and m_pool stays usable
// until TearDown. No port has a channel until init succeeds, so the lookup tests call it first,
// while the free flag, status, talk, capture and conversion tests run without it. Outcomes are
// read from return values, from events popped off the session registry, or from the player's own
// state for the same port.
class PoolTest : public MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        CDecodeChannelPool::destroy(); // every test starts from a pool that was never sized
        // Must follow destroy(); a pointer fetched earlier would refer to the instance that was
        // just removed.
        m_pool = CDecodeChannelPool::instance();
    }
    void TearDown() override
    {
        MediaTest::TearDown();
        CDecodeChannelPool::destroy();
        // Status reports queue up in the session registry, so it goes as well and leaves no events
        // for the next test.
        CSessionRegistry::destroy();
    }

    CDecodeChannelPool* m_pool = nullptr;
};

TEST_F(PoolTest, NoChannelBeforeInit)
{
    EXPECT_EQ(m_pool->count(), 0);
    EXPECT_EQ(m_pool->channel(490), nullptr);
    EXPECT_EQ(m_pool->channel(0), nullptr);
    EXPECT_EQ(m_pool->channel(319), nullptr);
}

TEST_F(PoolTest, InitMakesTheWindowPortsAndTheSpecialChannel)
{
    ASSERT_TRUE(m_pool->init(320));
    EXPECT_EQ(m_pool->count(), 320);
    CDecodeChannel* special = m_pool->channel(490);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->GetPort(), 490);
    EXPECT_FALSE(special->isOpen());

    struct PortCase
    {
        int port;
        bool exists;
    };
    // With 320 channels the window ports are 0 to 319. The cases probe both edges (-1 and 320) and
    // both neighbours of 490, which shows that the special port is a single exception and not the
    // start of a second range.
    for (const PortCase c : {PortCase{0, true}, PortCase{1, true}, PortCase{255, true}, PortCase{319, true},
                             PortCase{320, false}, PortCase{-1, false}, PortCase{489, false},
                             PortCase{491, false}, PortCase{499, false}}) {
        CDecodeChannel* channel = m_pool->channel(c.port);
        EXPECT_EQ(channel != nullptr, c.exists) << "port " << c.port;
        if (channel) {
            EXPECT_EQ(channel->GetPort(), c.port);
            EXPECT_EQ(m_pool->channel(c.port), channel) << "a port keeps its channel";
        }
    }
}

TEST_F(PoolTest, InitAboveTheLimitChangesNothing)
{
    // 321 is one above the limit. A refused init may not even make the special channel.
    EXPECT_FALSE(m_pool->init(321));
    EXPECT_EQ(m_pool->count(), 0);
    EXPECT_EQ(m_pool->channel(490), nullptr);
    EXPECT_EQ(m_pool->channel(0), nullptr);
    ASSERT_TRUE(m_pool->init(320));
    CDecodeChannel* special = m_pool->channel(490);
    // A refused init on a sized pool keeps the old count and the same special channel object, so
    // pointers already handed out still match.
    EXPECT_FALSE(m_pool->init(1000));
    EXPECT_EQ(m_pool->count(), 320);
    EXPECT_EQ(m_pool->channel(490), special);
}

TEST_F(PoolTest, ASmallerCountLimitsThePorts)
{
    // Ten channels means ports 0 to 9; the special port does not depend on the count.
    ASSERT_TRUE(m_pool->init(10));
    EXPECT_NE(m_pool->channel(9), nullptr);
    EXPECT_EQ(m_pool->channel(10), nullptr);
    EXPECT_NE(m_pool->channel(490), nullptr);
}

TEST_F(PoolTest, ASecondInitKeepsTheSpecialChannel)
{
    ASSERT_TRUE(m_pool->init(320));
    CDecodeChannel* special = m_pool->channel(490);
    CDecodeChannel* zero = m_pool->channel(0);
    // The repeated init reports success but must not rebuild channels: callers hold the raw
    // pointers they got before it.
    ASSERT_TRUE(m_pool->init(320));
    EXPECT_EQ(m_pool->channel(490), special);
    EXPECT_EQ(m_pool->channel(0), zero);
}

TEST_F(PoolTest, ThreadsAskingForOnePortGetOneChannel)
{
    ASSERT_TRUE(m_pool->init(320));
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // One slot per thread and port, sized up front. Thread 2 asking for port 105 (i = 5) writes
    // slot 85, so no two threads write the same element and no lock is needed.
    std::vector<CDecodeChannel*> seen(kThreads * 40, nullptr);
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it. The rest is captured by reference,
        // which holds because the threads are joined before those locals end.
        threads.emplace_back([&, t] {
            // Spinning on the flag lets the threads start together, so that their first lookups of
            // a port are likely to overlap.
            while (!go.load()) {
            }
            for (int i = 0; i < 40; ++i)
                seen[size_t(t * 40 + i)] = m_pool->channel(100 + i);
        });
    }
    go.store(true);
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < 40; ++i) {
        // Eight equal pointers collapse into one set entry; the null check then rules out that all
        // threads agreed on getting nothing.
        std::set<CDecodeChannel*> distinct;
        for (int t = 0; t < kThreads; ++t)
            distinct.insert(seen[size_t(t * 40 + i)]);
        EXPECT_EQ(distinct.size(), 1u) << "port " << 100 + i;
        EXPECT_NE(*distinct.begin(), nullptr);
    }
}

TEST_F(PoolTest, TheEventPumpStartupSizesThePool)
{
    // Nothing in this test calls init, so the count of 320 has to come from the startup call.
    CAppThread::startLibraryParts();
    EXPECT_EQ(CDecodeChannelPool::instance()->count(), 320);
    EXPECT_NE(CDecodeChannelPool::instance()->channel(490), nullptr);
}

TEST_F(PoolTest, AChannelOfThePoolDecodesIntoItsPort)
{
    ASSERT_TRUE(m_pool->init(320));
    CDecodeChannel* channel = m_pool->channel(12);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(channel->open(kPlayerOwnProtocol, kStreamModeRealTime));
    ASSERT_TRUE(channel->StartPreview());
    ASSERT_TRUE(feed(*channel, packetsFor(kPlayerOwnProtocol, subClip(), 50)));
    // Decoding runs behind the input, so the count is polled. The player port equals the channel's
    // port, 12, and 45 of 50 leaves some slack.
    EXPECT_TRUE(waitUntil([&] { return diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 12).framesDecoded >= 45; }));
    channel->Stop();
    channel->CloseStream();
}

TEST_F(PoolTest, ReleasedChannelsAreMadeAgainAndSwappedOnesMove)
{
    ASSERT_TRUE(m_pool->init(320));
    CDecodeChannel* a = m_pool->channel(3);
    CDecodeChannel* b = m_pool->channel(4);
    // The two calls report differently: swapChannels gives 1 for success and 0 for a refusal,
    // releaseChannel gives 0 for success and -1 for a bad port.
    EXPECT_EQ(m_pool->swapChannels(3, 4), 1);
    EXPECT_EQ(m_pool->channel(3), b);
    EXPECT_EQ(m_pool->channel(4), a);
    EXPECT_EQ(m_pool->swapChannels(3, 320), 0);
    EXPECT_EQ(m_pool->releaseChannel(3), 0);
    EXPECT_EQ(m_pool->releaseChannel(320), -1);
    // After the swap, port 3 held b, which was made for port 4. The channel made after the release
    // must carry port 3. It is not compared with b, since a new object may get the same address.
    CDecodeChannel* again = m_pool->channel(3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPort(), 3);
}

TEST_F(PoolTest, FreeFlags)
{
    // All flags start free, and the lowest free index is returned: with 0 to 4 taken the answer is
    // 5, with none left it is -1.
    EXPECT_EQ(m_pool->firstFreeFlag(), 0);
    for (int i = 0; i < 5; ++i)
        m_pool->setFreeFlag(i, false);
    EXPECT_EQ(m_pool->firstFreeFlag(), 5);
    for (int i = 5; i < CDecodeChannelPool::kFreeFlags; ++i)
        m_pool->setFreeFlag(i, false);
    EXPECT_EQ(m_pool->firstFreeFlag(), -1);
    m_pool->setFreeFlag(63, true);
    m_pool->setFreeFlag(64, true); // outside: ignored
    EXPECT_EQ(m_pool->firstFreeFlag(), 63);
}

// ---- Status reports ------------------------------------------------------------------------

std::vector<ModuleMessage> drainEvents()
{
    std::vector<ModuleMessage> out;
    ModuleMessage m;
    // popEvent returns 0 while it hands out an event. Reading also empties the queue, so a call
    // can serve as a reset.
    while (CSessionRegistry::instance()->popEvent(&m) == 0)
        out.push_back(m);
    return out;
}

TEST_F(PoolTest, AStatusIsReportedOnceInTenSecondsUnlessItChanges)
{
    drainEvents();
    struct Step
    {
        int port, status;
        int64_t at;
        bool reported;
    };
    // The steps depend on each other and must keep their order. The ten seconds count from the
    // last report, not from the last call: at 1011 the report of 1000 is 11 seconds old, though
    // the same status came in at 1010.
    const Step steps[] = {
        {7, 3, 1000, true},    // first report of the port
        {7, 3, 1005, false},   // same status within ten seconds
        {7, 3, 1010, false},   // exactly ten seconds: still quiet
        {7, 3, 1011, true},    // more than ten seconds
        {7, 4, 1012, true},    // a new status at once
        {8, 4, 1012, true},    // every port has its own memory
        {320, 1, 1012, false}, // no memory for ports outside the windows
        {490, 1, 1012, false}, {-1, 1, 1012, false},
    };
    for (const Step& s : steps) {
        m_pool->reportStatus(s.port, s.status, s.at);
        const auto events = drainEvents();
        // Has to be an ASSERT, because events[0] is read below.
        ASSERT_EQ(events.size(), s.reported ? 1u : 0u) << "port " << s.port << " at " << s.at;
        if (s.reported) {
            EXPECT_EQ(events[0].type, 14);
            EXPECT_EQ(events[0].kind, kMessageNotify);
            EXPECT_EQ(events[0].param1, s.port);
            EXPECT_EQ(events[0].lDeviceID, s.status);
            EXPECT_EQ(events[0].param2, 0);
            EXPECT_EQ(events[0].text[0], '\0');
        }
    }
}

TEST_F(PoolTest, AFirstStatusOfZeroIsReported)
{
    drainEvents();
    // Zero status at time zero is the case that a zero-filled memory would mistake for a repeat; a
    // port without a report so far must be told apart from it.
    m_pool->reportStatus(2, 0, 0);
    EXPECT_EQ(drainEvents().size(), 1u);
    m_pool->reportStatus(2, 0, 0);
    EXPECT_EQ(drainEvents().size(), 0u);
}

// ---- Talk audio ----------------------------------------------------------------------------

constexpr int kTalkPort = 499;

TEST_F(PoolTest, TalkAudioPlaysReceivedFramesOnItsPort)
{
    ASSERT_TRUE(m_pool->openTalkAudio(kTalkPort, 0));
    EXPECT_EQ(PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, kTalkPort), PELKO_PLAYER_SOURCE_STREAM);
    EXPECT_EQ(PelkoPlayer_IsSoundOn(PELKO_PLAYER_FAMILY_DUNMO, kTalkPort), 1);
    EXPECT_EQ(PelkoPlayer_GetStreamMode(PELKO_PLAYER_FAMILY_DUNMO, kTalkPort), PELKO_PLAYER_STREAM_REALTIME);
    const auto frame = clips::privateAudioFrame(std::vector<uint8_t>(320, 0xD5));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_pool->inputTalkAudio(kTalkPort, 0, frame.data(), uint32_t(frame.size())));
    // The frames are decoded after the input call returns, so the test waits for all five.
    EXPECT_TRUE(
        waitUntil([] { return diagnostics(PELKO_PLAYER_FAMILY_DUNMO, kTalkPort).audioFramesDecoded >= 5; }));
    EXPECT_TRUE(m_pool->closeTalkAudio(kTalkPort, 0));
    EXPECT_EQ(PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, kTalkPort), PELKO_PLAYER_SOURCE_NONE);
    EXPECT_FALSE(m_pool->closeTalkAudio(kTalkPort, 0)); // nothing left to stop
}

TEST_F(PoolTest, TalkAudioIsForTheDunmoKindsOnly)
{
    // A real byte with length 1, so that the refusal comes from the kind and not from empty input.
    const uint8_t byte = 0;
    for (int kind : {2, 3, 4, -1}) {
        EXPECT_FALSE(m_pool->openTalkAudio(kTalkPort, kind)) << kind;
        EXPECT_FALSE(m_pool->inputTalkAudio(kTalkPort, kind, &byte, 1)) << kind;
        EXPECT_FALSE(m_pool->closeTalkAudio(kTalkPort, kind)) << kind;
    }
    EXPECT_EQ(PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, kTalkPort), PELKO_PLAYER_SOURCE_NONE);
    ASSERT_TRUE(m_pool->openTalkAudio(kTalkPort, 1));
    EXPECT_TRUE(m_pool->closeTalkAudio(kTalkPort, 1));
}

TEST_F(PoolTest, ASecondTalkOpenFailsAndLeavesTheFirstPlaying)
{
    ASSERT_TRUE(m_pool->openTalkAudio(kTalkPort, 0));
    // The failing open must not tear down the running stream; the source check and the successful
    // close below prove that it is still there.
    EXPECT_FALSE(m_pool->openTalkAudio(kTalkPort, 0));
    EXPECT_EQ(PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, kTalkPort), PELKO_PLAYER_SOURCE_STREAM);
    EXPECT_TRUE(m_pool->closeTalkAudio(kTalkPort, 0));
}

TEST_F(PoolTest, ATalkOpenOnABadPortOpensNothing)
{
    EXPECT_FALSE(m_pool->openTalkAudio(-3, 0));
    EXPECT_FALSE(m_pool->openTalkAudio(4096, 0));
}

// Shared between the capture callback and the polling test, hence the atomics.
struct CaptureCount
{
    std::atomic<int> blocks{0};
    std::atomic<uint32_t> lastLength{0};
};

void onCaptured(const uint8_t*, uint32_t length, void* user)
{
    auto* count = static_cast<CaptureCount*>(user);
    // The length is stored before the count goes up, so whoever sees a block counted also finds a
    // length.
    count->lastLength.store(length);
    count->blocks.fetch_add(1);
}

TEST_F(PoolTest, AudioCaptureDeliversBlocksUntilClosed)
{
    CaptureCount count;
    // The microphone is a file of one block.
    const std::string file = path("capture.pcm");
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // 640 bytes is exactly one block. Waiting for two blocks therefore also shows that the
        // file is read again from its start.
        const std::vector<uint8_t> bytes(640, 0);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    PelkoPlayer_SetAudioCaptureFile(file.c_str());
    // Capture refuses kind 1, although talk audio accepts it.
    EXPECT_FALSE(m_pool->openAudioCapture(onCaptured, 16, 8000, 640, 0, &count, 1));
    ASSERT_TRUE(m_pool->openAudioCapture(onCaptured, 16, 8000, 640, 0, &count, 0));
    EXPECT_TRUE(waitUntil([&] { return count.blocks.load() >= 2; }));
    EXPECT_EQ(count.lastLength.load(), 640u);
    // A close with the wrong kind leaves the capture running, so the next close still succeeds.
    // That close must come before count goes out of scope, because the callback writes to it.
    EXPECT_FALSE(m_pool->closeAudioCapture(3));
    EXPECT_TRUE(m_pool->closeAudioCapture(0));
    PelkoPlayer_SetAudioCaptureFile(nullptr);
}

// ---- File conversion -----------------------------------------------------------------------

struct Progress
{
    // -1 tells "never called" apart from a report of 0 percent.
    std::atomic<int> last{-1};
};

void onProgress(int32_t percent, void* user)
{
    static_cast<Progress*>(user)->last.store(percent);
}

TEST_F(PoolTest, ConvertsARecordedFileToAvi)
{
    Progress progress;
    const std::string target = path("converted.avi");
    ASSERT_TRUE(m_pool->convertH264ToAvi((clipsDir() + "/sub-352x288.h264").c_str(), target.c_str(), 0,
                                         onProgress, &progress));
    // The conversion is finished when the call returns, so the file and the last percentage are
    // read without waiting.
    const auto bytes = clips::readWholeFile(target);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // In a RIFF file bytes 4 to 7 hold a size, so the form type starts at byte 8.
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "AVI ");
    EXPECT_EQ(progress.last.load(), 100);
}

TEST_F(PoolTest, AConversionOfAMissingFileFails)
{
    Progress progress;
    EXPECT_FALSE(m_pool->convertH264ToAvi(path("missing.h264").c_str(), path("out.avi").c_str(), 0,
                                          onProgress, &progress));
}

} // namespace
} // namespace pelko::test
