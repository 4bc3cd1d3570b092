/* Sendra: the maker's device configuration library.
 *
 * It reads and writes a device's configuration records, one get and one save function per
 * configuration area, and runs the device's Wi-Fi and device searches. Sendra never opens a link
 * of its own: each device is a session opened with Sendra_init, which gives it two device-I/O
 * callbacks, and every exchange with the device goes through them (SendraWire.h lists the device
 * commands and their record sizes).
 *
 * Conventions
 *  - Every call takes its record first and the device id last; the device needs an open session.
 *  - Results: 1 (or another value of 0 or more) on success; a failure returns a negative code of
 *    the maker's device protocol (the SENDRA_ERR_* values below, which are the device's own).
 *  - A get fills the whole library record of its area; bytes the device's answer does not cover
 *    are left as they were (callers zero their records first).
 *  - Records are little-endian with fixed sizes; texts are NUL-terminated 8-bit.
 *  - Callbacks run on the thread of the Sendra call that needs them. Sendra_UnInit returns after
 *    the last callback of the closed session has returned.
 */
#ifndef SENDRA_H
#define SENDRA_H

#include <stdint.h>

#ifdef __cplusplus
#define SENDRA_EXTERN_C extern "C"
#else
#define SENDRA_EXTERN_C
#endif
#define SENDRA_API SENDRA_EXTERN_C __attribute__((visibility("default")))

#define SENDRA_OK 1
#define SENDRA_ERR_NOT_SUPPORTED (-10000)
#define SENDRA_ERR_NOT_INITIALISED (-10001) /* no session for the device */
#define SENDRA_ERR_INVALID_PARAM (-10002)
#define SENDRA_ERR_NOT_LOGGED_IN (-11307) /* the device-I/O callback refused */

/* Reads the record of a device command: fills at most length bytes of buffer and the number
 * filled through outLength. Returns 1 (or more) on success, 0 when the device cannot be reached,
 * or a negative device code. */
typedef int32_t (*SendraGetCallback)(int32_t command, int32_t channel, void* buffer, int32_t length,
                                     void* user, int32_t* outLength);
/* Sends the record of a device command. Returns 1 (or more) on success, 0 when the device cannot
 * be reached, or a negative value. */
typedef int32_t (*SendraSaveCallback)(int32_t command, int32_t channel, void* buffer, int32_t length,
                                      void* user);

/* Records passed by value. */
typedef struct SendraUserInfo
{
    uint8_t bytes[6536];
} SendraUserInfo; /* name at 6468 */
typedef struct SendraGroupInfo
{
    uint8_t bytes[6468];
} SendraGroupInfo; /* name at 36 */
typedef struct SendraModifyUser
{
    uint8_t bytes[6568];
} SendraModifyUser;
typedef struct SendraModifyGroup
{
    uint8_t bytes[6500];
} SendraModifyGroup;
typedef struct SendraModifyPassword
{
    uint8_t bytes[96];
} SendraModifyPassword;
/* One stream's video format: compression, resolution, stream control, quality, fps, bit rate,
 * I-frame interval. */
typedef struct SendraVideoFormat
{
    int32_t values[7];
} SendraVideoFormat;

/* ---- Sessions ---- */
SENDRA_API int32_t Sendra_init(SendraGetCallback get, SendraSaveCallback save, void* user, int32_t deviceId);
SENDRA_API int32_t Sendra_UnInit(int32_t deviceId);

