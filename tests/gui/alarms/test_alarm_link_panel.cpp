// The alarm link panel on a channel record: rows linked by double-clicking the device tree, the
// window a new row takes, refusals, storing into and loading from the record's blocks, switching
// the alarm kind, deleting a row, and the spin-box editors.
#include "gui/alarms/CAlarmLinkPanel.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/widgets/ColumnFit.h"
#include "tests/support/PageTest.h"
#include "tools/screens/ScreenCheck.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// The id is asked for again on each call, so no test holds one across the pagetest::reset() that
// init() runs.
long lobby()
{
    return pagetest::device(QStringLiteral("Lobby"));
}

// Channels count from 0 here, while the panel shows them from 1. A channel missing from the tree
// gives an invalid index instead of a crash, which lets a test poll until the tree is filled.
QModelIndex channelIndex(long device, int channel)
{
    QStandardItem* item = CModelManager::instance()->findChannelItem(MODEL_DEVICE_TREE, device, channel, 2);
    return item ? item->index() : QModelIndex();
}

// Gives an invalid index when the tree has no such device. The parent of a valid result is the
// group node that holds the device.
QModelIndex deviceIndex(long device)
{
    QStandardItem* item = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, device);
    return item ? item->index() : QModelIndex();
}

// A cell without an item reads as an empty string, so the result has one entry per row and a
// missing cell shows up as a failed comparison, not as a null dereference.
QStringList column(const QTableWidget* table, int c)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return texts;
}

} // namespace

