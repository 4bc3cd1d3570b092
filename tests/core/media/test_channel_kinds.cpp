// Every player kind against the channel's operations: which player library a kind reaches and
// which operations it refuses. Refusals are told from player failures by the player's last
// error: a refused operation never reaches the player.
#include "MediaFixture.h"
#include "platform/player/dunmo/Dunmo.h"

#include <cstring>
#include <sys/stat.h>

namespace pelko::test {
namespace {

// Rows are filled by position, so a field added or moved here must shift the same column in the
// table below the test.
struct StreamKindCase
{
    // Becomes the test name suffix and part of the output file names, so it must be unique and
    // hold only letters and digits.
    const char* name;
    int kind;
    bool opens;             // open() succeeds
    bool decodes;           // the fed packets come out as pictures on the kind's player port
    // Separate from decodes because kind 7 accepts the packets while no player port decodes a
    // picture from them.
    bool input;             // InputData's answer
    bool preview;           // StartPreview
    bool pictureSize;       // GetPictureSize
    bool region;            // SetDisplayRegion
    bool soundColourSpeed;  // sound, colour, volume, speed, pause, frame step, options, refresh, reset
    bool captures;          // CapturePicture writes a picture
    bool captureAsksPlayer; // CapturePicture reaches Dunmo (which has no picture for kind 5)
    bool clock;             // GetFrameTime / GetPlayedTime give the stream clock
    bool playerRecord;      // StartPlayerRecord / StopPlayerRecord
    // An int, not a bool, because the call's return value is compared exactly. Kind 6 expects 1
    // even though its stream never opens.
    int renderStatus;       // SetRenderStatus
    bool stops;             // Stop
    // True also for kinds 4 and 6, whose open fails, since closing a channel that is not open
    // succeeds. Kind 7 opens and still answers false.
    bool closes;            // CloseStream
};

class ChannelKindStreamTest : public MediaTest, public ::testing::WithParamInterface<StreamKindCase>
{
};

// Any stat failure counts as absent, and a directory would count as present.
bool fileExists(const std::string& p)
{
    struct stat st
    {
    };
    return ::stat(p.c_str(), &st) == 0;
}

TEST_P(ChannelKindStreamTest, OperationsOnAStreamFollowThePlayerKind)
{
    const StreamKindCase c = GetParam();
    // Ports 20 to 27, one for each kind, apart from the 30s and 40s used by the other tests, so no
    // case meets a source left by another.
    const int port = 20 + c.kind;
    const int family = familyOf(c.kind);
    CDecodeSoftChannel& channel = makeChannel(port);

    // The stream flag and the play mode go to Dunmo for every kind.
    EXPECT_TRUE(channel.SetStreamFlag(1));
    EXPECT_TRUE(channel.SetPlayerMode(1));

    // A mismatch ends the case here, since every later expectation depends on whether the stream
    // opened.
    ASSERT_EQ(channel.open(c.kind, kStreamModeRealTime), c.opens);
    EXPECT_EQ(channel.isOpen(), c.opens);
    // The kind is kept even when open fails, as for kinds 4 and 6.
    EXPECT_EQ(channel.playerKind(), c.kind);
    EXPECT_EQ(channel.StartPreview(), c.preview);

    const clips::FrameClock clock{2024, 5, 6, 7, 8, 9};
    const auto packets = packetsFor(c.kind, subClip(), 50, clock);
    EXPECT_EQ(feed(channel, packets), c.input);

    if (c.decodes) {
        // Decoding runs behind the feed, so the test waits. 45 leaves room for a few of the 50
        // still held in the player, and the size, capture and clock checks below need pictures to
        // be out already.
        ASSERT_TRUE(waitUntil([&] { return diagnostics(family, port).framesDecoded >= 45; }))
            << "decoded " << diagnostics(family, port).framesDecoded;
    } else {
        // Looks at this port in every family, not just the kind's own, so packets sent to the
        // wrong library would show up.
        for (int f = 0; f < PELKO_PLAYER_FAMILY_COUNT; ++f)
            EXPECT_EQ(diagnostics(f, port).framesDecoded, 0u) << "family " << f;
    }

    // -1 is a value no picture has, so a refusal that still wrote to the outputs would be caught.
    // Kind 1 decodes pictures yet refuses the size, leaving both at -1.
    int width = -1, height = -1;
    EXPECT_EQ(channel.GetPictureSize(&width, &height), c.pictureSize);
    EXPECT_EQ(width, c.pictureSize ? kSubWidth : -1);
    EXPECT_EQ(height, c.pictureSize ? kSubHeight : -1);

    // Sets region 0 to a quarter of the picture, then switches it off with an empty rectangle.
    // Both calls must get the same answer.
    EXPECT_EQ(channel.SetDisplayRegion(0, 0, 0, kSubWidth / 2, kSubHeight / 2, nullptr, true), c.region);
    EXPECT_EQ(channel.SetDisplayRegion(0, 0, 0, 0, 0, nullptr, false), c.region);

    EXPECT_EQ(channel.OpenSound(), c.soundColourSpeed);
    EXPECT_EQ(channel.CloseSound(), c.soundColourSpeed);
    EXPECT_EQ(channel.SetVolume(pelko::media::volumeFromLevel(5)), c.soundColourSpeed);
    // An accepted volume reads back exactly as set; a refusing kind reads 0.
    EXPECT_EQ(channel.GetVolume(), c.soundColourSpeed ? pelko::media::volumeFromLevel(5) : 0);
    EXPECT_EQ(channel.SetColor(70, 60, 50, 40), c.soundColourSpeed);
    int b = -1, k = -1, s = -1, h = -1;
    EXPECT_EQ(channel.GetColor(&b, &k, &s, &h), c.soundColourSpeed);
    if (c.soundColourSpeed) {
        // The four values differ, so two settings swapped on the way in or out would fail.
        EXPECT_TRUE(b == 70 && k == 60 && s == 50 && h == 40);
    } else {
        EXPECT_TRUE(b == -1 && k == -1 && s == -1 && h == -1);
    }
    EXPECT_EQ(channel.Fast(), c.soundColourSpeed);
    EXPECT_EQ(channel.Slow(), c.soundColourSpeed);
    EXPECT_EQ(channel.SetPlayerOption(0, 7), c.soundColourSpeed);
    EXPECT_EQ(channel.GetPlayerOption(), c.soundColourSpeed ? 7 : 0);
    EXPECT_EQ(channel.RefreshPlayer(), c.soundColourSpeed);
    EXPECT_EQ(channel.GetPlayPos(), 0.0f);  // a stream has no position
    EXPECT_FALSE(channel.SetPlayPos(0.5f)); // nor can it be moved
    EXPECT_FALSE(channel.PrevFrame());

    // Capture: a picture file, a player that has no picture, or nothing asked at all.
    PelkoPlayer_SetLastError(PELKO_PLAYER_FAMILY_DUNMO, port, PELKO_PLAYER_NOERROR);
    const std::string shot = path(std::string("shot-") + c.name + ".bmp");
    EXPECT_EQ(channel.CapturePicture(shot.c_str()), c.captures);
    EXPECT_EQ(fileExists(shot), c.captures);
    // Kinds 5 and 7 both fail to capture, but only kind 5 leaves this error: its player was asked
    // and had no picture, while kind 7 was refused before any player.
    EXPECT_EQ(Dunmo_GetLastError(port) == DUNMO_ERR_NO_PICTURE, c.captureAsksPlayer);

    char buffer[24] = {};
    int written = 0;
    EXPECT_EQ(channel.GetFrameTime(0, 1, buffer, sizeof buffer, &written), c.clock);
    if (c.clock) {
        int32_t fields[6];
        // The buffer holds six 32-bit integers, 6 x 4 = 24 bytes, in the order year, month, day,
        // hour, minute, second. Copying avoids reading a char array through an int pointer.
        std::memcpy(fields, buffer, sizeof fields);
        EXPECT_EQ(written, 24);
        EXPECT_EQ(fields[0], 2024);
        EXPECT_EQ(fields[1], 5);
        EXPECT_EQ(fields[2], 6);
        EXPECT_EQ(fields[3], 7);
        EXPECT_EQ(fields[4], 8);
        EXPECT_GE(fields[5], 9); // counted on from the key picture by the frame rate
        EXPECT_LE(fields[5], 11);
    }
    // The clock column does not decide this one: kind 3 gives a frame time but its played time
    // stays 0.
    if (c.kind == kPlayerOwnProtocol || c.kind == kPlayerOnvif)
        EXPECT_GT(channel.GetPlayedTime(), 0);
    else
        EXPECT_EQ(channel.GetPlayedTime(), 0);

    const std::string recording = path(std::string("player-record-") + c.name + ".dat");
    EXPECT_EQ(channel.StartPlayerRecord(recording.c_str(), 0), c.playerRecord);
    // Checked before the stop, so the start itself must create the file.
    EXPECT_EQ(fileExists(recording), c.playerRecord);
    EXPECT_EQ(channel.StopPlayerRecord(), c.playerRecord);

    EXPECT_EQ(channel.SetRenderStatus(true), c.renderStatus);

    // Pausing, stepping and resetting disturb playback, so they come after the checks that read
    // pictures and the clock.
    EXPECT_EQ(channel.Pause(true), c.soundColourSpeed);
    EXPECT_EQ(channel.Pause(false), c.soundColourSpeed);
    EXPECT_EQ(channel.NextFrame(), c.soundColourSpeed);
    EXPECT_EQ(channel.PrepareSeek(), c.soundColourSpeed);
    EXPECT_EQ(channel.ResetBuffer(), c.soundColourSpeed);

    EXPECT_EQ(channel.Stop(), c.stops);
    EXPECT_EQ(channel.CloseStream(), c.closes);
    EXPECT_FALSE(channel.isOpen());
    EXPECT_EQ(PelkoPlayer_GetSource(family, port), PELKO_PLAYER_SOURCE_NONE);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, ChannelKindStreamTest, ::testing::Values(
    //                name            kind opens decodes input preview size   region sound  capture asks  clock  precord render stops  closes
    StreamKindCase { "OwnProtocol",   0,   true, true,   true, true,   true,  true,  true,  true,   false, true,  true,   1,     true,  true },
    StreamKindCase { "Onvif",         1,   true, true,   true, true,   false, false, true,  true,   false, true,  true,   1,     true,  true },
    StreamKindCase { "Hikvision",     2,   true, true,   true, true,   false, false, false, true,   false, false, false,  0,     true,  true },
    StreamKindCase { "Dahua",         3,   true, true,   true, true,   true,  false, true,  true,   false, true,  true,   0,     true,  true },
    StreamKindCase { "None",          4,   false, false, false, false, false, false, false, false,  false, false, false,  0,     false, true },
    StreamKindCase { "PlainFile",     5,   true, false,  false, true,  false, false, false, false,  true,  false, true,   1,     true,  true },
    StreamKindCase { "FileOnly",      6,   false, false, false, false, false, false, false, false,  false, false, false,  1,     false, true },
    StreamKindCase { "RecordOnly",    7,   true, false,  true, true,   false, false, false, false,  false, false, false,  0,     false, false }),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct FileKindCase
{
    const char* name;
    int kind;
    bool opens;
    // Narrower than opens: kinds 2, 5 and 6 play a file but refuse these calls.
    bool controls; // sound, position, frame steps: the Dunmo kinds 0 and 1 and dhplay
};

class ChannelKindFileTest : public MediaTest, public ::testing::WithParamInterface<FileKindCase>
{
};

TEST_P(ChannelKindFileTest, RecordedFilesOpenOnTheKindsThatTakeThem)
{
    const FileKindCase c = GetParam();
    const int port = 40 + c.kind;
    const int family = familyOf(c.kind);
    CDecodeSoftChannel& channel = makeChannel(port);
    const std::string file = clipsDir() + "/sub-352x288.h264";

    EXPECT_EQ(channel.OpenFile(c.kind, file.c_str()), c.opens);
    EXPECT_EQ(channel.isOpen(), c.opens);
    EXPECT_EQ(channel.playerKind(), c.kind);
    EXPECT_EQ(PelkoPlayer_GetSource(family, port),
              c.opens ? PELKO_PLAYER_SOURCE_FILE : PELKO_PLAYER_SOURCE_NONE);
    // Kind 7 accepts a preview although its file did not open; kinds 4 and 9 refuse both.
    EXPECT_EQ(channel.StartPreview(), c.opens || c.kind == kPlayerRecordOnly);
    if (c.opens) {
        // Every kind that opens a file must decode it, including kind 5, which decodes nothing
        // from a stream.
        ASSERT_TRUE(waitUntil([&] { return diagnostics(family, port).framesDecoded >= 3; }));
    }

    // The port has a file open in every opening kind; only some kinds may use it.
    EXPECT_EQ(channel.OpenSound(), c.controls);
    EXPECT_EQ(channel.CloseSound(), c.controls);
    EXPECT_EQ(channel.SetPlayPos(0.5f), c.controls);
    if (c.controls) {
        // The move takes effect later, so the position is polled. 0.45 lets the player land
        // slightly short of the requested 0.5.
        ASSERT_TRUE(waitUntil([&] { return channel.GetPlayPos() >= 0.45f; }));
    } else {
        EXPECT_EQ(channel.GetPlayPos(), 0.0f);
    }
    EXPECT_EQ(channel.Pause(true), c.controls);
    EXPECT_EQ(channel.NextFrame(), c.controls);
    // Stepping back works on a file for the kinds with controls, whereas no kind allows it on a
    // stream.
    EXPECT_EQ(channel.PrevFrame(), c.controls);

    EXPECT_EQ(channel.Stop(), c.opens);
    // Unlike CloseStream, closing a file that never opened answers false.
    EXPECT_EQ(channel.CloseFile(), c.opens);
    EXPECT_FALSE(channel.isOpen());
    EXPECT_EQ(PelkoPlayer_GetSource(family, port), PELKO_PLAYER_SOURCE_NONE);
}

// Kind 9 lies outside the known range 0 to 7 and must be refused, yet playerKind still reports it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChannelKindFileTest,
    ::testing::Values(FileKindCase{"OwnProtocol", 0, true, true}, FileKindCase{"Onvif", 1, true, true},
                      FileKindCase{"Hikvision", 2, true, false}, FileKindCase{"Dahua", 3, true, true},
                      FileKindCase{"None", 4, false, false}, FileKindCase{"PlainFile", 5, true, false},
                      FileKindCase{"FileOnly", 6, true, false}, FileKindCase{"RecordOnly", 7, false, false},
                      FileKindCase{"Unknown", 9, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaTest, AnUnknownKindRefusesStreams)
{
    CDecodeSoftChannel& channel = makeChannel(30);
    // 8 and -1 are the values just outside the known kinds 0 to 7.
    EXPECT_FALSE(channel.open(8, kStreamModeRealTime));
    EXPECT_FALSE(channel.open(-1, kStreamModeRealTime));
    EXPECT_FALSE(channel.isOpen());
    EXPECT_FALSE(channel.StartPreview());
    EXPECT_EQ(PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, 30), PELKO_PLAYER_SOURCE_NONE);
}

TEST_F(MediaTest, OpenTwiceKeepsTheSecondKindAndTheFirstStream)
{
    CDecodeSoftChannel& channel = makeChannel(31);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    // The second open answers true and changes the stored kind, but starts nothing: the Dunmo
    // stream stays and the dhplay port remains empty.
    EXPECT_TRUE(channel.open(kPlayerDahua, kStreamModeFile));
    EXPECT_EQ(channel.playerKind(), kPlayerDahua);
    EXPECT_EQ(PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, 31), PELKO_PLAYER_SOURCE_STREAM);
    EXPECT_EQ(PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DHPLAY, 31), PELKO_PLAYER_SOURCE_NONE);
    // Closing now asks the player of the kept kind.
    EXPECT_FALSE(channel.CloseStream());
    // The channel counts as closed even though the close answered false and the Dunmo stream is
    // still there.
    EXPECT_FALSE(channel.isOpen());
    EXPECT_FALSE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime)); // the Dunmo port is still busy
    // Closes the stream directly in the library, so port 31 is not left busy for later tests.
    Dunmo_CloseStream(31);
}

