// The record plan page's parts fed with records: the device set table, the channel list of the
// time set tab, the day bars and the record layouts.
#include "gui/playback/recordplan/CRecordPlanDeviceSetWidget.h"
#include "gui/playback/recordplan/CRecordPlanTimeSetWidget.h"
#include "gui/playback/recordplan/CRecordPlanWidget.h"
#include "tests/support/PageTest.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <cstddef>
#include <cstring>

// Feeds hand-built records to the record plan page's widgets and checks the cells, keys, combo
// entries and pixels that come out. record() builds the device records, and text() and key() read
// the table's model back. Each test constructs its own widget, and init() calls pagetest::reset()
// before each test function, so a test sets up whatever it relies on. The asserts ahead of the
// tests fix the record layouts at compile time, so a moved field stops the build.
static_assert(offsetof(RecordPlanDeviceInfo, Password) == 300, "Password at 300");
// Password starts at 300 and this field at 364, so the password has 64 bytes; ChannelName follows
// 4 bytes later.
static_assert(offsetof(RecordPlanDeviceInfo, RecordChannel) == 364, "RecordChannel at 364");
static_assert(offsetof(RecordPlanDeviceInfo, ChannelName) == 368, "ChannelName at 368");
// Both halves are needed: the offset places day 0, the size places the others. Day 2 is at 8 + 2 *
// 76 = 160.
static_assert(offsetof(RecordPlanTimeInfo, Days) == 8 && sizeof(RecordPlanDay) == 76, "day d at 8 + 76d");

namespace {

// Zeroing the whole record first leaves every field not set below at 0 or as an empty string. id
// is the 1-based plan row and channel is 0-based. strcpy checks no length, so a name must fit its
// field.
RecordPlanDeviceInfo record(int id, int device, int channel, const char* name)
{
    RecordPlanDeviceInfo r;
    std::memset(&r, 0, sizeof r);
    r.ID = id;
    r.DeviceID = device;
    r.RecordChannel = channel;
    std::strcpy(r.Name, name);
    std::strcpy(r.ChannelName, "Gate");
    std::strcpy(r.MAC, "00:11");
    return r;
}

QString text(QStandardItemModel* model, int row, int column)
{
    return model->item(row, column) ? model->item(row, column)->text() : QString("<none>");
}

// The key sits on the item of column 0 as "device_channel", with "-1_-1" for a free row. The row
// must exist, since its item is used unchecked.
QString key(QStandardItemModel* model, int row)
{
    return model->item(row, 0)->data(CRecordPlanDeviceSetWidget::kKeyRole).toString();
}

} // namespace

