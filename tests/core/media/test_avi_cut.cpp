// Recordings that end without their close (the program killed, the power gone): the AVI file on
// disk is a playable file from its first key picture on, and the repair finishes it with the
// header and index the writer's close() would have written.
#include "AviProbe.h"
#include "MediaFixture.h"
#include "core/media/AviLayout.h"
#include "core/media/AviRepair.h"
#include "core/media/AviWriter.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::test {
namespace {

using pelko::media::AviFrameInfo;
using pelko::media::AviRepairResult;
using pelko::media::CAviWriter;
using pelko::media::finishCutRecording;

struct Frame
{
    std::vector<uint8_t> data;
    AviFrameInfo info;
};

// The sub clip's first count pictures, each followed by an A-law audio frame when asked.
std::vector<Frame> clipFrames(size_t count, bool audio = false, const clips::Clip& clip = subClip())
{
    std::vector<Frame> out;
    for (size_t n = 0; n < count && n < clip.packets.size(); ++n) {
        const clips::Packet& p = clip.packets[n];
        Frame f;
        f.data = clips::withPrivateHeader(p, clip.width, clip.height, 25);
        f.info.type = pelko::media::kAviFrameVideo;
        f.info.subType = p.key ? 0 : 1;
        out.push_back(std::move(f));
        if (audio) {
            Frame a;
            a.data = clips::privateAudioFrame(std::vector<uint8_t>(160, uint8_t(n)));
            a.info.type = pelko::media::kAviFrameAudio;
            a.info.audioRate = 8000;
            a.info.audioBits = 8;
            out.push_back(std::move(a));
        }
    }
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes, size_t length)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(std::min(length, bytes.size())));
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The whole picture chunks in the file's bytes.
int wholePictures(const std::vector<uint8_t>& b)
{
    int count = 0;
    size_t at = pelko::media::kAviFirstChunk;
    while (at + 8 <= b.size() && at + 8 + le32(b, at + 4) <= b.size()) {
        count += std::string(b.begin() + long(at), b.begin() + long(at) + 4) == "00dc" ? 1 : 0;
        at += 8 + le32(b, at + 4);
    }
    return count;
}

class AviCut : public MediaTest
{
protected:
    // Writes the frames and returns the file as it is on disk while the writer still has it (as
    // a killed program leaves it); the writer is closed afterwards.
    std::vector<uint8_t> onDiskWhileRecording(const std::string& file, const std::vector<Frame>& frames,
                                              std::chrono::milliseconds refresh, const std::string& note = {})
    {
        // A writer makes its file new: the one an earlier case left under the name goes first.
        ::unlink(file.c_str());
        CAviWriter* writer = CAviWriter::open(file.c_str());
        EXPECT_NE(writer, nullptr);
        if (!writer)
            return {};
        writer->setHeaderRefresh(refresh);
        writer->setNote(note);
        for (const Frame& f : frames)
            CAviWriter::writeFrame(writer, f.data.data(), int(f.data.size()), f.info);
        std::vector<uint8_t> seen = clips::readWholeFile(file);
        CAviWriter::close(writer);
        return seen;
    }

    // The file that a normal stop makes of the frames.
    std::vector<uint8_t> closedFile(const std::string& file, const std::vector<Frame>& frames)
    {
        // A writer makes its file new: the one an earlier case left under the name goes first.
        ::unlink(file.c_str());
        CAviWriter* writer = CAviWriter::open(file.c_str());
        EXPECT_NE(writer, nullptr);
        if (!writer)
            return {};
        for (const Frame& f : frames)
            CAviWriter::writeFrame(writer, f.data.data(), int(f.data.size()), f.info);
        EXPECT_EQ(CAviWriter::close(writer), 0);
        return clips::readWholeFile(file);
    }

    // The length of the first count chunks' file part (header block included).
    static size_t chunksEnd(const std::vector<uint8_t>& closed, size_t count)
    {
        size_t at = pelko::media::kAviFirstChunk;
        for (size_t n = 0; n < count; ++n)
            at += 8 + le32(closed, at + 4);
        return at;
    }
};

// Where a recording is cut: after whole chunks, or inside one.
struct CutCase
{
    const char* name;
    size_t wholeChunks;
    size_t intoNext; // bytes of the next chunk that made it
};

class AviCutAt : public AviCut, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(AviCutAt, ACutRecordingPlaysAndIsRepairedToTheClosedFile)
{
    const CutCase c = GetParam();
    const std::vector<Frame> frames = clipFrames(60);
    const std::vector<uint8_t> running = onDiskWhileRecording(path("cut-running.avi"), frames, {});
    ASSERT_GT(running.size(), chunksEnd(running, frames.size()) - 1);

