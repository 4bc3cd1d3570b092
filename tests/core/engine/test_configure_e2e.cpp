// The configuration module behind the exports, in the library's own process: a buffer the caller
// frees after Pelko_Client_UnInit is never written, the LAN search merges what every connector
// found, PTZ presets and cruises reach the device and the client's tables, and device-log
// entries are filed by their type word.
#include "tests/core/engine/test_login_module_fixture.h"

#include "core/api/ClientLogin.h"
#include "core/api/ConfigureHandle.h"
#include "core/engine/ConfigureMdl.h"
#include "core/stores/UserSettings.h"
#include "platform/configrecords/ConfigAreas.h"
#include "platform/configrecords/Encode.h"
#include "platform/sendra/SendraWire.h"
#include "tests/support/NullConnector.h"

#include <QDir>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>

namespace loginmodule::test {
namespace {

const char* const kWorld = R"({
  "settings": { "failDelayMs": 10, "lanSearchDelayMs": 20 },
  "devices": [
    { "id": 1, "name": "Cfg", "address": "127.0.0.71", "cloudSerial": "sn-own-a", "mac": "00:12:31:00:00:01",
      "analogChannels": 1, "users": [ { "name": "admin", "password": "cfg-pw" } ] },
    { "id": 2, "name": "B", "address": "127.0.0.73", "cloudSerial": "sn-own-b", "mac": "00:12:31:00:00:02",
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 3, "name": "C", "address": "127.0.0.72", "cloudSerial": "sn-own-c", "mac": "00:12:31:00:00:02",
      "users": [ { "name": "admin", "password": "" } ] }
  ]
})";

// What a connector of another vendor finds, and what it was asked.
struct CannedSearch
{
    std::vector<Pelko_LanDeviceInfo> records;
    int capacity = -1;
    int timeoutMs = -1;
    int calls = 0;
};
CannedSearch g_onvif;
CannedSearch g_dahua;

class SearchingConnector : public pelko::test::NullConnector
{
public:
    explicit SearchingConnector(CannedSearch* canned) : m_canned(canned) {}
    bool SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count, int32_t timeoutMs) override
    {
        ++m_canned->calls;
        m_canned->capacity = capacity;
        m_canned->timeoutMs = timeoutMs;
        const int32_t n = std::min<int32_t>(capacity, int32_t(m_canned->records.size()));
        for (int32_t i = 0; i < n; ++i)
            out[i] = m_canned->records[size_t(i)];
        *count = n;
        return true;
    }

private:
    CannedSearch* m_canned;
};

Pelko_LanDeviceInfo lan(int vendor, const char* address, const char* serial, const char* mac)
{
    Pelko_LanDeviceInfo r;
    initLanDeviceInfo(&r);
    r.Vendor = vendor;
    std::strncpy(r.Address, address, sizeof r.Address - 1);
    std::strncpy(r.Serial, serial, sizeof r.Serial - 1);
    std::strncpy(r.MAC, mac, sizeof r.MAC - 1);
    return r;
}

class ConfigureEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Recorder::clear();
        std::string error;
        ASSERT_TRUE(devsim::World::instance().loadJson(kWorld, {}, &error)) << error;
        pelko::setPingHook(&Recorder::onPing);
        m_userDir = pelko::appDirectory() + QStringLiteral("/data/users/admin");
        QDir(m_userDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_userDir));
        ASSERT_EQ(Pelko_Client_Init(0, &Recorder::onEvent, nullptr, 0), 0);
        m_started = true;
        ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    }
    void TearDown() override
    {
        if (m_started) {
            EXPECT_EQ(Pelko_Client_RemoveAllDevice(), 1);
            Pelko_Client_UnInit();
        }
        // A case's own connectors go once nothing uses them; the next case makes the real ones.
        for (int vendor : {1, 3}) {
            registerConnectorMaker(vendor, nullptr);
            releaseConnector(0, vendor);
        }
        pelko::CClientLogin::instance()->stopReloadWorker(5000);
        pelko::setPingHook({});
        CDeviceInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
        devsim::World::instance().reset();
    }

    int addOnline(const char* address, const char* password)
    {
        const int id = Pelko_Client_AddDeviceByIP(address, 34567, "admin", password, 0, address, 0);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(waitUntil([&] { return CClientContext::instance()->getDeviceLoginState(id) == 2; }));
        return id;
    }

    static std::vector<Event> configEvents(int code)
    {
        std::vector<Event> out;
        for (const Event& e : Recorder::eventsOf(4)) {
            if (e.code == code)
                out.push_back(e);
        }
        return out;
    }

    QString m_userDir;
    bool m_started = false;
};

