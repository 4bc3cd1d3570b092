// The device login module: the link check after a client login, the relogin worker's queues and
// what each login result does next, login requests, logouts for removals and lost connections,
// the per-device login guard, SDK alarms and the automatic address move.
#include "tests/core/engine/test_login_module_fixture.h"

#include "core/base/WriteLogThread.h"
#include "core/stores/UserSettings.h"

#include <QFile>

#include <QSettings>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

namespace loginmodule::test {
namespace {

// 1 answers; 2 does not answer by address; 3 is another device that answers; 4 is reached only
// through the cloud; 5 answers slowly.
const char* const kWorld = R"({
  "settings": { "failDelayMs": 10 },
  "devices": [
    { "id": 1, "name": "Front", "address": "127.0.0.21", "cloudSerial": "SN-FRONT", "mac": "00:12:34:00:00:01",
      "analogChannels": 2, "digitalChannels": 1, "alarmInputs": 4, "alarmOutputs": 1, "deviceType": 1,
      "users": [ { "name": "admin", "password": "pw1" } ] },
    { "id": 2, "name": "Yard", "address": "127.0.0.22", "reachable": false,
      "users": [ { "name": "admin", "password": "pw2" } ] },
    { "id": 3, "name": "Hall", "address": "127.0.0.23", "reachable": false,
      "users": [ { "name": "admin", "password": "pw3" } ] },
    { "id": 4, "name": "Shed", "cloudSerial": "SN-SHED", "users": [ { "name": "admin", "password": "" } ] },
    { "id": 5, "name": "Slow", "address": "127.0.0.25", "answerDelayMs": 300, "analogChannels": 2,
      "cloudSerial": "SN-SLOW", "users": [ { "name": "admin", "password": "" } ] },
    { "id": 6, "name": "Lobby", "address": "127.0.0.26", "users": [ { "name": "admin", "password": "" } ] }
  ]
})";

class LoginModuleTest : public LoginModuleFixture
{
protected:
    void SetUp() override
    {
        LoginModuleFixture::SetUp();
        loadWorld(kWorld);
    }
    // Waits until the relogin worker has looked at its queues, with the retry clock and the queues
    // as they are when this is called, and found no device to try. The worker counts a look after
    // it; the second look counted from here began after this call did.
    bool lookedAtTheClockAsItIs() const
    {
        const uint64_t looks = module()->reloginIdleLooks();
        return waitUntil([&] { return module()->reloginIdleLooks() >= looks + 2; });
    }
};

TEST_F(LoginModuleTest, LinkCheckLogsReachableDevicesInAtOnceAndCloudDevicesWithoutAPing)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    const int yard = addDevice({"Yard", "127.0.0.22", "pw2"});
    const int shed = addDevice({"Shed", "", "", 2, "SN-SHED"});
    const int bare = addDevice({"Bare", "", ""}); // neither address nor cloud id
    startBus();
    module()->StartCheckAllDevLinkStatus();

    ASSERT_TRUE(waitOnline(front));
    ASSERT_TRUE(waitOnline(shed));
    ASSERT_TRUE(waitUntil([&] { return Recorder::loginResults(yard).size() >= 2; }));

    // The pass pinged the two addresses in id order, with its 200 ms limit; the only other pings
    // are those that watch for the return of the device waiting for its retry.
    std::vector<std::pair<std::string, int>> pings;
    for (const auto& p : Recorder::pingList()) {
        if (p.second == CLoginDeviceMdl::kPingCheckAllMs)
            pings.push_back(p);
        else
            EXPECT_EQ(p, std::make_pair(std::string("127.0.0.22"), CLoginDeviceMdl::kReturnPingTimeoutMs));
    }
    const std::vector<std::pair<std::string, int>> expected{{"127.0.0.21", 200}, {"127.0.0.22", 200}};
    EXPECT_EQ(pings, expected);

    // Devices that answered went first; the one that did not is tried in the retry queue.
    std::vector<long> order;
    for (const Event& e : Recorder::eventsOf(1)) {
        if (e.code == 3 && std::find(order.begin(), order.end(), e.device) == order.end())
            order.push_back(e.device);
    }
    EXPECT_EQ(order, (std::vector<long>{front, shed, yard}));
    EXPECT_EQ(Recorder::loginResults(front), std::vector<int>{1});
    EXPECT_EQ(Recorder::loginResults(shed), std::vector<int>{1});
    EXPECT_TRUE(Recorder::loginResults(bare).empty());
    EXPECT_EQ(ctx()->getDeviceLoginState(bare), 0);
    EXPECT_EQ(world().stats(4).logins, 1);
    // A successful relogin tells the application with handle 0 (no effect there).
    const auto lost = m_app.ofType(1);
    ASSERT_FALSE(lost.empty());
    EXPECT_EQ(lost[0].msg.param8, 0);
    EXPECT_EQ(lost[0].route, kRouteApp);
    EXPECT_EQ(lost[0].replyRoute, kRouteLogin);
}

TEST_F(LoginModuleTest, WhatTheWorkerDoesAfterEachLoginResult)
{
    const int yard = addDevice({"Yard", "127.0.0.22", "pw2"});
    const int hall = addDevice({"Hall", "127.0.0.23", "pw3"});
    const int wrongPassword = addDevice({"Front", "127.0.0.21", "not-pw1"});
    Pelko_DeviceInfo noUser;
    initDeviceInfo(&noUser);
    pelko::copyToField(noUser.Name, "Lobby");
    pelko::copyToField(noUser.Address, "127.0.0.26");
    pelko::copyToField(noUser.UserName, "nobody");
    ASSERT_EQ(store()->addDevice(&noUser), 1);
    startBus();
    module()->queueRelogin(yard);
    module()->queueRelogin(hall);
    module()->queueLogin(wrongPassword);
    module()->queueLogin(noUser.ID);

    // Unreachable devices are retried in turn, each going to the back of the retry queue.
    ASSERT_TRUE(waitUntil([&] {
        return Recorder::loginResults(yard).size() >= 3 && Recorder::loginResults(hall).size() >= 3;
    }));
    std::vector<long> retried;
    for (const Event& e : Recorder::eventsOf(1)) {
        if (e.code == 3 && (e.device == yard || e.device == hall))
            retried.push_back(e.device);
    }
    for (size_t n = 0; n + 1 < retried.size(); ++n)
        EXPECT_NE(retried[n], retried[n + 1]) << "attempt " << n;
    for (int result : Recorder::loginResults(yard)) {
        EXPECT_LT(result, 0);
        EXPECT_NE(result, -7);
    }
    EXPECT_EQ(ctx()->getDeviceLoginState(yard), 1); // a failed login leaves it logging in

    // A wrong password or an unknown user is tried once and then left alone.
    EXPECT_EQ(Recorder::loginResults(wrongPassword), std::vector<int>{-7});
    EXPECT_EQ(Recorder::loginResults(noUser.ID), std::vector<int>{-8});
    EXPECT_EQ(world().stats(1).failedLogins, 1);
    EXPECT_EQ(world().stats(6).failedLogins, 1);
    EXPECT_EQ(device(wrongPassword).LoginResult, -7);
    const auto queued = [&](int id) {
        const auto a = module()->loginQueue(), b = module()->retryQueue();
        return std::count(a.begin(), a.end(), id) + std::count(b.begin(), b.end(), id);
    };
    EXPECT_EQ(queued(wrongPassword), 0);
    EXPECT_EQ(queued(noUser.ID), 0);
}

