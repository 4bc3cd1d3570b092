// Per-user settings: paths and record settings in the user's config.ini, record plans, alarm
// settings of live windows, and the PTZ tables.
#include "test_login_fixture.h"

#include "core/base/CodePage.h"
#include "core/stores/RecordPlanManager.h"
#include "core/stores/UserSettings.h"
#include "core/stores/XmlAlarmLink.h"
#include "tests/support/FaultyFolder.h"

#include <QDate>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <thread>
#include <vector>

namespace pelko::test {
namespace {

// Every test starts from a new record settings cache and empty user paths. These live in
// singletons shared by the whole test process, so without the resets in SetUp and TearDown one
// test's settings would show up in the next, and checks on construction values would depend on
// test order.
class UserSettingsTest : public LoginFixture
{
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        // The next call of instance() builds the cache anew, with LeaveSpace 5000 and PackageTime
        // 0, which RecordSettingsComeBackAfterARestart relies on.
        CRecordSettingsCache::destroyInstance();
        CUserPaths::instance()->setCapturePath(QString());
        CUserPaths::instance()->setRecordPath(QString());
        CUserPaths::instance()->setDownloadPath(QString());
    }
    void TearDown() override
    {
        // Window 3's session is set up again because AlarmSettingsOfALiveWindow writes device 7
        // and channel 2 into it, and the session registry outlives the test.
        CSessionRegistry::instance()->channelSession(3)->init(3);
        LoginFixture::TearDown();
        CRecordSettingsCache::destroyInstance();
    }

    // Logs in as admin and waits until one more reload has been counted than before, so the user's
    // files are loaded when it returns. A failed ASSERT here leaves only this helper: the calling
    // test carries on and may fail again further down.
    void loginAdmin()
    {
        const int reloads = reloadsSinceSetUp(); // the reload may end before the login returns
        ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
        ASSERT_TRUE(waitForReloads(reloads + 1));
    }

    static QString userDir() { return appDir() + QStringLiteral("/data/users/admin"); }

    // Zeroed settings, so a test sets just the fields it is about. The untouched ones are saved as
    // zeros too: a test that sets LeaveSpace alone also stores PackageTime 0 and no disks.
    static std::unique_ptr<Pelko_RecordSettings> recordSettings()
    {
        auto s = std::make_unique<Pelko_RecordSettings>();
        std::memset(s.get(), 0, sizeof *s);
        return s;
    }
};

TEST_F(UserSettingsTest, WithoutASettingsFileALoginGivesTheDefaults)
{
    // The defaults of a login differ from the cache's construction values: LeaveSpace 0 and
    // PackageTime 30 here, against 5000 and 0 before any login. The numbers below therefore also
    // prove that the login's load took place.
    loginAdmin();
    char path[512] = {};
    ASSERT_EQ(Pelko_Client_GetCapturePath(path, sizeof path), 1);
    EXPECT_EQ(QString::fromLocal8Bit(path), userDir() + QStringLiteral("/pictures"));
    EXPECT_TRUE(QDir(path).exists());
    ASSERT_EQ(Pelko_Client_GetDownloadPath(path, sizeof path), 1);
    EXPECT_EQ(QString::fromLocal8Bit(path), userDir() + QStringLiteral("/downloads"));
    EXPECT_TRUE(QDir(path).exists());

    auto s = recordSettings();
    ASSERT_EQ(Pelko_Client_GetRecordSettings(s.get()), 1);
    EXPECT_EQ(s->LeaveSpace, 0);
    EXPECT_EQ(s->PackageTime, 30);
    EXPECT_FALSE(s->IsCover);
    EXPECT_EQ(s->DiskCount, 0);
    // A null pointer gives 0 here, while the getters and setters of the capture and download paths
    // answer null with -1.
    EXPECT_EQ(Pelko_Client_GetRecordSettings(nullptr), 0);
}

TEST_F(UserSettingsTest, RecordSettingsComeBackAfterARestart)
{
    // Before any login the cache holds its construction values.
    auto s = recordSettings();
    ASSERT_EQ(Pelko_Client_GetRecordSettings(s.get()), 1);
    EXPECT_EQ(s->LeaveSpace, 5000);
    EXPECT_EQ(s->PackageTime, 0);

    loginAdmin();
    s = recordSettings();
    s->LeaveSpace = 2048;
    s->PackageTime = 45;
    s->IsCover = true;
    s->DiskCount = 2;
    // One path has a space and the other a comma. An INI string list is itself separated by
    // commas, so the second path must come back as one entry: a DiskCount of 3 after the restart
    // would mean it was split.
    pelko::copyToField(s->Disks[0], "/srv/rec a");
    pelko::copyToField(s->Disks[1], "/srv/rec,b");
    ASSERT_EQ(Pelko_Client_SetRecordSettings(s.get()), 1);

    // One settings file, lower case, in the user's directory.
    EXPECT_TRUE(QFile::exists(userDir() + QStringLiteral("/config.ini")));
    EXPECT_FALSE(QFile::exists(userDir() + QStringLiteral("/Config.ini")));

    // A restart: the library's state is gone, the same user logs in again.
    CClientLogin::instance()->stopReloadWorker(5000);
    // The reload worker is stopped before this, as a reload still running could use the singletons
    // that are destroyed here.
    CRecordSettingsCache::destroyInstance();
    CClientContext::destroyInstance();
    // The new context knows nothing of the session control that the old one was given, so it gets
    // the fixture's again before the next login.
    ctx()->setSessionControl(control);
    auto fresh = recordSettings();
    ASSERT_EQ(Pelko_Client_GetRecordSettings(fresh.get()), 1);
    // 5000 is the construction value. If 2048 came back here, the old cache would have survived,
    // and the checks after the login would prove nothing about the file.
    EXPECT_EQ(fresh->LeaveSpace, 5000);
    loginAdmin();

    auto back = recordSettings();
    ASSERT_EQ(Pelko_Client_GetRecordSettings(back.get()), 1);
    EXPECT_EQ(back->LeaveSpace, 2048);
    EXPECT_EQ(back->PackageTime, 45);
    EXPECT_TRUE(back->IsCover);
    ASSERT_EQ(back->DiskCount, 2);
    // The trailing slash was not in the path given above: disk paths are kept as directories.
    EXPECT_STREQ(back->Disks[0], "/srv/rec a/");
    EXPECT_STREQ(back->Disks[1], "/srv/rec,b/");
}

// Each pair holds a path as given and as kept: a missing slash is added, several become one, and
// the root stays a single slash instead of becoming empty or doubled.
TEST_F(UserSettingsTest, RecordDiskPathsNameDirectoriesWhereverTheyAreRead)
{
    // Disk paths as a user or another program writes them, and as the library keeps them.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/srv/disk", "/srv/disk/"},
        {"/srv/disk2/", "/srv/disk2/"},
        {"/srv/disk3///", "/srv/disk3/"},
        {"/", "/"},
    };
    loginAdmin();

