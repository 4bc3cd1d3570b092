// The device user dialogs on the real library: the demo world's "Lobby NVR" with its users
// admin, guard (password "guard", group user) and default, and four extra groups without members
// (g1, g0 without rights, g2, g3). A host plays the device users page: it keeps the page's record,
// opens the dialogs, passes results on and reads the users again after a success.
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/system/CUserManagerDialogs.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <memory>

using namespace configrecords;

namespace {

// Runs three user dialogs against a simulated device and checks both ends: what widgets and toasts
// show, and which request bytes the device kept. main writes an altered demo world to a temporary
// file and starts the page test runner on it. Tests that talk to the device create a UserPageHost,
// set its device, and open a dialog on a record read from the device or built by hand. A click on
// OK or Modify sends a request; its result returns through the configuration window to the host,
// which passes it to the matching dialog and rereads the record on success. Answers arrive later,
// so tests wait for a condition, with kWait as the limit.
constexpr int kWait = 10000;

// strnlen stops at the array's end, so a text that fills the whole array without a closing zero is
// still read within bounds.
QString field(const char (&text)[kUserTextSize])
{
    return QString::fromLocal8Bit(text, int(strnlen(text, sizeof text)));
}

// The clearing is what ends a long value: strncpy writes at most size - 1 bytes, so the last byte
// keeps the zero from memset.
void put(char (&text)[kUserTextSize], const char* value)
{
    std::memset(text, 0, sizeof text);
    std::strncpy(text, value, sizeof text - 1);
}

// The number the client side knows the device by. It is not interchangeable with lobbyInWorld(),
// which is the simulator's own id.
long lobby()
{
    return pagetest::device("Lobby");
}

// The world's id of Lobby, for what the device kept.
int lobbyInWorld()
{
    return devsim::World::instance().findDevice("127.0.0.11");
}

// The device users page as far as the dialogs see it.
class UserPageHost : public QObject
{
    Q_OBJECT

public:
    UserPageHost()
    {
        std::memset(record.get(), 0, sizeof *record);
        // Each dialog has a signal of its own, so a result reaches just the dialog whose request
        // type it belongs to.
        connect(this, &UserPageHost::updateModifyUserResult, &modify,
                &CUserManagerModifyUser::onUpdateModifyUserResult);
        connect(this, &UserPageHost::updateModifyPasswordResult, &password,
                &CUserManagerModifyPassword::onUpdateModifyPasswordResult);
        connect(this, &UserPageHost::updateDeleteGroupResult, &deleteGroup,
                &CUserManagerDeleteGroup::onUpdateDeleteGroupResult);
        // Results reach the page as the configuration window routes them.
        connect(rctest::window(), &CDeviceConfigWidget::updateUserManagerResult, this,
                &UserPageHost::onUpdateUserManagerResult);
        CGlobalLogic* facade = CGlobalLogic::instance();
        connect(facade, &CGlobalLogic::deviceConfigUpdated, this,
                [this](long d, int, int type, const char*, int, int result) {
                    // Both codes bring the user record: tests ask with 52, the reread after a
                    // success uses 60. The code is kept with the result so that a test can tell
                    // the two apart. device is looked up when the answer arrives, so it may be set
                    // after construction.
                    if (d == device && (type == 52 || type == 60))
                        reads << qMakePair(type, result);
                });
    }

    // The library writes a read's answer into the record on its own thread: the record outlives
    // every read posted into it.
    ~UserPageHost() override
    {
        // Runs before the members are destroyed, so record is still there while answers are
        // outstanding. It relies on posted being raised for every read; a getDeviceConfig call
        // that is not counted would let the wait end too early.
        pagetest::waitUntil([this] { return int(reads.size()) >= posted; }, kWait);
    }

    // Reads the users with the code and waits for the answer.
    bool read(int code)
    {
        // Taken before the request goes out, so that an answer already in the list is not mistaken
        // for this one.
        const int before = int(reads.size());
        ++posted;
        CGlobalLogic::instance()->getDeviceConfig(device, channel, code, record.get(), int(sizeof *record),
                                                  -1);
        // A timeout ends the expression before last() is reached, which must not be called on an
        // empty list. Only a result above 0 counts as a successful read.
        return pagetest::waitUntil([&] { return int(reads.size()) > before; }, kWait) &&
               reads.last().second > 0;
    }

