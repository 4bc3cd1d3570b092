/*
 * Plays one port: bytes fed in or a file's indexed entries become units, a turn decodes them, and
 * the pictures wait in order until pause, steps or pacing let them on screen. The public calls
 * change state under one mutex and wake the pool. runTurn does the work and lets go of the mutex
 * for reading, decoding, drawing and callbacks, so the state may have changed when it locks again;
 * the generation number tells it that its source has gone. A source must be opened before playing
 * and closed before another is opened.
 */
#include "platform/player/engine/Port.h"

#include "platform/player/engine/AudioOutput.h"

#include "platform/player/engine/Media.h"
#include "platform/player/engine/VideoDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pelko::player {

namespace {

using Clock = std::chrono::steady_clock;

// The longest time inputData holds a feeder back in file mode before it gives up with
// PELKO_PLAYER_ERR_BUF_OVER.
constexpr auto kFileModeInputWait = std::chrono::milliseconds(500);
// Units held while the codec is not known yet (a stream that starts without parameter sets).
constexpr size_t kMaxUndetectedBytes = 8u * 1024 * 1024;
// Used when neither the private header nor the decoder gives a believable rate.
constexpr double kDefaultFrameRate = 25.0;
// Units one turn decodes at most before the next port gets its turn.
constexpr int kUnitsPerTurn = 8;
// Payload buffers kept per port for the units to come.
constexpr size_t kSpareBuffers = 8;
// Frame records kept per port for the pictures to come.
constexpr size_t kSpareFrames = 4;
constexpr size_t kUnitPadding = 64; // AV_INPUT_BUFFER_PADDING_SIZE, as the demuxer pads

bool validColour(int v)
{
    return v >= PELKO_PLAYER_COLOR_MIN && v <= PELKO_PLAYER_COLOR_MAX;
}

} // namespace

// A decoded picture on its way to the screen, with what showFrame has to report about it. number
// is the picture's index for a file and a count of decoded pictures for a stream; clock is 0 when
// no time is known.
struct Port::Shown
{
    FramePtr frame;
    int64_t number = 0;
    int64_t clock = 0;
    // Marks a picture a seek asked for: it is shown at once, past pause and pacing.
    bool isTarget = false;
    bool fromFile = false;
};

// What the turns of one source keep between them. A new source gets a fresh one, so decoder state,
// pacing and clocks do not leak into it. runTurn holds a shared reference, so the port can drop
// the worker while a turn is still inside. The decoder and the clocks are used without the port's
// mutex, which relies on the turns of a port not overlapping.
struct Port::Worker
{
    // The port's generation when the worker was made; once the two differ, its source has been
    // closed.
    uint64_t generation = 0;
    std::shared_ptr<const FileIndex> index; // the file source's, fixed for the worker's life
    int fd = -1;
    Ring<Shown> toShow;      // decoded, in order, each waiting for its turn on screen
    bool endFlushed = false; // the pictures held in the decoder at the end of the file are out
    VideoDecoder decoder;
    std::unique_ptr<WindowRenderer> renderer;
    std::vector<MediaUnit> undetected;
    size_t undetectedBytes = 0;
    uint64_t gatedBeforeDecoder = 0; // pictures dropped before the decoder could be opened
    double headerRate = 0.0;         // from the private I-frame header
    // The time before which the next paced picture is held back, valid while paced is true.
    // Clearing paced starts the timing afresh, as after a seek or a pause.
    Clock::time_point due;
    bool paced = false;
    // The running picture number for streams, whose units bring none; file entries use their video
    // number.
    int64_t nextPts = 0;
    // Time of the last key picture that carried one, 0 while there is none. Together with
    // sinceKey, the pictures counted since, it gives the times in between.
    int64_t keyClock = 0;
    int64_t sinceKey = 0;
    struct PtsClock
    {
        int64_t pts = -1;
        int64_t clock = 0;
    };
    // Times by picture number, written before decoding and looked up when the picture comes out,
    // perhaps later and in another order. Picture 70 uses slot 70 % 64 = 6; pts tells whether the
    // slot is still its own or has gone to picture 134.
    std::array<PtsClock, 64> clocks{};
    FramePtr callbackFrame; // picture converted for the decode callback when not 8-bit 4:2:0
    SwsPtr callbackSws;
    // Frame records of pictures gone: a decoded picture's reference moves into one of them, so a
    // picture costs no allocation of its own on its way to the screen.
    std::vector<FramePtr> spareFrames;

    // Gives an empty record, as av_frame_move_ref needs for its target; null when a new one cannot
    // be allocated.
    FramePtr takeFrame()
    {
        if (spareFrames.empty())
            return FramePtr(av_frame_alloc());
        FramePtr frame = std::move(spareFrames.back());
        spareFrames.pop_back();
        return frame;
    }

    // Not under the port's mutex: letting go of the picture may give its buffers back.
    void giveFrame(FramePtr frame)
    {
        if (!frame)
            return;
        // Emptied before it is kept, so a spare record does not tie up a picture buffer.
        av_frame_unref(frame.get());
        if (spareFrames.size() < kSpareFrames)
            spareFrames.push_back(std::move(frame));
    }

    // The private header's rate wins over the decoder's. A declared rate of 1 or less, or of 241
    // or more, is not believed. The result is above 0 in each case, so callers divide by it
    // unchecked.
    double frameRate() const
    {
        if (headerRate > 0)
            return headerRate;
        const double declared = decoder.declaredFrameRate();
        return declared > 1.0 && declared < 241.0 ? declared : kDefaultFrameRate;
    }
};

// The demuxer and the file reader draw from the same spare buffers, which are touched under
// m_mutex.
Port::Port(int family, int number) : m_family(family), m_number(number)
{
    m_demuxer.useSpareBuffers(&m_spareBuffers);
}

// The turns must be over before the descriptor is closed, since one may still be reading the file.
Port::~Port()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    stopWorker(lock);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_record)
        std::fclose(m_record);
}

int Port::lastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

int Port::source() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (m_source) {
    case Source::Stream:
        return PELKO_PLAYER_SOURCE_STREAM;
    case Source::File:
        return PELKO_PLAYER_SOURCE_FILE;
    default:
        return PELKO_PLAYER_SOURCE_NONE;
    }
}

// Takes the mutex itself, for callers that do not hold it. One that does must use fail, or it
// would wait for itself.
void Port::setLastError(int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = error;
}

// Expects the mutex held. Successful calls leave the last error standing; opening a source is what
// clears it.
bool Port::fail(int error)
{
    m_lastError = error;
    return false;
}

// ---- Sources ---------------------------------------------------------------------------------

namespace {

// The steady clock is CLOCK_MONOTONIC here, as the diagnostics' times say.
int64_t monotonicUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

} // namespace

