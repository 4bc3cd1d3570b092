// Device login as the program sees it: the library started with Pelko_Client_Init, a client user
// logged in, devices of the user's list logged in in the background, states and alarms reported
// through the event callback.
#include "tests/core/engine/test_login_module_fixture.h"

#include "core/api/ClientLogin.h"

#include <QDir>
#include <atomic>
#include <chrono>
#include <thread>

namespace loginmodule::test {
namespace {

// 1 answers; 2 is given the wrong password; 3 does not answer until the test lets it; 4 is reached
// only through the cloud; 5 answers slowly (and the tests hold its answers back where they act
// while its login is under way).
const char* const kWorld = R"({
  "settings": { "failDelayMs": 10 },
  "devices": [
    { "id": 1, "name": "Good", "address": "127.0.0.41", "cloudSerial": "SN-GOOD", "analogChannels": 2,
      "users": [ { "name": "admin", "password": "good-pw" } ] },
    { "id": 2, "name": "Wrong", "address": "127.0.0.42", "users": [ { "name": "admin", "password": "right-pw" } ] },
    { "id": 3, "name": "Far", "address": "127.0.0.43", "reachable": false,
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 4, "name": "Cloud", "cloudSerial": "SN-CLOUD-ONLY", "users": [ { "name": "admin", "password": "c-pw" } ] },
    { "id": 5, "name": "Slow", "address": "127.0.0.45", "answerDelayMs": 300,
      "users": [ { "name": "admin", "password": "" } ] }
  ]
})";

struct Seed
{
    const char* name;
    const char* address;
    const char* password;
    int loginType;
    const char* cloudId;
};
const Seed kGood{"Good", "127.0.0.41", "good-pw", 0, ""};
const Seed kWrong{"Wrong", "127.0.0.42", "not-the-pw", 0, ""};
const Seed kFar{"Far", "127.0.0.43", "", 0, ""};
const Seed kCloud{"Cloud", "", "c-pw", 2, "SN-CLOUD-ONLY"};
const Seed kSlow{"Slow", "127.0.0.45", "", 0, ""};

class DeviceLoginEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Recorder::clear();
        std::string error;
        ASSERT_TRUE(devsim::World::instance().loadJson(kWorld, {}, &error)) << error;
        pelko::setPingHook(&Recorder::onPing);
        // The user's list starts empty; seed() fills it before the client login reads it.
        m_userDir = pelko::appDirectory() + QStringLiteral("/data/users/admin");
        QDir(m_userDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_userDir));
    }
    void TearDown() override
    {
        // Logged-in devices are logged out through the removal handshake before the end.
        if (m_started) {
            EXPECT_EQ(Pelko_Client_RemoveAllDevice(), 1);
        }
        Pelko_Client_UnInit();
        pelko::CClientLogin::instance()->stopReloadWorker(5000);
        pumpSinks().previewNotify = nullptr;
        pelko::setPingHook({});
        CDeviceInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
        devsim::World::instance().reset();
    }

    // Writes the devices into the user's devices.db, as an earlier run of the program left them.
    std::vector<int> seed(const std::vector<Seed>& devices)
    {
        pelko::setAccountKind(pelko::AccountLocal);
        pelko::setDataDirectory(m_userDir);
        CDeviceInfoManager::destroyInstance();
        std::vector<int> ids;
        for (const Seed& s : devices) {
            Pelko_DeviceInfo d;
            initDeviceInfo(&d);
            pelko::copyToField(d.Name, s.name);
            pelko::copyToField(d.Address, s.address);
            pelko::copyToField(d.Password, s.password);
            pelko::copyToField(d.CloudID, s.cloudId);
            d.LoginType = s.loginType;
            EXPECT_EQ(CDeviceInfoManager::instance()->addDevice(&d), 1);
            ids.push_back(d.ID);
        }
        CDeviceInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
        return ids;
    }

    // Starts the library and logs the client user in, which checks every device's link. With
    // retryPace above 1 the login module's retry waits pass that many times faster, so that a test
    // counting retries of a device that does not answer does not wait out the real back-off.
    void start(int retryPace = 1)
    {
        ASSERT_EQ(Pelko_Client_Init(0, &Recorder::onEvent, nullptr, 0), 0);
        m_started = true;
        if (retryPace > 1)
            CLoginDeviceMdl::setRetryClock([retryPace] {
                return int64_t(retryPace) * std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now().time_since_epoch())
                                                .count();
            });
        ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    }

    static int state(int id) { return CClientContext::instance()->getDeviceLoginState(id); }
    static Pelko_DeviceInfo info(int id)
    {
        Pelko_DeviceInfo d;
        std::memset(&d, 0, sizeof d);
        Pelko_Client_GetDeviceInfo(id, &d);
        return d;
    }
    static bool online(int id) { return state(id) == 2 && info(id).LoginHandle > 0; }
    static devsim::World& world() { return devsim::World::instance(); }

    QString m_userDir;
    bool m_started = false;
};

