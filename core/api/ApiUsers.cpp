// Exports of the client users, the client login and the update check.
#include "PelkoClient.h"
#include "core/api/ClientContext.h"
#include "core/api/ClientLogin.h"
#include "core/api/LibraryState.h"
#include "core/base/CodePage.h"
#include "core/base/WriteLogThread.h"
#include "core/stores/RemovedUserFolder.h"
#include "core/stores/UserInfoManager.h"
#include "platform/quorcloud/QuorCloudClientAPI.h"

#include <cstring>
#include <memory>

namespace {

CUserInfoManager* users()
{
    return CUserInfoManager::instance();
}

// Copies a fixed text field into a caller's field of the same size: at most size - 1 bytes and a
// terminator, whatever the source holds.
template <size_t N> void copyField(char* out, const char (&field)[N])
{
    pelko::copyBounded(pelko::fieldBytes(field), out, N);
}

// A name or password longer than its field would be stored cut, and the cut one is not what the
// user typed: such a text is refused with an error-log line instead.
bool fitsUserFields(const char* function, const char* name, const char* password)
{
    Pelko_UserInfo user;
    const char* what = nullptr;
    if (std::strlen(name) >= sizeof user.Name)
        what = "name";
    else if (std::strlen(password) >= sizeof user.Password)
        what = "password";
    if (!what)
        return true;
    CWriteLogThread::instance()->append(QStringLiteral("%1 failed, the %2 is longer than %3 bytes")
                                            .arg(QLatin1String(function), QLatin1String(what))
                                            .arg(sizeof user.Name - 1));
    return false;
}

// Changing the accounts is an administrator's: while an account of another type is logged in the
// change is refused. Without a login (no context, or no login record yet) the library's own callers
// keep managing the store. The line names the function only, never an account.
bool accountChangeRefused(const char* function)
{
    const CClientContext* context = CClientContext::existing();
    if (!context || context->loginUser().Type == 0)
        return false;
    CWriteLogThread::instance()->append(
        QStringLiteral("%1 failed, the logged-in user is no administrator").arg(QLatin1String(function)));
    return true;
}

} // namespace

PELKO_CLIENT_API int Pelko_Client_UserLogin(const char* name, const char* password, int accountType,
                                            const char* server)
{
    PELKO_REQUIRE_STARTED();
    return pelko::CClientLogin::instance()->login(name, password, accountType, server);
}

PELKO_CLIENT_API int Pelko_Client_GetLoginedUser(Pelko_UserInfo* out)
{
    PELKO_REQUIRE_STARTED();
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    *out = CClientContext::instance()->loginUser();
    return PELKO_CLIENT_SUCCESS;
}

PELKO_CLIENT_API int Pelko_Client_GetUserPower(int right)
{
    PELKO_REQUIRE_STARTED();
    const Pelko_UserInfo user = CClientContext::instance()->loginUser();
    return (uint32_t(user.Right) >> (right & 31)) & 1u;
}

