/*
 * Holds the client's paths, record settings, record plans and PTZ tables in memory and saves the
 * first three. Paths and record settings go to config.ini through writeSettings(); plans go to the
 * store given to setPlanStore(). A change takes effect in memory first and is written afterwards
 * outside the cache lock, so a failed write is returned as a result while the new value stays in
 * force. Changed record settings and plans also raise RecordSettingsChanges, whose generation
 * counter lets other threads sleep until something is new. The PTZ tables live in memory alone,
 * each with its own mutex.
 */
#include "core/stores/UserSettings.h"

#include "core/base/AppPaths.h"
#include "core/base/CodePage.h"
#include "core/base/LibraryParts.h"
#include "core/base/SettingsFile.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/WriteFaults.h"

#include <QDir>
#include <QMutexLocker>
#include <QPair>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace pelko {

namespace {

// The part before the slash is the section of the INI file, the part after it the key inside that
// section.
const QString kCapturePathKey = QStringLiteral("Path/CapturePath");
const QString kRecordPathKey = QStringLiteral("Path/RecordPath");
const QString kDownloadPathKey = QStringLiteral("Path/DownloadPath");
const QString kIsCoverKey = QStringLiteral("Record/IsCover");
const QString kLeaveSpaceKey = QStringLiteral("Record/LeaveSpace");
const QString kPackageTimeKey = QStringLiteral("Record/PackageTime");
const QString kDisksKey = QStringLiteral("Record/Disks");

// Used when the settings file has no package time.
constexpr int kDefaultPackageTime = 30;

// Falls back to the application directory while nobody is logged in and the data directory is
// therefore empty.
QString settingsBase()
{
    const QString dataDir = dataDirectory();
    return dataDir.isEmpty() ? appDirectory() : dataDir;
}

// A default directory of the user, created when missing.
QString defaultDirectory(const QString& base, const char* name)
{
    const QString path = base + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(path);
    return path;
}

// A user's own settings file is made owner-only before it is written (and again after, should
// the writer have replaced it); the application's file, used while nobody is logged in, is left
// as it is.
bool keepPrivate(const QString& path)
{
    if (dataDirectory().isEmpty())
        return false;
    makePrivateFile(path);
    return true;
}

// Writes the values to the settings file at path, the user's own kept owner-only. A write the file
// did not keep is told as a fault of the settings file's store ("config"): PELKO_CLIENT_SUCCESS,
// or the store's result.
int writeSettings(const QString& path, const QList<QPair<QString, QVariant>>& values)
{
    const bool own = keepPrivate(path);
    bool kept = false;
    {
        // The inner block ends the life of the QSettings object before the file's permissions are
        // set again and the outcome is reported.
        QSettings settings(pelko::settingsFile(path), QSettings::IniFormat);
        for (const auto& value : values)
            settings.setValue(value.first, value.second);
        // setValue() only changes values in memory. sync() writes them out, and only after it does
        // status() tell whether the file took them.
        settings.sync();
        kept = settings.status() == QSettings::NoError;
    }
    if (own)
        makePrivateFile(path);
    // Called for a kept write as well as a failed one; the returned fault matters only in the
    // latter case.
    const storeguard::Fault fault = noteFileWrite(path, kept);
    return kept ? PELKO_CLIENT_SUCCESS : storeResult(fault);
}

} // namespace

QString userSettingsFile()
{
    return settingsBase() + QStringLiteral("/config.ini");
}

// ---- Paths -----------------------------------------------------------------------------------

CUserPaths* CUserPaths::instance()
{
    return libraryParts().userPaths.get([] { return new CUserPaths; });
}

void CUserPaths::destroyInstance()
{
    endLibraryPart(&LibraryParts::userPaths, [](CUserPaths* object) { delete object; });
}

QString CUserPaths::capturePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_capturePath;
}

QString CUserPaths::recordPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_recordPath;
}

QString CUserPaths::downloadPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_downloadPath;
}

void CUserPaths::setCapturePath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_capturePath = path;
}

void CUserPaths::setRecordPath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_recordPath = path;
}

void CUserPaths::setDownloadPath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_downloadPath = path;
}

