#pragma once
// The export commands of pelkoctl: one table entry per library export, each turning the
// command's arguments into one call and answering the call's result.
#include "tools/pelkoctl/Script.h"

#include <functional>
#include <string>
#include <vector>

namespace pelkoctl {

struct CommandDef
{
    const char* name;
    const char* usage; // the arguments, for the help text
    std::function<long long(const Args&)> run;
};

// Every export command, in the order the help lists them.
const std::vector<CommandDef>& exportCommands();

// Whether init has been called without a later uninit; the driver calls uninit at exit then.
bool libraryInitialised();

// The event callback registered by init: prints each event as one line.
int printEvent(int kind, int code, long device, int param1, int param2, void* data1, void* data2, int param3,
               void* user);

} // namespace pelkoctl
