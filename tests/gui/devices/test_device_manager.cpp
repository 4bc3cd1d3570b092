// The device manager page on the demo world: the LAN search, adding and removing devices, the
// in-table rename, the automatic IP correction switch and an address change of a found device.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SearchDeviceThread.h"
#include "gui/app/Skin.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UserFolder.h"
#include "gui/devices/CAddGroupDlg.h"
#include "gui/devices/CDeviceEditDlg.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/devices/CModifyIPWidget.h"
#include "gui/devices/DeviceDelegates.h"
#include "gui/widgets/CLoadingTableView.h"
#include "gui/widgets/ColumnFit.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/devices/DevicesTest.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/TypeText.h"
#include "tools/screens/ScreenCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

using namespace devicestest;

namespace {

// The lookup goes by the bare address kept under the Address role and gives -1 when no result has
// it. Adding a device takes its result out of the list, which moves the rows below it, so the
// tests look a row up again after each such step rather than keep the number.
int lanRowOf(const QString& address)
{
    return rowWith(lanModel(), ModelRole::Address, address);
}

// The check box sits on the item of column 0. The row has to exist, as the item is used at once; a
// -1 from a failed lookup must not get this far.
void check(QStandardItemModel* model, int row, bool on)
{
    model->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Names and addresses of the user's devices.db.
QStringList storedDevices()
{
    QStringList rows;
    {
        // The connection has a name of its own, so it does not replace the default one. The inner
        // braces matter: the database object and the query must be gone before removeDatabase, or
        // Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("devicestest"));
        db.setDatabaseName(loggedInUserFolder() + QStringLiteral("/devices.db"));
        if (db.open()) {
            // If the file could not be opened this is skipped and the list stays empty, which the
            // tests that look for a device then report as a failure.
            QSqlQuery query(QStringLiteral("select Name,Address from Devices"), db);
            while (query.next())
                rows << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("devicestest"));
    return rows;
}

// Opens the name editor of the device list's row, types the text over the name it shows and
// presses Enter.
void renameInTable(CDeviceManagerWidget& page, int row, const QString& text)
{
    // Column 1 shows the name. Calling edit on the view opens the editor without the double click
    // a user needs.
    const QModelIndex index = deviceModel()->index(row, 1);
    page.addedTable()->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(page.addedTable()->indexWidget(index));
    if (!editor) {
        // When the view does not give the editor by its index, it is found among the line edits in
        // the viewport by its placeholder text, which holds the row number: "3" for row 3.
        for (auto* edit : page.addedTable()->viewport()->findChildren<QLineEdit*>()) {
            if (edit->placeholderText() == QString::number(row))
                editor = edit;
        }
    }
    // A failed check in a helper leaves the helper but not the test that called it. The failure is
    // recorded, and the caller goes on to its next check.
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    editor->selectAll();
    // Typing replaces the selected name, but an empty text has no key to do so; Delete clears the
    // selection instead.
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        pelko::test::typeText(editor, text);
    // The guarded pointer turns null when the editor is deleted, so the wait below can accept
    // either a deleted or a hidden editor without touching freed memory.
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes the editor from the event loop.
    QVERIFY(pagetest::waitUntil([&] { return open.isNull() || !open->isVisible(); }));
}

} // namespace

// Qt Test runs the slots in the order they are declared: initTestCase once, then init before each
// test. The tests share the library and its models, so those that add or rename a device put
// things back at their end. The order counts too: the first test expects the IP switch to be
// absent from the settings, and a later one writes it.
class TestDeviceManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useShortSearch(); }
    void init() { pagetest::reset(); }

