/*
 * Keeps numbered recording slots, each naming a device channel, and the week schedules of those
 * channels in two tables, with in-memory copies beside them. Queued changes are written by a
 * thread one at a time, and a value in the settings file tells another process when to read the
 * tables again. That process answers through syncStep, and the thread goes on once the value is
 * Idle. Slots can also be stored directly, without the queues. Slot n belongs to window n - 1.
 */
#include "core/stores/RecordPlanManager.h"

#include "core/base/AppPaths.h"
#include "core/base/Cipher.h"
#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/LibraryParts.h"
#include "core/base/Secrets.h"
#include "core/base/SettingsFile.h"
#include "core/base/WriteLogThread.h"
#include "core/stores/DataDirectory.h"

#include <QSettings>
#include <QSqlQuery>
#include <QVariant>
#include <chrono>
#include <cstring>
#include <vector>

// Rows are read with SELECT * and by column position, so fillSlot and the reads of columns 1
// (DeviceID) and 9 (RecordChannel) depend on this order. A new column can only go at the end.
const char* const CRecordPlanManager::kCreateDevices =
    "CREATE TABLE Devices (ID INTEGER PRIMARY KEY AUTOINCREMENT,DeviceID  INTEGER NOT NULL,Name VARCHAR(64) "
    "NOT "
    "NULL,Address VARCHAR(64),Port INTEGER NOT NULL,CloudID VARCHAR(64),MAC VARCHAR(32),UserName VARCHAR(64) "
    "NOT "
    "NULL,Password VARCHAR(64),RecordChannel INTEGER NOT NULL,ChannelName VARCHAR(64),DeviceType "
    "INTEGER,LoginType "
    "INTEGER NOT NULL,VendorType INTEGER,RecordLen INTEGER,AlarmRecordLen INTEGER)";
// One row holds one week day of one device channel, so a full week is seven rows. Nothing in the
// table forbids a second row for the same day; saveTime looks for the row first and updates it if
// found.
const char* const CRecordPlanManager::kCreateTime =
    "CREATE TABLE Time (ID INTEGER PRIMARY KEY AUTOINCREMENT,DeviceID  INTEGER NOT NULL,Channel  INTEGER NOT "
    "NULL,WeekDay INTEGER NOT NULL,PeriodNum INTEGER NOT NULL,RecordType_0 INTEGER NOT NULL,StartTime_0 "
    "INTEGER NOT "
    "NULL,EndTime_0 INTEGER NOT NULL,RecordType_1 INTEGER NOT NULL,StartTime_1 INTEGER NOT NULL,EndTime_1 "
    "INTEGER NOT "
    "NULL,RecordType_2 INTEGER NOT NULL,StartTime_2 INTEGER NOT NULL,EndTime_2 INTEGER NOT NULL,RecordType_3 "
    "INTEGER "
    "NOT NULL,StartTime_3 INTEGER NOT NULL,EndTime_3 INTEGER NOT NULL,RecordType_4 INTEGER NOT "
    "NULL,StartTime_4 "
    "INTEGER NOT NULL,EndTime_4 INTEGER NOT NULL,RecordType_5 INTEGER NOT NULL,StartTime_5 INTEGER NOT "
    "NULL,EndTime_5 INTEGER NOT NULL)";

