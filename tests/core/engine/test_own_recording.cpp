// Local recording of own-protocol devices through the whole library: an AVI file (or, for an
// H.265 camera, a raw ".h265" file) that enters storage.db when it ends; a window's all-day record
// plan that starts recording, splits it at the package time and is stopped by full disks.
#include "tests/core/engine/CutRecordingFile.h"
#include "tests/core/engine/test_monitor_fixture.h"
#include "tests/core/media/AviProbe.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/ImageDisk.h"
#include "tests/support/StraceInject.h"

#include "core/api/PlaybackHandle.h"
#include "core/api/PreviewHandle.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/CutRecordings.h"
#include "core/engine/RecordMdl.h"
#include "core/media/AviRepair.h"
#include "core/media/AviWriter.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/StorageManager.h"
#include "core/stores/UserSettings.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace monitortest {
namespace {

const char* const kWorld = R"({
  "devices": [
    { "id": 1, "name": "Gate", "address": "127.0.0.93", "analogChannels": 4,
      "streams": { "main": "sub-352x288.h264", "sub": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "gate-pw" } ] },
    { "id": 2, "name": "Dome", "address": "127.0.0.94", "analogChannels": 1,
      "streams": { "main": "sub-352x288.h265", "sub": "sub-352x288.h265" },
      "users": [ { "name": "admin", "password": "dome-pw" } ] }
  ]
})";

const DeviceSeed kGate{"Gate", "127.0.0.93", "gate-pw"};
const DeviceSeed kDome{"Dome", "127.0.0.94", "dome-pw"};

// The recording clock, moved on by the tests to reach a package time.
std::atomic<int32_t> g_clockShift{0};
int32_t shiftedClock()
{
    return int32_t(QDateTime::currentSecsSinceEpoch()) + g_clockShift.load();
}

// Free space of the record disk as the probe reports it, in MB.
std::atomic<int64_t> g_freeMb{1 << 20};

// A disk that takes its time: a recording's push of its data to the disk waits until the test
// lets it go.
class HeldDisk
{
public:
    HeldDisk()
    {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_held = true;
        }
        s_pushes = 0;
        pelko::media::CAviWriter::setSyncForTests(&held);
    }
    ~HeldDisk()
    {
        release();
        pelko::media::CAviWriter::setSyncForTests(nullptr);
    }
    static void release()
    {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_held = false;
        }
        s_wake.notify_all();
    }
    static int pushes() { return s_pushes.load(); }

private:
    static int held(int fd)
    {
        ++s_pushes;
        std::unique_lock<std::mutex> lock(s_mutex);
        s_wake.wait(lock, [] { return !s_held; });
        return ::fdatasync(fd);
    }
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_wake;
    static inline bool s_held = true;
    static inline std::atomic<int> s_pushes{0};
};

class OwnRecording : public LiveViewFixture
{
protected:
    void SetUp() override
    {
        LiveViewFixture::SetUp();
        loadWorld(kWorld);
        m_root = pelko::appDirectory() + QStringLiteral("/disk/");
        ASSERT_TRUE(QDir().mkpath(m_root));
        g_freeMb = 1 << 20;
        g_clockShift = 0;
        const QByteArray root = m_root.toLocal8Bit();
        pelko::setDiskProbe([root](const QByteArray& disk, pelko::DiskUsage* out) {
            if (disk != root)
                return false;
            out->totalBytes = uint64_t(2) << 40;
            out->freeBytes = uint64_t(g_freeMb.load()) << 20;
            return true;
        });
        pelko::CRecordSettingsCache::Values values;
        values.leaveSpace = 1000;
        values.packageTime = 30;
        values.disks = {root};
        pelko::CRecordSettingsCache::instance()->setValues(values);
        m_values = values;
        CStorageManager::destroyInstance();
        wireRecordedFilesStore();
    }
    void TearDown() override
    {
        LiveViewFixture::TearDown();
        CMonitorMdl::setRecordClock(nullptr);
        CRecordMdl::setPeriods(CRecordMdl::Periods());
        pelko::setDiskProbe({});
        CPreviewHandle::setRecordFileSink({});
        pelko::CRecordSettingsCache::instance()->setValues(pelko::CRecordSettingsCache::Values());
    }

    int startOnline(const DeviceSeed& seed)
    {
        const int id = addDevices({seed})[0];
        start();
        bindWindows(0, 8);
        login(id);
        EXPECT_TRUE(waitUntil([&] { return online(id); }));
        return id;
    }

    // Starts the device's main stream into the window and waits until the window has it open.
    static ::testing::AssertionResult showing(int device, int window)
    {
        if (Pelko_Client_StartPreview(device, window, 0, 0, 0) != 1)
            return ::testing::AssertionFailure() << "window " << window << " refused the preview";
        if (!waitOpened(window))
            return ::testing::AssertionFailure() << "window " << window << " did not open its stream";
        return ::testing::AssertionSuccess();
    }

    // Starts the plan's recording of the window into the folder root.
    static void recordByPlan(int window, const QString& root)
    {
        CPreviewHandle::instance()->startPlanRecord(window, root.toLocal8Bit().constData());
    }

    QStringList filesIn(const QString& directory, const QString& pattern) const
    {
        QStringList out;
        QDirIterator it(directory, {pattern}, QDir::Files);
        while (it.hasNext())
            out << it.next();
        out.sort();
        return out;
    }

