// Record search, device playback, downloads and local playback through the exports, against a
// simulated device world: the playback handle, the playback module and the recorded-files store
// together, as the program drives them.
#include "test_monitor_fixture.h"

#include "core/api/AppThread.h"
#include "core/api/PlaybackHandle.h"
#include "core/api/PreviewHandle.h"
#include "core/engine/PlayBackMdl.h"
#include "core/engine/PlaybackRegistry.h"
#include "core/stores/StorageManager.h"
#include "platform/brenix/Brenix.h"
#include "platform/fileguard/DownloadFolder.h"
#include "tests/core/media/ClipPackets.h"
#include "tests/support/DiskFull.h"
#include "tests/support/FaultyFolder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace monitortest;
using namespace std::chrono_literals;

// Has to equal the first "begin" in worldJson() and the "start" in PlaybackLoadTest. The tests
// write other times as offsets from it: kBase + 200 is 1709287400, where the third recording
// begins.
constexpr int64_t kBase = 1709287200; // the first recording's start
// The lowest playback window number used here. The load test counts up from it in steps of two,
// 256 to 318.
constexpr int kWindow = 256;

// What lies below a download folder, relative to it: a time download writes in a folder of its
// own until its file is whole.
QStringList entriesBelow(const QString& folder, QDir::Filters kind)
{
    QStringList found;
    // Hidden and system entries count too, so a leftover under a dot name is found like one in
    // plain sight.
    QDirIterator it(folder, kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}

// Every event of the library, with copies of what its pointers carry.
struct Seen
{
    int kind = 0, code = 0;
    long device = 0;
    int p1 = 0, p2 = 0, p3 = 0;
    // The pointer's bare value, not to be followed later. In playback state events it carries the
    // window number and is compared as such.
    intptr_t d2 = 0;
    // Stays false when a record event came without a record, which is how a failed search shows
    // itself.
    bool hasRecord = false;
    Pelko_RecordInfo record{};
    // Owned copies, since the library's pointers are read only while the callback runs. Filled for
    // the download events alone: first the name of what was asked for, then the path being
    // written.
    std::string text1, text2;
};

// A log of library events that the tests poll. The library takes a plain function, so the log is
// static and outlives a single test; SetUp() empties it, and tests empty it again just before the
// step whose events they wait for.
class Recorder
{
public:
    // Copies what it needs out of d1 and d2 before returning and keeps no pointer into the
    // library's memory. What the pointers mean depends on kind and code, so they are followed only
    // for the events named below.
    static int onEvent(int kind, int code, long device, int p1, int p2, void* d1, void* d2, int p3, void*)
    {
        Seen s;
        s.kind = kind;
        s.code = code;
        s.device = device;
        s.p1 = p1;
        s.p2 = p2;
        s.p3 = p3;
        s.d2 = reinterpret_cast<intptr_t>(d2);
        // For this code d1 is a record when the search found one and null when it failed. Copying
        // through a null d1 would crash the failed search on channel 1.
        if (kind == PELKO_EVENT_KIND_DEVICE && code == PELKO_EVENT_DEVICE_RECORD_FOUND && d1) {
            s.hasRecord = true;
            std::memcpy(&s.record, d1, sizeof s.record);
        }
        // In these four events d1 is text. For other codes the strings stay empty, as nothing here
        // says what their pointers lead to.
        if (kind == PELKO_EVENT_KIND_WINDOW &&
            (code == PELKO_EVENT_FILE_DOWNLOAD_PROGRESS || code == PELKO_EVENT_TIME_DOWNLOAD_PROGRESS ||
             code == PELKO_EVENT_FILE_DOWNLOAD_ENDED || code == PELKO_EVENT_TIME_DOWNLOAD_ENDED)) {
            if (d1)
                s.text1 = static_cast<const char*>(d1);
            // With codes 12 and 13 d2 is not read as a string; its value is still kept as a number
            // in Seen::d2.
            if (d2 && code != 12 && code != 13)
                s.text2 = static_cast<const char*>(d2);
        }
        // Taken after the event is filled in, so the lock covers just the append and holds the
        // calling thread up as briefly as possible.
        QMutexLocker lock(&mutex());
        list().push_back(s);
        return 0;
    }
    // Drops what has arrived so far. An event still on its way from an earlier step is logged
    // afterwards, so a test should wait for that step to end before it clears.
    static void clear()
    {
        QMutexLocker lock(&mutex());
        list().clear();
    }
    // Returns copies in order of arrival, so [0] is the earliest matching event and back() the
    // latest. The result stays valid while further events are logged.
    static std::vector<Seen> of(int kind, int code)
    {
        QMutexLocker lock(&mutex());
        std::vector<Seen> out;
        for (const Seen& s : list())
            if (s.kind == kind && s.code == code)
                out.push_back(s);
        return out;
    }

private:
    // Made on first use inside a function, so the mutex exists before whichever thread logs or
    // reads first.
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static std::vector<Seen>& list()
    {
        static std::vector<Seen> l;
        return l;
    }
};

// Positions given to a playback's callback; the file index the session is at when a file ends.
struct Positions
{
    // Counts finished files and is what the tests poll. It is raised after the index has been
    // stored, so once it reads 3 there are three entries in endedIndexes.
    std::atomic<int> ends{0};
    QMutex mutex;
    std::vector<int> endedIndexes;

    // Called with the Positions object as user data, so that object has to outlive the playback.
    // Position -1 marks the end of a file; other positions are ignored here.
    static void callback(int window, int position, int64_t, void* user)
    {
        auto* self = static_cast<Positions*>(user);
        if (position != -1)
            return;
        FilePlaybackSession file;
        // Asks for the session at the very moment a file ends, while it should still stand at that
        // file. A missing session is stored as -2, which matches no index a test expects.
        const int index =
            CPlaybackRegistry::instance()->copyFileSession(window, &file) ? file.currentIndex : -2;
        QMutexLocker lock(&self->mutex);
        self->endedIndexes.push_back(index);
        self->ends.fetch_add(1);
    }
};

// One logged-in device with three recordings, and the library running with Recorder as its event
// callback. Tests start an operation through the exports, wait for its events, then check that the
// module and the simulated device hold no session any more.
class PlaybackTest : public LiveViewFixture
{
protected:
    // The order counts: the world must exist before the device logs in to it, and
    // Pelko_Client_Init() must have installed the event callback before anything worth logging
    // happens.
    void SetUp() override
    {
        LiveViewFixture::SetUp();
        Recorder::clear();
        // worldJson() is virtual and called from SetUp(), not from a constructor, so a derived
        // fixture's world is the one loaded.
        loadWorld(worldJson());
        // The address ties this entry to the device in worldJson(). The name holds a leading dot
        // and slashes, so download names built from it have something to clean up.
        m_device = addDevices({{"../Lobby/NVR", "127.0.0.41", ""}})[0];
        // Dropped here and again in TearDown(), so a test does not inherit the store instance of
        // the one before.
        CStorageManager::destroyInstance();
        ASSERT_EQ(Pelko_Client_Init(0, &Recorder::onEvent, nullptr, 0), 0);
        login(m_device);
        // Login is answered later, not by the call. Tests rely on the device being online when
        // their body starts.
        ASSERT_TRUE(waitUntil([&] { return online(m_device); }, 10s));
    }
    // The store goes last, once the base fixture has taken down its own part.
    void TearDown() override
    {
        LiveViewFixture::TearDown();
        CStorageManager::destroyInstance();
    }

    // Channel 0 has recordings of 8, 8 and 40 seconds and channel 1 has none. The tests lean on
    // this: found[2] is the one long enough to be caught while it is still running, and the id 1
    // is what setOnline() and setAnswerDelay() are given.
    virtual std::string worldJson() const
    {
        return R"({"settings": {"downloadSpeed": 8},
            "devices": [{"id": 1, "name": "../Lobby/NVR", "address": "127.0.0.41", "analogChannels": 2,
              "streams": {"main": "sub-352x288.h264"},
              "recordings": [
                {"channel": 0, "type": "R", "begin": 1709287200, "end": 1709287208},
                {"channel": 0, "type": "M", "begin": 1709287300, "end": 1709287308},
                {"channel": 0, "type": "R", "begin": 1709287400, "end": 1709287440}]}]})";
    }

    // Runs a search and returns its records in order of arrival. It empties the event log on the
    // way, so earlier events are lost, and the log afterwards holds the search's own events until
    // the caller clears it. It cannot use ASSERT because it returns a value; callers check the
    // size before they index.
    std::vector<Pelko_RecordInfo> searchChannel0()
    {
        Recorder::clear();
        // An hour on both sides covers all three recordings, which lie between kBase and kBase +
        // 240. The last argument is the user value; searching with another one drops the stored
        // answer.
        EXPECT_EQ(Pelko_Client_QueryDeviceRecord(m_device, 0, kBase - 3600, kBase + 3600, 0, 1), 0);
        EXPECT_TRUE(waitUntil([] {
            return Recorder::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND).size() >= 3;
        }));
        std::vector<Pelko_RecordInfo> out;
        for (const Seen& s : Recorder::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND))
            out.push_back(s.record);
        return out;
    }

    static CPlayBackMdl* playbackModule()
    {
        return CSessionRegistry::instance()->logicModule()->playbackModule();
    }
    // Snapshot of the module's session for this device's channel 0 in the given mode; 0 is device
    // playback. The handle is preset to -1 and the call's result is not looked at, so -1 still in
    // place afterwards means that no session was found.
    CPlayBackMdl::SessionView view(int mode)
    {
        CPlayBackMdl::SessionView v;
        v.handle = -1;
        playbackModule()->sessionView(CPlayBackMdl::sessionKey(m_device, 0, mode), &v);
        return v;
    }

    // The id the library gave the device in SetUp().
    int m_device = 0;
};

