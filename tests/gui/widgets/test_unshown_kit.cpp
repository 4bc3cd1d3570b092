/*
 * Builds the kit's layout, bar, list, dialog, painter and panel widgets one at a time, drives them
 * with events and compares geometry, signals and colours with worked-out numbers. Input goes in
 * through QTest clicks and keys, through the kittest helpers, or as a bare QEvent given to
 * sendEvent, which returns after the widget has handled it. Results come back through getters,
 * QSignalSpy counts and child lookups by type or object name. Animations are moved to their end by
 * hand, so no test sits through a fade. PanelPainter's base colour and the pixmap cache are shared
 * by the whole process, so tests that depend on them set them first.
 */
#include "gui/widgets/CButtonPanel.h"
#include "gui/widgets/CFancyDialog.h"
#include "gui/widgets/CFancyTabBar.h"
#include "gui/widgets/CListWidget.h"
#include "gui/widgets/CMyCloudWidget.h"
#include "gui/widgets/FancyActionBar.h"
#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/PanelPainter.h"
#include "tests/gui/widgets/KitTest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Row breaking, size sums, item ownership and inherited spacing of FlowLayout, checked through
// geometry without showing a window.
class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    // Three items of 100 x 30 with gaps of 10 and no margin. At 250 the second ends at 210 and the
    // third would end at 320, so it starts a row at y = 30 + 10 = 40, and the height is 40 + 30 =
    // 70. At 320 the third ends exactly on the edge and still fits. At 100 the height is 3 * 30 +
    // 2 * 10 = 110.
    void wrapsRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");
        QTest::newRow("250: two and one") << 250 << QList<QPoint>{{0, 0}, {110, 0}, {0, 40}} << 70;
        QTest::newRow("320: all in one row") << 320 << QList<QPoint>{{0, 0}, {110, 0}, {220, 0}} << 30;
        QTest::newRow("100: one per row") << 100 << QList<QPoint>{{0, 0}, {0, 40}, {0, 80}} << 110;
    }
    void wrapsRows()
    {
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);
        QWidget host;
        // The layout is installed on the host when it is made, so the widgets added below become
        // the host's children and are deleted with it.
        auto* flow = new FlowLayout(&host, 0, 10, 10);
        QList<QWidget*> items;
        for (int i = 0; i < 3; ++i) {
            auto* w = new QWidget;
            w->setFixedSize(100, 30);
            flow->addWidget(w);
            items << w;
        }
        // Setting the geometry by hand places the items at once. The height of 400 is more than
        // any data row needs, so the width alone decides the breaks.
        flow->setGeometry(QRect(0, 0, width, 400));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(items[i]->pos(), positions[i]);
        // The height asked for in advance has to agree with the rows just laid out; a parent
        // layout reserves space from this answer.
        QCOMPARE(flow->heightForWidth(width), height);
        QVERIFY(flow->hasHeightForWidth());
        QCOMPARE(flow->expandingDirections(), Qt::Orientations());
    }

    // The minimum is the widest item by the tallest item plus the margin on both sides: 40 + 2 * 5
    // = 50 wide and 50 + 2 * 5 = 60 high. The two values come from different items, so a sum or a
    // single item's size would not match.
    void sizesAndOwnership()
    {
        auto* flow = new FlowLayout(5, 10, 10);
        QWidget host;
        host.setLayout(flow);
        auto* a = new QWidget;
        a->setMinimumSize(40, 20);
        auto* b = new QWidget;
        b->setMinimumSize(30, 50);
        flow->addWidget(a);
        flow->addWidget(b);
        QCOMPARE(flow->minimumSize(), QSize(50, 60));
        QCOMPARE(flow->sizeHint(), flow->minimumSize());
        QLayoutItem* taken = flow->takeAt(0);
        QVERIFY(taken);
        QCOMPARE(flow->count(), 1);
        // takeAt hands the layout item to its caller, who has to delete it. The widget itself
        // stays a child of the host and goes with it.
        delete taken;
        // An index past the end gives null and leaves the layout as it is.
        QCOMPARE(flow->takeAt(5), nullptr);
    }

    // A spacing of -1 means "ask the parent layout". The flow has to be added to the outer layout
    // before the question, which then yields 7; without a parent the answer stays -1.
    void negativeSpacingDefersToTheParent()
    {
        QWidget host;
        auto* outer = new QVBoxLayout(&host);
        outer->setSpacing(7);
        auto* flow = new FlowLayout(0, -1, -1);
        outer->addLayout(flow);
        QCOMPARE(flow->horizontalSpacing(), 7);
        QCOMPARE(flow->verticalSpacing(), 7);
        FlowLayout orphan(0, -1, -1);
        QCOMPARE(orphan.horizontalSpacing(), -1);
    }
};

