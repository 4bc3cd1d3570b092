// End-to-end scenarios: the shared library as the program loads it, driven through its C interface
// against a simulated world of four managed recorders and a spare camera on the LAN. Each case
// starts the library, logs the client user in, adds the four devices and waits until they are
// online, then plays one part of an operator's day; the library is stopped at the end of each.
// Waits are on events and on what the world and the player saw, each with a deadline.
#include "PelkoClient.h"
#include "PelkoPlayer.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using pelko::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// ---- What the library tells the program ----------------------------------------------------------

struct Event
{
    int kind = 0, code = 0;
    long device = 0;
    int p1 = 0, p2 = 0, p3 = 0;
    intptr_t d1 = 0, d2 = 0;
    std::string text;       // the local path of a download's progress
    bool hasRecord = false; // a record found by a device record search
    Pelko_RecordInfo record{};
};

// Every event, in arrival order, and whether any arrived after the library was stopped.
class EventLog
{
public:
    static int callback(int kind, int code, long device, int p1, int p2, void* d1, void* d2, int p3, void*)
    {
        Event e;
        e.kind = kind;
        e.code = code;
        e.device = device;
        e.p1 = p1;
        e.p2 = p2;
        e.p3 = p3;
        e.d1 = reinterpret_cast<intptr_t>(d1);
        e.d2 = reinterpret_cast<intptr_t>(d2);
        // Pointed-to data lives only during the call.
        if (kind == PELKO_EVENT_KIND_WINDOW &&
            (code == PELKO_EVENT_FILE_DOWNLOAD_PROGRESS || code == PELKO_EVENT_TIME_DOWNLOAD_PROGRESS) && d2)
            e.text = static_cast<const char*>(d2);
        if (kind == PELKO_EVENT_KIND_DEVICE && code == PELKO_EVENT_DEVICE_RECORD_FOUND && d1) {
            e.hasRecord = true;
            std::memcpy(&e.record, d1, sizeof e.record);
        }
        if (s_stopped.load())
            ++s_afterStop;
        std::lock_guard<std::mutex> lock(s_mutex);
        s_events.push_back(std::move(e));
        return 0;
    }

    static void reset()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_events.clear();
        s_stopped = false;
        s_afterStop = 0;
    }
    static void markStopped() { s_stopped = true; }
    static int afterStop() { return s_afterStop.load(); }

    static size_t size()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_events.size();
    }
    // Events from position `from` on that match.
    static std::vector<Event> find(const std::function<bool(const Event&)>& match, size_t from = 0)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        std::vector<Event> out;
        for (size_t n = from; n < s_events.size(); ++n) {
            if (match(s_events[n]))
                out.push_back(s_events[n]);
        }
        return out;
    }

private:
    static inline std::mutex s_mutex;
    static inline std::vector<Event> s_events;
    static inline std::atomic<bool> s_stopped{false};
    static inline std::atomic<int> s_afterStop{0};
};

std::function<bool(const Event&)> is(int kind, int code, long device)
{
    return [=](const Event& e) { return e.kind == kind && e.code == code && e.device == device; };
}

// Waits until at least `count` events from `from` on match.
bool waitForEvents(const std::function<bool(const Event&)>& match, size_t count = 1, size_t from = 0,
                   std::chrono::milliseconds deadline = 10s)
{
    return waitUntil([&] { return EventLog::find(match, from).size() >= count; }, deadline);
}

// ---- The world ---------------------------------------------------------------------------------

// Four recorders of four channels each (one of them H.265, one with a 1080p main stream) and a
// spare camera that nobody added yet. Device 1 holds two recordings of channel 0.
constexpr int kManaged = 4;
constexpr int kSpare = 5;
constexpr int64_t kRecordBegin = 1709287200;

struct WorldDevice
{
    const char* name;
    const char* address;
    const char* password;
    const char* mac;
};
const WorldDevice kWorld[kManaged + 1] = {
    {"Lobby NVR", "127.0.0.71", "lobby-pw", "00:12:31:e0:00:01"},
    {"Gate DVR H.265", "127.0.0.72", "gate-pw", "00:12:31:e0:00:02"},
    {"Yard NVR", "127.0.0.73", "yard-pw", "00:12:31:e0:00:03"},
    {"Warehouse DVR", "127.0.0.74", "store-pw", "00:12:31:e0:00:04"},
    {"Spare Camera", "127.0.0.75", "spare-pw", "00:12:31:e0:00:05"},
};