    // The page is shown first because isVisible is false for children of a window that is not
    // shown; without that the checks for hidden buttons would prove nothing.
    void theForm()
    {
        CDeviceManagerWidget page;
        page.show();
        QVERIFY(!page.ipv6SearchButton()->isVisible());
        QVERIFY(!page.showAddedBox()->isVisible());
        QVERIFY(page.addGroupButton()->isVisible());
        for (QPushButton* b : {page.searchButton(), page.addButton(), page.removeButton(),
                               page.manualAddButton(), page.addGroupButton(), page.ipv6SearchButton()})
            QCOMPARE(b->objectName(), QStringLiteral("CommonToolButton"));
        QCOMPARE(page.searchButton()->text(), QStringLiteral("IPV4 Search"));
        QCOMPARE(page.searchTable()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(page.addedTable()->editTriggers(), QAbstractItemView::DoubleClicked);
        // The frozen part of the search list is hidden until a search has run; the next test
        // checks that it is visible afterwards. The list of added devices shows its own from the
        // start.
        QVERIFY(!page.searchFrozenView()->isVisible());
        QVERIFY(page.addedFrozenView()->isVisible());
        // One edit button per device present at construction, 20 pixels.
        QCOMPARE(page.editButtons()->buttons().size(), deviceModel()->rowCount());
        // The button group uses the device ID as the button ID, narrowed to int. Asking for a
        // device without a button gives null, which the tests below use to see that a button is
        // gone.
        auto* edit = qobject_cast<QToolButton*>(page.editButtons()->button(int(pagetest::device("Lobby"))));
        QVERIFY(edit);
        QCOMPARE(edit->size(), QSize(20, 20));
        QCOMPARE(edit->icon().name(), QStringLiteral("/icons/edit.png"));
        QCOMPARE(edit->toolTip(), QStringLiteral("Edit"));
        QVERIFY(page.findChildren<QToolButton*>(QStringLiteral("CloudButton")).isEmpty());
        // Building the page wrote no setting.
        QVERIFY(!QSettings(userConfigPath(), QSettings::IniFormat)
                     .contains(QStringLiteral("System/automodifyip")));
    }

    void aSearchDisablesItsControlsUntilAllResultsAreListed()
    {
        CDeviceManagerWidget page;
        page.show();
        // Whenever a result arrives the button and the table are off.
        QList<bool> enabledAtResult;
        // The model emits rowsInserted during the insertion itself, so the lambda samples the
        // controls at the moment a result arrives. It records true if either the button or the
        // table is enabled, so one true entry is enough to fail the test.
        auto watch = connect(lanModel(), &QStandardItemModel::rowsInserted, &page, [&] {
            enabledAtResult << (page.searchButton()->isEnabled() || page.searchTable()->isEnabled());
        });
        QVERIFY(searchOnce(page));
        disconnect(watch);
        // Without this check a search that listed nothing would pass, since an empty list contains
        // no true either.
        QVERIFY(!enabledAtResult.isEmpty());
        QVERIFY(!enabledAtResult.contains(true));
        QVERIFY(page.searchTable()->isEnabled());
        QVERIFY(page.searchFrozenView()->isVisible());
        // The world's devices that are not added yet, the added ones left out.
        QVERIFY(lanRowOf(QStringLiteral("127.0.0.13")) >= 0);
        QCOMPARE(lanRowOf(QStringLiteral("127.0.0.11")), -1);
        // Column 3 shows address and port together, while the Address role used for the lookup
        // holds the address alone.
        QCOMPARE(lanModel()->item(lanRowOf(QStringLiteral("127.0.0.13")), 3)->text(),
                 QStringLiteral("127.0.0.13:34567"));
    }

    void anIpv6SearchListsTheIpv6Device()
    {
        CDeviceManagerWidget page;
        // The spy has to exist before the search starts, or the end signal could be missed.
        pagetest::GuiThreadSpy ended(CGlobalLogic::instance(), &CGlobalLogic::searchDeviceEnded);
        page.onIPV6Search();
        // The end of the search and the page enabling its button again are two events, so the wait
        // asks for both before the results are read.
        QVERIFY(pagetest::waitUntil([&] { return ended.count() == 1 && page.searchButton()->isEnabled(); }));
        QVERIFY(lanRowOf(QStringLiteral("::1")) >= 0);
        // The include-added flag is the thread's, read at the next search.
        auto* thread = static_cast<CSearchDeviceThread*>(CFuncWidgetManager::instance()->searchThread());
        // 2 and 0 are the values of Qt::Checked and Qt::Unchecked. The flag is left off at the
        // end, so that later searches again leave out the devices already added.
        page.onEnableSearchShowAddedDevices(2);
        QVERIFY(thread->includeAdded());
        page.onEnableSearchShowAddedDevices(0);
        QVERIFY(!thread->includeAdded());
    }

    void addingCheckedResultsKeepsTheRefusedOne()
    {
        CDeviceManagerWidget page;
        page.show();
        QVERIFY(searchOnce(page));
        const int yard = lanRowOf(QStringLiteral("127.0.0.13"));
        const int warehouse = lanRowOf(QStringLiteral("127.0.0.14"));
        QVERIFY(yard >= 0 && warehouse >= 0);
        // Passing 0, the unchecked state, clears the check marks first, so the two set below are
        // the only ones that Add acts on.
        page.onSelectAllSearchDevices(0);
        check(lanModel(), yard, true);
        check(lanModel(), warehouse, true);
        // The first is added by hand meanwhile.
        CGlobalLogic* logic = CGlobalLogic::instance();
        // addDevice returns the new device's ID, which is positive, or a code of zero or less on
        // refusal. Adding this address behind the page's back makes the library refuse the same
        // address when the page tries it, while the other checked result can still be added.
        const long byHand =
            logic->addDevice(0, 0, QStringLiteral("127.0.0.13"), 34567, QString(), QStringLiteral("admin"),
                             QStringLiteral("yard1234"), QStringLiteral("Yard by hand"), 0);
        QVERIFY(byHand > 0);
        const QStandardItem* first = lanModel()->item(yard, 0);
        // The key is read from the result so that the second try below can pass it along with the
        // same address and port.
        const QString key = first->data(ModelRole::Name).toString();
        QTest::mouseClick(page.addButton(), Qt::LeftButton);
        // One message for two checked results: the refused device is told, the added one is not.
        QCOMPARE(pagetest::toasts().all().size(), 1);
        // The toast is the library's text of its refusal, which a second try gets again.
        const int code =
            logic->addDevice(0, -1, QStringLiteral("127.0.0.13"), 34567, key, QStringLiteral("admin"),
                             QString(), QStringLiteral("127.0.0.13"), 0);
        QVERIFY(code <= 0);
        QCOMPARE(pagetest::toasts().last(), CGlobalLogic::errorString(code));
        // The row is looked up afresh, because the added result has left the list and the number
        // in yard may no longer fit.
        QVERIFY(lanRowOf(QStringLiteral("127.0.0.13")) >= 0);
        QCOMPARE(lanModel()->item(lanRowOf(QStringLiteral("127.0.0.13")), 0)->checkState(), Qt::Checked);
        QCOMPARE(lanRowOf(QStringLiteral("127.0.0.14")), -1);
        // A result added from the search takes its address as its name, so the new row is found by
        // a name of 127.0.0.14. The filter on the stored rows below ends in a bar for the same
        // reason: it matches the end of the name, not the address.
        const int added = rowWith(deviceModel(), ModelRole::DeviceName, QStringLiteral("127.0.0.14"));
        QVERIFY(added >= 0);
        const long id = long(deviceModel()->item(added, 0)->data(ModelRole::Id).toLongLong());
        QVERIFY(page.editButtons()->button(int(id)));
        QVERIFY(page.addedTable()->indexWidget(deviceModel()->index(added, 6)));
        QVERIFY2(storedDevices().filter(QStringLiteral("127.0.0.14|")).size() == 1,
                 qPrintable(storedDevices().join(',')));
        // Both devices are removed again, so that later tests find the two addresses free.
        logic->removeDevice(id);
        logic->removeDevice(byHand);
    }

    void addAndRemoveWithNothingChecked()
    {
        CDeviceManagerWidget page;
        page.onSelectAllSearchDevices(0);
        page.onSelectAllExistDevices(0);
        QTest::mouseClick(page.addButton(), Qt::LeftButton);
        QTest::mouseClick(page.removeButton(), Qt::LeftButton);
        // The whole list is compared, which checks the order of the two messages and also that no
        // third one came.
        QCOMPARE(pagetest::toasts().all(),
                 (QStringList{QStringLiteral("Please select one item in the left!"),
                              QStringLiteral("Please select one item in the right!")}));
    }

    void removingACheckedDeviceTakesItsRowAndButton()
    {
        CDeviceManagerWidget page;
        CGlobalLogic* logic = CGlobalLogic::instance();
        // The device is added while the page is open, so its row and button come from the page
        // following the change and not from its construction. That path makes a button of 22
        // pixels, against 20 for devices present at the start.
        const long id = logic->addDevice(0, 0, QStringLiteral("127.0.0.94"), 34567, QString(),
                                         QStringLiteral("admin"), QString(), QStringLiteral("Going"), 0);
        QVERIFY(id > 0);
        const int row = rowWith(deviceModel(), ModelRole::Id, qlonglong(id));
        QVERIFY(row >= 0);
        auto* button = qobject_cast<QToolButton*>(page.editButtons()->button(int(id)));
        QVERIFY(button);
        QCOMPARE(button->size(), QSize(22, 22));
        // The pointer is guarded because the cell's widget is to be deleted during the test; it
        // turns null once that has happened.
        QPointer<QWidget> cell = page.addedTable()->indexWidget(deviceModel()->index(row, 6));
        QVERIFY(cell);
        const int before = deviceModel()->rowCount();
        page.onSelectAllExistDevices(0);
        check(deviceModel(), row, true);
        QTest::mouseClick(page.removeButton(), Qt::LeftButton);
        QVERIFY(pagetest::toasts().all().isEmpty());
        QCOMPARE(deviceModel()->rowCount(), before - 1);
        QCOMPARE(rowWith(deviceModel(), ModelRole::Id, qlonglong(id)), -1);
        // The button leaves the group at once, whereas the widget in the cell lives on until its
        // deferred deletion is delivered, so the two are checked separately.
        QVERIFY(!page.editButtons()->button(int(id)));
        // The view hands the row's widget to the event loop for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(cell.isNull());
        // For a device that is gone the stored name comes back empty, so this checks that the
        // removal reached the library and not just the table.
        QVERIFY(storedName(id).isEmpty());
    }

    void renamingInTheTable()
    {
        CDeviceManagerWidget page;
        page.show();
        const long lobby = pagetest::device("Lobby");
        const int row = rowWith(deviceModel(), ModelRole::Id, qlonglong(lobby));
        QVERIFY(row >= 0);
        // The name is kept in three places: the text of column 1, the DeviceName role on column 0
        // and the library's record. A refused name must leave all three as they were, because
        // other code may read any one of them.
        const struct
        {
            QString typed;
            QString toast;
        } refused[] = {{QStringLiteral("Lob*by"), QStringLiteral("Device name can't contains ?\\/*\"<>|'")}};
        for (const auto& r : refused) {
            pagetest::toasts().clear();
            renameInTable(page, row, r.typed);
            QCOMPARE(pagetest::toasts().all(), QStringList{r.toast});
            QCOMPARE(deviceModel()->item(row, 1)->text(), QStringLiteral("Lobby"));
            QCOMPARE(deviceModel()->item(row, 0)->data(ModelRole::DeviceName).toString(),
                     QStringLiteral("Lobby"));
            QCOMPARE(storedName(lobby), QStringLiteral("Lobby"));
        }
        // The same name calls nothing; the next, good name reaches the library, and its event is the
        // only one of the device since.
        pagetest::toasts().clear();
        // The spy starts after the refused name and before the unchanged one, so it covers exactly
        // the next two edits.
        pagetest::GuiThreadSpy updated(CGlobalLogic::instance(), &CGlobalLogic::updateDeviceInfo);
        renameInTable(page, row, QStringLiteral("Lobby"));
        renameInTable(page, row, QStringLiteral("Lobby north"));
        QCOMPARE(storedName(lobby), QStringLiteral("Lobby north"));
        QVERIFY(pagetest::waitUntil([&] { return updated.count() >= 1; }));
        // An event for this device that still carried "Lobby" would mean that the unchanged name
        // had been sent to the library too. Events of other devices may come in between and are
        // passed over. The name is a character array, and QByteArray takes it up to its
        // terminating zero.
        for (const QVariantList& args : updated) {
            const auto device = args.at(0).value<Pelko_DeviceInfo>();
            if (device.ID == lobby)
                QCOMPARE(QByteArray(device.Name), QByteArray("Lobby north"));
        }
        QVERIFY(pagetest::toasts().all().isEmpty());
        renameInTable(page, row, QStringLiteral("Lobby"));
        QCOMPARE(storedName(lobby), QStringLiteral("Lobby"));

        // A name past the record's 63 bytes stops at the last character that fits, and says so; 40
        // plain letters fit whole.
        const struct
        {
            QString typed;
            QString stored;
            bool told;
        } longNames[] = {{QString(22, QChar(0x4e2d)), QString(21, QChar(0x4e2d)), true},
                         {QString(40, QChar(0xfc)), QString(31, QChar(0xfc)), true},
                         {QString(40, QLatin1Char('k')), QString(40, QLatin1Char('k')), false}};
        // The limit counts UTF-8 bytes, not characters. U+4E2D takes 3 bytes: 22 of them need 66,
        // and 21 fill the 63 exactly. U+00FC takes 2: 40 need 80, 31 give 62, and a 32nd would
        // make 64, so one byte stays unused rather than a character being split. The 40 letters k
        // need 40 bytes and bring no message.
        for (const auto& n : longNames) {
            pagetest::toasts().clear();
            renameInTable(page, row, n.typed);
            // One toast for each key the field stopped.
            QStringList told = pagetest::toasts().all();
            // With 40 characters of 2 bytes and room for 31, the last 9 are stopped, each with the
            // same message. Folding the equal ones leaves one to compare, and a message with a
            // different text would still show.
            told.removeDuplicates();
            QCOMPARE(told, n.told
                               ? QStringList{QStringLiteral("Device name Maximum character limit is 63 "
                                                            "bytes (a character outside ASCII takes 2 to 4)")}
                               : QStringList{});
            QCOMPARE(storedName(lobby), n.stored);
            QCOMPARE(deviceModel()->item(row, 1)->text(), n.stored);
        }
        renameInTable(page, row, QStringLiteral("Lobby"));
        QCOMPARE(storedName(lobby), QStringLiteral("Lobby"));
    }

    void theAutomaticIpSwitchIsStoredPerUser()
    {
        // The path is checked first, so that the reads below are known to concern the
        // administrator's own settings and not a shared file.
        const QString path = userConfigPath();
        QVERIFY(path.contains(QStringLiteral("/data/users/admin/")));
        {
            // The braces end the first page before the second is built, so the second can know the
            // switch's state only from the stored setting.
            CDeviceManagerWidget page;
            QVERIFY(!page.autoModifyIpBox()->isChecked());
            page.autoModifyIpBox()->setChecked(true);
            QCOMPARE(
                QSettings(path, QSettings::IniFormat).value(QStringLiteral("System/automodifyip")).toBool(),
                true);
        }
        CDeviceManagerWidget again;
        QVERIFY(again.autoModifyIpBox()->isChecked());
        // The switch goes back to off, the state in which the test found it.
        again.autoModifyIpBox()->setChecked(false);
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("System/automodifyip")).toBool(),
                 false);
    }

    void anAddressChangeOfAFoundDevice()
    {
        CDeviceManagerWidget page;
        page.show();
        QVERIFY(searchOnce(page));
        const int row = lanRowOf(QStringLiteral("127.0.0.13"));
        QVERIFY(row >= 0);
        // The delegate is driven by hand in the order a view would use: create the editor for the
        // cell, fill it from the index, then let the user act. Column 3 is the cell with address
        // and port.
        const QModelIndex where = lanModel()->index(row, 3);
        CItemModifyIPDelegate* delegate = page.modifyIpDelegate();
        QStyleOptionViewItem option;
        option.rect = page.searchTable()->visualRect(where);
        auto* editor = qobject_cast<CModifyIPWidget*>(
            delegate->createEditor(page.searchTable()->viewport(), option, where));
        QVERIFY(editor);
        // The editor is a child of the page, although the viewport was passed as the parent.
        QCOMPARE(editor->parentWidget(), &page);
        delegate->setEditorData(editor, where);
        QCOMPARE(editor->key(), QStringLiteral("YardCamera_00:12:31:a0:00:03"));
        editor->setIP(QStringLiteral("127.0.0.113"));
        editor->passwordEdit()->setText(QStringLiteral("yard1234"));
        // The OK button applies the change by itself; setModelData is not called here. The new
        // address must then appear in three places of the row: with the port in column 3, alone in
        // column 1, and under the Address role that the lookups use.
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Success!")});
        QCOMPARE(lanModel()->item(row, 3)->text(), QStringLiteral("127.0.0.113:34567"));
        QCOMPARE(lanModel()->item(row, 1)->text(), QStringLiteral("127.0.0.113"));
        QCOMPARE(lanModel()->item(row, 0)->data(ModelRole::Address).toString(),
                 QStringLiteral("127.0.0.113"));
        // No view opened this editor, so the test has to delete it. That happens before the next
        // search, which lists the results anew.
        delete editor;
        // The row's texts alone could have been changed by the page. A second search shows that
        // the device itself now answers at the new address and no longer at the old one.
        QVERIFY(searchOnce(page));
        QVERIFY(lanRowOf(QStringLiteral("127.0.0.113")) >= 0);
        QCOMPARE(lanRowOf(QStringLiteral("127.0.0.13")), -1);
    }

    void bothListsShowEveryColumnWithoutScrolling_data()
    {
        // The test below runs once for each row added here and fetches the value by this column
        // name, so the two spellings must match.
        QTest::addColumn<QSize>("size");
        QTest::newRow("the page of the window at its default size") << QSize(1062, 560);
        QTest::newRow("the page of the window maximised at 1920 x 1080") << QSize(1904, 960);
    }
    // After a search, with a device of a long name and a long cloud ID added: both lists show
    // every column with its title whole and no sideways scrolling; a cell narrower than its text
    // keeps the text whole in its tip; where the texts leave room, it is shared out.
    void bothListsShowEveryColumnWithoutScrolling()
    {
        QFETCH(QSize, size);
        installSkin(); // as the program runs: the skin's fonts and paddings
        // The style sheet belongs to the whole application. The guard clears it even when a check
        // leaves the test early, so that other tests keep measuring widgets without the skin.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        const QString longName = QStringLiteral("Gate Camera 1080p at the north loading dock entrance");
        // The device is added before the page is built, so its long texts and its button are there
        // from construction. The name has 52 bytes and so fits the limit of 63 uncut.
        const long added = CGlobalLogic::instance()->addDevice(
            0, 0, QStringLiteral("127.0.0.98"), 34567, QStringLiteral("5e1f0a10-0000-4000-8000-000000000005"),
            QStringLiteral("admin"), QString(), longName, 0);
        QVERIFY(added > 0);
        // Locals end in reverse order: the page goes first, then this guard removes the device,
        // then the style sheet is cleared. The device therefore stays in place for as long as the
        // page exists.
        const auto removed = qScopeGuard([added] { CGlobalLogic::instance()->removeDevice(added); });
        CDeviceManagerWidget page;
        page.resize(size);
        page.show();
        // The viewport widths read below mean something only once the window is really on screen
        // and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(searchOnce(page));

        for (QTableView* table : {static_cast<QTableView*>(page.searchTable()), page.addedTable()}) {
            QHeaderView* header = table->horizontalHeader();
            // A list scrolls sideways when its columns together are wider than its viewport. The
            // columns are fitted some time after the rows arrive, hence the wait of up to 3
            // seconds.
            QVERIFY2(
                pagetest::waitUntil([&] { return header->length() <= table->viewport()->width(); }, 3000),
                qPrintable(QStringLiteral("%1: columns of %2 px in %3")
                               .arg(table->objectName())
                               .arg(header->length())
                               .arg(table->viewport()->width())));
            for (int c = 0; c < table->model()->columnCount(); ++c) {
                if (!table->isColumnHidden(c))
                    QVERIFY2(
                        table->columnWidth(c) >= kit::ColumnFit::titleWidth(table, c),
                        qPrintable(
                            QStringLiteral("%1: the title of column %2").arg(table->objectName()).arg(c)));
            }
            // Room to spare: each column has a like share of it, once the fit has caught up with
            // the rows and buttons the search and the list still add.
            QList<int> extras;
            const auto evenShares = [&] {
                // The wait runs this lambda again and again, so the list is emptied on each try.
                // It is kept outside the lambda so that the failure message can print the values
                // of the last one.
                extras.clear();
                for (int c = 0; c < table->model()->columnCount(); ++c) {
                    // Columns of fixed width take no share of the spare room, and hidden ones have
                    // no width to compare, so both are left out.
                    if (!table->isColumnHidden(c) && header->sectionResizeMode(c) != QHeaderView::Fixed)
                        extras << table->columnWidth(c) - kit::ColumnFit::need(table, c);
                }
                // At least one column must have been counted, as both results are dereferenced. A
                // negative value means that a text does not fit, so there is no room to share and
                // the test accepts it. Otherwise the shares may differ by one pixel for the
                // remainder: 10 spare pixels over three columns give 4, 3 and 3, which passes,
                // while 5, 3 and 2 would not.
                const auto [least, most] = std::minmax_element(extras.begin(), extras.end());
                return *least < 0 || *most - *least <= 1;
            };
            if (!pagetest::waitUntil(evenShares, 3000)) {
                QStringList shares;
                for (int extra : extras)
                    shares << QString::number(extra);
                QFAIL(qPrintable(QStringLiteral("%1: room left in each column: %2")
                                     .arg(table->objectName(), shares.join(QStringLiteral(", ")))));
            }
        }
        // The screen check looks at the whole page; just the faults that name one of the device
        // tables count here.
        const QStringList faults = screencheck::screenFaults(&page).filter(QStringLiteral("DeviceTable"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // The long-named device's edit button lies in the list, and a press opens its dialog.
        auto* edit = qobject_cast<QToolButton*>(page.editButtons()->button(int(added)));
        QVERIFY(edit && edit->isVisible());
        // The button's rectangle is moved into the viewport's coordinates. It has to lie wholly
        // inside, so a button cut off at the edge or scrolled out of sight fails.
        QVERIFY(page.addedTable()->viewport()->rect().contains(
            QRect(edit->mapTo(page.addedTable()->viewport(), QPoint(0, 0)), edit->size())));
        int seenId = 0;
        // The answer is set up before the press, because the dialog opens and closes within it and
        // seenId is read right afterwards. Rejecting the dialog leaves the device unchanged.
        pagetest::answerNextDialog<CDeviceEditDlg>([&](CDeviceEditDlg* dialog) {
            seenId = dialog->deviceID();
            dialog->reject();
        });
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(seenId, int(added));
    }

    void theEditButtonOpensTheDeviceInTheDialog()
    {
        CDeviceManagerWidget page;
        const long gate = pagetest::device("Gate");
        QString seenName;
        // The start value 0 is neither the device's ID nor the -1 expected further down, so a
        // dialog that did not open would be noticed.
        int seenId = 0;
        pagetest::answerNextDialog<CDeviceEditDlg>([&](CDeviceEditDlg* dialog) {
            seenName = dialog->nameEdit()->text();
            seenId = dialog->deviceID();
            dialog->reject();
        });
        page.editButtons()->button(int(gate))->click();
        QCOMPARE(seenId, int(gate));
        QCOMPARE(seenName, QStringLiteral("Gate"));
        pagetest::answerNextDialog<CDeviceEditDlg>([&](CDeviceEditDlg* dialog) {
            seenId = dialog->deviceID();
            seenName = dialog->windowTitle();
            dialog->reject();
        });
        QTest::mouseClick(page.manualAddButton(), Qt::LeftButton);
        // The same dialog serves both uses: -1 in place of a device ID marks a device that is
        // still to be added.
        QCOMPARE(seenId, -1);
        QCOMPARE(seenName, QStringLiteral("Add Device"));
        // With no answer left waiting, both presses are known to have opened a dialog.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
    }
};
PAGE_TEST(TestDeviceManager);

namespace {

// The device rows (of any group) of a device tree model that stand for the device.
int deviceRowsIn(int type, long device)
{
    // The rows are counted rather than searched for, so a device listed twice gives 2 and is
    // noticed. The groups are the top level and devices their children. The node kind is tested
    // along with the ID, so that a child of another kind with the same number is not taken for the
    // device.
    int rows = 0;
    const QStandardItemModel* model = CModelManager::instance()->getModel(type);
    for (int g = 0; g < model->rowCount(); ++g) {
        const QStandardItem* group = model->item(g);
        for (int d = 0; d < group->rowCount(); ++d) {
            const QStandardItem* item = group->child(d);
            if (item->data(ModelRole::NodeKind).toInt() == 1 &&
                item->data(ModelRole::Id).toLongLong() == device)
                ++rows;
        }
    }
    return rows;
}

bool online(long device)
{
    // A device without a row in the tree counts as offline, just like one whose Online value is
    // zero or less.
    const QStandardItem* item = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, device);
    return item && item->data(ModelRole::Online).toInt() > 0;
}

// Opens the device in the dialog through its edit button, types the address and saves.
void editAddress(CDeviceManagerWidget& page, long device, const QString& address)
{
    QAbstractButton* edit = page.editButtons()->button(int(device));
    QVERIFY(edit);
    // This turns true only if the dialog opened and OK closed it. A refused save leaves the dialog
    // visible, and then the check after the press fails.
    bool saved = false;
    pagetest::answerNextDialog<CDeviceEditDlg>([&](CDeviceEditDlg* dialog) {
        dialog->addressEdit()->setText(address);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        saved = !dialog->isVisible();
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(saved);
    QCOMPARE(pagetest::pendingDialogHooks(), 0);
}

} // namespace

// Removes and adds the camera again: a session of its own.
class TestDeviceTreesAfterEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useShortSearch(); }
    void init() { pagetest::reset(); }

    // The gate removed, found again by the LAN search and added, then its address edited away and
    // back: every device tree shows it once (the live, e-map and tour trees show model 0, playback
    // search model 1, the TV wall's camera tree model 3, the alarm configuration model 4).
    void aDeviceAddedAgainAndEditedHasOneRowInEveryTree()
    {
        CDeviceManagerWidget page;
        page.show();
        const long gate = pagetest::device(QStringLiteral("Gate"));
        // The camera has to be logged in and listed first; otherwise the missing rows after its
        // removal would prove nothing.
        QVERIFY(online(gate));
        QCOMPARE(deviceRowsIn(MODEL_TVWALL_ANALOG_TREE, gate), 1);
        page.onSelectAllExistDevices(0);
        check(deviceModel(), rowWith(deviceModel(), ModelRole::Id, qlonglong(gate)), true);
        QTest::mouseClick(page.removeButton(), Qt::LeftButton);
        // The loop relies on the model types being consecutive numbers, and it takes in both ends.
        for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type)
            QCOMPARE(deviceRowsIn(type, gate), 0);

        QVERIFY(searchOnce(page));
        // The search leaves out devices that are already added, so this camera can be found only
        // because it was removed above.
        const int found = lanRowOf(QStringLiteral("127.0.0.12"));
        QVERIFY(found >= 0);
        page.onSelectAllSearchDevices(0);
        check(lanModel(), found, true);
        // Into the group it was in, chosen in the result's group cell.
        int groupColumn = 0;
        // The column is found by its title, so the test does not depend on its position. The walk
        // stops at that title alone, which means the model must have a column called "Group".
        while (lanModel()->headerData(groupColumn, Qt::Horizontal).toString() != QStringLiteral("Group"))
            ++groupColumn;
        const QModelIndex groupCell = lanModel()->index(found, groupColumn);
        QStyleOptionViewItem option;
        option.rect = page.searchTable()->visualRect(groupCell);
        // The test owns the editor, although the viewport is its parent. Being declared after the
        // page, it is destroyed before it; the other way round the page would delete it first and
        // the pointer would delete it a second time.
        std::unique_ptr<QWidget> editor(
            page.groupDelegate()->createEditor(page.searchTable()->viewport(), option, groupCell));
        auto* groups = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(groups);
        page.groupDelegate()->setEditorData(groups, groupCell);
        groups->setCurrentIndex(groups->findText(QStringLiteral("Site")));
        // findText gives -1 for a group that is not in the list, and setting that index clears the
        // choice, so a missing group is caught here.
        QVERIFY(groups->currentIndex() >= 0);
        // This writes the chosen group into the result's row. It has to come before Add is
        // pressed, so that the device is added with that choice.
        page.groupDelegate()->setModelData(groups, lanModel(), groupCell);
        QTest::mouseClick(page.addButton(), Qt::LeftButton);
        QVERIFY2(pagetest::toasts().all().isEmpty(), qPrintable(pagetest::toasts().all().join(',')));
        const int added = rowWith(deviceModel(), ModelRole::Address, QStringLiteral("127.0.0.12"));
        QVERIFY(added >= 0);
        // The ID is read from the new row, because adding the camera again need not give it the
        // number it had before.
        const long again = long(deviceModel()->item(added, 0)->data(ModelRole::Id).toLongLong());
        QVERIFY(pagetest::waitUntil([&] { return online(again); }, 15000));

        editAddress(page, again, QStringLiteral("127.0.0.112"));
        // The test waits for the logout before it sets the old address again. Otherwise the wait
        // for a login further down could be satisfied by the session that was still ending.
        QVERIFY(pagetest::waitUntil([&] { return !online(again); }, 15000));
        // Back at its address the device logs in again: the edit's record and the login's both
        // reach the trees.
        pagetest::GuiThreadSpy records(CGlobalLogic::instance(), &CGlobalLogic::updateDeviceInfo);
        // The rows are counted after both records have come in, so that a second row added by the
        // later of the two is not missed.
        editAddress(page, again, QStringLiteral("127.0.0.12"));
        QVERIFY(pagetest::waitUntil([&] { return online(again) && records.count() >= 2; }, 15000));
        const struct
        {
            int type;
            int rows;
        } expected[] = {{MODEL_DEVICE_TREE, 1},
                        {MODEL_CHECK_TREE, 1},
                        {MODEL_TVWALL_DIGITAL_TREE, 0},
                        {MODEL_TVWALL_ANALOG_TREE, 1},
                        {MODEL_ALARM_CONFIG_TREE, 1}};
        // The digital TV wall model is expected to hold no row for this camera, the other four one
        // each. A count of 2 would mean that the removal, the adding or an edit left a row behind
        // or added another.
        for (const auto& e : expected)
            QVERIFY2(
                deviceRowsIn(e.type, again) == e.rows,
                qPrintable(QStringLiteral("model %1: %2 rows").arg(e.type).arg(deviceRowsIn(e.type, again))));
    }
};
PAGE_TEST(TestDeviceTreesAfterEdits);