// A device that does not answer is tried again later each time: 1 s, 2 s, 4 s ... at most 30 s after
// its last failure, on the module's retry clock (here the test's, which stands still until moved).
// Once it answers the waits start over.
TEST_F(LoginModuleTest, RetriesOfADeviceThatDoesNotAnswerBackOffAndStartOverOnceItAnswers)
{
    std::atomic<int64_t> now{1000000};
    CLoginDeviceMdl::setRetryClock([&now] { return now.load(); });
    const int yard = addDevice({"Yard", "127.0.0.22", "pw2"});
    startBus();
    m_app.answerLostDevices = true;
    module()->queueRelogin(yard);
    const auto attempts = [&] { return Recorder::loginResults(yard).size(); };
    // The wait is set just after the attempt has been reported.
    const auto waitsFor = [&](int ms) {
        return waitUntil([&] { return module()->retryDelayMs(yard) == ms; });
    };
    ASSERT_TRUE(waitUntil([&] { return attempts() == 1; }));
    ASSERT_TRUE(waitsFor(CLoginDeviceMdl::kRetryFirstMs));

    // While the clock stands still the device is left alone, however often the worker looks.
    const uint64_t looks = module()->reloginIdleLooks();
    ASSERT_TRUE(waitUntil([&] { return module()->reloginIdleLooks() >= looks + 20; }));
    EXPECT_EQ(attempts(), 1u);
    now += 999;
    ASSERT_TRUE(lookedAtTheClockAsItIs());
    EXPECT_EQ(attempts(), 1u);

    // Each wait ends with one more attempt, and the next wait doubles up to 30 s.
    now += 1;
    const int expected[] = {2000, 4000, 8000, 16000, 30000, 30000};
    int64_t span = 1000;
    for (size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(waitUntil([&] { return attempts() == n + 2; }));
        ASSERT_TRUE(waitsFor(expected[n])) << module()->retryDelayMs(yard);
        now += expected[n];
        span += expected[n];
    }
    // 91 seconds of an unreachable device: eight attempts.
    ASSERT_TRUE(waitUntil([&] { return attempts() == 8; }));
    EXPECT_EQ(span, 91000);
    ASSERT_TRUE(lookedAtTheClockAsItIs());
    EXPECT_EQ(attempts(), 8u);

    // It answers at its next turn: online, and nothing waits any more.
    world().setReachable(2, true);
    now += 30000;
    ASSERT_TRUE(waitOnline(yard));
    ASSERT_TRUE(waitsFor(0));
    EXPECT_EQ(attempts(), 9u);

    // Lost again and not answering: the first retry waits 1 s again, not 30 s.
    world().setReachable(2, false);
    world().dropLink(2);
    ASSERT_TRUE(waitUntil([&] { return attempts() == 10; }));
    ASSERT_TRUE(waitsFor(CLoginDeviceMdl::kRetryFirstMs)) << module()->retryDelayMs(yard);
    now += CLoginDeviceMdl::kRetryFirstMs;
    ASSERT_TRUE(waitUntil([&] { return attempts() == 11; }));
    ASSERT_TRUE(waitsFor(2000)) << module()->retryDelayMs(yard);
}

// A device that lost its link and waits for a retry is pinged meanwhile: once it answers again
// after a silence (a restart over) it is logged in at once, not at the end of its wait. One that
// answers pings all along keeps its waits.
TEST_F(LoginModuleTest, ADeviceBackFromARestartIsLoggedInWithoutWaitingForItsRetry)
{
    std::atomic<int64_t> now{1000000};
    CLoginDeviceMdl::setRetryClock([&now] { return now.load(); });
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    startBus();
    m_app.answerLostDevices = true;
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    const auto attempts = [&] { return Recorder::loginResults(front).size(); };
    const auto waitsFor = [&](int ms) {
        return waitUntil([&] { return module()->retryDelayMs(front) == ms; });
    };

    // Away: each retry fails and the waits grow.
    world().setOnline(1, false);
    ASSERT_TRUE(waitUntil([&] { return attempts() == 2; }));
    ASSERT_TRUE(waitsFor(CLoginDeviceMdl::kRetryFirstMs));
    now += CLoginDeviceMdl::kRetryFirstMs;
    ASSERT_TRUE(waitUntil([&] { return attempts() == 3; }));
    ASSERT_TRUE(waitsFor(2000));
    now += 2000;
    ASSERT_TRUE(waitUntil([&] { return attempts() == 4; }));
    ASSERT_TRUE(waitsFor(4000));
    // A ping goes unanswered while it is away.
    const size_t pinged = Recorder::pingList().size();
    now += CLoginDeviceMdl::kReturnPingMs;
    ASSERT_TRUE(waitUntil([&] { return Recorder::pingList().size() > pinged; }));

    // Back: the next ping answers and the device is logged in long before its wait is over.
    world().setOnline(1, true);
    now += CLoginDeviceMdl::kReturnPingMs;
    ASSERT_TRUE(waitOnline(front));
    EXPECT_EQ(attempts(), 5u);
    ASSERT_TRUE(waitsFor(0));

    // Lost while it answers pings (its logins fail): the pings bring no attempt before its wait ends.
    world().failNextCall(1, -1, devsim::Op::Login);
    world().failNextCall(1, -1, devsim::Op::Login);
    world().dropLink(1);
    ASSERT_TRUE(waitUntil([&] { return attempts() == 6; }));
    ASSERT_TRUE(waitsFor(CLoginDeviceMdl::kRetryFirstMs));
    now += CLoginDeviceMdl::kRetryFirstMs;
    ASSERT_TRUE(waitUntil([&] { return attempts() == 7; }));
    ASSERT_TRUE(waitsFor(2000));
    for (int round = 0; round < 3; ++round) {
        const size_t before = Recorder::pingList().size();
        const uint64_t rounds = module()->returnPingRounds();
        now += CLoginDeviceMdl::kReturnPingMs;
        ASSERT_TRUE(waitUntil(
            [&] { return Recorder::pingList().size() > before && module()->returnPingRounds() > rounds; }));
    }
    // The worker has looked at what the last round found.
    ASSERT_TRUE(lookedAtTheClockAsItIs());
    EXPECT_EQ(attempts(), 7u);
    now += 500;
    ASSERT_TRUE(waitOnline(front));
}

