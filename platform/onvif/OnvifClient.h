/* OnvifClient: the ONVIF client library, as the ONVIF connector uses it: login, device
 * information and configuration reads, live streams, PTZ, key frames, device control (reboot,
 * time), alarm subscription and LAN search. The import ordinal of each function is given in its
 * comment.
 *
 * Conventions
 *  - Handles (login, stream) are positive int32; 0 means failure.
 *  - Failing calls return 0 (or a code, where the comment says so). A login's out error is one of
 *    the ONVIF_ERR_* codes: transport failures are negative, faults the device answered with are
 *    positive (the HTTP status of the answer).
 *  - Callbacks run on one of the library's own threads. Stopping a stream returns only after its
 *    callback has returned for the last time.
 *  - Texts copied into fixed fields are cut to the field size - 1 and always terminated. Records
 *    are little-endian with the byte offsets given.
 */
#ifndef ONVIFCLIENT_H
#define ONVIFCLIENT_H

#include <stdint.h>

#ifdef __cplusplus
#define ONVIF_API extern "C" __attribute__((visibility("default")))
#else
#define ONVIF_API __attribute__((visibility("default")))
#endif

/* ---- Error codes of a login ------------------------------------------------------------------- */
#define ONVIF_OK 0
#define ONVIF_ERR_NOT_INITIALISED (-1)
#define ONVIF_ERR_PARAMETER (-2)
#define ONVIF_ERR_NO_ANSWER (-3)     /* nobody answers at the address in time */
#define ONVIF_ERR_NOT_AUTHORISED 401 /* user name or password refused */
#define ONVIF_ERR_FORBIDDEN 403      /* the account is locked */
#define ONVIF_ERR_DEVICE_FAULT 500   /* any other fault of the device */

/* ---- Configuration numbers -------------------------------------------------------------------- */
#define ONVIF_CONFIG_IO 0             /* OnvifIoConfig */
#define ONVIF_CONFIG_CHANNELS 11      /* OnvifChannelConfig */
#define ONVIF_CONFIG_PROFILE_INDEX 46 /* one int32: the entry of the channel table in use */

/* ---- Device control commands ------------------------------------------------------------------ */
#define ONVIF_CONTROL_REBOOT 0
#define ONVIF_CONTROL_SET_TIME 5 /* record: OnvifTime */

/* ---- Records ---------------------------------------------------------------------------------- */

/* Device information (function 15). */
typedef struct OnvifDeviceInfo
{
    char identifier[64];    /* 0: the device's serial, or its MAC when it has none */
    char manufacturer[64];  /* 64 */
    char model[64];         /* 128 */
    char firmware[64];      /* 192 */
    char reserved1[4];      /* 256 */
    int32_t deviceKind;     /* 260: 0 camera, 2 camera with PTZ, 3 recorder */
    uint8_t reserved2[192]; /* 264 */
} OnvifDeviceInfo;          /* 456 bytes */

/* Configuration 0: inputs and outputs. */
typedef struct OnvifIoConfig
{
    int32_t words[7];      /* 0: not used by the library (0) */
    int32_t alarmOutputs;  /* 28 */
    int32_t alarmInputs;   /* 32 */
    uint8_t reserved[124]; /* 36 */
} OnvifIoConfig;           /* 160 bytes */

/* One entry of configuration 11: video sources by kind, digital (network) ones in the first
 * block, analog ones in the second. */
typedef struct OnvifSourceBlock
{
    int32_t countByKind[6]; /* 0: sources of each of six encoder kinds */
    uint8_t reserved[128];  /* 24 */
} OnvifSourceBlock;         /* 152 bytes */

typedef struct OnvifChannelEntry
{
    OnvifSourceBlock digital; /* 0 */
    OnvifSourceBlock analog;  /* 152 */
} OnvifChannelEntry;          /* 304 bytes */

#define ONVIF_CHANNEL_ENTRIES 32
typedef struct OnvifChannelConfig
{
    OnvifChannelEntry entries[ONVIF_CHANNEL_ENTRIES]; /* 0 */
    uint8_t reserved[132];                            /* 9728 */
} OnvifChannelConfig;                                 /* 9860 bytes */

