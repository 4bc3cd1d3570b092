// Brenix media: real-time streams behind the private frame header, playback, download, talk and
// upgrade, and that stopping a handle waits for its callbacks.
#include "tests/platform/brenix/brenix_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>

using namespace brenix::test;
using devsim::World;
using pelko::test::waitUntil;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Joins the bytes one at a time, so neither the machine's byte order nor the alignment matters: 78
// 56 34 12 gives 0x12345678. Each byte is widened before its shift, as a high byte moved up by 24
// would overflow an int. The caller makes sure that four bytes are there.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One data callback as it arrived: a copy of its bytes with the time and the thread it came on.
struct Block
{
    int32_t handle;
    int32_t type;
    std::vector<uint8_t> data;
    SteadyClock::time_point at;
    std::thread::id thread;
};

// The recorder that the tests pass as the callbacks' user pointer. The mutex guards both vectors,
// which library threads fill while the test thread reads. It lives on the test's stack, so its
// stream or playback has to be stopped, and thereby quiet, before the test returns.
struct Blocks
{
    std::mutex mutex;
    std::vector<Block> blocks;
    std::vector<std::pair<int32_t, int32_t>> positions;
    // Data callbacks running at this moment. It is atomic so that a test can look at it while a
    // callback lingers.
    std::atomic<int> inside{0};
    // How long each data callback stays inside, in milliseconds; to cover the first callback it is
    // set before the callback is registered.
    std::atomic<int> holdMs{0};

    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return blocks.size();
    }
    // Returns a copy, because a reference could dangle once the next callback makes the vector
    // grow. An index past the end throws.
    Block at(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return blocks.at(i);
    }
    // A current position of -1 marks the end. Checking the last entry alone also demands that
    // nothing is reported after it.
    bool finished()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !positions.empty() && positions.back().second == -1;
    }
};

void onData(int32_t handle, int32_t type, uint8_t* data, int32_t length, void* user)
{
    auto* b = static_cast<Blocks*>(user);
    // Raised before anything else and lowered as the last step, so zero after a stop means that no
    // recorded callback is still at work.
    ++b->inside;
    {
        std::lock_guard<std::mutex> lock(b->mutex);
        b->blocks.push_back(Block{handle, type, std::vector<uint8_t>(data, data + length), SteadyClock::now(),
                                  std::this_thread::get_id()});
    }
    // The pause comes after the lock is released; otherwise count() would block for as long as the
    // callback lingers.
    if (b->holdMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(b->holdMs.load()));
    --b->inside;
}

void onPosition(int32_t handle, int32_t total, int32_t current, void* user)
{
    (void)handle;
    auto* b = static_cast<Blocks*>(user);
    std::lock_guard<std::mutex> lock(b->mutex);
    b->positions.emplace_back(total, current);
}

// The private header of one block: key frame, its stated length, and the header's length.
struct Header
{
    bool key;
    // Bytes of payload after the header, without the header itself.
    uint32_t length;
    size_t size;
};

// A header is 0 0 1 and a kind byte. 0xFC is a key frame with 16 bytes and its length at offset
// 12; 0xFD is any other frame, with 8 bytes and its length at offset 4. The stated length is not
// compared with the data, so a caller may pass just the first bytes of a frame. On false, *h is
// left as it was.
bool readHeader(const std::vector<uint8_t>& d, Header* h)
{
    if (d.size() < 8 || d[0] != 0 || d[1] != 0 || d[2] != 1)
        return false;
    // A key header cut short is refused here, since its length field reaches up to byte 15.
    if (d[3] == 0xFC && d.size() >= 16) {
        *h = Header{true, le32(&d[12]), 16};
        return true;
    }
    if (d[3] == 0xFD) {
        *h = Header{false, le32(&d[4]), 8};
        return true;
    }
    return false;
}

