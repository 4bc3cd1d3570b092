#pragma once
// The process-wide owner of every decode channel, addressed by port: a live or playback window's
// channel is the one whose port equals the window number (0-319); port 490 is the special channel
// that captures a device channel no window shows. Channels are made on first use and live until
// the pool goes. The pool also offers the player calls that two-way talk and the file conversion
// need without a channel.
#include "core/media/DecodeChannel.h"

#include <cstdint>
#include <ctime>
#include <mutex>

// Captured microphone audio, delivered on the capture thread.
using TalkCaptureCallback = void (*)(const uint8_t* data, uint32_t length, void* user);
// Progress 0..100 of a file conversion.
using ConvertProgressCallback = void (*)(int32_t percent, void* user);

class CDecodeChannelPool
{
public:
    static constexpr int kMaxChannels = 320;
    static constexpr int kSpecialPort = 490;
    static constexpr int kFreeFlags = 64;
    static constexpr uint32_t kTalkBufferSize = 1024000;
    // A channel's repeated status is reported again only after this many seconds.
    static constexpr int64_t kStatusRepeatSeconds = 10;
    // Notification type of a channel status report.
    static constexpr int kStatusNotification = 14;

    // The pool, made on first use.
    static CDecodeChannelPool* instance();
    // Deletes the pool and every channel it made (the special channel included).
    static void destroy();

    // Makes ports 0..count-1 usable and creates the special channel. Above 320: false, nothing
    // changes.
    bool init(int count);
    int count() const;
    // The channel of a port: 490 the special channel (after init), 0..count-1 the port's channel
    // (made on first use), null for any other port.
    CDecodeChannel* channel(int port);

    // Two-way talk: received audio played on a Dunmo port (kind 0 or 1, else false).
    bool openTalkAudio(int port, int kind);
    bool closeTalkAudio(int port, int kind);
    bool inputTalkAudio(int port, int kind, const uint8_t* data, uint32_t length);
    // Microphone capture through Dunmo: blocks of blockBytes at sampleRate with bits per sample.
    // A non-zero flag (a vendor without Dunmo talk) refuses.
    bool openAudioCapture(TalkCaptureCallback callback, int bits, int sampleRate, int blockBytes,
                          int reserved, void* user, int flag);
    bool closeAudioCapture(int flag);

    // Converts a recorded H.264 stream file into an AVI file through Dunmo.
    bool convertH264ToAvi(const char* source, const char* target, int reserved,
                          ConvertProgressCallback progress, void* user);

    // A channel's status: reported as notification 14 (param1 port, lDeviceID status) on the
    // event queue, unless it repeats the port's last status within 10 seconds. now: seconds
    // since 1970, 0 for the current time.
    void reportStatus(int port, int status, int64_t now = 0);

    // Kept for callers that manage ports themselves.
    int releaseChannel(int port);
    int swapChannels(int first, int second);
    int firstFreeFlag();
    void setFreeFlag(int index, bool free);
    void setTalkPort(int port);

private:
    CDecodeChannelPool();
    ~CDecodeChannelPool();
    CDecodeChannelPool(const CDecodeChannelPool&) = delete;
    CDecodeChannelPool& operator=(const CDecodeChannelPool&) = delete;

    static void onChannelStatus(int32_t port, int32_t status, void* user);

    struct StatusMemory
    {
        int32_t status = 0;
        uint32_t reportedAt = 0; // seconds since 1970
    };

    CDecodeChannel* m_channels[kMaxChannels] = {};
    CDecodeChannel* m_special = nullptr;
    int m_count = 0;
    int32_t m_talkPort = 0;
    uint8_t m_free[kFreeFlags];
    std::mutex m_freeMutex;
    mutable std::mutex m_lookupMutex;
    std::mutex m_statusMutex;
    StatusMemory m_status[kMaxChannels] = {};
};