const char kWorldJson[] = R"({
  "settings": { "failDelayMs": 100, "lanSearchDelayMs": 100, "downloadSpeed": 16, "rebootMs": 2000 },
  "devices": [
    { "id": 1, "name": "Lobby NVR", "address": "127.0.0.71", "cloudSerial": "e2e0c0de00000001",
      "mac": "00:12:31:e0:00:01", "deviceType": 1, "analogChannels": 4, "alarmInputs": 4, "alarmOutputs": 1,
      "users": [ { "name": "admin", "password": "lobby-pw", "group": "admin" } ],
      "recordings": [ { "channel": 0, "type": "R", "begin": 1709287200, "end": 1709287206 },
                      { "channel": 0, "type": "H", "begin": 1709287300, "end": 1709287330 } ] },
    { "id": 2, "name": "Gate DVR H.265", "address": "127.0.0.72", "cloudSerial": "e2e0c0de00000002",
      "mac": "00:12:31:e0:00:02", "deviceType": 1, "analogChannels": 4, "alarmInputs": 4,
      "streams": { "main": "main-704x576.h265", "sub": "sub-352x288.h265" },
      "users": [ { "name": "admin", "password": "gate-pw" } ] },
    { "id": 3, "name": "Yard NVR", "address": "127.0.0.73", "cloudSerial": "e2e0c0de00000003",
      "mac": "00:12:31:e0:00:03", "deviceType": 1, "analogChannels": 4,
      "users": [ { "name": "admin", "password": "yard-pw" } ] },
    { "id": 4, "name": "Warehouse DVR", "address": "127.0.0.74", "cloudSerial": "e2e0c0de00000004",
      "mac": "00:12:31:e0:00:04", "deviceType": 1, "analogChannels": 4,
      "streams": { "main": "main-1920x1080.h264", "sub": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "store-pw" } ] },
    { "id": 5, "name": "Spare Camera", "address": "127.0.0.75", "cloudSerial": "e2e0c0de00000005",
      "mac": "00:12:31:e0:00:05", "analogChannels": 1,
      "users": [ { "name": "admin", "password": "spare-pw" } ] }
  ]
})";

devsim::World& world()
{
    return devsim::World::instance();
}

// ---- Windows and pictures ----------------------------------------------------------------------

// Render surfaces that are no X windows: the tests run without a display, where the player decodes
// without drawing.
PELKO_HWND surface(int window)
{
    return PELKO_HWND(0x7f000000) + PELKO_HWND(window);
}

uint64_t picturesDecoded(int port)
{
    PelkoPlayerDiagnostics d{};
    if (PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, port, &d) != 1)
        return 0;
    return d.framesDecoded;
}

// Bytes of the files below a folder whose paths contain `part`.
qint64 bytesUnder(const QString& folder, const char* part)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(QLatin1String(part)))
            total += QFileInfo(file).size();
    }
    return total;
}

struct Live
{
    int window;
    int device; // index into the fixture's devices
    int channel;
    int stream;
};

// ---- The fixture ---------------------------------------------------------------------------------

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library fixes its application directory at first use; one directory serves every
        // case of the process, so a case run after another finds the stores where they were.
        static QTemporaryDir appDir(QDir::tempPath() + QStringLiteral("/pelko-e2e-XXXXXX"));
        ASSERT_TRUE(appDir.isValid());
        appDir.setAutoRemove(std::getenv("PELKO_KEEP_APP_DIR") == nullptr);
        m_appDir = appDir.path();
        setenv("PELKO_APP_DIR", m_appDir.toLocal8Bit().constData(), 1);
        unsetenv("DISPLAY");

        EventLog::reset();
        std::string error;
        ASSERT_TRUE(world().loadJson(kWorldJson, {}, &error)) << error;

        Pelko_Client_Init(0, &EventLog::callback, this, 0);
        m_running = true;
        ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
        ASSERT_TRUE(waitForEvents(is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_USER_DATA_RELOADED, -1)));
        // An earlier case of this process left its devices in the store, and the login just
        // started logging them in: they go while their logins are under way, and no session of
        // theirs may stay on the devices.
        ASSERT_EQ(Pelko_Client_RemoveAllDevice(), 1);
        ASSERT_TRUE(waitUntil([] {
            for (int device = 1; device <= kManaged + 1; ++device)
                if (world().stats(device).sessions != 0)
                    return false;
            return true;
        })) << "a removed device kept a session";

        for (int n = 0; n < kManaged; ++n) {
            const WorldDevice& d = kWorld[n];
            m_ids[n] = Pelko_Client_AddDeviceByIP(d.address, 34567, "admin", d.password, 0, d.name, 0);
            ASSERT_GT(m_ids[n], 0) << d.name;
        }
        for (int n = 0; n < kManaged; ++n) {
            ASSERT_TRUE(waitForEvents(
                [&](const Event& e) {
                    return is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, m_ids[n])(e) && e.p2 == 1;
                },
                1, 0, 20s))
                << kWorld[n].name << " did not come online";
        }
    }

    void TearDown() override
    {
        if (m_running)
            Pelko_Client_UnInit();
    }

    long id(int device) const { return m_ids[device]; }

    // Opens the windows and waits until each shows its channel and decodes pictures.
    void openAndWatch(const std::vector<Live>& windows, uint64_t pictures = 10)
    {
        const size_t from = EventLog::size();
        for (const Live& w : windows) {
            Pelko_Client_CreatePlayWindow(w.window, surface(w.window), 0);
            ASSERT_EQ(Pelko_Client_StartPreview(id(w.device), w.window, w.channel, w.stream, 0), 1);
        }
        for (const Live& w : windows) {
            SCOPED_TRACE(w.window);
            ASSERT_TRUE(waitForEvents(
                [&](const Event& e) {
                    return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, id(w.device))(e) &&
                           e.p1 == w.channel && e.p2 == w.window && e.p3 == 0;
                },
                1, from, 20s));
            ASSERT_TRUE(waitUntil([&] { return picturesDecoded(w.window) >= pictures; }, 20s))
                << "window " << w.window << " decoded " << picturesDecoded(w.window);
        }
        EXPECT_TRUE(EventLog::find(
                        [](const Event& e) {
                            return e.kind == PELKO_EVENT_KIND_WINDOW && e.code == PELKO_EVENT_WINDOW_CLOSED &&
                                   e.p3 < 0;
                        },
                        from)
                        .empty())
            << "an open failed";
    }

    QString m_appDir;
    long m_ids[kManaged] = {};
    bool m_running = false;
};

