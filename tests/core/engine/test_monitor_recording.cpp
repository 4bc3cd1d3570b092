// Local recording of a live window: files per window folder, reported when they end. A stream
// that moves to another window ends its file with a report; a recording that moves to another
// window's plan ends its file without one. A window's player recording is reported when the
// window is stopped only when the stop asks for it, and a finished file is kept (and said so in
// the error log) while no recorded-files index takes it.
//
// Recordings, the local and the player recording alike, are raw stream files for every vendor but
// the own protocol (whose AVI files test_own_recording.cpp covers), so the device here is a Dahua
// one, reached through a small connector over the simulated world.
#include "tests/core/engine/test_monitor_fixture.h"

#include "core/api/AppThread.h"
#include "core/api/PreviewHandle.h"
#include "core/base/WriteLogThread.h"
#include "core/connectors/SocketInterFace.h"
#include "core/stores/UserSettings.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/NullConnector.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace monitortest {
namespace {

constexpr int kVendor = 3;

// Logins and live streams of vendor-3 devices of the world; everything else is refused.
class WorldConnector : public pelko::test::NullConnector
{
public:
    int32_t ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working) override
    {
        devsim::LoginTarget target;
        target.text = device.Address;
        target.port = device.Port;
        int session = 0;
        devsim::Device found;
        const devsim::Outcome o = devsim::World::instance().login(
            target, kVendor, device.UserName, device.Password, 1000, nullptr, &session, &found);
        if (!o.ok()) {
            working->LoginResult = o.status == devsim::Status::WrongPassword
                                       ? PELKO_CLIENT_ERROR_INVALID_PASSWORD
                                       : PELKO_CLIENT_ERROR_TIMEOUT;
            return 0;
        }
        working->LoginResult = 1;
        working->AnalogChan = found.analogChannels;
        working->DigitalChan = found.digitalChannels;
        return session;
    }
    bool DisconnectDevice(int32_t loginHandle) override
    {
        return devsim::World::instance().logout(loginHandle).ok();
    }
    int32_t ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND,
                          StreamDataCallback callback, void* user) override
    {
        auto id = std::make_shared<std::atomic<int>>(0);
        int streamId = 0;
        const devsim::Outcome o = devsim::World::instance().openStream(
            loginHandle, channel, stream,
            [id, callback, user](const devsim::Frame& f) {
                callback(id->load(), 0, const_cast<uint8_t*>(f.data), int32_t(f.size), user);
            },
            &streamId);
        id->store(streamId);
        return o.ok() ? streamId : 0;
    }
    bool DisconnectChanel(int32_t streamHandle, int32_t, int32_t) override
    {
        return devsim::World::instance().closeStream(streamHandle);
    }
    int32_t MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream) override
    {
        return devsim::World::instance().requestKeyFrame(loginHandle, channel, stream).ok() ? 1 : 0;
    }
    bool SubscribeAlarm(int32_t, int32_t) override { return true; }
    int32_t RegisterAllCallback(int32_t, ConnectorCallback, void*) override { return 1; }

    int32_t QueryRecordFiles(RecordQuery, RecordListCallback, void*) override { return -1; }
    bool SearchDevice(Pelko_LanDeviceInfo*, int32_t, int32_t* count, int32_t) override
    {
        if (count)
            *count = 0;
        return false;
    }
};

const char* const kWorld = R"({
  "devices": [
    { "id": 1, "name": "Dock", "vendor": 3, "address": "127.0.0.91", "analogChannels": 2,
      "streams": { "main": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "dock-pw" } ] }
  ]
})";