TEST_F(DeviceLoginEndToEnd, AfterClientLoginEveryDeviceIsLoggedInOrRetried)
{
    const auto ids = seed({kGood, kWrong, kFar, kCloud});
    const int good = ids[0], wrong = ids[1], far = ids[2], cloud = ids[3];
    start(20);

    // A login's result reaches the callback a moment after the device is online.
    const auto onlineAndReported = [&](int id) {
        const std::vector<int> results = Recorder::loginResults(id);
        return online(id) && !results.empty() && results.back() == 1;
    };
    ASSERT_TRUE(waitUntil([&] { return onlineAndReported(good) && onlineAndReported(cloud); }));
    ASSERT_TRUE(waitUntil([&] { return Recorder::loginResults(far).size() >= 3; }));
    EXPECT_EQ(Recorder::loginResults(good), std::vector<int>{1});
    EXPECT_EQ(Recorder::loginResults(wrong), std::vector<int>{-7});
    EXPECT_EQ(Recorder::loginResults(cloud), std::vector<int>{1});
    for (int result : Recorder::loginResults(far))
        EXPECT_LT(result, 0);
    EXPECT_EQ(info(good).LoginResult, 1);
    EXPECT_STREQ(info(good).CloudID, "SN-GOOD");

    // Only the addresses were pinged; the cloud device was not.
    for (const auto& ping : Recorder::pingList()) {
        EXPECT_TRUE(ping.first == "127.0.0.41" || ping.first == "127.0.0.42" || ping.first == "127.0.0.43")
            << ping.first;
    }

    world().setReachable(3, true);
    EXPECT_TRUE(waitUntil([&] { return onlineAndReported(far); })) << Recorder::loginResults(far).back();
    // The wrong password was tried once, however often the others were.
    EXPECT_EQ(Recorder::loginResults(wrong), std::vector<int>{-7});
    EXPECT_EQ(world().stats(2).failedLogins, 1);
    EXPECT_EQ(world().stats(1).logins, 1);
    EXPECT_EQ(world().stats(4).logins, 1);
}

TEST_F(DeviceLoginEndToEnd, ADroppedLinkGivesStateThreeAndTheDeviceComesBackByItself)
{
    const int good = seed({kGood})[0];
    // The application's answer to a lost device, as the live-view side gives it: once its windows
    // are closed, notification 204 with the device and the lost login's handle.
    QMutex mutex;
    std::vector<int> statesSeen;
    pumpSinks().previewNotify = [&](const ModuleMessage& m) {
        if (m.type != 1 || m.param8 == 0 || state(int(m.lDeviceID)) == 2)
            return;
        {
            QMutexLocker lock(&mutex);
            statesSeen.push_back(state(int(m.lDeviceID)));
        }
        ModuleMessage logout;
        logout.type = 204;
        logout.kind = kMessageNotify;
        logout.lDeviceID = m.lDeviceID;
        logout.param8 = m.param8;
        CAppThread::post(&logout);
    };
    start();
    ASSERT_TRUE(waitUntil([&] { return online(good); }));
    const int firstHandle = info(good).LoginHandle;

    world().dropLink(1);
    ASSERT_TRUE(waitUntil([&] {
        QMutexLocker lock(&mutex);
        return !statesSeen.empty();
    }));
    {
        QMutexLocker lock(&mutex);
        EXPECT_EQ(statesSeen, std::vector<int>{3});
    }
    ASSERT_TRUE(waitUntil([&] { return Recorder::loginResults(good).size() == 2 && online(good); }));
    EXPECT_EQ(Recorder::loginResults(good), (std::vector<int>{1, 1}));
    EXPECT_NE(info(good).LoginHandle, firstHandle);
    EXPECT_EQ(world().stats(1).logins, 2);
    EXPECT_EQ(world().stats(1).sessions, 1);
}

// Lets go of every answer the world holds back and joins the thread that waits for one, also when
// a check failed before the test let go itself.
struct ReleaseAndJoin
{
    std::thread& thread;
    ~ReleaseAndJoin()
    {
        for (int device : {1, 5})
            for (devsim::Op op : {devsim::Op::Login, devsim::Op::Logout})
                devsim::World::instance().holdAnswers(device, op, false);
        if (thread.joinable())
            thread.join();
    }
};

