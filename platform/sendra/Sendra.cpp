// Sendra stand-in: every area is one device command with a fixed record (SendraWire.h); reads and
// saves go through the session's device-I/O callbacks and nowhere else.
#include "platform/sendra/Sendra.h"
#include "platform/configrecords/ConfigAreas.h"
#include "platform/configrecords/Encode.h"
#include "platform/sendra/SendraWire.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The device's records are the client's configuration areas: each command's record has the size
// of the area it serves.
struct CommandArea
{
    // Length in bytes of the record the command exchanges; it has to equal the size of the area
    // named by code.
    int32_t size;
    // Area number as configareas::areaSize takes it.
    int code;
};
// Each entry pairs a record size with the area it must match. Records that are only part of an
// area, or are measured against a struct instead, are not listed here but compared one by one in
// commandsFitTheirAreas. A command added with its own area belongs in this table, otherwise a
// wrong size goes unnoticed by the compiler.
constexpr CommandArea kCommandAreas[] = {
    {SENDRA_SIZE_SYSTEM_FUNCTION, 0},   {SENDRA_SIZE_NET_COMMON, 2},
    {SENDRA_SIZE_WIFI_SEARCH, 20},      {SENDRA_SIZE_DISK_CONTROL, 34},
    {SENDRA_SIZE_RECORD, 35},           {SENDRA_SIZE_SNAPSHOT, 36},
    {SENDRA_SIZE_GENERAL, 37},          {SENDRA_SIZE_DEFAULT_SET, 38},
    {SENDRA_SIZE_ENCODE, 39},           {SENDRA_SIZE_PTZ, 42},
    {SENDRA_SIZE_CAMERA_PARAM, 43},     {SENDRA_SIZE_ABNORMAL_ALARM, 44},
    {SENDRA_SIZE_MOTION_ALARM, 45},     {SENDRA_SIZE_SHELTER_ALARM, 46},
    {SENDRA_SIZE_VIDEO_LOSS_ALARM, 47}, {SENDRA_SIZE_ALARM_IN, 48},
    {SENDRA_SIZE_ALARM_OUT, 49},        {SENDRA_SIZE_USER_MANAGER, 52},
    {SENDRA_SIZE_USER_INFO, 53},        {SENDRA_SIZE_GROUP_INFO, 54},
    {SENDRA_SIZE_USER_MODIFY, 55},      {SENDRA_SIZE_GROUP_MODIFY, 56},
    {SENDRA_SIZE_PASSWORD_MODIFY, 57},  {SENDRA_SIZE_DIGITAL_CHANNEL, 61},
    {SENDRA_SIZE_DIGITAL_REMOTE, 62},   {SENDRA_SIZE_DEVICE_LIST, 63},
    {SENDRA_SIZE_MODIFY_NET, 64},       {SENDRA_SIZE_UART, 65},
    {SENDRA_SIZE_IMPORT_EXPORT, 67},    {SENDRA_SIZE_DECODER_STATE, 68},
    {SENDRA_SIZE_CHANNEL_MODE, 69},
};
// Runs only at compile time, in the static_assert below, and costs nothing in the running program.
// The loop stops at the first entry that differs; the return expression then covers the sizes and
// offsets the table cannot express.
constexpr bool commandsFitTheirAreas()
{
    for (const CommandArea& c : kCommandAreas) {
        if (size_t(c.size) != configareas::areaSize(c.code))
            return false;
    }
    // Area 66 is served by two commands: the maintenance part comes first and the upgrade part
    // fills the rest. So the first size must equal the offset of the second part, and both sizes
    // together must equal the whole area. The RTSP size and offset are tied down as well because
    // Sendra_GetNetCommonConfigInfo copies that block by them.
    return size_t(SENDRA_SIZE_SYSTEM_VERSION) == sizeof(configrecords::SYSTEM_VIRSION_INFO) &&
           size_t(SENDRA_SIZE_DISPLAY) == sizeof(configrecords::OUTPUT_MODE_CONFIG_INFO) &&
           size_t(SENDRA_SIZE_AUTO_MAINTAIN) == configrecords::kUpgradeInfoOffset &&
           size_t(SENDRA_SIZE_AUTO_MAINTAIN + SENDRA_SIZE_UPGRADE_INFO) == configareas::areaSize(66) &&
           size_t(SENDRA_SIZE_NET_RTSP) == netrecord::kRtspBlockSize &&
           size_t(SENDRA_OFFSET_NET_RTSP) == netrecord::kRtspBlockOffset;
}
static_assert(commandsFitTheirAreas(), "a command's record differs from its configuration area");

