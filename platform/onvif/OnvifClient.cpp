// The ONVIF client library over the simulated world: vendor-1 devices. Logins and streams keep
// the world's numbers.
#include "OnvifClient.h"

#include "platform/devsim/loader/WorldLoader.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Turns the exported C calls into calls on the simulated world and its outcomes into handles,
// flags and error codes. A single Sdk object holds the shared state: the init count, connect
// settings, disconnect callback, and the tables of logins and streams. Onvif_Init must come before
// a login, and most later calls first ask deviceOf whether the login is still usable. Frames come
// back through a per-stream Delivery, and link losses through onLinkLost. The world is called only
// after Sdk's mutex is released, because onLinkLost takes that same non-recursive mutex.
constexpr int kVendor = 1;
// Recorders keep their channel table in this entry of configuration 11.
constexpr int32_t kRecorderProfileIndex = 1;

// Cuts the text so that the terminator always fits: 10 characters into an 8-byte field leave 7
// plus the zero. The size must be at least 1, since size - 1 would wrap at 0. Bytes past the
// terminator stay as they were, so callers pass zeroed records.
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

// Wrong password and unknown user give the same code, so a caller cannot tell them apart. A Fault
// passes the world's own code through unchanged, and a status not listed becomes a general device
// fault.
int32_t loginErrorOf(const devsim::Outcome& o)
{
    using devsim::Status;
    switch (o.status) {
    case Status::Ok:
        return ONVIF_OK;
    case Status::TimedOut:
        return ONVIF_ERR_NO_ANSWER;
    case Status::WrongPassword:
    case Status::NoSuchUser:
        return ONVIF_ERR_NOT_AUTHORISED;
    case Status::UserLocked:
        return ONVIF_ERR_FORBIDDEN;
    case Status::InvalidArgument:
        return ONVIF_ERR_PARAMETER;
    case Status::Fault:
        return o.faultCode;
    default:
        return ONVIF_ERR_DEVICE_FAULT;
    }
}

// State shared between Onvif_StartStream and the frame lambda, which keeps it alive through a
// shared_ptr for as long as the lambda exists.
struct Delivery
{
    // Held during each callback, so the frames of one stream reach the caller one at a time.
    std::mutex mutex;
    // Stays 0 until openStream has returned the number; the mutex keeps frames waiting until then.
    int32_t handle = 0;
    OnvifDataCallback callback = nullptr;
    void* user = nullptr;
};

// A lost login keeps its entry, so Onvif_Logout can still find it and drop its streams.
struct Login
{
    int deviceId = 0;
    bool lost = false;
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

    // Guards all the fields below. Callers' callbacks and calls into the world run without it.
    std::mutex mutex;
    // Counts nested Onvif_Init calls; the library is usable while it is above 0.
    int initCount = 0;
    int32_t connectWaitMs = 5000;
    int32_t connectTries = 1;
    OnvifDisconnectCallback disconnect = nullptr;
    void* disconnectUser = nullptr;
    std::map<int32_t, Login> logins;
    std::map<int32_t, int32_t> streams; // stream -> its login

    // The device of a login that answers calls; 0 when it is unknown or lost.
    int deviceOf(int32_t login)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (initCount <= 0)
            return 0;
        auto it = logins.find(login);
        return it == logins.end() || it->second.lost ? 0 : it->second.deviceId;
    }

    bool initialised()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return initCount > 0;
    }

    // Called by the world with the session number, which is also the login handle. Unknown or
    // already lost sessions are ignored, so a loss is reported once per login.
    void onLinkLost(int session, int) override
    {
        // Copied under the lock and called after it, so the callback may itself call Onvif_Logout
        // or other functions that take the mutex.
        OnvifDisconnectCallback callback;
        void* user;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = logins.find(session);
            if (it == logins.end() || it->second.lost)
                return;
            it->second.lost = true;
            callback = disconnect;
            user = disconnectUser;
        }
        if (callback)
            callback(session, user);
    }
    void onAlarm(int, const devsim::Alarm&) override {}
};

} // namespace

// Each call needs its own Onvif_Cleanup. Only the step from 0 to 1 registers the listener, so a
// second call does not register it twice.
ONVIF_API int32_t Onvif_Init(void)
{
    Sdk& sdk = Sdk::instance();
    bool first;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        first = sdk.initCount++ == 0;
    }
    if (first)
        world().addListener(&sdk);
    return 1;
}

