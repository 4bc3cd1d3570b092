// The e-map page on the demo world through the real library, logged in with Gate Camera 1080p and
// Lobby NVR online: the user's file and folder, adding and removing maps and sub-maps, channels
// dropped onto maps, alarms of the world flashing their labels, device renames and removals, a
// reload that fails, and the page factory's right.
#include "gui/app/BackgroundTask.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UserFolder.h"
#include "gui/emap/CEMapView.h"
#include "gui/emap/CEMapWidget.h"
#include "gui/emap/CEditMapSources.h"
#include "gui/emap/CMapItems.h"
#include "gui/emap/CMapScene.h"
#include "gui/emap/EMapDocument.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/emap/EMapTest.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/PageTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <thread>
#include <tinyxml.h>

using namespace emaptest;

namespace {

constexpr int kGateInWorld = 2;

long gate()
{
    return pagetest::device(QStringLiteral("Gate Camera 1080p"));
}

long lobby()
{
    return pagetest::device(QStringLiteral("Lobby NVR"));
}

QString gateKey()
{
    return emap::cameraKey(gate(), 0);
}

QString mapFile()
{
    return CEMapWidget::mapFilePath();
}

QStandardItemModel* maps()
{
    return CModelManager::instance()->getModel(MODEL_EMAP);
}

// The user's e-map file and pictures gone: the next page starts as for a new user.
void forgetUserMaps()
{
    QFile::remove(mapFile());
    QFile::remove(mapFile() + QStringLiteral(".bad"));
    QDir(emap::mapsFolder(loggedInUserFolder())).removeRecursively();
}

// A row of model 0 by node kind and id (device rows) or device and channel (channel rows).
QModelIndex treeRow(int kind, long device, int channel = -1)
{
    QStandardItemModel* model = CModelManager::instance()->getModel(MODEL_DEVICE_TREE);
    QList<QStandardItem*> pending;
    for (int r = 0; r < model->rowCount(); ++r)
        pending << model->item(r);
    while (!pending.isEmpty()) {
        QStandardItem* item = pending.takeFirst();
        const int itemKind = item->data(ModelRole::NodeKind).toInt();
        if (itemKind == kind && kind == 1 && item->data(ModelRole::Id).toLongLong() == device)
            return item->index();
        if (itemKind == kind && kind == 2 && item->data(ModelRole::Online).toLongLong() == device &&
            item->data(ModelRole::Id).toInt() == channel)
            return item->index();
        if (itemKind == kind && kind == 0)
            return item->index();
        for (int r = 0; r < item->rowCount(); ++r)
            pending << item->child(r);
    }
    return {};
}

QStandardItem* rowById(QStandardItem* parent, const QString& id)
{
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r);
        if (child->data(EMapRole::Id).toString() == id)
            return child;
        if (QStandardItem* found = rowById(child, id))
            return found;
    }
    return nullptr;
}

QStandardItem* rowById(const QString& id)
{
    return rowById(maps()->invisibleRootItem(), id);
}

// The map pictures being copied have been copied and their maps placed.
void waitForCopies()
{
    QTRY_COMPARE_WITH_TIMEOUT(BackgroundTask::runningCount(), 0, 30000);
}

struct Page
{
    Page()
    {
        page = std::make_unique<CEMapWidget>(nullptr);
        page->resize(1000, 640);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning("the page was not shown");
    }
    ~Page() { CEMapWidget::setDragRunner({}); }
    // A map added as the dialogs add it, once its picture has been copied.
    template <typename... Args> void addMap(Args... args)
    {
        page->onMapAdded(args...);
        waitForCopies();
    }
    CEMapView* view() const { return page->view(); }
    QString shown() const { return view()->currentScene() ? view()->currentScene()->m_id : QString(); }
    CMapLabelItem* label(const QString& key) const
    {
        for (CMapScene* scene : view()->scenes()) {
            if (auto* item = qobject_cast<CMapLabelItem*>(scene->itemById(key)))
                return item;
        }
        return nullptr;
    }
    // A drag of the tree row dropped at the view point (or run by the hook given).
    void drag(const QModelIndex& row, QPoint at, std::function<void()> during = {})
    {
        page->onChannelItemLClicked(row);
        CEMapWidget::setDragRunner([this, at, during](QDrag* drag) {
            ++drags;
            if (during)
                during();
            view()->handleDrop(drag->mimeData(), at);
        });
        page->onChannelDraged();
    }
    std::unique_ptr<CEMapWidget> page;
    int drags = 0;
};

QString source(QTemporaryDir& dir, const QString& name, int width = 640, int height = 480)
{
    return writePicture(dir.path() + QLatin1Char('/') + name, width, height);
}

// "Add Map" of the tree's menu: the chooser answers the picture, the dialog the name.
void addMapThroughMenu(QAction* action, const QString& picture, const QString& name, bool wait = true)
{
    pagetest::chooser().answer(picture);
    pagetest::answerNextDialog<CEditMapSources>([name, picture](CEditMapSources* dialog) {
        QCOMPARE(dialog->pathEdit()->text(), picture);
        dialog->nameEdit()->setText(name);
        dialog->okButton()->click();
    });
    action->trigger();
    if (wait)
        waitForCopies();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Counts the turns of the GUI thread's event loop.
struct TurnCounter
{
    TurnCounter()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++turns; });
        timer.start(1);
    }
    QTimer timer;
    int turns = 0;
};

QString nextMap()
{
    return xpath(mapFile(), QStringLiteral("string(/MapInfo/NextMap/@id)"));
}

} // namespace

class TestEMapPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setMotionDetect(true); }
    void init()
    {
        pagetest::reset();
        forgetUserMaps();
    }
    void cleanup() { QCOMPARE(pagetest::pendingDialogHooks(), 0); }

    void theFormAndItsMenus()
    {
        Page p;
        QTabWidget* tabs = p.page->tabWidget();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Maps"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("All Channels"));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->width(), 240);
        QVERIFY(p.page->previewBox()->isChecked());
        QVERIFY(p.page->previewBox()->isHidden());
        QCOMPARE(p.page->previewBox()->text(), QStringLiteral("Show Priview When Alarm"));
        p.page->onTriggerTreeBackContex();
        QCOMPARE(p.page->backMenu()->actions(), QList<QAction*>{p.page->addMapAction()});
        QCOMPARE(p.page->addMapAction()->text(), QStringLiteral("Add Map"));
        p.page->backMenu()->hide();
        QTemporaryDir dir;
        p.addMap(source(dir, QStringLiteral("a.png")), QStringLiteral("Ground"));
        p.page->onViewItemRClicked(maps()->item(0)->index());
        QCOMPARE(p.page->rowMenu()->actions(), QList<QAction*>{p.page->removeAction()});
        QCOMPARE(p.page->removeAction()->text(), QStringLiteral("Remove"));
        p.page->rowMenu()->hide();
    }

    void aNewUserGetsTheFileAndMapsGetTheirIds()
    {
        Page p;
        const QString folder = loggedInUserFolder();
        QVERIFY(QFileInfo(emap::mapsFolder(folder)).isDir());
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(/MapInfo/Maps/*)")), QStringLiteral("0"));
        QCOMPARE(nextMap(), QStringLiteral("1"));

        QTemporaryDir dir;
        const QString plan = source(dir, QStringLiteral("plan.png"), 800, 600);
        addMapThroughMenu(p.page->addMapAction(), plan, QStringLiteral("Ground"));
        QCOMPARE(maps()->rowCount(), 1);
        QCOMPARE(maps()->item(0)->text(), QStringLiteral("Ground"));
        QCOMPARE(maps()->item(0)->data(EMapRole::Kind).toString(), QStringLiteral("Map"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map/@id)")), QStringLiteral("1"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map/@pos)")), QStringLiteral("0:0"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map/@image)")),
                 emap::mapsFolder(folder) + QStringLiteral("/Ground.png"));
        QVERIFY(QFile::exists(emap::mapsFolder(folder) + QStringLiteral("/Ground.png")));
        QCOMPARE(nextMap(), QStringLiteral("2"));
        QCOMPARE(p.shown(), QStringLiteral("1"));
        QCOMPARE(p.page->mapTree()->currentIndex(), maps()->item(0)->index());

        // A sub-map from the view's menu, at the point clicked.
        const QPoint click(120, 90);
        // Pending layout first: the view's place is settled before the point is taken.
        QVERIFY(pagetest::waitUntil([] {
            QCoreApplication::processEvents();
            return true;
        }));
        QTest::mouseClick(p.view()->viewport(), Qt::RightButton, {}, click);
        const QPoint expected = p.view()->mapToScene(click).toPoint();
        QVERIFY(p.view()->contextMenu());
        p.view()->contextMenu()->hide();
        addMapThroughMenu(p.view()->addMapAction(), source(dir, QStringLiteral("cellar.jpg"), 300, 200),
                          QStringLiteral("Cellar"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map/Map/@id)")), QStringLiteral("2"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map/Map/@pos)")),
                 QStringLiteral("%1:%2").arg(expected.x()).arg(expected.y()));
        QCOMPARE(nextMap(), QStringLiteral("3"));
        QCOMPARE(maps()->item(0)->rowCount(), 1);
        QCOMPARE(maps()->item(0)->child(0)->text(), QStringLiteral("Cellar"));
        QCOMPARE(p.shown(), QStringLiteral("2"));
        QVERIFY(p.view()->currentScene()->isSubMap());

        // Names that exist with the extension, or that would leave maps/, are refused.
        for (const QString& name :
             {QStringLiteral("Ground"), QStringLiteral("../x"), QStringLiteral("a/b")}) {
            pagetest::toasts().clear();
            p.addMap(plan, name);
            QCOMPARE(pagetest::toasts().all(),
                     QStringList{QStringLiteral("FileName Error or File is Exist!")});
        }
        QVERIFY(!QFile::exists(folder + QStringLiteral("/x.png")));
        QCOMPARE(nextMap(), QStringLiteral("3"));
        QCOMPARE(maps()->rowCount(), 1);

        // Removing map 1 takes its sub-map and both pictures; the next map gets id 3.
        p.page->onViewItemLClicked(maps()->item(0)->index());
        p.page->onRemove();
        QCOMPARE(maps()->rowCount(), 0);
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(//Map)")), QStringLiteral("0"));
        QVERIFY(!QFile::exists(emap::mapsFolder(folder) + QStringLiteral("/Ground.png")));
        QVERIFY(!QFile::exists(emap::mapsFolder(folder) + QStringLiteral("/Cellar.jpg")));
        p.addMap(plan, QStringLiteral("Yard"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map/@id)")), QStringLiteral("3"));
        // The same name with another extension is another file.
        p.addMap(source(dir, QStringLiteral("yard.bmp"), 50, 50), QStringLiteral("Yard"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map[2]/@id)")), QStringLiteral("4"));
        QCOMPARE(maps()->rowCount(), 2);
    }

    // The picture is copied off the GUI thread: the page turns on, Add Map waits in both menus, and
    // the map comes once the copy has ended. A page closed during the copy still keeps the map.
    void aMapPictureIsCopiedWhileThePageTurns()
    {
        QTemporaryDir dir;
        const QString plan = source(dir, QStringLiteral("plan.png"), 800, 600);
        const QString copied = emap::mapsFolder(loggedInUserFolder()) + QStringLiteral("/Ground.png");
        {
            Page p;
            pagetest::HeldWork held;
            TurnCounter counter;
            addMapThroughMenu(p.page->addMapAction(), plan, QStringLiteral("Ground"), false);
            QVERIFY(held.reached(20000));
            const int turns = counter.turns;
            QTRY_VERIFY_WITH_TIMEOUT(counter.turns > turns + 20, 20000);
            QVERIFY(!p.page->addMapAction()->isEnabled());
            QVERIFY(!p.view()->addMapAction()->isEnabled());
            QCOMPARE(maps()->rowCount(), 0);

            held.letGo();
            waitForCopies();
            QCOMPARE(maps()->rowCount(), 1);
            QCOMPARE(maps()->item(0)->text(), QStringLiteral("Ground"));
            QCOMPARE(fileBytes(copied), fileBytes(plan));
            QVERIFY(p.page->addMapAction()->isEnabled());
            QVERIFY(p.view()->addMapAction()->isEnabled());
        }

        // Closed while the copy is held: the page waits for it and writes the map down.
        {
            auto p = std::make_unique<Page>();
            pagetest::HeldWork held;
            addMapThroughMenu(p->page->addMapAction(), source(dir, QStringLiteral("roof.png")),
                              QStringLiteral("Roof"), false);
            QVERIFY(held.reached(20000));
            std::thread letGo([&held] {
                QThread::msleep(200);
                held.letGo();
            });
            p.reset();
            letGo.join();
        }
        QCOMPARE(BackgroundTask::runningCount(), 0);
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map[2]/@name)")),
                 QStringLiteral("Roof"));
        QVERIFY(QFile::exists(emap::mapsFolder(loggedInUserFolder()) + QStringLiteral("/Roof.png")));
    }

    void channelsDroppedOnMapsAndTheirAlarms()
    {
        Page p;
        QTemporaryDir dir;
        p.addMap(source(dir, QStringLiteral("a.png"), 800, 600), QStringLiteral("Ground"));
        p.addMap(source(dir, QStringLiteral("b.png"), 600, 400), QStringLiteral("Roof"));
        p.page->onViewItemLClicked(maps()->item(0)->index());
        QCOMPARE(p.shown(), QStringLiteral("1"));
        const QModelIndex gateRow = treeRow(1, gate());
        QVERIFY(gateRow.isValid());
        QCOMPARE(gateRow.data(ModelRole::NoChannelRows).toInt(), 1);

        // Outside edit mode the drop is refused.
        p.drag(gateRow, QPoint(200, 150));
        QCOMPARE(p.drags, 1);
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral("Not edit mode are not allowed to drag and drop the device"));
        QCOMPARE(maps()->item(0)->rowCount(), 0);

        // A group row carries nothing: no drag runs.
        p.view()->editButton()->click();
        p.drag(treeRow(0, 0), QPoint(10, 10));
        QCOMPARE(p.drags, 1);
        const QPoint dropped = p.view()->mapToScene(QPoint(200, 150)).toPoint();
        p.drag(gateRow, QPoint(200, 150));
        QCOMPARE(p.drags, 2);
        QCOMPARE(maps()->item(0)->rowCount(), 1);
        QStandardItem* cameraRow = maps()->item(0)->child(0);
        QCOMPARE(cameraRow->text(), QStringLiteral("Gate Camera 1080p:1"));
        QCOMPARE(cameraRow->data(EMapRole::Id).toString(), gateKey());
        QCOMPARE(cameraRow->data(EMapRole::Kind).toString(), QStringLiteral("Camera"));
        QCOMPARE(cameraRow->data(EMapRole::X).toInt(), dropped.x());
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map[@id='1']/Camera/@id)")),
                 gateKey());
        QCOMPARE(p.label(gateKey())->text(), QStringLiteral("Gate Camera 1080p:Channel1"));
        // A channel row of the recorder carries its device and channel.
        p.drag(treeRow(2, lobby(), 3), QPoint(300, 200));
        QCOMPARE(maps()->item(0)->rowCount(), 2);
        QCOMPARE(maps()->item(0)->child(1)->data(EMapRole::Id).toString(), emap::cameraKey(lobby(), 3));
        // A camera moved in edit mode is saved where it lies, and reloads there.
        p.label(gateKey())->setPos(-20, 35);
        QTest::mouseClick(p.view()->viewport(), Qt::LeftButton, {},
                          p.view()->mapFromScene(QPointF(-20 + 20, 35 - 8)));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(//Camera[@id='%1']/@pos)").arg(gateKey())),
                 QStringLiteral("-20:35"));

        // Alarms in edit mode change nothing.
        devsim::World& world = devsim::World::instance();
        // Counted as the GUI thread receives them: after the page, which connected first.
        pagetest::GuiThreadSpy alarms(CGlobalLogic::instance(), &CGlobalLogic::alarmInfo);
        world.raiseAlarm(kGateInWorld, 0, devsim::AlarmKind::Motion, 0);
        QTRY_COMPARE_WITH_TIMEOUT(alarms.count(), 1, 10000);
        QVERIFY(!p.label(gateKey())->flashing());
        world.raiseAlarm(kGateInWorld, 0, devsim::AlarmKind::Motion, 1);
        QTRY_COMPARE_WITH_TIMEOUT(alarms.count(), 2, 10000);
        p.view()->editButton()->click();
        QVERIFY(!p.view()->editMode());
        p.page->loadMapFile(mapFile());
        QCOMPARE(p.label(gateKey())->pos(), QPointF(-20, 35));
        QCOMPARE(p.shown(), QStringLiteral("1"));

        // Alarms during a drag change nothing either.
        p.page->onViewItemLClicked(maps()->item(1)->index());
        QCOMPARE(p.shown(), QStringLiteral("2"));
        p.drag(treeRow(2, lobby(), 0), QPoint(50, 50), [&] {
            QVERIFY(p.page->dragging());
            world.raiseAlarm(kGateInWorld, 0, devsim::AlarmKind::Motion, 0);
            QVERIFY(pagetest::waitUntil([&] { return alarms.count() == 3; }));
            QCoreApplication::processEvents();
        });
        QVERIFY(!p.label(gateKey())->flashing());
        QCOMPARE(p.shown(), QStringLiteral("2"));
        world.raiseAlarm(kGateInWorld, 0, devsim::AlarmKind::Motion, 1);
        QTRY_COMPARE_WITH_TIMEOUT(alarms.count(), 4, 10000);
        QCOMPARE(p.view()->currentScene()->m_alarmCount, -1);
        p.page->loadMapFile(mapFile());
        QCOMPARE(p.shown(), QStringLiteral("2"));
        QCOMPARE(p.view()->currentScene()->m_alarmCount, 0);

        // A motion alarm switches the quiet view to the camera's map; the label flashes.
        world.raiseAlarm(kGateInWorld, 0, devsim::AlarmKind::Motion, 0);
        QTRY_COMPARE_WITH_TIMEOUT(p.shown(), QStringLiteral("1"), 10000);
        CMapLabelItem* label = p.label(gateKey());
        QVERIFY(label->flashing());
        QTRY_COMPARE_WITH_TIMEOUT(label->textColor(), int(Qt::green), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(label->textColor(), int(Qt::red), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(label->textColor(), int(Qt::green), 5000);
        world.raiseAlarm(kGateInWorld, 0, devsim::AlarmKind::Motion, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!label->flashing(), 10000);
        QCOMPARE(label->textColor(), int(Qt::white));
    }

    void aCameraOnASubMapGetsItsRowAtTheNextReload()
    {
        Page p;
        QTemporaryDir dir;
        p.addMap(source(dir, QStringLiteral("a.png"), 800, 600), QStringLiteral("Ground"));
        p.addMap(QStringLiteral("1"), source(dir, QStringLiteral("c.png"), 300, 200),
                 QStringLiteral("Cellar"), QPoint(40, 50));
        QCOMPARE(p.shown(), QStringLiteral("2"));
        p.view()->editButton()->click();
        p.drag(treeRow(1, gate()), QPoint(100, 100));
        QVERIFY(p.label(gateKey()));
        QVERIFY(!rowById(gateKey()));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(//Map[@id='2']/Camera/@id)")), gateKey());
        p.view()->editButton()->click();
        p.page->loadMapFile(mapFile());
        QStandardItem* row = rowById(gateKey());
        QVERIFY(row);
        QCOMPARE(row->parent()->data(EMapRole::Id).toString(), QStringLiteral("2"));
        // A sub-map added after a reload goes under its parent's row found again by id.
        p.addMap(QStringLiteral("1"), source(dir, QStringLiteral("d.png"), 300, 200), QStringLiteral("Attic"),
                 QPoint(5, 6));
        QCOMPARE(rowById(QStringLiteral("3"))->parent(), maps()->item(0));
        // Clicking the camera row shows the map holding it.
        p.page->onViewItemLClicked(row->index());
        QCOMPARE(p.shown(), QStringLiteral("2"));
        // A double click on the sub-map's hot-spot shows the sub-map and selects its row.
        p.page->onViewItemLClicked(maps()->item(0)->index());
        QCOMPARE(p.shown(), QStringLiteral("1"));
        QGraphicsWidget* hotSpot = p.view()->currentScene()->itemById(QStringLiteral("2"));
        QVERIFY(hotSpot);
        QTest::mouseDClick(p.view()->viewport(), Qt::LeftButton, {},
                           p.view()->mapFromScene(hotSpot->pos() + QPointF(20, -8)));
        QCOMPARE(p.shown(), QStringLiteral("2"));
        QCOMPARE(p.page->mapTree()->currentIndex().data(EMapRole::Id).toString(), QStringLiteral("2"));
    }

    // A new user's first map as the page offers it: a right click on the empty "Maps" tree, "Add
    // Map", the picture and its name; then a camera dragged out of "All Channels" onto the map.
    void theFirstMapComesFromTheEmptyTreesMenuAndTakesADraggedCamera()
    {
        Page p;
        CDeviceTreeView* tree = p.page->mapTree();
        QCOMPARE(maps()->rowCount(), 0);
        QVERIFY(!tree->currentIndex().isValid());
        const QPoint empty(30, 30);
        QVERIFY(!tree->indexAt(empty).isValid());
        QTemporaryDir dir;
        const QString plan = source(dir, QStringLiteral("plan.png"), 800, 600);
        pagetest::chooser().answer(plan);
        pagetest::answerNextDialog<CEditMapSources>([](CEditMapSources* dialog) {
            dialog->nameEdit()->setText(QStringLiteral("Ground"));
            dialog->okButton()->click();
        });
        const auto rightClick = [tree](QPoint at) {
            return [tree, at] { pagetest::windowClick(tree->viewport(), Qt::RightButton, at); };
        };
        QCOMPARE(pagetest::pickFromMenu(rightClick(empty), QStringLiteral("Add Map")),
                 QStringList{QStringLiteral("Add Map")});
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        waitForCopies();
        QCOMPARE(maps()->rowCount(), 1);
        QCOMPARE(maps()->item(0)->text(), QStringLiteral("Ground"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map/@name)")),
                 QStringLiteral("Ground"));
        QCOMPARE(p.shown(), QStringLiteral("1"));
        // With a row current, empty space still offers "Add Map" and the row only "Remove".
        QVERIFY(!tree->indexAt(QPoint(30, 60)).isValid());
        QCOMPARE(pagetest::pickFromMenu(rightClick(QPoint(30, 60))), QStringList{QStringLiteral("Add Map")});
        QCOMPARE(pagetest::pickFromMenu(rightClick(tree->visualRect(maps()->item(0)->index()).center())),
                 QStringList{QStringLiteral("Remove")});
        QCOMPARE(maps()->rowCount(), 1);

        // Edit mode, the other tab, and the gate dragged onto the map: press, move, release; the
        // drag carries the camera into the view's drop handling.
        QTest::mouseClick(p.view()->editButton(), Qt::LeftButton);
        QVERIFY(p.view()->editMode());
        QTabBar* tabs = p.page->tabWidget()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(p.page->tabWidget()->currentIndex(), 1);
        const QPoint at(200, 150);
        const QPoint dropped = p.view()->mapToScene(at).toPoint();
        CEMapWidget::setDragRunner([&p, at](QDrag* drag) {
            ++p.drags;
            QWidget* target = p.view()->viewport();
            QDragEnterEvent enter(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(target, &move);
            QDropEvent drop(QPointF(at), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(target, &drop);
        });
        CDeviceTreeView* channels = p.page->channelTree();
        const QModelIndex gateRow = treeRow(1, gate());
        channels->scrollTo(gateRow);
        const QPoint from = channels->visualRect(gateRow).center();
        const QPoint to = from + QPoint(QApplication::startDragDistance() + 10, 0);
        QTest::mousePress(channels->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(channels->viewport(), to);
        QTest::mouseRelease(channels->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(p.drags, 1);
        QStandardItem* camera = rowById(gateKey());
        QVERIFY(camera);
        QCOMPARE(camera->parent(), maps()->item(0));
        QCOMPARE(camera->text(), QStringLiteral("Gate Camera 1080p:1"));
        QCOMPARE(camera->data(EMapRole::X).toInt(), dropped.x());
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map[@id='1']/Camera/@id)")),
                 gateKey());
        QVERIFY(p.label(gateKey()));
    }

    void aChannelDraggedOutOfTheChannelTreeIsDropped()
    {
        Page p;
        QTemporaryDir dir;
        p.addMap(source(dir, QStringLiteral("a.png"), 800, 600), QStringLiteral("Ground"));
        p.view()->editButton()->click();
        int drags = 0;
        CEMapWidget::setDragRunner([&](QDrag* drag) {
            ++drags;
            QVERIFY(p.page->dragging());
            QCOMPARE(drag->mimeData()->data(QStringLiteral("id")), gateKey().toLatin1());
            p.view()->handleDrop(drag->mimeData(), QPoint(150, 120));
        });
        p.page->tabWidget()->setCurrentIndex(1);
        CDeviceTreeView* tree = p.page->channelTree();
        tree->expandAll();
        const QModelIndex row = treeRow(1, gate());
        tree->scrollTo(row);
        const QPoint at = tree->visualRect(row).center();
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseMove(tree->viewport(), at + QPoint(30, 0));
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at + QPoint(30, 0));
        QVERIFY(drags >= 1);
        QVERIFY(!p.page->dragging());
        QVERIFY(rowById(gateKey()));
        QCOMPARE(rowById(gateKey())->text(), QStringLiteral("Gate Camera 1080p:1"));
    }

    void aReloadThatFailsDropsTheScenes()
    {
        Page p;
        QTemporaryDir dir;
        p.addMap(source(dir, QStringLiteral("a.png")), QStringLiteral("Ground"));
        QVERIFY(!p.view()->scenes().isEmpty());
        QFile file(mapFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<MapInfo><Maps>");
        file.close();
        p.page->loadMapFile(mapFile());
        QVERIFY(p.view()->scenes().isEmpty());
        QVERIFY(!p.view()->currentScene());
        QCOMPARE(maps()->rowCount(), 0);
        QVERIFY(!p.page->document());
        // A file of length zero is repaired on the next load.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.close();
        p.page->loadMapFile(mapFile());
        QVERIFY(p.page->document());
        QCOMPARE(nextMap(), QStringLiteral("1"));
        QVERIFY(QFile::exists(mapFile() + QStringLiteral(".bad")));
    }

    // One byte of another code page in the file: the file is repaired, every map is shown, the old
    // file is kept as .bad and the user is told.
    void aMapFileWithAByteThatIsNotUtf8IsRepaired()
    {
        const QString folder = loggedInUserFolder();
        const QString one = writePicture(emap::mapsFolder(folder) + QStringLiteral("/One.png"), 300, 200);
        const QString two = writePicture(emap::mapsFolder(folder) + QStringLiteral("/Two.png"), 300, 200);
        const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MapInfo><Maps>"
                                 "<Map id=\"1\" pos=\"0:0\" name=\"Caf\xe9\" image=\"" +
                                 one.toUtf8() + "\"/><Map id=\"2\" pos=\"0:0\" name=\"Yard\" image=\"" +
                                 two.toUtf8() + "\"/></Maps><NextMap id=\"3\"/></MapInfo>\n";
        QFile file(mapFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        Page p;
        QCOMPARE(maps()->rowCount(), 2);
        QCOMPARE(maps()->item(0)->text(), QStringLiteral("Caf") + QChar(QChar::ReplacementCharacter));
        QCOMPARE(maps()->item(1)->text(), QStringLiteral("Yard"));
        QCOMPARE(p.view()->scenes().keys(), (QStringList{"1", "2"}));
        QFile bad(mapFile() + QStringLiteral(".bad"));
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), bytes);
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(/MapInfo/Maps/Map)")), QStringLiteral("2"));
        QCOMPARE(pagetest::toasts().all().size(), 1);
        QVERIFY2(pagetest::toasts().last().contains(mapFile() + QStringLiteral(".bad")),
                 qPrintable(pagetest::toasts().last()));
    }

    // Pipes named as map pictures, in the file and typed in "Add Map": the page opens and the
    // menu answers without reading them, and the user is told.
    void pipesAsMapPicturesHoldNothingUp()
    {
        const QString folder = loggedInUserFolder();
        const Pipe stored(emap::mapsFolder(folder) + QStringLiteral("/Pipe.png"));
        const QString yard = writePicture(emap::mapsFolder(folder) + QStringLiteral("/Yard.png"), 300, 200);
        QFile file(mapFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MapInfo><Maps><Map id=\"1\" pos=\"0:0\" "
                   "name=\"Pipe\" image=\"" +
                   stored.path().toUtf8() + "\"/><Map id=\"2\" pos=\"0:0\" name=\"Yard\" image=\"" +
                   yard.toUtf8() + "\"/></Maps><NextMap id=\"3\"/></MapInfo>\n");
        file.close();

        Page p;
        QCOMPARE(maps()->rowCount(), 2);
        QVERIFY(p.view()->scenes().value(QStringLiteral("2"))->picture());
        const QString refused =
            QStringLiteral("The map picture %1 is not shown: not a regular file").arg(stored.path());
        QTRY_VERIFY(pagetest::toasts().contains(refused));

        QTemporaryDir dir;
        const Pipe typed(dir.path() + QStringLiteral("/typed.png"));
        pagetest::toasts().clear();
        addMapThroughMenu(p.page->addMapAction(), typed.path(), QStringLiteral("Typed"));
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{
                     QStringLiteral("The picture %1 cannot be used: not a regular file").arg(typed.path())});
        QVERIFY(!QFile::exists(emap::mapsFolder(folder) + QStringLiteral("/Typed.png")));
        QCOMPARE(maps()->rowCount(), 2);
        QVERIFY(!stored.released());
        QVERIFY(!typed.released());
    }

    // Two maps of 5600 x 5600 pixels: the page's thread keeps turning while their pictures load.
    void bigMapPicturesLoadWhileThePageTurns()
    {
        const QString folder = loggedInUserFolder();
        const QString one = writePicture(emap::mapsFolder(folder) + QStringLiteral("/One.png"), 5600, 5600);
        const QString two =
            writePicture(emap::mapsFolder(folder) + QStringLiteral("/Two.png"), 5600, 5600, Qt::darkGreen);
        QVERIFY(!one.isEmpty() && !two.isEmpty());
        QFile file(mapFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MapInfo><Maps><Map id=\"1\" pos=\"0:0\" "
                   "name=\"One\" image=\"" +
                   one.toUtf8() + "\"/><Map id=\"2\" pos=\"0:0\" name=\"Two\" image=\"" + two.toUtf8() +
                   "\"/></Maps><NextMap id=\"3\"/></MapInfo>\n");
        file.close();

        auto page = std::make_unique<CEMapWidget>(nullptr);
        const auto shown = [&page] {
            const QMap<QString, CMapScene*> scenes = page->view()->scenes();
            return scenes.size() == 2 && scenes.value(QStringLiteral("1"))->picture() &&
                   scenes.value(QStringLiteral("2"))->picture();
        };
        int turnsWhileLoading = 0;
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, [&] { turnsWhileLoading += shown() ? 0 : 1; });
        turn.start();
        page->resize(1000, 640);
        page->show();
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 60000);
        turn.stop();
        QVERIFY2(turnsWhileLoading >= 2, qPrintable(QString::number(turnsWhileLoading)));
        QCOMPARE(page->view()->scenes().value(QStringLiteral("1"))->picture()->size(), QSize(5600, 5600));
        // The map clicked in the tree is shown centred on its picture.
        page->mapTree()->clickIndex(maps()->item(1)->index());
        QCOMPARE(page->view()->currentScene()->m_id, QStringLiteral("2"));
        QCOMPARE(page->view()->center(), QPoint(2800, 2800));
    }

    // A map whose picture lies behind a link or a file system mounted at maps (a binding of the
    // user's own pictures, a tmpfs) leaves the list when it is removed, and the picture stays: the
    // user is told so, with where and why, in the window and in the client log.
    void aMapWhosePictureIsKeptIsToldSo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("why");
        QTest::newRow("a binding at maps") << "bind"
                                           << "a file system is mounted there";
        QTest::newRow("a tmpfs at maps") << "tmpfs"
                                         << "a file system is mounted there";
        QTest::newRow("a link at maps") << "link"
                                        << "a symbolic link, which is not followed";
    }
    void aMapWhosePictureIsKeptIsToldSo()
    {
        QFETCH(QString, how);
        QFETCH(QString, why);
        QStringList logged;
        setProgramLogSink([&logged](const Pelko_LogInfo& row) {
            logged << QString::fromLocal8Bit(row.Info);
            return 1;
        });
        auto noSink = qScopeGuard([] { setProgramLogSink({}); });
        Page p;
        QTemporaryDir dir;
        p.addMap(source(dir, QStringLiteral("plan.png")), QStringLiteral("Floor"));
        QCOMPARE(maps()->rowCount(), 1);
        const QString mapsFolder = emap::mapsFolder(loggedInUserFolder());
        const QString picture = mapsFolder + QStringLiteral("/Floor.png");
        // The user's own pictures take the place of maps.
        QTemporaryDir own;
        const QByteArray plan = fileBytes(writePicture(own.path() + QStringLiteral("/Floor.png"), 32, 32));
        const QByteArray at = QFile::encodeName(mapsFolder);
        bool mounted = false;
        auto unmount = qScopeGuard([&] {
            if (mounted)
                ::umount2(at.constData(), MNT_DETACH);
            QFile::remove(mapsFolder);
        });
        if (how == QLatin1String("link")) {
            QVERIFY(QDir(mapsFolder).removeRecursively());
            QVERIFY(QFile::link(own.path(), mapsFolder));
        } else {
            mounted = how == QLatin1String("bind")
                          ? ::mount(QFile::encodeName(own.path()).constData(), at.constData(), nullptr,
                                    MS_BIND, nullptr) == 0
                          : ::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m") == 0;
            QVERIFY2(mounted, std::strerror(errno));
            if (how == QLatin1String("tmpfs"))
                QVERIFY(QFile::copy(own.path() + QStringLiteral("/Floor.png"), picture));
        }
        pagetest::toasts().clear();
        p.page->onViewItemLClicked(maps()->item(0)->index());
        p.page->onRemove();
        // The map is gone from the list and the file; the picture is where it was.
        QCOMPARE(maps()->rowCount(), 0);
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(//Map)")), QStringLiteral("0"));
        QCOMPARE(fileBytes(picture), plan);
        const QString told =
            QStringLiteral("The map Floor was removed from the list, but its picture %1 was kept: "
                           "%2: %3.")
                .arg(QDir::toNativeSeparators(picture), mapsFolder, why);
        QVERIFY2(pagetest::waitUntil([&] { return pagetest::toasts().contains(told); }),
                 qPrintable(pagetest::toasts().all().join(" | ")));
        QCOMPARE(logged.filter(QStringLiteral("The map Floor")), QStringList{told});
        unmount.dismiss();
        if (mounted)
            QCOMPARE(::umount2(at.constData(), MNT_DETACH), 0);
        else
            QVERIFY(QFile::remove(mapsFolder));
        QCOMPARE(fileBytes(own.path() + QStringLiteral("/Floor.png")), plan);
    }

    void renamingTheDeviceRenamesItsRows()
    {
        Page p;
        QTemporaryDir dir;
        p.addMap(source(dir, QStringLiteral("a.png")), QStringLiteral("Ground"));
        p.view()->editButton()->click();
        p.drag(treeRow(1, gate()), QPoint(100, 100));
        p.view()->editButton()->click();
        CGlobalLogic* logic = CGlobalLogic::instance();
        Pelko_DeviceInfo info;
        initDeviceInfo(&info);
        QCOMPARE(logic->getDeviceInfo(gate(), &info), 1);
        std::strcpy(info.Name, "Front Gate");
        QVERIFY(logic->editDevice(gate(), &info) >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(rowById(gateKey())->text(), QStringLiteral("Front Gate:1"), 10000);
        QCOMPARE(p.label(gateKey())->text(), QStringLiteral("Front Gate:Channel1"));
        std::strcpy(info.Name, "Gate Camera 1080p");
        QVERIFY(logic->editDevice(gate(), &info) >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(rowById(gateKey())->text(), QStringLiteral("Gate Camera 1080p:1"), 10000);
    }
};
PAGE_TEST(TestEMapPage);

// Changes the session's devices and user: a process of its own.
class TestEMapPageDevicesAndRights : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        forgetUserMaps();
    }

    void removingAnOfflineDeviceLeavesNoCameraOfIt()
    {
        // Cameras of the gate on channels it does not report: only the sweep of an offline device
        // reaches them.
        QDir().mkpath(emap::mapsFolder(loggedInUserFolder()));
        QTemporaryDir dir;
        const QString picture = source(dir, QStringLiteral("a.png"));
        QFile file(mapFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray gateId = QByteArray::number(qint64(gate()));
        file.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><MapInfo><Maps><Map id=\"1\" pos=\"0:0\" name=\"G\" "
            "image=\"" +
            picture.toUtf8() + "\"><Camera id=\"" + gateId + "_0\" pos=\"1:1\"/><Camera id=\"" + gateId +
            "_7\" pos=\"2:2\"/><Camera id=\"" + QByteArray::number(qint64(lobby())) +
            "_1\" pos=\"3:3\"/><Map id=\"2\" name=\"S\"><Camera id=\"" + gateId +
            "_63\"/></Map></Map></Maps><NextMap id=\"3\"/></MapInfo>");
        file.close();
        Page p;
        QCOMPARE(maps()->item(0)->rowCount(), 4);
        devsim::World::instance().setOnline(kGateInWorld, false);
        CGlobalLogic* logic = CGlobalLogic::instance();
        QVERIFY(pagetest::waitUntil(
            [&] {
                Pelko_DeviceInfo info;
                initDeviceInfo(&info);
                return logic->getDeviceInfo(gate(), &info) == 1 && info.LoginHandle <= 0;
            },
            20000));
        QVERIFY(logic->removeDevice(gate()) >= 0);
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(//Camera[starts-with(@id, '%1_')])").arg(gate())),
                 QStringLiteral("0"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(//Camera)")), QStringLiteral("1"));
        QCOMPARE(maps()->item(0)->rowCount(), 2);
        QVERIFY(!rowById(gateKey()));
    }

    // A camera of an online device on a map, the device removed as the device manager removes it,
    // with the map page open or made only later: no label of it is left on any map, none reads as
    // a camera of no device, and the file holds none.
    void removingADeviceTakesItsCamerasOffTheMapsAtOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<bool>("pageOpen");
        QTest::newRow("own recorder, page open") << QStringLiteral("127.0.0.11") << 34567 << 0 << true;
        QTest::newRow("HK recorder, page made after") << QStringLiteral("127.0.0.22") << 8000 << 2 << false;
    }
    void removingADeviceTakesItsCamerasOffTheMapsAtOnce()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(int, vendor);
        QFETCH(bool, pageOpen);
        CEMapWidget::followDeviceRemovals(); // as the program does at its start
        CGlobalLogic* logic = CGlobalLogic::instance();
        long device = vendor == 0 ? lobby() : 0;
        if (!device)
            device = logic->addDevice(0, 0, address, port, QString(), QStringLiteral("admin"), QString(),
                                      QStringLiteral("Entrance HK"), vendor);
        QVERIFY(device > 0);
        Pelko_DeviceInfo info;
        QVERIFY(pagetest::waitUntil(
            [&] {
                initDeviceInfo(&info);
                return logic->getDeviceInfo(device, &info) == 1 && info.LoginHandle > 0;
            },
            20000));
        const QString name = QString::fromLocal8Bit(info.Name);
        const QString key = emap::cameraKey(device, 0);
        // Its first camera on a map and one on a channel it does not have, as drops leave them.
        QDir().mkpath(emap::mapsFolder(loggedInUserFolder()));
        QTemporaryDir dir;
        QFile file(mapFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><MapInfo><Maps><Map id=\"1\" pos=\"0:0\" "
                   "name=\"G\" image=\"" +
                   source(dir, QStringLiteral("a.png")).toUtf8() + "\"><Camera id=\"" + key.toUtf8() +
                   "\" pos=\"120:90\"/><Camera id=\"" + emap::cameraKey(device, 40).toUtf8() +
                   "\" pos=\"20:20\"/></Map></Maps><NextMap id=\"2\"/></MapInfo>");
        file.close();
        std::unique_ptr<Page> p;
        if (pageOpen) {
            p = std::make_unique<Page>();
            QVERIFY(p->label(key));
            QCOMPARE(p->label(key)->text(), name + QStringLiteral(":Channel1"));
        }

        QVERIFY(logic->removeDevice(device) >= 0);
        if (!pageOpen)
            p = std::make_unique<Page>();
        QStringList labels;
        for (CMapScene* scene : p->view()->scenes()) {
            for (QGraphicsItem* item : scene->items()) {
                if (auto* label = qobject_cast<CMapLabelItem*>(item->toGraphicsObject()))
                    labels << label->text();
            }
        }
        QCOMPARE(labels, QStringList());
        QVERIFY(!rowById(key));
        QCOMPARE(maps()->item(0)->rowCount(), 0);
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(//Camera)")), QStringLiteral("0"));
    }

    void aUserWithoutTheMapRightCannotOpenThePage()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        QVERIFY(manager->hasPower(FuncWidget_EMap));
        QVERIFY(qobject_cast<CEMapWidget*>(manager->getWidget(FuncWidget_EMap)));
        QVERIFY(logic->addUser(QStringLiteral("no-map"), QStringLiteral("no-map-1"),
                               1 << Pelko_UserRight_DeviceConfig) > 0);
        QCOMPARE(logic->userLogin(QStringLiteral("no-map"), QStringLiteral("no-map-1"), 0, nullptr), 1);
        QVERIFY(!manager->hasPower(FuncWidget_EMap));
        QCOMPARE(logic->userLogin(QStringLiteral("admin"), QStringLiteral("page-test-7"), 0, nullptr), 1);
        QVERIFY(manager->hasPower(FuncWidget_EMap));
    }
};
PAGE_TEST(TestEMapPageDevicesAndRights);

// The page on a user's folder that turned read-only (a read-only bind mount over it) while the
// program runs: a change the file did not keep is told, naming it and why, once until the file is
// written again; the file holds what it held, and the page shows it. A class of its own: the notice
// tells a store's fault once a session.
class TestEMapNotKept : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        forgetUserMaps();
    }

    void aChangeTheFolderDidNotKeepIsTold()
    {
        Page p;
        QTemporaryDir dir;
        p.addMap(source(dir, QStringLiteral("plan.png")), QStringLiteral("Ground"));
        p.addMap(source(dir, QStringLiteral("yard.png")), QStringLiteral("Yard"));
        QCOMPARE(maps()->rowCount(), 2);
        const QByteArray kept = fileBytes(mapFile());
        pagetest::toasts().clear();

        auto folder = std::make_unique<FaultyFolder>(loggedInUserFolder(), FaultyFolder::Kind::ReadOnly);
        QVERIFY(folder->failing());
        const QString told =
            QStringLiteral("Not saved because %1: changes to the e-map.").arg(folder->expectedReason());
        p.page->onViewItemLClicked(maps()->item(0)->index());
        p.page->onRemove();
        QVERIFY(pagetest::waitUntil([&] { return pagetest::toasts().contains(told); }));
        QCOMPARE(fileBytes(mapFile()), kept);
        // The page shows what the file holds: the map is still there.
        QCOMPARE(maps()->rowCount(), 2);
        // Told once: a second change lost in the same fault is not told again.
        p.page->onViewItemLClicked(maps()->item(0)->index());
        p.page->onRemove();
        CStoreNotice::flush();
        QCOMPARE(pagetest::toasts().all().count(told), 1);
        QCOMPARE(fileBytes(mapFile()), kept);

        // Writable again: the next change is kept, and the next fault is told anew.
        folder->restore();
        p.addMap(source(dir, QStringLiteral("cellar.png")), QStringLiteral("Cellar"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(/MapInfo/Maps/Map)")), QStringLiteral("3"));
        QCOMPARE(maps()->rowCount(), 3);
        QVERIFY(folder->fail());
        p.page->onViewItemLClicked(maps()->item(0)->index());
        p.page->onRemove();
        QVERIFY(pagetest::waitUntil([&] { return pagetest::toasts().all().count(told) == 2; }));
    }
};
PAGE_TEST(TestEMapNotKept);

// Adding a map where the picture cannot be kept: a disk that is full (a 1 MB tmpfs over the maps
// folder, filled up), and the picture an earlier run copied for an add it did not end.
class TestEMapAddNotKept : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        forgetUserMaps();
    }

    // The user hears that the disk took no picture, not that the name is wrong, also when the
    // disk had room for a block of it (the part written is gone when the folder is looked at):
    // with room again the same name is added.
    void anAddOnAFullDiskIsToldWhyAndNothingIsLeft_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::newRow("no room") << qint64(0);
        QTest::newRow("one free block") << qint64(4096);
    }
    void anAddOnAFullDiskIsToldWhyAndNothingIsLeft()
    {
        QFETCH(qint64, freeBytes);
        Page p;
        QTemporaryDir dir;
        // A picture of noise, which no compression makes smaller than the free block.
        QImage noise(256, 256, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xff000000u);
        const QString picture = dir.filePath(QStringLiteral("cellar.png"));
        QVERIFY(noise.save(picture, "PNG"));
        QVERIFY(QFileInfo(picture).size() > 2 * freeBytes);
        const QString mapsDir = emap::mapsFolder(loggedInUserFolder());
        // The whole user folder is the full disk: a mount at maps would be no folder of the
        // program's to remove the part written from.
        auto folder = std::make_unique<FaultyFolder>(loggedInUserFolder(), FaultyFolder::Kind::Full, true,
                                                     FaultyFolder::Contents::Carried);
        QVERIFY(folder->failing());
        if (freeBytes > 0)
            QVERIFY(!folder->mounted() || folder->leaveFree(freeBytes));
        addMapThroughMenu(p.page->addMapAction(), picture, QStringLiteral("Cellar"));
        const QString told =
            QStringLiteral("Not saved because %1: the map Cellar (not added).").arg(folder->expectedReason());
        QVERIFY2(pagetest::waitUntil([&] { return pagetest::toasts().contains(told); }),
                 qPrintable(pagetest::toasts().all().join('\n')));
        QVERIFY(!pagetest::toasts().contains(QStringLiteral("FileName Error or File is Exist!")));
        QCOMPARE(maps()->rowCount(), 0);
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(/MapInfo/Maps/Map)")), QStringLiteral("0"));
        QCOMPARE(QDir(mapsDir).entryList({QStringLiteral("[Cc]ellar*")}, QDir::Files | QDir::Hidden),
                 QStringList());

        folder->restore();
        pagetest::toasts().clear();
        addMapThroughMenu(p.page->addMapAction(), picture, QStringLiteral("Cellar"));
        QCOMPARE(xpath(mapFile(), QStringLiteral("count(/MapInfo/Maps/Map)")), QStringLiteral("1"));
        QCOMPARE(maps()->rowCount(), 1);
        QVERIFY(!pagetest::toasts().contains(QStringLiteral("FileName Error or File is Exist!")));
    }

    // A file that reads as no picture, whatever its name says, is refused aloud: no map, no copy,
    // no id taken; a picture after it is added as usual.
    void aFileThatIsNoPictureIsRefusedAloud()
    {
        Page p;
        QTemporaryDir dir;
        const QString mapsDir = emap::mapsFolder(loggedInUserFolder());
        const QString next = nextMap();
        for (const QString& name : {QStringLiteral("notes.txt"), QStringLiteral("plan.png")}) {
            const QString path = dir.path() + QLatin1Char('/') + name;
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("the floor plan is on the wall by the door\n") > 0);
            file.close();
            pagetest::toasts().clear();
            addMapThroughMenu(p.page->addMapAction(), path, QStringLiteral("Plan"));
            QVERIFY2(pagetest::toasts().all().size() == 1 && pagetest::toasts().all().first().startsWith(
                                                                 path + QStringLiteral(" is not a picture")),
                     qPrintable(pagetest::toasts().all().join('\n')));
            QCOMPARE(maps()->rowCount(), 0);
            QCOMPARE(xpath(mapFile(), QStringLiteral("count(/MapInfo/Maps/Map)")), QStringLiteral("0"));
            QCOMPARE(QDir(mapsDir).entryList({QStringLiteral("Plan*")}, QDir::Files | QDir::Hidden),
                     QStringList());
            QCOMPARE(nextMap(), next);
        }
        pagetest::toasts().clear();
        addMapThroughMenu(p.page->addMapAction(), source(dir, QStringLiteral("real.png")),
                          QStringLiteral("Plan"));
        QCOMPARE(pagetest::toasts().all(), QStringList());
        QCOMPARE(maps()->rowCount(), 1);
    }

    // An earlier run stopped between copying a picture (its add's mark beside it) and writing the
    // map into the file: the next page removes that copy, so the name can be added again. What
    // the page did not copy, or a map names, stays.
    void thePictureOfAnAddThatDidNotEndIsRemovedAtTheStart()
    {
        QTemporaryDir dir;
        const QString mapsDir = emap::mapsFolder(loggedInUserFolder());
        QVERIFY(QDir().mkpath(mapsDir));
        {
            Page first;
            first.addMap(source(dir, QStringLiteral("yard.png")), QStringLiteral("Yard"));
        }
        const QString yard = mapsDir + QStringLiteral("/Yard.png");
        const struct
        {
            QString picture;
            bool marked;
            bool stays;
        } cases[] = {
            {mapsDir + QStringLiteral("/Cellar.png"), true, false}, // the page's copy, no map: goes
            {mapsDir + QStringLiteral("/Loft.png"), false, true},   // put there by someone else: stays
            {yard, true, true},                                     // a map names it: stays
        };
        for (const auto& c : cases) {
            if (c.picture != yard)
                QVERIFY(QFile::copy(source(dir, QStringLiteral("copy.png")), c.picture));
            if (c.marked) {
                QFile mark(emap::addingMark(c.picture));
                QVERIFY(mark.open(QIODevice::WriteOnly));
            }
        }
        Page p;
        for (const auto& c : cases) {
            QVERIFY2(QFile::exists(c.picture) == c.stays, qPrintable(c.picture));
            QVERIFY2(!QFile::exists(emap::addingMark(c.picture)), qPrintable(c.picture));
        }
        p.addMap(source(dir, QStringLiteral("cellar.png")), QStringLiteral("Cellar"));
        QVERIFY2(!pagetest::toasts().contains(QStringLiteral("FileName Error or File is Exist!")),
                 qPrintable(pagetest::toasts().all().join('\n')));
        QCOMPARE(xpath(mapFile(), QStringLiteral("string(/MapInfo/Maps/Map[2]/@name)")),
                 QStringLiteral("Cellar"));
        QVERIFY(QFile::exists(mapsDir + QStringLiteral("/Cellar.png")));
        QCOMPARE(QDir(mapsDir).entryList({QStringLiteral("*.adding")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
};
PAGE_TEST(TestEMapAddNotKept);

int main(int argc, char** argv)
{
    CEMapWidget::registerPage();
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    options.devices = {{QStringLiteral("127.0.0.12"), 34567, QStringLiteral("Gate Camera 1080p")},
                       {QStringLiteral("127.0.0.11"), 34567, QStringLiteral("Lobby NVR")}};
    return pagetest::run(argc, argv, options);
}

#include "test_emap_page_world.moc"
