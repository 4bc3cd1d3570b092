/*
 * Maps the common connector interface onto Dahua's SDK calls, converting times, record names and
 * error codes on the way. Login yields the SDK's own handle, which the later calls take back
 * unchanged. Live data goes from the SDK directly to the caller's callback, while disconnects come
 * in through onDisconnect and leave through m_callbacks. A record search packs each file's drive,
 * cluster and flags into its name, and a download parses that name to rebuild the SDK's record, so
 * the two formats must change together.
 */
#include "core/connectors/DHConnect.h"

#include "core/connectors/ConnectorText.h"
#include "platform/calendar/LocalCalendar.h"
#include "platform/dhnet/DhNetSdk.h"

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 2 becomes year
// 2024, month 3. The day and the clock fields need no shift.
DhTime localTimeOf(int64_t seconds)
{
    const std::tm t = pelko::calendar::localBreakdown(seconds);
    return DhTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

RecordTime recordTimeOf(const DhTime& t)
{
    RecordTime r{};
    r.year = t.year;
    r.month = t.month;
    r.day = t.day;
    r.hour = t.hour;
    r.minute = t.minute;
    r.second = t.second;
    return r;
}

} // namespace

CDHConnect::CDHConnect()
{
    // Starts the SDK at once so that a login can follow directly; the result is not kept here.
    reinitialiseSdk();
}

CDHConnect::~CDHConnect()
{
    // From DhNet_Init on the SDK holds this object's address for onDisconnect, so it is shut down
    // before the members are destroyed.
    DhNet_Cleanup();
}

bool CDHConnect::reinitialiseSdk()
{
    // The SDK hands the second argument back to onDisconnect as its last one, which is how that
    // static function finds its connector. DhNet_Init answers non-zero on success.
    const bool ok = DhNet_Init(&CDHConnect::onDisconnect, this) != 0;
    DhNet_SetInitOption(0, 0);
    return ok;
}

void CDHConnect::onDisconnect(int32_t loginHandle, const char*, int32_t, void* connector)
{
    auto* self = static_cast<CDHConnect*>(connector);
    if (!self)
        return;
    self->m_callbacks.reportDisconnect(loginHandle);
}

// Returns the SDK's login handle when positive. An address that cannot be resolved gives 0 and
// leaves working untouched; other failures give a negative code, also stored in
// working->LoginResult when working is not null. Callers therefore have to test for a value above
// 0, not for non-zero.
int32_t CDHConnect::ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working)
{
    using namespace pelko::connect;
    // The timings are set without a login handle, so they have to be in place before DhNet_Login
    // for this attempt to use them.
    DhNet_SetConnectTime(5000, 2);
    DhNetParam param{};
    param.waitMs = 8000;
    param.connectWaitMs = 3000;
    param.connectTries = 3;
    param.subConnectMs = 100;
    DhNet_SetNetworkParam(&param);

    if (device.LoginType == 2) {
        // Dahua devices are not reached by cloud serial.
        if (working)
            working->LoginResult = PELKO_CLIENT_ERROR_NOT_SUPPORTED;
        return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
    }
    std::string address = fieldText(device.Address);
    // DhNet_Login gets a dotted address here, so a host name is resolved first; an address that is
    // already dotted skips the lookup.
    if (!isDottedIPv4(address)) {
        address = resolveToDotted(address);
        if (address.empty())
            return 0;
    }
    DhDeviceInfo info{};
    int32_t error = 0;
    const int32_t handle =
        DhNet_Login(address.c_str(), uint16_t(device.Port), fieldText(device.UserName).c_str(),
                    fieldText(device.Password).c_str(), &info, &error);
    if (handle <= 0) {
        // The error is fetched right after the failed login, before another SDK call can replace
        // it. The 3 is the Dahua vendor number.
        int32_t result = mapSdkError(DhNet_GetLastError(), 3);
        // A failure whose code reads as success still fails.
        if (result > 0)
            result = PELKO_CLIENT_ERROR_UNKNOWN;
        if (working)
            working->LoginResult = result;
        return result;
    }
    if (working) {
        working->LoginResult = 1;
        working->AnalogChan = info.channelCount;
        working->DigitalChan = 0;
        // Only a device with exactly one channel gets type 2: a count of 1 gives 2, a count of 16
        // gives 0.
        working->DeviceType = info.channelCount == 1 ? 2 : 0;
        working->AlarmChan = info.alarmInputs;
    }
    // Each successful login also sets the device's clock to this computer's local time. The result
    // is ignored, so a device that refuses the time stays logged in.
    const DhTime now = localTimeOf(int64_t(std::time(nullptr)));
    DhNet_SetDeviceTime(handle, &now);
    return handle;
}

