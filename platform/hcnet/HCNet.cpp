// HCNet over the simulated world: logins and real-time plays of vendor-2 devices, numbered from 0
// as the library's own handles, whatever numbers the world gives its sessions and streams.
#include "HCNetSDK.h"

#include "platform/devsim/loader/WorldLoader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Passed with each login, so the world is asked for devices of this vendor.
constexpr int kVendor = 2;

// Kept per thread, so a failure on one thread is never read as the outcome of a call made on
// another.
thread_local uint32_t t_lastError = 0;

// Records the code and hands back the caller's own failure value, because the entry points differ:
// -1 where an id or handle is returned, 0 where a yes or no is. That lets a failure be one return
// statement.
int32_t fail(uint32_t code, int32_t value)
{
    t_lastError = code;
    return value;
}

// Success clears the last error too, so a code from an earlier call on the thread does not outlive
// the next call that succeeds.
int32_t succeed(int32_t value)
{
    t_lastError = HCNET_NOERROR;
    return value;
}

// Several statuses may share one code, so the way back from code to status is not unique. The
// switch has no default: a status added to the enum can then be noticed by the compiler, and until
// it is mapped it falls to the parameter error at the end.
uint32_t codeOf(const devsim::Outcome& o)
{
    using devsim::Status;
    switch (o.status) {
    case Status::Ok:
        return HCNET_NOERROR;
    case Status::TimedOut:
        return HCNET_ERR_CONNECT;
    case Status::WrongPassword:
        return HCNET_ERR_PASSWORD;
    case Status::NoSuchUser:
        return HCNET_ERR_USER_NOT_EXIST;
    case Status::UserLocked:
        return HCNET_ERR_USER_LOCKED;
    case Status::NotLoggedIn:
        return HCNET_ERR_USER_ID;
    case Status::InvalidArgument:
        return HCNET_ERR_CHANNEL;
    case Status::NotFound:
    case Status::SavedNeedsReboot:
        return HCNET_ERR_PARAMETER;
    case Status::NotSupported:
        return HCNET_ERR_NOT_SUPPORTED;
    case Status::Fault:
        // A device fault brings its own number, which goes to the caller unchanged.
        return uint32_t(o.faultCode);
    }
    return HCNET_ERR_PARAMETER;
}

// Cuts the text to fit and always ends it with a zero byte: a field of 4 bytes given "ABCDE" holds
// "ABC" and the terminator. The size must be at least 1, since size - 1 would wrap round at 0.
void copyText(char* field, size_t size, const std::string& text)
{
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

devsim::StandInWorld& world()
{
    return devsim::standInWorld();
}

// A play's callback, read by the world's stream thread; held by the opener until the handle is known.
struct Delivery
{
    std::mutex mutex;
    // Stays -1 until the opener stores the real handle, which it does while still holding the
    // mutex.
    int32_t handle = -1;
    HcRealDataCallback callback = nullptr;
    void* user = nullptr;
};

struct Play
{
    int streamId = 0;
    int32_t userId = -1;
    // Shared with the frame lambda given to the world, so the callback data lives as long as
    // either side still needs it.
    std::shared_ptr<Delivery> delivery;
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

    // Guards the count and both maps. It is released before calls into the world, which may wait
    // for a frame callback that itself calls this API.
    std::mutex mutex;
    // Init calls not yet matched by a Cleanup; at 0 the calls that need the library are refused.
    int initCount = 0;
    std::map<int32_t, int> users; // user id -> world session
    std::map<int32_t, Play> plays;

    // The lowest number not in use, as the library hands out its ids.
    template <typename Map> static int32_t freeId(const Map& map)
    {
        // Relies on the map's ascending order and on keys from 0 up. With keys 0, 1 and 3 the
        // count goes 0, 1, 2 and stops at 3, giving 2; an empty map gives 0. The caller must hold
        // the mutex until the id is inserted, or two threads could get the same one.
        int32_t id = 0;
        for (const auto& entry : map) {
            if (entry.first != id)
                break;
            ++id;
        }
        return id;
    }

    // The world session of a user id, 0 with the last error set when there is none.
    int sessionOf(int32_t userId)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (initCount <= 0)
            return fail(HCNET_ERR_NOT_INITIALISED, 0);
        auto it = users.find(userId);
        return it == users.end() ? fail(HCNET_ERR_USER_ID, 0) : it->second;
    }

    // A lost link keeps its user id until it is logged out; calls on it fail in the world.
    void onLinkLost(int, int) override {}
    void onAlarm(int, const devsim::Alarm&) override {}
};

} // namespace

