// The own-protocol connector against a simulated world: logins and their log lines, streams,
// record search, LAN searches, IP change, configuration, device log, alarms and disconnects.
#include "tests/core/connectors/connector_fixture.h"
#include "tests/support/LocalZone.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace connectors::test;
using devsim::World;
using pelko::test::waitUntil;

namespace {

// The factory keeps one connector for vendor 0, so repeated calls within a test reach the same
// object, and the first call after a release makes a new one. The static_cast checks nothing; it
// relies on vendor 0 yielding a CQuorConnect.
CQuorConnect* connector()
{
    return static_cast<CQuorConnect*>(getConnector(0, 0));
}

int32_t loginNvr(Pelko_DeviceInfo* working = nullptr)
{
    Pelko_DeviceInfo record = deviceRecord("127.0.0.11", "admin", "s3cret-pw");
    Pelko_DeviceInfo copy = record;
    return connector()->ConnectDevice(record, working ? working : &copy);
}

// Collects what onBlock receives. The three vectors grow together under the mutex, so index i
// describes one block in all of them. count() takes the mutex itself, and std::mutex is not
// recursive, so a test that already holds the lock must read the vectors directly.
struct Blocks
{
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> data;
    std::vector<int32_t> handles;
    std::vector<std::thread::id> threads;
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return data.size();
    }
};

void onBlock(int32_t handle, int32_t, uint8_t* data, int32_t size, void* user)
{
    auto* b = static_cast<Blocks*>(user);
    std::lock_guard<std::mutex> lock(b->mutex);
    // The bytes are copied out during the call, so the later checks do not depend on how long the
    // caller's buffer lives.
    b->data.emplace_back(data, data + size);
    b->handles.push_back(handle);
    b->threads.push_back(std::this_thread::get_id());
}

// Collects search reports. counts, logins and threads get one element per callback, but entries is
// one flat list over all reports: reports of 64, 64 and 2 give three counts and 130 entries. Lock
// rules are as for Blocks.
struct Reports
{
    std::mutex mutex;
    std::vector<int32_t> counts;
    std::vector<RecordFileEntry> entries;
    std::vector<int32_t> logins;
    std::vector<std::thread::id> threads;
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return counts.size();
    }
};

void onRecords(int32_t login, const RecordFileEntry* entries, int32_t count, void* user)
{
    auto* r = static_cast<Reports*>(user);
    std::lock_guard<std::mutex> lock(r->mutex);
    r->counts.push_back(count);
    r->logins.push_back(login);
    r->threads.push_back(std::this_thread::get_id());
    // A report with count 0 (nothing found) or -1 (refused) still points to one entry, which
    // carries the channel. max(count, 1) keeps that entry, so the tests may read entries[0] after
    // any report.
    for (int32_t i = 0; i < std::max(count, 1); ++i)
        r->entries.push_back(entries[i]);
}

// Builds a query for one channel and a time range in seconds. Words not named here stay 0 through
// the value initialisation. The limit of 512 files is above the 130 of the largest search below,
// so it does not cut a result short.
RecordQuery query(int32_t login, int32_t channel, int64_t begin, int64_t end, int32_t type = 0)
{
    RecordQuery q{};
    q.at(RecordQuery::kLoginHandle) = login;
    q.at(RecordQuery::kDeviceId) = 1;
    q.at(RecordQuery::kChannel) = channel;
    q.at(RecordQuery::kBegin) = int32_t(begin);
    q.at(RecordQuery::kEnd) = int32_t(end);
    q.at(RecordQuery::kRecordType) = type;
    q.at(RecordQuery::kMaxFiles) = 512;
    return q;
}

// Takes bytes 4 to 11 of the 16-byte digest and writes them as 16 hex digits. The LAN search test
// feeds it "00123456789f": that is a MAC ending in 9a with 5 added, without colons and with its
// leading zeros kept.
QByteArray md5Middle(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).mid(4, 8).toHex();
}

} // namespace

// Each test ends by releasing the connector, which waits for its search workers.
class QuorConnect : public ::testing::Test
{
protected:
    // Runs after the test body, when the body's locals are already destroyed. A test that hands a
    // local Reports to a search therefore has to wait for the last report before it returns; the
    // wait in here comes too late for that.
    void TearDown() override { releaseConnector(0, 0); }
};

// ---- Logins ----

TEST_F(QuorConnect, ALoginFillsTheWorkingCopyAndSetsTheDeviceClock)
{
    loadWorld();
    Pelko_DeviceInfo working = deviceRecord("127.0.0.11", "admin", "s3cret-pw");
    const int32_t handle = loginNvr(&working);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(working.LoginResult, 1);
    EXPECT_EQ(working.AnalogChan, 2);
    EXPECT_EQ(working.DigitalChan, 1);
    EXPECT_EQ(working.AlarmInputChan, 4);
    EXPECT_EQ(working.AlarmChan, 1);
    EXPECT_EQ(working.DeviceType, 1);
    EXPECT_STREQ(working.CloudID, "sim-nvr-0001"); // the serial the device reports
    EXPECT_EQ(World::instance().stats(1).timeSets, 1);
    EXPECT_TRUE(connector()->DisconnectDevice(handle));
    // The first call has ended the login, so the same handle is unknown the second time.
    EXPECT_FALSE(connector()->DisconnectDevice(handle));

    // One stamped line per step.
    EXPECT_EQ(connectorLogTexts(),
              QStringList({"-->login type = ip login ", "before login, ip=127.0.0.11,port=34567",
                           "ip=127.0.0.11,port=34567, login succeed,device type = 1"}));
}

