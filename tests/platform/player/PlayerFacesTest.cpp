// The three player libraries as the decode channels call them: their own port numbers, their
// stream headers and modes, volume, colour, capture and the other per-port settings.
#include "PlayerFixture.h"
#include "platform/player/PelkoPlayer.h"
#include "platform/player/dhplay/DhPlay.h"
#include "platform/player/dunmo/Dunmo.h"
#include "platform/player/playm4/PlayM4.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pelko::test {
namespace {

// Runs the player libraries through their C calls and checks what they report back. A decoding
// test claims a port with use(), opens a stream, starts play and hands over encoded pictures.
// Decoding goes on after the input call returns, so results are polled with waitUntil on the
// port's diagnostics before counts are checked. The settings tests write a value, read it back,
// then try values outside the range and check that a refusal changed nothing.
constexpr int kDunmo = PELKO_PLAYER_FAMILY_DUNMO;
constexpr int kPlayM4 = PELKO_PLAYER_FAMILY_PLAYM4;
constexpr int kDhPlay = PELKO_PLAYER_FAMILY_DHPLAY;
constexpr uint32_t kStreamBuffer = 4096000;

// The stream header the decode channel opens every PlayM4 stream with.
const uint8_t kPlayM4Header[40] = {0x34, 0x48, 0x4B, 0x48, 0xFE, 0xB3, 0xD0, 0xD6, 0x08, 0x03,
                                   0x04, 0x20, 0x00, 0x00, 0x00, 0x00, 0x03, 0x10, 0x01, 0x10,
                                   0x01, 0x10, 0x10, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x60, 0x01,
                                   0x20, 0x01, 0x11, 0x10, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00};

using FacesTest = PlayerTest;

// The pictures go in as bare Annex B data, one input call each, without the private headers that
// other tests add. The header opens the stream, the mode follows and play comes last.
TEST_F(FacesTest, PlayM4DecodesAnnexBAfterItsStreamHeader)
{
    const int port = use(kPlayM4, 40);
    ASSERT_EQ(PlayM4_OpenStream(port, kPlayM4Header, sizeof kPlayM4Header, kStreamBuffer), 1);
    ASSERT_EQ(PlayM4_SetStreamOpenMode(port, PLAYM4_STREAM_REALTIME), 1);
    ASSERT_EQ(PlayM4_Play(port, 0), 1);
    for (const auto& picture : subClip())
        ASSERT_EQ(PlayM4_InputData(port, picture.data.data(), uint32_t(picture.data.size())), 1);
    // The parser finds a picture's end at the next one: the last waits for more data.
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kPlayM4, port).framesDecoded >= 49; }));
    const auto d = diagnostics(kPlayM4, port);
    EXPECT_GE(d.framesDecoded, 45u);
    EXPECT_EQ(d.width, kSubWidth);
    EXPECT_EQ(d.decodeErrors, 0u);
    EXPECT_EQ(PlayM4_Stop(port), 1);
    EXPECT_EQ(PlayM4_CloseStream(port), 1);
}

TEST_F(FacesTest, PlayM4RefusesAStreamHeaderItDoesNotKnow)
{
    const int port = use(kPlayM4, 41);
    uint8_t wrong[40];
    std::memcpy(wrong, kPlayM4Header, sizeof wrong);
    // One changed byte at the right length shows that the content is compared; the call with 39
    // bytes shows that the length is too.
    wrong[0] = 0x35;
    EXPECT_EQ(PlayM4_OpenStream(port, wrong, sizeof wrong, kStreamBuffer), 0);
    EXPECT_EQ(PlayM4_OpenStream(port, kPlayM4Header, 39, kStreamBuffer), 0);
    EXPECT_EQ(PelkoPlayer_GetLastError(kPlayM4, port), PELKO_PLAYER_ERR_PARAM);
    EXPECT_EQ(PlayM4_SetStreamOpenMode(port, 2), 0);
    EXPECT_EQ(PlayM4_OpenStream(port, kPlayM4Header, sizeof kPlayM4Header, kStreamBuffer), 1);
}

