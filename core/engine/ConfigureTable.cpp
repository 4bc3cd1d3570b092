// The configuration codes: which library call serves each code and how its record reaches the
// caller's buffer.
#include "core/engine/ConfigureMdl.h"

#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "platform/configrecords/ConfigAreas.h"
#include "platform/sendra/Sendra.h"
#include "platform/sendra/SendraWire.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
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

// The record size of a code in the table below: the configuration areas' own.
size_t sizeOf(int code)
{
    return configareas::areaSize(code);
}

// A library record passed by value, from a staged record of the same size.
template <typename Record> Record recordOf(const std::vector<uint8_t>& stage)
{
    Record record;
    static_assert(std::is_trivially_copyable_v<Record>);
    std::memcpy(&record, stage.data(), std::min(sizeof record, stage.size()));
    return record;
}

// Codes the device library serves as one of its net services.
struct NetArea
{
    int code;
    int subKind;
};

const NetArea kNetAreas[] = {
    {3, 22},  {4, 25},  {5, 3},   {7, 12},  {9, 6},   {11, 0},  {14, 5},  {15, 8},
    {16, 9},  {17, 10}, {18, 11}, {19, 13}, {21, 14}, {22, 29}, {24, 20}, {25, 21},
    {26, 32}, {27, 24}, {29, 23}, {30, 28}, {31, 26}, {32, 45}, {33, 35}, {28, SENDRA_NET_KEYBOARD},
};

// The device library's records by value are the areas' records.
static_assert(sizeof(SendraUserInfo) == configareas::areaSize(53) &&
                  sizeof(SendraGroupInfo) == configareas::areaSize(54) &&
                  sizeof(SendraModifyUser) == configareas::areaSize(55) &&
                  sizeof(SendraModifyGroup) == configareas::areaSize(56) &&
                  sizeof(SendraModifyPassword) == configareas::areaSize(57),
              "the user records");

using ChannelRead = int32_t (*)(void*, int32_t, int32_t);
using DeviceRead = int32_t (*)(void*, int32_t);

// Codes read and saved whole through the staged record, for the device or for the read's channel.
struct PlainArea
{
    int code;
    DeviceRead get;
    DeviceRead save;
};

const PlainArea kPlainAreas[] = {
    {0, &Sendra_GetSystemFunction, nullptr},
    {2, &Sendra_GetNetCommonConfigInfo, &Sendra_SaveNetCommonConfigInfo},
    {34, &Sendra_GetDiskInfo, &Sendra_SetDiskCtlInfo},
    {37, &Sendra_GetGeneralConfigInfo, &Sendra_SaveGeneralConfigInfo},
    {38, &Sendra_GetDefaultSetInfo, &Sendra_ResumeDefault},
    {42, &Sendra_GetPTZConfigInfo, &Sendra_SavePTZConfigInfo},
    {44, &Sendra_GetAbnormalAlarmConfigInfo, &Sendra_SaveAbnormalAlarmConfigInfo},
    {49, &Sendra_GetAlarmOutConfigInfo, &Sendra_SaveAlarmOutConfigInfo},
    {52, &Sendra_GetUserManagerConfigInfo, nullptr},
    {60, &Sendra_GetUserManagerConfigInfo, nullptr},
};

struct ChannelArea
{
    int code;
    ChannelRead get;
    ChannelRead save;
};

const ChannelArea kChannelAreas[] = {
    {35, &Sendra_GetRecordConfigInfo, &Sendra_SaveRecordConfigInfo},
    {36, &Sendra_GetSnapshotConfigInfo, &Sendra_SaveSnapshotConfigInfo},
    {43, &Sendra_GetCameraParamInfo, &Sendra_SaveCameraParamInfo},
    {45, &Sendra_GetMotionAlarmConfigInfo, &Sendra_SaveMotionAlarmConfigInfo},
    {46, &Sendra_GetShelterAlarmConfigInfo, &Sendra_SaveShelterAlarmConfigInfo},
    {47, &Sendra_GetVideoLossAlarmConfigInfo, &Sendra_SaveVideoLossAlarmConfigInfo},
};

// Codes the library writes straight into the caller's buffer when it holds the record.
const PlainArea kDirectAreas[] = {
    {62, &Sendra_GetDigRemoteChannelInfo, nullptr},
    {64, nullptr, &Sendra_ModifyDeviceCommNetInfo},
    {67, &Sendra_GetExportConfigInfo, &Sendra_SaveImportConfigInfo},
    {68, &Sendra_GetDecorderChannelState, nullptr},
    {69, &Sendra_GetChannelModeConfigInfo, &Sendra_SaveChannelModeConfigInfo},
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
    return configareas::wholeReadSize(code);
}

