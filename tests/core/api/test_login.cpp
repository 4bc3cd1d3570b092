// Client login, client users and the update check through the exports.
#include "test_login_fixture.h"

#include "core/api/CloudDevices.h"
#include "core/base/CodePage.h"
#include "core/stores/UserSettings.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <vector>

namespace pelko::test {
namespace {

// Drives login, user management and the update check through the exported functions, with a
// simulated cloud behind the cloud accounts. A successful new login selects the user's data
// directory and starts a reload on a worker, so cases wait for the reload count before they look
// at events or files the reload produces. Failed logins are checked from the other side: the
// logged-in record, the data directory and the reload count must stay as they were. Helpers read
// the current user, snapshot the data tree and load a world of devices and cloud accounts.
class LoginTest : public LoginFixture
{
protected:
    // Fills the record with junk first, so a field the export leaves unwritten cannot pass for
    // zero. The export answers 1 even with nobody logged in; callers recognise that state by an
    // empty Name.
    static Pelko_UserInfo loginUser()
    {
        Pelko_UserInfo user;
        std::memset(&user, 0xAB, sizeof user);
        EXPECT_EQ(Pelko_Client_GetLoginedUser(&user), 1);
        return user;
    }

    // Every directory and file under data/, relative to it.
    static QStringList dataTree()
    {
        QStringList entries;
        const QString root = appDir() + QStringLiteral("/data");
        // QDir::Hidden matters for the refused names: a folder called "..hidden" starts with a dot
        // and would otherwise be missing from the snapshot.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next().mid(root.size() + 1);
        // QDirIterator promises no order, so two snapshots of the same tree compare equal only
        // after sorting.
        entries.sort();
        return entries;
    }

    // ASSERT needs a function returning void, and here it leaves just this helper: after a bad
    // JSON text the calling case carries on, with the failure recorded.
    static void loadWorld(const char* json)
    {
        std::string error;
        ASSERT_TRUE(devsim::World::instance().loadJson(json, {}, &error)) << error;
    }
};

// SN0001 and SN0004 share the name "Porch" so that the account "dup" meets a name clash in the
// middle of its list. Only SN0001 has a user of its own, which shows where a cloud device's
// credentials come from. "empty" is a valid account with no devices.
const char* const kCloudWorld = R"({
  "devices": [
    {"id": 1, "name": "Porch", "cloudSerial": "SN0001", "users": [{"name": "viewer", "password": "pw1"}]},
    {"id": 2, "name": "Garage", "cloudSerial": "SN0002"},
    {"id": 3, "name": "Gate", "cloudSerial": "SN0003"},
    {"id": 4, "name": "Porch", "cloudSerial": "SN0004"}
  ],
  "cloudAccounts": [
    {"name": "alice", "password": "secret", "devices": ["SN0001", "SN0002", "SN0003"]},
    {"name": "dup", "password": "dup", "devices": ["SN0001", "SN0004", "SN0002"]},
    {"name": "empty", "password": "none", "devices": []}
  ]
})";

