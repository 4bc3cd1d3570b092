// Dunmo over the player engine: the Dunmo family of engine ports, one call each.
#include "Dunmo.h"

#include "PelkoPlayer.h"
#include "platform/player/engine/FaceHooks.h"

#include <cstring>
#include <vector>

namespace {

namespace face = pelkoplayer::face;

// Exports the Dunmo C interface over the player engine, sending port calls on under kFamily and
// refusing unsupported arguments through failWith. Decoded pictures take a longer path:
// setDecodeHook stores a consumer in g_hooks and switches the engine's decode callback, then
// onDecoded packs each picture and hands it to the port's hooks. File ends are shared in the same
// way through g_fileEnd. These two tables are the state kept here between calls, apart from a
// per-thread packing buffer. Audio capture and file conversion stand apart, since they belong to
// no port.
constexpr int kFamily = PELKO_PLAYER_FAMILY_DUNMO;

// Option slots of the engine port that Dunmo keeps for its callers.
constexpr int kOptionSet = 0;        // Dunmo_SetOption
constexpr int kOptionPlayer = 1;     // Dunmo_SetPlayerOption / Dunmo_GetPlayerOption
constexpr int kOptionStreamFlag = 2; // Dunmo_SetStreamFlag
constexpr int kOptionPlayMode = 3;   // Dunmo_SetPlayMode
constexpr int kOptionFrameKind = 4;  // last frame kind of Dunmo_InputDataEx

// Dunmo gives decoded pictures as one packed I420 block; two callbacks may want them.
face::PortHooks<DunmoDecodeCallback, DUNMO_MAX_PORT> g_hooks;

// The unnamed last argument is not needed: each consumer's user pointer is kept in g_hooks beside
// its callback.
void onDecoded(int32_t port, const PelkoPlayerFrame* frame, void*)
{
    // This is a local copy, so the test below and the call at the end use the same callbacks even
    // if a setter changes the table meanwhile.
    const face::HookPair<DunmoDecodeCallback> hooks = g_hooks.at(port);
    if (!hooks.any())
        return;
    const int w = frame->width, h = frame->height;
    // Chroma sizes round up so that an odd last column or row keeps its colour: a 5 x 3 picture
    // has 3 x 2 chroma planes.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    // One buffer per thread needs no lock between ports and keeps its memory from picture to
    // picture. The next picture packed on the same thread overwrites it, so a consumer must copy
    // whatever it wants to keep.
    thread_local std::vector<uint8_t> packed;
    // For a 5 x 3 picture this is 15 + 2 * 3 * 2 = 27 bytes. The factors are widened first so that
    // the product is not computed in int.
    packed.resize(size_t(w) * size_t(h) + 2 * size_t(cw) * size_t(ch));
    uint8_t* out = packed.data();
    const int widths[3] = {w, cw, cw};
    const int heights[3] = {h, ch, ch};
    for (int p = 0; p < 3; ++p) {
        // Rows are copied one at a time because a stride may be wider than the visible row. With
        // width 5 and stride 8, row 2 starts at byte 16 of the plane but at byte 10 of the packed
        // one.
        for (int row = 0; row < heights[p]; ++row) {
            std::memcpy(out, frame->planes[p] + ptrdiff_t(row) * frame->strides[p], size_t(widths[p]));
            out += widths[p];
        }
    }
    // Value initialisation leaves reserved at 0. The struct lives on this stack frame, so
    // consumers may not keep the pointer after they return.
    DunmoFrameInfo info{};
    info.width = w;
    info.height = h;
    info.type = DUNMO_FRAME_I420;
    info.frameNumber = frame->frameNumber;
    info.frameTime = frame->frameTime;
    hooks.call(port, packed.data(), int32_t(packed.size()), &info);
}

// Shared by both decode setters; second picks the slot. The table is changed before the engine is
// told, so onDecoded already finds the new consumer when its first picture arrives.
int32_t setDecodeHook(int32_t port, bool second, DunmoDecodeCallback callback, void* user)
{
    // This has to come before g_hooks.set, which would otherwise be given a port outside the
    // table.
    if (!g_hooks.inRange(port))
        return PelkoPlayer_SetDecodeCallback(kFamily, port, nullptr,
                                             nullptr); // a bad port: the engine says so
    // The flag has to speak for both slots: clearing one hook while the other is still set must
    // leave onDecoded installed.
    const bool any = g_hooks.set(port, second, callback, user);
    // Only a port with a consumer pays for packing its pictures.
    return PelkoPlayer_SetDecodeCallback(kFamily, port, any ? onDecoded : nullptr, nullptr);
}

// Two file-end hooks per port over the engine's one.
face::PortHooks<DunmoFileEndCallback, DUNMO_MAX_PORT> g_fileEnd;

int32_t failWith(int32_t port, int error)
{
    return face::failWith(kFamily, port, error);
}

} // namespace

