// The configuration codes: which library call serves each code and how its record reaches the
// caller's buffer.
#include "core/engine/ConfigureMdl.h"

#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "platform/sendra/Sendra.h"
#include "platform/sendra/SendraWire.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int mapped(int32_t raw)
{
    return mapSdkError(raw, 0);
}

// A staged read: the library fills a zeroed record of its own size; the caller receives as much
// of it as the caller's length asks for, and never more than the record holds. A record that is
// answered only whole (fixedReadSize) reaches here only with a buffer that holds it.
template <typename Read> int staged(uint8_t* buffer, int length, size_t size, Read read)
{
    std::vector<uint8_t> stage(size, 0);
    const int32_t raw = read(stage.data());
    std::memcpy(buffer, stage.data(), std::min(size, size_t(std::max(length, 0))));
    return mapped(raw);
}

// A direct read lets the library write into the caller's buffer; a buffer shorter than the
// record is served through a stage instead, so nothing is written past its end.
template <typename Read> int32_t directRaw(uint8_t* buffer, int length, size_t size, Read read)
{
    if (length >= 0 && size_t(length) >= size)
        return read(buffer);
    std::vector<uint8_t> stage(size, 0);
    std::memcpy(stage.data(), buffer, size_t(std::max(length, 0)));
    const int32_t raw = read(stage.data());
    std::memcpy(buffer, stage.data(), size_t(std::max(length, 0)));
    return raw;
}

// A save hands the library a zeroed record of its size holding as much of the caller's record
// as the caller's length gives.
std::vector<uint8_t> stageOf(const uint8_t* buffer, int length, size_t size)
{
    std::vector<uint8_t> stage(size, 0);
    std::memcpy(stage.data(), buffer, std::min(size, size_t(std::max(length, 0))));
    return stage;
}

struct NetArea
{
    int code;
    int subKind;
    int size;
    bool fixedCopy; // answered only whole: a shorter buffer is refused
};

const NetArea kNetAreas[] = {
    {3, 22, 264, true},    {4, 25, 84, false},   {5, 3, 716, false},      {7, 12, 472, false},
    {9, 6, 212, false},    {11, 0, 516, false},  {14, 5, 216, false},     {15, 8, 1720, false},
    {16, 9, 332, false},   {17, 10, 208, false}, {18, 11, 16, false},     {19, 13, 420, false},
    {21, 14, 1380, false}, {22, 29, 232, true},  {24, 20, 56, true},      {25, 21, 140, true},
    {26, 32, 228, true},   {27, 24, 140, true},  {28, -1004, 2104, true}, {29, 23, 144, true},
    {30, 28, 9064, true},  {31, 26, 212, true},  {32, 45, 168, true},     {33, 35, 392, true},
};

const NetArea* netArea(int code)
{
    for (const NetArea& a : kNetAreas) {
        if (a.code == code)
            return &a;
    }
    return nullptr;
}

using ChannelRead = int32_t (*)(void*, int32_t, int32_t);
using DeviceRead = int32_t (*)(void*, int32_t);

struct PlainArea
{
    int code;
    size_t size;
    DeviceRead get;
    DeviceRead save;
    bool fixedCopy = false; // as for NetArea
};

const PlainArea kPlainAreas[] = {
    {0, 150, &Sendra_GetSystemFunction, nullptr},
    {2, 2980, &Sendra_GetNetCommonConfigInfo, &Sendra_SaveNetCommonConfigInfo},
    {34, 10408, &Sendra_GetDiskInfo, &Sendra_SetDiskCtlInfo},
    {37, 8812, &Sendra_GetGeneralConfigInfo, &Sendra_SaveGeneralConfigInfo},
    {38, 14, &Sendra_GetDefaultSetInfo, &Sendra_ResumeDefault},
    {42, 17172, &Sendra_GetPTZConfigInfo, &Sendra_SavePTZConfigInfo},
    {44, 12828, &Sendra_GetAbnormalAlarmConfigInfo, &Sendra_SaveAbnormalAlarmConfigInfo, true},
    {49, 528, &Sendra_GetAlarmOutConfigInfo, &Sendra_SaveAlarmOutConfigInfo},
    {52, 721972, &Sendra_GetUserManagerConfigInfo, nullptr},
    {60, 721972, &Sendra_GetUserManagerConfigInfo, nullptr},
};

struct ChannelArea
{
    int code;
    size_t size;
    ChannelRead get;
    ChannelRead save;
};

