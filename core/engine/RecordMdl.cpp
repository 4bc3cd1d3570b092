/*
 * Picks the disk to record on, starts and stops planned recordings and frees space, on three
 * worker threads. The disk watcher measures the disks and leaves the record path and ready flag in
 * the settings cache; the plan worker, first started by the watcher once a disk has room, applies
 * plans only while that flag is set. Recycling and unfinished folders are queued for the
 * housekeeping worker under m_wakeMutex, and the watcher reads the last recycling result back to
 * decide whether a lack of room may be told. Recordings themselves are started and stopped through
 * the links.
 */
#include "core/engine/RecordMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/DebugLog.h"
#include "core/base/EventSink.h"
#include "core/base/LibraryParts.h"
#include "core/base/MessageCodes.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/CutRecordings.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/StorageManager.h"
#include "core/stores/UserSettings.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace {

struct PeriodStore
{
    std::mutex mutex;
    CRecordMdl::Periods periods;
};

PeriodStore& periodStore()
{
    // Never deleted, so a worker that still reads its periods while the program's static objects
    // are being destroyed finds the store intact.
    static PeriodStore* store = new PeriodStore;
    return *store;
}

} // namespace

CRecordMdl::Links CRecordMdl::links()
{
    return pelko::libraryLinks(&pelko::LibraryParts::recordModuleLinks);
}

void CRecordMdl::setLinks(Links l)
{
    pelko::setLibraryLinks(&pelko::LibraryParts::recordModuleLinks, std::move(l));
}

void CRecordMdl::setPeriods(const Periods& p)
{
    PeriodStore& store = periodStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.periods = p;
}

CRecordMdl::Periods CRecordMdl::periods()
{
    PeriodStore& store = periodStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.periods;
}

CRecordMdl::CRecordMdl(CProcessBase* parentModule) : CProcessBase(parentModule)
{
    m_planWorker.init(&CRecordMdl::planWorkerEntry, this);
    m_diskWatcher.init(&CRecordMdl::diskWatcherEntry, this);
    m_housekeeping.init(&CRecordMdl::housekeepingEntry, this);
    m_stop = false;
    m_diskWatcher.start();
    m_housekeeping.start();
}

CRecordMdl::~CRecordMdl()
{
    stopRecordThread();
}

void CRecordMdl::stopRecordThread()
{
    {
        // pause() and the housekeeping worker test m_stop under this lock before they sleep, so
        // the notification cannot fall between their test and their sleep.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The plan worker, and the watcher while no disk is configured, sleep on the settings changes
    // and not on m_wake.
    pelko::RecordSettingsChanges::instance().wake();
    // The workers use the module: none may outlive it.
    m_diskWatcher.wait(-1);
    // Waited for after the watcher, whose last pass may still start this worker; in the other
    // order it could begin after its own wait was over.
    m_planWorker.wait(-1);
    m_housekeeping.wait(-1);
}

void CRecordMdl::startRecordThread()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stop = false;
    }
    m_diskWatcher.start();
    m_housekeeping.start();
}

void CRecordMdl::stopAllLocalRecord()
{
    const Links l = links();
    // A link that was not set is passed over, since calling an empty std::function throws.
    if (l.stopAllLocalRecord)
        l.stopAllLocalRecord();
}

bool CRecordMdl::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    // The test keeps other notifications on m_wake, such as a queued folder or a recycling
    // request, from cutting the sleep short.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    return !m_stop;
}

void CRecordMdl::diskWatcherEntry(void* self)
{
    static_cast<CRecordMdl*>(self)->runDiskWatcher();
}

void CRecordMdl::planWorkerEntry(void* self)
{
    static_cast<CRecordMdl*>(self)->runPlanWorker();
}

void CRecordMdl::housekeepingEntry(void* self)
{
    static_cast<CRecordMdl*>(self)->runHousekeeping();
}

