// The thumbnail, the drag payload and list, the map sources dialog and the map view on a document
// of a temporary user folder: zoom, panning, scenes of maps and sub-maps, drops, the "Add Map"
// menu, alarms and removals.
#include "gui/emap/CEMapView.h"
#include "gui/emap/CEditMapSources.h"
#include "gui/emap/CMapItems.h"
#include "gui/emap/CMapScene.h"
#include "gui/emap/CThumbnail.h"
#include "gui/emap/EMapDocument.h"
#include "tests/gui/emap/EMapTest.h"
#include "tests/support/PageTest.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <tinyxml.h>

using namespace emaptest;

// The thumbnail with its rectangle for the visible part of the picture, then the payload and the
// list used for dragging.
class TestThumbnail : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void foldsAndUnfolds()
    {
        QWidget parent;
        CThumbnail thumbnail(&parent);
        // Folded is the starting state. Unfolded, the widget is one pixel larger than 200 x 150,
        // so an outline running to x = 200 and y = 150 still fits.
        QCOMPARE(thumbnail.size(), QSize(15, 15));
        QVERIFY(!thumbnail.toggle()->isChecked());
        thumbnail.toggle()->click();
        QCOMPARE(thumbnail.size(), QSize(201, 151));
        thumbnail.toggle()->click();
        QCOMPARE(thumbnail.size(), QSize(15, 15));
    }

    void aClickAsksForThePicturePointUnderIt()
    {
        CThumbnail thumbnail(nullptr);
        // The scales are thumbnail pixels per picture pixel, so a click is divided by them: 50 /
        // 0.25 = 200 and 30 / 0.5 = 60. Two different values would reveal swapped axes.
        thumbnail.setScales(0.25, 0.5);
        QSignalSpy asked(&thumbnail, &CThumbnail::translateto);
        QTest::mouseClick(&thumbnail, Qt::LeftButton, {}, QPoint(50, 30));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toPoint(), QPoint(200, 60));
    }

    void theRectangleFollowsZoomAndCentre()
    {
        CThumbnail thumbnail(nullptr);
        // Without a picture nothing changes and the rectangle stays at (0, 0).
        thumbnail.scaled(2);
        QCOMPARE(thumbnail.corner(2), QPoint(200, 150));
        thumbnail.translate(300, 300);
        QCOMPARE(thumbnail.offset(), QPoint(0, 0));
        // A new QPixmap has undefined content, so it is filled; the pixel checks below rely on
        // black wherever no green line runs.
        QPixmap picture(400, 300);
        picture.fill(Qt::black);
        thumbnail.setPixmap(picture);
        // 400 picture pixels on 200 thumbnail pixels give 0.5. The rectangle is 200 x 150 divided
        // by the zoom and cut to the thumbnail: zoom 0.5 would ask for 400 x 300 and stays at 200
        // x 150, zoom 2 gives 100 x 75.
        QCOMPARE(thumbnail.xScale(), 0.5);
        thumbnail.scaled(0.5);
        QCOMPARE(thumbnail.corner(2), QPoint(200, 150));
        thumbnail.scaled(2);
        QCOMPARE(thumbnail.corner(2), QPoint(100, 75));
        // The argument is the view's centre in picture pixels. (200, 150) times 0.5 is (100, 75);
        // less half the rectangle, (50, 37.5), that leaves (50, 37.5), rounded to (50, 38). The
        // point (100, 75) below leaves exactly (0, 0).
        thumbnail.translate(200, 150);
        QCOMPARE(thumbnail.offset(), QPoint(50, 38));
        thumbnail.translate(QPoint(100, 75));
        QCOMPARE(thumbnail.offset(), QPoint(0, 0));
        thumbnail.showHide(true);
        const QImage drawn = thumbnail.grab().toImage();
        // The green outline runs along x 0..100 and y 0..75; the picture inside stays black.
        QCOMPARE(drawn.pixelColor(100, 40), QColor(Qt::green));
        QCOMPARE(drawn.pixelColor(50, 75), QColor(Qt::green));
        QCOMPARE(drawn.pixelColor(120, 40), QColor(Qt::black));
        QCOMPARE(drawn.pixelColor(50, 90), QColor(Qt::black));
        // A null picture folds it back.
        thumbnail.setPixmap(QPixmap());
        QVERIFY(!thumbnail.hasPicture());
        QCOMPARE(thumbnail.size(), QSize(15, 15));
    }

    void theDragPayloadAndTheDragList()
    {
        MyMimeData data;
        data.setText(QStringLiteral("x"));
        // hasFormat() says yes to id and mydata even while neither is set, and formats() does not
        // list them. A drop target must therefore look at the bytes, which are empty here.
        QVERIFY(data.hasFormat(QStringLiteral("id")));
        QVERIFY(data.hasFormat(QStringLiteral("mydata")));
        QVERIFY(!data.hasFormat(QStringLiteral("application/x-other")));
        QCOMPARE(data.formats(), QStringList{QStringLiteral("text/plain")});
        QVERIFY(data.data(QStringLiteral("id")).isEmpty());

        CListWidgetWithDrag list(nullptr);
        QVERIFY(!list.makeItemMimeData());
        list.addItem(QStringLiteral("Gate"));
        list.addItem(QStringLiteral("Yard"));
        list.resize(200, 100);
        list.show();
        QSignalSpy rightClicked(&list, &CListWidgetWithDrag::itemRclicked);
        // The row's rectangle and the mouse events both use viewport coordinates, so pressPos()
        // can be compared with the clicked point directly.
        const QPoint second = list.visualItemRect(list.item(1)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(list.pressPos(), second);
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, second);
        QCOMPARE(rightClicked.count(), 1);
        // The caller owns the payload, hence the unique_ptr. Its m_item is a bare pointer to the
        // list's own entry, not a copy, and is good only while that entry lives.
        std::unique_ptr<MyMimeData> dragged(list.makeItemMimeData());
        QCOMPARE(dragged->text(), QStringLiteral("Yard"));
        QCOMPARE(dragged->m_item, list.item(1));
    }
};
PAGE_TEST(TestThumbnail);

