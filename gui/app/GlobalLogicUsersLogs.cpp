// The facade's client users and its operation log: the user wrappers, the log writers that the
// other areas call, and the events that only write a record or show a text.
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/GlobalLogicParts.h"
#include "gui/app/StoreNotice.h"

#include <cstring>

using namespace logicparts;

// ---- client users and login --------------------------------------------------------------------

int CGlobalLogic::userLogin(const QString& user, const QString& password, int type, const char* server)
{
    // Stores found damaged while the user's data is read are told together once it has been read
    // (the login event lets the notice go).
    CStoreNotice::hold();
    const int result =
        Pelko_Client_UserLogin(local8(user).constData(), local8(password).constData(), type, server);
    if (result != 1)
        CStoreNotice::letGo();
    return result;
}

int CGlobalLogic::loadUsers()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    if (Pelko_Client_GetFirstUser(&user) <= 0)
        return 0;
    do {
        emit userAdded(user);
    } while (Pelko_Client_GetNextUser(&user) > 0);
    return 1;
}

int CGlobalLogic::addUser(const QString& name, const QString& password, int rights)
{
    const QByteArray name8 = local8(name), password8 = local8(password);
    const int result = Pelko_Client_AddUser(name8.constData(), password8.constData(), rights);
    if (result >= 1) {
        Pelko_UserInfo user;
        std::memset(&user, 0, sizeof user);
        user.ID = result;
        copyField(user.Name, name8);
        copyField(user.Password, password8);
        user.Type = 1; // the library adds operators only
        user.Right = rights;
        emit userAdded(user);
    }
    return result;
}

int CGlobalLogic::editUser(const QString& oldName, const QString& newName, const QString& password,
                           int rights)
{
    return Pelko_Client_EditUser(local8(oldName).constData(), local8(newName).constData(),
                                 local8(password).constData(), rights);
}

bool CGlobalLogic::removeUser(const QString& name)
{
    // An account the store no longer knows is gone all the same; a refusal for want of power is not,
    // nor one the users store did not keep, which the user hears of with why.
    const int result = Pelko_Client_RemoveUser(local8(name).constData());
    const CStoreNotice::Fault why = CStoreNotice::faultOfResult(result);
    if (why != CStoreNotice::Fault::None) {
        CStoreNotice::refused(QStringLiteral("users"), tr("the removal of the user %1").arg(name), why);
        return false;
    }
    return result != 0 && result != PELKO_CLIENT_ERROR_NO_POWER;
}

int CGlobalLogic::addDeviceToUser(const QString& name, long device)
{
    return Pelko_Client_AddDeviceToUser(local8(name).constData(), device);
}

int CGlobalLogic::removeDeviceFromUser(const QString& name, long device)
{
    return Pelko_Client_RemoveDeviceFromUser(local8(name).constData(), device);
}

int CGlobalLogic::checkUserExist(const char* name)
{
    return Pelko_Client_CheckUserExist(name);
}

int CGlobalLogic::getLoginedUser(Pelko_UserInfo* out)
{
    return Pelko_Client_GetLoginedUser(out);
}

int CGlobalLogic::getUserPower(int right)
{
    return Pelko_Client_GetUserPower(right);
}

// ---- user and text events (library threads) ----------------------------------------------------

bool CGlobalLogic::usersLogsEvent(const LibraryEvent& e)
{
    if (e.kind == PELKO_EVENT_KIND_TEXT) {
        switch (e.code) {
        case PELKO_EVENT_TEXT_MESSAGE:
            // A store found damaged and set aside: told with the store notices of the same moment,
            // so that several at one login are all named; before the program has set its toast
            // the text waits for it.
            if (!e.d1)
                return true;
            if (m_hooks.postMessage)
                CStoreNotice::tell(QString::fromLocal8Bit(static_cast<const char*>(e.d1)));
            else
                postMessage(QString::fromLocal8Bit(static_cast<const char*>(e.d1)));
            return true;
        case PELKO_EVENT_TEXT_STORE_NOT_SAVED: {
            // A store of the data folder lost a write: the user hears of it once, until it writes
            // again. A folder that does not say why is told as one that cannot be written.
            if (!e.d1)
                return true;
            const QString store = QString::fromLocal8Bit(static_cast<const char*>(e.d1));
            CStoreNotice::Fault why = CStoreNotice::faultOfResult(e.p1);
            if (why == CStoreNotice::Fault::None)
                why = CStoreNotice::Fault::Other;
            CStoreNotice::writeFailed(store, CStoreNotice::changesTo(store), why);
            return true;
        }
        case PELKO_EVENT_TEXT_STORE_SAVES_AGAIN:
            if (e.d1)
                CStoreNotice::writeKept(QString::fromLocal8Bit(static_cast<const char*>(e.d1)));
            return true;
        default:
            return false;
        }
    }
    if (e.kind != PELKO_EVENT_KIND_WINDOW)
        return false;
    switch (e.code) {
    case PELKO_EVENT_USER_DATA_RELOADED:
        logLogin();
        CStoreNotice::letGo();
        // The user's saved views are in the library from now on: the list is read again on the
        // GUI thread, whether start-up read it before the reload had them or after.
        QMetaObject::invokeMethod(this, [this] { loadViewProjects(); });
        return true;
    case PELKO_EVENT_VIEW_PROJECT_REMOVED:
        if (e.d1) {
            Pelko_ViewProjectInfo view;
            std::memcpy(&view, e.d1, sizeof view);
            m_log.removeView(view);
        }
        return true;
    default:
        return false;
    }
}

// ---- operation log ------------------------------------------------------------------------------

void CGlobalLogic::addLog(const Pelko_LogInfo& record) const
{
    if (m_hooks.addLog)
        m_hooks.addLog(record);
}

void CGlobalLogic::logLogin()
{
    m_log.login();
    // The settings file is read on the GUI thread (at once when the event comes there): QSettings
    // shares the files it has read between threads under a lock of Qt's own, which the thread
    // checker does not see, and the GUI thread reads and writes the same files.
    QMetaObject::invokeMethod(this, [this] { applyLogSavingDays(); });
}

void CGlobalLogic::applyLogSavingDays()
{
    // The log horizon follows the user's setting, never below 30 days.
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    Pelko_Client_GetLoginedUser(&user);
    const int days =
        userSetting(QString::fromLocal8Bit(user.Name), QStringLiteral("System/LogSavingdays"), 0).toInt();
    if (m_hooks.setLogSavingDays)
        m_hooks.setLogSavingDays(days >= 30 ? days : 30);
}

void CGlobalLogic::logPlayback(long device, int channel, int kind, int textIndex)
{
    if (device <= 0)
        return;
    m_lastPlaybackDevice = device;
    m_lastPlaybackChannel = channel;
    m_log.playback(device, channel, kind, textIndex);
}

void CGlobalLogic::logAddressMoved(long device, const QString& from, const QString& to)
{
    Pelko_DeviceInfo record;
    initDeviceInfo(&record);
    const QString name =
        getDeviceInfo(device, &record) >= 1
            ? QString::fromLocal8Bit(record.Name, int(strnlen(record.Name, sizeof record.Name)))
            : QString();
    m_log.addressMoved(device, name, from, to);
}
