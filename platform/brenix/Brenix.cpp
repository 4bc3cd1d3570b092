// Brenix over the simulated world: session, logins, alarms, configuration, searches and control.
// Media handles (streams, playback, download, talk, upgrade) are in BrenixMedia.cpp.
#include "platform/brenix/BrenixInternal.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace brenix {

// Carries out the exported calls against a simulated device world: a call checks its handle and
// arguments, passes the request to world(), and turns the outcome into the error codes and
// fixed-layout records of the C interface. One Sdk object holds the shared state (init count,
// callbacks, login and media tables) behind its mutex. It is also the world's listener, so link
// losses, alarms and returning devices travel back through it to the application's callbacks. The
// world's session number serves directly as the login handle. Brenix_Init must come before any
// login, and the last matching Brenix_Cleanup empties the tables.
Sdk& Sdk::instance()
{
    // Never destroyed: the world's threads may still call in while the process ends.
    static Sdk* sdk = new Sdk;
    return *sdk;
}

// Takes the mutex itself, so it must not be called by code that already holds it: std::mutex is
// not recursive. The same goes for knownLogin and takeMedia.
bool Sdk::initialised()
{
    std::lock_guard<std::mutex> lock(mutex);
    return initCount > 0;
}

// A lost login still counts as known, because onLinkLost only marks its entry. The entry goes with
// Brenix_Logout or the last Brenix_Cleanup.
bool Sdk::knownLogin(int32_t handle)
{
    std::lock_guard<std::mutex> lock(mutex);
    return logins.count(handle) > 0;
}

// Finds and removes the handle in one locked step, so of two threads ending the same handle only
// one gets the delivery and the other gets nullptr. A handle of another kind is refused and stays
// in the table.
std::shared_ptr<Delivery> Sdk::takeMedia(int32_t handle, MediaKind kind)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = media.find(handle);
    if (it == media.end() || it->second.kind != kind)
        return nullptr;
    auto delivery = it->second.delivery;
    media.erase(it);
    return delivery;
}

// Reports the loss of a login once: a second loss of the same session finds the flag set and
// returns. The entry is kept, so onDeviceBack can still find it and the application can still log
// it out.
void Sdk::onLinkLost(int session, int deviceId)
{
    (void)deviceId;
    BrenixDisconnectCallback callback;
    void* user;
    std::string address;
    int32_t port;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = logins.find(session);
        if (it == logins.end() || it->second.lost)
            return;
        it->second.lost = true;
        // Everything the callback needs is copied under the lock, and the call is made after its
        // release. The application may then call back into the library, which takes the same
        // mutex, and a logout may erase the entry meanwhile.
        callback = disconnect;
        user = disconnectUser;
        address = it->second.address;
        port = it->second.port;
    }
    if (callback)
        callback(session, address.c_str(), port, user);
}

namespace {

// The status word as the device sends it. An alarm input reports the state of its contact: 1
// while the alarm is on, 0 once it is off again. Every other alarm counts its phases: 0 when it
// starts, 1 when it ends.
int32_t alarmStatus(const devsim::Alarm& alarm)
{
    // Any non-zero status counts as the end, so the result is strictly 0 or 1. An ended NetInput
    // gives 1 - 1 = 0, while an ended alarm of a kind in the default branch gives 1.
    const int ended = alarm.status != 0 ? 1 : 0;
    switch (alarm.kind) {
    case devsim::AlarmKind::LocalInput:
    case devsim::AlarmKind::NetInput:
    case devsim::AlarmKind::Manual:
        return 1 - ended;
    default:
        return ended;
    }
}

} // namespace

