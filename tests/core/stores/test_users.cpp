// The client users store: one users.db under data/users, the built-in administrator, passwords
// enciphered at rest, bound statements, rename conflicts and the shared cursor.
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/Cipher.h"
#include "core/base/CodePage.h"
#include "core/base/Secrets.h"
#include "core/stores/StoreBase.h"
#include "core/stores/UserInfoManager.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One row copied into plain values, so it stays usable after the connection that read it is gone.
struct Row
{
    int id;
    std::string name;
    // The column text as stored, which is the cipher text in hex and not the password a user
    // types.
    std::string password;
    int type;
    int right;
};

// Rows of the file as another program sees them, through a connection of the test's own.
std::vector<Row> readRows()
{
    std::vector<Row> rows;
    {
        // The inner block ends the life of db and q before removeDatabase runs. Qt requires that
        // no connection object or query is still using a connection when it is removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-users-reader"));
        db.setDatabaseName(CUserInfoManager::directory() + QStringLiteral("/users.db"));
        // A file that does not open gives an empty vector, so callers notice it through their row
        // count checks.
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT ID, Name, Password, Type, Right FROM Users ORDER BY ID"));
            while (q.next())
                rows.push_back({q.value(0).toInt(), q.value(1).toString().toStdString(),
                                q.value(2).toString().toStdString(), q.value(3).toInt(), q.value(4).toInt()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-users-reader"));
    return rows;
}

// Zeroing the structure first leaves the fields not set here, such as ID and AccountType, at 0.
// The default type 1 makes an ordinary user; the built-in administrator has type 0.
Pelko_UserInfo makeUser(const char* name, const char* password, int type = 1, int right = 3)
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    pelko::copyToField(user.Name, name);
    pelko::copyToField(user.Password, password);
    user.Type = type;
    user.Right = right;
    return user;
}

// Walks with the store's own cursor and leaves it past the last user. A test that then steps by
// hand has to call getFirstUser again.
std::vector<std::string> namesInCursorOrder(CUserInfoManager* store)
{
    std::vector<std::string> names;
    for (Pelko_UserInfo* u = store->getFirstUser(); u; u = store->getNextUser())
        names.push_back(u->Name);
    return names;
}

// Filled by recordEvent and read by the test body, in both places under g_eventMutex, so the
// callback may run on another thread.
std::vector<std::pair<int, int>> g_events;
std::mutex g_eventMutex;
int recordEvent(int kind, int code, long, int, int, void*, void*, int, void*)
{
    std::lock_guard<std::mutex> lock(g_eventMutex);
    g_events.emplace_back(kind, code);
    return 0;
}

class UsersStoreTest : public ::testing::Test
{
protected:
    // The data is cleared before each test as well as after it, so leftovers of a run that was cut
    // short cannot pass for a first run.
    void SetUp() override { fresh(); }
    void TearDown() override
    {
        CUserInfoManager::destroyInstance();
        QDir(pelko::appDirectory() + QStringLiteral("/data")).removeRecursively();
    }

    // A first run: no data directory at all.
    static void fresh()
    {
        // The store is destroyed before its directory is deleted, so it does not keep working on
        // files that are gone. Only the data directory is cleared here: a test that writes
        // config.ini beside it must remove that file itself.
        CUserInfoManager::destroyInstance();
        QDir(pelko::appDirectory() + QStringLiteral("/data")).removeRecursively();
    }
};

TEST_F(UsersStoreTest, FirstRunCreatesTheDatabaseWithTheAdministrator)
{
    ASSERT_FALSE(QDir(pelko::appDirectory() + QStringLiteral("/data")).exists());
    // The first call to instance() does all the work checked below: it makes the directory and the
    // database and inserts the administrator's row.
    CUserInfoManager* store = CUserInfoManager::instance();
    EXPECT_TRUE(QFile::exists(pelko::appDirectory() + QStringLiteral("/data/users/users.db")));

    const std::vector<Row> rows = readRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "admin");
    EXPECT_EQ(rows[0].type, 0);
    EXPECT_EQ(rows[0].right, 65535);
    // Cipher text at rest, and it deciphers to the default password.
    EXPECT_NE(rows[0].password, "plume");
    char plain[64] = {};
    ASSERT_TRUE(pelko::decryptFromHex(rows[0].password.c_str(), plain, sizeof plain));
    EXPECT_EQ(QByteArray(plain), pelko::secrets().defaultAdminPassword);

    ASSERT_EQ(store->userCount(), 1);
    // The user in memory carries the password deciphered, while the row read above carries it
    // enciphered.
    const Pelko_UserInfo* admin = store->getUserByName("admin");
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->Type, 0);
    EXPECT_EQ(admin->Right, 65535);
    EXPECT_EQ(admin->AccountType, 0);
    EXPECT_STREQ(admin->Password, pelko::secrets().defaultAdminPassword.constData());
}