// ---- Client login and the device list --------------------------------------------------------------

TEST_F(EndToEnd, TheClientUserLogsInAndTheFourDevicesComeOnline)
{
    Pelko_UserInfo user{};
    ASSERT_EQ(Pelko_Client_GetLoginedUser(&user), 1);
    EXPECT_STREQ(user.Name, "admin");
    EXPECT_EQ(user.AccountType, 0);
    EXPECT_EQ(Pelko_Client_GetUserPower(Pelko_UserRight_Playback), 1);

    Pelko_DeviceInfo list[8];
    int count = 8;
    ASSERT_EQ(Pelko_Client_GetLocalDeviceList(0, list, &count), kManaged);
    ASSERT_EQ(count, kManaged);
    std::set<std::string> names;
    for (int n = 0; n < count; ++n)
        names.insert(list[n].Name);
    EXPECT_EQ(names, (std::set<std::string>{"Lobby NVR", "Gate DVR H.265", "Yard NVR", "Warehouse DVR"}));

    for (int n = 0; n < kManaged; ++n) {
        SCOPED_TRACE(kWorld[n].name);
        Pelko_DeviceInfo d{};
        ASSERT_EQ(Pelko_Client_GetDeviceInfo(id(n), &d), 1);
        EXPECT_STREQ(d.Address, kWorld[n].address);
        EXPECT_EQ(d.LoginResult, 1);
        EXPECT_GT(d.LoginHandle, 0);
        EXPECT_EQ(d.AnalogChan, 4) << "the channel count comes from the device";
        const devsim::DeviceStats stats = world().stats(n + 1);
        EXPECT_EQ(stats.sessions, 1);
        EXPECT_TRUE(stats.alarmSubscribed);
    }

    // The same address again is refused; a wrong password never comes online.
    EXPECT_EQ(Pelko_Client_AddDeviceByIP("127.0.0.71", 34567, "admin", "lobby-pw", 0, "Lobby again", 0),
              PELKO_CLIENT_ERROR_DEVICE_IPHASEXIST);
    const long spare = Pelko_Client_AddDeviceByIP(kWorld[kSpare - 1].address, 34567, "admin", "wrong", 0,
                                                  kWorld[kSpare - 1].name, 0);
    ASSERT_GT(spare, 0);
    ASSERT_TRUE(waitForEvents(is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, spare)));
    EXPECT_TRUE(EventLog::find([&](const Event& e) {
                    return is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, spare)(e) && e.p2 == 1;
                }).empty());
    EXPECT_EQ(world().stats(kSpare).sessions, 0);
}

// ---- Live view ------------------------------------------------------------------------------------

TEST_F(EndToEnd, SixteenLiveWindowsOnFourDevicesShowPicturesUntilClosed)
{
    // Window w shows channel w % 4 of device w / 4 on the sub stream; the last one the 1080p main.
    std::vector<Live> windows;
    for (int w = 0; w < 16; ++w)
        windows.push_back({w, w / 4, w % 4, w == 15 ? 0 : 1});
    openAndWatch(windows);

    for (const Live& w : windows) {
        SCOPED_TRACE(w.window);
        const int width = w.window == 15 ? 1920 : 352;
        const int height = w.window == 15 ? 1080 : 288;
        // The picture size is reported once per window, with the window in the device field.
        EXPECT_TRUE(waitForEvents([&](const Event& e) {
            return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_PICTURE_SIZE, w.window)(e) &&
                   e.p1 == width && e.p2 == height;
        }));
        long device = 0;
        int channel = -1;
        EXPECT_EQ(Pelko_Client_GetWndChannelInfo(w.window, &device, &channel), 1);
        EXPECT_EQ(device, id(w.device));
        EXPECT_EQ(channel, w.channel);
        int vw = 0, vh = 0;
        EXPECT_EQ(Pelko_Client_GetVideoSize(w.window, &vw, &vh), 1);
        EXPECT_EQ(vw, width);
        EXPECT_EQ(vh, height);
        EXPECT_EQ(Pelko_Client_IsWindowPlaying(w.window), 1);
    }
    for (int n = 0; n < kManaged; ++n)
        EXPECT_EQ(world().stats(n + 1).streams, 4) << kWorld[n].name;

    // Pictures keep coming in every window.
    std::vector<uint64_t> seen;
    for (const Live& w : windows)
        seen.push_back(picturesDecoded(w.window));
    for (const Live& w : windows) {
        EXPECT_TRUE(waitUntil([&] { return picturesDecoded(w.window) >= seen[size_t(w.window)] + 10; }, 20s))
            << "window " << w.window;
    }

    const size_t from = EventLog::size();
    for (const Live& w : windows)
        EXPECT_EQ(Pelko_Client_StopPreviewByWnd(w.window), 1);
    for (const Live& w : windows) {
        SCOPED_TRACE(w.window);
        auto here = [&](int kind, int code) {
            return [this, kind, code, w](const Event& e) {
                return is(kind, code, id(w.device))(e) && e.p1 == w.channel && e.p2 == w.window;
            };
        };
        EXPECT_TRUE(waitForEvents(here(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_STOPPED), 1, from));
        EXPECT_TRUE(waitForEvents(here(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED), 1, from));
        EXPECT_EQ(Pelko_Client_IsWindowPlaying(w.window), 0);
    }
    for (int n = 0; n < kManaged; ++n)
        EXPECT_TRUE(waitUntil([&] { return world().stats(n + 1).streams == 0; })) << kWorld[n].name;
}

