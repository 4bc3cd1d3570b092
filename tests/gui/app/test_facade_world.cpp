// The facade over the real library on a simulated device world: login, adding devices by the
// right export, groups with their devices, and a device's online state reaching the program.
#include "event_recorder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Has to be the same in config.ini and in the login of SetUp(), so both take it from here.
const char* const kAdminPassword = "tarvo-admin-7";

// The world knows two devices: Door, which can be reached, and Shed, which is switched off. The
// short delays keep failures and searches quick. Devices added by the tests at other addresses are
// stored although nothing answers there.
const QByteArray kWorld = R"({
  "settings": { "failDelayMs": 5, "lanSearchDelayMs": 20 },
  "devices": [
    { "id": 1, "name": "Door", "vendor": 0, "loginType": 0, "address": "127.0.0.21", "port": 34567,
      "cloudSerial": "a3f1c0de11220021", "uuid": "5e1f0a10-0000-4000-8000-000000000021",
      "mac": "00:12:31:a0:00:21", "deviceType": 2, "analogChannels": 2,
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 2, "name": "Shed", "vendor": 0, "loginType": 0, "address": "127.0.0.22", "port": 34567,
      "online": false, "mac": "00:12:31:a0:00:22", "users": [ { "name": "admin", "password": "" } ] }
  ]
})";

// Puts a logged-in facade on a simulated world, with one empty group for a test to fill.
// Announcements of added devices can be checked at once, whereas connection states come later from
// the library and need waitFor().
class FacadeOnWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world and the settings have to be in place before instance(), because creating the
        // facade starts the library.
        guitest::useWorld(kWorld);
        // The built-in administrator's first password is a library setting.
        guitest::writeFile(QStringLiteral("config.ini"),
                           QByteArray("[Secrets]\ndefaultAdminPassword=") + kAdminPassword + "\n");
        logic = CGlobalLogic::instance();
        rec = std::make_unique<guitest::EventRecorder>(logic);
        // A fatal failure in SetUp() makes the test framework skip the test body, so no test runs
        // without a login. TearDown() still runs and releases the facade.
        ASSERT_EQ(logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(kAdminPassword), 0, nullptr),
                  1);
        // A fresh store has no group yet; devices go into this one.
        group = logic->addGroup(QStringLiteral("Site"));
        ASSERT_GT(group, 0);
    }
    void TearDown() override
    {
        CGlobalLogic::releaseInstance();
        rec.reset();
    }

    // Adds a device by address with login type 0, vendor 0, a fixed port, user admin and an empty
    // password. Returns the new id, which is above 0, or a negative code on refusal, such as -13
    // for an address already taken.
    int addByAddress(long group, const QString& address, const QString& name)
    {
        return logic->addDevice(group, 0, address, 34567, QString(), QStringLiteral("admin"), QString(), name,
                                0);
    }

    CGlobalLogic* logic = nullptr;
    std::unique_ptr<guitest::EventRecorder> rec;
    int group = 0;
};

TEST_F(FacadeOnWorld, AddedDeviceComesOnline)
{
    // A spy records only what is emitted after its construction, so both have to exist before the
    // device is added.
    QSignalSpy added(logic, &CGlobalLogic::deviceAdded);
    QSignalSpy connected(logic, &CGlobalLogic::deviceConnected);
    Pelko_UserInfo user;
    ASSERT_EQ(logic->getLoginedUser(&user), 1);
    EXPECT_STREQ(user.Name, "admin");

    const int id = addByAddress(group, QStringLiteral("127.0.0.21"), QStringLiteral("Door"));
    ASSERT_GT(id, 0);
    // Checked without waiting: deviceAdded has been emitted by the time addDevice() returns. The
    // connection below happens later and needs the wait.
    ASSERT_EQ(added.count(), 1);
    // First emission, first argument. The record is unpacked from a QVariant, so this is a copy
    // that stays valid whatever the facade does next.
    const auto device = added.at(0).at(0).value<Pelko_DeviceInfo>();
    EXPECT_EQ(device.ID, id);
    EXPECT_STREQ(device.Address, "127.0.0.21");

    ASSERT_TRUE(guitest::waitFor([&] { return connected.count() > 0; }, 10000));
    EXPECT_EQ(connected.at(0).at(0).toLongLong(), id);
    EXPECT_TRUE(rec->lines().contains(QStringLiteral("updateDeviceStatus %1 1").arg(id)));
    // The record follows the status from the library's event thread; the connection may be seen
    // before it arrives.
    EXPECT_TRUE(guitest::waitFor(
        [&] { return rec->lines().contains(QStringLiteral("updateDeviceInfo %1").arg(id)); }, 10000));

    // The same address again is refused and announces nothing.
    EXPECT_EQ(addByAddress(group, QStringLiteral("127.0.0.21"), QStringLiteral("Door 2")), -13);
    EXPECT_EQ(added.count(), 1);
}

