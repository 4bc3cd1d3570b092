// The device store: schema, enciphered passwords, cached records in id order, the reference
// rules of removal, cloud accounts in memory, and the lookups.
#include "StoreFixture.h"
#include "core/base/Cipher.h"
#include "tests/support/Wait.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <cstring>
#include <thread>

using namespace pelko::test;

namespace {

// Reads the database with a connection of its own, as a person with the sqlite3 tool would.
class RawDb
{
public:
    // The random UUID in the name keeps this connection apart from the store's own and from other
    // RawDb objects, as Qt would replace an existing connection of the same name.
    explicit RawDb(const QString& path)
        : m_name(QStringLiteral("raw-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // The handle is local on purpose. Qt keeps the open connection under m_name, and column()
        // fetches it from there.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    // Qt wants no QSqlDatabase or QSqlQuery object left on a connection when it is removed. The
    // constructor and column() keep theirs local, so none is alive here.
    ~RawDb() { QSqlDatabase::removeDatabase(m_name); }
    // Returns the first value of the rows as text, in the order of the query. A statement that
    // fails gives an empty list, the same answer as a query without rows.
    QStringList column(const QString& sql) const
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (q.exec(sql)) {
            while (q.next())
                out << q.value(0).toString();
        }
        return out;
    }

private:
    // The key of the connection in Qt's registry, and the one thing kept between calls.
    QString m_name;
};

} // namespace

TEST_F(DeviceStoreFixture, SchemaIsTheTwoCreateStatementsVerbatim)
{
    // Called for its side effect: the first use builds the store, which creates the file and its
    // tables.
    store();
    // Checked before RawDb opens the path, because SQLite creates a missing file on open and the
    // check would then prove nothing.
    ASSERT_TRUE(QFileInfo::exists(dbPath()));
    RawDb raw(dbPath());
    // sqlite_master keeps the text of the CREATE statements. The name filter leaves out SQLite's
    // own table for AUTOINCREMENT, and the sort puts Devices at index 0 and Groups at index 1.
    const QStringList schema = raw.column("SELECT sql FROM sqlite_master WHERE type='table' AND name IN "
                                          "('Devices','Groups') ORDER BY name");
    ASSERT_EQ(schema.size(), 2);
    EXPECT_EQ(schema[0], QString::fromLatin1(CDeviceInfoManager::kCreateDevices));
    EXPECT_EQ(schema[1], QString::fromLatin1(CDeviceInfoManager::kCreateGroups));
    // The text is spelled out a second time because the comparison with the constants would still
    // pass if someone changed a constant. Databases already on disk have this layout.
    EXPECT_EQ(
        schema[0],
        "CREATE TABLE Devices (ID INTEGER PRIMARY KEY AUTOINCREMENT,GroupID INTEGER NOT NULL,Name "
        "VARCHAR(64) "
        "NOT NULL,Address VARCHAR(32),Port INTEGER NOT NULL,CloudID VARCHAR(64),MAC VARCHAR(32),UserName "
        "VARCHAR(64) NOT NULL,Password VARCHAR(64),AnalogChan INTEGER,DigitalChan INTEGER,AlarmChan "
        "INTEGER,DeviceType INTEGER,LoginType INTEGER NOT NULL,Vendor INTEGER,AlarmInputChan INTEGER)");
    EXPECT_EQ(schema[1],
              "CREATE TABLE Groups (ID INTEGER PRIMARY KEY AUTOINCREMENT,Name VARCHAR(64) NOT NULL)");

    // A second open of the same file keeps the tables and their rows.
    Pelko_DeviceInfo d = device("cam", "127.0.0.5");
    ASSERT_EQ(store()->addDevice(&d), 1);
    // Drops the cached records, so the count after loadDevices() can come from the file alone.
    CDeviceInfoManager::destroyInstance();
    ASSERT_TRUE(store()->loadDevices());
    EXPECT_EQ(store()->deviceCount(), 1);
}

TEST_F(DeviceStoreFixture, PasswordIsStoredEnciphered)
{
    Pelko_DeviceInfo d = device("cam", "127.0.0.5", "abcdefgh");
    ASSERT_EQ(store()->addDevice(&d), 1);
    RawDb raw(dbPath());
    // The expected text is fixed rather than computed with the cipher. A change in the cipher's
    // output would still pass a round trip through the store, but it fails here.
    EXPECT_EQ(raw.column("SELECT Password FROM Devices"), QStringList{"4A3914B2F1B674FBCAD1B7A84C8A0E75"});
    // In memory the password stays plain.
    EXPECT_STREQ(store()->getDevice(d.ID)->Password, "abcdefgh");
}

TEST_F(DeviceStoreFixture, EmptyDatabaseHasOnlyTheDefaultGroup)
{
    ASSERT_TRUE(store()->loadGroups());
    ASSERT_TRUE(store()->loadDevices());
    // The Groups table is empty, yet the count is 1: the default group with id 0 is supplied by
    // the store itself after a load.
    EXPECT_EQ(store()->groupCount(), 1);
    const CDeviceInfoManager::GroupRecord g = store()->getFirstGroup();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ID, 0);
    EXPECT_STREQ(g->Name, "Default Group");
    // getFirstGroup() above placed the cursor on the single group, so the next step runs off the
    // end and answers null.
    EXPECT_EQ(store()->getNextGroup(), nullptr);
    EXPECT_EQ(store()->getFirstDevice(), nullptr);
    // Group 0 is never stored.
    RawDb raw(dbPath());
    EXPECT_TRUE(raw.column("SELECT Name FROM Groups").isEmpty());
}

