#pragma once
// The connector interface: every vendor SDK is reached through one abstract class with one
// concrete connector per vendor. Modules look up a device record, ask getConnector for the
// connector of the record's Vendor and call an operation with the record's LoginHandle.
//
// Handles of 0 or below mean failure. bool results are true for success.
#include "core/connectors/ConnectorRecords.h"
#include "core/stores/RecordingRecords.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

class ISocketInterFace
{
public:
    using StreamEntry = std::pair<StreamDataCallback, void*>;

    ISocketInterFace();
    virtual ~ISocketInterFace();
    ISocketInterFace(const ISocketInterFace&) = delete;
    ISocketInterFace& operator=(const ISocketInterFace&) = delete;

    // On success the working copy holds LoginResult 1, the channel counts and DeviceType
    // as the device reports them (and, where the connector sets it, the serial in CloudID); on
    // failure its LoginResult holds an API code where the connector sets one.
    virtual int32_t ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working) = 0;
    virtual bool DisconnectDevice(int32_t loginHandle) = 0;
    // Channel from 0, stream 0 main 1 sub; every data block reaches callback with user.
    virtual int32_t ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND window,
                                  StreamDataCallback callback, void* user) = 0;
    virtual bool DisconnectChanel(int32_t streamHandle, int32_t reserved1, int32_t reserved2) = 0;
    // Configuration read and write: raw non-zero gives the SDK's own result, raw 0 the mapped result (1
    // success).
    virtual int32_t GetDevConfig(int32_t loginHandle, int32_t reserved, int32_t command, int32_t channel,
                                 void* buffer, int32_t size, int32_t* returned, int32_t raw) = 0;
    virtual int32_t SetDevConfig(int32_t loginHandle, int32_t reserved, int32_t command, int32_t channel,
                                 void* buffer, int32_t size, int32_t raw) = 0;
    // An operation without a name or a caller, kept so the table keeps its shape; every connector
    // answers false.
    virtual bool UnnamedOperation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
    {
        return false;
    }
    virtual int32_t MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream) = 0;
    virtual int32_t PtzControl(int32_t loginHandle, int32_t command, int32_t channel, const PtzParams* params,
                               const void* extra, int32_t extraLength, int32_t flag) = 0;
    virtual int32_t StartTalk(int32_t loginHandle, void* record16, TalkDataCallback callback, void* user) = 0;
    virtual int32_t StopTalk(int32_t talkHandle, int32_t reserved) = 0;
    virtual bool SendTalkData(int32_t talkHandle, const char* data, int32_t length) = 0;
    // 0 when the search was started; it completes through callback.
    virtual int32_t QueryRecordFiles(RecordQuery query, RecordListCallback callback, void* user) = 0;
    virtual int32_t PlayBackByRecordFile(int32_t loginHandle, int32_t channel, const RecordFileInfo* file,
                                         PositionCallback position, StreamDataCallback data, void* user,
                                         PELKO_HWND window) = 0;
    // A transfer of a time span into a directory; nameOut (256 bytes, may be null)
    // receives the name of the file written.
    virtual int32_t DownLoadByTime(int32_t loginHandle, int32_t channel, int64_t begin, int64_t end,
                                   char* nameOut, const char* directory, PositionCallback position,
                                   int32_t reserved, void* user);
    virtual int32_t DownLoadByRecordFile(int32_t loginHandle, int32_t channel, const RecordFileInfo* file,
                                         const char* path, PositionCallback position, void* user) = 0;
    virtual int32_t PlayBackByTime(int32_t loginHandle, int32_t channel, int64_t begin, int64_t end,
                                   PositionCallback position, StreamDataCallback data, void* user,
                                   int32_t reserved) = 0;
    virtual int32_t PausePlayBack(int32_t handle, int32_t reserved1, int32_t reserved2, int32_t pause) = 0;
    virtual bool StopPlayBack(int32_t handle, int32_t reserved1, int32_t reserved2) = 0;
    virtual bool StopDownLoad(int32_t handle, int32_t deviceId, int32_t channel) = 0;
    virtual int32_t SeekPlayBack(int32_t handle, int64_t seconds, int64_t bytes) = 0;
    virtual int32_t FastPlayBack(int32_t handle, int32_t channel, int32_t level);
    virtual int32_t SlowPlayBack(int32_t handle, int32_t channel, int32_t level);
    // count holds the capacity on entry and the number found on return.
    virtual bool SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count,
                              int32_t timeoutMs) = 0;
    virtual bool SearchDevice_V2(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count,
                                 int32_t timeoutMs, int32_t ipv6);
    virtual int32_t SyncDeviceTime(int32_t loginHandle) = 0;
    virtual int32_t ModifyIPWithoutLogin(ModifyIpRequest* request) = 0;
    virtual bool SubscribeAlarm(int32_t loginHandle, int32_t start) = 0;
    virtual int32_t QueryDeviceLog(int32_t loginHandle, DeviceLogQuery* condition, void* answer, int32_t size,
                                   int32_t reserved) = 0;
    virtual int32_t RebootDevice(int32_t loginHandle) = 0;
    // Kind 0 the alarm callback (AlarmMessageCallback), kind 1 the disconnect callback
    // (DeviceDisconnectCallback); a null callback clears it.
    virtual int32_t RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user) = 0;

    // The stream-callback table: stream handle to the caller's callback and user value.
    int addStreamCallback(int32_t streamHandle, StreamDataCallback callback, void* user);
    int removeStreamCallback(int32_t streamHandle); // 0 when it existed, -1 otherwise
    int findStreamCallback(int32_t streamHandle, StreamEntry* out);

    // Hands one SDK block to the caller's callback of its stream; dropped without an entry, or
    // with a null callback or user value.
    void routeStreamData(int32_t streamHandle, int32_t dataType, uint8_t* data, int32_t size);

private:
    std::mutex m_mutex;
    std::map<int32_t, StreamEntry> m_streams;
};

namespace pelko {
// Vendors 0 to 3 have a connector each (getConnector). The JCSDK connector has no vendor id of
// its own: a device that its LAN search found carries vendor 5, and the handles it hands out
// belong to such devices.
constexpr int kConnectorVendors = 4;
constexpr int kVendorJcsdk = 5;
} // namespace pelko

// The connector of a vendor (0 own protocol, 1 ONVIF, 2 Hikvision, 3 Dahua), one per library
// runtime, made on first use; null for any other vendor. The first argument is not read.
ISocketInterFace* getConnector(int ignored, int vendor);
// Deletes and forgets the connector of vendor 0, 1 or 3; vendor 2 and others change nothing.
void releaseConnector(int ignored, int vendor);
// Deletes every vendor's connector: the runtime's end, once nothing of the library uses them.
void endConnectors();

// A maker registered for vendor 1, 2 or 3 makes that vendor's connector in place of the built-in
// one (tests put connectors of their own there); it takes effect when no connector of that vendor
// exists yet, and it lasts as long as the library runtime it was put in.
using ConnectorMaker = ISocketInterFace* (*)();
void registerConnectorMaker(int vendor, ConnectorMaker maker);

// SDK result to API code: kind 0 Brenix, 1 ONVIF, 2 Hikvision, 3 Dahua.
int mapSdkError(int code, int kind);