TEST_F(LoginTest, LocalLoginSelectsTheUsersDirectoryReloadsAndRaisesTheEvent)
{
    EXPECT_EQ(Pelko_Client_GetUserPower(Pelko_UserRight_Authority), 0); // nobody logged in yet
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    EXPECT_EQ(pelko::dataDirectory(), appDir() + QStringLiteral("/data/users/admin"));
    EXPECT_TRUE(QDir(appDir() + QStringLiteral("/data/users/admin")).exists());
    // The event and the pictures directory checked below are products of the reload, so they may
    // be read only once it has finished.
    ASSERT_TRUE(waitForReloads(1));

    const auto list = takeEvents();
    bool seen = false;
    for (const RecordedEvent& e : list) {
        // Other events may be in the list; only this one is examined. It concerns no device or
        // window, hence -1 in the three fields.
        if (e.kind == PELKO_EVENT_KIND_WINDOW && e.code == PELKO_EVENT_USER_DATA_RELOADED) {
            EXPECT_EQ(e.device, -1);
            EXPECT_EQ(e.p1, -1);
            EXPECT_EQ(e.p2, -1);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(linkChecks().load(), 1);

    const Pelko_UserInfo user = loginUser();
    EXPECT_STREQ(user.Name, "admin");
    EXPECT_EQ(user.AccountType, 0);
    EXPECT_EQ(user.Type, 0);
    // 65535 has the low 16 bits set, so the Authority bit reads as 1 in the next check.
    EXPECT_EQ(user.Right, 65535);
    EXPECT_EQ(Pelko_Client_GetUserPower(Pelko_UserRight_Authority), 1);
    // The reload read the user's settings: the default capture directory exists.
    EXPECT_TRUE(QDir(appDir() + QStringLiteral("/data/users/admin/pictures")).exists());
}

// The codes tell the causes apart: -1 for a null argument, -8 for an unknown name, -7 for a wrong
// password. Names and passwords are compared exactly, so "Admin" is unknown and "plume " with a
// trailing blank is wrong.
TEST_F(LoginTest, WrongCredentialsChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* password;
        int expected;
    };
    const Case cases[] = {
        {"admin", "Plume", -7}, // differs only in letter case
        {"admin", "plume ", -7}, {"admin", "", -7},      {"nobody", "plume", -8},
        {"Admin", "plume", -8},  {nullptr, "plume", -1}, {"admin", nullptr, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pelko_Client_UserLogin(c.name, c.password, 0, nullptr), c.expected)
            << (c.name ? c.name : "null") << "/" << (c.password ? c.password : "null");
    }
    EXPECT_EQ(loginUser().Name[0], '\0');
    EXPECT_TRUE(pelko::dataDirectory().isEmpty());
    EXPECT_EQ(reloadsSinceSetUp(), 0);
    EXPECT_EQ(countEvents(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_USER_DATA_RELOADED), 0);
}

TEST_F(LoginTest, TheSameLoginAgainDoesNotReload)
{
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    ASSERT_TRUE(waitForReloads(1));
    EXPECT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    // Stopping the worker before counting keeps a late reload from slipping in between the two
    // checks. The next login still gets its reload, so stopping is not final.
    CClientLogin::instance()->stopReloadWorker(5000);
    EXPECT_EQ(reloadsSinceSetUp(), 1);
    EXPECT_EQ(countEvents(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_USER_DATA_RELOADED), 1);

    // Another user is a new login with its own directory and reload.
    ASSERT_GT(Pelko_Client_AddUser("operator", "op", 0x3), 0);
    ASSERT_EQ(Pelko_Client_UserLogin("operator", "op", 0, nullptr), 1);
    ASSERT_TRUE(waitForReloads(2));
    EXPECT_EQ(pelko::dataDirectory(), appDir() + QStringLiteral("/data/users/operator"));
    EXPECT_EQ(Pelko_Client_GetUserPower(Pelko_UserRight_Playback), 1);
    // Rights 0x3 set bits 0 and 1. Playback is one of them, PTZ is not.
    EXPECT_EQ(Pelko_Client_GetUserPower(Pelko_UserRight_PTZ), 0);
}

// A login returns once its reload holds the device list (or is already done): a device added right
// after the login then waits for the reload instead of meeting the groups of nobody's store.
TEST_F(LoginTest, ALoginReturnsWithItsReloadHoldingTheDeviceList)
{
    ASSERT_GT(Pelko_Client_AddUser("operator", "op", 0x3), 0);
    for (int i = 0; i < 20; ++i) {
        // Alternating the users makes each login a change of user; repeating the same login would
        // start no reload and leave nothing to observe.
        const bool admin = i % 2 == 0;
        // Read before the login, because the reload may finish before UserLogin returns and would
        // then already be counted.
        const int done = CClientLogin::instance()->finishedReloads();
        ASSERT_EQ(Pelko_Client_UserLogin(admin ? "admin" : "operator", admin ? "plume" : "op", 0, nullptr),
                  1);
        QMutex& list = CClientContext::instance()->deviceListMutex();
        // A failed tryLock means that the reload holds the list. If it succeeds, the lock is given
        // back at once, as the reload could otherwise never take it. A free mutex is accepted only
        // when the count has grown; free with an unchanged count means the login returned before
        // its reload took the list.
        const bool free = list.tryLock();
        if (free)
            list.unlock();
        EXPECT_TRUE(!free || CClientLogin::instance()->finishedReloads() > done) << "login " << i;
        // One reload per login, so after round i the total is i + 1. Waiting here keeps this
        // round's reload out of the next round's reading.
        ASSERT_TRUE(waitForReloads(i + 1));
    }
}

// A group added right after a login waits for the login's reload too, so the reload's list keeps it.
TEST_F(LoginTest, AGroupAddedRightAfterALoginStays)
{
    ASSERT_GT(Pelko_Client_AddUser("operator", "op", 0x3), 0);
    for (int i = 0; i < 10; ++i) {
        const bool admin = i % 2 == 0;
        ASSERT_EQ(Pelko_Client_UserLogin(admin ? "admin" : "operator", admin ? "plume" : "op", 0, nullptr),
                  1);
        const std::string name = "Site " + std::to_string(i);
        // Called before waitForReloads on purpose: the reload may still be running, and that is
        // the overlap under test. Operator rounds add nothing and serve to make the next admin
        // login a new one.
        const int id = admin ? Pelko_Client_AddGroup(name.c_str()) : 0;
        ASSERT_TRUE(waitForReloads(i + 1));
        if (!admin)
            continue;
        // Checked after the wait, so a round that fails here does not leave its reload running.
        ASSERT_GT(id, 0);
        Pelko_DeviceGroupInfo group{};
        EXPECT_EQ(Pelko_Client_GetGroupInfo(id, &group), 1) << name;
    }
}

// Type 2 is answered with -25 even though a server is given, and unknown types with 0. A cloud
// login without a server is a parameter error, -1. None of them may touch the current login.
TEST_F(LoginTest, AccountTypesOtherThanLocalAndCloud)
{
    EXPECT_EQ(Pelko_Client_UserLogin("admin", "plume", 2, "cloud.invalid"), -25);
    EXPECT_EQ(Pelko_Client_UserLogin("admin", "plume", 3, nullptr), 0);
    EXPECT_EQ(Pelko_Client_UserLogin("admin", "plume", -1, nullptr), 0);
    EXPECT_EQ(Pelko_Client_UserLogin("alice", "secret", 1, nullptr), -1); // cloud without a server
    EXPECT_EQ(loginUser().Name[0], '\0');
    EXPECT_EQ(reloadsSinceSetUp(), 0);
}

TEST_F(LoginTest, NamesThatWouldLeaveTheDataDirectoryAreRefused)
{
    // The cloud account "../evil" really exists with the password "x", so the cloud login would
    // get through if the name itself were not refused.
    loadWorld(R"({"devices": [], "cloudAccounts": [{"name": "../evil", "password": "x", "devices": []}]})");
    // Building the store here keeps any files it creates out of the comparison; they belong to the
    // "before" snapshot.
    CUserInfoManager::instance(); // the users store exists, as after the first start
    const QStringList before = dataTree();
    const char* names[] = {"../evil", "..", "a/b", "a\\b", "x/../../y", ".", "", "..hidden"};
    for (const char* name : names) {
        EXPECT_EQ(Pelko_Client_UserLogin(name, "x", 0, nullptr), -1) << name;
        EXPECT_EQ(Pelko_Client_UserLogin(name, "x", 1, "cloud.invalid"), -1) << name;
        EXPECT_EQ(Pelko_Client_AddUser(name, "x", 1), -1) << name;
        // The new name of a rename goes through the same check. "admin" exists, so -1 can only be
        // about the new name, and the checks below confirm that admin was not renamed.
        EXPECT_EQ(Pelko_Client_EditUser("admin", name, "plume", 65535), -1) << name;
    }
    EXPECT_EQ(dataTree(), before);
    EXPECT_FALSE(QFile::exists(appDir() + QStringLiteral("/evil")));
    EXPECT_EQ(Pelko_Client_CheckUserExist("admin"), 1);
    EXPECT_EQ(CUserInfoManager::instance()->userCount(), 1);
    EXPECT_EQ(reloadsSinceSetUp(), 0);
}

TEST_F(LoginTest, UserManagementExports)
{
    EXPECT_EQ(Pelko_Client_AddUser(nullptr, "x", 1), -1);
    EXPECT_EQ(Pelko_Client_AddUser("x", nullptr, 1), -1);
    // A taken name is refused with -38 whatever the password, and the user count stays at 1.
    EXPECT_EQ(Pelko_Client_AddUser("admin", "other", 1), -38);
    EXPECT_EQ(CUserInfoManager::instance()->userCount(), 1);

    const int bob = Pelko_Client_AddUser("bob", "b0b", 0x21);
    const int eve = Pelko_Client_AddUser("eve", "3ve", 0x1);
    ASSERT_GT(bob, 0);
    ASSERT_GT(eve, bob);
    EXPECT_EQ(Pelko_Client_CheckUserExist("bob"), 1);
    EXPECT_EQ(Pelko_Client_CheckUserExist("BOB"), 0);
    EXPECT_EQ(Pelko_Client_CheckUserExist(nullptr), 0);

    std::vector<std::string> names;
    Pelko_UserInfo user{};
    // The loop ends at the first answer other than 1. Asking again after the end still gives 0 and
    // does not start over.
    for (int r = Pelko_Client_GetFirstUser(&user); r == 1; r = Pelko_Client_GetNextUser(&user))
        names.push_back(user.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"admin", "bob", "eve"}));
    EXPECT_EQ(Pelko_Client_GetNextUser(&user), 0);
    EXPECT_EQ(Pelko_Client_GetFirstUser(nullptr), 0);

    EXPECT_EQ(Pelko_Client_EditUser("nobody", "n", "p", 1), -8);
    // Renaming onto another existing user is refused with -2, so "eve" is not overwritten.
    EXPECT_EQ(Pelko_Client_EditUser("bob", "eve", "p", 1), -2);
    EXPECT_EQ(Pelko_Client_EditUser("bob", nullptr, "p", 1), -1);
    // A rename replaces name, password and rights but keeps the ID, as the comparison with bob's
    // ID below shows. The old name is gone and the old password is refused at once.
    ASSERT_EQ(Pelko_Client_EditUser("bob", "robert", "n3w", 0x7), 1);
    EXPECT_EQ(Pelko_Client_CheckUserExist("bob"), 0);
    EXPECT_EQ(Pelko_Client_UserLogin("robert", "b0b", 0, nullptr), -7);
    ASSERT_EQ(Pelko_Client_UserLogin("robert", "n3w", 0, nullptr), 1);
    const Pelko_UserInfo logged = loginUser();
    EXPECT_EQ(logged.ID, bob);
    EXPECT_EQ(logged.Type, 1);
    EXPECT_EQ(logged.Right, 0x7);

    // Removing users is an administrator's.
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    EXPECT_EQ(Pelko_Client_RemoveUser(nullptr), -1);
    EXPECT_EQ(Pelko_Client_RemoveUser("nobody"), -8);
    EXPECT_EQ(Pelko_Client_RemoveUser("eve"), 1);
    EXPECT_EQ(Pelko_Client_CheckUserExist("eve"), 0);
    EXPECT_EQ(Pelko_Client_AddDeviceToUser("robert", 1), -25);
    EXPECT_EQ(Pelko_Client_RemoveDeviceFromUser("robert", 1), -25);
    EXPECT_EQ(Pelko_Client_GetLoginedUser(nullptr), -1);
}

