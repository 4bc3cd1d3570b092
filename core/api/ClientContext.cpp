#include "core/api/ClientContext.h"
#include "core/api/PreviewHandle.h"

#include "core/api/AppThread.h"
#include "core/api/DeviceNameLookup.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/CodePage.h"
#include "core/base/LanSearchRecords.h"
#include "core/base/Reachability.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/LogicMdl.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <chrono>
#include <cstring>

namespace {

QMutex g_instanceMutex;
CClientContext* g_instance = nullptr;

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
        ModuleMessage message;
        message.type = pelko::kNotifyLogoutForRemoval;
        message.kind = kMessageNotify;
        message.lDeviceID = deviceId;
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
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance) {
        g_instance = new CClientContext;
        IDeviceTables::setCurrent(g_instance);
    }
    return g_instance;
}

CClientContext* CClientContext::existing()
{
    QMutexLocker lock(&g_instanceMutex);
    return g_instance;
}

void CClientContext::destroyInstance()
{
    QMutexLocker lock(&g_instanceMutex);
    IDeviceTables::setCurrent(nullptr);
    delete g_instance;
    g_instance = nullptr;
}

CClientContext::CClientContext()
{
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
        return PELKO_CLIENT_ERROR_UNKNOWN;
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
    if (store()->updateDevice(updated, true) != 1)
        return -3;
    if (!sameLoginData(previous, updated))
        sessionControl()->reconnect(deviceId);
    CSessionRegistry::notify(pelko::kEventDeviceEdited, deviceId, 0, 1);
    return 0;
}

bool CClientContext::requestRemoval(int deviceId, int timeoutMs)
{
    // An answer that came after an earlier wait gave up left a permit behind: it is dropped before
    // this removal is asked for, so the wait below is for this removal's own answer even when that
    // answer arrives before the wait begins.
    {
        std::lock_guard<std::mutex> lock(m_removeMutex);
        m_removeAnswers = 0;
    }
    sessionControl()->requestRemovalLogout(deviceId);
    std::unique_lock<std::mutex> lock(m_removeMutex);
    const auto answered = [this] { return m_removeAnswers > 0; };
    if (timeoutMs < 0)
        m_removeAnswered.wait(lock, answered);
    else if (!m_removeAnswered.wait_for(lock, std::chrono::milliseconds(timeoutMs), answered))
        return false;
    --m_removeAnswers;
    return true;
}

