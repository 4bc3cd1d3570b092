// The engine's exported functions: look the port up, forward, report the outcome.
#include "PelkoPlayer.h"
#include "platform/player/engine/DecodePool.h"
#include "platform/player/engine/Port.h"
#include "platform/player/engine/XDisplay.h"

#include <atomic>
#include <memory>

using pelko::player::DecodePool;
using pelko::player::EngineCounters;
using pelko::player::Port;
using pelko::player::XDisplay;

namespace {

// Holds the ports of every family in a fixed array of pointers, filled on demand without a lock. A
// slot goes from null to a port once and does not change afterwards, which is why callers may use
// the pointer without counting references.
class PortTable
{
public:
    // A port is made the first time it is named and kept for the process: of the 1,536 ports a
    // client uses a few dozen, and each holds about 1.3 KB even while closed.
    Port* find(int family, int port)
    {
        // A family out of range has no slot for an error, so the caller learns of it by the null
        // alone; PelkoPlayer_GetLastError checks the range itself.
        if (family < 0 || family >= PELKO_PLAYER_FAMILY_COUNT)
            return nullptr;
        // There is no port to hold the error, so it is noted for the family, where
        // PelkoPlayer_GetLastError finds it.
        if (port < 0 || port >= PELKO_PLAYER_PORT_COUNT) {
            m_familyError[family] = PELKO_PLAYER_ERR_PORT;
            return nullptr;
        }
        // The acquire load pairs with the exchange below: a thread that sees the pointer also sees
        // the finished Port behind it.
        std::atomic<Port*>& slot = m_ports[family][port];
        if (Port* made = slot.load(std::memory_order_acquire))
            return made;
        // Two threads may get here for the same slot and both build a port. The exchange lets one
        // in; the other is deleted by its unique_ptr before another thread could see it.
        auto fresh = std::make_unique<Port>(family, port);
        Port* expected = nullptr;
        // On success the table keeps the port and release() gives up the local ownership. On
        // failure the exchange has put the winner's pointer into expected.
        if (slot.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel))
            return fresh.release();
        return expected; // another thread made it first
    }
    // The port when it has been named before, else null (for walks over every port).
    Port* existing(int family, int port) const
    {
        // Indexes without a range check, so callers must check family and port first.
        return m_ports[family][port].load(std::memory_order_acquire);
    }
    int familyError(int family) const
    {
        return family >= 0 && family < PELKO_PLAYER_FAMILY_COUNT ? m_familyError[family].load()
                                                                 : PELKO_PLAYER_ERR_PARAM;
    }

private:
    std::atomic<Port*> m_ports[PELKO_PLAYER_FAMILY_COUNT][PELKO_PLAYER_PORT_COUNT]{};
    // One code per family, shared by the port numbers out of range. It starts at 0 and is atomic
    // because several threads may write it.
    std::atomic<int> m_familyError[PELKO_PLAYER_FAMILY_COUNT]{};
};

// The language guarantees that a local static is set up once, even when several threads make the
// first call together.
PortTable& table()
{
    // Never destroyed: port workers may still be running while the process ends.
    static PortTable* ports = new PortTable();
    return *ports;
}

// Gives 1 when the port exists and f succeeded, else 0. Both failures look the same to the caller;
// the last error tells them apart. The table takes no lock, so a slow call on one port does not
// hold up another.
template <typename F> int withPort(int family, int port, F&& f)
{
    Port* p = table().find(family, port);
    return p && f(*p) ? 1 : 0;
}

} // namespace

// A port is made by the first call that names it, even a plain getter, so opening needs no
// separate creation step.
PELKO_PLAYER_API int PelkoPlayer_OpenStream(int family, int port, const uint8_t* header,
                                            uint32_t headerLength, uint32_t bufferSize)
{
    return withPort(family, port, [&](Port& p) { return p.openStream(header, headerLength, bufferSize); });
}

// When this returns no turn of the port is running, unless the call came from a callback of that
// turn.
PELKO_PLAYER_API int PelkoPlayer_CloseStream(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.closeStream(); });
}

PELKO_PLAYER_API int PelkoPlayer_SetStreamMode(int family, int port, int mode)
{
    return withPort(family, port, [&](Port& p) { return p.setStreamMode(mode); });
}