// ---- Local recording, its index, search and playback --------------------------------------------------

TEST_F(EndToEnd, LocalRecordingIsIndexedFoundAndPlayedBack)
{
    const int64_t before = int64_t(std::time(nullptr));
    openAndWatch({{0, 0, 0, 1}, {1, 1, 1, 1}});

    const QString records = m_appDir + QStringLiteral("/records-local");
    ASSERT_TRUE(QDir().mkpath(records));
    const QByteArray path = records.toLocal8Bit();
    ASSERT_EQ(Pelko_Client_StartManualRecord(0, 0, path.constData()), 1);
    ASSERT_EQ(Pelko_Client_StartManualRecord(1, 0, path.constData()), 1);

    // The player's own recording: no event says that it runs, the files on disk do. Each window
    // records into a folder named by its number plus one. A recording starts with whatever frame
    // comes next, so three seconds (about 190 KB of the sub stream, key frames every second) make
    // sure that pictures can be decoded from it.
    auto bytesOnDisk = [&](const char* part) { return bytesUnder(records, part); };
    ASSERT_TRUE(
        waitUntil([&] { return bytesOnDisk("/1/") >= 190 * 1024 && bytesOnDisk("/2/") >= 190 * 1024; }, 20s))
        << bytesOnDisk("/1/") << " and " << bytesOnDisk("/2/") << " bytes";

    ASSERT_EQ(Pelko_Client_StopManualRecord(-1), 1);

    // Both recordings reach the index; each is found by its own device channel only.
    const int64_t after = int64_t(std::time(nullptr)) + 1;
    Pelko_RecordInfo found[4]{};
    int count = 4;
    ASSERT_TRUE(waitUntil([&] {
        count = 4;
        return Pelko_Client_QureyLocalRecordByChannel(id(0), 0, before - 1, after + 60, 0, found, &count) >=
               1;
    }));
    ASSERT_EQ(count, 1);
    const Pelko_RecordInfo local = found[0];
    EXPECT_EQ(local.DeviceID, id(0));
    EXPECT_EQ(local.Channel, 0);
    EXPECT_EQ(local.Source, 0);
    EXPECT_EQ(local.Param1, 0) << "the window it was recorded from";
    EXPECT_EQ(local.Param3, 0) << "recorded from an own-protocol device";
    EXPECT_GE(local.BeginTime, before - 1);
    EXPECT_LE(local.BeginTime, local.EndTime);
    EXPECT_LE(local.EndTime, after);
    const QFileInfo file(QString::fromLocal8Bit(local.FileName));
    ASSERT_TRUE(file.exists()) << local.FileName;
    EXPECT_EQ(file.suffix(), QStringLiteral("avi"));
    EXPECT_TRUE(file.absoluteFilePath().startsWith(QDir(records).absolutePath())) << local.FileName;
    EXPECT_EQ(local.FileSize, int(file.size() / 1024));

    count = 4;
    EXPECT_TRUE(waitUntil([&] {
        count = 4;
        return Pelko_Client_QureyLocalRecordByChannel(id(1), 1, before - 1, after + 60, 0, found, &count) ==
               1;
    }));
    count = 4;
    EXPECT_EQ(Pelko_Client_QureyLocalRecordByChannel(id(1), 0, before - 1, after + 60, 0, found, &count), 0);
    count = 4;
    EXPECT_EQ(
        Pelko_Client_QureyLocalRecordByChannel(id(0), 0, before - 7200, before - 3600, 0, found, &count), 0);

    // Played back from the file in a playback window.
    const size_t playFrom = EventLog::size();
    Pelko_Client_CreatePlayWindow(256, surface(256), 1);
    ASSERT_EQ(Pelko_Client_PlaybackByFile(256, &local, 1, 0, nullptr, nullptr), 1);
    ASSERT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_STATE, id(0))(e) && e.p2 == 0 &&
                   e.d2 == 256 && e.p3 == 0;
        },
        1, playFrom));
    int kind = 0;
    EXPECT_EQ(Pelko_Client_GetPlayStatus(256, &kind), 1);
    EXPECT_EQ(kind, 3) << "a local file playback";
    EXPECT_TRUE(waitUntil([] { return picturesDecoded(256) >= 5; }, 20s)) << picturesDecoded(256);

    ASSERT_EQ(Pelko_Client_StopPlayback(256), 1);
    EXPECT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_STATE, id(0))(e) && e.p2 == 1 &&
                   e.d2 == 256 && e.p3 == 0;
        },
        1, playFrom));
    EXPECT_EQ(Pelko_Client_GetPlayStatus(256, &kind), PELKO_CLIENT_ERROR_NOT_PLAYING);
}