PELKO_CLIENT_API int Pelko_Client_GetFirstUser(Pelko_UserInfo* out)
{
    if (!out)
        return 0;
    return users()->copyFirstUser(out) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_GetNextUser(Pelko_UserInfo* out)
{
    if (!out)
        return 0;
    return users()->copyNextUser(out) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_CheckUserExist(const char* name)
{
    if (!name)
        return 0;
    return users()->userExists(QByteArray(name)) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_AddUser(const char* name, const char* password, int rights)
{
    if (!name || !password)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    if (accountChangeRefused("Pelko_Client_AddUser"))
        return PELKO_CLIENT_ERROR_NO_POWER;
    // A user's name is also the name of its data directory.
    if (!pelko::isSafeUserName(QByteArray(name)) || !fitsUserFields("Pelko_Client_AddUser", name, password))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    if (users()->userExists(QByteArray(name)))
        return PELKO_CLIENT_ERROR_USER_HASEXIST;
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    pelko::copyToField(user.Name, name);
    pelko::copyToField(user.Password, password);
    user.Type = 1;
    user.Right = rights;
    return users()->addUser(user);
}

PELKO_CLIENT_API int Pelko_Client_RemoveUser(const char* name)
{
    PELKO_REQUIRE_STARTED();
    if (!name)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    if (accountChangeRefused("Pelko_Client_RemoveUser"))
        return PELKO_CLIENT_ERROR_NO_POWER;
    Pelko_UserInfo user;
    if (!users()->copyUserByName(QByteArray(name), &user))
        return PELKO_CLIENT_ERROR_USER_NOTEXIST;
    // Without the built-in administrator nobody could manage the users; removing the user who is
    // logged in would leave a session without an account.
    const Pelko_UserInfo current = CClientContext::instance()->loginUser();
    const bool loggedIn = current.AccountType == 0 && pelko::fieldBytes(current.Name) == QByteArray(name) &&
                          !CClientContext::instance()->dataDirectory().isEmpty();
    if (user.Type == 0 || loggedIn) {
        CWriteLogThread::instance()->append(
            QStringLiteral("Pelko_Client_RemoveUser failed, %1 cannot be removed")
                .arg(user.Type == 0 ? QStringLiteral("the built-in administrator")
                                    : QStringLiteral("the logged-in user")));
        return 0;
    }
    // The user's data folder goes with the user, set aside first, so that a new user of the same
    // name starts empty; when the store does not keep the removal, the folder is given back.
    const pelko::SetAsideFolder folder = pelko::setAsideUserFolder(QByteArray(name));
    if (folder.result != 1)
        return folder.result;
    if (users()->removeUserByName(QByteArray(name)))
        return 1;
    pelko::putBackUserFolder(QByteArray(name), folder);
    // A store that did not keep the removal says why (full, read-only, not permitted).
    return users()->store().lastWriteResult();
}

PELKO_CLIENT_API int Pelko_Client_EditUser(const char* name, const char* newName, const char* newPassword,
                                           int rights)
{
    if (!name || !newName || !newPassword)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    if (accountChangeRefused("Pelko_Client_EditUser"))
        return PELKO_CLIENT_ERROR_NO_POWER;
    if (!pelko::isSafeUserName(QByteArray(newName)) ||
        !fitsUserFields("Pelko_Client_EditUser", newName, newPassword))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    Pelko_UserInfo current;
    if (!users()->copyUserByName(QByteArray(name), &current))
        return PELKO_CLIENT_ERROR_USER_NOTEXIST;
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    user.ID = current.ID;
    pelko::copyToField(user.Name, newName);
    pelko::copyToField(user.Password, newPassword);
    user.AccountType = 0;
    user.Type = current.Type;
    user.Right = rights;
    return users()->updateUser(current.ID, &user);
}

PELKO_CLIENT_API int Pelko_Client_AddDeviceToUser(const char*, long)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

PELKO_CLIENT_API int Pelko_Client_RemoveDeviceFromUser(const char*, long)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

PELKO_CLIENT_API int Pelko_Client_CheckAppUpdate(char* info)
{
    if (!info)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    constexpr size_t kIdentSize = 32;
    constexpr size_t kText1Offset = 32;
    constexpr size_t kText2Offset = 160;
    static_assert(kText2Offset + sizeof(QuorCloud_UpdateAnswer::Text2) == PELKO_APP_UPDATE_INFO_SIZE,
                  "the caller's buffer holds the identification and both answer texts");

    const pelko::CloudSettings& settings = pelko::cloudSettings();
    // The connection result is not looked at: the check itself reports a failure.
    QuorCloudClient_Init(settings.updateServer.constData(), pelko::kCloudPort, pelko::kCloudTimeoutMs);

    QuorCloud_UpdateAnswer answer;
    std::memset(&answer, 0, sizeof answer);
    std::memcpy(answer.Ident, info, kIdentSize);
    auto version = std::make_unique<QuorCloud_VersionInfo>();
    std::memset(version.get(), 0, sizeof *version);
    version->Kind[0] = '1';
    pelko::copyToField(version->Version, settings.clientVersion);

    if (QuorCloudClient_TestUpdate(&answer, version.get(), 1) < 0)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    copyField(info + kText1Offset, answer.Text1);
    copyField(info + kText2Offset, answer.Text2);
    copyField(info, answer.Ident);
    return answer.Status;
}
