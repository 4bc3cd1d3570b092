#pragma once
// The request handle of device configuration: the configuration exports become requests of the
// configuration module, and that module's notifications become the application's events of kind
// 4. It also runs the batch upgrade, one device after the other.
//
// Every buffer or record a read request names belongs to the caller: the module writes the
// device's answer into it later, from its own thread, so the caller keeps it alive and untouched
// until the request's event (4,0), (4,3) or (4,4) has arrived, or until Pelko_Client_UnInit has
// returned (after which nothing is written any more). A save is copied at the call: the caller
// may reuse its record as soon as setConfig returns.
#include "core/base/ModuleMessage.h"

#include <QByteArray>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

class CConfigureHandle
{
public:
    // Made on first use; it takes the pump's configuration entries when they are free.
    static CConfigureHandle* instance();
    static void destroy();

    int getConfig(long deviceId, int channel, int code, void* buffer, int length, int flag);
    int setConfig(long deviceId, int channel, int code, void* buffer, int length);
    // The encode record of codes 50 and 51 is this long; the bit-rate requests copy it whole.
    static constexpr int kEncodeRecordBytes = 3915212;
    int bitRate(long deviceId, void* encodeRecord, int channel, int stream, void* videoFormat,
                bool frameChange);
    int channelNames(long deviceId, void* names);
    // -1 for a path that does not fit the request's 256-byte text.
    int startUpgrade(long deviceId, const char* path, int value, int kind);
    // -1 for a missing path or ids, a count of 0 or less, or a path that does not fit.
    int startBatchUpgrade(const char* path, int value, const long* deviceIds, int count);
    void queryDeviceLog(long deviceId, int reserved, int logType, int64_t begin, int64_t end, int queryKind);
    int postFishEyeMode(long deviceId, int value, int mode);
    int postDeviceLoggedIn(long deviceId);

    // Pump entries: notifications 16-21, responses 274-280, notification 30, and the end of one
    // device of a batch.
    static void onNotification(const ModuleMessage& message);
    static void onResponse(const ModuleMessage& request, const ModuleMessage& response);
    void nextBatchDevice();

    // Save copies whose request the module has not answered yet.
    size_t heldSaveCopies();

private:
    CConfigureHandle();
    ~CConfigureHandle();
    CConfigureHandle(const CConfigureHandle&) = delete;
    CConfigureHandle& operator=(const CConfigureHandle&) = delete;

    void postUpgrade(long deviceId, int value, int kind, const QByteArray& path);
    // A copy of a request's record, kept until the module answers the request (null and empty
    // records pass as they are).
    void* holdSaveCopy(const void* buffer, int length);
    void releaseSaveCopy(const void* copy);
    // The caller's record a held copy was taken from; any other pointer as it is.
    void* callerRecordOf(void* buffer);

    std::mutex m_batchMutex;
    std::deque<long> m_batch;
    QByteArray m_batchPath;
    int m_batchValue = 0;
    std::mutex m_saveMutex;
    struct SaveCopy
    {
        std::unique_ptr<uint8_t[]> bytes;
        void* callerRecord = nullptr;
    };
    std::map<const void*, SaveCopy> m_saveCopies;
};
