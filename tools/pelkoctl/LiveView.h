#pragma once
// Driver commands of pelkoctl for live view: native windows to play into, the player's per-port
// figures, and switching a simulated device on and off.
#include "tools/pelkoctl/Commands.h"

#include <vector>

namespace pelkoctl {

// "window <n> [width height]": binds live window n to a render surface. With an X display the
// surface is a new native window, shown at once; without one a stand-in handle, so the library
// decodes without drawing.
// "portstats <port>": prints what the player did on a decode port.
// "devonline <deviceId> <0|1>": switches a device of the simulated world off or on.
const std::vector<CommandDef>& liveViewCommands();

} // namespace pelkoctl