    // Given through the export: kept, returned and written with one trailing slash.
    auto s = recordSettings();
    // The count follows the table, so a row added to it is tested without further change, as long
    // as Disks has room for it.
    s->DiskCount = int32_t(cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        pelko::copyToField(s->Disks[i], cases[i].first);
    ASSERT_EQ(Pelko_Client_SetRecordSettings(s.get()), 1);
    auto back = recordSettings();
    ASSERT_EQ(Pelko_Client_GetRecordSettings(back.get()), 1);
    ASSERT_EQ(back->DiskCount, int32_t(cases.size()));
    QStringList expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_STREQ(back->Disks[i], cases[i].second);
        expected << QString::fromLatin1(cases[i].second);
    }
    // The file is read by a QSettings object of its own, so this checks what was stored and not
    // what the cache would answer. The normal form is already applied on writing, not just on
    // reading.
    EXPECT_EQ(QSettings(userDir() + QStringLiteral("/config.ini"), QSettings::IniFormat)
                  .value(QStringLiteral("Record/Disks"))
                  .toStringList(),
              expected);

    // Read from a settings file written by hand: the same at the next login.
    QStringList handWritten;
    for (const auto& c : cases)
        handWritten << QString::fromLatin1(c.first);
    {
        // The block matters: QSettings writes its changes at the latest when it is destroyed, so
        // the file holds the handwritten list before the login below reads it.
        QSettings file(userDir() + QStringLiteral("/config.ini"), QSettings::IniFormat);
        file.setValue(QStringLiteral("Record/Disks"), handWritten);
    }
    CClientLogin::instance()->stopReloadWorker(5000);
    // The cache already holds the right paths from the first half of the test. Without this
    // restart the checks below would pass even if the file were never read.
    CRecordSettingsCache::destroyInstance();
    CClientContext::destroyInstance();
    ctx()->setSessionControl(control);
    loginAdmin();
    back = recordSettings();
    ASSERT_EQ(Pelko_Client_GetRecordSettings(back.get()), 1);
    ASSERT_EQ(back->DiskCount, int32_t(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_STREQ(back->Disks[i], cases[i].second);
}

// A local recording that starts right after a login waits for record disks that are still being
// loaded: it gets them as soon as they are set, and the values as they are when nothing comes.
TEST_F(UserSettingsTest, AWaitForRecordDisksEndsWhenTheyAreSet)
{
    CRecordSettingsCache* cache = CRecordSettingsCache::instance();
    CRecordSettingsCache::Values none;
    none.leaveSpace = 700;
    cache->setValues(none);
    // With a wait of 0 and no disks set, the call returns what the cache holds: an empty disk
    // list, but the 700 set above. A caller must therefore check the list even after the wait has
    // ended.
    const CRecordSettingsCache::Values empty = CRecordSettingsCache::waitForDisks(0);
    EXPECT_TRUE(empty.disks.isEmpty());
    EXPECT_EQ(empty.leaveSpace, 700);

    std::atomic<bool> waiting{false};
    CRecordSettingsCache::Values seen;
    std::thread waiter([&] {
        // The flag goes up before the call, so it tells only that the thread is about to wait. The
        // disks may be set before or during the wait, and both orders must deliver them.
        waiting = true;
        seen = CRecordSettingsCache::waitForDisks(60000);
    });
    ASSERT_TRUE(waitUntil([&] { return waiting.load(); }));
    CRecordSettingsCache::Values loaded;
    loaded.disks = {QByteArray("/srv/late")};
    cache->setValues(loaded);
    // The join comes before the main thread reads seen, so that plain variable needs no lock.
    waiter.join();
    ASSERT_EQ(seen.disks.size(), 1);
    // Values set directly in the cache get the trailing slash too, not just those that come
    // through the export or the file.
    EXPECT_EQ(seen.disks.first(), QByteArray("/srv/late/"));
}

TEST_F(UserSettingsTest, PathsAreSavedAndReadBack)
{
    loginAdmin();
    EXPECT_EQ(Pelko_Client_SetCapturePath(nullptr), -1);
    EXPECT_EQ(Pelko_Client_SetDownloadPath(nullptr), -1);
    ASSERT_EQ(Pelko_Client_SetCapturePath("/srv/snaps"), 1);
    ASSERT_EQ(Pelko_Client_SetDownloadPath("/srv/downloads"), 1);
    // This export both sets and gets, as its second argument says, so it takes a writable buffer
    // even for setting.
    char record[260] = "/srv/records";
    ASSERT_EQ(Pelko_Client_RecordPath(record, true), 1);
    ASSERT_EQ(Pelko_Client_SetCapturePath("/srv/snaps2"), 1); // saves the record path too

    QSettings ini(userDir() + QStringLiteral("/config.ini"), QSettings::IniFormat);
    // Unlike record disks, these paths are stored exactly as given, with no slash added.
    EXPECT_EQ(ini.value(QStringLiteral("Path/CapturePath")).toString(), QStringLiteral("/srv/snaps2"));
    EXPECT_EQ(ini.value(QStringLiteral("Path/DownloadPath")).toString(), QStringLiteral("/srv/downloads"));
    EXPECT_EQ(ini.value(QStringLiteral("Path/RecordPath")).toString(), QStringLiteral("/srv/records"));

    // Read back as they are at the next reload; the record path is never read back.
    CUserPaths::instance()->setRecordPath(QString());
    CUserPaths::instance()->loadUserSettings();
    char path[512] = {};
    ASSERT_EQ(Pelko_Client_GetCapturePath(path, sizeof path), 1);
    EXPECT_STREQ(path, "/srv/snaps2");
    ASSERT_EQ(Pelko_Client_GetDownloadPath(path, sizeof path), 1);
    EXPECT_STREQ(path, "/srv/downloads");
    // The getter must overwrite the buffer with an empty string when no record path is set. A
    // buffer left alone would still read "junk".
    char got[260] = "junk";
    ASSERT_EQ(Pelko_Client_RecordPath(got, false), 1);
    EXPECT_STREQ(got, "");
}

// The user's settings file on a data folder that stops taking writes while the library works:
// read-only (a read-only bind mount over the user's folder) or full (a filled 1 MB tmpfs over it).
// Each setting that was not kept says why, the application hears of it once, as of the store
// "config"; the file keeps what it held; once the folder takes writes the next one is kept and the
// application hears that too. The settings hold meanwhile, and the next kept write stores them.
class SettingsFileFaults : public UserSettingsTest, public ::testing::WithParamInterface<FaultyFolder::Kind>
{
protected:
    // Takes all recorded events and returns those of the text kind in their order. The others are
    // dropped for good, so a test that also needs them must look at takeEvents() itself.
    static std::vector<RecordedEvent> textEvents()
    {
        std::vector<RecordedEvent> out;
        for (RecordedEvent& e : takeEvents()) {
            if (e.kind == PELKO_EVENT_KIND_TEXT)
                out.push_back(std::move(e));
        }
        return out;
    }
};

TEST_P(SettingsFileFaults, SettingsNotKeptAreRefusedAndToldOnce)
{
    loginAdmin();
    auto s = recordSettings();
    s->LeaveSpace = 2048;
    // Both writes succeed while the folder is still good, so the file has contents that a failed
    // write could damage.
    ASSERT_EQ(Pelko_Client_SetCapturePath("/srv/snaps"), 1);
    ASSERT_EQ(Pelko_Client_SetRecordSettings(s.get()), 1);
    const QString file = userDir() + QStringLiteral("/config.ini");
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray kept = before.readAll();
    before.close();
    // Events of the login and of the first writes are thrown away, so the counts below cover just
    // the time of the fault.
    takeEvents();

    auto folder = std::make_unique<FaultyFolder>(userDir(), GetParam());
    // If the fault could not be set up, the writes below would succeed and the test would blame
    // the library, so it stops here.
    ASSERT_TRUE(folder->failing());
    // The result depends on the kind of fault, so the folder object supplies it. Each refused
    // setter must return it, and the event carries the same value in p1.
    const int expected = folder->expectedResult();
    EXPECT_EQ(Pelko_Client_SetCapturePath("/srv/other snaps"), expected);
    EXPECT_EQ(Pelko_Client_SetDownloadPath("/srv/other downloads"), expected);
    s->LeaveSpace = 4096;
    EXPECT_EQ(Pelko_Client_SetRecordSettings(s.get()), expected);
    std::vector<RecordedEvent> events = textEvents();
    // Three setters were refused but one event arrived: the report belongs to the store's change
    // from working to failing, not to each call.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_NOT_SAVED);
    EXPECT_EQ(events[0].p1, expected);
    EXPECT_EQ(events[0].text, "config");
    // The file as it was (a full folder's tmpfs hides it: the one there is its own).
    if (GetParam() == FaultyFolder::Kind::ReadOnly) {
        QFile during(file);
        ASSERT_TRUE(during.open(QIODevice::ReadOnly));
        EXPECT_EQ(during.readAll(), kept);
    }

    folder->restore();
    // The first write that is kept after the fault is what brings the second event. It comes once
    // as well, and it reports the change back.
    EXPECT_EQ(Pelko_Client_SetCapturePath("/srv/other snaps"), 1);
    events = textEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_SAVES_AGAIN);
    EXPECT_EQ(events[0].text, "config");
    QSettings ini(file, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Path/CapturePath")).toString(), QStringLiteral("/srv/other snaps"));
}

INSTANTIATE_TEST_SUITE_P(Folders, SettingsFileFaults,
                         ::testing::Values(FaultyFolder::Kind::ReadOnly, FaultyFolder::Kind::Full),
                         [](const ::testing::TestParamInfo<FaultyFolder::Kind>& info) {
                             // The names must be unique within the suite. Any kind other than Full
                             // is called ReadOnly, so a third kind added to the list needs a name
                             // of its own here.
                             return std::string(info.param == FaultyFolder::Kind::Full ? "Full" : "ReadOnly");
                         });

TEST_F(UserSettingsTest, GetPathCopiesAtMostSizeMinusOneAndTerminates)
{
    ASSERT_EQ(Pelko_Client_SetCapturePath("/abcdefgh"), 1);
    struct Case
    {
        int size;
        const char* expected;
    };
    // The path has 9 characters. Size 4 leaves room for 3 of them and the terminator, giving
    // "/ab"; size 9 loses the last letter; 10 is the first size that fits. A cut path still
    // returns 1, so the result does not tell a caller that the buffer was too small.
    const Case cases[] = {{1, ""}, {4, "/ab"}, {9, "/abcdefg"}, {10, "/abcdefgh"}, {64, "/abcdefgh"}};
    for (const Case& c : cases) {
        // The buffer is larger than any size passed and filled with a mark, so that a write at or
        // past the given size shows up as a changed byte.
        std::vector<char> buffer(80, '#');
        ASSERT_EQ(Pelko_Client_GetCapturePath(buffer.data(), c.size), 1) << c.size;
        EXPECT_STREQ(buffer.data(), c.expected) << c.size;
        for (size_t i = size_t(c.size); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#') << "byte " << i << " written for size " << c.size;
    }
    char out[8];
    // A size of zero or less has no room even for the terminator, so it is refused instead of
    // being treated as an empty copy.
    EXPECT_EQ(Pelko_Client_GetCapturePath(out, 0), -1);
    EXPECT_EQ(Pelko_Client_GetCapturePath(out, -3), -1);
    EXPECT_EQ(Pelko_Client_GetCapturePath(nullptr, 8), -1);
    EXPECT_EQ(Pelko_Client_GetDownloadPath(nullptr, 8), -1);
}

TEST_F(UserSettingsTest, RecordPathSetAndGet)
{
    // This export refuses null with 0 in both directions, not with -1 as the capture and download
    // paths do.
    EXPECT_EQ(Pelko_Client_RecordPath(nullptr, true), 0);
    EXPECT_EQ(Pelko_Client_RecordPath(nullptr, false), 0);
    char path[260] = "/data/rec";
    ASSERT_EQ(Pelko_Client_RecordPath(path, true), 1);
    char empty[260] = "";
    // An empty path is refused and does not clear the setting: the read below still gives
    // "/data/rec".
    EXPECT_EQ(Pelko_Client_RecordPath(empty, true), 0);
    char got[260] = {};
    ASSERT_EQ(Pelko_Client_RecordPath(got, false), 1);
    EXPECT_STREQ(got, "/data/rec");
}

TEST_F(UserSettingsTest, RecordSettingsBeforeALoginGoBesideTheProgram)
{
    // Nothing is written at the root of the file system when no user is logged in.
    auto s = recordSettings();
    s->LeaveSpace = 1;
    ASSERT_EQ(Pelko_Client_SetRecordSettings(s.get()), 1);
    EXPECT_EQ(pelko::userSettingsFile(), appDir() + QStringLiteral("/config.ini"));
    QSettings ini(appDir() + QStringLiteral("/config.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Record/LeaveSpace")).toInt(), 1);
    // The file lies beside the program and not in a user's folder, so the test takes it away
    // itself.
    QFile::remove(appDir() + QStringLiteral("/config.ini"));
}

TEST_F(UserSettingsTest, RecordPlansPerWindow)
{
    // Stands in for the database behind the record plans. It notes which windows were added and
    // which updated, so the test can see the calls that one export makes.
    class CountingStore : public IRecordPlanStore
    {
    public:
        bool addRecordPlan(const RecordPlanEntry& e) override
        {
            added.push_back(e.Wnd);
            return true;
        }
        bool updateRecordPlan(const RecordPlanEntry& e) override
        {
            updated.push_back(e.Wnd);
            lastBegin = e.Begin;
            return true;
        }
        std::vector<int> added, updated;
        int lastBegin = -1;
    } store;
    // The cache works with a pointer to this local object, so the pointer is taken back at the end
    // of the test, before the object is gone.
    CRecordSettingsCache::instance()->setPlanStore(&store);

    RecordPlanEntry out{};
    EXPECT_EQ(Pelko_Client_GetRecordPlan(5, &out), -1);
    RecordPlanEntry plan = defaultRecordPlanEntry(5);
    plan.Enable = 1;
    plan.Begin = 3600;
    plan.End = 7200;
    plan.bSun = 1;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    plan.Begin = 1800;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    ASSERT_EQ(Pelko_Client_GetRecordPlan(5, &out), 1);
    // Compares the whole entry, days and window included, not just the two times that the test
    // changed.
    EXPECT_EQ(std::memcmp(&out, &plan, sizeof plan), 0);
    // Two saves of window 5 give one add and two updates: the window is added once, when it is
    // new, and its values are written by an update each time.
    EXPECT_EQ(store.added, std::vector<int>{5});
    EXPECT_EQ(store.updated, (std::vector<int>{5, 5}));
    EXPECT_EQ(store.lastBegin, 1800);
    EXPECT_EQ(Pelko_Client_SetRecordPlan(nullptr), -1);
    CRecordSettingsCache::instance()->setPlanStore(nullptr);
}

// The record button's switch and a change of some fields of window plans take only their own
// fields of each plan as it is then; a window without a plan starts from every day, all day, off.
TEST_F(UserSettingsTest, SwitchesAndChangesTakeOnlyTheirFieldsOfThePlanAsItIs)
{
    // The entry is filled with 0xEE first, so a field that the getter leaves out shows as nonsense
    // and not as a believable zero. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    const auto planOf = [](int window) {
        RecordPlanEntry out;
        std::memset(&out, 0xEE, sizeof out);
        EXPECT_EQ(Pelko_Client_GetRecordPlan(window, &out), 1) << window;
        return out;
    };
    // A stored plan of window 2 on Sundays 01:00 to 02:00, and one of window 3 that names no day.
    RecordPlanEntry sunday = defaultRecordPlanEntry(2);
    sunday.Begin = 3600;
    sunday.End = 7200;
    sunday.bSun = 1;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&sunday), 1);
    RecordPlanEntry noDay = defaultRecordPlanEntry(3);
    noDay.Enable = 1;
    noDay.End = 600;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&noDay), 1);

    // The switch: Enable as asked, and a plan naming no day covers every day.
    struct Switch
    {
        int window, enable;
        int begin, end;
        uint8_t everyDay, sun;
    };
    // Window 1 has no plan and gets 0 to 86399, every day. Window 2 keeps its Sunday hours through
    // on and off. Window 3 named no day, so even switching it off sets the every-day flag, while
    // its end stays 600.
    for (const Switch& c : {Switch{1, 1, 0, 86399, 1, 0}, Switch{2, 1, 3600, 7200, 0, 1},
                            Switch{2, 0, 3600, 7200, 0, 1}, Switch{3, 0, 0, 600, 1, 0}}) {
        ASSERT_EQ(Pelko_Client_SwitchRecordPlan(c.window, c.enable), 1) << c.window;
        const RecordPlanEntry plan = planOf(c.window);
        EXPECT_EQ(plan.Wnd, c.window);
        EXPECT_EQ(plan.Enable, c.enable) << c.window;
        EXPECT_EQ(plan.DaysOfWeek, 1) << c.window;
        EXPECT_EQ(plan.Begin, c.begin) << c.window;
        EXPECT_EQ(plan.End, c.end) << c.window;
        EXPECT_EQ(plan.bDaysWeek, c.everyDay) << c.window;
        EXPECT_EQ(plan.bSun, c.sun) << c.window;
        EXPECT_EQ(plan.bMon + plan.bTue + plan.bWedn + plan.bThur + plan.bFri + plan.bSat, 0) << c.window;
    }

    // A change of fields: the given entry carries other values in every field, of which only the
    // named ones are taken.
    RecordPlanEntry given = defaultRecordPlanEntry(2);
    given.Enable = 1;
    // DaysOfWeek belongs to none of the three field groups: it stays 1 below even when all the
    // groups are asked for.
    given.DaysOfWeek = 7;
    given.Begin = 100;
    given.End = 200;
    given.bMon = 1;
    struct Change
    {
        int fields;
        int enable, begin, end;
        uint8_t everyDay, mon, sun;
    };
    // Each row starts from the Sunday plan, 3600 to 7200 and off. The group of days is replaced as
    // a whole, not merged: given names Monday only, so Sunday goes from 1 to 0 as Monday goes from
    // 0 to 1.
    for (const Change& c :
         {Change{PELKO_RECORD_PLAN_ENABLE, 1, 3600, 7200, 0, 0, 1},
          Change{PELKO_RECORD_PLAN_TIMES, 0, 100, 200, 0, 0, 1},
          Change{PELKO_RECORD_PLAN_DAYS, 0, 3600, 7200, 0, 1, 0},
          Change{PELKO_RECORD_PLAN_ENABLE | PELKO_RECORD_PLAN_TIMES | PELKO_RECORD_PLAN_DAYS, 1, 100, 200, 0,
                 1, 0}}) {
        // The Sunday plan is put back in every round, as otherwise a row would build on the
        // changes of the row before.
        RecordPlanEntry back = sunday;
        ASSERT_EQ(Pelko_Client_SetRecordPlan(&back), 1);
        ASSERT_EQ(Pelko_Client_ChangeRecordPlans(&given, 1, c.fields), 1) << c.fields;
        const RecordPlanEntry plan = planOf(2);
        EXPECT_EQ(plan.Wnd, 2);
        EXPECT_EQ(plan.Enable, c.enable) << c.fields;
        EXPECT_EQ(plan.DaysOfWeek, 1) << c.fields;
        EXPECT_EQ(plan.Begin, c.begin) << c.fields;
        EXPECT_EQ(plan.End, c.end) << c.fields;
        EXPECT_EQ(plan.bDaysWeek, c.everyDay) << c.fields;
        EXPECT_EQ(plan.bMon, c.mon) << c.fields;
        EXPECT_EQ(plan.bSun, c.sun) << c.fields;
    }
    // A window without a plan: every day, all day, with the changed times.
    RecordPlanEntry fresh = given;
    // The given entry names Monday and is enabled, but only the times are asked for. The rest
    // comes from the plan that a new window starts with, so Monday stays 0 and the switch stays
    // off.
    fresh.Wnd = 9;
    ASSERT_EQ(Pelko_Client_ChangeRecordPlans(&fresh, 1, PELKO_RECORD_PLAN_TIMES), 1);
    const RecordPlanEntry nine = planOf(9);
    EXPECT_EQ(nine.Enable, 0);
    EXPECT_EQ(nine.Begin, 100);
    EXPECT_EQ(nine.End, 200);
    EXPECT_EQ(nine.bDaysWeek, 1);
    EXPECT_EQ(nine.bMon, 0);

    // Refusals change nothing.
    const RecordPlanEntry before = planOf(2);
    RecordPlanEntry outside[2] = {given, given};
    // The first entry is valid and the second is not. One window outside the range is enough for
    // the whole call to be refused.
    outside[1].Wnd = 256;
    RecordPlanEntry negative = given;
    negative.Wnd = -1;
    EXPECT_EQ(Pelko_Client_SwitchRecordPlan(-1, 1), -1);
    EXPECT_EQ(Pelko_Client_SwitchRecordPlan(256, 1), -1);
    EXPECT_EQ(Pelko_Client_ChangeRecordPlans(nullptr, 1, PELKO_RECORD_PLAN_ENABLE), -1);
    EXPECT_EQ(Pelko_Client_ChangeRecordPlans(&given, 0, PELKO_RECORD_PLAN_ENABLE), -1);
    // A mask that names no field is an error and not a call without effect, and so is one with a
    // bit outside the known groups.
    EXPECT_EQ(Pelko_Client_ChangeRecordPlans(&given, 1, 0), -1);
    EXPECT_EQ(Pelko_Client_ChangeRecordPlans(&given, 1, 0x8), -1);
    EXPECT_EQ(Pelko_Client_ChangeRecordPlans(&negative, 1, PELKO_RECORD_PLAN_ENABLE), -1);
    EXPECT_EQ(Pelko_Client_ChangeRecordPlans(outside, 2, PELKO_RECORD_PLAN_ENABLE), -1);
    const RecordPlanEntry after = planOf(2);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    RecordPlanEntry none{};
    EXPECT_EQ(Pelko_Client_GetRecordPlan(256, &none), -1);
    EXPECT_EQ(Pelko_Client_GetRecordPlan(-1, &none), -1);
}

