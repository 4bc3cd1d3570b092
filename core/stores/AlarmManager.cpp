/*
 * Keeps alarm settings per device and channel, both in memory and in the Alarm table, which has
 * one row per alarm type. loadAlarmSettings() copies the table's rows into CAlarmSettingsCache;
 * AlarmChannelSettings::updateFrom() changes a cached entry and then writes it through
 * CAlarmManager. The manager's other methods work on the table and leave the cache as it is. The
 * cache's mutex guards its map and each entry's own lock guards that entry's fields; where both
 * are held, the cache's mutex is taken first.
 */
#include "core/stores/AlarmManager.h"

#include "core/base/CodePage.h"
#include "core/base/LibraryParts.h"
#include "core/stores/StoreBase.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariant>
#include <cstring>
#include <mutex>

// The rows are read with SELECT * and by position: 1 DevID, 2 Channel, 3 Type, 4 Enable, 5 Sound,
// 6 SoundFile, 7 MaxWnd. A column added or moved before the end shifts what fillEntry() and
// loadAlarmSettings() read.
const char* const CAlarmManager::kCreateAlarm =
    "CREATE TABLE Alarm (ID INTEGER PRIMARY KEY AUTOINCREMENT,DevID INTEGER NOT NULL,Channel INTEGER NOT "
    "NULL,Type INTEGER NOT NULL,Enable INTEGER NOT NULL,Sound INTEGER NOT NULL,SoundFile VARCHAR(256) NOT "
    "NULL,MaxWnd INTEGER NOT NULL)";

namespace {

const QString kSelectAll = QStringLiteral("SELECT * FROM Alarm");
const QString kInsert = QStringLiteral(
    "INSERT INTO Alarm (DevID, Channel, Type,Enable,Sound,SoundFile,MaxWnd) VALUES(?,?,?,?,?,?, ?)");
const QString kUpdate = QStringLiteral(
    "UPDATE Alarm SET Enable=?,Sound=?,SoundFile=?,MaxWnd=? WHERE DevID=? AND Channel=? AND Type=?");
const QString kDelete = QStringLiteral("DELETE From Alarm WHERE DevID=? AND Channel=?");
const QString kSelectOne = QStringLiteral("SELECT * FROM Alarm WHERE DevID=? AND Channel=? AND Type=?");

// The field holds text in the local 8-bit encoding while the database takes Unicode; fillEntry()
// converts the other way.
QString soundFile(const AlarmTypeSetting& entry)
{
    return QString::fromLocal8Bit(pelko::fieldBytes(entry.SoundFile));
}

void fillEntry(AlarmTypeSetting* entry, int type, const QSqlQuery& row)
{
    entry->Type = type;
    entry->Enable = row.value(4).toInt() != 0;
    entry->Sound = row.value(5).toInt() != 0;
    pelko::copyToField(entry->SoundFile, row.value(6).toString().toLocal8Bit());
    entry->MaxWnd = row.value(7).toInt() != 0;
}

} // namespace

// The zeroed block leaves each type disabled, with an empty sound file and MaxWnd off; Sound alone
// starts switched on.
Pelko_AlarmSettings defaultAlarmSettings(int32_t devId, int32_t channel)
{
    Pelko_AlarmSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.DevID = devId;
    settings.Channel = channel;
    for (int k = 0; k < PELKO_ALARM_TYPE_COUNT; ++k) {
        settings.Types[k].Type = k;
        settings.Types[k].Sound = 1;
    }
    return settings;
}

AlarmChannelSettings::AlarmChannelSettings() : AlarmChannelSettings(0, 0) {}

AlarmChannelSettings::AlarmChannelSettings(int32_t devId, int32_t channel)
    : Pelko_AlarmSettings(defaultAlarmSettings(devId, channel))
{
}

// DevID and Channel are not taken from the argument: the entry keeps its own, and these choose the
// rows that are updated. The result is that of the database write; the entry in memory stays
// changed even when it fails.
bool AlarmChannelSettings::updateFrom(const Pelko_AlarmSettings& settings)
{
    Pelko_AlarmSettings copy;
    {
        QMutexLocker guard(&lock);
        for (int k = 0; k < PELKO_ALARM_TYPE_COUNT; ++k) {
            AlarmTypeSetting& to = Types[k];
            const AlarmTypeSetting& from = settings.Types[k];
            to.Type = from.Type;
            to.Enable = from.Enable;
            to.Sound = from.Sound;
            to.MaxWnd = from.MaxWnd;
            pelko::copyToField(to.SoundFile, pelko::fieldBytes(from.SoundFile));
        }
        // Takes just the plain settings part of this object, so that the database write below runs
        // without the entry's lock and readers need not wait for it.
        copy = *this;
    }
    return CAlarmManager::instance()->updateAlarmSettings(copy);
}

Pelko_AlarmSettings AlarmChannelSettings::snapshot()
{
    QMutexLocker guard(&lock);
    return *this;
}

CAlarmSettingsCache* CAlarmSettingsCache::instance()
{
    return pelko::libraryParts().alarmSettings.get([] { return new CAlarmSettingsCache; });
}

void CAlarmSettingsCache::destroyInstance()
{
    pelko::endLibraryPart(&pelko::LibraryParts::alarmSettings,
                          [](CAlarmSettingsCache* object) { delete object; });
}

// The caller must hold the cache's mutex. Null when the channel has no entry.
AlarmChannelSettings* CAlarmSettingsCache::findLocked(int32_t devId, int32_t channel)
{
    auto it = m_settings.find(Key(devId, channel));
    return it == m_settings.end() ? nullptr : it->second.get();
}

