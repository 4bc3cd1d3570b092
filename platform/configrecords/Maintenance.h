#pragma once
// A device's maintenance records as the configuration library exchanges them: which settings a
// factory reset offers and which it resets, automatic maintenance with the firmware information
// behind it, and the configuration file a device exports and imports. Little-endian; texts are
// NUL-terminated in the local 8-bit code page.
#include <cstddef>
#include <cstdint>

namespace configrecords {

// One byte per entry, non-zero meaning yes.
struct RESUME_DEFAULT_INFO
{
    uint8_t commonOffered; // the "Common Config" category exists on the device
    uint8_t cameraOffered; // the camera-parameter category exists
    uint8_t encodeOffered; // the encode category exists
    uint8_t general;       // reset the general settings
    uint8_t encode;        // reset the encode settings
    uint8_t record;        // reset the record settings
    uint8_t netService;    // reset the network services
    uint8_t netCommon;     // reset the network settings
    uint8_t alarm;         // reset the alarm settings
    uint8_t common;        // reset the "Common Config" category
    uint8_t userManager;   // reset the device's users
    uint8_t display;       // reset the display settings
    uint8_t cameraParam;   // reset the camera parameters
    uint8_t reserved;
};

// The maintenance page's record: the automatic maintenance from byte 0, the firmware information
// from byte 96. Only the first part is ever written back.
struct AUTOMAINTAIN_UPGRADE_INFO
{
    uint8_t maintainOffered; // with upgradeOffered: the automatic upgrade can be switched
    uint8_t pad0[3];
    int32_t rebootDay;  // 0 never, 1 every day, 2..8 Sunday..Saturday
    int32_t rebootHour; // 0..23
    int32_t deleteDays; // delete files older than this many days; 0 never
    uint8_t upgradeOffered;
    uint8_t pad1[67];
    uint8_t autoUpgrade; // byte 84
    uint8_t pad2[11];
    char firmware[64];  // byte 96: the firmware running
    int32_t buildYear;  // 160
    int32_t buildMonth; // 164
    int32_t buildDay;   // 168
    uint8_t pad3[20];
    int32_t onlineCheck;   // 192: the device's online version check, 0 or below failed
    uint8_t onlineOffered; // 196
    uint8_t pad4[3];
    int32_t onlineFound;      // 200: above 0 when the server holds a version
    char onlineFileName[128]; // 204: the online firmware's file; its version follows "_V"
    char onlineDate[16];      // 332: "yyyy-mm-dd"
    uint8_t rest[3084 - 348];
};

constexpr int kExportDataSize = 65536;

struct DEVICEIMPORTANDEXPORT_CONFIG
{
    int32_t length; // bytes of data, 0..65,536
    char name[64];  // the name the device gives its configuration (export)
    char data[kExportDataSize];
};

static_assert(sizeof(RESUME_DEFAULT_INFO) == 14, "RESUME_DEFAULT_INFO is 14 bytes");
static_assert(offsetof(RESUME_DEFAULT_INFO, general) == 3, "general at 3");
static_assert(offsetof(RESUME_DEFAULT_INFO, cameraParam) == 12, "camera parameters at 12");
static_assert(sizeof(AUTOMAINTAIN_UPGRADE_INFO) == 3084, "the maintenance record is 3084 bytes");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, deleteDays) == 12, "delete days at 12");
// The firmware information the device keeps apart, behind the automatic maintenance.
constexpr size_t kUpgradeInfoOffset = 96;
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, firmware) == kUpgradeInfoOffset,
              "firmware information at 96");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, upgradeOffered) == 16, "upgrade offer at 16");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, autoUpgrade) == 84, "automatic upgrade at 84");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, firmware) == 96, "firmware at 96");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, buildDay) == 168, "build day at 168");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, onlineCheck) == 192, "online check at 192");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, onlineOffered) == 196, "online offer at 196");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, onlineFound) == 200, "online found at 200");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, onlineFileName) == 204, "online file at 204");
static_assert(offsetof(AUTOMAINTAIN_UPGRADE_INFO, onlineDate) == 332, "online date at 332");
static_assert(sizeof(DEVICEIMPORTANDEXPORT_CONFIG) == 65604, "DEVICEIMPORTANDEXPORT_CONFIG is 65604 bytes");
static_assert(offsetof(DEVICEIMPORTANDEXPORT_CONFIG, data) == 68, "data at 68");

} // namespace configrecords
