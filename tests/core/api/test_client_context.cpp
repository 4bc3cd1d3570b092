// The client context and the device and group exports: the add checks and their order, the device
// limit, editing, the removal handshake, the run-time tables and the LAN results.
#include "ClientContextFixture.h"
#include "core/api/ClientRuntime.h"
#include "core/api/CloudDevices.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/DeviceRuntime.h"
#include "core/stores/StoreBase.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <thread>

using namespace pelko::test;

namespace {

// Fixes the port, the user name and the vendor so that a test names only what it is about. Returns
// what the export returns: the new device's id, above 0, or a negative error code.
int addByIp(const char* address, const char* name, long group = 0, const char* password = "pw")
{
    return Pelko_Client_AddDeviceByIP(address, 34567, "admin", password, 0, name, group);
}

// Returns a copy, so changing it does nothing to the stored device until it is handed to an edit
// or to updateDevice. The check inside does not stop the test on failure, so tests that expect a
// device to be gone call the export themselves.
Pelko_DeviceInfo info(long id)
{
    Pelko_DeviceInfo d;
    initDeviceInfo(&d);
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(id, &d), 1) << id;
    return d;
}

// Asks the database itself and not the device list in memory, so a change that reached only one of
// them can be seen.
int rowCount()
{
    QSqlQuery q;
    // A failed query gives -1, which cannot be taken for an empty table. next() runs only after
    // exec has succeeded.
    if (!CDeviceInfoManager::instance()->store().exec("SELECT COUNT(*) FROM Devices", {}, &q) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The texts are copied without a length check, so they must be shorter than their fields. Passing
// "" leaves a field empty, which the lookups by a single field make use of.
Pelko_LanDeviceInfo lanRecord(const char* serial, const char* mac, const char* address, int port)
{
    Pelko_LanDeviceInfo lan;
    initLanDeviceInfo(&lan);
    std::strcpy(lan.Serial, serial);
    std::strcpy(lan.MAC, mac);
    std::strcpy(lan.Address, address);
    lan.Port = port;
    return lan;
}

} // namespace

TEST_F(ClientContextFixture, AddByAddressFillsTheRecord)
{
    struct
    {
        const char* address;
        const char* name;
        const char* expectedName;
        int loginType;
    } cases[] = {
        {"127.0.0.2", "Gate", "Gate", 0},
        {"127.0.0.3", nullptr, "127.0.0.3", 0}, // null name: the address
        {"::1", "six", "six", 5},               // a colon means IPv6
    };
    for (const auto& c : cases) {
        // The user name is null and must come back as "admin". Port, vendor and password differ
        // from those the addByIp helper sends, so an argument that got lost on the way would show.
        const int id = Pelko_Client_AddDeviceByIP(c.address, 8000, nullptr, "secret", 1, c.name, 0);
        ASSERT_GT(id, 0) << c.address;
        const Pelko_DeviceInfo d = info(id);
        EXPECT_STREQ(d.Name, c.expectedName);
        EXPECT_STREQ(d.Address, c.address);
        EXPECT_STREQ(d.UserName, "admin");
        EXPECT_STREQ(d.Password, "secret");
        EXPECT_EQ(d.Port, 8000);
        EXPECT_EQ(d.Vendor, 1);
        EXPECT_EQ(d.LoginType, c.loginType);
        EXPECT_EQ(d.DeviceType, 2);
    }
    EXPECT_EQ(rowCount(), 3);
}

// A new device that answers a ping is queued for login at once. One that does not answer, or has
// no address to ping as with the UUID device, goes to the relogin list instead.
TEST_F(ClientContextFixture, ReachableDevicesLogInNowOthersLater)
{
    const int near = addByIp("127.0.0.5", "near");
    const int far = addByIp("127.0.0.200", "far");
    const int none = Pelko_Client_AddDeviceByUUID("uuid-1", nullptr, nullptr, 0, nullptr, 0);
    ASSERT_GT(near, 0);
    ASSERT_GT(far, 0);
    ASSERT_GT(none, 0);
    EXPECT_EQ(control->get(control->logins), std::vector<int>{near});
    // The extra parentheses keep the preprocessor from reading the comma between the braces as the
    // start of another macro argument.
    EXPECT_EQ(control->get(control->relogins), (std::vector<int>{far, none}));
}

// When several checks would fail, the first in this order is reported: name (-12), address (-13),
// group (-6). The combined rows fix that order, so moving a check changes what callers see.
TEST_F(ClientContextFixture, RefusalsComeInTheirOrder)
{
    ASSERT_GT(addByIp("127.0.0.2", "cam"), 0);
    struct
    {
        const char* what;
        const char* address;
        const char* name;
        long group;
        int expected;
    } cases[] = {
        {"name and address both used: the name is reported", "127.0.0.2", "cam", 0, -12},
        {"name and unknown group", "127.0.0.9", "cam", 77, -12},
        {"address used", "127.0.0.2", "other", 0, -13},
        {"address used and unknown group", "127.0.0.2", "other", 77, -13},
        {"unknown group", "127.0.0.9", "other", 77, -6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addByIp(c.address, c.name, c.group), c.expected) << c.what;
    // The device added at the start is still the sole row: no refusal left a record behind.
    EXPECT_EQ(rowCount(), 1);
    // An empty address is not compared with other empty addresses.
    EXPECT_GT(Pelko_Client_AddDeviceByUUID("u1", nullptr, nullptr, 0, "a", 0), 0);
    EXPECT_GT(Pelko_Client_AddDeviceByUUID("u2", nullptr, nullptr, 0, "b", 0), 0);
}

TEST_F(ClientContextFixture, ThousandDevicesIsTheLimit)
{
    {
        // The devices go straight into the store, past the ping and login work of the exports, and
        // in one transaction, so that the thousand inserts are committed once.
        CStoreBase::Transaction batch(store()->store());
        for (int i = 0; i < CClientContext::kMaxDevices; ++i) {
            Pelko_DeviceInfo d;
            initDeviceInfo(&d);
            std::snprintf(d.Name, sizeof d.Name, "dev%d", i);
            ASSERT_EQ(store()->addDevice(&d), 1);
        }
        ASSERT_TRUE(batch.commit());
    }
    // The three ways of adding share the limit and its code. Name, address and group are free
    // here, so the limit is the one thing left to refuse them.
    EXPECT_EQ(addByIp("127.0.0.2", "one more"), -100);
    EXPECT_EQ(Pelko_Client_AddDeviceByUUID("uuid", nullptr, nullptr, 0, "one more", 0), -100);
    EXPECT_EQ(Pelko_Client_AddDeviceByID("SN_00:11", nullptr, nullptr, 0, "one more", 0), -100);
    EXPECT_EQ(rowCount(), 1000);
    // The count in memory must agree with the rows in the table after the refusals.
    EXPECT_EQ(store()->deviceCount(), 1000);
    // One removal makes room again.
    EXPECT_EQ(Pelko_Client_RemoveDevice(store()->getDeviceAt(0)->ID), 0);
    EXPECT_GT(addByIp("127.0.0.2", "one more"), 0);
}

// A key is a serial number, an underscore and a MAC. A text without the underscore is refused like
// a null one, since it cannot be split.
TEST_F(ClientContextFixture, AddByKeyAndByUuid)
{
    EXPECT_EQ(Pelko_Client_AddDeviceByID("no-underscore", nullptr, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(Pelko_Client_AddDeviceByID(nullptr, nullptr, nullptr, 0, nullptr, 0), -1);

    // Not among the LAN results: a cloud-serial device.
    const int bySerial = Pelko_Client_AddDeviceByID("SN100_00:11:22:33:44:55", "u", "p", 3, nullptr, 0);
    ASSERT_GT(bySerial, 0);
    Pelko_DeviceInfo d = info(bySerial);
    EXPECT_STREQ(d.Name, "SN100");
    EXPECT_STREQ(d.CloudID, "SN100");
    EXPECT_STREQ(d.Address, "");
    // The MAC half of the key is not stored for a device that no LAN search has found. Tests that
    // later look such a device up by its key therefore write the MAC themselves.
    EXPECT_STREQ(d.MAC, "");
    EXPECT_EQ(d.LoginType, 2);
    // The vendor passed in was 3: a device reached by its cloud serial is stored with vendor 0.
    EXPECT_EQ(d.Vendor, 0);

    // Found by a LAN search: reached by the address it reported.
    ctx()->storeLanDevice("SN200_00:aa:bb:cc:dd:ee",
                          lanRecord("SN200", "00:aa:bb:cc:dd:ee", "127.0.0.20", 9000));
    const int byLan = Pelko_Client_AddDeviceByID("SN200_00:aa:bb:cc:dd:ee", nullptr, nullptr, 3, "lan", 0);
    ASSERT_GT(byLan, 0);
    d = info(byLan);
    EXPECT_STREQ(d.Address, "127.0.0.20");
    EXPECT_EQ(d.Port, 9000);
    // Here the vendor argument is kept, unlike for the cloud-serial device above, while address
    // and port come from the LAN record.
    EXPECT_EQ(d.Vendor, 3);
    EXPECT_STREQ(d.MAC, "00:aa:bb:cc:dd:ee");
    EXPECT_EQ(d.LoginType, -1);

    // A UUID that fills its field names the device too.
    const std::string longUuid(63, 'u');
    // 63 characters plus the NUL fill a 64-byte field exactly. With a null name the UUID is used
    // for both fields and must not lose its last character in either.
    const int byUuid = Pelko_Client_AddDeviceByUUID(longUuid.c_str(), nullptr, nullptr, 0, nullptr, 0);
    ASSERT_GT(byUuid, 0);
    d = info(byUuid);
    EXPECT_EQ(std::string(d.CloudID), longUuid);
    EXPECT_EQ(std::string(d.Name), longUuid);
    EXPECT_EQ(d.LoginType, 4);
}

// Adding a device also reserves a live window for it: the first session not yet assigned gets the
// device's id, channel 0 and stream 1, and is marked for reopening.
TEST_F(ClientContextFixture, NewDeviceKeepsTheFirstIdleLiveWindow)
{
    ChannelSession* first = CSessionRegistry::instance()->channelSession(0);
    first->setAssigned(1); // window 0 is taken
    const int id = addByIp("127.0.0.2", "cam");
    ASSERT_GT(id, 0);
    ChannelSession* reserved = CSessionRegistry::instance()->channelSession(1);
    EXPECT_EQ(reserved->deviceId(), id);
    EXPECT_EQ(reserved->assigned(), 1);
    EXPECT_EQ(reserved->reopenPending(), 1);
    EXPECT_EQ(reserved->channel(), 0);
    EXPECT_EQ(reserved->stream(), 1);
    // The window that was taken beforehand is passed over and keeps its device id of 0.
    EXPECT_EQ(first->deviceId(), 0);

    // With no idle window left the device must still be added; the reservation is an extra, not a
    // condition.
    for (int i = 0; i < CSessionRegistry::kLiveSessions; ++i)
        CSessionRegistry::instance()->channelSession(i)->setAssigned(1);
    EXPECT_GT(addByIp("127.0.0.3", "all windows busy"), 0);
}

TEST_F(ClientContextFixture, EditDevice)
{
    const int a = addByIp("127.0.0.2", "a");
    const int b = addByIp("127.0.0.3", "b");
    // Drops the events from the two additions, so the counts below concern the edits alone.
    takeEvents();
    EXPECT_EQ(Pelko_Client_EditDevice(a, nullptr), -1);
    Pelko_DeviceInfo edit = info(a);
    // The id argument decides which device is edited, not the ID inside the record: the record is
    // that of a valid device, yet 999 is unknown and gives 0.
    EXPECT_EQ(Pelko_Client_EditDevice(999, &edit), 0);

    // Another device's name: refused, nothing changes.
    std::strcpy(edit.Name, "b");
    EXPECT_EQ(Pelko_Client_EditDevice(a, &edit), -12);
    EXPECT_STREQ(info(a).Name, "a");

    // Only the name: event (1,1) without a reconnect.
    std::strcpy(edit.Name, "O'Brien");
    EXPECT_EQ(Pelko_Client_EditDevice(a, &edit), 1);
    EXPECT_STREQ(info(a).Name, "O'Brien");
    // A rename does not touch the connection, so no reconnect may be asked for; it would interrupt
    // a running login for nothing.
    EXPECT_TRUE(control->get(control->reconnects).empty());
    auto events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PELKO_EVENT_KIND_DEVICE);
    EXPECT_EQ(events[0].code, PELKO_EVENT_DEVICE_EDITED);
    EXPECT_EQ(events[0].device, a);
    EXPECT_EQ(events[0].p2, 1);

    // The port: reconnect, then the event.
    edit.Port = 9001;
    EXPECT_EQ(Pelko_Client_EditDevice(a, &edit), 1);
    // The list is exactly one entry long although two edits have succeeded by now, so the rename
    // before it added none.
    EXPECT_EQ(control->get(control->reconnects), std::vector<int>{a});
    EXPECT_EQ(takeEvents().size(), 1u);

    // Run-time fields of the given record are not taken over.
    Pelko_DeviceInfo runtime = info(b);
    // A caller may hand in a record with stale or made-up run-time values. The edit must keep the
    // store's own handle, and it must find device b by the id argument although the record says
    // 12345.
    runtime.LoginHandle = 55;
    runtime.ID = 12345;
    EXPECT_EQ(Pelko_Client_EditDevice(b, &runtime), 1);
    EXPECT_EQ(info(b).LoginHandle, 0);

    // The row follows.
    CDeviceInfoManager::destroyInstance();
    // Dropping the manager discards the list in memory, so what is read back here comes from the
    // database. The apostrophe in the name shows that the text got through the SQL statement
    // unharmed.
    ASSERT_TRUE(store()->loadDevices());
    EXPECT_STREQ(info(a).Name, "O'Brien");
    EXPECT_EQ(info(a).Port, 9001);
}

// A failed write gives 0, the same as an unknown id, so a caller cannot tell the two apart by the
// code. Only the password changes, which the checks on name and address have no reason to refuse.
TEST_F(ClientContextFixture, EditReportsAStoreFailure)
{
    const int a = addByIp("127.0.0.2", "a");
    Pelko_DeviceInfo edit = info(a);
    // The database can no longer be opened: the UPDATE fails.
    pelko::setDataDirectory(userDir + "/gone/away");
    std::strcpy(edit.Password, "new");
    EXPECT_EQ(Pelko_Client_EditDevice(a, &edit), 0);
}

TEST_F(ClientContextFixture, EditByKey)
{
    const int id = Pelko_Client_AddDeviceByID("SN9_00:01", nullptr, nullptr, 0, "x", 0);
    ASSERT_GT(id, 0);
    Pelko_DeviceInfo d = info(id);
    std::strcpy(d.MAC, "00:01");
    // Adding by key left the MAC empty, and the lookup by key needs it, so it is written straight
    // to the store first.
    ASSERT_EQ(store()->updateDevice(d), 1);
    EXPECT_EQ(Pelko_Client_EditDeviceByID("SN9_00:01", "root", "pw2", "renamed", 0), 1);
    d = info(id);
    EXPECT_STREQ(d.UserName, "root");
    EXPECT_STREQ(d.Password, "pw2");
    EXPECT_STREQ(d.Name, "renamed");
    // The serial number matches and the MAC does not, which must count as no match: both halves of
    // the key are compared.
    EXPECT_EQ(Pelko_Client_EditDeviceByID("SN9_00:02", "root", "pw2", "renamed", 0), 0);
}

// Without a login there is no logout to wait for, so the removal asks for none and returns 0
// straight away.
TEST_F(ClientContextFixture, RemovingANeverLoggedInDeviceIsImmediate)
{
    const int id = addByIp("127.0.0.2", "cam");
    // Puts entries in two of the run-time tables, so the checks below can tell that the removal
    // cleared them along with the row.
    ctx()->setDeviceLoginState(id, 3);
    ctx()->setChannelStreamEntry(id, 0, 1, 0);
    EXPECT_EQ(Pelko_Client_RemoveDevice(id), 0);
    EXPECT_TRUE(control->get(control->removals).empty());
    EXPECT_EQ(rowCount(), 0);
    Pelko_DeviceInfo d;
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(id, &d), -2);
    EXPECT_EQ(ctx()->getDeviceLoginState(id), 0);
    EXPECT_FALSE(ctx()->getChannelStreamEntry(id, 0, nullptr, nullptr));
    // Unknown devices are reported as such, not with the last logout result.
    EXPECT_EQ(Pelko_Client_RemoveDevice(id), -2);
}

// For a logged-in device the removal asks for a logout and returns the logout's answer. An answer
// of 1 lets the row be deleted; a negative answer keeps both the row and the device in memory.
TEST_F(ClientContextFixture, RemovalWaitsForTheLogout)
{
    const int a = addByIp("127.0.0.2", "a");
    const int b = addByIp("127.0.0.3", "b");
    markLoggedIn(a);
    markLoggedIn(b);

    // Has to be set before the removal, because the test control replies with this value as soon
    // as the logout is requested.
    control->removalAnswer = 1;
    EXPECT_EQ(Pelko_Client_RemoveDevice(a), 1);
    EXPECT_EQ(control->get(control->removals), std::vector<int>{a});
    EXPECT_EQ(rowCount(), 1);

    // A failed logout keeps the device.
    control->removalAnswer = -3;
    EXPECT_EQ(Pelko_Client_RemoveDevice(b), -3);
    EXPECT_EQ(info(b).ID, b);
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(ClientContextFixture, RemovalSeesAnAnswerThatCameFirstAndOnlyItsOwn)
{
    const int a = addByIp("127.0.0.2", "a");
    const int b = addByIp("127.0.0.3", "b");
    markLoggedIn(a);
    markLoggedIn(b);
    // An answer left over from a removal that gave up must not count for the next one.
    ctx()->completeDeviceRemoval(a, -9);
    // Now the answer is given during the logout request itself, before the removal has begun to
    // wait. It must be kept for the wait, while the earlier -9 for the same device must not: the
    // result has to be 2.
    control->answerInline = true;
    control->removalAnswer = 2;
    EXPECT_EQ(Pelko_Client_RemoveDevice(a), 2);
    EXPECT_EQ(control->get(control->removals), std::vector<int>{a});
    EXPECT_EQ(rowCount(), 1);
    control->removalAnswer = -4;
    EXPECT_EQ(Pelko_Client_RemoveDevice(b), -4);
    EXPECT_EQ(rowCount(), 1);
}

// Waiting removals are told apart by device id. The removal runs on its own thread because
// removeDevice blocks until its answer arrives, and the test has to supply that answer.
TEST_F(ClientContextFixture, ARemovalWaitsForItsOwnDevicesAnswer)
{
    const int a = addByIp("127.0.0.2", "a");
    const int b = addByIp("127.0.0.3", "b");
    markLoggedIn(a);
    markLoggedIn(b);
    control->answerRemovals = false;
    // A value that neither answer uses, so a result that was not set cannot pass for the expected
    // 0.
    std::atomic<int> result{INT_MIN};
    std::thread removal([&] { result = ctx()->removeDevice(a); });
    // Waits until the logout has been requested. An answer sent sooner would count as left over
    // from an earlier removal and be dropped, and the removal would go on waiting.
    ASSERT_TRUE(waitUntil([&] { return control->get(control->removals) == std::vector<int>{a}; }));
    // Another device's answer does not end this removal: had it counted, the removal would have
    // returned its 5 and dropped the answer below.
    ctx()->completeDeviceRemoval(b, 5);
    ctx()->completeDeviceRemoval(a, 0);
    // Joined before the checks, so the result and the table are read after the removal has
    // finished.
    removal.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(info(b).ID, b);
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(ClientContextFixture, ARemovalAnswerWhileContextsEndAndStartIsDropped)
{
    // Answers handed to the device state on another thread while contexts end and start: no
    // removal waits, so each is dropped, and none brings an ended context back.
    const std::shared_ptr<DeviceRuntime> devices = ClientRuntime::get().deviceRuntime();
    // The shared pointer taken above keeps the device state alive for the answering thread while
    // the contexts that use it come and go.
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    // answerRemoval tells whether a waiting removal took the answer. No removal runs in this test,
    // so a count above 0 would mean that an answer was kept for nobody.
    std::thread answers([&] {
        while (!stop.load())
            taken += devices->answerRemoval(1, 7) ? 1 : 0;
    });
    for (int round = 0; round < 20; ++round) {
        // existing() reports the current context without making one, while instance() makes it
        // when there is none. Checking with instance() would therefore hide a context that an
        // answer had brought back.
        CClientContext::destroyInstance();
        EXPECT_EQ(CClientContext::existing(), nullptr);
        CClientContext::instance();
    }
    stop.store(true);
    answers.join();
    EXPECT_EQ(taken.load(), 0);
    CClientContext::destroyInstance();
    EXPECT_EQ(CClientContext::existing(), nullptr);
}

// Removal by key returns 1 for done and 0 for no match, not the logout's answer. It also deletes
// the device after a negative answer, where RemoveDevice would have kept it.
TEST_F(ClientContextFixture, RemoveByKey)
{
    const int id = Pelko_Client_AddDeviceByID("SN1_00:01", nullptr, nullptr, 0, "k", 0);
    Pelko_DeviceInfo d = info(id);
    std::strcpy(d.MAC, "00:01");
    // A handle other than 0 makes the device count as logged in, so the removal goes through the
    // logout.
    d.LoginHandle = 3;
    ASSERT_EQ(store()->updateDevice(d), 1);
    EXPECT_EQ(Pelko_Client_RemoveDeviceByID("SN1_00:02"), 0);
    // A text without an underscore is treated as matching no device and gives 0, where adding by
    // such a text gives -1.
    EXPECT_EQ(Pelko_Client_RemoveDeviceByID("nokey"), 0);
    control->removalAnswer = -5; // the answer's value does not matter, only that it came
    EXPECT_EQ(Pelko_Client_RemoveDeviceByID("SN1_00:01"), 1);
    EXPECT_EQ(rowCount(), 0);
}

// The export returns 1 although one device stays, so a caller has to list the devices to learn
// what is left. Just b is asked to log out, because a and c had no login.
TEST_F(ClientContextFixture, RemoveAllKeepsDevicesWhoseLogoutFailed)
{
    const int a = addByIp("127.0.0.2", "a");
    const int b = addByIp("127.0.0.3", "b");
    const int c = addByIp("127.0.0.4", "c");
    markLoggedIn(b);
    control->removalAnswer = -1;
    EXPECT_EQ(Pelko_Client_RemoveAllDevice(), 1);
    EXPECT_EQ(control->get(control->removals), std::vector<int>{b});
    Pelko_DeviceInfo d;
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(a, &d), -2);
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(c, &d), -2);
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(b, &d), 1);
}

// The ids are chosen so that 1 is the start or the end of the others when written as text. A purge
// that matched part of a key, for example keys starting with 1, would also hit 10, 12 and 100.
TEST_F(ClientContextFixture, PurgeMatchesTheWholeDeviceId)
{
    struct
    {
        int device;
        int channel;
    } entries[] = {{1, 0}, {1, 3}, {10, 0}, {12, 1}, {100, 2}, {21, 0}};
    for (const auto& e : entries)
        ctx()->setChannelStreamEntry(e.device, e.channel, 1, 1);
    // Changes the entries of device 1 without naming a channel. Channel 3 must follow and device
    // 12 must keep its values.
    ctx()->setDeviceStreamEntries(1, 0, 0);
    int open = -1, stream = -1;
    ASSERT_TRUE(ctx()->getChannelStreamEntry(1, 3, &open, &stream));
    EXPECT_EQ(open, 0);
    ASSERT_TRUE(ctx()->getChannelStreamEntry(12, 1, &open, &stream));
    EXPECT_EQ(open, 1);
    EXPECT_EQ(stream, 1);

    ctx()->purgeDevice(1);
    EXPECT_FALSE(ctx()->getChannelStreamEntry(1, 0, nullptr, nullptr));
    EXPECT_FALSE(ctx()->getChannelStreamEntry(1, 3, nullptr, nullptr));
    for (const auto& e : entries) {
        if (e.device != 1) {
            EXPECT_TRUE(ctx()->getChannelStreamEntry(e.device, e.channel, nullptr, nullptr)) << e.device;
        }
    }
}

// The count argument works both ways: it brings in how many records the array can take and goes
// out as how many were written. It has to be set again before each call, and a capacity of 0 is
// refused with -1.
TEST_F(ClientContextFixture, ListsRespectGroupAndCapacity)
{
    const int g = Pelko_Client_AddGroup("Yard");
    ASSERT_GT(g, 0);
    EXPECT_EQ(Pelko_Client_AddGroup("Yard"), -1);
    EXPECT_EQ(Pelko_Client_AddGroup(nullptr), -1);
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(
            addByIp(("127.0.0." + std::to_string(10 + i)).c_str(), ("y" + std::to_string(i)).c_str(), g), 0);
    ASSERT_GT(addByIp("127.0.0.30", "default"), 0);

    Pelko_DeviceInfo out[4];
    int count = 2;
    // The group holds three devices and the array is offered as two, so the list is cut to the
    // first two and the call still succeeds.
    EXPECT_EQ(Pelko_Client_GetLocalDeviceList(g, out, &count), 2);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(out[0].Name, "y0");
    EXPECT_STREQ(out[1].Name, "y1");
    count = 4;
    // Group 0 is the default group. It lists its own device alone, not those of the other groups.
    EXPECT_EQ(Pelko_Client_GetLocalDeviceList(0, out, &count), 1);
    EXPECT_STREQ(out[0].Name, "default");
    count = 0;
    EXPECT_EQ(Pelko_Client_GetLocalDeviceList(g, out, &count), -1);
    count = 4;
    EXPECT_EQ(Pelko_Client_GetLocalDeviceList(g, nullptr, &count), -1);

    Pelko_DeviceGroupInfo groups[4];
    count = 4;
    // The default group is listed first and counts towards the capacity, so an array of one record
    // gets it and not "Yard".
    EXPECT_EQ(Pelko_Client_GetGroupList(groups, &count), 2);
    EXPECT_EQ(groups[0].ID, 0);
    EXPECT_STREQ(groups[0].Name, "Default Group");
    EXPECT_STREQ(groups[1].Name, "Yard");
    count = 1;
    EXPECT_EQ(Pelko_Client_GetGroupList(groups, &count), 1);
    count = 0;
    EXPECT_EQ(Pelko_Client_GetGroupList(groups, &count), -1);

    Pelko_DeviceGroupInfo one{};
    EXPECT_EQ(Pelko_Client_GetGroupInfo(g, &one), 1);
    EXPECT_STREQ(one.Name, "Yard");
    // A group can be removed once; the second call finds nothing and returns 0, and so does the
    // query for its record.
    EXPECT_EQ(Pelko_Client_RemoveGroup(g), 1);
    EXPECT_EQ(Pelko_Client_RemoveGroup(g), 0);
    EXPECT_EQ(Pelko_Client_GetGroupInfo(g, &one), 0);
    EXPECT_EQ(Pelko_Client_EditGroup(1, 2), 0);
    EXPECT_EQ(Pelko_Client_RemoveGroupByName("Default Group"), 0);
    EXPECT_EQ(Pelko_Client_GetCloudDeviceList(0, 0), -25);
}

// First and next return 1 for a device and 0 at the end, and an empty list is at its end from the
// start. The same record goes back in for each step of the walk.
TEST_F(ClientContextFixture, FirstAndNextWalkInIdOrder)
{
    Pelko_DeviceInfo d;
    EXPECT_EQ(Pelko_Client_GetFirstDevice(&d, 0), 0);
    const int a = addByIp("127.0.0.2", "a");
    const int b = addByIp("127.0.0.3", "b");
    ASSERT_EQ(Pelko_Client_GetFirstDevice(&d, 0), 1);
    EXPECT_EQ(d.ID, a);
    ASSERT_EQ(Pelko_Client_GetNextDevice(&d, 0), 1);
    EXPECT_EQ(d.ID, b);
    EXPECT_EQ(Pelko_Client_GetNextDevice(&d, 0), 0);

    Pelko_DeviceInfo byKey;
    d = info(a);
    std::strcpy(d.CloudID, "SNX");
    std::strcpy(d.MAC, "m1");
    ASSERT_EQ(store()->updateDevice(d), 1);
    EXPECT_EQ(Pelko_Client_GetDeviceByID("SNX_m1", &byKey), 1);
    EXPECT_EQ(byKey.ID, a);
    EXPECT_EQ(Pelko_Client_GetDeviceByID("SNX_m2", &byKey), 0);
    EXPECT_EQ(Pelko_Client_GetDeviceByCloudID("SNX", &byKey), 1);
    EXPECT_EQ(Pelko_Client_GetDeviceByCloudID("nothing", &byKey), 0);
}

TEST_F(ClientContextFixture, LanResultsMatchAndUpdateManagedDevices)
{
    Pelko_LanDeviceInfo out;
    // A null output is refused with -1, which keeps it apart from a key that was not found, 0.
    EXPECT_EQ(ctx()->findLanDevice("SN_00:01", nullptr), -1);
    EXPECT_EQ(ctx()->findLanDevice("SN_00:01", &out), 0);
    ctx()->storeLanDevice("AAA_00:01", lanRecord("AAA", "00:01", "127.0.0.40", 1));
    ctx()->storeLanDevice("BBB_00:02", lanRecord("BBB", "00:02", "127.0.0.41", 2));
    EXPECT_EQ(ctx()->findLanDevice("BBB_00:02", &out), 1);
    EXPECT_EQ(out.Port, 2);
    EXPECT_EQ(ctx()->findLanDevice("BBB_00:0", &out), 0); // exact otherwise
    // Twelve zeros are taken out and the rest is looked for inside the stored keys.
    EXPECT_EQ(ctx()->findLanDevice("000000000000_00:02", &out), 1);
    EXPECT_EQ(out.Port, 2);
    // The record is filled in with an address alone, so neither an empty serial number nor an
    // empty MAC may get in the way of the count.
    EXPECT_EQ(ctx()->countLanDevicesWithAddress(lanRecord("", "", "127.0.0.40", 0)), 1);
    EXPECT_EQ(ctx()->countLanDevicesWithSerial("BBB"), 1);

    // A managed device answering to a key takes the address found; its name follows when it was
    // the address.
    const int id = Pelko_Client_AddDeviceByID("CCC_00:03", nullptr, nullptr, 0, nullptr, 0);
    Pelko_DeviceInfo d = info(id);
    std::strcpy(d.MAC, "00:03");
    std::strcpy(d.Address, "127.0.0.150");
    std::strcpy(d.Name, "127.0.0.150");
    // Name and address are the same text here, which is the condition for the name to follow the
    // address. The MAC is stored so that the device answers to its key.
    ASSERT_EQ(store()->updateDevice(d), 1);
    takeEvents();
    // Adding the device may have queued a login already, so the later checks compare with this
    // number and not with zero.
    const size_t loginsBefore = control->get(control->logins).size();
    ctx()->storeLanDevice("CCC_00:03", lanRecord("CCC", "00:03", "127.0.0.42", 4321));
    d = info(id);
    EXPECT_STREQ(d.Address, "127.0.0.42");
    EXPECT_STREQ(d.Name, "127.0.0.42");
    EXPECT_EQ(d.Port, 4321);
    const auto events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 1);
    // An address found on the LAN leads to a new login, not to a reconnect, since the device was
    // not online.
    EXPECT_TRUE(control->get(control->reconnects).empty());
    EXPECT_EQ(control->get(control->logins).size(), loginsBefore + 1); // 127.0.0.42 answers
    // An online device is not queued again.
    ctx()->setDeviceLoginState(id, 2);
    ctx()->storeLanDevice("CCC_00:03", lanRecord("CCC", "00:03", "127.0.0.43", 4321));
    EXPECT_EQ(control->get(control->logins).size(), loginsBefore + 1);
}

