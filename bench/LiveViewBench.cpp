// Live view against plain decoding: windows opened through the exports on channels of simulated
// own-protocol devices (the whole path: preview handle, live-view module, connector, device
// stream, decode channel, player) streaming the world's camera clips, each window a native window
// of its own tiled over the screen as the client's split layouts are. The baseline is plain
// single-thread FFmpeg decoding of the same clip in the same run, so the ratio holds when the
// machine's speed drifts.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" live_view_bench [seconds [case]] [--soak seconds]
//                                                          [--report file.md]
//
// Prints per case: the pipeline's CPU per picture (this process, the simulated cameras included,
// plus the X server's when it runs on this machine), plain decoding's CPU per picture and their
// ratio; plain decoding at the cameras' rate laid out two ways (spread over the cores, and as the
// pipeline's threads are: one thread per device, its channels' pictures due together) and the floor
// over each (plain decoding, each window's bytes written once and the X server's put of them); heap
// allocations and context switches per picture; pictures per second
// per stream, drops; first-picture times after StartPreview, decoded and drawn (also with a world that
// ignores key-frame requests); resident memory and threads before, during and after. Without a display the
// players decode only, and the figures say so.
// --soak keeps 64 windows open that long and reads resident memory along the way: it must stay
// flat. --report writes the figures as a Markdown report as well. --cells WxH gives the cases of the
// program's cell sizes other cells (the whole program's benchmark passes the program's own).
#include "PelkoClient.h"
#include "PelkoPlayer.h"
#include "bench/BenchText.h"
#include "bench/ProcessFigures.h"
#include "bench/ReportSection.h"
#include "platform/devsim/DevSim.h"
#include "tests/support/AllocationCounter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <sstream>
#include <string>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

using bench::say;

using pelko::bench::footprint;
using pelko::bench::Footprint;
using pelko::bench::perfControl;
using pelko::bench::pidCpu;
using pelko::bench::pidCpuPrecise;
using pelko::bench::processCpu;
using pelko::bench::threadCpu;
using pelko::bench::xServerPid;
using Clock = std::chrono::steady_clock;
constexpr int kChannelsPerDevice = 16;
constexpr int kDevicesPerClip = 4;

std::atomic<bool> g_userDataLoaded{false};

int onEvent(int kind, int code, long, int, int, void*, void*, int, void*)
{
    if (kind == 3 && code == 21)
        g_userDataLoaded = true;
    return 0;
}

std::vector<long> g_devices;

// One line of the report's summary table per case.
struct Summary
{
    std::string name;
    double ratio = 0;
    double ratioMin = 0, ratioMax = 0; // over the case's runs; the other figures are medians
    int runs = 1;
    double perPicture = 0;
    double plain = 0;
    double paced = 0;      // plain decoding of as many streams at 25 pictures/s each
    double pacedRatio = 0; // the pipeline against it
    double pacedMin = 0, pacedMax = 0;
    double pacedFloor = 0;      // that plus writing each picture's window once and the X server's put of it
    double pacedFloorRatio = 0; // the floor against plain at 25/s
    double floorRatio = 0;      // the pipeline against that floor
    // The same laid out as the pipeline's threads are: one thread per device, its channels'
    // pictures due together.
    double devices = 0;
    double devicesRatio = 0;
    double devicesMin = 0, devicesMax = 0;
    double devicesFloor = 0;
    double devicesFloorRatio = 0; // the pipeline against it
    double devicesFloorMin = 0, devicesFloorMax = 0;
    double allocations = 0; // heap allocations per picture in the process (the simulated cameras too)
    double switches = 0;    // context switches per picture in the process, voluntary and not
    double rate = 0;
    uint64_t dropped = 0;
    double firstDecoded = 0;
    double firstDrawn = -1;
    long before = 0, during = 0, after = 0;
    int threadsBefore = 0, threadsAfter = 0;
};
std::vector<Summary> g_summary;
std::vector<std::string> g_soak; // the soak run's lines for the report
double g_idleCores =
    0; // the process with no window open  // the library's ids; the world's are 1, 2, ... in the same order

struct Case
{
    const char* name;
    const char* clip;
    int windows;
    int cellW = 0, cellH = 0; // 0: the screen split evenly
};

const Case kCases[] = {
    {"64 x CIF H.264", "sub-352x288.h264", 64},
    {"64 x CIF H.265", "sub-352x288.h265", 64},
    {"16 x D1 H.264", "main-704x576.h264", 16},
    {"16 x D1 H.265", "main-704x576.h265", 16},
    {"16 x 1080p H.264", "main-1920x1080.h264", 16},
    {"1 x CIF H.264 full screen", "sub-352x288.h264", 1},
    // The program's own cells in a 1920 x 1080 main window, odd sizes included.
    {"4 x D1 H.264 in 4-split cells", "main-704x576.h264", 4, 849, 421},
    {"16 x CIF H.264 in 16-split cells", "sub-352x288.h264", 16, 424, 210},
    {"64 x CIF H.264 in 64-split cells", "sub-352x288.h264", 64, 211, 94},
};
int g_runs = 3; // runs of each case: min, median and max are reported
// --cells WxH: the cases with cells of their own take these instead (another program's cells).
int g_cellW = 0, g_cellH = 0;
const char* const kClips[] = {"sub-352x288.h264", "sub-352x288.h265", "main-704x576.h264",
                              "main-704x576.h265", "main-1920x1080.h264"};

