// The decode workers: many ports are served by a bounded set of threads, one turn of a port at a
// time so that its pictures keep their order, and the threads go again once the ports close.
#include "PlayerFixture.h"
#include "platform/player/dunmo/Dunmo.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pelko::test {
namespace {

constexpr int kDunmo = PELKO_PLAYER_FAMILY_DUNMO;
constexpr int kPorts = 40;
constexpr int kFirstPort = 200;
const uint8_t kOneByteHeader[1] = {0};

// A field of /proc/self/status ("Threads:", "RssAnon:"), -1 when missing.
long statusField(const char* name)
{
    std::ifstream in("/proc/self/status");
    const size_t length = std::strlen(name);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, length, name) == 0)
            return std::stol(line.substr(length));
    return -1;
}

int processThreads()
{
    return int(statusField("Threads:"));
}

struct PortRecord
{
    std::mutex mutex;
    std::vector<int64_t> numbers;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
};

struct Shared
{
    std::mutex mutex;
    std::set<std::thread::id> threads;
    PortRecord ports[kPorts];
};

void onPicture(int32_t port, const PelkoPlayerFrame* frame, void* user)
{
    auto* shared = static_cast<Shared*>(user);
    PortRecord& r = shared->ports[port - kFirstPort];
    if (r.inside.fetch_add(1) != 0)
        r.overlaps.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.numbers.push_back(frame->frameNumber);
    }
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->threads.insert(std::this_thread::get_id());
    }
    r.inside.fetch_sub(1);
}

class DecodePoolTest : public PlayerTest
{
protected:
    void decodeOnPorts(int first, int count, PelkoPlayerDecodeCallback callback = nullptr,
                       void* user = nullptr);
    void closePorts(int first, int count);
};

// Live streams on `count` ports from `first` on (each with `callback` when given), fed the whole
// sub clip as live cameras feed them, a picture of every stream in turn, until all is decoded.
void DecodePoolTest::decodeOnPorts(int first, int count, PelkoPlayerDecodeCallback callback, void* user)
{
    for (int i = 0; i < count; ++i) {
        const int port = use(kDunmo, first + i);
        ASSERT_EQ(Dunmo_OpenStream(port, kOneByteHeader, 1, 4096000), 1);
        ASSERT_EQ(Dunmo_SetStreamOpenMode(port, DUNMO_STREAM_REALTIME), 1);
        if (callback) {
            ASSERT_EQ(PelkoPlayer_SetDecodeCallback(kDunmo, port, callback, user), 1);
        }
        ASSERT_EQ(Dunmo_Play(port, 0), 1);
    }
    for (size_t p = 0; p < subClip().size(); ++p) {
        const auto framed = withPrivateHeader(subClip()[p], 25, kSubWidth, kSubHeight);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(Dunmo_InputData(first + i, framed.data(), uint32_t(framed.size())), 1);
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int i = 0; i < count; ++i)
                if (diagnostics(kDunmo, first + i).framesDecoded < uint64_t(kClipFrames))
                    return false;
            return true;
        },
        std::chrono::seconds(60)));
}

void DecodePoolTest::closePorts(int first, int count)
{
    for (int i = 0; i < count; ++i) {
        PelkoPlayer_SetDecodeCallback(kDunmo, first + i, nullptr, nullptr);
        ASSERT_EQ(Dunmo_CloseStream(first + i), 1);
    }
}

TEST_F(DecodePoolTest, ManyPortsShareFewThreadsKeepTheirOrderAndTheThreadsGoAfterwards)
{
    // A thread made and joined first: the thread checker starts a helper thread of its own with a
    // process's first thread, and that one stays for good.
    std::thread([] {}).join();
    const int threadsBefore = processThreads();
    ASSERT_GT(threadsBefore, 0);
    static Shared shared; // callbacks may still be finishing when the ports are closed
    decodeOnPorts(kFirstPort, kPorts, &onPicture, &shared);

    std::vector<int64_t> inOrder(kClipFrames);
    for (int n = 0; n < kClipFrames; ++n)
        inOrder[size_t(n)] = n;
    for (int i = 0; i < kPorts; ++i) {
        PortRecord& r = shared.ports[i];
        std::lock_guard<std::mutex> lock(r.mutex);
        EXPECT_EQ(r.numbers, inOrder) << "port " << kFirstPort + i;
        EXPECT_EQ(r.overlaps.load(), 0) << "two turns of port " << kFirstPort + i << " ran at once";
    }
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        EXPECT_LT(shared.threads.size(), size_t(kPorts));
    }

    closePorts(kFirstPort, kPorts);
    EXPECT_TRUE(waitUntil([&] { return processThreads() <= threadsBefore; }, std::chrono::seconds(20)))
        << processThreads() << " threads, " << threadsBefore << " before the ports opened";
}

uint64_t heapTrims()
{
    uint64_t count = 0;
    EXPECT_EQ(PelkoPlayer_GetHeapTrims(&count, nullptr, nullptr), 1);
    return count;
}

// Feeds the port the sub clip over and over, a picture whenever the last one has left its buffer,
// until `done` holds or the deadline passes.
bool feedUntil(int port, const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    size_t next = 0;
    return waitUntil(
        [&] {
            if (diagnostics(kDunmo, port).queuedBytes == 0) {
                const auto framed =
                    withPrivateHeader(subClip()[next % subClip().size()], 25, kSubWidth, kSubHeight);
                ++next;
                EXPECT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
            }
            return done();
        },
        deadline);
}