// Puts the port into the state of a newly opened source; the caller holds the mutex. Window,
// render switch, colours, volume, stream mode and callbacks are not touched and carry over.
void Port::resetCounters()
{
    m_diag = PelkoPlayerDiagnostics{};
    m_diag.openedAtUs = monotonicUs();
    m_awaitingPicture = true;
    m_lastFrame.reset();
    m_newestWaiting = nullptr;
    m_shownFrame = -1;
    m_shownClock = 0;
    m_shownSeconds = 0.0;
    m_playing = false;
    m_paused = false;
    m_steps = 0;
    m_speed = 0;
    m_crop = CropSettings();
    if (m_sound)
        releaseAudio(m_family, m_number);
    m_sound = false; // a new source starts silent until its sound is turned on
    m_refreshRequested = false;
    m_resetRequested = false;
    m_requireKey = false;
}

// Call with the mutex held and, for a file, with m_index and m_fd already set, since the worker
// takes its copies here. The new generation ends turns of an earlier source.
void Port::startWorker()
{
    auto worker = std::make_shared<Worker>();
    worker->generation = ++m_generation;
    worker->index = m_index;
    worker->fd = m_fd;
    m_worker = std::move(worker);
    wake();
}

// Does nothing without a source. Called with the mutex held after a change that may give the turns
// something to do.
void Port::wake()
{
    if (m_worker)
        DecodePool::instance().wake(this);
}

void Port::stopWorker(std::unique_lock<std::mutex>& lock)
{
    // From here on a turn that takes the mutex again sees another generation and ends, and a
    // feeder waiting for room gives up.
    ++m_generation;
    m_newestWaiting = nullptr; // the worker's pictures go with it
    m_space.notify_all();
    std::shared_ptr<Worker> worker = std::move(m_worker);
    // The mutex must be free here: a running turn needs it to reach its end. The worker is
    // destroyed without it too, as that tears down the decoder and the renderer.
    lock.unlock();
    // After this no turn of the port runs, except the one that closes it from its own callback:
    // that one holds the worker too and ends when it sees the new generation.
    DecodePool::instance().leave(this);
    worker.reset();
    lock.lock();
    if (m_worker)
        wake(); // a new source opened meanwhile
}

// Buffers go back to the spares before the units are thrown away, and a feeder held back in file
// mode learns that there is room again.
void Port::clearQueue()
{
    m_queue.forEach([this](MediaUnit& unit) { recycle(unit); });
    m_queue.clear();
    m_queuedBytes = 0;
    m_diag.queuedBytes = 0;
    m_space.notify_all();
}

// Needs the mutex held. Beyond kSpareBuffers a buffer stays with its unit and is freed with it.
void Port::recycle(MediaUnit& unit)
{
    if (m_spareBuffers.size() < kSpareBuffers && unit.data.reusable())
        m_spareBuffers.push_back(std::move(unit.data));
}

bool Port::openStream(const uint8_t* header, uint32_t headerLength, uint32_t bufferSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source != Source::None)
        return fail(PELKO_PLAYER_ERR_PORT_BUSY);
    // A null header is accepted with length 0. The checks come before the first change, so a
    // refused call leaves the port as it was apart from the last error.
    if ((headerLength > 0 && !header) || headerLength > 4096 || bufferSize < PELKO_PLAYER_MIN_BUFFER ||
        bufferSize > PELKO_PLAYER_MAX_BUFFER)
        return fail(PELKO_PLAYER_ERR_PARAM);
    resetCounters();
    m_streamHeader.assign(header, header + headerLength);
    m_bufferSize = bufferSize;
    m_demuxer.reset();
    clearQueue();
    m_source = Source::Stream;
    startWorker();
    m_lastError = PELKO_PLAYER_NOERROR;
    return true;
}

bool Port::closeStream()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_source != Source::Stream)
        return fail(PELKO_PLAYER_ERR_ORDER);
    // Cleared before stopWorker lets go of the mutex, so a second close or an inputData in that
    // gap fails with PELKO_PLAYER_ERR_ORDER.
    m_source = Source::None;
    stopWorker(lock);
    clearQueue();
    m_spareBuffers.clear();
    m_demuxer.reset();
    m_playing = false;
    m_lastFrame.reset();
    if (m_record) {
        std::fclose(m_record);
        m_record = nullptr;
    }
    lock.unlock();
    DecodePool::instance().releaseMemoryWhenIdle();
    return true;
}

bool Port::setStreamMode(int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (mode != PELKO_PLAYER_STREAM_REALTIME && mode != PELKO_PLAYER_STREAM_FILE)
        return fail(PELKO_PLAYER_ERR_PARAM);
    // The mode may be set before a stream is opened and is kept for later ones.
    if (m_source == Source::File)
        return fail(PELKO_PLAYER_ERR_ORDER);
    m_streamMode = mode;
    // A feeder waiting in inputData tests the mode in its condition, so it goes on at once when
    // the mode changes.
    m_space.notify_all();
    wake();
    return true;
}

int Port::streamMode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamMode;
}

// Takes the bytes to queued units and in real time often on to the screen. The demuxer gathers
// units across calls, so one call may queue none or several.
bool Port::inputData(const uint8_t* data, uint32_t length)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_source != Source::Stream)
        return fail(PELKO_PLAYER_ERR_ORDER);
    if (!data || length == 0)
        return fail(PELKO_PLAYER_ERR_PARAM);
    // More than the whole buffer can never be queued: refuse it rather than overrun anything.
    if (length > m_bufferSize)
        return fail(PELKO_PLAYER_ERR_BUF_OVER);
    if (m_streamMode == PELKO_PLAYER_STREAM_FILE) {
        // Hold the feeder back until the pictures before have been played.
        const uint64_t generation = m_generation;
        // With a buffer of 1,000,000 bytes and 950,000 queued, 60,000 new bytes wait until turns
        // have taken out at least 10,000.
        const bool room = m_space.wait_for(lock, kFileModeInputWait, [&] {
            return generation != m_generation || m_streamMode != PELKO_PLAYER_STREAM_FILE ||
                   m_queuedBytes + length <= m_bufferSize;
        });
        // The wait let go of the mutex, so the stream may have been closed or even replaced; these
        // bytes belong to the old one.
        if (generation != m_generation || m_source != Source::Stream)
            return fail(PELKO_PLAYER_ERR_ORDER);
        if (!room)
            return fail(PELKO_PLAYER_ERR_BUF_OVER);
    }
    if (m_diag.bytesInput == 0 && length > 0)
        m_diag.firstInputAtUs = monotonicUs();
    m_diag.bytesInput += length;
    // The recording gets the bytes as they came, before units are dropped for room. A failed write
    // is noted as the last error, but playing goes on.
    if (m_record && std::fwrite(data, 1, length, m_record) != length)
        m_lastError = PELKO_PLAYER_ERR_WRITE_FILE;

    bool queued = false;
    m_demuxer.feed(data, length, [&](MediaUnit&& unit) {
        // Real time: make room by dropping the oldest data; decoding then waits for the next
        // key picture, since the pictures after a dropped one cannot be decoded right.
        while (!m_queue.empty() && m_queuedBytes + unit.size > m_bufferSize) {
            MediaUnit& oldest = m_queue.front();
            // Lost video makes decoding start again at a key picture; lost sound needs no new
            // start.
            if (oldest.kind == MediaUnit::Kind::Video) {
                ++m_diag.framesDropped;
                m_requireKey = true;
            }
            m_queuedBytes -= oldest.size;
            m_queue.pop_front();
        }
        // Still too much with the queue empty: the unit alone is larger than the buffer, as it can
        // be when gathered over several calls, so it is dropped itself.
        if (m_queuedBytes + unit.size > m_bufferSize) {
            if (unit.kind == MediaUnit::Kind::Video) {
                ++m_diag.framesDropped;
                m_requireKey = true;
            }
            return;
        }
        m_queuedBytes += unit.size;
        m_queue.push_back(std::move(unit));
        queued = true;
    });
    m_diag.queuedBytes = int32_t(m_queuedBytes);
    if (queued && m_worker && m_streamMode == PELKO_PLAYER_STREAM_REALTIME) {
        // Real time: the feeding thread decodes and draws the picture itself while the port's
        // turn is free, instead of handing it to a worker.
        lock.unlock();
        // Called without the mutex because runTurn takes it. False means the turn was not run
        // here, so the pool is woken below to see to the queued units.
        if (DecodePool::instance().runHere(this))
            return true;
        lock.lock();
    }
    if (queued)
        wake();
    return true;
}

