// A frameless window keeps a caption the user can reach, whatever the window manager allows: the
// main window by its tab strip, the Add Device dialog (modal: nothing else of the program answers
// while it is open) by its title band, and the TV wall's decoder preview, a panel, by its title bar.
// Each is dragged by the far side of its caption until the pointer stands on an edge of the screen.
// Read from the server, a strip of the caption then lies inside the work area the manager publishes
// (not under its taskbar), the screen shows the window there, and a drag from there brings it back.
// A dialog left out of reach while it was hidden comes back in as it is shown again.
#include "gui/devices/CDeviceEditDlg.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/tvwall/CDecCofingPanel.h"
#include "gui/tvwall/CDecoderDisplayBox.h"
#include "gui/widgets/CTitleBar.h"
#include "gui/widgets/ScreenPlacement.h"
#include "tests/gui/desktop/DesktopTest.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

namespace {

// How much of a caption a hand needs to take it by.
constexpr int kGrip = 10;

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window is put in the middle of the work area, dragged by the side of its caption (caption:
// in the window's coordinates) away from the edge (edge: -1 left or top, 1 right or bottom) until
// the pointer stands on the screen's edge. Then a strip of the caption must lie inside the work
// area with the window seen there, and a drag of 200 pixels from there must move the window by as
// much, back toward the middle.
void dragToTheEdge(QWidget* window, const QRect& caption, QPoint edge, QString* problems)
{
    const QRect screen = window->screen()->geometry();
    QRect work = pelko::test::workArea();
    const QPoint middle = kit::centredIn(work, window->size());
    window->move(middle);
    if (!waitRunningEvents([&] { return pelko::test::screenGeometry(xid(window)).topLeft() == middle; },
                           kWaitMs)) {
        *problems += QStringLiteral("The window did not go to the middle of the screen: %1. ")
                         .arg(pelko::test::describeWindow(xid(window)));
        return;
    }
    // The far side of the caption from the edge: the drag takes the caption as far out as it can go.
    const QPoint spot(edge.x() < 0   ? caption.right() - 3
                      : edge.x() > 0 ? caption.left() + 3
                                     : caption.center().x(),
                      edge.y() < 0   ? caption.bottom() - 3
                      : edge.y() > 0 ? caption.top() + 3
                                     : caption.center().y());
    const QPoint from = middle + spot;
    const QPoint to(edge.x() < 0   ? screen.left()
                    : edge.x() > 0 ? screen.right()
                                   : from.x(),
                    edge.y() < 0   ? screen.top()
                    : edge.y() > 0 ? screen.bottom()
                                   : from.y());
    pelko::test::dragAndDrop(from, to);
    const QRect stopped = settledPlace(window);
    // The work area as the manager has it now.
    work = pelko::test::workArea();
    const QRect inReach = caption.translated(stopped.topLeft()).intersected(work);
    // A point of that strip, kGrip pixels in from its ends, that the screen shows of the window.
    QPoint grip(-1, -1);
    for (int y = inReach.top() + kGrip / 2; grip.x() < 0 && y <= inReach.bottom() - kGrip / 2; y += 2) {
        for (int x = inReach.left() + kGrip / 2; grip.x() < 0 && x <= inReach.right() - kGrip / 2; x += 4) {
            if (pelko::test::windowSeenAt(QPoint(x, y)) == xid(window))
                grip = QPoint(x, y);
        }
    }
    if (inReach.width() < kGrip || inReach.height() < kGrip || grip.x() < 0) {
        *problems +=
            QStringLiteral("Dragged from %1,%2 to %3,%4 the window stopped at %5: of its caption "
                           "only %6 lies in the work area %7, %8 seen there. ")
                .arg(from.x())
                .arg(from.y())
                .arg(to.x())
                .arg(to.y())
                .arg(rectText(stopped), inReach.isEmpty() ? QStringLiteral("nothing") : rectText(inReach),
                     rectText(work), grip.x() < 0 ? QStringLiteral("none of it") : QStringLiteral("it"));
        return;
    }
    // A press there takes the window back.
    const QPoint back = -edge * 200;
    pelko::test::dragAndDrop(grip, grip + back);
    const QRect after = settledPlace(window);
    const QPoint moved = after.topLeft() - stopped.topLeft();
    if (std::abs(moved.x() - back.x()) > 1 || std::abs(moved.y() - back.y()) > 1)
        *problems +=
            QStringLiteral("Stopped at %1, a drag by %2,%3 from its caption at %4,%5 moved the window "
                           "to %6. ")
                .arg(rectText(stopped))
                .arg(back.x())
                .arg(back.y())
                .arg(grip.x())
                .arg(grip.y())
                .arg(rectText(after));
    // Back in the middle for what follows (the dialog's Cancel).
    window->move(middle);
    waitRunningEvents([&] { return pelko::test::screenGeometry(xid(window)).topLeft() == middle; }, kWaitMs);
}

// The Add Device dialog's title band, in its coordinates: what it is dragged by.
QRect titleBand(const QWidget* dialog)
{
    return QRect(0, 1, dialog->width(), CFramelessDialog::kTitleBottom);
}

} // namespace

class TestCaptionsStayInReach : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    long m_decoder = 0;

    CDeviceManagerWidget* deviceManagerPage()
    {
        return qobject_cast<CDeviceManagerWidget*>(openPage(m_window, FuncWidget_DeviceManager));
    }