// The administrator's data folder turned read-only between two runs (a read-only bind mount over
// it): a session of its own, started again on that folder.
class TestDeviceManagerStoreFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<FaultyFolder> m_folder;

private slots:
    void initTestCase()
    {
        useShortSearch();
        // The fixture's session wrote the folder and ends with everything that follows the library.
        const QString folder = loggedInUserFolder();
        // The folder's path was read above, while a user was still logged in. The objects that
        // work on the library are released before the library itself.
        CFuncWidgetManager::releaseInstance();
        CModelManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        // The folder is made read-only between the two sessions: the old one has ended and the new
        // one has not begun, so the login below already runs on it.
        m_folder = std::make_unique<FaultyFolder>(folder, FaultyFolder::Kind::ReadOnly);
        QVERIFY(m_folder->failing());
        CGlobalLogic* logic = CGlobalLogic::instance();
        // The call is made just to create the model manager before the login; its result is not
        // needed.
        CModelManager::instance();
        CGlobalLogic::Hooks hooks = CGlobalLogic::programHooks();
        // The program's own hooks stay in use except for this one, which sends messages to the
        // tests' function. It is set before the login, so that messages from the login onwards
        // take this way too.
        hooks.postMessage = [](const QString& text) { postMessage(text); };
        logic->setHooks(hooks);
        QCOMPARE(logic->userLogin(QStringLiteral("admin"), QStringLiteral("page-test-7"), 0, nullptr), 1);
        // The folder still reads: the devices of the last run are there.
        QVERIFY(pagetest::waitUntil(
            [] { return !storedName(pagetest::device(QStringLiteral("Gate"))).isEmpty(); }));
        logic->loadDevices();
    }
    void init() { pagetest::reset(); }
    void cleanupTestCase() { m_folder.reset(); }

    // An edit the folder does not keep: the dialog stays open with what was typed, the message
    // names the change and why, and the device keeps its stored name everywhere.
    void anEditTheFolderDoesNotKeepLeavesTheDeviceAsItWas()
    {
        CDeviceManagerWidget page;
        page.show();
        const long gate = pagetest::device(QStringLiteral("Gate"));
        QAbstractButton* edit = page.editButtons()->button(int(gate));
        QVERIFY(edit);
        bool stayedOpen = false;
        pagetest::answerNextDialog<CDeviceEditDlg>([&](CDeviceEditDlg* dialog) {
            dialog->nameEdit()->setText(QStringLiteral("Gate renamed"));
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            // The dialog's state is read inside the answer and before reject, since after that it
            // would be closed in either case.
            stayedOpen = dialog->isVisible() && dialog->nameEdit()->text() == QStringLiteral("Gate renamed");
            dialog->reject();
        });
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        QVERIFY(stayedOpen);
        // The name is compared in the library, in the database file and in the table, because each
        // could have taken the new name while the others kept the old one.
        QCOMPARE(storedName(gate), QStringLiteral("Gate"));
        QVERIFY(storedDevices().contains(QStringLiteral("Gate|127.0.0.12")));
        const int row = rowWith(deviceModel(), ModelRole::Id, qlonglong(gate));
        QVERIFY(row >= 0);
        QCOMPARE(deviceModel()->item(row, 1)->text(), QStringLiteral("Gate"));
        // The message comes some time after the failed write. Once the first is there, flush
        // brings out what is still held back, so comparing the whole list would also show a second
        // message.
        QVERIFY(pagetest::waitUntil([] { return !pagetest::toasts().all().isEmpty(); }));
        CStoreNotice::flush();
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral("Not saved because %1: the changes to the device Gate.")
                                 .arg(m_folder->expectedReason())});
    }

    // A name typed in the device list that the folder does not keep: the message names the change
    // and why, and the row shows the stored name again.
    void aRenameInTheListTheFolderDoesNotKeepIsToldAndUndone()
    {
        CDeviceManagerWidget page;
        page.show();
        const long gate = pagetest::device(QStringLiteral("Gate"));
        const int row = rowWith(deviceModel(), ModelRole::Id, qlonglong(gate));
        QVERIFY(row >= 0);
        // 40 plain letters are well under the limit of 63 bytes, so it is the folder and not the
        // name field that refuses this name.
        renameInTable(page, row, QString(40, QLatin1Char('k')));
        QCOMPARE(storedName(gate), QStringLiteral("Gate"));
        QCOMPARE(deviceModel()->item(row, 1)->text(), QStringLiteral("Gate"));
        QCOMPARE(deviceModel()->item(row, 0)->data(ModelRole::DeviceName).toString(), QStringLiteral("Gate"));
        QVERIFY(pagetest::waitUntil([] { return !pagetest::toasts().all().isEmpty(); }));
        CStoreNotice::flush();
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral("Not saved because %1: the changes to the device Gate.")
                                 .arg(m_folder->expectedReason())});
    }

    // A group the folder does not keep: Save says so and why, and the dialog stays open with the
    // name for another try.
    void aGroupTheFolderDoesNotKeepIsToldAndTheDialogStays()
    {
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::groupAdded);
        CAddGroupDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("Yard"));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Yard"));
        // Nothing may announce a group that was not stored, or the lists that follow this signal
        // would show it.
        QCOMPARE(added.count(), 0);
        QVERIFY(pagetest::waitUntil([] { return !pagetest::toasts().all().isEmpty(); }));
        CStoreNotice::flush();
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral("Not saved because %1: the group Yard (not added).")
                                 .arg(m_folder->expectedReason())});
    }

    // Checked results the folder does not keep stay checked among the found ones, none shows as
    // added, and one message names them and why; once the folder takes writes, Add adds them.
    void devicesTheFolderDoesNotKeepStayFoundAndAreNamed()
    {
        CDeviceManagerWidget page;
        page.show();
        QVERIFY(searchOnce(page));
        const QStringList addresses{QStringLiteral("127.0.0.13"), QStringLiteral("127.0.0.14")};
        page.onSelectAllSearchDevices(0);
        // The names are gathered in the order of the addresses, and the expected message joins
        // them in that same order.
        QStringList names;
        for (const QString& address : addresses) {
            const int row = lanRowOf(address);
            QVERIFY(row >= 0);
            check(lanModel(), row, true);
            names << lanModel()->item(row, 1)->text();
        }
        // The number of listed devices and the stored rows are noted before the attempt, so that
        // the checks after it can show that nothing changed.
        const int listed = deviceModel()->rowCount();
        const QStringList stored = storedDevices();

        QTest::mouseClick(page.addButton(), Qt::LeftButton);
        QCOMPARE(deviceModel()->rowCount(), listed);
        QCOMPARE(storedDevices(), stored);
        for (const QString& address : addresses) {
            QVERIFY(lanRowOf(address) >= 0);
            // The check marks matter for the second try: Add is pressed again below without
            // checking anything anew.
            QCOMPARE(lanModel()->item(lanRowOf(address), 0)->checkState(), Qt::Checked);
        }
        QVERIFY(pagetest::waitUntil([] { return !pagetest::toasts().all().isEmpty(); }));
        CStoreNotice::flush();
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral("Not saved because %1: the devices %2 (not added).")
                                 .arg(m_folder->expectedReason(), names.join(QStringLiteral(", ")))});

        m_folder->restore();
        // The message of the failed try is cleared, so that the check at the end sees only what
        // the second try brings.
        pagetest::toasts().clear();
        QTest::mouseClick(page.addButton(), Qt::LeftButton);
        for (const QString& address : addresses) {
            QCOMPARE(lanRowOf(address), -1);
            QVERIFY(rowWith(deviceModel(), ModelRole::Address, address) >= 0);
            // Exactly one stored row for each address shows that the failed try left no copy
            // behind. The leading bar ties the match to the address, since a device added from the
            // search may also have its address as its name.
            QCOMPARE(storedDevices().filter(QLatin1Char('|') + address).size(), 1);
        }
        QCOMPARE(deviceModel()->rowCount(), listed + 2);
        // A refusal still held back would come out here, so the empty list afterwards means that
        // the second try was refused nothing.
        CStoreNotice::flush();
        QVERIFY2(pagetest::toasts().all().isEmpty(), qPrintable(pagetest::toasts().all().join(',')));
    }
};
PAGE_TEST(TestDeviceManagerStoreFaults);

#include "test_device_manager.moc"
