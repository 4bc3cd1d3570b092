// Local recordings of own-protocol streams as AVI files: what standard players read from them,
// the header and index the writer lays out, A-law audio, the index side file, and the H.265
// stream that cannot go into the AVI file and is recorded raw instead. Also the private frame
// headers that the frame-header exports write.
#include "AviProbe.h"
#include "IndexFrames.h"
#include "MediaFixture.h"
#include "PelkoClient.h"
#include "core/media/AviWriter.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::test {
namespace {

using pelko::media::AviFrameInfo;
using pelko::media::CAviWriter;

// Reads four bytes, lowest first, with no bounds check, so a test must first assert that the file
// is long enough to hold at + 3.
uint32_t le32At(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The operands are widened to int before the shift and the sum is narrowed back, so bytes 0x80
// 0x3E give 0x3E80, which is 16000. Like le32At it needs both bytes to exist.
uint16_t le16At(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// Builds the string from a pointer and a length of 4, so a zero byte in the code does not end it
// early. It has no range check: at + 4 must not pass the end of b.
std::string codeAt(const std::vector<uint8_t>& b, size_t at)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// stat() follows symbolic links, so a link whose target is gone counts as not existing.
bool exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

// The packets back to back with nothing between them. This is the exact content expected of a raw
// recording, so comparing against it also shows that the private headers were kept.
std::vector<uint8_t> joinedAll(const std::vector<std::vector<uint8_t>>& packets)
{
    std::vector<uint8_t> out;
    for (const auto& p : packets)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Loaded on first use and kept for the life of the process, so references and pointers into the
// clip stay valid across tests.
const clips::Clip& h265Clip()
{
    static const clips::Clip clip = clips::loadClip(clipsDir(), "sub-352x288.h265", kSubWidth, kSubHeight);
    return clip;
}

// The own-protocol packets of a clip with the given frame rate in their key headers.
std::vector<std::vector<uint8_t>> ownPackets(const clips::Clip& clip, size_t count, int frameRate = 25)
{
    // A count above the clip's length gives just the packets there are. Expectations are therefore
    // better taken from packets.size() than from the count asked for.
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < count && i < clip.packets.size(); ++i)
        out.push_back(clips::withPrivateHeader(clip.packets[i], clip.width, clip.height, frameRate));
    return out;
}

// Runs packets through a real channel instead of calling the writer directly, so the choice
// between AVI and raw output is tested along with the file. The channel stays in m_channels after
// record() returns, which lets a test still ask it for its finished path.
class AviRecording : public MediaTest
{
protected:
    // Records the packets through an own-protocol channel into path; true when a file was closed.
    bool record(const std::string& file, const std::vector<std::vector<uint8_t>>& packets,
                int* wasH265 = nullptr)
    {
        // The port is worked out before the channel is added to the list, so the first recording
        // of a test uses 70 and a second one 71.
        CDecodeSoftChannel& channel = makeChannel(70 + int(m_channels.size()));
        // A recording makes its file new: the one an earlier case left under the name goes first.
        ::unlink(file.c_str());
        // The channel has to be opened with its player kind before recording starts. The || stops
        // at the first failure, so StartRecord is not tried on a channel that did not open.
        if (!channel.open(kPlayerOwnProtocol, kStreamModeRealTime) || !channel.StartRecord(file.c_str()))
            return false;
        if (!channel.IsRecording())
            return false;
        // The result of InputData is left aside on purpose: some cases feed damaged or undecodable
        // input, and what counts is the file that comes out.
        for (const auto& p : packets)
            channel.InputData(0, p.data(), int32_t(p.size()));
        // wasH265 may be null; callers that pass it learn whether the stream turned out to be
        // H.265.
        return channel.StopRecord(wasH265);
    }
};

TEST_F(AviRecording, StandardPlayersReadTheRecordedClip)
{
    const auto packets = ownPackets(subClip(), subClip().packets.size());
    const std::string file = path("avi/clip.avi");
    // Starts at a value that is neither yes nor no, so the 0 expected below proves that StopRecord
    // wrote the answer.
    int wasH265 = -1;
    ASSERT_TRUE(record(file, packets, &wasH265));
    EXPECT_EQ(wasH265, 0);

    const AviProbe probe = probeAvi(file);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.width, kSubWidth);
    EXPECT_EQ(probe.height, kSubHeight);
    EXPECT_DOUBLE_EQ(probe.frameRate, 25.0);
    // Equal counts mean that no picture was held back, which works because the clip begins with a
    // key picture. A clip that began with another picture would lose its first packets here.
    EXPECT_EQ(probe.videoPackets, int(packets.size()));
    EXPECT_EQ(probe.decodedPictures, int(packets.size()));
    size_t keys = 0;
    for (const auto& p : subClip().packets)
        keys += p.key ? 1 : 0;
    EXPECT_EQ(probe.keyPackets, int(keys));
    EXPECT_TRUE(probe.audioCodec.empty());
    EXPECT_TRUE(probe.complaints.empty()) << probe.complaints.front();
    // The index side file is a working file of the writer and must not remain beside a finished
    // recording.
    EXPECT_FALSE(exists(file + ".idx"));
}

TEST_F(AviRecording, TheHeaderAndIndexSayWhatTheFileHolds)
{
    constexpr size_t kCount = 30;
    const auto packets = ownPackets(subClip(), kCount);
    const std::string file = path("layout.avi");
    ASSERT_TRUE(record(file, packets));
    const std::vector<uint8_t> b = clips::readWholeFile(file);
    ASSERT_GT(b.size(), CAviWriter::kHeaderSize + 24);

    // An index entry takes 16 bytes: code, flags, offset and size, four bytes each. Thirty chunks
    // give 480 bytes.
    const uint32_t indexBytes = kCount * 16;
    // Found by counting back from the end of the file: 16 closing zero bytes, the 480 index bytes,
    // then the 8-byte head of the index. The sizes in the header are then checked against a
    // position that was not read from them.
    const size_t dataEnd = b.size() - 16 - indexBytes - 8; // before "idx1"
    EXPECT_EQ(codeAt(b, 0), "RIFF");
    // A RIFF size counts what follows the first 8 bytes. That is dataEnd - 8 for the front part,
    // plus 8 for the index head, plus the entries, so the two eights cancel. The 16 zero bytes at
    // the end are not counted.
    EXPECT_EQ(le32At(b, 4), dataEnd + indexBytes);
    EXPECT_EQ(codeAt(b, 8), "AVI ");
    // The header list's content starts at 20 and is 192 bytes long, so it ends at 212, exactly
    // where the filler chunk is expected below.
    EXPECT_EQ(le32At(b, 16), 192u);
    EXPECT_EQ(le32At(b, 32), 40000u); // microseconds per frame
    EXPECT_EQ(le32At(b, 44), 0x910u); // flags
    EXPECT_EQ(le32At(b, 48), kCount); // total frames
    EXPECT_EQ(le32At(b, 56), 1u);     // streams
    EXPECT_EQ(le32At(b, 64), uint32_t(kSubWidth));
    EXPECT_EQ(le32At(b, 68), uint32_t(kSubHeight));
    EXPECT_EQ(codeAt(b, 108), "vids");
    EXPECT_EQ(codeAt(b, 112), "H264");
    EXPECT_EQ(le32At(b, 140), kCount); // stream length
    EXPECT_EQ(codeAt(b, 188), "H264"); // compression
    EXPECT_EQ(codeAt(b, 212), "JUNK");
    // The filler's data starts at 220, and 220 + 1816 = 2036, where the data list begins. Whatever
    // changes the header's length must change the filler by the same amount, or the first chunk no
    // longer lies at 2048.
    EXPECT_EQ(le32At(b, 216), 1816u);
    EXPECT_EQ(codeAt(b, 2036), "LIST");
    // The list's size counts from its "movi" code at 2044 up to the index, pad bytes included.
    EXPECT_EQ(le32At(b, 2040), dataEnd - 2044);
    EXPECT_EQ(codeAt(b, 2044), "movi");
    // RIFF chunks start on even offsets, so the index must too.
    EXPECT_EQ(dataEnd % 2, 0u);

    // The first chunk is the key picture: its clock word in front of the picture.
    EXPECT_EQ(codeAt(b, 2048), "00dc");
    // The key packet loses its 16-byte private header and gains 8 bytes in front: four fixed bytes
    // at 2056 and, at 2060, the four bytes from offset 8 of that header. The picture itself
    // therefore starts at 2064.
    const uint32_t firstSize = le32At(b, 2052);
    EXPECT_EQ(firstSize, packets[0].size() - 16 + 8);
    const std::vector<uint8_t> lead(b.begin() + 2056, b.begin() + 2060);
    EXPECT_EQ(lead, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0xFD}));
    EXPECT_EQ(le32At(b, 2060), le32At(packets[0], 8));
    EXPECT_TRUE(std::equal(packets[0].begin() + 16, packets[0].end(), b.begin() + 2064));

