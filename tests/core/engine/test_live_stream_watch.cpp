// The live data path's watch of a stream: the key-frame request is repeated, within a bound,
// until the window has a picture; the picture size is asked while it can have changed.
#include "core/engine/LiveStreamWatch.h"
#include "tests/support/NullConnector.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class KeyFrameCounter : public pelko::test::NullConnector
{
public:
    int32_t MakeKeyFrame(int32_t login, int32_t channel, int32_t stream) override
    {
        asked.push_back({login, channel, stream});
        return 1;
    }
    struct Request
    {
        int32_t login, channel, stream;
    };
    std::vector<Request> asked;
};

const std::vector<uint8_t> kIFrame = {0, 0, 1, 0xFC, 25, 44, 36, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x65, 1, 2, 3};
const std::vector<uint8_t> kPFrame = {0, 0, 1, 0xFD, 4, 0, 0, 0, 0x41, 1, 2, 3};
const std::vector<uint8_t> kAnnexB = {0, 0, 0, 1, 0x41, 1, 2, 3};

struct Feed
{
    int64_t everyMs;
    int64_t pictureAtMs; // -1: never
    int64_t forMs;
};

struct RetryCase
{
    const char* name;
    Feed feed;
    int expectedRequests;
    bool keyFrameFirst = false; // the stream's key frame came before the watch started
};

class KeyFrameRetry : public ::testing::TestWithParam<RetryCase>
{
};

TEST_P(KeyFrameRetry, RepeatsTheRequestUntilAPictureWithinItsBound)
{
    const RetryCase c = GetParam();
    KeyFrameCounter connector;
    LiveStreamWatch watch;
    if (c.keyFrameFirst)
        watch.onPacket(kIFrame.data(), int32_t(kIFrame.size()), false, 0);
    watch.start(&connector, 7, 3, 1, 0);
    int64_t lastAsk = 0;
    size_t seen = connector.asked.size();
    for (int64_t t = 0; t <= c.feed.forMs; t += c.feed.everyMs) {
        const bool shown = c.feed.pictureAtMs >= 0 && t >= c.feed.pictureAtMs;
        watch.onPacket(kPFrame.data(), int32_t(kPFrame.size()), shown, t);
        if (connector.asked.size() != seen) {
            seen = connector.asked.size();
            EXPECT_GE(t - lastAsk, LiveStreamWatch::kKeyFrameRetryMs) << "asked again too soon at " << t;
            EXPECT_FALSE(shown) << "asked again after the picture came, at " << t;
            lastAsk = t;
        }
    }
    EXPECT_EQ(int(connector.asked.size()), c.expectedRequests);
    EXPECT_EQ(watch.keyFrameRequests(), c.expectedRequests);
    for (const auto& r : connector.asked) {
        EXPECT_EQ(r.login, 7);
        EXPECT_EQ(r.channel, 3);
        EXPECT_EQ(r.stream, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, KeyFrameRetry,
    ::testing::Values(
        RetryCase{"DeviceIgnoresEveryRequest", {40, -1, 10000}, LiveStreamWatch::kMaxKeyFrameRequests},
        RetryCase{"PictureAtOnce", {40, 0, 2000}, 1},
        RetryCase{"PictureAfterTheSecondRequest", {40, 240, 5000}, 2},
        RetryCase{"PictureJustBeforeTheBound", {40, 1390, 5000}, 7},
        RetryCase{"KeyFrameHereAndPictureAtOnce", {40, 0, 2000}, 0, true},
        RetryCase{"KeyFrameHereButNoPicture", {40, -1, 10000}, LiveStreamWatch::kMaxKeyFrameRequests, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveStreamWatch, StoppedOrWithoutConnectorNeverAsksAgain)
{
    KeyFrameCounter connector;
    LiveStreamWatch watch;
    watch.start(&connector, 1, 0, 0, 0);
    watch.stop();
    for (int64_t t = 0; t < 3000; t += 40)
        watch.onPacket(kPFrame.data(), int32_t(kPFrame.size()), false, t);
    EXPECT_EQ(connector.asked.size(), 1u);

    LiveStreamWatch none;
    none.start(nullptr, 1, 0, 0, 0);
    for (int64_t t = 0; t < 3000; t += 40)
        none.onPacket(kPFrame.data(), int32_t(kPFrame.size()), false, t); // must not touch a connector
    EXPECT_EQ(none.keyFrameRequests(), 1);
}

TEST(LiveStreamWatch, AKeyFrameOfTheStreamBeforeSparesNoRequest)
{
    KeyFrameCounter connector;
    LiveStreamWatch watch;
    watch.onPacket(kIFrame.data(), int32_t(kIFrame.size()), false, 0);
    watch.stop(); // that stream closed; another is connected
    watch.start(&connector, 2, 0, 0, 0);
    EXPECT_EQ(connector.asked.size(), 1u);
}

TEST(LiveStreamWatch, AsksThePictureSizeOnlyWhileItCanHaveChanged)
{
    LiveStreamWatch watch;
    watch.start(nullptr, 1, 0, 0, 0);
    const auto ask = [&](const std::vector<uint8_t>& packet, bool shown) {
        return watch.onPacket(packet.data(), int32_t(packet.size()), shown, 0);
    };
    // Before the first picture: every packet.
    EXPECT_TRUE(ask(kPFrame, false));
    EXPECT_TRUE(ask(kIFrame, false));
    // The key frame's picture comes out of the decoder a little later: the next packets ask.
    int asked = 0;
    for (int i = 0; i < 40; ++i)
        asked += ask(kPFrame, true) ? 1 : 0;
    EXPECT_EQ(asked, LiveStreamWatch::kSizeChecksAfterKey);
    EXPECT_FALSE(ask(kPFrame, true));
    // A new key frame may bring a new size.
    EXPECT_TRUE(ask(kIFrame, true));
    EXPECT_TRUE(ask(kPFrame, true));
    // Framing it cannot read: every packet, as before.
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(ask(kAnnexB, true));
    EXPECT_TRUE(watch.onPacket(nullptr, 0, true, 0));
}

} // namespace
