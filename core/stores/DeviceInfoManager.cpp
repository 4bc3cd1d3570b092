/*
 * Keeps the device and group lists in two id-ordered maps and, for a local account, also in the
 * Devices and Groups tables behind m_store. The load methods fill the maps from the tables; after
 * that the get and copy methods answer from memory, while additions, changes and removals go to
 * both sides. A cloud account uses the maps alone. Each map has its own mutex, and a stored record
 * is replaced instead of edited, so one that was handed out stays readable after an update or a
 * removal. Passwords are plain in memory and hex cipher text in the table.
 */
#include "core/stores/DeviceInfoManager.h"

#include "core/base/Cipher.h"
#include "core/base/CodePage.h"
#include "core/base/LanSearchRecords.h"
#include "core/base/LibraryParts.h"
#include "core/base/Secrets.h"
#include "core/base/WriteLogThread.h"
#include "core/stores/DataDirectory.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariant>
#include <cstring>
#include <mutex>

// The column order is part of the contract: fillFromRow reads a SELECT * by position, from ID at 0
// to AlarmInputChan at 15. AUTOINCREMENT keeps the id of a deleted row from being given to a later
// one.
const char* const CDeviceInfoManager::kCreateDevices =
    "CREATE TABLE Devices (ID INTEGER PRIMARY KEY AUTOINCREMENT,GroupID INTEGER NOT NULL,Name VARCHAR(64) "
    "NOT "
    "NULL,Address VARCHAR(32),Port INTEGER NOT NULL,CloudID VARCHAR(64),MAC VARCHAR(32),UserName VARCHAR(64) "
    "NOT "
    "NULL,Password VARCHAR(64),AnalogChan INTEGER,DigitalChan INTEGER,AlarmChan INTEGER,DeviceType "
    "INTEGER,LoginType INTEGER NOT NULL,Vendor INTEGER,AlarmInputChan INTEGER)";
// Ids given by the table start at 1, which leaves 0 free for the built-in group that exists only
// in memory.
const char* const CDeviceInfoManager::kCreateGroups =
    "CREATE TABLE Groups (ID INTEGER PRIMARY KEY AUTOINCREMENT,Name VARCHAR(64) NOT NULL)";

namespace {

// A record as the store keeps it. Records are never changed once shared: a change replaces the
// record, and whoever holds the old one keeps reading it whole. The reference count and the
// removed flag of the public struct are no longer counted with; they keep the values a stored
// record always showed (1 and 0), for callers that read those bytes.
CDeviceInfoManager::DeviceRecord storedRecord(const Pelko_DeviceInfo& values)
{
    // A fresh copy, so that later changes the caller makes to its own struct do not reach the
    // store.
    auto record = std::make_shared<Pelko_DeviceInfo>(values);
    record->RefCount = 1;
    record->Removed = 0;
    return record;
}

// Fifteen placeholders in the order of rowValues. ID is left out because the database assigns it.
const QString kInsertDevice = QStringLiteral(
    "INSERT INTO Devices (GroupID, Name, Address, Port,CloudID,MAC,UserName,Password,AnalogChan, "
    "DigitalChan,AlarmChan,DeviceType,LoginType,Vendor,AlarmInputChan) VALUES(?,?,?,?, ?,?, ?,?, ?, ?, ?, ?, "
    "?, ?,?)");
// Takes the same fifteen values as the insert, then the ID for the WHERE clause as the sixteenth.
const QString kUpdateDevice = QStringLiteral(
    "UPDATE Devices SET GroupID=?,Name=?,Address=?,Port=?,CloudID=?,MAC=?,UserName=?,Password=?, "
    "AnalogChan=?, DigitalChan=?,AlarmChan=?, DeviceType=?,LoginType=?,Vendor=?,AlarmInputChan=? WHERE ID=?");

void log(const QString& line)
{
    CWriteLogThread::instance()->append(line);
}

QString utf8(const char* field, size_t size)
{
    // The length is bounded by the field size, since a field filled to its last byte has no
    // terminator to stop at.
    return QString::fromUtf8(field, int(strnlen(field, size)));
}

// N comes from the array type, so the bound always matches the field and a bare pointer does not
// compile.
template <size_t N> QString fieldString(const char (&field)[N])
{
    return utf8(field, N);
}

// Hex text of the enciphered password, as the Password column holds it; fillFromRow does the
// reverse when a row is read.
QByteArray encipher(const Pelko_DeviceInfo& record)
{
    return pelko::encryptPasswordHex(pelko::fieldBytes(record.Password), pelko::secrets().deviceKeyA);
}

} // namespace