namespace {

CRecordPlanManager::Links currentLinks()
{
    return pelko::libraryLinks(&pelko::LibraryParts::recordPlanLinks);
}

const QString kSelectSlot = QStringLiteral("SELECT * FROM Devices where ID=?");
const QString kDeviceColumns =
    QStringLiteral("DeviceID,Name, Address, Port,CloudID,MAC,UserName,Password,RecordChannel, "
                   "ChannelName,DeviceType,LoginType,VendorType,RecordLen,AlarmRecordLen");
// DeviceID and RecordChannel stand near the end here, unlike in kDeviceColumns, so the value lists
// of the update and the insert are not interchangeable.
const QString kUpdateSlot = QStringLiteral(
    "UPDATE Devices SET Name=?,Address=?,Port=?,CloudID=?,MAC=?,UserName=?,Password=?, ChannelName=?, "
    "DeviceType=?,LoginType=?, VendorType=?,RecordLen=?,AlarmRecordLen=?,DeviceID=?, RecordChannel=? WHERE "
    "ID=?");
const QString kInsertDay = QStringLiteral("INSERT INTO Time (DeviceID,Channel,WeekDay, PeriodNum, "
                                          "RecordType_0,StartTime_0,EndTime_0,RecordType_1,StartTime_1,"
                                          "EndTime_1,RecordType_2,StartTime_2,EndTime_2,"
                                          "RecordType_3,StartTime_3,EndTime_3,RecordType_4,StartTime_4,"
                                          "EndTime_4,RecordType_5,StartTime_5,EndTime_5) "
                                          "VALUES(?,?,?,?, ?,?, ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
// Takes the 19 values of dayValues first and the three keys after them; kInsertDay binds the same
// 22 values with the keys in front.
const QString kUpdateDay = QStringLiteral(
    "UPDATE Time SET PeriodNum=?, "
    "RecordType_0=?,StartTime_0=?,EndTime_0=?,RecordType_1=?,StartTime_1=?,EndTime_1=?,RecordType_2=?,"
    "StartTime_2=?,EndTime_2=?,RecordType_3=?,StartTime_3=?,EndTime_3=?,RecordType_4=?,StartTime_4=?,EndTime_"
    "4=?,"
    "RecordType_5=?,StartTime_5=?,EndTime_5=? WHERE DeviceID=? AND Channel=? AND WeekDay=?");
const QString kSelectDay = QStringLiteral("SELECT* FROM Time WHERE DeviceID=? AND Channel=? AND WeekDay=?");

void log(const QString& line)
{
    CWriteLogThread::instance()->append(line);
}

bool isCloud()
{
    return pelko::accountKind() == pelko::AccountCloud;
}

template <size_t N> QString text(const char (&field)[N])
{
    return QString::fromUtf8(pelko::fieldBytes(field));
}

QString encipheredPassword(const RecordPlanDeviceInfo& slot)
{
    return QString::fromLatin1(
        pelko::encryptPasswordHex(pelko::fieldBytes(slot.Password), pelko::secrets().deviceKeyA));
}

// The slot's fields in the order of the UPDATE's placeholders (its id last).
QVariantList updateValues(const RecordPlanDeviceInfo& s)
{
    return {text(s.Name),
            text(s.Address),
            s.Port,
            text(s.CloudID),
            text(s.MAC),
            text(s.UserName),
            encipheredPassword(s),
            text(s.ChannelName),
            s.DeviceType,
            s.LoginType,
            s.VendorType,
            s.RecordLen,
            s.AlarmRecordLen,
            s.DeviceID,
            s.RecordChannel,
            s.ID};
}

void fillSlot(const QSqlQuery& row, RecordPlanDeviceInfo* slot)
{
    std::memset(slot, 0, sizeof *slot);
    slot->ID = row.value(0).toInt();
    slot->DeviceID = row.value(1).toInt();
    pelko::copyToField(slot->Name, row.value(2).toString().toUtf8());
    pelko::copyToField(slot->Address, row.value(3).toString().toUtf8());
    slot->Port = row.value(4).toInt();
    pelko::copyToField(slot->CloudID, row.value(5).toString().toUtf8());
    pelko::copyToField(slot->MAC, row.value(6).toString().toUtf8());
    pelko::copyToField(slot->UserName, row.value(7).toString().toUtf8());
    // Deciphered as the device store does, so a slot saved again is enciphered once, not twice.
    const QByteArray hex = row.value(8).toString().toLatin1();
    pelko::decryptDevicePassword(hex.constData(), slot->Password, sizeof slot->Password, true);
    slot->RecordChannel = row.value(9).toInt();
    pelko::copyToField(slot->ChannelName, row.value(10).toString().toUtf8());
    slot->DeviceType = row.value(11).toInt();
    slot->LoginType = row.value(12).toInt();
    slot->VendorType = row.value(13).toInt();
    slot->RecordLen = row.value(14).toInt();
    slot->AlarmRecordLen = row.value(15).toInt();
}

// PeriodNum from column 4, the six periods from columns 5 to 22.
void fillDay(const QSqlQuery& row, RecordPlanDay* day)
{
    day->PeriodNum = row.value(4).toInt();
    // Period p takes columns 5 + 3p to 7 + 3p: period 0 reads 5, 6 and 7, period 5 reads 20, 21
    // and 22.
    for (int p = 0; p < 6; ++p) {
        day->Periods[p].RecordType = row.value(5 + 3 * p).toInt();
        day->Periods[p].StartTime = row.value(6 + 3 * p).toInt();
        day->Periods[p].EndTime = row.value(7 + 3 * p).toInt();
    }
}

QVariantList dayValues(const RecordPlanDay& day)
{
    QVariantList values{day.PeriodNum};
    for (const RecordPlanPeriod& p : day.Periods)
        values << p.RecordType << p.StartTime << p.EndTime;
    return values;
}

// The colon keeps pairs apart that would otherwise run together: device 1 with channel 12 gives
// "1:12", device 11 with channel 2 gives "11:2".
QString scheduleKey(int deviceId, int channel)
{
    return QStringLiteral("%1:%2").arg(deviceId).arg(channel);
}

QString settingsPath()
{
    return pelko::appDirectory() + QStringLiteral("/config.ini");
}

} // namespace

void CRecordPlanManager::setLinks(Links l)
{
    pelko::setLibraryLinks(&pelko::LibraryParts::recordPlanLinks, std::move(l));
}

CRecordPlanManager* CRecordPlanManager::instance()
{
    return pelko::libraryParts().recordPlanStore.get([] { return new CRecordPlanManager; });
}

// The deleter runs the destructor, which joins both threads, so this must not be called from
// either of them: a thread cannot join itself.
void CRecordPlanManager::destroyInstance()
{
    pelko::endLibraryPart(&pelko::LibraryParts::recordPlanStore,
                          [](CRecordPlanManager* object) { delete object; });
}

CRecordPlanManager::CRecordPlanManager()
    : m_store(QString::fromLatin1(kConnectionName), QString::fromLatin1(kFileName),
              {QString::fromLatin1(kCreateDevices), QString::fromLatin1(kCreateTime)})
{
    // A cloud account keeps no record plan: no file is opened, so every statement fails.
    m_store.setDirectoryProvider([] { return isCloud() ? QString() : pelko::dataDirectory(); });
    if (isCloud()) {
        createTables(0);
        createTables(1);
    } else {
        QSqlDatabase db;
        m_store.database(&db); // opens and creates the tables now, reporting a file that does not open
    }
}

// Joins without holding m_threadMutex, because run needs that mutex to see the stop and to clear
// m_running; holding it here would block both sides. Changes still queued are not written, as the
// stop is checked before each save.
CRecordPlanManager::~CRecordPlanManager()
{
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_syncWorker.joinable())
        m_syncWorker.join();
}

