// Exports of record search, playback and download, and the recorded-files store's ties to the
// rest of the library: finished local recordings, the record disks and the window record plans.
#include "PelkoClient.h"
#include "core/api/AppThread.h"
#include "core/api/ChannelSession.h"
#include "core/api/ClientLogin.h"
#include "core/api/LibraryState.h"
#include "core/api/PlaybackHandle.h"
#include "core/api/PreviewHandle.h"
#include "core/api/RecordCheck.h"
#include "core/api/SessionRegistry.h"
#include "core/stores/StorageManager.h"
#include "core/stores/StoreBase.h"
#include "core/stores/UserSettings.h"

#include <mutex>

namespace {

CPlaybackHandle* handle()
{
    return CPlaybackHandle::instance();
}

// The plans of the live windows persist in the recorded-files store.
class StoragePlanStore : public pelko::IRecordPlanStore
{
public:
    // Forwards to the storage manager and keeps nothing of its own. Each method here asks for the
    // instance afresh, so a storage manager that is made again later is reached without a new plan
    // store being set.
    bool addRecordPlan(const RecordPlanEntry& entry) override
    {
        return CStorageManager::instance()->addRecordPlan(entry);
    }
    bool updateRecordPlan(const RecordPlanEntry& entry) override
    {
        return CStorageManager::instance()->updateRecordPlan(entry);
    }
    // New and changed plans travel in one call, so the store gets the whole set of changes at
    // once.
    bool saveRecordPlans(const std::vector<RecordPlanEntry>& added,
                         const std::vector<RecordPlanEntry>& changed) override
    {
        return CStorageManager::instance()->saveRecordPlans(added, changed);
    }
    // Speaks of the store's latest write, so it has to be asked straight after the write in
    // question. The same goes for lastWriteFaulted, which is true for any fault other than None.
    int lastWriteResult() const override { return CStorageManager::instance()->store().lastWriteResult(); }
    bool lastWriteFaulted() const override
    {
        return CStorageManager::instance()->store().lastWriteFault() != pelko::storeguard::Fault::None;
    }
};

StoragePlanStore& planStore()
{
    static StoragePlanStore* store = new StoragePlanStore; // used by workers that may outlive statics
    return *store;
}

// Given to the storage manager as a function and not as a list: the disks are read from the
// settings cache at each call, so a changed setting needs no new wiring.
QList<QByteArray> recordDisks()
{
    return pelko::CRecordSettingsCache::instance()->values().disks;
}

// After a client login the plans come back from the store, and later changes are written through.
void loadRecordPlans()
{
    // Wiring comes before loading, so the cache already has its plan store when the plans arrive.
    // It is repeated on every run, which also gives the current storage manager its disks.
    wireRecordedFilesStore();
    pelko::CRecordSettingsCache* cache = pelko::CRecordSettingsCache::instance();
    CStorageManager::instance()->loadRecordPlans(
        [cache](const RecordPlanEntry& entry) { cache->loadRecordPlan(entry); });
}

} // namespace

// Only registers the step. Nothing is read from the store until the reload reaches its RecordPlans
// stage.
void registerPlaybackParts()
{
    pelko::registerReloadStep(pelko::ReloadStage::RecordPlans, &loadRecordPlans);
}

// Ties three parts together: the storage manager learns where the disks are, the settings cache
// where to write plans, and the live view where to report a finished recording. It runs again with
// each load of the plans, so whatever is added here must bear being repeated.
void wireRecordedFilesStore()
{
    CStorageManager::instance()->setDiskRootsProvider(&recordDisks);
    pelko::CRecordSettingsCache::instance()->setPlanStore(&planStore());
    // Captures nothing and fetches the storage manager when a file is finished, so no pointer to
    // an earlier one is kept between recordings. The result of addRecordFile goes back to the
    // live-view side.
    CPreviewHandle::setRecordFileSink([](const RecordFileInfo& file) {
        CStorageManager* store = CStorageManager::instance();
        // The store may have been made again since (a test's fresh directory); it keeps its disks.
        store->setDiskRootsProvider(&recordDisks);
        return store->addRecordFile(file);
    });
}

PELKO_CLIENT_API int Pelko_Client_QueryDeviceRecord(long deviceId, int channel, int64_t begin, int64_t end,
                                                    int recordType, int userValue)
{
    PELKO_REQUIRE_STARTED();
    // The arguments and the result pass through unchanged; userValue is not interpreted here.
    return CNetManager::instance()->queryDeviceRecord(deviceId, channel, begin, end, recordType, userValue);
}

PELKO_CLIENT_API int Pelko_Client_QureyLocalRecordByChannel(long deviceId, int channel, int64_t begin,
                                                            int64_t end, int recordType,
                                                            Pelko_RecordInfo* out, int* inOutCount)
{
    return queryLocalRecords(deviceId, channel, begin, end, recordType, out, inOutCount);
}

