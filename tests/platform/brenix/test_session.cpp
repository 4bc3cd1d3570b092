// Brenix: logins and their errors, callbacks, faults, configuration, searches and control.
#include "tests/platform/brenix/brenix_fixture.h"

#include <arpa/inet.h>
#include <cstring>
#include <ctime>

using namespace brenix::test;
using devsim::World;
using pelko::test::waitUntil;

namespace {

// Turns the SDK's separate time fields, read as local time, into UTC seconds with mktime, so that
// tests can compare them with the simulator's clock. It undoes localFields. A std::tm counts years
// from 1900 and months from 0, so March 2024 goes in as year 124 and month 2.
int64_t localSeconds(const BrenixTime& t)
{
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // With -1 mktime works out for itself whether daylight saving applies. The 0 left by the
    // initialiser would claim standard time and put summer times an hour off in zones that change
    // their clocks.
    tm.tm_isdst = -1;
    return int64_t(std::mktime(&tm));
}

// Writes year, month, day, hour, minute and second in that order, which is the layout of the begin
// and end arrays in a search condition. The caller must provide room for all six values. Month and
// year are shifted back to calendar numbers, so month 0 in std::tm becomes 1.
void localFields(int64_t utc, int32_t out[6])
{
    std::tm tm{};
    const std::time_t t = std::time_t(utc);
    localtime_r(&t, &tm);
    out[0] = tm.tm_year + 1900;
    out[1] = tm.tm_mon + 1;
    out[2] = tm.tm_mday;
    out[3] = tm.tm_hour;
    out[4] = tm.tm_min;
    out[5] = tm.tm_sec;
}

} // namespace

// ---- Logins ----

TEST(BrenixSession, NothingWorksBeforeInit)
{
    // This is a plain TEST without the fixture, because it counts Init and Cleanup itself. Each
    // Init here needs its own Cleanup, or later tests in the same process would start from a
    // different count.
    int32_t error = 0;
    EXPECT_EQ(Brenix_Login("127.0.0.11", 34567, "admin", "secret", nullptr, &error, 0), 0);
    EXPECT_EQ(error, BRENIX_ERR_NOT_INITIALISED);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_NOT_INITIALISED);
    EXPECT_EQ(Brenix_Cleanup(), 0);
    // Init and Cleanup pair up by count.
    EXPECT_EQ(Brenix_Init(nullptr, nullptr), 1);
    EXPECT_EQ(Brenix_Init(nullptr, nullptr), 1);
    EXPECT_EQ(Brenix_Cleanup(), 1);
    int32_t bytes = 0;
    std::vector<uint8_t> buffer(4000);
    // One of the two Inits is still outstanding here, so the search works. After the second
    // Cleanup the count is back to zero and the same call returns 0.
    EXPECT_EQ(Brenix_SearchDevice(buffer.data(), int32_t(buffer.size()), &bytes, 100), 1);
    EXPECT_EQ(Brenix_Cleanup(), 1);
    EXPECT_EQ(Brenix_SearchDevice(buffer.data(), int32_t(buffer.size()), &bytes, 100), 0);
}

// One row of the login table. An error of 0 selects the success branch of the test, and another
// value is the exact code expected. The text in what also becomes the test's name suffix, so it
// must be unique and hold only letters, digits and underscores.
struct LoginCase
{
    const char* what;
    const char* address;
    int32_t port;
    const char* user;
    const char* password;
    int32_t mode;
    int32_t error; // 0: success
};

// googletest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages. Without it the struct would be shown as raw bytes.
void PrintTo(const LoginCase& c, std::ostream* os)
{
    *os << c.what;
}

class BrenixLogin : public BrenixTest, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(BrenixLogin, GivesAHandleOrZeroWithTheError)
{
    const LoginCase c = GetParam();
    BrenixDeviceInfo info{};
    // Starting from a value that no row expects proves that the call writes the error on success
    // too, where it must become 0.
    int32_t error = 12345;
    const int32_t handle = Brenix_Login(c.address, c.port, c.user, c.password, &info, &error, c.mode);
    if (c.error == 0) {
        EXPECT_GT(handle, 0);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(Brenix_GetLastError(), 0);
        EXPECT_EQ(Brenix_Logout(handle), 1);
    } else {
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Brenix_GetLastError(), c.error);
    }
}

