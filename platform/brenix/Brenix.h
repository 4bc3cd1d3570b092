/* Brenix: the maker's device network SDK for its own-protocol devices (DVRs, NVRs, IP cameras).
 *
 * This is the library's interface as the own-protocol connector, the configuration module and
 * the configuration bindings use it: session set-up, login, real-time streams, record search,
 * playback and download, configuration, PTZ, talk, LAN search, alarm subscription, upgrade,
 * device log, reboot, time and IP change without login.
 *
 * Conventions
 *  - Handles (login, stream, playback, download, talk, upgrade) are positive int32; 0 means failure.
 *  - A failing call stores its error code, readable with Brenix_GetLastError on the same thread;
 *    a call that succeeds sets it to 0. Error codes are the BRENIX_ERR_* values below.
 *  - Every callback runs on one of the library's own threads, never on the caller's.
 *  - Stopping a stream, playback, download, talk or upgrade returns only after that handle's
 *    callbacks have returned for the last time (unless it is called from inside one of them).
 *  - Texts are NUL-terminated 8-bit (UTF-8); texts copied into fixed fields are cut to the field
 *    size - 1 and always terminated.
 *  - Records are little-endian with the byte offsets given; their sizes are checked below.
 */
#ifndef BRENIX_H
#define BRENIX_H

#include <stdint.h>

#ifdef __cplusplus
#define BRENIX_EXTERN_C extern "C"
#else
#define BRENIX_EXTERN_C
#endif
#define BRENIX_API BRENIX_EXTERN_C __attribute__((visibility("default")))

/* ---- Error codes ------------------------------------------------------------------------------ */
#define BRENIX_OK 0
#define BRENIX_ERR_NOT_SUPPORTED (-10000)
#define BRENIX_ERR_NOT_INITIALISED (-10001)
#define BRENIX_ERR_INVALID_PARAM (-10002)
#define BRENIX_ERR_INVALID_HANDLE (-10003)
#define BRENIX_ERR_TIMEOUT (-10005)
#define BRENIX_ERR_NO_DEVICE (-10007)
#define BRENIX_ERR_UNKNOWN_COMMAND (-11000)
#define BRENIX_ERR_BAD_REQUEST (-11001)
#define BRENIX_ERR_CONFIG_FAILED (-11200)
#define BRENIX_ERR_CONFIG_NOT_FOUND (-11201)
#define BRENIX_ERR_CONFIG_BAD_VALUE (-11202)
#define BRENIX_ERR_NO_RIGHT (-11300)
#define BRENIX_ERR_WRONG_PASSWORD (-11301)
#define BRENIX_ERR_NO_SUCH_USER (-11302)
#define BRENIX_ERR_USER_LOCKED (-11303)
#define BRENIX_ERR_BLACKLISTED (-11304)
#define BRENIX_ERR_NOT_LOGGED_IN (-11307)
#define BRENIX_ERR_PASSWORD_FORMAT (-11314)
#define BRENIX_ERR_PASSWORD_REJECTED (-11315)
#define BRENIX_ERR_SAVED_NEED_REBOOT (-11400)
#define BRENIX_ERR_SAVED_NEED_RESTART (-11401)
#define BRENIX_ERR_VERIFY_FAILED (-11404) /* network change without login: bad account */
#define BRENIX_ERR_VERIFY_LOCKED (-11405)
#define BRENIX_ERR_NOT_FOUND (-11500) /* no recording for a file or time span */
#define BRENIX_ERR_NET_TIMEOUT (-11613)
#define BRENIX_ERR_DEVICE_BUSY (-11700)

/* ---- Records ---------------------------------------------------------------------------------- */

/* A calendar time in the computer's local time. */
typedef struct BrenixTime
{
    int32_t year;  /* four digits */
    int32_t month; /* 1-12 */
    int32_t day;
    int32_t weekday; /* 0 Sunday; not read by the library */
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t isDst; /* daylight-saving flag */
} BrenixTime;      /* 32 bytes */

