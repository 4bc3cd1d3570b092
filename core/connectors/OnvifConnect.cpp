/*
 * Drives ONVIF devices by turning the shared connector calls into Onvif_ library calls and the
 * library's answers into the shared records. A login comes first: its handle is what the stream,
 * PTZ, time, alarm and reboot calls take, while the LAN search needs none. Library events come
 * back through two static functions that receive the connector as their user pointer; frames go on
 * to the callback kept for their stream handle, lost links to the callbacks held in m_callbacks.
 * Operations not offered here answer a fixed code or false and never reach a device.
 */
#include "core/connectors/OnvifConnect.h"

#include "core/base/LanSearchRecords.h"
#include "core/connectors/ConnectorText.h"
#include "platform/onvif/OnvifClient.h"

#include <ctime>
#include <memory>
#include <vector>

COnvifConnect::COnvifConnect()
{
    Onvif_Init();
    // The library hands this pointer back to onDisconnect, so it must stay valid until
    // Onvif_Cleanup in the destructor.
    Onvif_SetDisconnectCallback(&COnvifConnect::onDisconnect, this);
}

COnvifConnect::~COnvifConnect()
{
    // Runs before the members are destroyed, so m_callbacks still exists while the library shuts
    // down.
    Onvif_Cleanup();
}

bool COnvifConnect::reinitialiseSdk()
{
    Onvif_Init();
    // The result speaks only for the callback registration; what Onvif_Init answered is not looked
    // at.
    return Onvif_SetDisconnectCallback(&COnvifConnect::onDisconnect, this) != 0;
}

// Both paths answer 1, so the library gets the same answer whether or not there was a connector to
// report to.
int32_t COnvifConnect::onDisconnect(int32_t loginHandle, void* connector)
{
    auto* self = static_cast<COnvifConnect*>(connector);
    if (!self)
        return 1;
    self->m_callbacks.reportDisconnect(loginHandle);
    return 1;
}

int32_t COnvifConnect::ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working)
{
    using namespace pelko::connect;
    Onvif_SetConnectTime(5000, 1);
    std::string address = fieldText(device.Address);
    // Only login types 0 and -1 have a host name resolved here; for other types the address text
    // goes to the library as it stands. A name that does not resolve ends the login with 0 before
    // anything is written to working.
    if ((device.LoginType == 0 || device.LoginType == -1) && !isDottedIPv4(address)) {
        address = resolveToDotted(address);
        if (address.empty())
            return 0;
    }
    int32_t error = 0;
    // The temporary strings behind the c_str() pointers live until the end of this statement,
    // which covers the whole login call.
    const int32_t handle = Onvif_Login(address.c_str(), device.Port, fieldText(device.UserName).c_str(),
                                       fieldText(device.Password).c_str(), nullptr, nullptr, 0, &error);
    Pelko_DeviceInfo scratch = device;
    // With no working record the results go to a local copy, so the code below can write through
    // out without testing it each time.
    Pelko_DeviceInfo* out = working ? working : &scratch;

    // The device's identifier text becomes its serial.
    OnvifDeviceInfo info{};
    int32_t returned = 0;
    Onvif_GetDeviceInfo(handle, 0, -1, &info, int32_t(sizeof info), &returned);
    copyField(out->CloudID, sizeof out->CloudID, info.identifier, 63);

    // Starts zeroed, so a read that fills nothing gives 0 alarm outputs and not leftover memory.
    OnvifIoConfig io{};
    Onvif_GetConfig(handle, ONVIF_CONFIG_IO, -1, &io, int32_t(sizeof io), &returned);
    out->AlarmChan = io.alarmOutputs;

    // The device kind decides where the channel counts come from: kinds 0 and 2 have one fixed
    // analog channel, kind 3 is read from a table, and other kinds leave the counts as they were.
    switch (info.deviceKind) {
    case 0:
    case 2:
        out->AnalogChan = 1;
        out->DigitalChan = 0;
        break;
    case 3: {
        // Stays -1 when the read below delivers nothing, which the range check then turns away.
        int32_t index = -1;
        Onvif_GetConfigValue(handle, ONVIF_CONFIG_PROFILE_INDEX, -1, &index, int32_t(sizeof index),
                             &returned);
        auto table = std::make_unique<OnvifChannelConfig>();
        std::memset(table.get(), 0, sizeof *table);
        Onvif_GetConfig(handle, ONVIF_CONFIG_CHANNELS, -1, table.get(), int32_t(sizeof *table), &returned);
        // An index the table does not hold leaves the counts as they were.
        if (index >= 0 && index < ONVIF_CHANNEL_ENTRIES) {
            const OnvifChannelEntry& entry = table->entries[index];
            int32_t analog = 0;
            int32_t digital = 0;
            // A profile's channels are split over six kinds, and the totals are their sums: counts
            // of 4, 0, 2, 0, 0, 0 give 6.
            for (int kind = 0; kind < 6; ++kind) {
                analog += entry.analog.countByKind[kind];
                digital += entry.digital.countByKind[kind];
            }
            out->AnalogChan = analog;
            out->DigitalChan = digital;
        }
        break;
    }
    default:
        break;
    }

    if (handle > 0)
        out->LoginResult = 1;
    else
        // A positive library code would read as success; it is a failure without an API cause.
        out->LoginResult = error <= 0 ? error : mapSdkError(error, 1);
    return handle;
}

