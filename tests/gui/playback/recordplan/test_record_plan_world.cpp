// The record plan page on the real library: plan channels bound to world devices and saved into
// the user's recordplan.db, week plans saved and shown again, and the disk tab's settings.
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/app/UserFolder.h"
#include "gui/playback/recordplan/CRecordPlanDeviceSetWidget.h"
#include "gui/playback/recordplan/CRecordPlanDiskSetWidget.h"
#include "gui/playback/recordplan/CRecordPlanPeriodWidget.h"
#include "gui/playback/recordplan/CRecordPlanTimeSetWidget.h"
#include "gui/playback/recordplan/CRecordPlanWidget.h"
#include "gui/widgets/ColumnFit.h"
#include "tests/gui/playback/recordplan/ScriptedVolumes.h"
#include "tests/support/PageTest.h"
#include "tools/screens/ScreenCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QUuid>
#include <cstring>

using recordplantest::kGiB;
using recordplantest::ScriptedVolumes;

namespace {

// Runs a query on the user's recordplan.db over a connection of its own and returns each record as
// a list of values. A database that does not open or a query that fails gives an empty list, so
// callers check the size before they index.
QList<QVariantList> rows(const QString& sql)
{
    QList<QVariantList> out;
    // A fresh UUID as connection name cannot replace a connection that is already open under
    // another name.
    const QString name = QUuid::createUuid().toString();
    {
        // The inner block ends the lives of the database handle and the query before
        // removeDatabase() runs; Qt warns and leaves queries unusable when a connection is removed
        // while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(loggedInUserFolder() + "/recordplan.db");
        // Opened read-only, SQLite does not create a missing file, so the check cannot bring about
        // the store it looks for.
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql)) {
                while (query.next()) {
                    QVariantList row;
                    for (int c = 0; c < query.record().count(); ++c)
                        row << query.value(c);
                    out << row;
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// A cell without an item reads as an empty string here, so an expected empty text does not prove
// that the item exists.
QString cellText(QStandardItemModel* model, int row, int column)
{
    return model->item(row, column) ? model->item(row, column)->text() : QString();
}

} // namespace

// Drives the page against the real store, then checks it from two sides: SQL on the file and a
// second widget that loads it afresh. The tests work on the same user's data, so one that needs a
// given set of slots writes those slots itself.
class TestRecordPlanWorld : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void assigningChannelsAndSavingThemIntoTheStore()
    {
        const long lobby = pagetest::device("Lobby");
        QVERIFY(lobby > 0);
        // The creator has to be registered before getWidget() can build the page.
        CRecordPlanWidget::registerPage();
        auto* page = qobject_cast<CRecordPlanWidget*>(
            CFuncWidgetManager::instance()->getWidget(FuncWidget_RecordPlan));
        QVERIFY(page);
        page->show();
        CRecordPlanDeviceSetWidget* tab = page->deviceSetWidget();
        QStandardItemModel* model = tab->model();
        QCOMPARE(model->rowCount(), 36);

        // No current row yet.
        tab->onAddDeviceToRecordPlan(lobby, 0, "CAM1");
        // The refusal comes before any change: row 0 must still read "UnConfig".
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Please Select a Record Plan Channel."));
        QCOMPARE(cellText(model, 0, 2), QStringLiteral("UnConfig"));

        // An offline device is refused.
        Pelko_DeviceInfo info;
        initDeviceInfo(&info);
        // Lobby's data is used three times: its group for the spare device, then its type and its
        // name for the expected cells.
        QCOMPARE(CGlobalLogic::instance()->getDeviceInfo(lobby, &info), 1);
        const int spare = CGlobalLogic::instance()->addDevice(info.GroupID, 0, "127.0.0.18", 34567, QString(),
                                                              "admin", QString(), "Spare", 0);
        QVERIFY(spare > 0);
        // A current row is chosen first, so that the refusal below is about the login and not
        // about a missing row.
        tab->onSetCurrentTableRow(0);
        tab->onAddDeviceToRecordPlan(spare, 0, "CAM1");
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Device is  not login,.And can not add."));

        // Lobby is a device of type 1: its channel shows the tree's text.
        QCOMPARE(info.DeviceType, 1);
        // Channel 2 is 0-based and shows as "Channel3"; the given name follows after a colon for
        // this device type.
        tab->onAddDeviceToRecordPlan(lobby, 2, "Gate");
        QCOMPARE(cellText(model, 0, 2), QString::fromLocal8Bit(info.Name));
        QCOMPARE(cellText(model, 0, 3), QStringLiteral("Channel3:Gate"));
        QCOMPARE(model->item(0, 0)->data(CRecordPlanDeviceSetWidget::kKeyRole).toString(),
                 QStringLiteral("%1_2").arg(lobby));
        // Held by row 0: refused for row 0 and any other row.
        for (int row : {0, 5}) {
            // Row 0 holds the pair itself and row 5 is free. Both are refused, so the search
            // covers the whole table, the current row included.
            tab->onSetCurrentTableRow(row);
            tab->onAddDeviceToRecordPlan(lobby, 2, "Gate");
            QCOMPARE(pagetest::toasts().last(), QStringLiteral("This device's id has added."));
        }

        // A device of type 2 shows the bare channel number.
        const long gate = pagetest::device("Gate");
        QVERIFY(gate > 0);
        tab->onSetCurrentTableRow(2);
        // The name "CAM1" is passed but dropped for this device type; the stored record further
        // down has "Channel1" as its channel name too.
        tab->onAddDeviceToRecordPlan(gate, 0, "CAM1");
        QCOMPARE(cellText(model, 2, 3), QStringLiteral("Channel1"));

        // Overriding a configured row asks first.
        QString question;
        // The answer has to be set up before the call, because the box opens inside it and waits
        // there. Row 2 is asked about as Plan Channel 3.
        pagetest::answerNextBox("No", &question);
        tab->onAddDeviceToRecordPlan(lobby, 4, "Hall");
        QVERIFY(question.contains("Are you sure you override Plan Channel 3 Config"));
        QCOMPARE(cellText(model, 2, 3), QStringLiteral("Channel1"));

        // Remove two checked rows before the configured ones: 34 rows, which Save numbers 1 to 34.
        model->item(1, 0)->setCheckState(Qt::Checked);
        // Row 1 lies between the two configured rows, so its removal moves Gate's row from 2 to 1.
        // Row 30 lies behind both and moves neither.
        model->item(30, 0)->setCheckState(Qt::Checked);
        tab->onBtnRemove();
        QCOMPARE(model->rowCount(), 34);
        tab->onBtnSave();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Save Success!"));
        const QList<QVariantList> stored =
            rows("select ID,DeviceID,RecordChannel,ChannelName,RecordLen,AlarmRecordLen "
                 "from Devices order by ID");
        // 34 rows were saved but only the two configured ones are found in Devices.
        QCOMPARE(stored.size(), 2);
        // The ID is the row number after the removal, and the channel stays 0-based. The lengths
        // 10 and 60 were never entered here; a newly assigned row brings them along.
        QCOMPARE(stored[0].mid(0, 6), QVariantList({1, int(lobby), 2, "Gate", 10, 60}));
        QCOMPARE(stored[1].mid(0, 6), QVariantList({2, int(gate), 0, "Channel1", 10, 60}));

        // The time set tab lists the two channels.
        page->tabs()->setCurrentIndex(2);
        // The time set tab picks up the new channels when it is switched to, with no reload called
        // by hand.
        QComboBox* combo = page->timeSetWidget()->channelCombo();
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemData(0).toString(), QStringLiteral("%1:2").arg(lobby));

        // A new page (as after a restart) reads the channels back from the store.
        CRecordPlanWidget again;
        again.show();
        // Gate was saved with ID 2, so the new page must place it in row 1.
        QCOMPARE(again.deviceSetWidget()
                     ->model()
                     ->item(1, 0)
                     ->data(CRecordPlanDeviceSetWidget::kKeyRole)
                     .toString(),
                 QStringLiteral("%1_0").arg(gate));
        QCOMPARE(cellText(again.deviceSetWidget()->model(), 0, 3), QStringLiteral("Channel3:Gate"));
        QCOMPARE(cellText(again.deviceSetWidget()->model(), 1, 3), QStringLiteral("Channel1"));
        // Releases the manager and drops the registered creators, so a later test can register its
        // own. The page and tab pointers must not be used after this.
        CFuncWidgetManager::releaseInstance();
        CFuncWidgetManager::clearPageCreators();
    }

