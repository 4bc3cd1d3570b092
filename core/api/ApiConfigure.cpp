// Device configuration, LAN search, IP change, device log and upgrade exports. The configuration
// exports post their requests and return at once (events of kind 4 answer); the LAN search, the
// IP change and the direct configuration calls run on the caller's thread.
#include "PelkoClient.h"
#include "core/api/ClientContext.h"
#include "core/api/ConfigureHandle.h"
#include "core/api/LibraryState.h"
#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/LanSearchRecords.h"
#include "core/connectors/SocketInterFace.h"
#include "platform/sendra/Sendra.h"
#include "platform/sendra/SendraWire.h"

#include <QNetworkInterface>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kDigitalChannelCode = 61;
constexpr int kWifiSearchCode = 20;

// Reads a fixed-size field up to its zero byte, or to its full size when the text fills it with no
// zero at the end.
QByteArray text(const char* field, size_t size)
{
    return QByteArray(field, int(strnlen(field, size)));
}

// Records of one search, de-duplicated by MAC (or serial when the MAC is not a full one) and
// ordered by address.
std::vector<Pelko_LanDeviceInfo> mergeSearchResults(const Pelko_LanDeviceInfo* records, int count)
{
    // MAC and serial keys share this one map, so each key yields a single record however many
    // answers carried it.
    std::map<QByteArray, Pelko_LanDeviceInfo> byKey;
    for (int i = 0; i < count; ++i) {
        const Pelko_LanDeviceInfo& r = records[i];
        const QByteArray mac = text(r.MAC, sizeof r.MAC);
        // A full MAC text has 17 characters: six pairs of hex digits and five separators. Any
        // other length falls back to the serial.
        if (mac.size() == 17) {
            auto it = byKey.find(mac);
            // An own-protocol answer wins over a Dahua answer for the same device.
            if (it != byKey.end() && it->second.Vendor == 0 && r.Vendor == 3)
                continue;
            // Otherwise the later answer replaces the earlier one, so a Vendor 0 record also wins
            // when it arrives after a Vendor 3 record.
            byKey[mac] = r;
            continue;
        }
        const QByteArray serial = text(r.Serial, sizeof r.Serial);
        // A record with neither a full MAC nor a serial is left out. Pelko_Client_SearchDevice
        // relies on this to remove ONVIF duplicates by clearing both fields.
        if (!serial.isEmpty())
            byKey[serial] = r;
    }
    std::vector<Pelko_LanDeviceInfo> merged;
    merged.reserve(byKey.size());
    for (const auto& entry : byKey)
        merged.push_back(entry.second);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Pelko_LanDeviceInfo& a, const Pelko_LanDeviceInfo& b) {
                         return text(a.Address, sizeof a.Address) < text(b.Address, sizeof b.Address);
                     });
    return merged;
}

// Runs one vendor's search into the slots at out and returns how many were filled. No connector,
// no room and a failed search all count as 0, so the caller can add the result to its total.
int searchVendor(int vendor, Pelko_LanDeviceInfo* out, int capacity, int timeoutMs)
{
    ISocketInterFace* connector = getConnector(0, vendor);
    if (!connector || capacity <= 0)
        return 0;
    int32_t found = capacity;
    if (!connector->SearchDevice(out, capacity, &found, timeoutMs))
        return 0;
    // Keeps the connector's count within the slots it was given, as callers use it to index the
    // work array.
    return std::clamp(found, 0, capacity);
}

// Returns the address of the first interface that is up, in Qt's order, cut to the 31 characters
// the IP request copies; empty when no interface is up.
QByteArray hostMac()
{
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (nic.flags().testFlag(QNetworkInterface::IsUp))
            return nic.hardwareAddress().toLocal8Bit().left(31);
    }
    return {};
}

} // namespace