class LocalRecording : public LiveViewFixture
{
protected:
    void SetUp() override
    {
        LiveViewFixture::SetUp();
        registerConnectorMaker(kVendor, [] { return static_cast<ISocketInterFace*>(new WorldConnector); });
        loadWorld(kWorld);
        m_root =
            pelko::appDirectory() + QStringLiteral("/records/") + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(m_root));
        pelko::CRecordSettingsCache::Values values;
        values.leaveSpace = 0;
        values.packageTime = 30;
        values.disks = {m_root.toLocal8Bit()};
        pelko::CRecordSettingsCache::instance()->setValues(values);
        CPreviewHandle::setRecordFileSink([this](const RecordFileInfo& file) {
            QMutexLocker lock(&m_filesMutex);
            m_files.push_back(file);
            return true;
        });
    }
    void TearDown() override
    {
        CPreviewHandle::setRecordFileSink({});
        LiveViewFixture::TearDown();
    }

    std::vector<RecordFileInfo> files()
    {
        QMutexLocker lock(&m_filesMutex);
        return m_files;
    }

    // The recording files below a window's folder ("<root>/<window + 1>").
    QStringList recordingsOf(int window) const
    {
        QStringList out;
        QDirIterator it(QStringLiteral("%1/%2").arg(m_root).arg(window + 1), {QStringLiteral("*.h264")},
                        QDir::Files);
        while (it.hasNext())
            out << it.next();
        return out;
    }
    bool growing(int window, qint64 bytes) const
    {
        const QStringList found = recordingsOf(window);
        return found.size() == 1 && QFileInfo(found[0]).size() > bytes;
    }

    QString m_root;
    QMutex m_filesMutex;
    std::vector<RecordFileInfo> m_files;
};

TEST_F(LocalRecording, AStreamMovedToAnotherWindowReportsItsFileAMovedRecordingDoesNot)
{
    const int dock = addDevices({{"Dock", "127.0.0.91", "dock-pw", kVendor}})[0];
    start();
    bindWindows(0, 4);
    login(dock);
    ASSERT_TRUE(waitUntil([&] { return online(dock); }));
    ASSERT_EQ(Pelko_Client_StartPreview(dock, 1, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(1));
    CPreviewHandle* preview = CPreviewHandle::instance();
    const QByteArray root = m_root.toLocal8Bit();

    preview->startPlanRecord(1, root.constData());
    ASSERT_TRUE(
        waitUntil([] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON).empty(); }));
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOCAL_RECORD_STARTED).at(0).p2, 1);
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON).at(0).p2, 1);
    EXPECT_EQ(Pelko_Client_isRecording(1), 1);
    ASSERT_TRUE(waitUntil([&] { return growing(1, 4096); }));
    const QString firstFile = recordingsOf(1).at(0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/\\d{17}\\.h264$")).match(firstFile).hasMatch())
        << firstFile.toStdString();

    // A second start in the same window is refused: nothing new starts (the capture behind it is
    // answered after it, so its event shows that the start has been handled).
    preview->startPlanRecord(1, root.constData());
    // A capture needs a picture, and the stream may have begun between key frames.
    ASSERT_TRUE(waitUntil([] {
        PelkoPlayerDiagnostics d{};
        PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DHPLAY, 1, &d);
        return d.framesDecoded > 0;
    }));
    ASSERT_EQ(Pelko_Client_CaptureByWnd(1, 0, nullptr), 1);
    ASSERT_TRUE(
        waitUntil([] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).empty(); }));
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOCAL_RECORD_STARTED).size(), 1u);
    EXPECT_TRUE(files().empty());

    // The stream moves to window 2: the file written through window 1's decoder ends there and is
    // reported; the recording goes on in a new file of window 1's folder.
    ASSERT_EQ(Pelko_Client_StartPreview(dock, 2, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(2));
    ASSERT_TRUE(waitUntil([&] { return files().size() == 1; }));
    const RecordFileInfo first = files().at(0);
    EXPECT_EQ(QString::fromLocal8Bit(first.FilePath), firstFile);
    EXPECT_EQ(first.Wnd, 1);
    EXPECT_EQ(first.Channel, 0);
    EXPECT_EQ(first.DevID, uint32_t(dock));
    EXPECT_EQ(first.Type, 4);
    EXPECT_EQ(first.Provider, kVendor);
    EXPECT_STREQ(first.Address, "127.0.0.91");
    EXPECT_EQ(first.FileSize, int32_t(QFileInfo(firstFile).size() / 1024));
    EXPECT_LE(first.StartTime, first.EndTime);
    EXPECT_EQ(Pelko_Client_isRecording(2), 1);
    ASSERT_TRUE(waitUntil([&] { return recordingsOf(1).size() == 2; }));
    QString continued;
    for (const QString& file : recordingsOf(1)) {
        if (file != firstFile)
            continued = file;
    }
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(continued).size() > 4096; }));

    // The plan of window 2 takes the recording over: the file of window 1's folder ends without a
    // report of its own, and the next one is written in window 2's folder.
    preview->startPlanRecord(2, root.constData());
    ASSERT_TRUE(waitUntil([] {
        return Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 2).size() == 1;
    }));
    // Told once its file is closed, which runs apart from the move.
    EXPECT_TRUE(waitUntil([] {
        return Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 1).size() == 2u;
    }));
    EXPECT_TRUE(QFileInfo::exists(continued));

    ASSERT_TRUE(waitUntil([&] { return growing(2, 4096); }));
    preview->stopPlanRecord(2);
    ASSERT_TRUE(waitUntil([&] { return files().size() == 2; }));
    const RecordFileInfo last = files().at(1);
    EXPECT_EQ(last.Wnd, 2);
    EXPECT_EQ(QString::fromLocal8Bit(last.FilePath), recordingsOf(2).at(0));
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOCAL_RECORD_STOPPED).size(), 1u);
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 2).size(), 1u);
    EXPECT_EQ(Pelko_Client_isRecording(2), 0);
    EXPECT_FALSE(CClientContext::instance()->isChannelRecording(dock, 0));
}

