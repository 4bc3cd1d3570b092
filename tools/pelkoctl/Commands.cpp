/*
 * Turns text commands into calls on the Pelko client library and prints what comes back through
 * Output. A table pairs each command name with its argument text and a small handler, which reads
 * typed arguments by position from Args, makes the library call and returns the library's result
 * unchanged. The print helpers sit between the two: they take the result and the filled record,
 * write a line when the result means success, and pass the result on so a handler can end in one
 * expression. Events take a separate path, from the library to printEvent, which the init command
 * registers. The only mutable state kept here is a flag set by init and cleared by uninit.
 */
#include "tools/pelkoctl/Commands.h"

#include "PelkoClient.h"
#include "tools/pelkoctl/Configure.h"
#include "tools/pelkoctl/LiveView.h"
#include "tools/pelkoctl/Output.h"
#include "tools/pelkoctl/Playback.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pelkoctl {

namespace {

// Records that the init command has run, whatever result it returned, until uninit clears it. It
// is atomic, so it can be read from another thread while a command changes it.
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
    // The record is read only when the result is 1, and any other result prints nothing. Handlers
    // pass the library call as the first argument and its record as the second, which works
    // because d is a reference: the call has filled the record by the time this body runs. Taking
    // d by value could copy it before it was filled.
    if (result == 1) {
        Output::instance().line(
            "DEVICE " + std::to_string(d.ID) + " group=" + std::to_string(d.GroupID) + " name=\"" + d.Name +
            "\" address=" + d.Address + " port=" + std::to_string(d.Port) + " user=" + d.UserName +
            " cloudid=" + d.CloudID + " mac=" + d.MAC + " logintype=" + std::to_string(d.LoginType) +
            " vendor=" + std::to_string(d.Vendor));
    }
    return result;
}

// Here the result is a number of entries, not a success flag. Zero or a negative code skips the
// loop and is still returned, and the list must hold at least result elements.
int printDeviceList(int result, const std::vector<Pelko_DeviceInfo>& list)
{
    for (int n = 0; n < result; ++n)
        printDevice(1, list[size_t(n)]);
    return result;
}

// Window entries of a tour or view as "window=device/channel/stream", valid ones only.
std::string windowEntries(const Pelko_ProjectWndInfo (&entries)[64])
{
    // Each entry starts with its own space, so the text can be appended straight after the mode
    // and stays empty when no window is valid. Window 3 showing device 12, channel 0, stream 1
    // gives " 3=12/0/1".
    std::string text;
    for (int w = 0; w < 64; ++w) {
        const Pelko_ProjectWndInfo& e = entries[w];
        if (!e.isValid)
            continue;
        text += " " + std::to_string(w) + "=" + std::to_string(e.DeviceID) + "/" + std::to_string(e.Channel) +
                "/" + std::to_string(e.Stream);
    }
    return text;
}

// Shares the calling pattern of printDevice: p is a reference, so it may be filled by the call
// that yields result.
int printTour(int result, const Pelko_ProjectInfo& p)
{
    // The name is measured with strnlen so that a name filling the whole array without a
    // terminator is not read past its end.
    if (result == 1)
        Output::instance().line("TOUR " + std::to_string(p.TourIndex) + " name=\"" +
                                std::string(p.Name, strnlen(p.Name, sizeof p.Name)) +
                                "\" stay=" + std::to_string(p.StayTime) +
                                " mode=" + std::to_string(p.WindowMode) + windowEntries(p.WndInfo));
    return result;
}

int printView(int result, const Pelko_ViewProjectInfo& v)
{
    // Same bounded name and window list as a tour line, but a view has no stay time to show.
    if (result == 1)
        Output::instance().line("VIEW " + std::to_string(v.ProjectID) + " name=\"" +
                                std::string(v.Name, strnlen(v.Name, sizeof v.Name)) +
                                "\" mode=" + std::to_string(v.WindowMode) + windowEntries(v.WndInfo));
    return result;
}