// An operator without a password (as the users page makes new ones) would log in unchecked with
// every right it was given: it is refused, and told why, until the administrator gives it one. The
// administrator's own empty password still logs in.
TEST_F(LoginTest, AnOperatorWithoutAPasswordWaitsForOne)
{
    ASSERT_GT(Pelko_Client_AddUser("operator", "", 0xFFFF), 0);
    EXPECT_EQ(Pelko_Client_UserLogin("operator", "", 0, nullptr), PELKO_CLIENT_ERROR_PASSWORD_NOT_SET);
    // A wrong guess gets the ordinary password error. The "not set" answer comes only when the
    // empty password was given, that is, when it matches what is stored.
    EXPECT_EQ(Pelko_Client_UserLogin("operator", "guess", 0, nullptr), PELKO_CLIENT_ERROR_INVALID_PASSWORD);
    EXPECT_EQ(std::string(loginUser().Name), "");
    EXPECT_EQ(reloadsSinceSetUp(), 0);
    // The refusal comes before the data directory is created, so a refused account leaves no
    // folder behind.
    EXPECT_FALSE(QFileInfo::exists(appDir() + QStringLiteral("/data/users/operator")));

    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    ASSERT_EQ(Pelko_Client_EditUser("operator", "operator", "0p", 0xFFFF), 1);
    EXPECT_EQ(Pelko_Client_UserLogin("operator", "0p", 0, nullptr), 1);
    EXPECT_EQ(std::string(loginUser().Name), "operator");

    // A password taken away again closes the account again.
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    ASSERT_EQ(Pelko_Client_EditUser("operator", "operator", "", 0xFFFF), 1);
    EXPECT_EQ(Pelko_Client_UserLogin("operator", "", 0, nullptr), PELKO_CLIENT_ERROR_PASSWORD_NOT_SET);
    // The refused login did not log anyone out: admin is still the current user and can go on
    // editing accounts.
    EXPECT_EQ(std::string(loginUser().Name), "admin");

    ASSERT_EQ(Pelko_Client_EditUser("admin", "admin", "", 0xFFFF), 1);
    // The password set earlier was replaced by the empty one, so "0p" no longer matches.
    ASSERT_EQ(Pelko_Client_UserLogin("operator", "0p", 0, nullptr), PELKO_CLIENT_ERROR_INVALID_PASSWORD);
    EXPECT_EQ(Pelko_Client_UserLogin("admin", "", 0, nullptr), 1);
}

