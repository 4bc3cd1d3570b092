// The wall scene and its decoder items: drops from the decoder tree, moving and resizing with the
// handles, the wall's edges, the colours of the connection state, and schemes written elsewhere.
#include "TvWallTest.h"
#include "gui/tvwall/CXmlDecoderPreProgramManager.h"
#include "gui/tvwall/QTVWallScene.h"
#include "tests/support/PageTest.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace tvwalltest;

namespace {

// The edges are inclusive, so right and bottom lie one unit inside left + width and top + height:
// left 100 with width 100 gives right 199. The tests put the returned pointer straight into the
// scheme's window list.
sPreProgramWnd* window(long dev, int left, int top, int width, int height)
{
    auto* w = new sPreProgramWnd;
    w->devID = dev;
    w->name = QStringLiteral("Decoder %1").arg(dev);
    w->left = left;
    w->top = top;
    w->right = left + width - 1;
    w->bottom = top + height - 1;
    return w;
}

// Counts what is really in the scene instead of asking decoderCount(), so an item the scene's own
// lookup has lost but still draws is found. items() lists child items too, so the type check keeps
// the resize handles out of the count.
int decoderItemsInScene(const QGraphicsScene& scene)
{
    int count = 0;
    for (QGraphicsItem* item : scene.items())
        count += item->type() == CDecoderItem::Type ? 1 : 0;
    return count;
}

// An unknown code gives the point (0, 0). In the resize test that lies outside the window at (100,
// 100), so a drag from there would miss the item.
QPointF handleCentre(CDecoderItem* item, int code)
{
    for (EResizeFocus* handle : item->handles()) {
        if (handle->code() == code)
            return handle->sceneBoundingRect().center();
    }
    return {};
}

} // namespace

// Each test starts with an empty scheme that the scene does not know yet. The usual order is to
// fill the windows, call loadPreProgram() and then set the edit status. Checks look at both the
// item and the scheme's window, because an edit has to change the two together.
class TestWallScene : public QObject
{
    Q_OBJECT

    QTVWallScene* m_scene = nullptr;
    sPreProgram* m_scheme = nullptr;

private slots:
    void init()
    {
        pagetest::reset();
        m_scene = new QTVWallScene;
        m_scene->setSceneRect(0, 0, kWallWidth, kWallHeight);
        m_scheme = new sPreProgram;
        m_scheme->name = QStringLiteral("wall");
    }
    void cleanup()
    {
        // The scene goes first because it may still hold the scheme's pointer; the other order
        // would leave it with a dead one while it is destroyed.
        delete m_scene;
        delete m_scheme;
    }

    void dropsPlaceDecodersInEditStatusOnly()
    {
        m_scene->loadPreProgram(m_scheme);
        auto data = rowsData({deviceRow(31, QStringLiteral("Wall Decoder"), 3, 2)});
        // The scheme is loaded but the edit status is still off, so the drop gives the toast and
        // leaves the scheme empty.
        dropOnScene(m_scene, {1950.7, 980.2}, data.get());
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Not Edit Status!")});
        QVERIFY(m_scheme->windows.isEmpty());

        m_scene->setEditStatus(true);
        dropOnScene(m_scene, {1950.7, 980.2}, data.get());
        QCOMPARE(m_scheme->windows.size(), 1);
        const sPreProgramWnd* w = m_scheme->windows[0];
        QCOMPARE(w->devID, 31L);
        QCOMPARE(w->name, QStringLiteral("Wall Decoder"));
        // The drop point loses its fraction, (1950.7, 980.2) becoming (1950, 980), and a new item
        // is 100 by 80. With inclusive edges the far corner is 1950 + 100 - 1 = 2049 and 980 + 80
        // - 1 = 1059.
        QCOMPARE(QRect(QPoint(w->left, w->top), QPoint(w->right, w->bottom)),
                 QRect(QPoint(1950, 980), QPoint(2049, 1059)));
        CDecoderItem* item = m_scene->decoderItem(31);
        QVERIFY(item && item->isEditable());
        QCOMPARE(item->pos(), QPointF(1950, 980));
        QCOMPARE(item->color(), kDecoderConnected);

        // Refused: the same decoder again, a camera row, a decoder row of another model, and a
        // stream that breaks off.
        dropOnScene(m_scene, {10, 10}, data.get());
        // The rows that were accepted end in 3, 2. This one differs in both numbers and the next
        // one in the last alone, so each of the two values is seen to matter.
        dropOnScene(m_scene, {10, 10}, rowsData({deviceRow(2, QStringLiteral("Camera"), 2, 3)}).get());
        dropOnScene(m_scene, {10, 10}, rowsData({deviceRow(32, QStringLiteral("Other"), 3, 3)}).get());
        QMimeData broken;
        QByteArray bytes = encodeModelRows({deviceRow(33, QStringLiteral("Broken"), 3, 2)});
        // Three bytes short, the last value of the row cannot be read whole, though the format
        // name is still the right one.
        bytes.chop(3);
        broken.setData(modelRowsFormat(), bytes);
        dropOnScene(m_scene, {10, 10}, &broken);
        QCOMPARE(m_scheme->windows.size(), 1);
        QCOMPARE(m_scene->decoderCount(), 1);

        // Several decoders in one drag each get an item.
        dropOnScene(
            m_scene, {100, 100},
            rowsData({deviceRow(34, QStringLiteral("A"), 3, 2), deviceRow(35, QStringLiteral("B"), 3, 2)})
                .get());
        QCOMPARE(m_scene->decoderCount(), 3);
        // The one toast is the "Not Edit Status!" from the start: the refused drops in edit status
        // add none.
        QCOMPARE(pagetest::toasts().all().size(), 1);
    }

