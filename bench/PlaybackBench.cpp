// Playback and download throughput through the exports, against a simulated own-protocol device
// (the whole path: playback handle, playback module, connector, device playback, decode channel,
// player), as the program drives them:
//  - a device playback at the top fast level (eight times): pictures decoded per second against
//    eight times the clip's rate;
//  - a file download: the recording's seconds written per second against the world's download
//    speed;
//  - CPU per playback window at normal speed (1 and 4 windows) against plain libavcodec decoding
//    of the same clip at the same rate, measured in the same run.
//
//   playback_bench [seconds [sub|main]]
#include "PelkoClient.h"
#include "PelkoPlayer.h"
#include "core/api/ClientContext.h"
#include "core/api/SessionRegistry.h"
#include "core/base/CodePage.h"
#include "core/engine/LogicMdl.h"
#include "core/engine/PlayBackMdl.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"
#include "platform/devsim/DevSim.h"
#include "tests/core/media/ClipPackets.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The window number doubles as the player port: playback() passes the same value to the client
// calls and to decoded().
constexpr int kFirstWindow = 256;
// At eight times speed this lasts 75 s of wall time. The settling second and the measured seconds
// of a scenario must fit into that, or the recording ends during the measurement.
constexpr int kRecordingSeconds = 600;
// Length of the second, shorter recording on each channel. It begins 1000 s after kBegin, well
// past the end of the long one at 600 s, so the two do not overlap.
constexpr int kDownloadSeconds = 60;
constexpr int64_t kBegin = 1709287200;

// User plus system time of the whole process, all threads together. The simulated device runs in
// this process, so its work is included. Callers use differences between two readings.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are summed separately and then joined: 1 s and 2 s with 300000 and
    // 500000 microseconds give 3.8.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string loadAverage()
{
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f)
        return "unknown";
    char text[128] = {};
    if (!std::fgets(text, sizeof text, f))
        text[0] = '\0';
    std::fclose(f);
    std::string s(text);
    // fgets keeps the line's newline, which would break the printed line in which the text is
    // embedded.
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

uint64_t decoded(int port)
{
    // Zeroed beforehand, so a port for which the call fills in nothing counts as 0 pictures.
    PelkoPlayerDiagnostics d{};
    PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, port, &d);
    return d.framesDecoded;
}

// Polls every 2 ms. The condition is tested before the clock, so one that already holds succeeds
// whatever the deadline. The calling thread only sleeps in between; no Qt events are processed
// here.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What the benchmark listens for: windows opened and download progress.
struct Events
{
    // Guards the three fields below. The callback writes them under this lock, and readers must
    // take it as well.
    std::mutex mutex;
    std::vector<int> opened;
    // Stays at -1 until the first progress event; main() takes 1000 as finished.
    int downloadProgress = -1;
    std::string downloadPath;

    // Receives the client's events; user is the Events object handed to Pelko_Client_Init, which
    // must therefore outlive the client. Of kind 3, code 8 reports an opened window in p2, and
    // code 10 reports download progress in p3 with an optional path in d2. Other events are
    // ignored.
    static int callback(int kind, int code, long, int, int p2, void* d1, void* d2, int p3, void* user)
    {
        auto* self = static_cast<Events*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        if (kind == 3 && code == 8)
            self->opened.push_back(p2);
        if (kind == 3 && code == 10) {
            self->downloadProgress = p3;
            // The text is copied into the string, so nothing depends on the pointer after the
            // callback returns. An event without a path keeps the one received earlier.
            if (d2)
                self->downloadPath = static_cast<const char*>(d2);
        }
        (void)d1;
        return 0;
    }
    // Windows are remembered until playback() clears the list at its end, which lets the next
    // scenario use the same numbers again.
    bool isOpen(int window)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(opened.begin(), opened.end(), window) != opened.end();
    }
};

