/*
 * Keeps one connector for the JCSDK, whose devices are reached over numbered links. m_linkMap
 * holds each link's number + 1 under device ID * kKeyPerDevice + channel; channel 0 is the
 * device's own link from login, and other channels open links of their own. Frames come in through
 * onData and are routed by stream handle, which is the link handle plus kStreamHandleBase. Lost
 * links come in through onEvent, and search answers through onFound. m_linkMutex guards the map
 * and m_searchMutex the found devices, as the SDK's callbacks use them too.
 */
#include "core/connectors/JCConnect.h"

#include "core/base/BusMessages.h"
#include "core/base/EventSink.h"
#include "core/base/LibraryParts.h"
#include "core/base/MessageCodes.h"
#include "core/connectors/ConnectorText.h"
#include "core/stores/DeviceInfoManager.h"
#include "platform/jcsdk/JcSdk.h"

#include <atomic>

// Creates the connector on first use; existing gives null instead when there is none.
JCConnect* JCConnect::instance()
{
    return pelko::libraryParts().jcConnect.get([] { return new JCConnect; });
}

JCConnect* JCConnect::existing()
{
    pelko::LibraryParts* parts = pelko::existingLibraryParts();
    return parts ? parts->jcConnect.existing() : nullptr;
}

void JCConnect::destroy()
{
    pelko::endLibraryPart(&pelko::LibraryParts::jcConnect, [](JCConnect* connector) { delete connector; });
}

JCConnect::JCConnect()
{
    // The result decides whether login, logout and search do anything: while it is false they fail
    // at once without calling the SDK.
    m_sdkReady = JCSDK_Init(-1) != 0;
    JCSDK_RegisterCallback(&JCConnect::onFound, &JCConnect::onNotice, &JCConnect::onData,
                           &JCConnect::onEvent);
}

JCConnect::~JCConnect()
{
    JCSDK_Release();
}

// Gives the stored link number + 1, or 0 when the key has no link, so 0 can never be mistaken for
// SDK link 0.
int32_t JCConnect::linkHandle(int32_t key)
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    auto it = m_linkMap.find(key);
    return it == m_linkMap.end() ? 0 : it->second;
}

int32_t JCConnect::ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working)
{
    using pelko::connect::fieldText;
    if (!m_sdkReady)
        return 0;
    // Multiplying leaves the numbers up to the next device's key free for channels. Channels must
    // stay below kKeyPerDevice, or the keys of two devices would overlap.
    const int32_t key = int32_t(device.ID) * kKeyPerDevice;
    int32_t link;
    // Type 0 connects by address and type 2 by cloud ID; other types are refused with 0.
    switch (device.LoginType) {
    case 0:
        link = JCSDK_Connect(fieldText(device.Address).c_str(), "", device.Port, 1,
                             fieldText(device.UserName).c_str(), fieldText(device.Password).c_str(),
                             JCSDK_TARGET_ADDRESS, this);
        break;
    case 2:
        link = JCSDK_Connect(fieldText(device.CloudID).c_str(), "", device.Port, 1,
                             fieldText(device.UserName).c_str(), fieldText(device.Password).c_str(),
                             JCSDK_TARGET_CLOUD, this);
        break;
    default:
        return 0;
    }
    if (link == -1 || link < 0)
        return 0;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        // Link 0 is valid in the SDK and is stored as 1. A later login of the same device replaces
        // the earlier link under this key.
        m_linkMap[key] = link + 1;
    }
    if (working)
        working->LoginResult = 1;
    return link + 1;
}

bool JCConnect::DisconnectDevice(int32_t loginHandle)
{
    return m_sdkReady && JCSDK_Disconnect(loginHandle - 1) != 0;
}

int32_t JCConnect::ConnectChanel(int32_t loginHandle, int32_t channel, int32_t, PELKO_HWND,
                                 StreamDataCallback callback, void* user)
{
    using pelko::connect::fieldText;
    Pelko_DeviceInfo device;
    // The interface passes only the login handle, so address, user and password are looked up
    // again by it; an unknown handle gives 0.
    if (!CDeviceInfoManager::instance()->copyDeviceByLoginHandle(pelko::kVendorJcsdk, loginHandle, &device))
        return 0;
    const int32_t key = int32_t(device.ID) * kKeyPerDevice + channel;
    int32_t handle;
    if (channel == 0) {
        // Channel 0 shares the link made at login, so no second connection is opened for it.
        handle = linkHandle(int32_t(device.ID) * kKeyPerDevice);
        if (handle == 0)
            return 0;
    } else {
        const bool cloud = device.LoginType == 2;
        const int32_t link =
            JCSDK_Connect(fieldText(cloud ? device.CloudID : device.Address).c_str(), "", device.Port,
                          channel + 1, fieldText(device.UserName).c_str(), fieldText(device.Password).c_str(),
                          cloud ? JCSDK_TARGET_CLOUD : JCSDK_TARGET_ADDRESS, this);
        if (link < 0)
            return 0;
        handle = link + 1;
        // Taken only after JCSDK_Connect has returned, so the lock is not held during a slow
        // connect while DeviceLinkLost may need it.
        std::lock_guard<std::mutex> lock(m_linkMutex);
        m_linkMap[key] = handle;
    }
    // The base keeps stream handles apart from login handles, which would otherwise be equal for
    // channel 0. Link 4 gives login handle 5 and stream handle kStreamHandleBase + 5.
    const int32_t streamHandle = handle + kStreamHandleBase;
    addStreamCallback(streamHandle, callback, user);
    return streamHandle;
}