// Reads config.ini of the current base directory, fills gaps with defaults and hands the record
// settings to CRecordSettingsCache. The base changes with the login, so the values of another user
// arrive only when this runs again.
void CUserPaths::loadUserSettings()
{
    const QString base = settingsBase();
    QSettings settings(pelko::settingsFile(base + QStringLiteral("/config.ini")), QSettings::IniFormat);
    QString capture = settings.value(kCapturePathKey).toString();
    QString download = settings.value(kDownloadPathKey).toString();
    // A missing key and an empty value both end here. The default folder is created but not
    // written to the settings file.
    if (capture.isEmpty())
        capture = defaultDirectory(base, "pictures");
    if (download.isEmpty())
        download = defaultDirectory(base, "downloads");
    {
        QMutexLocker lock(&m_mutex);
        m_capturePath = capture;
        m_downloadPath = download;
    }

    CRecordSettingsCache::Values values;
    values.isCover = settings.value(kIsCoverKey, false).toBool();
    values.leaveSpace = settings.value(kLeaveSpaceKey, 0).toInt();
    values.packageTime = settings.value(kPackageTimeKey, kDefaultPackageTime).toInt();
    // The file holds the disks as Unicode, the cache as local 8-bit text. A missing key gives an
    // empty list.
    for (const QString& disk : settings.value(kDisksKey).toStringList())
        values.disks.append(disk.toLocal8Bit());
    // Called after this object's lock is released, as setValues() takes the cache's own lock and
    // wakes waiting threads.
    CRecordSettingsCache::instance()->setValues(values);
}

// Copies the three paths under one lock, so they belong together, and writes them after releasing
// it, so the getters do not wait for the disk.
int CUserPaths::savePathSettings()
{
    QString capture, record, download;
    {
        QMutexLocker lock(&m_mutex);
        capture = m_capturePath;
        record = m_recordPath;
        download = m_downloadPath;
    }
    return writeSettings(
        userSettingsFile(),
        {{kCapturePathKey, capture}, {kRecordPathKey, record}, {kDownloadPathKey, download}});
}

// ---- Record plans ----------------------------------------------------------------------------

bool isDayEnabled(const RecordPlanEntry& entry, int weekday)
{
    // Numbered as QDate::dayOfWeek() does it, from 1 for Monday to 7 for Sunday. Any other number
    // counts as not enabled.
    switch (weekday) {
    case 1:
        return entry.bMon != 0;
    case 2:
        return entry.bTue != 0;
    case 3:
        return entry.bWedn != 0;
    case 4:
        return entry.bThur != 0;
    case 5:
        return entry.bFri != 0;
    case 6:
        return entry.bSat != 0;
    case 7:
        return entry.bSun != 0;
    default:
        return false;
    }
}

// A plan has to be enabled, cover today and cover the present second. Both ends of the time span
// are included: Begin 28800 and End 64800 cover 08:00:00 up to and including 18:00:00.
bool planWantsRecording(const RecordPlanEntry& entry, const QDateTime& now)
{
    if (!entry.Enable)
        return false;
    const QTime time = now.time();
    // Seconds since midnight, the unit of Begin and End: 08:30:15 gives 28800 + 1800 + 15 = 30615.
    const int seconds = time.hour() * 3600 + time.minute() * 60 + time.second();
    if (!entry.bDaysWeek && !isDayEnabled(entry, now.date().dayOfWeek()))
        return false;
    // Two zeros mean the whole day. Without this case such a plan would match only the single
    // second at midnight.
    if (entry.Begin == 0 && entry.End == 0)
        return true;
    return entry.Begin <= seconds && seconds <= entry.End;
}

// ---- Record settings cache -------------------------------------------------------------------

CRecordSettingsCache* CRecordSettingsCache::instance()
{
    return libraryParts().recordSettings.get([] { return new CRecordSettingsCache; });
}

void CRecordSettingsCache::destroyInstance()
{
    endLibraryPart(&LibraryParts::recordSettings, [](CRecordSettingsCache* object) { delete object; });
}

// Returns a copy, so the caller can work with a consistent set after the lock is gone.
CRecordSettingsCache::Values CRecordSettingsCache::values() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

RecordSettingsChanges& RecordSettingsChanges::instance()
{
    // Its waiters are the recording module's threads, which end with the module bus before the
    // runtime ends this.
    return *libraryParts().recordSettingsChanges.get([] { return new RecordSettingsChanges; });
}

void RecordSettingsChanges::destroyInstance()
{
    endLibraryPart(&LibraryParts::recordSettingsChanges,
                   [](RecordSettingsChanges* object) { delete object; });
}

