#pragma once
// The alarm records of a device: its alarm inputs (local terminals and the IP cameras' inputs),
// its alarm outputs, its reactions to abnormal events (storage, IP conflict, network abort) and
// its camera masking detection per channel. Each embeds the alarm event linkage block of
// AlarmLinkage.h where the device acts on an event.
//
// Little-endian, no padding: integers are 32-bit signed, flags one unsigned byte each. Reserved
// bytes are the device's; whoever edits a record carries them back untouched.
#include "platform/configrecords/AlarmLinkage.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// ---- Alarm inputs (configuration code 48, 166432 bytes) ----

// One alarm input: the device's own terminal or an IP camera's input.
struct ALARM_IN_CHANNEL
{
    uint8_t Enable; // 1 enabled
    uint8_t reserved[3];
    int32_t SensorType; // 0 normal close, 1 normal open
    EVENT_LINKAGE_INFO EventLink;
};

constexpr int kAlarmInIpcEntries = 64; // IPCAlarm[k] belongs to digital channel k

struct ALARM_IN_CONFIG_INFO
{
    uint8_t HasPhoneReport;
    uint8_t reserved1;
    uint8_t HasAlarmType; // the local / IPC choice is offered
    uint8_t reserved2;
    uint8_t HasFTP;
    uint8_t HasWriteLog;
    uint8_t reserved3[2];
    uint8_t HasPTZ;
    uint8_t HasRecord;
    uint8_t HasSnapshot;
    uint8_t IPCEnableEditable; // an IP camera's input may be switched on and off
    int32_t AlarmInNum;        // local alarm inputs
    int32_t DigitalChanNum;
    int32_t AnalogChanNum; // channel numbers from this value on are digital
    int32_t AlarmOutNum;
    ALARM_IN_CHANNEL IPCAlarm[kAlarmInIpcEntries];
    ALARM_IN_CHANNEL LocalAlarm; // the local input of the channel asked for
    uint8_t reserved4[4];
};

// ---- Alarm outputs (configuration code 49, 528 bytes) ----

struct ALARM_OUT_CHANNEL
{
    int32_t Mode;   // 0 auto, 1 manual, 2 closed
    int32_t Status; // non-zero: the output is switched on now
};

constexpr int kAlarmOutEntries = 64;

struct ALARM_OUT_CONFIG_INFO
{
    uint8_t reserved[12];
    int32_t AlarmOutNum; // outputs the record describes
    ALARM_OUT_CHANNEL Output[kAlarmOutEntries];
};

// ---- Abnormal events (configuration code 44, 12828 bytes) ----

struct ABNORMAL_EVENT
{
    uint8_t Enable;
    uint8_t reserved[3];
    EVENT_LINKAGE_INFO EventLink;
};

struct ABNORMAL_LOW_SPACE_EVENT
{
    uint8_t Enable;
    uint8_t reserved[3];
    int32_t LowerLimit; // free space in percent
    EVENT_LINKAGE_INFO EventLink;
};

struct ABNORMAL_ALARM_CONFIG_INFO
{
    // What the device offers.
    uint8_t HasPhoneReport; // for the storage events
    uint8_t HasSendEmail;   // for the storage events
    uint8_t HasBuzzer;
    uint8_t reserved1[2];
    uint8_t HasIPConflict;
    uint8_t HasNetAbort;
    uint8_t HasStorageFailure;
    uint8_t HasStorageLowSpace;
    uint8_t HasStorageNotExist;
    uint8_t HasRecord;         // with HasRecordChannels: the network abort records on channels
    uint8_t HasRecordChannels; // on its own: no screen tip for any event
    uint8_t reserved2[4];
    ABNORMAL_EVENT StorageNotExist;
    ABNORMAL_EVENT StorageFailure;
    uint8_t reserved3[12];
    ABNORMAL_LOW_SPACE_EVENT StorageLowSpace;
    uint8_t reserved4[16];
    ABNORMAL_EVENT NetAbort;
    ABNORMAL_EVENT IPConflict;
};

// ---- Camera masking (configuration code 46, 2580 bytes, per channel) ----

struct SHELTER_ALARM_CONFIG_INFO
{
    uint8_t HasPhoneReport;
    uint8_t HasRecord;
    uint8_t HasSnapshot;
    uint8_t HasFTP;
    uint8_t HasPTZ;
    uint8_t HasWriteLog;
    uint8_t reserved1[2];
    int32_t ChannelCountA; // the video channels are the sum of the two counts
    int32_t ChannelCountB;
    int32_t AlarmOutNum;
    uint8_t Enable;
    uint8_t reserved2[3];
    int32_t Sensitivity; // 1 lowest ... 6 highest
    EVENT_LINKAGE_INFO EventLink;
};

#pragma pack(pop)

static_assert(sizeof(ALARM_IN_CHANNEL) == 2560, "ALARM_IN_CHANNEL is 2560 bytes");
static_assert(offsetof(ALARM_IN_CHANNEL, SensorType) == 4 && offsetof(ALARM_IN_CHANNEL, EventLink) == 8,
              "ALARM_IN_CHANNEL layout");
