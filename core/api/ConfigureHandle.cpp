#include "core/api/ConfigureHandle.h"
#include "core/api/ClientRuntime.h"

#include "core/api/AppThread.h"
#include "core/api/ClientContext.h"
#include "core/api/SessionRegistry.h"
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
    CConfigureHandle::instance()->postDeviceLoggedIn(long(message.lDeviceID));
}

void batchSink(const ModuleMessage&)
{
    CConfigureHandle::instance()->nextBatchDevice();
}

ModuleMessage request(int type, long deviceId)
{
    ModuleMessage m;
    m.type = type;
    m.kind = kMessageRequest;
    m.lDeviceID = deviceId;
    return m;
}

int asInt(intptr_t v)
{
    return int(v);
}

void* asPointer(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

} // namespace

CConfigureHandle* CConfigureHandle::instance()
{
    return ClientRuntime::get().configureHandle.get([] { return new CConfigureHandle; });
}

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
    ModuleMessage m = request(kRequestGetConfig, deviceId);
    m.param1 = channel;
    m.param2 = code;
    m.param3 = length;
    m.param4 = flag;
    m.param5 = reinterpret_cast<intptr_t>(buffer);
    CAppThread::post(&m);
    return 1;
}

int CConfigureHandle::setConfig(long deviceId, int channel, int code, void* buffer, int length)
{
    ModuleMessage m = request(kRequestSetConfig, deviceId);
    m.param1 = channel;
    m.param2 = code;
    m.param3 = length;
    // The module reads the record when it gets to the request, by then the caller may be writing
    // its next save into the same buffer: the request carries a copy taken now, which the module's
    // answer to the request releases.
    m.param5 = reinterpret_cast<intptr_t>(holdSaveCopy(buffer, length));
    CAppThread::post(&m);
    return 1;
}

void* CConfigureHandle::holdSaveCopy(const void* buffer, int length)
{
    if (!buffer || length <= 0)
        return const_cast<void*>(buffer);
    auto copy = std::make_unique<uint8_t[]>(size_t(length));
    std::memcpy(copy.get(), buffer, size_t(length));
    void* address = copy.get();
    std::lock_guard<std::mutex> lock(m_saveMutex);
    m_saveCopies.emplace(address, std::move(copy));
    return address;
}

void CConfigureHandle::releaseSaveCopy(const void* copy)
{
    std::unique_ptr<uint8_t[]> released;
    std::lock_guard<std::mutex> lock(m_saveMutex);
    auto it = m_saveCopies.find(copy);
    if (it == m_saveCopies.end())
        return;
    released = std::move(it->second);
    m_saveCopies.erase(it);
}

size_t CConfigureHandle::heldSaveCopies()
{
    std::lock_guard<std::mutex> lock(m_saveMutex);
    return m_saveCopies.size();
}

int CConfigureHandle::bitRate(long deviceId, void* encodeRecord, int channel, int stream, void* videoFormat,
                              bool frameChange)
{
    ModuleMessage m = request(frameChange ? kRequestBitRateAfterFrameRate : kRequestEncodeBitRate, deviceId);
    m.param1 = channel;
    m.param2 = frameChange ? 51 : 50;
    m.param3 = stream;
    m.param5 = reinterpret_cast<intptr_t>(encodeRecord);
    m.param6 = reinterpret_cast<intptr_t>(videoFormat);
    CAppThread::post(&m);
    return 1;
}

int CConfigureHandle::channelNames(long deviceId, void* names)
{
    ModuleMessage m = request(kRequestChannelNames, deviceId);
    m.param5 = reinterpret_cast<intptr_t>(names);
    CAppThread::post(&m);
    return 1;
}

void CConfigureHandle::postUpgrade(long deviceId, int value, int kind, const QByteArray& path)
{
    ModuleMessage m = request(kRequestUpgrade, deviceId);
    m.param1 = value;
    m.param2 = kind;
    ModuleMessage::setText(m.text, path.constData());
    CAppThread::post(&m);
}

int CConfigureHandle::startUpgrade(long deviceId, const char* path, int value, int kind)
{
    // A path the request cannot carry whole would upgrade from a different file.
    if (path && std::strlen(path) >= sizeof(ModuleMessage::text))
        return -1;
    postUpgrade(deviceId, value, kind, QByteArray(path ? path : ""));
    return 1;
}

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
    postUpgrade(first, value, 2, firstPath);
    return 1;
}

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
    ModuleMessage m = request(kRequestDeviceLog, deviceId);
    m.param1 = reserved;
    m.param2 = logType;
    m.param3 = queryKind;
    m.param8 = intptr_t(int32_t(begin));
    m.param9 = intptr_t(int32_t(end));
    CAppThread::post(&m);
}

int CConfigureHandle::postFishEyeMode(long deviceId, int value, int mode)
{
    ModuleMessage m = request(kRequestFishEye, deviceId);
    m.param1 = value;
    m.param2 = mode;
    CAppThread::post(&m);
    return 1;
}

int CConfigureHandle::postDeviceLoggedIn(long deviceId)
{
    ModuleMessage m = request(kRequestDropConfigSession, deviceId);
    CAppThread::post(&m);
    return 1;
}

void CConfigureHandle::onNotification(const ModuleMessage& n)
{
    CSessionRegistry* registry = CSessionRegistry::instance();
    const int device = asInt(n.lDeviceID);
    switch (n.type) {
    case kNotifyConfigRead:
        registry->notifyApp(kEventConfigRead, device, asInt(n.param1), asInt(n.param2), asPointer(n.param5),
                            asPointer(n.param3), asInt(n.param4));
        break;
    case kNotifyConfigSaved:
        registry->notifyApp(kEventConfigSaved, device, asInt(n.param1), asInt(n.param2), asPointer(n.param3),
                            nullptr, 0);
        break;
    case kNotifyEncodeValues:
        registry->notifyApp(kEventEncodeValues, device, asInt(n.param1), 39, asPointer(n.param5), nullptr,
                            asInt(n.param3));
        break;
    case kNotifyEncodeBitRate:
        registry->notifyApp(kEventEncodeBitRate, device, asInt(n.param1), asInt(n.param2),
                            asPointer(n.param5), nullptr, asInt(n.param3));
        break;
    case kNotifyChannelNames:
        registry->notifyApp(kEventChannelNames, device, 0, asInt(n.param1), asPointer(n.param5), nullptr, 0);
        break;
    case kNotifyFishEye:
        registry->notifyApp(kEventFishEye, device, asInt(n.param3), asInt(n.param1), nullptr, nullptr,
                            asInt(n.param2));
        break;
    default:
        break;
    }
}

void CConfigureHandle::onResponse(const ModuleMessage& request, const ModuleMessage& response)
{
    switch (response.type) {
    case kRequestSetConfig:
        // The module answers a save after it has written the record and raised its event.
        instance()->releaseSaveCopy(asPointer(request.param5));
        break;
    case 278:
    case 279:
        if (CClientContext* context = CClientContext::existing())
            context->setDeviceDivision(int(response.lDeviceID), response.param2 != 0);
        break;
    default:
        break;
    }
    (void)request;
}