// Checks both outcomes of a search: one event with a record for each file found, and a single
// event without a record when there is nothing to find.
TEST_F(PlaybackTest, SearchReportsOneRecordPerFileOrOneFailure)
{
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    const int64_t begins[] = {kBase, kBase + 100, kBase + 200};
    // The world's type "R" comes back as 3 and "M" as 2.
    const int types[] = {3, 2, 3};
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(found[n].DeviceID, m_device);
        EXPECT_EQ(found[n].Channel, 0);
        EXPECT_EQ(found[n].Source, 1);
        EXPECT_EQ(found[n].RecordType, types[n]);
        EXPECT_EQ(found[n].BeginTime, begins[n]) << n;
        EXPECT_GT(found[n].EndTime, found[n].BeginTime);
        EXPECT_NE(found[n].FileName[0], '\0');
    }
    // The module kept the answer for later lookups.
    RecordQueryResult stored;
    ASSERT_EQ(CPlaybackRegistry::instance()->getQueryResult(0, &stored), 0);
    EXPECT_EQ(stored.count, 3);

    // Nothing on channel 1: one failure event with -1 and the channel. A new user value has
    // dropped the stored answer first.
    Recorder::clear();
    EXPECT_EQ(Pelko_Client_QueryDeviceRecord(m_device, 1, kBase - 3600, kBase + 3600, 0, 2), 0);
    ASSERT_TRUE(waitUntil(
        [] { return !Recorder::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND).empty(); }));
    // Waits for a second event that must not come, so a passing run spends the whole 300 ms here.
    EXPECT_FALSE(waitUntil(
        [] { return Recorder::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND).size() > 1; },
        300ms));
    // Copied out, because the vector returned by of() is gone at the end of the statement.
    const Seen failure = Recorder::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND)[0];
    EXPECT_FALSE(failure.hasRecord);
    EXPECT_EQ(failure.p1, 1);
    EXPECT_EQ(failure.p2, -1);
    EXPECT_NE(CPlaybackRegistry::instance()->getQueryResult(0, nullptr), 0);
}

// Takes one device playback through its life: refused starts, opening, decoding, speed steps,
// pause and stop. The calls return before the device has acted, so each change is awaited in the
// module's session or in the event log.
TEST_F(PlaybackTest, DevicePlaybackDecodesInItsWindowAndStepsItsSpeed)
{
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    ASSERT_EQ(Pelko_Client_CreatePlayWindow(kWindow, PELKO_HWND(0x20000), 1), 0);
    Recorder::clear();
    // No files, an empty list, or a window that was never made.
    EXPECT_EQ(Pelko_Client_PlaybackByFile(kWindow, nullptr, 1, 0, nullptr, nullptr), -1);
    EXPECT_EQ(Pelko_Client_PlaybackByFile(kWindow, &found[2], 0, 0, nullptr, nullptr), -1);
    // Window 296 was never created, and that has a code of its own, -37, unlike the -1 for missing
    // files.
    EXPECT_EQ(Pelko_Client_PlaybackByFile(kWindow + 40, &found[2], 1, 0, nullptr, nullptr), -37);
    // The 40-second recording: even at eight times its speed it has about five seconds to play,
    // which leaves room for the steps below.
    EXPECT_EQ(Pelko_Client_PlaybackByFile(kWindow, &found[2], 1, 0, nullptr, nullptr), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_OPENED).empty(); }, 10s));
    const Seen opened = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_OPENED)[0];
    EXPECT_EQ(opened.device, m_device);
    EXPECT_EQ(opened.p1, 0);
    EXPECT_EQ(opened.p2, kWindow);
    // Decoded frames prove that data flows from the device to the decoder. The picture size is
    // asked for after this, when there has been a picture to take it from.
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kWindow).framesDecoded > 5; }, 10s));
    // Status 1 is playing; the same call gives 2 while paused and 0 once local files have played
    // to their end.
    EXPECT_EQ(Pelko_Client_GetPlaybackStatus(kWindow), 1);
    int width = 0, height = 0;
    EXPECT_EQ(Pelko_Client_GetVideoSize(kWindow, &width, &height), 1);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    int kind = 0;
    EXPECT_EQ(Pelko_Client_GetPlayStatus(kWindow, &kind), 1);
    // The kind tells what occupies the window; a device playback is 2.
    EXPECT_EQ(kind, 2);

    // Fast steps double the speed up to eight times; the device goes through levels 1 to 3.
    for (int level = 1; level <= 3; ++level) {
        // The next step waits until the module has taken this one, so a failure names the level at
        // which it happened.
        EXPECT_EQ(Pelko_Client_FastPlayback(kWindow), 1) << level;
        EXPECT_TRUE(waitUntil([&] { return view(0).speedLevel == level; })) << level;
    }
    // Normal speed is 1024, so three doublings give 1024 * 2 * 2 * 2 = 8192.
    EXPECT_EQ(CSessionRegistry::instance()->playbackSession(kWindow)->speed(), 8192);
    // At the top speed the handle itself refuses with 0, so this request does not get as far as
    // the module.
    EXPECT_EQ(Pelko_Client_FastPlayback(kWindow), 0);
    // A further faster request that reaches the module is refused there without a device call.
    ModuleMessage faster;
    // Posted past the handle, which would have refused it, to exercise the module's own limit.
    faster.type = 408;
    faster.kind = kMessageRequest;
    // For this request the field carries the window number, not a device id.
    faster.lDeviceID = kWindow;
    CAppThread::post(&faster);
    // Shows whether the posted request was refused. From level 3 one step down is level 2; had the
    // extra step been taken, the level would have been 4 and would now be 3.
    EXPECT_EQ(Pelko_Client_SlowPlayback(kWindow), 1);
    ASSERT_TRUE(waitUntil([&] { return view(0).speedLevel == 2; }));
    // Slowing down from eight times to four is still faster than normal, so the direction does not
    // turn.
    EXPECT_EQ(view(0).speedDirection, PlaybackSession::kFaster);
    EXPECT_EQ(Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_SPEED).back().p2, 4096);

    // Pause and resume reach the device and the decoder.
    EXPECT_EQ(Pelko_Client_PasuePlayback(kWindow), 1);
    EXPECT_TRUE(waitUntil([&] { return view(0).paused; }));
    EXPECT_EQ(Pelko_Client_GetPlaybackStatus(kWindow), 2);
    EXPECT_EQ(Pelko_Client_FastPlayback(kWindow), 0); // refused while paused
    // The same call toggles: the first one paused, this one resumes.
    EXPECT_EQ(Pelko_Client_PasuePlayback(kWindow), 1);
    EXPECT_TRUE(waitUntil([&] { return !view(0).paused; }));

    EXPECT_EQ(Pelko_Client_StopPlayback(kWindow), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_CLOSED).empty(); }, 10s));
    EXPECT_EQ(Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_CLOSED)[0].p2, kWindow);
    const std::vector<Seen> stopped = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_STATE);
    ASSERT_FALSE(stopped.empty());
    // In state events p2 is 1 when playing has ended. Here p3 is 1 because the playback was
    // stopped on request; files that play to their end leave p3 at 0.
    EXPECT_EQ(stopped.back().p2, 1);
    EXPECT_EQ(stopped.back().p3, 1);
    // Closing is complete only when both sides have let go, first the module's session and then
    // the playback on the simulated device.
    EXPECT_TRUE(waitUntil([&] { return playbackModule()->sessionCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return world().stats(m_device).playbacks == 0; }));
    EXPECT_EQ(Pelko_Client_GetPlayStatus(kWindow, &kind), PELKO_CLIENT_ERROR_NOT_PLAYING);
}