HCNET_API int32_t NET_DVR_Init(void)
{
    Sdk& sdk = Sdk::instance();
    bool first;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        // Only the step from 0 to 1 registers the listener; later calls just raise the count.
        first = sdk.initCount++ == 0;
    }
    if (first)
        world().addListener(&sdk);
    return succeed(1);
}

HCNET_API int32_t NET_DVR_Cleanup(void)
{
    Sdk& sdk = Sdk::instance();
    std::map<int32_t, int> users;
    std::map<int32_t, Play> plays;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initCount <= 0)
            return fail(HCNET_ERR_NOT_INITIALISED, 0);
        // With two Inits, the first Cleanup ends here and leaves logins and plays running.
        if (--sdk.initCount > 0)
            return succeed(1);
        // Taking the maps out under the lock empties the shared state at once, so the closing
        // below can run without the mutex.
        users.swap(sdk.users);
        plays.swap(sdk.plays);
    }
    world().removeListener(&sdk);
    // Streams are closed before the sessions they were opened on are logged out.
    for (const auto& [handle, play] : plays)
        world().closeStream(play.streamId);
    for (const auto& [id, session] : users)
        world().logout(session);
    return succeed(1);
}

HCNET_API uint32_t NET_DVR_GetLastError(void)
{
    return t_lastError;
}

HCNET_API int32_t NET_DVR_Login_V30(const char* address, uint16_t port, const char* user,
                                    const char* password, HcDeviceInfo* info)
{
    Sdk& sdk = Sdk::instance();
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initCount <= 0)
            return fail(HCNET_ERR_NOT_INITIALISED, -1);
    }
    if (!address || !user || !password)
        return fail(HCNET_ERR_PARAMETER, -1);
    devsim::LoginTarget target;
    target.text = address;
    target.port = port;
    int session = 0;
    devsim::Device device;
    // Runs without the mutex, so a slow device does not hold up calls for other devices.
    const devsim::Outcome o = world().login(target, kVendor, user, password, 5000, &sdk, &session, &device);
    if (!o.ok())
        return fail(codeOf(o), -1);
    int32_t id;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        id = Sdk::freeId(sdk.users);
        sdk.users[id] = session;
    }
    if (info) {
        std::memset(info, 0, sizeof *info);
        copyText(info->serialNumber, sizeof info->serialNumber, device.cloudSerial);
        // Clamped because the field has one byte: 300 would otherwise wrap to 44.
        info->alarmInputs = uint8_t(std::min(device.alarmInputs, 255));
        info->alarmOutputs = uint8_t(std::min(device.alarmOutputs, 255));
        info->diskCount = 1;
        info->deviceKind = uint8_t(device.deviceType);
        info->channelCount = uint8_t(std::min(device.analogChannels, 255));
        // Channels count from 1 here and from 0 in the world, hence the channel - 1 in the calls
        // below.
        info->startChannel = 1;
    }
    return succeed(id);
}

