// Live video as the X server shows it in the real program: the grid's full screen, entered with
// the tool bar's button and left with Escape again and again, a device restarted under its
// playing cells, and windows opened while their page is hidden, read from the screen's pixels once
// the page shows.
#include "gui/app/GlobalData.h"
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "platform/devsim/DevSim.h"
#include "platform/player/PelkoPlayer.h"
#include "tests/gui/desktop/DesktopTest.h"
#include "tests/support/DesktopInput.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

namespace {

constexpr quint32 kEscape = 0xff1b;
constexpr int kCells = 4;
// A restart that takes a while, and how soon after the device's return its cells move again: a
// user notices a picture that stands still for a second; this allows for a loaded machine.
constexpr int kRestartMs = 17000;
constexpr int kBackWithinMs = 10000;

quint32 frameId(CVideoWidget* cell)
{
    return quint32(cell->renderFrame()->winId());
}

// The distinct colours the screen shows in a rectangle.
int coloursIn(const pelko::test::ScreenPixels& screen, const QRect& r)
{
    QSet<quint32> seen;
    const QRect on = r.intersected(QRect(0, 0, screen.width, screen.height));
    for (int y = on.top(); y <= on.bottom(); y += 2)
        for (int x = on.left(); x <= on.right(); x += 2)
            seen.insert(screen.at(x, y));
    return int(seen.size());
}

std::vector<quint32> pixelsIn(const pelko::test::ScreenPixels& screen, const QRect& r)
{
    std::vector<quint32> out;
    const QRect on = r.intersected(QRect(0, 0, screen.width, screen.height));
    for (int y = on.top(); y <= on.bottom(); ++y)
        for (int x = on.left(); x <= on.right(); ++x)
            out.push_back(screen.at(x, y));
    return out;
}

// The cell's render frame is a viewable window of the top-level window `top` on the server, and
// the screen shows a moving picture where the server has it: many colours, changing between two
// reads. Otherwise says what the server has there.
bool showsVideo(CVideoWidget* cell, int port, quint32 top, const QString& name, QString* why,
                int deadlineMs = kPictureWaitMs)
{
    const quint32 frame = frameId(cell);
    // Read where the server has the frame at each look: a picture that changes while the frame
    // stays in one place, with many colours in it. A frame moved or resized meanwhile (the
    // manager placing a window) starts the comparison again.
    QRect at;
    QRect before;
    std::vector<quint32> first;
    const bool moving = waitRunningEvents(
        [&] {
            at = pelko::test::screenGeometry(frame).adjusted(2, 2, -2, -2);
            if (at.width() < 16 || at.height() < 16 || pelko::test::topLevelOf(frame) != top ||
                pelko::test::windowSeenAt(at.center()) != top)
                return false;
            const pelko::test::ScreenPixels screen = pelko::test::grabScreen();
            std::vector<quint32> now = pixelsIn(screen, at);
            if (at != before || coloursIn(screen, at) < 8) {
                before = at;
                first = std::move(now);
                return false;
            }
            return now != first;
        },
        std::max(deadlineMs, 0));
    if (moving)
        return true;
    PelkoPlayerDiagnostics d{};
    PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, port, &d);
    PelkoPlayerView view{};
    PelkoPlayer_GetView(PELKO_PLAYER_FAMILY_DUNMO, port, &view);
    *why += QStringLiteral(
                "%1: no moving picture in the render frame (%2; held by %3, the screen shows %4 "
                "at its centre; %5 colours there; its port decoded %9 pictures, drew %6 (the last %10x%11), "
                "left %7 undrawn, into window %8). ")
                .arg(name, pelko::test::describeWindow(frame), windowText(pelko::test::topLevelOf(frame)),
                     windowText(pelko::test::windowSeenAt(at.center())))
                .arg(coloursIn(pelko::test::grabScreen(), at))
                .arg(d.framesDrawn)
                .arg(d.framesNotDrawn)
                .arg(quint64(view.window), 0, 16)
                .arg(d.framesDecoded)
                .arg(d.drawWidth)
                .arg(d.drawHeight);
    return false;
}

