// The local log store on the logged-in user's logs.db: its tables, what the facade's records
// become as rows, paging, the purge by retention, and writers on several threads while the GUI
// thread reads.
#include "gui/app/SqlLogManager.h"
#include "world_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

const QByteArray kEmptyWorld = R"({ "settings": { "failDelayMs": 5 }, "devices": [] })";

// The struct is cleared as a whole, so fields not set here are zero. The time keeps whole seconds
// and drops the milliseconds. Device 3 and channel 1 are fixed; a test that needs others
// overwrites them in the returned copy.
Pelko_LogInfo logRecord(int logType, int subType, const QDateTime& time, const char* info = "",
                        int status = 0)
{
    Pelko_LogInfo r;
    std::memset(&r, 0, sizeof r);
    r.LogType = logType;
    r.SubLogType = subType;
    r.Year = time.date().year();
    r.Month = time.date().month();
    r.Day = time.date().day();
    r.Hour = time.time().hour();
    r.Minute = time.time().minute();
    r.Second = time.time().second();
    r.DeviceID = 3;
    r.ChannelID = 1;
    // Copying at most size - 1 bytes leaves the last byte at the zero from memset, so a text that
    // is too long is cut but still terminated.
    std::strncpy(r.Info, info, sizeof r.Info - 1);
    r.Status = status;
    return r;
}

// What one page query delivered through its two signals. If the count signal does not come, count
// stays empty: a comparison then fails, and count.value(0) gives 0 instead of reading past the
// end.
struct Page
{
    QList<Pelko_LogInfo> rows;
    QList<int> count; // page, n, first id, last id
};

class LogStore : public ::testing::Test
{
protected:
    // The store opens its file in the background, so the path is read only after isOpened() turns
    // true. A failed ASSERT here makes gtest skip the test body, so the bodies can rely on an open
    // store.
    void SetUp() override
    {
        ASSERT_TRUE(guitest::startSession(kEmptyWorld));
        store = CSqlLogManager::instance();
        ASSERT_TRUE(guitest::waitFor([&] { return store->isOpened(); }));
        path = store->databasePath();
        EXPECT_EQ(path, guitest::adminDir() + QStringLiteral("/logs.db"));
    }
    void TearDown() override
    {
        if (QSqlDatabase::contains(QStringLiteral("check"))) {
            // The argument false keeps Qt from reopening the connection just to close it. The
            // handle is a temporary that is gone at the end of the statement, as removeDatabase
            // needs: it warns about a connection still in use.
            QSqlDatabase::database(QStringLiteral("check"), false).close();
            QSqlDatabase::removeDatabase(QStringLiteral("check"));
        }
        CGlobalLogic::releaseInstance(); // the store goes with the facade
    }

    // A connection of the test's own on the file.
    QSqlDatabase check()
    {
        // The connection is made at the first call and found by its name afterwards, so the value
        // path has at that first call decides the file. A test that wants another file has to
        // change path before it first counts rows.
        if (!QSqlDatabase::contains(QStringLiteral("check"))) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            // The store may hold a lock while it writes. With the timeout SQLite waits up to 5000
            // ms for it instead of failing at once with a busy error. The option counts only if it
            // is set before open().
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            db.setDatabaseName(path);
            db.open();
        }
        return QSqlDatabase::database(QStringLiteral("check"));
    }
    // A failed query gives -1, which no real count can equal, so an error is not taken for an
    // empty table. The default condition "1" is true for each row in SQLite.
    int rowCount(const QString& where = QStringLiteral("1"), const char* table = "operateLogInfo")
    {
        QSqlQuery q(check());
        if (!q.exec(QStringLiteral("select count(*) from %1 where %2").arg(QLatin1String(table), where)) ||
            !q.next())
            return -1;
        return q.value(0).toInt();
    }
    // addLog returns before the row is in the file, so tests poll here before they look at rows.
    // The count must equal n exactly: with too many rows the wait runs out and returns false.
    bool waitRows(int n, const QString& where = QStringLiteral("1"), const char* table = "operateLogInfo")
    {
        return guitest::waitFor([&] { return rowCount(where, table) == n; }, 10000);
    }

    // Runs one page query over the span from a day ago to a day ahead. Direction 0 asks for the
    // first page, 2 for the next and 1 for the previous one. The store remembers the current page
    // between calls, so the result depends on the calls before it.
    Page page(int direction, int table = 0, int subType = 0, int size = 128)
    {
        Page p;
        // A connection to a lambda without a context object is direct, so the lambdas run inside
        // queryLogInfo and p is complete when that call returns.
        const auto a = QObject::connect(store, &CSqlLogManager::queryLogInfoResult,
                                        [&](Pelko_LogInfo r) { p.rows << r; });
        const auto b = QObject::connect(store, &CSqlLogManager::getQueryLogInfoNumResult,
                                        [&](int k, int n, int first, int last) {
                                            p.count = {k, n, first, last};
                                        });
        const QDateTime now = QDateTime::currentDateTime();
        store->queryLogInfo(size, now.addDays(-1), now.addDays(1), table, subType, -1, direction);
        // Both lambdas hold a reference to the local p. Left connected, they would write to a dead
        // object at the next query.
        QObject::disconnect(a);
        QObject::disconnect(b);
        return p;
    }

    CSqlLogManager* store = nullptr;
    QString path;
};

