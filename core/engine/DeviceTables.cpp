#include "core/engine/DeviceTables.h"

#include <atomic>

namespace {
std::atomic<IDeviceTables*> g_tables{nullptr};
} // namespace

IDeviceTables* IDeviceTables::current()
{
    return g_tables.load(std::memory_order_acquire);
}

void IDeviceTables::setCurrent(IDeviceTables* tables)
{
    g_tables.store(tables, std::memory_order_release);
}
