/* HCNet: Hikvision's device network SDK, as the Hikvision connector uses it: login, logout,
 * real-time streams, key frames and reboot.
 *
 * Conventions
 *  - Login users and real-time plays are numbered from 0; -1 means failure.
 *  - Functions returning int32_t as a truth value return 1 for success and 0 for failure.
 *  - A failing call stores its error number, readable with NET_DVR_GetLastError on the same
 *    thread; a call that succeeds sets it to 0. Error numbers are the HCNET_ERR_* values below.
 *  - Data callbacks run on one of the library's own threads. NET_DVR_StopRealPlay returns only
 *    after the play's callback has returned for the last time (unless called from inside it).
 *  - Texts copied into fixed fields are cut to the field size - 1 and always terminated.
 */
#ifndef HCNETSDK_H
#define HCNETSDK_H

#include <stdint.h>

#ifdef __cplusplus
#define HCNET_API extern "C" __attribute__((visibility("default")))
#else
#define HCNET_API __attribute__((visibility("default")))
#endif

/* ---- Error numbers ---------------------------------------------------------------------------- */
#define HCNET_NOERROR 0
#define HCNET_ERR_PASSWORD 1 /* user name or password wrong */
#define HCNET_ERR_NO_RIGHT 2
#define HCNET_ERR_NOT_INITIALISED 3
#define HCNET_ERR_CHANNEL 4       /* no such channel */
#define HCNET_ERR_CONNECT 7       /* the device does not answer */
#define HCNET_ERR_NETWORK_RECV 10 /* the device stopped answering during the call */
#define HCNET_ERR_TIMEOUT 14
#define HCNET_ERR_PARAMETER 17
#define HCNET_ERR_USER_ID 12 /* not a user id of a login, or its link is lost */
#define HCNET_ERR_NOT_SUPPORTED 23
#define HCNET_ERR_USER_NOT_EXIST 47 /* the device has no such user */
#define HCNET_ERR_USER_LOCKED 153

/* ---- Records ---------------------------------------------------------------------------------- */

/* What a login reports (zero-filled by the caller). */
typedef struct HcDeviceInfo
{
    char serialNumber[48]; /* 0 */
    uint8_t alarmInputs;   /* 48 */
    uint8_t alarmOutputs;  /* 49 */
    uint8_t diskCount;     /* 50 */
    uint8_t deviceKind;    /* 51 */
    uint8_t channelCount;  /* 52: analog channels */
    uint8_t startChannel;  /* 53: the number of the first channel (1) */
    uint8_t reserved[26];  /* 54 */
} HcDeviceInfo;            /* 80 bytes */

/* The stream a real-time play asks for. */
typedef struct HcStreamRequest
{
    int32_t channel;       /* from 1 */
    int32_t linkMode;      /* 0 main stream, 1 sub stream */
    uintptr_t window;      /* 0: the library draws nothing */
    const char* multicast; /* null */
    uint8_t reserved[16];
} HcStreamRequest;

/* Data types of the real-time data callback. */
#define HCNET_DATA_SYSHEAD 1 /* a stream header (not sent by this library) */
#define HCNET_DATA_STREAM 2  /* one video frame, Annex-B H.264 or H.265 */

typedef void (*HcRealDataCallback)(int32_t realHandle, uint32_t dataType, uint8_t* data, uint32_t size,
                                   void* user);

/* ---- Functions -------------------------------------------------------------------------------- */

/* One Init per Cleanup (counted). Cleanup stops every play and logs every user out. */
HCNET_API int32_t NET_DVR_Init(void);
HCNET_API int32_t NET_DVR_Cleanup(void);
HCNET_API uint32_t NET_DVR_GetLastError(void);

/* Login by dotted address and port; info receives what the device reports. Returns the user id
 * (from 0) or -1. */
HCNET_API int32_t NET_DVR_Login_V30(const char* address, uint16_t port, const char* user,
                                    const char* password, HcDeviceInfo* info);
HCNET_API int32_t NET_DVR_Logout(int32_t userId);

/* Starts a real-time play; frames reach callback at the device's frame rate. blocked is not read.
 * Returns the play handle (from 0) or -1. */
HCNET_API int32_t NET_DVR_RealPlay_V30(int32_t userId, const HcStreamRequest* request,
                                       HcRealDataCallback callback, void* user, int32_t blocked);
HCNET_API int32_t NET_DVR_StopRealPlay(int32_t realHandle);

/* Key frame on the main stream, or on the sub stream; channel from 1. */
HCNET_API int32_t NET_DVR_MakeKeyFrame(int32_t userId, int32_t channel);
HCNET_API int32_t NET_DVR_MakeKeyFrameSub(int32_t userId, int32_t channel);

/* The device restarts; its logins are lost. */
HCNET_API int32_t NET_DVR_RebootDVR(int32_t userId);

#ifdef __cplusplus
static_assert(sizeof(HcDeviceInfo) == 80, "HcDeviceInfo is 80 bytes");
static_assert(__builtin_offsetof(HcDeviceInfo, alarmInputs) == 48, "alarm inputs at 48");
static_assert(__builtin_offsetof(HcDeviceInfo, channelCount) == 52, "channel count at 52");
#endif

#endif /* HCNETSDK_H */
