// JCSDK over the simulated world: devices of vendor 5. Each link is a login of its own with one
// stream of its channel; a lost login is reported as a link event on the world's event thread.
#include "JcSdk.h"

#include "platform/devsim/loader/WorldLoader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Turns the JCSDK calls into logins, streams and LAN searches of one shared simulated world. A
// single Sdk object holds the ready flag, the registered callbacks and the link table, all guarded
// by one mutex. Entry points and event handlers copy what they need under that mutex and release
// it before they call the world or a callback. JCSDK_Init has to come first: connecting and
// searching fail until it has set the ready flag.
constexpr int kVendor = 5;

devsim::StandInWorld& world()
{
    return devsim::standInWorld();
}

void copyText(char* field, size_t size, const std::string& text)
{
    // One byte is kept for the terminator, so size must be at least 1; at 0 the subtraction would
    // wrap around. A 20-character serial in a 16-byte field keeps 15 characters, with the zero in
    // field[15].
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

struct Link
{
    int session = 0;
    // Stays 0 until JCSDK_Connect has opened the stream.
    int stream = 0;
    void* user = nullptr;
};

class Sdk : public devsim::SessionListener
{
public:
    static Sdk& instance()
    {
        // Never destroyed: the world's threads may still call in while the process ends.
        static Sdk* sdk = new Sdk;
        return *sdk;
    }

    std::mutex mutex;
    bool ready = false;
    JcFoundCallback found = nullptr;
    JcNoticeCallback notice = nullptr;
    JcDataCallback data = nullptr;
    JcEventCallback event = nullptr;
    std::map<int32_t, Link> links;

    // Collects the ids under the lock but calls back without it, because the callback may call
    // JCSDK_Disconnect, which takes the same non-recursive mutex. The link stays in the table, so
    // its id is not reused until it is disconnected or the library released.
    void onLinkLost(int session, int) override
    {
        JcEventCallback callback;
        std::vector<int32_t> lost;
        {
            std::lock_guard<std::mutex> lock(mutex);
            callback = event;
            for (const auto& [id, link] : links)
                if (link.session == session)
                    lost.push_back(id);
        }
        if (!callback)
            return;
        for (int32_t id : lost)
            callback(JCSDK_EVENT_DISCONNECTED, id);
    }
    void onAlarm(int, const devsim::Alarm&) override {}
};

} // namespace

JCSDK_API int32_t JCSDK_Init(int32_t)
{
    Sdk& sdk = Sdk::instance();
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        // Initialising is not counted: a repeated call adds no second listener, and one
        // JCSDK_Release ends it.
        if (sdk.ready)
            return 1;
        sdk.ready = true;
    }
    world().addListener(&sdk);
    return 1;
}

JCSDK_API void JCSDK_Release(void)
{
    Sdk& sdk = Sdk::instance();
    std::map<int32_t, Link> links;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (!sdk.ready)
            return;
        sdk.ready = false;
        // Emptying the table under the lock leaves each link to be closed here alone. The closing
        // happens outside it, since a frame on its way needs this mutex to fetch its callback.
        links.swap(sdk.links);
    }
    world().removeListener(&sdk);
    for (const auto& [id, link] : links) {
        world().closeStream(link.stream);
        world().logout(link.session);
    }
}

JCSDK_API void JCSDK_RegisterCallback(JcFoundCallback found, JcNoticeCallback notice, JcDataCallback data,
                                      JcEventCallback event)
{
    Sdk& sdk = Sdk::instance();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    // Replaces all four at once; a null found, data or event callback turns that delivery off. The
    // registration survives JCSDK_Release.
    sdk.found = found;
    sdk.notice = notice;
    sdk.data = data;
    sdk.event = event;
}

JCSDK_API int32_t JCSDK_Connect(const char* target, const char*, int32_t port, int32_t channel,
                                const char* user, const char* password, int32_t targetKind, void* linkUser)
{
    Sdk& sdk = Sdk::instance();
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (!sdk.ready)
            return -1;
    }
    if (!target || !user || !password || channel < 1 ||
        (targetKind != JCSDK_TARGET_ADDRESS && targetKind != JCSDK_TARGET_CLOUD))
        return -1;
    devsim::LoginTarget to;
    to.text = target;
    if (targetKind == JCSDK_TARGET_CLOUD) {
        to.kind = devsim::LoginTarget::CloudSerial;
    } else {
        to.port = port;
    }
    int session = 0;
    if (!world().login(to, kVendor, user, password, 5000, &sdk, &session).ok())
        return -1;
    int32_t id;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        id = 0;
        // Takes the lowest free id: with 0, 1 and 3 in use, the new link gets 2. Ids of closed
        // links are therefore reused.
        while (sdk.links.count(id))
            ++id;
        sdk.links[id] = Link{session, 0, linkUser};
    }
    // The link streams its channel's main stream from the start.
    int stream = 0;
    // Channels count from 1 in this interface and from 0 in the world, so channel 1 opens 0.
    const devsim::Outcome o = world().openStream(
        session, channel - 1, 0,
        [id, linkUser](const devsim::Frame& frame) {
            JcDataCallback callback;
            {
                Sdk& s = Sdk::instance();
                std::lock_guard<std::mutex> lock(s.mutex);
                // Read anew for each frame, so a changed registration also reaches links that are
                // already open.
                callback = s.data;
            }
            if (!callback)
                return;
            // The record lives on this stack frame and points at the world's data without copying
            // it, so a callback that keeps a frame must copy it.
            const JcFrame f{frame.key ? JCSDK_FRAME_I : JCSDK_FRAME_P, const_cast<uint8_t*>(frame.data),
                            int32_t(frame.size)};
            callback(id, &f, linkUser);
        },
        &stream);
    // Without a stream the link is undone: its id becomes free again and the login is ended.
    if (!o.ok()) {
        {
            std::lock_guard<std::mutex> lock(sdk.mutex);
            sdk.links.erase(id);
        }
        world().logout(session);
        return -1;
    }
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.links[id].stream = stream;
    return id;
}

JCSDK_API int32_t JCSDK_Disconnect(int32_t linkId)
{
    Sdk& sdk = Sdk::instance();
    Link link;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        auto it = sdk.links.find(linkId);
        if (it == sdk.links.end())
            return 0;
        link = it->second;
        // Removing the entry under the lock lets only one caller close the link; a second call
        // with the same id returns 0.
        sdk.links.erase(it);
    }
    world().closeStream(link.stream);
    world().logout(link.session);
    return 1;
}

JCSDK_API int32_t JCSDK_StartSearchDevice(int32_t, int32_t waitMs)
{
    Sdk& sdk = Sdk::instance();
    JcFoundCallback callback;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (!sdk.ready)
            return 0;
        callback = sdk.found;
    }
    // The answers come on a listening thread of the library; the call returns when it is done.
    std::thread([callback, waitMs] {
        // The caller is blocked in join while this runs, so a found callback must not wait for
        // anything the calling thread holds.
        std::vector<devsim::Device> found;
        world().lanSearch(kVendor, waitMs, &found);
        if (!callback)
            return;
        for (const devsim::Device& dev : found) {
            JcFoundDevice r{};
            copyText(r.serial, sizeof r.serial, dev.cloudSerial);
            copyText(r.address, sizeof r.address, dev.address);
            r.port = dev.port;
            copyText(r.name, sizeof r.name, dev.name);
            callback(&r);
        }
        // Sent after an empty search too, so a receiver can rely on it as the end mark.
        callback(nullptr);
    }).join();
    return 1;
}

JCSDK_API int32_t JCSDK_GetRemoteRecFileList(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