// A window's record switch and a change of its times, racing on two threads, as the record button
// and the record settings page do: each finds its own field as it left it every time, so neither
// ever writes back what it read of the other's.
TEST_F(UserSettingsTest, ASwitchAndAChangeOfOneWindowNeverUndoEachOther)
{
    constexpr int kWindow = 9;
    constexpr int kRounds = 300000;
    std::atomic<int> undone{0};
    std::thread switcher([&] {
        // -1 means that nothing has been written yet, so the first round has no value to compare
        // with.
        int last = -1;
        for (int i = 0; i < kRounds; ++i) {
            RecordPlanEntry seen{};
            // This thread alone writes Enable. If it reads something other than what it wrote
            // last, the other thread has stored an old copy of the whole plan over it.
            if (last >= 0 && (Pelko_Client_GetRecordPlan(kWindow, &seen) != 1 || seen.Enable != last))
                ++undone;
            last = i % 2;
            Pelko_Client_SwitchRecordPlan(kWindow, last);
        }
    });
    std::thread changer([&] {
        for (int i = 1; i <= kRounds; ++i) {
            RecordPlanEntry seen{};
            if (i > 1 && (Pelko_Client_GetRecordPlan(kWindow, &seen) != 1 || seen.Begin != i - 1))
                ++undone;
            RecordPlanEntry plan = defaultRecordPlanEntry(kWindow);
            // The default entry has Enable 0, which the mask for the times must keep out. If it
            // were taken, the switcher would find 0 after having set 1. Begin is used as a
            // counter, so each round's value is unlike the one before.
            plan.Begin = i;
            Pelko_Client_ChangeRecordPlans(&plan, 1, PELKO_RECORD_PLAN_TIMES);
        }
    });
    // Readers of other windows' plans meanwhile, as the recording module's passes and the pages are.
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&done] {
            RecordPlanEntry other{};
            // The answer is not looked at. These calls are there to compete for the plans during
            // the whole race, which is why done is set only after both writers have been joined.
            while (!done.load())
                Pelko_Client_GetRecordPlan(3, &other);
        });
    }
    switcher.join();
    changer.join();
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(undone.load(), 0);
    RecordPlanEntry plan{};
    ASSERT_EQ(Pelko_Client_GetRecordPlan(kWindow, &plan), 1);
    // The last round of the switcher is 299999, an odd number, so the switch ends on. Begin ends
    // at 300000, more than the seconds of a day: the change stores the times as given.
    EXPECT_EQ(plan.Enable, (kRounds - 1) % 2);
    EXPECT_EQ(plan.Begin, kRounds);
    EXPECT_EQ(plan.End, 86399);
    EXPECT_EQ(plan.bDaysWeek, 1);
}