// To miss no change, a caller takes this number before it reads the settings and passes it to
// wait() afterwards.
uint64_t RecordSettingsChanges::generation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

// The counter is raised under the lock, so a waiter either sees the new number before it sleeps or
// is already asleep and gets the notification.
void RecordSettingsChanges::raise()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;
    }
    m_changed.notify_all();
}

void RecordSettingsChanges::wake()
{
    // Taken once so that a waiter between its look at its stop condition and its sleep cannot
    // miss this.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_changed.notify_all();
}

// Returns true only when the generation differs from seen; a timeout or a true stop() alone gives
// false. A negative timeout waits without limit. stop() is called with m_mutex held, so it must
// not call generation(), raise() or wake(), which lock the same non-recursive mutex.
bool RecordSettingsChanges::wait(uint64_t seen, int timeoutMs, const std::function<bool()>& stop) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto done = [&] { return m_generation != seen || (stop && stop()); };
    if (timeoutMs < 0)
        m_changed.wait(lock, done);
    else
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
    return m_generation != seen;
}

// Waits until the settings name at least one disk or the time is up, and returns the settings as
// they are then, possibly still without a disk. A timeout of 0 or less returns at once.
CRecordSettingsCache::Values CRecordSettingsCache::waitForDisks(int timeoutMs)
{
    RecordSettingsChanges& changes = RecordSettingsChanges::instance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Taken before the values are read. If the number is 4 and disks arrive right after the
        // read, the generation is 5 and wait(4) returns immediately instead of sleeping through
        // the change.
        const uint64_t seen = changes.generation();
        const Values values = instance()->values();
        // Any settings or plan change ends the wait below, not only new disks, so each round works
        // out the time left to the fixed deadline. It is checked to be positive before use, since
        // wait() takes a negative value as no limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!values.disks.isEmpty() || left.count() <= 0)
            return values;
        changes.wait(seen, int(left.count()));
    }
}

void CRecordSettingsCache::setValues(const Values& values)
{
    {
        QMutexLocker lock(&m_mutex);
        m_values = values;
        // New settings release the windows whose plan recording was held, so their plans may start
        // again.
        m_heldPlanWindows.clear();
        // Whoever gives the disks, settings file or export, a disk path names a directory.
        m_values.disks = normaliseRecordDisks(values.disks);
    }
    // Raised after m_mutex is released, so a woken thread can read the new values straight away.
    RecordSettingsChanges::instance().raise();
}

bool CRecordSettingsCache::copyTo(Pelko_RecordSettings* out) const
{
    if (!out)
        return false;
    QMutexLocker lock(&m_mutex);
    // Zeroes the whole record first, so disk entries beyond DiskCount are empty.
    std::memset(out, 0, sizeof *out);
    out->LeaveSpace = m_values.leaveSpace;
    out->PackageTime = m_values.packageTime;
    out->IsCover = m_values.isCover;
    // The cache may hold more disks than the fixed array of the record; the surplus is left out
    // and DiskCount gives the number actually copied.
    const int count = std::min<int>(m_values.disks.size(), PELKO_MAX_RECORD_DISKS);
    out->DiskCount = count;
    for (int i = 0; i < count; ++i)
        copyToField(out->Disks[i], m_values.disks.at(i));
    return true;
}

// Puts the settings into force first and writes the file second. The result speaks only of the
// file: after a failed write the new settings still hold for this run.
int CRecordSettingsCache::setFromRecord(const Pelko_RecordSettings& settings)
{
    Values values;
    values.isCover = settings.IsCover;
    values.leaveSpace = settings.LeaveSpace;
    values.packageTime = settings.PackageTime;
    // Keeps the loop inside the Disks array whatever count the caller gives: -1 becomes 0, and a
    // count above the maximum becomes the maximum.
    const int count = std::clamp<int>(settings.DiskCount, 0, PELKO_MAX_RECORD_DISKS);
    QStringList disks;
    for (int i = 0; i < count; ++i) {
        // Normalised here as well as in setValues(), so that the file receives the normalised form
        // too.
        const QByteArray disk = normaliseRecordDisk(fieldBytes(settings.Disks[i]));
        values.disks.append(disk);
        disks.append(QString::fromLocal8Bit(disk));
    }
    setValues(values);

    // The record settings always go to the data directory's file, the one the reload reads.
    return writeSettings(userSettingsFile(), {{kIsCoverKey, values.isCover},
                                              {kLeaveSpaceKey, values.leaveSpace},
                                              {kPackageTimeKey, values.packageTime},
                                              {kDisksKey, disks}});
}

