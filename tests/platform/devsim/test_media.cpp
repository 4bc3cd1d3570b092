// The world's media: live streams, playback and download, talk and upgrade.
#include "tests/platform/devsim/world_fixture.h"

#include <QTemporaryDir>
#include <atomic>
#include <chrono>

using namespace devsim;
using namespace devsim::test;
using pelko::test::waitUntil;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Keeps what the tests need to know of each frame, not the frame's bytes, so no pointer into the
// frame's data is held once the sink has returned. The sink fills it on another thread while the
// test polls it, so reads and writes go through the mutex.
struct FrameLog
{
    std::mutex mutex;
    struct Seen
    {
        bool key;
        int width, height;
        Codec codec;
        int64_t time, sequence;
        size_t size;
        // True when the data is longer than four bytes and opens with 00 00 01 or 00 00 00 01.
        bool startCode;
        // Taken from the steady clock, so a change of the machine's time cannot distort the
        // intervals the tests measure.
        SteadyClock::time_point at;
        std::thread::id thread;
    };
    std::vector<Seen> frames;

    // The returned sink holds a bare pointer to this log, so the log must stay where it is and
    // outlive the last call of the sink. The tests therefore close their streams before the log
    // goes out of scope.
    FrameSink sink()
    {
        return [this](const Frame& f) {
            // The size is tested first, since the rest reads up to four bytes of the data. This
            // needs no lock and is done before taking it.
            const bool startCode = f.size > 4 && f.data[0] == 0 && f.data[1] == 0 &&
                                   (f.data[2] == 1 || (f.data[2] == 0 && f.data[3] == 1));
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(Seen{f.key, f.width, f.height, f.codec, f.time, f.sequence, f.size, startCode,
                                  SteadyClock::now(), std::this_thread::get_id()});
        };
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
    // Hands out a copy: a reference could dangle as soon as the next frame makes the vector grow.
    // An index past the end throws instead of reading stray memory.
    Seen at(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.at(i);
    }
};

// The counterpart of FrameLog for playback progress. Each report is stored as a pair of total and
// done.
struct PositionLog
{
    std::mutex mutex;
    std::vector<std::pair<int64_t, int64_t>> reports;
    // A count and not a flag, so that an end reported twice shows up as 2.
    int finished = 0;

    PositionSink sink()
    {
        return [this](int64_t total, int64_t done, bool end) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.emplace_back(total, done);
            finished += end ? 1 : 0;
        };
    }
    int finishedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }
};

// Logs in to the device the tests address as number 1. The world has to be loaded first, and the
// session belongs to that world.
int login()
{
    return loginTo("127.0.0.11", "admin", "secret");
}

} // namespace

TEST(WorldStreams, FramesComeAt25PerSecondOnTheStreamsOwnThread)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = login();
    FrameLog log;
    int stream = 0;
    ASSERT_TRUE(w.openStream(session, 0, 1, log.sink(), &stream).ok());
    // 51 frames are needed for 50 whole intervals. The five seconds are only the limit for a
    // stream that stalls.
    ASSERT_TRUE(waitUntil([&] { return log.count() >= 51; }, std::chrono::seconds(5)));
    ASSERT_TRUE(w.closeStream(stream));
    // Counted after closeStream has returned, so frames that arrived during the close are included
    // and only later ones would break the check below.
    const size_t closedAt = log.count();

    // 50 frame intervals at 25 fps are two seconds; generous bounds for a loaded machine.
    const double seconds = std::chrono::duration<double>(log.at(50).at - log.at(0).at).count();
    EXPECT_GT(seconds, 1.6);
    EXPECT_LT(seconds, 3.0);
    // Key frames are expected at 0, 25 and 50, so the loop covers two full distances between key
    // frames.
    for (size_t i = 0; i <= 50; ++i) {
        const auto f = log.at(i);
        EXPECT_EQ(f.key, i % 25 == 0) << "frame " << i;
        EXPECT_EQ(f.sequence, int64_t(i));
        EXPECT_EQ(f.width, 352);
        EXPECT_EQ(f.height, 288);
        EXPECT_TRUE(f.startCode);
        EXPECT_NE(f.thread, std::this_thread::get_id());
    }
    // Frame times are in seconds of the device's clock. The first frame is already some two
    // seconds old when the clock is read here, which the tolerance of five has to cover.
    EXPECT_NEAR(double(log.at(0).time), double(w.deviceClock(1)), 5.0);
    // Closed means closed: nothing arrives after closeStream returned.
    EXPECT_FALSE(waitUntil([&] { return log.count() > closedAt; }, std::chrono::milliseconds(150)));
    EXPECT_FALSE(w.closeStream(stream));
}