bool Port::openFile(const char* path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source != Source::None)
        return fail(PELKO_PLAYER_ERR_PORT_BUSY);
    if (!path || !*path)
        return fail(PELKO_PLAYER_ERR_PARAM);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(PELKO_PLAYER_ERR_OPEN_FILE);
    auto index = std::make_shared<FileIndex>();
    // The index is built with the mutex held, so other calls on this port wait until the table is
    // read. The port is not changed until the file has proved playable, and both refusals close
    // the descriptor, which nothing else owns yet.
    if (!buildFileIndex(fd, *index)) {
        ::close(fd);
        return fail(PELKO_PLAYER_ERR_OPEN_FILE);
    }
    if (index->videoCount() == 0 || index->codec == Codec::Unknown) {
        ::close(fd);
        return fail(PELKO_PLAYER_ERR_FILE_FORMAT);
    }
    resetCounters();
    m_fd = fd;
    m_index = std::move(index);
    // The cursor counts entries, sound included, while the seek target counts video pictures; -1
    // means no seek is under way.
    m_cursor = 0;
    m_seekTarget = -1;
    m_seekPending = false;
    m_fileEnded = false;
    m_source = Source::File;
    startWorker();
    m_lastError = PELKO_PLAYER_NOERROR;
    return true;
}

bool Port::closeFile()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_source != Source::File)
        return fail(PELKO_PLAYER_ERR_ORDER);
    m_source = Source::None;
    stopWorker(lock);
    m_playing = false;
    m_lastFrame.reset();
    // The worker reads with pread on its own copy of the index; the descriptor goes only now
    // that it has ended (or, closed from its own callback, will not read again).
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_index.reset();
    m_spareBuffers.clear();
    lock.unlock();
    DecodePool::instance().releaseMemoryWhenIdle();
    return true;
}

bool Port::setFileEndCallback(PelkoPlayerFileEndCallback callback, void* user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Function and user pointer change together under the mutex. A turn copies the pair before it
    // calls, so a call already under way may still use the old one.
    m_fileEnd = {reinterpret_cast<void*>(callback), user};
    return true;
}

bool Port::setPositionCallback(PelkoPlayerPositionCallback callback, void* user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_positionCb = {reinterpret_cast<void*>(callback), user};
    return true;
}

bool Port::setDecodeCallback(PelkoPlayerDecodeCallback callback, void* user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_decodeCb = {reinterpret_cast<void*>(callback), user};
    return true;
}

// ---- Play state ------------------------------------------------------------------------------

bool Port::play(uintptr_t window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None)
        return fail(PELKO_PLAYER_ERR_ORDER);
    if (window > 0xFFFFFFFFu)
        return fail(PELKO_PLAYER_ERR_PARAM); // X window ids are 32 bits
    // Window 0 keeps the earlier window. The generation goes up even when the same id comes again,
    // so the renderer is told of each hand-over.
    if (window) {
        m_window = window;
        ++m_windowGeneration;
    }
    m_playing = true;
    m_paused = false;
    m_steps = 0;
    wake();
    return true;
}

bool Port::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None)
        return fail(PELKO_PLAYER_ERR_ORDER);
    m_playing = false;
    m_paused = false;
    m_steps = 0;
    // The decoder belongs to the turns, so the next turn resets it; hasWork lets that turn through
    // although the port no longer plays.
    m_resetRequested = true;
    if (m_source == Source::Stream) {
        clearQueue();
        m_demuxer.reset();
    } else {
        // Playing again starts at the first entry. The last picture is kept, so a capture still
        // works after a stop.
        m_cursor = 0;
        m_seekPending = false;
        m_seekTarget = -1;
        m_fileEnded = false;
    }
    wake();
    return true;
}

bool Port::pause(bool pause)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None || !m_playing)
        return fail(PELKO_PLAYER_ERR_ORDER);
    // Pausing and resuming both forget the steps not yet taken, or they would run off at the next
    // pause.
    m_paused = pause;
    m_steps = 0;
    wake();
    return true;
}

bool Port::changeSpeed(int delta)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None)
        return fail(PELKO_PLAYER_ERR_ORDER);
    const int next = m_speed + delta;
    if (next < PELKO_PLAYER_SPEED_MIN || next > PELKO_PLAYER_SPEED_MAX)
        return fail(PELKO_PLAYER_ERR_PARAM);
    // The new pace counts from the next picture shown; the due time already set for a waiting one
    // stays.
    m_speed = next;
    wake();
    return true;
}

bool Port::setSpeed(int level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None)
        return fail(PELKO_PLAYER_ERR_ORDER);
    if (level < PELKO_PLAYER_SPEED_MIN || level > PELKO_PLAYER_SPEED_MAX)
        return fail(PELKO_PLAYER_ERR_PARAM);
    m_speed = level;
    wake();
    return true;
}

int Port::speed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_speed;
}

// Steps add up: two quick calls show two more pictures. A port that was not playing starts in the
// paused state.
bool Port::nextFrame()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None)
        return fail(PELKO_PLAYER_ERR_ORDER);
    m_playing = true;
    m_paused = true;
    ++m_steps;
    wake();
    return true;
}

