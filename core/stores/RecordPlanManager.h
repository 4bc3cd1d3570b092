#pragma once
// The device-based record plan: up to 36 record slots, each naming one channel of one device, and
// for each device channel a weekly schedule of up to six periods per weekday. Kept in
// "recordplan.db" in the user's data directory and mirrored in memory.
//
// Two processes may share the plan: the writer side queues changes and its own thread saves them;
// the reader side reloads when told. They hand over through the integer "RecordPlan/RecordPlanType"
// in the application's config.ini: 0 idle (the writer may save), 1 slots saved through slot 36,
// 3 a schedule saved, 4 the reader has reloaded (back to 0 at the writer's next sync step).
//
// Slots hold their device password in clear in memory; only the database holds it enciphered.
#include "PelkoClient.h"
#include "core/stores/StoreBase.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace pelko {
// What the record-plan store needs of the rest of the library. Unset parts do nothing (the side
// is then the writer's).
struct RecordPlanLinks
{
    std::function<int()> side; // the option word given to Pelko_Client_Init
    std::function<void(int window)> stopWindow;
    std::function<void(int deviceId, int channel, int window)> openWindow; // stream 1, window stopped first
    std::function<void()> reloadDevices;
};
} // namespace pelko

class CRecordPlanManager
{
public:
    static constexpr const char* kConnectionName = "recordplan";
    static constexpr const char* kFileName = "recordplan.db";
    static const char* const kCreateDevices;
    static const char* const kCreateTime;
    static constexpr const char* kHandOverKey = "RecordPlan/RecordPlanType";
    static constexpr int kSlots = 36;
    // How often queued changes look again at a hand-over value that the other side holds.
    static constexpr int kHandOverRetryMs = 200;

    enum Side
    {
        WriterSide = 0,
        ReaderSide = 1
    };
    enum HandOver
    {
        Idle = 0,
        SlotsSaved = 1,
        TimesSaved = 3,
        Reloaded = 4
    };
    enum Source
    {
        FromDatabase = 0,
        FromMemory = 1
    };

    // What the store needs of the rest of the library, wired by the runtime when it is made.
    using Links = pelko::RecordPlanLinks;
    static void setLinks(Links links);

    static CRecordPlanManager* instance();
    static void destroyInstance();

    // Kind 0 the Devices table, 1 the Time table; refused for a cloud account.
    bool createTables(int kind);

    // The store's thread: saves queued changes while the hand-over value is 0.
    void startThread();
    // Sets the stop flag and waits up to 2000 ms; true when the thread has ended.
    bool stopThread();
    // Waits up to ms for the thread without asking it to stop.
    bool waitThread(int ms);
    // One pass of the thread's loop; true when it saved something.
    bool saveQueuedOnce();
    void queueDevice(const RecordPlanDeviceInfo& slot);
    void queueTime(const RecordPlanTimeInfo& schedule);

    int getRecordPlanType() const;
    void setRecordPlanType(int value);
    // The hand-over step of either side; startSyncWorker runs it once on a worker.
    void syncStep();
    void startSyncWorker();
    bool waitSyncWorker();

    // Writes one slot; slot->ID becomes the row's id. 1, or 0 when the first select fails.
    int saveDevice(RecordPlanDeviceInfo* slot);
    bool updateDevice(const RecordPlanDeviceInfo& slot);
    bool removeDevice(const RecordPlanDeviceInfo& slot);
    bool loadDevices();
    void mergeDevices();
    bool hasDevice(int deviceId, int source);
    int getRecordDeviceId(int deviceId, int channel, int source);
    // Copies the current slots that name a device (DeviceID above 0), at most capacity; the count.
    int getAllDevices(RecordPlanDeviceInfo* out, int capacity);
    // Moves the live view when a slot changes (either may be null).
    void applyDeviceChange(const RecordPlanDeviceInfo* oldSlot, const RecordPlanDeviceInfo* newSlot);

    // The library's exports: one slot stored or emptied, the slots read back in slot order, all
    // straight from the file so that what a caller is told matches what is kept.
    // Stores a slot of 1-36; its old schedule goes when the slot now names another device channel.
    bool storeSlot(const RecordPlanDeviceInfo& slot);
    // Empties a slot of 1-36 and drops the schedule of the device channel it named.
    bool clearSlot(int id);
    // Copies the stored slots that name a device, in slot order, at most capacity; the count.
    int readSlots(RecordPlanDeviceInfo* out, int capacity);

    // True when all seven days were stored.
    bool saveTime(const RecordPlanTimeInfo& schedule);
    bool updateTime(const RecordPlanTimeInfo& schedule);
    bool deleteTime(int deviceId, int channel);
    bool loadTimes();
    bool getTime(int deviceId, int channel, RecordPlanTimeInfo* out, int source);

    CStoreBase& store() { return m_store; }

private:
    CRecordPlanManager();
    ~CRecordPlanManager();

    int side() const;
    void run();
    bool queuesEmpty();
    void wakeThread();
    bool insertOrUpdateDay(const RecordPlanTimeInfo& schedule, int weekDay, bool exists);

    std::deque<RecordPlanDeviceInfo> m_deviceQueue;
    std::mutex m_deviceQueueMutex;
    std::deque<RecordPlanTimeInfo> m_timeQueue;
    std::mutex m_timeQueueMutex;
    std::map<int, std::unique_ptr<RecordPlanDeviceInfo>> m_slots;
    std::map<int, std::unique_ptr<RecordPlanDeviceInfo>> m_stagedSlots;
    std::mutex m_slotMutex; // both slot tables
    std::map<QString, std::unique_ptr<RecordPlanTimeInfo>> m_schedules;
    std::mutex m_scheduleMutex;

    std::thread m_thread;
    std::mutex m_threadMutex;
    std::condition_variable m_wake;
    std::condition_variable m_ended;
    bool m_stop = false;
    bool m_running = false;
    std::thread m_syncWorker;

    CStoreBase m_store;
};