    // The folder holds one recording of the kind, grown past its header into its pictures.
    bool holdsOneGrownRecording(const QString& folder, const QString& pattern = QStringLiteral("*.avi")) const
    {
        const QStringList found = filesIn(folder, pattern);
        return found.size() == 1 && QFileInfo(found[0]).size() > 64 * 1024;
    }
    // Whether the window's recording was told off with why it could not be written.
    static bool endedOnFault(int window)
    {
        for (const Event& e :
             Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, window)) {
            if (e.d1 < 0)
                return true;
        }
        return false;
    }

    // Whether the error log has a line with every one of the texts.
    static bool errorLogHas(const QStringList& texts)
    {
        QFile log(CWriteLogThread::instance()->fileName());
        if (!log.open(QIODevice::ReadOnly))
            return false;
        const QStringList lines = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            bool all = true;
            for (const QString& text : texts)
                all = all && line.contains(text);
            if (all)
                return true;
        }
        return false;
    }
    // How often the channel's local recording was told stopped ((1,14)).
    static size_t stopsOf(int deviceId, int channel)
    {
        size_t n = 0;
        for (const Event& e : Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOCAL_RECORD_STOPPED))
            n += e.device == deviceId && e.p1 == channel ? 1 : 0;
        return n;
    }

    static RecordFileList indexed(int deviceId, int channel)
    {
        RecordFileList rows;
        CStorageManager::instance()->queryRecordFiles(deviceId, channel, 0, INT_MAX, &rows);
        return rows;
    }

    QString m_root;
    pelko::CRecordSettingsCache::Values m_values;
};

TEST_F(OwnRecording, ALocalRecordingIsAnAviFileIndexedWhenItEnds)
{
    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 1));
    const QByteArray root = m_root.toLocal8Bit();
    CPreviewHandle::instance()->startPlanRecord(1, root.constData());
    ASSERT_TRUE(waitUntil(
        [] { return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 1).empty(); }));
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 1).at(0).d1, 1);
    const QString folder = m_root + QStringLiteral("/2");
    ASSERT_TRUE(waitUntil([&] { return holdsOneGrownRecording(folder); }, 10s));
    const QString file = filesIn(folder, QStringLiteral("*.avi")).at(0);

    CPreviewHandle::instance()->stopPlanRecord(1);
    ASSERT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1; }));
    const RecordFileInfo row = indexed(gate, 0).at(0);
    EXPECT_EQ(QDir::cleanPath(QString::fromLocal8Bit(row.FilePath)), QDir::cleanPath(file));
    EXPECT_EQ(row.Wnd, 1);
    EXPECT_EQ(row.Provider, 0);
    EXPECT_EQ(row.FileSize, int32_t(QFileInfo(file).size() / 1024));

    // The file was finished: its header and index are written.
    QFile avi(file);
    ASSERT_TRUE(avi.open(QIODevice::ReadOnly));
    const QByteArray bytes = avi.readAll();
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    EXPECT_EQ(bytes.mid(2044, 4), QByteArray("movi"));
    EXPECT_TRUE(bytes.contains("idx1"));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".idx")));
}

// The recording by hand (into its own folder) and the plan's alike.
TEST_F(OwnRecording, AnH265CameraIsRecordedRawUnderTheH265Name)
{
    const int dome = startOnline(kDome);
    ASSERT_TRUE(showing(dome, 2));
    const QString byHand = m_root + QStringLiteral("ByHand");
    recordByPlan(2, m_root);
    ASSERT_EQ(Pelko_Client_StartManualRecord(2, 0, byHand.toLocal8Bit().constData()), 1);
    const QStringList folders = {m_root + QStringLiteral("3"), byHand + QStringLiteral("/3")};
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& folder : folders)
                if (!holdsOneGrownRecording(folder, QStringLiteral("*.h265")))
                    return false;
            return true;
        },
        10s));
    CPreviewHandle::instance()->stopPlanRecord(2);
    ASSERT_EQ(Pelko_Client_StopManualRecord(2), 1);
    ASSERT_TRUE(waitUntil([&] { return indexed(dome, 0).size() == 2; }));
    QStringList paths;
    for (const RecordFileInfo& row : indexed(dome, 0))
        paths << QString::fromLocal8Bit(row.FilePath);
    paths.sort();
    EXPECT_EQ(paths, QStringList({filesIn(folders[0], QStringLiteral("*.h265")).at(0),
                                  filesIn(folders[1], QStringLiteral("*.h265")).at(0)}));
    for (const QString& folder : folders)
        EXPECT_TRUE(filesIn(folder, QStringLiteral("*.avi")).isEmpty()) << folder.toStdString();
}

TEST_F(OwnRecording, AnAllDayPlanRecordsSplitsAtThePackageTimeAndStopsOnFullDisks)
{
    CMonitorMdl::setRecordClock(&shiftedClock);
    // Plans are applied every 5 s; a shorter period keeps the test short.
    CRecordMdl::Periods periods;
    periods.planMs = 500;
    CRecordMdl::setPeriods(periods);
    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 3));

    RecordPlanEntry plan = defaultRecordPlanEntry(3);
    plan.Enable = 1;
    plan.bDaysWeek = 1;
    plan.Begin = 0;
    plan.End = 0;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    const QString folder = m_root + QStringLiteral("Records/4");
    ASSERT_TRUE(waitUntil(
        [] { return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 3).empty(); },
        5s));
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList found = filesIn(folder, QStringLiteral("*.avi"));
            return found.size() == 1 && QFileInfo(found[0]).size() > 32 * 1024;
        },
        10s));

    // The package time (30 minutes) passes: the file ends and is indexed, and the next plan pass
    // starts a new one.
    g_clockShift = 31 * 60;
    ASSERT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1; }, 5s));
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList found = filesIn(folder, QStringLiteral("*.avi"));
            return found.size() == 2 && QFileInfo(found[1]).size() > 32 * 1024;
        },
        10s));
    EXPECT_TRUE(waitUntil([&] { return Pelko_Client_isRecording(3) == 1; }));

    // The disk fills up beyond the space to keep free: recording stops and the file is indexed.
    const size_t offBefore =
        Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 3).size();
    g_freeMb = 500;
    ASSERT_TRUE(waitUntil(
        [&] {
            return Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 3).size() >
                   offBefore;
        },
        5s));
    EXPECT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 2; }));
    EXPECT_EQ(Pelko_Client_isRecording(3), 0);
    EXPECT_FALSE(pelko::CRecordSettingsCache::instance()->diskReady());
    CRecordMdl* recording = CSessionRegistry::instance()->logicModule()->recordModule();
    EXPECT_TRUE(waitUntil([&] { return recording->noRoomReports() >= 2; }));
}