/* The stream a start asks for: channel, stream (0 main, 1 sub), the rest 0. */
typedef struct OnvifStreamRequest
{
    int32_t channel;
    int32_t stream;
    int32_t reserved[32];
} OnvifStreamRequest; /* 34 int32 */

/* A PTZ command: 0 up, 1 down, 2 left, 3 right, 4-7 the diagonals, 8 zoom out, 9 zoom in,
 * 10-13 focus and iris, 14 go to preset p1, 15 set preset p1, 16 clear preset p1, 17 start a
 * tour; p1 speed or number. */
typedef struct OnvifPtzCommand
{
    int32_t command;
    int32_t p1;
    int32_t p2;
    int32_t reserved[2];
} OnvifPtzCommand; /* five int32 */

/* The set-time record: the UTC date and time and the local zone's offset (UTC - local, minutes). */
typedef struct OnvifTime
{
    int32_t year, month, day, hour, minute, second;
    int32_t utcMinusLocalMinutes;
    int32_t reserved[8];
} OnvifTime; /* 60 bytes */

/* What comes with a block of stream data: kind 1 video; the frame's duration is
 * durationNumerator / durationDenominator seconds. */
typedef struct OnvifFrameInfo
{
    int32_t kind;                /* 0: 1 video */
    int32_t key;                 /* 4: 1 for a key frame */
    int32_t width;               /* 8 */
    int32_t height;              /* 12 */
    int32_t codec;               /* 16: 1 H.264, 2 H.265 */
    int32_t reserved[7];         /* 20 */
    int32_t durationNumerator;   /* 48: the thirteenth word */
    int32_t durationDenominator; /* 52: the fourteenth word */
    int32_t reserved2[2];        /* 56 */
} OnvifFrameInfo;                /* 64 bytes */

/* One device found by a LAN search. */
typedef struct OnvifLanDevice
{
    char serial[32];        /* 0 */
    uint8_t reserved1[96];  /* 32 */
    int32_t deviceKind;     /* 128 */
    uint8_t reserved2[64];  /* 132 */
    char name[64];          /* 196 */
    uint8_t reserved3[64];  /* 260 */
    char address[16];       /* 324 */
    uint8_t reserved4[16];  /* 340 */
    char mask[16];          /* 356 */
    uint8_t reserved5[16];  /* 372 */
    char gateway[16];       /* 388 */
    uint8_t reserved6[16];  /* 404 */
    char mac[32];           /* 420 */
    uint8_t reserved7[128]; /* 452 */
    int32_t port;           /* 580 */
    int32_t httpPort;       /* 584 */
    int32_t rtspPort;       /* 588 */
    uint8_t reserved8[128]; /* 592 */
} OnvifLanDevice;           /* 720 bytes */

/* ---- Callbacks -------------------------------------------------------------------------------- */

/* A login was lost. Return non-zero. */
typedef int32_t (*OnvifDisconnectCallback)(int32_t loginHandle, void* user);
/* One block of a stream: an Annex-B video frame. Return non-zero. */
typedef int32_t (*OnvifDataCallback)(int32_t streamHandle, const OnvifFrameInfo* info, uint8_t* data,
                                     int32_t size, void* user);

/* ---- Functions -------------------------------------------------------------------------------- */

ONVIF_API int32_t Onvif_Init(void);                                                          /* 1 */
ONVIF_API int32_t Onvif_Cleanup(void);                                                       /* 2 */
ONVIF_API int32_t Onvif_SetConnectTime(int32_t waitMs, int32_t tries);                       /* 5 */
ONVIF_API int32_t Onvif_SetDisconnectCallback(OnvifDisconnectCallback callback, void* user); /* 6 */
/* Returns the login handle, 0 with *error set on failure. */
ONVIF_API int32_t Onvif_Login(const char* address, int32_t port, const char* user, const char* password,
                              const void* reserved1, const void* reserved2, int32_t reserved3,
                              int32_t* error);           /* 7 */