TEST(WorldStreams, MainStreamsAndTheH265Camera)
{
    loadTestWorld();
    World& w = World::instance();
    const int nvr = login();
    const int ipc = loginTo("127.0.0.12", "admin", "");
    // One log per stream, as both run at the same time and their frames would otherwise mix.
    FrameLog main, h265;
    int a = 0, b = 0;
    ASSERT_TRUE(w.openStream(nvr, 1, 0, main.sink(), &a).ok());
    ASSERT_TRUE(w.openStream(ipc, 0, 0, h265.sink(), &b).ok());
    ASSERT_TRUE(waitUntil([&] { return main.count() >= 2 && h265.count() >= 2; }));
    // Both streams are closed before the checks, and so before any failing assertion could leave a
    // sink pointing at a destroyed log.
    w.closeStream(a);
    w.closeStream(b);
    EXPECT_EQ(main.at(0).width, 704);
    EXPECT_EQ(main.at(0).codec, Codec::H264);
    EXPECT_EQ(h265.at(0).codec, Codec::H265);
    EXPECT_EQ(h265.at(0).height, 576);
    EXPECT_TRUE(h265.at(0).key);
    EXPECT_GT(main.at(0).size, main.at(1).size); // a key frame outweighs the next frame

    // Starts at 0 so that the last check can show that none of the refused calls handed out an id.
    int refused = 0;
    // Device 1 has channels 0 and 1, so channel 2 is the first one out of range. The next call
    // does the same with the stream number, where 0 and 1 are in use.
    EXPECT_EQ(w.openStream(nvr, 2, 0, main.sink(), &refused).status, Status::InvalidArgument);
    EXPECT_EQ(w.openStream(nvr, 0, 2, main.sink(), &refused).status, Status::InvalidArgument);
    EXPECT_EQ(w.openStream(9999, 0, 0, main.sink(), &refused).status, Status::NotLoggedIn);
    EXPECT_EQ(refused, 0);
}

TEST(WorldStreams, AKeyFrameRequestMakesTheNextFrameAKeyFrame)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = login();
    FrameLog log;
    int stream = 0;
    ASSERT_TRUE(w.openStream(session, 0, 1, log.sink(), &stream).ok());
    // Five frames take the stream past its opening key frame and leave it well short of the
    // regular one at 25.
    ASSERT_TRUE(waitUntil([&] { return log.count() >= 5; }));
    ASSERT_TRUE(w.requestKeyFrame(session, 0, 1).ok());
    const size_t asked = log.count();
    // Two more frames, because both log.at(asked) and log.at(asked + 1) are read below.
    ASSERT_TRUE(waitUntil([&] { return log.count() >= asked + 2; }));
    w.closeStream(stream);
    // The frame in flight when asked may still be a P-frame; the one after is a key frame.
    const bool keyed = log.at(asked).key || log.at(asked + 1).key;
    EXPECT_TRUE(keyed);
    // Shows that the later frame is not simply a regular key frame. With asked at 5, for example,
    // the frame has sequence 6 and 6 % 25 is not 0.
    EXPECT_NE(log.at(asked + 1).sequence % 25, 0);
    EXPECT_EQ(w.stats(1).keyFrameRequests, 1);
}

TEST(WorldStreams, ClosingFromInsideTheSinkDoesNotHang)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = login();
    std::atomic<int> calls{0};
    // The sink cannot read id itself, which openStream writes as a plain int with no lock. This
    // atomic copy is set once openStream has returned, and 0 means that the id is not known yet.
    std::atomic<int> stream{0};
    std::atomic<bool> closed{false};
    int id = 0;
    ASSERT_TRUE(w.openStream(
                     session, 0, 1,
                     [&](const Frame&) {
                         // The third frame comes two intervals, 80 ms, after the first, which
                         // leaves the test thread time to store the id. The pre-increment makes
                         // the condition true for one call alone.
                         if (++calls == 3 && stream)
                             closed = w.closeStream(stream);
                     },
                     &id)
                    .ok());
    stream = id;
    ASSERT_TRUE(waitUntil([&] { return closed.load(); }));
    // 150 ms is more than three frame intervals, so a stream that went on would deliver a fourth
    // frame in that time.
    EXPECT_FALSE(waitUntil([&] { return calls > 3; }, std::chrono::milliseconds(150)));
}