TEST_F(DeviceStoreFixture, RecordsSurviveAReloadWhole)
{
    // The cases cover text that could be damaged on its way through SQL, UTF-8 conversion or the
    // cipher: a quote, a three-byte character, an empty password, and lengths of 1, 32, 40 and 63
    // characters.
    struct
    {
        const char* name;
        const char* password;
    } cases[] = {
        {"O'Brien", "pa'ss"},                                              // quotes are values, not SQL
        {"Gate \xE4\xB8\xAD", "abcdefghijklmnopqrstuvwxyz0123456789ABCD"}, // 40 characters
        {"Yard", "0123456789abcdef0123456789abcdef"},                      // 32 characters
        {"Lobby", "p"},
        {"Empty", ""},
        {"Longest", "123456789012345678901234567890123456789012345678901234567890123"}, // 63
    };
    std::vector<int> ids;
    for (const auto& c : cases) {
        Pelko_DeviceInfo d =
            device(c.name, (std::string("127.0.0.") + std::to_string(ids.size() + 10)).c_str(), c.password);
        std::strcpy(d.MAC, "00:12:34:56:78:9a");
        std::strcpy(d.CloudID, "SERIAL1");
        d.Port = 8000 + int(ids.size());
        // The four channel counts differ from one another (4, 8, 2, 3), so two columns swapped in
        // the insert or in the load would show up.
        d.AnalogChan = 4;
        d.DigitalChan = 8;
        d.AlarmChan = 2;
        d.AlarmInputChan = 3;
        d.LoginType = 0;
        d.Vendor = 1;
        d.DeviceType = 5;
        ASSERT_EQ(store()->addDevice(&d), 1) << c.name;
        // addDevice() writes the new row's id back into the struct. The ids are kept because the
        // records are looked up by them after the reload.
        ids.push_back(d.ID);
    }
    // Without this the comparisons below could be answered from the cache and would say nothing
    // about the stored rows.
    CDeviceInfoManager::destroyInstance();
    ASSERT_TRUE(store()->loadDevices());
    ASSERT_EQ(store()->deviceCount(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CDeviceInfoManager::DeviceRecord d = store()->getDevice(ids[i]);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->Name, cases[i].name);
        EXPECT_STREQ(d->Password, cases[i].password) << cases[i].name;
        EXPECT_STREQ(d->MAC, "00:12:34:56:78:9a");
        EXPECT_STREQ(d->CloudID, "SERIAL1");
        EXPECT_STREQ(d->UserName, "admin");
        EXPECT_EQ(d->Port, 8000 + int(i));
        EXPECT_EQ(d->AnalogChan, 4);
        EXPECT_EQ(d->DigitalChan, 8);
        EXPECT_EQ(d->AlarmChan, 2);
        EXPECT_EQ(d->AlarmInputChan, 3);
        EXPECT_EQ(d->Vendor, 1);
        EXPECT_EQ(d->DeviceType, 5);
        // RefCount and Removed have no column in the Devices table. A loaded record shows the
        // fixed values 1 and 0.
        EXPECT_EQ(d->RefCount, 1);
        EXPECT_EQ(d->Removed, 0);
        EXPECT_EQ(d->LoginHandle, 0); // run-time fields are never stored
    }
}