// Drops alarms of sessions that are not in the login table, such as one that arrives after the
// logout. Otherwise it builds the record and calls the message callback on the thread the world
// called in on.
void Sdk::onAlarm(int session, const devsim::Alarm& alarm)
{
    BrenixMessageCallback callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!logins.count(session))
            return;
        callback = message;
        user = messageUser;
    }
    if (!callback)
        return;
    BrenixAlarmInfo info{};
    info.channel = alarm.channel;
    // The enum value goes out unchanged, so the numbering of AlarmKind is what applications
    // compare with the BRENIX_EVENT_* values. Renumbering it would change the interface.
    info.event = int32_t(alarm.kind);
    info.status = alarmStatus(alarm);
    info.time = toLocalTime(alarm.time);
    // The record lives on this stack frame, so the pointer is valid only during the callback. The
    // callback's return value is not used.
    callback(session, reinterpret_cast<char*>(&info), int32_t(sizeof info), user);
}

// Reports each lost login of the device once. The login stays lost; the application has to log in
// again to get a working handle.
void Sdk::onDeviceBack(int deviceId)
{
    std::vector<std::pair<int32_t, Login>> back;
    BrenixReconnectCallback callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(mutex);
        callback = reconnect;
        user = reconnectUser;
        for (auto& [handle, login] : logins) {
            if (login.deviceId == deviceId && login.lost && !login.backReported) {
                // Set under the lock and before the callback is checked, so a return that happens
                // while no callback is set is not reported later.
                login.backReported = true;
                // The entries are copied, so a callback may log the handle out without disturbing
                // the loop that makes the calls.
                back.emplace_back(handle, login);
            }
        }
    }
    if (!callback)
        return;
    for (const auto& [handle, login] : back)
        callback(handle, login.address.c_str(), login.port, user);
}

devsim::StandInWorld& world()
{
    return devsim::standInWorld();
}

// The common guard of the calls that take a login handle. It only returns the code; the caller
// stores it through fail. BRENIX_OK is 0, so the callers' "if (const int32_t code = ...)" is
// entered on errors only. A lost login passes, and what follows has to deal with it.
int32_t loginError(int32_t handle)
{
    Sdk& sdk = Sdk::instance();
    if (!sdk.initialised())
        return BRENIX_ERR_NOT_INITIALISED;
    if (!sdk.knownLogin(handle))
        return BRENIX_ERR_NOT_LOGGED_IN;
    return BRENIX_OK;
}