TEST_F(LocalRecording, ClosingARecordingWindowEndsAndReportsItsFile)
{
    const int dock = addDevices({{"Dock", "127.0.0.91", "dock-pw", kVendor}})[0];
    start();
    bindWindows(0, 4);
    ASSERT_EQ(Pelko_Client_StartPreview(dock, 3, 1, 0, 0), 1);
    ASSERT_TRUE(waitOpened(3));
    CPreviewHandle::instance()->startPlanRecord(3, m_root.toLocal8Bit().constData());
    ASSERT_TRUE(waitUntil([&] { return growing(3, 4096); }));
    ASSERT_EQ(Pelko_Client_StopPreviewByWnd(3), 1);
    ASSERT_TRUE(waitUntil([&] { return files().size() == 1; }));
    EXPECT_EQ(files().at(0).Channel, 1);
    EXPECT_EQ(files().at(0).Wnd, 3);
    EXPECT_EQ(monitor()->sessionCount(), 0u);
}

TEST_F(LocalRecording, AStoppedWindowReportsItsPlayerRecordingOnlyWhenTheStopAsksForIt)
{
    const int dock = addDevices({{"Dock", "127.0.0.91", "dock-pw", kVendor}})[0];
    start();
    bindWindows(0, 4);
    const QByteArray root = m_root.toLocal8Bit();
    CPreviewHandle* preview = CPreviewHandle::instance();
    for (int window : {1, 2}) {
        ASSERT_EQ(Pelko_Client_StartPreview(dock, window, window - 1, 0, 0), 1);
        ASSERT_TRUE(waitOpened(window));
        ASSERT_EQ(Pelko_Client_StartManualRecord(window, 0, root.constData()), 1);
        preview->startPlanRecord(window, root.constData());
    }
    const auto recordingBoth = [&](int window) {
        const QDir folder(QStringLiteral("%1/%2").arg(m_root).arg(window + 1));
        const QFileInfoList found =
            folder.entryInfoList({QStringLiteral("*.avi"), QStringLiteral("*.h264")}, QDir::Files);
        return found.size() == 2 && found[0].size() > 4096 && found[1].size() > 4096 &&
               session(window)->isRecording() == 1;
    };
    ASSERT_TRUE(waitUntil([&] { return recordingBoth(1) && recordingBoth(2); }));
    const auto reportedOf = [&](int window) {
        QStringList names;
        for (const RecordFileInfo& file : files()) {
            if (file.Wnd == window)
                names << QFileInfo(QString::fromLocal8Bit(file.FilePath)).suffix();
        }
        names.sort();
        return names;
    };

    // Stopped by its window, whose session records: both files are reported.
    ASSERT_EQ(Pelko_Client_StopPreviewByWnd(1), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 1).empty(); }));
    // Reported once the files are closed, which runs apart from the window's stop.
    EXPECT_TRUE(waitUntil([&] { return reportedOf(1).size() == 2; }));
    EXPECT_EQ(reportedOf(1), QStringList({QStringLiteral("h264"), QStringLiteral("h264")}));

    // Stopped with every live window (as a tour does), without asking for the recording: only the
    // local recording is reported; the player's file stays where it is.
    preview->stopAllPreview();
    ASSERT_TRUE(waitUntil(
        [] { return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 2).empty(); }));
    EXPECT_TRUE(waitUntil([&] { return !reportedOf(2).empty(); }));
    EXPECT_EQ(reportedOf(2), QStringList({QStringLiteral("h264")}));
    EXPECT_EQ(
        QDir(QStringLiteral("%1/3").arg(m_root)).entryList({QStringLiteral("*.h264")}, QDir::Files).size(),
        2);
    EXPECT_EQ(monitor()->sessionCount(), 0u);
}