bool Port::prevFrame()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::Stream)
        return fail(PELKO_PLAYER_ERR_NOT_SUPPORTED);
    if (m_source != Source::File)
        return fail(PELKO_PLAYER_ERR_ORDER);
    // A seek under way counts as the position, so quick calls go back one picture each. With
    // picture 120 shown, the first call aims at 119 and the second at 118.
    const int64_t current = m_seekTarget >= 0 ? m_seekTarget : m_shownFrame;
    if (current <= 0)
        return fail(PELKO_PLAYER_ERR_ORDER); // nothing before the first picture
    m_playing = true;
    m_paused = true;
    m_steps = 0;
    m_seekTarget = current - 1;
    // The decoder cannot run backwards: runTurn decodes again from the key picture at or before
    // the target when it sees this flag.
    m_seekPending = true;
    wake();
    return true;
}

bool Port::setPosition(float position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::Stream)
        return fail(PELKO_PLAYER_ERR_NOT_SUPPORTED);
    if (m_source != Source::File)
        return fail(PELKO_PLAYER_ERR_ORDER);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(position >= 0.0f && position <= 1.0f))
        return fail(PELKO_PLAYER_ERR_PARAM);
    const int64_t count = m_index->videoCount();
    // Of 100 pictures, 0.5 gives picture 50; 1.0 gives 100, which is cut to the last one, 99.
    m_seekTarget = std::min<int64_t>(count - 1, int64_t(std::floor(double(position) * double(count))));
    m_seekPending = true;
    m_steps = 0;
    wake();
    return true;
}

// The share played counts the picture on screen: picture 49 of 100 gives 0.5 and the last one 1.0.
// A seek to 0.5 in that file therefore reads back as 0.51.
float Port::position()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None) {
        fail(PELKO_PLAYER_ERR_ORDER);
        return -1.0f;
    }
    if (m_source == Source::Stream || m_shownFrame < 0)
        return 0.0f;
    return float(double(m_shownFrame + 1) / double(m_index->videoCount()));
}

int Port::fileFrameCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source != Source::File) {
        fail(PELKO_PLAYER_ERR_ORDER);
        return -1;
    }
    return int(m_index->videoCount());
}

bool Port::frameTime(int64_t* seconds, int* hasClock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None)
        return fail(PELKO_PLAYER_ERR_ORDER);
    // A clock of 0 means that no recorded time is known; the play time, cut to whole seconds, is
    // given instead.
    if (!seconds)
        return fail(PELKO_PLAYER_ERR_PARAM);
    *seconds = m_shownClock ? m_shownClock : int64_t(m_shownSeconds);
    if (hasClock)
        *hasClock = m_shownClock ? 1 : 0;
    return true;
}

bool Port::pictureSize(int32_t* width, int32_t* height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!width || !height)
        return fail(PELKO_PLAYER_ERR_PARAM);
    if (m_source == Source::None)
        return fail(PELKO_PLAYER_ERR_ORDER);
    // Set by handleFrame from the decoded pictures, so the size does not depend on a window.
    if (m_diag.width <= 0)
        return fail(PELKO_PLAYER_ERR_NO_PICTURE);
    *width = m_diag.width;
    *height = m_diag.height;
    return true;
}

bool Port::resetBuffer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None)
        return fail(PELKO_PLAYER_ERR_ORDER);
    if (m_source == Source::Stream) {
        clearQueue();
        m_demuxer.reset();
        m_resetRequested = true;
    }
    wake();
    return true;
}

bool Port::refresh()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_source == Source::None)
        return fail(PELKO_PLAYER_ERR_ORDER);
    // A turn draws the last picture again; while the port is stopped the request is taken but
    // nothing is drawn.
    m_refreshRequested = true;
    wake();
    return true;
}

bool Port::setRender(bool enable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_render = enable;
    // What was decoded while drawing was off has not reached the window, so the last picture is
    // drawn now, even while paused.
    if (enable)
        m_refreshRequested = m_source != Source::None;
    wake();
    return true;
}

bool Port::setDisplayRegion(int region, const PelkoPlayerRect* rect, bool enable, int space)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (region < 0 || region >= PELKO_PLAYER_COLOR_REGIONS || space < 0)
        return fail(PELKO_PLAYER_ERR_PARAM);
    if (region != 0)
        return true; // only the main region is drawn
    if (!enable || !rect) {
        m_crop = CropSettings();
    } else {
        // An empty or reversed rectangle is refused. The far edges are not compared with the
        // picture size here.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top)
            return fail(PELKO_PLAYER_ERR_PARAM);
        m_crop.enabled = true;
        m_crop.left = rect->left;
        m_crop.top = rect->top;
        m_crop.right = rect->right;
        m_crop.bottom = rect->bottom;
        m_crop.space = space;
    }
    // While playing, the next picture brings the new region with it; a paused one has to be drawn
    // again.
    m_refreshRequested = m_source != Source::None && m_paused;
    wake();
    return true;
}

bool Port::view(PelkoPlayerView* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!out)
        return fail(PELKO_PLAYER_ERR_PARAM);
    *out = PelkoPlayerView{};
    out->window = m_window;
    if (m_crop.enabled) {
        out->regionEnabled = 1;
        out->region = PelkoPlayerRect{m_crop.left, m_crop.top, m_crop.right, m_crop.bottom};
        out->regionSpace = m_crop.space;
    }
    return true;
}

// ---- Sound and colour ------------------------------------------------------------------------

bool Port::setVolume(uint32_t volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (volume > 0xFFFF)
        return fail(PELKO_PLAYER_ERR_PARAM);
    m_volume = volume;
    return true;
}

int Port::volume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_volume);
}

bool Port::setSound(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The output is released on the change from on to off, not on repeated calls to turn it off.
    if (m_sound && !on)
        releaseAudio(m_family, m_number);
    m_sound = on;
    return true;
}

int Port::soundOn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sound ? 1 : 0;
}

bool Port::setColor(int region, int b, int c, int s, int h)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (region < 0 || region >= PELKO_PLAYER_COLOR_REGIONS || !validColour(b) || !validColour(c) ||
        !validColour(s) || !validColour(h))
        return fail(PELKO_PLAYER_ERR_PARAM);
    // Each region keeps its own colours; drawFrame uses those of region 0.
    m_colour[size_t(region)] = ColourSettings{b, c, s, h};
    m_refreshRequested = m_source != Source::None && m_paused;
    wake();
    return true;
}

bool Port::getColor(int region, int* b, int* c, int* s, int* h)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (region < 0 || region >= PELKO_PLAYER_COLOR_REGIONS || !b || !c || !s || !h)
        return fail(PELKO_PLAYER_ERR_PARAM);
    const ColourSettings& colour = m_colour[size_t(region)];
    *b = colour.brightness;
    *c = colour.contrast;
    *s = colour.saturation;
    *h = colour.hue;
    return true;
}

// ---- Capture, recording, options -------------------------------------------------------------