// A tour project from "<name> <stay> <mode> [window device channel stream]...", from argument first.
std::unique_ptr<Pelko_ProjectInfo> tourFromArgs(const Args& a, size_t first)
{
    // The record holds 64 window entries, so it lives on the heap, and it starts out cleared so
    // that windows not named in the arguments stay invalid.
    auto p = std::make_unique<Pelko_ProjectInfo>();
    *p = Pelko_ProjectInfo{};
    // snprintf cuts an overlong name to fit and always terminates it; a null argument becomes an
    // empty name.
    std::snprintf(p->Name, sizeof p->Name, "%s", a.str(first) ? a.str(first) : "");
    p->StayTime = a.i(first + 1);
    p->WindowMode = a.i(first + 2);
    // Takes arguments four at a time and ignores an incomplete group at the end. With first = 1
    // and 10 arguments, n starts at 4: 4 + 4 <= 10 reads arguments 4 to 7, then 8 + 4 > 10 ends
    // the loop and arguments 8 and 9 are dropped.
    for (size_t n = first + 3; n + 4 <= a.count(); n += 4) {
        const int w = a.i(n);
        // The window number indexes WndInfo directly, so anything outside 0 to 63 must be skipped
        // before the writes below. The rest of the tour is still built. If a window is named
        // twice, the later group replaces the earlier one.
        if (w < 0 || w >= 64)
            continue;
        p->WndInfo[w].isValid = 1;
        p->WndInfo[w].DeviceID = a.i(n + 1);
        p->WndInfo[w].Channel = a.i(n + 2);
        p->WndInfo[w].Stream = a.i(n + 3);
    }
    return p;
}

int printGroup(int result, const Pelko_DeviceGroupInfo& g)
{
    if (result == 1)
        Output::instance().line("GROUP " + std::to_string(g.ID) + " name=\"" + g.Name + "\"");
    return result;
}

// Prints a client user as one line (the password is never shown).
int printUser(int result, const Pelko_UserInfo& u)
{
    // Reads at most 64 characters of the name, so a missing terminator within that span does no
    // harm.
    if (result == 1)
        Output::instance().line("USER " + std::to_string(u.ID) + " name=\"" +
                                std::string(u.Name, strnlen(u.Name, 64)) +
                                "\" account=" + std::to_string(u.AccountType) +
                                " type=" + std::to_string(u.Type) + " right=" + std::to_string(u.Right));
    return result;
}

} // namespace

// Gives code outside this unit read access to the flag, while only the init and uninit handlers
// can change it.
bool libraryInitialised()
{
    return g_initialised.load();
}

// The init command hands this function to the library as its event callback. It forwards the
// values and both data pointers untouched to Output, and ignores the user pointer because init
// registers it as null.
int printEvent(int kind, int code, long device, int param1, int param2, void* data1, void* data2, int param3,
               void* /*user*/)
{
    Output::instance().event(kind, code, device, param1, param2, data1, data2, param3);
    return 0;
}