    // Cut where the case says: a standard player reads every whole picture.
    const std::string cut = path(std::string("cut-") + c.name + ".avi");
    writeFile(cut, running, chunksEnd(running, c.wholeChunks) + c.intoNext);
    const AviProbe played = probeAvi(cut);
    ASSERT_TRUE(played.opened) << c.name;
    EXPECT_EQ(played.format, "avi");
    EXPECT_EQ(played.videoCodec, "h264");
    // FFmpeg also shows what it can of a picture cut short.
    EXPECT_GE(played.decodedPictures, int(c.wholeChunks)) << c.name;
    EXPECT_LE(played.decodedPictures, int(c.wholeChunks) + 1) << c.name;

    // Repaired, it is byte for byte the file a stop after those pictures gives.
    const std::vector<Frame> kept(frames.begin(), frames.begin() + long(c.wholeChunks));
    const std::vector<uint8_t> closed = closedFile(path("cut-closed.avi"), kept);
    const auto outcome = finishCutRecording(cut);
    EXPECT_EQ(outcome.result, AviRepairResult::Repaired) << outcome.reason;
    EXPECT_EQ(outcome.videoFrames, int(c.wholeChunks));
    EXPECT_TRUE(clips::readWholeFile(cut) == closed) << c.name;
    EXPECT_EQ(finishCutRecording(cut).result, AviRepairResult::Whole);
    const AviProbe repaired = probeAvi(cut);
    EXPECT_EQ(repaired.decodedPictures, int(c.wholeChunks));
    EXPECT_TRUE(repaired.complaints.empty()) << repaired.complaints.front();
}

INSTANTIATE_TEST_SUITE_P(Cuts, AviCutAt,
                         ::testing::Values(CutCase{"first", 1, 0}, CutCase{"between", 37, 0},
                                           CutCase{"inside", 37, 700}, CutCase{"inside-head", 37, 5}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

TEST_F(AviCut, TheHeaderOnDiskLagsAtMostItsRefreshAndStillPlays)
{
    // With the refresh far off, the header counts the first key picture only; the pictures
    // written since are read all the same.
    const std::vector<Frame> frames = clipFrames(40, true);
    const std::vector<uint8_t> running = onDiskWhileRecording(path("lag.avi"), frames, std::chrono::hours(1));
    ASSERT_GT(running.size(), 2048u);
    EXPECT_EQ(std::string(running.begin(), running.begin() + 4), "RIFF");
    EXPECT_EQ(le32(running, 48), 1u); // frames the header counts
    // The rest is still in the writer's buffer until the next refresh or the close; what is on
    // disk plays.
    const std::string copy = path("lag-copy.avi");
    writeFile(copy, running, running.size());
    const AviProbe probe = probeAvi(copy);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.format, "avi");
    EXPECT_GT(wholePictures(running), 10);
    EXPECT_GE(probe.decodedPictures, wholePictures(running));
}

TEST_F(AviCut, AudioAndTheNoteSurviveTheRepair)
{
    const std::vector<Frame> frames = clipFrames(30, true);
    const std::vector<uint8_t> running =
        onDiskWhileRecording(path("note-running.avi"), frames, {}, "dev=7 ch=2");
    const std::string cut = path("note-cut.avi");
    writeFile(cut, running, running.size() - 100); // the last audio chunk torn
    const auto outcome = finishCutRecording(cut);
    ASSERT_EQ(outcome.result, AviRepairResult::Repaired) << outcome.reason;
    EXPECT_EQ(outcome.note, "dev=7 ch=2");
    EXPECT_GT(outcome.cutAt, 0);
    const auto again = finishCutRecording(cut);
    EXPECT_EQ(again.result, AviRepairResult::Whole);
    EXPECT_EQ(again.note, "dev=7 ch=2");
    EXPECT_EQ(again.cutAt, outcome.cutAt);
    const AviProbe probe = probeAvi(cut);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.decodedPictures, 30);
    EXPECT_EQ(probe.audioCodec, "pcm_s16le");
    EXPECT_EQ(probe.audioPackets, 29);
    EXPECT_TRUE(probe.complaints.empty()) << probe.complaints.front();
}

