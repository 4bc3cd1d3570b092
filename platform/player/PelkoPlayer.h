// PelkoPlayer: the one video player engine behind the three player libraries (Dunmo, PlayM4,
// dhplay). It decodes H.264 and H.265 with FFmpeg on a bounded pool of worker threads that serve
// the ports in turn (one port on one thread at a time, its pictures in order), scales each
// picture straight to the size of the native window it plays into and draws it there through
// its own X connection. Without an X display it decodes without drawing.
//
// Ports are grouped in families so that every player library keeps its own port numbers, as
// separate player libraries would: port 5 of Dunmo and port 5 of PlayM4 are different ports.
//
// Every function returns 1 for success and 0 for failure unless its comment says otherwise; the
// reason of a failure is the port's last error (PelkoPlayer_GetLastError). All functions are
// thread-safe; callbacks run on the worker thread serving the port and may call back into the engine
// (closing the port from inside its own callback included).
#ifndef PELKO_PLAYER_H
#define PELKO_PLAYER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PELKO_PLAYER_API extern "C" __attribute__((visibility("default")))
#else
#define PELKO_PLAYER_API __attribute__((visibility("default")))
#endif

// ---- Port families and limits ----------------------------------------------------------------
#define PELKO_PLAYER_FAMILY_DUNMO 0
#define PELKO_PLAYER_FAMILY_PLAYM4 1
#define PELKO_PLAYER_FAMILY_DHPLAY 2
#define PELKO_PLAYER_FAMILY_COUNT 3
#define PELKO_PLAYER_PORT_COUNT 512 // ports 0..511 in every family

#define PELKO_PLAYER_MIN_BUFFER (16 * 1024)        // smallest stream buffer accepted
#define PELKO_PLAYER_MAX_BUFFER (64 * 1024 * 1024) // largest stream buffer accepted

// ---- Last error codes ------------------------------------------------------------------------
#define PELKO_PLAYER_NOERROR 0
#define PELKO_PLAYER_ERR_PARAM 1          // argument out of range or null
#define PELKO_PLAYER_ERR_ORDER 2          // call not allowed in the port's state
#define PELKO_PLAYER_ERR_PORT 3           // port number outside 0..511
#define PELKO_PLAYER_ERR_PORT_BUSY 4      // a stream or file is already open on the port
#define PELKO_PLAYER_ERR_BUF_OVER 5       // the stream buffer cannot take the data
#define PELKO_PLAYER_ERR_OPEN_FILE 6      // a file could not be opened or read
#define PELKO_PLAYER_ERR_WRITE_FILE 7     // a file could not be created or written
#define PELKO_PLAYER_ERR_DECODER 8        // no decoder for the stream
#define PELKO_PLAYER_ERR_NO_PICTURE 9     // nothing decoded yet
#define PELKO_PLAYER_ERR_NOT_SUPPORTED 10 // operation not available for this source
#define PELKO_PLAYER_ERR_FILE_FORMAT 11   // the file holds no video frames

// ---- Stream modes ----------------------------------------------------------------------------
// Real-time: pictures are shown as soon as they are decoded; when the buffer is full the oldest
// queued data is dropped and decoding waits for the next key frame. File: pictures are paced by
// the frame rate and the speed; when the buffer is full InputData waits up to 500 ms for room
// and then refuses the data (PELKO_PLAYER_ERR_BUF_OVER), so the feeder is held back.
#define PELKO_PLAYER_STREAM_REALTIME 0
#define PELKO_PLAYER_STREAM_FILE 1

// ---- Speed -----------------------------------------------------------------------------------
#define PELKO_PLAYER_SPEED_MIN (-4) // 1/16 of normal speed
#define PELKO_PLAYER_SPEED_MAX 4    // 16 times normal speed