CDeviceInfoManager* CDeviceInfoManager::instance()
{
    // The factory runs only when the library's parts hold no device store yet.
    return pelko::libraryParts().deviceStore.get([] { return new CDeviceInfoManager; });
}

// Ends the store together with its maps. Device and group records still held by callers survive,
// because they are shared pointers, but a raw pointer from instance() does not.
void CDeviceInfoManager::destroyInstance()
{
    pelko::endLibraryPart(&pelko::LibraryParts::deviceStore,
                          [](CDeviceInfoManager* object) { delete object; });
}

// No rows are read here: until loadDevices and loadGroups have run, the maps hold nothing but the
// built-in group.
CDeviceInfoManager::CDeviceInfoManager()
    : m_store(QString::fromLatin1(kConnectionName), QString::fromLatin1(kFileName),
              {QString::fromLatin1(kCreateDevices), QString::fromLatin1(kCreateGroups)})
{
    // The built-in group is there from the start: a device can go to it even while the groups
    // cannot be read (a data folder that takes no file yet), and once the folder takes writes the
    // device is kept without a reload.
    auto group = std::make_shared<Pelko_DeviceGroupInfo>();
    std::strcpy(group->Name, kDefaultGroupName);
    m_groups[0] = group;
    if (!isCloud()) {
        // Open (and create the tables) now when a data directory is set, as the first use did.
        QSqlDatabase db;
        m_store.database(&db);
    }
}

CDeviceInfoManager::~CDeviceInfoManager() = default;

// Asked anew on each call, so the same store object follows a login that changes the account kind.
bool CDeviceInfoManager::isCloud() const
{
    return pelko::accountKind() == pelko::AccountCloud;
}

// The order must match the placeholders of kInsertDevice and kUpdateDevice, as the values are
// bound by position. The password comes in already enciphered, which keeps the plain one out of
// the SQL values.
QVariantList CDeviceInfoManager::rowValues(const Pelko_DeviceInfo& r, const QByteArray& passwordHex)
{
    return {r.GroupID,
            fieldString(r.Name),
            fieldString(r.Address),
            r.Port,
            fieldString(r.CloudID),
            fieldString(r.MAC),
            fieldString(r.UserName),
            QString::fromLatin1(passwordHex),
            r.AnalogChan,
            r.DigitalChan,
            r.AlarmChan,
            r.DeviceType,
            r.LoginType,
            r.Vendor,
            r.AlarmInputChan};
}

void CDeviceInfoManager::fillFromRow(const QSqlQuery& row, Pelko_DeviceInfo* record) const
{
    // Gives the fields that have no column, such as the login and upgrade handles, their starting
    // values before the row is laid over them.
    initDeviceInfo(record);
    record->ID = row.value(0).toInt();
    record->GroupID = row.value(1).toInt();
    pelko::copyToField(record->Name, row.value(2).toString().toUtf8());
    pelko::copyToField(record->Address, row.value(3).toString().toUtf8());
    record->Port = row.value(4).toInt();
    pelko::copyToField(record->CloudID, row.value(5).toString().toUtf8());
    pelko::copyToField(record->MAC, row.value(6).toString().toUtf8());
    pelko::copyToField(record->UserName, row.value(7).toString().toUtf8());
    // The whole stored column is deciphered, so passwords longer than 32 characters survive.
    std::memset(record->Password, 0, sizeof record->Password);
    const QByteArray hex = row.value(8).toString().toLatin1();
    pelko::decryptDevicePassword(hex.constData(), record->Password, sizeof record->Password, true);
    record->AnalogChan = row.value(9).toInt();
    record->DigitalChan = row.value(10).toInt();
    record->AlarmChan = row.value(11).toInt();
    record->DeviceType = row.value(12).toInt();
    record->LoginType = row.value(13).toInt();
    record->Vendor = row.value(14).toInt();
    record->AlarmInputChan = row.value(15).toInt();
}