TEST_F(QuorConnect, AWrongPasswordGivesMinus7AndNoPasswordReachesTheLog)
{
    loadWorld();
    Pelko_DeviceInfo record = deviceRecord("127.0.0.11", "admin", "wrong-pw-123");
    Pelko_DeviceInfo working = record;
    // A value that no login here gives, so the -7 checked below must have been written by the
    // failed login and cannot be left over.
    working.LoginResult = 55;
    EXPECT_EQ(connector()->ConnectDevice(record, &working), -7);
    EXPECT_EQ(working.LoginResult, -7);
    EXPECT_EQ(working.AnalogChan, 0); // nothing else is filled
    EXPECT_EQ(World::instance().stats(1).timeSets, 0);
    // An unknown user and a wrong password have different codes, -8 and -7. The time-out of the
    // next login, at an address where nothing answers, gives a third, -4.
    record = deviceRecord("127.0.0.11", "nobody", "s3cret-pw");
    EXPECT_EQ(connector()->ConnectDevice(record, &working), -8);
    record = deviceRecord("127.0.0.99", "admin", "s3cret-pw");
    EXPECT_EQ(connector()->ConnectDevice(record, &working), -4); // no answer: time-out
    // A successful login is added so that the log also covers a case using the right password; the
    // check that "s3cret-pw" is absent would prove less without it.
    ASSERT_GT(loginNvr(), 0);

    const QByteArray log = connectorLog();
    EXPECT_TRUE(log.contains("ip=127.0.0.11,port=34567, login failed"));
    EXPECT_TRUE(log.contains("ip=127.0.0.99,port=34567, login failed"));
    EXPECT_TRUE(log.contains("login succeed"));
    EXPECT_FALSE(log.contains("wrong-pw-123"));
    EXPECT_FALSE(log.contains("s3cret-pw"));
}

TEST_F(QuorConnect, LoginTypes)
{
    loadWorld();
    // Cloud serial: logged as such; the serial the device reports lands in CloudID.
    Pelko_DeviceInfo cloud = deviceRecord("", "admin", "s3cret-pw", 2);
    std::strcpy(cloud.CloudID, "sim-nvr-0001");
    // The working record is copied afresh before each kind of login, so nothing an earlier login
    // filled in, such as CloudID, can satisfy a later check.
    Pelko_DeviceInfo working = cloud;
    EXPECT_GT(connector()->ConnectDevice(cloud, &working), 0);
    EXPECT_EQ(connectorLogTexts().value(0), "-->login type = cloud sn ");

    // UUID: CloudID keeps the UUID although the device reports a serial.
    Pelko_DeviceInfo uuid = deviceRecord("", "admin", "s3cret-pw", 4);
    std::strcpy(uuid.CloudID, "uuid-nvr-0001");
    working = uuid;
    EXPECT_GT(connector()->ConnectDevice(uuid, &working), 0);
    EXPECT_STREQ(working.CloudID, "uuid-nvr-0001");

    // A host name logs in with its resolved address.
    Pelko_DeviceInfo named = deviceRecord("localhost", "admin", "");
    working = named;
    EXPECT_GT(connector()->ConnectDevice(named, &working), 0);
    EXPECT_TRUE(connectorLogTexts().contains("before login, ip=127.0.0.1,port=34567"));
    EXPECT_STREQ(working.CloudID, ""); // no serial reported: CloudID stays

    // IPv6 by address and port.
    Pelko_DeviceInfo six = deviceRecord("::1", "admin", "", 5);
    working = six;
    EXPECT_GT(connector()->ConnectDevice(six, &working), 0);
    const QStringList texts = connectorLogTexts();
    // Guards the index size() - 2 below. The last two lines belong to the IPv6 login: one is
    // written before the attempt and one with its outcome.
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[texts.size() - 2], "before login, ip=::1,port=34567");
    EXPECT_TRUE(texts.last().startsWith("ip=::1,port=34567, login succeed,device type = "))
        << texts.last().toStdString();
}

// ---- Streams ----

TEST_F(QuorConnect, AStreamReachesTheCallerThroughTheTable)
{
    loadWorld();
    const int32_t login = loginNvr();
    Blocks blocks;
    const int32_t stream = connector()->ConnectChanel(login, 0, 1, 0, &onBlock, &blocks);
    ASSERT_GT(stream, 0);
    // Frames that came before the callback was set reach it within the call, on this thread; every
    // later one on the world's thread of the stream.
    const size_t heldAtConnect = blocks.count();
    // Three blocks beyond those held at connect guarantee that the thread check below has
    // something to look at. A block that slips in between the return of ConnectChanel and the
    // count is treated as held, which skips its check but cannot fail the test.
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= heldAtConnect + 3; }));
    EXPECT_TRUE(connector()->DisconnectChanel(stream, 0, 0));
    // Taken after DisconnectChanel has returned, this is the final number: the 150 ms wait further
    // down fails the test if even one more block arrives.
    const size_t stopped = blocks.count();
    {
        // The lock lives in its own block because count() is called again below and would deadlock
        // if this thread still held the mutex.
        std::lock_guard<std::mutex> lock(blocks.mutex);
        for (size_t i = 0; i < stopped; ++i) {
            EXPECT_EQ(blocks.handles[i], stream);
            EXPECT_EQ(blocks.data[i][2], 1); // behind the private frame header
            EXPECT_TRUE(blocks.data[i][3] == 0xFC || blocks.data[i][3] == 0xFD);
            if (i >= heldAtConnect) {
                EXPECT_NE(blocks.threads[i], std::this_thread::get_id()) << "block " << i;
            }
        }
    }
    // Disconnecting also takes the stream's entry out of the base class's table, so a late block
    // would find no callback to go to.
    ISocketInterFace::StreamEntry entry;
    EXPECT_EQ(connector()->findStreamCallback(stream, &entry), -1);
    EXPECT_FALSE(waitUntil([&] { return blocks.count() > stopped; }, std::chrono::milliseconds(150)));
    EXPECT_FALSE(connector()->DisconnectChanel(stream, 0, 0));
    // The login reported two analog channels and one digital, so channel 9 does not exist; the
    // answer is 0 and no stream handle.
    EXPECT_EQ(connector()->ConnectChanel(login, 9, 0, 0, &onBlock, &blocks), 0);
}

