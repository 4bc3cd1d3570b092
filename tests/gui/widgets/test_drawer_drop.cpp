/*
 * Drives a drawer box with mouse presses and index calls, and a drop page with hand-made drag
 * events, and checks what they show, emit and accept. A fresh, shown box is built before each
 * drawer test, with header 0 for the decoder page and header 1 for the cameras page. Where a test
 * opens a page first, its signal spies are attached afterwards, so they count just what the step
 * under test emits. The drop test sends one page an enter, a move and a drop in that order, while
 * a subclass says where the drag came from.
 */
#include "gui/widgets/CDrawerBox.h"
#include "gui/widgets/CDropWidget.h"
#include "tests/gui/widgets/KitTest.h"

#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// Lets a QVariant hold the header pointer, which the spies' recorded arguments need to be read
// back with value<CDrawerBoxItem*>().
Q_DECLARE_METATYPE(CDrawerBoxItem*)

class TestDrawer : public QObject
{
    Q_OBJECT

    CDrawerBox* m_box = nullptr;
    QWidget* m_decoder = nullptr;
    QWidget* m_cameras = nullptr;

    // Headers are numbered in the order they were added. The index must exist, since at() does not
    // tolerate one out of range.
    CDrawerBoxItem* item(int i) const { return m_box->items().at(i); }

private slots:
    // Qt Test runs this before each test function and again for each data row, so no open page or
    // signal carries over. The box must be on screen because isVisible() is false for a page whose
    // window is not shown.
    void init()
    {
        m_box = new CDrawerBox;
        m_decoder = new QWidget;
        m_cameras = new QWidget;
        m_box->addItem("Decoder", m_decoder);
        m_box->addItem("Cameras", m_cameras);
        m_box->resize(200, 300);
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box));
    }
    void cleanup() { delete m_box; }

    void headersAreSetUpAndPagesHidden()
    {
        QCOMPARE(m_box->items().size(), 2);
        QCOMPARE(item(0)->objectName(), QString("DrawerBoxItem"));
        QCOMPARE(item(0)->height(), 25);
        QVERIFY(item(0)->isCheckable());
        QCOMPARE(item(0)->textAlignment(), int(Qt::AlignCenter));
        QVERIFY(m_decoder->isHidden());
        QVERIFY(m_cameras->isHidden());
        QCOMPARE(m_box->sizeHint(), QSize(200, 200));
        QCOMPARE(m_box->currentIndex(), -1);
    }

    // Moving from header 0 to header 1 announces the change in two halves: "changing" carries the
    // header being left, "changed" the one arrived at. Both come as a pointer and as an index, so
    // the spies expect item 0 and 0, then item 1 and 1.
    void pressingASecondHeaderMovesTheOpenPage()
    {
        QTest::mousePress(item(0), Qt::LeftButton);
        QVERIFY(m_decoder->isVisible());

        QSignalSpy changingItem(m_box, qOverload<CDrawerBoxItem*>(&CDrawerBox::currentItemChanging));
        QSignalSpy changingIndex(m_box, qOverload<int>(&CDrawerBox::currentItemChanging));
        QSignalSpy changedItem(m_box, qOverload<CDrawerBoxItem*>(&CDrawerBox::currentItemChanged));
        QSignalSpy changedIndex(m_box, qOverload<int>(&CDrawerBox::currentItemChanged));
        QTest::mousePress(item(1), Qt::LeftButton);

        QCOMPARE(changingItem.count(), 1);
        QCOMPARE(changingItem.at(0).at(0).value<CDrawerBoxItem*>(), item(0));
        QCOMPARE(changingIndex.at(0).at(0).toInt(), 0);
        QCOMPARE(changedItem.at(0).at(0).value<CDrawerBoxItem*>(), item(1));
        QCOMPARE(changedIndex.at(0).at(0).toInt(), 1);
        QVERIFY(!m_decoder->isVisible());
        QVERIFY(m_cameras->isVisible());
        QVERIFY(!item(0)->isChecked());
        QVERIFY(item(1)->isChecked());
        QCOMPARE(m_box->currentIndex(), 1);
    }

    // A second press does not fold the page. Both signals come again, and both carry index 1,
    // since the header left and the header reached are the same.
    void pressingTheOpenHeaderKeepsItOpenAndReemits()
    {
        QTest::mousePress(item(1), Qt::LeftButton);
        QSignalSpy changing(m_box, qOverload<int>(&CDrawerBox::currentItemChanging));
        QSignalSpy changed(m_box, qOverload<int>(&CDrawerBox::currentItemChanged));
        QTest::mousePress(item(1), Qt::LeftButton);
        QCOMPARE(changing.count(), 1);
        QCOMPARE(changing.at(0).at(0).toInt(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QVERIFY(m_cameras->isVisible());
        QVERIFY(item(1)->isChecked());
    }

    void rightPressChangesNothing()
    {
        QSignalSpy changed(m_box, qOverload<int>(&CDrawerBox::currentItemChanged));
        QTest::mousePress(item(0), Qt::RightButton);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!item(0)->isChecked());
        QVERIFY(m_decoder->isHidden());
    }

    // Each row starts with page 0 open. Index 5 is ignored and leaves it open, -1 closes it
    // without a "changed" signal, and 1 moves to the cameras page and emits.
    void setCurrentItemByIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("decoderOpen");
        QTest::addColumn<bool>("emits");
        QTest::newRow("past the end") << 5 << true << false;
        QTest::newRow("-1 closes") << -1 << false << false;
        QTest::newRow("second") << 1 << false << true;
    }
    void setCurrentItemByIndex()
    {
        QFETCH(int, index);
        QFETCH(bool, decoderOpen);
        QFETCH(bool, emits);
        // Opened before the spy exists, so this change is not counted.
        m_box->setCurrentItem(0);
        QSignalSpy changed(m_box, qOverload<int>(&CDrawerBox::currentItemChanged));
        m_box->setCurrentItem(index);
        QCOMPARE(m_decoder->isVisible(), decoderOpen);
        QCOMPARE(changed.count() > 0, emits);
        QCOMPARE(m_box->currentItem(), index == 1 ? item(1) : item(0)); // -1 keeps the record
    }

    // A null page is allowed: the header still becomes checked, but there is no current page and
    // the other two stay hidden.
    void headerWithoutPageOnlyTogglesItsLook()
    {
        m_box->addItem("Empty", nullptr);
        QTest::mousePress(item(2), Qt::LeftButton);
        QVERIFY(item(2)->isChecked());
        QCOMPARE(m_box->currentPage(), nullptr);
        QVERIFY(m_decoder->isHidden() && m_cameras->isHidden());
    }

    // The guarded pointers tell the two fates apart: the header is already deleted when
    // removeItem() returns, while its page lives on, hidden. The current item and page are reset
    // to null, so neither refers to the removed entry.
    void removingTheCurrentClearsItAndKeepsThePage()
    {
        QTest::mousePress(item(1), Qt::LeftButton);
        QPointer<CDrawerBoxItem> header = item(1);
        QPointer<QWidget> page = m_cameras;
        m_box->removeItem(header);
        QVERIFY(header.isNull());
        QVERIFY(!page.isNull());
        QVERIFY(page->isHidden());
        QCOMPARE(m_box->currentItem(), nullptr);
        QCOMPARE(m_box->currentPage(), nullptr);
        QCOMPARE(m_box->items().size(), 1);
        m_box->removeItem(nullptr); // nothing
        QCOMPARE(m_box->items().size(), 1);
    }

    // In this mode headers act independently: opening the second leaves the first open, and
    // pressing the first again closes it. None of the three presses emits "changed".
    void multiOpenTogglesWithoutSignals()
    {
        m_box->setMultiOpen(true);
        QSignalSpy changed(m_box, qOverload<int>(&CDrawerBox::currentItemChanged));
        QTest::mousePress(item(0), Qt::LeftButton);
        QTest::mousePress(item(1), Qt::LeftButton);
        QVERIFY(m_decoder->isVisible() && m_cameras->isVisible());
        QTest::mousePress(item(0), Qt::LeftButton);
        QVERIFY(!m_decoder->isVisible());
        QCOMPARE(changed.count(), 0);
    }

    // Samples lie one pixel inside the top and bottom, clear of the outermost rows. An image 25
    // pixels high is read at rows 1 and 23.
    void headerPaintsItsGradient()
    {
        const QImage image = item(0)->grab().toImage();
        const QColor top = image.pixelColor(image.width() / 2, 1);
        const QColor bottom = image.pixelColor(image.width() / 2, image.height() - 2);
        QVERIFY(top.lightness() > bottom.lightness());
    }
};