// What one device id was opened with. The callbacks and the user pointer are set before the
// session enters the map and never change afterwards, so a running call may read them without the
// lock. Sessions are shared: a call in progress keeps its session alive even after the map has let
// go of it.
struct Session
{
    // May be null; reads on the session then answer SENDRA_ERR_NOT_SUPPORTED. The same holds for
    // save and the saving functions.
    SendraGetCallback get = nullptr;
    SendraSaveCallback save = nullptr;
    // Handed back unchanged to both callbacks; it is not owned here, so the caller frees it after
    // closing the session.
    void* user = nullptr;
    int calls = 0; // callbacks running on this session; guarded by g_mutex
};

// Guards the session map and the call count of every session. It is not held while a callback
// runs, so a slow device does not block the others and a callback may itself read or save.
std::mutex g_mutex;
// Shared by all sessions: it is signalled whenever any call ends, and each waiter then looks at
// its own session's count again.
std::condition_variable g_callEnded;
// The map is built on first use, so it does not depend on the order in which static objects are
// initialised. Callers must hold g_mutex for as long as they use the reference.
std::map<int32_t, std::shared_ptr<Session>>& sessions()
{
    static std::map<int32_t, std::shared_ptr<Session>> map;
    return map;
}

// Copies the session out under the lock and leaves out untouched when the id is unknown. The copy
// is not counted as a call, so Sendra_UnInit does not wait for its holder: use it to learn whether
// a session exists, and SessionCall to run a callback.
bool sessionOf(int32_t deviceId, Session* out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = sessions().find(deviceId);
    if (it == sessions().end())
        return false;
    *out = *it->second;
    return true;
}

// A session's callback in progress. Closing the session waits until every such call has returned,
// so the caller may free what its user pointer names as soon as Sendra_UnInit returns.
class SessionCall
{
public:
    // Finding the session and counting the call happen under one lock. Sendra_UnInit therefore
    // either removes the session first, and the call finds none, or sees the raised count and
    // waits. For an unknown id the object stays empty.
    explicit SessionCall(int32_t deviceId)
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = sessions().find(deviceId);
        if (it == sessions().end())
            return;
        // This reference also keeps the old session valid when Sendra_init replaces the map entry
        // during the call.
        m_session = it->second;
        ++m_session->calls;
    }
    // Runs on every way out of the function that holds the object, so the count cannot stay
    // raised.
    ~SessionCall()
    {
        if (!m_session)
            return;
        // The count must change under the lock; otherwise a closing thread could test it, miss the
        // signal and sleep on.
        std::lock_guard<std::mutex> lock(g_mutex);
        --m_session->calls;
        // All waiters are woken because several sessions may be closing at once, and waking a
        // single one might pick the wrong one.
        g_callEnded.notify_all();
    }
    // A copy would lower the count a second time for a call that was counted once.
    SessionCall(const SessionCall&) = delete;
    SessionCall& operator=(const SessionCall&) = delete;
    // Null when the device id had no session; check it before use.
    const Session* session() const { return m_session.get(); }

private:
    std::shared_ptr<Session> m_session;
};

// A refusal of the callback (0, or a value outside the device's code range) becomes "not logged
// in", so the caller sees one known code whatever the reason was.
int32_t deviceResult(int32_t value)
{
    // Any positive answer counts as plain success: 1 and 250 both become SENDRA_OK, so a count
    // returned by the callback does not reach the caller.
    if (value > 0)
        return SENDRA_OK;
    // The device's own codes pass through unchanged: -10005 stays -10005, while 0, -1 and -9999
    // fall through to the line below.
    if (value <= -10000)
        return value;
    return SENDRA_ERR_NOT_LOGGED_IN;
}

