// Map items and map scenes on documents of a temporary user folder: label texts, the flash, the
// remove mark, hit testing, moving in edit mode; the scene's rectangle, positions, placing,
// refusing and removing items, and a reload.
#include "gui/emap/CMapItems.h"
#include "gui/emap/CMapScene.h"
#include "gui/emap/EMapDocument.h"
#include "tests/gui/emap/EMapTest.h"
#include "tests/support/PageTest.h"

#include <QFile>
#include <QGraphicsView>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <tinyxml.h>

using namespace emaptest;

namespace {

// A view of the scene without transformation, scene point (0, 0) at the viewport's (0, 0).
struct PlainView
{
    // The scene rectangle and the viewport have the same 600 x 400 size, without frame or scroll
    // bars, so nothing can scroll and a scene point keeps its numbers as a viewport position.
    // Otherwise the view would follow the scene's own rectangle and shift the points.
    explicit PlainView(QGraphicsScene* scene) : view(scene)
    {
        view.setSceneRect(0, 0, 600, 400);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    QPoint at(QPointF scenePoint) const { return view.mapFromScene(scenePoint); }
    QGraphicsView view;
};

} // namespace

// Label and picture items, first built directly on document elements, then driven by mouse events
// through a scene and a PlainView.
class TestMapItems : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    // The text depends on the element's tag. The number behind the underscore counts from zero and
    // is shown plus one: 9999_0 gives Channel1, 9999_4 gives Channel5, with nothing before the
    // colon here. A Map takes "Map:" and its name. isCamera() is 1 for Camera and Device, 0 for
    // AlarmDev.
    void labelTexts()
    {
        QTemporaryDir dir;
        auto document =
            documentOf(dir.path(), "<MapInfo><Maps><Map id=\"1\"><Camera id=\"9999_0\"/>"
                                   "<Camera id=\"9999_4\"/><Map id=\"2\" name=\"Lager\"/><AlarmDev id=\"a\"/>"
                                   "<Device id=\"d\"/></Map></Maps></MapInfo>");
        CMapLabelItem unknown(findElement(document.get(), "Camera", QStringLiteral("9999_0")), false);
        QCOMPARE(unknown.text(), QStringLiteral(":Channel1"));
        QCOMPARE(unknown.isCamera(), 1);
        CMapLabelItem fifth(findElement(document.get(), "Camera", QStringLiteral("9999_4")), false);
        QCOMPARE(fifth.text(), QStringLiteral(":Channel5"));
        CMapImageItem hotSpot(findElement(document.get(), "Map", QStringLiteral("2")), false);
        QCOMPARE(hotSpot.text(), QStringLiteral("Map:Lager"));
        CMapLabelItem alarm(findElement(document.get(), "AlarmDev", QStringLiteral("a")), false);
        QCOMPARE(alarm.isCamera(), 0);
        QCOMPARE(alarm.text(), QStringLiteral("new item"));
        CMapLabelItem device(findElement(document.get(), "Device", QStringLiteral("d")), false);
        QCOMPARE(device.isCamera(), 1);
        // The box grows with the text; the remove mark lies at its right end in edit mode only.
        QVERIFY(hotSpot.boundingRect().width() > 40);
        QCOMPARE(hotSpot.boundingRect().topLeft(), QPointF(-10, -21));
        QVERIFY(hotSpot.closeRect().isEmpty());
        hotSpot.setEditMode(true);
        // The mark is in item coordinates. The box starts at x = -10, so with a width of 100 it
        // would end at 90 and the mark would cover 70 to 86, 4 short of the right end.
        QCOMPARE(hotSpot.closeRect(), QRectF(hotSpot.boundingRect().width() - 30, -20, 16, 16));
    }