TEST_F(LogStore, TablesAndTheRowsOfTheFacadesRecords)
{
    QSqlQuery schema(check());
    // The name pattern also keeps out sqlite_sequence, the table SQLite makes by itself for
    // AUTOINCREMENT.
    ASSERT_TRUE(schema.exec(
        QStringLiteral("select sql from sqlite_master where type='table' and name like '%LogInfo' "
                       "order by name")));
    QStringList statements;
    while (schema.next())
        statements << schema.value(0).toString();
    schema.finish();
    // SQLite keeps the text of a CREATE TABLE statement, so this compares spelling as well as
    // columns: the alarm table has a space after "AUTOINCREMENT," and the operation table has
    // none.
    EXPECT_EQ(statements,
              QStringList(
                  {"CREATE TABLE alarmLogInfo(id INTEGER primary key AUTOINCREMENT, time DateTime,DeviceID "
                   "int,ChannelID int,LogType int,SubLogType int, DeviceName varchar(64),Info varchar(256),"
                   "Status int)",
                   "CREATE TABLE operateLogInfo(id INTEGER primary key AUTOINCREMENT,time DateTime,DeviceID "
                   "int,ChannelID int,LogType int,SubLogType int, DeviceName varchar(64),Info varchar(256),"
                   "Status int)"}));

    // A sub-stream preview that starts and stops, as the library reports it.
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED, 5, 1, 1, nullptr,
                                 nullptr, 0, CGlobalLogic::instance());
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_STOPPED, 5, 1, 0, nullptr,
                                 nullptr, 0, CGlobalLogic::instance());
    ASSERT_TRUE(waitRows(2));
    QSqlQuery q(check());
    // The values below are read by position: 0 is the time, 3 and 4 are LogType and SubLogType, 6
    // is Info and 7 is Status. Ordering by id puts the opened event before the stopped one.
    ASSERT_TRUE(
        q.exec(QStringLiteral("select time,DeviceID,ChannelID,LogType,SubLogType,DeviceName,Info,Status "
                              "from operateLogInfo order by id")));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(QDateTime::fromString(q.value(0).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid())
        << q.value(0).toString().toStdString();
    EXPECT_EQ(q.value(1).toInt(), 5);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toInt(), 0);
    EXPECT_EQ(q.value(4).toInt(), 3);
    EXPECT_TRUE(q.value(5).isNull());
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("Stream Type:Sub Stream"));
    EXPECT_EQ(q.value(7).toInt(), 0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(4).toInt(), 4);
    // QString compares null and empty as equal, so this accepts both a NULL and an empty text. The
    // device name above is checked more strictly with isNull().
    EXPECT_EQ(q.value(6).toString(), QString());
    q.finish(); // an open read would keep this connection on the file as it was

    // A download names its time span; an alarm keeps its status and no text.
    Pelko_RecordInfo file;
    std::memset(&file, 0, sizeof file);
    file.DeviceID = 5;
    file.Source = 1;
    // The epoch seconds are made from local clock times, and the Info text expected below shows
    // the same clock times again.
    file.BeginTime = QDateTime(QDate(2016, 3, 1), QTime(10, 0, 0)).toSecsSinceEpoch();
    file.EndTime = QDateTime(QDate(2016, 3, 1), QTime(10, 30, 0)).toSecsSinceEpoch();
    EXPECT_EQ(CGlobalLogic::instance()->startDownloadRecordFile(file), 1);
    store->addLog(logRecord(1, 0, QDateTime::currentDateTime(), "ignored", 1));
    // Sub-type 9 is the row of the download. It goes through the same background writing as the
    // others, so the text is checked only after this wait.
    ASSERT_TRUE(waitRows(1, QStringLiteral("SubLogType = 9")));
    ASSERT_TRUE(waitRows(1, QStringLiteral("1"), "alarmLogInfo"));
    EXPECT_EQ(rowCount(QStringLiteral("Info = '2016-03-01 10:00:00-10:30:00'")), 1);
    EXPECT_EQ(rowCount(QStringLiteral("Info = '' and Status = 1 and SubLogType = 0"), "alarmLogInfo"), 1);

    // Other log kinds have no table.
    EXPECT_EQ(store->addLog(logRecord(2, 1, QDateTime::currentDateTime())), 1);
    // This row is handed over after the one of kind 2. Once it shows, the earlier one would have
    // shown too, so the total can be trusted: two stream rows, one download, this one and one
    // alarm make 5.
    store->addLog(logRecord(0, 7, QDateTime::currentDateTime()));
    ASSERT_TRUE(waitRows(1, QStringLiteral("SubLogType = 7")));
    EXPECT_EQ(rowCount() + rowCount(QStringLiteral("1"), "alarmLogInfo"), 5);
}

