// The connectors of vendors 1-3 against their SDK stand-ins and a simulated world: logins and
// what they report, error mapping, channel numbering, streams, PTZ command numbers, record file
// names, time and LAN search.
#include "tests/core/connectors/connector_fixture.h"
#include "tests/support/LocalZone.h"

#include "core/base/LanSearchRecords.h"
#include "platform/calendar/LocalCalendar.h"
#include "platform/dhnet/DhNetSdk.h"
#include "platform/hcnet/HCNetSDK.h"
#include "platform/onvif/OnvifClient.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <mutex>
#include <vector>

using namespace connectors::test;
using devsim::World;
using pelko::test::waitUntil;

namespace {

// Vendor 1: a PTZ camera reporting four channels, a recorder, and a camera without serial.
// Vendor 2: a four-channel DVR whose channel 1 streams H.265, and a one-channel camera.
// Vendor 3: a two-channel NVR with recordings, its sub stream H.265, and a one-channel camera.
const char* const kWorld = R"({
  "settings": { "failDelayMs": 20, "lanSearchDelayMs": 20, "downloadSpeed": 200 },
  "devices": [
    { "id": 1, "name": "Dome", "vendor": 1, "address": "127.0.0.41", "port": 8080, "deviceType": 2,
      "cloudSerial": "onvif-dome-01", "mac": "00:12:34:00:01:01", "analogChannels": 4, "alarmOutputs": 2,
      "streams": { "main": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "onvif-pw" }, { "name": "locked", "password": "x", "locked": true } ] },
    { "id": 2, "name": "Recorder", "vendor": 1, "address": "127.0.0.42", "port": 8080, "deviceType": 3,
      "cloudSerial": "onvif-nvr-02", "mac": "00:12:34:00:01:02", "analogChannels": 3, "digitalChannels": 5,
      "alarmOutputs": 1, "users": [ { "name": "admin", "password": "nvr-pw" } ] },
    { "id": 3, "name": "NoSerial", "vendor": 1, "address": "127.0.0.43", "port": 80, "mac": "00:12:34:00:01:03",
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 11, "name": "HikDvr", "vendor": 2, "address": "127.0.0.51", "port": 8000, "analogChannels": 4,
      "alarmInputs": 6, "alarmOutputs": 1, "streams": { "main": "sub-352x288.h264", "sub": "sub-352x288.h264" },
      "channels": [ { }, { "main": "sub-352x288.h265" } ],
      "users": [ { "name": "admin", "password": "hik-pw" } ] },
    { "id": 12, "name": "HikCam", "vendor": 2, "address": "127.0.0.52", "port": 8000, "analogChannels": 1,
      "users": [ { "name": "admin", "password": "cam-pw" } ] },
    { "id": 21, "name": "DahuaNvr", "vendor": 3, "address": "127.0.0.61", "port": 37777, "analogChannels": 2,
      "alarmInputs": 3, "mac": "00:12:34:00:03:01",
      "streams": { "main": "sub-352x288.h264", "sub": "sub-352x288.h265" },
      "recordings": [
        { "channel": 1, "type": "R", "begin": "2024-03-01T09:20:00", "end": "2024-03-01T09:20:04" },
        { "channel": 1, "type": "M", "begin": "2024-03-01T09:30:00", "end": "2024-03-01T09:30:04" } ],
      "users": [ { "name": "admin", "password": "dh-pw" } ] },
    { "id": 22, "name": "DahuaCam", "vendor": 3, "address": "127.0.0.62", "port": 37777, "analogChannels": 1,
      "mac": "00:12:34:00:03:02-0123456789abcdefghijkl",
      "users": [ { "name": "admin", "password": "" } ] }
  ]
})";

// What one stream delivered. The three vectors grow together under the mutex, so one index names
// the same block in each. The callback fills them while the test polls, so reads during a stream
// need the lock too.
struct Blocks
{
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> data;
    std::vector<int32_t> handles;
    std::vector<int32_t> types;
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return data.size();
    }
};

// The user pointer must be a Blocks that outlives the stream. The bytes are copied, so the test
// does not depend on the sender's buffer after the return.
void onBlock(int32_t handle, int32_t type, uint8_t* data, int32_t size, void* user)
{
    auto* b = static_cast<Blocks*>(user);
    std::lock_guard<std::mutex> lock(b->mutex);
    b->data.emplace_back(data, data + size);
    b->handles.push_back(handle);
    b->types.push_back(type);
}

// Which parameter set the blocks of a stream carried first: 265 for an H.265 VPS, 264 for an
// H.264 SPS, 0 while neither has come (a stream may begin between key frames).
int codecOf(Blocks& blocks)
{
    // Held for the whole scan, because a block arriving meanwhile could reallocate the vector
    // being walked.
    std::lock_guard<std::mutex> lock(blocks.mutex);
    for (const std::vector<uint8_t>& b : blocks.data) {
        // Five bytes are needed: a three-byte start code and two of header. Adding to i, rather
        // than subtracting from the size, keeps blocks shorter than five bytes from wrapping
        // around. A parameter set split over two blocks is not found.
        for (size_t i = 0; i + 4 < b.size(); ++i) {
            // A four-byte start code, 00 00 00 01, matches too, from its second byte.
            if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1)
                continue;
            // The H.265 type is in bits 1 to 6 of the first byte: 0x40 >> 1 is 32, the VPS. The
            // 0x01 after it means layer 0 and the lowest temporal level.
            if (b[i + 3] == 0x40 && b[i + 4] == 0x01)
                return 265;
            // The mask drops the two reference bits, so 0x67, 0x47 and 0x27 all give 0x07. The VPS
            // byte 0x40 gives 0 and cannot be taken for an SPS.
            if ((b[i + 3] & 0x9f) == 0x07) // forbidden bit 0, any reference level, type 7
                return 264;
        }
    }
    return 0;
}