// Follows a file download to its end, compares the result with a copy fetched directly through the
// device SDK, then covers a refused second download and a requested stop.
TEST_F(PlaybackTest, DownloadWritesTheRecordingAndRefusesASecondOnTheChannel)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    ASSERT_EQ(Pelko_Client_SetDownloadPath(downloads.path().toLocal8Bit().constData()), 1);
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    Recorder::clear();

    // The result 1 says that the request was taken, not that the download will succeed. Refusals
    // and failures come later as an ended event.
    EXPECT_EQ(Pelko_Client_StartDownloadRecordFile(&found[0], nullptr, nullptr), 1);
    ASSERT_TRUE(waitUntil(
        [] {
            const auto p = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS);
            // Progress counts in thousandths, so 1000 is the whole file.
            return !p.empty() && p.back().p3 == 1000;
        },
        10s));
    const std::vector<Seen> progress =
        Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS);
    for (size_t n = 1; n < progress.size(); ++n)
        EXPECT_GE(progress[n].p3, progress[n - 1].p3);
    const Seen last = progress.back();
    EXPECT_EQ(last.device, m_device);
    EXPECT_EQ(last.text1, std::string(found[0].FileName));
    // The device name's separators and leading dot do not leave the download folder.
    const QString written = QString::fromLocal8Bit(last.text2.c_str());
    // From "../Lobby/NVR" the leading dot and both slashes become underscores and the second dot
    // stays, giving "_._Lobby_NVR". The 1 after it is channel 0 counted from one.
    EXPECT_TRUE(written.startsWith(downloads.path() + "/_._Lobby_NVR_1_")) << last.text2;
    EXPECT_TRUE(written.endsWith(".h264"));
    // The finished download was stopped by the handle.
    ASSERT_TRUE(waitUntil(
        [] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED).empty(); }));
    // An ended event with -2 is a stop, here the one the handle makes itself once the file is
    // whole. A refused start is reported with -1.
    EXPECT_EQ(Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED)[0].p2, -2);

    // The same recording fetched straight from the device is the same file.
    Pelko_DeviceInfo device;
    // Needed for the login handle, with which the SDK is called directly, past the playback
    // module.
    ASSERT_TRUE(CClientContext::instance()->copyDevice(m_device, &device));
    BrenixFileRecord file{};
    file.channel = 0;
    // Capped at one less than the target, so the terminator written two lines below still fits.
    const size_t nameLength = strnlen(found[0].FileName, sizeof file.fileName - 1);
    std::memcpy(file.fileName, found[0].FileName, nameLength);
    file.fileName[nameLength] = '\0';
    // Notes when the SDK reports position -1, the end of the transfer. It is atomic because the
    // test polls it while the callback may set it, and it lives on the stack, so the download is
    // stopped before the test returns.
    struct Done
    {
        std::atomic<bool> finished{false};
        static void onPosition(int32_t, int32_t, int32_t current, void* user)
        {
            if (current == -1)
                static_cast<Done*>(user)->finished = true;
        }
    } done;
    const QString reference = downloads.filePath("reference.h264");
    const int32_t direct = Brenix_DownloadByFile(
        device.LoginHandle, &file, reference.toLocal8Bit().constData(), &Done::onPosition, &done, 0);
    ASSERT_GT(direct, 0);
    ASSERT_TRUE(waitUntil([&] { return done.finished.load(); }, 10s));
    Brenix_StopDownload(direct);
    QFile a(written), b(reference);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray mine = a.readAll();
    // Without this, two empty files would count as equal and the comparison below would prove
    // nothing.
    EXPECT_GT(mine.size(), 1024);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both files byte by byte.
    EXPECT_TRUE(mine == b.readAll());

    // Two downloads of the channel: the second is refused while the first runs; a stop says -2.
    Recorder::clear();
    // The long recording goes first, so it is still running when the second request for the
    // channel arrives.
    EXPECT_EQ(Pelko_Client_StartDownloadRecordFile(&found[2], nullptr, nullptr), 1);
    EXPECT_EQ(Pelko_Client_StartDownloadRecordFile(&found[1], nullptr, nullptr), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED).empty(); }));
    // The first ended event belongs to the second request: it was refused at once while the long
    // download went on. The file name checked next confirms which one it was.
    EXPECT_EQ(Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED)[0].p2, -1);
    EXPECT_EQ(Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED)[0].text1,
              std::string(found[1].FileName));
    ASSERT_TRUE(waitUntil(
        [] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS).empty(); },
        10s));
    const Seen running = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS)[0];
    EXPECT_LT(running.p3, 1000);
    // Progress events carry the download's id in p2, and that id is what a stop needs.
    EXPECT_EQ(Pelko_Client_StopDownloadRecordFile(running.p2), 1);
    ASSERT_TRUE(waitUntil(
        [] { return Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED).size() >= 2; }));
    EXPECT_EQ(Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED)[1].p2, -2);
    EXPECT_TRUE(waitUntil([&] { return world().stats(m_device).playbacks == 0; }));
}

// A download ends as failed when its file cannot be written or its device goes away: no finish
// is reported, no file is left in the folder, and the channel downloads again afterwards.
TEST_F(PlaybackTest, AFailedDownloadEndsWithoutAFile)
{
    // Two failures in turn, a write that hits a limit and a device that disappears, then a normal
    // download to show that neither left the channel blocked.
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    ASSERT_EQ(Pelko_Client_SetDownloadPath(downloads.path().toLocal8Bit().constData()), 1);
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    const auto ended = [] { return Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED); };
    // True once any logged report says the file is whole. It serves both ways: as something to
    // wait for, and as something that must not have happened.
    const auto finished = [] {
        for (const Seen& s : Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS))
            if (s.p3 >= 1000)
                return true;
        return false;
    };
    const auto entries = [&](QDir::Filters kind) { return entriesBelow(downloads.path(), kind); };
    const auto files = [&] { return entries(QDir::Files); };

    // The disk is full after 16 KB.
    Recorder::clear();
    {
        // The limit of 16384 bytes holds for the whole process as long as this object lives, hence
        // the inner scope.
        DiskFullAt full(16 << 10);
        ASSERT_TRUE(full.isSet());
        EXPECT_EQ(Pelko_Client_StartDownloadRecordFile(&found[2], nullptr, nullptr), 1);
        ASSERT_TRUE(waitUntil([&] { return !ended().empty(); }, 10s));
        // Waited for inside the scope, so the limit is not lifted while the download is still
        // closing.
        EXPECT_TRUE(waitUntil([&] { return world().stats(m_device).playbacks == 0; }));
    }
    // Past the process's file size limit: as a full disk.
    EXPECT_EQ(ended()[0].p2, PELKO_DOWNLOAD_DISK_FULL);
    EXPECT_EQ(ended()[0].text1, std::string(found[2].FileName));
    EXPECT_FALSE(finished());
    EXPECT_EQ(files(), QStringList());

    // The device goes away under the download.
    Recorder::clear();
    EXPECT_EQ(Pelko_Client_StartDownloadRecordFile(&found[2], nullptr, nullptr), 1);
    // A first progress report shows that the transfer is under way; going offline sooner would
    // test a failed start instead.
    ASSERT_TRUE(waitUntil(
        [] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS).empty(); },
        10s));
    // The id given in worldJson(); the world is addressed by it when the device is switched off
    // and on.
    constexpr int kLobbyInWorld = 1;
    world().setOnline(kLobbyInWorld, false);
    ASSERT_TRUE(waitUntil([&] { return !ended().empty(); }, 10s));
    EXPECT_EQ(ended()[0].p2, PELKO_DOWNLOAD_DEVICE_LOST);
    EXPECT_FALSE(finished());
    EXPECT_EQ(files(), QStringList());
    // Absence is shown by the -1 that view() presets.
    EXPECT_EQ(view(PlaybackSession::kDownloadFile).handle, -1); // no session left

    // Back, the channel downloads whole.
    world().setOnline(kLobbyInWorld, true);
    // The library has to log in again by itself, which gets a longer wait than the steps above.
    ASSERT_TRUE(waitUntil([&] { return online(m_device); }, 30s));
    Recorder::clear();
    EXPECT_EQ(Pelko_Client_StartDownloadRecordFile(&found[2], nullptr, nullptr), 1);
    ASSERT_TRUE(waitUntil(finished, 30s));
    const QStringList kept = files();
    // Hidden files and subfolders were searched as well, so a count of one also rules out a part
    // file left beside the result.
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    EXPECT_TRUE(kept[0].endsWith(".h264"));
}

// However the library ends a download while it writes (stopped on request, the library ended, its
// device gone, its file not writable), what it wrote is gone with it: no unfinished file is left in
// the folder. A file download writes a part file, which the library holds locked meanwhile; a time
// download writes the file its device SDK names. A time download has no stop of its own: it ends
// when its span is whole, or in one of the other ways.
enum class DownloadKind
{
    File,
    Time
};