bool CDeviceInfoManager::loadDevices()
{
    // A cloud account's devices live in memory only: there is no database to read them from, and
    // reading one would replace the account's list.
    if (isCloud())
        return false;
    QSqlQuery query;
    // The query runs before the map is cleared, so a failed SELECT leaves the present list as it
    // was.
    if (!m_store.exec(QStringLiteral("SELECT * FROM Devices"), {}, &query)) {
        log(QStringLiteral("read all devices from db failed, select* from devices error"));
        return false;
    }
    {
        QMutexLocker lock(&m_deviceMutex);
        m_devices.clear();
    }
    // QSqlQuery::size() gives -1 when the driver cannot report the number of rows, so the logged
    // figure is not always a count.
    log(QStringLiteral("real all devices from db, query size = %1").arg(query.size()));
    while (query.next()) {
        Pelko_DeviceInfo values;
        fillFromRow(query, &values);
        // The lock is taken row by row, not for the whole load: other threads can read in between
        // and may then see a list that is still filling.
        QMutexLocker lock(&m_deviceMutex);
        m_devices.emplace(values.ID, storedRecord(values)); // an id already present keeps the first record
    }
    return true;
}

bool CDeviceInfoManager::loadGroups()
{
    if (isCloud())
        return false;
    QSqlQuery query;
    if (!m_store.exec(QStringLiteral("SELECT * FROM Groups"), {}, &query)) {
        log(QStringLiteral("read all groups from db failed, select* from groups err"));
        return false;
    }
    {
        // Clearing and putting back group 0 happen under one lock, so no reader finds the list
        // without the built-in group.
        QMutexLocker lock(&m_groupMutex);
        m_groups.clear();
        auto group = std::make_shared<Pelko_DeviceGroupInfo>();
        std::strcpy(group->Name, kDefaultGroupName);
        m_groups[0] = group;
    }
    while (query.next()) {
        auto group = std::make_shared<Pelko_DeviceGroupInfo>();
        group->ID = query.value(0).toInt();
        pelko::copyToField(group->Name, query.value(1).toString().toUtf8());
        QMutexLocker lock(&m_groupMutex);
        m_groups.emplace(group->ID, std::move(group));
    }
    return true;
}

// To be called with m_deviceMutex held. The map is ordered, so its last key is the largest: ids 2,
// 5 and 9 give 10, and an empty map gives 1. The lower limit of 1 matters only if the largest key
// is negative.
int CDeviceInfoManager::nextFreeDeviceId() const
{
    return m_devices.empty() ? 1 : std::max(1, m_devices.rbegin()->first + 1);
}

// The group counterpart, to be called with m_groupMutex held. With only the built-in group 0
// present it gives 1.
int CDeviceInfoManager::nextFreeGroupId() const
{
    return m_groups.empty() ? 1 : std::max(1, m_groups.rbegin()->first + 1);
}