// World is a single shared object, so it is loaded before each test and reset after it. Tests that
// expect exact handles or counters, such as a first login numbered 1, rely on this fresh start.
class VendorConnectors : public ::testing::Test
{
protected:
    void SetUp() override { loadWorld(kWorld); }
    void TearDown() override { World::instance().reset(); }

    // The port is set separately because deviceRecord() takes none. The ports must match kWorld,
    // where they differ by vendor and even between two ONVIF devices.
    static Pelko_DeviceInfo record(const char* address, const char* password, int port, int loginType = 0,
                                   const char* user = "admin")
    {
        Pelko_DeviceInfo d = deviceRecord(address, user, password, loginType);
        d.Port = port;
        return d;
    }
    // The working record starts as a copy of the request, so whatever it held before the call is
    // overwritten. After the call it holds what the connector reported; the return value is the
    // connector's own answer, whose meaning on failure differs by vendor.
    static int32_t login(ISocketInterFace* c, const Pelko_DeviceInfo& d, Pelko_DeviceInfo* working)
    {
        *working = d;
        return c->ConnectDevice(d, working);
    }
    static World& world() { return World::instance(); }
};

// ---- Hikvision ----

TEST_F(VendorConnectors, HikvisionLoginNumbersUsersFromOneAndReportsTheDevice)
{
    ISocketInterFace* hik = getConnector(0, 2);
    Pelko_DeviceInfo w;
    const int32_t dvr = login(hik, record("127.0.0.51", "hik-pw", 8000), &w);
    // The connector's handles start at 1, which leaves 0 free to mean a failed login.
    ASSERT_EQ(dvr, 1); // Hikvision's first user, 0
    EXPECT_EQ(w.LoginResult, 1);
    EXPECT_EQ(w.AnalogChan, 4);
    EXPECT_EQ(w.DigitalChan, 0);
    EXPECT_EQ(w.DeviceType, 0);
    EXPECT_EQ(w.AlarmChan, 6); // the alarm input count

    Pelko_DeviceInfo cam;
    const int32_t camHandle =
        login(hik, record("localhost", "cam-pw", 8000), &cam); // a host name resolves first
    EXPECT_EQ(camHandle, 0); // localhost is 127.0.0.1: no vendor-2 device there
    // The refused localhost login used up no number, so this one gets 2.
    const int32_t one = login(hik, record("127.0.0.52", "cam-pw", 8000), &cam);
    ASSERT_EQ(one, 2);
    // kWorld sets no deviceType for either Hikvision device. The one-channel camera reports 2, the
    // four-channel recorder above 0.
    EXPECT_EQ(cam.DeviceType, 2);
    EXPECT_EQ(cam.AnalogChan, 1);

    // Handle 1 logs Hikvision's user 0 out; its number is free again.
    EXPECT_TRUE(hik->DisconnectDevice(dvr));
    // The counters are asked for by the device's id in kWorld, here 11, not by the login handle.
    EXPECT_EQ(world().stats(11).sessions, 0);
    // The handle ended with the first logout, so a second one is refused.
    EXPECT_FALSE(hik->DisconnectDevice(dvr));
    // The lowest free number is given again, although 2 is still in use.
    EXPECT_EQ(login(hik, record("127.0.0.51", "hik-pw", 8000), &w), 1);
    EXPECT_TRUE(hik->DisconnectDevice(1));
    EXPECT_TRUE(hik->DisconnectDevice(one));
}

TEST_F(VendorConnectors, HikvisionLoginFailuresMapToApiCodes)
{
    ISocketInterFace* hik = getConnector(0, 2);
    world().setReachable(12, false);
    // The injected error answers the next login on device 11 and is then used up, so the case that
    // expects it has to stay first in the table.
    world().failNextCall(11, HCNET_ERR_NO_RIGHT, devsim::Op::Login);
    const struct
    {
        const char* address;
        const char* user;
        const char* password;
        int expected;
    } cases[] = {
        {"127.0.0.51", "admin", "hik-pw", PELKO_CLIENT_ERROR_NO_POWER}, // the injected refusal
        {"127.0.0.51", "admin", "wrong", PELKO_CLIENT_ERROR_INVALID_PASSWORD},
        {"127.0.0.51", "nobody", "hik-pw", PELKO_CLIENT_ERROR_USER_NOTEXIST},
        {"127.0.0.52", "admin", "cam-pw", PELKO_CLIENT_ERROR_CONNECT_SERVER},
    };
    for (const auto& c : cases) {
        Pelko_DeviceInfo w;
        // A failed Hikvision login returns 0 and leaves the reason in LoginResult. Dahua differs:
        // there the return value is the code itself.
        EXPECT_EQ(login(hik, record(c.address, c.password, 8000, 0, c.user), &w), 0) << c.user << c.password;
        EXPECT_EQ(w.LoginResult, c.expected) << c.address << " " << c.user << " " << c.password;
    }
}

