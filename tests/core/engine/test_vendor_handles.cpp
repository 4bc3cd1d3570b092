// Login handles of different vendors: each connector numbers its logins on its own, so devices of
// different vendors hold the same handle at once. What comes back from a connector with a handle
// (a lost link, a record search answer, the end of the device's live streams, an alarm) reaches
// the device of that connector's vendor only. One world holds a device of each vendor; connectors
// of the test's own stand in where the world's cannot be made to hand out the same number.
#include "tests/core/engine/test_monitor_fixture.h"

#include "core/connectors/ConnectorCallbacks.h"
#include "platform/dhnet/DhNetSdk.h"
#include "tests/support/NullConnector.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstring>

namespace monitortest {
namespace {

constexpr int64_t kRecordBase = 1709287200;

const char* const kWorld = R"({
  "settings": { "failDelayMs": 30 },
  "devices": [
    { "id": 1, "name": "Own", "vendor": 0, "address": "127.0.0.111", "analogChannels": 1, "alarmInputs": 1,
      "streams": { "main": "sub-352x288.h264" }, "users": [ { "name": "admin", "password": "own-pw" } ],
      "recordings": [ { "channel": 0, "type": "R", "begin": 1709287200, "end": 1709287260 } ] },
    { "id": 2, "name": "Onvif", "vendor": 1, "address": "127.0.0.112", "deviceType": 2,
      "streams": { "main": "sub-352x288.h264" }, "users": [ { "name": "admin", "password": "onvif-pw" } ] },
    { "id": 3, "name": "Hik", "vendor": 2, "address": "127.0.0.113", "analogChannels": 1,
      "streams": { "main": "sub-352x288.h264" }, "users": [ { "name": "admin", "password": "hik-pw" } ] },
    { "id": 4, "name": "Dahua", "vendor": 3, "address": "127.0.0.114", "analogChannels": 1,
      "streams": { "main": "sub-352x288.h264" }, "users": [ { "name": "admin", "password": "dh-pw" } ],
      "recordings": [ { "channel": 0, "type": "R", "begin": 1709287300, "end": 1709287360 } ] }
  ]
})";

struct VendorDevice
{
    DeviceSeed seed;
    int worldId;
    int family; // the player its live pictures are decoded by
};

// In store order: the Hikvision device comes before the Dahua device, so a lookup by handle alone
// finds it first.
const VendorDevice kDevices[] = {
    {{"Own", "127.0.0.111", "own-pw", 0}, 1, PELKO_PLAYER_FAMILY_DUNMO},
    {{"Onvif", "127.0.0.112", "onvif-pw", 1}, 2, PELKO_PLAYER_FAMILY_DUNMO},
    {{"Hik", "127.0.0.113", "hik-pw", 2}, 3, PELKO_PLAYER_FAMILY_PLAYM4},
    {{"Dahua", "127.0.0.114", "dh-pw", 3}, 4, PELKO_PLAYER_FAMILY_DHPLAY},
};
constexpr size_t kOwn = 0, kOnvif = 1, kHik = 2, kDahua = 3;

class VendorHandles : public LiveViewFixture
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
        std::vector<std::pair<int, int32_t>> logins;
        for (const Pelko_DeviceInfo& d : CDeviceInfoManager::instance()->devices())
            logins.emplace_back(d.Vendor, d.LoginHandle);
        LiveViewFixture::TearDown();
        // The Hikvision connector lives on from case to case: its login ends here, so that the next
        // case meets an SDK without logins of this one. The others went with their connectors.
        for (const auto& [vendor, handle] : logins) {
            if (vendor == 2 && handle > 0)
                getConnector(0, 2)->DisconnectDevice(handle);
        }
        freshVendorConnectors();
    }

    static bool loggedIn(int id)
    {
        login(id);
        return waitUntil([&] { return online(id); });
    }
    static std::vector<long> devicesOf(int kind, int code)
    {
        std::vector<long> out;
        for (const Event& e : Events::of(kind, code))
            out.push_back(e.device);
        return out;
    }
    // The record search answer of a device, in (1,12) events; every one of them names the device.
    static void searchAnswersItsOwnDevice(int id, const char* name)
    {
        Events::clear();
        ASSERT_EQ(Pelko_Client_QueryDeviceRecord(id, 0, kRecordBase - 3600, kRecordBase + 3600, 0, id), 0);
        ASSERT_TRUE(waitUntil([] {
            return !Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND).empty();
        })) << name;
        for (long device : devicesOf(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND))
            EXPECT_EQ(device, id) << name;
    }
};