// Only the last matching call tears down: after two Onvif_Init calls, the first cleanup just
// returns 1. Without a prior init it returns 0.
ONVIF_API int32_t Onvif_Cleanup(void)
{
    Sdk& sdk = Sdk::instance();
    std::map<int32_t, Login> logins;
    std::map<int32_t, int32_t> streams;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initCount <= 0)
            return 0;
        if (--sdk.initCount > 0)
            return 1;
        // Swapping empties the shared tables at once, so the handles are already unknown here
        // while the world closes them from the local copies.
        logins.swap(sdk.logins);
        streams.swap(sdk.streams);
        sdk.disconnect = nullptr;
        sdk.disconnectUser = nullptr;
    }
    // The listener goes first, then streams, then the logins they belong to.
    world().removeListener(&sdk);
    for (const auto& [stream, login] : streams)
        world().closeStream(stream);
    for (const auto& [login, state] : logins)
        world().logout(login);
    return 1;
}

// Works before Onvif_Init as well, and Onvif_Cleanup leaves the values in place. They apply to
// later logins only.
ONVIF_API int32_t Onvif_SetConnectTime(int32_t waitMs, int32_t tries)
{
    if (waitMs <= 0 || tries <= 0)
        return 0;
    Sdk& sdk = Sdk::instance();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.connectWaitMs = waitMs;
    sdk.connectTries = tries;
    return 1;
}

ONVIF_API int32_t Onvif_SetDisconnectCallback(OnvifDisconnectCallback callback, void* user)
{
    Sdk& sdk = Sdk::instance();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.disconnect = callback;
    sdk.disconnectUser = user;
    return 1;
}

ONVIF_API int32_t Onvif_Login(const char* address, int32_t port, const char* user, const char* password,
                              const void*, const void*, int32_t, int32_t* error)
{
    // Shared failure path: fills the optional error and yields 0, which callers read as "no
    // handle".
    auto refuse = [&](int32_t code) {
        if (error)
            *error = code;
        return 0;
    };
    Sdk& sdk = Sdk::instance();
    int32_t waitMs;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initCount <= 0)
            return refuse(ONVIF_ERR_NOT_INITIALISED);
        // The tries become one total wait instead of a loop: 3000 ms with 2 tries gives a single
        // login call 6000 ms.
        waitMs = sdk.connectWaitMs * sdk.connectTries;
    }
    if (!address || !user || !password)
        return refuse(ONVIF_ERR_PARAMETER);
    devsim::LoginTarget target;
    target.text = address;
    target.port = port;
    int session = 0;
    devsim::Device device;
    const devsim::Outcome o = world().login(target, kVendor, user, password, waitMs, &sdk, &session, &device);
    if (!o.ok())
        return refuse(loginErrorOf(o));
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        // Stores the device behind the session, so later calls can get from handle to device
        // through deviceOf.
        sdk.logins[session] = Login{device.id, false};
    }
    if (error)
        *error = ONVIF_OK;
    return session;
}

// Erasing the entry first makes a second logout of the same handle return 0. Streams opened on the
// login are closed before the session ends.
ONVIF_API int32_t Onvif_Logout(int32_t loginHandle)
{
    Sdk& sdk = Sdk::instance();
    std::vector<int32_t> streams;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initCount <= 0 || !sdk.logins.erase(loginHandle))
            return 0;
        for (auto it = sdk.streams.begin(); it != sdk.streams.end();) {
            if (it->second == loginHandle) {
                streams.push_back(it->first);
                // erase returns the next iterator; advancing the erased one would be undefined
                // behaviour.
                it = sdk.streams.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int32_t stream : streams)
        world().closeStream(stream);
    const devsim::Outcome o = world().logout(loginHandle);
    // NotLoggedIn counts as success because the session may already have ended on the world's
    // side, for example after a lost link.
    return o.ok() || o.status == devsim::Status::NotLoggedIn ? 1 : 0;
}

// Returns 0 for an unknown or lost login without asking the world.
static int32_t alarm(int32_t loginHandle, bool on)
{
    if (!Sdk::instance().deviceOf(loginHandle))
        return 0;
    return world().subscribeAlarms(loginHandle, on).ok() ? 1 : 0;
}

ONVIF_API int32_t Onvif_StartAlarm(int32_t loginHandle)
{
    return alarm(loginHandle, true);
}

ONVIF_API int32_t Onvif_StopAlarm(int32_t loginHandle)
{
    return alarm(loginHandle, false);
}

// Copies a whole record into the caller's buffer, cut to the size the caller gave.
template <typename Record>
static int32_t answer(const Record& record, void* buffer, int32_t size, int32_t* returned)
{
    // A size of 4 for a larger record copies its first 4 bytes and reports 4. The size must not be
    // negative, as it is converted to size_t; callers check it beforehand.
    const int32_t n = std::min<int32_t>(size, int32_t(sizeof record));
    std::memcpy(buffer, &record, size_t(n));
    if (returned)
        *returned = n;
    return 1;
}