// The live page's first cells play the recorder's channels.
bool playOnPage(CRealPlayWidget* page, long device)
{
    page->setWindowMode(kCells);
    page->display()->grid()->slot_setActiveWnd(page->display()->grid()->wndAt(0));
    page->onPlayDevice(device, 1);
    return waitRunningEvents(
        [&] {
            for (int i = 0; i < kCells; ++i)
                if (!cellOf(page, i)->isPlaying())
                    return false;
            return true;
        },
        kPictureWaitMs);
}

bool allPlaying(CRealPlayWidget* page, bool playing)
{
    for (int i = 0; i < kCells; ++i)
        if (cellOf(page, i)->isPlaying() != playing)
            return false;
    return true;
}

// The page's cells closed again: the classes that follow in the same run of the program find its
// windows empty.
bool stopCells(CRealPlayWidget* page)
{
    for (int i = 0; i < kCells; ++i)
        if (cellOf(page, i)->isPlaying())
            page->onStopVideo(page->display()->firstWindow() + i);
    return waitRunningEvents([&] { return allPlaying(page, false); }, kPictureWaitMs);
}

} // namespace

// The recorder's channels playing in the live page's first cells while a class's tests run, and
// closed again after them.
class LobbyOnTheLivePage : public QObject
{
    Q_OBJECT

protected:
    CTarvoMainWidget* m_window = nullptr;
    CRealPlayWidget* m_page = nullptr;

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        const long device = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        QVERIFY(device > 0);
        m_page = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        QVERIFY(m_page);
        QVERIFY(playOnPage(m_page, device));
        QString problems;
        for (int i = 0; i < kCells; ++i)
            showsVideo(cellOf(m_page, i), m_page->display()->firstWindow() + i, xid(m_window),
                       QStringLiteral("cell %1 in the page").arg(i), &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    void cleanupTestCase()
    {
        if (m_page)
            QVERIFY(stopCells(m_page));
    }
};

class TestFullScreenVideo : public LobbyOnTheLivePage
{
    Q_OBJECT

private slots:
    // Full screen is the manager's full-screen state of a window of its own over the whole
    // screen, and Escape puts the grid back into its page with its video, every time.
    void fullScreenInAndOutKeepsTheGridInItsPage()
    {
        CDisplayWidget* display = m_page->display();
        CVideoWnd* grid = display->grid();
        const QRect screen = m_window->screen()->geometry();
        for (int round = 1; round <= 5; ++round) {
            const QString when = QStringLiteral("round %1: ").arg(round);
            click(m_page->toolBar()->functionButton(0));
            QWidget* full = nullptr;
            QVERIFY2(
                waitRunningEvents(
                    [&] {
                        full = grid->window();
                        return full != m_window && full->isFullScreen() &&
                               pelko::test::screenGeometry(xid(full)) == screen &&
                               pelko::test::windowSeenAt(screen.topLeft()) == xid(full) &&
                               pelko::test::windowSeenAt(screen.bottomLeft()) == xid(full);
                    },
                    kWaitMs),
                qPrintable(when + QStringLiteral("the full-screen window does not cover the screen: ") +
                           pelko::test::describeWindow(xid(grid->window())) +
                           QStringLiteral("; the screen shows %1 at its top left, %2 at its bottom left, "
                                          "the active window is %3")
                               .arg(windowText(pelko::test::windowSeenAt(screen.topLeft())),
                                    windowText(pelko::test::windowSeenAt(screen.bottomLeft())),
                                    windowText(pelko::test::activeWindow()))));
            const quint32 fullId = xid(full);
            QString problems;
            for (int i = 0; i < kCells; ++i)
                showsVideo(cellOf(m_page, i), m_page->display()->firstWindow() + i, fullId,
                           when + QStringLiteral("cell %1 full screen").arg(i), &problems);
            QVERIFY2(problems.isEmpty(), qPrintable(problems));

            QString keys;
            QVERIFY2(takesTheKeys(full, &keys), qPrintable(when + keys));
            pelko::test::typeKey(kEscape);
            QVERIFY2(waitRunningEvents(
                         [&] {
                             return grid->window() == m_window && grid->parentWidget() == display &&
                                    grid->isVisible() &&
                                    pelko::test::topLevelOf(frameId(cellOf(m_page, 0))) == xid(m_window);
                         },
                         kWaitMs),
                     qPrintable(when + QStringLiteral("the grid did not come back into the page: ") +
                                pelko::test::describeWindow(frameId(cellOf(m_page, 0)))));
            // Nothing of the grid is left loose: every cell is inside the main window on the
            // server and shows its picture there.
            for (int i = 0; i < kCells; ++i)
                showsVideo(cellOf(m_page, i), m_page->display()->firstWindow() + i, xid(m_window),
                           when + QStringLiteral("cell %1 back in the page").arg(i), &problems);
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
            QVERIFY2(waitRunningEvents([&] { return pelko::test::windowSeenAt(screen.topLeft()) != fullId; },
                                       kWaitMs),
                     qPrintable(when + QStringLiteral("the full-screen window is still seen: ") +
                                pelko::test::describeWindow(fullId)));
        }
    }

