#include "core/api/ClientContext.h"
#include "core/api/PreviewHandle.h"

#include "core/api/AppThread.h"
#include "core/api/ClientRuntime.h"
#include "core/api/DeviceNameLookup.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/BusMessages.h"
#include "core/base/CodePage.h"
#include "core/base/LanSearchRecords.h"
#include "core/base/Reachability.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/DeviceRuntime.h"
#include "core/engine/LogicMdl.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <chrono>
#include <cstring>

namespace {

CDeviceInfoManager* store()
{
    return CDeviceInfoManager::instance();
}

void log(const QString& line)
{
    CWriteLogThread::instance()->append(line);
}

// The default session control: the module bus, and the device-removal notification to the login
// module, posted as the preview handle posts its messages.
class BusSessionControl : public IDeviceSessionControl
{
public:
    void queueLogin(int deviceId) override
    {
        if (CLogicMdl* logic = router())
            logic->queueDeviceLogin(deviceId);
    }
    void queueRelogin(int deviceId) override
    {
        if (CLogicMdl* logic = router())
            logic->queueDeviceRelogin(deviceId);
    }
    void reconnect(int deviceId) override
    {
        if (CLogicMdl* logic = router())
            logic->reconnectDevice(deviceId);
    }
    void checkAllLinks() override
    {
        if (CLogicMdl* logic = router())
            logic->StartCheckAllDevLinkStatus();
    }
    void requestRemovalLogout(int deviceId) override
    {
        // With the live view running, a logged-in device's streams close first and the answer to
        // that close asks the login module for the removal's logout. Otherwise the logout is asked
        // for directly.
        CPreviewHandle* preview = CPreviewHandle::existing();
        if (preview && preview->removeDeviceStreams(deviceId))
            return;
        pelko::bus::LogoutForRemoval logout;
        logout.deviceId = deviceId;
        ModuleMessage message = pelko::bus::pack(logout);
        CAppThread::post(&message);
    }

private:
    // The router, or null while the library ends (a module still stopping asks for nothing more).
    static CLogicMdl* router()
    {
        CSessionRegistry* registry = CSessionRegistry::existing();
        return registry ? registry->logicModule() : nullptr;
    }
};

bool sameLoginData(const Pelko_DeviceInfo& a, const Pelko_DeviceInfo& b)
{
    return pelko::fieldBytes(a.UserName) == pelko::fieldBytes(b.UserName) &&
           pelko::fieldBytes(a.Password) == pelko::fieldBytes(b.Password) &&
           pelko::fieldBytes(a.Address) == pelko::fieldBytes(b.Address) &&
           pelko::fieldBytes(a.CloudID) == pelko::fieldBytes(b.CloudID) && a.LoginType == b.LoginType &&
           a.Port == b.Port;
}

} // namespace

// ---- Lifetime -------------------------------------------------------------------------------------

CClientContext* CClientContext::instance()
{
    return ClientRuntime::get().context();
}

CClientContext* CClientContext::existing()
{
    ClientRuntime* runtime = ClientRuntime::existing();
    return runtime ? runtime->existingContext() : nullptr;
}

void CClientContext::destroyInstance()
{
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->dropContext();
}

CClientContext::CClientContext(std::shared_ptr<DeviceRuntime> devices) : m_devices(std::move(devices))
{
    m_devices->setLanResultHook([this](const QByteArray& key, const Pelko_LanDeviceInfo& record) {
        updateFromLanResult(key, record);
    });
    // The error log starts with the context, so every run of the library leaves its log file.
    CWriteLogThread::instance();
    // The session records ask the context for device names; the event pump hands it the
    // notification that a device's record was saved after its login, and releases it at the end.
    pelko::setDeviceNameLookup([](int deviceId, QString* name) {
        Pelko_DeviceInfo device;
        if (!store()->copyDevice(deviceId, &device))
            return false;
        if (name)
            *name = pelko::fieldText(device.Name);
        return true;
    });
    pumpSinks().clientContextNotify = [](const ModuleMessage& message) {
        if (CClientContext* context = CClientContext::existing())
            context->saveDevice(int(message.lDeviceID));
    };
    pumpSinks().releaseClientContext = &CClientContext::destroyInstance;
}

CClientContext::~CClientContext()
{
    m_devices->setLanResultHook({});
    pelko::setDeviceNameLookup({});
    pumpSinks().clientContextNotify = nullptr;
    CWriteLogThread::destroyInstance();
}