// Returns 1 when the device was added and 0 otherwise, and writes the new id into the caller's
// record. A local device goes to the table first and enters the map only once the database has
// given it an id, so a failed insert leaves the list unchanged. Names and addresses are not
// compared with those of other devices here.
int CDeviceInfoManager::addDevice(Pelko_DeviceInfo* record)
{
    if (!record)
        return 0;
    const bool cloud = isCloud();
    log(QStringLiteral("database insert device, type = %1").arg(cloud ? 1 : 0));
    if (cloud) {
        // Largest id + 1: an id freed by a removal is never handed to a new device.
        QMutexLocker lock(&m_deviceMutex);
        // Choosing the id and storing the record share one lock; otherwise two threads adding at
        // once could pick the same id.
        record->ID = nextFreeDeviceId();
        m_devices[record->ID] = storedRecord(*record);
        return 1;
    }

    QSqlQuery query;
    const bool inserted = m_store.exec(kInsertDevice, rowValues(*record, encipher(*record)), &query);
    log(QStringLiteral("account local: database insert device, result = %1").arg(inserted ? 1 : 0));
    if (!inserted)
        return 0;
    // The new row's own id, not the first row that happens to carry the same name.
    bool ok = false;
    const int id = query.lastInsertId().toInt(&ok);
    if (!ok || id <= 0) {
        log(QStringLiteral(
                "account local: database insert device failed, select* from devices, device name = %1")
                .arg(fieldString(record->Name)));
        return 0;
    }
    // The id is set before the copy is made, so that the stored record carries the same id as its
    // map key.
    record->ID = id;
    QMutexLocker lock(&m_deviceMutex);
    m_devices[id] = storedRecord(*record);
    return 1;
}

// Returns 1 and fills in group->ID on success. When the INSERT fails it returns 0, with the
// caller's struct and the map untouched.
int CDeviceInfoManager::addGroup(Pelko_DeviceGroupInfo* group)
{
    if (!group)
        return 0;
    int id = 0;
    if (isCloud()) {
        QMutexLocker lock(&m_groupMutex);
        id = nextFreeGroupId();
    } else {
        QSqlQuery query;
        if (!m_store.exec(QStringLiteral("INSERT INTO Groups (Name)VALUES(?)"), {fieldString(group->Name)},
                          &query))
            return 0;
        id = query.lastInsertId().toInt();
    }
    group->ID = id;
    QMutexLocker lock(&m_groupMutex);
    m_groups[id] = std::make_shared<Pelko_DeviceGroupInfo>(*group);
    return 1;
}

// Swaps the stored record for a copy of the given one; false when the id is unknown. With
// keepLoginFields, the login result, the handles, the channel counts and the device type are first
// copied from the stored record into the caller's, so an edit of name or address does not wipe
// what the running session has set. The caller's record is changed on purpose: updateDevice then
// writes these same values to the row.
bool CDeviceInfoManager::replaceCached(Pelko_DeviceInfo* record, bool keepLoginFields)
{
    QMutexLocker lock(&m_deviceMutex);
    auto it = m_devices.find(record->ID);
    if (it == m_devices.end())
        return false;
    if (keepLoginFields) {
        const Pelko_DeviceInfo& stored = *it->second;
        record->LoginResult = stored.LoginResult;
        record->LoginHandle = stored.LoginHandle;
        record->UpgradeHandle = stored.UpgradeHandle;
        record->AnalogChan = stored.AnalogChan;
        record->DigitalChan = stored.DigitalChan;
        record->AlarmInputChan = stored.AlarmInputChan;
        record->AlarmChan = stored.AlarmChan;
        record->DeviceType = stored.DeviceType;
    }
    // Only the map's pointer changes; whoever got the former record goes on reading the former
    // values.
    it->second = storedRecord(*record);
    return true;
}

// Changes memory only: the row keeps its old values, which the next loadDevices brings back. The
// caller's record is const, so the stored login fields are merged into a local copy.
int CDeviceInfoManager::updateCachedDevice(const Pelko_DeviceInfo& record)
{
    Pelko_DeviceInfo copy = record;
    return replaceCached(&copy, true) ? 1 : 0;
}

// Returns 0 when the id is not in the map or the UPDATE fails. Memory is replaced first, so an id
// the list does not know never reaches the database. With keepLoginFields false, the caller's
// login fields replace the stored ones.
int CDeviceInfoManager::updateDevice(const Pelko_DeviceInfo& record, bool keepLoginFields)
{
    Pelko_DeviceInfo copy = record;
    if (!replaceCached(&copy, keepLoginFields))
        return 0;
    if (isCloud())
        return 1;
    QVariantList values = rowValues(copy, encipher(copy));
    // The sixteenth value, for WHERE ID=?.
    values << copy.ID;
    return m_store.exec(kUpdateDevice, values) ? 1 : 0;
}