TEST(WorldPlayback, AFilePlaysFromItsBeginAtFrameRateAndFinishesOnce)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = login();
    const Recording two = w.recordings(1, 1).front(); // two seconds long
    FrameLog frames;
    PositionLog position;
    PlaybackRequest request;
    request.channel = 1;
    request.fileName = two.fileName;
    int id = 0;
    ASSERT_TRUE(w.openPlayback(session, request, frames.sink(), position.sink(), &id).ok());
    // Waits for the end report and not for 50 frames, so that a playback sending too many frames
    // is caught by the count that follows.
    ASSERT_TRUE(waitUntil([&] { return position.finishedCount() == 1; }, std::chrono::seconds(5)));
    ASSERT_EQ(frames.count(), 50u);
    EXPECT_EQ(frames.at(0).time, two.begin);
    // Frame times are whole seconds: frame 49 falls in second 49 / 25 = 1 of the file, which for a
    // file of two seconds is end - 1.
    EXPECT_EQ(frames.at(49).time, two.end - 1);
    EXPECT_TRUE(frames.at(0).key);
    EXPECT_EQ(frames.at(0).width, 704); // recordings are of the main stream
    const double seconds = std::chrono::duration<double>(frames.at(49).at - frames.at(0).at).count();
    // From frame 0 to frame 49 there are 49 intervals of 40 ms, or 1.96 s.
    EXPECT_GT(seconds, 1.5);
    EXPECT_LT(seconds, 3.0);
    {
        // The reports are read in place, so the lock is taken here. Calling finishedCount() inside
        // this block would lock the same mutex twice.
        std::lock_guard<std::mutex> lock(position.mutex);
        ASSERT_FALSE(position.reports.empty());
        EXPECT_EQ(position.reports.back(), std::make_pair(int64_t(two.sizeKb), int64_t(two.sizeKb)));
        for (size_t i = 1; i < position.reports.size(); ++i)
            EXPECT_LE(position.reports[i - 1].second, position.reports[i].second);
    }
    // A finished playback no longer counts as running, yet its id stays valid until closePlayback,
    // which still returns true.
    EXPECT_EQ(w.stats(1).playbacks, 0);
    EXPECT_TRUE(w.closePlayback(id));
}

TEST(WorldPlayback, ADownloadRunsFasterThanRealTime)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = login();
    const Recording ten = w.recordings(1, 1)[1]; // ten seconds long
    FrameLog frames;
    PositionLog position;
    PlaybackRequest request;
    request.channel = 1;
    request.fileName = ten.fileName;
    request.download = true;
    int id = 0;
    // Started before the call, so the time taken to open the download counts too.
    const auto started = SteadyClock::now();
    ASSERT_TRUE(w.openPlayback(session, request, frames.sink(), position.sink(), &id).ok());
    ASSERT_TRUE(waitUntil([&] { return position.finishedCount() == 1; }, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::duration<double>(SteadyClock::now() - started).count(), 5.0);
    // Ten seconds at 25 fps: the download gains its speed by sending faster, not by leaving frames
    // out.
    EXPECT_EQ(frames.count(), 250u);
    w.closePlayback(id);
}

