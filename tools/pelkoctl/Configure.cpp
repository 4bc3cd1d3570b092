/*
 * Builds the command table for configuration records, LAN search, IP change, logs and upgrades,
 * plus commands that script the simulated world. Record bytes travel through buffers kept per
 * integer key: a read hands the library the buffer of its code, configbytes and configtext print
 * it, configset and configfill edit it, and setdeviceconfig sends it back. Negative keys serve
 * calls that carry no configuration code. The first call to configureCommands also registers the
 * formatters that turn event records into text.
 */
#include "tools/pelkoctl/Configure.h"

#include "PelkoClient.h"
#include "platform/devsim/DevSim.h"
#include "tools/pelkoctl/Output.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelkoctl {

namespace {

// Large enough for the largest record a code answers with.
constexpr size_t kConfigBufferSize = 4 * 1024 * 1024;

// Guards the map of buffers, not the bytes in them.
std::mutex g_bufferMutex;

// Creates the zeroed buffer of a key on first use and returns the same one afterwards. The vector
// is never resized, so a pointer given to the library stays valid after the command that passed it
// has returned.
std::vector<uint8_t>& buffer(int code)
{
    static std::map<int, std::unique_ptr<std::vector<uint8_t>>> buffers;
    std::lock_guard<std::mutex> lock(g_bufferMutex);
    auto& slot = buffers[code];
    if (!slot)
        slot = std::make_unique<std::vector<uint8_t>>(kConfigBufferSize, 0);
    return *slot;
}

std::string hex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t n = 0; n < size; ++n) {
        out += digits[data[n] >> 4];
        out += digits[data[n] & 0xF];
    }
    return out;
}

// Stores one byte per pair of hex digits and stops at the end of the target, which never grows. At
// offset 4, the text 0aff3 puts 0x0a at 4 and 0xff at 5; the odd last digit is ignored. A pair
// that doesn't begin with a number makes std::stoi throw, with the earlier pairs already stored.
void writeHex(std::vector<uint8_t>& target, size_t offset, const std::string& text)
{
    for (size_t n = 0; n + 1 < text.size() && offset < target.size(); n += 2, ++offset)
        target[offset] = uint8_t(std::stoi(text.substr(n, 2), nullptr, 16));
}

// A text array may be full to its last byte with no terminator, so the array size caps the length.
std::string field(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

void showLogEntries()
{
    Output::instance().setFormatter(1, 10, [](const void* data1, const void*) -> std::string {
        if (!data1)
            return "null null";
        const auto& e = *static_cast<const Pelko_LogInfo*>(data1);
        return "log=" + std::to_string(e.LogType) + "/" + std::to_string(e.SubLogType) + "/" +
               std::to_string(e.Status) + " count=" + std::to_string(e.Count) + " name=\"" +
               field(e.DeviceName, sizeof e.DeviceName) + "\" info=\"" + field(e.Info, sizeof e.Info) + "\"";
    });
}

// A record read carries its length where a pointer would be.
void showConfigReads()
{
    // The generic form would take a length of 65536 or more for an address and read from it, so
    // data2 is printed as a number here. data1 must have 16 readable bytes.
    Output::instance().setFormatter(4, 0, [](const void* data1, const void* data2) -> std::string {
        const std::string head = data1 ? "hex:" + hex(static_cast<const uint8_t*>(data1), 16) : "null";
        return head + ' ' + std::to_string(reinterpret_cast<intptr_t>(data2));
    });
}

// A bit-rate answer: its whole 32-entry value table.
void showValueTables()
{
    Output::instance().setFormatter(4, 3, [](const void* data1, const void*) -> std::string {
        return data1 ? "values:" + hex(static_cast<const uint8_t*>(data1), 128) : std::string("null");
    });
}

// Accepts 0 to 4194303, so at least one byte follows the offset and size minus offset can't wrap.
// The message counts from one: index 1 is reported as argument 2.
int checkedOffset(const Args& a, size_t n)
{
    const int offset = a.i(n);
    if (offset < 0 || size_t(offset) >= kConfigBufferSize)
        throw ArgumentError{"argument " + std::to_string(n + 1) + ": an offset inside the buffer"};
    return offset;
}

} // namespace

