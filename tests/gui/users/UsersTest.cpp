/*
 * Reads the users store straight from its database file and drives accounts through the shared
 * logic object, so a test can compare what the program did with what was stored. Going back to the
 * lone administrator needs a login first, then removes the others one by one.
 */
#include "tests/gui/users/UsersTest.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/GlobalLogic.h"
#include "tests/support/PageTest.h"
#include "tests/support/TypeText.h"

#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QVariant>
#include <cstring>

namespace userstest {

QList<StoredUser> storedUsers()
{
    QList<StoredUser> users;
    const QString connection = QStringLiteral("users-test-read");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(appDirectory() + QStringLiteral("/data/users/users.db"));
        // Opened read-only, the check can neither create a missing database nor change the one
        // under test.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("select Name, Type, Right from Users order by ID"), db);
            while (q.next())
                users << StoredUser{q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt()};
        }
    }
    // The database and query objects must be gone by now, hence the block above: Qt warns when a
    // connection is removed while still in use.
    QSqlDatabase::removeDatabase(connection);
    return users;
}

int loginAs(const QString& name, const QString& password)
{
    return CGlobalLogic::instance()->userLogin(name, password, 0, nullptr);
}

int loginAdministrator()
{
    return loginAs(QStringLiteral("admin"), QString::fromLatin1(pagetest::Options().adminPassword));
}

Pelko_UserInfo loggedIn()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    CGlobalLogic::instance()->getLoginedUser(&user);
    return user;
}

void onlyTheAdministrator()
{
    QVERIFY(loginAdministrator() == 1);
    // The list is a copy read beforehand, so removing accounts does not disturb the loop. Type 0
    // is kept.
    for (const StoredUser& user : storedUsers()) {
        if (user.type != 0)
            QVERIFY(CGlobalLogic::instance()->removeUser(user.name));
    }
    QCOMPARE(storedUsers().size(), 1);
}

void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    // Typing an empty text would send no key and leave the selected text standing, so Backspace
    // deletes it.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        typeText(edit, text);
}

void typeText(QLineEdit* edit, const QString& text)
{
    pelko::test::typeText(edit, text);
}

} // namespace userstest
