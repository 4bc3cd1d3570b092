// The device tree panel: what clicks, double clicks, check boxes and menu commands report in each
// tree mode, the context menus, the check walk and the saved-view list. The trees are the shared
// models of the model manager, filled here with crafted rows.
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/FilterWidget.h"
#include "gui/widgets/CMyListView.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

namespace {

// The helpers and tests below reach the trees through this lookup, and the panels show the very
// same objects: constructionByMode compares the pointers. Rows put in here therefore appear in a
// panel without being handed to it, and rows left behind would appear in the next test's panel
// too, which is why init() empties the models.
QStandardItemModel* treeModel(int type)
{
    return CModelManager::instance()->getModel(type);
}

// Empties the model in place instead of making a new one, so views already attached keep a valid
// model. Removing the rows deletes their items: item pointers and plain model indexes taken before
// this call must not be used afterwards.
void clearModel(int type)
{
    QStandardItemModel* model = treeModel(type);
    model->removeRows(0, model->rowCount());
}

// The item belongs to the caller until appendRow hands it to a model or a parent. Only the kind
// and the id are stored, so the other roles of a group read as unset.
QStandardItem* newGroup(long id, bool checkable)
{
    auto* item = new QStandardItem(QStringLiteral("group %1").arg(id));
    // The kind tells the three levels apart: 0 is a group, 1 a device and 2 a channel.
    item->setData(0, ModelRole::NodeKind);
    // The cast is needed because QVariant has no constructor for long, and a plain long would be
    // ambiguous between its number types.
    item->setData(qlonglong(id), ModelRole::Id);
    item->setCheckable(checkable);
    return item;
}

// Filled by position, and fields left out at the end keep their defaults: {21, 3} is device 21
// with three channels, online, vendor 0. Reordering the fields would silently change the rows of
// the tests.
struct DeviceRow
{
    long id = 0;
    int channels = 0; // 0: a single-channel device shown without channel rows
    bool online = true;
    // Goes into the device row only. The context menu tests change the vendor through
    // addDeviceState, which can differ from this value.
    int vendor = 0;
};

// Builds the device with its channel rows already below it, so appending the result to a group
// brings the whole subtree in at once. The caller owns it until then.
QStandardItem* newDevice(const DeviceRow& row, bool checkable)
{
    auto* item = new QStandardItem(QStringLiteral("device %1").arg(row.id));
    item->setData(1, ModelRole::NodeKind);
    item->setData(qlonglong(row.id), ModelRole::Id);
    // The flag is the reverse of having channel rows: device 8 with 0 channels gets 1, device 7
    // with 4 channels gets 0. The click tests rely on it, expecting channel 0 for device 8 and -1
    // for device 7.
    item->setData(row.channels == 0 ? 1 : 0, ModelRole::NoChannelRows);
    item->setData(row.online ? 1 : 0, ModelRole::Online);
    item->setData(row.vendor, ModelRole::Vendor);
    item->setData(0, ModelRole::Playing);
    // Stream 2 stands for neither main (0) nor extra (1), so a fresh row counts as idle: its menu
    // ticks no stream and offers no Close.
    item->setData(2, ModelRole::Stream);
    item->setCheckable(checkable);
    for (int c = 0; c < row.channels; ++c) {
        auto* channel = new QStandardItem(QStringLiteral("cam %1-%2").arg(row.id).arg(c + 1));
        channel->setData(2, ModelRole::NodeKind);
        // The id counts from 0 while the text counts from 1, so channel 3 of device 7 is named
        // "cam 7-4". Expected lines carry the id, except where the name itself is reported.
        channel->setData(c, ModelRole::Id);
        channel->setData(0, ModelRole::NoChannelRows);
        // On a channel row this role holds the id of the parent device, not a flag. That is how a
        // click in mode 8 gives "GetRecordLocal 7 3" for a channel, while the same two roles of
        // device row 8 give "GetRecordLocal 1 8".
        channel->setData(qlonglong(row.id), ModelRole::Online);
        channel->setData(0, ModelRole::Playing);
        channel->setData(2, ModelRole::Stream);
        channel->setCheckable(checkable);
        item->appendRow(channel);
    }
    return item;
}

// Group 0 with a multi-channel device 7 (4 channels, online), a single-channel device 8 (online)
// and an offline multi-channel device 9; group 3 with a single-channel offline device 10.
void fillLiveTree()
{
    QStandardItem* group0 = newGroup(0, false);
    group0->appendRow(newDevice({7, 4, true, 0}, false));
    group0->appendRow(newDevice({8, 0, true, 3}, false));
    group0->appendRow(newDevice({9, 4, false, 0}, false));
    treeModel(MODEL_DEVICE_TREE)->appendRow(group0);
    QStandardItem* group3 = newGroup(3, false);
    group3->appendRow(newDevice({10, 0, false, 0}, false));
    treeModel(MODEL_DEVICE_TREE)->appendRow(group3);
}

// The id must be in the model, since the found item is used without a check. Fetch the index again
// after the model has been cleared.
QModelIndex groupIndex(int type, long id)
{
    return CModelManager::instance()->findGroupItem(type, id)->index();
}

QModelIndex deviceIndex(int type, long id)
{
    return CModelManager::instance()->findDeviceItem(type, id)->index();
}

// Takes the channel as a row number below the device. This equals the channel's id only because
// newDevice appends the channels in order from 0. A device without channel rows, such as 8, has no
// child to take an index from.
QModelIndex channelIndex(int type, long device, int channel)
{
    return CModelManager::instance()->findDeviceItem(type, device)->child(channel)->index();
}

// Every signal of the panel, written as "name arguments" in the order they came.
class SignalLog
{
public:
    // Connects the panel, its inner tree and the global logic to one list, so a test checks the
    // order across all three as well as the content. The lambdas keep the log's address: it must
    // stay where it is and be alive whenever a signal comes. Make it after the panel and after
    // steps whose signals don't matter.
    explicit SignalLog(CDeviceTreeWidget* panel)
    {
        auto add = [this](const QString& line) { lines << line; };
        auto* p = panel;
        // The four numbers are device, channel, stream and source. The source is 0 after a double
        // click and 1 after a menu command, so "realPlay 7 2 1 1" is the extra stream of channel 2
        // chosen from the menu.
        QObject::connect(p, &CDeviceTreeWidget::realPlay, p, [add](long d, int c, int s, int src) {
            add(QStringLiteral("realPlay %1 %2 %3 %4").arg(d).arg(c).arg(s).arg(src));
        });
        QObject::connect(p, &CDeviceTreeWidget::stopRealPlay, p,
                         [add](long d, int c) { add(QStringLiteral("stopRealPlay %1 %2").arg(d).arg(c)); });
        QObject::connect(p, &CDeviceTreeWidget::playDevice, p,
                         [add](long d, int s) { add(QStringLiteral("playDevice %1 %2").arg(d).arg(s)); });
        QObject::connect(p, &CDeviceTreeWidget::stopDevice, p,
                         [add](long d) { add(QStringLiteral("stopDevice %1").arg(d)); });
        QObject::connect(p, &CDeviceTreeWidget::rebootDevice, p,
                         [add](long d) { add(QStringLiteral("rebootDevice %1").arg(d)); });
        QObject::connect(p, &CDeviceTreeWidget::synDeviceTime, p,
                         [add](long d) { add(QStringLiteral("synDeviceTime %1").arg(d)); });
        QObject::connect(p, &CDeviceTreeWidget::syncDeviceTimeByGroup, p,
                         [add](long g) { add(QStringLiteral("syncDeviceTimeByGroup %1").arg(g)); });
        QObject::connect(p, &CDeviceTreeWidget::talk, p,
                         [add](long d) { add(QStringLiteral("talk %1").arg(d)); });
        QObject::connect(p, &CDeviceTreeWidget::removeGroup, p,
                         [add](long g) { add(QStringLiteral("removeGroup %1").arg(g)); });
        QObject::connect(p, &CDeviceTreeWidget::channelClicked, p,
                         [add](long d, int c) { add(QStringLiteral("channelClicked %1 %2").arg(d).arg(c)); });
        QObject::connect(p, &CDeviceTreeWidget::clearSourcetable, p,
                         [add] { add(QStringLiteral("clearSourcetable")); });
        QObject::connect(p, &CDeviceTreeWidget::addDeviceToRecordPlan, p,
                         [add](long d, int c, const QString& n) {
                             // The quotes keep an empty name visible: a single-channel device
                             // gives "addDeviceToRecordPlan 8 0 ''".
                             add(QStringLiteral("addDeviceToRecordPlan %1 %2 '%3'").arg(d).arg(c).arg(n));
                         });
        QObject::connect(p, &CDeviceTreeWidget::channelSelected, p, [add](long d, int c) {
            add(QStringLiteral("channelSelected %1 %2").arg(d).arg(c));
        });
        QObject::connect(p, &CDeviceTreeWidget::changedChannelCheck, p, [add](long d, int c) {
            add(QStringLiteral("changedChannelCheck %1 %2").arg(d).arg(c));
        });
        // The bool goes through the integer form of arg, so the line ends in 1 or 0 rather than
        // true or false.
        QObject::connect(p, &CDeviceTreeWidget::noticeHasSelectedChannels, p,
                         [add](bool b) { add(QStringLiteral("noticeHasSelectedChannels %1").arg(b)); });
        QObject::connect(p, &CDeviceTreeWidget::doubleClickedView, p,
                         [add](int v) { add(QStringLiteral("doubleClickedView %1").arg(v)); });
        CDeviceTree* tree = panel->tree();
        QObject::connect(tree, &CDeviceTree::GetRecordDevice, p, [add](long d, int c) {
            add(QStringLiteral("GetRecordDevice %1 %2").arg(d).arg(c));
        });
        QObject::connect(tree, &CDeviceTree::GetRecordLocal, p,
                         [add](long d, int c) { add(QStringLiteral("GetRecordLocal %1 %2").arg(d).arg(c)); });
        // The Config command is reported by the shared logic object, not by the panel. With the
        // panel as context the connection ends when the panel goes; otherwise the logic object,
        // which lives on, would later write into a log that is gone.
        QObject::connect(CGlobalLogic::instance(), &CGlobalLogic::config, p,
                         [add](long d) { add(QStringLiteral("config %1").arg(d)); });
    }
    // Only ever grows by itself, so a test with several steps clears it between them and compares
    // just the lines of the last step.
    QStringList lines;
};

// "text=code", with [x] or [ ] after checkable entries.
QStringList describeMenu(CDeviceTree* tree, const QModelIndex& index)
{
    // Lets the tree fill a local menu without running it, so no menu runner is involved and
    // nothing is chosen. The texts are copied out before the menu goes away at the end.
    QMenu menu;
    tree->fillContextMenu(&menu, index);
    QStringList out;
    for (QAction* action : menu.actions()) {
        // Nothing is filtered out: an action without data reads as code 0, so a separator would
        // show up as "=0" and fail the comparison.
        QString line = QStringLiteral("%1=%2").arg(action->text()).arg(action->data().toInt());
        if (action->isCheckable())
            line += action->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
        out << line;
    }
    return out;
}

// A menu runner that picks the entry with this operation code (or the first entry for -1).
CDeviceTree::MenuRunner pick(int code, QStringList* shown = nullptr)
{
    // The runner keeps the pointer to the caller's list, and setMenuRunner is static, so the
    // runner can outlast the test that set it. init() replaces it before the next test, when that
    // list no longer exists.
    return [code, shown](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (shown)
                *shown << action->text();
            // Entries are noted up to and including the match, so the list is complete only if the
            // last entry matches or none does. Code 1 on an idle channel notes both "Main Stream"
            // and "Extra Stream". Without a match nothing is triggered.
            if (code == -1 || action->data().toInt() == code) {
                action->trigger();
                // Stops after one command; with -1 each further entry would match as well and be
                // triggered too.
                return;
            }
        }
    };
}