// The mode decides how the address text is read: "sim-nvr-0001" logs in under the cloud mode but
// times out as a plain address. The cloud and UUID rows pass port 0 and still succeed, so the port
// plays no part in finding those devices. A new row needs only its inputs and the expected code,
// with 0 for success.
INSTANTIATE_TEST_SUITE_P(
    Brenix, BrenixLogin,
    ::testing::Values(
        LoginCase{"good", "127.0.0.11", 34567, "admin", "secret", BRENIX_CONNECT_ADDRESS, 0},
        LoginCase{"wrong_password", "127.0.0.11", 34567, "admin", "guess", BRENIX_CONNECT_ADDRESS,
                  BRENIX_ERR_WRONG_PASSWORD},
        LoginCase{"no_such_user", "127.0.0.11", 34567, "root", "secret", BRENIX_CONNECT_ADDRESS,
                  BRENIX_ERR_NO_SUCH_USER},
        LoginCase{"locked", "127.0.0.11", 34567, "guest", "", BRENIX_CONNECT_ADDRESS, BRENIX_ERR_USER_LOCKED},
        LoginCase{"nobody_there", "127.0.0.99", 34567, "admin", "", BRENIX_CONNECT_ADDRESS,
                  BRENIX_ERR_TIMEOUT},
        LoginCase{"other_protocol", "127.0.0.13", 8000, "admin", "", BRENIX_CONNECT_ADDRESS,
                  BRENIX_ERR_TIMEOUT},
        LoginCase{"out_of_reach", "127.0.0.15", 34567, "admin", "far", BRENIX_CONNECT_ADDRESS,
                  BRENIX_ERR_TIMEOUT},
        LoginCase{"cloud_serial", "sim-nvr-0001", 0, "admin", "secret", BRENIX_CONNECT_CLOUD, 0},
        LoginCase{"uuid", "uuid-nvr-0001", 0, "admin", "secret", BRENIX_CONNECT_UUID, 0},
        LoginCase{"serial_as_address", "sim-nvr-0001", 0, "admin", "secret", BRENIX_CONNECT_ADDRESS,
                  BRENIX_ERR_TIMEOUT}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BrenixTest, ALoginReportsTheDevice)
{
    BrenixDeviceInfo info;
    std::memset(&info, 0x55, sizeof info);
    std::memset(&info, 0, sizeof info);
    int32_t error = -1;
    const int32_t handle = Brenix_Login("127.0.0.11", 34567, "admin", "secret", &info, &error, 0);
    ASSERT_GT(handle, 0);
    // The fields at their documented offsets.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
    // Copies four bytes out with memcpy, which stays valid whatever the alignment of the offset
    // and avoids reading the struct through an unrelated type.
    auto word = [&](size_t offset) {
        int32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    // Reading by number instead of by member name ties the test to the binary layout. If a member
    // were moved or resized, code using names would still compile, while these checks would fail.
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 224), "sim-nvr-0001");
    EXPECT_EQ(word(288), 2); // analog channels
    EXPECT_EQ(word(296), 4); // alarm inputs
    EXPECT_EQ(word(300), 1); // alarm outputs
    EXPECT_EQ(word(324), 1); // digital channels
    EXPECT_EQ(word(332), 1); // device type

    // A name longer than the field is cut to 63 bytes and terminated.
    BrenixDeviceInfo other{};
    ASSERT_GT(Brenix_Login("127.0.0.12", 34567, "admin", "", &other, &error, 0), 0);
    EXPECT_EQ(std::strlen(other.deviceName), sizeof other.deviceName - 1);
    EXPECT_EQ(other.serialNumber[0], '\0'); // the device has no serial
}

TEST_F(BrenixTest, ConnectTimeLimitsASlowLogin)
{
    // The device answers after 300 ms. The first setting allows 50 ms times 2 tries, 100 ms, so
    // the login times out; the second allows 500 ms times 1 and the same login succeeds. A wait of
    // 0 is refused as an invalid parameter.
    World::instance().setAnswerDelay(1, std::chrono::milliseconds(300));
    ASSERT_EQ(Brenix_SetConnectTime(50, 2), 1); // 100 ms in all
    int32_t error = 0;
    EXPECT_EQ(Brenix_Login("127.0.0.11", 34567, "admin", "secret", nullptr, &error, 0), 0);
    EXPECT_EQ(error, BRENIX_ERR_TIMEOUT);
    ASSERT_EQ(Brenix_SetConnectTime(500, 1), 1);
    EXPECT_GT(Brenix_Login("127.0.0.11", 34567, "admin", "secret", nullptr, &error, 0), 0);
    EXPECT_EQ(Brenix_SetConnectTime(0, 1), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_INVALID_PARAM);
}

