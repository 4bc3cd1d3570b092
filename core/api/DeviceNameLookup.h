#pragma once
// How the session records learn a device's name without depending on the client context: the
// client context registers its lookup when it is created and clears it when it goes.
#include <QString>
#include <functional>

namespace pelko {

using DeviceNameLookup = std::function<bool(int deviceId, QString* name)>;

void setDeviceNameLookup(DeviceNameLookup lookup);
// False when no lookup is registered or the device is unknown.
bool lookupDeviceName(int deviceId, QString* name);

} // namespace pelko