bool CDHConnect::DisconnectDevice(int32_t loginHandle)
{
    return DhNet_Logout(loginHandle) != 0;
}

// ---- Live streams ----

int32_t CDHConnect::ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND,
                                  StreamDataCallback callback, void* user)
{
    // Covers both the start and the storing of the entry, so two streams are never started at the
    // same time through one connector.
    std::lock_guard<std::mutex> lock(m_streamMutex);
    // Stream 0 asks for the main stream and 1 for the sub stream; other numbers go to the SDK as
    // kind 0.
    const int32_t kind = stream == 0 ? DHNET_STREAM_MAIN : (stream == 1 ? DHNET_STREAM_SUB : 0);
    const int32_t handle = DhNet_RealPlayEx(loginHandle, channel, 0, kind);
    if (handle == 0)
        return 0;
    // The SDK calls the caller's callback itself, with the caller's user pointer. The stored entry
    // serves routeStreamData and is added only if the SDK took the callback. The handle is
    // returned in both cases, so the stream can still be stopped.
    if (DhNet_SetRealDataCallBack(handle, callback, user))
        addStreamCallback(handle, callback, user);
    return handle;
}

bool CDHConnect::DisconnectChanel(int32_t streamHandle, int32_t, int32_t)
{
    // The stream is stopped before its entry goes. The entry is removed even when the stop fails,
    // and the result tells only about the stop.
    const bool stopped = DhNet_StopRealPlay(streamHandle) != 0;
    removeStreamCallback(streamHandle);
    return stopped;
}

void CDHConnect::onStreamData(int32_t streamHandle, int32_t dataType, uint8_t* data, int32_t size,
                              void* connector)
{
    if (connector)
        static_cast<CDHConnect*>(connector)->routeStreamData(streamHandle, dataType, data, size);
}

int32_t CDHConnect::MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream)
{
    return DhNet_MakeKeyFrame(loginHandle, channel, stream);
}

int32_t CDHConnect::PtzControl(int32_t loginHandle, int32_t command, int32_t channel, const PtzParams* params,
                               const void*, int32_t, int32_t)
{
    // Commands 0 to 13 go to the SDK under the same number. Anything else, or missing params, is
    // answered with 0 without a call.
    if (command < 0 || command > 13 || !params)
        return false;
    // Only the low 8 bits of p1 are passed on, so a p1 of 256 would arrive as 0.
    return DhNet_PTZControl(loginHandle, channel, command, uint8_t(params->p1), params->stop) != 0;
}

// ---- Record files ----

std::string CDHConnect::recordFileName(const DhRecordFile& f)
{
    // The buffer has the size of the entry's name field, so snprintf cuts a name at the length the
    // field can hold. Channel 2 on 5 March 2024 from 08:00:00 to 08:30:00, drive 1, cluster
    // 0x1a2b, type 0, importance 0 and hint 3 gives /idea0/2024-03-05/002/08.00.00-08.30.00[1
    // 1a2b][0 0][3].h264.
    char name[sizeof(RecordFileEntry::fileName)];
    std::snprintf(name, sizeof name,
                  "/idea0/%04d-%02d-%02d/%03d/%02d.%02d.%02d-%02d.%02d.%02d[%x %x][%x %x][%x].h264",
                  f.begin.year, f.begin.month, f.begin.day, int(f.channel), f.begin.hour, f.begin.minute,
                  f.begin.second, f.end.hour, f.end.minute, f.end.second, f.driveNo, f.startCluster,
                  unsigned(f.recordType), unsigned(f.importance), unsigned(f.hint));
    return name;
}

bool CDHConnect::parseRecordFileName(const char* name, DhRecordFile* file)
{
    if (!name || !file)
        return false;
    int year, month, day, channel, bh, bm, bs, eh, em, es;
    unsigned drive, cluster, type, importance, hint;
    // The date, channel and clock parts are read as decimal, so 08 is 8, and the bracketed parts
    // as hexadecimal, matching recordFileName. All 15 values must be read before the record is
    // touched.
    const int n =
        std::sscanf(name, "/idea0/%d-%d-%d/%d/%d.%d.%d-%d.%d.%d[%x %x][%x %x][%x].h264", &year, &month, &day,
                    &channel, &bh, &bm, &bs, &eh, &em, &es, &drive, &cluster, &type, &importance, &hint);
    if (n != 15 || channel < 0)
        return false;
    file->channel = uint32_t(channel);
    file->begin = DhTime{year, month, day, bh, bm, bs};
    // The name holds one date: the file ends on the day it began.
    file->end = DhTime{year, month, day, eh, em, es};
    // The name carries no file size, so file->size is not set here; DownLoadByRecordFile adds it.
    file->driveNo = drive;
    file->startCluster = cluster;
    file->recordType = uint8_t(type);
    file->importance = uint8_t(importance);
    file->hint = uint8_t(hint);
    return true;
}