// Without a side link the process counts as the writer, so syncStep then only resets stray
// hand-over values and loadDevices stops no windows.
int CRecordPlanManager::side() const
{
    const Links l = currentLinks();
    return l.side ? l.side() : WriterSide;
}

bool CRecordPlanManager::createTables(int kind)
{
    if (kind != 0 && kind != 1)
        return false;
    if (isCloud()) {
        log(QStringLiteral("Create recordplan table failed, account type is not Account_Local"));
        return false;
    }
    return m_store.exec(QString::fromLatin1(kind == 0 ? kCreateDevices : kCreateTime));
}

// ---- Thread and hand-over ---------------------------------------------------------------------------

void CRecordPlanManager::startThread()
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (m_running)
        return;
    if (m_thread.joinable())
        m_thread.join(); // the previous run has ended
    // Must be cleared before the new thread starts, or its first look at the flag would end it.
    // The join above cannot wait on the mutex held here: run clears m_running in its last locked
    // section, so seeing false under the lock means that section is over.
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void CRecordPlanManager::run()
{
    // Each round checks for a stop, then saves at most one change with m_threadMutex free, since
    // that work reaches the settings file and the database. After a save the next round follows at
    // once; the thread sleeps only when nothing could be taken.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_threadMutex);
            if (m_stop)
                break;
        }
        if (saveQueuedOnce())
            continue;
        // The queues are looked at again under m_threadMutex, so a change queued since
        // saveQueuedOnce returned is noticed before the sleep. In the timed wait only a stop ends
        // the pause early; a newly queued change does not, since the hand-over value would still
        // hold it back.
        std::unique_lock<std::mutex> lock(m_threadMutex);
        if (!queuesEmpty()) {
            // Changes wait while the other side holds the hand-over value, which it writes from
            // its own process: it is read again after a while.
            m_wake.wait_for(lock, std::chrono::milliseconds(kHandOverRetryMs), [this] { return m_stop; });
        } else {
            // Nothing queued: sleeps until a change is queued or a stop is asked for.
            m_wake.wait(lock, [this] { return m_stop || !queuesEmpty(); });
        }
    }
    // The thread's connection is closed as the thread ends.
    std::lock_guard<std::mutex> lock(m_threadMutex);
    m_running = false;
    m_ended.notify_all();
}

bool CRecordPlanManager::waitThread(int ms)
{
    std::unique_lock<std::mutex> lock(m_threadMutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_running; });
}

bool CRecordPlanManager::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // After a timeout the stop request stays set, so the thread still ends once its current save
    // is done, and the destructor can join it.
    if (!waitThread(2000))
        return false;
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