// ---- The logged-in client user ------------------------------------------------------------------

void CClientContext::setLoginUser(const Pelko_UserInfo& user)
{
    {
        QMutexLocker lock(&m_loginUserMutex);
        m_loginUser = user;
    }
    pelko::setAccountKind(user.AccountType);
    const QString name = pelko::fieldText(user.Name);
    switch (user.AccountType) {
    case pelko::AccountLocal:
        pelko::setDataDirectory(pelko::appDirectory() + QStringLiteral("/data/users/") + name);
        break;
    case pelko::AccountCloud:
        pelko::setDataDirectory(pelko::appDirectory() + QStringLiteral("/data/cloudusers/") + name);
        break;
    default:
        pelko::setDataDirectory(QString());
        break;
    }
}

Pelko_UserInfo CClientContext::loginUser() const
{
    QMutexLocker lock(&m_loginUserMutex);
    return m_loginUser;
}

QString CClientContext::dataDirectory() const
{
    return pelko::dataDirectory();
}

bool CClientContext::isCloudAccount() const
{
    return pelko::accountKind() == pelko::AccountCloud;
}

// ---- Devices and groups -------------------------------------------------------------------------

bool CClientContext::getDeviceById(int deviceId, Pelko_DeviceInfo* out)
{
    return store()->copyDevice(deviceId, out);
}

bool CClientContext::getDeviceByName(const QByteArray& name, Pelko_DeviceInfo* out)
{
    return store()->copyDeviceByName(name, out);
}

bool CClientContext::getDeviceByKey(const QByteArray& key, Pelko_DeviceInfo* out)
{
    return store()->copyDeviceByIdString(key, out);
}

bool CClientContext::getDeviceByCloudId(const QByteArray& cloudId, Pelko_DeviceInfo* out)
{
    return store()->copyDeviceByCloudId(cloudId, out);
}

bool CClientContext::getDeviceByLoginHandle(int vendor, int handle, Pelko_DeviceInfo* out)
{
    return store()->copyDeviceByLoginHandle(vendor, handle, out);
}

bool CClientContext::getDeviceByUpgradeHandle(int handle, Pelko_DeviceInfo* out)
{
    return store()->copyDeviceByUpgradeHandle(handle, out);
}

bool CClientContext::getDeviceAt(int position, Pelko_DeviceInfo* out)
{
    return store()->copyDeviceAt(position, out);
}

int CClientContext::deviceCount()
{
    return store()->deviceCount();
}

bool CClientContext::copyDevice(int deviceId, Pelko_DeviceInfo* out)
{
    return store()->copyDevice(deviceId, out);
}

bool CClientContext::firstDevice(Pelko_DeviceInfo* out)
{
    return store()->copyFirstDevice(out);
}

bool CClientContext::nextDevice(Pelko_DeviceInfo* out)
{
    return store()->copyNextDevice(out);
}

std::vector<Pelko_DeviceInfo> CClientContext::devices()
{
    return store()->devices();
}

std::vector<Pelko_DeviceGroupInfo> CClientContext::groups()
{
    return store()->groups();
}

bool CClientContext::firstGroup(Pelko_DeviceGroupInfo* out)
{
    return store()->copyFirstGroup(out);
}

bool CClientContext::nextGroup(Pelko_DeviceGroupInfo* out)
{
    return store()->copyNextGroup(out);
}

int CClientContext::addGroup(const QByteArray& name)
{
    // As for devices: a reload after a client login replaces the group list it read, so a group
    // added in between would vanish; adds and removals wait for a running reload.
    QMutexLocker listLock(&m_deviceListMutex);
    Pelko_DeviceGroupInfo group{};
    pelko::copyToField(group.Name, name);
    if (store()->getGroupByName(pelko::fieldBytes(group.Name))) {
        group.ID = -1;
        return -1;
    }
    store()->addGroup(&group);
    return group.ID;
}

bool CClientContext::removeGroup(int groupId)
{
    QMutexLocker listLock(&m_deviceListMutex);
    return store()->removeGroup(groupId);
}

bool CClientContext::getGroup(int groupId, Pelko_DeviceGroupInfo* out)
{
    return store()->copyGroup(groupId, out);
}

bool CClientContext::reloadGroups()
{
    return store()->loadGroups();
}

