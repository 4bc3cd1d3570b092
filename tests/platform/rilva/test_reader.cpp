// The stream reader: frames cut out of an own-protocol stream however its packets are cut, the
// codec read from the pictures themselves, and frames after lost bytes marked as not whole.
#include "platform/rilva/Rilva.h"
#include "tests/core/media/ClipPackets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pelko::clips::Clip;

// The tests build a byte stream from recorded clips and compare what the reader hands back with
// what went in. clip() supplies the packets, framed() puts the private header before each one, and
// joined() turns them into one stream. Reader::feed() pushes that stream through one reader handle
// in pieces and collects the frames. Because the expected frames are kept, a test can shorten one
// or insert bytes and still know exactly what should come out.
const Clip& clip(const char* name)
{
    // Both clips are loaded on the first call, whichever is asked for, and then shared by all
    // tests. Any name other than "h265" gives the H.264 clip.
    static const Clip h264 = pelko::clips::loadClip(std::string(PELKO_SOURCE_DIR) + "/platform/devsim/clips",
                                                    "sub-352x288.h264", 352, 288);
    static const Clip h265 = pelko::clips::loadClip(std::string(PELKO_SOURCE_DIR) + "/platform/devsim/clips",
                                                    "sub-352x288.h265", 352, 288);
    return std::string(name) == "h265" ? h265 : h264;
}

struct Seen
{
    std::vector<uint8_t> bytes; // the frame as handed out
    // Its data pointer still leads to wherever the reader put the frame, so tests compare the copy
    // in bytes.
    RilvaFrameInfo info;
};

class Reader : public ::testing::Test
{
protected:
    // A failed creation gives handle 0, which TearDown notices because releasing 0 does not answer
    // 1.
    void SetUp() override { m_reader = Rilva_Create(1024000); }
    void TearDown() override { EXPECT_EQ(Rilva_Release(m_reader), 1); }

    // Feeds the stream in pieces of `step` bytes and takes every frame it gives.
    std::vector<Seen> feed(const std::vector<uint8_t>& stream, size_t step)
    {
        std::vector<Seen> out;
        // step must not be 0, or the loop never advances. The last piece may be shorter.
        for (size_t at = 0; at < stream.size(); at += step) {
            const size_t n = std::min(step, stream.size() - at);
            EXPECT_EQ(Rilva_InputData(m_reader, stream.data() + at, int32_t(n)), 1);
            RilvaFrameInfo f;
            // One piece can complete several frames, so the reader is emptied before more goes in.
            // Nothing is flushed at the end: the last frame has to come out as soon as its last
            // byte is in.
            while (Rilva_GetNextFrame(m_reader, &f))
                out.push_back({std::vector<uint8_t>(f.data, f.data + f.length), f});
        }
        return out;
    }

    RilvaHandle m_reader = 0;
};

// Gives at most count frames, fewer when the clip is shorter. The 25 is the frame rate the key
// frames are later checked for.
std::vector<std::vector<uint8_t>> framed(const Clip& c, size_t count)
{
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < count && i < c.packets.size(); ++i)
        out.push_back(pelko::clips::withPrivateHeader(c.packets[i], c.width, c.height, 25));
    return out;
}

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct CutCase
{
    const char* codec;
    size_t step;
    int32_t expectedCodec;
};

class ReaderCuts : public Reader, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(ReaderCuts, EveryFrameComesOutWholeWithItsCodec)
{
    const CutCase c = GetParam();
    const Clip& source = clip(c.codec);
    const auto frames = framed(source, 30);
    const auto seen = feed(joined(frames), c.step);
    ASSERT_EQ(seen.size(), frames.size());
    for (size_t n = 0; n < frames.size(); ++n) {
        // The private header is part of the frame handed out, so the comparison covers header and
        // payload.
        EXPECT_EQ(seen[n].bytes, frames[n]) << n;
        EXPECT_EQ(seen[n].info.whole, 1) << n;
        EXPECT_EQ(seen[n].info.type, RILVA_FRAME_VIDEO);
        EXPECT_EQ(seen[n].info.subType, source.packets[n].key ? RILVA_VIDEO_I : RILVA_VIDEO_P) << n;
        EXPECT_EQ(seen[n].info.codec, c.expectedCodec) << n;
        // Rate, size and time are checked on key frames only; the codec is expected on every
        // frame.
        if (source.packets[n].key) {
            EXPECT_EQ(seen[n].info.frameRate, 25);
            EXPECT_EQ(seen[n].info.width, 352);
            EXPECT_EQ(seen[n].info.height, 288);
            EXPECT_EQ(seen[n].info.year, 2024);
            EXPECT_EQ(seen[n].info.second, 9);
        }
    }
}

