// What a device answers for a configuration record nobody stored yet: the configuration
// library's records filled from what the device is (its name, channels, network, clock and
// clips), in the layouts the configuration pages read, so a page shows real values.
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <QHostAddress>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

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

// An IPv4 address as four bytes, first octet first.
void putAddress(std::vector<uint8_t>& r, size_t at, const std::string& text)
{
    const quint32 v = QHostAddress(QString::fromStdString(text)).toIPv4Address();
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    if (at + 4 <= r.size())
        std::memcpy(r.data() + at, bytes, 4);
}

void fillGeneral(std::vector<uint8_t>& r, size_t base, int64_t clock)
{
    r[base + 0] = 1; // time zone offered
    putWord(r, base + 220, 0);
    // "Esperanto" is a language the client does not know.
    const char* languages[] = {"English", "SimpChinese", "Esperanto", "German", "French"};
    putWord(r, base + 228, 5);
    for (size_t i = 0; i < 5; ++i)
        putText(r, base + 232 + 64 * i, 64, languages[i]);
    putWord(r, base + 8424, 2);
    putText(r, base + 8428, 64, "PAL");
    putText(r, base + 8492, 64, "NTSC");
    const std::time_t t = std::time_t(clock);
    std::tm local{};
    localtime_r(&t, &local);
    putWord(r, base + 8620, local.tm_year + 1900);
    putWord(r, base + 8624, local.tm_mon + 1);
    putWord(r, base + 8628, local.tm_mday);
    putWord(r, base + 8636, local.tm_hour);
    putWord(r, base + 8640, local.tm_min);
    putWord(r, base + 8644, local.tm_sec);
    putWord(r, base + 8656, 1);  // overwrite the oldest recordings
    putWord(r, base + 8732, 10); // standby minutes
    putWord(r, base + 8748, 1);  // "-"
    // Summer time from the second Sunday of March, 02:00, to the last Sunday of October, 03:00.
    const int32_t start[6] = {local.tm_year + 1900, 3, 2, 0, 2, 0};
    const int32_t end[6] = {local.tm_year + 1900, 10, 5, 0, 3, 0};
    for (size_t i = 0; i < 6; ++i) {
        putWord(r, base + 8764 + 4 * i, start[i]);
        putWord(r, base + 8788 + 4 * i, end[i]);
    }
}

} // namespace

std::vector<uint8_t> defaultConfigRecord(const DeviceState& s, int command, int channel, size_t requestedSize,
                                         int64_t clock)
{
    const Device& d = s.dev;
    std::vector<uint8_t> r(requestedSize, 0);
    switch (command) {
    case SENDRA_CMD_SYSTEM_FUNCTION: {
        // What a simulated device offers unless its world names its abilities: snapshots, video
        // detection, alarms, the network services of the network tab and PTZ.
        static const std::vector<int> kOffered = {2, 7, 8, 9, 10, 24, 25, 28, 34, 41, 44, 47, 74};
        for (int byte : d.abilities.empty() ? kOffered : d.abilities)
            if (byte >= 0 && size_t(byte) < r.size())
                r[size_t(byte)] = 1;
        break;
    }
    case SENDRA_CMD_SYSTEM_VERSION:
        putText(r, 0, 64, d.firmware.empty() ? "V1.00.R01" : d.firmware);
        putWord(r, 64, d.analogChannels);
        putWord(r, 68, d.digitalChannels);
        putWord(r, 72, d.alarmInputs);
        putWord(r, 76, d.alarmOutputs);
        putWord(r, 80, 3600);
        if (r.size() > 84)
            r[84] = d.cloudSerial.empty() ? 0 : 1;
        putWord(r, 88, 2024);
        putWord(r, 92, 1);
        putWord(r, 96, 10);
        putWord(r, 104, 8);
        // A device with a cloud serial is connected to the cloud unless its world says otherwise.
        putWord(r, 120, d.natState >= 0 ? d.natState : (d.cloudSerial.empty() ? 0 : 3));
        putText(r, 124, 256, !d.natText.empty() || d.cloudSerial.empty() ? d.natText : "Connected");
        putText(r, 380, 128, d.cloudSerial);
        putText(r, 508, 128, d.cloudSerial.empty() ? "" : "Connected");
        break;
    case SENDRA_CMD_NET_COMMON:
        if (r.size() >= SENDRA_SIZE_NET_COMMON) {
            r[0] = 1; // DHCP offered
            r[2] = 1; // ONVIF port
            putAddress(r, 68, d.address);
            putAddress(r, 72, d.mask.empty() ? "255.0.0.0" : d.mask);
            putAddress(r, 76, d.gateway.empty() ? "127.0.0.1" : d.gateway);
            putWord(r, 80, 80);
            putWord(r, 84, d.port);
            putText(r, 113, 35, d.mac);
            putAddress(r, 280, "127.0.0.53");
            putAddress(r, 284, "127.0.0.1");
            putWord(r, 512, 8899);
            r[SENDRA_OFFSET_NET_RTSP] = 1;
            putWord(r, SENDRA_OFFSET_NET_RTSP + 72, 554);
        }
        break;
    case SENDRA_CMD_NET_SERVICE + 19:
        if (!r.empty()) {
            r[0] = 1;
            putWord(r, 72, 554);
        }
        break;
    case SENDRA_CMD_GENERAL:
        if (r.size() >= SENDRA_SIZE_GENERAL)
            fillGeneral(r, 0, clock);
        break;
    case SENDRA_CMD_DISPLAY:
        if (r.size() >= SENDRA_SIZE_DISPLAY) {
            r[6] = 1;
            putWord(r, 8, d.analogChannels);
            putWord(r, 12, d.digitalChannels);
            for (int k = 0; k < std::min(64, d.channelCount()); ++k) {
                char name[16];
                std::snprintf(name, sizeof name, "CAM%02d", k + 1);
                putText(r, SENDRA_OFFSET_CHANNEL_NAMES + 64 * size_t(k), 64, name);
            }
            putWord(r, 27152, 200);
            fillOverlayAreas(s, r);
        }
        break;
    case SENDRA_CMD_CAMERA_PARAM:
        fillCameraRecord(s, r);
        break;
    case SENDRA_CMD_ENCODE:
        fillEncodeRecord(s, r);
        break;
    case SENDRA_CMD_PTZ:
        fillPtzRecord(s, r);
        break;
    case SENDRA_CMD_UART:
        fillUartRecord(r);
        break;
    case SENDRA_CMD_RECORD:
    case SENDRA_CMD_SNAPSHOT:
        fillScheduleRecord(command, r);
        break;
    default:
        if (!fillAlarmRecord(s, command, channel, r) && !fillMaintenanceRecord(s, command, r))
            fillNetworkRecord(s, command, r);
        break;
    }
    (void)channel;
    return r;
}

} // namespace devsim::detail