// The thread calls this with m_threadMutex held, so the lock order is thread, device queue, time
// queue. Queueing must therefore release its queue mutex before wakeThread takes the thread mutex,
// or the two could block each other.
bool CRecordPlanManager::queuesEmpty()
{
    std::lock_guard<std::mutex> devices(m_deviceQueueMutex);
    std::lock_guard<std::mutex> times(m_timeQueueMutex);
    return m_deviceQueue.empty() && m_timeQueue.empty();
}

void CRecordPlanManager::wakeThread()
{
    // Taken once so that a thread between its look at the queues and its sleep cannot miss this.
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
    }
    m_wake.notify_all();
}

void CRecordPlanManager::queueDevice(const RecordPlanDeviceInfo& slot)
{
    {
        std::lock_guard<std::mutex> lock(m_deviceQueueMutex);
        m_deviceQueue.push_back(slot);
    }
    wakeThread();
}

void CRecordPlanManager::queueTime(const RecordPlanTimeInfo& schedule)
{
    {
        std::lock_guard<std::mutex> lock(m_timeQueueMutex);
        m_timeQueue.push_back(schedule);
    }
    wakeThread();
}

// Takes one change per call; true means that one was taken off a queue, not that it was stored.
// Slots go before schedules because saveDevice deletes the schedule belonging to the row it
// replaces, so a schedule written ahead of its slot could be lost.
bool CRecordPlanManager::saveQueuedOnce()
{
    if (getRecordPlanType() != Idle)
        return false;
    RecordPlanDeviceInfo slot;
    bool haveSlot = false;
    {
        std::lock_guard<std::mutex> lock(m_deviceQueueMutex);
        if (!m_deviceQueue.empty()) {
            slot = m_deviceQueue.front();
            m_deviceQueue.pop_front();
            haveSlot = true;
        }
    }
    if (haveSlot) {
        saveDevice(&slot);
        // A batch of slots is announced once, after slot kSlots, so it has to end with that slot.
        // The value stays Idle while the earlier ones are saved. Each schedule, in contrast, is
        // announced on its own, and the next one waits until the value is Idle again.
        if (slot.ID == kSlots)
            setRecordPlanType(SlotsSaved);
        return true;
    }
    RecordPlanTimeInfo schedule;
    {
        std::lock_guard<std::mutex> lock(m_timeQueueMutex);
        if (m_timeQueue.empty())
            return false;
        schedule = m_timeQueue.front();
        m_timeQueue.pop_front();
    }
    saveTime(schedule);
    setRecordPlanType(TimesSaved);
    return true;
}

int CRecordPlanManager::getRecordPlanType() const
{
    // Read from the file each time: the other side writes it from its own process, and a value of
    // the same length written within the file system's time tick would not be seen through
    // QSettings' per-process copy.
    const QString key = QLatin1String(kHandOverKey);
    // Splits the key at its first slash into section and name: "A/b" gives "A" and "b", and any
    // further slash stays in the name.
    return pelko::freshSettingsValue(pelko::settingsFile(settingsPath()), key.section(QLatin1Char('/'), 0, 0),
                                     key.section(QLatin1Char('/'), 1))
        .toInt();
}

void CRecordPlanManager::setRecordPlanType(int value)
{
    QSettings settings(pelko::settingsFile(settingsPath()), QSettings::IniFormat);
    settings.setValue(QLatin1String(kHandOverKey), value);
    settings.sync();
}

// Makes one step of the hand-over and does not loop, so the reader needs two calls for a round:
// the first loads and turns SlotsSaved or TimesSaved into Reloaded, the second turns Reloaded into
// Idle, which lets the writer's thread save again.
void CRecordPlanManager::syncStep()
{
    const int value = getRecordPlanType();
    switch (side()) {
    case WriterSide:
        // A stray value matches no case of the reader and would never return to Idle, while the
        // thread saves only at Idle; the reset ends that standstill.
        if (value < Idle || value > TimesSaved)
            setRecordPlanType(Idle);
        break;
    case ReaderSide:
        if (value == SlotsSaved) {
            // The load comes before the answer, because once the value has gone back to Idle the
            // writer's thread may change the tables again.
            loadDevices();
            setRecordPlanType(Reloaded);
        } else if (value == TimesSaved) {
            loadTimes();
            setRecordPlanType(Reloaded);
        } else if (value == Reloaded) {
            setRecordPlanType(Idle);
        }
        break;
    default:
        break;
    }
}

void CRecordPlanManager::startSyncWorker()
{
    // Assigning to a std::thread that is still joinable terminates the program, so the earlier
    // step is joined first; the caller blocks until it is done.
    waitSyncWorker();
    m_syncWorker = std::thread([this] { syncStep(); });
}