// ---- Recordings on a device: search, playback, download ---------------------------------------------

TEST_F(EndToEnd, DeviceRecordingsAreFoundPlayedBackAndDownloaded)
{
    size_t from = EventLog::size();
    ASSERT_EQ(Pelko_Client_QueryDeviceRecord(id(0), 0, kRecordBegin - 3600, kRecordBegin + 3600, 0, 7), 0);
    ASSERT_TRUE(waitForEvents(is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND, id(0)), 2, from));
    std::vector<Event> found =
        EventLog::find(is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND, id(0)), from);
    ASSERT_EQ(found.size(), 2u);
    const int64_t expected[2][2] = {{kRecordBegin, kRecordBegin + 6},
                                    {kRecordBegin + 100, kRecordBegin + 130}};
    const int expectedType[2] = {3, 4};
    for (size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(found[n].hasRecord);
        const Pelko_RecordInfo& r = found[n].record;
        EXPECT_EQ(r.DeviceID, id(0));
        EXPECT_EQ(r.Channel, 0);
        EXPECT_EQ(r.Source, 1);
        EXPECT_EQ(r.RecordType, expectedType[n]);
        EXPECT_EQ(r.BeginTime, expected[n][0]);
        EXPECT_EQ(r.EndTime, expected[n][1]);
        EXPECT_GT(r.FileSize, 0);
        EXPECT_NE(r.FileName[0], '\0');
    }
    const Pelko_RecordInfo regular = found[0].record;
    const Pelko_RecordInfo manual = found[1].record;

    // A channel without recordings answers once, with -1.
    from = EventLog::size();
    ASSERT_EQ(Pelko_Client_QueryDeviceRecord(id(0), 3, kRecordBegin - 3600, kRecordBegin + 3600, 0, 8), 0);
    ASSERT_TRUE(waitForEvents(is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND, id(0)), 1, from));
    found = EventLog::find(is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND, id(0)), from);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].hasRecord);
    EXPECT_EQ(found[0].p1, 3);
    EXPECT_EQ(found[0].p2, -1);

    // Playback of the manual recording in a playback window.
    from = EventLog::size();
    Pelko_Client_CreatePlayWindow(257, surface(257), 1);
    ASSERT_EQ(Pelko_Client_PlaybackByFile(257, &manual, 1, 0, nullptr, nullptr), 1);
    ASSERT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_OPENED, id(0))(e) && e.p1 == 0 &&
                   e.p2 == 257;
        },
        1, from));
    EXPECT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_STATE, id(0))(e) && e.p2 == 0 &&
                   e.d2 == 257 && e.p3 == 1;
        },
        1, from));
    int kind = 0;
    EXPECT_EQ(Pelko_Client_GetPlayStatus(257, &kind), 1);
    EXPECT_EQ(kind, 2) << "a device playback";
    EXPECT_TRUE(waitUntil([] { return picturesDecoded(257) >= 5; }, 20s)) << picturesDecoded(257);
    EXPECT_EQ(world().stats(1).playbacks, 1);

    ASSERT_EQ(Pelko_Client_StopPlayback(257), 1);
    EXPECT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_STATE, id(0))(e) && e.p2 == 1 &&
                   e.d2 == 257 && e.p3 == 1;
        },
        1, from));
    EXPECT_TRUE(waitUntil([] { return world().stats(1).playbacks == 0; }));

    // The regular recording downloaded into the download directory.
    const QString downloads = m_appDir + QStringLiteral("/downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_EQ(Pelko_Client_SetDownloadPath(downloads.toLocal8Bit().constData()), 1);
    from = EventLog::size();
    ASSERT_EQ(Pelko_Client_StartDownloadRecordFile(&regular, nullptr, nullptr), 1);
    ASSERT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, id(0))(e) && e.p3 == 1000;
        },
        1, from, 20s));
    const Event done = EventLog::find(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, id(0))(e) && e.p3 == 1000;
        },
        from)[0];
    EXPECT_EQ(done.p1, 0);
    const QFileInfo file(QString::fromLocal8Bit(done.text.c_str()));
    EXPECT_EQ(QDir(file.absolutePath()).canonicalPath(), QDir(downloads).canonicalPath()) << done.text;
    ASSERT_TRUE(file.exists()) << done.text;
    EXPECT_GT(file.size(), 1024);
    // Progress only goes forward.
    int last = -1;
    for (const Event& e :
         EventLog::find(is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, id(0)), from)) {
        EXPECT_GE(e.p3, last);
        last = e.p3;
    }
    EXPECT_TRUE(waitUntil([] { return world().stats(1).playbacks == 0; }));
}

// ---- Searching the LAN, reading and saving a configuration ---------------------------------------------

