// The facade's live-view, recording and view wrappers over the real library on a simulated world:
// channels open in the windows asked for and decode, the open-window list follows, the log store
// gets their rows, and windows of preview.xml or of a disconnect come back with their device.
#include "gui/app/BackgroundTask.h"
#include "gui/app/GlobalData.h"
#include "gui/app/SqlLogManager.h"
#include "gui/app/StoreNotice.h"
#include "tests/support/StraceInject.h"
#include "world_session.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

const QByteArray kWorld = R"({
  "settings": { "failDelayMs": 5 },
  "devices": [
    { "id": 1, "name": "Yard", "address": "127.0.0.41", "port": 34567, "analogChannels": 8 },
    { "id": 2, "name": "Gate", "address": "127.0.0.42", "port": 34567, "analogChannels": 3 }
  ]
})";

QList<QList<int>> rows(const QList<sMonitorInfo>& list)
{
    QList<QList<int>> out;
    for (const sMonitorInfo& m : list)
        out << QList<int>{m.deviceID, m.channel, m.wndNo, m.stream};
    return out;
}

class ViewWrappers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(guitest::startSession(kWorld));
        logic = CGlobalLogic::instance();
        store = CSqlLogManager::instance();
        yard = guitest::addOnlineDevice(QStringLiteral("127.0.0.41"), QStringLiteral("Yard"));
        gate = guitest::addOnlineDevice(QStringLiteral("127.0.0.42"), QStringLiteral("Gate"));
        ASSERT_GT(yard, 0);
        ASSERT_GT(gate, 0);
        // Stand-in render handles: without a display the players decode only.
        for (int w = 0; w < 128; ++w)
            ASSERT_EQ(logic->createPlayWindow(w, PELKO_HWND(0x10000 + w), 0), 0);
        ASSERT_TRUE(guitest::waitFor([&] { return store->isOpened(); }));
    }
    void TearDown() override
    {
        if (QSqlDatabase::contains(QStringLiteral("check"))) {
            QSqlDatabase::database(QStringLiteral("check"), false).close();
            QSqlDatabase::removeDatabase(QStringLiteral("check"));
        }
        CGlobalLogic::releaseInstance();
        CGlobalData::releaseInstance();
    }

    // Waits until the window shows the device channel and has decoded a picture of it. (The
    // library names the channel of a window as soon as the open is asked for; a stop that comes
    // before the stream is up can miss it.)
    bool waitShows(int window, long device, int channel)
    {
        return guitest::waitFor(
            [&] {
                long d = 0;
                int c = -1, width = 0, height = 0;
                return logic->getWndChannelInfo(window, &d, &c) == 1 && d == device && c == channel &&
                       logic->getVideoSize(window, &width, &height) == 1 && width > 0;
            },
            10000);
    }
    bool waitIdle(int window)
    {
        return guitest::waitFor([&] { return logic->isWindowPlaying(window) == 0; }, 10000);
    }
    int logRows(const QString& where)
    {
        if (!QSqlDatabase::contains(QStringLiteral("check"))) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            db.setDatabaseName(store->databasePath());
            db.open();
        }
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        if (!q.exec(QStringLiteral("select count(*) from operateLogInfo where ") + where) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    bool waitLogRows(const QString& where, int n = 1)
    {
        return guitest::waitFor([&] { return logRows(where) == n; }, 10000);
    }

    CGlobalLogic* logic = nullptr;
    CSqlLogManager* store = nullptr;
    CGlobalData* data = CGlobalData::instance();
    int yard = 0;
    int gate = 0;
};

