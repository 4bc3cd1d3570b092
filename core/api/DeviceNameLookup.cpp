#include "core/api/DeviceNameLookup.h"

#include <QMutex>
#include <QMutexLocker>

namespace pelko {

namespace {
QMutex g_lookupMutex;
DeviceNameLookup g_lookup;
} // namespace

void setDeviceNameLookup(DeviceNameLookup lookup)
{
    QMutexLocker lock(&g_lookupMutex);
    g_lookup = std::move(lookup);
}

bool lookupDeviceName(int deviceId, QString* name)
{
    DeviceNameLookup lookup;
    {
        QMutexLocker lock(&g_lookupMutex);
        lookup = g_lookup;
    }
    return lookup && lookup(deviceId, name);
}

} // namespace pelko
