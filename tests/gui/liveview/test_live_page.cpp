// The live-view page on the real library and the demo world: the stream rule, where channels
// open, PTZ and cruise commands, saved views, tours, talk, reboot and time sync, and what reaches
// the display. What the page did is read back from the world (streams, PTZ commands, reboots,
// time sets, talk audio) and from the library (the windows' channels and picture sizes, views,
// the tour runner).
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SqlLogManager.h"
#include "gui/liveview/CAddViewProjectDlg.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CSystemState.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "platform/player/PelkoPlayer.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/WorldSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstring>

using worldsession::answerNextBox;
using worldsession::bindLeftOver;
using worldsession::clearToast;
using worldsession::closeWindows;
using worldsession::kGateInWorld;
using worldsession::kLobbyInWorld;
using worldsession::playIn;
using worldsession::session;
using worldsession::toastText;
using worldsession::waitUntil;
using worldsession::windowState;

namespace {

devsim::World& world()
{
    return devsim::World::instance();
}

void setAutoStream(bool on)
{
    QSettings settings(userSettingsPath(QStringLiteral("admin")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Monitor/AutoStream"), on);
    settings.sync();
}

// What the window shows, as "device channel": waits until the library reports it playing.
bool showsChannel(int window, long device, int channel)
{
    return waitUntil(
        [&] {
            long shown = 0;
            int shownChannel = -1;
            return Pelko_Client_GetWndChannelInfo(window, &shown, &shownChannel) == 1 && shown == device &&
                   shownChannel == channel;
        },
        15000);
}

// Whether the facade has told the device back online (its status 1) since the spy was made.
bool backOnline(const lvtest::GuiThreadSpy& status, long device)
{
    return std::any_of(status.begin(), status.end(), [device](const QVariantList& args) {
        return args.value(0).toLongLong() == device && args.value(1).toInt() == 1;
    });
}

// Which stream the world sends into the window, told by the picture's width: the Lobby's main
// stream is 704 pixels wide, its sub stream 352. -1 while nothing is decoded.
int streamShown(int window)
{
    int stream = -1;
    waitUntil(
        [&] {
            int width = 0, height = 0;
            if (Pelko_Client_GetVideoSize(window, &width, &height) != 1 || width <= 0)
                return false;
            stream = width == 352 ? 1 : 0;
            return true;
        },
        15000);
    return stream;
}

// Waits for the next PTZ command the device sees after `before` commands; its stats then.
devsim::DeviceStats nextPtz(int before)
{
    waitUntil([&] { return world().stats(kLobbyInWorld).ptzCommands > before; }, 5000);
    return world().stats(kLobbyInWorld);
}

int viewNamed(const char* name)
{
    Pelko_ViewProjectInfo view;
    for (int r = Pelko_Client_GetFirstViewProject(&view); r == 1; r = Pelko_Client_GetNextViewProject(&view))
        if (std::strcmp(view.Name, name) == 0)
            return view.ProjectID;
    return 0;
}

void removeViews()
{
    Pelko_ViewProjectInfo view;
    while (Pelko_Client_GetFirstViewProject(&view) == 1)
        Pelko_Client_RemoveViewProject(view.ProjectID);
}

// One tour project: the Lobby's first channel in the first of nine windows, ten seconds.
void storeTourProject()
{
    Pelko_ProjectInfo p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.Name, "Hall");
    p.StayTime = 10;
    p.WindowMode = 9;
    p.WndInfo[0] = {1, {}, int32_t(session().lobby), 0, 1};
    QCOMPARE(Pelko_Client_AppendTourProject(&p), 1);
}

void removeTourProjects()
{
    Pelko_ProjectInfo p;
    while (Pelko_Client_GetFirstTourProject(&p) == 1)
        Pelko_Client_RemoveTourProject(p.TourIndex);
}

} // namespace

namespace {

// The operation-log rows of the user's logs.db as (kind, device, channel). The
// store is made and opened on first use, as the program does after its login.
QList<QList<int>> loggedRows()
{
    CSqlLogManager* store = CSqlLogManager::instance();
    if (!store->isOpened()) {
        store->open();
        if (!waitUntil([store] { return store->isOpened(); }, 10000))
            return {};
    }
    QList<QList<int>> rows;
    QObject context;
    QObject::connect(store, &CSqlLogManager::queryLogInfoResult, &context, [&rows](Pelko_LogInfo r) {
        rows << QList<int>{r.SubLogType, r.DeviceID, r.ChannelID};
    });
    const QDateTime now = QDateTime::currentDateTime();
    store->queryLogInfo(1000, now.addDays(-1), now.addDays(1), 0, 0, -1, 0);
    return rows;
}

// Recording files (with content) below the folder.
QStringList recordedFiles(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.size() > 0)
            out << file.filePath();
    }
    return out;
}

} // namespace

class TestLivePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        lvtest::quietOffscreenNotes();
        // A rebooted device is back in a moment.
        devsim::Settings settings = world().settings();
        settings.rebootMs = 200;
        world().setSettings(settings);
    }
    void cleanup()
    {
        setAutoStream(false);
        CMessageBox::setAnswerHook(nullptr);
        CGlobalData::instance()->setResumePreview(false);
        CGlobalLogic::instance()->stopTour();
        CGlobalLogic::instance()->stopRecord(66);
        QVERIFY(closeWindows(0, 256));
    }

    // First: no window from 64 on was bound in this process yet.
    void pageOwnsItsSixtyFourWindows()
    {
        std::unique_ptr<QWidget> page(CRealPlayWidget::createPage(3));
        auto* live = qobject_cast<CRealPlayWidget*>(page.get());
        QVERIFY(live);
        QCOMPARE(live->firstWindow(), 64);
        QCOMPARE(live->getWindowMode(), 4);
        QCOMPARE(live->toolBar()->objectName(), QStringLiteral("VToolBtnPanel"));
        QVERIFY(!CRealPlayWidget::createPage(1));
        QVERIFY(!CRealPlayWidget::createPage(6));

        // The tool bar's split buttons reach the grid, which binds the new windows.
        QTest::mouseClick(live->toolBar()->splitButton(9), Qt::LeftButton);
        QCOMPARE(live->getWindowMode(), 9);
        live->show();
        QVERIFY(QTest::qWaitForWindowExposed(live));
        live->hide();
        QCOMPARE(live->currentWindow(), 64);
        // Its windows draw into its cells, up to the split; the next window has no surface.
        CVideoWnd* grid = live->display()->grid();
        for (int cell : {0, 3, 4, 8})
            QCOMPARE(worldsession::drawnInto(64 + cell, session().lobby, cell % 8),
                     uintptr_t(grid->wndAt(cell)));
        QCOMPARE(worldsession::drawnInto(73, session().lobby, 7), uintptr_t(0));
    }

    void pageFactoryMakesTheFourPages()
    {
        CRealPlayWidget::registerPages();
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        for (int id : {2, 3, 4, 5}) {
            auto* page = qobject_cast<CRealPlayWidget*>(manager->getWidget(id));
            QVERIFY(page);
            QCOMPARE(page->firstWindow(), (id - 2) * 64);
        }
        CFuncWidgetManager::releaseInstance();
        CFuncWidgetManager::clearPageCreators();
    }

    void streamRule_data()
    {
        QTest::addColumn<bool>("autoStream");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("opened");
        QTest::newRow("off keeps main") << false << 16 << 0 << 0 << 0 << 0;
        QTest::newRow("off keeps sub") << false << 4 << 0 << 1 << 0 << 1;
        QTest::newRow("on, 1 window: main") << true << 1 << 0 << 1 << 0 << 0;
        QTest::newRow("on, 4 windows: main") << true << 4 << 2 << 1 << 0 << 0;
        QTest::newRow("on, 9 windows: sub") << true << 9 << 0 << 0 << 0 << 1;
        QTest::newRow("on, 16 windows: sub") << true << 16 << 3 << 0 << 0 << 1;
        QTest::newRow("on, 6 windows, large cell: main") << true << 6 << 0 << 1 << 0 << 0;
        QTest::newRow("on, 6 windows, small cell: sub") << true << 6 << 2 << 0 << 0 << 1;
        QTest::newRow("on, 8 windows, large cell: main") << true << 8 << 0 << 1 << 0 << 0;
        QTest::newRow("on, 8 windows, small cell: sub") << true << 8 << 5 << 0 << 0 << 1;
        QTest::newRow("on, menu keeps main") << true << 16 << 0 << 0 << 1 << 0;
        QTest::newRow("on, menu keeps sub") << true << 4 << 0 << 1 << 1 << 1;
    }
    void streamRule()
    {
        QFETCH(bool, autoStream);
        QFETCH(int, split);
        QFETCH(int, cell);
        QFETCH(int, asked);
        QFETCH(int, source);
        QFETCH(int, opened);
        CRealPlayWidget page(nullptr, 64);
        page.setWindowMode(split);
        page.onActiveWnd(cell);
        setAutoStream(autoStream);
        // The channel plays elsewhere: the open moves it into the cell.
        bindLeftOver(3);
        QVERIFY(playIn(3, session().lobby, 2, 1 - opened));
        page.onRealPlay(session().lobby, 2, asked, source);
        QVERIFY(showsChannel(64 + cell, session().lobby, 2));
        QCOMPARE(streamShown(64 + cell), opened);
        // It plays there alone: the world sends the one stream.
        QVERIFY(waitUntil([] { return windowState(3) == 0 && world().stats(kLobbyInWorld).streams == 1; },
                          10000));
    }

    void consecutiveOpensFillConsecutiveCells()
    {
        CRealPlayWidget page(nullptr, 0);
        page.onRealPlay(session().lobby, 0, 1, 0);
        page.onRealPlay(session().lobby, 1, 1, 0);
        QVERIFY(showsChannel(0, session().lobby, 0));
        QVERIFY(showsChannel(1, session().lobby, 1));
        QCOMPARE(page.currentWindow(), 2);

        // The operator's own choice of stream leaves the active cell.
        page.onRealPlay(session().lobby, 2, 1, 1);
        QVERIFY(showsChannel(2, session().lobby, 2));
        QCOMPARE(streamShown(2), 1);
        QCOMPARE(page.currentWindow(), 2);
    }

    void treeDoubleClicksAndViewsReachThePage()
    {
        CRealPlayWidget page(nullptr, 0);
        QStandardItem* lobby = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, session().lobby);
        QVERIFY(lobby && lobby->rowCount() == 8);
        CDeviceTreeView* view = page.tree()->tree()->view();
        emit view->doubleClicked(lobby->child(4)->index());
        emit view->doubleClicked(lobby->child(5)->index());
        QVERIFY(showsChannel(0, session().lobby, 4));
        QVERIFY(showsChannel(1, session().lobby, 5));

        // Saved as a view, closed, and the view double-clicked in the list: it plays here again.
        removeViews();
        const int id = CGlobalLogic::instance()->createViewProject(QStringLiteral("night shift"), 0, 4);
        QVERIFY(id > 0);
        QVERIFY(closeWindows(0, 64));
        auto* row = new QStandardItem(QStringLiteral("night shift"));
        row->setData(id, ModelRole::ViewIdOrProcessed);
        QStandardItemModel* views = CModelManager::instance()->getModel(MODEL_VIEW_LIST);
        views->appendRow(row);
        page.tree()->onViewRowDoubleClicked(row->index());
        QVERIFY(showsChannel(0, session().lobby, 4));
        QVERIFY(showsChannel(1, session().lobby, 5));
        views->removeRow(row->row());
        removeViews();
    }

    // The facade's answers as the library's callback gives them: a show for window 70 marks cell 6
    // of the page that owns window 70, and no cell of another page.
    void openAndCloseAnswersFindOnlyTheirPage()
    {
        CRealPlayWidget first(nullptr, 0);
        CRealPlayWidget second(nullptr, 64);
        first.setWindowMode(9);
        second.setWindowMode(9);
        auto cellOf = [](CRealPlayWidget& page, int cell) {
            return page.display()->grid()->widgetByWnd(page.display()->grid()->wndAt(cell));
        };
        const long tag = 4 | 3 << 24;
        void* logic = CGlobalLogic::instance();
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 4, 3, 70, nullptr,
                                     nullptr, 0, logic);
        QVERIFY(waitUntil([&] { return second.display()->getWindowTag(6) == int(tag); }, 5000));
        QVERIFY(cellOf(second, 6)->isPlaying());
        // Windows beyond the bound cells and before the page find no cell either.
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 4, 3, 64 + 40,
                                     nullptr, nullptr, 0, logic);
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 4, 3, 63, nullptr,
                                     nullptr, 0, logic);
        QCoreApplication::processEvents();
        for (int i = 0; i < 9; ++i) {
            // The first page's windows are the ones the earlier tests played in, and on a busy
            // machine a late answer of theirs may still reach it: only the crafted answers'
            // channel is looked for there.
            QVERIFY(first.display()->getWindowTag(i) != int(tag));
            if (i != 6)
                QVERIFY(!cellOf(second, i)->isPlaying());
        }

        second.display()->grid()->setWndSound(second.display()->grid()->wndAt(6), true);
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 4, 3, 70, nullptr,
                                     nullptr, 0, logic);
        QVERIFY(waitUntil([&] { return second.display()->getWindowTag(6) == 0; }, 5000));
        QVERIFY(!cellOf(second, 6)->isPlaying());
        QVERIFY(!second.display()->grid()->wndSound(second.display()->grid()->wndAt(6)));
    }

    void activeCellSelectsItsChannel()
    {
        CRealPlayWidget page(nullptr, 64);
        QSignalSpy selected(&page, &CRealPlayWidget::emitSelectDeviceChannel);
        QVERIFY(playIn(66, session().lobby, 3, 1));
        QVERIFY(waitUntil([&] { return page.display()->getWindowTag(2) != 0; }, 5000));
        page.display()->grid()->slot_setActiveWnd(page.display()->grid()->wndAt(2));
        QCOMPARE(page.currentWindow(), 66);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0), QVariantList({QVariant::fromValue(session().lobby), 3}));
        // An idle cell selects nothing.
        page.display()->grid()->slot_setActiveWnd(page.display()->grid()->wndAt(1));
        QCOMPARE(page.currentWindow(), 65);
        QCOMPARE(selected.size(), 1);

        // Window numbers outside the page fall back to its first window.
        QVERIFY(playIn(64, session().lobby, 4, 1));
        page.onStopVideo(3);
        QVERIFY(waitUntil([] { return windowState(64) == 0; }, 10000));
        QCOMPARE(windowState(66), 1);
        bindLeftOver(127);
        QVERIFY(playIn(127, session().lobby, 5, 1));
        page.onStopVideo(127);
        QVERIFY(waitUntil([] { return windowState(127) == 0; }, 10000));
        QCOMPARE(windowState(66), 1);
    }

    void ptzCommands_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        // What the device sees: the command, its first value (-1: not looked at), the stop flag;
        // command -1: nothing.
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("stop");
        QTest::newRow("down-left pressed") << 5 << 1 << 5 << 5 << false;
        QTest::newRow("down-left released") << 5 << 0 << 5 << 5 << true;
        QTest::newRow("iris close pressed") << 13 << 1 << 13 << -1 << false;
        QTest::newRow("go to preset") << 14 << 3 << 19 << 3 << false;
        QTest::newRow("set preset") << 15 << 4 << 17 << 4 << false;
        QTest::newRow("delete preset") << 16 << 4 << 18 << 4 << false;
        QTest::newRow("start cruise") << 17 << 2 << 28 << 2 << false;
        QTest::newRow("stop cruise") << 18 << 2 << 29 << 2 << false;
        QTest::newRow("add to cruise") << 19 << 7 << 26 << 7 << false;
        QTest::newRow("remove from cruise") << 20 << 7 << 27 << 7 << false;
        QTest::newRow("delete cruise") << 21 << 1 << 30 << 1 << false;
        // The page asks for scan on and off (24, 25); the library forwards neither to a device.
        QTest::newRow("scan on") << 23 << 1 << -1 << 0 << false;
        QTest::newRow("scan off") << 23 << 0 << -1 << 0 << false;
        QTest::newRow("22 is no command") << 22 << 1 << -1 << 0 << false;
        QTest::newRow("above 24 is no command") << 25 << 1 << -1 << 0 << false;
        QTest::newRow("negative is no command") << -1 << 1 << -1 << 0 << false;
    }
    void ptzCommands()
    {
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(int, command);
        QFETCH(int, first);
        QFETCH(bool, stop);
        CRealPlayWidget page(nullptr, 64);
        QVERIFY(playIn(64, session().lobby, 1, 1));
        page.onActiveWnd(0);
        const int before = world().stats(kLobbyInWorld).ptzCommands;
        emit page.display()->ptzControl(code, value);
        // A move after it marks the end: the device sees commands in the order they were sent.
        page.onPTZControl(2, 1);
        const devsim::DeviceStats seen = nextPtz(before + (command < 0 ? 0 : 1));
        QCOMPARE(seen.ptzCommands, before + (command < 0 ? 1 : 2));
        QCOMPARE(seen.lastPtzCommand, 2);
        QCOMPARE(seen.lastPtzChannel, 1);
        if (command < 0)
            return;
        // Read the command itself: send it alone again.
        const int again = world().stats(kLobbyInWorld).ptzCommands;
        emit page.display()->ptzControl(code, value);
        const devsim::DeviceStats one = nextPtz(again);
        QCOMPARE(one.lastPtzCommand, command);
        if (first >= 0)
            QCOMPARE(one.lastPtzValues[0], first);
        QCOMPARE(one.lastPtzStop, stop);
        QCOMPARE(one.lastPtzChannel, 1);
    }

    void ptzSpeedAndCruise()
    {
        CRealPlayWidget page(nullptr, 0);
        bindLeftOver(3);
        QVERIFY(playIn(3, session().lobby, 2, 1));
        page.onActiveWnd(3);
        const int before = world().stats(kLobbyInWorld).ptzCommands;
        page.onPTZControl(24, 7);
        QCOMPARE(page.ptzSpeed(), 7);
        page.onPTZControl(0, 1);
        // The speed went nowhere by itself: the move is the next command, at speed 7.
        devsim::DeviceStats seen = nextPtz(before);
        QCOMPARE(seen.ptzCommands, before + 1);
        QCOMPARE(seen.lastPtzCommand, 0);
        QCOMPARE(seen.lastPtzValues[0], 7);
        QCOMPARE(seen.lastPtzChannel, 2);

        emit page.display()->cruiseControl(19, 2, 3, 10);
        seen = nextPtz(before + 1);
        QCOMPARE(seen.lastPtzCommand, 26);
        // Cruise 2, preset 3, ten seconds' stay, as the library packs them for the device.
        QCOMPARE((QList<int>{seen.lastPtzValues[0], seen.lastPtzValues[1], seen.lastPtzValues[2]}),
                 (QList<int>{2, 3, 10}));
    }

    void savedViewOpensInThisPage()
    {
        removeViews();
        CRealPlayWidget page(nullptr, 64);
        page.setWindowMode(9);
        QVERIFY(playIn(64, session().lobby, 1, 1));
        QVERIFY(playIn(69, session().gate, 0, 0));
        const int id = CGlobalLogic::instance()->createViewProject(QStringLiteral("Gate"), 64, 9);
        QVERIFY(id > 0);
        // Now the page shows something else, and the view's first channel plays on page 1.
        page.setWindowMode(4);
        QVERIFY(closeWindows(64, 128));
        QVERIFY(playIn(66, session().lobby, 5, 1));
        bindLeftOver(3);
        QVERIFY(playIn(3, session().lobby, 1, 1));

        page.onPlayView(id);
        QCOMPARE(page.getWindowMode(), 9);
        QVERIFY(showsChannel(64, session().lobby, 1));
        QVERIFY(showsChannel(69, session().gate, 0));
        QCOMPARE(streamShown(64), 1);
        QVERIFY(waitUntil([] { return windowState(66) == 0 && windowState(3) == 0; }, 10000));
        QVERIFY(waitUntil([] { return world().stats(kLobbyInWorld).streams == 1; }, 10000));
        // The library shows the window as the gate's before the device has its stream open.
        QVERIFY(waitUntil([] { return world().stats(kGateInWorld).streams == 1; }, 10000));

        clearToast();
        page.onPlayView(id + 100);
        QCOMPARE(toastText(), QStringLiteral("Read view info error"));
        QCOMPARE(windowState(64), 1);
        QCOMPARE(windowState(69), 1);
        removeViews();
    }

    void savingAView_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("toast");
        QTest::newRow("saved") << true << 1 << "View is added success";
        QTest::newRow("no video") << false << 1 << "Edd view error,no video";
        QTest::newRow("name taken") << true << 2 << "Edd view error,name is exist";
    }
    void savingAView()
    {
        QFETCH(bool, playing);
        QFETCH(int, times);
        QFETCH(QString, toast);
        removeViews();
        CRealPlayWidget page(nullptr, 128);
        page.setWindowMode(16);
        if (playing)
            QVERIFY(playIn(130, session().lobby, 6, 1));
        for (int i = 0; i < times; ++i) {
            clearToast();
            page.onViewSaved(QStringLiteral("Gate"));
        }
        QCOMPARE(toastText(), toast);
        const int id = viewNamed("Gate");
        QCOMPARE(id > 0, playing);
        if (id > 0) {
            Pelko_ViewProjectInfo view;
            QCOMPARE(Pelko_Client_GetViewProject(id, &view), 1);
            QCOMPARE(view.WindowMode, 16);
            QCOMPARE(int(view.WndInfo[2].isValid), 1);
            QCOMPARE(view.WndInfo[2].Channel, 6);
        }
        removeViews();
    }

    // The tool bar's save-view button asks for the name in the dialog and saves the page's
    // windows under it; the page's bottom row carries the system strip.
    void theSaveViewButtonAsksForTheName()
    {
        removeViews();
        CRealPlayWidget page(nullptr, 64);
        page.setWindowMode(9);
        QVERIFY(playIn(64, session().gate, 0, 1));
        QVERIFY(page.findChild<CSystemState*>());
        QString title;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CAddViewProjectDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            dialog->nameEdit()->setText(QStringLiteral("Lobby"));
            dialog->saveButton()->click();
        });
        page.onTriggerFunction(1);
        QCOMPARE(title, QStringLiteral("Add View"));
        Pelko_ViewProjectInfo view;
        QCOMPARE(Pelko_Client_GetViewProject(viewNamed("Lobby"), &view), 1);
        QCOMPARE(view.WindowMode, 9);
        QCOMPARE(view.WndInfo[0].DeviceID, int(session().gate));
        removeViews();
    }

    void tourMovesBetweenPages()
    {
        removeTourProjects();
        CGlobalLogic* logic = CGlobalLogic::instance();
        CRealPlayWidget first(nullptr, 0);
        CRealPlayWidget second(nullptr, 64);
        QSignalSpy firstStatus(&first, &CRealPlayWidget::emitUpdateTourStatus);
        QSignalSpy secondStatus(&second, &CRealPlayWidget::emitUpdateTourStatus);

        clearToast();
        first.onTriggerFunction(2);
        QCOMPARE(toastText(), QStringLiteral("No tour projects"));
        QCOMPARE(firstStatus.size(), 1);
        QCOMPARE(firstStatus.at(0).at(0).toBool(), false);
        QCOMPARE(Pelko_Client_IsTouring(), 0);

        storeTourProject();
        QTest::mouseClick(first.toolBar()->tourButton(), Qt::LeftButton);
        QCOMPARE(Pelko_Client_IsTouring(), 1);
        QVERIFY(showsChannel(0, session().lobby, 0));
        QCOMPARE(logic->m_tourPage.load(), static_cast<QObject*>(&first));
        QCOMPARE(firstStatus.last().at(0).toBool(), true);
        // The tour's step sets the touring page's split.
        QVERIFY(waitUntil([&] { return first.getWindowMode() == 9; }, 10000));

        // The tour button of another page stops the running tour.
        second.onTriggerFunction(2);
        QCOMPARE(Pelko_Client_IsTouring(), 0);
        QCOMPARE(logic->m_tourPage.load(), nullptr);
        QCOMPARE(secondStatus.last().at(0).toBool(), false);
        emit logic->tourChangeWindowMode(16);
        QCOMPARE(first.getWindowMode(), 9);

        // Started there, the tour plays in that page's windows and sets that page's split only.
        QVERIFY(closeWindows(0, 128));
        first.setWindowMode(4);
        second.onTriggerFunction(2);
        QCOMPARE(Pelko_Client_IsTouring(), 1);
        QVERIFY(showsChannel(64, session().lobby, 0));
        QCOMPARE(windowState(0), 0);
        QCOMPARE(logic->m_tourPage.load(), static_cast<QObject*>(&second));
        QVERIFY(waitUntil([&] { return second.getWindowMode() == 9; }, 10000));
        QCOMPARE(first.getWindowMode(), 4);
        second.onTriggerFunction(2);
        QCOMPARE(Pelko_Client_IsTouring(), 0);
        removeTourProjects();
    }

    void pageThatGoesLeavesNoTourPage()
    {
        removeTourProjects();
        storeTourProject();
        CGlobalLogic* logic = CGlobalLogic::instance();
        {
            CRealPlayWidget page(nullptr, 192);
            page.onTriggerFunction(2);
            QCOMPARE(Pelko_Client_IsTouring(), 1);
            QCOMPARE(logic->m_tourPage.load(), static_cast<QObject*>(&page));
        }
        QCOMPARE(logic->m_tourPage.load(), nullptr);
        logic->stopTour();
        removeTourProjects();
    }

    void talkIsOneDeviceAtATime()
    {
        // The microphone: a second of silence, read again and again.
        const QString sound = QString::fromLocal8Bit(qgetenv("PELKO_APP_DIR")) + "/talk.pcm";
        QFile file(sound);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(16000, '\0')) == 16000);
        file.close();
        QCOMPARE(PelkoPlayer_SetAudioCaptureFile(sound.toLocal8Bit().constData()), 1);

        CGlobalData* data = CGlobalData::instance();
        const long lobby = session().lobby, gate = session().gate;
        QVERIFY(data->findDeviceState(lobby) && data->findDeviceState(gate));
        CRealPlayWidget page(nullptr, 0);
        page.onTalk(lobby);
        QVERIFY(waitUntil([] { return world().stats(kLobbyInWorld).talkBlocksReceived > 0; }, 10000));
        page.onTalk(gate);
        QCOMPARE(data->getTalkDeviceID(), gate);
        QVERIFY(!data->findDeviceState(lobby)->talking);
        QVERIFY(data->findDeviceState(gate)->talking);
        // The Lobby's talk ended before the Gate's began: while the Gate hears more and more, the
        // Lobby hears nothing new.
        const int64_t gateStart = world().stats(kGateInWorld).talkBlocksReceived;
        QVERIFY(waitUntil([&] { return world().stats(kGateInWorld).talkBlocksReceived > gateStart; }, 10000));
        const int64_t lobbyHeard = world().stats(kLobbyInWorld).talkBlocksReceived;
        const int64_t gateHeard = world().stats(kGateInWorld).talkBlocksReceived;
        QVERIFY(
            waitUntil([&] { return world().stats(kGateInWorld).talkBlocksReceived > gateHeard + 3; }, 10000));
        QCOMPARE(world().stats(kLobbyInWorld).talkBlocksReceived, lobbyHeard);

        page.onTalk(gate);
        QCOMPARE(data->getTalkDeviceID(), -1L);
        QVERIFY(!data->findDeviceState(gate)->talking);
        // A device without an entry does not start.
        page.onTalk(9999);
        QCOMPARE(data->getTalkDeviceID(), -1L);
        PelkoPlayer_SetAudioCaptureFile(nullptr);
    }

    void talkWithoutSoundInputIsTakenBackAndTold()
    {
        // No sound input for the talk: a machine with one has its capture held by another reader.
        PelkoPlayer_SetAudioCaptureFile(nullptr);
        const bool held = PelkoPlayer_AudioInputAvailable() &&
                          PelkoPlayer_StartAudioCapture([](const uint8_t*, uint32_t, void*) {}, 16, 8000, 640,
                                                        nullptr) != 0;
        CGlobalData* data = CGlobalData::instance();
        const long gate = session().gate;
        const int64_t heard = world().stats(kGateInWorld).talkBlocksReceived;
        CRealPlayWidget page(nullptr, 0);
        QStandardItem* item = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, gate);
        QVERIFY(item);
        const auto talkEntry = [&] {
            QMenu menu;
            page.tree()->tree()->fillContextMenu(&menu, item->index());
            for (QAction* action : menu.actions()) {
                if (action->data().toInt() == int(TreeOp::Talk))
                    return action->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
            }
            return QString();
        };
        // The library's texts reach the toast as in the program.
        CGlobalLogic* logic = CGlobalLogic::instance();
        const CGlobalLogic::Hooks before = logic->hooks();
        CGlobalLogic::Hooks hooks = before;
        hooks.postMessage = [](const QString& text) { postMessage(text); };
        logic->setHooks(hooks);
        clearToast();
        page.onTalk(gate);
        const QString told =
            QStringLiteral("The talk with Gate cannot start: there is no sound input device.");
        waitUntil([&] { return toastText() == told; }, 10000);
        logic->setHooks(before);
        QCOMPARE(toastText(), told);
        QVERIFY(waitUntil([&] { return data->getTalkDeviceID() == -1; }, 10000));
        QVERIFY(!data->findDeviceState(gate)->talking);
        QCOMPARE(talkEntry(), QStringLiteral("[ ]"));
        QCOMPARE(world().stats(kGateInWorld).talkBlocksReceived, heard);
        if (held)
            PelkoPlayer_StopAudioCapture();
    }

    void rebootAsks()
    {
        CRealPlayWidget page(nullptr, 0);
        const int before = world().stats(kGateInWorld).reboots;
        // No record: nothing at all.
        QString asked;
        answerNextBox("Yes", &asked);
        page.onRebootDevice(9999);
        QVERIFY(asked.isEmpty());
        CMessageBox::setAnswerHook(nullptr);

        answerNextBox("No", &asked);
        page.onRebootDevice(session().gate);
        QVERIFY(asked.contains(QStringLiteral("Are you sure to restart device:Gate ?")));

        lvtest::GuiThreadSpy back(CGlobalLogic::instance(), &CGlobalLogic::deviceConnected);
        answerNextBox("Yes", &asked);
        page.onRebootDevice(session().gate);
        QVERIFY(waitUntil([&] { return world().stats(kGateInWorld).reboots == before + 1; }, 10000));
        // Asked "No" before: that one never reached the device.
        QCOMPARE(world().stats(kGateInWorld).reboots, before + 1);
        // It comes back by itself.
        QVERIFY(waitUntil([&] { return !back.isEmpty(); }, 30000));
    }

    void timeSync()
    {
        CRealPlayWidget page(nullptr, 0);
        const int lobbyBefore = world().stats(kLobbyInWorld).timeSets;
        const int gateBefore = world().stats(kGateInWorld).timeSets;
        page.onSynDeviceTime(session().gate);
        QVERIFY(waitUntil([&] { return world().stats(kGateInWorld).timeSets == gateBefore + 1; }, 10000));
        // By group: every device of the session.
        page.onSyncDeviceTimeByGroup(9);
        QVERIFY(waitUntil(
            [&] {
                return world().stats(kGateInWorld).timeSets == gateBefore + 2 &&
                       world().stats(kLobbyInWorld).timeSets == lobbyBefore + 1;
            },
            10000));
    }

    // Opening a channel, as a double click in the tree does, logs its start and no stop: neither in
    // an idle cell, nor while the channel waits in another window for its device to come back, nor
    // in a cell whose open still waits for its device's login.
    void openingAChannelLogsNoStop()
    {
        CRealPlayWidget page(nullptr, 64);
        // Stops of the channels opened here.
        const auto stops = [] {
            const QList<QList<int>> rows = loggedRows();
            return int(std::count_if(rows.begin(), rows.end(), [](const QList<int>& r) {
                return r.value(0) == 4 &&
                       (r.value(1) == int(session().lobby) || r.value(1) == int(session().gate));
            }));
        };
        const auto gateOnline = [] {
            Pelko_DeviceInfo d;
            std::memset(&d, 0, sizeof d);
            return Pelko_Client_GetDeviceInfo(session().gate, &d) == 1 && d.LoginHandle > 0;
        };
        // The gate plays in cell 1 and goes away: the cell waits for it.
        QVERIFY(playIn(65, session().gate, 0, 1));
        devsim::World::instance().setOnline(kGateInWorld, false);
        QVERIFY(waitUntil([&] { return !gateOnline() && windowState(65) == 0; }, 15000));
        const int stopsBefore = stops();

        page.onActiveWnd(2);
        page.onRealPlay(session().lobby, 6, 1, 0);
        QVERIFY(waitUntil([] { return windowState(66) == 1; }, 10000));
        // In a cell, an open of the gate (waiting for its login) is replaced by the lobby's. The
        // open first takes the gate's channel out of cell 1; that answer comes while the open
        // waits (the cell it left shows nothing then).
        page.onActiveWnd(3);
        page.onRealPlay(session().gate, 0, 1, 0);
        QVERIFY(waitUntil(
            [] {
                long shown = 0;
                int channel = -1;
                Pelko_Client_GetWndChannelInfo(65, &shown, &channel);
                return shown != session().gate;
            },
            10000));
        page.onActiveWnd(3);
        page.onRealPlay(session().lobby, 5, 1, 0);
        QVERIFY(waitUntil([] { return windowState(67) == 1; }, 10000));
        const QList<int> started{3, int(session().lobby), 5};
        QVERIFY(waitUntil([&] { return loggedRows().contains(started); }, 10000));

        // The library answers in order: once a sound switched on after the opens is logged, any
        // stop reported for them is in too.
        const QList<int> sound{10, int(session().lobby), 5};
        CGlobalLogic::instance()->openSound(67);
        QVERIFY(waitUntil([&] { return loggedRows().contains(sound); }, 10000));
        CGlobalLogic::instance()->closeSound(67);
        QCOMPARE(stops(), stopsBefore);

        // The cell that waits for the gate is closed before the gate comes back: once the facade
        // has handled the gate's return, nothing opens in it.
        lvtest::GuiThreadSpy status(CGlobalLogic::instance(), &CGlobalLogic::updateDeviceDisconnectStatus);
        CGlobalLogic::instance()->stopPreviewByWnd(65);
        devsim::World::instance().setOnline(kGateInWorld, true);
        QVERIFY(waitUntil(gateOnline, 30000));
        QVERIFY(waitUntil([&] { return backOnline(status, session().gate); }, 30000));
        QCOMPARE(windowState(65), 0);
    }

    // A window that waits for its device to come back and is closed meanwhile (by the window, by
    // its channel, by its device, or a window restored at start that waits for its device's first
    // login) stays closed when the device returns.
    void aClosedWaitingWindowStaysClosed_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("window") << QStringLiteral("window");
        QTest::newRow("channel") << QStringLiteral("channel");
        QTest::newRow("device") << QStringLiteral("device");
        QTest::newRow("another channel opened there, then closed") << QStringLiteral("replaced");
        QTest::newRow("restored at start") << QStringLiteral("restored");
    }

    void aClosedWaitingWindowStaysClosed()
    {
        QFETCH(QString, closing);
        CGlobalLogic* logic = CGlobalLogic::instance();
        CGlobalData* data = CGlobalData::instance();
        const long gate = session().gate;
        const auto gateOnline = [gate] {
            Pelko_DeviceInfo d;
            std::memset(&d, 0, sizeof d);
            return Pelko_Client_GetDeviceInfo(gate, &d) == 1 && d.LoginHandle > 0;
        };
        // Whether the facade notes window 65 as waiting for the gate's channel 0 (other windows
        // of the gate, such as the one the library kept for it when it was added, may wait too).
        const auto waitsIn65 = [&] {
            const QList<sMonitorInfo> waiting = data->getReconnectList() + data->getResumeList();
            return std::any_of(waiting.begin(), waiting.end(), [&](const sMonitorInfo& m) {
                return m.deviceID == int(gate) && m.channel == 0 && m.wndNo == 65;
            });
        };

        // The gate is online at the start, also after a test that stopped with it away.
        world().setOnline(kGateInWorld, true);
        QVERIFY(waitUntil(gateOnline, 30000));

        if (closing == QLatin1String("restored")) {
            // As the program's start leaves a window read from the saved layout whose device is
            // not online yet.
            world().setOnline(kGateInWorld, false);
            QVERIFY(waitUntil([&] { return !gateOnline(); }, 15000));
            data->setResumePreview(true);
            data->addResumeMonitor(gate, 0, 65, 1, false, false);
        } else {
            QVERIFY(playIn(65, gate, 0, 1));
            world().setOnline(kGateInWorld, false);
            // The facade has noted the window as waiting for the gate.
            QVERIFY(waitUntil([&] { return !gateOnline() && waitsIn65(); }, 15000));
            QCOMPARE(windowState(65), 0);
        }

        if (closing == QLatin1String("channel")) {
            logic->stopPreview(gate, 0);
        } else if (closing == QLatin1String("device")) {
            logic->stopDevice(gate);
        } else if (closing == QLatin1String("replaced")) {
            QVERIFY(playIn(65, session().lobby, 2, 1));
            logic->stopPreviewByWnd(65);
            QVERIFY(waitUntil([] { return windowState(65) == 0; }, 10000));
        } else {
            logic->stopPreviewByWnd(65);
        }

        lvtest::GuiThreadSpy status(logic, &CGlobalLogic::updateDeviceDisconnectStatus);
        world().setOnline(kGateInWorld, true);
        QVERIFY(waitUntil([&] { return backOnline(status, gate); }, 30000));
        // The facade reopens waiting windows as it handles the return, before it tells so.
        QCOMPARE(windowState(65), 0);
        const QList<sMonitorInfo> open = data->getMonitorList();
        QVERIFY(std::none_of(open.begin(), open.end(), [](const sMonitorInfo& m) { return m.wndNo == 65; }));
        QVERIFY(!waitsIn65());
    }

    // The cell's record button with no plan stored for the window: the library records a file at
    // once and logs its start; the button turns red only when the library says it records.
    void recordButtonRecordsWithoutAStoredPlan()
    {
        CRealPlayWidget page(nullptr, 64);
        QVERIFY(playIn(65, session().lobby, 4, 1));
        RecordPlanEntry none;
        QCOMPARE(Pelko_Client_GetRecordPlan(65, &none), -1);
        worldsession::setRecordDisk(true);
        // The library records into the disk's "Records" folder.
        const QString folder =
            QString::fromLocal8Bit(qgetenv("PELKO_APP_DIR")) + QStringLiteral("/records/Records");
        const QStringList before = recordedFiles(folder);
        const int startsBefore = int(loggedRows().count(QList<int>{5, int(session().lobby), 4}));
        auto* cell = qobject_cast<CMonitorWidget*>(
            page.display()->grid()->widgetByWnd(page.display()->grid()->wndAt(1)));
        QVERIFY(cell);
        QToolButton* button = cell->recordButton();
        QVERIFY(!button->isChecked());
        // The cell is the active one already, so the click activates nothing.
        page.display()->grid()->slot_setActiveWnd(page.display()->grid()->wndAt(1));
        QCOMPARE(Pelko_Client_isRecording(65), 0);

        button->click();
        // Asked: the button turns red only once the library says it records, which it may say
        // before the click's handling is over.
        QVERIFY(!button->isChecked() || Pelko_Client_isRecording(65) == 1);
        QVERIFY(waitUntil([] { return Pelko_Client_isRecording(65) == 1; }, 20000));
        QVERIFY(waitUntil([&] { return button->isChecked(); }, 5000));
        const QList<int> started{5, int(session().lobby), 4};
        QVERIFY(waitUntil([&] { return loggedRows().count(started) == startsBefore + 1; }, 10000));
        QVERIFY(waitUntil([&] { return recordedFiles(folder).size() > before.size(); }, 10000));

        button->click();
        QVERIFY(waitUntil([] { return Pelko_Client_isRecording(65) == 0; }, 20000));
        QVERIFY(waitUntil([&] { return !button->isChecked(); }, 5000));
        QVERIFY(waitUntil(
            [&] {
                return loggedRows().contains(QList<int>{6, int(session().lobby), 4});
            },
            10000));
        QCOMPARE(int(loggedRows().count(started)), startsBefore + 1);
    }

    // The cell's record button, pressed and released with the mouse: the recording starts, and
    // a second click ends it at once. The button clears only after the library closed the file
    // (it reports the end after the file is shut), well before the next pass of the record
    // plans, which comes seconds after the one that started the recording.
    void recordButtonStopsTheRecordingAtOnce()
    {
        QVERIFY(playIn(66, session().lobby, 6, 1));
        CRealPlayWidget page(nullptr, 64);
        page.resize(1100, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        worldsession::setRecordDisk(true);
        worldsession::storeAllDayPlan(66, false);
        QVERIFY(waitUntil([] { return Pelko_Client_isRecording(66) == 0; }, 10000));
        CVideoWnd* grid = page.display()->grid();
        auto* cell = qobject_cast<CMonitorWidget*>(grid->widgetByWnd(grid->wndAt(2)));
        QVERIFY(cell && cell->isPlaying());
        grid->slot_setActiveWnd(grid->wndAt(2));
        QToolButton* record = cell->recordButton();
        QVERIFY(waitUntil([&] { return record->isVisible(); }, 5000));

        QTest::mouseClick(record, Qt::LeftButton);
        QVERIFY(waitUntil([] { return Pelko_Client_isRecording(66) == 1; }, 20000));
        QVERIFY(waitUntil([&] { return record->isChecked(); }, 5000));

        QTest::mouseClick(record, Qt::LeftButton);
        // The switch is saved on a thread of its own.
        QVERIFY(waitUntil(
            [] {
                RecordPlanEntry plan;
                return Pelko_Client_GetRecordPlan(66, &plan) == 1 && plan.Enable == 0;
            },
            2500));
        QVERIFY2(waitUntil([&] { return !record->isChecked() && Pelko_Client_isRecording(66) == 0; }, 2500),
                 "the recording went on after the stop");
    }

    void recordStateReachesOnlyThisPage()
    {
        CRealPlayWidget first(nullptr, 0);
        CRealPlayWidget second(nullptr, 64);
        QVERIFY(playIn(66, session().lobby, 3, 1));
        auto recordOf = [](CRealPlayWidget& page, int cell) {
            auto* w = qobject_cast<CMonitorWidget*>(
                page.display()->grid()->widgetByWnd(page.display()->grid()->wndAt(cell)));
            return w->recordButton()->isChecked();
        };
        // The library starts recording the window by its plan, and says so.
        worldsession::setRecordDisk(true);
        worldsession::storeAllDayPlan(66, true);
        QVERIFY(waitUntil([&] { return recordOf(second, 2); }, 20000));
        for (int cell = 0; cell < 4; ++cell)
            QVERIFY(!recordOf(first, cell));
        worldsession::storeAllDayPlan(66, false);
        QVERIFY(waitUntil([&] { return !recordOf(second, 2); }, 20000));
    }

    void deviceWideOpens()
    {
        CRealPlayWidget page(nullptr, 64);
        page.setWindowMode(16);
        page.onActiveWnd(3);
        // The whole recorder from the active cell on, on the sub stream.
        page.onPlayDevice(session().lobby, 1);
        for (int c = 0; c < 8; ++c)
            QVERIFY(showsChannel(67 + c, session().lobby, c));
        QCOMPARE(streamShown(67), 1);
        QVERIFY(waitUntil([] { return world().stats(kLobbyInWorld).streams == 8; }, 10000));
        page.onStopRealPlay(session().lobby, 2);
        QVERIFY(waitUntil([] { return windowState(69) == 0; }, 10000));
        QCOMPARE(windowState(68), 1);
        page.onStopDevice(session().lobby);
        QVERIFY(waitUntil([] { return world().stats(kLobbyInWorld).streams == 0; }, 10000));

        // A group removed from the tree is gone from the library.
        CGlobalLogic* logic = CGlobalLogic::instance();
        const int group = logic->addGroup(QStringLiteral("Spare"));
        QVERIFY(group > 0);
        Pelko_DeviceGroupInfo groups[16];
        int count = 16;
        const auto hasGroup = [&] {
            count = 16;
            logic->getGroupList(groups, &count);
            for (int i = 0; i < count; ++i)
                if (groups[i].ID == group)
                    return true;
            return false;
        };
        QVERIFY(hasGroup());
        page.onRemoveGroup(group);
        QVERIFY(!hasGroup());
    }

    // Last: another user logs in, who keeps a device list of their own.
    void rebootAndTimeSyncNeedTheRight()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        const int rights = 0x7ff & ~(1 << Pelko_UserRight_DeviceConfig);
        QVERIFY(logic->addUser(QStringLiteral("no-config"), QStringLiteral("no-config-1"), rights) >= 1);
        QCOMPARE(logic->userLogin(QStringLiteral("no-config"), QStringLiteral("no-config-1"), 0, nullptr), 1);
        // The user adds the camera: managing devices is a right of theirs, configuring them is not.
        const int group = logic->addGroup(QStringLiteral("Own"));
        QVERIFY(group > 0);
        const int gate = logic->addDevice(group, 0, QStringLiteral("127.0.0.12"), 34567, QString(),
                                          QStringLiteral("admin"), QString(), QStringLiteral("Gate"), 0);
        QVERIFY(gate > 0);

        CRealPlayWidget page(nullptr, 0);
        QString asked;
        answerNextBox("Yes", &asked);
        clearToast();
        page.onRebootDevice(gate);
        QVERIFY(asked.isEmpty());
        QCOMPARE(toastText(), QStringLiteral("No Power!"));
        clearToast();
        page.onSynDeviceTime(gate);
        QCOMPARE(toastText(), QStringLiteral("No Power!"));
        page.onSyncDeviceTimeByGroup(group);
        CMessageBox::setAnswerHook(nullptr);

        QCOMPARE(logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(worldsession::kAdminPassword),
                                  0, nullptr),
                 1);
    }
};

LIVEVIEW_TEST(TestLivePage);
#include "test_live_page.moc"
