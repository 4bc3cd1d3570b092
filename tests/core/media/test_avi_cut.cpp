// Recordings that end without their close (the program killed, the power gone): the AVI file on
// disk is a playable file from its first key picture on, and the repair finishes it with the
// header and index the writer's close() would have written.
#include "AviProbe.h"
#include "MediaFixture.h"
#include "core/media/AviLayout.h"
#include "core/media/AviRepair.h"
#include "core/media/AviWriter.h"
#include "core/media/RiffBytes.h"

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

// The sub clip's first count pictures (the clip played again from its start when it is shorter),
// each followed by an A-law audio frame when asked.
std::vector<Frame> clipFrames(size_t count, bool audio = false, const clips::Clip& clip = subClip())
{
    std::vector<Frame> out;
    for (size_t n = 0; n < count && !clip.packets.empty(); ++n) {
        const clips::Packet& p = clip.packets[n % clip.packets.size()];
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

std::string codeAt(const std::vector<uint8_t>& b, size_t at)
{
    return at + 4 <= b.size() ? std::string(b.begin() + long(at), b.begin() + long(at) + 4) : std::string();
}

// Where the chunk behind the one at at begins: after its data and, in a file whose writer pads
// odd data, the pad byte.
size_t nextChunkAt(const std::vector<uint8_t>& b, size_t at)
{
    const size_t end = at + 8 + le32(b, at + 4);
    return (le32(b, at + 4) & 1) && end < b.size() && b[end] == 0 ? end + 1 : end;
}

// The whole chunks of the file's bytes, read one after another from the first: their heads.
std::vector<size_t> wholeChunks(const std::vector<uint8_t>& b)
{
    std::vector<size_t> heads;
    size_t at = pelko::media::kAviFirstChunk;
    while (at + 8 <= b.size() && at + 8 + le32(b, at + 4) <= b.size() &&
           (codeAt(b, at) == "00dc" || codeAt(b, at) == "01wb")) {
        heads.push_back(at);
        at = nextChunkAt(b, at);
    }
    return heads;
}

// The whole picture chunks in the file's bytes.
int wholePictures(const std::vector<uint8_t>& b)
{
    int count = 0;
    for (size_t at : wholeChunks(b))
        count += codeAt(b, at) == "00dc" ? 1 : 0;
    return count;
}

// The head of the n-th picture chunk (from 1).
size_t pictureHead(const std::vector<uint8_t>& b, size_t n)
{
    for (size_t at : wholeChunks(b)) {
        if (codeAt(b, at) == "00dc" && --n == 0)
            return at;
    }
    return 0;
}

// The bytes with the header's filler, where the writer's note goes, zeroed.
std::vector<uint8_t> withoutNote(std::vector<uint8_t> b)
{
    if (b.size() >= pelko::media::kAviHeaderSize) {
        const size_t filler = (le32(b, 16) == 292 ? 312 : 212) + 8;
        std::fill(b.begin() + long(filler), b.begin() + pelko::media::kAviMoviList, uint8_t(0));
    }
    return b;
}

// Whether every entry of a finished file's index names the chunk at its offset: its code, its
// size, and nothing but its head where it points.
bool indexMatchesChunks(const std::vector<uint8_t>& b)
{
    if (b.size() < pelko::media::kAviHeaderSize)
        return false;
    const size_t indexAt = 2044 + le32(b, 2040);
    if (indexAt + 8 > b.size() || codeAt(b, indexAt) != "idx1" || indexAt % 2 != 0)
        return false;
    const size_t entries = le32(b, indexAt + 4) / 16;
    for (size_t n = 0; n < entries; ++n) {
        const size_t entry = indexAt + 8 + n * 16;
        const size_t head = 2044 + le32(b, entry + 8);
        if (entry + 16 > b.size() || codeAt(b, head) != codeAt(b, entry) ||
            le32(b, head + 4) != le32(b, entry + 12) || head + 8 + le32(b, head + 4) > indexAt)
            return false;
    }
    return true;
}

// A note as the recordings carry it while they run.
const std::string kNote = "PelkoLocalRecord dev=7 ch=2 wnd=3 type=4 vendor=0 start=1700000000";

class AviCut : public MediaTest
{
protected:
    // Writes the frames and returns the file as it is on disk while the writer still has it (as
    // a killed program leaves it); the writer is closed afterwards.
    std::vector<uint8_t> onDiskWhileRecording(const std::string& file, const std::vector<Frame>& frames,
                                              std::chrono::milliseconds refresh,
                                              const std::string& note = kNote)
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
            at = nextChunkAt(closed, at);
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

    // Repaired, it is byte for byte the file a stop after those pictures gives, the note kept in
    // its filler. A picture cut short that the header on disk counts (it went to the disk before
    // the picture's last bytes did) keeps what of it made it, as a player shows it, as if the
    // writer had been given only that much of it.
    std::vector<Frame> kept(frames.begin(), frames.begin() + long(c.wholeChunks));
    const bool tornKept = c.intoNext >= 8 + 9;
    if (tornKept) {
        kept.push_back(frames[c.wholeChunks]);
        ASSERT_GT(kept.back().data.size(), c.intoNext);
        kept.back().data.resize(c.intoNext);
    }
    const std::vector<uint8_t> closed = closedFile(path("cut-closed.avi"), kept);
    const auto outcome = finishCutRecording(cut);
    EXPECT_EQ(outcome.result, AviRepairResult::Repaired) << outcome.reason;
    EXPECT_EQ(outcome.videoFrames, int(kept.size()));
    EXPECT_EQ(outcome.note, kNote);
    EXPECT_TRUE(withoutNote(clips::readWholeFile(cut)) == closed) << c.name;
    EXPECT_EQ(finishCutRecording(cut).result, AviRepairResult::Whole);
    const AviProbe repaired = probeAvi(cut);
    EXPECT_GE(repaired.decodedPictures, played.decodedPictures) << c.name;
    EXPECT_GE(repaired.decodedPictures, int(c.wholeChunks)) << c.name;
    EXPECT_TRUE(noNewComplaints(repaired, played)) << repaired.complaints.front();
    if (!tornKept) {
        EXPECT_TRUE(repaired.complaints.empty()) << repaired.complaints.front();
    }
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
        const AviProbe before = probeAvi(file);

        const auto outcome = finishCutRecording(file);
        ASSERT_EQ(outcome.result, AviRepairResult::Repaired) << outcome.reason;
        EXPECT_TRUE(outcome.note.empty());
        const std::vector<uint8_t> b = clips::readWholeFile(file);
        ASSERT_GT(b.size(), 2100u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        // The last picture, cut short, keeps what of it made it: a player shows it, reading the
        // file without a header as the stream it holds.
        EXPECT_EQ(le32(b, 48), 45u);
        // The picture size read from the stream's parameter set, the rate of 25 a header never told.
        EXPECT_EQ(le32(b, 64), uint32_t(clip->width));
        EXPECT_EQ(le32(b, 68), uint32_t(clip->height));
        EXPECT_EQ(le32(b, 32), 40000u);
        const size_t indexAt = 2044 + le32(b, 2040);
        ASSERT_LT(indexAt + 8, b.size());
        EXPECT_EQ(std::string(b.begin() + long(indexAt), b.begin() + long(indexAt) + 4), "idx1");
        EXPECT_EQ(le32(b, indexAt + 4), 45u * 16);
        EXPECT_TRUE(indexMatchesChunks(b));
        const AviProbe probe = probeAvi(file);
        ASSERT_TRUE(probe.opened);
        EXPECT_EQ(probe.format, "avi");
        EXPECT_EQ(probe.width, clip->width);
        EXPECT_EQ(probe.decodedPictures, 45);
        EXPECT_GE(probe.decodedPictures, before.decodedPictures);
        EXPECT_EQ(probe.videoPackets, 45);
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
    writer->setNote(kNote);
    for (const Frame& f : clipFrames(10))
        CAviWriter::writeFrame(writer, f.data.data(), int(f.data.size()), f.info);
    const size_t before = clips::readWholeFile(file).size();
    EXPECT_EQ(finishCutRecording(file).result, AviRepairResult::Busy);
    EXPECT_EQ(clips::readWholeFile(file).size(), before);
    EXPECT_EQ(CAviWriter::close(writer), 0);
    EXPECT_EQ(finishCutRecording(file).result, AviRepairResult::Whole);
}

// A chunk head damaged on the disk of a recording left unfinished: the repair goes on with the
// next whole chunk behind it, and the finished file never plays fewer pictures than it did.
struct DamageCase
{
    const char* name;
    size_t picture;   // the picture whose head is damaged, from 1
    bool audio;       // audio chunks between the pictures
    const char* code; // written over the chunk's code; null: left
    uint32_t size;    // written over its size
    int lost;         // pictures the index goes without: the damaged one, unless its size still fits
};

class AviDamagedChunk : public AviCut, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(AviDamagedChunk, TheRepairGoesOnBehindItAndKeepsEveryPicture)
{
    const DamageCase c = GetParam();
    const int pictures = 300;
    const std::vector<Frame> frames = clipFrames(size_t(pictures), c.audio);
    std::vector<uint8_t> bytes = onDiskWhileRecording(path("damaged-running.avi"), frames, {});
    const size_t head = pictureHead(bytes, c.picture);
    ASSERT_GT(head, 0u);
    if (c.code)
        std::memcpy(bytes.data() + head, c.code, 4);
    pelko::media::putLe32(bytes.data() + head + 4, c.size);
    const std::string file = path(std::string("damaged-") + c.name + ".avi");
    writeFile(file, bytes, bytes.size());
    const AviProbe before = probeAvi(file);
    ASSERT_TRUE(before.opened);

    const auto outcome = finishCutRecording(file);
    ASSERT_EQ(outcome.result, AviRepairResult::Repaired) << outcome.reason;
    // Every picture but the damaged one is in the index.
    EXPECT_EQ(outcome.videoFrames, pictures - c.lost);
    const std::vector<uint8_t> b = clips::readWholeFile(file);
    EXPECT_EQ(le32(b, 48), uint32_t(pictures - c.lost));
    EXPECT_TRUE(indexMatchesChunks(b));
    EXPECT_EQ(finishCutRecording(file).result, AviRepairResult::Whole);
    const AviProbe after = probeAvi(file);
    ASSERT_TRUE(after.opened);
    EXPECT_EQ(after.format, "avi");
    EXPECT_GE(after.decodedPictures, before.decodedPictures);
    std::printf("%s: %d pictures played before, %d after\n", c.name, before.decodedPictures,
                after.decodedPictures);
    if (c.audio) {
        EXPECT_EQ(after.audioPackets, pictures);
    }
}

INSTANTIATE_TEST_SUITE_P(Heads, AviDamagedChunk,
                         ::testing::Values(DamageCase{"size31", 31, false, nullptr, 0x40000000u, 1},
                                           DamageCase{"size2", 2, false, nullptr, 0x40000000u, 1},
                                           DamageCase{"small31", 31, true, nullptr, 100, 0},
                                           DamageCase{"code31", 31, true, "\xff\x01zz", 0x40000000u, 1},
                                           DamageCase{"code2", 2, false, "JUNK", 17, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AviCut, AFileWhosePicturesTheRepairCannotAllKeepIsLeftAsItIs)
{
    // The head of the 11th picture damaged, and behind the 12th, the last, bytes that are no
    // chunk: no chunk behind the damage can be told from the pictures' data, and a cut there
    // would take the 12th picture, which a player still shows.
    std::vector<uint8_t> bytes = onDiskWhileRecording(path("lost-running.avi"), clipFrames(12), {});
    const size_t head = pictureHead(bytes, 11);
    ASSERT_GT(head, 0u);
    std::memcpy(bytes.data() + head, "\xff\xff\xff\xff", 4);
    bytes.insert(bytes.end(), 20, uint8_t('x'));
    const std::string file = path("lost.avi");
    writeFile(file, bytes, bytes.size());
    const AviProbe before = probeAvi(file);
    EXPECT_GE(before.decodedPictures, 11);

    const auto outcome = finishCutRecording(file);
    EXPECT_EQ(outcome.result, AviRepairResult::Failed);
    EXPECT_TRUE(clips::readWholeFile(file) == bytes);
}

// Only a file that this program wrote, under its one name, is written by the repair; a file put
// in a record folder in a recording's form, as a second name of a file of elsewhere, without the
// note the recordings carry, or of another user, stays as it is and tells no note.
TEST_F(AviCut, AFileTheProgramCannotTellItWroteIsLeftAsItIs)
{
    const std::vector<uint8_t> noted = onDiskWhileRecording(path("own-running.avi"), clipFrames(20), {});
    const std::vector<uint8_t> unnoted =
        onDiskWhileRecording(path("own-unnoted.avi"), clipFrames(20), {}, std::string());
    const std::string elsewhere = path("elsewhere");
    ::mkdir(elsewhere.c_str(), 0700);

    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        bool finished; // repaired once before it is put there
        bool link;     // given a second name in another folder
        bool otherUser;
    };
    std::vector<Case> cases{{"linked", &noted, false, true, false},
                            {"linked-finished", &noted, true, true, false},
                            {"no-note", &unnoted, false, false, false}};
    // Only the super-user can give a file to another user.
    if (::geteuid() == 0)
        cases.push_back({"other-user", &noted, false, false, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string("own-") + c.name + ".avi");
        const std::string other = elsewhere + "/" + c.name + ".avi";
        ::unlink(other.c_str());
        writeFile(file, *c.bytes, c.bytes->size() - 10);
        if (c.finished) {
            ASSERT_EQ(finishCutRecording(file).result, AviRepairResult::Repaired);
        }
        const std::vector<uint8_t> before = clips::readWholeFile(file);
        if (c.link) {
            ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
        }
        if (c.otherUser) {
            ASSERT_EQ(::chown(file.c_str(), 4242, 4242), 0);
        }

        const auto outcome = finishCutRecording(file);
        EXPECT_EQ(outcome.result, AviRepairResult::NotOurs);
        EXPECT_TRUE(outcome.note.empty());
        EXPECT_TRUE(clips::readWholeFile(file) == before);
        if (c.link) {
            EXPECT_EQ(finishCutRecording(other).result, AviRepairResult::NotOurs);
            EXPECT_TRUE(clips::readWholeFile(other) == before);
        }
    }
}

// Odd chunks are followed by a pad byte in the files of writers that pad, and by the next chunk
// in those of earlier writers: the repair reads both, and indexes every chunk where it lies.
TEST_F(AviCut, ChunksWithOrWithoutTheirPadByteAreRepaired)
{
    const std::vector<Frame> frames = clipFrames(40, true);
    const std::vector<uint8_t> running = onDiskWhileRecording(path("pad-running.avi"), frames, {});
    // The same file laid out both ways.
    std::vector<uint8_t> padded(running.begin(), running.begin() + pelko::media::kAviFirstChunk);
    std::vector<uint8_t> unpadded = padded;
    int odd = 0;
    for (size_t at : wholeChunks(running)) {
        const size_t size = le32(running, at + 4);
        for (std::vector<uint8_t>* out : {&padded, &unpadded})
            out->insert(out->end(), running.begin() + long(at), running.begin() + long(at + 8 + size));
        if (size & 1) {
            padded.push_back(0);
            ++odd;
        }
    }
    ASSERT_GT(odd, 3);
    for (const auto* layout : {&padded, &unpadded}) {
        const bool pads = layout == &padded;
        SCOPED_TRACE(pads ? "padded" : "unpadded");
        const std::string file = path(pads ? "padded.avi" : "unpadded.avi");
        writeFile(file, *layout, layout->size() - 5);
        const AviProbe before = probeAvi(file);
        const auto outcome = finishCutRecording(file);
        ASSERT_EQ(outcome.result, AviRepairResult::Repaired) << outcome.reason;
        EXPECT_EQ(outcome.videoFrames, 40);
        const std::vector<uint8_t> b = clips::readWholeFile(file);
        EXPECT_TRUE(indexMatchesChunks(b));
        EXPECT_EQ(le32(b, 2040) % 2, 0u);
        const AviProbe after = probeAvi(file);
        EXPECT_GE(after.decodedPictures, before.decodedPictures);
        EXPECT_EQ(after.decodedPictures, 40);
        EXPECT_EQ(after.audioPackets, 39);
        EXPECT_TRUE(after.complaints.empty()) << after.complaints.front();
    }
}

} // namespace
} // namespace pelko::test