TEST_F(ClientContextFixture, SmallTablesKeepTheirValues)
{
    EXPECT_EQ(ctx()->getDeviceLoginState(5), 0);
    ctx()->setDeviceLoginState(5, 2);
    EXPECT_EQ(ctx()->getDeviceLoginState(5), 2);

    ctx()->setDeviceDivision(5, true);
    // Division switched on reads back as 4. It depends on the login: setting the state to 3 below
    // puts it back to 0 with no call to setDeviceDivision.
    EXPECT_EQ(ctx()->getDeviceDivision(5), 4);
    ctx()->setDeviceLoginState(5, 3);
    EXPECT_EQ(ctx()->getDeviceDivision(5), 0);

    // The key is the cursor of the walk, written as device, colon, channel. These functions return
    // 0 for an entry and -1 at the end, and a channel whose recording is off is still visited.
    QString key;
    bool recording = false;
    EXPECT_EQ(ctx()->firstChannelRecording(&key, &recording), -1);
    ctx()->setChannelRecording(5, 1, true);
    ctx()->setChannelRecording(5, 2, false);
    EXPECT_TRUE(ctx()->isChannelRecording(5, 1));
    EXPECT_FALSE(ctx()->isChannelRecording(5, 2));
    EXPECT_EQ(ctx()->firstChannelRecording(&key, &recording), 0);
    EXPECT_EQ(key, QStringLiteral("5:1"));
    EXPECT_EQ(ctx()->nextChannelRecording(&key, &recording), 0);
    EXPECT_EQ(key, QStringLiteral("5:2"));
    EXPECT_EQ(ctx()->nextChannelRecording(&key, &recording), -1);

    // Marks the first word and a far one, so that a copy which stopped early would show at index
    // 575.
    int32_t block[CClientContext::kInfoBlockWords] = {};
    block[0] = 11;
    block[575] = 22;
    ctx()->setDeviceInfoBlock(5, block, CClientContext::kInfoBlockWords);
    int32_t back[CClientContext::kInfoBlockWords] = {};
    ASSERT_TRUE(ctx()->getDeviceInfoBlock(5, back, CClientContext::kInfoBlockWords));
    EXPECT_EQ(back[575], 22);

    uint8_t aux[CClientContext::kAuxRecordSize] = {};
    int32_t words[4];
    ctx()->setDeviceAuxRecord(5, aux, sizeof aux);
    // The first word of the record is a count. With a count of 0 there is nothing to hand out, and
    // the call fails although a record is stored.
    EXPECT_FALSE(ctx()->getDeviceAuxWords(5, words)); // count 0
    const int32_t head[5] = {1, 10, 20, 30, 40};
    // The count is now 1 and the four words after it are the ones handed out, so words[3] is the
    // fifth number, 40.
    std::memcpy(aux, head, sizeof head);
    ctx()->setDeviceAuxRecord(5, aux, sizeof aux);
    ASSERT_TRUE(ctx()->getDeviceAuxWords(5, words));
    EXPECT_EQ(words[3], 40);
    // The purge has to empty these tables as well; otherwise a later reader could get the data of
    // a device that is gone.
    ctx()->purgeDevice(5);
    EXPECT_FALSE(ctx()->getDeviceAuxWords(5, words));
    EXPECT_FALSE(ctx()->getDeviceInfoBlock(5, back, CClientContext::kInfoBlockWords));

    Pelko_LanDeviceInfo found;
    // For the search results 0 means found and -1 means none, the reverse in spirit of
    // findLanDevice, which returns 1 and 0. They are walked in the order in which they were added.
    EXPECT_EQ(ctx()->firstSearchedDevice(&found), -1);
    ctx()->appendSearchedDevice(lanRecord("S1", "", "127.0.0.61", 1));
    ctx()->appendSearchedDevice(lanRecord("S2", "", "127.0.0.62", 2));
    EXPECT_EQ(ctx()->firstSearchedDevice(&found), 0);
    EXPECT_STREQ(found.Serial, "S1");
    EXPECT_EQ(ctx()->nextSearchedDevice(&found), 0);
    EXPECT_STREQ(found.Serial, "S2");
    EXPECT_EQ(ctx()->nextSearchedDevice(&found), -1);
    EXPECT_EQ(ctx()->findSearchedDevice("127.0.0.62", &found), 0);
    EXPECT_EQ(ctx()->findSearchedDevice("127.0.0.63", &found), -1);
}

