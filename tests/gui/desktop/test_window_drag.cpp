// Windows the program moves by an empty spot or by its own title bar, as a user meets them: a quick
// click there (one the program reads after the button is up, as a busy program does), the pointer
// then taken elsewhere. The window must stay where it was until a drag moves it, and the next click
// must reach the button it is meant for. A drag past an edge of the screen, which a window manager
// may stop short, and the drag after it. The alarm period dialog of the motion detection page, and
// the main window's tab strip.
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/alarm/CAlarmPeriod.h"
#include "gui/remoteconfig/alarm/CVideoDetectConfig.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/widgets/ScreenPlacement.h"
#include "tests/gui/desktop/DesktopTest.h"

#include <QCursor>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <functional>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

class TestWindowsMoveOnlyByADrag : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    long m_gate = 0;
    QPointer<QToolButton> m_periodSetting;

    static QString placeText(const QRect& place)
    {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(place.x())
            .arg(place.y())
            .arg(place.width())
            .arg(place.height());
    }

    static QString pointText(const QPoint& p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }

    // A spot of the window, at place on the screen, that a press moves it by and that the screen
    // shows of it (no panel of the manager over it), with room for a drag by `by`: the nearest one to
    // preferred, in its row or the nearest row that has one; (-1, -1) when there is none.
    static QPoint spotOnScreen(quint32 id, const QRect& place, const QRect& screen, QPoint preferred,
                               QPoint by, const std::function<bool(QPoint)>& movesAt)
    {
        const QRect room = screen.adjusted(2, 2, -2, -2);
        for (int rows = 0; rows < place.height(); rows += 2) {
            for (const int y : {preferred.y() - rows, preferred.y() + rows}) {
                for (int step = 0; step < place.width(); step += 2) {
                    for (const int x : {preferred.x() - step, preferred.x() + step}) {
                        const QPoint local(x, y);
                        const QPoint global = place.topLeft() + local;
                        if (room.contains(global) && room.contains(global + by) && movesAt(local) &&
                            pelko::test::windowSeenAt(global) == id)
                            return local;
                    }
                }
            }
        }
        return QPoint(-1, -1);
    }

    // The window is put in the middle of the screen, dragged by a spot it moves by until the
    // pointer stands on the screen's edge (edge: -1 left or top, 1 right or bottom, 0 neither),
    // then dragged 300 pixels back from where the server has it: it goes those 300 pixels, with the
    // pointer where it took the window.
    static void dragPastTheEdgeAndBack(QWidget* window, QPoint preferred, QPoint edge,
                                       const std::function<bool(QPoint)>& movesAt, QString* problems)
    {
        const QRect screen = window->screen()->geometry();
        const QPoint middle = kit::centredIn(screen, window->size());
        window->move(middle);
        if (!waitRunningEvents([&] { return pelko::test::screenGeometry(xid(window)).topLeft() == middle; },
                               kWaitMs)) {
            *problems += QStringLiteral("The window did not go to the middle of the screen: %1. ")
                             .arg(pelko::test::describeWindow(xid(window)));
            return;
        }
        const QPoint from = middle + preferred;
        const auto toward = [&](int direction, int here, int low, int high) {
            return direction < 0 ? low : direction > 0 ? high : here;
        };
        const QPoint to(toward(edge.x(), from.x(), screen.left(), screen.right()),
                        toward(edge.y(), from.y(), screen.top(), screen.bottom()));
        pelko::test::dragAndDrop(from, to);
        const QRect stopped = settledPlace(window);

        const QPoint by = -edge * 300;
        const QPoint spot = spotOnScreen(xid(window), stopped, screen, preferred, by, movesAt);
        if (spot.x() < 0) {
            *problems += QStringLiteral("Stopped at %1, the window has no spot to drag it by on the screen. ")
                             .arg(placeText(stopped));
            return;
        }
        const QPoint pressed = stopped.topLeft() + spot;
        pelko::test::dragAndDrop(pressed, pressed + by);
        const QRect after = settledPlace(window);
        const QPoint pointer = QCursor::pos();
        // The hand rests within a pixel of where it lets go.
        const QPoint moved = after.topLeft() - stopped.topLeft();
        const QPoint held = pointer - after.topLeft();
        if (std::abs(moved.x() - by.x()) > 1 || std::abs(moved.y() - by.y()) > 1 ||
            std::abs(held.x() - spot.x()) > 1 || std::abs(held.y() - spot.y()) > 1)
            *problems +=
                QStringLiteral("Dragged from %1 to %2 it stopped at %3; a drag by %4 from there then "
                               "moved it by %5 to %6, the pointer at %7 of it, not %8. ")
                    .arg(pointText(from), pointText(to), placeText(stopped), pointText(by), pointText(moved),
                         placeText(after), pointText(held), pointText(spot));
    }

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        m_gate = onlineDevice("127.0.0.12", QStringLiteral("Gate"));
        QVERIFY(m_gate > 0);
    }

    // Alarm group > Video Detect > Motion Detect > period "Setting"; in the dialog a click on an
    // empty spot, the pointer to OK, OK; three rounds, the last with a drag by that spot; once more.
    void aClickOnTheDialogLeavesItWhereItIs()
    {
        CDeviceConfigWidget* config =
            openDeviceConfigPage(m_window, m_gate, CDeviceConfigPanel::GroupAlarm, 23);
        QVERIFY(config);
        CVDMotionDetect* motion = nullptr;
        QVERIFY(waitRunningEvents(
            [&] {
                auto* page = qobject_cast<CVideoDetectConfig*>(config->currentPage());
                motion = page ? page->motionPage() : nullptr;
                return motion && motion->isVisible() && motion->recordLoaded();
            },
            kWaitMs));
        auto* setting = motion->findChild<QToolButton*>(QStringLiteral("toolButtonPeriodSetting"));
        QVERIFY(setting);

        const QRect screen = m_window->screen()->geometry();
        QList<QRect> places;
        QString problems;
        for (int round = 0; round < 3 && problems.isEmpty(); ++round) {
            // The last round also drags the dialog; it opens there next time.
            WhenShown period(
                [] { return static_cast<QWidget*>(shown<CAlarmPeriod>()); },
                [&](QWidget* w) {
                    auto* dialog = static_cast<CAlarmPeriod*>(w);
                    seenInFront(dialog, &problems);
                    const QRect opened = pelko::test::screenGeometry(xid(dialog));
                    places << opened;
                    // Below the time line, between the two buttons: a spot a drag moves the dialog by.
                    const QPoint empty(392, 590);
                    if (!dialog->movesAt(empty)) {
                        problems += QStringLiteral("The spot clicked is not an empty one. ");
                        dialog->reject();
                        return;
                    }
                    pelko::test::quickClick(dialog->mapToGlobal(empty));
                    QTest::qWait(150);
                    auto* ok = dialog->findChild<QToolButton*>(QStringLiteral("toolButtonOK"));
                    pelko::test::moveTo(ok->mapToGlobal(ok->rect().center()));
                    QTest::qWait(300);
                    const QRect after = pelko::test::screenGeometry(xid(dialog));
                    if (after != opened)
                        problems += QStringLiteral("A click on an empty spot and a move of the pointer "
                                                   "took the dialog from %1 to %2. ")
                                        .arg(placeText(opened), placeText(after));
                    // A drag by the same spot still moves it, and it stays where it was let go.
                    if (round == 2) {
                        const QPoint by(-120, -60);
                        pelko::test::dragAndDrop(dialog->mapToGlobal(empty), dialog->mapToGlobal(empty) + by);
                        // The hand rests within a pixel of where it lets go.
                        const QRect dropped = opened.translated(by);
                        const auto near = [&](const QRect& place) {
                            return place.size() == dropped.size() &&
                                   (place.topLeft() - dropped.topLeft()).manhattanLength() <= 1;
                        };
                        if (!waitRunningEvents(
                                [&] {
                                    return near(pelko::test::screenGeometry(xid(dialog))) &&
                                           dialog->geometry() == pelko::test::screenGeometry(xid(dialog));
                                },
                                kWaitMs))
                            problems +=
                                QStringLiteral("A drag by an empty spot took the dialog to %1, not %2. ")
                                    .arg(placeText(pelko::test::screenGeometry(xid(dialog))),
                                         placeText(dropped));
                        const QRect left = pelko::test::screenGeometry(xid(dialog));
                        pelko::test::moveTo(ok->mapToGlobal(ok->rect().center()));
                        QTest::qWait(300);
                        if (pelko::test::screenGeometry(xid(dialog)) != left)
                            problems += QStringLiteral("The dialog went on moving after the drag ended. ");
                    }
                    click(ok);
                    if (!waitRunningEvents([dialog] { return !dialog->isVisible(); }, kWaitMs)) {
                        problems += QStringLiteral("A click on OK did not close the dialog. ");
                        dialog->reject();
                    }
                });
            click(setting);
            QVERIFY(waitRunningEvents([&] { return period.done(); }, kWaitMs));
            // Whatever the manager took over with the pointer is let go before the next round.
            QTest::qWait(100);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QCOMPARE(places.size(), 3);
        // A dialog dragged aside reopens where it was left, whole on the screen.
        WhenShown again([] { return static_cast<QWidget*>(shown<CAlarmPeriod>()); },
                        [&](QWidget* dialog) {
                            places << pelko::test::screenGeometry(xid(dialog));
                            static_cast<QDialog*>(dialog)->reject();
                        });
        click(setting);
        QVERIFY(waitRunningEvents([&] { return again.done(); }, kWaitMs));
        QVERIFY2(
            (places.last().topLeft() - places.first().translated(-120, -60).topLeft()).manhattanLength() <= 1,
            qPrintable(placeText(places.last())));
        for (const QRect& place : places) {
            QVERIFY2(screen.contains(place), qPrintable(QStringLiteral("the dialog at %1 on a %2x%3 screen")
                                                            .arg(placeText(place))
                                                            .arg(screen.width())
                                                            .arg(screen.height())));
        }
        QCOMPARE(places[1], places[0]);
        QCOMPARE(places[2], places[0]);
        click(config->currentPage()->findChild<QToolButton*>(QStringLiteral("toolButtonCancel")));
    }

    // A quick click on the free part of the tab strip whose hand slips a few pixels, normal and
    // maximised: the main window neither moves nor changes size, and the next click is a click.
    void aSlippedClickOnTheTabStripLeavesTheMainWindowWhereItIs()
    {
        QVERIFY(goHome(m_window));
        CMainTabBar* strip = m_window->tabBar();
        QVERIFY(strip);
        const QRect band = strip->freeBand(strip->width());
        QVERIFY(!band.isEmpty());
        const QPoint spot = band.center();
        // Only the strip's filler lies there, which leaves the press to the strip.
        QWidget* under = strip->childAt(spot);
        QVERIFY(!under || (under->metaObject() == &QWidget::staticMetaObject && under->children().isEmpty()));
        const bool wasMaximised = strip->isMaximized();
        for (const bool maximised : {false, true}) {
            if (maximised != strip->isMaximized())
                strip->onMaxNormal();
            QVERIFY(waitRunningEvents(
                [&] { return pelko::test::screenGeometry(xid(m_window)) == onScreen(m_window); }, kWaitMs));
            QTest::qWait(200);
            const QRect before = pelko::test::screenGeometry(xid(m_window));
            pelko::test::quickClick(strip->mapToGlobal(spot), QPoint(4, 2));
            pelko::test::moveTo(strip->mapToGlobal(spot) + QPoint(-300, 250));
            QTest::qWait(300);
            QCOMPARE(pelko::test::screenGeometry(xid(m_window)), before);
            QCOMPARE(strip->isMaximized(), maximised);
            // The next click is the user's: it opens the page it presses.
            QWidget* page = openPage(m_window, FuncWidget_DeviceConfig);
            QVERIFY2(page && page->isVisible(), maximised ? "maximised" : "normal");
            QCOMPARE(pelko::test::screenGeometry(xid(m_window)), before);
            QVERIFY(goHome(m_window));
        }
        if (strip->isMaximized() != wasMaximised)
            strip->onMaxNormal();
    }

    // A drag toward each edge of the screen and its corner, past it, then a drag of 300 pixels
    // back: the main window by its tab strip's free band, the motion page's period dialog by an
    // empty spot. A manager may stop a window at the edge with all of it on the screen (icewm, kwin)
    // or let it go past (openbox); the next drag goes from where the window is either way.
    void theNextDragGoesFromWhereTheWindowStopped_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QPoint>("edge");
        const struct
        {
            const char* name;
            QPoint edge;
        } edges[] = {{"left", QPoint(-1, 0)},
                     {"right", QPoint(1, 0)},
                     {"top", QPoint(0, -1)},
                     {"bottom", QPoint(0, 1)},
                     {"bottom right corner", QPoint(1, 1)}};
        for (const bool dialog : {false, true}) {
            for (const auto& e : edges)
                QTest::addRow("%s, %s", dialog ? "period dialog" : "main window", e.name) << dialog << e.edge;
        }
    }

    void theNextDragGoesFromWhereTheWindowStopped()
    {
        QFETCH(bool, dialog);
        QFETCH(QPoint, edge);
        QString problems;
        if (!dialog) {
            QVERIFY(goHome(m_window));
            CMainTabBar* strip = m_window->tabBar();
            if (strip->isMaximized())
                strip->onMaxNormal();
            QVERIFY(waitRunningEvents([&] { return !strip->isMaximized() && !m_window->isMaximized(); },
                                      kWaitMs));
            // The strip's free band, in the window's own coordinates.
            const QRect free =
                strip->freeBand(strip->width()).translated(strip->mapTo(m_window, QPoint(0, 0)));
            dragPastTheEdgeAndBack(
                m_window, free.center(), edge, [&](QPoint local) { return free.contains(local); }, &problems);
            // Back in the middle of the screen for what follows, which a bare server leaves off it.
            const QPoint middle = kit::centredIn(m_window->screen()->geometry(), m_window->size());
            m_window->move(middle);
            QVERIFY(waitRunningEvents(
                [&] { return pelko::test::screenGeometry(xid(m_window)).topLeft() == middle; }, kWaitMs));
        } else {
            // The motion page stays open from one row to the next.
            if (!m_periodSetting || !m_periodSetting->isVisible()) {
                CDeviceConfigWidget* config =
                    openDeviceConfigPage(m_window, m_gate, CDeviceConfigPanel::GroupAlarm, 23);
                QVERIFY(config);
                CVDMotionDetect* motion = nullptr;
                QVERIFY(waitRunningEvents(
                    [&] {
                        auto* page = qobject_cast<CVideoDetectConfig*>(config->currentPage());
                        motion = page ? page->motionPage() : nullptr;
                        return motion && motion->isVisible() && motion->recordLoaded();
                    },
                    kWaitMs));
                m_periodSetting = motion->findChild<QToolButton*>(QStringLiteral("toolButtonPeriodSetting"));
                QVERIFY(m_periodSetting);
            }
            WhenShown period([] { return static_cast<QWidget*>(shown<CAlarmPeriod>()); },
                             [&](QWidget* w) {
                                 auto* d = static_cast<CAlarmPeriod*>(w);
                                 // Below the time line, between the two buttons.
                                 dragPastTheEdgeAndBack(
                                     d, QPoint(392, 590), edge,
                                     [d](QPoint local) { return d->movesAt(local); }, &problems);
                                 d->reject();
                             });
            click(m_periodSetting);
            QVERIFY(waitRunningEvents([&] { return period.done(); }, kWaitMs * 4));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

DESKTOP_TEST(TestWindowsMoveOnlyByADrag);
#include "test_window_drag.moc"
