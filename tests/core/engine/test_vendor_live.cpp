// Devices of the other vendors through the whole library: ONVIF, Hikvision and Dahua devices of
// the world log in, report their channels and show live pictures decoded by their vendor's
// player; wrong passwords come back as API codes. The JCSDK connector, which nothing makes, is
// driven directly: its links, stream handles and a lost device link.
#include "tests/core/engine/test_monitor_fixture.h"

#include "core/connectors/JCConnect.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <mutex>

namespace monitortest {
namespace {

// Drives the library against simulated devices, from login to decoded pictures, recordings and
// lost links. Each test stores devices whose address and password match an entry here, acts on
// them through the API, and then polls events, player counters and the world's own counts, since
// results arrive later than the calls. The ids here are the world's: stats() and dropLink() take
// them, while the API takes the store ids returned by addDevices. The library tests cover worlds 1
// to 3; the JCSDK tests drive device 4 through its connector directly.
const char* const kWorld = R"({
  "settings": { "failDelayMs": 30, "lanSearchDelayMs": 20 },
  "devices": [
    { "id": 1, "name": "Onvif", "vendor": 1, "address": "127.0.0.101", "deviceType": 2, "analogChannels": 2,
      "alarmOutputs": 1, "cloudSerial": "onvif-e2e", "streams": { "main": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "onvif-pw" } ] },
    { "id": 2, "name": "Hik", "vendor": 2, "address": "127.0.0.102", "analogChannels": 4, "alarmInputs": 2,
      "streams": { "main": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "hik-pw" } ] },
    { "id": 3, "name": "Dahua", "vendor": 3, "address": "127.0.0.103", "analogChannels": 2, "alarmInputs": 1,
      "streams": { "main": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "dh-pw" } ] },
    { "id": 4, "name": "Jc", "vendor": 5, "address": "127.0.0.104", "analogChannels": 4,
      "cloudSerial": "jc-0004", "streams": { "main": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "jc-pw" } ] }
  ]
})";

// One row holds what a vendor's device must report after a good login and after a refused one. The
// two seeds of a row differ in the password only, so a failed login can be put down to nothing
// else.
struct VendorCase
{
    DeviceSeed seed;
    DeviceSeed wrongPassword;
    int family; // the player the pictures are decoded by
    int analog;
    int digital;
    int deviceType;
    int wrongPasswordResult;
};

// The order matters: row i belongs to world id i + 1, and the recording tests take row 2 as the
// Dahua device. The ONVIF row expects one analog channel although its world entry has two; the
// other rows match their world entries.
const VendorCase kVendors[] = {
    // A refused password reads the same for every vendor.
    {{"Onvif", "127.0.0.101", "onvif-pw", 1},
     {"Onvif", "127.0.0.101", "nope", 1},
     PELKO_PLAYER_FAMILY_DUNMO,
     1,
     0,
     2,
     PELKO_CLIENT_ERROR_INVALID_PASSWORD},
    {{"Hik", "127.0.0.102", "hik-pw", 2},
     {"Hik", "127.0.0.102", "nope", 2},
     PELKO_PLAYER_FAMILY_PLAYM4,
     4,
     0,
     0,
     PELKO_CLIENT_ERROR_INVALID_PASSWORD},
    {{"Dahua", "127.0.0.103", "dh-pw", 3},
     {"Dahua", "127.0.0.103", "nope", 3},
     PELKO_PLAYER_FAMILY_DHPLAY,
     2,
     0,
     0,
     PELKO_CLIENT_ERROR_INVALID_PASSWORD},
};

// SetUp loads kWorld for every case; the recording tests then load a smaller world over it before
// they start the library.
class VendorLive : public LiveViewFixture
{
protected:
    void SetUp() override
    {
        LiveViewFixture::SetUp();
        freshVendorConnectors();
        loadWorld(kWorld);
    }
    void TearDown() override
    {
        LiveViewFixture::TearDown();
        // ONVIF and Dahua connectors start afresh in the next case; Hikvision's lives on.
        releaseConnector(0, 1);
        releaseConnector(0, 3);
    }

    // Starts the library, logs the Dahua device of the recording world in and finds its two
    // recordings of channel 0.
    static std::vector<Pelko_RecordInfo> findDahuaRecordings();
    // Plays the recording back by file in window 256 until dhplay decodes it, then stops it.
    static void playsBackThroughDhplay(const Pelko_RecordInfo& record);
};