TEST_F(VendorConnectors, HikvisionChannelsCountFromOneAndStreamsRouteByHandlePlusOne)
{
    ISocketInterFace* hik = getConnector(0, 2);
    Pelko_DeviceInfo w;
    const int32_t handle = login(hik, record("127.0.0.51", "hik-pw", 8000), &w);
    ASSERT_GT(handle, 0);

    // Each stream has its own Blocks, so data delivered to the wrong caller would show as the
    // wrong codec.
    Blocks zero, one;
    const int32_t s0 = hik->ConnectChanel(handle, 0, 0, 0, &onBlock, &zero);
    const int32_t s1 = hik->ConnectChanel(handle, 1, 0, 0, &onBlock, &one);
    // Streams are numbered apart from logins: the login and the first stream are both 1 here.
    ASSERT_EQ(s0, 1); // Hikvision's first play, 0
    ASSERT_EQ(s1, 2);
    // Both codecs are awaited, not just a first block, because a stream may begin between key
    // frames and show no parameter set at first.
    ASSERT_TRUE(waitUntil([&] { return codecOf(zero) != 0 && codecOf(one) != 0; }));
    // System channel 1 is the device's second channel, the one that streams H.265.
    EXPECT_EQ(codecOf(one), 265);
    EXPECT_EQ(codecOf(zero), 264);
    {
        std::lock_guard<std::mutex> lock(one.mutex);
        // The callback gets the same number that ConnectChanel returned, not the SDK's own, which
        // is one lower. A caller can therefore match blocks to streams.
        EXPECT_EQ(one.handles.front(), s1);
        EXPECT_EQ(one.types.front(), HCNET_DATA_STREAM);
    }
    // The last channel is 3; channel 4 is beyond the device, refused with 0 and never -1.
    Blocks last;
    // The third argument selects the stream: 1 is the sub stream, so this also shows that the sub
    // stream opens.
    const int32_t s3 = hik->ConnectChanel(handle, 3, 1, 0, &onBlock, &last);
    EXPECT_GT(s3, 0);
    EXPECT_EQ(hik->ConnectChanel(handle, 4, 0, 0, &onBlock, &last), 0);
    // No login has this number, so the stream is refused just like a channel out of range.
    EXPECT_EQ(hik->ConnectChanel(handle + 5, 0, 0, 0, &onBlock, &last), 0);

    // Key frames: channel 0 of the system on both streams.
    EXPECT_EQ(hik->MakeKeyFrame(handle, 0, 0), 1);
    EXPECT_EQ(hik->MakeKeyFrame(handle, 0, 1), 1);
    EXPECT_EQ(hik->MakeKeyFrame(handle, 4, 0), 0);
    // Two, not three: the request for channel 4 was refused and did not count at the device.
    EXPECT_EQ(world().stats(11).keyFrameRequests, 2);

    EXPECT_TRUE(hik->DisconnectChanel(s0, 0, 0));
    ISocketInterFace::StreamEntry entry;
    // -1 means that no entry is left for the stream. Stopping it must remove its callback, or a
    // later stream given the same number could reach the old user pointer.
    EXPECT_EQ(hik->findStreamCallback(s0, &entry), -1);
    EXPECT_FALSE(hik->DisconnectChanel(s0, 0, 0));
    EXPECT_TRUE(hik->DisconnectChanel(s1, 0, 0));
    EXPECT_TRUE(hik->DisconnectChanel(s3, 0, 0));
    // The refused attempts left no stream behind either. The streams are stopped before the logout
    // and before the Blocks they write to go away.
    EXPECT_EQ(world().stats(11).streams, 0);
    EXPECT_TRUE(hik->DisconnectDevice(handle));
}

// No login is made first, so handle 1 stands for nothing and the answers cannot depend on a
// session. The form of a refusal varies by method: the not-supported code, false, 0, or -1 for a
// download by time. Callers must test for the one that belongs to the method.
TEST_F(VendorConnectors, HikvisionAnswersWhatItDoesNotSupport)
{
    ISocketInterFace* hik = getConnector(0, 2);
    const int32_t ns = PELKO_CLIENT_ERROR_NOT_SUPPORTED;
    int32_t got = 0;
    PtzParams ptz{1, 0, 0, 0};
    RecordQuery query{};
    int32_t count = 4;
    Pelko_LanDeviceInfo found[4];
    EXPECT_EQ(hik->GetDevConfig(1, 0, 1, -1, &got, 4, &got, 0), ns);
    EXPECT_EQ(hik->SetDevConfig(1, 0, 1, -1, &got, 4, 0), ns);
    EXPECT_EQ(hik->PtzControl(1, 0, 0, &ptz, nullptr, 0, 0), 0);
    EXPECT_EQ(hik->StartTalk(1, nullptr, nullptr, nullptr), ns);
    EXPECT_FALSE(hik->SendTalkData(1, "x", 1));
    EXPECT_EQ(hik->QueryRecordFiles(query, nullptr, nullptr), ns);
    EXPECT_EQ(hik->DownLoadByTime(1, 0, 0, 10, nullptr, "/tmp", nullptr, 0, nullptr), -1);
    EXPECT_FALSE(hik->SearchDevice(found, 4, &count, 100));
    EXPECT_EQ(hik->ModifyIPWithoutLogin(nullptr), ns);
    EXPECT_FALSE(hik->SubscribeAlarm(1, 1));
    EXPECT_EQ(hik->SyncDeviceTime(1), 0);
}

// ---- Dahua ----