TEST_F(LocalRecording, AFinishedFileIsKeptAndLoggedWhileNoIndexTakesIt)
{
    CPreviewHandle::setRecordFileSink({});
    const int dock = addDevices({{"Dock", "127.0.0.91", "dock-pw", kVendor}})[0];
    start();
    bindWindows(0, 4);
    ASSERT_EQ(Pelko_Client_StartPreview(dock, 2, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(2));
    CPreviewHandle::instance()->startPlanRecord(2, m_root.toLocal8Bit().constData());
    ASSERT_TRUE(waitUntil([&] { return growing(2, 4096); }));
    const QString file = recordingsOf(2).at(0);
    CPreviewHandle::instance()->stopPlanRecord(2);
    ASSERT_TRUE(waitUntil([] {
        return !Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOCAL_RECORD_STOPPED).empty();
    }));

    QFile log(CWriteLogThread::instance()->fileName());
    ASSERT_TRUE(waitUntil([&] {
        if (!log.open(QIODevice::ReadOnly))
            return false;
        const bool found = log.readAll().contains(file.toLocal8Bit());
        log.close();
        return found;
    }));
    EXPECT_GT(QFileInfo(file).size(), 4096);
}

// A root whose recording files of window 1 ("<root>/2/<17 digits>.<extension>") have paths of
// exactly pathBytes bytes.
QString rootForPathsOf(const QString& base, int pathBytes, const char* extension)
{
    const int fileTail = int(std::strlen("/2/20240301100000000.") + std::strlen(extension));
    return base + QLatin1Char('/') + QString(pathBytes - fileTail - int(base.size()) - 1, QLatin1Char('r'));
}

// Whether the error log names a recording file of window 1 below root with the extension.
bool errorLogNames(const QString& root, const char* extension)
{
    QFile log(CWriteLogThread::instance()->fileName());
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QRegularExpression file(QRegularExpression::escape(root + QStringLiteral("/2/")) +
                                  QStringLiteral("\\d{17}\\.") + QLatin1String(extension));
    return file.match(QString::fromLocal8Bit(log.readAll())).hasMatch();
}

TEST_F(LocalRecording, ARecordingPathIsIndexedWholeOrTheRecordingIsRefusedBeforeItStarts)
{
    QTemporaryDir base(QStringLiteral("/tmp/pelko-rec-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    const int dock = addDevices({{"Dock", "127.0.0.91", "dock-pw", kVendor}})[0];
    start();
    bindWindows(0, 4);
    ASSERT_EQ(Pelko_Client_StartPreview(dock, 1, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(1));
    CPreviewHandle* preview = CPreviewHandle::instance();

    // The longest path the index and the API's record keep whole: recorded and reported whole.
    const QString fits = rootForPathsOf(base.path(), int(kRecordFilePathSize) - 1, "h264");
    preview->startPlanRecord(1, fits.toLocal8Bit().constData());
    const auto written = [&] {
        const QFileInfoList found = QDir(fits + QStringLiteral("/2")).entryInfoList(QDir::Files);
        return found.size() == 1 && found[0].size() > 4096 ? found[0].filePath() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !written().isEmpty(); }));
    const QString file = written();
    EXPECT_EQ(file.toLocal8Bit().size(), qsizetype(kRecordFilePathSize) - 1);
    preview->stopPlanRecord(1);
    ASSERT_TRUE(waitUntil([&] { return files().size() == 1; }));
    EXPECT_EQ(QString::fromLocal8Bit(files().at(0).FilePath), file);

    // One byte more, or far more: neither the plan's nor the manual recording starts, nothing is
    // created, and the error log names the path.
    for (int bytes : {int(kRecordFilePathSize), 200}) {
        SCOPED_TRACE(bytes);
        const QString planRoot = rootForPathsOf(base.path(), bytes, "h264");
        const QString manualRoot = rootForPathsOf(base.path(), bytes, "h264");
        const size_t startsBefore = Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON).size();
        preview->startPlanRecord(1, planRoot.toLocal8Bit().constData());
        ASSERT_TRUE(waitUntil([&] { return errorLogNames(planRoot, "h264"); }));
        ASSERT_EQ(Pelko_Client_StartManualRecord(1, 0, manualRoot.toLocal8Bit().constData()), 1);
        ASSERT_TRUE(waitUntil([&] { return errorLogNames(manualRoot, "h264"); }));
        EXPECT_EQ(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON).size(), startsBefore);
        EXPECT_EQ(Pelko_Client_isRecording(1), 0);
        EXPECT_FALSE(QFileInfo::exists(planRoot + QStringLiteral("/2")));
        EXPECT_FALSE(QFileInfo::exists(manualRoot + QStringLiteral("/2")));
    }
    EXPECT_EQ(files().size(), 1u);
}

