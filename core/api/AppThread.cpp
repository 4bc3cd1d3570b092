/*
 * Runs the library's event thread and the way module messages enter and leave it. Modules report
 * through a callback that only queues the message in the session registry; the thread takes
 * messages from that queue one at a time and dispatches them by kind. An answer is paired with its
 * remembered request and goes to the sink chosen by its type, while a notification goes to a sink,
 * to the alarm handle or to the application's event callback. In the other direction, post()
 * remembers requests and routes messages to the modules. Teardown depends on the thread having
 * ended first, because the sinks and the registry it uses are taken apart after that.
 */
#include "core/api/AppThread.h"

#include "core/api/AlarmHandle.h"
#include "core/api/PlaybackHandle.h"
#include "core/api/PreviewHandle.h"
#include "core/api/SessionRegistry.h"
#include "core/base/BusMessages.h"
#include "core/base/DebugLog.h"
#include "core/base/EventSink.h"
#include "core/base/MessageCodes.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/LogicMdl.h"
#include "core/media/DecodeChannelPool.h"

// Built on first use, which C++ makes thread-safe, and kept until the process exits, so the table
// outlasts the pump that reads it.
PumpSinks& pumpSinks()
{
    static PumpSinks sinks;
    return sinks;
}

void CAppThread::startLibraryParts()
{
    getConnector(0, 0);
    // Set before the pool and the preview handle are made, so the poster is in place by the time
    // they start. releaseConnectors() clears it before it lets a connector go.
    pelko::setBusPoster(&CAppThread::post);
    CDecodeChannelPool::instance()->init(CDecodeChannelPool::kMaxChannels);
    CPreviewHandle::instance();
}

void CAppThread::releaseConnectors()
{
    pelko::setBusPoster(nullptr);
    releaseConnector(0, 0);
    releaseConnector(0, 5);
}

CAppThread::CAppThread()
{
    startLibraryParts();
    CLogicMdl* logic = CSessionRegistry::instance()->logicModule();
    // The callback tests the user pointer for null and never uses the object behind it.
    logic->setAppCallback(&CAppThread::onModuleMessage, this);
    m_stop.store(false);
    setObjectName(QStringLiteral("event-pump"));
    m_threadEnd.watch(this);
    // Started last, since run() may read m_stop at once. The value 7 is QThread::InheritPriority,
    // so the pump takes the priority of the thread that creates it.
    start(static_cast<QThread::Priority>(kInheritPriority));
}

CAppThread::~CAppThread()
{
    // The thread has to be joined here: QThread must not be destroyed while running, and the
    // releases below would otherwise pull sinks and registry from under a dispatch.
    if (isRunning())
        stop();
    m_threadEnd.take();
    // The alarm handle's thread ends with the library, so nothing of it runs after UnInit.
    CAlarmHandle::destroyInstance();
    PumpSinks& sinks = pumpSinks();
    // An entry that no handle has filled is empty, and calling it does nothing.
    sinks.releasePreviewHandle();
    sinks.releasePlaybackHandle();
    CSessionRegistry::destroy();
    sinks.releaseClientContext();
    releaseConnectors();
}

// Does no work on the calling thread beyond queueing; the pump picks the message up in run().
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
    // While the library ends the router may be gone: a module still stopping posts into nothing.
    CLogicMdl* logic = registry->logicModule();
    if (!logic)
        return 0;
    // Remembered before it is routed, because the answer can reach the pump before route()
    // returns, and an answer without a known request is dropped.
    if (message->kind == kMessageRequest)
        registry->rememberRequest(message);
    logic->route(*message);
    return 0;
}

void CAppThread::stop()
{
    // The flag is set before the wake-up; the other way round the loop could wake, see no stop and
    // sleep again. Call this from another thread, as the pump cannot wait for its own end.
    m_stop.store(true);
    if (CSessionRegistry* registry = CSessionRegistry::existing())
        registry->wakeEventWaiter();
    wait();
    m_threadEnd.take();
}