// 300 rows make pages of 128, 128 and 44. The file is new, so the ids run from 1 to 300 and the
// expected first and last ids follow from that: 1-128, 129-256 and 257-300.
TEST_F(LogStore, PagesOf128Rows)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 300; ++i)
        store->addLog(logRecord(0, 3, now));
    ASSERT_TRUE(waitRows(300));

    Page p = page(0);
    EXPECT_EQ(p.count, (QList<int>{0, 128, 1, 128}));
    ASSERT_EQ(p.rows.size(), 128);
    p = page(2);
    EXPECT_EQ(p.count, (QList<int>{1, 128, 129, 256}));
    p = page(1);
    EXPECT_EQ(p.count, (QList<int>{0, 128, 1, 128}));
    // Before the first page there is none: the first page again.
    p = page(1);
    EXPECT_EQ(p.count, (QList<int>{0, 128, 1, 128}));

    p = page(2);
    p = page(2);
    // The second number is the page size asked for, not the 44 rows delivered, because no sub-type
    // is given. The last id, 300, shows where the data ends.
    EXPECT_EQ(p.count, (QList<int>{2, 128, 257, 300})) << "a short last page";
    EXPECT_EQ(p.rows.size(), 44);
    // Far past the end the page index stays within the table of pages.
    for (int i = 0; i < 130; ++i)
        p = page(2);
    // From page 2, 130 more steps would lead to page 132. The index stops at kPages - 1 instead,
    // and a step back from there lowers it by one as on any other page.
    EXPECT_EQ(p.count.value(0), CSqlLogManager::kPages - 1);
    EXPECT_TRUE(p.rows.isEmpty());
    p = page(1);
    EXPECT_EQ(p.count.value(0), CSqlLogManager::kPages - 2);
    EXPECT_EQ(page(0).count, (QList<int>{0, 128, 1, 128}));
}