int CConfigureMdl::runRead(int deviceId, int channel, int code, int length, int flag, uint8_t* buffer)
{
    const int dev = deviceId;
    const size_t size = sizeOf(code);
    if (const NetArea* a = findArea(kNetAreas, code)) {
        auto read = [&](uint8_t* record) {
            return Sendra_GetNetServiceConfigInfo(reinterpret_cast<char*>(record), a->subKind, dev);
        };
        return staged(buffer, length, size, read);
    }
    if (const PlainArea* a = findArea(kPlainAreas, code)) {
        auto read = [&](uint8_t* record) { return a->get(record, dev); };
        return staged(buffer, length, size, read);
    }
    if (const ChannelArea* a = findArea(kChannelAreas, code))
        return staged(buffer, length, size, [&](uint8_t* record) { return a->get(record, channel, dev); });
    if (const PlainArea* a = findArea(kDirectAreas, code)) {
        if (!a->get)
            return 0;
        return mapped(directRaw(buffer, length, size, [&](uint8_t* record) { return a->get(record, dev); }));
    }
    switch (code) {
    case 1:
        // The device's version record heads the page's buffer.
        return staged(buffer, length, size, [&](uint8_t* record) {
            std::vector<uint8_t> version(sizeof(configrecords::SYSTEM_VIRSION_INFO), 0);
            const int32_t raw = Sendra_GetSystemVirsionInfo(version.data(), dev);
            std::memcpy(record, version.data(), version.size());
            return raw;
        });
    case netrecord::kCodeDdns:
        // The type list and the entries are two services of the device.
        return staged(buffer, length, size, [&](uint8_t* record) {
            std::vector<uint8_t> types(netrecord::kDdnsEntriesOffset, 0);
            Sendra_GetNetServiceConfigInfo(reinterpret_cast<char*>(types.data()), SENDRA_NET_DDNS_TYPES, dev);
            std::memcpy(record, types.data(), types.size());
            std::vector<uint8_t> entries(netrecord::kDdnsEntriesSize, 0);
            const int32_t raw =
                Sendra_GetNetServiceConfigInfo(reinterpret_cast<char*>(entries.data()), SENDRA_NET_DDNS, dev);
            std::memcpy(record + netrecord::kDdnsEntriesOffset, entries.data(), entries.size());
            return raw;
        });
    case netrecord::kCodeRtsp:
        return mapped(directRaw(buffer, length, size,
                                [&](uint8_t* record) { return Sendra_GetNetCommonConfigInfo(record, dev); }));
    case netrecord::kCodeWifiSearch:
        return staged(buffer, length, size,
                      [&](uint8_t* record) { return Sendra_SearchWifiDevices(record, dev); });
    case 39:
    case 41: {
        std::vector<uint8_t> general(sizeOf(37), 0);
        Sendra_GetGeneralConfigInfo(general.data(), dev);
        auto read = [&](uint8_t* record) { return Sendra_GetEncodeConfigInfo(record, channel, dev); };
        return staged(buffer, length, size, read);
    }
    case 40:
        return staged(buffer, length, size, [&](uint8_t* record) {
            Sendra_GetDisplayConfigInfo(record, dev);
            // The result is the general read's: a library answer of 0 or more maps to 1.
            return Sendra_GetGeneralConfigInfo(
                record + offsetof(configrecords::OUTPUT_MODE_PAGE_BUFFER, general), dev);
        });
    case 48: {
        if (flag == -1)
            return 0;
        int32_t raw = 0;
        const int result = staged(buffer, length, size, [&](uint8_t* record) {
            raw = Sendra_GetAlarmInConfigInfo(record, int16_t(flag), channel, dev);
            return raw;
        });
        return raw == -1 ? -1 : result;
    }
    case 61: {
        std::vector<uint8_t> general(sizeOf(37), 0);
        Sendra_GetGeneralConfigInfo(general.data(), dev);
        return mapped(directRaw(buffer, length, size,
                                [&](uint8_t* record) { return Sendra_GetDigChannelInfo(record, dev); }));
    }
    case 63:
        return mapped(directRaw(buffer, length, size, [&](uint8_t* record) {
            return flag == -1 ? Sendra_SearchLocalDeviceList(record, -1, dev)
                              : Sendra_SearchDeviceList(record, flag, dev);
        }));
    case 65:
        return staged(buffer, length, size,
                      [&](uint8_t* record) { return Sendra_GetUartConfigInfo(record, dev); });
    case 66:
        // The upgrade information follows the maintenance record.
        return mapped(directRaw(buffer, length, size, [&](uint8_t* record) {
            Sendra_GetAutoMaintainConfigInfo(record, dev);
            return Sendra_GetUpgradeConfigInfo(record + configrecords::kUpgradeInfoOffset, dev);
        }));
    default:
        return 0;
    }
}

