// A device's maintenance records: the categories a factory reset offers and the reset itself, the
// automatic maintenance and firmware information, and the configuration file the device exports
// and takes back on import.
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace devsim::detail {

namespace {

void putWord(std::vector<uint8_t>& r, size_t at, int32_t value)
{
    if (at + 4 <= r.size())
        std::memcpy(r.data() + at, &value, 4);
}

void putText(std::vector<uint8_t>& r, size_t at, size_t field, const std::string& text)
{
    if (at + field > r.size())
        return;
    std::memcpy(r.data() + at, text.data(), std::min(text.size(), field - 1));
}

constexpr size_t kExportName = 4;
constexpr size_t kExportData = 68;
constexpr size_t kExportMax = 65536;
const std::string kExportHeader = "[Device]\n";

// The configuration the device exports until something is imported: what it is, as text.
std::string factoryConfiguration(const Device& d)
{
    return kExportHeader + "Name=" + d.name + "\nFirmware=" + d.firmware +
           "\nType=" + std::to_string(d.deviceType) + "\nAnalogChannels=" + std::to_string(d.analogChannels) +
           "\nDigitalChannels=" + std::to_string(d.digitalChannels) +
           "\nAlarmInputs=" + std::to_string(d.alarmInputs) +
           "\nAlarmOutputs=" + std::to_string(d.alarmOutputs) + "\n";
}

// The commands whose records one reset category returns to their defaults.
bool inCategory(int category, int command)
{
    switch (category) {
    case 3:
        return command == SENDRA_CMD_GENERAL;
    case 4:
        return command == SENDRA_CMD_ENCODE;
    case 5:
        return command == SENDRA_CMD_RECORD || command == SENDRA_CMD_SNAPSHOT;
    case 6:
        return command >= SENDRA_CMD_NET_SERVICE && command < SENDRA_CMD_NET_SERVICE + 0x1000;
    case 7:
        return command == SENDRA_CMD_NET_COMMON;
    case 8:
        return command == SENDRA_CMD_ABNORMAL_ALARM || command == SENDRA_CMD_MOTION_ALARM ||
               command == SENDRA_CMD_SHELTER_ALARM || command == SENDRA_CMD_VIDEO_LOSS_ALARM ||
               command == SENDRA_CMD_ALARM_IN || command == SENDRA_CMD_ALARM_IN + 0x100 ||
               command == SENDRA_CMD_ALARM_OUT;
    case 9:
        return command == SENDRA_CMD_PTZ || command == SENDRA_CMD_UART;
    case 11:
        return command == SENDRA_CMD_DISPLAY;
    case 12:
        return command == SENDRA_CMD_CAMERA_PARAM;
    default:
        return false;
    }
}

} // namespace

bool fillMaintenanceRecord(const DeviceState& s, int command, std::vector<uint8_t>& r)
{
    const Device& d = s.dev;
    switch (command) {
    case SENDRA_CMD_DEFAULT_SET:
        // Every category is offered; a device that offers fewer stores its record in the world.
        for (size_t k = 0; k < 3 && k < r.size(); ++k)
            r[k] = 1;
        return true;
    case SENDRA_CMD_AUTO_MAINTAIN:
        if (r.size() > 16) {
            r[0] = 1;
            r[16] = 1;
        }
        return true;
    case SENDRA_CMD_UPGRADE_INFO:
        // The firmware running, its build date, and an online check that found nothing newer.
        putText(r, 0, 64, d.firmware.empty() ? "V1.00.R01" : d.firmware);
        putWord(r, 64, 2024);
        putWord(r, 68, 1);
        putWord(r, 72, 10);
        putWord(r, 96, 1);
        if (r.size() > 100)
            r[100] = 1;
        putWord(r, 104, 0);
        return true;
    case SENDRA_CMD_EXPORT_CONFIG: {
        const std::string data = factoryConfiguration(d).substr(0, kExportMax);
        if (r.size() < kExportData + data.size())
            return true;
        putWord(r, 0, int32_t(data.size()));
        putText(r, kExportName, 64, d.name);
        std::memcpy(r.data() + kExportData, data.data(), data.size());
        return true;
    }
    default:
        return false;
    }
}

void resumeDefaults(DeviceState& s, const uint8_t* data, size_t size)
{
    if (!data)
        return;
    for (int category = 3; category <= 12 && size_t(category) < size; ++category) {
        if (!data[category])
            continue;
        if (category == 10) {
            s.dev.users = s.factoryUsers;
            s.dev.groups = s.factoryGroups;
            s.dev.rights = s.factoryRights;
            continue;
        }
        for (auto it = s.configs.begin(); it != s.configs.end();)
            it = inCategory(category, it->first.first) ? s.configs.erase(it) : std::next(it);
    }
}

bool importConfiguration(DeviceState& s, const uint8_t* data, size_t size)
{
    if (!data || size < kExportData)
        return false;
    int32_t length = 0;
    std::memcpy(&length, data, 4);
    if (length < int32_t(kExportHeader.size()) || size_t(length) > kExportMax ||
        kExportData + size_t(length) > size ||
        std::memcmp(data + kExportData, kExportHeader.data(), kExportHeader.size()) != 0)
        return false;
    // What the device exports from now on: the imported data under its own name.
    std::vector<uint8_t> record(SENDRA_SIZE_IMPORT_EXPORT, 0);
    putWord(record, 0, length);
    putText(record, kExportName, 64, s.dev.name);
    std::memcpy(record.data() + kExportData, data + kExportData, size_t(length));
    s.configs[{SENDRA_CMD_EXPORT_CONFIG, -1}] = std::move(record);
    return true;
}

} // namespace devsim::detail
