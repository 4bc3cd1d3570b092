// A camera's stream through a decode channel: pictures decoded at full count and size, captures,
// the frame clock, sound volume, pause and resume.
#include "MediaFixture.h"
#include "platform/player/dunmo/Dunmo.h"

#include <cstring>

namespace pelko::test {
namespace {

// Feeds clip packets through a decode channel and checks what comes out: picture counts and sizes,
// bitmaps, the frame clock, volume, pause and render switching. The usual path is open,
// StartPreview, InputData, then a wait on the player's diagnostics, because decoding runs behind
// the input and captures or clock reads need pictures that have already been processed. The
// diagnostics are looked up by player family and by the port given to makeChannel, so the two
// numbers must match within a test. The volume scale tests are plain arithmetic and need no
// channel.
struct FramingCase
{
    const char* name;
    bool privateFraming;
};

class KindZeroClipTest : public MediaTest, public ::testing::WithParamInterface<FramingCase>
{
};

TEST_P(KindZeroClipTest, FiftyPacketsGiveAtLeastFortyFivePicturesAndACapture)
{
    CDecodeSoftChannel& channel = makeChannel(0);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    ASSERT_TRUE(channel.StartPreview());
    for (size_t i = 0; i < 50; ++i) {
        const clips::Packet& p = subClip().packets[i];
        // The same packet goes in either wrapped in a private header or as the bare clip data;
        // both framings must give the same results below.
        const std::vector<uint8_t> bytes =
            GetParam().privateFraming ? clips::withPrivateHeader(p, kSubWidth, kSubHeight) : p.data;
        ASSERT_TRUE(channel.InputData(0, bytes.data(), int32_t(bytes.size()))) << "packet " << i;
    }
    // An ASSERT, since the size and the capture below need decoded pictures. 45 of 50 leaves room
    // for pictures not yet out.
    ASSERT_TRUE(waitUntil([&] { return diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 0).framesDecoded >= 45; }));
    const PelkoPlayerDiagnostics d = diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 0);
    EXPECT_EQ(d.width, kSubWidth);
    EXPECT_EQ(d.height, kSubHeight);
    EXPECT_EQ(d.decodeErrors, 0u);
    EXPECT_EQ(d.framesDropped, 0u);
    int width = 0, height = 0;
    ASSERT_TRUE(channel.GetPictureSize(&width, &height));
    EXPECT_EQ(width, kSubWidth);
    EXPECT_EQ(height, kSubHeight);

    const std::string shot = path("capture.bmp");
    ASSERT_TRUE(channel.CapturePicture(shot.c_str()));
    const BmpInfo bmp = readBmpInfo(shot);
    ASSERT_TRUE(bmp.valid);
    EXPECT_EQ(std::string(bmp.magic, 2), "BM");
    EXPECT_EQ(bmp.width, kSubWidth);
    // A BMP stores a negative height when its rows run from top to bottom, so only the magnitude
    // is compared.
    EXPECT_EQ(std::abs(bmp.height), kSubHeight);
    EXPECT_EQ(bmp.bits, 24);
    // 54 bytes are the two BMP headers, 14 and 40. A 352x288 picture at three bytes per pixel adds
    // 304128, which makes at least 304182 bytes.
    EXPECT_GE(bmp.fileSize, size_t(54 + kSubWidth * 3 * kSubHeight));
}

INSTANTIATE_TEST_SUITE_P(Framing, KindZeroClipTest,
                         ::testing::Values(FramingCase{"PrivateFrames", true}, FramingCase{"AnnexB", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaTest, TheAlternateInputFeedsTheGivenLength)
{
    CDecodeSoftChannel& channel = makeChannel(1);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    ASSERT_TRUE(channel.StartPreview());
    uint64_t bytes = 0;
    // The third argument is deliberately 1, while the real size goes in the fifth and the last
    // argument selects the alternate input. Were the third one used, the player would count 10
    // bytes for the ten packets.
    for (const auto& p : packetsFor(kPlayerOwnProtocol, subClip(), 10)) {
        // The length argument is not what the alternate input uses.
        ASSERT_TRUE(channel.InputData(0, p.data(), 1, 0, int32_t(p.size()), 0, 1));
        bytes += p.size();
    }
    // Read without waiting: input bytes are counted as they are fed, only the decoding lags
    // behind.
    EXPECT_EQ(diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 1).bytesInput, bytes);
    EXPECT_TRUE(waitUntil([&] { return diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 1).framesDecoded >= 9; }));
}