    // The main window back in the middle of the work area for what follows.
    void mainWindowToTheMiddle()
    {
        const QPoint middle = kit::centredIn(pelko::test::workArea(), m_window->size());
        m_window->move(middle);
        QVERIFY(waitRunningEvents(
            [&] { return pelko::test::screenGeometry(xid(m_window)).topLeft() == middle; }, kWaitMs));
    }

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        m_decoder = onlineDevice("127.0.0.14", QStringLiteral("Wall"));
        QVERIFY(m_decoder > 0);
        CMainTabBar* strip = m_window->tabBar();
        if (strip->isMaximized())
            strip->onMaxNormal();
    }

    void aDragLeavesTheCaptionInReach_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QPoint>("edge");
        const struct
        {
            const char* name;
            QPoint edge;
        } edges[] = {{"top", QPoint(0, -1)},
                     {"bottom", QPoint(0, 1)},
                     {"left", QPoint(-1, 0)},
                     {"right", QPoint(1, 0)}};
        for (const char* window : {"main window", "Add Device", "decoder preview"}) {
            for (const auto& e : edges)
                QTest::addRow("%s, %s", window, e.name) << QString::fromLatin1(window) << e.edge;
        }
    }

    void aDragLeavesTheCaptionInReach()
    {
        QFETCH(QString, window);
        QFETCH(QPoint, edge);
        QString problems;
        if (window == QLatin1String("main window")) {
            QVERIFY(goHome(m_window));
            CMainTabBar* strip = m_window->tabBar();
            QVERIFY(!strip->isMaximized());
            dragToTheEdge(m_window,
                          strip->freeBand(strip->width()).translated(strip->mapTo(m_window, QPoint(0, 0))),
                          edge, &problems);
            mainWindowToTheMiddle();
        } else if (window == QLatin1String("Add Device")) {
            auto* page = deviceManagerPage();
            QVERIFY(page);
            WhenShown drag([] { return static_cast<QWidget*>(shown<CDeviceEditDlg>()); },
                           [&](QWidget* w) {
                               auto* dialog = static_cast<CDeviceEditDlg*>(w);
                               dragToTheEdge(dialog, titleBand(dialog), edge, &problems);
                               click(dialog->cancelButton());
                               if (!waitRunningEvents([dialog] { return !dialog->isVisible(); }, kWaitMs)) {
                                   problems += QStringLiteral("Cancel did not close the dialog. ");
                                   dialog->reject();
                               }
                           });
            click(page->manualAddButton());
            QVERIFY2(waitRunningEvents([&] { return drag.done(); }, kWaitMs * 4), "the dialog never came up");
        } else {
            auto* page = qobject_cast<CDecCofingPanel*>(openPage(m_window, FuncWidget_Decoder));
            QVERIFY(page);
            page->onShowDecoderDisplay(m_decoder);
            CDecoderDisplayBox* box = page->displayBox();
            QVERIFY(box);
            QVERIFY(waitRunningEvents([&] { return box->isVisible() && pelko::test::isViewable(xid(box)); },
                                      kWaitMs));
            auto* title = box->findChild<CTitleBar*>();
            QVERIFY(title);
            dragToTheEdge(box, title->grabArea(), edge, &problems);
            box->hide();
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The dialog left below the work area (a place kept from before, or where a manager put it)
    // while it was hidden: opened again, its caption is in reach.
    void aDialogOutOfReachComesBackAsItOpens()
    {
        auto* page = deviceManagerPage();
        QVERIFY(page);
        const QRect screen = m_window->screen()->geometry();
        WhenShown leave([] { return static_cast<QWidget*>(shown<CDeviceEditDlg>()); },
                        [&](QWidget* w) {
                            auto* dialog = static_cast<CDeviceEditDlg*>(w);
                            dialog->reject();
                            waitRunningEvents([dialog] { return !pelko::test::isViewable(xid(dialog)); },
                                              kWaitMs);
                            dialog->move(screen.center().x() - dialog->width() / 2, screen.bottom() - 4);
                        });
        click(page->manualAddButton());
        QVERIFY2(waitRunningEvents([&] { return leave.done(); }, kWaitMs * 2), "the dialog never came up");
        QRect opened;
        QRect work;
        bool seen = false;
        WhenShown look(
            [] { return static_cast<QWidget*>(shown<CDeviceEditDlg>()); },
            [&](QWidget* w) {
                auto* dialog = static_cast<CDeviceEditDlg*>(w);
                waitRunningEvents([dialog] { return pelko::test::isViewable(xid(dialog)); }, kWaitMs);
                opened = settledPlace(dialog);
                work = pelko::test::workArea();
                const QRect band = titleBand(dialog).translated(opened.topLeft()).intersected(work);
                seen = band.height() >= kGrip && pelko::test::windowSeenAt(band.center()) == xid(dialog);
                dialog->reject();
            });
        click(page->manualAddButton());
        QVERIFY2(waitRunningEvents([&] { return look.done(); }, kWaitMs * 2), "the dialog never came up");
        QVERIFY2(seen,
                 qPrintable(QStringLiteral("the dialog opened at %1, its title band out of the work area %2")
                                .arg(rectText(opened), rectText(work))));
    }
};

DESKTOP_TEST(TestCaptionsStayInReach);
#include "test_caption_reach.moc"
