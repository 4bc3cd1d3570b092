/*
 * Carries messages between the application and the working modules. A message from the application
 * gets its route from its type and is posted to the router itself; HandleDirect then passes it to
 * a module, hands it to the application's callback or handles it here. The constructor builds and
 * wires the modules before it starts their threads, and the destructor stops those threads before
 * it deletes anything. The device calls at the end skip the bus and run in a module on the
 * caller's thread.
 */
#include "core/engine/LogicMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/DebugLog.h"
#include "core/base/MessageCodes.h"
#include "core/engine/ConfigureMdl.h"
#include "core/engine/DevControlMdl.h"
#include "core/engine/DeviceRuntime.h"
#include "core/engine/LoginDeviceMdl.h"
#include "core/engine/MonitorMdl.h"
#include "core/engine/PlayBackMdl.h"
#include "core/engine/RecordMdl.h"

#include <QMutexLocker>

namespace {
void trace(const char* step)
{
    qCDebug(lcPelkoEngine).noquote() << step << pelko::debugTime();
}

// Logs before the reset, so a teardown that hangs in a module's destructor leaves that module's
// step as the last line.
template <typename T> void safeDelete(std::unique_ptr<T>& module, const char* step)
{
    trace(step);
    module.reset();
}
} // namespace

CLogicMdl::CLogicMdl(std::shared_ptr<DeviceRuntime> devices) : CProcessBase(nullptr, true)
{
    setParentModule(this);
    // Set before any module is built: the login module starts workers in its own constructor, and
    // they use the device state.
    setDeviceRuntime(devices ? std::move(devices) : std::make_shared<DeviceRuntime>());
    m_monitorMdl = std::make_unique<CMonitorMdl>(this);
    m_logDevMdl = std::make_unique<CLoginDeviceMdl>(this);
    m_cfgMdl = std::make_unique<CConfigureMdl>(this);
    m_devCtrlMdl = std::make_unique<CDevControlMdl>(this);
    m_playbackMdl = std::make_unique<CPlayBackMdl>(this);
    m_recordMdl = std::make_unique<CRecordMdl>(this);
    m_alarmMdl = std::make_unique<AlarmModule>();
    // The lambda holds a bare pointer, so the recording module must outlive live view; the
    // destructor deletes it last.
    m_monitorMdl->setCutRecordingsQueue(
        [record = m_recordMdl.get()](const QByteArray& root) { record->finishCutRecordingsUnder(root); });
    setModuleName("router");
    m_monitorMdl->setModuleName("live-view");
    m_logDevMdl->setModuleName("login");
    m_cfgMdl->setModuleName("configure");
    m_devCtrlMdl->setModuleName("dev-control");
    m_playbackMdl->setModuleName("playback");
    m_recordMdl->setModuleName("recording");
    m_monitorMdl->StartThread(kInheritPriority);
    m_logDevMdl->StartThread(kInheritPriority);
    m_cfgMdl->StartThread(kInheritPriority);
    m_devCtrlMdl->StartThread(kInheritPriority);
    m_playbackMdl->StartThread(kInheritPriority);
    // The router starts last, when every module it may forward to exists and has been started.
    StartThread(kInheritPriority);
}

CLogicMdl::~CLogicMdl()
{
    trace("StopThread() before");
    // The router's own thread stops first, so it forwards nothing to modules that are being
    // stopped or deleted.
    StopThread(-1);
    StopAllThread();
    safeDelete(m_monitorMdl, "SAFE_DELETE(m_monitorMdl) before");
    safeDelete(m_logDevMdl, "SAFE_DELETE(m_logDevMdl) before");
    safeDelete(m_cfgMdl, "SAFE_DELETE(m_cfgMdl) before");
    safeDelete(m_devCtrlMdl, "SAFE_DELETE(m_devCtrlMdl) before");
    safeDelete(m_playbackMdl, "SAFE_DELETE(m_playbackMdl) before");
    safeDelete(m_alarmMdl, "SAFE_DELETE(m_alarmMdl) before");
    trace("SAFE_DELETE(m_alarmMdl) before");
    // The recording module's workers were stopped above; it is deleted too, so that a library
    // started and ended again does not leave one behind per run.
    m_recordMdl.reset();
}

void CLogicMdl::StopAllThread()
{
    trace("StopAllThread() before");
    trace("m_recordMdl->stopRecordThread() before");
    m_recordMdl->stopRecordThread();
    trace("m_monitorMdl->StopThread() before");
    m_monitorMdl->StopThread(-1);
    trace(" m_logDevMdl->StopThread before");
    m_logDevMdl->StopThread(-1);
    trace("m_cfgMdl->StopThread() before");
    m_cfgMdl->StopThread(-1);
    trace("m_devCtrlMdl->StopThread() before");
    m_devCtrlMdl->StopThread(-1);
    trace("  m_playbackMdl->StopThread() before");
    m_playbackMdl->StopThread(-1);
    trace("  m_playbackMdl->StopThread() after");
}

