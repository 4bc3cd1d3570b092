// The desktop alarm tip stays in sight: with an alarm of the world waiting, the screen shows the
// count as the tip paints it, over every page of the main window, with the window at its own size,
// maximised by its caption's button, with the live video full screen (cameras playing, alarms
// coming in, and the "Press ESC" toast over it too, whole from the moment it is mapped, each time
// full screen is entered), with the window minimised, the colour panel active and while another
// program works, on the bare server and under each window manager (a compositing one among them),
// as a window of its own that every manager keeps mapped, above, opaque and out of the taskbar and
// the pager; and it covers none of the window's controls. It is never the window that gets the
// keyboard: as full screen is left with Escape, or another program's window goes, the main window
// has the keys again.
#include "gui/app/ClientSettings.h"
#include "gui/app/ModelManager.h"
#include "gui/devices/CAddGroupDlg.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/liveview/CAddViewProjectDlg.h"
#include "gui/liveview/CCaptureDialog.h"
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/playback/CPlaybackRecordList.h"
#include "gui/playback/CPlaybackSearch.h"
#include "gui/playback/CPlaybackWidget.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/CTitleBar.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/desktop/DesktopTest.h"
#include "tests/support/CoveredControls.h"
#include "tests/support/DesktopInput.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegion>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

namespace {

constexpr quint32 kEscape = 0xff1b;

enum class WindowState
{
    Normal,
    Maximised,
    FullScreenVideo,
    Minimised,
    MinimisedFromMaximised
};

CDesktopInfoTipWidget* tip()
{
    CFuncWidgetManager* manager = CFuncWidgetManager::existingInstance();
    return manager ? qobject_cast<CDesktopInfoTipWidget*>(manager->existingWidget(FuncWidget_DesktopTip))
                   : nullptr;
}

// How far the screen is from what a widget paints, where the widget is (within its window's
// outline: a rounded window's corners show what lies beneath): the mean difference per colour, 0 when
// the screen shows the widget's pixels; -1 when the widget is not on the screen.
double screenDifference(QWidget* w)
{
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect at(w->mapToGlobal(QPoint(0, 0)), own.size());
    const pelko::test::ScreenPixels screen = pelko::test::grabScreen();
    if (screen.width == 0 || own.isNull() || !QRect(0, 0, screen.width, screen.height).contains(at))
        return -1;
    const QRegion outline = w->window()->mask();
    qint64 sum = 0;
    qint64 pixels = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            if (!outline.isEmpty() && !outline.contains(w->mapTo(w->window(), QPoint(x, y))))
                continue;
            ++pixels;
            const QRgb a = own.pixel(x, y);
            const quint32 b = screen.at(at.x() + x, at.y() + y);
            sum += qAbs(qRed(a) - int((b >> 16) & 0xff)) + qAbs(qGreen(a) - int((b >> 8) & 0xff)) +
                   qAbs(qBlue(a) - int(b & 0xff));
        }
    return pixels == 0 ? -1 : double(sum) / (3.0 * double(pixels));
}

// The screen shows what the widget paints (waited for); otherwise says how far it is from it.
bool screenShows(QWidget* w, const std::function<bool()>& meanwhile, double* difference)
{
    return waitRunningEvents(
        [&] {
            if (!meanwhile())
                return false;
            *difference = screenDifference(w);
            return *difference >= 0 && *difference < 2.0;
        },
        kWaitMs);
}

// The window the server shows at a point, and whether it draws the tip's picture there.
QString seenAt(QPoint global)
{
    const quint32 top = pelko::test::windowSeenAt(global);
    QString text = windowText(top);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->internalWinId() || quint32(w->winId()) != top)
            continue;
        const QList<QWidget*> pictures = w->findChildren<QWidget*>(QStringLiteral("FloatingWindowPicture"));
        const bool drawn = std::any_of(pictures.begin(), pictures.end(), [&](const QWidget* p) {
            return p->isVisible() && onScreen(p).contains(global);
        });
        text += drawn ? QStringLiteral(", which draws a floating window's picture")
                      : QStringLiteral(", with no picture of a floating window");
    }
    return text;
}