TEST_F(MediaTest, CaptureOfADahuaStreamWritesABitmap)
{
    CDecodeSoftChannel& channel = makeChannel(2);
    ASSERT_TRUE(channel.open(kPlayerDahua, kStreamModeRealTime));
    ASSERT_TRUE(channel.StartPreview());
    ASSERT_TRUE(feed(channel, packetsFor(kPlayerDahua, subClip(), 30)));
    // This kind plays through another player family, so the diagnostics must be asked of that
    // family, with the same port.
    ASSERT_TRUE(waitUntil([&] { return diagnostics(PELKO_PLAYER_FAMILY_DHPLAY, 2).framesDecoded >= 25; }));
    const std::string shot = path("dahua.bmp");
    ASSERT_TRUE(channel.CapturePicture(shot.c_str()));
    const BmpInfo bmp = readBmpInfo(shot);
    EXPECT_EQ(std::string(bmp.magic, 2), "BM");
    EXPECT_EQ(bmp.width, kSubWidth);
    EXPECT_EQ(bmp.bits, 24);
}

struct FrameTimeCase
{
    const char* name;
    int timeKind;
    int size;
    bool ok;
    int written; // -1: left as it was
};

class FrameTimeTest : public MediaTest, public ::testing::WithParamInterface<FrameTimeCase>
{
};

TEST_P(FrameTimeTest, OnlyTimeKindOneWithRoomForSixValues)
{
    const FrameTimeCase c = GetParam();
    CDecodeSoftChannel& channel = makeChannel(3);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    ASSERT_TRUE(channel.StartPreview());
    // Six different values, so that a mix-up of two fields shows.
    const clips::FrameClock clock{2023, 12, 31, 23, 59, 30};
    ASSERT_TRUE(feed(channel, packetsFor(kPlayerOwnProtocol, subClip(), 5, clock)));
    // Counts pictures that were drawn and pictures that were not, because no window is set here
    // and either outcome means that the picture got past decoding.
    ASSERT_TRUE(waitUntil([&] {
        return diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 3).framesDrawn +
                   diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 3).framesNotDrawn >=
               4;
    }));
    char buffer[32];
    // A known fill makes it visible which bytes the call wrote.
    std::memset(buffer, 0x5A, sizeof buffer);
    int written = -1;
    EXPECT_EQ(channel.GetFrameTime(0, c.timeKind, buffer, c.size, &written), c.ok);
    EXPECT_EQ(written, c.written);
    if (c.ok) {
        // Six 32-bit values take 24 bytes, which is why byte 24 is the first that must keep its
        // fill.
        int32_t f[6];
        std::memcpy(f, buffer, sizeof f);
        EXPECT_EQ(f[0], 2023);
        EXPECT_EQ(f[1], 12);
        EXPECT_EQ(f[2], 31);
        EXPECT_EQ(f[3], 23);
        EXPECT_EQ(f[4], 59);
        EXPECT_EQ(f[5], 30);
        EXPECT_EQ(uint8_t(buffer[24]), 0x5A); // nothing beyond the six values
    } else {
        // A refused call leaves the buffer alone, even where it reports the size.
        EXPECT_EQ(uint8_t(buffer[0]), 0x5A);
    }
}

