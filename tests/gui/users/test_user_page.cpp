// The users page on the real library: page 15 from the factory for the administrator only, the
// row of cards with the add button, new operators and their names, the fifth card, removal, the
// new operator's first password from the application settings, and an operator who may change
// nothing.
#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/UserFolder.h"
#include "gui/users/CUserInfoWidget.h"
#include "gui/users/CUserListWidget.h"
#include "gui/users/CUserManageWidget.h"
#include "gui/users/UserPages.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/users/SettingsTest.h"
#include "tests/gui/users/UsersTest.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/PageTest.h"

#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QStackedLayout>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mount.h>

using namespace userstest;

namespace {

QStringList cardNames(const CUserListWidget& list)
{
    QStringList names;
    for (const CUserInfoWidget* card : list.cards())
        names << QString::fromLocal8Bit(card->userInfo().Name);
    return names;
}

QStringList storedNames()
{
    QStringList names;
    for (const StoredUser& user : storedUsers())
        names << user.name;
    return names;
}

// The widgets of the row in order: cards by their names, then "add" and "filler".
QStringList rowOrder(const CUserListWidget& list)
{
    QStringList order;
    auto* row = qobject_cast<QHBoxLayout*>(list.group()->layout());
    for (int i = 0; row && i < row->count(); ++i) {
        QWidget* w = row->itemAt(i)->widget();
        if (auto* card = qobject_cast<CUserInfoWidget*>(w))
            order << QString::fromLocal8Bit(card->userInfo().Name);
        else if (w == list.addButton())
            order << QStringLiteral("add");
        else
            order << QStringLiteral("filler");
    }
    return order;
}

// Every text file of the application directory (logs, settings) that holds the text; the skin
// and the users database (which keeps names as the store's records) left out.
QStringList filesHolding(const QByteArray& text)
{
    QStringList found;
    QDirIterator it(appDirectory(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/skin/")) || path.contains(QStringLiteral("users.db")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << path;
    }
    return found;
}

} // namespace

class TestUserPage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        onlyTheAdministrator();
        QSettings(clientSettingsPath(), QSettings::IniFormat).remove(QStringLiteral("Users"));
    }
    void cleanupTestCase() { onlyTheAdministrator(); }

    void thePageComesFromTheFactoryForTheAdministrator()
    {
        registerUserPages();
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        QVERIFY(manager->hasPower(FuncWidget_UserManage));
        auto* page = qobject_cast<CUserManageWidget*>(manager->getWidget(FuncWidget_UserManage));
        QVERIFY(page);
        QCOMPARE(manager->getWidget(FuncWidget_UserManage), page);
        QCOMPARE(page->objectName(), QStringLiteral("UserManageWidget"));
        auto* stack = qobject_cast<QStackedLayout*>(page->layout());
        QVERIFY(stack);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->widget(0), page->userList());
        delete page;
    }

    void aFreshStoreShowsTheAdministratorThenTheAddButton()
    {
        CUserListWidget list(nullptr);
        list.show();
        QCOMPARE(list.group()->title(), QStringLiteral("User List"));
        QCOMPARE(list.group()->objectName(), QStringLiteral("ButtonPanelGroup"));
        QCOMPARE(list.addButton()->objectName(), QStringLiteral("AddUserButton"));
        QCOMPARE(list.addButton()->size(), QSize(150, 115));
        QCOMPARE(list.addButton()->toolTip(), QStringLiteral("Add"));
        QCOMPARE(list.cardCount(), 1);
        QCOMPARE(rowOrder(list), (QStringList{"admin", "add", "filler"}));
        CUserInfoWidget* admin = list.cards().at(0);
        QVERIFY(admin->removeButton()->isHidden());
        QVERIFY(admin->loginMark()->isVisible());
        QVERIFY(list.addButton()->isVisible());
    }

    void addingNamesOperatorsInTurnUpToFiveCards()
    {
        CUserListWidget list(nullptr);
        list.show();
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QCOMPARE(cardNames(list), (QStringList{"admin", "operator", "operator2", "operator3"}));
        QCOMPARE(rowOrder(list),
                 (QStringList{"admin", "operator", "operator2", "operator3", "add", "filler"}));
        const QList<StoredUser> stored = storedUsers();
        QCOMPARE(stored.size(), 4);
        for (int i = 1; i < 4; ++i)
            QCOMPARE(stored.at(i), (StoredUser{cardNames(list).at(i), 1, 65535}));
        // New operators have no password yet (they cannot log in until the administrator gives them
        // one), an operator's picture and a remove button.
        for (const char* name : {"operator", "operator2", "operator3"})
            QCOMPARE(loginAs(QLatin1String(name), QString()), int(PELKO_CLIENT_ERROR_PASSWORD_NOT_SET));
        QCOMPARE(loginAdministrator(), 1);
        for (CUserInfoWidget* card : list.cards().mid(1)) {
            QCOMPARE(card->userInfo().Type, 1);
            QVERIFY(!card->removeButton()->isHidden());
            QVERIFY(card->loginMark()->isHidden());
        }
        QVERIFY(list.addButton()->isVisible());

        // The fifth card hides the add button.
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QCOMPARE(list.cardCount(), 5);
        QVERIFY(list.addButton()->isHidden());

        // Removing one shows it again; the account and its card are gone.
        QPointer<CUserInfoWidget> second = list.cards().at(2);
        QTest::mouseClick(second->removeButton(), Qt::LeftButton);
        QCOMPARE(list.cardCount(), 4);
        QVERIFY(list.addButton()->isVisible());
        QCOMPARE(storedNames(), (QStringList{"admin", "operator", "operator3", "operator4"}));
        QCOMPARE(cardNames(list), (QStringList{"admin", "operator", "operator3", "operator4"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(second.isNull());

        // The freed name is the next one given.
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QCOMPARE(cardNames(list).last(), QStringLiteral("operator2"));
    }

    void moreThanFiveStoredAccountsAllShow()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        for (int i = 1; i <= 6; ++i)
            QVERIFY(logic->addUser(QStringLiteral("guard%1").arg(i), QString(), 1) > 0);
        CUserListWidget list(nullptr);
        QCOMPARE(list.cardCount(), 7);
        QVERIFY(list.addButton()->isHidden());
        // One removal still leaves more than four: the button stays hidden.
        list.onUserRemoved(long(list.cards().at(6)->userInfo().ID));
        QCOMPARE(list.cardCount(), 6);
        QVERIFY(list.addButton()->isHidden());
        // An id no card has changes nothing.
        list.onUserRemoved(999999);
        QCOMPARE(list.cardCount(), 6);
    }

    void removingAnAccountTheStoreNoLongerKnowsTakesTheCard()
    {
        CUserListWidget list(nullptr);
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QVERIFY(CGlobalLogic::instance()->removeUser(QStringLiteral("operator")));
        list.onUserRemoved(long(list.cards().at(1)->userInfo().ID));
        QCOMPARE(list.cardCount(), 1);
        // The administrator's card cannot go: the store refuses and the card stays.
        list.onUserRemoved(long(list.cards().at(0)->userInfo().ID));
        QCOMPARE(list.cardCount(), 1);
        QCOMPARE(storedNames(), QStringList{"admin"});
    }

    // A user whose data folder is a file system of its own (a disk mounted there) is not removed,
    // and the window says why: the card and the account stay.
    void aUserWhoseFolderIsAMountPointStaysAndTheWindowSaysWhy()
    {
        CUserListWidget list(nullptr);
        list.show();
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        const QString folder = userFolder(QStringLiteral("operator"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray at = QFile::encodeName(folder);
        QVERIFY2(::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m,mode=0700") == 0,
                 std::strerror(errno));
        const QString told =
            QStringLiteral("The user operator was not removed: a file system is mounted at the "
                           "user's data folder %1")
                .arg(QDir::toNativeSeparators(folder));
        QTest::mouseClick(list.cards().at(1)->removeButton(), Qt::LeftButton);
        const bool shown = pagetest::waitUntil([&] { return pagetest::toasts().contains(told); });
        const QStringList cards = cardNames(list);
        const QStringList stored = storedNames();
        ::umount2(at.constData(), MNT_DETACH);
        QVERIFY2(shown, qPrintable(pagetest::toasts().all().join('|')));
        QCOMPARE(cards, (QStringList{"admin", "operator"}));
        QCOMPARE(stored, (QStringList{"admin", "operator"}));
    }

    void aNewOperatorsFirstPasswordIsTheApplicationSetting()
    {
        settingstest::setAppKeys({{QStringLiteral("Users/NewOperatorPassword"), QStringLiteral("first-pw")}});
        CUserListWidget list(nullptr);
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QCOMPARE(cardNames(list), (QStringList{"admin", "operator"}));
        QCOMPARE(loginAs(QStringLiteral("operator"), QString()), int(PELKO_CLIENT_ERROR_INVALID_PASSWORD));
        QCOMPARE(loginAs(QStringLiteral("operator"), QStringLiteral("first-pw")), 1);
        QCOMPARE(loginAdministrator(), 1);
    }

    void namesAndPasswordsReachNoLog()
    {
        CUserListWidget list(nullptr);
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        CUserInfoWidget* card = list.cards().at(1);
        card->onEditPassword();
        card->nameEdit()->setText(QStringLiteral("quietname"));
        card->passwordEdit()->setText(QStringLiteral("Zq7-secret-pw"));
        card->confirmEdit()->setText(QStringLiteral("Zq7-secret-pw"));
        card->onOK();
        QVERIFY(!card->isEditMode());
        // Refusals and failures, which write error lines: a name used, a rights change refused.
        QVERIFY(CGlobalLogic::instance()->addUser(QStringLiteral("quietother"),
                                                  QStringLiteral("Zq7-other-pw"), 1) > 0);
        card->onEditPassword();
        card->nameEdit()->setText(QStringLiteral("quietother"));
        card->confirmEdit()->setText(QStringLiteral("Zq7-secret-pw"));
        card->onOK();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("the user was exist"));
        card->onCancel();
        QCOMPARE(loginAs(QStringLiteral("quietname"), QStringLiteral("Zq7-secret-pw")), 1);
        QCOMPARE(CGlobalLogic::instance()->addUser(QStringLiteral("quietthird"),
                                                   QStringLiteral("Zq7-third-pw"), 1),
                 int(PELKO_CLIENT_ERROR_NO_POWER));
        QCOMPARE(loginAdministrator(), 1);
        QVERIFY(CGlobalLogic::instance()->removeUser(QStringLiteral("quietother")));
        // The error log is written by a thread of the library: its lines are there once a later
        // line is.
        QVERIFY(pagetest::waitUntil([] { return !filesHolding("Pelko_Client_AddUser failed").isEmpty(); }));
        for (const char* secret : {"Zq7-", "quietname", "quietother", "quietthird"})
            QCOMPARE(filesHolding(secret), QStringList());
    }

    void anOperatorChangesNothing()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        QVERIFY(logic->addUser(QStringLiteral("watcher"), QStringLiteral("w1"), 65535) > 0);
        QVERIFY(logic->addUser(QStringLiteral("other"), QString(), 65535) > 0);
        QCOMPARE(loginAs(QStringLiteral("watcher"), QStringLiteral("w1")), 1);
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        // Every right in the word, yet no administrator.
        QVERIFY(!manager->hasPower(FuncWidget_UserManage));
        QVERIFY(manager->hasPower(FuncWidget_SystemConfig));

        CUserListWidget list(nullptr);
        list.show();
        QCOMPARE(list.cardCount(), 3);
        for (CUserInfoWidget* card : list.cards()) {
            QVERIFY(!card->editButton()->isEnabled());
            QVERIFY(!card->userButton()->isEnabled());
            QVERIFY(card->removeButton()->isHidden());
        }
        // The watcher's own card carries the mark.
        QVERIFY(list.cards().at(1)->loginMark()->isVisible());

        // The library refuses, and so does the facade: nothing is added, changed or removed.
        QCOMPARE(Pelko_Client_AddUser("intruder", "", 65535), int(PELKO_CLIENT_ERROR_NO_POWER));
        QCOMPARE(Pelko_Client_EditUser("other", "other", "x", 1), int(PELKO_CLIENT_ERROR_NO_POWER));
        QCOMPARE(Pelko_Client_RemoveUser("other"), int(PELKO_CLIENT_ERROR_NO_POWER));
        QCOMPARE(logic->editUser(QStringLiteral("other"), QStringLiteral("other"), QStringLiteral("x"), 1),
                 int(PELKO_CLIENT_ERROR_NO_POWER));
        QVERIFY(!logic->removeUser(QStringLiteral("other")));
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QCOMPARE(list.cardCount(), 3);
        list.onUserRemoved(long(list.cards().at(2)->userInfo().ID));
        QCOMPARE(list.cardCount(), 3);
        // A card's OK reports the refusal.
        CUserInfoWidget* other = list.cards().at(2);
        other->onEditPassword();
        other->onOK();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("User edit error!-15"));
        QCOMPARE(storedNames(), (QStringList{"admin", "watcher", "other"}));
        QCOMPARE(storedUsers().at(2), (StoredUser{"other", 1, 65535}));

        QCOMPARE(loginAdministrator(), 1);
        QVERIFY(manager->hasPower(FuncWidget_UserManage));
    }
};
PAGE_TEST(TestUserPage);

