#include "core/engine/DeviceTables.h"

#include "core/stores/DeviceInfoManager.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace {
std::atomic<IDeviceTables*> g_tables{nullptr};
// Held shared while an answer is handed to the tables, and exclusively while they are replaced.
std::shared_mutex g_handOver;
} // namespace

IDeviceTables* IDeviceTables::current()
{
    return g_tables.load(std::memory_order_acquire);
}

void IDeviceTables::setCurrent(IDeviceTables* tables)
{
    std::unique_lock<std::shared_mutex> lock(g_handOver);
    g_tables.store(tables, std::memory_order_release);
}

void IDeviceTables::answerRemoval(int logoutResult)
{
    std::shared_lock<std::shared_mutex> lock(g_handOver);
    if (IDeviceTables* tables = g_tables.load(std::memory_order_acquire))
        tables->completeDeviceRemoval(logoutResult);
}

int IDeviceTables::deviceOfLogin(int vendor, int32_t loginHandle)
{
    if (!current() || loginHandle <= 0)
        return 0;
    // A copy: the record may be removed on another thread meanwhile.
    Pelko_DeviceInfo device;
    if (!CDeviceInfoManager::instance()->copyDeviceByLoginHandle(vendor, loginHandle, &device))
        return 0;
    return device.ID;
}
