#include "core/engine/LoginDeviceMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/EventSink.h"
#include "core/base/LibraryParts.h"
#include "core/base/MessageCodes.h"
#include "core/base/Reachability.h"
#include "core/base/SettingsFile.h"
#include "core/base/WriteLogThread.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/UserSettings.h"

#include <QDate>
#include <QDateTime>
#include <QHostAddress>
#include <QMutexLocker>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QSettings>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The vendors whose connectors report disconnects and alarms to this module, in the order they
// are registered. Vendor 2 reports neither.
constexpr int kCallbackVendors[] = {0, 3, 1};

// SDK callbacks come on the SDKs' own threads and may already be on their way when the module
// unregisters; they reach a module only while it is in this set, and the destructor leaves the
// set under the same lock, so no callback runs into a module that is going.
QMutex& liveMutex()
{
    static QMutex mutex;
    return mutex;
}

std::set<const CLoginDeviceMdl*>& liveModules()
{
    static std::set<const CLoginDeviceMdl*> modules;
    return modules;
}

void trace(const char* step)
{
    qCDebug(lcPelkoEngine).noquote() << step << pelko::debugTime();
}

int32_t wordAt(const uint8_t* data, size_t offset)
{
    int32_t value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// The first interface that is up, in the system's order; only that one is looked at.
bool systemHostInterface(CLoginDeviceMdl::HostInterface* out)
{
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        out->mac = iface.hardwareAddress().left(31).toLatin1();
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (!entry.ip().isNull() && entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                out->address = entry.ip().toString().toLatin1();
                out->netmask = entry.netmask().toString().toLatin1();
                return true;
            }
        }
        return false;
    }
    return false;
}

bool hostInterface(CLoginDeviceMdl::HostInterface* out)
{
    const CLoginDeviceMdl::HostInterfaceSource source =
        pelko::librarySeam(&pelko::LibraryParts::hostInterfaceSource);
    return source ? source(out) : systemHostInterface(out);
}

int lanRecordsWithAddress(DeviceRuntime* context, const QByteArray& address)
{
    Pelko_LanDeviceInfo probe;
    std::memset(&probe, 0, sizeof probe);
    pelko::copyToField(probe.Address, address);
    return context->countLanDevicesWithAddress(probe);
}

} // namespace

class CLoginDeviceMdl::LoginGuard
{
public:
    LoginGuard(CLoginDeviceMdl* module, int deviceId) : m_module(module), m_deviceId(deviceId)
    {
        m_module->beginLogin(m_deviceId);
    }
    ~LoginGuard() { m_module->endLogin(m_deviceId); }
    LoginGuard(const LoginGuard&) = delete;
    LoginGuard& operator=(const LoginGuard&) = delete;

private:
    CLoginDeviceMdl* m_module;
    int m_deviceId;
};

// ---- Lifetime ---------------------------------------------------------------------------------------

CLoginDeviceMdl::CLoginDeviceMdl(CProcessBase* parentModule) : CProcessBase(parentModule)
{
    {
        QMutexLocker lock(&liveMutex());
        liveModules().insert(this);
    }
    for (int vendor : kCallbackVendors) {
        if (ISocketInterFace* connector = getConnector(0, vendor)) {
            connector->RegisterAllCallback(1, reinterpret_cast<ConnectorCallback>(&onSdkDisconnect),
                                           m_routes.user(vendor));
            connector->RegisterAllCallback(0, reinterpret_cast<ConnectorCallback>(&onSdkAlarm),
                                           m_routes.user(vendor));
        }
    }
    m_reloginStop = false;
    m_reloginWorker.init(&reloginWorker, this);
    m_reloginWorker.start();
    m_pingStop = false;
    m_pingWorker.init(&pingWorker, this);
    m_pingWorker.start();
    m_alarmStop = false;
    m_alarmWorker.init(&alarmWorker, this);
    m_alarmWorker.start();
    m_linkStop = false;
    m_linkWorker.init(&linkWorker, this);
    m_linkWorker.start();
    m_autoModifyIp = false;
    // Sockets need no process-wide start-up on Linux (the WinSock start of other builds).
    m_checkAllStop = true;
    m_checkAllWorker.init(&checkAllWorker, this);
}