// The account type picks the directory: 1 for the cloud users, 0 for the local ones, with the
// user's name as the last part. Another type gives an empty path, while the user record itself is
// kept.
TEST_F(ClientContextFixture, LoginUserSetsKindAndDirectory)
{
    Pelko_UserInfo user{};
    std::strcpy(user.Name, "alice");
    user.AccountType = 1;
    ctx()->setLoginUser(user);
    EXPECT_TRUE(ctx()->isCloudAccount());
    EXPECT_EQ(ctx()->dataDirectory(), pelko::appDirectory() + "/data/cloudusers/alice");
    user.AccountType = 0;
    ctx()->setLoginUser(user);
    EXPECT_FALSE(ctx()->isCloudAccount());
    EXPECT_EQ(ctx()->dataDirectory(), pelko::appDirectory() + "/data/users/alice");
    user.AccountType = 7;
    ctx()->setLoginUser(user);
    EXPECT_EQ(ctx()->dataDirectory(), QString());
    EXPECT_STREQ(ctx()->loginUser().Name, "alice");
}

namespace {

// Stands in for the cloud account: it replies to each request with the same preset answer and
// notes what it was sent. A test sets the answer first, then checks both the export's result and
// the recorded values.
class FakeCloud : public pelko::ICloudDeviceAccount
{
public:
    int addDevice(const pelko::CloudAddDeviceRecord& r, const char*, const char*) override
    {
        lastSerial = r.serial;
        lastPort = r.port;
        lastAddress = r.address;
        return answer;
    }
    int changeDeviceInfo(const pelko::CloudDeviceRecord& r, const char*, const char*) override
    {
        lastSerial = r.serial;
        return answer;
    }
    int deleteDevice(const char* cloudId, const char*, const char*) override
    {
        lastSerial = cloudId;
        return answer;
    }
    // 1 is success; negative values are account errors, which the exports translate with
    // mapCloudError before returning them.
    int answer = 1;
    // Strings of their own, so the values can be read after the request's record is gone. Port and
    // address are noted on adding alone and keep their last value through changes and deletions.
    std::string lastSerial, lastPort, lastAddress;
};

} // namespace