// ---- Colour ----------------------------------------------------------------------------------
// Brightness, contrast, saturation and hue, each 0..128 with 64 neutral.
#define PELKO_PLAYER_COLOR_MIN 0
#define PELKO_PLAYER_COLOR_MAX 128
#define PELKO_PLAYER_COLOR_NEUTRAL 64
#define PELKO_PLAYER_COLOR_REGIONS 4

// ---- Codecs seen in a stream -----------------------------------------------------------------
#define PELKO_PLAYER_CODEC_UNKNOWN 0
#define PELKO_PLAYER_CODEC_H264 1
#define PELKO_PLAYER_CODEC_H265 2

typedef struct PelkoPlayerRect
{
    int32_t left;
    int32_t top;
    int32_t right;  // exclusive
    int32_t bottom; // exclusive
} PelkoPlayerRect;

// One decoded picture, planar YUV 4:2:0 with 8 bits per sample. Valid only during the callback.
typedef struct PelkoPlayerFrame
{
    const uint8_t* planes[3];
    int32_t strides[3];
    int32_t width;
    int32_t height;
    int64_t frameNumber; // count of pictures decoded on the port since the source was opened
    int64_t frameTime;   // stream clock of the picture, seconds since 1970; 0 when unknown
} PelkoPlayerFrame;

// What a port did, for tests and diagnostics.
typedef struct PelkoPlayerDiagnostics
{
    uint64_t framesDecoded;      // pictures out of the decoder
    uint64_t framesDrawn;        // pictures put into the window
    uint64_t framesNotDrawn;     // decoded but not drawn: no window, window hidden, render off
    uint64_t framesDropped;      // video units dropped because the buffer was full
    uint64_t framesGated;        // video packets dropped while waiting for a key frame
    uint64_t decodeErrors;       // packets the decoder refused
    uint64_t audioFramesDecoded; // G.711 audio frames decoded
    uint64_t bytesInput;         // bytes given to InputData since the stream was opened
    int32_t width;               // picture size of the last decoded picture (0 before)
    int32_t height;
    int32_t drawWidth; // size of the last picture drawn (the window size)
    int32_t drawHeight;
    int32_t codec;            // PELKO_PLAYER_CODEC_*
    int32_t queuedBytes;      // bytes waiting in the stream buffer
    int32_t displayConnected; // 1 when the engine has an X connection
    int32_t sharedMemory;     // 1 when the last picture went through MIT-SHM
    int32_t lastAudioPeak;    // peak of the last audio frame after volume, 0..32767
    int32_t reserved;
    // When the source was opened and its first bytes, picture and drawn picture came, in
    // microseconds of the monotonic clock (CLOCK_MONOTONIC), 0 not yet: a poller's own delays
    // stay out of the latencies read from them.
    int64_t openedAtUs;
    int64_t firstInputAtUs;
    int64_t firstDecodedAtUs;
    int64_t firstDrawnAtUs;
} PelkoPlayerDiagnostics;

// Where a port draws and which part of the picture it shows, as last set (Play, SetDisplayRegion):
// for tests and diagnostics.
typedef struct PelkoPlayerView
{
    uintptr_t window;      // the native window of the last Play, 0 none
    int32_t regionEnabled; // 1 while only region 0's rectangle is shown
    PelkoPlayerRect region;
    int32_t regionSpace; // 0: the region is in picture pixels; else the side of its frame space
} PelkoPlayerView;

typedef void (*PelkoPlayerFileEndCallback)(int32_t port, void* user);
// Called for every picture shown: position 0..1 of a file (0 for streams), the picture's
// number and its stream clock (seconds since 1970, 0 when the stream has none).
typedef void (*PelkoPlayerPositionCallback)(int32_t port, float position, int64_t frameNumber,
                                            int64_t frameTime, void* user);
typedef void (*PelkoPlayerDecodeCallback)(int32_t port, const PelkoPlayerFrame* frame, void* user);
typedef void (*PelkoPlayerAudioCaptureCallback)(const uint8_t* data, uint32_t length, void* user);
typedef void (*PelkoPlayerProgressCallback)(int32_t percent, void* user);