    // idx1: one entry per chunk in write order, offsets counted from "movi".
    EXPECT_EQ(codeAt(b, dataEnd), "idx1");
    EXPECT_EQ(le32At(b, dataEnd + 4), indexBytes);
    // Offsets count from the "movi" code at 2044, so the first chunk, at 2048, has offset 4.
    uint32_t offset = 4;
    for (size_t n = 0; n < kCount; ++n) {
        const size_t entry = dataEnd + 8 + n * 16;
        // A key picture trades its 16-byte header for the 8-byte clock word. Another picture just
        // loses its 8-byte header and gets no clock word.
        const size_t payload =
            packets[n].size() - (subClip().packets[n].key ? 16 : 8) + (subClip().packets[n].key ? 8 : 0);
        EXPECT_EQ(codeAt(b, entry), "00dc");
        EXPECT_EQ(le32At(b, entry + 4), subClip().packets[n].key ? 0x10u : 0u) << n;
        EXPECT_EQ(le32At(b, entry + 8), offset) << n;
        EXPECT_EQ(le32At(b, entry + 12), payload) << n;
        EXPECT_EQ(codeAt(b, 2044 + offset), "00dc") << n;
        // The size stored in the entry leaves the pad byte out, but the next offset has to include
        // it. A payload of 17 moves the offset on by 17 + 8 + 1 = 26, a payload of 10 by 18.
        offset += uint32_t(payload) + 8 + uint32_t(payload & 1); // an odd chunk's pad byte
    }
    EXPECT_EQ(std::vector<uint8_t>(b.end() - 16, b.end()), std::vector<uint8_t>(16, 0));
}