// downloadCaseName() uses these values as indexes into its table of names, so a new value or
// another order has to be repeated there.
enum class DownloadEnd
{
    Stopped,
    LibraryEnded,
    DeviceLost,
    WriteFailed
};

struct DownloadCase
{
    DownloadKind kind;
    DownloadEnd end;
};

// Brings the parameter to the same device and library set-up, so each case starts from a fresh
// SetUp().
class DownloadEndTest : public PlaybackTest, public ::testing::WithParamInterface<DownloadCase>
{
};

namespace {

// Whether another open of the file finds it locked, as a program clearing left parts would.
bool lockedElsewhere(const QString& path)
{
    // flock() belongs to the open file description, so a second open conflicts with the library's
    // lock even within one process. Read access is enough to ask.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes the call return at once instead of waiting. EWOULDBLOCK means someone else
    // holds the lock; other errors do not count as locked. If the lock is obtained here, closing
    // the descriptor gives it back.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

} // namespace

// Starts a download of the long recording, catches it in the middle with bytes on disk, ends it in
// the way the case names and expects an empty folder. The write failure case skips the middle
// part, since there the failure comes by itself.
TEST_P(DownloadEndTest, NoUnfinishedFileIsLeftBehind)
{
    const DownloadKind kind = GetParam().kind;
    const DownloadEnd end = GetParam().end;
    const bool byTime = kind == DownloadKind::Time;
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    ASSERT_EQ(Pelko_Client_SetDownloadPath(downloads.path().toLocal8Bit().constData()), 1);
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    const auto entries = [&](QDir::Filters kind) { return entriesBelow(downloads.path(), kind); };
    // The files a download writes: a time download's folder holds the library's marker beside it.
    const auto files = [&] {
        QStringList written = entries(QDir::Files);
        written.removeIf([](const QString& path) {
            return QFileInfo(path).fileName() == QLatin1String(pelko::downloadfolder::kMarkerName);
        });
        return written;
    };
    const int progressCode = byTime ? PELKO_EVENT_TIME_DOWNLOAD_PROGRESS : PELKO_EVENT_FILE_DOWNLOAD_PROGRESS;
    const int endedCode = byTime ? PELKO_EVENT_TIME_DOWNLOAD_ENDED : PELKO_EVENT_FILE_DOWNLOAD_ENDED;
    const auto ended = [&] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, endedCode).empty(); };
    Recorder::clear();
    // Filled for the write failure case alone. The limit is set before the download starts and
    // stays until the test returns.
    std::optional<DiskFullAt> full;
    if (end == DownloadEnd::WriteFailed) {
        // 64 << 10 is 65536 bytes, so some of the file is written before the limit strikes.
        full.emplace(64 << 10);
        ASSERT_TRUE(full->isSet());
    }
    // The longest recording, whole or as a span: it takes seconds to come.
    if (byTime) {
        Pelko_DownloadByTimeInfo span{};
        span.DeviceID = m_device;
        span.Channel = 0;
        // Taking the bounds from the third recording makes the span the same 40 seconds as the
        // file download in the other branch.
        span.BeginTime = found[2].BeginTime;
        span.EndTime = found[2].EndTime;
        std::strcpy(span.FileName, "span of the yard");
        EXPECT_EQ(Pelko_Client_DownloadByTime(&span, nullptr, nullptr), 1);
    } else {
        EXPECT_EQ(Pelko_Client_StartDownloadRecordFile(&found[2], nullptr, nullptr), 1);
    }
    if (end != DownloadEnd::WriteFailed) {
        // A time download's file is named by its connector once the transfer has begun: the
        // first report may come before.
        const auto named = [&] {
            for (const Seen& s : Recorder::of(PELKO_EVENT_KIND_WINDOW, progressCode)) {
                if (!byTime || !s.text2.empty())
                    return std::optional<Seen>(s);
            }
            return std::optional<Seen>();
        };
        ASSERT_TRUE(waitUntil([&] { return named().has_value(); }, 10s));
        // The log only grows in the meantime, so this second search finds the same report the wait
        // ended on.
        const Seen running = *named();
        // A file that is already whole would be kept rightly, and the case would prove nothing.
        ASSERT_LT(running.p3, 1000);
        const QStringList writing = files();
        ASSERT_EQ(writing.size(), 1);
        const QString written = downloads.filePath(writing[0]);
        if (byTime) {
            EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(running.text2.c_str())).absoluteFilePath(),
                      QFileInfo(written).absoluteFilePath());
        } else {
            ASSERT_TRUE(writing[0].endsWith(".h264" PELKO_DOWNLOAD_PART_SUFFIX)) << writing[0].toStdString();
        }
        // Waits for real bytes on disk, so that ending the download has something to remove.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(written).size() > 0; }, 10s));
        if (!byTime) {
            EXPECT_TRUE(lockedElsewhere(written));
        }
        switch (end) {
        case DownloadEnd::Stopped:
            EXPECT_EQ(Pelko_Client_StopDownloadRecordFile(running.p2), 1);
            ASSERT_TRUE(waitUntil(ended, 10s));
            break;
        case DownloadEnd::LibraryEnded:
            // No ended event is awaited after this; the check of the folder below is what decides
            // the case.
            EXPECT_EQ(Pelko_Client_UnInit(), 0);
            break;
        case DownloadEnd::DeviceLost:
            world().setOnline(1, false);
            ASSERT_TRUE(waitUntil(ended, 10s));
            break;
        // Not reached, as this case took the other branch; listed so that the switch names every
        // value.
        case DownloadEnd::WriteFailed:
            break;
        }
    } else {
        ASSERT_TRUE(waitUntil(ended, 10s));
    }
    // Counts folders as well as files: a time download's own folder and the marker in it have to
    // go too.
    EXPECT_TRUE(waitUntil([&] { return entries(QDir::AllEntries).isEmpty(); }, 2s))
        << entries(QDir::AllEntries).join(' ').toStdString();
    // Unfinished: never reported whole.
    for (const Seen& s : Recorder::of(PELKO_EVENT_KIND_WINDOW, progressCode))
        EXPECT_LT(s.p3, 1000);
}

// Gives the cases readable names, such as "TimeDeviceLost" for a time download with end value 2.
// The test framework wants them unique and made of letters, digits and underscores.
std::string downloadCaseName(const ::testing::TestParamInfo<DownloadCase>& info)
{
    // In the order of DownloadEnd, whose value is the index.
    const char* const ends[] = {"Stopped", "LibraryEnded", "DeviceLost", "WriteFailed"};
    return std::string(info.param.kind == DownloadKind::Time ? "Time" : "File") + ends[int(info.param.end)];
}

// Seven of the eight combinations: a time download paired with Stopped is left out, because that
// kind has no stop of its own.
INSTANTIATE_TEST_SUITE_P(EveryEnd, DownloadEndTest,
                         ::testing::Values(DownloadCase{DownloadKind::File, DownloadEnd::Stopped},
                                           DownloadCase{DownloadKind::File, DownloadEnd::LibraryEnded},
                                           DownloadCase{DownloadKind::File, DownloadEnd::DeviceLost},
                                           DownloadCase{DownloadKind::File, DownloadEnd::WriteFailed},
                                           DownloadCase{DownloadKind::Time, DownloadEnd::LibraryEnded},
                                           DownloadCase{DownloadKind::Time, DownloadEnd::DeviceLost},
                                           DownloadCase{DownloadKind::Time, DownloadEnd::WriteFailed}),
                         downloadCaseName);

// Runs a time download to its end and tries a file download of the same channel meanwhile. The two
// report under different event codes, so the refusal can be told apart from the span's own
// progress.
TEST_F(PlaybackTest, TimeDownloadReportsItsProgressAndFileAndRefusesAFileDownloadMeanwhile)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    ASSERT_EQ(Pelko_Client_SetDownloadPath(downloads.path().toLocal8Bit().constData()), 1);
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    Recorder::clear();
    Pelko_DownloadByTimeInfo span{};
    span.DeviceID = m_device;
    span.Channel = 0;
    // The 32 seconds from kBase + 200 lie inside the third recording, which ends at kBase + 240.
    span.BeginTime = kBase + 200;
    span.EndTime = kBase + 232;
    std::strcpy(span.FileName, "span of the yard");
    EXPECT_EQ(Pelko_Client_DownloadByTime(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(Pelko_Client_DownloadByTime(&span, nullptr, nullptr), 1);
    // A file download of the channel while the span runs is refused.
    EXPECT_EQ(Pelko_Client_StartDownloadRecordFile(&found[0], nullptr, nullptr), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED).empty(); }, 10s));
    EXPECT_EQ(Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED)[0].p2, -1);
    ASSERT_TRUE(waitUntil(
        [] {
            const auto p = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_PROGRESS);
            return !p.empty() && p.back().p3 == 1000;
        },
        10s));
    const Seen last = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_PROGRESS).back();
    EXPECT_EQ(last.device, m_device);
    // The name given in the request comes back unchanged; the path actually written is in the
    // second text.
    EXPECT_EQ(last.text1, "span of the yard");
    const QFileInfo written(QString::fromLocal8Bit(last.text2.c_str()));
    // The finished file lies directly in the download folder, no longer in the folder of its own
    // where it was written.
    EXPECT_EQ(written.absolutePath(), QFileInfo(downloads.path()).absoluteFilePath());
    EXPECT_GT(written.size(), 1024);
    // The session closes without a stop from the test once the span is whole.
    EXPECT_TRUE(waitUntil([&] { return playbackModule()->sessionCount() == 0; }));
}