// ---- Sources ---------------------------------------------------------------------------------
// Opens a stream. The header (may be null with length 0) is kept as given; the data that
// follows is either the private framed stream (every frame behind a 00 00 01 FC/FD/FA/F0
// header, which the engine strips) or plain Annex-B, told apart from the data itself.
PELKO_PLAYER_API int PelkoPlayer_OpenStream(int family, int port, const uint8_t* header,
                                            uint32_t headerLength, uint32_t bufferSize);
PELKO_PLAYER_API int PelkoPlayer_CloseStream(int family, int port);
// Stream mode for the next or the current stream (allowed before OpenStream).
PELKO_PLAYER_API int PelkoPlayer_SetStreamMode(int family, int port, int mode);
PELKO_PLAYER_API int PelkoPlayer_GetStreamMode(int family, int port); // the mode, -1 on error
PELKO_PLAYER_API int PelkoPlayer_InputData(int family, int port, const uint8_t* data, uint32_t length);
// Opens a recorded file: the private framed stream or plain Annex-B H.264/H.265.
PELKO_PLAYER_API int PelkoPlayer_OpenFile(int family, int port, const char* path);
PELKO_PLAYER_API int PelkoPlayer_CloseFile(int family, int port);
PELKO_PLAYER_API int PelkoPlayer_SetFileEndCallback(int family, int port, PelkoPlayerFileEndCallback callback,
                                                    void* user);
PELKO_PLAYER_API int PelkoPlayer_SetPositionCallback(int family, int port,
                                                     PelkoPlayerPositionCallback callback, void* user);
PELKO_PLAYER_API int PelkoPlayer_SetDecodeCallback(int family, int port, PelkoPlayerDecodeCallback callback,
                                                   void* user);

// ---- Playing ---------------------------------------------------------------------------------
// window: an X11 window id (Qt's WId of a native widget); 0 keeps the window of the last Play
// (none at first: the port decodes without drawing).
PELKO_PLAYER_API int PelkoPlayer_Play(int family, int port, uintptr_t window);
PELKO_PLAYER_API int PelkoPlayer_Stop(int family, int port);
PELKO_PLAYER_API int PelkoPlayer_Pause(int family, int port, int pause);
PELKO_PLAYER_API int PelkoPlayer_Fast(int family, int port);
PELKO_PLAYER_API int PelkoPlayer_Slow(int family, int port);
PELKO_PLAYER_API int PelkoPlayer_SetSpeed(int family, int port, int level);
PELKO_PLAYER_API int PelkoPlayer_GetSpeed(int family, int port); // level, 0 on error
// Shows the next picture and stays paused.
PELKO_PLAYER_API int PelkoPlayer_NextFrame(int family, int port);
// Shows the picture before the one on screen and stays paused (files only).
PELKO_PLAYER_API int PelkoPlayer_PrevFrame(int family, int port);
// Position 0..1 of a file; for a stream SetPosition fails and GetPosition gives 0.
PELKO_PLAYER_API int PelkoPlayer_SetPosition(int family, int port, float position);
PELKO_PLAYER_API float PelkoPlayer_GetPosition(int family, int port);     // -1 on error
PELKO_PLAYER_API int PelkoPlayer_GetFileFrameCount(int family, int port); // -1 on error
// Stream clock of the picture on screen (seconds since 1970, from the private I-frame header's
// time, counted on by the frame rate); when the stream carries no clock, the seconds played.
PELKO_PLAYER_API int64_t PelkoPlayer_GetPlayedTime(int family, int port);
// *hasClock tells which of the two the value above is (may be null).
PELKO_PLAYER_API int PelkoPlayer_GetFrameTime(int family, int port, int64_t* seconds, int* hasClock);
PELKO_PLAYER_API int PelkoPlayer_GetPictureSize(int family, int port, int32_t* width, int32_t* height);
// Drops the queued data and restarts decoding at the next key frame.
PELKO_PLAYER_API int PelkoPlayer_ResetBuffer(int family, int port);
// Draws the last picture again (after an expose, or while paused).
PELKO_PLAYER_API int PelkoPlayer_Refresh(int family, int port);
// Drawing on or off; decoding goes on either way.
PELKO_PLAYER_API int PelkoPlayer_SetRender(int family, int port, int enable);
// Shows only the rectangle of the picture (picture pixels), scaled to the window; a null
// rectangle or enable 0 shows the whole picture. Only region 0 is drawn.
PELKO_PLAYER_API int PelkoPlayer_SetDisplayRegion(int family, int port, int region,
                                                  const PelkoPlayerRect* rect, int enable);