TEST_F(EndToEnd, TheLanSearchFindsTheWorldsDevices)
{
    Pelko_LanDeviceInfo all[16];
    int count = 16;
    ASSERT_EQ(Pelko_Client_SearchDevice(all, &count, 1, 1000, 0), 0);
    ASSERT_EQ(count, kManaged + 1);
    for (int n = 0; n < count; ++n) {
        SCOPED_TRACE(n);
        const WorldDevice& d = kWorld[n]; // ordered by address, as the world numbers them
        EXPECT_STREQ(all[n].Address, d.address);
        EXPECT_STREQ(all[n].MAC, d.mac);
        EXPECT_STREQ(all[n].Name, d.name);
        EXPECT_EQ(all[n].Port, 34567);
        EXPECT_EQ(all[n].Vendor, 0);
    }

    // The spare camera is added from its search result, by its key, and comes online.
    const Pelko_LanDeviceInfo& found = all[kSpare - 1];
    const std::string key = std::string(found.Serial) + "_" + found.MAC;
    EXPECT_STREQ(found.Serial, "e2e0c0de00000005");
    const long spare = Pelko_Client_AddDeviceByID(key.c_str(), "admin", "spare-pw", 0, found.Name, 0);
    ASSERT_GT(spare, 0);
    ASSERT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, spare)(e) && e.p2 == 1;
        },
        1, 0, 20s));
    Pelko_DeviceInfo byKey{};
    ASSERT_EQ(Pelko_Client_GetDeviceByID(key.c_str(), &byKey), 1);
    EXPECT_EQ(byKey.ID, spare);
    EXPECT_EQ(world().stats(kSpare).sessions, 1);

    // Without the devices already in the list the spare camera is left out. The four added by
    // address are known by address only (no MAC), so the search cannot tell them apart from new ones.
    Pelko_LanDeviceInfo fresh[16];
    count = 16;
    ASSERT_EQ(Pelko_Client_SearchDevice(fresh, &count, 0, 1000, 0), 0);
    ASSERT_EQ(count, kManaged);
    for (int n = 0; n < count; ++n)
        EXPECT_STRNE(fresh[n].MAC, kWorld[kSpare - 1].mac);
}

TEST_F(EndToEnd, AConfigurationIsReadChangedAndSavedOnTheDevice)
{
    constexpr int kGeneral = 37;
    constexpr int kLength = 8812;
    std::vector<uint8_t> record(kLength, 0xee);
    size_t from = EventLog::size();
    ASSERT_EQ(Pelko_Client_GetDeviceConfig(id(2), 0, kGeneral, record.data(), kLength, 0), 1);
    ASSERT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_READ, id(2))(e) && e.p2 == kGeneral;
        },
        1, from));
    Event read = EventLog::find(is(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_READ, id(2)), from)[0];
    EXPECT_EQ(read.p3, 1);
    EXPECT_EQ(read.d1, reinterpret_cast<intptr_t>(record.data())) << "the caller's own buffer";
    EXPECT_EQ(read.d2, kLength);

    record[100] = 0x5a;
    record[101] = 0xa5;
    from = EventLog::size();
    ASSERT_EQ(Pelko_Client_SetDeviceConfig(id(2), 0, kGeneral, record.data(), kLength), 1);
    ASSERT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_SAVED, id(2))(e) && e.p2 == kGeneral;
        },
        1, from));
    EXPECT_EQ(EventLog::find(is(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_SAVED, id(2)), from)[0].d1, 1)
        << "saved";
    const std::vector<uint8_t> stored = world().configRecord(3, SENDRA_CMD_GENERAL, -1);
    ASSERT_GE(stored.size(), 102u);
    EXPECT_EQ(stored[100], 0x5a);
    EXPECT_EQ(stored[101], 0xa5);
    EXPECT_EQ(world().stats(3).configWrites, 1);

    // Read back, the device answers with what was saved.
    std::vector<uint8_t> again(kLength, 0);
    from = EventLog::size();
    ASSERT_EQ(Pelko_Client_GetDeviceConfig(id(2), 0, kGeneral, again.data(), kLength, 0), 1);
    ASSERT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_READ, id(2))(e) && e.p2 == kGeneral;
        },
        1, from));
    // The clock words (8620-8647) show the device clock as it runs on since the save.
    for (size_t at = 8620; at < 8648; ++at)
        again[at] = record[at];
    EXPECT_EQ(again, record);

    // Channel names come from the device's own description.
    std::vector<char> names(PELKO_CHANNEL_NAMES_SIZE, 0);
    from = EventLog::size();
    ASSERT_EQ(Pelko_Client_GetChannelName(id(1), names.data()), 1);
    ASSERT_TRUE(waitForEvents(is(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_CHANNEL_NAMES, id(1)), 1, from));
    EXPECT_EQ(
        EventLog::find(is(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_CHANNEL_NAMES, id(1)), from)[0].p2, 1);
    EXPECT_STREQ(names.data(), "CAM01");
}

// ---- Alarms, drop-outs and removal ------------------------------------------------------------------