// The first stream opens normally and gets a handle, but the table's routing drops blocks whose
// user value is null. The second stream is the yardstick: by the time it has delivered five
// blocks, the silent one has had time to deliver too. If routing did call onBlock for it, the null
// user would be dereferenced there.
TEST_F(QuorConnect, AStreamWithoutUserValueDeliversNothing)
{
    loadWorld();
    const int32_t login = loginNvr();
    Blocks blocks;
    const int32_t silent = connector()->ConnectChanel(login, 0, 1, 0, &onBlock, nullptr);
    const int32_t heard = connector()->ConnectChanel(login, 1, 1, 0, &onBlock, &blocks);
    ASSERT_GT(silent, 0);
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= 5; }));
    connector()->DisconnectChanel(silent, 0, 0);
    connector()->DisconnectChanel(heard, 0, 0);
    std::lock_guard<std::mutex> lock(blocks.mutex);
    for (int32_t h : blocks.handles)
        EXPECT_EQ(h, heard);
}

// ---- Record search ----

TEST_F(QuorConnect, ARecordSearchOver130FilesReports64_64_2OnAWorker)
{
    loadWorld();
    const int32_t login = loginNvr();
    const int64_t begin = World::instance().recordings(1, 0).front().begin;
    Reports reports;
    // The 0 says only that the search was accepted. The results come later through onRecords on a
    // worker thread. The day-long range covers all 130 files, which are reported in batches of at
    // most 64: 64 + 64 + 2.
    EXPECT_EQ(connector()->QueryRecordFiles(query(login, 0, begin, begin + 86400), &onRecords, &reports), 0);
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 3; }));
    std::lock_guard<std::mutex> lock(reports.mutex);
    EXPECT_EQ(reports.counts, (std::vector<int32_t>{64, 64, 2}));
    EXPECT_EQ(reports.entries.size(), 130u);
    EXPECT_NE(reports.threads[0], std::this_thread::get_id());
    EXPECT_EQ(reports.logins[0], login);
    // The entries are compared by index, so this checks that the batches keep the order of the
    // device's recordings as well as their content.
    const auto files = World::instance().recordings(1, 0);
    for (size_t i = 0; i < reports.entries.size(); ++i)
        EXPECT_STREQ(reports.entries[i].fileName, files[i].fileName.c_str()) << i;
    const RecordFileEntry& first = reports.entries[0];
    EXPECT_EQ(first.channel, 0);
    EXPECT_EQ(first.size, files[0].sizeKb);
    EXPECT_EQ(first.recordType, 3);
    EXPECT_EQ(first.begin.year, 2024);
    EXPECT_EQ(first.begin.hour, 10);
    EXPECT_EQ(first.end.minute, 1);
}

TEST_F(QuorConnect, RecordTypesComeFromTheFileNames)
{
    loadWorld();
    const int32_t login = loginNvr();
    const int64_t begin = World::instance().recordings(1, 1).front().begin;
    Reports reports;
    connector()->QueryRecordFiles(query(login, 1, begin, begin + 3600), &onRecords, &reports);
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    std::lock_guard<std::mutex> lock(reports.mutex);
    ASSERT_EQ(reports.counts[0], 5);
    std::vector<int32_t> types;
    for (const RecordFileEntry& e : reports.entries)
        types.push_back(e.recordType);
    // "[M][R]" is regular ("[R]" is looked for first), then motion, alarm, manual, and a name
    // without a marker counts as regular.
    EXPECT_EQ(types, (std::vector<int32_t>{3, 2, 1, 4, 3}));
    // A name with both markers gets 4, the type of a manual recording, and not the 1 of an alarm:
    // with several markers the order of the lookups decides, not the position in the name.
    EXPECT_EQ(CQuorConnect::recordTypeOfName("x[A][H]"), 4);
}

TEST_F(QuorConnect, EmptyAndRefusedSearchesReportOnceWithTheChannel)
{
    loadWorld();
    const int32_t login = loginNvr();
    const int64_t begin = World::instance().recordings(1, 0).front().begin;
    Reports empty, refused;
    // One after the other: the injected fault goes to whichever search asks the device first.
    World::instance().failNextCall(1, BRENIX_ERR_NO_RIGHT, devsim::Op::RecordSearch);
    connector()->QueryRecordFiles(query(login, 1, begin, begin + 3600), &onRecords, &refused);
    ASSERT_TRUE(waitUntil([&] { return refused.size() == 1; }));
    // The range ends an hour before the first recording of channel 0, and no file of channel 1
    // falls into it either, so the search succeeds with nothing to list and reports count 0 where
    // the refused one reports -1.
    connector()->QueryRecordFiles(query(login, 1, begin - 86400, begin - 3600), &onRecords, &empty);
    ASSERT_TRUE(waitUntil([&] { return empty.size() == 1; }));
    EXPECT_FALSE(
        waitUntil([&] { return empty.size() > 1 || refused.size() > 1; }, std::chrono::milliseconds(100)));
    // Both locks are taken after the last wait, because the wait's condition calls size(), which
    // locks the same mutexes.
    std::lock_guard<std::mutex> a(empty.mutex);
    std::lock_guard<std::mutex> b(refused.mutex);
    EXPECT_EQ(empty.counts[0], 0);
    EXPECT_EQ(empty.entries[0].channel, 1);
    EXPECT_EQ(refused.counts[0], -1);
    EXPECT_EQ(refused.entries[0].channel, 1);
    EXPECT_EQ(refused.entries[0].fileName[0], '\0');
}

TEST_F(QuorConnect, OverlappingSearchesAnswerTheirOwnCallers)
{
    loadWorld();
    const int32_t login = loginNvr();
    // With each answer held back for 100 ms, the second search starts while the first is still
    // waiting. Different channels and different counts, 5 and 10, make it visible if one search's
    // results reach the other's caller.
    World::instance().setAnswerDelay(1, std::chrono::milliseconds(100)); // both in flight at once
    const int64_t begin = World::instance().recordings(1, 0).front().begin;
    Reports first, second;
    connector()->QueryRecordFiles(query(login, 1, begin + 3600, begin + 7200), &onRecords, &first);
    // Ten minutes of channel 0 hold ten files, one a minute.
    connector()->QueryRecordFiles(query(login, 0, begin, begin + 600), &onRecords, &second);
    ASSERT_TRUE(waitUntil([&] { return first.size() == 1 && second.size() == 1; }));
    std::lock_guard<std::mutex> a(first.mutex);
    std::lock_guard<std::mutex> b(second.mutex);
    EXPECT_EQ(first.counts[0], 5);
    EXPECT_EQ(first.entries[0].channel, 1);
    EXPECT_EQ(second.counts[0], 10);
    EXPECT_EQ(second.entries[0].channel, 0);
}