// The packed time of a key frame header as local calendar seconds.
int64_t headerTime(const std::vector<uint8_t>& d)
{
    // From the lowest bit: 6 bits of seconds, 6 of minutes, 5 of hours, 5 of day, 4 of month, and
    // the years since 2016 on top. 2024-03-01 11:00:00 is 8 << 26 | 3 << 22 | 1 << 17 | 11 << 12,
    // which is 0x20C2B000.
    const uint32_t t = le32(&d[8]);
    std::tm tm{};
    tm.tm_sec = int(t & 63);
    tm.tm_min = int((t >> 6) & 63);
    tm.tm_hour = int((t >> 12) & 31);
    tm.tm_mday = int((t >> 17) & 31);
    tm.tm_mon = int((t >> 22) & 15) - 1;
    // tm counts years from 1900, so a stored 8 becomes 8 + 2016 - 1900 = 124.
    tm.tm_year = int(t >> 26) + 2016 - 1900;
    // The header says nothing about daylight saving; -1 leaves that to mktime.
    tm.tm_isdst = -1;
    return int64_t(std::mktime(&tm));
}

// Makes the record for a playback or download by file from a recording of the simulated device:
// channel, size and name. The other fields stay zero.
BrenixFileRecord fileRecord(const devsim::Recording& r)
{
    BrenixFileRecord f{};
    f.channel = r.channel;
    f.size = r.sizeKb;
    // Copies at most one byte less than the field holds; the zeroed last byte then ends the text
    // even if the name is cut.
    std::strncpy(f.fileName, r.fileName.c_str(), sizeof f.fileName - 1);
    return f;
}

} // namespace

TEST_F(BrenixTest, RealPlayDeliversPrivateHeaderFramesAt25PerSecond)
{
    const int32_t login = loginNvr();
    BrenixStreamRequest request{0, 1, 0, 0, 0};
    const int32_t stream = Brenix_StartRealPlay(login, &request);
    ASSERT_GT(stream, 0);
    Blocks blocks;
    ASSERT_EQ(Brenix_SetRealDataCallback(stream, &onData, &blocks), 1);
    // 52 frames cover the key frames 0, 25 and 50 and one frame beyond. At 25 per second that is
    // about two seconds, well inside the limit of six.
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= 52; }, std::chrono::seconds(6)));
    ASSERT_EQ(Brenix_StopRealPlay(stream, 0), 1);

    // The stream's first frame is a key frame and comes first, even when it was sent before the
    // callback was set.
    const size_t firstKey = 0;
    Header h{};
    for (size_t i = 0; i < 52; ++i) {
        const Block b = blocks.at(i);
        ASSERT_TRUE(readHeader(b.data, &h)) << "block " << i;
        // The stated length and the header together account for the whole block, so one callback
        // carries exactly one frame.
        EXPECT_EQ(h.length + h.size, b.data.size());
        EXPECT_EQ(h.key, i >= firstKey && (i - firstKey) % 25 == 0) << "block " << i;
        EXPECT_EQ(b.handle, stream);
        EXPECT_EQ(b.type, BRENIX_DATA_MEDIA);
        // Only a frame kept for the callback comes on the thread that set it.
        if (i > 0) {
            EXPECT_NE(b.thread, std::this_thread::get_id()) << "block " << i;
        }
        // After the header comes the Annex-B frame.
        EXPECT_EQ(b.data[h.size], 0);
        EXPECT_EQ(b.data[h.size + 1], 0);
    }
    const Block key = blocks.at(firstKey);
    EXPECT_EQ(key.data[4], 2);
    EXPECT_EQ(key.data[5], 25);      // frame rate
    EXPECT_EQ(key.data[6], 352 / 8); // width / 8
    EXPECT_EQ(key.data[7], 288 / 8); // height / 8
    // The header's time is the device's clock. The frame is a few seconds old by the time it is
    // compared, hence the tolerance.
    EXPECT_NEAR(double(headerTime(key.data)), double(World::instance().deviceClock(1)), 5.0);
    // 50 frame intervals at 25 fps: two seconds, with generous bounds.
    const double seconds = std::chrono::duration<double>(blocks.at(51).at - blocks.at(1).at).count();
    // Measured from block 1 to block 51, which is 50 * 40 ms = 2 s. Block 0 is left out because it
    // may have waited for the callback, which would distort its arrival time.
    EXPECT_GT(seconds, 1.6);
    EXPECT_LT(seconds, 3.0);
    // The handle ended with the first stop, so a second one is refused.
    EXPECT_EQ(Brenix_StopRealPlay(stream, 0), 0);
}