// The dialog for a map's picture path and name, driven through its widgets; messages and the file
// chooser's answer come from pagetest.
class TestEditMapSources : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void okAsksForThePathFirstThenTheName()
    {
        CEditMapSources dialog(nullptr);
        QSignalSpy added(&dialog, &CEditMapSources::addMap);
        dialog.show();
        // Both fields are empty, yet one message appears: the check ends at the first missing
        // field.
        dialog.okButton()->click();
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("The path of picture is empty!")});
        dialog.setPath(QStringLiteral("/p/plan.png"));
        dialog.okButton()->click();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("The name of picture is empty!"));
        QVERIFY(dialog.isVisible());
        // The field holds 16 characters: of the 34 typed ones it keeps those up to the l of
        // "longer". Return in this field then works like OK.
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("A name that is longer than sixteen"));
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("A name that is l"));
        QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("/p/plan.png"));
        QCOMPARE(added.at(0).at(1).toString(), QStringLiteral("A name that is l"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Browsing and cancelling empties the path.
        pagetest::chooser().answer(QString());
        // The empty answer stands for a cancelled file chooser. The path was still /p/plan.png, so
        // the empty field is the effect of cancelling. The button is found by its object name,
        // which has to stay "browse".
        dialog.findChild<QPushButton*>(QStringLiteral("browse"))->click();
        QVERIFY(dialog.pathEdit()->text().isEmpty());
        QCOMPARE(pagetest::chooser().captions(), QStringList{QStringLiteral("Browse")});
    }
};
PAGE_TEST(TestEditMapSources);

