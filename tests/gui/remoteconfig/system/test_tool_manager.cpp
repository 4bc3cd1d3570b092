// The tool manager on the real library: restore defaults, the device's users and groups with the
// add group and add user dialogs, and maintenance (automatic maintenance, upgrade, export and
// import), against a world of two devices:
//  - "Tool DVR" (127.0.0.41): users admin (no password), guard (group user) and default; groups
//    admin, user and g1; a right "Custom_Right" that no display text knows; a stored encode and
//    PTZ record; every reset category offered.
//  - "Tool Camera" (127.0.0.42): offers neither the encode nor the common category; an import
//    takes effect after a reboot.
#include "gui/app/BackgroundTask.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/system/COtherToolFunctionConfig.h"
#include "gui/remoteconfig/system/CResumeDefaultConfig.h"
#include "gui/remoteconfig/system/CToolManagerConfig.h"
#include "gui/remoteconfig/system/CUserManagerConfig.h"
#include "gui/widgets/CButtonPanel.h"
#include "gui/widgets/KitEnvironment.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <sys/stat.h>

using namespace configrecords;
using rctest::window;

using rctest::bindAndWait;

namespace {

// Upper limit in milliseconds for the waits below. A wait ends as soon as its condition holds, so
// a large value costs time only when something fails.
constexpr int kWait = 10000;
// One id serves three lookups: the window's page in tools(), the function to open in
// onFunctionSelected(), and the button in the panel's general group that localUpgrades() clicks.
// They have to agree.
constexpr int kToolManager = 31;

// "DVR" is the name main() gives the device in options.devices, not the name the device carries
// itself, which is "Tool DVR". The id returned here is the one the window, the pages and their
// signals work with.
long dvr()
{
    return pagetest::device("DVR");
}
long camera()
{
    return pagetest::device("Camera");
}
// The simulated world numbers its devices on its own. Calls on devsim::World take this number,
// while calls on the window and its pages take the id from dvr() or camera(); the two are not
// interchangeable.
int inWorld(const char* address)
{
    return devsim::World::instance().findDevice(address);
}

// qobject_cast gives null when the page is of another type, and the callers use the result
// unchecked, so the tool manager has to exist in the window before this is called.
CToolManagerConfig* tools()
{
    return qobject_cast<CToolManagerConfig*>(window()->page(kToolManager));
}

// Opens the tool manager on the device and the tab, and waits for the tab's record.
bool openTab(long device, int channel, int tab)
{
    CDeviceConfigWidget* w = window();
    if (!bindAndWait(w, device, channel))
        return false;
    // Going back to the panel first makes the selection a fresh opening even if the tool manager
    // was already showing. Opening puts tab 0 in front, so the wanted tab has to be chosen after
    // it.
    w->onReturnMainPanel();
    w->onFunctionSelected(kToolManager);
    tools()->tabs()->setCurrentIndex(tab);
    auto* page = qobject_cast<CConfigPageBase*>(tools()->tabs()->currentWidget());
    // The tests read widgets and edit the record as soon as this returns, so the wait asks for
    // both: the page turned on and its record arrived. On a timeout it returns false, which fails
    // the caller's QVERIFY.
    return pagetest::waitUntil([page] { return page->isEnabled() && page->recordLoaded(); }, kWait);
}

// Taking the field by reference to an array keeps its size known, so strnlen stops at the end of
// the field even when a text fills it without a closing zero.
QString text(const char (&field)[kUserTextSize])
{
    return QString::fromLocal8Bit(field, int(strnlen(field, sizeof field)));
}

// Collects the texts of one column from the top row down, so a QCOMPARE with a list checks
// content, order and row count at once. The column needs an item in each row, since item() is used
// without a check.
QStringList column(QStandardItemModel* model, int c)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->item(r, c)->text();
    return out;
}

// Looks through the toasts gathered so far, so an equal toast from an earlier step ends the wait
// at once. Where a text can come twice, the list is cleared before the step, as exportOnce does.
bool toastSays(const QString& text)
{
    return pagetest::waitUntil([&] { return pagetest::toasts().contains(text); }, kWait);
}

} // namespace

// ---- The container and restore defaults ----

class TestToolTabs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and before each data row of a data-driven one.
    // Every test therefore begins on the panel with the support code reset.
    void init()
    {
        pagetest::reset();
        window()->onReturnMainPanel();
    }
    // Runs once after the last test function of the class, not after each one.
    void cleanupTestCase()
    {
        rctest::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    // Leaving through OK on the user tab must not save, and leaving through OK or Cancel must
    // bring restore defaults to the front next time. The test leaves once from tab 1 and once from
    // tab 2, so finding tab 0 afterwards cannot be the old choice kept.
    void reopeningShowsRestoreDefaultsAndOkOnUsersSendsNothing()
    {
        QVERIFY(openTab(dvr(), -1, 1));
        CDeviceConfigWidget* w = window();
        QCOMPARE(tools()->tabs()->tabText(0), QString("Resume Default"));
        QCOMPARE(tools()->tabs()->tabText(1), QString("User Manager"));
        QCOMPARE(tools()->tabs()->tabText(2), QString("Other Function"));
        // Two watchers cover both ends of a save: deviceConfigSaved reports one that went through
        // to the device, and saveConfig below shows whether the page asked for one at all.
        pagetest::GuiThreadSpy saved(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigSaved);
        QSignalSpy saves(tools()->userManagerPage(), &CConfigPageBase::saveConfig);
        tools()->okButton()->click();
        QCOMPARE(saves.count(), 0);
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
        w->onFunctionSelected(kToolManager);
        QCOMPARE(tools()->tabs()->currentIndex(), 0);
        tools()->tabs()->setCurrentIndex(2);
        tools()->cancelButton()->click();
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
        w->onFunctionSelected(kToolManager);
        QCOMPARE(tools()->tabs()->currentIndex(), 0);
        // A save would be reported later, not within the click, so the count of zero means
        // something only after the event loop has had time to deliver it.
        QTest::qWait(50);
        QCOMPARE(saved.count(), 0);
    }

    // The "All Default" box stands for the whole set of categories, hidden ones included. Ticking
    // it ticks the hidden boxes too, unticking one category clears it, and ticking that category
    // again completes the set and sets it.
    void allDefaultAndTheCategoriesFollowEachOther()
    {
        QVERIFY(openTab(camera(), -1, 0));
        CResumeDefaultConfig* page = tools()->resumeDefaultPage();
        QCheckBox* encode = page->box("checkBoxEncodeConfig");
        QVERIFY(encode->isHidden());
        QVERIFY(page->box("checkBoxCommConfig")->isHidden());
        QVERIFY(!page->box("checkBoxCameraPara")->isHidden());
        // Every visible box ticked one by one: the hidden ones keep "All Default" unticked.
        for (QCheckBox* box : page->categoryBoxes())
            if (!box->isHidden())
                box->click();
        QVERIFY(!page->allDefaultBox()->isChecked());
        page->allDefaultBox()->click();
        for (QCheckBox* box : page->categoryBoxes())
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
        page->box("checkBoxGeneralConfig")->click();
        QVERIFY(!page->allDefaultBox()->isChecked());
        int ticked = 0;
        for (QCheckBox* box : page->categoryBoxes())
            ticked += box->isChecked() ? 1 : 0;
        // The loop above has just found each category box ticked, and one click took one away: 10
        // - 1 = 9. The two hidden boxes are part of the ten.
        QCOMPARE(ticked, 9);
        page->box("checkBoxGeneralConfig")->click();
        QVERIFY(page->allDefaultBox()->isChecked());

        // The save writes bytes 3..12 only; the hidden encode box is sent ticked.
        pagetest::GuiThreadSpy saved(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigSaved);
        // One category is taken out of the full set, so the record sent has a single zero among
        // its category bytes and shows which byte belongs to this box.
        page->box("checkBoxUserManager")->click();
        tools()->applyButton()->click();
        QVERIFY(pagetest::waitUntil([&] { return saved.count() >= 1; }, kWait));
        const std::vector<uint8_t> sent =
            devsim::World::instance().configRecord(inWorld("127.0.0.42"), SENDRA_CMD_RESUME_DEFAULT, -1);
        // Loaded were fourteen bytes: 0, 1, 0, ten zeros and 7. Bytes 0 to 2 and byte 13 go back
        // as they came, while bytes 3 to 12 take the ten boxes. The zero at byte 10 is the user
        // manager box unticked above. Copying the boxes to any other offset would change the
        // borders of the record.
        QCOMPARE(sent, (std::vector<uint8_t>{0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 7}));

        // The next load starts unticked.
        window()->onReturnMainPanel();
        QVERIFY(openTab(camera(), -1, 0));
        for (QCheckBox* box : page->categoryBoxes())
            QVERIFY(!box->isChecked());
    }

    void encodeDefaultsReturnTheStoredEncodeRecordOnly()
    {
        const int world = inWorld("127.0.0.41");
        // The stored record has to be there beforehand, or finding it empty after the save would
        // prove nothing.
        QVERIFY(!devsim::World::instance().configRecord(world, SENDRA_CMD_ENCODE, -1).empty());
        QVERIFY(openTab(dvr(), -1, 0));
        CResumeDefaultConfig* page = tools()->resumeDefaultPage();
        QVERIFY(!page->box("checkBoxEncodeConfig")->isHidden());
        pagetest::GuiThreadSpy saved(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigSaved);
        page->box("checkBoxEncodeConfig")->click();
        tools()->applyButton()->click();
        QVERIFY(pagetest::waitUntil([&] { return saved.count() >= 1; }, kWait));
        QVERIFY(devsim::World::instance().configRecord(world, SENDRA_CMD_ENCODE, -1).empty());
        // The PTZ record is the counterpart: world() stored it as the bytes 1 and 2, and its
        // category was not ticked, so it has to come through the same save unchanged.
        QCOMPARE(devsim::World::instance().configRecord(world, SENDRA_CMD_PTZ, -1),
                 (std::vector<uint8_t>{1, 2}));
    }

    // The page is built here on its own, without a window or a device, so no record can have
    // reached it. The tick gives it something to save, and onSaveConfig() must still answer with
    // the "not loaded" toast in place of the signal.
    void nothingIsSentBeforeTheRecordArrived()
    {
        CResumeDefaultConfig page;
        QSignalSpy saves(&page, &CConfigPageBase::saveConfig);
        page.allDefaultBox()->click();
        page.onSaveConfig();
        QCOMPARE(saves.count(), 0);
        QCOMPARE(pagetest::toasts().last(), CConfigPageBase::notLoadedText());
    }
};
PAGE_TEST(TestToolTabs);