// The devices that are down are pinged while they wait for their retries, to see them back at
// once. A round of those pings takes its time (each unanswered echo waits out its limit, and an
// address given by name is looked up first): a device that falls due for its login meanwhile (it
// lost its link and is there again) is logged in while the round is still under way.
TEST_F(LoginModuleTest, ALoginThatFallsDueDuringARoundOfPingsIsNotHeldBehindIt)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    const int yard = addDevice({"Yard", "127.0.0.22", "pw2"});
    const int hall = addDevice({"Hall", "127.0.0.23", "pw3"});
    // The pings of the devices that are down answer when the test lets them.
    const int down[] = {2, 3};
    struct Release
    {
        const int* ids;
        ~Release()
        {
            for (int n = 0; n < 2; ++n)
                devsim::World::instance().holdAnswers(ids[n], devsim::Op::Ping, false);
        }
    } release{down};
    for (int id : down)
        world().holdAnswers(id, devsim::Op::Ping, true);
    startBus();
    m_app.answerLostDevices = true;
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    module()->queueRelogin(yard);
    module()->queueRelogin(hall);
    // Both failed their logins and wait for their retries; the first ping of their round waits.
    ASSERT_TRUE(waitUntil([&] {
        return Recorder::loginResults(yard).size() == 1 && Recorder::loginResults(hall).size() == 1 &&
               world().heldCalls(2, devsim::Op::Ping) == 1;
    }));

    // The front device loses its link: its login is due at once.
    world().dropLink(1);
    EXPECT_TRUE(waitUntil([&] { return world().stats(1).logins == 2; }))
        << "no new login of the front device while the pings of the devices that are down wait";
    EXPECT_TRUE(waitOnline(front));
    EXPECT_EQ(world().heldCalls(2, devsim::Op::Ping), 1);
}

// A device whose link is lost again while its retry runs stays queued; the retry's failure then
// gives it a new wait, watched for its return. The ping worker, asleep while no device was
// watched, starts its rounds again: the device back is logged in before that wait is over.
TEST_F(LoginModuleTest, ADeviceQueuedAgainDuringItsRetryIsWatchedForItsReturn)
{
    std::atomic<int64_t> now{1000000};
    CLoginDeviceMdl::setRetryClock([&now] { return now.load(); });
    struct Release
    {
        ~Release() { devsim::World::instance().holdAnswers(1, devsim::Op::Login, false); }
    } release;
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    startBus();
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    const auto attempts = [&] { return Recorder::loginResults(front).size(); };

    // Away: the retry fails, and a ping goes unanswered while it waits.
    world().setOnline(1, false);
    module()->queueRelogin(front);
    ASSERT_TRUE(waitUntil([&] { return attempts() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return module()->retryDelayMs(front) == CLoginDeviceMdl::kRetryFirstMs; }));
    const size_t pinged = Recorder::pingList().size();
    now += CLoginDeviceMdl::kReturnPingMs;
    ASSERT_TRUE(waitUntil([&] { return Recorder::pingList().size() > pinged; }));

    // Its retry falls due and waits for the device's answer; meanwhile its link is reported lost
    // again, and the device goes away before it answers.
    world().holdAnswers(1, devsim::Op::Login, true);
    world().setOnline(1, true);
    now += CLoginDeviceMdl::kRetryFirstMs;
    ASSERT_TRUE(waitUntil([&] { return world().heldCalls(1, devsim::Op::Login) == 1; }));
    const uint64_t looks = module()->returnPingIdleLooks();
    module()->queueRelogin(front);
    // The ping worker has looked: nothing is watched (the wait it had is over), and it sleeps.
    ASSERT_TRUE(waitUntil([&] { return module()->returnPingIdleLooks() > looks; }));
    world().setOnline(1, false);
    world().holdAnswers(1, devsim::Op::Login, false);
    ASSERT_TRUE(waitUntil([&] { return attempts() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return module()->retryDelayMs(front) == 2000; }));

    // Back: a ping round, due on the clock, sees it long before its 2 s wait is over.
    world().setOnline(1, true);
    now += CLoginDeviceMdl::kReturnPingMs;
    EXPECT_TRUE(waitOnline(front)) << "the device back was not pinged while it waited for its retry";
    EXPECT_EQ(attempts(), 4u);
}

TEST_F(LoginModuleTest, QueuesHoldAnIdOnceAcrossBoth)
{
    startBus();
    // Ids of no device: the worker drops them, so the queues are read before it gets there.
    CLoginDeviceMdl& m = *module();
    m.queueLogin(900);
    m.queueRelogin(901);
    m.queueRelogin(900);
    m.queueLogin(902);
    m.queueLogin(901);
    const auto login = m.loginQueue();
    const auto retry = m.retryQueue();
    std::vector<int> all(login);
    all.insert(all.end(), retry.begin(), retry.end());
    std::sort(all.begin(), all.end());
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end());
    EXPECT_TRUE(waitUntil([&] { return m.loginQueue().empty() && m.retryQueue().empty(); }));
}