bool CRecordPlanManager::waitSyncWorker()
{
    if (!m_syncWorker.joinable())
        return false;
    m_syncWorker.join();
    return true;
}

// ---- Slots --------------------------------------------------------------------------------------

int CRecordPlanManager::saveDevice(RecordPlanDeviceInfo* slot)
{
    if (!slot)
        return 0;
    QSqlQuery query;
    QString error;
    if (!m_store.exec(kSelectSlot, {slot->ID}, &query, &error)) {
        log(QStringLiteral("database insert device failed, select* from devices"));
        qCDebug(lcPelkoApi) << "record plan: select slot failed:" << error;
        return 0;
    }
    // The old device and channel have to be read before finish gives up the row. The schedule is
    // deleted even when the assignment is unchanged, whereas storeSlot keeps it in that case.
    if (query.next()) {
        // The slot named another device channel before: its schedule goes with it.
        deleteTime(query.value(1).toInt(), query.value(9).toInt());
        query.finish();
        updateDevice(*slot);
        return 1;
    }
    query.finish();
    // A slot number is the row's id (its live window is id - 1), so a slot of 1-36 keeps its
    // number even after rows were deleted.
    const bool numbered = slot->ID >= 1 && slot->ID <= kSlots;
    QVariantList values;
    // With the id in front there are 16 values, without it 15; the marks are counted from the
    // list, so one statement text serves both. An id outside 1 to kSlots is left to AUTOINCREMENT
    // and is read back through lastInsertId.
    if (numbered)
        values << slot->ID;
    values << slot->DeviceID << text(slot->Name) << text(slot->Address) << slot->Port << text(slot->CloudID)
           << text(slot->MAC) << text(slot->UserName) << encipheredPassword(*slot) << slot->RecordChannel
           << text(slot->ChannelName) << slot->DeviceType << slot->LoginType << slot->VendorType
           << slot->RecordLen << slot->AlarmRecordLen;
    QStringList marks;
    for (int n = 0; n < values.size(); ++n)
        marks << QStringLiteral("?");
    const QString sql =
        QStringLiteral("INSERT INTO Devices (%1%2) VALUES(%3)")
            .arg(numbered ? QStringLiteral("ID,") : QString(), kDeviceColumns, marks.join(','));
    const bool inserted = m_store.exec(sql, values, &query, &error);
    log(QStringLiteral("database insert device, result = %1").arg(inserted ? 1 : 0));
    if (!inserted) {
        qCDebug(lcPelkoApi) << "record plan: insert slot failed:" << error;
        return 1;
    }
    bool ok = false;
    const int id = query.lastInsertId().toInt(&ok);
    if (!ok) {
        log(QStringLiteral("database insert device failed, select* from devices, device name = %1")
                .arg(text(slot->Name)));
        return 1;
    }
    slot->ID = id;
    std::lock_guard<std::mutex> lock(m_slotMutex);
    m_slots[id] = std::make_unique<RecordPlanDeviceInfo>(*slot);
    return 1;
}

bool CRecordPlanManager::updateDevice(const RecordPlanDeviceInfo& slot)
{
    QString error;
    if (!m_store.exec(kUpdateSlot, updateValues(slot), nullptr, &error)) {
        qCDebug(lcPelkoApi) << "record plan: update slot failed:" << error;
        log(QStringLiteral("database insert device failed, select* from devices"));
        return true;
    }
    std::lock_guard<std::mutex> lock(m_slotMutex);
    // The lookup creates a null entry for a new id. It is filled under the same lock, because the
    // loops over m_slots dereference each entry without a check.
    auto& entry = m_slots[slot.ID];
    if (!entry)
        entry = std::make_unique<RecordPlanDeviceInfo>();
    *entry = slot;
    return true;
}

bool CRecordPlanManager::removeDevice(const RecordPlanDeviceInfo& slot)
{
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        auto it = m_slots.find(slot.ID);
        if (it != m_slots.end() && it->second->DeviceID == slot.DeviceID &&
            it->second->RecordChannel == slot.RecordChannel)
            m_slots.erase(it);
    }
    m_store.exec(QStringLiteral("DELETE From Devices WHERE DeviceID=? AND RecordChannel=? "),
                 {slot.DeviceID, slot.RecordChannel});
    return true;
}