    void aStartedLabelFlashesGreenAndRedUntilStopped()
    {
        CMapLabelItem label(nullptr, false);
        QCOMPARE(label.textColor(), int(Qt::white));
        label.stop(); // no timer: still white
        QCOMPARE(label.textColor(), int(Qt::white));
        label.start();
        const int timer = label.flashTimer();
        QVERIFY(timer > 0);
        // A second start neither replaces the timer nor changes the colour, and starts are not
        // counted: the single stop(1) below ends the flash. The label is still white because the
        // first change comes with a timer tick.
        label.start(3);
        QCOMPARE(label.flashTimer(), timer);
        QCOMPARE(label.textColor(), int(Qt::white));
        // QTRY_COMPARE runs the event loop while it polls, which the timer needs. Green again
        // after red proves that the colours alternate; 5000 ms is an upper limit, not a fixed
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(label.textColor(), int(Qt::green), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(label.textColor(), int(Qt::red), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(label.textColor(), int(Qt::green), 5000);
        label.stop(1);
        QCOMPARE(label.flashTimer(), 0);
        QCOMPARE(label.textColor(), int(Qt::white));
    }

    void clicksRemoveMarkAndCorners()
    {
        QTemporaryDir dir;
        // Here pos is one bare number. setPos() below moves the item without touching the
        // attribute, so "15" stays until a click in edit mode writes the two-number form.
        auto document = documentOf(dir.path(), "<MapInfo><Maps><Map id=\"1\"><Camera id=\"9_0\" pos=\"15\"/>"
                                               "</Map></Maps></MapInfo>");
        CMapScene scene(nullptr, false, false);
        scene.loadItems(findElement(document.get(), "Map", QStringLiteral("1")));
        auto* label = qobject_cast<CMapLabelItem*>(scene.itemById(QStringLiteral("9_0")));
        QVERIFY(label);
        label->setPos(200, 200);
        PlainView plain(&scene);
        QSignalSpy clicked(&scene, qOverload<QString>(&CMapScene::itemClicked));
        QSignalSpy removed(&scene, &CMapScene::itemRemove);
        QSignalSpy changed(&scene, &CMapScene::itemChanged);
        const QRectF box = label->boundingRect();
        // Outside edit mode the place of the remove mark is an ordinary click.
        const QPointF mark = label->pos() + QPointF(box.width() - 22, -12);
        // The clicked point is the centre of the rectangle closeRect() has in edit mode: x = width
        // - 30 + 8, y = -20 + 8. Outside edit mode closeRect() is empty, so the point is worked
        // out by hand.
        QTest::mouseClick(plain.view.viewport(), Qt::LeftButton, {}, plain.at(mark));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("9_0"));
        // Pending events are run first, so that a removal posted for later would be counted as
        // well.
        QCoreApplication::processEvents();
        QCOMPARE(removed.count(), 0);
        QCOMPARE(changed.count(), 0);
        // The corners of the box lie outside the ellipse: no click reaches the item.
        for (const QPointF corner :
             {box.topLeft() + QPointF(1, 1), box.topRight() + QPointF(-2, 1),
              box.bottomLeft() + QPointF(1, -2), box.bottomRight() + QPointF(-2, -2)}) {
            // itemAt() goes by the item's shape, not by its bounding box, so a point 1 or 2 pixels
            // inside a corner misses the label.
            QVERIFY(scene.itemAt(label->pos() + corner, QTransform()) != label);
            QTest::mouseClick(plain.view.viewport(), Qt::LeftButton, {}, plain.at(label->pos() + corner));
        }
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(scene.itemAt(label->pos() + QPointF(box.center().x(), -8), QTransform()), label);

        // In edit mode a click without movement still rewrites "pos" and reports a change.
        scene.setEditMode(true);
        TiXmlElement* camera = label->xmlNode();
        QCOMPARE(QByteArray(camera->Attribute("pos")), QByteArray("15"));
        QTest::mouseClick(plain.view.viewport(), Qt::LeftButton, {},
                          plain.at(label->pos() + QPointF(20, -8)));
        QCOMPARE(QByteArray(camera->Attribute("pos")), QByteArray("200:200"));
        QCOMPARE(changed.count(), 1);
        // A drag moves it, also off the picture, and "pos" follows.
        QTest::mousePress(plain.view.viewport(), Qt::LeftButton, {}, plain.at(QPointF(220, 192)));
        QTest::mouseMove(plain.view.viewport(), plain.at(QPointF(160, 160)));
        // The item follows the distance from the press point: 220 to 100 is -120 in x, 192 to 227
        // is +35 in y, so (200, 200) becomes (80, 235). The stop at (160, 160) leaves no trace in
        // the result.
        QTest::mouseMove(plain.view.viewport(), plain.at(QPointF(100, 227)));
        QTest::mouseRelease(plain.view.viewport(), Qt::LeftButton, {}, plain.at(QPointF(100, 227)));
        QCOMPARE(label->pos(), QPointF(80, 235));
        QCOMPARE(QByteArray(camera->Attribute("pos")), QByteArray("80:235"));
        // The remove mark removes the item and its element.
        QTest::mouseClick(plain.view.viewport(), Qt::LeftButton, {},
                          plain.at(label->pos() + QPointF(box.width() - 22, -12)));
        // The removal may come after the click has returned, so it is awaited. From here on label
        // and camera must not be used; the checks go by id.
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("9_0"));
        QVERIFY(!scene.itemById(QStringLiteral("9_0")));
        QVERIFY(!findElement(document.get(), "Camera", QStringLiteral("9_0")));
    }
};
PAGE_TEST(TestMapItems);