namespace {

// Fills only the fields it names. Others, such as combineSwitch, runSeconds and reserved, keep
// what the caller had there, which is why the caller must zero the record first. A null info means
// the caller does not want the record.
void fillDeviceInfo(BrenixDeviceInfo* info, const devsim::Device& dev)
{
    if (!info)
        return;
    copyText(info->softwareVersion, sizeof info->softwareVersion, dev.firmware);
    copyText(info->hardwareVersion, sizeof info->hardwareVersion, "SIM-1");
    copyText(info->deviceName, sizeof info->deviceName, dev.name);
    copyText(info->buildTime, sizeof info->buildTime, "2024-01-01");
    copyText(info->serialNumber, sizeof info->serialNumber, dev.cloudSerial);
    info->analogChannels = dev.analogChannels;
    info->videoOutChannels = 1;
    info->alarmInputs = dev.alarmInputs;
    info->alarmOutputs = dev.alarmOutputs;
    info->talkInChannels = 1;
    info->talkOutChannels = 1;
    info->extraStreams = 1;
    info->audioInChannels = dev.channelCount();
    info->digitalChannels = dev.digitalChannels;
    info->deviceType = dev.deviceType;
    copyText(info->uuid, sizeof info->uuid, dev.uuid);
    copyText(info->macAddress, sizeof info->macAddress, dev.mac);
}

// The common path of both login calls: check, log in to the world, enter the session in the table,
// then fill the caller's record. On refusal the code goes into *error, if given, and into the last
// error, and the handle returned is 0.
int32_t login(const char* address, int32_t port, const char* user, const char* password,
              BrenixDeviceInfo* info, int32_t* error, int32_t mode)
{
    auto refuse = [&](int32_t code) {
        if (error)
            *error = code;
        return fail(code, 0);
    };
    Sdk& sdk = Sdk::instance();
    int32_t waitMs;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initCount <= 0)
            return refuse(BRENIX_ERR_NOT_INITIALISED);
        // The tries are folded into one wait instead of a loop: 3000 ms with 3 tries makes a
        // single world login with 9000 ms. The lower bound of 1 keeps the product from becoming
        // zero through the number of tries.
        waitMs = sdk.connectWaitMs * std::max(1, sdk.connectTries);
    }
    if (!address || !user || !password)
        return refuse(BRENIX_ERR_INVALID_PARAM);
    devsim::LoginTarget target;
    target.text = address;
    target.port = port;
    // Other modes, the upgrade mode included, leave the target's kind at its default.
    if (mode == BRENIX_CONNECT_CLOUD)
        target.kind = devsim::LoginTarget::CloudSerial;
    else if (mode == BRENIX_CONNECT_UUID)
        target.kind = devsim::LoginTarget::Uuid;
    if (target.kind != devsim::LoginTarget::Address)
        target.port = 0;
    int session = 0;
    devsim::Device device;
    // Called without the mutex: the login may wait, and the listener methods above need the mutex
    // meanwhile.
    const devsim::Outcome o = world().login(target, 0, user, password, waitMs, &sdk, &session, &device);
    if (!o.ok())
        return refuse(codeOf(o));
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        Login l;
        l.deviceId = device.id;
        l.address = address;
        // The disconnect and reconnect callbacks report this address and port, so a login by
        // serial or UUID is reported with that text and port 0.
        l.port = target.kind == devsim::LoginTarget::Address ? port : 0;
        sdk.logins[session] = l;
    }
    fillDeviceInfo(info, device);
    if (error)
        *error = BRENIX_OK;
    return succeed(session);
}

// Describes one found device in the fixed 400-byte layout. The record is zeroed first, so fields
// not set here, such as ipv6LinkLocal, ipv6Gateway and reserved, read as empty.
void fillLanRecord(BrenixLanDevice* r, const devsim::Device& dev)
{
    std::memset(r, 0, sizeof *r);
    copyText(r->hostName, sizeof r->hostName, dev.name);
    auto octets = [](const std::string& text, uint8_t out[4]) {
        in_addr a{};
        if (inet_pton(AF_INET, text.c_str(), &a) == 1)
            std::memcpy(out, &a.s_addr, 4); // network order: first octet first
    };
    octets(dev.address, r->address);
    octets(dev.mask, r->mask);
    octets(dev.gateway, r->gateway);
    copyText(r->ipv6Address, sizeof r->ipv6Address, dev.ipv6);
    r->httpPort = 80;
    r->tcpPort = dev.port;
    r->sslPort = 8443;
    // Derived from the login port: a device on TCP port 5000 is listed with UDP port 5001.
    r->udpPort = dev.port + 1;
    r->maxConnections = 10;
    r->monitorMode = 0;
    r->maxBitRate = 8192;
    r->channelCount = dev.channelCount();
    r->dhcp = 0;
    copyText(r->mac, sizeof r->mac, dev.mac);
    copyText(r->serialNumber, sizeof r->serialNumber, dev.cloudSerial);
}

} // namespace
} // namespace brenix

using namespace brenix;

// ---- Session ----

BRENIX_API int32_t Brenix_Init(BrenixDisconnectCallback disconnect, void* user)
{
    Sdk& sdk = Sdk::instance();
    bool first;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        // True only for the step from 0 to 1, so the listener is added once however many times
        // Init is called. A later Init still replaces the disconnect callback, even with null.
        first = sdk.initCount++ == 0;
        sdk.disconnect = disconnect;
        sdk.disconnectUser = user;
    }
    if (first)
        world().addListener(&sdk);
    return succeed(1);
}