    void aWeekPlanIsStoredAndShownAgain()
    {
        const long lobby = pagetest::device("Lobby");
        RecordPlanDeviceInfo slot;
        // All bytes are cleared first, so the fields left unset below go to the store as zeros or
        // empty strings and not as stack contents.
        std::memset(&slot, 0, sizeof slot);
        slot.ID = 1;
        slot.DeviceID = int(lobby);
        slot.RecordChannel = 1;
        std::strcpy(slot.Name, "Lobby");
        QCOMPARE(CGlobalLogic::instance()->addRecordPlanDevice(slot), 1);
        // Only this one slot: an earlier test's second slot is emptied.
        RecordPlanDeviceInfo empty;
        std::memset(&empty, 0, sizeof empty);
        empty.ID = 2;
        // Device -1 with channel -1 marks a slot as free, the same pair that a free table row
        // carries in its key.
        empty.DeviceID = -1;
        empty.RecordChannel = -1;
        QCOMPARE(CGlobalLogic::instance()->addRecordPlanDevice(empty), 1);

        // Kept outside the block, so the saved plan outlives the first tab and can be compared
        // with what the second one loads.
        RecordPlanTimeInfo edited;
        {
            CRecordPlanTimeSetWidget tab;
            tab.show();
            // Showing the tab fills the combo from the store. The freed slot 2 must not appear,
            // which leaves one entry.
            QCOMPARE(tab.channelCombo()->count(), 1);
            QCOMPARE(tab.channelCombo()->itemText(0), QStringLiteral("Lobby:Channel2"));
            QCOMPARE(tab.editPlan().DeviceID, int(lobby));
            // Default stores the default plan.
            tab.onBtnDefault();
            QCOMPARE(pagetest::toasts().last(), QStringLiteral("Default Success"));
            // With a working store the day bars take over the default as well; the last day is
            // looked at to cover the whole week.
            QCOMPARE(tab.dayWidgets()[6]->plan().Days[6].Periods[0].RecordType, 4);
            // The period dialog edits Tuesday, answered as a user would.
            pagetest::answerNextDialog<CRecordPlanPeriodWidget>([](CRecordPlanPeriodWidget* dialog) {
                // The suffix _2 belongs to the dialog's second period, which is Periods[1] in the
                // plan.
                auto* start = dialog->findChild<QTimeEdit*>("timeEditStartTime_2");
                auto* end = dialog->findChild<QTimeEdit*>("timeEditEndTime_2");
                start->setTime(QTime(1, 30, 15));
                end->setTime(QTime(2, 0, 0));
                dialog->findChild<QCheckBox*>("checkBoxMontion_2")->setChecked(true);
                dialog->findChild<QCheckBox*>("checkBoxAlarm_2")->setChecked(true);
                // OK is clicked inside the callback because the dialog has to be closed before the
                // click that opened it can return.
                QTest::mouseClick(dialog->findChild<QWidget*>("toolButtonOK"), Qt::LeftButton);
            });
            // The buttons follow the day index, so [2] opens the dialog for Days[2].
            QTest::mouseClick(tab.periodButtons()[2], Qt::LeftButton);
            // 01:30:15 is 3600 + 1800 + 15 = 5415 seconds.
            QCOMPARE(tab.editPlan().Days[2].Periods[1].StartTime, 5415);
            // Motion and alarm ticked together give type 3, as the type combines bits. The bar
            // already has the edit before Save is pressed.
            QCOMPARE(tab.dayWidgets()[2]->plan().Days[2].Periods[1].RecordType, 3);
            tab.onBtnSave();
            QCOMPARE(pagetest::toasts().last(), QStringLiteral("Save Success"));
            edited = tab.editPlan();
        }
        const QList<QVariantList> days =
            rows(QStringLiteral("select WeekDay,RecordType_1,StartTime_1,EndTime_1 from Time "
                                "where DeviceID=%1 and Channel=1 order by WeekDay")
                     .arg(lobby));
        // One row per day of the week, so the indices below equal the WeekDay values.
        QCOMPARE(days.size(), 7);
        // The column suffix counts from 0 like the array, so RecordType_1 is Periods[1], the
        // period edited above. The end 02:00 is 7200.
        QCOMPARE(days[2], QVariantList({2, 3, 5415, 7200}));
        // The next day was not edited: its second period still has the default of type 0 over the
        // whole day.
        QCOMPARE(days[3], QVariantList({3, 0, 0, 86399}));

        // Shown again by a new tab, read from the file.
        CRecordPlanTimeSetWidget again;
        again.show();
        // Comparing the raw bytes of Days covers every period of all seven days at once, not just
        // the edited one.
        QCOMPARE(std::memcmp(&again.dayWidgets()[2]->plan().Days, &edited.Days, sizeof edited.Days), 0);
    }