static int32_t readConfig(int32_t loginHandle, int32_t command, void* buffer, int32_t size, int32_t* returned)
{
    // Cleared first, so every failing path leaves 0 bytes reported.
    if (returned)
        *returned = 0;
    const int deviceId = Sdk::instance().deviceOf(loginHandle);
    if (!deviceId || !buffer || size <= 0)
        return 0;
    const std::optional<devsim::Device> dev = world().device(deviceId);
    if (!dev)
        return 0;
    // A pending configuration fault for the device makes the read fail, whichever command was
    // asked.
    if (auto fault = world().takeFault(deviceId, devsim::Op::Config))
        return 0;
    const bool recorder = dev->deviceType == 3;
    switch (command) {
    case ONVIF_CONFIG_IO: {
        OnvifIoConfig io{};
        io.alarmOutputs = dev->alarmOutputs;
        io.alarmInputs = dev->alarmInputs;
        return answer(io, buffer, size, returned);
    }
    case ONVIF_CONFIG_PROFILE_INDEX: {
        // Must match the entry filled for ONVIF_CONFIG_CHANNELS below, as a caller can use this
        // index to find the counts in that table.
        const int32_t index = recorder ? kRecorderProfileIndex : 0;
        return answer(index, buffer, size, returned);
    }
    case ONVIF_CONFIG_CHANNELS: {
        auto table = std::make_unique<OnvifChannelConfig>();
        // Zeroes the whole record, padding included, since answer copies it out as raw bytes.
        std::memset(table.get(), 0, sizeof *table);
        OnvifChannelEntry& e = table->entries[recorder ? kRecorderProfileIndex : 0];
        // Sources of one kind are spread over the first two encoder kinds.
        e.analog.countByKind[0] = dev->analogChannels - dev->analogChannels / 2;
        e.analog.countByKind[1] = dev->analogChannels / 2;
        e.digital.countByKind[0] = dev->digitalChannels;
        return answer(*table, buffer, size, returned);
    }
    default:
        return 0;
    }
}

ONVIF_API int32_t Onvif_GetConfig(int32_t loginHandle, int32_t command, int32_t, void* buffer, int32_t size,
                                  int32_t* returned)
{
    return readConfig(loginHandle, command, buffer, size, returned);
}

ONVIF_API int32_t Onvif_GetConfigValue(int32_t loginHandle, int32_t command, int32_t, void* buffer,
                                       int32_t size, int32_t* returned)
{
    return readConfig(loginHandle, command, buffer, size, returned);
}

ONVIF_API int32_t Onvif_GetDeviceInfo(int32_t loginHandle, int32_t, int32_t, void* buffer, int32_t size,
                                      int32_t* returned)
{
    if (returned)
        *returned = 0;
    const int deviceId = Sdk::instance().deviceOf(loginHandle);
    // Unlike readConfig, this asks for room for the full record, so answer never cuts it.
    if (!deviceId || !buffer || size < int32_t(sizeof(OnvifDeviceInfo)))
        return 0;
    const std::optional<devsim::Device> dev = world().device(deviceId);
    if (!dev)
        return 0;
    OnvifDeviceInfo info{};
    // Falls back to the MAC so that devices without a cloud serial still get an identifier.
    copyText(info.identifier, sizeof info.identifier, dev->cloudSerial.empty() ? dev->mac : dev->cloudSerial);
    copyText(info.manufacturer, sizeof info.manufacturer, "SIM");
    copyText(info.model, sizeof info.model, dev->name);
    copyText(info.firmware, sizeof info.firmware, dev->firmware);
    info.deviceKind = dev->deviceType;
    return answer(info, buffer, size, returned);
}

// Success is 0 and failure -1 here, unlike the other calls, where 0 means failure.
ONVIF_API int32_t Onvif_DeviceControl(int32_t loginHandle, int32_t command, const void* record, int32_t size)
{
    if (!Sdk::instance().deviceOf(loginHandle))
        return -1;
    switch (command) {
    case ONVIF_CONTROL_REBOOT:
        return world().reboot(loginHandle, 5000).ok() ? 0 : -1;
    case ONVIF_CONTROL_SET_TIME: {
        if (!record || size < int32_t(sizeof(OnvifTime)))
            return -1;
        OnvifTime t;
        // Copied rather than cast, so the caller's buffer needs no particular alignment.
        std::memcpy(&t, record, sizeof t);
        if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31)
            return -1;
        std::tm utc{};
        // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
        utc.tm_year = t.year - 1900;
        utc.tm_mon = t.month - 1;
        utc.tm_mday = t.day;
        utc.tm_hour = t.hour;
        utc.tm_min = t.minute;
        utc.tm_sec = t.second;
        // timegm reads the fields as UTC, where mktime would apply the local time zone. It also
        // normalises dates: 31 April passes the check above and becomes 1 May.
        return world().setTime(loginHandle, int64_t(timegm(&utc))).ok() ? 0 : -1;
    }
    default:
        return -1;
    }
}