bool CRecordPlanManager::loadDevices()
{
    const int which = side();
    if (which != WriterSide && which != ReaderSide)
        return false;
    QSqlQuery query;
    if (!m_store.exec(QStringLiteral("SELECT * FROM Devices"), {}, &query)) {
        log(QStringLiteral("database insert device failed, select* from devices"));
        return false;
    }
    // Rows are gathered in a local map before the lock is taken, so users of the cache are held up
    // only for the swap, and a failed query leaves the cache as it was.
    std::map<int, std::unique_ptr<RecordPlanDeviceInfo>> rows;
    while (query.next()) {
        auto slot = std::make_unique<RecordPlanDeviceInfo>();
        fillSlot(query, slot.get());
        const int id = slot->ID;
        rows[id] = std::move(slot);
    }
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        if (which == WriterSide) {
            m_slots = std::move(rows);
            return true;
        }
        m_stagedSlots = std::move(rows);
    }
    // Called after the block has released m_slotMutex, because mergeDevices locks it again and a
    // std::mutex cannot be locked twice by one thread.
    mergeDevices();
    return true;
}

void CRecordPlanManager::mergeDevices()
{
    std::vector<int> windowsToStop;
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        for (int id = 1; id <= kSlots; ++id) {
            auto current = m_slots.find(id);
            if (current == m_slots.end())
                continue;
            // A window stops only when its device is in no staged slot at all. With device 7 in
            // slot 3, window 2 stops if the staged rows lack device 7, but not if they have it in
            // slot 5. This has to be settled before the next loop overwrites m_slots.
            bool staged = false;
            for (const auto& entry : m_stagedSlots)
                staged = staged || entry.second->DeviceID == current->second->DeviceID;
            if (!staged)
                windowsToStop.push_back(id - 1);
        }
        for (int id = 1; id <= kSlots; ++id) {
            auto staged = m_stagedSlots.find(id);
            // Moving leaves null pointers in m_stagedSlots, so the map is cleared before the lock
            // is released; staged ids outside 1 to kSlots are dropped with it.
            if (staged != m_stagedSlots.end())
                m_slots[id] = std::move(staged->second);
            else
                m_slots.erase(id);
        }
        m_stagedSlots.clear();
    }
    // The callbacks run with the lock released, so they may call methods that take m_slotMutex.
    const Links l = currentLinks();
    if (l.stopWindow) {
        for (int window : windowsToStop)
            l.stopWindow(window);
    }
    if (l.reloadDevices)
        l.reloadDevices();
}

bool CRecordPlanManager::hasDevice(int deviceId, int source)
{
    if (source == FromDatabase) {
        QSqlQuery query;
        return m_store.exec(QStringLiteral("SELECT * FROM Devices WHERE DeviceID=?"), {deviceId}, &query) &&
               query.next();
    }
    if (source != FromMemory)
        return false;
    std::lock_guard<std::mutex> lock(m_slotMutex);
    for (const auto& entry : m_slots) {
        if (entry.second->DeviceID == deviceId)
            return true;
    }
    return false;
}

// The result is the slot number (the row's ID), not the DeviceID, and 0 means not found. If
// several cached slots match, the lowest wins, because the map is ordered by id.
int CRecordPlanManager::getRecordDeviceId(int deviceId, int channel, int source)
{
    if (source == FromDatabase) {
        QSqlQuery query;
        if (m_store.exec(QStringLiteral("SELECT * FROM Devices WHERE DeviceID=? AND RecordChannel=?"),
                         {deviceId, channel}, &query) &&
            query.next())
            return query.value(0).toInt();
        return 0;
    }
    if (source != FromMemory)
        return 0;
    std::lock_guard<std::mutex> lock(m_slotMutex);
    for (const auto& entry : m_slots) {
        if (entry.second->DeviceID == deviceId && entry.second->RecordChannel == channel)
            return entry.first;
    }
    return 0;
}

int CRecordPlanManager::getAllDevices(RecordPlanDeviceInfo* out, int capacity)
{
    if (!out)
        return 0;
    std::lock_guard<std::mutex> lock(m_slotMutex);
    int count = 0;
    for (const auto& entry : m_slots) {
        if (count >= capacity)
            break;
        // Slots without a device are skipped, so the result is packed: with only slots 1 and 4
        // assigned they land in out[0] and out[1], and the ID field tells which slot each one is.
        if (entry.second->DeviceID > 0)
            out[count++] = *entry.second;
    }
    return count;
}