    // The window starts at (100, 100) with 100 by 80. Handle 3 moves the far corner (100 + 30, 80
    // + 10), handle 7 the near one, handle 2 the right edge and handle 0 the top. A size of 32 by
    // 32 is still taken (100 - 68, 80 - 48). A result below that or off the wall leaves the old
    // rectangle; it is not trimmed to the limit. Code -1 stands for dragging the item itself.
    void handlesResizeAndMoveWithinTheWall_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<QRect>("expected"); // position and size after the release
        QTest::newRow("handle 3 by (+30, +10)") << 3 << QPointF(30, 10) << QRect(100, 100, 130, 90);
        QTest::newRow("handle 7 by (+10, +10)") << 7 << QPointF(10, 10) << QRect(110, 110, 90, 70);
        QTest::newRow("handle 2 by (+50, 0)") << 2 << QPointF(50, 0) << QRect(100, 100, 150, 80);
        QTest::newRow("handle 0 by (0, -20)") << 0 << QPointF(0, -20) << QRect(100, 80, 100, 100);
        QTest::newRow("handle 5 shrunk past the least") << 5 << QPointF(90, -70) << QRect(100, 100, 100, 80);
        QTest::newRow("handle 3 to the least") << 3 << QPointF(-68, -48) << QRect(100, 100, 32, 32);
        QTest::newRow("handle 7 past the wall") << 7 << QPointF(-200, 0) << QRect(100, 100, 100, 80);
        QTest::newRow("moved") << -1 << QPointF(300, 200) << QRect(400, 300, 100, 80);
        QTest::newRow("moved off the wall") << -1 << QPointF(-150, 0) << QRect(100, 100, 100, 80);
    }
    void handlesResizeAndMoveWithinTheWall()
    {
        QFETCH(int, code);
        QFETCH(QPointF, by);
        QFETCH(QRect, expected);
        m_scheme->windows << window(31, 100, 100, 100, 80);
        m_scene->loadPreProgram(m_scheme);
        m_scene->setEditStatus(true);
        CDecoderItem* item = m_scene->decoderItem(31);
        QVERIFY(item);
        // The handles show when the item is selected in edit status, and Qt sends no mouse events
        // to hidden items, so selecting comes before the drag.
        item->setSelected(true);
        for (EResizeFocus* handle : item->handles())
            QVERIFY(handle->isVisible());
        // Without a handle the drag begins at the middle of the item: 100 + 100 / 2 and 100 + 80 /
        // 2.
        const QPointF from = code < 0 ? QPointF(150, 140) : handleCentre(item, code);
        drag(m_scene, from, from + by);
        QCOMPARE(QRectF(item->pos(), QSizeF(item->itemWidth(), item->itemHeight())), QRectF(expected));
        const sPreProgramWnd* w = m_scheme->windows[0];
        // Built from two corners, QRect counts them as inclusive, just as the window stores them.
        // Left 100 and right 229 therefore match a width of 130.
        QCOMPARE(QRect(QPoint(w->left, w->top), QPoint(w->right, w->bottom)), expected);
        // The release leaves no rubber band behind and a handle press keeps the selection.
        QCOMPARE(item->childItems().size(), 8);
        QVERIFY(item->isSelected());
    }

    void aStepThatLeavesTheWallIsDropped()
    {
        // The last valid position stays while later steps would cross the edge.
        m_scheme->windows << window(31, 100, 100, 100, 80);
        m_scene->loadPreProgram(m_scheme);
        m_scene->setEditStatus(true);
        // The pointer goes 110 units left in 11 steps. Ten of them bring the item from x = 100 to
        // 0; the eleventh would give -10 and is dropped, so the item rests exactly on the edge.
        drag(m_scene, {150, 140}, {40, 140}, 11); // steps of 10 units to the left
        CDecoderItem* item = m_scene->decoderItem(31);
        QCOMPARE(item->pos(), QPointF(0, 100));
    }

    void outsideEditStatusItemsStayButClicksReachThePage()
    {
        m_scheme->windows << window(31, 100, 100, 100, 80);
        m_scene->loadPreProgram(m_scheme);
        CDecoderItem* item = m_scene->decoderItem(31);
        QVERIFY(!item->isEditable());
        // Selecting alone does not bring the handles out; the item must be editable as well.
        item->setSelected(true);
        for (EResizeFocus* handle : item->handles())
            QVERIFY(!handle->isVisible());
        QSignalSpy right(m_scene, &QTVWallScene::rightClicked);
        QSignalSpy twice(m_scene, &QTVWallScene::doubleClicked);
        drag(m_scene, {150, 140}, {250, 240});
        QCOMPARE(item->pos(), QPointF(100, 100));
        // A right press with its release must add up to one rightClicked, which carries the
        // device's ID.
        mouse(m_scene, QEvent::GraphicsSceneMousePress, {150, 140}, Qt::RightButton, Qt::RightButton);
        mouse(m_scene, QEvent::GraphicsSceneMouseRelease, {150, 140}, Qt::RightButton, Qt::NoButton);
        QCOMPARE(right.size(), 1);
        QCOMPARE(right[0][0].value<long>(), 31L);
        mouse(m_scene, QEvent::GraphicsSceneMouseDoubleClick, {150, 140}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(twice.size(), 1);
        QCOMPARE(twice[0][0].value<long>(), 31L);
    }

    void coloursFollowTheConnection()
    {
        m_scheme->windows << window(31, 0, 0, 100, 80) << window(32, 200, 0, 100, 80);
        m_scene->loadPreProgram(m_scheme);
        m_scene->onDeviceDisconnect(31);
        QCOMPARE(m_scene->decoderItem(31)->color(), QRgb(0xff7f7f7f));
        QCOMPARE(m_scene->decoderItem(32)->color(), QRgb(0xff3187c2));
        m_scene->onDeviceDisconnect(99); // no item: nothing
        m_scene->onDeviceConnect(31);
        QCOMPARE(m_scene->decoderItem(31)->color(), QRgb(0xff3187c2));
        // The painted rectangle shows the colour.
        m_scene->onDeviceDisconnect(32);
        // The picture maps the scene one to one, so pixel (215, 15) is 15 units inside the window
        // that starts at x = 200. The white ground matches neither colour, so an item that was not
        // painted would fail too.
        QImage picture(300, 80, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        m_scene->render(&painter, QRectF(0, 0, 300, 80), QRectF(0, 0, 300, 80));
        painter.end();
        QCOMPARE(picture.pixel(15, 15), QRgb(0xff3187c2));
        QCOMPARE(picture.pixel(215, 15), QRgb(0xff7f7f7f));
    }

    void aDecoderListedTwiceLeavesOneItemThatClearAndRemoveReach()
    {
        m_scheme->windows << window(31, 0, 0, 100, 80) << window(32, 300, 0, 100, 80)
                          << window(31, 600, 0, 100, 80);
        m_scene->loadPreProgram(m_scheme);
        QCOMPARE(m_scene->decoderCount(), 2);
        QCOMPARE(decoderItemsInScene(*m_scene), 2);
        // The later window of the same decoder wins: the item stands at 600, not at 0.
        QCOMPARE(m_scene->decoderItem(31)->pos(), QPointF(600, 0));
        QVERIFY(m_scene->removeDecoder(31));
        QCOMPARE(decoderItemsInScene(*m_scene), 1);
        QCOMPARE(m_scheme->windows.size(), 1); // every window of the decoder went
        QVERIFY(!m_scene->removeDecoder(31));
        // clear() takes the items away but keeps the scheme attached; it takes detachPreProgram()
        // to let go of that.
        m_scene->clear();
        QCOMPARE(decoderItemsInScene(*m_scene), 0);
        QCOMPARE(m_scene->preProgram(), m_scheme);
        m_scene->detachPreProgram();
        QVERIFY(!m_scene->preProgram());
        // Without a scheme a drop in edit status does nothing.
        m_scene->setEditStatus(true);
        dropOnScene(m_scene, {10, 10}, rowsData({deviceRow(31, QStringLiteral("Wall Decoder"), 3, 2)}).get());
        QCOMPARE(m_scene->decoderCount(), 0);
    }
};
PAGE_TEST(TestWallScene);

#include "test_wall.moc"