/* What a login reports about the device (zero-filled by the caller). */
typedef struct BrenixDeviceInfo
{
    char softwareVersion[64]; /* 0 */
    char hardwareVersion[64]; /* 64 */
    char deviceName[64];      /* 128 */
    char buildTime[32];       /* 192 */
    char serialNumber[64];    /* 224: cloud serial, may be empty */
    int32_t analogChannels;   /* 288 */
    int32_t videoOutChannels; /* 292 */
    int32_t alarmInputs;      /* 296 */
    int32_t alarmOutputs;     /* 300 */
    int32_t talkInChannels;   /* 304 */
    int32_t talkOutChannels;  /* 308 */
    int32_t extraStreams;     /* 312 */
    int32_t audioInChannels;  /* 316 */
    int32_t combineSwitch;    /* 320 */
    int32_t digitalChannels;  /* 324 */
    uint32_t runSeconds;      /* 328 */
    int32_t deviceType;       /* 332 */
    char uuid[64];            /* 336 */
    char macAddress[32];      /* 400 */
    uint8_t reserved[384];    /* 432 */
} BrenixDeviceInfo;           /* 816 bytes */

/* The stream a real-time play asks for. */
typedef struct BrenixStreamRequest
{
    int32_t channel; /* from 0 */
    int32_t stream;  /* 0 main, 1 sub */
    int32_t mode;    /* 0 */
    int32_t reserved;
    int32_t window;    /* 0; the library draws nothing */
} BrenixStreamRequest; /* 20 bytes */

/* A record file on the device. */
typedef struct BrenixFileRecord
{
    int32_t channel;
    int32_t size;       /* KiB */
    char fileName[108]; /* the device's name of the file */
    BrenixTime begin;
    BrenixTime end;
    int32_t streamType; /* 0 main */
    int32_t reserved;
} BrenixFileRecord; /* 188 bytes */

/* Condition of a record search. */
typedef struct BrenixSearchCondition
{
    int32_t channel;
    int32_t type;     /* 0 all, 1 alarm, 2 motion, 3 regular, 4 manual */
    int32_t begin[6]; /* year, month, day, hour, minute, second; local time */
    int32_t end[6];
    int32_t reserved[16]; /* zero */
} BrenixSearchCondition;  /* 120 bytes */

/* Condition of a time-span playback or download. */
typedef struct BrenixTimeCondition
{
    int32_t channel;
    int32_t type;     /* 0 */
    int32_t begin[6]; /* year, month, day, hour, minute, second; local time */
    int32_t end[6];
    char fileName[40]; /* a download into a directory receives the name of the file written */
} BrenixTimeCondition; /* 96 bytes */

/* Condition of a device log query. */
typedef struct BrenixLogCondition
{
    int32_t type;     /* 0 all, else the log category 1-7 */
    int32_t position; /* the first entry's position; 0 from the start */
    BrenixTime begin;
    BrenixTime end;
} BrenixLogCondition; /* 72 bytes */

/* One device log entry. */
typedef struct BrenixLogEntry
{
    char type[24];    /* 0: the log type word ("LogIn", "Reboot" ...) */
    char user[32];    /* 24 */
    char content[64]; /* 56 */
    int32_t reserved; /* 120 */
    BrenixTime time;  /* 124 */
    int32_t position; /* 156 */
} BrenixLogEntry;     /* 160 bytes */

#define BRENIX_LOG_MAX_ENTRIES 128
/* The answer area of a log query: a count, then the entries (at most 128 per answer; a full
 * answer means more may follow from the last entry's position + 1). */
typedef struct BrenixLogAnswer
{
    int32_t count;
    BrenixLogEntry entries[BRENIX_LOG_MAX_ENTRIES];
} BrenixLogAnswer; /* 20484 bytes */

/* One device found by a LAN search. */
typedef struct BrenixLanDevice
{
    char hostName[64];      /* 0 */
    uint8_t address[4];     /* 64: IPv4, first octet first */
    uint8_t mask[4];        /* 68 */
    uint8_t gateway[4];     /* 72 */
    char ipv6LinkLocal[32]; /* 76 */
    char ipv6Address[64];   /* 108 */
    char ipv6Gateway[64];   /* 172 */
    int32_t httpPort;       /* 236 */
    int32_t tcpPort;        /* 240: the port a login uses */
    int32_t sslPort;        /* 244 */
    int32_t udpPort;        /* 248 */
    int32_t maxConnections; /* 252 */
    int32_t monitorMode;    /* 256 */
    int32_t maxBitRate;     /* 260 */
    int32_t channelCount;   /* 264 */
    uint8_t dhcp;           /* 268 */
    char mac[32];           /* 269 */
    char serialNumber[64];  /* 301 */
    uint8_t reserved[35];   /* 365 */
} BrenixLanDevice;          /* 400 bytes */