AlarmChannelSettings* CAlarmSettingsCache::findOrCreateLocked(int32_t devId, int32_t channel, bool* created)
{
    // operator[] adds an empty slot for an unknown key, so an empty slot here means a new channel,
    // which gets the default settings. The caller must hold the cache's mutex.
    auto& slot = m_settings[Key(devId, channel)];
    if (created)
        *created = !slot;
    if (!slot)
        slot = std::make_unique<AlarmChannelSettings>(devId, channel);
    return slot.get();
}

// An unknown channel gives false, leaves *out as it was and does not create an entry.
bool CAlarmSettingsCache::copy(int32_t devId, int32_t channel, Pelko_AlarmSettings* out)
{
    AlarmChannelSettings* entry = nullptr;
    {
        QMutexLocker guard(&m_mutex);
        entry = findLocked(devId, channel);
    }
    if (!entry || !out)
        return false;
    *out = entry->snapshot();
    return true;
}

size_t CAlarmSettingsCache::size()
{
    QMutexLocker guard(&m_mutex);
    return m_settings.size();
}

// Destroys the entries, so pointers obtained from findLocked() or findOrCreateLocked() must not be
// used afterwards.
void CAlarmSettingsCache::clear()
{
    QMutexLocker guard(&m_mutex);
    m_settings.clear();
}

CAlarmManager* CAlarmManager::instance()
{
    return pelko::libraryParts().alarmStore.get([] { return new CAlarmManager; });
}

void CAlarmManager::destroyInstance()
{
    pelko::endLibraryPart(&pelko::LibraryParts::alarmStore, [](CAlarmManager* object) { delete object; });
}

CAlarmManager::CAlarmManager()
    : m_store(std::make_unique<CStoreBase>(QString::fromLatin1(kConnectionName),
                                           QString::fromLatin1(kFileName),
                                           QStringList{QString::fromLatin1(kCreateAlarm)}))
{
    // Opening at creation raises (7,0) at once when the file cannot be opened; before a client
    // login there is no data directory and nothing is opened.
    QSqlDatabase db;
    m_store->database(&db);
}

CAlarmManager::~CAlarmManager() = default;

CStoreBase& CAlarmManager::store()
{
    return *m_store;
}

// Merges the rows into the cache: types without a row keep what the entry has, and entries without
// rows stay. A failed query leaves the cache unchanged.
bool CAlarmManager::loadAlarmSettings()
{
    QSqlQuery rows;
    if (!m_store->exec(kSelectAll, {}, &rows))
        return false;
    CAlarmSettingsCache* cache = CAlarmSettingsCache::instance();
    QMutexLocker guard(&cache->mutex());
    while (rows.next()) {
        // Comes before the type check, so even a row with a type out of range creates its
        // channel's entry, with defaults.
        AlarmChannelSettings* entry = cache->findOrCreateLocked(rows.value(1).toInt(), rows.value(2).toInt());
        const int type = rows.value(3).toInt();
        if (type < 0 || type >= PELKO_ALARM_TYPE_COUNT)
            continue;
        QMutexLocker entryGuard(&entry->lock);
        fillEntry(&entry->Types[type], type, rows);
    }
    return true;
}

// Meant for a channel that has no rows yet: the table has no unique key over device, channel and
// type, so a second call adds a second set.
bool CAlarmManager::insertAlarmSettings(const Pelko_AlarmSettings& settings)
{
    CStoreBase::Transaction transaction(*m_store);
    bool ok = true;
    for (int k = 0; k < PELKO_ALARM_TYPE_COUNT; ++k) {
        const AlarmTypeSetting& entry = settings.Types[k];
        // exec() stands before "&& ok" so that the remaining types are still written after one has
        // failed. The type stored is the index k, not entry.Type.
        ok = m_store->exec(kInsert, {settings.DevID, settings.Channel, k, entry.Enable ? 1 : 0,
                                     entry.Sound ? 1 : 0, soundFile(entry), entry.MaxWnd ? 1 : 0}) &&
             ok;
    }
    // The commit comes first in the condition, so it is attempted even when a row failed; the
    // result is then false although other rows may have been kept.
    return transaction.commit() && ok;
}

// An UPDATE that matches no row is no error in SQL, so true does not prove that the channel had
// rows.
bool CAlarmManager::updateAlarmSettings(const Pelko_AlarmSettings& settings)
{
    CStoreBase::Transaction transaction(*m_store);
    bool ok = true;
    for (int k = 0; k < PELKO_ALARM_TYPE_COUNT; ++k) {
        const AlarmTypeSetting& entry = settings.Types[k];
        // The values follow the placeholders in kUpdate: the four settings first, then the device,
        // channel and type that select the row.
        ok = m_store->exec(kUpdate, {entry.Enable ? 1 : 0, entry.Sound ? 1 : 0, soundFile(entry),
                                     entry.MaxWnd ? 1 : 0, settings.DevID, settings.Channel, k}) &&
             ok;
    }
    return transaction.commit() && ok;
}

// One statement removes the channel's rows of every type. The cached entry is not touched.
bool CAlarmManager::deleteAlarmSettings(int32_t devId, int32_t channel)
{
    m_store->exec(kDelete, {devId, channel});
    return true;
}

// Reads the table directly, past the cache. A type without a row leaves its part of *out as the
// caller passed it, and DevID and Channel are set once a row is found, so the caller should fill
// *out with defaults beforehand.
int CAlarmManager::readAlarmSettings(int32_t devId, int32_t channel, Pelko_AlarmSettings* out)
{
    if (!out)
        return 1;
    for (int k = 0; k < PELKO_ALARM_TYPE_COUNT; ++k) {
        QSqlQuery row;
        if (!m_store->exec(kSelectOne, {devId, channel, k}, &row) || !row.next())
            continue;
        out->DevID = devId;
        out->Channel = channel;
        fillEntry(&out->Types[k], k, row);
    }
    return 1;
}