// Counts down and does the real work only at zero: with two Inits, the first Cleanup just returns
// 1 and logins, media and callbacks stay as they are.
BRENIX_API int32_t Brenix_Cleanup(void)
{
    Sdk& sdk = Sdk::instance();
    std::map<int32_t, Media> media;
    std::map<int32_t, Login> logins;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initCount <= 0)
            return fail(BRENIX_ERR_NOT_INITIALISED, 0);
        if (--sdk.initCount > 0)
            return succeed(1);
        // Swapping the tables into locals empties them in one locked step, so the handles are
        // unknown to other calls from here on. The slow ending below then runs without the mutex.
        media.swap(sdk.media);
        logins.swap(sdk.logins);
        sdk.disconnect = nullptr;
        sdk.disconnectUser = nullptr;
        sdk.message = nullptr;
        sdk.messageUser = nullptr;
        sdk.reconnect = nullptr;
        sdk.reconnectUser = nullptr;
    }
    // No event reaches the callbacks once this returns.
    world().removeListener(&sdk);
    // Media are ended before the logins they belong to. Upgrades are included here, unlike in
    // Brenix_Logout.
    for (auto& [handle, m] : media) {
        endInWorld(handle, m.kind);
        if (m.delivery)
            m.delivery->closeFile();
    }
    // The outcome is ignored, so a session the world has already ended does not stop the cleanup.
    for (auto& [handle, l] : logins)
        world().logout(handle);
    return succeed(1);
}

BRENIX_API int32_t Brenix_GetLastError(void)
{
    // The value belongs to the calling thread, and a later call on that thread that succeeds
    // resets it to 0, so read it straight after the failure.
    return lastError();
}

// Applies to logins started afterwards; one already under way has computed its wait. It needs no
// Init, and Cleanup does not reset the values.
BRENIX_API int32_t Brenix_SetConnectTime(int32_t waitMs, int32_t tries)
{
    if (waitMs <= 0 || tries <= 0)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    Sdk& sdk = Sdk::instance();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.connectWaitMs = waitMs;
    sdk.connectTries = tries;
    return succeed(1);
}

// ---- Logins ----

BRENIX_API int32_t Brenix_Login(const char* address, int32_t port, const char* user, const char* password,
                                BrenixDeviceInfo* info, int32_t* error, int32_t connectMode)
{
    return login(address, port, user, password, info, error, connectMode);
}

BRENIX_API int32_t Brenix_LoginEx(const char* address, uint16_t port, const char* user, const char* password,
                                  BrenixDeviceInfo* info, int32_t mode, int32_t* error)
{
    (void)mode; // an upgrade login is an address login of its own
    // The last two parameters stand in the opposite order to those of Brenix_Login: here mode
    // comes before error.
    return login(address, port, user, password, info, error, BRENIX_CONNECT_ADDRESS);
}