// Returns true for an unknown id as well. The lock ends before the DELETE, so readers of the list
// do not wait for the database, and the DELETE runs even when the map held no such device.
bool CDeviceInfoManager::removeDevice(int deviceId)
{
    {
        QMutexLocker lock(&m_deviceMutex);
        auto it = m_devices.find(deviceId);
        m_removing.erase(deviceId);
        // A holder of the record keeps its copy; the store forgets it.
        if (it != m_devices.end())
            m_devices.erase(it);
    }
    if (!isCloud())
        m_store.exec(QStringLiteral("DELETE From Devices WHERE ID=?"), {deviceId});
    return true;
}

// False for group 0 and for an id not in the map, in which case no DELETE is run. Devices that
// carry the group's id are not touched here.
bool CDeviceInfoManager::removeGroup(int groupId)
{
    // The built-in "Default Group" has no row: removing it would only hide it until the next
    // reload, while its devices stay in it.
    if (groupId == 0)
        return false;
    {
        QMutexLocker lock(&m_groupMutex);
        auto it = m_groups.find(groupId);
        if (it == m_groups.end())
            return false;
        m_groups.erase(it);
    }
    if (!isCloud())
        m_store.exec(QStringLiteral("DELETE From Groups WHERE ID=?"), {groupId});
    return true;
}

// The name must leave one byte of the field for the terminator. An unknown id returns false before
// the table is touched.
bool CDeviceInfoManager::renameGroup(int groupId, const QByteArray& name)
{
    // The row would keep the whole name and the list a cut one: a name that does not fit is
    // refused.
    if (size_t(name.size()) >= sizeof(Pelko_DeviceGroupInfo::Name))
        return false;
    {
        QMutexLocker lock(&m_groupMutex);
        auto it = m_groups.find(groupId);
        if (it == m_groups.end())
            return false;
        // The copy is renamed and then put in place of the old record, because others may be
        // reading the old one without the lock.
        auto renamed = std::make_shared<Pelko_DeviceGroupInfo>(*it->second);
        pelko::copyToField(renamed->Name, name);
        it->second = std::move(renamed);
    }
    if (isCloud())
        return true;
    return m_store.exec(QStringLiteral("UPDATE Groups SET Name=? WHERE ID=?"),
                        {QString::fromUtf8(name), groupId});
}

// Null for an unknown id. The record is a snapshot: a later update puts a new one into the map, so
// call again to see fresh values.
CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getDevice(int deviceId)
{
    QMutexLocker lock(&m_deviceMutex);
    auto it = m_devices.find(deviceId);
    return it == m_devices.end() ? nullptr : it->second;
}

CDeviceInfoManager::GroupRecord CDeviceInfoManager::getGroup(int groupId)
{
    QMutexLocker lock(&m_groupMutex);
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? nullptr : it->second;
}

// Walks the devices in ascending id order and returns the first match, so the smallest id wins
// when several qualify. The predicate runs with m_deviceMutex held and should stay short.
CDeviceInfoManager::DeviceRecord
CDeviceInfoManager::findDevice(const std::function<bool(const Pelko_DeviceInfo&)>& match)
{
    QMutexLocker lock(&m_deviceMutex);
    for (auto& entry : m_devices) {
        if (match(*entry.second))
            return entry.second;
    }
    return nullptr;
}

CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getDeviceByName(const QByteArray& name)
{
    // Compares bytes, so upper and lower case differ and the name must be in the encoding of the
    // stored field.
    return findDevice([&](const Pelko_DeviceInfo& d) { return pelko::fieldBytes(d.Name) == name; });
}

CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getDeviceByAddress(const QByteArray& address)
{
    return findDevice([&](const Pelko_DeviceInfo& d) { return pelko::fieldBytes(d.Address) == address; });
}

CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getDeviceByCloudId(const QByteArray& cloudId)
{
    return findDevice([&](const Pelko_DeviceInfo& d) { return pelko::fieldBytes(d.CloudID) == cloudId; });
}

CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getDeviceByIdString(const QByteArray& key)
{
    // A key of 35 bytes is still tried and one of 36 is refused before it is split. Both parts
    // must then match the same device.
    if (key.size() >= 36)
        return nullptr;
    QByteArray serial, mac;
    if (!pelko::splitDeviceKey(key, &serial, &mac))
        return nullptr;
    return findDevice([&](const Pelko_DeviceInfo& d) {
        return pelko::fieldBytes(d.CloudID) == serial && pelko::fieldBytes(d.MAC) == mac;
    });
}

// The handle is compared together with the vendor: handle 3 of vendor 1 does not find a device
// logged in with handle 3 under vendor 2.
CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getDeviceByLoginHandle(int vendor, int handle)
{
    return findDevice(
        [&](const Pelko_DeviceInfo& d) { return d.LoginHandle == handle && d.Vendor == vendor; });
}

CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getDeviceByUpgradeHandle(int handle)
{
    return findDevice([&](const Pelko_DeviceInfo& d) { return d.UpgradeHandle == handle; });
}

// Positions count from 0 in id order and shift when the list changes. With ids 2, 5 and 9,
// position 1 is device 5; once device 2 is removed it is device 9.
CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getDeviceAt(int position)
{
    QMutexLocker lock(&m_deviceMutex);
    if (position < 0 || position >= int(m_devices.size()))
        return nullptr;
    auto it = m_devices.begin();
    std::advance(it, position);
    return it->second;
}

CDeviceInfoManager::GroupRecord CDeviceInfoManager::getGroupByName(const QByteArray& name)
{
    QMutexLocker lock(&m_groupMutex);
    GroupRecord found;
    for (auto& entry : m_groups) {
        // The loop does not stop at a match, so the last one wins: if groups 2 and 6 share a name,
        // group 6 is returned. The device lookups do the opposite and take the first.
        if (pelko::fieldBytes(entry.second->Name) == name)
            found = entry.second;
    }
    return found;
}

// The inverse of getDeviceAt: with ids 2, 5 and 9, device 9 gives 2 and an unknown id gives -1.
int CDeviceInfoManager::positionOf(int deviceId)
{
    QMutexLocker lock(&m_deviceMutex);
    int position = 0;
    for (auto& entry : m_devices) {
        if (entry.first == deviceId)
            return position;
        ++position;
    }
    return -1;
}

// Starts the walk that getNextDevice continues. The store has a single device cursor, so a second
// walk started meanwhile restarts the first one.
CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getFirstDevice()
{
    QMutexLocker lock(&m_deviceMutex);
    log(QStringLiteral("Get first device info, device count = %1").arg(m_devices.size()));
    if (m_devices.empty()) {
        m_deviceCursorEnded = true;
        return nullptr;
    }
    auto it = m_devices.begin();
    // The cursor is the smallest id still to visit, not an iterator, so a removal between two
    // calls cannot invalidate it. With ids 2, 5 and 9 it becomes 3; if device 5 is then removed,
    // the next call finds 9.
    m_deviceCursor = it->first + 1;
    m_deviceCursorEnded = false;
    return it->second;
}

CDeviceInfoManager::DeviceRecord CDeviceInfoManager::getNextDevice()
{
    QMutexLocker lock(&m_deviceMutex);
    if (m_deviceCursorEnded)
        return nullptr;
    auto it = m_devices.lower_bound(m_deviceCursor);
    if (it == m_devices.end()) {
        // The end is remembered: a device added afterwards is not returned until getFirstDevice
        // starts a new walk.
        m_deviceCursorEnded = true;
        return nullptr;
    }
    m_deviceCursor = it->first + 1;
    return it->second;
}

