#pragma once
// Per-user settings of the client: the capture, record and download paths, the local record
// settings with the per-window record plans, and the PTZ preset, cruise and cruise-run tables
// that the configuration module keeps per device channel.
//
// The settings file is "config.ini" in the user's data directory (the application directory
// before any login). The program keeps its own keys in the same file. A write the file does not
// keep (its folder read-only, full) is told as a fault of the settings file's store, "config".
#include "PelkoClient.h"
#include "core/stores/RecordingRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace pelko {

// "<base>/config.ini": base is the data directory, or the application directory when no user
// has logged in yet.
QString userSettingsFile();

// Capture, record and download paths (Unicode inside, local 8-bit at the API).
class CUserPaths
{
public:
    // Made on first use and ended with the library's runtime (UnInit saves the paths first).
    static CUserPaths* instance();
    static void destroyInstance();

    QString capturePath() const;
    QString recordPath() const;
    QString downloadPath() const;
    void setCapturePath(const QString& path);
    void setRecordPath(const QString& path);
    void setDownloadPath(const QString& path);

    // Reads the paths and the record settings from the settings file (one step of the reload
    // after a client login). Missing capture and download paths become "<base>/pictures" and
    // "<base>/downloads", which are created. The record path is never read back.
    void loadUserSettings();
    // Writes "Path/CapturePath", "Path/RecordPath" and "Path/DownloadPath". PELKO_CLIENT_SUCCESS,
    // or for a write the file did not keep the store's result (-43..-45, 0), the write told as a
    // fault of the settings file's store "config" (WriteFaults.h).
    int savePathSettings();

private:
    CUserPaths() = default;

    mutable QMutex m_mutex;
    QString m_capturePath;
    QString m_recordPath;
    QString m_downloadPath;
};

// Decides whether a window's plan wants recording at `now` (local time): enabled, a counted day
// (every day, or the flag of now's weekday) and inside [Begin, End] in seconds of the day, or
// the whole day when both are 0.
bool isDayEnabled(const RecordPlanEntry& entry, int weekday);
bool planWantsRecording(const RecordPlanEntry& entry, const QDateTime& now);

// Where the window record plans are kept across runs. The recorded-files store registers itself
// here; until one is registered the plans live in memory only.
class IRecordPlanStore
{
public:
    virtual ~IRecordPlanStore() = default;
    virtual bool addRecordPlan(const RecordPlanEntry& entry) = 0;
    virtual bool updateRecordPlan(const RecordPlanEntry& entry) = 0;
    // Many windows' plans at once: the new ones added, the others updated. A store that can writes
    // them in one go; by default one by one.
    virtual bool saveRecordPlans(const std::vector<RecordPlanEntry>& added,
                                 const std::vector<RecordPlanEntry>& changed)
    {
        bool saved = true;
        for (const RecordPlanEntry& entry : added) {
            // A row refused for its data is there already: the update keeps the plan.
            if (!addRecordPlan(entry) && (lastWriteFaulted() || !updateRecordPlan(entry)))
                saved = false;
        }
        for (const RecordPlanEntry& entry : changed)
            saved = updateRecordPlan(entry) && saved;
        return saved;
    }
    // Why the calling thread's last write of the store was not kept, as the API answers it
    // (PELKO_CLIENT_ERROR_STORE_FULL, _READONLY, _DENIED); 0 when the folder does not say why.
    virtual int lastWriteResult() const { return PELKO_CLIENT_ERROR_UNKNOWN; }
    // Whether the calling thread's last failed write was a fault of the file (the disk, the folder),
    // not a statement refused for its data (a row that is there already).
    virtual bool lastWriteFaulted() const { return lastWriteResult() != PELKO_CLIENT_ERROR_UNKNOWN; }
};

// Tells waiters that record settings were set. It outlives the settings cache (the runtime ends
// it after the stores), so a waiter is safe whatever becomes of the cache meanwhile.
class RecordSettingsChanges
{
public:
    static RecordSettingsChanges& instance();
    static void destroyInstance();

    uint64_t generation() const;
    // Counts a change and wakes every waiter.
    void raise();
    // Wakes every waiter without a change, so that it looks at its stop condition.
    void wake();
    // Sleeps until the count differs from seen, stop() answers true (checked at each wake), or
    // timeoutMs has passed (below 0: no limit); true when the count differs.
    bool wait(uint64_t seen, int timeoutMs, const std::function<bool()>& stop = {}) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    uint64_t m_generation = 0;
};