// The bar at the edge of an anchor widget: a narrow strip until the mouse enters, a wide bar until
// the fade after leaving has ended.
class TestFancyTabBar : public QObject
{
    Q_OBJECT

private slots:
    void collapsedAndHoveredWidths()
    {
        QWidget anchor;
        anchor.resize(400, 300);
        CFancyTabBar bar;
        bar.setAnchor(&anchor);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        QVERIFY(bar.isCollapsed());
        QCOMPARE(bar.size(), QSize(12, 200));
        // The bar's x is the anchor's width less its own, so the right edges meet: 388 when
        // collapsed and 320 when 80 wide. A change of width therefore has to move the bar as well.
        QCOMPARE(bar.pos(), QPoint(400 - 12, 50));

        QSignalSpy entered(&bar, &CFancyTabBar::mouseEnter);
        kittest::hover(&bar, QPoint(5, 100));
        QCOMPARE(entered.count(), 1);
        QVERIFY(!bar.isCollapsed());
        QCOMPARE(bar.width(), 80);
        QCOMPARE(bar.pos(), QPoint(400 - 80, 50));

        // Leaving fades it away; at the end of the fade it is collapsed again.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&bar, &leave);
        // The animation is a child of the bar, so it can be found by type without an accessor.
        auto* fade = bar.findChild<QPropertyAnimation*>();
        QVERIFY(fade);
        QCOMPARE(fade->state(), QAbstractAnimation::Running);
        QCOMPARE(fade->duration(), 1000);
        // Jumping to the full duration finishes the animation on the spot, and the collapse that
        // hangs on its end follows before the next line.
        fade->setCurrentTime(1000);
        QVERIFY(bar.isCollapsed());
        QCOMPARE(bar.width(), 12);
        // The fader is back at 1 after the collapse, so the narrow strip is not left faded out.
        QCOMPARE(bar.fader(), 1.0f);
    }

    // Detaching takes away both ways to collapse: the direct call is ignored, and a Leave event
    // does not start the fade. The animation object exists all the same, merely stopped.
    void detachedNeverCollapses()
    {
        CFancyTabBar bar;
        bar.setDetached(true);
        bar.setCollapsed(true, false);
        QVERIFY(!bar.isCollapsed());
        QCOMPARE(bar.sizeHint(), QSize(80, 200));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&bar, &leave);
        QCOMPARE(bar.findChild<QPropertyAnimation*>()->state(), QAbstractAnimation::Stopped);
    }
};

