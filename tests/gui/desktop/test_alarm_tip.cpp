// The desktop alarm tip stays in sight: with an alarm of the world waiting, the X server shows the
// tip at its centre, over every page of the main window, with the window at its own size,
// maximised by its caption's button, with the live video full screen and with the window
// minimised, on the bare server and under the window manager; and it covers none of the window's
// controls.
#include "gui/app/ClientSettings.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/desktop/DesktopTest.h"
#include "tests/support/CoveredControls.h"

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
    const QStringList covered = pelko::test::controlsUnder(window, t->frameGeometry());
    if (!covered.isEmpty())
        *why += where + QStringLiteral(": the tip covers ") + covered.join(QStringLiteral(", ")) +
                QStringLiteral(". ");
}

} // namespace

class TestAlarmCountInSight : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;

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
        QVERIFY(onlineDevice("127.0.0.11", QStringLiteral("Lobby")) > 0);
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
            click(live->toolBar()->functionButton(0));
            CVideoWnd* grid = live->display()->grid();
            QVERIFY(waitRunningEvents(
                [&] { return grid->window() != m_window && grid->window()->isFullScreen(); }, kWaitMs));
            QString keys;
            QVERIFY2(takesTheKeys(grid, &keys), qPrintable(keys));
            checkTipOver(grid, QStringLiteral("full screen video"), &problems);
            pelko::test::typeKey(kEscape);
            QVERIFY(waitRunningEvents([&] { return grid->window() == m_window; }, kWaitMs));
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
};

DESKTOP_TEST(TestAlarmCountInSight);
#include "test_alarm_tip.moc"