TEST_F(ViewWrappers, AChannelOpensInItsWindowDecodesAndIsLogged)
{
    QSignalSpy started(logic, &CGlobalLogic::realPlayStarted);
    ASSERT_EQ(logic->startPreview(gate, 2, 70, 1), 1);
    EXPECT_EQ(rows(data->getMonitorList()), (QList<QList<int>>{{gate, 2, 70, 1}}));
    // Window and channel change places on the way to the library.
    ASSERT_TRUE(waitShows(70, gate, 2));
    ASSERT_TRUE(guitest::waitFor([&] { return started.count() > 0; }, 10000));
    EXPECT_EQ(started.at(0).at(2).toInt(), 1) << "the sub stream";
    int width = 0, height = 0;
    EXPECT_TRUE(
        guitest::waitFor([&] { return logic->getVideoSize(70, &width, &height) == 1 && width > 0; }, 10000));
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    EXPECT_TRUE(waitLogRows(QStringLiteral("SubLogType = 3 and DeviceID = %1 and ChannelID = 2 and "
                                           "Info = 'Stream Type:Sub Stream'")
                                .arg(gate)));

    // Saved views of the playing windows, logged when saved and when called.
    QSignalSpy views(logic, &CGlobalLogic::viewProjectAdded);
    const int view = logic->createViewProject(QStringLiteral("Lobby 100%"), 64, 64);
    ASSERT_GE(view, 1);
    ASSERT_EQ(views.count(), 1);
    EXPECT_EQ(views.at(0).at(0).toInt(), view);
    EXPECT_EQ(views.at(0).at(1).toString(), QStringLiteral("Lobby 100%"));
    EXPECT_EQ(logic->createViewProject(QStringLiteral("Lobby 100%"), 64, 64),
              PELKO_CLIENT_ERROR_VIEW_NAMEHASEXIST);
    EXPECT_EQ(views.count(), 1);
    Pelko_ViewProjectInfo info;
    std::memset(&info, 0, sizeof info);
    EXPECT_EQ(logic->getViewProject(view, &info), 1);
    EXPECT_TRUE(waitLogRows(QStringLiteral("SubLogType = 16 and Info = 'View Name : Lobby 100%'")));
    EXPECT_TRUE(waitLogRows(QStringLiteral("SubLogType = 18 and Info = 'View Name : Lobby 100%'")));
    QSignalSpy cleared(logic, &CGlobalLogic::clearViewProjects);
    views.clear();
    EXPECT_EQ(logic->loadViewProjects(), 1);
    EXPECT_EQ(cleared.count(), 1);
    ASSERT_EQ(views.count(), 1);
    EXPECT_EQ(views.at(0).at(1).toString(), QStringLiteral("Lobby 100%"));

    ASSERT_EQ(logic->stopPreviewByWnd(70), 1);
    EXPECT_TRUE(data->getMonitorList().isEmpty());
    EXPECT_TRUE(waitIdle(70));
    EXPECT_TRUE(waitLogRows(QStringLiteral("SubLogType = 4 and DeviceID = %1 and ChannelID = 2").arg(gate)));
}

TEST_F(ViewWrappers, PlayDeviceStopsEveryChannelAndOpensWhatFits)
{
    ASSERT_EQ(logic->startPreview(yard, 5, 3, 1), 1);
    ASSERT_EQ(logic->startPreview(gate, 0, 61, 1), 1);
    ASSERT_TRUE(waitShows(3, yard, 5));
    ASSERT_TRUE(waitShows(61, gate, 0));

    EXPECT_EQ(logic->playDevice(yard, 60, 0, 1, 64), 1);
    EXPECT_EQ(rows(data->getMonitorList()),
              (QList<QList<int>>{{yard, 0, 60, 1}, {yard, 1, 61, 1}, {yard, 2, 62, 1}, {yard, 3, 63, 1}}));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(waitShows(60 + i, yard, i)) << i;
    // Channel 5 did not fit on the page: it stopped where it played and opened nowhere.
    EXPECT_TRUE(waitIdle(3));
    EXPECT_EQ(logic->isWindowPlaying(64), 0);

    // A device that is not there reads as its error and changes nothing.
    EXPECT_EQ(logic->playDevice(99, 0, 0, 1, 64), PELKO_CLIENT_ERROR_DEVICE_NOTEXIST);
    EXPECT_EQ(data->monitorCount(), 4);

    EXPECT_EQ(logic->stopDevice(yard), 1);
    EXPECT_TRUE(data->getMonitorList().isEmpty());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(waitIdle(60 + i)) << i;
}