TEST_F(BrenixTest, FramesSentBeforeTheDataCallbackWasSetReachItFirst)
{
    const int32_t login = loginNvr();
    BrenixStreamRequest late{0, 1, 0, 0, 0};
    const int32_t stream = Brenix_StartRealPlay(login, &late);
    ASSERT_GT(stream, 0);
    // A stream of the same device started after it, on the same sender: once its first frame is
    // here, the first stream's first frame has been sent too, with no callback to take it.
    BrenixStreamRequest other{1, 1, 0, 0, 0};
    const int32_t witness = Brenix_StartRealPlay(login, &other);
    ASSERT_GT(witness, 0);
    Blocks witnessed;
    ASSERT_EQ(Brenix_SetRealDataCallback(witness, &onData, &witnessed), 1);
    // The witness replaces a fixed sleep: its frames prove that the sender has already passed the
    // first stream.
    ASSERT_TRUE(waitUntil([&] { return witnessed.count() >= 2; }));

    Blocks blocks;
    ASSERT_EQ(Brenix_SetRealDataCallback(stream, &onData, &blocks), 1);
    // There is no waiting before this check, so a frame that came just after the call returned
    // would not be enough.
    ASSERT_GE(blocks.count(), 1u); // handed over inside the call
    // 27 frames reach past the second key frame at 25, so a frame lost in the handover would shift
    // that key and be noticed.
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= 27; }, std::chrono::seconds(6)));
    ASSERT_EQ(Brenix_StopRealPlay(stream, 0), 1);
    ASSERT_EQ(Brenix_StopRealPlay(witness, 0), 1);
    // From the stream's first key frame on, in order, none lost: a key frame every 25.
    for (size_t i = 0; i < 27; ++i) {
        Header h{};
        ASSERT_TRUE(readHeader(blocks.at(i).data, &h)) << "block " << i;
        EXPECT_EQ(h.key, i % 25 == 0) << "block " << i;
    }
    // The kept frame is delivered on the thread that sets the callback, later ones by the sender.
    // Code that sets a callback must therefore not hold a lock the callback needs.
    EXPECT_EQ(blocks.at(0).thread, std::this_thread::get_id());
    EXPECT_NE(blocks.at(26).thread, std::this_thread::get_id());
}

TEST_F(BrenixTest, StoppingAStreamWaitsForItsCallbackInFlight)
{
    const int32_t login = loginNvr();
    BrenixStreamRequest request{0, 0, 0, 0, 0};
    const int32_t stream = Brenix_StartRealPlay(login, &request);
    ASSERT_GT(stream, 0);
    Blocks blocks;
    // 60 ms is longer than the 40 ms between frames, so once the first frame has arrived the stop
    // is very likely to meet a running callback.
    blocks.holdMs = 60; // each callback lingers
    ASSERT_EQ(Brenix_SetRealDataCallback(stream, &onData, &blocks), 1);
    ASSERT_TRUE(waitUntil([&] { return blocks.inside.load() > 0; }));
    ASSERT_EQ(Brenix_StopRealPlay(stream, 0), 1);
    EXPECT_EQ(blocks.inside.load(), 0); // the callback running during the stop has returned
    const size_t stopped = blocks.count();
    // 150 ms would bring about three more frames from a stream that was still running.
    EXPECT_FALSE(waitUntil([&] { return blocks.count() > stopped; }, std::chrono::milliseconds(150)));
}

TEST_F(BrenixTest, ADataCallbackSetToNullStopsDelivery)
{
    const int32_t login = loginNvr();
    BrenixStreamRequest request{1, 1, 0, 0, 0};
    const int32_t stream = Brenix_StartRealPlay(login, &request);
    Blocks blocks;
    ASSERT_EQ(Brenix_SetRealDataCallback(stream, &onData, &blocks), 1);
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= 2; }));
    ASSERT_EQ(Brenix_SetRealDataCallback(stream, nullptr, nullptr), 1);
    // With 2 blocks counted the limit is 3. A stream that went on would pass it within the 150 ms,
    // as three frames fall due in that time.
    const size_t cleared = blocks.count() + 1; // one may be on its way
    EXPECT_FALSE(waitUntil([&] { return blocks.count() > cleared; }, std::chrono::milliseconds(150)));
    // Clearing the callback silenced the stream but did not end it; the handle is still valid and
    // has to be stopped.
    EXPECT_EQ(Brenix_StopRealPlay(stream, 0), 1);
    // The first field is 7 where the working requests have 0 or 1, and no handle comes back.
    BrenixStreamRequest bad{7, 0, 0, 0, 0};
    EXPECT_EQ(Brenix_StartRealPlay(login, &bad), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_INVALID_PARAM);
}

