// Recorded files: playing to the end, positions, stepping, seeking, conversion to AVI.
#include "PlayerFixture.h"
#include "platform/player/dhplay/DhPlay.h"
#include "platform/player/dunmo/Dunmo.h"
#include "platform/player/playm4/PlayM4.h"

#include <atomic>
#include <cstring>

namespace pelko::test {
namespace {

// Plays, seeks and converts recordings of the 50-picture clip, which the tests write out
// themselves. For playing, hooks are registered on a port, the file is opened and played, and the
// callbacks fill a FileEvents that the test polls with waitUntil. When seeking, the picture number
// and the column of the moving bar tell together whether the picture reported is also the one
// decoded. Conversion to AVI needs no port: it runs inside the call, and the bytes written are
// then checked against the AVI layout.
constexpr int kDunmo = PELKO_PLAYER_FAMILY_DUNMO;

// Shared between the callbacks and the waiting test, hence atomic. It has to outlive the last call
// of the hooks that point to it. The starting values of -1 tell nothing shown yet apart from
// picture 0 at the beginning.
struct FileEvents
{
    std::atomic<int> ends{0};
    std::atomic<int> notifies{0};
    std::atomic<int> shown{0};
    std::atomic<int64_t> lastFrame{-1};
    std::atomic<float> lastPosition{-1.0f};
};

void onFileEnd(int32_t, void* user)
{
    ++static_cast<FileEvents*>(user)->ends;
}

void onShown(int32_t, float position, int64_t frame, int64_t, void* user)
{
    auto* e = static_cast<FileEvents*>(user);
    e->lastFrame = frame;
    e->lastPosition = position;
    ++e->shown;
}

// Column of the grey bar in the top rows of the last picture: it moves 8 pixels a picture.
int barColumn(int family, int port)
{
    std::vector<uint8_t> rgb(size_t(kSubWidth) * kSubHeight * 3);
    int32_t w = 0, h = 0;
    if (!PelkoPlayer_CopyLastFrameRgb(family, port, rgb.data(), rgb.size(), &w, &h))
        return -1;
    const int y = 8;
    for (int x = 0; x < w; ++x) {
        const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        // Grey means that neighbouring channels differ by less than 25 and red lies from 91 to
        // 169. A pixel of 128, 128, 128 passes, while white fails on brightness and a strong
        // colour on the spread. The scan runs from the left, so the leftmost grey pixel is
        // returned.
        if (std::abs(p[0] - p[1]) < 25 && std::abs(p[1] - p[2]) < 25 && p[0] > 90 && p[0] < 170)
            return x;
    }
    return -1;
}

class FileTest : public PlayerTest
{
protected:
    std::string writePrivateClip(const std::string& name)
    {
        const std::string file = path(name);
        EXPECT_TRUE(writeFile(file, privateStream(subClip(), kSubWidth, kSubHeight)));
        return file;
    }
};

// One way of writing the same clip to a file: with private headers or as bare Annex B. The name
// goes into both the file name and the test name.
struct FileKind
{
    const char* name;
    bool privateFraming;
};

class FileKindTest : public FileTest, public ::testing::WithParamInterface<FileKind>
{
};

TEST_P(FileKindTest, PlaysToTheEndAndSaysSo)
{
    const std::string file = path(std::string(GetParam().name) + ".h264");
    ASSERT_TRUE(writeFile(file, GetParam().privateFraming ? privateStream(subClip(), kSubWidth, kSubHeight)
                                                          : annexBStream(subClip())));
    FileEvents events;
    const int port = use(kDunmo, 30);
    ASSERT_EQ(Dunmo_SetFileEndNotify(
                  port, [](int32_t, void* user) { ++static_cast<FileEvents*>(user)->notifies; }, &events),
              1);
    ASSERT_EQ(Dunmo_SetFileEndCallBack(port, onFileEnd, &events), 1);
    ASSERT_EQ(PelkoPlayer_SetPositionCallback(kDunmo, port, onShown, &events), 1);
    ASSERT_EQ(Dunmo_OpenFile(port, file.c_str()), 1);
    EXPECT_EQ(PelkoPlayer_GetFileFrameCount(kDunmo, port), kClipFrames);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Dunmo_Fast(port), 1); // 16 times: the 2-second clip plays in an eighth
    // Four doublings reach 16 times, the highest speed, so a fifth is refused.
    EXPECT_EQ(Dunmo_Fast(port), 0);
    ASSERT_EQ(Dunmo_Play(port, 0), 1);
    ASSERT_TRUE(waitUntil([&] { return events.ends == 1 && events.notifies == 1; }));
    // Even at 16 times the speed no picture is skipped: all 50 are shown, the last being number
    // 49.
    EXPECT_EQ(events.shown, kClipFrames);
    EXPECT_EQ(events.lastFrame, kClipFrames - 1);
    EXPECT_FLOAT_EQ(events.lastPosition, 1.0f);
    EXPECT_FLOAT_EQ(Dunmo_GetPlayPos(port), 1.0f);
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.framesDecoded, uint64_t(kClipFrames));
    EXPECT_EQ(d.decodeErrors, 0u);
    EXPECT_EQ(Dunmo_CloseFile(port), 1);
    EXPECT_EQ(Dunmo_CloseFile(port), 0);
}

