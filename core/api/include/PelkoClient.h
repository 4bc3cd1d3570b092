// PelkoClient: the core client library's C interface.
//
// Every function returns 1 for success and 0 or a negative PELKO_CLIENT_ERROR_* code otherwise,
// unless its comment says it returns a count, a boolean or a value. Asynchronous outcomes arrive
// through the Pelko_EventCallback registered with Pelko_Client_Init, on library threads.
// Texts are NUL-terminated 8-bit strings in the local code page (UTF-8 here). Records have
// fixed-width fields; their documented sizes are checked at compile time below.
//
// Argument conventions on this platform:
// - `long` device and group ids stay `long`; `int` values stay `int`.
// - Times are int64_t seconds since 1970 (time_t).
// - Native window handles are PELKO_HWND, wide enough for a pointer (Qt's WId, an X11 window).
// - Arguments that the library ignores and whose callers pass nothing in particular are
//   `intptr_t reservedN`: wide enough for whatever an older caller put there.
// - Records that hold a pointer are pointer-sized there and have no fixed size; every other record
//   keeps its documented byte layout.
#ifndef PELKO_CLIENT_H
#define PELKO_CLIENT_H

// The aligned tables and field comments read better as written.
// clang-format off

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
#include <QString>
#endif

#ifdef __cplusplus
#define PELKO_EXTERN_C extern "C"
#define PELKO_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define PELKO_EXTERN_C
#define PELKO_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#define PELKO_CLIENT_API PELKO_EXTERN_C __attribute__((visibility("default")))

// ---- Return codes ----------------------------------------------------------------------------
#define PELKO_CLIENT_SUCCESS                    1
#define PELKO_CLIENT_ERROR_UNKNOWN              0
#define PELKO_CLIENT_ERROR_INVALID_PARAM        (-1)
#define PELKO_CLIENT_ERROR_DEVICE_NOTEXIST      (-2)
#define PELKO_CLIENT_ERROR_OFFLINE              (-3)
#define PELKO_CLIENT_ERROR_TIMEOUT              (-4)
#define PELKO_CLIENT_ERROR_CONNECT_SERVER       (-5)
#define PELKO_CLIENT_ERROR_GROUP_NOTEXIST       (-6)
#define PELKO_CLIENT_ERROR_INVALID_PASSWORD     (-7)
#define PELKO_CLIENT_ERROR_USER_NOTEXIST        (-8)
#define PELKO_CLIENT_ERROR_DEVICE_NAMEHASEXIST  (-12)
#define PELKO_CLIENT_ERROR_DEVICE_IPHASEXIST    (-13)
#define PELKO_CLIENT_ERROR_GROUP_HASEXIST       (-14)
#define PELKO_CLIENT_ERROR_NO_POWER             (-15)
#define PELKO_CLIENT_ERROR_NOT_PLAYING          (-23)
#define PELKO_CLIENT_ERROR_NOT_SUPPORTED        (-25)
#define PELKO_CLIENT_ERROR_USER_LOCKED          (-27)
#define PELKO_CLIENT_ERROR_IN_BLACKLIST         (-28)
#define PELKO_CLIENT_ERROR_VIEW_NAMEHASEXIST    (-33)
#define PELKO_CLIENT_ERROR_WINDOW_NOTEXIST      (-37)
#define PELKO_CLIENT_ERROR_USER_HASEXIST        (-38)
#define PELKO_CLIENT_ERROR_NEED_REBOOT          (-100)
// The library is not started: every export that needs its threads, devices, windows or handles
// answers this before Pelko_Client_Init and after Pelko_Client_UnInit (a boolean query such as
// Pelko_Client_IsWindowPlaying too, so test for > 0). Exports that only read or write the user's
// files, the capability queries, the record initialisers, the frame-header writers, the AVI
// conversion and the stubs answer as always. A device SDK that is not initialised maps here too.
#define PELKO_CLIENT_ERROR_NOT_INITIALISED      (-11)
// Codes that only a device SDK's answer maps to; exports and events that pass a device's answer
// on (a login result, a configuration result) can carry them. For the program they mean failure.
#define PELKO_CLIENT_ERROR_CONFIG_FAILED        (-10)
#define PELKO_CLIENT_ERROR_CONFIG_NOTEXIST      (-21)
#define PELKO_CLIENT_ERROR_VERIFY_FAILED        (-40)
#define PELKO_CLIENT_ERROR_VERIFY_LOCKED        (-41)
#define PELKO_CLIENT_ERROR_DEVICE_BUSY          (-42)
// The change was not kept: the user's data folder could not be written, and nothing was added or
// changed (but for the paths, record settings and plans whose exports say they hold for the
// session all the same). What the folder's file system said: no space left, mounted read-only, no
// permission.
// A store that cannot be written for another reason answers PELKO_CLIENT_ERROR_UNKNOWN.
#define PELKO_CLIENT_ERROR_STORE_FULL           (-43)
#define PELKO_CLIENT_ERROR_STORE_READONLY       (-44)
#define PELKO_CLIENT_ERROR_STORE_DENIED         (-45)
// A local operator account without a password (the users page makes new operators so, unless the
// application sets a first password): Pelko_Client_UserLogin refuses it until the administrator has
// given it one. The built-in administrator is not refused for an empty password.
#define PELKO_CLIENT_ERROR_PASSWORD_NOT_SET     (-46)

// ---- Basic types -----------------------------------------------------------------------------
// A native window handle: the render surface a window number draws into.
typedef uintptr_t PELKO_HWND;

// ---- Event callback --------------------------------------------------------------------------
// nKind: 1 device, 2 real-time stream, 3 window and playback, 4 configuration, 7 text, 8 alarm.
// Pointed-to data belongs to the library and is valid only during the call. The callback is
// entered from several library threads, possibly at the same time; it must not block.
typedef int (*Pelko_EventCallback)(int nKind, int nCode, long lDeviceID, int nParam1, int nParam2,
                                   void* pData1, void* pData2, int nParam3, void* pUser);

// Progress of a playback or download: position in thousandths of the current file (-1 when a
// file or the whole playback has ended) and the time reached, in seconds since 1970. Called on a
// library thread.
typedef void (*Pelko_PlayPositionCallback)(int window, int position, int64_t playedTime, void* user);

// ---- Event kinds and codes -------------------------------------------------------------------
// Every (nKind, nCode) pair the callback receives, by name. The values are the wire values.
#define PELKO_EVENT_KIND_DEVICE                 1
#define PELKO_EVENT_KIND_STREAM                 2
#define PELKO_EVENT_KIND_WINDOW                 3
#define PELKO_EVENT_KIND_CONFIG                 4
#define PELKO_EVENT_KIND_TEXT                   7
#define PELKO_EVENT_KIND_ALARM                  8   // nCode is the alarm type

// Kind 1, device.
#define PELKO_EVENT_DEVICE_EDITED               1   // nParam2 1
#define PELKO_EVENT_DEVICE_LOGIN                3   // nParam2 the login result
#define PELKO_EVENT_DEVICE_LOST                 4
#define PELKO_EVENT_DEVICE_TALK_STARTED         5
#define PELKO_EVENT_DEVICE_TALK_STOPPED         6
#define PELKO_EVENT_DEVICE_REBOOTED             7   // nParam2 result
#define PELKO_EVENT_DEVICE_ANSWER_24            8   // never sent
#define PELKO_EVENT_DEVICE_CLOCK_SYNCED         9   // nParam2 result
#define PELKO_EVENT_DEVICE_LOG_ENTRY            10  // pData1 one Pelko_LogInfo
#define PELKO_EVENT_DEVICE_LOG_PAGE             11  // nParam1 previous page, nParam2 next page
#define PELKO_EVENT_DEVICE_RECORD_FOUND         12  // pData1 one Pelko_RecordInfo, or nParam2 < 0
#define PELKO_EVENT_DEVICE_LOCAL_RECORD_STARTED 13
#define PELKO_EVENT_DEVICE_LOCAL_RECORD_STOPPED 14
#define PELKO_EVENT_DEVICE_ADDRESS_MOVED        15  // the automatic IP change moved the device:
                                                    // pData1 the old, pData2 the new address (text)
// A talk that was asked for and cannot start (one already going on is not told): nParam2 why, one
// of PELKO_TALK_FAILED_*.
#define PELKO_EVENT_DEVICE_TALK_FAILED          16
#define PELKO_TALK_FAILED_DEVICE                1   // unknown, not online, or its vendor has no talk
#define PELKO_TALK_FAILED_NO_SOUND_INPUT        2   // no sound input device can record for the talk
#define PELKO_TALK_FAILED_REFUSED               3   // the talk sound port or the device refused

