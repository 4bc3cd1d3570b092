#pragma once
// The library's client-wide state: the facade over the device store for the device and group
// exports, the logged-in client user and the per-user data directory, and the run-time device
// tables that the modules keep here (login states, open channel streams, recording flags, the
// configuration block read from each device, LAN search results, searched devices) together with
// the removal handshake with the device login module.
//
// Device removal waits for the device's logout. The context asks for the logout through its
// session control (by default a device-removal notification, type 204, to the login module); the
// login module answers through the engine's device state (DeviceRuntime), whose promise the removal waits on.
#include "PelkoClient.h"
#include "core/api/CloudDevices.h"
#include "core/stores/DeviceInfoManager.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// What the context asks of the device session engine. The default forwards to the module bus;
// tests and, later, a simulated device world may put their own in place.
class IDeviceSessionControl
{
public:
    virtual ~IDeviceSessionControl() = default;
    // Log the device in now (it answered the reachability check).
    virtual void queueLogin(int deviceId) = 0;
    // Log the device in later (it did not answer).
    virtual void queueRelogin(int deviceId) = 0;
    // Log out and in again (its login data changed).
    virtual void reconnect(int deviceId) = 0;
    // One pass over every device: ping, then login or retry queue.
    virtual void checkAllLinks() = 0;
    // Start the logout of a device that is being removed; the answer comes through
    // DeviceRuntime::answerRemoval, from another thread.
    virtual void requestRemovalLogout(int deviceId) = 0;
};

class DeviceRuntime;

// The run-time tables live in the engine (DeviceRuntime); the context reads and writes through it.
class CClientContext final
{
public:
    static constexpr int kMaxDevices = CDeviceInfoManager::kMaxDevices;
    static constexpr int kRemoveByKeyWaitMs = 5000;
    static constexpr int kAddPingTimeoutMs = 100;
    static constexpr size_t kAuxRecordSize = 1092;
    static constexpr size_t kInfoBlockWords = 576;

    // The context of the library's runtime, created on first use.
    static CClientContext* instance();
    // The context when it exists, else null.
    static CClientContext* existing();
    // Deletes the context (Pelko_Client_UnInit, through the event pump's teardown); the run-time
    // device state it read through starts empty again.
    static void destroyInstance();

    // ---- The logged-in client user ------------------------------------------------------------
    // Stores the login record, the account kind and the data directory: kind 0
    // <application directory>/data/users/<name>, kind 1 .../data/cloudusers/<name>, else empty.
    void setLoginUser(const Pelko_UserInfo& user);
    Pelko_UserInfo loginUser() const;
    QString dataDirectory() const;
    bool isCloudAccount() const;
    // Held by the reload after a client login for the whole reload, and by the list exports.
    QMutex& deviceListMutex() { return m_deviceListMutex; }

    // ---- Devices and groups ---------------------------------------------------------------------
    // Lookups copy the device store's record into out while the store's lock is held: a removal
    // on another thread may free the stored record as soon as the lock is released. False (out
    // untouched) when no device matches.
    bool getDeviceById(int deviceId, Pelko_DeviceInfo* out);
    bool getDeviceByName(const QByteArray& name, Pelko_DeviceInfo* out);
    bool getDeviceByKey(const QByteArray& key, Pelko_DeviceInfo* out);
    bool getDeviceByCloudId(const QByteArray& cloudId, Pelko_DeviceInfo* out);
    bool getDeviceByLoginHandle(int vendor, int handle, Pelko_DeviceInfo* out);
    bool getDeviceByUpgradeHandle(int handle, Pelko_DeviceInfo* out);
    bool getDeviceAt(int position, Pelko_DeviceInfo* out);
    int deviceCount();
    bool copyDevice(int deviceId, Pelko_DeviceInfo* out);
    bool firstDevice(Pelko_DeviceInfo* out);
    bool nextDevice(Pelko_DeviceInfo* out);
    // Copies in id order, without moving the shared cursors.
    std::vector<Pelko_DeviceInfo> devices();
    std::vector<Pelko_DeviceGroupInfo> groups();
    bool firstGroup(Pelko_DeviceGroupInfo* out);
    bool nextGroup(Pelko_DeviceGroupInfo* out);

    // The new group's id; -1 when a group of that name exists (record->ID is -1 then too); the
    // record's id as the store left it (0) when the store refused.
    int addGroup(const QByteArray& name);
    bool removeGroup(int groupId);
    bool getGroup(int groupId, Pelko_DeviceGroupInfo* out);
    bool reloadGroups();