void CRecordPlanManager::applyDeviceChange(const RecordPlanDeviceInfo* oldSlot,
                                           const RecordPlanDeviceInfo* newSlot)
{
    if (!oldSlot)
        return;
    const Links l = currentLinks();
    // A slot that is emptied or given another device only has its window stopped; a window is
    // opened only for a new channel of the same device. Moving slot 4 from channel 0 to channel 2
    // of device 7 stops window 3 and then calls openWindow(7, 2, 3).
    if (!newSlot || newSlot->DeviceID != oldSlot->DeviceID) {
        if (l.stopWindow)
            l.stopWindow(oldSlot->ID - 1);
        return;
    }
    if (newSlot->RecordChannel == oldSlot->RecordChannel)
        return;
    if (l.stopWindow)
        l.stopWindow(oldSlot->ID - 1);
    if (l.openWindow)
        l.openWindow(newSlot->DeviceID, newSlot->RecordChannel, newSlot->ID - 1);
}

// Stores a slot at once, without the queue or the hand-over value, and returns false as soon as a
// statement fails. The cache changes last, so after a failure it still holds the earlier slot.
bool CRecordPlanManager::storeSlot(const RecordPlanDeviceInfo& slot)
{
    if (slot.ID < 1 || slot.ID > kSlots)
        return false;
    QSqlQuery query;
    if (!m_store.exec(kSelectSlot, {slot.ID}, &query))
        return false;
    if (query.next()) {
        const int oldDevice = query.value(1).toInt();
        const int oldChannel = query.value(9).toInt();
        query.finish();
        // Saving the same assignment again keeps the channel's week plan.
        if ((oldDevice != slot.DeviceID || oldChannel != slot.RecordChannel) &&
            !deleteTime(oldDevice, oldChannel))
            return false;
        if (!m_store.exec(kUpdateSlot, updateValues(slot)))
            return false;
    } else {
        query.finish();
        // The id is given explicitly because it ties the slot to its window; AUTOINCREMENT would
        // pick a number of its own.
        QVariantList values{slot.ID};
        values << slot.DeviceID << text(slot.Name) << text(slot.Address) << slot.Port << text(slot.CloudID)
               << text(slot.MAC) << text(slot.UserName) << encipheredPassword(slot) << slot.RecordChannel
               << text(slot.ChannelName) << slot.DeviceType << slot.LoginType << slot.VendorType
               << slot.RecordLen << slot.AlarmRecordLen;
        QStringList marks;
        for (int n = 0; n < values.size(); ++n)
            marks << QStringLiteral("?");
        const QString sql =
            QStringLiteral("INSERT INTO Devices (ID,%1) VALUES(%2)").arg(kDeviceColumns, marks.join(','));
        if (!m_store.exec(sql, values))
            return false;
    }
    std::lock_guard<std::mutex> lock(m_slotMutex);
    m_slots[slot.ID] = std::make_unique<RecordPlanDeviceInfo>(slot);
    return true;
}

// A slot without a row counts as cleared and returns true. Otherwise the schedule goes before the
// row: if its deletion fails, the row is still there to name the device and channel for another
// try.
bool CRecordPlanManager::clearSlot(int id)
{
    if (id < 1 || id > kSlots)
        return false;
    QSqlQuery query;
    if (!m_store.exec(kSelectSlot, {id}, &query))
        return false;
    if (query.next()) {
        const int oldDevice = query.value(1).toInt();
        const int oldChannel = query.value(9).toInt();
        query.finish();
        if (!deleteTime(oldDevice, oldChannel) ||
            !m_store.exec(QStringLiteral("DELETE FROM Devices WHERE ID=?"), {id}))
            return false;
    }
    std::lock_guard<std::mutex> lock(m_slotMutex);
    m_slots.erase(id);
    return true;
}

// Reads the table, not the cache, in slot order and with passwords deciphered by fillSlot. A
// failed query gives 0, just as a table without assigned slots does.
int CRecordPlanManager::readSlots(RecordPlanDeviceInfo* out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    QSqlQuery query;
    if (!m_store.exec(
            QStringLiteral("SELECT * FROM Devices WHERE ID BETWEEN 1 AND %1 AND DeviceID>0 ORDER BY ID")
                .arg(kSlots),
            {}, &query))
        return 0;
    int count = 0;
    while (count < capacity && query.next())
        fillSlot(query, &out[count++]);
    return count;
}

// ---- Schedules ----------------------------------------------------------------------------------

bool CRecordPlanManager::insertOrUpdateDay(const RecordPlanTimeInfo& schedule, int weekDay, bool exists)
{
    // weekDay must be 0 to 6, as it indexes Days unchecked. The caller answers for exists: an
    // UPDATE that matches no row changes nothing and is no SQL error.
    const RecordPlanDay& day = schedule.Days[weekDay];
    QString error;
    if (exists) {
        QVariantList values = dayValues(day);
        values << schedule.DeviceID << schedule.Channel << weekDay;
        if (m_store.exec(kUpdateDay, values, nullptr, &error))
            return true;
        qCDebug(lcPelkoApi) << "record plan: update time failed:" << error;
        log(QStringLiteral("database insert Time, result = 0"));
        return false;
    }
    QVariantList values{schedule.DeviceID, schedule.Channel, weekDay};
    values << dayValues(day);
    const bool inserted = m_store.exec(kInsertDay, values, nullptr, &error);
    log(QStringLiteral("database insert device, result = %1").arg(inserted ? 1 : 0));
    if (!inserted)
        qCDebug(lcPelkoApi) << "record plan: insert time failed:" << error;
    return inserted;
}

