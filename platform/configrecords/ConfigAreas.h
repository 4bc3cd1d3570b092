#pragma once
// The configuration areas: one row per configuration code, the one description of a code that
// the configuration window, the page base, the library's configuration module and the stand-ins
// read. A row gives the code's record and its size, whether a read takes a channel, whether the
// library answers it only whole, at which length the window passes an answer on, the panel
// function whose page holds the area, and the names of its result toasts. The panel's functions
// (its picture buttons) follow in a table of their own.
//
// Adding a configuration code is one row here plus its page (and its call in the library's code
// table when the device library serves it in a way of its own).
#include "platform/configrecords/AlarmRecords.h"
#include "platform/configrecords/CameraOverlay.h"
#include "platform/configrecords/Channels.h"
#include "platform/configrecords/DeviceUsers.h"
#include "platform/configrecords/Encode.h"
#include "platform/configrecords/Maintenance.h"
#include "platform/configrecords/Network.h"
#include "platform/configrecords/RecordSchedule.h"
#include "platform/configrecords/Storage.h"
#include "platform/configrecords/SystemPages.h"

#include <cstddef>
#include <cstdint>

namespace configareas {

// Where a read's answer applies: the whole device, or the channel the read names.
enum class Scope : uint8_t
{
    Device,
    Channel,
};

// What the window does with a good answer of the code: passes it on only at the record's size,
// or at any length (answers of searches and of the save-only codes).
enum class Reply : uint8_t
{
    Exact,
    Any,
};

// How much of the record a caller must take: a shorter buffer gets its part of the record, or a
// record answered only whole refuses a buffer shorter than itself.
enum class Read : uint8_t
{
    Part,
    Whole,
};

// The panel function of the area the main panel reads itself.
constexpr int kPanelItself = 0;

// The ability block the main panel reads (code 0): 150 one-byte flags.
constexpr size_t kSystemFunctionSize = 150;
// Clearing the push-message phones (code 23) sends one 32-bit word.
constexpr size_t kClearPhonesSize = sizeof(int32_t);

struct Area
{
    int code;
    const char* record; // the record's type
    size_t size;        // bytes of the record, as the library reads and saves it
    Scope scope;
    Read read;
    Reply reply;
    int function;         // the panel function (button code) whose page holds the area
    const char* readName; // the area's name in read results; null: none
    const char* saveName; // the area's name in save results; null: none
};

#define PELKO_CONFIG_AREA(code, Record, ...) (Area{code, #Record, sizeof(Record), __VA_ARGS__})

namespace rows {
using namespace configrecords;
namespace nr = netrecord;
constexpr Scope D = Scope::Device;
constexpr Scope C = Scope::Channel;
constexpr Read P = Read::Part;
constexpr Read W = Read::Whole;
constexpr Reply E = Reply::Exact;
constexpr Reply A = Reply::Any;

// The names are English source texts, translated in the context "CConfigPageBase".
constexpr Area kAreas[] = {
    Area{0, "SDK_SystemFunction", kSystemFunctionSize, D, P, E, kPanelItself, nullptr, nullptr},
    PELKO_CONFIG_AREA(1, VersionPageBuffer, D, P, E, 30, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeNetCommon, nr::NetCommon, D, P, E, 17, "TCP/IP", "TCP/IP"),
    PELKO_CONFIG_AREA(nr::kCodeDas, nr::Das, D, W, E, 17, "DAS", "DAS"),
    PELKO_CONFIG_AREA(nr::kCodeCloud, nr::Cloud, D, P, E, 17, "Cloud", "Cloud"),
    PELKO_CONFIG_AREA(nr::kCodeEmail, nr::Email, D, P, E, 17, "Email", "Email"),
    PELKO_CONFIG_AREA(nr::kCodeEmailTest, nr::Email, D, P, A, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeFtp, nr::Ftp, D, P, E, 17, "FTP", "FTP"),
    PELKO_CONFIG_AREA(nr::kCodeDdns, nr::Ddns, D, P, E, 17, "DDNS", "DDNS"),
    PELKO_CONFIG_AREA(nr::kCodePppoe, nr::Pppoe, D, P, E, 17, "PPPOE", "PPPOE"),
    PELKO_CONFIG_AREA(nr::kCodeRtsp, nr::NetCommon, D, P, E, 17, "RTSP", "RTSP"),
    PELKO_CONFIG_AREA(nr::kCodeIpFilter, nr::IpFilter, D, P, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeNtp, nr::Ntp, D, P, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeActiveRegister, nr::ActiveRegister, D, P, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCode3g, nr::Dialup3g, D, P, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeMobile, nr::Mobile, D, P, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeUpnp, nr::Upnp, D, P, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeWifi, nr::Wifi, D, P, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeWifiSearch, nr::WifiSearch, D, W, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeAlarmCenter, nr::AlarmCenter, D, P, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodePushMessage, nr::PushMessage, D, W, E, 17, nullptr, nullptr),
    Area{nr::kCodePushMessageClear, "int32_t", kClearPhonesSize, D, P, A, 17, nullptr, nullptr},
    PELKO_CONFIG_AREA(nr::kCodePhoneMessage, nr::PhoneMessage, D, W, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodePhoneMms, nr::PhoneMms, D, W, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeDomainServer, nr::DomainServer, D, W, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeGodEye, nr::GodEye, D, W, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeKeyboard, nr::Keyboard, D, W, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeLocalSdk, nr::LocalSdk, D, W, E, 17, nullptr, nullptr),
    Area{nr::kCodeSpvmn, "SPVMN", nr::kSpvmnSize, D, W, E, 17, nullptr, nullptr},
    PELKO_CONFIG_AREA(nr::kCodeVpn, nr::Vpn, D, W, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeIpv6, nr::Ipv6, D, W, E, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(nr::kCodeTutk, nr::Tutk, D, W, A, 17, nullptr, nullptr),
    PELKO_CONFIG_AREA(34, STORAGEDEVICEINFO_CONFIG, D, P, E, 26, nullptr, nullptr),
    PELKO_CONFIG_AREA(35, RECORDSETTING_CONFIG, C, P, E, 27, nullptr, "Record Config"),
    PELKO_CONFIG_AREA(36, SDK_SnapshotConfig, C, P, E, 28, nullptr, nullptr),
    PELKO_CONFIG_AREA(37, GENERAL_CONFIG_INFO, D, P, E, 29, "System", "System"),
    PELKO_CONFIG_AREA(38, RESUME_DEFAULT_INFO, D, P, E, 31, nullptr, nullptr),
    PELKO_CONFIG_AREA(39, ENCODE_CONFIG_INFO, D, W, E, 18, "Encode", "Encode"),
    PELKO_CONFIG_AREA(40, OUTPUT_MODE_PAGE_BUFFER, D, P, E, 33, nullptr, nullptr),
    PELKO_CONFIG_AREA(41, ENCODE_CONFIG_INFO, D, P, E, 18, nullptr, nullptr),
    PELKO_CONFIG_AREA(42, PTZ_CONFIG_INFO, D, P, E, 19, "PTZ", "PTZ"),
    PELKO_CONFIG_AREA(43, CAMERA_PARAM_INFO, C, P, E, 20, "Camera", "Camera"),
    PELKO_CONFIG_AREA(44, ABNORMAL_ALARM_CONFIG_INFO, D, W, E, 22, "Exception", "Exception"),
    PELKO_CONFIG_AREA(45, MOTION_ALARM_CONFIG_INFO, C, P, E, 23, "Motion Detect", "Motion Detect"),
    PELKO_CONFIG_AREA(46, SHELTER_ALARM_CONFIG_INFO, C, P, E, 23, "Camera Masking", "Camera Masking"),
    PELKO_CONFIG_AREA(47, VIDEO_LOSS_ALARM_CONFIG_INFO, C, P, E, 23, "Video Loss Detect",
                      "Video Loss Detect"),
    PELKO_CONFIG_AREA(48, ALARM_IN_CONFIG_INFO, C, P, E, 24, nullptr, nullptr),
    PELKO_CONFIG_AREA(49, ALARM_OUT_CONFIG_INFO, D, P, E, 25, nullptr, nullptr),
    PELKO_CONFIG_AREA(52, USER_MANAGE_INFO, D, P, E, 31, "User Manager", nullptr),
    PELKO_CONFIG_AREA(53, USER_INFO, D, P, A, 31, nullptr, nullptr),
    PELKO_CONFIG_AREA(54, USER_GROUP_INFO, D, P, A, 31, nullptr, nullptr),
    PELKO_CONFIG_AREA(55, CONF_MODIFYUSER, D, P, A, 31, nullptr, nullptr),
    PELKO_CONFIG_AREA(56, CONF_MODIFYGROUP, D, P, A, 31, nullptr, nullptr),
    PELKO_CONFIG_AREA(57, CONF_MODIFY_PSW, D, P, A, 31, nullptr, nullptr),
    PELKO_CONFIG_AREA(58, USER_INFO, D, P, A, 31, nullptr, nullptr),       // deletes the user it names
    PELKO_CONFIG_AREA(59, USER_GROUP_INFO, D, P, A, 31, nullptr, nullptr), // deletes the group it names
    PELKO_CONFIG_AREA(60, USER_MANAGE_INFO, D, P, E, 31, nullptr, nullptr),
    PELKO_CONFIG_AREA(61, DIGIT_CHANNEL_CONFIG_INFO, D, P, E, 32, nullptr, nullptr),
    PELKO_CONFIG_AREA(62, DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO, D, P, E, 32, nullptr, nullptr),
    PELKO_CONFIG_AREA(63, SDK_NetDevList, D, P, A, 32, nullptr, nullptr),
    PELKO_CONFIG_AREA(64, SDK_IPSetCfg, D, P, A, 32, nullptr, nullptr),
    PELKO_CONFIG_AREA(65, UART_CONFIG_INFO, D, P, E, 21, "UART", "UART"),
    PELKO_CONFIG_AREA(66, AUTOMAINTAIN_UPGRADE_INFO, D, P, E, 31, "Config", "Auto Maintain"),
    PELKO_CONFIG_AREA(67, DEVICEIMPORTANDEXPORT_CONFIG, D, P, E, 31, "Export Config", "Import Config"),
    PELKO_CONFIG_AREA(68, SDK_NetDecorderChnStatusAll, D, P, E, 32, nullptr, nullptr),
    PELKO_CONFIG_AREA(69, CHANNEL_MODE_CONFIG, D, P, A, 32, nullptr, nullptr),
};

} // namespace rows
using rows::kAreas;

#undef PELKO_CONFIG_AREA

// The row of a code, null for a code without one.
constexpr const Area* area(int code)
{
    for (const Area& a : kAreas) {
        if (a.code == code)
            return &a;
    }
    return nullptr;
}

// The record size of a code, 0 for a code without a row.
constexpr size_t areaSize(int code)
{
    const Area* a = area(code);
    return a ? a->size : 0;
}

// The size of a record answered only whole, 0 for one a shorter buffer may take part of.
constexpr size_t wholeReadSize(int code)
{
    const Area* a = area(code);
    return a && a->read == Read::Whole ? a->size : 0;
}

// The exact length at which the window passes a good answer on, 0 for any length.
constexpr int replyLength(int code)
{
    const Area* a = area(code);
    return a && a->reply == Reply::Exact ? int(a->size) : 0;
}

// The three button groups of the main panel, as its hide-button method numbers them.
enum FunctionGroup
{
    GroupGeneral = 3,
    GroupAlarm = 4,
    GroupStorage = 5,
};

// A function of the main panel: its picture button and the page it opens. The texts are English
// source texts, translated in the context "CDeviceConfigWidget"; the icon is a path in the skin.
struct Function
{
    int code;
    FunctionGroup group;
    const char* text;
    const char* whatsThis;
    const char* icon;
};

// In the order of the buttons; function 21 (the serial port page) has no button.
constexpr Function kFunctions[] = {
    {29, GroupGeneral, "System Config", "System Config", "/buttons/SystemConfig.png"},
    {17, GroupGeneral, "Network", "Network", "/buttons/Network.png"},
    {18, GroupGeneral, "Encode Config", "Encode Config", "/buttons/EncodeConfig.png"},
    {20, GroupGeneral, "Camera Param", "Camera Param", "/buttons/CameraParam.png"},
    {33, GroupGeneral, "Overlay", "Overlay", "/buttons/OutputMode.png"},
    {19, GroupGeneral, "PTZ Config", "PTZ Config", "/buttons/PTZConfig.png"},
    {32, GroupGeneral, "Channel Manager", "Channel Manager", "/buttons/ChannelManager.png"},
    {31, GroupGeneral, "Tool Manager", "Tool Manager", "/buttons/ToolManager.png"},
    {30, GroupGeneral, "Version Info", "Version Info", "/buttons/VersionInfo.png"},
    {22, GroupAlarm, "Abnormality", "Exception Handling", "/buttons/ExceptionHandling.png"},
    {23, GroupAlarm, "Video Detect", "Video Detect", "/buttons/VideoDetect.png"},
    {24, GroupAlarm, "Alarm Input", "Alarm Input", "/buttons/AlarmInOut.png"},
    {25, GroupAlarm, "Alarm Output", "Alarm Output", "/buttons/AlarmInOut.png"},
    {26, GroupStorage, "Disk Manager", "Disk Manager", "/buttons/DiskManager.png"},
    {27, GroupStorage, "Record Config", "Record Config", "/buttons/RecordSettings.png"},
    {28, GroupStorage, "Snap Config", "Snap Config", "/buttons/Pictures.png"},
};

// The button of a panel function, null for a function without one.
constexpr const Function* function(int code)
{
    for (const Function& f : kFunctions) {
        if (f.code == code)
            return &f;
    }
    return nullptr;
}

// Every code has one row, and every row's page opens from a button (the serial port page and the
// panel itself aside).
constexpr bool rowsAreSound()
{
    for (const Area& a : kAreas) {
        if (area(a.code) != &a || a.size == 0)
            return false;
        if (a.function != kPanelItself && a.function != 21 && !function(a.function))
            return false;
    }
    return true;
}
static_assert(rowsAreSound(), "one row per code, each with a size and a panel function");

} // namespace configareas