// The same walk over the groups, with a cursor of its own. The built-in group has the smallest id,
// 0, and so comes first, which sets the cursor to 1.
CDeviceInfoManager::GroupRecord CDeviceInfoManager::getFirstGroup()
{
    QMutexLocker lock(&m_groupMutex);
    if (m_groups.empty()) {
        m_groupCursorEnded = true;
        return nullptr;
    }
    auto it = m_groups.begin();
    m_groupCursor = it->first + 1;
    m_groupCursorEnded = false;
    return it->second;
}

CDeviceInfoManager::GroupRecord CDeviceInfoManager::getNextGroup()
{
    QMutexLocker lock(&m_groupMutex);
    if (m_groupCursorEnded)
        return nullptr;
    auto it = m_groups.lower_bound(m_groupCursor);
    if (it == m_groups.end()) {
        m_groupCursorEnded = true;
        return nullptr;
    }
    m_groupCursor = it->first + 1;
    return it->second;
}

// Copies the whole record while the lock is held. On false, out is left as it was.
bool CDeviceInfoManager::copyDevice(int deviceId, Pelko_DeviceInfo* out)
{
    QMutexLocker lock(&m_deviceMutex);
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end() || !out)
        return false;
    *out = *it->second;
    return true;
}

bool CDeviceInfoManager::copyFirstMatch(const std::function<bool(const Pelko_DeviceInfo&)>& match,
                                        Pelko_DeviceInfo* out)
{
    QMutexLocker lock(&m_deviceMutex);
    for (const auto& entry : m_devices) {
        if (match(*entry.second)) {
            // A match with nowhere to copy it ends the search with false, the same answer as no
            // match at all.
            if (!out)
                return false;
            *out = *entry.second;
            return true;
        }
    }
    return false;
}

bool CDeviceInfoManager::copyDeviceByName(const QByteArray& name, Pelko_DeviceInfo* out)
{
    return copyFirstMatch([&](const Pelko_DeviceInfo& d) { return pelko::fieldBytes(d.Name) == name; }, out);
}

bool CDeviceInfoManager::copyDeviceByAddress(const QByteArray& address, Pelko_DeviceInfo* out)
{
    return copyFirstMatch([&](const Pelko_DeviceInfo& d) { return pelko::fieldBytes(d.Address) == address; },
                          out);
}

bool CDeviceInfoManager::copyDeviceByCloudId(const QByteArray& cloudId, Pelko_DeviceInfo* out)
{
    return copyFirstMatch([&](const Pelko_DeviceInfo& d) { return pelko::fieldBytes(d.CloudID) == cloudId; },
                          out);
}

// Applies the same key limit and the same two comparisons as getDeviceByIdString, but gives the
// caller a copy instead of a shared record.
bool CDeviceInfoManager::copyDeviceByIdString(const QByteArray& key, Pelko_DeviceInfo* out)
{
    QByteArray serial, mac;
    if (key.size() >= 36 || !pelko::splitDeviceKey(key, &serial, &mac))
        return false;
    return copyFirstMatch(
        [&](const Pelko_DeviceInfo& d) {
            return pelko::fieldBytes(d.CloudID) == serial && pelko::fieldBytes(d.MAC) == mac;
        },
        out);
}

bool CDeviceInfoManager::copyDeviceByLoginHandle(int vendor, int handle, Pelko_DeviceInfo* out)
{
    return copyFirstMatch(
        [&](const Pelko_DeviceInfo& d) { return d.LoginHandle == handle && d.Vendor == vendor; }, out);
}

bool CDeviceInfoManager::copyDeviceByUpgradeHandle(int handle, Pelko_DeviceInfo* out)
{
    return copyFirstMatch([&](const Pelko_DeviceInfo& d) { return d.UpgradeHandle == handle; }, out);
}

// Uses the same positions as getDeviceAt; a position outside the list returns false and leaves out
// unchanged.
bool CDeviceInfoManager::copyDeviceAt(int position, Pelko_DeviceInfo* out)
{
    QMutexLocker lock(&m_deviceMutex);
    if (!out || position < 0 || position >= int(m_devices.size()))
        return false;
    auto it = m_devices.begin();
    std::advance(it, position);
    *out = *it->second;
    return true;
}

