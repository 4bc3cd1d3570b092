#pragma once
// The device login module on the module bus of the session registry, against a simulated device
// world: a fresh per-user data directory, a ping seam that the world answers (no echo leaves the
// process), a record of the events raised and of the messages the bus hands to the application.
#include "PelkoClient.h"
#include "core/api/AppThread.h"
#include "core/api/ClientContext.h"
#include "core/api/LibraryState.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/CodePage.h"
#include "core/base/Reachability.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/LogicMdl.h"
#include "core/engine/LoginDeviceMdl.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"
#include "platform/devsim/DevSim.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace loginmodule::test {

using pelko::test::waitUntil;

struct Event
{
    int kind, code;
    long device;
    int p1, p2;
    intptr_t d1;
    int p3 = 0;
    std::string t1, t2; // the texts of an address move (1,15), copied while they live
};

// Events of the library and pings of the seam, process-wide because the callbacks are plain
// functions.
struct Recorder
{
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static std::vector<Event>& events()
    {
        static std::vector<Event> e;
        return e;
    }
    static std::vector<std::pair<std::string, int>>& pings()
    {
        static std::vector<std::pair<std::string, int>> p;
        return p;
    }
    static int onEvent(int kind, int code, long device, int p1, int p2, void* d1, void* d2, int p3, void*)
    {
        QMutexLocker lock(&mutex());
        events().push_back({kind, code, device, p1, p2, reinterpret_cast<intptr_t>(d1), p3, {}, {}});
        if (kind == PELKO_EVENT_KIND_DEVICE && code == PELKO_EVENT_DEVICE_ADDRESS_MOVED && d1 && d2) {
            events().back().t1 = static_cast<const char*>(d1);
            events().back().t2 = static_cast<const char*>(d2);
        }
        return 0;
    }
    // A world address answers as the world says; any other address is unreachable and no echo
    // is sent for it.
    static std::optional<bool> onPing(const QByteArray& host, int timeoutMs)
    {
        {
            QMutexLocker lock(&mutex());
            pings().emplace_back(host.toStdString(), timeoutMs);
        }
        return DevSim_IsReachable(host.constData()) == 1;
    }
    static void clear()
    {
        QMutexLocker lock(&mutex());
        events().clear();
        pings().clear();
    }
    // Login results reported by event (1,3) for a device, in order.
    static std::vector<int> loginResults(long device)
    {
        QMutexLocker lock(&mutex());
        std::vector<int> out;
        for (const Event& e : events()) {
            if (e.kind == PELKO_EVENT_KIND_DEVICE && e.code == PELKO_EVENT_DEVICE_LOGIN && e.device == device)
                out.push_back(e.p2);
        }
        return out;
    }
    static std::vector<Event> eventsOf(int kind)
    {
        QMutexLocker lock(&mutex());
        std::vector<Event> out;
        for (const Event& e : events()) {
            if (e.kind == kind)
                out.push_back(e);
        }
        return out;
    }
    static std::vector<std::pair<std::string, int>> pingList()
    {
        QMutexLocker lock(&mutex());
        return pings();
    }
};

// What the bus hands to the application (route 6), and, when asked, the application's answer to
// a lost connection: notification 204 with the device and the lost login's handle.
struct AppSide
{
    QMutex mutex;
    std::vector<BusMessage> messages;
    std::atomic<bool> answerLostDevices{false};
    std::vector<int> statesWhenLost; // the device's login state when its loss was reported

    static int collect(const BusMessage& message, void* user)
    {
        auto* self = static_cast<AppSide*>(user);
        const ModuleMessage& m = message.msg;
        bool answer = false;
        {
            QMutexLocker lock(&self->mutex);
            self->messages.push_back(message);
            if (m.kind == kMessageNotify && m.type == 1 && m.param8 != 0) {
                self->statesWhenLost.push_back(
                    CClientContext::instance()->getDeviceLoginState(int(m.lDeviceID)));
                answer = self->answerLostDevices.load();
            }
        }
        if (answer) {
            ModuleMessage logout;
            logout.type = 204;
            logout.kind = kMessageNotify;
            logout.lDeviceID = m.lDeviceID;
            logout.param8 = m.param8;
            CAppThread::post(&logout);
        }
        return 0;
    }
    std::vector<BusMessage> ofType(int type, int kind = kMessageNotify)
    {
        QMutexLocker lock(&mutex);
        std::vector<BusMessage> out;
        for (const BusMessage& b : messages) {
            if (b.msg.type == type && b.msg.kind == kind)
                out.push_back(b);
        }
        return out;
    }
    std::vector<int> lostStates()
    {
        QMutexLocker lock(&mutex);
        return statesWhenLost;
    }
};

class LoginModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The context and the bus are assembled by hand here, without Pelko_Client_Init.
        pelko::setLibraryStarted(true);
        Recorder::clear();
        m_userDir = pelko::appDirectory() + "/data/users/" + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(m_userDir));
        pelko::setAccountKind(pelko::AccountLocal);
        pelko::setDataDirectory(m_userDir);
        CDeviceInfoManager::destroyInstance();
        CClientContext::destroyInstance();
        ASSERT_TRUE(store()->loadGroups());
        ctx();
        CSessionRegistry::instance()->setEventCallback(&Recorder::onEvent, nullptr);
        pelko::setPingHook(&Recorder::onPing);
    }
    void TearDown() override
    {
        // The module bus goes first: its workers may still use the context and the store.
        CSessionRegistry::destroy();
        // Logins left open end here, so that the next test of the same process meets a world
        // without sessions of this one.
        for (const Pelko_DeviceInfo& d : store()->devices()) {
            if (d.LoginHandle > 0)
                getConnector(0, 0)->DisconnectDevice(d.LoginHandle);
        }
        pelko::setPingHook({});
        CLoginDeviceMdl::setHostInterfaceSource({});
        CLoginDeviceMdl::setRetryClock({});
        CClientContext::destroyInstance();
        CDeviceInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
        devsim::World::instance().reset();
        pelko::setLibraryStarted(false);
    }

    static void loadWorld(const std::string& json)
    {
        std::string error;
        ASSERT_TRUE(devsim::World::instance().loadJson(json, {}, &error)) << error;
    }
    static devsim::World& world() { return devsim::World::instance(); }
    static CClientContext* ctx() { return CClientContext::instance(); }
    static CDeviceInfoManager* store() { return CDeviceInfoManager::instance(); }

    // Starts the module bus with this fixture as the application side.
    void startBus()
    {
        m_router = CSessionRegistry::instance()->logicModule();
        m_router->setAppCallback(&AppSide::collect, &m_app);
    }
    CLoginDeviceMdl* module() const { return m_router->loginModule(); }

    struct DeviceSpec
    {
        const char* name;
        const char* address;
        const char* password;
        int loginType = 0;
        const char* cloudId = "";
        const char* mac = "";
        int analog = 0;
        int alarmInputs = 0;
    };
    // Stores a device as the client's list would hold it; no login is queued.
    static int addDevice(const DeviceSpec& spec)
    {
        Pelko_DeviceInfo d;
        initDeviceInfo(&d);
        pelko::copyToField(d.Name, spec.name);
        pelko::copyToField(d.Address, spec.address);
        pelko::copyToField(d.Password, spec.password);
        pelko::copyToField(d.CloudID, spec.cloudId);
        pelko::copyToField(d.MAC, spec.mac);
        d.LoginType = spec.loginType;
        d.AnalogChan = spec.analog;
        d.AlarmInputChan = spec.alarmInputs;
        EXPECT_EQ(store()->addDevice(&d), 1);
        return d.ID;
    }
    static Pelko_DeviceInfo device(int id)
    {
        Pelko_DeviceInfo d;
        std::memset(&d, 0, sizeof d);
        store()->copyDevice(id, &d);
        return d;
    }
    static bool waitState(int id, int state)
    {
        return waitUntil([&] { return ctx()->getDeviceLoginState(id) == state; });
    }
    static bool waitOnline(int id)
    {
        return waitUntil([&] { return ctx()->getDeviceLoginState(id) == 2 && device(id).LoginHandle > 0; });
    }

    // A message from the application side into the bus, as the event pump posts it.
    void route(int type, int kind, int deviceId, uint32_t sequence = 0, intptr_t param8 = 0)
    {
        ModuleMessage m;
        m.type = type;
        m.kind = kind;
        m.lDeviceID = deviceId;
        m.sequence = sequence;
        m.param8 = param8;
        m_router->route(m);
    }

    QString m_userDir;
    CLogicMdl* m_router = nullptr;
    AppSide m_app;
};

} // namespace loginmodule::test