TEST_F(FacesTest, EveryLibraryHasItsOwnPorts)
{
    const int port = 42;
    use(kDunmo, port);
    use(kPlayM4, port);
    use(kDhPlay, port);
    ASSERT_EQ(Dunmo_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
    ASSERT_EQ(PlayM4_OpenStream(port, kPlayM4Header, sizeof kPlayM4Header, kStreamBuffer), 1);
    ASSERT_EQ(DhPlay_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
    ASSERT_EQ(Dunmo_Play(port, 0), 1);
    // The whole clip goes in as one buffer with one call. With private framing all 50 pictures
    // come out, including the last, which bare Annex B input would hold back until more data came.
    const auto framed = privateStream(subClip(), kSubWidth, kSubHeight);
    ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesDecoded == 50; }));
    // Only the Dunmo port was fed. If the libraries shared one table of ports, its pictures or
    // bytes would show up here under the same number.
    EXPECT_EQ(diagnostics(kPlayM4, port).framesDecoded, 0u);
    EXPECT_EQ(diagnostics(kDhPlay, port).bytesInput, 0u);
    EXPECT_EQ(DhPlay_CloseStream(port), 1);
    EXPECT_EQ(PelkoPlayer_GetSource(kDunmo, port), PELKO_PLAYER_SOURCE_STREAM);
}

TEST_F(FacesTest, DhPlayTakesItsModeBeforeTheStreamAndTellsTheFrameTime)
{
    const int port = use(kDhPlay, 43);
    // The mode is set on a port with no stream yet and must survive the open that follows. It can
    // be changed after a close: the second round goes from file to realtime mode.
    ASSERT_EQ(DhPlay_SetStreamOpenMode(port, DHPLAY_STREAM_FILE), 1);
    ASSERT_EQ(DhPlay_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
    EXPECT_EQ(PelkoPlayer_GetStreamMode(kDhPlay, port), PELKO_PLAYER_STREAM_FILE);
    ASSERT_EQ(DhPlay_CloseStream(port), 1);
    ASSERT_EQ(DhPlay_SetStreamOpenMode(port, DHPLAY_STREAM_REALTIME), 1);
    ASSERT_EQ(DhPlay_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
    ASSERT_EQ(DhPlay_Play(port, 0), 1);

    int32_t fields[6] = {};
    int32_t written = 0;
    // 23 bytes is one short of the six 32-bit fields. The call fails but still reports the 24
    // bytes needed, so a caller can learn the size first and then supply the room.
    EXPECT_EQ(DhPlay_QueryInfo(port, DHPLAY_QUERY_FRAME_TIME, reinterpret_cast<char*>(fields), 23, &written),
              0);
    EXPECT_EQ(written, 24);
    EXPECT_EQ(DhPlay_QueryInfo(port, 2, reinterpret_cast<char*>(fields), sizeof fields, &written), 0);

    FrameClock clock;
    // The clock holds a two-digit year: 25 goes into the header and comes back from the query as
    // 2025.
    clock.year = 25;
    clock.month = 12;
    clock.day = 31;
    clock.hour = 23;
    clock.minute = 59;
    clock.second = 58;
    const auto framed = withPrivateHeader(subClip()[0], 25, kSubWidth, kSubHeight, clock);
    ASSERT_EQ(DhPlay_InputData(port, framed.data(), uint32_t(framed.size())), 1);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDhPlay, port).framesDecoded == 1; }));
    written = 0;
    ASSERT_EQ(DhPlay_QueryInfo(port, DHPLAY_QUERY_FRAME_TIME, reinterpret_cast<char*>(fields), sizeof fields,
                               &written),
              1);
    EXPECT_EQ(written, 24);
    const int32_t expected[6] = {2025, 12, 31, 23, 59, 58};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fields[i], expected[i]) << "field " << i;
    int32_t w = 0, h = 0;
    ASSERT_EQ(DhPlay_GetPictureSize(port, &w, &h), 1);
    EXPECT_EQ(w, kSubWidth);
    EXPECT_EQ(h, kSubHeight);
}

// Volume is kept exactly as set, so a caller's level scale reads back what it wrote: level 0
// reads 0, level 10 reads 10.
class VolumeTest : public PlayerTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(VolumeTest, ReadsBackExactlyAsSet)
{
    const int level = GetParam();
    const int port = 44;
    use(kDunmo, port);
    use(kDhPlay, port);
    // The division drops the fraction: level 3 gives 196605 / 10 = 19660. At level 10 the product
    // is 655350, well within 32 bits, and the result 65535 still fits the 16 bits passed to Dunmo.
    const uint32_t raw = uint32_t(level) * 65535u / 10u;
    ASSERT_EQ(Dunmo_SetVolume(port, uint16_t(raw)), 1);
    ASSERT_EQ(DhPlay_SetVolume(port, raw), 1);
    EXPECT_EQ(Dunmo_GetVolume(port) & 0xFFFF, raw);
    EXPECT_EQ(DhPlay_GetVolume(port), raw);
    // Adding 32767, half the scale, rounds to the nearest level. Level 3 reads (196600 + 32767) /
    // 65535 = 3; without the addition the dropped fraction would make it 2.
    const uint32_t nearestLevel = (Dunmo_GetVolume(port) * 10 + 32767) / 65535;
    EXPECT_EQ(nearestLevel, uint32_t(level));
}