TEST_F(BrenixTest, AnInjectedFaultComesBackAsItsCode)
{
    World& w = World::instance();
    // The fault is armed for device 1 and one kind of operation, and is used up by the first
    // matching call. That is why loginNvr succeeds right after the refused login, and the second
    // GetConfig after the failed one.
    w.failNextCall(1, BRENIX_ERR_BLACKLISTED, devsim::Op::Login);
    int32_t error = 0;
    EXPECT_EQ(Brenix_Login("127.0.0.11", 34567, "admin", "secret", nullptr, &error, 0), 0);
    EXPECT_EQ(error, BRENIX_ERR_BLACKLISTED);
    const int32_t handle = loginNvr();
    ASSERT_GT(handle, 0);
    w.failNextCall(1, -11201, devsim::Op::Config);
    uint8_t record[4] = {};
    int32_t returned = -1;
    // GetConfig hands the error code back as its return value and also leaves it in GetLastError.
    // Login and PTZControl return 0 instead, so there the code has to be fetched separately.
    EXPECT_EQ(Brenix_GetConfig(handle, 42, -1, record, 4, &returned, 1000), -11201);
    EXPECT_EQ(Brenix_GetLastError(), -11201);
    // The count started at -1, so 0 here shows that a failed read still resets it.
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(Brenix_GetConfig(handle, 42, -1, record, 4, &returned, 1000), 1);
    EXPECT_EQ(Brenix_GetLastError(), 0);
    w.failNextCall(1, BRENIX_ERR_NO_RIGHT, devsim::Op::Ptz);
    EXPECT_EQ(Brenix_PTZControl(handle, 0, 2, 0, 4), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_NO_RIGHT);
}

// ---- Callbacks ----

TEST_F(BrenixTest, ADroppedLinkReachesTheDisconnectCallbackOnALibraryThread)
{
    const int32_t handle = loginNvr();
    ASSERT_GT(handle, 0);
    World::instance().dropLink(1);
    // The callback comes from another thread at a time the test doesn't control, so the count is
    // polled and the details are read only once it has arrived.
    ASSERT_TRUE(waitUntil([&] { return disconnects.count() == 1; }));
    {
        std::lock_guard<std::mutex> lock(disconnects.mutex);
        EXPECT_EQ(disconnects.handles[0], handle);
        EXPECT_EQ(disconnects.addresses[0], "127.0.0.11");
        EXPECT_EQ(disconnects.ports[0], 34567);
        EXPECT_NE(disconnects.threads[0], std::this_thread::get_id());
    }
    // The lost login refuses work but can be logged out.
    uint8_t record[4];
    int32_t returned = 0;
    EXPECT_EQ(Brenix_GetConfig(handle, 42, -1, record, 4, &returned, 100), BRENIX_ERR_NOT_LOGGED_IN);
    // A dropped link leaves the handle in place until it is logged out. The first Logout releases
    // it, and the second finds nothing and returns 0.
    EXPECT_EQ(Brenix_Logout(handle), 1);
    EXPECT_EQ(Brenix_Logout(handle), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_NOT_LOGGED_IN);
}

namespace {
// Filled by onMessage on a library thread and read by the test, so both sides take the mutex. The
// four vectors grow together: the same index in each belongs to the same message.
struct Messages
{
    std::mutex mutex;
    std::vector<BrenixAlarmInfo> alarms;
    std::vector<int32_t> lengths;
    std::vector<int32_t> handles;
    std::vector<std::thread::id> threads;
};

// The user pointer is the Messages object given at registration. The copy is limited to the
// smaller of the message length and the struct, so a short message leaves the remaining fields
// zero and a long one can't overrun info. The four pushes happen under one lock, so a reader never
// sees the vectors at different lengths.
int onMessage(int32_t login, char* data, int32_t length, void* user)
{
    auto* m = static_cast<Messages*>(user);
    BrenixAlarmInfo info{};
    std::memcpy(&info, data, std::min<size_t>(size_t(length), sizeof info));
    std::lock_guard<std::mutex> lock(m->mutex);
    m->alarms.push_back(info);
    m->lengths.push_back(length);
    m->handles.push_back(login);
    m->threads.push_back(std::this_thread::get_id());
    return 1;
}
} // namespace