TEST_F(MediaTest, CloseStreamOnAClosedChannelIsTrue)
{
    CDecodeSoftChannel& channel = makeChannel(32);
    EXPECT_TRUE(channel.CloseStream());
    // The result is ignored because this open fails; it serves to store kind 4, for which closing
    // must also answer true.
    channel.open(kPlayerNone, kStreamModeRealTime);
    EXPECT_TRUE(channel.CloseStream());
}

struct ModeCase
{
    const char* name;
    int kind;
    int mode;
    int expected; // PELKO_PLAYER_STREAM_*
};

class ChannelStreamModeTest : public MediaTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ChannelStreamModeTest, LiveIsRealTimeAndPlaybackIsFileLike)
{
    const ModeCase c = GetParam();
    // All seven cases use port 33 and close nothing here, so when run in one process each relies
    // on the fixture to free the port before the next.
    CDecodeSoftChannel& channel = makeChannel(33);
    ASSERT_TRUE(channel.open(c.kind, c.mode));
    EXPECT_EQ(PelkoPlayer_GetStreamMode(familyOf(c.kind), 33), c.expected);
}

// Kinds 4 and 6 have no row, since their stream open fails and the assertion on open would end the
// case.
INSTANTIATE_TEST_SUITE_P(
    Modes, ChannelStreamModeTest,
    ::testing::Values(ModeCase{"DunmoLive", 0, kStreamModeRealTime, PELKO_PLAYER_STREAM_REALTIME},
                      ModeCase{"DunmoPlayback", 1, kStreamModeFile, PELKO_PLAYER_STREAM_FILE},
                      ModeCase{"PlayM4Live", 2, kStreamModeRealTime, PELKO_PLAYER_STREAM_REALTIME},
                      ModeCase{"PlayM4Playback", 2, kStreamModeFile, PELKO_PLAYER_STREAM_FILE},
                      ModeCase{"DhPlayLive", 3, kStreamModeRealTime, PELKO_PLAYER_STREAM_REALTIME},
                      ModeCase{"DhPlayPlayback", 3, kStreamModeFile, PELKO_PLAYER_STREAM_FILE},
                      ModeCase{"PlainFilePlayback", 5, kStreamModeFile, PELKO_PLAYER_STREAM_FILE}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelko::test
