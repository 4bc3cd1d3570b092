// Streams fed to a port: decoding, framing, key-frame gating, buffer bounds, recording, sound.
#include "PlainDecoding.h"
#include "PlayerFixture.h"
#include "platform/player/dunmo/Dunmo.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace pelko::test {
namespace {

constexpr int kDunmo = PELKO_PLAYER_FAMILY_DUNMO;
constexpr uint32_t kStreamBuffer = 4096000;
const uint8_t kOneByteHeader[1] = {0};

class StreamTest : public PlayerTest
{
protected:
    // Opens a real-time stream on a Dunmo port the way the decode channel does, and plays it
    // without a window.
    int openPlaying(int port, uint32_t buffer = kStreamBuffer)
    {
        use(kDunmo, port);
        EXPECT_EQ(Dunmo_OpenStream(port, kOneByteHeader, 1, buffer), 1);
        EXPECT_EQ(Dunmo_SetStreamOpenMode(port, DUNMO_STREAM_REALTIME), 1);
        EXPECT_EQ(Dunmo_Play(port, 0), 1);
        return port;
    }
    void feedPictures(int port, size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i) {
            const auto framed = withPrivateHeader(subClip()[i], 25, kSubWidth, kSubHeight);
            ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1) << "picture " << i;
        }
    }
    bool waitDecoded(int port, uint64_t count)
    {
        return waitUntil([&] { return diagnostics(kDunmo, port).framesDecoded >= count; });
    }
};

struct Chunking
{
    const char* name;
    size_t pieceSize;    // 0: one picture per call
    size_t leadingBytes; // bytes of a vendor header before the first frame
};

class StreamChunkingTest : public StreamTest, public ::testing::WithParamInterface<Chunking>
{
};

TEST_P(StreamChunkingTest, DecodesEveryPictureOfThePrivateStream)
{
    const Chunking c = GetParam();
    const int port = openPlaying(10);
    std::vector<uint8_t> stream(c.leadingBytes, 0x5A);
    const auto framed = privateStream(subClip(), kSubWidth, kSubHeight);
    stream.insert(stream.end(), framed.begin(), framed.end());
    if (c.pieceSize == 0) {
        feedPictures(port, 0, subClip().size());
    } else {
        for (size_t at = 0; at < stream.size(); at += c.pieceSize) {
            const size_t n = std::min(c.pieceSize, stream.size() - at);
            ASSERT_EQ(Dunmo_InputData(port, stream.data() + at, uint32_t(n)), 1);
        }
    }
    ASSERT_TRUE(waitDecoded(port, kClipFrames)) << diagnostics(kDunmo, port).framesDecoded;
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.framesDecoded, uint64_t(kClipFrames));
    EXPECT_EQ(d.decodeErrors, 0u);
    EXPECT_EQ(d.framesGated, 0u);
    EXPECT_EQ(d.codec, PELKO_PLAYER_CODEC_H264);
    int32_t w = 0, h = 0;
    ASSERT_EQ(Dunmo_GetPictureSize(port, &w, &h), 1);
    EXPECT_EQ(w, kSubWidth);
    EXPECT_EQ(h, kSubHeight);
}