TEST_F(ClientContextFixture, CloudAccountGoesThroughTheAccountFirst)
{
    EXPECT_EQ(pelko::mapCloudError(-30), -5);
    EXPECT_EQ(pelko::mapCloudError(-22), -7);
    EXPECT_EQ(pelko::mapCloudError(-21), -8);
    EXPECT_EQ(pelko::mapCloudError(-12), -4);
    EXPECT_EQ(pelko::mapCloudError(-1), 0);
    EXPECT_EQ(pelko::mapCloudError(-7), -1);

    pelko::setAccountKind(pelko::AccountCloud);
    // The manager is dropped after the account kind is set, so that the next one is created as a
    // cloud account's.
    CDeviceInfoManager::destroyInstance();
    auto cloud = std::make_shared<FakeCloud>();
    pelko::setCloudDeviceAccount(cloud);

    const int id = Pelko_Client_AddDeviceByID("CLOUD1_00:01", nullptr, nullptr, 0, "c1", 0);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(cloud->lastSerial, "CLOUD1");
    // The device was added by key and had no port or address of its own, so the account is sent
    // the default port as text and the loopback address.
    EXPECT_EQ(cloud->lastPort, "34567");
    EXPECT_EQ(cloud->lastAddress, "127.0.0.1");

    cloud->answer = -22;
    // The account is asked before anything is stored: its -22 comes back as -7, and the same holds
    // for the edit and the removal below, which leave the device as it was.
    EXPECT_EQ(Pelko_Client_AddDeviceByID("CLOUD2_00:02", nullptr, nullptr, 0, "c2", 0), -7);
    Pelko_DeviceInfo edit = info(id);
    std::strcpy(edit.Name, "renamed");
    EXPECT_EQ(Pelko_Client_EditDevice(id, &edit), -7);
    EXPECT_STREQ(info(id).Name, "c1");
    EXPECT_EQ(Pelko_Client_RemoveDevice(id), -7);
    // An unknown device is reported as such before the account is asked; with the answer still at
    // -22 the result would otherwise be -7.
    EXPECT_EQ(Pelko_Client_RemoveDevice(99), -2);

    cloud->answer = 1;
    EXPECT_EQ(Pelko_Client_EditDevice(id, &edit), 1);
    EXPECT_STREQ(info(id).Name, "renamed");
    EXPECT_EQ(Pelko_Client_RemoveDevice(id), 0);
    EXPECT_EQ(cloud->lastSerial, "CLOUD1");
    // The account is a process-wide setting, so it is taken out again before other tests run.
    pelko::setCloudDeviceAccount(nullptr);
    // The devices of a cloud account leave no directory on disk; the account is where they are
    // kept.
    EXPECT_FALSE(QFileInfo::exists(pelko::appDirectory() + "/data/cloudusers"));
}