TEST_F(DeviceStoreFixture, NewRowGetsItsOwnIdEvenWithADuplicateName)
{
    Pelko_DeviceInfo a = device("same", "127.0.0.2");
    Pelko_DeviceInfo b = device("same", "127.0.0.3");
    ASSERT_EQ(store()->addDevice(&a), 1);
    ASSERT_EQ(store()->addDevice(&b), 1);
    // The id has to come from the insert itself. Finding the new row again by its name would give
    // both devices the same id, since both are called "same".
    EXPECT_NE(a.ID, b.ID);
    // The addresses are checked both ways round, so the second add can neither have overwritten
    // the first record nor have swapped ids with it.
    EXPECT_STREQ(store()->getDevice(b.ID)->Address, "127.0.0.3");
    EXPECT_STREQ(store()->getDevice(a.ID)->Address, "127.0.0.2");
}

TEST_F(DeviceStoreFixture, UndecipherableStoredPasswordReadsEmpty)
{
    Pelko_DeviceInfo d = device("cam", "127.0.0.5", "secret");
    ASSERT_EQ(store()->addDevice(&d), 1);
    // Changes the row with plain SQL, bypassing updateDevice(), so the cached record is not what
    // is being tested. The values are bound in the order of the question marks, the password first
    // and then the id.
    ASSERT_TRUE(store()->store().exec("UPDATE Devices SET Password=? WHERE ID=?", {"4ac0", d.ID}));
    ASSERT_TRUE(store()->loadDevices());
    // A password that cannot be deciphered does not cost the device its record: the record still
    // loads, with an empty password.
    EXPECT_STREQ(store()->getDevice(d.ID)->Password, "");
}

TEST_F(DeviceStoreFixture, UpdateWritesTheRowAndRefusesUnknownIds)
{
    Pelko_DeviceInfo d = device("cam", "127.0.0.5", "one");
    ASSERT_EQ(store()->addDevice(&d), 1);
    // Copied after addDevice(), so it carries the id that updateDevice() uses to find the row.
    Pelko_DeviceInfo edited = d;
    std::strcpy(edited.Name, "renamed");
    std::strcpy(edited.Password, "two");
    edited.LoginHandle = 77;
    edited.RefCount = 42; // not the caller's to set: a stored record always shows 1
    ASSERT_EQ(store()->updateDevice(edited), 1);
    // Called without its second argument, updateDevice() takes run-time fields such as LoginHandle
    // from the caller as well.
    EXPECT_EQ(store()->getDevice(d.ID)->LoginHandle, 77);
    EXPECT_EQ(store()->getDevice(d.ID)->RefCount, 1);

    Pelko_DeviceInfo unknown = d;
    unknown.ID = 999;
    // An unknown id answers 0 and is not turned into an insert. The null lookup here and the count
    // of 1 after the reload both confirm it.
    EXPECT_EQ(store()->updateDevice(unknown), 0);
    EXPECT_EQ(store()->getDevice(999), nullptr);

    // Reads the rows back in, so the new name and password below are shown to have reached the
    // file and not just the cache.
    ASSERT_TRUE(store()->loadDevices());
    EXPECT_STREQ(store()->getDevice(d.ID)->Name, "renamed");
    EXPECT_STREQ(store()->getDevice(d.ID)->Password, "two");
    EXPECT_EQ(store()->deviceCount(), 1);
}

