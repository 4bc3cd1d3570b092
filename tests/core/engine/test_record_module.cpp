// The recording module on its own: which record disk it chooses, when it recycles, when it stops
// every local recording and tells the application, all with the disks' free space faked through
// the record-disk probe and the workers' periods shortened.
#include "core/engine/CutRecordings.h"
#include "core/engine/RecordMdl.h"
#include "core/media/AviRepair.h"
#include "core/media/AviWriter.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/StorageManager.h"
#include "core/stores/UserSettings.h"
#include "tests/core/engine/CutRecordingFile.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace recordmoduletest {
namespace {

using pelko::test::cutRecording;
using pelko::test::waitUntil;
using namespace std::chrono_literals;

// The window's plan switched on for every day, begin and end both at midnight.
void loadEveryDayPlan(int window)
{
    RecordPlanEntry plan = defaultRecordPlanEntry(window);
    plan.Enable = 1;
    plan.bDaysWeek = 1;
    plan.Begin = 0;
    plan.End = 0;
    pelko::CRecordSettingsCache::instance()->loadRecordPlan(plan);
}

class RecordModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedLinks = CRecordMdl::links();
        CRecordMdl::Links links;
        links.stopAllLocalRecord = [this] { ++m_stopAll; };
        links.startPlanRecord = [this](int window, const QByteArray&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_starts[window];
        };
        links.stopPlanRecord = [this](int window) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stops[window];
        };
        CRecordMdl::setLinks(links);
        CRecordMdl::Periods periods;
        periods.watchMs = 10;
        periods.noDiskMs = 20;
        periods.planMs = 20;
        CRecordMdl::setPeriods(periods);
        pelko::setDiskProbe([this](const QByteArray& root, pelko::DiskUsage* out) {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_freeMb.find(root);
            if (it == m_freeMb.end())
                return false;
            out->totalBytes = uint64_t(1) << 40;
            out->freeBytes = uint64_t(it->second) << 20;
            return true;
        });
        pelko::CRecordSettingsCache::instance()->setDiskState(false, QByteArray());
    }
    void TearDown() override
    {
        m_module.reset();
        pelko::setDiskProbe({});
        CRecordMdl::setPeriods(CRecordMdl::Periods());
        CRecordMdl::setLinks(m_savedLinks);
        pelko::CRecordSettingsCache::instance()->setValues(pelko::CRecordSettingsCache::Values());
        pelko::CRecordSettingsCache::instance()->setDiskState(false, QByteArray());
    }

    void setDisks(const QList<QByteArray>& disks, int leaveSpace, bool cover)
    {
        pelko::CRecordSettingsCache::Values values;
        values.disks = disks;
        values.leaveSpace = leaveSpace;
        values.isCover = cover;
        values.packageTime = 30;
        pelko::CRecordSettingsCache::instance()->setValues(values);
    }
    void setFree(const QByteArray& disk, int64_t mb)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_freeMb[disk] = mb;
    }
    void startModule() { m_module = std::make_unique<CRecordMdl>(nullptr); }
    static QByteArray recordPath() { return pelko::CRecordSettingsCache::instance()->recordPath(); }
    static bool ready() { return pelko::CRecordSettingsCache::instance()->diskReady(); }

    CRecordMdl::Links m_savedLinks;
    std::mutex m_mutex;
    std::map<QByteArray, int64_t> m_freeMb;
    std::map<int, int> m_starts;
    std::map<int, int> m_stops;
    std::atomic<int> m_stopAll{0};
    std::unique_ptr<CRecordMdl> m_module;
};