TEST_F(ClientContextFixture, LoopbackDevicePingsReachableForReal)
{
    QString why;
    // Many systems reserve ICMP sockets for privileged processes. The test is skipped there, since
    // a failed ping would say nothing about the code.
    if (!pelko::icmpAvailable(&why))
        GTEST_SKIP() << "ICMP sockets are not permitted here: " << why.toStdString();
    // Takes out the hook that answers pings in the other tests, so this one sends a real ping to
    // the loopback address.
    pelko::setPingHook({});
    const int id = addByIp("127.0.0.1", "loopback");
    ASSERT_GT(id, 0);
    EXPECT_EQ(control->get(control->logins), std::vector<int>{id});
}

TEST_F(ClientContextFixture, RemovingGroupsKeepsTheDefaultGroup)
{
    const int yard = Pelko_Client_AddGroup("Yard");
    ASSERT_GT(yard, 0);
    ASSERT_GT(addByIp("127.0.0.2", "in default"), 0);
    // The order of the rows matters: the last one repeats the removal that the row before it has
    // just carried out.
    const struct
    {
        long group;
        int expected;
    } cases[] = {
        {0, 0},   // the built-in "Default Group": it has no row and its devices stay in it
        {999, 0}, // unknown
        {yard, 1},
        {yard, 0}, // already gone
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pelko_Client_RemoveGroup(c.group), c.expected) << c.group;

    Pelko_DeviceGroupInfo group{};
    ASSERT_EQ(Pelko_Client_GetGroupInfo(0, &group), 1);
    EXPECT_STREQ(group.Name, "Default Group");
    Pelko_DeviceGroupInfo groups[4];
    int count = 4;
    EXPECT_EQ(Pelko_Client_GetGroupList(groups, &count), 1);
    Pelko_DeviceInfo devices[2];
    count = 2;
    // The device added to the default group must still be listed there after the attempt to remove
    // that group.
    EXPECT_EQ(Pelko_Client_GetLocalDeviceList(0, devices, &count), 1);
}