// Downloads one span three times, so that the names collide, and checks the contents as well as
// the names: a file that was there before must keep its bytes.
TEST_F(PlaybackTest, ATimeDownloadNeverWritesOverAFileOfItsNameAndAReversedSpanIsRefused)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    ASSERT_EQ(Pelko_Client_SetDownloadPath(downloads.path().toLocal8Bit().constData()), 1);
    ASSERT_EQ(searchChannel0().size(), 3u);
    Pelko_DownloadByTimeInfo span{};
    span.DeviceID = m_device;
    span.Channel = 0;
    span.BeginTime = kBase + 200;
    span.EndTime = kBase + 216;
    std::strcpy(span.FileName, "span");
    // Runs one download to the end and returns the file it reported, or an empty QFileInfo if
    // there was no report. Waiting for the session to go matters because the next call uses the
    // same channel and would be refused beside a running download.
    const auto download = [&] {
        Recorder::clear();
        EXPECT_EQ(Pelko_Client_DownloadByTime(&span, nullptr, nullptr), 1);
        EXPECT_TRUE(waitUntil(
            [] {
                const auto p = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_PROGRESS);
                return !p.empty() && p.back().p3 == 1000;
            },
            10s));
        EXPECT_TRUE(waitUntil([&] { return playbackModule()->sessionCount() == 0; }));
        const auto done = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_PROGRESS);
        return done.empty() ? QFileInfo() : QFileInfo(QString::fromLocal8Bit(done.back().text2.c_str()));
    };
    // An unreadable file gives an empty array, which differs from both contents expected below.
    const auto bytesOf = [](const QFileInfo& file) {
        QFile f(file.absoluteFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // The same span again (as another device's same minute would be): the name is taken, by a
    // download or by a file of the user's, and the next free one is used.
    const QFileInfo first = download();
    ASSERT_TRUE(first.isFile()) << first.filePath().toStdString();
    EXPECT_EQ(first.absolutePath(), QFileInfo(downloads.path()).absoluteFilePath());
    const QByteArray firstBytes = bytesOf(first);
    ASSERT_GT(firstBytes.size(), 1024);
    const QFileInfo second = download();
    // The number goes before the suffix: after name.ext come name_2.ext and name_3.ext.
    EXPECT_EQ(second.fileName(), first.completeBaseName() + "_2." + first.suffix());
    EXPECT_GT(second.size(), 1024);
    // Puts a file the library did not write under the second name. The next download must step
    // over it just as it steps over its own earlier results.
    ASSERT_TRUE(QFile::remove(second.absoluteFilePath()));
    QFile mine(second.absoluteFilePath());
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own file");
    mine.close();
    const QFileInfo third = download();
    EXPECT_EQ(third.fileName(), first.completeBaseName() + "_3." + first.suffix());
    EXPECT_EQ(bytesOf(first), firstBytes);
    EXPECT_EQ(bytesOf(second), QByteArray("the user's own file"));
    // The first download, the user's file and the third download. A working folder left behind
    // would make it four.
    EXPECT_EQ(QDir(downloads.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .size(),
              3);

    // A span that ends before it begins, or as it begins, holds nothing to download.
    for (int64_t end : {span.BeginTime - 60, span.BeginTime}) {
        Pelko_DownloadByTimeInfo reversed = span;
        reversed.EndTime = end;
        // Refused by the return value itself, so there is no event to wait for. The two ends tried
        // are a minute before the start and the start itself.
        EXPECT_EQ(Pelko_Client_DownloadByTime(&reversed, nullptr, nullptr), PELKO_CLIENT_ERROR_INVALID_PARAM);
    }
    EXPECT_EQ(playbackModule()->sessionCount(), 0);
    // Still the same three entries: the refused spans left no trace on disk.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              3);
}

// A download by time into a folder the disk does not take (full, read-only) ends as a write
// failure that says why, before anything is written, and leaves nothing in the folder.
TEST_F(PlaybackTest, ATimeDownloadWhoseFolderTheDiskRefusesSaysWhy)
{
    ASSERT_EQ(searchChannel0().size(), 3u);
    // Both faults go through the same steps. They share the p2 code for a write failure and differ
    // in the reason expected in p3.
    for (const FaultyFolder::Kind kind : {FaultyFolder::Kind::Full, FaultyFolder::Kind::ReadOnly}) {
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        const QString downloads = base.filePath(QStringLiteral("downloads"));
        FaultyFolder folder(downloads, kind);
        ASSERT_EQ(Pelko_Client_SetDownloadPath(downloads.toLocal8Bit().constData()), 1);
        Recorder::clear();
        Pelko_DownloadByTimeInfo span{};
        span.DeviceID = m_device;
        span.Channel = 0;
        span.BeginTime = kBase + 200;
        span.EndTime = kBase + 216;
        std::strcpy(span.FileName, "span");
        // The request is taken as usual; the folder's fault is reported by the ended event.
        EXPECT_EQ(Pelko_Client_DownloadByTime(&span, nullptr, nullptr), 1);
        ASSERT_TRUE(waitUntil(
            [] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_ENDED).empty(); },
            10s));
        const Seen ended = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_ENDED)[0];
        EXPECT_EQ(ended.p2, PELKO_DOWNLOAD_WRITE_FAILED) << int(kind);
        EXPECT_EQ(ended.p3, folder.expectedResult()) << int(kind);
        EXPECT_EQ(ended.text1, "span");
        QStringList left = entriesBelow(downloads, QDir::AllEntries);
        // The filler belongs to FaultyFolder and not to the download, so it does not count as left
        // behind.
        left.removeAll(QString::fromLatin1(FaultyFolder::kFillerName));
        EXPECT_EQ(left, QStringList()) << int(kind);
        // The device must have no playback left before the next round uses the same channel.
        EXPECT_TRUE(waitUntil([&] { return world().stats(m_device).playbacks == 0; }));
    }
}

// Live and playback windows share one numbering, so a playback request can name a live window. The
// test checks that such a request is refused, that the live picture goes on, and that a real
// playback window still works afterwards.
TEST_F(PlaybackTest, PlaybackIntoALiveWindowNumberIsRefusedAndTheLiveWindowPlaysOn)
{
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    bindWindows(0, 1);
    ASSERT_EQ(Pelko_Client_StartPreview(m_device, 0, 0, 0, 0), 1);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(0).framesDecoded > 3; }, 10s));
    Recorder::clear();
    // Window 0 is the one with the live picture; the others are numbers for which this test
    // creates no playback window.
    for (int window : {0, 5, 63, 255, 320}) {
        EXPECT_EQ(Pelko_Client_PlaybackByFile(window, &found[2], 1, 0, nullptr, nullptr),
                  PELKO_CLIENT_ERROR_WINDOW_NOTEXIST)
            << window;
        // Stopping where no playback runs still returns 1, and it must not stop the live picture
        // in window 0.
        EXPECT_EQ(Pelko_Client_StopPlayback(window), 1);
    }
    // A playback window opened afterwards is the only playback the module saw.
    ASSERT_EQ(Pelko_Client_CreatePlayWindow(kWindow, PELKO_HWND(0x20000), 1), 0);
    ASSERT_EQ(Pelko_Client_PlaybackByFile(kWindow, &found[2], 1, 0, nullptr, nullptr), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_OPENED).empty(); }, 10s));
    EXPECT_EQ(Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_OPENED)[0].p2, kWindow);
    // The live window still shows its stream.
    const uint64_t decoded = diagnostics(0).framesDecoded;
    EXPECT_TRUE(waitUntil([&] { return diagnostics(0).framesDecoded > decoded + 3; }, 10s));
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(0), 1);
    EXPECT_EQ(Pelko_Client_StopPlayback(kWindow), 1);
    EXPECT_TRUE(waitUntil([&] { return world().stats(m_device).playbacks == 0; }));
}