BRENIX_API int32_t Brenix_Logout(int32_t loginHandle)
{
    Sdk& sdk = Sdk::instance();
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    const devsim::Outcome o = world().logout(loginHandle);
    // NotLoggedIn from the world is accepted, so a session it no longer holds can still be cleared
    // from the table. Any other failure leaves the entry in place, and the logout can be called
    // again.
    if (!o.ok() && o.status != devsim::Status::NotLoggedIn)
        return fail(codeOf(o), 0);
    // Deliveries are gathered under the Sdk mutex but closed after its release, so this function
    // never holds the Sdk mutex and a delivery's mutex together.
    std::vector<std::shared_ptr<Delivery>> closed;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        sdk.logins.erase(loginHandle);
        // The world ended the login's media; their handles go with it (an upgrade runs on).
        for (auto it = sdk.media.begin(); it != sdk.media.end();) {
            if (it->second.login == loginHandle && it->second.kind != MediaKind::Upgrade) {
                closed.push_back(it->second.delivery);
                // erase returns the next element, which is why the loop header has no increment.
                it = sdk.media.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& delivery : closed) {
        // Waits for a thread that is still working under the delivery's mutex before the file is
        // closed.
        std::lock_guard<std::mutex> lock(delivery->mutex);
        delivery->closeFile();
    }
    return succeed(1);
}

// ---- Alarms and callbacks ----

BRENIX_API int32_t Brenix_SetMessageCallback(BrenixMessageCallback callback, void* user)
{
    Sdk& sdk = Sdk::instance();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    // Function and user pointer change together under the mutex, so onAlarm never pairs a new
    // function with an old pointer. Null turns delivery off. An alarm that has already copied the
    // previous pair may still arrive with it.
    sdk.message = callback;
    sdk.messageUser = user;
    return succeed(1);
}

// Follows the same rules as the message callback. The last Brenix_Cleanup clears both, so they
// have to be set again for a new session.
BRENIX_API int32_t Brenix_SetReconnectCallback(BrenixReconnectCallback callback, void* user)
{
    Sdk& sdk = Sdk::instance();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.reconnect = callback;
    sdk.reconnectUser = user;
    return succeed(1);
}

// Switches the alarm subscription of one login. Alarms reach the application only if a message
// callback is set as well; without one, Sdk::onAlarm drops them.
static int32_t alarmListen(int32_t loginHandle, bool on)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    const devsim::Outcome o = world().subscribeAlarms(loginHandle, on);
    return o.ok() ? succeed(1) : fail(codeOf(o), 0);
}

BRENIX_API int32_t Brenix_StartAlarmListen(int32_t loginHandle)
{
    return alarmListen(loginHandle, true);
}

BRENIX_API int32_t Brenix_StopAlarmListen(int32_t loginHandle)
{
    return alarmListen(loginHandle, false);
}

// ---- Configuration ----

BRENIX_API int32_t Brenix_GetConfig(int32_t loginHandle, int32_t command, int32_t channel, void* buffer,
                                    int32_t size, int32_t* returned, int32_t waitMs)
{
    // Cleared before any check, so the caller reads 0 after every failure.
    if (returned)
        *returned = 0;
    // Failures return the negative code itself, not 0. Callers must therefore compare with 1 and
    // not test for non-zero; Brenix_SetConfig and Brenix_SetNetConfigWithoutLogin work the same
    // way.
    if (const int32_t code = loginError(loginHandle))
        return fail(code, code);
    if (!buffer || size < 0)
        return fail(BRENIX_ERR_INVALID_PARAM, BRENIX_ERR_INVALID_PARAM);
    std::vector<uint8_t> record;
    const devsim::Outcome o = world().getConfig(loginHandle, command, channel, size_t(size), &record, waitMs);
    if (!o.ok())
        return fail(codeOf(o), codeOf(o));
    // Copies no more than the buffer holds: a 100-byte record with a size of 64 gives 64 bytes,
    // and *returned says 64.
    const size_t n = std::min(record.size(), size_t(size));
    std::memcpy(buffer, record.data(), n);
    if (returned)
        *returned = int32_t(n);
    return succeed(1);
}

BRENIX_API int32_t Brenix_SetConfig(int32_t loginHandle, int32_t command, int32_t channel, const void* buffer,
                                    int32_t size, int32_t waitMs)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, code);
    // A null buffer is accepted only together with size 0.
    if ((!buffer && size) || size < 0)
        return fail(BRENIX_ERR_INVALID_PARAM, BRENIX_ERR_INVALID_PARAM);
    const devsim::Outcome o = world().setConfig(loginHandle, command, channel,
                                                static_cast<const uint8_t*>(buffer), size_t(size), waitMs);
    // A negative result need not mean that nothing was saved: the interface also lists
    // BRENIX_ERR_SAVED_NEED_REBOOT, for a change that waits for a reboot.
    if (!o.ok())
        return fail(codeOf(o), codeOf(o));
    return succeed(1);
}

