#include "tools/pelkoctl/Commands.h"

#include "PelkoClient.h"
#include "tools/pelkoctl/Output.h"

#include <atomic>

namespace pelkoctl {

namespace {

std::atomic<bool> g_initialised{false};

// Stands in for the callbacks of Pelko_Client_RegisterAllCallback, which the library keeps but
// never calls.
int unusedCallback()
{
    return 0;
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
    };
    return commands;
}

} // namespace pelkoctl