TEST_F(ConfigureEndToEnd, ABufferReleasedAfterUnInitIsNeverWritten)
{
    const int id = addOnline("127.0.0.71", "cfg-pw");
    devsim::World::instance().setAnswerDelay(1, std::chrono::milliseconds(300));
    auto buffer = std::make_unique<std::vector<uint8_t>>(8812, 0x5C);
    EXPECT_EQ(Pelko_Client_GetDeviceConfig(id, 0, 37, buffer->data(), int(buffer->size()), 0), 1);
    EXPECT_EQ(Pelko_Client_RemoveAllDevice(), 1);
    Pelko_Client_UnInit();
    m_started = false;
    // Whatever reached the buffer did so before UnInit returned; from now on it stays as it is.
    const std::vector<uint8_t> atUnInit = *buffer;
    EXPECT_FALSE(waitUntil([&] { return *buffer != atUnInit; }, std::chrono::milliseconds(600)));
    buffer.reset(); // released: a late write would be a use after free (seen by the sanitizer runs)
    devsim::World::instance().setAnswerDelay(1, std::chrono::milliseconds(0));
}

TEST_F(ConfigureEndToEnd, ASaveIsCopiedWhenItIsPosted)
{
    // The device answers slowly, so both saves are still queued while the caller writes its next
    // record into the same buffer and finally frees it: each save stores what the buffer held at
    // its call, and the copies go once the module has answered them.
    const int id = addOnline("127.0.0.71", "cfg-pw");
    devsim::World::instance().setAnswerDelay(1, std::chrono::milliseconds(200));
    auto buffer = std::make_unique<std::vector<uint8_t>>(SENDRA_SIZE_ALARM_OUT, 0x11);
    ASSERT_EQ(Pelko_Client_SetDeviceConfig(id, -1, 49, buffer->data(), int(buffer->size())), 1);
    std::fill(buffer->begin(), buffer->end(), 0x22);
    ASSERT_EQ(Pelko_Client_SetDeviceConfig(id, -1, 49, buffer->data(), int(buffer->size())), 1);
    std::fill(buffer->begin(), buffer->end(), 0x33);
    buffer.reset();
    std::vector<std::vector<uint8_t>> stored;
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<uint8_t> now = devsim::World::instance().configRecord(1, SENDRA_CMD_ALARM_OUT, -1);
        if (!now.empty() && (stored.empty() || stored.back() != now))
            stored.push_back(now);
        return configEvents(1).size() == 2;
    }));
    devsim::World::instance().setAnswerDelay(1, std::chrono::milliseconds(0));
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back(), std::vector<uint8_t>(SENDRA_SIZE_ALARM_OUT, 0x22));
    for (const std::vector<uint8_t>& record : stored)
        EXPECT_NE(record, std::vector<uint8_t>(SENDRA_SIZE_ALARM_OUT, 0x33));
    EXPECT_TRUE(waitUntil([] { return CConfigureHandle::instance()->heldSaveCopies() == 0; }));
}