TEST_F(LogStore, FiltersAndCounts)
{
    const QDateTime now = QDateTime::currentDateTime();
    store->addLog(
        logRecord(0, 3, now, "a text longer than sixty-four bytes, which the log page gets cut short"));
    store->addLog(logRecord(0, 0, now));
    store->addLog(logRecord(1, 0, now));
    store->addLog(logRecord(1, 2, now));
    ASSERT_TRUE(waitRows(2, QStringLiteral("1"), "alarmLogInfo"));
    ASSERT_TRUE(waitRows(2));

    Page p = page(0, 0, 3);
    ASSERT_EQ(p.rows.size(), 1);
    // The text handed in has 70 bytes and comes back with 64.
    EXPECT_EQ(QByteArray(p.rows[0].Info).size(), 64);
    EXPECT_EQ(p.count, (QList<int>{0, 1, 1, 1})) << "with a sub-type the count is what was delivered";
    // Two rows are delivered, ids 1 and 2, yet the count says 128. Sub-type 0 means no filter, so
    // the stored kind 0 of the operation table cannot be selected by itself.
    EXPECT_EQ(page(0, 0, 0).count, (QList<int>{0, 128, 1, 2})) << "without one it is the page size";
    // Alarm kinds count from 1 on the page: 1 selects the stored kind 0.
    p = page(0, 1, 1);
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.rows[0].SubLogType, 0);
    EXPECT_EQ(p.rows[0].LogType, 1);
    // On the alarm table 4 selects the stored kind 3, which no row has. With a sub-type the count
    // is the number delivered, here 0, and both ids stay 0.
    EXPECT_EQ(page(0, 1, 4).count, (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(page(0, 1, 5).count.value(1), 0);

    // The end of the range is inclusive to the second.
    QList<int> seen;
    // This connection and those below are not cut, and their lambdas hold references to locals of
    // the test. They end when TearDown releases the store, so no query may run between the end of
    // the body and that release.
    QObject::connect(store, &CSqlLogManager::queryLogInfoResult,
                     [&](Pelko_LogInfo r) { seen << r.SubLogType; });
    const QDateTime stamp(QDate(2020, 5, 1), QTime(12, 0, 0));
    store->addLog(logRecord(0, 11, stamp));
    store->addLog(logRecord(0, 12, stamp.addSecs(1)));
    // Two rows of today and the two of 2020 make 4.
    ASSERT_TRUE(waitRows(4));
    store->queryLogInfo(128, stamp.addSecs(-10), stamp, 0, 0, -1, 0);
    // The range ends at 12:00:00 exactly. Kind 11 lies on that second and is in; kind 12 lies one
    // second later and is out.
    EXPECT_EQ(seen, QList<int>{11});

    // An export walks every match of one table, opening and closing its sheet.
    QStringList sheet;
    QObject::connect(store, &CSqlLogManager::emitCreateExcel, [&] { sheet << QStringLiteral("create"); });
    QObject::connect(store, &CSqlLogManager::emitGetBackupLogInfo, [&](Pelko_LogInfo r, int n) {
        sheet << QStringLiteral("%1:%2").arg(n).arg(r.SubLogType);
    });
    QObject::connect(store, &CSqlLogManager::emitCloseExcel, [&] { sheet << QStringLiteral("close"); });
    store->queryBackupLogInfo(now.addDays(-1), now.addDays(1), 0, 0, -1);
    // The number before the colon counts the exported rows from 1, the one after it is the
    // sub-type. The two rows of 2020 are outside the range, which leaves sub-types 3 and 0 in id
    // order.
    EXPECT_EQ(sheet, QStringList({"create", "1:3", "2:0", "close"}));
    sheet.clear();
    store->queryBackupLogInfo(now.addDays(-1), now.addDays(1), 7, 0, -1);
    // The close signal comes even when no sheet was created, so a receiver has to cope with a
    // close that had no create before it.
    EXPECT_EQ(sheet, QStringList({"close"})) << "no table 7: no sheet";
}

// The page query asks SQLite for the page's rows; a walk over the whole table by the documented
// rule gives the same pages, rows whose time is written in another form included.
TEST_F(LogStore, PagesAreThoseOfAWalkOverTheWholeTable)
{
    const QDateTime day(QDate(2021, 6, 10), QTime(0, 0, 0));
    // A copy of each inserted row with the id SQLite gave it, kept in insertion order and so in id
    // order. logType is a QVariant so that it can hold a NULL.
    struct Stored
    {
        int id;
        QString time;
        QVariant logType;
        int subType;
    };
    QList<Stored> stored;
    {
        QSqlDatabase db = check();
        // One transaction makes the 60 rows appear to the store together, and the inner block ends
        // the query before the store starts to read.
        db.transaction();
        QSqlQuery q(db);
        for (int i = 0; i < 60; ++i) {
            // Inside and outside the day, a few in ISO form, one unreadable, a few of another kind.
            const QDateTime at = day.addSecs(3600 * (i % 30) - 3 * 3600);
            // The hours run from 3 before the day to 26 after its start: i = 0 is 21:00 of the day
            // before, i = 3 is midnight, i = 26 is 23:00 and i = 29 is 02:00 of the day after.
            // From i = 30 they repeat.
            QString time = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            // The ISO form has a "T" where the other has a space, and "T" sorts after a space.
            // Compared as plain text, 2021-06-10T00:00:00 would come after 2021-06-10 23:59:59 and
            // drop out of the day, so these rows catch a query that compares only text.
            if (i % 7 == 3)
                time = at.toString(Qt::ISODate);
            if (i == 20)
                time = QStringLiteral("yesterday");
            const QVariant logType = i % 11 == 5 ? QVariant(1) : i == 33 ? QVariant() : QVariant(0);
            q.prepare(
                QStringLiteral("insert into operateLogInfo(time,DeviceID,ChannelID,LogType,SubLogType,Info,"
                               "Status) values(?,1,0,?,?,'',0)"));
            q.addBindValue(time);
            q.addBindValue(logType);
            q.addBindValue(i % 3);
            ASSERT_TRUE(q.exec());
            stored.push_back({q.lastInsertId().toInt(), time, logType, i % 3});
        }
        ASSERT_TRUE(db.commit());
    }

    // The documented walk: every row in id order, the page table of the store.
    int refTable = -1, refPage = 0;
    int refFirst[CSqlLogManager::kPages] = {}, refLast[CSqlLogManager::kPages] = {};
    const auto reference = [&](int size, const QDateTime& begin, const QDateTime& end, int table, int sub,
                               int direction, QList<int>* ids) {
        // A change of table resets the pages just as direction 0 does. A change of sub-type does
        // not: the walk goes on from the page it is on.
        if (table != refTable || direction == 0) {
            refTable = table;
            refPage = 0;
            std::fill(std::begin(refFirst), std::end(refFirst), 0);
            std::fill(std::begin(refLast), std::end(refLast), 0);
        } else if (direction == 2 && refPage < CSqlLogManager::kPages - 1) {
            // The new page first takes over the ids of the page before it. Its rows are then those
            // after the old last id, and if there are none the page reports the old ids again.
            ++refPage;
            refFirst[refPage] = refFirst[refPage - 1];
            refLast[refPage] = refLast[refPage - 1];
        } else if (direction == 1) {
            // The page being left is cleared and the earlier one is read again from its first id.
            // On page 0 this clears page 0 itself, so each id passes the test id >= 0 and the
            // first page comes again.
            refFirst[refPage] = refLast[refPage] = 0;
            refPage = std::max(0, refPage - 1);
        }
        const int k = refPage;
        bool first = true;
        // The rows are all in the operation table; the alarm table is empty.
        for (const Stored& r : table == 0 ? stored : QList<Stored>()) {
            // The check stands before the row is looked at, so a size of 0 delivers nothing and
            // leaves the page's ids untouched.
            if (int(ids->size()) >= size)
                break;
            // Forward takes ids after the page's last one, back takes ids from its first one on,
            // that id included. Any other direction starts at the top of the table; 3, for
            // example, does so without moving the page index.
            const bool candidate = (direction == 2 && r.id > refLast[k]) ||
                                   (direction == 1 && r.id >= refFirst[k]) ||
                                   (direction != 1 && direction != 2);
            QDateTime t = QDateTime::fromString(r.time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!t.isValid())
                t = QDateTime::fromString(r.time, Qt::ISODate);
            // The end is compared in whole seconds. A NULL kind turns into 0 with toInt() and so
            // belongs to the operation table, as row i = 33 does. The alarm table's sub-type is
            // lowered by one because 0 is taken for "no filter".
            if (!candidate || !t.isValid() || t < begin || t.toSecsSinceEpoch() > end.toSecsSinceEpoch() ||
                r.logType.toInt() != table || (sub != 0 && r.subType != (table == 1 ? sub - 1 : sub)))
                continue;
            // The first id is set by the first match only, and the last id by each match, so a
            // page without matches keeps what it had.
            if (first)
                refFirst[k] = r.id;
            first = false;
            refLast[k] = r.id;
            *ids << r.id;
        }
        return QList<int>{k, sub != 0 ? int(ids->size()) : size, refFirst[k], refLast[k]};
    };

    const QDateTime begin = day, end = day.addSecs(86399);
    // The steps share one page state, so their order is part of the test. The first takes ids 4,
    // 5, 7 and 8, as id 6 is of another kind, and reports {0, 4, 4, 8}. Later ones change the
    // sub-type in mid-walk, use the unknown direction 3, switch tables and ask for 0 rows. Size
    // 128 takes all 43 matches, so the step after it finds an empty page.
    const struct
    {
        int size, table, sub, direction;
    } steps[] = {{4, 0, 0, 0}, {4, 0, 0, 2},   {4, 0, 0, 2},  {4, 0, 0, 1}, {4, 0, 0, 2}, {4, 0, 0, 2},
                 {4, 0, 0, 2}, {4, 0, 0, 2},   {4, 0, 0, 2},  {4, 0, 0, 1}, {3, 0, 1, 0}, {3, 0, 1, 2},
                 {3, 0, 1, 2}, {3, 0, 2, 2},   {3, 0, 2, 1},  {5, 0, 0, 3}, {4, 1, 0, 0}, {4, 1, 1, 0},
                 {0, 0, 0, 0}, {128, 0, 0, 0}, {128, 0, 0, 2}};
    int n = 0;
    for (const auto& step : steps) {
        QList<int> ids, expectedIds;
        const QList<int> expected =
            reference(step.size, begin, end, step.table, step.sub, step.direction, &expectedIds);
        Page p;
        // A delivered record carries its row id in Count, which lets the two walks be compared row
        // by row.
        const auto a = QObject::connect(store, &CSqlLogManager::queryLogInfoResult,
                                        [&](Pelko_LogInfo r) { ids << r.Count; });
        const auto b = QObject::connect(store, &CSqlLogManager::getQueryLogInfoNumResult,
                                        [&](int k, int count, int first, int last) {
                                            p.count = {k, count, first, last};
                                        });
        store->queryLogInfo(step.size, begin, end, step.table, step.sub, -1, step.direction);
        QObject::disconnect(a);
        QObject::disconnect(b);
        EXPECT_EQ(ids, expectedIds) << "step " << n;
        EXPECT_EQ(p.count, expected) << "step " << n;
        ++n;
    }
}

TEST_F(LogStore, RetentionFollowsTheUsersSettingNeverBelow30Days)
{
    const struct
    {
        const char* setting; // null: the key is absent
        int kept;
    } cases[] = {{"7", 30}, {nullptr, 30}, {"90", 90}};
    // The ages lie on both sides of each limit: 29 and 31 around 30 days, 89 and 91 around 90. A
    // limit of 30 keeps 1 and 29, so 2 rows; a limit of 90 keeps 5.
    const QList<int> ages = {1, 29, 31, 45, 89, 91, 200};
    for (const auto& c : cases) {
        QSettings settings(guitest::adminDir() + QStringLiteral("/config.ini"), QSettings::IniFormat);
        if (c.setting)
            settings.setValue(QStringLiteral("System/LogSavingdays"), QString::fromLatin1(c.setting));
        else
            settings.remove(QStringLiteral("System/LogSavingdays"));
        // QSettings holds changes in memory at first; sync() puts them into config.ini before the
        // login event below has the setting applied.
        settings.sync();
        QSqlQuery(check()).exec(QStringLiteral("delete from operateLogInfo"));
        const QDateTime now = QDateTime::currentDateTime();
        for (int age : ages)
            store->addLog(logRecord(0, 6, now.addDays(-age)));
        // All the rows have to be in the file before the purge starts. One still queued could be
        // written after it and stay, however old it is.
        ASSERT_TRUE(waitRows(int(ages.size()), QStringLiteral("SubLogType = 6")));

        // The library's login event: the login record, then the user's retention with a purge.
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_USER_DATA_RELOADED, 0, 0, 0,
                                     nullptr, nullptr, 0, CGlobalLogic::instance());
        int keep = 0;
        for (int age : ages)
            keep += age < c.kept;
        // The purge runs in the background too, so the count is awaited as it falls from 7 to the
        // rows that are young enough.
        EXPECT_TRUE(waitRows(keep, QStringLiteral("SubLogType = 6"))) << (c.setting ? c.setting : "absent");
        EXPECT_EQ(store->logSavingDays(), c.kept);
        EXPECT_TRUE(waitRows(1, QStringLiteral("SubLogType = 1 and DeviceID = -1")))
            << "the login record is young enough to stay";
        QSqlQuery(check()).exec(QStringLiteral("delete from operateLogInfo where SubLogType = 1"));
    }
}