// The users store on a disk that fills up while the program runs (a small tmpfs over the folder of
// users.db, in place from the library's start): a session of its own, started on that folder.
class TestUserPageOnFullDisk : public QObject
{
    Q_OBJECT

    std::unique_ptr<FaultyFolder> m_folder;

private slots:
    void initTestCase()
    {
        CFuncWidgetManager::releaseInstance();
        CModelManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        m_folder = std::make_unique<FaultyFolder>(appDirectory() + QStringLiteral("/data/users"),
                                                  FaultyFolder::Kind::Full, false);
        CGlobalLogic* logic = CGlobalLogic::instance();
        CModelManager::instance();
        CGlobalLogic::Hooks hooks = CGlobalLogic::programHooks();
        hooks.postMessage = [](const QString& text) { postMessage(text); };
        logic->setHooks(hooks);
        QCOMPARE(loginAdministrator(), 1);
    }
    void init() { pagetest::reset(); }
    void cleanupTestCase() { m_folder.reset(); }

    // A removal the store does not keep: the card stays, as the account does, and the user hears
    // what was not done and why, each time; with room again the same click removes it.
    void aRemovalTheDiskDoesNotKeepIsToldAndTheCardStays()
    {
        CUserListWidget list(nullptr);
        list.show();
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QCOMPARE(storedNames(), (QStringList{"admin", "operator"}));
        QVERIFY(m_folder->fail());
        const QString told = QStringLiteral("Not saved because %1: the removal of the user operator.")
                                 .arg(m_folder->expectedReason());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QTest::mouseClick(list.cards().at(1)->removeButton(), Qt::LeftButton);
            QVERIFY(pagetest::waitUntil([&] { return pagetest::toasts().all().count(told) == attempt; }));
            QCOMPARE(cardNames(list), (QStringList{"admin", "operator"}));
            QCOMPARE(storedNames(), (QStringList{"admin", "operator"}));
        }
        m_folder->restore();
        QTest::mouseClick(list.cards().at(1)->removeButton(), Qt::LeftButton);
        QCOMPARE(cardNames(list), QStringList{"admin"});
        QCOMPARE(storedNames(), QStringList{"admin"});
    }
};
PAGE_TEST(TestUserPageOnFullDisk);

#include "test_user_page.moc"
