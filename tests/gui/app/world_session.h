#pragma once
// A logged-in client session of the real library on a small simulated world, for the tests of the
// program core that need the library to answer.
#include "gui/app/GlobalLogic.h"
#include "gui_app_fixture.h"

#include <QSignalSpy>
#include <atomic>
#include <functional>

namespace guitest {

inline const char* adminPassword()
{
    return "tarvo-admin-7";
}

// Names the world, gives the built-in administrator its first password and logs it in through
// the facade. The facade keeps the program's own hooks (log store, CGlobalData); adjust, when
// given, changes them before the login (a test's own toast).
inline bool startSession(const QByteArray& world,
                         const std::function<void(CGlobalLogic::Hooks*)>& adjust = {})
{
    useWorld(world);
    writeFile(QStringLiteral("config.ini"),
              QByteArray("[Secrets]\ndefaultAdminPassword=") + adminPassword() + "\n");
    CGlobalLogic* logic = CGlobalLogic::instance();
    // The login reloads the user's data in the background and ends it with the login event, which
    // sets the log retention: the session starts once that has happened.
    static std::atomic<int> loginEvents{0};
    loginEvents = 0;
    CGlobalLogic::Hooks hooks = CGlobalLogic::programHooks();
    hooks.setLogSavingDays = [inner = hooks.setLogSavingDays](int days) {
        inner(days);
        ++loginEvents;
    };
    if (adjust)
        adjust(&hooks);
    logic->setHooks(hooks);
    if (logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(adminPassword()), 0, nullptr) != 1)
        return false;
    return waitFor([] { return loginEvents.load() > 0; }, 10000);
}

// Adds a device by address into a new group and waits until it is online; its id, or 0.
inline int addOnlineDevice(const QString& address, const QString& name)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    // The first device makes the group "Site", later ones use it.
    Pelko_DeviceGroupInfo groups[16];
    int count = 16;
    int group = 0;
    if (logic->getGroupList(groups, &count) > 0) {
        for (int i = 0; i < count && i < 16; ++i) {
            if (QByteArray(groups[i].Name) == "Site")
                group = groups[i].ID;
        }
    }
    if (group <= 0)
        group = logic->addGroup(QStringLiteral("Site"));
    QSignalSpy connected(logic, &CGlobalLogic::deviceConnected);
    const int id =
        logic->addDevice(group, 0, address, 34567, QString(), QStringLiteral("admin"), QString(), name, 0);
    if (id <= 0) {
        qWarning() << "adding" << address << "gave" << id << "group" << group;
        return 0;
    }
    const bool online = waitFor(
        [&] {
            for (const auto& args : connected) {
                if (args.at(0).toLongLong() == id)
                    return true;
            }
            return false;
        },
        10000);
    return online ? id : 0;
}

// The user folder of the logged-in administrator.
inline QString adminDir()
{
    return appDirectory() + QStringLiteral("/data/users/admin");
}

} // namespace guitest