TEST_F(ConfigureEndToEnd, ABitRateRequestReadsTheRecordAsItWasWhenPosted)
{
    // The page goes on editing its encode record (for a save) right after asking for the rates:
    // the module answers from the record as it was at the call, the frame change's read event names
    // the caller's record, and the copies go once both are answered.
    static_assert(sizeof(configrecords::ENCODE_CONFIG_INFO) == CConfigureHandle::kEncodeRecordBytes);
    const int id = addOnline("127.0.0.71", "cfg-pw");
    auto record = std::make_unique<configrecords::ENCODE_CONFIG_INFO>();
    std::memset(record.get(), 0, sizeof *record);
    record->channels[0].main.format.bitRate = 1234;
    ASSERT_EQ(Pelko_Client_GetDeviceEncodeConfigBitRateValue(id, 0, record.get(), 0, 0, nullptr), 1);
    record->channels[0].main.format.bitRate = 999;
    int32_t format[7] = {0, 1, 0, 3, 25, 0, 0};
    ASSERT_EQ(
        Pelko_Client_GetDeviceEncodeConfigBitRateValueByFrameChanged(id, 0, record.get(), 0, format, 0, 0),
        1);
    record->channels[0].main.format.bitRate = 555;
    ASSERT_TRUE(waitUntil([] { return configEvents(PELKO_EVENT_CONFIG_BIT_RATE).size() == 2; }));
    const std::vector<Event> rates = configEvents(PELKO_EVENT_CONFIG_BIT_RATE);
    EXPECT_EQ(rates[0].p3, 1234);
    EXPECT_EQ(rates[1].p3, 999);
    ASSERT_TRUE(waitUntil([] { return !configEvents(PELKO_EVENT_CONFIG_READ).empty(); }));
    const Event read = configEvents(PELKO_EVENT_CONFIG_READ).front();
    EXPECT_EQ(read.p2, 51);
    EXPECT_EQ(read.d1, reinterpret_cast<intptr_t>(record.get()));
    EXPECT_TRUE(waitUntil([] { return CConfigureHandle::instance()->heldSaveCopies() == 0; }));
}

TEST_F(ConfigureEndToEnd, EveryCodeReadIntoAShortBufferStaysWithinIt)
{
    // Each buffer is exactly as long as the caller says, so a write past it is a heap overflow
    // (the sanitizer runs see it). Records answered only whole are refused with -1 and the buffer
    // untouched; the others receive as much of their record as fits. Every code is answered by
    // exactly one event (4,0).
    const std::set<int> wholeOnly = {3, 20, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 39, 44};
    const int id = addOnline("127.0.0.71", "cfg-pw");
    std::vector<int> codes;
    for (int code = -1; code <= 70; ++code)
        codes.push_back(code);
    codes.push_back(93);
    constexpr int kShort = 16;
    constexpr uint8_t kUntouched = 0xEE;
    for (int code : codes) {
        Recorder::clear();
        auto buffer = std::make_unique<uint8_t[]>(kShort);
        std::memset(buffer.get(), kUntouched, kShort);
        ASSERT_EQ(Pelko_Client_GetDeviceConfig(id, 0, code, buffer.get(), kShort, 0), 1);
        ASSERT_TRUE(waitUntil([] { return !configEvents(0).empty(); }))
            << "code " << code << " raises no event";
        const std::vector<Event> reads = configEvents(0);
        ASSERT_EQ(reads.size(), 1u) << "code " << code;
        EXPECT_EQ(reads[0].p2, code);
        EXPECT_EQ(reads[0].d1, reinterpret_cast<intptr_t>(buffer.get()));
        if (wholeOnly.count(code)) {
            EXPECT_EQ(reads[0].p3, PELKO_CLIENT_ERROR_INVALID_PARAM) << "code " << code << " is refused";
            EXPECT_TRUE(
                std::all_of(buffer.get(), buffer.get() + kShort, [](uint8_t b) { return b == kUntouched; }))
                << "code " << code << " leaves the buffer alone";
        }
    }
    // A refused encode read reads no code-stream values from the buffer either.
    EXPECT_TRUE(configEvents(2).empty());
}

TEST_F(ConfigureEndToEnd, EveryAreaIsReadAtTheSizeItsRowGives)
{
    // A buffer of exactly the row's size takes the record and nothing past it, whether the
    // library stages the record or writes it straight into the buffer; a record answered only
    // whole refuses a buffer one byte shorter, any other record fills what it can.
    const int id = addOnline("127.0.0.71", "cfg-pw");
    constexpr size_t kGuard = 64;
    constexpr uint8_t kUntouched = 0xEE;
    for (const configareas::Area& row : configareas::kAreas) {
        for (const size_t size : {row.size, row.size - 1}) {
            Recorder::clear();
            std::vector<uint8_t> buffer(size + kGuard, kUntouched);
            ASSERT_EQ(Pelko_Client_GetDeviceConfig(id, 0, row.code, buffer.data(), int(size), 0), 1);
            ASSERT_TRUE(waitUntil([] { return !configEvents(0).empty(); })) << "code " << row.code;
            const Event read = configEvents(0).front();
            EXPECT_EQ(read.p2, row.code);
            const bool refused = read.p3 == PELKO_CLIENT_ERROR_INVALID_PARAM;
            EXPECT_EQ(refused, row.read == configareas::Read::Whole && size < row.size)
                << "code " << row.code << " read into " << size << " bytes";
            EXPECT_TRUE(std::all_of(buffer.begin() + long(size), buffer.end(),
                                    [](uint8_t b) { return b == kUntouched; }))
                << "code " << row.code << " writes past " << size << " bytes";
        }
    }
}