TEST(WorldPlayback, SeekPauseAndSpeed)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = login();
    const Recording minute = w.recordings(1, 1)[2];
    FrameLog frames;
    PlaybackRequest request;
    request.channel = 1;
    request.fileName = minute.fileName;
    int id = 0;
    // The position sink may be null when the caller does not care about progress.
    ASSERT_TRUE(w.openPlayback(session, request, frames.sink(), nullptr, &id).ok());
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 3; }));

    // The value of a seek is an offset in seconds from the begin of the file, not a time of day.
    ASSERT_TRUE(w.controlPlayback(id, PlaybackAction::Seek, 30).ok());
    ASSERT_TRUE(waitUntil([&] {
        const size_t n = frames.count();
        // Without the test for 0, n - 1 would wrap around. The log never shrinks, so the index
        // stays valid between the two calls.
        return n > 0 && frames.at(n - 1).time >= minute.begin + 30;
    }));
    // The first frame after the seek is the key frame of second 30.
    size_t first = 0;
    // Ends for certain, because the wait above has already seen a frame this late. Frames from
    // before the seek lie in the first seconds of the file and are passed over.
    while (frames.at(first).time < minute.begin + 30)
        ++first;
    EXPECT_TRUE(frames.at(first).key);
    EXPECT_EQ(frames.at(first).time, minute.begin + 30);

    ASSERT_TRUE(w.controlPlayback(id, PlaybackAction::Pause, 0).ok());
    ASSERT_TRUE(waitUntil([&] { return frames.count() > first; }));
    const size_t paused = frames.count() + 1; // one frame may be on its way
    // 200 ms would bring five frames at normal speed, so a playback that ignored the pause would
    // go past the one frame allowed for.
    EXPECT_FALSE(waitUntil([&] { return frames.count() > paused; }, std::chrono::milliseconds(200)));
    ASSERT_TRUE(w.controlPlayback(id, PlaybackAction::Resume, 0).ok());
    ASSERT_TRUE(waitUntil([&] { return frames.count() > paused + 2; }));

    // Eight times as fast: 50 frames take well under the two seconds of normal speed.
    ASSERT_TRUE(w.controlPlayback(id, PlaybackAction::Speed, 3).ok());
    // One frame may still come at the old speed, so measuring starts after it.
    const size_t before = frames.count() + 1;
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= before + 50; }));
    const double seconds =
        std::chrono::duration<double>(frames.at(before + 49).at - frames.at(before).at).count();
    // 49 intervals take 1.96 s at 25 fps and about 0.25 s at 200 fps, so one second tells the two
    // speeds apart even on a slow machine.
    EXPECT_LT(seconds, 1.0);
    // Speed 3 was accepted just above, so 4 is the first step past the fastest.
    EXPECT_EQ(w.controlPlayback(id, PlaybackAction::Speed, 4).status, Status::InvalidArgument);
    EXPECT_TRUE(w.closePlayback(id));
    EXPECT_EQ(w.controlPlayback(id, PlaybackAction::Resume, 0).status, Status::InvalidArgument);
}

TEST(WorldPlayback, TimeSpansNeedRecordingsAndFilesMustExist)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = login();
    // The earliest recording of channel 0, so that the spans one and two hours before it find
    // nothing.
    const Recording first = w.recordings(1, 0).front();
    FrameLog frames;
    PlaybackRequest request;
    int id = 0;
    request.fileName = "ch01/no-such-file[R].h264";
    EXPECT_EQ(w.openPlayback(session, request, frames.sink(), nullptr, &id).status, Status::NotFound);
    // With no file name the request is for the span from begin to end.
    request.fileName.clear();
    request.begin = first.begin - 7200;
    request.end = first.begin - 3600;
    EXPECT_EQ(w.openPlayback(session, request, frames.sink(), nullptr, &id).status, Status::NotFound);
    // An empty span is a bad request, while the well-formed span above, which holds no recording,
    // is merely not found.
    request.end = request.begin;
    EXPECT_EQ(w.openPlayback(session, request, frames.sink(), nullptr, &id).status, Status::InvalidArgument);
    EXPECT_EQ(id, 0);
    // A span that reaches into a recording plays from the span's begin.
    request.begin = first.begin + 10;
    request.end = first.begin + 20;
    ASSERT_TRUE(w.openPlayback(session, request, frames.sink(), nullptr, &id).ok());
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 1; }));
    EXPECT_EQ(frames.at(0).time, first.begin + 10);
    EXPECT_TRUE(w.closePlayback(id));
}

TEST(WorldTalk, TheDeviceSendsAToneAndCountsWhatItHears)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = login();
    std::atomic<int> blocks{0};
    std::atomic<size_t> size{0};
    int talk = 0;
    ASSERT_TRUE(w.startTalk(
                     session,
                     [&](const uint8_t*, size_t n) {
                         // The size is stored before the count goes up, so a test that sees three
                         // blocks also sees a size.
                         size = n;
                         ++blocks;
                     },
                     &talk)
                    .ok());
    ASSERT_TRUE(waitUntil([&] { return blocks >= 3; }));
    EXPECT_EQ(size.load(), 320u); // 40 ms of 8 kHz A-law
    const std::vector<uint8_t> block(328, 0xD5);
    ASSERT_TRUE(w.sendTalk(talk, block.data(), block.size()).ok());
    ASSERT_TRUE(w.sendTalk(talk, block.data(), block.size()).ok());
    // Two blocks of 328 bytes: the count covers the whole block as it was sent.
    EXPECT_EQ(w.stats(1).talkBytesReceived, 656);
    EXPECT_TRUE(w.stopTalk(talk));
    EXPECT_EQ(w.sendTalk(talk, block.data(), block.size()).status, Status::InvalidArgument);
    EXPECT_FALSE(w.stopTalk(talk));
}

