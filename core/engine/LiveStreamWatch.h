#pragma once
// What the live data path watches on a stream besides feeding its decoder: until the first
// picture has come the key-frame request is repeated, a bounded number of times (a device may
// ignore one, and a stream joined mid-GOP shows nothing before a key frame); and the picture size
// is asked only when it can have changed, not on every packet.
#include <atomic>
#include <cstdint>

class ISocketInterFace;

class LiveStreamWatch
{
public:
    static constexpr int kMaxKeyFrameRequests = 8; // the first one included
    static constexpr int64_t kKeyFrameRetryMs = 200;
    // Packets after a key frame during which the size is asked (the decoder runs behind).
    static constexpr int kSizeChecksAfterKey = 12;

    // A stream was connected: asks for a key frame now, unless one came already since the last
    // stop (a device that sends its stream from a key frame on), and arms the repeats.
    void start(ISocketInterFace* connector, int32_t loginHandle, int32_t channel, int32_t stream);
    // No more requests (the stream is closing, or a new one is about to be connected).
    void stop();

    // On the stream's data thread for every packet, with whether the window has had a picture;
    // true when the picture size should be asked after this packet.
    bool onPacket(const uint8_t* data, int32_t size, bool pictureShown);
    // The same at a given time on the steady clock, in milliseconds.
    bool onPacket(const uint8_t* data, int32_t size, bool pictureShown, int64_t nowMs);
    // start at a given time.
    void start(ISocketInterFace* connector, int32_t loginHandle, int32_t channel, int32_t stream,
               int64_t nowMs);

    int keyFrameRequests() const { return m_asked.load(); }

private:
    // Set by start before `m_waiting` (release), read by the data thread after it (acquire).
    ISocketInterFace* m_connector = nullptr;
    int32_t m_loginHandle = 0;
    int32_t m_channel = 0;
    int32_t m_stream = 0;

    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_keySeen{false}; // a key frame came since the last stop
    std::atomic<int> m_asked{0};
    std::atomic<int64_t> m_lastAskMs{0};
    int m_sizeChecks = 0; // data thread only
};