void CRecordMdl::finishCutRecordingsUnder(const QByteArray& root)
{
    if (root.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        // The watcher hands over the same folders at every pass; a root counts as seen from the
        // moment it is queued, so the repeats end here.
        if (m_stop || m_seenRoots.contains(root))
            return;
        m_seenRoots.insert(root);
        m_cutRoots.append(root);
    }
    m_wake.notify_all();
}

// Requests made before the worker gets to them merge into one pass. diskPass() reads recycledAll()
// before it calls this, because the flag set here makes that answer false.
void CRecordMdl::askRecycle()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_recycleAsked = true;
    }
    m_wake.notify_all();
}

void CRecordMdl::recycleWhenAsked()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        if (!m_recycleAsked)
            return;
        // Cleared before the pass, so a request made while it runs leads to another. Both flags
        // change under one lock, so recycledAll() sees no gap between asked and running.
        m_recycleAsked = false;
        m_recycling = true;
    }
    // Rows that went without freeing room count too: the next pass reaches further. Recordings
    // kept (not to be removed) do not: with nothing else left, nothing more can be overwritten.
    const CStorageManager::RecyclePass pass = CStorageManager::instance()->recycleOldestRecordFiles();
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        // A pass with 0 freed and 3 dropped stores 3, so recycledAll() stays false.
        m_lastRecycled = pass.freed + pass.dropped;
        m_recycling = false;
    }
    ++m_housekeepingPasses;
}

bool CRecordMdl::recycledAll()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    // The starting value of -1 is not 0, so before the first pass the recordings do not count as
    // used up.
    return !m_recycleAsked && !m_recycling && m_lastRecycled == 0;
}

void CRecordMdl::runHousekeeping()
{
    for (;;) {
        QByteArray root;
        {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            m_wake.wait(lock, [this] { return m_stop || m_recycleAsked || !m_cutRoots.isEmpty(); });
            if (m_stop) {
                // What was not looked through is looked through after a start again.
                for (const QByteArray& left : std::as_const(m_cutRoots))
                    m_seenRoots.remove(left);
                m_cutRoots.clear();
                return;
            }
            // With a recycling pass asked, root stays empty and the folders stay queued; the wait
            // above then lets the next turn through at once to take one.
            if (!m_recycleAsked)
                root = m_cutRoots.takeFirst();
        }
        recycleWhenAsked();
        if (!root.isEmpty())
            walkCutRecordings(root);
    }
}

void CRecordMdl::walkCutRecordings(const QByteArray& root)
{
    // Space comes first: a recycling pass asked meanwhile is made between two files.
    const pelko::CutRecordingsPass pass = pelko::finishCutRecordings(root, links().indexCutRecording, [this] {
        recycleWhenAsked();
        return !m_stop;
    });
    if (pass.repaired || pass.left)
        qCDebug(lcPelkoEngine).noquote() << "recordings finished under" << root << pass.repaired << "indexed"
                                         << pass.indexed << "left" << pass.left;
    // Forgetting the root lets a later finishCutRecordingsUnder() queue it again; a broken walk is
    // not counted as made.
    if (pass.broken) {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_seenRoots.remove(root);
        return;
    }
    ++m_cutRecordingWalks;
}

void CRecordMdl::runDiskWatcher()
{
    pelko::RecordSettingsChanges& changes = pelko::RecordSettingsChanges::instance();
    while (!m_stop) {
        // Read before the pass reads the settings, so that a change made during the pass is not
        // slept through.
        const uint64_t seen = changes.generation();
        const int next = diskPass();
        ++m_diskPasses;
        if (next < 0) {
            // No disk is configured: nothing changes until the record settings do.
            changes.wait(seen, -1, [this] { return m_stop.load(); });
        } else if (!pause(next)) {
            break;
        }
    }
}