TEST_F(BrenixTest, AlarmsReachTheMessageCallbackOfListeningLogins)
{
    Messages messages;
    ASSERT_EQ(Brenix_SetMessageCallback(&onMessage, &messages), 1);
    const int32_t handle = loginNvr();
    ASSERT_GT(handle, 0);
    World& w = World::instance();
    w.raiseAlarm(1, 0, devsim::AlarmKind::Motion); // not listening yet
    ASSERT_EQ(Brenix_StartAlarmListen(handle), 1);
    w.raiseAlarm(1, 1, devsim::AlarmKind::VideoLoss, 0);
    w.raiseAlarm(1, 0, devsim::AlarmKind::DiskFull, 1);
    // An alarm input sends the state of its contact: 1 as the alarm starts, 0 as it ends.
    w.raiseAlarm(1, 2, devsim::AlarmKind::LocalInput, 0);
    w.raiseAlarm(1, 2, devsim::AlarmKind::LocalInput, 1);
    auto count = [&] {
        std::lock_guard<std::mutex> lock(messages.mutex);
        return messages.alarms.size();
    };
    // Only the four alarms raised after StartAlarmListen are expected. The first one stored must
    // be the video loss on channel 1; had the earlier motion alarm been delivered, it would be at
    // index 0 and the checks below would fail.
    ASSERT_TRUE(waitUntil([&] { return count() == 4; }));
    {
        std::lock_guard<std::mutex> lock(messages.mutex);
        EXPECT_EQ(messages.handles[0], handle);
        EXPECT_EQ(messages.lengths[0], 44);
        EXPECT_EQ(messages.alarms[0].channel, 1);
        EXPECT_EQ(messages.alarms[0].event, BRENIX_EVENT_VIDEO_LOSS);
        EXPECT_EQ(messages.alarms[0].status, 0);
        EXPECT_EQ(messages.alarms[1].event, BRENIX_EVENT_STORAGE_FULL);
        EXPECT_EQ(messages.alarms[1].status, 1);
        EXPECT_EQ(messages.alarms[2].event, BRENIX_EVENT_LOCAL_ALARM);
        EXPECT_EQ(messages.alarms[2].status, 1);
        EXPECT_EQ(messages.alarms[3].status, 0);
        // The message carries local time fields, so they are converted to seconds before being
        // compared with the device clock. The 5 seconds allow for the delay between raising the
        // alarm and this check.
        EXPECT_NEAR(double(localSeconds(messages.alarms[0].time)), double(w.deviceClock(1)), 5.0);
        EXPECT_NE(messages.threads[0], std::this_thread::get_id());
    }
    ASSERT_EQ(Brenix_StopAlarmListen(handle), 1);
    w.raiseAlarm(1, 0, devsim::AlarmKind::Motion);
    ASSERT_EQ(Brenix_StartAlarmListen(handle), 1);
    // A missing message can't be waited for, so this alarm serves as a marker. It must be the
    // fifth message; if the motion alarm had got through while listening was off, it would hold
    // index 4 instead.
    w.raiseAlarm(1, 0, devsim::AlarmKind::Blind);
    ASSERT_TRUE(waitUntil([&] { return count() == 5; }));
    std::lock_guard<std::mutex> lock(messages.mutex);
    EXPECT_EQ(messages.alarms[4].event, BRENIX_EVENT_BLIND); // the motion alarm in between went unheard
}

namespace {
// Collects the handles passed to onReconnect, with the mutex guarding the vector between the
// library's thread and the polling test.
struct Reconnects
{
    std::mutex mutex;
    std::vector<int32_t> handles;
};
void onReconnect(int32_t login, const char*, int32_t, void* user)
{
    auto* r = static_cast<Reconnects*>(user);
    std::lock_guard<std::mutex> lock(r->mutex);
    r->handles.push_back(login);
}
} // namespace