    // Checks name, address and group in this order, stores the record, pings its address and
    // queues its login, reserves the first free live window for it. The new id, or -12, -13, -6;
    // when the store could not keep it PELKO_CLIENT_ERROR_STORE_FULL, _READONLY, _DENIED or 0.
    int addDevice(Pelko_DeviceInfo* record);
    // 0 done; -1 another device has the new name; -2 unknown device; -3 the store refused (the
    // device keeps its stored values, and deviceStoreRefusal() says why).
    int editDevice(int deviceId, const Pelko_DeviceInfo& record);
    // Why the calling thread's last write of the device store was not kept, as an API result
    // (PELKO_CLIENT_ERROR_STORE_*, or 0 when the folder does not say).
    int deviceStoreRefusal() const;
    // -2 unknown device; 0 removed at once (never logged in); else the logout result (the device
    // is removed when it is 0 or more).
    int removeDevice(int deviceId);
    // 1 removed, 0 not (no such device, or no logout within 5000 ms).
    int removeDeviceByKey(const QByteArray& key);
    // Removes every device; devices whose logout fails stay. Always 1.
    int removeAllDevices();
    // Forgets a device: its row and record, its login state, its tables keyed by id and its
    // channel-stream entries.
    void purgeDevice(int deviceId);
    // Writes the cached record back to its row (after a login filled channel counts).
    int saveDevice(int deviceId);
    // Store removal only.
    bool dropDevice(int deviceId);
    // Reloads the device store, rewinds its cursor and checks every device's link.
    bool reloadDevices();

    // ---- The removal handshake --------------------------------------------------------------------
    // The login module's answer to the removal logout of a device (it goes to the device state).
    void completeDeviceRemoval(int deviceId, int logoutResult);
    int lastRemoveResult() const { return m_removeResult.load(); }

    // Replaces the session control; null restores the default (the module bus).
    void setSessionControl(std::shared_ptr<IDeviceSessionControl> control);

    // ---- Run-time device tables ---------------------------------------------------------------
    // Device-channel key "<device>:<channel>".
    static QString channelKey(int deviceId, int channel);

    int getDeviceLoginState(int deviceId);
    void setDeviceLoginState(int deviceId, int state);

    // Open flag and stream of a device channel; false when the channel has no entry.
    bool getChannelStreamEntry(int deviceId, int channel, int* open, int* stream);
    void setChannelStreamEntry(int deviceId, int channel, int open, int stream);
    // Sets both values of every entry of the device.
    void setDeviceStreamEntries(int deviceId, int open, int stream);

    bool isChannelRecording(int deviceId, int channel);
    void setChannelRecording(int deviceId, int channel, bool recording);
    // Iteration over the recording flags: 0 and the entry, -1 when empty or at the end.
    int firstChannelRecording(QString* key, bool* recording);
    int nextChannelRecording(QString* key, bool* recording);

    void setDeviceInfoBlock(int deviceId, const int32_t* words, size_t count);
    bool getDeviceInfoBlock(int deviceId, int32_t* words, size_t count);

    void setDeviceAuxRecord(int deviceId, const uint8_t* record, size_t size);
    bool getDeviceAuxRecord(int deviceId, uint8_t* record, size_t size);
    // The four int32 after the count, only when the count is above 0.
    bool getDeviceAuxWords(int deviceId, int32_t out[4]);

    // 4 when the configuration answer carried the flag, else 1.
    void setDeviceDivision(int deviceId, bool flag);
    // The division while the device is online (state 2), else 0.
    int getDeviceDivision(int deviceId);

    // LAN results by search key.
    void storeLanDevice(const QByteArray& key, const Pelko_LanDeviceInfo& record);
    int findLanDevice(const QByteArray& key, Pelko_LanDeviceInfo* out);
    int countLanDevicesWithAddress(const Pelko_LanDeviceInfo& record);
    int countLanDevicesWithSerial(const QByteArray& serial);

    // Devices reported by the configuration module's device search, in arrival order.
    void appendSearchedDevice(const Pelko_LanDeviceInfo& record);
    int firstSearchedDevice(Pelko_LanDeviceInfo* out);
    int nextSearchedDevice(Pelko_LanDeviceInfo* out);
    int findSearchedDevice(const QByteArray& address, Pelko_LanDeviceInfo* out);
    void clearSearchedDevices();

private:
    friend class ClientRuntime;
    explicit CClientContext(std::shared_ptr<DeviceRuntime> devices);
    ~CClientContext();
    // A managed device that answers to a stored LAN search key takes its address and is logged in.
    void updateFromLanResult(const QByteArray& key, const Pelko_LanDeviceInfo& record);
    CClientContext(const CClientContext&) = delete;
    CClientContext& operator=(const CClientContext&) = delete;

    enum class Removal
    {
        Removed,
        NotStored,
        Refused, // the logout failed: the device stays
        TimedOut // no logout answer within the wait: the device stays
    };
    // Removes one device, logging it out first when it holds a login; logoutResult gets the
    // logout's result (0 when none was needed).
    Removal removeOne(int deviceId, int timeoutMs, int* logoutResult);

    std::shared_ptr<IDeviceSessionControl> sessionControl() const;
    // Asks the login side to log the device out for removal and waits (-1: without limit) for
    // its answer; false on time-out.
    bool requestRemoval(int deviceId, int timeoutMs);
    void reserveLiveWindow(int deviceId);

    // The run-time device state the context reads through; the engine's modules share it.
    const std::shared_ptr<DeviceRuntime> m_devices;
    // One removal waits at a time, so the result it reads is its own.
    QMutex m_removalMutex;

    mutable QMutex m_loginUserMutex;
    Pelko_UserInfo m_loginUser{};
    QMutex m_deviceListMutex;
    std::atomic<int> m_removeResult{-1};

    mutable QMutex m_controlMutex;
    mutable std::shared_ptr<IDeviceSessionControl> m_sessionControl;
};