int CClientContext::addDevice(Pelko_DeviceInfo* record)
{
    if (!record)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    // A reload after a client login reads the device table and then replaces the list in memory:
    // an add between the two would vanish from the list, so adds wait for a running reload.
    QMutexLocker listLock(&m_deviceListMutex);
    if (store()->getDeviceByName(pelko::fieldBytes(record->Name))) {
        log(QStringLiteral("Add device failed: PELKO_CLIENT_ERROR_DEVICE_NAMEHASEXIST"));
        record->ID = -1;
        return PELKO_CLIENT_ERROR_DEVICE_NAMEHASEXIST;
    }
    const QByteArray address = pelko::fieldBytes(record->Address);
    if (!address.isEmpty() && store()->getDeviceByAddress(address)) {
        log(QStringLiteral("Add device failed: PELKO_CLIENT_ERROR_DEVICE_IPHASEXIST"));
        record->ID = -1;
        return PELKO_CLIENT_ERROR_DEVICE_IPHASEXIST;
    }
    if (!store()->getGroup(record->GroupID)) {
        log(QStringLiteral("Add device failed: PELKO_CLIENT_ERROR_GROUP_NOTEXIST"));
        return PELKO_CLIENT_ERROR_GROUP_NOTEXIST;
    }
    if (store()->addDevice(record) != 1)
        return store()->store().lastWriteResult();
    listLock.unlock();

    const int id = record->ID;
    const bool reachable = pelko::pingHost(address.constData(), kAddPingTimeoutMs);
    log(QStringLiteral("Add device succeed, ping result = %1").arg(reachable ? "true" : "false"));
    if (reachable)
        sessionControl()->queueLogin(id);
    else
        sessionControl()->queueRelogin(id);
    reserveLiveWindow(id);
    return id;
}

void CClientContext::reserveLiveWindow(int deviceId)
{
    // The first idle live window is kept for the new device; the live view opens it once the
    // device is online.
    CSessionRegistry* registry = CSessionRegistry::instance();
    for (int index = 0; index < CSessionRegistry::kLiveSessions; ++index) {
        ChannelSession* session = registry->channelSession(index);
        if (!session || session->kind() != ChannelSession::KindNone || session->assigned() ||
            session->deviceId() != 0 || session->reopenPending())
            continue;
        session->setAssigned(1);
        session->setReopenPending(1);
        session->setDeviceId(deviceId);
        session->setChannel(0);
        session->setStream(1);
        return;
    }
}

int CClientContext::editDevice(int deviceId, const Pelko_DeviceInfo& record)
{
    Pelko_DeviceInfo sameName;
    if (store()->copyDeviceByName(pelko::fieldBytes(record.Name), &sameName) && sameName.ID != deviceId)
        return -1;
    Pelko_DeviceInfo previous;
    if (!store()->copyDevice(deviceId, &previous))
        return -2;
    Pelko_DeviceInfo updated = record;
    updated.ID = deviceId;
    if (store()->updateDevice(updated, true) != 1) {
        // The row keeps the old values: so does the list, so that no page shows as saved what
        // is not.
        store()->updateCachedDevice(previous);
        return -3;
    }
    if (!sameLoginData(previous, updated))
        sessionControl()->reconnect(deviceId);
    CSessionRegistry::notify(pelko::kEventDeviceEdited, deviceId, 0, 1);
    return 0;
}

int CClientContext::deviceStoreRefusal() const
{
    return store()->store().lastWriteResult();
}

bool CClientContext::requestRemoval(int deviceId, int timeoutMs)
{
    // The answer is expected before the logout is asked for, so one that comes at once is kept;
    // an answer for another device, or one left from a removal that gave up, is not this one's.
    std::future<int> answer = m_devices->expectRemoval(deviceId);
    sessionControl()->requestRemovalLogout(deviceId);
    if (timeoutMs >= 0 &&
        answer.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        m_devices->forgetRemoval(deviceId);
        return false;
    }
    try {
        m_removeResult.store(answer.get());
    } catch (const std::future_error&) {
        // The device state ended under the wait (the library is ending): no logout answer came.
        return false;
    }
    return true;
}

void CClientContext::completeDeviceRemoval(int deviceId, int logoutResult)
{
    m_devices->answerRemoval(deviceId, logoutResult);
}

