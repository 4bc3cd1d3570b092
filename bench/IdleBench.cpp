// What the library costs when nothing happens, and how fast a live window answers.
//
//   idle_bench [idle seconds [round trips]]
//
// Idle: the library started, a client logged in, four simulated own-protocol devices online, no
// window open; the CPU time of the whole process (simulated devices included) over the span, as a
// share of one core, and the busiest threads by name. The program's own figure is
// program_idle_bench's.
// Round trip: StartPreview of one window to the library's (3,0) event, then StopPreviewByWnd to
// the window's session closing; min / median / max over the given number of trips.
#include "PelkoClient.h"
#include "bench/IdleMeter.h"
#include "core/api/ClientContext.h"
#include "core/api/SessionRegistry.h"
#include "core/base/CodePage.h"
#include "core/engine/LogicMdl.h"
#include "core/engine/MonitorMdl.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"
#include "platform/devsim/DevSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDevices = 4;

std::string world()
{
    std::string json = R"({ "devices": [)";
    for (int d = 1; d <= kDevices; ++d) {
        json += (d > 1 ? "," : "") + std::string(R"({ "id": )") + std::to_string(d) + R"(, "name": "Idle)" +
                std::to_string(d) + R"(", "address": "127.0.0.11)" + std::to_string(d) +
                R"(", "analogChannels": 16, "streams": { "main": "sub-352x288.h264" }, )"
                R"("users": [ { "name": "admin", "password": "" } ] })";
    }
    return json + "] }";
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The events of the one window the round trips use.
std::mutex g_mutex;
std::condition_variable g_arrived;
int g_shown = 0;

int onEvent(int kind, int code, long, int, int, void*, void*, int, void*)
{
    if (kind == 3 && code == 0) {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_shown;
        g_arrived.notify_all();
    }
    return 0;
}

void idle(double seconds)
{
    pelko::bench::IdleMeter().measure(seconds, "library", kDevices);
}

void roundTrips(int trips, int device)
{
    CMonitorMdl* monitor = CSessionRegistry::instance()->logicModule()->monitorModule();
    Pelko_Client_CreatePlayWindow(0, PELKO_HWND(0x10000), 0);
    std::vector<double> shown;
    for (int i = 0; i < trips; ++i) {
        int seen = 0;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            seen = g_shown;
        }
        const auto asked = Clock::now();
        Pelko_Client_StartPreview(device, 0, i % 16, 1, 0);
        std::unique_lock<std::mutex> lock(g_mutex);
        if (!g_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return g_shown > seen; })) {
            std::printf("round trip: no (3,0) within 10 s\n");
            return;
        }
        shown.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        lock.unlock();
        Pelko_Client_StopPreviewByWnd(0);
        if (!waitFor([&] { return monitor->sessionCount() == 0; }, std::chrono::seconds(10))) {
            std::printf("round trip: the window did not close within 10 s\n");
            return;
        }
    }
    std::sort(shown.begin(), shown.end());
    std::printf("round trip StartPreview -> (3,0), %d trips: min %.2f ms, median %.2f ms, max %.2f ms\n",
                trips, shown.front(), shown[shown.size() / 2], shown.back());
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const int trips = argc > 2 ? std::atoi(argv[2]) : 50;
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-idle-bench-XXXXXX");
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);

    std::string error;
    if (!devsim::World::instance().loadJson(world(), {}, &error)) {
        std::printf("world refused: %s\n", error.c_str());
        return 1;
    }
    const QString userDir = appDir.path() + "/data/users/bench";
    QDir().mkpath(userDir);
    pelko::setAccountKind(pelko::AccountLocal);
    pelko::setDataDirectory(userDir);
    CDeviceInfoManager::instance()->loadGroups();
    std::vector<int> devices;
    for (int d = 1; d <= kDevices; ++d) {
        Pelko_DeviceInfo info;
        initDeviceInfo(&info);
        pelko::copyToField(info.Name, QByteArray("Idle") + QByteArray::number(d));
        pelko::copyToField(info.Address, QByteArray("127.0.0.11") + QByteArray::number(d));
        CDeviceInfoManager::instance()->addDevice(&info);
        devices.push_back(info.ID);
    }

    Pelko_Client_Init(0, &onEvent, nullptr, 0);
    for (int id : devices)
        CSessionRegistry::instance()->logicModule()->queueDeviceLogin(id);
    if (!waitFor(
            [&] {
                for (int id : devices) {
                    if (CClientContext::instance()->getDeviceLoginState(id) != 2)
                        return false;
                }
                return true;
            },
            std::chrono::seconds(10))) {
        std::printf("the simulated devices did not log in\n");
        return 1;
    }
    // Let the logins settle before the measured span.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    idle(seconds);
    if (trips > 0)
        roundTrips(trips, devices.front());

    Pelko_Client_UnInit();
    CDeviceInfoManager::destroyInstance();
    return 0;
}
