/*
 * Translates between the common connector interface and Hikvision's SDK, mainly by shifting
 * numbers: handles lose 1 on the way in and gain 1 on the way out. Live frames arrive in
 * onStreamData, which passes them to the callback stored for that stream by ConnectChanel. The
 * stored key and the routed key must carry the same shift, or frames find no receiver. Requests
 * that are not supported return at once, without reaching the SDK.
 */
#include "core/connectors/HKConnect.h"

#include "core/connectors/ConnectorText.h"
#include "platform/hcnet/HCNetSDK.h"

CHKConnect::CHKConnect()
{
    // The SDK has to be running before the first login; reinitialiseSdk repeats this call and
    // reports whether it worked.
    NET_DVR_Init();
}

CHKConnect::~CHKConnect()
{
    NET_DVR_Cleanup();
}

bool CHKConnect::reinitialiseSdk()
{
    return NET_DVR_Init() != 0;
}

int32_t CHKConnect::ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working)
{
    using namespace pelko::connect;
    // The login type is not looked at: whatever the address field holds is tried as a host.
    const std::string dotted = resolveToDotted(fieldText(device.Address));
    // An address that does not resolve gives 0 and leaves working untouched.
    if (dotted.empty())
        return 0;
    HcDeviceInfo info{};
    const int32_t userId =
        NET_DVR_Login_V30(dotted.c_str(), uint16_t(device.Port), fieldText(device.UserName).c_str(),
                          fieldText(device.Password).c_str(), &info);
    // User 0 is a valid login for this SDK, so only negative numbers are failures. The caller gets
    // 0, and the mapped reason is found only in working->LoginResult; the 2 is the Hikvision
    // vendor number.
    if (userId < 0) {
        if (working)
            working->LoginResult = mapSdkError(int(NET_DVR_GetLastError()), 2);
        return 0;
    }
    if (working) {
        working->LoginResult = 1;
        working->AnalogChan = info.channelCount;
        working->DigitalChan = 0;
        working->DeviceType = info.channelCount == 1 ? 2 : 0;
        working->AlarmChan = info.alarmInputs;
    }
    // SDK user 0 becomes handle 1, and DisconnectDevice takes the 1 off again.
    return userId + 1;
}

bool CHKConnect::DisconnectDevice(int32_t loginHandle)
{
    return NET_DVR_Logout(loginHandle - 1) != 0;
}

// Here user is the connector that ConnectChanel passed as this, not the caller's own pointer; that
// one is stored with the stream's entry. The + 1 gives the number under which the entry was added.
void CHKConnect::onStreamData(int32_t realHandle, uint32_t dataType, uint8_t* data, uint32_t size, void* user)
{
    if (!user)
        return;
    static_cast<CHKConnect*>(user)->routeStreamData(realHandle + 1, int32_t(dataType), data, int32_t(size));
}

int32_t CHKConnect::ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND,
                                  StreamDataCallback callback, void* user)
{
    // Held until the entry is stored, so stream starts on one connector follow one another.
    std::lock_guard<std::mutex> lock(m_streamMutex);
    HcStreamRequest request{};
    request.channel = channel + 1; // Hikvision counts channels from 1
    request.linkMode = stream;
    // Frames that come before the entry is in place are dropped; the live view asks for a key
    // frame once the stream runs.
    const int32_t play = NET_DVR_RealPlay_V30(loginHandle - 1, &request, &CHKConnect::onStreamData, this, 0);
    // Play number 0 is valid, so the test is for a negative one. No entry has been added yet, and
    // nothing needs undoing.
    if (play < 0) {
        NET_DVR_GetLastError();
        return 0;
    }
    addStreamCallback(play + 1, callback, user);
    return play + 1;
}

bool CHKConnect::DisconnectChanel(int32_t streamHandle, int32_t, int32_t)
{
    // The stream is stopped first, so frames still arriving until then find their entry. The entry
    // is removed even if the stop fails.
    const bool stopped = NET_DVR_StopRealPlay(streamHandle - 1) != 0;
    removeStreamCallback(streamHandle);
    return stopped;
}

