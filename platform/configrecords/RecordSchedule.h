#pragma once
// The per-channel schedule records: the record settings (configuration code 35) and the snapshot
// settings (36) of one channel. Both carry the same week schedule, seven days from Sunday of six
// time sections each, then the section flag words of the same 7 x 6 sections; it starts at offset
// 24 in the record settings and at 12 in the snapshot settings. Only the fields the program reads
// have names; every other byte is carried unchanged.
#include <cstddef>
#include <cstdint>

namespace configrecords {

constexpr int kScheduleDays = 7;     // 0 Sunday ... 6 Saturday
constexpr int kScheduleSections = 6; // time sections a day

// One time section of a day. An end of 24:00 is the end of the day.
struct SDK_TimeSection
{
    int32_t reserved0;
    int32_t beginHour;
    int32_t beginMinute;
    int32_t reserved1;
    int32_t endHour;
    int32_t endMinute;
    int32_t reserved2;
};

// Bits of a section flag word. They do not follow the column order General, Detect, Alarm.
constexpr int32_t kSectionGeneral = 1;
constexpr int32_t kSectionAlarm = 2;
constexpr int32_t kSectionDetect = 4;

struct SDK_WeekSchedule
{
    SDK_TimeSection sections[kScheduleDays][kScheduleSections];
    int32_t flags[kScheduleDays][kScheduleSections];
};

// The mode word of both records.
enum ScheduleMode : int32_t
{
    kScheduleClose = 0,
    kScheduleManual = 1,
    kScheduleAuto = 2,
};

// Configuration code 35: how one channel records.
struct RECORDSETTING_CONFIG
{
    uint8_t showAlarm; // 0: the device has no alarm column
    uint8_t showSD;    // 0: no SD card option
    uint8_t showUSB;   // 0: no USB option
    uint8_t reserved0[5];
    int32_t preRecordSeconds;
    uint8_t redundancy; // 0 or 1
    uint8_t reserved1[3];
    int32_t recordMinutes; // length of one recording file
    int32_t mode;          // ScheduleMode
    SDK_WeekSchedule schedule;
    uint8_t reserved2;
    uint8_t usb; // 0 or 1
    uint8_t sd;  // 0 or 1
    uint8_t reserved3;
};

// Configuration code 36: when one channel takes snapshots.
struct SDK_SnapshotConfig
{
    int32_t preSnapPictures;
    int32_t reserved0;
    int32_t mode; // ScheduleMode
    SDK_WeekSchedule schedule;
};

static_assert(sizeof(SDK_TimeSection) == 28, "SDK_TimeSection is 28 bytes");
static_assert(offsetof(SDK_TimeSection, beginHour) == 4, "beginHour");
static_assert(offsetof(SDK_TimeSection, beginMinute) == 8, "beginMinute");
static_assert(offsetof(SDK_TimeSection, endHour) == 16, "endHour");
static_assert(offsetof(SDK_TimeSection, endMinute) == 20, "endMinute");
static_assert(sizeof(SDK_WeekSchedule) == 1344, "SDK_WeekSchedule is 1,344 bytes");
static_assert(offsetof(SDK_WeekSchedule, flags) == 1176, "flags");

static_assert(sizeof(RECORDSETTING_CONFIG) == 1372, "RECORDSETTING_CONFIG is 1,372 bytes");
static_assert(offsetof(RECORDSETTING_CONFIG, showSD) == 1, "showSD");
static_assert(offsetof(RECORDSETTING_CONFIG, showUSB) == 2, "showUSB");
static_assert(offsetof(RECORDSETTING_CONFIG, preRecordSeconds) == 8, "preRecordSeconds");
static_assert(offsetof(RECORDSETTING_CONFIG, redundancy) == 12, "redundancy");
static_assert(offsetof(RECORDSETTING_CONFIG, recordMinutes) == 16, "recordMinutes");
static_assert(offsetof(RECORDSETTING_CONFIG, mode) == 20, "mode");
static_assert(offsetof(RECORDSETTING_CONFIG, schedule) == 24, "schedule");
static_assert(offsetof(RECORDSETTING_CONFIG, schedule) + offsetof(SDK_WeekSchedule, flags) == 1200,
              "record flag words");
static_assert(offsetof(RECORDSETTING_CONFIG, usb) == 1369, "usb");
static_assert(offsetof(RECORDSETTING_CONFIG, sd) == 1370, "sd");

static_assert(sizeof(SDK_SnapshotConfig) == 1356, "SDK_SnapshotConfig is 1,356 bytes");
static_assert(offsetof(SDK_SnapshotConfig, mode) == 8, "snapshot mode");
static_assert(offsetof(SDK_SnapshotConfig, schedule) == 12, "snapshot schedule");
static_assert(offsetof(SDK_SnapshotConfig, schedule) + offsetof(SDK_WeekSchedule, flags) == 1188,
              "snapshot flag words");

} // namespace configrecords