TEST_F(BrenixTest, PlaybackOfAFileDeliversFramesAndEndsWithMinusOne)
{
    const int32_t login = loginNvr();
    // The first recording on channel 1 runs from 11:00:00 to 11:00:02, so 2 * 25 = 50 frames are
    // due.
    const devsim::Recording two = World::instance().recordings(1, 1)[0]; // two seconds
    const BrenixFileRecord file = fileRecord(two);
    Blocks blocks;
    const int32_t playback = Brenix_PlayBackByFile(login, &file, &onPosition, &onData, &blocks);
    ASSERT_GT(playback, 0);
    ASSERT_TRUE(waitUntil([&] { return blocks.finished(); }, std::chrono::seconds(5)));
    EXPECT_EQ(blocks.count(), 50u);
    Header h{};
    ASSERT_TRUE(readHeader(blocks.at(0).data, &h));
    EXPECT_TRUE(h.key); // a playback starts at a key frame
    // Recorded pictures are 704 wide, stored as 88; the real-time stream above has 352, stored as
    // 44.
    EXPECT_EQ(blocks.at(0).data[6], 704 / 8);
    EXPECT_EQ(headerTime(blocks.at(0).data), two.begin);
    EXPECT_EQ(blocks.at(0).handle, playback);
    {
        // The vector is read directly, so the lock is taken here. It is released before the stop
        // below, which waits for callbacks and could not return if one of them were waiting for
        // this mutex.
        std::lock_guard<std::mutex> lock(blocks.mutex);
        // The closing report repeats the file's size as its total, comes last and comes once.
        EXPECT_EQ(blocks.positions.back(), std::make_pair(two.sizeKb, -1));
        EXPECT_EQ(std::count_if(blocks.positions.begin(), blocks.positions.end(),
                                [](const auto& p) { return p.second == -1; }),
                  1);
    }
    EXPECT_EQ(Brenix_StopPlayBack(playback), 1);
    EXPECT_EQ(Brenix_StopPlayBack(playback), 0);
    EXPECT_EQ(Brenix_StopPlayBack(0), 0);
    EXPECT_EQ(Brenix_PlayBackByFile(login, nullptr, &onPosition, &onData, &blocks), 0);
    // The record is a copy of a good one with just the name changed, so the name alone causes the
    // refusal.
    BrenixFileRecord missing = file;
    std::strcpy(missing.fileName, "ch02/none[R].h264");
    EXPECT_EQ(Brenix_PlayBackByFile(login, &missing, &onPosition, &onData, &blocks), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_NOT_FOUND);
}