// Keeps Dahua login handles 1 to below from being handed out, so that the next Dahua login gets
// that handle; the logins end with the object.
class DahuaHandleHolder
{
public:
    DahuaHandleHolder(const VendorDevice& dahua, int32_t below)
    {
        for (int32_t n = 1; n < below; ++n) {
            DhDeviceInfo info{};
            int32_t error = 0;
            const int32_t handle =
                DhNet_Login(dahua.seed.address, 34567, "admin", dahua.seed.password, &info, &error);
            EXPECT_GT(handle, 0);
            m_handles.push_back(handle);
        }
    }
    ~DahuaHandleHolder()
    {
        for (int32_t handle : m_handles)
            DhNet_Logout(handle);
    }

private:
    std::vector<int32_t> m_handles;
};

TEST_F(VendorHandles, WhatComesBackWithAHandleReachesTheDeviceOfItsVendorOnly)
{
    std::vector<DeviceSeed> seeds;
    for (const VendorDevice& v : kDevices)
        seeds.push_back(v.seed);
    const std::vector<int> ids = addDevices(seeds);
    start();
    bindWindows(0, 4);
    ASSERT_TRUE(loggedIn(ids[kOwn]));
    ASSERT_TRUE(loggedIn(ids[kOnvif]));
    ASSERT_TRUE(loggedIn(ids[kHik]));
    const int32_t shared = stored(ids[kHik]).LoginHandle;
    {
        // The Hikvision and the Dahua SDKs both number their logins from 1: the two devices hold
        // the same handle (held open by earlier cases of this process, Hikvision's may be higher).
        DahuaHandleHolder holder(kDevices[kDahua], shared);
        ASSERT_TRUE(loggedIn(ids[kDahua]));
    }
    ASSERT_EQ(stored(ids[kDahua]).LoginHandle, shared);

    for (size_t i = 0; i < ids.size(); ++i) {
        const int window = int(i);
        ASSERT_EQ(Pelko_Client_StartPreview(ids[i], window, 0, 0, 0), 1) << kDevices[i].seed.name;
        ASSERT_TRUE(waitOpened(window)) << kDevices[i].seed.name;
        ASSERT_TRUE(waitUntil([&] { return decoded(kDevices[i].family, window) >= 3; }))
            << kDevices[i].seed.name;
    }

    // Record search answers: found files (own protocol, Dahua) and a refusal (ONVIF).
    searchAnswersItsOwnDevice(ids[kOwn], "Own");
    searchAnswersItsOwnDevice(ids[kOnvif], "Onvif");
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND).at(0).p2,
              PELKO_CLIENT_ERROR_NOT_SUPPORTED);
    searchAnswersItsOwnDevice(ids[kDahua], "Dahua");

    // Alarms: only the own protocol's connector hands its devices' alarms on; the own device's
    // alarm, raised last, names the own device, and nothing names another.
    Events::clear();
    for (size_t i : {kOnvif, kHik, kDahua, kOwn})
        world().raiseAlarm(kDevices[i].worldId, 0, devsim::AlarmKind::Motion, 0);
    ASSERT_TRUE(waitUntil([] { return !Events::of(PELKO_EVENT_KIND_ALARM, 2).empty(); }));
    for (const Event& e : Events::all()) {
        if (e.kind == PELKO_EVENT_KIND_ALARM) {
            EXPECT_EQ(e.device, ids[kOwn]);
        }
    }

    // Lost links: the device of the vendor whose link went is lost, its window's stream ends and
    // it logs in again; every other device keeps its login, and a window that still shows one its
    // pictures (the Hikvision window throughout: its SDK reports no lost links).
    std::vector<bool> showing(ids.size(), true);
    for (size_t lost : {kDahua, kOnvif, kOwn}) {
        SCOPED_TRACE(kDevices[lost].seed.name);
        Events::clear();
        std::vector<int> logins;
        std::vector<int32_t> handles;
        std::vector<uint64_t> frames;
        for (size_t i = 0; i < ids.size(); ++i) {
            logins.push_back(world().stats(kDevices[i].worldId).logins);
            handles.push_back(stored(ids[i]).LoginHandle);
            frames.push_back(decoded(kDevices[i].family, int(i)));
        }
        world().dropLink(kDevices[lost].worldId);
        ASSERT_TRUE(waitUntil(
            [&] {
                return !Events::ofWindow(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_LOST, int(lost)).empty();
            },
            10s));
        ASSERT_TRUE(waitUntil(
            [&] { return online(ids[lost]) && world().stats(kDevices[lost].worldId).logins > logins[lost]; },
            10s));
        EXPECT_EQ(devicesOf(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST), std::vector<long>{ids[lost]});
        showing[lost] = false;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i == lost)
                continue;
            SCOPED_TRACE(kDevices[i].seed.name);
            EXPECT_TRUE(Events::ofWindow(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_LOST, int(i)).empty());
            EXPECT_TRUE(online(ids[i]));
            EXPECT_EQ(stored(ids[i]).LoginHandle, handles[i]);
            EXPECT_EQ(world().stats(kDevices[i].worldId).logins, logins[i]);
            if (showing[i]) {
                EXPECT_TRUE(waitUntil([&] { return decoded(kDevices[i].family, int(i)) > frames[i] + 2; }));
            }
        }
    }
}