bool COnvifConnect::DisconnectDevice(int32_t loginHandle)
{
    return Onvif_Logout(loginHandle) != 0;
}

// ---- Live streams ----

int32_t COnvifConnect::onStreamData(int32_t streamHandle, const OnvifFrameInfo* info, uint8_t* data,
                                    int32_t size, void* connector)
{
    if (!info || !connector)
        return 0;
    int32_t dataType = 0;
    // For frames of kind 1 the data type carries the frame duration in ten-thousandths of the
    // fraction's unit: 1/25 gives 1 * 10000 / 25 = 400. A zero denominator gives 0 in place of a
    // division by zero, and frames of other kinds pass 0.
    if (info->kind == 1)
        dataType =
            info->durationDenominator ? info->durationNumerator * 10000 / info->durationDenominator : 0;
    static_cast<COnvifConnect*>(connector)->routeStreamData(streamHandle, dataType, data, size);
    return 1;
}

int32_t COnvifConnect::ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND,
                                     StreamDataCallback callback, void* user)
{
    // Starting the stream and storing its callback happen under one lock, so two starts on
    // different threads cannot interleave.
    std::lock_guard<std::mutex> lock(m_streamMutex);
    OnvifStreamRequest request{};
    request.channel = channel;
    request.stream = stream;
    const int32_t handle = Onvif_StartStream(loginHandle, request, &COnvifConnect::onStreamData, this);
    if (handle <= 0)
        return 0; // callers read any non-zero handle as a stream
    addStreamCallback(handle, callback, user);
    return handle;
}

bool COnvifConnect::DisconnectChanel(int32_t streamHandle, int32_t, int32_t)
{
    // The stream's entry stays; a later stream with the same handle replaces it.
    return Onvif_StopStream(streamHandle) != 0;
}

int32_t COnvifConnect::MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream)
{
    return Onvif_MakeKeyFrame(loginHandle, channel, stream) != 0;
}

// ---- PTZ ----

int32_t COnvifConnect::onvifPtzCommand(int32_t command)
{
    switch (command) {
    case 8:
        return 9;
    case 9:
        return 8;
    case 15:
        return 14;
    case 16:
        return 15;
    case 17:
        return 16;
    case 18:
        return 17;
    default:
        return command;
    }
}

int32_t COnvifConnect::PtzControl(int32_t loginHandle, int32_t command, int32_t channel,
                                  const PtzParams* params, const void*, int32_t, int32_t)
{
    OnvifPtzCommand record{};
    record.command = onvifPtzCommand(command);
    // Missing parameters count as zeros, so a command that needs none can be sent with a null
    // pointer. Only p1, p2 and stop are used; p3 and the extra data are not passed on.
    record.p1 = params ? params->p1 : 0;
    record.p2 = params ? params->p2 : 0;
    const int32_t stop = params ? params->stop : 0;
    return Onvif_PTZControl(loginHandle, channel, record, stop) > 0;
}

// ---- Time, alarms, reboot ----

int32_t COnvifConnect::utcMinusLocalMinutes(int64_t now)
{
    // The sign is UTC minus local, so zones east of Greenwich are negative. At 23:00 UTC in a zone
    // two hours ahead, local time is 01:00 the next day and the result is -7200 / 60 = -120; five
    // hours behind gives 300. Summer time is included, because localtime_r has already applied it.
    const std::time_t t = std::time_t(now);
    std::tm utc{};
    std::tm local{};
    gmtime_r(&t, &utc);
    localtime_r(&t, &local);
    // Both broken-down times read as if they were UTC: their difference carries the date as well,
    // so a local date a day before or after the UTC date still gives the zone's offset.
    local.tm_isdst = 0;
    const int64_t utcAsSeconds = int64_t(timegm(&utc));
    const int64_t localAsSeconds = int64_t(timegm(&local));
    return int32_t((utcAsSeconds - localAsSeconds) / 60);
}

int32_t COnvifConnect::SyncDeviceTime(int32_t loginHandle)
{
    // One instant feeds both the UTC fields and the offset, so the two cannot disagree around a
    // clock change.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    OnvifTime record{};
    // struct tm counts years from 1900 and months from 0, hence the additions.
    record.year = utc.tm_year + 1900;
    record.month = utc.tm_mon + 1;
    record.day = utc.tm_mday;
    record.hour = utc.tm_hour;
    record.minute = utc.tm_min;
    record.second = utc.tm_sec;
    record.utcMinusLocalMinutes = utcMinusLocalMinutes(int64_t(now));
    return Onvif_DeviceControl(loginHandle, ONVIF_CONTROL_SET_TIME, &record, int32_t(sizeof record)) >= 0;
}

bool COnvifConnect::SubscribeAlarm(int32_t loginHandle, int32_t start)
{
    return (start ? Onvif_StartAlarm(loginHandle) : Onvif_StopAlarm(loginHandle)) != 0;
}