// One line per export. Later work adds the exports it builds here.
const std::vector<CommandDef>& exportCommands()
{
    // Built on the first call and kept for the life of the process. Each entry holds the command
    // name, its argument text and its handler; square brackets in the text mark arguments the
    // handler can do without. Handlers capture nothing, and the positions they read must match the
    // order in the text.
    static const std::vector<CommandDef> commands = {
        {"init", "",
         [](const Args&) {
             // printEvent is registered as part of initialisation, so events may arrive before
             // this call has returned.
             const int result = Pelko_Client_Init(0, &printEvent, nullptr, 0);
             // Set after the call returns, so on a first init an event delivered during
             // Pelko_Client_Init still finds libraryInitialised() false.
             g_initialised = true;
             return result;
         }},
        {"uninit", "",
         [](const Args&) {
             const int result = Pelko_Client_UnInit();
             // Cleared only after the library has shut down, so events delivered during the
             // shutdown still see the flag set.
             g_initialised = false;
             return result;
         }},
        {"vendorcap", "", [](const Args&) { return Pelko_Client_GetVendorCap(); }},
        {"platformcap", "", [](const Args&) { return Pelko_Client_GetPlatformCap(); }},
        {"registerallcallback", "<kind>",
         [](const Args& a) {
             // The library takes the callback as a void pointer, and a function pointer does not
             // convert to that implicitly, hence the cast.
             return Pelko_Client_RegisterAllCallback(a.i(0), reinterpret_cast<void*>(&unusedCallback),
                                                     nullptr);
         }},
        {"getgrouplist", "<capacity>",
         [](const Args& a) {
             // The capacity is passed by address, so the library can read it and write to it. The
             // loop below relies on the return value, not on count.
             int count = a.i(0);
             // At least one element is allocated, so data() points at real storage even for a
             // capacity of 0 or less. The library still receives the capacity as typed: "0" gives
             // a one-element vector and a count of 0.
             std::vector<Pelko_DeviceGroupInfo> list(size_t(count > 0 ? count : 1));
             const int result = Pelko_Client_GetGroupList(list.data(), &count);
             // Any result above zero is the number of groups to print; zero and negative codes
             // print nothing.
             for (int n = 0; n < result; ++n)
                 printGroup(1, list[size_t(n)]);
             return result;
         }},
        {"getgroupinfo", "<groupId>",
         [](const Args& a) {
             // Cleared first, so fields the library leaves alone read as zero or empty text.
             Pelko_DeviceGroupInfo g{};
             return printGroup(Pelko_Client_GetGroupInfo(a.l(0), &g), g);
         }},
        {"addgroup", "<name>", [](const Args& a) { return Pelko_Client_AddGroup(a.str(0)); }},
        {"editgroup", "", [](const Args&) { return Pelko_Client_EditGroup(0, 0); }},
        {"removegroup", "<groupId>", [](const Args& a) { return Pelko_Client_RemoveGroup(a.l(0)); }},
        {"removegroupbyname", "<name>",
         [](const Args& a) { return Pelko_Client_RemoveGroupByName(a.str(0)); }},
        {"getlocaldevicelist", "<groupId> <capacity>",
         [](const Args& a) {
             // Same capacity handling as getgrouplist: the typed value goes to the library, while
             // the vector has at least one element.
             int count = a.i(1);
             std::vector<Pelko_DeviceInfo> list(size_t(count > 0 ? count : 1));
             // The list is passed on by reference, so printDeviceList sees the entries this call
             // has just written.
             return printDeviceList(Pelko_Client_GetLocalDeviceList(a.l(0), list.data(), &count), list);
         }},
        {"getclouddevicelist", "", [](const Args&) { return Pelko_Client_GetCloudDeviceList(0, 0); }},
        {"getdeviceinfo", "<deviceId>",
         [](const Args& a) {
             Pelko_DeviceInfo d;
             // The record is declared without an initialiser, so it is prepared here before the
             // library receives it. The other device lookups do the same.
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
             // No position is kept between commands: this starts from a fresh record and passes
             // nothing about the device shown before, so stepping through the devices depends on
             // the library.
             Pelko_DeviceInfo d;
             initDeviceInfo(&d);
             return printDevice(Pelko_Client_GetNextDevice(&d, 0), d);
         }},
        {"adddevicebyip", "<address> <port> <user> <password> <vendor> <name> <groupId>",
         [](const Args& a) {
             return Pelko_Client_AddDeviceByIP(a.str(0), a.i(1), a.str(2), a.str(3), a.i(4), a.str(5),
                                               a.l(6));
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
             // Edits by reading the stored record, changing the fields given on the command line
             // and sending the whole record back. Fields the command does not offer, such as the
             // vendor, cloud id and login type, therefore go back as they were read.
             Pelko_DeviceInfo d;
             initDeviceInfo(&d);
             Pelko_Client_GetDeviceInfo(a.l(0), &d);
             // The size is a parameter because sizeof inside the lambda would measure the pointer,
             // not the array. A null argument writes an empty string, so leaving a text argument
             // out clears that field instead of keeping its old value.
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
         [](const Args& a) {
             return Pelko_Client_EditDeviceByID(a.str(0), a.str(1), a.str(2), a.str(3), 0);
         }},
        {"removedevice", "<deviceId>", [](const Args& a) { return Pelko_Client_RemoveDevice(a.l(0)); }},
        {"removedevicebyid", "<key>", [](const Args& a) { return Pelko_Client_RemoveDeviceByID(a.str(0)); }},
        {"removealldevice", "", [](const Args&) { return Pelko_Client_RemoveAllDevice(); }},
        {"exportdevicesdb", "<directory>",
         [](const Args& a) {
             // The argument is text in the system's local 8-bit encoding, and the library call
             // wants a QString. A null argument is turned into an empty string first.
             return Pelko_Client_ExportDevicesDB(QString::fromLocal8Bit(a.str(0) ? a.str(0) : ""));
         }},
        {"importdevicesdb", "<directory>",
         [](const Args& a) {
             return Pelko_Client_ImportDevicesDB(QString::fromLocal8Bit(a.str(0) ? a.str(0) : ""));
         }},
        {"enableautomoddeviceip", "<enable>",
         [](const Args& a) { return Pelko_Client_EnableAutoModDeviceIP(a.i(0)); }},
        {"userlogin", "<name> <password> <accountType> [server]",
         [](const Args& a) {
             // Without a fourth argument the server is passed as null, which keeps "not given"
             // distinct from an empty text.
             return Pelko_Client_UserLogin(a.str(0), a.str(1), a.i(2), a.count() > 3 ? a.str(3) : nullptr);
         }},
        {"getlogineduser", "",
         [](const Args&) {
             Pelko_UserInfo u{};
             return printUser(Pelko_Client_GetLoginedUser(&u), u);
         }},
        {"getuserpower", "<right>", [](const Args& a) { return Pelko_Client_GetUserPower(a.i(0)); }},
        {"getfirstuser", "",
         [](const Args&) {
             Pelko_UserInfo u{};
             return printUser(Pelko_Client_GetFirstUser(&u), u);
         }},
        {"getnextuser", "",
         [](const Args&) {
             Pelko_UserInfo u{};
             return printUser(Pelko_Client_GetNextUser(&u), u);
         }},
        {"checkuserexist", "<name>", [](const Args& a) { return Pelko_Client_CheckUserExist(a.str(0)); }},
        {"adduser", "<name> <password> <rights>",
         [](const Args& a) { return Pelko_Client_AddUser(a.str(0), a.str(1), a.i(2)); }},
        {"edituser", "<name> <newName> <newPassword> <rights>",
         [](const Args& a) { return Pelko_Client_EditUser(a.str(0), a.str(1), a.str(2), a.i(3)); }},
        {"removeuser", "<name>", [](const Args& a) { return Pelko_Client_RemoveUser(a.str(0)); }},
        {"adddevicetouser", "<name> <deviceId>",
         [](const Args& a) { return Pelko_Client_AddDeviceToUser(a.str(0), a.l(1)); }},
        {"removedevicefromuser", "<name> <deviceId>",
         [](const Args& a) { return Pelko_Client_RemoveDeviceFromUser(a.str(0), a.l(1)); }},
        {"checkappupdate", "<version>",
         [](const Args& a) {
             // One buffer serves both directions: the version goes in at the start, and the reply
             // is read from three places, with the version at offset 0, the address at 32 and the
             // text at 160. Zero filling means that parts the library does not write read as empty
             // strings.
             std::vector<char> info(PELKO_APP_UPDATE_INFO_SIZE, '\0');
             // The limit is 32, not the buffer size, because the address begins at offset 32. A
             // longer version is cut to 31 characters plus the terminator.
             std::snprintf(info.data(), 32, "%s", a.str(0) ? a.str(0) : "");
             const int result = Pelko_Client_CheckAppUpdate(info.data());
             // This call counts as successful from 0 upwards, unlike the record lookups, where
             // only 1 does.
             if (result >= 0)
                 Output::instance().line("UPDATE version=\"" + std::string(info.data()) + "\" address=\"" +
                                         std::string(info.data() + 32) + "\" text=\"" +
                                         std::string(info.data() + 160) + "\"");
             return result;
         }},
        {"setcapturepath", "<path>", [](const Args& a) { return Pelko_Client_SetCapturePath(a.str(0)); }},
        {"getcapturepath", "[size]",
         [](const Args& a) {
             // The buffer has at least one byte, but the library is given the size as typed. No
             // argument means 512 for both; "0" allocates one byte and passes 0.
             std::vector<char> out(size_t(std::max(a.iOr(0, 512), 1)), '\0');
             const int result = Pelko_Client_GetCapturePath(out.data(), a.iOr(0, 512));
             // The text is printed only on result 1, and strnlen stops at the end of the buffer if
             // the path fills it completely.
             if (result == 1)
                 Output::instance().line("PATH \"" +
                                         std::string(out.data(), strnlen(out.data(), out.size())) + "\"");
             return result;
         }},
        {"setdownloadpath", "<path>", [](const Args& a) { return Pelko_Client_SetDownloadPath(a.str(0)); }},
        {"getdownloadpath", "[size]",
         [](const Args& a) {
             // Sized as in getcapturepath: 512 by default and never less than one byte, with the
             // typed size passed on unchanged.
             std::vector<char> out(size_t(std::max(a.iOr(0, 512), 1)), '\0');
             const int result = Pelko_Client_GetDownloadPath(out.data(), a.iOr(0, 512));
             if (result == 1)
                 Output::instance().line("PATH \"" +
                                         std::string(out.data(), strnlen(out.data(), out.size())) + "\"");
             return result;
         }},
        {"recordpath", "<set 0|1> [path]",
         [](const Args& a) {
             // The same buffer carries the path in when setting and out when reading. It is zero
             // filled, so setting without a path argument sends an empty one; a longer path is cut
             // to 259 characters.
             std::vector<char> buffer(260, '\0');
             if (a.count() > 1 && a.str(1))
                 std::snprintf(buffer.data(), buffer.size(), "%s", a.str(1));
             const int result = Pelko_Client_RecordPath(buffer.data(), a.i(0) != 0);
             // Printed only when reading, because after a set the buffer just holds what the user
             // typed.
             if (result == 1 && a.i(0) == 0)
                 Output::instance().line("PATH \"" + std::string(buffer.data()) + "\"");
             return result;
         }},
        {"setrecordsettings", "<leaveSpace> <packageTime> <isCover> [disk ...]",
         [](const Args& a) {
             auto s = std::make_unique<Pelko_RecordSettings>();
             *s = Pelko_RecordSettings{};
             s->LeaveSpace = a.i(0);
             s->PackageTime = a.i(1);
             s->IsCover = a.i(2) != 0;
             // DiskCount is both the next free slot and the final count, so it must start at zero,
             // which the cleared record ensures. For arguments "500 10 1 D E" the loop starts at n
             // = 3, writes D to slot 0 and E to slot 1, and leaves DiskCount at 2. Disks beyond
             // PELKO_MAX_RECORD_DISKS are dropped.
             for (size_t n = 3; n < a.count() && s->DiskCount < PELKO_MAX_RECORD_DISKS; ++n)
                 std::snprintf(s->Disks[s->DiskCount++], PELKO_RECORD_DISK_PATH_SIZE, "%s",
                               a.str(n) ? a.str(n) : "");
             return Pelko_Client_SetRecordSettings(s.get());
         }},
        {"getrecordsettings", "",
         [](const Args&) {
             auto s = std::make_unique<Pelko_RecordSettings>();
             const int result = Pelko_Client_GetRecordSettings(s.get());
             if (result == 1) {
                 // The disks are joined with commas, with none before the first, so an empty list
                 // ends the line at "disks=".
                 std::string line = "RECORDSETTINGS leavespace=" + std::to_string(s->LeaveSpace) +
                                    " packagetime=" + std::to_string(s->PackageTime) +
                                    " iscover=" + std::to_string(s->IsCover ? 1 : 0) + " disks=";
                 for (int n = 0; n < s->DiskCount; ++n)
                     line += std::string(n ? "," : "") + s->Disks[n];
                 Output::instance().line(line);
             }
             return result;
         }},
        {"setrecordplan", "<window> <enable> <begin> <end> <everyDay> <days MTWTFSS as 0/1 text>",
         [](const Args& a) {
             // Cleared first, so a day missing from the text stays off.
             RecordPlanEntry p{};
             p.Wnd = a.i(0);
             p.Enable = uint8_t(a.i(1) != 0);
             p.DaysOfWeek = 1;
             p.Begin = a.i(2);
             p.End = a.i(3);
             p.bDaysWeek = uint8_t(a.i(4) != 0);
             // A missing days argument becomes an empty text, which leaves all seven days off.
             const std::string days = a.count() > 5 && a.str(5) ? a.str(5) : "";
             // Maps text positions to the separate day fields, Monday first. "1111100" turns on
             // Monday to Friday and turns off the weekend.
             uint8_t* flags[] = {&p.bMon, &p.bTue, &p.bWedn, &p.bThur, &p.bFri, &p.bSat, &p.bSun};
             // Only the character '1' turns a day on. Text shorter than seven characters leaves
             // the remaining days off, and anything after the seventh is ignored.
             for (size_t n = 0; n < 7 && n < days.size(); ++n)
                 *flags[n] = uint8_t(days[n] == '1');
             return Pelko_Client_SetRecordPlan(&p);
         }},
        {"getrecordplan", "<window>",
         [](const Args& a) {
             RecordPlanEntry p{};
             const int result = Pelko_Client_GetRecordPlan(a.i(0), &p);
             if (result == 1) {
                 // Same day order as in setrecordplan, so the printed days text can be typed back
                 // into that command. The two lists must be changed together.
                 const uint8_t flags[] = {p.bMon, p.bTue, p.bWedn, p.bThur, p.bFri, p.bSat, p.bSun};
                 std::string days;
                 for (uint8_t f : flags)
                     days += f ? '1' : '0';
                 Output::instance().line(
                     "PLAN " + std::to_string(p.Wnd) + " enable=" + std::to_string(p.Enable) +
                     " begin=" + std::to_string(p.Begin) + " end=" + std::to_string(p.End) +
                     " everyday=" + std::to_string(p.bDaysWeek) + " days=" + days);
             }
             return result;
         }},
        {"setalarmsettings", "<window> <type> <enable> <sound> <maxWnd> [soundFile]",
         [](const Args& a) {
             // A window's settings cover all alarm types in one record, so changing one type means
             // reading the record, altering one entry and writing everything back.
             auto s = std::make_unique<Pelko_AlarmSettings>();
             *s = Pelko_AlarmSettings{};
             // Defaults go in before the stored settings are read. If the read leaves the record
             // untouched, each entry still carries its own type number and has sound on; doing
             // this afterwards would overwrite the stored values.
             for (int k = 0; k < PELKO_ALARM_TYPE_COUNT; ++k) {
                 s->Types[k].Type = k;
                 s->Types[k].Sound = 1;
             }
             Pelko_Client_GetAlarmSettings(a.i(0), s.get());
             const int type = a.i(1);
             // The type indexes the array, so a value out of range changes no entry. The record is
             // still written back in that case.
             if (type >= 0 && type < PELKO_ALARM_TYPE_COUNT) {
                 AlarmTypeSetting& t = s->Types[type];
                 t.Enable = uint8_t(a.i(2) != 0);
                 t.Sound = uint8_t(a.i(3) != 0);
                 t.MaxWnd = uint8_t(a.i(4) != 0);
                 // Leaving out the sound file clears the stored name, and a name too long for the
                 // field is cut to fit.
                 std::snprintf(t.SoundFile, sizeof t.SoundFile, "%s",
                               a.count() > 5 && a.str(5) ? a.str(5) : "");
             }
             return Pelko_Client_SetAlarmSettings(a.i(0), s.get());
         }},
        {"getalarmsettings", "<window>",
         [](const Args& a) {
             auto s = std::make_unique<Pelko_AlarmSettings>();
             *s = Pelko_AlarmSettings{};
             const int result = Pelko_Client_GetAlarmSettings(a.i(0), s.get());
             if (result == 1) {
                 // One line per alarm type, each repeating the device and channel so that it can
                 // be read on its own.
                 for (const AlarmTypeSetting& t : s->Types)
                     Output::instance().line(
                         "ALARM device=" + std::to_string(s->DevID) +
                         " channel=" + std::to_string(s->Channel) + " type=" + std::to_string(t.Type) +
                         " enable=" + std::to_string(t.Enable) + " sound=" + std::to_string(t.Sound) +
                         " maxwnd=" + std::to_string(t.MaxWnd) + " file=\"" + t.SoundFile + "\"");
             }
             return result;
         }},
        {"addrecordplandevice", "",
         [](const Args&) { return Pelko_Client_AddRecordPlanDevice(RecordPlanDeviceInfo{}); }},
        {"getallrecordplandevices", "",
         [](const Args&) {
             RecordPlanDeviceInfo d{};
             return Pelko_Client_GetAllRecordPlanDevices(&d, 0);
         }},
        {"addrecordplantime", "", [](const Args&) { return Pelko_Client_AddRecordPlanTime(nullptr); }},
        {"getrecordplantimebyidandchannel", "<deviceId> <channel>",
         [](const Args& a) {
             // The record only gives the library somewhere to write; its contents are not printed,
             // so the command shows no more than the result.
             RecordPlanTimeInfo t{};
             return Pelko_Client_GetRecordPlanTimeByIDandChannel(&t, a.l(0), a.i(1));
         }},
        {"createplaywindow", "<window> <handle> <mode>",
         [](const Args& a) { return Pelko_Client_CreatePlayWindow(a.i(0), PELKO_HWND(a.i64(1)), a.i(2)); }},
        {"startpreview", "<deviceId> <window> <channel> <stream> <noRestart>",
         [](const Args& a) { return Pelko_Client_StartPreview(a.l(0), a.i(1), a.i(2), a.i(3), a.i(4)); }},
        {"stoppreviewbywnd", "<window>", [](const Args& a) { return Pelko_Client_StopPreviewByWnd(a.i(0)); }},
        {"stoppreview", "<deviceId> <channel>",
         [](const Args& a) { return Pelko_Client_StopPreview(a.l(0), a.i(1)); }},
        {"startpreviewall", "<stream>", [](const Args& a) { return Pelko_Client_StartPreviewAll(a.i(0)); }},
        {"iswindowplaying", "<window>", [](const Args& a) { return Pelko_Client_IsWindowPlaying(a.i(0)); }},
        {"getwndchannelinfo", "<window>",
         [](const Args& a) {
             long device = 0;
             int channel = 0;
             const int result = Pelko_Client_GetWndChannelInfo(a.i(0), &device, &channel);
             // Any result from 0 upwards counts as an answer here, so the check is not for 1.
             if (result >= 0)
                 Output::instance().line("WND " + std::to_string(a.i(0)) + " device=" +
                                         std::to_string(device) + " channel=" + std::to_string(channel));
             return result;
         }},
        {"displayregion", "<window> <r1> <r2> <r3> <r4> <r5> <flag>",
         [](const Args& a) {
             return Pelko_Client_DisplayRegion(a.i(0), a.i(1), a.i(2), a.i(3), a.i(4), a.i(5), nullptr,
                                               a.i(6));
         }},
        {"getvideosize", "<window>",
         [](const Args& a) {
             // Both start at zero and are printed only when the call returns 1.
             int width = 0, height = 0;
             const int result = Pelko_Client_GetVideoSize(a.i(0), &width, &height);
             if (result == 1)
                 Output::instance().line("VIDEOSIZE " + std::to_string(width) + "x" + std::to_string(height));
             return result;
         }},
        {"setplayrenderstatus", "<window> <end> <on>",
         [](const Args& a) { return Pelko_Client_SetPlayRenderStatus(a.i(0), a.i(1), a.i(2)); }},
        {"starttour", "<firstWindow>", [](const Args& a) { return Pelko_Client_StartTour(a.i(0)); }},
        {"stoptour", "", [](const Args&) { return Pelko_Client_StopTour(); }},
        {"istouring", "", [](const Args&) { return Pelko_Client_IsTouring(); }},
        {"starttalk", "<deviceId>", [](const Args& a) { return Pelko_Client_StartTalk(a.l(0)); }},
        {"stoptalk", "<deviceId>", [](const Args& a) { return Pelko_Client_StopTalk(a.l(0)); }},
        {"rebootdevice", "<deviceId>", [](const Args& a) { return Pelko_Client_RebootDevice(a.l(0)); }},
        {"syncdevicetime", "<deviceId>", [](const Args& a) { return Pelko_Client_SycDeviceTime(a.l(0)); }},
        {"gettourcount", "", [](const Args&) { return Pelko_Client_GetTourProjectsCount(); }},
        {"appendtour", "<name> <stay> <mode> [<window> <deviceId> <channel> <stream>]...",
         [](const Args& a) {
             // The record is kept in a variable because it is needed after the call: printing it
             // then also shows any field the library filled in while storing the tour.
             auto p = tourFromArgs(a, 0);
             const int result = Pelko_Client_AppendTourProject(p.get());
             return printTour(result, *p);
         }},
        {"edittour", "<index> <name> <stay> <mode> [<window> <deviceId> <channel> <stream>]...",
         [](const Args& a) { return Pelko_Client_EditTourProject(a.i(0), tourFromArgs(a, 1).get()); }},
        {"removetour", "<index>", [](const Args& a) { return Pelko_Client_RemoveTourProject(a.i(0)); }},
        {"gettour", "<index>",
         [](const Args& a) {
             // make_unique clears the record, and *p is bound as a reference, so printTour reads
             // what the call wrote. The other tour and view lookups follow the same pattern.
             auto p = std::make_unique<Pelko_ProjectInfo>();
             return printTour(Pelko_Client_GetTourProject(a.i(0), p.get()), *p);
         }},
        {"firsttour", "",
         [](const Args&) {
             auto p = std::make_unique<Pelko_ProjectInfo>();
             return printTour(Pelko_Client_GetFirstTourProject(p.get()), *p);
         }},
        {"nexttour", "",
         [](const Args&) {
             // The call receives nothing but an empty output record, so the place in the list is
             // not held here. Each nexttour relies on the library to remember where the previous
             // command stopped.
             auto p = std::make_unique<Pelko_ProjectInfo>();
             return printTour(Pelko_Client_GetNextTourProject(p.get()), *p);
         }},
        {"createview", "<name> <firstWindow> <count>",
         [](const Args& a) { return Pelko_Client_CreateViewProject(a.str(0), a.i(1), a.i(2)); }},
        {"getview", "<projectId>",
         [](const Args& a) {
             auto v = std::make_unique<Pelko_ViewProjectInfo>();
             return printView(Pelko_Client_GetViewProject(a.i(0), v.get()), *v);
         }},
        {"firstview", "",
         [](const Args&) {
             auto v = std::make_unique<Pelko_ViewProjectInfo>();
             return printView(Pelko_Client_GetFirstViewProject(v.get()), *v);
         }},
        {"nextview", "",
         [](const Args&) {
             // As with nexttour, the position in the list is left to the library.
             auto v = std::make_unique<Pelko_ViewProjectInfo>();
             return printView(Pelko_Client_GetNextViewProject(v.get()), *v);
         }},
        {"removeview", "<projectId>", [](const Args& a) { return Pelko_Client_RemoveViewProject(a.i(0)); }},
        {"capturebywnd", "<window> [path]",
         [](const Args& a) {
             // An absent path is passed as null, not as an empty text. The other capture command
             // and startmanualrecord do the same.
             return Pelko_Client_CaptureByWnd(a.i(0), 0, a.count() > 1 ? a.str(1) : nullptr);
         }},
        {"capturebychannel", "<deviceId> <channel> [path]",
         [](const Args& a) {
             return Pelko_Client_CaptureByChannel(a.l(0), a.i(1), 0, a.count() > 2 ? a.str(2) : nullptr);
         }},
        {"savecaptureinfo", "", [](const Args&) { return Pelko_Client_SaveCaptureInfo(0); }},
        {"querycaptureinfo", "", [](const Args&) { return Pelko_Client_QueryCaptureInfo(0, 0, 0, 0, 0, 0); }},
        {"startmanualrecord", "<window> [path]",
         [](const Args& a) {
             return Pelko_Client_StartManualRecord(a.i(0), 0, a.count() > 1 ? a.str(1) : nullptr);
         }},
        {"stopmanualrecord", "<window>", [](const Args& a) { return Pelko_Client_StopManualRecord(a.i(0)); }},
        {"isrecording", "<window>", [](const Args& a) { return Pelko_Client_isRecording(a.i(0)); }},
        {"startalarmrecord", "<deviceId> <channel> <a> <b> <c>",
         [](const Args& a) { return Pelko_Client_StartAlarmRecord(a.l(0), a.i(1), a.i(2), a.i(3), a.i(4)); }},
        {"stopalarmrecord", "<deviceId> <channel>",
         [](const Args& a) { return Pelko_Client_StopAlarmRecord(a.l(0), a.i(1), 0, 0, 0); }},
        {"stopallrecord", "", [](const Args&) { return Pelko_Client_StopAllRecord(); }},
        {"opensound", "<window>", [](const Args& a) { return Pelko_Client_OpenSound(a.i(0)); }},
        {"closesound", "<window>", [](const Args& a) { return Pelko_Client_CloseSound(a.i(0)); }},
        {"issounding", "<window>", [](const Args& a) { return Pelko_Client_isSounding(a.i(0)); }},
        {"getcolorinfo", "<window>",
         [](const Args& a) {
             // Printed whatever the result, so the values start at -1: a line of "-1 -1 -1 -1"
             // shows that the library wrote nothing.
             int values[4] = {-1, -1, -1, -1};
             const int result = Pelko_Client_GetColorInfo(a.i(0), values);
             Output::instance().line("COLOR " + std::to_string(values[0]) + " " + std::to_string(values[1]) +
                                     " " + std::to_string(values[2]) + " " + std::to_string(values[3]));
             return result;
         }},
        {"setcolorinfo", "<window> <brightness> <contrast> <saturation> <hue>",
         [](const Args& a) {
             // The values go into the array in the order of the argument text, brightness first
             // and hue last.
             const int values[4] = {a.i(1), a.i(2), a.i(3), a.i(4)};
             return Pelko_Client_SetColorInfo(a.i(0), values);
         }},
        {"sendptzcommand", "<window> <command> <value1> <value2>",
         [](const Args& a) { return Pelko_Client_SendPTZCommand(a.i(0), a.i(1), a.i(2), a.i(3)); }},
        {"setfisheyemode", "<deviceId> <value> <mode>",
         [](const Args& a) { return Pelko_Client_SetFishEyeMode(a.l(0), a.i(1), a.i(2)); }},
    };
    // Joins the commands above with those of the other command modules, once, on first use. The
    // lambda runs at once to fill a const vector, and it works on a copy because commands is const
    // too.
    static const std::vector<CommandDef> withDriver = [] {
        std::vector<CommandDef> all = commands;
        // begin() and end() come from two separate calls, so playbackCommands() must return the
        // same container both times; a fresh vector per call would give iterators that do not
        // belong together. The same holds for the two lines below.
        all.insert(all.end(), playbackCommands().begin(), playbackCommands().end());
        all.insert(all.end(), liveViewCommands().begin(), liveViewCommands().end());
        all.insert(all.end(), configureCommands().begin(), configureCommands().end());
        return all;
    }();
    // A reference to a static vector that is not changed after it is built, so callers may keep it
    // or pointers to its entries while the program runs.
    return withDriver;
}

} // namespace pelkoctl