// The same with the rectangle in a square frame space of side space (0 < space): it maps onto
// whatever size the pictures have, then and later.
PELKO_PLAYER_API int PelkoPlayer_SetDisplayRegionInSpace(int family, int port, int region,
                                                         const PelkoPlayerRect* rect, int space, int enable);

// ---- Sound -----------------------------------------------------------------------------------
// Volume 0..0xffff, read back exactly as set (0xffff until set).
PELKO_PLAYER_API int PelkoPlayer_SetVolume(int family, int port, uint32_t volume);
PELKO_PLAYER_API int PelkoPlayer_GetVolume(int family, int port); // -1 on error
PELKO_PLAYER_API int PelkoPlayer_PlaySound(int family, int port);
PELKO_PLAYER_API int PelkoPlayer_StopSound(int family, int port);
PELKO_PLAYER_API int PelkoPlayer_StopAllSound(int family);
PELKO_PLAYER_API int PelkoPlayer_IsSoundOn(int family, int port); // 1, 0, -1 on error

// ---- Colour ----------------------------------------------------------------------------------
PELKO_PLAYER_API int PelkoPlayer_SetColor(int family, int port, int region, int brightness, int contrast,
                                          int saturation, int hue);
PELKO_PLAYER_API int PelkoPlayer_GetColor(int family, int port, int region, int* brightness, int* contrast,
                                          int* saturation, int* hue);

// ---- Capture and recording -------------------------------------------------------------------
// Writes the last decoded picture, full size, as a 24-bit BMP.
PELKO_PLAYER_API int PelkoPlayer_CaptureBmp(int family, int port, const char* path);
// Writes every byte given to InputData from now on to the file (created or truncated).
PELKO_PLAYER_API int PelkoPlayer_StartRecord(int family, int port, const char* path);
PELKO_PLAYER_API int PelkoPlayer_StopRecord(int family, int port);

// ---- Options kept for the player libraries ---------------------------------------------------
// A small table of integer options per port that the faces keep for their callers.
#define PELKO_PLAYER_OPTION_COUNT 8
PELKO_PLAYER_API int PelkoPlayer_SetOption(int family, int port, int option, int32_t value);
PELKO_PLAYER_API int PelkoPlayer_GetOption(int family, int port, int option, int32_t* value);