// Kind 2, real-time stream.
#define PELKO_EVENT_STREAM_OPENED               0   // nParam3 result
#define PELKO_EVENT_STREAM_STOPPED              1
#define PELKO_EVENT_STREAM_LOST                 3

// Kind 3, window and playback.
#define PELKO_EVENT_WINDOW_SHOWING              0
#define PELKO_EVENT_WINDOW_CLOSED               1   // nParam3 < 0 for a failed open
// A snapshot's answer: pData1 the file path, nParam3 0. A picture is written whole or not at all
// (it gets its name only once the disk holds all of it); one that was not written is answered
// with pData1 null and nParam3 why: PELKO_CLIENT_ERROR_STORE_FULL, _READONLY or _DENIED when the
// disk or folder did not take it, else -1 (no picture to take, or the system gives no reason).
#define PELKO_EVENT_WINDOW_SNAPSHOT             2
#define PELKO_EVENT_WINDOW_RECORD_ON            3
#define PELKO_EVENT_WINDOW_RECORD_OFF           4   // pData1 1, or below 0: see PELKO_RECORD_WRITE_FAILED
#define PELKO_EVENT_WINDOW_PICTURE_SIZE         7   // lDeviceID the window; nParam1 x nParam2
#define PELKO_EVENT_PLAYBACK_OPENED             8
#define PELKO_EVENT_PLAYBACK_CLOSED             9
#define PELKO_EVENT_FILE_DOWNLOAD_PROGRESS      10  // nParam3 thousandths
#define PELKO_EVENT_TIME_DOWNLOAD_PROGRESS      11
#define PELKO_EVENT_FILE_DOWNLOAD_ENDED         12  // nParam2 one of PELKO_DOWNLOAD_*
#define PELKO_EVENT_TIME_DOWNLOAD_ENDED         13  // nParam2 one of PELKO_DOWNLOAD_*
#define PELKO_EVENT_PLAYBACK_PAUSED             14  // nParam2 1 paused, 0 playing
#define PELKO_EVENT_PLAYBACK_STATE              15  // nParam2 0 started, 1 stopped
#define PELKO_EVENT_PLAYBACK_SPEED              16
#define PELKO_EVENT_TOUR_SWITCHED               17  // nParam2 the project's window mode
#define PELKO_EVENT_PTZ_SENT                    18
#define PELKO_EVENT_SOUND_SWITCHED              19
#define PELKO_EVENT_COLOUR_CHANGED              20
#define PELKO_EVENT_USER_DATA_RELOADED          21
#define PELKO_EVENT_VIEW_PROJECT_REMOVED        22  // pData1 the removed Pelko_ViewProjectInfo
#define PELKO_EVENT_WINDOW_PICTURE              23  // never sent; lDeviceID the window, pData1 a picture
// Windows whose record plan (a recording switched on by hand included) wants to record, while no
// record disk has room enough: nothing records until one has. Told once for each window, until the
// window stops wanting, a disk has room again or the record disks or the space to keep change;
// with overwriting on, only once the oldest recordings of the program are used up. nParam1 the
// space to keep free (MB); pData1 the roomiest record disk (text) and nParam2 its free space (MB);
// nParam3 the number of record disks; pData2 the windows (int, ended by -1), every window that
// wants to record now, told before or not. The error log has a line for each.
#define PELKO_EVENT_RECORD_NO_ROOM              24
// A recording on a record disk cannot be recycled: its file stays, and so does its row (it is
// still listed and plays). Told once for each record disk while the library runs, at the first
// such recording; the error log names every one. pData1 the record disk (text), pData2 the file
// (text), nParam1 why (PELKO_RECYCLE_KEPT_*), nParam2 the system's error number for
// PELKO_RECYCLE_KEPT_FAILED, else 0.
#define PELKO_EVENT_RECORD_NOT_RECYCLED         25

// Why a recording was not recycled (nParam1 of PELKO_EVENT_RECORD_NOT_RECYCLED).
#define PELKO_RECYCLE_KEPT_OTHER_USER           1 // another user's file (or a disk that gives every
                                                  // file one owner)
#define PELKO_RECYCLE_KEPT_SEVERAL_NAMES        2 // the file has a second name (a hard link, as a
                                                  // copy of the Records folder made with links has)
#define PELKO_RECYCLE_KEPT_LINK                 3 // a symbolic link at the file or its folder
#define PELKO_RECYCLE_KEPT_MOUNT                4 // a file system is mounted at its folder
#define PELKO_RECYCLE_KEPT_NOT_FILE             5 // not a plain file (a folder, a pipe, a device)
#define PELKO_RECYCLE_KEPT_FAILED               6 // the system would not remove it (tried again)

// How a download ended (nParam2 of PELKO_EVENT_FILE_DOWNLOAD_ENDED and _TIME_DOWNLOAD_ENDED). A
// download that failed leaves no file behind, except one whose data came whole but could not take
// its name in the download path: it ends as PELKO_DOWNLOAD_WRITE_FAILED with pData2 the file that
// keeps the data where it was written (made read-only and marked whole by a file beside it,
// "." + its name + ".pelko-whole", which disks without modes keep too, so that no clean-up of
// unfinished downloads takes it) and nParam3 why the name could not be taken
// (PELKO_CLIENT_ERROR_STORE_FULL, _READONLY, _DENIED, or 0 when the system does not say). A
// download by time whose folder the disk does not take (full, read-only) ends as
// PELKO_DOWNLOAD_WRITE_FAILED with nParam3 why and pData2 null. In every other case pData2 is null
// and nParam3 0.
#define PELKO_DOWNLOAD_REFUSED                  (-1) // not started (the channel is busy, the device absent)
#define PELKO_DOWNLOAD_STOPPED                  (-2) // stopped on request
#define PELKO_DOWNLOAD_WRITE_FAILED             (-3) // its file could not be written, for another reason
#define PELKO_DOWNLOAD_DEVICE_LOST              (-4) // its device went away
#define PELKO_DOWNLOAD_DISK_FULL                (-5) // its file could not be written: the disk is full
                                                     // (no space left, or the quota used up)

// A window's local recording whose file cannot be written is ended by the library: the file is
// closed as a stop closes it, as far as the disk takes it, and goes to the recorded-files index as
// any finished file does; Pelko_Client_isRecording answers 0 from then on. It is told by
// PELKO_EVENT_DEVICE_LOCAL_RECORD_STOPPED and then PELKO_EVENT_WINDOW_RECORD_OFF (device, nParam1
// the channel, nParam2 the window) whose pData1, as an integer, says why: PELKO_CLIENT_ERROR_STORE_FULL
// (no space left, or the quota used up), PELKO_CLIENT_ERROR_STORE_READONLY (a read-only file
// system), PELKO_CLIENT_ERROR_STORE_DENIED (no permission), or PELKO_RECORD_WRITE_FAILED when the
// system gives another reason; the error log names the file. A start whose file cannot be made
// is told the same way (without the first event). The window's record plan then starts nothing
// until the plan is set again, the record settings change or the record directory moves.
#define PELKO_RECORD_WRITE_FAILED               (-1)

// Kind 4, configuration.
#define PELKO_EVENT_CONFIG_READ                 0   // nParam2 type; pData1 buffer; nParam3 result
#define PELKO_EVENT_CONFIG_SAVED                1   // nParam2 type; pData1 the result value
#define PELKO_EVENT_CONFIG_STREAM_VALUES        2
#define PELKO_EVENT_CONFIG_BIT_RATE             3
#define PELKO_EVENT_CONFIG_CHANNEL_NAMES        4
#define PELKO_EVENT_CONFIG_FISH_EYE             5
#define PELKO_EVENT_CONFIG_UPGRADE              6

// Kind 7, text.
#define PELKO_EVENT_TEXT_DATABASE_ERROR         0   // pData1 the driver's error text
#define PELKO_EVENT_TEXT_MESSAGE                1   // never sent; pData1 a text for the operator
// A store of the user's data folder failed to keep a write: once, at the first failure, until it
// writes again. nParam1 why (PELKO_CLIENT_ERROR_STORE_FULL, _READONLY, _DENIED, or 0 when the
// folder does not say); pData1 the store's name: a database ("devices", "users", "view", "tour",
// "alarmSetting", "recordplan", "storage", "aiface") or another file of the library, by its base
// name (the XML documents "alarmlink", "backup", "backupPeriod" and any other the library's XML
// classes write, such as a drive list, a monitor scheme or the user-info documents; the user's
// settings file "config"); pData2 the driver's or the system's error text. A file the folder did
// not keep is left as it was before the write, never cut short.
#define PELKO_EVENT_TEXT_STORE_NOT_SAVED        2
// That store kept a write again; pData1 its name.
#define PELKO_EVENT_TEXT_STORE_SAVES_AGAIN      3