void CClientContext::completeDeviceRemoval(int logoutResult)
{
    // Woken under the lock: once it is let go the remover may go on and end the context.
    std::lock_guard<std::mutex> lock(m_removeMutex);
    m_removeResult.store(logoutResult);
    ++m_removeAnswers;
    m_removeAnswered.notify_all();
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
    store()->removeDevice(deviceId);
    {
        QMutexLocker lock(&m_loginStateMutex);
        m_loginStates.erase(deviceId);
    }
    {
        QMutexLocker lock(&m_deviceAuxMutex);
        m_deviceAuxRecords.erase(deviceId);
    }
    {
        QMutexLocker lock(&m_deviceInfoBlockMutex);
        m_deviceInfoBlocks.erase(deviceId);
    }
    // Keys are "<id>:<channel>": the colon keeps device 1 from matching devices 10-19 and 100+.
    const QString prefix = QString::number(deviceId) + QLatin1Char(':');
    QMutexLocker lock(&m_channelStreamMutex);
    for (auto it = m_channelStreams.begin(); it != m_channelStreams.end();) {
        if (it->first.startsWith(prefix))
            it = m_channelStreams.erase(it);
        else
            ++it;
    }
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

// ---- Run-time device tables -----------------------------------------------------------------------

QString CClientContext::channelKey(int deviceId, int channel)
{
    return QStringLiteral("%1:%2").arg(deviceId).arg(channel);
}

int CClientContext::getDeviceLoginState(int deviceId)
{
    QMutexLocker lock(&m_loginStateMutex);
    auto it = m_loginStates.find(deviceId);
    return it == m_loginStates.end() ? 0 : it->second;
}

void CClientContext::setDeviceLoginState(int deviceId, int state)
{
    QMutexLocker lock(&m_loginStateMutex);
    m_loginStates[deviceId] = state;
}

bool CClientContext::getChannelStreamEntry(int deviceId, int channel, int* open, int* stream)
{
    QMutexLocker lock(&m_channelStreamMutex);
    auto it = m_channelStreams.find(channelKey(deviceId, channel));
    if (it == m_channelStreams.end())
        return false;
    if (open)
        *open = it->second.first;
    if (stream)
        *stream = it->second.second;
    return true;
}

void CClientContext::setChannelStreamEntry(int deviceId, int channel, int open, int stream)
{
    QMutexLocker lock(&m_channelStreamMutex);
    m_channelStreams[channelKey(deviceId, channel)] = {open, stream};
}

void CClientContext::setDeviceStreamEntries(int deviceId, int open, int stream)
{
    const QString prefix = QString::number(deviceId) + QLatin1Char(':');
    QMutexLocker lock(&m_channelStreamMutex);
    for (auto& entry : m_channelStreams) {
        if (entry.first.startsWith(prefix))
            entry.second = {open, stream};
    }
}

bool CClientContext::isChannelRecording(int deviceId, int channel)
{
    QMutexLocker lock(&m_channelRecordingMutex);
    auto it = m_channelRecording.find(channelKey(deviceId, channel));
    return it != m_channelRecording.end() && it->second;
}

void CClientContext::setChannelRecording(int deviceId, int channel, bool recording)
{
    QMutexLocker lock(&m_channelRecordingMutex);
    m_channelRecording[channelKey(deviceId, channel)] = recording;
}

int CClientContext::firstChannelRecording(QString* key, bool* recording)
{
    QMutexLocker lock(&m_channelRecordingMutex);
    if (m_channelRecording.empty()) {
        m_channelRecordingCursorEnded = true;
        return -1;
    }
    auto it = m_channelRecording.begin();
    if (key)
        *key = it->first;
    if (recording)
        *recording = it->second;
    m_channelRecordingCursor = it->first;
    m_channelRecordingCursorEnded = false;
    return 0;
}

int CClientContext::nextChannelRecording(QString* key, bool* recording)
{
    QMutexLocker lock(&m_channelRecordingMutex);
    if (m_channelRecordingCursorEnded)
        return -1;
    auto it = m_channelRecording.upper_bound(m_channelRecordingCursor);
    if (it == m_channelRecording.end()) {
        m_channelRecordingCursorEnded = true;
        return -1;
    }
    if (key)
        *key = it->first;
    if (recording)
        *recording = it->second;
    m_channelRecordingCursor = it->first;
    return 0;
}

void CClientContext::setDeviceInfoBlock(int deviceId, const int32_t* words, size_t count)
{
    std::array<int32_t, kInfoBlockWords> block{};
    if (words)
        std::memcpy(block.data(), words, std::min(count, kInfoBlockWords) * sizeof(int32_t));
    QMutexLocker lock(&m_deviceInfoBlockMutex);
    m_deviceInfoBlocks[deviceId] = block;
}

bool CClientContext::getDeviceInfoBlock(int deviceId, int32_t* words, size_t count)
{
    QMutexLocker lock(&m_deviceInfoBlockMutex);
    auto it = m_deviceInfoBlocks.find(deviceId);
    if (it == m_deviceInfoBlocks.end() || !words)
        return false;
    std::memcpy(words, it->second.data(), std::min(count, kInfoBlockWords) * sizeof(int32_t));
    return true;
}

void CClientContext::setDeviceAuxRecord(int deviceId, const uint8_t* record, size_t size)
{
    std::array<uint8_t, kAuxRecordSize> aux{};
    if (record)
        std::memcpy(aux.data(), record, std::min(size, kAuxRecordSize));
    QMutexLocker lock(&m_deviceAuxMutex);
    m_deviceAuxRecords[deviceId] = aux;
}

bool CClientContext::getDeviceAuxRecord(int deviceId, uint8_t* record, size_t size)
{
    QMutexLocker lock(&m_deviceAuxMutex);
    auto it = m_deviceAuxRecords.find(deviceId);
    if (it == m_deviceAuxRecords.end() || !record)
        return false;
    std::memcpy(record, it->second.data(), std::min(size, kAuxRecordSize));
    return true;
}

bool CClientContext::getDeviceAuxWords(int deviceId, int32_t out[4])
{
    QMutexLocker lock(&m_deviceAuxMutex);
    auto it = m_deviceAuxRecords.find(deviceId);
    if (it == m_deviceAuxRecords.end() || !out)
        return false;
    int32_t count = 0;
    std::memcpy(&count, it->second.data(), sizeof count);
    if (count <= 0)
        return false;
    std::memcpy(out, it->second.data() + sizeof count, 4 * sizeof(int32_t));
    return true;
}

void CClientContext::setDeviceDivision(int deviceId, bool flag)
{
    QMutexLocker lock(&m_deviceDivisionMutex);
    m_deviceDivisions[deviceId] = flag ? 4 : 1;
}

int CClientContext::getDeviceDivision(int deviceId)
{
    if (getDeviceLoginState(deviceId) != pelko::kLoginStateOnline)
        return 0;
    QMutexLocker lock(&m_deviceDivisionMutex);
    auto it = m_deviceDivisions.find(deviceId);
    return it == m_deviceDivisions.end() ? 0 : it->second;
}

void CClientContext::storeLanDevice(const QByteArray& key, const Pelko_LanDeviceInfo& record)
{
    int deviceId = 0;
    QByteArray newAddress;
    {
        QMutexLocker lock(&m_lanDeviceMutex);
        m_lanDevices[key] = record;
        Pelko_DeviceInfo device;
        if (!store()->copyDeviceByIdString(key, &device))
            return;
        // A managed device that answers to this key takes the address it has now.
        newAddress = pelko::fieldBytes(record.Address);
        if (pelko::fieldBytes(device.Name) == pelko::fieldBytes(device.Address))
            pelko::copyToField(device.Name, newAddress);
        pelko::copyToField(device.Address, newAddress);
        device.Port = record.Port;
        deviceId = device.ID;
        // Written straight to the store: the row and event (1,1), without a reconnect.
        if (store()->updateDevice(device, true) == 1)
            CSessionRegistry::notify(pelko::kEventDeviceEdited, deviceId, 0, 1);
    }
    if (getDeviceLoginState(deviceId) == pelko::kLoginStateOnline)
        return;
    if (pelko::pingHost(newAddress.constData(), kAddPingTimeoutMs))
        sessionControl()->queueLogin(deviceId);
    else
        sessionControl()->queueRelogin(deviceId);
}

int CClientContext::findLanDevice(const QByteArray& key, Pelko_LanDeviceInfo* out)
{
    if (!out)
        return -1;
    static const QByteArray kZeros("000000000000");
    QMutexLocker lock(&m_lanDeviceMutex);
    if (key.contains(kZeros)) {
        QByteArray rest = key;
        rest.replace(kZeros, QByteArray());
        for (const auto& entry : m_lanDevices) {
            if (entry.first.contains(rest)) {
                *out = entry.second;
                return 1;
            }
        }
        return 0;
    }
    auto it = m_lanDevices.find(key);
    if (it == m_lanDevices.end())
        return 0;
    *out = it->second;
    return 1;
}

int CClientContext::countLanDevicesWithAddress(const Pelko_LanDeviceInfo& record)
{
    const QByteArray address = pelko::fieldBytes(record.Address);
    QMutexLocker lock(&m_lanDeviceMutex);
    int count = 0;
    for (const auto& entry : m_lanDevices) {
        if (pelko::fieldBytes(entry.second.Address) == address)
            ++count;
    }
    return count;
}

int CClientContext::countLanDevicesWithSerial(const QByteArray& serial)
{
    QMutexLocker lock(&m_lanDeviceMutex);
    int count = 0;
    for (const auto& entry : m_lanDevices) {
        if (pelko::fieldBytes(entry.second.Serial) == serial)
            ++count;
    }
    return count;
}

void CClientContext::appendSearchedDevice(const Pelko_LanDeviceInfo& record)
{
    QMutexLocker lock(&m_searchedDeviceMutex);
    m_searchedDevices.push_back(record);
}

int CClientContext::firstSearchedDevice(Pelko_LanDeviceInfo* out)
{
    QMutexLocker lock(&m_searchedDeviceMutex);
    m_searchedCursor = 0;
    if (m_searchedDevices.empty())
        return -1;
    if (out)
        *out = m_searchedDevices.front();
    m_searchedCursor = 1;
    return 0;
}

int CClientContext::nextSearchedDevice(Pelko_LanDeviceInfo* out)
{
    QMutexLocker lock(&m_searchedDeviceMutex);
    if (m_searchedCursor >= m_searchedDevices.size())
        return -1;
    if (out)
        *out = m_searchedDevices[m_searchedCursor];
    ++m_searchedCursor;
    return 0;
}

int CClientContext::findSearchedDevice(const QByteArray& address, Pelko_LanDeviceInfo* out)
{
    QMutexLocker lock(&m_searchedDeviceMutex);
    for (const auto& record : m_searchedDevices) {
        if (pelko::fieldBytes(record.Address) == address) {
            if (out)
                *out = record;
            return 0;
        }
    }
    return -1;
}

void CClientContext::clearSearchedDevices()
{
    QMutexLocker lock(&m_searchedDeviceMutex);
    m_searchedDevices.clear();
    m_searchedCursor = 0;
}