TEST_F(BrenixTest, PlaybackControlPausesSeeksAndRefusesBadLevels)
{
    const int32_t login = loginNvr();
    // The third recording lasts a minute, 11:20:00 to 11:21:00, which leaves room for a seek and a
    // pause before it ends.
    const devsim::Recording minute = World::instance().recordings(1, 1)[2];
    BrenixTimeCondition condition{};
    condition.channel = 1;
    std::tm tm{};
    // Splits a time into the six local calendar values a condition takes. headerTime goes the
    // other way with mktime, so both sides have to use the same time zone.
    auto fields = [&](int64_t utc, int32_t out[6]) {
        const std::time_t t = std::time_t(utc);
        localtime_r(&t, &tm);
        const int32_t f[6] = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
        // The size is taken from f because out is really a pointer here, and its sizeof would be
        // that of a pointer.
        std::memcpy(out, f, sizeof f);
    };
    fields(minute.begin, condition.begin);
    fields(minute.end, condition.end);
    Blocks blocks;
    // Data and position callbacks each have their own user pointer and come in the opposite order
    // to the by-file call.
    const int32_t playback = Brenix_PlayBackByTime(login, &condition, &onData, &blocks, &onPosition, &blocks);
    ASSERT_GT(playback, 0);
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= 2; }));
    ASSERT_EQ(Brenix_PlayBackControl(playback, BRENIX_PLAY_SEEK, 40), 1);
    // Looks at the newest block until it is a key frame stamped 40 seconds into the recording,
    // 11:20:40. The key test comes before headerTime, since the short header of other frames has
    // no time in it.
    ASSERT_TRUE(waitUntil([&] {
        const size_t n = blocks.count();
        Header h{};
        return n > 0 && readHeader(blocks.at(n - 1).data, &h) && h.key &&
               headerTime(blocks.at(n - 1).data) == minute.begin + 40;
    }));
    ASSERT_EQ(Brenix_PlayBackControl(playback, BRENIX_PLAY_PAUSE, 0), 1);
    // One frame may already be on its way when the pause is set, so it is allowed for; 200 ms
    // would otherwise bring about five.
    const size_t paused = blocks.count() + 1;
    EXPECT_FALSE(waitUntil([&] { return blocks.count() > paused; }, std::chrono::milliseconds(200)));
    ASSERT_EQ(Brenix_PlayBackControl(playback, BRENIX_PLAY_RESUME, 0), 1);
    // Asks for more than the one late frame: with 10 blocks at the pause, paused is 11 and the
    // wait ends at 13.
    ASSERT_TRUE(waitUntil([&] { return blocks.count() > paused + 1; }));
    // Level 3 is accepted and 4 refused for fast play, and level 0 is accepted for slow. An
    // unknown command, 9, is refused although the handle is good.
    EXPECT_EQ(Brenix_PlayBackControl(playback, BRENIX_PLAY_FAST, 3), 1);
    EXPECT_EQ(Brenix_PlayBackControl(playback, BRENIX_PLAY_SLOW, 0), 1);
    EXPECT_EQ(Brenix_PlayBackControl(playback, BRENIX_PLAY_FAST, 4), 0);
    EXPECT_EQ(Brenix_PlayBackControl(playback, 9, 0), 0);
    EXPECT_EQ(Brenix_StopPlayBack(playback), 1);
    EXPECT_EQ(Brenix_PlayBackControl(playback, BRENIX_PLAY_PAUSE, 0), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_INVALID_HANDLE);
}