// ---- Records ---------------------------------------------------------------------------------

// One managed device (420 bytes). Run-time fields are kept by the library and never stored.
typedef struct Pelko_DeviceInfo {
    int32_t ID;             // device id, assigned by the library
    int32_t GroupID;        // 0 is the built-in default group
    char Name[64];
    char Address[64];       // IPv4 address, host name or IPv6 address
    char UserName[64];      // device login user ("admin" by default)
    char Password[64];      // plain text in memory
    char MAC[32];
    char CloudID[64];       // cloud serial number, or the UUID for login type 4
    int32_t Port;           // 34567 by default
    int32_t AnalogChan;
    int32_t DigitalChan;
    int32_t AlarmInputChan;
    int32_t AlarmChan;
    int32_t LoginResult;    // run time: result of the latest login attempt
    int32_t LoginType;      // 0 address or host name, 2 cloud serial, 4 UUID, 5 IPv6 address
    int32_t LoginHandle;    // run time: the vendor SDK's login handle, > 0 while logged in
    int32_t DeviceType;     // 2 by default
    int32_t Vendor;         // 0 own protocol, 1 ONVIF, 2 Hikvision, 3 Dahua
    int32_t ConnectMode;    // connect mode for address logins of the own protocol
    int32_t Reserved1;      // 1 for devices of a cloud account's list; not interpreted
    int32_t UpgradeHandle;  // run time: handle of a running firmware upgrade
    int32_t RefCount;       // run time: 1 in a stored record (kept for readers, no longer counted)
    uint8_t Removed;        // run time: 0 in a stored record (kept for readers, no longer set)
    uint8_t Reserved2[3];
} Pelko_DeviceInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_DeviceInfo) == 420, "Pelko_DeviceInfo is 420 bytes");
PELKO_STATIC_ASSERT(offsetof(Pelko_DeviceInfo, Port) == 360, "Pelko_DeviceInfo.Port at 360");
PELKO_STATIC_ASSERT(offsetof(Pelko_DeviceInfo, LoginHandle) == 388, "Pelko_DeviceInfo.LoginHandle at 388");
PELKO_STATIC_ASSERT(offsetof(Pelko_DeviceInfo, Removed) == 416, "Pelko_DeviceInfo.Removed at 416");

// One device group (68 bytes); group 0 is the default group.
typedef struct Pelko_DeviceGroupInfo {
    int32_t ID;
    char Name[64];
} Pelko_DeviceGroupInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_DeviceGroupInfo) == 68, "Pelko_DeviceGroupInfo is 68 bytes");

// One device found by a LAN search (424 bytes). Cleared and given port 34567 before use.
typedef struct Pelko_LanDeviceInfo {
    char Name[64];
    char Address[16];       // IPv4, dotted
    char Mask[16];
    char Gateway[16];
    char Serial[64];        // serial number (cloud id), or a digest of the MAC when none is reported
    char MAC[32];           // 17 characters with ':' separators
    int32_t Port;           // 34567 by default
    int32_t NetValue1;      // network values 1-7 and the flag: carried, sent back by an IP change
    int32_t NetValue2;
    int32_t NetValue3;
    int32_t NetValue4;
    int32_t NetValue5;
    int32_t NetValue6;
    int32_t NetValue7;
    uint8_t NetFlag;
    uint8_t Reserved1[3];
    int32_t Vendor;         // connector that found it: 0 own protocol, 1 ONVIF, 3 Dahua, 5 JCSDK
    int32_t DeviceType;     // set to 0 by the searches
    uint8_t Reserved2[4];
    char IPv6Prefix[32];    // IPv6 texts: filled only by an IPv6 search of the own protocol
    char IPv6Address[64];   // a device without this text is left out of an IPv6 search
    char IPv6Gateway[64];
    uint8_t Reserved3[8];
} Pelko_LanDeviceInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_LanDeviceInfo) == 424, "Pelko_LanDeviceInfo is 424 bytes");
PELKO_STATIC_ASSERT(offsetof(Pelko_LanDeviceInfo, Port) == 208, "Pelko_LanDeviceInfo.Port at 208");
PELKO_STATIC_ASSERT(offsetof(Pelko_LanDeviceInfo, NetFlag) == 240, "Pelko_LanDeviceInfo.NetFlag at 240");
PELKO_STATIC_ASSERT(offsetof(Pelko_LanDeviceInfo, Vendor) == 244, "Pelko_LanDeviceInfo.Vendor at 244");
PELKO_STATIC_ASSERT(offsetof(Pelko_LanDeviceInfo, IPv6Prefix) == 256, "Pelko_LanDeviceInfo IPv6 texts at 256");
PELKO_STATIC_ASSERT(offsetof(Pelko_LanDeviceInfo, IPv6Gateway) == 352, "Pelko_LanDeviceInfo.IPv6Gateway at 352");

// One client user (144 bytes).
typedef struct Pelko_UserInfo {
    int32_t ID;
    char Name[64];
    char Password[64];      // plain text in memory
    int32_t AccountType;    // 0 local account, 1 cloud account
    int32_t Type;           // 0 the built-in administrator, 1 a user added later
    int32_t Right;          // bit n set: right n of Pelko_UserRight held
} Pelko_UserInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_UserInfo) == 144, "Pelko_UserInfo is 144 bytes");

// Bit numbers of Pelko_UserInfo.Right.
typedef enum Pelko_UserRight {
    Pelko_UserRight_MonitorProj = 0,
    Pelko_UserRight_Playback = 1,
    Pelko_UserRight_PTZ = 2,
    Pelko_UserRight_DeviceConfig = 3,
    Pelko_UserRight_DeviceManger = 4,
    Pelko_UserRight_ClientLog = 5,
    Pelko_UserRight_AlarmConfig = 6,
    Pelko_UserRight_Emap = 7,
    Pelko_UserRight_ClientConfig = 8,
    Pelko_UserRight_Record = 9,
    Pelko_UserRight_Authority = 10
} Pelko_UserRight;

// One device log or alarm entry (376 bytes).
typedef struct Pelko_LogInfo {
    int32_t LogType;        // 0 fresh device-log entry, 1 replayed entry or alarm
    int32_t SubLogType;     // category (alarm kind for alarms)
    int32_t Year;
    int32_t Month;
    int32_t Day;
    int32_t Reserved1;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
    int32_t Reserved2;
    int32_t DeviceID;
    int32_t ChannelID;
    char DeviceName[64];
    int32_t Count;          // entries of the page of a replayed entry
    char Info[256];
    int32_t Status;         // sub-kind; for alarms 0 start, 1 stop
} Pelko_LogInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_LogInfo) == 376, "Pelko_LogInfo is 376 bytes");
PELKO_STATIC_ASSERT(offsetof(Pelko_LogInfo, Info) == 116, "Pelko_LogInfo.Info at 116");

// One recording, on a device or on this computer (160 bytes).
typedef struct Pelko_RecordInfo {
    int32_t DeviceID;
    int32_t Channel;        // 0-based
    int32_t Param1;         // window number of a local recording; 0 for a device record
    int32_t Source;         // 1 record on the device, 0 local file
    int32_t RecordType;     // 0 all, 1 I/O alarm, 2 motion alarm, 3 regular, 4 manual
    int32_t Param2;         // carried through from the device's file record
    int32_t FileSize;       // KB
    int32_t Param3;         // device record: carried through; local file: vendor id of the recorder
    char FileName[112];     // device file name, or the full local path
    int64_t BeginTime;      // seconds since 1970
    int64_t EndTime;
} Pelko_RecordInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_RecordInfo) == 160, "Pelko_RecordInfo is 160 bytes");
PELKO_STATIC_ASSERT(offsetof(Pelko_RecordInfo, BeginTime) == 144, "Pelko_RecordInfo.BeginTime at 144");

// Request of a download by time range (144 bytes).
typedef struct Pelko_DownloadByTimeInfo {
    int32_t DeviceID;
    int32_t Channel;
    int32_t RecordType;
    int32_t Reserved;
    int64_t BeginTime;      // seconds since 1970
    int64_t EndTime;
    char FileName[112];     // the recording's file name
} Pelko_DownloadByTimeInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_DownloadByTimeInfo) == 144, "Pelko_DownloadByTimeInfo is 144 bytes");
PELKO_STATIC_ASSERT(offsetof(Pelko_DownloadByTimeInfo, FileName) == 32, "Pelko_DownloadByTimeInfo.FileName at 32");