TEST_F(VendorConnectors, DahuaLoginHandleOneIsALogin)
{
    ISocketInterFace* dh = getConnector(0, 3);
    Pelko_DeviceInfo w;
    w.CloudID[0] = 'k';
    const int32_t handle = login(dh, record("127.0.0.61", "dh-pw", 37777), &w);
    // The handle 1 equals the success code 1, so the value alone does not tell them apart. A
    // return of 1 from this connector has to be treated as a handle that needs a logout.
    ASSERT_EQ(handle, 1); // Dahua numbers its first login 1
    EXPECT_EQ(w.LoginResult, 1);
    EXPECT_EQ(w.AnalogChan, 2);
    EXPECT_EQ(w.DigitalChan, 0);
    EXPECT_EQ(w.DeviceType, 0);
    EXPECT_EQ(w.AlarmChan, 3);
    EXPECT_EQ(world().stats(21).timeSets, 1); // the clock is set at login

    Pelko_DeviceInfo cam;
    // The empty password is right here: kWorld gives this camera's admin an empty one.
    const int32_t two = login(dh, record("127.0.0.62", "", 37777), &cam);
    EXPECT_EQ(two, 2);
    EXPECT_EQ(cam.DeviceType, 2);
    EXPECT_TRUE(dh->DisconnectDevice(two));
    EXPECT_TRUE(dh->DisconnectDevice(handle));
    EXPECT_FALSE(dh->DisconnectDevice(handle));
}

TEST_F(VendorConnectors, DahuaLoginFailuresMapToApiCodes)
{
    ISocketInterFace* dh = getConnector(0, 3);
    // Injected errors queue up and are used in order, one for each login, so the first two cases
    // below must stay first and in this order. The table maps 104 to -27.
    world().failNextCall(21, DHNET_ERROR(104), devsim::Op::Login);
    // This code maps to 1, which as a login result would read as success and as handle 1. The
    // connector has to give the unknown error instead.
    world().failNextCall(21, DHNET_ERROR(1), devsim::Op::Login);
    const struct
    {
        const char* user;
        const char* password;
        int loginType;
        int expected;
    } cases[] = {
        {"admin", "dh-pw", 0, PELKO_CLIENT_ERROR_USER_LOCKED}, // injected
        {"admin", "dh-pw", 0, PELKO_CLIENT_ERROR_UNKNOWN},     // a code that maps to success still fails
        {"admin", "wrong", 0, PELKO_CLIENT_ERROR_INVALID_PASSWORD},
        {"nobody", "dh-pw", 0, PELKO_CLIENT_ERROR_USER_NOTEXIST},
        {"admin", "dh-pw", 2, PELKO_CLIENT_ERROR_NOT_SUPPORTED}, // no cloud logins
    };
    for (const auto& c : cases) {
        Pelko_DeviceInfo w;
        const int32_t result = login(dh, record("127.0.0.61", c.password, 37777, c.loginType, c.user), &w);
        // Dahua returns the API code itself on failure and stores the same code in LoginResult.
        // Both are checked, since callers may read either.
        EXPECT_EQ(result, c.expected) << c.user << " " << c.password;
        EXPECT_EQ(w.LoginResult, c.expected) << c.user << " " << c.password;
    }
    // The cloud login asked the device nothing.
    EXPECT_EQ(world().stats(21).failedLogins, 4);
    EXPECT_EQ(world().stats(21).logins, 0);
}

TEST_F(VendorConnectors, DahuaRecordFileNamesRoundTrip)
{
    DhRecordFile f{};
    f.channel = 2;
    f.begin = DhTime{2016, 5, 4, 9, 20, 30};
    f.end = DhTime{2016, 5, 4, 9, 25, 0};
    f.driveNo = 1;
    // The name holds the cluster in hex: 6699 is 0x1a2b. The drive number stands before it in the
    // same bracket, and the channel is padded to three digits.
    f.startCluster = 6699;
    const std::string name = CDHConnect::recordFileName(f);
    EXPECT_EQ(name, "/idea0/2016-05-04/002/09.20.30-09.25.00[1 1a2b][0 0][0].h264");

    DhRecordFile back{};
    ASSERT_TRUE(CDHConnect::parseRecordFileName(name.c_str(), &back));
    // The whole structures are compared, so fields that the name does not carry must come back as
    // zero, as they are in f.
    EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);

    // A file that ends after midnight is read back on its begin date.
    f.end = DhTime{2016, 5, 5, 0, 0, 10};
    f.recordType = 2;
    f.importance = 0xa;
    f.hint = 0xff;
    ASSERT_TRUE(CDHConnect::parseRecordFileName(CDHConnect::recordFileName(f).c_str(), &back));
    EXPECT_EQ(back.end.day, 4);
    EXPECT_EQ(back.end.second, 10);
    EXPECT_EQ(back.recordType, 2);
    EXPECT_EQ(back.importance, 0xa);
    EXPECT_EQ(back.hint, 0xff);

    // In turn: no name at all, a name without its brackets, one of another form, and one that is
    // right except for a negative channel.
    for (const char* bad : {"", "/idea0/2016-05-04/002/09.20.30-09.25.00.h264", "ch01/a[R].h264",
                            "/idea0/2016-05-04/-02/09.20.30-09.25.00[1 1a2b][0 0][0].h264"})
        EXPECT_FALSE(CDHConnect::parseRecordFileName(bad, &back)) << bad;
}

// Results of record searches. Counts has one number for each callback, while entries is one flat
// list over the callbacks.
struct Reports
{
    std::mutex mutex;
    std::vector<int32_t> counts;
    std::vector<RecordFileEntry> entries;
};

