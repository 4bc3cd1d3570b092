// The alarm arming family on the real library, whose arm configuration exports answer 0: the
// channel items of a device, the tree presses of the configuration panel, Apply, the arm units and
// the link panel placed below the pressed item.
#include "gui/alarms/CAlarmConfigPanel.h"
#include "gui/alarms/CAlarmDefinedPanel.h"
#include "gui/alarms/CAlarmDefinedTable.h"
#include "gui/alarms/CAlarmLinkPanel.h"
#include "gui/app/ModelManager.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The id comes from the fixture by the device's name; the first test checks that it is above 0
// before relying on it.
long arming()
{
    return pagetest::device(QStringLiteral("Arming"));
}

// The first index of the model with that node kind (and id, when one is given).
QModelIndex findNode(QAbstractItemModel* model, int kind, long id = -1,
                     const QModelIndex& parent = QModelIndex())
{
    // Depth first: a row is tested before its children, and the search stops at the first match.
    // Any negative id matches every id, so findNode(model, 0) gives the first node of kind 0,
    // while findNode(model, 1, arming()) gives exactly that device. An invalid index means nothing
    // was found at this level or below.
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (index.data(ModelRole::NodeKind).toInt() == kind &&
            (id < 0 || index.data(ModelRole::Id).toLongLong() == id))
            return index;
        const QModelIndex below = findNode(model, kind, id, index);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

// Each key is the item's type, a dash and its channel: "1-2" is type 1, channel 2. Six channels of
// type 0 and three of type 1 make nine items. The comparisons with keys() depend on order, so the
// list must stay ascending.
const QStringList kArmingKeys = {"0-0", "0-1", "0-2", "0-3", "0-4", "0-5", "1-0", "1-1", "1-2"};

} // namespace