const ChannelArea kChannelAreas[] = {
    {35, 1372, &Sendra_GetRecordConfigInfo, &Sendra_SaveRecordConfigInfo},
    {36, 1356, &Sendra_GetSnapshotConfigInfo, &Sendra_SaveSnapshotConfigInfo},
    {43, 23288, &Sendra_GetCameraParamInfo, &Sendra_SaveCameraParamInfo},
    {45, 2720, &Sendra_GetMotionAlarmConfigInfo, &Sendra_SaveMotionAlarmConfigInfo},
    {46, 2580, &Sendra_GetShelterAlarmConfigInfo, &Sendra_SaveShelterAlarmConfigInfo},
    {47, 2576, &Sendra_GetVideoLossAlarmConfigInfo, &Sendra_SaveVideoLossAlarmConfigInfo},
};

struct DirectArea
{
    int code;
    size_t size;
    DeviceRead get;
    DeviceRead save;
};

const DirectArea kDirectAreas[] = {
    {62, SENDRA_SIZE_DIGITAL_REMOTE, &Sendra_GetDigRemoteChannelInfo, nullptr},
    {64, SENDRA_SIZE_MODIFY_NET, nullptr, &Sendra_ModifyDeviceCommNetInfo},
    {67, SENDRA_SIZE_IMPORT_EXPORT, &Sendra_GetExportConfigInfo, &Sendra_SaveImportConfigInfo},
    {68, SENDRA_SIZE_DECODER_STATE, &Sendra_GetDecorderChannelState, nullptr},
    {69, SENDRA_SIZE_CHANNEL_MODE, &Sendra_GetChannelModeConfigInfo, &Sendra_SaveChannelModeConfigInfo},
};

template <typename T, size_t N> const T* findArea(const T (&table)[N], int code)
{
    for (const T& a : table) {
        if (a.code == code)
            return &a;
    }
    return nullptr;
}

constexpr int kNoSave = PELKO_CLIENT_ERROR_NOT_SUPPORTED;

} // namespace

size_t CConfigureMdl::fixedReadSize(int code)
{
    if (const NetArea* a = netArea(code))
        return a->fixedCopy ? size_t(a->size) : 0;
    if (const PlainArea* a = findArea(kPlainAreas, code))
        return a->fixedCopy ? a->size : 0;
    switch (code) {
    case 20:
        return SENDRA_SIZE_WIFI_SEARCH;
    case 39:
        return SENDRA_SIZE_ENCODE;
    default:
        return 0;
    }
}