BRENIX_API int32_t Brenix_SetNetConfigWithoutLogin(int32_t command, int32_t channel, const void* buffer,
                                                   int32_t size, int32_t waitMs)
{
    (void)channel;
    if (!Sdk::instance().initialised())
        return fail(BRENIX_ERR_NOT_INITIALISED, BRENIX_ERR_NOT_INITIALISED);
    if (command != BRENIX_NETCFG_COMMON)
        return fail(BRENIX_ERR_UNKNOWN_COMMAND, BRENIX_ERR_UNKNOWN_COMMAND);
    // A larger buffer is accepted, and only its first 400 bytes are read.
    if (!buffer || size < int32_t(sizeof(BrenixNetConfig)))
        return fail(BRENIX_ERR_INVALID_PARAM, BRENIX_ERR_INVALID_PARAM);
    BrenixNetConfig cfg;
    // Copied into a local record, so the caller's buffer may have any alignment.
    std::memcpy(&cfg, buffer, sizeof cfg);
    auto dotted = [](uint32_t networkOrder) {
        char text[INET_ADDRSTRLEN] = {};
        in_addr a{};
        a.s_addr = networkOrder;
        inet_ntop(AF_INET, &a, text, sizeof text);
        return std::string(text);
    };
    // The device is picked by its MAC. Of the settings, only address, mask, gateway and TCP port
    // are passed on; host name, DHCP flag and the other ports in the record have no effect here.
    const devsim::Outcome o =
        world().changeNetwork(readText(cfg.mac, sizeof cfg.mac), readText(cfg.userName, sizeof cfg.userName),
                              readText(cfg.password, sizeof cfg.password), dotted(cfg.address),
                              dotted(cfg.mask), dotted(cfg.gateway), cfg.tcpPort, waitMs);
    // Must come before the general check: both account failures share one code in this call, where
    // codeOf would be asked otherwise.
    if (o.status == devsim::Status::WrongPassword || o.status == devsim::Status::NoSuchUser)
        return fail(BRENIX_ERR_VERIFY_FAILED, BRENIX_ERR_VERIFY_FAILED);
    if (!o.ok())
        return fail(codeOf(o), codeOf(o));
    return succeed(1);
}

BRENIX_API int32_t Brenix_GetSpecialConfig(int32_t loginHandle, void* buffer, int32_t kind, int32_t waitMs)
{
    (void)waitMs;
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    if (!buffer)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    const int deviceId = world().sessionDevice(loginHandle);
    // The handle check above lets lost logins through, and no request follows that could refuse
    // them, so the session's state is asked for here.
    if (!deviceId || world().sessionLost(loginHandle))
        return fail(BRENIX_ERR_NOT_LOGGED_IN, 0);
    // A pending configuration fault is taken before the kind is looked at, and its value becomes
    // the error code as it stands, without codeOf.
    if (auto fault = world().takeFault(deviceId, devsim::Op::Config))
        return fail(*fault, 0);
    // No size comes with the buffer, so nothing is written into it.
    if (kind != BRENIX_SPECIAL_ABILITY && kind != BRENIX_SPECIAL_DISK && kind != BRENIX_SPECIAL_STATE)
        return fail(BRENIX_ERR_NOT_SUPPORTED, 0);
    return succeed(1);
}

// ---- Device log and record search ----

