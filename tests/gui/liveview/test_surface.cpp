// The render surface: where the render frame sits, the PTZ zones and arrow commands, region
// drags, the idle picture and status text, and the render handle.
#include "gui/liveview/QSubWidget.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// Sends the event straight to the widget, so its handler has run by the time this returns. button
// is the one that changed and buttons the set still held: a move carries NoButton with the held
// set, and a release leaves its own button out of the set. The point may lie outside the widget,
// which the drag tests use.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The PTZ commands a spy saw, as "command:type" texts.
QStringList commands(const QSignalSpy& spy)
{
    // In the tests below type 0 starts a command and type 1 stops it, so "3:0" followed by "3:1"
    // is command 3 started and then stopped.
    QStringList out;
    for (const auto& args : spy)
        out << QStringLiteral("%1:%2").arg(args.at(0).toInt()).arg(args.at(1).toInt());
    return out;
}

} // namespace

// Each test builds its own parentless surfaces on the stack, so no surface state passes from one
// test to the next. Q_OBJECT in a .cpp file needs the matching .moc include at the end.
class TestRenderSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }

    void frameLayout_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QSize>("surface");
        QTest::addColumn<QRect>("frame");
        // The top 20 pixels stay free of the frame, which leaves 290 of the 310. At 4:3 the width
        // is 290 * 4 / 3 = 386.67, cut to 386, and the left edge is (640 - 386) / 2 = 127.
        QTest::newRow("4:3 wide surface") << true << 4.0 / 3 << QSize(640, 310) << QRect(127, 20, 386, 290);
        // Here the width is the limit: 400 wide gives 300 high at 4:3, centred from y 50. The
        // expected frame is that box without its top 20 pixels, so it starts at 70 and is 280
        // high.
        QTest::newRow("4:3 square surface") << true << 4.0 / 3 << QSize(400, 400) << QRect(0, 70, 400, 280);
        // 290 * 16 / 9 = 515.56 is cut to 515, and the left edge (640 - 515) / 2 = 62.5 is cut to
        // 62.
        QTest::newRow("16:9 wide surface") << true << 16.0 / 9 << QSize(640, 310) << QRect(62, 20, 515, 290);
        QTest::newRow("no proportion") << false << 4.0 / 3 << QSize(640, 310) << QRect(0, 20, 640, 290);
        QTest::newRow("no proportion square")
            << false << 16.0 / 9 << QSize(400, 400) << QRect(0, 20, 400, 380);
        QTest::newRow("proportion, aspect 0 fills")
            << true << 0.0 << QSize(640, 310) << QRect(0, 20, 640, 290);
    }
    void frameLayout()
    {
        QFETCH(bool, keep);
        QFETCH(double, aspect);
        QFETCH(QSize, surface);
        QFETCH(QRect, frame);
        QSubWidget s(nullptr, 0);
        s.setKeepProportion(keep);
        s.setAspect(aspect);
        s.show();
        // The resize comes after the settings and on a shown surface, so the geometry read next
        // belongs to the final size and aspect.
        s.resize(surface);
        QCOMPARE(s.renderFrame()->geometry(), frame);
    }

    void autoProportionFollowsTheStream()
    {
        QSubWidget s(nullptr, 0);
        s.show();
        s.resize(640, 310);
        s.setKeepProportion(true);
        s.setVideoAspect(16.0 / 9); // not yet in auto mode: stored only
        QCOMPARE(s.renderFrame()->geometry(), QRect(0, 20, 640, 290));
        // Turning auto mode on applies the stored 16:9 at once, with no resize needed; the 4:3
        // that follows is applied as it arrives.
        s.setAutoProportion(true);
        QCOMPARE(s.renderFrame()->geometry(), QRect(62, 20, 515, 290));
        s.setVideoAspect(4.0 / 3);
        QCOMPARE(s.renderFrame()->geometry(), QRect(127, 20, 386, 290));
    }

    void zones_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("zone");
        // y grows downwards, so a negative dy points up. Straight zones are 1 up, 2 down, 3 left
        // and 4 right; the diagonals are 5 left-up, 6 left-down, 7 right-up and 8 right-down.
        QTest::newRow("right axis") << 10 << 0 << 4;
        QTest::newRow("left axis") << -10 << 0 << 3;
        QTest::newRow("down axis") << 0 << 10 << 2;
        QTest::newRow("up axis") << 0 << -10 << 1;
        // The zones meet at the slopes tan(pi/8) = 0.4142 and tan(3pi/8) = 2.4142. With dx 100, a
        // dy of 41 is still right and 42 is diagonal; 241 is still diagonal and 242 is down. These
        // four rows hold the borders to one pixel.
        QTest::newRow("near horizontal right") << 100 << 41 << 4;
        QTest::newRow("diagonal just above tan(pi/8)") << 100 << 42 << 8;
        QTest::newRow("diagonal just below tan(3pi/8)") << 100 << 241 << 8;
        QTest::newRow("near vertical down") << 100 << 242 << 2;
        QTest::newRow("right-up") << 100 << -50 << 7;
        QTest::newRow("left-down") << -100 << 50 << 6;
        QTest::newRow("left-up") << -100 << -50 << 5;
        QTest::newRow("near horizontal left") << -100 << -30 << 3;
        QTest::newRow("near vertical up") << 30 << -100 << 1;
    }
    void zones()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, zone);
        QCOMPARE(QSubWidget::zoneOf(dx, dy), zone);
    }

    void ptzArrowsStartAndStop()
    {
        QSubWidget s(nullptr, 0);
        s.show();
        s.resize(200, 200); // centre (100, 100), dead zone 20 x 20
        // Mode 1 turns the pointer into PTZ commands; regionDrag uses mode 2 for the same mouse
        // events.
        s.setMouseMode(1);
        QSignalSpy ptz(&s, &QSubWidget::sig_sendPtzCommand);

        // The centre starts and stops command 0.
        sendMouse(&s, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
        sendMouse(&s, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&s, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(commands(ptz), QStringList({"0:0", "0:1"}));
        ptz.clear();

        // From the centre into zone 3, then on to zone 1, then out of the surface.
        sendMouse(&s, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        // Drops the "0:0" of this press, so the lists below hold only what the moves cause.
        ptz.clear();
        // (20, 100) lies 80 pixels left of the centre, so the offset (-80, 0) is zone 3. Leaving
        // the centre adds no "0:1" to the list, just the start of the new command.
        sendMouse(&s, QEvent::MouseMove, {20, 100}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(commands(ptz), QStringList({"3:0"}));
        // (100, 10) is 90 pixels above the centre, zone 1. The old command has to stop before the
        // new one starts, so the order in the list matters.
        sendMouse(&s, QEvent::MouseMove, {100, 10}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(commands(ptz), QStringList({"3:0", "3:1", "1:0"}));
        // Leaving the surface with the button held must stop the running command, as no further
        // zone would do it.
        sendMouse(&s, QEvent::MouseMove, {-5, 100}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(commands(ptz), QStringList({"3:0", "3:1", "1:0", "1:1"}));
        QCOMPARE(s.cursor().shape(), Qt::ArrowCursor);
        // The release outside still sends a stop, now for command 0 because no zone is current.
        sendMouse(&s, QEvent::MouseButtonRelease, {-5, 100}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(commands(ptz).last(), QStringLiteral("0:1"));
    }

    void onlyTheLeftButtonMovesTheCamera()
    {
        QSubWidget s(nullptr, 0);
        s.show();
        s.resize(200, 200);
        s.setMouseMode(1);
        QSignalSpy ptz(&s, &QSubWidget::sig_sendPtzCommand);
        QSignalSpy right(&s, &QSubWidget::sig_rightBtnClick);
        QSignalSpy action(&s, &QSubWidget::action);
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            sendMouse(&s, QEvent::MouseButtonPress, {20, 100}, button, button);
            // The points are those that give commands 3 and 1 with the left button, so an empty
            // spy shows that the button made the difference.
            sendMouse(&s, QEvent::MouseMove, {100, 10}, Qt::NoButton, button);
            sendMouse(&s, QEvent::MouseButtonRelease, {100, 10}, button, Qt::NoButton);
        }
        QVERIFY(ptz.isEmpty());
        // One click for the two rounds: the right button reports it and the middle button does
        // not.
        QCOMPARE(right.count(), 1);
        QVERIFY(action.isEmpty());
    }

    void tinySurfaceHasNoDeadZone()
    {
        QSubWidget s(nullptr, 0);
        s.show();
        s.resize(8, 8); // centre (4, 4)
        s.setMouseMode(1);
        // One pixel off the centre is already zone 4. On the 200 pixel surface above, the same
        // offset falls within the dead zone.
        sendMouse(&s, QEvent::MouseMove, {5, 4}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(s.currentZone(), 4);
        sendMouse(&s, QEvent::MouseMove, {4, 4}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(s.currentZone(), 0);
    }

    void regionDrag()
    {
        QSubWidget s(nullptr, 0);
        s.show();
        s.resize(201, 151); // pointer clamped to 0..200 and 0..150
        s.setMouseMode(2);
        // Both handlers write to one list, so it also records which signal came first.
        QStringList order;
        // A failed QVERIFY in here leaves only the lambda, but it still marks the test as failed.
        connect(&s, &QSubWidget::sig_selectRegion, &s, [&](void* h, QPoint a, QPoint b, int w, int hh) {
            QVERIFY(h == s.renderHandle());
            order << QStringLiteral("select %1,%2 %3,%4 %5x%6")
                         .arg(a.x())
                         .arg(a.y())
                         .arg(b.x())
                         .arg(b.y())
                         .arg(w)
                         .arg(hh);
        });
        connect(&s, &QSubWidget::sig_RectanglePoint, &s, [&](void*, QPoint a, QPoint b) {
            order << QStringLiteral("rect %1,%2 %3,%4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
        });

        // Shorter than 5 pixels both ways: nothing.
        sendMouse(&s, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        // The pointer has moved 4 pixels across and 3 down, so both sides are under the limit of
        // 5.
        sendMouse(&s, QEvent::MouseMove, {14, 13}, Qt::NoButton, Qt::LeftButton);
        sendMouse(&s, QEvent::MouseButtonRelease, {14, 13}, Qt::LeftButton, Qt::NoButton);
        QVERIFY(order.filter("select").isEmpty());
        order.clear();

        // A real drag that ends outside: feedback while held, then the region and the reset.
        sendMouse(&s, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&s, QEvent::MouseMove, {120, 90}, Qt::NoButton, Qt::LeftButton);
        // Polls while events are processed, so the feedback may come later than the move that
        // causes it.
        QTRY_VERIFY(order.contains(QStringLiteral("rect 10,10 120,90")));
        sendMouse(&s, QEvent::MouseMove, {500, 400}, Qt::NoButton, Qt::LeftButton);
        sendMouse(&s, QEvent::MouseButtonRelease, {500, 400}, Qt::LeftButton, Qt::NoButton);
        // The end (500, 400) is clamped to (200, 150). The size in the signal is that of the
        // surface, 201x151, and not that of the dragged region.
        const int select = int(order.indexOf(QStringLiteral("select 10,10 200,150 201x151")));
        QVERIFY2(select >= 0, qPrintable(order.join('|')));
        // The region must be the last entry but one, followed only by the empty rectangle that
        // resets the feedback.
        QCOMPARE(order.size(), select + 2);
        QCOMPARE(order.last(), QStringLiteral("rect 0,0 0,0"));
    }

    void idlePictureStatusTextAndStrip()
    {
        QSubWidget idle(nullptr, 0);
        QSubWidget tour(nullptr, 1);
        // The marker is the only setting that differs between the two surfaces, so a colour
        // difference at the probe comes from the idle picture.
        tour.setModeMarker(5);
        for (QSubWidget* s : {&idle, &tour}) {
            s->show();
            s->resize(320, 240);
        }
        const QPoint probe(160, 120);
        const QColor idleColour = idle.grab().toImage().pixelColor(probe);
        const QColor plainColour = tour.grab().toImage().pixelColor(probe);
        QVERIFY2(idleColour != plainColour, "the idle surface shows the skin's idle picture");
        QVERIFY(!idle.toolBarStrip()->isVisible());
        QVERIFY(!idle.renderFrame()->isVisible());

        // The status text stands on the idle picture.
        const QImage before = idle.grab().toImage();
        idle.setStatusText(QStringLiteral("Connecting"));
        QVERIFY(idle.grab().toImage() != before);

        // Showing a video: the strip shows, the frame takes the screen, the picture goes.
        idle.SetWndStatus(1);
        QVERIFY(idle.isShowing());
        QVERIFY(idle.toolBarStrip()->isVisible());
        QVERIFY(idle.renderFrame()->isVisible());
        idle.SetWndStatus(0);
        QVERIFY(!idle.toolBarStrip()->isVisible());
        QVERIFY(!idle.renderFrame()->isVisible());
    }

    void renderHandleIsStable()
    {
        QSubWidget s(nullptr, 0);
        // Asked for before the surface is ever shown: the handle has to exist by then and stay the
        // same.
        void* handle = s.renderHandle();
        QVERIFY(handle != nullptr);
        QCOMPARE(reinterpret_cast<void*>(s.renderFrame()->winId()), handle);
        s.show();
        s.resize(300, 200);
        s.SetWndStatus(1);
        // Showing, resizing and hiding are the steps during which a widget might get a new native
        // window. Whoever holds the old handle would then draw into a window that is gone.
        s.resize(640, 480);
        s.hide();
        s.show();
        s.SetWndStatus(0);
        QCOMPARE(reinterpret_cast<void*>(s.renderFrame()->winId()), handle);
        QVERIFY(s.renderFrame()->testAttribute(Qt::WA_NativeWindow));
        QVERIFY(s.renderFrame()->testAttribute(Qt::WA_PaintOnScreen));
        // With WA_PaintOnScreen set, a null paint engine tells Qt that it does not draw this
        // widget itself, which leaves the pixels to native drawing.
        QVERIFY(s.renderFrame()->paintEngine() == nullptr);
    }

    void frameBufferCopy()
    {
        QSubWidget s(nullptr, 0);
        CVideoFrame* frame = s.renderFrame();
        QSignalSpy status(frame, &CVideoFrame::setWndStatus);
        std::vector<unsigned char> picture(64 * 48 * 3, 7);
        // The buffer goes in as a plain number with its length, 64 * 48 * 3 = 9216 bytes. picture
        // must outlive the call.
        frame->slot_BufferChanged(ulong(quintptr(picture.data())), 64, 48, int(picture.size()));
        QCOMPARE(frame->status(), 1);
        QCOMPARE(frame->frameLength(), int(picture.size()));
        QVERIFY(s.isShowing());
        // Address 1 is not readable memory: a length of 0 has to end the picture without the
        // address being followed.
        frame->slot_BufferChanged(1, 0, 0, 0);
        QCOMPARE(frame->status(), 0);
        QCOMPARE(frame->frameWidth(), 0);
        QVERIFY(!s.isShowing());
        frame->slot_BufferChanged(0, 0, 0, 0);
        QCOMPARE(frame->status(), 0);
        // Each of the three calls emits the status, even the last one, which leaves it at 0.
        QCOMPARE(status.count(), 3);
        QCOMPARE(status.at(0).at(0).toInt(), 1);
    }

    void zoomRectIsKept()
    {
        QSubWidget s(nullptr, 0);
        // The corners (0, 0) and (-1, -1) make a QRect of width and height 0, the value before any
        // zoom is set.
        QCOMPARE(s.zoomRect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
        // The four numbers are two corners, not a corner and a size: the rectangle is 4000 - 100 +
        // 1 = 3901 wide.
        s.setZoomRect(100, 200, 4000, 5000);
        QCOMPARE(s.zoomRect(), QRect(QPoint(100, 200), QPoint(4000, 5000)));
    }
};

LIVEVIEW_TEST(TestRenderSurface);
#include "test_surface.moc"
