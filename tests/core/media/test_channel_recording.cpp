// Local recording of the data fed to a channel: a raw file that holds every packet once the
// recording stops, for every player kind; packets larger than the pending buffer are
// written without overflow.
#include "MediaFixture.h"

#include <sys/stat.h>

namespace pelko::test {
namespace {

// Checks local recordings by comparing the bytes on disk with the packets that were fed, joined in
// order. A recording runs from StartRecord through InputData to StopRecord, and the newest data
// may stay in a pending buffer until the stop, so the files are read only afterwards. bytesOf
// makes recognisable packets and joined builds the expected content. The last two tests cover the
// separate player recording, which has its own start and stop calls and different rules for both.
std::vector<uint8_t> bytesOf(size_t size, uint8_t seed)
{
    std::vector<uint8_t> v(size);
    // The values wrap at 256: seed 250 gives 250, 1, 8. Different seeds start differently, so a
    // lost, repeated or swapped packet changes the file.
    for (size_t i = 0; i < size; ++i)
        v[i] = uint8_t(seed + i * 7);
    return v;
}

// Takes pointers because an initializer list of vectors would copy each of them; the vectors only
// have to live until the call returns.
std::vector<uint8_t> joined(std::initializer_list<const std::vector<uint8_t>*> parts)
{
    std::vector<uint8_t> out;
    for (const auto* p : parts)
        out.insert(out.end(), p->begin(), p->end());
    return out;
}

class RecordingKindTest : public MediaTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(RecordingKindTest, TheFileHoldsEveryPacketAfterTheStop)
{
    const int kind = GetParam();
    // Each kind gets a port of its own, 50 to 57.
    CDecodeSoftChannel& channel = makeChannel(50 + kind);
    channel.open(kind, kStreamModeRealTime);
    channel.StartPreview();
    // The "rec" directory is not made here; StartRecord creates one missing level itself.
    const std::string file = path("rec/raw-" + std::to_string(kind) + ".h264");
    ASSERT_TRUE(channel.StartRecord(file.c_str()));
    EXPECT_TRUE(channel.IsRecording());
    EXPECT_EQ(channel.recordPath(), file);

