// Player engine throughput: many ports fed at 25 pictures a second each, decoding (and, with an
// X display, scaling and drawing into a window per port), against plain FFmpeg decoding of the
// same clip in the same run. Prints pictures per second, dropped pictures and the CPU ratio.
//
//   player_bench [seconds [sub|main]]   (DISPLAY set: draws into windows; unset: decodes only)
#include "PelkoPlayer.h"
#include "platform/player/dunmo/Dunmo.h"
#include "tests/platform/player/ClipMaker.h"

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

using namespace pelko::test;
using Clock = std::chrono::steady_clock;

namespace {

double cpuSeconds()
{
    // Covers all threads of the process, so the engine's own threads count as well as the feeder.
    // Only differences between two readings are used.
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds a picture costs plain libavcodec on one thread: `streams` decoders, each given
// the clip from the start, fed one picture each in turn (the memory of many streams, as the
// engine has it), the clip decoded `rounds` times.
double rawDecodeCost(const std::vector<EncodedPicture>& clip, int streams, int rounds)
{
    // Gives the baseline for the ratio. All decoding happens on the calling thread, as fast as it
    // can, without pacing.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::vector<AVCodecContext*> contexts;
    for (int i = 0; i < streams; ++i) {
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        contexts.push_back(ctx);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    long pictures = 0;
    double start = 0.0;
    // Makes rounds + 1 passes, of which the first is not counted. For a clip of 50 pictures, 64
    // streams and 2 rounds, about 6400 pictures are counted.
    for (int r = 0; r <= rounds; ++r) {
        if (r == 1)
            start = cpuSeconds();  // the first round warms the decoders up
        for (const auto& p : clip) {
            // The decoders are the inner loop, so consecutive pictures belong to different
            // contexts and each has to bring its own reference pictures back into the cache.
            // Swapping the loops would measure a cheaper case.
            for (AVCodecContext* ctx : contexts) {
                av_new_packet(packet, int(p.data.size()));
                std::copy(p.data.begin(), p.data.end(), packet->data);
                avcodec_send_packet(ctx, packet);
                av_packet_unref(packet);
                // A packet may give no picture or several; the count follows what comes out of the
                // decoder, not what goes in.
                while (avcodec_receive_frame(ctx, frame) == 0) {
                    pictures += r > 0 ? 1 : 0;
                    av_frame_unref(frame);
                }
            }
        }
    }
    const double cost = (cpuSeconds() - start) / double(pictures);
    av_frame_free(&frame);
    av_packet_free(&packet);
    for (AVCodecContext* ctx : contexts)
        avcodec_free_context(&ctx);
    return cost;
}

struct Scenario {
    const char* name;
    int ports, width, height, windowWidth, windowHeight;
};

void run(const Scenario& s, double seconds, xcb_connection_t* x)
{
    const auto clip = encodeClip(ClipCodec::H264, s.width, s.height, 50, 25);
    if (clip.empty()) {
        std::printf("%s: no H.264 encoder\n", s.name);
        return;
    }
    // Large pictures get fewer rounds to keep the baseline short: 4 and 1 for 1920 wide, 40 and 2
    // for 352. Both baselines run before any port is opened, so the engine's CPU time cannot leak
    // into them. The ratio uses the one with as many streams as ports.
    const double rawOne = rawDecodeCost(clip, 1, s.width > 1000 ? 4 : 40);
    const double raw = rawDecodeCost(clip, s.ports, s.width > 1000 ? 1 : 2);

    std::vector<xcb_window_t> windows;
    if (x) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        for (int i = 0; i < s.ports; ++i) {
            const xcb_window_t w = xcb_generate_id(x);
            // Eight windows to a row, each shifted by half its size so that they overlap. At
            // 352x288, window 9 is in column 1 of row 1, at 176, 144.
            xcb_create_window(x, XCB_COPY_FROM_PARENT, w, screen->root, int16_t((i % 8) * s.windowWidth / 2),
                              int16_t((i / 8) * s.windowHeight / 2), uint16_t(s.windowWidth), uint16_t(s.windowHeight),
                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(x, w);
            windows.push_back(w);
        }
        // xcb only queues requests. Without the flush the windows might not exist yet when the
        // player is given their ids.
        xcb_flush(x);
    }
    // The headers are added in advance, so that building them does not count as pipeline time.
    std::vector<std::vector<uint8_t>> framed;
    for (const auto& p : clip)
        framed.push_back(withPrivateHeader(p, 25, s.width, s.height));
    for (int i = 0; i < s.ports; ++i) {
        Dunmo_OpenStream(100 + i, nullptr, 0, 4096000);
        Dunmo_SetStreamOpenMode(100 + i, DUNMO_STREAM_REALTIME);
        // Window 0 is passed when there is no display, and the port then decodes without drawing.
        Dunmo_Play(100 + i, x ? windows[size_t(i)] : 0);
    }
    // One feeder, like an SDK's data thread per stream but cheaper: every 40 ms each port gets
    // its next picture. The first seconds warm the decoders up and are not counted.
    const auto totals = [&] {
        // Adds up the counters of all ports. They keep running from the opening of the stream, so
        // the measurement takes the difference between two of these sums.
        PelkoPlayerDiagnostics sum {};
        for (int i = 0; i < s.ports; ++i) {
            PelkoPlayerDiagnostics d {};
            PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, 100 + i, &d);
            sum.framesDecoded += d.framesDecoded;
            sum.framesDrawn += d.framesDrawn;
            sum.framesDropped += d.framesDropped;
            sum.framesGated += d.framesGated;
        }
        return sum;
    };
    const double warmUp = 2.0;
    const auto start = Clock::now();
    auto due = start;
    long fed = 0;
    size_t next = 0;
    double cpuStart = 0.0;
    PelkoPlayerDiagnostics before {};
    Clock::time_point measuredFrom = start;
    bool measuring = false;
    while (Clock::now() - start < std::chrono::duration<double>(seconds + warmUp)) {
        // The warm-up ends inside the feeding loop, without a pause in the stream. CPU time,
        // counters, clock and the fed count all restart together here, so that they describe the
        // same span.
        if (!measuring && Clock::now() - start >= std::chrono::duration<double>(warmUp)) {
            measuring = true;
            cpuStart = cpuSeconds();
            before = totals();
            measuredFrom = Clock::now();
            fed = 0;
        }
        // All ports get the same picture in one burst, then nothing until the next due time.
        for (int i = 0; i < s.ports; ++i)
            Dunmo_InputData(100 + i, framed[next].data(), uint32_t(framed[next].size()));
        fed += s.ports;
        next = (next + 1) % framed.size();
        // Advancing a fixed due time instead of sleeping 40 ms keeps the rate at 25 per second
        // although feeding itself takes time.
        due += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(due);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - measuredFrom).count();
    // Read before the streams are closed, so tearing them down is not charged to the pictures.
    const double cpu = cpuSeconds() - cpuStart;
    const PelkoPlayerDiagnostics after = totals();
    const uint64_t decoded = after.framesDecoded - before.framesDecoded;
    const uint64_t drawn = after.framesDrawn - before.framesDrawn;
    const uint64_t dropped = after.framesDropped - before.framesDropped;
    const uint64_t gated = after.framesGated - before.framesGated;
    // The streams are closed before the windows they draw into are destroyed.
    for (int i = 0; i < s.ports; ++i)
        Dunmo_CloseStream(100 + i);
    for (xcb_window_t w : windows)
        xcb_destroy_window(x, w);
    if (x)
        xcb_flush(x);
    const double perPicture = decoded ? cpu / double(decoded) : 0.0;
    // With 64 ports over 5 s at 25 pictures per second, about 8000 pictures are fed, and 25.0 per
    // port is the most the decoded rate can sustain.
    std::printf("%-30s ports %3d  fed %6ld  decoded %6llu (%.1f/s per port)  drawn %6llu  dropped %4llu  gated %4llu\n",
                s.name, s.ports, fed, (unsigned long long)decoded, double(decoded) / wall / s.ports,
                (unsigned long long)drawn, (unsigned long long)dropped, (unsigned long long)gated);
    std::printf("%-30s plain decoding %.3f ms/picture (%d streams in turn; one stream alone %.3f)\n", "", raw * 1e3,
                s.ports, rawOne * 1e3);
    // The pipeline figure holds the feeder, the engine and any drawing, the baseline decoding
    // alone: 0.6 ms against 0.5 ms prints 1.20.
    std::printf("%-30s pipeline %.3f ms/picture (process CPU), ratio %.2f\n", "", perPicture * 1e3,
                raw > 0 ? perPicture / raw : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    xcb_connection_t* x = nullptr;
    if (std::getenv("DISPLAY")) {
        x = xcb_connect(nullptr, nullptr);
        // xcb_connect returns a connection object even on failure, so the error has to be asked
        // for, and the object still has to be released. The benchmark then goes on without a
        // display.
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            x = nullptr;
        }
    }
    std::printf("player engine benchmark, %s, %.0f s a scenario\n", x ? "drawing into X windows" : "no display: decoding only", seconds);
    // Without a second argument both scenarios run, one after the other; "sub" or "main" selects
    // one.
    const std::string only = argc > 2 ? argv[2] : "";
    if (only.empty() || only == "sub")
        run({ "64 x 352x288 sub stream", 64, 352, 288, 352, 288 }, seconds, x);
    if (only.empty() || only == "main")
        run({ "16 x 1920x1080 main stream", 16, 1920, 1080, 480, 270 }, seconds, x);
    if (x)
        xcb_disconnect(x);
    return 0;
}