BRENIX_API int32_t Brenix_FindDeviceLog(int32_t loginHandle, const BrenixLogCondition* condition,
                                        void* buffer, int32_t size, int32_t waitMs)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    // The buffer must hold at least the leading count. This also keeps the subtraction of 4 below
    // from wrapping around.
    if (!condition || !buffer || size < int32_t(sizeof(int32_t)) || condition->position < 0)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    // Whole entries that fit behind the count: 500 bytes give 496 / 160 = 3, 20484 bytes give the
    // full 128, and 4 bytes give 0, so only the count is written.
    const size_t room = std::min<size_t>(BRENIX_LOG_MAX_ENTRIES, (size_t(size) - 4) / sizeof(BrenixLogEntry));
    std::vector<devsim::LogEntry> entries;
    const devsim::Outcome o =
        world().findLogs(loginHandle, condition->type, fromLocalTime(condition->begin),
                         fromLocalTime(condition->end), condition->position, room, &entries, waitMs);
    if (!o.ok())
        return fail(codeOf(o), 0);
    auto* bytes = static_cast<uint8_t*>(buffer);
    const int32_t count = int32_t(entries.size());
    std::memcpy(bytes, &count, sizeof count);
    for (size_t i = 0; i < entries.size(); ++i) {
        BrenixLogEntry e{};
        copyText(e.type, sizeof e.type, entries[i].type);
        copyText(e.user, sizeof e.user, entries[i].user);
        copyText(e.content, sizeof e.content, entries[i].content);
        e.time = toLocalTime(entries[i].time);
        e.position = entries[i].position;
        // Entry i starts at 4 + i * 160, so the third one is at byte 324. Building it locally and
        // copying it works for any alignment of the buffer.
        std::memcpy(bytes + 4 + i * sizeof e, &e, sizeof e);
    }
    return succeed(1);
}

// bufferSize is in bytes, not records: 1880 makes room for 10 records of 188 bytes, and 12032 is
// needed for a full answer of 64. A buffer smaller than one record is accepted and has room for
// none.
BRENIX_API int32_t Brenix_FindRecordFiles(int32_t loginHandle, const BrenixSearchCondition* condition,
                                          BrenixFileRecord* files, int32_t bufferSize, int32_t* count,
                                          int32_t waitMs)
{
    if (count)
        *count = 0;
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    // The limits on type keep the cast to RecordType below within the five values of the
    // interface.
    if (!condition || !files || !count || bufferSize < 0 || condition->type < 0 || condition->type > 4)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    // One answer carries at most 64 files; the caller asks again for the rest.
    const size_t room = std::min<size_t>(64, size_t(bufferSize) / sizeof(BrenixFileRecord));
    std::vector<devsim::Recording> found;
    const devsim::Outcome o = world().findRecordings(
        loginHandle, condition->channel, devsim::RecordType(condition->type),
        fromLocalFields(condition->begin), fromLocalFields(condition->end), room, &found, waitMs);
    if (!o.ok())
        return fail(codeOf(o), 0);
    for (size_t i = 0; i < found.size(); ++i) {
        BrenixFileRecord r{};
        r.channel = found[i].channel;
        r.size = found[i].sizeKb;
        copyText(r.fileName, sizeof r.fileName, found[i].fileName);
        r.begin = toLocalTime(found[i].begin);
        r.end = toLocalTime(found[i].end);
        files[i] = r;
    }
    *count = int32_t(found.size());
    return succeed(1);
}

// ---- PTZ, control, time ----

static int32_t ptz(int32_t loginHandle, int32_t channel, int32_t command, int32_t p1, int32_t p2, int32_t p3,
                   bool stop)
{
    // The three exported PTZ calls end here and differ only in how they fill p1 to p3 and the stop
    // flag.
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    const devsim::Outcome o = world().ptz(loginHandle, channel, command, p1, p2, p3, stop);
    return o.ok() ? succeed(1) : fail(codeOf(o), 0);
}

BRENIX_API int32_t Brenix_PTZControl(int32_t loginHandle, int32_t channel, int32_t command, int32_t stop,
                                     int32_t speed)
{
    // The simple form has a single value: the speed travels as p1, and the other two are 0.
    return ptz(loginHandle, channel, command, speed, 0, 0, stop != 0);
}