TEST_F(DeviceStoreFixture, AHeldRecordStaysWholeWhenTheDeviceChangesOrGoes)
{
    Pelko_DeviceInfo d = device("cam", "127.0.0.5");
    ASSERT_EQ(store()->addDevice(&d), 1);
    // The record is taken before the changes. It is a snapshot: later writes must put a new record
    // in the store and leave this one alone.
    const CDeviceInfoManager::DeviceRecord held = store()->getDevice(d.ID);
    ASSERT_NE(held, nullptr);
    // An edit and a login write change the store's record, not the one a caller holds.
    Pelko_DeviceInfo edited = d;
    std::strcpy(edited.Name, "renamed");
    ASSERT_EQ(store()->updateDevice(edited), 1);
    // The callback edits the login fields in place. Its false does not make the call fail:
    // updateLoginFields() still answers true, and the handle 5 is found in the record below.
    ASSERT_TRUE(store()->updateLoginFields(d.ID, [](Pelko_DeviceInfo& fields) {
        fields.LoginHandle = 5;
        return false;
    }));
    ASSERT_TRUE(store()->setUpgradeHandle(d.ID, 6));
    EXPECT_STREQ(held->Name, "cam");
    EXPECT_EQ(held->LoginHandle, 0);
    EXPECT_EQ(held->UpgradeHandle, 0);
    // Changes become visible by asking again. The fresh record carries all three writes together,
    // so none of them undid an earlier one.
    const CDeviceInfoManager::DeviceRecord now = store()->getDevice(d.ID);
    EXPECT_STREQ(now->Name, "renamed");
    EXPECT_EQ(now->LoginHandle, 5);
    EXPECT_EQ(now->UpgradeHandle, 6);

    EXPECT_TRUE(store()->removeDevice(d.ID));
    EXPECT_EQ(store()->getDevice(d.ID), nullptr);
    // Still readable by the holder (ASan would object otherwise), with the run-time bytes a stored
    // record always showed.
    EXPECT_STREQ(held->Name, "cam");
    EXPECT_EQ(held->RefCount, 1);
    EXPECT_EQ(held->Removed, 0);
    RawDb raw(dbPath());
    EXPECT_TRUE(raw.column("SELECT ID FROM Devices").isEmpty());
    EXPECT_TRUE(store()->removeDevice(12345)); // unknown ids are fine
}

TEST_F(DeviceStoreFixture, LookupsByKeyNameAddressAndHandles)
{
    Pelko_DeviceInfo a = device("a", "127.0.0.2");
    std::strcpy(a.CloudID, "SN0001");
    std::strcpy(a.MAC, "00:11:22:33:44:55");
    // Handles set before addDevice() stay in the cached record although they have no column, which
    // is why the handle lookups below find them.
    a.LoginHandle = 5;
    a.UpgradeHandle = 9;
    Pelko_DeviceInfo b = device("b", "127.0.0.3");
    // Another vendor's connector hands out the same login handle.
    b.Vendor = 3;
    b.LoginHandle = 5;
    ASSERT_EQ(store()->addDevice(&a), 1);
    ASSERT_EQ(store()->addDevice(&b), 1);

    EXPECT_EQ(store()->getDeviceByName("b")->ID, b.ID);
    // Names are compared with case, so "B" does not match "b".
    EXPECT_EQ(store()->getDeviceByName("B"), nullptr);
    EXPECT_EQ(store()->getDeviceByAddress("127.0.0.2")->ID, a.ID);
    EXPECT_EQ(store()->getDeviceByCloudId("SN0001")->ID, a.ID);
    // A login handle is looked up together with the vendor. Handle 5 is held by both devices:
    // vendor 0 leads to a, vendor 3 to b, and vendor 1 finds nothing although the handle exists.
    EXPECT_EQ(store()->getDeviceByLoginHandle(0, 5)->ID, a.ID);
    EXPECT_EQ(store()->getDeviceByLoginHandle(3, 5)->ID, b.ID);
    EXPECT_EQ(store()->getDeviceByLoginHandle(1, 5), nullptr);
    Pelko_DeviceInfo copy{};
    // The copying form fills the caller's struct and reports success as a bool, so the caller need
    // not hold a record.
    EXPECT_TRUE(store()->copyDeviceByLoginHandle(3, 5, &copy));
    EXPECT_EQ(copy.ID, b.ID);
    EXPECT_FALSE(store()->copyDeviceByLoginHandle(2, 5, &copy));
    EXPECT_EQ(store()->getDeviceByUpgradeHandle(9)->ID, a.ID);
    // Positions count from 0 in id order: a is at 0, b at 1, and 2 is already past the end.
    EXPECT_EQ(store()->getDeviceAt(1)->ID, b.ID);
    EXPECT_EQ(store()->getDeviceAt(2), nullptr);
    EXPECT_EQ(store()->positionOf(b.ID), 1);
    // An unknown id gives -1 because 0 is a valid position.
    EXPECT_EQ(store()->positionOf(999), -1);

    // The key is the CloudID, an underscore and the MAC. "SN0001" with its underscore and the 17
    // characters of the MAC makes 24, and the 12 spaces of the last case bring it to 36, which is
    // not accepted.
    struct
    {
        QByteArray key;
        bool found;
    } keys[] = {
        {"SN0001_00:11:22:33:44:55", true},
        {"SN000100:11:22:33:44:55", false}, // no underscore
        {"SN0001_00:11:22:33:44:56", false},
        {"SN0001_00:11:22:33:44:55" + QByteArray(12, ' '), false}, // 36 characters
    };
    for (const auto& k : keys)
        EXPECT_EQ(store()->getDeviceByIdString(k.key) != nullptr, k.found) << k.key.constData();
}