// Builds the simulated world as JSON: one device with four channels, each holding a long recording
// from kBegin and a short one 1000 s later. The clip's name goes into the text unescaped, so it
// must contain no quotes or backslashes.
std::string world(const char* clip)
{
    std::string recordings;
    for (int ch = 0; ch < 4; ++ch) {
        // The comma goes before each channel except the first, which keeps the array valid without
        // a trailing one. The second recording can carry its comma unconditionally because it
        // follows the first.
        recordings += (ch ? "," : "") + std::string(R"({"channel": )") + std::to_string(ch) +
                      R"(, "type": "R", "begin": )" + std::to_string(kBegin) + R"(, "end": )" +
                      std::to_string(kBegin + kRecordingSeconds) + "}";
        recordings += R"(,{"channel": )" + std::to_string(ch) + R"(, "type": "R", "begin": )" +
                      std::to_string(kBegin + 1000) + R"(, "end": )" +
                      std::to_string(kBegin + 1000 + kDownloadSeconds) + "}";
    }
    // At a download speed of 16 the 60 s recording should take about 3.75 s. main() reads the
    // speed back from the world's settings, so changing it here also changes the expected figure.
    return R"({"settings": {"downloadSpeed": 16}, "devices": [{"id": 1, "name": "Bench", "address": "127.0.0.111",
        "analogChannels": 4, "streams": {"main": ")" +
           std::string(clip) + R"("}, "users": [{"name": "admin", "password": ""}], "recordings": [)" +
           recordings + "]}]}";
}

Pelko_RecordInfo record(int deviceId, int channel, int64_t begin, int64_t end, const char* name)
{
    Pelko_RecordInfo r;
    // Fields not set below must not hold stack garbage, since the struct goes to the client whole.
    // snprintf then cuts an overlong name to the field and always terminates it.
    std::memset(&r, 0, sizeof r);
    r.DeviceID = deviceId;
    r.Channel = channel;
    r.Source = 1;
    r.RecordType = 3;
    r.BeginTime = begin;
    r.EndTime = end;
    std::snprintf(r.FileName, sizeof r.FileName, "%s", name);
    return r;
}

// The device's file names, as its record search gives them.
std::string fileNameOf(int deviceId, int channel, int64_t begin)
{
    // The begin time must match exactly, which is why callers build it from the same constants as
    // world(). Without a match the name is empty.
    for (const devsim::Recording& r : devsim::World::instance().recordings(deviceId, channel))
        if (r.begin == begin)
            return r.fileName;
    return {};
}