int CRecordMdl::diskPass()
{
    pelko::CRecordSettingsCache* cache = pelko::CRecordSettingsCache::instance();
    const pelko::CRecordSettingsCache::Values values = cache->values();
    const Periods p = periods();

    if (values.disks.isEmpty()) {
        // The disks went away: what still records stops once.
        if (m_hadDisks) {
            // Only the ready flag drops and the path stays as it was; the plan worker looks at the
            // flag before each of its passes.
            cache->setDiskState(false, cache->recordPath());
            stopAllLocalRecord();
        }
        m_hadDisks = false;
        return p.noDiskMs;
    }
    m_hadDisks = true;
    // What an earlier run left unfinished there is finished beside the recordings of this one.
    for (const QByteArray& disk : values.disks)
        finishCutRecordingsUnder(disk + "Records");

    int chosen = -1;
    int64_t chosenSpare = 0;
    int64_t lastSpare = 0;
    int64_t smallSpare = 0;
    bool haveSmall = false;
    for (int n = 0; n < values.disks.size(); ++n) {
        const int64_t spare = pelko::getSpareSpace(values.disks[n], values.leaveSpace);
        lastSpare = spare;
        // The first disk with enough room wins, not the roomiest: with 300, 1500 and 9000 MB to
        // spare the second is chosen and the third is not measured.
        if (spare > kRoomMb) {
            chosen = n;
            chosenSpare = spare;
            break;
        }
        if (spare >= 1) {
            smallSpare = spare;
            haveSmall = true;
        }
    }
    // A disk with a little room counts before one with none, whatever their order: 300 and 0 give
    // 300, so recordings are not stopped below. The last value is used only when every disk has
    // less than 1 MB.
    const int64_t spare = chosen >= 0 ? chosenSpare : haveSmall ? smallSpare : lastSpare;

    // With overwriting on, what cannot record is told only once the oldest recordings are used
    // up: a pass that deleted some may have made room.
    const bool usedUp = recycledAll();
    // Also while no disk has any room left at all: the oldest recordings give way then most of all.
    if (values.isCover && spare <= kRoomMb)
        askRecycle();
    // Recordings are stopped and the application is notified at each pass while this lasts,
    // whereas tellNoRoom() tells a window once.
    if (spare < 1) {
        cache->setDiskState(false, cache->recordPath());
        stopAllLocalRecord();
        reportNoRoom();
        tellNoRoom(values, !values.isCover || usedUp);
        return p.watchMs;
    }
    // Between 1 and 1024 MB nothing is chosen and the flag stays as it was. A single disk made
    // ready at 1500 MB stays ready at 400, loses the flag at 0 and gets it back only above 1024.
    if (chosen >= 0) {
        const QByteArray directory = values.disks[chosen] + "Records";
        if (directory != cache->recordPath()) {
            qCDebug(lcPelkoEngine).noquote()
                << "record disk" << values.disks[chosen] << "spare MB" << chosenSpare;
            cache->setDiskState(true, directory);
        } else if (!cache->diskReady()) {
            cache->setDiskState(true, directory);
        }
        // Also after a stop and start of the workers, when the directory is still the same.
        if (!m_planWorker.isRunning())
            m_planWorker.start();
    }
    if (cache->diskReady())
        m_noRoomTold.clear();
    else
        tellNoRoom(values, !values.isCover || usedUp);
    return p.watchMs;
}