TEST_F(ClientContextFixture, ExportsRefuseValuesTheyCannotUse)
{
    // 64 characters need 65 bytes with the NUL and do not fit a 64-byte field. The address below
    // has 59 + 4 = 63 characters and fits exactly.
    const std::string longAddress(64, '1'); // one byte more than the field holds with its end
    const std::string fullAddress = std::string(59, 'h') + ".lan"; // a host name that fills the field
    const struct
    {
        const char* what;
        // The rows call different exports, so each holds a function. It runs in the loop below and
        // not while the table is built.
        std::function<int()> call;
        // The return value expected. For the address that fills its field the row compares the new
        // id with 0 itself, so 1 there stands for true.
        int expected;
    } cases[] = {
        {"null address", [] { return Pelko_Client_AddDeviceByIP(nullptr, 34567, "u", "p", 0, "a", 0); }, -1},
        {"address longer than its field",
         [&] { return Pelko_Client_AddDeviceByIP(longAddress.c_str(), 34567, "u", "p", 0, "b", 0); }, -1},
        {"port 0", [] { return Pelko_Client_AddDeviceByIP("127.0.0.2", 0, "u", "p", 0, "c", 0); }, -1},
        {"port -1", [] { return Pelko_Client_AddDeviceByIP("127.0.0.2", -1, "u", "p", 0, "d", 0); }, -1},
        {"port 65536", [] { return Pelko_Client_AddDeviceByIP("127.0.0.2", 65536, "u", "p", 0, "e", 0); },
         -1},
        {"vendor 4", [] { return Pelko_Client_AddDeviceByIP("127.0.0.2", 34567, "u", "p", 4, "f", 0); }, -1},
        {"vendor -1", [] { return Pelko_Client_AddDeviceByIP("127.0.0.2", 34567, "u", "p", -1, "g", 0); },
         -1},
        {"key with vendor 9", [] { return Pelko_Client_AddDeviceByID("SN1_00:01", "u", "p", 9, "h", 0); },
         -1},
        {"null UUID", [] { return Pelko_Client_AddDeviceByUUID(nullptr, "u", "p", 0, "i", 0); }, -1},
        {"live window -1", [] { return Pelko_Client_CreatePlayWindow(-1, PELKO_HWND(0x100), 0); }, -1},
        {"live window 256", [] { return Pelko_Client_CreatePlayWindow(256, PELKO_HWND(0x100), 0); }, -1},
        {"window 9999", [] { return Pelko_Client_CreatePlayWindow(9999, PELKO_HWND(0x100), 0); }, -1},
        {"window INT_MIN", [] { return Pelko_Client_CreatePlayWindow(INT_MIN, PELKO_HWND(0x100), 1); }, -1},
        {"playback window 255", [] { return Pelko_Client_CreatePlayWindow(255, PELKO_HWND(0x100), 1); }, -1},
        {"playback window 320", [] { return Pelko_Client_CreatePlayWindow(320, PELKO_HWND(0x100), 1); }, -1},
        {"user named after the users database", [] { return Pelko_Client_AddUser("users.db", "x", 1); }, -1},
        {"user named after its journal", [] { return Pelko_Client_AddUser("users.db-journal", "x", 1); }, -1},
        // What the checks let through.
        {"address that fills its field",
         [&] { return Pelko_Client_AddDeviceByIP(fullAddress.c_str(), 65535, "u", "p", 3, "full", 0) > 0; },
         1},
        {"last live window", [] { return Pelko_Client_CreatePlayWindow(255, PELKO_HWND(0x101), 0); }, 0},
        {"last playback window", [] { return Pelko_Client_CreatePlayWindow(319, PELKO_HWND(0x102), 1); }, 0},
    };
    // Live windows run from 0 to 255 and playback windows from 256 to 319. The rows sit on both
    // sides of these limits, and 255 is refused for playback although it is valid for live use.
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;

    // Only the device that fits was stored; no session was made for a refused window.
    EXPECT_EQ(store()->deviceCount(), 1);
    EXPECT_EQ(rowCount(), 1);
    // The refused rows pass the handle 0x100 and the accepted ones 0x101 and 0x102, so a session
    // found under 0x100 could come only from a refused call.
    EXPECT_EQ(CSessionRegistry::instance()->sessionByRenderWindow(0x100), nullptr);
    EXPECT_EQ(Pelko_Client_CheckUserExist("users.db"), 0);
    // A local user's directory is data/users followed by the name, so such a user would claim the
    // path that belongs to the database file.
    EXPECT_FALSE(QFileInfo(pelko::appDirectory() + "/data/users/users.db").isDir());

    // An edit to a port outside 1-65535 changes nothing.
    const int id = addByIp("127.0.0.3", "edited");
    Pelko_DeviceInfo edit = info(id);
    for (int port : {0, -5, 70000}) {
        edit.Port = port;
        EXPECT_EQ(Pelko_Client_EditDevice(id, &edit), -1) << port;
    }
    EXPECT_EQ(info(id).Port, 34567);
}