// Reads a command's record into record (size bytes). A shorter answer leaves the rest as it was.
int32_t readArea(int32_t command, int32_t channel, void* record, int32_t size, int32_t deviceId)
{
    // Arguments are checked before the session is looked up, so a bad buffer is reported as such
    // even for a device that was never opened.
    if (!record || size <= 0)
        return SENDRA_ERR_INVALID_PARAM;
    // Must stay in scope until the callback has returned; its destructor is what lets
    // Sendra_UnInit go on.
    SessionCall call(deviceId);
    const Session* s = call.session();
    if (!s)
        return SENDRA_ERR_NOT_INITIALISED;
    if (!s->get)
        return SENDRA_ERR_NOT_SUPPORTED;
    // The callback needs a place to write this value, but it is not looked at: only the return
    // value decides the result.
    int32_t got = 0;
    return deviceResult(s->get(command, channel, record, size, s->user, &got));
}

// Counterpart of readArea with the same order of checks and the same mapping of results. A size of
// 0 is accepted here; the callback then gets a pointer it must not read from.
int32_t saveArea(int32_t command, int32_t channel, const void* record, int32_t size, int32_t deviceId)
{
    if (!record || size < 0)
        return SENDRA_ERR_INVALID_PARAM;
    SessionCall call(deviceId);
    const Session* s = call.session();
    if (!s)
        return SENDRA_ERR_NOT_INITIALISED;
    if (!s->save)
        return SENDRA_ERR_NOT_SUPPORTED;
    // The callback takes a writable buffer; the caller's record is not handed out as one.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(record),
                              static_cast<const uint8_t*>(record) + size);
    // The copy is destroyed on return, so the callback must not keep the pointer, and anything it
    // writes there is lost.
    return deviceResult(s->save(command, channel, copy.data(), size, s->user));
}

// Suggested bit rates for a stream: from the stream's format in the encode record (pixels of its
// resolution, its frame rate and its quality), the six steps around the rate such a picture
// needs. The answer's status is the stream's current rate in the record, which the pages use to
// pick the suggestion to show.
int32_t suggestBitRates(const uint8_t* encode, int32_t channel, int32_t stream, const int32_t* format,
                        int32_t* values)
{
    using configrecords::kResolutionPixels;
    // Stays null when there is no record, the channel is out of range or the stream is neither 0
    // (main) nor 1 (extra). Suggestions are still computed in that case, only the current rate is
    // missing.
    const configrecords::StreamEncodeBlock* block = nullptr;
    if (encode && channel >= 0 && channel < configrecords::kEncodeChannels && (stream == 0 || stream == 1)) {
        const auto* record = reinterpret_cast<const configrecords::ENCODE_CONFIG_INFO*>(encode);
        block = stream == 0 ? &record->channels[channel].main : &record->channels[channel].extra;
    }
    // A format passed in wins over the one in the record. With neither, the zeros stand, which the
    // clamps below turn into resolution entry 0, 1 frame per second and quality 1. The positions
    // used are 1 for resolution, 3 for quality and 4 for frame rate.
    int32_t fmt[7] = {};
    if (format)
        std::memcpy(fmt, format, sizeof fmt);
    else if (block)
        std::memcpy(fmt, &block->format, sizeof fmt);
    const int32_t resolution = fmt[1];
    // The index is tested before the table is read. An index outside the table, or one whose entry
    // holds no pixels, falls back to entry 0.
    const bool known = resolution >= 0 && resolution < configrecords::kEncodeResolutions &&
                       kResolutionPixels[resolution] > 0;
    const int64_t pixels = known ? kResolutionPixels[resolution] : kResolutionPixels[0];
    // 64-bit arithmetic is needed here: 1920 x 1080 pixels x 30 frames x 160 is 9,953,280,000,
    // more than an int32_t holds.
    const int64_t fps = std::clamp<int64_t>(fmt[4], 1, 30);
    // Quality 1 (worst) to 6 (best): 60 % to 160 % of the middle rate.
    const int64_t quality = 40 + 20 * std::clamp<int64_t>(fmt[3], 1, 6);
    // About 0.1 bit per pixel at full motion, in kbit/s, never below 64.
    const int64_t base = std::max<int64_t>(64, pixels * fps * quality / 100 / 10000 / 25 * 25);
    // Percentages of the base rate; the fourth step is the base itself. Example: 101376 pixels at
    // 25 frames and quality 4 (120 %) give 3041280 after the division by 100, then 304, rounded
    // down to a multiple of 25 as 300. The six values are 75, 150, 225, 300, 450 and 600.
    const int32_t steps[6] = {25, 50, 75, 100, 150, 200};
    // The lower limit of 32 matters for small pictures: a base of 64 gives 32, 32, 48, 64, 96 and
    // 128, where the first would have been 16. Neighbouring suggestions can thus be equal.
    for (int i = 0; i < 6; ++i)
        values[i] = int32_t(std::max<int64_t>(32, base * steps[i] / 100));
    // The current rate comes from the record even when the caller passed another format. It is 0
    // when the record has no such channel or stream.
    return block ? block->format.bitRate : 0;
}

} // namespace