// A plan recording whose folder fills up: the library ends it, says why, keeps what was written
// as a playable, indexed file, and its plan starts nothing more until it is set again.
TEST_F(OwnRecording, ARecordingWhoseDiskFillsUpEndsSaysWhyAndStaysPlayable)
{
    CRecordMdl::Periods periods;
    periods.planMs = 500;
    CRecordMdl::setPeriods(periods);
    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 3));
    const QString folder = m_root + QStringLiteral("Records/4");
    // A 1 MB disk of its own under the window's folder, which the recording fills by itself; the
    // record disk above it keeps reporting room.
    FaultyFolder disk(folder, FaultyFolder::Kind::Full, false);

    RecordPlanEntry plan = defaultRecordPlanEntry(3);
    plan.Enable = 1;
    plan.bDaysWeek = 1;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 3).empty(); },
        5s));
    if (!disk.mounted()) {
        // Without a mount of its own the file stops growing from now on.
        ASSERT_TRUE(waitUntil(
            [&] {
                return Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 3).size() >
                           0 &&
                       holdsOneGrownRecording(folder);
            },
            10s));
        ASSERT_TRUE(disk.fail());
    }
    ASSERT_TRUE(waitUntil([] { return endedOnFault(3); }, 30s));
    const std::vector<Event> offs =
        Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 3);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].device, gate);
    EXPECT_EQ(offs[0].p1, 0);
    EXPECT_EQ(offs[0].d1, PELKO_CLIENT_ERROR_STORE_FULL);
    // The stop is told as any stop of the channel's recording, before the window's event.
    const int stopped = Events::indexOf([&](const Event& e) {
        return e.kind == PELKO_EVENT_KIND_DEVICE && e.code == PELKO_EVENT_DEVICE_LOCAL_RECORD_STOPPED &&
               e.device == gate;
    });
    const int off = Events::indexOf([](const Event& e) {
        return e.kind == PELKO_EVENT_KIND_WINDOW && e.code == PELKO_EVENT_WINDOW_RECORD_OFF;
    });
    EXPECT_GE(stopped, 0);
    EXPECT_LT(stopped, off);
    EXPECT_EQ(Pelko_Client_isRecording(3), 0);

    // What was written is indexed and plays: a header, and pictures a standard player decodes.
    ASSERT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1; }));
    const QString file = QString::fromLocal8Bit(indexed(gate, 0).at(0).FilePath);
    EXPECT_TRUE(file.startsWith(folder));
    const pelko::test::AviProbe probe = pelko::test::probeAvi(file.toStdString());
    EXPECT_TRUE(probe.opened);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_GT(probe.decodedPictures, 10);

    // The plan starts nothing on the full disk until it is set again.
    EXPECT_TRUE(pelko::CRecordSettingsCache::instance()->planRecordingHeld(3));
    const size_t onsBefore =
        Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 3).size();
    CRecordMdl* recording = CSessionRegistry::instance()->logicModule()->recordModule();
    const int passes = recording->planPasses();
    ASSERT_TRUE(waitUntil([&] { return recording->planPasses() >= passes + 3; }, 10s));
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 3).size(), onsBefore);
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 3).size(), 1u);
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    EXPECT_FALSE(pelko::CRecordSettingsCache::instance()->planRecordingHeld(3));
    EXPECT_TRUE(waitUntil(
        [&] {
            return Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 3).size() >
                   onsBefore;
        },
        10s));
    plan.Enable = 0;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
}

// A recording whose file cannot even be made (a read-only folder, or one without permission) is
// told the same way, and not shown as going on.
TEST_F(OwnRecording, ARecordingWhoseFileCannotBeMadeIsToldNotShownOn)
{
    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 1));
    FaultyFolder folder(m_root + QStringLiteral("/2"), FaultyFolder::Kind::ReadOnly);
    ASSERT_TRUE(folder.failing());
    recordByPlan(1, m_root);
    ASSERT_TRUE(waitUntil(
        [] { return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 1).empty(); },
        10s));
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 1).at(0).d1,
              folder.expectedResult());
    EXPECT_TRUE(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 1).empty());
    EXPECT_EQ(Pelko_Client_isRecording(1), 0);
    EXPECT_TRUE(filesIn(folder.folder(), QStringLiteral("*.avi")).isEmpty());
    EXPECT_TRUE(pelko::CRecordSettingsCache::instance()->planRecordingHeld(1));
}