bool CRecordPlanManager::saveTime(const RecordPlanTimeInfo& schedule)
{
    // One transaction spans the seven days. The result is true only when it was active, each
    // lookup and write succeeded, and the commit did too.
    CStoreBase::Transaction transaction(m_store);
    bool stored = transaction.active();
    for (int weekDay = 0; weekDay < 7; ++weekDay) {
        QSqlQuery query;
        QString error;
        const bool selected =
            m_store.exec(kSelectDay, {schedule.DeviceID, schedule.Channel, weekDay}, &query, &error);
        if (!selected)
            qCDebug(lcPelkoApi) << "record plan: select time failed:" << error;
        const bool exists = selected && query.next();
        query.finish();
        // The write stands first so that && cannot skip it: after a failed day the later days are
        // still tried.
        stored = insertOrUpdateDay(schedule, weekDay, exists) && selected && stored;
    }
    return transaction.commit() && stored;
}

bool CRecordPlanManager::updateTime(const RecordPlanTimeInfo& schedule)
{
    for (int weekDay = 0; weekDay < 7; ++weekDay)
        insertOrUpdateDay(schedule, weekDay, true);
    return true;
}

// Removes the channel's rows for the whole week but leaves m_schedules alone; a cached schedule
// stays until loadTimes replaces the cache.
bool CRecordPlanManager::deleteTime(int deviceId, int channel)
{
    return m_store.exec(QStringLiteral("DELETE From Time WHERE DeviceID=? AND Channel=?"),
                        {deviceId, channel});
}

bool CRecordPlanManager::loadTimes()
{
    QSqlQuery query;
    if (!m_store.exec(QStringLiteral("SELECT * FROM Time"), {}, &query))
        return false;
    std::map<QString, std::unique_ptr<RecordPlanTimeInfo>> schedules;
    int taken = 0;
    while (query.next()) {
        const int weekDay = query.value(3).toInt();
        // The number indexes Days, so a row with a day outside 0 to 6 is passed over instead of
        // writing outside the array.
        if (weekDay < 0 || weekDay > 6)
            continue;
        const int deviceId = query.value(1).toInt();
        const int channel = query.value(2).toInt();
        // The first row of a channel creates a zeroed schedule and later rows fill in their days,
        // so a day without a row stays zero. If a day has two rows, the one read later wins.
        auto& entry = schedules[scheduleKey(deviceId, channel)];
        if (!entry) {
            entry = std::make_unique<RecordPlanTimeInfo>();
            std::memset(entry.get(), 0, sizeof *entry);
        }
        entry->DeviceID = deviceId;
        entry->Channel = channel;
        fillDay(query, &entry->Days[weekDay]);
        ++taken;
    }
    std::lock_guard<std::mutex> lock(m_scheduleMutex);
    m_schedules = std::move(schedules);
    // False also when the table held no usable row; the cache has by then been replaced with an
    // empty one.
    return taken > 0;
}

bool CRecordPlanManager::getTime(int deviceId, int channel, RecordPlanTimeInfo* out, int source)
{
    if (!out)
        return false;
    if (source == FromMemory) {
        std::lock_guard<std::mutex> lock(m_scheduleMutex);
        auto it = m_schedules.find(scheduleKey(deviceId, channel));
        if (it == m_schedules.end())
            return false;
        *out = *it->second;
        return true;
    }
    if (source != FromDatabase)
        return false;
    // Zeroed first, so days without a row read as zero. One day found is enough for true; after
    // false the record holds just the two ids, whereas a miss in memory leaves it untouched.
    std::memset(out, 0, sizeof *out);
    out->DeviceID = deviceId;
    out->Channel = channel;
    bool read = false;
    for (int weekDay = 0; weekDay < 7; ++weekDay) {
        QSqlQuery query;
        if (m_store.exec(QStringLiteral("SELECT * FROM Time WHERE DeviceID=? AND Channel=? AND WeekDay=?"),
                         {deviceId, channel, weekDay}, &query) &&
            query.next()) {
            fillDay(query, &out->Days[weekDay]);
            read = true;
        }
    }
    return read;
}