int CConfigureMdl::runRead(int deviceId, int channel, int code, int length, int flag, uint8_t* buffer)
{
    const int dev = deviceId;
    if (const NetArea* a = netArea(code)) {
        auto read = [&](uint8_t* record) {
            return Sendra_GetNetServiceConfigInfo(reinterpret_cast<char*>(record), a->subKind, dev);
        };
        return staged(buffer, length, size_t(a->size), read);
    }
    if (const PlainArea* a = findArea(kPlainAreas, code)) {
        auto read = [&](uint8_t* record) { return a->get(record, dev); };
        return staged(buffer, length, a->size, read);
    }
    if (const ChannelArea* a = findArea(kChannelAreas, code))
        return staged(buffer, length, a->size, [&](uint8_t* record) { return a->get(record, channel, dev); });
    if (const DirectArea* a = findArea(kDirectAreas, code)) {
        if (!a->get)
            return 0;
        return mapped(
            directRaw(buffer, length, a->size, [&](uint8_t* record) { return a->get(record, dev); }));
    }
    switch (code) {
    case 1:
        return staged(buffer, length, 1072, [&](uint8_t* record) {
            std::vector<uint8_t> version(SENDRA_SIZE_SYSTEM_VERSION, 0);
            const int32_t raw = Sendra_GetSystemVirsionInfo(version.data(), dev);
            std::memcpy(record, version.data(), version.size());
            return raw;
        });
    case 8:
        return staged(buffer, length, 2004, [&](uint8_t* record) {
            std::vector<uint8_t> types(324, 0);
            Sendra_GetNetServiceConfigInfo(reinterpret_cast<char*>(types.data()), 1001, dev);
            std::memcpy(record, types.data(), types.size());
            std::vector<uint8_t> entries(1680, 0);
            const int32_t raw =
                Sendra_GetNetServiceConfigInfo(reinterpret_cast<char*>(entries.data()), 2, dev);
            std::memcpy(record + 324, entries.data(), entries.size());
            return raw;
        });
    case 10:
        return mapped(directRaw(buffer, length, SENDRA_SIZE_NET_COMMON,
                                [&](uint8_t* record) { return Sendra_GetNetCommonConfigInfo(record, dev); }));
    case 20:
        return staged(buffer, length, SENDRA_SIZE_WIFI_SEARCH,
                      [&](uint8_t* record) { return Sendra_SearchWifiDevices(record, dev); });
    case 39:
    case 41: {
        std::vector<uint8_t> general(SENDRA_SIZE_GENERAL, 0);
        Sendra_GetGeneralConfigInfo(general.data(), dev);
        auto read = [&](uint8_t* record) { return Sendra_GetEncodeConfigInfo(record, channel, dev); };
        return staged(buffer, length, SENDRA_SIZE_ENCODE, read);
    }
    case 40:
        return staged(buffer, length, 1376640, [&](uint8_t* record) {
            Sendra_GetDisplayConfigInfo(record, dev);
            // The result is the general read's: a library answer of 0 or more maps to 1.
            return Sendra_GetGeneralConfigInfo(record + SENDRA_SIZE_DISPLAY, dev);
        });
    case 48: {
        if (flag == -1)
            return 0;
        int32_t raw = 0;
        const int result = staged(buffer, length, SENDRA_SIZE_ALARM_IN, [&](uint8_t* record) {
            raw = Sendra_GetAlarmInConfigInfo(record, int16_t(flag), channel, dev);
            return raw;
        });
        return raw == -1 ? -1 : result;
    }
    case 61: {
        std::vector<uint8_t> general(SENDRA_SIZE_GENERAL, 0);
        Sendra_GetGeneralConfigInfo(general.data(), dev);
        return mapped(directRaw(buffer, length, SENDRA_SIZE_DIGITAL_CHANNEL,
                                [&](uint8_t* record) { return Sendra_GetDigChannelInfo(record, dev); }));
    }
    case 63:
        return mapped(directRaw(buffer, length, SENDRA_SIZE_DEVICE_LIST, [&](uint8_t* record) {
            return flag == -1 ? Sendra_SearchLocalDeviceList(record, -1, dev)
                              : Sendra_SearchDeviceList(record, flag, dev);
        }));
    case 65:
        return staged(buffer, length, SENDRA_SIZE_UART,
                      [&](uint8_t* record) { return Sendra_GetUartConfigInfo(record, dev); });
    case 66: {
        // The upgrade information follows the maintenance record at byte 96.
        const size_t total = SENDRA_SIZE_AUTO_MAINTAIN + SENDRA_SIZE_UPGRADE_INFO;
        return mapped(directRaw(buffer, length, total, [&](uint8_t* record) {
            Sendra_GetAutoMaintainConfigInfo(record, dev);
            return Sendra_GetUpgradeConfigInfo(record + SENDRA_SIZE_AUTO_MAINTAIN, dev);
        }));
    }
    default:
        return 0;
    }
}

