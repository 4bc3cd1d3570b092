// The recording module on its own: which record disk it chooses, when it recycles, when it stops
// every local recording and tells the application, all with the disks' free space faked through
// the record-disk probe and the workers' periods shortened.
#include "core/engine/RecordMdl.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/StorageManager.h"
#include "core/stores/UserSettings.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace recordmoduletest {
namespace {

using pelko::test::waitUntil;
using namespace std::chrono_literals;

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

TEST_F(RecordModule, NoDiskWithRoomStopsRecordingAndReportsEveryPass)
{
    setDisks({"/rec/a/"}, 2000, false);
    setFree("/rec/a/", 1000); // 1000 MB below the space to keep free
    pelko::CRecordSettingsCache::instance()->setDiskState(true, "/rec/a/Records");
    {
        RecordPlanEntry plan = defaultRecordPlanEntry(3);
        plan.Enable = 1;
        plan.bDaysWeek = 1;
        plan.Begin = 0;
        plan.End = 0;
        pelko::CRecordSettingsCache::instance()->loadRecordPlan(plan);
    }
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

} // namespace
} // namespace recordmoduletest
