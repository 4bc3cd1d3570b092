// Decode-channel pool throughput: the simulated cameras' stored clips fed through pool channels
// (own-protocol kind, real-time mode, as live view opens them) at 25 pictures a second per
// port, one feeding thread per port as a device SDK has, against plain libavcodec decoding of
// the same clip in the same run. With an X display every port plays into a window of its own
// (decode, scale, draw); without one the channels decode only.
//
//   channel_pool_bench [seconds [sub|main]]
//
// Prints per scenario: pictures per second (total and per port), drawn and dropped pictures,
// CPU per picture of the pipeline and of plain decoding, and their ratio.
#include "PelkoPlayer.h"
#include "core/media/DecodeChannelPool.h"
#include "tests/core/media/ClipPackets.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Scenario
{
    const char* name;
    const char* clip;
    int width, height;
    int ports;
};

// Plain decoding: one libavcodec decoder per stream on one thread, set up as the player sets up
// its own (one thread per decoder, fast flag), every stream given the clip's pictures in turn.
// Returns CPU seconds per picture and the pictures per second one core manages.
struct RawResult
{
    double cpuPerPicture = 0;
    double picturesPerSecond = 0;
};

RawResult plainDecoding(const pelko::clips::Clip& clip, int streams, int rounds)
{
    const AVCodec* codec = avcodec_find_decoder(clip.h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    std::vector<AVCodecContext*> contexts;
    for (int i = 0; i < streams; ++i) {
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        ctx->flags2 |= AV_CODEC_FLAG2_FAST;
        avcodec_open2(ctx, codec, nullptr);
        contexts.push_back(ctx);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    long pictures = 0;
    double cpuStart = 0;
    Clock::time_point wallStart;
    for (int r = 0; r <= rounds; ++r) {
        if (r == 1) { // the first round warms the decoders up
            cpuStart = cpuSeconds();
            wallStart = Clock::now();
        }
        for (const auto& p : clip.packets) {
            for (AVCodecContext* ctx : contexts) {
                av_new_packet(packet, int(p.data.size()));
                std::copy(p.data.begin(), p.data.end(), packet->data);
                avcodec_send_packet(ctx, packet);
                av_packet_unref(packet);
                while (avcodec_receive_frame(ctx, frame) == 0) {
                    pictures += r > 0 ? 1 : 0;
                    av_frame_unref(frame);
                }
            }
        }
    }
    RawResult result;
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    result.cpuPerPicture = pictures ? cpu / double(pictures) : 0;
    result.picturesPerSecond = wall > 0 ? double(pictures) / wall : 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    for (AVCodecContext* ctx : contexts)
        avcodec_free_context(&ctx);
    return result;
}

// Plain decoding in the pipeline's shape: one thread and one decoder per stream, each decoding
// its next picture every 40 ms, nothing else. Measured over the same time as the pipeline, so
// the ratio to it is the cost of the pipeline itself (feeding, queueing, scaling, drawing)
// under the same load on the machine.
RawResult pacedPlainDecoding(const pelko::clips::Clip& clip, int streams, double warmUp, double seconds)
{
    const AVCodec* codec = avcodec_find_decoder(clip.h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    std::atomic<bool> stop { false };
    std::atomic<bool> counting { false };
    std::atomic<long> pictures { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < streams; ++i) {
        threads.emplace_back([&, i] {
            AVCodecContext* ctx = avcodec_alloc_context3(codec);
            ctx->thread_count = 1;
            ctx->flags2 |= AV_CODEC_FLAG2_FAST;
            avcodec_open2(ctx, codec, nullptr);
            AVPacket* packet = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            size_t next = 0;
            auto due = Clock::now() + std::chrono::microseconds(40000L * i / streams);
            while (!stop.load()) {
                std::this_thread::sleep_until(due);
                const auto& p = clip.packets[next];
                av_new_packet(packet, int(p.data.size()));
                std::copy(p.data.begin(), p.data.end(), packet->data);
                avcodec_send_packet(ctx, packet);
                av_packet_unref(packet);
                while (avcodec_receive_frame(ctx, frame) == 0) {
                    if (counting.load())
                        pictures.fetch_add(1);
                    av_frame_unref(frame);
                }
                next = (next + 1) % clip.packets.size();
                due += std::chrono::milliseconds(40);
            }
            av_frame_free(&frame);
            av_packet_free(&packet);
            avcodec_free_context(&ctx);
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(warmUp));
    counting.store(true);
    const double cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    counting.store(false);
    const long counted = pictures.load();
    stop.store(true);
    for (auto& t : threads)
        t.join();
    RawResult result;
    result.cpuPerPicture = counted ? cpu / double(counted) : 0;
    result.picturesPerSecond = wall > 0 ? double(counted) / wall : 0;
    return result;
}

struct Totals
{
    uint64_t decoded = 0, drawn = 0, notDrawn = 0, dropped = 0, gated = 0, errors = 0;
};

Totals totals(int ports)
{
    Totals t;
    for (int port = 0; port < ports; ++port) {
        PelkoPlayerDiagnostics d {};
        PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, port, &d);
        t.decoded += d.framesDecoded;
        t.drawn += d.framesDrawn;
        t.notDrawn += d.framesNotDrawn;
        t.dropped += d.framesDropped;
        t.gated += d.framesGated;
        t.errors += d.decodeErrors;
    }
    return t;
}

void run(const Scenario& s, double seconds, xcb_connection_t* x)
{
    const pelko::clips::Clip clip =
        pelko::clips::loadClip(std::string(PELKO_SOURCE_DIR) + "/platform/devsim/clips", s.clip, s.width, s.height);
    if (clip.packets.empty()) {
        std::printf("%s: clip %s not found\n", s.name, s.clip);
        return;
    }
    std::vector<std::vector<uint8_t>> framed;
    for (const auto& p : clip.packets)
        framed.push_back(pelko::clips::withPrivateHeader(p, s.width, s.height));

    // Plain decoding of the same clip first, with as many decoders as ports.
    const bool big = s.width * s.height > 1000000;
    const RawResult raw = plainDecoding(clip, s.ports, big ? 1 : 2);
    const double warmUp = 2.0;
    const RawResult paced = pacedPlainDecoding(clip, s.ports, warmUp, seconds);

    // The windows tile the screen as the client's split layouts do: 8 x 8 for 64 ports, 4 x 4
    // for 16, so pictures are scaled to the window as they are in use.
    std::vector<xcb_window_t> windows;
    int windowWidth = 0, windowHeight = 0;
    if (x) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        int grid = 1;
        while (grid * grid < s.ports)
            ++grid;
        windowWidth = screen->width_in_pixels / grid;
        windowHeight = screen->height_in_pixels / grid;
        for (int i = 0; i < s.ports; ++i) {
            const xcb_window_t w = xcb_generate_id(x);
            const uint32_t values[] = { screen->black_pixel, 1 };
            xcb_create_window(x, XCB_COPY_FROM_PARENT, w, screen->root, int16_t((i % grid) * windowWidth),
                              int16_t((i / grid) * windowHeight), uint16_t(windowWidth), uint16_t(windowHeight), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
            xcb_map_window(x, w);
            windows.push_back(w);
        }
        xcb_flush(x);
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); // mapped by now
    }

    CDecodeChannelPool* pool = CDecodeChannelPool::instance();
    std::vector<CDecodeChannel*> channels;
    for (int port = 0; port < s.ports; ++port) {
        CDecodeChannel* channel = pool->channel(port);
        if (x)
            channel->SetWnd(windows[size_t(port)]);
        if (!channel->open(kPlayerOwnProtocol, kStreamModeRealTime) || !channel->StartPreview()) {
            std::printf("%s: port %d did not open\n", s.name, port);
            return;
        }
        channels.push_back(channel);
    }

    // One feeder per port, as each device stream has its own SDK data thread: a picture every
    // 40 ms, starting at a different point of the clip so the key pictures do not line up.
    std::atomic<bool> stop { false };
    std::atomic<long> fed { 0 };
    std::vector<std::thread> feeders;
    for (int port = 0; port < s.ports; ++port) {
        feeders.emplace_back([&, port] {
            size_t next = 0;
            auto due = Clock::now() + std::chrono::microseconds(40000L * port / s.ports);
            while (!stop.load()) {
                std::this_thread::sleep_until(due);
                const auto& p = framed[next];
                channels[size_t(port)]->InputData(0, p.data(), int32_t(p.size()));
                fed.fetch_add(1);
                next = (next + 1) % framed.size();
                due += std::chrono::milliseconds(40);
            }
        });
    }

    std::this_thread::sleep_for(std::chrono::duration<double>(warmUp));
    const Totals before = totals(s.ports);
    const long fedBefore = fed.load();
    const double cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const Totals after = totals(s.ports);
    const long fedCount = fed.load() - fedBefore;
    stop.store(true);
    for (auto& t : feeders)
        t.join();
    for (CDecodeChannel* channel : channels) {
        channel->Stop();
        channel->CloseStream();
    }
    for (xcb_window_t w : windows)
        xcb_destroy_window(x, w);
    if (x)
        xcb_flush(x);

    const uint64_t decoded = after.decoded - before.decoded;
    const uint64_t drawn = after.drawn - before.drawn;
    const uint64_t dropped = (after.dropped - before.dropped) + (after.gated - before.gated);
    const double perPicture = decoded ? cpu / double(decoded) : 0;
    const double perPortRate = double(decoded) / wall / s.ports;
    const double ratio = raw.cpuPerPicture > 0 ? perPicture / raw.cpuPerPicture : 0;
    const bool fullRate = double(decoded) >= 0.98 * double(fedCount) && dropped == 0;
    if (x)
        std::printf("%s (decode, scale and draw into %dx%d windows)\n", s.name, windowWidth, windowHeight);
    else
        std::printf("%s (decode only, no display)\n", s.name);
    std::printf("  fed       %7ld pictures  %8.1f/s  (%d ports x 25/s = %d/s)\n", fedCount, double(fedCount) / wall,
                s.ports, s.ports * 25);
    std::printf("  decoded   %7llu pictures  %8.1f/s  %.2f/s per port\n", (unsigned long long)decoded,
                double(decoded) / wall, perPortRate);
    std::printf("  drawn     %7llu pictures  dropped %llu  decode errors %llu\n", (unsigned long long)drawn,
                (unsigned long long)dropped, (unsigned long long)(after.errors - before.errors));
    std::printf("  CPU       pipeline %.3f ms/picture (%.0f%% of one core)\n", perPicture * 1e3, 100.0 * cpu / wall);
    std::printf("            plain FFmpeg, one core, streams in turn: %.3f ms/picture (%.0f pictures/s)\n",
                raw.cpuPerPicture * 1e3, raw.picturesPerSecond);
    std::printf("            plain FFmpeg, a thread per stream at 25/s: %.3f ms/picture (%.1f/s per stream)\n",
                paced.cpuPerPicture * 1e3, paced.picturesPerSecond / s.ports);
    std::printf("  ratio     %.2f x plain decoding on one core, %.2f x plain decoding in the same shape; "
                "full rate %s\n",
                ratio, paced.cpuPerPicture > 0 ? perPicture / paced.cpuPerPicture : 0.0,
                fullRate ? "sustained" : "NOT sustained");
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 6.0;
    const std::string only = argc > 2 ? argv[2] : "";
    xcb_connection_t* x = nullptr;
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            x = nullptr;
        }
    }
    CDecodeChannelPool::instance()->init(CDecodeChannelPool::kMaxChannels);
    std::printf("decode channel pool benchmark: %.0f s a scenario after 2 s warm-up, %u hardware threads\n", seconds,
                std::thread::hardware_concurrency());
    const Scenario scenarios[] = {
        { "64 ports x 352x288 sub stream", "sub-352x288.h264", 352, 288, 64 },
        { "16 ports x 1920x1080 main stream", "main-1920x1080.h264", 1920, 1080, 16 },
    };
    for (const Scenario& s : scenarios) {
        if (only.empty() || (only == "sub" && s.ports == 64) || (only == "main" && s.ports == 16))
            run(s, seconds, x);
    }
    if (x)
        xcb_disconnect(x);
    CDecodeChannelPool::destroy();
    return 0;
}
