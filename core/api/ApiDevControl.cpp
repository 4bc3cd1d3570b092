// Device control exports: talk, reboot and clock synchronisation. Each posts its request and
// returns 1 at once; the outcome arrives as an event.
#include "PelkoClient.h"
#include "core/api/DevCtrlHandle.h"
#include "core/api/LibraryState.h"

PELKO_CLIENT_API int Pelko_Client_StartTalk(long deviceId)
{
    PELKO_REQUIRE_STARTED();
    CDevCtrlHandle::instance()->startTalk(deviceId);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StopTalk(long deviceId)
{
    PELKO_REQUIRE_STARTED();
    CDevCtrlHandle::instance()->stopTalk(deviceId);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_RebootDevice(long deviceId)
{
    PELKO_REQUIRE_STARTED();
    CDevCtrlHandle::instance()->rebootDevice(deviceId);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_SycDeviceTime(long deviceId)
{
    PELKO_REQUIRE_STARTED();
    CDevCtrlHandle::instance()->syncDeviceTime(deviceId);
    return 1;
}
