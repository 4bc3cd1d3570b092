#include "core/api/DeviceNameLookup.h"

#include "core/api/ClientRuntime.h"

namespace pelko {

// The lookup is the runtime's: it goes with UnInit. Clearing it never makes a runtime.
void setDeviceNameLookup(DeviceNameLookup lookup)
{
    ClientRuntime* runtime = lookup ? &ClientRuntime::get() : ClientRuntime::existing();
    if (runtime)
        runtime->setDeviceNameLookup(std::move(lookup));
}

bool lookupDeviceName(int deviceId, QString* name)
{
    ClientRuntime* runtime = ClientRuntime::existing();
    const DeviceNameLookup lookup = runtime ? runtime->deviceNameLookup() : DeviceNameLookup();
    return lookup && lookup(deviceId, name);
}

} // namespace pelko
