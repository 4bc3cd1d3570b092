// The desktop alarm tip stays in sight: with an alarm of the world waiting, the X server shows the
// tip at its centre, over every page of the main window, with the window at its own size,
// maximised by its caption's button, with the live video full screen (cameras playing, and the
// "Press ESC" toast over it too), with the window minimised and while another program works, on
// the bare server and under each window manager; and it covers none of the window's controls. It
// is never the window that gets the keyboard: as full screen is left with Escape, or another
// program's window goes, the main window has the keys again.
#include "gui/app/ClientSettings.h"
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "gui/widgets/CTitleBar.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/desktop/DesktopTest.h"
#include "tests/support/CoveredControls.h"
#include "tests/support/DesktopInput.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

namespace {

constexpr quint32 kEscape = 0xff1b;

enum class WindowState
{
    Normal,
    Maximised,
    FullScreenVideo,
    Minimised
};

CDesktopInfoTipWidget* tip()
{
    CFuncWidgetManager* manager = CFuncWidgetManager::existingInstance();
    return manager ? qobject_cast<CDesktopInfoTipWidget*>(manager->existingWidget(FuncWidget_DesktopTip))
                   : nullptr;
}

// The tip is what the server shows at its centre, and over no control of the window; problems
// go to *why with the place they were met.
void checkTipOver(const QWidget* window, const QString& where, QString* why)
{
    CDesktopInfoTipWidget* t = tip();
    QString seen;
    if (!seenInFront(t, &seen))
        *why += where + QStringLiteral(": ") + seen;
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

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        QVERIFY(tip() && tip()->isVisible());
        setMotionDetect(true);
        m_lobby = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        QVERIFY(m_lobby > 0);
        // An alarm of the recorder waits unprocessed. The recorder reports alarms once it has
        // taken the program's subscription, a moment after its login: raised until one counts.
        const int before = tip()->infoLabel()->text().toInt();
        devsim::World& world = devsim::World::instance();
        bool counted = false;
        for (int attempt = 0; attempt < 20 && !counted; ++attempt) {
            world.raiseAlarm(world.findDevice("127.0.0.11"), 1, devsim::AlarmKind::Motion, 0);
            counted = waitRunningEvents([&] { return tip()->infoLabel()->text().toInt() > before; }, 1000);
        }
        QVERIFY(counted);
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
    }
    void theCountIsSeenOverEveryPage()
    {
        QFETCH(int, state);
        QVERIFY(setMaximised(WindowState(state) == WindowState::Maximised));
        QString problems;
        if (WindowState(state) == WindowState::Minimised) {
            // The tip stays on the desktop while the window is away; the tray brings it back.
            click(m_window->tabBar()->minButton());
            QVERIFY(waitRunningEvents([&] { return m_window->isMinimized(); }, kWaitMs));
            QString seen;
            if (!seenInFront(tip(), &seen))
                problems += QStringLiteral("the window minimised: ") + seen;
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
            click(live->toolBar()->functionButton(0));
            CVideoWnd* grid = live->display()->grid();
            // The toast that tells how to leave is seen over the full-screen video while it shows.
            FancyMessageBox* toast = FancyMessageBox::instance();
            QPoint toastAt;
            const bool toastSeen = waitRunningEvents(
                [&] {
                    toastAt = onScreen(toast).center();
                    return grid->window() != m_window && grid->window()->isFullScreen() &&
                           toast->isVisible() && toast->text().contains(QLatin1String("ESC")) &&
                           pelko::test::windowSeenAt(toastAt) == xid(toast);
                },
                kWaitMs);
            if (!toastSeen)
                problems +=
                    QStringLiteral("full screen video: the toast \"%1\" (%2) is not seen at %3,%4, the "
                                   "screen shows %5 there. ")
                        .arg(toast->text(),
                             toast->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                        .arg(toastAt.x())
                        .arg(toastAt.y())
                        .arg(windowText(pelko::test::windowSeenAt(toastAt)));
            QVERIFY(waitRunningEvents(
                [&] { return grid->window() != m_window && grid->window()->isFullScreen(); }, kWaitMs));
            QString keys;
            QVERIFY2(takesTheKeys(grid, &keys), qPrintable(keys));
            checkTipOver(grid->window(), QStringLiteral("full screen video"), &problems);
            pelko::test::typeKey(kEscape);
            QVERIFY(waitRunningEvents([&] { return grid->window() == m_window; }, kWaitMs));
            // The keyboard is back in the main window, not left to nobody.
            QString back;
            if (!takesTheKeys(m_window, &back))
                problems += QStringLiteral("full screen left with Escape: ") + back;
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
        QToolButton* colour = nullptr;
        QVERIFY(waitRunningEvents(
            [&] {
                colour = cell->hasStripWidgets() ? cell->colorButton() : nullptr;
                return colour && colour->isVisible();
            },
            kWaitMs));
        click(colour);
        CColorControlWidget* panel = grid->colorPanel();
        QVERIFY(waitRunningEvents([&] { return panel->isVisible(); }, kWaitMs));
        auto* title = panel->findChild<CDialogTitle*>();
        QVERIFY(title);
        // Pressed once the server shows it where the program believes it is.
        QVERIFY(pelko::test::clickOnScreen(title, QPoint(20, title->height() / 2)));
        QString keys;
        QVERIFY2(takesTheKeys(panel, &keys), qPrintable(keys));
        QVERIFY(pelko::test::clickOnScreen(title->closeButton()));
        QVERIFY(waitRunningEvents([&] { return !panel->isVisible(); }, kWaitMs));
        QString back;
        const bool taken = takesTheKeys(m_window, &back);
        logic->stopDevice(m_lobby);
        QVERIFY2(taken, qPrintable(QStringLiteral("the colour panel closed: ") + back));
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