// A removed user's data folder goes with it, set aside in data/users as it is: a new user of the
// same name starts with a folder of its own, the old folder keeps what it held, a link is moved as a
// link (what it leads to stays), and a file system mounted at the folder is left alone, the removal
// refused.
TEST_F(LoginTest, ARemovedUsersFolderIsSetAsideAsItIs)
{
    const QString users = appDir() + QStringLiteral("/data/users");
    // Lists what was set aside for one name. QDir::System is included because Qt counts broken
    // symbolic links as system entries; without it, a moved link whose target is gone would not be
    // listed.
    const auto setAside = [&](const char* name) {
        return QDir(users).entryList({QLatin1String(name) + QStringLiteral("..removed-*")},
                                     QDir::AllEntries | QDir::System | QDir::Hidden);
    };
    // Returns true only if the file opened and the four bytes of "mine" were accepted, so a marker
    // that was never written fails here and not in a later check.
    const auto write = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("mine") == 4;
    };

    ASSERT_GT(Pelko_Client_AddUser("bob", "b0b", 1), 0);
    // Logging in is what creates bob's folder. The admin login further down is needed because
    // removing users is an administrator's right.
    ASSERT_EQ(Pelko_Client_UserLogin("bob", "b0b", 0, nullptr), 1);
    ASSERT_TRUE(write(users + QStringLiteral("/bob/mine.txt")));
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    ASSERT_EQ(Pelko_Client_RemoveUser("bob"), 1);
    EXPECT_FALSE(QFileInfo::exists(users + QStringLiteral("/bob")));
    ASSERT_EQ(setAside("bob").size(), 1);
    EXPECT_TRUE(
        QFileInfo::exists(users + QLatin1Char('/') + setAside("bob").first() + QStringLiteral("/mine.txt")));

    ASSERT_GT(Pelko_Client_AddUser("bob", "n3w", 1), 0);
    ASSERT_EQ(Pelko_Client_UserLogin("bob", "n3w", 0, nullptr), 1);
    EXPECT_TRUE(QFileInfo(users + QStringLiteral("/bob")).isDir());
    // The new bob must not inherit the old one's data, although name and path are the same.
    EXPECT_FALSE(QFileInfo::exists(users + QStringLiteral("/bob/mine.txt")));
    // The second bob goes too, within the same second or not: neither folder replaces the other.
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    ASSERT_EQ(Pelko_Client_RemoveUser("bob"), 1);
    // Both folders match the same pattern, so a count of 2 proves that they received different
    // names.
    EXPECT_EQ(setAside("bob").size(), 2);

    // A link in the user's place is moved as a link; what it leads to stays as it was.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(write(outside.filePath(QStringLiteral("theirs.txt"))));
    ASSERT_GT(Pelko_Client_AddUser("carol", "c", 1), 0);
    // Carol never logs in, so no folder exists at her path and the link can take its place.
    ASSERT_TRUE(QFile::link(outside.path(), users + QStringLiteral("/carol")));
    ASSERT_EQ(Pelko_Client_RemoveUser("carol"), 1);
    ASSERT_EQ(setAside("carol").size(), 1);
    // isSymLink looks at the entry itself. A copy of the target's contents would appear as a plain
    // directory and fail here.
    EXPECT_TRUE(QFileInfo(users + QLatin1Char('/') + setAside("carol").first()).isSymLink());
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("theirs.txt")});

    // A file system mounted at the folder is not moved, and the user stays.
    ASSERT_GT(Pelko_Client_AddUser("dave", "d", 1), 0);
    // Made by hand, since dave never logs in and the mount needs an existing directory.
    ASSERT_TRUE(QDir(users).mkdir(QStringLiteral("dave")));
    const QByteArray mountPoint = QFile::encodeName(users + QStringLiteral("/dave"));
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") == 0) {
        // The removal fails as a whole: the user, the folder and the list of set-aside folders
        // stay as they were, so no account is dropped while its data remains in place.
        EXPECT_EQ(Pelko_Client_RemoveUser("dave"), 0);
        EXPECT_EQ(Pelko_Client_CheckUserExist("dave"), 1);
        EXPECT_TRUE(setAside("dave").isEmpty());
        // Detached within this branch, so the mount does not outlive the case. MNT_DETACH takes it
        // out of the tree even if something still uses it.
        EXPECT_EQ(::umount2(mountPoint.constData(), MNT_DETACH), 0);
    } else {
        // Mounting needs the right to (the tests run as root); without it this case is not met.
        std::printf("no mount for the mount-point case: %s\n", std::strerror(errno));
    }
}