// The first range that contains the type wins. Type 300 lies in 252-349 and goes to configuration;
// 200 falls between live view and login and stays with the router.
int CLogicMdl::routeFor(int type)
{
    static constexpr struct
    {
        pelko::TypeRange types;
        Route route;
    } kRoutes[] = {
        {pelko::kMonitorTypes, kRouteMonitor},     {pelko::kLoginTypes, kRouteLogin},
        {pelko::kConfigureTypes, kRouteConfigure}, {pelko::kDevControlTypes, kRouteDevControl},
        {pelko::kPlaybackTypes, kRoutePlayback},
    };
    for (const auto& entry : kRoutes) {
        if (entry.types.contains(type))
            return entry.route;
    }
    return kRouteRouter;
}

void CLogicMdl::route(const ModuleMessage& message)
{
    BusMessage bus;
    bus.msg = message;
    bus.replyRoute = kRouteApp;
    bus.route = routeFor(message.type);
    post(bus);
}

// Takes the lock that is held while the callback runs: once this returns, the old callback is
// finished and not called again. A callback that calls this itself would deadlock, as the mutex is
// not recursive.
void CLogicMdl::setAppCallback(AppCallback callback, void* user)
{
    QMutexLocker lock(&m_callbackMutex);
    m_appCallback = callback;
    m_appUser = user;
}

// The application's route also gives null, so HandleDirect must test for it separately. The
// recording module has no route here.
CProcessBase* CLogicMdl::moduleForRoute(int route) const
{
    switch (route) {
    case kRouteMonitor:
        return m_monitorMdl.get();
    case kRouteDevControl:
        return m_devCtrlMdl.get();
    case kRoutePlayback:
        return m_playbackMdl.get();
    case kRouteConfigure:
        return m_cfgMdl.get();
    case kRouteLogin:
        return m_logDevMdl.get();
    default:
        return nullptr;
    }
}

int CLogicMdl::HandleDirect(BusMessage& message)
{
    if (CProcessBase* module = moduleForRoute(message.route)) {
        module->post(message);
        return 0;
    }
    // Without a callback set, the message is dropped and still counts as handled.
    if (message.route == kRouteApp) {
        QMutexLocker lock(&m_callbackMutex);
        if (m_appCallback)
            m_appCallback(message, m_appUser);
        return 0;
    }
    switch (message.msg.kind) {
    case kMessageRequest:
        return HandleRequest(message);
    // An answer is matched to its request by sequence number; one with no pending request is
    // ignored.
    case kMessageResponse: {
        BusMessage request;
        if (takePending(message.msg.sequence, &request) == 0)
            HandleResponse(message, request);
        return 0;
    }
    case kMessageNotify:
        return HandleNotify(message);
    default:
        return 0;
    }
}

int CLogicMdl::HandleNotify(BusMessage& message)
{
    switch (message.msg.type) {
    case pelko::kNotifyDeviceOffline: {
        // A device went offline: live view closes its windows, device control stops its talk,
        // playback ends its sessions.
        const int deviceId = pelko::bus::unpack<pelko::bus::DeviceOffline>(message.msg).deviceId;
        // Replies to these three messages come back to the router, not to the application, which
        // did not ask for them.
        BusMessage monitor = pelko::bus::packBus(pelko::bus::MonitorDeviceOffline{deviceId});
        monitor.replyRoute = kRouteRouter;
        monitor.route = kRouteMonitor;
        m_monitorMdl->post(monitor);
        BusMessage devControl = pelko::bus::packBus(pelko::bus::DevControlDeviceOffline{deviceId});
        devControl.replyRoute = kRouteRouter;
        devControl.route = kRouteDevControl;
        m_devCtrlMdl->post(devControl);
        // Its playbacks and downloads end: their handles went with the device's login.
        BusMessage playback = pelko::bus::packBus(pelko::bus::PlaybackDeviceOffline{deviceId});
        playback.replyRoute = kRouteRouter;
        playback.route = kRoutePlayback;
        m_playbackMdl->post(playback);
        break;
    }
    // The login module looks the device up by vendor and handle together, and ignores a handle
    // that belongs to no device.
    case pelko::kNotifyConnectorDisconnect:
        m_logDevMdl->onDeviceDisconnected(
            pelko::kVendorJcsdk,
            pelko::bus::unpack<pelko::bus::ConnectorDisconnect>(message.msg).loginHandle);
        break;
    default:
        break;
    }
    return 0;
}

void CLogicMdl::queueDeviceLogin(int deviceId)
{
    m_logDevMdl->queueLogin(deviceId);
}

// Unlike queueDeviceLogin, this keeps the wait left by earlier failures: a device with 5 seconds
// still to wait is not tried before they pass, unless a ping finds it back.
void CLogicMdl::queueDeviceRelogin(int deviceId)
{
    m_logDevMdl->queueRelogin(deviceId);
}

// Logs out on the caller's thread and may block there until a login under way for the device has
// finished.
void CLogicMdl::reconnectDevice(int deviceId)
{
    m_logDevMdl->reconnect(deviceId);
}

void CLogicMdl::setAutoModifyDeviceIp(bool enable)
{
    m_logDevMdl->setAutoModifyDeviceIp(enable);
}

// Devices that answer a ping join the login queue, silent ones the retry queue.
void CLogicMdl::StartCheckAllDevLinkStatus()
{
    m_logDevMdl->StartCheckAllDevLinkStatus();
}

bool CLogicMdl::isRecording(int deviceId, int channel)
{
    return m_monitorMdl->isRecording(deviceId, channel);
}