bool CRecordSettingsCache::diskReady() const
{
    QMutexLocker lock(&m_mutex);
    return m_diskReady;
}

QByteArray CRecordSettingsCache::recordPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_recordPath;
}

void CRecordSettingsCache::setDiskState(bool ready, const QByteArray& recordPath)
{
    QMutexLocker lock(&m_mutex);
    m_diskReady = ready;
    // A hold belongs to the path it was set under. With a new record path the held windows may
    // record again; an unchanged path keeps the holds.
    if (recordPath != m_recordPath)
        m_heldPlanWindows.clear();
    m_recordPath = recordPath;
}

// bDaysWeek makes planWantsRecording() skip the check of the single days, so their flags do not
// matter while it is set.
RecordPlanEntry CRecordSettingsCache::everyDayPlan(int window)
{
    RecordPlanEntry entry = defaultRecordPlanEntry(window);
    entry.bDaysWeek = 1;
    return entry;
}

// Caller holds m_mutex. base is used only when the window has no slot yet; an existing plan is
// returned untouched. The slot lies behind a unique_ptr and no method here removes one, so
// writePlans() can use the pointer after the lock is released.
RecordPlanSlot* CRecordSettingsCache::slotFor(int window, const RecordPlanEntry& base)
{
    auto& owned = m_plans[window];
    if (!owned) {
        owned = std::make_unique<RecordPlanSlot>();
        owned->entry = base;
        owned->entry.Wnd = window;
    }
    return owned.get();
}

// Writes the plans of the given slots, as new rows or as updates depending on each slot's stored
// flag. With together set they go in one saveRecordPlans() call; otherwise targets must hold a
// single slot, since only one entry is written. Locks are taken in the order m_planWriteMutex,
// m_mutex, slot lock, and only the first is held during the store's work.
int CRecordSettingsCache::writePlans(IRecordPlanStore* store, const std::vector<RecordPlanSlot*>& targets,
                                     bool together)
{
    // Without a store the plans live in memory only, which counts as success.
    if (!store || targets.empty())
        return PELKO_CLIENT_SUCCESS;
    // One plan write at a time (a second one waits here, not on the store's file, whose wait is
    // bounded), each with the plans as they are when it begins: whichever writer comes last, the
    // rows end with every window's last change.
    QMutexLocker writeLock(&m_planWriteMutex);
    std::vector<RecordPlanEntry> added;
    std::vector<RecordPlanEntry> changed;
    std::vector<RecordPlanSlot*> addedSlots;
    {
        // m_mutex protects the stored flags, the slot's own lock its entry. Copies are taken so
        // that both are free before the database is touched.
        QMutexLocker lock(&m_mutex);
        for (RecordPlanSlot* slot : targets) {
            QMutexLocker entryLock(&slot->lock);
            if (slot->stored) {
                changed.push_back(slot->entry);
            } else {
                added.push_back(slot->entry);
                addedSlots.push_back(slot);
            }
        }
    }
    // The flag is set only after the store has taken the rows. Set earlier, a failed insert would
    // make the next change an update of a row that does not exist.
    const auto markStored = [this](const std::vector<RecordPlanSlot*>& stored) {
        QMutexLocker lock(&m_mutex);
        for (RecordPlanSlot* slot : stored)
            slot->stored = true;
    };
    if (together) {
        // On failure no slot is marked, so the next write offers the same new plans for insertion
        // again.
        if (!store->saveRecordPlans(added, changed))
            return store->lastWriteResult();
        markStored(addedSlots);
        return PELKO_CLIENT_SUCCESS;
    }
    // With a single target exactly one of the two lists has an entry.
    const RecordPlanEntry& current = added.empty() ? changed.front() : added.front();
    if (!added.empty()) {
        if (store->addRecordPlan(current)) {
            markStored(addedSlots);
        } else if (store->lastWriteFaulted()) {
            // The file did not take the row: the plan holds for this run only, and the window's
            // row is added at its next change.
            return store->lastWriteResult();
        }
        // Otherwise the row was refused for its data: it is there already, and the update below
        // keeps the plan.
    }
    // Reached for a plan already stored, after a kept insert and after a refused one alike.
    if (!store->updateRecordPlan(current))
        return store->lastWriteResult();
    // Does nothing for a plan that was stored before, as addedSlots is then empty. After a refused
    // insert it records that the row exists, so the next change goes directly to the update.
    markStored(addedSlots);
    return PELKO_CLIENT_SUCCESS;
}