CLoginDeviceMdl::~CLoginDeviceMdl()
{
    // The router stops the module thread before it deletes a module; a module deleted on its own
    // stops it here, so that no handler runs while the members go.
    StopThread(-1);
    if (isRunning())
        wait();

    trace("RegisterAllCallback before");
    for (int vendor : kCallbackVendors) {
        if (ISocketInterFace* connector = getConnector(0, vendor)) {
            connector->RegisterAllCallback(1, nullptr, nullptr);
            connector->RegisterAllCallback(0, nullptr, nullptr);
        }
    }
    {
        QMutexLocker lock(&liveMutex());
        liveModules().erase(this);
    }
    trace("StopReloginThread() before");
    m_reloginStop = true;
    wakeAll();
    m_reloginWorker.wait(-1);
    // The pings that watch for returning devices go with the logins they bring forward.
    m_pingStop = true;
    wakeAll();
    m_pingWorker.wait(-1);
    trace("StopAlarmThread() before");
    m_alarmStop = true;
    wakeAll();
    m_alarmWorker.wait(-1);
    trace("StopAlarmLinkThread() before");
    m_linkStop = true;
    wakeAll();
    m_linkWorker.wait(-1);
    trace("StopCheckAllDevLinkStatus() before");
    m_checkAllStop = true;
    wakeAll();
    m_checkAllWorker.wait(-1);
    // Nothing to clean up for sockets on Linux; the lines mark where other builds end WinSock.
    trace("WSACleanup() before");
    trace("WSACleanup() after");
}

bool CLoginDeviceMdl::pause(const std::atomic<bool>& stopFlag, int ms)
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    m_pauseWake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopFlag.load(); });
    return !stopFlag.load();
}

bool CLoginDeviceMdl::waitForWork(const std::atomic<bool>& stopFlag, const std::function<bool()>& hasWork)
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    m_pauseWake.wait(lock, [&] { return stopFlag.load() || hasWork(); });
    return !stopFlag.load();
}

bool CLoginDeviceMdl::waitUntilDue(const std::atomic<bool>& stopFlag,
                                   const std::function<int64_t(int64_t now)>& msUntilDueLocked,
                                   std::atomic<uint64_t>& idleLooks)
{
    int64_t left = 0;
    const auto dueOrStop = [&] {
        if (stopFlag)
            return true;
        const int64_t now = retryClockMs();
        QMutexLocker lock(&m_queueMutex);
        left = msUntilDueLocked(now);
        return left == 0;
    };
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    while (!dueOrStop()) {
        ++idleLooks;
        if (left < 0) {
            m_pauseWake.wait(lock); // nothing queued: queueing wakes the worker
            continue;
        }
        // A clock of a test's moves on its own: it is looked at again every few milliseconds.
        const bool ownClock = bool(pelko::librarySeam(&pelko::LibraryParts::reloginClock));
        m_pauseWake.wait_for(lock, std::chrono::milliseconds(ownClock ? std::min<int64_t>(left, 5) : left));
    }
    return !stopFlag;
}

bool CLoginDeviceMdl::waitForRelogin()
{
    return waitUntilDue(
        m_reloginStop,
        [this](int64_t now) {
            std::list<int>::iterator due;
            return msUntilWorkLocked(now, &due);
        },
        m_reloginIdleLooks);
}

void CLoginDeviceMdl::wakeAll()
{
    {
        // Taken so that a worker between its flag test and its wait does not miss the wake.
        std::lock_guard<std::mutex> lock(m_pauseMutex);
    }
    m_pauseWake.notify_all();
}

// ---- Queues ---------------------------------------------------------------------------------------

void CLoginDeviceMdl::queueLogin(int deviceId)
{
    if (deviceId <= 0)
        return;
    {
        QMutexLocker lock(&m_queueMutex);
        m_loginQueue.remove(deviceId);
        m_retryQueue.remove(deviceId);
        m_loginQueue.push_back(deviceId);
        m_retryWaits.erase(deviceId); // asked for now: the retries start over
    }
    wakeAll();
}

void CLoginDeviceMdl::queueRelogin(int deviceId)
{
    if (deviceId <= 0)
        return;
    {
        QMutexLocker lock(&m_queueMutex);
        m_loginQueue.remove(deviceId);
        m_retryQueue.remove(deviceId);
        m_retryQueue.push_back(deviceId);
    }
    wakeAll();
}

void CLoginDeviceMdl::retryUnlessQueued(int deviceId)
{
    const int64_t now = retryClockMs();
    {
        QMutexLocker lock(&m_queueMutex);
        backOffLocked(deviceId, now);
        const auto queued = [deviceId](const std::list<int>& queue) {
            return std::find(queue.begin(), queue.end(), deviceId) != queue.end();
        };
        if (!queued(m_loginQueue) && !queued(m_retryQueue))
            m_retryQueue.push_back(deviceId);
    }
    // Also when it was queued already: its new wait may make it watched for its return again,
    // and the ping worker may sleep with nothing watched.
    wakeAll();
}

void CLoginDeviceMdl::backOffLocked(int deviceId, int64_t now)
{
    RetryWait& wait = m_retryWaits[deviceId];
    if (wait.delayMs <= 0)
        wait.sinceMs = now;
    wait.delayMs = wait.delayMs <= 0 ? kRetryFirstMs : std::min(wait.delayMs * 2, kRetryMaxMs);
    wait.dueMs = now + wait.delayMs;
}

bool CLoginDeviceMdl::watchedLocked(int deviceId, int64_t now) const
{
    const auto wait = m_retryWaits.find(deviceId);
    return wait != m_retryWaits.end() && wait->second.dueMs > now &&
           now - wait->second.sinceMs < kReturnWatchMs;
}