// Qt Test runs the private slots in turn and calls init() before each of them. A slot whose name
// ends in _data supplies the rows for the slot of the same name, which then runs once per row.
class TestAlarmLinkPanel : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void doubleClickedChannelsAreLinkedOnce()
    {
        // An invalid index links nothing, so the clicks below need the tree to hold the first
        // three channels before they start.
        QVERIFY(pagetest::waitUntil([] { return channelIndex(lobby(), 2).isValid(); }));
        // The panel keeps a pointer to these blocks and writes to them later, so the record is
        // declared first and outlives the panel. The empty braces zero it, which means no policies
        // are stored yet.
        Pelko_AlarmArmConfig record{};
        CAlarmLinkPanel panel;
        QCOMPARE(panel.deviceTree()->model(),
                 static_cast<QAbstractItemModel*>(CModelManager::instance()->getModel(MODEL_DEVICE_TREE)));
        // The second argument picks the sort of channel: 0 offers three alarm kinds and 1 offers a
        // single one. The third is the channel number, and the last is the first block of the
        // record to edit.
        panel.setChannel(lobby(), 0, 0, record.blocks);
        QCOMPARE(panel.alarmTypeBox()->count(), 3);
        QCOMPARE(panel.loadedKind(), 0);
        for (int c = 0; c < 3; ++c)
            panel.onTreeDoubleClicked(channelIndex(lobby(), c));
        QTableWidget* list = panel.linkList();
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(column(list, CAlarmLinkPanel::DeviceColumn), QStringList(3, QStringLiteral("Lobby")));
        QCOMPARE(column(list, CAlarmLinkPanel::ChannelColumn), (QStringList{"1", "2", "3"}));
        // Windows are kept from 0 and shown from 1. The first row takes window 0, the next two
        // take 1 and 2, and the cells read 1, 2 and 3.
        QCOMPARE(column(list, CAlarmLinkPanel::WindowColumn), (QStringList{"1", "2", "3"}));
        QCOMPARE(column(list, CAlarmLinkPanel::PresetColumn), QStringList(3, QStringLiteral("None")));
        QCOMPARE(column(list, CAlarmLinkPanel::StayTimeColumn), QStringList(3, QStringLiteral("20")));
        // The key joins the device id and the channel counted from 0, so the row that shows
        // channel 2 ends in "-1".
        QCOMPARE(list->item(1, 0)->data(CAlarmLinkPanel::KeyRole).toString(),
                 QStringLiteral("%1-1").arg(lobby()));
        QVERIFY(qobject_cast<QToolButton*>(list->cellWidget(0, CAlarmLinkPanel::DeleteColumn)));

        // A channel already listed, a group, and a device that is no IP camera add nothing.
        panel.onTreeDoubleClicked(channelIndex(lobby(), 1));
        panel.onTreeDoubleClicked(deviceIndex(lobby()));
        panel.onTreeDoubleClicked(deviceIndex(lobby()).parent());
        // An invalid index must pass through the same handler without adding a row.
        panel.onTreeDoubleClicked(QModelIndex());
        QCOMPARE(list->rowCount(), 3);
        // An IP camera's device node links its channel 0.
        panel.onTreeDoubleClicked(deviceIndex(pagetest::device("Gate")));
        QCOMPARE(list->rowCount(), 4);
        QCOMPARE(list->item(3, 0)->data(CAlarmLinkPanel::KeyRole).toString(),
                 QStringLiteral("%1-0").arg(pagetest::device("Gate")));

        // Nine at most.
        for (int c = 3; c < 8; ++c)
            panel.onTreeDoubleClicked(channelIndex(lobby(), c));
        // The four rows so far and the five for channels 3 to 7 make nine.
        QCOMPARE(list->rowCount(), 9);
        // Channel 0 of this device is listed already, so the tenth row also shows that a direct
        // call does not turn away duplicates as a double-click does.
        panel.addPolicyRow(lobby(), 0, 0, 0, 0, 20); // a direct call may exceed it; stores keep nine
        QCOMPARE(list->rowCount(), 10);
        panel.storePolicies();
        // Ten rows are shown, yet the stored count stops at nine and the last row is left out.
        QCOMPARE(record.blocks[0].policyCount, 9);
    }

    // The width is the only thing that varies; the test body runs once at 772 pixels and once at
    // 700.
    void theListShowsEveryTitleWholeAndLongNamesInTheirTips_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("the panel at its own size") << 772;
        // The list has little more room than its titles: the device names give way to theirs.
        QTest::newRow("a narrower panel") << 700;
    }
    // With the panel's own style sheet (which gives the header sections a width narrower than
    // their titles), the list shows every title whole without sideways scrolling; a device name
    // longer than its column keeps the whole name in its tip.
    void theListShowsEveryTitleWholeAndLongNamesInTheirTips()
    {
        QFETCH(int, width);
        const QString longName = QStringLiteral("Loading Dock Camera at the North Gate");
        const long added =
            CGlobalLogic::instance()->addDevice(0, 0, QStringLiteral("127.0.0.98"), 34567, QString(),
                                                QStringLiteral("admin"), QString(), longName, 0);
        // A failed add would leave no usable id for the policy below, so the test stops here
        // before the guard is set up.
        QVERIFY(added > 0);
        // A failing check returns from the function at once, so the device is removed by a guard
        // and not by a last statement. The guard is declared before the panel and therefore runs
        // after the panel is gone.
        const auto removed = qScopeGuard([added] { CGlobalLogic::instance()->removeDevice(added); });
        Pelko_AlarmArmConfig record{};
        AlarmArmBlock& motion = record.blocks[0];
        // The entries are written straight into the block, so the rows below come from the load in
        // setChannel() and not from addPolicyRow().
        motion.policyCount = 2;
        motion.policies[0] = {int32_t(lobby()), 0, 0, 0, 0, 20};
        motion.policies[1] = {int32_t(added), 0, 0, 1, 3, 30};
        CAlarmLinkPanel panel;
        // Pins the size the panel gives itself, on which the 772 pixel row of the test data
        // relies.
        QCOMPARE(panel.size(), QSize(772, 613));
        panel.resize(width, panel.height());
        panel.show();
        // Style sheet and layout take effect when the window is shown, so column widths measured
        // before this point would mean little.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setChannel(lobby(), 0, 0, record.blocks);
        QTableWidget* list = panel.linkList();
        QCOMPARE(column(list, CAlarmLinkPanel::DeviceColumn), (QStringList{"Lobby", longName}));
        QHeaderView* header = list->horizontalHeader();
        // Collects faults as text, so an empty list means the table is in order. It is a lambda
        // because the widths settle later and the check has to be repeated until they do.
        const auto listFaults = [&] {
            QStringList faults = screencheck::screenFaults(&panel).filter(QStringLiteral("m_linkList"));
            // The header length is the sum of the section widths. Once it exceeds the viewport,
            // the table has to scroll sideways.
            if (header->length() > list->viewport()->width())
                faults << QStringLiteral("columns of %1 px in %2")
                              .arg(header->length())
                              .arg(list->viewport()->width());
            return faults;
        };
        // The list fits its columns in the turn after its rows came.
        (void)QTest::qWaitFor([&] { return listFaults().isEmpty(); }, 3000);
        // The result of the wait is dropped on purpose: after a timeout this second look prints
        // which faults remain.
        QVERIFY2(listFaults().isEmpty(), qPrintable(listFaults().join(QLatin1Char('\n'))));
        for (int c = 0; c < CAlarmLinkPanel::ColumnCount; ++c)
            QVERIFY2(list->columnWidth(c) >= kit::ColumnFit::titleWidth(list, c),
                     qPrintable(QStringLiteral("the title of column %1").arg(c)));
        // The long name does not fit beside the other columns: its cell is cut, its tip holds it.
        QVERIFY(list->columnWidth(CAlarmLinkPanel::DeviceColumn) <
                list->fontMetrics().horizontalAdvance(longName));
        // The item keeps the full text and the view merely cuts its drawing, so the tip is where a
        // user can read the whole name.
        QCOMPARE(list->item(1, CAlarmLinkPanel::DeviceColumn)->toolTip(), longName);
    }

    // The next window is the highest one in the list plus one, capped at the last window. Gaps
    // below the highest are not filled.
    void aNewRowTakesTheWindowAfterTheHighest()
    {
        Pelko_AlarmArmConfig record{};
        CAlarmLinkPanel panel;
        panel.setChannel(lobby(), 0, 0, record.blocks);
        panel.addPolicyRow(lobby(), 0, 0, 0, 0, 20);
        panel.addPolicyRow(lobby(), 1, 0, 2, 0, 20);
        panel.onTreeDoubleClicked(channelIndex(lobby(), 4));
        // The rows hold windows 0 and 2, so the double-click takes 3, shown as 4. Window 1 stays
        // free.
        QCOMPARE(column(panel.linkList(), CAlarmLinkPanel::WindowColumn), (QStringList{"1", "3", "4"}));

        // Null blocks are accepted and leave the list empty, with no record bound until the next
        // call.
        panel.setChannel(lobby(), 0, 1, nullptr);
        QCOMPARE(panel.linkList()->rowCount(), 0);
        Pelko_AlarmArmConfig other{};
        panel.setChannel(lobby(), 0, 1, other.blocks);
        panel.addPolicyRow(lobby(), 0, 0, 8, 0, 20);
        panel.onTreeDoubleClicked(channelIndex(lobby(), 5));
        // Window 8 is the last one and is shown as 9. One more would be 9, shown as 10, so the new
        // row shares window 8 instead.
        QCOMPARE(column(panel.linkList(), CAlarmLinkPanel::WindowColumn), (QStringList{"9", "9"}));
        // An unknown device gets no row.
        panel.addPolicyRow(999999, 0, 0, 0, 0, 20);
        QCOMPARE(panel.linkList()->rowCount(), 2);
    }

    void policiesAreStoredInTheBlockAndLoadedBack()
    {
        Pelko_AlarmArmConfig record{};
        CAlarmLinkPanel panel;
        panel.setChannel(lobby(), 0, 0, record.blocks);
        // The third argument, 77, must not reach the record: the entry's reserved field is checked
        // to be 0 below.
        panel.addPolicyRow(lobby(), 6, 77, 1, -1, 20);
        panel.addPolicyRow(lobby(), 7, 0, 4, 12, 300);
        // Sets the cell to the text that stands for no preset, whatever the -1 above was shown as.
        // Storing must turn it into 0.
        panel.linkList()->item(0, CAlarmLinkPanel::PresetColumn)->setText(QStringLiteral("None"));
        panel.storePolicies();
        // This refers to the record itself, not to a copy, so the checks below read what
        // storePolicies() wrote in place.
        const AlarmArmBlock& block = record.blocks[0];
        QCOMPARE(block.policyCount, 2);
        const AlarmLinkPolicy& first = block.policies[0];
        QCOMPARE(long(first.deviceID), lobby());
        QCOMPARE(first.channel, 6);
        QCOMPARE(first.reserved, 0);
        QCOMPARE(first.window, 1);
        QCOMPARE(first.preset, 0);
        QCOMPARE(first.stayTime, 20);
        QCOMPARE(block.policies[1].preset, 12);
        QCOMPARE(block.policies[1].stayTime, 300);
        // The entries lie at offset 8 of the block, 24 bytes each.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
        int32_t channel = 0;
        // 8 bytes of block head, 24 for the first entry and 4 for the device id of the second give
        // offset 36, the second entry's channel. Shifting a field would break this layout even if
        // the named fields still agreed.
        std::memcpy(&channel, bytes + 8 + 24 + 4, 4);
        QCOMPARE(channel, 7);

        // Binding another record stores this one first; coming back shows the same rows.
        panel.linkList()->item(1, CAlarmLinkPanel::StayTimeColumn)->setText(QStringLiteral("45"));
        Pelko_AlarmArmConfig other{};
        panel.setChannel(lobby(), 0, 1, other.blocks);
        // No explicit store was made after the edit to 45, so the value can only have come from
        // setChannel() saving the old record before binding the new one.
        QCOMPARE(record.blocks[0].policies[1].stayTime, 45);
        // The rows of the old record must not spill into the new one: the store has to finish
        // before the pointer changes.
        QCOMPARE(other.blocks[0].policyCount, 0);
        QCOMPARE(panel.linkList()->rowCount(), 0);
        panel.setChannel(lobby(), 0, 0, record.blocks);
        // Channels 6 and 7 come back in their stored order and are shown counted from 1.
        QCOMPARE(column(panel.linkList(), CAlarmLinkPanel::ChannelColumn), (QStringList{"7", "8"}));
        QCOMPARE(column(panel.linkList(), CAlarmLinkPanel::WindowColumn), (QStringList{"2", "5"}));
        QCOMPARE(column(panel.linkList(), CAlarmLinkPanel::PresetColumn), (QStringList{"None", "12"}));
        QCOMPARE(column(panel.linkList(), CAlarmLinkPanel::StayTimeColumn), (QStringList{"20", "45"}));

        // A deleted row leaves the record until the next store.
        auto* remove =
            qobject_cast<QToolButton*>(panel.linkList()->cellWidget(0, CAlarmLinkPanel::DeleteColumn));
        QVERIFY(remove);
        // The button belongs to the row it deletes, so the pointer is not used again after the
        // click.
        remove->click();
        QCOMPARE(column(panel.linkList(), CAlarmLinkPanel::ChannelColumn), (QStringList{"8"}));
        // The click changes the table alone; the block still counts two policies until
        // storePolicies() runs.
        QCOMPARE(record.blocks[0].policyCount, 2);
        panel.storePolicies();
        QCOMPARE(record.blocks[0].policyCount, 1);
        // The remaining row moves up to entry 0, since a store packs the rows from the start of
        // the block.
        QCOMPARE(record.blocks[0].policies[0].channel, 7);
    }

    void switchingTheKindStoresTheShownBlock()
    {
        Pelko_AlarmArmConfig record{};
        CAlarmLinkPanel panel;
        panel.setChannel(lobby(), 0, 0, record.blocks);
        panel.addPolicyRow(lobby(), 2, 0, 0, 0, 20);
        // Changing the index drives the switch as a user's choice would: the shown rows go to the
        // block of the old kind, then the block of the new kind is loaded.
        panel.alarmTypeBox()->setCurrentIndex(1);
        QCOMPARE(panel.loadedKind(), 1);
        QCOMPARE(record.blocks[0].policyCount, 1);
        QCOMPARE(panel.linkList()->rowCount(), 0);
        panel.addPolicyRow(lobby(), 3, 0, 0, 0, 20);
        panel.addPolicyRow(lobby(), 4, 0, 1, 0, 20);
        panel.alarmTypeBox()->setCurrentIndex(2);
        // Both rows added under kind 1 land in block 1 when the box moves on to kind 2.
        QCOMPARE(record.blocks[1].policyCount, 2);
        panel.alarmTypeBox()->setCurrentIndex(0);
        QCOMPARE(column(panel.linkList(), CAlarmLinkPanel::ChannelColumn), (QStringList{"3"}));
        panel.alarmTypeBox()->setCurrentIndex(1);
        QCOMPARE(column(panel.linkList(), CAlarmLinkPanel::ChannelColumn), (QStringList{"4", "5"}));

        // An alarm channel edits block 0 under "IO Alarm" only.
        Pelko_AlarmArmConfig input{};
        // The panel still shows kind 1 of the other record here. Refilling the box from three
        // entries to one must not write those rows to a wrong block, so block 1 is checked again
        // at the end.
        panel.setChannel(lobby(), 1, 0, input.blocks);
        QCOMPARE(panel.alarmTypeBox()->count(), 1);
        QCOMPARE(panel.alarmTypeBox()->currentText(), QStringLiteral("IO Alarm"));
        QCOMPARE(panel.loadedKind(), 0);
        QCOMPARE(record.blocks[1].policyCount, 2);
    }

    // The count comes from stored data and may be anything. Loading clamps it to 0 through 9: 50
    // lists nine rows, -3 lists none and 4 lists four.
    void storedCountsOutsideZeroToNineNeverReadPastTheBlock()
    {
        const struct
        {
            int stored;
            int rows;
        } cases[] = {{50, 9}, {9, 9}, {10, 9}, {-3, 0}, {0, 0}, {4, 4}};
        for (const auto& c : cases) {
            Pelko_AlarmArmConfig record{};
            for (int block = 0; block < Pelko_AlarmArmConfig::kBlocks; ++block) {
                // Each entry names the same device and channel 0, so the row counts also show that
                // loading keeps duplicates, unlike a double-click.
                for (AlarmLinkPolicy& p : record.blocks[block].policies) {
                    p.deviceID = int32_t(lobby());
                    p.stayTime = 20;
                }
            }
            // The blocks after block 0 hold entries of a known device: a count read past nine
            // would list them, and past the record read outside it.
            record.blocks[0].policyCount = c.stored;
            CAlarmLinkPanel panel;
            panel.setChannel(lobby(), 0, 0, record.blocks);
            QCOMPARE(panel.linkList()->rowCount(), c.rows);
        }
    }

    void theDelegateEditsWindowPresetAndStayTime()
    {
        Pelko_AlarmArmConfig record{};
        CAlarmLinkPanel panel;
        panel.setChannel(lobby(), 0, 0, record.blocks);
        panel.addPolicyRow(lobby(), 0, 0, 3, 0, 20);
        QTableWidget* list = panel.linkList();
        QAbstractItemDelegate* delegate = list->itemDelegate();
        QVERIFY(qobject_cast<CAlarmLinkDelegate*>(delegate));
        const struct
        {
            // The limits are those of the shown values: window 1 to 9 stands for 0 to 8 in the
            // record, and preset 0 stands for none.
            int column;
            int low;
            int high;
        } spins[] = {{CAlarmLinkPanel::WindowColumn, 1, 9},
                     {CAlarmLinkPanel::PresetColumn, 0, 255},
                     {CAlarmLinkPanel::StayTimeColumn, 10, 999}};
        for (const auto& s : spins) {
            // The delegate is called directly, without opening an editor in the table. The new
            // widget is then ours to delete, and the viewport as parent would clean it up if a
            // check fails first.
            QWidget* editor = delegate->createEditor(list->viewport(), QStyleOptionViewItem(),
                                                     list->model()->index(0, s.column));
            auto* spin = qobject_cast<QSpinBox*>(editor);
            QVERIFY(spin);
            QCOMPARE(spin->minimum(), s.low);
            QCOMPARE(spin->maximum(), s.high);
            delete editor;
        }
        // A null editor is how a delegate makes a column read-only: device and channel identify
        // the row and cannot be typed over.
        for (int c : {int(CAlarmLinkPanel::DeviceColumn), int(CAlarmLinkPanel::ChannelColumn)})
            QVERIFY(!delegate->createEditor(list->viewport(), QStyleOptionViewItem(),
                                            list->model()->index(0, c)));

        const QModelIndex preset = list->model()->index(0, CAlarmLinkPanel::PresetColumn);
        QSpinBox spin;
        spin.setRange(0, 255);
        // Starts away from 0, so the 0 read next must come from setEditorData() and not from the
        // box's initial value.
        spin.setValue(99);
        delegate->setEditorData(&spin, preset); // "None" reads 0
        QCOMPARE(spin.value(), 0);
        spin.setValue(17);
        delegate->setModelData(&spin, list->model(), preset);
        QCOMPARE(preset.data().toString(), QStringLiteral("17"));
        spin.setValue(0);
        delegate->setModelData(&spin, list->model(), preset);
        // 0 is written back as the word, not the digit, so "None" survives a round trip through
        // the editor.
        QCOMPARE(preset.data().toString(), QStringLiteral("None"));
        const QModelIndex window = list->model()->index(0, CAlarmLinkPanel::WindowColumn);
        delegate->setEditorData(&spin, window);
        // The row was added with window 3, its cell shows 4, and the editor takes the shown number
        // without converting it.
        QCOMPARE(spin.value(), 4);
    }
};

// The moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code there. Qt Test finds the slots through that code.
PAGE_TEST(TestAlarmLinkPanel);
#include "test_alarm_link_panel.moc"