// -1 marks a port out of range; a port without a source still answers with its mode.
PELKO_PLAYER_API int PelkoPlayer_GetStreamMode(int family, int port)
{
    Port* p = table().find(family, port);
    return p ? p->streamMode() : -1;
}

// In real time the calling thread may decode and draw the picture itself before this returns; in
// file mode it may wait for room in the buffer.
PELKO_PLAYER_API int PelkoPlayer_InputData(int family, int port, const uint8_t* data, uint32_t length)
{
    return withPort(family, port, [&](Port& p) { return p.inputData(data, length); });
}

PELKO_PLAYER_API int PelkoPlayer_OpenFile(int family, int port, const char* path)
{
    return withPort(family, port, [&](Port& p) { return p.openFile(path); });
}

PELKO_PLAYER_API int PelkoPlayer_CloseFile(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.closeFile(); });
}

// Here and in the two setters below, callback and user are replaced together, and a null callback
// turns the report off.
PELKO_PLAYER_API int PelkoPlayer_SetFileEndCallback(int family, int port, PelkoPlayerFileEndCallback callback,
                                                    void* user)
{
    return withPort(family, port, [&](Port& p) { return p.setFileEndCallback(callback, user); });
}

PELKO_PLAYER_API int PelkoPlayer_SetPositionCallback(int family, int port,
                                                     PelkoPlayerPositionCallback callback, void* user)
{
    return withPort(family, port, [&](Port& p) { return p.setPositionCallback(callback, user); });
}

PELKO_PLAYER_API int PelkoPlayer_SetDecodeCallback(int family, int port, PelkoPlayerDecodeCallback callback,
                                                   void* user)
{
    return withPort(family, port, [&](Port& p) { return p.setDecodeCallback(callback, user); });
}

// Window 0 keeps the window given before, so playing can go on without naming it again.
PELKO_PLAYER_API int PelkoPlayer_Play(int family, int port, uintptr_t window)
{
    return withPort(family, port, [&](Port& p) { return p.play(window); });
}

PELKO_PLAYER_API int PelkoPlayer_Stop(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.stop(); });
}

// A non-zero value pauses and 0 resumes; the port refuses both while it is not playing.
PELKO_PLAYER_API int PelkoPlayer_Pause(int family, int port, int pause)
{
    return withPort(family, port, [&](Port& p) { return p.pause(pause != 0); });
}

// One level is a factor of two in pace. Past the highest level the call fails and the level stays
// as it was.
PELKO_PLAYER_API int PelkoPlayer_Fast(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.changeSpeed(1); });
}

PELKO_PLAYER_API int PelkoPlayer_Slow(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.changeSpeed(-1); });
}

PELKO_PLAYER_API int PelkoPlayer_SetSpeed(int family, int port, int level)
{
    return withPort(family, port, [&](Port& p) { return p.setSpeed(level); });
}

// 0 is also the normal level, so the result alone does not tell a port out of range from one at
// normal pace.
PELKO_PLAYER_API int PelkoPlayer_GetSpeed(int family, int port)
{
    Port* p = table().find(family, port);
    return p ? p->speed() : 0;
}

PELKO_PLAYER_API int PelkoPlayer_NextFrame(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.nextFrame(); });
}

PELKO_PLAYER_API int PelkoPlayer_PrevFrame(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.prevFrame(); });
}

PELKO_PLAYER_API int PelkoPlayer_SetPosition(int family, int port, float position)
{
    return withPort(family, port, [&](Port& p) { return p.setPosition(position); });
}

// -1 stands for a port out of range as well as for one without a source.
PELKO_PLAYER_API float PelkoPlayer_GetPosition(int family, int port)
{
    Port* p = table().find(family, port);
    return p ? p->position() : -1.0f;
}

PELKO_PLAYER_API int PelkoPlayer_GetFileFrameCount(int family, int port)
{
    Port* p = table().find(family, port);
    return p ? p->fileFrameCount() : -1;
}

// A failure gives 0, the same as a picture at time 0. PelkoPlayer_GetFrameTime keeps the two apart
// and also tells whether the seconds come from the recording's clock.
PELKO_PLAYER_API int64_t PelkoPlayer_GetPlayedTime(int family, int port)
{
    Port* p = table().find(family, port);
    int64_t seconds = 0;
    return p && p->frameTime(&seconds, nullptr) ? seconds : 0;
}

