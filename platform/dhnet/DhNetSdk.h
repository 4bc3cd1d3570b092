/* DhNet: Dahua's device network SDK, as the Dahua connector uses it: login, real-time streams,
 * PTZ, record search, playback and download of record files, LAN search, time, alarm listening
 * and reboot. The import ordinal of each function is given in its comment.
 *
 * Conventions
 *  - Handles (login, stream, playback, download) are positive int32; 0 means failure. Logins are
 *    numbered from 1.
 *  - Functions returning int32_t as a truth value return 1 for success and 0 for failure.
 *  - A failing call stores its error code, readable with DhNet_GetLastError on the same thread; a
 *    call that succeeds sets it to 0. Error codes are DHNET_ERROR(n) with the numbers below.
 *  - Callbacks run on one of the library's own threads. Stopping a stream, playback or download
 *    returns only after its callbacks have returned for the last time.
 *  - Times are local calendar times. Texts copied into fixed fields are cut to the field size - 1
 *    and always terminated. Records are little-endian with the byte offsets given.
 */
#ifndef DHNETSDK_H
#define DHNETSDK_H

#include <stdint.h>

#ifdef __cplusplus
#define DHNET_API extern "C" __attribute__((visibility("default")))
#else
#define DHNET_API __attribute__((visibility("default")))
#endif

/* ---- Error codes ------------------------------------------------------------------------------ */
#define DHNET_ERROR(n) ((int32_t)(0x80000000u | (uint32_t)(n)))
#define DHNET_NOERROR 0
#define DHNET_ERR_NETWORK 2 /* the device does not answer */
#define DHNET_ERR_NOT_SUPPORTED 3
#define DHNET_ERR_INVALID_HANDLE 4
#define DHNET_ERR_OPEN_FILE 5 /* a local file could not be written */
#define DHNET_ERR_PARAMETER 7
#define DHNET_ERR_NOT_INITIALISED 8
#define DHNET_ERR_NO_RECORD 11 /* no record matches */
#define DHNET_ERR_NO_RIGHT 25
#define DHNET_ERR_PASSWORD 100
#define DHNET_ERR_NO_SUCH_USER 101
#define DHNET_ERR_USER_LOCKED 104
#define DHNET_ERR_BLACKLISTED 105
#define DHNET_ERR_NOT_LOGGED_IN 107 /* the login is unknown or its link is lost */

/* ---- Records ---------------------------------------------------------------------------------- */

typedef struct DhTime
{
    int32_t year, month, day, hour, minute, second;
} DhTime; /* 24 bytes */

/* What a login reports (zero-filled by the caller). */
typedef struct DhDeviceInfo
{
    char serialNumber[48]; /* 0 */
    uint8_t alarmInputs;   /* 48 */
    uint8_t alarmOutputs;  /* 49 */
    uint8_t diskCount;     /* 50 */
    uint8_t deviceKind;    /* 51 */
    uint8_t channelCount;  /* 52 */
} DhDeviceInfo;            /* 53 bytes */

/* Network parameters of the library (DhNet_SetNetworkParam). */
typedef struct DhNetParam
{
    int32_t waitMs;        /* 0: the wait of an answer */
    int32_t connectWaitMs; /* 4 */
    int32_t connectTries;  /* 8 */
    int32_t subConnectMs;  /* 12 */
    int32_t reserved[8];
} DhNetParam; /* 48 bytes */

/* One record file on the device. The device knows a file by its channel, drive, start cluster and
 * times; a download names the file by this record. */
typedef struct DhRecordFile
{
    uint32_t channel;      /* 0 */
    char fileName[128];    /* 4: left empty by the device */
    uint32_t size;         /* 132: KiB */
    DhTime begin;          /* 136 */
    DhTime end;            /* 160 */
    uint32_t driveNo;      /* 184 */
    uint32_t startCluster; /* 188 */
    uint8_t recordType;    /* 192: 0 regular, 1 alarm, 2 motion, 3 manual */
    uint8_t importance;    /* 193 */
    uint8_t hint;          /* 194 */
    uint8_t reserved;      /* 195 */
} DhRecordFile;            /* 196 bytes */

/* One device found by a LAN search. */
typedef struct DhLanDevice
{
    char address[16];     /* 0 */
    int32_t port;         /* 16 */
    char mask[16];        /* 20 */
    char gateway[16];     /* 36 */
    char mac[40];         /* 52 */
    uint8_t reserved[64]; /* 92 */
} DhLanDevice;            /* 156 bytes */

/* Record types of a search (DhNet_QueryRecordFile): 0 all, 1 alarm, 2 motion, 3 regular, 4 manual. */

/* Stream kinds of DhNet_RealPlayEx. */
#define DHNET_STREAM_MAIN 2
#define DHNET_STREAM_SUB 3

/* Data type of the data callbacks: one video frame, Annex-B H.264 or H.265. */
#define DHNET_DATA_VIDEO 0

/* ---- Callbacks -------------------------------------------------------------------------------- */

typedef void (*DhDisconnectCallback)(int32_t loginHandle, const char* address, int32_t port, void* user);
typedef void (*DhDataCallback)(int32_t handle, int32_t dataType, uint8_t* data, int32_t size, void* user);
/* Progress of a playback or download in KiB; current -1 once, at the end. A download whose file
 * cannot be written reports current DHNET_POS_DISK_FULL (no space left, the quota or the file size
 * limit reached) or DHNET_POS_WRITE_FAILED (another fault) once instead, and nothing after it. */