DUNMO_API int32_t Dunmo_OpenFile(int32_t port, const char* path)
{
    return PelkoPlayer_OpenFile(kFamily, port, path);
}

DUNMO_API int32_t Dunmo_CloseFile(int32_t port)
{
    return PelkoPlayer_CloseFile(kFamily, port);
}

DUNMO_API int32_t Dunmo_SetFileEndCallBack(int32_t port, DunmoFileEndCallback callback, void* user)
{
    return face::setFileEndHook(kFamily, g_fileEnd, port, false, callback, user);
}

DUNMO_API int32_t Dunmo_SetFileEndNotify(int32_t port, DunmoFileEndCallback callback, void* user)
{
    return face::setFileEndHook(kFamily, g_fileEnd, port, true, callback, user);
}

DUNMO_API int32_t Dunmo_SetPlayCallBack(int32_t port, DunmoPlayCallback callback, void* user)
{
    return PelkoPlayer_SetPositionCallback(kFamily, port, callback, user);
}

DUNMO_API int32_t Dunmo_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize,
                                   uint32_t bufferSize)
{
    return PelkoPlayer_OpenStream(kFamily, port, header, headerSize, bufferSize);
}

DUNMO_API int32_t Dunmo_InputData(int32_t port, const uint8_t* data, uint32_t size)
{
    return PelkoPlayer_InputData(kFamily, port, data, size);
}

DUNMO_API int32_t Dunmo_CloseStream(int32_t port)
{
    return PelkoPlayer_CloseStream(kFamily, port);
}

DUNMO_API int32_t Dunmo_InputDataEx(int32_t port, const uint8_t* data, int32_t length, int32_t frameKind)
{
    // A negative length would turn into a huge size in the unsigned cast below; -1 would become
    // 4294967295. A length of 0 is passed on.
    if (length < 0)
        return failWith(port, PELKO_PLAYER_ERR_PARAM);
    // The kind is stored before the data goes in, and the return value reports the input call
    // alone.
    PelkoPlayer_SetOption(kFamily, port, kOptionFrameKind, frameKind);
    return PelkoPlayer_InputData(kFamily, port, data, uint32_t(length));
}

DUNMO_API int32_t Dunmo_SetStreamOpenMode(int32_t port, uint32_t mode)
{
    // An unknown mode is sent on as -1, which leaves the refusal to the engine;
    // DhPlay_SetStreamOpenMode refuses it by itself.
    return PelkoPlayer_SetStreamMode(kFamily, port,
                                     mode == DUNMO_STREAM_FILE       ? PELKO_PLAYER_STREAM_FILE
                                     : mode == DUNMO_STREAM_REALTIME ? PELKO_PLAYER_STREAM_REALTIME
                                                                     : -1);
}

DUNMO_API int32_t Dunmo_SetStreamFlag(int32_t port, int32_t flag)
{
    return PelkoPlayer_SetOption(kFamily, port, kOptionStreamFlag, flag);
}

DUNMO_API int32_t Dunmo_Play(int32_t port, DUNMO_HWND window)
{
    return PelkoPlayer_Play(kFamily, port, window);
}

DUNMO_API int32_t Dunmo_Stop(int32_t port)
{
    return PelkoPlayer_Stop(kFamily, port);
}

DUNMO_API int32_t Dunmo_Pause(int32_t port, uint32_t pause)
{
    return PelkoPlayer_Pause(kFamily, port, pause ? 1 : 0);
}

DUNMO_API int32_t Dunmo_Fast(int32_t port)
{
    return PelkoPlayer_Fast(kFamily, port);
}