TEST_F(DeviceStoreFixture, GroupsAddRemoveAndNameLookup)
{
    ASSERT_TRUE(store()->loadGroups());
    // The id of 0 is a placeholder. addGroup() replaces it with the id of the new row, and equal
    // names are allowed.
    Pelko_DeviceGroupInfo g1{0, "Yard"};
    Pelko_DeviceGroupInfo g2{0, "Yard"};
    Pelko_DeviceGroupInfo g3{0, "O'Hare"};
    ASSERT_EQ(store()->addGroup(&g1), 1);
    ASSERT_EQ(store()->addGroup(&g2), 1);
    ASSERT_EQ(store()->addGroup(&g3), 1);
    EXPECT_GT(g2.ID, g1.ID);
    EXPECT_EQ(store()->getGroupByName("Yard")->ID, g2.ID); // the higher id
    EXPECT_TRUE(store()->removeGroup(g1.ID));
    // Removing a group that is already gone answers false, whereas removeDevice() answers true for
    // an unknown id.
    EXPECT_FALSE(store()->removeGroup(g1.ID));
    EXPECT_TRUE(store()->renameGroup(g2.ID, "Gate"));
    ASSERT_TRUE(store()->loadGroups());
    // Three groups remain: the default one, g2 under its new name, and g3.
    EXPECT_EQ(store()->groupCount(), 3);
    EXPECT_STREQ(store()->getGroup(g2.ID)->Name, "Gate");
    EXPECT_STREQ(store()->getGroup(g3.ID)->Name, "O'Hare");
    Pelko_DeviceGroupInfo row{};
    // Reads the row from the database rather than the cache, into the caller's struct, and answers
    // 1 when it was found.
    EXPECT_EQ(store()->readGroupRow(g3.ID, &row), 1);
    EXPECT_STREQ(row.Name, "O'Hare");
}

TEST_F(DeviceStoreFixture, CursorWalksInIdOrderAndSurvivesRemoval)
{
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) {
        Pelko_DeviceInfo d =
            device(("d" + std::to_string(i)).c_str(), ("127.0.0." + std::to_string(20 + i)).c_str());
        ASSERT_EQ(store()->addDevice(&d), 1);
        ids.push_back(d.ID);
    }
    ASSERT_EQ(store()->getFirstDevice()->ID, ids[0]);
    // Leaves the cursor at ids[1], so ids[2] is the record due next when it is removed below. The
    // walk has to go on to ids[3] without stopping or starting over.
    ASSERT_EQ(store()->getNextDevice()->ID, ids[1]);
    store()->removeDevice(ids[2]); // the record under the cursor goes away
    ASSERT_EQ(store()->getNextDevice()->ID, ids[3]);
    EXPECT_EQ(store()->getNextDevice(), nullptr);
    // Asked a second time to show that the walk stays at its end and does not wrap round to the
    // first device.
    EXPECT_EQ(store()->getNextDevice(), nullptr);
}