INSTANTIATE_TEST_SUITE_P(Pieces, StreamChunkingTest,
                         ::testing::Values(Chunking{"WholePictures", 0, 0}, Chunking{"SevenBytes", 7, 0},
                                           Chunking{"KiloBytes", 1000, 0},
                                           Chunking{"TwoMegaBytes", 2 << 20, 0},
                                           Chunking{"AfterVendorHeader", 1000, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// A port opened while another has just closed decodes its own stream exactly as a port of a new
// decoder would: from its first key picture, at its own size and codec, nothing of the stream
// decoded before showing through (a stream joined in the middle of a group still waits for its
// key picture rather than decoding against the old stream's pictures).
struct FollowOn
{
    const char* name;
    ClipCodec codec;
    int width, height;
    size_t from;    // first picture fed
    uint64_t gated; // pictures before its first key picture
};

class FollowOnTest : public StreamTest, public ::testing::WithParamInterface<FollowOn>
{
};

TEST_P(FollowOnTest, APortOpenedAfterAnotherClosedDecodesOnlyItsOwnStream)
{
    const FollowOn c = GetParam();
    const bool sameClip = c.codec == ClipCodec::H264 && c.width == kSubWidth && c.height == kSubHeight;
    const std::vector<EncodedPicture> clip =
        sameClip ? subClip() : encodeClip(c.codec, c.width, c.height, kClipFrames, kClipGop);
    if (clip.size() != size_t(kClipFrames))
        GTEST_SKIP() << "no encoder for this case";
    openPlaying(40); // stays open all along, as the other windows of a view do
    const int before = openPlaying(41);
    feedPictures(before, 0, 30); // into the second group
    ASSERT_TRUE(waitDecoded(before, 30));
    ASSERT_EQ(Dunmo_CloseStream(before), 1);

    const int port = openPlaying(42);
    for (size_t i = c.from; i < clip.size(); ++i) {
        const auto framed = withPrivateHeader(clip[i], 25, c.width, c.height);
        ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1) << "picture " << i;
    }
    const uint64_t expected = uint64_t(kClipFrames) - c.from - c.gated;
    ASSERT_TRUE(waitUntil([&] {
        const auto d = diagnostics(kDunmo, port);
        return d.queuedBytes == 0 && d.framesDecoded + d.framesGated >= expected + c.gated;
    })) << diagnostics(kDunmo, port).framesDecoded;
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.framesDecoded, expected);
    EXPECT_EQ(d.framesGated, c.gated);
    EXPECT_EQ(d.decodeErrors, 0u);
    EXPECT_EQ(d.codec, c.codec == ClipCodec::H265 ? PELKO_PLAYER_CODEC_H265 : PELKO_PLAYER_CODEC_H264);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    // The last picture decoded whole: its quadrants in their colours (within what the encoder
    // keeps of them at the smaller size).
    std::vector<uint8_t> rgb(size_t(c.width) * size_t(c.height) * 3);
    ASSERT_EQ(PelkoPlayer_CopyLastFrameRgb(kDunmo, port, rgb.data(), rgb.size(), nullptr, nullptr), 1);
    for (int q = 0; q < 4; ++q) {
        const int x = (q % 2) * c.width / 2 + c.width / 4;
        const int y = (q / 2) * c.height / 2 + c.height / 4;
        const uint8_t* p = &rgb[(size_t(y) * size_t(c.width) + size_t(x)) * 3];
        const Rgb want = quadrantColour(q);
        EXPECT_NEAR(p[0], want.r, 40) << "quadrant " << q;
        EXPECT_NEAR(p[1], want.g, 40) << "quadrant " << q;
        EXPECT_NEAR(p[2], want.b, 40) << "quadrant " << q;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FollowOnTest,
    ::testing::Values(FollowOn{"SameCameraFromAKeyPicture", ClipCodec::H264, kSubWidth, kSubHeight, 0, 0},
                      FollowOn{"SameCameraJoinedMidGroup", ClipCodec::H264, kSubWidth, kSubHeight, 5, 20},
                      FollowOn{"OtherSize", ClipCodec::H264, 176, 144, 0, 0},
                      FollowOn{"OtherSizeJoinedMidGroup", ClipCodec::H264, 176, 144, 5, 20},
                      FollowOn{"OtherCodec", ClipCodec::H265, kSubWidth, kSubHeight, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes of a picture are copied once, into a buffer that the decoder references and that
// serves later pictures again: whatever way the pictures come, each one decodes to exactly what a
// plain decoder makes of it, in order, none lost. A buffer handed on while still in use, one
// too small for a larger picture after smaller ones, or stale bytes behind a shorter picture
// would show here as a picture that differs.
struct Feeding
{
    const char* name;
    size_t burst;     // pictures fed before waiting for them to be decoded
    bool lateClipToo; // then the pictures of a larger clip, after a stop, on the same port
};

class BufferReuseTest : public StreamTest, public ::testing::WithParamInterface<Feeding>
{
protected:
    // FNV-1a of a packed I420 picture.
    static uint64_t digest(const uint8_t* data, size_t size)
    {
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < size; ++i)
            h = (h ^ data[i]) * 1099511628211ull;
        return h;
    }

    struct Picture
    {
        int width = 0, height = 0;
        uint64_t digest = 0;
        bool operator==(const Picture& o) const
        {
            return width == o.width && height == o.height && digest == o.digest;
        }
    };

    // What a plain single-thread decoder, set up as the player sets up its own, makes of the pictures.
    static std::vector<Picture> plainDecode(const std::vector<EncodedPicture>& clip)
    {
        std::vector<Picture> out;
        AVCodecContext* context = openPlainDecoder();
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        const auto receive = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                std::vector<uint8_t> packed;
                for (int p = 0; p < 3; ++p) {
                    const int w = p ? frame->width / 2 : frame->width;
                    const int h = p ? frame->height / 2 : frame->height;
                    for (int y = 0; y < h; ++y)
                        packed.insert(packed.end(), frame->data[p] + y * frame->linesize[p],
                                      frame->data[p] + y * frame->linesize[p] + w);
                }
                out.push_back(Picture{frame->width, frame->height, digest(packed.data(), packed.size())});
                av_frame_unref(frame);
            }
        };
        for (const EncodedPicture& picture : clip) {
            av_new_packet(packet, int(picture.data.size()));
            std::copy(picture.data.begin(), picture.data.end(), packet->data);
            avcodec_send_packet(context, packet);
            av_packet_unref(packet);
            receive();
        }
        avcodec_send_packet(context, nullptr);
        receive();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        return out;
    }
};

TEST_P(BufferReuseTest, EveryPictureDecodesAsAPlainDecoderDecodesIt)
{
    const Feeding c = GetParam();
    struct Seen
    {
        std::mutex mutex;
        std::vector<Picture> pictures;
    } seen;
    const int port = openPlaying(43);
    // No callback may come once the record of them is gone, however the test ends.
    struct CloseFirst
    {
        int port;
        ~CloseFirst() { Dunmo_CloseStream(port); }
    } closeFirst{port};
    ASSERT_EQ(Dunmo_SetDecodeCallBack(
                  port,
                  [](int32_t, const uint8_t* data, int32_t size, const DunmoFrameInfo* info, void* user) {
                      auto* s = static_cast<Seen*>(user);
                      const Picture p{info->width, info->height, digest(data, size_t(size))};
                      std::lock_guard<std::mutex> lock(s->mutex);
                      s->pictures.push_back(p);
                  },
                  &seen),
              1);
    const auto count = [&] {
        std::lock_guard<std::mutex> lock(seen.mutex);
        return seen.pictures.size();
    };
    const auto feed = [&](const std::vector<EncodedPicture>& clip, int width, int height, size_t already) {
        for (size_t i = 0; i < clip.size(); i += c.burst) {
            for (size_t k = i; k < std::min(clip.size(), i + c.burst); ++k) {
                const auto framed = withPrivateHeader(clip[k], 25, width, height);
                ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1)
                    << "picture " << k;
            }
            // The player holds the last picture or so back until the next one comes.
            const size_t want = already + std::min(clip.size(), i + c.burst) - 1;
            ASSERT_TRUE(waitUntil([&] { return count() >= want; })) << count() << " of " << want;
        }
    };

    std::vector<Picture> expected = plainDecode(subClip());
    feed(subClip(), kSubWidth, kSubHeight, 0);
    if (c.lateClipToo) {
        const std::vector<EncodedPicture> large = encodeClip(ClipCodec::H264, 704, 576, 30, 25);
        ASSERT_EQ(large.size(), 30u);
        ASSERT_TRUE(waitUntil([&] { return count() >= expected.size(); }));
        ASSERT_EQ(Dunmo_Stop(port), 1);
        ASSERT_EQ(Dunmo_Play(port, 0), 1);
        const std::vector<Picture> more = plainDecode(large);
        expected.insert(expected.end(), more.begin(), more.end());
        feed(large, 704, 576, subClip().size());
    }
    // The last pictures come out once the decoder sees that nothing follows: a stop does not show
    // them, so only those before are compared, and every one of them must be there.
    ASSERT_TRUE(waitUntil([&] { return count() + 1 >= expected.size(); })) << count();
    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_LE(seen.pictures.size(), expected.size());
    for (size_t i = 0; i < seen.pictures.size(); ++i) {
        EXPECT_EQ(seen.pictures[i].width, expected[i].width) << "picture " << i;
        EXPECT_EQ(seen.pictures[i].height, expected[i].height) << "picture " << i;
        EXPECT_EQ(seen.pictures[i].digest, expected[i].digest) << "picture " << i;
    }
    EXPECT_EQ(diagnostics(kDunmo, port).decodeErrors, 0u);
}

INSTANTIATE_TEST_SUITE_P(Feedings, BufferReuseTest,
                         ::testing::Values(Feeding{"OneAtATime", 1, false}, Feeding{"InFours", 4, false},
                                           Feeding{"AllAtOnce", 50, false},
                                           Feeding{"OneAtATimeThenALargerClip", 1, true},
                                           Feeding{"AllAtOnceThenALargerClip", 50, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamTest, FiftyPacketsGiveAtLeastFortyFivePicturesOfTheSubStream)
{
    const int port = openPlaying(11);
    feedPictures(port, 0, 50);
    ASSERT_TRUE(waitDecoded(port, 45));
    const auto d = diagnostics(kDunmo, port);
    EXPECT_GE(d.framesDecoded, 45u);
    EXPECT_EQ(d.width, kSubWidth);
    EXPECT_EQ(d.height, kSubHeight);
    EXPECT_EQ(d.framesDrawn, 0u); // no window
}

TEST_F(StreamTest, TheFirstBytesAndPictureAreTimedOnTheMonotonicClockOncePerOpening)
{
    const auto monotonicUs = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const int64_t beforeOpen = monotonicUs();
    const int port = openPlaying(13);
    auto d = diagnostics(kDunmo, port);
    EXPECT_GE(d.openedAtUs, beforeOpen);
    EXPECT_EQ(d.firstInputAtUs, 0);
    EXPECT_EQ(d.firstDecodedAtUs, 0);
    const int64_t beforeInput = monotonicUs();
    // Joined mid-group: the first bytes come well before the first picture they can give.
    feedPictures(port, 5, 30);
    ASSERT_TRUE(waitDecoded(port, 5));
    d = diagnostics(kDunmo, port);
    EXPECT_GE(d.firstInputAtUs, beforeInput);
    EXPECT_GE(d.firstDecodedAtUs, d.firstInputAtUs);
    EXPECT_LE(d.firstDecodedAtUs, monotonicUs());
    EXPECT_EQ(d.firstDrawnAtUs, 0); // no window
    const auto first = d;
    feedPictures(port, 30, 50);
    ASSERT_TRUE(waitDecoded(port, 25));
    d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.firstInputAtUs, first.firstInputAtUs);
    EXPECT_EQ(d.firstDecodedAtUs, first.firstDecodedAtUs);

    ASSERT_EQ(Dunmo_CloseStream(port), 1);
    const int64_t beforeReopen = monotonicUs();
    openPlaying(port);
    d = diagnostics(kDunmo, port);
    EXPECT_GE(d.openedAtUs, beforeReopen);
    EXPECT_EQ(d.firstInputAtUs, 0);
    EXPECT_EQ(d.firstDecodedAtUs, 0);
}

TEST_F(StreamTest, PicturesBeforeTheFirstKeyPictureAreDropped)
{
    // Joining the stream in the middle of a group: pictures 5..24 cannot be decoded right.
    const int port = openPlaying(12);
    feedPictures(port, 5, 50);
    ASSERT_TRUE(waitDecoded(port, 25));
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).queuedBytes == 0; }));
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.framesGated, 20u);
    EXPECT_EQ(d.framesDecoded, 25u);
    EXPECT_EQ(d.decodeErrors, 0u);
}

