/* JCSDK: a device library that reaches a device's channels by links, as the JCSDK connector uses
 * it: connect by address or cloud id, stream a channel, find devices on the LAN. The import
 * ordinal of each function is given in its comment; JCSDK_GetRemoteRecFileList is looked up by
 * name.
 *
 * Conventions
 *  - A link is one channel of one device, with its stream; link ids are 0 or more, -1 failure.
 *  - Callbacks run on one of the library's own threads. JCSDK_Disconnect returns only after the
 *    link's callbacks have returned for the last time.
 *  - Texts copied into fixed fields are cut to the field size - 1 and always terminated.
 */
#ifndef JCSDK_H
#define JCSDK_H

#include <stdint.h>

#ifdef __cplusplus
#define JCSDK_API extern "C" __attribute__((visibility("default")))
#else
#define JCSDK_API __attribute__((visibility("default")))
#endif

/* Link events. */
#define JCSDK_EVENT_CONNECTED 1
#define JCSDK_EVENT_DISCONNECTED 6 /* the device closed the link or went away */
#define JCSDK_EVENT_LINK_BROKEN 8  /* the link stopped answering */

/* Frame kinds of the data callback. */
#define JCSDK_FRAME_I 0
#define JCSDK_FRAME_P 1
#define JCSDK_FRAME_B 2
#define JCSDK_FRAME_AUDIO 3

/* Connect targets. */
#define JCSDK_TARGET_ADDRESS 0
#define JCSDK_TARGET_CLOUD 1

typedef struct JcFrame
{
    int32_t kind;  /* JCSDK_FRAME_* */
    uint8_t* data; /* Annex-B video, or audio */
    int32_t size;
} JcFrame;

/* One device found by a LAN search. */
typedef struct JcFoundDevice
{
    char serial[16];      /* 0 */
    char address[16];     /* 16 */
    int32_t port;         /* 32 */
    char name[64];        /* 36 */
    uint8_t reserved[72]; /* 100 */
} JcFoundDevice;          /* 172 bytes */

/* A found device, or null once when the search has ended. */
typedef void (*JcFoundCallback)(const JcFoundDevice* device);
typedef void (*JcNoticeCallback)(int32_t linkId, int32_t value);
typedef void (*JcDataCallback)(int32_t linkId, const JcFrame* frame, void* user);
typedef void (*JcEventCallback)(int32_t eventType, int32_t linkId);

JCSDK_API int32_t JCSDK_Init(int32_t option); /* 1 */
JCSDK_API void JCSDK_Release(void);           /* 2 */
JCSDK_API void JCSDK_RegisterCallback(JcFoundCallback found, JcNoticeCallback notice, JcDataCallback data,
                                      JcEventCallback event); /* 3 */
/* target: the address or the cloud id; second: not read; channel from 1. Returns the link id or -1. */
JCSDK_API int32_t JCSDK_Connect(const char* target, const char* second, int32_t port, int32_t channel,
                                const char* user, const char* password, int32_t targetKind,
                                void* linkUser);    /* 4 */
JCSDK_API int32_t JCSDK_Disconnect(int32_t linkId); /* 5 */
/* Found devices reach the found callback, then a null record; non-zero when the search started. */
JCSDK_API int32_t JCSDK_StartSearchDevice(int32_t option, int32_t waitMs); /* 17 */
/* Record files of a link's channel; not served by the simulated devices (0). */
JCSDK_API int32_t JCSDK_GetRemoteRecFileList(int32_t linkId, int32_t year, int32_t month, int32_t day);

#ifdef __cplusplus
static_assert(sizeof(JcFoundDevice) == 172, "JcFoundDevice is 172 bytes");
static_assert(__builtin_offsetof(JcFoundDevice, port) == 32, "port at 32");
static_assert(__builtin_offsetof(JcFoundDevice, name) == 36, "name at 36");
#endif

#endif /* JCSDK_H */