// The local record settings and the per-window record plans.
class CRecordSettingsCache
{
public:
    struct Values
    {
        int32_t leaveSpace = 5000; // MB to keep free on a record disk
        int32_t packageTime = 0;   // minutes per recording file
        bool isCover = false;      // overwrite the oldest recordings when the disks are full
        QList<QByteArray> disks;   // record disk paths, local 8-bit
    };

    // Created on first use, ended with the library's runtime.
    static CRecordSettingsCache* instance();
    static void destroyInstance();

    // Guards the values, the disk state and the plan map.
    QMutex& mutex() { return m_mutex; }

    Values values() const;
    // The current instance's values once they name a record disk, waiting at most timeoutMs for
    // settings that are still on their way (after a login); the values as they are when the time
    // is up.
    static Values waitForDisks(int timeoutMs);
    void setValues(const Values& values);
    // The record settings exports' record; false for a null pointer.
    bool copyTo(Pelko_RecordSettings* out) const;
    // Takes the record's values and writes the four "Record/..." keys to the settings file; the
    // values hold from now on, and the answer says whether the file kept them, as
    // CUserPaths::savePathSettings.
    int setFromRecord(const Pelko_RecordSettings& settings);

    // Kept by the recording module's disk watcher.
    bool diskReady() const;
    QByteArray recordPath() const;
    void setDiskState(bool ready, const QByteArray& recordPath);

    // Plans. setRecordPlan creates the window's entry (and its stored row) when absent and then
    // copies the values in; getRecordPlan gives 1, or -1 when the window has no plan. A set plan
    // holds from now on (the recording module is told before the row is written, which runs
    // outside the cache's locks); the answer says whether the store kept it: PELKO_CLIENT_SUCCESS (also
    // while no store is registered), else the store's result (-43..-45, or 0 when the folder does
    // not say why). A row is written with the window's plan as it is when its write begins, so the
    // store ends with the last change of every window whatever order the writers reach it in.
    int setRecordPlan(const RecordPlanEntry& entry);
    // The same for count entries, handed to the store in one call (one write of its file); -1 for
    // none.
    int setRecordPlans(const RecordPlanEntry* entries, int count);
    // The plan a window starts from when a switch or a change finds none: every day, the whole day,
    // not enabled.
    static RecordPlanEntry everyDayPlan(int window);
    // Switches the window's plan on or off in one step under the cache's mutex: its plan as it is
    // then (everyDayPlan when it has none; one that names no day covers every day) with Enable set,
    // so no other writer's change of the window is undone. Written and answered as setRecordPlan;
    // -1 for a window outside 0..255.
    int switchRecordPlan(int window, bool enable);
    // Changes the given fields (PELKO_RECORD_PLAN_ENABLE, _TIMES, _DAYS) of each named window's
    // plan, all in one step under the cache's mutex, and leaves the others as they are then
    // (everyDayPlan for a window without one); written in one go and answered as setRecordPlans.
    // -1, and nothing changed, for no entries, no or unknown fields, or a window outside 0..255.
    int changeRecordPlans(const RecordPlanEntry* entries, int count, int fields);
    int getRecordPlan(int window, RecordPlanEntry* out) const;
    // Loaded plans (the recorded-files store after a login): inserted or overwritten in place.
    void loadRecordPlan(const RecordPlanEntry& entry);
    size_t planCount() const;

    // One scheduler pass: for every window's plan, start (true) or stop (false) its plan
    // recording with the record path. The sink posts the request; it is called without the
    // cache's mutex.
    using PlanSink = std::function<void(int window, bool start, const QByteArray& recordPath)>;
    void applyPlans(const QDateTime& now, const PlanSink& sink);
    // The window's recording ended because its file could not be written: its plan starts no
    // recording until the plan is set again, the record settings change or the record directory
    // moves (a disk that stays full would otherwise be tried, and told, on every pass).
    void holdPlanRecording(int window);
    // Also true while every plan recording is stopped (below).
    bool planRecordingHeld(int window) const;
    // Every local recording was stopped on request (the program's end stops them all before the
    // library ends): no plan starts a recording again for the rest of the cache's life, whatever is
    // written after (a switch or a page's plans still being saved): they are kept, for the next run.
    void stopAllPlanRecording();

    void setPlanStore(IRecordPlanStore* store);

private:
    CRecordSettingsCache() = default;

    // Under m_mutex: the window's slot, made with base when it has none. Plans are never removed,
    // so a slot outlives the lock.
    RecordPlanSlot* slotFor(int window, const RecordPlanEntry& base);
    // Writes the plans of the targets as they are when the write begins (one write at a time, not under
    // m_mutex): together, in one call of the store; else the one slot as its row's add (when not
    // stored yet) and update. The store's answer as setRecordPlan gives it.
    int writePlans(IRecordPlanStore* store, const std::vector<RecordPlanSlot*>& targets, bool together);