// A recording by hand (the window's player recording) is written as its local recording is: an
// AVI file that plays however it ends. A disk that fills up ends it and says why; what was
// written stays playable and is indexed.
TEST_F(OwnRecording, ARecordingByHandWhoseDiskFillsUpEndsSaysWhyAndStaysPlayable)
{
    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 2));
    const QString root = m_root + QStringLiteral("ByHand");
    const QString folder = root + QStringLiteral("/3");
    FaultyFolder disk(folder, FaultyFolder::Kind::Full, false);
    ASSERT_EQ(Pelko_Client_StartManualRecord(2, 0, root.toLocal8Bit().constData()), 1);
    ASSERT_TRUE(waitUntil([] { return session(2)->isRecording() == 1; }, 10s));
    if (!disk.mounted()) {
        ASSERT_TRUE(waitUntil([&] { return holdsOneGrownRecording(folder); }, 10s));
        ASSERT_TRUE(disk.fail());
    }
    ASSERT_TRUE(waitUntil([] { return endedOnFault(2); }, 30s));
    const std::vector<Event> offs =
        Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 2);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].device, gate);
    EXPECT_EQ(offs[0].d1, PELKO_CLIENT_ERROR_STORE_FULL);
    EXPECT_GE(Events::indexOf([&](const Event& e) {
                  return e.kind == PELKO_EVENT_KIND_DEVICE &&
                         e.code == PELKO_EVENT_DEVICE_LOCAL_RECORD_STOPPED && e.device == gate;
              }),
              0);
    EXPECT_TRUE(waitUntil([] { return session(2)->isRecording() == 0; }));

    // What was written is indexed and plays.
    ASSERT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1; }));
    const QString file = QString::fromLocal8Bit(indexed(gate, 0).at(0).FilePath);
    EXPECT_TRUE(file.startsWith(folder + QLatin1Char('/')));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".avi")));
    const pelko::test::AviProbe probe = pelko::test::probeAvi(file.toStdString());
    EXPECT_TRUE(probe.opened);
    EXPECT_EQ(probe.format, "avi");
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_GT(probe.decodedPictures, 10);

    // The stop asked afterwards finds it ended: nothing more is told or indexed.
    ASSERT_EQ(Pelko_Client_StopManualRecord(2), 1);
    QThread::msleep(300);
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 2).size(), 1u);
    EXPECT_EQ(indexed(gate, 0).size(), 1u);
}

// The recordings an earlier run left unfinished in a folder of recordings by hand are looked for at
// the first recording there, beside the live view: a slow look (here: the index does not answer)
// holds neither that recording nor the live view's answers.
TEST_F(OwnRecording, TheLookForUnfinishedRecordingsByHandHoldsNeitherTheRecordingNorTheLiveView)
{
    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 2));
    const QString root = m_root + QStringLiteral("ByHandLook");
    const QString folder = root + QStringLiteral("/3");
    ASSERT_TRUE(QDir(root).removeRecursively());
    RecordFileInfo noted;
    noted.DevID = uint32_t(gate);
    noted.Channel = 3;
    noted.Wnd = 2;
    noted.Type = CMonitorMdl::kRecordFileType;
    noted.StartTime = 1700000000;
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile cut(folder + QStringLiteral("/20231114222000123.avi"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    const QByteArray cutBytes = pelko::test::cutRecording(m_root, pelko::recordNote(noted), 0);
    ASSERT_EQ(cut.write(cutBytes), cutBytes.size());
    cut.close();

    pelko::test::HeldIndex held;
    CRecordMdl::Links links = CRecordMdl::links();
    ASSERT_TRUE(links.indexCutRecording);
    links.indexCutRecording = held.link(links.indexCutRecording);
    CRecordMdl::setLinks(links);

    ASSERT_EQ(Pelko_Client_StartManualRecord(2, 0, root.toLocal8Bit().constData()), 1);
    ASSERT_TRUE(waitUntil([&] { return held.asked() == 1; }, 10s));
    // The recording runs, and another window opens.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QStringList files = filesIn(folder, QStringLiteral("*.avi"));
            return files.size() == 2 && QFileInfo(files.at(1)).size() > 64 * 1024;
        },
        10s));
    ASSERT_EQ(Pelko_Client_StartPreview(gate, 3, 1, 0, 0), 1);
    EXPECT_TRUE(waitOpened(3));
    EXPECT_TRUE(indexed(gate, 3).empty());

    held.letGo();
    EXPECT_TRUE(waitUntil([&] { return indexed(gate, 3).size() == 1; }));
    ASSERT_EQ(Pelko_Client_StopManualRecord(2), 1);
    EXPECT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1; }));
}

// A disk slow to take a recording's data: the other windows' live video of the device (which
// comes on the same data thread as the recorded stream) and the recorded window's own go on.
TEST_F(OwnRecording, ASlowDiskHoldsUpNoWindowsLiveVideo)
{
    const int gate = startOnline(kGate);
    ASSERT_EQ(Pelko_Client_StartPreview(gate, 1, 0, 0, 0), 1);
    ASSERT_EQ(Pelko_Client_StartPreview(gate, 2, 1, 0, 0), 1);
    ASSERT_TRUE(waitOpened(1));
    ASSERT_TRUE(waitOpened(2));
    HeldDisk disk;
    recordByPlan(1, m_root);
    // The recording's first header is on its way to the disk, which holds it.
    ASSERT_TRUE(waitUntil([] { return HeldDisk::pushes() > 0; }, 10s));
    const uint64_t recorded = decoded(PELKO_PLAYER_FAMILY_DUNMO, 1);
    const uint64_t other = decoded(PELKO_PLAYER_FAMILY_DUNMO, 2);
    EXPECT_TRUE(waitUntil([&] { return decoded(PELKO_PLAYER_FAMILY_DUNMO, 2) >= other + 50; }, 20s))
        << "the other window's pictures stopped at " << other;
    EXPECT_TRUE(waitUntil([&] { return decoded(PELKO_PLAYER_FAMILY_DUNMO, 1) >= recorded + 50; }, 20s))
        << "the recorded window's pictures stopped at " << recorded;
    HeldDisk::release();
    CPreviewHandle::instance()->stopPlanRecord(1);
    EXPECT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1; }));
}

