#pragma once
// The alarm event linkage block and its weekly period: what a device does when one of its alarm
// events fires, and when during the week it does it. The block is embedded unchanged in the alarm
// input, motion detection, camera masking, video loss and exception handling records; the same
// 2552 bytes are called the alarm linkage block by some of those records.
//
// Little-endian, no padding: integers are 32-bit signed, flags one unsigned byte each. Reserved
// bytes are the device's; whoever edits a block carries them back untouched.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One time section of a day. The fields at 12 and 24 are unused: the period dialog leaves them as
// the device sent them.
struct ALARM_TIME_SECTION
{
    int32_t Enable;      // non-zero = active
    int32_t StartHour;   // 0-24
    int32_t StartMinter; // 0-59
    int32_t reserved1;
    int32_t EndHour;
    int32_t EndMinter;
    int32_t reserved2;
};

constexpr int kAlarmPeriodDays = 7;     // day 0 is Sunday
constexpr int kAlarmPeriodSections = 6; // per day

struct ALARM_PERIOD_INFO
{
    ALARM_TIME_SECTION Day[kAlarmPeriodDays][kAlarmPeriodSections];
};

// The PTZ action of one video channel: Opr 0 none, 1 go to preset, 2 run cruise, 3 run pattern;
// Param the preset, cruise or pattern number.
struct PTZ_LINK
{
    int32_t Opr;
    int32_t Param;
};

constexpr int kLinkageMaskEntries = 128; // channels or outputs a mask can link
constexpr int kLinkagePtzEntries = 64;   // channels the PTZ table can link

struct EVENT_LINKAGE_INFO
{
    uint8_t RecordMask[kLinkageMaskEntries]; // byte i: channel i + 1 records
    int32_t RecordDelay;                     // seconds
    uint8_t TourMask[kLinkageMaskEntries];
    uint8_t SnapshotMask[kLinkageMaskEntries];
    uint8_t AlarmOutMask[kLinkageMaskEntries]; // byte i: alarm output i + 1 switches on
    uint8_t reserved1[128];
    int32_t Interval;      // seconds, 0-600
    int32_t AlarmOutDelay; // seconds
    PTZ_LINK PTZActivition[kLinkagePtzEntries];
    ALARM_PERIOD_INFO Period;
    uint8_t RecordEnable; // 1 when any RecordMask byte is set
    uint8_t TourEnable;
    uint8_t SnapshotEnable;
    uint8_t AlarmOutEnable;
    uint8_t AlwaysOn;
    uint8_t ShowMessage;
    uint8_t SendEmail;
    uint8_t PhoneReport;
    uint8_t Buzzer;
    uint8_t reserved2;
    uint8_t FTP;
    uint8_t reserved3;
    uint8_t WriteLog;
    uint8_t reserved4[194];
    uint8_t MobileMsg;
    uint8_t MultiMedia;
    uint8_t reserved5[3];
};

#pragma pack(pop)

static_assert(sizeof(ALARM_TIME_SECTION) == 28, "ALARM_TIME_SECTION is 28 bytes");
static_assert(offsetof(ALARM_TIME_SECTION, StartHour) == 4 &&
                  offsetof(ALARM_TIME_SECTION, StartMinter) == 8 &&
                  offsetof(ALARM_TIME_SECTION, EndHour) == 16 &&
                  offsetof(ALARM_TIME_SECTION, EndMinter) == 20,
              "ALARM_TIME_SECTION layout");
static_assert(sizeof(ALARM_PERIOD_INFO) == 1176, "ALARM_PERIOD_INFO is 1176 bytes");
static_assert(sizeof(PTZ_LINK) == 8 && offsetof(PTZ_LINK, Param) == 4, "PTZ_LINK layout");

static_assert(sizeof(EVENT_LINKAGE_INFO) == 2552, "EVENT_LINKAGE_INFO is 2552 bytes");
static_assert(offsetof(EVENT_LINKAGE_INFO, RecordMask) == 0, "RecordMask");
static_assert(offsetof(EVENT_LINKAGE_INFO, RecordDelay) == 128, "RecordDelay");
static_assert(offsetof(EVENT_LINKAGE_INFO, TourMask) == 132, "TourMask");
static_assert(offsetof(EVENT_LINKAGE_INFO, SnapshotMask) == 260, "SnapshotMask");
static_assert(offsetof(EVENT_LINKAGE_INFO, AlarmOutMask) == 388, "AlarmOutMask");
static_assert(offsetof(EVENT_LINKAGE_INFO, reserved1) == 516, "reserved after AlarmOutMask");
static_assert(offsetof(EVENT_LINKAGE_INFO, Interval) == 644, "Interval");
static_assert(offsetof(EVENT_LINKAGE_INFO, AlarmOutDelay) == 648, "AlarmOutDelay");
static_assert(offsetof(EVENT_LINKAGE_INFO, PTZActivition) == 652, "PTZActivition");
static_assert(offsetof(EVENT_LINKAGE_INFO, Period) == 1164, "Period");
static_assert(offsetof(EVENT_LINKAGE_INFO, RecordEnable) == 2340, "RecordEnable");
static_assert(offsetof(EVENT_LINKAGE_INFO, TourEnable) == 2341, "TourEnable");
static_assert(offsetof(EVENT_LINKAGE_INFO, SnapshotEnable) == 2342, "SnapshotEnable");
static_assert(offsetof(EVENT_LINKAGE_INFO, AlarmOutEnable) == 2343, "AlarmOutEnable");
static_assert(offsetof(EVENT_LINKAGE_INFO, AlwaysOn) == 2344, "AlwaysOn");
static_assert(offsetof(EVENT_LINKAGE_INFO, ShowMessage) == 2345, "ShowMessage");
static_assert(offsetof(EVENT_LINKAGE_INFO, SendEmail) == 2346, "SendEmail");
static_assert(offsetof(EVENT_LINKAGE_INFO, PhoneReport) == 2347, "PhoneReport");
static_assert(offsetof(EVENT_LINKAGE_INFO, Buzzer) == 2348, "Buzzer");
static_assert(offsetof(EVENT_LINKAGE_INFO, FTP) == 2350, "FTP");
static_assert(offsetof(EVENT_LINKAGE_INFO, WriteLog) == 2352, "WriteLog");
static_assert(offsetof(EVENT_LINKAGE_INFO, reserved4) == 2353, "reserved after WriteLog");
static_assert(offsetof(EVENT_LINKAGE_INFO, MobileMsg) == 2547, "MobileMsg");
static_assert(offsetof(EVENT_LINKAGE_INFO, MultiMedia) == 2548, "MultiMedia");

// The same block under the name some records use for it.
using ALARM_LINKAGE_INFO = EVENT_LINKAGE_INFO;