// The scene on its own, without a view: its signals and the TinyXML tree show what each call did.
class TestMapScene : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void theRectangleHasAMarginAndAFailedPictureKeepsTheLastOne()
    {
        QTemporaryDir dir;
        const QString picture = writePicture(dir.path() + QStringLiteral("/maps/p.png"), 400, 300);
        CMapScene scene(nullptr, false, false);
        // A message handler is a plain function pointer, so the lambda cannot capture. The list is
        // static to be reachable from it, and cleared because a static keeps its content between
        // runs.
        static QStringList lines;
        lines.clear();
        // Debug messages of this category are let through for the failing load. The category is
        // switched off and the previous handler put back before the comparison, so that nothing
        // else is collected.
        QLoggingCategory::setFilterRules(QStringLiteral("tarvo.debug=true"));
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
        QVERIFY(!scene.loadPicture(dir.path() + QStringLiteral("/none.png")));
        qInstallMessageHandler(before);
        QLoggingCategory::setFilterRules(QStringLiteral("tarvo.debug=false"));
        QCOMPARE(lines, QStringList{QStringLiteral("Load picture from %1/none.png false!").arg(dir.path())});
        QPixmap* loaded = scene.loadPicture(picture);
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), QSize(400, 300));
        // The margin is 500 on each side: 400 + 2 * 500 = 1400 and 300 + 2 * 500 = 1300, starting
        // at -500.
        QCOMPARE(scene.sceneRect(), QRectF(-500, -500, 1400, 1300));
        // The qualified call is needed because CMapScene::items() hides the base function; the
        // base one counts the picture too.
        QCOMPARE(scene.QGraphicsScene::items().size(), 1);
        // Once a picture is loaded, a failing call no longer returns null, so the result does not
        // tell whether this load worked.
        QVERIFY(scene.loadPicture(dir.path() + QStringLiteral("/none.png")));
        QCOMPARE(scene.QGraphicsScene::items().size(), 1);
    }

    // Each form of pos has its element: a missing one gives (0, 0), "120:" gives (120, 0), a bare
    // "15" counts for both axes, and negative numbers are kept. The Camera without an id gets no
    // item, so six elements make five items. The IIMG has no pos and lands at (0, 0).
    void itemsArePlacedByTheirPos()
    {
        QTemporaryDir dir;
        auto document =
            documentOf(dir.path(), "<MapInfo><Maps><Map id=\"1\"><Camera id=\"1_0\"/>"
                                   "<Camera id=\"1_1\" pos=\"120:\"/><Camera id=\"1_2\" pos=\"15\"/>"
                                   "<Camera id=\"1_3\" pos=\"-20:35\"/><Camera pos=\"9:9\"/>"
                                   "<IIMG id=\"7\" posx=\"5\" posy=\"6\"/></Map></Maps></MapInfo>");
        CMapScene scene(nullptr, false, false);
        scene.loadItems(findElement(document.get(), "Map", QStringLiteral("1")));
        const QList<QPair<const char*, QPointF>> expected = {
            {"1_0", {0, 0}}, {"1_1", {120, 0}}, {"1_2", {15, 15}}, {"1_3", {-20, 35}}, {"7", {0, 0}}};
        QCOMPARE(scene.items().size(), expected.size());
        for (const auto& [key, pos] : expected) {
            QGraphicsWidget* item = scene.itemById(QLatin1String(key));
            QVERIFY2(item, key);
            QCOMPARE(item->pos(), pos);
            QCOMPARE(qobject_cast<CMapLabelItem*>(item)->id(), QLatin1String(key));
        }
        // A reload takes the earlier items out first.
        scene.loadItems(findElement(document.get(), "Map", QStringLiteral("1")));
        // No picture is loaded, so the base scene holds just the labels; 5 instead of 10 shows
        // that nothing of the first load was left.
        QCOMPARE(scene.QGraphicsScene::items().size(), expected.size());
    }

    // TinyXML deletes linked children with their parent. A refused element therefore stays with
    // the caller, who deletes it or keeps it on the stack, while an accepted Camera belongs to the
    // map and must come from new.
    void placingAndRefusingItems()
    {
        QTemporaryDir dir;
        auto document = documentOf(dir.path(), "<MapInfo><Maps><Map id=\"1\"><Camera id=\"1_0\" pos=\"1:1\"/>"
                                               "</Map></Maps></MapInfo>");
        TiXmlElement* map = findElement(document.get(), "Map", QStringLiteral("1"));
        CMapScene scene(nullptr, false, false);
        scene.loadItems(map);
        int updates = 0;
        // Connected after loadItems(), so just the addMapItem() calls count: the two accepted ones
        // make 2, the refused ones add nothing.
        connect(&scene, &CMapScene::updateItems, this,
                [&updates](QMap<QString, QGraphicsWidget*>&) { ++updates; });
        // A key already on the map: refused, the element stays unlinked.
        auto* again = new TiXmlElement("Camera");
        again->SetAttribute("id", "1_0");
        QVERIFY(!scene.addMapItem(again, 5, 5));
        QVERIFY(!again->Parent());
        delete again;
        TiXmlElement noId("Camera");
        QVERIFY(!scene.addMapItem(&noId, 5, 5));
        // An IMG naming this very map is refused; one naming another map becomes an IIMG.
        TiXmlElement self("IMG");
        self.SetAttribute("id", "1");
        QVERIFY(!scene.addMapItem(&self, 5, 5));
        // This element may live on the stack because it is not linked itself: a new IIMG takes
        // over its id and name, and the position goes into posx and posy instead of pos.
        TiXmlElement other("IMG");
        other.SetAttribute("id", "4");
        other.SetAttribute("name", "Yard");
        QVERIFY(scene.addMapItem(&other, 30, -40));
        TiXmlElement* link = findElement(document.get(), "IIMG", QStringLiteral("4"));
        QVERIFY(link);
        QCOMPARE(QByteArray(link->Attribute("posx")), QByteArray("30"));
        QCOMPARE(QByteArray(link->Attribute("posy")), QByteArray("-40"));
        QCOMPARE(QByteArray(link->Attribute("name")), QByteArray("Yard"));
        QCOMPARE(qobject_cast<CMapLabelItem*>(scene.itemById(QStringLiteral("4")))->text(),
                 QStringLiteral("Map:Yard"));
        QVERIFY(!other.Parent());
        // A camera gets its "pos" and is linked as the map's last child.
        auto* camera = new TiXmlElement("Camera");
        camera->SetAttribute("id", "3_1");
        QVERIFY(scene.addMapItem(camera, -7, 8));
        QCOMPARE(camera->Parent(), static_cast<TiXmlNode*>(map));
        QCOMPARE(map->LastChild(), static_cast<TiXmlNode*>(camera));
        QCOMPARE(QByteArray(camera->Attribute("pos")), QByteArray("-7:8"));
        QCOMPARE(scene.itemById(QStringLiteral("3_1"))->pos(), QPointF(-7, 8));
        QCOMPARE(updates, 2);
        // Edit mode reaches existing items at once and new ones from the start.
        scene.setEditMode(true);
        QVERIFY(qobject_cast<CMapLabelItem*>(scene.itemById(QStringLiteral("1_0")))->editMode());
        auto* late = new TiXmlElement("Camera");
        late->SetAttribute("id", "3_2");
        QVERIFY(scene.addMapItem(late, 0, 0));
        QVERIFY(qobject_cast<CMapLabelItem*>(scene.itemById(QStringLiteral("3_2")))->editMode());
    }

    // The hot spot's element is the sub-map itself, so its removal takes the nested cameras and
    // the picture file along, yet sends one signal of each kind. An unknown id sends none.
    void removingAHotSpotTakesTheSubMapWithItsPictureAndCameras()
    {
        QTemporaryDir dir;
        const QString sub = writePicture(emap::mapsFolder(dir.path()) + QStringLiteral("/Sub.png"), 40, 30);
        const QByteArray xml =
            "<MapInfo><Maps><Map id=\"1\"><Camera id=\"1_0\"/><Map id=\"2\" name=\"Sub\" image=\"" +
            sub.toUtf8() + "\"><Camera id=\"5_0\"/><Camera id=\"5_1\"/></Map></Map></Maps></MapInfo>";
        auto document = documentOf(dir.path(), xml);
        CMapScene scene(nullptr, false, false);
        scene.loadItems(findElement(document.get(), "Map", QStringLiteral("1")));
        QCOMPARE(scene.subMapIds(), QStringList{QStringLiteral("2")});
        QSignalSpy removed(&scene, &CMapScene::itemRemove);
        QSignalSpy changed(&scene, &CMapScene::itemChanged);
        scene.removeItem(QStringLiteral("nothing"));
        QCOMPARE(removed.count(), 0);
        QCOMPARE(changed.count(), 0);
        scene.removeItem(QStringLiteral("2"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!QFile::exists(sub));
        QVERIFY(!findElement(document.get(), "Map", QStringLiteral("2")));
        QVERIFY(!findElement(document.get(), "Camera", QStringLiteral("5_0")));
        QVERIFY(findElement(document.get(), "Camera", QStringLiteral("1_0")));
        QVERIFY(scene.subMapIds().isEmpty());
        // Removing a camera deletes no file.
        const QString own = writePicture(emap::mapsFolder(dir.path()) + QStringLiteral("/1_0.png"), 4, 4);
        scene.removeItem(QStringLiteral("1_0"));
        QVERIFY(QFile::exists(own));
        QVERIFY(scene.items().isEmpty());
    }
};
PAGE_TEST(TestMapScene);

#include "test_emap_scene.moc"
