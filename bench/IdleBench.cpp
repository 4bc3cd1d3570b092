// What the library costs when nothing happens, and how fast a live window answers.
//
//   idle_bench [idle seconds [round trips]]
//
// Idle: the library started, a client logged in, four simulated own-protocol devices online, no
// window open; the CPU time of the whole process (simulated devices included) over the span, as a
// share of one core, and the busiest threads by name.
// Round trip: StartPreview of one window to the library's (3,0) event, then StopPreviewByWnd to
// the window's session closing; min / median / max over the given number of trips.
#include "PelkoClient.h"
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
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDevices = 4;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU ticks of every thread of this process by thread id, with the thread's name.
struct ThreadTicks
{
    std::string name;
    long long ticks = 0;
};

std::map<int, ThreadTicks> threadTicks()
{
    std::map<int, ThreadTicks> out;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        ThreadTicks t;
        t.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        // Fields after the name: state is the first; utime and stime are the 12th and 13th.
        for (int i = 1; i <= 13 && rest >> field; ++i) {
            if (i == 12 || i == 13)
                t.ticks += std::atoll(field.c_str());
        }
        out[std::atoi(entry->d_name)] = t;
    }
    closedir(dir);
    return out;
}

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
    const std::map<int, ThreadTicks> before = threadTicks();
    const double cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const std::map<int, ThreadTicks> after = threadTicks();
    std::printf("idle: %d devices online, no window, %.1f s: CPU %.3f%% of one core (%.1f ms)\n", kDevices,
                wall, 100.0 * cpu / wall, 1000.0 * cpu);

    // The busiest threads, summed by name.
    std::map<std::string, std::pair<long long, int>> byName;
    for (const auto& [tid, t] : after) {
        auto it = before.find(tid);
        auto& sum = byName[t.name];
        sum.first += t.ticks - (it == before.end() ? 0 : it->second.ticks);
        ++sum.second;
    }
    std::vector<std::pair<long long, std::string>> ranked;
    for (const auto& [name, sum] : byName)
        ranked.emplace_back(sum.first, name + " x" + std::to_string(sum.second));
    std::sort(ranked.rbegin(), ranked.rend());
    const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
    std::printf("      threads: %zu; busiest:", after.size());
    for (size_t i = 0; i < ranked.size() && i < 6; ++i)
        std::printf(" %s %.0f ms;", ranked[i].second.c_str(), 1000.0 * tick * double(ranked[i].first));
    std::printf("\n");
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