// The message handler is a plain function without state of its own, so the count is global. It is
// atomic because Qt calls the handler on whichever thread logs the message.
std::atomic<int> g_threadWarnings{0};

// Counts warnings and worse that speak of threads, such as Qt's complaint about a database
// connection used outside the thread that made it. While it is installed it passes no message on,
// so other output is lost.
void countThreadWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && text.contains(QLatin1String("thread"), Qt::CaseInsensitive))
        ++g_threadWarnings;
}

TEST_F(LogStore, WritersOnThreeThreadsWhileTheGuiThreadReads)
{
    constexpr int kPerThread = 3334;
    g_threadWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countThreadWarnings);
    std::atomic<int> refused{0};
    std::atomic<int> running{3};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        // t is captured by value because the loop changes it. The rest is held by reference, so
        // the threads must be joined before these locals go away.
        writers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                Pelko_LogInfo r = logRecord(0, 3, QDateTime::currentDateTime());
                // The device number marks the writer, so the rows can be counted per thread at the
                // end and a loss can be traced to one of them.
                r.DeviceID = t;
                r.ChannelID = i;
                if (store->addLog(r) != 1)
                    ++refused;
            }
            --running;
        });
    }
    int pages = 0;
    while (running.load() > 0) {
        // The pattern is first page, next, next, then the first again, so both the reset and the
        // walk forward run while rows are being added.
        page(pages % 3 == 0 ? 0 : 2);
        ++pages;
    }
    for (std::thread& w : writers)
        w.join();
    // The threads are done, but their rows may still be queued. The handler stays in place over
    // this wait, so warnings raised while the last of the 10002 rows are written count as well.
    const bool all = waitRows(3 * kPerThread);
    qInstallMessageHandler(previous);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_TRUE(all) << rowCount();
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(rowCount(QStringLiteral("DeviceID = %1").arg(t)), kPerThread) << t;
    EXPECT_GT(pages, 0);
    EXPECT_EQ(g_threadWarnings.load(), 0);
    // The store ends with the facade while nothing is left to write.
}

