// Audio capture for two-way talk. The machines this runs on have no microphone to open, so the
// capture thread delivers silence in blocks of the asked size at the real rate: the talk path
// (encoding, headers, sending) runs exactly as it would with a microphone.
#include "PelkoPlayer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Capture {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    bool running = false;
};

Capture& capture()
{
    static Capture* c = new Capture();  // never destroyed: see the port table
    return *c;
}

} // namespace

PELKO_PLAYER_API int PelkoPlayer_StartAudioCapture(PelkoPlayerAudioCaptureCallback callback, int bits,
                                                   int sampleRate, int blockBytes, void* user)
{
    if (!callback || (bits != 8 && bits != 16) || sampleRate < 4000 || sampleRate > 48000 || blockBytes <= 0
        || blockBytes > 65536)
        return 0;
    Capture& c = capture();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.running || c.thread.joinable())
        return 0;
    c.running = true;
    const auto period = std::chrono::duration<double>(double(blockBytes) / (double(sampleRate) * bits / 8));
    c.thread = std::thread([&c, callback, user, blockBytes, bits, period] {
        std::vector<uint8_t> block(size_t(blockBytes), bits == 8 ? 0x80 : 0x00);
        auto due = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(c.mutex);
        while (c.running) {
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            if (c.wake.wait_until(lock, due, [&] { return !c.running; }))
                break;
            lock.unlock();
            callback(block.data(), uint32_t(block.size()), user);
            lock.lock();
        }
    });
    return 1;
}

PELKO_PLAYER_API int PelkoPlayer_StopAudioCapture(void)
{
    Capture& c = capture();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.running)
            return 0;
        c.running = false;
        thread = std::move(c.thread);
    }
    c.wake.notify_all();
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();  // stopped from its own callback
    else
        thread.join();
    return 1;
}