bool Port::captureBmp(const char* path)
{
    // The reference is taken under the mutex, and the slow conversion and file writing work on it
    // without, so playing goes on. It keeps the picture alive even when the port moves on or
    // closes.
    FramePtr frame;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!path || !*path)
            return fail(PELKO_PLAYER_ERR_PARAM);
        if (!lastFrameLocked())
            return fail(PELKO_PLAYER_ERR_NO_PICTURE);
        frame = referenceFrame(lastFrameLocked());
    }
    std::vector<uint8_t> bgr;
    if (!frame || !frameToPacked24(frame.get(), AV_PIX_FMT_BGR24, bgr)) {
        setLastError(PELKO_PLAYER_ERR_NO_PICTURE);
        return false;
    }
    if (!writeBmp24(path, frame->width, frame->height, bgr)) {
        setLastError(PELKO_PLAYER_ERR_WRITE_FILE);
        return false;
    }
    return true;
}

bool Port::startRecord(const char* path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!path || !*path)
        return fail(PELKO_PLAYER_ERR_PARAM);
    if (m_source != Source::Stream)
        return fail(PELKO_PLAYER_ERR_ORDER);
    if (m_record)
        return fail(PELKO_PLAYER_ERR_ORDER);
    m_record = std::fopen(path, "wb");
    if (!m_record)
        return fail(PELKO_PLAYER_ERR_WRITE_FILE);
    return true;
}

bool Port::stopRecord()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_record)
        return fail(PELKO_PLAYER_ERR_ORDER);
    // fclose writes out what is still buffered, so a full disk may show up just here. The handle
    // is gone either way and must be cleared.
    const bool ok = std::fclose(m_record) == 0;
    m_record = nullptr;
    return ok ? true : fail(PELKO_PLAYER_ERR_WRITE_FILE);
}

bool Port::setOption(int option, int32_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (option < 0 || option >= PELKO_PLAYER_OPTION_COUNT)
        return fail(PELKO_PLAYER_ERR_PARAM);
    m_options[size_t(option)] = value;
    return true;
}

bool Port::getOption(int option, int32_t* value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (option < 0 || option >= PELKO_PLAYER_OPTION_COUNT || !value)
        return fail(PELKO_PLAYER_ERR_PARAM);
    *value = m_options[size_t(option)];
    return true;
}

bool Port::diagnostics(PelkoPlayerDiagnostics* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!out)
        return fail(PELKO_PLAYER_ERR_PARAM);
    *out = m_diag;
    out->displayConnected = XDisplay::existing() ? 1 : 0;
    return true;
}

bool Port::copyLastFrameRgb(uint8_t* buffer, size_t size, int32_t* width, int32_t* height)
{
    FramePtr frame;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!lastFrameLocked())
            return fail(PELKO_PLAYER_ERR_NO_PICTURE);
        frame = referenceFrame(lastFrameLocked());
    }
    if (!frame) {
        setLastError(PELKO_PLAYER_ERR_NO_PICTURE);
        return false;
    }
    // Written before the buffer is checked, so a call with a null buffer learns the size. The
    // bytes needed are width * height * 3, for 1920 x 1080 that is 6,220,800.
    if (width)
        *width = frame->width;
    if (height)
        *height = frame->height;
    const size_t need = size_t(frame->width) * size_t(frame->height) * 3;
    if (!buffer || size < need) {
        setLastError(PELKO_PLAYER_ERR_PARAM);
        return false;
    }
    std::vector<uint8_t> rgb;
    if (!frameToPacked24(frame.get(), AV_PIX_FMT_RGB24, rgb)) {
        setLastError(PELKO_PLAYER_ERR_NO_PICTURE);
        return false;
    }
    std::memcpy(buffer, rgb.data(), need);
    return true;
}

// ---- Worker ----------------------------------------------------------------------------------

bool Port::hasWork() const
{
    // Resets and refreshes are served in any play state, so they come before the test for playing.
    if (m_resetRequested || m_refreshRequested)
        return true;
    if (!m_playing || m_source == Source::None)
        return false;
    // A paused port still moves for steps and for a seek. m_seekTarget stays set after
    // m_seekPending is cleared, which keeps the port decoding until the target has been shown.
    const bool mayAdvance = !m_paused || m_steps > 0 || m_seekPending || m_seekTarget >= 0;
    if (!mayAdvance)
        return false;
    if (m_source == Source::Stream)
        return !m_queue.empty();
    // After the end of a file there is nothing to do until a new seek, or a stop that clears
    // m_fileEnded.
    return m_seekPending || !m_fileEnded;
}

