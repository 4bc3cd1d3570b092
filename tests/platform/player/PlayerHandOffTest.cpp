// Who decodes a live stream's pictures: the thread that gives the data decodes them itself while
// the port's turn is free (no worker woken for them), unless it may give no time to such turns.
#include "PlayerFixture.h"
#include "platform/player/dunmo/Dunmo.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelko::test {
namespace {

constexpr int kDunmo = PELKO_PLAYER_FAMILY_DUNMO;
constexpr int kPort = 150;
constexpr size_t kPictures = 10;
const uint8_t kOneByteHeader[1] = {0};

struct Seen
{
    std::mutex mutex;
    std::vector<std::thread::id> threads; // per picture decoded, the thread that decoded it
};

void onPicture(int32_t, const PelkoPlayerFrame*, void* user)
{
    auto* seen = static_cast<Seen*>(user);
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->threads.push_back(std::this_thread::get_id());
}

PelkoPlayerEngineCounters counters()
{
    PelkoPlayerEngineCounters c{};
    EXPECT_EQ(PelkoPlayer_GetEngineCounters(&c), 1);
    return c;
}

struct HandOffCase
{
    const char* name;
    const char* share; // PELKO_PLAYER_INLINE_SHARE
    bool decodedByFeeder;
};

class HandOffTest : public PlayerTest, public ::testing::WithParamInterface<HandOffCase>
{
protected:
    void TearDown() override
    {
        PlayerTest::TearDown();
        unsetenv("PELKO_PLAYER_INLINE_SHARE");
    }
};

TEST_P(HandOffTest, AFreePortDecodesOnTheFeedingThreadUnlessItsShareIsSpent)
{
    setenv("PELKO_PLAYER_INLINE_SHARE", GetParam().share, 1);
    static Seen seen; // a callback may still be finishing when the port closes
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        seen.threads.clear();
    }
    const int port = use(kDunmo, kPort);
    ASSERT_EQ(Dunmo_OpenStream(port, kOneByteHeader, 1, 4096000), 1);
    ASSERT_EQ(Dunmo_SetStreamOpenMode(port, DUNMO_STREAM_REALTIME), 1);
    ASSERT_EQ(PelkoPlayer_SetDecodeCallback(kDunmo, port, &onPicture, &seen), 1);
    ASSERT_EQ(Dunmo_Play(port, 0), 1);

    const PelkoPlayerEngineCounters before = counters();
    for (size_t p = 0; p < kPictures; ++p) {
        const auto framed = withPrivateHeader(subClip()[p], 25, kSubWidth, kSubHeight);
        ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
        // The picture is out and no turn of the port is left: the next one finds it free.
        ASSERT_TRUE(waitUntil([&] {
            return diagnostics(kDunmo, port).framesDecoded == p + 1 && counters().pendingTurns == 0;
        })) << "picture "
            << p;
    }
    const PelkoPlayerEngineCounters after = counters();

    const std::thread::id feeder = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_EQ(seen.threads.size(), kPictures);
    // The first picture of a port goes through the workers, in the order windows opened.
    EXPECT_NE(seen.threads[0], feeder);
    for (size_t p = 1; p < kPictures; ++p)
        EXPECT_EQ(seen.threads[p] == feeder, GetParam().decodedByFeeder) << "picture " << p;
    EXPECT_EQ(after.turnsInline - before.turnsInline, GetParam().decodedByFeeder ? kPictures - 1 : 0u);
    EXPECT_GE(after.turnsOnWorkers - before.turnsOnWorkers, GetParam().decodedByFeeder ? 1u : kPictures);
}

INSTANTIATE_TEST_SUITE_P(Shares, HandOffTest,
                         ::testing::Values(HandOffCase{"Unlimited", "100", true},
                                           HandOffCase{"None", "0", false}),
                         [](const ::testing::TestParamInfo<HandOffCase>& info) { return info.param.name; });

} // namespace
} // namespace pelko::test
