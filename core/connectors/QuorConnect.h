#pragma once
// The connector of the maker's own protocol (vendor 0), over the Brenix device SDK. The only
// connector that implements every operation, and the one the library makes at initialisation.
// Its text log is "QuorConnectDeviceLog.txt" in the application directory.
#include "core/connectors/SocketInterFace.h"
#include "platform/brenix/Brenix.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class CMyThread;

class CQuorConnect : public ISocketInterFace
{
public:
    // Record searches in flight at most; each runs on a worker of its own.
    static constexpr int kSearchWorkers = 64;

    CQuorConnect();
    ~CQuorConnect() override;

    int32_t ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working) override;
    bool DisconnectDevice(int32_t loginHandle) override;
    int32_t ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND window,
                          StreamDataCallback callback, void* user) override;
    bool DisconnectChanel(int32_t streamHandle, int32_t reserved1, int32_t reserved2) override;
    int32_t GetDevConfig(int32_t loginHandle, int32_t reserved, int32_t command, int32_t channel,
                         void* buffer, int32_t size, int32_t* returned, int32_t raw) override;
    int32_t SetDevConfig(int32_t loginHandle, int32_t reserved, int32_t command, int32_t channel,
                         void* buffer, int32_t size, int32_t raw) override;
    int32_t MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream) override;
    int32_t PtzControl(int32_t loginHandle, int32_t command, int32_t channel, const PtzParams* params,
                       const void* extra, int32_t extraLength, int32_t flag) override;
    int32_t StartTalk(int32_t loginHandle, void* record16, TalkDataCallback callback, void* user) override;
    int32_t StopTalk(int32_t talkHandle, int32_t reserved) override;
    bool SendTalkData(int32_t talkHandle, const char* data, int32_t length) override;
    int32_t QueryRecordFiles(RecordQuery query, RecordListCallback callback, void* user) override;
    int32_t PlayBackByRecordFile(int32_t loginHandle, int32_t channel, const RecordFileInfo* file,
                                 PositionCallback position, StreamDataCallback data, void* user,
                                 PELKO_HWND window) override;
    int32_t DownLoadByTime(int32_t loginHandle, int32_t channel, int64_t begin, int64_t end, char* nameOut,
                           const char* directory, PositionCallback position, int32_t reserved,
                           void* user) override;
    int32_t DownLoadByRecordFile(int32_t loginHandle, int32_t channel, const RecordFileInfo* file,
                                 const char* path, PositionCallback position, void* user) override;
    int32_t PlayBackByTime(int32_t loginHandle, int32_t channel, int64_t begin, int64_t end,
                           PositionCallback position, StreamDataCallback data, void* user,
                           int32_t reserved) override;
    int32_t PausePlayBack(int32_t handle, int32_t reserved1, int32_t reserved2, int32_t pause) override;
    bool StopPlayBack(int32_t handle, int32_t reserved1, int32_t reserved2) override;
    bool StopDownLoad(int32_t handle, int32_t deviceId, int32_t channel) override;
    int32_t SeekPlayBack(int32_t handle, int64_t seconds, int64_t bytes) override;
    int32_t FastPlayBack(int32_t handle, int32_t channel, int32_t level) override;
    int32_t SlowPlayBack(int32_t handle, int32_t channel, int32_t level) override;
    bool SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count, int32_t timeoutMs) override;
    bool SearchDevice_V2(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count, int32_t timeoutMs,
                         int32_t ipv6) override;
    int32_t SyncDeviceTime(int32_t loginHandle) override;
    int32_t ModifyIPWithoutLogin(ModifyIpRequest* request) override;
    bool SubscribeAlarm(int32_t loginHandle, int32_t start) override;
    int32_t QueryDeviceLog(int32_t loginHandle, DeviceLogQuery* condition, void* answer, int32_t size,
                           int32_t reserved) override;
    int32_t RebootDevice(int32_t loginHandle) override;
    int32_t RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user) override;

    // Members no other part of the library calls.
    int32_t setDisconnectCallback(DeviceDisconnectCallback callback, void* user); // 1
    int32_t registerMessageCallback();                                            // Brenix's result
    int32_t setMessageCallback(AlarmMessageCallback callback, void* user);        // 1
    bool reinitialiseSdk(); // registers the three Brenix callbacks again as the constructor does

    // Appends text to the connector's log file as one line: the local time
    // ("yyyy-MM-dd hh:mm:ss.zzz "), the text, and CR LF when the text has no line end of its own;
    // best effort. A line that would take the file past connectorLogLimit() first moves the file to
    // "QuorConnectDeviceLog.txt.1" (replacing an older one), so the log takes at most twice the
    // limit on disk.
    static void appendConnectorLog(const QByteArray& text);
    // "Connector/LogLimitBytes" of the application's config.ini, read once per application
    // directory; 10 MB by default.
    static qint64 connectorLogLimit();
    static constexpr qint64 kDefaultLogLimitBytes = 10 * 1024 * 1024;
    // The alarm kind of a Brenix event word.
    static int32_t alarmKindOfEvent(int32_t event);
    // The record type of a device file name: "[R]" 3, "[M]" 2, "[H]" 4, "[A]" 1, else 3.
    static int32_t recordTypeOfName(const char* name);
    // Pieces of text split at sep, at most maxPieces, as (start, length); a piece runs to the
    // start of the next one, the last to the end; an empty last piece is not counted.
    static std::vector<std::pair<int, int>> splitText(const QByteArray& text, char sep, int maxPieces);
    // Calendar seconds to a Brenix time record in local time and back; or six words.
    static BrenixTime toBrenixTime(int64_t seconds);
    static void toSixWords(int64_t seconds, int32_t out[6]);
    static int64_t fromBrenixTime(const BrenixTime& time);
    static int64_t fromSixWords(const int32_t words[6]);
    // One LAN search record as the library's record; with ipv6 also the three IPv6 texts.
    static void fillLanRecord(const BrenixLanDevice& from, Pelko_LanDeviceInfo* to, bool ipv6);

    // The state of a running LAN search of the second form.
    int32_t lanFound() const { return m_lanFound; }

private:
    struct SearchJob;
    static void runSearch(void* job);
    static void onDisconnect(int32_t loginHandle, const char* address, int32_t port, void* user);
    static int onMessage(int32_t loginHandle, char* data, int32_t length, void* user);
    static void onReconnect(int32_t loginHandle, const char* address, int32_t port, void* user);
    static void onStreamData(int32_t handle, int32_t dataType, uint8_t* data, int32_t length, void* user);
    static void onLanDevice(const BrenixLanDevice* device, void* user);

    bool m_sdkReady = false;
    std::mutex m_sdkMutex; // logout and stream stop
    std::mutex m_callbackMutex;
    AlarmMessageCallback m_messageCallback = nullptr;
    void* m_messageUser = nullptr;
    DeviceDisconnectCallback m_disconnectCallback = nullptr;
    void* m_disconnectUser = nullptr;
    RecordListCallback m_recordListCallback = nullptr; // the latest search's; each search keeps its own
    void* m_recordListUser = nullptr;
    std::vector<std::unique_ptr<CMyThread>> m_workers;
    std::mutex m_workerMutex;
    int32_t m_nextWorker = 0;
    std::mutex m_searchMutex;
    Pelko_LanDeviceInfo* m_lanOut = nullptr;
    std::atomic<int32_t> m_lanFound{0};
    int32_t m_lanCapacity = 0;
    int32_t m_lanIpv6 = 0;
};