// The two expected values do not come from one formula. For 30 pictures a second the stream rate
// is 29970 over a scale of 1000, that is 29.97, while the frame time is 1000000 / 30 = 33333 and
// not the 33367 that 29.97 would give.
struct RateCase
{
    int fps;
    uint32_t rate;
    uint32_t microseconds;
};

class AviRateTest : public AviRecording, public ::testing::WithParamInterface<RateCase>
{
};

TEST_P(AviRateTest, TheStreamRateFollowsTheKeyHeader)
{
    const RateCase c = GetParam();
    const std::string file = path("rate-" + std::to_string(c.fps) + ".avi");
    // Three packets are enough, since the rate comes from the header of the key picture in front.
    // The rate is part of the file name, so the cases do not overwrite one another's files.
    ASSERT_TRUE(record(file, ownPackets(subClip(), 3, c.fps)));
    const std::vector<uint8_t> b = clips::readWholeFile(file);
    ASSERT_GT(b.size(), 200u);
    EXPECT_EQ(le32At(b, 32), c.microseconds);
    // The scale under the rate: the stream's pictures per second are the value at 132 divided by
    // this one.
    EXPECT_EQ(le32At(b, 128), 1000u);
    EXPECT_EQ(le32At(b, 132), c.rate);
}

INSTANTIATE_TEST_SUITE_P(Rates, AviRateTest,
                         ::testing::Values(RateCase{25, 25000, 40000}, RateCase{30, 29970, 33333},
                                           RateCase{12, 12000, 83333}),
                         [](const auto& info) { return "Fps" + std::to_string(info.param.fps); });

TEST_F(AviRecording, PicturesBeforeTheFirstKeyPictureAreLeftOut)
{
    // The stream joins after its first key picture: the file starts at the second one.
    auto packets = ownPackets(subClip(), 60);
    // From here packets[i] belongs to clip packet i + 1, which is why the search below looks at
    // skipped + 1.
    packets.erase(packets.begin());
    // Counts the pictures in front of the next key picture. Were that clip packet 25, skipped
    // would be 24, and 59 - 24 = 35 pictures would be expected in the file. The loop has no end
    // check and relies on the clip holding a second key picture.
    size_t skipped = 0;
    while (!subClip().packets[skipped + 1].key)
        ++skipped;
    // With two key pictures in a row nothing would be left out, and the test would prove nothing.
    ASSERT_GT(skipped, 0u);
    const std::string file = path("joined.avi");
    ASSERT_TRUE(record(file, packets));
    const AviProbe probe = probeAvi(file);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.videoPackets, int(packets.size() - skipped));
    EXPECT_EQ(probe.decodedPictures, probe.videoPackets);
    EXPECT_TRUE(probe.complaints.empty()) << probe.complaints.front();
}

TEST_F(AviRecording, LostBytesHoldThePicturesBackUntilTheNextKeyPicture)
{
    auto packets = ownPackets(subClip(), 60);
    // The fifth packet arrives cut short: what follows it waits for a key picture.
    packets[4].resize(packets[4].size() / 2);
    // The search starts behind the damaged packet 4. It needs a further key picture in the clip,
    // and the expectation below needs it among the packets fed.
    size_t nextKey = 5;
    while (!subClip().packets[nextKey].key)
        ++nextKey;
    const std::string file = path("lost.avi");
    ASSERT_TRUE(record(file, packets));
    const AviProbe probe = probeAvi(file);
    ASSERT_TRUE(probe.opened);
    // Packets 0 to 3 are kept, then those from nextKey on. With 60 packets and a key picture at
    // 25, that is 4 + 35 = 39.
    EXPECT_EQ(probe.videoPackets, int(4 + packets.size() - nextKey));
    EXPECT_EQ(probe.decodedPictures, probe.videoPackets);
    EXPECT_TRUE(probe.complaints.empty()) << probe.complaints.front();
}

