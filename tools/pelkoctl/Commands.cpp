#include "tools/pelkoctl/Commands.h"

#include "PelkoClient.h"
#include "tools/pelkoctl/Output.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace pelkoctl {

namespace {

std::atomic<bool> g_initialised{false};

// Stands in for the callbacks of Pelko_Client_RegisterAllCallback, which the library keeps but
// never calls.
int unusedCallback()
{
    return 0;
}

// Prints a device record as one line (the password is never shown).
int printDevice(int result, const Pelko_DeviceInfo& d)
{
    if (result == 1) {
        Output::instance().line("DEVICE " + std::to_string(d.ID) + " group=" + std::to_string(d.GroupID) + " name=\"" +
                                d.Name + "\" address=" + d.Address + " port=" + std::to_string(d.Port) +
                                " user=" + d.UserName + " cloudid=" + d.CloudID + " mac=" + d.MAC +
                                " logintype=" + std::to_string(d.LoginType) + " vendor=" + std::to_string(d.Vendor));
    }
    return result;
}

int printDeviceList(int result, const std::vector<Pelko_DeviceInfo>& list)
{
    for (int n = 0; n < result; ++n)
        printDevice(1, list[size_t(n)]);
    return result;
}

int printGroup(int result, const Pelko_DeviceGroupInfo& g)
{
    if (result == 1)
        Output::instance().line("GROUP " + std::to_string(g.ID) + " name=\"" + g.Name + "\"");
    return result;
}

} // namespace

bool libraryInitialised()
{
    return g_initialised.load();
}

int printEvent(int kind, int code, long device, int param1, int param2, void* data1, void* data2, int param3,
               void* /*user*/)
{
    Output::instance().event(kind, code, device, param1, param2, data1, data2, param3);
    return 0;
}

