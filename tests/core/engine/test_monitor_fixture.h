#pragma once
// Live view against a simulated device world, through the exports as the program drives it: the
// library started with Pelko_Client_Init, devices kept in a fresh per-user device store (nobody
// logs them in until a test or an open asks), live windows bound to stand-in render handles, and
// every event of the library recorded with a copy of its text.
#include "PelkoClient.h"
#include "PelkoPlayer.h"
#include "core/api/ClientContext.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/CodePage.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/LogicMdl.h"
#include "core/engine/MonitorMdl.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"
#include "platform/devsim/DevSim.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace monitortest {

using namespace std::chrono_literals;
using pelko::test::waitUntil;

struct Event
{
    int kind = 0;
    int code = 0;
    long device = 0;
    int p1 = 0;
    int p2 = 0;
    int p3 = 0;
    intptr_t d1 = 0;
    std::string text;         // d1 as text, for the events that carry a path
    std::vector<int> windows; // d2's windows, for the events that carry them
};

class Events
{
public:
    static int onEvent(int kind, int code, long device, int p1, int p2, void* d1, void* d2, int p3, void*)
    {
        Event e{kind, code, device, p1, p2, p3, reinterpret_cast<intptr_t>(d1), {}, {}};
        if (kind == PELKO_EVENT_KIND_WINDOW && code == PELKO_EVENT_WINDOW_SNAPSHOT && d1)
            e.text = static_cast<const char*>(d1);
        if (kind == PELKO_EVENT_KIND_WINDOW && code == PELKO_EVENT_RECORD_NO_ROOM) {
            if (d1)
                e.text = static_cast<const char*>(d1);
            for (const int* w = static_cast<const int*>(d2); w && *w >= 0; ++w)
                e.windows.push_back(*w);
        }
        QMutexLocker lock(&mutex());
        list().push_back(e);
        return 0;
    }
    static void clear()
    {
        QMutexLocker lock(&mutex());
        list().clear();
    }
    static std::vector<Event> all()
    {
        QMutexLocker lock(&mutex());
        return list();
    }
    static std::vector<Event> of(int kind, int code)
    {
        std::vector<Event> out;
        for (const Event& e : all()) {
            if (e.kind == kind && e.code == code)
                out.push_back(e);
        }
        return out;
    }
    // Events (kind, code) whose second integer (the window, for most window events) is p2.
    static std::vector<Event> ofWindow(int kind, int code, int window)
    {
        std::vector<Event> out;
        for (const Event& e : of(kind, code)) {
            if (e.p2 == window)
                out.push_back(e);
        }
        return out;
    }
    // Position of the first event matching, -1 when none.
    static int indexOf(const std::function<bool(const Event&)>& match)
    {
        const std::vector<Event> events = all();
        for (size_t n = 0; n < events.size(); ++n) {
            if (match(events[n]))
                return int(n);
        }
        return -1;
    }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static std::vector<Event>& list()
    {
        static std::vector<Event> events;
        return events;
    }
};

struct DeviceSeed
{
    const char* name;
    const char* address;
    const char* password;
    int vendor = 0;
};

class LiveViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Events::clear();
        m_userDir = pelko::appDirectory() + "/data/users/" + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(m_userDir));
        pelko::setAccountKind(pelko::AccountLocal);
        pelko::setDataDirectory(m_userDir);
        CDeviceInfoManager::destroyInstance();
        ASSERT_TRUE(CDeviceInfoManager::instance()->loadGroups());
    }
    void TearDown() override
    {
        Pelko_Client_UnInit();
        CDeviceInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
        devsim::World::instance().reset();
    }

    // The built-in ONVIF and Dahua connectors, made afresh: whatever an earlier case of this
    // process put in their place goes, and their SDKs number their logins from 1 again.
    static void freshVendorConnectors()
    {
        for (int vendor : {1, 3}) {
            registerConnectorMaker(vendor, nullptr);
            releaseConnector(0, vendor);
        }
    }
    static Pelko_DeviceInfo stored(int id)
    {
        Pelko_DeviceInfo d{};
        CDeviceInfoManager::instance()->copyDevice(id, &d);
        return d;
    }
    // Pictures a vendor's player has decoded on a port.
    static uint64_t decoded(int family, int port)
    {
        PelkoPlayerDiagnostics d{};
        PelkoPlayer_GetDiagnostics(family, port, &d);
        return d.framesDecoded;
    }

    static void loadWorld(const std::string& json)
    {
        std::string error;
        ASSERT_TRUE(devsim::World::instance().loadJson(json, {}, &error)) << error;
    }

    // Stores the devices as the user's list; they stay logged out until something logs them in.
    static std::vector<int> addDevices(const std::vector<DeviceSeed>& seeds)
    {
        std::vector<int> ids;
        for (const DeviceSeed& s : seeds) {
            Pelko_DeviceInfo d;
            initDeviceInfo(&d);
            pelko::copyToField(d.Name, s.name);
            pelko::copyToField(d.Address, s.address);
            pelko::copyToField(d.Password, s.password);
            d.Vendor = s.vendor;
            EXPECT_EQ(CDeviceInfoManager::instance()->addDevice(&d), 1);
            ids.push_back(d.ID);
        }
        return ids;
    }

    void start() { ASSERT_EQ(Pelko_Client_Init(0, &Events::onEvent, nullptr, 0), 0); }

    // Binds live windows to stand-in render handles (no display: the players decode only).
    static void bindWindows(int first, int count)
    {
        for (int w = first; w < first + count; ++w)
            ASSERT_EQ(Pelko_Client_CreatePlayWindow(w, PELKO_HWND(0x10000 + w), 0), 0);
    }

    static int loginState(int id) { return CClientContext::instance()->getDeviceLoginState(id); }
    static void login(int id) { CSessionRegistry::instance()->logicModule()->queueDeviceLogin(id); }
    static bool online(int id) { return loginState(id) == 2; }
    static CMonitorMdl* monitor() { return CSessionRegistry::instance()->logicModule()->monitorModule(); }
    static devsim::World& world() { return devsim::World::instance(); }
    static ChannelSession* session(int window)
    {
        return CSessionRegistry::instance()->channelSession(window);
    }

    static PelkoPlayerDiagnostics diagnostics(int port)
    {
        PelkoPlayerDiagnostics d{};
        PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, port, &d);
        return d;
    }
    static bool portOpen(int port, int family = PELKO_PLAYER_FAMILY_DUNMO)
    {
        return PelkoPlayer_GetSource(family, port) != PELKO_PLAYER_SOURCE_NONE;
    }

    // Waits for the open of a window to be answered; true when it showed the channel.
    static bool waitOpened(int window, std::chrono::milliseconds deadline = 10s)
    {
        return waitUntil(
            [&] {
                return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, window).empty();
            },
            deadline);
    }

    QString m_userDir;
};

} // namespace monitortest