    // A cell enlarged by a double click, taken full screen, back with Escape and shrunk by a double
    // click again: every cell of the grid moves again, not only the one enlarged.
    void anEnlargedCellThroughFullScreenLeavesEveryCellMoving()
    {
        CVideoWnd* grid = m_page->display()->grid();
        QString problems;
        for (int round = 1; round <= 3 && problems.isEmpty(); ++round) {
            const QString when = QStringLiteral("round %1: ").arg(round);
            CVideoWidget* enlarged = cellOf(m_page, round % kCells);
            QVERIFY(pelko::test::doubleClickOnScreen(enlarged->renderFrame(),
                                                     enlarged->renderFrame()->rect().center()));
            QVERIFY2(waitRunningEvents(
                         [&] {
                             int shown = 0;
                             for (int i = 0; i < kCells; ++i)
                                 shown += cellOf(m_page, i)->isVisible();
                             return shown == 1 && enlarged->isVisible();
                         },
                         kWaitMs),
                     qPrintable(when + QStringLiteral("the double click did not enlarge the cell")));
            click(m_page->toolBar()->functionButton(0));
            QVERIFY2(waitRunningEvents(
                         [&] {
                             return grid->window() != m_window && grid->window()->isFullScreen() &&
                                    pelko::test::windowSeenAt(QPoint(0, 0)) == xid(grid->window());
                         },
                         kWaitMs),
                     qPrintable(when + QStringLiteral("no full screen")));
            showsVideo(enlarged, m_page->display()->firstWindow() + round % kCells, xid(grid->window()),
                       when + QStringLiteral("the enlarged cell full screen"), &problems);
            pelko::test::typeKey(kEscape);
            QVERIFY2(waitRunningEvents(
                         [&] {
                             return grid->window() == m_window &&
                                    pelko::test::topLevelOf(frameId(enlarged)) == xid(m_window);
                         },
                         kWaitMs),
                     qPrintable(when + QStringLiteral("the grid did not come back")));
            QVERIFY(pelko::test::doubleClickOnScreen(enlarged->renderFrame(),
                                                     enlarged->renderFrame()->rect().center()));
            QVERIFY2(waitRunningEvents(
                         [&] {
                             for (int i = 0; i < kCells; ++i)
                                 if (!cellOf(m_page, i)->isVisible())
                                     return false;
                             return true;
                         },
                         kWaitMs),
                     qPrintable(when + QStringLiteral("the double click did not bring the grid back")));
            for (int i = 0; i < kCells; ++i)
                showsVideo(cellOf(m_page, i), m_page->display()->firstWindow() + i, xid(m_window),
                           when + QStringLiteral("cell %1 back in the grid").arg(i), &problems,
                           kBackWithinMs);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The colour panel of a cell opens over that cell, as the PTZ panel does, whole on the screen:
    // the first cell and the last of the grid, neither in its middle.
    void theColourPanelOpensOverItsCell()
    {
        CVideoWnd* grid = m_page->display()->grid();
        CColorControlWidget* panel = grid->colorPanel();
        QVERIFY(panel);
        const QRect screen = m_window->screen()->geometry();
        for (int i : {0, kCells - 1}) {
            auto* cell = qobject_cast<CMonitorWidget*>(cellOf(m_page, i));
            QVERIFY(cell);
            QToolButton* colour = shownColourButton(cell);
            QVERIFY(colour);
            click(colour);
            const QRect cellRect = pelko::test::screenGeometry(frameId(cell));
            QRect seen;
            const bool over = waitRunningEvents(
                [&] {
                    if (!panel->isVisible())
                        return false;
                    seen = pelko::test::screenGeometry(xid(panel));
                    return cellRect.contains(seen.center()) && screen.contains(seen) &&
                           pelko::test::windowSeenAt(seen.center()) == xid(panel);
                },
                kWaitMs);
            panel->hide();
            QVERIFY(waitRunningEvents([&] { return !panel->isVisible(); }, kWaitMs));
            QVERIFY2(over,
                     qPrintable(QStringLiteral("cell %1 at %2,%3 %4x%5: its colour panel is at %6,%7 %8x%9 "
                                               "on a screen of %10x%11")
                                    .arg(i)
                                    .arg(cellRect.x())
                                    .arg(cellRect.y())
                                    .arg(cellRect.width())
                                    .arg(cellRect.height())
                                    .arg(seen.x())
                                    .arg(seen.y())
                                    .arg(seen.width())
                                    .arg(seen.height())
                                    .arg(screen.width())
                                    .arg(screen.height())));
        }
    }
};

// A device restarted while its channels play in the live page's cells.
class TestVideoAfterRestart : public LobbyOnTheLivePage
{
    Q_OBJECT

private slots:

    // A device restarted by the user: its cells close while it is away and every one of them moves
    // again within moments of its return, however long the restart took (a device stays away for a
    // while when it reboots; the program tries to log in again less and less often meanwhile).
    void aRestartedDeviceMovesAgainInEveryCell()
    {
        devsim::World& world = devsim::World::instance();
        const devsim::Settings before = world.settings();
        // The world's own settings again when the test ends, however it ends.
        const std::shared_ptr<void> restore(nullptr, [&world, before](void*) { world.setSettings(before); });
        devsim::Settings slow = before;
        slow.rebootMs = kRestartMs;
        world.setSettings(slow);
        CGlobalLogic* logic = CGlobalLogic::instance();
        const long device = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        QVERIFY(device > 0);
        QVERIFY(allPlaying(m_page, true));

        QVERIFY(logic->rebootDevice(device) > 0);
        QVERIFY(waitRunningEvents([&] { return DevSim_IsReachable("127.0.0.11") == 0; }, kWaitMs));
        QVERIFY(waitRunningEvents([&] { return allPlaying(m_page, false); }, kPictureWaitMs));
        // Back when its restart is over.
        QVERIFY(
            waitRunningEvents([&] { return DevSim_IsReachable("127.0.0.11") == 1; }, kRestartMs + kWaitMs));
        QElapsedTimer back;
        back.start();
        QString problems;
        for (int i = 0; i < kCells; ++i)
            showsVideo(cellOf(m_page, i), m_page->display()->firstWindow() + i, xid(m_window),
                       QStringLiteral("cell %1 after the restart").arg(i), &problems,
                       kBackWithinMs - back.elapsed());
        QVERIFY2(problems.isEmpty(),
                 qPrintable(problems +
                            QStringLiteral("(%1 ms after the device answered again)").arg(back.elapsed())));
    }

    // Restarted while the user is on another page: back on the live page before the device is,
    // the cells reopen as the device returns and show it.
    void aDeviceRestartedWhileAnotherPageShowsMovesWhenBack()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        const long device = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        QVERIFY(device > 0);
        QVERIFY(waitRunningEvents([&] { return allPlaying(m_page, true); }, kPictureWaitMs));
        QVERIFY(goHome(m_window));
        QVERIFY(logic->rebootDevice(device) > 0);
        QVERIFY(waitRunningEvents([&] { return DevSim_IsReachable("127.0.0.11") == 0; }, kWaitMs));
        QVERIFY(waitRunningEvents([&] { return allPlaying(m_page, false); }, kPictureWaitMs));
        QCOMPARE(openPage(m_window, FuncWidget_Monitor1), m_page);

        QVERIFY(
            waitRunningEvents([&] { return DevSim_IsReachable("127.0.0.11") == 1; }, kRestartMs + kWaitMs));
        QElapsedTimer back;
        back.start();
        QString problems;
        for (int i = 0; i < kCells; ++i)
            showsVideo(cellOf(m_page, i), m_page->display()->firstWindow() + i, xid(m_window),
                       QStringLiteral("cell %1 after the restart").arg(i), &problems,
                       kBackWithinMs - back.elapsed());
        QVERIFY2(problems.isEmpty(),
                 qPrintable(problems +
                            QStringLiteral("(%1 ms after the device answered again)").arg(back.elapsed())));
    }
};

// Windows that open while their page is hidden (a device back while another page shows, the
// windows to reopen on a page not shown yet) show their video once the page shows.
class TestVideoOpenedWhileHidden : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    long m_device = 0;

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        m_device = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        QVERIFY(m_device > 0);
    }