// Every test builds its own panel on the stack after a reset, so no items or bindings carry over
// from one test to the next.
class TestAlarmArming : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void aDeviceGetsOneEmptyItemPerChannel()
    {
        QVERIFY(arming() > 0);
        CAlarmDefinedPanel panel;
        panel.setDevice(arming());
        QCOMPARE(panel.items().keys(), kArmingKeys);
        for (CAlarmChnlDefinedUint* item : panel.items()) {
            // The library's export answers 0: a header without units, its record all zero.
            QVERIFY(item->units().isEmpty());
            QCOMPARE(item->text(), QString());
            QCOMPARE(item->height(), 25);
            QCOMPARE(item->record().blocks[0].armed, 0);
        }
        QCOMPARE(panel.items().value("1-2")->type(), 1);
        QCOMPARE(panel.items().value("1-2")->channel(), 2);
        // The drawer must hold the same 6 + 3 = 9 items as the map; the link panel, which shares
        // the drawer's layout, is not counted among them.
        QCOMPARE(panel.drawer()->items().size(), 9);
        QVERIFY(panel.save());

        // The same device again keeps the items; an unknown one empties the panel for good.
        CAlarmChnlDefinedUint* first = panel.items().value("0-0");
        // Comparing pointers shows that setting the same device again does not rebuild the items.
        // A rebuild would give new records and drop whatever had been edited in the old ones.
        panel.setDevice(arming());
        QCOMPARE(panel.items().value("0-0"), first);
        // The pointer in first must not be used after this call, because the panel gives up its
        // items here.
        panel.setDevice(999999);
        QVERIFY(panel.items().isEmpty());
        QCOMPARE(panel.drawer()->items().size(), 0);
        panel.setDevice(999999);
        QVERIFY(panel.items().isEmpty());
    }

    void pressingAnItemPlacesTheLinkPanelBelowIt()
    {
        CAlarmDefinedPanel panel;
        panel.resize(900, 700);
        panel.show();
        panel.setDevice(arming());
        CAlarmLinkPanel* link = panel.linkPanel();
        // isHidden() reads the widget's own flag, so the result does not depend on whether the
        // panel around it has reached the screen.
        QVERIFY(link->isHidden());
        CAlarmChnlDefinedUint* alarmItem = panel.items().value("1-0");
        QTest::mousePress(alarmItem, Qt::LeftButton);
        // This compares addresses, not contents: the link panel works directly on the item's own
        // blocks, so record() has to give access to that record and not to a copy.
        QCOMPARE(link->boundRecord(), alarmItem->record().blocks);
        QVERIFY(!link->isHidden());
        QCOMPARE(panel.drawer()->boxLayout()->indexOf(link),
                 panel.drawer()->boxLayout()->indexOf(alarmItem) + 1);
        // An alarm channel offers its input alarm only.
        QCOMPARE(link->alarmTypeBox()->count(), 1);
        QCOMPARE(link->alarmTypeBox()->itemText(0), QStringLiteral("IO Alarm"));
        QVERIFY(alarmItem->isChecked());

        // Pressing it again toggles the panel and keeps the binding.
        QTest::mousePress(alarmItem, Qt::LeftButton);
        QVERIFY(link->isHidden());
        QCOMPARE(link->boundRecord(), alarmItem->record().blocks);
        QTest::mousePress(alarmItem, Qt::LeftButton);
        QVERIFY(!link->isHidden());

        CAlarmChnlDefinedUint* video = panel.items().value("0-3");
        QTest::mousePress(video, Qt::LeftButton);
        QCOMPARE(link->boundRecord(), video->record().blocks);
        // A video channel offers three alarm types where the alarm channel offered one, so the
        // type box has to be refilled whenever the binding moves to an item of another type.
        QCOMPARE(link->alarmTypeBox()->count(), 3);
        // There is one link panel for all items. Pressing another item moves it from below "1-0"
        // to below "0-3", and the press also unchecks the earlier item.
        QCOMPARE(panel.drawer()->boxLayout()->indexOf(link), panel.drawer()->boxLayout()->indexOf(video) + 1);
        QVERIFY(!alarmItem->isChecked());

        // A row linked on the video item's record, then another device: the panel lets go of the
        // old records before they are deleted, and saving stores nothing into them.
        link->addPolicyRow(pagetest::device("Lobby"), 1, 0, 0, 0, 20);
        panel.setDevice(pagetest::device("Lobby"));
        QCOMPARE(link->boundRecord(), static_cast<AlarmArmBlock*>(nullptr));
        QVERIFY(link->isHidden());
        QCOMPARE(link->linkList()->rowCount(), 0);
        QVERIFY(panel.save());
        // Lobby has eight video channels and two alarm inputs, which gives ten items in place of
        // Arming's nine.
        QCOMPARE(panel.items().size(), 8 + 2);
    }

    void armUnitsWriteTheArmedByte()
    {
        // The unit keeps a pointer into this record, so the record is declared first and is
        // destroyed after the unit.
        Pelko_AlarmArmConfig record{};
        // The value 5 is neither 0 nor 1, which makes any rewriting visible. Binding shows it as
        // "Arm" and leaves the 5 alone; only a change of the combo writes, first 0 for index 0,
        // then 1 for index 1.
        record.blocks[1].armed = 5;
        CAlarmDefinedUnit unit(1);
        QCOMPARE(unit.label()->text(), QStringLiteral("Camera Masking"));
        QCOMPARE(unit.combo()->count(), 2);
        unit.combo()->setCurrentIndex(1);
        QCOMPARE(record.blocks[1].armed, 5); // not bound yet
        // Binding null is allowed and leaves the unit without a flag to write to; a later real
        // binding must still work.
        unit.bindFlag(nullptr);
        unit.bindFlag(&record.blocks[1].armed);
        QCOMPARE(unit.combo()->currentText(), QStringLiteral("Arm"));
        QCOMPARE(record.blocks[1].armed, 5);
        unit.combo()->setCurrentIndex(0);
        QCOMPARE(unit.combo()->currentText(), QStringLiteral("Disarm"));
        QCOMPARE(record.blocks[1].armed, 0);
        unit.combo()->setCurrentIndex(1);
        QCOMPARE(record.blocks[1].armed, 1);

        // The wheel changes nothing.
        unit.show();
        QWheelEvent wheel(QPointF(5, 5), unit.combo()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(unit.combo(), &wheel);
        QCOMPARE(unit.combo()->currentIndex(), 1);
        QCOMPARE(record.blocks[1].armed, 1);

        // Kinds 0 to 3 have names, and a number beyond them falls back to "Alarm:" and the number,
        // as 5 does. These kinds are not numbered like AlarmType in AlarmsTest.h: here 0 is motion
        // and 2 is video loss, there it is the other way round.
        QCOMPARE(CAlarmDefinedUnit::kindText(0), QStringLiteral("Motion Detect"));
        QCOMPARE(CAlarmDefinedUnit::kindText(2), QStringLiteral("Video Loss"));
        QCOMPARE(CAlarmDefinedUnit::kindText(3), QStringLiteral("IO Alarm"));
        QCOMPARE(CAlarmDefinedUnit::kindText(5), QStringLiteral("Alarm:5"));
    }

    void treePressesAndApply()
    {
        CAlarmConfigPanel panel;
        QCOMPARE(panel.applyButton()->objectName(), QStringLiteral("CommonToolButton"));
        QCOMPARE(panel.applyButton()->text(), QStringLiteral("Apply"));
        // Apply with no device still reports success.
        QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil([] { return pagetest::toasts().contains(QStringLiteral("Success!")); }));

        QAbstractItemModel* model = panel.deviceTree()->model();
        // The tree shows the model shared through CModelManager, so the indexes found below belong
        // to the same model the rest of the program uses.
        QCOMPARE(model, static_cast<QAbstractItemModel*>(
                            CModelManager::instance()->getModel(MODEL_ALARM_CONFIG_TREE)));
        const QModelIndex device = findNode(model, 1, arming());
        QVERIFY(device.isValid());
        // The slot is called directly, which spares the test from expanding the tree and working
        // out where the row is drawn.
        panel.onTreePressed(device);
        QCOMPARE(panel.definedPanel()->items().keys(), kArmingKeys);

        const QModelIndex group = findNode(model, 0);
        QVERIFY(group.isValid());
        // A group press is ignored rather than treated as an empty choice: the items of the device
        // pressed before it stay.
        panel.onTreePressed(group);
        QCOMPARE(panel.definedPanel()->items().keys(), kArmingKeys);

        // A channel names no device: the right side empties; its device brings the items back.
        QStandardItemModel channels;
        auto* channel = new QStandardItem(QStringLiteral("Channel 1"));
        channel->setData(2, ModelRole::NodeKind);
        channel->setData(0, ModelRole::Id);
        // The channel carries the Arming id under the Online role. The press must still not be
        // taken for that device, because only a node of kind 1 selects one.
        channel->setData(qlonglong(arming()), ModelRole::Online);
        channels.appendRow(channel);
        panel.onTreePressed(channels.index(0, 0));
        QVERIFY(panel.definedPanel()->items().isEmpty());
        // The index found earlier is a plain QModelIndex, which is valid only while the shared
        // model keeps its rows; the channel press worked on a separate model and did not disturb
        // it.
        panel.onTreePressed(device);
        QCOMPARE(panel.definedPanel()->items().keys(), kArmingKeys);

        // Without this clear, the "Success!" of the first Apply would end the wait below at once,
        // whatever the second Apply did.
        pagetest::toasts().clear();
        QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil([] { return pagetest::toasts().last() == QStringLiteral("Success!"); }));
    }

    void theUnusedFormsBehaveAsBuilt()
    {
        CAlarmDefinedChannelUnit unit;
        QVERIFY(unit.isHidden());
        // The two boxes exclude each other, so each mode is checked on both: one has to be on and
        // the other off.
        unit.setDayMode(true);
        QVERIFY(unit.dayBox()->isChecked() && !unit.nightBox()->isChecked());
        unit.setDayMode(false);
        QVERIFY(!unit.dayBox()->isChecked() && unit.nightBox()->isChecked());

        CAlarmDefinedTable table;
        QCOMPARE(table.columnCount(), 5);
        QCOMPARE(table.horizontalHeaderItem(2)->text(), QStringLiteral("Alarm.Video Cover"));
        table.setRowCount(1);
        table.setItem(0, 1, new QTableWidgetItem);
        auto* delegate = qobject_cast<CAlarmDefinedTableDelegate*>(table.itemDelegate());
        QVERIFY(delegate);
        const QModelIndex cell = table.model()->index(0, 1);
        // The delegate is driven by hand, without opening the cell for editing, so the test owns
        // the editor and deletes it at the end, before the table goes.
        QWidget* editor = delegate->createEditor(&table, QStyleOptionViewItem(), cell);
        auto* box = qobject_cast<QComboBox*>(editor);
        QVERIFY(box);
        QCOMPARE(box->count(), 2);
        box->setCurrentIndex(1);
        // Index 1 must reach the cell twice: as the number 1 under StateRole, which the editor is
        // loaded from, and as the text the table displays.
        delegate->setModelData(box, table.model(), cell);
        QCOMPARE(cell.data(CAlarmDefinedTableDelegate::StateRole).toInt(), 1);
        QCOMPARE(cell.data().toString(), QStringLiteral("Alarm.DayTime"));
        // The box is moved away from the stored state first, so finding index 1 again proves that
        // setEditorData read it from the cell.
        box->setCurrentIndex(0);
        delegate->setEditorData(box, cell);
        QCOMPARE(box->currentIndex(), 1);
        delete editor;
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included after
// it.
PAGE_TEST(TestAlarmArming);
#include "test_alarm_arming.moc"