// One window of a tour project or saved view (16 bytes).
typedef struct Pelko_ProjectWndInfo {
    uint8_t isValid;        // 1 when the window shows a channel
    uint8_t Reserved[3];
    int32_t DeviceID;
    int32_t Channel;
    int32_t Stream;         // 0 main, 1 sub
} Pelko_ProjectWndInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_ProjectWndInfo) == 16, "Pelko_ProjectWndInfo is 16 bytes");

// One tour project (1100 bytes).
typedef struct Pelko_ProjectInfo {
    int32_t TourIndex;      // key, given by the library
    char Name[64];
    int32_t StayTime;       // seconds the project is shown
    Pelko_ProjectWndInfo WndInfo[64];
    int32_t WindowMode;     // window layout of the project
} Pelko_ProjectInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_ProjectInfo) == 1100, "Pelko_ProjectInfo is 1100 bytes");
PELKO_STATIC_ASSERT(offsetof(Pelko_ProjectInfo, WindowMode) == 1096, "Pelko_ProjectInfo.WindowMode at 1096");

// One saved view (1100 bytes).
typedef struct Pelko_ViewProjectInfo {
    int32_t ProjectID;      // key, given by the library
    char Name[64];
    int32_t Reserved;
    int32_t WindowMode;     // number of windows of the view
    Pelko_ProjectWndInfo WndInfo[64];
} Pelko_ViewProjectInfo;
PELKO_STATIC_ASSERT(sizeof(Pelko_ViewProjectInfo) == 1100, "Pelko_ViewProjectInfo is 1100 bytes");
PELKO_STATIC_ASSERT(offsetof(Pelko_ViewProjectInfo, WndInfo) == 76, "Pelko_ViewProjectInfo.WndInfo at 76");

// The local recording plan of one live window (24 bytes).
typedef struct RecordPlanEntry {
    int32_t Wnd;            // window number 0-255
    uint8_t Enable;
    uint8_t Reserved;
    int16_t DaysOfWeek;     // 1; not interpreted
    int32_t Begin;          // seconds after local midnight
    int32_t End;            // 86399 = 23:59:59
    uint8_t bDaysWeek;      // every day
    uint8_t bMon;
    uint8_t bTue;
    uint8_t bWedn;
    uint8_t bThur;
    uint8_t bFri;
    uint8_t bSat;
    uint8_t bSun;
} RecordPlanEntry;
PELKO_STATIC_ASSERT(sizeof(RecordPlanEntry) == 24, "RecordPlanEntry is 24 bytes");
PELKO_STATIC_ASSERT(offsetof(RecordPlanEntry, bDaysWeek) == 16, "RecordPlanEntry.bDaysWeek at 16");

// Local record settings. The disk list is a fixed array of paths so that the record stays plain
// data that either side can copy.
#define PELKO_MAX_RECORD_DISKS 32
#define PELKO_RECORD_DISK_PATH_SIZE 256
typedef struct Pelko_RecordSettings {
    int32_t LeaveSpace;     // MB to keep free on a record disk
    int32_t PackageTime;    // minutes per recording file
    bool IsCover;           // overwrite the oldest recordings when the disks are full
    uint8_t Reserved[3];
    int32_t DiskCount;      // entries used in Disks
    char Disks[PELKO_MAX_RECORD_DISKS][PELKO_RECORD_DISK_PATH_SIZE];
} Pelko_RecordSettings;
PELKO_STATIC_ASSERT(sizeof(bool) == 1, "bool is one byte");
PELKO_STATIC_ASSERT(offsetof(Pelko_RecordSettings, Disks) == 16, "Pelko_RecordSettings.Disks at 16");
PELKO_STATIC_ASSERT(sizeof(Pelko_RecordSettings) == 16 + 32 * 256, "Pelko_RecordSettings layout");

// How the client treats one alarm type of one channel. The sound file is a fixed buffer so that
// the record stays plain data across the interface.
#define PELKO_ALARM_TYPE_COUNT 7
#define PELKO_ALARM_SOUND_FILE_SIZE 256
typedef struct AlarmTypeSetting {
    int32_t Type;           // alarm type 0-6
    uint8_t Enable;
    uint8_t Sound;          // play a sound (1 by default)
    uint8_t MaxWnd;         // enlarge the video window
    uint8_t Reserved;
    char SoundFile[PELKO_ALARM_SOUND_FILE_SIZE];
} AlarmTypeSetting;
PELKO_STATIC_ASSERT(sizeof(AlarmTypeSetting) == 264, "AlarmTypeSetting is 264 bytes");

// The alarm settings of one device channel, as the alarm-settings exports pass them.
typedef struct Pelko_AlarmSettings {
    int32_t DevID;
    int32_t Channel;
    AlarmTypeSetting Types[PELKO_ALARM_TYPE_COUNT];  // entry k has Type k
} Pelko_AlarmSettings;
PELKO_STATIC_ASSERT(sizeof(Pelko_AlarmSettings) == 8 + 7 * 264, "Pelko_AlarmSettings layout");

// One record-plan channel's assignment to a device channel (452 bytes).
typedef struct RecordPlanDeviceInfo {
    int32_t ID;             // plan channel 1-36
    int32_t DeviceID;       // -1 for an unconfigured plan channel
    char Name[64];
    char Address[64];
    int32_t Port;
    char CloudID[64];
    char MAC[32];
    char UserName[64];
    char Password[64];
    int32_t RecordChannel;  // 0-based; -1 for an unconfigured plan channel
    char ChannelName[64];
    int32_t DeviceType;
    int32_t LoginType;
    int32_t VendorType;
    int32_t RecordLen;
    int32_t AlarmRecordLen;
} RecordPlanDeviceInfo;
PELKO_STATIC_ASSERT(sizeof(RecordPlanDeviceInfo) == 452, "RecordPlanDeviceInfo is 452 bytes");
PELKO_STATIC_ASSERT(offsetof(RecordPlanDeviceInfo, RecordChannel) == 364, "RecordPlanDeviceInfo.RecordChannel at 364");

// One period of a weekday plan (12 bytes).
typedef struct RecordPlanPeriod {
    int32_t RecordType;     // bits: 4 normal, 2 motion, 1 alarm
    int32_t StartTime;      // seconds since midnight
    int32_t EndTime;
} RecordPlanPeriod;

// One weekday of a weekly plan (76 bytes).
typedef struct RecordPlanDay {
    int32_t PeriodNum;
    RecordPlanPeriod Periods[6];
} RecordPlanDay;
PELKO_STATIC_ASSERT(sizeof(RecordPlanDay) == 76, "RecordPlanDay is 76 bytes");

// The weekly record plan of one device channel (540 bytes); day 0 is Sunday.
typedef struct RecordPlanTimeInfo {
    int32_t DeviceID;
    int32_t Channel;
    RecordPlanDay Days[7];
} RecordPlanTimeInfo;
PELKO_STATIC_ASSERT(sizeof(RecordPlanTimeInfo) == 540, "RecordPlanTimeInfo is 540 bytes");

// Description of one media frame for the frame-header writers. It holds a pointer, so it has no
// fixed size; only the named fields are read.
typedef struct Pelko_FrameInfo {
    int32_t Reserved1;
    const uint8_t* Data;    // the frame data
    int32_t Reserved2;
    int32_t Year;           // the header stores Year - 16
    int32_t Month;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
    int32_t Reserved3;
    int32_t Reserved4;
    int32_t FrameRate;
    uint16_t Width;         // pixels
    uint16_t Height;
} Pelko_FrameInfo;

// Sizes of the buffers some exports fill.
#define PELKO_APP_UPDATE_INFO_SIZE 1184  // version 0-31, download address 32-159, description 160-1183
#define PELKO_CHANNEL_NAMES_SIZE 4096
#define PELKO_WIFI_SEARCH_SIZE 4484

// ---- Initialisation and capabilities ---------------------------------------------------------
PELKO_CLIENT_API int Pelko_Client_Init(int reserved, Pelko_EventCallback callback, void* user, int optionWord);
PELKO_CLIENT_API int Pelko_Client_UnInit(void);
PELKO_CLIENT_API int Pelko_Client_GetVendorCap(void);
PELKO_CLIENT_API int Pelko_Client_GetPlatformCap(void);
PELKO_CLIENT_API int Pelko_Client_RegisterAllCallback(int kind, void* callback, void* user);