ONVIF_API int32_t Onvif_MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream)
{
    if (!Sdk::instance().deviceOf(loginHandle))
        return 0;
    return world().requestKeyFrame(loginHandle, channel, stream).ok() ? 1 : 0;
}

ONVIF_API int32_t Onvif_PTZControl(int32_t loginHandle, int32_t channel, OnvifPtzCommand command,
                                   int32_t stop)
{
    if (!Sdk::instance().deviceOf(loginHandle))
        return 0;
    return world().ptz(loginHandle, channel, command.command, command.p1, command.p2, 0, stop != 0).ok() ? 1
                                                                                                         : 0;
}

ONVIF_API int32_t Onvif_StartStream(int32_t loginHandle, OnvifStreamRequest request,
                                    OnvifDataCallback callback, void* user)
{
    Sdk& sdk = Sdk::instance();
    if (!sdk.deviceOf(loginHandle))
        return 0;
    auto d = std::make_shared<Delivery>();
    d->callback = callback;
    d->user = user;
    // Held until this function returns. A frame arriving on another thread before openStream
    // returns waits in the lambda, so the first callback already has its handle and finds the
    // stream registered. openStream must therefore not deliver on the calling thread.
    std::unique_lock<std::mutex> hold(d->mutex);
    int id = 0;
    const devsim::Outcome o = world().openStream(
        loginHandle, request.channel, request.stream,
        [d](const devsim::Frame& frame) {
            std::lock_guard<std::mutex> lock(d->mutex);
            if (!d->callback)
                return;
            OnvifFrameInfo info{};
            info.kind = 1;
            info.key = frame.key ? 1 : 0;
            info.width = frame.width;
            info.height = frame.height;
            info.codec = frame.codec == devsim::Codec::H265 ? 2 : 1;
            // Frame duration as a fraction of a second: 25 frames per second give 1/25.
            info.durationNumerator = 1;
            info.durationDenominator = frame.fps;
            d->callback(d->handle, &info, const_cast<uint8_t*>(frame.data), int32_t(frame.size), d->user);
        },
        &id);
    if (!o.ok())
        return 0;
    d->handle = id;
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.streams[id] = loginHandle;
    return id;
}

// Needs only the stream handle, so it also works after the link was lost. A stream already closed
// by Onvif_Logout or Onvif_Cleanup returns 0.
ONVIF_API int32_t Onvif_StopStream(int32_t streamHandle)
{
    Sdk& sdk = Sdk::instance();
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (!sdk.streams.erase(streamHandle))
            return 0;
    }
    world().closeStream(streamHandle);
    return 1;
}

// Needs Onvif_Init but no login. The capacity counts OnvifLanDevice records, not bytes; a capacity
// of 0 succeeds with a count of 0.
ONVIF_API int32_t Onvif_SearchDevices(void* buffer, int32_t capacity, int32_t* count, int32_t waitMs)
{
    if (count)
        *count = 0;
    if (!Sdk::instance().initialised() || !buffer || !count || capacity < 0)
        return 0;
    std::vector<devsim::Device> found;
    if (!world().lanSearch(kVendor, waitMs, &found).ok())
        return 0;
    // Devices beyond the capacity are dropped, and the count gives the records written, not the
    // number found.
    const size_t n = std::min(size_t(capacity), found.size());
    auto* out = static_cast<OnvifLanDevice*>(buffer);
    for (size_t i = 0; i < n; ++i) {
        OnvifLanDevice r{};
        copyText(r.serial, sizeof r.serial, found[i].cloudSerial);
        r.deviceKind = found[i].deviceType;
        copyText(r.name, sizeof r.name, found[i].name);
        copyText(r.address, sizeof r.address, found[i].address);
        copyText(r.mask, sizeof r.mask, found[i].mask);
        copyText(r.gateway, sizeof r.gateway, found[i].gateway);
        copyText(r.mac, sizeof r.mac, found[i].mac);
        r.port = found[i].port;
        // These two ports are fixed; only the main port comes from the found device.
        r.httpPort = 80;
        r.rtspPort = 554;
        out[i] = r;
    }
    *count = int32_t(n);
    return 1;
}
