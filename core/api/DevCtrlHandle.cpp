#include "core/api/DevCtrlHandle.h"
#include "core/api/ClientRuntime.h"

#include "core/api/AppThread.h"
#include "core/api/SessionRegistry.h"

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

void CDevCtrlHandle::post(int type, long deviceId, int param1)
{
    ModuleMessage message;
    message.type = type;
    message.kind = kMessageRequest;
    message.lDeviceID = deviceId;
    message.param1 = param1;
    CAppThread::post(&message);
}

void CDevCtrlHandle::startTalk(long deviceId)
{
    post(352, deviceId, kTalkAudioKind);
}

void CDevCtrlHandle::stopTalk(long deviceId)
{
    post(353, deviceId);
}

void CDevCtrlHandle::rebootDevice(long deviceId)
{
    post(355, deviceId);
}

void CDevCtrlHandle::syncDeviceTime(long deviceId)
{
    post(356, deviceId);
}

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
    CSessionRegistry::instance()->notifyApp(1, code, int(message.lDeviceID), 0, message.result, nullptr,
                                            nullptr, 0);
    return 0;
}