#define DHNET_POS_WRITE_FAILED (-2)
#define DHNET_POS_DISK_FULL (-3)
typedef void (*DhPositionCallback)(int32_t handle, int32_t total, int32_t current, void* user);

/* ---- Functions -------------------------------------------------------------------------------- */

DHNET_API int32_t DhNet_Init(DhDisconnectCallback disconnect, void* user); /* 1 */
DHNET_API void DhNet_Cleanup(void);                                        /* 2 */
DHNET_API void DhNet_SetConnectTime(int32_t waitMs, int32_t tries);        /* 3 */
/* Returns the login handle, 0 on failure with *error (and the last error) set. */
DHNET_API int32_t DhNet_Login(const char* address, uint16_t port, const char* user, const char* password,
                              DhDeviceInfo* info, int32_t* error); /* 5 */
DHNET_API int32_t DhNet_Logout(int32_t loginHandle);               /* 6 */
DHNET_API int32_t DhNet_StopListen(int32_t loginHandle);           /* 9 */
DHNET_API int32_t DhNet_StopRealPlay(int32_t streamHandle);        /* 12 */
DHNET_API int32_t DhNet_SetRealDataCallBack(int32_t streamHandle, DhDataCallback callback,
                                            void* user); /* 20 */
/* Files of a channel and type overlapping [begin, end], by begin time, as many as fit. 1 with
 * *count (0 when none match), 0 on failure. */
DHNET_API int32_t DhNet_QueryRecordFile(int32_t loginHandle, int32_t channel, int32_t recordType,
                                        const DhTime* begin, const DhTime* end, const char* cardId,
                                        DhRecordFile* files, int32_t bufferSize, int32_t* count,
                                        int32_t waitMs, int32_t byTime);      /* 22 */
DHNET_API int32_t DhNet_PausePlayBack(int32_t playbackHandle, uint8_t pause); /* 24 */
/* Seeks to offsetSeconds from the begin; offsetBytes is read only when offsetSeconds is
 * 0xffffffff (then: that many KiB from the begin). */
DHNET_API int32_t DhNet_SeekPlayBack(int32_t playbackHandle, uint32_t offsetSeconds,
                                     uint32_t offsetBytes);   /* 25 */
DHNET_API int32_t DhNet_StopPlayBack(int32_t playbackHandle); /* 26 */
DHNET_API int32_t DhNet_DownloadByRecordFile(int32_t loginHandle, const DhRecordFile* file, const char* path,
                                             DhPositionCallback position, void* user); /* 32 */
DHNET_API int32_t DhNet_StopDownload(int32_t downloadHandle);                          /* 33 */
/* Commands 0-13 move the camera at speed; stop non-zero ends the movement. */
DHNET_API int32_t DhNet_PTZControl(int32_t loginHandle, int32_t channel, int32_t command, uint8_t speed,
                                   int32_t stop);                                           /* 40 */
DHNET_API int32_t DhNet_SetDeviceTime(int32_t loginHandle, const DhTime* time);             /* 54 */
DHNET_API int32_t DhNet_MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream); /* 63 */
DHNET_API int32_t DhNet_RebootDev(int32_t loginHandle);                                     /* 79 */
DHNET_API int32_t DhNet_StartListen(int32_t loginHandle);                                   /* 85 */
/* window is not read; frames reach the callback set with DhNet_SetRealDataCallBack. */
DHNET_API int32_t DhNet_RealPlayEx(int32_t loginHandle, int32_t channel, uintptr_t window,
                                   int32_t streamKind); /* 88 */
DHNET_API int32_t DhNet_GetLastError(void);             /* 90 */
DHNET_API int32_t DhNet_PlayBackByTime(int32_t loginHandle, int32_t channel, const DhTime* begin,
                                       const DhTime* end, uintptr_t window, DhPositionCallback position,
                                       void* positionUser, DhDataCallback data, void* dataUser); /* 92 */
/* Options of the library's start; both 0. */
DHNET_API int32_t DhNet_SetInitOption(int32_t option, int32_t value); /* 127 */
DHNET_API void DhNet_SetNetworkParam(const DhNetParam* param);        /* 133 */
/* DhLanDevice records into buffer (as many as fit); *bytes the bytes written. */
DHNET_API int32_t DhNet_SearchDevices(char* buffer, int32_t size, int32_t* bytes, int32_t waitMs,
                                      const char* localAddress); /* 134 */

#ifdef __cplusplus
static_assert(sizeof(DhTime) == 24, "DhTime is 24 bytes");
static_assert(sizeof(DhDeviceInfo) == 53, "DhDeviceInfo is 53 bytes");
static_assert(sizeof(DhNetParam) == 48, "DhNetParam is 48 bytes");
static_assert(sizeof(DhRecordFile) == 196, "DhRecordFile is 196 bytes");
static_assert(__builtin_offsetof(DhRecordFile, size) == 132, "size at 132");
static_assert(__builtin_offsetof(DhRecordFile, begin) == 136, "begin at 136");
static_assert(__builtin_offsetof(DhRecordFile, end) == 160, "end at 160");
static_assert(__builtin_offsetof(DhRecordFile, driveNo) == 184, "drive at 184");
static_assert(__builtin_offsetof(DhRecordFile, recordType) == 192, "record type at 192");
static_assert(sizeof(DhLanDevice) == 156, "DhLanDevice is 156 bytes");
static_assert(__builtin_offsetof(DhLanDevice, mac) == 52, "MAC at 52");
#endif

#endif /* DHNETSDK_H */
