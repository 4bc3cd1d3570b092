/*
 * Turns the numbers and data of a device log record into translated display texts by table lookup.
 * deviceLogTexts first resolves the category name, then switches on the category. System, storage,
 * user and file kinds go through the shared fromTable lookup, while configuration, alarm and
 * record kinds build their remark in their own branch. Kinds are positions in the tables, so the
 * order of the entries is part of the data format. A number outside its table leaves the texts not
 * yet filled empty instead of failing.
 */
#include "gui/logs/DeviceLogTexts.h"

#include <QCoreApplication>
#include <iterator>

namespace {

// Translates at call time. The tables hold only marked source literals, so the context here must
// stay the one used in their QT_TRANSLATE_NOOP marks or the lookup falls back to the source text.
QString tr(const char* text)
{
    return QCoreApplication::translate("CLogInfoDevice", text);
}

// Category 1 is the first entry; deviceLogCategoryName subtracts one.
const char* const kCategories[kDeviceLogCategories] = {
    QT_TRANSLATE_NOOP("CLogInfoDevice", "SystemManager"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "ConfigOperation"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "StorageManager"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "AlarmEvent"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "RecordOperation"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "UserManager"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "FileAccess"),
};

// A kind of a plain table: its name and whether the remark is the name alone or "[name]info".
struct Kind
{
    const char* text;
    bool alone;
};

// Indexed by the kind, from 0. Kinds 1 and 4 may have their data replaced in deviceLogTexts before
// the lookup, so moving those two rows means changing the numbers there as well.
const Kind kSystem[] = {
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Shut Down"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Time Changed"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Modify Time"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Recover Time"), true},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "NTP"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Clear Log"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Reboot"), true},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Upgrade"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Update"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Set Time"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Nat Server"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Save System State"), false},
};

// Kind 2 gives just "Disk Over" and drops the data, while kind 4 gives "[Disk Error]" followed by
// the data.
const Kind kStorage[] = {
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Set Driver"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "ClearDriver"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Disk Over"), true},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Disk Changed"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Disk Error"), false},
};

const Kind kUser[] = {
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Login"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Logout"), true},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Restore"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Add User"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Modify User"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Delete User"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Modify Password"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Add Group"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Delete Group"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "Modify Group"), false},
};

const Kind kFile[] = {
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "File Access Error"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "File Search"), false},
    {QT_TRANSLATE_NOOP("CLogInfoDevice", "File Access"), false},
};

// "Unknow" is an ordinary entry, chosen by kind 3 only; a kind of 4 or more gets no text at all.
// The spelling is also the translation key.
const char* const kRecord[] = {
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Manual Record"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Timing Record"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Close Record"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Unknow"),
};

// Alarm types; the first six name a channel, so the remark ends with the word "Channel".
const char* const kAlarm[] = {
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Local Alarm"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Alarm Net"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Alarm Manual"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Motion Detect"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Loss Detect"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Camera Masking"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Video Split"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Storage Failure"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Storage Low Space"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Net Abort"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Storage Not Exist"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "IP Conflict"),
};
// Compared with the position in kAlarm, so the channel alarms must stay together at positions 0 to
// 5.
constexpr int kChannelAlarms = 6;

// Indexed by the kind divided by 12, so kinds 0-11 are starts, 12-23 stops and 24-35 latches.
const char* const kPhases[] = {
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Event Start"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Event Stop"),
    QT_TRANSLATE_NOOP("CLogInfoDevice", "Event Latch"),
};

// The device's configuration names; a null display text shows the name itself.
struct ConfigName
{
    const char* name;
    const char* display;
};

// Searched by name rather than indexed, so the order here is free.
const ConfigName kConfigNames[] = {
    {"NetCommon", nullptr},
    {"NetDNS", nullptr},
    {"MotionDetect", nullptr},
    {"Record", nullptr},
    {"GUISet", QT_TRANSLATE_NOOP("CLogInfoDevice", "GUI")},
    {"Play", QT_TRANSLATE_NOOP("CLogInfoDevice", "Play Back")},
    {"VideoWidget", QT_TRANSLATE_NOOP("CLogInfoDevice", "Video Widget")},
    {"VideoColor", QT_TRANSLATE_NOOP("CLogInfoDevice", "Video Color")},
    {"OSDInfo", QT_TRANSLATE_NOOP("CLogInfoDevice", "OSD Info")},
    {"NetDHCP", nullptr},
    {"General", nullptr},
    {"Location", nullptr},
    {"BlindDetect", QT_TRANSLATE_NOOP("CLogInfoDevice", "Camera Masking")},
    {"LossDetect", QT_TRANSLATE_NOOP("CLogInfoDevice", "Loss Detect")},
    {"AlarmOut", QT_TRANSLATE_NOOP("CLogInfoDevice", "Alarm Out")},
    {"LocalAlarm", QT_TRANSLATE_NOOP("CLogInfoDevice", "Local Alarm")},
    {"EncodeStaticParam", nullptr},
    {"EncodeStaticParamV2", nullptr},
    {"Encode", nullptr},
    {"NetDDNS", nullptr},
    {"NetEmail", nullptr},
    {"NetNTP", nullptr},
    {"NetPPPoE", nullptr},
    {"Wifi", nullptr},
    {"Nat", nullptr},
    {"RS485", nullptr},
    {"Param", nullptr},
    {"ClearDriver", QT_TRANSLATE_NOOP("CLogInfoDevice", "Clear Driver")},
    {"StorageNotExist", nullptr},
    {"NetIPConflict", QT_TRANSLATE_NOOP("CLogInfoDevice", "NetIP Conflict")},
    {"StorageLowSpace", QT_TRANSLATE_NOOP("CLogInfoDevice", "Storage Low Space")},
    {"Snapshot", nullptr},
    {"RemoteDeviceV3", nullptr},
    {"Analyze", nullptr},
    {"StorageFailure", QT_TRANSLATE_NOOP("CLogInfoDevice", "Storage Failure")},
    {"Net3G", nullptr},
    {"AlarmServer", nullptr},
    {"DecodeParam", nullptr},
    {"Correspondent", nullptr},
    {"NetAlarm", nullptr},
    {"PTZAlarmProtocol", nullptr},
    {"AccountManual", nullptr},
    {"ExUserMap", nullptr},
    {"Guide", nullptr},
    {"TimeZone", nullptr},
    {"VideoOut", nullptr},
    {"CarPlate", nullptr},
    {"ParameterEx", nullptr},
    {"NetAbort", nullptr},
    {"ParamEx", nullptr},
    {"FtpAutoUpload", nullptr},
    {"TranCommData", nullptr},
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(kConfigNames) == 52, "the device names 52 configurations");

