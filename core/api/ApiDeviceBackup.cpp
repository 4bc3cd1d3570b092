// Exports of the device-list backup file "devices.backup": the directory goes to the device store,
// whose result is answered unchanged.
#include "PelkoClient.h"
#include "core/stores/DeviceInfoManager.h"

PELKO_CLIENT_API int Pelko_Client_ExportDevicesDB(QString directory)
{
    return CDeviceInfoManager::instance()->exportBackup(directory);
}

PELKO_CLIENT_API int Pelko_Client_ImportDevicesDB(QString directory)
{
    return CDeviceInfoManager::instance()->importBackup(directory);
}