// ---- Users and groups ----

class TestToolUsers : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        window()->onReturnMainPanel();
    }
    void cleanupTestCase()
    {
        rctest::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    // Channel -1 means the whole device. There the user "default" is listed; on channel 0 it is
    // left out, while "Default" stays, so the comparison minds upper and lower case. The numbers
    // in column 0 are given after the filtering and run 1, 2, 3 without a gap.
    void defaultIsListedForTheWholeDeviceOnly()
    {
        QVERIFY(openTab(dvr(), -1, 1));
        CUserManagerConfig* page = tools()->userManagerPage();
        QCOMPARE(column(page->userModel(), 1), (QStringList{"admin", "guard", "default", "Default"}));
        QVERIFY(openTab(dvr(), 0, 1));
        QCOMPARE(column(page->userModel(), 0), (QStringList{"1", "2", "3"}));
        QCOMPARE(column(page->userModel(), 1), (QStringList{"admin", "guard", "Default"}));
        QCOMPARE(column(page->userModel(), 2), (QStringList{"admin", "user", "user"}));
        // The tooltip is asked of column 0, the number cell, yet it holds the user's name, so the
        // name can be read from that cell as well.
        QCOMPARE(page->userModel()->item(1, 0)->data(Qt::ToolTipRole).toString(), QString("guard"));
        for (const char* name : {"toolButtonModUser", "toolButtonModPassword", "toolButtonDeleteGroup"})
            QVERIFY2(page->button(name)->isEnabled() && !page->button(name)->isHidden(), name);
        QVERIFY(page->button("toolButtonCancel")->isHidden());
    }

    // The limits are tried by changing the counts in the page's own record, which saves creating
    // dozens of users and groups. The real counts are kept first and put back before the last
    // update, so that the page ends in line with the device.
    void theLimitsOfUsersAndGroups()
    {
        QVERIFY(openTab(dvr(), -1, 1));
        CUserManagerConfig* page = tools()->userManagerPage();
        USER_MANAGE_INFO* record = page->record();
        const int users = record->userNum;
        const int groups = record->groupNum;
        int opened = 0;
        // 58 is the last count at which the dialog still opens, and 59 is the first that is
        // refused, although the toast speaks of 60. For groups the same border lies between 48 and
        // 49, with 50 in the text.
        record->userNum = 58;
        // The hook has to be set before the click. The click opens the dialog and comes back only
        // once the hook has rejected it, which is why the counter can be checked on the very next
        // line.
        pagetest::answerNextDialog<CUserManagerAddUser>([&](CUserManagerAddUser* d) {
            ++opened;
            QCOMPARE(d->windowTitle(), QString("Add User Dlg"));
            d->reject();
        });
        page->button("toolButtonAddUser")->click();
        QCOMPARE(opened, 1);
        record->userNum = 59;
        page->button("toolButtonAddUser")->click();
        QCOMPARE(pagetest::toasts().last(), QString("The number of users isn't more than 60 !"));
        record->groupNum = 48;
        pagetest::answerNextDialog<CUserManagerAddGroup>([&](CUserManagerAddGroup* d) {
            ++opened;
            QCOMPARE(d->windowTitle(), QString("Add Group Dlg"));
            d->reject();
        });
        page->button("toolButtonAddGroup")->click();
        QCOMPARE(opened, 2);
        record->groupNum = 49;
        page->button("toolButtonAddGroup")->click();
        QCOMPARE(pagetest::toasts().last(), QString("The number of groups isn't more than 50 !"));
        // No hook is left over, so the two refused clicks did not leave one waiting that would
        // catch a dialog opened further down.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        // Counts past the record's room are read as its room.
        record->userNum = 100000;
        // Called without data, the update fills the table again from the record the test has just
        // altered. A count of 100000 gives 60 rows; taking it at its word would read far past the
        // user array.
        page->onUpdateUserManagerInfo(dvr(), -1, 60, nullptr, 1);
        QCOMPARE(page->userModel()->rowCount(), 60);
        record->userNum = users;
        record->groupNum = groups;
        page->onUpdateUserManagerInfo(dvr(), -1, 60, nullptr, 1);
        QCOMPARE(page->userModel()->rowCount(), users);

        // The dialogs of changes open from their buttons.
        QStringList titles;
        // These dialogs are hooked by class name and arrive as a plain QDialog, which is enough to
        // read the title. Each title goes into the list in turn, so a dialog that does not open,
        // or opens out of order, shows in the final comparison.
        pagetest::onNextDialog("CUserManagerModifyUser", [&](QDialog* d) {
            titles << d->windowTitle();
            d->reject();
        });
        page->button("toolButtonModUser")->click();
        pagetest::onNextDialog("CUserManagerModifyPassword", [&](QDialog* d) {
            titles << d->windowTitle();
            d->reject();
        });
        page->button("toolButtonModPassword")->click();
        pagetest::onNextDialog("CUserManagerDeleteGroup", [&](QDialog* d) {
            titles << d->windowTitle();
            d->reject();
        });
        page->button("toolButtonDeleteGroup")->click();
        QCOMPARE(titles, (QStringList{"Modify User Dlg", "Modify Password Dlg", "Delete Group Dlg"}));
    }

    // Three ways through the delete button: nothing selected gives a toast, "No" sends nothing,
    // and "Yes" sends the user's name, reports success and makes the page read the users again.
    void deleteUserAsksSendsTheUserAndReadsAgain()
    {
        QVERIFY(openTab(dvr(), -1, 1));
        CUserManagerConfig* page = tools()->userManagerPage();
        pagetest::GuiThreadSpy saved(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigSaved);
        page->button("toolButtonDeleteUser")->click();
        QCOMPARE(pagetest::toasts().last(), QString("Please Select One User!"));
        // Rows count from 0, so row 3 is the fourth user, "Default". The user "default" stands in
        // row 2, and deleting by a comparison that ignores case could hit the wrong one.
        page->userTable()->selectRow(3);
        pagetest::answerNextBox("No");
        page->button("toolButtonDeleteUser")->click();
        // A deletion sent in spite of "No" would be reported only after a moment, so the event
        // loop runs for a while before the count is read.
        QTest::qWait(50);
        QCOMPARE(saved.count(), 0);
        QString asked;
        pagetest::answerNextBox("Yes", &asked);
        page->button("toolButtonDeleteUser")->click();
        QCOMPARE(asked, QString("Are you sure to delete this User?"));
        QVERIFY(toastSays("Delete User Success!"));
        // The success toast does not mean that the table is up to date: the page first has to read
        // the users again. The list compares whole names with their case, so the remaining
        // "default" does not keep this wait going.
        QVERIFY(
            pagetest::waitUntil([&] { return !column(page->userModel(), 1).contains("Default"); }, kWait));
        QCOMPARE(column(page->userModel(), 1), (QStringList{"admin", "guard", "default"}));
        const std::vector<uint8_t> sent =
            devsim::World::instance().configRecord(inWorld("127.0.0.41"), SENDRA_CMD_USER_DELETE, -1);
        // "Default" takes seven bytes and its closing zero an eighth. The size is checked first
        // because the QByteArray below reads up to that zero.
        QVERIFY(sent.size() >= 8);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sent.data())), QByteArray("Default"));

        // A result of another device is not this page's.
        pagetest::toasts().clear();
        // The signal is raised by hand with the deletion's own command and a successful result;
        // the device id is the one thing that differs. With the toasts cleared before, an empty
        // list shows that the page compares the device.
        emit window()->updateUserManagerResult(camera(), -1, 58, 1);
        QCOMPARE(pagetest::toasts().all(), QStringList());
    }

    // "&" is refused as the first character, also behind a blank as in " &x", but accepted inside
    // a name as in "a&b". Blanks alone count as empty, while " ab " passes with its blanks. The
    // name itself serves as the tag of its row.
    void namesFollowTheDevicesRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        for (const char* bad : {"", "   ", "&x", " &x", "a.b", "a[b", "a]b", "a%b", "a\"b", "a\\b"})
            QTest::newRow(bad) << QString(bad) << false;
        for (const char* good : {"a&b", "a-b c", " ab "})
            QTest::newRow(good) << QString(good) << true;
    }
    void namesFollowTheDevicesRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(CUserManagerAddGroup::checkName(name), accepted);
        QCOMPARE(CUserManagerAddUser::checkName(name), accepted);
        // Both checks run before the toasts are compared, so a refused name leaves exactly two
        // toasts, the group's first. The two texts are not the same: three blanks follow the
        // backslash in the group's and two in the user's.
        if (!accepted)
            QCOMPARE(pagetest::toasts().all(),
                     (QStringList{
                         "group name can not contain .[ ] %\\   can not begin with &, also can not be empty",
                         "user name can not contain .[ ] %\\  can not begin with &, also can not be empty"}));
        else
            QCOMPARE(pagetest::toasts().all(), QStringList());
    }

    // One dialog object serves both buttons. For a change it shows the box of group names and the
    // chosen group's rights; for a new group it hides the box, empties the name and starts with
    // each right checked.
    void theGroupDialogRenamesAndGrants()
    {
        QVERIFY(openTab(dvr(), -1, 1));
        CUserManagerConfig* page = tools()->userManagerPage();
        CUserManagerAddGroup* dialog = page->groupDialog();
        const int world = inWorld("127.0.0.41");
        pagetest::answerNextDialog<CUserManagerAddGroup>([&](CUserManagerAddGroup* d) {
            QCOMPARE(d->windowTitle(), QString("Modify Group Dlg"));
            QVERIFY(!d->groupNameBox()->isHidden());
            // Choosing a group in the box fills the name field and the check marks below it, so
            // the choice has to come before anything is typed.
            d->groupNameBox()->setCurrentIndex(d->groupNameBox()->findText("g1"));
            QCOMPARE(d->groupEdit()->text(), QString("g1"));
            // The device's own right keeps its name; a known key shows its text.
            const QStringList rights = column(d->rightsModel(), 1);
            QVERIFY(rights.contains("Custom_Right"));
            QVERIFY(rights.contains("Replay_16"));
            int checked = 0;
            for (int r = 0; r < d->rightsModel()->rowCount(); ++r)
                checked += d->rightsModel()->item(r, 0)->checkState() == Qt::Checked ? 1 : 0;
            // In world() the group g1 holds the single right "Custom_Right", so one check mark is
            // expected however many rights the table lists. The mark sits in column 0 and the name
            // in column 1.
            QCOMPARE(checked, 1);
            d->groupEdit()->setText("g2");
            // Setting "select all" and taking it away again clears the whole table, including the
            // right that g1 had before. The request therefore carries a rightNum of 0.
            d->selectAllBox()->setChecked(true);
            d->selectAllBox()->setChecked(false);
            d->okButton()->click();
        });
        page->button("toolButtonModGroup")->click();
        QVERIFY(toastSays("Modify Group Success!"));
        QVERIFY(dialog->isHidden());
        const std::vector<uint8_t> sent =
            devsim::World::instance().configRecord(world, SENDRA_CMD_GROUP_MODIFY, -1);
        // The size is compared before the bytes are copied into the structure, so the memcpy
        // cannot read past the end of what was sent.
        QCOMPARE(sent.size(), sizeof(CONF_MODIFYGROUP));
        CONF_MODIFYGROUP request;
        std::memcpy(&request, sent.data(), sizeof request);
        // A rename needs both names: groupName tells the device which group is meant, and
        // group.name holds the new name along with the rights.
        QCOMPARE(text(request.groupName), QString("g1"));
        QCOMPARE(text(request.group.name), QString("g2"));
        QCOMPARE(request.group.rightNum, 0);
        // The page reads the groups again after the change, and that answer may come after the
        // toast. The record is therefore asked for anew on each turn until g2 is in it.
        QVERIFY(pagetest::waitUntil(
            [&] {
                for (int g = 0; g < page->record()->groupNum; ++g)
                    if (text(page->record()->groups[g].name) == "g2")
                        return true;
                return false;
            },
            kWait));

        // A name with blanks around it is sent with them.
        pagetest::answerNextDialog<CUserManagerAddGroup>([&](CUserManagerAddGroup* d) {
            QVERIFY(d->groupNameBox()->isHidden());
            QVERIFY(d->groupEdit()->text().isEmpty());
            for (int r = 0; r < d->rightsModel()->rowCount(); ++r)
                QCOMPARE(d->rightsModel()->item(r, 0)->checkState(), Qt::Checked);
            d->groupEdit()->setText(" ab ");
            d->okButton()->click();
            // Waiting inside the hook keeps the dialog open until the device's answer closes it.
            // When the click on the add button returns, the success toast is already there and can
            // be checked without a wait.
            QVERIFY(pagetest::waitUntil([d] { return d->isHidden(); }, kWait));
        });
        page->button("toolButtonAddGroup")->click();
        QCOMPARE(pagetest::toasts().last(), QString("Add Group Success!"));
        const std::vector<uint8_t> added =
            devsim::World::instance().configRecord(world, SENDRA_CMD_GROUP_ADD, -1);
        QCOMPARE(added.size(), sizeof(USER_GROUP_INFO));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(added.data()) + offsetof(USER_GROUP_INFO, name)),
                 QByteArray(" ab "));

        // Replay_16 stands between Replay_20 and Replay_21.
        const RightNameTable& names = page->rightNameTable();
        QCOMPARE(names.names.size(), 100);
        const int at = names.names.indexOf("Replay_16");
        QCOMPARE(names.names.at(at - 1), QString("Replay_20"));
        QCOMPARE(names.names.at(at + 1), QString("Replay_21"));
        QCOMPARE(names.texts.at(at), QString("Replay_16"));
    }

    // Follows a new user from the dialog into the device: a mismatch in the password is stopped
    // first, then the request is sent, the account appears with the right that was left checked,
    // and a login with the typed password succeeds.
    void theAddUserDialogAddsAUserWhoCanLogIn()
    {
        QVERIFY(openTab(dvr(), -1, 1));
        CUserManagerConfig* page = tools()->userManagerPage();
        const int world = inWorld("127.0.0.41");
        pagetest::answerNextDialog<CUserManagerAddUser>([&](CUserManagerAddUser* d) {
            QCOMPARE(d->groupBox()->currentText(), QString("admin"));
            // Changing the group replaces the rights table with that group's rights. In world()
            // the group "user" has two, "Monitor_01" and "Replay_01".
            d->groupBox()->setCurrentIndex(d->groupBox()->findText("user"));
            // The group's rights, all checked.
            QCOMPARE(column(d->rightsModel(), 1), (QStringList{"Monitor_01", "Replay_01"}));
            d->userNameEdit()->setText("op1");
            d->passwordEdit()->setText("Pass1");
            // The confirmation differs from the password in the case of one letter only, so the
            // comparison has to mind case. The dialog stays open with its input, and the same OK
            // button is used again below.
            d->confirmEdit()->setText("pass1");
            d->okButton()->click();
            QCOMPARE(pagetest::toasts().last(),
                     QString("The Password is not the same with the Confirm Password !"));
            // 31 bytes at most: typing stops.
            d->memoEdit()->setText("");
            // The limit counts bytes, not characters. The letter inserted takes two bytes in
            // UTF-8, so fifteen of them make 30 bytes and a sixteenth would make 32, over the 31
            // allowed. The remaining inserts change nothing, and no letter is cut in half.
            for (int k = 0; k < 40; ++k)
                d->memoEdit()->insert(QString(QChar(0xE9)));
            QCOMPARE(d->memoEdit()->text().toLocal8Bit().size(), 30);
            d->confirmEdit()->setText("Pass1");
            // Row 1 is "Replay_01". Unchecking it leaves "Monitor_01" as the one right that the
            // account is expected to have on the device.
            d->rightsModel()->item(1, 0)->setCheckState(Qt::Unchecked);
            d->okButton()->click();
            QVERIFY(d->awaitingResult());
            QVERIFY(pagetest::waitUntil([d] { return d->isHidden(); }, kWait));
        });
        page->button("toolButtonAddUser")->click();
        QCOMPARE(pagetest::toasts().last(), QString("Add User Success!"));
        QVERIFY(pagetest::waitUntil([&] { return column(page->userModel(), 1).contains("op1"); }, kWait));
        // The account is looked up in the world itself and not in the page's table, so the group
        // and the rights are those the device really stored.
        const std::optional<devsim::Device> device = devsim::World::instance().device(world);
        QVERIFY(device);
        bool found = false;
        for (const devsim::UserAccount& u : device->users)
            if (u.name == "op1") {
                found = true;
                QCOMPARE(u.group, std::string("user"));
                QCOMPARE(u.rights, (std::vector<std::string>{"Monitor_01"}));
            }
        QVERIFY(found);
        int session = 0;
        // The login goes to the simulated device directly. It succeeds only if the password
        // arrived there in a form that matches what was typed.
        QVERIFY(devsim::World::instance()
                    .login({devsim::LoginTarget::Address, "127.0.0.41", 34567}, 0, "op1", "Pass1", 1000,
                           nullptr, &session)
                    .ok());
        // The session was opened for this one check and is closed again, so that it does not stay
        // behind on the device.
        devsim::World::instance().logout(session);
        // What the device keeps of the request holds no password.
        const std::vector<uint8_t> kept =
            devsim::World::instance().configRecord(world, SENDRA_CMD_USER_ADD, -1);
        // A first byte of zero makes the password field an empty text in the request that the
        // device keeps, although the login above has just shown that the password did arrive.
        QCOMPARE(kept.at(offsetof(USER_INFO, password)), uint8_t(0));
    }

    void addUserResultsAndAnotherDevicesResult()
    {
        QVERIFY(openTab(dvr(), -1, 1));
        CUserManagerConfig* page = tools()->userManagerPage();
        CUserManagerAddUser* d = page->addUserDialog();
        // The return value tells whether there is something to work with: above zero when a record
        // is given, and zero for a null record, which has to be taken without a crash.
        QVERIFY(d->setUserManageInfo(dvr(), -1, 53, page->record(), &page->rightNameTable()) > 0);
        QVERIFY(d->setUserManageInfo(dvr(), -1, 53, nullptr, &page->rightNameTable()) == 0);
        // show() returns at once, unlike the opening through the page's button, so the test can go
        // on and play the results into the dialog itself.
        d->show();
        struct Case
        {
            int result;
            const char* toast;
            bool closes;
        };
        // A refused name so the world keeps out of it: the results are played by the window.
        for (const Case& c : {Case{-1, "Unknown Error!", false}, Case{0, "Add User Failed!", false},
                              Case{1, "Add User Success!", true}}) {
            d->show();
            // Gives each round a name of its own: the results -1, 0 and 1 make x4, x5 and x6.
            d->userNameEdit()->setText(QString("x%1").arg(c.result + 5));
            // The device's next configuration call is made to fail, so the click brings the dialog
            // into its waiting state without a user being added.
            devsim::World::instance().failNextCall(inWorld("127.0.0.41"), -10002, devsim::Op::Config);
            d->okButton()->click();
            QVERIFY(d->awaitingResult());
            pagetest::toasts().clear();
            // Another device's result: nothing.
            emit window()->updateUserManagerResult(camera(), -1, 53, c.result);
            QCOMPARE(pagetest::toasts().all(), QStringList());
            QVERIFY(d->awaitingResult());
            // The result is handed to the dialog directly. Only 1 closes it; after -1 and 0 it
            // stays open with its input, so the user can try again.
            d->onUpdateAddUserResult(c.result);
            QCOMPARE(pagetest::toasts().last(), QString(c.toast));
            QCOMPARE(d->isHidden(), c.closes);
        }
        // Takes away any fault that no call has used up, which would otherwise strike a later
        // test.
        devsim::World::instance().clearFaults();
    }

    // The page's add button already refuses from 59 users on, as the test of the limits shows. To
    // reach the device's own limit, the users are added past the page and the dialog is filled and
    // sent directly.
    void aSixtyFirstUserIsRefusedByTheDevice()
    {
        QVERIFY(openTab(dvr(), -1, 1));
        CUserManagerConfig* page = tools()->userManagerPage();
        const int world = inWorld("127.0.0.41");
        int session = 0;
        QVERIFY(devsim::World::instance()
                    .login({devsim::LoginTarget::Address, "127.0.0.41", 34567}, 0, "admin", "", 1000, nullptr,
                           &session)
                    .ok());
        USER_INFO user;
        // The structure goes to the device as raw bytes, so fields that are not set below have to
        // be zero and not whatever was in memory.
        std::memset(&user, 0, sizeof user);
        std::strcpy(user.groupName, "user");
        // Counting starts from the number of users the device has at this moment, so the loop ends
        // at 60 whatever that number is. With four users it would add fill4 to fill59.
        for (int k = int(devsim::World::instance().device(world)->users.size()); k < 60; ++k) {
            std::snprintf(user.name, sizeof user.name, "fill%d", k);
            QVERIFY(devsim::World::instance()
                        .setConfig(session, SENDRA_CMD_USER_ADD, -1, reinterpret_cast<const uint8_t*>(&user),
                                   sizeof user, 1000)
                        .ok());
        }
        devsim::World::instance().logout(session);
        // The users were added through a session of the test's own, which the page knows nothing
        // of, so it has to be told to read them again.
        page->button("toolButtonRefrush")->click();
        QVERIFY(pagetest::waitUntil([&] { return page->userModel()->rowCount() == 60; }, kWait));
        CUserManagerAddUser* d = page->addUserDialog();
        QVERIFY(d->setUserManageInfo(dvr(), -1, 53, page->record(), &page->rightNameTable()) > 0);
        d->userNameEdit()->setText("op61");
        d->okButton()->click();
        // The device's refusal comes back as the library's error: the dialog says it failed.
        QVERIFY(pagetest::waitUntil([d] { return !d->awaitingResult(); }, kWait));
        // Which of the two texts appears depends on the error that comes back, so both are
        // accepted. What counts is that the dialog stops waiting without success and that the
        // device still has 60 users.
        const QString said = pagetest::toasts().last();
        QVERIFY2(said == "Add User Failed!" || said == "Unknown Error!", qPrintable(said));
        QCOMPARE(int(devsim::World::instance().device(world)->users.size()), 60);
    }
};
PAGE_TEST(TestToolUsers);