// This connector finds the stream by login handle and channel, passed in the second and third
// parameters; the stream handle itself is ignored.
bool JCConnect::DisconnectChanel(int32_t, int32_t loginHandle, int32_t channel)
{
    int32_t handle = 0;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        auto device = std::find_if(m_linkMap.begin(), m_linkMap.end(),
                                   [&](const auto& entry) { return entry.second == loginHandle; });
        if (device == m_linkMap.end())
            return false;
        // The integer division drops the channel part of the key and the multiplication restores
        // the device's base, to which the wanted channel is added.
        const int32_t key = device->first / kKeyPerDevice * kKeyPerDevice + channel;
        auto it = m_linkMap.find(key);
        if (it == m_linkMap.end())
            return false;
        handle = it->second;
    }
    // The link itself stays connected.
    removeStreamCallback(handle + kStreamHandleBase);
    return true;
}

// Key frames become 0, other video frames 1 and audio 2; a kind not listed keeps its own number.
int32_t JCConnect::dataTypeOfFrame(int32_t kind)
{
    switch (kind) {
    case JCSDK_FRAME_I:
        return 0;
    case JCSDK_FRAME_P:
    case JCSDK_FRAME_B:
        return 1;
    case JCSDK_FRAME_AUDIO:
        return 2;
    default:
        return kind;
    }
}

// The connector is the this given to JCSDK_Connect. The sum must match the stream handle built in
// ConnectChanel, or the frame finds no callback.
void JCConnect::onData(int32_t linkId, const JcFrame* frame, void* connector)
{
    if (!frame || !connector)
        return;
    static_cast<JCConnect*>(connector)->routeStreamData(
        linkId + 1 + kStreamHandleBase, dataTypeOfFrame(frame->kind), frame->data, frame->size);
}

void JCConnect::onNotice(int32_t, int32_t) {}

void JCConnect::onEvent(int32_t eventType, int32_t linkId)
{
    if (eventType != JCSDK_EVENT_DISCONNECTED && eventType != JCSDK_EVENT_LINK_BROKEN)
        return;
    // Uses existing rather than instance, so an event that comes after destroy does not create a
    // new connector.
    if (JCConnect* self = existing())
        self->DeviceLinkLost(linkId);
}

void JCConnect::DeviceLinkLost(int32_t linkId)
{
    const int32_t handle = linkId + 1;
    // Stays -1 when no entry holds the link, and then nothing is posted.
    int32_t key = -1;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        for (const auto& [k, value] : m_linkMap) {
            if (value == handle) {
                key = k;
                break;
            }
        }
    }
    removeStreamCallback(linkId + 1 + kStreamHandleBase);
    // A key that is not a multiple of kKeyPerDevice belongs to a single channel, whose loss ends
    // only that stream.
    if (key < 0 || key % kKeyPerDevice != 0)
        return;
    // The device's own link: the whole device is lost.
    ModuleMessage lost = pelko::bus::pack(pelko::bus::ConnectorDisconnect{key, handle});
    // Posted after the map's lock is released, so handling the message may use the connector
    // again. The key sent is the device ID times kKeyPerDevice, not the bare ID.
    pelko::postToBus(&lost);
}

int32_t JCConnect::QueryRecordFiles(RecordQuery, RecordListCallback, void*)
{
    // The lookup's answer is not used and nothing is reported.
    m_loader.resolve("JCSDK_GetRemoteRecFileList");
    // The callback is never called, so 0 is the only answer a caller gets.
    return 0;
}

// Called once per device found, and with null when the search has ended. The record is copied
// because SearchDevice reads it later, possibly on another thread.
void JCConnect::onFound(const JcFoundDevice* device)
{
    JCConnect* self = instance();
    if (!device) {
        self->m_searchSemaphore.release();
        return;
    }
    std::lock_guard<std::mutex> lock(self->m_searchMutex);
    self->m_found.push_back(*device);
}

bool JCConnect::SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count, int32_t timeoutMs)
{
    using namespace pelko::connect;
    if (!m_sdkReady) {
        if (count)
            *count = 0;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_searchMutex);
        // Drops the answers of an earlier search, so they are not reported again.
        m_found.clear();
    }
    // Taking the permit first makes tryAcquire below wait until onFound releases it at the end of
    // the search, or until the timeout; a negative timeout counts as 0. Devices found before a
    // timeout are still returned.
    m_searchSemaphore.acquire();
    const bool started = JCSDK_StartSearchDevice(0, timeoutMs) != 0;
    // The found-device callback gives the permit back when the search has ended.
    const bool ended = m_searchSemaphore.tryAcquire(1, std::max(0, timeoutMs));
    m_searchSemaphore.release();
    (void)ended;
    std::vector<JcFoundDevice> found;
    {
        std::lock_guard<std::mutex> lock(m_searchMutex);
        // Copied under the lock, so answers that arrive late cannot change the list while the
        // records are written.
        found = m_found;
    }
    // Only the records written are counted, so a caller never reads past them.
    const int32_t n = out ? std::min<int32_t>(int32_t(found.size()), std::max(0, capacity)) : 0;
    for (int32_t i = 0; i < n; ++i) {
        const JcFoundDevice& d = found[size_t(i)];
        Pelko_LanDeviceInfo* r = &out[i];
        std::memset(r, 0, sizeof *r);
        r->Vendor = 5;
        r->DeviceType = 0;
        // The MAC is a fixed text, so these devices cannot be told apart by it.
        copyField(r->MAC, sizeof r->MAC, std::string("00:00:00:00:00:00"));
        copyField(r->Name, sizeof r->Name, d.name, sizeof d.name);
        copyField(r->Address, sizeof r->Address, d.address, sizeof d.address);
        r->Port = d.port;
        copyField(r->Serial, sizeof r->Serial, d.serial, sizeof d.serial);
    }
    if (count)
        *count = n;
    // Tells whether the search started, not whether it found anything: true with a count of 0 is
    // possible.
    return started;
}