// ---- LAN search and IP change ----

TEST_F(QuorConnect, LanSearchFillsRecordsAndMakesASerialFromTheMac)
{
    loadWorld();
    std::vector<Pelko_LanDeviceInfo> out(10);
    int32_t count = 10;
    ASSERT_TRUE(connector()->SearchDevice(out.data(), 10, &count, 3000));
    ASSERT_EQ(count, 2); // the own-protocol devices
    const Pelko_LanDeviceInfo& nvr = out[0];
    EXPECT_STREQ(nvr.Name, "NVR");
    EXPECT_STREQ(nvr.Address, "127.0.0.11");
    EXPECT_STREQ(nvr.Mask, "255.0.0.0");
    EXPECT_STREQ(nvr.Gateway, "127.0.0.1");
    EXPECT_STREQ(nvr.Serial, "sim-nvr-0001");
    EXPECT_STREQ(nvr.MAC, "00:12:34:56:78:91");
    EXPECT_EQ(nvr.Port, 34567);
    EXPECT_EQ(nvr.NetValue7, 3); // the channel count word
    EXPECT_EQ(nvr.Vendor, 0);
    EXPECT_EQ(nvr.IPv6Address[0], '\0'); // the first form copies no IPv6 text
    // No serial: MD5 (mode 0) of the MAC read as a number plus 5.
    EXPECT_EQ(QByteArray(out[1].Serial), md5Middle("00123456789f"));

    // Two devices answer as before, but with room for one record the search still succeeds and the
    // count stays at the capacity.
    count = 1;
    ASSERT_TRUE(connector()->SearchDevice(out.data(), 1, &count, 3000));
    EXPECT_EQ(count, 1);
    // The fault for a LAN search is set under number 0, not under a device's own number as in the
    // other tests. A failed search answers false.
    World::instance().failNextCall(0, BRENIX_ERR_TIMEOUT, devsim::Op::LanSearch);
    EXPECT_FALSE(connector()->SearchDevice(out.data(), 10, &count, 3000));
}

TEST_F(QuorConnect, LanSearchV2FillsUpToTheCapacityAndFiltersIPv6)
{
    std::string devices;
    for (int i = 0; i < 12; ++i) {
        devices += std::string(i ? "," : "") + R"({"name":"Cam)" + std::to_string(i) +
                   R"(","address":"127.0.0.)" + std::to_string(31 + i) + R"(","mac":"00:12:34:56:79:)" +
                   std::to_string(10 + i) + "\"" + (i % 2 == 0 ? R"(,"ipv6":"::1")" : "") + "}";
    }
    loadWorld(R"({"settings":{"lanSearchDelayMs":10},"devices":[)" + devices + "]}");
    std::vector<Pelko_LanDeviceInfo> out(12);
    int32_t count = 0;
    // count starts at 0 and ten records still come back, so the capacity is taken from the second
    // argument and count is used for the answer.
    ASSERT_TRUE(connector()->SearchDevice_V2(out.data(), 10, &count, 3000, 0));
    EXPECT_EQ(count, 10);
    EXPECT_STREQ(out[9].Name, "Cam9");
    EXPECT_EQ(out[10].Name[0], '\0'); // past the capacity nothing is written
    // Clears the records of the first search, which would otherwise still sit in the array and
    // could pass for results of the second.
    std::fill(out.begin(), out.end(), Pelko_LanDeviceInfo{});
    // The last argument 1 keeps the devices that have an IPv6 address. Kept records are packed
    // without gaps, so index 1 holds Cam2 and not Cam1.
    ASSERT_TRUE(connector()->SearchDevice_V2(out.data(), 12, &count, 3000, 1));
    EXPECT_EQ(count, 6);
    EXPECT_STREQ(out[1].Name, "Cam2");
    EXPECT_STREQ(out[1].IPv6Address, "::1");
}

TEST_F(QuorConnect, AnIpChangeWithAWrongPasswordReportsInvalidPassword)
{
    loadWorld();
    std::vector<Pelko_LanDeviceInfo> out(10);
    int32_t count = 10;
    ASSERT_TRUE(connector()->SearchDevice(out.data(), 10, &count, 3000));
    ModifyIpRequest request{};
    // The request starts from the record the search found, and the new address then replaces the
    // old one. Fields left alone, such as the port, are sent back as they were found.
    request.device = out[0];
    std::strcpy(request.device.Address, "127.0.0.50");
    std::strcpy(request.userName, "admin");
    std::strcpy(request.password, "nope");
    std::strcpy(request.hostMac, "02:00:00:00:00:01");
    request.flag = 1;
    EXPECT_EQ(connector()->ModifyIPWithoutLogin(&request), -7);
    // Only the password changes between the two calls, so the -7 above is due to it alone, and a
    // refused attempt does not stand in the way of the next one.
    std::strcpy(request.password, "s3cret-pw");
    EXPECT_EQ(connector()->ModifyIPWithoutLogin(&request), 1);
    EXPECT_EQ(World::instance().device(1)->address, "127.0.0.50");
    EXPECT_EQ(World::instance().device(1)->port, 34567); // the port travels back unchanged
    EXPECT_EQ(connector()->ModifyIPWithoutLogin(nullptr), -1);
}

// ---- Configuration and device log ----

