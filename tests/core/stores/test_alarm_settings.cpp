// The alarm settings store: seven rows per channel in alarmSetting.db, loaded into the cache
// keyed by the (device, channel) pair.
#include "core/base/AppPaths.h"
#include "core/base/CodePage.h"
#include "core/stores/AlarmManager.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/StoreBase.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using RowValues = std::tuple<int, int, int, int, int, std::string, int>; // dev, ch, type, en, snd, file, max

// Gives each test a database directory of its own and makes the two singletons start anew in it.
// Tests change settings through CAlarmManager and look at the file through sql and rowsOf, or
// write rows with insertRow and look at what the load put into CAlarmSettingsCache.
class AlarmSettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new UUID per test keeps runs apart; Id128 is the form without braces and dashes, which
        // suits a directory name.
        m_dir = pelko::appDirectory() + QStringLiteral("/data/users/") +
                QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(m_dir));
        pelko::setDataDirectory(m_dir);
        // Both singletons outlive a test, so instances left from an earlier one are dropped here.
        // The directory is already set by now, and the next instance() call starts from it.
        CAlarmManager::destroyInstance();
        CAlarmSettingsCache::destroyInstance();
    }
    void TearDown() override
    {
        // The instances go first, so the store is gone before its directory and database file are
        // removed.
        CAlarmManager::destroyInstance();
        CAlarmSettingsCache::destroyInstance();
        pelko::setDataDirectory(QString());
        QDir(m_dir).removeRecursively();
    }

    // Runs statements on the file through a connection of the test's own.
    void sql(const std::vector<QString>& statements, std::vector<RowValues>* rows = nullptr)
    {
        {
            // The connection has a name of its own and so stays apart from the store's. The inner
            // block matters: Qt wants the QSqlDatabase and its queries destroyed before
            // removeDatabase is called for that name.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-alarm"));
            db.setDatabaseName(m_dir + QStringLiteral("/alarmSetting.db"));
            // ASSERT macros need a function returning void, which is why the rows come back
            // through a pointer.
            ASSERT_TRUE(db.open());
            for (const QString& statement : statements) {
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
                // Without a rows pointer the results are not read. Column 0 is passed over, and
                // columns 1 to 7 fill the tuple in the order of RowValues.
                while (rows && q.next())
                    rows->emplace_back(q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                                       q.value(4).toInt(), q.value(5).toInt(),
                                       q.value(6).toString().toStdString(), q.value(7).toInt());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test-alarm"));
    }

    // Sorted by type, so for a channel with its full seven rows the index in the result equals the
    // alarm type.
    std::vector<RowValues> rowsOf(int dev, int channel)
    {
        std::vector<RowValues> rows;
        sql({QStringLiteral("SELECT * FROM Alarm WHERE DevID=%1 AND Channel=%2 ORDER BY Type")
                 .arg(dev)
                 .arg(channel)},
            &rows);
        return rows;
    }

    // Appends one INSERT for a hand-made row, which allows values the store itself would not
    // write, such as type 7 or Enable 7. The file name is pasted between single quotes as it is,
    // so it must not contain one.
    static void insertRow(std::vector<QString>* out, int dev, int channel, int type, int enable, int sound,
                          const char* file, int maxWnd)
    {
        out->push_back(
            QStringLiteral("INSERT INTO Alarm (DevID, Channel, Type,Enable,Sound,SoundFile,MaxWnd) "
                           "VALUES(%1,%2,%3,%4,%5,'%6',%7)")
                .arg(dev)
                .arg(channel)
                .arg(type)
                .arg(enable)
                .arg(sound)
                .arg(QLatin1String(file))
                .arg(maxWnd));
    }

    QString m_dir;
};

// A new record has its types numbered by position and everything off or empty except Sound, which
// starts at 1. Other tests rely on these values to see that an entry was left alone.
TEST_F(AlarmSettingsStoreTest, DefaultsOfAChannel)
{
    AlarmChannelSettings settings(4, 2);
    EXPECT_EQ(settings.DevID, 4);
    EXPECT_EQ(settings.Channel, 2);
    for (int k = 0; k < PELKO_ALARM_TYPE_COUNT; ++k) {
        EXPECT_EQ(settings.Types[k].Type, k);
        EXPECT_EQ(settings.Types[k].Enable, 0);
        EXPECT_EQ(settings.Types[k].Sound, 1);
        EXPECT_EQ(settings.Types[k].MaxWnd, 0);
        EXPECT_STREQ(settings.Types[k].SoundFile, "");
    }
}

TEST_F(AlarmSettingsStoreTest, InsertWritesSevenRowsByPositionAndUpdateRewritesThem)
{
    Pelko_AlarmSettings settings = defaultAlarmSettings(5, 1);
    settings.Types[2].Enable = 1;
    settings.Types[2].MaxWnd = 1;
    // The apostrophe would end an SQL string early if the text were pasted into the statement, so
    // the path must come back from the table unchanged.
    pelko::copyToField(settings.Types[2].SoundFile, "/sounds/it's loud.wav");
    settings.Types[6].Type = 99; // the row's type is the entry's position
    settings.Types[6].Sound = 0;
    ASSERT_TRUE(CAlarmManager::instance()->insertAlarmSettings(settings));

    std::vector<RowValues> rows = rowsOf(5, 1);
    ASSERT_EQ(rows.size(), 7u);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(std::get<2>(rows[size_t(k)]), k);
    EXPECT_EQ(rows[2], RowValues(5, 1, 2, 1, 1, "/sounds/it's loud.wav", 1));
    // Position 6 was given Type 99, yet the stored row has type 6, along with the Sound of 0 that
    // was set.
    EXPECT_EQ(rows[6], RowValues(5, 1, 6, 0, 0, "", 0));

    settings.Types[2].Enable = 0;
    settings.Types[4].Enable = 1;
    pelko::copyToField(settings.Types[4].SoundFile, "b.wav");
    // The update has to replace the channel's rows: seven are expected again, where adding new
    // ones would give fourteen.
    CAlarmManager::instance()->updateAlarmSettings(settings);
    rows = rowsOf(5, 1);
    ASSERT_EQ(rows.size(), 7u);
    // Enable went from 1 to 0, while the sound file and MaxWnd, unchanged in the struct, are
    // stored as before.
    EXPECT_EQ(rows[2], RowValues(5, 1, 2, 0, 1, "/sounds/it's loud.wav", 1));
    EXPECT_EQ(rows[4], RowValues(5, 1, 4, 1, 1, "b.wav", 0));
}

// Writes rows straight into the table and checks what the load makes of them, including values
// outside the normal range.
TEST_F(AlarmSettingsStoreTest, LoadFillsTheCacheByDeviceAndChannel)
{
    CAlarmManager::instance(); // creates the table
    std::vector<QString> rows;
    insertRow(&rows, 12, 5, 1, 1, 0, "twelve.wav", 1);
    insertRow(&rows, 1, 105, 1, 0, 1, "one.wav", 0);
    insertRow(&rows, 3, 1, 7, 1, 1, "ignored.wav", 1); // type outside 0-6
    insertRow(&rows, 3, 2, 0, 7, 0, "", 2);            // any non-zero value is true
    sql(rows);

    ASSERT_TRUE(CAlarmManager::instance()->loadAlarmSettings());
    CAlarmSettingsCache* cache = CAlarmSettingsCache::instance();
    // Four channels, one row each: (12,5), (1,105), (3,1) and (3,2). The row with the ignored type
    // counts too.
    EXPECT_EQ(cache->size(), 4u);

    // Device 12 channel 5 and device 1 channel 105 keep their own records.
    Pelko_AlarmSettings twelve, one, three, threeTwo;
    ASSERT_TRUE(cache->copy(12, 5, &twelve));
    ASSERT_TRUE(cache->copy(1, 105, &one));
    EXPECT_EQ(twelve.Types[1].Enable, 1);
    EXPECT_EQ(twelve.Types[1].Sound, 0);
    EXPECT_STREQ(twelve.Types[1].SoundFile, "twelve.wav");
    EXPECT_EQ(one.Types[1].Enable, 0);
    EXPECT_STREQ(one.Types[1].SoundFile, "one.wav");

    // A row of type 7 still creates its channel's record, with every entry at its default.
    ASSERT_TRUE(cache->copy(3, 1, &three));
    EXPECT_EQ(three.DevID, 3);
    EXPECT_EQ(three.Channel, 1);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(three.Types[k].Enable, 0);
        EXPECT_EQ(three.Types[k].Sound, 1);
    }
    ASSERT_TRUE(cache->copy(3, 2, &threeTwo));
    EXPECT_EQ(threeTwo.Types[0].Enable, 1);
    // The row has Enable 7 and MaxWnd 2, and both are brought to 1 on loading.
    EXPECT_EQ(threeTwo.Types[0].MaxWnd, 1);
    // For a pair that is not in the cache, copy answers false.
    EXPECT_FALSE(cache->copy(3, 3, nullptr));
}