int64_t CLoginDeviceMdl::msUntilPingLocked(int64_t now) const
{
    for (int id : m_retryQueue) {
        if (watchedLocked(id, now))
            return std::max<int64_t>(m_nextPingMs - now, 0);
    }
    return -1;
}

void CLoginDeviceMdl::pingWaiting()
{
    DeviceRuntime* context = deviceRuntime();
    std::vector<int> watched;
    {
        const int64_t now = retryClockMs();
        QMutexLocker lock(&m_queueMutex);
        if (now < m_nextPingMs)
            return;
        m_nextPingMs = now + kReturnPingMs;
        for (int id : m_retryQueue) {
            if (watchedLocked(id, now))
                watched.push_back(id);
        }
    }
    for (int id : watched) {
        Pelko_DeviceInfo device;
        if (m_pingStop || !context || !context->copyDevice(id, &device))
            continue;
        // Reached through the cloud: nothing to ping.
        const QByteArray address = pelko::fieldBytes(device.Address);
        if (address.isEmpty())
            continue;
        const bool answers = pelko::pingHost(address.constData(), kReturnPingTimeoutMs);
        const int64_t now = retryClockMs();
        QMutexLocker lock(&m_queueMutex);
        const auto wait = m_retryWaits.find(id);
        if (wait == m_retryWaits.end())
            continue;
        if (answers && wait->second.silent)
            wait->second.dueMs = std::min(wait->second.dueMs, now);
        wait->second.silent = !answers;
    }
    ++m_pingRounds;
    // A device back after a silence is due now: the relogin worker looks at once.
    wakeAll();
}

uint64_t CLoginDeviceMdl::reloginIdleLooks() const
{
    return m_reloginIdleLooks.load();
}

uint64_t CLoginDeviceMdl::returnPingRounds() const
{
    return m_pingRounds.load();
}

uint64_t CLoginDeviceMdl::returnPingIdleLooks() const
{
    return m_pingIdleLooks.load();
}

int CLoginDeviceMdl::retryDelayMs(int deviceId) const
{
    QMutexLocker lock(&m_queueMutex);
    const auto it = m_retryWaits.find(deviceId);
    return it == m_retryWaits.end() ? 0 : it->second.delayMs;
}

void CLoginDeviceMdl::removeFromQueues(int deviceId)
{
    QMutexLocker lock(&m_queueMutex);
    m_loginQueue.remove(deviceId);
    m_retryQueue.remove(deviceId);
    m_retryWaits.erase(deviceId);
}

bool CLoginDeviceMdl::queuesEmpty() const
{
    QMutexLocker lock(&m_queueMutex);
    return m_loginQueue.empty() && m_retryQueue.empty();
}

int64_t CLoginDeviceMdl::msUntilWorkLocked(int64_t now, std::list<int>::iterator* due)
{
    if (!m_loginQueue.empty()) {
        *due = m_loginQueue.begin();
        return 0;
    }
    int64_t soonest = -1;
    for (auto it = m_retryQueue.begin(); it != m_retryQueue.end(); ++it) {
        const auto wait = m_retryWaits.find(*it);
        const int64_t left = wait == m_retryWaits.end() ? 0 : std::max<int64_t>(wait->second.dueMs - now, 0);
        if (left == 0) {
            *due = it;
            return 0;
        }
        if (soonest < 0 || left < soonest)
            soonest = left;
    }
    return soonest;
}

int CLoginDeviceMdl::takeNext(int64_t* waitMs)
{
    const int64_t now = retryClockMs();
    QMutexLocker lock(&m_queueMutex);
    std::list<int>::iterator due;
    const int64_t left = msUntilWorkLocked(now, &due);
    if (waitMs)
        *waitMs = left;
    if (left != 0)
        return 0;
    const int id = *due;
    (m_loginQueue.empty() ? m_retryQueue : m_loginQueue).erase(due);
    return id;
}

