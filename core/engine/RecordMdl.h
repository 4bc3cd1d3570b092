#pragma once
// The recording module: keeps local recording possible and orderly on worker threads of its own.
// Its message loop is never started and no route leads to it.
//  - The disk watcher (started with the module) walks the record disks each second, chooses the
//    first with more than 1 GB above the space to keep free as the record directory
//    ("<disk>Records") and keeps the record-ready flag; with no disk left that has room it stops
//    every local recording and tells the application (notification 12).
//  - The housekeeping worker (started with the module) waits for work: a recycling pass of the
//    oldest recordings, asked by the disk watcher while space is short and overwriting is allowed,
//    and the look through a folder of recordings for those left unfinished (the program ended
//    without stopping them), which it finishes and indexes (CutRecordings.h). A record disk's
//    folder is handed to it when the disk is first seen, a folder of recordings by hand by the
//    live-view module at its first recording there; nobody waits for the look, which may take
//    long on a slow disk: a new recording has a file name of its own, and a file its writer
//    still has is left to it.
//  - While no disk is ready, every window whose plan wants to record is told once why nothing
//    records (PELKO_EVENT_RECORD_NO_ROOM and the error log); with overwriting on, once the oldest
//    recordings are used up.
//  - The plan worker applies every live window's weekly record plan each 5 s while the disks are
//    ready, starting or stopping the window's plan recording.
// Workers sleep on a wait condition, so a stop wakes them at once.
#include "core/base/MyThread.h"
#include "core/engine/ProcessBase.h"

#include "core/stores/RecordingRecords.h"
#include "core/stores/UserSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace pelko {
// What the recording module has the live-view side do (the preview handle).
struct RecordModuleLinks
{
    std::function<void()> stopAllLocalRecord;
    std::function<void(int window, const QByteArray& recordPath)> startPlanRecord;
    std::function<void(int window)> stopPlanRecord;
    // Enters the row of a recording finished after it had been cut short in the recorded-files
    // index, unless it is there already; whether it is there now.
    std::function<bool(const RecordFileInfo& file)> indexCutRecording;
};
} // namespace pelko

class CRecordMdl : public CProcessBase
{
public:
    // Spare space (MB above the space to keep free) that makes a disk the record disk.
    static constexpr int64_t kRoomMb = 1024;
    static constexpr int kWorkerPriority = 7;

    // What the module has the live-view side do; the runtime wires it when it is made.
    using Links = pelko::RecordModuleLinks;
    static void setLinks(Links links);
    static Links links();

    // The workers' periods; tests shorten them.
    struct Periods
    {
        int watchMs = 1000; // between disk passes
        int noDiskMs = -1;  // between passes while no disk is configured; -1: until the settings change
        int planMs = 5000;  // between plan passes
    };
    static void setPeriods(const Periods& periods);
    static Periods periods();

    // Starts the disk watcher.
    explicit CRecordMdl(CProcessBase* parentModule);
    ~CRecordMdl() override;

    // Stops every worker and waits for them.
    virtual void stopRecordThread();
    // Starts the disk watcher again after a stop.
    void startRecordThread();
    // Has the live-view side stop every local recording.
    void stopAllLocalRecord();
    // Has the housekeeping worker finish and index the recordings left unfinished under root, once
    // per root while the module runs; returns at once.
    void finishCutRecordingsUnder(const QByteArray& root);

    bool planWorkerRunning() const { return m_planWorker.isRunning(); }
    // Recycling passes the housekeeping worker has made since the module was created.
    int housekeepingPasses() const { return m_housekeepingPasses.load(); }
    // Folders the housekeeping worker has looked through to their end since the module was created.
    int cutRecordingWalks() const { return m_cutRecordingWalks.load(); }
    // Passes the disk watcher has made since the module was created.
    int diskPasses() const { return m_diskPasses.load(); }
    // Notifications 12 posted since the module was created.
    int noRoomReports() const { return m_noRoomReports.load(); }
    // Passes the plan worker has applied the plans in since the module was created.
    int planPasses() const { return m_planPasses.load(); }
    // Windows told that they do not record for want of room since the module was created.
    int noRoomToldWindows() const { return m_noRoomToldWindows.load(); }

private:
    static void diskWatcherEntry(void* self);
    static void planWorkerEntry(void* self);
    static void housekeepingEntry(void* self);
    void runDiskWatcher();
    void runPlanWorker();
    void runHousekeeping();
    // A recycling pass, when one was asked since the last.
    void recycleWhenAsked();
    // Asks the housekeeping worker for a recycling pass.
    void askRecycle();
    void walkCutRecordings(const QByteArray& root);
    // One pass of the watcher; the milliseconds until the next.
    int diskPass();
    void applyPlans(const QDateTime& now);
    void reportNoRoom();
    // The disks are not ready: tells the windows that want to record and were not told yet, when
    // it may (with overwriting on, once the oldest recordings are used up).
    void tellNoRoom(const pelko::CRecordSettingsCache::Values& values, bool mayTell);
    // No recycling pass is asked or running, and the last one deleted nothing.
    bool recycledAll();
    // Sleeps up to ms or until a stop; false when stopped.
    bool pause(int ms);

    std::atomic<bool> m_stop{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    CMyThread m_planWorker;
    CMyThread m_diskWatcher;
    CMyThread m_housekeeping;
    bool m_hadDisks = false; // the watcher's last pass saw a configured disk
    // The housekeeping worker's work, under m_wakeMutex: the folders to look through, the folders
    // handed to it (queued, being looked through or looked through), and a recycling pass asked.
    QList<QByteArray> m_cutRoots;
    QSet<QByteArray> m_seenRoots;
    bool m_recycleAsked = false;
    // Rows the last recycling pass deleted (-1 before the first), and a pass running; under
    // m_wakeMutex.
    int m_lastRecycled = -1;
    bool m_recycling = false;
    // The watcher's only: the windows told that nothing records, and the record settings they
    // were told for.
    QSet<int> m_noRoomTold;
    QList<QByteArray> m_noRoomDisks;
    int64_t m_noRoomLeaveSpace = -1;
    bool m_noRoomCover = false;
    std::atomic<int> m_noRoomToldWindows{0};
    std::atomic<int> m_housekeepingPasses{0};
    std::atomic<int> m_cutRecordingWalks{0};
    std::atomic<int> m_noRoomReports{0};
    std::atomic<int> m_diskPasses{0};
    std::atomic<int> m_planPasses{0};
};
