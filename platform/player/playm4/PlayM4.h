// PlayM4: Hikvision's player library, as the decode channels call it. Ports 0..511 of its own.
// Functions return 1 for success and 0 for failure.
#ifndef PLAYM4_H
#define PLAYM4_H

#include <stdint.h>

#ifdef __cplusplus
#define PLAYM4_API extern "C" __attribute__((visibility("default")))
#else
#define PLAYM4_API __attribute__((visibility("default")))
#endif

#define PLAYM4_MAX_PORT 512
#define PLAYM4_STREAM_HEADER_SIZE 40 // the stream header every stream is opened with

typedef uintptr_t PLAYM4_HWND; // native window handle: an X11 window id

// Stream open modes.
#define PLAYM4_STREAM_REALTIME 0
#define PLAYM4_STREAM_FILE 1

// header: the 40-byte stream header (it begins with the bytes 34 48 4B 48), or null with size 0;
// the data fed after it is Annex-B H.264 or H.265.
PLAYM4_API int32_t PlayM4_OpenStream(int32_t port, const uint8_t* header, uint32_t headerSize,
                                     uint32_t bufferSize);
PLAYM4_API int32_t PlayM4_SetStreamOpenMode(int32_t port, uint32_t mode);
PLAYM4_API int32_t PlayM4_InputData(int32_t port, const uint8_t* data, uint32_t size);
PLAYM4_API int32_t PlayM4_CloseStream(int32_t port);
PLAYM4_API int32_t PlayM4_OpenFile(int32_t port, const char* path);
PLAYM4_API int32_t PlayM4_CloseFile(int32_t port);
// Plays into the window; a zero handle keeps the window of the last call (or draws nowhere).
PLAYM4_API int32_t PlayM4_Play(int32_t port, PLAYM4_HWND window);
PLAYM4_API int32_t PlayM4_Stop(int32_t port);
// Writes the last picture decoded on the port, full size, as a 24-bit BMP file at path.
PLAYM4_API int32_t PlayM4_CapturePicture(int32_t port, const char* path);

#endif // PLAYM4_H