// Runs the search and reports through one callback made before this returns. The return value is 1
// whatever the outcome; the callback's count tells it: above 0 for files, 0 for none found, -1 for
// a failed query.
int32_t CDHConnect::QueryRecordFiles(RecordQuery query, RecordListCallback callback, void* user)
{
    const int32_t login = query.at(RecordQuery::kLoginHandle);
    const int32_t channel = query.at(RecordQuery::kChannel);
    const DhTime begin = localTimeOf(query.at(RecordQuery::kBegin));
    const DhTime end = localTimeOf(query.at(RecordQuery::kEnd));
    // Bounds the memory taken: a request for 0 files makes room for 1, and one for 100000 makes
    // room for 65536.
    const int32_t room = std::clamp(query.at(RecordQuery::kMaxFiles), 1, 65536);
    std::vector<DhRecordFile> files(static_cast<size_t>(room));
    int32_t count = 0;
    const int32_t found =
        DhNet_QueryRecordFile(login, channel, query.at(RecordQuery::kRecordType), &begin, &end, nullptr,
                              files.data(), int32_t(files.size() * sizeof(DhRecordFile)), &count, 5000, 0);
    if (!callback)
        return 1;
    if (found == 1 && count > 0) {
        // The SDK's count is held to the room given, so the loop below cannot read past the end of
        // files.
        count = std::min(count, room);
        std::vector<RecordFileEntry> entries(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            RecordFileEntry& e = entries[size_t(i)];
            const DhRecordFile& f = files[size_t(i)];
            e = RecordFileEntry{};
            e.channel = int32_t(f.channel);
            e.size = int32_t(f.size);
            pelko::connect::copyField(e.fileName, sizeof e.fileName, recordFileName(f));
            e.begin = recordTimeOf(f.begin);
            e.end = recordTimeOf(f.end);
        }
        // The entries live only until this call returns, so the callback has to copy what it wants
        // to keep.
        callback(login, entries.data(), count, user);
        return 1;
    }
    // With nothing to list, the callback still gets a valid pointer, to an entry that holds only
    // the channel asked for.
    RecordFileEntry only{};
    only.channel = channel;
    callback(login, &only, found == 1 ? 0 : -1, user);
    return 1;
}

int32_t CDHConnect::PlayBackByRecordFile(int32_t loginHandle, int32_t channel, const RecordFileInfo* file,
                                         PositionCallback position, StreamDataCallback data, void* user,
                                         PELKO_HWND)
{
    if (!file)
        return 0;
    // Playback goes by time span: just the start and end of the file are used, not its name. The
    // position and data callbacks share the one user pointer.
    const DhTime begin = localTimeOf(file->StartTime);
    const DhTime end = localTimeOf(file->EndTime);
    return DhNet_PlayBackByTime(loginHandle, channel, &begin, &end, 0, position, user, data, user);
}

int32_t CDHConnect::DownLoadByRecordFile(int32_t loginHandle, int32_t, const RecordFileInfo* file,
                                         const char* path, PositionCallback position, void* user)
{
    if (!file)
        return 0;
    // The SDK wants its own record back, so it is rebuilt from the name that QueryRecordFiles gave
    // out. The channel comes from that name too, which is why the channel parameter is unused. A
    // name that does not parse gives 0 before any SDK call.
    DhRecordFile record{};
    const std::string name = pelko::connect::fieldText(file->FilePath);
    if (!parseRecordFileName(name.c_str(), &record))
        return 0;
    record.size = uint32_t(file->FileSize);
    const int32_t handle = DhNet_DownloadByRecordFile(loginHandle, &record, path, position, user);
    DhNet_GetLastError();
    return handle;
}

int32_t CDHConnect::PausePlayBack(int32_t handle, int32_t, int32_t, int32_t pause)
{
    // Any non-zero pause becomes 1, because a plain cast to a byte would turn 256 into 0 and
    // resume instead.
    return DhNet_PausePlayBack(handle, uint8_t(pause ? 1 : 0)) != 0;
}

bool CDHConnect::StopPlayBack(int32_t handle, int32_t, int32_t)
{
    // 0 is what a playback that did not start returns, so it is refused without asking the SDK.
    return handle != 0 && DhNet_StopPlayBack(handle) != 0;
}

bool CDHConnect::StopDownLoad(int32_t handle, int32_t, int32_t)
{
    return handle != 0 && DhNet_StopDownload(handle) != 0;
}