// The argument is a bit number, not a mask. With rights 1 << 3, bit 3 is set, and 35 reads the
// same bit because 35 modulo 32 is 3; the neighbours 2 and 4 read 0.
TEST_F(LoginTest, UserPowerReadsTheBitModulo32)
{
    ASSERT_GT(Pelko_Client_AddUser("config", "c", 1 << 3), 0);
    ASSERT_EQ(Pelko_Client_UserLogin("config", "c", 0, nullptr), 1);
    EXPECT_EQ(Pelko_Client_GetUserPower(3), 1);
    EXPECT_EQ(Pelko_Client_GetUserPower(35), 1);
    EXPECT_EQ(Pelko_Client_GetUserPower(2), 0);
    EXPECT_EQ(Pelko_Client_GetUserPower(4), 0);
}

TEST_F(LoginTest, CloudLoginKeepsTheAccountsDevicesInMemoryOnly)
{
    loadWorld(kCloudWorld);
    ASSERT_EQ(Pelko_Client_UserLogin("alice", "secret", 1, "cloud.invalid"), 1);
    EXPECT_EQ(pelko::dataDirectory(), appDir() + QStringLiteral("/data/cloudusers/alice"));
    EXPECT_EQ(pelko::accountKind(), pelko::AccountCloud);
    ASSERT_TRUE(waitForReloads(1));

    const Pelko_UserInfo user = loginUser();
    EXPECT_EQ(user.ID, 2);
    EXPECT_STREQ(user.Name, "alice");
    EXPECT_EQ(user.AccountType, 1);
    EXPECT_EQ(user.Type, 1);
    // A cloud user gets the full set of 16 rights but Type 1, where the local admin has Type 0.
    EXPECT_EQ(user.Right, 0xFFFF);
    EXPECT_EQ(Pelko_Client_GetUserPower(3), 1);

    const std::vector<Pelko_DeviceInfo> devices = ctx()->devices();
    ASSERT_EQ(devices.size(), 3u);
    // The devices appear in the order of the account's own list.
    const char* serials[] = {"SN0001", "SN0002", "SN0003"};
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_STREQ(devices[i].CloudID, serials[i]);
        EXPECT_EQ(devices[i].LoginType, 2);
        EXPECT_EQ(devices[i].DeviceType, 2);
        EXPECT_EQ(devices[i].GroupID, 0);
        EXPECT_EQ(devices[i].Reserved1, 1);
    }
    EXPECT_STREQ(devices[0].Name, "Porch");
    // Name and password come from the user entry that the simulated device SN0001 carries, not
    // from the cloud account alice.
    EXPECT_STREQ(devices[0].UserName, "viewer");
    EXPECT_STREQ(devices[0].Password, "pw1");
    EXPECT_EQ(linkChecks().load(), 1);

    // The account's folder exists, but no device database may appear anywhere under data/: the
    // list belongs to the cloud account and lives in memory.
    for (const QString& entry : dataTree())
        EXPECT_FALSE(entry.endsWith(QStringLiteral("devices.db"))) << entry.toStdString();
    EXPECT_TRUE(QDir(appDir() + QStringLiteral("/data/cloudusers/alice")).exists());
}

