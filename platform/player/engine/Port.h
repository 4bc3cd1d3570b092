#pragma once
// One player port: a stream or file source, the play state that the API changes, and the
// worker state that decodes, paces and draws in turns given by the decode pool. Everything the
// API touches lives under the port's mutex; FFmpeg and X objects belong to the worker state,
// which only the port's running turn uses.
#include "PelkoPlayer.h"
#include "platform/player/engine/DecodePool.h"
#include "platform/player/engine/FfmpegPtr.h"
#include "platform/player/engine/FileIndex.h"
#include "platform/player/engine/Ring.h"
#include "platform/player/engine/StreamDemuxer.h"
#include "platform/player/engine/XDisplay.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pelko::player {

class VideoDecoder;
class WindowRenderer;

class Port
{
public:
    Port(int family, int number);
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    int number() const { return m_number; }
    int lastError() const;
    int source() const;
    void setLastError(int error);

    bool openStream(const uint8_t* header, uint32_t headerLength, uint32_t bufferSize);
    bool closeStream();
    bool setStreamMode(int mode);
    int streamMode() const;
    bool inputData(const uint8_t* data, uint32_t length);
    bool openFile(const char* path);
    bool closeFile();
    bool setFileEndCallback(PelkoPlayerFileEndCallback callback, void* user);
    bool setPositionCallback(PelkoPlayerPositionCallback callback, void* user);
    bool setDecodeCallback(PelkoPlayerDecodeCallback callback, void* user);

    bool play(uintptr_t window);
    bool stop();
    bool pause(bool pause);
    bool changeSpeed(int delta);
    bool setSpeed(int level);
    int speed() const;
    bool nextFrame();
    bool prevFrame();
    bool setPosition(float position);
    float position();
    int fileFrameCount();
    bool frameTime(int64_t* seconds, int* hasClock);
    bool pictureSize(int32_t* width, int32_t* height);
    bool resetBuffer();
    bool refresh();
    bool setRender(bool enable);
    bool setDisplayRegion(int region, const PelkoPlayerRect* rect, bool enable, int space = 0);
    bool view(PelkoPlayerView* out);

    bool setVolume(uint32_t volume);
    int volume();
    bool setSound(bool on);
    int soundOn();

    bool setColor(int region, int b, int c, int s, int h);
    bool getColor(int region, int* b, int* c, int* s, int* h);

    bool captureBmp(const char* path);
    bool startRecord(const char* path);
    bool stopRecord();

    bool setOption(int option, int32_t value);
    bool getOption(int option, int32_t* value);

    bool diagnostics(PelkoPlayerDiagnostics* out);
    bool copyLastFrameRgb(uint8_t* buffer, size_t size, int32_t* width, int32_t* height);

    // One turn of decoding and drawing, run by the decode pool: everything that can be done now.
    TurnResult runTurn();
    // No picture decoded since the source opened (read without the port's mutex).
    bool awaitingPicture() const { return m_awaitingPicture.load(std::memory_order_relaxed); }

private:
    enum class Source
    {
        None,
        Stream,
        File
    };
    struct Callback
    {
        void* function = nullptr;
        void* user = nullptr;
    };
    struct Worker; // the worker's own state (decoder, renderer, pacing)
    struct Shown;  // a decoded picture waiting for its time on screen
    // Where a decoded picture goes: the running turn's worker and its hold of the mutex.
    struct FrameTarget
    {
        Worker* worker;
        std::unique_lock<std::mutex>* lock;
    };

    bool fail(int error); // sets the last error and returns false
    void startWorker();
    void stopWorker(std::unique_lock<std::mutex>& lock);
    void wake(); // under the mutex: the worker has something to do
    void clearQueue();
    void resetCounters(); // at every open: a new source starts from scratch
    bool hasWork() const;
    void processUnit(Worker& w, MediaUnit& unit, std::unique_lock<std::mutex>& lock);
    // Takes the decoder's reference to the picture (the frame is left empty).
    void handleFrame(const FrameTarget& target, AVFrame* frame);
    // Under the mutex: the newest picture decoded, waiting for the screen or gone from its queue.
    const AVFrame* lastFrameLocked() const;
    // Under the mutex: a picture leaves the queue to the screen (shown or dropped). The newest
    // decoded becomes the last picture; returned is the record that is free now (to give back
    // outside the mutex).
    FramePtr leaveQueueLocked(FramePtr frame);
    void dropWaitingLocked(Worker& w);
    void showFrame(Worker& w, Shown& shown, std::unique_lock<std::mutex>& lock);
    void decodeAudio(const MediaUnit& unit);
    bool drawFrame(Worker& w, const AVFrame* frame, std::unique_lock<std::mutex>& lock);
    void recycle(MediaUnit& unit); // under the mutex: the unit's buffer serves a later one

    const int m_family;
    const int m_number;

    mutable std::mutex m_mutex;
    std::condition_variable m_space; // InputData waits on it for room in file mode
    int m_lastError = PELKO_PLAYER_NOERROR;

    Source m_source = Source::None;
    uint64_t m_generation = 0;        // changes whenever a source closes: the worker of the old one ends
    std::shared_ptr<Worker> m_worker; // a running turn holds it too, so a close from its callback is safe

    // Stream source.
    int m_streamMode = PELKO_PLAYER_STREAM_REALTIME;
    uint32_t m_bufferSize = 0;
    std::vector<uint8_t> m_streamHeader;
    StreamDemuxer m_demuxer;
    Ring<MediaUnit> m_queue;
    std::vector<UnitBuffer> m_spareBuffers; // payload buffers of units already decoded
    size_t m_queuedBytes = 0;
    bool m_requireKey = false; // data was dropped: decoding restarts at a key picture

    // File source.
    int m_fd = -1;
    std::shared_ptr<const FileIndex> m_index;
    size_t m_cursor = 0;        // next entry to decode
    int64_t m_seekTarget = -1;  // picture to show after a seek, -1 none
    bool m_seekPending = false; // the worker still has to move the cursor
    bool m_fileEnded = false;

    // Play state.
    bool m_playing = false;
    bool m_paused = false;
    int m_steps = 0; // pictures still to show one by one while paused
    int m_speed = 0;
    uintptr_t m_window = 0;
    uint64_t m_windowGeneration = 0; // counts the windows given by Play
    bool m_render = true;
    bool m_refreshRequested = false;
    bool m_resetRequested = false;

    // Settings kept per port.
    std::array<ColourSettings, PELKO_PLAYER_COLOR_REGIONS> m_colour{};
    CropSettings m_crop;
    uint32_t m_volume = 0xFFFF;
    bool m_sound = false;
    std::array<int32_t, PELKO_PLAYER_OPTION_COUNT> m_options{};
    std::FILE* m_record = nullptr;

    Callback m_fileEnd, m_positionCb, m_decodeCb;

    std::atomic<bool> m_awaitingPicture{true};

    // What the worker reports back.
    PelkoPlayerDiagnostics m_diag{};
    FramePtr m_lastFrame;                     // the newest picture decoded that left the queue to the screen
    const AVFrame* m_newestWaiting = nullptr; // the newest decoded, still in that queue (the worker's)
    int64_t m_shownFrame = -1;                // number of the picture on screen
    int64_t m_shownClock = 0;                 // its stream clock (seconds since 1970), 0 none
    double m_shownSeconds = 0.0;              // seconds played when the stream has no clock
};

} // namespace pelko::player
