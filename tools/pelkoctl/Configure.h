#pragma once
// Commands of pelkoctl for device configuration, LAN search, IP change, device logs and upgrades.
// Configuration buffers live in pelkoctl, one per configuration code, for the whole run (the
// library writes them later, from its own thread): configbytes and configtext read them back.
#include "tools/pelkoctl/Commands.h"

#include <vector>

namespace pelkoctl {

const std::vector<CommandDef>& configureCommands();

} // namespace pelkoctl