TEST_F(LoginModuleTest, AnOnlineDeviceIsNotLoggedInAgain)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    startBus();
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    const Pelko_DeviceInfo online = device(front);
    EXPECT_EQ(online.LoginResult, 1);
    EXPECT_STREQ(online.CloudID, "SN-FRONT"); // the serial the device reports
    EXPECT_EQ(online.DeviceType, 1);

    bool changed = true;
    EXPECT_EQ(module()->login(front, &changed), 1);
    EXPECT_FALSE(changed);
    EXPECT_EQ(world().stats(1).logins, 1);
    EXPECT_EQ(world().stats(1).sessions, 1);
    EXPECT_TRUE(world().stats(1).alarmSubscribed);
    EXPECT_EQ(device(front).LoginHandle, online.LoginHandle);
}

TEST_F(LoginModuleTest, ALoginRequestSavesChangedChannelCountsAndSaysSo)
{
    // The device reports 2 analog channels and 4 alarm inputs.
    struct Case
    {
        const char* name;
        int storedAnalog;
        int storedAlarmInputs;
        bool saved;
    };
    const Case cases[] = {
        {"analog count changes", 0, 4, true},
        {"only the alarm inputs change", 2, 0, false},
    };
    startBus();
    uint32_t sequence = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id =
            addDevice({"Front", "127.0.0.21", "pw1", 0, "", "", c.storedAnalog, c.storedAlarmInputs});
        Pelko_DeviceInfo stored = device(id);
        stored.DigitalChan = 1;
        stored.AlarmChan = 1;
        ASSERT_EQ(store()->updateDevice(stored), 1);

        route(202, kMessageRequest, id, ++sequence);
        ASSERT_TRUE(waitUntil([&] { return !m_app.ofType(202, kMessageResponse).empty(); }));
        const BusMessage answer = m_app.ofType(202, kMessageResponse).back();
        EXPECT_EQ(answer.msg.result, CLoginDeviceMdl::kLoginDone);
        EXPECT_EQ(answer.msg.sequence, sequence);
        EXPECT_EQ(answer.route, kRouteApp);
        EXPECT_EQ(m_app.ofType(8).size(), c.saved ? 1u : 0u);

        Pelko_DeviceInfo row;
        std::memset(&row, 0, sizeof row);
        ASSERT_EQ(store()->readDeviceRow(id, &row), 1);
        EXPECT_EQ(row.AnalogChan, c.saved ? 2 : c.storedAnalog);
        EXPECT_EQ(row.AlarmInputChan, c.saved ? 4 : c.storedAlarmInputs);
        EXPECT_EQ(device(id).AlarmInputChan, 4); // the record in memory has what the device said

        // Log it out and drop it, so the next case starts from a fresh record.
        EXPECT_EQ(ctx()->removeDevice(id), 1);
        m_app.mutex.lock();
        m_app.messages.clear();
        m_app.mutex.unlock();
    }
}

TEST_F(LoginModuleTest, ALoginRequestForAnOnlineDeviceAnswersOne)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    startBus();
    route(202, kMessageRequest, front, 7);
    ASSERT_TRUE(waitUntil([&] { return m_app.ofType(202, kMessageResponse).size() == 1; }));
    route(202, kMessageRequest, front, 8);
    ASSERT_TRUE(waitUntil([&] { return m_app.ofType(202, kMessageResponse).size() == 2; }));
    const auto answers = m_app.ofType(202, kMessageResponse);
    EXPECT_EQ(answers[0].msg.result, 100);
    EXPECT_EQ(answers[1].msg.result, 1);
    EXPECT_EQ(answers[1].msg.sequence, 8u);
    // The answer of 1 comes with a device-lost notification without handle.
    ASSERT_TRUE(waitUntil([&] { return !m_app.ofType(1).empty(); }));
    EXPECT_EQ(m_app.ofType(1)[0].msg.lDeviceID, front);
    EXPECT_EQ(m_app.ofType(1)[0].msg.param8, 0);
    EXPECT_EQ(world().stats(1).logins, 1);
    EXPECT_EQ(Recorder::loginResults(front), std::vector<int>{1});
}

TEST_F(LoginModuleTest, AnEditMadeWhileTheDeviceLogsInIsKept)
{
    const int slow = addDevice({"Slow", "127.0.0.25", ""});
    startBus();
    module()->queueLogin(slow);
    ASSERT_TRUE(waitState(slow, 1));
    Pelko_DeviceInfo edited = device(slow);
    pelko::copyToField(edited.Name, "Slow, renamed");
    ASSERT_EQ(ctx()->editDevice(slow, edited), 0);

    ASSERT_TRUE(waitOnline(slow));
    const Pelko_DeviceInfo after = device(slow);
    EXPECT_STREQ(after.Name, "Slow, renamed");
    EXPECT_EQ(after.AnalogChan, 2);
    EXPECT_STREQ(after.CloudID, "SN-SLOW");
    Pelko_DeviceInfo row;
    std::memset(&row, 0, sizeof row);
    ASSERT_EQ(store()->readDeviceRow(slow, &row), 1);
    EXPECT_STREQ(row.Name, "Slow, renamed");
    EXPECT_EQ(row.AnalogChan, 2); // the changed count reached the row
    EXPECT_STREQ(row.CloudID, "SN-SLOW");
}

TEST_F(LoginModuleTest, ADeviceRemovedWhileItLogsInLeavesNoRowAndNoSession)
{
    const int slow = addDevice({"Slow", "127.0.0.25", ""});
    startBus();
    module()->queueLogin(slow);
    ASSERT_TRUE(waitState(slow, 1));
    EXPECT_EQ(ctx()->removeDevice(slow), 0); // no login handle yet: removed at once

    // The device accepted the login; the module ends it because the device is gone.
    ASSERT_TRUE(waitUntil([] { return world().stats(5).logins == 1 && world().stats(5).sessions == 0; }));
    EXPECT_EQ(store()->getDevice(slow), nullptr);
    Pelko_DeviceInfo row;
    std::memset(&row, 0, sizeof row);
    store()->readDeviceRow(slow, &row);
    EXPECT_NE(row.ID, slow);
    EXPECT_NE(ctx()->getDeviceLoginState(slow), 2);
    EXPECT_TRUE(Recorder::loginResults(slow).empty());
}

