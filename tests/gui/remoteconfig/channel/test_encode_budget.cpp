// The extra stream's encode budget over crafted encode records: the device's power less the other
// channels, a channel's own limit, the equal share, the device table's clamp, the resolution
// ceiling and the frame-rate limit, with the device's modulo-2^32 arithmetic.
#include "gui/remoteconfig/channel/EncodeBudget.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using configrecords::ENCODE_CONFIG_INFO;
using configrecords::StreamEncodeBlock;
using namespace encodebudget;

namespace {

constexpr int kD1 = 0, kHd1 = 1, kCif = 3, kQcif = 4, kSvcd = 7, k720p = 11, k960 = 12, k4m = 20, kRes1 = 26;
constexpr uint32_t kD1At25 = 10137600;

void setStream(StreamEncodeBlock& b, int resolution, int fps, bool on)
{
    b.format.resolution = resolution;
    b.format.fps = fps;
    b.videoEnable = on ? 1 : 0;
}

class EncodeBudgetTest : public ::testing::Test
{
protected:
    // Two PAL channels, both main streams D1 at 25, extra streams off at CIF 25; the device table
    // allows D1, HD1, CIF and QCIF with a D1 main stream.
    void SetUp() override
    {
        r = std::make_unique<ENCODE_CONFIG_INFO>();
        r->channelCount = 2;
        for (int c = 0; c < 2; ++c) {
            setStream(r->channels[c].main, kD1, 25, true);
            setStream(r->channels[c].extra, kCif, 25, false);
            r->extraResolutionMask[c][kD1] = 0x1B;
        }
    }
    std::unique_ptr<ENCODE_CONFIG_INFO> r;
};

} // namespace

TEST_F(EncodeBudgetTest, NoPowerLeftKeepsTheCurrentExtraStream)
{
    r->totalEncodePower = 2 * kD1At25;
    r->channels[0].extra.format.fps = 12;
    const ExtraBudget b = computeExtraBudget(*r, 0);
    EXPECT_EQ(b.budget, 0u);
    EXPECT_TRUE(b.fits);
    EXPECT_EQ(b.ceiling, kCif);
    EXPECT_EQ(b.fpsLimit, 12);
    EXPECT_EQ(b.allowed, 0x1Bu);
}

TEST_F(EncodeBudgetTest, PowerLeftGivesTheCeilingTheLimitAndTheAllowedSet)
{
    r->totalEncodePower = 25344000;
    for (int standard : {0, 1}) {
        r->videoStandard = standard;
        const ExtraBudget b = computeExtraBudget(*r, 0);
        EXPECT_EQ(b.budget, 5068800u);
        EXPECT_EQ(b.ceiling, k4m);
        EXPECT_EQ(b.fpsLimit, standard == 0 ? 25 : 30);
        EXPECT_EQ(b.allowed, 0x1Bu);
    }
}

TEST_F(EncodeBudgetTest, AChannelLimitCoversBothStreams)
{
    r->totalEncodePower = 15000000 + kD1At25;
    r->channelPowerLimit[0] = 12000000;
    const ExtraBudget b = computeExtraBudget(*r, 0);
    EXPECT_EQ(b.remaining, 12000000u);
    EXPECT_EQ(b.budget, 1862400u);
    EXPECT_EQ(b.fpsLimit, 18);
    EXPECT_EQ(b.ceiling, k960);
    // A limit above what is left changes nothing.
    r->channelPowerLimit[0] = 16000000;
    EXPECT_EQ(computeExtraBudget(*r, 0).remaining, 15000000u);
}

TEST_F(EncodeBudgetTest, TheShareCutsALargerBudget)
{
    r->channelCount = 4;
    r->totalEncodePower = 40550400;
    r->shareLimitEnable = 1;
    r->shareCountsExtras = 1;
    for (int c = 0; c < 4; ++c) {
        setStream(r->channels[c].main, kD1, 25, false);
        setStream(r->channels[c].extra, kCif, 25, c == 0);
    }
    EXPECT_EQ(computeExtraBudget(*r, 0).budget, 9504000u);
    // Without counting the extra streams the share is a quarter of the power.
    r->shareCountsExtras = 0;
    EXPECT_EQ(computeExtraBudget(*r, 0).budget, 10137600u);
}

TEST_F(EncodeBudgetTest, ShareModeWithoutChannelsAppliesNoShare)
{
    r->channelCount = 0;
    r->totalEncodePower = 30000000;
    r->shareLimitEnable = 1;
    r->shareCountsExtras = 1;
    EXPECT_EQ(computeExtraBudget(*r, 0).budget, 30000000u - kD1At25);
}