TEST_F(BrenixTest, ARebootLosesTheLoginAndTheDeviceReportsBack)
{
    Reconnects reconnects;
    ASSERT_EQ(Brenix_SetReconnectCallback(&onReconnect, &reconnects), 1);
    const int32_t handle = loginNvr();
    ASSERT_GT(handle, 0);
    // Control command 0 reboots the device, as the reboot counter confirms below. The test waits
    // first for the lost link and then for the device's return, so the new login further down
    // isn't tried while the device is away.
    ASSERT_EQ(Brenix_DeviceControl(handle, 0, 4000), 1);
    ASSERT_TRUE(waitUntil([&] { return disconnects.count() == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(reconnects.mutex);
        return reconnects.handles.size() == 1;
    }));
    // The reconnect callback names the old handle, yet that handle doesn't become usable again:
    // the control call on it below returns 0, and work goes on only through a fresh login.
    EXPECT_EQ(reconnects.handles[0], handle);
    EXPECT_EQ(World::instance().stats(1).reboots, 1);
    EXPECT_GT(loginNvr(), 0);
    EXPECT_EQ(Brenix_DeviceControl(handle, 0, 4000), 0); // the old login is gone
    // A new login is used so that the refusal comes from command 5 itself and not from a dead
    // handle.
    EXPECT_EQ(Brenix_DeviceControl(loginNvr(), 5, 4000), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_NOT_SUPPORTED);
}

// ---- Configuration ----