void onRecords(int32_t, const RecordFileEntry* entries, int32_t count, void* user)
{
    auto* r = static_cast<Reports*>(user);
    std::lock_guard<std::mutex> lock(r->mutex);
    r->counts.push_back(count);
    // Reports with a count of zero or below still come with one entry, which carries the channel.
    // One is therefore read even then: counts of 0 and -1 leave two entries. A connector must not
    // pass a null pointer with such a count.
    for (int32_t i = 0; i < std::max(count, 1); ++i)
        r->entries.push_back(entries[i]);
}

// The positions a download reported. A last value of -1 marks its end, so ended() looks at the
// latest value only, once there is one.
struct Progress
{
    std::mutex mutex;
    std::vector<int32_t> current;
    bool ended()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !current.empty() && current.back() == -1;
    }
};

void onPosition(int32_t, int32_t, int32_t current, void* user)
{
    auto* p = static_cast<Progress*>(user);
    std::lock_guard<std::mutex> lock(p->mutex);
    p->current.push_back(current);
}

TEST_F(VendorConnectors, DahuaFindsDownloadsAndPlaysRecordFiles)
{
    ISocketInterFace* dh = getConnector(0, 3);
    Pelko_DeviceInfo w;
    const int32_t handle = login(dh, record("127.0.0.61", "dh-pw", 37777), &w);
    ASSERT_GT(handle, 0);

    RecordQuery query{};
    query.at(RecordQuery::kLoginHandle) = handle;
    // No device in kWorld has the id 7, so it is the login handle that leads to the recorder.
    query.at(RecordQuery::kDeviceId) = 7;
    query.at(RecordQuery::kChannel) = 1;
    // The query takes seconds since the epoch, made from local time like the times in the file
    // names. The span runs from midnight to midnight and holds both recordings of the day.
    query.at(RecordQuery::kBegin) = int32_t(pelko::calendar::localToSeconds(2024, 3, 1, 0, 0, 0));
    query.at(RecordQuery::kEnd) = int32_t(pelko::calendar::localToSeconds(2024, 3, 2, 0, 0, 0));
    query.at(RecordQuery::kMaxFiles) = 512;
    Reports found;
    EXPECT_EQ(dh->QueryRecordFiles(query, &onRecords, &found), 1);
    // Both files come in one report: a single 2, not two reports of 1.
    ASSERT_EQ(found.counts, (std::vector<int32_t>{2}));
    // The reference stays valid because found is given to no later search, which could make its
    // vector grow and move.
    const RecordFileEntry& first = found.entries[0];
    EXPECT_EQ(first.channel, 1);
    EXPECT_STREQ(first.fileName, "/idea0/2024-03-01/001/09.20.00-09.20.04[1 0][0 0][0].h264");
    // Apart from the times, the two names differ in the cluster, 0 and 1, and in the record type:
    // 0 for the recording marked R and 2 for the one marked M.
    EXPECT_STREQ(found.entries[1].fileName, "/idea0/2024-03-01/001/09.30.00-09.30.04[1 1][2 0][0].h264");
    EXPECT_EQ(first.begin.hour, 9);
    EXPECT_EQ(first.begin.minute, 20);
    EXPECT_EQ(first.end.second, 4);
    EXPECT_EQ(first.recordType, 0);

    // Nothing in the span, and a failing search: one report each, with only the channel.
    query.at(RecordQuery::kBegin) = int32_t(pelko::calendar::localToSeconds(2023, 1, 1, 0, 0, 0));
    query.at(RecordQuery::kEnd) = int32_t(pelko::calendar::localToSeconds(2023, 1, 2, 0, 0, 0));
    Reports none;
    EXPECT_EQ(dh->QueryRecordFiles(query, &onRecords, &none), 1);
    // No login has this number, which makes the search itself fail.
    query.at(RecordQuery::kLoginHandle) = handle + 9;
    EXPECT_EQ(dh->QueryRecordFiles(query, &onRecords, &none), 1);
    // Both calls returned 1, so only the count tells an empty span, 0, from a failed search, -1.
    ASSERT_EQ(none.counts, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(none.entries[1].channel, 1);

    // The second file downloads by its name alone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordFileInfo file;
    file.Channel = 1;
    std::strcpy(file.FilePath, found.entries[1].fileName);
    file.FileSize = found.entries[1].size;
    // Kept in a variable because constData() points into it. A temporary would be gone before the
    // second download and the size check use the path.
    const QByteArray path = dir.filePath("dh.h264").toLocal8Bit();
    Progress download;
    const int32_t d = dh->DownLoadByRecordFile(handle, 1, &file, path.constData(), &onPosition, &download);
    ASSERT_GT(d, 0);
    // The file is measured only after the download reports its end, as it is written while the
    // test runs on.
    ASSERT_TRUE(waitUntil([&] { return download.ended(); }));
    EXPECT_GT(QFileInfo(QString::fromLocal8Bit(path)).size(), 0);
    // A finished download still has its handle, and stopping it succeeds. Handle 0 is refused, as
    // it is what a failed start returns.
    EXPECT_TRUE(dh->StopDownLoad(d, 0, 0));
    EXPECT_FALSE(dh->StopDownLoad(0, 0, 0));
    // Only the cluster changed, from 1 to 0. The name still parses and its times are right, but it
    // belongs to no recording, so the start gives 0.
    std::strcpy(file.FilePath, "/idea0/2024-03-01/001/09.30.00-09.30.04[1 0][2 0][0].h264"); // not that file
    EXPECT_EQ(dh->DownLoadByRecordFile(handle, 1, &file, path.constData(), &onPosition, &download), 0);

    // Playing a file plays its time span.
    file.StartTime = int32_t(pelko::calendar::localToSeconds(2024, 3, 1, 9, 20, 0));
    file.EndTime = file.StartTime + 4;
    Blocks blocks; // one user value serves both callbacks: no position callback here
    const int32_t p = dh->PlayBackByRecordFile(handle, 1, &file, nullptr, &onBlock, &blocks, 0);
    ASSERT_GT(p, 0);
    // Several blocks are awaited so that playback is known to be running before it is paused and
    // moved.
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= 3; }));
    EXPECT_TRUE(dh->PausePlayBack(p, 0, 0, 1));
    EXPECT_TRUE(dh->SeekPlayBack(p, 2, 0));
    EXPECT_TRUE(dh->StopPlayBack(p, 0, 0));
    EXPECT_FALSE(dh->StopPlayBack(0, 0, 0));
    // Without a file record there is no span to play, and the answer is 0 rather than a crash.
    EXPECT_EQ(dh->PlayBackByRecordFile(handle, 1, nullptr, nullptr, &onBlock, &blocks, 0), 0);
    EXPECT_TRUE(dh->DisconnectDevice(handle));
}

