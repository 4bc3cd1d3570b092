// dhplay: Dahua's player library, as the decode channels call it. Ports 0..511 of its own. The
// import ordinal of each function is given in its comment. Functions returning int32_t return
// 1 for success and 0 for failure unless their comment says otherwise.
#ifndef DHPLAY_H
#define DHPLAY_H

#include <stdint.h>

#ifdef __cplusplus
#define DHPLAY_API extern "C" __attribute__((visibility("default")))
#else
#define DHPLAY_API __attribute__((visibility("default")))
#endif

#define DHPLAY_MAX_PORT 512

typedef uintptr_t DHPLAY_HWND; // native window handle: an X11 window id

// Stream open modes (DhPlay_SetStreamOpenMode).
#define DHPLAY_STREAM_REALTIME 0
#define DHPLAY_STREAM_FILE 1

// Buffers of DhPlay_ResetBuffer.
#define DHPLAY_BUF_VIDEO_SOURCE 1
#define DHPLAY_BUF_VIDEO_RENDER 3

// Queries of DhPlay_QueryInfo.
#define DHPLAY_QUERY_FRAME_TIME 1 // six int32_t: year, month (1-12), day, hour, minute, second

// Called on the port's own thread when a file has played to its end.
typedef void (*DhPlayFileEndCallback)(int32_t port, void* user);
// Called on the port's own thread for every picture shown: position 0..1 of a file (0 for a
// stream), the picture's number and its stream clock (seconds since 1970, 0 when none).
typedef void (*DhPlayPlayCallback)(int32_t port, float position, int64_t frameNumber, int64_t frameTime,
                                   void* user);

DHPLAY_API int32_t DhPlay_OpenFile(int32_t port, const char* path); // 3
DHPLAY_API int32_t DhPlay_CloseFile(int32_t port);                  // 4
DHPLAY_API int32_t DhPlay_Play(int32_t port, DHPLAY_HWND window);   // 5
DHPLAY_API int32_t DhPlay_Stop(int32_t port);                       // 6
DHPLAY_API int32_t DhPlay_Pause(int32_t port, uint32_t pause);      // 7
DHPLAY_API int32_t DhPlay_Fast(int32_t port);                       // 8
DHPLAY_API int32_t DhPlay_Slow(int32_t port);                       // 9
DHPLAY_API int32_t DhPlay_NextFrame(int32_t port);                  // 10
DHPLAY_API int32_t DhPlay_SetPlayPos(int32_t port, float position); // 11
DHPLAY_API float DhPlay_GetPlayPos(int32_t port); // 0..1 of a file, 0 for a stream, -1 error 12
DHPLAY_API int32_t DhPlay_SetVolume(int32_t port, uint32_t volume); // 0..0xffff         14
DHPLAY_API int32_t DhPlay_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize,
                                     uint32_t bufferSize);                             // 17
DHPLAY_API int32_t DhPlay_InputData(int32_t port, const uint8_t* data, uint32_t size); // 18
DHPLAY_API int32_t DhPlay_CloseStream(int32_t port);                                   // 19
// Allowed before DhPlay_OpenStream: the mode of the stream opened next.
DHPLAY_API int32_t DhPlay_SetStreamOpenMode(int32_t port, uint32_t mode);                // 34
DHPLAY_API int32_t DhPlay_RefreshPlay(int32_t port);                                     // 38
DHPLAY_API int32_t DhPlay_GetPictureSize(int32_t port, int32_t* width, int32_t* height); // 40
DHPLAY_API int32_t DhPlay_PlaySound(int32_t port);                                       // 42
DHPLAY_API int32_t DhPlay_StopSound(int32_t port);                                       // 43
DHPLAY_API uint32_t DhPlay_GetVolume(int32_t port);                                      // 47
DHPLAY_API int32_t DhPlay_GetPlayerOption(int32_t port);                // the value, 0 on error        49
DHPLAY_API int32_t DhPlay_PrepareSeek(int32_t port);                    // 50
DHPLAY_API int32_t DhPlay_PrevFrame(int32_t port);                      // 55
DHPLAY_API int32_t DhPlay_ResetBuffer(int32_t port, uint32_t buffer);   // 82
DHPLAY_API int32_t DhPlay_SetPlayerOption(int32_t port, int32_t value); // 83
// Brightness, contrast, saturation, hue; 0..128, 64 neutral.
DHPLAY_API int32_t DhPlay_SetColor(int32_t port, uint32_t region, int32_t brightness, int32_t contrast,
                                   int32_t saturation, int32_t hue); // 88
DHPLAY_API int32_t DhPlay_GetColor(int32_t port, uint32_t region, int32_t* brightness, int32_t* contrast,
                                   int32_t* saturation, int32_t* hue); // 89
// Writes the last picture as a 24-bit BMP.
DHPLAY_API int32_t DhPlay_CatchPic(int32_t port, const char* path); // 94
// The two file-end hooks of a port; both are called when a file ends (null: none).
DHPLAY_API int32_t DhPlay_SetFileEndCallBack(int32_t port, DhPlayFileEndCallback callback,
                                             void* user); // 95
// Writes the stream data given to the port from now on to the file; kind is kept (0).
DHPLAY_API int32_t DhPlay_StartDataRecord(int32_t port, const char* path, int32_t kind); // 96
DHPLAY_API int32_t DhPlay_StopDataRecord(int32_t port);                                  // 97
// query DHPLAY_QUERY_FRAME_TIME: the stream clock of the picture on screen as six int32_t in
// local time. *written is always set to the bytes the answer takes (24); a smaller buffer or a
// stream without a clock fails.
DHPLAY_API int32_t DhPlay_QueryInfo(int32_t port, int32_t query, char* buffer, int32_t size,
                                    int32_t* written); // 101
DHPLAY_API int32_t DhPlay_SetFileEndNotify(int32_t port, DhPlayFileEndCallback callback,
                                           void* user); // 125
// Progress of playing, picture by picture (no ordinal of its own; null: none).
DHPLAY_API int32_t DhPlay_SetPlayCallBack(int32_t port, DhPlayPlayCallback callback, void* user);

#endif // DHPLAY_H