TEST_F(StreamTest, PacketLargerThanTheBufferIsRefusedAndTheStreamGoesOn)
{
    const uint32_t buffer = 256 * 1024; // holds the whole clip: nothing is dropped
    const int port = openPlaying(13, buffer);
    std::vector<uint8_t> huge(buffer + 1, 0x11);
    EXPECT_EQ(Dunmo_InputData(port, huge.data(), uint32_t(huge.size())), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_BUF_OVER));
    EXPECT_EQ(diagnostics(kDunmo, port).bytesInput, 0u);
    feedPictures(port, 0, 50);
    ASSERT_TRUE(waitDecoded(port, 50));
    EXPECT_EQ(diagnostics(kDunmo, port).decodeErrors, 0u);
}

TEST_F(StreamTest, FullRealTimeBufferDropsTheOldestAndRestartsAtAKeyPicture)
{
    // Not playing yet: everything queues, and the buffer bound drops the oldest pictures.
    const int port = use(kDunmo, 14);
    ASSERT_EQ(Dunmo_OpenStream(port, kOneByteHeader, 1, PELKO_PLAYER_MIN_BUFFER), 1);
    ASSERT_EQ(Dunmo_SetStreamOpenMode(port, DUNMO_STREAM_REALTIME), 1);
    feedPictures(port, 0, 50);
    auto d = diagnostics(kDunmo, port);
    EXPECT_GT(d.framesDropped, 0u);
    EXPECT_LE(d.queuedBytes, PELKO_PLAYER_MIN_BUFFER);
    ASSERT_EQ(Dunmo_Play(port, 0), 1);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).queuedBytes == 0; }));
    // Now fed at the pace it is played: nothing more is dropped, and the key picture at the
    // start lets every picture decode.
    for (size_t i = 0; i < subClip().size(); ++i) {
        feedPictures(port, i, i + 1);
        ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).queuedBytes == 0; }));
    }
    // Every picture fed is accounted for: dropped from the buffer, dropped waiting for a key
    // picture, or decoded; and nothing broken reaches the decoder.
    ASSERT_TRUE(waitUntil([&] {
        const auto x = diagnostics(kDunmo, port);
        return x.framesDropped + x.framesGated + x.framesDecoded == 100;
    }));
    const auto after = diagnostics(kDunmo, port);
    EXPECT_EQ(after.framesDropped, d.framesDropped);
    EXPECT_EQ(after.framesDecoded, 50u);
    EXPECT_EQ(after.decodeErrors, 0u);
}