// Played times and positions given to a device playback's callback.
struct Reports
{
    QMutex mutex;
    // Pairs of position in thousandths of the file and the played time in epoch seconds, in order
    // of arrival.
    std::vector<std::pair<int, int64_t>> seen;

    // The counterpart of Positions: it keeps the ordinary reports and skips the end of a file. The
    // object is the user data and has to outlive the playback.
    static void callback(int, int position, int64_t played, void* user)
    {
        auto* self = static_cast<Reports*>(user);
        if (position == -1)
            return;
        QMutexLocker lock(&self->mutex);
        self->seen.emplace_back(position, played);
    }
    // A copy under the lock, so a test can walk through the reports while the callback adds more.
    std::vector<std::pair<int, int64_t>> copy()
    {
        QMutexLocker lock(&mutex);
        return seen;
    }
};

// Plays two files of different length in one playback and checks each report against the file its
// time belongs to. A position worked out from the wrong file's length would break the formula
// below.
TEST_F(PlaybackTest, DevicePlaybackPositionsComeFromFrameTimesOfTheFileBeingPlayed)
{
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    ASSERT_EQ(Pelko_Client_CreatePlayWindow(kWindow, PELKO_HWND(0x20000), 1), 0);
    // An 8-second file, then a 40-second one.
    const Pelko_RecordInfo files[2] = {found[0], found[2]};
    Reports reports;
    ASSERT_EQ(Pelko_Client_PlaybackByFile(kWindow, files, 2, 0, &Reports::callback, &reports), 1);
    // The first file at eight times its speed, so that the second comes soon.
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ(Pelko_Client_FastPlayback(kWindow), 1);
    // Times from here on belong to the second file, as the first one ends at kBase + 8, long
    // before kBase + 200.
    const int64_t second = files[1].BeginTime;
    ASSERT_TRUE(waitUntil(
        [&] {
            int inSecond = 0;
            for (const auto& [position, played] : reports.copy())
                inSecond += played >= second ? 1 : 0;
            // Two reports from the second file are enough to check its positions; the file need
            // not play to its end.
            return inSecond >= 2;
        },
        20s));
    EXPECT_EQ(Pelko_Client_StopPlayback(kWindow), 1);
    for (const auto& [position, played] : reports.copy()) {
        SCOPED_TRACE(played);
        EXPECT_GE(position, 0);
        EXPECT_LE(position, 1000);
        // Every report carries the time of a frame of one of the files.
        EXPECT_GE(played, files[0].BeginTime);
        EXPECT_LE(played, files[1].EndTime);
        if (played >= second) {
            // The share of the file's length in thousandths, cut to a whole number: ten seconds
            // into the 40-second file gives 10 * 1000 / 40 = 250.
            EXPECT_EQ(position, int((played - second) * 1000 / (files[1].EndTime - second)));
        }
    }
    EXPECT_TRUE(waitUntil([&] { return world().stats(m_device).playbacks == 0; }));
}

// Played from a time inside the file: nothing of the file's start is reported or shown while the
// device takes its time over the seek.
TEST_F(PlaybackTest, AFilePlayedFromATimeWithinItReportsNothingBeforeThatTime)
{
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    ASSERT_EQ(Pelko_Client_CreatePlayWindow(kWindow, PELKO_HWND(0x20000), 1), 0);
    const Pelko_RecordInfo file = found[2]; // 40 seconds
    const int64_t start = file.BeginTime + 20;
    // Holds back the device's answers by a second and a half, so the seek is slow and frames from
    // the start of the file would have time to slip through.
    world().setAnswerDelay(1, 1500ms);
    Reports reports;
    // The fourth argument is the time to start from; the other tests pass 0 to play from the
    // beginning.
    ASSERT_EQ(Pelko_Client_PlaybackByFile(kWindow, &file, 1, start, &Reports::callback, &reports), 1);
    ASSERT_TRUE(waitUntil([&] { return reports.copy().size() >= 3; }, 20s));
    // Taken back before the stop, so closing does not have to wait for slow answers.
    world().setAnswerDelay(1, 0ms);
    EXPECT_EQ(Pelko_Client_StopPlayback(kWindow), 1);
    for (const auto& [position, played] : reports.copy()) {
        SCOPED_TRACE(played - file.BeginTime);
        // One second of slack for a frame just before the requested time.
        EXPECT_GE(played, start - 1);
        // Twenty of 40 seconds is position 500, and one second earlier is 475. The limit of 450
        // allows for that and still catches anything from the start of the file.
        EXPECT_GE(position, 450);
    }
    EXPECT_TRUE(waitUntil([&] { return world().stats(m_device).playbacks == 0; }));
}

// Uses one deep folder for both kinds of download, then a folder that does not exist. The first
// part shows that the path is not cut on its way to the writer, the second that a failed open
// becomes an event.
TEST_F(PlaybackTest, ADownloadFolderOfAnyLengthIsUsedWholeAndAFailedOpenIsReported)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Three levels of 100 characters: well past the 255 bytes of a request's text.
    QString folder = root.path();
    // Three times a slash and 100 characters add 303 to the length of the temporary folder's path.
    for (char c : {'a', 'b', 'c'})
        folder += '/' + QString(100, QLatin1Char(c));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_GT(folder.toLocal8Bit().size(), 300);
    ASSERT_EQ(Pelko_Client_SetDownloadPath(folder.toLocal8Bit().constData()), 1);
    const std::vector<Pelko_RecordInfo> found = searchChannel0();
    ASSERT_EQ(found.size(), 3u);
    Pelko_DownloadByTimeInfo span{};
    span.DeviceID = m_device;
    span.Channel = 0;
    span.BeginTime = kBase + 200;
    span.EndTime = kBase + 216;
    std::strcpy(span.FileName, "span");

    struct Case
    {
        const char* what;
        bool byFile;
        int code;      // progress event
        int endedCode; // refusal event
    } cases[] = {{"file", true, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, PELKO_EVENT_FILE_DOWNLOAD_ENDED},
                 {"span", false, PELKO_EVENT_TIME_DOWNLOAD_PROGRESS, PELKO_EVENT_TIME_DOWNLOAD_ENDED}};
    // Both kinds are started through one call, so the same checks run for each; both return 1 when
    // the request is taken.
    auto start = [&](const Case& c) {
        return c.byFile ? Pelko_Client_StartDownloadRecordFile(&found[0], nullptr, nullptr)
                        : Pelko_Client_DownloadByTime(&span, nullptr, nullptr);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder::clear();
        ASSERT_EQ(start(c), 1);
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto p = Recorder::of(PELKO_EVENT_KIND_WINDOW, c.code);
                return !p.empty() && p.back().p3 == 1000;
            },
            10s));
        const QFileInfo written(
            QString::fromLocal8Bit(Recorder::of(PELKO_EVENT_KIND_WINDOW, c.code).back().text2.c_str()));
        // A path cut short anywhere would name another folder, or none.
        EXPECT_EQ(written.absolutePath(), folder);
        EXPECT_GT(written.size(), 1024);
        // The next case uses the same channel, so this session has to be gone first.
        EXPECT_TRUE(waitUntil([&] { return playbackModule()->sessionCount() == 0; }));
    }

    // A folder that cannot be written: the download never starts, and says so.
    ASSERT_EQ(Pelko_Client_SetDownloadPath((folder + "/missing").toLocal8Bit().constData()), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder::clear();
        ASSERT_EQ(start(c), 1);
        ASSERT_TRUE(
            waitUntil([&] { return !Recorder::of(PELKO_EVENT_KIND_WINDOW, c.endedCode).empty(); }, 10s));
        const Seen ended = Recorder::of(PELKO_EVENT_KIND_WINDOW, c.endedCode)[0];
        EXPECT_EQ(ended.device, m_device);
        EXPECT_EQ(ended.p1, 0);
        EXPECT_EQ(ended.p2, -1);
        EXPECT_EQ(ended.text1, c.byFile ? std::string(found[0].FileName) : std::string("span"));
        // Without a file there must be no progress report either, not even a first one at zero.
        EXPECT_TRUE(Recorder::of(PELKO_EVENT_KIND_WINDOW, c.code).empty());
    }
}