int CConfigureMdl::runSave(int deviceId, int channel, int code, int length, uint8_t* buffer)
{
    const int dev = deviceId;
    if (const NetArea* a = netArea(code)) {
        std::vector<uint8_t> stage = stageOf(buffer, length, size_t(a->size));
        return mapped(
            Sendra_SaveNetServiceConfigInfo(reinterpret_cast<char*>(stage.data()), a->subKind, dev));
    }
    if (const PlainArea* a = findArea(kPlainAreas, code)) {
        if (!a->save)
            return kNoSave;
        std::vector<uint8_t> stage = stageOf(buffer, length, a->size);
        return mapped(a->save(stage.data(), dev));
    }
    if (const ChannelArea* a = findArea(kChannelAreas, code)) {
        std::vector<uint8_t> stage = stageOf(buffer, length, a->size);
        return mapped(a->save(stage.data(), channel, dev));
    }
    if (const DirectArea* a = findArea(kDirectAreas, code)) {
        if (!a->save)
            return kNoSave;
        std::vector<uint8_t> stage = stageOf(buffer, length, a->size);
        return mapped(a->save(stage.data(), dev));
    }
    switch (code) {
    case 6: {
        std::vector<uint8_t> stage = stageOf(buffer, length, 716);
        return mapped(Sendra_SaveNetServiceConfigInfo(reinterpret_cast<char*>(stage.data()), 1006, dev));
    }
    case 8: {
        std::vector<uint8_t> stage = stageOf(buffer, length, 2004);
        return mapped(Sendra_SaveNetServiceConfigInfo(reinterpret_cast<char*>(stage.data() + 324), 2, dev));
    }
    case 10: {
        std::vector<uint8_t> stage = stageOf(buffer, length, SENDRA_SIZE_NET_COMMON);
        return mapped(Sendra_SaveNetServiceConfigInfo(
            reinterpret_cast<char*>(stage.data() + SENDRA_OFFSET_NET_RTSP), 19, dev));
    }
    case 23: {
        std::vector<uint8_t> stage = stageOf(buffer, length, 4);
        return mapped(Sendra_SaveNetServiceConfigInfo(reinterpret_cast<char*>(stage.data()), 1005, dev));
    }
    case 39:
    case 41: {
        std::vector<uint8_t> stage = stageOf(buffer, length, SENDRA_SIZE_ENCODE);
        return mapped(Sendra_SaveEncodeConfigInfo(stage.data(), dev));
    }
    case 40: {
        std::vector<uint8_t> stage = stageOf(buffer, length, SENDRA_SIZE_DISPLAY);
        return mapped(Sendra_SaveDisplayConfigInfo(stage.data(), dev));
    }
    case 48: {
        std::vector<uint8_t> stage = stageOf(buffer, length, SENDRA_SIZE_ALARM_IN);
        return mapped(Sendra_SaveAlarmInConfigInfo(stage.data(), 0, channel, dev));
    }
    case 53: {
        SendraUserInfo user;
        std::vector<uint8_t> stage = stageOf(buffer, length, sizeof user);
        std::memcpy(&user, stage.data(), sizeof user);
        return mapped(Sendra_AddUserInfo(user, dev));
    }
    case 54: {
        SendraGroupInfo group;
        std::vector<uint8_t> stage = stageOf(buffer, length, sizeof group);
        std::memcpy(&group, stage.data(), sizeof group);
        return mapped(Sendra_AddGroupInfo(group, dev));
    }
    case 55: {
        SendraModifyUser user;
        std::vector<uint8_t> stage = stageOf(buffer, length, sizeof user);
        std::memcpy(&user, stage.data(), sizeof user);
        return mapped(Sendra_ModifyUserInfo(user, dev));
    }
    case 56: {
        SendraModifyGroup group;
        std::vector<uint8_t> stage = stageOf(buffer, length, sizeof group);
        std::memcpy(&group, stage.data(), sizeof group);
        return mapped(Sendra_ModifyGroupInfo(group, dev));
    }
    case 57: {
        SendraModifyPassword password;
        std::vector<uint8_t> stage = stageOf(buffer, length, sizeof password);
        std::memcpy(&password, stage.data(), sizeof password);
        return mapped(Sendra_ModifyPassword(password, dev));
    }
    case 58:
    case 59: {
        // The name field: 32 bytes at 6468 of a user record, at 36 of a group record; the stage
        // ends in zeros so the name is always terminated.
        const size_t at = code == 58 ? 6468 : 36;
        std::vector<uint8_t> stage = stageOf(buffer, length, (code == 58 ? 6536 : 6468) + 1);
        stage[at + SENDRA_SIZE_NAME - 1] = 0;
        const char* name = reinterpret_cast<const char*>(stage.data() + at);
        return mapped(code == 58 ? Sendra_DeleteUserInfo(name, dev) : Sendra_DeleteGroupInfo(name, dev));
    }
    case 61: {
        std::vector<uint8_t> stage = stageOf(buffer, length, SENDRA_SIZE_DIGITAL_CHANNEL);
        return mapped(Sendra_SaveDigChannelInfo(stage.data(), dev));
    }
    case 65: {
        std::vector<uint8_t> stage = stageOf(buffer, length, SENDRA_SIZE_UART_SAVE);
        return mapped(Sendra_SaveUartConfigInfo(stage.data(), dev));
    }
    case 66: {
        std::vector<uint8_t> stage = stageOf(buffer, length, 3084);
        return mapped(Sendra_SaveAutoMaintainConfigInfo(stage.data(), dev));
    }
    case 93: {
        Pelko_DeviceInfo device;
        DeviceRuntime* tables = deviceRuntime();
        if (!tables || !tables->copyDevice(deviceId, &device))
            return kNoSave;
        ISocketInterFace* connector = getConnector(0, device.Vendor);
        if (!connector)
            return kNoSave;
        return connector->SetDevConfig(device.LoginHandle, deviceId, 93, channel, buffer, length, 0);
    }
    default:
        return kNoSave;
    }
}
