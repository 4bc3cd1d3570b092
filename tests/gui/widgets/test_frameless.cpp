/*
 * Checks a frameless child box that is moved and resized with the mouse inside a fixed area, then
 * a tool button and a list view with small additions of their own. The box tests hover at a point
 * first, which selects the edge or the move zone, then drag from that point and compare the
 * geometry with limits worked out from the area. The button tests look at the bound widget or at a
 * painted pixel to see which state the button is in. The list tests count the right-click signals.
 */
#include "gui/widgets/CFramelessWidget.h"
#include "gui/widgets/CMyListView.h"
#include "gui/widgets/CMyToolButton.h"
#include "tests/gui/widgets/KitTest.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

class TestFrameless : public QObject
{
    Q_OBJECT

    QWidget* m_parent = nullptr;
    // A child of the parent widget, which deletes it in cleanup().
    CFramelessWidget* m_box = nullptr;

private slots:
    // The box is created before its parent is shown, so it appears along with it. The final false
    // asks for no close button.
    void init()
    {
        m_parent = new QWidget;
        m_parent->resize(500, 400);
        // The area 400 x 300 at (20, 10): left 20, top 10, right 419, bottom 309.
        m_box = new CFramelessWidget(QRect(20, 10, 400, 300), m_parent, false);
        m_parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_parent));
    }
    void cleanup() { delete m_parent; }

    // The box starts at 100 x 100 whatever the area's size. Mouse tracking has to be on, as
    // otherwise moves without a held button would not arrive and the cursor could not change on
    // hover.
    void startsAtTheAreaCorner()
    {
        QCOMPARE(m_box->geometry(), QRect(20, 10, 100, 100));
        QVERIFY(m_box->testAttribute(Qt::WA_MouseTracking));
        QVERIFY(!m_box->closeButton());
    }

    // This form takes the right and bottom pixels instead of a size: 20 + 400 - 1 = 419 and 10 +
    // 300 - 1 = 309. A drag far past the corner shows that the limits match. The box needs its own
    // show() because its parent is already on screen.
    void inclusiveCornersFormGivesTheSameArea()
    {
        CFramelessWidget box(20, 10, 419, 309, m_parent, false);
        box.show();
        QCOMPARE(box.geometry(), QRect(20, 10, 100, 100));
        kittest::hover(&box, QPoint(50, 50));
        kittest::drag(&box, QPoint(50, 50), {QPoint(1000, 1000)});
        QCOMPARE(box.x() + box.width(), 419);
        QCOMPARE(box.y() + box.height(), 309);
    }

    // Edge codes are 1 left, 2 right, 3 top, 4 bottom, 6 bottom-left, 7 bottom-right and 8
    // top-right, with 0 for moving. The top-left corner has no resize zone: it gives 0 and the
    // move cursor.
    void cursorShapesByZone_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("edge");
        QTest::newRow("inside") << QPoint(50, 50) << int(Qt::SizeAllCursor) << 0;
        QTest::newRow("left edge") << QPoint(2, 50) << int(Qt::SizeHorCursor) << 1;
        QTest::newRow("right edge") << QPoint(98, 50) << int(Qt::SizeHorCursor) << 2;
        QTest::newRow("top edge") << QPoint(50, 1) << int(Qt::SizeVerCursor) << 3;
        QTest::newRow("bottom edge") << QPoint(50, 99) << int(Qt::SizeVerCursor) << 4;
        QTest::newRow("bottom-left") << QPoint(1, 99) << int(Qt::SizeBDiagCursor) << 6;
        QTest::newRow("bottom-right") << QPoint(99, 99) << int(Qt::SizeFDiagCursor) << 7;
        QTest::newRow("top-right") << QPoint(99, 0) << int(Qt::SizeBDiagCursor) << 8;
        QTest::newRow("top-left moves") << QPoint(0, 0) << int(Qt::SizeAllCursor) << 0;
    }
    void cursorShapesByZone()
    {
        QFETCH(QPoint, at);
        QFETCH(int, shape);
        QFETCH(int, edge);
        kittest::hover(m_box, at);
        QCOMPARE(int(m_box->cursor().shape()), shape);
        QCOMPARE(m_box->edge(), edge);
    }

    // The box keeps its size and stops where x + width is 419 and y + height is 309. Hence the far
    // right gives x = 419 - 100 = 319 and far down gives y = 309 - 100 = 209. On the other side it
    // stops at the area's corner (20, 10).
    void moveStaysInTheArea_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("a little") << QPoint(30, 40) << QRect(50, 50, 100, 100);
        QTest::newRow("far right") << QPoint(2000, 0) << QRect(319, 10, 100, 100);
        QTest::newRow("far down") << QPoint(0, 2000) << QRect(20, 209, 100, 100);
        QTest::newRow("far up-left") << QPoint(-2000, -2000) << QRect(20, 10, 100, 100);
    }
    void moveStaysInTheArea()
    {
        QFETCH(QPoint, offset);
        QFETCH(QRect, expected);
        kittest::hover(m_box, QPoint(50, 50));
        kittest::drag(m_box, QPoint(50, 50), {offset});
        QCOMPARE(m_box->geometry(), expected);
        QCOMPARE(m_box->cursor().shape(), Qt::ArrowCursor); // released
    }

    // The first drag is stopped at x = 319, well short of the pointer's travel. The second starts
    // from the box's real place, so the overshoot must leave nothing behind that shifts the end
    // position.
    void dragBackFromTheFarRightEndsAtTheCorner()
    {
        kittest::hover(m_box, QPoint(50, 50));
        kittest::drag(m_box, QPoint(50, 50), {QPoint(2000, 0)});
        kittest::hover(m_box, QPoint(50, 50));
        kittest::drag(m_box, QPoint(50, 50), {QPoint(-5000, -5000)});
        QCOMPARE(m_box->pos(), QPoint(20, 10));
    }

    // The side opposite the grabbed edge stays put, and neither dimension goes below 25. Pulling
    // the left edge right keeps the right side at 20 + 100 = 120, so x ends at 120 - 25 = 95.
    // Pulling the right edge out ends at width 419 - 20 = 399. At a corner the two directions are
    // limited separately: bottom-left by (500, 20) stops at width 25 while the height still grows
    // to 120.
    void resizeByEdge_data()
    {
        QTest::addColumn<QPoint>("grab");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("left edge right, stops at 25")
            << QPoint(1, 50) << QPoint(500, 0) << QRect(95, 10, 25, 100);
        QTest::newRow("left edge left, stops at area")
            << QPoint(1, 50) << QPoint(-500, 0) << QRect(20, 10, 100, 100);
        QTest::newRow("right edge out, stops at area")
            << QPoint(98, 50) << QPoint(1000, 0) << QRect(20, 10, 399, 100);
        QTest::newRow("right edge in, stops at 25")
            << QPoint(98, 50) << QPoint(-500, 0) << QRect(20, 10, 25, 100);
        QTest::newRow("top edge down, stops at 25")
            << QPoint(50, 1) << QPoint(0, 500) << QRect(20, 85, 100, 25);
        QTest::newRow("bottom edge out") << QPoint(50, 99) << QPoint(0, 1000) << QRect(20, 10, 100, 299);
        QTest::newRow("bottom-right") << QPoint(99, 99) << QPoint(30, 20) << QRect(20, 10, 130, 120);
        QTest::newRow("bottom-left") << QPoint(1, 99) << QPoint(500, 20) << QRect(95, 10, 25, 120);
        QTest::newRow("top-right") << QPoint(99, 0) << QPoint(30, 500) << QRect(20, 85, 130, 25);
    }
    void resizeByEdge()
    {
        QFETCH(QPoint, grab);
        QFETCH(QPoint, offset);
        QFETCH(QRect, expected);
        // Hovering sets the edge before the button goes down, as a real pointer would on its way
        // there.
        kittest::hover(m_box, grab);
        kittest::drag(m_box, grab, {offset});
        QCOMPARE(m_box->geometry(), expected);
    }

    void rightButtonDoesNothing()
    {
        kittest::hover(m_box, QPoint(50, 50));
        kittest::drag(m_box, QPoint(50, 50), {QPoint(60, 60)}, Qt::RightButton);
        QCOMPARE(m_box->geometry(), QRect(20, 10, 100, 100));
    }

    // Uses its own box, since the shared one has no close button. The bottom-right corner is
    // dragged by 50 each way, from 100 to 150, to show that the button does not follow the resize.
    void closeButtonSitsTopLeftAndCloses()
    {
        auto* box = new CFramelessWidget(QRect(0, 0, 400, 300), m_parent, true);
        box->show();
        QToolButton* close = box->closeButton();
        QVERIFY(close);
        QCOMPARE(close->geometry(), QRect(0, 0, 20, 20));
        QVERIFY(close->styleSheet().contains(kittest::skinDir() + "/buttons/sys_cls.png"));
        // Resizing keeps it in the corner.
        kittest::hover(box, QPoint(99, 99));
        kittest::drag(box, QPoint(99, 99), {QPoint(50, 50)});
        QCOMPARE(box->size(), QSize(150, 150));
        QCOMPARE(close->pos(), QPoint(0, 0));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!box->isVisible());
    }
};