// One recording on each of 32 channels.
class PlaybackLoadTest : public PlaybackTest
{
protected:
    // Has to match "analogChannels" in the JSON below, as the tests index channels 0 to 31.
    static constexpr int kChannels = 32;
    std::string worldJson() const override
    {
        // The schedule gives every channel one file of 8 seconds that starts at kBase.
        return R"({"settings": {"downloadSpeed": 8},
            "devices": [{"id": 1, "name": "../Lobby/NVR", "address": "127.0.0.41", "analogChannels": 32,
              "streams": {"main": "sub-352x288.h264"},
              "recordingSchedule": [{"type": "R", "start": 1709287200, "fileSeconds": 8, "count": 1}]}]})";
    }
    // Builds the record from the world's own data instead of searching 32 channels through the
    // library. If the channel does not hold exactly one recording the test fails, and an empty
    // list gives a zeroed record rather than a read past its end.
    Pelko_RecordInfo recordOf(int channel)
    {
        const std::vector<devsim::Recording> all = world().recordings(1, channel);
        EXPECT_EQ(all.size(), 1u);
        Pelko_RecordInfo r{};
        if (all.empty())
            return r;
        r.DeviceID = m_device;
        r.Channel = channel;
        r.Source = 1;
        // Type "R" is reported as 3 by a search, so the record looks as a search would have
        // returned it.
        r.RecordType = 3;
        r.FileSize = all[0].sizeKb;
        // The record was zeroed, so a name cut at this length still ends with a terminator.
        std::strncpy(r.FileName, all[0].fileName.c_str(), sizeof r.FileName - 1);
        r.BeginTime = all[0].begin;
        r.EndTime = all[0].end;
        return r;
    }
};

// Starts 32 downloads and 32 playbacks at once, with download ids close to the playback windows'
// numbers. A mix-up of the two would show as a wrong channel, a wrong file or an ended event that
// is not a stop.
TEST_F(PlaybackLoadTest, DownloadsBesidePlaybacksEachReachTheirOwnFile)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    ASSERT_EQ(Pelko_Client_SetDownloadPath(downloads.path().toLocal8Bit().constData()), 1);
    std::vector<Pelko_RecordInfo> records;
    for (int channel = 0; channel < kChannels; ++channel)
        records.push_back(recordOf(channel));
    for (int n = 0; n < kChannels; ++n)
        ASSERT_EQ(Pelko_Client_CreatePlayWindow(kWindow + 2 * n, PELKO_HWND(0x20000 + n), 1), 0);
    // The request numbers reach the playback windows while the downloads start, as they do in a
    // program that has run a while.
    CSessionRegistry* registry = CSessionRegistry::instance();
    // The counter must not have passed the window numbers yet, or the loop below could not bring
    // the ids up to them.
    ASSERT_LT(registry->nextSequence(), uint32_t(kWindow - 1));
    // Every call takes a number, so the empty loop spends them until one is no longer below 255.
    // The ids handed out next would fall among the windows 256 to 318.
    while (registry->nextSequence() < uint32_t(kWindow - 1)) {
    }
    Recorder::clear();
    for (int n = 0; n < kChannels; ++n)
        ASSERT_EQ(Pelko_Client_StartDownloadRecordFile(&records[size_t(n)], nullptr, nullptr), 1);
    // Every other playback window shows another channel than the download of the same turn.
    for (int n = 0; n < kChannels; ++n) {
        // Half the channels further on: turn 0 plays channel 16 and turn 20 plays channel 4, while
        // the downloads take channels 0 and 20.
        const int channel = (n + kChannels / 2) % kChannels;
        ASSERT_EQ(
            Pelko_Client_PlaybackByFile(kWindow + 2 * n, &records[size_t(channel)], 1, 0, nullptr, nullptr),
            1);
    }

    // Each download ends once, under its own id, with the file of its own channel.
    auto finished = [] {
        std::map<int, Seen> byId;
        for (const Seen& s : Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS))
            if (s.p3 == 1000)
                byId[s.p2] = s;
        return byId;
    };
    ASSERT_TRUE(waitUntil([&] { return finished().size() >= size_t(kChannels); }, 30s))
        << finished().size() << " downloads finished";
    std::set<int> channels;
    for (const auto& [id, s] : finished()) {
        SCOPED_TRACE(id);
        // An id from 256 to 319 could be taken for a playback window, so those numbers must have
        // been passed over.
        EXPECT_TRUE(id < kWindow || id >= kWindow + 64);
        // Both bounds are asserted because p1 is used as an index right below.
        ASSERT_GE(s.p1, 0);
        ASSERT_LT(s.p1, kChannels);
        channels.insert(s.p1);
        EXPECT_EQ(s.text1, std::string(records[size_t(s.p1)].FileName));
        const QFileInfo written(QString::fromLocal8Bit(s.text2.c_str()));
        EXPECT_TRUE(written.fileName().startsWith(QStringLiteral("_._Lobby_NVR_%1_").arg(s.p1 + 1)))
            << s.text2;
        EXPECT_GT(written.size(), 1024);
    }
    // A set of 32 different channels means that no download delivered another one's channel.
    EXPECT_EQ(channels.size(), size_t(kChannels));
    // Each was stopped once it had finished; none was refused. The stops queue behind 32
    // playbacks that start at the same time, so they get the same wait as the downloads.
    EXPECT_TRUE(waitUntil(
        [] {
            return Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED).size() >=
                   size_t(kChannels);
        },
        30s))
        << Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED).size() << " ended";
    // A refused download would stand here with -1 instead.
    for (const Seen& s : Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED))
        EXPECT_EQ(s.p2, -2);

    // Each playback window opened the channel it was given.
    ASSERT_TRUE(waitUntil(
        [] {
            return Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_OPENED).size() >=
                   size_t(kChannels);
        },
        20s));
    for (const Seen& s : Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_OPENED)) {
        // Undoes the window numbering: window 262 is turn 3, which was given channel 19.
        const int n = (s.p2 - kWindow) / 2;
        EXPECT_EQ(s.p1, (n + kChannels / 2) % kChannels) << s.p2;
    }
    for (int n = 0; n < kChannels; ++n)
        EXPECT_EQ(Pelko_Client_StopPlayback(kWindow + 2 * n), 1);
    EXPECT_TRUE(waitUntil([&] { return world().stats(m_device).playbacks == 0; }, 20s));
}

// Calls the naming function directly with awkward device names. A leading dot, slashes,
// backslashes and line breaks each become an underscore, while spaces and later dots stay.
TEST_F(PlaybackTest, DownloadNamesKeepTheirFormWithoutUnsafeCharacters)
{
    // Every field of the time at its full width.
    const QDateTime at(QDate(2024, 3, 5), QTime(7, 8, 9));
    struct Case
    {
        const char* name;
        // Counted from zero here and from one in the file name, so channel 3 gives "_4_".
        int channel;
        const char* expected;
    } cases[] = {
        {"Lobby NVR", 0, "Lobby NVR_1_20240305070809.h264"},
        {"../up", 3, "_._up_4_20240305070809.h264"},
        {".hidden", 0, "_hidden_1_20240305070809.h264"},
        {"a\\b/c\nd", 1, "a_b_c_d_2_20240305070809.h264"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaybackSession::downloadFileName(c.name, c.channel, at), QByteArray(c.expected)) << c.name;
}

// Opens sessions directly, without the exports, in all four combinations of file or span and
// playing or downloading. A negative answer is a non-zero number, so a test against zero alone
// would take it for a handle.
TEST_F(PlaybackTest, AnOperationTheConnectorDoesNotSupportStartsNoSession)
{
    // The Hikvision connector answers playback and downloads with -25 (not supported) where a
    // handle is expected: that is a refusal, not a session to run, report or stop.
    const int hik = addDevices({{"Hik", "127.0.0.42", "", 2}})[0];
    ASSERT_EQ(Pelko_Client_CreatePlayWindow(kWindow, PELKO_HWND(0x20000), 1), 0);
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    const QByteArray directory = downloads.path().toLocal8Bit();

    // Filled in by hand, as no search is made on this device.
    RecordFileInfo record;
    record.StartTime = int32_t(kBase);
    record.EndTime = int32_t(kBase + 8);
    record.FileSize = 64;
    std::strcpy(record.FilePath, "ch01_20240301100000.mp4");
    FilePlaybackSession file;
    file.id = kWindow;
    file.deviceId = hik;
    file.files.append(record);
    TimeSession span;
    span.id = kWindow;
    span.begin = int32_t(kBase);
    span.end = int32_t(kBase + 8);
    span.deviceId = hik;

    struct Case
    {
        const char* what;
        bool byTime;
        bool download;
    } cases[] = {
        {"play a file", false, false},
        {"download a file", false, true},
        {"play a span", true, false},
        {"download a span", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A download has no window, shown by -1 and a render window of 0; playing gets the window
        // created above.
        file.window = c.download ? -1 : kWindow;
        file.renderWindow = c.download ? 0 : 0x20000;
        span.window = c.download ? -1 : kWindow;
        span.renderWindow = file.renderWindow;
        // A new session for each case, so a handle from the case before cannot hide a missing one.
        PlaybackSession session(nullptr);
        const int opened = c.byTime ? session.openByTime(c.download, span, 0, directory.constData(), "")
                                    : session.openByFile(c.download, file, false, 0, directory.constData());
        // openByFile() and openByTime() answer 0 for a failure, and the session keeps 0 as its
        // handle, so there is nothing to close.
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(session.handle(), 0);
    }
}

// The gate lets a stop wait until a running callback has left. The test enters as a callback would
// and closes from a second thread, since closing blocks until leave() is called.
TEST(CallbackGateTest, CloseWaitsForTheCallbackInsideAndRefusesNewOnes)
{
    CallbackGate gate;
    EXPECT_FALSE(gate.enter()); // closed until a handle is opened
    gate.open();
    ASSERT_TRUE(gate.enter());
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        gate.close();
        closed = true;
    });
    // The gate counts as closed before close() returns: it first turns new callbacks away and then
    // waits for the one inside.
    ASSERT_TRUE(waitUntil([&] { return gate.isClosed(); }));
    EXPECT_FALSE(gate.enter());  // a callback arriving during the stop does nothing
    EXPECT_FALSE(closed.load()); // the stop still waits for the one inside
    gate.leave();
    // Joined before the flag is read, so close() has certainly returned by then.
    closer.join();
    EXPECT_TRUE(closed.load());
}