TEST_F(RecordModule, TheFirstDiskWithRoomBecomesTheRecordDirectory)
{
    // 500 and 20000 MB above the 1000 MB to keep free.
    setDisks({"/rec/a/", "/rec/b/"}, 1000, true);
    setFree("/rec/a/", 1500);
    setFree("/rec/b/", 21000);
    startModule();
    ASSERT_TRUE(waitUntil([] { return ready(); }));
    EXPECT_EQ(recordPath(), QByteArray("/rec/b/Records"));
    EXPECT_TRUE(waitUntil([this] { return m_module->planWorkerRunning(); }));
    EXPECT_EQ(m_module->housekeepingPasses(), 0);
    EXPECT_EQ(m_stopAll.load(), 0);
    EXPECT_EQ(m_module->noRoomReports(), 0);
}

TEST_F(RecordModule, ADiskRecordsInsideItselfWithOrWithoutItsTrailingSlash)
{
    struct Case
    {
        QByteArray configured;
        QByteArray directory;
    };
    const Case cases[] = {
        {"/rec/c", "/rec/c/Records"},
        {"/rec/c/", "/rec/c/Records"},
        {"/rec/c//", "/rec/c/Records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured.constData());
        setDisks({c.configured}, 0, true);
        // Every spelling of the disk has room: what is chosen depends on the path alone.
        for (const QByteArray spelling : {"/rec/c", "/rec/c/", "/rec/c//"})
            setFree(spelling, 5000);
        startModule();
        ASSERT_TRUE(waitUntil([] { return ready(); }));
        EXPECT_EQ(recordPath(), c.directory);
        // The recordings lie under the disk, so the recycling of that disk reaches them.
        const QList<QByteArray> disks = pelko::CRecordSettingsCache::instance()->values().disks;
        EXPECT_EQ(CStorageManager::diskKeyOf(recordPath() + "/1/20240301100000000.h264", disks),
                  QByteArray("/rec/c"));
        m_module.reset();
        pelko::CRecordSettingsCache::instance()->setDiskState(false, QByteArray());
    }
}

TEST_F(RecordModule, LittleRoomWithOverwritingRecyclesEveryPassAndKeepsTheDirectory)
{
    setDisks({"/rec/a/"}, 0, true);
    setFree("/rec/a/", 5000);
    startModule();
    ASSERT_TRUE(waitUntil([] { return ready(); }));
    setFree("/rec/a/", 800);
    EXPECT_TRUE(waitUntil([this] { return m_module->housekeepingPasses() >= 3; }));
    EXPECT_EQ(recordPath(), QByteArray("/rec/a/Records"));
    EXPECT_TRUE(ready());
    EXPECT_EQ(m_stopAll.load(), 0);

    // Without overwriting nothing is recycled.
    setDisks({"/rec/a/"}, 0, false);
    const int passes = m_module->housekeepingPasses();
    const int before = m_module->noRoomReports();
    setFree("/rec/a/", 0); // the next passes stop and report...
    ASSERT_TRUE(waitUntil([this, before] { return m_module->noRoomReports() >= before + 2; }));
    EXPECT_LE(m_module->housekeepingPasses(), passes + 1);
}

// No disk with room while a window's plan wants to record: the window is told once, not on every
// pass, and nothing is started. With overwriting on, the oldest recordings are recycled on every
// pass meanwhile (room may come of it), and the window is told once nothing is left to recycle.
TEST_F(RecordModule, NoRoomRecyclesWithOverwritingAndTellsAWaitingWindowOnce)
{
    for (const bool cover : {false, true}) {
        SCOPED_TRACE(cover ? "overwriting" : "not overwriting");
        setDisks({"/rec/a/"}, 2000, cover);
        setFree("/rec/a/", 1000); // 1000 MB below the space to keep free
        loadEveryDayPlan(3);
        startModule();
        if (cover) {
            EXPECT_TRUE(waitUntil([this] { return m_module->housekeepingPasses() >= 3; }));
        }
        ASSERT_TRUE(waitUntil([this] { return m_module->noRoomToldWindows() >= 1; }));
        const int passes = m_module->diskPasses();
        ASSERT_TRUE(waitUntil([&] { return m_module->diskPasses() >= passes + 5; }));
        EXPECT_EQ(m_module->noRoomToldWindows(), 1);
        if (!cover) {
            EXPECT_EQ(m_module->housekeepingPasses(), 0);
        }
        EXPECT_FALSE(ready());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            EXPECT_TRUE(m_starts.empty());
        }
        m_module.reset();
    }
}