TEST_F(StreamTest, FileModeHoldsTheFeederBackInsteadOfDropping)
{
    const int port = use(kDunmo, 15);
    ASSERT_EQ(Dunmo_OpenStream(port, kOneByteHeader, 1, PELKO_PLAYER_MIN_BUFFER), 1);
    ASSERT_EQ(Dunmo_SetStreamOpenMode(port, DUNMO_STREAM_FILE), 1);
    // Not playing: the buffer fills and then the port refuses more.
    size_t accepted = 0;
    int refusedAt = -1;
    for (size_t i = 0; i < subClip().size(); ++i) {
        const auto framed = withPrivateHeader(subClip()[i], 25, kSubWidth, kSubHeight);
        if (!Dunmo_InputData(port, framed.data(), uint32_t(framed.size()))) {
            refusedAt = int(i);
            break;
        }
        accepted += framed.size();
    }
    ASSERT_GE(refusedAt, 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_BUF_OVER));
    EXPECT_LE(accepted, size_t(PELKO_PLAYER_MIN_BUFFER));
    EXPECT_EQ(diagnostics(kDunmo, port).framesDropped, 0u);
}

TEST_F(StreamTest, PlayerRecordingWritesTheDataAsFed)
{
    const int port = openPlaying(16);
    const std::string file = path("record.h264");
    EXPECT_EQ(Dunmo_StartRecord(port, file.c_str(), 0), 1);
    EXPECT_EQ(Dunmo_StartRecord(port, file.c_str(), 0), 0); // one recording at a time
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < 10; ++i) {
        const auto framed = withPrivateHeader(subClip()[i], 25, kSubWidth, kSubHeight);
        expected.insert(expected.end(), framed.begin(), framed.end());
        ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
    }
    EXPECT_EQ(Dunmo_StopRecord(port), 1);
    const auto after = withPrivateHeader(subClip()[10], 25, kSubWidth, kSubHeight);
    ASSERT_EQ(Dunmo_InputData(port, after.data(), uint32_t(after.size())), 1);
    EXPECT_EQ(readFile(file), expected);
    EXPECT_EQ(Dunmo_StopRecord(port), 0);
}

