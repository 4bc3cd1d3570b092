// What a live picture costs the heap: once a stream plays, the engine's way from the bytes given
// to the decoded picture allocates nothing of its own per picture; the decoder's own allocations
// (FFmpeg's, the same as plain decoding of the same pictures makes) are all there is.
#include "PlainDecoding.h"
#include "PlayerFixture.h"
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pelko::test {
namespace {

constexpr int kDunmo = PELKO_PLAYER_FAMILY_DUNMO;
constexpr int kPort = 160;
constexpr size_t kPictures = 3 * kClipFrames; // the clip three times
// Two spans of the same 50 pictures (two key pictures in each), past the decoder's set-up. The
// lower of their counts is taken: what the engine does once in a while (a thread of the pool
// started to hand heaps back) falls in one of them, what it does per picture in both.
constexpr size_t kSpan = kClipFrames;
constexpr size_t kSpans[2] = {25, 25 + kSpan};
const uint8_t kOneByteHeader[1] = {0};

size_t spanOf(size_t n)
{
    for (size_t s = 0; s < 2; ++s)
        if (n >= kSpans[s] && n < kSpans[s] + kSpan)
            return s;
    return 2; // not counted
}

PelkoPlayerEngineCounters engineCounters()
{
    PelkoPlayerEngineCounters c{};
    EXPECT_EQ(PelkoPlayer_GetEngineCounters(&c), 1);
    return c;
}

class PlayerAllocationTest : public PlayerTest
{
protected:
    void TearDown() override
    {
        PlayerTest::TearDown();
        unsetenv("PELKO_PLAYER_INLINE_SHARE");
    }
};

TEST_F(PlayerAllocationTest, ALivePictureAllocatesNoMoreThanPlainDecodingOfIt)
{
    if (!kAllocationsCounted)
        GTEST_SKIP() << "allocations are not counted under a sanitizer";
    // Every picture decoded by the thread that gives it, where its allocations are counted.
    setenv("PELKO_PLAYER_INLINE_SHARE", "100", 1);
    std::vector<std::vector<uint8_t>> framed;
    for (size_t n = 0; n < kPictures; ++n)
        framed.push_back(withPrivateHeader(clipPicture(n), 25, kSubWidth, kSubHeight));

    const int port = use(kDunmo, kPort);
    ASSERT_EQ(Dunmo_OpenStream(port, kOneByteHeader, 1, 4096000), 1);
    ASSERT_EQ(Dunmo_SetStreamOpenMode(port, DUNMO_STREAM_REALTIME), 1);
    ASSERT_EQ(Dunmo_Play(port, 0), 1);
    uint64_t counted[3] = {};
    uint64_t inlineTurns = 0;
    for (size_t n = 0; n < kPictures; ++n) {
        const uint64_t turnsBefore = engineCounters().turnsInline;
        const uint64_t before = threadAllocations();
        ASSERT_EQ(Dunmo_InputData(port, framed[n].data(), uint32_t(framed[n].size())), 1);
        const uint64_t allocations = threadAllocations() - before;
        ASSERT_TRUE(waitUntil([&] {
            return diagnostics(kDunmo, port).framesDecoded == n + 1 && engineCounters().pendingTurns == 0;
        })) << "picture "
            << n;
        counted[spanOf(n)] += allocations;
        if (spanOf(n) < 2)
            inlineTurns += engineCounters().turnsInline - turnsBefore;
    }
    // Each counted picture was decoded inside the call that gave it.
    ASSERT_EQ(inlineTurns, 2 * kSpan);
    const uint64_t plain = plainAllocations(kPictures, kSpans[0], kSpan, threadAllocations);
    const uint64_t player = std::min(counted[0], counted[1]);
    EXPECT_LE(player, plain) << "the player's " << counted[0] << " and " << counted[1]
                             << " heap allocations for " << kSpan << " pictures against plain decoding's "
                             << plain;
}

} // namespace
} // namespace pelko::test