namespace {

// Map 1 (800 x 600) with camera 5_0 at (100, 100) and sub-map 2 (400 x 300) at (300, 200) holding
// camera 6_0 at (10, 20); map 3 (600 x 400) with camera 7_0 at (50, 60).
struct World
{
    // The pictures are written first, because their paths go into the XML and the scenes load them
    // from disk. setMapSource() then builds the scenes, and switchMapScene() shows map 1, centred
    // on its picture since the point is null.
    World()
    {
        map1 = writePicture(emap::mapsFolder(dir.path()) + QStringLiteral("/One.png"), 800, 600);
        map2 =
            writePicture(emap::mapsFolder(dir.path()) + QStringLiteral("/Two.png"), 400, 300, Qt::darkGreen);
        map3 =
            writePicture(emap::mapsFolder(dir.path()) + QStringLiteral("/Three.png"), 600, 400, Qt::darkRed);
        const QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><MapInfo><Maps>"
            "<Map id=\"1\" pos=\"0:0\" name=\"One\" image=\"" +
            map1.toUtf8() +
            "\"><Camera id=\"5_0\" type=\"1\" direction=\"0\" pos=\"100:100\"/>"
            "<Map id=\"2\" pos=\"300:200\" name=\"Two\" image=\"" +
            map2.toUtf8() +
            "\"><Camera id=\"6_0\" pos=\"10:20\"/></Map></Map>"
            "<Map id=\"3\" pos=\"0:0\" name=\"Three\" image=\"" +
            map3.toUtf8() + "\"><Camera id=\"7_0\" pos=\"50:60\"/></Map></Maps><NextMap id=\"4\"/></MapInfo>";
        document = documentOf(dir.path(), xml);
        view.resize(640, 480);
        view.show();
        view.setMapSource(emap::mapsOf(document.get()));
        view.switchMapScene(QStringLiteral("1"), QPointF());
    }
    // Null means that the map has no scene or that no label item has this id.
    CMapLabelItem* label(const QString& map, const QString& key) const
    {
        CMapScene* scene = view.scenes().value(map);
        return scene ? qobject_cast<CMapLabelItem*>(scene->itemById(key)) : nullptr;
    }
    QString shown() const { return view.currentScene() ? view.currentScene()->m_id : QString(); }

