#include "core/engine/DeviceTables.h"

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