// The account lists SN0001, SN0004, SN0002. SN0004 is also called "Porch" and is skipped, yet
// SN0002 after it is still added, so one clash neither ends the loop nor fails the login.
TEST_F(LoginTest, CloudDevicesWithAUsedNameAreRefusedAndTheOthersAdded)
{
    loadWorld(kCloudWorld);
    ASSERT_EQ(Pelko_Client_UserLogin("dup", "dup", 1, "cloud.invalid"), 1);
    const std::vector<Pelko_DeviceInfo> devices = ctx()->devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_STREQ(devices[0].CloudID, "SN0001");
    EXPECT_STREQ(devices[1].CloudID, "SN0002");
}

// An empty device list is a valid answer and not an error: the login succeeds, the folder is made
// and the reload runs.
TEST_F(LoginTest, CloudAccountWithoutDevicesStillLogsIn)
{
    loadWorld(kCloudWorld);
    ASSERT_EQ(Pelko_Client_UserLogin("empty", "none", 1, "cloud.invalid"), 1);
    ASSERT_TRUE(waitForReloads(1));
    EXPECT_TRUE(QDir(appDir() + QStringLiteral("/data/cloudusers/empty")).exists());
    EXPECT_TRUE(ctx()->devices().empty());
}

TEST_F(LoginTest, CloudErrorsAreMappedAndAFailedLoginLeavesTheLoginAsItWas)
{
    loadWorld(kCloudWorld);
    // A local login comes first so that there is a state to preserve; the loop compares the
    // record, account kind and directory with it after each failure.
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    ASSERT_TRUE(waitForReloads(1));
    const QString localDir = pelko::dataDirectory();

    struct Case
    {
        int injected; // a queued cloud fault (0: none)
        const char* name;
        const char* password;
        int expected;
    };
    // The cloud's codes are not passed through. For example, its -22 becomes -7, wrong password,
    // while its own -7 becomes -1, and a code such as -1 falls to 0.
    const Case cases[] = {
        {-22, "alice", "secret", -7},
        {-12, "alice", "secret", -4},
        {-30, "alice", "secret", -5},
        {-1, "alice", "secret", 0},
        {-7, "alice", "secret", -1},
        {0, "alice", "wrong", -7}, // refused at the device list, after connecting
        {0, "nobody", "secret", -8},
    };
    for (const Case& c : cases) {
        // With 0 nothing is queued, and the failure then comes from the simulated account check
        // itself.
        if (c.injected)
            devsim::World::instance().failNextCall(0, c.injected, devsim::Op::Cloud);
        EXPECT_EQ(Pelko_Client_UserLogin(c.name, c.password, 1, "cloud.invalid"), c.expected) << c.injected;
        const Pelko_UserInfo user = loginUser();
        EXPECT_STREQ(user.Name, "admin");
        EXPECT_EQ(user.AccountType, 0);
        EXPECT_EQ(user.Right, 65535);
        EXPECT_EQ(pelko::accountKind(), pelko::AccountLocal);
        EXPECT_EQ(pelko::dataDirectory(), localDir);
    }
    // The cloud directory may be created only after the login has succeeded, so seven failures
    // leave none.
    EXPECT_FALSE(QDir(appDir() + QStringLiteral("/data/cloudusers")).exists());
    EXPECT_TRUE(ctx()->devices().empty());
    // Stopped before counting, so the single reload is that of the local login and no failed
    // attempt started another.
    CClientLogin::instance()->stopReloadWorker(5000);
    EXPECT_EQ(reloadsSinceSetUp(), 1);
}