// The last writes of a recording (its index and final header) that the disk refuses at the stop
// are told as a disk that fills up while it runs; what was written is indexed.
TEST_F(OwnRecording, ARecordingWhoseStopCannotBeWrittenIsToldAsAFullDisk)
{
    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 1));
    recordByPlan(1, m_root);
    const QString folder = m_root + QStringLiteral("2");
    ASSERT_TRUE(waitUntil([&] { return holdsOneGrownRecording(folder); }, 10s));
    const QString file = filesIn(folder, QStringLiteral("*.avi")).at(0);
    {
        StraceInject disk(QFile::encodeName(file).toStdString(), "pwrite64", "error=ENOSPC");
        ASSERT_TRUE(disk.ready());
        CPreviewHandle::instance()->stopPlanRecord(1);
        ASSERT_TRUE(waitUntil([] { return endedOnFault(1); }, 20s));
    }
    const std::vector<Event> offs =
        Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 1);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].d1, PELKO_CLIENT_ERROR_STORE_FULL);
    EXPECT_EQ(Pelko_Client_isRecording(1), 0);
    EXPECT_TRUE(pelko::CRecordSettingsCache::instance()->planRecordingHeld(1));
    ASSERT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1; }));
    EXPECT_EQ(QDir::cleanPath(QString::fromLocal8Bit(indexed(gate, 0).at(0).FilePath)),
              QDir::cleanPath(file));
}

// The recorded-files index refuses the row of a recording that ended whole (the data folder's
// disk full, or storage.db's push to the disk failing): the file keeps what it recorded, and the
// next start of the library lists it.
struct IndexFault
{
    const char* name;
    const char* syscall;
    const char* inject;
};

class WholeRecordingListed : public OwnRecording, public ::testing::WithParamInterface<IndexFault>
{
};

TEST_P(WholeRecordingListed, ARecordingWhoseRowTheIndexRefusedIsListedAtTheNextStart)
{
    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 1));
    const QString records = m_root + QStringLiteral("Records");
    recordByPlan(1, records);
    const QString folder = records + QStringLiteral("/2");
    ASSERT_TRUE(waitUntil([&] { return holdsOneGrownRecording(folder); }, 10s));
    const QString file = filesIn(folder, QStringLiteral("*.avi")).at(0);
    // The store is made and written before the disk refuses it.
    ASSERT_TRUE(indexed(gate, 0).empty());
    const QString database = pelko::dataDirectory() + QStringLiteral("/storage.db");
    ASSERT_TRUE(QFileInfo::exists(database));
    {
        StraceInject disk(QFile::encodeName(database).toStdString(), GetParam().syscall, GetParam().inject);
        ASSERT_TRUE(disk.ready());
        CPreviewHandle::instance()->stopPlanRecord(1);
        ASSERT_TRUE(waitUntil(
            [&] {
                return errorLogHas({QStringLiteral("Record file not indexed"), file});
            },
            20s));
    }
    EXPECT_TRUE(indexed(gate, 0).empty());
    // The file is whole: its pictures, its header and index.
    EXPECT_EQ(pelko::media::finishCutRecording(QFile::encodeName(file).toStdString()).result,
              pelko::media::AviRepairResult::Whole);

    // The next start (the user's folder is the client login's) lists it, once.
    Pelko_Client_UnInit();
    pelko::setDataDirectory(m_userDir);
    CStorageManager::destroyInstance();
    pelko::CRecordSettingsCache::instance()->setValues(m_values);
    wireRecordedFilesStore();
    start();
    ASSERT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1; }, 20s));
    const RecordFileInfo row = indexed(gate, 0).at(0);
    EXPECT_EQ(QDir::cleanPath(QString::fromLocal8Bit(row.FilePath)), QDir::cleanPath(file));
    EXPECT_EQ(row.Wnd, 1);
    EXPECT_EQ(row.Type, CMonitorMdl::kRecordFileType);
    EXPECT_GE(row.EndTime, row.StartTime);
    EXPECT_EQ(row.FileSize, int32_t(QFileInfo(file).size() / 1024));
    Pelko_Client_UnInit();
    pelko::setDataDirectory(m_userDir);
    CStorageManager::destroyInstance();
    pelko::CRecordSettingsCache::instance()->setValues(m_values);
    wireRecordedFilesStore();
    start();
    CRecordMdl* recording = CSessionRegistry::instance()->logicModule()->recordModule();
    ASSERT_TRUE(waitUntil([&] { return recording->cutRecordingWalks() >= 1; }, 20s));
    EXPECT_EQ(indexed(gate, 0).size(), 1u);
}

const IndexFault kIndexFaults[] = {
    {"DiskFull", "pwrite64", "error=ENOSPC"},
    {"SyncFails", "fdatasync,fsync", "error=EIO"},
};

