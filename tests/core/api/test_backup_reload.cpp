// The reload after a client login reads the user's backup documents, and only that user's.
#include "test_login_fixture.h"

#include "core/stores/XmlBackup.h"

#include <QFile>

namespace pelko::test {
namespace {

using BackupReloadTest = LoginFixture;

// Two logins in one process share a single settings store. The first user's documents fill it with
// distinctive values, and the second login must leave none of them behind.
TEST_F(BackupReloadTest, EachLoginReadsItsOwnUsersBackupDocuments)
{
    const QString adminDir = appDir() + QStringLiteral("/data/users/admin");
    ASSERT_TRUE(QDir().mkpath(adminDir));
    // The QFile closes when the lambda returns, so the content is flushed to disk before the login
    // that reads it.
    const auto write = [&](const char* name, const char* content) {
        QFile file(adminDir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write("backup.xml",
          "<BackupManager><Maininfo Name=\"nightly\" PacketTime=\"30\"><Disk Diskid=\"2\"/></Maininfo>"
          "</BackupManager>");
    write("backupPeriod.xml", "<BackupManager><Weeks><Week WeekNo=\"3\"><Period Status=\"1\"/></Week></Weeks>"
                              "</BackupManager>");
    ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
    ASSERT_TRUE(waitForReloads(1));
    {
        // The block releases the mutex at its end, so the test does not hold the store while the
        // second login and its reload run.
        BackupSettingsStore& store = backupSettingsStore();
        QMutexLocker lock(&store.mutex);
        EXPECT_STREQ(store.backup->Name, "nightly");
        EXPECT_EQ(store.backup->PacketTime, 30);
        EXPECT_TRUE(store.backup->hasDisk(2));
        EXPECT_EQ(store.backup->path(), (adminDir + QStringLiteral("/backup.xml")).toLocal8Bit());
        // ASSERT rather than EXPECT, because the next line dereferences the result.
        ASSERT_NE(store.periods->findWeek(3), nullptr);
        EXPECT_EQ(store.periods->findWeek(3)->periodCount(), 1u);
    }

    // A user without the files gets the defaults, nothing of the first user's.
    ASSERT_GT(Pelko_Client_AddUser("second", "2nd", 1), 0);
    ASSERT_EQ(Pelko_Client_UserLogin("second", "2nd", 0, nullptr), 1);
    ASSERT_TRUE(waitForReloads(2));
    BackupSettingsStore& store = backupSettingsStore();
    QMutexLocker lock(&store.mutex);
    EXPECT_STREQ(store.backup->Name, "");
    // The default of 15 differs from the 30 in admin's document, so a value carried over would
    // show here.
    EXPECT_EQ(store.backup->PacketTime, 15);
    EXPECT_EQ(store.backup->diskCount(), 0u);
    EXPECT_TRUE(store.periods->weeks().empty());
}

} // namespace
} // namespace pelko::test