TEST_F(UsersStoreTest, DefaultAdministratorPasswordIsASetting)
{
    {
        // The block destroys the QSettings object, which writes the value to config.ini before
        // secrets() is asked for it.
        QSettings ini(pelko::appDirectory() + QStringLiteral("/config.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Secrets/defaultAdminPassword"), QStringLiteral("s3cret-admin"));
    }
    // The setting has to be in effect before instance() is called, because the administrator's row
    // is written with this password when the database is created.
    ASSERT_EQ(pelko::secrets().defaultAdminPassword, QByteArray("s3cret-admin"));
    const Pelko_UserInfo* admin = CUserInfoManager::instance()->getUserByName("admin");
    ASSERT_NE(admin, nullptr);
    EXPECT_STREQ(admin->Password, "s3cret-admin");
    QFile::remove(pelko::appDirectory() + QStringLiteral("/config.ini"));
}

TEST_F(UsersStoreTest, ReopeningNeverAddsTheAdministratorAgain)
{
    CUserInfoManager* store = CUserInfoManager::instance();
    ASSERT_GT(store->addUser(makeUser("operator", "op")), 0);
    CUserInfoManager::destroyInstance();
    EXPECT_EQ(readRows().size(), 2u);

    // A table left without an administrator gets the first run's row again at the next start;
    // nobody could manage the users otherwise.
    ASSERT_TRUE(CUserInfoManager::instance()->removeUserByName("admin"));
    CUserInfoManager::destroyInstance();
    store = CUserInfoManager::instance();
    const std::vector<Row> rows = readRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "operator");
    EXPECT_EQ(rows[1].name, "admin");
    EXPECT_EQ(rows[1].type, 0);
    EXPECT_EQ(rows[1].right, 65535);
    ASSERT_NE(store->getUserByName("admin"), nullptr);
    EXPECT_EQ(store->checkUser("admin", pelko::secrets().defaultAdminPassword), 1);
    CUserInfoManager::destroyInstance();
    EXPECT_EQ(readRows().size(), 2u);
}

TEST_F(UsersStoreTest, AddUserStoresTextsAsGivenAndRefusesAnExistingName)
{
    CUserInfoManager* store = CUserInfoManager::instance();
    // Quotes and other SQL characters are values, never statement text.
    const int id = store->addUser(makeUser("O'Brien", "pa'ss\"; DROP TABLE Users;--", 1, 0x21));
    ASSERT_GT(id, 0);
    // A taken name gives 0 instead of a new ID, and the count stays at two: admin and the first
    // O'Brien.
    EXPECT_EQ(store->addUser(makeUser("O'Brien", "other")), 0);
    EXPECT_EQ(store->userCount(), 2);

    // Reading the table again makes the checks below see what was stored, not what addUser left in
    // memory.
    ASSERT_TRUE(store->loadUsers());
    const Pelko_UserInfo* user = store->getUserByName("O'Brien");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->ID, id);
    EXPECT_STREQ(user->Password, "pa'ss\"; DROP TABLE Users;--");
    EXPECT_EQ(user->Type, 1);
    EXPECT_EQ(user->Right, 0x21);
    EXPECT_EQ(readRows().size(), 2u);
}