// Replaces the whole plan of one window, creating the slot when needed. The result tells whether
// the row was written; the plan itself is in force either way.
int CRecordSettingsCache::setRecordPlan(const RecordPlanEntry& entry)
{
    RecordPlanSlot* slot = nullptr;
    IRecordPlanStore* store = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        store = m_planStore;
        // A change of the plan ends a hold on the window, so the new plan can start recording at
        // once.
        m_heldPlanWindows.erase(entry.Wnd);
        slot = slotFor(entry.Wnd, entry);
        QMutexLocker entryLock(&slot->lock);
        slot->entry = entry;
    }
    // The plan holds from here on: the recording module applies it at once, while its row is
    // written. Neither the module's pass nor another window's change waits for the disk.
    RecordSettingsChanges::instance().raise();
    return writePlans(store, {slot}, false);
}

// Replaces the plans of several windows under one lock, so applyPlans() sees all of them or none,
// and then writes them together.
int CRecordSettingsCache::setRecordPlans(const RecordPlanEntry* entries, int count)
{
    if (!entries || count < 1)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    std::vector<RecordPlanSlot*> targets;
    IRecordPlanStore* store = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        store = m_planStore;
        for (int i = 0; i < count; ++i) {
            const RecordPlanEntry& entry = entries[i];
            m_heldPlanWindows.erase(entry.Wnd);
            RecordPlanSlot* slot = slotFor(entry.Wnd, entry);
            QMutexLocker entryLock(&slot->lock);
            slot->entry = entry;
            // A window named twice is written once, with its last entry. Entries for windows 3, 5
            // and 3 give two targets, and window 3 keeps the third entry.
            if (std::find(targets.begin(), targets.end(), slot) == targets.end())
                targets.push_back(slot);
        }
    }
    // The plans hold from here on: the recording module applies them at once, while they are
    // written.
    RecordSettingsChanges::instance().raise();
    return writePlans(store, targets, true);
}

namespace {

// Windows 0 to 255 can be switched or changed by the two methods below.
constexpr int kLiveWindowCount = 256;

bool namesADay(const RecordPlanEntry& plan)
{
    return plan.bDaysWeek || plan.bMon || plan.bTue || plan.bWedn || plan.bThur || plan.bFri || plan.bSat ||
           plan.bSun;
}

bool isLiveWindow(int window)
{
    return window >= 0 && window < kLiveWindowCount;
}

} // namespace

// Turns the plan of one window on or off and leaves its times and any chosen days alone. A window
// without a plan gets the every-day plan first, even when it is being turned off.
int CRecordSettingsCache::switchRecordPlan(int window, bool enable)
{
    if (!isLiveWindow(window))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    RecordPlanSlot* slot = nullptr;
    IRecordPlanStore* store = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        store = m_planStore;
        m_heldPlanWindows.erase(window);
        slot = slotFor(window, everyDayPlan(window));
        QMutexLocker entryLock(&slot->lock);
        // A plan stored without any day (as earlier versions of the program stored them) would
        // never record: it covers every day.
        if (!namesADay(slot->entry))
            slot->entry.bDaysWeek = 1;
        slot->entry.Wnd = window;
        slot->entry.Enable = enable ? 1 : 0;
    }
    RecordSettingsChanges::instance().raise();
    return writePlans(store, {slot}, false);
}

