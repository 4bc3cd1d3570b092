// Dunmo: the maker's video player library. Ports 0..511; each port plays one stream or one
// recorded file into one native window (an X11 window id on Linux). The import ordinal of each
// function is given in its comment.
//
// Functions returning int32_t return 1 for success and 0 for failure unless their comment says
// otherwise; Dunmo_GetLastError (35) tells why a call on a port failed.
#ifndef DUNMO_H
#define DUNMO_H

#include <stdint.h>

#ifdef __cplusplus
#define DUNMO_API extern "C" __attribute__((visibility("default")))
#else
#define DUNMO_API __attribute__((visibility("default")))
#endif

#define DUNMO_MAX_PORT 512

typedef uintptr_t DUNMO_HWND; // native window handle: an X11 window id

// Last error codes (Dunmo_GetLastError).
#define DUNMO_NOERROR 0
#define DUNMO_ERR_PARAM 1
#define DUNMO_ERR_ORDER 2
#define DUNMO_ERR_PORT 3
#define DUNMO_ERR_PORT_BUSY 4
#define DUNMO_ERR_BUF_OVER 5
#define DUNMO_ERR_OPEN_FILE 6
#define DUNMO_ERR_WRITE_FILE 7
#define DUNMO_ERR_DECODER 8
#define DUNMO_ERR_NO_PICTURE 9
#define DUNMO_ERR_NOT_SUPPORTED 10
#define DUNMO_ERR_FILE_FORMAT 11

// Stream open modes (Dunmo_SetStreamOpenMode).
#define DUNMO_STREAM_REALTIME 0
#define DUNMO_STREAM_FILE 1

// Buffers of Dunmo_ResetBuffer.
#define DUNMO_BUF_VIDEO_SOURCE 1
#define DUNMO_BUF_VIDEO_RENDER 3

// Render options (Dunmo_SetRenderOption).
#define DUNMO_RENDER_ENABLE 1 // value: pointer to an int32_t, 0 stops drawing, else draws

// Picture formats of Dunmo_CapturePicture.
#define DUNMO_CAPTURE_BMP 0

// File conversions (Dunmo_ConvertFile).
#define DUNMO_CONVERT_H264_TO_AVI 2

typedef struct DunmoRect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} DunmoRect;

#define DUNMO_FRAME_I420 3

// A decoded picture given to a decode callback: data holds the Y plane (width x height bytes),
// then U and V (each (width/2) x (height/2), rounded up), without row padding.
typedef struct DunmoFrameInfo
{
    int32_t width;
    int32_t height;
    int32_t type; // DUNMO_FRAME_I420
    int32_t reserved;
    int64_t frameNumber;
    int64_t frameTime; // stream clock, seconds since 1970; 0 when the stream has none
} DunmoFrameInfo;

// Called on the port's own thread when a file has played to its end.
typedef void (*DunmoFileEndCallback)(int32_t port, void* user);
// Called on the port's own thread for every picture shown: position 0..1 of a file (0 for a
// stream), the picture's number and its stream clock (seconds since 1970, 0 when none).
typedef void (*DunmoPlayCallback)(int32_t port, float position, int64_t frameNumber, int64_t frameTime,
                                  void* user);
typedef void (*DunmoDecodeCallback)(int32_t port, const uint8_t* data, int32_t size,
                                    const DunmoFrameInfo* info, void* user);
typedef void (*DunmoAudioCaptureCallback)(const uint8_t* data, uint32_t length, void* user);
typedef void (*DunmoProgressCallback)(int32_t percent, void* user);

// ---- Files -----------------------------------------------------------------------------------
DUNMO_API int32_t Dunmo_OpenFile(int32_t port, const char* path); // 1
DUNMO_API int32_t Dunmo_CloseFile(int32_t port);                  // 2
// The two file-end hooks of a port; both are called when a file ends (null: none).
DUNMO_API int32_t Dunmo_SetFileEndCallBack(int32_t port, DunmoFileEndCallback callback,
                                           void* user); // 13
DUNMO_API int32_t Dunmo_SetFileEndNotify(int32_t port, DunmoFileEndCallback callback,
                                         void* user); // 52
// Progress of playing, picture by picture (no ordinal of its own; null: none).
DUNMO_API int32_t Dunmo_SetPlayCallBack(int32_t port, DunmoPlayCallback callback, void* user);

// ---- Streams ---------------------------------------------------------------------------------
// header: the stream's own header (may be null with size 0); bufferSize: bytes of data the
// port may hold (16 KB .. 64 MB).
DUNMO_API int32_t Dunmo_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize,
                                   uint32_t bufferSize);                             // 17
DUNMO_API int32_t Dunmo_InputData(int32_t port, const uint8_t* data, uint32_t size); // 18
DUNMO_API int32_t Dunmo_CloseStream(int32_t port);                                   // 19
// Second input call: length gives the data's size; frameKind is kept for the caller (0).
DUNMO_API int32_t Dunmo_InputDataEx(int32_t port, const uint8_t* data, int32_t length,
                                    int32_t frameKind); // 105
// DUNMO_STREAM_REALTIME (0) or DUNMO_STREAM_FILE (1).
DUNMO_API int32_t Dunmo_SetStreamOpenMode(int32_t port, uint32_t mode); // 33
DUNMO_API int32_t Dunmo_SetStreamFlag(int32_t port, int32_t flag);      // 68