INSTANTIATE_TEST_SUITE_P(Levels, VolumeTest, ::testing::Range(0, 11));

TEST_F(FacesTest, VolumeStartsFullAndRefusesValuesAboveTheScale)
{
    const int port = use(kDhPlay, 45);
    EXPECT_EQ(DhPlay_GetVolume(port), 0xFFFFu);
    // One above the highest volume. It has to be refused and not cut to 16 bits, which would turn
    // it into 0 and silence the port.
    EXPECT_EQ(DhPlay_SetVolume(port, 0x10000), 0);
    EXPECT_EQ(DhPlay_GetVolume(port), 0xFFFFu);
}

TEST_F(FacesTest, ColourIsNeutralUntilSetAndKeptPerRegion)
{
    const int port = use(kDunmo, 46);
    int32_t b = 0, c = 0, s = 0, h = 0;
    ASSERT_EQ(Dunmo_GetColor(port, 0, &b, &c, &s, &h), 1);
    EXPECT_EQ(std::vector<int32_t>({b, c, s, h}), std::vector<int32_t>({64, 64, 64, 64}));
    ASSERT_EQ(Dunmo_SetColor(port, 0, 10, 20, 30, 128), 1);
    ASSERT_EQ(Dunmo_GetColor(port, 0, &b, &c, &s, &h), 1);
    EXPECT_EQ(std::vector<int32_t>({b, c, s, h}), std::vector<int32_t>({10, 20, 30, 128}));
    ASSERT_EQ(Dunmo_GetColor(port, 1, &b, &c, &s, &h), 1);
    EXPECT_EQ(std::vector<int32_t>({b, c, s, h}), std::vector<int32_t>({64, 64, 64, 64}));
    // Out of the scale: refused, nothing changed.
    EXPECT_EQ(Dunmo_SetColor(port, 0, 129, 64, 64, 64), 0);
    EXPECT_EQ(Dunmo_SetColor(port, 0, 64, -1, 64, 64), 0);
    EXPECT_EQ(Dunmo_SetColor(port, 4, 64, 64, 64, 64), 0);
    EXPECT_EQ(Dunmo_GetColor(port, 0, nullptr, &c, &s, &h), 0);
    ASSERT_EQ(DhPlay_GetColor(port, 0, &b, &c, &s, &h), 1); // another library, another port
    EXPECT_EQ(b, 64);
    ASSERT_EQ(Dunmo_GetColor(port, 0, &b, &c, &s, &h), 1);
    EXPECT_EQ(b, 10);
}

TEST_F(FacesTest, CaptureWritesA24BitBmpOfTheLastPicture)
{
    const int port = use(kDunmo, 47);
    ASSERT_EQ(Dunmo_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
    ASSERT_EQ(Dunmo_Play(port, 0), 1);
    const auto framed = privateStream(subClip(), kSubWidth, kSubHeight);
    ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesDecoded == 50; }));
    const std::string file = path("capture.bmp");
    ASSERT_EQ(Dunmo_CapturePicture(port, file.c_str(), DUNMO_CAPTURE_BMP), 1);
    const auto bmp = readFile(file);
    const auto le32 = [&](size_t at) {
        return int32_t(uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16 |
                       uint32_t(bmp[at + 3]) << 24);
    };
    // 54 bytes are the 14-byte file header and the 40-byte info header. The product leaves out row
    // padding, which BMP needs only when width times 3 is not a multiple of 4; a clip width that
    // breaks this would also upset the pixel lookup below.
    ASSERT_EQ(bmp.size(), 54u + size_t(kSubWidth) * kSubHeight * 3);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32(2), int32_t(bmp.size()));
    EXPECT_EQ(le32(10), 54);
    EXPECT_EQ(le32(18), kSubWidth);
    EXPECT_EQ(le32(22), kSubHeight); // positive: bottom-up rows
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 24);
    // The first row in the file is the bottom of the picture: blue on the left, white on the
    // right; pixels are stored blue, green, red.
    const auto pixel = [&](int x, int yFromTop) {
        // Rows are stored from the bottom up, so picture row 0 is found at row kSubHeight - 1 of
        // the file and the lowest one at row 0.
        const size_t row = size_t(kSubHeight - 1 - yFromTop);
        const uint8_t* p = &bmp[54 + (row * kSubWidth + size_t(x)) * 3];
        return Rgb{p[2], p[1], p[0]};
    };
    // Bit 0 of q picks the right half and bit 1 the lower half: q = 2 samples a quarter of the way
    // across and three quarters down. That is the middle of the lower left quadrant, away from the
    // edges between colours, where coding blurs them.
    for (int q = 0; q < 4; ++q) {
        const Rgb want = quadrantColour(q);
        const Rgb got =
            pixel((q & 1) ? kSubWidth * 3 / 4 : kSubWidth / 4, (q & 2) ? kSubHeight * 3 / 4 : kSubHeight / 4);
        EXPECT_NEAR(got.r, want.r, 12) << "quadrant " << q;
        EXPECT_NEAR(got.g, want.g, 12) << "quadrant " << q;
        EXPECT_NEAR(got.b, want.b, 12) << "quadrant " << q;
    }
    EXPECT_EQ(Dunmo_CapturePicture(port, file.c_str(), 1), 0);
    EXPECT_EQ(DhPlay_CatchPic(port, file.c_str()), 0); // nothing decoded on the dhplay port
}