// A removed user's log goes with the user: a new user given the same name starts with an empty
// log, and the old rows are set aside in data/users, not lost.
TEST_F(LogStore, ARemovedUsersLogGoesWithItAndANewUserOfItsNameStartsEmpty)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    const QString users = appDirectory() + QStringLiteral("/data/users");
    // Tells whether a row with exactly this text is on the first page, in the file the store reads
    // now. It sees at most the 128 oldest rows of the last day, so the logs here have to stay
    // short.
    const auto rowsOf = [&](const QString& name) {
        QStringList texts;
        for (const Pelko_LogInfo& r : page(0).rows) {
            texts << QString::fromLocal8Bit(r.Info);
        }
        return texts.contains(name);
    };
    const auto logInAs = [&](const QString& name, const QString& password) {
        if (logic->userLogin(name, password, 0, nullptr) != 1 || store->open() != 1)
            return false;
        // A row of the session: once the page shows it, the store reads this user's file. What is
        // queued before the store has switched files still goes to the previous user's, so the
        // row is handed over again until it shows.
        const QString marker =
            name + QStringLiteral(" in ") + QString::number(QDateTime::currentMSecsSinceEpoch());
        // The milliseconds in the marker tell the two logins of bob apart. The whole text is short
        // enough to come back uncut, which the exact comparison in rowsOf needs.
        return guitest::waitFor(
            [&] {
                if (rowsOf(marker))
                    return true;
                store->addLog(
                    logRecord(0, 5, QDateTime::currentDateTime(), marker.toLocal8Bit().constData()));
                return false;
            },
            10000);
    };

    ASSERT_GT(logic->addUser(QStringLiteral("bob"), QStringLiteral("b0b"), 65535), 0);
    ASSERT_TRUE(logInAs(QStringLiteral("bob"), QStringLiteral("b0b")));
    store->addLog(logRecord(0, 5, QDateTime::currentDateTime(), "the first bob's row"));
    // Seeing the row on the page proves that it is in the first bob's file before the store moves
    // on to another user.
    ASSERT_TRUE(guitest::waitFor([&] { return rowsOf(QStringLiteral("the first bob's row")); }, 10000));
    // This login takes the store off bob's file before bob is removed and the folder is set aside.
    ASSERT_TRUE(logInAs(QStringLiteral("admin"), QString::fromLatin1(guitest::adminPassword())));

    ASSERT_TRUE(logic->removeUser(QStringLiteral("bob")));
    const QStringList aside = QDir(users).entryList({QStringLiteral("bob..removed-*")}, QDir::Dirs);
    ASSERT_EQ(aside.size(), 1) << QDir(users).entryList().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(users + QStringLiteral("/bob")));

    ASSERT_GT(logic->addUser(QStringLiteral("bob"), QStringLiteral("n3w"), 65535), 0);
    ASSERT_TRUE(logInAs(QStringLiteral("bob"), QStringLiteral("n3w")));
    // logInAs has already seen its marker, so the page comes from the new bob's file and the
    // missing row is not just one read too early.
    EXPECT_FALSE(rowsOf(QStringLiteral("the first bob's row")));

    // The first bob's log is kept where it was set aside.
    path = users + QLatin1Char('/') + aside.first() + QStringLiteral("/logs.db");
    // No rows were counted earlier in this test, so check() connects only now and takes the path
    // just set. The doubled quote is SQL's way to write one quote inside a text.
    EXPECT_EQ(rowCount(QStringLiteral("Info = 'the first bob''s row'")), 1);
}