// Adds local recordings to the device set-up: real files on disk, entered in the recorded-files
// store and then played through the same exports as device recordings.
class LocalPlaybackTest : public PlaybackTest
{
protected:
    // A short recording (a few frames of the stored clip) entered as the preview handle enters a
    // finished local recording.
    void recordFile(const QString& root, int window, const QString& name, int begin)
    {
        // Loaded once and shared by later calls, as the clip does not change.
        static const pelko::clips::Clip clip = pelko::clips::loadClip(
            std::string(PELKO_SOURCE_DIR) + "/platform/devsim/clips", "sub-352x288.h264", 352, 288);
        // The folder is the window number counted from one, so window 2 writes into "3".
        const QString dir = QStringLiteral("%1/%2").arg(root).arg(window + 1);
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Ten packets make a file that ends quickly, as the tests wait for files to play out.
        for (size_t n = 0; n < 10; ++n)
            f.write(reinterpret_cast<const char*>(clip.packets[n].data.data()),
                    qint64(clip.packets[n].data.size()));
        // Closed before the store hears of it, so the entry refers to a complete file.
        f.close();
        ModuleMessage m;
        m.type = 10;
        m.kind = kMessageNotify;
        m.lDeviceID = m_device;
        m.param1 = 0;
        m.param2 = 0;
        // The window, the record type in param4 and the times below come back from a query as
        // Param1, RecordType, BeginTime and EndTime.
        m.param3 = window;
        m.param4 = 4;
        m.param8 = begin;
        m.param9 = begin + 10;
        ModuleMessage::setText(m.text, name.toLocal8Bit().constData());
        ModuleMessage::setText(m.text2, root.toLocal8Bit().constData());
        // Handed to the handle directly instead of being posted, so recordings are entered in the
        // order of the calls.
        CPreviewHandle::instance()->onNotify(m);
    }
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // What a client login does: finished recordings go into the user's store.
        wireRecordedFilesStore();
    }
    void TearDown() override
    {
        // The sink is emptied before the base fixture destroys the store, so a late recording is
        // not passed on to it.
        CPreviewHandle::setRecordFileSink({});
        PlaybackTest::TearDown();
    }
};

// Records three files out of time order, queries them, and plays them in an order of its own. The
// callback's stored indexes show that the playback moved from file to file as told.
TEST_F(LocalPlaybackTest, FinishedRecordingsAreIndexedFoundAndPlayedInOrder)
{
    QTemporaryDir records;
    ASSERT_TRUE(records.isValid());
    recordFile(records.path(), 2, "c.h264", 3000);
    recordFile(records.path(), 2, "a.h264", 1000);
    recordFile(records.path(), 2, "b.h264", 2000);

    Pelko_RecordInfo out[4] = {};
    // In and out: the room in the array on the way in, the records filled in on the way out. With
    // room for two the call still returns the full number, 3.
    int count = 2;
    EXPECT_EQ(Pelko_Client_QureyLocalRecordByChannel(m_device, 0, 0, 5000, 0, out, &count), 3);
    EXPECT_EQ(count, 2);
    // Set again because the call above wrote to it.
    count = 4;
    ASSERT_EQ(Pelko_Client_QureyLocalRecordByChannel(m_device, 0, 0, 5000, 0, out, &count), 3);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(out[0].Source, 0);
    EXPECT_EQ(out[0].Param1, 2);
    EXPECT_EQ(out[0].RecordType, 4);
    // Records come back in the order they were entered, not by time: c with 3000 is first, then a
    // with 1000, then b with 2000.
    EXPECT_EQ(out[1].BeginTime, 1000);
    EXPECT_EQ(QString::fromLocal8Bit(out[1].FileName), records.path() + "/3/a.h264");
    EXPECT_EQ(Pelko_Client_QureyLocalRecordByChannel(m_device, 0, 0, 5000, 0, nullptr, &count), -1);

    // Played in the order given: a, b, c.
    const Pelko_RecordInfo order[3] = {out[1], out[2], out[0]};
    ASSERT_EQ(Pelko_Client_CreatePlayWindow(kWindow + 1, PELKO_HWND(0x20001), 1), 0);
    Recorder::clear();
    Positions positions;
    EXPECT_EQ(Pelko_Client_PlaybackByFile(kWindow + 1, order, 3, 0, &Positions::callback, &positions), 1);
    // 1024 is normal speed, the start of the doublings checked in the device playback test.
    EXPECT_EQ(Pelko_Client_GetPlaySpeed(kWindow + 1), 1024);
    ASSERT_TRUE(waitUntil([&] { return positions.ends.load() >= 3; }, 20s));
    {
        QMutexLocker lock(&positions.mutex);
        // Each end is reported while the session still stands at the file that ended. Moving on
        // before the report would give 1 as the first entry.
        EXPECT_EQ(positions.endedIndexes, (std::vector<int>{0, 1, 2}));
    }
    ASSERT_TRUE(waitUntil([] {
        const auto s = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_STATE);
        return !s.empty() && s.back().p2 == 1;
    }));
    const std::vector<Seen> states = Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_STATE);
    int started = 0;
    // A state event with p2 of 0 is a start, and d2 is the window's number as a plain value. One
    // start is expected per file.
    for (const Seen& s : states)
        started += s.p2 == 0 && s.d2 == kWindow + 1 ? 1 : 0;
    EXPECT_EQ(started, 3);
    // The files ran out by themselves; a stop on request would leave 1 here.
    EXPECT_EQ(states.back().p3, 0);
    EXPECT_EQ(Pelko_Client_GetPlaybackStatus(kWindow + 1), 0);
}

// Plays two local files with a handle made on a thread that is already gone. If moving to the next
// file needed that thread, the second file would not start and the wait for two ends would run
// out.
TEST_F(LocalPlaybackTest, FileEndsAdvanceWhateverThreadMadeTheHandle)
{
    // The handle is made on a thread that runs no event loop and then ends.
    CPlaybackHandle::destroyInstance();
    std::thread maker([] { CPlaybackHandle::instance(); });
    maker.join();

    QTemporaryDir records;
    ASSERT_TRUE(records.isValid());
    recordFile(records.path(), 0, "a.h264", 1000);
    recordFile(records.path(), 0, "b.h264", 2000);
    Pelko_RecordInfo out[2] = {};
    int count = 2;
    ASSERT_EQ(Pelko_Client_QureyLocalRecordByChannel(m_device, 0, 0, 5000, 0, out, &count), 2);
    ASSERT_EQ(Pelko_Client_CreatePlayWindow(kWindow + 2, PELKO_HWND(0x20002), 1), 0);
    Recorder::clear();
    Positions positions;
    EXPECT_EQ(Pelko_Client_PlaybackByFile(kWindow + 2, out, 2, 0, &Positions::callback, &positions), 1);
    // A window played at four times keeps its speed on the next file.
    EXPECT_EQ(Pelko_Client_FastPlayback(kWindow + 2), 1);
    // The second step, from 2048 to 4096, four times normal speed.
    EXPECT_EQ(Pelko_Client_FastPlayback(kWindow + 2), 1);
    ASSERT_TRUE(waitUntil([&] { return positions.ends.load() >= 2; }, 20s));
    // The second file was opened and given the same two fast steps.
    int atFourTimes = 0;
    for (const Seen& s : Recorder::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_SPEED))
        atFourTimes += s.p2 == 4096 ? 1 : 0;
    // One event from the test's own second step, and one from the steps repeated when the next
    // file was opened.
    EXPECT_EQ(atFourTimes, 2);
    EXPECT_TRUE(waitUntil([&] { return Pelko_Client_GetPlaybackStatus(kWindow + 2) == 0; }));
}

} // namespace