INSTANTIATE_TEST_SUITE_P(Faults, WholeRecordingListed, ::testing::ValuesIn(kIndexFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The end of the day: the program stops every recording, and the library ends a moment later.
// The window still plays meanwhile and its plan records all day: no plan pass starts it again, so
// the end leaves the one recording, whole, and no file without a picture.
TEST_F(OwnRecording, NothingRecordsOnceTheEndHasStoppedTheRecordings)
{
    CRecordMdl::Periods periods;
    periods.planMs = 200;
    CRecordMdl::setPeriods(periods);
    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 1));
    RecordPlanEntry plan = defaultRecordPlanEntry(1);
    plan.Enable = 1;
    plan.bDaysWeek = 1;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    const QString folder = m_root + QStringLiteral("Records/2");
    ASSERT_TRUE(waitUntil([&] { return holdsOneGrownRecording(folder); }, 10s));

    ASSERT_EQ(Pelko_Client_StopAllRecord(), 1);
    ASSERT_TRUE(waitUntil([] { return Pelko_Client_isRecording(1) == 0; }));
    // Plan passes come while the end goes on.
    CRecordMdl* recording = CSessionRegistry::instance()->logicModule()->recordModule();
    const int passes = recording->planPasses();
    ASSERT_TRUE(waitUntil([&] { return recording->planPasses() >= passes + 3; }, 10s));
    EXPECT_EQ(Pelko_Client_isRecording(1), 0);
    EXPECT_TRUE(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 1).size() == 1);
    Pelko_Client_UnInit();

    const QStringList files = filesIn(folder, QStringLiteral("*"));
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(QFileInfo(files[0]).size(), qint64(pelko::media::CAviWriter::kHeaderSize));
}

// The end's stop of every recording holds against every write that comes after it, while another
// program holds storage.db busy: a record switch still being saved, and a page's plans, written as
// the plans of windows that recorded, start no recording; they are kept for the next run. The
// library then ends with each window's one recording whole and indexed.
TEST_F(OwnRecording, TheEndsStopHoldsAgainstEveryWriteThatFollowsIt)
{
    CRecordMdl::Periods periods;
    periods.planMs = 200;
    CRecordMdl::setPeriods(periods);
    const int gate = startOnline(kGate);
    ASSERT_EQ(Pelko_Client_StartPreview(gate, 1, 0, 0, 0), 1);
    ASSERT_EQ(Pelko_Client_StartPreview(gate, 2, 1, 0, 0), 1);
    ASSERT_TRUE(waitOpened(1));
    ASSERT_TRUE(waitOpened(2));
    for (int window : {1, 2}) {
        RecordPlanEntry plan = defaultRecordPlanEntry(window);
        plan.Enable = 1;
        plan.bDaysWeek = 1;
        ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    }
    const QStringList folders{m_root + QStringLiteral("Records/2"), m_root + QStringLiteral("Records/3")};
    ASSERT_TRUE(waitUntil(
        [&] { return holdsOneGrownRecording(folders[0]) && holdsOneGrownRecording(folders[1]); }, 10s));

    // Another program holds storage.db: every write of it waits.
    const QString holderName = QStringLiteral("storage-holder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(CStorageManager::instance()->store().filePath());
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    std::vector<std::thread> writers;
    std::atomic<int> kept{0};
    const auto write = [&](std::function<int()> call) {
        writers.emplace_back([&kept, call] { kept += call() == 1 ? 1 : 0; });
    };
    // The user stops window 1 with its record button; the save waits for the file.
    write([] { return Pelko_Client_SwitchRecordPlan(1, 0); });
    ASSERT_TRUE(waitUntil([] { return Pelko_Client_isRecording(1) == 0; }));
    // The program ends.
    ASSERT_EQ(Pelko_Client_StopAllRecord(), 1);
    ASSERT_TRUE(waitUntil([] { return Pelko_Client_isRecording(2) == 0; }));
    const size_t onsAtTheEnd = Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON).size();
    // What is written after it: the button's switch on again, a page's plans of both windows and
    // its change of their Enable, each with its own call.
    write([] { return Pelko_Client_SwitchRecordPlan(1, 1); });
    write([] {
        RecordPlanEntry plans[2] = {defaultRecordPlanEntry(1), defaultRecordPlanEntry(2)};
        for (RecordPlanEntry& plan : plans) {
            plan.Enable = 1;
            plan.bDaysWeek = 1;
        }
        return Pelko_Client_SetRecordPlans(plans, 2);
    });
    write([] {
        RecordPlanEntry plans[2] = {defaultRecordPlanEntry(1), defaultRecordPlanEntry(2)};
        plans[0].Enable = plans[1].Enable = 1;
        return Pelko_Client_ChangeRecordPlans(plans, 2, PELKO_RECORD_PLAN_ENABLE);
    });
    CRecordMdl* recording = CSessionRegistry::instance()->logicModule()->recordModule();
    ASSERT_TRUE(waitUntil([&] {
        RecordPlanEntry one{}, two{};
        return Pelko_Client_GetRecordPlan(1, &one) == 1 && one.Enable == 1 &&
               Pelko_Client_GetRecordPlan(2, &two) == 1 && two.Enable == 1;
    }));
    // Plan passes come while the writes wait, and after the file is let go and they are kept.
    int passes = recording->planPasses();
    ASSERT_TRUE(waitUntil([&] { return recording->planPasses() >= passes + 2; }, 10s));
    {
        QSqlDatabase holder = QSqlDatabase::database(holderName, false);
        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        holder.close();
    }
    QSqlDatabase::removeDatabase(holderName);
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(kept.load(), 4);
    passes = recording->planPasses();
    ASSERT_TRUE(waitUntil([&] { return recording->planPasses() >= passes + 3; }, 10s));
    EXPECT_EQ(Pelko_Client_isRecording(1), 0);
    EXPECT_EQ(Pelko_Client_isRecording(2), 0);
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON).size(), onsAtTheEnd);

    // Kept for the next run: both windows record by their plans then.
    std::map<int, RecordPlanEntry> stored;
    ASSERT_TRUE(CStorageManager::instance()->loadRecordPlans(
        [&stored](const RecordPlanEntry& e) { stored[e.Wnd] = e; }));
    EXPECT_EQ(stored[1].Enable, 1);
    EXPECT_EQ(stored[2].Enable, 1);
    // Each window's one recording is indexed once its file is shut, and the end leaves it whole.
    ASSERT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1 && indexed(gate, 1).size() == 1; }));
    Pelko_Client_UnInit();
    for (const QString& folder : folders) {
        const QStringList files = filesIn(folder, QStringLiteral("*"));
        ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        const pelko::test::AviProbe probe = pelko::test::probeAvi(files[0].toStdString());
        EXPECT_TRUE(probe.opened) << files[0].toStdString();
        EXPECT_GT(probe.decodedPictures, 10) << files[0].toStdString();
    }
}