TEST_F(QuorConnect, ConfigurationResultsRawAndMapped)
{
    loadWorld();
    const int32_t login = loginNvr();
    uint8_t record[32];
    int32_t returned = -1;
    // The last argument chooses the form of a failure: 0 gives the mapped API code, 1 the SDK's
    // own. Success is 1 in both forms.
    EXPECT_EQ(connector()->GetDevConfig(login, 0, 36, 0, record, sizeof record, &returned, 0), 1);
    EXPECT_EQ(returned, 32);
    uint8_t mine[4] = {1, 2, 3, 4};
    EXPECT_EQ(connector()->SetDevConfig(login, 0, 36, 0, mine, 4, 0), 1);
    // The write replaces the stored record as a whole: it was 32 bytes long and is now the 4 bytes
    // sent, with no remainder of the old one.
    EXPECT_EQ(World::instance().configRecord(1, 36, 0), std::vector<uint8_t>({1, 2, 3, 4}));
    // The special reads answer yes or no and report no bytes.
    returned = -1;
    EXPECT_EQ(connector()->GetDevConfig(login, 0, 65535, -1, record, sizeof record, &returned, 1), 1);
    EXPECT_EQ(returned, 0);
    // Failures: raw gives the SDK's code, mapped the API code.
    EXPECT_EQ(connector()->GetDevConfig(login, 0, 36, 9, record, sizeof record, &returned, 1),
              BRENIX_ERR_INVALID_PARAM);
    EXPECT_EQ(connector()->GetDevConfig(login, 0, 36, 9, record, sizeof record, &returned, 0), -1);
    // An injected fault hits one matching call and is then used up, so it is set again before each
    // call that is meant to fail.
    World::instance().failNextCall(1, BRENIX_ERR_NO_RIGHT, devsim::Op::Config);
    EXPECT_EQ(connector()->SetDevConfig(login, 0, 36, 0, mine, 4, 0), -15);
    // A refused special read is a failure, not a success.
    World::instance().failNextCall(1, BRENIX_ERR_NO_RIGHT, devsim::Op::Config);
    EXPECT_EQ(connector()->GetDevConfig(login, 0, 65534, -1, record, sizeof record, &returned, 0), -15);
    World::instance().failNextCall(1, BRENIX_ERR_NO_RIGHT, devsim::Op::Config);
    // Asked for raw results, a refused special read answers 0, the "no" of its yes-or-no answer,
    // where the mapped form above gave -15.
    EXPECT_EQ(connector()->GetDevConfig(login, 0, 65536, -1, record, sizeof record, &returned, 1), 0);
}

TEST_F(QuorConnect, DeviceLogQueries)
{
    loadWorld();
    const int32_t login = loginNvr();
    DeviceLogQuery condition{};
    // The words are year, month and day, and the rest stay 0. The range has to include the
    // device's current clock, because two of the three entries expected below are written during
    // this test.
    condition.begin[0] = 2020;
    condition.begin[1] = 1;
    condition.begin[2] = 1;
    condition.end[0] = 2037;
    condition.end[1] = 1;
    condition.end[2] = 1;
    std::vector<uint8_t> answer(kDeviceLogAnswerSize, 0);
    EXPECT_EQ(connector()->QueryDeviceLog(login, &condition, answer.data(), int32_t(answer.size()), 0), 1);
    int32_t n = 0;
    // The answer starts with a 4-byte entry count, followed by the entries of 160 bytes each.
    // memcpy reads the count without assuming that the byte buffer is aligned for an int32_t.
    std::memcpy(&n, answer.data(), 4);
    EXPECT_EQ(n, 3); // the file's entry, this login and the clock set after it
    EXPECT_STREQ(reinterpret_cast<const char*>(answer.data() + 4), "Reboot");
    // A failure whose last error is 0 still counts as success; others are mapped.
    World::instance().failNextCall(1, 0, devsim::Op::Log);
    EXPECT_EQ(connector()->QueryDeviceLog(login, &condition, answer.data(), int32_t(answer.size()), 0), 1);
    World::instance().failNextCall(1, BRENIX_ERR_NO_RIGHT, devsim::Op::Log);
    EXPECT_EQ(connector()->QueryDeviceLog(login, &condition, answer.data(), int32_t(answer.size()), 0), -15);
    // A smaller area is filled only as far as it reaches.
    std::vector<uint8_t> small(4 + 160 + 8, 0xAB);
    // The size passed is 164 bytes, 4 for the count and 160 for one entry, so one of the three
    // entries fits and the count says 1. The last 8 bytes are not announced; the 0xAB at index 164
    // shows that nothing was written past the end.
    EXPECT_EQ(connector()->QueryDeviceLog(login, &condition, small.data(), int32_t(small.size()) - 8, 0), 1);
    std::memcpy(&n, small.data(), 4);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(small[4 + 160], 0xAB);
}

// ---- Alarms and disconnects ----

namespace {
// Collects alarms from a library thread. Kinds, lengths and threads stay in step by index, and the
// order of arrival is kept because the test compares it with the order of raising.
struct Alarms
{
    std::mutex mutex;
    std::vector<int32_t> kinds;
    std::vector<int32_t> lengths;
    std::vector<std::thread::id> threads;
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return kinds.size();
    }
};
void onAlarm(int32_t, int32_t kind, const char*, int32_t length, void* user)
{
    auto* a = static_cast<Alarms*>(user);
    std::lock_guard<std::mutex> lock(a->mutex);
    a->kinds.push_back(kind);
    a->lengths.push_back(length);
    a->threads.push_back(std::this_thread::get_id());
}

// Collects disconnect reports, each as the callback's first argument paired with the login handle.
// size() locks, so it must not be called while holding the mutex.
struct Lost
{
    std::mutex mutex;
    std::vector<std::pair<int32_t, int32_t>> calls;
    std::vector<std::thread::id> threads;
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }
};
void onLost(int32_t first, int32_t login, void* user)
{
    auto* l = static_cast<Lost*>(user);
    std::lock_guard<std::mutex> lock(l->mutex);
    l->calls.emplace_back(first, login);
    l->threads.push_back(std::this_thread::get_id());
}
} // namespace