CClientContext::Removal CClientContext::removeOne(int deviceId, int timeoutMs, int* logoutResult)
{
    *logoutResult = 0;
    // The removal begins under the store's lock, where a login writes its handle back: a login
    // that finishes after this point is refused and ends its own session, and the handle read
    // here is the one left to log out. No removal judges a login from an older copy of the list.
    int32_t handle = 0;
    if (!store()->beginRemoval(deviceId, &handle))
        return Removal::NotStored;
    if (handle > 0) {
        QMutexLocker removal(&m_removalMutex);
        if (!requestRemoval(deviceId, timeoutMs)) {
            store()->cancelRemoval(deviceId);
            return Removal::TimedOut;
        }
        *logoutResult = m_removeResult.load();
        if (*logoutResult < 0) {
            store()->cancelRemoval(deviceId);
            return Removal::Refused;
        }
    }
    purgeDevice(deviceId);
    return Removal::Removed;
}

int CClientContext::removeDevice(int deviceId)
{
    int result = 0;
    if (removeOne(deviceId, -1, &result) == Removal::NotStored)
        return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
    return result;
}

int CClientContext::removeDeviceByKey(const QByteArray& key)
{
    QByteArray serial, mac;
    if (!pelko::splitDeviceKey(key, &serial, &mac))
        return 0;
    int deviceId = 0;
    for (const Pelko_DeviceInfo& device : store()->devices()) {
        if (pelko::fieldBytes(device.CloudID) == serial && pelko::fieldBytes(device.MAC) == mac) {
            deviceId = device.ID;
            break;
        }
    }
    if (deviceId == 0)
        return 0;
    int result = 0;
    switch (removeOne(deviceId, kRemoveByKeyWaitMs, &result)) {
    case Removal::Removed:
        return 1;
    case Removal::Refused:
        // Any answer within the wait removes the device by its key, a refused logout too.
        purgeDevice(deviceId);
        return 1;
    case Removal::NotStored:
    case Removal::TimedOut:
        break;
    }
    return 0;
}

int CClientContext::removeAllDevices()
{
    std::vector<int> ids;
    for (const Pelko_DeviceInfo& device : store()->devices())
        ids.push_back(device.ID);
    for (int deviceId : ids) {
        int result = 0;
        removeOne(deviceId, -1, &result);
    }
    return 1;
}

void CClientContext::purgeDevice(int deviceId)
{
    m_devices->purgeDevice(deviceId);
}

int CClientContext::saveDevice(int deviceId)
{
    Pelko_DeviceInfo device;
    if (!store()->copyDevice(deviceId, &device))
        return 0;
    return store()->updateDevice(device);
}

bool CClientContext::dropDevice(int deviceId)
{
    return store()->removeDevice(deviceId);
}

bool CClientContext::reloadDevices()
{
    const bool loaded = store()->loadDevices();
    Pelko_DeviceInfo ignored;
    store()->copyFirstDevice(&ignored);
    sessionControl()->checkAllLinks();
    return loaded;
}

// ---- Session control ------------------------------------------------------------------------------

void CClientContext::setSessionControl(std::shared_ptr<IDeviceSessionControl> control)
{
    QMutexLocker lock(&m_controlMutex);
    m_sessionControl = std::move(control);
}

std::shared_ptr<IDeviceSessionControl> CClientContext::sessionControl() const
{
    QMutexLocker lock(&m_controlMutex);
    if (!m_sessionControl)
        m_sessionControl = std::make_shared<BusSessionControl>();
    return m_sessionControl;
}

// ---- Run-time device tables: read through the engine's device state -------------------------------

QString CClientContext::channelKey(int deviceId, int channel)
{
    return QStringLiteral("%1:%2").arg(deviceId).arg(channel);
}

int CClientContext::getDeviceLoginState(int deviceId)
{
    return m_devices->getDeviceLoginState(deviceId);
}

void CClientContext::setDeviceLoginState(int deviceId, int state)
{
    m_devices->setDeviceLoginState(deviceId, state);
}

bool CClientContext::getChannelStreamEntry(int deviceId, int channel, int* open, int* stream)
{
    return m_devices->getChannelStreamEntry(deviceId, channel, open, stream);
}

void CClientContext::setChannelStreamEntry(int deviceId, int channel, int open, int stream)
{
    m_devices->setChannelStreamEntry(deviceId, channel, open, stream);
}