// ---- Client users, login and update check ----------------------------------------------------
// Logs a client user in (0 local, 1 cloud at server) and loads that user's data; 1, -7, -8, -1,
// -25, 0 or a cloud error; -46 (PELKO_CLIENT_ERROR_PASSWORD_NOT_SET) for a local operator without
// a password.
PELKO_CLIENT_API int Pelko_Client_UserLogin(const char* name, const char* password, int accountType, const char* server);
// Copies the logged-in user's record; 1, or -1 for a null out.
PELKO_CLIENT_API int Pelko_Client_GetLoginedUser(Pelko_UserInfo* out);
// 1 when the logged-in user holds right bit `right` (Pelko_UserRight), else 0.
PELKO_CLIENT_API int Pelko_Client_GetUserPower(int right);
// Copies the first local user (rewinding the cursor); 1, or 0 when there is none.
PELKO_CLIENT_API int Pelko_Client_GetFirstUser(Pelko_UserInfo* out);
// Copies the next local user of the cursor; 1, or 0 at the end.
PELKO_CLIENT_API int Pelko_Client_GetNextUser(Pelko_UserInfo* out);
// 1 when a local user of that name exists, else 0.
PELKO_CLIENT_API int Pelko_Client_CheckUserExist(const char* name);
// Adding, editing and removing users: -15 while a user who is no administrator (Type not 0) is
// logged in.
// Adds a local user; its new id, 0 when not stored, -1 for a null text, -38 when the name exists.
PELKO_CLIENT_API int Pelko_Client_AddUser(const char* name, const char* password, int rights);
// Renames a local user and sets password and rights; 1, -1, -8, -2 (name used) or 0.
PELKO_CLIENT_API int Pelko_Client_EditUser(const char* name, const char* newName, const char* newPassword, int rights);
// Removes a local user; 1 or 0, -1 for null, -8 when unknown. The user's data folder goes with it,
// set aside in data/users as "<name>..removed-<UTC time>" (never deleted); a folder that cannot be
// set aside refuses the removal (-43 to -45 as a store does, 0 for a file system mounted there).
PELKO_CLIENT_API int Pelko_Client_RemoveUser(const char* name);
// Not supported; -25.
PELKO_CLIENT_API int Pelko_Client_AddDeviceToUser(const char* name, long deviceId);
// Not supported; -25.
PELKO_CLIENT_API int Pelko_Client_RemoveDeviceFromUser(const char* name, long deviceId);
// Asks the update service about the version in info (PELKO_APP_UPDATE_INFO_SIZE bytes) and fills
// the answer in; the answer status (> 0 a newer version), or -1.
PELKO_CLIENT_API int Pelko_Client_CheckAppUpdate(char* info);

// ---- Groups and devices ----------------------------------------------------------------------
// Copies up to *inOutCount groups and writes the number copied back; that number, or -1.
PELKO_CLIENT_API int Pelko_Client_GetGroupList(Pelko_DeviceGroupInfo* out, int* inOutCount);
// Copies one group; 1, or 0 when unknown.
PELKO_CLIENT_API int Pelko_Client_GetGroupInfo(long groupId, Pelko_DeviceGroupInfo* out);
// Adds a group; its new id, or -1 for a null or used name.
PELKO_CLIENT_API int Pelko_Client_AddGroup(const char* name);
// Does nothing; 0.
PELKO_CLIENT_API int Pelko_Client_EditGroup(intptr_t reserved1, intptr_t reserved2);
// Removes a group (not its devices); 1 removed, 0 not.
PELKO_CLIENT_API int Pelko_Client_RemoveGroup(long groupId);
// Does nothing; 0.
PELKO_CLIENT_API int Pelko_Client_RemoveGroupByName(const char* name);
// Copies up to *inOutCount devices of a group and writes the number back; that number, or -1.
PELKO_CLIENT_API int Pelko_Client_GetLocalDeviceList(long groupId, Pelko_DeviceInfo* out, int* inOutCount);
// Not supported; -25.
PELKO_CLIENT_API int Pelko_Client_GetCloudDeviceList(intptr_t reserved1, intptr_t reserved2);
// Copies one device; 1, or -2 when unknown (out unchanged).
PELKO_CLIENT_API int Pelko_Client_GetDeviceInfo(long deviceId, Pelko_DeviceInfo* out);
// Copies the device of a key "serial_MAC"; 1, or 0.
PELKO_CLIENT_API int Pelko_Client_GetDeviceByID(const char* key, Pelko_DeviceInfo* out);
// Copies the device of a cloud id; 1, or 0.
PELKO_CLIENT_API int Pelko_Client_GetDeviceByCloudID(const char* cloudId, Pelko_DeviceInfo* out);
// Copies the first device (rewinding the cursor); 1, or 0 when there is none.
PELKO_CLIENT_API int Pelko_Client_GetFirstDevice(Pelko_DeviceInfo* out, int reserved);
// Copies the next device of the cursor; 1, or 0 at the end.
PELKO_CLIENT_API int Pelko_Client_GetNextDevice(Pelko_DeviceInfo* out, int reserved);
// Adds a device reached by address and logs in to it in the background; the new id (> 0),
// -12, -13, -6, -100 or 0.
PELKO_CLIENT_API int Pelko_Client_AddDeviceByIP(const char* address, int port, const char* user, const char* password,
                                                int vendor, const char* name, long groupId);
// Adds a device by its key "serial_MAC"; as Pelko_Client_AddDeviceByIP, -1 for a malformed key.
PELKO_CLIENT_API int Pelko_Client_AddDeviceByID(const char* key, const char* user, const char* password, int vendor,
                                                const char* name, long groupId);
// Adds a device reached by UUID; as Pelko_Client_AddDeviceByIP.
PELKO_CLIENT_API int Pelko_Client_AddDeviceByUUID(const char* uuid, const char* user, const char* password,
                                                  int reserved, const char* name, long groupId);
// Takes name, address, user, password, cloud id, login type, group and port from info; 1, -1, 0
// or a cloud error.
PELKO_CLIENT_API int Pelko_Client_EditDevice(long deviceId, const Pelko_DeviceInfo* info);
// Sets user, password and name of the device of a key; 1, or 0 when no device has it.
PELKO_CLIENT_API int Pelko_Client_EditDeviceByID(const char* key, const char* user, const char* password,
                                                 const char* name, intptr_t reserved);
// Stops the device's sessions, waits for its logout and removes it; the removal result.
PELKO_CLIENT_API int Pelko_Client_RemoveDevice(long deviceId);
// Removes the device of a key, waiting at most 5 s for its logout; 1 removed, 0 not.
PELKO_CLIENT_API int Pelko_Client_RemoveDeviceByID(const char* key);
// Removes every device; 1.
PELKO_CLIENT_API int Pelko_Client_RemoveAllDevice(void);

// ---- LAN search and address change -----------------------------------------------------------
// Searches the LAN for about timeoutMs; writes up to *inOutCount records and the count; 0.
PELKO_CLIENT_API int Pelko_Client_SearchDevice(Pelko_LanDeviceInfo* out, int* inOutCount, int includeAdded,
                                               int timeoutMs, int ipv6);
// Changes the address of a searched device without login; the device's answer (> 0 done), 0
// for an unknown key, -1 when address, mask or gateway is missing or 16 bytes or longer.
PELKO_CLIENT_API int Pelko_Client_ModifyIPWithoutLogin(const char* key, const char* address, int port, const char* mask,
                                                       const char* gateway, const char* user, const char* password);
// Lets the relogin move an unreachable device into this computer's subnet; 1, or 0.
PELKO_CLIENT_API int Pelko_Client_EnableAutoModDeviceIP(int enable);

// ---- Live windows ----------------------------------------------------------------------------
// Binds a render surface to a window number (mode 0 live, 1 playback); 0.
PELKO_CLIENT_API int Pelko_Client_CreatePlayWindow(int window, PELKO_HWND renderWindow, int mode);
// Posts opening a device channel's stream (0 main, 1 sub) in a live window; 1.
PELKO_CLIENT_API int Pelko_Client_StartPreview(long deviceId, int window, int channel, int stream, int noRestart);
// Posts closing a live window; 1.
PELKO_CLIENT_API int Pelko_Client_StopPreviewByWnd(int window);
// Posts closing every live window that shows the channel; 1.
PELKO_CLIENT_API int Pelko_Client_StopPreview(long deviceId, int channel);
// Opens channel 0 of each device in successive live windows; 1.
PELKO_CLIENT_API int Pelko_Client_StartPreviewAll(int stream);
// 1 while the live window is assigned to a stream, else 0.
PELKO_CLIENT_API int Pelko_Client_IsWindowPlaying(int window);
// Writes the live window's device and channel; 1 playing, 0 not, -1 null pointer, -37 no window.
PELKO_CLIENT_API int Pelko_Client_GetWndChannelInfo(int window, long* deviceId, int* channel);
// Digital zoom: shows only a region of the window's picture; 1, or 0 when a live window has no session.
PELKO_CLIENT_API int Pelko_Client_DisplayRegion(int window, int r1, int r2, int r3, int r4, int r5, void* data, int flag);
// Picture size of the window's decoder; 1, or 0 when the window is idle.
PELKO_CLIENT_API int Pelko_Client_GetVideoSize(int window, int* width, int* height);
// Switches drawing on or off for a window (end -1) or the windows window .. end-1; 1.
PELKO_CLIENT_API int Pelko_Client_SetPlayRenderStatus(int window, int end, int on);
// Starts the tour runner in the live windows from firstWindow on; 1.
PELKO_CLIENT_API int Pelko_Client_StartTour(int firstWindow);
// Stops the tour runner; 1.
PELKO_CLIENT_API int Pelko_Client_StopTour(void);
// 1 while a tour runs, else 0.
PELKO_CLIENT_API int Pelko_Client_IsTouring(void);