TEST_F(DeviceStoreFixture, CloudAccountKeepsEverythingInMemory)
{
    // The random part makes the folder name new for this run. The later check that the folder does
    // not exist would mean nothing if an earlier run could have left one.
    const QString cloudDir =
        pelko::appDirectory() + "/data/cloudusers/nobody-" + QUuid::createUuid().toString(QUuid::Id128);
    pelko::setDataDirectory(cloudDir);
    pelko::setAccountKind(pelko::AccountCloud);
    // The old instance goes after the directory and the account kind are set, so the store built
    // by the next store() call starts under the new settings.
    CDeviceInfoManager::destroyInstance();
    EXPECT_EQ(store()->groupCount(), 1); // group 0 at once
    std::vector<int> ids;
    for (const char* name : {"a", "b", "c"}) {
        Pelko_DeviceInfo d = device(name, "");
        ASSERT_EQ(store()->addDevice(&d), 1);
        ids.push_back(d.ID);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(store()->removeDevice(2));
    // The next id is past the largest, so device 3 is not overwritten.
    Pelko_DeviceInfo d = device("d", "");
    // Devices 1 and 3 remain at this point. Numbering by count would give 2 + 1 = 3 and hit device
    // 3, while the largest id plus one gives 4.
    ASSERT_EQ(store()->addDevice(&d), 1);
    EXPECT_EQ(d.ID, 4);
    EXPECT_STREQ(store()->getDevice(3)->Name, "c");
    Pelko_DeviceGroupInfo g{0, "g"};
    ASSERT_EQ(store()->addGroup(&g), 1);
    // Groups are numbered apart from devices. Id 0 belongs to the default group, so the first one
    // added gets 1.
    EXPECT_EQ(g.ID, 1);
    EXPECT_FALSE(QFileInfo::exists(cloudDir));
    // Device 1 is in the cache, but readDeviceRow() asks the database, and a cloud account has
    // none.
    EXPECT_EQ(store()->readDeviceRow(1, &d), 0);
}

TEST_F(DeviceStoreFixture, NoDataDirectoryMeansNoFile)
{
    // Lists the .db files anywhere below the application directory. Comparing the lists from
    // before and after catches a file created under an unexpected name or folder.
    const auto databaseFiles = [] {
        QStringList found;
        QDirIterator it(pelko::appDirectory(), {"*.db"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    pelko::setDataDirectory(QString());
    CDeviceInfoManager::destroyInstance();
    // Taken once the old instance is gone and before store() builds a new one, so a file made by
    // the new store would appear as a difference.
    const QStringList before = databaseFiles();
    Pelko_DeviceInfo d = device("cam", "127.0.0.5");
    EXPECT_EQ(store()->addDevice(&d), 0);
    EXPECT_FALSE(store()->loadDevices());
    EXPECT_EQ(store()->deviceCount(), 0);
    // An empty directory joined with "/devices.db" would name a file in the root of the file
    // system. The next line covers a path relative to the working directory.
    EXPECT_FALSE(QFileInfo::exists("/devices.db"));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/devices.db"));
    EXPECT_EQ(databaseFiles(), before);
    EXPECT_TRUE(StoreEvents::take().empty()); // not an open failure: nothing was opened
}

TEST_F(DeviceStoreFixture, OpenFailureRaisesTextEventOnce)
{
    // SQLite creates a missing file but not missing folders, so opening a database at this path
    // fails.
    pelko::setDataDirectory(m_userDir + "/missing/deeper");
    CDeviceInfoManager::destroyInstance();
    store();
    Pelko_DeviceInfo d = device("cam", "127.0.0.5");
    EXPECT_EQ(store()->addDevice(&d), 0);
    const std::vector<StoreEvent> events = StoreEvents::take();
    // Both store() and addDevice() need the database, but the failure to open is reported once.
    // The second event is about the lost device, not about another failed open.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, PELKO_EVENT_KIND_TEXT);
    EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_DATABASE_ERROR);
    EXPECT_FALSE(events[0].text.empty());
    // The add it lost is told as well, as one the folder does not say why it was not kept.
    EXPECT_EQ(events[1].kind, PELKO_EVENT_KIND_TEXT);
    EXPECT_EQ(events[1].code, PELKO_EVENT_TEXT_STORE_NOT_SAVED);
    EXPECT_EQ(events[1].p1, 0);
    EXPECT_EQ(events[1].text, "devices");
    // The store does not create the missing folders itself.
    EXPECT_FALSE(QFileInfo::exists(m_userDir + "/missing"));
}

TEST_F(DeviceStoreFixture, FollowsTheDataDirectoryOfANewLogin)
{
    Pelko_DeviceInfo d = device("first user's", "127.0.0.5");
    ASSERT_EQ(store()->addDevice(&d), 1);
    const QString other = m_userDir + "-other";
    // The folder has to exist before the switch, since the store does not make it.
    ASSERT_TRUE(QDir().mkpath(other));
    pelko::setDataDirectory(other);
    // There is no destroyInstance() here: the load must notice by itself that the data directory
    // changed, drop the first user's records and open the other file.
    ASSERT_TRUE(store()->loadDevices());
    EXPECT_EQ(store()->deviceCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(other + "/devices.db"));
    // dbPath() is still the first user's file, and its row must have survived the switch.
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT Name FROM Devices"), QStringList{"first user's"});
}

TEST_F(DeviceStoreFixture, EachThreadUsesItsOwnConnection)
{
    // Gives the main thread its own connection before the workers start. That is the one expected
    // to remain at the end.
    store()->loadGroups();
    std::vector<std::thread> threads;
    std::atomic<int> added{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // workers only count successes, and the checks are made on the main thread.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                Pelko_DeviceInfo d = device(("t" + std::to_string(t) + "-" + std::to_string(i)).c_str(), "");
                if (store()->addDevice(&d) == 1)
                    ++added;
            }
        });
    }
    // Joining comes before the look at the connection names, because a worker's connection goes
    // away as its thread ends.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(added.load(), 20);
    // Each worker removed its connection as it ended; the main thread's own stays.
    QStringList open;
    // The prefix picks out the device store's connections. Those of RawDb start with "raw-" and
    // are not counted.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (name.startsWith("devices#"))
            open << name;
    }
    EXPECT_EQ(open.size(), 1) << open.join(' ').toStdString();
    ASSERT_TRUE(store()->loadDevices());
    // Four threads with five devices each make 20, now read back from the file.
    EXPECT_EQ(store()->deviceCount(), 20);
}

