#include "core/connectors/SocketInterFace.h"

#include "core/connectors/QuorConnect.h"

#include <cstdio>

ISocketInterFace::ISocketInterFace() = default;

ISocketInterFace::~ISocketInterFace() = default;

int32_t ISocketInterFace::DownLoadByTime(int32_t, int32_t, int64_t, int64_t, char*, const char*, PositionCallback,
                                         int32_t, void*)
{
    return -1;
}

int32_t ISocketInterFace::FastPlayBack(int32_t, int32_t, int32_t)
{
    return false;
}

int32_t ISocketInterFace::SlowPlayBack(int32_t, int32_t, int32_t)
{
    return false;
}

bool ISocketInterFace::SearchDevice_V2(Pelko_LanDeviceInfo*, int32_t, int32_t*, int32_t, int32_t)
{
    return false;
}

int ISocketInterFace::addStreamCallback(int32_t streamHandle, StreamDataCallback callback, void* user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams[streamHandle] = StreamEntry(callback, user);
    return 0;
}

int ISocketInterFace::removeStreamCallback(int32_t streamHandle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streams.erase(streamHandle) ? 0 : -1;
}

int ISocketInterFace::findStreamCallback(int32_t streamHandle, StreamEntry* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_streams.find(streamHandle);
    if (it == m_streams.end())
        return -1;
    *out = it->second;
    return 0;
}

void ISocketInterFace::routeStreamData(int32_t streamHandle, int32_t dataType, uint8_t* data, int32_t size)
{
    StreamEntry entry;
    // The caller's callback runs after the table's lock is released.
    if (findStreamCallback(streamHandle, &entry) != 0 || !entry.first || !entry.second)
        return;
    entry.first(streamHandle, dataType, data, size, entry.second);
}

// ---- Factory ----

namespace {

std::mutex g_factoryMutex;
ISocketInterFace* g_instances[4] = {nullptr, nullptr, nullptr, nullptr};
ConnectorMaker g_makers[4] = {nullptr, nullptr, nullptr, nullptr};

ISocketInterFace* makeConnector(int vendor)
{
    if (vendor == 0)
        return new CQuorConnect;
    return g_makers[vendor] ? g_makers[vendor]() : nullptr;
}

} // namespace

void registerConnectorMaker(int vendor, ConnectorMaker maker)
{
    if (vendor < 1 || vendor > 3)
        return;
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_makers[vendor] = maker;
}

ISocketInterFace* getConnector(int ignored, int vendor)
{
    (void)ignored;
    if (vendor < 0 || vendor > 3)
        return nullptr;
    // Module threads may ask for a connector for the first time at once; one of them makes it.
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (!g_instances[vendor])
        g_instances[vendor] = makeConnector(vendor);
    return g_instances[vendor];
}

void releaseConnector(int ignored, int vendor)
{
    (void)ignored;
    if (vendor != 0 && vendor != 1 && vendor != 3)
        return;
    ISocketInterFace* connector;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        connector = g_instances[vendor];
        g_instances[vendor] = nullptr;
    }
    delete connector;
}

// ---- SDK error translation ----

namespace {

int mapBrenix(int code)
{
    if (code >= 0)
        return 1;
    switch (code) {
    case -10000: return -25;
    case -10001: return -11;
    case -10002: return -1;
    case -10005: return -4;
    case -10007: return -2;
    case -11000:
    case -11001: return -25;
    case -11200:
    case -11202: return -10;
    case -11201: return -21;
    case -11300: return -15;
    case -11301:
    case -11314:
    case -11315: return -7;
    case -11302: return -8;
    case -11303: return -27;
    case -11304: return -28;
    case -11307: return -3;
    case -11400:
    case -11401: return -100;
    case -11404: return -40;
    case -11405: return -41;
    case -11613: return -4;
    case -11700: return -42;
    default: break;
    }
    std::printf("sdk untreased error = %d\n", code);
    std::fflush(stdout);
    return 0;
}

int mapHikvision(int code)
{
    switch (code) {
    case 1: return -7;
    case 2: return -15;
    case 3: return -11;
    case 7: return -5;
    case 14: return -4;
    case 17: return -1;
    case 47: return -8;
    default: return 0;
    }
}

int mapDahua(int code)
{
    if (code == 0)
        return 1;
    const uint32_t raw = uint32_t(code);
    if (!(raw & 0x80000000u))
        return 0;
    switch (raw & 0x7fffffffu) {
    case 1: return 1;
    case 3:
    case 79: return -25;
    case 4:
    case 7: return -1;
    case 5: return -10;
    case 8:
    case 29: return -11;
    case 25:
    case 148:
    case 379: return -15;
    case 100:
    case 150:
    case 151: return -7;
    case 101:
    case 147: return -8;
    case 104: return -27;
    case 105: return -28;
    case 107:
    case 108: return -3;
    default: return 0;
    }
}

} // namespace

int mapSdkError(int code, int kind)
{
    switch (kind) {
    case 0: return mapBrenix(code);
    case 2: return mapHikvision(code);
    case 3: return mapDahua(code);
    default: return 0;
    }
}