// On entry *inOutCount is the number of records out can hold; on return it is the number written.
// The return value is 0 even when nothing was found, so callers must read the count. With ipv6 0
// the time and the slots are shared among four searches: from 6000 ms and 60 slots, the own
// protocol gets 3000 ms and 30, and vendors 1, 3 and 5 get 1000 ms and 10 each.
PELKO_CLIENT_API int Pelko_Client_SearchDevice(Pelko_LanDeviceInfo* out, int* inOutCount, int includeAdded,
                                               int timeoutMs, int ipv6)
{
    PELKO_REQUIRE_STARTED();
    if (!out || !inOutCount)
        return 0;
    // A negative count is treated as 0, which skips every search and ends with a count of 0.
    const int capacity = std::max(0, *inOutCount);
    std::vector<Pelko_LanDeviceInfo> work(static_cast<size_t>(capacity));
    for (Pelko_LanDeviceInfo& r : work)
        initLanDeviceInfo(&r);

    int n = 0;
    if (ISocketInterFace* own = getConnector(0, 0); own && capacity > 0) {
        // Only ipv6 1 gives this search all the slots; any nonzero value gives it the whole
        // timeout, since the searches below are then skipped.
        int32_t found = ipv6 == 1 ? capacity : capacity / 2;
        const int32_t ownCapacity = found;
        if (own->SearchDevice_V2(work.data(), ownCapacity, &found, ipv6 != 0 ? timeoutMs : timeoutMs / 2,
                                 ipv6)) {
            n = std::clamp(found, 0, ownCapacity);
            qCDebug(lcPelkoApi) << "SearchDevice_V2 succeed, device count = " << n;
        }
    }
    if (ipv6 == 0) {
        // Kept apart because n grows below: ONVIF answers are compared with the own-protocol
        // records only, which fill the slots before ownCount.
        const int ownCount = n;
        // Each further search writes right after the records so far and gets at most a sixth of
        // the capacity, or what is left if that is less.
        const int onvif =
            searchVendor(1, work.data() + n, std::min(capacity / 6, capacity - n), timeoutMs / 6);
        qCDebug(lcPelkoApi) << "Onvif Device count = " << onvif;
        // An ONVIF answer from the address of an own-protocol device is that device again.
        for (int i = n; i < n + onvif; ++i) {
            for (int j = 0; j < ownCount; ++j) {
                if (std::memcmp(work[size_t(i)].Address, work[size_t(j)].Address, sizeof work[0].Address) ==
                    0) {
                    qCDebug(lcPelkoApi)
                        << "Exist device:" << text(work[size_t(j)].Address, 16) << "i = " << i;
                    // Without a serial and a MAC the record has no key, so mergeSearchResults()
                    // drops it. Clearing it in place leaves the later records where they are.
                    std::memset(work[size_t(i)].Serial, 0, sizeof work[0].Serial);
                    std::memset(work[size_t(i)].MAC, 0, sizeof work[0].MAC);
                    break;
                }
            }
        }
        n += onvif;
        // These answers are not compared by address; duplicates among them are found only through
        // the MAC or serial key in mergeSearchResults().
        n += searchVendor(3, work.data() + n, std::min(capacity / 6, capacity - n), timeoutMs / 6);
        n += searchVendor(5, work.data() + n, std::min(capacity / 6, capacity - n), timeoutMs / 6);
    }

    CClientContext* context = CClientContext::instance();
    int copied = 0;
    for (const Pelko_LanDeviceInfo& r : mergeSearchResults(work.data(), n)) {
        const QByteArray key = pelko::lanSearchKey(r);
        // Every merged record is stored, even one that is filtered out below or no longer fits in
        // out, so that Pelko_Client_ModifyIPWithoutLogin can look it up by its key.
        context->storeLanDevice(key, r);
        Pelko_DeviceInfo managed;
        // With includeAdded 0, a device the context already knows under this key is not returned.
        // Any other value skips the lookup.
        if (includeAdded != 0 || !context->getDeviceByKey(key, &managed)) {
            if (copied < capacity)
                out[copied++] = r;
        }
    }
    *inOutCount = copied;
    return 0;
}