TEST_F(BrenixTest, DownloadsWriteWholePrivateHeaderFiles)
{
    const int32_t login = loginNvr();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const devsim::Recording ten = World::instance().recordings(1, 1)[1]; // ten seconds
    const BrenixFileRecord file = fileRecord(ten);
    const std::string path = dir.filePath("file.h264").toStdString();
    Blocks byFile;
    const int32_t download = Brenix_DownloadByFile(login, &file, path.c_str(), &onPosition, &byFile, 0);
    ASSERT_GT(download, 0);
    ASSERT_TRUE(waitUntil([&] { return byFile.finished(); }, std::chrono::seconds(5)));
    // When the end is reported the file is complete: 250 frames, each behind its header.
    QFile written(QString::fromStdString(path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    size_t offset = 0;
    int frames = 0;
    int keys = 0;
    while (offset < size_t(bytes.size())) {
        // At most 16 bytes are cut out, enough for the longer header. Near the end of the file the
        // slice is shorter, and readHeader checks for that itself.
        const std::vector<uint8_t> rest(bytes.begin() + qsizetype(offset),
                                        bytes.begin() +
                                            qsizetype(std::min<size_t>(offset + 16, bytes.size())));
        Header h{};
        ASSERT_TRUE(readHeader(rest, &h)) << "at byte " << offset;
        keys += h.key ? 1 : 0;
        // Steps over header and payload to the next header. A wrong length would land inside a
        // frame, where readHeader fails, or beyond the end, where the comparison after the loop
        // does.
        offset += h.size + h.length;
        ++frames;
    }
    EXPECT_EQ(offset, size_t(bytes.size()));
    // Ten seconds at 25 frames make 250, with a key frame in every 25, so 10 keys.
    EXPECT_EQ(frames, 250);
    EXPECT_EQ(keys, 10);
    EXPECT_EQ(Brenix_StopDownload(download), 1);

    // By time: into a directory, the name comes back in the condition.
    BrenixTimeCondition condition{};
    condition.channel = 1;
    std::tm tm{};
    const std::time_t b = std::time_t(ten.begin);
    localtime_r(&b, &tm);
    const int32_t begin[6] = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    std::memcpy(condition.begin, begin, sizeof begin);
    std::memcpy(condition.end, begin, sizeof begin);
    // The end starts as a copy of the begin and moves on 4 seconds, from 11:10:00 to 11:10:04. No
    // carry is needed, as the recording begins at second 0.
    condition.end[5] += 4;
    Blocks byTime;
    const int32_t span =
        Brenix_DownloadByTime(login, &condition, dir.path().toUtf8().constData(), 1, &onPosition, &byTime, 0);
    ASSERT_GT(span, 0);
    // strnlen stops at the end of the field, so a name that filled it without a terminator would
    // not be read past.
    const std::string name(condition.fileName, strnlen(condition.fileName, sizeof condition.fileName));
    EXPECT_EQ(name.size(), 39u);
    // Channel 1 appears as ch02 in the name: channels count from 0 in the calls and from 1 in file
    // names.
    EXPECT_EQ(name.rfind("ch02_", 0), 0u);
    EXPECT_TRUE(waitUntil([&] { return byTime.finished(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromStdString(name))));
    EXPECT_EQ(Brenix_StopDownload(span), 1);

    // A target that cannot be written is refused without a handle.
    EXPECT_EQ(Brenix_DownloadByFile(login, &file, "/nonexistent-dir/x.h264", &onPosition, &byFile, 0), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_INVALID_PARAM);
}

TEST_F(BrenixTest, StoppingADownloadEarlyClosesItsFile)
{
    const int32_t login = loginNvr();
    QTemporaryDir dir;
    const devsim::Recording minute = World::instance().recordings(1, 1)[2];
    const BrenixFileRecord file = fileRecord(minute);
    const std::string path = dir.filePath("early.h264").toStdString();
    Blocks blocks;
    // At speed 1 the minute takes a minute, so the stop falls in the middle of the download. The
    // world is shared, but the next SetUp loads its own settings again.
    World::instance().setSettings(devsim::Settings{20, 20, 1, 200}); // real time: a minute long
    const int32_t download = Brenix_DownloadByFile(login, &file, path.c_str(), &onPosition, &blocks, 0);
    ASSERT_GT(download, 0);
    // Waits until bytes are on the disk, so the stop meets a file that is open and growing.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(QString::fromStdString(path)).size() > 0; }));
    ASSERT_EQ(Brenix_StopDownload(download), 1);
    const qint64 size = QFileInfo(QString::fromStdString(path)).size();
    EXPECT_FALSE(waitUntil([&] { return QFileInfo(QString::fromStdString(path)).size() != size; },
                           std::chrono::milliseconds(150)));
    // A stopped download does not report the closing -1, so a caller must not wait for it after
    // stopping.
    EXPECT_FALSE(blocks.finished());
}

namespace {
// What the talk callback received. The mutex guards both vectors, and entries with the same index
// belong together.
struct Talk
{
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<int32_t> handles;
};
void onTalk(int32_t handle, char* data, int32_t length, int32_t, void* user)
{
    auto* t = static_cast<Talk*>(user);
    std::lock_guard<std::mutex> lock(t->mutex);
    // The bytes arrive as char and are stored unsigned; with a signed char, 0xFA would read as -6
    // and the comparison in the test would fail.
    t->blocks.emplace_back(data, data + length);
    t->handles.push_back(handle);
}
} // namespace

TEST_F(BrenixTest, TalkCarriesAudioBothWays)
{
    const int32_t login = loginNvr();
    Talk talk;
    const int32_t handle = Brenix_StartTalk(login, &onTalk, &talk);
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(talk.mutex);
        return talk.blocks.size() >= 2;
    }));
    {
        std::lock_guard<std::mutex> lock(talk.mutex);
        const auto& b = talk.blocks[0];
        // 8 bytes of header and 320 of audio. The audio length is in bytes 6 and 7, low byte
        // first: 0x40 and 0x01 give 320.
        ASSERT_EQ(b.size(), 328u);
        EXPECT_EQ(b[3], 0xFA);
        EXPECT_EQ(b[4], 14);
        EXPECT_EQ(b[5], 2);
        EXPECT_EQ(b[6] | b[7] << 8, 320);
        EXPECT_EQ(talk.handles[0], handle);
    }
    const std::vector<char> out(328, 0x55);
    ASSERT_EQ(Brenix_SendTalkData(handle, out.data(), int32_t(out.size())), 1);
    // Read straight after sending, so the device has counted the data by the time the call
    // returns, and the count includes all 328 bytes.
    EXPECT_EQ(World::instance().stats(1).talkBytesReceived, 328);
    ASSERT_EQ(Brenix_StopTalk(handle), 1);
    EXPECT_EQ(Brenix_SendTalkData(handle, out.data(), int32_t(out.size())), 0);
    EXPECT_EQ(Brenix_StopTalk(handle), 0);
}

