#include "core/api/CloudDevices.h"

#include <mutex>

namespace pelko {

namespace {
std::mutex g_mutex;
std::shared_ptr<ICloudDeviceAccount> g_account;
} // namespace

void setCloudDeviceAccount(std::shared_ptr<ICloudDeviceAccount> account)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_account = std::move(account);
}

std::shared_ptr<ICloudDeviceAccount> cloudDeviceAccount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_account;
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
