// Exports of the per-user paths, the record settings, the window record plans and the alarm
// settings.
#include "PelkoClient.h"
#include "core/api/LibraryState.h"
#include "core/api/SessionRegistry.h"
#include "core/base/CodePage.h"
#include "core/stores/AlarmManager.h"
#include "core/stores/RecordPlanManager.h"
#include "core/stores/UserSettings.h"

#include <QMutexLocker>

namespace {

using pelko::CRecordSettingsCache;
using pelko::CUserPaths;

// The record path is handed out without a size; callers provide a path buffer of this size.
constexpr size_t kRecordPathBufferSize = 260;

// Copies a path into the caller's buffer: at most size - 1 bytes and a terminator.
int copyPath(const QString& path, char* out, int size)
{
    if (!out || size <= 0)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    pelko::copyBounded(path.toLocal8Bit(), out, size_t(size));
    return PELKO_CLIENT_SUCCESS;
}

// Device and channel shown in a live window; false when the index names no live window.
bool windowChannel(int window, int32_t* deviceId, int32_t* channel)
{
    ChannelSession* session = CSessionRegistry::instance()->channelSession(window);
    if (!session)
        return false;
    *deviceId = session->deviceId();
    *channel = session->channel();
    return true;
}

} // namespace

PELKO_CLIENT_API int Pelko_Client_SetCapturePath(const char* path)
{
    if (!path)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    CUserPaths::instance()->setCapturePath(QString::fromLocal8Bit(path));
    return CUserPaths::instance()->savePathSettings();
}

PELKO_CLIENT_API int Pelko_Client_GetCapturePath(char* out, int size)
{
    return copyPath(CUserPaths::instance()->capturePath(), out, size);
}

PELKO_CLIENT_API int Pelko_Client_SetDownloadPath(const char* path)
{
    if (!path)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    CUserPaths::instance()->setDownloadPath(QString::fromLocal8Bit(path));
    return CUserPaths::instance()->savePathSettings();
}

PELKO_CLIENT_API int Pelko_Client_GetDownloadPath(char* out, int size)
{
    return copyPath(CUserPaths::instance()->downloadPath(), out, size);
}

PELKO_CLIENT_API int Pelko_Client_RecordPath(char* path, bool set)
{
    if (!path)
        return 0;
    if (set) {
        if (!*path)
            return 0;
        // Kept for the next save of the paths; never read back from the file.
        CUserPaths::instance()->setRecordPath(QString::fromLocal8Bit(path));
        return PELKO_CLIENT_SUCCESS;
    }
    pelko::copyBounded(CUserPaths::instance()->recordPath().toLocal8Bit(), path, kRecordPathBufferSize);
    return PELKO_CLIENT_SUCCESS;
}

PELKO_CLIENT_API int Pelko_Client_SetRecordSettings(const Pelko_RecordSettings* settings)
{
    if (!settings)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return CRecordSettingsCache::instance()->setFromRecord(*settings);
}

PELKO_CLIENT_API int Pelko_Client_GetRecordSettings(Pelko_RecordSettings* out)
{
    return CRecordSettingsCache::instance()->copyTo(out) ? PELKO_CLIENT_SUCCESS : 0;
}

PELKO_CLIENT_API int Pelko_Client_SetRecordPlan(const RecordPlanEntry* plan)
{
    if (!plan)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return CRecordSettingsCache::instance()->setRecordPlan(*plan);
}

PELKO_CLIENT_API int Pelko_Client_SetRecordPlans(const RecordPlanEntry* plans, int count)
{
    if (!plans || count < 1)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return CRecordSettingsCache::instance()->setRecordPlans(plans, count);
}

PELKO_CLIENT_API int Pelko_Client_GetRecordPlan(int window, RecordPlanEntry* out)
{
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return CRecordSettingsCache::instance()->getRecordPlan(window, out);
}

PELKO_CLIENT_API int Pelko_Client_SwitchRecordPlan(int window, int enable)
{
    return CRecordSettingsCache::instance()->switchRecordPlan(window, enable != 0);
}