// ---- Snapshots, manual and alarm recording ---------------------------------------------------
// Posts a BMP snapshot of a playing live window; 1, or 0 when the window does not play.
PELKO_CLIENT_API int Pelko_Client_CaptureByWnd(int window, int reserved, const char* path);
// Posts a BMP snapshot of a device channel outside any window; 1.
PELKO_CLIENT_API int Pelko_Client_CaptureByChannel(long deviceId, int channel, int reserved, const char* path);
// Not supported; -25.
PELKO_CLIENT_API int Pelko_Client_SaveCaptureInfo(intptr_t reserved1);
// Not supported; -25.
PELKO_CLIENT_API int Pelko_Client_QueryCaptureInfo(intptr_t reserved1, intptr_t reserved2, intptr_t reserved3,
                                                   intptr_t reserved4, intptr_t reserved5, intptr_t reserved6);
// Starts the player recording of a window (-1: every playing window) into "<path>/<window + 1>/"
// (path null or empty: the record path), an AVI file of an own-protocol stream, else raw ".h264";
// 1, or -1 when one records already. A file that cannot be written ends it with (1,14) and (3,4).
PELKO_CLIENT_API int Pelko_Client_StartManualRecord(int window, int reserved, const char* path);
// Stops the player recording of a window (-1: every recording window); 1.
PELKO_CLIENT_API int Pelko_Client_StopManualRecord(int window);
// 1 while the channel shown in the live window has a local (window or plan) recording, else 0; a
// player recording (Pelko_Client_StartManualRecord) does not count.
PELKO_CLIENT_API int Pelko_Client_isRecording(int window);
// Posts an alarm recording request, which the live-view module does not carry out: nothing is
// recorded; 1.
PELKO_CLIENT_API int Pelko_Client_StartAlarmRecord(long deviceId, int channel, int value1, int value2, int value3);
// Does nothing; 1.
PELKO_CLIENT_API int Pelko_Client_StopAlarmRecord(long deviceId, int channel, int kind, int reserved1, int reserved2);
// Posts the stop of every local recording, as the program does at its end: from then on until the
// library ends no record plan starts a recording, whatever is set meanwhile (it is stored all the
// same); 1.
PELKO_CLIENT_API int Pelko_Client_StopAllRecord(void);

// ---- Sound, colour, PTZ and fish-eye ---------------------------------------------------------
// Switches a window's audio on (-1 every live window); 1.
PELKO_CLIENT_API int Pelko_Client_OpenSound(int window);
// Switches a window's audio off (-1 every live window); 1.
PELKO_CLIENT_API int Pelko_Client_CloseSound(int window);
// The live window's sound flag; 0 when there is no session.
PELKO_CLIENT_API int Pelko_Client_isSounding(int window);
// Writes brightness, contrast, saturation and hue of the window's decoder; 0.
PELKO_CLIENT_API int Pelko_Client_GetColorInfo(int window, int values[4]);
// Posts brightness, contrast, saturation and hue (1-128, 64 neutral) for the window; 0.
PELKO_CLIENT_API int Pelko_Client_SetColorInfo(int window, const int values[4]);
// Posts a PTZ command for the live window's device channel; 1.
PELKO_CLIENT_API int Pelko_Client_SendPTZCommand(int window, int command, int value1, int value2);
// Posts the fish-eye display mode of a device channel; 1.
PELKO_CLIENT_API int Pelko_Client_SetFishEyeMode(long deviceId, int value, int mode);

// ---- Talk and device control -----------------------------------------------------------------
// Posts opening two-way talk with the device; 1.
PELKO_CLIENT_API int Pelko_Client_StartTalk(long deviceId);
// Posts closing two-way talk with the device; 1.
PELKO_CLIENT_API int Pelko_Client_StopTalk(long deviceId);
// Posts a reboot of the device; 1.
PELKO_CLIENT_API int Pelko_Client_RebootDevice(long deviceId);
// Posts setting the device clock to this computer's time; 1.
PELKO_CLIENT_API int Pelko_Client_SycDeviceTime(long deviceId);

// ---- Paths, record settings, record plans and alarm settings ---------------------------------
// Stores the capture path in the user's settings; 1, or -1 for null. The path is used from now on;
// when the user's settings file did not keep it the answer is the store's refusal (-43..-45, or 0
// when the folder does not say why), and event (7,2) tells of it as for the store "config".
PELKO_CLIENT_API int Pelko_Client_SetCapturePath(const char* path);
// Copies the capture path (at most size bytes); 1, or -1.
PELKO_CLIENT_API int Pelko_Client_GetCapturePath(char* out, int size);
// Stores the download path in the user's settings; 1, or -1 for null; a path the settings file did
// not keep answers as Pelko_Client_SetCapturePath.
PELKO_CLIENT_API int Pelko_Client_SetDownloadPath(const char* path);
// Copies the download path (at most size bytes); 1, or -1.
PELKO_CLIENT_API int Pelko_Client_GetDownloadPath(char* out, int size);
// Sets (set true) or copies out the record path; 1, or 0 for a null buffer or an empty path to set.
PELKO_CLIENT_API int Pelko_Client_RecordPath(char* path, bool set);
// Takes the record settings and saves them in the user's settings; 1, or -1 for null; settings the
// file did not keep answer as Pelko_Client_SetCapturePath (they hold until the library ends).
PELKO_CLIENT_API int Pelko_Client_SetRecordSettings(const Pelko_RecordSettings* settings);
// Copies the record settings; 1, or 0 for a null out.
PELKO_CLIENT_API int Pelko_Client_GetRecordSettings(Pelko_RecordSettings* out);
// Stores the record plan of the window named in plan; 1, or -1 for null. The plan holds from now on;
// when the user's store did not keep it the answer is the store's refusal (-43..-45, or 0 when the
// folder does not say why), and event (7,2) tells of it as for the store "storage".
PELKO_CLIENT_API int Pelko_Client_SetRecordPlan(const RecordPlanEntry* plan);
// Stores the record plans of count windows as Pelko_Client_SetRecordPlan does each, written to
// the user's store in one go; 1, -1 for a null list or a count below 1, or the store's refusal as
// Pelko_Client_SetRecordPlan answers it.
PELKO_CLIENT_API int Pelko_Client_SetRecordPlans(const RecordPlanEntry* plans, int count);
// Copies a window's record plan; 1, -1 no plan, -2 empty entry.
PELKO_CLIENT_API int Pelko_Client_GetRecordPlan(int window, RecordPlanEntry* out);
// Switches a live window's (0-255) record plan on (enable 1) or off (0) in one step: the plan as it
// is at that moment, or every day from 00:00:00 to 23:59:59 when the window has none (a plan naming
// no day covers every day), with Enable set; no other change of the window is undone. Stored and
// answered as Pelko_Client_SetRecordPlan; -1 for another window.
PELKO_CLIENT_API int Pelko_Client_SwitchRecordPlan(int window, int enable);
// Fields of a window's record plan that Pelko_Client_ChangeRecordPlans takes.
#define PELKO_RECORD_PLAN_ENABLE                0x1 // Enable
#define PELKO_RECORD_PLAN_TIMES                 0x2 // Begin and End
#define PELKO_RECORD_PLAN_DAYS                  0x4 // bDaysWeek and bMon .. bSun
// Changes the given fields of the plans of count live windows (each entry's Wnd, 0-255) in one
// step, the other fields as they are at that moment (every day, 00:00:00 to 23:59:59, not enabled
// for a window without a plan); written to the user's store in one go and answered as
// Pelko_Client_SetRecordPlans; -1, and nothing changed, for no entries, no or unknown fields, or
// another window.
PELKO_CLIENT_API int Pelko_Client_ChangeRecordPlans(const RecordPlanEntry* plans, int count, int fields);
// Stores the alarm settings of the live window's device channel; 1, or -1 without a session. When
// the data folder does not keep them they hold for the session all the same, and the answer says
// why: PELKO_CLIENT_ERROR_STORE_FULL, _READONLY or _DENIED, or 0 when the folder does not say.
PELKO_CLIENT_API int Pelko_Client_SetAlarmSettings(int window, const Pelko_AlarmSettings* settings);
// Copies the alarm settings of the live window's device channel; 1, -2 or -1.
PELKO_CLIENT_API int Pelko_Client_GetAlarmSettings(int window, Pelko_AlarmSettings* out);
// Stores one record-plan slot (ID 1-36) in the user's recordplan.db; a slot naming no device
// channel (DeviceID not above 0 or RecordChannel below 0) empties it. 1, 0 when nothing was stored, -1.
PELKO_CLIENT_API int Pelko_Client_AddRecordPlanDevice(RecordPlanDeviceInfo info);
// Copies the stored slots that name a device, in slot order, into out (room for 36); the count.
PELKO_CLIENT_API int Pelko_Client_GetAllRecordPlanDevices(RecordPlanDeviceInfo* out, int reserved);
// Stores the week plan of a device channel in recordplan.db; 1, 0 when it was not stored, -1.
// A plan the data folder did not keep answers PELKO_CLIENT_ERROR_STORE_FULL, _READONLY or _DENIED.
PELKO_CLIENT_API int Pelko_Client_AddRecordPlanTime(const RecordPlanTimeInfo* plan);
// Copies the stored week plan of a device channel; 1, 0 when none is stored, -1.
PELKO_CLIENT_API int Pelko_Client_GetRecordPlanTimeByIDandChannel(RecordPlanTimeInfo* out, long deviceId, int channel);

