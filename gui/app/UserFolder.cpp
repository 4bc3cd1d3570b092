#include "gui/app/UserFolder.h"

#include "PelkoClient.h"
#include "gui/app/AppDirectory.h"

#include <cstring>

bool isUsableUserName(const QString& userName)
{
    if (userName.isEmpty() || userName == QLatin1String(".") || userName.contains(QLatin1String("..")) ||
        userName.contains(QLatin1Char('/')) || userName.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : userName) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString userFolder(const QString& userName)
{
    if (!isUsableUserName(userName))
        return {};
    return appDirectory() + QStringLiteral("/data/users/") + userName;
}

QString loggedInUserName()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    // Asked of the library itself: before a login the answer must not start the library (and
    // with it the facade) just to say that nobody is logged in.
    if (Pelko_Client_GetLoginedUser(&user) != 1)
        return {};
    return QString::fromLocal8Bit(user.Name, int(strnlen(user.Name, sizeof user.Name)));
}

QString loggedInUserFolder()
{
    return userFolder(loggedInUserName());
}
