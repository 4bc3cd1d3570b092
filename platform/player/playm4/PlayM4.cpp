// PlayM4 over the player engine: the PlayM4 family of engine ports.
#include "PlayM4.h"

#include "PelkoPlayer.h"
#include "platform/player/engine/FaceHooks.h"

namespace {
// Each function below passes this along with the port, so the engine is told the family as well as
// the number.
constexpr int kFamily = PELKO_PLAYER_FAMILY_PLAYM4;
constexpr uint8_t kHeaderMagic[4] = {0x34, 0x48, 0x4B, 0x48};
} // namespace

PLAYM4_API int32_t PlayM4_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize,
                                     uint32_t bufferSize)
{
    // Only the stream header this player knows; anything else is not its stream.
    if (headerSize != 0) {
        // The size is compared before any byte is read, so a shorter buffer is refused without
        // being indexed. With headerSize 0 none of this runs and the engine gets the pointer as it
        // came.
        if (!header || headerSize != PLAYM4_STREAM_HEADER_SIZE || header[0] != kHeaderMagic[0] ||
            header[1] != kHeaderMagic[1] || header[2] != kHeaderMagic[2] || header[3] != kHeaderMagic[3]) {
            return pelkoplayer::face::failWith(kFamily, port, PELKO_PLAYER_ERR_PARAM);
        }
    }
    return PelkoPlayer_OpenStream(kFamily, port, header, headerSize, bufferSize);
}

PLAYM4_API int32_t PlayM4_SetStreamOpenMode(int32_t port, uint32_t mode)
{
    // Must come before the mapping below, which turns whatever is not PLAYM4_STREAM_FILE into
    // realtime: a mode of 2 would otherwise pass as realtime instead of failing.
    if (mode != PLAYM4_STREAM_REALTIME && mode != PLAYM4_STREAM_FILE)
        return pelkoplayer::face::failWith(kFamily, port, PELKO_PLAYER_ERR_PARAM);
    // Mapped by name, so the 0 and 1 of this interface need not match the engine's own numbers.
    return PelkoPlayer_SetStreamMode(
        kFamily, port, mode == PLAYM4_STREAM_FILE ? PELKO_PLAYER_STREAM_FILE : PELKO_PLAYER_STREAM_REALTIME);
}

PLAYM4_API int32_t PlayM4_InputData(int32_t port, const uint8_t* data, uint32_t size)
{
    return PelkoPlayer_InputData(kFamily, port, data, size);
}

PLAYM4_API int32_t PlayM4_CloseStream(int32_t port)
{
    return PelkoPlayer_CloseStream(kFamily, port);
}

PLAYM4_API int32_t PlayM4_OpenFile(int32_t port, const char* path)
{
    return PelkoPlayer_OpenFile(kFamily, port, path);
}

PLAYM4_API int32_t PlayM4_CloseFile(int32_t port)
{
    return PelkoPlayer_CloseFile(kFamily, port);
}

PLAYM4_API int32_t PlayM4_Play(int32_t port, PLAYM4_HWND window)
{
    // A zero handle is passed on unchanged.
    return PelkoPlayer_Play(kFamily, port, window);
}

PLAYM4_API int32_t PlayM4_Stop(int32_t port)
{
    return PelkoPlayer_Stop(kFamily, port);
}

PLAYM4_API int32_t PlayM4_CapturePicture(int32_t port, const char* path)
{
    return PelkoPlayer_CaptureBmp(kFamily, port, path);
}
