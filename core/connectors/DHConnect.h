#pragma once
// The connector of Dahua devices (vendor 3), over Dahua's device SDK: login, live streams, PTZ
// direction commands, record search, playback and download of record files, playback control,
// LAN search, time, alarm listening and reboot. Dahua hands stream data straight to the caller's
// callback.
#include "core/connectors/ConnectorCallbacks.h"
#include "core/connectors/SocketInterFace.h"

#include <mutex>
#include <string>

struct DhRecordFile;

class CDHConnect : public ISocketInterFace
{
public:
    CDHConnect();
    ~CDHConnect() override;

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
    int32_t PlayBackByRecordFile(int32_t loginHandle, int32_t channel, const RecordFileInfo* file,
                                 PositionCallback position, StreamDataCallback data, void* user,
                                 PELKO_HWND window) override;
    int32_t DownLoadByRecordFile(int32_t loginHandle, int32_t channel, const RecordFileInfo* file,
                                 const char* path, PositionCallback position, void* user) override;
    int32_t PlayBackByTime(int32_t, int32_t, int64_t, int64_t, PositionCallback, StreamDataCallback, void*,
                           int32_t) override;
    int32_t PausePlayBack(int32_t handle, int32_t reserved1, int32_t reserved2, int32_t pause) override;
    bool StopPlayBack(int32_t handle, int32_t reserved1, int32_t reserved2) override;
    bool StopDownLoad(int32_t handle, int32_t deviceId, int32_t channel) override;
    int32_t SeekPlayBack(int32_t handle, int64_t seconds, int64_t bytes) override;
    bool SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count, int32_t timeoutMs) override;
    int32_t SyncDeviceTime(int32_t loginHandle) override;
    int32_t ModifyIPWithoutLogin(ModifyIpRequest*) override;
    bool SubscribeAlarm(int32_t loginHandle, int32_t start) override;
    int32_t QueryDeviceLog(int32_t, DeviceLogQuery*, void*, int32_t, int32_t) override;
    int32_t RebootDevice(int32_t loginHandle) override;
    int32_t RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user) override;

    // Members no other part of the library calls.
    int32_t setMessageCallback(AlarmMessageCallback callback, void* user);        // 1
    int32_t setDisconnectCallback(DeviceDisconnectCallback callback, void* user); // 1
    bool reinitialiseSdk();
    // Forwards a block to the caller's callback of its stream; Dahua is never given it.
    static void onStreamData(int32_t streamHandle, int32_t dataType, uint8_t* data, int32_t size,
                             void* connector);

    // The name of a Dahua record file as the library keeps it, and back; false when the name is
    // not one (the record is then left as it was).
    static std::string recordFileName(const DhRecordFile& file);
    static bool parseRecordFileName(const char* name, DhRecordFile* file);

private:
    static void onDisconnect(int32_t loginHandle, const char* address, int32_t port, void* connector);

    std::mutex m_streamMutex; // held while a stream is started
    ConnectorCallbacks m_callbacks;
};