// Changes only the groups of fields named in the fields mask; the others keep their value, or that
// of the every-day plan when the window had none.
int CRecordSettingsCache::changeRecordPlans(const RecordPlanEntry* entries, int count, int fields)
{
    constexpr int kAllFields = PELKO_RECORD_PLAN_ENABLE | PELKO_RECORD_PLAN_TIMES | PELKO_RECORD_PLAN_DAYS;
    // An empty mask would change nothing, and an unknown bit asks for something this method cannot
    // do, so both are refused.
    if (!entries || count < 1 || fields == 0 || (fields & ~kAllFields) != 0)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    // All windows are checked before the first plan is touched, so a bad window in the third entry
    // leaves the first two unchanged.
    for (int i = 0; i < count; ++i) {
        if (!isLiveWindow(entries[i].Wnd))
            return PELKO_CLIENT_ERROR_INVALID_PARAM;
    }
    std::vector<RecordPlanSlot*> targets;
    IRecordPlanStore* store = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        store = m_planStore;
        for (int i = 0; i < count; ++i) {
            const RecordPlanEntry& given = entries[i];
            m_heldPlanWindows.erase(given.Wnd);
            RecordPlanSlot* slot = slotFor(given.Wnd, everyDayPlan(given.Wnd));
            QMutexLocker entryLock(&slot->lock);
            RecordPlanEntry& plan = slot->entry;
            // Flags are reduced to 0 or 1 here and below, so any nonzero value from the caller is
            // stored as 1.
            if (fields & PELKO_RECORD_PLAN_ENABLE)
                plan.Enable = given.Enable ? 1 : 0;
            if (fields & PELKO_RECORD_PLAN_TIMES) {
                plan.Begin = given.Begin;
                plan.End = given.End;
            }
            if (fields & PELKO_RECORD_PLAN_DAYS) {
                plan.bDaysWeek = given.bDaysWeek ? 1 : 0;
                plan.bMon = given.bMon ? 1 : 0;
                plan.bTue = given.bTue ? 1 : 0;
                plan.bWedn = given.bWedn ? 1 : 0;
                plan.bThur = given.bThur ? 1 : 0;
                plan.bFri = given.bFri ? 1 : 0;
                plan.bSat = given.bSat ? 1 : 0;
                plan.bSun = given.bSun ? 1 : 0;
            }
            if (std::find(targets.begin(), targets.end(), slot) == targets.end())
                targets.push_back(slot);
        }
    }
    RecordSettingsChanges::instance().raise();
    return writePlans(store, targets, true);
}

// An unknown window and a map entry without a slot give different errors. out may be null when the
// caller only asks whether a plan exists.
int CRecordSettingsCache::getRecordPlan(int window, RecordPlanEntry* out) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_plans.find(window);
    if (it == m_plans.end())
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    if (!it->second)
        return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
    if (out) {
        QMutexLocker entryLock(&it->second->lock);
        *out = it->second->entry;
    }
    return PELKO_CLIENT_SUCCESS;
}

// Takes a plan that already has its row: nothing is written, waiting threads are not woken and a
// hold on the window stays.
void CRecordSettingsCache::loadRecordPlan(const RecordPlanEntry& entry)
{
    QMutexLocker lock(&m_mutex);
    auto& owned = m_plans[entry.Wnd];
    if (!owned)
        owned = std::make_unique<RecordPlanSlot>();
    // Makes the next change of this window an update instead of an insert.
    owned->stored = true;
    QMutexLocker entryLock(&owned->lock);
    owned->entry = entry;
}

size_t CRecordSettingsCache::planCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_plans.size();
}

// Decides for each plan whether its window should record now and passes the decisions to sink.
// They are collected first and sink runs with no lock held, so it may call back into this cache,
// for instance holdPlanRecording(). All calls of one pass get the same record path.
void CRecordSettingsCache::applyPlans(const QDateTime& now, const PlanSink& sink)
{
    std::vector<std::pair<int, bool>> decisions;
    QByteArray path;
    {
        QMutexLocker lock(&m_mutex);
        path = m_recordPath;
        for (auto& plan : m_plans) {
            if (!plan.second)
                continue;
            QMutexLocker entryLock(&plan.second->lock);
            const int window = plan.second->entry.Wnd;
            const bool start = planWantsRecording(plan.second->entry, now);
            // A hold suppresses starts only. While window 2 is held during its plan time sink is
            // not called for it; once the time has passed, the decision is a stop and goes
            // through.
            if (start && (m_allPlansStopped || m_heldPlanWindows.count(window) != 0))
                continue;
            decisions.emplace_back(window, start);
        }
    }
    if (!sink)
        return;
    for (const auto& decision : decisions)
        sink(decision.first, decision.second, path);
}

// Keeps the plan from starting this window until its plan is changed, new record settings arrive
// or the record path changes.
void CRecordSettingsCache::holdPlanRecording(int window)
{
    QMutexLocker lock(&m_mutex);
    m_heldPlanWindows.insert(window);
}

bool CRecordSettingsCache::planRecordingHeld(int window) const
{
    QMutexLocker lock(&m_mutex);
    return m_allPlansStopped || m_heldPlanWindows.count(window) != 0;
}