int CConfigureMdl::runSave(int deviceId, int channel, int code, int length, uint8_t* buffer)
{
    const int dev = deviceId;
    const size_t size = sizeOf(code);
    auto stage = [&](size_t bytes) { return stageOf(buffer, length, bytes); };
    if (const NetArea* a = findArea(kNetAreas, code)) {
        std::vector<uint8_t> record = stage(size);
        return mapped(
            Sendra_SaveNetServiceConfigInfo(reinterpret_cast<char*>(record.data()), a->subKind, dev));
    }
    if (const PlainArea* a = findArea(kPlainAreas, code)) {
        if (!a->save)
            return kNoSave;
        return mapped(a->save(stage(size).data(), dev));
    }
    if (const ChannelArea* a = findArea(kChannelAreas, code))
        return mapped(a->save(stage(size).data(), channel, dev));
    if (const PlainArea* a = findArea(kDirectAreas, code)) {
        if (!a->save)
            return kNoSave;
        return mapped(a->save(stage(size).data(), dev));
    }
    switch (code) {
    case netrecord::kCodeEmailTest: {
        std::vector<uint8_t> record = stage(size);
        return mapped(Sendra_SaveNetServiceConfigInfo(reinterpret_cast<char*>(record.data()),
                                                      SENDRA_NET_EMAIL_TEST, dev));
    }
    case netrecord::kCodeDdns: {
        // A save sends the entries only.
        std::vector<uint8_t> record = stage(size);
        return mapped(Sendra_SaveNetServiceConfigInfo(
            reinterpret_cast<char*>(record.data() + netrecord::kDdnsEntriesOffset), SENDRA_NET_DDNS, dev));
    }
    case netrecord::kCodeRtsp: {
        std::vector<uint8_t> record = stage(size);
        return mapped(Sendra_SaveNetServiceConfigInfo(
            reinterpret_cast<char*>(record.data() + netrecord::kRtspBlockOffset), SENDRA_NET_RTSP, dev));
    }
    case netrecord::kCodePushMessageClear: {
        std::vector<uint8_t> record = stage(size);
        return mapped(Sendra_SaveNetServiceConfigInfo(reinterpret_cast<char*>(record.data()),
                                                      SENDRA_NET_PMS_CLEAR, dev));
    }
    case 39:
    case 41:
        return mapped(Sendra_SaveEncodeConfigInfo(stage(size).data(), dev));
    case 40:
        // Only the overlay record goes back, not the general settings behind it.
        return mapped(
            Sendra_SaveDisplayConfigInfo(stage(sizeof(configrecords::OUTPUT_MODE_CONFIG_INFO)).data(), dev));
    case 48:
        return mapped(Sendra_SaveAlarmInConfigInfo(stage(size).data(), 0, channel, dev));
    case 53:
        return mapped(Sendra_AddUserInfo(recordOf<SendraUserInfo>(stage(size)), dev));
    case 54:
        return mapped(Sendra_AddGroupInfo(recordOf<SendraGroupInfo>(stage(size)), dev));
    case 55:
        return mapped(Sendra_ModifyUserInfo(recordOf<SendraModifyUser>(stage(size)), dev));
    case 56:
        return mapped(Sendra_ModifyGroupInfo(recordOf<SendraModifyGroup>(stage(size)), dev));
    case 57:
        return mapped(Sendra_ModifyPassword(recordOf<SendraModifyPassword>(stage(size)), dev));
    case 58:
    case 59: {
        // The name field of a user or group record; the stage ends in a zero so the name is
        // always terminated.
        const size_t at = code == 58 ? offsetof(configrecords::USER_INFO, name)
                                     : offsetof(configrecords::USER_GROUP_INFO, name);
        std::vector<uint8_t> record = stage(size + 1);
        record[at + configrecords::kUserTextSize - 1] = 0;
        const char* name = reinterpret_cast<const char*>(record.data() + at);
        return mapped(code == 58 ? Sendra_DeleteUserInfo(name, dev) : Sendra_DeleteGroupInfo(name, dev));
    }
    case 61:
        return mapped(Sendra_SaveDigChannelInfo(stage(size).data(), dev));
    case 65:
        // The device takes the serial port record with its own tail.
        return mapped(Sendra_SaveUartConfigInfo(stage(SENDRA_SIZE_UART_SAVE).data(), dev));
    case 66:
        return mapped(Sendra_SaveAutoMaintainConfigInfo(stage(size).data(), dev));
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