// One slice of the port's work, run by the pool or by the feeding thread. It serves a reset first,
// then a refresh, then waiting pictures, then the next unit, and goes round again after decoding,
// drawing or a callback so that changes made meanwhile are seen. The result tells the pool to wait
// for a wake, to come back at a given time, or to come back for more.
TurnResult Port::runTurn()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Held for the whole turn: a callback that closes the port leaves it to this turn to drop.
    const std::shared_ptr<Worker> worker = m_worker;
    if (!worker || worker->generation != m_generation)
        return TurnResult::idle();
    Worker& w = *worker;
    const uint64_t generation = w.generation;
    const std::shared_ptr<const FileIndex>& index = w.index;
    int budget = kUnitsPerTurn;
    // A port showing its first picture gives its turn up right after it: the pictures queued
    // behind it wait until the other windows opening with it have shown theirs.
    const bool opening = m_awaitingPicture.load(std::memory_order_relaxed);
    XDisplay* display = opening ? XDisplay::existing() : nullptr;
    if (display && m_playing && m_render && m_window && !(w.renderer && w.renderer->window() == m_window) &&
        display->connected(m_number)) {
        // The window is asked about before the first picture is decoded: its answer comes
        // meanwhile instead of after. Only through a connection made already: waiting for one
        // here would hold the decoding up.
        const uintptr_t window = m_window;
        const uint64_t windowGeneration = m_windowGeneration;
        lock.unlock();
        if (!w.renderer)
            w.renderer = std::make_unique<WindowRenderer>(m_number);
        w.renderer->setWindow(uint32_t(window), windowGeneration);
        w.renderer->prepare();
        lock.lock();
    }
    for (;;) {
        // The mutex may have been free since the last round; without this test the turn could take
        // units and flags of a source opened since.
        if (generation != m_generation)
            return TurnResult::idle();
        // What the decoder, the undetected units and the waiting pictures hold comes from before
        // the reset and must not mix with the new data.
        if (m_resetRequested) {
            m_resetRequested = false;
            m_requireKey = false;
            w.decoder.reset();
            w.undetected.clear();
            w.undetectedBytes = 0;
            w.paced = false;
            dropWaitingLocked(w);
            w.endFlushed = false;
            continue;
        }
        // Cleared before drawing, so a request that comes during the drawing gets a round of its
        // own.
        if (m_refreshRequested) {
            m_refreshRequested = false;
            if (lastFrameLocked() && m_playing) {
                FramePtr frame = referenceFrame(lastFrameLocked());
                lock.unlock();
                drawFrame(w, frame.get(), lock);
                lock.lock();
            }
            continue;
        }

        // Pictures already decoded come first, each when its time has come.
        if (!w.toShow.empty()) {
            // Waiting pictures belong to the old position, even one marked as target because the
            // new seek came while it was being decoded.
            if (m_seekPending || !m_playing) {
                dropWaitingLocked(w);
                continue;
            }
            Shown& next = w.toShow.front();
            // A real-time stream is not timed: its pictures go on screen as soon as they are
            // decoded.
            const bool paced = next.fromFile || m_streamMode == PELKO_PLAYER_STREAM_FILE;
            if (!next.isTarget) {
                if (m_paused) {
                    if (m_steps <= 0) {
                        w.paced = false;           // after a pause, playing goes on from then
                        return TurnResult::idle(); // play, pause and step wake the port
                    }
                    --m_steps;
                } else if (paced) {
                    const auto now = Clock::now();
                    if (!w.paced) {
                        w.due = now;
                        w.paced = true;
                    }
                    // Nothing more is decoded while a picture waits for its time, which keeps the
                    // ring short.
                    if (now < w.due)
                        return TurnResult::until(w.due);
                }
            }
            // Taken out of the ring first, so this turn owns the picture while showFrame works
            // without the mutex.
            Shown shown = std::move(next);
            w.toShow.pop_front();
            showFrame(w, shown, lock);
            if (--budget <= 0 || opening)
                return TurnResult::again();
            continue;
        }

        if (!hasWork())
            return TurnResult::idle();
        // inputData sets the flag when it drops video; it is passed on here because the decoder is
        // used by turns alone.
        if (m_requireKey) {
            m_requireKey = false;
            w.decoder.requireKey();
        }

        MediaUnit unit;
        if (m_source == Source::Stream) {
            unit = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= unit.size;
            m_diag.queuedBytes = int32_t(m_queuedBytes);
            m_space.notify_all();
        } else {
            if (m_seekPending) {
                // Decoding restarts at the key picture and runs forward. For target 57 with the
                // key picture at 50, pictures 50 to 56 are decoded and held back by handleFrame.
                m_seekPending = false;
                m_fileEnded = false;
                m_cursor = index->keyEntryAtOrBefore(m_seekTarget);
                w.decoder.reset();
                w.paced = false;
                w.endFlushed = false;
            }
            // The end takes two rounds: the first flushes the decoder and goes back to show what
            // came out; a later one, with nothing left waiting, reports the end.
            if (m_cursor >= index->entries.size()) {
                if (!w.endFlushed) {
                    // End of the file: take out the pictures still in the decoder; they are shown
                    // before the end is reported.
                    w.endFlushed = true;
                    lock.unlock();
                    const FrameTarget target{&w, &lock};
                    w.decoder.flush([this, &target](AVFrame* frame) { handleFrame(target, frame); });
                    lock.lock();
                    continue;
                }
                // Set before the mutex is released for the callback, which may seek, stop or close
                // this port; the loop then starts again from the top.
                m_fileEnded = true;
                m_seekTarget = -1;
                const Callback end = m_fileEnd;
                if (end.function) {
                    lock.unlock();
                    reinterpret_cast<PelkoPlayerFileEndCallback>(end.function)(m_number, end.user);
                    lock.lock();
                }
                continue;
            }
            // The cursor moves on before the mutex is released, so a stop during the read, which
            // sets it back to 0, is not undone.
            const FileEntry entry = index->entries[m_cursor++];
            w.endFlushed = false;
            if (!m_spareBuffers.empty()) {
                unit.data = std::move(m_spareBuffers.back());
                m_spareBuffers.pop_back();
            }
            lock.unlock();
            // Read straight into the unit's buffer, zero padding after the bytes read.
            size_t done = 0;
            if (unit.data.resize(entry.size + kUnitPadding)) {
                done = readAtMost(w.fd, entry.offset, unit.data.data(), entry.size);
                std::memset(unit.data.data() + done, 0, unit.data.size() - done);
            }
            // A read cut short by the end of the file or an error gives a smaller unit; when the
            // buffer could not be had, the size is 0.
            unit.size = done;
            unit.kind = entry.audio ? MediaUnit::Kind::Audio : MediaUnit::Kind::Video;
            unit.wholeFrame = true;
            unit.key = entry.key;
            unit.frameRate = entry.frameRate;
            unit.clockWord = entry.clockWord;
            unit.audioCodec = entry.audioCodec;
            unit.fileFrame = entry.videoNumber;
            lock.lock();
        }
        // Decoding takes long and runs without the mutex, so the public calls need not wait for
        // it.
        lock.unlock();
        processUnit(w, unit, lock);
        lock.lock();
        recycle(unit);
        // Units taken and pictures shown count against the same budget, so a busy port gives way
        // after eight of either.
        if (--budget <= 0)
            return TurnResult::again();
    }
}

// Entered and left without the mutex; the parts that touch the port's own fields lock briefly. The
// unit may have been moved away on return, when it is held until the codec is known.
void Port::processUnit(Worker& w, MediaUnit& unit, std::unique_lock<std::mutex>& lock)
{
    if (unit.kind == MediaUnit::Kind::Audio) {
        decodeAudio(unit);
        return;
    }
    const auto decodeVideo = [&](MediaUnit& u) {
        if (u.frameRate > 0)
            w.headerRate = u.frameRate;
        // Times come with key pictures that carry a clock word and are counted on in between: at
        // 25 pictures a second the 30th after the key is 30 / 25 = 1.2, cut to 1 second later.
        if (u.key && u.clockWord) {
            w.keyClock = privateClockToEpoch(u.clockWord);
            w.sinceKey = 0;
        } else if (w.keyClock) {
            ++w.sinceKey;
        }
        // The number goes into the decoder with the data and comes back as the frame's pts, by
        // which handleFrame finds the clock and, in a file, the picture's index.
        const int64_t pts = u.fileFrame >= 0 ? u.fileFrame : w.nextPts++;
        auto& slot = w.clocks[size_t(pts) % w.clocks.size()];
        slot.pts = pts;
        slot.clock = w.keyClock ? w.keyClock + int64_t(double(w.sinceKey) / w.frameRate()) : 0;
        // Two pointers: the callable fits in the function's own storage, no allocation a picture.
        const FrameTarget target{&w, &lock};
        w.decoder.decode(
            u.data.data(), u.size, u.wholeFrame, u.key, pts,
            [this, &target](AVFrame* frame) { handleFrame(target, frame); }, u.data.buffer());
        lock.lock();
        // One figure for the pictures dropped before the decoder was open and those it has dropped
        // itself.
        m_diag.framesGated = w.gatedBeforeDecoder + w.decoder.stats().gated;
        m_diag.decodeErrors = w.decoder.stats().errors;
        lock.unlock();
    };

    // The decoder is opened by the first unit whose codec is known: a file has it in its index, a
    // stream has to show it in its data.
    if (!w.decoder.isOpen()) {
        Codec codec = Codec::Unknown;
        {
            lock.lock();
            if (m_index)
                codec = m_index->codec;
            lock.unlock();
        }
        if (codec == Codec::Unknown)
            codec = detectCodec(unit.data.data(), unit.size);
        if (codec == Codec::Unknown && unit.wholeFrame && !unit.key) {
            // A picture that depends on others before any parameter set: it could never be
            // decoded, it waits for a key picture like any other.
            lock.lock();
            m_diag.framesGated = ++w.gatedBeforeDecoder;
            lock.unlock();
            return;
        }
        if (codec == Codec::Unknown) {
            // No parameter set yet: hold the data (within a bound) until one shows the codec.
            w.undetectedBytes += unit.size;
            w.undetected.push_back(std::move(unit));
            // The oldest go first. A single unit above the bound is dropped as well.
            while (w.undetectedBytes > kMaxUndetectedBytes && !w.undetected.empty()) {
                w.undetectedBytes -= w.undetected.front().size;
                w.undetected.erase(w.undetected.begin());
            }
            return;
        }
        // If opening fails this unit is given up, while the units held so far stay for a later
        // try.
        if (!w.decoder.open(codec)) {
            lock.lock();
            m_lastError = PELKO_PLAYER_ERR_DECODER;
            lock.unlock();
            return;
        }
        lock.lock();
        m_diag.codec = codec == Codec::H265 ? PELKO_PLAYER_CODEC_H265 : PELKO_PLAYER_CODEC_H264;
        lock.unlock();
        // Held units are decoded in the order they came, ahead of the unit that showed the codec.
        std::vector<MediaUnit> held = std::move(w.undetected);
        w.undetected.clear();
        w.undetectedBytes = 0;
        for (MediaUnit& u : held)
            decodeVideo(u);
    }
    decodeVideo(unit);
}