TEST_F(UsersStoreTest, LongPasswordsAreStoredAndReadBackWhole)
{
    CUserInfoManager* store = CUserInfoManager::instance();
    // The hex text has two digits for each cipher byte: 80, 96 and 128 digits are 40, 48 and 64
    // bytes. These sizes fit padding to the next multiple of 8 above the length, so 32 grows by a
    // whole 8 bytes to 40, while 63 grows by one to 64.
    const struct
    {
        const char* name;
        size_t length;
        size_t hexLength;
    } cases[] = {{"p32", 32, 80}, {"p40", 40, 96}, {"p63", 63, 128}};
    for (const auto& c : cases) {
        const std::string password(c.length, 'k');
        ASSERT_GT(store->addUser(makeUser(c.name, password.c_str())), 0) << c.name;
    }
    const std::vector<Row> rows = readRows();
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_TRUE(store->loadUsers());
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Row 0 is the administrator, so case i is found in row i + 1.
        EXPECT_EQ(rows[i + 1].password.size(), cases[i].hexLength) << cases[i].name;
        EXPECT_EQ(std::string(store->getUserByName(cases[i].name)->Password),
                  std::string(cases[i].length, 'k'))
            << cases[i].name;
    }
}

TEST_F(UsersStoreTest, UpdateUserResults)
{
    CUserInfoManager* store = CUserInfoManager::instance();
    const int first = store->addUser(makeUser("first", "a"));
    const int second = store->addUser(makeUser("second", "b"));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);

    // Renaming to another user's name: -2, memory unchanged.
    Pelko_UserInfo clash = makeUser("first", "changed", 1, 7);
    EXPECT_EQ(store->updateUser(second, &clash), -2);
    EXPECT_STREQ(store->getUserById(second)->Name, "second");
    EXPECT_STREQ(store->getUserById(second)->Password, "b");

    // A normal update keeps the stored type.
    Pelko_UserInfo edit = makeUser("renamed", "c", 0, 9);
    EXPECT_EQ(store->updateUser(second, &edit), 1);
    EXPECT_EQ(edit.Type, 1);
    EXPECT_STREQ(store->getUserById(second)->Name, "renamed");
    EXPECT_EQ(store->getUserById(second)->Right, 9);
    ASSERT_TRUE(store->loadUsers());
    EXPECT_STREQ(store->getUserByName("renamed")->Password, "c");
    EXPECT_EQ(store->getUserByName("renamed")->Type, 1);

    // An id in the table but not in memory (another program added the row): the row is updated,
    // the result is 0 and memory gains the user with type 1.
    int late = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-users-writer"));
        db.setDatabaseName(CUserInfoManager::directory() + QStringLiteral("/users.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(
            QStringLiteral("INSERT INTO Users (Name, Password, Type, Right) VALUES('late', '', 0, 1)")));
        late = q.lastInsertId().toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-users-writer"));
    ASSERT_GT(late, 0);
    // Memory does not follow rows written through another connection, so the store does not know
    // this ID yet.
    ASSERT_EQ(store->getUserById(late), nullptr);
    Pelko_UserInfo ghost = makeUser("ghost", "g", 0, 1);
    // The result 0 does not mean that nothing was written: the row read back below has the new
    // name.
    EXPECT_EQ(store->updateUser(late, &ghost), 0);
    ASSERT_NE(store->getUserById(late), nullptr);
    // Type is 1 although both the inserted row and the structure passed in say 0.
    EXPECT_EQ(store->getUserById(late)->Type, 1);
    EXPECT_STREQ(store->getUserById(late)->Name, "ghost");
    const std::vector<Row> rows = readRows();
    ASSERT_EQ(rows.back().id, late);
    EXPECT_EQ(rows.back().name, "ghost");
}

