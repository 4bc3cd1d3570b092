// Tour projects in tour.db and saved views in view.db: one Projects row and 64 ProjectVideo rows
// per project, cached in key order, and the exports over them.
#include "PelkoClient.h"
#include "core/api/ChannelSession.h"
#include "core/api/LibraryState.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/WriteLogThread.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/TourInfoManager.h"
#include "core/stores/ViewProjectInfoManager.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One event as the callback saw it. The record is held by value, and it stays all zero for events
// other than the removal of a view.
struct RemovedView
{
    int kind;
    int code;
    Pelko_ViewProjectInfo record;
};

// Guards g_events, which the callback and the tests both touch. The tests take it too before they
// read or clear the list.
QMutex g_eventsMutex;
std::vector<RemovedView> g_events;

// Stores every event it is given, whatever its kind, so a test can also tell that no others were
// raised. It copies the bytes behind d1 during the call, so the test does not depend on that
// pointer afterwards.
int recordEvent(int kind, int code, long, int, int, void* d1, void*, int, void*)
{
    QMutexLocker lock(&g_eventsMutex);
    RemovedView e{kind, code, {}};
    // d1 is read as a view record for this one event only. For another event it may point to
    // something else or be null.
    if (kind == PELKO_EVENT_KIND_WINDOW && code == PELKO_EVENT_VIEW_PROJECT_REMOVED && d1)
        std::memcpy(&e.record, d1, sizeof e.record);
    g_events.push_back(e);
    return 0;
}

class ProjectStoresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is assembled by hand here, without the library's threads.
        pelko::setLibraryStarted(true);
        CSessionRegistry::instance()->setEventCallback(&recordEvent, nullptr);
        {
            // The list is global and outlives the test object, so events of an earlier test have
            // to be cleared.
            QMutexLocker lock(&g_eventsMutex);
            g_events.clear();
        }
        m_dir = pelko::appDirectory() + QStringLiteral("/data/users/") +
                QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(m_dir));
        // The directory is set before the instances are dropped, so that the next instance() call
        // opens its file in this test's folder.
        pelko::setDataDirectory(m_dir);
        CTourInfoManager::destroyInstance();
        CViewProjectInfoManager::destroyInstance();
    }
    void TearDown() override
    {
        // The sessions belong to the registry, not to the test. A window left in the Playing state
        // would turn up in views created by a later test.
        for (int w : m_playing)
            CSessionRegistry::instance()->channelSession(w)->reset();
        CTourInfoManager::destroyInstance();
        CViewProjectInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
        CSessionRegistry::detachEventCallback();
        // The folder goes last, after the stores with their open files are destroyed and the data
        // directory is unset.
        QDir(m_dir).removeRecursively();
        pelko::setLibraryStarted(false);
    }

    // Runs one statement on a file through a connection of the test's own; rows as text columns.
    std::vector<std::vector<QString>> sql(const QString& file, const QString& statement)
    {
        // Declared outside the inner block so that the rows outlive the connection. An INSERT
        // yields no rows and gives an empty result.
        std::vector<std::vector<QString>> rows;
        {
            // The inner block ends the life of db and q before removeDatabase() below, which Qt
            // requires. Removing the connection on each call is also what lets the fixed name be
            // used again.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-projects"));
            db.setDatabaseName(m_dir + QLatin1Char('/') + file);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
            while (q.next()) {
                std::vector<QString> row;
                for (int c = 0; c < q.record().count(); ++c)
                    row.push_back(q.value(c).toString());
                rows.push_back(row);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test-projects"));
        return rows;
    }

    // Builds a tour without a key: TourIndex stays 0 until the append fills it in.
    static Pelko_ProjectInfo tour(const char* name, int stay, std::vector<int> validWindows = {})
    {
        Pelko_ProjectInfo p;
        // Clears padding and unused name bytes as well, because one test compares whole structs
        // with memcmp.
        std::memset(&p, 0, sizeof p);
        // Copies at most one byte less than the field holds. The zeroing above supplies the
        // terminator, so a longer name is cut here.
        std::strncpy(p.Name, name, sizeof p.Name - 1);
        p.StayTime = stay;
        p.WindowMode = 16;
        // The values follow from the window number, so a mixed-up window is noticed: window 17
        // gets device 117, channel 1 and stream 1, and window 63 gets device 163, channel 3 and
        // stream 1.
        for (int w : validWindows) {
            p.WndInfo[w].isValid = 1;
            p.WndInfo[w].DeviceID = 100 + w;
            p.WndInfo[w].Channel = w % 4;
            p.WndInfo[w].Stream = w % 2;
        }
        return p;
    }

    // Makes a window look as if it were playing by setting the fields of its session. No device or
    // stream is involved.
    void play(int window, int device, int channel, int stream)
    {
        ChannelSession* s = CSessionRegistry::instance()->channelSession(window);
        // A failed ASSERT in a helper leaves the helper, not the test that called it.
        ASSERT_NE(s, nullptr);
        s->setDeviceId(device);
        s->setChannel(channel);
        s->setStream(stream);
        s->setPlayState(ChannelSession::Playing);
        // Remembered so that TearDown() can reset the session.
        m_playing.push_back(window);
    }

    // Drops the cached stores and reads the files again, as a new login does.
    void reload()
    {
        CTourInfoManager::destroyInstance();
        CViewProjectInfoManager::destroyInstance();
        // The instances are new, so what the tests see after this was read from the files.
        ASSERT_TRUE(CTourInfoManager::instance()->loadTourProjects());
        ASSERT_TRUE(CViewProjectInfoManager::instance()->loadViewProjects());
    }

    QString m_dir;
    std::vector<int> m_playing;
};

TEST_F(ProjectStoresTest, FilesCarryTheirExactTables)
{
    // The two calls create the files and their tables. Opening a missing file through sql() would
    // just make an empty one.
    CTourInfoManager::instance();
    CViewProjectInfoManager::instance();
    // Names are sorted by byte value and a capital V comes before a small s, so ProjectVideo is at
    // index 0 and Projects at index 1.
    const QString schema = QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name IN "
                                          "('Projects','ProjectVideo') ORDER BY name");
    const auto tourTables = sql(QStringLiteral("tour.db"), schema);
    ASSERT_EQ(tourTables.size(), 2u);
    EXPECT_EQ(tourTables[0][0], QString::fromLatin1(CTourInfoManager::kCreateProjectVideo));
    EXPECT_EQ(tourTables[1][0], QString::fromLatin1(CTourInfoManager::kCreateProjects));
    // The row id and TourIndex are separate columns. The key the client functions work with is
    // TourIndex.
    EXPECT_TRUE(
        tourTables[1][0].startsWith("CREATE TABLE Projects (ID INTEGER PRIMARY KEY AUTOINCREMENT,TourIndex"));
    const auto viewTables = sql(QStringLiteral("view.db"), schema);
    ASSERT_EQ(viewTables.size(), 2u);
    EXPECT_EQ(viewTables[0][0], QString::fromLatin1(CViewProjectInfoManager::kCreateProjectVideo));
    EXPECT_EQ(viewTables[1][0], QString::fromLatin1(CViewProjectInfoManager::kCreateProjects));
}