QString configText(const QString& info)
{
    // The match is exact and case-sensitive, on the untranslated name.
    for (const ConfigName& c : kConfigNames) {
        if (info == QLatin1String(c.name))
            return c.display ? tr(c.display) : info;
    }
    // A name the table lacks is shown as the device sent it.
    return info;
}

QString bracketed(const QString& kind, const QString& info)
{
    return QLatin1Char('[') + kind + QLatin1Char(']') + info;
}

// N is deduced from the array, so the range check follows each table's length. Out of range, out
// stays untouched; callers can ignore the result because kind and remark are then still empty.
template <size_t N> bool fromTable(const Kind (&table)[N], int kind, const QString& info, DeviceLogTexts* out)
{
    if (kind < 0 || kind >= int(N))
        return false;
    out->kind = tr(table[kind].text);
    out->remark = table[kind].alone ? out->kind : bracketed(out->kind, info);
    return true;
}

} // namespace

const char* deviceLogCategoryName(int category)
{
    // Numbers start at 1: 1 gives "SystemManager", 7 "FileAccess", and 0 or 8 a null pointer,
    // which callers must check before use.
    return category >= 1 && category <= kDeviceLogCategories ? kCategories[category - 1] : nullptr;
}

DeviceLogTexts deviceLogTexts(int category, int kind, const QString& info)
{
    DeviceLogTexts out;
    const char* name = deviceLogCategoryName(category);
    if (!name)
        return out;
    out.type = tr(name);
    switch (category) {
    case 1: {
        // Two fixed words from the device are replaced by translated texts, each for its own kind
        // only: kind 1 with "TimeChanged" becomes "[Time Changed]Check Time". Other data passes
        // through unchanged.
        QString data = info;
        if (kind == 1 && info == QLatin1String("TimeChanged"))
            data = tr("Check Time");
        else if (kind == 4 && info == QLatin1String("ServerError"))
            data = tr("Server Error");
        fromTable(kSystem, kind, data, &out);
        break;
    }
    case 2:
        // Kind 0 is the one kind with texts here; data "GUISet" gives "[Save Config]GUI".
        if (kind == 0) {
            out.kind = tr("Save Config");
            out.remark = bracketed(out.kind, configText(info));
        }
        break;
    case 3:
        fromTable(kStorage, kind, info, &out);
        break;
    case 4:
        // The kind packs phase and alarm type together. Kind 15 is phase 1 and alarm 3, so data
        // "2" gives "[Event Stop]Motion Detect2 Channel". The divisor 12 must equal the length of
        // kAlarm, which keeps the remainder inside the table; a negative kind would give a
        // negative index and is kept out.
        if (kind >= 0) {
            const int phase = kind / 12;
            const int alarm = kind % 12;
            out.kind = tr(kAlarm[alarm]);
            // From kind 36 on there is no phase name and the brackets stay empty, as in "[]Local
            // Alarm".
            out.remark =
                bracketed(phase < int(std::size(kPhases)) ? tr(kPhases[phase]) : QString(), out.kind) + info;
            if (alarm < kChannelAlarms)
                out.remark += QLatin1Char(' ') + tr("Channel");
        }
        break;
    case 5:
        if (kind >= 0 && kind < int(std::size(kRecord))) {
            out.kind = tr(kRecord[kind]);
            // The brackets hold the fixed word and the kind follows, as in "[Record]Manual
            // Record"; the record's data is not shown.
            out.remark = bracketed(tr("Record"), out.kind);
        }
        break;
    case 6:
        fromTable(kUser, kind, info, &out);
        break;
    case 7:
        fromTable(kFile, kind, info, &out);
        break;
    default:
        break;
    }
    return out;
}
