/*
 * Turns configuration calls into messages posted with CAppThread::post, and turns the
 * configuration module's messages back into application events. A public call packs its arguments,
 * posts and returns at once; the outcome comes back through the pump sinks that the constructor
 * takes, into onNotification and onResponse. Records to be saved are copied into m_saveCopies,
 * keyed by the copy's address, and stay there until the response to their request releases them. A
 * second piece of state, guarded by m_batchMutex, holds the devices still waiting in a batch
 * upgrade; a batch step takes one from its front.
 */
#include "core/api/ConfigureHandle.h"
#include "core/api/ClientRuntime.h"

#include "core/api/AppThread.h"
#include "core/api/ClientContext.h"
#include "core/api/SessionRegistry.h"
#include "core/base/BusMessages.h"
#include "core/base/MessageCodes.h"

#include <cstring>

using namespace pelko;

namespace {

using NotifyFn = void (*)(const ModuleMessage&);
using ResponseFn = void (*)(const ModuleMessage&, const ModuleMessage&);

void notifySink(const ModuleMessage& message)
{
    CConfigureHandle::onNotification(message);
}

void responseSink(const ModuleMessage& request, const ModuleMessage& response)
{
    CConfigureHandle::onResponse(request, response);
}

void loggedInSink(const ModuleMessage& message)
{
    CConfigureHandle::instance()->postDeviceLoggedIn(
        pelko::bus::unpack<pelko::bus::DeviceLoggedIn>(message).deviceId);
}

void batchSink(const ModuleMessage&)
{
    CConfigureHandle::instance()->nextBatchDevice();
}

// Some events carry a plain number in a pointer argument; the receiver must read it back as an
// integer and not dereference it.
void* asPointer(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

} // namespace

CConfigureHandle* CConfigureHandle::instance()
{
    return ClientRuntime::get().configureHandle.get([] { return new CConfigureHandle; });
}

// Looks only for an existing runtime, so a late destroy does not build one just to tear it down.
void CConfigureHandle::destroy()
{
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->configureHandle.drop([](CConfigureHandle* handle) { delete handle; });
}

CConfigureHandle::CConfigureHandle()
{
    PumpSinks& sinks = pumpSinks();
    sinks.configureNotify.take(NotifyFn(&notifySink));
    sinks.configureResponse.take(ResponseFn(&responseSink));
    sinks.configureDeviceLoggedIn.take(NotifyFn(&loggedInSink));
    sinks.upgradeBatchStep.take(NotifyFn(&batchSink));
}

CConfigureHandle::~CConfigureHandle()
{
    PumpSinks& sinks = pumpSinks();
    sinks.configureNotify.release(NotifyFn(&notifySink));
    sinks.configureResponse.release(ResponseFn(&responseSink));
    sinks.configureDeviceLoggedIn.release(NotifyFn(&loggedInSink));
    sinks.upgradeBatchStep.release(NotifyFn(&batchSink));
}

int CConfigureHandle::getConfig(long deviceId, int channel, int code, void* buffer, int length, int flag)
{
    ModuleMessage m =
        pelko::bus::pack(pelko::bus::GetConfig{int(deviceId), channel, code, length, flag, buffer});
    CAppThread::post(&m);
    return 1;
}

int CConfigureHandle::setConfig(long deviceId, int channel, int code, void* buffer, int length)
{
    // The module reads the record when it gets to the request, by then the caller may be writing
    // its next save into the same buffer: the request carries a copy taken now, which the module's
    // answer to the request releases.
    ModuleMessage m = pelko::bus::pack(
        pelko::bus::SetConfig{int(deviceId), channel, code, length, 0, holdSaveCopy(buffer, length)});
    // Posted only after the copy is in m_saveCopies, so a quick answer from the module finds its
    // entry to release.
    CAppThread::post(&m);
    return 1;
}

void* CConfigureHandle::holdSaveCopy(const void* buffer, int length)
{
    if (!buffer || length <= 0)
        return const_cast<void*>(buffer);
    auto copy = std::make_unique<uint8_t[]>(size_t(length));
    std::memcpy(copy.get(), buffer, size_t(length));
    // Taken before the move below empties the unique_ptr; moving the ownership does not change the
    // address of the bytes, so it can serve as the key.
    void* address = copy.get();
    std::lock_guard<std::mutex> lock(m_saveMutex);
    m_saveCopies.emplace(address, SaveCopy{std::move(copy), const_cast<void*>(buffer)});
    return address;
}

void CConfigureHandle::releaseSaveCopy(const void* copy)
{
    // Declared before the lock so that it is destroyed after it: the bytes, which may run to
    // megabytes, are freed once the mutex is open again. The map entry is gone by then, so a new
    // copy that gets the same address can be entered.
    std::unique_ptr<uint8_t[]> released;
    std::lock_guard<std::mutex> lock(m_saveMutex);
    auto it = m_saveCopies.find(copy);
    if (it == m_saveCopies.end())
        return;
    released = std::move(it->second.bytes);
    m_saveCopies.erase(it);
}

// Lets a read event name the record the application passed in when the module reports the address
// of a held copy. This works only while the copy is held, so the event has to be raised before the
// response that releases it.
void* CConfigureHandle::callerRecordOf(void* buffer)
{
    std::lock_guard<std::mutex> lock(m_saveMutex);
    auto it = m_saveCopies.find(buffer);
    return it == m_saveCopies.end() ? buffer : it->second.callerRecord;
}

size_t CConfigureHandle::heldSaveCopies()
{
    std::lock_guard<std::mutex> lock(m_saveMutex);
    return m_saveCopies.size();
}

// The encode record must be readable for its full 3915212 bytes, since that much is copied
// whatever part is in use; null is passed on uncopied. videoFormat travels as the caller's own
// pointer and must outlive the request.
int CConfigureHandle::bitRate(long deviceId, void* encodeRecord, int channel, int stream, void* videoFormat,
                              bool frameChange)
{
    // Both requests share one layout. The module reads the encode record when it gets to the
    // request, by then the caller may be editing it for a save: the request carries a copy taken
    // now, released by the module's answer. The frame change's read event names the caller's record.
    ModuleMessage m = pelko::bus::pack(
        pelko::bus::EncodeBitRate{int(deviceId), channel, frameChange ? 51 : 50, stream,
                                  holdSaveCopy(encodeRecord, kEncodeRecordBytes), videoFormat});
    m.type = frameChange ? kRequestBitRateAfterFrameRate : kRequestEncodeBitRate;
    CAppThread::post(&m);
    return 1;
}

int CConfigureHandle::channelNames(long deviceId, void* names)
{
    ModuleMessage m = pelko::bus::pack(pelko::bus::ChannelNamesRequest{int(deviceId), names});
    CAppThread::post(&m);
    return 1;
}

void CConfigureHandle::postUpgrade(long deviceId, int value, int kind, const QByteArray& path)
{
    ModuleMessage m = pelko::bus::pack(
        pelko::bus::UpgradeRequest{int(deviceId), value, kind, std::string(path.constData())});
    CAppThread::post(&m);
}

// A null path is sent as an empty one. With 256 bytes of text, a path of 255 bytes still fits with
// its terminator and one of 256 is refused.
int CConfigureHandle::startUpgrade(long deviceId, const char* path, int value, int kind)
{
    // A path the request cannot carry whole would upgrade from a different file.
    if (path && std::strlen(path) >= sizeof(ModuleMessage::text))
        return -1;
    postUpgrade(deviceId, value, kind, QByteArray(path ? path : ""));
    return 1;
}

// Starts the first device here and leaves the rest to nextBatchDevice: ids 5, 7 and 9 post an
// upgrade for 5 and keep 7 and 9 queued. A new batch overwrites whatever was still queued from an
// earlier one.
int CConfigureHandle::startBatchUpgrade(const char* path, int value, const long* deviceIds, int count)
{
    if (!path || !deviceIds || count <= 0 || std::strlen(path) >= sizeof(ModuleMessage::text))
        return -1;
    long first;
    QByteArray firstPath;
    {
        std::lock_guard<std::mutex> lock(m_batchMutex);
        m_batch.assign(deviceIds, deviceIds + count);
        m_batchPath = QByteArray(path);
        m_batchValue = value;
        first = m_batch.front();
        m_batch.pop_front();
        firstPath = m_batchPath;
    }
    // Uses local copies after the mutex is released, so the batch lock is not held while posting.
    postUpgrade(first, value, 2, firstPath);
    return 1;
}

// With 7 and 9 queued, two calls post them in turn; the third finds the queue empty and reports
// the end of the batch with device id -1.
void CConfigureHandle::nextBatchDevice()
{
    long next;
    QByteArray path;
    int value;
    {
        std::lock_guard<std::mutex> lock(m_batchMutex);
        if (m_batch.empty()) {
            next = -1;
        } else {
            next = m_batch.front();
            m_batch.pop_front();
        }
        path = m_batchPath;
        value = m_batchValue;
    }
    if (next == -1) {
        // Static, so the pointers given to the event stay valid after this function returns.
        static char empty1[1] = {0};
        static char empty2[1] = {0};
        CSessionRegistry::instance()->notifyApp(kEventUpgradeProgress, -1, 2, 0, empty1, empty2, -1);
        return;
    }
    postUpgrade(next, value, 2, path);
}

void CConfigureHandle::queryDeviceLog(long deviceId, int reserved, int logType, int64_t begin, int64_t end,
                                      int queryKind)
{
    // The times travel as 32-bit seconds.
    ModuleMessage m = pelko::bus::pack(pelko::bus::DeviceLogRequest{int(deviceId), reserved, logType,
                                                                    queryKind, int32_t(begin), int32_t(end)});
    CAppThread::post(&m);
}

int CConfigureHandle::postFishEyeMode(long deviceId, int value, int mode)
{
    ModuleMessage m = pelko::bus::pack(pelko::bus::FishEyeMode{int(deviceId), value, mode});
    CAppThread::post(&m);
    return 1;
}

// What is posted is a DropConfigSession request for the device, not a notice of the login itself.
int CConfigureHandle::postDeviceLoggedIn(long deviceId)
{
    ModuleMessage m = pelko::bus::pack(pelko::bus::DropConfigSession{int(deviceId)});
    CAppThread::post(&m);
    return 1;
}

// The argument slots of notifyApp change their meaning with the event: the result of a read is the
// last number, while the result of a save travels in the first pointer slot. Unknown types are
// dropped.
void CConfigureHandle::onNotification(const ModuleMessage& n)
{
    CSessionRegistry* registry = CSessionRegistry::instance();
    switch (n.type) {
    case kNotifyConfigRead: {
        const auto read = pelko::bus::unpack<pelko::bus::ConfigRead>(n);
        registry->notifyApp(kEventConfigRead, read.deviceId, read.channel, read.code,
                            instance()->callerRecordOf(read.buffer), asPointer(read.lengthOrFlag),
                            read.result);
        break;
    }
    case kNotifyConfigSaved: {
        const auto saved = pelko::bus::unpack<pelko::bus::ConfigSaved>(n);
        registry->notifyApp(kEventConfigSaved, saved.deviceId, saved.channel, saved.code,
                            asPointer(saved.result), nullptr, 0);
        break;
    }
    case kNotifyEncodeValues: {
        const auto values = pelko::bus::unpack<pelko::bus::EncodeValues>(n);
        registry->notifyApp(kEventEncodeValues, values.deviceId, values.channel, 39, values.table, nullptr,
                            values.stream);
        break;
    }
    case kNotifyEncodeBitRate: {
        const auto values = pelko::bus::unpack<pelko::bus::EncodeBitRateValues>(n);
        registry->notifyApp(kEventEncodeBitRate, values.deviceId, values.channel, values.stream, values.table,
                            nullptr, values.result);
        break;
    }
    case kNotifyChannelNames: {
        const auto names = pelko::bus::unpack<pelko::bus::ChannelNames>(n);
        registry->notifyApp(kEventChannelNames, names.deviceId, 0, names.result, names.names, nullptr, 0);
        break;
    }
    case kNotifyFishEye: {
        const auto fishEye = pelko::bus::unpack<pelko::bus::FishEyeState>(n);
        registry->notifyApp(kEventFishEye, fishEye.deviceId, fishEye.state, fishEye.value, nullptr, nullptr,
                            fishEye.mode);
        break;
    }
    default:
        break;
    }
}

// The copy to release is found by the address in the request, since that is the key it was stored
// under.
void CConfigureHandle::onResponse(const ModuleMessage& request, const ModuleMessage& response)
{
    switch (response.type) {
    case kRequestSetConfig:
        // The module answers a save after it has written the record and raised its event.
        instance()->releaseSaveCopy(pelko::bus::unpack<pelko::bus::SetConfig>(request).buffer);
        break;
    case kRequestEncodeBitRate:
    case kRequestBitRateAfterFrameRate:
        // After the values and, for a frame change, the read event that names the caller's record.
        instance()->releaseSaveCopy(pelko::bus::unpack<pelko::bus::EncodeBitRate>(request).encode);
        break;
    case 278:
    case 279:
        // A late answer must not create a client context; without one it is dropped.
        if (CClientContext* context = CClientContext::existing())
            context->setDeviceDivision(int(response.lDeviceID),
                                       pelko::bus::unpack<pelko::bus::DivisionAnswer>(response).division !=
                                           0);
        break;
    default:
        break;
    }
    (void)request;
}
