/*
 * Posts talk, reboot and clock requests for a device and turns the result notifications into
 * application events. The public calls go through post and return at once. Results arrive through
 * the sink the constructor takes, and onNotify picks the event code and passes the device id and
 * result to the session registry.
 */
#include "core/api/DevCtrlHandle.h"
#include "core/api/ClientRuntime.h"

#include "core/api/AppThread.h"
#include "core/api/SessionRegistry.h"
#include "core/base/BusMessages.h"

#include <mutex>

namespace {

using NotifyFn = void (*)(const ModuleMessage&);

void notifySink(const ModuleMessage& message)
{
    CDevCtrlHandle::onNotify(message);
}

} // namespace

CDevCtrlHandle* CDevCtrlHandle::instance()
{
    return ClientRuntime::get().devCtrlHandle.get([] { return new CDevCtrlHandle; });
}

void CDevCtrlHandle::destroy()
{
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->devCtrlHandle.drop([](CDevCtrlHandle* handle) { delete handle; });
}

CDevCtrlHandle::CDevCtrlHandle()
{
    pumpSinks().devControlNotify.take(NotifyFn(&notifySink));
}

CDevCtrlHandle::~CDevCtrlHandle()
{
    // Only an entry that is still this handle's is cleared; a stand-in stays.
    pumpSinks().devControlNotify.release(NotifyFn(&notifySink));
}

// StartTalk serves as the common layout, so its type is replaced after packing; value keeps its
// default of 0 for the requests that give none.
void CDevCtrlHandle::post(int type, long deviceId, int value)
{
    // The four requests share one layout.
    ModuleMessage message = pelko::bus::pack(pelko::bus::StartTalk{int(deviceId), value});
    message.type = type;
    CAppThread::post(&message);
}

void CDevCtrlHandle::startTalk(long deviceId)
{
    post(pelko::kRequestStartTalk, deviceId, kTalkAudioKind);
}

void CDevCtrlHandle::stopTalk(long deviceId)
{
    post(pelko::kRequestStopTalk, deviceId);
}

void CDevCtrlHandle::rebootDevice(long deviceId)
{
    post(pelko::kRequestReboot, deviceId);
}

void CDevCtrlHandle::syncDeviceTime(long deviceId)
{
    post(pelko::kRequestSyncTime, deviceId);
}

// Message types outside 22 to 24 are dropped before unpacking, and the return value is 0 either
// way.
int CDevCtrlHandle::onNotify(const ModuleMessage& message)
{
    int code = -1;
    switch (message.type) {
    case 22:
        code = 7;
        break;
    case 23:
        code = 9;
        break;
    case 24:
        code = 8;
        break;
    default:
        return 0;
    }
    // The three outcomes share one layout.
    const auto outcome = pelko::bus::unpack<pelko::bus::RebootResult>(message);
    CSessionRegistry::instance()->notifyApp(1, code, outcome.deviceId, 0, outcome.result, nullptr, nullptr,
                                            0);
    return 0;
}