TEST_F(LoginTest, CloudDeviceRemovalGoesThroughTheAccount)
{
    loadWorld(kCloudWorld);
    ASSERT_EQ(Pelko_Client_UserLogin("alice", "secret", 1, "cloud.invalid"), 1);
    ASSERT_NE(pelko::cloudDeviceAccount(), nullptr);
    const std::vector<Pelko_DeviceInfo> devices = ctx()->devices();
    ASSERT_EQ(devices.size(), 3u);
    // Device removal answers 0 on success, unlike the user exports above, which answer 1.
    EXPECT_EQ(Pelko_Client_RemoveDevice(devices[1].ID), 0);

    std::vector<QuorCloud_DeviceInfo> list(QUORCLOUD_MAX_DEVICES);
    // Asks the simulated cloud directly, bypassing the client's own list, to show that SN0002 was
    // taken off the account and not just hidden locally.
    ASSERT_EQ(QuorCloudClient_GetDeviceByUserName(list.data(), "alice", "secret"), 2);
    EXPECT_STREQ(list[0].SerialNo, "SN0001");
    EXPECT_STREQ(list[1].SerialNo, "SN0003");

    devsim::World::instance().failNextCall(0, -12, devsim::Op::Cloud);
    // The cloud's -12 becomes -4, the same mapping as at login. The device stays in the local
    // list, which still counts 2, so client and account do not drift apart.
    EXPECT_EQ(Pelko_Client_RemoveDevice(devices[2].ID), -4);
    EXPECT_EQ(ctx()->devices().size(), 2u);
}

