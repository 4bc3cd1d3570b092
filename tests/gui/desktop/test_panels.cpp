// The panels a user opens for the main window, as the X server has them: a playing cell's colour
// and PTZ panels on the live page, and the TV wall's decoder preview. Clicked about in the main
// window (its trees, its video, its tab strip), each stays mapped and in front of it in the real
// stacking order, seen where it is; it is a window of the main window (transient for it) with no
// taskbar or pager entry of its own. The preview opens clear of the page's trees it is dragged from.
// The live page's two panels open side by side and both stay in front; they go with their page and
// come back with it. A double click that fills the live page's last cell leaves its tree as it was.
#include "gui/app/GlobalLogic.h"
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CPtzCtrlPanel.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/FilterWidget.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/tvwall/CDecCofingPanel.h"
#include "gui/tvwall/CDecoderDisplayBox.h"
#include "gui/widgets/CDrawerBox.h"
#include "gui/widgets/ScreenPlacement.h"
#include "tests/gui/desktop/DesktopTest.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where the server has a widget of a window: the window's place there, and the widget's within it.
QRect onServer(const QWidget* w)
{
    const QRect window = pelko::test::screenGeometry(xid(w));
    return QRect(window.topLeft() + w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

bool hasAtom(const std::vector<quint32>& atoms, const char* name)
{
    return std::find(atoms.begin(), atoms.end(), pelko::test::atomNamed(name)) != atoms.end();
}

// A place of the main window to click, named for the failure message.
struct Spot
{
    QString name;
    const QWidget* widget;
    QPoint local;
};

} // namespace

class TestPanelsStayInFront : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    long m_gate = 0;
    long m_lobby = 0;
    long m_yard = 0;
    long m_decoder = 0;

    // The panel is mapped and in front of the main window (the real stacking order, and what the
    // screen shows at its centre), transient for it, out of the taskbar and the pager. Otherwise
    // says what the server has.
    bool inFront(const QWidget* panel, const QString& when, QString* why)
    {
        const quint32 id = xid(panel);
        const quint32 main = xid(m_window);
        const auto above = [&] {
            const std::vector<quint32> order = pelko::test::stackingOrder();
            const auto p = std::find(order.begin(), order.end(), id);
            const auto m = std::find(order.begin(), order.end(), main);
            return p != order.end() && m != order.end() && p > m;
        };
        const bool front = waitRunningEvents(
            [&] {
                return pelko::test::isViewable(id) && above() &&
                       pelko::test::windowSeenAt(pelko::test::screenGeometry(id).center()) == id;
            },
            kWaitMs);
        const std::vector<quint32> transientFor = pelko::test::property32(id, "WM_TRANSIENT_FOR");
        const std::vector<quint32> state = pelko::test::property32(id, "_NET_WM_STATE");
        QString wrong;
        if (!front)
            wrong +=
                QStringLiteral("not in front of the main window (%1; %2 the main window in the stacking "
                               "order; the screen shows %3 at its centre); ")
                    .arg(pelko::test::describeWindow(id),
                         above() ? QStringLiteral("above") : QStringLiteral("below"),
                         windowText(pelko::test::windowSeenAt(pelko::test::screenGeometry(id).center())));
        if (transientFor != std::vector<quint32>{main})
            wrong += QStringLiteral("transient for %1, not for the main window; ")
                         .arg(transientFor.empty() ? QStringLiteral("no window")
                                                   : windowText(transientFor.front()));
        if (!hasAtom(state, "_NET_WM_STATE_SKIP_TASKBAR") || !hasAtom(state, "_NET_WM_STATE_SKIP_PAGER"))
            wrong += QStringLiteral("in the taskbar or the pager; ");
        if (wrong.isEmpty())
            return true;
        *why += QStringLiteral("%1 %2: %3").arg(windowText(id), when, wrong);
        return false;
    }

    // A point of the widget that the screen shows of the main window: the spot's own, else the
    // first such point of the widget, row by row; null when the panel covers all of it.
    QPoint seenOfTheMainWindow(const Spot& spot)
    {
        const QRect place = onServer(spot.widget);
        const QRect screen = m_window->screen()->geometry();
        const auto seen = [&](QPoint at) {
            return screen.contains(at) && pelko::test::windowSeenAt(at) == xid(m_window);
        };
        if (seen(place.topLeft() + spot.local))
            return place.topLeft() + spot.local;
        for (int y = 4; y < place.height(); y += 12) {
            for (int x = 4; x < place.width(); x += 12) {
                if (seen(place.topLeft() + QPoint(x, y)))
                    return place.topLeft() + QPoint(x, y);
            }
        }
        return QPoint();
    }

    // Clicks each spot where the screen shows the main window, each time checking the panels.
    void clickAbout(const QList<const QWidget*>& panels, const QList<Spot>& spots, QString* problems)
    {
        for (const Spot& spot : spots) {
            const QPoint at = seenOfTheMainWindow(spot);
            if (at.isNull()) {
                *problems += QStringLiteral("No part of %1 at %2 is in sight. ")
                                 .arg(spot.name, rectText(onServer(spot.widget)));
                continue;
            }
            pelko::test::pressAndRelease(at);
            for (const QWidget* panel : panels)
                inFront(panel, QStringLiteral("after a click on ") + spot.name, problems);
        }
    }

    // The panel, shown, added no entry to the taskbar (where the manager's taskbar can be read).
    static void noTaskbarEntry(const QWidget* panel, int before, QString* problems)
    {
        const int now = pelko::test::taskbarEntries();
        if (now != before)
            *problems += QStringLiteral("With %1 shown the taskbar has %2 entries, %3 without it. ")
                             .arg(windowText(xid(panel)))
                             .arg(now)
                             .arg(before);
    }

    // The live page in four cells, cell i playing channels[i] (device, channel); null when a
    // step did not come about.
    CRealPlayWidget* livePagePlaying(const QList<QPair<long, int>>& channels)
    {
        auto* live = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        if (!live)
            return nullptr;
        live->setWindowMode(4);
        CGlobalLogic* logic = CGlobalLogic::instance();
        const int first = live->display()->firstWindow();
        for (int i = 0; i < channels.size(); ++i)
            logic->startPreview(channels[i].first, channels[i].second, first + i, 1);
        const bool playing = waitRunningEvents(
            [&] {
                for (int i = 0; i < channels.size(); ++i) {
                    if (logic->isWindowPlaying(first + i) <= 0)
                        return false;
                }
                return true;
            },
            kWaitMs * 2);
        return playing ? live : nullptr;
    }

    // Empty once the page's first cells, which a test played, play no more, else which still does.
    QString stopLivePage(CRealPlayWidget* live, int cells)
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        const int first = live->display()->firstWindow();
        for (long device : {m_gate, m_lobby, m_yard})
            logic->stopDevice(device);
        for (int i = 0; i < cells; ++i)
            logic->stopPreviewByWnd(first + i);
        QString playing;
        waitRunningEvents(
            [&] {
                playing.clear();
                for (int i = 0; i < cells; ++i) {
                    if (logic->isWindowPlaying(first + i) > 0)
                        playing += QStringLiteral("Window %1 still plays. ").arg(first + i);
                }
                return playing.isEmpty();
            },
            kWaitMs);
        return playing;
    }

    // A playing cell's colour or PTZ button once its strip shows it; null when it never does.
    static QToolButton* panelButton(CRealPlayWidget* live, int cell, bool ptz)
    {
        auto* window = qobject_cast<CMonitorWidget*>(cellOf(live, cell));
        QToolButton* button = nullptr;
        const bool shown = window && waitRunningEvents(
                                         [&] {
                                             button =
                                                 window->hasStripWidgets()
                                                     ? (ptz ? window->ptzButton() : window->colorButton())
                                                     : nullptr;
                                             return button && button->isVisible();
                                         },
                                         kWaitMs);
        return shown ? button : nullptr;
    }

    // The grid's colour or PTZ panel opened by a real click on a cell's button; null when it does
    // not show.
    static QWidget* openPanel(CRealPlayWidget* live, int cell, bool ptz)
    {
        QToolButton* button = panelButton(live, cell, ptz);
        if (!button)
            return nullptr;
        click(button);
        CVideoWnd* grid = live->display()->grid();
        QWidget* panel = ptz ? static_cast<QWidget*>(grid->ptzPanel()) : grid->colorPanel();
        const bool shown =
            panel && waitRunningEvents(
                         [&] { return panel->isVisible() && pelko::test::isViewable(xid(panel)); }, kWaitMs);
        return shown ? panel : nullptr;
    }

    Spot stripSpot()
    {
        CMainTabBar* strip = m_window->tabBar();
        return {QStringLiteral("the tab strip"), strip, strip->freeBand(strip->width()).center()};
    }

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        m_gate = onlineDevice("127.0.0.12", QStringLiteral("Gate"));
        m_decoder = onlineDevice("127.0.0.14", QStringLiteral("Wall"));
        m_lobby = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        m_yard = onlineDevice("127.0.0.13", QStringLiteral("Yard"));
        QVERIFY(m_gate > 0 && m_decoder > 0 && m_lobby > 0 && m_yard > 0);
        CMainTabBar* strip = m_window->tabBar();
        if (strip->isMaximized())
            strip->onMaxNormal();
    }

    // The colour and PTZ panels of a playing cell, opened with the cell's buttons, then the page's
    // device tree, another cell and the tab strip clicked.
    void aCellsPanelStaysInFront_data()
    {
        QTest::addColumn<bool>("ptz");
        QTest::newRow("colour panel") << false;
        QTest::newRow("PTZ panel") << true;
    }

    void aCellsPanelStaysInFront()
    {
        QFETCH(bool, ptz);
        auto* live = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        QVERIFY(live);
        live->setWindowMode(4);
        CGlobalLogic* logic = CGlobalLogic::instance();
        QCOMPARE(logic->playDevice(m_gate, 0, 0, 1, 4), 1);
        QVERIFY(waitRunningEvents([&] { return logic->isWindowPlaying(0) > 0; }, kWaitMs * 2));
        CVideoWnd* grid = live->display()->grid();
        auto* cell = qobject_cast<CMonitorWidget*>(grid->widgetByWnd(grid->wndAt(0)));
        QVERIFY(cell);
        QToolButton* button = nullptr;
        QVERIFY(waitRunningEvents(
            [&] {
                button = cell->hasStripWidgets() ? (ptz ? cell->ptzButton() : cell->colorButton()) : nullptr;
                return button && button->isVisible();
            },
            kWaitMs));
        const int entries = pelko::test::taskbarEntries();
        click(button);
        QWidget* panel = ptz ? static_cast<QWidget*>(grid->ptzPanel()) : grid->colorPanel();
        QVERIFY(panel);
        QVERIFY(waitRunningEvents([&] { return panel->isVisible(); }, kWaitMs));

        QString problems;
        inFront(panel, QStringLiteral("as it opens"), &problems);
        QTreeView* tree = live->tree()->tree()->view();
        CVideoWidget* other = grid->widgetByWnd(grid->wndAt(3));
        QVERIFY(other);
        clickAbout(
            {panel},
            {{QStringLiteral("the device tree"), tree->viewport(), QPoint(tree->viewport()->width() / 2, 8)},
             {QStringLiteral("another cell"), other, other->rect().center()},
             stripSpot()},
            &problems);
        noTaskbarEntry(panel, entries, &problems);
        panel->hide();
        logic->stopDevice(m_gate);
        QVERIFY(waitRunningEvents([&] { return logic->isWindowPlaying(0) <= 0; }, kWaitMs));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // Both panels of the grid open, one over the other's cell or each over a cell of its own, in
    // either order: each opens clear of the other and both stay in front of the main window as
    // the device tree, another cell and the tab strip are clicked. (JWM, raising a window, keeps
    // only one of two transients of it in front.)
    void bothPanelsStayInFront_data()
    {
        QTest::addColumn<bool>("ptzFirst");
        QTest::addColumn<bool>("twoCells");
        QTest::newRow("colour then PTZ, one cell") << false << false;
        QTest::newRow("PTZ then colour, one cell") << true << false;
        QTest::newRow("colour then PTZ, two cells") << false << true;
        QTest::newRow("PTZ then colour, two cells") << true << true;
    }

    void bothPanelsStayInFront()
    {
        QFETCH(bool, ptzFirst);
        QFETCH(bool, twoCells);
        CRealPlayWidget* live = livePagePlaying({{m_gate, 0}, {m_lobby, 0}});
        QVERIFY(live);
        QWidget* first = openPanel(live, 0, ptzFirst);
        QVERIFY(first);
        QWidget* second = openPanel(live, twoCells ? 1 : 0, !ptzFirst);
        QVERIFY(second);

        QString problems;
        QRect one;
        QRect two;
        const bool apart = waitRunningEvents(
            [&] {
                one = pelko::test::screenGeometry(xid(first));
                two = pelko::test::screenGeometry(xid(second));
                return !one.intersects(two);
            },
            kWaitMs);
        inFront(first, QStringLiteral("as the other panel opens"), &problems);
        inFront(second, QStringLiteral("as it opens after the other"), &problems);
        if (!apart)
            problems += QStringLiteral("%1 opened at %2 (Qt has it at %5) over %3 at %4. ")
                            .arg(windowText(xid(second)), rectText(two), windowText(xid(first)),
                                 rectText(one), rectText(second->geometry()));
        QTreeView* tree = live->tree()->tree()->view();
        CVideoWidget* other = cellOf(live, 3);
        QVERIFY(other);
        clickAbout(
            {first, second},
            {{QStringLiteral("the device tree"), tree->viewport(), QPoint(tree->viewport()->width() / 2, 8)},
             {QStringLiteral("another cell"), other, other->rect().center()},
             stripSpot(),
             {QStringLiteral("the device tree again"), tree->viewport(),
              QPoint(tree->viewport()->width() / 2, 8)}},
            &problems);
        first->hide();
        second->hide();
        const QString stopped = stopLivePage(live, 2);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
    }

    // The panels belong to the live page: on the home page they are gone (a click on its Playback
    // icon, where a panel was, opens playback), and back on the live page they are where they were,
    // in front.
    void thePanelsGoAndComeBackWithTheLivePage()
    {
        QVERIFY(goHome(m_window));
        QAbstractButton* playback = homeButton(m_window, FuncWidget_Playback);
        QVERIFY(playback && playback->isVisible());
        const QPoint icon = onServer(playback).center();

        CRealPlayWidget* live = livePagePlaying({{m_gate, 0}});
        QVERIFY(live);
        QWidget* colour = openPanel(live, 0, false);
        QVERIFY(colour);
        QWidget* ptz = openPanel(live, 0, true);
        QVERIFY(ptz);
        // The PTZ panel taken where Home's Playback icon is.
        const QPoint to = icon - QPoint(ptz->width() / 2, ptz->height() / 2);
        ptz->move(to);
        QVERIFY(waitRunningEvents([&] { return pelko::test::screenGeometry(xid(ptz)).topLeft() == to; },
                                  kWaitMs));
        const QRect colourPlace = pelko::test::screenGeometry(xid(colour));
        const QRect ptzPlace = pelko::test::screenGeometry(xid(ptz));

        QString problems;
        QVERIFY(goHome(m_window));
        for (QWidget* panel : {colour, ptz}) {
            if (!waitRunningEvents([&] { return !pelko::test::isViewable(xid(panel)); }, kWaitMs))
                problems +=
                    QStringLiteral("%1 is still on the screen at %2 on the home page. ")
                        .arg(windowText(xid(panel)), rectText(pelko::test::screenGeometry(xid(panel))));
        }
        pelko::test::pressAndRelease(icon);
        QWidget* played = nullptr;
        if (!waitRunningEvents(
                [&] {
                    played = CFuncWidgetManager::instance()->existingWidget(FuncWidget_Playback);
                    return played && m_window->currentPage() == played;
                },
                kWaitMs))
            problems += QStringLiteral("A click on the Playback icon at %1,%2 did not open playback (the "
                                       "screen shows %3 there). ")
                            .arg(icon.x())
                            .arg(icon.y())
                            .arg(windowText(pelko::test::windowSeenAt(icon)));

        QCOMPARE(openPage(m_window, FuncWidget_Monitor1), live);
        inFront(colour, QStringLiteral("back on the live page"), &problems);
        inFront(ptz, QStringLiteral("back on the live page"), &problems);
        for (const auto& [panel, place] :
             {std::pair<QWidget*, QRect>{colour, colourPlace}, {ptz, ptzPlace}}) {
            if (pelko::test::screenGeometry(xid(panel)) != place)
                problems += QStringLiteral("%1 came back at %2, not at %3 where it was. ")
                                .arg(windowText(xid(panel)),
                                     rectText(pelko::test::screenGeometry(xid(panel))), rectText(place));
        }
        colour->hide();
        ptz->hide();
        const QString stopped = stopLivePage(live, 1);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
    }

    // A double click in the cameras' tree fills the last cell, and the active cell moves on to the
    // first, which plays another device: the tree keeps its scroll and the row the user opened,
    // which is still under the pointer, so the next right-click there is on that row.
    void theTreeKeepsItsRowWhenTheLastCellIsFilled()
    {
        CRealPlayWidget* live = livePagePlaying({{m_lobby, 0}, {m_lobby, 1}, {m_lobby, 2}});
        QVERIFY(live);
        CVideoWidget* last = cellOf(live, 3);
        QVERIFY(last);
        click(last);
        QVERIFY(waitRunningEvents([&] { return live->currentWindow() == live->display()->firstWindow() + 3; },
                                  kWaitMs));
        QTreeView* tree = live->tree()->tree()->view();
        tree->expandAll();
        QCoreApplication::processEvents();
        const QModelIndex row = deviceTreeRow(tree->model(), m_yard, 3);
        QVERIFY(row.isValid());
        // The tree scrolled down as far as it goes, the Yard's last channel in sight.
        tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
        tree->scrollTo(row);
        QCoreApplication::processEvents();
        const int scroll = tree->verticalScrollBar()->value();
        const QPoint at = tree->viewport()->mapToGlobal(tree->visualRect(row).center());
        pelko::test::doubleClick(at);
        CGlobalLogic* logic = CGlobalLogic::instance();
        QVERIFY(waitRunningEvents(
            [&] { return logic->isWindowPlaying(live->display()->firstWindow() + 3) > 0; }, kWaitMs * 2));
        QVERIFY(waitRunningEvents([&] { return live->currentWindow() == live->display()->firstWindow(); },
                                  kWaitMs));
        QTest::qWait(QApplication::doubleClickInterval());
        QString problems;
        const QPoint local = tree->viewport()->mapFromGlobal(at);
        if (tree->currentIndex() != row)
            problems += QStringLiteral("The tree moved from the Yard's last channel to \"%1\". ")
                            .arg(tree->currentIndex().data().toString());
        if (tree->verticalScrollBar()->value() != scroll)
            problems += QStringLiteral("The tree scrolled from %1 to %2. ")
                            .arg(scroll)
                            .arg(tree->verticalScrollBar()->value());
        if (tree->indexAt(local) != row)
            problems += QStringLiteral("The pointer is over \"%1\", not the row it opened. ")
                            .arg(tree->indexAt(local).data().toString());
        const QString stopped = stopLivePage(live, 4);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
    }

    // The decoder preview opened from the TV wall page, clear of the page's trees; then the
    // cameras' tree, a camera in it, the wall and the tab strip clicked.
    void theDecoderPreviewStaysInFrontClearOfTheTrees()
    {
        auto* page = qobject_cast<CDecCofingPanel*>(openPage(m_window, FuncWidget_Decoder));
        QVERIFY(page);
        auto* drawer = page->findChild<CDrawerBox*>();
        QVERIFY(drawer);
        const int entries = pelko::test::taskbarEntries();
        const QRect screen = m_window->screen()->geometry();
        QString problems;
        CDecoderDisplayBox* box = nullptr;
        // Opens beside the trees wherever the main window is as the server has it.
        const auto opensClear = [&](const QString& where) {
            page->onShowDecoderDisplay(m_decoder);
            box = page->displayBox();
            if (!box || !box->isVisible())
                return false;
            inFront(box, QStringLiteral("as it opens with ") + where, &problems);
            const QRect trees = onServer(drawer);
            const QRect opened = pelko::test::screenGeometry(xid(box));
            if (opened.intersects(trees) || !screen.contains(opened))
                problems +=
                    QStringLiteral("With %1 the preview opened at %2, over the trees at %3 or off the "
                                   "screen. ")
                        .arg(where, rectText(opened), rectText(trees));
            return true;
        };
        // The main window dragged by its tab strip to the screen's left edge, where a manager may
        // stop it (the program is not told), then put in the middle of the screen.
        CMainTabBar* strip = m_window->tabBar();
        const QPoint band = strip->mapTo(m_window, strip->freeBand(strip->width()).center());
        const QPoint from = pelko::test::screenGeometry(xid(m_window)).topLeft() + band;
        pelko::test::dragAndDrop(from, QPoint(screen.left(), from.y()));
        QRect left = pelko::test::screenGeometry(xid(m_window));
        QVERIFY(waitRunningEvents(
            [&] {
                QTest::qWait(QApplication::doubleClickInterval() + 50);
                const QRect now = pelko::test::screenGeometry(xid(m_window));
                const bool still = now == left;
                left = now;
                return still;
            },
            kWaitMs));
        QVERIFY(opensClear(QStringLiteral("the main window at the screen's left edge")));
        box->hide();
        QVERIFY(waitRunningEvents([&] { return !pelko::test::isViewable(xid(box)); }, kWaitMs));
        const QPoint middle = kit::centredIn(screen, m_window->size());
        m_window->move(middle);
        QVERIFY(waitRunningEvents(
            [&] { return pelko::test::screenGeometry(xid(m_window)).topLeft() == middle; }, kWaitMs));
        QVERIFY(opensClear(QStringLiteral("the main window in the middle of the screen")));

        CDrawerBoxItem* cameras = nullptr;
        for (CDrawerBoxItem* item : page->findChildren<CDrawerBoxItem*>()) {
            if (item->text() == QStringLiteral("Cameras"))
                cameras = item;
        }
        QVERIFY(cameras);
        QAbstractItemView* tree = page->cameraTree();
        clickAbout({box}, {{QStringLiteral("the cameras' drawer"), cameras, cameras->rect().center()}},
                   &problems);
        QVERIFY2(waitRunningEvents([&] { return tree->isVisible(); }, kWaitMs), qPrintable(problems));
        const QModelIndex row = deviceTreeRow(tree->model(), m_gate);
        QVERIFY(row.isValid());
        tree->scrollTo(row);
        QCoreApplication::processEvents();
        QWidget* wall = page->findChild<QWidget*>(QStringLiteral("view"));
        QVERIFY(wall);
        clickAbout({box},
                   {{QStringLiteral("a camera"), tree->viewport(), tree->visualRect(row).center()},
                    {QStringLiteral("the wall"), wall, QPoint(wall->width() - 20, wall->height() - 20)},
                    stripSpot()},
                   &problems);
        noTaskbarEntry(box, entries, &problems);
        box->hide();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

DESKTOP_TEST(TestPanelsStayInFront);

#include "test_panels.moc"