static_assert(sizeof(ALARM_IN_CONFIG_INFO) == 166432, "ALARM_IN_CONFIG_INFO is 166432 bytes");
static_assert(offsetof(ALARM_IN_CONFIG_INFO, HasAlarmType) == 2 &&
                  offsetof(ALARM_IN_CONFIG_INFO, HasFTP) == 4 &&
                  offsetof(ALARM_IN_CONFIG_INFO, HasWriteLog) == 5 &&
                  offsetof(ALARM_IN_CONFIG_INFO, HasPTZ) == 8 &&
                  offsetof(ALARM_IN_CONFIG_INFO, HasRecord) == 9 &&
                  offsetof(ALARM_IN_CONFIG_INFO, HasSnapshot) == 10 &&
                  offsetof(ALARM_IN_CONFIG_INFO, IPCEnableEditable) == 11,
              "ALARM_IN_CONFIG_INFO flags");
static_assert(offsetof(ALARM_IN_CONFIG_INFO, AlarmInNum) == 12 &&
                  offsetof(ALARM_IN_CONFIG_INFO, DigitalChanNum) == 16 &&
                  offsetof(ALARM_IN_CONFIG_INFO, AnalogChanNum) == 20 &&
                  offsetof(ALARM_IN_CONFIG_INFO, AlarmOutNum) == 24,
              "ALARM_IN_CONFIG_INFO counts");
static_assert(offsetof(ALARM_IN_CONFIG_INFO, IPCAlarm) == 28, "IPCAlarm");
static_assert(offsetof(ALARM_IN_CONFIG_INFO, LocalAlarm) == 163868, "LocalAlarm");

static_assert(sizeof(ALARM_OUT_CHANNEL) == 8, "ALARM_OUT_CHANNEL is 8 bytes");
static_assert(sizeof(ALARM_OUT_CONFIG_INFO) == 528, "ALARM_OUT_CONFIG_INFO is 528 bytes");
static_assert(offsetof(ALARM_OUT_CONFIG_INFO, AlarmOutNum) == 12 &&
                  offsetof(ALARM_OUT_CONFIG_INFO, Output) == 16,
              "ALARM_OUT_CONFIG_INFO layout");

static_assert(sizeof(ABNORMAL_EVENT) == 2556 && offsetof(ABNORMAL_EVENT, EventLink) == 4, "ABNORMAL_EVENT");
static_assert(sizeof(ABNORMAL_LOW_SPACE_EVENT) == 2560 &&
                  offsetof(ABNORMAL_LOW_SPACE_EVENT, LowerLimit) == 4 &&
                  offsetof(ABNORMAL_LOW_SPACE_EVENT, EventLink) == 8,
              "ABNORMAL_LOW_SPACE_EVENT");
static_assert(sizeof(ABNORMAL_ALARM_CONFIG_INFO) == 12828, "ABNORMAL_ALARM_CONFIG_INFO is 12828 bytes");
static_assert(offsetof(ABNORMAL_ALARM_CONFIG_INFO, HasIPConflict) == 5 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, HasNetAbort) == 6 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, HasStorageNotExist) == 9 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, HasRecordChannels) == 11,
              "ABNORMAL_ALARM_CONFIG_INFO flags");
static_assert(offsetof(ABNORMAL_ALARM_CONFIG_INFO, StorageNotExist) == 16 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, StorageFailure) == 2572 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, StorageLowSpace) == 5140 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, StorageLowSpace.LowerLimit) == 5144 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, StorageLowSpace.EventLink) == 5148 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, NetAbort) == 7716 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, NetAbort.EventLink) == 7720 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, IPConflict) == 10272 &&
                  offsetof(ABNORMAL_ALARM_CONFIG_INFO, IPConflict.EventLink) == 10276,
              "ABNORMAL_ALARM_CONFIG_INFO sections");

static_assert(sizeof(SHELTER_ALARM_CONFIG_INFO) == 2580, "SHELTER_ALARM_CONFIG_INFO is 2580 bytes");
static_assert(offsetof(SHELTER_ALARM_CONFIG_INFO, HasWriteLog) == 5 &&
                  offsetof(SHELTER_ALARM_CONFIG_INFO, ChannelCountA) == 8 &&
                  offsetof(SHELTER_ALARM_CONFIG_INFO, ChannelCountB) == 12 &&
                  offsetof(SHELTER_ALARM_CONFIG_INFO, AlarmOutNum) == 16 &&
                  offsetof(SHELTER_ALARM_CONFIG_INFO, Enable) == 20 &&
                  offsetof(SHELTER_ALARM_CONFIG_INFO, Sensitivity) == 24 &&
                  offsetof(SHELTER_ALARM_CONFIG_INFO, EventLink) == 28,
              "SHELTER_ALARM_CONFIG_INFO layout");
static_assert(offsetof(SHELTER_ALARM_CONFIG_INFO, EventLink.Period) == 1192, "camera masking period");