TEST_F(RecordModule, NoDiskWithRoomStopsRecordingAndReportsEveryPass)
{
    setDisks({"/rec/a/"}, 2000, false);
    setFree("/rec/a/", 1000); // 1000 MB below the space to keep free
    pelko::CRecordSettingsCache::instance()->setDiskState(true, "/rec/a/Records");
    loadEveryDayPlan(3);
    startModule();
    ASSERT_TRUE(waitUntil([this] { return m_module->noRoomReports() >= 3; }));
    EXPECT_GE(m_stopAll.load(), 3);
    EXPECT_FALSE(ready());
    EXPECT_FALSE(m_module->planWorkerRunning());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        EXPECT_TRUE(m_starts.empty());
    }

    // Room again: the plan is applied.
    setFree("/rec/a/", 10000);
    EXPECT_TRUE(waitUntil([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_starts[3] >= 2;
    }));
    EXPECT_TRUE(ready());
}

TEST_F(RecordModule, DisksRemovedFromTheSettingsStopRecordingOnce)
{
    setDisks({"/rec/a/"}, 0, false);
    setFree("/rec/a/", 50000);
    startModule();
    ASSERT_TRUE(waitUntil([] { return ready(); }));
    setDisks({}, 0, false);
    ASSERT_TRUE(waitUntil([this] { return m_stopAll.load() == 1; }));
    EXPECT_FALSE(ready());
    // Further empty passes do nothing more.
    const int passes = m_module->diskPasses();
    ASSERT_TRUE(waitUntil([&] { return m_module->diskPasses() >= passes + 3; }));
    EXPECT_EQ(m_stopAll.load(), 1);
    EXPECT_EQ(m_module->noRoomReports(), 0);
}

// Without a disk the watcher sleeps until the record settings change: disks set later are taken
// at once, and a stop ends the sleep.
TEST_F(RecordModule, WithoutDisksTheWatcherWaitsForTheSettings)
{
    CRecordMdl::setPeriods(CRecordMdl::Periods()); // the real periods
    setDisks({}, 0, false);
    setFree("/rec/a/", 50000);
    startModule();
    ASSERT_TRUE(waitUntil([this] { return m_module->diskPasses() >= 1; }));
    setDisks({"/rec/a/"}, 0, false);
    EXPECT_TRUE(waitUntil([] { return ready(); }));
    EXPECT_EQ(recordPath(), QByteArray("/rec/a/Records"));

    setDisks({}, 0, false);
    ASSERT_TRUE(waitUntil([this] { return m_stopAll.load() == 1; }));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        m_module->stopRecordThread();
        stopped = true;
    });
    EXPECT_TRUE(waitUntil([&] { return stopped.load(); }));
    stopper.join();
}

// A plan switched by hand (the live view's record button) is applied at once, not at the next
// pass: with a period far longer than any wait here, the switch alone starts and stops it.
TEST_F(RecordModule, AChangedPlanIsAppliedWithoutWaitingForThePeriod)
{
    CRecordMdl::Periods periods;
    periods.watchMs = 10;
    periods.planMs = 600000;
    CRecordMdl::setPeriods(periods);
    setDisks({"/rec/a/"}, 0, false);
    setFree("/rec/a/", 50000);
    pelko::CRecordSettingsCache* cache = pelko::CRecordSettingsCache::instance();
    RecordPlanEntry plan = defaultRecordPlanEntry(7);
    plan.bDaysWeek = 1;
    cache->setRecordPlan(plan);
    auto count = [this](std::map<int, int>& counts) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return counts[7];
    };
    startModule();
    // The worker's first pass stops the switched-off window, then it sleeps for its period.
    ASSERT_TRUE(waitUntil([&] { return count(m_stops) >= 1; }));
    const int stopped = count(m_stops);

    plan.Enable = 1;
    cache->setRecordPlan(plan);
    EXPECT_TRUE(waitUntil([&] { return count(m_starts) >= 1; }));
    plan.Enable = 0;
    cache->setRecordPlan(plan);
    EXPECT_TRUE(waitUntil([&] { return count(m_stops) > stopped; }));
}