namespace {

// Reads the whole log anew on each call, because another thread writes it. A file that cannot be
// opened yet gives an empty text, which lets the callers poll until their line turns up.
QString errorLogText()
{
    QFile log(CWriteLogThread::instance()->fileName());
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

// A record whose text field is filled to its last byte, with no end inside it.
template <size_t N> void fillWithoutEnd(char (&field)[N])
{
    // N is taken from the array itself, so the fill stops at the field's last byte. What remains
    // has no NUL, and code that looks for one would run on into the next field.
    std::memset(field, 'x', N);
}

} // namespace

// A text that is too long must be refused, not cut, and an address must have a usable form. A
// refusal returns -1, writes one line to the error log and leaves the store alone.
TEST_F(ClientContextFixture, AddAndEditRefuseRecordsTheStoreWouldCutOrCouldNotReach)
{
    const std::string field64(64, 'n'); // one byte more than a 64-byte field holds with its end
    const std::string field63(63, 'n');
    // One device for each way of adding, because the rules differ: a device added by address must
    // keep a valid one, while a UUID device has none.
    const int gate = addByIp("127.0.0.2", "gate");
    const int cloud = Pelko_Client_AddDeviceByUUID("uuid-1", nullptr, nullptr, 0, "cloud", 0);
    const int keyed = Pelko_Client_AddDeviceByID("SN9_00:01", nullptr, nullptr, 0, "keyed", 0);
    ASSERT_GT(gate, 0);
    ASSERT_GT(cloud, 0);
    ASSERT_GT(keyed, 0);
    Pelko_DeviceInfo withMac = info(keyed);
    std::strcpy(withMac.MAC, "00:01");
    ASSERT_EQ(store()->updateDevice(withMac), 1);
    const Pelko_DeviceInfo gateBefore = info(gate);
    // Starts from the stored record each time, so one row's bad value does not carry over to the
    // next and the logged reason belongs to the field just changed.
    const auto editGate = [&](const std::function<void(Pelko_DeviceInfo&)>& change) {
        Pelko_DeviceInfo edit = info(gate);
        change(edit);
        return Pelko_Client_EditDevice(gate, &edit);
    };
    // Mind the order: the password comes before the user name here, the reverse of the export, so
    // that a row can set the password alone.
    const auto byIp = [](const std::string& address, const char* name, const char* password = "pw",
                         const char* user = "admin") {
        return Pelko_Client_AddDeviceByIP(address.c_str(), 34567, user, password, 0, name, 0);
    };

    const struct
    {
        const char* what;
        std::function<int()> call;
        const char* logged; // the reason in the error-log line
    } refused[] = {
        {"empty name", [&] { return byIp("127.0.0.3", ""); },
         "Add device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the name is empty"},
        {"name too long", [&] { return byIp("127.0.0.3", field64.c_str()); },
         "the name is longer than 63 bytes"},
        {"password too long", [&] { return byIp("127.0.0.3", "a", field64.c_str()); },
         "the password is longer than 63 bytes"},
        {"user too long", [&] { return byIp("127.0.0.3", "a", "pw", field64.c_str()); },
         "the user name is longer than 63 bytes"},
        {"empty address", [&] { return byIp("", "a"); },
         "the address is neither an IP address nor a host name"},
        {"words for an address", [&] { return byIp("front door", "a"); },
         "neither an IP address nor a host name"},
        {"IPv4 out of range", [&] { return byIp("127.0.0.300", "a"); },
         "neither an IP address nor a host name"},
        {"three numbers", [&] { return byIp("127.1.2", "a"); }, "neither an IP address nor a host name"},
        {"hyphen first", [&] { return byIp("-cam.lan", "a"); }, "neither an IP address nor a host name"},
        {"empty label", [&] { return byIp("cam..lan", "a"); }, "neither an IP address nor a host name"},
        {"label of 64", [&] { return byIp(std::string(64, 'l'), "a"); },
         "the address is longer than 63 bytes"},
        {"two double colons", [&] { return byIp("fe80::1::2", "a"); },
         "neither an IP address nor a host name"},
        {"address with a port", [&] { return byIp("127.0.0.3:80", "a"); },
         "neither an IP address nor a host name"},
        {"empty zone", [&] { return byIp("fe80::1%", "a"); }, "neither an IP address nor a host name"},
        {"port 0", [&] { return Pelko_Client_AddDeviceByIP("127.0.0.3", 0, "u", "p", 0, "a", 0); },
         "port 0 is outside 1-65535"},
        {"UUID too long",
         [&] { return Pelko_Client_AddDeviceByUUID(field64.c_str(), nullptr, nullptr, 0, "a", 0); },
         "the UUID is longer than 63 bytes"},
        {"empty UUID", [&] { return Pelko_Client_AddDeviceByUUID("", nullptr, nullptr, 0, "a", 0); },
         "the UUID is empty"},
        {"UUID device with an empty name",
         [&] { return Pelko_Client_AddDeviceByUUID("uuid-2", nullptr, nullptr, 0, "", 0); },
         "the name is empty"},
        {"UUID device with a long password",
         [&] { return Pelko_Client_AddDeviceByUUID("uuid-2", nullptr, field64.c_str(), 0, "a", 0); },
         "the password is longer than 63 bytes"},
        {"serial too long",
         [&] {
             return Pelko_Client_AddDeviceByID((field64 + "_00:02").c_str(), nullptr, nullptr, 0, "a", 0);
         },
         "the serial number is longer than 63 bytes"},
        {"key device with an empty name",
         [&] { return Pelko_Client_AddDeviceByID("SN8_00:02", nullptr, nullptr, 0, "", 0); },
         "the name is empty"},
        {"edit to an empty name", [&] { return editGate([](Pelko_DeviceInfo& d) { d.Name[0] = 0; }); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the name is empty"},
        {"edit to a name without its end",
         [&] { return editGate([](Pelko_DeviceInfo& d) { fillWithoutEnd(d.Name); }); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the name is longer than 63 bytes"},
        {"edit to a password without its end",
         [&] { return editGate([](Pelko_DeviceInfo& d) { fillWithoutEnd(d.Password); }); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the password is longer than 63 bytes"},
        {"edit to a user without its end",
         [&] { return editGate([](Pelko_DeviceInfo& d) { fillWithoutEnd(d.UserName); }); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the user name is longer than 63 bytes"},
        {"edit to a cloud id without its end",
         [&] { return editGate([](Pelko_DeviceInfo& d) { fillWithoutEnd(d.CloudID); }); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the cloud id is longer than 63 bytes"},
        {"edit to an address without its end",
         [&] { return editGate([](Pelko_DeviceInfo& d) { fillWithoutEnd(d.Address); }); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the address is longer than 63 bytes"},
        {"edit to a bad address",
         [&] { return editGate([](Pelko_DeviceInfo& d) { std::strcpy(d.Address, "300.1.1.1"); }); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the address is neither"},
        {"edit of an address device to no address",
         [&] { return editGate([](Pelko_DeviceInfo& d) { d.Address[0] = 0; }); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the address is neither"},
        {"edit by key to an empty name",
         [&] { return Pelko_Client_EditDeviceByID("SN9_00:01", "admin", "pw", "", 0); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the name is empty"},
        {"edit by key to a long password",
         [&] { return Pelko_Client_EditDeviceByID("SN9_00:01", "admin", field64.c_str(), "keyed", 0); },
         "Edit device failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the password is longer than 63 bytes"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(c.call(), -1) << c.what;
        // The log is polled because its lines are written by another thread. Several rows share a
        // reason, so a line from an earlier row can satisfy this check; the total below catches a
        // refusal that was not logged.
        EXPECT_TRUE(waitUntil([&] { return errorLogText().contains(QLatin1String(c.logged)); })) << c.what;
    }
    EXPECT_TRUE(waitUntil([&] {
        // The log must reach exactly one line for each row of the table.
        return errorLogText().count(QStringLiteral("failed: PELKO_CLIENT_ERROR_INVALID_PARAM")) ==
               int(std::size(refused));
    })) << "one line for each refusal";
    EXPECT_EQ(rowCount(), 3) << "nothing refused was stored";
    const Pelko_DeviceInfo gateAfter = info(gate);
    // Compares the whole record with the copy taken before the refusals, so a change to a field
    // that no row names would show as well.
    EXPECT_EQ(std::memcmp(&gateAfter, &gateBefore, sizeof gateBefore), 0)
        << "no refused edit changed the device";
    EXPECT_STREQ(info(keyed).Name, "keyed");

    // What the checks let through: texts that fill their fields, every form of address.
    const struct
    {
        const char* what;
        // Returns the new device's id, which must be above 0. The names and addresses differ from
        // row to row, so a clash with an earlier row cannot be the cause of a failure.
        std::function<int()> call;
    } taken[] = {
        {"name and password that fill their fields",
         [&] { return byIp("127.0.0.4", field63.c_str(), field63.c_str()); }},
        {"host name", [&] { return byIp("cam-4.example", "host"); }},
        {"host name with a final dot and an underscore", [&] { return byIp("cam_5.lan.", "dotted"); }},
        {"IPv6", [&] { return byIp("fd00::5", "six"); }},
        {"IPv6 with a zone", [&] { return byIp("fe80::1%lo", "zoned"); }},
        {"IPv4-mapped IPv6", [&] { return byIp("::ffff:127.0.0.6", "mapped"); }},
        {"UUID that fills its field",
         [&] {
             return Pelko_Client_AddDeviceByUUID(std::string(63, 'u').c_str(), nullptr, nullptr, 0, "u63", 0);
         }},
    };
    for (const auto& c : taken)
        EXPECT_GT(c.call(), 0) << c.what;
    // A UUID device keeps its empty address through an edit.
    Pelko_DeviceInfo edit = info(cloud);
    // The same empty address was refused for the device added by address. Here it must pass, or a
    // UUID device could not even be renamed.
    std::strcpy(edit.Name, "cloud renamed");
    EXPECT_EQ(Pelko_Client_EditDevice(cloud, &edit), 1);
    EXPECT_STREQ(info(cloud).Name, "cloud renamed");
    // 63 bytes, the longest password that fits, must also pass on the way through the key and come
    // back whole.
    EXPECT_EQ(Pelko_Client_EditDeviceByID("SN9_00:01", "admin", field63.c_str(), "keyed again", 0), 1);
    EXPECT_EQ(std::string(info(keyed).Password), field63);
}

// A group name that would be cut to its 63 bytes is refused as a device name is, with the same
// code and the same form of error-log line; nothing is stored. The limit is in bytes of the stored
// UTF-8: a name of three-byte characters fits up to 21 of them.
TEST_F(ClientContextFixture, GroupNamesLongerThanTheirFieldAreRefused)
{
    const QByteArray han = QString(QChar(0x4E2D)).toUtf8(); // three bytes
    // Bytes count, not characters: 22 characters of three bytes make 66 bytes, and 62 letters plus
    // one such character make 65. In the last row a cut at 63 bytes would also split that
    // character.
    const struct
    {
        const char* what;
        QByteArray name;
    } refused[] = {
        {"300 characters", QByteArray(300, 'g')},
        {"64 characters", QByteArray(64, 'g')},
        {"22 three-byte characters", han.repeated(22)},
        {"a multi-byte character across the last byte", QByteArray(62, 'g') + han},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(Pelko_Client_AddGroup(c.name.constData()), PELKO_CLIENT_ERROR_INVALID_PARAM) << c.what;
        // Cut to its field it would be a new name; it is not there in any form.
        EXPECT_FALSE(store()->getGroupByName(c.name.left(63))) << c.what;
    }
    const QString line = QStringLiteral(
        "Add group failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the name is longer than 63 bytes");
    // An equal count, not just a match, is required: one line for each refused name and no more.
    EXPECT_TRUE(waitUntil([&] { return errorLogText().count(line) == int(std::size(refused)); }))
        << errorLogText().toStdString();
    Pelko_DeviceGroupInfo groups[4];
    int count = 4;
    EXPECT_EQ(Pelko_Client_GetGroupList(groups, &count), 1) << "only the default group";
    QSqlQuery q;
    ASSERT_TRUE(store()->store().exec("SELECT COUNT(*) FROM Groups", {}, &q) && q.next());
    // The list above shows one group and the table holds no row, because the default group is
    // built in and not stored.
    EXPECT_EQ(q.value(0).toInt(), 0);

    // Names that fill the field are kept whole.
    for (const QByteArray& name : {QByteArray(63, 'h'), han.repeated(21)}) {
        const int id = Pelko_Client_AddGroup(name.constData());
        ASSERT_GT(id, 0);
        Pelko_DeviceGroupInfo group{};
        ASSERT_EQ(Pelko_Client_GetGroupInfo(id, &group), 1);
        // The comparison covers the whole length, so a name of 63 bytes must have kept its last
        // byte and still end with a NUL inside the field.
        EXPECT_EQ(QByteArray(group.Name), name);
    }
}