// The first loop leaves every window playing while the next vendor logs in, so at its end three
// different players decode side by side. Only then does the second loop close them one by one.
TEST_F(VendorLive, EachVendorLogsInReportsItsChannelsAndShowsLivePictures)
{
    std::vector<DeviceSeed> seeds;
    for (const VendorCase& v : kVendors)
        seeds.push_back(v.seed);
    const std::vector<int> ids = addDevices(seeds);
    start();
    bindWindows(0, 8);
    for (size_t i = 0; i < ids.size(); ++i) {
        const VendorCase& v = kVendors[i];
        const int id = ids[i];
        login(id);
        ASSERT_TRUE(waitUntil([&] { return online(id); })) << v.seed.name;
        const Pelko_DeviceInfo d = stored(id);
        EXPECT_EQ(d.LoginResult, 1) << v.seed.name;
        EXPECT_GT(d.LoginHandle, 0) << v.seed.name;
        EXPECT_EQ(d.AnalogChan, v.analog) << v.seed.name;
        EXPECT_EQ(d.DigitalChan, v.digital) << v.seed.name;
        EXPECT_EQ(d.DeviceType, v.deviceType) << v.seed.name;

        // Devices 0, 1 and 2 show in windows 2, 3 and 4, so a mix-up of device index and window
        // number would not go unnoticed.
        const int window = int(i) + 2;
        ASSERT_EQ(Pelko_Client_StartPreview(id, window, 0, 0, 0), 1) << v.seed.name;
        ASSERT_TRUE(waitOpened(window)) << v.seed.name;
        // The picture size is read only after several decoded pictures, when the player has seen
        // the stream's real dimensions.
        ASSERT_TRUE(waitUntil([&] { return decoded(v.family, window) >= 5; })) << v.seed.name;
        PelkoPlayerDiagnostics diag{};
        PelkoPlayer_GetDiagnostics(v.family, window, &diag);
        EXPECT_EQ(diag.width, 352) << v.seed.name;
        EXPECT_EQ(diag.height, 288) << v.seed.name;
    }
    // These fields differ too much between vendors for the table. The ONVIF entry lists one alarm
    // output and no alarm inputs, yet AlarmChan is 1; for the other two it equals alarmInputs, 2
    // and 1.
    EXPECT_STREQ(stored(ids[0]).CloudID, "onvif-e2e");
    EXPECT_EQ(stored(ids[0]).AlarmChan, 1);
    EXPECT_EQ(stored(ids[1]).AlarmChan, 2);
    EXPECT_EQ(stored(ids[2]).AlarmChan, 1);
    for (size_t i = 0; i < ids.size(); ++i) {
        const int window = int(i) + 2;
        ASSERT_EQ(Pelko_Client_StopPreviewByWnd(window), 1);
        ASSERT_TRUE(waitUntil([&] {
            return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, window).empty();
        }));
        EXPECT_FALSE(portOpen(window, kVendors[i].family));
    }
    // The closed event tells of the library's side only; the device's own stream count is polled
    // separately. A sum of 0 means that none of the three devices still serves a stream.
    EXPECT_TRUE(waitUntil(
        [] { return world().stats(1).streams + world().stats(2).streams + world().stats(3).streams == 0; }));
}

// All three devices are in the store with wrong passwords, and the event list is not cleared
// between logins. Hence each check filters by device id, or an earlier vendor's refusal would
// satisfy the wait for a later one.
TEST_F(VendorLive, WrongPasswordsComeBackAsApiCodes)
{
    std::vector<DeviceSeed> seeds;
    for (const VendorCase& v : kVendors)
        seeds.push_back(v.wrongPassword);
    const std::vector<int> ids = addDevices(seeds);
    start();
    for (size_t i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        login(id);
        ASSERT_TRUE(waitUntil([&] {
            for (const Event& e : Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN)) {
                if (e.device == id)
                    return true;
            }
            return false;
        })) << kVendors[i].seed.name;
        // Every login event collected so far for the device must carry the code, not just the one
        // that ended the wait. The same code must also be stored as its LoginResult.
        for (const Event& e : Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN)) {
            if (e.device == id) {
                EXPECT_EQ(e.p2, kVendors[i].wrongPasswordResult) << kVendors[i].seed.name;
            }
        }
        EXPECT_FALSE(online(id));
        EXPECT_EQ(stored(id).LoginResult, kVendors[i].wrongPasswordResult) << kVendors[i].seed.name;
    }
}

// ---- Dahua recordings through the library ----

