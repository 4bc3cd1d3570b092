// Device control exports: talk, reboot and clock synchronisation. Each posts its request and
// returns 1 at once; the outcome arrives as an event.
#include "PelkoClient.h"
#include "core/api/DevCtrlHandle.h"

PELKO_CLIENT_API int Pelko_Client_StartTalk(long deviceId)
{
    CDevCtrlHandle::instance()->startTalk(deviceId);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StopTalk(long deviceId)
{
    CDevCtrlHandle::instance()->stopTalk(deviceId);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_RebootDevice(long deviceId)
{
    CDevCtrlHandle::instance()->rebootDevice(deviceId);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_SycDeviceTime(long deviceId)
{
    CDevCtrlHandle::instance()->syncDeviceTime(deviceId);
    return 1;
}
