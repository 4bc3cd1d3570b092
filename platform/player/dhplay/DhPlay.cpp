// dhplay over the player engine: the dhplay family of engine ports.
#include "DhPlay.h"

#include "PelkoPlayer.h"
#include "platform/player/engine/FaceHooks.h"

#include <cstring>
#include <ctime>

namespace {

namespace face = pelkoplayer::face;

// Exports the dhplay C interface as a thin layer over the player engine. A call normally goes
// straight to one PelkoPlayer function together with kFamily, so port state such as options,
// volume and streams is kept by the engine. The one piece of state held here is g_fileEnd, which
// lets two file-end hooks share a port. Arguments that dhplay restricts further, such as the
// stream mode, the buffer number and the query, are checked first and refused through failWith.
// DhPlay_QueryInfo is the exception that builds its own answer, turning the engine's frame time
// into local calendar fields.
constexpr int kFamily = PELKO_PLAYER_FAMILY_DHPLAY;
constexpr int kOptionPlayer = 1;

// Two file-end hooks per port over the engine's one.
face::PortHooks<DhPlayFileEndCallback, DHPLAY_MAX_PORT> g_fileEnd;

// The refusals in this file return this result directly, so it has to be the 0 that the header
// promises for failure.
int32_t failWith(int32_t port, int error)
{
    return face::failWith(kFamily, port, error);
}

} // namespace

DHPLAY_API int32_t DhPlay_OpenFile(int32_t port, const char* path)
{
    return PelkoPlayer_OpenFile(kFamily, port, path);
}

DHPLAY_API int32_t DhPlay_CloseFile(int32_t port)
{
    return PelkoPlayer_CloseFile(kFamily, port);
}

DHPLAY_API int32_t DhPlay_Play(int32_t port, DHPLAY_HWND window)
{
    return PelkoPlayer_Play(kFamily, port, window);
}

DHPLAY_API int32_t DhPlay_Stop(int32_t port)
{
    return PelkoPlayer_Stop(kFamily, port);
}

// Any nonzero pause is folded to 1 before it reaches the engine, so a caller passing 5 gets the
// same as one passing 1.
DHPLAY_API int32_t DhPlay_Pause(int32_t port, uint32_t pause)
{
    return PelkoPlayer_Pause(kFamily, port, pause ? 1 : 0);
}

DHPLAY_API int32_t DhPlay_Fast(int32_t port)
{
    return PelkoPlayer_Fast(kFamily, port);
}

DHPLAY_API int32_t DhPlay_Slow(int32_t port)
{
    return PelkoPlayer_Slow(kFamily, port);
}

DHPLAY_API int32_t DhPlay_NextFrame(int32_t port)
{
    return PelkoPlayer_NextFrame(kFamily, port);
}

DHPLAY_API int32_t DhPlay_SetPlayPos(int32_t port, float position)
{
    return PelkoPlayer_SetPosition(kFamily, port, position);
}

DHPLAY_API float DhPlay_GetPlayPos(int32_t port)
{
    return PelkoPlayer_GetPosition(kFamily, port);
}

DHPLAY_API int32_t DhPlay_SetVolume(int32_t port, uint32_t volume)
{
    return PelkoPlayer_SetVolume(kFamily, port, volume);
}

DHPLAY_API int32_t DhPlay_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize,
                                     uint32_t bufferSize)
{
    return PelkoPlayer_OpenStream(kFamily, port, header, headerSize, bufferSize);
}

DHPLAY_API int32_t DhPlay_InputData(int32_t port, const uint8_t* data, uint32_t size)
{
    return PelkoPlayer_InputData(kFamily, port, data, size);
}

DHPLAY_API int32_t DhPlay_CloseStream(int32_t port)
{
    return PelkoPlayer_CloseStream(kFamily, port);
}

DHPLAY_API int32_t DhPlay_SetStreamOpenMode(int32_t port, uint32_t mode)
{
    if (mode != DHPLAY_STREAM_REALTIME && mode != DHPLAY_STREAM_FILE)
        return failWith(port, PELKO_PLAYER_ERR_PARAM);
    // The mode is translated by name, so the header's numbers need not equal the engine's. After
    // the check above, the second branch can only mean DHPLAY_STREAM_REALTIME.
    return PelkoPlayer_SetStreamMode(
        kFamily, port, mode == DHPLAY_STREAM_FILE ? PELKO_PLAYER_STREAM_FILE : PELKO_PLAYER_STREAM_REALTIME);
}

DHPLAY_API int32_t DhPlay_RefreshPlay(int32_t port)
{
    return PelkoPlayer_Refresh(kFamily, port);
}

DHPLAY_API int32_t DhPlay_GetPictureSize(int32_t port, int32_t* width, int32_t* height)
{
    return PelkoPlayer_GetPictureSize(kFamily, port, width, height);
}

DHPLAY_API int32_t DhPlay_PlaySound(int32_t port)
{
    return PelkoPlayer_PlaySound(kFamily, port);
}

DHPLAY_API int32_t DhPlay_StopSound(int32_t port)
{
    return PelkoPlayer_StopSound(kFamily, port);
}

DHPLAY_API uint32_t DhPlay_GetVolume(int32_t port)
{
    return face::volumeOf(kFamily, port);
}