// The offscreen platform runs no drag loop, so the drag events are sent by hand and the page is
// told where the drag started.
class PageWithSource : public CDropWidget
{
public:
    // Null stands for a drag that has no source widget in this application.
    QObject* source = nullptr;

protected:
    QObject* dragSource(const QDropEvent*) const override { return source; }
};

class TestDrop : public QObject
{
    Q_OBJECT

private slots:
    // The number in each row is an index into the test's array of sources, so the two must keep
    // the same order. Only the page's own drag, number 3, is refused.
    void acceptsForeignDragsAsAMove_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("another page") << 0 << true;
        QTest::newRow("a plain widget") << 1 << true;
        QTest::newRow("no source widget") << 2 << true;
        QTest::newRow("the page itself") << 3 << false;
    }
    void acceptsForeignDragsAsAMove()
    {
        QFETCH(int, source);
        QFETCH(bool, accepted);
        PageWithSource page;
        CDropWidget otherPage;
        QWidget plain;
        QObject* sources[] = {&otherPage, &plain, nullptr, &page};
        page.source = sources[source];
        QVERIFY(page.acceptDrops());

        QMimeData mime;
        const QPoint at(10, 10);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared by hand on each of the three events, so an accepted flag seen afterwards was set
        // while the event was handled.
        enter.setAccepted(false);
        QApplication::sendEvent(&page, &enter);
        QCOMPARE(enter.isAccepted(), accepted);

        // QApplication passes a move or a drop on to the widget that accepted the enter, so the
        // enter has to be sent first.
        QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(false);
        QApplication::sendEvent(&page, &move);
        QCOMPARE(move.isAccepted(), accepted);

        QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        // Starts as a copy so that the page's change to a move can be seen. A refused drop must
        // still say copy.
        drop.setDropAction(Qt::CopyAction);
        QApplication::sendEvent(&page, &drop);
        QCOMPARE(drop.isAccepted(), accepted);
        QCOMPARE(drop.dropAction(), accepted ? Qt::MoveAction : Qt::CopyAction);
    }
};

KIT_TEST(TestDrawer);
KIT_TEST(TestDrop);
#include "test_drawer_drop.moc"