// The record of every (1,12) event and the texts of download events, copied in the callback.
class RecordEvents
{
public:
    // An event as plain values. hasRecord tells a record that was delivered from the zeroed
    // default, which an event without data would leave behind.
    struct Seen
    {
        int kind = 0, code = 0, p1 = 0, p2 = 0, p3 = 0;
        bool hasRecord = false;
        Pelko_RecordInfo record{};
        std::string text2;
    };
    // Turns an event into a Seen before taking the lock, so a polling test is held up only for the
    // push. What d1 and d2 point to depends on kind and code, so each is read only for the one
    // pair where its type is known, and only if it is not null.
    static int onEvent(int kind, int code, long, int p1, int p2, void* d1, void* d2, int p3, void*)
    {
        Seen s;
        s.kind = kind;
        s.code = code;
        s.p1 = p1;
        s.p2 = p2;
        s.p3 = p3;
        if (kind == PELKO_EVENT_KIND_DEVICE && code == PELKO_EVENT_DEVICE_RECORD_FOUND && d1) {
            s.hasRecord = true;
            std::memcpy(&s.record, d1, sizeof s.record);
        }
        // For a download this text is the path of the written file, which the download test opens
        // to check its size.
        if (kind == PELKO_EVENT_KIND_WINDOW && code == PELKO_EVENT_FILE_DOWNLOAD_PROGRESS && d2)
            s.text2 = static_cast<const char*>(d2);
        std::lock_guard<std::mutex> lock(mutex());
        list().push_back(s);
        return 0;
    }
    // Returns a copy, so the caller can walk the result without the lock while further events are
    // being added.
    static std::vector<Seen> of(int kind, int code)
    {
        std::lock_guard<std::mutex> lock(mutex());
        std::vector<Seen> out;
        for (const Seen& s : list()) {
            if (s.kind == kind && s.code == code)
                out.push_back(s);
        }
        return out;
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(mutex());
        list().clear();
    }

private:
    // The mutex and the list are function statics because the callback is a static function
    // registered without a user pointer. They outlive a test case, so clear() has to run before
    // each new start.
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<Seen>& list()
    {
        static std::vector<Seen> l;
        return l;
    }
};

constexpr int64_t kRecordBase = 1709287200;
// The begin times are literals that must stay in step with kRecordBase: the first recording begins
// at the base and lasts 4 seconds, the second begins 100 seconds later and lasts 40. The device
// keeps id 3, so stats(3) and kVendors[2] still fit.
const char* const kDahuaRecordWorld = R"({"settings": {"downloadSpeed": 50},
    "devices": [{"id": 3, "name": "Dahua", "vendor": 3, "address": "127.0.0.103", "analogChannels": 2,
      "streams": {"main": "sub-352x288.h264"}, "users": [{"name": "admin", "password": "dh-pw"}],
      "recordings": [
        {"channel": 0, "type": "R", "begin": 1709287200, "end": 1709287204},
        {"channel": 0, "type": "M", "begin": 1709287300, "end": 1709287340}]}]})";

// Returns the records in the order their events came. Since it returns a value, it cannot use
// ASSERT macros; on a failed step it adds a failure and returns an empty list, and the callers
// stop at their size check.
std::vector<Pelko_RecordInfo> VendorLive::findDahuaRecordings()
{
    std::vector<Pelko_RecordInfo> found;
    const int id = addDevices({kVendors[2].seed})[0];
    RecordEvents::clear();
    // Init is called here directly to register RecordEvents, which keeps the whole record of an
    // event; playback and download need that record later.
    EXPECT_EQ(Pelko_Client_Init(0, &RecordEvents::onEvent, nullptr, 0), 0);
    login(id);
    if (!waitUntil([&] { return online(id); })) {
        ADD_FAILURE() << "the Dahua device did not log in";
        return found;
    }
    // The search spans an hour on either side of the base, so both recordings lie well inside it.
    // Each arrives in an event of its own, hence the wait for two.
    EXPECT_EQ(Pelko_Client_QueryDeviceRecord(id, 0, kRecordBase - 3600, kRecordBase + 3600, 0, 1), 0);
    if (!waitUntil([] {
            return RecordEvents::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND).size() >= 2;
        })) {
        ADD_FAILURE() << "the recordings were not found";
        return found;
    }
    for (const auto& s : RecordEvents::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND)) {
        EXPECT_TRUE(s.hasRecord);
        found.push_back(s.record);
    }
    return found;
}