TEST_F(UserSettingsTest, PlanDecisions)
{
    const QDate sunday(2024, 6, 2); // a Sunday
    const QDate monday(2024, 6, 3);
    auto at = [](const QDate& day, int h, int m, int s) { return QDateTime(day, QTime(h, m, s)); };
    RecordPlanEntry window = defaultRecordPlanEntry(0);
    window.Enable = 1;
    window.Begin = 3600;
    window.End = 7200;
    window.bDaysWeek = 1;
    struct Case
    {
        QDateTime when;
        bool expected;
    };
    // Both ends belong to the plan. 3600 is 01:00:00 and wanted, 7200 is 02:00:00 and still
    // wanted, and one second on either side is not.
    const Case windowCases[] = {
        {at(monday, 0, 59, 59), false},
        {at(monday, 1, 0, 0), true},
        {at(monday, 2, 0, 0), true},
        {at(monday, 2, 0, 1), false},
    };
    for (const Case& c : windowCases)
        EXPECT_EQ(planWantsRecording(window, c.when), c.expected) << c.when.toString().toStdString();

    // Begin and End both 0 mean the whole day and not an empty span, so the first and the last
    // second of Sunday are both wanted.
    RecordPlanEntry allDay = defaultRecordPlanEntry(1);
    allDay.Enable = 1;
    allDay.Begin = 0;
    allDay.End = 0;
    allDay.bSun = 1;
    EXPECT_TRUE(planWantsRecording(allDay, at(sunday, 23, 59, 59)));
    EXPECT_TRUE(planWantsRecording(allDay, at(sunday, 0, 0, 0)));
    EXPECT_FALSE(planWantsRecording(allDay, at(monday, 12, 0, 0)));
    allDay.Enable = 0;
    EXPECT_FALSE(planWantsRecording(allDay, at(sunday, 12, 0, 0)));

    // Days count from Monday as 1 to Sunday as 7, as QDate does; 0 and 8 are no days and give
    // false. The plan is switched off by now, so the answer depends on the day flags alone.
    EXPECT_TRUE(isDayEnabled(allDay, 7));
    EXPECT_FALSE(isDayEnabled(allDay, 0));
    EXPECT_FALSE(isDayEnabled(allDay, 8));

    // A scheduler pass asks to start the wanted windows and stop the others, with the record path.
    CRecordSettingsCache* cache = CRecordSettingsCache::instance();
    // The record path must be known before the pass, since applyPlans hands it to the callback
    // with each window.
    cache->setDiskState(true, "/disk/Records");
    cache->loadRecordPlan(window);
    cache->loadRecordPlan(allDay);
    std::vector<std::tuple<int, bool, QByteArray>> calls;
    // Monday 01:30:00 is second 5400, between 3600 and 7200, so window 0 is to start. Window 1 is
    // switched off, and it still gets a call, with false: a pass names the windows to stop as well
    // as those to start.
    cache->applyPlans(at(monday, 1, 30, 0),
                      [&](int w, bool start, const QByteArray& path) { calls.emplace_back(w, start, path); });
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_tuple(0, true, QByteArray("/disk/Records")));
    EXPECT_EQ(calls[1], std::make_tuple(1, false, QByteArray("/disk/Records")));
}