// Changes the address of a device found by an earlier search, whose stored record supplies the
// rest of the request. Returns -1 for a null or overlong address text, 0 for a null key or when
// there is no connector, the lookup's own result when that is not positive, and otherwise the
// connector's result.
PELKO_CLIENT_API int Pelko_Client_ModifyIPWithoutLogin(const char* key, const char* address, int port,
                                                       const char* mask, const char* gateway,
                                                       const char* user, const char* password)
{
    PELKO_REQUIRE_STARTED();
    // Address texts are 16-byte fields: a text that leaves no room for its end is refused
    // rather than sent cut.
    for (const char* field : {address, mask, gateway}) {
        if (!field || std::strlen(field) >= 16)
            return -1;
    }
    if (!key)
        return 0;
    CClientContext* context = CClientContext::instance();
    Pelko_LanDeviceInfo found;
    const int lookup = context->findLanDevice(QByteArray(key), &found);
    if (lookup <= 0)
        return lookup;

    ModifyIpRequest request;
    // The copies of user name, password and host MAC below write no ending zero; the zeroed
    // request pads whatever they leave unused.
    std::memset(&request, 0, sizeof request);
    request.device = found;
    // Checked above: each text and its end fit the 16-byte field.
    std::memcpy(request.device.Address, address, std::strlen(address) + 1);
    std::memcpy(request.device.Mask, mask, std::strlen(mask) + 1);
    std::memcpy(request.device.Gateway, gateway, std::strlen(gateway) + 1);
    Pelko_LanDeviceInfo updated = request.device; // the stored record keeps its old port
    request.device.Port = port;
    // At most 64 bytes each, as the device's record holds them.
    if (user)
        std::memcpy(request.userName, user, strnlen(user, sizeof request.userName));
    if (password)
        std::memcpy(request.password, password, strnlen(password, sizeof request.password));
    const QByteArray mac = hostMac();
    std::memcpy(request.hostMac, mac.constData(), size_t(std::min<int>(mac.size(), 31)));
    request.flag = 1;

    ISocketInterFace* connector = getConnector(0, 0);
    const int result = connector ? connector->ModifyIPWithoutLogin(&request) : 0;
    std::memset(request.password, 0, sizeof request.password);
    // The stored record changes only when the connector reports success, so after a failure the
    // next call with this key still starts from the old address.
    if (result > 0)
        context->storeLanDevice(QByteArray(key), updated);
    return result;
}

PELKO_CLIENT_API int Pelko_Client_GetDeviceConfig(long deviceId, int channel, int nConfigType, void* buffer,
                                                  int length, int flag)
{
    PELKO_REQUIRE_STARTED();
    return CConfigureHandle::instance()->getConfig(deviceId, channel, nConfigType, buffer, length, flag);
}

PELKO_CLIENT_API int Pelko_Client_SetDeviceConfig(long deviceId, int channel, int nConfigType, void* buffer,
                                                  int length)
{
    PELKO_REQUIRE_STARTED();
    return CConfigureHandle::instance()->setConfig(deviceId, channel, nConfigType, buffer, length);
}

// Serves configuration type 61 only and returns -1 for any other type or a null record. The
// unnamed parameters are not read, so the record's size is not checked here: it must have room for
// what Sendra_GetDigChannelInfo writes.
PELKO_CLIENT_API int Pelko_Client_GetDeviceConfig_V2(long deviceId, int, int nConfigType, void* record, int,
                                                     int)
{
    PELKO_REQUIRE_STARTED();
    if (nConfigType != kDigitalChannelCode || !record)
        return -1;
    std::vector<uint8_t> general(SENDRA_SIZE_GENERAL, 0);
    Sendra_GetGeneralConfigInfo(general.data(), int32_t(deviceId));
    return Sendra_GetDigChannelInfo(record, int32_t(deviceId));
}

PELKO_CLIENT_API int Pelko_Client_SetDeviceConfig_V2(long deviceId, int, int nConfigType, void* record, int)
{
    PELKO_REQUIRE_STARTED();
    if (nConfigType != kDigitalChannelCode || !record)
        return -1;
    return Sendra_SaveDigChannelInfo(record, int32_t(deviceId));
}

// Addresses the device by its position in the context's list, not by its ID. The checks run in a
// fixed order: -1 for a null buffer, -2 for no device at that position, 0 for no connector for its
// vendor, -3 for no login. A device with neither connector nor login therefore gives 0, not -3.
PELKO_CLIENT_API int Pelko_Client_DevGetConfig(int devicePosition, int command, void* buffer, int size)
{
    PELKO_REQUIRE_STARTED();
    if (!buffer)
        return -1;
    Pelko_DeviceInfo device;
    if (!CClientContext::instance()->getDeviceAt(devicePosition, &device))
        return -2;
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return 0;
    if (device.LoginHandle <= 0)
        return -3;
    int32_t got = 0;
    return connector->GetDevConfig(device.LoginHandle, 0, command, 0, buffer, size, &got, 0);
}