void CAppThread::run()
{
    // The pointer may be held for the whole loop because the destructor joins this thread before
    // it destroys the registry.
    CSessionRegistry* registry = CSessionRegistry::instance();
    ModuleMessage message;
    // Sleeps until an event is queued or a stop is asked for; a burst is drained back to back.
    while (registry->waitEvent(&message, m_stop) == 0)
        dispatch(message);
}

namespace {

void call(const PumpSinks::NotifySink& sink, const ModuleMessage& message)
{
    sink(message);
}

// On a 64-bit platform the upper half is cut off; small values and -1 come through unchanged.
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
    using namespace pelko;
    ModuleMessage request;
    // Answers are matched by sequence number alone. When no request is found the answer is
    // dropped, since a sink needs both records.
    if (CSessionRegistry::instance()->takeRequest(response.sequence, &request) != 0)
        return;
    const PumpSinks& sinks = pumpSinks();
    const int type = response.type;
    const PumpSinks::ResponseSink* sink = nullptr;
    switch (type) {
    case kRequestCloseByWindow:
    case kRequestCloseByCamera:
    case kRequestCloseByDevice:
    case kRequestStartPlayerRecord:
    case kRequestStopPlayerRecord:
    case kRequestMonitorUnused:
    case kRequestCapture:
    case kRequestLogin:
    case kRequestParameterBlock:
    case kRequestStartTalk:
    case kRequestStopTalk:
        sink = &sinks.previewResponse;
        break;
    case kRequestRecordSearch:
    case kRequestPlaybackOpen:
    case kRequestPlaybackStop:
    case kRequestPlaybackPause:
    case kRequestPlaybackSeek:
    case kRequestPlaybackUnused:
        sink = &sinks.playbackResponse;
        break;
    case kRequestSetConfig:
    case kRequestEncodeBitRate:
    case kRequestBitRateAfterFrameRate:
        sink = &sinks.configureResponse;
        break;
    default:
        // Both ends of the range count. Types named in a case above never get here, so a named
        // case wins over the range.
        if (type >= kRequestConfigureFirst && type <= kRequestConfigureLast)
            sink = &sinks.configureResponse;
        break;
    }
    if (sink)
        (*sink)(request, response);
}

