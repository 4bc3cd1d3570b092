// Windows the program moves by an empty spot or by its own title bar, as a user meets them: a quick
// click there (one the program reads after the button is up, as a busy program does), the pointer
// then taken elsewhere. The window must stay where it was until a drag moves it, and the next click
// must reach the button it is meant for. The alarm period dialog of the motion detection page, and
// the main window's tab strip.
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/alarm/CAlarmPeriod.h"
#include "gui/remoteconfig/alarm/CVideoDetectConfig.h"
#include "gui/shell/CMainTabBar.h"
#include "tests/gui/desktop/DesktopTest.h"

#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

class TestWindowsMoveOnlyByADrag : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    long m_gate = 0;

    static QString placeText(const QRect& place)
    {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(place.x())
            .arg(place.y())
            .arg(place.width())
            .arg(place.height());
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
};

DESKTOP_TEST(TestWindowsMoveOnlyByADrag);
#include "test_window_drag.moc"