// ---- Record search, playback and download ----------------------------------------------------
// Posts a record search on the device; records arrive as events (1,12); 0.
PELKO_CLIENT_API int Pelko_Client_QueryDeviceRecord(long deviceId, int channel, int64_t begin, int64_t end,
                                                    int recordType, int userValue);
// Searches the recordings on this computer; writes up to *inOutCount records and returns the
// number found, or -1 for a null pointer.
PELKO_CLIENT_API int Pelko_Client_QureyLocalRecordByChannel(long deviceId, int channel, int64_t begin, int64_t end,
                                                            int recordType, Pelko_RecordInfo* out, int* inOutCount);
// Does nothing; 0.
PELKO_CLIENT_API int Pelko_Client_QureyLocalRecordByWnd(int window, int64_t begin, int64_t end, int recordType,
                                                        Pelko_RecordInfo* out, int* inOutCount);
// Does nothing; 0.
PELKO_CLIENT_API int Pelko_Client_QureyDeviceRecordByWnd(int window, int64_t begin, int64_t end, int recordType,
                                                         Pelko_RecordInfo* out, int* inOutCount);
// Does nothing; 0 when out and inOutCount are given, else -1.
PELKO_CLIENT_API int Pelko_Client_QureyDeviceRecordByChannel(long deviceId, int channel, int64_t begin, int64_t end,
                                                             int recordType, Pelko_RecordInfo* out, int* inOutCount);
// Plays the record files in a playback window from start (0: from the beginning); 1, -1, -37.
PELKO_CLIENT_API int Pelko_Client_PlaybackByFile(int window, const Pelko_RecordInfo* files, int count, int64_t start,
                                                 Pelko_PlayPositionCallback callback, void* user);
// Stops a playback window; 1.
PELKO_CLIENT_API int Pelko_Client_StopPlayback(int window);
// Pauses or resumes a playback window; 1.
PELKO_CLIENT_API int Pelko_Client_PasuePlayback(int window);
// Doubles the playback speed (up to 8192, 1024 normal); 1 done, 0 refused.
PELKO_CLIENT_API int Pelko_Client_FastPlayback(int window);
// Halves the playback speed (down to 128); 1 done, 0 refused.
PELKO_CLIENT_API int Pelko_Client_SlowPlayback(int window);
// Moves the playback to a position in thousandths; 1.
PELKO_CLIENT_API int Pelko_Client_SeekPlayback(int window, int position);
// Steps one frame forward; 1.
PELKO_CLIENT_API int Pelko_Client_PlaybackNextFrame(int window);
// Steps one frame back; 1.
PELKO_CLIENT_API int Pelko_Client_PlaybackPreFrame(int window);
// Play state of a playback window (1 playing, 2 paused, 4 stepping); 0 without a session.
PELKO_CLIENT_API int Pelko_Client_GetPlaybackStatus(int window);
// Play state, with the session kind in *kind; -23 when the window plays nothing back.
PELKO_CLIENT_API int Pelko_Client_GetPlayStatus(int window, int* kind);
// Speed of a local-file playback (1024 normal); -23 otherwise.
PELKO_CLIENT_API int Pelko_Client_GetPlaySpeed(int window);
// Starts downloading a record file into the download path; 1. The file is written under its part
// name, "<device name>_<channel from 1>_<yyyyMMddhhmmss>[_<n>].h264" followed by
// PELKO_DOWNLOAD_PART_SUFFIX, and takes the name without the suffix once it is whole. While the
// download runs the library holds an exclusive flock() on the part file; a download the library
// ends (stopped, failed, its device lost, Pelko_Client_UnInit) takes its part file with it, so a
// part file nobody holds was left by a process that ended without ending its downloads.
#define PELKO_DOWNLOAD_PART_SUFFIX ".part"
PELKO_CLIENT_API int Pelko_Client_StartDownloadRecordFile(const Pelko_RecordInfo* file, Pelko_PlayPositionCallback callback,
                                                          void* user);
// Posts the stop of a file download; 1.
PELKO_CLIENT_API int Pelko_Client_StopDownloadRecordFile(int downloadId);
// Starts downloading a time range into the download path; 1, or -1 for a null request or a range
// whose end is not after its begin. The device's SDK names the file; it is written in a folder of
// the download path made for the download alone, named PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX and six
// characters, holding a marker file the library writes into it at once, whose text names that very
// folder (its device, inode, owner and birth time), and held with an exclusive flock() while the
// download runs. Once whole it moves into the download path under its name, or, when a file has
// that name, "<base>_<n>.<ext>" from 2 up; a download the library ends takes the folder and its
// file with it, so such a folder nobody holds, whose marker names it, was left by a process that
// ended first.
#define PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX ".pelko-span-"
PELKO_CLIENT_API int Pelko_Client_DownloadByTime(const Pelko_DownloadByTimeInfo* request,
                                                 Pelko_PlayPositionCallback callback, void* user);

// ---- Tours and saved views -------------------------------------------------------------------
// A change of a tour or a view that the data folder did not keep answers PELKO_CLIENT_ERROR_STORE_FULL,
// _READONLY or _DENIED in place of 0 (0 still when the folder does not say why).
// Number of tour projects.
PELKO_CLIENT_API int Pelko_Client_GetTourProjectsCount(void);
// Copies the first tour project; 1, -2 none, -1 null out.
PELKO_CLIENT_API int Pelko_Client_GetFirstTourProject(Pelko_ProjectInfo* out);
// Copies the next tour project; 1, -2 at the end, -1 null out.
PELKO_CLIENT_API int Pelko_Client_GetNextTourProject(Pelko_ProjectInfo* out);
// Copies one tour project; 1, 0 not found, -1 null out.
PELKO_CLIENT_API int Pelko_Client_GetTourProject(int tourIndex, Pelko_ProjectInfo* out);
// The stay time of a tour project, in seconds: 0 (shown for about a second) up to an hour. The tour
// page offers 15 to 120.
#define PELKO_TOUR_STAY_MIN 0
#define PELKO_TOUR_STAY_MAX 3600
// Stores a new tour project and writes its TourIndex into the record; 1 or 0. A project whose name
// does not end inside its field or holds a cut character, or whose stay time lies outside
// PELKO_TOUR_STAY_MIN .. PELKO_TOUR_STAY_MAX, is refused with PELKO_CLIENT_ERROR_INVALID_PARAM
// (as is its edit).
PELKO_CLIENT_API int Pelko_Client_AppendTourProject(Pelko_ProjectInfo* project);
// Replaces a tour project; 1 or 0.
PELKO_CLIENT_API int Pelko_Client_EditTourProject(int tourIndex, const Pelko_ProjectInfo* project);
// Removes a tour project; 1 or 0.
PELKO_CLIENT_API int Pelko_Client_RemoveTourProject(int tourIndex);
// Saves the channels of the playing live windows firstWindow .. firstWindow+count-1 as a view;
// the new view id, -1, -33 or -23.
PELKO_CLIENT_API int Pelko_Client_CreateViewProject(const char* name, int firstWindow, int count);
// Copies the first view; 1, -2 none, -1 null out.
PELKO_CLIENT_API int Pelko_Client_GetFirstViewProject(Pelko_ViewProjectInfo* out);
// Copies the next view; 1, -2 at the end, -1 null out.
PELKO_CLIENT_API int Pelko_Client_GetNextViewProject(Pelko_ViewProjectInfo* out);
// Copies one view; 1, 0 not found, -1 null out.
PELKO_CLIENT_API int Pelko_Client_GetViewProject(int projectId, Pelko_ViewProjectInfo* out);
// Removes a view and reports event (3,22); 1 or 0.
PELKO_CLIENT_API int Pelko_Client_RemoveViewProject(int projectId);