INSTANTIATE_TEST_SUITE_P(Framing, FileKindTest,
                         ::testing::Values(FileKind{"Private", true}, FileKind{"AnnexB", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, SeeksAndStepsToExactPictures)
{
    const std::string file = writePrivateClip("seek.h264");
    FileEvents events;
    const int port = use(kDunmo, 31);
    ASSERT_EQ(PelkoPlayer_SetPositionCallback(kDunmo, port, onShown, &events), 1);
    ASSERT_EQ(Dunmo_OpenFile(port, file.c_str()), 1);
    ASSERT_EQ(Dunmo_Play(port, 0), 1);
    ASSERT_EQ(Dunmo_Pause(port, 1), 1);

    // Picture 30 lies in the second group: decoding starts at key picture 25.
    ASSERT_EQ(Dunmo_SetPlayPos(port, 30.0f / kClipFrames), 1);
    ASSERT_TRUE(waitUntil([&] { return events.lastFrame == 30; }));
    // The bar wraps at the picture's width, so picture 30 has it at 240 modulo the width. This
    // checks that the pixels are those of picture 30 and not just the number reported; 2 pixels
    // are allowed for coding blur.
    EXPECT_NEAR(barColumn(kDunmo, port), (30 * 8) % kSubWidth, 2);
    // The position counts the shown picture as passed: picture 30 gives 31 / 50 = 0.62, although
    // the seek asked for 30 / 50 = 0.6. In the same way the last picture, 49, gives 1.0.
    EXPECT_FLOAT_EQ(Dunmo_GetPlayPos(port), 31.0f / kClipFrames);

    // One back crosses nothing; back again from 25 crosses into the first group.
    ASSERT_EQ(Dunmo_PrevFrame(port), 1);
    ASSERT_TRUE(waitUntil([&] { return events.lastFrame == 29; }));
    EXPECT_NEAR(barColumn(kDunmo, port), (29 * 8) % kSubWidth, 2);
    ASSERT_EQ(Dunmo_SetPlayPos(port, 25.0f / kClipFrames), 1);
    ASSERT_TRUE(waitUntil([&] { return events.lastFrame == 25; }));
    // Picture 24 ends the first group, so showing it means decoding again from key picture 0.
    ASSERT_EQ(Dunmo_PrevFrame(port), 1);
    ASSERT_TRUE(waitUntil([&] { return events.lastFrame == 24; }));
    EXPECT_NEAR(barColumn(kDunmo, port), (24 * 8) % kSubWidth, 2);

    // Forward one picture at a time, staying paused.
    const int shownBefore = events.shown;
    ASSERT_EQ(Dunmo_NextFrame(port), 1);
    ASSERT_TRUE(waitUntil([&] { return events.lastFrame == 25; }));
    ASSERT_EQ(Dunmo_NextFrame(port), 1);
    ASSERT_TRUE(waitUntil([&] { return events.lastFrame == 26; }));
    EXPECT_EQ(events.shown, shownBefore + 2);

    EXPECT_EQ(Dunmo_SetPlayPos(port, 1.5f), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_PARAM));
}

TEST_F(FileTest, ClosingFromTheFileEndCallbackDoesNotHang)
{
    const std::string file = writePrivateClip("close.h264");
    struct Ctx
    {
        int port;
        // -1 means that the hook has not finished. The close stores 0 or 1, so the wait ends even
        // when the close fails, and the check after it tells which.
        std::atomic<int> closed{-1};
    } ctx{32};
    use(kDunmo, ctx.port);
    // The hook closes the very file whose end it reports. A close that waited for the running
    // callback to return would wait for itself, so the player has to handle this case.
    ASSERT_EQ(Dunmo_SetFileEndCallBack(
                  ctx.port,
                  [](int32_t port, void* user) { static_cast<Ctx*>(user)->closed = Dunmo_CloseFile(port); },
                  &ctx),
              1);
    ASSERT_EQ(Dunmo_OpenFile(ctx.port, file.c_str()), 1);
    ASSERT_EQ(PelkoPlayer_SetSpeed(kDunmo, ctx.port, PELKO_PLAYER_SPEED_MAX), 1);
    ASSERT_EQ(Dunmo_Play(ctx.port, 0), 1);
    ASSERT_TRUE(waitUntil([&] { return ctx.closed != -1; }));
    EXPECT_EQ(ctx.closed, 1);
    EXPECT_EQ(PelkoPlayer_GetSource(kDunmo, ctx.port), PELKO_PLAYER_SOURCE_NONE);
    // The port is usable again at once.
    ASSERT_EQ(Dunmo_OpenFile(ctx.port, file.c_str()), 1);
    EXPECT_EQ(Dunmo_CloseFile(ctx.port), 1);
}

TEST_F(FileTest, DhPlayCallsBothFileEndHooks)
{
    const std::string file = writePrivateClip("dhplay.h264");
    FileEvents events;
    const int port = use(PELKO_PLAYER_FAMILY_DHPLAY, 34);
    // As the decode channel does: a hook that does nothing when the file opens, then its own.
    ASSERT_EQ(DhPlay_SetFileEndNotify(
                  port, [](int32_t, void* user) { ++static_cast<FileEvents*>(user)->notifies; }, &events),
              1);
    ASSERT_EQ(DhPlay_OpenFile(port, file.c_str()), 1);
    ASSERT_EQ(PelkoPlayer_SetSpeed(PELKO_PLAYER_FAMILY_DHPLAY, port, PELKO_PLAYER_SPEED_MAX), 1);
    ASSERT_EQ(DhPlay_Play(port, 0), 1);
    ASSERT_EQ(DhPlay_SetFileEndCallBack(port, onFileEnd, &events), 1);
    ASSERT_TRUE(waitUntil([&] { return events.ends == 1 && events.notifies == 1; }));
    EXPECT_FLOAT_EQ(DhPlay_GetPlayPos(port), 1.0f);
    // Taken off again: the next end reaches the remaining hook only.
    ASSERT_EQ(DhPlay_SetFileEndNotify(port, nullptr, nullptr), 1);
    // Position 0.9 is about picture 45. Seeking back after the end makes the port play the last
    // few pictures again and reach the end a second time.
    ASSERT_EQ(DhPlay_SetPlayPos(port, 0.9f), 1);
    ASSERT_TRUE(waitUntil([&] { return events.ends == 2; }));
    EXPECT_EQ(events.notifies, 1);
}

TEST_F(FileTest, FilesThatAreNoStreamAreRefused)
{
    const int port = use(kDunmo, 33);
    EXPECT_EQ(Dunmo_OpenFile(port, path("missing.h264").c_str()), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_OPEN_FILE));
    const std::string text = path("text.h264");
    ASSERT_TRUE(writeFile(text, std::vector<uint8_t>(5000, 'x')));
    EXPECT_EQ(Dunmo_OpenFile(port, text.c_str()), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_FILE_FORMAT));
    EXPECT_EQ(PlayM4_OpenFile(port, text.c_str()), 0);
}