TEST_F(EndToEnd, AnAlarmRaisedOnADeviceReachesTheClient)
{
    const size_t from = EventLog::size();
    const int64_t before = world().deviceClock(2);
    world().raiseAlarm(2, 3, devsim::AlarmKind::Motion, 0);
    world().raiseAlarm(2, 3, devsim::AlarmKind::Motion, 1);
    const int64_t after = world().deviceClock(2);

    auto alarm = [&](const Event& e) { return e.kind == PELKO_EVENT_KIND_ALARM; };
    ASSERT_TRUE(waitForEvents(alarm, 2, from));
    const std::vector<Event> alarms = EventLog::find(alarm, from);
    ASSERT_EQ(alarms.size(), 2u);
    for (size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(alarms[n].code, 2) << "motion";
        EXPECT_EQ(alarms[n].device, id(1));
        EXPECT_EQ(alarms[n].p1, 3);
        EXPECT_GE(alarms[n].p2, before - 1) << "the device's clock, to the second";
        EXPECT_LE(alarms[n].p2, after + 1);
        EXPECT_EQ(alarms[n].d1, intptr_t(n)) << "starts, then stops";
    }
}

TEST_F(EndToEnd, ADeviceThatDropsOutIsSeenOfflineThenOnlineAndItsLiveViewResumes)
{
    // Device 3 fills windows 0-3; window 4 shows device 1 and must not notice.
    std::vector<Live> windows;
    for (int w = 0; w < 4; ++w)
        windows.push_back({w, 2, w, 1});
    openAndWatch(windows);
    openAndWatch({{4, 0, 0, 1}});

    size_t from = EventLog::size();
    world().setOnline(3, false);
    ASSERT_TRUE(waitForEvents(is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST, id(2)), 1, from))
        << "device lost";
    std::vector<Event> lost;
    ASSERT_TRUE(waitUntil([&] {
        lost = EventLog::find(is(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_LOST, id(2)), from);
        return lost.size() >= 4;
    }));
    std::set<int> lostWindows;
    for (const Event& e : lost) {
        EXPECT_EQ(e.p1, e.p2) << "window w showed channel w";
        EXPECT_EQ(e.p3, 1) << "the sub stream";
        lostWindows.insert(e.p2);
    }
    EXPECT_EQ(lostWindows, (std::set<int>{0, 1, 2, 3}));
    for (int w = 0; w < 4; ++w)
        EXPECT_TRUE(waitForEvents(
            [&](const Event& e) {
                return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, id(2))(e) && e.p2 == w;
            },
            1, from));
    EXPECT_TRUE(waitUntil([] { return world().stats(3).streams == 0; }));
    const uint64_t other = picturesDecoded(4);
    EXPECT_TRUE(waitUntil([&] { return picturesDecoded(4) >= other + 10; }, 20s));

    // Back on: the library logs it in again; the program reopens the lost windows, as the
    // client's live view does.
    from = EventLog::size();
    world().setOnline(3, true);
    ASSERT_TRUE(waitForEvents(
        [&](const Event& e) {
            return is(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, id(2))(e) && e.p2 == 1;
        },
        1, from, 30s))
        << "device back online";
    Pelko_DeviceInfo d{};
    ASSERT_EQ(Pelko_Client_GetDeviceInfo(id(2), &d), 1);
    EXPECT_GT(d.LoginHandle, 0);
    std::vector<uint64_t> stale;
    for (const Live& w : windows)
        stale.push_back(picturesDecoded(w.window));
    for (const Live& w : windows)
        ASSERT_EQ(Pelko_Client_StartPreview(id(2), w.window, w.channel, w.stream, 0), 1);
    for (const Live& w : windows) {
        SCOPED_TRACE(w.window);
        EXPECT_TRUE(waitForEvents(
            [&](const Event& e) {
                return is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, id(2))(e) &&
                       e.p2 == w.window && e.p3 == 0;
            },
            1, from, 20s));
        EXPECT_TRUE(
            waitUntil([&] { return picturesDecoded(w.window) >= stale[size_t(w.window)] + 10; }, 20s));
    }
    EXPECT_EQ(world().stats(3).streams, 4);
}

TEST_F(EndToEnd, ARemovedDeviceIsLoggedOutAndItsWindowsClose)
{
    std::vector<Live> windows;
    for (int w = 0; w < 4; ++w)
        windows.push_back({w, 3, w, 1});
    openAndWatch(windows);
    openAndWatch({{4, 0, 0, 1}});

    // Removal waits for the logout.
    ASSERT_EQ(Pelko_Client_RemoveDevice(id(3)), 1);
    Pelko_DeviceInfo d{};
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(id(3), &d), PELKO_CLIENT_ERROR_DEVICE_NOTEXIST);
    Pelko_DeviceInfo list[8];
    int count = 8;
    EXPECT_EQ(Pelko_Client_GetLocalDeviceList(0, list, &count), kManaged - 1);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(Pelko_Client_IsWindowPlaying(w), 0) << w;
    EXPECT_TRUE(waitUntil([] { return world().stats(4).streams == 0 && world().stats(4).sessions == 0; }))
        << "the device still sees " << world().stats(4).sessions << " sessions";

    // The rest carries on.
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(4), 1);
    const uint64_t other = picturesDecoded(4);
    EXPECT_TRUE(waitUntil([&] { return picturesDecoded(4) >= other + 10; }, 20s));
    EXPECT_EQ(world().stats(1).sessions, 1);
}

// ---- Shutdown -------------------------------------------------------------------------------------