TEST_F(ViewWrappers, WindowsComeBackWithTheirDevice)
{
    // Window 11 is taken by another device by the time the gate comes back.
    ASSERT_EQ(logic->startPreview(yard, 0, 11, 1), 1);
    ASSERT_TRUE(waitShows(11, yard, 0));
    guitest::writeFile(QStringLiteral("data/users/admin/preview.xml"),
                       QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" ?>
<preview>
    <page PageNo="0" WndCount="16" Detach="0" Actived="0">
        <Monitor WndNo="10" DeviceID="%1" Channel="0" Stream="1" Record="0" Audio="0" />
        <Monitor WndNo="11" DeviceID="%1" Channel="1" Stream="1" Record="0" Audio="0" />
    </page>
</preview>
)")
                           .arg(gate)
                           .toUtf8());
    data->setResumePreview(true);
    QList<int> selected;
    PreviewPages pages;
    pages.selectPage = [&](int id) { selected << id; };
    ASSERT_TRUE(loadPreview(guitest::adminDir(), pages));
    EXPECT_EQ(selected, QList<int>{2}) << "the administrator may open live-view pages";
    EXPECT_EQ(data->getResumeList().size(), 2);
    EXPECT_EQ(logic->isWindowPlaying(10), 0) << "nothing opens before the device's login event";

    // The gate's login event, as the library sends it.
    std::thread([&] {
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, gate, 0, 1, nullptr,
                                     nullptr, 0, logic);
    }).join();
    EXPECT_TRUE(waitShows(10, gate, 0));
    EXPECT_TRUE(data->getResumeList().isEmpty()) << "both entries are used up";
    EXPECT_TRUE(waitShows(11, yard, 0)) << "the busy window is left as it is";
    EXPECT_EQ(rows(data->getMonitorList()), (QList<QList<int>>{{yard, 0, 11, 1}, {gate, 0, 10, 1}}));

    // A window closed by a disconnect waits in the reconnect list for the device.
    std::thread([&] {
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_LOST, gate, 0, 10, nullptr,
                                     nullptr, 1, logic);
    }).join();
    ASSERT_TRUE(guitest::waitFor([&] { return data->getReconnectList().size() == 1; }));
    EXPECT_TRUE(waitIdle(10));
    EXPECT_EQ(rows(data->getMonitorList()), (QList<QList<int>>{{yard, 0, 11, 1}}));
    std::thread([&] {
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, gate, 0, 1, nullptr,
                                     nullptr, 0, logic);
    }).join();
    EXPECT_TRUE(waitShows(10, gate, 0));
    EXPECT_TRUE(data->getReconnectList().isEmpty());
}