TEST_F(RecordModule, StoppingWakesTheWorkersAtOnce)
{
    CRecordMdl::setPeriods(CRecordMdl::Periods()); // the real periods: seconds
    setDisks({"/rec/a/"}, 0, false);
    setFree("/rec/a/", 50000);
    startModule();
    ASSERT_TRUE(waitUntil([this] { return m_module->planWorkerRunning(); }));
    const auto begin = std::chrono::steady_clock::now();
    m_module->stopRecordThread();
    EXPECT_FALSE(m_module->planWorkerRunning());
    // Well inside the 5 s that a worker sleeping through its period would take.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 4000ms);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// With overwriting on and no room, recordings the recycling cannot remove (another user's) keep
// their rows however many passes come; as with nothing left to overwrite, nothing records and the
// waiting window is told once.
TEST_F(RecordModule, RecordingsThatCannotBeRecycledKeepTheirRowsWhileNothingRecords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString savedData = pelko::dataDirectory();
    pelko::setDataDirectory(dir.path());
    CStorageManager::destroyInstance();
    const auto restore = qScopeGuard([&] {
        m_module.reset();
        CStorageManager::destroyInstance();
        pelko::setDataDirectory(savedData);
    });
    CStorageManager* store = CStorageManager::instance();
    store->setDiskRootsProvider([] { return pelko::CRecordSettingsCache::instance()->values().disks; });
    const QByteArray disk = QFile::encodeName(dir.path()) + "/disk/";
    setDisks({disk}, 2000, true);
    setFree(disk, 1000); // 1000 MB below the space to keep free
    constexpr int kRecordings = 15;
    for (int n = 0; n < kRecordings; ++n) {
        const QByteArray path =
            disk + "Records/1/20261217200000" + QByteArray::number(n).rightJustified(3, '0') + ".h264";
        ASSERT_TRUE(writeFile(QString::fromLocal8Bit(path), QByteArray(1024, 'r')));
        ASSERT_EQ(::chown(path.constData(), ::geteuid() + 1, ::getegid()), 0);
        RecordFileInfo row;
        row.DevID = 7;
        row.Channel = 2;
        row.Wnd = 1;
        row.Type = 4;
        row.StartTime = 1700000000 + n * 60;
        row.EndTime = row.StartTime + 59;
        std::strncpy(row.FilePath, path.constData(), sizeof row.FilePath - 1);
        ASSERT_TRUE(store->addRecordFile(row));
    }
    loadEveryDayPlan(3);
    startModule();
    ASSERT_TRUE(waitUntil([this] { return m_module->noRoomToldWindows() >= 1; }));
    const int passes = m_module->housekeepingPasses();
    ASSERT_TRUE(waitUntil([&] { return m_module->housekeepingPasses() >= passes + 3; }));
    EXPECT_EQ(m_module->noRoomToldWindows(), 1);
    EXPECT_FALSE(ready());
    EXPECT_GE(m_stopAll.load(), 1);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        EXPECT_TRUE(m_starts.empty());
    }
    RecordFileList listed;
    EXPECT_EQ(store->queryRecordFiles(7, 2, 0, 2000000000, &listed), kRecordings);
}