    // Members are destroyed in reverse order: the view first, then the document whose elements its
    // scenes use, and the folder with the pictures last. Keep view below document.
    QTemporaryDir dir;
    QString map1, map2, map3;
    std::unique_ptr<TiXmlDocument> document;
    CEMapView view{false};
};

// Builds the payload of a dragged camera. Passing .get() of the returned temporary is fine within
// one call, because it lives to the end of the full expression.
std::unique_ptr<QMimeData> idData(const QByteArray& id)
{
    auto data = std::make_unique<MyMimeData>();
    data->setData(QStringLiteral("id"), id);
    return data;
}

// delta is in eighths of a degree, 120 for one notch. The event goes to the viewport, where a
// scroll area takes its wheel input, and sendEvent() handles it before returning, so the zoom can
// be checked right after.
void wheel(QWidget* target, int delta)
{
    QWheelEvent event(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

// The map view together with its scenes, panel, thumbnail and document. A World is built anew
// inside a test, so changed documents and deleted pictures stay within it.
class TestEMapView : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void scenesOfMapsAndSubMaps()
    {
        World w;
        // A nested map gets a scene of its own beside the top-level ones and keeps its parent's
        // id; on the parent map it appears as a hot spot.
        QCOMPARE(w.view.scenes().keys(), (QStringList{"1", "2", "3"}));
        QVERIFY(w.view.scenes().value(QStringLiteral("2"))->isSubMap());
        QCOMPARE(w.view.scenes().value(QStringLiteral("2"))->m_parentId, QStringLiteral("1"));
        QCOMPARE(w.shown(), QStringLiteral("1"));
        QCOMPARE(w.view.center(), QPoint(400, 300));
        QCOMPARE(qobject_cast<CMapLabelItem*>(w.view.scenes().value("1")->itemById("2"))->text(),
                 QStringLiteral("Map:Two"));
        QVERIFY(w.view.thumbnail()->hasPicture());
        // Two dots for the two items of map 1, camera 5_0 and the hot spot; camera 6_0 lies on map
        // 2 and is not among them.
        QCOMPARE(w.view.thumbnail()->dots().size(), 2);
        w.view.showMapScene(QStringLiteral("3"));
        QCOMPARE(w.shown(), QStringLiteral("3"));
        QCOMPARE(w.view.center(), QPoint(300, 200));
        // A reload source of nothing drops every scene.
        w.view.setMapSource(nullptr);
        QVERIFY(w.view.scenes().isEmpty());
        QVERIFY(!w.view.currentScene());
        QVERIFY(!w.view.thumbnail()->hasPicture());
    }

    void zoomByWheelButtonsAndSlider()
    {
        World w;
        // The view starts at zoom 50 with scale 1, and one step changes the scale by the factor
        // 1.125. Turning the wheel away lowers the number: 49 gives 1 / 1.125. Two notches back
        // lead over 50 to 51 and a scale of 1.125.
        QCOMPARE(w.view.zoom(), 50.0);
        wheel(w.view.viewport(), 120); // one notch away from the user
        QCOMPARE(w.view.zoom(), 49.0);
        QCOMPARE(w.view.panel()->slider->value(), 49);
        QVERIFY(qFuzzyCompare(w.view.transform().m11(), 1 / 1.125));
        wheel(w.view.viewport(), -240);
        QCOMPARE(w.view.zoom(), 51.0);
        QVERIFY(qFuzzyCompare(w.view.transform().m11(), 1.125));
        w.view.panel()->slider->setValue(100);
        // At the ends of the range, 100 and 1, a further button step changes nothing. The
        // transform is compared too, since scaling on without counting would let scale and number
        // drift apart.
        const QTransform atTop = w.view.transform();
        w.view.panel()->larger->click();
        QCOMPARE(w.view.zoom(), 100.0);
        QCOMPARE(w.view.transform(), atTop);
        w.view.panel()->slider->setValue(1);
        const QTransform atBottom = w.view.transform();
        w.view.panel()->smaller->click();
        QCOMPARE(w.view.zoom(), 1.0);
        QCOMPARE(w.view.transform(), atBottom);
        w.view.panel()->larger->click();
        QCOMPARE(w.view.zoom(), 2.0);
    }

    void theSliderDoesNothingWithoutAPicture()
    {
        CEMapView view(false);
        view.panel()->slider->setValue(60);
        QCOMPARE(view.zoom(), 50.0);
        QCOMPARE(view.transform(), QTransform());
    }

    void panningMovesTheStoredCentre()
    {
        World w;
        // A known start for steps of 50: up adds to y, 300 to 350, and right takes from x, 500 to
        // 450. Down and left reverse them, so the drag starts at (500, 300) again.
        w.view.translateto(QPoint(500, 300));
        w.view.panel()->up->click();
        QCOMPARE(w.view.center(), QPoint(500, 350));
        w.view.panel()->right->click();
        QCOMPARE(w.view.center(), QPoint(450, 350));
        w.view.panel()->down->click();
        w.view.panel()->left->click();
        QCOMPARE(w.view.center(), QPoint(500, 300));
        // A hand drag adds press - release, in view pixels.
        QTest::mousePress(w.view.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(w.view.viewport(), QPoint(80, 110));
        // 100 - 60 = 40 and 100 - 120 = -20 turn (500, 300) into (540, 280). The move to (80, 110)
        // on the way adds nothing of its own.
        QTest::mouseRelease(w.view.viewport(), Qt::LeftButton, {}, QPoint(60, 120));
        QCOMPARE(w.view.center(), QPoint(540, 280));
    }

    void dropsPlaceCamerasOnlyInEditMode()
    {
        World w;
        QSignalSpy added(&w.view, &CEMapView::addItem);
        QSignalSpy changed(&w.view, &CEMapView::mapChanged);
        // 9_1 is a valid id not yet placed, so the missing edit mode is the sole reason for the
        // refusal; the same id is accepted further down.
        QVERIFY(!w.view.handleDrop(idData("9_1").get(), QPoint(10, 10)));
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral("Not edit mode are not allowed to drag and drop the device")});
        w.view.editButton()->click();
        QVERIFY(w.view.editMode());
        QCOMPARE(w.view.editButton()->text(), QStringLiteral("Cancel the editor"));
        pagetest::toasts().clear();
        // A camera on any map is refused; garbage and data without "id" do nothing.
        QVERIFY(!w.view.handleDrop(idData("6_0").get(), QPoint(10, 10)));
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Channel has been placed!")});
        pagetest::toasts().clear();
        // These ids fail by letters and dots, a missing underscore, no content, and a trailing
        // space. The refusal is silent, unlike that of a duplicate.
        for (const QByteArray& bad : {QByteArray("../x"), QByteArray("1"), QByteArray(), QByteArray("2_0 ")})
            QVERIFY(!w.view.handleDrop(idData(bad).get(), QPoint(10, 10)));
        QMimeData plain;
        plain.setText(QStringLiteral("9_1"));
        QVERIFY(!w.view.handleDrop(&plain, QPoint(10, 10)));
        QVERIFY(pagetest::toasts().all().isEmpty());
        QCOMPARE(added.count(), 0);
        const QPoint viewPos(200, 150);
        // The drop point is in viewport pixels and depends on scroll position and zoom, so the
        // expected scene point is worked out before the drop.
        const QPoint scenePos = w.view.mapToScene(viewPos).toPoint();
        QVERIFY(w.view.handleDrop(idData("9_1").get(), viewPos));
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("1"));
        QCOMPARE(added.at(0).at(1).toString(), QStringLiteral("9_1"));
        QCOMPARE(added.at(0).at(2).toPoint(), scenePos);
        QCOMPARE(changed.count(), 1);
        TiXmlElement* camera = findElement(w.document.get(), "Camera", QStringLiteral("9_1"));
        QVERIFY(camera);
        QCOMPARE(camera->Parent(), static_cast<TiXmlNode*>(findElement(w.document.get(), "Map", "1")));
        QCOMPARE(QByteArray(camera->Attribute("type")), QByteArray("1"));
        QCOMPARE(QByteArray(camera->Attribute("direction")), QByteArray("0"));
        QCOMPARE(emap::elementPos(camera), scenePos);
        // Leaving edit mode saves the document.
        w.view.editButton()->click();
        QVERIFY(!w.view.editMode());
        // Read back from the file on disk, not from the document in memory, which proves the
        // saving as well as the stored x:y form.
        QCOMPARE(xpath(emap::mapFilePath(w.dir.path()), QStringLiteral("string(//Camera[@id='9_1']/@pos)")),
                 QStringLiteral("%1:%2").arg(scenePos.x()).arg(scenePos.y()));
    }