int64_t CLoginDeviceMdl::retryClockMs()
{
    const std::function<int64_t()> clock = pelko::librarySeam(&pelko::LibraryParts::reloginClock);
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CLoginDeviceMdl::setRetryClock(std::function<int64_t()> clock)
{
    pelko::setLibrarySeam(&pelko::LibraryParts::reloginClock, std::move(clock));
}

std::vector<int> CLoginDeviceMdl::loginQueue() const
{
    QMutexLocker lock(&m_queueMutex);
    return {m_loginQueue.begin(), m_loginQueue.end()};
}

std::vector<int> CLoginDeviceMdl::retryQueue() const
{
    QMutexLocker lock(&m_queueMutex);
    return {m_retryQueue.begin(), m_retryQueue.end()};
}

void CLoginDeviceMdl::reconnect(int deviceId)
{
    logout(deviceId, 0);
    queueLogin(deviceId);
}

// ---- Messages -------------------------------------------------------------------------------------

void CLoginDeviceMdl::notifyApp(const ModuleMessage& notice, int replyRoute)
{
    BusMessage message;
    message.msg = notice;
    message.replyRoute = replyRoute;
    message.route = kRouteApp;
    sendMessage(&message);
}

void CLoginDeviceMdl::notifyLost(int deviceId, int32_t loginHandle)
{
    pelko::bus::DeviceLost lost;
    lost.deviceId = deviceId;
    lost.loginHandle = loginHandle;
    notifyApp(pelko::bus::pack(lost));
}

int CLoginDeviceMdl::HandleRequest(BusMessage& message)
{
    const int deviceId = int(message.msg.lDeviceID);
    switch (message.msg.type) {
    case pelko::kRequestLogin: {
        bool changed = false;
        const int result = login(deviceId, &changed);
        if (changed)
            notifyApp(pelko::bus::pack(pelko::bus::DeviceRecordSaved{deviceId}));
        if (result == PELKO_CLIENT_ERROR_UNKNOWN || result == PELKO_CLIENT_SUCCESS) {
            BusMessage reply;
            makeReply(message, &reply, result);
            sendMessage(&reply);
            notifyLost(deviceId, 0);
            return 0;
        }
        return result;
    }
    case pelko::kRequestPurgeDevice: {
        DeviceRuntime* context = deviceRuntime();
        if (!context)
            return pelko::kResultFailed;
        QMutexLocker lock(&m_queueMutex);
        Pelko_DeviceInfo device;
        // A device that is not there has nothing to purge.
        if (!context->copyDevice(deviceId, &device))
            return pelko::kResultFailed;
        const int state = context->getDeviceLoginState(deviceId);
        if (state == pelko::kLoginStateLoggedOut || state == pelko::kLoginStateDisconnected) {
            context->purgeDevice(deviceId);
            return 0;
        }
        return pelko::kResultFailed;
    }
    default:
        return pelko::kResultNoCase;
    }
}

int CLoginDeviceMdl::HandleNotify(BusMessage& message)
{
    const int deviceId = int(message.msg.lDeviceID);
    switch (message.msg.type) {
    case pelko::kNotifyLogoutForRemoval: {
        const int handle = pelko::bus::unpack<pelko::bus::LogoutForRemoval>(message.msg).loginHandle;
        if (handle != 0) {
            // The application's answer to a lost connection: log that login out. A removal that
            // waits meanwhile is not this logout's; it goes on waiting for its own.
            logout(deviceId, handle);
            break;
        }
        const int result = message.msg.result != 0 ? message.msg.result : logout(deviceId, 0);
        if (DeviceRuntime* devices = deviceRuntime())
            devices->answerRemoval(deviceId, result);
        break;
    }
    case pelko::kNotifyDisconnectForRemoval: {
        const auto disconnect = pelko::bus::unpack<pelko::bus::DisconnectForRemoval>(message.msg);
        ISocketInterFace* connector = getConnector(0, disconnect.vendor);
        if (connector && disconnect.loginHandle != 0)
            connector->DisconnectDevice(disconnect.loginHandle);
        if (DeviceRuntime* devices = deviceRuntime())
            devices->answerRemoval(disconnect.deviceId, 0);
        break;
    }
    default:
        break;
    }
    return 0;
}

int CLoginDeviceMdl::HandleResponse(BusMessage& reply, BusMessage&)
{
    BusMessage held;
    if (takeHeld(reply.msg.context, &held) != 0)
        return pelko::kResultFailed;
    if (held.msg.type != pelko::kRequestCloseByDevice)
        return pelko::kResultFailed;
    const int deviceId = int(held.msg.lDeviceID);
    logout(deviceId, 0);
    pelko::bus::DeviceLost lost;
    lost.loginAnswered = deviceId;
    notifyApp(pelko::bus::pack(lost));
    return 0;
}

// ---- Login and logout -----------------------------------------------------------------------------

void CLoginDeviceMdl::beginLogin(int deviceId)
{
    std::unique_lock<std::mutex> lock(m_loginGuardMutex);
    m_loginGuardDone.wait(lock, [&] { return m_loggingIn.count(deviceId) == 0; });
    m_loggingIn.insert(deviceId);
}

void CLoginDeviceMdl::endLogin(int deviceId)
{
    {
        std::lock_guard<std::mutex> lock(m_loginGuardMutex);
        m_loggingIn.erase(deviceId);
    }
    m_loginGuardDone.notify_all();
}

int CLoginDeviceMdl::login(int deviceId, bool* changed)
{
    if (changed)
        *changed = false;
    DeviceRuntime* context = deviceRuntime();
    if (!context)
        return pelko::kResultFailed;
    CDeviceInfoManager* store = CDeviceInfoManager::instance();
    // The attempt works on copies and writes back through the store, so it keeps no pointer to
    // the cached record and needs no reference on it.
    Pelko_DeviceInfo device;
    if (!store->copyDevice(deviceId, &device))
        return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return PELKO_CLIENT_ERROR_UNKNOWN;

    // The relogin worker and request 202 may both want this device: the second waits, then
    // finds it online.
    LoginGuard guard(this, deviceId);
    if (context->getDeviceLoginState(deviceId) == pelko::kLoginStateOnline)
        return PELKO_CLIENT_SUCCESS;
    if (!store->copyDevice(deviceId, &device))
        return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
    Pelko_DeviceInfo working = device;
    context->setDeviceLoginState(deviceId, pelko::kLoginStateLoggingIn);
    qCDebug(lcPelkoEngine).noquote() << "pSocket->ConnectDevice() before" << pelko::fieldText(device.Address)
                                     << pelko::debugTime();
    const int32_t handle = connector->ConnectDevice(working, &working);
    qCDebug(lcPelkoEngine).noquote() << "pSocket->ConnectDevice() after" << pelko::fieldText(device.Address)
                                     << pelko::debugTime();

    int result;
    int loginResult;
    if (handle > 0) {
        // Only what the login reports goes back, under the store's lock: an edit made while the
        // device logged in stays, and a device removed meanwhile, or whose removal has begun, is
        // not brought back.
        const bool cloudIdSet = pelko::fieldBytes(working.CloudID) != pelko::fieldBytes(device.CloudID);
        bool countsChanged = false;
        int32_t previousHandle = 0;
        const bool stored = store->recordLogin(deviceId, [&](Pelko_DeviceInfo& fields) {
            previousHandle = fields.LoginHandle;
            countsChanged = fields.AnalogChan != working.AnalogChan ||
                            fields.DigitalChan != working.DigitalChan ||
                            fields.AlarmChan != working.AlarmChan;
            fields.LoginResult = working.LoginResult;
            fields.AnalogChan = working.AnalogChan;
            fields.DigitalChan = working.DigitalChan;
            fields.AlarmInputChan = working.AlarmInputChan;
            fields.AlarmChan = working.AlarmChan;
            fields.DeviceType = working.DeviceType;
            if (cloudIdSet)
                std::memcpy(fields.CloudID, working.CloudID, sizeof fields.CloudID);
            fields.LoginHandle = handle;
            return countsChanged;
        });
        if (!stored) {
            // Removed, or being removed, while it logged in: the new login must not outlive the
            // device. A removal that is waiting for its logout logs out the handle stored before.
            connector->DisconnectDevice(handle);
            return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
        }
        // A lost login that nobody has logged out yet ends now, so that no handle is left behind.
        if (previousHandle > 0 && previousHandle != handle)
            connector->DisconnectDevice(previousHandle);
        // Alarms are asked for before the device shows online: an alarm it raises once it is
        // seen online is never lost. Its handle is stored, so its alarms find it already.
        connector->SubscribeAlarm(handle, 1);
        context->setDeviceLoginState(deviceId, pelko::kLoginStateOnline);
        if (!store->copyDevice(deviceId, &device)) {
            // Removed just after the write: the removal saw no login handle, so it is ended here.
            connector->DisconnectDevice(handle);
            context->setDeviceLoginState(deviceId, pelko::kLoginStateLoggedOut);
            return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
        }
        if (changed)
            *changed = countsChanged;
        loginResult = working.LoginResult;
        result = kLoginDone;
    } else {
        const bool stored = store->updateLoginFields(deviceId, [&](Pelko_DeviceInfo& fields) {
            fields.LoginResult = working.LoginResult;
            return false;
        });
        if (!stored)
            return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
        loginResult = working.LoginResult;
        result = loginResult;
    }
    pelko::raiseEvent(pelko::kEventDeviceLogin, deviceId, 0, loginResult);
    return result;
}

int CLoginDeviceMdl::logout(int deviceId, int sdkHandle)
{
    DeviceRuntime* context = deviceRuntime();
    if (!context)
        return pelko::kResultFailed;
    // A login under way finishes first; the logout then sees its handle, so a removal or a
    // reconnect never leaves that login's session open behind it.
    LoginGuard guard(this, deviceId);
    Pelko_DeviceInfo device;
    if (!context->copyDevice(deviceId, &device))
        return pelko::kResultFailed;
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return pelko::kResultFailed;
    if (context->getDeviceLoginState(deviceId) == pelko::kLoginStateLoggedOut)
        return 0;
    CDeviceInfoManager* store = CDeviceInfoManager::instance();

    if (sdkHandle != 0) {
        if (!connector->DisconnectDevice(sdkHandle))
            return pelko::kResultFailed;
        // A login made since the connection was lost keeps its own handle and state.
        bool current = false;
        store->updateLoginFields(deviceId, [&](Pelko_DeviceInfo& fields) {
            current = fields.LoginHandle == sdkHandle;
            if (current)
                fields.LoginHandle = 0;
            return false;
        });
        if (current) {
            context->setDeviceLoginState(deviceId, pelko::kLoginStateDisconnected);
            context->setDeviceStreamEntries(deviceId, 0, 0);
            queueLogin(deviceId);
        }
    } else {
        // No login to end: the last attempt failed, or a removal refused its write-back and the
        // attempt ended its own session.
        if (device.LoginHandle <= 0)
            return 0;
        if (!connector->DisconnectDevice(device.LoginHandle))
            return pelko::kResultFailed;
        store->updateLoginFields(deviceId, [&](Pelko_DeviceInfo& fields) {
            if (fields.LoginHandle == device.LoginHandle)
                fields.LoginHandle = 0;
            return false;
        });
        context->setDeviceLoginState(deviceId, pelko::kLoginStateLoggedOut);
        notifyLost(deviceId, 0);
    }
    notifyApp(pelko::bus::pack(pelko::bus::DeviceLoggedIn{deviceId}), kRouteConfigure);
    return 1;
}

void CLoginDeviceMdl::onDeviceDisconnected(int vendor, int loginHandle)
{
    const int deviceId = deviceOfLogin(vendor, loginHandle);
    if (deviceId == 0)
        return;
    if (DeviceRuntime* context = deviceRuntime())
        context->setDeviceLoginState(deviceId, pelko::kLoginStateDisconnected);
    notifyLost(deviceId, loginHandle);
}

// ---- SDK callbacks ----------------------------------------------------------------------------------

const VendorRoute<CLoginDeviceMdl>* CLoginDeviceMdl::liveRoute(const void* user)
{
    for (const CLoginDeviceMdl* module : liveModules()) {
        if (const VendorRoute<CLoginDeviceMdl>* route = module->m_routes.find(user))
            return route;
    }
    return nullptr;
}

void CLoginDeviceMdl::onSdkDisconnect(int32_t, int32_t loginHandle, void* user)
{
    QMutexLocker lock(&liveMutex());
    if (const VendorRoute<CLoginDeviceMdl>* route = liveRoute(user))
        route->module->onDeviceDisconnected(route->vendor, loginHandle);
}

void CLoginDeviceMdl::onSdkAlarm(int32_t loginHandle, int32_t alarmKind, const char* data, int32_t length,
                                 void* user)
{
    QMutexLocker lock(&liveMutex());
    if (const VendorRoute<CLoginDeviceMdl>* route = liveRoute(user))
        route->module->queueAlarm(route->vendor, loginHandle, alarmKind, data, length);
}

void CLoginDeviceMdl::queueAlarm(int vendor, int32_t loginHandle, int32_t alarmKind, const char* data,
                                 int32_t length)
{
    AlarmRecord record;
    std::memset(&record, 0, sizeof record);
    record.loginHandle = loginHandle;
    record.alarmKind = alarmKind;
    const int32_t copied = data ? std::clamp<int32_t>(length, 0, int32_t(sizeof record.data)) : 0;
    if (copied > 0)
        std::memcpy(record.data, data, size_t(copied));
    record.length = copied;
    record.deviceId = deviceOfLogin(vendor, loginHandle);
    if (record.deviceId == 0)
        return; // an alarm of no managed device
    {
        QMutexLocker lock(&m_alarmMutex);
        if (m_alarmQueue.size() < kAlarmQueueCapacity) {
            m_alarmQueue.push_back(record);
        } else {
            ++m_alarmsDropped;
            if (m_alarmsFullReported)
                return;
            m_alarmsFullReported = true;
            lock.unlock();
            CWriteLogThread::instance()->append(
                QStringLiteral("login module alarm queue full (%1 alarms): alarm of device %2 dropped")
                    .arg(kAlarmQueueCapacity)
                    .arg(record.deviceId));
            return;
        }
    }
    wakeAll();
}

size_t CLoginDeviceMdl::alarmsDropped() const
{
    QMutexLocker lock(&m_alarmMutex);
    return m_alarmsDropped;
}

bool CLoginDeviceMdl::alarmsWaiting() const
{
    QMutexLocker lock(&m_alarmMutex);
    return !m_alarmQueue.empty();
}

void CLoginDeviceMdl::sendAlarm(const AlarmRecord& record)
{
    const QDate date(wordAt(record.data, 12), wordAt(record.data, 16), wordAt(record.data, 20));
    const QTime time(wordAt(record.data, 28), wordAt(record.data, 32), wordAt(record.data, 36));
    // The device's local date and time; a record without a valid one gives time 0.
    const int64_t when =
        date.isValid() && time.isValid() ? QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch() : 0;
    pelko::bus::DeviceAlarm alarm;
    alarm.deviceId = record.deviceId;
    alarm.channel = wordAt(record.data, 0);
    alarm.alarmType = record.alarmKind;
    alarm.state = wordAt(record.data, 8);
    alarm.time = when;
    notifyApp(pelko::bus::pack(alarm));
}

// ---- Workers ----------------------------------------------------------------------------------------

void CLoginDeviceMdl::checkAllWorker(void* self)
{
    static_cast<CLoginDeviceMdl*>(self)->runCheckAll();
}

void CLoginDeviceMdl::reloginWorker(void* self)
{
    static_cast<CLoginDeviceMdl*>(self)->runRelogin();
}

void CLoginDeviceMdl::pingWorker(void* self)
{
    auto* module = static_cast<CLoginDeviceMdl*>(self);
    // Sleeps while no device is watched for its return, or until its next round is due.
    while (module->waitUntilDue(
        module->m_pingStop, [module](int64_t now) { return module->msUntilPingLocked(now); },
        module->m_pingIdleLooks))
        module->pingWaiting();
}

void CLoginDeviceMdl::alarmWorker(void* self)
{
    static_cast<CLoginDeviceMdl*>(self)->runAlarms();
}

void CLoginDeviceMdl::linkWorker(void* self)
{
    // The alarm-link worker has nothing to do; it sleeps until teardown wakes it.
    auto* module = static_cast<CLoginDeviceMdl*>(self);
    module->waitForWork(module->m_linkStop, [] { return false; });
}

void CLoginDeviceMdl::StartCheckAllDevLinkStatus()
{
    m_checkAllStop = false;
    m_checkAllWorker.start();
}

void CLoginDeviceMdl::runCheckAll()
{
    DeviceRuntime* context = deviceRuntime();
    if (!context)
        return;
    // The devices as they are when the pass starts, in id order.
    const std::vector<Pelko_DeviceInfo> devices = context->devices();
    for (const Pelko_DeviceInfo& device : devices) {
        if (m_checkAllStop)
            break;
        const QByteArray address = pelko::fieldBytes(device.Address);
        if (!address.isEmpty()) {
            if (pelko::pingHost(address.constData(), kPingCheckAllMs))
                queueLogin(device.ID);
            else
                queueRelogin(device.ID);
        } else if (!pelko::fieldBytes(device.CloudID).isEmpty()) {
            queueLogin(device.ID); // reached through the cloud: nothing to ping
        }
        if (!pause(m_checkAllStop, 10))
            break;
    }
}

void CLoginDeviceMdl::runRelogin()
{
    // Sleeps while no device may be tried: both queues empty, or every device of the retry queue
    // waiting after its last failure. Queueing a device wakes it, and so does the ping worker when
    // a waiting device is back. The pings themselves (and any name lookup they need) run on that
    // worker: a round over many devices that do not answer holds up no login that falls due.
    while (waitForRelogin()) {
        if (const int deviceId = takeNext())
            reloginOne(deviceId);
    }
}

void CLoginDeviceMdl::reloginOne(int deviceId)
{
    DeviceRuntime* context = deviceRuntime();
    Pelko_DeviceInfo device;
    if (!context || !context->copyDevice(deviceId, &device))
        return; // gone: dropped without a pause

    if (moveAddressIfNeeded(deviceId)) {
        retryUnlessQueued(deviceId); // nothing was tried: it waits as after a failed login
        pause(m_reloginStop, kPauseMs);
        return;
    }

    // The id was taken off the queues before the attempt; an entry there now was queued while it
    // ran (the link lost again, a new login asked for) and is kept: it is served in its turn, and
    // finds the device online when nothing happened to it meanwhile.
    bool changed = false;
    const int result = login(deviceId, &changed);
    if (result >= PELKO_CLIENT_SUCCESS) {
        {
            QMutexLocker lock(&m_queueMutex);
            m_retryWaits.erase(deviceId); // it answered: a later loss starts the waits over
        }
        if (result == kLoginDone)
            notifyLost(deviceId, 0);
    } else if (result == PELKO_CLIENT_ERROR_DEVICE_NOTEXIST) {
        removeFromQueues(deviceId);
    } else if (result == PELKO_CLIENT_ERROR_INVALID_PASSWORD || result == PELKO_CLIENT_ERROR_USER_NOTEXIST) {
        // A wrong password or user is not tried again until something queues the device anew.
    } else {
        retryUnlessQueued(deviceId);
    }
    pause(m_reloginStop, kPauseMs);
}

bool CLoginDeviceMdl::moveAddressIfNeeded(int deviceId)
{
    DeviceRuntime* context = deviceRuntime();
    Pelko_DeviceInfo device;
    if (!m_autoModifyIp || !context || !context->copyDevice(deviceId, &device))
        return false;
    const QByteArray address = pelko::fieldBytes(device.Address);
    if (device.Vendor != 0 || address.isEmpty())
        return false;

    const QByteArray key = pelko::fieldBytes(device.CloudID) + '_' + pelko::fieldBytes(device.MAC);
    Pelko_LanDeviceInfo lan;
    std::memset(&lan, 0, sizeof lan);
    const bool found = context->findLanDevice(key, &lan) >= 1;
    const bool conflict = lanRecordsWithAddress(context, address) >= 2;
    if (!conflict && !(found && !pelko::pingHost(address.constData(), kPingReloginMs)))
        return false;
    if (!found || pelko::fieldBytes(lan.MAC).isEmpty()) {
        // Nothing to send the change to: tried again later. The caller pauses before the next
        // device, so a lasting address conflict does not keep the worker spinning.
        queueRelogin(deviceId);
        return true;
    }

    HostInterface host;
    if (!hostInterface(&host))
        return false; // no IPv4 address to take a subnet from: no change
    int a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(host.address.constData(), "%d.%d.%d.%d", &a, &b, &c, &d) != 4)
        return false;
    // Candidates are only ever taken within the loopback network, where the simulated devices
    // live; an interface of any other network gives no change.
    if (a != 127)
        return false;

    // An address is free when nothing answers there and no device is known to hold it: not a found
    // one, not one of the device list (a device switched off keeps its address), not one the
    // network knows of.
    std::set<QByteArray> listed;
    for (const Pelko_DeviceInfo& other : context->devices())
        listed.insert(pelko::fieldBytes(other.Address));
    const auto held = [&](const char* candidate) {
        return listed.count(QByteArray(candidate)) > 0 || lanRecordsWithAddress(context, candidate) > 0 ||
               pelko::addressTaken(candidate, kPingReloginMs);
    };

    ModifyIpRequest request;
    std::memset(&request, 0, sizeof request);
    request.device = lan;
    pelko::copyToField(request.hostMac, host.mac.left(31));
    char candidate[32];
    for (int m = 11; m <= 254 && !m_reloginStop; ++m) {
        if (m == d)
            continue;
        std::snprintf(candidate, sizeof candidate, "%d.%d.%d.%d", a, b, c, m);
        if (held(candidate))
            continue;
        char gateway[32];
        std::snprintf(gateway, sizeof gateway, "%d.%d.%d.1", a, b, c);
        pelko::copyToField(request.device.Address, QByteArray(candidate).left(15));
        pelko::copyToField(request.device.Mask, host.netmask.left(15));
        pelko::copyToField(request.device.Gateway, QByteArray(gateway));
        pelko::copyToField(request.userName, autoModifyUser());
        pelko::copyToField(request.password, autoModifyPassword());
        request.flag = 1;
        ISocketInterFace* connector = getConnector(0, 0);
        const int changedAddress = connector ? connector->ModifyIPWithoutLogin(&request) : 0;
        std::memset(request.password, 0, sizeof request.password);
        if (changedAddress == 1 && !m_reloginStop) {
            context->storeLanDevice(key, request.device);
            // The operator learns where the device went: the error log and the application.
            QByteArray moved = pelko::fieldBytes(request.device.Address);
            QByteArray from = address;
            CWriteLogThread::instance()->append(
                QStringLiteral("Automatic IP change: device %1 (%2) moved from %3 to %4")
                    .arg(deviceId)
                    .arg(QString::fromLocal8Bit(pelko::fieldBytes(device.Name)), QString::fromLatin1(from),
                         QString::fromLatin1(moved)));
            pelko::raiseEvent(pelko::kEventDeviceAddressMoved, deviceId, 0, 0, from.data(), moved.data());
        }
        break; // only the first free candidate is tried
    }
    return false;
}