const std::vector<CommandDef>& configureCommands()
{
    // Registered ahead of the table, so commands taken from it run with the formatters already in
    // place.
    static std::once_flag formatters;
    std::call_once(formatters, [] {
        showConfigReads();
        showLogEntries();
        showValueTables();
    });
    static const std::vector<CommandDef> commands = {
        {"getdeviceconfig", "<deviceId> <channel> <code> <length> [flag]",
         [](const Args& a) {
             // The code picks the buffer as well as the record, so a later setdeviceconfig with
             // the same code sends what was read here.
             return Pelko_Client_GetDeviceConfig(a.l(0), a.i(1), a.i(2), buffer(a.i(2)).data(), a.i(3),
                                                 a.iOr(4, 0));
         }},
        {"setdeviceconfig", "<deviceId> <channel> <code> <length> [offset hexbytes]",
         [](const Args& a) {
             std::vector<uint8_t>& b = buffer(a.i(2));
             // The patch needs both offset and bytes; with five arguments the offset is ignored
             // and the buffer goes out as it stands.
             if (a.count() > 5)
                 writeHex(b, size_t(checkedOffset(a, 4)), a.str(5));
             return Pelko_Client_SetDeviceConfig(a.l(0), a.i(1), a.i(2), b.data(), a.i(3));
         }},
        {"configbytes", "<code> <offset> <count>",
         [](const Args& a) {
             std::vector<uint8_t>& b = buffer(a.i(0));
             const size_t offset = size_t(checkedOffset(a, 1));
             // Clamps to what is left of the buffer: offset 4194300 with count 16 prints 4 bytes,
             // and a negative count prints none.
             const size_t count = std::min(size_t(std::max(0, a.i(2))), b.size() - offset);
             Output::instance().line("BYTES " + hex(b.data() + offset, count));
             return int(count);
         }},
        {"configset", "<code> <offset> <hexbytes>",
         [](const Args& a) {
             writeHex(buffer(a.i(0)), size_t(checkedOffset(a, 1)), a.str(2));
             return 1;
         }},
        {"configfill", "<code> <byte>",
         [](const Args& a) {
             std::vector<uint8_t>& b = buffer(a.i(0));
             // Covers the whole 4 MiB, not just one record's length. The value is cut to its low 8
             // bits, so 256 stores 0.
             std::fill(b.begin(), b.end(), uint8_t(a.i(1)));
             return 1;
         }},
        {"configtext", "<code> <offset>",
         [](const Args& a) {
             std::vector<uint8_t>& b = buffer(a.i(0));
             const size_t offset = size_t(checkedOffset(a, 1));
             Output::instance().line(
                 "TEXT \"" + field(reinterpret_cast<const char*>(b.data() + offset), b.size() - offset) +
                 "\"");
             return 1;
         }},
        {"getchannelname", "<deviceId>",
         [](const Args& a) { return Pelko_Client_GetChannelName(a.l(0), buffer(-1).data()); }},
        {"searchwifidevices", "<deviceId> <channel>",
         [](const Args& a) { return Pelko_Client_SearchWifiDevices(a.l(0), a.i(1), buffer(20).data()); }},
        {"getbitratevalue", "<deviceId> <channel> <stream>",
         [](const Args& a) {
             // The buffer of code 39 goes in with whatever getdeviceconfig or configset left
             // there. The answer has its own key, -2, and so doesn't overwrite that record.
             return Pelko_Client_GetDeviceEncodeConfigBitRateValue(a.l(0), 0, buffer(39).data(), a.i(1),
                                                                   a.i(2), buffer(-2).data());
         }},
        {"devgetconfig", "<position> <command> <size>",
         [](const Args& a) { return Pelko_Client_DevGetConfig(a.i(0), a.i(1), buffer(-3).data(), a.i(2)); }},
        {"devsetconfig", "<position> <command> <size>",
         [](const Args& a) { return Pelko_Client_DevSetConfig(a.i(0), a.i(1), buffer(-3).data(), a.i(2)); }},
        {"searchdevice", "<capacity> <includeAdded> <timeoutMs> <ipv6>",
         [](const Args& a) {
             // Goes in as the capacity and comes back as the number of records to print.
             int count = a.i(0);
             std::vector<Pelko_LanDeviceInfo> found(size_t(std::max(0, count)));
             const int result = Pelko_Client_SearchDevice(found.data(), &count, a.i(1), a.i(2), a.i(3));
             for (int n = 0; n < count; ++n) {
                 const Pelko_LanDeviceInfo& r = found[size_t(n)];
                 Output::instance().line(
                     "LAN address=" + field(r.Address, sizeof r.Address) +
                     " vendor=" + std::to_string(r.Vendor) + " mac=" + field(r.MAC, sizeof r.MAC) +
                     " serial=" + field(r.Serial, sizeof r.Serial) + " port=" + std::to_string(r.Port) +
                     " name=\"" + field(r.Name, sizeof r.Name) + "\"");
             }
             Output::instance().line("LANCOUNT " + std::to_string(count));
             return result;
         }},
        {"modifyipwithoutlogin", "<key> <address> <port> <mask> <gateway> <user> <password>",
         [](const Args& a) {
             return Pelko_Client_ModifyIPWithoutLogin(a.str(0), a.str(1), a.i(2), a.str(3), a.str(4),
                                                      a.str(5), a.str(6));
         }},
        {"querydevicelog", "<deviceName> <logType> <begin> <end> <queryKind>",
         [](const Args& a) {
             return Pelko_Client_QueryDeviceLogInfo(QString::fromLocal8Bit(a.str(0)), 0, a.i(1), a.i64(2),
                                                    a.i64(3), a.i(4));
         }},
        {"startdeviceupgrade", "<deviceId> <path> <value> <kind>",
         [](const Args& a) { return Pelko_Client_StartDeviceUpgrade(a.l(0), a.str(1), a.i(2), a.i(3)); }},
        {"startdevicebatchupgrade", "<path> <value> <deviceId>...",
         [](const Args& a) {
             std::vector<long> ids;
             for (size_t n = 2; n < a.count(); ++n)
                 ids.push_back(a.l(n));
             return Pelko_Client_StartDeviceBatchUpgrade(a.str(0), a.i(1), ids.data(), int(ids.size()));
         }},
        {"getalarmarmconfig", "<deviceId>",
         [](const Args& a) { return Pelko_Client_GetAlarmArmConfig(a.l(0), 0, 0, nullptr); }},
        {"setalarmarmconfig", "<deviceId>",
         [](const Args& a) { return Pelko_Client_SetAlarmArmConfig(a.l(0), 0, 0, nullptr); }},
        // The simulated world, for scripts that need a device in a given state.
        {"worldaddlogs", "<deviceId> <count> <type> <content>",
         [](const Args& a) {
             devsim::World& world = devsim::World::instance();
             // Stamps are taken from the world's clock for this device: at 10000, a count of 3
             // gives entries at 6400, 6401 and 6402, oldest first.
             const int64_t now = world.deviceClock(a.i(0));
             for (int n = 0; n < a.i(1); ++n)
                 world.addLog(a.i(0), devsim::LogEntry{now - 3600 + n, a.str(2), "admin", a.str(3), 0});
             // The answer is the size of the whole log, earlier entries included, not the number
             // just added.
             return int(world.logs(a.i(0)).size());
         }},
        {"worldupgradesteps", "<deviceId> [status total sent]...",
         [](const Args& a) {
             std::vector<devsim::UpgradeStep> steps;
             // Takes whole triples: an id plus five values gives one step, and the two values left
             // over are dropped.
             for (size_t n = 1; n + 2 < a.count(); n += 3)
                 steps.push_back(devsim::UpgradeStep{a.i(n), a.i(n + 1), a.i(n + 2), 10});
             devsim::World::instance().scriptUpgrade(a.i(0), steps);
             return int(steps.size());
         }},
        {"worldconfigbytes", "<deviceId> <command> <channel> <offset> <count>",
         [](const Args& a) {
             const std::vector<uint8_t> r = devsim::World::instance().configRecord(a.i(0), a.i(1), a.i(2));
             // An offset past the end is clamped here, while configbytes refuses it. In a 100-byte
             // record, offset 90 with count 20 shows 10 bytes and offset 150 shows none.
             const size_t offset = std::min(r.size(), size_t(std::max(0, a.i(3))));
             const size_t count = std::min(r.size() - offset, size_t(std::max(0, a.i(4))));
             Output::instance().line("WORLD " + hex(r.data() + offset, count));
             // The full record size, so a count of 0 is enough to ask for it.
             return int(r.size());
         }},
    };
    return commands;
}

} // namespace pelkoctl