TEST_F(EncodeBudgetTest, OtherChannelsBeyondThePowerWrapAround)
{
    r->totalEncodePower = 1000;
    const uint32_t wrapped = 1000u - kD1At25;
    EXPECT_EQ(computeExtraBudget(*r, 0).remaining, wrapped);
    r->channelPowerLimit[0] = 12000000;
    EXPECT_EQ(computeExtraBudget(*r, 0).remaining, 12000000u);
    r->channelPowerLimit[0] = 0;
    r->shareLimitEnable = 1;
    // The wrapped budget is cut to the share: (1000 - 0) / 2.
    EXPECT_EQ(computeExtraBudget(*r, 0).budget, 500u);
}

TEST_F(EncodeBudgetTest, TheDeviceTableLowersACostlierExtraResolution)
{
    r->totalEncodePower = 25344000;
    r->channels[0].extra.format.resolution = kD1;
    r->extraResolutionMask[0][kD1] = 0x18; // CIF and QCIF
    const ExtraBudget b = computeExtraBudget(*r, 0);
    EXPECT_EQ(b.extraResolution, kCif);
    EXPECT_EQ(b.allowed, 0x18u);
    EXPECT_EQ(b.fpsLimit, 25);
}

TEST_F(EncodeBudgetTest, ABudgetBelowTheExtraCostLeavesTheExtraStream)
{
    r->totalEncodePower = 2 * kD1At25 + 50000; // less than one CIF frame
    const ExtraBudget b = computeExtraBudget(*r, 0);
    EXPECT_EQ(b.budget, 50000u);
    EXPECT_FALSE(b.fits);
}

TEST(EncodePickResolution, CeilingsAndLimits)
{
    struct Case
    {
        int resolution;
        int fps;
        int budget;
        int standard;
        int ceiling;
        int limit;
    };
    const Case cases[] = {
        {kCif, 25, 210000, 0, kHd1, 2},     // HD1 and BCIF cost the same: the lower number
        {kCif, 25, 250000, 0, kSvcd, 2},    // SVCD 230,400
        {kCif, 25, 5068800, 1, k4m, 30},    // NTSC caps at 30
        {kCif, 12, 0, 0, kCif, 12},         // no budget: unchanged
        {kCif, 12, -5, 0, kCif, 12},        // a wrapped budget read as negative: unchanged
        {kD1, 25, 300000, 0, -1, -1},       // below the current cost: nothing fits
        {kRes1, 25, 1000000, 0, k720p, 25}, // a vendor slot costs nothing: the standard's rate
        {kRes1, 25, 1000000, 1, k720p, 30}, {kQcif, 25, 25344, 0, kQcif, 1},
    };
    for (const Case& c : cases) {
        int resolution = c.resolution;
        int limit = c.fps;
        pickResolution(&resolution, &limit, c.budget, c.standard);
        EXPECT_EQ(resolution, c.ceiling) << c.resolution << " in " << c.budget;
        EXPECT_EQ(limit, c.limit) << c.resolution << " in " << c.budget;
    }
}

TEST(EncodeBudgetRandom, AnyRecordGivesABoundedAnswer)
{
    auto r = std::make_unique<ENCODE_CONFIG_INFO>();
    std::mt19937 random(57);
    auto any = [&] { return int32_t(random()); };
    auto small = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 200; ++round) {
        r->channelCount = round % 3 == 0 ? any() : small(-2, 70);
        r->totalEncodePower = uint32_t(any());
        r->shareLimitEnable = small(0, 1);
        r->shareCountsExtras = uint8_t(small(0, 1));
        r->videoStandard = small(0, 2);
        for (int c = 0; c < configrecords::kEncodeChannels; ++c) {
            r->channelPowerLimit[c] = small(0, 1) ? uint32_t(any()) : 0;
            for (StreamEncodeBlock* b : {&r->channels[c].main, &r->channels[c].extra}) {
                b->format.resolution = small(0, 3) ? small(0, 31) : any();
                b->format.fps = small(0, 3) ? small(0, 30) : any();
                b->videoEnable = uint8_t(small(0, 1));
            }
            for (int m = 0; m < configrecords::kEncodeResolutions; ++m)
                r->extraResolutionMask[c][m] = uint32_t(any());
        }
        for (int channel = -1; channel <= configrecords::kEncodeChannels; ++channel) {
            const ExtraBudget b = computeExtraBudget(*r, channel);
            if (!b.fits)
                continue;
            if (int(b.budget) > 0) {
                // A descriptor, or the extra stream's own number when no descriptor costs more.
                if (b.ceiling != b.extraResolution) {
                    EXPECT_GE(b.ceiling, 0);
                    EXPECT_LT(b.ceiling, configrecords::kEncodeResolutions);
                }
                EXPECT_GE(b.fpsLimit, 0);
                EXPECT_LE(b.fpsLimit, 30);
            } else {
                EXPECT_EQ(b.ceiling, b.extraResolution);
            }
        }
    }
}