    mutable QMutex m_mutex;
    // Held while a window's plan is written to the store (not with m_mutex).
    QMutex m_planWriteMutex;
    Values m_values;
    bool m_diskReady = false;
    QByteArray m_recordPath;
    std::map<int, std::unique_ptr<RecordPlanSlot>> m_plans;
    std::set<int> m_heldPlanWindows;
    bool m_allPlansStopped = false;
    IRecordPlanStore* m_planStore = nullptr;
};

// The 68-byte PTZ preset record the configuration module exchanges with the connectors. Only
// byte 1 (the preset number) is read here; bytes 2 and 3 are copied by updatePresetBytes.
struct PtzPresetRecord
{
    uint8_t bytes[68] = {};
    uint8_t number() const { return bytes[1]; }
};
static_assert(sizeof(PtzPresetRecord) == 68, "PtzPresetRecord is 68 bytes");

// A cruise point to add or remove: the cruise number, then the point.
struct PtzCruisePointRecord
{
    uint8_t cruise = 0;
    PtzPresetRecord point;
};
static_assert(sizeof(PtzCruisePointRecord) == 69, "PtzCruisePointRecord is 69 bytes");

// The run state of a cruise, as the configuration module stores it.
struct PtzCruiseState
{
    int32_t values[4] = {0, 0, 0, 0};
};

// PTZ presets, cruises and cruise states per device-channel key ("<device>:<channel>"). Each
// table has its own mutex, held for the whole of each operation. Nothing is persisted.
class CPtzTables
{
public:
    static CPtzTables* instance();
    static void destroyInstance();
    static QString channelKey(int deviceId, int channel);

    // A preset with the same number is overwritten; otherwise a copy is appended.
    void setPtzPreset(const QString& key, const PtzPresetRecord& preset);
    // Removes every preset of the key with the preset's number.
    void removePtzPreset(const QString& key, const PtzPresetRecord& preset);
    // Copy of the first preset with that number; false when none.
    bool findPtzPreset(const QString& key, int number, PtzPresetRecord* out) const;
    // The key's presets in order; false for an unknown key.
    bool getPtzPresets(const QString& key, std::list<PtzPresetRecord>* out) const;
    bool hasPtzPresets(const QString& key) const;
    // Copies bytes 2 and 3 of preset into every preset with its number.
    void updatePresetBytes(const QString& key, const PtzPresetRecord& preset);
    // Sets each preset in turn; an empty list empties the key's list.
    void setPtzPresetList(const QString& key, const std::list<PtzPresetRecord>& presets);

    // Appends the point to its cruise, creating the cruise when absent.
    void addCruisePoint(const QString& key, const PtzCruisePointRecord& record);
    // position -1: removes every point of the cruise with the point's preset number; otherwise
    // the point at that position.
    void removeCruisePoint(const QString& key, const PtzCruisePointRecord& record, int position);
    void clearCruise(const QString& key, int cruise);
    // Removes the preset's points from every cruise of the key.
    void removePresetFromCruises(const QString& key, const PtzPresetRecord& preset);
    // Appends the preset numbers of the cruise's points to out; their number.
    int getCruisePresetNumbers(const QString& key, int cruise, QList<int>* out) const;
    bool hasPtzCruises(const QString& key) const;
    // The cruise's points in order (empty when absent).
    std::list<PtzPresetRecord> cruisePoints(const QString& key, int cruise) const;

    // 0 and the state, or -1 when the key has none.
    int getCruiseState(const QString& key, PtzCruiseState* out) const;
    int setCruiseState(const QString& key, const PtzCruiseState& state);

    // Empties every table (the client context's teardown).
    void clear();

private:
    CPtzTables() = default;

    mutable QMutex m_presetMutex;
    std::map<QString, std::list<PtzPresetRecord>> m_presets;
    mutable QMutex m_cruiseMutex;
    std::map<QString, std::map<int32_t, std::list<PtzPresetRecord>>> m_cruises;
    mutable QMutex m_cruiseStateMutex;
    std::map<QString, PtzCruiseState> m_cruiseStates;
};

// The client options record that the live-view module asks for; nothing fills it, so the
// question leaves the caller's initial values.
struct ClientOptionsRecord
{
    QString texts[4];
    int32_t values[5] = {1, 0, 0, 15, 0};
};
int getClientOptions(ClientOptionsRecord* options);

} // namespace pelko