TEST_F(FileTest, ConvertsARecordingToAvi)
{
    const std::string source = writePrivateClip("convert.h264");
    const std::string target = path("convert.avi");
    // Plain fields are enough, as the conversion makes its calls before it returns; the test reads
    // them right after without waiting.
    struct Progress
    {
        int calls = 0;
        int last = -1;
        bool rising = true;
    } progress;
    ASSERT_EQ(Dunmo_ConvertFile(
                  source.c_str(), target.c_str(), DUNMO_CONVERT_H264_TO_AVI,
                  [](int32_t percent, void* user) {
                      auto* p = static_cast<Progress*>(user);
                      // Each percentage must be higher than the one before: starting from -1 a
                      // first 0 passes, and a repeated value clears the flag for good.
                      p->rising = p->rising && percent > p->last;
                      p->last = percent;
                      ++p->calls;
                  },
                  &progress),
              1);
    EXPECT_EQ(progress.last, 100);
    EXPECT_TRUE(progress.rising);
    const auto avi = readFile(target);
    ASSERT_GT(avi.size(), 512u);
    const auto le32 = [&](size_t at) {
        return uint32_t(avi[at]) | uint32_t(avi[at + 1]) << 8 | uint32_t(avi[at + 2]) << 16 |
               uint32_t(avi[at + 3]) << 24;
    };
    EXPECT_EQ(std::memcmp(avi.data(), "RIFF", 4), 0);
    EXPECT_EQ(le32(4), avi.size() - 8);
    EXPECT_EQ(std::memcmp(avi.data() + 8, "AVI ", 4), 0);
    // 12 bytes of RIFF header and 12 of the first list put avih at 24. Its data begins at 32,
    // after its own tag and size, which places the picture time at 32, the number of pictures at
    // 48, the width at 64 and the height at 68.
    EXPECT_EQ(std::memcmp(avi.data() + 24, "avih", 4), 0);
    EXPECT_EQ(le32(32), 40000u); // microseconds a picture at 25 per second
    EXPECT_EQ(le32(48), uint32_t(kClipFrames));
    EXPECT_EQ(le32(64), uint32_t(kSubWidth));
    EXPECT_EQ(le32(68), uint32_t(kSubHeight));
    // The index closes the file: one entry a picture, key pictures flagged.
    const auto tail = std::string(avi.end() - (16 * kClipFrames + 8), avi.end());
    // The tail is 50 entries of 16 bytes plus 8 bytes for the chunk's tag and size: 808 bytes.
    ASSERT_EQ(tail.substr(0, 4), "idx1");
    int keys = 0;
    for (int i = 0; i < kClipFrames; ++i) {
        // Entry i stands 16 * i bytes into the index: entry 25 begins 400 bytes before the end of
        // the file. Its tag is followed by the flags at offset 4, where bit 0x10 marks a key
        // picture.
        const size_t at = avi.size() - size_t(16 * kClipFrames) + size_t(16 * i);
        EXPECT_EQ(std::memcmp(avi.data() + at, "00dc", 4), 0);
        keys += (le32(at + 4) & 0x10) ? 1 : 0;
    }
    EXPECT_EQ(keys, kClipFrames / kClipGop);
    EXPECT_EQ(Dunmo_ConvertFile(source.c_str(), target.c_str(), 1, nullptr, nullptr), 0);
}