std::vector<uint8_t> clipBytes(const char* clip)
{
    QFile file(QStringLiteral(":/devsim/clips/") + QString::fromLatin1(clip));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The clip cut into pictures by FFmpeg's parser, once, each padded as the decoder wants; the
// pipeline's decoders get whole pictures the same way (the streams carry one picture a frame).
struct ClipPictures
{
    AVCodecID id = AV_CODEC_ID_NONE;
    const AVCodec* codec = nullptr;
    std::vector<std::vector<uint8_t>> pictures;
};

ClipPictures cutIntoPictures(const char* clip)
{
    ClipPictures cut;
    const std::vector<uint8_t> bytes = clipBytes(clip);
    cut.id = std::strstr(clip, ".h265") ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    cut.codec = avcodec_find_decoder(cut.id);
    AVCodecContext* context = avcodec_alloc_context3(cut.codec);
    AVCodecParserContext* parser = av_parser_init(cut.id);
    const auto keep = [&](const uint8_t* out, int outSize) {
        if (outSize <= 0)
            return;
        cut.pictures.emplace_back(out, out + outSize);
        cut.pictures.back().resize(size_t(outSize) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    };
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser, context, &out, &outSize, p, int(left), AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        p += used;
        left -= size_t(used);
        keep(out, outSize);
        if (used == 0 && outSize == 0)
            break;
    }
    uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(parser, context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    keep(out, outSize);
    av_parser_close(parser);
    avcodec_free_context(&context);
    return cut;
}

// A decoder set as the player's: one thread, FFmpeg's fast flag.
AVCodecContext* openPlainDecoder(const AVCodec* codec)
{
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->flags2 |= AV_CODEC_FLAG2_FAST;
    avcodec_open2(context, codec, nullptr);
    return context;
}

// One picture of a cut clip (padded) through a decoder; the pictures it gave, unreferenced.
int decodePicture(AVCodecContext* context, AVPacket* packet, AVFrame* frame, const std::vector<uint8_t>& data)
{
    packet->data = const_cast<uint8_t*>(data.data());
    packet->size = int(data.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    if (avcodec_send_packet(context, packet) < 0)
        return 0;
    int pictures = 0;
    while (avcodec_receive_frame(context, frame) == 0) {
        ++pictures;
        av_frame_unref(frame);
    }
    return pictures;
}

double g_plainAllocations = 0; // heap allocations per picture of the last plain decoding: FFmpeg's own

// Plain FFmpeg decoding of `streams` decoders of the clip fed in turn, one picture each, on this
// thread, until `pictures` were decoded. The decoders are set up and their first pictures decoded
// before the clock starts. One stream is the plain baseline; many are the floor under many windows,
// as a decode thread serving many ports would do if nothing else ran between them (each decoder
// finds its tables and pictures cold again). CPU seconds per picture of this thread.
double plainDecode(const char* clip, int streams, int pictures)
{
    const ClipPictures cut = cutIntoPictures(clip);
    const std::vector<std::vector<uint8_t>>& packets = cut.pictures;
    if (packets.empty() || streams <= 0)
        return 0.0;
    std::vector<AVCodecContext*> decoders;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int decoded = 0;
    const auto feed = [&](AVCodecContext* context, const std::vector<uint8_t>& data) {
        decoded += decodePicture(context, packet, frame, data);
    };
    for (int s = 0; s < streams; ++s) {
        decoders.push_back(openPlainDecoder(cut.codec));
        feed(decoders.back(), packets[0]);
    }
    decoded = 0;
    const uint64_t allocationsStart = pelko::test::threadAllocations();
    const double start = threadCpu();
    for (size_t i = 1; decoded < pictures; ++i)
        for (AVCodecContext* context : decoders)
            feed(context, packets[i % packets.size()]);
    const double cpu = threadCpu() - start;
    if (decoded)
        g_plainAllocations = double(pelko::test::threadAllocations() - allocationsStart) / decoded;
    for (AVCodecContext* context : decoders)
        avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return decoded ? cpu / decoded : 0.0;
}

std::string world()
{
    std::string json = R"({ "devices": [)";
    int id = 1;
    for (const char* clip : kClips) {
        for (int d = 0; d < kDevicesPerClip; ++d, ++id) {
            json += (id > 1 ? "," : "") + std::string(R"({ "id": )") + std::to_string(id) +
                    R"(, "name": "Bench)" + std::to_string(id) + R"(", "address": "127.0.1.)" +
                    std::to_string(id) + R"(", "analogChannels": 16, "streams": { "main": ")" + clip +
                    R"(", "sub": ")" + clip + R"(" }, "users": [ { "name": "admin", "password": "" } ] })";
        }
    }
    return json + "] }";
}

PelkoPlayerDiagnostics diagnostics(int port)
{
    PelkoPlayerDiagnostics d{};
    PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, port, &d);
    return d;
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

// The side of the square grid `count` windows fill, and a window's size in it: the given cell, or
// the screen split evenly.
struct Cells
{
    int grid = 1;
    int width = 0, height = 0;
};

Cells cellsOf(const xcb_screen_t* screen, int count, int cellW, int cellH)
{
    Cells cells;
    while (cells.grid * cells.grid < count)
        ++cells.grid;
    cells.width = cellW > 0 ? cellW : screen->width_in_pixels / cells.grid;
    cells.height = cellH > 0 ? cellH : screen->height_in_pixels / cells.grid;
    return cells;
}

std::vector<uintptr_t> nativeWindows(xcb_connection_t* x, int count, int cellW = 0, int cellH = 0)
{
    std::vector<uintptr_t> out;
    if (!x)
        return out;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const Cells cells = cellsOf(screen, count, cellW, cellH);
    const int grid = cells.grid, width = cells.width, height = cells.height;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(x);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(x, XCB_COPY_FROM_PARENT, w, screen->root, int16_t((i % grid) * width),
                          int16_t((i / grid) * height), uint16_t(width), uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(x, w);
        out.push_back(w);
    }
    xcb_flush(x);
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    return out;
}

void destroyWindows(xcb_connection_t* x, const std::vector<uintptr_t>& windows)
{
    for (uintptr_t w : windows)
        xcb_destroy_window(x, xcb_window_t(w));
    if (x)
        xcb_flush(x);
}

// What a picture costs beyond decoding at the least, on this connection, for `count` windows of
// `width` x `height` (0: the screen split evenly, as the case's windows are): the X server's CPU to
// put a window's picture from shared memory, and this thread's CPU to write the window's bytes
// once, per picture. Zeros when it cannot be measured.
struct PutFloor
{
    double serverPut = 0;
    double write = 0;
    size_t bytes = 0; // of one window
    // The same a round of every window every 40 ms, as the cameras' pictures come: the windows'
    // pages and the server's find their caches and address translations cold each time.
    double pacedServerPut = 0;
    double pacedWrite = 0;
};

PutFloor windowPutFloor(xcb_connection_t* x, int xPid, int count, int cellW, int cellH)
{
    PutFloor floor;
    if (!x || xPid <= 0 || count <= 0)
        return floor;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    if (screen->root_depth != 24)
        return floor;
    const Cells cells = cellsOf(screen, count, cellW, cellH);
    const int width = cells.width, height = cells.height;
    floor.bytes = size_t(width) * size_t(height) * 4;
    const size_t total = floor.bytes * size_t(count);
    const int id = shmget(IPC_PRIVATE, total, IPC_CREAT | 0600);
    if (id < 0)
        return PutFloor{};
    void* address = shmat(id, nullptr, 0);
    const xcb_shm_seg_t segment = xcb_generate_id(x);
    xcb_generic_error_t* error =
        address == reinterpret_cast<void*>(-1)
            ? nullptr
            : xcb_request_check(x, xcb_shm_attach_checked(x, segment, uint32_t(id), 0));
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1) || error) {
        std::free(error);
        if (address != reinterpret_cast<void*>(-1))
            shmdt(address);
        return PutFloor{};
    }
    auto* pixels = static_cast<uint8_t*>(address);
    const std::vector<uintptr_t> windows = nativeWindows(x, count, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(x);
    const uint32_t values[] = {0};
    xcb_create_gc(x, gc, xcb_window_t(windows[0]), XCB_GC_GRAPHICS_EXPOSURES, values);
    const auto sync = [&] { std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); };
    // One round: every window's bytes written, then put; each put reads what was just written, as
    // the server does a picture drawn a moment before. The round's puts go out together.
    const auto round = [&](int value, double* writing) {
        for (int w = 0; w < count; ++w) {
            const double writeStart = threadCpu();
            std::memset(pixels + size_t(w) * floor.bytes, value, floor.bytes);
            *writing += threadCpu() - writeStart;
            xcb_shm_put_image(x, xcb_window_t(windows[size_t(w)]), gc, uint16_t(width), uint16_t(height), 0,
                              0, uint16_t(width), uint16_t(height), 0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                              segment, uint32_t(size_t(w) * floor.bytes));
        }
        sync();
    };
    double ignored = 0;
    round(0x40, &ignored); // the pages are made before anything is timed
    const int rounds = std::max(4, 40 / count);
    double writing = 0;
    const double serverStart = pidCpuPrecise(xPid);
    for (int i = 0; i < rounds; ++i)
        round(i, &writing);
    floor.serverPut = (pidCpuPrecise(xPid) - serverStart) / (rounds * count);
    floor.write = writing / (rounds * count);
    const int pacedRounds = 12;
    double pacedWriting = 0;
    const double pacedServerStart = pidCpuPrecise(xPid);
    for (int i = 0; i < pacedRounds; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        round(i, &pacedWriting);
    }
    floor.pacedServerPut = (pidCpuPrecise(xPid) - pacedServerStart) / (pacedRounds * count);
    floor.pacedWrite = pacedWriting / (pacedRounds * count);
    xcb_free_gc(x, gc);
    xcb_shm_detach(x, segment);
    destroyWindows(x, windows);
    sync();
    shmdt(address);
    return floor;
}