/* The network settings a change without login sends (command 20). */
typedef struct BrenixNetConfig
{
    char hostName[64];      /* 0 */
    uint32_t address;       /* 64: network byte order */
    uint32_t mask;          /* 68 */
    uint32_t gateway;       /* 72 */
    int32_t httpPort;       /* 76 */
    int32_t tcpPort;        /* 80 */
    int32_t sslPort;        /* 84 */
    int32_t udpPort;        /* 88 */
    int32_t maxConnections; /* 92 */
    int32_t monitorMode;    /* 96 */
    int32_t maxBitRate;     /* 100 */
    int32_t reserved1;      /* 104 */
    uint8_t dhcp;           /* 108 */
    char mac[32];           /* 109: the device to change */
    char userName[64];      /* 141 */
    char password[64];      /* 205 */
    char localMac[32];      /* 269: the computer's MAC */
    uint8_t pad[3];         /* 301 */
    int32_t flag;           /* 304 */
    uint8_t reserved2[92];  /* 308 */
} BrenixNetConfig;          /* 400 bytes */

/* An alarm as the message callback delivers it. */
typedef struct BrenixAlarmInfo
{
    int32_t channel; /* 0 */
    int32_t event;   /* 4: BRENIX_EVENT_* */
    int32_t status;  /* 8: alarm inputs (events 1-3) 1 on, 0 off; other events 0 starts, 1 ends */
    BrenixTime time; /* 12: the device's clock */
} BrenixAlarmInfo;   /* 44 bytes */

#define BRENIX_EVENT_LOCAL_ALARM 1
#define BRENIX_EVENT_NET_ALARM 2
#define BRENIX_EVENT_MANUAL_ALARM 3
#define BRENIX_EVENT_MOTION 4
#define BRENIX_EVENT_VIDEO_LOSS 5
#define BRENIX_EVENT_BLIND 6
#define BRENIX_EVENT_STORAGE_ERROR 11
#define BRENIX_EVENT_STORAGE_FULL 12
#define BRENIX_EVENT_VIDEO_ANALYSIS 25

/* Data types of the data callbacks. Media blocks are one frame behind the private frame header:
 * 00 00 01 FC (video key frame, 16-byte header: 2, frame rate, width / 8, height / 8, packed
 * time, length), 00 00 01 FD (video frame, 8 bytes: length), 00 00 01 FA (audio, 8 bytes: codec
 * 14 = G.711 A-law, 2, 16-bit length). The packed time holds, from bit 0: second (6 bits),
 * minute (6), hour (5), day (5), month (4), year - 2016 (6). */
#define BRENIX_DATA_MEDIA 0

/* Connect modes of a login. */
#define BRENIX_CONNECT_ADDRESS 0
#define BRENIX_CONNECT_UPGRADE 1 /* the login Brenix_LoginEx makes for an upgrade */
#define BRENIX_CONNECT_CLOUD 2   /* the address is a cloud serial */
#define BRENIX_CONNECT_UUID 6    /* the address is a UUID */

/* Playback control actions. */
#define BRENIX_PLAY_PAUSE 0
#define BRENIX_PLAY_RESUME 1
#define BRENIX_PLAY_SEEK 2 /* value: seconds from the file's or span's begin */
#define BRENIX_PLAY_FAST 3 /* value: level 0-3, 0 normal speed */
#define BRENIX_PLAY_SLOW 4 /* value: level 0-3 */

/* Special configuration reads. */
#define BRENIX_SPECIAL_ABILITY 1
#define BRENIX_SPECIAL_DISK 2
#define BRENIX_SPECIAL_STATE 7

/* Upgrade states. */
#define BRENIX_UPGRADE_DONE 1
#define BRENIX_UPGRADE_RUNNING 2
#define BRENIX_UPGRADE_FAILED 3

/* Configuration commands with a meaning of their own. */
#define BRENIX_NETCFG_COMMON 20 /* Brenix_SetNetConfigWithoutLogin: a BrenixNetConfig */

/* ---- Callbacks -------------------------------------------------------------------------------- */

/* A login was lost (device gone, link dropped). */
typedef void (*BrenixDisconnectCallback)(int32_t loginHandle, const char* address, int32_t port, void* user);
/* A device that lost a login answers again (the login itself stays lost). */
typedef void (*BrenixReconnectCallback)(int32_t loginHandle, const char* address, int32_t port, void* user);
/* A message of a login that subscribed to alarms: data is a BrenixAlarmInfo. Return non-zero. */
typedef int (*BrenixMessageCallback)(int32_t loginHandle, char* data, int32_t length, void* user);
/* Media of a real-time stream, a playback or a download. */
typedef void (*BrenixDataCallback)(int32_t handle, int32_t dataType, uint8_t* data, int32_t length,
                                   void* user);