// The record button's switch on a disk slow to take storage.db (each push to the disk held
// 1.5 s): the calls return before anything is written, each window's recording ends at once, and
// neither waits for a save, the other window's included; the saves follow. A switch that could
// not be saved is told, as it does not hold across the next start.
TEST_F(ViewWrappers, RecordSwitchesEndRecordingsAtOnceAndAreSavedOffTheGuiThread)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    Pelko_RecordSettings settings;
    std::memset(&settings, 0, sizeof settings);
    logic->getRecordSettings(&settings);
    settings.DiskCount = 1;
    settings.LeaveSpace = 1;
    std::memset(settings.Disks, 0, sizeof settings.Disks);
    std::strncpy(settings.Disks[0], (disk.path() + QLatin1Char('/')).toLocal8Bit().constData(),
                 sizeof settings.Disks[0] - 1);
    ASSERT_EQ(logic->setRecordSettings(&settings), 1);
    QStringList told;
    std::mutex toldMutex;
    CGlobalLogic::Hooks hooks = logic->hooks();
    hooks.postMessage = [&](const QString& text) {
        std::lock_guard<std::mutex> lock(toldMutex);
        told << text;
    };
    logic->setHooks(hooks);
    const auto recording = [&](int window) { return logic->isRecording(window) > 0; };

    ASSERT_EQ(logic->startPreview(yard, 0, 3, 0), 1);
    ASSERT_EQ(logic->startPreview(yard, 1, 4, 0), 1);
    ASSERT_TRUE(waitShows(3, yard, 0));
    ASSERT_TRUE(waitShows(4, yard, 1));
    QSignalSpy saved(logic, &CGlobalLogic::recordSwitchSaved);
    ASSERT_EQ(logic->startRecord(3), 1);
    ASSERT_EQ(logic->startRecord(4), 1);
    ASSERT_TRUE(guitest::waitFor([&] { return recording(3) && recording(4) && saved.count() == 2; }, 20000));
    saved.clear();

    {
        StraceInject slow((guitest::adminDir() + QStringLiteral("/storage.db")).toStdString(),
                          "fdatasync,fsync", "delay_enter=1500000");
        ASSERT_TRUE(slow.ready());
        ASSERT_EQ(logic->stopRecord(3), 1);
        ASSERT_EQ(logic->stopRecord(4), 1);
        ASSERT_TRUE(
            guitest::waitFor([&] { return saved.count() > 0 || (!recording(3) && !recording(4)); }, 20000));
        EXPECT_EQ(saved.count(), 0) << "a recording ended only after a save";
        EXPECT_FALSE(recording(3));
        EXPECT_FALSE(recording(4));
        ASSERT_TRUE(guitest::waitFor([&] { return saved.count() == 2; }, 60000));
    }
    for (const QList<QVariant>& args : saved) {
        EXPECT_FALSE(args.at(1).toBool()) << args.at(0).toInt();
        EXPECT_EQ(args.at(2).toInt(), 1) << args.at(0).toInt();
    }
    // The user's storage.db has both windows off.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plans"));
        db.setDatabaseName(guitest::adminDir() + QStringLiteral("/storage.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select Wnd, Enable from Plan where Wnd in (3, 4) order by Wnd")));
        QList<QList<int>> stored;
        while (q.next())
            stored << QList<int>{q.value(0).toInt(), q.value(1).toInt()};
        EXPECT_EQ(stored, (QList<QList<int>>{{3, 0}, {4, 0}}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plans"));
    {
        std::lock_guard<std::mutex> lock(toldMutex);
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
    }

    // storage.db refuses the save: the recording ends all the same, and the user is told.
    saved.clear();
    ASSERT_EQ(logic->startRecord(4), 1);
    ASSERT_TRUE(guitest::waitFor([&] { return recording(4) && saved.count() == 1; }, 20000));
    saved.clear();
    {
        StraceInject failing((guitest::adminDir() + QStringLiteral("/storage.db")).toStdString(),
                             "fdatasync,fsync", "error=EIO");
        ASSERT_TRUE(failing.ready());
        ASSERT_EQ(logic->stopRecord(4), 1);
        ASSERT_TRUE(guitest::waitFor([&] { return saved.count() == 1 && !recording(4); }, 20000));
    }
    EXPECT_NE(saved.at(0).at(2).toInt(), 1);
    // What the store's notice gathered of the moment goes out now.
    CStoreNotice::flush();
    {
        std::lock_guard<std::mutex> lock(toldMutex);
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told.at(0).startsWith(
            QStringLiteral("The recording of window 5 was stopped, but this could not be saved because ")))
            << told.at(0).toStdString();
        EXPECT_TRUE(
            told.at(0).endsWith(QStringLiteral(": the window records again when the program starts next.")))
            << told.at(0).toStdString();
    }

    // The library starts again, as the program does at its next start: what the user was told
    // comes true, the window records again once it plays.
    logic->setHooks(CGlobalLogic::programHooks());
    CGlobalLogic::releaseInstance();
    ASSERT_TRUE(guitest::startSession(kWorld));
    logic = CGlobalLogic::instance();
    ASSERT_TRUE(guitest::waitFor(
        [&] {
            Pelko_DeviceInfo device;
            std::memset(&device, 0, sizeof device);
            return Pelko_Client_GetDeviceInfo(yard, &device) > 0 && device.LoginHandle > 0;
        },
        20000));
    for (int w = 0; w < 8; ++w)
        ASSERT_EQ(logic->createPlayWindow(w, PELKO_HWND(0x10000 + w), 0), 0);
    ASSERT_EQ(logic->startPreview(yard, 1, 4, 0), 1);
    ASSERT_TRUE(waitShows(4, yard, 1));
    EXPECT_TRUE(guitest::waitFor([&] { return recording(4); }, 20000));
    ASSERT_EQ(logic->stopRecord(4), 1);
    BackgroundTask::finishAll();
}