TEST_F(RecordModule, RecordingsLeftUnfinishedAreFinishedAndIndexedWhenTheDiskIsSeen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString disk = dir.path() + QStringLiteral("/disk/");
    const QString records = disk + QStringLiteral("Records");

    RecordFileInfo noted;
    noted.DevID = 7;
    noted.Channel = 2;
    noted.Wnd = 3;
    noted.Type = 4;
    noted.Provider = 0;
    noted.StartTime = 1700000000;
    const std::string note = pelko::recordNote(noted);
    RecordFileInfo other = noted;
    other.Wnd = 9;
    other.StartTime = 1700000100;

    // Cut between chunks and inside one; one without the note this program's recordings carry;
    // one whose name the recording code does not give; a link to a cut recording, and a second
    // name of one.
    const QString between = records + QStringLiteral("/4/20231114222000123.avi");
    const QString inside = records + QStringLiteral("/10/20231114222140456.avi");
    const QString unnoted = records + QStringLiteral("/4/20231114222500000.avi");
    const QString foreign = records + QStringLiteral("/4/clip.avi");
    const QString outside = dir.path() + QStringLiteral("/elsewhere.avi");
    const QString link = records + QStringLiteral("/4/20231114223000000.avi");
    const QString outsideLinked = dir.path() + QStringLiteral("/linked.avi");
    const QString hardLink = records + QStringLiteral("/4/20231114223500000.avi");
    const QByteArray cutInside = cutRecording(dir.path(), pelko::recordNote(other), 120);
    const QByteArray cutUnnoted = cutRecording(dir.path(), {}, 0);
    ASSERT_TRUE(writeFile(between, cutRecording(dir.path(), note, 0)));
    ASSERT_TRUE(writeFile(inside, cutInside));
    ASSERT_TRUE(writeFile(unnoted, cutUnnoted));
    ASSERT_TRUE(writeFile(foreign, cutInside));
    ASSERT_TRUE(writeFile(outside, cutInside));
    ASSERT_TRUE(writeFile(outsideLinked, cutInside));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(outsideLinked).constData(), QFile::encodeName(hardLink).constData()),
              0);

    std::vector<RecordFileInfo> rows;
    CRecordMdl::Links links = CRecordMdl::links();
    links.indexCutRecording = [&](const RecordFileInfo& file) {
        std::lock_guard<std::mutex> lock(m_mutex);
        rows.push_back(file);
        return true;
    };
    CRecordMdl::setLinks(links);
    const QByteArray diskPath = QFile::encodeName(disk);
    setDisks({diskPath}, 0, false);
    setFree(diskPath, 50000);
    startModule();
    ASSERT_TRUE(waitUntil([this] { return m_module->cutRecordingWalks() == 1; }));
    EXPECT_TRUE(ready());

    std::vector<RecordFileInfo> seen;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        seen = rows;
    }
    ASSERT_EQ(seen.size(), 2u);
    std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.Wnd < b.Wnd; });
    const QString paths[] = {between, inside};
    const RecordFileInfo* wanted[] = {&noted, &other};
    for (size_t n = 0; n < 2; ++n) {
        const RecordFileInfo& row = seen[n];
        EXPECT_EQ(row.DevID, wanted[n]->DevID);
        EXPECT_EQ(row.Channel, wanted[n]->Channel);
        EXPECT_EQ(row.Wnd, wanted[n]->Wnd);
        EXPECT_EQ(row.Type, 4);
        EXPECT_EQ(row.Local, 1);
        EXPECT_EQ(row.StartTime, wanted[n]->StartTime);
        EXPECT_GE(row.EndTime, row.StartTime);
        EXPECT_EQ(QString::fromLocal8Bit(row.FilePath), paths[n]);
        EXPECT_EQ(row.FileSize, int32_t(QFileInfo(paths[n]).size() / 1024));
        // Finished: header and index as a stop writes them.
        EXPECT_EQ(pelko::media::finishCutRecording(QFile::encodeName(paths[n]).toStdString()).result,
                  pelko::media::AviRepairResult::Whole);
    }
    // None of the others is touched: not the file without the note, nor the file of another
    // name, nor the one behind the link, nor the one of two names.
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(bytesOf(unnoted), cutUnnoted);
    EXPECT_EQ(bytesOf(foreign), cutInside);
    EXPECT_EQ(bytesOf(outside), cutInside);
    EXPECT_EQ(bytesOf(outsideLinked), cutInside);
    // Each disk is looked through once.
    ASSERT_TRUE(waitUntil([this] { return m_module->diskPasses() >= 5; }));
    EXPECT_EQ(m_module->cutRecordingWalks(), 1);
}