// Sound that is switched off is neither decoded nor counted. The volume is copied so that the
// mutex is free during conversion and output.
void Port::decodeAudio(const MediaUnit& unit)
{
    uint32_t volume;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_sound)
            return;
        volume = m_volume;
    }
    // The samples are scaled by the volume, measured, and played on the engine's sound output.
    int peak = 0;
    std::vector<int16_t> out;
    out.reserve(unit.size);
    const auto take = [&](int sample) {
        // 0xFFFF is full volume; a sample of 10000 at 0x8000 gives 5000. Both factors are widened
        // to int64_t because an int times a uint32_t is computed unsigned, which would spoil
        // negative samples.
        const int scaled = int(int64_t(sample) * int64_t(volume) / 0xFFFF);
        peak = std::max(peak, std::abs(scaled));
        out.push_back(int16_t(std::clamp(scaled, -32768, 32767)));
    };
    const uint8_t* p = unit.data.data();
    switch (unit.audioCodec) {
    case kAudioCodecALaw:
        for (size_t i = 0; i < unit.size; ++i)
            take(alawToLinear(p[i]));
        break;
    case kAudioCodecMuLaw:
        for (size_t i = 0; i < unit.size; ++i)
            take(mulawToLinear(p[i]));
        break;
    case kAudioCodecPcm16:
        // Low byte first. An odd byte at the end has no partner and is left out.
        for (size_t i = 0; i + 1 < unit.size; i += 2)
            take(int16_t(p[i] | p[i + 1] << 8));
        break;
    default: // 8-bit samples kept signed by the sender
        for (size_t i = 0; i < unit.size; ++i)
            take(int(int8_t(p[i])) << 8);
        break;
    }
    playAudio(m_family, m_number, out.data(), out.size());
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_diag.audioFramesDecoded;
    // A sample of -32768 has the magnitude 32768, so the peak is cut to what a positive sample can
    // reach.
    m_diag.lastAudioPeak = std::min(peak, 32767);
}

// Called from inside decode and flush, with the mutex free. It finds the picture's time, holds
// back what lies before a seek target, runs the decode callback and puts the picture into the
// waiting ring. The frame record stays with the caller; its contents are moved out when the
// picture is kept.
void Port::handleFrame(const FrameTarget& target, AVFrame* frame)
{
    Worker& w = *target.worker;
    std::unique_lock<std::mutex>& lock = *target.lock;
    const int64_t pts = frame->pts;
    int64_t clock = 0;
    if (pts != AV_NOPTS_VALUE) {
        const auto& slot = w.clocks[size_t(pts) % w.clocks.size()];
        if (slot.pts == pts)
            clock = slot.clock;
    }

    lock.lock();
    // A picture from before a close or reset must not be counted or kept, or it would pass for one
    // of the new data.
    if (w.generation != m_generation || m_resetRequested) {
        lock.unlock();
        return;
    }
    if (m_diag.framesDecoded++ == 0)
        m_diag.firstDecodedAtUs = monotonicUs();
    // From the next turn on the port no longer counts as opening and may use its whole budget.
    m_awaitingPicture = false;
    m_diag.width = frame->width;
    m_diag.height = frame->height;
    const bool fromFile = m_source == Source::File;
    const int64_t number = fromFile ? pts : int64_t(m_diag.framesDecoded - 1);
    bool isTarget = false;
    if (fromFile && m_seekTarget >= 0) {
        if (pts != AV_NOPTS_VALUE && pts < m_seekTarget) {
            // Decoded on the way to the picture asked for; not shown, but the last picture now.
            FramePtr kept = w.takeFrame();
            if (kept)
                av_frame_move_ref(kept.get(), frame);
            m_newestWaiting = nullptr;
            // The swap makes this picture the last one and leaves the former in kept, whose
            // buffers are let go after unlocking.
            std::swap(kept, m_lastFrame);
            lock.unlock();
            w.giveFrame(std::move(kept));
            return;
        }
        isTarget = true;
    }
    const Callback decodeCb = m_decodeCb;
    lock.unlock();

    if (decodeCb.function) {
        // The callback gets 4:2:0 with 8 bits, whatever the decoder gives. The planes belong to
        // the frame, or to a scratch picture the next conversion writes over, so the receiver must
        // copy what it wants to keep.
        const AVFrame* src = frame;
        if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) {
            if (!w.callbackFrame || w.callbackFrame->width != frame->width ||
                w.callbackFrame->height != frame->height) {
                w.callbackFrame.reset(av_frame_alloc());
                w.callbackFrame->width = frame->width;
                w.callbackFrame->height = frame->height;
                w.callbackFrame->format = AV_PIX_FMT_YUV420P;
                if (av_frame_get_buffer(w.callbackFrame.get(), 0) < 0)
                    w.callbackFrame.reset();
            }
            // sws_getCachedContext reuses or frees the context passed in, so the owner has to
            // release it first and take the result.
            w.callbackSws.reset(sws_getCachedContext(
                w.callbackSws.release(), frame->width, frame->height, AVPixelFormat(frame->format),
                frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr));
            if (w.callbackFrame && w.callbackSws) {
                sws_scale(w.callbackSws.get(), frame->data, frame->linesize, 0, frame->height,
                          w.callbackFrame->data, w.callbackFrame->linesize);
                src = w.callbackFrame.get();
            } else {
                // Without a conversion the callback is left out for this picture, which still goes
                // to the screen.
                src = nullptr;
            }
        }
        if (src) {
            PelkoPlayerFrame out{};
            for (int p = 0; p < 3; ++p) {
                out.planes[p] = src->data[p];
                out.strides[p] = src->linesize[p];
            }
            out.width = src->width;
            out.height = src->height;
            out.frameNumber = number;
            out.frameTime = clock;
            reinterpret_cast<PelkoPlayerDecodeCallback>(decodeCb.function)(m_number, &out, decodeCb.user);
        }
    }

    // The picture waits for its time on screen (paused, stepping, paced) in the port's turns; the
    // decoder's reference to it moves into a frame record, kept from a picture before.
    FramePtr kept = w.takeFrame();
    if (kept)
        av_frame_move_ref(kept.get(), frame);
    lock.lock();
    // Tested again because the callback ran without the mutex and may have closed or stopped the
    // port. The picture then stays in kept, and giveFrame below takes it back.
    if (kept && w.generation == m_generation && !m_resetRequested) {
        // A borrowed pointer into a picture owned by toShow. It must be cleared or replaced before
        // that picture goes, as leaveQueueLocked does.
        m_newestWaiting = kept.get();
        w.toShow.push_back(Shown{std::move(kept), number, clock, isTarget, fromFile});
    }
    lock.unlock();
    w.giveFrame(std::move(kept));
}