void CLoginDeviceMdl::runAlarms()
{
    // Sleeps until an SDK alarm is queued.
    while (waitForWork(m_alarmStop, [this] { return alarmsWaiting(); })) {
        AlarmRecord record;
        bool taken = false;
        {
            QMutexLocker lock(&m_alarmMutex);
            if (!m_alarmQueue.empty()) {
                record = m_alarmQueue.front();
                m_alarmQueue.pop_front();
                taken = true;
                if (m_alarmQueue.size() <= kAlarmQueueCapacity / 2)
                    m_alarmsFullReported = false;
            }
        }
        if (taken)
            sendAlarm(record);
    }
}

// ---- Settings ---------------------------------------------------------------------------------------

void CLoginDeviceMdl::setHostInterfaceSource(HostInterfaceSource source)
{
    pelko::setLibrarySeam(&pelko::LibraryParts::hostInterfaceSource, std::move(source));
}

QByteArray CLoginDeviceMdl::autoModifyUser()
{
    QSettings settings(pelko::settingsFile(pelko::userSettingsFile()), QSettings::IniFormat);
    return settings.value(QStringLiteral("AutoModifyIP/User"), QStringLiteral("admin"))
        .toString()
        .toLocal8Bit();
}

QByteArray CLoginDeviceMdl::autoModifyPassword()
{
    QSettings settings(pelko::settingsFile(pelko::userSettingsFile()), QSettings::IniFormat);
    return settings.value(QStringLiteral("AutoModifyIP/Password"), QString()).toString().toLocal8Bit();
}