struct AudioCase
{
    const char* name;
    uint8_t sample;
    uint16_t volume;
    int peak;
};

class AudioTest : public StreamTest, public ::testing::WithParamInterface<AudioCase>
{
};

TEST_P(AudioTest, ALawFramesAreDecodedAtTheVolume)
{
    const AudioCase c = GetParam();
    const int port = openPlaying(17);
    ASSERT_EQ(Dunmo_SetVolume(port, c.volume), 1);
    const auto frame = privateAudioFrame(std::vector<uint8_t>(320, c.sample));
    // Sound off: audio is not decoded. The picture after it shows when it was handled.
    ASSERT_EQ(Dunmo_InputData(port, frame.data(), uint32_t(frame.size())), 1);
    feedPictures(port, 0, 1);
    ASSERT_TRUE(waitDecoded(port, 1));
    EXPECT_EQ(diagnostics(kDunmo, port).audioFramesDecoded, 0u);
    ASSERT_EQ(Dunmo_PlaySound(port), 1);
    ASSERT_EQ(Dunmo_InputData(port, frame.data(), uint32_t(frame.size())), 1);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).audioFramesDecoded == 1; }));
    EXPECT_EQ(diagnostics(kDunmo, port).lastAudioPeak, c.peak);
}

INSTANTIATE_TEST_SUITE_P(Samples, AudioTest,
                         ::testing::Values(AudioCase{"SmallestPositive", 0xD5, 0xFFFF, 8},
                                           AudioCase{"SmallestNegative", 0x55, 0xFFFF, 8},
                                           AudioCase{"Loudest", 0xAA, 0xFFFF, 32256},
                                           AudioCase{"LoudestAtHalfVolume", 0xAA, 0x8000, 16128},
                                           AudioCase{"Muted", 0xAA, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamTest, StopAllSoundSilencesEveryPort)
{
    use(kDunmo, 18);
    use(kDunmo, 19);
    ASSERT_EQ(Dunmo_PlaySound(18), 1);
    ASSERT_EQ(Dunmo_PlaySound(19), 1);
    EXPECT_EQ(PelkoPlayer_IsSoundOn(kDunmo, 18), 1);
    ASSERT_EQ(Dunmo_StopAllSound(), 1);
    EXPECT_EQ(PelkoPlayer_IsSoundOn(kDunmo, 18), 0);
    EXPECT_EQ(PelkoPlayer_IsSoundOn(kDunmo, 19), 0);
}

// Samples of the played file as written: signed 16-bit little endian.
std::vector<int16_t> playedSamples(const std::string& file)
{
    const auto bytes = readFile(file);
    std::vector<int16_t> samples;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
    return samples;
}

TEST_F(StreamTest, SoundOfOnePortAtATimeReachesTheOutput)
{
    const std::string file = path("sound.raw");
    ASSERT_EQ(PelkoPlayer_SetAudioOutputFile(file.c_str()), 1);
    struct Reset
    {
        ~Reset() { PelkoPlayer_SetAudioOutputFile(nullptr); }
    } reset;
    const int first = openPlaying(21);
    const int second = openPlaying(22);
    ASSERT_EQ(Dunmo_SetVolume(first, 0x8000), 1);
    ASSERT_EQ(Dunmo_PlaySound(first), 1);
    ASSERT_EQ(Dunmo_PlaySound(second), 1);
    const auto loud = privateAudioFrame(std::vector<uint8_t>(320, 0xAA));
    const auto quiet = privateAudioFrame(std::vector<uint8_t>(320, 0xD5));
    const auto feed = [&](int port, const std::vector<uint8_t>& frame, uint64_t decoded) {
        ASSERT_EQ(Dunmo_InputData(port, frame.data(), uint32_t(frame.size())), 1);
        ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).audioFramesDecoded == decoded; }));
    };

    feed(first, loud, 1);
    feed(second, quiet, 1); // the first port holds the output: not heard
    feed(first, loud, 2);
    auto samples = playedSamples(file);
    ASSERT_EQ(samples.size(), 640u);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 16128; }));

    ASSERT_EQ(Dunmo_StopSound(first), 1); // gives the output up at once
    feed(second, quiet, 2);
    samples = playedSamples(file);
    ASSERT_EQ(samples.size(), 960u);
    EXPECT_TRUE(std::all_of(samples.begin() + 640, samples.end(), [](int16_t s) { return s == 8; }));
}