TEST_F(FacadeOnWorld, LoginEventsOfAKnownDeviceCarryItsRecord)
{
    const int id = addByAddress(group, QStringLiteral("127.0.0.22"), QStringLiteral("Shed"));
    ASSERT_GT(id, 0);
    // The switched-off device answers its own login with a failure first.
    ASSERT_TRUE(guitest::waitFor(
        [&] { return rec->lines().filter(QStringLiteral("updateDeviceStatus %1 ").arg(id)).size() > 0; },
        10000));
    // Drops the device's own failed login so that the lookups below cannot match its lines.
    rec->take();

    // The login result 7 comes out as status 1, and because the library knows this device, its
    // record follows.
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, id, 0, 7);
    QStringList got = rec->take();
    // Looks for the status line instead of comparing the whole list, so other signals around it do
    // not matter. indexOf() gives -1 when the line is missing, which the assertion below catches.
    int status = got.indexOf(QStringLiteral("updateDeviceStatus %1 1").arg(id));
    ASSERT_GE(status, 0) << got.join(QLatin1Char('|')).toStdString();
    // value() returns an empty string past the end of the list, so a missing record line fails the
    // comparison instead of reading out of bounds.
    EXPECT_EQ(got.value(status + 1), QStringLiteral("updateDeviceInfo %1").arg(id));

    // A failed login passes its code on unchanged and is followed by the record just the same.
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, id, 0, -3);
    got = rec->take();
    status = got.indexOf(QStringLiteral("updateDeviceStatus %1 -3").arg(id));
    ASSERT_GE(status, 0) << got.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(got.value(status + 1), QStringLiteral("updateDeviceInfo %1").arg(id));
}