    void onlyATopLevelMapOffersAddMap()
    {
        World w;
        QTest::mouseClick(w.view.viewport(), Qt::RightButton, {}, QPoint(50, 60));
        QVERIFY(w.view.contextMenu());
        QTRY_VERIFY(w.view.contextMenu()->isVisible());
        QCOMPARE(w.view.contextMenu()->actions(), QList<QAction*>{w.view.addMapAction()});
        QCOMPARE(w.view.addMapAction()->text(), QStringLiteral("Add Map"));
        w.view.contextMenu()->hide();
        // The sub-map is named with the point under the click.
        QSignalSpy asked(&w.view, &CEMapView::addMap);
        // Called in place of the dialog's signal, with path and name. The map id comes from the
        // shown map and the point from the earlier right click, which the view has kept.
        w.view.onMapAdded(QStringLiteral("/p/x.png"), QStringLiteral("Cellar"));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("1"));
        QCOMPARE(asked.at(0).at(3).toPoint(), w.view.mapToScene(QPoint(50, 60)).toPoint());
        w.view.showMapScene(QStringLiteral("2"));
        // Map 2 is a sub-map. The menu object still exists from the first click, so its visibility
        // is what counts, checked after a turn of the event loop in case it opens late.
        QTest::mouseClick(w.view.viewport(), Qt::RightButton, {}, QPoint(50, 60));
        QCoreApplication::processEvents();
        QVERIFY(!w.view.contextMenu()->isVisible());
    }

    void alarmsFlashLabelsAndSwitchAQuietView()
    {
        World w;
        // Switching the shown map keeps the scenes and their items, so both pointers hold through
        // the whole test.
        CMapLabelItem* camera7 = w.label("3", "7_0");
        CMapLabelItem* camera5 = w.label("1", "5_0");
        // Map 1 is shown and quiet: an alarm of a camera on map 3 switches there.
        QCOMPARE(w.view.on_emapAlarm(QStringLiteral("7_0"), 2, 1), 0);
        QCOMPARE(w.shown(), QStringLiteral("3"));
        QVERIFY(camera7->flashing());
        QCOMPARE(w.view.currentScene()->m_alarmCount, 1);
        // While map 3 has a running alarm, an alarm elsewhere changes nothing.
        QCOMPARE(w.view.on_emapAlarm(QStringLiteral("5_0"), 2, 1), -1);
        QCOMPARE(w.shown(), QStringLiteral("3"));
        QVERIFY(!camera5->flashing());
        QCOMPARE(w.view.on_emapAlarm(QStringLiteral("nobody"), 2, 1), -1);
        // The end stops the flash; another end goes below zero (kept as it is).
        QCOMPARE(w.view.on_emapAlarm(QStringLiteral("7_0"), 2, 0), 0);
        QVERIFY(!camera7->flashing());
        QCOMPARE(camera7->textColor(), int(Qt::white));
        QCOMPARE(w.view.on_emapAlarm(QStringLiteral("5_0"), 2, 0), 0);
        QCOMPARE(w.view.currentScene()->m_alarmCount, -1);
        QCOMPARE(w.shown(), QStringLiteral("3"));
        // Kind -1 and edit mode: nothing.
        QCOMPARE(w.view.on_emapAlarm(QStringLiteral("7_0"), -1, 1), 0);
        QVERIFY(!camera7->flashing());
        w.view.editButton()->click();
        QCOMPARE(w.view.on_emapAlarm(QStringLiteral("7_0"), 2, 1), 0);
        QVERIFY(!camera7->flashing());
        QCOMPARE(w.view.currentScene()->m_alarmCount, -1);
    }

    void aSubMapRemovedByItsHotSpotLosesItsSceneAtOnce()
    {
        World w;
        QSignalSpy removed(&w.view, &CEMapView::itemRemove);
        w.view.editButton()->click();
        CMapLabelItem* hotSpot = w.label("1", "2");
        // closeRect() is empty outside edit mode, so edit mode must be on before it is asked.
        // Adding the item's position turns it into scene coordinates, and the view maps those to
        // viewport pixels.
        const QRectF mark = hotSpot->closeRect().translated(hotSpot->pos());
        const QPoint at = w.view.mapFromScene(mark.center());
        QTest::mouseClick(w.view.viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("2"));
        QVERIFY(!w.view.scenes().contains(QStringLiteral("2")));
        QVERIFY(!QFile::exists(w.map2));
        QVERIFY(!findElement(w.document.get(), "Camera", QStringLiteral("6_0")));
        // Alarms in edit mode are ignored with the result 0, so it has to be left first; then -1
        // tells that camera 6_0 is no longer found.
        w.view.editButton()->click();
        // No alarm switches to it any more.
        QCOMPARE(w.view.on_emapAlarm(QStringLiteral("6_0"), 2, 1), -1);
        QCOMPARE(w.shown(), QStringLiteral("1"));
        // The same through the tree's removal of a sub-map while it is shown.
        World v;
        v.view.showMapScene(QStringLiteral("2"));
        // Removing the shown sub-map leaves the view without a current scene instead of going back
        // to the parent; maps 1 and 3 remain.
        v.view.removeItemFromScenes(QStringLiteral("2"));
        QVERIFY(!v.view.currentScene());
        QVERIFY(!v.view.scenes().contains(QStringLiteral("2")));
        QCOMPARE(v.view.scenes().size(), 2);
    }

    void showingAnotherMapLeavesEditModeAndSaves()
    {
        World w;
        w.view.editButton()->click();
        QVERIFY(w.view.editMode());
        // The drop changes the document in memory; the file does not exist until edit mode is
        // left, here by showing another map.
        QVERIFY(w.view.handleDrop(idData("8_2").get(), QPoint(100, 100)));
        QVERIFY(!QFile::exists(emap::mapFilePath(w.dir.path())));
        w.view.showMapScene(QStringLiteral("3"));
        QVERIFY(!w.view.editMode());
        QCOMPARE(w.view.editButton()->text(), QStringLiteral("Enter the edit mode"));
        QVERIFY(!w.view.editButton()->isChecked());
        QCOMPARE(xpath(emap::mapFilePath(w.dir.path()), QStringLiteral("count(//Camera[@id='8_2'])")),
                 QStringLiteral("1"));
        // A map whose picture is missing gets a scene all the same; zoom waits for a picture.
        QVERIFY(QFile::remove(w.map3));
        // The scenes are built anew, so map 3 has to do without its deleted picture. Its camera is
        // placed and the switch succeeds, while the zoom stays at 50 as in a view without a map.
        w.view.setMapSource(emap::mapsOf(w.document.get()));
        QVERIFY(w.view.scenes().contains(QStringLiteral("3")));
        QVERIFY(w.view.switchMapScene(QStringLiteral("3"), QPointF()));
        QVERIFY(w.view.scenes().value(QStringLiteral("3"))->itemById(QStringLiteral("7_0")));
        w.view.panel()->slider->setValue(60);
        QCOMPARE(w.view.zoom(), 50.0);
        QCOMPARE(w.view.transform(), QTransform());
        // Without a shown map the edit button stays off.
        w.view.setMapSource(nullptr);
        // A click checks the button by itself, so the view has to uncheck it when it refuses edit
        // mode; both states are compared.
        w.view.editButton()->click();
        QVERIFY(!w.view.editMode());
        QVERIFY(!w.view.editButton()->isChecked());
    }

    void removingAMapTakesItsSubMapsAndPictures()
    {
        World w;
        QSignalSpy removed(&w.view, &CEMapView::itemRemove);
        // Sub-maps go before their parent, so 2 is reported ahead of 1. Cameras 5_0 and 6_0, which
        // vanish with their maps, send no signal of their own.
        w.view.removeMapScene(QStringLiteral("1"));
        QCOMPARE(removed.count(), 2);
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("2"));
        QCOMPARE(removed.at(1).at(0).toString(), QStringLiteral("1"));
        QVERIFY(!QFile::exists(w.map1));
        QVERIFY(!QFile::exists(w.map2));
        QVERIFY(QFile::exists(w.map3));
        QVERIFY(!findElement(w.document.get(), "Map", QStringLiteral("1")));
        QVERIFY(findElement(w.document.get(), "Map", QStringLiteral("3")));
        QVERIFY(!w.view.currentScene());
        QCOMPARE(w.view.scenes().keys(), QStringList{QStringLiteral("3")});
        // A camera removed from every scene goes from whichever map holds it.
        w.view.removeItemFromScenes(QStringLiteral("7_0"));
        QVERIFY(!findElement(w.document.get(), "Camera", QStringLiteral("7_0")));
        QCOMPARE(removed.count(), 3);
    }
};
PAGE_TEST(TestEMapView);

#include "test_emap_view.moc"