// No method here takes this back, so it lasts as long as the object; changing a plan lifts only
// the hold of its window.
void CRecordSettingsCache::stopAllPlanRecording()
{
    QMutexLocker lock(&m_mutex);
    m_allPlansStopped = true;
}

// The store is not owned. Writers copy the pointer under the lock and use it after releasing it,
// so a replaced store must stay alive until writes already begun have ended.
void CRecordSettingsCache::setPlanStore(IRecordPlanStore* store)
{
    QMutexLocker lock(&m_mutex);
    m_planStore = store;
}

// ---- PTZ tables ------------------------------------------------------------------------------

CPtzTables* CPtzTables::instance()
{
    return libraryParts().ptzTables.get([] { return new CPtzTables; });
}

void CPtzTables::destroyInstance()
{
    endLibraryPart(&LibraryParts::ptzTables, [](CPtzTables* object) { delete object; });
}

// Device 12, channel 3 gives "12:3". The colon keeps 1 and 23 apart from 12 and 3.
QString CPtzTables::channelKey(int deviceId, int channel)
{
    return QStringLiteral("%1:%2").arg(deviceId).arg(channel);
}

// Presets are told apart by number(). A known number is overwritten in its place, so the order of
// the list stays; a new one goes to the end.
void CPtzTables::setPtzPreset(const QString& key, const PtzPresetRecord& preset)
{
    QMutexLocker lock(&m_presetMutex);
    std::list<PtzPresetRecord>& presets = m_presets[key];
    for (PtzPresetRecord& existing : presets) {
        if (existing.number() == preset.number()) {
            existing = preset;
            return;
        }
    }
    presets.push_back(preset);
}

// The key stays even when its last preset goes, so hasPtzPresets() still returns true for it.
void CPtzTables::removePtzPreset(const QString& key, const PtzPresetRecord& preset)
{
    QMutexLocker lock(&m_presetMutex);
    auto it = m_presets.find(key);
    if (it == m_presets.end())
        return;
    it->second.remove_if([&](const PtzPresetRecord& p) { return p.number() == preset.number(); });
}

bool CPtzTables::findPtzPreset(const QString& key, int number, PtzPresetRecord* out) const
{
    QMutexLocker lock(&m_presetMutex);
    auto it = m_presets.find(key);
    if (it == m_presets.end())
        return false;
    for (const PtzPresetRecord& preset : it->second) {
        if (preset.number() == number) {
            if (out)
                *out = preset;
            return true;
        }
    }
    return false;
}