TEST_F(ProjectStoresTest, KeysStartAtOneAndFollowTheLargest)
{
    Pelko_ProjectInfo a = tour("a", 5, {0, 63});
    ASSERT_EQ(Pelko_Client_AppendTourProject(&a), 1);
    EXPECT_EQ(a.TourIndex, 1);
    // All 64 windows get a row, although only windows 0 and 63 are valid in this tour.
    EXPECT_EQ(sql("tour.db", "SELECT * FROM ProjectVideo WHERE ProjectIndex = 1").size(), 64u);
    const auto row = sql("tour.db", "SELECT TourIndex, Name, StayTime, WindowMode, isValid FROM Projects");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], (std::vector<QString>{"1", "a", "5", "16", "1"}));

    Pelko_ProjectInfo b = tour("b", 7);
    Pelko_ProjectInfo c = tour("c", 9);
    ASSERT_EQ(Pelko_Client_AppendTourProject(&b), 1);
    ASSERT_EQ(Pelko_Client_AppendTourProject(&c), 1);
    EXPECT_EQ(c.TourIndex, 3);
    EXPECT_EQ(Pelko_Client_GetTourProjectsCount(), 3);

    // Removing the largest key frees it for the next project.
    ASSERT_EQ(Pelko_Client_RemoveTourProject(3), 1);
    // The window rows go together with the project. Rows left behind would belong to the next tour
    // that is given key 3.
    EXPECT_TRUE(sql("tour.db", "SELECT * FROM ProjectVideo WHERE ProjectIndex = 3").empty());
    Pelko_ProjectInfo d = tour("d", 1);
    ASSERT_EQ(Pelko_Client_AppendTourProject(&d), 1);
    // The new key is the largest one present plus one, here 2 + 1 = 3. The AUTOINCREMENT row id,
    // by contrast, does not reuse a number.
    EXPECT_EQ(d.TourIndex, 3);
}

TEST_F(ProjectStoresTest, ToursReadBackAfterReloadAndWalkInKeyOrder)
{
    Pelko_ProjectInfo a = tour("it's mine", 5, {0, 17, 63});
    Pelko_ProjectInfo b = tour("second", 2, {1});
    ASSERT_EQ(Pelko_Client_AppendTourProject(&a), 1);
    ASSERT_EQ(Pelko_Client_AppendTourProject(&b), 1);
    reload();

    Pelko_ProjectInfo out;
    ASSERT_EQ(Pelko_Client_GetFirstTourProject(&out), 1);
    // Whole structs can be compared because tour() zeroes them first and the append wrote the key
    // back into a and b.
    EXPECT_EQ(std::memcmp(&out, &a, sizeof out), 0);
    ASSERT_EQ(Pelko_Client_GetNextTourProject(&out), 1);
    EXPECT_EQ(std::memcmp(&out, &b, sizeof out), 0);
    EXPECT_EQ(Pelko_Client_GetNextTourProject(&out), -2);
    // The end of the walk is stable: asking again gives -2 once more and does not start over.
    EXPECT_EQ(Pelko_Client_GetNextTourProject(&out), -2);

    ASSERT_EQ(Pelko_Client_GetTourProject(1, &out), 1);
    EXPECT_STREQ(out.Name, "it's mine");
    // An unknown key answers 0, whereas the null pointers below answer -1.
    EXPECT_EQ(Pelko_Client_GetTourProject(9, &out), 0);
    EXPECT_EQ(Pelko_Client_GetTourProject(1, nullptr), -1);
    EXPECT_EQ(Pelko_Client_GetFirstTourProject(nullptr), -1);
    EXPECT_EQ(Pelko_Client_GetNextTourProject(nullptr), -1);
}

TEST_F(ProjectStoresTest, WalkSurvivesRemovalUnderTheCursorAndEmptyStoreAnswersMinusTwo)
{
    Pelko_ProjectInfo out;
    // With no tours stored, both the first and the next call answer -2, even though no walk has
    // begun.
    EXPECT_EQ(Pelko_Client_GetFirstTourProject(&out), -2);
    EXPECT_EQ(Pelko_Client_GetNextTourProject(&out), -2);
    for (const char* name : {"a", "b", "c"}) {
        Pelko_ProjectInfo p = tour(name, 1);
        ASSERT_EQ(Pelko_Client_AppendTourProject(&p), 1);
    }
    ASSERT_EQ(Pelko_Client_GetFirstTourProject(&out), 1);
    ASSERT_EQ(Pelko_Client_GetNextTourProject(&out), 1);
    ASSERT_EQ(out.TourIndex, 2);
    // Removes the tour the cursor is standing on. The walk must go on with the next larger key, 3,
    // so it cannot rely on the removed record still being there.
    ASSERT_EQ(Pelko_Client_RemoveTourProject(2), 1);
    ASSERT_EQ(Pelko_Client_GetNextTourProject(&out), 1);
    EXPECT_EQ(out.TourIndex, 3);
}