TEST_F(LoginModuleTest, TheWorkerAndALoginRequestNeverLogOneDeviceInTwice)
{
    const int slow = addDevice({"Slow", "127.0.0.25", ""});
    const int marker = addDevice({"Front", "127.0.0.21", "pw1"});
    startBus();
    module()->queueLogin(slow);
    module()->queueLogin(marker); // the worker reaches it only once it is done with the first
    route(202, kMessageRequest, slow, 3);
    ASSERT_TRUE(waitUntil([&] { return !m_app.ofType(202, kMessageResponse).empty(); }));
    ASSERT_TRUE(waitOnline(marker));
    ASSERT_TRUE(waitOnline(slow));
    // Whichever came second found the device online.
    const int answer = m_app.ofType(202, kMessageResponse)[0].msg.result;
    EXPECT_TRUE(answer == 1 || answer == 100) << answer;
    EXPECT_EQ(world().stats(5).logins, 1);
    EXPECT_EQ(world().stats(5).sessions, 1);
    EXPECT_EQ(Recorder::loginResults(slow), std::vector<int>{1});
}

TEST_F(LoginModuleTest, RemovingAnOnlineDeviceLogsItOutFirst)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    startBus();
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    EXPECT_EQ(ctx()->removeDevice(front), 1);
    EXPECT_EQ(world().stats(1).sessions, 0);
    EXPECT_EQ(store()->getDevice(front), nullptr);
    EXPECT_EQ(ctx()->lastRemoveResult(), 1);
    // The logout told the application, and the configuration side (reply route 4).
    ASSERT_TRUE(waitUntil([&] { return m_app.ofType(30).size() == 1; }));
    EXPECT_EQ(m_app.ofType(30)[0].replyRoute, kRouteConfigure);
    EXPECT_EQ(m_app.ofType(30)[0].msg.lDeviceID, front);
}

TEST_F(LoginModuleTest, ALostConnectionIsLoggedOutAndTheDeviceComesBack)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    m_app.answerLostDevices = true;
    startBus();
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    const int firstHandle = device(front).LoginHandle;
    ctx()->setChannelStreamEntry(front, 0, 1, 77);

    world().dropLink(1);
    ASSERT_TRUE(waitUntil([&] { return !m_app.lostStates().empty(); }));
    EXPECT_EQ(m_app.lostStates()[0], 3);
    const auto lost = m_app.ofType(1);
    auto withHandle =
        std::find_if(lost.begin(), lost.end(), [](const BusMessage& b) { return b.msg.param8 != 0; });
    ASSERT_NE(withHandle, lost.end());
    EXPECT_EQ(withHandle->msg.param8, firstHandle);
    EXPECT_EQ(withHandle->msg.lDeviceID, front);

    ASSERT_TRUE(waitUntil([&] { return Recorder::loginResults(front).size() == 2; }));
    ASSERT_TRUE(waitOnline(front));
    EXPECT_NE(device(front).LoginHandle, firstHandle);
    EXPECT_EQ(world().stats(1).logins, 2);
    EXPECT_EQ(world().stats(1).sessions, 1); // the lost login was logged out
    int open = -1, stream = -1;
    ASSERT_TRUE(ctx()->getChannelStreamEntry(front, 0, &open, &stream));
    EXPECT_EQ(open, 0);
    EXPECT_EQ(stream, 0);
}

// Asks the module bus for everything but the removal's logout, which the test sends itself.
class HeldRemovalControl : public IDeviceSessionControl
{
public:
    explicit HeldRemovalControl(CLogicMdl* router) : m_router(router) {}
    void queueLogin(int id) override { m_router->queueDeviceLogin(id); }
    void queueRelogin(int id) override { m_router->queueDeviceRelogin(id); }
    void reconnect(int id) override { m_router->reconnectDevice(id); }
    void checkAllLinks() override { m_router->StartCheckAllDevLinkStatus(); }
    void requestRemovalLogout(int id) override { requested = id; }
    std::atomic<int> requested{0};

private:
    CLogicMdl* m_router;
};

TEST_F(LoginModuleTest, OnlyTheRemovalsOwnLogoutEndsAWaitingRemoval)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    startBus();
    auto control = std::make_shared<HeldRemovalControl>(m_router);
    ctx()->setSessionControl(control);
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    const int handle = device(front).LoginHandle;

    std::atomic<bool> done{false};
    std::atomic<int> result{0};
    std::thread removal([&] {
        result = ctx()->removeDevice(front);
        done = true;
    });
    // A failed check leaves no removal waiting behind it.
    struct Join
    {
        std::thread& thread;
        std::atomic<bool>& done;
        int device;
        ~Join()
        {
            if (!done.load())
                CClientContext::instance()->completeDeviceRemoval(device, -1);
            thread.join();
        }
    } join{removal, done, front};
    ASSERT_TRUE(waitUntil([&] { return control->requested.load() == front; }));

    // The application's answer to a lost connection arrives first: it logs that login out and the
    // device logs in again, while the removal keeps waiting. The removal has begun, so that login
    // is not kept: it ends its own session.
    route(204, kMessageNotify, front, 0, handle);
    ASSERT_TRUE(waitUntil([&] { return world().stats(1).logins == 2 && world().stats(1).sessions == 0; }));
    EXPECT_FALSE(done.load());
    EXPECT_LE(device(front).LoginHandle, 0);

    // The removal's own logout finds no login left to end.
    route(204, kMessageNotify, front);
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(world().stats(1).sessions, 0);
    EXPECT_EQ(store()->getDevice(front), nullptr);
}

TEST_F(LoginModuleTest, ANewLoginEndsTheLostOneAndALateAnswerChangesNothing)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    const int marker = addDevice({"Lobby", "127.0.0.26", ""});
    startBus();
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    const int lostHandle = device(front).LoginHandle;
    world().dropLink(1);
    ASSERT_TRUE(waitState(front, 3));
    // Something logs it in again before the application answers the loss; the new login ends
    // the lost one.
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    const int newHandle = device(front).LoginHandle;
    ASSERT_NE(newHandle, lostHandle);
    EXPECT_EQ(world().stats(1).sessions, 1);

    // The late answer changes nothing. The module thread handles messages in order, so once the
    // login request behind it is answered, the answer has been handled.
    route(204, kMessageNotify, front, 0, lostHandle);
    route(202, kMessageRequest, marker, 5);
    ASSERT_TRUE(waitUntil([&] { return !m_app.ofType(202, kMessageResponse).empty(); }));
    EXPECT_TRUE(module()->loginQueue().empty());
    EXPECT_EQ(device(front).LoginHandle, newHandle);
    EXPECT_EQ(ctx()->getDeviceLoginState(front), 2);
    EXPECT_EQ(world().stats(1).logins, 2);
    EXPECT_EQ(world().stats(1).sessions, 1);
}