    // Must be set before the first read: answers and results are compared with it, and those for
    // another device are dropped.
    long device = -1;
    // -1 addresses the device itself, 0 and up one of its channels.
    int channel = -1;
    std::unique_ptr<USER_MANAGE_INFO> record = std::make_unique<USER_MANAGE_INFO>();
    QList<QPair<int, int>> reads;
    // Reads asked for so far, against reads.size() for those answered.
    int posted = 0;
    CUserManagerModifyUser modify;
    CUserManagerModifyPassword password;
    CUserManagerDeleteGroup deleteGroup;

signals:
    void updateModifyUserResult(int result);
    void updateModifyPasswordResult(int result);
    void updateDeleteGroupResult(int result);

public slots:
    // Results of other devices are not this page's; a success is followed by a fresh read.
    void onUpdateUserManagerResult(long d, int, int type, int result)
    {
        // Types 56 and 58 pass this check too. They have no dialog here, but their success still
        // leads to a fresh read.
        if (d != device || type < 55 || type > 59)
            return;
        if (type == 55)
            emit updateModifyUserResult(result);
        else if (type == 57)
            emit updateModifyPasswordResult(result);
        else if (type == 59)
            emit updateDeleteGroupResult(result);
        // Comes after the signals, so the dialog has handled its result before the record it was
        // opened on is requested again.
        if (result > 0) {
            // Counted before the call, so the destructor waits for this read as well.
            ++posted;
            CGlobalLogic::instance()->getDeviceConfig(
                device, channel, 60, reinterpret_cast<char*>(record.get()), int(sizeof *record), -1);
        }
    }
};

QStringList entries(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestUserDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for a test with data, before each row.
    void init() { pagetest::reset(); }
    void cleanupTestCase() { rctest::dropWindow(); }

    // Both dialogs are filled twice from one record, first for channel -1 and then for channel 0.
    // The second filling must lose the "default" entry that the first one added, so it also proves
    // that the boxes are rebuilt and not appended to.
    void defaultIsListedOnlyForTheDeviceItself()
    {
        UserPageHost page;
        page.device = lobby();
        QVERIFY(page.read(52));
        for (const int channel : {-1, 0}) {
            QCOMPARE(page.password.setUserManagerInfo(page.device, channel, 57,
                                                      reinterpret_cast<char*>(page.record.get())),
                     1);
            QCOMPARE(page.modify.setUserManagerInfo(page.device, channel, 55,
                                                    reinterpret_cast<char*>(page.record.get()), {}),
                     1);
            QCOMPARE(entries(page.password.userBox()).contains(QStringLiteral("default")), channel == -1);
            QCOMPARE(entries(page.modify.userBox()).contains(QStringLiteral("default")), channel == -1);
            QVERIFY(entries(page.password.userBox()).contains(QStringLiteral("guard")));
        }
        // The three dialogs do not agree on a missing record: the password dialog answers -1, the
        // other two 0. Callers that compare with a single value would miss one of them.
        QCOMPARE(page.password.setUserManagerInfo(page.device, -1, 57, nullptr), -1);
        QCOMPARE(page.modify.setUserManagerInfo(page.device, -1, 55, nullptr, {}), 0);
        QCOMPARE(page.deleteGroup.setUserManagerInfo(page.device, -1, 59, nullptr), 0);
    }

    // One dialog goes through three attempts: new passwords that differ, which it stops itself, a
    // wrong old password, which the device refuses, and a correct one. Nothing is reopened in
    // between, so each step builds on the fields the last one left.
    void aPasswordChangeChecksTheOldPasswordOnTheDevice()
    {
        UserPageHost page;
        page.device = lobby();
        QVERIFY(page.read(52));
        CUserManagerModifyPassword& dialog = page.password;
        QCOMPARE(dialog.setUserManagerInfo(page.device, -1, 57, reinterpret_cast<char*>(page.record.get())),
                 1);
        dialog.userBox()->setCurrentIndex(dialog.userBox()->findText(QStringLiteral("guard")));
        QTest::keyClicks(dialog.newPasswordEdit(), QStringLiteral("abc"));
        // Differs from the new password in case alone, so the comparison has to be case-sensitive.
        QTest::keyClicks(dialog.confirmPasswordEdit(), QStringLiteral("ABC"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral("The New Password is not the same with the Confirm Password !"));
        // No request went out, which is also why the toast above can be checked without waiting.
        QVERIFY(!dialog.awaitingResult());

        // setText replaces the "ABC" still in the field; keyClicks would add to it.
        dialog.confirmPasswordEdit()->setText(QStringLiteral("abc"));
        QTest::keyClicks(dialog.oldPasswordEdit(), QStringLiteral("wrong"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().last() == QStringLiteral("Modify Password Failed!"); }, kWait));
        QCOMPARE(dialog.oldPasswordEdit()->text(), QStringLiteral("wrong")); // what was typed stays

        dialog.oldPasswordEdit()->setText(QStringLiteral("guard"));
        // Noted before the click, because the reread that follows a success may be answered before
        // the test gets to look for it.
        const int reads = int(page.reads.size());
        dialog.show();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().last() == QStringLiteral("Modify Password Success!"); }, kWait));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The success toast says nothing about the reread. A larger count together with code 60
        // identifies it, since the test's own read used 52.
        QVERIFY(pagetest::waitUntil(
            [&] { return page.reads.size() > reads && page.reads.last().first == 60; }, kWait));
        // What the device kept of the request: 96 bytes, the name at 0, no password.
        const std::vector<uint8_t> kept =
            devsim::World::instance().configRecord(lobbyInWorld(), SENDRA_CMD_PASSWORD_MODIFY, -1);
        QCOMPARE(int(kept.size()), 96);
        // Building the QByteArray from a bare pointer stops at the first zero byte, so this
        // compares the name and not the rest of the 96 bytes.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(kept.data())), QByteArray("guard"));
        // The next login needs the new password.
        devsim::LoginTarget target;
        target.text = "127.0.0.11";
        int session = 0;
        // The old password is tried first and must fail. Without this line a device that accepts
        // both passwords would pass.
        QVERIFY(!devsim::World::instance().login(target, 0, "guard", "guard", 2000, nullptr, &session).ok());
        QVERIFY(devsim::World::instance().login(target, 0, "guard", "abc", 2000, nullptr, &session).ok());
        // Closes the session that the successful login opened.
        devsim::World::instance().logout(session);
    }

    // The page's table: 100 names, the devices' own order.
    void theRightNamesOfThePage()
    {
        const QStringList names = deviceUserRightNames();
        QCOMPARE(names.size(), 100);
        QStringList distinct = names;
        // removeDuplicates returns how many entries it removed, so 0 means that all 100 names
        // differ.
        QCOMPARE(distinct.removeDuplicates(), 0);
        QCOMPARE(names.first(), QStringLiteral("Account"));
        QCOMPARE(names.indexOf(QStringLiteral("Monitor_01")), 14);
        // The replay names are not in numeric order: Replay_20 stands before Replay_16, and
        // Replay_21 follows directly after 16. Sorting the table would break this.
        QVERIFY(names.indexOf(QStringLiteral("Replay_20")) < names.indexOf(QStringLiteral("Replay_16")));
        QCOMPARE(names.indexOf(QStringLiteral("Replay_16")) + 1, names.indexOf(QStringLiteral("Replay_21")));
        QCOMPARE(names.last(), QStringLiteral("ImExport"));
    }

    void theNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("spaces around") << QStringLiteral("  bob  ") << true;
        QTest::newRow("ampersand inside") << QStringLiteral("a&b") << true;
        // Leading blanks do not hide an ampersand: "  &x" is refused like "&x", while "a&b" passes
        // because its ampersand is not the first visible character. Blanks alone count as empty.
        for (const char* refused : {"", "   ", "&x", "  &x", "a.b", "a[b", "a]b", "a%b", "a\"b", "a\\b"})
            QTest::newRow(refused) << QString::fromLatin1(refused) << false;
    }
    void theNameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(CUserManagerModifyUser::isValidUserName(name), valid);
    }

    // Group rights [A, B, C], user rights [B, X]: rows A, B, C with only B checked; OK sends the
    // whole 6568-byte request with the rights shown checked.
    void rightsFollowTheGroupAndTheRequestCarriesThem()
    {
        // Built by hand and not read from the device, so that group and user rights overlap only
        // in part. The device does not know these users, yet it keeps the request it refuses,
        // which lets the test inspect the bytes.
        auto info = std::make_unique<USER_MANAGE_INFO>();
        std::memset(info.get(), 0, sizeof *info);
        info->groupNum = 2;
        // Group 0 has a right that "crew" lacks, so a fallback to group 0 can be told from the
        // user's real group.
        put(info->groups[0].name, "g0");
        info->groups[0].rightNum = 1;
        put(info->groups[0].rights[0], "Z");
        put(info->groups[1].name, "crew");
        info->groups[1].rightNum = 3;
        put(info->groups[1].rights[0], "A");
        put(info->groups[1].rights[1], "B");
        put(info->groups[1].rights[2], "C");
        info->userNum = 2;
        put(info->users[0].name, "ann");
        put(info->users[0].groupName, "crew");
        info->users[0].rightNum = 2;
        put(info->users[0].rights[0], "B");
        put(info->users[0].rights[1], "X");
        // A value other than 0 or 1, so that its copy in the request can be recognised.
        info->users[0].reserved = 5;
        info->users[0].sharable = 0;
        put(info->users[1].name, "lost");
        put(info->users[1].groupName, "nowhere");

        UserPageHost page;
        page.device = lobby();
        CUserManagerModifyUser& dialog = page.modify;
        // Two lists matched by position: B is shown as "Bee". C has no entry and is shown under
        // its own name.
        const UserRightNames names{{QStringLiteral("B")}, {QStringLiteral("Bee")}};
        QCOMPARE(dialog.setUserManagerInfo(page.device, -1, 55, reinterpret_cast<char*>(info.get()), names),
                 1);
        // The record says 0 for this user, so the tick cannot have come from it.
        QVERIFY(dialog.sharableBox()->isChecked()); // checked at every opening
        QStandardItemModel* rows = dialog.rightsModel();
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(rows->item(1, 1)->text(), QStringLiteral("Bee"));
        QCOMPARE(rows->item(2, 1)->text(), QStringLiteral("C"));
        QCOMPARE(rows->item(0, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(rows->item(1, 0)->checkState(), Qt::Checked);
        QCOMPARE(rows->item(2, 0)->checkState(), Qt::Unchecked);

        // A user whose group matches none: group 0's rights.
        dialog.userBox()->setCurrentIndex(1);
        QCOMPARE(dialog.groupBox()->currentText(), QStringLiteral("g0"));
        QCOMPARE(rows->rowCount(), 1);
        // Back to "ann", which rebuilds the three rows that the request below is made from.
        dialog.userBox()->setCurrentIndex(0);

        dialog.userEdit()->setText(QStringLiteral("anna"));
        QTest::mouseClick(dialog.modifyButton(), Qt::LeftButton);
        QVERIFY(dialog.awaitingResult());
        // The world has no "ann": refused, and the dialog stays open with its fields.
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().last() == QStringLiteral("Modify User Failed!"); }, kWait));
        QVERIFY(!dialog.awaitingResult());
        const std::vector<uint8_t> kept =
            devsim::World::instance().configRecord(lobbyInWorld(), SENDRA_CMD_USER_MODIFY, -1);
        QCOMPARE(int(kept.size()), 6568);
        auto text = [&kept](size_t at) {
            return QByteArray(reinterpret_cast<const char*>(kept.data() + at));
        };
        // The request names the user twice: the old name at 0 tells the device whom to change, the
        // name typed in the field follows at 6500.
        QCOMPARE(text(0), QByteArray("ann"));
        int32_t count = 0;
        std::memcpy(&count, kept.data() + 32, 4);
        // The record gave the user two rights, B and X. X is not among the group's rights and so
        // has no row to be checked, which leaves one right to send.
        QCOMPARE(count, 1);
        QCOMPARE(text(36), QByteArray("B"));
        QCOMPARE(text(6436), QByteArray("crew"));
        QCOMPARE(text(6500), QByteArray("anna"));
        QCOMPARE(int(kept[6532]), 0);
        QCOMPARE(int(kept[6564]), 5); // the reserved flag, copied
        QCOMPARE(int(kept[6565]), 1); // sharable, as the box says
        QCOMPARE(dialog.userEdit()->text(), QStringLiteral("anna"));

        // Select all checks every row; a refused name sends nothing.
        dialog.selectAllBox()->setChecked(true);
        QCOMPARE(rows->item(0, 0)->checkState(), Qt::Checked);
        dialog.userEdit()->setText(QStringLiteral(" &x"));
        QTest::mouseClick(dialog.modifyButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral(
                     "user name can not contain .[ ] %\\  can not begin with &, also can not be empty"));
        QVERIFY(!dialog.awaitingResult());
    }

    // Changes the memo alone and follows it the whole way: dialog, device, reread, record. The
    // record is checked only after the read with code 60 has been answered, since until then it
    // holds the old memo.
    void aUserChangedOnTheDeviceShowsInTheNextRead()
    {
        UserPageHost page;
        page.device = lobby();
        QVERIFY(page.read(52));
        CUserManagerModifyUser& dialog = page.modify;
        QCOMPARE(
            dialog.setUserManagerInfo(page.device, -1, 55, reinterpret_cast<char*>(page.record.get()), {}),
            1);
        dialog.userBox()->setCurrentIndex(dialog.userBox()->findText(QStringLiteral("guard")));
        QCOMPARE(dialog.groupBox()->currentText(), QStringLiteral("user"));
        dialog.memoEdit()->setText(QStringLiteral("night shift"));
        dialog.show();
        QTest::mouseClick(dialog.modifyButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().last() == QStringLiteral("Modify User Success!"); }, kWait));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(pagetest::waitUntil([&] { return !page.reads.isEmpty() && page.reads.last().first == 60; },
                                    kWait));
        bool found = false;
        for (int u = 0; u < page.record->userNum; ++u)
            if (field(page.record->users[u].name) == QStringLiteral("guard"))
                found = field(page.record->users[u].memo) == QStringLiteral("night shift");
        QVERIFY(found);
    }

    // After g1 of [g1, g0, g2, g3] goes, the list and the copy stay in step even though g0 has
    // no rights; the last group gone, OK sends nothing; a group with members stays.
    void deletingGroupsKeepsListAndCopyInStep()
    {
        UserPageHost page;
        page.device = lobby();
        QVERIFY(page.read(52));
        CUserManagerDeleteGroup& dialog = page.deleteGroup;
        QCOMPARE(dialog.setUserManagerInfo(page.device, -1, 59, reinterpret_cast<char*>(page.record.get())),
                 1);
        const QStringList all = entries(dialog.groupBox());
        QCOMPARE(all.mid(all.size() - 4), (QStringList{"g1", "g0", "g2", "g3"}));

        // "guard" belongs to this group, so the device refuses to delete it and the list must keep
        // its length.
        dialog.groupBox()->setCurrentIndex(int(all.indexOf(QStringLiteral("user"))));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().last() == QStringLiteral("Delete Group Failed!"); }, kWait));
        QCOMPARE(dialog.groupBox()->count(), all.size());

        dialog.groupBox()->setCurrentIndex(int(all.indexOf(QStringLiteral("g1"))));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().last() == QStringLiteral("Delete Group Success!"); }, kWait));
        // After a deletion the first entry is selected, so the next group has to be chosen again
        // by name.
        QCOMPARE(dialog.groupBox()->currentIndex(), 0);
        const QStringList after = entries(dialog.groupBox());
        QCOMPARE(after.mid(after.size() - 3), (QStringList{"g0", "g2", "g3"}));
        // An index from the list is used directly on the copy. If the copy did not close the gap
        // left by g1, or the list skipped g0 for having no rights, this would find another group.
        QCOMPARE(field(dialog.copy()->groups[after.indexOf(QStringLiteral("g2"))].name),
                 QStringLiteral("g2"));
        dialog.groupBox()->setCurrentIndex(int(after.indexOf(QStringLiteral("g2"))));
        QCOMPARE(dialog.groupNameEdit()->text(), QStringLiteral("g2"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil(
            [] {
                // The toast for g1 has the same text, so last() alone would be true at once. The
                // count of 2 makes the wait last until g2's own result.
                return pagetest::toasts().last() == QStringLiteral("Delete Group Success!") &&
                       pagetest::toasts().all().count(QStringLiteral("Delete Group Success!")) == 2;
            },
            kWait));
        const std::vector<uint8_t> kept =
            devsim::World::instance().configRecord(lobbyInWorld(), SENDRA_CMD_GROUP_DELETE, -1);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(kept.data())), QByteArray("g2"));

        // A result nobody waits for, and one for another device, change nothing.
        const int toastsBefore = int(pagetest::toasts().all().size());
        // The dialog has already handled its result and waits for nothing, so a second success
        // must not remove another group.
        dialog.onUpdateDeleteGroupResult(1);
        // Any number other than the page's device will do. The host returns before it emits a
        // signal or posts a read.
        page.onUpdateUserManagerResult(page.device + 1000, -1, 59, 1);
        QCOMPARE(int(pagetest::toasts().all().size()), toastsBefore);
        const QStringList left = after.mid(0, after.size() - 3) + QStringList{"g0", "g3"};
        QCOMPARE(entries(dialog.groupBox()), left);
    }
};