TEST_F(FacesTest, SettingsKeptForTheCallersReadBack)
{
    const int port = use(kDunmo, 48);
    ASSERT_EQ(Dunmo_SetPlayerOption(port, 7), 1);
    EXPECT_EQ(Dunmo_GetPlayerOption(port), 7);
    ASSERT_EQ(DhPlay_SetPlayerOption(port, 9), 1);
    EXPECT_EQ(DhPlay_GetPlayerOption(port), 9);
    EXPECT_EQ(Dunmo_GetPlayerOption(port), 7);
    const int32_t off = 0;
    EXPECT_EQ(Dunmo_SetRenderOption(port, DUNMO_RENDER_ENABLE, &off), 1);
    EXPECT_EQ(Dunmo_SetRenderOption(port, 2, &off), 0);
    EXPECT_EQ(Dunmo_SetRenderOption(port, DUNMO_RENDER_ENABLE, nullptr), 0);
    const DunmoRect rect{0, 0, 176, 144};
    EXPECT_EQ(Dunmo_SetDisplayRegion(port, 0, &rect, 0, 1), 1);
    EXPECT_EQ(Dunmo_SetDisplayRegion(port, 0, &rect, 0x1234, 1), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_NOT_SUPPORTED));
    const DunmoRect empty{10, 10, 10, 20};
    EXPECT_EQ(Dunmo_SetDisplayRegion(port, 0, &empty, 0, 1), 0);
    // The refused calls left the region as it was; switched off, it reads as none.
    PelkoPlayerView view{};
    ASSERT_EQ(PelkoPlayer_GetView(PELKO_PLAYER_FAMILY_DUNMO, port, &view), 1);
    EXPECT_EQ(view.regionEnabled, 1);
    EXPECT_EQ((std::vector<int>{view.region.left, view.region.top, view.region.right, view.region.bottom}),
              (std::vector<int>{0, 0, 176, 144}));
    EXPECT_EQ(view.regionSpace, DUNMO_REGION_SPACE);
    // PlayM4's port 48 shows no region, though Dunmo's port of that number has one. The view
    // struct is reused, so the call must overwrite the values left from Dunmo.
    ASSERT_EQ(PelkoPlayer_GetView(PELKO_PLAYER_FAMILY_PLAYM4, port, &view), 1);
    EXPECT_EQ(view.regionEnabled, 0);
    EXPECT_EQ(PelkoPlayer_GetView(PELKO_PLAYER_FAMILY_DUNMO, port, nullptr), 0);
    // Switching off, with 0 as the last argument, needs no rectangle. The stored one is cleared as
    // well, which the right edge of 0 shows below.
    EXPECT_EQ(Dunmo_SetDisplayRegion(port, 0, nullptr, 0, 0), 1);
    ASSERT_EQ(PelkoPlayer_GetView(PELKO_PLAYER_FAMILY_DUNMO, port, &view), 1);
    EXPECT_EQ(view.regionEnabled, 0);
    EXPECT_EQ(view.region.right, 0);
    EXPECT_EQ(Dunmo_ResetBuffer(port, 2), 0);
}