PELKO_CLIENT_API int Pelko_Client_ChangeRecordPlans(const RecordPlanEntry* plans, int count, int fields)
{
    return CRecordSettingsCache::instance()->changeRecordPlans(plans, count, fields);
}

PELKO_CLIENT_API int Pelko_Client_SetAlarmSettings(int window, const Pelko_AlarmSettings* settings)
{
    PELKO_REQUIRE_STARTED();
    int32_t deviceId = -1;
    int32_t channel = -1;
    if (!windowChannel(window, &deviceId, &channel))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    if (!settings)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;

    CAlarmSettingsCache* cache = CAlarmSettingsCache::instance();
    CAlarmManager* store = CAlarmManager::instance();
    AlarmChannelSettings* entry = nullptr;
    bool stored = true;
    {
        QMutexLocker lock(&cache->mutex());
        bool created = false;
        entry = cache->findOrCreateLocked(deviceId, channel, &created);
        if (created)
            stored = store->insertAlarmSettings(entry->snapshot());
    }
    // The record speaks for the window's channel, whatever identity the caller wrote in it.
    Pelko_AlarmSettings values = *settings;
    values.DevID = deviceId;
    values.Channel = channel;
    stored = entry->updateFrom(values) && stored;
    // The settings hold for the session either way; a file that did not keep them says why.
    if (!stored && store->store().lastWriteFault() != pelko::storeguard::Fault::None)
        return store->store().lastWriteResult();
    return PELKO_CLIENT_SUCCESS;
}

PELKO_CLIENT_API int Pelko_Client_GetAlarmSettings(int window, Pelko_AlarmSettings* out)
{
    PELKO_REQUIRE_STARTED();
    int32_t deviceId = -1;
    int32_t channel = -1;
    if (!out || !windowChannel(window, &deviceId, &channel))
        return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
    out->DevID = deviceId;
    out->Channel = channel;
    Pelko_AlarmSettings stored;
    if (!CAlarmSettingsCache::instance()->copy(deviceId, channel, &stored))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    for (int k = 0; k < PELKO_ALARM_TYPE_COUNT; ++k)
        out->Types[k] = stored.Types[k];
    return PELKO_CLIENT_SUCCESS;
}

PELKO_CLIENT_API int Pelko_Client_AddRecordPlanDevice(RecordPlanDeviceInfo info)
{
    PELKO_REQUIRE_STARTED();
    if (info.ID < 1 || info.ID > CRecordPlanManager::kSlots)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    CRecordPlanManager* plan = CRecordPlanManager::instance();
    // A slot that names no device channel is an empty slot: nothing of an earlier one stays.
    const bool stored =
        info.DeviceID <= 0 || info.RecordChannel < 0 ? plan->clearSlot(info.ID) : plan->storeSlot(info);
    return stored ? PELKO_CLIENT_SUCCESS : 0;
}

PELKO_CLIENT_API int Pelko_Client_GetAllRecordPlanDevices(RecordPlanDeviceInfo* out, int)
{
    PELKO_REQUIRE_STARTED();
    // Callers provide room for every slot.
    return CRecordPlanManager::instance()->readSlots(out, CRecordPlanManager::kSlots);
}

PELKO_CLIENT_API int Pelko_Client_AddRecordPlanTime(const RecordPlanTimeInfo* plan)
{
    PELKO_REQUIRE_STARTED();
    if (!plan)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    CRecordPlanManager* plans = CRecordPlanManager::instance();
    // A schedule the file did not keep says why (0 for any other refusal, as before).
    return plans->saveTime(*plan) ? PELKO_CLIENT_SUCCESS : plans->store().lastWriteResult();
}

PELKO_CLIENT_API int Pelko_Client_GetRecordPlanTimeByIDandChannel(RecordPlanTimeInfo* out, long deviceId,
                                                                  int channel)
{
    PELKO_REQUIRE_STARTED();
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    const bool found = CRecordPlanManager::instance()->getTime(int(deviceId), channel, out,
                                                               CRecordPlanManager::FromDatabase);
    return found ? PELKO_CLIENT_SUCCESS : 0;
}