TEST_F(UserSettingsTest, AlarmSettingsOfALiveWindow)
{
    loginAdmin();
    ChannelSession* session = CSessionRegistry::instance()->channelSession(3);
    ASSERT_NE(session, nullptr);
    // Alarm settings belong to a device's channel, and the window only leads to it. Window 3 is
    // tied to device 7, channel 2 here, and both the settings and the rows in the database are
    // filed under that pair.
    session->setDeviceId(7);
    session->setChannel(2);

    auto out = std::make_unique<Pelko_AlarmSettings>();
    // The getter tells two failures apart: -1 for a valid window whose channel has no settings,
    // and -2 for a null pointer or a window outside the range. The setter answers such a window
    // with -1.
    EXPECT_EQ(Pelko_Client_GetAlarmSettings(3, out.get()), -1); // the channel has no settings yet
    EXPECT_EQ(Pelko_Client_GetAlarmSettings(3, nullptr), -2);
    EXPECT_EQ(Pelko_Client_GetAlarmSettings(300, out.get()), -2);

    Pelko_AlarmSettings in = defaultAlarmSettings(99, 99); // the window decides the channel
    in.Types[2].Enable = 1;
    in.Types[2].MaxWnd = 1;
    pelko::copyToField(in.Types[2].SoundFile, "/sounds/motion.wav");
    EXPECT_EQ(Pelko_Client_SetAlarmSettings(300, &in), -1);
    ASSERT_EQ(Pelko_Client_SetAlarmSettings(3, &in), 1);
    // The second save changes one type and passes the whole struct again, so the rows written by
    // the first save must be replaced and not joined by new ones.
    in.Types[5].Enable = 1;
    ASSERT_EQ(Pelko_Client_SetAlarmSettings(3, &in), 1);

    std::memset(out.get(), 0, sizeof *out);
    ASSERT_EQ(Pelko_Client_GetAlarmSettings(3, out.get()), 1);
    EXPECT_EQ(out->DevID, 7);
    EXPECT_EQ(out->Channel, 2);
    EXPECT_EQ(out->Types[2].Enable, 1);
    EXPECT_EQ(out->Types[2].MaxWnd, 1);
    EXPECT_STREQ(out->Types[2].SoundFile, "/sounds/motion.wav");
    EXPECT_EQ(out->Types[5].Enable, 1);
    EXPECT_EQ(out->Types[0].Enable, 0);

    // Seven rows for the channel in the user's alarmSetting.db, holding the latest values.
    int rows = 0, enabled = 0;
    {
        // The connection has a name of its own, so it does not replace one that the library uses.
        // The block ends the query and the database object before removeDatabase, because Qt wants
        // no user of a connection left when it is removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-alarm-export"));
        db.setDatabaseName(userDir() + QStringLiteral("/alarmSetting.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Type, Enable FROM Alarm WHERE DevID=7 AND Channel=2")));
        while (q.next()) {
            ++rows;
            enabled += q.value(1).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-alarm-export"));
    // There is one row for each of the seven types. 14 would mean that the second save had added
    // rows. The two enabled ones are types 2 and 5.
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(enabled, 2);

    // The next login's reload brings them back into an empty cache.
    CAlarmSettingsCache::instance()->clear();
    CAlarmManager::instance()->loadAlarmSettings();
    ASSERT_EQ(Pelko_Client_GetAlarmSettings(3, out.get()), 1);
    EXPECT_EQ(out->Types[5].Enable, 1);
}

TEST_F(UserSettingsTest, TheReloadReadsTheUsersAlarmLinkageFileAndRegisteredSteps)
{
    ASSERT_TRUE(QDir().mkpath(userDir()));
    {
        // The file is closed at the end of this block, so its text is on disk before the login's
        // reload looks for it.
        QFile file(userDir() + QStringLiteral("/alarmlink.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<AlarmLink>\n"
                   "  <AlarmDevice DevID=\"12\" Channel=\"3\" ChannelType=\"0\"/>\n</AlarmLink>\n");
    }
    // Steps of other parts run in their stage, in registration order, on the reload worker.
    static std::vector<std::string> order;
    // Registered steps stay for the rest of the process, so what they write to must be static: a
    // captured local would be gone when a later login runs them.
    static QString seenDirectory;
    order.clear();
    static bool registered = false;
    // When the tests are repeated in one process, a second registration would run each step twice
    // and put every name into the order twice.
    if (!registered) {
        registerReloadStep(ReloadStage::RecordPlans, [] { order.push_back("plans"); });
        registerReloadStep(ReloadStage::ViewsAndTours, [] {
            order.push_back("views");
            seenDirectory = pelko::dataDirectory();
        });
        registerReloadStep(ReloadStage::XmlFiles, [] { order.push_back("xml"); });
        registered = true;
    }
    loginAdmin();
    // The plans step was registered first but runs last: the stage decides, and registration order
    // counts only within a stage.
    EXPECT_EQ(order, (std::vector<std::string>{"views", "xml", "plans"}));
    EXPECT_EQ(seenDirectory, userDir());
    {
        AlarmLinkStore& links = alarmLinkStore();
        // The reload worker uses the same store, so it is read under its mutex. The block frees
        // the lock before the second login, whose reload needs the store.
        QMutexLocker lock(&links.mutex);
        EXPECT_TRUE(links.links.contains(12, 3, 0));
    }

    // Another user without a linkage file does not see the first user's entries.
    ASSERT_GT(Pelko_Client_AddUser("second", "2nd", 1), 0);
    ASSERT_EQ(Pelko_Client_UserLogin("second", "2nd", 0, nullptr), 1);
    // Reloads are counted from SetUp: the first was admin's, the second is this user's. Waiting
    // for 1 would return at once and could still find the first user's links.
    ASSERT_TRUE(waitForReloads(2));
    AlarmLinkStore& links = alarmLinkStore();
    QMutexLocker lock(&links.mutex);
    EXPECT_FALSE(links.links.contains(12, 3, 0));
    EXPECT_EQ(links.links.deviceCount(), 0u);
}

// Byte 1 holds the preset's number, by which the tables find it. Byte 10 is a mark of the tests,
// which tells apart two records with the same number.
PtzPresetRecord preset(int number, uint8_t mark)
{
    PtzPresetRecord p;
    p.bytes[1] = uint8_t(number);
    p.bytes[10] = mark;
    return p;
}

PtzCruisePointRecord point(int cruise, int number, uint8_t mark)
{
    PtzCruisePointRecord r;
    r.cruise = uint8_t(cruise);
    r.point = preset(number, mark);
    return r;
}

// Reduces a list to pairs of number and mark, so one comparison checks its contents, its order and
// which of several equal numbers was kept.
std::vector<std::pair<int, int>> numbersAndMarks(const std::list<PtzPresetRecord>& list)
{
    std::vector<std::pair<int, int>> out;
    for (const PtzPresetRecord& p : list)
        out.emplace_back(p.number(), p.bytes[10]);
    return out;
}

TEST(PtzTablesTest, PresetsPerChannelKey)
{
    CPtzTables::destroyInstance();
    CPtzTables* t = CPtzTables::instance();
    const QString key = CPtzTables::channelKey(4, 1);
    EXPECT_EQ(key, QStringLiteral("4:1"));
    EXPECT_FALSE(t->hasPtzPresets(key));

    t->setPtzPreset(key, preset(3, 1));
    t->setPtzPreset(key, preset(5, 2));
    t->setPtzPreset(key, preset(3, 9)); // same number: overwritten in place
    std::list<PtzPresetRecord> list;
    ASSERT_TRUE(t->getPtzPresets(key, &list));
    EXPECT_EQ(numbersAndMarks(list), (std::vector<std::pair<int, int>>{{3, 9}, {5, 2}}));
    // A channel that was never given presets yields false, which is not the same as a channel
    // whose list is empty, as the end of this test shows.
    EXPECT_FALSE(t->getPtzPresets(CPtzTables::channelKey(4, 2), &list));

    PtzPresetRecord found;
    ASSERT_TRUE(t->findPtzPreset(key, 5, &found));
    EXPECT_EQ(found.bytes[10], 2);
    EXPECT_FALSE(t->findPtzPreset(key, 6, &found));

    PtzPresetRecord bytes = preset(5, 0);
    bytes.bytes[2] = 0x11;
    bytes.bytes[3] = 0x22;
    // The update takes bytes 2 and 3 into the stored preset 5 and leaves the rest: the record
    // given has mark 0, but the stored mark stays 2.
    t->updatePresetBytes(key, bytes);
    ASSERT_TRUE(t->findPtzPreset(key, 5, &found));
    EXPECT_EQ(found.bytes[2], 0x11);
    EXPECT_EQ(found.bytes[3], 0x22);
    EXPECT_EQ(found.bytes[10], 2);

    // The number alone decides what is removed: the record given has mark 0 and the stored one has
    // 9.
    t->removePtzPreset(key, preset(3, 0));
    ASSERT_TRUE(t->getPtzPresets(key, &list));
    EXPECT_EQ(numbersAndMarks(list), (std::vector<std::pair<int, int>>{{5, 2}}));
    // Setting an empty list keeps the channel known, so the getter below returns true with no
    // entries.
    t->setPtzPresetList(key, {});
    ASSERT_TRUE(t->getPtzPresets(key, &list));
    EXPECT_TRUE(list.empty());
    CPtzTables::destroyInstance();
}

TEST(PtzTablesTest, CruisePointsAndStates)
{
    CPtzTables::destroyInstance();
    CPtzTables* t = CPtzTables::instance();
    const QString key = CPtzTables::channelKey(2, 0);
    // Unlike presets, the points of a cruise may repeat a number, since a tour can pass the same
    // place twice: cruise 1 now holds 4, 7, 4, 8. Cruise 2 has a point of its own at 4, which the
    // removals from cruise 1 must leave alone.
    t->addCruisePoint(key, point(1, 4, 1));
    t->addCruisePoint(key, point(1, 7, 2));
    t->addCruisePoint(key, point(1, 4, 3));
    t->addCruisePoint(key, point(1, 8, 4));
    t->addCruisePoint(key, point(2, 4, 5));
    EXPECT_TRUE(t->hasPtzCruises(key));

    // Position -1 removes every point of that preset and keeps the others in order.
    t->removeCruisePoint(key, point(1, 4, 0), -1);
    EXPECT_EQ(numbersAndMarks(t->cruisePoints(key, 1)), (std::vector<std::pair<int, int>>{{7, 2}, {8, 4}}));
    // A position removes the point there.
    t->removeCruisePoint(key, point(1, 0, 0), 1);
    // Positions count from 0, so 1 was the second of {7, 8} and 8 went. The number in the record
    // given is 0, which no point has, so it plays no part when a position is named.
    EXPECT_EQ(numbersAndMarks(t->cruisePoints(key, 1)), (std::vector<std::pair<int, int>>{{7, 2}}));
    t->removeCruisePoint(key, point(1, 0, 0), 5); // past the end: nothing

    QList<int> numbers;
    EXPECT_EQ(t->getCruisePresetNumbers(key, 2, &numbers), 1);
    EXPECT_EQ(numbers, QList<int>{4});

    t->addCruisePoint(key, point(2, 7, 6));
    // Removes the preset from every cruise of the channel: mark 2 in cruise 1 and mark 6 in cruise
    // 2. Cruise 1 is empty afterwards and cruise 2 keeps its point at 4.
    t->removePresetFromCruises(key, preset(7, 0));
    EXPECT_TRUE(t->cruisePoints(key, 1).empty());
    EXPECT_EQ(numbersAndMarks(t->cruisePoints(key, 2)), (std::vector<std::pair<int, int>>{{4, 5}}));
    t->clearCruise(key, 2);
    EXPECT_TRUE(t->cruisePoints(key, 2).empty());

    PtzCruiseState state;
    // Cruise states use 0 for success and -1 when none is stored, so they cannot be checked like
    // the client exports, where 1 means success.
    EXPECT_EQ(t->getCruiseState(key, &state), -1);
    PtzCruiseState set;
    set.values[0] = 1;
    set.values[3] = 44;
    EXPECT_EQ(t->setCruiseState(key, set), 0);
    ASSERT_EQ(t->getCruiseState(key, &state), 0);
    EXPECT_EQ(state.values[3], 44);

    t->clear();
    EXPECT_FALSE(t->hasPtzCruises(key));
    EXPECT_EQ(t->getCruiseState(key, &state), -1);
    CPtzTables::destroyInstance();
}

} // namespace
} // namespace pelko::test