/* ---- System ---- */
SENDRA_API int32_t Sendra_GetSystemFunction(void* record, int32_t deviceId);    /* 150 */
SENDRA_API int32_t Sendra_GetSystemVirsionInfo(void* record, int32_t deviceId); /* 636 */
SENDRA_API int32_t Sendra_GetGeneralConfigInfo(void* record, int32_t deviceId); /* 8812 */
SENDRA_API int32_t Sendra_SaveGeneralConfigInfo(void* record, int32_t deviceId);
SENDRA_API int32_t Sendra_GetDefaultSetInfo(void* record, int32_t deviceId); /* 14 */
SENDRA_API int32_t Sendra_ResumeDefault(void* record, int32_t deviceId);
SENDRA_API int32_t Sendra_GetAutoMaintainConfigInfo(void* record, int32_t deviceId); /* 96 */
SENDRA_API int32_t Sendra_SaveAutoMaintainConfigInfo(void* record, int32_t deviceId);
SENDRA_API int32_t Sendra_GetUpgradeConfigInfo(void* record, int32_t deviceId); /* 2988 */
SENDRA_API int32_t Sendra_GetExportConfigInfo(void* record, int32_t deviceId);  /* 65604 */
SENDRA_API int32_t Sendra_SaveImportConfigInfo(void* record, int32_t deviceId);
SENDRA_API int32_t Sendra_GetUartConfigInfo(void* record, int32_t deviceId);  /* 3256 */
SENDRA_API int32_t Sendra_SaveUartConfigInfo(void* record, int32_t deviceId); /* sends 3308 */
SENDRA_API int32_t Sendra_GetPTZConfigInfo(void* record, int32_t deviceId);   /* 17172 */
SENDRA_API int32_t Sendra_SavePTZConfigInfo(void* record, int32_t deviceId);

/* ---- Network ---- */
SENDRA_API int32_t Sendra_GetNetCommonConfigInfo(void* record, int32_t deviceId); /* 2980 */
SENDRA_API int32_t Sendra_SaveNetCommonConfigInfo(void* record, int32_t deviceId);
/* One network service by sub-kind (sendraNetServiceSize gives the record size). */
SENDRA_API int32_t Sendra_GetNetServiceConfigInfo(char* record, int32_t subKind, int32_t deviceId);
SENDRA_API int32_t Sendra_SaveNetServiceConfigInfo(char* record, int32_t subKind, int32_t deviceId);
SENDRA_API int32_t Sendra_SearchWifiDevices(void* record, int32_t deviceId); /* 4484 */

/* ---- Storage and recording ---- */
SENDRA_API int32_t Sendra_GetDiskInfo(void* record, int32_t deviceId);                          /* 5224 */
SENDRA_API int32_t Sendra_SetDiskCtlInfo(void* record, int32_t deviceId);                       /* 10408 */
SENDRA_API int32_t Sendra_GetRecordConfigInfo(void* record, int32_t channel, int32_t deviceId); /* 1372 */
SENDRA_API int32_t Sendra_SaveRecordConfigInfo(void* record, int32_t channel, int32_t deviceId);
SENDRA_API int32_t Sendra_GetSnapshotConfigInfo(void* record, int32_t channel, int32_t deviceId); /* 1356 */
SENDRA_API int32_t Sendra_SaveSnapshotConfigInfo(void* record, int32_t channel, int32_t deviceId);

/* ---- Video ---- */
SENDRA_API int32_t Sendra_GetEncodeConfigInfo(void* record, int32_t channel, int32_t deviceId); /* 3915212 */
SENDRA_API int32_t Sendra_SaveEncodeConfigInfo(void* record, int32_t deviceId);
SENDRA_API int32_t Sendra_GetDisplayConfigInfo(void* record, int32_t deviceId); /* 1367824 */
SENDRA_API int32_t Sendra_SaveDisplayConfigInfo(void* record, int32_t deviceId);
SENDRA_API int32_t Sendra_GetCameraParamInfo(void* record, int32_t channel, int32_t deviceId); /* 23288 */
SENDRA_API int32_t Sendra_SaveCameraParamInfo(void* record, int32_t channel, int32_t deviceId);
SENDRA_API int32_t Sendra_GetChannelModeConfigInfo(void* record, int32_t deviceId); /* 2188 */
SENDRA_API int32_t Sendra_SaveChannelModeConfigInfo(void* record, int32_t deviceId);
/* The 64 channel names, 64 bytes each, from the display record. */
SENDRA_API int32_t Sendra_GetChannelName(void* names, int32_t deviceId);
/* Suggested bit rates (kbit/s, entries 0-5 of the 32-int table) for a stream of an encode
 * record; computed from the record, the device is not asked. */
SENDRA_API int32_t Sendra_GetCodeStreamValue(void* encodeRecord, int32_t channel, int32_t stream,
                                             int32_t* values, int32_t deviceId);