// Opens a session for deviceId, or replaces the one already there. A replacement does not wait for
// calls still running on the old session; they finish with the old callbacks and user pointer. To
// be sure they have ended, call Sendra_UnInit first.
SENDRA_API int32_t Sendra_init(SendraGetCallback get, SendraSaveCallback save, void* user, int32_t deviceId)
{
    auto session = std::make_shared<Session>();
    session->get = get;
    session->save = save;
    session->user = user;
    // Taken only once the session is complete, so no other thread can find it half filled.
    std::lock_guard<std::mutex> lock(g_mutex);
    sessions()[deviceId] = std::move(session);
    return SENDRA_OK;
}

// Closes the session and blocks until its running callbacks have returned. It must not be called
// from a callback of the same session: that call would be waiting for itself.
SENDRA_API int32_t Sendra_UnInit(int32_t deviceId)
{
    // A unique_lock because the wait below has to release the mutex; the ending calls need it to
    // lower the count.
    std::unique_lock<std::mutex> lock(g_mutex);
    auto it = sessions().find(deviceId);
    if (it == sessions().end())
        return SENDRA_ERR_NOT_INITIALISED;
    // The session leaves the map before the wait, so no new call can join it and the count can
    // only fall. This reference keeps it alive, since erasing invalidates the iterator.
    std::shared_ptr<Session> closing = std::move(it->second);
    sessions().erase(it);
    // No callback of the closed session runs after this returns.
    g_callEnded.wait(lock, [&] { return closing->calls == 0; });
    return SENDRA_OK;
}

// ---- Device-wide areas ----

#define SENDRA_GET(name, command, size)                                                                      \
    SENDRA_API int32_t name(void* record, int32_t deviceId)                                                  \
    {                                                                                                        \
        return readArea(command, -1, record, size, deviceId);                                                \
    }
// The -1 tells the callback that the command concerns the whole device and no single channel.
#define SENDRA_SAVE(name, command, size)                                                                     \
    SENDRA_API int32_t name(void* record, int32_t deviceId)                                                  \
    {                                                                                                        \
        return saveArea(command, -1, record, size, deviceId);                                                \
    }
// The _CH forms pass the channel to the callback unchecked. It comes before deviceId, and both are
// int32_t, so the compiler does not notice when a caller swaps them.
#define SENDRA_GET_CH(name, command, size)                                                                   \
    SENDRA_API int32_t name(void* record, int32_t channel, int32_t deviceId)                                 \
    {                                                                                                        \
        return readArea(command, channel, record, size, deviceId);                                           \
    }
#define SENDRA_SAVE_CH(name, command, size)                                                                  \
    SENDRA_API int32_t name(void* record, int32_t channel, int32_t deviceId)                                 \
    {                                                                                                        \
        return saveArea(command, channel, record, size, deviceId);                                           \
    }