// The screen shows the count as the tip paints it, whatever lies beneath it and whatever the
// manager stacks over it (the compositing manager blends nothing of the video into it, nor what a
// message box's backdrop covered as it opened); otherwise says how far the screen is from it and
// what the server shows there.
void checkCountSeen(const QString& where, QString* why)
{
    QLabel* count = tip()->infoLabel();
    double difference = -1;
    if (!screenShows(
            count, [] { return true; }, &difference))
        *why += where + QStringLiteral(": the screen does not show the count %1 as the tip paints it (a mean "
                                       "difference of %2 per colour; the server shows %3 there). ")
                            .arg(count->text())
                            .arg(difference, 0, 'f', 1)
                            .arg(seenAt(onScreen(count).center()));
}

// Picks an item of the menu that a right press at a point of the screen opens: the menu runs its
// own loop, so its item is pressed from inside it. False when the menu or the item never came.
bool pickFromMenu(QPoint global, const QString& item)
{
    auto pick =
        std::make_shared<WhenShown>([] { return QApplication::activePopupWidget(); },
                                    [item](QWidget* popup) {
                                        auto* menu = qobject_cast<QMenu*>(popup);
                                        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
                                            if (action->text() == item)
                                                click(menu, menu->actionGeometry(action).center());
                                        }
                                        waitRunningEvents([popup] { return !popup->isVisible(); }, kWaitMs);
                                    });
    pelko::test::pressAndRelease(global, 3);
    waitRunningEvents([pick] { return pick->done(); }, kWaitMs);
    return pick->done();
}

// The unprocessed count the tip shows, as the alarm list's model tells it.
void tellCount(int unprocessed)
{
    emit CModelManager::instance()->updateUnprocessedAlarmNum(unprocessed, unprocessed);
}

// The screen shows the tip's count, and the tip is over no control of the window; problems go to
// *why with the place they were met.
void checkTipOver(const QWidget* window, const QString& where, QString* why)
{
    CDesktopInfoTipWidget* t = tip();
    // The tip may move off the controls of a window that comes up full screen: its place is waited
    // for.
    QStringList covered;
    waitRunningEvents(
        [&] {
            covered = pelko::test::controlsUnder(window, t->frameGeometry());
            return covered.isEmpty();
        },
        kWaitMs);
    if (!covered.isEmpty())
        *why += where + QStringLiteral(": the tip covers ") + covered.join(QStringLiteral(", ")) +
                QStringLiteral(". ");
    checkCountSeen(where, why);
}