// ---- Connectors that hand out the own-protocol device's handle ----

// A connector of vendor 1 or 3 in the test's hands: its login hands out the handle the test
// chose, and the test fires its lost-link, alarm and record-list callbacks with that handle.
class EchoConnector : public pelko::test::NullConnector
{
public:
    static std::atomic<int32_t>& handle()
    {
        static std::atomic<int32_t> h{0};
        return h;
    }
    static EchoConnector* of(int vendor) { return static_cast<EchoConnector*>(getConnector(0, vendor)); }

    int32_t ConnectDevice(Pelko_DeviceInfo, Pelko_DeviceInfo* working) override
    {
        working->LoginResult = 1;
        working->AnalogChan = 1;
        return handle();
    }
    bool DisconnectDevice(int32_t) override { return true; }
    bool SubscribeAlarm(int32_t, int32_t) override { return true; }
    int32_t QueryRecordFiles(RecordQuery query, RecordListCallback callback, void* user) override
    {
        RecordFileEntry entry{};
        entry.channel = query.at(RecordQuery::kChannel);
        std::strcpy(entry.fileName, "echo.h264");
        entry.begin = RecordTime{2024, 3, 1, 0, 10, 0, 0, 0};
        entry.end = RecordTime{2024, 3, 1, 0, 10, 1, 0, 0};
        callback(query.at(RecordQuery::kLoginHandle), &entry, 1, user);
        return 1;
    }
    int32_t RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user) override
    {
        return m_callbacks.registerByKind(kind, callback, user);
    }

    void loseLink() { m_callbacks.reportDisconnect(handle()); }
    void raiseAlarm(int32_t channel)
    {
        const ConnectorCallbacks::Slot<AlarmMessageCallback> slot = m_callbacks.message();
        int32_t data[10] = {channel, 0, 0, 2024, 3, 1, 0, 10, 0, 0};
        if (slot.callback)
            slot.callback(handle(), 2, reinterpret_cast<const char*>(data), int32_t(sizeof data), slot.user);
    }

private:
    ConnectorCallbacks m_callbacks;
};