// ---- Playing ---------------------------------------------------------------------------------
// Plays into the window; a zero handle keeps the window of the last call (or draws nowhere).
DUNMO_API int32_t Dunmo_Play(int32_t port, DUNMO_HWND window);    // 3
DUNMO_API int32_t Dunmo_Stop(int32_t port);                       // 4
DUNMO_API int32_t Dunmo_Pause(int32_t port, uint32_t pause);      // 5
DUNMO_API int32_t Dunmo_Fast(int32_t port);                       // 6
DUNMO_API int32_t Dunmo_Slow(int32_t port);                       // 7
DUNMO_API int32_t Dunmo_NextFrame(int32_t port);                  // 8
DUNMO_API int32_t Dunmo_PrevFrame(int32_t port);                  // 9
DUNMO_API int32_t Dunmo_SetPlayPos(int32_t port, float position); // 10
// Position 0..1 of a file; 0 for a stream; -1 on error.
DUNMO_API float Dunmo_GetPlayPos(int32_t port);                                        // 11
DUNMO_API int32_t Dunmo_SetPlayMode(int32_t port, int32_t mode);                       // 31
DUNMO_API int32_t Dunmo_RefreshPlay(int32_t port);                                     // 36
DUNMO_API int32_t Dunmo_GetPictureSize(int32_t port, int32_t* width, int32_t* height); // 38
DUNMO_API int32_t Dunmo_GetPlayerOption(int32_t port);          // the value, 0 on error        46
DUNMO_API int32_t Dunmo_PrepareSeek(int32_t port);              // 47
DUNMO_API int32_t Dunmo_SetOption(int32_t port, int32_t value); // 50
// Shows the rectangle of the picture only, scaled to the window; rect null or enable 0: the
// whole picture. The rectangle is in a frame space of DUNMO_REGION_SPACE by DUNMO_REGION_SPACE,
// whatever the picture's size (the client's digital zoom speaks this space). window must be 0
// (the port's own window).
#define DUNMO_REGION_SPACE 8192
DUNMO_API int32_t Dunmo_SetDisplayRegion(int32_t port, uint32_t region, const DunmoRect* rect,
                                         DUNMO_HWND window, int32_t enable); // 61
DUNMO_API int32_t Dunmo_ResetBuffer(int32_t port, uint32_t buffer);          // 70
DUNMO_API int32_t Dunmo_SetPlayerOption(int32_t port, int32_t value);        // 71
// Stream clock of the picture on screen in seconds since 1970 (from the stream's frame
// headers), or the seconds played when the stream carries no clock; 0 on error.
DUNMO_API uint32_t Dunmo_GetPlayedTime(int32_t port); // 95
DUNMO_API int32_t Dunmo_SetRenderOption(int32_t port, int32_t option,
                                        const int32_t* value); // 104

// ---- Decoded pictures ------------------------------------------------------------------------
DUNMO_API int32_t Dunmo_SetDecodeCallBack(int32_t port, DunmoDecodeCallback callback,
                                          void* user); // 26
// A second decoded-picture callback of the same form, for a second consumer.
DUNMO_API int32_t Dunmo_SetDecodeCallBackEx(int32_t port, DunmoDecodeCallback callback,
                                            void* user); // 67

// ---- Sound -----------------------------------------------------------------------------------
// Volume 0..0xffff; read back exactly as set.
DUNMO_API int32_t Dunmo_SetVolume(int32_t port, uint16_t volume); // 14
DUNMO_API int32_t Dunmo_StopAllSound(void);                       // 15
DUNMO_API int32_t Dunmo_PlaySound(int32_t port);                  // 40
DUNMO_API int32_t Dunmo_StopSound(int32_t port);                  // 41
DUNMO_API uint32_t Dunmo_GetVolume(int32_t port);                 // 44

// ---- Colour: brightness, contrast, saturation, hue; 0..128, 64 neutral -----------------------
DUNMO_API int32_t Dunmo_SetColor(int32_t port, uint32_t region, int32_t brightness, int32_t contrast,
                                 int32_t saturation, int32_t hue); // 77
DUNMO_API int32_t Dunmo_GetColor(int32_t port, uint32_t region, int32_t* brightness, int32_t* contrast,
                                 int32_t* saturation, int32_t* hue); // 78

// ---- Capture and recording -------------------------------------------------------------------
DUNMO_API int32_t Dunmo_CapturePicture(int32_t port, const char* path, int32_t format); // 82
// Writes the stream data given to the port from now on to the file; kind is kept (0).
DUNMO_API int32_t Dunmo_StartRecord(int32_t port, const char* path, int32_t kind); // 83
DUNMO_API int32_t Dunmo_StopRecord(int32_t port);                                  // 84

// ---- Talk audio capture ----------------------------------------------------------------------
// Delivers blocks of blockBytes captured at sampleRate with bits per sample from a capture
// thread until Dunmo_CloseAudioCapture.
DUNMO_API int32_t Dunmo_OpenAudioCapture(DunmoAudioCaptureCallback callback, int32_t bits, int32_t sampleRate,
                                         int32_t blockBytes,
                                         void* user); // 88
DUNMO_API int32_t Dunmo_CloseAudioCapture(void);      // 89

// ---- File conversion -------------------------------------------------------------------------
DUNMO_API int32_t Dunmo_ConvertFile(const char* source, const char* target, int32_t kind,
                                    DunmoProgressCallback progress, void* user); // 98

// ---- Errors ----------------------------------------------------------------------------------
DUNMO_API uint32_t Dunmo_GetLastError(int32_t port); // 35

#endif // DUNMO_H