/* The same after the stream's frame rate changed; format is the stream's format before it. */
SENDRA_API int32_t Sendra_FrameChange(void* encodeRecord, int32_t channel, SendraVideoFormat format,
                                      int32_t stream, int32_t* values, int32_t deviceId);

/* ---- Alarms ---- */
SENDRA_API int32_t Sendra_GetAbnormalAlarmConfigInfo(void* record, int32_t deviceId); /* 12828 */
SENDRA_API int32_t Sendra_SaveAbnormalAlarmConfigInfo(void* record, int32_t deviceId);
SENDRA_API int32_t Sendra_GetMotionAlarmConfigInfo(void* record, int32_t channel,
                                                   int32_t deviceId); /* 2720 */
SENDRA_API int32_t Sendra_SaveMotionAlarmConfigInfo(void* record, int32_t channel, int32_t deviceId);
SENDRA_API int32_t Sendra_GetShelterAlarmConfigInfo(void* record, int32_t channel,
                                                    int32_t deviceId); /* 2580 */
SENDRA_API int32_t Sendra_SaveShelterAlarmConfigInfo(void* record, int32_t channel, int32_t deviceId);
SENDRA_API int32_t Sendra_GetVideoLossAlarmConfigInfo(void* record, int32_t channel,
                                                      int32_t deviceId); /* 2576 */
SENDRA_API int32_t Sendra_SaveVideoLossAlarmConfigInfo(void* record, int32_t channel, int32_t deviceId);
/* flag selects the kind of alarm input (0 local); the device keeps one record per kind. */
SENDRA_API int32_t Sendra_GetAlarmInConfigInfo(void* record, int16_t flag, int32_t channel,
                                               int32_t deviceId); /* 166432 */
SENDRA_API int32_t Sendra_SaveAlarmInConfigInfo(void* record, int16_t flag, int32_t channel,
                                                int32_t deviceId);
SENDRA_API int32_t Sendra_GetAlarmOutConfigInfo(void* record, int32_t deviceId); /* 528 */
SENDRA_API int32_t Sendra_SaveAlarmOutConfigInfo(void* record, int32_t deviceId);

/* ---- Device users ---- */
SENDRA_API int32_t Sendra_GetUserManagerConfigInfo(void* record, int32_t deviceId); /* 721972 */
SENDRA_API int32_t Sendra_AddUserInfo(SendraUserInfo user, int32_t deviceId);
SENDRA_API int32_t Sendra_AddGroupInfo(SendraGroupInfo group, int32_t deviceId);
SENDRA_API int32_t Sendra_ModifyUserInfo(SendraModifyUser user, int32_t deviceId);
SENDRA_API int32_t Sendra_ModifyGroupInfo(SendraModifyGroup group, int32_t deviceId);
SENDRA_API int32_t Sendra_ModifyPassword(SendraModifyPassword password, int32_t deviceId);
SENDRA_API int32_t Sendra_DeleteUserInfo(const char* name, int32_t deviceId);
SENDRA_API int32_t Sendra_DeleteGroupInfo(const char* name, int32_t deviceId);

/* ---- Digital channels ---- */
SENDRA_API int32_t Sendra_GetDigChannelInfo(void* record, int32_t deviceId); /* 1239336 */
SENDRA_API int32_t Sendra_SaveDigChannelInfo(void* record, int32_t deviceId);
SENDRA_API int32_t Sendra_GetDigRemoteChannelInfo(void* record, int32_t deviceId); /* 216 */
SENDRA_API int32_t Sendra_SearchLocalDeviceList(void* record, int32_t protocol,
                                                int32_t deviceId);                            /* 102404 */
SENDRA_API int32_t Sendra_SearchDeviceList(void* record, int32_t protocol, int32_t deviceId); /* 102404 */
SENDRA_API int32_t Sendra_ModifyDeviceCommNetInfo(void* record, int32_t deviceId);            /* 220 */
SENDRA_API int32_t Sendra_GetDecorderChannelState(void* record, int32_t deviceId);            /* 13696 */

#endif /* SENDRA_H */