PELKO_PLAYER_API int PelkoPlayer_GetFrameTime(int family, int port, int64_t* seconds, int* hasClock)
{
    return withPort(family, port, [&](Port& p) { return p.frameTime(seconds, hasClock); });
}

// Known from the first decoded picture on, even when nothing has been drawn.
PELKO_PLAYER_API int PelkoPlayer_GetPictureSize(int family, int port, int32_t* width, int32_t* height)
{
    return withPort(family, port, [&](Port& p) { return p.pictureSize(width, height); });
}

// Empties a stream's queue and has its decoder reset; on a file it succeeds and changes nothing.
PELKO_PLAYER_API int PelkoPlayer_ResetBuffer(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.resetBuffer(); });
}

PELKO_PLAYER_API int PelkoPlayer_Refresh(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.refresh(); });
}

PELKO_PLAYER_API int PelkoPlayer_SetRender(int family, int port, int enable)
{
    return withPort(family, port, [&](Port& p) { return p.setRender(enable != 0); });
}

PELKO_PLAYER_API int PelkoPlayer_SetDisplayRegion(int family, int port, int region,
                                                  const PelkoPlayerRect* rect, int enable)
{
    return withPort(family, port, [&](Port& p) { return p.setDisplayRegion(region, rect, enable != 0); });
}

PELKO_PLAYER_API int PelkoPlayer_SetDisplayRegionInSpace(int family, int port, int region,
                                                         const PelkoPlayerRect* rect, int space, int enable)
{
    // The space must be positive in this call. The refusal comes before the port is looked up, so
    // no last error is set.
    if (space <= 0)
        return 0;
    return withPort(family, port,
                    [&](Port& p) { return p.setDisplayRegion(region, rect, enable != 0, space); });
}

PELKO_PLAYER_API int PelkoPlayer_SetVolume(int family, int port, uint32_t volume)
{
    return withPort(family, port, [&](Port& p) { return p.setVolume(volume); });
}

PELKO_PLAYER_API int PelkoPlayer_GetVolume(int family, int port)
{
    Port* p = table().find(family, port);
    return p ? p->volume() : -1;
}

PELKO_PLAYER_API int PelkoPlayer_PlaySound(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.setSound(true); });
}

PELKO_PLAYER_API int PelkoPlayer_StopSound(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.setSound(false); });
}

PELKO_PLAYER_API int PelkoPlayer_StopAllSound(int family)
{
    // existing indexes the table directly, so the family must be checked here.
    if (family < 0 || family >= PELKO_PLAYER_FAMILY_COUNT)
        return 0;
    // Walks the ports named before; find would build a port for each number asked about.
    for (int port = 0; port < PELKO_PLAYER_PORT_COUNT; ++port)
        if (Port* p = table().existing(family, port))
            p->setSound(false);
    return 1;
}

PELKO_PLAYER_API int PelkoPlayer_IsSoundOn(int family, int port)
{
    Port* p = table().find(family, port);
    return p ? p->soundOn() : -1;
}

PELKO_PLAYER_API int PelkoPlayer_SetColor(int family, int port, int region, int brightness, int contrast,
                                          int saturation, int hue)
{
    return withPort(family, port,
                    [&](Port& p) { return p.setColor(region, brightness, contrast, saturation, hue); });
}

PELKO_PLAYER_API int PelkoPlayer_GetColor(int family, int port, int region, int* brightness, int* contrast,
                                          int* saturation, int* hue)
{
    return withPort(family, port,
                    [&](Port& p) { return p.getColor(region, brightness, contrast, saturation, hue); });
}

// Takes the newest decoded picture, also while paused, and writes the file in the calling thread.
PELKO_PLAYER_API int PelkoPlayer_CaptureBmp(int family, int port, const char* path)
{
    return withPort(family, port, [&](Port& p) { return p.captureBmp(path); });
}

// Records the bytes as they are handed to PelkoPlayer_InputData, so it needs an open stream.
PELKO_PLAYER_API int PelkoPlayer_StartRecord(int family, int port, const char* path)
{
    return withPort(family, port, [&](Port& p) { return p.startRecord(path); });
}

PELKO_PLAYER_API int PelkoPlayer_StopRecord(int family, int port)
{
    return withPort(family, port, [](Port& p) { return p.stopRecord(); });
}