struct Opened
{
    std::vector<uintptr_t> native;
    std::vector<double> firstPictureMs; // decoded
    std::vector<double> firstDrawnMs;   // on screen; stays empty without a display
    // Where the wait went: the player's port opened by the live-view module, its first bytes.
    std::vector<double> portOpenMs;
    std::vector<double> firstBytesMs;
    // What opening cost until every window showed its first picture: CPU of the process and of
    // the X server, and the process's page faults (fresh memory is dear on a virtual machine).
    double openingCpu = 0;
    double openingXCpu = 0;
    long openingFaults = 0;
    double pollingCpu = 0; // this benchmark's own polling for the first pictures
    double askingMs = 0;   // the StartPreview calls, one after another
};

// Context switches (voluntary and not) of each thread of the process, by the thread's name.
std::vector<std::pair<std::string, long>> threadSwitches()
{
    std::vector<std::pair<std::string, long>> out;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return out;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(dir + "/comm");
        std::string name;
        std::getline(comm, name);
        std::ifstream status(dir + "/status");
        long switches = 0;
        for (std::string line; std::getline(status, line);) {
            long value = 0;
            if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %ld", &value) == 1 ||
                std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %ld", &value) == 1)
                switches += value;
        }
        out.emplace_back(name + "/" + entry->d_name, switches);
    }
    closedir(tasks);
    return out;
}

// Per thread name (the threads' numbers dropped), switches between two readings per picture.
std::string switchesByThread(const std::vector<std::pair<std::string, long>>& before,
                             const std::vector<std::pair<std::string, long>>& after, uint64_t pictures)
{
    std::vector<std::pair<std::string, double>> byName;
    for (const auto& [task, count] : after) {
        long was = 0;
        for (const auto& [t, c] : before)
            if (t == task)
                was = c;
        // PELKO_BENCH_THREAD_IDS=1 keeps the threads apart.
        static const bool byId = std::getenv("PELKO_BENCH_THREAD_IDS") != nullptr;
        const std::string name = byId ? task : task.substr(0, task.rfind('/'));
        auto it = std::find_if(byName.begin(), byName.end(), [&](const auto& n) { return n.first == name; });
        if (it == byName.end())
            it = byName.insert(byName.end(), {name, 0.0});
        it->second += double(count - was) / double(std::max<uint64_t>(pictures, 1));
    }
    std::sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (const auto& [name, perPicture] : byName) {
        if (perPicture < 0.005)
            continue;
        char one[96];
        std::snprintf(one, sizeof one, "%s%s %.2f", text.empty() ? "" : ", ", name.c_str(), perPicture);
        text += one;
    }
    return text;
}

long pageFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

int g_xPid = 0;        // the X server, once found
int g_idleThreads = 0; // the process's threads with no window open

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Opens `windows` windows on the devices of the clip and waits for each one's first picture
// (and, with a display, for it to be drawn).
Opened open(int windows, int clipIndex, xcb_connection_t* x, int rotate = 0, int cellW = 0, int cellH = 0)
{
    Opened o;
    o.native = nativeWindows(x, windows, cellW, cellH);
    for (int w = 0; w < windows; ++w)
        Pelko_Client_CreatePlayWindow(w, o.native.empty() ? PELKO_HWND(0x10000 + w) : o.native[size_t(w)], 0);
    o.firstPictureMs.assign(size_t(windows), -1.0);
    o.portOpenMs.assign(size_t(windows), -1.0);
    o.firstBytesMs.assign(size_t(windows), -1.0);
    if (!o.native.empty())
        o.firstDrawnMs.assign(size_t(windows), -1.0);
    std::vector<Clock::time_point> asked(static_cast<size_t>(windows));
    const double cpuStart = processCpu();
    const double xStart = pidCpu(g_xPid);
    const long faultsStart = pageFaults();
    const double pollStart = threadCpu();
    perfControl("enable");
    for (int w = 0; w < windows; ++w) {
        asked[size_t(w)] = Clock::now();
        const int onClip = (w / kChannelsPerDevice + rotate) % kDevicesPerClip;
        const long device = g_devices[size_t(clipIndex * kDevicesPerClip + onClip)];
        Pelko_Client_StartPreview(device, w, w % kChannelsPerDevice, 0, 0);
    }
    o.askingMs = msSince(asked[0]);
    const bool all = waitFor(
        [&] {
            bool done = true;
            for (int w = 0; w < windows; ++w) {
                const size_t i = size_t(w);
                const bool drawnKnown = o.firstDrawnMs.empty() || o.firstDrawnMs[i] >= 0;
                if (o.firstPictureMs[i] >= 0 && drawnKnown)
                    continue;
                done = false;
                if (PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, w) == PELKO_PLAYER_SOURCE_NONE)
                    continue;
                const PelkoPlayerDiagnostics d = diagnostics(w);
                // The port's own times: this loop runs late while every core decodes, and its
                // own delays would count as the pipeline's.
                const auto since = [&](int64_t atUs) {
                    const auto askedUs =
                        std::chrono::duration_cast<std::chrono::microseconds>(asked[i].time_since_epoch())
                            .count();
                    return atUs > 0 ? double(atUs - askedUs) / 1000.0 : msSince(asked[i]);
                };
                if (o.portOpenMs[i] < 0)
                    o.portOpenMs[i] = since(d.openedAtUs);
                if (o.firstBytesMs[i] < 0 && d.bytesInput > 0)
                    o.firstBytesMs[i] = since(d.firstInputAtUs);
                if (o.firstPictureMs[i] < 0 && d.framesDecoded > 0)
                    o.firstPictureMs[i] = since(d.firstDecodedAtUs);
                if (!drawnKnown && d.framesDrawn > 0)
                    o.firstDrawnMs[i] = since(d.firstDrawnAtUs);
            }
            return done;
        },
        std::chrono::seconds(20));
    perfControl("disable");
    o.pollingCpu = threadCpu() - pollStart;
    o.openingCpu = processCpu() - cpuStart;
    o.openingXCpu = pidCpu(g_xPid) - xStart;
    o.openingFaults = pageFaults() - faultsStart;
    if (!all)
        say("  not every window showed a picture within 20 s\n");
    return o;
}

void close(int windows, xcb_connection_t* x, const Opened& o)
{
    for (int w = 0; w < windows; ++w)
        Pelko_Client_StopPreviewByWnd(w);
    waitFor(
        [&] {
            for (int w = 0; w < windows; ++w)
                if (PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, w) != PELKO_PLAYER_SOURCE_NONE)
                    return false;
            return true;
        },
        std::chrono::seconds(20));
    destroyWindows(x, o.native);
}

