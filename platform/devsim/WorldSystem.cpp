// The system records of a simulated device: the clock inside the general settings (a read shows
// the device clock as it runs, a save sets it), the PTZ serial settings of every channel with the
// protocol names the device offers, and the serial port.
#include "platform/configrecords/SystemPages.h"
#include "platform/devsim/WorldImpl.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace devsim::detail {

namespace {

using configrecords::GENERAL_CONFIG_INFO;

// The protocols a device's PTZ heads may speak; "PELCOD" is listed twice, as some firmware does.
const char* const kPtzProtocols[] = {"NONE", "PELCOD", "PELCOP", "SAMSUNG", "LILIN", "PELCOD"};

void putName(char* field, const char* text)
{
    configrecords::putNameField(field, configrecords::kSerialNameSize, text, std::strlen(text));
}

} // namespace

void putGeneralClock(std::vector<uint8_t>& bytes, int64_t clock)
{
    if (bytes.size() < sizeof(GENERAL_CONFIG_INFO))
        return;
    auto* r = reinterpret_cast<GENERAL_CONFIG_INFO*>(bytes.data());
    const std::time_t t = std::time_t(clock);
    std::tm local{};
    localtime_r(&t, &local);
    r->year = local.tm_year + 1900;
    r->month = local.tm_mon + 1;
    r->day = local.tm_mday;
    r->hour = local.tm_hour;
    r->minute = local.tm_min;
    r->second = local.tm_sec;
}

bool generalClock(const uint8_t* data, size_t size, int64_t* clock)
{
    if (!data || size < sizeof(GENERAL_CONFIG_INFO))
        return false;
    GENERAL_CONFIG_INFO r;
    std::memcpy(&r, data, sizeof r);
    if (r.year < 1970 || r.year > 2100 || r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31 ||
        r.hour < 0 || r.hour > 23 || r.minute < 0 || r.minute > 59 || r.second < 0 || r.second > 59)
        return false;
    std::tm local{};
    local.tm_year = r.year - 1900;
    local.tm_mon = r.month - 1;
    local.tm_mday = r.day;
    local.tm_hour = r.hour;
    local.tm_min = r.minute;
    local.tm_sec = r.second;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == std::time_t(-1))
        return false;
    *clock = int64_t(t);
    return true;
}

void fillPtzRecord(const DeviceState& s, std::vector<uint8_t>& bytes)
{
    if (bytes.size() < sizeof(configrecords::PTZ_CONFIG_INFO))
        return;
    auto* r = reinterpret_cast<configrecords::PTZ_CONFIG_INFO*>(bytes.data());
    const int protocols = int(sizeof kPtzProtocols / sizeof kPtzProtocols[0]);
    r->protocolCount = protocols;
    for (int i = 0; i < protocols; ++i)
        putName(r->protocols[i], kPtzProtocols[i]);
    const int channels = std::min(configrecords::kPtzChannels, s.dev.channelCount());
    for (int k = 0; k < channels; ++k) {
        configrecords::PTZChannelRecord& c = r->channels[k];
        putName(c.protocol, k % 2 == 0 ? "PELCOD" : "PELCOP");
        c.address = k + 1;
        c.dataBits = 8;
        c.stopBits = 1;
        c.parity = 0;
        c.baudRate = k % 2 == 0 ? 9600 : 2400;
    }
}

void fillUartRecord(std::vector<uint8_t>& bytes)
{
    if (bytes.size() < sizeof(configrecords::UART_CONFIG_INFO))
        return;
    auto* r = reinterpret_cast<configrecords::UART_CONFIG_INFO*>(bytes.data());
    putName(r->function, "GPS");
    r->dataBits = 8;
    r->stopBits = 1;
    r->parity = 0;
    r->baudRate = 115200;
}

} // namespace devsim::detail