TEST_F(VendorConnectors, DahuaStreamsGoStraightToTheCaller)
{
    ISocketInterFace* dh = getConnector(0, 3);
    Pelko_DeviceInfo w;
    const int32_t handle = login(dh, record("127.0.0.61", "dh-pw", 37777), &w);
    ASSERT_GT(handle, 0);
    Blocks main, sub;
    // In kWorld this recorder's main stream is H.264 and its sub stream H.265, so the codec shows
    // which stream was opened.
    const int32_t m = dh->ConnectChanel(handle, 0, 0, 0, &onBlock, &main);
    const int32_t s = dh->ConnectChanel(handle, 1, 1, 0, &onBlock, &sub); // stream kind 3, the H.265 clip
    ASSERT_GT(m, 0);
    ASSERT_GT(s, 0);
    ASSERT_TRUE(waitUntil([&] { return codecOf(main) != 0 && codecOf(sub) != 0; }));
    EXPECT_EQ(codecOf(sub), 265);
    EXPECT_EQ(codecOf(main), 264);
    {
        std::lock_guard<std::mutex> lock(sub.mutex);
        EXPECT_EQ(sub.handles.front(), s);
    }
    // The recorder has two channels, 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(dh->ConnectChanel(handle, 2, 0, 0, &onBlock, &main), 0);
    EXPECT_TRUE(dh->DisconnectChanel(m, 0, 0));
    EXPECT_TRUE(dh->DisconnectChanel(s, 0, 0));
    ISocketInterFace::StreamEntry entry;
    EXPECT_EQ(dh->findStreamCallback(s, &entry), -1);
    EXPECT_EQ(world().stats(21).streams, 0);

    // Direction commands 0-13 with p1 as speed; others are refused before the device.
    PtzParams params{5, 0, 0, 1};
    EXPECT_TRUE(dh->PtzControl(handle, 13, 1, &params, nullptr, 0, 0));
    EXPECT_EQ(world().stats(21).lastPtzCommand, 13);
    EXPECT_EQ(world().stats(21).lastPtzValues[0], 5);
    EXPECT_TRUE(world().stats(21).lastPtzStop);
    EXPECT_FALSE(dh->PtzControl(handle, 14, 1, &params, nullptr, 0, 0));
    // Still one command: 14 was turned down by the connector and did not reach the device.
    EXPECT_EQ(world().stats(21).ptzCommands, 1);
    EXPECT_TRUE(dh->DisconnectDevice(handle));
}

TEST_F(VendorConnectors, DahuaLanSearchUsesTheMacAsSerial)
{
    ISocketInterFace* dh = getConnector(0, 3);
    Pelko_LanDeviceInfo found[8] = {};
    // Count goes in as the room in the array and comes out as the number of devices found, so it
    // has to be set again before each search.
    int32_t count = 8;
    ASSERT_TRUE(dh->SearchDevice(found, 8, &count, 500));
    // Two of the seven devices in kWorld are of vendor 3; those of other vendors do not answer
    // this search. No login is needed.
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(found[0].Address, "127.0.0.61");
    EXPECT_EQ(found[0].Port, 37777);
    EXPECT_EQ(found[0].Vendor, 3);
    EXPECT_STREQ(found[0].MAC, "00:12:34:00:03:01");
    EXPECT_STREQ(found[0].Serial, "00:12:34:00:03:01");
    EXPECT_STREQ(found[0].Mask, "255.0.0.0");
    // A MAC text longer than the fields is cut to them and terminated: 39 of its characters come
    // over, the MAC field keeps 31, the serial 39.
    const std::string longMac = "00:12:34:00:03:02-0123456789abcdefghijkl";
    // The text has 40 characters. The first 31 end in "abc", and the first 39 lose only the final
    // "l". Building a string from each field also relies on its terminator.
    EXPECT_EQ(std::string(found[1].MAC), longMac.substr(0, 31));
    EXPECT_EQ(std::string(found[1].Serial), longMac.substr(0, 39));
    // Room for one: one.
    count = 1;
    ASSERT_TRUE(dh->SearchDevice(found, 1, &count, 500));
    EXPECT_EQ(count, 1);
}

// ---- ONVIF ----