namespace pelko::test {
namespace {

// Adds the record plan manager to what is thrown away after each test. It goes before the base
// class's TearDown, so that it is gone while the fixture below it is still whole.
class RecordPlanExportsTest : public UserSettingsTest
{
protected:
    void TearDown() override
    {
        CRecordPlanManager::destroyInstance();
        UserSettingsTest::TearDown();
    }

    // Builds an assignment of a device's channel to a numbered slot, with the same names, password
    // and lengths each time, so tests differ only in the three numbers.
    static RecordPlanDeviceInfo slot(int id, int device, int channel)
    {
        RecordPlanDeviceInfo s{};
        s.ID = id;
        s.DeviceID = device;
        s.RecordChannel = channel;
        pelko::copyToField(s.Name, "Gate cam");
        pelko::copyToField(s.Password, "s3cret-pw");
        pelko::copyToField(s.ChannelName, "Gate");
        s.RecordLen = 10;
        s.AlarmRecordLen = 60;
        return s;
    }
    // A period is its record type, start and end. Every day gets the same first period, and day 3
    // alone gets one more, in its sixth place, so that days or periods mixed up in storage would
    // be noticed.
    static RecordPlanTimeInfo weekPlan(int device, int channel, int start)
    {
        RecordPlanTimeInfo plan{};
        plan.DeviceID = device;
        plan.Channel = channel;
        for (RecordPlanDay& day : plan.Days)
            day.Periods[0] = {4, start, 7200};
        plan.Days[3].Periods[5] = {3, 100, 200};
        return plan;
    }
};

TEST_F(RecordPlanExportsTest, SlotsAndWeekPlansAreKeptInTheUsersFileAcrossARestart)
{
    loginAdmin();
    // 5415 is 01:30:15. It is no whole minute, so a store that dropped the seconds would give back
    // 5400.
    const RecordPlanTimeInfo plan = weekPlan(7, 1, 5415);
    ASSERT_EQ(Pelko_Client_AddRecordPlanDevice(slot(3, 7, 1)), 1);
    ASSERT_EQ(Pelko_Client_AddRecordPlanDevice(slot(1, 9, 0)), 1);
    ASSERT_EQ(Pelko_Client_AddRecordPlanTime(&plan), 1);
    // Saving the same assignment again keeps the channel's plan.
    ASSERT_EQ(Pelko_Client_AddRecordPlanDevice(slot(3, 7, 1)), 1);
    EXPECT_TRUE(QFile::exists(userDir() + QStringLiteral("/recordplan.db")));

    CRecordPlanManager::destroyInstance(); // a restart: nothing is left in memory
    std::vector<RecordPlanDeviceInfo> kept(36);
    ASSERT_EQ(Pelko_Client_GetAllRecordPlanDevices(kept.data(), 0), 2);
    // Slot 3 was saved before slot 1, but the slots come back in the order of their numbers.
    EXPECT_EQ(kept[0].ID, 1);
    EXPECT_EQ(kept[1].ID, 3);
    EXPECT_EQ(kept[1].DeviceID, 7);
    EXPECT_EQ(kept[1].RecordChannel, 1);
    // The password comes back as it was typed although the file does not hold it so, which means
    // it is converted on saving and again on loading.
    EXPECT_STREQ(kept[1].Password, "s3cret-pw");
    EXPECT_STREQ(kept[1].ChannelName, "Gate");
    RecordPlanTimeInfo back{};
    ASSERT_EQ(Pelko_Client_GetRecordPlanTimeByIDandChannel(&back, 7, 1), 1);
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(back.Days[d].Periods[0].RecordType, 4) << d;
        EXPECT_EQ(back.Days[d].Periods[0].StartTime, 5415) << d;
        EXPECT_EQ(back.Days[d].Periods[0].EndTime, 7200) << d;
    }
    EXPECT_EQ(back.Days[3].Periods[5].RecordType, 3);

