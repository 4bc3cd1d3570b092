// The client login as a program sees it: pelkoctl drives the shared library in a process of its
// own, on a fresh application directory per test.
#include "tests/core/api/PelkoctlRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Drives the client library through pelkoctl scripts and judges the outcome from two sides: the
// lines the tool prints, and the files it leaves in the test's temporary directory. Scripts run by
// one test share that directory, so a second run sees what the first one stored, while another
// test starts on an empty one. SetUp has to find the executable before a script can run; without
// it the test is skipped.
class PelkoctlLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pelkoctl = pelkoctltest::pelkoctlPath();
        if (!QFileInfo(m_pelkoctl).isExecutable())
            GTEST_SKIP() << "pelkoctl is not built next to this test";
        ASSERT_TRUE(m_appDir.isValid());
    }

    // Runs one script; the output lines, events included.
    QStringList run(const QString& script, const QString& world = {})
    {
        return pelkoctltest::runPelkoctl(m_appDir.path(), world, script);
    }

    // Keeps the order of the remaining lines. With the event lines gone, the answers can be
    // compared with the script as one exact list.
    static QStringList without(const QStringList& lines, const QString& prefix)
    {
        QStringList out;
        for (const QString& line : lines) {
            if (!line.startsWith(prefix))
                out << line;
        }
        return out;
    }

    // Lists everything below a directory of the application directory, hidden entries included, as
    // paths relative to it: root.size() + 1 also cuts the slash, which leaves "users/users.db". A
    // directory that does not exist gives an empty list. Sorted, since QDirIterator promises no
    // order.
    QStringList filesUnder(const QString& relative) const
    {
        QStringList entries;
        const QString root = m_appDir.path() + QLatin1Char('/') + relative;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next().mid(root.size() + 1);
        entries.sort();
        return entries;
    }

    QString m_pelkoctl;
    QTemporaryDir m_appDir;
};

TEST_F(PelkoctlLoginTest, LocalLoginResultsAndTheFirstRunDatabase)
{
    // The answers follow the script: -7 is a wrong password, -8 an unknown name, -38 a name
    // already taken, -1 a name that leaves the users' directory. Logging in again as the same user
    // succeeds but reloads nothing, so the second waitev is meant to time out.
    const QStringList lines = run(QStringLiteral(
        "init; userlogin admin plume 0; waitev 3 21 5000; userlogin admin wrong 0; userlogin nobody plume 0; "
        "userlogin admin plume 0; waitev 3 21 500; adduser admin x 1; adduser ../evil x 1; "
        "userlogin ../evil x 0; uninit"));
    EXPECT_EQ(without(lines, QStringLiteral("EV ")),
              (QStringList{"RET init 0", "RET userlogin 1", "WAIT ok", "RET userlogin -7", "RET userlogin -8",
                           "RET userlogin 1", "WAIT timeout", "RET adduser -38", "RET adduser -1",
                           "RET userlogin -1", "RET uninit 0"}));
    // Counted over the whole output, so a second reload that came after the 500 ms wait would show
    // as well.
    EXPECT_EQ(lines.filter(QStringLiteral("EV 3 21 -1 -1 -1")).size(), 1);

    // Nothing but the administrator's own directory and the users database.
    const QStringList data = filesUnder(QStringLiteral("data"));
    EXPECT_TRUE(data.contains(QStringLiteral("users/users.db")));
    for (const QString& entry : data)
        EXPECT_TRUE(entry == QStringLiteral("users") || entry == QStringLiteral("users/users.db") ||
                    entry.startsWith(QStringLiteral("users/admin")))
            << entry.toStdString();
    // Where "../evil" would have ended up: data/evil when taken from data/users, evil when taken
    // from data.
    EXPECT_FALSE(QFileInfo::exists(m_appDir.path() + QStringLiteral("/evil")));
    EXPECT_FALSE(QFileInfo::exists(m_appDir.path() + QStringLiteral("/data/evil")));

    int rows = 0;
    {
        // The inner block ends the life of the query and the connection object before
        // removeDatabase, which Qt requires.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pelkoctl-users"));
        db.setDatabaseName(m_appDir.path() + QStringLiteral("/data/users/users.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select Name,Type,Right,Password from Users")));
        while (q.next()) {
            ++rows;
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("admin"));
            EXPECT_EQ(q.value(1).toInt(), 0);
            EXPECT_EQ(q.value(2).toInt(), 65535);
            const QString stored = q.value(3).toString();
            EXPECT_NE(stored, QStringLiteral("plume"));
            // Needed beside the block check, because a length of 0 passes size % 16 == 0 too.
            EXPECT_FALSE(stored.isEmpty());
            EXPECT_EQ(stored.size() % 16, 0); // whole cipher blocks as hex
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pelkoctl-users"));
    // The checks in the loop say nothing about an empty table; this one demands exactly the
    // administrator's row.
    EXPECT_EQ(rows, 1);
}