uint64_t totalDecoded(int windows)
{
    uint64_t decoded = 0;
    for (int w = 0; w < windows; ++w)
        decoded += diagnostics(w).framesDecoded;
    return decoded;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

std::string spread(std::vector<double> values)
{
    if (values.empty())
        return "none";
    std::sort(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "min %.0f / median %.0f / max %.0f ms", values.front(),
                  values[values.size() / 2], values.back());
    return text;
}

// How plain decoding at the cameras' rate lays its decoders on threads.
enum class Layout
{
    // min(streams, cores) threads, stream s on thread s % threads, the streams' turns spread
    // evenly over the interval as cameras started one after another send them.
    Cores,
    // As the pipeline does: one thread per device (16 channels each, in the order the case opens
    // its windows), a device's channels' pictures due together, the devices' turns spread over
    // the interval.
    Devices,
};

// Plain FFmpeg decoding of `streams` decoders of the clip at the cameras' rate: each stream is
// given a picture every 40 ms, and each thread decodes the streams it owns when their pictures
// are due and sleeps in between. The same work as a tight loop, but a picture's decoder finds its
// tables and reference pictures where 40 ms of other work (and, on a shared machine, other
// programs) left them: the floor under any live decoder on this machine, with no hand-off, scaling
// or drawing. CPU seconds per picture of the decoding threads.
double plainDecodePaced(const char* clip, int streams, double seconds, Layout layout = Layout::Cores)
{
    const ClipPictures cut = cutIntoPictures(clip);
    const std::vector<std::vector<uint8_t>>& packets = cut.pictures;
    if (packets.empty() || streams <= 0)
        return 0.0;
    const int devices = (streams + kChannelsPerDevice - 1) / kChannelsPerDevice;
    const int threads = layout == Layout::Devices
                            ? devices
                            : std::min(streams, int(std::max(1u, std::thread::hardware_concurrency())));
    const auto interval = std::chrono::microseconds(40000);
    std::atomic<long> decoded{0};
    std::vector<double> cpu(size_t(threads), 0.0);
    std::vector<std::thread> workers;
    const auto start = Clock::now() + std::chrono::milliseconds(100); // every decoder open by then
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            struct Stream
            {
                AVCodecContext* context;
                size_t next;
                Clock::time_point due;
            };
            std::vector<Stream> owned;
            AVPacket* packet = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            long mine = 0;
            const auto feed = [&](Stream& s) {
                return decodePicture(s.context, packet, frame, packets[s.next++ % packets.size()]);
            };
            const auto own = [&](Clock::time_point due) {
                owned.push_back({openPlainDecoder(cut.codec), 0, due});
                feed(owned.back()); // opened and its first picture decoded before the clock starts
            };
            if (layout == Layout::Devices)
                for (int s = t * kChannelsPerDevice; s < std::min(streams, (t + 1) * kChannelsPerDevice); ++s)
                    own(start + interval * t / devices);
            else
                for (int s = t; s < streams; s += threads)
                    own(start + interval * s / streams);
            std::this_thread::sleep_until(start);
            const double cpuStart = threadCpu();
            for (;;) {
                Stream& s = *std::min_element(owned.begin(), owned.end(),
                                              [](const Stream& a, const Stream& b) { return a.due < b.due; });
                if (s.due >= end)
                    break;
                std::this_thread::sleep_until(s.due);
                mine += feed(s);
                s.due += interval;
            }
            cpu[size_t(t)] = threadCpu() - cpuStart;
            decoded += mine;
            for (Stream& s : owned)
                avcodec_free_context(&s.context);
            av_frame_free(&frame);
            av_packet_free(&packet);
        });
    }
    for (std::thread& w : workers)
        w.join();
    double total = 0;
    for (double c : cpu)
        total += c;
    return decoded ? total / double(decoded) : 0.0;
}

// The floor under the first pictures: `streams` fresh decoders opened and their first picture
// decoded, spread over one thread per core, all started at once as the windows of a view are.
// Milliseconds from the start until each decoder's first picture.
std::vector<double> plainFirstPictures(const char* clip, int streams)
{
    const ClipPictures cut = cutIntoPictures(clip);
    if (cut.pictures.empty())
        return {};
    const std::vector<uint8_t>& first = cut.pictures.front();
    const AVCodec* codec = cut.codec;
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<double> done(size_t(streams), -1.0);
    std::vector<std::vector<AVCodecContext*>> opened{size_t(threads)};
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    std::atomic<int> next{0};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            AVPacket* packet = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            for (int s; (s = next++) < streams;) {
                AVCodecContext* context = openPlainDecoder(codec);
                packet->data = const_cast<uint8_t*>(first.data());
                packet->size = int(first.size() - AV_INPUT_BUFFER_PADDING_SIZE);
                avcodec_send_packet(context, packet);
                avcodec_send_packet(context, nullptr); // the picture out now, not after the next
                if (avcodec_receive_frame(context, frame) == 0)
                    av_frame_unref(frame);
                done[size_t(s)] = msSince(start);
                opened[size_t(t)].push_back(context); // freed after all, as the windows stay open
            }
            av_frame_free(&frame);
            av_packet_free(&packet);
        });
    }
    for (std::thread& w : workers)
        w.join();
    for (auto& list : opened)
        for (AVCodecContext* context : list)
            avcodec_free_context(&context);
    return done;
}