TEST_F(AviRecording, ALawAudioBecomesASixteenBitPcmStream)
{
    // 320 samples, and since 13 is odd the first 256 of them run through every byte value once.
    // The whole A-law table passes through the recording.
    std::vector<uint8_t> alaw(320);
    for (size_t n = 0; n < alaw.size(); ++n)
        alaw[n] = uint8_t(n * 13);
    std::vector<std::vector<uint8_t>> packets;
    // The packets come from a temporary that lives as long as the loop, so they can be moved out
    // instead of copied.
    for (auto& p : ownPackets(subClip(), 50)) {
        packets.push_back(std::move(p));
        packets.push_back(clips::privateAudioFrame(alaw));
    }
    // A block longer than one chunk is cut to 1024 samples.
    packets.push_back(clips::privateAudioFrame(std::vector<uint8_t>(1500, 0xD5)));
    const std::string file = path("audio.avi");
    ASSERT_TRUE(record(file, packets));

    const std::vector<uint8_t> b = clips::readWholeFile(file);
    ASSERT_GT(b.size(), 400u);
    // The audio stream adds 100 bytes to the header list: 192 becomes 292, and the list ends at
    // 312 instead of 212.
    EXPECT_EQ(le32At(b, 16), 292u);
    EXPECT_EQ(le32At(b, 56), 2u);
    EXPECT_EQ(codeAt(b, 232), "auds");
    EXPECT_EQ(le16At(b, 296), 1);      // PCM
    EXPECT_EQ(le16At(b, 298), 1);      // mono
    EXPECT_EQ(le32At(b, 300), 8000u);  // samples per second
    EXPECT_EQ(le32At(b, 304), 16000u); // bytes per second of 16-bit samples
    EXPECT_EQ(le16At(b, 308), 2);      // block align
    EXPECT_EQ(le16At(b, 310), 16);
    EXPECT_EQ(codeAt(b, 312), "JUNK");
    // The filler shrinks by the same 100 bytes: 320 + 1716 = 2036, so the data list stays where it
    // is without audio.
    EXPECT_EQ(le32At(b, 316), 1716u);

    const AviProbe probe = probeAvi(file);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.videoPackets, 50);
    EXPECT_EQ(probe.decodedPictures, 50);
    EXPECT_EQ(probe.audioCodec, "pcm_s16le");
    EXPECT_EQ(probe.audioRate, 8000);
    // Each of the 50 blocks has 320 samples of two bytes, which makes 640. The long block is cut
    // to 1024 samples, which makes 2048 bytes, for a total of 34048.
    EXPECT_EQ(probe.audioBytes, 50 * 640 + 2048);
    EXPECT_TRUE(probe.complaints.empty()) << probe.complaints.front();
}

TEST(AlawExpansion, FollowsTheG711Table)
{
    // Three pairs that differ in their top bit alone, which is the sign in A-law: set means
    // positive. The pairs cover the smallest magnitude, 8, the largest, 32256, and one in between.
    const uint8_t in[] = {0x55, 0xD5, 0x2A, 0xAA, 0x00, 0x80};
    int16_t out[6] = {};
    int bytes = 0;
    EXPECT_EQ(pelko::media::alawToPcm16(in, out, 6, &bytes), 1);
    EXPECT_EQ(bytes, 12);
    EXPECT_EQ(out[0], -8);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[2], -32256);
    EXPECT_EQ(out[3], 32256);
    EXPECT_EQ(out[4], -5504);
    EXPECT_EQ(out[5], 5504);
}

