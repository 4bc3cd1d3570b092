#pragma once
// A connector over the JCSDK device library: logins by address or cloud id, live streams, a LAN
// search and the loss of a device's link. It has no vendor id, so getConnector never makes it;
// instance() does, for whoever wants it (its own LAN-search callback among them).
//
// Every channel is a JCSDK link of its own, kept under the key device id x 100 + channel; a
// device's login is the link of its channel 0. Login handles are link id + 1, stream handles the
// login handle of the channel's link + 100000.
#include "core/connectors/SocketInterFace.h"

#include <QLibrary>
#include <QSemaphore>
#include <map>
#include <mutex>
#include <vector>

struct JcFoundDevice;
struct JcFrame;

class JCConnect : public ISocketInterFace
{
public:
    static constexpr int32_t kStreamHandleBase = 100000;
    static constexpr int32_t kKeyPerDevice = 100;

    // The connector, made on first use and ended with the library's runtime.
    static JCConnect* instance();
    static JCConnect* existing();
    static void destroy();

    int32_t ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working) override;
    bool DisconnectDevice(int32_t loginHandle) override;
    int32_t ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND window,
                          StreamDataCallback callback, void* user) override;
    // reserved1 the device's login handle, reserved2 the channel, as the live view passes them.
    bool DisconnectChanel(int32_t streamHandle, int32_t loginHandle, int32_t channel) override;
    int32_t GetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t*, int32_t) override
    {
        return 0;
    }
    int32_t SetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t) override { return 0; }
    int32_t MakeKeyFrame(int32_t, int32_t, int32_t) override { return 0; }
    int32_t PtzControl(int32_t, int32_t, int32_t, const PtzParams*, const void*, int32_t, int32_t) override
    {
        return 0;
    }
    int32_t StartTalk(int32_t, void*, TalkDataCallback, void*) override { return 0; }
    int32_t StopTalk(int32_t, int32_t) override { return 0; }
    bool SendTalkData(int32_t, const char*, int32_t) override { return false; }
    int32_t QueryRecordFiles(RecordQuery query, RecordListCallback callback, void* user) override;
    int32_t PlayBackByRecordFile(int32_t, int32_t, const RecordFileInfo*, PositionCallback,
                                 StreamDataCallback, void*, PELKO_HWND) override
    {
        return 0;
    }
    int32_t DownLoadByTime(int32_t, int32_t, int64_t, int64_t, char*, const char*, PositionCallback, int32_t,
                           void*) override
    {
        return 0;
    }
    int32_t DownLoadByRecordFile(int32_t, int32_t, const RecordFileInfo*, const char*, PositionCallback,
                                 void*) override
    {
        return 0;
    }
    int32_t PlayBackByTime(int32_t, int32_t, int64_t, int64_t, PositionCallback, StreamDataCallback, void*,
                           int32_t) override
    {
        return 0;
    }
    int32_t PausePlayBack(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    bool StopPlayBack(int32_t, int32_t, int32_t) override { return false; }
    bool StopDownLoad(int32_t, int32_t, int32_t) override { return false; }
    int32_t SeekPlayBack(int32_t, int64_t, int64_t) override { return 0; }
    bool SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count, int32_t timeoutMs) override;
    int32_t SyncDeviceTime(int32_t) override { return 0; }
    int32_t ModifyIPWithoutLogin(ModifyIpRequest*) override { return 0; }
    bool SubscribeAlarm(int32_t, int32_t) override { return false; }
    int32_t QueryDeviceLog(int32_t, DeviceLogQuery*, void*, int32_t, int32_t) override { return 0; }
    int32_t RebootDevice(int32_t) override { return 0; }
    int32_t RegisterAllCallback(int32_t, ConnectorCallback, void*) override { return 0; }

    // The 33rd operation: the SDK lost a link. Its stream entry goes; when it was a device's own
    // link (channel 0), the login module hears that the device is lost.
    virtual void DeviceLinkLost(int32_t linkId);

    bool sdkReady() const { return m_sdkReady; }
    // The login handle kept under a key, 0 when none.
    int32_t linkHandle(int32_t key);

    // The data type handed on for a JCSDK frame kind.
    static int32_t dataTypeOfFrame(int32_t kind);

private:
    JCConnect();
    ~JCConnect() override;

    static void onFound(const JcFoundDevice* device);
    static void onNotice(int32_t linkId, int32_t value);
    static void onData(int32_t linkId, const JcFrame* frame, void* connector);
    static void onEvent(int32_t eventType, int32_t linkId);

    bool m_sdkReady = false;
    std::mutex m_linkMutex;
    std::map<int32_t, int32_t> m_linkMap; // key -> link id + 1
    QLibrary m_loader;                    // no file is named: the by-name lookup finds nothing
    std::vector<JcFoundDevice> m_found;
    std::mutex m_searchMutex;
    QSemaphore m_searchSemaphore{1};
};