TEST_F(QuorConnect, AlarmsArriveWithTheirKinds)
{
    loadWorld();
    Alarms alarms;
    // Slot 0 takes the alarm callback and slot 1 the disconnect callback, both cast to one common
    // pointer type. The compiler can no longer check the signature, so onAlarm and onLost must
    // match exactly what the connector calls through that pointer.
    EXPECT_EQ(connector()->RegisterAllCallback(0, reinterpret_cast<ConnectorCallback>(&onAlarm), &alarms), 1);
    const int32_t login = loginNvr();
    ASSERT_TRUE(connector()->SubscribeAlarm(login, 1));
    using K = devsim::AlarmKind;
    // Each device event is paired with the kind the callback must receive. Local input, network
    // input and manual alarms share kind 1. Video loss is 0, which is also what the event numbers
    // 7 and -1 give at the end, so a 0 alone does not prove a video loss.
    const std::vector<std::pair<K, int32_t>> table = {
        {K::LocalInput, 1}, {K::NetInput, 1},  {K::Manual, 1},   {K::Motion, 2},       {K::VideoLoss, 0},
        {K::Blind, 4},      {K::DiskError, 6}, {K::DiskFull, 5}, {K::VideoAnalysis, 3}};
    for (const auto& row : table)
        World::instance().raiseAlarm(1, 0, row.first);
    ASSERT_TRUE(waitUntil([&] { return alarms.size() == table.size(); }));
    std::lock_guard<std::mutex> lock(alarms.mutex);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(alarms.kinds[i], table[i].second) << i;
    EXPECT_EQ(alarms.lengths[0], 44);
    EXPECT_NE(alarms.threads[0], std::this_thread::get_id());
    EXPECT_EQ(CQuorConnect::alarmKindOfEvent(7), 0);
    EXPECT_EQ(CQuorConnect::alarmKindOfEvent(-1), 0);
}

TEST_F(QuorConnect, AnInjectedDisconnectReachesTheDisconnectCallbackOnALibraryThread)
{
    loadWorld();
    Lost lost;
    // For slot 1 the result is the user pointer cut to 32 bits, not the 1 that slot 0 gives. On a
    // 64-bit platform it cannot be turned back into the pointer.
    EXPECT_EQ(connector()->RegisterAllCallback(1, reinterpret_cast<ConnectorCallback>(&onLost), &lost),
              int32_t(reinterpret_cast<intptr_t>(&lost)));
    const int32_t login = loginNvr();
    ASSERT_GT(login, 0);
    World::instance().dropLink(1);
    ASSERT_TRUE(waitUntil([&] { return lost.size() == 1; }));
    {
        std::lock_guard<std::mutex> lock(lost.mutex);
        EXPECT_EQ(lost.calls[0], std::make_pair(0, login));
        EXPECT_NE(lost.threads[0], std::this_thread::get_id());
    }
    EXPECT_TRUE(connector()->DisconnectDevice(login)); // the login module logs the lost login out
    // Cleared callbacks hear nothing.
    connector()->RegisterAllCallback(1, nullptr, nullptr);
    // A second login and a second dropped link repeat the event that was reported before, now with
    // the callback cleared, so the count has to stay at 1.
    ASSERT_GT(loginNvr(), 0);
    World::instance().dropLink(1);
    EXPECT_FALSE(waitUntil([&] { return lost.size() > 1; }, std::chrono::milliseconds(150)));
    // An index that is neither the alarm nor the disconnect slot answers 0.
    EXPECT_EQ(connector()->RegisterAllCallback(5, nullptr, nullptr), 0);
}

// ---- Playback, download, control ----

namespace {
// Collects pairs of total and current position. A current value of -1 marks the end, and ended()
// looks at the latest call alone, so it is false before the first call.
struct Progress
{
    std::mutex mutex;
    std::vector<std::pair<int32_t, int32_t>> calls;
    bool ended()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !calls.empty() && calls.back().second == -1;
    }
};
void onProgress(int32_t, int32_t total, int32_t current, void* user)
{
    auto* p = static_cast<Progress*>(user);
    std::lock_guard<std::mutex> lock(p->mutex);
    p->calls.emplace_back(total, current);
}
} // namespace

TEST_F(QuorConnect, PlaybackAndDownloadOfRecordFiles)
{
    loadWorld();
    const int32_t login = loginNvr();
    const devsim::Recording two = World::instance().recordings(1, 1)[0];
    RecordFileInfo file;
    file.Channel = 1;
    file.FileSize = two.sizeKb;
    file.StartTime = int32_t(two.begin);
    file.EndTime = int32_t(two.end);
    std::strncpy(file.FilePath, two.fileName.c_str(), sizeof file.FilePath - 1);

    // Without a record file there is nothing to play, and the call answers 0 even though the
    // callbacks are given.
    EXPECT_EQ(connector()->PlayBackByRecordFile(login, 1, nullptr, &onProgress, &onBlock, nullptr, 0), 0);
    Blocks blocks;
    Progress progress;
    // One user value serves the data and the position callback; here only the data is watched.
    const int32_t playback =
        connector()->PlayBackByRecordFile(login, 1, &file, nullptr, &onBlock, &blocks, 0);
    ASSERT_GT(playback, 0);
    ASSERT_TRUE(waitUntil([&] { return blocks.count() >= 3; }));
    EXPECT_EQ(connector()->PausePlayBack(playback, 0, 0, 1), 1);
    EXPECT_EQ(connector()->PausePlayBack(playback, 0, 0, 0), 1);
    EXPECT_EQ(connector()->SeekPlayBack(playback, 1, 0), 1);
    // The base class answers 0 for fast and slow playback, so the 1 here shows that this connector
    // carries the operation out itself.
    EXPECT_EQ(connector()->FastPlayBack(playback, 1, 2), 1);
    EXPECT_EQ(connector()->SlowPlayBack(playback, 1, 0), 1);
    EXPECT_TRUE(connector()->StopPlayBack(playback, 0, 0));
    EXPECT_FALSE(connector()->StopPlayBack(0, 0, 0));
    {
        std::lock_guard<std::mutex> lock(blocks.mutex);
        EXPECT_EQ(blocks.data[0][3], 0xFC);
        EXPECT_EQ(blocks.handles[0], playback);
    }

    QTemporaryDir dir;
    const std::string path = dir.filePath("two.h264").toStdString();
    EXPECT_EQ(connector()->DownLoadByRecordFile(login, 1, nullptr, path.c_str(), &onProgress, &progress), 0);
    const int32_t download =
        connector()->DownLoadByRecordFile(login, 1, &file, path.c_str(), &onProgress, &progress);
    ASSERT_GT(download, 0);
    ASSERT_TRUE(waitUntil([&] { return progress.ended(); }));
    // The download has already reported its end, yet its handle is still valid and stopping it
    // succeeds. Handle 0 is refused.
    EXPECT_TRUE(connector()->StopDownLoad(download, 1, 1));
    EXPECT_FALSE(connector()->StopDownLoad(0, 1, 1));
    EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 100000);

    // By time: the name of the file written comes back.
    char name[256] = {};
    Progress spanProgress;
    const int32_t span = connector()->DownLoadByTime(
        login, 1, two.begin, two.end, name, dir.path().toUtf8().constData(), &onProgress, 0, &spanProgress);
    ASSERT_GT(span, 0);
    // The buffer receives the bare file name, 39 characters long, without the directory; that is
    // why the check below joins it with dir again.
    EXPECT_EQ(std::strlen(name), 39u);
    ASSERT_TRUE(waitUntil([&] { return spanProgress.ended(); }));
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(name))));
    connector()->StopDownLoad(span, 1, 1);

    Blocks timeBlocks;
    const int32_t byTime =
        connector()->PlayBackByTime(login, 1, two.begin, two.end, nullptr, &onBlock, &timeBlocks, 0);
    ASSERT_GT(byTime, 0);
    ASSERT_TRUE(waitUntil([&] { return timeBlocks.count() >= 1; }));
    EXPECT_TRUE(connector()->StopPlayBack(byTime, 0, 0));
}