// Holds the relogin worker inside the first login result it reports for one device (the event
// comes after the attempt has set the device's state) until the test opens the gate; every event
// still reaches the recorder. Destroyed, it opens the gate and gives the recorder its callback back.
class LoginResultGate
{
public:
    explicit LoginResultGate(long device) : m_device(device)
    {
        CSessionRegistry::instance()->setEventCallback(&LoginResultGate::onEvent, this);
    }
    ~LoginResultGate()
    {
        open();
        CSessionRegistry::instance()->setEventCallback(&Recorder::onEvent, nullptr);
    }
    bool waitHeld()
    {
        return waitUntil([this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_held;
        });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    static int onEvent(int kind, int code, long device, int p1, int p2, void* d1, void* d2, int p3,
                       void* user)
    {
        Recorder::onEvent(kind, code, device, p1, p2, d1, d2, p3, nullptr);
        auto* self = static_cast<LoginResultGate*>(user);
        if (kind != PELKO_EVENT_KIND_DEVICE || code != PELKO_EVENT_DEVICE_LOGIN || device != self->m_device)
            return 0;
        std::unique_lock<std::mutex> lock(self->m_mutex);
        if (self->m_held)
            return 0;
        self->m_held = true;
        // A deadline, so that a test that never opens the gate fails rather than hangs.
        self->m_opened.wait_for(lock, pelko::test::scaledDeadline(std::chrono::seconds(20)),
                                [self] { return self->m_open; });
        return 0;
    }

    const long m_device;
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_held = false;
    bool m_open = false;
};

// A login asked for while the worker finishes a successful attempt of the same device, after the
// link was lost again, is served: the attempt's end does not take it off the queue.
TEST_F(LoginModuleTest, ALoginAskedForAsAnAttemptEndsIsNotLost)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    startBus();
    LoginResultGate gate(front);
    module()->queueLogin(front);
    ASSERT_TRUE(gate.waitHeld());
    ASSERT_TRUE(waitOnline(front));
    const int lostHandle = device(front).LoginHandle;
    world().dropLink(1);
    ASSERT_TRUE(waitState(front, 3));
    module()->queueLogin(front);
    gate.open();

    ASSERT_TRUE(waitOnline(front));
    EXPECT_NE(device(front).LoginHandle, lostHandle);
    EXPECT_EQ(world().stats(1).logins, 2);
    EXPECT_EQ(world().stats(1).sessions, 1);
}

// A failed attempt goes to the back of the retry queue, but a login asked for while it ran keeps
// its place in the login queue: the device is tried next, before the devices waiting to retry.
TEST_F(LoginModuleTest, ALoginAskedForWhileAnAttemptFailsKeepsItsPlace)
{
    const int yard = addDevice({"Yard", "127.0.0.22", "pw2"});
    const int hall = addDevice({"Hall", "127.0.0.23", "pw3"});
    startBus();
    LoginResultGate gate(yard);
    module()->queueRelogin(yard);
    ASSERT_TRUE(gate.waitHeld());
    module()->queueRelogin(hall);
    module()->queueLogin(yard);
    gate.open();

    const auto attempts = [] {
        std::vector<long> devices;
        for (const Event& e : Recorder::eventsOf(PELKO_EVENT_KIND_DEVICE)) {
            if (e.code == PELKO_EVENT_DEVICE_LOGIN)
                devices.push_back(e.device);
        }
        return devices;
    };
    ASSERT_TRUE(waitUntil([&] { return attempts().size() >= 3; }));
    const std::vector<long> order = attempts();
    EXPECT_EQ(std::vector<long>(order.begin(), order.begin() + 3), (std::vector<long>{yard, yard, hall}));
}

TEST_F(LoginModuleTest, ARefusedLogoutKeepsTheDeviceAndItsLogin)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    startBus();
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    const int handle = device(front).LoginHandle;
    world().failNextCall(1, -11000, devsim::Op::Logout);
    EXPECT_EQ(ctx()->removeDevice(front), -1);
    EXPECT_EQ(device(front).ID, front);
    EXPECT_EQ(device(front).LoginHandle, handle);
    EXPECT_EQ(ctx()->getDeviceLoginState(front), 2);
    EXPECT_EQ(world().stats(1).sessions, 1);
}

TEST_F(LoginModuleTest, PurgeRequestTakesOnlyADeviceThatIsNotLoggedIn)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    const int idle = addDevice({"Lobby", "127.0.0.26", ""});
    startBus();
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));
    route(203, kMessageRequest, front, 41);
    route(203, kMessageRequest, idle, 42);
    ASSERT_TRUE(waitUntil([&] { return store()->getDevice(idle) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return m_app.ofType(203, kMessageResponse).size() == 1; }));
    const BusMessage answer = m_app.ofType(203, kMessageResponse)[0];
    EXPECT_EQ(answer.msg.sequence, 41u);
    EXPECT_EQ(answer.msg.result, -1);
    EXPECT_NE(store()->getDevice(front), nullptr);
}

TEST_F(LoginModuleTest, DeviceAlarmsBecomeAlarmNotificationsInOrder)
{
    const int front = addDevice({"Front", "127.0.0.21", "pw1"});
    // The device takes its time over each call, the alarm subscription too: alarms it raises as
    // soon as it shows online still come.
    world().setAnswerDelay(1, std::chrono::milliseconds(300));
    startBus();
    module()->queueLogin(front);
    ASSERT_TRUE(waitOnline(front));

    // An alarm of a login that belongs to no managed device is dropped.
    Pelko_DeviceInfo other;
    initDeviceInfo(&other);
    pelko::copyToField(other.Address, "127.0.0.26");
    Pelko_DeviceInfo working = other;
    const int32_t stray = getConnector(0, 0)->ConnectDevice(other, &working);
    ASSERT_GT(stray, 0);
    ASSERT_TRUE(getConnector(0, 0)->SubscribeAlarm(stray, 1));
    world().raiseAlarm(6, 0, devsim::AlarmKind::Motion);

    const int64_t before = world().deviceClock(1);
    world().raiseAlarm(1, 2, devsim::AlarmKind::Motion, 0); // event word 4
    world().raiseAlarm(1, 1, devsim::AlarmKind::Blind, 1);  // event word 6
    const int64_t after = world().deviceClock(1);
    ASSERT_TRUE(waitUntil([&] { return m_app.ofType(2).size() >= 2; }));
    const auto alarms = m_app.ofType(2);
    ASSERT_EQ(alarms.size(), 2u);
    struct Expected
    {
        int channel, kind, status;
    };
    const Expected expected[] = {{2, 2, 0}, {1, 4, 1}};
    for (size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const ModuleMessage& m = alarms[n].msg;
        EXPECT_EQ(m.lDeviceID, front);
        EXPECT_EQ(m.param1, expected[n].channel);
        EXPECT_EQ(m.param2, expected[n].kind);
        EXPECT_EQ(m.param3, expected[n].status);
        EXPECT_GE(m.param8, before);
        EXPECT_LE(m.param8, after);
        EXPECT_EQ(alarms[n].route, kRouteApp);
    }
    getConnector(0, 0)->DisconnectDevice(stray);
}