TEST_F(VendorConnectors, OnvifLoginReadsIdentityAlarmsAndChannelsByDeviceKind)
{
    ISocketInterFace* onvif = getConnector(0, 1);
    Pelko_DeviceInfo dome;
    dome.AnalogChan = 9;
    const int32_t h1 = login(onvif, record("127.0.0.41", "onvif-pw", 8080), &dome);
    // Unlike the Hikvision and Dahua tests, this one asks only for a positive handle and expects
    // no certain number.
    ASSERT_GT(h1, 0);
    EXPECT_EQ(dome.LoginResult, 1);
    // The serial that kWorld gives the device becomes the CloudID of the working record.
    EXPECT_STREQ(dome.CloudID, "onvif-dome-01");
    EXPECT_EQ(dome.AlarmChan, 2);
    // A camera of kind 2 has one channel, whatever the device says.
    EXPECT_EQ(dome.AnalogChan, 1);
    EXPECT_EQ(dome.DigitalChan, 0);

    Pelko_DeviceInfo nvr;
    const int32_t h2 = login(onvif, record("127.0.0.42", "nvr-pw", 8080), &nvr);
    ASSERT_GT(h2, 0);
    // For a recorder, kind 3, the device's own counts are taken: 3 analog and 5 digital channels.
    EXPECT_EQ(nvr.AnalogChan, 3);
    EXPECT_EQ(nvr.DigitalChan, 5);
    EXPECT_EQ(nvr.AlarmChan, 1);

    EXPECT_TRUE(onvif->DisconnectDevice(h1));
    EXPECT_TRUE(onvif->DisconnectDevice(h2));
    EXPECT_FALSE(onvif->DisconnectDevice(h2));
}

TEST_F(VendorConnectors, OnvifFailedLoginKeepsOnlyCodesThatCannotReadAsSuccess)
{
    ISocketInterFace* onvif = getConnector(0, 1);
    world().setReachable(3, false);
    const struct
    {
        const char* address;
        const char* user;
        const char* password;
        int port;
        int expected;
    } cases[] = {
        {"127.0.0.41", "admin", "wrong", 8080, PELKO_CLIENT_ERROR_INVALID_PASSWORD}, // 401 from the device
        {"127.0.0.41", "locked", "x", 8080, PELKO_CLIENT_ERROR_USER_LOCKED},         // 403
        {"127.0.0.43", "admin", "", 80, ONVIF_ERR_NO_ANSWER}, // the library's own negative code
    };
    for (const auto& c : cases) {
        Pelko_DeviceInfo w;
        w.LoginResult = 1; // from an earlier login
        // As with Hikvision, a failed login returns 0 and the reason stands in LoginResult.
        EXPECT_EQ(login(onvif, record(c.address, c.password, c.port, 0, c.user), &w), 0);
        EXPECT_EQ(w.LoginResult, c.expected) << c.address << " " << c.user;
        // The stored code is final. Should a caller map it once more as an ONVIF code, it gives 0
        // and not the 1 of success.
        EXPECT_EQ(mapSdkError(w.LoginResult, 1), 0);
    }
}

TEST_F(VendorConnectors, OnvifPtzCommandsAreRenumbered)
{
    ISocketInterFace* onvif = getConnector(0, 1);
    Pelko_DeviceInfo w;
    const int32_t handle = login(onvif, record("127.0.0.41", "onvif-pw", 8080), &w);
    ASSERT_GT(handle, 0);
    // Pairs of the system's command and the one sent: 8 and 9 change places, 15 to 18 go down by
    // one, and 0, 10, 14 and 19 stay. Commands 14 and 15 therefore both arrive as 14.
    const std::pair<int, int> cases[] = {{8, 9},   {9, 8},   {10, 10}, {0, 0},   {15, 14},
                                         {16, 15}, {17, 16}, {18, 17}, {14, 14}, {19, 19}};
    for (const auto& [system, sent] : cases) {
        PtzParams params{3, 7, 0, 0};
        EXPECT_TRUE(onvif->PtzControl(handle, system, 0, &params, nullptr, 0, 0)) << system;
        EXPECT_EQ(world().stats(1).lastPtzCommand, sent) << system;
        // The first two parameters go through unchanged and in order; two different numbers are
        // used so that a swap would show.
        EXPECT_EQ(world().stats(1).lastPtzValues[0], 3);
        EXPECT_EQ(world().stats(1).lastPtzValues[1], 7);
    }
    // An unknown login is refused, here with no parameters given at all.
    EXPECT_FALSE(onvif->PtzControl(handle + 100, 8, 0, nullptr, nullptr, 0, 0));
    EXPECT_TRUE(onvif->DisconnectDevice(handle));
}

TEST_F(VendorConnectors, OnvifUtcOffsetHoldsWhenTheDatesDiffer)
{
    const struct
    {
        // POSIX zones count westward, so "UTC-8" is eight hours ahead of UTC and UTC minus local
        // is -480 minutes.
        const char* zone;
        int year, month, day, hour; // a UTC instant
        int expected;
    } cases[] = {
        {"UTC-8", 2024, 3, 1, 20, -480}, // local: the next day, 04:00
        {"UTC-8", 2024, 3, 1, 3, -480},  // same day
        {"UTC+5", 2024, 3, 1, 2, 300},   // local: the day before, 21:00
        {"UTC+5", 2024, 1, 1, 1, 300},   // local: the year before
        {"UTC", 2024, 3, 1, 12, 0},      {"<+0530>-5:30", 2024, 2, 29, 20, -330},
    };
    for (const auto& c : cases) {
        LocalZone zone(c.zone);
        std::tm utc{};
        // The tm structure counts years from 1900 and months from 0.
        utc.tm_year = c.year - 1900;
        utc.tm_mon = c.month - 1;
        utc.tm_mday = c.day;
        utc.tm_hour = c.hour;
        // timegm() reads the fields as UTC whatever the zone is. With mktime() the instant itself
        // would move with the zone under test.
        EXPECT_EQ(COnvifConnect::utcMinusLocalMinutes(int64_t(timegm(&utc))), c.expected)
            << c.zone << " " << c.hour;
    }
}