TEST_F(AlarmSettingsStoreTest, LoadUpdatesRecordsInPlaceAndAnEmptyTableChangesNothing)
{
    CAlarmSettingsCache* cache = CAlarmSettingsCache::instance();
    AlarmChannelSettings* before = nullptr;
    {
        // The block limits the lock: it is released before loadAlarmSettings and size() are called
        // below. The pointer is kept past it to compare addresses later.
        QMutexLocker lock(&cache->mutex());
        before = cache->findOrCreateLocked(8, 0);
        before->Types[3].Enable = 1;
    }
    // No row was written yet. Loading an empty table counts as success and leaves the record made
    // above in the cache.
    ASSERT_TRUE(CAlarmManager::instance()->loadAlarmSettings());
    EXPECT_EQ(cache->size(), 1u);

    std::vector<QString> rows;
    insertRow(&rows, 8, 0, 5, 1, 1, "x.wav", 0);
    sql(rows);
    ASSERT_TRUE(CAlarmManager::instance()->loadAlarmSettings());
    QMutexLocker lock(&cache->mutex());
    // The same address as before means the load filled the existing record and did not replace it,
    // so code holding a pointer to it keeps a valid one.
    EXPECT_EQ(cache->findLocked(8, 0), before);
    // The table has a row for type 5 and none for type 3. The load sets the first and leaves the
    // second at the value it had in memory.
    EXPECT_EQ(before->Types[3].Enable, 1);
    EXPECT_EQ(before->Types[5].Enable, 1);
}

