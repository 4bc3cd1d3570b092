#pragma once
// What the library knows of one video window: the device channel it shows, whether it plays,
// records or sounds, and for playback windows the state of the playback.
#include <QString>
#include <atomic>
#include <cstdint>
#include <ctime>

// A field that several threads read and write one at a time (the program's thread through the
// exports, the event pump with answers, the tour runner): each access is atomic, and no access
// depends on another, so relaxed order is enough.
template <typename T> class SessionField
{
public:
    SessionField(T value = T()) : m_value(value) {}
    SessionField(const SessionField& other) : m_value(other.load()) {}
    SessionField& operator=(const SessionField& other)
    {
        m_value.store(other.load(), std::memory_order_relaxed);
        return *this;
    }
    SessionField& operator=(T value)
    {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<T> m_value;
};

class ChannelSession
{
public:
    enum PlayState : int32_t
    {
        Idle = 0,
        Playing = 1,
        Paused = 2,
        // Set by no path of this library; the size queries still answer for it as for an idle window.
        Stopped = 3,
        FrameStep = 4
    };
    enum Kind : int32_t
    {
        KindNone = 0,
        KindLive = 1,
        KindDevicePlayback = 2,
        KindLocalFile = 3
    };
    static constexpr int32_t kNormalSpeed = 1024;

    ChannelSession() { init(0); }
    explicit ChannelSession(int index) { init(index); }

    // Render window null, index set, every state field cleared, speed normal.
    void init(int index);
    // Back to the idle state; the render window, the index and the stream stay.
    int reset();
    // Copies the state of another session; the render window, index, recording and sounding
    // flags and the text stay this session's own.
    void copyState(const ChannelSession& other);
    // Always false: a query kept for callers that ask it.
    bool matches(int, int) const { return false; }
    // The name of the shown device, through the translation lookup; false for an unknown device.
    bool deviceName(QString* out) const;

    uintptr_t renderWindow() const { return m_renderWindow; }
    void setRenderWindow(uintptr_t w) { m_renderWindow = w; }
    int32_t index() const { return m_index; }
    int32_t playState() const { return m_playState; }
    void setPlayState(int32_t v) { m_playState = v; }
    int32_t kind() const { return m_kind; }
    void setKind(int32_t v) { m_kind = v; }
    int32_t assigned() const { return m_assigned; }
    void setAssigned(int32_t v) { m_assigned = v; }
    int32_t stream() const { return m_stream; }
    void setStream(int32_t v) { m_stream = v; }
    uint8_t reopenPending() const { return m_reopenPending; }
    void setReopenPending(uint8_t v) { m_reopenPending = v; }
    int32_t deviceId() const { return m_deviceId; }
    void setDeviceId(int32_t v) { m_deviceId = v; }
    int32_t channel() const { return m_channel; }
    void setChannel(int32_t v) { m_channel = v; }
    int32_t speed() const { return m_speed; }
    void setSpeed(int32_t v) { m_speed = v; }
    int32_t currentFileLocal() const { return m_currentFileLocal; }
    void setCurrentFileLocal(int32_t v) { m_currentFileLocal = v; }
    int32_t currentFileSize() const { return m_currentFileSize; }
    void setCurrentFileSize(int32_t v) { m_currentFileSize = v; }
    int32_t streamHandle() const { return m_streamHandle; }
    void setStreamHandle(int32_t v) { m_streamHandle = v; }
    int32_t playbackId() const { return m_playbackId; }
    void setPlaybackId(int32_t v) { m_playbackId = v; }
    int32_t currentFileBegin() const { return m_currentFileBegin; }
    void setCurrentFileBegin(int32_t v) { m_currentFileBegin = v; }
    int32_t currentFileEnd() const { return m_currentFileEnd; }
    void setCurrentFileEnd(int32_t v) { m_currentFileEnd = v; }
    int32_t currentTime() const { return m_currentTime; }
    void setCurrentTime(int32_t v) { m_currentTime = v; }
    uint8_t byTime() const { return m_byTime; }
    void setByTime(uint8_t v) { m_byTime = v; }
    uint8_t playbackSpare() const { return m_playbackSpare; }
    void setPlaybackSpare(uint8_t v) { m_playbackSpare = v; }
    uint8_t isRecording() const { return m_recording; }
    void setRecording(uint8_t v) { m_recording = v; }
    uint8_t isSounding() const { return m_sounding; }
    void setSounding(uint8_t v) { m_sounding = v; }
    int32_t openTime() const { return m_openTime; }
    void setOpenTime(int32_t v) { m_openTime = v; }
    // Which of the preview handle's opens the window took last: an answer to a stop asked before
    // that open is not about this window.
    uint32_t openOrder() const { return m_openOrder; }
    void setOpenOrder(uint32_t v) { m_openOrder = v; }

private:
    SessionField<uintptr_t> m_renderWindow = 0;
    SessionField<int32_t> m_index = 0;
    SessionField<int32_t> m_playState = 0;
    SessionField<int32_t> m_kind = 0;
    SessionField<int32_t> m_assigned = 0;
    SessionField<int32_t> m_stream = 0;
    SessionField<uint8_t> m_reopenPending = 0;
    SessionField<int32_t> m_deviceId = 0;
    SessionField<int32_t> m_channel = 0;
    SessionField<int32_t> m_speed = kNormalSpeed;
    SessionField<int32_t> m_currentFileLocal = 0;
    SessionField<int32_t> m_currentFileSize = 0;
    SessionField<int32_t> m_streamHandle = 0;
    SessionField<int32_t> m_playbackId = 0;
    SessionField<int32_t> m_currentFileBegin = 0;
    SessionField<int32_t> m_currentFileEnd = 0;
    SessionField<int32_t> m_currentTime = 0;
    SessionField<uint8_t> m_byTime = 0;
    SessionField<uint8_t> m_playbackSpare = 0;
    SessionField<uint8_t> m_recording = 0;
    SessionField<uint8_t> m_sounding = 0;
    SessionField<int32_t> m_openTime = 0;
    SessionField<uint32_t> m_openOrder = 0;
    char m_text[264] = {}; // read by no path; empty from init on
};