TEST_F(ConfigureEndToEnd, ABitRateCodeAskedForAsARecordIsAnsweredLikeAnyOther)
{
    const int id = addOnline("127.0.0.71", "cfg-pw");
    std::vector<uint8_t> buffer(128, 0x5A);
    ASSERT_EQ(Pelko_Client_GetDeviceConfig(id, 0, 50, buffer.data(), int(buffer.size()), 0), 1);
    ASSERT_TRUE(waitUntil([] { return !configEvents(0).empty(); }));
    const Event e = configEvents(0).front();
    EXPECT_EQ(e.device, id);
    EXPECT_EQ(e.p2, 50);
    EXPECT_EQ(e.p3, 0) << "nothing is read for it";
    EXPECT_EQ(buffer, std::vector<uint8_t>(128, 0x5A));
}

TEST_F(ConfigureEndToEnd, ALanSearchMergesEveryConnectorsAnswers)
{
    // A found ONVIF device at an own device's address is that device again; a Dahua device with an
    // own device's MAC is dropped; a device with neither MAC nor serial is dropped.
    g_onvif = CannedSearch{{lan(1, "127.0.0.71", "onvif-dup", "aa:aa:aa:aa:aa:01"),
                            lan(1, "127.0.0.80", "onvif-new", "aa:aa:aa:aa:aa:02")}};
    g_dahua = CannedSearch{{lan(3, "127.0.0.60", "", "00:12:31:00:00:01"), lan(3, "127.0.0.61", "", ""),
                            lan(3, "127.0.0.62", "dh-serial", "bb:bb:bb:bb:bb:03")}};
    releaseConnector(0, 1);
    releaseConnector(0, 3);
    registerConnectorMaker(1,
                           [] { return static_cast<ISocketInterFace*>(new SearchingConnector(&g_onvif)); });
    registerConnectorMaker(3,
                           [] { return static_cast<ISocketInterFace*>(new SearchingConnector(&g_dahua)); });

    auto search = [](int includeAdded, int ipv6) {
        std::vector<Pelko_LanDeviceInfo> out(60);
        int count = int(out.size());
        EXPECT_EQ(Pelko_Client_SearchDevice(out.data(), &count, includeAdded, 600, ipv6), 0);
        std::vector<std::string> found;
        for (int n = 0; n < count; ++n)
            found.push_back(std::string(out[size_t(n)].Address) + "/" +
                            std::to_string(out[size_t(n)].Vendor));
        return found;
    };
    // Own devices B and C share a MAC: the later answer (C, 127.0.0.72) stays. Ordered by address.
    EXPECT_EQ(search(1, 0),
              (std::vector<std::string>{"127.0.0.62/3", "127.0.0.71/0", "127.0.0.72/0", "127.0.0.80/1"}));
    EXPECT_EQ(g_onvif.capacity, 10);
    EXPECT_EQ(g_onvif.timeoutMs, 100);
    EXPECT_EQ(g_dahua.capacity, 10);

    // A managed device (same cloud id and MAC) is kept out unless asked for.
    Pelko_DeviceInfo managed;
    initDeviceInfo(&managed);
    pelko::copyToField(managed.Name, "Managed");
    pelko::copyToField(managed.Address, "127.0.0.71");
    pelko::copyToField(managed.CloudID, "sn-own-a");
    pelko::copyToField(managed.MAC, "00:12:31:00:00:01");
    ASSERT_EQ(CDeviceInfoManager::instance()->addDevice(&managed), 1);
    EXPECT_EQ(search(0, 0), (std::vector<std::string>{"127.0.0.62/3", "127.0.0.72/0", "127.0.0.80/1"}));

    // An IPv6 search asks the own protocol only.
    const int onvifCalls = g_onvif.calls;
    search(1, 1);
    EXPECT_EQ(g_onvif.calls, onvifCalls);

    releaseConnector(0, 1);
    releaseConnector(0, 3);
    registerConnectorMaker(1, nullptr);
    registerConnectorMaker(3, nullptr);
}