TEST_F(EndToEnd, UnInitStopsEverythingAndNoEventFollows)
{
    std::vector<Live> windows;
    for (int w = 0; w < 16; ++w)
        windows.push_back({w, w / 4, w % 4, 1});
    openAndWatch(windows, 5);
    const QByteArray records = (m_appDir + QStringLiteral("/records-shutdown")).toLocal8Bit();
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(records)));
    const size_t from = EventLog::size();
    ASSERT_EQ(Pelko_Client_StartManualRecord(0, 0, records.constData()), 1);
    ASSERT_TRUE(waitUntil([&] { return bytesUnder(QString::fromLocal8Bit(records), "/1/") > 0; }));
    Pelko_RecordInfo manual{};
    manual.DeviceID = int32_t(id(0));
    manual.Source = 1;
    manual.RecordType = 4;
    manual.BeginTime = kRecordBegin + 100;
    manual.EndTime = kRecordBegin + 130;
    const std::vector<devsim::Recording> onDevice = world().recordings(1, 0);
    ASSERT_EQ(onDevice.size(), 2u);
    std::strncpy(manual.FileName, onDevice[1].fileName.c_str(), sizeof manual.FileName - 1);
    Pelko_Client_CreatePlayWindow(257, surface(257), 1);
    ASSERT_EQ(Pelko_Client_PlaybackByFile(257, &manual, 1, 0, nullptr, nullptr), 1);
    ASSERT_TRUE(waitForEvents(is(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_OPENED, id(0)), 1, from));

    EXPECT_EQ(Pelko_Client_UnInit(), 0);
    m_running = false;
    EventLog::markStopped();

    // Nothing of the library is left running on the devices.
    for (int n = 0; n < kManaged; ++n) {
        SCOPED_TRACE(kWorld[n].name);
        EXPECT_TRUE(waitUntil([&] {
            const devsim::DeviceStats s = world().stats(n + 1);
            return s.streams == 0 && s.playbacks == 0;
        })) << world().stats(n + 1).streams
            << " streams left";
    }
    // What the devices do now reaches nobody.
    for (int n = 0; n < kManaged; ++n)
        world().raiseAlarm(n + 1, 0, devsim::AlarmKind::Motion, 0);
    world().dropLink(2);
    world().setOnline(3, false);
    EXPECT_FALSE(waitUntil([] { return EventLog::afterStop() > 0; }, 1s))
        << EventLog::afterStop() << " events";
    EXPECT_EQ(Pelko_Client_UnInit(), 0) << "a second stop does nothing";
}

// ---- The same world from a program of its own ---------------------------------------------------------

// pelkoctl loads the library as the program does, in a process of its own, and prints every event
// as a line: what it prints after the library has stopped is what a program would have received.
TEST(EndToEndPelkoctl, AScriptedSessionEndsWithUnInitAndNothingAfterIt)
{
    const QString pelkoctl = QCoreApplication::applicationDirPath() + QStringLiteral("/pelkoctl");
    ASSERT_TRUE(QFileInfo(pelkoctl).isExecutable()) << "pelkoctl is built beside this program";
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pelko-e2e-ctl-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString worldFile = dir.path() + QStringLiteral("/world.json");
    QFile file(worldFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kWorldJson);
    file.close();

    // Two recorders online, a window on each, then the second one switched off.
    const QString script =
        QStringLiteral("init; userlogin admin plume 0; waitev 3 21 10000; "
                       "adddevicebyip 127.0.0.71 34567 admin lobby-pw 0 Lobby 0; waitev 1 3 20000; "
                       "adddevicebyip 127.0.0.72 34567 admin gate-pw 0 Gate 0; waitev 1 3 20000; "
                       "window 4; window 5; startpreview 1 4 1 1 0; startpreview 2 5 2 1 0; "
                       "waitev 3 7 20000; waitev 3 7 20000; devonline 2 0; waitev 1 4 20000; uninit");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(pelkoctl,
                  {QStringLiteral("--appdir"), dir.path(), QStringLiteral("--world"), worldFile, script});
    ASSERT_TRUE(process.waitForFinished(int(pelko::test::scaledDeadline(120s).count())));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const std::string all = lines.join(QLatin1Char('\n')).toStdString();

    EXPECT_TRUE(lines.filter(QStringLiteral("WAIT timeout")).isEmpty()) << all;
    EXPECT_TRUE(lines.contains(QStringLiteral("RET adddevicebyip 1"))) << all;
    EXPECT_TRUE(lines.contains(QStringLiteral("RET adddevicebyip 2"))) << all;
    // Pictures in both windows, then device 2 lost.
    EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^EV 3 7 4 352 288 "))).isEmpty()) << all;
    EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^EV 3 7 5 352 288 "))).isEmpty()) << all;
    EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^EV 1 4 2 "))).isEmpty()) << all;

    // The stop is the last word: no event line follows it.
    const int stopped = int(lines.lastIndexOf(QStringLiteral("RET uninit 0")));
    ASSERT_GE(stopped, 0) << all;
    for (int n = stopped + 1; n < lines.size(); ++n)
        EXPECT_FALSE(lines[n].startsWith(QStringLiteral("EV "))) << lines[n].toStdString();
}

} // namespace