TEST_F(PelkoctlLoginTest, RecordSettingsSurviveARestart)
{
    // The event is awaited before the settings are written, so that the reload started by the
    // login is over by then.
    const QStringList first = run(QStringLiteral("init; userlogin admin plume 0; waitev 3 21 5000; "
                                                 "setrecordsettings 100 15 1 /rec/d1 /rec/d2; uninit"));
    EXPECT_TRUE(first.contains(QStringLiteral("RET setrecordsettings 1")));
    const QStringList second =
        run(QStringLiteral("init; userlogin admin plume 0; waitev 3 21 5000; getrecordsettings; uninit"));
    // The paths come back with a slash at the end: /rec/d1 is stored as /rec/d1/.
    EXPECT_TRUE(second.contains(
        QStringLiteral("RECORDSETTINGS leavespace=100 packagetime=15 iscover=1 disks=/rec/d1/,/rec/d2/")))
        << second.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(m_appDir.path() + QStringLiteral("/data/users/admin/config.ini")));
}

TEST_F(PelkoctlLoginTest, CloudAccountDevicesStayInMemory)
{
    // Beside data, not in it, so the listing of data below does not contain it.
    const QString world = m_appDir.path() + QStringLiteral("/world.json");
    {
        QFile file(world);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"devices": [
            {"id": 1, "name": "Porch", "cloudSerial": "SN0001"},
            {"id": 2, "name": "Garage", "cloudSerial": "SN0002"},
            {"id": 3, "name": "Gate", "cloudSerial": "SN0003"}],
          "cloudAccounts": [{"name": "alice", "password": "secret", "devices": ["SN0001", "SN0002", "SN0003"]}]})");
    }
    // Three devices need one getfirstdevice and two getnextdevice; the third getnextdevice runs
    // past the end and answers 0.
    const QStringList lines =
        run(QStringLiteral("init; userlogin alice wrong 1 cloud.local; userlogin alice secret 1 "
                           "cloud.local; waitev 3 21 5000; getlogineduser; getfirstdevice; "
                           "getnextdevice; getnextdevice; getnextdevice; uninit"),
            world);
    EXPECT_TRUE(lines.contains(QStringLiteral("RET userlogin -7")));
    EXPECT_TRUE(lines.contains(QStringLiteral("RET userlogin 1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("USER 2 name=\"alice\" account=1 type=1 right=65535")));
    const QStringList devices = lines.filter(QStringLiteral("DEVICE "));
    ASSERT_EQ(devices.size(), 3);
    for (const QString& device : devices)
        EXPECT_TRUE(device.contains(QStringLiteral("logintype=2"))) << device.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("RET getnextdevice 0")));
    // A local user's devices are kept in a devices.db; a cloud account must not leave one anywhere
    // under data.
    for (const QString& entry : filesUnder(QStringLiteral("data")))
        EXPECT_FALSE(entry.endsWith(QStringLiteral("devices.db"))) << entry.toStdString();
    EXPECT_TRUE(QFileInfo(m_appDir.path() + QStringLiteral("/data/cloudusers/alice")).isDir());
}

} // namespace