// Rows of CListWidget have a text cell in column 0 and a cell that closes the row in column 1.
// Closing is reported by a signal.
class TestListWidget : public QObject
{
    Q_OBJECT

private slots:
    void removingRowsMovesTheCurrentRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("after");
        // Removing the last row moves the current one up, from 2 to 1. Removing the first leaves
        // the number at 0, though another row now has it. With no row left the current row is -1.
        QTest::newRow("last of three") << 3 << 2 << 2 << 1;
        QTest::newRow("first of three") << 3 << 0 << 0 << 0;
        QTest::newRow("only row") << 1 << 0 << 0 << -1;
    }
    void removingRowsMovesTheCurrentRow()
    {
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(int, removed);
        QFETCH(int, after);
        CListWidget list;
        for (int i = 0; i < rows; ++i)
            list.addRow(QString("View %1").arg(i), i);
        list.setCurrentRow(current);
        // The spy is made after setCurrentRow, so it counts what the removal causes and nothing
        // earlier. The signal is overloaded, hence the explicit choice of the two-int form.
        QSignalSpy changed(&list, qOverload<int, int>(&CListWidget::currentRowChanged));
        list.removeRow(removed);
        QCOMPARE(list.currentRow(), after);
        // One signal is expected even where the number stays 0, because the row behind that number
        // is a different one.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), after);
        QCOMPARE(list.topLevelItemCount(), rows - 1);
    }

    void setUpAndRowData()
    {
        CListWidget list;
        QCOMPARE(list.columnCount(), 2);
        QVERIFY(list.isHeaderHidden());
        QTreeWidgetItem* item = list.addRow("Front door", 12);
        // The id given to addRow is kept in column 0 under UserRole + 1, next to the visible text.
        QCOMPARE(item->data(0, Qt::UserRole + 1).toInt(), 12);
        QCOMPARE(list.itemDelegate()->sizeHint(QStyleOptionViewItem(), list.model()->index(0, 0)).height(),
                 18);
    }

    // Return reports the current row, here 1, as a model index. Delete asks for closing, and the
    // count staying at 1 afterwards shows that Shift+Delete was ignored.
    void keysActivateAndClose()
    {
        CListWidget list;
        list.addRow("a", 0);
        list.addRow("b", 1);
        list.setCurrentRow(1);
        QSignalSpy activated(&list, &CListWidget::activted);
        QSignalSpy closed(&list, &CListWidget::closed);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).value<QModelIndex>().row(), 1);
        QTest::keyClick(&list, Qt::Key_Delete);
        QCOMPARE(closed.count(), 1);
        QTest::keyClick(&list, Qt::Key_Delete, Qt::ShiftModifier); // modifiers: nothing
        QCOMPARE(closed.count(), 1);
    }

    // The list has to be shown so that its rows have real rectangles to click. visualRect answers
    // in viewport coordinates, which is why the clicks go to the viewport and not to the list.
    void clickingTheCloseCellEmitsClosed()
    {
        CListWidget list;
        list.resize(200, 100);
        list.addRow("a", 0);
        list.addRow("b", 1);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy closed(&list, &CListWidget::closed);
        QSignalSpy changed(&list, qOverload<int, int>(&CListWidget::currentRowChanged));
        const QRect closeCell = list.visualRect(list.model()->index(0, 1));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, closeCell.center());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).value<QModelIndex>().row(), 0);
        const QRect textCell = list.visualRect(list.model()->index(1, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, textCell.center());
        // One change after two clicks, and it names row 1: the click on the close cell of row 0
        // did not report a new current row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
    }
};

// Windows, action buttons, painted panels and the cloud page, each made on its own.
class TestUnshownWindows : public QObject
{
    Q_OBJECT

private slots:
    void fancyDialogCentresItsRoundedWindow()
    {
        CFancyDialog dialog;
        dialog.move(100, 100);
        dialog.resize(600, 500);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        CWindow* window = dialog.contentWindow();
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QCOMPARE(window->size(), QSize(400, 300));
        // Centring leaves (600 - 400) / 2 = 100 at the sides and (500 - 300) / 2 = 100 above and
        // below. Added to the dialog's own place of 100, 100 this gives 200, 200 on the screen,
        // since the content is a window of its own.
        QCOMPARE(window->pos(), QPoint(100 + 100, 100 + 100));
        // Qt keeps the opacity as a byte, so 0.5 reads back as 127 / 255, about 0.498; an exact
        // comparison would fail.
        QVERIFY(qAbs(dialog.windowOpacity() - 0.5) < 0.01);
        // The mask leaves out the corner pixel and keeps the middle, which is how the rounded
        // shape shows without comparing pixels.
        QVERIFY(!window->mask().contains(QPoint(0, 0)));
        QVERIFY(window->mask().contains(QPoint(200, 150)));
        QCOMPARE(window->contentsMargins(), QMargins(6, 38, 6, 6));
    }