void CClientContext::setDeviceStreamEntries(int deviceId, int open, int stream)
{
    m_devices->setDeviceStreamEntries(deviceId, open, stream);
}

bool CClientContext::isChannelRecording(int deviceId, int channel)
{
    return m_devices->isChannelRecording(deviceId, channel);
}

void CClientContext::setChannelRecording(int deviceId, int channel, bool recording)
{
    m_devices->setChannelRecording(deviceId, channel, recording);
}

int CClientContext::firstChannelRecording(QString* key, bool* recording)
{
    return m_devices->firstChannelRecording(key, recording);
}

int CClientContext::nextChannelRecording(QString* key, bool* recording)
{
    return m_devices->nextChannelRecording(key, recording);
}

void CClientContext::setDeviceInfoBlock(int deviceId, const int32_t* words, size_t count)
{
    m_devices->setDeviceInfoBlock(deviceId, words, count);
}

bool CClientContext::getDeviceInfoBlock(int deviceId, int32_t* words, size_t count)
{
    return m_devices->getDeviceInfoBlock(deviceId, words, count);
}

void CClientContext::setDeviceAuxRecord(int deviceId, const uint8_t* record, size_t size)
{
    m_devices->setDeviceAuxRecord(deviceId, record, size);
}

bool CClientContext::getDeviceAuxRecord(int deviceId, uint8_t* record, size_t size)
{
    return m_devices->getDeviceAuxRecord(deviceId, record, size);
}

bool CClientContext::getDeviceAuxWords(int deviceId, int32_t out[4])
{
    return m_devices->getDeviceAuxWords(deviceId, out);
}

void CClientContext::setDeviceDivision(int deviceId, bool flag)
{
    m_devices->setDeviceDivision(deviceId, flag);
}

int CClientContext::getDeviceDivision(int deviceId)
{
    return m_devices->getDeviceDivision(deviceId);
}

void CClientContext::storeLanDevice(const QByteArray& key, const Pelko_LanDeviceInfo& record)
{
    // The engine's state keeps the result and calls back into updateFromLanResult.
    m_devices->storeLanDevice(key, record);
}

void CClientContext::updateFromLanResult(const QByteArray& key, const Pelko_LanDeviceInfo& record)
{
    Pelko_DeviceInfo device;
    if (!store()->copyDeviceByIdString(key, &device))
        return;
    // A managed device that answers to this key takes the address it has now.
    const QByteArray newAddress = pelko::fieldBytes(record.Address);
    if (pelko::fieldBytes(device.Name) == pelko::fieldBytes(device.Address))
        pelko::copyToField(device.Name, newAddress);
    pelko::copyToField(device.Address, newAddress);
    device.Port = record.Port;
    const int deviceId = device.ID;
    // Written straight to the store: the row and event (1,1), without a reconnect.
    if (store()->updateDevice(device, true) == 1)
        CSessionRegistry::notify(pelko::kEventDeviceEdited, deviceId, 0, 1);
    if (getDeviceLoginState(deviceId) == pelko::kLoginStateOnline)
        return;
    if (pelko::pingHost(newAddress.constData(), kAddPingTimeoutMs))
        sessionControl()->queueLogin(deviceId);
    else
        sessionControl()->queueRelogin(deviceId);
}

int CClientContext::findLanDevice(const QByteArray& key, Pelko_LanDeviceInfo* out)
{
    return m_devices->findLanDevice(key, out);
}

int CClientContext::countLanDevicesWithAddress(const Pelko_LanDeviceInfo& record)
{
    return m_devices->countLanDevicesWithAddress(record);
}

int CClientContext::countLanDevicesWithSerial(const QByteArray& serial)
{
    return m_devices->countLanDevicesWithSerial(serial);
}

void CClientContext::appendSearchedDevice(const Pelko_LanDeviceInfo& record)
{
    m_devices->appendSearchedDevice(record);
}

int CClientContext::firstSearchedDevice(Pelko_LanDeviceInfo* out)
{
    return m_devices->firstSearchedDevice(out);
}

int CClientContext::nextSearchedDevice(Pelko_LanDeviceInfo* out)
{
    return m_devices->nextSearchedDevice(out);
}

int CClientContext::findSearchedDevice(const QByteArray& address, Pelko_LanDeviceInfo* out)
{
    return m_devices->findSearchedDevice(address, out);
}

void CClientContext::clearSearchedDevices()
{
    m_devices->clearSearchedDevices();
}