TEST_F(VendorConnectors, OnvifSetsTheDeviceClockInUtc)
{
    // The zone is eight hours ahead, so local time sent as UTC would put the clock 28800 seconds
    // into the future and fail the upper bound below.
    LocalZone zone("UTC-8");
    ISocketInterFace* onvif = getConnector(0, 1);
    Pelko_DeviceInfo w;
    const int32_t handle = login(onvif, record("127.0.0.41", "onvif-pw", 8080), &w);
    ASSERT_GT(handle, 0);
    // Taken before the call; together with the time read after it, this brackets the clock without
    // assuming how long the call takes.
    const int64_t before = int64_t(std::time(nullptr));
    EXPECT_EQ(onvif->SyncDeviceTime(handle), 1);
    const int64_t clock = world().deviceClock(1);
    EXPECT_GE(clock, before);
    EXPECT_LE(clock, int64_t(std::time(nullptr)));
    // One setting, the one just asked for: the ONVIF login sets no clock of its own, while the
    // Dahua login does.
    EXPECT_EQ(world().stats(1).timeSets, 1);
    EXPECT_EQ(onvif->SyncDeviceTime(handle + 100), 0);
    EXPECT_EQ(onvif->RebootDevice(handle), 1);
    EXPECT_EQ(world().stats(1).reboots, 1);
}

TEST_F(VendorConnectors, OnvifStreamsCarryTheFrameDuration)
{
    ISocketInterFace* onvif = getConnector(0, 1);
    Pelko_DeviceInfo w;
    const int32_t handle = login(onvif, record("127.0.0.41", "onvif-pw", 8080), &w);
    ASSERT_GT(handle, 0);
    Blocks blocks;
    const int32_t s = onvif->ConnectChanel(handle, 0, 0, 0, &onBlock, &blocks);
    ASSERT_GT(s, 0);
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= 3; }));
    {
        std::lock_guard<std::mutex> lock(blocks.mutex);
        // For ONVIF the type argument carries the frame duration, while the Hikvision connector
        // passes the SDK's kind of data there. A callback has to know the vendor to read it.
        EXPECT_EQ(blocks.types.front(), 400); // 1/25 s in units of 1/10000 s
        EXPECT_EQ(blocks.handles.front(), s);
    }
    // Channel 9 is not on this camera, and the refusal is 0, as with the other vendors.
    EXPECT_EQ(onvif->ConnectChanel(handle, 9, 0, 0, &onBlock, &blocks), 0);
    EXPECT_TRUE(onvif->DisconnectChanel(s, 0, 0));
    EXPECT_EQ(world().stats(1).streams, 0);
    EXPECT_FALSE(onvif->DisconnectChanel(s, 0, 0));
    EXPECT_TRUE(onvif->DisconnectDevice(handle));
}

TEST_F(VendorConnectors, OnvifLanSearchGivesADeviceWithoutSerialOneFromItsMac)
{
    ISocketInterFace* onvif = getConnector(0, 1);
    Pelko_LanDeviceInfo found[8] = {};
    int32_t count = 8;
    ASSERT_TRUE(onvif->SearchDevice(found, 8, &count, 500));
    // The three vendor-1 devices come in the order of kWorld, so found[2] below is the one without
    // a serial.
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(found[0].Serial, "onvif-dome-01");
    EXPECT_STREQ(found[0].Name, "Dome");
    EXPECT_EQ(found[0].Vendor, 1);
    EXPECT_EQ(found[0].DeviceType, 2);
    EXPECT_EQ(found[0].Port, 8080);
    EXPECT_STREQ(found[2].Address, "127.0.0.43");
    // The expected serial comes from the shared helper, so the test holds the search to the same
    // rule for MAC addresses without fixing the text of the result.
    EXPECT_EQ(QByteArray(found[2].Serial), pelko::serialFromMac("00:12:34:00:01:03"));
    // The count given bounds what is written.
    count = 2;
    // The array has room for eight, but the count of 2 is the limit that holds.
    ASSERT_TRUE(onvif->SearchDevice(found, 8, &count, 500));
    EXPECT_EQ(count, 2);
}

TEST_F(VendorConnectors, OnvifRecordSearchReportsNotSupportedAtOnce)
{
    ISocketInterFace* onvif = getConnector(0, 1);
    RecordQuery query{};
    // No login 5 exists. The refusal comes before the handle matters, so a caller learns of the
    // missing support even without a session.
    query.at(RecordQuery::kLoginHandle) = 5;
    query.at(RecordQuery::kChannel) = 2;
    Reports reports;
    // The code is returned and also reported to the callback, in place of a count. The report is
    // there when the call returns, so the test reads it without waiting.
    EXPECT_EQ(onvif->QueryRecordFiles(query, &onRecords, &reports), PELKO_CLIENT_ERROR_NOT_SUPPORTED);
    ASSERT_EQ(reports.counts, (std::vector<int32_t>{PELKO_CLIENT_ERROR_NOT_SUPPORTED}));
    // The one entry that comes with the negative count names the channel asked for, so a caller
    // can tell which search was refused.
    EXPECT_EQ(reports.entries[0].channel, 2);
}

} // namespace