using lvtest::clearToast;
using lvtest::toastText;

// Must stay equal to the password that main.cpp writes into the run's config.ini, or the
// administrator logins below fail.
constexpr const char* kAdminPassword = "liveview-7";

} // namespace

// Most tests follow one path: fill a shared model, make a panel in some mode, attach a SignalLog,
// call a slot or send a mouse event, and compare the logged lines. Real mouse events need the
// panel shown and exposed first, since row rectangles come from the laid-out view; the other tests
// call the slots directly and never show it. Qt Test runs init() before each test function and
// again for each data row, so rows of a table don't affect one another through the models.
class TestDeviceTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        lvtest::quietOffscreenNotes();
        CModelManager::instance();
    }

    void init()
    {
        for (int type : {MODEL_DEVICE_TREE, MODEL_CHECK_TREE, MODEL_VIEW_LIST})
            clearModel(type);
        clearToast();
        // Drops a runner left from the test before, which may still point to that test's local
        // variables.
        CDeviceTree::setMenuRunner({});
    }

    // init() only clears ahead of a test, so the rows and the runner of the last one would stay.
    // The widget test program runs its classes in one process, where the next class would find
    // them in the shared models.
    void cleanupTestCase()
    {
        for (int type : {MODEL_DEVICE_TREE, MODEL_CHECK_TREE, MODEL_VIEW_LIST})
            clearModel(type);
        CDeviceTree::setMenuRunner({});
    }

    void constructionByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("switchShown");
        for (int mode = 0; mode <= 8; ++mode) {
            // Two groupings that cross each other: modes 0, 6, 7 and 8 take model 0 and modes 1 to
            // 5 take model 1, while the Devices/View switch is missing in 1, 2, 7 and 8. Mode 3,
            // for example, has model 1 and the switch, and mode 7 has model 0 and no switch.
            const bool plain = mode == 0 || mode == 6 || mode == 7 || mode == 8;
            const bool list = !(mode == 1 || mode == 2 || mode == 7 || mode == 8);
            QTest::addRow("mode %d", mode) << mode << (plain ? 0 : 1) << list;
        }
    }

    void constructionByMode()
    {
        QFETCH(int, mode);
        QFETCH(int, model);
        QFETCH(bool, switchShown);
        CDeviceTreeWidget panel(nullptr, mode);
        QCOMPARE(panel.objectName(), QStringLiteral("DeviceTreeWidget"));
        QCOMPARE(panel.tree()->objectName(), QStringLiteral("DeviceTreeFrame"));
        QCOMPARE(panel.tree()->view()->model(), treeModel(model));
        QCOMPARE(panel.viewList()->objectName(), QStringLiteral("ViewProjectTable"));
        QCOMPARE(panel.viewList()->model(), treeModel(MODEL_VIEW_LIST));
        QCOMPARE(panel.devicesButton()->objectName(), QStringLiteral("DeviceTreeTitleButton"));
        QCOMPARE(panel.devicesButton()->text(), QStringLiteral("Devices"));
        QCOMPARE(panel.viewButton()->text(), QStringLiteral("View"));
        // The panel is never shown here, so isVisible() would be false for all its children.
        // isHidden() tells whether the child itself was hidden, which is what the mode decides.
        QCOMPARE(!panel.devicesButton()->isHidden(), switchShown);
        QCOMPARE(!panel.viewButton()->isHidden(), switchShown);
        QVERIFY(panel.viewList()->isHidden());
        QVERIFY(panel.tree()->filterWidget()->isHidden());
        QCOMPARE(panel.tree()->view()->font().pointSize(), 10);
        // Each button must show its own list and hide the other one, so the check goes there and
        // back.
        if (switchShown) {
            panel.viewButton()->click();
            QVERIFY(panel.tree()->isHidden());
            QVERIFY(!panel.viewList()->isHidden());
            panel.devicesButton()->click();
            QVERIFY(!panel.tree()->isHidden());
            QVERIFY(panel.viewList()->isHidden());
        }
    }

    void leftClick_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("item"); // g<id>, d<id> or c<device>.<channel>
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("0 channel") << 0 << "c7.2" << QStringList{"channelClicked 7 2"};
        QTest::newRow("0 multi device") << 0 << "d7" << QStringList{"channelClicked 7 -1"};
        QTest::newRow("0 single device") << 0 << "d8" << QStringList{"channelClicked 8 0"};
        // An offline device goes out as device 0 instead of its own id, while the channel still
        // tells the kinds apart: -1 for a device with channel rows, 0 for a single-channel one. A
        // group looks the same as an offline device with channel rows.
        QTest::newRow("0 offline multi") << 0 << "d9" << QStringList{"channelClicked 0 -1"};
        QTest::newRow("0 offline single") << 0 << "d10" << QStringList{"channelClicked 0 0"};
        QTest::newRow("0 group") << 0 << "g3" << QStringList{"channelClicked 0 -1"};
        QTest::newRow("6 channel") << 6 << "c7.1" << QStringList{"channelClicked 7 1"};
        QTest::newRow("7 device") << 7 << "d8" << QStringList{"channelClicked 8 0"};
        QTest::newRow("8 channel") << 8 << "c7.3" << QStringList{"GetRecordLocal 7 3"};
        // The device item's online flag and id go out as they are.
        QTest::newRow("8 device") << 8 << "d8" << QStringList{"GetRecordLocal 1 8"};
    }

    void leftClick()
    {
        QFETCH(int, mode);
        QFETCH(QString, item);
        QFETCH(QStringList, expected);
        fillLiveTree();
        CDeviceTreeWidget panel(nullptr, mode);
        SignalLog log(&panel);
        // Calls the slot with the index directly, so no window or row position is needed. The way
        // from a real mouse press to this slot is covered by mousePressReportsTheRow.
        panel.tree()->onLeftClicked(indexFor(MODEL_DEVICE_TREE, item));
        QCOMPARE(log.lines, expected);
    }

    void leftClickOnCheckableTree()
    {
        QStandardItem* group = newGroup(2, true);
        group->appendRow(newDevice({21, 3}, true));
        treeModel(MODEL_CHECK_TREE)->appendRow(group);
        // The same channel row leads to device records in mode 1 and to local records in modes 2
        // and 3. Panel and log are made anew in each round, so a panel of an earlier mode can't
        // add lines.
        for (int mode : {1, 2, 3}) {
            CDeviceTreeWidget panel(nullptr, mode);
            SignalLog log(&panel);
            panel.tree()->onLeftClicked(channelIndex(MODEL_CHECK_TREE, 21, 2));
            QCOMPARE(log.lines, QStringList{QString::fromLatin1(mode == 1 ? "GetRecordDevice 21 2"
                                                                          : "GetRecordLocal 21 2")});
        }
    }

    void mousePressReportsTheRow()
    {
        fillLiveTree();
        CDeviceTreeWidget panel(nullptr, 0);
        panel.resize(240, 400);
        panel.show();
        // The row's rectangle is taken for the mouse position below, so the view must be on screen
        // and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        SignalLog log(&panel);
        CDeviceTreeView* view = panel.tree()->view();
        const QRect rect = view->visualRect(channelIndex(MODEL_DEVICE_TREE, 7, 1));
        QVERIFY(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        // The click is a press and a release, yet the row must be reported exactly once.
        QCOMPARE(log.lines, QStringList{"channelClicked 7 1"});
        QCOMPARE(view->currentIndex(), channelIndex(MODEL_DEVICE_TREE, 7, 1));

        log.lines.clear();
        QStringList shown;
        CDeviceTree::setMenuRunner(pick(TreeOp::PlayExtra, &shown));
        const QRect single = view->visualRect(deviceIndex(MODEL_DEVICE_TREE, 8));
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, single.center());
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, single.center());
        // The runner notes entries until it finds the extra stream, so the first noted text shows
        // that the menu began with the main stream.
        QCOMPARE(shown.first(), QStringLiteral("Main Stream"));
        QCOMPARE(log.lines, QStringList{"realPlay 8 0 1 1"});

        // The view's double click reaches the tree's operation.
        log.lines.clear();
        // Emits the view's signal instead of double-clicking with the mouse, whose presses would
        // add channelClicked lines. This checks just the connection from the view to the tree.
        emit view->doubleClicked(channelIndex(MODEL_DEVICE_TREE, 7, 3));
        QCOMPARE(log.lines, QStringList{"realPlay 7 3 0 0"});
    }

    void dragAndBackgroundGestures()
    {
        fillLiveTree();
        CDeviceTreeWidget panel(nullptr, 0);
        panel.resize(240, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CDeviceTreeView* view = panel.tree()->view();
        QSignalSpy drag(view, &CDeviceTreeView::dragStart);
        QSignalSpy back(view, &CDeviceTreeView::triggerBackContext);
        const QPoint from = view->visualRect(channelIndex(MODEL_DEVICE_TREE, 7, 0)).center();
        // The move is built by hand so that it reports the left button as held. As is usual for
        // moves, the button that caused the event is none, and the held ones are given separately.
        auto moveTo = [&](QPoint to) {
            QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
        };
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        const int distance = QApplication::startDragDistance();
        moveTo(from + QPoint(distance - 1, 0));
        QCOMPARE(drag.count(), 0);
        // The distance is the sum of both axes, and reaching it is enough. With a start distance
        // of 10 the first move covers 9 and starts nothing; this one covers 5 + 5 = 10 and starts
        // the drag, though neither axis alone gets there.
        moveTo(from + QPoint(distance / 2, distance - distance / 2));
        QCOMPARE(drag.count(), 1);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from);

        // A right-button release below the last row is a click on the background.
        const QPoint empty(10, view->viewport()->height() - 5);
        // Makes sure that the point really lies below the last row; with more rows or a smaller
        // panel the steps after it would test a click on a row.
        QVERIFY(!view->indexAt(empty).isValid());
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, empty);
        QCOMPARE(back.count(), 1);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, empty);
        QCOMPARE(back.count(), 1);
    }

    // A right press and release on no row, with no row current yet, is a click on the background
    // only; on a row it is a click on the row.
    void aRightClickOnNoRowIsOnlyTheBackgroundsClick()
    {
        fillLiveTree();
        CDeviceTreeWidget panel(nullptr, 0);
        panel.resize(240, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CDeviceTreeView* view = panel.tree()->view();
        QSignalSpy right(view, &CDeviceTreeView::rightClicked);
        QSignalSpy back(view, &CDeviceTreeView::triggerBackContext);
        int menus = 0;
        // Counts the menus instead of opening them, so the test neither blocks on a menu nor
        // triggers a command.
        CDeviceTree::setMenuRunner([&menus](QMenu*) { ++menus; });
        // The case under test needs a view without a current row, so the click on the background
        // has to come before the one on a row.
        QVERIFY(!view->currentIndex().isValid());
        const QPoint empty(10, view->viewport()->height() - 5);
        QVERIFY(!view->indexAt(empty).isValid());
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, empty);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, empty);
        QCOMPARE(right.count(), 0);
        QCOMPARE(back.count(), 1);
        const QModelIndex channel = channelIndex(MODEL_DEVICE_TREE, 7, 0);
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, view->visualRect(channel).center());
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, view->visualRect(channel).center());
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.at(0).at(0).value<QModelIndex>(), channel);
        QCOMPARE(back.count(), 1);
        QCOMPARE(menus, 1);
    }

    void doubleClick_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("0 idle channel plays") << 0 << "c7.2" << false << QStringList{"realPlay 7 2 0 0"};
        QTest::newRow("0 playing channel stops") << 0 << "c7.2" << true << QStringList{"stopRealPlay 7 2"};
        QTest::newRow("0 multi device nothing") << 0 << "d7" << false << QStringList{};
        QTest::newRow("0 idle single plays") << 0 << "d8" << false << QStringList{"realPlay 8 0 0 0"};
        QTest::newRow("0 playing single stops") << 0 << "d8" << true << QStringList{"stopRealPlay 8 0"};
        QTest::newRow("0 offline single nothing") << 0 << "d10" << false << QStringList{};
        QTest::newRow("0 group nothing") << 0 << "g3" << false << QStringList{};
        // Mode 6 asks neither whether the row plays nor whether it is online: it reports realPlay
        // where mode 0 would stop the channel or do nothing. Even a group is reported, as device 0
        // and channel 0.
        QTest::newRow("6 playing channel binds") << 6 << "c7.2" << true << QStringList{"realPlay 7 2 0 0"};
        QTest::newRow("6 group binds nothing") << 6 << "g3" << false << QStringList{"realPlay 0 0 0 0"};
        QTest::newRow("6 offline single binds") << 6 << "d10" << false << QStringList{"realPlay 10 0 0 0"};
        QTest::newRow("6 multi device nothing") << 6 << "d7" << false << QStringList{};
        QTest::newRow("8 channel named")
            << 8 << "c7.3" << false << QStringList{"addDeviceToRecordPlan 7 3 'cam 7-4'"};
        QTest::newRow("8 single unnamed")
            << 8 << "d8" << false << QStringList{"addDeviceToRecordPlan 8 0 ''"};
        QTest::newRow("8 group finds no device") << 8 << "g3" << false << QStringList{};
        QTest::newRow("7 nothing") << 7 << "c7.2" << false << QStringList{};
        QTest::newRow("1 nothing") << 1 << "c7.2" << false << QStringList{};
    }

    void doubleClick()
    {
        QFETCH(int, mode);
        QFETCH(QString, item);
        QFETCH(bool, playing);
        QFETCH(QStringList, expected);
        fillLiveTree();
        const QModelIndex index = indexFor(MODEL_DEVICE_TREE, item);
        // Set after the tree is filled, because newDevice marks each row as not playing. The same
        // row, channel 2 of device 7, then gives realPlay or stopRealPlay in mode 0 depending on
        // this role alone.
        treeModel(MODEL_DEVICE_TREE)->setData(index, playing ? 1 : 0, ModelRole::Playing);
        CDeviceTreeWidget panel(nullptr, mode);
        SignalLog log(&panel);
        panel.tree()->onDoubleClicked(index);
        QCOMPARE(log.lines, expected);
    }

    void contextMenu_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("stream");
        QTest::addColumn<bool>("talking");
        QTest::addColumn<QStringList>("expected");
        // The menu of an idle channel. Mode 6 shows this menu even for a playing row, with no tick
        // and no Close.
        const QStringList streams{"Main Stream=0[ ]", "Extra Stream=1[ ]"};
        // Group 0 has no Remove entry, unlike group 3, so it can't be removed from the menu.
        QTest::newRow("group 0") << 0 << "g0" << 2 << false << QStringList{"Sync all device System Time=13"};
        QTest::newRow("group 3") << 0 << "g3" << 2 << false
                                 << QStringList{"Remove=10", "Sync all device System Time=13"};
        QTest::newRow("group 3 mode 6")
            << 6 << "g3" << 2 << false << QStringList{"Remove=10", "Sync all device System Time=13"};
        QTest::newRow("online multi own protocol") << 0 << "d7" << 2 << true
                                                   << QStringList{"OpenAll By Main Stream=3",
                                                                  "OpenAll By Sub Stream=4",
                                                                  "CloseAll Channels=5",
                                                                  "Reboot Device=8",
                                                                  "Sync The System Time=9",
                                                                  "Talk=11[x]",
                                                                  "Config=12"};
        QTest::newRow("online multi not talking") << 0 << "d7" << 2 << false
                                                  << QStringList{"OpenAll By Main Stream=3",
                                                                 "OpenAll By Sub Stream=4",
                                                                 "CloseAll Channels=5",
                                                                 "Reboot Device=8",
                                                                 "Sync The System Time=9",
                                                                 "Talk=11[ ]",
                                                                 "Config=12"};
        QTest::newRow("offline multi empty") << 0 << "d9" << 2 << false << QStringList{};
        QTest::newRow("multi in mode 6 empty") << 6 << "d7" << 2 << false << QStringList{};
        QTest::newRow("idle channel") << 0 << "c7.0" << 2 << false << streams;
        QTest::newRow("channel on main")
            << 0 << "c7.0" << 0 << false << QStringList{"Main Stream=0[x]", "Extra Stream=1[ ]", "Close=2"};
        QTest::newRow("channel on extra")
            << 0 << "c7.0" << 1 << false << QStringList{"Main Stream=0[ ]", "Extra Stream=1[x]", "Close=2"};
        QTest::newRow("channel mode 6 playing") << 6 << "c7.0" << 0 << false << streams;
        QTest::newRow("single Dahua on main")
            << 0 << "d8" << 0 << true
            << QStringList{"Main Stream=0[x]",       "Extra Stream=1[ ]", "Close=2",  "Reboot Device=8",
                           "Sync The System Time=9", "Talk=11[x]",        "Config=12"};
        QTest::newRow("single in mode 6") << 6 << "d8" << 0 << false << streams;
        QTest::newRow("offline single empty") << 0 << "d10" << 2 << false << QStringList{};
        QTest::newRow("mode 7 none") << 7 << "c7.0" << 2 << false << QStringList{};
        QTest::newRow("mode 3 none") << 3 << "g3" << 2 << false << QStringList{};
    }

    void contextMenu()
    {
        QFETCH(int, mode);
        QFETCH(QString, item);
        QFETCH(int, stream);
        QFETCH(bool, talking);
        QFETCH(QStringList, expected);
        fillLiveTree();
        const QModelIndex index = indexFor(MODEL_DEVICE_TREE, item);
        // Main (0) and extra (1) make the channel count as playing, which ticks that stream and
        // adds Close; 2 leaves it idle.
        treeModel(MODEL_DEVICE_TREE)->setData(index, stream, ModelRole::Stream);
        // The menu takes vendor and talk state from the global data, not from the tree rows. Here
        // the vendors 0 and 3 match those in fillLiveTree, and the talking flag decides the tick
        // at Talk.
        CGlobalData::instance()->addDeviceState({0, 7, talking});
        CGlobalData::instance()->addDeviceState({3, 8, talking});
        CDeviceTreeWidget panel(nullptr, mode);
        QCOMPARE(describeMenu(panel.tree(), index), expected);
        // The global data outlives the panel, so the states are taken out again for the next data
        // row.
        CGlobalData::instance()->removeDeviceState(7);
        CGlobalData::instance()->removeDeviceState(8);
    }

    void contextMenuFollowsTheVendor()
    {
        // ONVIF and Hikvision devices have no talk, and a single-channel one no device entries.
        fillLiveTree();
        // The tree rows still carry vendors 0 and 3 from fillLiveTree; only the states say 1 and
        // 2. The shorter menus therefore show that the state decides.
        CGlobalData::instance()->addDeviceState({1, 7, false});
        CGlobalData::instance()->addDeviceState({2, 8, false});
        CDeviceTreeWidget panel(nullptr, 0);
        QVERIFY(!describeMenu(panel.tree(), deviceIndex(MODEL_DEVICE_TREE, 7)).join(' ').contains("Talk"));
        // The extra parentheses are needed: the preprocessor doesn't treat braces as grouping and
        // would take the comma in the list as one between macro arguments.
        QCOMPARE(describeMenu(panel.tree(), deviceIndex(MODEL_DEVICE_TREE, 8)),
                 (QStringList{"Main Stream=0[ ]", "Extra Stream=1[ ]"}));
        CGlobalData::instance()->removeDeviceState(7);
        CGlobalData::instance()->removeDeviceState(8);
    }

    void menuCommands_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("main") << 0 << "c7.2" << 0 << QStringList{"realPlay 7 2 0 1"};
        QTest::newRow("extra") << 0 << "c7.2" << 1 << QStringList{"realPlay 7 2 1 1"};
        QTest::newRow("extra mode 6") << 6 << "c7.1" << 1 << QStringList{"realPlay 7 1 1 1"};
        QTest::newRow("close") << 0 << "d8" << 2 << QStringList{"stopRealPlay 8 0"};
        QTest::newRow("open all main") << 0 << "d7" << 3 << QStringList{"playDevice 7 0"};
        QTest::newRow("open all sub") << 0 << "d7" << 4 << QStringList{"playDevice 7 1"};
        QTest::newRow("close all") << 0 << "d7" << 5 << QStringList{"stopDevice 7"};
        QTest::newRow("reboot") << 0 << "d7" << 8 << QStringList{"rebootDevice 7"};
        QTest::newRow("sync") << 0 << "d8" << 9 << QStringList{"synDeviceTime 8"};
        QTest::newRow("talk") << 0 << "d7" << 11 << QStringList{"talk 7"};
        QTest::newRow("config goes to the facade") << 0 << "d7" << 12 << QStringList{"config 7"};
        QTest::newRow("group time") << 0 << "g3" << 13 << QStringList{"syncDeviceTimeByGroup 3"};
    }

    void menuCommands()
    {
        QFETCH(int, mode);
        QFETCH(QString, item);
        QFETCH(int, code);
        QFETCH(QStringList, expected);
        fillLiveTree();
        const QModelIndex index = indexFor(MODEL_DEVICE_TREE, item);
        // Main stream makes the row count as playing, so the menu contains Close. On an idle row
        // the runner would find no entry with code 2 and the close case would trigger nothing.
        treeModel(MODEL_DEVICE_TREE)->setData(index, 0, ModelRole::Stream);
        CDeviceTreeWidget panel(nullptr, mode);
        SignalLog log(&panel);
        QStringList shown;
        CDeviceTree::setMenuRunner(pick(code, &shown));
        panel.tree()->onRightClicked(index);
        // Shows that the menu was run at all, so a wrong log afterwards points to the command and
        // not to a missing menu.
        QVERIFY(!shown.isEmpty());
        // Keeps the event loop running until the line is there, so a command may also report its
        // signal later than the call returns.
        QTRY_COMPARE(log.lines, expected);
    }

    void emptyMenuIsNotShownAndStaleCommandsAreIgnored()
    {
        fillLiveTree();
        CDeviceTreeWidget panel(nullptr, 0);
        SignalLog log(&panel);
        bool ran = false;
        CDeviceTree::setMenuRunner([&ran](QMenu*) { ran = true; });
        // Device 9 is offline and has channel rows, so its menu has no entries. The runner must
        // then not be called, or the user would get an empty menu.
        panel.tree()->onRightClicked(deviceIndex(MODEL_DEVICE_TREE, 9));
        QVERIFY(!ran);

        // The row a command was meant for goes away before the command comes.
        QAction action;
        action.setData(TreeOp::Stop);
        // onCommand gets only the action, so the row it is meant for has to come from an earlier
        // click. This click supplies it, and its own log line is dropped next.
        panel.tree()->onLeftClicked(channelIndex(MODEL_DEVICE_TREE, 7, 1));
        log.lines.clear();
        clearModel(MODEL_DEVICE_TREE);
        panel.tree()->onCommand(&action);
        QCOMPARE(log.lines, QStringList{});
    }

    void groupRemovalNeedsTheDeviceRight()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        QCOMPARE(logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(kAdminPassword), 0, nullptr),
                 1);
        // Every right but device management.
        const int rights = 0x7ff & ~(1 << Pelko_UserRight_DeviceManger);
        // Adds the user only if it isn't there yet, so running the test again on the same user
        // data doesn't fail. The administrator has to be logged in at this point.
        if (logic->checkUserExist("tree-watcher") != 1)
            QVERIFY(logic->addUser(QStringLiteral("tree-watcher"), QStringLiteral("watch-1"), rights) >= 1);
        QCOMPARE(logic->userLogin(QStringLiteral("tree-watcher"), QStringLiteral("watch-1"), 0, nullptr), 1);

        fillLiveTree();
        CDeviceTreeWidget panel(nullptr, 0);
        SignalLog log(&panel);
        QStringList shown;
        CDeviceTree::setMenuRunner(pick(TreeOp::RemoveGroup, &shown));
        panel.tree()->onRightClicked(groupIndex(MODEL_DEVICE_TREE, 3));
        // The menu stays as it is; the command is refused.
        QCOMPARE(shown, (QStringList{"Remove"}));
        QCOMPARE(toastText(), QStringLiteral("No Power!"));
        QCOMPARE(log.lines, QStringList{});

        clearToast();
        // Repeats the same click with the same runner as administrator, so the user's right is the
        // only difference between the two outcomes. It also leaves the administrator logged in.
        QCOMPARE(logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(kAdminPassword), 0, nullptr),
                 1);
        panel.tree()->onRightClicked(groupIndex(MODEL_DEVICE_TREE, 3));
        QCOMPARE(log.lines, QStringList{"removeGroup 3"});
        QCOMPARE(toastText(), QString());
    }

    void rowsInsertedLaterAreExpanded()
    {
        QStandardItem* group5 = newGroup(5, false);
        group5->appendRow(newDevice({50, 2}, false));
        treeModel(MODEL_DEVICE_TREE)->appendRow(group5);
        CDeviceTreeWidget panel(nullptr, 0);
        const QModelIndex group = groupIndex(MODEL_DEVICE_TREE, 5);
        QVERIFY(panel.tree()->view()->isExpanded(group));
        // The group was expanded when the panel was made, so it is collapsed first; otherwise the
        // check after the new row would pass without the insertion doing anything.
        panel.tree()->view()->collapse(group);
        QVERIFY(!panel.tree()->view()->isExpanded(group));
        CModelManager::instance()->findGroupItem(MODEL_DEVICE_TREE, 5)->appendRow(newDevice({51, 2}, false));
        QVERIFY(panel.tree()->view()->isExpanded(group));
    }

    void selectionFromOutside()
    {
        fillLiveTree();
        CDeviceTreeWidget panel(nullptr, 0);
        SignalLog log(&panel);
        // Moves the current row without reporting a click, while selectDevice further down does
        // report one, with channel -1 for the device as a whole.
        panel.onSelectDeviceChannel(7, 3);
        QCOMPARE(panel.tree()->view()->currentIndex(), channelIndex(MODEL_DEVICE_TREE, 7, 3));
        QCOMPARE(log.lines, QStringList{});
        // Device 77 isn't in the tree: the call must leave the current row where it was.
        panel.onSelectDeviceChannel(77, 0);
        QCOMPARE(panel.tree()->view()->currentIndex(), channelIndex(MODEL_DEVICE_TREE, 7, 3));

        panel.selectDevice(7);
        QCOMPARE(panel.tree()->view()->currentIndex(), deviceIndex(MODEL_DEVICE_TREE, 7));
        QCOMPARE(log.lines, QStringList{"channelClicked 7 -1"});
    }

    void checkWalk()
    {
        // Group 1: single-channel 11 checked, 16-channel 12 checked, 4-channel 13 with channels
        // 1 and 3 checked, 4-channel 14 unchecked. Group 2 checked as a whole, its 2-channel
        // device 15 unchecked (the group's own state counts only for the check change).
        QStandardItem* group1 = newGroup(1, true);
        QStandardItem* d11 = newDevice({11, 0}, true);
        d11->setCheckState(Qt::Checked);
        // Only the device itself is checked and its 16 channel rows stay unchecked. The full check
        // of the device alone must bring in all of its channels.
        QStandardItem* d12 = newDevice({12, 16}, true);
        d12->setCheckState(Qt::Checked);
        // A partly checked device adds only the channels that are checked themselves, here 1 and
        // 3, and not 0 and 2.
        QStandardItem* d13 = newDevice({13, 4}, true);
        d13->setCheckState(Qt::PartiallyChecked);
        d13->child(1)->setCheckState(Qt::Checked);
        d13->child(3)->setCheckState(Qt::Checked);
        for (QStandardItem* d : {d11, d12, d13, newDevice({14, 4}, true)})
            group1->appendRow(d);
        QStandardItem* group2 = newGroup(2, true);
        group2->setCheckState(Qt::Checked);
        group2->appendRow(newDevice({15, 2}, true));
        treeModel(MODEL_CHECK_TREE)->appendRow(group1);
        treeModel(MODEL_CHECK_TREE)->appendRow(group2);

        // The order is that of the tree: channel 0 of device 11, then the 16 of device 12, then
        // two of device 13, which makes 19 entries. Device 14 adds nothing, and neither does
        // device 15, as its group's check isn't counted here.
        QList<sCheckedChannel> expected{{11, 0}};
        for (int c = 0; c < 16; ++c)
            expected.append({12, c});
        expected.append({13, 1});
        expected.append({13, 3});

        CDeviceTreeWidget panel(nullptr, 1);
        QCOMPARE(panel.getCheckedChannels(), expected);

        SignalLog log(&panel);
        panel.onGetSelectedChannels();
        QStringList selected;
        for (const sCheckedChannel& pair : expected)
            selected << QStringLiteral("channelSelected %1 %2").arg(pair.deviceID).arg(pair.channel);
        // The notice comes once, after the last channel, so a receiver knows then that the list is
        // complete.
        selected << "noticeHasSelectedChannels 1";
        QCOMPARE(log.lines, selected);

        log.lines.clear();
        // An invalid index is enough, since the walk covers the whole tree and not just the
        // changed row.
        panel.onChangedCheck(QModelIndex());
        QStringList changed = selected;
        changed.replaceInStrings("channelSelected", "changedChannelCheck");
        // Each insertion goes right before the closing notice. The size is read anew for the
        // second one, so channel 1 lands after channel 0 and the notice stays last.
        changed.insert(changed.size() - 1, "changedChannelCheck 15 0");
        changed.insert(changed.size() - 1, "changedChannelCheck 15 1");
        QCOMPARE(log.lines, changed);
        QCOMPARE(toastText(), QString());
    }

    void nothingCheckedAsksForChannels()
    {
        QStandardItem* group = newGroup(1, true);
        group->appendRow(newDevice({11, 4}, true));
        treeModel(MODEL_CHECK_TREE)->appendRow(group);
        CDeviceTreeWidget panel(nullptr, 2);
        SignalLog log(&panel);
        QCOMPARE(panel.getCheckedChannels(), QList<sCheckedChannel>{});
        panel.onGetSelectedChannels();
        QCOMPARE(toastText(), QStringLiteral("Select Some Channels Please!"));
        // Without this reset the second check would also pass on the text left from the first
        // call.
        clearToast();
        panel.onChangedCheck(QModelIndex());
        QCOMPARE(toastText(), QStringLiteral("Select Some Channels Please!"));
        // With nothing checked there is only the toast: no notice with 0 goes out either.
        QCOMPARE(log.lines, QStringList{});
    }

    void checkStripToggles()
    {
        QStandardItem* group = newGroup(1, true);
        QStandardItem* device = newDevice({31, 3}, true);
        device->setCheckState(Qt::PartiallyChecked);
        device->child(0)->setCheckState(Qt::Checked);
        group->appendRow(device);
        treeModel(MODEL_CHECK_TREE)->appendRow(group);

        CDeviceTreeWidget panel(nullptr, 3);
        panel.resize(240, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CDeviceTreeView* view = panel.tree()->view();
        SignalLog log(&panel);
        const QModelIndex index = deviceIndex(MODEL_CHECK_TREE, 31);
        const QRect rect = view->visualRect(index);

        // Outside the strip: no toggle.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
        // At 40 pixels from the row's left edge the click only reports the row; the toggles below
        // are at 25 and 3 pixels. Moving these offsets can turn one case into the other.
        QCOMPARE(device->checkState(), Qt::PartiallyChecked);
        QCOMPARE(log.lines, QStringList{"GetRecordLocal 1 31"});

        // Inside it: a partly checked device becomes unchecked, and with it its channels.
        log.lines.clear();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 25, rect.center().y()));
        QCOMPARE(device->checkState(), Qt::Unchecked);
        QCOMPARE(device->child(0)->checkState(), Qt::Unchecked);
        // The row is reported first, then the receiver is told to clear its list. As nothing is
        // checked any more, no channels follow and the toast asks for some.
        QCOMPARE(log.lines, (QStringList{"GetRecordLocal 1 31", "clearSourcetable"}));
        QCOMPARE(toastText(), QStringLiteral("Select Some Channels Please!"));

        log.lines.clear();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 3, rect.center().y()));
        QCOMPARE(device->checkState(), Qt::Checked);
        // After the clearing the complete new selection is sent, all three channels and not just a
        // difference. A receiver that skipped clearSourcetable would keep its old entries.
        QCOMPARE(log.lines, (QStringList{"GetRecordLocal 1 31", "clearSourcetable",
                                         "changedChannelCheck 31 0", "changedChannelCheck 31 1",
                                         "changedChannelCheck 31 2", "noticeHasSelectedChannels 1"}));
    }

    void savedViews()
    {
        // The view list is worked on as a logged-in user, since the removal below goes to the
        // library. The login is done here so that the test doesn't depend on another one having
        // run before it.
        QCOMPARE(CGlobalLogic::instance()->userLogin(QStringLiteral("admin"),
                                                     QString::fromLatin1(kAdminPassword), 0, nullptr),
                 1);
        auto* row = new QStandardItem(QStringLiteral("night shift"));
        row->setData(4242, ModelRole::ViewIdOrProcessed);
        treeModel(MODEL_VIEW_LIST)->appendRow(row);
        CDeviceTreeWidget panel(nullptr, 0);
        SignalLog log(&panel);
        const QModelIndex index = treeModel(MODEL_VIEW_LIST)->index(0, 0);
        panel.onViewRowDoubleClicked(index);
        QCOMPARE(log.lines, QStringList{"doubleClickedView 4242"});

        // Only command 0 removes; the library then forgets the view and the row goes.
        panel.onViewRowClicked(index);
        // Carries no row, so it applies to the one clicked just before. That click is needed here,
        // or the unchanged row count would prove nothing about the command number.
        panel.onViewCommand(1);
        QCOMPARE(treeModel(MODEL_VIEW_LIST)->rowCount(), 1);
        QStringList shown;
        // Takes the first entry whatever its code is, and the list noted then shows that this
        // entry was "Remove".
        CDeviceTree::setMenuRunner(pick(-1, &shown));
        panel.onViewRightClicked(index);
        QCOMPARE(shown, QStringList{"Remove"});
        QCOMPARE(treeModel(MODEL_VIEW_LIST)->rowCount(), 0);

        // A right click beside every row shows nothing.
        shown.clear();
        panel.onViewRightClicked(QModelIndex());
        QCOMPARE(shown, QStringList{});
    }

private:
    // "g<id>", "d<id>" or "c<device>.<channel>" in the given model.
    static QModelIndex indexFor(int type, const QString& item)
    {
        // Cuts off the letter: "c7.2" leaves "7.2", which splits into device 7 and channel 2, and
        // "d10" leaves 10.
        const QString rest = item.mid(1);
        if (item.startsWith('g'))
            return groupIndex(type, rest.toLong());
        if (item.startsWith('d'))
            return deviceIndex(type, rest.toLong());
        // Reached for whatever doesn't start with g or d, so such a text needs the dot and both
        // numbers; without them there is no second part to read.
        const QStringList parts = rest.split('.');
        return channelIndex(type, parts.at(0).toLong(), parts.at(1).toInt());
    }
};

LIVEVIEW_TEST(TestDeviceTree);
#include "test_device_tree.moc"