TEST_F(LoginModuleTest, TheExportSwitchesTheAddressMoveOfTheLoginModule)
{
    CSessionRegistry::destroy();
    EXPECT_EQ(Pelko_Client_EnableAutoModDeviceIP(1), 0); // no module bus yet
    CSessionRegistry::instance()->setEventCallback(&Recorder::onEvent, nullptr);
    startBus();
    EXPECT_FALSE(module()->autoModifyDeviceIp()); // off until asked for
    EXPECT_EQ(Pelko_Client_EnableAutoModDeviceIP(1), 1);
    EXPECT_TRUE(module()->autoModifyDeviceIp());
    EXPECT_EQ(Pelko_Client_EnableAutoModDeviceIP(0), 1);
    EXPECT_FALSE(module()->autoModifyDeviceIp());
}

// ---- The automatic address move -----------------------------------------------------------------

// 1 does not answer at its address; 2 answers at 127.0.0.11, the first candidate.
const char* const kMoveWorld = R"({
  "settings": { "failDelayMs": 10 },
  "devices": [
    { "id": 1, "name": "Moved", "address": "127.0.0.31", "mac": "00:12:34:00:00:31", "cloudSerial": "SN-MOVE",
      "reachable": false, "users": [ %USERS% ] },
    { "id": 2, "name": "Neighbour", "address": "127.0.0.11" }
  ]
})";

struct MoveCase
{
    const char* name;
    bool enabled;
    const char* settingsUser; // null: no setting, the default applies
    const char* settingsPassword;
    const char* deviceUsers;
    bool moved;
};

class AddressMoveTest : public LoginModuleFixture, public ::testing::WithParamInterface<MoveCase>
{
protected:
    void SetUp() override
    {
        LoginModuleFixture::SetUp();
        std::string json = kMoveWorld;
        json.replace(json.find("%USERS%"), 7, GetParam().deviceUsers);
        loadWorld(json);
        CLoginDeviceMdl::setHostInterfaceSource([](CLoginDeviceMdl::HostInterface* out) {
            out->mac = "02:00:00:00:00:20";
            out->address = "127.0.0.20";
            out->netmask = "255.0.0.0";
            return true;
        });
    }

    static Pelko_LanDeviceInfo lanRecord(const char* address, const char* mac, const char* serial)
    {
        Pelko_LanDeviceInfo r;
        std::memset(&r, 0, sizeof r);
        pelko::copyToField(r.Name, "found");
        pelko::copyToField(r.Address, address);
        pelko::copyToField(r.Mask, "255.0.0.0");
        pelko::copyToField(r.Gateway, "127.0.0.1");
        pelko::copyToField(r.MAC, mac);
        pelko::copyToField(r.Serial, serial);
        r.Port = 34567;
        return r;
    }
};

TEST_P(AddressMoveTest, AnUnreachableDeviceIsMovedToTheFirstFreeAddressOfThisSubnet)
{
    const MoveCase& c = GetParam();
    if (c.settingsUser) {
        QSettings settings(pelko::userSettingsFile(), QSettings::IniFormat);
        settings.setValue("AutoModifyIP/User", c.settingsUser);
        settings.setValue("AutoModifyIP/Password", c.settingsPassword);
    }
    const int moved = addDevice({"Moved", "127.0.0.31", "", 0, "SN-MOVE", "00:12:34:00:00:31"});
    if (c.settingsUser) {
        // The device is logged in with the account it has.
        Pelko_DeviceInfo d = device(moved);
        pelko::copyToField(d.UserName, c.settingsUser);
        pelko::copyToField(d.Password, c.settingsPassword);
        ASSERT_EQ(store()->updateDevice(d), 1);
    }
    startBus();
    module()->setAutoModifyDeviceIp(c.enabled);
    // Another found device holds 127.0.0.12, so after .11 (which answers) that one is skipped too.
    ctx()->storeLanDevice("OTHER_00:12:34:00:00:99", lanRecord("127.0.0.12", "00:12:34:00:00:99", "OTHER"));
    // The device's own search result; storing it queues the device (it does not answer).
    ctx()->storeLanDevice("SN-MOVE_00:12:34:00:00:31",
                          lanRecord("127.0.0.31", "00:12:34:00:00:31", "SN-MOVE"));

    if (c.moved) {
        ASSERT_TRUE(waitOnline(moved));
        EXPECT_STREQ(device(moved).Address, "127.0.0.13");
        const auto d = world().device(1);
        EXPECT_EQ(d->address, "127.0.0.13");
        EXPECT_EQ(d->mask, "255.0.0.0");
        EXPECT_EQ(d->gateway, "127.0.0.1");
        Pelko_LanDeviceInfo lan;
        ASSERT_EQ(ctx()->findLanDevice("SN-MOVE_00:12:34:00:00:31", &lan), 1);
        EXPECT_STREQ(lan.Address, "127.0.0.13");
    } else {
        ASSERT_TRUE(waitUntil([&] { return Recorder::loginResults(moved).size() >= 2; }));
        EXPECT_STREQ(device(moved).Address, "127.0.0.31");
        EXPECT_EQ(world().device(1)->address, "127.0.0.31");
        Pelko_LanDeviceInfo lan;
        ASSERT_EQ(ctx()->findLanDevice("SN-MOVE_00:12:34:00:00:31", &lan), 1);
        EXPECT_STREQ(lan.Address, "127.0.0.31");
    }
    // The scan never asked about an address outside the loopback network.
    for (const auto& p : Recorder::pingList())
        EXPECT_EQ(p.first.rfind("127.", 0), 0u) << p.first;
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressMoveTest,
                         ::testing::Values(MoveCase{"off_by_default", false, nullptr, nullptr,
                                                    R"({ "name": "admin", "password": "" })", false},
                                           MoveCase{"default_account", true, nullptr, nullptr,
                                                    R"({ "name": "admin", "password": "" })", true},
                                           MoveCase{"account_from_user_settings", true, "installer", "s3t",
                                                    R"({ "name": "installer", "password": "s3t" })", true},
                                           MoveCase{"default_account_refused", true, nullptr, nullptr,
                                                    R"({ "name": "installer", "password": "s3t" })", false}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                             return std::string(info.param.name);
                         });