// ---- Device configuration, logs and upgrade --------------------------------------------------
// Posts reading configuration record nConfigType into buffer; 1. Event (4,0) reports it.
// The buffer belongs to the caller and is written later, from the library's configuration thread:
// keep it alive and untouched until its event has arrived or Pelko_Client_UnInit has returned
// (nothing is written after that). The same holds for every buffer or record the other
// configuration requests below are given.
PELKO_CLIENT_API int Pelko_Client_GetDeviceConfig(long deviceId, int channel, int nConfigType, void* buffer, int length,
                                                  int flag);
// Posts saving configuration record nConfigType from buffer; 1. Event (4,1) reports it.
PELKO_CLIENT_API int Pelko_Client_SetDeviceConfig(long deviceId, int channel, int nConfigType, void* buffer, int length);
// Reads the digital-channel configuration (type 61) into record, synchronously; the configuration
// library's result, or -1. The record is that library's digital-channel record.
PELKO_CLIENT_API int Pelko_Client_GetDeviceConfig_V2(long deviceId, int reserved1, int nConfigType, void* record,
                                                     int reserved2, int reserved3);
// Writes the digital-channel configuration (type 61) from record, synchronously; the result, or -1.
PELKO_CLIENT_API int Pelko_Client_SetDeviceConfig_V2(long deviceId, int reserved1, int nConfigType, void* record,
                                                     int reserved2);
// Reads a configuration through the connector of the device at a 0-based position, synchronously;
// the connector's result, -1, -2, 0 or -3.
PELKO_CLIENT_API int Pelko_Client_DevGetConfig(int devicePosition, int command, void* buffer, int size);
// Writes a configuration likewise; the connector's result, -2, 0 or -3.
PELKO_CLIENT_API int Pelko_Client_DevSetConfig(int devicePosition, int command, void* buffer, int size);
// Posts a bit-rate question of an encode record; 1. Event (4,3) answers.
PELKO_CLIENT_API int Pelko_Client_GetDeviceEncodeConfigBitRateValue(long deviceId, int reserved, void* encodeRecord,
                                                                    int channel, int stream, void* videoFormat);
// Posts a bit-rate question after a frame-rate change; 1. Event (4,3) answers.
PELKO_CLIENT_API int Pelko_Client_GetDeviceEncodeConfigBitRateValueByFrameChanged(long deviceId, int reserved1,
                                                                                  void* encodeRecord, int channel,
                                                                                  void* videoFormat, int stream,
                                                                                  int reserved2);
// Posts a Wi-Fi search of the device into buffer (PELKO_WIFI_SEARCH_SIZE bytes); 1.
PELKO_CLIENT_API int Pelko_Client_SearchWifiDevices(long deviceId, int channel, void* buffer);
// Posts reading the channel names into names (PELKO_CHANNEL_NAMES_SIZE bytes); 1. Event (4,4).
PELKO_CLIENT_API int Pelko_Client_GetChannelName(long deviceId, void* names);
// Posts a firmware upgrade of the device (kind 0 local file, 1 online); 1, or -1 for a path of
// 256 bytes or more. Progress as (4,6).
PELKO_CLIENT_API int Pelko_Client_StartDeviceUpgrade(long deviceId, const char* path, int value, int kind);
// Upgrades the count devices one after the other; 1. Progress as (4,6), the end with device -1.
// -1 (nothing started) for a null path or id array, a count of 0 or less or a path of 256 bytes
// or more.
PELKO_CLIENT_API int Pelko_Client_StartDeviceBatchUpgrade(const char* path, int value, long* deviceIds, int count);
// Does nothing; 0.
PELKO_CLIENT_API int Pelko_Client_GetAlarmArmConfig(long deviceId, int channel, int type, void* record);
// Does nothing; 0.
PELKO_CLIENT_API int Pelko_Client_SetAlarmArmConfig(long deviceId, int channel, int type, void* record);

// ---- Frame-header writers --------------------------------------------------------------------
// Writes the private header of a frame (type 0 I, 1 P, 2 audio) and length data bytes to file;
// 1, or -2 for a null file.
PELKO_CLIENT_API int AddPrivateHead(const Pelko_FrameInfo* frame, int type, int length, FILE* file);
// Stores the private header and length data bytes at out; 1, or -2 for a null out.
PELKO_CLIENT_API int AddPrivateHead1(const Pelko_FrameInfo* frame, void* out, int type, int length);

#ifdef __cplusplus
// ---- Exports taking Qt strings (C++ callers only) --------------------------------------------
// Writes the device list as devices.backup into a directory; 0, or -1.
PELKO_CLIENT_API int Pelko_Client_ExportDevicesDB(QString directory);
// Reads devices.backup of a directory into the device database; 0, or -1. A file the device
// database did not take whole adds no device and answers PELKO_CLIENT_ERROR_STORE_FULL, _READONLY
// or _DENIED (-1 when the folder does not say why).
PELKO_CLIENT_API int Pelko_Client_ImportDevicesDB(QString directory);
// Posts a device-log search of the named device (queryKind 0 first, 1 previous, 2 next page);
// entries arrive as (1,10), the page state as (1,11); 0.
PELKO_CLIENT_API int Pelko_Client_QueryDeviceLogInfo(QString deviceName, int reserved, int logType, int64_t beginTime,
                                                     int64_t endTime, int queryKind);
// Converts a local recording to an AVI file, from its first key picture on; 1 when the target
// was written, -1 for an empty path or a target that is the source itself, 0 when the file
// could not be converted.
PELKO_CLIENT_API int Pelko_Client_ChangedRecordFormatFromH264ToAVI(QString source, QString target);

// ---- Record initialisers ---------------------------------------------------------------------
// Sets a device record to the defaults (zeros, user "admin", port 34567, type 2, one reference);
// returns the record.
PELKO_CLIENT_API Pelko_DeviceInfo* initDeviceInfo(Pelko_DeviceInfo* info);
// Clears a LAN record and sets its port to 34567.
PELKO_CLIENT_API void initLanDeviceInfo(Pelko_LanDeviceInfo* info);

// ---- Password cipher helpers (C++ callers only) ----------------------------------------------
// The program enciphers its remembered password exactly as the library enciphers the passwords of
// its users store: Blowfish in ECB mode under the client key, written as upper-case hex text.
#define PELKO_CLIENT_CXX_API __attribute__((visibility("default")))

// One Blowfish engine (16 rounds, published initial tables). The key is cycled into the P-array
// (at most 56 bytes are used); chain is the first block of the chained modes, its high byte first.
// A length of 0 or one that is not a multiple of 8 does nothing.
class PELKO_CLIENT_CXX_API BlowfishCipher {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };
    BlowfishCipher(const unsigned char* key, int keyLength, uint64_t chain = 0);
    ~BlowfishCipher();
    BlowfishCipher(const BlowfishCipher&) = delete;
    BlowfishCipher& operator=(const BlowfishCipher&) = delete;
    void encrypt(unsigned char* buffer, int length, int mode = ECB);
    void encrypt(const unsigned char* in, unsigned char* out, int length, int mode = ECB);
    void decrypt(unsigned char* buffer, int length, int mode = ECB);
    void decrypt(const unsigned char* in, unsigned char* out, int length, int mode = ECB);
private:
    void* m_engine;
};
// Two upper-case hex digits per byte, high half first, no terminator; true.
PELKO_CLIENT_CXX_API bool hexEncode(const unsigned char* bytes, char* out, int count);
// An even number of the digits 0-9 and A-F, one byte per pair into out (at most outSize bytes);
// false for anything else or when out is too small.
PELKO_CLIENT_CXX_API bool hexDecode(const char* text, unsigned char* out, int outSize);
// Copies the client key (the library's "Secrets/clientKey" setting) into out; its length, or -1
// when out is null or smaller than the key.
PELKO_CLIENT_CXX_API int clientCipherKey(unsigned char* out, int outSize);
#endif

// clang-format on

#endif // PELKO_CLIENT_H