TEST_F(BrenixTest, ConfigurationReadsAndSaves)
{
    const int32_t handle = loginNvr();
    uint8_t record[16];
    // The fill pattern makes stray writes visible: the record is 4 bytes long, so byte 4 must
    // still hold 0xEE after the read.
    std::memset(record, 0xEE, sizeof record);
    int32_t returned = 0;
    ASSERT_EQ(Brenix_GetConfig(handle, 42, -1, record, sizeof record, &returned, 3000), 1);
    EXPECT_EQ(returned, 4);
    EXPECT_EQ(record[0], 0x0a);
    EXPECT_EQ(record[3], 0x0d);
    EXPECT_EQ(record[4], 0xEE); // past the record nothing is touched
    ASSERT_EQ(Brenix_GetConfig(handle, 50, 1, record, sizeof record, &returned, 3000), 1);
    EXPECT_EQ(returned, 16);
    EXPECT_EQ(record[15], 0);
    const uint8_t mine[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(Brenix_SetConfig(handle, 50, 1, mine, sizeof mine, 5000), 1);
    // Six bytes were saved, but the buffer takes three, so the call succeeds with a count of 3 and
    // delivers 1, 2, 3.
    ASSERT_EQ(Brenix_GetConfig(handle, 50, 1, record, 3, &returned, 3000), 1);
    EXPECT_EQ(returned, 3); // cut to the buffer
    EXPECT_EQ(record[2], 3);
    // The save answers with a code of its own instead of 1, so a caller that compares only with 1
    // would take it for a failure.
    EXPECT_EQ(Brenix_SetConfig(handle, 7, 0, mine, sizeof mine, 5000), BRENIX_ERR_SAVED_NEED_REBOOT);
    EXPECT_EQ(Brenix_GetConfig(handle, 50, 5, record, 3, &returned, 3000), BRENIX_ERR_INVALID_PARAM);
    EXPECT_EQ(Brenix_GetConfig(handle, 50, 1, nullptr, 3, &returned, 3000), BRENIX_ERR_INVALID_PARAM);
    EXPECT_EQ(Brenix_GetConfig(9999, 50, 1, record, 3, &returned, 3000), BRENIX_ERR_NOT_LOGGED_IN);
    uint8_t special[8];
    // GetSpecialConfig reports plain 1 or 0, unlike GetConfig and SetConfig above, which return
    // the error code directly.
    EXPECT_EQ(Brenix_GetSpecialConfig(handle, special, BRENIX_SPECIAL_STATE, 30000), 1);
    EXPECT_EQ(Brenix_GetSpecialConfig(handle, special, 3, 30000), 0);
}

// ---- Searches ----

TEST_F(BrenixTest, RecordSearchAnswersAtMost64FilesPerCall)
{
    const int32_t handle = loginNvr();
    const auto recordings = World::instance().recordings(1, 0);
    BrenixSearchCondition condition{};
    condition.channel = 0;
    condition.type = 0;
    // The search window is one day, 86400 seconds, from the start of the first recording. Both
    // ends are given in local time, as the search expects.
    localFields(recordings.front().begin, condition.begin);
    localFields(recordings.front().begin + 86400, condition.end);
    std::vector<BrenixFileRecord> files(512);
    std::vector<int32_t> batches;
    // The bound stops the test from looping forever if full batches kept coming. Normally the loop
    // ends at the first answer with fewer than 64 files, here the third with 2.
    for (int guard = 0; guard < 10; ++guard) {
        int32_t count = -1;
        ASSERT_EQ(Brenix_FindRecordFiles(handle, &condition, files.data(),
                                         int32_t(files.size() * sizeof files[0]), &count, 5000),
                  1);
        batches.push_back(count);
        if (count != 64)
            break;
        // Index 63 is valid only because this batch was full. Without moving begin forward, each
        // call would ask the same question and get the same first 64 files.
        const BrenixTime& end = files[63].end; // ask again from the 64th file's end
        const int32_t next[6] = {end.year, end.month, end.day, end.hour, end.minute, end.second};
        std::memcpy(condition.begin, next, sizeof next);
    }
    EXPECT_EQ(batches, (std::vector<int32_t>{64, 64, 2}));

    // Records carry the file's channel, size, name and local times.
    condition.channel = 1;
    // The paging loop moved begin forward, so it is set back to the start of the day; end was
    // never changed.
    localFields(recordings.front().begin, condition.begin);
    int32_t count = 0;
    ASSERT_EQ(Brenix_FindRecordFiles(handle, &condition, files.data(),
                                     int32_t(files.size() * sizeof files[0]), &count, 5000),
              1);
    ASSERT_EQ(count, 3);
    const auto expected = World::instance().recordings(1, 1);
    EXPECT_EQ(files[0].channel, 1);
    EXPECT_EQ(files[1].size, expected[1].sizeKb);
    EXPECT_EQ(std::string(files[1].fileName), expected[1].fileName);
    EXPECT_NE(std::string(files[1].fileName).find("[A]"), std::string::npos);
    EXPECT_EQ(localSeconds(files[0].begin), expected[0].begin);
    EXPECT_EQ(localSeconds(files[0].end), expected[0].end);
    condition.type = 4; // manual only
    ASSERT_EQ(Brenix_FindRecordFiles(handle, &condition, files.data(), 188 * 2, &count, 5000), 1);
    ASSERT_EQ(count, 1);
    EXPECT_NE(std::string(files[0].fileName).find("[H]"), std::string::npos);
    // A small buffer holds fewer records; a bad type is refused.
    condition.type = 0;
    // Three files match on this channel, but 376 bytes hold only two records of 188 each. The call
    // still returns 1, so a caller learns of the cut only by comparing the count with its buffer
    // size.
    ASSERT_EQ(Brenix_FindRecordFiles(handle, &condition, files.data(), 188 * 2, &count, 5000), 1);
    EXPECT_EQ(count, 2);
    condition.type = 9;
    EXPECT_EQ(Brenix_FindRecordFiles(handle, &condition, files.data(), 188 * 2, &count, 5000), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_INVALID_PARAM);
}

TEST_F(BrenixTest, DeviceLogPagesThroughEntries)
{
    BrenixDeviceInfo info{};
    int32_t error = 0;
    const int32_t handle = Brenix_Login("127.0.0.12", 34567, "admin", "", &info, &error, 0);
    ASSERT_GT(handle, 0);
    BrenixLogCondition condition{};
    // The range is wide enough to take in both the entry from 2024 and the one that logging in
    // just now has added.
    condition.begin = BrenixTime{2020, 1, 1, 0, 0, 0, 0, 0};
    condition.end = BrenixTime{2037, 1, 1, 0, 0, 0, 0, 0};
    std::vector<uint8_t> area(sizeof(BrenixLogAnswer), 0);
    ASSERT_EQ(Brenix_FindDeviceLog(handle, &condition, area.data(), int32_t(area.size()), 4000), 1);
    BrenixLogAnswer answer;
    std::memcpy(&answer, area.data(), sizeof answer);
    ASSERT_EQ(answer.count, 2); // the file's entry and this login's
    EXPECT_STREQ(answer.entries[0].type, "Reboot");
    EXPECT_EQ(std::strlen(answer.entries[0].content), sizeof answer.entries[0].content - 1);
    EXPECT_EQ(answer.entries[0].time.year, 2024);
    EXPECT_EQ(answer.entries[0].time.hour, 9);
    EXPECT_STREQ(answer.entries[1].type, "LogIn");
    EXPECT_EQ(answer.entries[1].position, 1);
    // The position is a zero-based starting point: of two entries, starting at 1 leaves one.
    condition.position = 1;
    ASSERT_EQ(Brenix_FindDeviceLog(handle, &condition, area.data(), int32_t(area.size()), 4000), 1);
    // The count is the first four bytes of the area. Only it is refreshed here, so the entries in
    // answer still come from the first search.
    std::memcpy(&answer.count, area.data(), 4);
    EXPECT_EQ(answer.count, 1);
    condition.position = 0;
    condition.type = 2; // configuration entries: none
    ASSERT_EQ(Brenix_FindDeviceLog(handle, &condition, area.data(), int32_t(area.size()), 4000), 1);
    std::memcpy(&answer.count, area.data(), 4);
    EXPECT_EQ(answer.count, 0);
    // Only what fits: a buffer for one entry gets one.
    condition.type = 0;
    // Room for the count, one whole entry and 10 bytes to spare. Those 10 can't hold a second
    // entry, and no partial one is counted.
    std::vector<uint8_t> small(4 + sizeof(BrenixLogEntry) + 10, 0);
    ASSERT_EQ(Brenix_FindDeviceLog(handle, &condition, small.data(), int32_t(small.size()), 4000), 1);
    std::memcpy(&answer.count, small.data(), 4);
    EXPECT_EQ(answer.count, 1);
}

TEST_F(BrenixTest, LanSearchAnswersFromTheWorld)
{
    std::vector<uint8_t> buffer(200000);
    int32_t bytes = 0;
    ASSERT_EQ(Brenix_SearchDevice(buffer.data(), int32_t(buffer.size()), &bytes, 3000), 1);
    ASSERT_EQ(bytes, 3 * 400); // the own-protocol devices with an address, the far one too
    std::vector<BrenixLanDevice> found(3);
    // The copy is sized by the returned byte count, so it depends on the assertion above: more
    // than 1200 bytes would run past the three elements.
    std::memcpy(found.data(), buffer.data(), size_t(bytes));
    const BrenixLanDevice& nvr = found[0];
    EXPECT_STREQ(nvr.hostName, "NVR");
    EXPECT_EQ(nvr.address[0], 127);
    EXPECT_EQ(nvr.address[3], 11);
    EXPECT_EQ(nvr.mask[0], 255);
    EXPECT_EQ(nvr.mask[1], 0);
    EXPECT_EQ(nvr.gateway[3], 1);
    EXPECT_EQ(nvr.tcpPort, 34567);
    EXPECT_STREQ(nvr.mac, "00:12:34:56:78:9a");
    EXPECT_STREQ(nvr.serialNumber, "sim-nvr-0001");
    EXPECT_EQ(found[1].serialNumber[0], '\0'); // a device without serial reports none
    EXPECT_EQ(std::strlen(found[1].hostName), sizeof found[1].hostName - 1);

    // As many as fit.
    ASSERT_EQ(Brenix_SearchDevice(buffer.data(), 900, &bytes, 3000), 1);
    EXPECT_EQ(bytes, 800);
    // A search isn't addressed to one device, so the fault is armed under 0 and not under a device
    // number as for logins.
    World::instance().failNextCall(0, BRENIX_ERR_NET_TIMEOUT, devsim::Op::LanSearch);
    EXPECT_EQ(Brenix_SearchDevice(buffer.data(), 900, &bytes, 3000), 0);
    EXPECT_EQ(Brenix_GetLastError(), BRENIX_ERR_NET_TIMEOUT);
}

namespace {
struct Found
{
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::thread::id> threads;
};
// The host name is copied into a string, so the test doesn't rely on the device record outliving
// the callback.
void onFound(const BrenixLanDevice* device, void* user)
{
    auto* f = static_cast<Found*>(user);
    std::lock_guard<std::mutex> lock(f->mutex);
    f->names.push_back(device->hostName);
    f->threads.push_back(std::this_thread::get_id());
}
} // namespace

TEST_F(BrenixTest, LanSearchWithACallbackAnswersOnALibraryThreadBeforeReturning)
{
    Found found;
    ASSERT_EQ(Brenix_SearchDeviceCallback(&onFound, &found, 3000), 1);
    // No polling is needed, since the call returns only after the callbacks have run. The lock
    // must not be taken before the call: onFound runs on another thread and would wait for it
    // while the search waited for onFound.
    std::lock_guard<std::mutex> lock(found.mutex);
    ASSERT_EQ(found.names.size(), 3u);
    EXPECT_EQ(found.names[0], "NVR");
    EXPECT_EQ(found.names[2], "Far");
    for (const auto& t : found.threads)
        EXPECT_NE(t, std::this_thread::get_id());
}

TEST_F(BrenixTest, NetworkChangeWithoutLoginChecksTheAccount)
{
    BrenixNetConfig cfg{};
    std::strcpy(cfg.mac, "00:12:34:56:78:9d");
    std::strcpy(cfg.userName, "admin");
    std::strcpy(cfg.password, "wrong");
    // inet_pton stores the address in network byte order, so its bytes lie in memory as written.
    inet_pton(AF_INET, "127.0.0.25", &cfg.address);
    inet_pton(AF_INET, "255.0.0.0", &cfg.mask);
    inet_pton(AF_INET, "127.0.0.1", &cfg.gateway);
    cfg.tcpPort = 34567;
    EXPECT_EQ(Brenix_SetNetConfigWithoutLogin(BRENIX_NETCFG_COMMON, -1, &cfg, sizeof cfg, 7000),
              BRENIX_ERR_VERIFY_FAILED);
    // The password is right from here on, so the next two refusals come from the command number 21
    // and the wrong struct size of 100.
    std::strcpy(cfg.password, "far");
    EXPECT_EQ(Brenix_SetNetConfigWithoutLogin(21, -1, &cfg, sizeof cfg, 7000), BRENIX_ERR_UNKNOWN_COMMAND);
    EXPECT_EQ(Brenix_SetNetConfigWithoutLogin(BRENIX_NETCFG_COMMON, -1, &cfg, 100, 7000),
              BRENIX_ERR_INVALID_PARAM);
    int32_t error = 0;
    EXPECT_EQ(Brenix_Login("127.0.0.15", 34567, "admin", "far", nullptr, &error, 0), 0);
    ASSERT_EQ(Brenix_SetNetConfigWithoutLogin(BRENIX_NETCFG_COMMON, -1, &cfg, sizeof cfg, 7000), 1);
    EXPECT_EQ(World::instance().device(4)->address, "127.0.0.25");
    EXPECT_GT(Brenix_Login("127.0.0.25", 34567, "admin", "far", nullptr, &error, 0), 0);
    // A password field without its terminator is read only within the field.
    std::memset(cfg.password, 'x', sizeof cfg.password);
    EXPECT_EQ(Brenix_SetNetConfigWithoutLogin(BRENIX_NETCFG_COMMON, -1, &cfg, sizeof cfg, 7000),
              BRENIX_ERR_VERIFY_FAILED);
}

// ---- Control ----

TEST_F(BrenixTest, PtzTimeAndKeyFrameReachTheDevice)
{
    const int32_t handle = loginNvr();
    World& w = World::instance();
    ASSERT_EQ(Brenix_PTZControl(handle, 1, 3, 0, 6), 1);
    // The simulator keeps only the most recent PTZ command, so these checks must follow their call
    // before another one is sent.
    EXPECT_EQ(w.stats(1).lastPtzCommand, 3);
    EXPECT_EQ(w.stats(1).lastPtzValues[0], 6);
    EXPECT_FALSE(w.stats(1).lastPtzStop);
    ASSERT_EQ(Brenix_PTZControlEx(handle, 0, 17, 5, 2, 3, 0), 1);
    // The three values arrive in argument order: 5, 2, 3, so index 2 holds 3.
    EXPECT_EQ(w.stats(1).lastPtzValues[2], 3);
    const int32_t block[4] = {1, 2, 3, 1};
    ASSERT_EQ(Brenix_PTZControlBlock(handle, 0, block), 1);
    EXPECT_EQ(w.stats(1).lastPtzCommand, 31);
    EXPECT_TRUE(w.stats(1).lastPtzStop);
    EXPECT_EQ(Brenix_PTZControl(handle, 9, 3, 0, 6), 0);

    // Two hours is far beyond the 2 second tolerance below, so the check can't pass if the clock
    // was left alone.
    const int64_t target = w.deviceClock(1) + 7200;
    std::tm tm{};
    const std::time_t t = std::time_t(target);
    localtime_r(&t, &tm);
    // BrenixTime has an extra field between day and hour and another after the seconds, both left
    // 0 here. Leaving out the first would put the hour in the wrong place and shift everything
    // after it.
    const BrenixTime when{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0,
                          tm.tm_hour,        tm.tm_min,     tm.tm_sec,  0};
    ASSERT_EQ(Brenix_SetDeviceTime(handle, &when), 1);
    EXPECT_NEAR(double(w.deviceClock(1)), double(target), 2.0);
    // Month 13 doesn't exist, and the call must refuse it by returning 0.
    const BrenixTime bad{2024, 13, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(Brenix_SetDeviceTime(handle, &bad), 0);

    ASSERT_EQ(Brenix_MakeKeyFrame(handle, 0, 1), 1);
    EXPECT_EQ(w.stats(1).keyFrameRequests, 1);
}
