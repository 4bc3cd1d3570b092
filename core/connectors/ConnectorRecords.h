#pragma once
// Records that cross the connector interface: what the modules hand a connector and what a
// connector hands back. Plain data with fixed-width fields, copied by value.
#include "PelkoClient.h"

#include <cstddef>
#include <cstdint>

// A record search on a device: 74 words built by the playback module. Connectors read the login
// handle, channel, begin and end (time_t), record type and the most files per answer.
struct RecordQuery
{
    int32_t words[74];

    enum Word : int
    {
        kLoginHandle = 3,
        kDeviceId = 4,
        kChannel = 5,
        kBegin = 6,
        kEnd = 7,
        kRecordType = 8,
        kMaxFiles = 9,
    };
    int32_t& at(Word w) { return words[w]; }
    int32_t at(Word w) const { return words[w]; }
};
static_assert(sizeof(RecordQuery) == 74 * 4, "RecordQuery is 74 words");

// A broken-down local date and time as the SDKs report them.
struct RecordTime
{
    int32_t year, month, day, weekday, hour, minute, second, reserved;
};
static_assert(sizeof(RecordTime) == 32, "RecordTime is eight words");

// One file found on a device. A new entry is all zero before a connector fills it.
struct RecordFileEntry
{
    int32_t channel;
    int32_t size;       // as the SDK reports it
    int32_t recordType; // 1 alarm, 2 motion, 3 regular, 4 manual
    char fileName[108];
    RecordTime begin;
    RecordTime end;
    int32_t extra[3]; // extra[0] from the SDK's file record; extra[1] and [2] passed on into Pelko_RecordInfo
};
static_assert(sizeof(RecordFileEntry) == 196, "RecordFileEntry is 196 bytes");
// Words 47 and 48 (extra[1], extra[2]) are what the playback module passes on.
static_assert(offsetof(RecordFileEntry, extra) == 46 * 4, "RecordFileEntry extra words start at word 46");

// Parameters of a PTZ command; their meaning depends on the command (speed, preset, cruise).
struct PtzParams
{
    int32_t p1;
    int32_t p2;
    int32_t p3;
    uint8_t stop;
};

// Changing a found device's address without logging in to it.
struct ModifyIpRequest
{
    Pelko_LanDeviceInfo device; // with the new address, mask and gateway in its address texts
    char userName[64];
    char password[64];
    char hostMac[32]; // MAC of the computer's first network interface that is up
    int32_t flag;
};
static_assert(sizeof(ModifyIpRequest) == 424 + 64 + 64 + 32 + 4, "ModifyIpRequest layout");

// The condition of a device log query (72 bytes): the log type (0 all, else a category 1-7), the
// position to continue from, and the span as eight words each (year, month, day, 0, hour, minute,
// second, 0). The answer area holds a count and up to 128 entries of 160 bytes (20484 bytes).
struct DeviceLogQuery
{
    int32_t type;
    int32_t position;
    int32_t begin[8];
    int32_t end[8];
};
static_assert(sizeof(DeviceLogQuery) == 72, "DeviceLogQuery is 72 bytes");
constexpr int32_t kDeviceLogAnswerSize = 20484;

// The stream callback a connector routes SDK data to: (stream handle, data type, data, size, user).
using StreamDataCallback = void (*)(int32_t streamHandle, int32_t dataType, uint8_t* data, int32_t size,
                                    void* user);
// The answer of a record search: (login handle, entries, count or -1 on failure, user).
using RecordListCallback = void (*)(int32_t loginHandle, const RecordFileEntry* entries, int32_t count,
                                    void* user);
// Progress of a playback or download: (handle, total, current; -1 once at the end, user). A
// download whose file could not be written reports kPositionDiskFull (no space left) or
// kPositionWriteFailed (another fault) once instead, and has ended.
inline constexpr int32_t kPositionWriteFailed = -2;
inline constexpr int32_t kPositionDiskFull = -3;
using PositionCallback = void (*)(int32_t handle, int32_t total, int32_t current, void* user);
// Audio received while talking: (talk handle, data, length, unused, user).
using TalkDataCallback = void (*)(int32_t talkHandle, char* data, int32_t length, int32_t unused, void* user);
// The callbacks RegisterAllCallback stores. Kind 0, alarms: (login handle, alarm kind, the SDK's
// alarm data, its length, user). Kind 1, lost logins: (0, login handle, user).
using AlarmMessageCallback = void (*)(int32_t loginHandle, int32_t alarmKind, const char* data,
                                      int32_t length, void* user);
using DeviceDisconnectCallback = void (*)(int32_t unused, int32_t loginHandle, void* user);
// RegisterAllCallback takes either kind through this type.
using ConnectorCallback = void (*)();