int32_t CDHConnect::SeekPlayBack(int32_t handle, int64_t seconds, int64_t)
{
    // The time offset goes over as its two 32-bit words.
    const uint64_t offset = uint64_t(seconds);
    // An offset of 90 seconds goes over as low word 90 and high word 0. The byte position of the
    // interface is not used.
    return DhNet_SeekPlayBack(handle, uint32_t(offset), uint32_t(offset >> 32)) != 0;
}

// ---- LAN search, time, alarms, reboot ----

bool CDHConnect::SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count, int32_t timeoutMs)
{
    using namespace pelko::connect;
    // On entry *count must hold the number of records wanted; on success it receives the number
    // written. When this returns false, *count is left as it was.
    if (!out || !count || capacity <= 0)
        return false;
    std::vector<DhLanDevice> found(static_cast<size_t>(capacity));
    int32_t bytes = 0;
    if (!DhNet_SearchDevices(reinterpret_cast<char*>(found.data()),
                             int32_t(found.size() * sizeof(DhLanDevice)), &bytes, timeoutMs, nullptr) ||
        bytes <= 0)
        return false;
    // The SDK answers in bytes, and the division drops an incomplete record at the end.
    const int32_t n = bytes / int32_t(sizeof(DhLanDevice));
    if (n < 1)
        return false;
    const int32_t limit = std::min({n, *count, capacity});
    int32_t filled = 0;
    for (int32_t i = 0; i < limit; ++i) {
        const DhLanDevice& d = found[size_t(i)];
        // The record is written at filled, which moves on only for accepted answers, so a skipped
        // one is overwritten by the next. With three answers of which the second has no address,
        // out[0] and out[1] are used and *count becomes 2.
        Pelko_LanDeviceInfo* r = &out[filled];
        r->Vendor = 3;
        r->DeviceType = 0;
        const std::string address = fieldText(d.address);
        // Answers without a usable address are left out.
        if (address.size() < 6)
            continue;
        copyField(r->Address, sizeof r->Address, address);
        r->Port = d.port;
        copyField(r->Mask, sizeof r->Mask, fieldText(d.mask));
        copyField(r->Gateway, sizeof r->Gateway, fieldText(d.gateway));
        const std::string mac = fieldText(d.mac);
        copyField(r->MAC, sizeof r->MAC, mac);
        copyField(r->Serial, 40, mac);
        ++filled;
    }
    *count = std::min(n, filled);
    return true;
}

int32_t CDHConnect::SyncDeviceTime(int32_t loginHandle)
{
    const DhTime now = localTimeOf(int64_t(std::time(nullptr)));
    return DhNet_SetDeviceTime(loginHandle, &now) != 0;
}

bool CDHConnect::SubscribeAlarm(int32_t loginHandle, int32_t start)
{
    // Any non-zero start begins listening on this login, and 0 ends it.
    return (start ? DhNet_StartListen(loginHandle) : DhNet_StopListen(loginHandle)) != 0;
}

int32_t CDHConnect::RebootDevice(int32_t loginHandle)
{
    return DhNet_RebootDev(loginHandle) != 0;
}

int32_t CDHConnect::RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user)
{
    return m_callbacks.registerByKind(kind, callback, user);
}

int32_t CDHConnect::setMessageCallback(AlarmMessageCallback callback, void* user)
{
    m_callbacks.setMessage(callback, user);
    return 1;
}

int32_t CDHConnect::setDisconnectCallback(DeviceDisconnectCallback callback, void* user)
{
    m_callbacks.setDisconnect(callback, user);
    return 1;
}

// ---- Not supported through this connector ----

int32_t CDHConnect::GetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t*, int32_t)
{
    // The negative code tells callers that the request was never sent; the output buffer and
    // length are not written.
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CDHConnect::SetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CDHConnect::StartTalk(int32_t, void*, TalkDataCallback, void*)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CDHConnect::StopTalk(int32_t, int32_t)
{
    // Becomes 0, since the result here is read as success or failure.
    return false;
}

bool CDHConnect::SendTalkData(int32_t, const char*, int32_t)
{
    // Not supported; as a truth value -25 would read as success.
    return false;
}

int32_t CDHConnect::PlayBackByTime(int32_t, int32_t, int64_t, int64_t, PositionCallback, StreamDataCallback,
                                   void*, int32_t)
{
    // No playback starts and neither callback is called. The code is non-zero, so it must not be
    // taken for a handle.
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CDHConnect::ModifyIPWithoutLogin(ModifyIpRequest*)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CDHConnect::QueryDeviceLog(int32_t, DeviceLogQuery*, void*, int32_t, int32_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}
