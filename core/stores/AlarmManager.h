#pragma once
// Alarm settings: how the client treats the seven alarm types of each device channel (enabled,
// sound and its file, enlarge the window). They live in "alarmSetting.db" in the logged-in user's
// data directory and, at run time, in CAlarmSettingsCache, which the alarm-settings exports read
// and write. CAlarmManager moves rows between the two.
#include "PelkoClient.h"

#include <QMutex>
#include <map>
#include <memory>
#include <utility>

class CStoreBase;

// One channel's settings: the exported record plus a lock of its own.
struct AlarmChannelSettings : Pelko_AlarmSettings
{
    // DevID 0, Channel 0, entry k with Type k, disabled, sound on, no window enlarging, no file.
    AlarmChannelSettings();
    AlarmChannelSettings(int32_t devId, int32_t channel);
    AlarmChannelSettings(const AlarmChannelSettings&) = delete;
    AlarmChannelSettings& operator=(const AlarmChannelSettings&) = delete;

    // Copies type, enable, sound, enlarge flag and sound file of the seven entries of settings
    // (the identity stays this record's) and writes them to the alarm settings store; false when
    // the store did not keep them (its lastWriteFault() says why).
    bool updateFrom(const Pelko_AlarmSettings& settings);
    // The exported record, copied under the lock.
    Pelko_AlarmSettings snapshot();

    QMutex lock;
};

// Defaults of one channel as the exported record.
Pelko_AlarmSettings defaultAlarmSettings(int32_t devId, int32_t channel);

// The run-time settings of every channel that has any, keyed by the (device, channel) pair.
class CAlarmSettingsCache
{
public:
    using Key = std::pair<int32_t, int32_t>;

    // Created on first use, ended with the library's runtime.
    static CAlarmSettingsCache* instance();
    static void destroyInstance();

    // Guards the map; the store holds it while it loads.
    QMutex& mutex() { return m_mutex; }
    // With the mutex held: the channel's record, or null.
    AlarmChannelSettings* findLocked(int32_t devId, int32_t channel);
    // With the mutex held: the channel's record, created with the defaults when absent.
    AlarmChannelSettings* findOrCreateLocked(int32_t devId, int32_t channel, bool* created = nullptr);
    // Copy of a channel's record; false when it has none.
    bool copy(int32_t devId, int32_t channel, Pelko_AlarmSettings* out);
    size_t size();
    void clear();

private:
    CAlarmSettingsCache() = default;

    QMutex m_mutex;
    // Records are never removed while the library runs, so pointers into the map stay valid.
    std::map<Key, std::unique_ptr<AlarmChannelSettings>> m_settings;
};

class CAlarmManager
{
public:
    static constexpr const char* kConnectionName = "alarmSetting";
    static constexpr const char* kFileName = "alarmSetting.db";
    static const char* const kCreateAlarm;

    // The store, created on first call (it opens the file of the current data directory).
    static CAlarmManager* instance();
    static void destroyInstance();

    // Fills the cache from the table (records are updated in place, never dropped); true when
    // the SELECT ran. A row whose type lies outside 0-6 still creates its channel's record.
    bool loadAlarmSettings();
    // Writes the channel's seven rows (type k for entry k); false when any INSERT failed or the
    // file did not keep them.
    bool insertAlarmSettings(const Pelko_AlarmSettings& settings);
    // Rewrites Enable, Sound, SoundFile and MaxWnd of the channel's seven rows; false when any
    // UPDATE failed or the file did not keep them.
    bool updateAlarmSettings(const Pelko_AlarmSettings& settings);
    // Deletes the channel's rows; true.
    bool deleteAlarmSettings(int32_t devId, int32_t channel);
    // Reads the channel's rows into out (DevID, Channel and each entry found); 1.
    int readAlarmSettings(int32_t devId, int32_t channel, Pelko_AlarmSettings* out);

    CStoreBase& store();

private:
    CAlarmManager();
    ~CAlarmManager();
    CAlarmManager(const CAlarmManager&) = delete;
    CAlarmManager& operator=(const CAlarmManager&) = delete;

    std::unique_ptr<CStoreBase> m_store;
};