TEST_F(ProjectStoresTest, EditChangesRowsAndCacheButNotAnUncachedKey)
{
    Pelko_ProjectInfo a = tour("a", 5, {3});
    ASSERT_EQ(Pelko_Client_AppendTourProject(&a), 1);
    Pelko_ProjectInfo changed = tour("o'clock", 30, {4});
    changed.TourIndex = 77; // the key comes from the argument
    ASSERT_EQ(Pelko_Client_EditTourProject(1, &changed), 1);
    // Key 2 was never added. The edit answers 0 and creates nothing, as the count of 1 at the end
    // confirms.
    EXPECT_EQ(Pelko_Client_EditTourProject(2, &changed), 0);
    // A null struct answers 0 here, not the -1 that the reading functions give.
    EXPECT_EQ(Pelko_Client_EditTourProject(1, nullptr), 0);

    reload();
    Pelko_ProjectInfo out;
    ASSERT_EQ(Pelko_Client_GetTourProject(1, &out), 1);
    EXPECT_STREQ(out.Name, "o'clock");
    EXPECT_EQ(out.StayTime, 30);
    EXPECT_EQ(out.TourIndex, 1);
    // An edit replaces all the windows: window 3 was valid in the old tour and is not in the new
    // one, so it must be cleared.
    EXPECT_EQ(out.WndInfo[3].isValid, 0);
    EXPECT_EQ(out.WndInfo[4].isValid, 1);
    EXPECT_EQ(out.WndInfo[4].DeviceID, 104);
    EXPECT_EQ(Pelko_Client_GetTourProjectsCount(), 1);
}

TEST_F(ProjectStoresTest, LoadKeepsTheFirstOfADuplicateKeyAndSkipsStrayWindows)
{
    // Creates the tables, so that the rows can be written past the store's own checks.
    CTourInfoManager::instance();
    // The table accepts the same TourIndex twice, so the load has to choose. It keeps the first
    // row, with mode 4, and not the later one with mode 9.
    sql("tour.db",
        "INSERT INTO Projects (TourIndex, Name, StayTime, WindowMode, isValid) VALUES (4, 'first', 1, 4, 1)");
    sql("tour.db",
        "INSERT INTO Projects (TourIndex, Name, StayTime, WindowMode, isValid) VALUES (4, 'again', 2, 9, 1)");
    // Windows are numbered 0 to 63. The values 64 and -1 lie just outside on either side, and
    // taking them as an index would write beyond the array.
    sql("tour.db", "INSERT INTO ProjectVideo (ProjectIndex, WndNo, DeviceID, Channel, Stream, isValid) "
                   "VALUES (4, 64, 1, 1, 1, 1)");
    sql("tour.db", "INSERT INTO ProjectVideo (ProjectIndex, WndNo, DeviceID, Channel, Stream, isValid) "
                   "VALUES (4, -1, 1, 1, 1, 1)");
    // A valid window with a flag of 5. The load is expected to turn any such value into a plain 1.
    sql("tour.db", "INSERT INTO ProjectVideo (ProjectIndex, WndNo, DeviceID, Channel, Stream, isValid) "
                   "VALUES (4, 2, 12, 3, 1, 5)");
    reload();
    EXPECT_EQ(Pelko_Client_GetTourProjectsCount(), 1);
    Pelko_ProjectInfo out;
    ASSERT_EQ(Pelko_Client_GetTourProject(4, &out), 1);
    EXPECT_STREQ(out.Name, "first");
    EXPECT_EQ(out.WindowMode, 4);
    EXPECT_EQ(out.WndInfo[2].isValid, 1);
    EXPECT_EQ(out.WndInfo[2].DeviceID, 12);
    EXPECT_EQ(out.WndInfo[2].Channel, 3);
    // Adding up the flags proves two things: the stray rows landed in no window, and the flag of 5
    // was not copied as it is, which would give 5 instead of 1.
    int valid = 0;
    for (const Pelko_ProjectWndInfo& w : out.WndInfo)
        valid += w.isValid;
    EXPECT_EQ(valid, 1);
}