TEST_F(AviCut, AStoppedRecordingIsTheSameFileWhateverItsRefreshAndNote)
{
    const std::vector<Frame> frames = clipFrames(50, true);
    const std::vector<uint8_t> plain = closedFile(path("plain.avi"), frames);
    const std::string noted = path("noted.avi");
    CAviWriter* writer = CAviWriter::open(noted.c_str());
    ASSERT_NE(writer, nullptr);
    writer->setHeaderRefresh({});
    writer->setNote("dev=1 ch=0 wnd=3");
    for (const Frame& f : frames)
        CAviWriter::writeFrame(writer, f.data.data(), int(f.data.size()), f.info);
    ASSERT_EQ(CAviWriter::close(writer), 0);
    const std::vector<uint8_t> b = clips::readWholeFile(noted);
    EXPECT_TRUE(b == plain);
    // The filler of a stopped recording is zeros.
    ASSERT_GT(b.size(), 2036u);
    EXPECT_TRUE(std::all_of(b.begin() + 320, b.begin() + 2036, [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(finishCutRecording(noted).result, AviRepairResult::Whole);
}

TEST_F(AviCut, AFileOfOlderWritersWithoutHeaderIsRepaired)
{
    // The 1920x1080 stream's parameter set crops its 1088 coded lines.
    static const clips::Clip full = clips::loadClip(clipsDir(), "main-1920x1080.h264", 1920, 1080);
    for (const clips::Clip* clip : {&subClip(), &full}) {
        SCOPED_TRACE(clip->width);
        ASSERT_GE(clip->packets.size(), 45u);
        // What writers before the header refresh left: 2048 zero bytes and the chunks.
        const std::vector<Frame> frames = clipFrames(45, false, *clip);
        const std::vector<uint8_t> closed = closedFile(path("old-closed.avi"), frames);
        std::vector<uint8_t> old(closed.begin(), closed.begin() + long(chunksEnd(closed, 45)) - 300);
        std::fill(old.begin(), old.begin() + 2048, uint8_t(0));
        const std::string file = path("old.avi");
        writeFile(file, old, old.size());

        const auto outcome = finishCutRecording(file);
        ASSERT_EQ(outcome.result, AviRepairResult::Repaired) << outcome.reason;
        EXPECT_TRUE(outcome.note.empty());
        const std::vector<uint8_t> b = clips::readWholeFile(file);
        ASSERT_GT(b.size(), 2100u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(le32(b, 48), 44u);
        // The picture size read from the stream's parameter set, the rate of 25 a header never told.
        EXPECT_EQ(le32(b, 64), uint32_t(clip->width));
        EXPECT_EQ(le32(b, 68), uint32_t(clip->height));
        EXPECT_EQ(le32(b, 32), 40000u);
        const size_t indexAt = 2044 + le32(b, 2040);
        ASSERT_LT(indexAt + 8, b.size());
        EXPECT_EQ(std::string(b.begin() + long(indexAt), b.begin() + long(indexAt) + 4), "idx1");
        EXPECT_EQ(le32(b, indexAt + 4), 44u * 16);
        const AviProbe probe = probeAvi(file);
        ASSERT_TRUE(probe.opened);
        EXPECT_EQ(probe.format, "avi");
        EXPECT_EQ(probe.width, clip->width);
        EXPECT_EQ(probe.decodedPictures, 44);
        EXPECT_EQ(probe.videoPackets, 44);
    }
}

TEST_F(AviCut, WhatIsNotACutRecordingIsLeftAsItIs)
{
    const std::vector<uint8_t> running = onDiskWhileRecording(path("src.avi"), clipFrames(20), {});
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> text(5000, 'x');
    std::vector<uint8_t> zerosOnly(2048, 0);
    std::vector<uint8_t> otherChunk = running;
    std::memcpy(otherChunk.data() + 2048, "abcd", 4);
    const std::vector<Case> cases{{"text", text}, {"zeros", zerosOnly}, {"other-chunk", otherChunk}};
    for (const Case& c : cases) {
        const std::string file = path(std::string("not-") + c.name + ".avi");
        writeFile(file, c.bytes, c.bytes.size());
        EXPECT_EQ(finishCutRecording(file).result, AviRepairResult::NotOurs) << c.name;
        EXPECT_TRUE(clips::readWholeFile(file) == c.bytes) << c.name;
    }

    // A link is not followed, and the file behind it stays cut.
    const std::string target = path("link-target.avi");
    writeFile(target, running, running.size() - 10);
    const std::string link = path("link.avi");
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(finishCutRecording(link).result, AviRepairResult::NotOurs);
    EXPECT_EQ(clips::readWholeFile(target).size(), running.size() - 10);
}

TEST_F(AviCut, ARecordingStillWrittenIsLeftToItsWriter)
{
    const std::string file = path("live.avi");
    CAviWriter* writer = CAviWriter::open(file.c_str());
    ASSERT_NE(writer, nullptr);
    writer->setHeaderRefresh({});
    for (const Frame& f : clipFrames(10))
        CAviWriter::writeFrame(writer, f.data.data(), int(f.data.size()), f.info);
    const size_t before = clips::readWholeFile(file).size();
    EXPECT_EQ(finishCutRecording(file).result, AviRepairResult::Busy);
    EXPECT_EQ(clips::readWholeFile(file).size(), before);
    EXPECT_EQ(CAviWriter::close(writer), 0);
    EXPECT_EQ(finishCutRecording(file).result, AviRepairResult::Whole);
}

} // namespace
} // namespace pelko::test
