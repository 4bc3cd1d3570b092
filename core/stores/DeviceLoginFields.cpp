// The part of the device store that a device login writes: only the fields the login reports,
// under the store's lock, so that a login that ran for seconds never undoes an edit or brings a
// removed device back.
#include "core/stores/DeviceInfoManager.h"

#include "core/base/CodePage.h"

#include <QMutexLocker>
#include <cstddef>
#include <cstring>

namespace {

// The columns a login can change; every value is bound.
const QString kUpdateLoginColumns = QStringLiteral(
    "UPDATE Devices SET CloudID=?, AnalogChan=?, DigitalChan=?, AlarmChan=?, DeviceType=?, AlarmInputChan=? "
    "WHERE ID=?");

} // namespace

bool CDeviceInfoManager::recordLogin(int deviceId,
                                     const std::function<bool(Pelko_DeviceInfo& fields)>& change)
{
    QMutexLocker lock(&m_deviceMutex);
    if (m_removing.count(deviceId))
        return false;
    return updateLoginFields(deviceId, change);
}

bool CDeviceInfoManager::beginRemoval(int deviceId, int32_t* loginHandle)
{
    QMutexLocker lock(&m_deviceMutex);
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        return false;
    m_removing.insert(deviceId);
    if (loginHandle)
        *loginHandle = it->second->LoginHandle;
    return true;
}

void CDeviceInfoManager::cancelRemoval(int deviceId)
{
    QMutexLocker lock(&m_deviceMutex);
    m_removing.erase(deviceId);
}

bool CDeviceInfoManager::updateLoginFields(int deviceId,
                                           const std::function<bool(Pelko_DeviceInfo& fields)>& change)
{
    QMutexLocker lock(&m_deviceMutex);
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end() || !change)
        return false;
    // The shared record is not touched: the change is made on a copy that then replaces it.
    Pelko_DeviceInfo stored = *it->second;
    Pelko_DeviceInfo fields = stored;
    const bool rowChanged = change(fields);

    stored.LoginResult = fields.LoginResult;
    stored.LoginHandle = fields.LoginHandle;
    stored.AnalogChan = fields.AnalogChan;
    stored.DigitalChan = fields.DigitalChan;
    stored.AlarmInputChan = fields.AlarmInputChan;
    stored.AlarmChan = fields.AlarmChan;
    stored.DeviceType = fields.DeviceType;
    std::memcpy(stored.CloudID, fields.CloudID, sizeof stored.CloudID);
    stored.CloudID[sizeof stored.CloudID - 1] = '\0';
    it->second = std::make_shared<const Pelko_DeviceInfo>(stored);

    if (rowChanged && !isCloud()) {
        // Written while the lock is held, so that two logins of one device reach the row in the
        // order they reached the cache.
        const QVariantList values{QString::fromUtf8(pelko::fieldBytes(stored.CloudID)),
                                  stored.AnalogChan,
                                  stored.DigitalChan,
                                  stored.AlarmChan,
                                  stored.DeviceType,
                                  stored.AlarmInputChan,
                                  stored.ID};
        m_store.exec(kUpdateLoginColumns, values);
    }
    return true;
}

bool CDeviceInfoManager::setUpgradeHandle(int deviceId, int32_t handle)
{
    QMutexLocker lock(&m_deviceMutex);
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        return false;
    auto record = std::make_shared<Pelko_DeviceInfo>(*it->second);
    record->UpgradeHandle = handle;
    it->second = std::move(record);
    return true;
}