// Declared in a .cpp file, so the .moc include at the end is what supplies the code Q_OBJECT
// needs.
class TestRecordPlanParts : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void thePageHoldsThreeTabsAndItsFirstShowGives36FreeChannels()
    {
        CRecordPlanWidget page;
        QCOMPARE(page.tabs()->count(), 3);
        QCOMPARE(page.tabs()->tabText(0), QStringLiteral("Device Set"));
        QCOMPARE(page.tabs()->tabText(1), QStringLiteral("Disk Set"));
        QCOMPARE(page.tabs()->tabText(2), QStringLiteral("Time Set"));
        page.show();
        QStandardItemModel* model = page.deviceSetWidget()->model();
        QCOMPARE(model->rowCount(), 36);
        for (int r = 0; r < 36; ++r) {
            // Rows count from 0 and plan channels from 1, so row 35 reads "Plan Channel 36".
            QCOMPARE(text(model, r, 1), QStringLiteral("Plan Channel %1").arg(r + 1));
            QCOMPARE(text(model, r, 2), QStringLiteral("UnConfig"));
            QCOMPARE(key(model, r), QStringLiteral("-1_-1"));
            QVERIFY(model->item(r, 0)->isCheckable());
        }
    }

    void recordsFillOnlyTheRowsOfTheirIdsInOrder()
    {
        CRecordPlanDeviceSetWidget tab;
        // The order is deliberate: ID 3 comes first and lands in row 2, while ID 1 after it leaves
        // row 0 free. Records have to arrive in ascending ID order to be placed.
        const RecordPlanDeviceInfo records[2] = {record(3, 7, 1, "Yard"), record(1, 8, 0, "Hall")};
        tab.loadTable(records, 2);
        QStandardItemModel* model = tab.model();
        QCOMPARE(model->rowCount(), 36);
        for (int r = 0; r < 36; ++r)
            QCOMPARE(key(model, r), r == 2 ? QStringLiteral("7_1") : QStringLiteral("-1_-1"));
        // Device 7 is not known here: its stored name says so, and no channel name is shown.
        QCOMPARE(text(model, 2, 2), QStringLiteral("Yard does not exist"));
        // The stored channel is 0-based, so 1 shows as "Channel2".
        QCOMPARE(text(model, 2, 3), QStringLiteral("Channel2"));
        QCOMPARE(text(model, 2, 4), QStringLiteral("00:11"));
        // The result is -1 for a pair that a row already holds and 1 for a free one. Only device
        // and channel decide: "any" still collides, and the known name "Yard" with channel 2 does
        // not.
        QCOMPARE(tab.checkDeviceChannel(7, 1, "any"), -1);
        QCOMPARE(tab.checkDeviceChannel(7, 2, "Yard"), 1);
    }

    void removingCheckedRowsRenumbersTheRest()
    {
        CRecordPlanDeviceSetWidget tab;
        // A null list with count 0 is valid input and gives 36 free rows.
        tab.loadTable(nullptr, 0);
        QStandardItemModel* model = tab.model();
        tab.onBtnRemove();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Please select device."));
        QCOMPARE(model->rowCount(), 36);
        // Two separate rows are checked because taking out row 4 moves row 20 up to 19, so a
        // removal that ignores the shift would take the wrong row.
        model->item(4, 0)->setCheckState(Qt::Checked);
        model->item(20, 0)->setCheckState(Qt::Checked);
        tab.onBtnRemove();
        QCOMPARE(model->rowCount(), 34);
        for (int r = 0; r < 34; ++r)
            QCOMPARE(text(model, r, 1), QString::number(r + 1));
        // Without a library nothing is stored, and the save does not claim it was.
        tab.onBtnSave();
        // The whole list is searched as well as its last entry, so a success message followed by a
        // failure would be caught too.
        QVERIFY(!pagetest::toasts().contains("Save Success!"));
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Save failed!"));
    }

    void aPressChoosesTheRowAndEmptySpaceNone()
    {
        CRecordPlanDeviceSetWidget tab;
        tab.resize(900, 1400); // room below the 36 rows
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QTableView* view = tab.tableView();
        // visualRect() answers in viewport coordinates, which is why the clicks go to the viewport
        // and not to the view.
        const QRect cell = view->visualRect(tab.model()->index(3, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(tab.currentRow(), 3);
        // Two pixels above the bottom edge lies below the last row, so the press hits no index and
        // the current row must fall back to -1.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 2));
        QCOMPARE(tab.currentRow(), -1);
    }

    void theChannelListShowsEachRecordWithItsKey()
    {
        CRecordPlanTimeSetWidget tab;
        const RecordPlanDeviceInfo records[2] = {record(1, 9, 0, "Lobby"), record(2, 9, 1, "Lobby")};
        tab.fillChannelList(records, 2);
        QComboBox* combo = tab.channelCombo();
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Lobby:Channel1"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Lobby:Channel2"));
        // This list joins device and channel with a colon, unlike the device table's underscore
        // key.
        QCOMPARE(combo->itemData(0).toString(), QStringLiteral("9:0"));
        QCOMPARE(combo->itemData(1).toString(), QStringLiteral("9:1"));
        QCOMPARE(combo->currentIndex(), 0);
        // Without a library the first channel's plan is the zero plan with its ids.
        QCOMPARE(tab.editPlan().DeviceID, 9);
        QCOMPARE(tab.editPlan().Channel, 0);
        // Filling the list also hands the first channel's plan to the day bars; the bar of day 3
        // stands for them here.
        QCOMPARE(tab.dayWidgets()[3]->plan().DeviceID, 9);
        // Nothing stored: no message.
        tab.onBtnSave();
        tab.onBtnDefault();
        QVERIFY(pagetest::toasts().all().isEmpty());
        // Default still changes the edited plan, whose first period becomes type 4, while the day
        // bars keep the zero plan because nothing was stored.
        QCOMPARE(tab.editPlan().Days[0].Periods[0].RecordType, 4);
        QCOMPARE(tab.dayWidgets()[0]->plan().Days[0].Periods[0].RecordType, 0);
    }

    void aDayBarFillsItsSpanAndRepaintsOnlyWhenGivenAPlan()
    {
        // The argument is the day the bar draws, so only Days[2] of the plan below matters.
        CRecordPlanTimWeekDayWidget bar(2);
        bar.resize(300, 42);
        RecordPlanTimeInfo plan;
        std::memset(&plan, 0, sizeof plan);
        // The values are record type, start and end in seconds of the day. 86399 is 23:59:59, and
        // 43200 in the next period is noon.
        plan.Days[2].Periods[0] = {4, 0, 86399};
        plan.Days[2].Periods[1] = {1, 43200, 86399};
        QImage image = bar.grab().toImage();
        const QColor cellColour(0x70, 0x92, 0xbe);
        // Without a plan the bar shows its bare cell colour, which proves that the green found
        // later comes from setPlan().
        QCOMPARE(image.pixelColor(100, 7), cellColour);
        QCOMPARE(bar.setPlan(&plan), 1);
        image = bar.grab().toImage();
        const QColor green(0x00, 0xff, 0x00);
        QCOMPARE(image.pixelColor(6, 7), QColor(240, 240, 240)); // the grid line is drawn last
        // A whole day covers x = 7 to 292. Both end pixels and the one beyond are checked, so an
        // error of one pixel in the scaling shows.
        QCOMPARE(image.pixelColor(7, 7), green);
        QCOMPARE(image.pixelColor(292, 7), green);
        QVERIFY(image.pixelColor(293, 7) != green);
        QVERIFY(image.pixelColor(100, 7 + 14) != QColor(0x80, 0xee, 0xff)); // no Motion period
        // The three record kinds have rows 14 pixels apart. Type 1 is drawn in the third one, and
        // noon falls near x = 150, so x = 200 is red and x = 100 is not.
        QCOMPARE(image.pixelColor(200, 7 + 28), QColor(0xff, 0x00, 0x00));
        QVERIFY(image.pixelColor(100, 7 + 28) != QColor(0xff, 0x00, 0x00));

        // A shown bar is repainted on setPlan, and not again on its own.
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        int paints = 0;
        struct Counter : QObject
        {
            int* count;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*count;
                // Returning false lets the event go on to the bar, so it still paints while being
                // counted.
                return false;
            }
        } counter;
        counter.count = &paints;
        bar.installEventFilter(&counter);
        // The same plan is given again: setPlan() has to repaint even when nothing in it differs.
        bar.setPlan(&plan);
        QVERIFY(pagetest::waitUntil([&] { return paints > 0; }));
        const int after = paints;
        // A bar that asked for another repaint from its paint would be painted again here.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(paints, after);
    }

    void theUnusedCardShowsItsTwoNumbers()
    {
        CDeviceSetListWidget card(123456, 7);
        QCOMPARE(card.size(), QSize(140, 85));
        QStringList texts;
        for (QLabel* label : card.findChildren<QLabel*>())
            texts << label->text();
        // The list is compared in the order findChildren() returns, so swapped labels fail as well
        // as wrong numbers.
        QCOMPARE(texts, QStringList({"123456", "7"}));
    }
};

PAGE_TEST(TestRecordPlanParts);
#include "test_record_plan_parts.moc"