// A stop on a disk slow to take a recording's last writes: the stopped window's live video, the
// other window's of the same device (its pictures come on the same data thread) and the other
// window's stop go on while the close waits for the disk; the file is indexed once it is closed.
TEST_F(OwnRecording, AStopOnASlowDiskHoldsUpNoLiveVideoAndNoOtherStop)
{
    const int gate = startOnline(kGate);
    ASSERT_EQ(Pelko_Client_StartPreview(gate, 1, 0, 0, 0), 1);
    ASSERT_EQ(Pelko_Client_StartPreview(gate, 2, 1, 0, 0), 1);
    ASSERT_TRUE(waitOpened(1));
    ASSERT_TRUE(waitOpened(2));
    recordByPlan(1, m_root);
    recordByPlan(2, m_root);
    ASSERT_TRUE(waitUntil(
        [&] {
            return holdsOneGrownRecording(m_root + QStringLiteral("2")) &&
                   holdsOneGrownRecording(m_root + QStringLiteral("3"));
        },
        10s));

    HeldDisk disk;
    CPreviewHandle::instance()->stopPlanRecord(1);
    // The stop is under way and its file waits for the disk.
    ASSERT_TRUE(waitUntil([&] { return stopsOf(gate, 0) == 1 && HeldDisk::pushes() > 0; }, 10s));
    const uint64_t stopped = decoded(PELKO_PLAYER_FAMILY_DUNMO, 1);
    const uint64_t other = decoded(PELKO_PLAYER_FAMILY_DUNMO, 2);
    EXPECT_TRUE(waitUntil([&] { return decoded(PELKO_PLAYER_FAMILY_DUNMO, 2) >= other + 50; }, 20s))
        << "the other window's pictures stopped at " << other;
    EXPECT_TRUE(waitUntil([&] { return decoded(PELKO_PLAYER_FAMILY_DUNMO, 1) >= stopped + 50; }, 20s))
        << "the stopped window's pictures stopped at " << stopped;
    CPreviewHandle::instance()->stopPlanRecord(2);
    EXPECT_TRUE(waitUntil([&] { return stopsOf(gate, 1) == 1; }, 20s)) << "the other window's stop waited";
    EXPECT_EQ(Pelko_Client_isRecording(1), 0);
    // Neither file is indexed before it is whole on the disk.
    EXPECT_TRUE(indexed(gate, 0).empty());
    EXPECT_TRUE(indexed(gate, 1).empty());

    HeldDisk::release();
    EXPECT_TRUE(waitUntil([&] { return indexed(gate, 0).size() == 1 && indexed(gate, 1).size() == 1; }));
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 1).size(), 1u);
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 1).at(0).d1, 1);
}

// The record disk on each disk a user may have (platform/sweep's removals and what they need of the
// file system, tests/support/ImageDisk.h). The disk is a small image; the probe reports its real
// free space a thousandfold (a KB free reads as a MB), so that what the recording writes brings it
// down to the overwrite threshold within a second or two.
class RecordDiskKinds : public OwnRecording, public ::testing::WithParamInterface<DiskRow>
{
protected:
    void SetUp() override
    {
        OwnRecording::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        m_disk = std::make_unique<ImageDisk>(GetParam().kind, m_folder.path());
        ASSERT_TRUE(m_disk->ready()) << m_disk->failure().toStdString();
        m_root = m_disk->path() + QLatin1Char('/');
        const QByteArray root = m_root.toLocal8Bit();
        const QByteArray mounted = QFile::encodeName(m_disk->path());
        pelko::setDiskProbe([root, mounted](const QByteArray& disk, pelko::DiskUsage* out) {
            struct statvfs fs
            {
            };
            if (disk != root || ::statvfs(mounted.constData(), &fs) != 0)
                return false;
            out->totalBytes = (uint64_t(fs.f_blocks) * fs.f_frsize) << 10;
            out->freeBytes = (uint64_t(fs.f_bavail) * fs.f_frsize) << 10;
            return true;
        });
    }
    void TearDown() override
    {
        OwnRecording::TearDown();
        m_disk.reset();
    }
    // The disk's free space as the probe reports it, in MB.
    int64_t reportedFreeMb() const
    {
        pelko::DiskUsage usage;
        return pelko::diskUsage(m_root.toLocal8Bit(), &usage) ? int64_t(usage.freeBytes >> 20) : -1;
    }
    bool write(const QString& relative, const QByteArray& bytes) const
    {
        QFile file(m_root + relative);
        return QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly) &&
               file.write(bytes) == bytes.size() && file.flush();
    }

    QTemporaryDir m_folder;
    std::unique_ptr<ImageDisk> m_disk;
};