/* Progress of a playback or download: total and current in KiB; current -1 once, at the end. A
 * download whose file cannot be written reports current BRENIX_POS_DISK_FULL (no space left, the
 * quota or the file size limit reached) or BRENIX_POS_WRITE_FAILED (another fault) once instead,
 * and nothing after it: the download has ended, what was written is left as it is. */
#define BRENIX_POS_WRITE_FAILED (-2)
#define BRENIX_POS_DISK_FULL (-3)
typedef void (*BrenixPositionCallback)(int32_t handle, int32_t total, int32_t current, void* user);
/* Audio from the device while talking: blocks behind the private audio header. */
typedef void (*BrenixTalkCallback)(int32_t talkHandle, char* data, int32_t length, int32_t dataType,
                                   void* user);
/* One device of a LAN search. */
typedef void (*BrenixSearchCallback)(const BrenixLanDevice* device, void* user);
/* Upgrade progress: see Brenix_GetUpgradeState for the state at the time of the call. */
typedef void (*BrenixUpgradeCallback)(int32_t loginHandle, int32_t upgradeHandle, int32_t totalSize,
                                      int32_t sendSize, void* user);

/* ---- Functions -------------------------------------------------------------------------------- */

/* Session of the library: one Init per Cleanup (counted). Cleanup stops every stream, playback,
 * download, talk and upgrade, logs every login out and waits for running callbacks. */
BRENIX_API int32_t Brenix_Init(BrenixDisconnectCallback disconnect, void* user);
BRENIX_API int32_t Brenix_Cleanup(void);
BRENIX_API int32_t Brenix_GetLastError(void);
/* Wait of a login per try, and the number of tries. */
BRENIX_API int32_t Brenix_SetConnectTime(int32_t waitMs, int32_t tries);

/* Login by address and port (connect mode 0), by cloud serial (2) or UUID (6; port not read).
 * Returns the login handle, 0 on failure with *error (and the last error) set. */
BRENIX_API int32_t Brenix_Login(const char* address, int32_t port, const char* user, const char* password,
                                BrenixDeviceInfo* info, int32_t* error, int32_t connectMode);
/* The login an upgrade makes; mode BRENIX_CONNECT_UPGRADE. */
BRENIX_API int32_t Brenix_LoginEx(const char* address, uint16_t port, const char* user, const char* password,
                                  BrenixDeviceInfo* info, int32_t mode, int32_t* error);
BRENIX_API int32_t Brenix_Logout(int32_t loginHandle); /* also for a lost login */

BRENIX_API int32_t Brenix_SetMessageCallback(BrenixMessageCallback callback, void* user);
BRENIX_API int32_t Brenix_SetReconnectCallback(BrenixReconnectCallback callback, void* user);
BRENIX_API int32_t Brenix_StartAlarmListen(int32_t loginHandle);
BRENIX_API int32_t Brenix_StopAlarmListen(int32_t loginHandle);

/* Configuration records by command and channel (-1 the whole device). Get returns 1 and the
 * record's size in *returned; a record never saved reads as zeros of the buffer's size. Set
 * returns 1, or BRENIX_ERR_SAVED_NEED_REBOOT when the change waits for a reboot. Failures return
 * the error code. */
BRENIX_API int32_t Brenix_GetConfig(int32_t loginHandle, int32_t command, int32_t channel, void* buffer,
                                    int32_t size, int32_t* returned, int32_t waitMs);
BRENIX_API int32_t Brenix_SetConfig(int32_t loginHandle, int32_t command, int32_t channel, const void* buffer,
                                    int32_t size, int32_t waitMs);
/* Command 20 with a BrenixNetConfig: moves the device with that MAC to a new address. */
BRENIX_API int32_t Brenix_SetNetConfigWithoutLogin(int32_t command, int32_t channel, const void* buffer,
                                                   int32_t size, int32_t waitMs);
/* A read without record size: the library answers whether the device has the area and leaves
 * the buffer as it is. */
BRENIX_API int32_t Brenix_GetSpecialConfig(int32_t loginHandle, void* buffer, int32_t kind, int32_t waitMs);

