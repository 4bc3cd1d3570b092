// Live view throughput: 1, 16 and 64 live windows opened through the exports on channels of
// simulated own-protocol devices (the whole path: preview handle, live-view module, connector,
// device stream, decode channel, player), as the program opens them. With an X display every
// window is a native window of its own, tiled as the client's split layouts are; without one the
// players decode only.
//
//   live_view_bench [seconds [sub|main]]
//
// Prints per scenario: the time from StartPreview to the window's first decoded picture
// (min / median / max), pictures per second per stream, and the CPU time of the process per
// stream (the simulated devices' stream threads included) as a share of one core and per picture.
#include "PelkoClient.h"
#include "PelkoPlayer.h"
#include "core/api/ClientContext.h"
#include "core/base/CodePage.h"
#include "core/api/SessionRegistry.h"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDevices = 4;
constexpr int kChannelsPerDevice = 16;

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

PelkoPlayerDiagnostics diagnostics(int port)
{
    PelkoPlayerDiagnostics d {};
    PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, port, &d);
    return d;
}

std::string world(const char* clip)
{
    std::string json = R"({ "devices": [)";
    for (int d = 1; d <= kDevices; ++d) {
        json += (d > 1 ? "," : "") + std::string(R"({ "id": )") + std::to_string(d) + R"(, "name": "Bench)" +
                std::to_string(d) + R"(", "address": "127.0.0.10)" + std::to_string(d) +
                R"(", "analogChannels": 16, "streams": { "main": ")" + clip +
                R"(" }, "users": [ { "name": "admin", "password": "" } ] })";
    }
    return json + "] }";
}

// Native windows tiled over the screen, one per live window; empty without a display.
std::vector<uintptr_t> nativeWindows(xcb_connection_t* x, int count)
{
    std::vector<uintptr_t> out;
    if (!x)
        return out;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    int grid = 1;
    while (grid * grid < count)
        ++grid;
    const int width = screen->width_in_pixels / grid;
    const int height = screen->height_in_pixels / grid;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(x);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(x, XCB_COPY_FROM_PARENT, w, screen->root, int16_t((i % grid) * width),
                          int16_t((i / grid) * height), uint16_t(width), uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(x, w);
        out.push_back(w);
    }
    xcb_flush(x);
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); // mapped by now
    return out;
}

void destroyWindows(xcb_connection_t* x, const std::vector<uintptr_t>& windows)
{
    for (uintptr_t w : windows)
        xcb_destroy_window(x, xcb_window_t(w));
    if (x)
        xcb_flush(x);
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

void run(int windows, double seconds, const std::vector<int>& devices, xcb_connection_t* x)
{
    const std::vector<uintptr_t> native = nativeWindows(x, windows);
    for (int w = 0; w < windows; ++w)
        Pelko_Client_CreatePlayWindow(w, native.empty() ? PELKO_HWND(0x10000 + w) : native[size_t(w)], 0);

    // StartPreview of every window, then the first decoded picture of each.
    std::vector<double> firstPicture(size_t(windows), -1.0);
    std::vector<Clock::time_point> asked(static_cast<size_t>(windows));
    for (int w = 0; w < windows; ++w) {
        asked[size_t(w)] = Clock::now();
        Pelko_Client_StartPreview(devices[size_t(w / kChannelsPerDevice)], w, w % kChannelsPerDevice, 0, 0);
    }
    const bool allShown = waitFor(
        [&] {
            bool all = true;
            for (int w = 0; w < windows; ++w) {
                if (firstPicture[size_t(w)] >= 0)
                    continue;
                // A port keeps the figures of its last source until it opens again.
                if (PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, w) != PELKO_PLAYER_SOURCE_NONE &&
                    diagnostics(w).framesDecoded > 0)
                    firstPicture[size_t(w)] =
                        std::chrono::duration<double, std::milli>(Clock::now() - asked[size_t(w)]).count();
                else
                    all = false;
            }
            return all;
        },
        std::chrono::seconds(20));
    if (!allShown)
        std::printf("%d windows: not every window showed a picture within 20 s\n", windows);

    // A second to settle, then the measured span.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    uint64_t decodedBefore = 0;
    for (int w = 0; w < windows; ++w)
        decodedBefore += diagnostics(w).framesDecoded;
    const double cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    uint64_t decoded = 0, drawn = 0, dropped = 0, gated = 0, errors = 0;
    for (int w = 0; w < windows; ++w) {
        const PelkoPlayerDiagnostics d = diagnostics(w);
        decoded += d.framesDecoded;
        drawn += d.framesDrawn;
        dropped += d.framesDropped;
        gated += d.framesGated;
        errors += d.decodeErrors;
    }
    decoded -= decodedBefore;

    std::vector<double> sorted = firstPicture;
    std::sort(sorted.begin(), sorted.end());
    const double perStreamFps = double(decoded) / wall / windows;
    std::printf("%2d windows: first picture after StartPreview min %.0f ms, median %.0f ms, max %.0f ms\n", windows,
                sorted.front(), sorted[sorted.size() / 2], sorted.back());
    std::printf("            %.1f pictures/s per stream; CPU per stream %.2f%% of a core (%.3f ms per picture); "
                "drawn %llu, dropped %llu, gated %llu, errors %llu\n",
                perStreamFps, 100.0 * cpu / wall / windows, decoded ? 1000.0 * cpu / double(decoded) : 0.0,
                static_cast<unsigned long long>(drawn), static_cast<unsigned long long>(dropped),
                static_cast<unsigned long long>(gated), static_cast<unsigned long long>(errors));

    for (int w = 0; w < windows; ++w)
        Pelko_Client_StopPreviewByWnd(w);
    CMonitorMdl* monitor = CSessionRegistry::instance()->logicModule()->monitorModule();
    if (!waitFor([&] { return monitor->sessionCount() == 0; }, std::chrono::seconds(20)))
        std::printf("            %zu sessions still open after the stop\n", monitor->sessionCount());
    destroyWindows(x, native);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const bool main = argc > 2 && std::strcmp(argv[2], "main") == 0;
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-live-bench-XXXXXX");
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);

    const char* clip = main ? "main-704x576.h264" : "sub-352x288.h264";
    std::string error;
    if (!devsim::World::instance().loadJson(world(clip), {}, &error)) {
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
        pelko::copyToField(info.Name, QByteArray("Bench") + QByteArray::number(d));
        pelko::copyToField(info.Address, QByteArray("127.0.0.10") + QByteArray::number(d));
        CDeviceInfoManager::instance()->addDevice(&info);
        devices.push_back(info.ID);
    }

    Pelko_Client_Init(0, nullptr, nullptr, 0);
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

    xcb_connection_t* x = nullptr;
    if (std::getenv("DISPLAY")) {
        x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            x = nullptr;
        }
    }
    std::printf("live view: %s clip (%s), %.1f s per scenario, %s, %u cores\n", main ? "main" : "sub", clip, seconds,
                x ? "drawing into native windows" : "no display: decoding only", std::thread::hardware_concurrency());
    for (int windows : {1, 16, 64})
        run(windows, seconds, devices, x);

    Pelko_Client_UnInit();
    if (x)
        xcb_disconnect(x);
    CDeviceInfoManager::destroyInstance();
    return 0;
}