// False means that the key is unknown, and *out is then untouched. A known key without presets
// gives true and an empty list.
bool CPtzTables::getPtzPresets(const QString& key, std::list<PtzPresetRecord>* out) const
{
    QMutexLocker lock(&m_presetMutex);
    auto it = m_presets.find(key);
    if (it == m_presets.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

bool CPtzTables::hasPtzPresets(const QString& key) const
{
    QMutexLocker lock(&m_presetMutex);
    return m_presets.count(key) != 0;
}

// Copies only bytes[2] and bytes[3] into the stored preset of the same number. It never adds a
// preset.
void CPtzTables::updatePresetBytes(const QString& key, const PtzPresetRecord& preset)
{
    QMutexLocker lock(&m_presetMutex);
    auto it = m_presets.find(key);
    if (it == m_presets.end())
        return;
    for (PtzPresetRecord& existing : it->second) {
        if (existing.number() == preset.number()) {
            existing.bytes[2] = preset.bytes[2];
            existing.bytes[3] = preset.bytes[3];
        }
    }
}

// An empty list clears the presets of a known key, while a filled one is merged. With 1 and 2
// stored, a list of 2 and 5 leaves 1, the new 2, and 5.
void CPtzTables::setPtzPresetList(const QString& key, const std::list<PtzPresetRecord>& presets)
{
    if (presets.empty()) {
        QMutexLocker lock(&m_presetMutex);
        auto it = m_presets.find(key);
        if (it != m_presets.end())
            it->second.clear();
        return;
    }
    for (const PtzPresetRecord& preset : presets)
        setPtzPreset(key, preset);
}

// Creates the key and the cruise on first use. The same preset number may occur several times in a
// cruise, so there is no check for duplicates.
void CPtzTables::addCruisePoint(const QString& key, const PtzCruisePointRecord& record)
{
    QMutexLocker lock(&m_cruiseMutex);
    m_cruises[key][record.cruise].push_back(record.point);
}

// Position -1 removes every point with the record's number; any other position is a zero-based
// index, and the number is ignored. From points 4, 7, 4, removing number 4 at -1 leaves 7, while
// position 2 leaves 4, 7.
void CPtzTables::removeCruisePoint(const QString& key, const PtzCruisePointRecord& record, int position)
{
    QMutexLocker lock(&m_cruiseMutex);
    auto keyIt = m_cruises.find(key);
    if (keyIt == m_cruises.end())
        return;
    auto cruiseIt = keyIt->second.find(record.cruise);
    if (cruiseIt == keyIt->second.end())
        return;
    std::list<PtzPresetRecord>& points = cruiseIt->second;
    if (position == -1) {
        points.remove_if([&](const PtzPresetRecord& p) { return p.number() == record.point.number(); });
        return;
    }
    // A position outside the list changes nothing.
    if (position < 0 || size_t(position) >= points.size())
        return;
    auto it = points.begin();
    std::advance(it, position);
    points.erase(it);
}

// Only the cruise goes; the key stays, so hasPtzCruises() keeps returning true.
void CPtzTables::clearCruise(const QString& key, int cruise)
{
    QMutexLocker lock(&m_cruiseMutex);
    auto keyIt = m_cruises.find(key);
    if (keyIt != m_cruises.end())
        keyIt->second.erase(cruise);
}

// Takes the preset out of each cruise of the channel. The preset table is separate and is changed
// by removePtzPreset().
void CPtzTables::removePresetFromCruises(const QString& key, const PtzPresetRecord& preset)
{
    QMutexLocker lock(&m_cruiseMutex);
    auto keyIt = m_cruises.find(key);
    if (keyIt == m_cruises.end())
        return;
    for (auto& cruise : keyIt->second)
        cruise.second.remove_if([&](const PtzPresetRecord& p) { return p.number() == preset.number(); });
}

// Works on a copy from cruisePoints(), so no lock is held while out is filled. Numbers are
// appended to what out already holds; the result counts the cruise's points only, also when out is
// null.
int CPtzTables::getCruisePresetNumbers(const QString& key, int cruise, QList<int>* out) const
{
    const std::list<PtzPresetRecord> points = cruisePoints(key, cruise);
    if (out) {
        for (const PtzPresetRecord& point : points)
            out->append(point.number());
    }
    return int(points.size());
}

bool CPtzTables::hasPtzCruises(const QString& key) const
{
    QMutexLocker lock(&m_cruiseMutex);
    return m_cruises.count(key) != 0;
}

// An unknown key and an unknown cruise both give an empty list, without creating an entry.
std::list<PtzPresetRecord> CPtzTables::cruisePoints(const QString& key, int cruise) const
{
    QMutexLocker lock(&m_cruiseMutex);
    auto keyIt = m_cruises.find(key);
    if (keyIt == m_cruises.end())
        return {};
    auto cruiseIt = keyIt->second.find(cruise);
    return cruiseIt == keyIt->second.end() ? std::list<PtzPresetRecord>() : cruiseIt->second;
}

// Returns 0 when a state is known and -1, with *out untouched, when none was set for the key.
int CPtzTables::getCruiseState(const QString& key, PtzCruiseState* out) const
{
    QMutexLocker lock(&m_cruiseStateMutex);
    auto it = m_cruiseStates.find(key);
    if (it == m_cruiseStates.end())
        return -1;
    if (out)
        *out = it->second;
    return 0;
}

int CPtzTables::setCruiseState(const QString& key, const PtzCruiseState& state)
{
    QMutexLocker lock(&m_cruiseStateMutex);
    m_cruiseStates[key] = state;
    return 0;
}

// The three mutexes are taken one after another and never together, so no lock order arises
// between them; another thread may see one table already empty and the next still filled.
void CPtzTables::clear()
{
    {
        QMutexLocker lock(&m_presetMutex);
        m_presets.clear();
    }
    {
        QMutexLocker lock(&m_cruiseMutex);
        m_cruises.clear();
    }
    QMutexLocker lock(&m_cruiseStateMutex);
    m_cruiseStates.clear();
}

int getClientOptions(ClientOptionsRecord* /*options*/)
{
    return 0;
}

} // namespace pelko