// Plain decoding of the clip at `fps` pictures per second per stream, one thread and one decoder
// per stream, for `seconds`: CPU seconds per picture.
double plainDecodingCpuPerPicture(const pelko::clips::Clip& clip, int streams, double fps, double seconds)
{
    const AVCodec* codec = avcodec_find_decoder(clip.h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    std::atomic<bool> stop{false};
    // Pictures count only while this is set, so the warm-up is decoded but left out of the result.
    std::atomic<bool> counting{false};
    std::atomic<long> pictures{0};
    // At 25 pictures per second this is 40000 microseconds.
    const auto interval = std::chrono::microseconds(long(1e6 / fps));
    std::vector<std::thread> threads;
    for (int i = 0; i < streams; ++i) {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // captured by reference, which holds because the threads are joined before this function
        // returns.
        threads.emplace_back([&, i] {
            AVCodecContext* ctx = avcodec_alloc_context3(codec);
            ctx->thread_count = 1;
            ctx->flags2 |= AV_CODEC_FLAG2_FAST;
            avcodec_open2(ctx, codec, nullptr);
            AVPacket* packet = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            size_t next = 0;
            // Spreads the streams over one interval so that they do not all wake together: four
            // streams at 25 pictures per second start 0, 10, 20 and 30 ms in.
            auto due = Clock::now() + interval * i / streams;
            while (!stop.load()) {
                // Sleeping until an absolute time keeps the average rate whatever decoding takes.
                // A thread that falls behind does not sleep and catches up.
                std::this_thread::sleep_until(due);
                const auto& p = clip.packets[next];
                av_new_packet(packet, int(p.data.size()));
                std::copy(p.data.begin(), p.data.end(), packet->data);
                avcodec_send_packet(ctx, packet);
                av_packet_unref(packet);
                // One packet can yield no picture or several, so the decoder is emptied until it
                // reports that it has nothing ready.
                while (avcodec_receive_frame(ctx, frame) == 0) {
                    if (counting.load())
                        pictures.fetch_add(1);
                    av_frame_unref(frame);
                }
                next = (next + 1) % clip.packets.size();
                due += interval;
            }
            av_frame_free(&frame);
            av_packet_free(&packet);
            avcodec_free_context(&ctx);
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    counting = true;
    const double cpuStart = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The CPU time is read before counting ends, and counting began just before the first reading,
    // so pictures and CPU time cover nearly the same span. Stopping and joining the threads falls
    // outside it.
    const double cpu = cpuSeconds() - cpuStart;
    counting = false;
    const long counted = pictures.load();
    stop = true;
    for (auto& t : threads)
        t.join();
    // Zero means that nothing was decoded; main() then reports the scenario as not measured.
    return counted ? cpu / double(counted) : 0;
}

struct PlaybackFigures
{
    double picturesPerSecond = 0; // per window
    // CPU time of the whole process divided by the pictures of all windows together.
    double cpuPerPicture = 0;
    bool opened = false;
};

// Plays the long recording of channels 0..windows-1 in windows from 256, `fastSteps` times
// faster, and measures over `seconds` after a settling second.
PlaybackFigures playback(Events& events, int deviceId, int windows, int fastSteps, double seconds)
{
    // Runs one scenario from creating the windows to closing the sessions: open, wait for
    // pictures, speed up, settle, then take the difference of two readings of the counters and the
    // CPU time.
    PlaybackFigures figures;
    for (int w = 0; w < windows; ++w) {
        const int window = kFirstWindow + w;
        Pelko_Client_CreatePlayWindow(window, PELKO_HWND(0x30000 + w), 1);
        const std::string name = fileNameOf(deviceId, w, kBegin);
        const Pelko_RecordInfo r = record(deviceId, w, kBegin, kBegin + kRecordingSeconds, name.c_str());
        Pelko_Client_PlaybackByFile(window, &r, 1, 0, nullptr, nullptr);
    }
    // A window counts as open only when its event has arrived and its port has decoded a picture,
    // so the measurement does not include the start of the playback.
    figures.opened = waitFor(
        [&] {
            for (int w = 0; w < windows; ++w)
                if (!events.isOpen(kFirstWindow + w) || decoded(kFirstWindow + w) == 0)
                    return false;
            return true;
        },
        std::chrono::seconds(10));
    if (!figures.opened)
        return figures;
    // Each call raises the speed by one step, so three take a window to eight times and zero leave
    // it at normal speed.
    for (int w = 0; w < windows; ++w)
        for (int s = 0; s < fastSteps; ++s)
            Pelko_Client_FastPlayback(kFirstWindow + w);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    uint64_t before = 0;
    for (int w = 0; w < windows; ++w)
        before += decoded(kFirstWindow + w);
    const double cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = cpuSeconds() - cpuStart;
    // The elapsed time is measured because a sleep can last longer than asked.
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    uint64_t after = 0;
    for (int w = 0; w < windows; ++w)
        after += decoded(kFirstWindow + w);
    const double pictures = double(after - before);
    // With 4 windows, 400 pictures in 4 s are 100 per second in total and 25 per window.
    figures.picturesPerSecond = pictures / wall / windows;
    figures.cpuPerPicture = pictures > 0 ? cpu / pictures : 0;
    for (int w = 0; w < windows; ++w)
        Pelko_Client_StopPlayback(kFirstWindow + w);
    CPlayBackMdl* module = CSessionRegistry::instance()->logicModule()->playbackModule();
    // Sessions may end after the stop calls have returned. The next scenario reuses the window
    // numbers, so it should not start while old sessions remain.
    waitFor([&] { return module->sessionCount() == 0; }, std::chrono::seconds(10));
    std::lock_guard<std::mutex> lock(events.mutex);
    // Without this, isOpen() would be true at once for the next scenario because of the events
    // from this one.
    events.opened.clear();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    const bool mainClip = argc > 2 && std::strcmp(argv[2], "main") == 0;
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-playback-bench-XXXXXX");
    // Set before the application object and the first use of the client's singletons, so that they
    // find the temporary directory in the environment from the start.
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);

    // The name goes both to the simulated device and to the plain decoder, so the two sides of the
    // CPU ratio work on the same pictures. The width and height must belong to that clip.
    const char* clipName = mainClip ? "main-704x576.h264" : "sub-352x288.h264";
    const int width = mainClip ? 704 : 352;
    const int height = mainClip ? 576 : 288;
    std::string error;
    if (!devsim::World::instance().loadJson(world(clipName), {}, &error)) {
        std::printf("world refused: %s\n", error.c_str());
        return 1;
    }
    const int fps = devsim::clipInfo(clipName) ? devsim::clipInfo(clipName)->fps : 25;
    const pelko::clips::Clip clip = pelko::clips::loadClip(
        std::string(PELKO_SOURCE_DIR) + "/platform/devsim/clips", clipName, width, height);

    const QString userDir = appDir.path() + "/data/users/bench";
    QDir().mkpath(userDir);
    pelko::setAccountKind(pelko::AccountLocal);
    // The directory has to be created and set before loadGroups() is called on the device store
    // below.
    pelko::setDataDirectory(userDir);
    CDeviceInfoManager::instance()->loadGroups();
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    pelko::copyToField(info.Name, QByteArray("Bench"));
    pelko::copyToField(info.Address, QByteArray("127.0.0.111"));
    CDeviceInfoManager::instance()->addDevice(&info);
    // Read after addDevice() has had the struct; the calls from here on refer to the device by
    // this number.
    const int deviceId = info.ID;

    Events events;
    // The callback is registered before the login is queued, so no event of the session comes too
    // early to be heard.
    Pelko_Client_Init(0, &Events::callback, &events, 0);
    CSessionRegistry::instance()->logicModule()->queueDeviceLogin(deviceId);
    if (!waitFor([&] { return CClientContext::instance()->getDeviceLoginState(deviceId) == 2; },
                 std::chrono::seconds(10))) {
        std::printf("the simulated device did not log in\n");
        return 1;
    }
    std::printf("playback: %s clip at %d fps, %.1f s per scenario, %u cores, load average at start %s\n",
                clipName, fps, seconds, std::thread::hardware_concurrency(), loadAverage().c_str());

    // Top fast level: three steps from normal speed reach eight times.
    const PlaybackFigures top = playback(events, deviceId, 1, 3, seconds);
    if (!top.opened)
        std::printf("top fast level: the playback did not open\n");
    else
        std::printf("top fast level (x8): %.1f pictures/s against %d expected: ratio %.2f\n",
                    top.picturesPerSecond, 8 * fps, top.picturesPerSecond / (8.0 * fps));

    // A file download at the world's speed.
    const QString downloads = appDir.path() + "/downloads";
    QDir().mkpath(downloads);
    Pelko_Client_SetDownloadPath(downloads.toLocal8Bit().constData());
    const std::string name = fileNameOf(deviceId, 0, kBegin + 1000);
    const Pelko_RecordInfo file =
        record(deviceId, 0, kBegin + 1000, kBegin + 1000 + kDownloadSeconds, name.c_str());
    const auto downloadStart = Clock::now();
    Pelko_Client_StartDownloadRecordFile(&file, nullptr, nullptr);
    // The deadline is twice the recording's length, 120 s, so even a download at real-time speed
    // would finish within it.
    const bool finished = waitFor(
        [&] {
            std::lock_guard<std::mutex> lock(events.mutex);
            return events.downloadProgress == 1000;
        },
        std::chrono::seconds(kDownloadSeconds * 2));
    const double downloadWall = std::chrono::duration<double>(Clock::now() - downloadStart).count();
    const int speed = devsim::World::instance().settings().downloadSpeed;
    if (!finished) {
        std::printf("download: not finished within %d s\n", kDownloadSeconds * 2);
    } else {
        std::string path;
        {
            // The path is copied out under the lock, as a further progress event could still
            // change it.
            std::lock_guard<std::mutex> lock(events.mutex);
            path = events.downloadPath;
        }
        const qint64 bytes = QFileInfo(QString::fromLocal8Bit(path.c_str())).size();
        // Seconds of recording per second of wall time: 60 s fetched in 4 s is 15 times real time,
        // and against a speed of 16 the ratio is 0.94.
        const double rate = kDownloadSeconds / downloadWall;
        std::printf(
            "download: %d s recording in %.2f s (%.1f MB/s): %.1f times real time against %d: ratio %.2f\n",
            kDownloadSeconds, downloadWall, double(bytes) / downloadWall / 1e6, rate, speed,
            rate / double(speed));
    }

    // CPU per playback window at normal speed against plain decoding of the same clip.
    for (int windows : {1, 4}) {
        const PlaybackFigures normal = playback(events, deviceId, windows, 0, seconds);
        // Runs after the playback has stopped, not beside it: both sides measure the CPU time of
        // the whole process and would otherwise count each other's work.
        const double plain = plainDecodingCpuPerPicture(clip, windows, fps, seconds);
        // The test of plain also protects the division in the ratio below.
        if (!normal.opened || plain <= 0) {
            std::printf("%d playback windows: not measured\n", windows);
            continue;
        }
        std::printf(
            "%d playback window%s: %.1f pictures/s each; CPU %.3f ms per picture, plain decoding %.3f ms: "
            "ratio %.2f\n",
            windows, windows > 1 ? "s" : "", normal.picturesPerSecond, 1000.0 * normal.cpuPerPicture,
            1000.0 * plain, normal.cpuPerPicture / plain);
    }
    std::printf("load average at end %s\n", loadAverage().c_str());
    // The client is shut down while the Events object it calls into and the temporary directory
    // still exist; both are destroyed when main() returns.
    Pelko_Client_UnInit();
    return 0;
}
