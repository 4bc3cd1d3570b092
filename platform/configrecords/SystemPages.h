#pragma once
// The records of the device's system pages: the general settings with the daylight saving time
// change points (37), the version record and the page buffer that carries it (1), the PTZ serial
// settings of every channel with the device's protocol names (42) and the serial port (65). Only
// the fields the program reads have names; every other byte is carried unchanged.
#include <cstddef>
#include <cstdint>

namespace configrecords {

// One daylight saving time change point. week 0: a calendar date (year, month, day); week 1-5:
// the first to fourth or last given weekday (day 0 Sunday - 6 Saturday) of the month.
struct DSTPoint
{
    int32_t year;
    int32_t month;
    int32_t week;
    int32_t day;
    int32_t hour;
    int32_t minute;
};

constexpr int kGeneralNameSize = 64;
constexpr int kGeneralLanguages = 128;
constexpr int kGeneralStandards = 3;

struct GENERAL_CONFIG_INFO
{
    uint8_t timeZoneOffered;  // the time-zone row is shown when this is set
    uint8_t timeZoneWithheld; // and this is not
    uint8_t reserved0[218];
    int32_t timeZone; // minutes, the negated offset from UTC (UTC+08:00 is -480)
    uint8_t reserved1[4];
    int32_t languageCount;
    char languages[kGeneralLanguages][kGeneralNameSize];
    int32_t videoStandardCount;
    char videoStandards[kGeneralStandards][kGeneralNameSize];
    int32_t year; // the device's clock
    int32_t month;
    int32_t day;
    uint8_t reserved2[4];
    int32_t hour;
    int32_t minute;
    int32_t second;
    uint8_t reserved3[8];
    int32_t diskFullAction; // 0 stop recording, 1 overwrite
    uint8_t reserved4[72];
    int32_t standbyMinutes;
    int32_t videoStandard; // position in videoStandards
    int32_t language;      // row of the language table
    int32_t dateFormat;    // 0 YMD, 1 MDY, 2 DMY
    int32_t dateSeparator; // 0 ".", 1 "-", 2 "/"
    int32_t timeFormat;    // 0 24-hour, 1 12-hour
    int32_t dst;           // non-zero: daylight saving time on
    uint8_t reserved5[4];
    DSTPoint dstStart;
    DSTPoint dstEnd;
};

static_assert(sizeof(DSTPoint) == 24, "DSTPoint is 24 bytes");
static_assert(sizeof(GENERAL_CONFIG_INFO) == 8812, "GENERAL_CONFIG_INFO is 8,812 bytes");
static_assert(offsetof(GENERAL_CONFIG_INFO, timeZone) == 220, "timeZone");
static_assert(offsetof(GENERAL_CONFIG_INFO, languageCount) == 228, "languageCount");
static_assert(offsetof(GENERAL_CONFIG_INFO, languages) == 232, "languages");
static_assert(offsetof(GENERAL_CONFIG_INFO, videoStandardCount) == 8424, "videoStandardCount");
static_assert(offsetof(GENERAL_CONFIG_INFO, videoStandards) == 8428, "videoStandards");
static_assert(offsetof(GENERAL_CONFIG_INFO, year) == 8620, "year");
static_assert(offsetof(GENERAL_CONFIG_INFO, hour) == 8636, "hour");
static_assert(offsetof(GENERAL_CONFIG_INFO, second) == 8644, "second");
static_assert(offsetof(GENERAL_CONFIG_INFO, diskFullAction) == 8656, "diskFullAction");
static_assert(offsetof(GENERAL_CONFIG_INFO, standbyMinutes) == 8732, "standbyMinutes");
static_assert(offsetof(GENERAL_CONFIG_INFO, videoStandard) == 8736, "videoStandard");
static_assert(offsetof(GENERAL_CONFIG_INFO, language) == 8740, "language");
static_assert(offsetof(GENERAL_CONFIG_INFO, dateFormat) == 8744, "dateFormat");
static_assert(offsetof(GENERAL_CONFIG_INFO, timeFormat) == 8752, "timeFormat");
static_assert(offsetof(GENERAL_CONFIG_INFO, dst) == 8756, "dst");
static_assert(offsetof(GENERAL_CONFIG_INFO, dstStart) == 8764, "dstStart");
static_assert(offsetof(GENERAL_CONFIG_INFO, dstEnd) == 8788, "dstEnd");

// The device's version record as the configuration library reads it.
struct SYSTEM_VIRSION_INFO
{
    char version[64];
    int32_t channels;      // the first channel count
    int32_t extraChannels; // the second; the page shows the sum
    int32_t alarmInputs;
    int32_t alarmOutputs;
    int32_t runningTime; // the page shows it divided by 60
    uint8_t serialShown; // with a cloud text, the serial number is the cloud ID
    uint8_t reserved0[3];
    int32_t buildYear;
    int32_t buildMonth;
    int32_t buildDay;
    uint8_t reserved1[4];
    int32_t buildHour;
    int32_t buildMinute;
    int32_t buildSecond;
    uint8_t reserved2[4];
    int32_t natState; // 0 disabled, 1 detecting DNS, 2 connecting, 3 connected
    char natText[256];
    char serialNumber[128];
    char cloudText[128];
};

// The version page's buffer: the library's record and an extension block that the core leaves
// zero (it copies only the record).
struct VersionPageBuffer
{
    SYSTEM_VIRSION_INFO info;
    int32_t extensionFilled; // > 0: the fields up to versionNumber are filled
    char firmwareName[32];
    uint32_t versionNumber; // hexadecimal digits in pairs: 0x01020304 is V1.2.3.4
    int32_t uuidFilled;     // > 0: uuidText is filled and shown with its QR code
    uint8_t reserved[72];
    char uuidText[320];
};

static_assert(sizeof(SYSTEM_VIRSION_INFO) == 636, "SYSTEM_VIRSION_INFO is 636 bytes");
static_assert(offsetof(SYSTEM_VIRSION_INFO, runningTime) == 80, "runningTime");
static_assert(offsetof(SYSTEM_VIRSION_INFO, serialShown) == 84, "serialShown");
static_assert(offsetof(SYSTEM_VIRSION_INFO, buildYear) == 88, "buildYear");
static_assert(offsetof(SYSTEM_VIRSION_INFO, buildHour) == 104, "buildHour");
static_assert(offsetof(SYSTEM_VIRSION_INFO, buildSecond) == 112, "buildSecond");
static_assert(offsetof(SYSTEM_VIRSION_INFO, natState) == 120, "natState");
static_assert(offsetof(SYSTEM_VIRSION_INFO, natText) == 124, "natText");
static_assert(offsetof(SYSTEM_VIRSION_INFO, serialNumber) == 380, "serialNumber");
static_assert(offsetof(SYSTEM_VIRSION_INFO, cloudText) == 508, "cloudText");
static_assert(sizeof(VersionPageBuffer) == 1072, "the version page's buffer is 1,072 bytes");
static_assert(offsetof(VersionPageBuffer, extensionFilled) == 636, "extensionFilled");
static_assert(offsetof(VersionPageBuffer, firmwareName) == 640, "firmwareName");
static_assert(offsetof(VersionPageBuffer, versionNumber) == 672, "versionNumber");
static_assert(offsetof(VersionPageBuffer, uuidFilled) == 676, "uuidFilled");
static_assert(offsetof(VersionPageBuffer, uuidText) == 752, "uuidText");

constexpr int kSerialNameSize = 32;

// One channel's PTZ serial settings.
struct PTZChannelRecord
{
    char protocol[kSerialNameSize];
    int32_t address; // 0-255
    uint8_t reserved[8];
    int32_t dataBits; // 5-8
    int32_t stopBits; // 1-2
    int32_t parity;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int32_t baudRate;
};

constexpr int kPtzChannels = 64;
constexpr int kPtzProtocols = 320;

struct PTZ_CONFIG_INFO
{
    uint8_t reserved0[3084];
    PTZChannelRecord channels[kPtzChannels];
    int32_t protocolCount;
    char protocols[kPtzProtocols][kSerialNameSize];
    uint8_t reserved1[4];
};

static_assert(sizeof(PTZChannelRecord) == 60, "PTZChannelRecord is 60 bytes");
static_assert(offsetof(PTZChannelRecord, address) == 32, "address");
static_assert(offsetof(PTZChannelRecord, dataBits) == 44, "dataBits");
static_assert(offsetof(PTZChannelRecord, baudRate) == 56, "baudRate");
static_assert(sizeof(PTZ_CONFIG_INFO) == 17172, "PTZ_CONFIG_INFO is 17,172 bytes");
static_assert(offsetof(PTZ_CONFIG_INFO, channels) == 3084, "channels");
static_assert(offsetof(PTZ_CONFIG_INFO, protocolCount) == 6924, "protocolCount");
static_assert(offsetof(PTZ_CONFIG_INFO, protocols) == 6928, "protocols");

// The serial port; the page uses the first port's fields.
struct UART_CONFIG_INFO
{
    char function[kSerialNameSize]; // what the port is used for, as the device's word
    uint8_t reserved0[4];
    int32_t dataBits;
    int32_t stopBits;
    int32_t parity;
    int32_t baudRate;
    uint8_t reserved1[3204];
};

static_assert(sizeof(UART_CONFIG_INFO) == 3256, "UART_CONFIG_INFO is 3,256 bytes");
static_assert(offsetof(UART_CONFIG_INFO, dataBits) == 36, "dataBits");
static_assert(offsetof(UART_CONFIG_INFO, stopBits) == 40, "stopBits");
static_assert(offsetof(UART_CONFIG_INFO, parity) == 44, "parity");
static_assert(offsetof(UART_CONFIG_INFO, baudRate) == 48, "baudRate");

// Copies text into a field of `size` bytes: at most size - 1 bytes, cut where a UTF-8 character
// begins, the rest zero.
inline void putNameField(char* field, size_t size, const char* text, size_t length)
{
    if (!field || size == 0)
        return;
    size_t n = length < size - 1 ? length : size - 1;
    // Back to the start of a character: continuation bytes are 10xxxxxx.
    if (n < length)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    for (size_t i = 0; i < size; ++i)
        field[i] = i < n ? text[i] : '\0';
}

} // namespace configrecords