class TestToolButtonAndList : public QObject
{
    Q_OBJECT

private slots:
    // A widget that was never shown counts as hidden, so the first check proves that checking the
    // button showed the page. Setting the state in code and clicking must both reach the bound
    // widget.
    void boundWidgetFollowsTheCheckedState()
    {
        QWidget page;
        CMyToolButton button("Cameras");
        button.setCheckable(true);
        button.setBindWidget(&page);
        button.setChecked(true);
        QVERIFY(!page.isHidden());
        button.setChecked(false);
        QVERIFY(page.isHidden());
        button.click(); // checked by the click
        QVERIFY(!page.isHidden());

        QWidget other;
        // Binding replaces the earlier widget. The first page therefore stays shown when the
        // button is unchecked.
        button.setBindWidget(&other);
        button.setChecked(false);
        QVERIFY(!page.isHidden()); // no longer bound
        QVERIFY(other.isHidden());
    }

    // A key that was never set gives an invalid QVariant, which a caller can tell apart from a
    // stored zero.
    void userDataIsKeptByKey()
    {
        CMyToolButton button;
        QVERIFY(!button.userData(3).isValid());
        button.setUserData(3, 42);
        QCOMPARE(button.userData(3).toInt(), 42);
    }

    // The pictures are passed in the order normal, pressed, hover, with the fourth left empty.
    // Each has its own colour, so a pixel near the corner tells which is painted: blue is sys_max,
    // green is sys_normal and red is sys_cls.
    void picturesPaintTheButton()
    {
        CMyToolButton button("x");
        button.resize(20, 20);
        button.setPixmaps(kittest::skinDir() + "/buttons/sys_max.png",
                          kittest::skinDir() + "/buttons/sys_normal.png",
                          kittest::skinDir() + "/buttons/sys_cls.png", QString());
        QVERIFY(button.hasPixmaps());
        QVERIFY(kittest::near(kittest::pixelAt(&button, QPoint(1, 1)), QColor(120, 170, 240)));
        // Hover, press and release swap the pictures: hover sys_cls, pressed sys_normal.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&button, &enter);
        QVERIFY(kittest::near(kittest::pixelAt(&button, QPoint(1, 1)), QColor(235, 110, 100)));
        kittest::sendMouse(&button, QEvent::MouseButtonPress, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)),
                           Qt::LeftButton, Qt::LeftButton);
        QVERIFY(kittest::near(kittest::pixelAt(&button, QPoint(1, 1)), QColor(130, 210, 130)));
        // After the release the normal picture returns, not the hover one, although no leave event
        // has been sent.
        kittest::sendMouse(&button, QEvent::MouseButtonRelease, QPoint(5, 5),
                           button.mapToGlobal(QPoint(5, 5)), Qt::LeftButton, Qt::NoButton);
        QVERIFY(kittest::near(kittest::pixelAt(&button, QPoint(1, 1)), QColor(120, 170, 240)));
        // A checked button uses the pressed picture, and keeps it when the pointer leaves.
        button.setCheckable(true);
        button.setChecked(true);
        QVERIFY(kittest::near(kittest::pixelAt(&button, QPoint(1, 1)), QColor(130, 210, 130)));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QVERIFY(
            kittest::near(kittest::pixelAt(&button, QPoint(1, 1)), QColor(130, 210, 130))); // still checked

        // A file that cannot be found does not count as a picture, so with the other three names
        // empty the button reports having none.
        CMyToolButton missing("y");
        missing.setPixmaps(kittest::skinDir() + "/buttons/no_such.png", QString(), QString(), QString());
        QVERIFY(!missing.hasPixmaps());
    }

    void rightClickReportsTheCurrentItem()
    {
        QStandardItemModel model;
        for (const char* name : {"View 1", "View 2", "View 3"})
            model.appendRow(new QStandardItem(name));
        CMyListView view;
        view.setModel(&model);
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy spy(&view, &CMyListView::rightClicked);

        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the view itself. The view is exposed first so that its rows are laid out.
        const QPoint second = view.visualRect(model.index(1, 0)).center();
        QTest::mouseClick(view.viewport(), Qt::RightButton, {}, second);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QModelIndex>().row(), 1);

        // Left and right together: nothing.
        kittest::sendMouse(view.viewport(), QEvent::MouseButtonPress, second,
                           view.viewport()->mapToGlobal(second), Qt::RightButton,
                           Qt::LeftButton | Qt::RightButton);
        QCOMPARE(spy.count(), 1);
    }

    // With no rows there is no item to report, so the signal is left out instead of carrying an
    // invalid index.
    void rightClickOnEmptyListEmitsNothing()
    {
        QStandardItemModel model;
        CMyListView view;
        view.setModel(&model);
        view.resize(200, 200);
        view.show();
        QSignalSpy spy(&view, &CMyListView::rightClicked);
        QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(50, 150));
        QCOMPARE(spy.count(), 0);
    }

    // Callers pass a bare file name without a folder. A name that is not found gives a null icon,
    // which they can test for.
    void iconSetLooksInBothResourceFolders()
    {
        QVERIFY(createIconSet("no_such_picture.png").isNull());
        QVERIFY(!createIconSet("cleartext.png").isNull());
    }
};

KIT_TEST(TestFrameless);
KIT_TEST(TestToolButtonAndList);
#include "test_frameless.moc"