// Every line defines one exported function. None takes a buffer length, so the caller's record
// must have at least the size named in its line. Reading and saving an area do not always mirror
// each other: the UART save has a size constant of its own, and restoring defaults uses another
// command than reading the default set.
SENDRA_GET(Sendra_GetSystemFunction, SENDRA_CMD_SYSTEM_FUNCTION, SENDRA_SIZE_SYSTEM_FUNCTION)
SENDRA_GET(Sendra_GetSystemVirsionInfo, SENDRA_CMD_SYSTEM_VERSION, SENDRA_SIZE_SYSTEM_VERSION)
SENDRA_GET(Sendra_GetGeneralConfigInfo, SENDRA_CMD_GENERAL, SENDRA_SIZE_GENERAL)
SENDRA_SAVE(Sendra_SaveGeneralConfigInfo, SENDRA_CMD_GENERAL, SENDRA_SIZE_GENERAL)
SENDRA_GET(Sendra_GetDefaultSetInfo, SENDRA_CMD_DEFAULT_SET, SENDRA_SIZE_DEFAULT_SET)
SENDRA_SAVE(Sendra_ResumeDefault, SENDRA_CMD_RESUME_DEFAULT, SENDRA_SIZE_DEFAULT_SET)
SENDRA_GET(Sendra_GetAutoMaintainConfigInfo, SENDRA_CMD_AUTO_MAINTAIN, SENDRA_SIZE_AUTO_MAINTAIN)
SENDRA_SAVE(Sendra_SaveAutoMaintainConfigInfo, SENDRA_CMD_AUTO_MAINTAIN, SENDRA_SIZE_AUTO_MAINTAIN)
SENDRA_GET(Sendra_GetUpgradeConfigInfo, SENDRA_CMD_UPGRADE_INFO, SENDRA_SIZE_UPGRADE_INFO)
SENDRA_GET(Sendra_GetExportConfigInfo, SENDRA_CMD_EXPORT_CONFIG, SENDRA_SIZE_IMPORT_EXPORT)
SENDRA_SAVE(Sendra_SaveImportConfigInfo, SENDRA_CMD_IMPORT_CONFIG, SENDRA_SIZE_IMPORT_EXPORT)
SENDRA_GET(Sendra_GetUartConfigInfo, SENDRA_CMD_UART, SENDRA_SIZE_UART)
SENDRA_SAVE(Sendra_SaveUartConfigInfo, SENDRA_CMD_UART, SENDRA_SIZE_UART_SAVE)
SENDRA_GET(Sendra_GetPTZConfigInfo, SENDRA_CMD_PTZ, SENDRA_SIZE_PTZ)
SENDRA_SAVE(Sendra_SavePTZConfigInfo, SENDRA_CMD_PTZ, SENDRA_SIZE_PTZ)
SENDRA_SAVE(Sendra_SaveNetCommonConfigInfo, SENDRA_CMD_NET_COMMON, SENDRA_SIZE_NET_COMMON)
SENDRA_GET(Sendra_SearchWifiDevices, SENDRA_CMD_WIFI_SEARCH, SENDRA_SIZE_WIFI_SEARCH)
SENDRA_GET(Sendra_GetDiskInfo, SENDRA_CMD_DISK_INFO, SENDRA_SIZE_DISK_INFO)
SENDRA_SAVE(Sendra_SetDiskCtlInfo, SENDRA_CMD_DISK_CONTROL, SENDRA_SIZE_DISK_CONTROL)
SENDRA_GET_CH(Sendra_GetRecordConfigInfo, SENDRA_CMD_RECORD, SENDRA_SIZE_RECORD)
SENDRA_SAVE_CH(Sendra_SaveRecordConfigInfo, SENDRA_CMD_RECORD, SENDRA_SIZE_RECORD)
SENDRA_GET_CH(Sendra_GetSnapshotConfigInfo, SENDRA_CMD_SNAPSHOT, SENDRA_SIZE_SNAPSHOT)
SENDRA_SAVE_CH(Sendra_SaveSnapshotConfigInfo, SENDRA_CMD_SNAPSHOT, SENDRA_SIZE_SNAPSHOT)
SENDRA_SAVE(Sendra_SaveEncodeConfigInfo, SENDRA_CMD_ENCODE, SENDRA_SIZE_ENCODE)
SENDRA_GET(Sendra_GetDisplayConfigInfo, SENDRA_CMD_DISPLAY, SENDRA_SIZE_DISPLAY)
SENDRA_SAVE(Sendra_SaveDisplayConfigInfo, SENDRA_CMD_DISPLAY, SENDRA_SIZE_DISPLAY)
SENDRA_GET_CH(Sendra_GetCameraParamInfo, SENDRA_CMD_CAMERA_PARAM, SENDRA_SIZE_CAMERA_PARAM)
SENDRA_SAVE_CH(Sendra_SaveCameraParamInfo, SENDRA_CMD_CAMERA_PARAM, SENDRA_SIZE_CAMERA_PARAM)
SENDRA_GET(Sendra_GetChannelModeConfigInfo, SENDRA_CMD_CHANNEL_MODE, SENDRA_SIZE_CHANNEL_MODE)
SENDRA_SAVE(Sendra_SaveChannelModeConfigInfo, SENDRA_CMD_CHANNEL_MODE, SENDRA_SIZE_CHANNEL_MODE)
SENDRA_GET(Sendra_GetAbnormalAlarmConfigInfo, SENDRA_CMD_ABNORMAL_ALARM, SENDRA_SIZE_ABNORMAL_ALARM)
SENDRA_SAVE(Sendra_SaveAbnormalAlarmConfigInfo, SENDRA_CMD_ABNORMAL_ALARM, SENDRA_SIZE_ABNORMAL_ALARM)
SENDRA_GET_CH(Sendra_GetMotionAlarmConfigInfo, SENDRA_CMD_MOTION_ALARM, SENDRA_SIZE_MOTION_ALARM)
SENDRA_SAVE_CH(Sendra_SaveMotionAlarmConfigInfo, SENDRA_CMD_MOTION_ALARM, SENDRA_SIZE_MOTION_ALARM)
SENDRA_GET_CH(Sendra_GetShelterAlarmConfigInfo, SENDRA_CMD_SHELTER_ALARM, SENDRA_SIZE_SHELTER_ALARM)
SENDRA_SAVE_CH(Sendra_SaveShelterAlarmConfigInfo, SENDRA_CMD_SHELTER_ALARM, SENDRA_SIZE_SHELTER_ALARM)
SENDRA_GET_CH(Sendra_GetVideoLossAlarmConfigInfo, SENDRA_CMD_VIDEO_LOSS_ALARM, SENDRA_SIZE_VIDEO_LOSS_ALARM)
SENDRA_SAVE_CH(Sendra_SaveVideoLossAlarmConfigInfo, SENDRA_CMD_VIDEO_LOSS_ALARM, SENDRA_SIZE_VIDEO_LOSS_ALARM)
SENDRA_GET(Sendra_GetAlarmOutConfigInfo, SENDRA_CMD_ALARM_OUT, SENDRA_SIZE_ALARM_OUT)
SENDRA_SAVE(Sendra_SaveAlarmOutConfigInfo, SENDRA_CMD_ALARM_OUT, SENDRA_SIZE_ALARM_OUT)
SENDRA_GET(Sendra_GetUserManagerConfigInfo, SENDRA_CMD_USER_MANAGER, SENDRA_SIZE_USER_MANAGER)
SENDRA_GET(Sendra_GetDigChannelInfo, SENDRA_CMD_DIGITAL_CHANNEL, SENDRA_SIZE_DIGITAL_CHANNEL)
SENDRA_SAVE(Sendra_SaveDigChannelInfo, SENDRA_CMD_DIGITAL_CHANNEL, SENDRA_SIZE_DIGITAL_CHANNEL)
SENDRA_GET(Sendra_GetDigRemoteChannelInfo, SENDRA_CMD_DIGITAL_REMOTE, SENDRA_SIZE_DIGITAL_REMOTE)
SENDRA_SAVE(Sendra_ModifyDeviceCommNetInfo, SENDRA_CMD_MODIFY_NET, SENDRA_SIZE_MODIFY_NET)
SENDRA_GET(Sendra_GetDecorderChannelState, SENDRA_CMD_DECODER_STATE, SENDRA_SIZE_DECODER_STATE)

