#pragma once
// QuorCloudClientAPI: the maker's cloud-account and update client, as the core library calls it.
//
// This is a stand-in. It never opens a network connection: the "cloud" is the list of cloud
// accounts of the simulated device world (platform/devsim, the world file's "cloudAccounts"),
// and every answer is computed in process. The server address given to QuorCloudClient_Init is
// only remembered. Faults queued in the world for Op::Cloud (device 0) are returned by the next
// call of this client instead of its answer, so tests can provoke any cloud result code.
//
// Results: 1 or more (or a count) on success; on failure one of the codes below.
// Records are little-endian; texts are NUL-terminated 8-bit strings in the local code page.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QUORCLOUD_EXTERN_C extern "C"
#define QUORCLOUD_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QUORCLOUD_EXTERN_C
#define QUORCLOUD_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#define QUORCLOUD_API QUORCLOUD_EXTERN_C __attribute__((visibility("default")))

// Result codes of the client.
#define QUORCLOUD_ERROR_GENERIC (-1)          // the request failed without a stated cause
#define QUORCLOUD_ERROR_NOT_CONNECTED (-2)    // no successful QuorCloudClient_Init yet
#define QUORCLOUD_ERROR_TIMEOUT (-12)         // the service did not answer in time
#define QUORCLOUD_ERROR_NO_SUCH_ACCOUNT (-21) // unknown account name
#define QUORCLOUD_ERROR_WRONG_PASSWORD (-22)  // the account's password differs
#define QUORCLOUD_ERROR_CONNECT (-30)         // the server cannot be reached (no address)
#define QUORCLOUD_ERROR_DEVICE_BOUND (-40)    // the device already belongs to the account
#define QUORCLOUD_ERROR_NO_SUCH_DEVICE (-41)  // the account has no device with that serial
#define QUORCLOUD_ERROR_BAD_ARGUMENT (-42)    // a null pointer or an empty required text

// Capacity of the device-list buffer of QuorCloudClient_GetDeviceByUserName: 100 records.
#define QUORCLOUD_MAX_DEVICES 100
#define QUORCLOUD_DEVICE_LIST_SIZE (QUORCLOUD_MAX_DEVICES * 180)

// One device of an account (180 bytes): the entries of the device list, and the record of a change.
typedef struct QuorCloud_DeviceInfo
{
    char SerialNo[20]; // cloud serial number
    char DeviceName[128];
    char UserName[16]; // device login user
    char Password[16]; // device login password
} QuorCloud_DeviceInfo;
QUORCLOUD_STATIC_ASSERT(sizeof(QuorCloud_DeviceInfo) == 180, "QuorCloud_DeviceInfo is 180 bytes");

// A device to bind to an account (256 bytes, passed by value).
typedef struct QuorCloud_AddDeviceInfo
{
    char SerialNo[32];
    char DeviceName[64];
    char Reserved[64]; // not read
    char Address[32];  // IPv4 address text of the device
    char Port[32];     // port in decimal text
    char UserName[16];
    char Password[16];
} QuorCloud_AddDeviceInfo;
QUORCLOUD_STATIC_ASSERT(sizeof(QuorCloud_AddDeviceInfo) == 256, "QuorCloud_AddDeviceInfo is 256 bytes");

// Answer of an update check (1188 bytes).
typedef struct QuorCloud_UpdateAnswer
{
    int32_t Status;   // 0 up to date, 1 a newer version is offered
    char Ident[32];   // identification text: the caller's goes in, the service's comes out
    char Text1[128];  // first answer text: where the new version can be fetched
    char Text2[1024]; // second answer text: what the new version brings
} QuorCloud_UpdateAnswer;
QUORCLOUD_STATIC_ASSERT(sizeof(QuorCloud_UpdateAnswer) == 1188, "QuorCloud_UpdateAnswer is 1188 bytes");

// The caller's version description for an update check (71936 bytes). Only the two fields below
// are read; the rest is left zero by the caller.
typedef struct QuorCloud_VersionInfo
{
    uint8_t Reserved1[4];
    char Kind[2]; // "1": the desktop client
    uint8_t Reserved2[62];
    char Version[14]; // the client's version text
    uint8_t Reserved3[71936 - 82];
} QuorCloud_VersionInfo;
QUORCLOUD_STATIC_ASSERT(sizeof(QuorCloud_VersionInfo) == 71936, "QuorCloud_VersionInfo is 71936 bytes");
QUORCLOUD_STATIC_ASSERT(offsetof(QuorCloud_VersionInfo, Version) == 68,
                        "QuorCloud_VersionInfo.Version at 68");

// Connects to the service at server:port within timeoutMs. 1 when connected, else an error code
// (QUORCLOUD_ERROR_CONNECT for a null or empty server or a port of 0 or less).
QUORCLOUD_API int QuorCloudClient_Init(const char* server, int port, int timeoutMs);

// Writes the account's devices as QuorCloud_DeviceInfo records into buffer, which holds
// QUORCLOUD_DEVICE_LIST_SIZE bytes (at most QUORCLOUD_MAX_DEVICES records are written). Returns
// the number of records written, or an error code (-21 unknown account, -22 wrong password).
QUORCLOUD_API int QuorCloudClient_GetDeviceByUserName(void* buffer, const char* user, const char* password);

// Binds a device to the account. 1, or an error code (-40 when the serial is already bound).
QUORCLOUD_API int QuorCloudClient_AddDevice(QuorCloud_AddDeviceInfo device, const char* user,
                                            const char* password);

// Changes name, user and password of the account's device with the record's serial. 1, or an
// error code (-41 when the account has no such device).
QUORCLOUD_API int QuorCloudClient_ChangeDevInfo(const QuorCloud_DeviceInfo* device, const char* user,
                                                const char* password);

// Unbinds the device with that serial from the account. 1, or an error code.
QUORCLOUD_API int QuorCloudClient_DeleteDevice(const char* serial, const char* user, const char* password);

// Asks whether a newer client version exists. answer is filled (its Ident is kept as the caller
// wrote it); the result is 0 or more on success, negative on failure. kind is 1 for the desktop
// client. The offered version is the stand-in's setting QUORCLOUD_LATEST_VERSION (environment);
// without it every version is up to date.
QUORCLOUD_API int QuorCloudClient_TestUpdate(QuorCloud_UpdateAnswer* answer,
                                             const QuorCloud_VersionInfo* version, int kind);

// Stand-in control, for tests: forgets the connection and every change made to the accounts,
// so the accounts read as the world file states them again.
QUORCLOUD_API void QuorCloudSim_Reset(void);