TEST_F(DeviceStoreFixture, ThousandRowsInOneTransaction)
{
    {
        // While the transaction is open the adds are not committed one at a time. The block ends
        // it before the file is read from outside.
        CStoreBase::Transaction batch(store()->store());
        ASSERT_TRUE(batch.active());
        for (int i = 0; i < 1000; ++i) {
            Pelko_DeviceInfo d = device(("dev" + std::to_string(i)).c_str(), "");
            ASSERT_EQ(store()->addDevice(&d), 1);
        }
        ASSERT_TRUE(batch.commit());
    }
    RawDb raw(dbPath());
    // RawDb is a second connection and sees committed rows only, so this count proves the commit.
    EXPECT_EQ(raw.column("SELECT COUNT(*) FROM Devices"), QStringList{"1000"});
    EXPECT_EQ(store()->deviceCount(), 1000);
}

TEST_F(DeviceStoreFixture, RolledBackBatchLeavesNoRows)
{
    {
        // Its destructor rolls back when commit() was not called, so leaving the block undoes the
        // insert even though addDevice() answered 1.
        CStoreBase::Transaction batch(store()->store());
        Pelko_DeviceInfo d = device("dropped", "");
        ASSERT_EQ(store()->addDevice(&d), 1);
    } // no commit
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT COUNT(*) FROM Devices"), QStringList{"0"});
}

TEST_F(DeviceStoreFixture, EditFromAnOlderCopyKeepsWhatALoginWrote)
{
    Pelko_DeviceInfo d = device("cam", "127.0.0.5");
    ASSERT_EQ(store()->addDevice(&d), 1);
    // A copy of the struct, not a held record, because the test edits it. Its LoginHandle is still
    // 0.
    Pelko_DeviceInfo older = *store()->getDevice(d.ID);
    // A login finishes meanwhile.
    Pelko_DeviceInfo login = older;
    login.LoginHandle = 9;
    login.LoginResult = 1;
    login.AnalogChan = 16;
    ASSERT_EQ(store()->updateDevice(login), 1);
    // The edit made from the older copy changes the name only.
    std::strcpy(older.Name, "renamed");
    // With true, the store keeps its own login results (LoginHandle, LoginResult, AnalogChan) and
    // takes the rest from the caller. Otherwise the outdated copy would put the handle back from 9
    // to 0.
    ASSERT_EQ(store()->updateDevice(older, true), 1);
    const CDeviceInfoManager::DeviceRecord now = store()->getDevice(d.ID);
    EXPECT_STREQ(now->Name, "renamed");
    EXPECT_EQ(now->LoginHandle, 9);
    EXPECT_EQ(now->LoginResult, 1);
    EXPECT_EQ(now->AnalogChan, 16);
    // Without the flag the whole record is taken, as the login module writes it.
    ASSERT_EQ(store()->updateDevice(older), 1);
    // The 0 comes from the older copy, which was taken before the login.
    EXPECT_EQ(store()->getDevice(d.ID)->LoginHandle, 0);
}