bool CDeviceInfoManager::copyGroup(int groupId, Pelko_DeviceGroupInfo* out)
{
    QMutexLocker lock(&m_groupMutex);
    auto it = m_groups.find(groupId);
    if (it == m_groups.end() || !out)
        return false;
    *out = *it->second;
    return true;
}

bool CDeviceInfoManager::copyFirstDevice(Pelko_DeviceInfo* out)
{
    // getFirstDevice locks m_deviceMutex again on the same thread, so this works only with a
    // recursive mutex. The same holds for the three copy methods that follow.
    QMutexLocker lock(&m_deviceMutex);
    const DeviceRecord d = getFirstDevice();
    if (!d || !out)
        return false;
    *out = *d;
    return true;
}

bool CDeviceInfoManager::copyNextDevice(Pelko_DeviceInfo* out)
{
    QMutexLocker lock(&m_deviceMutex);
    // The cursor moves before out is checked, so a call with null still uses up one device of the
    // walk.
    const DeviceRecord d = getNextDevice();
    if (!d || !out)
        return false;
    *out = *d;
    return true;
}

bool CDeviceInfoManager::copyFirstGroup(Pelko_DeviceGroupInfo* out)
{
    QMutexLocker lock(&m_groupMutex);
    const GroupRecord g = getFirstGroup();
    if (!g || !out)
        return false;
    *out = *g;
    return true;
}

bool CDeviceInfoManager::copyNextGroup(Pelko_DeviceGroupInfo* out)
{
    QMutexLocker lock(&m_groupMutex);
    const GroupRecord g = getNextGroup();
    if (!g || !out)
        return false;
    *out = *g;
    return true;
}

// A copy of the whole list in id order, taken under one lock, so it shows a single moment. It can
// be walked without the lock and does not disturb the cursor.
std::vector<Pelko_DeviceInfo> CDeviceInfoManager::devices()
{
    QMutexLocker lock(&m_deviceMutex);
    std::vector<Pelko_DeviceInfo> out;
    out.reserve(m_devices.size());
    for (const auto& entry : m_devices)
        out.push_back(*entry.second);
    return out;
}

std::vector<Pelko_DeviceGroupInfo> CDeviceInfoManager::groups()
{
    QMutexLocker lock(&m_groupMutex);
    std::vector<Pelko_DeviceGroupInfo> out;
    out.reserve(m_groups.size());
    for (const auto& entry : m_groups)
        out.push_back(*entry.second);
    return out;
}

int CDeviceInfoManager::deviceCount()
{
    QMutexLocker lock(&m_deviceMutex);
    return int(m_devices.size());
}

// Counts the built-in group too, so a list without groups of the user's own gives 1.
int CDeviceInfoManager::groupCount()
{
    QMutexLocker lock(&m_groupMutex);
    return int(m_groups.size());
}

// Reads the table and passes the map by. Returns -1 for a null out and 0 for a cloud account. A
// result of 1 says only that the database was asked: without a row of that id, out keeps what the
// caller put there.
int CDeviceInfoManager::readDeviceRow(int deviceId, Pelko_DeviceInfo* out)
{
    if (!out)
        return -1;
    if (isCloud())
        return 0;
    QSqlQuery query;
    if (m_store.exec(QStringLiteral("SELECT * FROM Devices WHERE ID=?"), {deviceId}, &query) && query.next())
        fillFromRow(query, out);
    return 1;
}

// Uses the same return values as readDeviceRow. Group 0 has no row, so asking for it returns 1
// with out unchanged.
int CDeviceInfoManager::readGroupRow(int groupId, Pelko_DeviceGroupInfo* out)
{
    if (!out)
        return -1;
    if (isCloud())
        return 0;
    QSqlQuery query;
    if (m_store.exec(QStringLiteral("SELECT * FROM Groups WHERE ID=?"), {groupId}, &query) && query.next()) {
        out->ID = query.value(0).toInt();
        pelko::copyToField(out->Name, query.value(1).toString().toUtf8());
    }
    return 1;
}