// Calls the writer directly with tiny frames, since what matters is the number of chunks and not
// their content. One more chunk than fits in memory shows both halves of the index being joined at
// the close.
TEST_F(AviRecording, TheIndexSpillsToItsSideFileEveryThirtyThousandChunks)
{
    const std::string file = path("long.avi");
    CAviWriter* writer = CAviWriter::open(file.c_str());
    ASSERT_NE(writer, nullptr);
    const IndexFrames frames;
    ASSERT_EQ(frames.writeKey(writer), 0);
    // Counts from 1 because the key picture has already taken an entry. After the loop the index
    // is exactly full.
    for (size_t n = 1; n < CAviWriter::kIndexEntries; ++n)
        ASSERT_EQ(frames.writeOther(writer), 0);
    struct stat st
    {
    };
    // Must be looked at before close(), which puts the side file's entries into the recording and
    // removes it. 480000 bytes are 30000 entries of 16.
    ASSERT_EQ(::stat((file + ".idx").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 480000);
    ASSERT_EQ(frames.writeOther(writer), 0);
    ASSERT_EQ(CAviWriter::close(writer), 0);
    EXPECT_FALSE(exists(file + ".idx"));

    const std::vector<uint8_t> b = clips::readWholeFile(file);
    const uint32_t entries = CAviWriter::kIndexEntries + 1;
    // The same count back from the end as in the layout test, here with 30001 entries.
    const size_t dataEnd = b.size() - 16 - entries * 16 - 8;
    ASSERT_EQ(codeAt(b, dataEnd), "idx1");
    EXPECT_EQ(le32At(b, dataEnd + 4), entries * 16);
    // The side file's entries come first, then the one kept in memory.
    const size_t first = dataEnd + 8;
    EXPECT_EQ(le32At(b, first + 4), 0x10u);
    // The first offset must still be 4 after the trip through the side file.
    EXPECT_EQ(le32At(b, first + 8), 4u);
    EXPECT_EQ(le32At(b, first + 12), 17u);
    // The one entry written after the spill. Between it and the key picture lie 29999 chunks of 10
    // + 8 bytes, so its offset is 4 + 26 + 29999 * 18 = 540012.
    const size_t last = first + size_t(entries - 1) * 16;
    EXPECT_EQ(le32At(b, last + 4), 0u);
    // The key picture's 17 bytes take 26 with the chunk head and the pad byte.
    EXPECT_EQ(le32At(b, last + 8), 4u + 26u + (entries - 2) * 18u);
    EXPECT_EQ(le32At(b, last + 12), 10u);
    EXPECT_EQ(le32At(b, 48), entries);
}

TEST_F(AviRecording, AnOddDataPartGetsItsPadByte)
{
    const std::string file = path("odd.avi");
    CAviWriter* writer = CAviWriter::open(file.c_str());
    ASSERT_NE(writer, nullptr);
    AviFrameInfo key;
    key.type = pelko::media::kAviFrameVideo;
    // Eleven picture bytes and the 8-byte clock word make a chunk of 19 bytes, an odd size as the
    // case needs.
    const std::vector<uint8_t> keyFrame =
        clips::withPrivateHeader({std::vector<uint8_t>(11, 0x33), true}, 352, 288);
    ASSERT_EQ(CAviWriter::writeFrame(writer, keyFrame.data(), int(keyFrame.size()), key), 0);
    ASSERT_EQ(CAviWriter::close(writer), 0);
    const std::vector<uint8_t> b = clips::readWholeFile(file);
    // 2048 + chunk head 8 + 8 + 11 = 2075, padded to 2076.
    ASSERT_EQ(b.size(), 2076u + 8 + 16 + 16);
    EXPECT_EQ(b[2075], 0);
    EXPECT_EQ(codeAt(b, 2076), "idx1");
    // 2076 - 8 bytes in front of the index, 8 for its head and 16 for its one entry: 2092. The pad
    // byte counts here, as it does in the list size below, which is 4 + 8 + 19 + 1 = 32.
    EXPECT_EQ(le32At(b, 4), 2076u + 16);
    EXPECT_EQ(le32At(b, 2040), 2076u - 2044);
}

// A recording can be stopped before a key picture has come. The refused writes must leave no
// trace, and close() must report that there is no playable file.
TEST_F(AviRecording, WithoutAKeyPictureNothingIsWrittenAndNoHeaderMade)
{
    const std::string file = path("nokey.avi");
    CAviWriter* writer = CAviWriter::open(file.c_str());
    ASSERT_NE(writer, nullptr);
    AviFrameInfo other;
    other.type = pelko::media::kAviFrameVideo;
    other.subType = 1;
    const std::vector<uint8_t> frame =
        clips::withPrivateHeader({std::vector<uint8_t>(40, 0x22), false}, 352, 288);
    EXPECT_EQ(CAviWriter::writeFrame(writer, frame.data(), int(frame.size()), other), -1);
    EXPECT_EQ(CAviWriter::writeFrame(writer, frame.data(), 16, other), -1);
    EXPECT_EQ(CAviWriter::writeFrame(nullptr, frame.data(), int(frame.size()), other), -1);
    EXPECT_EQ(CAviWriter::close(writer), -1);
    EXPECT_EQ(CAviWriter::close(nullptr), -1);
    // What remains is the block reserved for the header, still zero, because the close fills it in
    // for a recording that holds pictures.
    EXPECT_EQ(clips::readWholeFile(file), std::vector<uint8_t>(CAviWriter::kHeaderSize, 0));
}

TEST_F(AviRecording, AnH265StreamIsRecordedRawUnderTheH265Name)
{
    const auto packets = ownPackets(h265Clip(), 40);
    const std::string file = path("hevc/cam.avi");
    int wasH265 = -1;
    ASSERT_TRUE(record(file, packets, &wasH265));
    EXPECT_EQ(wasH265, 1);
    EXPECT_FALSE(exists(file));
    // The raw file takes the name with its ending changed to .h265 and holds the packets as they
    // came in, private headers included.
    EXPECT_EQ(clips::readWholeFile(path("hevc/cam.h265")), joinedAll(packets));
    // The finished path stands for an AVI file. This stream never gave one, so the path is empty
    // although the recording succeeded.
    EXPECT_EQ(m_channels.back()->takeFinishedRecordPath(), "");
}

TEST_F(AviRecording, AStreamTurningH265KeepsTheAviFileItHadWritten)
{
    const auto before = ownPackets(subClip(), 30);
    const auto after = ownPackets(h265Clip(), 30);
    // H.264 first and H.265 behind it in one recording, so the change comes when the AVI file
    // already holds 30 pictures.
    std::vector<std::vector<uint8_t>> packets = before;
    packets.insert(packets.end(), after.begin(), after.end());
    const std::string file = path("switch.avi");
    int wasH265 = -1;
    ASSERT_TRUE(record(file, packets, &wasH265));
    EXPECT_EQ(wasH265, 1);
    EXPECT_EQ(m_channels.back()->takeFinishedRecordPath(), file);
    // Taking the path clears it, so a caller is told of a finished file once.
    EXPECT_EQ(m_channels.back()->takeFinishedRecordPath(), "");

    const AviProbe probe = probeAvi(file);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.videoPackets, 30);
    EXPECT_EQ(probe.decodedPictures, 30);
    EXPECT_TRUE(probe.complaints.empty()) << probe.complaints.front();
    // The raw file starts with the first H.265 packet; the pictures already in the AVI file are
    // not repeated in it.
    EXPECT_EQ(clips::readWholeFile(path("switch.h265")), joinedAll(after));
}