TEST_F(ProjectStoresTest, CreateViewArguments)
{
    // Window 5 is the only one playing, so a range creates a view only if it includes 5.
    play(5, 42, 3, 1);
    struct Case
    {
        const char* name;
        int first;
        int count;
        int expected;
    };
    // A null name, a negative argument, or a range such as 450 with 50, whose sum is 500, answers
    // -1. A range in which nothing plays answers -23: windows 6 to 15 begin just after window 5.
    const Case cases[] = {
        {nullptr, 0, 1, -1}, {"v", -1, 1, -1}, {"v", 0, -1, -1},
        {"v", 450, 50, -1},  {"v", 0, 0, -23}, {"v", 6, 10, -23}, // nothing plays there
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pelko_Client_CreateViewProject(c.name, c.first, c.count), c.expected)
            << (c.name ? c.name : "(null)") << " " << c.first << " " << c.count;
    // Six windows from 0 run up to window 5, so the range just reaches the playing one.
    EXPECT_EQ(Pelko_Client_CreateViewProject("v", 0, 6), 1);
    // A name in use is refused before anything else is looked at.
    EXPECT_EQ(Pelko_Client_CreateViewProject("v", 0, 0), -33);
    // Nothing plays from window 450 on, yet the answer is the one for the name, not -23.
    EXPECT_EQ(Pelko_Client_CreateViewProject("v", 450, 49), -33);
}

// View and tour names that would be stored cut are refused as device and group names are: the
// same code and the same form of error-log line, nothing stored. The limit is in bytes of UTF-8.
TEST_F(ProjectStoresTest, NamesThatWouldBeCutAreRefused)
{
    // Creates view.db and its tables, which the query below needs even though each create is
    // refused.
    CViewProjectInfoManager::instance();
    play(5, 42, 3, 1);
    const QByteArray han = QString(QChar(0x4E2D)).toUtf8(); // three bytes
    // The sizes are 64, 66 and 300 bytes against a limit of 63. The second has just 22 characters,
    // which shows that bytes are counted and not characters.
    for (const QByteArray& name : {QByteArray(64, 'v'), han.repeated(22), QByteArray(300, 'v')})
        EXPECT_EQ(Pelko_Client_CreateViewProject(name.constData(), 5, 1), -1) << name.size();
    // The name fills its whole field without a terminating zero, which tour() cannot produce. The
    // check must stop at the end of the field.
    Pelko_ProjectInfo unended = tour("", 5);
    std::memset(unended.Name, 't', sizeof unended.Name);
    EXPECT_EQ(Pelko_Client_AppendTourProject(&unended), -1);
    EXPECT_EQ(Pelko_Client_GetTourProjectsCount(), 0);
    EXPECT_TRUE(sql("view.db", "SELECT * FROM Projects").empty());

    // Counts how often a line occurs in the log file. A file that cannot be opened counts as 0, so
    // the caller simply goes on waiting.
    const auto logged = [](const char* line) {
        QFile log(CWriteLogThread::instance()->fileName());
        return log.open(QIODevice::ReadOnly)
                   ? QString::fromLocal8Bit(log.readAll()).count(QLatin1String(line))
                   : 0;
    };
    // The log is written by a thread of its own, so the lines may arrive late. Three refused views
    // and one refused tour are expected. The counts cover the whole file, so no earlier test may
    // have logged the same lines there.
    EXPECT_TRUE(pelko::test::waitUntil([&] {
        return logged("Create view failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the name is longer than 63 "
                      "bytes") == 3 &&
               logged(
                   "Add tour failed: PELKO_CLIENT_ERROR_INVALID_PARAM, the name is longer than 63 bytes") ==
                   1;
    }));

    // Names that fill their field are kept whole.
    EXPECT_EQ(Pelko_Client_CreateViewProject(han.repeated(21).constData(), 5, 1), 1);
    // 63 bytes plus the terminating zero is the most the field can hold.
    Pelko_ProjectInfo filled = tour(QByteArray(63, 't').constData(), 5);
    EXPECT_EQ(Pelko_Client_AppendTourProject(&filled), 1);
    Pelko_ProjectInfo out;
    ASSERT_EQ(Pelko_Client_GetTourProject(filled.TourIndex, &out), 1);
    EXPECT_EQ(QByteArray(out.Name), QByteArray(63, 't'));
}

