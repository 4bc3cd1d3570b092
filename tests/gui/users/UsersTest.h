#pragma once
// What the users page's tests share: the users store as the file holds it, the store put back to
// the administrator alone with the administrator logged in, and a card's fields typed into.
#include "PelkoClient.h"

#include <QList>
#include <QString>

class CUserInfoWidget;
class QLineEdit;

namespace userstest {

struct StoredUser
{
    QString name;
    int type = -1;
    int right = -1;
    bool operator==(const StoredUser& other) const
    {
        return name == other.name && type == other.type && right == other.right;
    }
};

// "select Name, Type, Right from Users" on <application directory>/data/users/users.db, in id order.
QList<StoredUser> storedUsers();
// The administrator logged in and the only account (the others removed).
void onlyTheAdministrator();
// Logs in as name/password through the facade; the login's result.
int loginAs(const QString& name, const QString& password);
int loginAdministrator();
// The logged-in account's record.
Pelko_UserInfo loggedIn();
// Replaces the field's text as typing would: select all, then type the text.
void typeInto(QLineEdit* edit, const QString& text);
// Types the text key by key as text input (any script) at the cursor.
void typeText(QLineEdit* edit, const QString& text);

} // namespace userstest