TEST_F(UsersStoreTest, LookupsAreCaseSensitiveAndTheCursorWalksInIdOrder)
{
    CUserInfoManager* store = CUserInfoManager::instance();
    ASSERT_GT(store->addUser(makeUser("zed", "1")), 0);
    ASSERT_GT(store->addUser(makeUser("amy", "2")), 0);
    EXPECT_EQ(store->getUserByName("Amy"), nullptr);
    EXPECT_EQ(store->getUserByName("AMY"), nullptr);
    EXPECT_NE(store->getUserByName("amy"), nullptr);
    // The names were added against the alphabet, so this order can only come from the IDs: sorting
    // by name would put amy before zed.
    EXPECT_EQ(namesInCursorOrder(store), (std::vector<std::string>{"admin", "zed", "amy"}));

    // Removing the user under the cursor does not break the walk.
    ASSERT_NE(store->getFirstUser(), nullptr);
    // The cursor has just returned admin, so zed is the user due next. After the removal the walk
    // has to pass on to amy without touching the removed entry.
    ASSERT_TRUE(store->removeUserByName("zed"));
    const Pelko_UserInfo* next = store->getNextUser();
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->Name, "amy");
    EXPECT_EQ(store->getNextUser(), nullptr);
    // Asking again past the end still gives null and does not start the walk over.
    EXPECT_EQ(store->getNextUser(), nullptr);
}

TEST_F(UsersStoreTest, CheckUserAndRights)
{
    CUserInfoManager* store = CUserInfoManager::instance();
    ASSERT_GT(store->addUser(makeUser("viewer", "pw", 1, 0x0003)), 0);
    EXPECT_EQ(store->checkUser("viewer", "pw"), 1);
    // A wrong password and an unknown name have different results, -7 and -8.
    EXPECT_EQ(store->checkUser("viewer", "PW"), -7);
    EXPECT_EQ(store->checkUser("nobody", "pw"), -8);
    // The result is the part of the asked bits that the user holds: 0x0003 & 0x10002 is 0x0002,
    // and the bit 0x10000 is dropped.
    EXPECT_EQ(store->checkRight("viewer", 0x10002), 0x0002);
    // The error shares the return value with the bits, and -8 is not zero, so a caller must test
    // for a negative result before reading it as rights.
    EXPECT_EQ(store->checkRight("nobody", 1), -8);
}

TEST_F(UsersStoreTest, UnopenableDatabaseRaisesTheStoreEvent)
{
    // "data/users" is a plain file: the directory cannot be made and the database cannot open.
    ASSERT_TRUE(QDir().mkpath(pelko::appDirectory() + QStringLiteral("/data")));
    {
        QFile blocker(pelko::appDirectory() + QStringLiteral("/data/users"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // The callback is set before the store is made, because opening the database is what raises
    // the event.
    CSessionRegistry::instance()->setEventCallback(&recordEvent, nullptr);
    {
        // The lock covers only the clearing. Held across the store calls below, it would block
        // recordEvent for good if the event came on this same thread, since std::mutex is not
        // recursive.
        std::lock_guard<std::mutex> lock(g_eventMutex);
        g_events.clear();
    }
    CUserInfoManager* store = CUserInfoManager::instance();
    // instance() still returns a store that can be called, but it is empty, without even the
    // administrator.
    EXPECT_EQ(store->userCount(), 0);
    EXPECT_EQ(store->addUser(makeUser("x", "y")), 0);
    // The callback is taken away before the events are examined, so later tests do not record into
    // this list.
    CSessionRegistry::instance()->setEventCallback(nullptr, nullptr);
    std::lock_guard<std::mutex> lock(g_eventMutex);
    ASSERT_FALSE(g_events.empty());
    // Only the first event is checked, so further ones, for example from the failed addUser, do
    // not matter.
    EXPECT_EQ(g_events.front(), std::make_pair(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_DATABASE_ERROR));
    QFile::remove(pelko::appDirectory() + QStringLiteral("/data/users"));
}

} // namespace