PELKO_CLIENT_API int Pelko_Client_QureyLocalRecordByWnd(int, int64_t, int64_t, int, Pelko_RecordInfo*, int*)
{
    return 0;
}

PELKO_CLIENT_API int Pelko_Client_QureyDeviceRecordByWnd(int, int64_t, int64_t, int, Pelko_RecordInfo*, int*)
{
    return 0;
}

PELKO_CLIENT_API int Pelko_Client_QureyDeviceRecordByChannel(long, int, int64_t, int64_t, int,
                                                             Pelko_RecordInfo* out, int* inOutCount)
{
    return out && inOutCount ? 0 : -1;
}

PELKO_CLIENT_API int Pelko_Client_PlaybackByFile(int window, const Pelko_RecordInfo* files, int count,
                                                 int64_t start, Pelko_PlayPositionCallback callback,
                                                 void* user)
{
    PELKO_REQUIRE_STARTED();
    // Refuses a list without entries only when a list is given. Null files go on to the playback
    // handle whatever the count, and it decides what they mean.
    if (files && count <= 0)
        return -1;
    return handle()->playbackByFile(window, files, count, start, callback, user);
}

PELKO_CLIENT_API int Pelko_Client_StopPlayback(int window)
{
    PELKO_REQUIRE_STARTED();
    // No result comes back from this call, so the 1 says only that the request was passed on. The
    // same holds for pause, seek and the single-frame steps.
    handle()->stopPlayback(window);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_PasuePlayback(int window)
{
    PELKO_REQUIRE_STARTED();
    handle()->pausePlayback(window);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_FastPlayback(int window)
{
    PELKO_REQUIRE_STARTED();
    // Unlike pause and seek, the speed changes report the handle's own answer, so 0 is possible
    // here.
    return handle()->fastPlayback(window) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_SlowPlayback(int window)
{
    PELKO_REQUIRE_STARTED();
    return handle()->slowPlayback(window) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_SeekPlayback(int window, int position)
{
    PELKO_REQUIRE_STARTED();
    handle()->seekPlayback(window, position);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_PlaybackNextFrame(int window)
{
    PELKO_REQUIRE_STARTED();
    handle()->nextFrame(window);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_PlaybackPreFrame(int window)
{
    PELKO_REQUIRE_STARTED();
    handle()->prevFrame(window);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_GetPlaybackStatus(int window)
{
    PELKO_REQUIRE_STARTED();
    ChannelSession* session = CSessionRegistry::instance()->playbackSession(window);
    // A window without a session gives 0, which a caller cannot tell from a play state of 0.
    // Pelko_Client_GetPlayStatus answers with an error instead when nothing plays.
    return session ? session->playState() : 0;
}

PELKO_CLIENT_API int Pelko_Client_GetPlayStatus(int window, int* kind)
{
    PELKO_REQUIRE_STARTED();
    ChannelSession* session = CSessionRegistry::instance()->playbackSession(window);
    // A session may exist with nothing in it; its kind is then KindNone, and the window counts as
    // not playing, just like one without a session.
    if (!session || session->kind() == ChannelSession::KindNone)
        return PELKO_CLIENT_ERROR_NOT_PLAYING;
    // Optional: a caller that wants only the state may pass null. After an error the variable has
    // not been written.
    if (kind)
        *kind = session->kind();
    return session->playState();
}

PELKO_CLIENT_API int Pelko_Client_GetPlaySpeed(int window)
{
    PELKO_REQUIRE_STARTED();
    ChannelSession* session = CSessionRegistry::instance()->playbackSession(window);
    // Speed is answered for local files only. A window playing any other kind gets the not-playing
    // error even while its picture runs, so this cannot serve as a test for playback.
    if (!session || session->kind() != ChannelSession::KindLocalFile)
        return PELKO_CLIENT_ERROR_NOT_PLAYING;
    return session->speed();
}

PELKO_CLIENT_API int Pelko_Client_StartDownloadRecordFile(const Pelko_RecordInfo* file,
                                                          Pelko_PlayPositionCallback callback, void* user)
{
    PELKO_REQUIRE_STARTED();
    // The 1 below is returned whatever becomes of the download, so it is no proof that one has
    // begun.
    handle()->startFileDownload(file, callback, user);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StopDownloadRecordFile(int downloadId)
{
    PELKO_REQUIRE_STARTED();
    handle()->stopFileDownload(downloadId);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_DownloadByTime(const Pelko_DownloadByTimeInfo* request,
                                                 Pelko_PlayPositionCallback callback, void* user)
{
    PELKO_REQUIRE_STARTED();
    // Has to come before the span check, which reads the request. The two failures differ for the
    // caller: -1 for a null request, the invalid-parameter code for a span that is refused.
    if (!request)
        return -1;
    // Begin and end are tested here, before the handle sees the request, so a refused span starts
    // no download and the callback is not passed on.
    if (!pelko::RecordCheck("Download by time").span(request->BeginTime, request->EndTime).passed())
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    handle()->startTimeDownload(request, callback, user);
    return 1;
}