DUNMO_API int32_t Dunmo_Slow(int32_t port)
{
    return PelkoPlayer_Slow(kFamily, port);
}

DUNMO_API int32_t Dunmo_NextFrame(int32_t port)
{
    return PelkoPlayer_NextFrame(kFamily, port);
}

DUNMO_API int32_t Dunmo_PrevFrame(int32_t port)
{
    return PelkoPlayer_PrevFrame(kFamily, port);
}

DUNMO_API int32_t Dunmo_SetPlayPos(int32_t port, float position)
{
    return PelkoPlayer_SetPosition(kFamily, port, position);
}

DUNMO_API float Dunmo_GetPlayPos(int32_t port)
{
    return PelkoPlayer_GetPosition(kFamily, port);
}

DUNMO_API int32_t Dunmo_SetPlayMode(int32_t port, int32_t mode)
{
    return PelkoPlayer_SetOption(kFamily, port, kOptionPlayMode, mode);
}

DUNMO_API int32_t Dunmo_RefreshPlay(int32_t port)
{
    return PelkoPlayer_Refresh(kFamily, port);
}

DUNMO_API int32_t Dunmo_GetPictureSize(int32_t port, int32_t* width, int32_t* height)
{
    return PelkoPlayer_GetPictureSize(kFamily, port, width, height);
}

DUNMO_API int32_t Dunmo_GetPlayerOption(int32_t port)
{
    // A stored 0 cannot be told from a failed read by the value alone.
    int32_t value = 0;
    return PelkoPlayer_GetOption(kFamily, port, kOptionPlayer, &value) ? value : 0;
}

DUNMO_API int32_t Dunmo_PrepareSeek(int32_t port)
{
    // A seek makes everything buffered stale: the data after it starts at a key frame.
    return face::dropStreamBuffer(kFamily, port);
}

DUNMO_API int32_t Dunmo_SetOption(int32_t port, int32_t value)
{
    return PelkoPlayer_SetOption(kFamily, port, kOptionSet, value);
}

DUNMO_API int32_t Dunmo_SetDisplayRegion(int32_t port, uint32_t region, const DunmoRect* rect,
                                         DUNMO_HWND window, int32_t enable)
{
    // Showing a region in another window is not offered; the port's own window only.
    if (window != 0)
        return failWith(port, PELKO_PLAYER_ERR_NOT_SUPPORTED);
    // The region is unsigned, so one comparison covers both ends: a caller's -1 arrives as
    // 4294967295 and is refused. It also keeps the cast to int below from changing the value.
    if (region >= PELKO_PLAYER_COLOR_REGIONS)
        return failWith(port, PELKO_PLAYER_ERR_PARAM);
    PelkoPlayerRect r{};
    if (rect) {
        r.left = rect->left;
        r.top = rect->top;
        r.right = rect->right;
        r.bottom = rect->bottom;
    }
    // A null rect must stay null, because it asks for the whole picture while the zeroed r would
    // describe an empty rectangle. Coordinates are passed unscaled together with their space, so a
    // left of 4096 out of 8192 means the middle of a picture of any width.
    return PelkoPlayer_SetDisplayRegionInSpace(kFamily, port, int(region), rect ? &r : nullptr,
                                               DUNMO_REGION_SPACE, enable);
}

DUNMO_API int32_t Dunmo_ResetBuffer(int32_t port, uint32_t buffer)
{
    // The number only decides whether the call is accepted; source and render both drop the same
    // stream buffer.
    if (buffer != DUNMO_BUF_VIDEO_SOURCE && buffer != DUNMO_BUF_VIDEO_RENDER)
        return failWith(port, PELKO_PLAYER_ERR_PARAM);
    return face::dropStreamBuffer(kFamily, port);
}

DUNMO_API int32_t Dunmo_SetPlayerOption(int32_t port, int32_t value)
{
    return PelkoPlayer_SetOption(kFamily, port, kOptionPlayer, value);
}

DUNMO_API uint32_t Dunmo_GetPlayedTime(int32_t port)
{
    // Seconds since 1970 fit in 32 unsigned bits until the year 2106.
    return uint32_t(PelkoPlayer_GetPlayedTime(kFamily, port));
}