    // The file never holds the password as typed.
    QFile file(userDir() + QStringLiteral("/recordplan.db"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret-pw"));
}

TEST_F(RecordPlanExportsTest, AnEmptiedOrReassignedSlotTakesItsOldPlanAlong)
{
    loginAdmin();
    const RecordPlanTimeInfo plan = weekPlan(7, 1, 60);
    const RecordPlanTimeInfo other = weekPlan(8, 0, 90);
    ASSERT_EQ(Pelko_Client_AddRecordPlanDevice(slot(2, 7, 1)), 1);
    ASSERT_EQ(Pelko_Client_AddRecordPlanDevice(slot(5, 8, 0)), 1);
    ASSERT_EQ(Pelko_Client_AddRecordPlanTime(&plan), 1);
    ASSERT_EQ(Pelko_Client_AddRecordPlanTime(&other), 1);

    // Device -1 and channel -1 empty a slot: slot 2 is then missing from the list, and the plan of
    // device 7, channel 1 is gone with it.
    RecordPlanDeviceInfo empty{};
    empty.ID = 2;
    empty.DeviceID = -1;
    empty.RecordChannel = -1;
    ASSERT_EQ(Pelko_Client_AddRecordPlanDevice(empty), 1);
    // Slot 5 moves from channel 0 to channel 2 of the same device. The plan is tied to device and
    // channel, so the one for channel 0 is removed even though the device stays.
    ASSERT_EQ(Pelko_Client_AddRecordPlanDevice(slot(5, 8, 2)), 1);

    std::vector<RecordPlanDeviceInfo> kept(36);
    ASSERT_EQ(Pelko_Client_GetAllRecordPlanDevices(kept.data(), 0), 1);
    EXPECT_EQ(kept[0].ID, 5);
    EXPECT_EQ(kept[0].RecordChannel, 2);
    RecordPlanTimeInfo back{};
    EXPECT_EQ(Pelko_Client_GetRecordPlanTimeByIDandChannel(&back, 7, 1), 0);
    EXPECT_EQ(Pelko_Client_GetRecordPlanTimeByIDandChannel(&back, 8, 0), 0);
}

TEST_F(RecordPlanExportsTest, RefusalsStoreNothingAndSaySo)
{
    loginAdmin();
    // 0 and 37 lie just outside the slot numbers, which is why the tests read the slots into room
    // for 36.
    EXPECT_EQ(Pelko_Client_AddRecordPlanDevice(slot(0, 7, 1)), -1);
    EXPECT_EQ(Pelko_Client_AddRecordPlanDevice(slot(37, 7, 1)), -1);
    EXPECT_EQ(Pelko_Client_AddRecordPlanTime(nullptr), -1);
    EXPECT_EQ(Pelko_Client_GetRecordPlanTimeByIDandChannel(nullptr, 7, 1), -1);
    std::vector<RecordPlanDeviceInfo> kept(36);
    EXPECT_EQ(Pelko_Client_GetAllRecordPlanDevices(kept.data(), 0), 0);
    RecordPlanTimeInfo none{};
    none.Days[0].Periods[0].RecordType = 4;
    // 0 means that the channel has no plan, while -1 is kept for bad arguments such as the null
    // pointer above.
    EXPECT_EQ(Pelko_Client_GetRecordPlanTimeByIDandChannel(&none, 7, 1), 0);
}

} // namespace
} // namespace pelko::test