void dispatchNotify(ModuleMessage& message)
{
    using namespace pelko;
    const PumpSinks& sinks = pumpSinks();
    CSessionRegistry* registry = CSessionRegistry::instance();
    const int device = asInt(message.lDeviceID);
    switch (message.type) {
    case kNotifyDeviceLost:
    case kNotifyOpenVideoResult:
    case kNotifyAlarmLinkTicket:
    case kNotifyPreviewNoEffect:
    case kNotifyRecordFileDone:
    case kNotifyPreviewIgnored:
    case kNotifyRecordModule:
        call(sinks.previewNotify, message);
        break;
    case kNotifyDeviceAlarm:
        // Bypasses the sink table: the alarm handle has a thread of its own.
        CAlarmHandle::instance()->post(message);
        break;
    case kNotifyAlarmEvent: {
        const auto alarm = bus::unpack<bus::AlarmEvent>(message);
        registry->notifyApp(alarmEvent(alarm.alarmType), alarm.deviceId, alarm.channel, int(alarm.time),
                            asPointer(alarm.state));
        break;
    }
    case kNotifyPlaybackProgress:
        call(sinks.playbackNotify, message);
        break;
    case kNotifyDeviceRecordSaved:
        call(sinks.clientContextNotify, message);
        break;
    case kNotifyVolume:
        // The volume answer only finds its session; nothing shows it.
        registry->findLiveSession(device, bus::unpack<bus::LiveVolume>(message).channel);
        break;
    case kNotifyConfigRead:
    case kNotifyConfigSaved:
    case kNotifyEncodeValues:
    case kNotifyChannelNames:
    case kNotifyFishEye:
    case kNotifyEncodeBitRate:
        call(sinks.configureNotify, message);
        break;
    case kNotifyRebootResult:
    case kNotifyTimeSyncResult:
    case kNotifyDevControlUnsent:
        call(sinks.devControlNotify, message);
        break;
    case kNotifyPtzStarted: {
        const auto ptz = bus::unpack<bus::PtzStarted>(message);
        registry->notifyApp(kEventPtzStarted, ptz.deviceId, ptz.channel, ptz.value, asPointer(ptz.pointer));
        break;
    }
    case kNotifySoundSwitched: {
        const auto sound = bus::unpack<bus::SoundSwitched>(message);
        registry->notifyApp(kEventSoundSwitched, sound.deviceId, sound.channel, sound.value,
                            asPointer(sound.pointer));
        break;
    }
    case kNotifyColourChanged: {
        const auto colour = bus::unpack<bus::ColourChanged>(message);
        registry->notifyApp(kEventColourChanged, colour.deviceId, colour.channel, colour.value);
        break;
    }
    case kNotifyUpgradeProgress: {
        const auto upgrade = bus::unpack<bus::UpgradeProgress>(message);
        // The application hears of this device's end before the batch moves on. The state travels
        // as a number inside a pointer argument: state 1 arrives as address 1 and must not be
        // dereferenced.
        registry->notifyApp(kEventUpgradeProgress, upgrade.deviceId, upgrade.kind, upgrade.progress,
                            asPointer(upgrade.state), asPointer(upgrade.error), upgrade.handle);
        // A batch upgrade: the device ended (done or failed), so the next one starts.
        if (upgrade.kind == 2 && (upgrade.state == 0 || upgrade.state == 1))
            call(sinks.upgradeBatchStep, message);
        if (upgrade.deviceId == -1)
            qCDebug(lcPelkoApi) << "LOT_Notify_UpdateDeviceUpgradeProgress   lDeviceID = -1";
        break;
    }
    case kNotifyDeviceLoggedIn:
        call(sinks.configureDeviceLoggedIn, message);
        break;
    case kNotifyDeviceLogEntry: {
        // The record lies on this stack frame, so the pointer given to notifyApp() is good only
        // until this case ends.
        auto entry = bus::unpack<bus::DeviceLogEntry>(message);
        registry->notifyApp(kEventDeviceLogEntry, entry.deviceId, 0, entry.count, &entry.entry.value);
        break;
    }
    case kNotifyDeviceLogPage: {
        // The page state carries no record: the application gets the message's (empty) area.
        const auto page = bus::unpack<bus::DeviceLogPage>(message);
        registry->notifyApp(kEventDeviceLogPage, page.deviceId, page.previous, page.next, message.area());
        break;
    }
    case kNotifyRecordFound: {
        auto found = bus::unpack<bus::RecordFound>(message);
        // A negative result is a failure and carries no record: -1 on channel 3 is reported as
        // channel 3, value -1. From 0 up, the channel argument is 0 and the found record goes
        // along.
        if (found.result < 0)
            registry->notifyApp(kEventRecordFound, found.deviceId, found.channel, found.result);
        else
            registry->notifyApp(kEventRecordFound, found.deviceId, 0, found.value, &found.record.value);
        break;
    }
    default:
        break;
    }
}

} // namespace

// Messages of any other kind are ignored, and the result is 0 in every case.
int CAppThread::dispatch(const ModuleMessage& message)
{
    if (message.kind == kMessageResponse) {
        dispatchResponse(message);
    } else if (message.kind == kMessageNotify) {
        // Notifications are handled on a copy, because the log page case hands out the message's
        // own area as a writable pointer; the caller's message stays as it was.
        ModuleMessage copy = message;
        dispatchNotify(copy);
    }
    return 0;
}