void runCase(const Case& c, double seconds, xcb_connection_t* x, int xPid)
{
    const int clipIndex = int(std::find_if(std::begin(kClips), std::end(kClips),
                                           [&](const char* n) { return !std::strcmp(n, c.clip); }) -
                              std::begin(kClips));
    // Plain decoding on an otherwise idle process, before and after the case: the machine's
    // speed drifts, and their mean is the baseline.
    const int plainPictures = int(std::max(100.0, 25.0 * seconds * std::min(c.windows, 16)));
    const double plainBefore = plainDecode(c.clip, 1, plainPictures);

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Footprint before = footprint();
    const bool ownCells = c.cellW > 0 && g_cellW > 0 && g_cellH > 0;
    const Opened o =
        open(c.windows, clipIndex, x, 0, ownCells ? g_cellW : c.cellW, ownCells ? g_cellH : c.cellH);

    // Settle: the pictures queued while the windows opened are decoded in a burst; the figures
    // are taken once the streams run at their own rate again (or after 10 s).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto settleEnd = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < settleEnd) {
        const uint64_t start = totalDecoded(c.windows);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (double(totalDecoded(c.windows) - start) / 0.5 / c.windows <= 26.0)
            break;
    }
    uint64_t decodedBefore = 0, droppedBefore = 0;
    for (int w = 0; w < c.windows; ++w) {
        const PelkoPlayerDiagnostics d = diagnostics(w);
        decodedBefore += d.framesDecoded;
        droppedBefore += d.framesDropped;
    }
    const auto switchesNow = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_nvcsw + u.ru_nivcsw;
    };
    const uint64_t allocationsStart = pelko::test::processAllocations();
    const long switchesStart = switchesNow();
    const auto threadsStart = threadSwitches();
    const double cpuStart = processCpu();
    const double xStart = pidCpu(xPid);
    const auto wallStart = Clock::now();
    perfControl("enable", true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    perfControl("disable", true);
    const uint64_t allocations = pelko::test::processAllocations() - allocationsStart;
    const long switches = switchesNow() - switchesStart;
    const auto threadsEnd = threadSwitches();
    const double cpu = processCpu() - cpuStart;
    const double xCpu = pidCpu(xPid) - xStart;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    uint64_t decoded = 0, drawn = 0, dropped = 0, errors = 0;
    for (int w = 0; w < c.windows; ++w) {
        const PelkoPlayerDiagnostics d = diagnostics(w);
        decoded += d.framesDecoded;
        drawn += d.framesDrawn;
        dropped += d.framesDropped;
        errors += d.decodeErrors;
    }
    decoded -= decodedBefore;
    dropped -= droppedBefore;
    const Footprint during = footprint();

    close(c.windows, x, o);
    // Threads and memory once the threads are back to the figure before (or after 5 s).
    const auto closed = Clock::now();
    waitFor([&] { return footprint().threads <= before.threads; }, std::chrono::seconds(5));
    const double settleMs = std::chrono::duration<double, std::milli>(Clock::now() - closed).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Footprint after = footprint();
    const double plainAfter = plainDecode(c.clip, 1, plainPictures);
    const double plain = (plainBefore + plainAfter) / 2;

    const double perPicture = decoded ? (cpu + xCpu) / double(decoded) : 0.0;
    if (ownCells)
        say("%s (%s; cells %dx%d)\n", c.name, c.clip, g_cellW, g_cellH);
    else
        say("%s (%s)\n", c.name, c.clip);
    say("  pipeline %.3f ms/picture (process %.3f + X server %.3f), %.2f cores; plain decode %.3f ms/picture"
        " (%.3f before, %.3f after); ratio %.2fx (process alone %.2fx)\n",
        1000 * perPicture, decoded ? 1000 * cpu / double(decoded) : 0.0,
        decoded ? 1000 * xCpu / double(decoded) : 0.0, (cpu + xCpu) / wall, 1000 * plain, 1000 * plainBefore,
        1000 * plainAfter, plain > 0 ? perPicture / plain : 0.0,
        plain > 0 && decoded ? cpu / double(decoded) / plain : 0.0);
    if (c.windows >= 16) {
        const std::vector<double> floor = plainFirstPictures(c.clip, c.windows);
        say("  plain FFmpeg, %d fresh decoders opened at once on %u threads, first picture: %s\n", c.windows,
            std::max(1u, std::thread::hardware_concurrency()), spread(floor).c_str());
    }
    if (c.windows >= 16 && plain > 0) {
        // What many decoders cost beyond one, before anything of the pipeline: the floor.
        const double interleaved = plainDecode(c.clip, c.windows, plainPictures);
        say("  plain decode of %d streams in turn on one thread: %.3f ms/picture (%.2fx one stream);"
            " pipeline against it %.2fx\n",
            c.windows, 1000 * interleaved, interleaved / plain,
            interleaved > 0 ? perPicture / interleaved : 0.0);
    }
    // The same decoding at the cameras' rate: what the machine charges any live decoder beyond a
    // tight loop, before anything of the pipeline.
    const double paced = plainDecodePaced(c.clip, c.windows, seconds);
    const double pacedOne = c.windows > 1 ? plainDecodePaced(c.clip, 1, seconds) : paced;
    const int devices = (c.windows + kChannelsPerDevice - 1) / kChannelsPerDevice;
    const double onDevices = plainDecodePaced(c.clip, c.windows, seconds, Layout::Devices);
    if (plain > 0 && onDevices > 0)
        say("  plain decode at the cameras' rate laid out as the pipeline's threads: %d streams on %d "
            "thread%s (one per device, its channels' pictures due together) %.3f ms/picture (%.2fx the "
            "tight loop); pipeline against it %.2fx\n",
            c.windows, devices, devices == 1 ? "" : "s", 1000 * onDevices, onDevices / plain,
            perPicture / onDevices);
    if (plain > 0 && paced > 0) {
        const int threads = std::min(c.windows, int(std::max(1u, std::thread::hardware_concurrency())));
        if (c.windows > 1)
            say("  plain decode at the cameras' rate (a picture every 40 ms per stream): %d streams on %d "
                "threads"
                " %.3f ms/picture (%.2fx the tight loop), one stream alone %.3f ms/picture (%.2fx); pipeline"
                " against the %d streams' %.2fx\n",
                c.windows, threads, 1000 * paced, paced / plain, 1000 * pacedOne, pacedOne / plain, c.windows,
                perPicture / paced);
        else
            say("  plain decode at the camera's rate (a picture every 40 ms): %.3f ms/picture (%.2fx the "
                "tight"
                " loop); pipeline against it %.2fx\n",
                1000 * paced, paced / plain, perPicture / paced);
    }
    // What a picture of these windows costs at the least: its decoding, its window's pixels written
    // once, and the X server's put of them.
    double pacedFloor = 0, devicesFloor = 0;
    if (plain > 0) {
        const PutFloor put =
            windowPutFloor(x, xPid, c.windows, ownCells ? g_cellW : c.cellW, ownCells ? g_cellH : c.cellH);
        if (put.bytes) {
            const char* whose = c.windows == 1 ? "the window's" : "each window's";
            const double floor = plain + put.write + put.serverPut;
            say("  floor: plain decode %.3f + writing %s %.2f MB once %.3f + X server's put of it"
                " %.3f = %.3f ms/picture (%.2fx plain decode); pipeline against it %.2fx\n",
                1000 * plain, whose, double(put.bytes) / (1 << 20), 1000 * put.write, 1000 * put.serverPut,
                1000 * floor, floor / plain, perPicture / floor);
            if (paced > 0) {
                pacedFloor = paced + put.pacedWrite + put.pacedServerPut;
                say("  floor at the cameras' rate (every window a picture every 40 ms): plain decode at 25/s"
                    " %.3f + writing %s pixels once %.3f + X server's put of them %.3f = %.3f ms/picture"
                    " (%.2fx plain at 25/s); pipeline against it %.2fx\n",
                    1000 * paced, whose, 1000 * put.pacedWrite, 1000 * put.pacedServerPut, 1000 * pacedFloor,
                    pacedFloor / paced, perPicture / pacedFloor);
            }
            if (onDevices > 0) {
                devicesFloor = onDevices + put.pacedWrite + put.pacedServerPut;
                say("  floor at the cameras' rate on the pipeline's threads: plain decode %.3f + writing "
                    "%.3f +"
                    " X server's put %.3f = %.3f ms/picture (%.2fx that plain decode); pipeline against it"
                    " %.2fx\n",
                    1000 * onDevices, 1000 * put.pacedWrite, 1000 * put.pacedServerPut, 1000 * devicesFloor,
                    devicesFloor / onDevices, perPicture / devicesFloor);
            }
        }
    }
    // The floors ran in this process after the figures above: their decoders' memory goes back
    // before the next case reads its memory before opening.
    malloc_trim(0);
    if (decoded && plain > 0)
        say("  without the library's idle cost: %.3f ms/picture, ratio %.2fx\n",
            1000 * (cpu + xCpu - g_idleCores * wall) / double(decoded),
            (cpu + xCpu - g_idleCores * wall) / double(decoded) / plain);
    // Pictures the cameras did not send because the machine fell behind are not drops of the
    // pipeline's, but the rate shows them.
    const double rate = double(decoded) / wall / c.windows;
    if (decoded)
        say("  per picture in the process (the simulated cameras included): %.2f heap allocations%s, %.2f "
            "context switches\n",
            double(allocations) / double(decoded), pelko::test::kAllocationsCounted ? "" : " (not counted)",
            double(switches) / double(decoded));
    if (decoded)
        say("  (plain decoding's own: %.2f heap allocations per picture); context switches per picture by "
            "thread: %s\n",
            g_plainAllocations, switchesByThread(threadsStart, threadsEnd, decoded).c_str());
    say("  %.1f pictures/s per stream%s, drawn %llu, dropped %llu, decode errors %llu\n", rate,
        rate < 24.0 ? " (behind: the machine did not keep up with 25/s)" : "",
        static_cast<unsigned long long>(drawn), static_cast<unsigned long long>(dropped),
        static_cast<unsigned long long>(errors));
    say("  first picture after StartPreview: decoded %s; drawn %s\n", spread(o.firstPictureMs).c_str(),
        spread(o.firstDrawnMs).c_str());
    say("  on the way: port opened %s; first bytes %s (the StartPreview calls took %.0f ms)\n",
        spread(o.portOpenMs).c_str(), spread(o.firstBytesMs).c_str(), o.askingMs);
    say("  opening, per window until every first picture was drawn: %.1f ms CPU (process %.1f + X server"
        " %.1f), %.0f page faults; of it this benchmark's StartPreview calls and polling %.1f ms\n",
        1000 * (o.openingCpu + o.openingXCpu) / c.windows, 1000 * o.openingCpu / c.windows,
        1000 * o.openingXCpu / c.windows, double(o.openingFaults) / c.windows,
        1000 * o.pollingCpu / c.windows);
    say("  memory %ld / %ld / %ld MB (anonymous %ld / %ld / %ld MB), threads %d / %d / %d (before / during /"
        " after; threads back %.0f ms after the close)\n",
        before.rssKb / 1024, during.rssKb / 1024, after.rssKb / 1024, before.anonKb / 1024,
        during.anonKb / 1024, after.anonKb / 1024, before.threads, during.threads, after.threads, settleMs);

    Summary row;
    row.name = c.name;
    row.ratio = plain > 0 ? perPicture / plain : 0.0;
    row.perPicture = 1000 * perPicture;
    row.plain = 1000 * plain;
    row.paced = 1000 * paced;
    row.pacedRatio = paced > 0 ? perPicture / paced : 0.0;
    row.ratioMin = row.ratioMax = row.ratio;
    row.pacedMin = row.pacedMax = row.pacedRatio;
    row.pacedFloor = 1000 * pacedFloor;
    row.pacedFloorRatio = paced > 0 ? pacedFloor / paced : 0.0;
    row.floorRatio = pacedFloor > 0 ? perPicture / pacedFloor : 0.0;
    row.devices = 1000 * onDevices;
    row.devicesRatio = onDevices > 0 ? perPicture / onDevices : 0.0;
    row.devicesMin = row.devicesMax = row.devicesRatio;
    row.devicesFloor = 1000 * devicesFloor;
    row.devicesFloorRatio = devicesFloor > 0 ? perPicture / devicesFloor : 0.0;
    row.devicesFloorMin = row.devicesFloorMax = row.devicesFloorRatio;
    row.allocations = decoded ? double(allocations) / double(decoded) : 0.0;
    row.switches = decoded ? double(switches) / double(decoded) : 0.0;
    row.rate = rate;
    row.dropped = dropped;
    row.firstDecoded = median(o.firstPictureMs);
    row.firstDrawn = median(o.firstDrawnMs);
    row.before = before.rssKb / 1024;
    row.during = during.rssKb / 1024;
    row.after = after.rssKb / 1024;
    row.threadsBefore = before.threads;
    row.threadsAfter = after.threads;
    g_summary.push_back(row);
}