/* Device log: condition a BrenixLogCondition, buffer a BrenixLogAnswer (size at least 4 bytes;
 * as many entries as fit, at most 128). Non-zero on success. */
BRENIX_API int32_t Brenix_FindDeviceLog(int32_t loginHandle, const BrenixLogCondition* condition,
                                        void* buffer, int32_t size, int32_t waitMs);

/* Real-time streams: frames reach the data callback (set with Brenix_SetRealDataCallback) at the
 * device's frame rate. The frames sent before the callback was first set (from the last key frame
 * on) reach it from within Brenix_SetRealDataCallback, on the caller's thread, before any later one. */
BRENIX_API int32_t Brenix_StartRealPlay(int32_t loginHandle, const BrenixStreamRequest* request);
BRENIX_API int32_t Brenix_StopRealPlay(int32_t streamHandle, int32_t reserved);
BRENIX_API int32_t Brenix_SetRealDataCallback(int32_t streamHandle, BrenixDataCallback callback, void* user);
BRENIX_API int32_t Brenix_MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream);

/* Record search: at most 64 files per call, by begin time; when 64 come back, ask again from the
 * 64th file's end time. Returns 1 (with *count, possibly 0) or 0 on failure. */
BRENIX_API int32_t Brenix_FindRecordFiles(int32_t loginHandle, const BrenixSearchCondition* condition,
                                          BrenixFileRecord* files, int32_t bufferSize, int32_t* count,
                                          int32_t waitMs);

/* Playback of a file (by its name and channel) or of a time span, at 25 fps; download of a file
 * to a path, or of a time span into a directory, faster than real time. Position callbacks
 * report progress in KiB and current -1 once at the end. */
BRENIX_API int32_t Brenix_PlayBackByFile(int32_t loginHandle, const BrenixFileRecord* file,
                                         BrenixPositionCallback position, BrenixDataCallback data,
                                         void* user);
BRENIX_API int32_t Brenix_PlayBackByTime(int32_t loginHandle, const BrenixTimeCondition* condition,
                                         BrenixDataCallback data, void* dataUser,
                                         BrenixPositionCallback position, void* positionUser);
BRENIX_API int32_t Brenix_StopPlayBack(int32_t playbackHandle);
BRENIX_API int32_t Brenix_PlayBackControl(int32_t playbackHandle, int32_t action, int32_t value);
BRENIX_API int32_t Brenix_DownloadByFile(int32_t loginHandle, const BrenixFileRecord* file, const char* path,
                                         BrenixPositionCallback position, void* user, int32_t reserved);
/* The file is written into directory; its name goes into condition->fileName. */
BRENIX_API int32_t Brenix_DownloadByTime(int32_t loginHandle, BrenixTimeCondition* condition,
                                         const char* directory, int32_t reserved1,
                                         BrenixPositionCallback position, void* user, int32_t reserved2);
BRENIX_API int32_t Brenix_StopDownload(int32_t downloadHandle);

/* PTZ: commands 0-13 move (speed), others take values; the block form takes four int32
 * {p1, p2, p3, stop}. */
BRENIX_API int32_t Brenix_PTZControl(int32_t loginHandle, int32_t channel, int32_t command, int32_t stop,
                                     int32_t speed);
BRENIX_API int32_t Brenix_PTZControlEx(int32_t loginHandle, int32_t channel, int32_t command, int32_t p1,
                                       int32_t p2, int32_t p3, int32_t stop);
BRENIX_API int32_t Brenix_PTZControlBlock(int32_t loginHandle, int32_t channel, const int32_t* block);

/* Device control: type 0 reboots the device (its logins are lost, it answers again later). */
BRENIX_API int32_t Brenix_DeviceControl(int32_t loginHandle, int32_t type, int32_t waitMs);
BRENIX_API int32_t Brenix_SetDeviceTime(int32_t loginHandle, const BrenixTime* time);

/* LAN search: BrenixLanDevice records into buffer (as many as fit; *bytes the bytes written), or
 * one callback per device on a library thread before the call returns. Non-zero on success. */
BRENIX_API int32_t Brenix_SearchDevice(void* buffer, int32_t size, int32_t* bytes, int32_t waitMs);
BRENIX_API int32_t Brenix_SearchDeviceCallback(BrenixSearchCallback callback, void* user, int32_t waitMs);

/* Talk: the device's audio reaches callback every 40 ms; data sent is G.711 behind the audio
 * header. */