    // Dragging an empty spot by 20, 30 takes the window from 50, 50 to 70, 80. The second drag
    // begins at 110, 110, inside the label that covers 100 to 199 across and 100 to 129 down, and
    // the window has to stay.
    void contentWindowIsDraggedByAnEmptySpot()
    {
        CWindow window;
        window.setGeometry(50, 50, 400, 300);
        auto* child = new QLabel("content", &window);
        child->setGeometry(100, 100, 100, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        kittest::drag(&window, QPoint(10, 10), {QPoint(20, 30)});
        QCOMPARE(window.pos(), QPoint(70, 80));
        kittest::drag(&window, QPoint(110, 110), {QPoint(20, 30)}); // on a child: no move
        QCOMPARE(window.pos(), QPoint(70, 80));
    }

    void actionBarButtonsFollowTheirActions()
    {
        FancyActionBar bar;
        QCOMPARE(bar.objectName(), QString("actionbar"));
        QAction run("Run");
        bar.addAction(&run);
        auto* button = bar.findChild<FancyToolButton*>();
        QVERIFY(button);
        QCOMPARE(button->defaultAction(), &run);
        QCOMPARE(button->sizeHint(), QSize(64, 38));
        QCOMPARE(button->minimumSizeHint(), QSize(8, 8));
        bar.show();
        run.setVisible(false);
        // isHidden tells whether the button itself was hidden, apart from the state of the bar
        // around it.
        QVERIFY(button->isHidden());
        run.setVisible(true);
        QVERIFY(!button->isHidden());
        // A forced hide outweighs the action: making the action visible does not bring the button
        // back.
        button->forceVisible(false);
        run.setVisible(true);
        QVERIFY(button->isHidden());

        QAction titled("Build");
        // The bar reads these dynamic properties from the action, so they are set before it is
        // inserted. Heading and subtitle make the button taller than the plain 38.
        titled.setProperty("titledAction", true);
        titled.setProperty("heading", "Project");
        titled.setProperty("subtitle", "a rather long subtitle text here");
        bar.insertAction(0, &titled);
        // Children are listed in the order they were added, so the newest button is the last one.
        auto* titledButton = qobject_cast<FancyToolButton*>(bar.findChildren<FancyToolButton*>().last());
        QVERIFY(titledButton->sizeHint().height() > 38);
        QVERIFY(titledButton->sizeHint().width() >= 90);
    }

    void panelColoursFollowTheBaseColour()
    {
        QCOMPARE(PanelPainter::sidebarFontSize(), 10.0);
        QCOMPARE(PanelPainter::panelTextColor(true), QColor(Qt::black));
        QCOMPARE(PanelPainter::panelTextColor(false), QColor(Qt::white));
        // 25 is the first colour's share in percent: red 200 * 0.25 = 50, green 100 from both,
        // blue 200 * 0.75 = 150.
        QCOMPARE(PanelPainter::mergedColors(QColor(200, 100, 0), QColor(0, 100, 200), 25),
                 QColor(50, 100, 150));
        // The base colour is adjusted on its way in: the hue stays 200, saturation 100 comes back
        // as 70, and value 150 becomes 150 / 3 + 64 = 114. The border then has half of that, 57.
        PanelPainter::setPanelBaseColor(QColor::fromHsv(200, 100, 150));
        const QColor base = PanelPainter::baseColor();
        QCOMPARE(base.hue(), 200);
        QCOMPARE(base.saturation(), 70);
        QCOMPARE(base.value(), 150 / 3 + 64);
        QCOMPARE(PanelPainter::borderColor().value(), base.value() / 2);
        QVERIFY(PanelPainter::highlightColor().value() > base.value());
        QVERIFY(PanelPainter::shadowColor().value() < base.value());
    }

    void gradientsArePaintedOnceAndCached()
    {
        PanelPainter::setPanelBaseColor(QColor(80, 90, 100));
        // Entries from earlier painting would satisfy the lookups below, so the cache is emptied
        // first.
        QPixmapCache::clear();
        QImage target(40, 24, QImage::Format_ARGB32);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        const QRect span(0, 0, 40, 24);
        PanelPainter::verticalGradient(&painter, span, span);
        PanelPainter::horizontalGradient(&painter, span, span);
        PanelPainter::menuGradient(&painter, span, span);
        painter.end();
        const QString rgb = QString::number(PanelPainter::baseColor().rgb());
        QPixmap cached;
        // The keys hold the sizes and the base colour as a decimal number, so a new base colour
        // leads to new entries instead of stale pictures. A change to the key format has to be
        // made here too.
        QVERIFY(QPixmapCache::find(QString("mh_vertical 40 24 40 24 %1").arg(rgb), &cached));
        QVERIFY(QPixmapCache::find(QString("mh_horizontal 40 24 40 24 %1 0").arg(rgb), &cached));
        QVERIFY(QPixmapCache::find(QString("mh_menu 40 24 40 24 %1").arg(rgb), &cached));
        QCOMPARE(target.pixelColor(20, 12).alpha(), 255); // painted over the whole span
    }

    void actionButtonFadesInOnHover()
    {
        FancyToolButton button;
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        auto* fade = button.findChild<QPropertyAnimation*>();
        QVERIFY(fade);
        QCOMPARE(fade->duration(), 125);
        fade->setCurrentTime(125);
        QCOMPARE(button.fader(), 1.0f);
        // The finished animation is deleted from the event loop, so it can still be found for a
        // moment; the macro keeps events running while it polls.
        QTRY_VERIFY_WITH_TIMEOUT(!button.findChild<QPropertyAnimation*>(), 5000); // deletes itself
    }

    // Tinting changes the hue, while the half-transparent grey keeps its alpha of 200 and a
    // lightness of 128 within 2 for rounding. The fully transparent pixel must not become visible.
    void tintKeepsLightnessAndAlpha()
    {
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixelColor(0, 0, QColor(128, 128, 128, 200));
        image.setPixelColor(1, 0, QColor(0, 0, 0, 0));
        PanelPainter::tintImage(image, QColor(Qt::red));
        const QColor tinted = image.pixelColor(0, 0);
        QCOMPARE(tinted.alpha(), 200);
        QVERIFY(tinted.red() > tinted.green());
        QVERIFY(qAbs(tinted.lightness() - 128) <= 2);
        QCOMPARE(image.pixelColor(1, 0).alpha(), 0);
    }

    void cloudPageHidesThePassword()
    {
        CMyCloudWidget page;
        QCOMPARE(page.size(), QSize(769, 482));
        auto* password = page.findChild<QLineEdit*>("lineEditPassword");
        QVERIFY(password);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(page.findChild<QLineEdit*>("lineEditUserName")->echoMode(), QLineEdit::Normal);
        auto* ok = page.findChild<QToolButton*>("toolButtonOK");
        QVERIFY(ok);
        QCOMPARE(ok->text(), QString("OK"));
        QCOMPARE(ok->minimumSize(), QSize(80, 35));
    }
};

// Panels of large buttons, looked up by id, with a line below the mouse's button that shows its
// tip.
class TestButtonPanel : public QObject
{
    Q_OBJECT

private slots:
    void buttonsTextsAndSizes()
    {
        CButtonPanel panel;
        panel.setTitle("General Functions");
        const int first =
            panel.addButton("Record Settings", "Record Settings", QIcon(), 8, QSize(100, 100), "");
        panel.addButton("Device Manager", "Device Manager", QIcon(), 6, 100, 100, "");
        QCOMPARE(first, 8);
        // The 15-character text is broken in front of its space, which stays at the start of the
        // second line; the 14-character text remains on one line.
        QCOMPARE(panel.button(8)->text(), QString("Record\n Settings"));
        QCOMPARE(panel.button(6)->text(), QString("Device Manager"));
        QCOMPARE(panel.button(8)->size(), QSize(100, 100));
        QCOMPARE(panel.button(8)->iconSize(), QSize(60, 60));
        QCOMPARE(panel.button(8)->objectName(), QString("PannelButton"));
        QCOMPARE(panel.button(8)->whatsThis(), QString("Record Settings"));

        // Buttons without an id count up across panels.
        CButtonPanel other;
        const int a = panel.addButton("A", "", QIcon(), -1, 80, 80, "");
        const int b = other.addButton("B", "", QIcon(), -1, 80, 80, "");
        // An id of -1 asks for the next free number from a counter that both panels share. The
        // test compares the two ids with each other, since the counter's start depends on what ran
        // before.
        QCOMPARE(b, a + 1);

        panel.setButtonHidden(6, true);
        QVERIFY(panel.button(6)->isHidden());
    }

    void clickAndTipLine()
    {
        CButtonPanel panel;
        panel.addButton("Playback", "Play recordings", QIcon(), 7, 100, 100, "");
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy clicked(&panel, &CButtonPanel::btnClicked);
        QTest::mouseClick(panel.button(7), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 7);

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(panel.button(7), &enter);
        // The tip is the second text given to addButton. It appears when the mouse enters the
        // button and is cleared on leaving, so a tip does not outlast its button.
        QCOMPARE(panel.tipLabel()->text(), QString("Play recordings"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(panel.button(7), &leave);
        QVERIFY(panel.tipLabel()->text().isEmpty());
    }
};

KIT_TEST(TestFlowLayout);
KIT_TEST(TestFancyTabBar);
KIT_TEST(TestListWidget);
KIT_TEST(TestUnshownWindows);
KIT_TEST(TestButtonPanel);
#include "test_unshown_kit.moc"