TEST_F(ConfigureEndToEnd, PresetsAndCruisesReachTheDeviceAndTheTables)
{
    const int id = addOnline("127.0.0.71", "cfg-pw");
    const QString key = pelko::CPtzTables::channelKey(id, 0);
    devsim::World& world = devsim::World::instance();
    // The requests the preview handle posts for PTZ commands 17, 26 and 18 on channel 0.
    auto post = [&](int type, int command, intptr_t p3, intptr_t p4, intptr_t p8) {
        ModuleMessage m;
        m.type = type;
        m.lDeviceID = id;
        m.param2 = command;
        m.param3 = p3;
        m.param4 = p4;
        m.param8 = p8;
        CAppThread::post(&m);
    };
    auto Pelko_Client_SendPTZCommand = [&](int, int command, int, int value) {
        if (command == 26)
            post(257, 26, value & 0xFF, (value >> 8) & 0xFF, value >> 16);
        else
            post(253 + command - 17, command, 0, 0, value);
    };

    auto commandsSeen = [&] { return world.stats(1).ptzCommands; };
    int before = commandsSeen();
    Pelko_Client_SendPTZCommand(0, 17, 0, 5); // set preset 5
    auto hasPreset5 = [&] {
        pelko::PtzPresetRecord preset;
        return pelko::CPtzTables::instance()->findPtzPreset(key, 5, &preset);
    };
    ASSERT_TRUE(waitUntil(hasPreset5));
    EXPECT_EQ(commandsSeen(), before + 1);
    EXPECT_EQ(world.stats(1).lastPtzCommand, 17);

    Pelko_Client_SendPTZCommand(0, 26, 0, (2 << 16) | (5 << 8) | 1); // cruise 1: preset 5, stay 2
    ASSERT_TRUE(waitUntil([&] { return pelko::CPtzTables::instance()->hasPtzCruises(key); }));
    QList<int> points;
    EXPECT_EQ(pelko::CPtzTables::instance()->getCruisePresetNumbers(key, 1, &points), 1);
    EXPECT_EQ(points, QList<int>{5});

    Pelko_Client_SendPTZCommand(0, 18, 0, 5); // clear preset 5: gone from the cruise too
    ASSERT_TRUE(waitUntil([&] { return !hasPreset5(); }));
    points.clear();
    pelko::CPtzTables::instance()->getCruisePresetNumbers(key, 1, &points);
    EXPECT_TRUE(points.isEmpty());
    EXPECT_EQ(world.stats(1).lastPtzCommand, 18);
}

// A device of another vendor whose log answers claim the entry count the test sets.
std::atomic<int32_t> g_claimedLogEntries{0};

class LoggingConnector : public pelko::test::NullConnector
{
public:
    int32_t ConnectDevice(Pelko_DeviceInfo, Pelko_DeviceInfo* working) override
    {
        working->LoginResult = 1;
        return 9;
    }
    bool DisconnectDevice(int32_t) override { return true; }
    int32_t QueryDeviceLog(int32_t, DeviceLogQuery*, void* answer, int32_t size, int32_t) override
    {
        auto* bytes = static_cast<uint8_t*>(answer);
        const int32_t claimed = g_claimedLogEntries.load();
        std::memcpy(bytes, &claimed, 4);
        for (int32_t i = 0; 4 + (i + 1) * 160 <= size; ++i) {
            std::memcpy(bytes + 4 + i * 160, "DiskChanged", 12);
            std::memcpy(bytes + 4 + i * 160 + 156, &i, 4);
        }
        return 1;
    }
};