TEST_F(AviRecording, AFileNamedH264OfAnOwnProtocolStreamIsRaw)
{
    const auto packets = ownPackets(subClip(), 5);
    const std::string file = path("own.h264");
    ASSERT_TRUE(record(file, packets));
    EXPECT_EQ(clips::readWholeFile(file), joinedAll(packets));
}

// ---- Private frame headers ----

Pelko_FrameInfo frameInfo(const std::vector<uint8_t>& data, int rate, int width, int height)
{
    // The struct keeps a bare pointer into data, so the vector passed in must outlive it. The
    // memset gives the fields not set below a known value.
    Pelko_FrameInfo f;
    std::memset(&f, 0, sizeof f);
    f.Data = data.data();
    f.Year = 16;
    f.Month = 1;
    f.Day = 2;
    f.Hour = 3;
    f.Minute = 4;
    f.Second = 5;
    f.FrameRate = rate;
    f.Width = uint16_t(width);
    f.Height = uint16_t(height);
    return f;
}

// One call of the header writers and the bytes expected in front of the data. An empty header
// means that the type gets the data alone.
struct HeaderCase
{
    const char* name;
    int type;
    int length;
    int rate;
    int width;
    int height;
    std::vector<uint8_t> header;
};

class PrivateHeaderTest : public MediaTest, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(PrivateHeaderTest, BothWritersPutTheSameBytesInFrontOfTheData)
{
    const HeaderCase c = GetParam();
    std::vector<uint8_t> data(size_t(c.length));
    for (size_t n = 0; n < data.size(); ++n)
        data[n] = uint8_t(n * 31 + 7);
    const Pelko_FrameInfo frame = frameInfo(data, c.rate, c.width, c.height);
    std::vector<uint8_t> expected = c.header;
    expected.insert(expected.end(), data.begin(), data.end());

    // Four bytes more than the frame needs, filled with a marker value, so that a write past the
    // end shows.
    std::vector<uint8_t> buffer(expected.size() + 4, 0xEE);
    EXPECT_EQ(AddPrivateHead1(&frame, buffer.data(), c.type, c.length), 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + long(expected.size())), expected);
    EXPECT_EQ(buffer[expected.size()], 0xEE); // nothing past the frame

    const std::string file = path(std::string("head-") + c.name + ".bin");
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(AddPrivateHead(&frame, c.type, c.length, f), 1);
    // Closing flushes the stream, so this has to come before the file is read back. The writer
    // leaves the FILE open for its caller.
    std::fclose(f);
    EXPECT_EQ(clips::readWholeFile(file), expected);
}