DUNMO_API int32_t Dunmo_SetRenderOption(int32_t port, int32_t option, const int32_t* value)
{
    // The null test stands before *value is read below. Any nonzero value turns drawing on.
    if (option != DUNMO_RENDER_ENABLE || !value)
        return failWith(port, PELKO_PLAYER_ERR_PARAM);
    return PelkoPlayer_SetRender(kFamily, port, *value != 0);
}

DUNMO_API int32_t Dunmo_SetDecodeCallBack(int32_t port, DunmoDecodeCallback callback, void* user)
{
    return setDecodeHook(port, false, callback, user);
}

DUNMO_API int32_t Dunmo_SetDecodeCallBackEx(int32_t port, DunmoDecodeCallback callback, void* user)
{
    return setDecodeHook(port, true, callback, user);
}

// The uint16_t parameter already limits the volume to 0..0xffff, so no range check is needed.
DUNMO_API int32_t Dunmo_SetVolume(int32_t port, uint16_t volume)
{
    return PelkoPlayer_SetVolume(kFamily, port, volume);
}

DUNMO_API int32_t Dunmo_StopAllSound(void)
{
    return PelkoPlayer_StopAllSound(kFamily);
}

DUNMO_API int32_t Dunmo_PlaySound(int32_t port)
{
    return PelkoPlayer_PlaySound(kFamily, port);
}

DUNMO_API int32_t Dunmo_StopSound(int32_t port)
{
    return PelkoPlayer_StopSound(kFamily, port);
}

DUNMO_API uint32_t Dunmo_GetVolume(int32_t port)
{
    return face::volumeOf(kFamily, port);
}

DUNMO_API int32_t Dunmo_SetColor(int32_t port, uint32_t region, int32_t brightness, int32_t contrast,
                                 int32_t saturation, int32_t hue)
{
    return PelkoPlayer_SetColor(kFamily, port, face::colorRegion(region), brightness, contrast, saturation,
                                hue);
}

DUNMO_API int32_t Dunmo_GetColor(int32_t port, uint32_t region, int32_t* brightness, int32_t* contrast,
                                 int32_t* saturation, int32_t* hue)
{
    return PelkoPlayer_GetColor(kFamily, port, face::colorRegion(region), brightness, contrast, saturation,
                                hue);
}

DUNMO_API int32_t Dunmo_CapturePicture(int32_t port, const char* path, int32_t format)
{
    if (format != DUNMO_CAPTURE_BMP)
        return failWith(port, PELKO_PLAYER_ERR_NOT_SUPPORTED);
    return PelkoPlayer_CaptureBmp(kFamily, port, path);
}

// The third argument is unnamed and has no effect on the recording.
DUNMO_API int32_t Dunmo_StartRecord(int32_t port, const char* path, int32_t)
{
    return PelkoPlayer_StartRecord(kFamily, port, path);
}

DUNMO_API int32_t Dunmo_StopRecord(int32_t port)
{
    return PelkoPlayer_StopRecord(kFamily, port);
}

// The callback is passed on without a wrapper, so its type must stay identical to the engine's. No
// handle is returned, and Dunmo_CloseAudioCapture names none.
DUNMO_API int32_t Dunmo_OpenAudioCapture(DunmoAudioCaptureCallback callback, int32_t bits, int32_t sampleRate,
                                         int32_t blockBytes, void* user)
{
    return PelkoPlayer_StartAudioCapture(callback, bits, sampleRate, blockBytes, user);
}

DUNMO_API int32_t Dunmo_CloseAudioCapture(void)
{
    return PelkoPlayer_StopAudioCapture();
}

DUNMO_API int32_t Dunmo_ConvertFile(const char* source, const char* target, int32_t kind,
                                    DunmoProgressCallback progress, void* user)
{
    // Returns a plain 0 because there is no port on which failWith could record a reason.
    if (kind != DUNMO_CONVERT_H264_TO_AVI)
        return 0;
    return PelkoPlayer_ConvertToAvi(source, target, progress, user);
}

// Codes go out by number without translation, so the DUNMO_ERR values in the header must stay
// equal to the engine's.
DUNMO_API uint32_t Dunmo_GetLastError(int32_t port)
{
    return uint32_t(PelkoPlayer_GetLastError(kFamily, port));
}