// Without the fixture there is no TearDown, so the test releases the facade itself. The folder is
// made before the store is first asked for, so the store cannot create the file ahead of it.
TEST(LogStoreOpen, RecordsWaitForTheFileAndAFailedOpenRefusesThem)
{
    ASSERT_TRUE(guitest::startSession(kEmptyWorld));
    // logs.db as a folder cannot be opened as a database.
    ASSERT_TRUE(QDir().mkpath(guitest::adminDir() + QStringLiteral("/logs.db")));
    CSqlLogManager* store = CSqlLogManager::instance();
    const Pelko_LogInfo record = logRecord(0, 3, QDateTime::currentDateTime());
    // The worker may or may not have tried the file yet: the first record is taken either way.
    EXPECT_EQ(store->addLog(record), 1);
    // Records are taken while the result of opening is unknown. Once opening has failed addLog
    // returns -1, so the call is repeated until that happens.
    ASSERT_TRUE(guitest::waitFor([&] { return store->addLog(record) == -1; }));
    EXPECT_FALSE(store->isOpened());
    // Reading a store without a file finds nothing and still reports the page.
    QList<int> count;
    QObject::connect(store, &CSqlLogManager::getQueryLogInfoNumResult,
                     [&](int k, int n, int first, int last) {
                         count = {k, n, first, last};
                     });
    store->queryLogInfo(128, QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime(), 0, 0, -1,
                        0);
    // Nothing is delivered and both ids are 0, but the count is still the page size, as for any
    // query without a sub-type.
    EXPECT_EQ(count, (QList<int>{0, 128, 0, 0}));
    CGlobalLogic::releaseInstance();
    EXPECT_EQ(CSqlLogManager::existingInstance(), nullptr);
}