// A step of 7 is shorter than the 8-byte header, so no header arrives in one piece. A step of 1 <<
// 20 gives the whole stream at once if it is no longer than that, and it then has to fit the
// reader's 1024000 bytes.
INSTANTIATE_TEST_SUITE_P(Cuts, ReaderCuts,
                         ::testing::Values(CutCase{"h264", 1 << 20, RILVA_CODEC_H264},
                                           CutCase{"h264", 7, RILVA_CODEC_H264},
                                           CutCase{"h265", 1 << 20, RILVA_CODEC_H265},
                                           CutCase{"h265", 1000, RILVA_CODEC_H265}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique: the second case becomes h264Step7.
                             return std::string(info.param.codec) + "Step" + std::to_string(info.param.step);
                         });

TEST_F(Reader, AudioAndInformationFramesAreTold)
{
    std::vector<uint8_t> stream = pelko::clips::privateAudioFrame(std::vector<uint8_t>(320, 0xD5));
    // Eight header bytes, whose fifth holds the payload length 3, and three bytes of text make the
    // 11 expected below.
    const std::vector<uint8_t> info{0x00, 0x00, 0x01, 0xF9, 3, 0, 0, 0, 'a', 'b', 'c'};
    stream.insert(stream.end(), info.begin(), info.end());
    // The stream is 328 + 11 = 339 bytes, so the seventh piece completes both frames.
    const auto seen = feed(stream, 50);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].info.type, RILVA_FRAME_AUDIO);
    EXPECT_EQ(seen[0].info.length, 328);
    EXPECT_EQ(seen[0].info.audioCodec, RILVA_AUDIO_G711A);
    EXPECT_EQ(seen[0].info.audioRate, 8000);
    EXPECT_EQ(seen[1].info.type, RILVA_FRAME_OTHER);
    EXPECT_EQ(seen[1].info.length, 11);
}

TEST_F(Reader, AFrameCutShortIsNotWholeAndTheNextOneIs)
{
    auto frames = framed(clip("h264"), 6);
    // The header still announces the full length, but the next frame begins after half of it.
    frames[2].resize(frames[2].size() / 2);
    const auto seen = feed(joined(frames), 4096);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[2].info.whole, 0);
    // The short frame is handed out with just the bytes that came, not padded or joined to the
    // next one.
    EXPECT_EQ(seen[2].bytes, frames[2]);
    for (size_t n : {0, 1, 3, 4, 5}) {
        EXPECT_EQ(seen[n].info.whole, 1) << n;
        EXPECT_EQ(seen[n].bytes, frames[n]) << n;
    }
}

TEST_F(Reader, BytesLostBetweenFramesMarkTheNextFrame)
{
    auto frames = framed(clip("h264"), 4);
    std::vector<uint8_t> stream = joined({frames[0], frames[1]});
    // The junk ends in the same three bytes a frame begins with, so the reader must pass over a
    // false start right before the real one.
    const std::vector<uint8_t> junk{1, 2, 3, 0, 0, 1};
    stream.insert(stream.end(), junk.begin(), junk.end());
    stream.insert(stream.end(), frames[2].begin(), frames[2].end());
    stream.insert(stream.end(), frames[3].begin(), frames[3].end());
    const auto seen = feed(stream, 100);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].info.whole, 1);
    // The frame itself is complete, as the next check shows; the mark tells that something before
    // it was lost.
    EXPECT_EQ(seen[2].info.whole, 0);
    EXPECT_EQ(seen[2].bytes, frames[2]);
    EXPECT_EQ(seen[3].info.whole, 1);
}

TEST(ReaderHandles, BadHandlesAndArgumentsAreRefused)
{
    EXPECT_EQ(Rilva_Create(10), 0);
    EXPECT_EQ(Rilva_InputData(0, nullptr, 4), 0);
    RilvaFrameInfo f;
    EXPECT_EQ(Rilva_GetNextFrame(0, &f), 0);
    EXPECT_EQ(Rilva_Release(0), 0);
    RilvaHandle small = Rilva_Create(64);
    ASSERT_NE(small, 0);
    // A packet larger than the whole buffer is dropped; the reader goes on with the next.
    const std::vector<uint8_t> big(100, 7);
    // 100 bytes cannot fit into 64, yet the call answers 1: dropping a packet is not reported as a
    // failure.
    EXPECT_EQ(Rilva_InputData(small, big.data(), int32_t(big.size())), 1);
    // Eight header bytes with payload length 5, then five payload bytes, 13 in all. The codec is
    // told from the payload, an H.264 start code and slice.
    const std::vector<uint8_t> frame{0x00, 0x00, 0x01, 0xFD, 5, 0, 0, 0, 0x00, 0x00, 0x01, 0x41, 0x9A};
    EXPECT_EQ(Rilva_InputData(small, frame.data(), int32_t(frame.size())), 1);
    ASSERT_EQ(Rilva_GetNextFrame(small, &f), 1);
    EXPECT_EQ(f.length, 13);
    EXPECT_EQ(f.codec, RILVA_CODEC_H264);
    EXPECT_EQ(Rilva_Reset(small), 1);
    EXPECT_EQ(Rilva_GetNextFrame(small, &f), 0);
    EXPECT_EQ(Rilva_Release(small), 1);
}

} // namespace
