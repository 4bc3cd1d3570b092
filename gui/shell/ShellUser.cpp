/*
 * Builds the path of the logged-in user's data folder from the login name, without checking that
 * the folder exists.
 */
#include "gui/shell/ShellUser.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/GlobalLogic.h"

#include <cstring>

QString loggedInUserDirectory()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    if (CGlobalLogic::instance()->getLoginedUser(&user) != 1)
        return {};
    // strnlen bounds the read, since a name that fills the array may have no terminator.
    const QString name = QString::fromLocal8Bit(user.Name, int(strnlen(user.Name, sizeof user.Name)));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    return appDirectory() + QStringLiteral("/data/users/") + name;
}