int32_t COnvifConnect::RebootDevice(int32_t loginHandle)
{
    return Onvif_DeviceControl(loginHandle, ONVIF_CONTROL_REBOOT, nullptr, 0) >= 0;
}

// ---- LAN search ----

bool COnvifConnect::SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count,
                                 int32_t timeoutMs)
{
    using namespace pelko::connect;
    if (!out || !count)
        return false;
    // count is read as well as written: on entry it holds the number of records the caller wants,
    // limited further by capacity. 10 wanted with a capacity of 4 gives room for 4, and negative
    // values become 0.
    const int32_t room = std::max(0, std::min(*count, capacity));
    // Holds at least one element, so data() points at real storage even when room is 0.
    std::vector<OnvifLanDevice> found(size_t(std::max(room, 1)));
    int32_t n = 0;
    const int32_t ok = Onvif_SearchDevices(found.data(), room, &n, timeoutMs);
    if (ok && n > 0) {
        // The library may report more devices than there was room for; only the records that fit
        // are read.
        n = std::min(n, room);
        for (int32_t i = 0; i < n; ++i) {
            const OnvifLanDevice& d = found[size_t(i)];
            Pelko_LanDeviceInfo* r = &out[i];
            r->Vendor = 1;
            r->DeviceType = d.deviceKind;
            copyField(r->Name, sizeof r->Name, d.name, sizeof d.name);
            copyField(r->Address, sizeof r->Address, d.address, sizeof d.address);
            copyField(r->Mask, sizeof r->Mask, d.mask, sizeof d.mask);
            copyField(r->Gateway, sizeof r->Gateway, d.gateway, sizeof d.gateway);
            copyField(r->MAC, sizeof r->MAC, d.mac, sizeof d.mac);
            r->Port = d.port;
            r->NetValue1 = d.httpPort;
            r->NetValue2 = d.rtspPort;
            const std::string serial = fieldText(d.serial);
            // A device without a serial gets one made from its MAC address, so its record still
            // has an identifier.
            if (!serial.empty()) {
                copyField(r->Serial, sizeof r->Serial, serial);
            } else {
                const QByteArray generated =
                    pelko::serialFromMac(QByteArray::fromStdString(fieldText(d.mac)));
                copyField(r->Serial, sizeof r->Serial, generated.constData(), size_t(generated.size()));
            }
        }
    }
    *count = ok ? std::max(n, 0) : 0;
    return ok != 0;
}

// ---- Callbacks ----

int32_t COnvifConnect::RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user)
{
    return m_callbacks.registerByKind(kind, callback, user, false);
}

int32_t COnvifConnect::setDisconnectCallback(DeviceDisconnectCallback callback, void* user)
{
    m_callbacks.setDisconnect(callback, user);
    return 1;
}

// ---- Not supported through this connector ----

int32_t COnvifConnect::GetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t*, int32_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t COnvifConnect::SetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t COnvifConnect::StartTalk(int32_t, void*, TalkDataCallback, void*)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t COnvifConnect::StopTalk(int32_t, int32_t)
{
    // Answers 0 and not the not-supported code, which is non-zero and would pass a plain truth
    // test.
    return false;
}

bool COnvifConnect::SendTalkData(int32_t, const char*, int32_t)
{
    // Not supported; as a truth value -25 would read as success.
    return false;
}

int32_t COnvifConnect::QueryRecordFiles(RecordQuery query, RecordListCallback callback, void* user)
{
    // The refusal also goes through the callback, on the caller's own thread and before this
    // returns. The error code takes the place of the file count, and the single record carries
    // just the channel. That record lives on the stack, so the callback must not keep its pointer.
    if (callback) {
        RecordFileEntry only{};
        only.channel = query.at(RecordQuery::kChannel);
        callback(query.at(RecordQuery::kLoginHandle), &only, PELKO_CLIENT_ERROR_NOT_SUPPORTED, user);
    }
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t COnvifConnect::PlayBackByRecordFile(int32_t, int32_t, const RecordFileInfo*, PositionCallback,
                                            StreamDataCallback, void*, PELKO_HWND)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t COnvifConnect::DownLoadByRecordFile(int32_t, int32_t, const RecordFileInfo*, const char*,
                                            PositionCallback, void*)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t COnvifConnect::PlayBackByTime(int32_t, int32_t, int64_t, int64_t, PositionCallback,
                                      StreamDataCallback, void*, int32_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t COnvifConnect::PausePlayBack(int32_t, int32_t, int32_t, int32_t)
{
    return false;
}

bool COnvifConnect::StopPlayBack(int32_t, int32_t, int32_t)
{
    return false;
}

bool COnvifConnect::StopDownLoad(int32_t, int32_t, int32_t)
{
    return false;
}

int32_t COnvifConnect::SeekPlayBack(int32_t, int64_t, int64_t)
{
    return false;
}

int32_t COnvifConnect::ModifyIPWithoutLogin(ModifyIpRequest*)
{
    return 0;
}

int32_t COnvifConnect::QueryDeviceLog(int32_t, DeviceLogQuery*, void*, int32_t, int32_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}