DHPLAY_API int32_t DhPlay_GetPlayerOption(int32_t port)
{
    // The engine's result decides whether value is used, so a stored 0 and a failed read look the
    // same to the caller.
    int32_t value = 0;
    return PelkoPlayer_GetOption(kFamily, port, kOptionPlayer, &value) ? value : 0;
}

DHPLAY_API int32_t DhPlay_PrepareSeek(int32_t port)
{
    return face::dropStreamBuffer(kFamily, port);
}

DHPLAY_API int32_t DhPlay_PrevFrame(int32_t port)
{
    return PelkoPlayer_PrevFrame(kFamily, port);
}

DHPLAY_API int32_t DhPlay_ResetBuffer(int32_t port, uint32_t buffer)
{
    // Only 1 and 3 pass; 2, for example, is refused. Both accepted buffers lead to the same drop,
    // the one DhPlay_PrepareSeek uses too.
    if (buffer != DHPLAY_BUF_VIDEO_SOURCE && buffer != DHPLAY_BUF_VIDEO_RENDER)
        return failWith(port, PELKO_PLAYER_ERR_PARAM);
    return face::dropStreamBuffer(kFamily, port);
}

DHPLAY_API int32_t DhPlay_SetPlayerOption(int32_t port, int32_t value)
{
    return PelkoPlayer_SetOption(kFamily, port, kOptionPlayer, value);
}

DHPLAY_API int32_t DhPlay_SetColor(int32_t port, uint32_t region, int32_t brightness, int32_t contrast,
                                   int32_t saturation, int32_t hue)
{
    return PelkoPlayer_SetColor(kFamily, port, face::colorRegion(region), brightness, contrast, saturation,
                                hue);
}

DHPLAY_API int32_t DhPlay_GetColor(int32_t port, uint32_t region, int32_t* brightness, int32_t* contrast,
                                   int32_t* saturation, int32_t* hue)
{
    return PelkoPlayer_GetColor(kFamily, port, face::colorRegion(region), brightness, contrast, saturation,
                                hue);
}

DHPLAY_API int32_t DhPlay_CatchPic(int32_t port, const char* path)
{
    return PelkoPlayer_CaptureBmp(kFamily, port, path);
}

// The false picks the first of the port's two slots in g_fileEnd; DhPlay_SetFileEndNotify passes
// true for the second. The two must keep different values, or one hook would replace the other.
DHPLAY_API int32_t DhPlay_SetFileEndCallBack(int32_t port, DhPlayFileEndCallback callback, void* user)
{
    return face::setFileEndHook(kFamily, g_fileEnd, port, false, callback, user);
}

// The third argument is unnamed and dropped, so its value does not change how the recording is
// made.
DHPLAY_API int32_t DhPlay_StartDataRecord(int32_t port, const char* path, int32_t)
{
    return PelkoPlayer_StartRecord(kFamily, port, path);
}

DHPLAY_API int32_t DhPlay_StopDataRecord(int32_t port)
{
    return PelkoPlayer_StopRecord(kFamily, port);
}

// The buffer is written only in the last step, so it stays untouched on every failure path.
DHPLAY_API int32_t DhPlay_QueryInfo(int32_t port, int32_t query, char* buffer, int32_t size, int32_t* written)
{
    if (query != DHPLAY_QUERY_FRAME_TIME)
        return failWith(port, PELKO_PLAYER_ERR_NOT_SUPPORTED);
    constexpr int32_t kBytes = 6 * int32_t(sizeof(int32_t));
    // Set before the buffer check, so a call with a null buffer still learns the size, 6 * 4 = 24
    // bytes, although it returns failure. An unsupported query returns earlier and leaves *written
    // alone.
    if (written)
        *written = kBytes;
    if (!buffer || size < kBytes)
        return failWith(port, PELKO_PLAYER_ERR_PARAM);
    int64_t seconds = 0;
    int hasClock = 0;
    if (!PelkoPlayer_GetFrameTime(kFamily, port, &seconds, &hasClock))
        return 0;
    // Without a clock the seconds mean nothing, and converting them would show a made-up date.
    if (!hasClock)
        return failWith(port, PELKO_PLAYER_ERR_NO_PICTURE);
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    // localtime_r fills the caller's own struct, so ports queried from several threads do not
    // share a result. It returns null when the year does not fit.
    if (!localtime_r(&t, &tm))
        return failWith(port, PELKO_PLAYER_ERR_PARAM);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become year 2024, month 1.
    const int32_t fields[6] = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                               tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    // Copied as bytes because a char buffer need not be aligned for int32_t. The fields keep the
    // machine's byte order.
    std::memcpy(buffer, fields, sizeof fields);
    return 1;
}

DHPLAY_API int32_t DhPlay_SetPlayCallBack(int32_t port, DhPlayPlayCallback callback, void* user)
{
    return PelkoPlayer_SetPositionCallback(kFamily, port, callback, user);
}

DHPLAY_API int32_t DhPlay_SetFileEndNotify(int32_t port, DhPlayFileEndCallback callback, void* user)
{
    return face::setFileEndHook(kFamily, g_fileEnd, port, true, callback, user);
}
