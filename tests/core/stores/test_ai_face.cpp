// The AI face store: one table per day in aiface.db, written by the store's own thread.
#include "SqliteShell.h"
#include "StoreFixture.h"
#include "core/stores/AiFaceInfoManager.h"
#include "tests/support/Wait.h"

#include <QSqlRecord>
#include <atomic>

using pelko::test::DeviceStoreFixture;

namespace {

// Runs the face store on a calendar the test controls: the date source reads day(), so a test
// moves to another day by storing a new value. The store is destroyed before the source is
// installed and again before it is cleared, so no instance lives across a change of source.
class AiFaceTest : public DeviceStoreFixture
{
protected:
    void SetUp() override
    {
        DeviceStoreFixture::SetUp();
        CAiFaceInfoManager::destroyInstance();
        day().store(QDate(2026, 3, 5).toJulianDay());
        CAiFaceInfoManager::setDateSource([] { return QDate::fromJulianDay(day().load()); });
    }
    void TearDown() override
    {
        CAiFaceInfoManager::destroyInstance();
        CAiFaceInfoManager::setDateSource({});
        DeviceStoreFixture::TearDown();
    }
    // Atomic because the store's own thread may ask for the date while the test changes it. The
    // day is kept as a Julian day number, a plain integer that fits an atomic.
    static std::atomic<qint64>& day()
    {
        static std::atomic<qint64> julian{0};
        return julian;
    }

    // The fractions used, such as 0.875 and 12.25, are exact in binary, so they survive the way
    // from float to a database double and can be compared for equality. Array indexes count from 0
    // but column names from 1: [5][1] is read back as Y_6 and [67][0] as X_68.
    static Pelko_AIFaceInfo_CV_Face face(int id)
    {
        Pelko_AIFaceInfo_CV_Face f;
        std::memset(&f, 0, sizeof f);
        f.CV_Rect_left = 10;
        f.CV_Rect_bottom = 240;
        f.CV_Rect_score = 0.875f;
        f.FaceID = id;
        f.CV_Attribute_age = 41;
        f.CV_Attribute_male_count = 3;
        f.CV_Pointf_points_array[5][1] = 12.25f;
        f.CV_Pointf_points_wholearray[67][0] = -3.5f;
        f.score = 0.5f;
        std::memset(f.reserved, 0xee, sizeof f.reserved);
        return f;
    }