// The look through a record disk's recordings left unfinished is slow on a slow disk (here: the
// index does not answer): the disk is used meanwhile, and the plans record.
TEST_F(RecordModule, TheDiskIsUsedWhileItsOldRecordingsAreLookedThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString disk = dir.path() + QStringLiteral("/disk/");
    RecordFileInfo noted;
    noted.DevID = 7;
    noted.Wnd = 3;
    noted.StartTime = 1700000000;
    const QString cut = disk + QStringLiteral("Records/4/20231114222000123.avi");
    ASSERT_TRUE(writeFile(cut, cutRecording(dir.path(), pelko::recordNote(noted), 0)));

    pelko::test::HeldIndex held;
    CRecordMdl::Links links = CRecordMdl::links();
    links.indexCutRecording = held.link();
    CRecordMdl::setLinks(links);
    const QByteArray diskPath = QFile::encodeName(disk);
    setDisks({diskPath}, 0, false);
    setFree(diskPath, 50000);
    RecordPlanEntry plan = defaultRecordPlanEntry(3);
    plan.Enable = 1;
    plan.bDaysWeek = 1;
    pelko::CRecordSettingsCache::instance()->setRecordPlan(plan);
    const auto planOff = qScopeGuard([plan]() mutable {
        plan.Enable = 0;
        pelko::CRecordSettingsCache::instance()->setRecordPlan(plan);
    });
    startModule();
    ASSERT_TRUE(waitUntil([&] { return held.asked() == 1; }));
    EXPECT_TRUE(waitUntil([] { return ready(); }));
    EXPECT_EQ(recordPath(), QFile::encodeName(disk + QStringLiteral("Records")));
    EXPECT_TRUE(waitUntil([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_starts[3] >= 1;
    }));
    EXPECT_EQ(m_module->cutRecordingWalks(), 0);
    held.letGo();
    EXPECT_TRUE(waitUntil([this] { return m_module->cutRecordingWalks() == 1; }));
}

TEST(RecordNote, ReadsBackWhatItWroteAndRefusesOtherText)
{
    RecordFileInfo file;
    file.DevID = 4000000000u;
    file.Channel = 255;
    file.Wnd = 17;
    file.Type = 4;
    file.Provider = 3;
    file.StartTime = 2000000000;
    RecordFileInfo back;
    ASSERT_TRUE(pelko::parseRecordNote(pelko::recordNote(file), &back));
    EXPECT_EQ(back.DevID, file.DevID);
    EXPECT_EQ(back.Channel, file.Channel);
    EXPECT_EQ(back.Wnd, file.Wnd);
    EXPECT_EQ(back.Type, file.Type);
    EXPECT_EQ(back.Provider, file.Provider);
    EXPECT_EQ(back.StartTime, file.StartTime);
    for (const char* text : {"", "PelkoLocalRecord dev=1", "Other dev=1 ch=0 wnd=0 type=4 vendor=0 start=5",
                             "PelkoLocalRecord dev=1 ch=300 wnd=0 type=4 vendor=0 start=5",
                             "PelkoLocalRecord dev=x ch=0 wnd=0 type=4 vendor=0 start=5"})
        EXPECT_FALSE(pelko::parseRecordNote(text, &back)) << text;
}

} // namespace
} // namespace recordmoduletest