PELKO_CLIENT_API int Pelko_Client_DevSetConfig(int devicePosition, int command, void* buffer, int size)
{
    PELKO_REQUIRE_STARTED();
    Pelko_DeviceInfo device;
    if (!CClientContext::instance()->getDeviceAt(devicePosition, &device))
        return -2;
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return 0;
    // The connector works on a login handle, so a device that is not logged in is refused here,
    // before any request is made.
    if (device.LoginHandle <= 0)
        return -3;
    return connector->SetDevConfig(device.LoginHandle, 0, command, 0, buffer, size, 0);
}

PELKO_CLIENT_API int Pelko_Client_GetDeviceEncodeConfigBitRateValue(long deviceId, int, void* encodeRecord,
                                                                    int channel, int stream,
                                                                    void* videoFormat)
{
    PELKO_REQUIRE_STARTED();
    return CConfigureHandle::instance()->bitRate(deviceId, encodeRecord, channel, stream, videoFormat, false);
}

// Differs from Pelko_Client_GetDeviceEncodeConfigBitRateValue in the last argument given to
// bitRate(), and in its own parameter order: here videoFormat comes before stream.
PELKO_CLIENT_API int
Pelko_Client_GetDeviceEncodeConfigBitRateValueByFrameChanged(long deviceId, int, void* encodeRecord,
                                                             int channel, void* videoFormat, int stream, int)
{
    PELKO_REQUIRE_STARTED();
    return CConfigureHandle::instance()->bitRate(deviceId, encodeRecord, channel, stream, videoFormat, true);
}

// A Wi-Fi search is a configuration read with its own code. The caller gives no length, so the
// buffer must hold PELKO_WIFI_SEARCH_SIZE bytes.
PELKO_CLIENT_API int Pelko_Client_SearchWifiDevices(long deviceId, int channel, void* buffer)
{
    PELKO_REQUIRE_STARTED();
    return CConfigureHandle::instance()->getConfig(deviceId, channel, kWifiSearchCode, buffer,
                                                   PELKO_WIFI_SEARCH_SIZE, 0);
}

PELKO_CLIENT_API int Pelko_Client_GetChannelName(long deviceId, void* names)
{
    PELKO_REQUIRE_STARTED();
    return CConfigureHandle::instance()->channelNames(deviceId, names);
}

PELKO_CLIENT_API int Pelko_Client_StartDeviceUpgrade(long deviceId, const char* path, int value, int kind)
{
    PELKO_REQUIRE_STARTED();
    return CConfigureHandle::instance()->startUpgrade(deviceId, path, value, kind);
}

PELKO_CLIENT_API int Pelko_Client_StartDeviceBatchUpgrade(const char* path, int value, long* deviceIds,
                                                          int count)
{
    PELKO_REQUIRE_STARTED();
    return CConfigureHandle::instance()->startBatchUpgrade(path, value, deviceIds, count);
}

PELKO_CLIENT_API int Pelko_Client_GetAlarmArmConfig(long, int, int, void*)
{
    return 0;
}

PELKO_CLIENT_API int Pelko_Client_SetAlarmArmConfig(long, int, int, void*)
{
    return 0;
}

// Finds the device by name, converted to the local 8-bit encoding, and passes its ID to the query.
// An unknown name starts no query and also returns 0, so the result does not tell the two cases
// apart.
PELKO_CLIENT_API int Pelko_Client_QueryDeviceLogInfo(QString deviceName, int reserved, int logType,
                                                     int64_t beginTime, int64_t endTime, int queryKind)
{
    PELKO_REQUIRE_STARTED();
    Pelko_DeviceInfo device;
    if (CClientContext::instance()->getDeviceByName(deviceName.toLocal8Bit(), &device))
        CConfigureHandle::instance()->queryDeviceLog(device.ID, reserved, logType, beginTime, endTime,
                                                     queryKind);
    return 0;
}