// The case's runs, the last `runs` rows, become one: each figure's median, with the ratios'
// lowest and highest beside theirs.
void foldRuns(int runs)
{
    if (runs <= 1 || int(g_summary.size()) < runs)
        return;
    const std::vector<Summary> rows(g_summary.end() - runs, g_summary.end());
    g_summary.resize(g_summary.size() - size_t(runs));
    const auto mid = [&](auto field) {
        std::vector<double> v;
        for (const Summary& r : rows)
            v.push_back(double(r.*field));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto low = [&](double Summary::*field) {
        double m = rows[0].*field;
        for (const Summary& r : rows)
            m = std::min(m, r.*field);
        return m;
    };
    const auto high = [&](double Summary::*field) {
        double m = rows[0].*field;
        for (const Summary& r : rows)
            m = std::max(m, r.*field);
        return m;
    };
    Summary row = rows[0];
    row.runs = runs;
    row.ratio = mid(&Summary::ratio);
    row.ratioMin = low(&Summary::ratio);
    row.ratioMax = high(&Summary::ratio);
    row.perPicture = mid(&Summary::perPicture);
    row.plain = mid(&Summary::plain);
    row.paced = mid(&Summary::paced);
    row.pacedRatio = mid(&Summary::pacedRatio);
    row.pacedMin = low(&Summary::pacedRatio);
    row.pacedMax = high(&Summary::pacedRatio);
    row.pacedFloor = mid(&Summary::pacedFloor);
    row.pacedFloorRatio = mid(&Summary::pacedFloorRatio);
    row.floorRatio = mid(&Summary::floorRatio);
    row.devices = mid(&Summary::devices);
    row.devicesRatio = mid(&Summary::devicesRatio);
    row.devicesMin = low(&Summary::devicesRatio);
    row.devicesMax = high(&Summary::devicesRatio);
    row.devicesFloor = mid(&Summary::devicesFloor);
    row.devicesFloorRatio = mid(&Summary::devicesFloorRatio);
    row.devicesFloorMin = low(&Summary::devicesFloorRatio);
    row.devicesFloorMax = high(&Summary::devicesFloorRatio);
    row.allocations = mid(&Summary::allocations);
    row.switches = mid(&Summary::switches);
    row.rate = mid(&Summary::rate);
    row.dropped = uint64_t(mid(&Summary::dropped));
    row.firstDecoded = mid(&Summary::firstDecoded);
    row.firstDrawn = mid(&Summary::firstDrawn);
    row.during = long(mid(&Summary::during));
    row.after = long(mid(&Summary::after));
    g_summary.push_back(row);
    say("  %s over %d runs: ratio min %.2fx / median %.2fx / max %.2fx; to plain at 25/s min %.2fx / median "
        "%.2fx / max %.2fx; the floor at 25/s (median) %.2fx plain at 25/s; on the pipeline's threads: to "
        "plain at 25/s min %.2fx / median %.2fx / max %.2fx, to its floor min %.2fx / median %.2fx / max "
        "%.2fx\n",
        row.name.c_str(), runs, row.ratioMin, row.ratio, row.ratioMax, row.pacedMin, row.pacedRatio,
        row.pacedMax, row.pacedFloorRatio, row.devicesMin, row.devicesRatio, row.devicesMax,
        row.devicesFloorMin, row.devicesFloorRatio, row.devicesFloorMax);
}

// First pictures when the devices ignore every key-frame request: at most a GOP is the bound.
void runIgnoredKeyFrames(xcb_connection_t* x)
{
    const int windows = 16;
    const int clipIndex = 0;
    for (int d = 0; d < windows / kChannelsPerDevice; ++d)
        for (int i = 0; i < 1000; ++i)
            devsim::World::instance().failNextCall(1 + clipIndex * kDevicesPerClip + d, 1,
                                                   devsim::Op::KeyFrame);
    const Opened o = open(windows, clipIndex, x);
    say("16 x CIF H.264, key-frame requests ignored (GOP 1000 ms)\n  first picture after StartPreview: "
        "decoded "
        "%s; drawn %s\n",
        spread(o.firstPictureMs).c_str(), spread(o.firstDrawnMs).c_str());
    close(windows, x, o);
    devsim::World::instance().clearFaults();
}

// A view of 64 CIF windows replaced by another: every window closes, and at once 64 open on
// other cameras, as switching views or a tour step does. The new view's first pictures and what
// its opening cost, beside the first view's; memory and threads once all are closed.
void runViewSwitch(xcb_connection_t* x)
{
    const int windows = 64;
    // The windows of the case before have closed: their threads end first.
    waitFor([&] { return footprint().threads <= g_idleThreads; }, std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Footprint before = footprint();
    const Opened first = open(windows, 0, x);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    close(windows, x, first);
    const Opened second = open(windows, 0, x, 1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    close(windows, x, second);
    waitFor([&] { return footprint().threads <= before.threads; }, std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Footprint after = footprint();
    const auto opening = [](const Opened& o) {
        char text[160];
        std::snprintf(text, sizeof text, "%.1f ms CPU (X server %.1f), %.0f page faults per window",
                      1000 * (o.openingCpu + o.openingXCpu) / windows, 1000 * o.openingXCpu / windows,
                      double(o.openingFaults) / windows);
        return std::string(text);
    };
    say("64 x CIF H.264, the view replaced by another of 64 cameras\n");
    say("  first view: first picture decoded %s; drawn %s; opening %s\n",
        spread(first.firstPictureMs).c_str(), spread(first.firstDrawnMs).c_str(), opening(first).c_str());
    say("  next view:  first picture decoded %s; drawn %s; opening %s\n",
        spread(second.firstPictureMs).c_str(), spread(second.firstDrawnMs).c_str(), opening(second).c_str());
    say("  memory %ld / %ld MB (anonymous %ld / %ld MB), threads %d / %d (before / after)\n",
        before.rssKb / 1024, after.rssKb / 1024, before.anonKb / 1024, after.anonKb / 1024, before.threads,
        after.threads);
}

// 64 CIF windows left open for a long time: resident memory read at the start, along the way and
// at the end. In the first minutes it grows while the decoders' picture pools and the ports' unit
// buffers reach their working size; over the second half it must stay flat (what grows per
// picture would show there).
constexpr long kSoakFlatMb = 5;
void runSoak(double seconds, xcb_connection_t* x)
{
    const int windows = 64;
    const Opened o = open(windows, 0, x);
    std::this_thread::sleep_for(std::chrono::seconds(5)); // past the first pictures' burst
    const Footprint start = footprint();
    const uint64_t decodedStart = totalDecoded(windows);
    const auto began = Clock::now();
    auto line = [&](const char* when, const Footprint& f) {
        uint64_t dropped = 0;
        for (int w = 0; w < windows; ++w)
            dropped += diagnostics(w).framesDropped;
        const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
        char rate[32] = "-";
        if (elapsed >= 1)
            std::snprintf(rate, sizeof rate, "%.1f",
                          double(totalDecoded(windows) - decodedStart) / elapsed / windows);
        char text[256];
        std::snprintf(text, sizeof text,
                      "  %-6s %5.0f s: resident %ld MB, threads %d, %s pictures/s per stream, dropped %llu\n",
                      when, elapsed, f.rssKb / 1024, f.threads, rate,
                      static_cast<unsigned long long>(dropped));
        say("%s", text);
        g_soak.push_back(text);
    };
    say("soak: 64 x CIF H.264 open for %.0f s\n", seconds);
    line("start", start);
    const int samples = 10;
    long highest = start.rssKb;
    Footprint halfway = start, end = start;
    for (int i = 1; i <= samples; ++i) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / samples));
        end = footprint();
        highest = std::max(highest, end.rssKb);
        if (i == samples / 2)
            halfway = end;
        line(i == samples ? "end" : "", end);
    }
    const long growth = (end.rssKb - start.rssKb) / 1024;
    const long lateGrowth = (end.rssKb - halfway.rssKb) / 1024;
    char verdict[200];
    std::snprintf(verdict, sizeof verdict,
                  "  resident memory: start to end %+ld MB, halfway to end %+ld MB (highest %ld MB): %s\n",
                  growth, lateGrowth, highest / 1024,
                  std::labs(lateGrowth) <= kSoakFlatMb ? "flat" : "NOT flat");
    say("%s", verdict);
    g_soak.push_back(verdict);
    close(windows, x, o);
}

void writeReport(const char* path, const std::string& started, const double loadBefore[3], double seconds,
                 double soakSeconds)
{
    std::ostringstream out;
    double load[3] = {};
    getloadavg(load, 3);
    char text[1024];
    out << "# Live view against plain decoding\n\n"
           "Written by `make bench` (the live view benchmark, bench/LiveViewBench.cpp). Rerun all of it "
           "with\n"
           "`make bench` (`make bench SOAK_SECONDS=60` for a shorter soak), or one case by hand:\n\n"
           "    xvfb-run -a -s \"-screen 0 1920x1080x24\" build/bin/live_view_bench 4 \"64 x CIF H.264\"\n\n"
           "Each case runs three times (`--runs N`); the table gives each figure's median, the ratios'\n"
           "lowest and highest beside them. Every figure of a run is measured in that run: the pipeline's\n"
           "CPU per picture (the process with the\n"
           "simulated cameras, plus the X server's) against plain single-thread FFmpeg decoding of the same\n"
           "clip in a tight loop, before and after each case. Other programs on the machine slow both "
           "alike;\n"
           "the load is noted because a busy machine still stretches the first-picture times.\n\n"
           "\"Plain at 25/s\" is the same plain decoding at the cameras' rate, after each case: as many\n"
           "decoders as the case has windows, each given a picture every 40 ms, sleeping in between.\n"
           "Nothing of the pipeline is in it; what it costs above the tight loop is what decoding live\n"
           "pictures costs on this machine (each picture finds its decoder's tables and reference\n"
           "pictures out of the caches). It is measured laid out two ways:\n\n"
           "- over the cores: min(windows, cores) threads, the streams' turns spread evenly over the\n"
           "  40 ms;\n"
           "- on the pipeline's threads: one thread per device (a device's 16 channels on the thread that\n"
           "  receives them, as the pipeline decodes them), that device's channels' pictures due\n"
           "  together, the devices' turns spread over the 40 ms.\n\n"
           "Each \"floor\" adds to its plain decoding what no drawing can do without: each picture's\n"
           "window written once (a plain fill of the case's window size) and the X server's put of it from\n"
           "shared memory, every window once every 40 ms. The pipeline's ratio to a floor is what it costs\n"
           "beyond that least; the floor on the pipeline's threads is the one laid out as the pipeline\n"
           "works. Heap allocations and context switches per picture are the whole process's over the\n"
           "steady span (the simulated cameras, which run in it, included).\n\n";
    std::snprintf(
        text, sizeof text,
        "Run of %s: %u cores, load %.1f %.1f %.1f at the start and %.1f %.1f %.1f at the end, %.0f s "
        "per case.\n\n",
        started.c_str(), std::thread::hardware_concurrency(), loadBefore[0], loadBefore[1], loadBefore[2],
        load[0], load[1], load[2], seconds);
    out << text;
    out << "| case | pipeline ms/picture | plain ms/picture | ratio (min-max) | over the cores: plain at "
           "25/s ms/picture, pipeline to it (min-max) | over the cores: floor ms/picture, pipeline to it | "
           "on "
           "the pipeline's threads: plain at 25/s ms/picture, pipeline to it (min-max) | on the pipeline's "
           "threads: floor ms/picture, pipeline to it (min-max) | heap allocations / context switches per "
           "picture | pictures/s per stream | dropped | first picture median, decoded / drawn (ms) | "
           "memory before / during / after (MB) | threads before / after |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const Summary& r : g_summary) {
        std::snprintf(
            text, sizeof text,
            "| %s | %.3f | %.3f | %.2fx (%.2f-%.2f) | %.3f, %.2fx (%.2f-%.2f) | %.3f, %.2fx | %.3f, "
            "%.2fx (%.2f-%.2f) | %.3f, %.2fx (%.2f-%.2f) | %.2f / %.2f | %.1f | %llu | %.0f / %s | "
            "%ld / %ld / %ld | %d / %d |\n",
            r.name.c_str(), r.perPicture, r.plain, r.ratio, r.ratioMin, r.ratioMax, r.paced, r.pacedRatio,
            r.pacedMin, r.pacedMax, r.pacedFloor, r.floorRatio, r.devices, r.devicesRatio, r.devicesMin,
            r.devicesMax, r.devicesFloor, r.devicesFloorRatio, r.devicesFloorMin, r.devicesFloorMax,
            r.allocations, r.switches, r.rate, static_cast<unsigned long long>(r.dropped), r.firstDecoded,
            r.firstDrawn >= 0 ? std::to_string(int(r.firstDrawn + 0.5)).c_str() : "-", r.before, r.during,
            r.after, r.threadsBefore, r.threadsAfter);
        out << text;
    }
    if (!g_soak.empty()) {
        std::snprintf(text, sizeof text, "\n## Soak: 64 windows open for %.0f s\n\n```\n", soakSeconds);
        out << text;
        for (const std::string& l : g_soak)
            out << l;
        out << "```\n";
    }
    out << "\n## Everything printed\n\n```\n" << bench::printed() << "```\n";
    // Its own section only: the other benchmarks' sections of the report stay.
    if (bench::writeReportSection(path, "live-view", out.str()))
        say("report written to %s\n", path);
    else
        say("report not written: %s\n", path);
}

} // namespace

