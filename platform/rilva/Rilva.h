/* Rilva: the maker's stream reader. It takes the bytes of an own-protocol stream as they arrive
 * (packets of any size, cut anywhere) and hands back one frame at a time, each still behind its
 * private frame header, with what the header and the frame itself tell about it.
 *
 * Conventions
 *  - A reader is an opaque handle made by Rilva_Create with the size of its buffer; 0 is failure.
 *  - Rilva_InputData only copies; Rilva_GetNextFrame splits. A frame's data pointer stays valid
 *    until the next call on the same reader.
 *  - Calls on one reader are not serialised by the library; different readers are independent.
 *  - The frame record is little-endian with the offsets checked below.
 */
#ifndef RILVA_H
#define RILVA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define RILVA_EXTERN_C extern "C"
#else
#define RILVA_EXTERN_C
#endif
#define RILVA_API RILVA_EXTERN_C __attribute__((visibility("default")))

typedef intptr_t RilvaHandle;

/* Frame types. */
#define RILVA_FRAME_VIDEO 1
#define RILVA_FRAME_AUDIO 2
#define RILVA_FRAME_OTHER 3 /* an information frame or a header this reader does not know */

/* Video sub-types. */
#define RILVA_VIDEO_I 0
#define RILVA_VIDEO_P 1

/* Video codecs, as the frame's own bitstream shows them. */
#define RILVA_CODEC_UNKNOWN 0
#define RILVA_CODEC_H264 2
#define RILVA_CODEC_H265 5

/* Audio codec of the private audio header. */
#define RILVA_AUDIO_G711A 14

typedef struct RilvaFrameInfo
{
    const uint8_t* data;   /*  0: the frame, private header included */
    int32_t length;        /*  8: bytes at data, header included; 0 when nothing was split off */
    int32_t whole;         /* 12: 0 when bytes before this frame were lost */
    int32_t type;          /* 16: RILVA_FRAME_* */
    int32_t subType;       /* 20: RILVA_VIDEO_* */
    int32_t codec;         /* 24: RILVA_CODEC_* (video) */
    int32_t frameRate;     /* 28: from an I-frame header, else 0 */
    int32_t width;         /* 32: pixels, from an I-frame header, else 0 */
    int32_t height;        /* 36 */
    int32_t year;          /* 40: calendar fields of an I-frame header's clock, else 0 */
    int32_t month;         /* 44 */
    int32_t day;           /* 48 */
    int32_t hour;          /* 52 */
    int32_t minute;        /* 56 */
    int32_t second;        /* 60 */
    int32_t audioCodec;    /* 64: RILVA_AUDIO_* of an audio frame */
    int32_t audioChannels; /* 68 */
    int32_t reserved;      /* 72 */
    int32_t audioBits;     /* 76: bits per sample of the coded audio */
    int32_t audioRate;     /* 80: samples per second */
    int32_t reserved2;     /* 84 */
} RilvaFrameInfo;

#ifdef __cplusplus
static_assert(offsetof(RilvaFrameInfo, length) == 8, "RilvaFrameInfo layout");
static_assert(offsetof(RilvaFrameInfo, whole) == 12, "RilvaFrameInfo layout");
static_assert(offsetof(RilvaFrameInfo, type) == 16, "RilvaFrameInfo layout");
static_assert(offsetof(RilvaFrameInfo, subType) == 20, "RilvaFrameInfo layout");
static_assert(offsetof(RilvaFrameInfo, codec) == 24, "RilvaFrameInfo layout");
static_assert(offsetof(RilvaFrameInfo, audioBits) == 76, "RilvaFrameInfo layout");
static_assert(offsetof(RilvaFrameInfo, audioRate) == 80, "RilvaFrameInfo layout");
#endif

/* A reader with a buffer of bufferSize bytes (at least 64); 0 on failure. */
RILVA_API RilvaHandle Rilva_Create(int32_t bufferSize);
/* Appends length bytes. When they do not fit, the buffered bytes are dropped first (the next
 * frame then reports whole = 0); a packet larger than the whole buffer is dropped as well.
 * 1, or 0 for a bad handle or argument. */
RILVA_API int32_t Rilva_InputData(RilvaHandle reader, const uint8_t* data, int32_t length);
/* Forgets every buffered byte and what the reader learnt about the stream; 1, or 0. */
RILVA_API int32_t Rilva_Reset(RilvaHandle reader);
/* The next whole frame in the buffer: 1 with *frame filled, 0 when none is complete yet. */
RILVA_API int32_t Rilva_GetNextFrame(RilvaHandle reader, RilvaFrameInfo* frame);
/* Frees the reader; 1, or 0 for a null handle. */
RILVA_API int32_t Rilva_Release(RilvaHandle reader);

#endif