TEST_F(ConfigureEndToEnd, ALogAnswerIsReadOnlyUpTo128Entries)
{
    // A Dahua connector, which the library may release (TearDown does): the Hikvision one would
    // stay for the rest of the process, and later cases of this program want the real one.
    releaseConnector(0, 3);
    registerConnectorMaker(3, [] { return static_cast<ISocketInterFace*>(new LoggingConnector); });
    const int id = Pelko_Client_AddDeviceByIP("127.0.0.71", 34567, "admin", "x", 3, "Dh", 0);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return CClientContext::instance()->getDeviceLoginState(id) == 2; }));
    auto entryCounts = [] {
        std::vector<int> counts;
        for (const Event& e : Recorder::eventsOf(1)) {
            if (e.code == 10)
                counts.push_back(e.p2);
        }
        return counts;
    };
    auto pages = [] {
        int n = 0;
        for (const Event& e : Recorder::eventsOf(1))
            n += e.code == 11 ? 1 : 0;
        return n;
    };
    g_claimedLogEntries = 500;
    Pelko_Client_QueryDeviceLogInfo(QStringLiteral("Dh"), 0, 3, 0, 2000000000, 0);
    ASSERT_TRUE(waitUntil([&] { return pages() == 1; }));
    const std::vector<int> first = entryCounts();
    EXPECT_EQ(first.size(), 128u);
    EXPECT_EQ(first.front(), 128);

    // A count below zero is no entry at all: one empty entry event and no page event.
    g_claimedLogEntries = -5;
    Pelko_Client_QueryDeviceLogInfo(QStringLiteral("Dh"), 0, 3, 0, 2000000000, 0);
    ASSERT_TRUE(waitUntil([&] { return entryCounts().size() == 129; }));
    EXPECT_EQ(entryCounts().back(), 0);
    EXPECT_EQ(pages(), 1);
}

TEST(DeviceLogParser, EntriesAreFiledByTheirTypeWord)
{
    struct Case
    {
        const char* type;
        const char* content;
        int sub;
        int status;
        const char* name;
        const char* info;
    };
    const Case cases[] = {
        {"ShutDown", "2024-01-01 10:00:00[Abnormal]", 1, 0, "", "Abnormal"},
        {"ShutDown", "admin,Normal", 1, 0, "admin", "Normal"},
        {"ModifyTime", "x", 1, 2, "", "TimeChanged"},
        {"Reboot", "admin,Reboot", 1, 6, "", "admin,Reboot"},
        {"NatServer", "Update host ip 1", 1, 10, "&Update host ip", ""},
        {"SaveConfig", "admin:Config 37", 2, 0, "admin", ":Config 37"},
        {"SetDriverType", "disk,ReadWrite", 3, 0, "ReadWrite", "ReadWrite"},
        {"DiskChanged", "Disk 1", 3, 3, "", "DiskChanged"},
        {"EventStart", "MotionDetect ch1", 4, 3, "", " ch1"},
        {"EventStop", "NetAbort", 4, 21, "", ""},
        {"EventLatch", "Unknown", 4, 0, "", ""},
        {"Record", "Timing,ch2", 5, 1, "", "ch2"},
        {"LogIn", "guest,203,x", 6, 0, "guest", "islocked!"},
        {"LogIn", "guest,Login", 6, 0, "guest", "Login"},
        {"LogOut", "guest,bye", 6, 1, "guest", "LogOut"},
        {"ModifyGroup", "admin,users", 6, 9, "admin", "users"},
        {"FileAccessError", "Write", 7, 0, "", "IWriteFileFailed"},
        {"FileSearch", "2024-1-2 3:4:5, 1, A", 7, 1, "", "SearchAlarm"},
        {"FileAccess", "PlayBack,file", 7, 2, "PlayBack", "PlayBack"},
        {"Strange", "who,what", 8, 0, "who", "what"},
    };
    for (const Case& c : cases) {
        const DeviceLogFields f = parseDeviceLogEntry(c.type, c.content);
        EXPECT_EQ(f.subLogType, c.sub) << c.type << " " << c.content;
        EXPECT_EQ(f.status, c.status) << c.type << " " << c.content;
        EXPECT_STREQ(f.deviceName, c.name) << c.type << " " << c.content;
        EXPECT_STREQ(f.info, c.info) << c.type << " " << c.content;
    }
    // Texts are cut to their fields and stay terminated.
    const std::string longText = std::string(100, 'n') + "," + std::string(400, 'i');
    const DeviceLogFields f = parseDeviceLogEntry("AddUser", longText.c_str());
    EXPECT_EQ(std::strlen(f.deviceName), 63u);
    EXPECT_EQ(std::strlen(f.info), 255u);
}

} // namespace
} // namespace loginmodule::test