// ---- Maintenance ----

class TestToolMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        window()->onReturnMainPanel();
        // The program's upgrade toasts name a device as the device list does.
        kit::setDeviceNameProvider(
            [](long id) { return id == dvr() ? QStringLiteral("DVR") : QStringLiteral("Camera"); });
    }
    void cleanupTestCase()
    {
        // The provider is set for the whole program, not for this class, so it is taken back
        // before the window goes.
        kit::setDeviceNameProvider(nullptr);
        rctest::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    // The first half saves the values as loaded, with the hour and the days hidden; the second
    // half changes the page's record, plays a load and saves what the fields then show.
    void automaticMaintenanceLoadsAndSaves()
    {
        QVERIFY(openTab(dvr(), -1, 2));
        COtherToolFunctionConfig* page = tools()->otherFunctionPage();
        auto* reboot = page->widget<QComboBox>("comboBoxAutoReboot");
        auto* hour = page->widget<QComboBox>("comboBoxAtTime");
        auto* remove = page->widget<QComboBox>("comboBoxAutoDelete");
        auto* days = page->widget<QLineEdit>("lineEditDaysAgo");
        QCOMPARE(remove->currentText(), QString("DeleteNever"));
        QCOMPARE(days->text(), QString("1"));
        QVERIFY(days->isHidden());
        QVERIFY(hour->isHidden());
        QVERIFY(!page->widget<QCheckBox>("checkBoxAutoUpgrade")->isHidden());
        QCOMPARE(page->widget<QLabel>("labelOnlineUpgradeVersion")->text(), QString("Online Version New"));
        QVERIFY(page->widget<QToolButton>("toolButtonOnlineUpgrade")->isHidden());

        // "Never" still writes the hour back; "DeleteNever" writes 0 whatever the field says.
        hour->setCurrentIndex(5);
        // The field is hidden at this point but still takes a value. With "DeleteNever" chosen,
        // the 40 must not reach the record, where deleteDays is expected to be 0.
        days->setText("40");
        pagetest::GuiThreadSpy saved(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigSaved);
        tools()->applyButton()->click();
        QVERIFY(pagetest::waitUntil([&] { return saved.count() >= 1; }, kWait));
        const int world = inWorld("127.0.0.41");
        std::vector<uint8_t> stored =
            devsim::World::instance().configRecord(world, SENDRA_CMD_AUTO_MAINTAIN, -1);
        // Only the maintenance part is written.
        QCOMPARE(stored.size(), size_t(SENDRA_SIZE_AUTO_MAINTAIN));
        AUTOMAINTAIN_UPGRADE_INFO record;
        // The device stores fewer bytes than the structure has, so the rest is set to zero before
        // the stored part is copied over its beginning.
        std::memset(&record, 0, sizeof record);
        std::memcpy(&record, stored.data(), stored.size());
        QCOMPARE(record.rebootDay, 0);
        QCOMPARE(record.rebootHour, 5);
        QCOMPARE(record.deleteDays, 0);

        // 30 days read back as "DeleteCustom"; 300 becomes 255; an empty field 1.
        page->record()->deleteDays = 30;
        page->record()->rebootDay = 3;
        // Plays the arrival of the record again for the current device and channel. Without data
        // the page shows what its own record holds, which lets the two values changed above reach
        // the widgets.
        page->onUpdateConfig(66, ConfigTarget.lDeviceID, ConfigTarget.nChannel, nullptr);
        QCOMPARE(remove->currentText(), QString("DeleteCustom"));
        QCOMPARE(days->text(), QString("30"));
        QVERIFY(!days->isHidden());
        QVERIFY(!hour->isHidden());
        QCOMPARE(reboot->currentText(), QString("Monday"));
        // The limits act while the text is being set, not at the save: reading the field on the
        // next line already gives 255 for 300, and 1 for an empty field.
        days->setText("300");
        QCOMPARE(days->text(), QString("255"));
        days->clear();
        QCOMPARE(days->text(), QString("1"));
        days->setText("30");
        tools()->applyButton()->click();
        // The spy also holds the first save, so the second one is there when the count reaches
        // two. Waiting for one would end at once and read the old record.
        QVERIFY(pagetest::waitUntil([&] { return saved.count() >= 2; }, kWait));
        stored = devsim::World::instance().configRecord(world, SENDRA_CMD_AUTO_MAINTAIN, -1);
        std::memcpy(&record, stored.data(), std::min(stored.size(), sizeof record));
        QCOMPARE(record.deleteDays, 30);
        QCOMPARE(record.rebootDay, 3);
    }

    // Two rules decide what can be upgraded. The online part follows the flags and the date of the
    // version found, and the whole group disappears for one board with an old enough build. Each
    // state is written into the page's record and shown by load().
    void onlineVersionAndTheFirmwareRule()
    {
        QVERIFY(openTab(dvr(), -1, 2));
        COtherToolFunctionConfig* page = tools()->otherFunctionPage();
        // Points into the page's own record, so what is written here takes effect at the next
        // load().
        AUTOMAINTAIN_UPGRADE_INFO* r = page->record();
        auto* version = page->widget<QLabel>("labelOnlineUpgradeVersion");
        auto* online = page->widget<QToolButton>("toolButtonOnlineUpgrade");
        auto load = [&] { page->onUpdateConfig(66, ConfigTarget.lDeviceID, ConfigTarget.nChannel, nullptr); };
        r->onlineOffered = 1;
        r->onlineCheck = 0;
        // The version is offered but the check did not succeed, and the label says so. With the
        // check done and nothing found, the label keeps its ordinary text.
        load();
        QCOMPARE(version->text(), QString("Online Failed"));
        r->onlineCheck = 1;
        r->onlineFound = 0;
        load();
        QCOMPARE(version->text(), QString("Online Version New"));
        r->onlineFound = 1;
        std::strcpy(r->onlineDate, "2024-01-10"); // the build date
        std::strcpy(r->onlineFileName, "General_Board7_V4.03.R12.bin");
        // A version was found, but its date equals the build date of the running firmware. That is
        // not newer, so nothing is offered and the button stays hidden.
        load();
        QCOMPARE(version->text(), QString("Online Version New"));
        QVERIFY(online->isHidden());
        std::strcpy(r->onlineDate, "2024-02-01");
        load();
        // The label shows what follows the last underscore of the file name:
        // "General_Board7_V4.03.R12.bin" becomes "V4.03.R12.bin", with the ending left on.
        QCOMPARE(version->text(), QString("V4.03.R12.bin"));
        QVERIFY(!online->isHidden());
        QSignalSpy upgrades(tools(), &CToolManagerConfig::startUpgrade);
        online->click();
        QCOMPARE(upgrades.count(), 1);
        QCOMPARE(upgrades.at(0).at(1).toInt(), 144);
        // The last argument tells the source of the upgrade: 1 for the online version, while
        // localUpgrades() expects 0 for a file.
        QCOMPARE(upgrades.at(0).at(2).toInt(), 1);
        // Starting an upgrade leads away from the tool manager, so the page is opened again. The
        // record is changed further only once the page is on again, as an opening reads it from
        // the device.
        window()->onFunctionSelected(kToolManager);
        tools()->tabs()->setCurrentIndex(2);
        QVERIFY(pagetest::waitUntil([page] { return page->isEnabled(); }, kWait));

        // The board identifier of the application settings withholds the upgrade of that build.
        QSettings(clientSettingsPath(), QSettings::IniFormat).setValue("Upgrade/BoardIdentifier", "Board7");
        std::strcpy(r->firmware, "V4.02.Board7");
        r->buildYear = 2014;
        r->buildMonth = 9;
        r->buildDay = 26;
        // The firmware text contains the identifier "Board7" and the build is of 26 September
        // 2014: the group is withheld. One day later, with the same board, it is shown again, so
        // the border lies between these two days.
        load();
        QVERIFY(page->widget<QGroupBox>("groupBoxUpgrade")->isHidden());
        r->buildDay = 27;
        load();
        QVERIFY(!page->widget<QGroupBox>("groupBoxUpgrade")->isHidden());
        QVERIFY(!page->widget<QToolButton>("toolButtonLocalUpgrade")->isHidden());
        // The device's real firmware text also contains "Board7", so the setting is removed and
        // does not reach the tests that follow.
        QSettings(clientSettingsPath(), QSettings::IniFormat).remove("Upgrade/BoardIdentifier");
    }

    // Exports, imports that very file and exports again. Equal bytes show that the import changed
    // nothing in the configuration and that the export leaves out anything that differs from one
    // run to the next.
    void exportImportExportGivesTheSameFile()
    {
        QVERIFY(openTab(dvr(), -1, 2));
        COtherToolFunctionConfig* page = tools()->otherFunctionPage();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Clears the toasts first, because the success text of the earlier export would otherwise
        // end the wait at once. A failed export gives an empty array, which the comparisons below
        // then catch.
        auto exportOnce = [&]() -> QByteArray {
            pagetest::toasts().clear();
            pagetest::chooser().answer(folder.path());
            page->widget<QToolButton>("toolButtonExportConfig")->click();
            if (!toastSays("Export Config Success!"))
                return {};
            QFile file(page->lastExportFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray first = exportOnce();
        QVERIFY(first.startsWith("[Device]\nName=Tool DVR\n"));
        QCOMPARE(pagetest::chooser().captions().last(), QString("Export Config File"));
        QVERIFY(QFileInfo(page->lastExportFile()).fileName().startsWith("Cfg_Tool DVR_"));

        pagetest::chooser().answer(page->lastExportFile());
        page->widget<QToolButton>("toolButtonImportConfig")->click();
        QVERIFY(toastSays("Import Config Success!"));
        // This device takes the import without a reboot, so the tool manager stays open. The
        // camera, tested further down, reboots and sends the window back to the panel.
        QCOMPARE(window()->currentPage(), static_cast<QWidget*>(tools()));
        QCOMPARE(devsim::World::instance().stats(inWorld("127.0.0.41")).reboots, 0);
        // Exported again within the minute (or the next): one file per name, replaced, not appended.
        const QByteArray again = exportOnce();
        QCOMPARE(again, first);
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        // The name holds the time down to the minute. Two exports within one minute share a file,
        // and two on either side of a full minute make two, so both counts are right.
        QVERIFY2(files.size() <= 2, qPrintable(files.join(',')));
    }

    void exportNamesStayInTheFolder()
    {
        const QDateTime when(QDate(2024, 3, 1), QTime(14, 5));
        // The device's name becomes part of a file name, so it must not lead to another folder.
        // "../x" turns into "_x": the leading dots go and the slash becomes an underscore. The
        // time 14:05 on 1 March 2024 is written as 202403011405.
        QCOMPARE(COtherToolFunctionConfig::exportFileName("../x", when), QString("Cfg__x_202403011405_.cfg"));
        // Slash, backslash, colon and the control character at the end each become one underscore,
        // so "a/b\c:d" with that character gives "a_b_c_d_".
        QCOMPARE(COtherToolFunctionConfig::exportFileName("a/b\\c:d\x01", when),
                 QString("Cfg_a_b_c_d__202403011405_.cfg"));

        // An answer naming the device "../x" writes one file inside the folder.
        QVERIFY(openTab(dvr(), -1, 2));
        COtherToolFunctionConfig* page = tools()->otherFunctionPage();
        QTemporaryDir folder;
        pagetest::chooser().answer(folder.path() + "/inner");
        QVERIFY(QDir(folder.path()).mkdir("inner"));
        // The click makes the page wait for an export and remember the folder. The answer made by
        // hand below is then taken for the device's.
        page->widget<QToolButton>("toolButtonExportConfig")->click();
        // The structure includes a data area of 65536 bytes, so it is kept on the heap and not on
        // the stack.
        auto answer = std::make_unique<DEVICEIMPORTANDEXPORT_CONFIG>();
        std::memset(answer.get(), 0, sizeof *answer);
        std::strcpy(answer->name, "../x");
        answer->length = 70000; // bounded to the data area
        page->onUpdateExportDeviceConfig(dvr(), -1, 67, reinterpret_cast<char*>(answer.get()), 1);
        // The file is written off the GUI thread.
        QTRY_COMPARE_WITH_TIMEOUT(BackgroundTask::runningCount(), 0, kWait);
        // The chosen folder is "inner". Had the "../" of the name been followed, the file would be
        // here, one level up.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        const QStringList inner = QDir(folder.path() + "/inner").entryList(QDir::Files);
        QCOMPARE(inner.size(), 1);
        QVERIFY(inner.first().startsWith("Cfg__x_"));
        // The answer claims 70000 bytes but has room for 65536, so the size of the file shows
        // where the length was cut.
        QCOMPARE(QFileInfo(folder.path() + "/inner/" + inner.first()).size(), qint64(65536));
        // The device's own answer comes later and finds nothing waiting.
        QTest::qWait(100);
        QCOMPARE(QDir(folder.path() + "/inner").entryList(QDir::Files).size(), 1);
    }

    // A pipe in place of the export file is not written: nothing waits for a reader, neither the
    // export nor the page's end.
    void anExportOverAPipeIsRefused()
    {
        QVERIFY(openTab(dvr(), -1, 2));
        COtherToolFunctionConfig* page = tools()->otherFunctionPage();
        QTemporaryDir folder;
        // The file's name has the minute in it: pipes for this minute and the next.
        const QDateTime now = QDateTime::currentDateTime();
        // The name is formed when the answer arrives, which may already be in the next minute.
        // With a pipe under both names, the export meets one either way.
        for (const QDateTime& when : {now, now.addSecs(60)}) {
            const QString pipe = folder.filePath(COtherToolFunctionConfig::exportFileName("Piped", when));
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        }
        pagetest::chooser().answer(folder.path());
        page->widget<QToolButton>("toolButtonExportConfig")->click();
        auto answer = std::make_unique<DEVICEIMPORTANDEXPORT_CONFIG>();
        std::memset(answer.get(), 0, sizeof *answer);
        std::strcpy(answer->name, "Piped");
        answer->length = 16;
        pagetest::toasts().clear();
        page->onUpdateExportDeviceConfig(dvr(), -1, 67, reinterpret_cast<char*>(answer.get()), 1);
        // Opening a pipe for writing normally blocks until someone reads from it. A task caught in
        // that would keep the count above zero and make this run into its time limit.
        QTRY_COMPARE_WITH_TIMEOUT(BackgroundTask::runningCount(), 0, kWait);
        QVERIFY(!pagetest::toasts().contains("Export Config Success!"));
        // QDir::Files leaves pipes out, since they count as system entries. An empty list
        // therefore means that no ordinary file was written beside or in place of them.
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }

    void importsSendAtMostTheDataAreaAndFollowTheAnswer()
    {
        QTemporaryDir folder;
        QFile big(folder.filePath("big.cfg"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The file is larger than the data area of 65536 bytes and is not a configuration either.
        // One import thus shows both how much is sent and what happens when the device refuses it.
        big.write(QByteArray(70000, 'z'));
        big.close();
        QVERIFY(openTab(dvr(), -1, 2));
        COtherToolFunctionConfig* page = tools()->otherFunctionPage();
        pagetest::chooser().answer(big.fileName());
        page->widget<QToolButton>("toolButtonImportConfig")->click();
        QCOMPARE(pagetest::chooser().captions().last(), QString("Import Config File"));
        QVERIFY(toastSays("Import Config Failed!"));
        std::vector<uint8_t> sent =
            devsim::World::instance().configRecord(inWorld("127.0.0.41"), SENDRA_CMD_IMPORT_CONFIG, -1);
        // The request has one fixed size, 65536 bytes of data and 68 more, however large the file
        // is. The first four bytes hold the length, which is cut to 65536 as well.
        QCOMPARE(sent.size(), size_t(65604));
        int32_t length = 0;
        std::memcpy(&length, sent.data(), 4);
        QCOMPARE(length, 65536);

        // Another device's answer does nothing; the camera's import asks a reboot.
        pagetest::toasts().clear();
        emit window()->updateDeviceImportConfigResult(camera(), -1, 67, 1);
        QCOMPARE(pagetest::toasts().all(), QStringList());

        QVERIFY(openTab(camera(), -1, 2));
        QFile good(folder.filePath("good.cfg"));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write("[Device]\nName=Tool Camera\n");
        good.close();
        const int world = inWorld("127.0.0.42");
        // The reboots so far are noted first, so the check below asks for exactly one more and
        // does not depend on what ran before.
        const int reboots = devsim::World::instance().stats(world).reboots;
        pagetest::chooser().answer(good.fileName());
        page->widget<QToolButton>("toolButtonImportConfig")->click();
        QVERIFY(toastSays("Import Config Success!"));
        // The success toast comes before the reboot, so the counter has to be waited for. Once it
        // has risen, the window is expected back on the panel.
        QVERIFY(pagetest::waitUntil(
            [&] { return devsim::World::instance().stats(world).reboots == reboots + 1; }, kWait));
        QCOMPARE(window()->currentPage(), static_cast<QWidget*>(window()->panel()));
    }

    // The import's file is read off the GUI thread: the page turns on with Import and Export
    // waiting, and the configuration is sent once the file has been read.
    void anImportReadsItsFileWhileThePageTurns()
    {
        QVERIFY(openTab(dvr(), -1, 2));
        COtherToolFunctionConfig* page = tools()->otherFunctionPage();
        QTemporaryDir folder;
        QFile good(folder.filePath("good.cfg"));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write("[Device]\nName=Tool DVR\n");
        good.close();
        // Holds the background work at its start until letGo(). It has to exist before the click,
        // or the file could be read before the test gets to look.
        pagetest::HeldWork held;
        int turns = 0;
        QTimer ticker;
        // Counts the turns of the event loop. If reading the file blocked the GUI thread, the
        // timer could not fire and the number would stand still.
        connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        ticker.start(1);
        auto* importButton = page->widget<QToolButton>("toolButtonImportConfig");
        auto* exportButton = page->widget<QToolButton>("toolButtonExportConfig");
        pagetest::toasts().clear();
        pagetest::chooser().answer(good.fileName());
        QTest::mouseClick(importButton, Qt::LeftButton);
        QVERIFY(held.reached(kWait));
        const int before = turns;
        // More than twenty further ticks while the work is held show that the GUI thread is
        // running freely. The state of the buttons is looked at after that, with the import still
        // under way.
        QTRY_VERIFY_WITH_TIMEOUT(turns > before + 20, kWait);
        QVERIFY(!importButton->isEnabled());
        QVERIFY(!exportButton->isEnabled());
        // While the file is still being read, no toast may speak of the import, neither of success
        // nor of failure.
        QVERIFY2(!pagetest::toasts().all().join(QLatin1Char('\n')).contains(QStringLiteral("Import")),
                 qPrintable(pagetest::toasts().all().join(QLatin1Char('\n'))));
        held.letGo();
        QVERIFY(toastSays("Import Config Success!"));
        QVERIFY(importButton->isEnabled());
        QVERIFY(exportButton->isEnabled());
    }

    // Goes through the refusals first, no file and a path that is too long, and then through a
    // whole upgrade that succeeds and one that fails. After both, the panel has to work again
    // without a new binding.
    void localUpgrades()
    {
        QVERIFY(openTab(dvr(), -1, 2));
        COtherToolFunctionConfig* page = tools()->otherFunctionPage();
        page->widget<QToolButton>("toolButtonLocalUpgrade")->click();
        QCOMPARE(pagetest::toasts().last(), QString("Please select a upgrade file!"));
        // The path has 305 characters: a slash, 300 letters and the ending. It is refused when
        // chosen, and the field stays empty, so it cannot be sent afterwards.
        pagetest::chooser().answer("/" + QString(300, QLatin1Char('a')) + ".bin");
        page->widget<QToolButton>("toolButtonBrowse")->click();
        QCOMPARE(pagetest::toasts().last(), QString("The upgrade filepath is too long!"));
        QVERIFY(page->widget<QLineEdit>("lineEditFilePath")->text().isEmpty());

        QTemporaryDir folder;
        QFile firmware(folder.filePath("fw.bin"));
        QVERIFY(firmware.open(QIODevice::WriteOnly));
        firmware.write(QByteArray(4096, 'f'));
        firmware.close();
        pagetest::chooser().answer(firmware.fileName());
        page->widget<QToolButton>("toolButtonBrowse")->click();
        QCOMPARE(pagetest::chooser().captions().last(), QString("Upgrade File"));
        // Slow enough steps that the panel is seen sending.
        devsim::World::instance().scriptUpgrade(
            inWorld("127.0.0.41"), {devsim::UpgradeStep{2, 100, 10, 50}, devsim::UpgradeStep{2, 100, 50, 400},
                                    devsim::UpgradeStep{1, 100, 100, 400}});
        QSignalSpy upgrades(tools(), &CToolManagerConfig::startUpgrade);
        page->widget<QToolButton>("toolButtonLocalUpgrade")->click();
        QCOMPARE(upgrades.count(), 1);
        // For a file, argument 1 is the length of its path and argument 2 is 0. The online upgrade
        // gives 1 there.
        QCOMPARE(upgrades.at(0).at(1).toInt(), firmware.fileName().size());
        QCOMPARE(upgrades.at(0).at(2).toInt(), 0);
        CDeviceConfigPanel* panel = window()->panel();
        // The window changes to the panel within the click, before the device has reported
        // anything, because the progress is shown there.
        QCOMPARE(window()->currentPage(), static_cast<QWidget*>(panel));
        QVERIFY(
            pagetest::waitUntil([panel] { return panel->upgradeCaption()->text() == "SendData"; }, kWait));
        QVERIFY(toastSays("Device:DVR Upgrade Success"));

        // The upgrade has ended: the panel's buttons work again without binding the device anew.
        QAbstractButton* toolButton = panel->group(CDeviceConfigPanel::GroupGeneral)->button(kToolManager);
        QVERIFY(toolButton);
        QVERIFY(pagetest::waitUntil([toolButton] { return toolButton->isEnabled(); }, kWait));
        QTest::mouseClick(toolButton, Qt::LeftButton);
        QCOMPARE(window()->currentPage(), static_cast<QWidget*>(tools()));

        // Ends in a step with 3 where the first script ended with 1. The toast then speaks of
        // failure, where the first run gave success.
        devsim::World::instance().scriptUpgrade(inWorld("127.0.0.41"), {devsim::UpgradeStep{2, 100, 10, 20},
                                                                        devsim::UpgradeStep{3, 100, 10, 20}});
        QVERIFY(openTab(dvr(), -1, 2));
        pagetest::chooser().answer(firmware.fileName());
        page->widget<QToolButton>("toolButtonBrowse")->click();
        page->widget<QToolButton>("toolButtonLocalUpgrade")->click();
        QVERIFY(toastSays("Device:DVR Upgrade Failed"));
        // A failed upgrade leaves the panel usable as well.
        QVERIFY(pagetest::waitUntil([toolButton] { return toolButton->isEnabled(); }, kWait));
        QTest::mouseClick(toolButton, Qt::LeftButton);
        QCOMPARE(window()->currentPage(), static_cast<QWidget*>(tools()));
        // An empty script takes the failing one away, so that it does not decide a later upgrade
        // of this device.
        devsim::World::instance().scriptUpgrade(inWorld("127.0.0.41"), {});
    }
};
PAGE_TEST(TestToolMaintenance);

namespace {

// Describes both devices as the JSON that main() writes to a file for the simulated world. The
// expectations above rest on the users, rights and stored records given here, so a change here has
// to be followed there.
QByteArray world()
{
    const QJsonArray dvrGroups = {
        QJsonObject{
            {"name", "admin"},
            {"rights", QJsonArray{"ShutDown", "Monitor_01", "Replay_01", "Replay_16", "Custom_Right"}}},
        QJsonObject{{"name", "user"}, {"rights", QJsonArray{"Monitor_01", "Replay_01"}}},
        QJsonObject{{"name", "g1"}, {"rights", QJsonArray{"Custom_Right"}}}};
    // The users "default" and "Default" differ in case alone, which the list of users and the
    // deletion both rely on. The two stored records let the restore of encode defaults show that
    // it removes one and spares the other.
    const QJsonObject dvrDevice{
        {"id", 1},
        {"name", "Tool DVR"},
        {"address", "127.0.0.41"},
        {"port", 34567},
        {"analogChannels", 2},
        {"deviceType", 1},
        {"firmware", "V4.03.R11.Board7"},
        {"users", QJsonArray{QJsonObject{{"name", "admin"}, {"password", ""}, {"group", "admin"}},
                             QJsonObject{{"name", "guard"}, {"password", "guard"}, {"group", "user"}},
                             QJsonObject{{"name", "default"}, {"password", "x"}, {"group", "user"}},
                             QJsonObject{{"name", "Default"}, {"password", "y"}, {"group", "user"}}}},
        {"rights", QJsonArray{"ShutDown", "Monitor_01", "Replay_01", "Replay_16", "Custom_Right"}},
        {"groups", dvrGroups},
        {"configs",
         QJsonArray{QJsonObject{{"command", SENDRA_CMD_ENCODE}, {"channel", -1}, {"hex", "0a0b0c"}},
                    QJsonObject{{"command", SENDRA_CMD_PTZ}, {"channel", -1}, {"hex", "0102"}}}}};
    // The fourteen bytes under the default set are what the restore page loads, and its first
    // three bytes and its last return unchanged in the save. The import entry with rebootOnSave
    // causes the reboot that the import test waits for.
    const QJsonObject cameraDevice{
        {"id", 2},
        {"name", "Tool Camera"},
        {"address", "127.0.0.42"},
        {"port", 34567},
        {"analogChannels", 1},
        {"users", QJsonArray{QJsonObject{{"name", "admin"}, {"password", ""}}}},
        {"configs", QJsonArray{QJsonObject{{"command", SENDRA_CMD_DEFAULT_SET},
                                           {"channel", -1},
                                           {"hex", "0001000000000000000000000007"}},
                               QJsonObject{{"command", SENDRA_CMD_IMPORT_CONFIG},
                                           {"channel", -1},
                                           {"size", 4},
                                           {"rebootOnSave", true}}}}};
    // A simulated reboot takes 200 milliseconds, well within the time limit of the waits.
    QJsonObject root{{"settings", QJsonObject{{"rebootMs", 200}}},
                     {"devices", QJsonArray{dvrDevice, cameraDevice}}};
    return QJsonDocument(root).toJson();
}

} // namespace

int main(int argc, char** argv)
{
    // The folder is deleted with this object, so it has to live until run() has returned.
    QTemporaryDir folder;
    QFile file(folder.path() + "/world.json");
    // The checks run from left to right, so nothing is written unless the folder and the file are
    // there. The return value 2 ends the program before any test has started.
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(world()) <= 0)
        return 2;
    // Closing writes out what is still buffered, so the file is complete before its name is handed
    // on.
    file.close();
    pagetest::Options options;
    options.world = file.fileName();
    // The addresses and the port have to match those in world(), and the names are the ones that
    // dvr() and camera() look up.
    options.devices = {{"127.0.0.41", 34567, "DVR"}, {"127.0.0.42", 34567, "Camera"}};
    return pagetest::run(argc, argv, options);
}

#include "test_tool_manager.moc"