PELKO_PLAYER_API int PelkoPlayer_SetOption(int family, int port, int option, int32_t value)
{
    return withPort(family, port, [&](Port& p) { return p.setOption(option, value); });
}

PELKO_PLAYER_API int PelkoPlayer_GetOption(int family, int port, int option, int32_t* value)
{
    return withPort(family, port, [&](Port& p) { return p.getOption(option, value); });
}

// Checks the range itself, so a bad number gives -1 without writing the family's error. Behind the
// check find returns a port, made now if need be, which is why the result is used without a null
// test.
PELKO_PLAYER_API int PelkoPlayer_GetSource(int family, int port)
{
    if (family < 0 || family >= PELKO_PLAYER_FAMILY_COUNT || port < 0 || port >= PELKO_PLAYER_PORT_COUNT)
        return -1;
    return table().find(family, port)->source();
}

// For a port number out of range find notes its own error for the family and the given one is
// dropped.
PELKO_PLAYER_API void PelkoPlayer_SetLastError(int family, int port, int error)
{
    if (Port* p = table().find(family, port))
        p->setLastError(error);
}

// Reading does not clear the error. After a call with a port number out of range, asking with such
// a number of the same family gives PELKO_PLAYER_ERR_PORT.
PELKO_PLAYER_API int PelkoPlayer_GetLastError(int family, int port)
{
    if (family < 0 || family >= PELKO_PLAYER_FAMILY_COUNT)
        return PELKO_PLAYER_ERR_PARAM;
    if (port < 0 || port >= PELKO_PLAYER_PORT_COUNT)
        return table().familyError(family);
    return table().find(family, port)->lastError();
}

PELKO_PLAYER_API int PelkoPlayer_GetView(int family, int port, PelkoPlayerView* view)
{
    return withPort(family, port, [&](Port& p) { return p.view(view); });
}

PELKO_PLAYER_API int PelkoPlayer_GetDiagnostics(int family, int port, PelkoPlayerDiagnostics* diagnostics)
{
    return withPort(family, port, [&](Port& p) { return p.diagnostics(diagnostics); });
}

PELKO_PLAYER_API int PelkoPlayer_GetEngineCounters(PelkoPlayerEngineCounters* counters)
{
    if (!counters)
        return 0;
    // The counters are loaded one after another while the workers go on, so they lie close in time
    // but are no single snapshot.
    const EngineCounters& c = EngineCounters::instance();
    *counters = PelkoPlayerEngineCounters{};
    counters->turnsOnWorkers = c.turnsOnWorkers.load();
    counters->turnsInline = c.turnsInline.load();
    counters->picturesPut = c.picturesPut.load();
    counters->flushes = c.flushes.load();
    counters->repliesWaited = c.repliesWaited.load();
    counters->fences = c.fences.load();
    counters->flusherWakes = c.flusherWakes.load();
    counters->pendingTurns = DecodePool::instance().pendingTurns();
    // Without a display connection existing() gives null, and the count of unflushed pictures is
    // then 0.
    XDisplay* display = XDisplay::existing();
    counters->unflushedPictures = display ? display->unflushedPictures() : 0;
    return 1;
}

// Once there is a picture, width and height are written before the buffer is checked, so a call
// with a null buffer can ask for the size; that call still returns 0.
PELKO_PLAYER_API int PelkoPlayer_CopyLastFrameRgb(int family, int port, uint8_t* buffer, size_t size,
                                                  int32_t* width, int32_t* height)
{
    return withPort(family, port, [&](Port& p) { return p.copyLastFrameRgb(buffer, size, width, height); });
}

PELKO_PLAYER_API int PelkoPlayer_DisplayAvailable(void)
{
    return pelko::player::XDisplay::instance() ? 1 : 0;
}

// The outputs may be null one by one, and the figures are read in one call so that they belong
// together.
PELKO_PLAYER_API int PelkoPlayer_GetHeapTrims(uint64_t* count, int64_t* lastMicroseconds,
                                              int64_t* longestMicroseconds)
{
    const pelko::player::DecodePool::TrimFigures figures =
        pelko::player::DecodePool::instance().trimFigures();
    if (count)
        *count = figures.count;
    if (lastMicroseconds)
        *lastMicroseconds = figures.lastUs;
    if (longestMicroseconds)
        *longestMicroseconds = figures.longestUs;
    return 1;
}