TEST_F(StreamTest, StreamClockComesFromTheKeyPictureHeader)
{
    const int port = openPlaying(20);
    FrameClock clock; // 2024-05-06 07:08:09
    const auto framed = withPrivateHeader(subClip()[0], 25, kSubWidth, kSubHeight, clock);
    ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
    // The clock is the shown picture's: it is shown in the port's turn after its decoding.
    ASSERT_TRUE(waitUntil([&] { return Dunmo_GetPlayedTime(port) != 0; }));
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 4;
    tm.tm_mday = 6;
    tm.tm_hour = 7;
    tm.tm_min = 8;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    EXPECT_EQ(Dunmo_GetPlayedTime(port), uint32_t(std::mktime(&tm)));
}

TEST_F(StreamTest, DecodedPicturesReachTheDecodeCallbackAsPackedI420)
{
    struct Seen
    {
        std::atomic<int> calls{0};
        std::atomic<int> size{0};
        std::atomic<int> width{0};
        std::atomic<int> topLeftLuma{-1};
    } seen;
    const int port = openPlaying(21);
    ASSERT_EQ(Dunmo_SetDecodeCallBack(
                  port,
                  [](int32_t, const uint8_t* data, int32_t size, const DunmoFrameInfo* info, void* user) {
                      auto* s = static_cast<Seen*>(user);
                      s->size = size;
                      s->width = info->width;
                      // Centre of the top-left quadrant, below the moving bar.
                      s->topLeftLuma = data[(info->height / 4) * info->width + info->width / 4];
                      ++s->calls;
                  },
                  &seen),
              1);
    feedPictures(port, 0, 10);
    ASSERT_TRUE(waitUntil([&] { return seen.calls == 10; }));
    EXPECT_EQ(seen.size, kSubWidth * kSubHeight * 3 / 2);
    EXPECT_EQ(seen.width, kSubWidth);
    // The red quadrant's luma (BT.601): about 16 + (65.7 * 220 + 129 * 30 + 25 * 30) / 256 = 90.
    EXPECT_NEAR(seen.topLeftLuma, 90, 6);
}