// Recording until the disk is full with overwriting on: recycling removes the oldest recordings,
// their rows with them, and recording goes on in the same file; the start removed the recording
// an earlier run left without a picture; a snapshot is taken onto the disk.
TEST_P(RecordDiskKinds, RecyclingMakesRoomAndRecordingGoesOn)
{
    CRecordMdl::Periods periods;
    periods.planMs = 200;
    periods.watchMs = 50;
    CRecordMdl::setPeriods(periods);
    // The disk records with overwriting on; its rows are indexed as the disk's.
    m_values.disks = {m_root.toLocal8Bit()};
    m_values.isCover = true;
    pelko::CRecordSettingsCache::instance()->setValues(m_values);
    // Eight recordings of an earlier day, 256 KB each, indexed, and one without a picture.
    QStringList oldest;
    for (int n = 0; n < 8; ++n) {
        const QString relative = QStringLiteral("Records/4/") + QStringLiteral("20240301100%1").arg(n) +
                                 QStringLiteral("00000.avi");
        ASSERT_TRUE(write(relative, QByteArray(256 * 1024, char('a' + n))));
        RecordFileInfo row{};
        row.DevID = 1;
        row.Wnd = 3;
        row.Type = uint8_t(CMonitorMdl::kRecordFileType);
        row.StartTime = 1709287200 + n * 60;
        row.EndTime = row.StartTime + 59;
        row.FileSize = 256;
        pelko::copyToField(row.FilePath, (m_root + relative).toLocal8Bit());
        ASSERT_TRUE(CStorageManager::instance()->addRecordFile(row));
        oldest << m_root + relative;
    }
    const QString empty = m_root + QStringLiteral("Records/1/20240301090000000.avi");
    ASSERT_TRUE(write(QStringLiteral("Records/1/20240301090000000.avi"),
                      QByteArray(int(pelko::media::CAviWriter::kHeaderSize), '\0')));
    // 1200 MB above the space to keep free: the disk is chosen, and the recording brings it to the
    // threshold (1024 MB) at once.
    m_values.leaveSpace = int(reportedFreeMb() - 1200);
    ASSERT_GT(m_values.leaveSpace, 0);
    pelko::CRecordSettingsCache::instance()->setValues(m_values);
    const std::unique_ptr<StraceInject> nfs = GetParam().refuseRenameFlag();
    ASSERT_TRUE(!nfs || nfs->ready());

    const int gate = startOnline(kGate);
    ASSERT_TRUE(showing(gate, 3));
    // The start's look through the disk removes the recording without a picture.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(empty); }, 20s)) << empty.toStdString();

    RecordPlanEntry plan = defaultRecordPlanEntry(3);
    plan.Enable = 1;
    plan.bDaysWeek = 1;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    const QString folder = m_root + QStringLiteral("Records/4");
    const auto recording = [&] {
        for (const QString& file : filesIn(folder, QStringLiteral("*.avi")))
            if (!oldest.contains(file))
                return file;
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !recording().isEmpty(); }, 10s));

    // The oldest go, with their rows, as recording fills the disk.
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(oldest[0]); }, 30s))
        << "free " << reportedFreeMb() << " MB, " << m_values.leaveSpace << " to keep";
    EXPECT_TRUE(waitUntil([&] {
        const RecordFileList rows = indexed(1, 0);
        return std::none_of(rows.begin(), rows.end(), [&](const RecordFileInfo& row) {
            return QString::fromLocal8Bit(row.FilePath) == oldest[0];
        });
    }));
    EXPECT_TRUE(QFileInfo::exists(oldest.last()) || !QFileInfo::exists(oldest[1]));
    // Recording goes on, in the file it was writing, with nothing told of a disk without room.
    const QString file = recording();
    ASSERT_FALSE(file.isEmpty());
    const qint64 size = QFileInfo(file).size();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(file).size() > size + 32 * 1024; }, 10s));
    EXPECT_EQ(Pelko_Client_isRecording(3), 1);
    EXPECT_TRUE(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_RECORD_NO_ROOM).empty());
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 3).size(), 0u);

    // A snapshot of the window onto the disk, named as the program names it.
    const QString pictures = m_root + QStringLiteral("Snapshots");
    ASSERT_EQ(Pelko_Client_SetCapturePath(pictures.toLocal8Bit().constData()), 1);
    ASSERT_EQ(Pelko_Client_CaptureByWnd(3, 0, nullptr), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).empty(); }, 10s));
    const QFileInfo picture(
        QString::fromStdString(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).at(0).text));
    EXPECT_TRUE(picture.absoluteFilePath().startsWith(pictures + QLatin1Char('/')))
        << picture.absoluteFilePath().toStdString();
    EXPECT_GT(picture.size(), 0);

    plan.Enable = 0;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    ASSERT_TRUE(waitUntil([] { return Pelko_Client_isRecording(3) == 0; }, 10s));
    // Nothing a removal set aside is left.
    QStringList aside;
    QDirIterator it(m_root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.startsWith(QStringLiteral(".sweep-")))
            aside << name;
    }
    EXPECT_TRUE(aside.isEmpty()) << aside.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Disks, RecordDiskKinds, ::testing::ValuesIn(diskRows()),
                         [](const auto& info) { return info.param.name(); });

} // namespace
} // namespace monitortest