PAGE_TEST(TestUserDialogs);

namespace {

// Lobby gains four groups without members; g0 has no rights.
QByteArray world()
{
    QFile demo(QStringLiteral(PELKO_DEMO_WORLD));
    // The empty result makes main's write return 0, which ends the program with code 2.
    if (!demo.open(QIODevice::ReadOnly))
        return {};
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray devices = root.value("devices").toArray();
    for (int i = 0; i < devices.size(); ++i) {
        // QJson values are copies, so an edit reaches the result only when device is put back into
        // devices and devices back into root.
        QJsonObject device = devices[i].toObject();
        if (device.value("address").toString() != QLatin1String("127.0.0.11"))
            continue;
        // Replaces the device's whole group list, so admin and user have to be repeated here. The
        // order matters to the deletion test, which expects g1, g0, g2, g3 at the end; g0 stands
        // in the middle so that groups follow the one without rights.
        QJsonArray groups{
            QJsonObject{{"name", "admin"}, {"rights", QJsonArray{"ShutDown", "Monitor_01", "Replay_01"}}},
            QJsonObject{{"name", "user"}, {"rights", QJsonArray{"Monitor_01", "Replay_01"}}},
            QJsonObject{{"name", "g1"}, {"rights", QJsonArray{"Monitor_01"}}},
            QJsonObject{{"name", "g0"}, {"rights", QJsonArray{}}},
            QJsonObject{{"name", "g2"}, {"rights", QJsonArray{"Replay_01"}}},
            QJsonObject{{"name", "g3"}, {"rights", QJsonArray{"ShutDown"}}}};
        // Contains every right that the groups above use; a right added to a group belongs here
        // too.
        device["rights"] = QJsonArray{"ShutDown", "Monitor_01", "Replay_01"};
        device["groups"] = groups;
        devices[i] = device;
    }
    root["devices"] = devices;
    return QJsonDocument(root).toJson();
}

} // namespace

int main(int argc, char** argv)
{
    // Removes the folder and the world file when it goes out of scope, so it has to live until run
    // returns.
    QTemporaryDir folder;
    QFile file(folder.path() + "/world.json");
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(world()) <= 0)
        return 2;
    // Flushes the buffered text, so that the runner finds a complete file under this name.
    file.close();
    pagetest::Options options;
    options.world = file.fileName();
    // The name is what lobby() looks up, and the address is the one that world() edits and
    // lobbyInWorld() searches for. They have to change together.
    options.devices = {{"127.0.0.11", 34567, "Lobby"}};
    return pagetest::run(argc, argv, options);
}

#include "test_user_dialogs.moc"