TEST_F(QuorConnect, PtzTimeTalkAndReboot)
{
    loadWorld();
    const int32_t login = loginNvr();
    World& w = World::instance();
    const PtzParams move{5, 0, 0, 0};
    EXPECT_EQ(connector()->PtzControl(login, 2, 0, &move, nullptr, 0, 0), 1);
    EXPECT_EQ(w.stats(1).lastPtzCommand, 2);
    EXPECT_EQ(w.stats(1).lastPtzValues[0], 5);
    const PtzParams cruise{3, 4, 6, 1};
    EXPECT_EQ(connector()->PtzControl(login, 31, 1, &cruise, nullptr, 0, 0), 1);
    EXPECT_EQ(w.stats(1).lastPtzCommand, 31);
    EXPECT_EQ(w.stats(1).lastPtzValues[2], 6);
    EXPECT_TRUE(w.stats(1).lastPtzStop);
    const PtzParams preset{7, 2, 3, 0};
    // An extra block of 68 bytes goes along with the command, its first byte 1 and the others 0,
    // and its length is passed next to it.
    const uint8_t extra[68] = {1};
    EXPECT_EQ(connector()->PtzControl(login, 17, 1, &preset, extra, 68, 1), 1);
    EXPECT_EQ(w.stats(1).lastPtzCommand, 17);
    EXPECT_EQ(w.stats(1).lastPtzValues[1], 2);

    // The login has already set the clock once, so the check compares with this starting value
    // instead of a fixed number.
    const int sets = w.stats(1).timeSets;
    EXPECT_EQ(connector()->SyncDeviceTime(login), 1);
    EXPECT_EQ(w.stats(1).timeSets, sets + 1);
    // The device clock runs on after it is set, so the comparison allows 5 seconds for the time
    // between the calls.
    EXPECT_NEAR(double(w.deviceClock(1)), double(std::time(nullptr)), 5.0);
    EXPECT_EQ(connector()->MakeKeyFrame(login, 0, 0), 1);

    const int32_t talk = connector()->StartTalk(login, nullptr, nullptr, nullptr);
    ASSERT_GT(talk, 0);
    const char audio[328] = {};
    // The talk handle takes data until StopTalk; the same call after it answers false.
    EXPECT_TRUE(connector()->SendTalkData(talk, audio, sizeof audio));
    EXPECT_EQ(connector()->StopTalk(talk, 0), 1);
    EXPECT_FALSE(connector()->SendTalkData(talk, audio, sizeof audio));

    EXPECT_EQ(connector()->RebootDevice(login), 1);
    EXPECT_EQ(w.stats(1).reboots, 1);
    EXPECT_FALSE(connector()->UnnamedOperation(0, 0, 0, 0, 0, 0, 0));
}

// ---- Helpers ----

TEST_F(QuorConnect, SplitTextAndTimeConversions)
{
    using Pieces = std::vector<std::pair<int, int>>;
    // Each piece is an offset and a length, and the length includes the separator that ends the
    // piece: "a," is {0, 2}, "bb," is {2, 3} and the final "c" is {5, 1}. When the limit is
    // reached, the last piece takes the whole rest, so a limit of 2 gives "bb,c" as {2, 4}.
    EXPECT_EQ(CQuorConnect::splitText("a,bb,c", ',', 5), (Pieces{{0, 2}, {2, 3}, {5, 1}}));
    EXPECT_EQ(CQuorConnect::splitText("a,bb,", ',', 5), (Pieces{{0, 2}, {2, 3}})); // an empty last piece
    EXPECT_EQ(CQuorConnect::splitText("a,bb,c", ',', 2), (Pieces{{0, 2}, {2, 4}}));
    // Empty text and a limit of 0 both give no pieces at all, not one empty piece.
    EXPECT_EQ(CQuorConnect::splitText("", ',', 3), Pieces{});
    EXPECT_EQ(CQuorConnect::splitText("abc", ',', 0), Pieces{});

    const int64_t t = 1709287445; // 2024-03-01 10:04:05 UTC
    const BrenixTime b = CQuorConnect::toBrenixTime(t);
    EXPECT_EQ(b.year, 2024);
    EXPECT_EQ(CQuorConnect::fromBrenixTime(b), t);
    int32_t six[6];
    CQuorConnect::toSixWords(t, six);
    EXPECT_EQ(six[1], 3);
    EXPECT_EQ(CQuorConnect::fromSixWords(six), t);

    // In a zone with daylight saving the conversion agrees with the C library's, in summer,
    // in winter and on the day the clocks change.
    const LocalZone berlin("Europe/Berlin");
    // Noon UTC on 1 July and on 1 January 2024, then 01:00 and 02:00 UTC on 31 March 2024. The
    // third is the very instant Berlin jumps from 02:00 to 03:00, so its local time must already
    // read 03:00.
    for (int64_t utc : {int64_t(1719835200), int64_t(1704110400), int64_t(1711846800), int64_t(1711850400)}) {
        const BrenixTime local = CQuorConnect::toBrenixTime(utc);
        EXPECT_EQ(CQuorConnect::fromBrenixTime(local), utc) << utc;
        std::tm tm{};
        // std::tm counts years from 1900 and months from 0, while BrenixTime holds the calendar
        // values, hence the two subtractions.
        tm.tm_year = local.year - 1900;
        tm.tm_mon = local.month - 1;
        tm.tm_mday = local.day;
        tm.tm_hour = local.hour;
        tm.tm_min = local.minute;
        tm.tm_sec = local.second;
        // With -1, mktime works out daylight saving from the zone's rules, which makes it a check
        // independent of the isDst the conversion set. None of the four local times occurs twice,
        // so the answer is unambiguous.
        tm.tm_isdst = -1;
        EXPECT_EQ(int64_t(std::mktime(&tm)), utc) << utc;
    }
    EXPECT_EQ(CQuorConnect::toBrenixTime(1719835200).isDst, 1);
    EXPECT_EQ(CQuorConnect::toBrenixTime(1704110400).isDst, 0);
}