ONVIF_API int32_t Onvif_Logout(int32_t loginHandle);     /* 8 */
ONVIF_API int32_t Onvif_StartAlarm(int32_t loginHandle); /* 9 */
ONVIF_API int32_t Onvif_StopAlarm(int32_t loginHandle);  /* 10 */
/* Configuration reads: at most size bytes of the record into buffer, *returned the bytes
 * written. 1 on success. */
ONVIF_API int32_t Onvif_GetConfig(int32_t loginHandle, int32_t command, int32_t channel, void* buffer,
                                  int32_t size, int32_t* returned); /* 12 */
ONVIF_API int32_t Onvif_GetConfigValue(int32_t loginHandle, int32_t command, int32_t channel, void* buffer,
                                       int32_t size, int32_t* returned); /* 13 */
/* An OnvifDeviceInfo (size at least 456). */
ONVIF_API int32_t Onvif_GetDeviceInfo(int32_t loginHandle, int32_t reserved, int32_t channel, void* buffer,
                                      int32_t size, int32_t* returned); /* 15 */
/* 0 or more on success, negative on failure. */
ONVIF_API int32_t Onvif_DeviceControl(int32_t loginHandle, int32_t command, const void* record,
                                      int32_t size);                                        /* 19 */
ONVIF_API int32_t Onvif_MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream); /* 22 */
/* 1 on success, 0 on failure. */
ONVIF_API int32_t Onvif_PTZControl(int32_t loginHandle, int32_t channel, OnvifPtzCommand command,
                                   int32_t stop); /* 23 */
ONVIF_API int32_t Onvif_StartStream(int32_t loginHandle, OnvifStreamRequest request,
                                    OnvifDataCallback callback, void* user); /* 24 */
ONVIF_API int32_t Onvif_StopStream(int32_t streamHandle);                    /* 25 */
/* Up to capacity OnvifLanDevice records into buffer; *count the number found. */
ONVIF_API int32_t Onvif_SearchDevices(void* buffer, int32_t capacity, int32_t* count,
                                      int32_t waitMs); /* 40 */

#ifdef __cplusplus
static_assert(sizeof(OnvifDeviceInfo) == 456, "OnvifDeviceInfo is 456 bytes");
static_assert(__builtin_offsetof(OnvifDeviceInfo, deviceKind) == 260, "device kind at 260");
static_assert(sizeof(OnvifIoConfig) == 160, "OnvifIoConfig is 160 bytes");
static_assert(__builtin_offsetof(OnvifIoConfig, alarmOutputs) == 28, "alarm outputs are the eighth word");
static_assert(sizeof(OnvifChannelEntry) == 304, "OnvifChannelEntry is 304 bytes");
static_assert(sizeof(OnvifChannelConfig) == 9860, "OnvifChannelConfig is 9860 bytes");
static_assert(sizeof(OnvifStreamRequest) == 34 * 4, "OnvifStreamRequest is 34 words");
static_assert(sizeof(OnvifPtzCommand) == 5 * 4, "OnvifPtzCommand is five words");
static_assert(sizeof(OnvifTime) == 60, "OnvifTime is 60 bytes");
static_assert(__builtin_offsetof(OnvifFrameInfo, durationNumerator) == 48, "thirteenth word at 48");
static_assert(sizeof(OnvifLanDevice) == 720, "OnvifLanDevice is 720 bytes");
static_assert(__builtin_offsetof(OnvifLanDevice, deviceKind) == 128, "LAN word at 128");
static_assert(__builtin_offsetof(OnvifLanDevice, name) == 196, "LAN name at 196");
static_assert(__builtin_offsetof(OnvifLanDevice, address) == 324, "LAN address at 324");
static_assert(__builtin_offsetof(OnvifLanDevice, mask) == 356, "LAN mask at 356");
static_assert(__builtin_offsetof(OnvifLanDevice, gateway) == 388, "LAN gateway at 388");
static_assert(__builtin_offsetof(OnvifLanDevice, mac) == 420, "LAN MAC at 420");
static_assert(__builtin_offsetof(OnvifLanDevice, port) == 580, "LAN port at 580");
#endif

#endif /* ONVIFCLIENT_H */