// What the window managers act on, as the server holds it: the tip is a window of its own, not of
// the main window's group (no transient parent, its own group and client leader; kwin hides and
// iconifies a group's utility windows while its leader is not active, and those of a minimised
// window), a notification or utility window, above the others, out of the taskbar and the pager,
// never modal nor asking for attention, opaque; and the manager keeps it mapped, viewable and in
// the normal state. What is wrong goes to *why with the place it was met.
void checkTipStandsAlone(const QWidget* window, const QString& where, QString* why)
{
    using namespace pelko::test;
    const quint32 id = xid(tip());
    const quint32 main = xid(window);
    QStringList wrong;
    // The manager's answer to a change of the program's windows comes a moment later.
    waitRunningEvents(
        [&] {
            const std::vector<quint32> state = property32(id, "WM_STATE");
            return isViewable(id) && (!windowManagerRuns() || (!state.empty() && state.front() == 1));
        },
        kWaitMs);
    // A bare server keeps no WM_STATE: the manager writes it.
    const std::vector<quint32> wmState = property32(id, "WM_STATE");
    if (!isViewable(id) || (windowManagerRuns() && (wmState.empty() || wmState.front() != 1)))
        wrong << QStringLiteral("not mapped in the normal state (%1)").arg(describeWindow(id));
    if (const std::vector<quint32> owner = property32(id, "WM_TRANSIENT_FOR"); !owner.empty())
        wrong << QStringLiteral("transient for %1").arg(windowText(owner.front()));
    const auto groupOf = [](quint32 w) {
        const std::vector<quint32> hints = property32(w, "WM_HINTS");
        return hints.size() >= 9 && (hints[0] & (1u << 6)) ? hints[8] : 0u;
    };
    if (groupOf(id) == 0 || groupOf(id) == groupOf(main) || groupOf(id) == main)
        wrong << QStringLiteral("in the group %1, the main window's %2")
                     .arg(groupOf(id), 0, 16)
                     .arg(groupOf(main), 0, 16);
    const std::vector<quint32> leader = property32(id, "WM_CLIENT_LEADER");
    const std::vector<quint32> mainLeader = property32(main, "WM_CLIENT_LEADER");
    if (!leader.empty() && !mainLeader.empty() && leader.front() == mainLeader.front())
        wrong << QStringLiteral("the main window's client leader %1").arg(leader.front(), 0, 16);
    const std::vector<quint32> types = property32(id, "_NET_WM_WINDOW_TYPE");
    if (types.empty() || (types.front() != atomNamed("_NET_WM_WINDOW_TYPE_NOTIFICATION") &&
                          types.front() != atomNamed("_NET_WM_WINDOW_TYPE_UTILITY")))
        wrong << QStringLiteral("not a notification nor a utility window");
    const std::vector<quint32> states = property32(id, "_NET_WM_STATE");
    const auto has = [&](const char* name) {
        return std::find(states.begin(), states.end(), atomNamed(name)) != states.end();
    };
    for (const char* wanted :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        if (!has(wanted))
            wrong << QStringLiteral("without %1").arg(QLatin1String(wanted));
    for (const char* unwanted :
         {"_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MODAL", "_NET_WM_STATE_DEMANDS_ATTENTION"})
        if (has(unwanted))
            wrong << QStringLiteral("with %1").arg(QLatin1String(unwanted));
    if (const std::vector<quint32> opacity = property32(id, "_NET_WM_WINDOW_OPACITY");
        !opacity.empty() && opacity.front() != 0xffffffffu)
        wrong << QStringLiteral("see-through (opacity %1 of %2)").arg(opacity.front()).arg(0xffffffffu);
    if (!wrong.isEmpty())
        *why +=
            where + QStringLiteral(": the tip is ") + wrong.join(QStringLiteral(", ")) + QStringLiteral(". ");
}

} // namespace