TEST_F(AlarmSettingsStoreTest, ReadAndDeleteAChannel)
{
    Pelko_AlarmSettings settings = defaultAlarmSettings(9, 4);
    settings.Types[1].Enable = 1;
    ASSERT_TRUE(CAlarmManager::instance()->insertAlarmSettings(settings));
    // Started as device 0, channel 0, so the 9 and 4 checked below must have been filled in by the
    // read.
    Pelko_AlarmSettings read = defaultAlarmSettings(0, 0);
    EXPECT_EQ(CAlarmManager::instance()->readAlarmSettings(9, 4, &read), 1);
    EXPECT_EQ(read.DevID, 9);
    EXPECT_EQ(read.Channel, 4);
    EXPECT_EQ(read.Types[1].Enable, 1);
    // After the delete no row of the channel may remain, whatever its type.
    EXPECT_TRUE(CAlarmManager::instance()->deleteAlarmSettings(9, 4));
    EXPECT_TRUE(rowsOf(9, 4).empty());
}

TEST_F(AlarmSettingsStoreTest, WithoutADataDirectoryNothingIsWritten)
{
    pelko::setDataDirectory(QString());
    // Dropped after the directory was cleared, so the next instance() is created with no directory
    // to work in.
    CAlarmManager::destroyInstance();
    EXPECT_FALSE(CAlarmManager::instance()->insertAlarmSettings(defaultAlarmSettings(1, 1)));
    EXPECT_FALSE(CAlarmManager::instance()->loadAlarmSettings());
    // An empty directory joined with the file name gives a path in the root of the file system.
    // This check and the next one show that no database was made there or beside the application.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/alarmSetting.db")));
    EXPECT_FALSE(QFile::exists(pelko::appDirectory() + QStringLiteral("/alarmSetting.db")));
}

} // namespace