TEST_F(DeviceLoginEndToEnd, RemovingADeviceWhileItLogsInLeavesNoRowAndNoSession)
{
    const auto ids = seed({kGood, kSlow});
    const int good = ids[0], slow = ids[1];
    world().holdAnswers(5, devsim::Op::Login, true);
    std::thread none;
    ReleaseAndJoin release{none};
    start();
    ASSERT_TRUE(waitUntil([] { return world().heldCalls(5, devsim::Op::Login) == 1; }));
    EXPECT_EQ(state(slow), 1);
    EXPECT_EQ(Pelko_Client_RemoveDevice(slow), 0);
    world().holdAnswers(5, devsim::Op::Login, false);
    ASSERT_TRUE(waitUntil([] { return world().stats(5).logins == 1 && world().stats(5).sessions == 0; }));
    Pelko_DeviceInfo gone;
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(slow, &gone), -2);
    Pelko_DeviceInfo row;
    std::memset(&row, 0, sizeof row);
    CDeviceInfoManager::instance()->readDeviceRow(slow, &row);
    EXPECT_NE(row.ID, slow);
    EXPECT_TRUE(Recorder::loginResults(slow).empty());

    // An online device is logged out before it goes.
    ASSERT_TRUE(waitUntil([&] { return online(good); }));
    EXPECT_EQ(Pelko_Client_RemoveDevice(good), 1);
    EXPECT_EQ(world().stats(1).sessions, 0);
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(good, &gone), -2);
}

TEST_F(DeviceLoginEndToEnd, ALoginThatEndsWhileRemoveAllWorksOnAnotherDeviceLeavesNoSession)
{
    const auto ids = seed({kGood, kSlow});
    const int good = ids[0], slow = ids[1];
    ASSERT_LT(good, slow); // removed in id order: the good device first
    world().holdAnswers(5, devsim::Op::Login, true);
    std::thread removal;
    ReleaseAndJoin release{removal};
    start();
    ASSERT_TRUE(waitUntil([&] { return online(good) && world().heldCalls(5, devsim::Op::Login) == 1; }));

    // The removal of every device starts while the slow device is still logging in, and waits for
    // the good device's logout; meanwhile the slow device's login ends.
    world().holdAnswers(1, devsim::Op::Logout, true);
    std::atomic<int> removed{-1};
    removal = std::thread([&] { removed = Pelko_Client_RemoveAllDevice(); });
    ASSERT_TRUE(waitUntil([] { return world().heldCalls(1, devsim::Op::Logout) == 1; }));
    world().holdAnswers(5, devsim::Op::Login, false);
    ASSERT_TRUE(waitUntil([&] { return online(slow); }));
    EXPECT_EQ(world().stats(5).sessions, 1);

    world().holdAnswers(1, devsim::Op::Logout, false);
    removal.join();
    EXPECT_EQ(removed.load(), 1);
    // The slow device's new session goes with the device.
    EXPECT_TRUE(waitUntil([] { return world().stats(1).sessions == 0 && world().stats(5).sessions == 0; }))
        << "the slow device still sees " << world().stats(5).sessions << " sessions";
    Pelko_DeviceInfo gone;
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(good, &gone), -2);
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(slow, &gone), -2);
    EXPECT_EQ(world().stats(5).logins, 1);
}

TEST_F(DeviceLoginEndToEnd, InjectedAlarmsReachTheCallbackAsAlarmEventsInOrder)
{
    const int good = seed({kGood})[0];
    start();
    ASSERT_TRUE(waitUntil([&] { return online(good); }));
    // The alarm subscription follows the login: an alarm raised before it reaches nobody.
    ASSERT_TRUE(waitUntil([] { return world().stats(1).alarmSubscribed; }));

    const int64_t before = world().deviceClock(1);
    world().raiseAlarm(1, 2, devsim::AlarmKind::Motion, 0);     // event word 4: alarm type 2
    world().raiseAlarm(1, 3, devsim::AlarmKind::LocalInput, 1); // event word 1: alarm type 1, ends
    const int64_t after = world().deviceClock(1);
    ASSERT_TRUE(waitUntil([] { return Recorder::eventsOf(8).size() >= 2; }));
    const auto alarms = Recorder::eventsOf(8);
    ASSERT_EQ(alarms.size(), 2u);
    struct Expected
    {
        int code, channel;
        intptr_t status;
    };
    // The status as the device sends it: a motion alarm's start is 0; an alarm input that goes
    // off reports its contact, 0.
    const Expected expected[] = {{2, 2, 0}, {1, 3, 0}};
    for (size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(alarms[n].code, expected[n].code);
        EXPECT_EQ(alarms[n].device, good);
        EXPECT_EQ(alarms[n].p1, expected[n].channel);
        EXPECT_GE(alarms[n].p2, before);
        EXPECT_LE(alarms[n].p2, after);
        EXPECT_EQ(alarms[n].d1, expected[n].status);
    }
}

} // namespace
} // namespace loginmodule::test