// A tour the runner could not run as given is refused, added or edited, and the store keeps what
// it held.
TEST_F(ProjectStoresTest, ToursWithACutNameOrAStayOutsideItsRangeAreRefused)
{
    Pelko_ProjectInfo kept = tour("kept", 30);
    ASSERT_EQ(Pelko_Client_AppendTourProject(&kept), 1);
    const QByteArray han = QString(QChar(0x4E2D)).toUtf8(); // three bytes
    // The cases run against both the add and the edit. The two stays at the limits, 0 and
    // PELKO_TOUR_STAY_MAX, are accepted, so the range includes its ends. The name cut inside a
    // character has 62 bytes, which would fit, and is refused for its broken last character alone.
    struct Case
    {
        const char* what;
        QByteArray name;
        int stay;
        bool refused;
    } cases[] = {
        {"a day and more", "long", 9999, true},
        {"negative", "minus", -5, true},
        {"one past an hour", "hour", PELKO_TOUR_STAY_MAX + 1, true},
        {"cut inside its last character", han.repeated(20) + han.left(2), 30, true},
        {"a broken character inside", "a" + han.left(1) + "b", 30, true},
        {"an hour", "hour", PELKO_TOUR_STAY_MAX, false},
        {"no stay", "brief", 0, false},
        {"whole characters", han.repeated(21), 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pelko_ProjectInfo p = tour(c.name.constData(), c.stay);
        // Accepted cases add a tour and the list grows through the loop, so the count is compared
        // with its value just before the append.
        const int count = Pelko_Client_GetTourProjectsCount();
        EXPECT_EQ(Pelko_Client_AppendTourProject(&p), c.refused ? PELKO_CLIENT_ERROR_INVALID_PARAM : 1);
        EXPECT_EQ(Pelko_Client_GetTourProjectsCount(), count + (c.refused ? 0 : 1));
        // A struct of its own, because an accepted append has already written a key into p.
        Pelko_ProjectInfo edit = tour(c.name.constData(), c.stay);
        EXPECT_EQ(Pelko_Client_EditTourProject(kept.TourIndex, &edit),
                  c.refused ? PELKO_CLIENT_ERROR_INVALID_PARAM : 1);
        Pelko_ProjectInfo out;
        ASSERT_EQ(Pelko_Client_GetTourProject(kept.TourIndex, &out), 1);
        // After a refused edit the old name and stay must both still be there. A half-applied edit
        // would show in one of them.
        EXPECT_EQ(QByteArray(out.Name), c.refused ? QByteArray("kept") : c.name);
        EXPECT_EQ(out.StayTime, c.refused ? 30 : c.stay);
        // Restores the tour, so that the next case again starts from "kept" with a stay of 30.
        Pelko_ProjectInfo back = tour("kept", 30);
        ASSERT_EQ(Pelko_Client_EditTourProject(kept.TourIndex, &back), 1);
    }
    // Looks at the file as well, in case a refused value was kept out of the cache but still
    // written.
    const auto rows = sql("tour.db", "SELECT StayTime FROM Projects WHERE StayTime < 0 OR StayTime > 3600");
    EXPECT_TRUE(rows.empty());
}

TEST_F(ProjectStoresTest, CreateViewSavesPlayingWindowsOfTheRange)
{
    play(10, 42, 3, 1);
    play(12, 43, 0, 0);
    play(200, 44, 1, 0); // beyond the 64 windows a record holds
    // The range covers windows 10 to 200. A window is stored at its distance from the first: 10
    // goes to 0, 12 to 2, and 200 would go to 190, past the last place of 63, so it is left out.
    const int id = Pelko_Client_CreateViewProject("it's a view", 10, 191);
    ASSERT_EQ(id, 1);
    reload();
    Pelko_ViewProjectInfo out;
    ASSERT_EQ(Pelko_Client_GetViewProject(id, &out), 1);
    EXPECT_STREQ(out.Name, "it's a view");
    // The number of windows asked for is kept as the mode, even though it is more than the 64 a
    // record has room for.
    EXPECT_EQ(out.WindowMode, 191);
    EXPECT_EQ(out.ProjectID, 1);
    int valid = 0;
    for (const Pelko_ProjectWndInfo& w : out.WndInfo)
        valid += w.isValid;
    EXPECT_EQ(valid, 2);
    EXPECT_EQ(out.WndInfo[0].DeviceID, 42);
    EXPECT_EQ(out.WndInfo[0].Channel, 3);
    EXPECT_EQ(out.WndInfo[0].Stream, 1);
    EXPECT_EQ(out.WndInfo[2].DeviceID, 43);
    // The window rows of view.db refer to their project by ProjectID, where those of tour.db use
    // ProjectIndex.
    EXPECT_EQ(sql("view.db", "SELECT * FROM ProjectVideo WHERE ProjectID = 1").size(), 64u);
    // The records were reloaded before this, so the check for a name in use also covers views read
    // from the file.
    EXPECT_EQ(Pelko_Client_CreateViewProject("it's a view", 10, 1), -33);
}

TEST_F(ProjectStoresTest, ViewRemovalReportsTheRecordAndForgetsIt)
{
    play(0, 42, 3, 1);
    ASSERT_EQ(Pelko_Client_CreateViewProject("one", 0, 1), 1);
    ASSERT_EQ(Pelko_Client_CreateViewProject("two", 0, 1), 2);
    // The event must carry the whole record, since the view can no longer be looked up once it has
    // been removed.
    ASSERT_EQ(Pelko_Client_RemoveViewProject(1), 1);
    {
        QMutexLocker lock(&g_eventsMutex);
        // The callback records every event, so a size of 1 also means that creating the two views
        // raised none.
        ASSERT_EQ(g_events.size(), 1u);
        EXPECT_EQ(g_events[0].kind, PELKO_EVENT_KIND_WINDOW);
        EXPECT_EQ(g_events[0].code, PELKO_EVENT_VIEW_PROJECT_REMOVED);
        EXPECT_EQ(g_events[0].record.ProjectID, 1);
        EXPECT_STREQ(g_events[0].record.Name, "one");
        EXPECT_EQ(g_events[0].record.WndInfo[0].DeviceID, 42);
    }
    Pelko_ViewProjectInfo out;
    EXPECT_EQ(Pelko_Client_GetViewProject(1, &out), 0);
    // The walk now begins at view 2, and -2 after it confirms that nothing else is left.
    ASSERT_EQ(Pelko_Client_GetFirstViewProject(&out), 1);
    EXPECT_EQ(out.ProjectID, 2);
    EXPECT_EQ(Pelko_Client_GetNextViewProject(&out), -2);
    EXPECT_EQ(Pelko_Client_GetViewProject(2, nullptr), -1);
    reload();
    EXPECT_EQ(Pelko_Client_GetViewProject(1, &out), 0);
    // The reload shows that the removal reached the file and took nothing of view 2 with it.
    EXPECT_EQ(Pelko_Client_GetViewProject(2, &out), 1);
    // The name is free again.
    EXPECT_EQ(Pelko_Client_CreateViewProject("one", 0, 1), 3);
}

TEST_F(ProjectStoresTest, WithoutADataDirectoryNothingIsStored)
{
    pelko::setDataDirectory(QString());
    // The instance from SetUp's directory must not be used any more; the next call builds one that
    // has no directory.
    CTourInfoManager::destroyInstance();
    Pelko_ProjectInfo a = tour("a", 5);
    // Without a place to store it the tour is refused with 0 and is not kept in the cache either,
    // as the count shows.
    EXPECT_EQ(Pelko_Client_AppendTourProject(&a), 0);
    EXPECT_EQ(Pelko_Client_GetTourProjectsCount(), 0);
    EXPECT_FALSE(CTourInfoManager::instance()->loadTourProjects());
}

} // namespace