// The first address of the subnet that nothing answers at is held by a device that is switched
// off: in the device list, in the network only, or both. The move passes it by, and says where the
// device went.
struct HeldCase
{
    const char* name;
    bool inWorld; // the network knows a switched-off device at 127.0.0.12
    bool inList;  // the device list has a device at 127.0.0.12
};

class AddressHeldTest : public LoginModuleFixture, public ::testing::WithParamInterface<HeldCase>
{
};

TEST_P(AddressHeldTest, AnAddressHeldByASwitchedOffDeviceIsNotGivenAway)
{
    const HeldCase& c = GetParam();
    std::string json = R"({ "settings": { "failDelayMs": 10 }, "devices": [
      { "id": 1, "name": "Moved", "address": "127.0.0.31", "mac": "00:12:34:00:00:31", "cloudSerial": "SN-MOVE",
        "reachable": false },
      { "id": 2, "name": "Neighbour", "address": "127.0.0.11" })";
    if (c.inWorld)
        json += R"(, { "id": 3, "name": "Spare", "address": "127.0.0.12", "online": false })";
    json += "] }";
    loadWorld(json);
    CLoginDeviceMdl::setHostInterfaceSource([](CLoginDeviceMdl::HostInterface* out) {
        out->mac = "02:00:00:00:00:20";
        out->address = "127.0.0.20";
        out->netmask = "255.0.0.0";
        return true;
    });
    const int moved = addDevice({"Moved", "127.0.0.31", "", 0, "SN-MOVE", "00:12:34:00:00:31"});
    if (c.inList)
        addDevice({"Spare", "127.0.0.12", ""});
    startBus();
    module()->setAutoModifyDeviceIp(true);
    Pelko_LanDeviceInfo lan;
    std::memset(&lan, 0, sizeof lan);
    pelko::copyToField(lan.Address, "127.0.0.31");
    pelko::copyToField(lan.Mask, "255.0.0.0");
    pelko::copyToField(lan.MAC, "00:12:34:00:00:31");
    pelko::copyToField(lan.Serial, "SN-MOVE");
    lan.Port = 34567;
    ctx()->storeLanDevice("SN-MOVE_00:12:34:00:00:31", lan);

    ASSERT_TRUE(waitOnline(moved));
    EXPECT_STREQ(device(moved).Address, "127.0.0.13");
    EXPECT_EQ(world().device(1)->address, "127.0.0.13");
    // The application hears of the move with both addresses; the error log keeps it too.
    std::vector<Event> moves;
    for (const Event& e : Recorder::eventsOf(PELKO_EVENT_KIND_DEVICE)) {
        if (e.code == PELKO_EVENT_DEVICE_ADDRESS_MOVED)
            moves.push_back(e);
    }
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].device, moved);
    EXPECT_EQ(moves[0].t1, "127.0.0.31");
    EXPECT_EQ(moves[0].t2, "127.0.0.13");
    const QString logName = CWriteLogThread::instance()->fileName();
    ASSERT_TRUE(waitUntil([&] {
        QFile file(logName);
        return file.open(QIODevice::ReadOnly) &&
               file.readAll().contains("Automatic IP change: device " + QByteArray::number(moved) +
                                       " (Moved) moved from 127.0.0.31 to 127.0.0.13");
    }));
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressHeldTest,
                         ::testing::Values(HeldCase{"in_the_list_and_the_network", true, true},
                                           HeldCase{"in_the_list_only", false, true},
                                           HeldCase{"in_the_network_only", true, false}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LoginModuleFixture, AnAddressHeldByTwoFoundDevicesIsMovedEvenWhenItAnswers)
{
    loadWorld(R"({ "settings": { "failDelayMs": 10 }, "devices": [
      { "id": 1, "name": "Twin", "address": "127.0.0.31", "mac": "00:12:34:00:00:31", "cloudSerial": "SN-TWIN" } ] })");
    CLoginDeviceMdl::setHostInterfaceSource([](CLoginDeviceMdl::HostInterface* out) {
        out->mac = "02:00:00:00:00:20";
        out->address = "127.0.0.20";
        out->netmask = "255.0.0.0";
        return true;
    });
    const int twin = addDevice({"Twin", "127.0.0.31", "", 0, "SN-TWIN", "00:12:34:00:00:31"});
    startBus();
    module()->setAutoModifyDeviceIp(true);
    Pelko_LanDeviceInfo a;
    std::memset(&a, 0, sizeof a);
    pelko::copyToField(a.Address, "127.0.0.31");
    pelko::copyToField(a.Mask, "255.0.0.0");
    pelko::copyToField(a.MAC, "00:12:34:00:00:31");
    a.Port = 34567;
    Pelko_LanDeviceInfo b = a;
    pelko::copyToField(b.MAC, "00:12:34:00:00:77");
    // The other holder first: storing the device's own result queues its login.
    ctx()->storeLanDevice("SOMEONE_00:12:34:00:00:77", b);
    ctx()->storeLanDevice("SN-TWIN_00:12:34:00:00:31", a);

    ASSERT_TRUE(waitUntil([&] { return world().device(1)->address != "127.0.0.31"; }));
    EXPECT_EQ(world().device(1)->address, "127.0.0.11");
    ASSERT_TRUE(waitOnline(twin));
    EXPECT_STREQ(device(twin).Address, "127.0.0.11");
}

} // namespace
} // namespace loginmodule::test