// The Enable of the window's row in the user's storage.db, -1 without a row.
int storedEnable(int window)
{
    const QString name = QStringLiteral("stored-enable");
    int enable = -2;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.setDatabaseName(guitest::adminDir() + QStringLiteral("/storage.db"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select Enable from Plan where Wnd = %1").arg(window)))
                enable = q.next() ? q.value(0).toInt() : -1;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return enable;
}

// A record button's switch that storage.db does not keep, its writes or its pushes to the disk
// failing with EIO: the window does what was asked at once, and the user is told, once and as
// itself, what the store holds instead. The store's own report of the same moment ("changes to the
// list of recordings") does not take its place on screen. A window whose first switch finds no row
// to update is refused like one with a row.
TEST_F(ViewWrappers, ARecordSwitchNotSavedIsToldAsItselfAndTheStoreHoldsWhatItSays)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    Pelko_RecordSettings settings;
    std::memset(&settings, 0, sizeof settings);
    logic->getRecordSettings(&settings);
    settings.DiskCount = 1;
    settings.LeaveSpace = 1;
    std::memset(settings.Disks, 0, sizeof settings.Disks);
    std::strncpy(settings.Disks[0], (disk.path() + QLatin1Char('/')).toLocal8Bit().constData(),
                 sizeof settings.Disks[0] - 1);
    ASSERT_EQ(logic->setRecordSettings(&settings), 1);
    QStringList told;
    std::mutex toldMutex;
    CGlobalLogic::Hooks hooks = logic->hooks();
    hooks.postMessage = [&](const QString& text) {
        std::lock_guard<std::mutex> lock(toldMutex);
        told << text;
    };
    logic->setHooks(hooks);
    const auto toldNow = [&] {
        std::lock_guard<std::mutex> lock(toldMutex);
        return told;
    };
    const auto recording = [&](int window) { return logic->isRecording(window) > 0; };
    QSignalSpy saved(logic, &CGlobalLogic::recordSwitchSaved);
    const auto switchSaved = [&](int window, bool on) {
        saved.clear();
        EXPECT_EQ(on ? logic->startRecord(window) : logic->stopRecord(window), 1);
        return guitest::waitFor([&] { return saved.count() == 1 && recording(window) == on; }, 20000) &&
               saved.at(0).at(2).toInt() == 1;
    };

    struct Case
    {
        const char* syscalls; // failing with EIO on storage.db
        const char* inject;
        int window;
        bool on;     // the switch asked for
        bool hasRow; // the window's row is there before
    };
    const Case cases[] = {
        // Only the first push fails: the row's add is lost while the disk takes what follows. First,
        // while no recording's end writes to the file.
        {"fdatasync,fsync", "error=EIO:when=1", 1, true, false},
        {"fdatasync,fsync", "error=EIO", 3, false, true},
        {"pwrite64", "error=EIO", 4, false, true},
        {"fdatasync,fsync", "error=EIO", 5, true, true},
        {"fdatasync,fsync", "error=EIO", 6, true, false},
        {"pwrite64", "error=EIO", 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 window %3 %4")
                         .arg(QLatin1String(c.syscalls), QLatin1String(c.inject))
                         .arg(c.window + 1)
                         .arg(QLatin1String(c.on ? "start" : "stop"))
                         .toStdString());
        ASSERT_EQ(logic->startPreview(yard, c.window, c.window, 0), 1);
        ASSERT_TRUE(waitShows(c.window, yard, c.window));
        // Before: a stop finds the window recording by its saved plan, a start finds it off.
        if (c.hasRow) {
            ASSERT_TRUE(switchSaved(c.window, !c.on));
        }
        ASSERT_EQ(storedEnable(c.window), c.hasRow ? int(!c.on) : -1);
        {
            std::lock_guard<std::mutex> lock(toldMutex);
            told.clear();
        }
        saved.clear();
        {
            StraceInject failing((guitest::adminDir() + QStringLiteral("/storage.db")).toStdString(),
                                 c.syscalls, c.inject);
            ASSERT_TRUE(failing.ready());
            ASSERT_EQ(c.on ? logic->startRecord(c.window) : logic->stopRecord(c.window), 1);
            ASSERT_TRUE(
                guitest::waitFor([&] { return saved.count() == 1 && recording(c.window) == c.on; }, 20000));
        }
        EXPECT_NE(saved.at(0).at(2).toInt(), 1);
        // What the store's notice gathered of the moment goes out now; the last text is what stays
        // on screen.
        CStoreNotice::flush();
        const QString expected =
            c.on ? QStringLiteral(
                       "The recording of window %1 was started, but this could not be saved because "
                       "the program's data cannot be written: the window does not record when the "
                       "program starts next.")
                       .arg(c.window + 1)
                 : QStringLiteral(
                       "The recording of window %1 was stopped, but this could not be saved because "
                       "the program's data cannot be written: the window records again when the "
                       "program starts next.")
                       .arg(c.window + 1);
        EXPECT_EQ(toldNow().join(QLatin1Char('\n')).toStdString(), expected.toStdString());
        // What the window does this run, and what the store holds for the next one, as told.
        RecordPlanEntry plan;
        std::memset(&plan, 0, sizeof plan);
        ASSERT_EQ(Pelko_Client_GetRecordPlan(c.window, &plan), 1);
        EXPECT_EQ(plan.Enable, int(c.on));
        EXPECT_EQ(recording(c.window), c.on);
        EXPECT_EQ(storedEnable(c.window), c.hasRow ? int(!c.on) : -1);
        // A kept write ends the store's fault, as the next switch of the user does.
        ASSERT_TRUE(switchSaved(c.window, false));
        EXPECT_EQ(storedEnable(c.window), 0);
        ASSERT_EQ(logic->stopPreviewByWnd(c.window), 1);
    }
    BackgroundTask::finishAll();
}

TEST_F(ViewWrappers, RecordPlansSearchesAndFailuresAsTheLibraryAnswers)
{
    // A window without a stored plan records every day, all day.
    ASSERT_EQ(logic->startRecord(7), 1);
    // The switch is saved on a thread of its own.
    BackgroundTask::finishAll();
    RecordPlanEntry plan;
    std::memset(&plan, 0xFF, sizeof plan);
    ASSERT_EQ(Pelko_Client_GetRecordPlan(7, &plan), 1);
    EXPECT_EQ(plan.Wnd, 7);
    EXPECT_EQ(plan.Enable, 1);
    EXPECT_EQ(plan.DaysOfWeek, 1);
    EXPECT_EQ(plan.Begin, 0);
    EXPECT_EQ(plan.End, 86399);
    // The library counts a day by its flags alone: the every-day flag is set, no weekday.
    EXPECT_EQ(plan.bDaysWeek, 1);
    EXPECT_EQ(plan.bMon + plan.bTue + plan.bWedn + plan.bThur + plan.bFri + plan.bSat + plan.bSun, 0);
    ASSERT_EQ(logic->stopRecord(7), 1);
    BackgroundTask::finishAll();
    ASSERT_EQ(Pelko_Client_GetRecordPlan(7, &plan), 1);
    EXPECT_EQ(plan.Enable, 0);
    EXPECT_EQ(plan.End, 86399);
    EXPECT_EQ(plan.bDaysWeek, 1);

    // A plan stored without any day (it could never record) covers every day once switched on; a
    // plan that names its days keeps them.
    struct StoredPlan
    {
        int window;
        uint8_t everyDay, sunday;
        uint8_t everyDayAfter, sundayAfter;
    };
    for (const StoredPlan& c : {StoredPlan{8, 0, 0, 1, 0}, StoredPlan{9, 0, 1, 0, 1}}) {
        RecordPlanEntry stored;
        std::memset(&stored, 0, sizeof stored);
        stored.Wnd = c.window;
        stored.DaysOfWeek = 1;
        stored.End = 3600;
        stored.bDaysWeek = c.everyDay;
        stored.bSun = c.sunday;
        ASSERT_EQ(Pelko_Client_SetRecordPlan(&stored), 1);
        ASSERT_EQ(logic->startRecord(c.window), 1);
        BackgroundTask::finishAll();
        ASSERT_EQ(Pelko_Client_GetRecordPlan(c.window, &plan), 1);
        EXPECT_EQ(plan.Enable, 1) << c.window;
        EXPECT_EQ(plan.End, 3600) << c.window;
        EXPECT_EQ(plan.bDaysWeek, c.everyDayAfter) << c.window;
        EXPECT_EQ(plan.bSun, c.sundayAfter) << c.window;
        ASSERT_EQ(logic->stopRecord(c.window), 1);
        BackgroundTask::finishAll();
    }

    // A search that finds nothing says so once, with an empty record.
    QSignalSpy searched(logic, &CGlobalLogic::recordSearched);
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_LE(logic->queryLocalRecordByChannel(gate, 0, now.addDays(-1), now, 0), 0);
    ASSERT_EQ(searched.count(), 1);
    EXPECT_EQ(searched.at(0).at(3).toInt(), -1);
    EXPECT_EQ(searched.at(0).at(2).value<Pelko_RecordInfo>().FileName[0], '\0');

    EXPECT_EQ(logic->setColorInfo(0, nullptr), -1);
    EXPECT_EQ(logic->getColorInfo(0, nullptr), -1);
    const QString captures = appDirectory() + QStringLiteral("/captures");
    EXPECT_EQ(logic->setCapturePath(captures), 1);
    EXPECT_EQ(logic->getCapturePath(), captures);

    // Exports the library does not have yet answer "not supported", and so do their wrappers.
    EXPECT_EQ(logic->queryDeviceLogInfo(QStringLiteral("Nowhere"), 0, 0, now.addDays(-1), now, 0),
              Pelko_Client_QueryDeviceLogInfo(QStringLiteral("Nowhere"), 0, 0, 0, 0, 0));
    const QString missing = appDirectory() + QStringLiteral("/missing.h264");
    EXPECT_EQ(logic->convertH264ToAvi(missing, missing + QStringLiteral(".avi")),
              Pelko_Client_ChangedRecordFormatFromH264ToAVI(missing, missing + QStringLiteral(".avi")));
}

} // namespace