class TestAlarmCountInSight : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    long m_lobby = 0;

    // Puts the window at its own size or maximised, through its caption's button, really
    // pressed.
    bool setMaximised(bool maximised)
    {
        CMainTabBar* caption = m_window->tabBar();
        if (caption->isMaximized() != maximised)
            click(caption->maxButton());
        const QRect free = m_window->screen()->availableGeometry();
        return waitRunningEvents(
            [&] {
                const QRect on = onScreen(m_window);
                return caption->isMaximized() == maximised && (on == free) == maximised &&
                       pelko::test::screenGeometry(xid(m_window)) == on;
            },
            kWaitMs);
    }

    // One more alarm of the recorder waits unprocessed; true once the tip counts it. The recorder
    // reports alarms once it has taken the program's subscription, a moment after its login: raised
    // until one counts.
    bool alarmCounted()
    {
        const int before = tip()->infoLabel()->text().toInt();
        devsim::World& world = devsim::World::instance();
        for (int attempt = 0; attempt < 20; ++attempt) {
            world.raiseAlarm(world.findDevice("127.0.0.11"), 1, devsim::AlarmKind::Motion, 0);
            if (waitRunningEvents([&] { return tip()->infoLabel()->text().toInt() > before; }, 1000))
                return true;
        }
        return false;
    }

    // The toast that tells how to leave full screen is on the screen as it paints itself: mapped
    // whole (no fade-in that a compositing manager shows as nothing at first), and its pixels, not
    // what lies under it, on the screen while it shows, at its own opacity on the server (a
    // manager that gives it another as it maps it, JWM, has it taken back).
    void checkHintSeen(const QWidget* grid, const QString& where, QString* why)
    {
        FancyMessageBox* toast = FancyMessageBox::instance();
        double opacityAtMap = -1;
        const auto hintUp = [&] {
            const bool up = toast->isVisible() && toast->text().contains(QLatin1String("ESC"));
            if (opacityAtMap < 0 && up && pelko::test::isViewable(xid(toast)))
                opacityAtMap = toast->windowOpacity();
            return up && grid->window()->isFullScreen();
        };
        double difference = -1;
        const bool seen = screenShows(toast, hintUp, &difference);
        std::vector<quint32> opacity;
        waitRunningEvents(
            [&] {
                opacity = pelko::test::property32(xid(toast), "_NET_WM_WINDOW_OPACITY");
                return opacity.empty() || opacity.front() == 0xffffffffu;
            },
            kWaitMs);
        if (opacityAtMap >= 0 && opacityAtMap < 1.0)
            *why +=
                where + QStringLiteral(": the toast was mapped see-through (opacity %1). ").arg(opacityAtMap);
        if (!opacity.empty() && opacity.front() != 0xffffffffu)
            *why += where + QStringLiteral(": the toast is see-through on the server (opacity %1 of %2). ")
                                .arg(opacity.front())
                                .arg(0xffffffffu);
        if (!seen)
            *why +=
                where + QStringLiteral(": the screen does not show the toast \"%1\" (%2, %3) as it paints "
                                       "itself (a mean difference of %4 per colour). ")
                            .arg(toast->text(),
                                 toast->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                                 pelko::test::describeWindow(xid(toast)))
                            .arg(difference, 0, 'f', 1);
    }

    static constexpr int kToastMs = 3000;
    static constexpr int kLongToastMs = 60000;

    // The live page with the recorder's first camera playing in its first window; null when it
    // does not play.
    CRealPlayWidget* livePagePlaying()
    {
        auto* live = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        CGlobalLogic* logic = CGlobalLogic::instance();
        if (!live || logic->playDevice(m_lobby, 0, 0, 1, 4) != 1 ||
            !waitRunningEvents([&] { return logic->isWindowPlaying(0) > 0; }, kWaitMs * 2))
            return nullptr;
        return live;
    }

    // Opens one kind of dialog as a user does, with real presses; false when a step did not come
    // about. Each kind is found shown by find(kind).
    enum DialogKind
    {
        CaptureDialog,
        AddGroupDialog,
        AddViewDialog,
        TimeDownloadDialog
    };
    bool openDialog(int kind)
    {
        switch (DialogKind(kind)) {
        case CaptureDialog: {
            // A snapshot of a playing window: the picture taken is shown in the capture dialog.
            CRealPlayWidget* live = livePagePlaying();
            auto* cell = live ? qobject_cast<CMonitorWidget*>(cellOf(live, 0)) : nullptr;
            if (!cell ||
                !waitRunningEvents(
                    [&] { return cell->hasStripWidgets() && cell->snapshotButton()->isVisible(); }, kWaitMs))
                return false;
            click(cell->snapshotButton());
            return true;
        }
        case AddGroupDialog: {
            auto* page = qobject_cast<CDeviceManagerWidget*>(openPage(m_window, FuncWidget_DeviceManager));
            if (!page)
                return false;
            click(page->addGroupButton());
            return true;
        }
        case AddViewDialog: {
            auto* page = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
            if (!page || !page->toolBar()->functionButton(1))
                return false;
            click(page->toolBar()->functionButton(1));
            return true;
        }
        case TimeDownloadDialog: {
            // A recording of the camera "Gate", searched on the playback page; its row's
            // time-download button. A camera of one channel is checked by its own row.
            const long gate = onlineDevice("127.0.0.12", QStringLiteral("Gate"));
            devsim::World& world = devsim::World::instance();
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            devsim::Recording recording;
            recording.begin = now - 1800;
            recording.end = now - 1200;
            world.addRecording(world.findDevice("127.0.0.12"), recording);
            auto* page = qobject_cast<CPlaybackWidget*>(openPage(m_window, FuncWidget_Playback));
            QStandardItemModel* tree = CModelManager::instance()->getModel(MODEL_CHECK_TREE);
            const QModelIndex row = tree && gate > 0 ? deviceTreeRow(tree, gate) : QModelIndex();
            if (!page || !row.isValid())
                return false;
            tree->itemFromIndex(row)->setCheckState(Qt::Checked);
            page->searchTabs()->setCurrentIndex(1);
            page->deviceSearch()->beginEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(now - 3600));
            page->deviceSearch()->endEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(now));
            page->deviceSearch()->searchButton()->click();
            CPlaybackRecordList* list = page->recordList();
            if (!waitRunningEvents(
                    [&] { return list->model()->rowCount() > 0 && list->timeButton(0) && list->isVisible(); },
                    kWaitMs))
                return false;
            list->tableView()->scrollToTop();
            waitRunningEvents([&] { return list->timeButton(0)->isVisible(); }, kWaitMs);
            click(list->timeButton(0));
            return true;
        }
        }
        return false;
    }
    static QWidget* shownDialog(int kind)
    {
        switch (DialogKind(kind)) {
        case CaptureDialog:
            return shown<CCaptureDialog>();
        case AddGroupDialog:
            return shown<CAddGroupDlg>();
        case AddViewDialog:
            return shown<CAddViewProjectDlg>();
        case TimeDownloadDialog:
            return shown<CDownloadByTimeDialog>();
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        QVERIFY(tip() && tip()->isVisible());
        setMotionDetect(true);
        m_lobby = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        QVERIFY(m_lobby > 0);
        // An alarm of the recorder waits unprocessed.
        QVERIFY(alarmCounted());
    }
    void cleanupTestCase()
    {
        if (m_window)
            setMaximised(false);
    }

    void theCountIsSeenOverEveryPage_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("the window at its own size") << int(WindowState::Normal);
        QTest::newRow("the window maximised by its caption's button") << int(WindowState::Maximised);
        QTest::newRow("the live video full screen") << int(WindowState::FullScreenVideo);
        QTest::newRow("the window minimised by its caption's button") << int(WindowState::Minimised);
        QTest::newRow("the window minimised by its caption's button from maximised")
            << int(WindowState::MinimisedFromMaximised);
    }
    void theCountIsSeenOverEveryPage()
    {
        QFETCH(int, state);
        QVERIFY(setMaximised(WindowState(state) == WindowState::Maximised ||
                             WindowState(state) == WindowState::MinimisedFromMaximised));
        QString problems;
        if (WindowState(state) == WindowState::Minimised ||
            WindowState(state) == WindowState::MinimisedFromMaximised) {
            // The tip stays on the desktop while the window is away; the tray brings it back.
            click(m_window->tabBar()->minButton());
            QVERIFY(waitRunningEvents([&] { return m_window->isMinimized(); }, kWaitMs));
            QString seen;
            if (!seenInFront(tip(), &seen))
                problems += QStringLiteral("the window minimised: ") + seen;
            checkTipStandsAlone(m_window, QStringLiteral("the window minimised"), &problems);
            checkCountSeen(QStringLiteral("the window minimised"), &problems);
            m_window->OnSystemTrayClicked(QSystemTrayIcon::Trigger);
            QVERIFY(waitRunningEvents([&] { return !m_window->isMinimized() && m_window->isVisible(); },
                                      kWaitMs));
        } else if (WindowState(state) == WindowState::FullScreenVideo) {
            auto* live = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
            QVERIFY(live);
            // The recorder's cameras play in the grid's first windows.
            CGlobalLogic* logic = CGlobalLogic::instance();
            QCOMPARE(logic->playDevice(m_lobby, 0, 0, 1, 4), 1);
            QVERIFY(waitRunningEvents(
                [&] { return logic->isWindowPlaying(0) > 0 && logic->isWindowPlaying(1) > 0; }, kWaitMs * 2));
            CVideoWnd* grid = live->display()->grid();
            // Each time full screen is entered, not only the first time of the run, the screen shows
            // the "Press ESC" toast as the toast paints it, and the count, also one that grows meanwhile.
            for (int round = 1; round <= 3; ++round) {
                const QString where = QStringLiteral("full screen video, time %1").arg(round);
                // The toast shows longer than its 3 s here, so that a busy machine reads the screen
                // in its time.
                FancyMessageBox::instance()->fadeAnimation()->setDuration(kLongToastMs);
                click(live->toolBar()->functionButton(0));
                QVERIFY(waitRunningEvents(
                    [&] { return grid->window() != m_window && grid->window()->isFullScreen(); }, kWaitMs));
                checkHintSeen(grid, where, &problems);
                QString keys;
                QVERIFY2(takesTheKeys(grid, &keys), qPrintable(keys));
                checkTipOver(grid->window(), where, &problems);
                QVERIFY(alarmCounted());
                checkCountSeen(where + QStringLiteral(" after an alarm"), &problems);
                // The toast fades out and hides as it does after its 3 s.
                FancyMessageBox* toast = FancyMessageBox::instance();
                toast->fadeAnimation()->setDuration(kToastMs);
                QVERIFY(waitRunningEvents([&] { return !toast->isVisible(); }, kWaitMs));
                pelko::test::typeKey(kEscape);
                QVERIFY(waitRunningEvents([&] { return grid->window() == m_window; }, kWaitMs));
                // The keyboard is back in the main window, not left to nobody.
                QString back;
                if (!takesTheKeys(m_window, &back))
                    problems += where + QStringLiteral(", left with Escape: ") + back;
            }
            logic->stopDevice(m_lobby);
        } else {
            for (int id : {FuncWidget_Playback, FuncWidget_DeviceManager, FuncWidget_Monitor1, FuncWidget_Log,
                           FuncWidget_AlarmInfo}) {
                QVERIFY(openPage(m_window, id));
                checkTipOver(m_window, QStringLiteral("page %1").arg(id), &problems);
            }
            QVERIFY(goHome(m_window));
            checkTipOver(m_window, QStringLiteral("the home page"), &problems);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The main window maximised by its caption's button, each kind of dialog of the program
    // opened from it with real presses: the count is on the screen as the tip paints it while the
    // dialog is open, also once it has grown (a manager that keeps the maximised window and its
    // dialog over "always on top" windows, openbox, stacked the tip under them).
    void theCountIsSeenWithADialogOpen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("capture") << int(CaptureDialog);
        QTest::newRow("add group") << int(AddGroupDialog);
        QTest::newRow("add view") << int(AddViewDialog);
        QTest::newRow("time download") << int(TimeDownloadDialog);
    }
    void theCountIsSeenWithADialogOpen()
    {
        QFETCH(int, kind);
        // Maximised anew by the button: a window brought back from the tray after it was
        // minimised maximised may not fill the screen under every manager (marco), nor come back
        // to its own size at once.
        setMaximised(false);
        QVERIFY(setMaximised(true));
        QString problems;
        WhenShown check([kind] { return shownDialog(kind); },
                        [&](QWidget* dialog) {
                            QString unused;
                            seenInFront(dialog, &unused);
                            checkCountSeen(QStringLiteral("the dialog open"), &problems);
                            if (!alarmCounted())
                                problems += QStringLiteral("No new alarm was counted. ");
                            checkCountSeen(QStringLiteral("the dialog open, after an alarm"), &problems);
                            static_cast<QDialog*>(dialog)->reject();
                        });
        const bool opened = openDialog(kind);
        const bool done = opened && waitRunningEvents([&] { return check.done(); }, kWaitMs * 2);
        CGlobalLogic::instance()->stopDevice(m_lobby);
        QVERIFY2(opened, "a step before the dialog did not come about");
        QVERIFY2(done, "the dialog never came up");
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // A message box open over the window (the tree's Reboot Device question), at its own size and
    // maximised: as the count changes from 12 to 0 to 15, the screen shows only the figure the
    // tip paints, never one over an older one (a compositing manager blended the box's backdrop,
    // holding the figure of the moment it opened, over the live count).
    void theCountReadsTrueUnderAMessageBox_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("the window at its own size") << false;
        QTest::newRow("the window maximised by its caption's button") << true;
    }
    void theCountReadsTrueUnderAMessageBox()
    {
        QFETCH(bool, maximised);
        QVERIFY(setMaximised(maximised));
        const int counted = tip()->infoLabel()->text().toInt();
        auto* live = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        QVERIFY(live);
        tellCount(12);
        QTreeView* view = live->findChild<CDeviceTreeView*>();
        QVERIFY(view);
        const QModelIndex row = deviceTreeRow(view->model(), m_lobby);
        QVERIFY(row.isValid());
        view->expand(row.parent());
        view->scrollTo(row);
        QString problems;
        WhenShown check([] { return static_cast<QWidget*>(shown<CMessageBox>()); },
                        [&](QWidget* box) {
                            QString unused;
                            seenInFront(static_cast<CMessageBox*>(box)->boxFrame(), &unused);
                            for (int figure : {12, 0, 15}) {
                                tellCount(figure);
                                checkCountSeen(
                                    QStringLiteral("the message box open, the count %1").arg(figure),
                                    &problems);
                            }
                            static_cast<QDialog*>(box)->reject();
                        });
        const bool picked = pickFromMenu(view->viewport()->mapToGlobal(view->visualRect(row).center()),
                                         QStringLiteral("Reboot Device"));
        const bool done = picked && waitRunningEvents([&] { return check.done(); }, kWaitMs * 2);
        tellCount(counted);
        QVERIFY2(picked, "the tree's menu did not offer Reboot Device");
        QVERIFY2(done, "the question never came up");
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // A toast raised from a dialog (Add View's "Input view name!" for an empty name, the window at
    // its own size and maximised) is on the screen as it paints itself, over the dialog that
    // raised it (a compositing manager that keeps a maximised window and its dialog over "always on
    // top" windows, marco, stacked it under them).
    void aToastFromADialogIsSeen_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("the window at its own size") << false;
        QTest::newRow("the window maximised by its caption's button") << true;
    }
    void aToastFromADialogIsSeen()
    {
        QFETCH(bool, maximised);
        QVERIFY(setMaximised(maximised));
        FancyMessageBox* toast = FancyMessageBox::instance();
        QString problems;
        WhenShown check(
            [] { return static_cast<QWidget*>(shown<CAddViewProjectDlg>()); },
            [&](QWidget* w) {
                auto* dialog = static_cast<CAddViewProjectDlg*>(w);
                // Long enough for a busy machine to read the screen in its time.
                toast->fadeAnimation()->setDuration(kLongToastMs);
                dialog->nameEdit()->clear();
                QString unused;
                seenInFront(dialog, &unused);
                click(dialog->saveButton());
                double difference = -1;
                const auto up = [&] {
                    return toast->isVisible() && toast->text() == QLatin1String("Input view name!");
                };
                if (!screenShows(toast, up, &difference))
                    problems += QStringLiteral("The screen does not show the toast \"%1\" (%2) as it "
                                               "paints itself (a mean difference of %3 per colour; the "
                                               "server shows %4 there). ")
                                    .arg(toast->text(), pelko::test::describeWindow(xid(toast)))
                                    .arg(difference, 0, 'f', 1)
                                    .arg(seenAt(onScreen(toast).center()));
                toast->fadeAnimation()->setDuration(kToastMs);
                toast->dismiss();
                dialog->reject();
            });
        QVERIFY(openDialog(AddViewDialog));
        QVERIFY2(waitRunningEvents([&] { return check.done(); }, kWaitMs * 2), "the dialog never came up");
        toast->fadeAnimation()->setDuration(kToastMs);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The main window maximised and active: a real double click where the screen shows the count
    // (the tip itself, or the tip's picture that the window draws) opens the alarm list page, as a
    // double click on the tip does.
    void aDoubleClickOnTheCountOpensAlarmInfo()
    {
        QVERIFY(setMaximised(true));
        QVERIFY(goHome(m_window));
        m_window->activateWindow();
        QString keys;
        QVERIFY2(takesTheKeys(m_window, &keys), qPrintable(keys));
        QString seen;
        checkCountSeen(QStringLiteral("the window maximised"), &seen);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        const QPoint at = onScreen(tip()->infoLabel()).center();
        const QString where = seenAt(at);
        pelko::test::doubleClick(at);
        QWidget* alarms = nullptr;
        const bool opened = waitRunningEvents(
            [&] {
                alarms = CFuncWidgetManager::instance()->existingWidget(FuncWidget_AlarmInfo);
                return alarms && m_window->currentPage() == alarms && alarms->isVisible();
            },
            kWaitMs);
        QVERIFY2(opened,
                 qPrintable(QStringLiteral("the double click on %1 did not open the alarm list").arg(where)));
        QVERIFY(goHome(m_window));
    }

    // The colour panel of a playing video window, a window of its own, clicked and so active, then
    // closed with its ×: the keyboard comes back to the main window.
    void theKeysComeBackAsTheColourPanelCloses()
    {
        QVERIFY(setMaximised(false));
        auto* live = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        QVERIFY(live);
        CGlobalLogic* logic = CGlobalLogic::instance();
        QCOMPARE(logic->playDevice(m_lobby, 0, 0, 1, 4), 1);
        QVERIFY(waitRunningEvents([&] { return logic->isWindowPlaying(0) > 0; }, kWaitMs * 2));
        CVideoWnd* grid = live->display()->grid();
        auto* cell = qobject_cast<CMonitorWidget*>(grid->widgetByWnd(grid->wndAt(0)));
        QVERIFY(cell);
        QToolButton* colour = shownColourButton(cell);
        QVERIFY(colour);
        click(colour);
        CColorControlWidget* panel = grid->colorPanel();
        QVERIFY(waitRunningEvents([&] { return panel->isVisible(); }, kWaitMs));
        auto* title = panel->findChild<CDialogTitle*>();
        QVERIFY(title);
        // Pressed once the server shows it where the program believes it is.
        QVERIFY(pelko::test::clickOnScreen(title, QPoint(20, title->height() / 2)));
        QString keys;
        QVERIFY2(takesTheKeys(panel, &keys), qPrintable(keys));
        QString problems;
        checkTipStandsAlone(m_window, QStringLiteral("the colour panel active"), &problems);
        QVERIFY(pelko::test::clickOnScreen(title->closeButton()));
        QVERIFY(waitRunningEvents([&] { return !panel->isVisible(); }, kWaitMs));
        QString back;
        const bool taken = takesTheKeys(m_window, &back);
        logic->stopDevice(m_lobby);
        QVERIFY2(taken, qPrintable(QStringLiteral("the colour panel closed: ") + back));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // Another program's window, clicked and so active, then closed: the tip stays in sight the
    // while, and the keyboard comes back to the main window.
    void theCountIsSeenWhileAnotherProgramWorks()
    {
        QVERIFY(setMaximised(false));
        QVERIFY(goHome(m_window));
        m_window->activateWindow();
        QString keys;
        QVERIFY2(takesTheKeys(m_window, &keys), qPrintable(keys));
        // Over the bottom left of the screen, clear of the tip at the top right.
        const QRect screen = m_window->screen()->geometry();
        const QRect place(screen.left() + 40, screen.bottom() - 340, 480, 300);
        QVERIFY(!place.intersects(tip()->frameGeometry()));
        const quint32 other = pelko::test::openOtherProgramWindow(place);
        QVERIFY(
            waitRunningEvents([&] { return pelko::test::windowSeenAt(place.center()) == other; }, kWaitMs));
        pelko::test::pressAndRelease(place.center());
        const bool active = waitRunningEvents([&] { return pelko::test::activeWindow() == other; }, kWaitMs);
        QString problems;
        QString seen;
        if (!seenInFront(tip(), &seen))
            problems += QStringLiteral("another program active: ") + seen;
        checkTipStandsAlone(m_window, QStringLiteral("another program active"), &problems);
        pelko::test::closeOtherProgramWindow(other);
        QVERIFY2(active || !pelko::test::windowManagerRuns(),
                 "the other program's window never became active");
        QString back;
        if (!takesTheKeys(m_window, &back))
            problems += QStringLiteral("the other program's window closed: ") + back;
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

DESKTOP_TEST(TestAlarmCountInSight);
#include "test_alarm_tip.moc"