TEST_F(FacesTest, AudioCaptureDeliversBlocksUntilClosed)
{
    // Filled by the capture callback while the test polls it, so the fields are atomic. The -1
    // marks that no block has come, as no byte has that value.
    struct Blocks
    {
        std::atomic<int> count{0};
        std::atomic<uint32_t> size{0};
        std::atomic<int> firstByte{-1};
    } blocks;
    const auto onBlock = [](const uint8_t* data, uint32_t length, void* user) {
        auto* b = static_cast<Blocks*>(user);
        b->size = length;
        b->firstByte = data[0];
        // Counted last: once the test sees a count, the length and first byte of that block are
        // already stored.
        ++b->count;
    };
    // Without a microphone nothing is captured; a capture file stands in for it.
    ASSERT_EQ(PelkoPlayer_SetAudioCaptureFile(nullptr), 1);
    if (!PelkoPlayer_AudioInputAvailable()) {
        EXPECT_EQ(Dunmo_OpenAudioCapture(onBlock, 16, 8000, 640, &blocks), 0);
    }
    const std::string file = path("capture.pcm");
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The file holds just one block of 640 bytes. Waiting for three blocks below therefore
        // shows that the file is started again when it runs out.
        const std::vector<uint8_t> bytes(640, 0x5A);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(PelkoPlayer_SetAudioCaptureFile((file + ".missing").c_str()), 1);
    EXPECT_EQ(Dunmo_OpenAudioCapture(onBlock, 16, 8000, 640, &blocks), 0);
    ASSERT_EQ(PelkoPlayer_SetAudioCaptureFile(file.c_str()), 1);
    ASSERT_EQ(Dunmo_OpenAudioCapture(onBlock, 16, 8000, 640, &blocks), 1);
    EXPECT_EQ(Dunmo_OpenAudioCapture(onBlock, 16, 8000, 640, &blocks), 0); // one capture at a time
    ASSERT_TRUE(waitUntil([&] { return blocks.count >= 3; }));
    EXPECT_EQ(blocks.size, 640u);
    ASSERT_EQ(Dunmo_CloseAudioCapture(), 1);
    // Taken after the close, when no more blocks are expected, so that a higher count below can
    // come only from the reopened capture.
    const int after = blocks.count;
    EXPECT_EQ(Dunmo_CloseAudioCapture(), 0);
    ASSERT_EQ(Dunmo_OpenAudioCapture(onBlock, 16, 8000, 640, &blocks), 1);
    ASSERT_TRUE(waitUntil([&] { return blocks.count > after; }));
    ASSERT_EQ(Dunmo_CloseAudioCapture(), 1);
    EXPECT_EQ(blocks.firstByte, 0x5A);
    // The capture is closed by now, so the refusal is due to the 12 bits and not to a capture
    // already running.
    EXPECT_EQ(Dunmo_OpenAudioCapture(onBlock, 12, 8000, 640, &blocks), 0);
    PelkoPlayer_SetAudioCaptureFile(nullptr);
}

TEST_F(FacesTest, H265StreamsDecodeToo)
{
    const auto clip = encodeClip(ClipCodec::H265, kSubWidth, kSubHeight, 20, 10);
    if (clip.empty())
        GTEST_SKIP() << "no H.265 encoder";
    const int port = use(kDunmo, 49);
    // No codec is named when opening. The player has to find H.265 in the stream itself, which the
    // codec in the diagnostics confirms.
    ASSERT_EQ(Dunmo_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
    ASSERT_EQ(Dunmo_Play(port, 0), 1);
    const auto framed = privateStream(clip, kSubWidth, kSubHeight);
    ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesDecoded == 20; }));
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.codec, PELKO_PLAYER_CODEC_H265);
    EXPECT_EQ(d.decodeErrors, 0u);
}

TEST_F(FacesTest, WithoutADisplayAWindowIsDecodedButNotDrawn)
{
    unsetenv("DISPLAY");
    const int port = use(kDunmo, 50);
    ASSERT_EQ(Dunmo_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
    ASSERT_EQ(Dunmo_Play(port, 0x200001), 1); // a window id of a display that is not there
    const auto framed = privateStream(subClip(), kSubWidth, kSubHeight);
    ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesDecoded == 50; }));
    // Decoding and drawing are counted apart, so a second wait is needed: a picture may be decoded
    // before it is counted as not drawn.
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesNotDrawn == 50; }));
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.framesDrawn, 0u);
    EXPECT_EQ(d.displayConnected, 0);
    EXPECT_EQ(PelkoPlayer_DisplayAvailable(), 0);
}

} // namespace
} // namespace pelko::test
