#pragma once
// The connector of ONVIF cameras and recorders (vendor 1), over the ONVIF client library: login,
// live streams, PTZ, key frames, LAN search, time, alarm subscription and reboot. ONVIF errors are
// not translated: a failed login keeps the library's own code.
#include "core/connectors/ConnectorCallbacks.h"
#include "core/connectors/SocketInterFace.h"

#include <mutex>

struct OnvifFrameInfo;

class COnvifConnect : public ISocketInterFace
{
public:
    COnvifConnect();
    ~COnvifConnect() override;

    int32_t ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working) override;
    bool DisconnectDevice(int32_t loginHandle) override;
    int32_t ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND window,
                          StreamDataCallback callback, void* user) override;
    bool DisconnectChanel(int32_t streamHandle, int32_t reserved1, int32_t reserved2) override;
    int32_t GetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t*, int32_t) override;
    int32_t SetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t) override;
    int32_t MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream) override;
    int32_t PtzControl(int32_t loginHandle, int32_t command, int32_t channel, const PtzParams* params,
                       const void* extra, int32_t extraLength, int32_t flag) override;
    int32_t StartTalk(int32_t, void*, TalkDataCallback, void*) override;
    int32_t StopTalk(int32_t, int32_t) override;
    bool SendTalkData(int32_t, const char*, int32_t) override;
    int32_t QueryRecordFiles(RecordQuery query, RecordListCallback callback, void* user) override;
    int32_t PlayBackByRecordFile(int32_t, int32_t, const RecordFileInfo*, PositionCallback,
                                 StreamDataCallback, void*, PELKO_HWND) override;
    int32_t DownLoadByRecordFile(int32_t, int32_t, const RecordFileInfo*, const char*, PositionCallback,
                                 void*) override;
    int32_t PlayBackByTime(int32_t, int32_t, int64_t, int64_t, PositionCallback, StreamDataCallback, void*,
                           int32_t) override;
    int32_t PausePlayBack(int32_t, int32_t, int32_t, int32_t) override;
    bool StopPlayBack(int32_t, int32_t, int32_t) override;
    bool StopDownLoad(int32_t, int32_t, int32_t) override;
    int32_t SeekPlayBack(int32_t, int64_t, int64_t) override;
    bool SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count, int32_t timeoutMs) override;
    int32_t SyncDeviceTime(int32_t loginHandle) override;
    int32_t ModifyIPWithoutLogin(ModifyIpRequest*) override;
    bool SubscribeAlarm(int32_t loginHandle, int32_t start) override;
    int32_t QueryDeviceLog(int32_t, DeviceLogQuery*, void*, int32_t, int32_t) override;
    int32_t RebootDevice(int32_t loginHandle) override;
    int32_t RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user) override;

    // Members no other part of the library calls.
    int32_t setDisconnectCallback(DeviceDisconnectCallback callback, void* user); // 1
    bool reinitialiseSdk(); // whether the disconnect callback was registered again
    int32_t unusedOperation(int32_t, int32_t) { return PELKO_CLIENT_ERROR_NOT_SUPPORTED; }

    // The PTZ command the library takes for one of the system's commands.
    static int32_t onvifPtzCommand(int32_t command);
    // UTC minus local time in minutes, from the two full calendar times of the same instant.
    static int32_t utcMinusLocalMinutes(int64_t now);

private:
    static int32_t onDisconnect(int32_t loginHandle, void* connector);
    static int32_t onStreamData(int32_t streamHandle, const OnvifFrameInfo* info, uint8_t* data, int32_t size,
                                void* connector);

    std::mutex m_streamMutex; // held while a stream is started
    ConnectorCallbacks m_callbacks;
};