namespace {
struct Upgrade
{
    std::mutex mutex;
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> steps; // state, total, sent, login
    // Successful closes made from inside the callback. The test waits on it, and it is raised
    // after the last step is recorded, so all steps are there by then.
    std::atomic<int> closed{0};
};
void onUpgrade(int32_t login, int32_t handle, int32_t total, int32_t sent, void* user)
{
    auto* u = static_cast<Upgrade*>(user);
    // The callback brings the amounts but not the state, which is asked for by handle; the library
    // has to allow such a call from within its own callback.
    const int32_t state = Brenix_GetUpgradeState(handle);
    {
        std::lock_guard<std::mutex> lock(u->mutex);
        u->steps.emplace_back(state, total, sent, login);
    }
    // The configuration module closes a finished upgrade from inside this callback.
    if (state == BRENIX_UPGRADE_DONE && Brenix_CloseUpgrade(handle) == 1)
        ++u->closed;
}
} // namespace

TEST_F(BrenixTest, UpgradeReportsScriptedProgressAndClosesFromItsCallback)
{
    QTemporaryDir dir;
    QFile firmware(dir.filePath("fw.bin"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(1000, 'f'));
    // Closing writes the buffered bytes out, so the library finds the whole 1000-byte file when it
    // opens the path.
    firmware.close();
    // The script's first three values return as state, total and sent, including the total of -1,
    // which is passed on unchanged. The last step has state 1, the one on which onUpgrade closes
    // the handle.
    World::instance().scriptUpgrade(
        1, {devsim::UpgradeStep{2, 1000, 250, 5}, devsim::UpgradeStep{2, 1000, 1000, 5},
            devsim::UpgradeStep{2, -1, 50, 5}, devsim::UpgradeStep{1, 1000, 1000, 5}});
    BrenixDeviceInfo info{};
    int32_t error = 0;
    const int32_t login = Brenix_LoginEx("127.0.0.11", 34567, "admin", "secret", &info, 1, &error);
    ASSERT_GT(login, 0);
    Upgrade upgrade;
    const int32_t handle =
        Brenix_StartUpgrade(login, firmware.fileName().toUtf8().constData(), 0, &onUpgrade, &upgrade);
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(waitUntil([&] { return upgrade.closed.load() == 1; }));
    std::lock_guard<std::mutex> lock(upgrade.mutex);
    ASSERT_EQ(upgrade.steps.size(), 4u);
    EXPECT_EQ(upgrade.steps[0], std::make_tuple(2, 1000, 250, login));
    EXPECT_EQ(upgrade.steps[2], std::make_tuple(2, -1, 50, login));
    EXPECT_EQ(upgrade.steps[3], std::make_tuple(1, 1000, 1000, login));
    // A closed upgrade has no state any more, so 0 comes back for its handle.
    EXPECT_EQ(Brenix_GetUpgradeState(handle), 0);
    EXPECT_EQ(Brenix_StartUpgrade(login, "/nonexistent/fw.bin", 0, &onUpgrade, &upgrade), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_INVALID_PARAM);
}

TEST_F(BrenixTest, CleanupEndsEverythingAndWaits)
{
    const int32_t login = loginNvr();
    BrenixStreamRequest request{0, 1, 0, 0, 0};
    const int32_t stream = Brenix_StartRealPlay(login, &request);
    Blocks blocks;
    // Each callback lingers for 30 ms, so the cleanup can meet one in progress and has to wait for
    // it.
    blocks.holdMs = 30;
    ASSERT_EQ(Brenix_SetRealDataCallback(stream, &onData, &blocks), 1);
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= 1; }));
    ASSERT_EQ(Brenix_Cleanup(), 1);
    EXPECT_EQ(blocks.inside.load(), 0);
    // The simulated world outlives the library, so it can still be asked after the cleanup whether
    // the login and the stream are gone on the device's side.
    EXPECT_EQ(World::instance().stats(1).sessions, 0);
    EXPECT_EQ(World::instance().stats(1).streams, 0);
    ASSERT_EQ(Brenix_Init(&BrenixTest::onDisconnect, &disconnects), 1); // for TearDown
    // A handle from before the cleanup does not come back to life when the library is opened
    // again.
    EXPECT_EQ(Brenix_StopRealPlay(stream, 0), 0);
}
