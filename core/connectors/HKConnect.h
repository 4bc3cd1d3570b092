#pragma once
// The connector of Hikvision devices (vendor 2), over Hikvision's device SDK: login, logout, live
// streams, key frames and reboot; everything else is not supported. Hikvision numbers its login
// users and plays from 0, so every handle handed out is the SDK's number + 1 and 0 stays failure.
#include "core/connectors/ConnectorCallbacks.h"
#include "core/connectors/SocketInterFace.h"

#include <mutex>

class CHKConnect : public ISocketInterFace
{
public:
    CHKConnect();
    ~CHKConnect() override;

    int32_t ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working) override;
    bool DisconnectDevice(int32_t loginHandle) override;
    int32_t ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND window,
                          StreamDataCallback callback, void* user) override;
    bool DisconnectChanel(int32_t streamHandle, int32_t reserved1, int32_t reserved2) override;
    int32_t GetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t*, int32_t) override;
    int32_t SetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t) override;
    int32_t MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream) override;
    int32_t PtzControl(int32_t, int32_t, int32_t, const PtzParams*, const void*, int32_t, int32_t) override;
    int32_t StartTalk(int32_t, void*, TalkDataCallback, void*) override;
    int32_t StopTalk(int32_t, int32_t) override;
    bool SendTalkData(int32_t, const char*, int32_t) override;
    int32_t QueryRecordFiles(RecordQuery, RecordListCallback, void*) override;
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
    bool SearchDevice(Pelko_LanDeviceInfo*, int32_t, int32_t*, int32_t) override;
    int32_t SyncDeviceTime(int32_t) override;
    int32_t ModifyIPWithoutLogin(ModifyIpRequest*) override;
    bool SubscribeAlarm(int32_t, int32_t) override;
    int32_t QueryDeviceLog(int32_t, DeviceLogQuery*, void*, int32_t, int32_t) override;
    int32_t RebootDevice(int32_t loginHandle) override;
    int32_t RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user) override;

    // Members no other part of the library calls.
    int32_t setMessageCallback(AlarmMessageCallback callback, void* user);        // 1
    int32_t setDisconnectCallback(DeviceDisconnectCallback callback, void* user); // 1
    bool reinitialiseSdk();
    // Calls the stored disconnect callback with (0, login handle, user); Hikvision is never given it.
    static void onDisconnect(int32_t loginHandle, void* connector);

private:
    static void onStreamData(int32_t realHandle, uint32_t dataType, uint8_t* data, uint32_t size, void* user);

    std::mutex m_streamMutex; // held while a stream is started
    ConnectorCallbacks m_callbacks;
};