TEST_F(StreamTest, PortsAreCheckedAndCallsOutOfOrderFail)
{
    EXPECT_EQ(Dunmo_OpenStream(-1, nullptr, 0, kStreamBuffer), 0);
    EXPECT_EQ(Dunmo_GetLastError(-1), uint32_t(DUNMO_ERR_PORT));
    EXPECT_EQ(Dunmo_OpenStream(DUNMO_MAX_PORT, nullptr, 0, kStreamBuffer), 0);

    const int port = use(kDunmo, 22);
    const uint8_t data[8] = {0, 0, 1, 0xFD, 0, 0, 0, 0};
    EXPECT_EQ(Dunmo_InputData(port, data, sizeof data), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_ORDER));
    EXPECT_EQ(Dunmo_Play(port, 0), 0);
    EXPECT_EQ(Dunmo_CloseStream(port), 0);
    EXPECT_EQ(Dunmo_OpenStream(port, nullptr, 0, PELKO_PLAYER_MIN_BUFFER - 1), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_PARAM));
    ASSERT_EQ(Dunmo_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
    EXPECT_EQ(Dunmo_OpenStream(port, nullptr, 0, kStreamBuffer), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_PORT_BUSY));
    EXPECT_EQ(Dunmo_OpenFile(port, "/nonexistent"), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_PORT_BUSY));
    EXPECT_EQ(Dunmo_CapturePicture(port, path("none.bmp").c_str(), DUNMO_CAPTURE_BMP), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_NO_PICTURE));
    EXPECT_EQ(Dunmo_PrevFrame(port), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_NOT_SUPPORTED));
    EXPECT_EQ(Dunmo_InputData(port, nullptr, 10), 0);
    EXPECT_EQ(Dunmo_GetLastError(port), uint32_t(DUNMO_ERR_PARAM));
    EXPECT_EQ(Dunmo_CloseStream(port), 1);
    EXPECT_EQ(Dunmo_CloseStream(port), 0);
}

TEST_F(StreamTest, StopDropsTheQueueAndPlayStartsAgainAtAKeyPicture)
{
    const int port = openPlaying(23);
    feedPictures(port, 0, 30);
    ASSERT_TRUE(waitDecoded(port, 30));
    ASSERT_EQ(Dunmo_Stop(port), 1);
    ASSERT_EQ(Dunmo_Play(port, 0), 1);
    // The decoder starts over: P-pictures 30..34 wait for the key picture 25 never sent again.
    feedPictures(port, 30, 35);
    feedPictures(port, 0, 5);
    ASSERT_TRUE(waitDecoded(port, 35));
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.framesGated, 5u);
    EXPECT_EQ(d.framesDecoded, 35u);
    EXPECT_EQ(d.decodeErrors, 0u);
}

} // namespace
} // namespace pelko::test