// The net-common record carries the RTSP service's settings in its last block; the device keeps
// them as their own service, so a read puts the service's record there.
SENDRA_API int32_t Sendra_GetNetCommonConfigInfo(void* record, int32_t deviceId)
{
    // The main record is read first; if that fails, the RTSP service is not asked at all.
    const int32_t result = readArea(SENDRA_CMD_NET_COMMON, -1, record, SENDRA_SIZE_NET_COMMON, deviceId);
    if (result < 0)
        return result;
    // The block is filled from the record just read because a shorter answer leaves the remaining
    // bytes alone. With a zeroed buffer those bytes would wipe out what the record already held.
    std::vector<uint8_t> rtsp(SENDRA_SIZE_NET_RTSP);
    std::memcpy(rtsp.data(), static_cast<uint8_t*>(record) + SENDRA_OFFSET_NET_RTSP, rtsp.size());
    // Sub-kind 19 is the RTSP service. If this second read fails, the record keeps its own block
    // and the call still succeeds with the first result.
    if (readArea(SENDRA_CMD_NET_SERVICE + 19, -1, rtsp.data(), int32_t(rtsp.size()), deviceId) > 0)
        std::memcpy(static_cast<uint8_t*>(record) + SENDRA_OFFSET_NET_RTSP, rtsp.data(), rtsp.size());
    return result;
}