TEST_F(FileTest, ARecordingThatBeginsBetweenKeyPicturesConvertsFromItsFirstKeyPicture)
{
    // The clip from its fourth picture on: the first key picture is the clip's second (25).
    const std::vector<EncodedPicture> late(subClip().begin() + 3, subClip().end());
    // Pictures 1 to 24, all that lies between the first two key pictures, so this stream has none.
    const std::vector<EncodedPicture> keyless(subClip().begin() + 1, subClip().begin() + kClipGop);
    // Pictures 3 to 24 come before the first key picture and are dropped, as they build on one
    // that is not in the file. 50 - 25 = 25 pictures remain.
    const uint32_t kept = uint32_t(kClipFrames - kClipGop);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> stream;
    };
    const Case cases[] = {
        {"annexb", annexBStream(late)},
        {"private", privateStream(late, kSubWidth, kSubHeight)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = path(std::string("late-") + c.name + ".h264");
        const std::string target = path(std::string("late-") + c.name + ".avi");
        ASSERT_TRUE(writeFile(source, c.stream));
        ASSERT_EQ(
            Dunmo_ConvertFile(source.c_str(), target.c_str(), DUNMO_CONVERT_H264_TO_AVI, nullptr, nullptr),
            1);
        const auto avi = readFile(target);
        ASSERT_GT(avi.size(), 512u);
        const auto le32 = [&](size_t at) {
            return uint32_t(avi[at]) | uint32_t(avi[at + 1]) << 8 | uint32_t(avi[at + 2]) << 16 |
                   uint32_t(avi[at + 3]) << 24;
        };
        EXPECT_EQ(le32(48), kept); // total frames
        EXPECT_EQ(le32(64), uint32_t(kSubWidth));
        EXPECT_EQ(le32(68), uint32_t(kSubHeight));
        const size_t index = avi.size() - size_t(16 * kept);
        ASSERT_EQ(std::string(avi.begin() + long(index) - 8, avi.begin() + long(index) - 4), "idx1");
        EXPECT_EQ(le32(index + 4) & 0x10, 0x10u); // the first picture is a key picture
    }

    // Without any key picture there is nothing to convert.
    const std::string source = path("keyless.h264");
    ASSERT_TRUE(writeFile(source, annexBStream(keyless)));
    EXPECT_EQ(Dunmo_ConvertFile(source.c_str(), path("keyless.avi").c_str(), DUNMO_CONVERT_H264_TO_AVI,
                                nullptr, nullptr),
              0);
    // A conversion has no port, so its error is read from a call of its own.
    EXPECT_EQ(PelkoPlayer_GetConvertError(), PELKO_PLAYER_ERR_FILE_FORMAT);
}

TEST_F(FileTest, H265RecordingsAreNotConvertedToAvi)
{
    const auto clip = encodeClip(ClipCodec::H265, kSubWidth, kSubHeight, 10, 5);
    if (clip.empty())
        GTEST_SKIP() << "no H.265 encoder";
    const std::string source = path("h265.h265");
    ASSERT_TRUE(writeFile(source, privateStream(clip, kSubWidth, kSubHeight)));
    EXPECT_EQ(Dunmo_ConvertFile(source.c_str(), path("h265.avi").c_str(), DUNMO_CONVERT_H264_TO_AVI, nullptr,
                                nullptr),
              0);
    // Not supported, as opposed to a wrong format: the stream is recognised, but this conversion
    // takes H.264.
    EXPECT_EQ(PelkoPlayer_GetConvertError(), PELKO_PLAYER_ERR_NOT_SUPPORTED);
}

} // namespace
} // namespace pelko::test