// Windows that close while others play (a view reopening after its devices came back) leave
// holes in the heaps of every decode thread that drew them: once the closes have settled, the
// heaps are handed back, once for the wave; opening alone, or playing on, hands nothing back.
TEST_F(DecodePoolTest, PortsClosedWhileOthersPlayHandTheHeapsBackOnceTheClosesSettle)
{
    // Longer than the pool waits for the closes to settle.
    const auto settled = [] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        return [end] { return std::chrono::steady_clock::now() >= end; };
    };
    decodeOnPorts(kFirstPort, 4);
    // Ports of the tests before may have closed a moment ago: their wave settles first.
    ASSERT_TRUE(feedUntil(kFirstPort, settled(), std::chrono::seconds(30)));
    const uint64_t before = heapTrims();
    // Ports playing on: nothing is handed back.
    ASSERT_TRUE(feedUntil(kFirstPort, settled(), std::chrono::seconds(30)));
    EXPECT_EQ(heapTrims(), before);

    closePorts(kFirstPort + 1, 3);
    EXPECT_TRUE(feedUntil(
        kFirstPort, [&] { return heapTrims() > before; }, std::chrono::seconds(30)));
    int64_t last = -1;
    PelkoPlayer_GetHeapTrims(nullptr, &last, nullptr);
    EXPECT_GE(last, 0);

    // Playing on after the wave: no further hand-back.
    ASSERT_TRUE(feedUntil(kFirstPort, settled(), std::chrono::seconds(30)));
    EXPECT_EQ(heapTrims(), before + 1);
    EXPECT_GT(diagnostics(kDunmo, kFirstPort).framesDecoded, uint64_t(kClipFrames));
    closePorts(kFirstPort, 1);
}

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// Setting decoders up cold prepares the decode threads' heaps and keeps their free tops for a
// while; once the ports have closed and the threads have ended, that memory is the system's again.
// (The checkers' own allocators keep freed memory by design: neither this nor the next test is
// measured under them.)
TEST_F(DecodePoolTest, MemoryOfDecodersSetUpColdGoesBackOnceThePortsHaveClosed)
{
    std::thread([] {}).join();
    const int threadsBefore = processThreads();
    // Once first: the codecs' tables made for the process's first decoder stay for good.
    decodeOnPorts(kFirstPort, 1);
    closePorts(kFirstPort, 1);
    ASSERT_TRUE(waitUntil([&] { return processThreads() <= threadsBefore; }, std::chrono::seconds(20)));
    const long before = statusField("RssAnon:");
    ASSERT_GT(before, 0);

    decodeOnPorts(kFirstPort, kPorts);
    closePorts(kFirstPort, kPorts);
    ASSERT_TRUE(waitUntil([&] { return processThreads() <= threadsBefore; }, std::chrono::seconds(20)));
    // 40 decoders held about 2 MB each, some 80 MB, which stay when nothing hands them back. What
    // the heaps keep after the hand-back varies with how the threads' blocks lay: 2 to 12 MB were
    // measured with other programs running; a quarter of what the decoders held is the bound.
    constexpr long kLeftKb = 20 * 1024;
    EXPECT_TRUE(
        waitUntil([&] { return statusField("RssAnon:") - before < kLeftKb; }, std::chrono::seconds(5)))
        << statusField("RssAnon:") - before << " kB more than before the ports opened";
}

// Memory the C library's heaps hold from the system (their mapped blocks aside).
long long heapsHeld()
{
    return (long long)mallinfo2().arena;
}

// While pictures flow, memory freed at the top of a heap goes back to the system as the C library
// has it by default. Every thread that runs decode turns (the workers, the threads feeding the
// ports) has a heap of its own, and free tops kept in each of them grew with every reconnect of a
// view.
TEST_F(DecodePoolTest, FreeHeapTopsGoBackWhilePicturesFlow)
{
    decodeOnPorts(kFirstPort, 2);
    // The decoders were set up cold just now: the heaps' tops are kept for a moment after that.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    ASSERT_TRUE(feedUntil(
        kFirstPort, [end] { return std::chrono::steady_clock::now() >= end; }, std::chrono::seconds(30)));
    // A thread of its own (a heap of its own) takes blocks until its heap has grown, and frees
    // them, the last first: they all join the heap's free top.
    constexpr long long kGrowth = 6 << 20;
    long long grown = 0;
    long long left = 0;
    std::thread([&] {
        const long long before = heapsHeld();
        std::vector<char*> blocks;
        while (heapsHeld() - before < kGrowth && blocks.size() < 64) {
            blocks.push_back(static_cast<char*>(std::malloc(1 << 20)));
            if (!blocks.back())
                break;
            blocks.back()[0] = 1;
        }
        grown = heapsHeld() - before;
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            std::free(*it);
        left = heapsHeld() - before;
    }).join();
    ASSERT_GE(grown, kGrowth);
    EXPECT_LT(left, 1 << 20) << "of " << grown << " bytes the heap grew by";
    EXPECT_GT(diagnostics(kDunmo, kFirstPort + 1).framesDecoded, 0u);
    closePorts(kFirstPort, 2);
}
#endif

} // namespace
} // namespace pelko::test