void CRecordMdl::tellNoRoom(const pelko::CRecordSettingsCache::Values& values, bool mayTell)
{
    if (values.disks != m_noRoomDisks || values.leaveSpace != m_noRoomLeaveSpace ||
        values.isCover != m_noRoomCover) {
        // Other record settings: what was told does not hold any more.
        m_noRoomTold.clear();
        m_noRoomDisks = values.disks;
        m_noRoomLeaveSpace = values.leaveSpace;
        m_noRoomCover = values.isCover;
    }
    pelko::CRecordSettingsCache* cache = pelko::CRecordSettingsCache::instance();
    QList<int> wanting;
    // This callback only collects the windows that want to record; it starts nothing.
    cache->applyPlans(QDateTime::currentDateTime(), [&wanting](int window, bool start, const QByteArray&) {
        if (start)
            wanting << window;
    });
    std::sort(wanting.begin(), wanting.end());
    // A window that stopped wanting is told again when it wants again (the record button pressed
    // once more).
    for (auto it = m_noRoomTold.begin(); it != m_noRoomTold.end();)
        it = wanting.contains(*it) ? std::next(it) : m_noRoomTold.erase(it);
    QList<int> fresh;
    for (int window : wanting) {
        if (!m_noRoomTold.contains(window))
            fresh << window;
    }
    // Windows held back by mayTell are not marked as told, so a later pass can still tell them.
    if (fresh.isEmpty() || !mayTell)
        return;

    QByteArray roomiest;
    int64_t roomiestMb = -1;
    for (const QByteArray& disk : values.disks) {
        int64_t freeMb = 0;
        // A disk whose free space cannot be read counts as having none, and can still be named
        // when no other has more.
        if (!pelko::getDiskSpace(&freeMb, disk, 1))
            freeMb = 0;
        if (freeMb > roomiestMb) {
            roomiest = disk;
            roomiestMb = freeMb;
        }
    }
    for (int window : fresh) {
        const QString line =
            QStringLiteral("Recording of window %1 not started: no record disk has room (%2 has %3 MB free, "
                           "%4 MB to keep free and %5 MB more to begin on%6)")
                .arg(window)
                .arg(QString::fromLocal8Bit(roomiest))
                .arg(roomiestMb)
                .arg(values.leaveSpace)
                .arg(kRoomMb)
                .arg(values.isCover ? QStringLiteral(", no recording left to overwrite") : QString());
        qCWarning(lcPelkoEngine).noquote() << line;
        CWriteLogThread::instance()->append(line);
        m_noRoomTold.insert(window);
    }
    m_noRoomToldWindows += int(fresh.size());
    std::vector<int> windows(wanting.begin(), wanting.end());
    // The event lists every window that wants to record, not just the fresh ones, and gets no
    // count of them, so -1 ends the list: windows 1 and 4 go out as 1, 4, -1.
    windows.push_back(-1);
    pelko::raiseEvent(pelko::kEventRecordNoRoom, 0, values.leaveSpace,
                      int(std::min<int64_t>(roomiestMb, std::numeric_limits<int>::max())), roomiest.data(),
                      windows.data(), int(values.disks.size()));
}

void CRecordMdl::reportNoRoom()
{
    BusMessage message = pelko::bus::packBus(pelko::bus::RecordModuleNoRoom{0});
    message.route = kRouteApp;
    message.replyRoute = kRouteNone;
    sendMessage(&message);
    ++m_noRoomReports;
}

void CRecordMdl::runPlanWorker()
{
    // A pass at each period, and at once when a plan or the settings change: a window switched
    // on or off by hand starts or ends its recording now, not at the next period.
    pelko::RecordSettingsChanges& changes = pelko::RecordSettingsChanges::instance();
    while (!m_stop) {
        const uint64_t seen = changes.generation();
        // Without a ready disk the plans are left alone, but the worker goes on waiting, so
        // planned recording resumes once the watcher sets the flag again.
        if (pelko::CRecordSettingsCache::instance()->diskReady()) {
            applyPlans(QDateTime::currentDateTime());
            ++m_planPasses;
        }
        if (m_stop)
            break;
        changes.wait(seen, periods().planMs, [this] { return m_stop.load(); });
    }
}

void CRecordMdl::applyPlans(const QDateTime& now)
{
    // One copy of the links serves the whole pass, so setLinks() on another thread cannot change
    // them halfway.
    const Links l = links();
    pelko::CRecordSettingsCache::instance()->applyPlans(now,
                                                        [&l](int window, bool start, const QByteArray& path) {
                                                            if (start) {
                                                                if (l.startPlanRecord)
                                                                    l.startPlanRecord(window, path);
                                                            } else if (l.stopPlanRecord) {
                                                                l.stopPlanRecord(window);
                                                            }
                                                        });
}