TEST_F(VendorHandles, ConnectorsHandingOutOneNumberStillReachTheirOwnDevices)
{
    const std::vector<int> ids = addDevices({kDevices[kOwn].seed,
                                             {"Echo ONVIF", "127.0.0.122", "pw", 1},
                                             {"Echo Dahua", "127.0.0.123", "pw", 3}});
    const int own = ids[0], onvif = ids[1], dahua = ids[2];
    for (int vendor : {1, 3})
        registerConnectorMaker(vendor, [] { return static_cast<ISocketInterFace*>(new EchoConnector); });
    start();
    ASSERT_TRUE(loggedIn(own));
    EchoConnector::handle() = stored(own).LoginHandle;
    ASSERT_TRUE(loggedIn(onvif));
    ASSERT_TRUE(loggedIn(dahua));
    for (int id : ids)
        ASSERT_EQ(stored(id).LoginHandle, EchoConnector::handle().load());

    for (int id : ids)
        searchAnswersItsOwnDevice(id, stored(id).Name);

    Events::clear();
    EchoConnector::of(3)->raiseAlarm(0);
    ASSERT_TRUE(waitUntil([] { return !Events::of(PELKO_EVENT_KIND_ALARM, 2).empty(); }));
    EXPECT_EQ(devicesOf(PELKO_EVENT_KIND_ALARM, 2), std::vector<long>{dahua});
    world().raiseAlarm(kDevices[kOwn].worldId, 0, devsim::AlarmKind::Motion, 0);
    ASSERT_TRUE(waitUntil([] { return Events::of(PELKO_EVENT_KIND_ALARM, 2).size() >= 2; }));
    EXPECT_EQ(devicesOf(PELKO_EVENT_KIND_ALARM, 2), (std::vector<long>{dahua, own}));

    Events::clear();
    EchoConnector::of(1)->loseLink();
    ASSERT_TRUE(
        waitUntil([&] { return !Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST).empty(); }));
    ASSERT_TRUE(waitUntil([&] { return online(onvif); }));
    EXPECT_EQ(devicesOf(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST), std::vector<long>{onvif});
    EXPECT_EQ(world().stats(kDevices[kOwn].worldId).logins, 1);
    EXPECT_TRUE(online(own));

    Events::clear();
    world().dropLink(kDevices[kOwn].worldId);
    ASSERT_TRUE(
        waitUntil([&] { return !Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST).empty(); }));
    ASSERT_TRUE(waitUntil([&] { return online(own) && world().stats(kDevices[kOwn].worldId).logins == 2; }));
    EXPECT_EQ(devicesOf(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST), std::vector<long>{own});
}

// ---- Snapshots of live windows ----

TEST_F(VendorHandles, ASnapshotOfAHikvisionWindowIsWritten)
{
    const int hik = addDevices({kDevices[kHik].seed})[0];
    start();
    bindWindows(5, 1);
    ASSERT_TRUE(loggedIn(hik));
    const QString pictures =
        pelko::appDirectory() + QStringLiteral("/shots/") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_EQ(Pelko_Client_SetCapturePath(pictures.toLocal8Bit().constData()), 1);
    ASSERT_EQ(Pelko_Client_StartPreview(hik, 5, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(5));
    ASSERT_TRUE(waitUntil([] { return decoded(PELKO_PLAYER_FAMILY_PLAYM4, 5) > 0; }));

    ASSERT_EQ(Pelko_Client_CaptureByWnd(5, 0, nullptr), 1);
    ASSERT_TRUE(
        waitUntil([] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).empty(); }));
    const Event shot = Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).at(0);
    EXPECT_EQ(shot.device, hik);
    EXPECT_EQ(shot.p2, 5);
    const QFileInfo file(QString::fromStdString(shot.text));
    EXPECT_EQ(file.absolutePath(), QDir(pictures).absolutePath());
    QFile bmp(file.filePath());
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(bmp.read(2), QByteArray("BM"));
    // 352 x 288 pixels of three bytes behind the 54-byte header.
    EXPECT_GE(bmp.size(), 54 + 352 * 288 * 3);
}

} // namespace
} // namespace monitortest