int main(int argc, char** argv)
{
    // [seconds [case]] [--runs n] [--cells WxH] [--soak [seconds]] [--report file]
    double seconds = 4.0;
    const char* only = nullptr;
    const char* report = nullptr;
    double soakSeconds = 0;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--report" && i + 1 < argc) {
            report = argv[++i];
        } else if (a == "--runs" && i + 1 < argc) {
            g_runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--cells" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &g_cellW, &g_cellH) != 2 || g_cellW <= 0 || g_cellH <= 0)
                g_cellW = g_cellH = 0;
        } else if (a == "--soak") {
            const char* fromEnv = std::getenv("PELKO_SOAK_SECONDS");
            soakSeconds = fromEnv && *fromEnv ? std::atof(fromEnv) : 600.0;
            if (i + 1 < argc && std::atof(argv[i + 1]) > 0)
                soakSeconds = std::atof(argv[++i]);
        } else if (positional == 0) {
            seconds = std::atof(argv[i]);
            ++positional;
        } else {
            only = argv[i];
            ++positional;
        }
    }
    const std::time_t startedAt = std::time(nullptr);
    char started[64];
    std::strftime(started, sizeof started, "%Y-%m-%d %H:%M UTC", std::gmtime(&startedAt));
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-live-bench-XXXXXX");
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);

    std::string error;
    if (!devsim::World::instance().loadJson(world(), {}, &error)) {
        std::printf("world refused: %s\n", error.c_str());
        return 1;
    }
    // A fresh library and client user, and the devices added and logged in as the program does it:
    // once the user's data has been loaded (event 3, 21).
    if (Pelko_Client_Init(0, &onEvent, nullptr, 0) != 0 ||
        Pelko_Client_UserLogin("admin", "plume", 0, nullptr) != 1) {
        std::printf("the library did not start\n");
        return 1;
    }
    if (!waitFor([] { return g_userDataLoaded.load(); }, std::chrono::seconds(30))) {
        std::printf("the user's data did not load\n");
        return 1;
    }
    const int deviceCount = int(std::size(kClips)) * kDevicesPerClip;
    std::vector<long>& ids = g_devices;
    for (int n = 1; n <= deviceCount; ++n) {
        const std::string address = "127.0.1." + std::to_string(n);
        const std::string name = "Bench" + std::to_string(n);
        const int id = Pelko_Client_AddDeviceByIP(address.c_str(), 34567, "admin", "", 0, name.c_str(), 0);
        if (id <= 0) {
            std::printf("device %s not added: %d\n", address.c_str(), id);
            return 1;
        }
        ids.push_back(id);
    }
    if (!waitFor(
            [&] {
                for (long id : ids) {
                    Pelko_DeviceInfo info{};
                    if (Pelko_Client_GetDeviceInfo(id, &info) != 1 || info.LoginHandle <= 0)
                        return false;
                }
                return true;
            },
            std::chrono::seconds(60))) {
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
    const int xPid = x ? xServerPid() : 0;
    g_xPid = xPid;
    double load[3] = {};
    getloadavg(load, 3);
    say("live view against plain decoding: %.1f s per case, %s%s, %u cores, load %.1f %.1f %.1f\n", seconds,
        x ? "drawing into native windows" : "no display: decoding only",
        x ? (xPid ? " (X server CPU counted)" : " (X server CPU not found)") : "",
        std::thread::hardware_concurrency(), load[0], load[1], load[2]);
    // What the library costs with no window open (module threads' polls, the event pump): part
    // of every case's figure, and most of it for a single window.
    {
        const double cpuStart = processCpu();
        const auto wallStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double idle =
            (processCpu() - cpuStart) / std::chrono::duration<double>(Clock::now() - wallStart).count();
        g_idleCores = idle;
        g_idleThreads = footprint().threads;
        say("no window open: %.1f%% of a core (%.3f ms per 40 ms picture interval)\n", 100 * idle,
            1000 * idle / 25);
    }
    for (const Case& c : kCases)
        if (!only || std::strstr(c.name, only)) {
            for (int run = 0; run < g_runs; ++run)
                runCase(c, seconds, x, xPid);
            foldRuns(g_runs);
        }
    if (!only || std::strstr("ignored", only))
        runIgnoredKeyFrames(x);
    if (!only || std::strstr("switch", only))
        runViewSwitch(x);
    if (soakSeconds > 0)
        runSoak(soakSeconds, x);
    if (report)
        writeReport(report, started, load, seconds, soakSeconds);

    Pelko_Client_UnInit();
    if (x)
        xcb_disconnect(x);
    return 0;
}