// The record length depends on the service, so record must hold sendraNetServiceSize(subKind)
// bytes. A sub-kind without a size is refused before any session is looked up.
SENDRA_API int32_t Sendra_GetNetServiceConfigInfo(char* record, int32_t subKind, int32_t deviceId)
{
    const int32_t size = sendraNetServiceSize(subKind);
    if (size <= 0)
        return SENDRA_ERR_NOT_SUPPORTED;
    return readArea(SENDRA_CMD_NET_SERVICE + subKind, -1, record, size, deviceId);
}

// Uses the same command number as the read; which of the two callbacks is called tells the
// directions apart.
SENDRA_API int32_t Sendra_SaveNetServiceConfigInfo(char* record, int32_t subKind, int32_t deviceId)
{
    const int32_t size = sendraNetServiceSize(subKind);
    if (size <= 0)
        return SENDRA_ERR_NOT_SUPPORTED;
    return saveArea(SENDRA_CMD_NET_SERVICE + subKind, -1, record, size, deviceId);
}

// The unnamed argument has no effect, so the buffer must always hold the complete encode record.
SENDRA_API int32_t Sendra_GetEncodeConfigInfo(void* record, int32_t, int32_t deviceId)
{
    // One record holds every channel's encoding.
    return readArea(SENDRA_CMD_ENCODE, -1, record, SENDRA_SIZE_ENCODE, deviceId);
}

// Alarm inputs of kind 0 are local, any other kind is kept apart by the device.
SENDRA_API int32_t Sendra_GetAlarmInConfigInfo(void* record, int16_t flag, int32_t channel, int32_t deviceId)
{
    // Any nonzero flag adds 0x100 to the command, so 1 and 5 reach the same set of inputs.
    return readArea(SENDRA_CMD_ALARM_IN + (flag ? 0x100 : 0), channel, record, SENDRA_SIZE_ALARM_IN,
                    deviceId);
}

SENDRA_API int32_t Sendra_SaveAlarmInConfigInfo(void* record, int16_t flag, int32_t channel, int32_t deviceId)
{
    // The command must be formed exactly as in the read, or a save would go to the other set of
    // inputs.
    return saveArea(SENDRA_CMD_ALARM_IN + (flag ? 0x100 : 0), channel, record, SENDRA_SIZE_ALARM_IN,
                    deviceId);
}

// The names are a block inside the display record, so the whole record is read into a scratch
// buffer and only that block is copied. names must hold SENDRA_SIZE_CHANNEL_NAMES bytes and stays
// untouched on failure.
SENDRA_API int32_t Sendra_GetChannelName(void* names, int32_t deviceId)
{
    if (!names)
        return SENDRA_ERR_INVALID_PARAM;
    // Starts zeroed, so names missing from a shorter answer come out as zero bytes.
    std::vector<uint8_t> display(SENDRA_SIZE_DISPLAY);
    const int32_t result = readArea(SENDRA_CMD_DISPLAY, -1, display.data(), SENDRA_SIZE_DISPLAY, deviceId);
    if (result < 0)
        return result;
    std::memcpy(names, display.data() + SENDRA_OFFSET_CHANNEL_NAMES, SENDRA_SIZE_CHANNEL_NAMES);
    return result;
}

// Asks the device nothing: the suggestions come from the encode record the caller passes, which
// must be complete. values receives six numbers, and on success the result is the stream's current
// rate.
SENDRA_API int32_t Sendra_GetCodeStreamValue(void* encodeRecord, int32_t channel, int32_t stream,
                                             int32_t* values, int32_t deviceId)
{
    if (!encodeRecord || !values)
        return SENDRA_ERR_INVALID_PARAM;
    // Only tells whether the device has a session; no callback is run, so the call is not counted.
    Session s;
    if (!sessionOf(deviceId, &s))
        return SENDRA_ERR_NOT_INITIALISED;
    return suggestBitRates(static_cast<const uint8_t*>(encodeRecord), channel, stream, nullptr, values);
}