// Worked through for KeyFrame: rate 25 is 0x19, 1920 / 8 is 0xF0, 1080 / 8 is 0x87, and the length
// 1000 is E8 03. In Spills the carries add up: 281 leaves 0x19 and carries 1, width 257 + 1 leaves
// 0x02 and carries 1, height 258 + 1 leaves 0x03 and its carry is dropped.
INSTANTIATE_TEST_SUITE_P(
    Vectors, PrivateHeaderTest,
    ::testing::Values(
        HeaderCase{
            "KeyFrame",
            0,
            1000,
            25,
            1920,
            1080,
            {0x00, 0x00, 0x01, 0xFC, 0x02, 0x19, 0xF0, 0x87, 0x05, 0x31, 0x44, 0x00, 0xE8, 0x03, 0x00, 0x00}},
        HeaderCase{"Frame", 1, 300, 25, 1920, 1080, {0x00, 0x00, 0x01, 0xFD, 0x2C, 0x01, 0x00, 0x00}},
        HeaderCase{"Audio", 2, 320, 25, 1920, 1080, {0x00, 0x00, 0x01, 0xFA, 0x0E, 0x02, 0x40, 0x01}},
        HeaderCase{"NoHeader", 3, 5, 25, 1920, 1080, {}},
        // A rate above 255 runs into the width byte, a width of 2048 or more into the height
        // byte; a height of 2048 or more loses its high bits.
        HeaderCase{"Spills",
                   0,
                   2,
                   256 + 25,
                   2048 + 8,
                   2048 + 16,
                   {0x00, 0x00, 0x01, 0xFC, 0x02, 0x19, 0x02, 0x03, 0x05, 0x31, 0x44, 0x00, 0x02, 0x00, 0x00,
                    0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two different refusals: -2 when there is nowhere to write, and -1 when the frame, its length or
// its data cannot be used.
TEST_F(MediaTest, FrameHeaderWritersRefuseWhatTheyCannotWrite)
{
    const std::vector<uint8_t> data(8, 1);
    const Pelko_FrameInfo frame = frameInfo(data, 25, 352, 288);
    EXPECT_EQ(AddPrivateHead(&frame, 0, 8, nullptr), -2);
    EXPECT_EQ(AddPrivateHead1(&frame, nullptr, 0, 8), -2);
    uint8_t out[32] = {};
    EXPECT_EQ(AddPrivateHead1(nullptr, out, 0, 8), -1);
    EXPECT_EQ(AddPrivateHead1(&frame, out, 1, -1), -1);
    Pelko_FrameInfo noData = frame;
    noData.Data = nullptr;
    EXPECT_EQ(AddPrivateHead1(&noData, out, 1, 8), -1);
    EXPECT_EQ(AddPrivateHead1(&noData, out, 1, 0), 1); // a header alone needs no data
    // Shows that the accepted call really wrote the header of a type 1 frame.
    EXPECT_EQ(out[3], 0xFD);
}

} // namespace
} // namespace pelko::test

namespace pelko::test {
namespace {

// The reading above would pass vacuously if FFmpeg's complaints did not reach it: a file whose
// pictures were damaged must be complained about.
TEST_F(AviRecording, TheProbeHearsFfmpegComplain)
{
    const std::string file = path("damaged.avi");
    ASSERT_TRUE(record(file, ownPackets(subClip(), 10)));
    std::vector<uint8_t> b = clips::readWholeFile(file);
    // Overwrite the middle of the key picture's data (its parameter sets stay).
    for (size_t n = 2048 + 200; n < 2048 + 2000 && n < b.size(); ++n)
        b[n] = uint8_t(n * 151);
    // Written back at its old length, so the file differs from a good recording in the overwritten
    // bytes and not in its size.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    EXPECT_FALSE(probeAvi(file).complaints.empty());
}

} // namespace
} // namespace pelko::test

namespace pelko::test {
namespace {

// A raw recording converted by the export plays in FFmpeg with every picture of the source.
TEST_F(AviRecording, AConvertedRecordingHoldsEveryPictureOfTheSource)
{
    const auto packets = ownPackets(subClip(), subClip().packets.size());
    // The .h264 ending makes record() store the stream raw, which is the input the conversion
    // expects.
    const std::string source = path("convert/source.h264");
    ASSERT_TRUE(record(source, packets));
    const std::string target = path("convert/target.avi");
    EXPECT_EQ(Pelko_Client_ChangedRecordFormatFromH264ToAVI(QString::fromStdString(source),
                                                            QString::fromStdString(target)),
              1);
    const AviProbe probe = probeAvi(target);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.decodedPictures, int(packets.size()));
    EXPECT_TRUE(probe.complaints.empty()) << probe.complaints.front();

    // Files that cannot be converted are reported as such, and no target is left: a source that
    // is not there, and an H.265 stream (AVI players expect H.264).
    const std::string none = path("convert/none.avi");
    // Both failures must give the error code and also leave no target behind, since a leftover
    // file would look like a finished recording.
    EXPECT_EQ(Pelko_Client_ChangedRecordFormatFromH264ToAVI(
                  QString::fromStdString(path("convert/missing.h264")), QString::fromStdString(none)),
              PELKO_CLIENT_ERROR_UNKNOWN);
    EXPECT_FALSE(exists(none));
    const std::string h265 = path("convert/h265.avi");
    EXPECT_EQ(Pelko_Client_ChangedRecordFormatFromH264ToAVI(
                  QString::fromStdString(clipsDir() + "/sub-352x288.h265"), QString::fromStdString(h265)),
              PELKO_CLIENT_ERROR_UNKNOWN);
    EXPECT_FALSE(exists(h265));
}

TEST_F(AviRecording, AConversionOntoItsOwnSourceIsRefusedAndTheSourceKept)
{
    const std::string source = path("convert/self.h264");
    const std::string dir = path("convert");
    ASSERT_TRUE(record(source, ownPackets(subClip(), 30)));
    // Written raw (not .avi), so it is the stream the conversion reads.
    const std::vector<uint8_t> before = clips::readWholeFile(source);
    ASSERT_FALSE(before.empty());
    // A hard link has a path of its own but is the same file, so comparing names would not find it
    // out. Opening it for writing would empty the source.
    const std::string hardLink = path("convert/self-link.avi");
    const std::string symLink = path("convert/self-symlink.avi");
    ::unlink(hardLink.c_str());
    ::unlink(symLink.c_str());
    ASSERT_EQ(::link(source.c_str(), hardLink.c_str()), 0);
    ASSERT_EQ(::symlink(source.c_str(), symLink.c_str()), 0);
    // The same path, the same path spelt differently, both kinds of link, and an empty name.
    const std::string targets[] = {source, dir + "/./self.h264", hardLink, symLink, std::string()};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        EXPECT_EQ(Pelko_Client_ChangedRecordFormatFromH264ToAVI(QString::fromStdString(source),
                                                                QString::fromStdString(target)),
                  PELKO_CLIENT_ERROR_INVALID_PARAM);
        // The return code alone is not enough: a conversion that truncated its target before
        // refusing would already have destroyed the source.
        EXPECT_EQ(clips::readWholeFile(source), before);
    }
    EXPECT_EQ(Pelko_Client_ChangedRecordFormatFromH264ToAVI(QString(), QString::fromStdString(path("x.avi"))),
              PELKO_CLIENT_ERROR_INVALID_PARAM);
}

// A raw recording of a vendor's live stream holds the stream as the device sent it: it begins
// with whatever picture was on its way when the recording started, mostly one that depends on
// an earlier key picture.
class RawRecordingConversion : public AviRecording, public ::testing::WithParamInterface<int>
{
};

TEST_P(RawRecordingConversion, ARecordingStartedBetweenKeyPicturesConvertsFromItsFirstKeyPicture)
{
    const int kind = GetParam();
    const clips::Clip& clip = subClip();
    // The device loops its clip; the recording starts on the picture after the first key one.
    size_t start = 0;
    while (start < clip.packets.size() && !clip.packets[start].key)
        ++start;
    ++start;
    ASSERT_LT(start, clip.packets.size());
    ASSERT_FALSE(clip.packets[start].key);
    // Pointers into the clip, which lives as long as the process, so the packets are not copied.
    std::vector<const clips::Packet*> sent;
    for (size_t i = start; i < clip.packets.size(); ++i)
        sent.push_back(&clip.packets[i]);
    for (const clips::Packet& p : clip.packets)
        sent.push_back(&p);
    // The search ends at the latest in the second part, which holds the whole clip. With 100
    // packets and key pictures at 0 and 50, sent has 99 + 100 entries, firstKey is 49, and 150
    // pictures are expected.
    size_t firstKey = 0;
    while (!sent[firstKey]->key)
        ++firstKey;

    CDecodeSoftChannel& channel = makeChannel(80 + kind);
    ASSERT_TRUE(channel.open(kind, kStreamModeRealTime));
    const std::string source = path("convert/raw-" + std::to_string(kind) + ".h264");
    ::unlink(source.c_str());
    ASSERT_TRUE(channel.StartRecord(source.c_str()));
    // The packets go in without a private header, unlike those that ownPackets() makes.
    for (const clips::Packet* p : sent)
        channel.InputData(0, p->data.data(), int32_t(p->data.size()));
    ASSERT_TRUE(channel.StopRecord(nullptr));

    const std::string target = path("convert/raw-" + std::to_string(kind) + ".avi");
    ASSERT_EQ(Pelko_Client_ChangedRecordFormatFromH264ToAVI(QString::fromStdString(source),
                                                            QString::fromStdString(target)),
              PELKO_CLIENT_SUCCESS);
    const AviProbe probe = probeAvi(target);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.width, kSubWidth);
    EXPECT_EQ(probe.height, kSubHeight);
    // The pictures in front of the first key picture are left out of the AVI file, since no player
    // could decode them without the one they depend on.
    EXPECT_EQ(probe.videoPackets, int(sent.size() - firstKey));
    EXPECT_EQ(probe.decodedPictures, int(sent.size() - firstKey));
    EXPECT_TRUE(probe.complaints.empty()) << probe.complaints.front();
}

INSTANTIATE_TEST_SUITE_P(VendorStreams, RawRecordingConversion,
                         ::testing::Values(int(kPlayerOnvif), int(kPlayerHikvision), int(kPlayerDahua)),
                         [](const auto& info) {
                             // A kind added to the values above needs its own case here: it would
                             // otherwise also be named Dahua, and GoogleTest requires the names
                             // within a suite to differ.
                             switch (info.param) {
                             case kPlayerOnvif:
                                 return std::string("Onvif");
                             case kPlayerHikvision:
                                 return std::string("Hikvision");
                             default:
                                 return std::string("Dahua");
                             }
                         });

} // namespace
} // namespace pelko::test