TEST(LogStoreOpen, AStoreMadeBeforeTheLoginOpensAfterIt)
{
    guitest::useWorld(kEmptyWorld);
    // config.ini is written before the facade is first asked for, and it holds the same password
    // that the login below gives.
    guitest::writeFile(QStringLiteral("config.ini"),
                       QByteArray("[Secrets]\ndefaultAdminPassword=") + guitest::adminPassword() + "\n");
    CGlobalLogic* logic = CGlobalLogic::instance();
    CSqlLogManager* store = CSqlLogManager::instance();
    EXPECT_EQ(store->open(), -1) << "nobody is logged in";
    // Records of the start wait for the file.
    EXPECT_EQ(store->addLog(logRecord(0, 2, QDateTime::currentDateTime())), 1);
    EXPECT_EQ(store->addLog(logRecord(0, 3, QDateTime::currentDateTime())), 1);
    ASSERT_EQ(
        logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(guitest::adminPassword()), 0, nullptr),
        1);
    ASSERT_EQ(store->open(), 1);
    // The 1 from open() does not yet mean that the file is open; isOpened() turns true some time
    // later.
    ASSERT_TRUE(guitest::waitFor([&] { return store->isOpened(); }));
    QList<int> kinds;
    QObject::connect(store, &CSqlLogManager::queryLogInfoResult,
                     [&](Pelko_LogInfo r) { kinds << r.SubLogType; });
    // The two early rows are written in the background, so the query is repeated. The list is
    // cleared each time because each query delivers all the matches again, and other rows in the
    // log do no harm.
    EXPECT_TRUE(guitest::waitFor([&] {
        kinds.clear();
        store->queryLogInfo(128, QDateTime::currentDateTime().addDays(-1),
                            QDateTime::currentDateTime().addDays(1), 0, 0, -1, 0);
        return kinds.contains(2) && kinds.contains(3);
    }));
    EXPECT_EQ(store->databasePath(), guitest::adminDir() + QStringLiteral("/logs.db"));
    CGlobalLogic::releaseInstance();
}

// The user's log is the user's alone whatever the umask: the database, its WAL and shared-memory
// files, and the folder, as the library keeps the user's other files; a log of an older run that
// others could read is narrowed.
class LogStorePrivacy : public ::testing::TestWithParam<std::pair<mode_t, bool>>
{
protected:
    // Runs even when an ASSERT ends the body early, so the next case starts without a facade left
    // over from this one.
    void TearDown() override { CGlobalLogic::releaseInstance(); }
};

TEST_P(LogStorePrivacy, TheLogIsItsOwnersAlone)
{
    const mode_t mask = GetParam().first;
    const bool older = GetParam().second;
    // The umask belongs to the whole process, so it also covers files made on the store's own
    // thread. It is set before the session creates any folder or file.
    const mode_t previous = ::umask(mask);
    const QString folder = guitest::adminDir();
    if (older) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/logs.db"));
        // An empty file is a valid new database for SQLite, so the store can open it and create
        // its tables in it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Qt writes permissions as hex digits for owner, user, group and other, so 0x6644 is the
        // Unix mode 0644, which others can read.
        ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions(0x6644)));
    }
    ASSERT_TRUE(guitest::startSession(kEmptyWorld));
    CSqlLogManager* store = CSqlLogManager::instance();
    ASSERT_TRUE(guitest::waitFor([&] { return store->isOpened(); }));
    EXPECT_EQ(store->addLog(logRecord(0, 3, QDateTime::currentDateTime())), 1);
    const QString path = store->databasePath();
    // The WAL file appears once the database is in use in that mode, so the modes are read only
    // after it is there.
    ASSERT_TRUE(guitest::waitFor([&] { return QFileInfo::exists(path + QStringLiteral("-wal")); }));
    ::umask(previous);
    // A file that is missing gives -1 and so fails the comparison. The mask 07777 keeps the
    // set-uid, set-gid and sticky bits, which must be clear too.
    const auto modeOf = [](const QString& file) {
        struct stat info;
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    EXPECT_EQ(modeOf(folder), 0700);
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(modeOf(path + QLatin1String(suffix)), 0600) << suffix;
}

// A umask of 022 still lets others read and 0 takes nothing away, so in neither case can 0700 and
// 0600 come from the umask. The third case starts with a logs.db already at 0644, which has to be
// narrowed.
INSTANTIATE_TEST_SUITE_P(Umasks, LogStorePrivacy,
                         ::testing::Values(std::make_pair(mode_t(022), false),
                                           std::make_pair(mode_t(0), false),
                                           std::make_pair(mode_t(022), true)));

} // namespace