// Like Sendra_GetCodeStreamValue, but computes for the given format instead of the stored one, so
// rates can be suggested for settings not yet in the record. The record still supplies the current
// rate.
SENDRA_API int32_t Sendra_FrameChange(void* encodeRecord, int32_t channel, SendraVideoFormat format,
                                      int32_t stream, int32_t* values, int32_t deviceId)
{
    if (!encodeRecord || !values)
        return SENDRA_ERR_INVALID_PARAM;
    Session s;
    if (!sessionOf(deviceId, &s))
        return SENDRA_ERR_NOT_INITIALISED;
    return suggestBitRates(static_cast<const uint8_t*>(encodeRecord), channel, stream, format.values, values);
}

// ---- Device users ----

SENDRA_API int32_t Sendra_AddUserInfo(SendraUserInfo user, int32_t deviceId)
{
    // The user and group records arrive by value, and the length sent is that of their byte array.
    // Changing such a struct therefore changes what the device receives.
    return saveArea(SENDRA_CMD_USER_ADD, -1, user.bytes, sizeof user.bytes, deviceId);
}

SENDRA_API int32_t Sendra_AddGroupInfo(SendraGroupInfo group, int32_t deviceId)
{
    return saveArea(SENDRA_CMD_GROUP_ADD, -1, group.bytes, sizeof group.bytes, deviceId);
}

SENDRA_API int32_t Sendra_ModifyUserInfo(SendraModifyUser user, int32_t deviceId)
{
    return saveArea(SENDRA_CMD_USER_MODIFY, -1, user.bytes, sizeof user.bytes, deviceId);
}

SENDRA_API int32_t Sendra_ModifyGroupInfo(SendraModifyGroup group, int32_t deviceId)
{
    return saveArea(SENDRA_CMD_GROUP_MODIFY, -1, group.bytes, sizeof group.bytes, deviceId);
}

SENDRA_API int32_t Sendra_ModifyPassword(SendraModifyPassword password, int32_t deviceId)
{
    return saveArea(SENDRA_CMD_PASSWORD_MODIFY, -1, password.bytes, sizeof password.bytes, deviceId);
}

// Deletes a user or group, as the command says, by sending its name in a field of fixed width.
static int32_t deleteByName(int32_t command, const char* name, int32_t deviceId)
{
    if (!name)
        return SENDRA_ERR_INVALID_PARAM;
    // The whole field is sent, so it starts zeroed. The copy takes at most SENDRA_SIZE_NAME - 1
    // characters, which keeps a terminating zero in place; longer names are cut.
    char field[SENDRA_SIZE_NAME] = {};
    std::strncpy(field, name, sizeof field - 1);
    return saveArea(command, -1, field, sizeof field, deviceId);
}

SENDRA_API int32_t Sendra_DeleteUserInfo(const char* name, int32_t deviceId)
{
    return deleteByName(SENDRA_CMD_USER_DELETE, name, deviceId);
}

SENDRA_API int32_t Sendra_DeleteGroupInfo(const char* name, int32_t deviceId)
{
    return deleteByName(SENDRA_CMD_GROUP_DELETE, name, deviceId);
}

// ---- Device searches of a recorder ----

SENDRA_API int32_t Sendra_SearchLocalDeviceList(void* record, int32_t, int32_t deviceId)
{
    // The unnamed argument is ignored; the search is always sent without a channel.
    return readArea(SENDRA_CMD_LOCAL_SEARCH, -1, record, SENDRA_SIZE_DEVICE_LIST, deviceId);
}

// Fills a record of the same size as the local search, so one buffer serves both. The protocol is
// passed on unchecked, and -1 would look to the callback like a command without a channel.
SENDRA_API int32_t Sendra_SearchDeviceList(void* record, int32_t protocol, int32_t deviceId)
{
    // The recorder filters its network by the protocol, which travels where a channel would.
    return readArea(SENDRA_CMD_PROTOCOL_SEARCH, protocol, record, SENDRA_SIZE_DEVICE_LIST, deviceId);
}