// One line per export. Later work adds the exports it builds here.
const std::vector<CommandDef>& exportCommands()
{
    static const std::vector<CommandDef> commands = {
        {"init", "",
         [](const Args&) {
             const int result = Pelko_Client_Init(0, &printEvent, nullptr, 0);
             g_initialised = true;
             return result;
         }},
        {"uninit", "",
         [](const Args&) {
             const int result = Pelko_Client_UnInit();
             g_initialised = false;
             return result;
         }},
        {"vendorcap", "", [](const Args&) { return Pelko_Client_GetVendorCap(); }},
        {"platformcap", "", [](const Args&) { return Pelko_Client_GetPlatformCap(); }},
        {"registerallcallback", "<kind>",
         [](const Args& a) {
             return Pelko_Client_RegisterAllCallback(a.i(0), reinterpret_cast<void*>(&unusedCallback),
                                                     nullptr);
         }},
        {"getgrouplist", "<capacity>",
         [](const Args& a) {
             int count = a.i(0);
             std::vector<Pelko_DeviceGroupInfo> list(size_t(count > 0 ? count : 1));
             const int result = Pelko_Client_GetGroupList(list.data(), &count);
             for (int n = 0; n < result; ++n)
                 printGroup(1, list[size_t(n)]);
             return result;
         }},
        {"getgroupinfo", "<groupId>",
         [](const Args& a) {
             Pelko_DeviceGroupInfo g{};
             return printGroup(Pelko_Client_GetGroupInfo(a.l(0), &g), g);
         }},
        {"addgroup", "<name>", [](const Args& a) { return Pelko_Client_AddGroup(a.str(0)); }},
        {"editgroup", "", [](const Args&) { return Pelko_Client_EditGroup(0, 0); }},
        {"removegroup", "<groupId>", [](const Args& a) { return Pelko_Client_RemoveGroup(a.l(0)); }},
        {"removegroupbyname", "<name>", [](const Args& a) { return Pelko_Client_RemoveGroupByName(a.str(0)); }},
        {"getlocaldevicelist", "<groupId> <capacity>",
         [](const Args& a) {
             int count = a.i(1);
             std::vector<Pelko_DeviceInfo> list(size_t(count > 0 ? count : 1));
             return printDeviceList(Pelko_Client_GetLocalDeviceList(a.l(0), list.data(), &count), list);
         }},
        {"getclouddevicelist", "", [](const Args&) { return Pelko_Client_GetCloudDeviceList(0, 0); }},
        {"getdeviceinfo", "<deviceId>",
         [](const Args& a) {
             Pelko_DeviceInfo d;
             initDeviceInfo(&d);
             return printDevice(Pelko_Client_GetDeviceInfo(a.l(0), &d), d);
         }},
        {"getdevicebyid", "<key>",
         [](const Args& a) {
             Pelko_DeviceInfo d;
             initDeviceInfo(&d);
             return printDevice(Pelko_Client_GetDeviceByID(a.str(0), &d), d);
         }},
        {"getdevicebycloudid", "<cloudId>",
         [](const Args& a) {
             Pelko_DeviceInfo d;
             initDeviceInfo(&d);
             return printDevice(Pelko_Client_GetDeviceByCloudID(a.str(0), &d), d);
         }},
        {"getfirstdevice", "",
         [](const Args&) {
             Pelko_DeviceInfo d;
             initDeviceInfo(&d);
             return printDevice(Pelko_Client_GetFirstDevice(&d, 0), d);
         }},
        {"getnextdevice", "",
         [](const Args&) {
             Pelko_DeviceInfo d;
             initDeviceInfo(&d);
             return printDevice(Pelko_Client_GetNextDevice(&d, 0), d);
         }},
        {"adddevicebyip", "<address> <port> <user> <password> <vendor> <name> <groupId>",
         [](const Args& a) {
             return Pelko_Client_AddDeviceByIP(a.str(0), a.i(1), a.str(2), a.str(3), a.i(4), a.str(5), a.l(6));
         }},
        {"adddevicebyid", "<key> <user> <password> <vendor> <name> <groupId>",
         [](const Args& a) {
             return Pelko_Client_AddDeviceByID(a.str(0), a.str(1), a.str(2), a.i(3), a.str(4), a.l(5));
         }},
        {"adddevicebyuuid", "<uuid> <user> <password> <name> <groupId>",
         [](const Args& a) {
             return Pelko_Client_AddDeviceByUUID(a.str(0), a.str(1), a.str(2), 0, a.str(3), a.l(4));
         }},
        {"editdevice", "<deviceId> <name> <address> <port> <user> <password> <groupId>",
         [](const Args& a) {
             Pelko_DeviceInfo d;
             initDeviceInfo(&d);
             Pelko_Client_GetDeviceInfo(a.l(0), &d);
             const auto set = [](char* field, size_t size, const char* text) {
                 std::snprintf(field, size, "%s", text ? text : "");
             };
             set(d.Name, sizeof d.Name, a.str(1));
             set(d.Address, sizeof d.Address, a.str(2));
             d.Port = a.i(3);
             set(d.UserName, sizeof d.UserName, a.str(4));
             set(d.Password, sizeof d.Password, a.str(5));
             d.GroupID = a.i(6);
             return Pelko_Client_EditDevice(a.l(0), &d);
         }},
        {"editdevicebyid", "<key> <user> <password> <name>",
         [](const Args& a) { return Pelko_Client_EditDeviceByID(a.str(0), a.str(1), a.str(2), a.str(3), 0); }},
        {"removedevice", "<deviceId>", [](const Args& a) { return Pelko_Client_RemoveDevice(a.l(0)); }},
        {"removedevicebyid", "<key>", [](const Args& a) { return Pelko_Client_RemoveDeviceByID(a.str(0)); }},
        {"removealldevice", "", [](const Args&) { return Pelko_Client_RemoveAllDevice(); }},
    };
    return commands;
}

} // namespace pelkoctl
