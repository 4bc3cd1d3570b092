// Cameras placed on a map as a user places them: the map page in edit mode, the "All Channels"
// tab, and a row dragged by hand through the X server onto the map, for a camera of one channel
// (its device row stands for the channel) and for a channel of a recorder.
#include "gui/app/BackgroundTask.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/ModelManager.h"
#include "gui/emap/CEMapView.h"
#include "gui/emap/CEMapWidget.h"
#include "gui/emap/CMapScene.h"
#include "gui/emap/EMapDocument.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "tests/gui/desktop/DesktopTest.h"

#include <QImage>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

namespace {

bool placedOnAMap(CEMapView* view, const QString& key)
{
    for (CMapScene* scene : view->scenes())
        if (scene->itemById(key))
            return true;
    return false;
}

} // namespace

class TestMapsByDrag : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    CEMapWidget* m_page = nullptr;
    long m_gate = 0;
    long m_yard = 0;
    QTemporaryDir m_pictures;

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        m_gate = onlineDevice("127.0.0.12", QStringLiteral("Gate"));
        m_yard = onlineDevice("127.0.0.13", QStringLiteral("Yard"));
        QVERIFY(m_gate > 0 && m_yard > 0);
        m_page = qobject_cast<CEMapWidget*>(openPage(m_window, FuncWidget_EMap));
        QVERIFY(m_page);
        QImage plan(800, 600, QImage::Format_RGB32);
        plan.fill(QColor(200, 210, 190));
        const QString picture = m_pictures.path() + QStringLiteral("/plan.png");
        QVERIFY(plan.save(picture));
        m_page->onMapAdded(picture, QStringLiteral("Ground"));
        QVERIFY(waitRunningEvents([] { return BackgroundTask::runningCount() == 0; }, kWaitMs));
        QVERIFY(m_page->view()->currentScene());
        // Edit mode and the channels' tab, pressed as a user presses them.
        click(m_page->view()->editButton());
        QVERIFY(waitRunningEvents([&] { return m_page->view()->editMode(); }, kWaitMs));
        QTabBar* tabs = m_page->tabWidget()->tabBar();
        click(tabs, tabs->tabRect(1).center());
        QVERIFY(waitRunningEvents([&] { return m_page->tabWidget()->currentIndex() == 1; }, kWaitMs));
    }

    void eachCameraIsPlacedByADrag_data()
    {
        QTest::addColumn<bool>("single");
        // One after the other, as a user places a site's cameras: the second drag begins where
        // the first one's release went to the map, not to the tree.
        QTest::newRow("a channel of a recorder") << false;
        QTest::newRow("a camera of one channel") << true;
    }

    void eachCameraIsPlacedByADrag()
    {
        QFETCH(bool, single);
        const long device = single ? m_gate : m_yard;
        const int channel = single ? 0 : 2;
        CDeviceTreeView* tree = m_page->channelTree();
        tree->expandAll();
        QModelIndex row;
        waitRunningEvents(
            [&] {
                row = deviceTreeRow(tree->model(), device, single ? -1 : channel);
                return row.isValid();
            },
            kWaitMs);
        QVERIFY(row.isValid());
        tree->scrollTo(row);
        QCoreApplication::processEvents();
        const QRect cell = tree->visualRect(row);
        QVERIFY(!cell.isEmpty());
        const QPoint from = tree->viewport()->mapToGlobal(cell.center());
        QWidget* map = m_page->view()->viewport();
        const QPoint to = map->mapToGlobal(map->rect().center() + QPoint(single ? -80 : 80, 0));
        QVERIFY(pelko::test::windowSeenAt(from) == xid(tree) && pelko::test::windowSeenAt(to) == xid(map));
        pelko::test::dragAndDrop(from, to);
        const QString key = emap::cameraKey(device, channel);
        QVERIFY2(waitRunningEvents([&] { return placedOnAMap(m_page->view(), key); }, kWaitMs),
                 qPrintable(QStringLiteral("%1 is on no map after the drag; the tree's current row is \"%2\"")
                                .arg(key, tree->currentIndex().data().toString())));
    }
};

DESKTOP_TEST(TestMapsByDrag);

#include "test_map_drag.moc"