// Whether the error log holds a line with every text of parts.
bool errorLogHas(const QStringList& parts)
{
    QFile log(CWriteLogThread::instance()->fileName());
    if (!log.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        if (std::all_of(parts.begin(), parts.end(), [&](const QString& part) { return text.contains(part); }))
            return true;
    }
    return false;
}

// A record disk with less free space than the space to keep (a small disk of its own, 5000 MB to
// keep): a window switched on to record, by hand or by its schedule, records nothing, and is told
// once why, naming the disk and the space to keep, in an event and in the error log. A second
// window switched on later is told with the first; neither is told again while nothing changes.
TEST_F(LocalRecording, ARecordDiskWithLessRoomThanTheSpaceToKeepIsToldOncePerWindow)
{
    FaultyFolder small(m_root + QStringLiteral("/small"), FaultyFolder::Kind::Full, false);
    // Mounting may not be granted: the space to keep is then made larger than the disk's room.
    const int keep = small.mounted() ? 5000 : int(QStorageInfo(small.folder()).bytesAvailable() >> 20) + 5000;
    const QByteArray disk = QFile::encodeName(small.folder()) + '/';
    pelko::CRecordSettingsCache::Values values;
    values.leaveSpace = keep;
    values.packageTime = 30;
    values.disks = {disk};
    pelko::CRecordSettingsCache::instance()->setValues(values);

    const int dock = addDevices({{"Dock", "127.0.0.91", "dock-pw", kVendor}})[0];
    start();
    bindWindows(0, 4);
    ASSERT_EQ(Pelko_Client_StartPreview(dock, 2, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(2));
    const auto switchOn = [](int window) {
        RecordPlanEntry plan = defaultRecordPlanEntry(window);
        plan.Enable = 1;
        plan.bDaysWeek = 1;
        plan.Begin = 0;
        plan.End = 86399;
        return Pelko_Client_SetRecordPlan(&plan);
    };
    const auto told = [] { return Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_RECORD_NO_ROOM); };

    ASSERT_EQ(switchOn(2), PELKO_CLIENT_SUCCESS);
    ASSERT_TRUE(waitUntil([&] { return !told().empty(); }, 10s));
    {
        const Event e = told().at(0);
        EXPECT_EQ(e.p1, keep);
        EXPECT_EQ(e.text, disk.toStdString());
        EXPECT_LT(e.p2, keep);
        EXPECT_EQ(e.p3, 1);
        EXPECT_EQ(e.windows, std::vector<int>{2});
    }
    EXPECT_TRUE(waitUntil([&] {
        return errorLogHas({QStringLiteral("Recording of window 2 not started: no record disk has room"),
                            QString::fromLocal8Bit(disk), QStringLiteral("%1 MB to keep free").arg(keep),
                            QStringLiteral("and 1024 MB more to begin on")});
    }));

    // Another window switched on: told with the first, which is not told again.
    ASSERT_EQ(switchOn(3), PELKO_CLIENT_SUCCESS);
    ASSERT_TRUE(waitUntil([&] { return told().size() >= 2; }, 10s));
    EXPECT_EQ(told().at(1).windows, (std::vector<int>{2, 3}));
    ASSERT_TRUE(
        waitUntil([&] { return errorLogHas({QStringLiteral("Recording of window 3 not started")}); }));
    EXPECT_EQ(told().size(), 2u);

    // Nothing records, and nothing was made on the disk.
    EXPECT_EQ(Pelko_Client_isRecording(2), 0);
    EXPECT_TRUE(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON).empty());
    EXPECT_TRUE(QDir(small.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
} // namespace monitortest