HCNET_API int32_t NET_DVR_Logout(int32_t userId)
{
    Sdk& sdk = Sdk::instance();
    const int session = sdk.sessionOf(userId);
    if (!session)
        return 0;
    std::vector<int> streams;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        // The id and its play handles go before the world is called, so no later lookup finds
        // them, and both numbers may be given out again.
        sdk.users.erase(userId);
        for (auto it = sdk.plays.begin(); it != sdk.plays.end();) {
            if (it->second.userId == userId) {
                streams.push_back(it->second.streamId);
                it = sdk.plays.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int stream : streams)
        world().closeStream(stream);
    const devsim::Outcome o = world().logout(session);
    // A lost login is gone in the world already; it still ends here.
    if (!o.ok() && o.status != devsim::Status::NotLoggedIn)
        return fail(codeOf(o), 0);
    return succeed(1);
}

HCNET_API int32_t NET_DVR_RealPlay_V30(int32_t userId, const HcStreamRequest* request,
                                       HcRealDataCallback callback, void* user, int32_t blocked)
{
    (void)blocked;
    Sdk& sdk = Sdk::instance();
    const int session = sdk.sessionOf(userId);
    if (!session)
        return -1;
    if (!request || request->channel < 1 || request->linkMode < 0 || request->linkMode > 1)
        return fail(HCNET_ERR_PARAMETER, -1);
    auto d = std::make_shared<Delivery>();
    d->callback = callback;
    d->user = user;
    // Nothing reaches the callback before the play's handle is known.
    std::unique_lock<std::mutex> hold(d->mutex);
    int streamId = 0;
    const devsim::Outcome o = world().openStream(
        session, request->channel - 1, request->linkMode,
        [d](const devsim::Frame& frame) {
            // Waits here while the opener still holds the mutex. A null callback drops the frame,
            // yet the play stays open.
            std::lock_guard<std::mutex> lock(d->mutex);
            if (d->callback)
                d->callback(d->handle, HCNET_DATA_STREAM, const_cast<uint8_t*>(frame.data),
                            uint32_t(frame.size), d->user);
        },
        &streamId);
    if (!o.ok())
        return fail(codeOf(o), -1);
    int32_t handle;
    {
        // Taken while the delivery's mutex is held; code that took the two in the opposite order
        // could deadlock.
        std::lock_guard<std::mutex> lock(sdk.mutex);
        handle = Sdk::freeId(sdk.plays);
        sdk.plays[handle] = Play{streamId, userId, d};
    }
    // Must come before hold is released at the return, or a first frame could carry handle -1.
    d->handle = handle;
    return succeed(handle);
}

HCNET_API int32_t NET_DVR_StopRealPlay(int32_t realHandle)
{
    Sdk& sdk = Sdk::instance();
    Play play;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initCount <= 0)
            return fail(HCNET_ERR_NOT_INITIALISED, 0);
        auto it = sdk.plays.find(realHandle);
        if (it == sdk.plays.end())
            return fail(HCNET_ERR_PARAMETER, 0);
        // Copied out so the entry can be erased and the lock dropped before the stream is closed.
        play = it->second;
        sdk.plays.erase(it);
    }
    // Returns after the stream's last frame went to the callback.
    world().closeStream(play.streamId);
    return succeed(1);
}

// Shared by both key frame calls; stream is 0 or 1, the same values a play request's linkMode may
// have.
static int32_t keyFrame(int32_t userId, int32_t channel, int stream)
{
    const int session = Sdk::instance().sessionOf(userId);
    if (!session)
        return 0;
    const devsim::Outcome o = world().requestKeyFrame(session, channel - 1, stream);
    return o.ok() ? succeed(1) : fail(codeOf(o), 0);
}

HCNET_API int32_t NET_DVR_MakeKeyFrame(int32_t userId, int32_t channel)
{
    return keyFrame(userId, channel, 0);
}

HCNET_API int32_t NET_DVR_MakeKeyFrameSub(int32_t userId, int32_t channel)
{
    return keyFrame(userId, channel, 1);
}

HCNET_API int32_t NET_DVR_RebootDVR(int32_t userId)
{
    const int session = Sdk::instance().sessionOf(userId);
    if (!session)
        return 0;
    const devsim::Outcome o = world().reboot(session, 5000);
    return o.ok() ? succeed(1) : fail(codeOf(o), 0);
}