TEST_F(FacadeOnWorld, AddDeviceTakesTheExportOfItsKind)
{
    QSignalSpy added(logic, &CGlobalLogic::deviceAdded);
    // The first four fields go into addDevice(), the last four are what the announced record must
    // hold. For login type 2 the cloud key is serial and hardware address joined by an underscore
    // and only the serial is stored; for type 4 the whole key is kept.
    const struct
    {
        int loginType;
        int vendor;
        const char* address;
        const char* cloudId;
        int storedLoginType;
        int storedVendor;
        const char* storedAddress;
        const char* storedCloudId;
    } cases[] = {
        // An outside vendor is always reached by address, whatever the login type says.
        {2, 1, "127.0.0.31", "ignored_00:11:22:33:44:55", 0, 1, "127.0.0.31", ""},
        {2, 0, "127.0.0.32", "a3f1c0de11220032_00:12:31:a0:00:32", 2, 0, "", "a3f1c0de11220032"},
        {4, 0, "127.0.0.33", "5e1f0a10-0000-4000-8000-000000000033", 4, 0, "",
         "5e1f0a10-0000-4000-8000-000000000033"},
        {0, 0, "127.0.0.34", "", 0, 0, "127.0.0.34", ""},
        {5, 0, "::1", "", 5, 0, "::1", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // n is raised before use and so counts from 1: it is also the expected number of
        // announcements, and at(n - 1) is the newest one.
        const QString name = QStringLiteral("Cam %1").arg(++n);
        const int id = logic->addDevice(group, c.loginType, QString::fromLatin1(c.address), 34567,
                                        QString::fromLatin1(c.cloudId), QStringLiteral("admin"), QString(),
                                        name, c.vendor);
        ASSERT_GT(id, 0) << n;
        ASSERT_EQ(added.count(), n) << "one deviceAdded per device";
        const auto device = added.at(n - 1).at(0).value<Pelko_DeviceInfo>();
        EXPECT_EQ(device.ID, id);
        EXPECT_EQ(device.LoginType, c.storedLoginType) << n;
        EXPECT_EQ(device.Vendor, c.storedVendor) << n;
        // An empty expectation means the address is not compared; this applies to the two rows
        // reached through a cloud id.
        if (*c.storedAddress) {
            EXPECT_STREQ(device.Address, c.storedAddress) << n;
        }
        EXPECT_STREQ(device.CloudID, c.storedCloudId) << n;
        EXPECT_EQ(QString::fromLocal8Bit(device.Name), name);
    }
    // A malformed cloud key is refused and announces nothing.
    EXPECT_LE(logic->addDevice(group, 2, QString(), 0, QStringLiteral("no-key"), QStringLiteral("admin"),
                               QString(), QStringLiteral("Bad"), 0),
              0);
    // n is still 5, one for each row of the table, so the refused device has added no
    // announcement.
    EXPECT_EQ(added.count(), n);
}

TEST_F(FacadeOnWorld, GroupsLoadAndGoWithTheirDevices)
{
    QSignalSpy groupAdded(logic, &CGlobalLogic::groupAdded);
    const int yard = logic->addGroup(QStringLiteral("Yard"));
    ASSERT_GT(yard, 0);
    ASSERT_EQ(groupAdded.count(), 1);
    EXPECT_STREQ(groupAdded.at(0).at(0).value<Pelko_DeviceGroupInfo>().Name, "Yard");

    const int kept = addByAddress(group, QStringLiteral("127.0.2.1"), QStringLiteral("Kept"));
    ASSERT_GT(kept, 0);
    // Kept in the order of adding, because the removal below has to report the devices in this
    // same order.
    QList<int> yardDevices;
    for (int i = 0; i < 3; ++i) {
        const int id =
            addByAddress(yard, QStringLiteral("127.0.3.%1").arg(i + 1), QStringLiteral("Yard %1").arg(i));
        ASSERT_GT(id, 0);
        yardDevices << id;
    }

    QSignalSpy cleared(logic, &CGlobalLogic::clearAddedDevice);
    QSignalSpy loaded(logic, &CGlobalLogic::deviceAdded);
    // Forgets the announcement of Yard made by addGroup(), so that the count below comes from
    // loadDevices() alone.
    groupAdded.clear();
    EXPECT_EQ(logic->loadDevices(), 0);
    EXPECT_EQ(cleared.count(), 1);
    // One device in the first group plus three in Yard.
    EXPECT_EQ(loaded.count(), 4);
    Pelko_DeviceGroupInfo groups[16];
    // Goes in as the capacity of the array and comes back as the number of groups, which is then
    // compared with the announcements.
    int groupCount = 16;
    ASSERT_GE(logic->getGroupList(groups, &groupCount), 2);
    EXPECT_EQ(groupAdded.count(), groupCount);

    // Two spies cannot tell which of their signals came first, so one shared list records the
    // order: the devices go before their group. The spies below supply the arguments.
    QStringList order;
    QObject::connect(logic, &CGlobalLogic::deviceRemoved, logic,
                     [&order](Pelko_DeviceInfo) { order << QStringLiteral("deviceRemoved"); });
    QObject::connect(logic, &CGlobalLogic::groupRemoved, logic,
                     [&order](long) { order << QStringLiteral("groupRemoved"); });
    QSignalSpy removed(logic, &CGlobalLogic::deviceRemoved);
    QSignalSpy groupRemoved(logic, &CGlobalLogic::groupRemoved);

    EXPECT_EQ(logic->removeGroup(yard), 1);
    EXPECT_EQ(order, QStringList({"deviceRemoved", "deviceRemoved", "deviceRemoved", "groupRemoved"}));
    QList<int> removedIds;
    for (const auto& args : removed)
        removedIds << args.at(0).value<Pelko_DeviceInfo>().ID;
    EXPECT_EQ(removedIds, yardDevices);
    EXPECT_EQ(groupRemoved.at(0).at(0).toLongLong(), yard);

    Pelko_DeviceInfo info;
    // Removing Yard must leave the other group's device findable, while Yard's own devices are
    // gone from the library too, not just announced as removed.
    EXPECT_EQ(logic->getDeviceInfo(kept, &info), 1);
    EXPECT_LE(logic->getDeviceInfo(yardDevices[0], &info), 0);
    EXPECT_EQ(logic->getDeviceInfo(kept, nullptr), -1);
    // A group that is not there removes nothing.
    removed.clear();
    EXPECT_LE(logic->removeGroup(yard), 0);
    EXPECT_EQ(removed.count(), 0);
}

TEST_F(FacadeOnWorld, GroupsWithMoreThan512Devices)
{
    const int big = logic->addGroup(QStringLiteral("Big"));
    ASSERT_GT(big, 0);
    constexpr int kCount = 513; // one past the old fixed buffer
    for (int i = 0; i < kCount; ++i) {
        // Spreads the index over two address parts so that each address is unique and valid: 0
        // gives 0.1, 199 gives 0.200, 200 gives 1.1 and 512 gives 2.113.
        ASSERT_GT(addByAddress(big, QStringLiteral("127.1.%1.%2").arg(i / 200).arg(i % 200 + 1),
                               QStringLiteral("Big %1").arg(i)),
                  0)
            << i;
    }
    QSignalSpy loaded(logic, &CGlobalLogic::deviceAdded);
    logic->loadDevices();
    // Exactly this many, since the group made by SetUp() is still empty.
    EXPECT_EQ(loaded.count(), kCount);

    QSignalSpy removed(logic, &CGlobalLogic::deviceRemoved);
    EXPECT_EQ(logic->removeGroup(big), 1);
    EXPECT_EQ(removed.count(), kCount);
    Pelko_DeviceInfo first;
    EXPECT_EQ(logic->getFirstDevice(&first), 0) << "every device went with its group";
}

TEST_F(FacadeOnWorld, UsersAndFacadeWrappers)
{
    QSignalSpy users(logic, &CGlobalLogic::userAdded);
    const int id = logic->addUser(QStringLiteral("guard"), QStringLiteral("guard-pw"), 0x3);
    ASSERT_GE(id, 1);
    ASSERT_EQ(users.count(), 1);
    const auto added = users.at(0).at(0).value<Pelko_UserInfo>();
    EXPECT_EQ(added.ID, id);
    EXPECT_STREQ(added.Name, "guard");
    EXPECT_EQ(added.Type, 1);
    EXPECT_EQ(added.Right, 0x3);
    // A second user of the same name is refused with -38, even with another password and other
    // rights, and is not announced.
    EXPECT_EQ(logic->addUser(QStringLiteral("guard"), QStringLiteral("x"), 0), -38);
    EXPECT_EQ(users.count(), 1);

    users.clear();
    // The return value 1 reports success, not a number of users; the two announcements are the
    // built-in administrator and the new user.
    EXPECT_EQ(logic->loadUsers(), 1);
    EXPECT_EQ(users.count(), 2);
    EXPECT_EQ(logic->checkUserExist("guard"), 1);
    EXPECT_TRUE(logic->removeUser(QStringLiteral("guard")));
    EXPECT_EQ(logic->checkUserExist("guard"), 0);

    // Null output pointers are refused before the library is asked.
    EXPECT_EQ(logic->getGroupList(nullptr, nullptr), -1);
    EXPECT_EQ(logic->getGroupInfo(0, nullptr), -1);
}

} // namespace
