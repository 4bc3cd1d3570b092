// Client users and login against stored data and arguments they cannot use: undecipherable
// passwords, texts longer than their fields, the built-in administrator, hostile per-user files,
// and the modes of the users' files.
#include "test_login_fixture.h"

#include "core/base/WriteLogThread.h"
#include "core/stores/XmlAlarmLink.h"
#include "core/stores/XmlBackup.h"
#include "platform/xmlguard/XmlGuard.h"
#include "tests/support/HostileXml.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <tuple>

namespace pelko::test {
namespace {

// Feeds the login and the user calls with stored rows, arguments and files they have to turn down,
// and checks the return code, the error log and the state left behind. A typical test adds its
// users while nobody is logged in, changes users.db or a user's directory from outside, restarts
// the users store or logs in, and then looks at the result. The users store, the alarm links and
// the backup settings are shared by the whole process, and a login fills the latter two on a
// worker, so tests wait for the reload and take the store's mutex before reading.
class LoginRefusalTest : public LoginFixture
{
protected:
    static QString usersDb() { return CUserInfoManager::directory() + QStringLiteral("/users.db"); }

    // Runs one statement on users.db through a connection of the test's own, as another program
    // (or a damaged disk) would change the file.
    static bool rawUsersSql(const QString& sql, const QVariantList& values = {})
    {
        // Stays false when the file does not open or the statement fails. A statement that matches
        // no row still counts as success.
        bool ok = false;
        {
            // A connection name of its own keeps this apart from the store's connection. The block
            // destroys the query and the connection object before removeDatabase, as Qt requires.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw-users"));
            db.setDatabaseName(usersDb());
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(sql);
                for (const QVariant& v : values)
                    q.addBindValue(v);
                ok = q.exec();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw-users"));
        return ok;
    }

    // The users store as at the next start of the program.
    static void restartUsersStore()
    {
        // Called after a raw change, so that what follows is judged by the rows in the file and
        // not by anything still held in memory.
        CUserInfoManager::destroyInstance();
        CUserInfoManager::instance();
    }

    static bool errorLogHas(const QString& line)
    {
        // Polls, because the line may reach the file after the call that caused it has returned.
        // The file is opened afresh on each try, and part of a line is enough for a match.
        return waitUntil([&] {
            QFile log(CWriteLogThread::instance()->fileName());
            return log.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(log.readAll()).contains(line);
        });
    }

    static std::string loginUserName()
    {
        // Zeroed first and the return value ignored: when the call fills in nothing, the name
        // reads as empty, which the tests take as "nobody logged in".
        Pelko_UserInfo user{};
        Pelko_Client_GetLoginedUser(&user);
        return user.Name;
    }

    static int modeOf(const QString& path)
    {
        // The mask keeps the permission bits together with setuid, setgid and sticky, and drops
        // the file type, so a private directory compares as plain 0700. A missing path gives -1,
        // which equals no expected mode.
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return -1;
        return int(info.st_mode & 07777);
    }
};

TEST_F(LoginRefusalTest, AStoredPasswordThatCannotBeDecipheredMatchesNothing)
{
    CUserInfoManager::instance();
    // NULL and empty are separate rows because a null QString is bound as SQL NULL, while one
    // built from "" is an empty text. "Half a block" is 18 digits, one block of 16 and 2 more. The
    // last row is proper hex in whole blocks (256 / 16 = 16), so its length is what sets it apart.
    const struct
    {
        const char* what;
        QVariant stored;
    } cases[] = {
        {"NULL", QVariant(QMetaType::fromType<QString>())},
        {"empty", QString(QLatin1String(""))},
        {"not hex", QStringLiteral("not a cipher text")},
        {"lower-case hex", QStringLiteral("0123456789abcdef")},
        {"half a block", QStringLiteral("0123456789ABCDEF01")},
        {"longer than any stored password", QString(256, QLatin1Char('A'))},
    };
    for (const auto& c : cases) {
        ASSERT_GT(Pelko_Client_AddUser("victim", "secret", 0xFFFF), 0) << c.what;
        ASSERT_TRUE(
            rawUsersSql(QStringLiteral("UPDATE Users SET Password=? WHERE Name='victim'"), {c.stored}))
            << c.what;
        restartUsersStore();
        // The empty password is tried as well as the right one: if a failed decipherment were
        // taken as an empty text, "" would match it. The answer is -7 and not -8, as the name
        // itself is found.
        EXPECT_EQ(Pelko_Client_UserLogin("victim", "", 0, nullptr), -7) << c.what;
        EXPECT_EQ(Pelko_Client_UserLogin("victim", "secret", 0, nullptr), -7) << c.what;
        EXPECT_EQ(loginUserName(), "") << c.what;
        // A new password makes the account usable again.
        ASSERT_EQ(Pelko_Client_EditUser("victim", "victim", "fresh", 0xFFFF), 1) << c.what;
        // Asks the store directly instead of logging in. Nobody is logged in at the end of a row,
        // which is why the next row may still add and edit users.
        EXPECT_EQ(CUserInfoManager::instance()->checkUser("victim", "fresh"), 1) << c.what;
        // Frees the name, which the next row adds again.
        ASSERT_EQ(Pelko_Client_RemoveUser("victim"), 1) << c.what;
    }
    // Seven refused attempts or twelve, a login that fails must not start a reload.
    EXPECT_EQ(reloadsSinceSetUp(), 0);
}

TEST_F(LoginRefusalTest, NamesAndPasswordsAreStoredWholeOrRefused)
{
    // The two sides of the limit: 63 bytes is the longest text accepted, 64 the shortest refused.
    // The password rows below go around the same edge.
    const std::string name63(63, 'n');
    const std::string name64(64, 'n');
    const struct
    {
        std::string name;
        std::string password;
        int expected; // of AddUser: 1 stored, -1 refused
    } cases[] = {
        {"p32", std::string(32, 'p'), 1},
        {"p33", std::string(33, 'p'), 1}, // read back as 32 bytes before
        {"p40", std::string(40, 'p'), 1},
        {"p63", std::string(63, 'p'), 1},
        {"p64", std::string(64, 'p'), -1},
        {"p200", std::string(200, 'p'), -1},
        {name63, "pw", 1},
        {name64, "pw", -1},
    };
    for (const auto& c : cases) {
        // Success is any positive number, so it is folded to 1 before it is compared with the
        // table; a refusal is compared as it is.
        const int added = Pelko_Client_AddUser(c.name.c_str(), c.password.c_str(), 1);
        EXPECT_EQ(added > 0 ? 1 : added, c.expected) << c.name.size() << "/" << c.password.size();
    }
    // Makes the logins below depend on what was written to the database, where a shortened text
    // would show.
    restartUsersStore();
    for (const auto& c : cases) {
        // A refused user is unknown (-8), not present with another password (-7), so the refusal
        // left no row behind. It also shows that the 64-byte name is not cut to 63 bytes and taken
        // for the user stored just before it.
        const int login = Pelko_Client_UserLogin(c.name.c_str(), c.password.c_str(), 0, nullptr);
        EXPECT_EQ(login, c.expected == 1 ? 1 : -8) << c.name.size() << "/" << c.password.size();
    }
    EXPECT_TRUE(
        errorLogHas(QStringLiteral("Pelko_Client_AddUser failed, the password is longer than 63 bytes")));
    EXPECT_TRUE(errorLogHas(QStringLiteral("Pelko_Client_AddUser failed, the name is longer than 63 bytes")));

    // An edit to texts that do not fit leaves the user as it was (edits are an administrator's).
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    // One edit has a good name and a password that is too long, the next the reverse, so each
    // limit is met on its own.
    EXPECT_EQ(Pelko_Client_EditUser("p32", "p32", std::string(64, 'q').c_str(), 1), -1);
    EXPECT_EQ(Pelko_Client_EditUser("p32", name64.c_str(), "pw", 1), -1);
    EXPECT_TRUE(
        errorLogHas(QStringLiteral("Pelko_Client_EditUser failed, the password is longer than 63 bytes")));
    // The old password of 32 bytes still matches under the old name, so neither edit was carried
    // out in part.
    EXPECT_EQ(CUserInfoManager::instance()->checkUser("p32", QByteArray(32, 'p')), 1);
}

TEST_F(LoginRefusalTest, TheAdministratorAndTheLoggedInUserStay)
{
    ASSERT_GT(Pelko_Client_AddUser("op", "op", 0xFFFF), 0);
    ASSERT_GT(Pelko_Client_AddUser("eve", "eve", 1), 0);
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    // The rows run in order and depend on it: eve is removed by the second, which makes her an
    // unknown name (-8) for the third.
    const struct
    {
        const char* name;
        int expected;
    } cases[] = {
        {"admin", 0}, // the built-in administrator, logged in too
        {"eve", 1},
        {"eve", -8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pelko_Client_RemoveUser(c.name), c.expected) << c.name;
    EXPECT_EQ(Pelko_Client_CheckUserExist("admin"), 1);
    EXPECT_TRUE(errorLogHas(QStringLiteral("Pelko_Client_RemoveUser failed, the built-in administrator")));
    // op was added with the rights 0xFFFF and can still be removed; full rights do not give the
    // protection the built-in account has.
    EXPECT_EQ(Pelko_Client_RemoveUser("op"), 1);
}

TEST_F(LoginRefusalTest, OnlyAnAdministratorChangesTheAccounts)
{
    // op gets the same rights value the administrator has and is refused all the same, so the
    // rights alone do not make an administrator. Both users are added before the login, while that
    // is still open to the caller.
    ASSERT_GT(Pelko_Client_AddUser("op", "op", 0xFFFF), 0);
    ASSERT_GT(Pelko_Client_AddUser("eve", "eve", 1), 0);
    ASSERT_EQ(Pelko_Client_UserLogin("op", "op", 0, nullptr), 1);
    const struct
    {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"add", [] { return Pelko_Client_AddUser("mallory", "m", 0xFFFF); }},
        {"edit another", [] { return Pelko_Client_EditUser("eve", "eve", "new", 0xFFFF); }},
        {"edit oneself", [] { return Pelko_Client_EditUser("op", "op", "new", 0xFFFF); }},
        {"rename the administrator", [] { return Pelko_Client_EditUser("admin", "root", "", 1); }},
        {"remove another", [] { return Pelko_Client_RemoveUser("eve"); }},
        {"remove an unknown name", [] { return Pelko_Client_RemoveUser("nobody"); }},
    };
    // The unknown name gives -15 as well, not -8: the caller is checked before the name is looked
    // up.
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), -15) << c.what;
    // Arguments are still checked first.
    EXPECT_EQ(Pelko_Client_AddUser(nullptr, "x", 1), -1);
    // A null name gives -1 even for op, so this check comes before the one that answers -15.
    EXPECT_EQ(Pelko_Client_RemoveUser(nullptr), -1);
    EXPECT_TRUE(
        errorLogHas(QStringLiteral("Pelko_Client_AddUser failed, the logged-in user is no administrator")));
    EXPECT_TRUE(errorLogHas(
        QStringLiteral("Pelko_Client_RemoveUser failed, the logged-in user is no administrator")));