// The newest decoded picture, which may still be waiting for the screen; null when there is none.
// Use the pointer only while the mutex is held, or take a reference first.
const AVFrame* Port::lastFrameLocked() const
{
    return m_newestWaiting ? m_newestWaiting : m_lastFrame.get();
}

// For a picture leaving toShow. The newest becomes m_lastFrame and the former last picture is
// returned in its place; another picture comes straight back. The caller disposes of the result,
// which may be null.
FramePtr Port::leaveQueueLocked(FramePtr frame)
{
    if (frame && frame.get() == m_newestWaiting) {
        m_newestWaiting = nullptr;
        std::swap(frame, m_lastFrame);
    }
    return frame;
}

// Empties the ring but keeps its newest picture as the last one, so captures go on working after a
// stop or a seek.
void Port::dropWaitingLocked(Worker& w)
{
    w.toShow.forEach([&](Shown& shown) {
        FramePtr gone = leaveQueueLocked(std::move(shown.frame));
        if (gone && w.spareFrames.size() < kSpareFrames) {
            av_frame_unref(gone.get());
            w.spareFrames.push_back(std::move(gone));
        }
    });
    w.toShow.clear();
}

// Entered and left with the mutex held, but free of it during drawing and the callback, so the
// caller must check the generation afterwards. Position and time are stored first, so a position
// callback that asks the port gets the new values.
void Port::showFrame(Worker& w, Shown& shown, std::unique_lock<std::mutex>& lock)
{
    if (shown.fromFile || m_streamMode == PELKO_PLAYER_STREAM_FILE) {
        // Each level doubles or halves the pace: 25 pictures a second give 1 / (25 * 2) = 20 ms at
        // level 1 and 80 ms at level -1.
        const double seconds = 1.0 / (w.frameRate() * std::pow(2.0, m_speed));
        const auto now = Clock::now();
        // A seek target gets here without runTurn having started the timing.
        if (!w.paced) {
            w.due = now;
            w.paced = true;
        }
        // Behind by more than a few pictures (a slow window, a busy machine): pace from now
        // instead of rushing the pictures out.
        if (now - w.due > std::chrono::milliseconds(200))
            w.due = now;
        // Added to the due time and not to now, so small delays do not pile up: at 25 a second, a
        // picture due at 0 ms and shown at 5 ms leaves the next due at 40 ms.
        w.due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    const int64_t number = shown.number;
    // The target is reached, so the pictures decoded from here on obey pause and pacing again.
    if (shown.isTarget)
        m_seekTarget = -1;
    m_shownFrame = number;
    m_shownClock = shown.clock;
    // The time at the end of the picture: number 49 at 25 a second gives 2.0 seconds.
    m_shownSeconds = double(number + 1) / w.frameRate();
    const float position =
        shown.fromFile && m_index ? float(double(number + 1) / double(m_index->videoCount())) : 0.0f;
    const Callback positionCb = m_positionCb;
    lock.unlock();

    // m_newestWaiting may still point at this picture while it is drawn, so it goes to
    // leaveQueueLocked only afterwards.
    drawFrame(w, shown.frame.get(), lock);
    // Shown: the newest picture decoded stays as the last picture, any other's record serves a
    // later one.
    lock.lock();
    FramePtr gone = leaveQueueLocked(std::move(shown.frame));
    lock.unlock();
    w.giveFrame(std::move(gone));

    // Called last, with the picture settled and the mutex free, so the callback may call into this
    // port or even close it.
    if (positionCb.function)
        reinterpret_cast<PelkoPlayerPositionCallback>(positionCb.function)(m_number, position, number,
                                                                           shown.clock, positionCb.user);
    lock.lock();
}

// Must be called with the mutex free, although it takes the lock: it locks once to copy the
// settings and once to count the outcome. A change of window or colours during the drawing takes
// effect with the next one.
bool Port::drawFrame(Worker& w, const AVFrame* frame, std::unique_lock<std::mutex>& lock)
{
    lock.lock();
    const uintptr_t window = m_window;
    const uint64_t windowGeneration = m_windowGeneration;
    const bool render = m_render;
    const ColourSettings colour = m_colour[0];
    const CropSettings crop = m_crop;
    lock.unlock();

    WindowRenderer::Result result = WindowRenderer::Result::NoWindow;
    if (render && window && frame) {
        if (!w.renderer)
            w.renderer = std::make_unique<WindowRenderer>(m_number);
        // play refuses ids above 32 bits, so the cast loses nothing.
        w.renderer->setWindow(uint32_t(window), windowGeneration);
        result = w.renderer->draw(frame, crop, colour);
    }

    lock.lock();
    if (result == WindowRenderer::Result::Drawn) {
        if (m_diag.framesDrawn++ == 0)
            m_diag.firstDrawnAtUs = monotonicUs();
        m_diag.drawWidth = w.renderer->drawnWidth();
        m_diag.drawHeight = w.renderer->drawnHeight();
        m_diag.sharedMemory = w.renderer->usedSharedMemory() ? 1 : 0;
    } else {
        // Also counts pictures that came while drawing was off or no window was set.
        ++m_diag.framesNotDrawn;
    }
    lock.unlock();
    return result == WindowRenderer::Result::Drawn;
}

} // namespace pelko::player