// One byte short (23) fails but still reports the 24 bytes needed, so a caller can learn the size
// from it. Other time kinds fail without touching the output, which stays -1.
INSTANTIATE_TEST_SUITE_P(Cases, FrameTimeTest,
                         ::testing::Values(FrameTimeCase{"Fits", 1, 24, true, 24},
                                           FrameTimeCase{"Roomy", 1, 32, true, 24},
                                           FrameTimeCase{"OneByteShort", 1, 23, false, 24},
                                           FrameTimeCase{"OtherTimeKind", 2, 32, false, -1},
                                           FrameTimeCase{"TimeKindZero", 0, 32, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaTest, VolumeLevelsReadBackOnTheReadScale)
{
    CDecodeSoftChannel& channel = makeChannel(4);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    // raw x 10 / 65535, plus 1 below 10: the odd levels and 10 read back as themselves, level 0
    // as 1, and the even levels below 10 (whose raw value divides exactly) one higher.
    const int readBack[] = {1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 10};
    // The upper bound is included: ten steps give eleven levels, matching the eleven entries of
    // readBack.
    for (int level = 0; level <= pelko::media::kVolumeLevels; ++level) {
        ASSERT_TRUE(channel.SetVolume(pelko::media::volumeFromLevel(level)));
        // Integer division cuts the raw value. Level 3 is stored as 19660, reads as 2 and then
        // gets the plus 1; level 2 is stored as exactly 13107, reads as 2 and so ends up at 3.
        EXPECT_EQ(channel.GetVolume(), level * 65535 / 10);
        EXPECT_EQ(pelko::media::levelFromVolume(channel.GetVolume()), readBack[level]) << "level " << level;
    }
}

struct VolumeCase
{
    int volume;
    int level;
};

class VolumeScaleTest : public ::testing::TestWithParam<VolumeCase>
{
};

TEST_P(VolumeScaleTest, RawVolumesReadAsTheirLevel)
{
    EXPECT_EQ(pelko::media::levelFromVolume(GetParam().volume), GetParam().level);
}

// The values sit around the steps: 6553 x 10 / 65535 is 0 and reads as 1, while 6554 gives 1 and
// reads as 2. 65534 gives 9 plus 1, and 65535 gives 10 with nothing added. The last two lie
// outside the raw range.
INSTANTIATE_TEST_SUITE_P(Scale, VolumeScaleTest,
                         ::testing::Values(VolumeCase{0, 1}, VolumeCase{6553, 1}, VolumeCase{6554, 2},
                                           VolumeCase{32767, 5}, VolumeCase{32768, 6}, VolumeCase{58981, 9},
                                           VolumeCase{62258, 10}, VolumeCase{65534, 10},
                                           VolumeCase{65535, 10}, VolumeCase{-5, 1}, VolumeCase{70000, 10}),
                         [](const auto& info) {
                             // GoogleTest allows no minus sign in a test name, so -5 becomes
                             // "Minus5ReadsAs1".
                             const int v = info.param.volume;
                             return (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v)) + "ReadsAs" +
                                    std::to_string(info.param.level);
                         });

TEST(VolumeScale, LevelsOutsideTheScaleAreClamped)
{
    EXPECT_EQ(pelko::media::volumeFromLevel(-1), 0);
    EXPECT_EQ(pelko::media::volumeFromLevel(0), 0);
    // Half of 65535 is 32767.5 and is cut, not rounded.
    EXPECT_EQ(pelko::media::volumeFromLevel(5), 32767);
    EXPECT_EQ(pelko::media::volumeFromLevel(10), 65535);
    EXPECT_EQ(pelko::media::volumeFromLevel(11), 65535);
}

TEST_F(MediaTest, ResumeAfterPausePlaysOnWithoutAWindow)
{
    CDecodeSoftChannel& channel = makeChannel(5);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    ASSERT_TRUE(channel.StartPreview());
    const auto packets = packetsFor(kPlayerOwnProtocol, subClip(), 50);
    // Split in two so that the pause falls between the halves, with the first one nearly decoded
    // before it.
    const std::vector<std::vector<uint8_t>> first(packets.begin(), packets.begin() + 25);
    const std::vector<std::vector<uint8_t>> second(packets.begin() + 25, packets.end());
    ASSERT_TRUE(feed(channel, first));
    ASSERT_TRUE(waitUntil([&] { return diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 5).framesDecoded >= 24; }));
    ASSERT_TRUE(channel.Pause(true));
    ASSERT_TRUE(channel.Pause(false));
    ASSERT_TRUE(feed(channel, second));
    // The count runs on across the pause: 49 of all 50 packets, so the second half must have been
    // decoded after the resume.
    EXPECT_TRUE(waitUntil([&] { return diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 5).framesDecoded >= 49; }));
}

TEST_F(MediaTest, PauseOnAChannelThatNeverPlayedFails)
{
    CDecodeSoftChannel& channel = makeChannel(6);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    // Open alone does not start playing; StartPreview is left out on purpose.
    EXPECT_FALSE(channel.Pause(true));
}

TEST_F(MediaTest, RenderOffKeepsDecoding)
{
    CDecodeSoftChannel& channel = makeChannel(7);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    ASSERT_TRUE(channel.StartPreview());
    // Switched off before the first packet, otherwise pictures drawn earlier would spoil the zero
    // count below.
    EXPECT_EQ(channel.SetRenderStatus(false), 1);
    ASSERT_TRUE(feed(channel, packetsFor(kPlayerOwnProtocol, subClip(), 20)));
    ASSERT_TRUE(waitUntil([&] { return diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 7).framesDecoded >= 19; }));
    // Checked only after 19 pictures were decoded, so the zero means "not drawn" and not "nothing
    // arrived yet".
    EXPECT_EQ(diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 7).framesDrawn, 0u);
}

TEST_F(MediaTest, TheWindowHandleIsKeptAndANullHandleIgnored)
{
    CDecodeSoftChannel& channel = makeChannel(8);
    EXPECT_EQ(channel.GetWnd(), 0u);
    channel.SetWnd(0x4200001);
    // Zero does not clear the stored handle, so a window once set cannot be removed this way.
    channel.SetWnd(0);
    EXPECT_EQ(channel.GetWnd(), 0x4200001u);
    EXPECT_EQ(channel.GetPort(), 8);
}

TEST_F(MediaTest, RgbBufferFollowsTheAskedSize)
{
    CDecodeSoftChannel& channel = makeChannel(9);
    // The default size is reported although no buffer exists yet; hasRgbBuffer turns true only
    // with the first resize.
    EXPECT_EQ(channel.rgbWidth(), 1920);
    EXPECT_EQ(channel.rgbHeight(), 1080);
    EXPECT_FALSE(channel.hasRgbBuffer());
    // Zero means success here, and the fourth and fifth arguments are the width and height that
    // are read back below.
    EXPECT_EQ(channel.ResizeRgbBuffer(0, 0, 0, 704, 576, 0, 0), 0);
    EXPECT_TRUE(channel.hasRgbBuffer());
    EXPECT_EQ(channel.rgbWidth(), 704);
    EXPECT_EQ(channel.rgbHeight(), 576);
    EXPECT_EQ(channel.SetDecodeCallback(0, 1, 2), 0);
}

} // namespace
} // namespace pelko::test