    // Only the windows the device's loss closed reopen on its return: not the window the library
    // keeps for a device added while nothing was opened there.
    void aDeviceBackOpensOnlyTheWindowsItsLossClosed()
    {
        auto* page = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        QVERIFY(page);
        page->setWindowMode(kCells);
        QVERIFY(allPlaying(page, false));
        // Added again while the page's windows are there: the library keeps window 0 for it.
        CGlobalLogic* logic = CGlobalLogic::instance();
        QVERIFY(logic->removeDevice(m_device) >= 0);
        m_device = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        QVERIFY(m_device > 0);
        // The user opens channel 2 in window 1.
        page->display()->grid()->slot_setActiveWnd(page->display()->grid()->wndAt(1));
        page->onRealPlay(m_device, 2, 1, 0);
        QVERIFY(waitRunningEvents([&] { return cellOf(page, 1)->isPlaying(); }, kPictureWaitMs));
        QVERIFY(goHome(m_window));

        devsim::World& world = devsim::World::instance();
        const int worldId = world.findDevice("127.0.0.11");
        world.setOnline(worldId, false);
        QVERIFY(waitRunningEvents([&] { return !cellOf(page, 1)->isPlaying(); }, kPictureWaitMs));
        // What is open the moment the program has handled the device's return.
        QList<int> reopened;
        bool back = false;
        const QMetaObject::Connection watch =
            connect(logic, &CGlobalLogic::updateDeviceDisconnectStatus, this, [&](long device, int status) {
                if (device != m_device || status != 1 || back)
                    return;
                back = true;
                for (const sMonitorInfo& m : CGlobalData::instance()->getMonitorList())
                    if (m.deviceID == m_device)
                        reopened << m.wndNo;
            });
        world.setOnline(worldId, true);
        const bool returned = waitRunningEvents([&] { return back; }, 40000);
        disconnect(watch);
        QVERIFY(returned);
        QCOMPARE(reopened, QList<int>({1}));

        QCOMPARE(openPage(m_window, FuncWidget_Monitor1), page);
        QString problems;
        showsVideo(cellOf(page, 1), page->display()->firstWindow() + 1, xid(m_window),
                   QStringLiteral("cell 1"), &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY(!cellOf(page, 0)->isPlaying());
        page->onStopVideo(page->display()->firstWindow() + 1);
        QVERIFY(waitRunningEvents([&] { return allPlaying(page, false); }, kPictureWaitMs));
    }

    void aDeviceBackWhileAnotherPageShowsPlaysWhenThePageShows()
    {
        auto* page = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        QVERIFY(page);
        QVERIFY(playOnPage(page, m_device));
        QVERIFY(goHome(m_window));

        devsim::World& world = devsim::World::instance();
        const int worldId = world.findDevice("127.0.0.11");
        world.setOnline(worldId, false);
        QVERIFY(waitRunningEvents([&] { return allPlaying(page, false); }, kPictureWaitMs));
        world.setOnline(worldId, true);
        // Reopened by the program while the home page shows.
        QVERIFY(waitRunningEvents([&] { return allPlaying(page, true); }, 40000));
        QVERIFY(m_window->currentPage() == m_window->homeWidget());

        QCOMPARE(openPage(m_window, FuncWidget_Monitor1), page);
        QString problems;
        for (int i = 0; i < kCells; ++i)
            showsVideo(cellOf(page, i), page->display()->firstWindow() + i, xid(m_window),
                       QStringLiteral("cell %1").arg(i), &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void windowsOpenedOnAPageLeftAtOncePlayWhenItShows()
    {
        // As the windows to reopen open their page at start, and the user goes on elsewhere
        // before its windows open: their frames have never been on the screen.
        m_window->onSelectedFuction(FuncWidget_Monitor2);
        auto* page = qobject_cast<CRealPlayWidget*>(
            CFuncWidgetManager::instance()->existingWidget(FuncWidget_Monitor2));
        QVERIFY(page);
        QVERIFY(goHome(m_window));
        QVERIFY(!page->isVisible());
        QVERIFY(playOnPage(page, m_device));
        QVERIFY(m_window->currentPage() == m_window->homeWidget());

        QCOMPARE(openPage(m_window, FuncWidget_Monitor2), page);
        QString problems;
        for (int i = 0; i < kCells; ++i)
            showsVideo(cellOf(page, i), page->display()->firstWindow() + i, xid(m_window),
                       QStringLiteral("cell %1").arg(i), &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // A window the library opened before its page was made (nothing bound a render window to it
    // then): once the page is made and shown, the picture is in its cell.
    void aWindowOpenedBeforeItsPageIsMadePlaysWhenThePageShows()
    {
        QVERIFY(goHome(m_window));
        QVERIFY(!CFuncWidgetManager::instance()->existingWidget(FuncWidget_Monitor3));
        const int window = (FuncWidget_Monitor3 - FuncWidget_Monitor1) * 64;
        CGlobalLogic::instance()->startPreview(m_device, 3, window, 1);
        // It plays in the library: its port decodes pictures.
        QVERIFY(waitRunningEvents(
            [&] {
                PelkoPlayerDiagnostics d{};
                return PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, window, &d) == 1 &&
                       d.framesDecoded > 10;
            },
            kPictureWaitMs));

        m_window->onSelectedFuction(FuncWidget_Monitor3);
        auto* page = qobject_cast<CRealPlayWidget*>(
            CFuncWidgetManager::instance()->existingWidget(FuncWidget_Monitor3));
        QVERIFY(page);
        QVERIFY(
            waitRunningEvents([&] { return m_window->currentPage() == page && page->isVisible(); }, kWaitMs));
        QVERIFY(waitRunningEvents([&] { return cellOf(page, 0)->isPlaying(); }, kPictureWaitMs));
        QString problems;
        showsVideo(cellOf(page, 0), window, xid(m_window), QStringLiteral("cell 0"), &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

DESKTOP_TEST(TestFullScreenVideo);
DESKTOP_TEST(TestVideoOpenedWhileHidden);
DESKTOP_TEST(TestVideoAfterRestart);
#include "test_live_video.moc"