// Needs a started library with the Dahua device logged in, as findDahuaRecordings leaves it. A
// failed ASSERT in here ends this helper only, not the test that called it.
void VendorLive::playsBackThroughDhplay(const Pelko_RecordInfo& record)
{
    constexpr int kWindow = 256;
    ASSERT_EQ(Pelko_Client_CreatePlayWindow(kWindow, PELKO_HWND(0x20000), 1), 0);
    EXPECT_EQ(Pelko_Client_PlaybackByFile(kWindow, &record, 1, 0, nullptr, nullptr), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !RecordEvents::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_OPENED).empty(); }, 10s));
    ASSERT_TRUE(waitUntil([] { return decoded(PELKO_PLAYER_FAMILY_DHPLAY, kWindow) > 5; }, 10s));
    // The device counts one playback while the window plays; after the stop the count falls with a
    // delay and is polled.
    EXPECT_EQ(world().stats(3).playbacks, 1);
    EXPECT_EQ(Pelko_Client_StopPlayback(kWindow), 1);
    EXPECT_TRUE(waitUntil([] { return world().stats(3).playbacks == 0; }));
}

TEST_F(VendorLive, DahuaRecordingsAreFoundDownloadedAndPlayedBack)
{
    constexpr int64_t kBase = kRecordBase;
    loadWorld(kDahuaRecordWorld);
    const std::vector<Pelko_RecordInfo> found = findDahuaRecordings();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].BeginTime, kBase);
    EXPECT_EQ(found[1].BeginTime, kBase + 100);
    // rfind with position 0 matches at the start of the string only, so this checks the prefix of
    // the name.
    EXPECT_EQ(std::string(found[0].FileName).rfind("/idea0/", 0), 0u) << found[0].FileName;

    // A download finds the file again from its name alone.
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    ASSERT_EQ(Pelko_Client_SetDownloadPath(downloads.path().toLocal8Bit().constData()), 1);
    EXPECT_EQ(Pelko_Client_StartDownloadRecordFile(&found[0], nullptr, nullptr), 1);
    ASSERT_TRUE(waitUntil(
        [] {
            // The download counts as finished once the newest progress event carries 1000 in p3;
            // earlier events hold lower progress.
            const auto p = RecordEvents::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS);
            return !p.empty() && p.back().p3 == 1000;
        },
        10s));
    EXPECT_GT(QFileInfo(QString::fromLocal8Bit(
                            RecordEvents::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS)
                                .back()
                                .text2.c_str()))
                  .size(),
              1024);

    // Playback of the second file decodes through dhplay in its window.
    playsBackThroughDhplay(found[1]);
}

// The test above plays back only after a download. Here playback is the first use of a found file,
// so it cannot lean on anything a download set up.
TEST_F(VendorLive, DahuaPlaybackByFileOpensWithoutADownloadBeforeIt)
{
    loadWorld(kDahuaRecordWorld);
    const std::vector<Pelko_RecordInfo> found = findDahuaRecordings();
    ASSERT_EQ(found.size(), 2u);
    playsBackThroughDhplay(found[1]);
}

// ---- JCSDK ----

struct Blocks
{
    std::mutex mutex;
    std::vector<int32_t> handles;
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handles.size();
    }
};

// Keeps just the stream handle of each block, enough to count blocks and to tell which stream they
// came from. The user pointer must be a Blocks that outlives the stream.
void onBlock(int32_t handle, int32_t, uint8_t*, int32_t, void* user)
{
    auto* b = static_cast<Blocks*>(user);
    std::lock_guard<std::mutex> lock(b->mutex);
    b->handles.push_back(handle);
}