// ---- The connector's log file ----

TEST(QuorConnectLog, RollsOverToOneOlderFileAtItsLimit)
{
    // The limit is a setting of the application's config.ini, read at the first line.
    {
        // The inner block matters: QSettings writes pending changes out in its destructor, so the
        // limit is in config.ini before connectorLogLimit() looks for it.
        QSettings ini(pelko::appDirectory() + "/config.ini", QSettings::IniFormat);
        ini.setValue("Connector/LogLimitBytes", 1000);
    }
    ASSERT_EQ(CQuorConnect::connectorLogLimit(), 1000);
    const QString log = pelko::appDirectory() + "/QuorConnectDeviceLog.txt";
    QStringList written;
    // Without its stamp a line has 35 to 37 bytes, so 200 lines come to 7290 bytes, more than
    // seven times the limit. The log therefore rolls over several times and earlier older files
    // are replaced.
    for (int i = 0; i < 200; ++i) {
        const QByteArray line = "-->login type = ip login, line " + QByteArray::number(i) + " \r\n";
        CQuorConnect::appendConnectorLog(line);
        written << QString::fromLatin1(line.chopped(2));
        // Checked after each line, this means the rollover has to happen before a line that would
        // not fit, not after the limit has been passed.
        ASSERT_LE(QFileInfo(log).size(), 1000) << i;
    }
    QFile current(log), older(log + ".1");
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    // The two files hold the latest lines, whole, stamped and in order, as they were written.
    const QStringList kept = logTexts(older.readAll() + current.readAll());
    // A rollover comes when the next stamped line no longer fits, so the older file must be full
    // up to less than one line; 80 bytes is the allowance for that line.
    EXPECT_GT(older.size(), 1000 - 80);
    ASSERT_GT(kept.size(), 10);
    // The kept lines must equal the same number of lines from the end of what was written. A line
    // lost at a rollover, split between the files or out of order would break the match.
    EXPECT_EQ(kept, written.mid(written.size() - kept.size()));
    EXPECT_FALSE(QFile::exists(log + ".2"));
    EXPECT_EQ(QDir(pelko::appDirectory()).entryList({"QuorConnectDeviceLog*"}, QDir::Files).size(), 2);
}

TEST(QuorConnectLog, LimitIsTenMegabytesUnlessSetOtherwise)
{
    {
        QSettings ini(pelko::appDirectory() + "/config.ini", QSettings::IniFormat);
        // The text is not a number, so the setting counts as absent and the built-in limit of
        // 10485760 bytes applies.
        ini.setValue("Connector/LogLimitBytes", "lots");
    }
    EXPECT_EQ(CQuorConnect::connectorLogLimit(), 10 * 1024 * 1024);
    CQuorConnect::appendConnectorLog("one line\r\n");
    CQuorConnect::appendConnectorLog("a text without a line end");
    EXPECT_EQ(connectorLogTexts(), QStringList({"one line", "a text without a line end"}));
}

// The log names devices, addresses and users: it is its owner's alone, whatever the umask, and a
// file of an older run is narrowed.
TEST(QuorConnectLog, IsItsOwnersAloneWhateverTheUmask)
{
    const QString log = pelko::appDirectory() + "/QuorConnectDeviceLog.txt";
    const QByteArray native = QFile::encodeName(log);
    // With mask 0 a new file would normally be readable and writable by everyone, and with 022
    // readable by everyone. Getting 0600 under both shows that the mode comes from the logging
    // code and not from the process.
    for (const mode_t mask : {mode_t(022), mode_t(0)}) {
        for (const bool older : {false, true}) {
            SCOPED_TRACE(testing::Message() << "umask " << mask << (older ? ", an older file" : ", no file"));
            // Removes whatever an earlier round left, so the case without an older file really
            // tests creation.
            QFile::remove(log);
            const mode_t previous = ::umask(mask);
            if (older) {
                QFile file(log);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                // Qt writes permissions as hex digits for owner, user, group and others, so 0x6644
                // is the mode 0644. Setting it explicitly gives the older file the same starting
                // mode under both masks.
                ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions(0x6644)));
            }
            CQuorConnect::appendConnectorLog("-->login type = ip login \r\n");
            ::umask(previous);
            struct stat info;
            ASSERT_EQ(::stat(native.constData(), &info), 0);
            // The mask 07777 strips the file type from st_mode but keeps the special bits, so a
            // set-user-ID or sticky bit would fail the check as well.
            EXPECT_EQ(info.st_mode & 07777, 0600u);
        }
    }
}
