#pragma once
// The device store: the client's managed devices and device groups for the logged-in client user,
// cached in memory in id order and written through to "devices.db" in the user's data directory.
// Under a cloud account everything stays in memory.
//
// Records are shared and never changed once stored: a change replaces the record. The lookups hand
// out the record as a shared pointer to const, which stays whole for as long as the caller keeps
// it, even when the device is changed or removed meanwhile; the copying forms fill the caller's
// own struct.
#include "PelkoClient.h"
#include "core/stores/StoreBase.h"

#include <QByteArray>
#include <QMutexLocker>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CDeviceInfoManager
{
public:
    using DeviceRecord = std::shared_ptr<const Pelko_DeviceInfo>;
    using GroupRecord = std::shared_ptr<const Pelko_DeviceGroupInfo>;

    static constexpr const char* kConnectionName = "devices";
    static constexpr const char* kFileName = "devices.db";
    static const char* const kCreateDevices;
    static const char* const kCreateGroups;
    static constexpr const char* kDefaultGroupName = "Default Group";

    // The store, created on first call.
    static CDeviceInfoManager* instance();
    // Deletes the store (tests and the runtime's end); the next instance() starts afresh.
    static void destroyInstance();

    bool loadDevices();
    bool loadGroups();

    // 1 when stored and cached (record->ID set to the new id), 0 otherwise.
    int addDevice(Pelko_DeviceInfo* record);
    int addGroup(Pelko_DeviceGroupInfo* group);
    // 1 when the cached record was replaced and (local account) the row updated; 0 when the id is
    // unknown or the UPDATE failed (the cache keeps the new values then). keepLoginFields keeps
    // what only a login writes (result, handles, channel counts, device type) as stored, so an
    // edit made from an older copy cannot undo a login that finished meanwhile.
    int updateDevice(const Pelko_DeviceInfo& record, bool keepLoginFields = false);
    // Replaces the cached record only, keeping what only a login writes as stored (an edit the
    // row did not take is taken back so); 0 when the id is unknown.
    int updateCachedDevice(const Pelko_DeviceInfo& record);
    // What a login or logout reports, written under the store's lock so that an edit or removal
    // made meanwhile is kept: change gets a copy of the cached record, and of what it edits only
    // LoginResult, LoginHandle, the four channel counts, DeviceType and CloudID are taken back.
    // When change returns true those of them that the row keeps are written to the row as well.
    // False (change not called) when the device is not stored. (DeviceLoginFields.cpp)
    bool updateLoginFields(int deviceId, const std::function<bool(Pelko_DeviceInfo& fields)>& change);
    // The same for a login that has just succeeded, refused (false, change not called) once the
    // device's removal has begun: the login then ends its fresh session itself, so that no session
    // outlives the device. (DeviceLoginFields.cpp)
    bool recordLogin(int deviceId, const std::function<bool(Pelko_DeviceInfo& fields)>& change);
    // Starts a device's removal: from now on recordLogin refuses the device. loginHandle gets the
    // handle stored at that moment, which the removal has to log out. False when the device is not
    // stored. (DeviceLoginFields.cpp)
    bool beginRemoval(int deviceId, int32_t* loginHandle);
    // A removal that did not happen (its logout failed): logins are recorded again.
    void cancelRemoval(int deviceId);
    // Stores the login an upgrade made in the cached record (never in the row); false when the
    // device is not stored. (DeviceLoginFields.cpp)
    bool setUpgradeHandle(int deviceId, int32_t handle);
    // Drops the store's reference and the row (and ends a begun removal); always true.
    bool removeDevice(int deviceId);
    // False for an unknown group and for group 0, the built-in "Default Group", which has no row.
    bool removeGroup(int groupId);
    // Renames a cached group and its row; false when unknown or the UPDATE failed.
    bool renameGroup(int groupId, const QByteArray& name);

    DeviceRecord getDevice(int deviceId);
    GroupRecord getGroup(int groupId);
    DeviceRecord getDeviceByName(const QByteArray& name);
    DeviceRecord getDeviceByAddress(const QByteArray& address);
    DeviceRecord getDeviceByCloudId(const QByteArray& cloudId);
    // Key "CloudID_MAC"; null for keys of 36 characters or more or keys that do not split.
    DeviceRecord getDeviceByIdString(const QByteArray& key);
    // Each vendor's connector numbers its logins on its own: a login handle names a device only
    // together with the vendor of the connector that gave it.
    DeviceRecord getDeviceByLoginHandle(int vendor, int handle);
    DeviceRecord getDeviceByUpgradeHandle(int handle);
    DeviceRecord getDeviceAt(int position);
    // The last group in id order with that name.
    GroupRecord getGroupByName(const QByteArray& name);
    // 0-based position of a device in id order; -1 when it is not stored.
    int positionOf(int deviceId);

    // Shared cursors over the devices and groups in id order. The cursor is a key, so removing
    // the record under it does not disturb the walk.
    DeviceRecord getFirstDevice();
    DeviceRecord getNextDevice();
    GroupRecord getFirstGroup();
    GroupRecord getNextGroup();

    // Copying forms for callers on other threads: the copy is made under the lock, so a removal
    // on another thread cannot free the record while it is read. The lookups copy the first match
    // in id order (as the pointer forms find it) and are false when nothing matches.
    bool copyDevice(int deviceId, Pelko_DeviceInfo* out);
    bool copyDeviceByName(const QByteArray& name, Pelko_DeviceInfo* out);
    bool copyDeviceByAddress(const QByteArray& address, Pelko_DeviceInfo* out);
    bool copyDeviceByCloudId(const QByteArray& cloudId, Pelko_DeviceInfo* out);
    bool copyDeviceByIdString(const QByteArray& key, Pelko_DeviceInfo* out);
    bool copyDeviceByLoginHandle(int vendor, int handle, Pelko_DeviceInfo* out);
    bool copyDeviceByUpgradeHandle(int handle, Pelko_DeviceInfo* out);
    bool copyDeviceAt(int position, Pelko_DeviceInfo* out);
    bool copyGroup(int groupId, Pelko_DeviceGroupInfo* out);
    bool copyFirstDevice(Pelko_DeviceInfo* out);
    bool copyNextDevice(Pelko_DeviceInfo* out);
    bool copyFirstGroup(Pelko_DeviceGroupInfo* out);
    bool copyNextGroup(Pelko_DeviceGroupInfo* out);

    // Copies of every device / group in id order, taken under the lock; the shared cursors stay.
    std::vector<Pelko_DeviceInfo> devices();
    std::vector<Pelko_DeviceGroupInfo> groups();

    int deviceCount();
    int groupCount();

    // Reads one row straight from the database: -1 for a null record, 0 under a cloud account,
    // else 1 (the record is filled, password deciphered, when the row exists).
    int readDeviceRow(int deviceId, Pelko_DeviceInfo* out);
    int readGroupRow(int groupId, Pelko_DeviceGroupInfo* out);

    // The device-list backup file "devices.backup" in a directory (DeviceBackup.cpp).
    static constexpr const char* kBackupFileName = "devices.backup";
    static constexpr int kMaxBackupLineBytes = 64 * 1024;
    // The most devices the client keeps; the add exports refuse the next one.
    static constexpr int kMaxDevices = 1000;
    struct BackupImportCounts
    {
        int added = 0;   // rows inserted
        int skipped = 0; // non-empty lines not taken: not of the exported form, or refused by the table
    };
    // Writes one line per Devices row: 0, or -1 when the directory is empty or the file cannot be
    // written. Texts are quoted with their single quotes doubled; the file is made 0600.
    int exportBackup(const QString& directory);
    // Adds the rows of the file to the database (not to the cached list, which the next
    // loadDevices reads): 0 once the whole file was read, -1 when it is missing or unreadable;
    // the counts, also written to the error log, tell how many rows were taken. When the database
    // does not keep the rows (its commit failed) none is taken: the store's lastWriteResult(), or
    // -1 when the folder does not say why.
    // Only lines of the exported form are taken, their values bound into one fixed INSERT; every
    // other line is skipped, so the file can never run a statement of its own. Skipped too: a line
    // over kMaxBackupLineBytes, an integer beyond 32 bits (or an ID below 1), a device whose name
    // or address another device has, and every row once the table holds kMaxDevices.
    int importBackup(const QString& directory, BackupImportCounts* counts = nullptr);

    // The database behind the store, for batched writes and for tests.
    CStoreBase& store() { return m_store; }

private:
    CDeviceInfoManager();
    ~CDeviceInfoManager();

    bool isCloud() const;
    // Puts a copy of *record in place of the cached record of its id (login fields kept as stored
    // when asked, and written back into *record); false when the id is unknown.
    bool replaceCached(Pelko_DeviceInfo* record, bool keepLoginFields);
    void fillFromRow(const QSqlQuery& row, Pelko_DeviceInfo* record) const;
    static QVariantList rowValues(const Pelko_DeviceInfo& record, const QByteArray& passwordHex);
    DeviceRecord findDevice(const std::function<bool(const Pelko_DeviceInfo&)>& match);
    bool copyFirstMatch(const std::function<bool(const Pelko_DeviceInfo&)>& match, Pelko_DeviceInfo* out);
    int nextFreeDeviceId() const;
    int nextFreeGroupId() const;

    std::map<int, DeviceRecord> m_devices;
    // Standard recursive mutexes: the thread checker follows them (a QRecursiveMutex locks inside
    // Qt, where it cannot see), and the login write-back races the readers of these fields.
    std::recursive_mutex m_deviceMutex;
    // Devices whose removal has begun (under m_deviceMutex).
    std::set<int> m_removing;
    std::map<int, GroupRecord> m_groups;
    std::recursive_mutex m_groupMutex;
    // Cursors: the smallest id not yet returned, or none when the walk ended.
    int m_deviceCursor = 0;
    bool m_deviceCursorEnded = true;
    int m_groupCursor = 0;
    bool m_groupCursorEnded = true;
    CStoreBase m_store;
};