    // Gives -1 when the query fails, for example while the table does not exist yet, so a missing
    // table is not mistaken for an empty one. The name is pasted into the text because SQL cannot
    // bind a table name.
    int rowsIn(const QString& table)
    {
        QSqlQuery query;
        if (!CAiFaceInfoManager::instance()->store().exec(
                QStringLiteral("SELECT COUNT(*) FROM %1").arg(table), {}, &query) ||
            !query.next())
            return -1;
        return query.value(0).toInt();
    }
};

TEST_F(AiFaceTest, TheDayTableIsCreatedWithItsExactStatement)
{
    CAiFaceInfoManager* store = CAiFaceInfoManager::instance();
    const QString table = CAiFaceInfoManager::dayTableName(QDate(2026, 3, 5));
    // Month and day carry no leading zeros.
    EXPECT_EQ(table, "aifce_2026_3_5");
    ASSERT_TRUE(QFile::exists(m_userDir + "/aiface.db"));
    QSqlQuery query;
    // sqlite_master keeps the text of the CREATE statement, which allows an exact comparison with
    // what the store says it runs.
    ASSERT_TRUE(store->store().exec("SELECT sql FROM sqlite_master WHERE name=?", {table}, &query));
    ASSERT_TRUE(query.next());
    const QString sql = query.value(0).toString();
    EXPECT_EQ(sql, CAiFaceInfoManager::createDayTableStatement(table));
    const QString shown = pelko::test::shellSchema(m_userDir + "/aiface.db");
    // The shell opens the file as a separate process, so this also shows that the table has
    // reached the file and not just the store's connection.
    EXPECT_TRUE(shown.contains(sql + ";\n")) << shown.toStdString();
    EXPECT_TRUE(
        sql.startsWith("CREATE TABLE aifce_2026_3_5 (ID INTEGER PRIMARY KEY AUTOINCREMENT,CV_Rect_left "
                       "INTEGER NOT NULL,CV_Rect_top INTEGER NOT NULL,"));
    EXPECT_TRUE(
        sql.contains(",CV_Attribute_male_count INTEGER NOT NULL,CV_Pointf_points_array_X_1 FLOAT NOT NULL,"
                     "CV_Pointf_points_array_Y_1 FLOAT NOT NULL,"));
    EXPECT_TRUE(sql.endsWith("CV_Pointf_points_wholearray_Y_68 FLOAT NOT NULL,score FLOAT NOT NULL)"));
    ASSERT_TRUE(store->store().exec(QStringLiteral("SELECT * FROM %1").arg(table), {}, &query));
    // The ID, 18 columns up to CV_Attribute_male_count, 6 points and 68 points with an X and a Y
    // each (12 and 136), and the score make 168.
    EXPECT_EQ(query.record().count(), 1 + 18 + 12 + 136 + 1);
}

TEST_F(AiFaceTest, QueuedFacesGoIntoTheTableOfTheirDay)
{
    CAiFaceInfoManager* store = CAiFaceInfoManager::instance();
    EXPECT_EQ(store->enqueue(nullptr), 0);
    const Pelko_AIFaceInfo_CV_Face first = face(7);
    ASSERT_EQ(store->enqueue(&first), 1);
    // enqueue() returns before the row is written, so the test has to poll for it.
    ASSERT_TRUE(pelko::test::waitUntil([&] { return rowsIn("aifce_2026_3_5") == 1; }));

    QSqlQuery query;
    ASSERT_TRUE(
        store->store().exec("SELECT CV_Rect_left, CV_Rect_bottom, CV_Rect_score, FaceID, CV_Attribute_age, "
                            "CV_Attribute_male_count, CV_Pointf_points_array_Y_6, "
                            "CV_Pointf_points_wholearray_X_68, score FROM aifce_2026_3_5",
                            {}, &query));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 10);
    EXPECT_EQ(query.value(1).toInt(), 240);
    EXPECT_DOUBLE_EQ(query.value(2).toDouble(), 0.875);
    EXPECT_EQ(query.value(3).toInt(), 7);
    EXPECT_EQ(query.value(4).toInt(), 41);
    EXPECT_EQ(query.value(5).toInt(), 3);
    EXPECT_DOUBLE_EQ(query.value(6).toDouble(), 12.25);
    EXPECT_DOUBLE_EQ(query.value(7).toDouble(), -3.5);
    EXPECT_DOUBLE_EQ(query.value(8).toDouble(), 0.5);
    // Ends the SELECT, which could otherwise keep its read lock on the database while the store
    // creates the next table.
    query.finish();

    // The next day's faces get the next day's table instead of being dropped.
    day().store(QDate(2026, 3, 6).toJulianDay());
    const Pelko_AIFaceInfo_CV_Face second = face(8);
    ASSERT_EQ(store->enqueue(&second), 1);
    ASSERT_TRUE(pelko::test::waitUntil([&] { return rowsIn("aifce_2026_3_6") == 1; }));
    // Still one row: the second face went into the new table alone.
    EXPECT_EQ(rowsIn("aifce_2026_3_5"), 1);
}

TEST_F(AiFaceTest, AStoppedStoreKeepsWhatIsQueued)
{
    CAiFaceInfoManager* store = CAiFaceInfoManager::instance();
    EXPECT_TRUE(store->stop());
    const Pelko_AIFaceInfo_CV_Face f = face(1);
    ASSERT_EQ(store->enqueue(&f), 1);
    EXPECT_EQ(store->queuedCount(), 1u);
    // The result is 0 and not -1, so the day's table exists and can still be read after the stop,
    // while the face stays in the queue.
    EXPECT_EQ(rowsIn("aifce_2026_3_5"), 0);
}

TEST(AiFaceStatements, TheFeatureTableTakesAThousandBoundFeatures)
{
    // A named connection to a database in memory keeps this test apart from the stores and their
    // files, so it needs no fixture.
    const QString connection = QStringLiteral("feature-table-test");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(CAiFaceInfoManager::createFeatureTableStatement()));
        ASSERT_TRUE(query.prepare(CAiFaceInfoManager::insertFeatureStatement()));
        // Values bind by position, so feature i lands in column i behind the unbound column 0.
        // That makes 1001 columns, and the last one holds 1000 / 4 = 250.
        for (int i = 1; i <= 1000; ++i)
            query.addBindValue(i / 4.0);
        ASSERT_TRUE(query.exec());
        ASSERT_TRUE(query.exec("SELECT * FROM faceFeatureInfo"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.record().count(), 1001);
        EXPECT_DOUBLE_EQ(query.value(1000).toDouble(), 250.0);
    }
    // Qt wants no query or database object left on a connection when it is removed, which is why
    // both live in the inner block.
    QSqlDatabase::removeDatabase(connection);
}

} // namespace