TEST(WorldUpgrade, ScriptedStepsReachTheSinkInOrder)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = login();
    // The first three numbers of a step reach the sink as status, total and sent. They are passed
    // on as they are, even the -7.
    w.scriptUpgrade(1,
                    {UpgradeStep{2, 1000, 250, 5}, UpgradeStep{2, 1000, 1000, 5}, UpgradeStep{3, 0, -7, 5}});
    std::mutex m;
    std::vector<std::tuple<int, int, int>> steps;
    // What the device's log ends with when the sink hears each step: the last step finds its
    // entry already written.
    std::vector<std::string> lastLogTypes;
    int id = 0;
    ASSERT_TRUE(w.startUpgrade(
                     session, "V2.0", true,
                     [&](int status, int total, int sent) {
                         // The log is fetched before m is locked, so that m is not held during a
                         // call into the world.
                         const std::vector<LogEntry> logs = w.logs(1);
                         std::lock_guard<std::mutex> lock(m);
                         steps.emplace_back(status, total, sent);
                         lastLogTypes.push_back(logs.empty() ? std::string() : logs.back().type);
                     },
                     &id)
                    .ok());
    ASSERT_TRUE(waitUntil([&] {
        // Both vectors grow under this one lock, so a size of 3 also means that lastLogTypes has
        // its three entries.
        std::lock_guard<std::mutex> lock(m);
        return steps.size() == 3;
    }));
    EXPECT_EQ(steps[0], std::make_tuple(2, 1000, 250));
    EXPECT_EQ(steps[2], std::make_tuple(3, 0, -7));
    EXPECT_NE(lastLogTypes[0], "Update");
    EXPECT_EQ(lastLogTypes[2], "Update");
    // The status of the last step stays readable after the upgrade has ended. Closing forgets it,
    // and an unknown id gives 0.
    EXPECT_EQ(w.upgradeStatus(id), 3);
    EXPECT_TRUE(w.closeUpgrade(id));
    EXPECT_EQ(w.upgradeStatus(id), 0);
    EXPECT_EQ(w.stats(1).upgrades, 1);

    // Without a script: a local file is sent and the upgrade ends done.
    w.scriptUpgrade(1, {});
    int missing = 0;
    // With false as third argument the string is a path to an existing file, unlike the plain V2.0
    // above.
    EXPECT_EQ(w.startUpgrade(session, "/nonexistent/firmware.bin", false, nullptr, &missing).status,
              Status::InvalidArgument);
    QTemporaryDir dir;
    // An empty file is turned down each time it is offered, never taken as a firmware.
    QFile empty(dir.filePath("empty.bin"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (int attempt = 0; attempt < 3; ++attempt) {
        int refused = 0;
        EXPECT_EQ(w.startUpgrade(session, empty.fileName().toStdString(), false, nullptr, &refused).status,
                  Status::InvalidArgument)
            << "attempt " << attempt;
        EXPECT_EQ(refused, 0);
    }
    QFile firmware(dir.filePath("fw.bin"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(4000, 'x'));
    // Closing flushes the data, so the upgrade finds all 4000 bytes on disk.
    firmware.close();
    std::atomic<int> lastStatus{0};
    std::atomic<int> total{0};
    std::atomic<bool> loggedWhenDone{false};
    ASSERT_TRUE(w.startUpgrade(
                     session, firmware.fileName().toStdString(), false,
                     [&](int status, int t, int) {
                         // Status 1 means done. The log is looked at before lastStatus is set, so
                         // once the wait below sees 1, loggedWhenDone already has its answer.
                         if (status == 1)
                             loggedWhenDone = w.logs(1).back().type == "Upgrade";
                         lastStatus = status;
                         // Keeps the last real total, since a step may also carry 0, as the script
                         // above shows.
                         if (t > 0)
                             total = t;
                     },
                     &id)
                    .ok());
    ASSERT_TRUE(waitUntil([&] { return lastStatus == 1; }));
    EXPECT_EQ(total.load(), 4000);
    // Only the upgrades the device took on count: not the missing and empty files.
    EXPECT_EQ(w.stats(1).upgrades, 2);
    EXPECT_TRUE(loggedWhenDone.load());
    EXPECT_EQ(w.logs(1).back().type, "Upgrade");
    w.closeUpgrade(id);
}