    // Nothing changed.
    EXPECT_EQ(CUserInfoManager::instance()->userCount(), 3);
    EXPECT_EQ(Pelko_Client_CheckUserExist("mallory"), 0);
    EXPECT_EQ(Pelko_Client_CheckUserExist("admin"), 1);
    // Both edits asked for the password "new", so a match with the old ones shows that nothing was
    // written.
    EXPECT_EQ(CUserInfoManager::instance()->checkUser("eve", "eve"), 1);
    EXPECT_EQ(CUserInfoManager::instance()->checkUser("op", "op"), 1);

    // The administrator logged in again: the same calls go through.
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    EXPECT_EQ(Pelko_Client_EditUser("eve", "eve", "new", 1), 1);
    EXPECT_EQ(Pelko_Client_RemoveUser("op"), 1);
    EXPECT_GT(Pelko_Client_AddUser("mallory", "m", 1), 0);
}

TEST_F(LoginRefusalTest, AUsersTableWithoutAdministratorGetsItBackAtStart)
{
    CUserInfoManager::instance();
    ASSERT_GT(Pelko_Client_AddUser("op", "op", 1), 0);
    // Removed behind the library's back (an older version allowed it through the export).
    ASSERT_TRUE(rawUsersSql(QStringLiteral("DELETE FROM Users WHERE Type=0")));
    // The missing administrator is put back when the store is created again, with the password
    // "plume", type 0 and full rights, as on a first run.
    restartUsersStore();
    EXPECT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    Pelko_UserInfo user{};
    ASSERT_EQ(Pelko_Client_GetLoginedUser(&user), 1);
    EXPECT_EQ(user.Type, 0);
    EXPECT_EQ(user.Right, 65535);
    // The other users are kept, and a restart adds no second administrator.
    restartUsersStore();
    // The administrator and op. Counted after one more restart, so a start that added an
    // administrator without looking for one would give 3.
    EXPECT_EQ(CUserInfoManager::instance()->userCount(), 2);
    EXPECT_EQ(Pelko_Client_UserLogin("op", "op", 0, nullptr), 1);
}

TEST_F(LoginRefusalTest, AHostileAlarmLinkFileDoesNotStopTheLogin)
{
    // Each row is another user's data directory, holding the file (or what stands in its place).
    const QByteArray deep = QByteArray("<AlarmLink>") + QByteArray("<a>").repeated(60000);
    // The deep file opens 60000 nested elements and closes none, in about 180 KB, so it is the
    // depth that is unusual and not the size. The fifo has no writer: an ordinary open for reading
    // would block on it, and the reload would never finish.
    const struct
    {
        const char* user;
        std::function<bool(const QString& path)> make;
    } cases[] = {
        {"deep",
         [&](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.write(deep) == deep.size();
         }},
        {"directory", [](const QString& path) { return QDir().mkpath(path); }},
        {"huge",
         [](const QString& path) {
             // One byte above the limit. Resizing extends the file without a buffer of that size
             // having to be written.
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.resize(CXmlAlarmLinkManager::kMaxFileBytes + 1);
         }},
        {"fifo",
         [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    };
    // Added before anyone logs in: adding users is an administrator's.
    for (const auto& c : cases)
        ASSERT_GT(Pelko_Client_AddUser(c.user, "pw", 1), 0) << c.user;
    int logins = 0;
    // The file has to be in place before the login, as the reload that follows is what reads it.
    for (const auto& c : cases) {
        const QString dir = appDir() + QStringLiteral("/data/users/") + QLatin1String(c.user);
        ASSERT_TRUE(QDir().mkpath(dir)) << c.user;
        ASSERT_TRUE(c.make(dir + QStringLiteral("/alarmlink.xml"))) << c.user;
        ASSERT_EQ(Pelko_Client_UserLogin(c.user, "pw", 0, nullptr), 1) << c.user;
        // waitForReloads counts from SetUp, not from the last call, so the number grows with the
        // rows: the third login waits for 3.
        EXPECT_TRUE(waitForReloads(++logins)) << c.user;
        // The reload fills the store on another thread. The lock ends with the row, before the
        // next login needs the store.
        QMutexLocker lock(&alarmLinkStore().mutex);
        EXPECT_EQ(alarmLinkStore().links.deviceCount(), 0u) << c.user;
    }
}

TEST_F(LoginRefusalTest, HostileBackupFilesDoNotStopTheLogin)
{
    // Each row is another user's data directory: backup.xml and backupPeriod.xml are the case's
    // file (or what stands in its place), beside an alarm linkage file that reads well.
    const QByteArray goodBackup = "<BackupManager><Maininfo Name=\"nightly\"><Disk Diskid=\"2\"/></Maininfo>"
                                  "</BackupManager>";
    const QByteArray goodPeriods =
        "<BackupManager><Weeks><Week WeekNo=\"3\"><Period Status=\"1\"/></Week></Weeks></BackupManager>";
    // Both lists are built by the same helper but around different good texts and size limits, as
    // the two files are read with limits of their own.
    const auto backupCases = hostileXmlCases(goodBackup, xmlguard::kLargeFileBytes);
    const auto periodCases = hostileXmlCases(goodPeriods, xmlguard::kSmallFileBytes);
    // The loop below uses one index for both lists.
    ASSERT_EQ(backupCases.size(), periodCases.size());
    // A week of 3.5 MB of periods, as a user's file might grow.
    QByteArray manyPeriods = "<BackupManager><Weeks><Week WeekNo=\"1\">";
    // Stops at the first size of at least 3500 * 1024 = 3584000 bytes. The text is well formed, so
    // the row is about size alone.
    while (manyPeriods.size() < 3500 * 1024)
        manyPeriods += "<Period Status=\"1\" StartTime=\"0\" EndTime=\"86399\"/>";
    manyPeriods += "</Week></Weeks></BackupManager>";

    // Describes a path well enough to notice a change. Contents are read for regular files alone;
    // opening a fifo here would block the test itself.
    const auto fileState = [](const QString& path) {
        const QFileInfo info(path);
        QFile file(path);
        const QByteArray bytes =
            info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return std::make_tuple(info.isDir(), info.isFile(), bytes);
    };
    // Added before anyone logs in: adding users is an administrator's.
    for (size_t n = 0; n <= backupCases.size(); ++n)
        ASSERT_GT(Pelko_Client_AddUser(("hostile" + QByteArray::number(int(n))).constData(), "pw", 1), 0);
    int logins = 0;
    // Goes one step past the last case: with n equal to the number of cases the row is the big
    // week, and the lists must not be indexed, hence the bigWeek test ahead of each access.
    for (size_t n = 0; n <= backupCases.size(); ++n) {
        const bool bigWeek = n == backupCases.size();
        const char* what = bigWeek ? "3.5 MB of periods" : backupCases[n].what;
        SCOPED_TRACE(what);
        const QByteArray user = "hostile" + QByteArray::number(int(n));
        const QString dir = appDir() + QStringLiteral("/data/users/") + QString::fromLatin1(user);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString backup = dir + QStringLiteral("/backup.xml");
        const QString periods = dir + QStringLiteral("/backupPeriod.xml");
        // Three flags, since "not refused" does not mean "has content": the big week's backup.xml
        // is an empty but valid element, so it is neither refused nor expected to yield a name.
        const bool backupRefused = !bigWeek && backupCases[n].refused;
        const bool periodsRefused = bigWeek || periodCases[n].refused;
        const bool backupRead = !bigWeek && !backupRefused;
        ASSERT_TRUE(bigWeek ? writeXmlBytes(backup, "<BackupManager/>") : backupCases[n].make(backup));
        ASSERT_TRUE(bigWeek ? writeXmlBytes(periods, manyPeriods) : periodCases[n].make(periods));
        // Saved next to the two files, so that the row also shows a refused neighbour does not
        // keep the alarm links from loading.
        CXmlAlarmLinkManager links;
        links.addDevice(4, 1, 0);
        ASSERT_EQ(links.save((dir + QStringLiteral("/alarmlink.xml")).toLocal8Bit().constData()), 0);
        // Taken before the login, because the reload is what might touch the files.
        const auto backupBefore = fileState(backup);
        const auto periodsBefore = fileState(periods);

        ASSERT_EQ(Pelko_Client_UserLogin(user.constData(), "pw", 0, nullptr), 1);
        ASSERT_TRUE(waitForReloads(++logins)) << "the login event comes quickly";
        {
            QMutexLocker lock(&alarmLinkStore().mutex);
            EXPECT_TRUE(alarmLinkStore().links.contains(4, 1, 0));
        }
        {
            BackupSettingsStore& store = backupSettingsStore();
            QMutexLocker lock(&store.mutex);
            // The store is the same for all rows, so a refused file must leave it blank; a
            // "nightly" kept from an earlier user would fail here.
            EXPECT_STREQ(store.backup->Name, backupRead ? "nightly" : "");
            EXPECT_EQ(store.backup->diskCount(), backupRead ? 1u : 0u);
            // Week 3 comes from the good text. The big week uses number 1, but as its file is
            // refused the store has to be empty in that row too.
            EXPECT_EQ(store.periods->findWeek(3) != nullptr, !periodsRefused);
            EXPECT_EQ(store.periods->weeks().empty(), periodsRefused);
        }
        // The files are left as they were, and each refused one is reported once.
        EXPECT_EQ(fileState(backup), backupBefore);
        EXPECT_EQ(fileState(periods), periodsBefore);
        for (const auto& [path, refused] :
             {std::make_pair(backup, backupRefused), std::make_pair(periods, periodsRefused)}) {
            // The path holds the user's name, so lines logged for earlier rows do not disturb the
            // count of 1.
            const QString line = QStringLiteral("XML file %1 not read").arg(path);
            if (!refused)
                continue;
            ASSERT_TRUE(errorLogHas(line));
            QFile log(CWriteLogThread::instance()->fileName());
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromLocal8Bit(log.readAll()).count(line), 1);
        }
    }
}

TEST_F(LoginRefusalTest, UsersFilesAreTheirOwnersAloneWhateverTheUmask)
{
    // With a umask of 0 the modes found are the ones the library itself asked for; a strict umask
    // in the environment could otherwise hide a mode that is too open. The umask belongs to the
    // whole process, so it also covers files the reload worker creates, and it is put back once
    // the last file is written.
    const mode_t previous = ::umask(0);
    ASSERT_GT(Pelko_Client_AddUser("private", "pw", 0xFFFF), 0);
    ASSERT_EQ(Pelko_Client_UserLogin("private", "pw", 0, nullptr), 1);
    ASSERT_TRUE(waitForReloads(1));
    // Setting a path writes the user's config.ini.
    ASSERT_EQ(Pelko_Client_SetCapturePath((appDir() + QStringLiteral("/shots")).toLocal8Bit().constData()),
              1);
    CXmlAlarmLinkManager links;
    const QString user = appDir() + QStringLiteral("/data/users/private");
    ASSERT_EQ(links.save((user + QStringLiteral("/alarmlink.xml")).toLocal8Bit().constData()), 0);
    ::umask(previous);

    // Directories need the execute bit to be entered, hence 0700 against 0600 for files. A file
    // that was never created fails its row as well, since modeOf then gives -1.
    const struct
    {
        QString path;
        int mode;
    } cases[] = {
        {appDir() + QStringLiteral("/data"), 0700},
        {appDir() + QStringLiteral("/data/users"), 0700},
        {user, 0700},
        {usersDb(), 0600},
        {user + QStringLiteral("/devices.db"), 0600},
        {user + QStringLiteral("/config.ini"), 0600},
        {user + QStringLiteral("/alarmlink.xml"), 0600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modeOf(c.path), c.mode) << c.path.toStdString();
}

} // namespace
} // namespace pelko::test
