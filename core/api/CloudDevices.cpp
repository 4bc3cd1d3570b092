#include "core/api/CloudDevices.h"

#include "core/api/ClientRuntime.h"

#include <mutex>

namespace pelko {

// The account belongs to the runtime: it goes with UnInit, and the next Init's login installs one
// afresh. Clearing it never makes a runtime.
void setCloudDeviceAccount(std::shared_ptr<ICloudDeviceAccount> account)
{
    ClientRuntime* runtime = account ? &ClientRuntime::get() : ClientRuntime::existing();
    if (runtime)
        runtime->setCloudAccount(std::move(account));
}

std::shared_ptr<ICloudDeviceAccount> cloudDeviceAccount()
{
    ClientRuntime* runtime = ClientRuntime::existing();
    return runtime ? runtime->cloudAccount() : nullptr;
}

int mapCloudError(int cloudResult)
{
    switch (cloudResult) {
    case -30:
    case -11:
    case -10:
    case -9:
    case -6:
    case -5:
    case -4:
    case -3:
    case -2:
        return -5;
    case -22:
        return -7;
    case -21:
        return -8;
    case -12:
        return -4;
    case -1:
        return 0;
    default:
        return -1;
    }
}

} // namespace pelko