TEST_F(VendorLive, JcsdkLinksStreamsAndALostDeviceLink)
{
    // A device that a JCSDK search found carries vendor 5, which has no connector: the login module
    // leaves this device to the test.
    const int id = addDevices({{"Jc", "127.0.0.104", "jc-pw", 5}})[0];
    start();
    JCConnect* jc = JCConnect::instance();
    ASSERT_TRUE(jc->sdkReady());
    EXPECT_EQ(getConnector(0, 5), nullptr); // no vendor id reaches it

    Pelko_DeviceInfo device = stored(id);
    Pelko_DeviceInfo working = device;
    const int32_t handle = jc->ConnectDevice(device, &working);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(jc->linkHandle(id * 100), handle);
    // The login module would normally store the handle. The connector finds the device by its
    // stored login handle when a channel is opened or closed, so the test has to write it first.
    ASSERT_TRUE(CDeviceInfoManager::instance()->updateLoginFields(id, [&](Pelko_DeviceInfo& fields) {
        fields.LoginHandle = handle;
        return false;
    }));
    CClientContext::instance()->setDeviceLoginState(id, 2);

    // Channel 0 rides the device's own link; channel 3 has a link of its own under key id x 100 + 3.
    Blocks zero, three;
    const int32_t s0 = jc->ConnectChanel(handle, 0, 0, 0, &onBlock, &zero);
    const int32_t s3 = jc->ConnectChanel(handle, 3, 0, 0, &onBlock, &three);
    // A stream handle is its link's handle plus 100000: a link 1 gives stream 100001. Channel 0
    // thus shows the device's handle, while channel 3 shows that of its own link.
    EXPECT_EQ(s0, handle + 100000);
    const int32_t link3 = jc->linkHandle(id * 100 + 3);
    ASSERT_GT(link3, 0);
    EXPECT_NE(link3, handle);
    EXPECT_EQ(s3, link3 + 100000);
    ASSERT_TRUE(waitUntil([&] { return zero.count() >= 2 && three.count() >= 2; }));
    {
        std::lock_guard<std::mutex> lock(three.mutex);
        EXPECT_EQ(three.handles.front(), s3);
    }
    EXPECT_EQ(jc->ConnectChanel(handle + 50, 1, 0, 0, &onBlock, &three), 0); // no device has that login

    // A lost link of channel 3 only drops its stream entry.
    ISocketInterFace::StreamEntry entry;
    // The argument is one less than the link handle, so link 2 is reported lost as 1.
    // findStreamCallback then gives -1 for the dropped entry and 0 for one still present.
    jc->DeviceLinkLost(link3 - 1);
    EXPECT_EQ(jc->findStreamCallback(s3, &entry), -1);
    EXPECT_EQ(jc->findStreamCallback(s0, &entry), 0);
    EXPECT_EQ(loginState(id), 2);

    // The device goes away: its own link's event 6 marks it disconnected.
    world().dropLink(4);
    ASSERT_TRUE(waitUntil([&] { return loginState(id) == 3; }));
    EXPECT_EQ(jc->findStreamCallback(s0, &entry), -1);

    // Closing a channel finds it by the device's login handle; the link itself stays.
    EXPECT_TRUE(jc->DisconnectChanel(s3, handle, 3));
    EXPECT_FALSE(jc->DisconnectChanel(s3, handle, 2));
    EXPECT_FALSE(jc->DisconnectChanel(s3, handle + 50, 3));
    EXPECT_TRUE(jc->DisconnectDevice(handle));
    // The channel's link is separate from the device's and has to be ended on its own.
    EXPECT_TRUE(jc->DisconnectDevice(link3));
}

// Works on the connector alone, without starting the library or storing a device. The ID set by
// hand still determines the link key: 12 x 100 + 0 = 1200.
TEST_F(VendorLive, JcsdkLoginsByCloudIdAndLanSearch)
{
    JCConnect* jc = JCConnect::instance();
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    device.ID = 12;
    device.LoginType = 2;
    pelko::copyToField(device.CloudID, "jc-0004");
    pelko::copyToField(device.Password, "jc-pw");
    Pelko_DeviceInfo working = device;
    const int32_t handle = jc->ConnectDevice(device, &working);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(jc->linkHandle(1200), handle);
    device.LoginType = 4; // no other way in
    EXPECT_EQ(jc->ConnectDevice(device, &working), 0);
    pelko::copyToField(device.Password, "wrong");
    // The login type goes back to 2 so that the wrong password is the only reason left for the
    // refusal.
    device.LoginType = 2;
    EXPECT_EQ(jc->ConnectDevice(device, &working), 0);
    EXPECT_TRUE(jc->DisconnectDevice(handle));

    Pelko_LanDeviceInfo found[4];
    // The array is filled with a non-zero pattern so that a field the search leaves unwritten
    // shows up in the checks below.
    std::memset(found, 0x7f, sizeof found);
    // Goes in as the room in the array and comes back as the number found: 1, the only vendor 5
    // device in the world.
    int32_t count = 4;
    ASSERT_TRUE(jc->SearchDevice(found, 4, &count, 1000));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(found[0].Vendor, 5);
    EXPECT_EQ(found[0].DeviceType, 0);
    EXPECT_STREQ(found[0].MAC, "00:00:00:00:00:00");
    EXPECT_STREQ(found[0].Name, "Jc");
    EXPECT_STREQ(found[0].Address, "127.0.0.104");
    EXPECT_EQ(found[0].Port, 34567);
    EXPECT_STREQ(found[0].Serial, "jc-0004");
    EXPECT_EQ(found[0].NetValue1, 0); // zeroed first
    EXPECT_EQ(jc->QueryRecordFiles(RecordQuery{}, nullptr, nullptr), 0);
}

} // namespace
} // namespace monitortest