int32_t CHKConnect::MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream)
{
    // Stream 0 is the main stream, and Hikvision counts channels from 1, as for the stream itself.
    if (stream == 0)
        return NET_DVR_MakeKeyFrame(loginHandle - 1, channel + 1) != 0;
    // Every stream number other than 0 asks for a key frame of the sub stream.
    return NET_DVR_MakeKeyFrameSub(loginHandle - 1, channel + 1) != 0;
}

int32_t CHKConnect::RebootDevice(int32_t loginHandle)
{
    return NET_DVR_RebootDVR(loginHandle - 1) != 0;
}

int32_t CHKConnect::RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user)
{
    return m_callbacks.registerByKind(kind, callback, user);
}

int32_t CHKConnect::setMessageCallback(AlarmMessageCallback callback, void* user)
{
    m_callbacks.setMessage(callback, user);
    return 1;
}

int32_t CHKConnect::setDisconnectCallback(DeviceDisconnectCallback callback, void* user)
{
    m_callbacks.setDisconnect(callback, user);
    return 1;
}

void CHKConnect::onDisconnect(int32_t loginHandle, void* connector)
{
    auto* self = static_cast<CHKConnect*>(connector);
    if (!self)
        return;
    // The handle is reported exactly as given, without adding 1.
    self->m_callbacks.reportDisconnect(loginHandle);
}

// ---- Not supported by Hikvision devices through this connector ----

int32_t CHKConnect::GetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t*, int32_t)
{
    // Methods that return a code or a handle answer with this negative value, while those read as
    // success or failure answer false.
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CHKConnect::SetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CHKConnect::PtzControl(int32_t, int32_t, int32_t, const PtzParams*, const void*, int32_t, int32_t)
{
    // Becomes 0, the same answer as for a command that failed.
    return false;
}

int32_t CHKConnect::StartTalk(int32_t, void*, TalkDataCallback, void*)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CHKConnect::StopTalk(int32_t, int32_t)
{
    return false;
}

bool CHKConnect::SendTalkData(int32_t, const char*, int32_t)
{
    // Not supported; as a truth value -25 would read as success.
    return false;
}

int32_t CHKConnect::QueryRecordFiles(RecordQuery, RecordListCallback, void*)
{
    // The callback is never called, so a caller must look at the return value instead of waiting
    // for a list.
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CHKConnect::PlayBackByRecordFile(int32_t, int32_t, const RecordFileInfo*, PositionCallback,
                                         StreamDataCallback, void*, PELKO_HWND)
{
    // Non-zero but not a handle: callers have to test for a value above 0.
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CHKConnect::DownLoadByRecordFile(int32_t, int32_t, const RecordFileInfo*, const char*,
                                         PositionCallback, void*)
{
    // No file is created at the path, and no position is reported.
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CHKConnect::PlayBackByTime(int32_t, int32_t, int64_t, int64_t, PositionCallback, StreamDataCallback,
                                   void*, int32_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

int32_t CHKConnect::PausePlayBack(int32_t, int32_t, int32_t, int32_t)
{
    return false;
}

bool CHKConnect::StopPlayBack(int32_t, int32_t, int32_t)
{
    return false;
}

bool CHKConnect::StopDownLoad(int32_t, int32_t, int32_t)
{
    return false;
}

int32_t CHKConnect::SeekPlayBack(int32_t, int64_t, int64_t)
{
    return false;
}

bool CHKConnect::SearchDevice(Pelko_LanDeviceInfo*, int32_t, int32_t*, int32_t)
{
    // Neither out nor *count is written, so the caller must not read them after this.
    return false;
}

int32_t CHKConnect::SyncDeviceTime(int32_t)
{
    return false;
}

int32_t CHKConnect::ModifyIPWithoutLogin(ModifyIpRequest*)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

bool CHKConnect::SubscribeAlarm(int32_t, int32_t)
{
    // Starting and stopping both answer false, so alarms cannot be awaited from this connector.
    return false;
}

int32_t CHKConnect::QueryDeviceLog(int32_t, DeviceLogQuery*, void*, int32_t, int32_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}