// ---- Errors and diagnostics ------------------------------------------------------------------
#define PELKO_PLAYER_SOURCE_NONE 0
#define PELKO_PLAYER_SOURCE_STREAM 1
#define PELKO_PLAYER_SOURCE_FILE 2
// What is open on the port (PELKO_PLAYER_SOURCE_*), -1 for a bad port. Sets no error.
PELKO_PLAYER_API int PelkoPlayer_GetSource(int family, int port);
PELKO_PLAYER_API int PelkoPlayer_GetLastError(int family, int port);
// For the player libraries: a failure they find themselves (a bad argument of their own).
PELKO_PLAYER_API void PelkoPlayer_SetLastError(int family, int port, int error);
PELKO_PLAYER_API int PelkoPlayer_GetDiagnostics(int family, int port, PelkoPlayerDiagnostics* diagnostics);
PELKO_PLAYER_API int PelkoPlayer_GetView(int family, int port, PelkoPlayerView* view);
// What the engine did since the process started, all ports together: for tests and measurements.
typedef struct PelkoPlayerEngineCounters
{
    uint64_t turnsOnWorkers;   // decode turns run by the engine's worker threads
    uint64_t turnsInline;      // decode turns run by the thread that gave the data (InputData)
    uint64_t picturesPut;      // pictures sent to the X server
    uint64_t flushes;          // writes of requests to the X server
    uint64_t repliesWaited;    // answers of the X server the engine had to wait for
    int32_t pendingTurns;      // ports with a decode turn queued, running or waiting for its time
    int32_t unflushedPictures; // pictures whose requests wait to be written with others
    uint64_t fences;           // requests sent only to learn that the X server has done those before
    uint64_t flusherWakes;     // times the X flusher thread was woken to write pictures left
} PelkoPlayerEngineCounters;
PELKO_PLAYER_API int PelkoPlayer_GetEngineCounters(PelkoPlayerEngineCounters* counters);
// Copies the last decoded picture as packed RGB (3 bytes a pixel, top row first). With a null
// buffer or a short size only the size is reported (*width, *height) and the call fails.
PELKO_PLAYER_API int PelkoPlayer_CopyLastFrameRgb(int family, int port, uint8_t* buffer, size_t size,
                                                  int32_t* width, int32_t* height);
// 1 when the engine could connect to an X display (DISPLAY), else 0.
PELKO_PLAYER_API int PelkoPlayer_DisplayAvailable(void);

// ---- Audio capture and file conversion (no port) ---------------------------------------------
// Delivers blocks of blockBytes of signed 16-bit mono PCM (or unsigned 8-bit when bits is 8) at
// the given rate from the capture thread, read from the default audio input. 0 when there is no
// input device or it cannot record the format, or a capture runs already. With a capture file set
// the file's bytes are delivered instead, at the real rate and from the start again at its end.
PELKO_PLAYER_API int PelkoPlayer_StartAudioCapture(PelkoPlayerAudioCaptureCallback callback, int bits,
                                                   int sampleRate, int blockBytes, void* user);
PELKO_PLAYER_API int PelkoPlayer_StopAudioCapture(void);
// Sets the capture file for the following captures; null or "" goes back to the microphone.
PELKO_PLAYER_API int PelkoPlayer_SetAudioCaptureFile(const char* path);
// 1 when the machine has a default audio input device.
PELKO_PLAYER_API int PelkoPlayer_AudioInputAvailable(void);
// Sound of the ports (PlaySound) goes to the default audio output, one port at a time. With an
// output file set, the samples (signed 16-bit little-endian mono, 8000 Hz, after the volume) are
// appended to the file instead; null or "" goes back to the device.
PELKO_PLAYER_API int PelkoPlayer_SetAudioOutputFile(const char* path);
// 1 when the machine has a default audio output device.
PELKO_PLAYER_API int PelkoPlayer_AudioOutputAvailable(void);
// Converts a recorded stream file (private framed or Annex-B, H.264) into an AVI file with one
// video stream; progress 0..100 is reported as the file is read. H.265 files are refused.
PELKO_PLAYER_API int PelkoPlayer_ConvertToAvi(const char* source, const char* target,
                                              PelkoPlayerProgressCallback progress, void* user);
PELKO_PLAYER_API int PelkoPlayer_GetConvertError(void);

// How often the decode threads' heaps were handed back to the system while ports played (once
// ports that closed have settled), and how long the last and the longest took, in microseconds:
// for tests and benchmarks. Any pointer may be null. Returns 1.
PELKO_PLAYER_API int PelkoPlayer_GetHeapTrims(uint64_t* count, int64_t* lastMicroseconds,
                                              int64_t* longestMicroseconds);

#endif // PELKO_PLAYER_H