BRENIX_API int32_t Brenix_StartTalk(int32_t loginHandle, BrenixTalkCallback callback, void* user);
BRENIX_API int32_t Brenix_SendTalkData(int32_t talkHandle, const char* data, int32_t length);
BRENIX_API int32_t Brenix_StopTalk(int32_t talkHandle);

/* Upgrade on a login made with Brenix_LoginEx: a local firmware file, or online (path names the
 * version). Progress reaches callback; Brenix_GetUpgradeState gives the state (BRENIX_UPGRADE_*). */
BRENIX_API int32_t Brenix_StartUpgrade(int32_t loginHandle, const char* path, int32_t reserved,
                                       BrenixUpgradeCallback callback, void* user);
BRENIX_API int32_t Brenix_StartOnlineUpgrade(int32_t loginHandle, const char* path, int32_t reserved,
                                             BrenixUpgradeCallback callback, void* user);
BRENIX_API int32_t Brenix_GetUpgradeState(int32_t upgradeHandle);
BRENIX_API int32_t Brenix_CloseUpgrade(int32_t upgradeHandle);

#ifdef __cplusplus
static_assert(sizeof(BrenixTime) == 32, "BrenixTime is 32 bytes");
static_assert(sizeof(BrenixDeviceInfo) == 816, "BrenixDeviceInfo is 816 bytes");
static_assert(sizeof(BrenixStreamRequest) == 20, "BrenixStreamRequest is 20 bytes");
static_assert(sizeof(BrenixFileRecord) == 188, "BrenixFileRecord is 188 bytes");
static_assert(sizeof(BrenixTimeCondition) == 96, "BrenixTimeCondition is 96 bytes");
static_assert(sizeof(BrenixLogCondition) == 72, "BrenixLogCondition is 72 bytes");
static_assert(sizeof(BrenixLogEntry) == 160, "BrenixLogEntry is 160 bytes");
static_assert(sizeof(BrenixLogAnswer) == 20484, "BrenixLogAnswer is 20484 bytes");
static_assert(sizeof(BrenixLanDevice) == 400, "BrenixLanDevice is 400 bytes");
static_assert(sizeof(BrenixNetConfig) == 400, "BrenixNetConfig is 400 bytes");
static_assert(sizeof(BrenixAlarmInfo) == 44, "BrenixAlarmInfo is 44 bytes");
static_assert(__builtin_offsetof(BrenixDeviceInfo, serialNumber) == 224, "serial at 224");
static_assert(__builtin_offsetof(BrenixDeviceInfo, analogChannels) == 288, "analog channels at 288");
static_assert(__builtin_offsetof(BrenixDeviceInfo, alarmInputs) == 296, "alarm inputs at 296");
static_assert(__builtin_offsetof(BrenixDeviceInfo, alarmOutputs) == 300, "alarm outputs at 300");
static_assert(__builtin_offsetof(BrenixDeviceInfo, digitalChannels) == 324, "digital channels at 324");
static_assert(__builtin_offsetof(BrenixDeviceInfo, deviceType) == 332, "device type at 332");
static_assert(__builtin_offsetof(BrenixLogEntry, time) == 124, "log time at 124");
static_assert(__builtin_offsetof(BrenixLogEntry, position) == 156, "log position at 156");
static_assert(__builtin_offsetof(BrenixLanDevice, httpPort) == 236, "LAN words from 236");
static_assert(__builtin_offsetof(BrenixLanDevice, dhcp) == 268, "LAN flag at 268");
static_assert(__builtin_offsetof(BrenixLanDevice, mac) == 269, "LAN MAC at 269");
static_assert(__builtin_offsetof(BrenixLanDevice, serialNumber) == 301, "LAN serial at 301");
static_assert(__builtin_offsetof(BrenixNetConfig, dhcp) == 108, "net flag at 108");
static_assert(__builtin_offsetof(BrenixNetConfig, userName) == 141, "net user at 141");
static_assert(__builtin_offsetof(BrenixNetConfig, password) == 205, "net password at 205");
static_assert(__builtin_offsetof(BrenixNetConfig, localMac) == 269, "net local MAC at 269");
static_assert(__builtin_offsetof(BrenixNetConfig, flag) == 304, "net flag word at 304");
static_assert(__builtin_offsetof(BrenixAlarmInfo, time) == 12, "alarm time at 12");
#endif

#endif /* BRENIX_H */