    const auto packets = packetsFor(kind, subClip(), 3);
    // The results of the input calls are not checked for the different kinds; what counts is that
    // the bytes reach the file.
    for (const auto& p : packets)
        channel.InputData(0, p.data(), int32_t(p.size()));
    // Starts at -1 so that the 0 below must have been written by StopRecord.
    int wasH265 = -1;
    ASSERT_TRUE(channel.StopRecord(&wasH265));
    EXPECT_EQ(wasH265, 0);
    EXPECT_FALSE(channel.IsRecording());
    EXPECT_EQ(channel.recordPath(), "");
    // The last packet was still pending at the stop; it is not lost.
    EXPECT_EQ(clips::readWholeFile(file), joined({&packets[0], &packets[1], &packets[2]}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecordingKindTest, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7),
                         [](const auto& info) { return "Kind" + std::to_string(info.param); });

TEST_F(MediaTest, APacketLargerThanThePendingBufferIsWrittenThroughInOrder)
{
    CDecodeSoftChannel& channel = makeChannel(60);
    ASSERT_TRUE(channel.open(kPlayerRecordOnly, kStreamModeRealTime));
    const std::string file = path("big.h264");
    ASSERT_TRUE(channel.StartRecord(file.c_str()));
    const auto a = bytesOf(100, 1);
    // Can never fit into the pending buffer. The small packet a is still pending when it arrives
    // and has to reach the file first, or the order breaks.
    const auto big = bytesOf(pelko::media::CStreamRecording::kPendingBufferSize * 2 + 3, 2);
    const auto c = bytesOf(50, 3);
    // Exactly the buffer size, the boundary between fitting and not fitting; d then follows a
    // completely full buffer.
    const auto exact = bytesOf(pelko::media::CStreamRecording::kPendingBufferSize, 4);
    const auto d = bytesOf(10, 5);
    for (const auto* p : {&a, &big, &c, &exact, &d})
        ASSERT_TRUE(channel.InputData(0, p->data(), int32_t(p->size())));
    // A caller that does not need the H.265 flag may pass null.
    ASSERT_TRUE(channel.StopRecord(nullptr));
    // Every packet is in the file, in order, the one pending at the stop included.
    EXPECT_EQ(clips::readWholeFile(file), joined({&a, &big, &c, &exact, &d}));
}

TEST_F(MediaTest, ABigPacketIsDecodedAndRecordedOnADunmoChannel)
{
    CDecodeSoftChannel& channel = makeChannel(61);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    ASSERT_TRUE(channel.StartPreview());
    const std::string file = path("whole.h264");
    ASSERT_TRUE(channel.StartRecord(file.c_str()));
    // The clip five times over in one packet of more than a megabyte, then one more packet.
    std::vector<uint8_t> all;
    constexpr size_t kRounds = 5;
    for (size_t round = 0; round < kRounds; ++round) {
        for (const auto& p : packetsFor(kPlayerOwnProtocol, subClip(), subClip().packets.size()))
            all.insert(all.end(), p.begin(), p.end());
    }
    // Guards the test itself: with a shorter clip the packet would fit the buffer and the large
    // path would not be reached.
    ASSERT_GT(all.size(), pelko::media::CStreamRecording::kPendingBufferSize);
    const auto tail = bytesOf(20, 9);
    EXPECT_TRUE(channel.InputData(0, all.data(), int32_t(all.size())));
    // The tail is a byte pattern and not a picture, so its result is not checked; it only has to
    // appear in the file.
    channel.InputData(0, tail.data(), int32_t(tail.size()));
    ASSERT_TRUE(channel.StopRecord(nullptr));
    // Appended only now, because all had to be fed without the tail; from here on it is the
    // expected file content.
    all.insert(all.end(), tail.begin(), tail.end());
    EXPECT_EQ(clips::readWholeFile(file), all);
    // One picture may still be missing at the end. With a clip of 50 packets, 249 decoded pictures
    // are enough for the 250 fed.
    EXPECT_TRUE(waitUntil([&] {
        return diagnostics(PELKO_PLAYER_FAMILY_DUNMO, 61).framesDecoded + 1 >=
               kRounds * subClip().packets.size();
    }));
}

TEST_F(MediaTest, StartingAgainWhileRecordingEndsTheRecording)
{
    CDecodeSoftChannel& channel = makeChannel(62);
    ASSERT_TRUE(channel.open(kPlayerRecordOnly, kStreamModeRealTime));
    ASSERT_TRUE(channel.StartRecord(path("one.h264").c_str()));
    // A start during a recording acts as a stop: it returns false, ends the running recording and
    // does not create the second file. Callers must not read the false as "still recording to the
    // first file".
    EXPECT_FALSE(channel.StartRecord(path("two.h264").c_str()));
    EXPECT_FALSE(channel.IsRecording());
    EXPECT_EQ(channel.recordPath(), "");
    struct stat st
    {
    };
    // stat returns non-zero when the file is not there.
    EXPECT_NE(::stat(path("two.h264").c_str(), &st), 0);
    // The recording has already ended, so there is nothing left to stop.
    EXPECT_FALSE(channel.StopRecord(nullptr));
}

TEST_F(MediaTest, ARecordingStartsWithoutStaleDataAndNeverIntoAFileThatIsThere)
{
    CDecodeSoftChannel& channel = makeChannel(63);
    ASSERT_TRUE(channel.open(kPlayerRecordOnly, kStreamModeRealTime));
    const std::string first = path("first.h264");
    const std::string second = path("second.h264");
    const auto a = bytesOf(30, 1), b = bytesOf(40, 2), c = bytesOf(50, 3), d = bytesOf(60, 4);
    ASSERT_TRUE(channel.StartRecord(first.c_str()));
    channel.InputData(0, a.data(), int32_t(a.size()));
    channel.InputData(0, b.data(), int32_t(b.size()));
    ASSERT_TRUE(channel.StopRecord(nullptr));
    // The first file is not written again; a new one is made.
    EXPECT_FALSE(channel.StartRecord(first.c_str()));
    // b was pending at the stop: it ends the first recording and is not written again.
    ASSERT_TRUE(channel.StartRecord(second.c_str()));
    channel.InputData(0, c.data(), int32_t(c.size()));
    channel.InputData(0, d.data(), int32_t(d.size()));
    ASSERT_TRUE(channel.StopRecord(nullptr));
    // Read after the refused start as well, so this also shows that the attempt neither emptied
    // nor extended the first file.
    EXPECT_EQ(clips::readWholeFile(first), joined({&a, &b}));
    EXPECT_EQ(clips::readWholeFile(second), joined({&c, &d}));
}

// One path with its expected result; the name becomes part of the test's name.
struct StartCase
{
    const char* name;
    const char* relative; // below the test directory
    bool ok;
};

class StartRecordTest : public MediaTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(StartRecordTest, TheDirectoryIsMadeOneLevelDeep)
{
    const StartCase c = GetParam();
    CDecodeSoftChannel& channel = makeChannel(64);
    // The channel is never opened here: StartRecord does not need an open channel, unlike
    // StartPlayerRecord.
    EXPECT_EQ(channel.StartRecord(path(c.relative).c_str()), c.ok);
    EXPECT_EQ(channel.IsRecording(), c.ok);
}

// "window1" is one missing level and is made; "a/b" would need two and fails, and the same limit
// holds for .avi targets. The last row has ".avi" only in the directory part, which must not keep
// a plain recording from starting.
INSTANTIATE_TEST_SUITE_P(Paths, StartRecordTest,
                         ::testing::Values(StartCase{"ExistingDirectory", "plain.h264", true},
                                           StartCase{"NewDirectory", "window1/plain.h264", true},
                                           StartCase{"TwoNewLevels", "a/b/plain.h264", false},
                                           StartCase{"Avi", "window2/clip.avi", true},
                                           StartCase{"AviInAMissingTree", "c/d/clip.avi", false},
                                           StartCase{"AviInTheDirectoryName", "x.avi/clip.h264", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaTest, NothingIsWrittenForSuppressedOrEmptyInput)
{
    CDecodeSoftChannel& channel = makeChannel(65);
    ASSERT_TRUE(channel.open(kPlayerRecordOnly, kStreamModeRealTime));
    const std::string file = path("empty.h264");
    ASSERT_TRUE(channel.StartRecord(file.c_str()));
    const auto a = bytesOf(10, 1), b = bytesOf(10, 2);
    // Zero length, a null pointer and a negative length in turn. None may add bytes or disturb the
    // packets that follow.
    channel.InputData(0, a.data(), 0);
    channel.InputData(0, nullptr, 10);
    EXPECT_FALSE(channel.InputData(0, a.data(), -4));
    channel.InputData(0, a.data(), int32_t(a.size()));
    channel.InputData(0, b.data(), int32_t(b.size()));
    ASSERT_TRUE(channel.StopRecord(nullptr));
    EXPECT_EQ(clips::readWholeFile(file), joined({&a, &b}));
}

TEST_F(MediaTest, APlainFilePlayerRecordingNeedsAnOpenChannel)
{
    CDecodeSoftChannel& channel = makeChannel(66);
    const std::string file = path("player.dat");
    EXPECT_FALSE(channel.StartPlayerRecord(file.c_str(), 0));
    ASSERT_TRUE(channel.open(kPlayerPlainFile, kStreamModeRealTime));
    ASSERT_TRUE(channel.StartPlayerRecord(file.c_str(), 0));
    // A second start while recording succeeds and replaces the first, whereas StartRecord ends the
    // recording and returns false.
    ASSERT_TRUE(channel.StartPlayerRecord(file.c_str(), 0)); // the first file is closed, not leaked
    EXPECT_TRUE(channel.StopPlayerRecord());
    // Stopping twice is no error here, while a second StopRecord returns false.
    EXPECT_TRUE(channel.StopPlayerRecord());
    struct stat st
    {
    };
    // Nothing was fed, so only the existence of the file is checked.
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
}

TEST_F(MediaTest, AnOwnProtocolPlayerRecordingHoldsTheFedStream)
{
    CDecodeSoftChannel& channel = makeChannel(67);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    const std::string file = path("dunmo-record.dat");
    ASSERT_TRUE(channel.StartPlayerRecord(file.c_str(), 0));
    const auto packets = packetsFor(kPlayerOwnProtocol, subClip(), 4);
    ASSERT_TRUE(feed(channel, packets));
    ASSERT_TRUE(channel.StopPlayerRecord());
    // The player recording holds all four packets too, with nothing left behind at the stop.
    EXPECT_EQ(clips::readWholeFile(file), joined({&packets[0], &packets[1], &packets[2], &packets[3]}));
}

} // namespace
} // namespace pelko::test
