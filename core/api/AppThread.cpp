#include "core/api/AppThread.h"

#include "core/api/AlarmHandle.h"
#include "core/api/PreviewHandle.h"
#include "core/base/DebugLog.h"
#include "core/api/SessionRegistry.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/LogicMdl.h"
#include "core/media/DecodeChannelPool.h"

PumpSinks& pumpSinks()
{
    static PumpSinks sinks;
    return sinks;
}

void CAppThread::startLibraryParts()
{
    getConnector(0, 0);
    CDecodeChannelPool::instance()->init(CDecodeChannelPool::kMaxChannels);
    CPreviewHandle::instance();
}

void CAppThread::releaseConnectors()
{
    releaseConnector(0, 0);
    releaseConnector(0, 5);
}

CAppThread::CAppThread()
{
    startLibraryParts();
    CLogicMdl* logic = CSessionRegistry::instance()->logicModule();
    logic->setAppCallback(&CAppThread::onModuleMessage, this);
    m_stop.store(false);
    start(static_cast<QThread::Priority>(7));
}

CAppThread::~CAppThread()
{
    if (isRunning())
        stop();
    // The alarm handle's thread ends with the library, so nothing of it runs after UnInit.
    CAlarmHandle::destroyInstance();
    PumpSinks& sinks = pumpSinks();
    if (sinks.releasePreviewHandle)
        sinks.releasePreviewHandle();
    if (sinks.releasePlaybackHandle)
        sinks.releasePlaybackHandle();
    CSessionRegistry::destroy();
    if (sinks.releaseClientContext)
        sinks.releaseClientContext();
    releaseConnectors();
}

int CAppThread::onModuleMessage(const BusMessage& message, void* user)
{
    if (user)
        CSessionRegistry::instance()->queueEvent(message.msg);
    return 0;
}

int CAppThread::post(ModuleMessage* message)
{
    CSessionRegistry* registry = CSessionRegistry::existing();
    if (!registry || !message)
        return 0;
    if (message->kind == kMessageRequest)
        registry->rememberRequest(message);
    registry->logicModule()->route(*message);
    return 0;
}

void CAppThread::stop()
{
    m_stop.store(true);
    wait();
}

void CAppThread::run()
{
    CSessionRegistry* registry = CSessionRegistry::instance();
    while (!m_stop.load()) {
        ModuleMessage message;
        if (registry->popEvent(&message) != 0) {
            QThread::msleep(10);
            continue;
        }
        dispatch(message);
    }
}

namespace {

void call(const PumpSinks::NotifySink& sink, const ModuleMessage& message)
{
    if (sink)
        sink(message);
}

int asInt(intptr_t value)
{
    return static_cast<int>(value);
}

void* asPointer(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

void dispatchResponse(const ModuleMessage& response)
{
    ModuleMessage request;
    if (CSessionRegistry::instance()->takeRequest(response.sequence, &request) != 0)
        return;
    const PumpSinks& sinks = pumpSinks();
    const int type = response.type;
    const PumpSinks::ResponseSink* sink = nullptr;
    switch (type) {
    case 152: case 153: case 154: case 157: case 158: case 164: case 168: case 202: case 281: case 352:
    case 353:
        sink = &sinks.previewResponse;
        break;
    case 402: case 403: case 404: case 406: case 407: case 415:
        sink = &sinks.playbackResponse;
        break;
    default:
        if (type >= 274 && type <= 280)
            sink = &sinks.configureResponse;
        break;
    }
    if (sink && *sink)
        (*sink)(request, response);
}

void dispatchNotify(ModuleMessage& message)
{
    const PumpSinks& sinks = pumpSinks();
    CSessionRegistry* registry = CSessionRegistry::instance();
    const int device = asInt(message.lDeviceID);
    switch (message.type) {
    case 1: case 3: case 4: case 6: case 10: case 11: case 12:
        call(sinks.previewNotify, message);
        break;
    case 2:
        CAlarmHandle::instance()->post(message);
        break;
    case 5:
        registry->notifyApp(8, asInt(message.param2), device, asInt(message.param1), asInt(message.param8),
                            asPointer(message.param9), nullptr, 0);
        break;
    case 7:
        call(sinks.playbackNotify, message);
        break;
    case 8:
        call(sinks.clientContextNotify, message);
        break;
    case 13:
        // The volume answer only finds its session; nothing shows it.
        registry->findLiveSession(device, asInt(message.param1));
        break;
    case 16: case 17: case 18: case 19: case 20: case 21:
        call(sinks.configureNotify, message);
        break;
    case 22: case 23: case 24:
        call(sinks.devControlNotify, message);
        break;
    case 25:
        registry->notifyApp(3, 18, device, asInt(message.param1), asInt(message.param2), asPointer(message.param9),
                            nullptr, 0);
        break;
    case 26:
        registry->notifyApp(3, 19, device, asInt(message.param1), asInt(message.param2), asPointer(message.param9),
                            nullptr, 0);
        break;
    case 27:
        registry->notifyApp(3, 20, device, asInt(message.param1), asInt(message.param2), nullptr, nullptr, 0);
        break;
    case 28:
        registry->notifyApp(4, 6, device, asInt(message.param1), asInt(message.param2), asPointer(message.param3),
                            asPointer(message.param4), asInt(message.param8));
        if (message.param1 == 2 && (message.param3 == 0 || message.param3 == 1))
            call(sinks.upgradeBatchStep, message);
        if (device == -1)
            qCDebug(lcPelkoApi) << "LOT_Notify_UpdateDeviceUpgradeProgress   lDeviceID = -1";
        break;
    case 30:
        call(sinks.configureDeviceLoggedIn, message);
        break;
    case 272:
        registry->notifyApp(1, 10, device, 0, asInt(message.param1), message.area(), nullptr, 0);
        break;
    case 273:
        registry->notifyApp(1, 11, device, asInt(message.param1), asInt(message.param2), message.area(), nullptr, 0);
        break;
    case 402:
        if (message.result < 0)
            registry->notifyApp(1, 12, device, asInt(message.param8), message.result, nullptr, nullptr, 0);
        else
            registry->notifyApp(1, 12, device, 0, asInt(message.param1), message.area(), nullptr, 0);
        break;
    default:
        break;
    }
}

} // namespace

int CAppThread::dispatch(const ModuleMessage& message)
{
    if (message.kind == kMessageResponse) {
        dispatchResponse(message);
    } else if (message.kind == kMessageNotify) {
        ModuleMessage copy = message;
        dispatchNotify(copy);
    }
    return 0;
}