    void theDiskTabListsVolumesAndStoresItsSettings()
    {
        // The scripted volumes stand in for the machine's drives, so sizes and order are known;
        // rows come in the order the volumes are added.
        ScriptedVolumes volumes;
        const QString a = volumes.addWritable("A", 200 * kGiB, 50 * kGiB);
        const QString b = volumes.addWritable("B", 100 * kGiB, 10 * kGiB);
        const QString tiny = volumes.addWritable("tiny", kGiB / 2, kGiB / 4);
        volumes.addUnwritable("RO");
        volumes.addMount("/");
        // The second path is stored in upper case on purpose: matching is case-sensitive, so B
        // must come up unticked below.
        setDiskNo(a + "," + b.toUpper());
        CRecordPlanDiskSetWidget tab;
        tab.show();
        QStandardItemModel* model = tab.model();
        // Whether "/" can be written to depends on the account running the test, so the expected
        // rows are worked out from the same probe.
        const bool systemListed = recordvolumes::probeWritable("/");
        // A, B, tiny and the data volume make 4, and "/" makes 5 when listed. The unwritable
        // volume never gets a row.
        QCOMPARE(model->rowCount(), systemListed ? 5 : 4);
        QCOMPARE(cellText(model, 0, 1), a);
        // Sizes are in whole GiB: 200 in total, 200 - 50 = 150 used and 50 free.
        QCOMPARE(QStringList({cellText(model, 0, 2), cellText(model, 0, 3), cellText(model, 0, 4),
                              cellText(model, 0, 5)}),
                 QStringList({"200", "150", "50", "25"}));
        QCOMPARE(model->item(0, 0)->checkState(), Qt::Checked);
        QCOMPARE(model->item(1, 0)->checkState(), Qt::Unchecked); // stored in upper case
        QCOMPARE(cellText(model, 2, 1), tiny);
        // With less than 1 GiB in total, the whole-GiB size is 0; the column must still come out
        // as 0.
        QCOMPARE(cellText(model, 2, 5), QStringLiteral("0"));
        if (systemListed) {
            QCOMPARE(cellText(model, 3, 1), QStringLiteral("/"));
            // The system volume is listed but disabled, so the user cannot tick it.
            QVERIFY(!model->item(3, 0)->isEnabled());
        }
        QCOMPARE(cellText(model, model->rowCount() - 1, 1), ScriptedVolumes::dataVolume());

        // 100 exceeds the 50 and 10 GiB free on the two ticked disks, which is what brings up the
        // message below.
        tab.reserveEdit()->setText("100");
        tab.packageEdit()->setText("30");
        tab.alarmTimeEdit()->setText("15");
        tab.overwriteBox()->setChecked(false);
        model->item(1, 0)->setCheckState(Qt::Checked);
        tab.onBtnSave();
        // The text reads like a question, but it is only a toast: the values are stored without
        // waiting for an answer.
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral("The space is more than every disk space!Sure to Save?"));
        QCOMPARE(getDiskReserveSpace(), 100);
        QCOMPARE(getFilePacketTime(), 30);
        QCOMPARE(getAlarmRecordDelayTime(), 15);
        QCOMPARE(getOverWrite(), false);
        // The ticked rows are joined with commas in table order. B is now stored as it is spelled
        // in the table, replacing the upper-case entry.
        QCOMPARE(getDiskNo(), a + "," + b);
    }

    // At the tab's own size, a volume's path longer than its column shows from its start and
    // whole in the cell's tip, every title is whole and the list does not scroll sideways.
    void theDiskTabShowsLongPathsFromTheirStartAndWholeInTheirTips()
    {
        installSkin(); // as the program runs: the skin's fonts and paddings
        // A failed check returns from the function at once, so the style sheet is reset by a
        // guard; otherwise the skin would carry over into later tests.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        ScriptedVolumes volumes;
        const QString deep =
            volumes.addWritable(QStringLiteral("recordings-of-the-north-loading-dock-and-the-yard-cameras"),
                                2000 * kGiB, 1500 * kGiB);
        const QString plainVolume = volumes.addWritable(QStringLiteral("B"), 100 * kGiB, 10 * kGiB);
        CRecordPlanDiskSetWidget tab;
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QCOMPARE(tab.size(), QSize(861, 562));
        auto* table = tab.findChild<QTableView*>(QStringLiteral("tableViewDisk"));
        QVERIFY(table);
        QHeaderView* header = table->horizontalHeader();
        // The columns may still be settling after the window is exposed, so the width is polled
        // for up to 3 seconds. The message gives both widths if they never fit.
        QVERIFY2(pagetest::waitUntil([&] { return header->length() <= table->viewport()->width(); }, 3000),
                 qPrintable(QStringLiteral("columns of %1 px in %2")
                                .arg(header->length())
                                .arg(table->viewport()->width())));
        // Starts at 1, leaving out the check box column.
        for (int c = 1; c < tab.model()->columnCount(); ++c)
            QVERIFY2(table->columnWidth(c) >= kit::ColumnFit::titleWidth(table, c),
                     qPrintable(QStringLiteral("the title of column %1").arg(c)));

        const int deepRow = 0;
        QCOMPARE(cellText(tab.model(), deepRow, 1), deep);
        QCOMPARE(cellText(tab.model(), 1, 1), plainVolume);
        // The long path does not fit the tab: its cell is cut at its end, and its tip holds it.
        QVERIFY(table->columnWidth(1) < table->fontMetrics().horizontalAdvance(deep));
        // Eliding on the right keeps the start of the path visible.
        QCOMPARE(table->textElideMode(), Qt::ElideRight);
        for (int row = 0; row < tab.model()->rowCount(); ++row)
            QCOMPARE(tab.model()->item(row, 1)->toolTip(), cellText(tab.model(), row, 1));
        // An empty list means no fault. The entries are joined, so a failure names all of them at
        // once.
        const QStringList faults = screencheck::screenFaults(&tab);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The tab's numbers are bounded as they are typed and at OK: the user's config.ini never gets
    // one outside its field's bounds, typed or stored so before.
    void theDiskTabsNumbersAreBoundedAsTypedAndStored()
    {
        ScriptedVolumes volumes;
        volumes.addWritable("A", 200 * kGiB, 50 * kGiB);
        // One entry per field ties its edit box to the getter and setter of its setting, so the
        // loops below treat the three alike. Inside this test the name hides the rows() helper.
        const struct
        {
            const char* field;
            int (*get)();
            void (*set)(int);
            int storedBefore;
            const char* shownBefore; // what the stored value shows as
            const char* keys;        // typed over the whole field
            const char* typed;       // what the field holds after the keys
        } rows[] = {
            {"lineEditDiskReserveSpace", getDiskReserveSpace, setDiskReserveSpace, 99999, "5000", "99999",
             "999"},
            {"lineEditPackageTime", getFilePacketTime, setFilePacketTime, 999, "120", "999", "99"},
            {"lineEditAlarmRecordTime", getAlarmRecordDelayTime, setAlarmRecordDelayTime, -5, "0", "9999",
             "99"},
        };
        // The out-of-range values are written before the tab exists, so it has to cope with them
        // while loading.
        for (const auto& row : rows)
            row.set(row.storedBefore);
        CRecordPlanDiskSetWidget tab;
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        auto* ok = tab.findChild<QToolButton*>(QStringLiteral("toolButtonOK"));
        QVERIFY(ok);
        for (const auto& row : rows) {
            const QString shown = tab.findChild<QLineEdit*>(row.field)->text();
            QVERIFY2(shown == QLatin1String(row.shownBefore),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.field), shown)));
        }
        QTest::mouseClick(ok, Qt::LeftButton);
        // OK without any typing writes the shown values back, so the bad settings are replaced:
        // 99999 by 5000, 999 by 120 and -5 by 0.
        QCOMPARE(QList<int>({getDiskReserveSpace(), getFilePacketTime(), getAlarmRecordDelayTime()}),
                 QList<int>({5000, 120, 0}));

        for (const auto& row : rows) {
            QLineEdit* edit = tab.findChild<QLineEdit*>(row.field);
            edit->setFocus();
            // Ctrl+A selects the old number, so the first key replaces it and does not append to
            // it.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            // Keys arrive one by one and a digit that would pass the upper bound is dropped. For
            // the reserve, 999 stands and a fourth 9 would make 9999, above 5000; for the package
            // time 99 stands, as 999 is above 120.
            QTest::keyClicks(edit, QString::fromLatin1(row.keys));
            QVERIFY2(edit->text() == QLatin1String(row.typed),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.field), edit->text())));
        }
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(QList<int>({getDiskReserveSpace(), getFilePacketTime(), getAlarmRecordDelayTime()}),
                 QList<int>({999, 99, 99}));

        // Below the bottom, which keys pass on the way to a number: refused with the range, nothing stored.
        QLineEdit* packet = tab.packageEdit();
        packet->setFocus();
        QTest::keyClick(packet, Qt::Key_A, Qt::ControlModifier);
        // 3 is below the minimum of 5 but has to be typeable, since it may become 30. Only OK can
        // judge it.
        QTest::keyClicks(packet, QStringLiteral("3"));
        // Cleared so that the full list can be compared: the refusal must be the one and only
        // message.
        pagetest::toasts().clear();
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral("File Packet Time must be a number from 5 to 120")});
        // Still the 99 from the previous OK.
        QCOMPARE(getFilePacketTime(), 99);
    }
};

PAGE_TEST(TestRecordPlanWorld);
#include "test_record_plan_world.moc"
