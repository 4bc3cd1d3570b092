#include "core/api/DevCtrlHandle.h"

#include "core/api/AppThread.h"
#include "core/api/SessionRegistry.h"

#include <mutex>

namespace {

CDevCtrlHandle* g_instance = nullptr;
std::mutex g_instanceMutex;

using NotifyFn = void (*)(const ModuleMessage&);

void notifySink(const ModuleMessage& message)
{
    CDevCtrlHandle::onNotify(message);
}

} // namespace

CDevCtrlHandle* CDevCtrlHandle::instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance = new CDevCtrlHandle;
    return g_instance;
}

void CDevCtrlHandle::destroy()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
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