TEST_F(LoginTest, UpdateCheckFillsTheCallersBuffer)
{
    EXPECT_EQ(Pelko_Client_CheckAppUpdate(nullptr), -1);
    // The filler 'z' makes it visible that the texts at offsets 32 and 160 are really written,
    // even when they are empty. The nine bytes copied are "client-7" with its terminator; the
    // caller's text at the start must survive each call.
    std::vector<char> info(PELKO_APP_UPDATE_INFO_SIZE, 'z');
    std::memcpy(info.data(), "client-7", 9);

    unsetenv("QUORCLOUD_LATEST_VERSION");
    EXPECT_EQ(Pelko_Client_CheckAppUpdate(info.data()), 0);
    EXPECT_STREQ(info.data(), "client-7");
    EXPECT_STREQ(info.data() + 32, "");
    EXPECT_STREQ(info.data() + 160, "");

    setenv("QUORCLOUD_LATEST_VERSION", "V9.9.9", 1);
    EXPECT_EQ(Pelko_Client_CheckAppUpdate(info.data()), 1);
    // Unset right after the call, since the environment belongs to the whole process and would
    // reach later cases.
    unsetenv("QUORCLOUD_LATEST_VERSION");
    EXPECT_STREQ(info.data(), "client-7");
    EXPECT_NE(std::string(info.data() + 32).find("V9.9.9"), std::string::npos);
    EXPECT_NE(std::string(info.data() + 160).find("V9.9.9"), std::string::npos);

    // The connection's failure is not looked at; the check's is.
    devsim::World::instance().failNextCall(0, -30, devsim::Op::Cloud);
    // Faults are used up in the order queued: the connection takes -30, which is ignored, and the
    // check takes -12, which makes the export answer -1.
    devsim::World::instance().failNextCall(0, -12, devsim::Op::Cloud);
    EXPECT_EQ(Pelko_Client_CheckAppUpdate(info.data()), -1);
}

} // namespace
} // namespace pelko::test