BRENIX_API int32_t Brenix_PTZControlEx(int32_t loginHandle, int32_t channel, int32_t command, int32_t p1,
                                       int32_t p2, int32_t p3, int32_t stop)
{
    return ptz(loginHandle, channel, command, p1, p2, p3, stop != 0);
}

BRENIX_API int32_t Brenix_PTZControlBlock(int32_t loginHandle, int32_t channel, const int32_t* block)
{
    // Checked before the login, so a null block gives the parameter error even with an unknown
    // handle. The block must hold four values, as the last one is the stop flag.
    if (!block)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    // The block form carries the cruise commands; its command word is fixed.
    return ptz(loginHandle, channel, 31, block[0], block[1], block[2], block[3] != 0);
}

BRENIX_API int32_t Brenix_DeviceControl(int32_t loginHandle, int32_t type, int32_t waitMs)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    // Rebooting is the one control action offered. The login is checked first, so an unknown
    // handle is reported ahead of an unsupported type.
    if (type != 0)
        return fail(BRENIX_ERR_NOT_SUPPORTED, 0);
    const devsim::Outcome o = world().reboot(loginHandle, waitMs);
    return o.ok() ? succeed(1) : fail(codeOf(o), 0);
}

BRENIX_API int32_t Brenix_SetDeviceTime(int32_t loginHandle, const BrenixTime* time)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    if (!time || time->month < 1 || time->month > 12 || time->day < 1 || time->day > 31)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    // The caller's calendar fields are local time; fromLocalTime converts them to the form the
    // world takes.
    const devsim::Outcome o = world().setTime(loginHandle, fromLocalTime(*time));
    return o.ok() ? succeed(1) : fail(codeOf(o), 0);
}

// ---- LAN search ----

BRENIX_API int32_t Brenix_SearchDevice(void* buffer, int32_t size, int32_t* bytes, int32_t waitMs)
{
    if (bytes)
        *bytes = 0;
    if (!Sdk::instance().initialised())
        return fail(BRENIX_ERR_NOT_INITIALISED, 0);
    if (!buffer || !bytes || size < 0)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    std::vector<devsim::Device> found;
    const devsim::Outcome o = world().lanSearch(0, waitMs, &found);
    if (!o.ok())
        return fail(codeOf(o), 0);
    // Only whole records are written: 1000 bytes hold two of 400, and *bytes becomes 800. Devices
    // beyond that are left out and the call still returns 1, so a full buffer may mean there are
    // more.
    const size_t room = size_t(size) / sizeof(BrenixLanDevice);
    const size_t n = std::min(room, found.size());
    auto* out = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < n; ++i) {
        BrenixLanDevice r;
        fillLanRecord(&r, found[i]);
        std::memcpy(out + i * sizeof r, &r, sizeof r);
    }
    *bytes = int32_t(n * sizeof(BrenixLanDevice));
    return succeed(1);
}

BRENIX_API int32_t Brenix_SearchDeviceCallback(BrenixSearchCallback callback, void* user, int32_t waitMs)
{
    if (!Sdk::instance().initialised())
        return fail(BRENIX_ERR_NOT_INITIALISED, 0);
    if (!callback)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    // Written by the listening thread and read here after join, which orders the two accesses. The
    // lambda holds references to this frame, so the join must come before the function returns.
    devsim::Outcome o;
    // The answers arrive on a listening thread of the library; the call returns when it is done.
    std::thread listener([&] {
        std::vector<devsim::Device> found;
        o = world().lanSearch(0, waitMs, &found);
        if (!o.ok())
            return;
        for (const devsim::Device& dev : found) {
            BrenixLanDevice r;
            fillLanRecord(&r, dev);
            // The record is a local of the loop, so the callback must copy what it wants to keep.
            callback(&r, user);
        }
    });
    listener.join();
    // The result is stored here and not in the listener, because the last error belongs to a
    // thread and the caller could not read one set over there.
    return o.ok() ? succeed(1) : fail(codeOf(o), 0);
}
