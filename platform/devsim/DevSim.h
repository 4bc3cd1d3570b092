#pragma once
// devsim: an in-process world of simulated surveillance devices.
//
// No device and no vendor SDK is reachable from this machine, so every SDK stand-in under
// platform/ (Brenix, the cloud client, the other vendors) answers from this one world. The world
// is loaded from a JSON file (env PELKO_WORLD, or World::load); tests write their own files, the
// demo world is platform/devsim/worlds/demo.json. Every device lives on a loopback address; a
// world file naming any other address is refused.
//
// Two sides:
//  - the stand-in side: log in, stream, search, play back, configure ... Calls block the calling
//    thread for as long as the device takes to answer (see setAnswerDelay); media, alarms and
//    link losses arrive on the world's own threads, never on the caller's.
//  - the control side: tests and the demo change the world while it runs (take a device offline,
//    make it unreachable, refuse the next call with a given SDK code, raise an alarm, drop a
//    link, slow answers, script upgrade progress) and read what the devices saw (DeviceStats).
//
// Times are seconds since 1970-01-01 UTC unless a name says otherwise; the world file writes
// them as local date-times ("2024-01-02T03:04:05").
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#define DEVSIM_API __attribute__((visibility("default")))

namespace devsim {

// ---- What a device is ------------------------------------------------------------------------

enum class Codec
{
    H264,
    H265
};

struct UserAccount
{
    std::string name;
    std::string password;
    std::string group;   // the device's user group ("admin", "user")
    bool locked = false; // a locked account refuses every login
    std::string memo;
    std::vector<std::string> rights; // names from the device's right list
    bool sharable = true;
    uint8_t reserved = 0;
};

// A group of the device's own user database.
struct UserGroup
{
    std::string name;
    std::string memo;
    std::vector<std::string> rights;
};

// The clips of one channel, by clip name (see Clip below).
struct ChannelStreams
{
    std::string main;
    std::string sub;
};

// An access point in range of a device's wireless interface, as its Wi-Fi search reports it.
struct AccessPoint
{
    std::string ssid;
    int level = 3;          // signal 0 to 5
    std::string encryption; // "WEP", "WPA2" ... or empty
    std::string authMode;
    std::string text; // the entry's text taken over into the device's Wi-Fi record
};

// One partition of a device's disk, as its storage record reports it.
struct DiskPartition
{
    int kind = 0; // 0 read/write, 1 read-only, 2 unnamed, 3 redundant, 4 snapshot
    int totalMB = 0;
    int freeMB = 0;
    int status = 0;          // 0 normal, else an error
    int64_t recordStart = 0; // oldest and newest recording (UTC seconds); 0: none
    int64_t recordEnd = 0;
};

struct Disk
{
    int physicalNo = 0; // the disk's number on the device
    std::vector<DiskPartition> partitions;
};

struct Device
{
    int id = 0; // world-wide id, from the file or 1, 2, ... in file order
    std::string name;
    int vendor = 0;      // 0 own protocol, 1 ONVIF, 2 Hikvision, 3 Dahua
    int loginType = 0;   // how a client reaches it: 0 IPv4 address, 2 cloud serial, 4 UUID, 5 IPv6
    std::string address; // IPv4 loopback address ("127.0.0.11"); may be empty for a cloud-only device
    std::string ipv6;    // "::1" or empty
    int port = 34567;
    std::string mask; // network values the LAN search reports
    std::string gateway;
    std::string cloudSerial;
    std::string uuid;
    std::string mac; // "00:12:34:56:78:9a"
    std::string firmware;
    int deviceType = 2;
    int analogChannels = 0;
    int digitalChannels = 0;
    int alarmInputs = 0;
    int alarmOutputs = 0;
    bool online = true;     // powered and running
    bool reachable = true;  // its address answers from this computer
    bool lanVisible = true; // answers a LAN search (also when not reachable by address)
    std::vector<UserAccount> users;
    std::vector<std::string> rights; // the device's right list, as its user database names them
    std::vector<UserGroup> groups;
    std::vector<ChannelStreams> channels;  // one per channel, analog first then digital
    std::vector<int> abilities;            // ability bytes set in its ability record; empty: the usual set
    std::vector<AccessPoint> accessPoints; // what its Wi-Fi search finds
    int natState = -1;               // its version record's NAT state; -1: 3 with a cloud serial, else 0
    std::string natText;             // and NAT text; empty: "Connected" with a cloud serial
    std::vector<Disk> disks;         // its storage (at most 16 disks of 4 partitions)
    bool snapshotDisks = true;       // its storage record offers snapshot disks
    bool diskOperations = true;      // its storage record lets a client change disks
    std::vector<int> networkCameras; // a recorder's: ids of the cameras its network search finds
    bool clearFog = false;           // its camera records offer clear fog
    int fishEyeMount = -1;           // a fish-eye camera's mount (0 ceiling, 1 table, 2 wall); -1: none
    int channelNameBytes = 63;       // the longest channel name it holds; a longer one is refused (-40)

    int channelCount() const { return analogChannels + digitalChannels; }
};

// Record types as the devices and the client count them.
enum class RecordType
{
    All = 0,
    Alarm = 1,
    Motion = 2,
    Regular = 3,
    Manual = 4
};

struct Recording
{
    int channel = 0;
    RecordType type = RecordType::Regular;
    int64_t begin = 0;
    int64_t end = 0;
    int sizeKb = 0;       // computed from the channel's main clip when the file does not say
    std::string fileName; // device file name; carries "[R]", "[M]", "[A]" or "[H]" for its type

    // Whether any of it lies within [from, to): one that only touches the span has nothing in it.
    bool overlaps(int64_t from, int64_t to) const { return end > from && begin < to; }
};

struct LogEntry
{
    int64_t time = 0;
    std::string type;    // the device's log type word ("LogIn", "Reboot", "SaveConfig" ...)
    std::string user;    // who did it
    std::string content; // the entry's text
    int position = 0;    // index in the device's log, from 0, oldest first
};

// Log categories a log query filters by (0 all); the number for a type word.
DEVSIM_API int logCategory(const std::string& type);

struct CloudAccount
{
    std::string name;
    std::string password;
    std::vector<std::string> devices; // cloud serials of the account's devices
};

struct Reachability
{
    bool known = false;     // some device of the world has this address
    bool reachable = false; // and it answers now
};

struct Settings
{
    int failDelayMs = 100;      // how long a call to a device that does not answer takes, at most
    int lanSearchDelayMs = 100; // how long a LAN search listens, at most (never past its time-out)
    int downloadSpeed = 16;     // downloads run this many times faster than real time
    int rebootMs = 2000;        // how long a rebooting device stays away
};

// ---- Media -----------------------------------------------------------------------------------

// One encoded frame (an Annex-B access unit with its start codes; key frames carry their
// parameter sets). Valid only during the sink call that hands it over.
struct Frame
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool key = false;
    Codec codec = Codec::H264;
    int width = 0;
    int height = 0;
    int fps = 25;
    int64_t time = 0;     // the device's clock (live) or the recording's time (playback), UTC seconds
    int64_t sequence = 0; // frames delivered on this stream so far
};

// A short clip that the world loops to make a channel's stream.
struct ClipInfo
{
    std::string name;
    Codec codec = Codec::H264;
    int width = 0;
    int height = 0;
    int fps = 25;
    int frameCount = 0;
    int keyFrameCount = 0;
    size_t bytes = 0;
    int64_t bitRate = 0; // bits per second at the clip's frame rate
};

using FrameSink = std::function<void(const Frame&)>;
// Playback and download progress: total and done in KiB; finished once, at the end.
using PositionSink = std::function<void(int64_t totalKb, int64_t doneKb, bool finished)>;
// Talk audio from the device: one block of G.711 A-law samples (8 kHz, 40 ms).
using AudioSink = std::function<void(const uint8_t* alaw, size_t size)>;
// Upgrade progress: status 1 done, 2 running, 3 failed; total and sent as the script says.
using UpgradeSink = std::function<void(int status, int total, int sent)>;

// ---- Calls and their outcome -----------------------------------------------------------------

// Which call a fault waits for.
enum class Op
{
    Any,
    Login,
    Logout,
    Alarm,
    Stream,
    KeyFrame,
    Config,
    RecordSearch,
    Playback,
    Download,
    PlaybackControl,
    Ptz,
    Control,
    Talk,
    Log,
    Time,
    Upgrade,
    LanSearch,
    NetConfig,
    Cloud,
    Ping // an echo to the device's address (isReachable)
};

enum class Status
{
    Ok,
    TimedOut, // the device did not answer (offline, unreachable, too slow for the wait)
    WrongPassword,
    NoSuchUser,
    UserLocked,
    NotLoggedIn,     // the session is unknown or its link was lost
    InvalidArgument, // bad channel, unknown file, buffer too small ...
    NotFound,        // nothing matches (no recording in a span)
    NotSupported,
    SavedNeedsReboot, // a configuration was saved and takes effect after a reboot
    Fault,            // refused with an injected SDK code (faultCode)
};

struct Outcome
{
    Status status = Status::Ok;
    int faultCode = 0; // the SDK code given to failNextCall when status is Fault
    bool ok() const { return status == Status::Ok; }
};

// How a client names the device it logs in to.
struct LoginTarget
{
    enum Kind
    {
        Address,
        CloudSerial,
        Uuid
    } kind = Address;
    std::string text; // address, serial or UUID
    int port = 0;     // address logins only
};

enum class AlarmKind
{
    LocalInput = 1,
    NetInput = 2,
    Manual = 3,
    Motion = 4,
    VideoLoss = 5,
    Blind = 6,
    DiskError = 11,
    DiskFull = 12,
    VideoAnalysis = 25
};

struct Alarm
{
    int deviceId = 0;
    int channel = 0;
    AlarmKind kind = AlarmKind::Motion;
    int status = 0;   // 0 the alarm starts, 1 it ends
    int64_t time = 0; // the device's clock
};

// Receives what happens to the sessions a stand-in opened; called on the world's event thread.
class SessionListener
{
public:
    virtual ~SessionListener() = default;
    // The session's link is gone (device offline, link dropped, reboot). The session stays known
    // as lost until it is logged out.
    virtual void onLinkLost(int session, int deviceId) = 0;
    // An alarm of the session's device, for sessions that subscribed.
    virtual void onAlarm(int session, const Alarm& alarm) = 0;
    // A device whose links were lost answers again.
    virtual void onDeviceBack(int deviceId) { (void)deviceId; }
};

struct PlaybackRequest
{
    int channel = 0;
    std::string fileName; // a recording of the channel; empty: the span below
    int64_t begin = 0;    // span of a time playback or download
    int64_t end = 0;
    bool download = false; // as fast as Settings::downloadSpeed instead of 25 fps
};

enum class PlaybackAction
{
    Pause,
    Resume,
    Seek,
    Speed
};

struct UpgradeStep
{
    int status = 2; // 1 done, 2 running, 3 failed
    int total = 0;
    int sent = 0;
    int delayMs = 50; // before this step is reported
};

// What a device saw, for tests.
struct DeviceStats
{
    int logins = 0; // successful logins
    int failedLogins = 0;
    int sessions = 0;  // sessions open now (lost ones included)
    int streams = 0;   // live streams running now
    int playbacks = 0; // playbacks and downloads running now
    int keyFrameRequests = 0;
    int ptzCommands = 0;
    int lastPtzCommand = -1;
    int lastPtzChannel = -1;
    int lastPtzValues[3] = {0, 0, 0};
    bool lastPtzStop = false;
    int reboots = 0;
    int timeSets = 0;
    int configWrites = 0;
    int upgrades = 0; // upgrades the device took on (refused ones are not counted)
    int64_t talkBytesReceived = 0;
    int64_t talkBlocksReceived = 0;
    std::vector<uint8_t> lastTalkBlock; // the last block the client sent while talking
    bool alarmSubscribed = false;       // any session subscribed
};

// ---- What the SDK stand-ins ask of the world ---------------------------------------------------

// The stand-ins reach the world only through this interface, which they get from
// DevSim_StandInWorld() after opening libdevsim.so at first use (platform/devsim/loader): a library
// that links a stand-in then loads without the simulator. World implements it; a signature that
// differs from World's leaves World abstract and does not build.
class StandInWorld
{
public:
    virtual std::vector<Device> devices() const = 0;
    virtual std::optional<Device> device(int id) const = 0;
    virtual std::vector<Recording> recordings(int deviceId, int channel = -1) const = 0;
    virtual Reachability isReachable(const std::string& address) const = 0;
    virtual std::optional<CloudAccount> cloudAccount(const std::string& name) const = 0;
    virtual std::optional<ClipInfo> channelClip(int deviceId, int channel, int stream) const = 0;

    virtual void addListener(SessionListener* listener) = 0;
    virtual void removeListener(SessionListener* listener) = 0;
    virtual Outcome login(const LoginTarget& target, int vendor, const std::string& user,
                          const std::string& password, int timeoutMs, SessionListener* listener, int* session,
                          Device* device = nullptr) = 0;
    virtual Outcome logout(int session) = 0;
    virtual int sessionDevice(int session) const = 0;
    virtual bool sessionLost(int session) const = 0;
    virtual Outcome subscribeAlarms(int session, bool on) = 0;
    virtual Outcome openStream(int session, int channel, int stream, FrameSink sink, int* streamId) = 0;
    virtual bool closeStream(int streamId) = 0;
    virtual Outcome requestKeyFrame(int session, int channel, int stream) = 0;
    virtual Outcome getConfig(int session, int command, int channel, size_t requestedSize,
                              std::vector<uint8_t>* out, int waitMs) = 0;
    virtual Outcome setConfig(int session, int command, int channel, const uint8_t* data, size_t size,
                              int waitMs) = 0;
    virtual Outcome findRecordings(int session, int channel, RecordType type, int64_t begin, int64_t end,
                                   size_t maxCount, std::vector<Recording>* out, int waitMs) = 0;
    virtual Outcome findLogs(int session, int category, int64_t begin, int64_t end, int position,
                             size_t maxCount, std::vector<LogEntry>* out, int waitMs) = 0;
    virtual Outcome ptz(int session, int channel, int command, int p1, int p2, int p3, bool stop) = 0;
    virtual Outcome reboot(int session, int waitMs) = 0;
    virtual Outcome setTime(int session, int64_t utcSeconds) = 0;
    virtual Outcome openPlayback(int session, const PlaybackRequest& request, FrameSink frames,
                                 PositionSink position, int* playbackId) = 0;
    virtual bool closePlayback(int playbackId) = 0;
    virtual Outcome controlPlayback(int playbackId, PlaybackAction action, int value) = 0;
    virtual Outcome startTalk(int session, AudioSink sink, int* talkId) = 0;
    virtual bool stopTalk(int talkId) = 0;
    virtual Outcome sendTalk(int talkId, const uint8_t* data, size_t size) = 0;
    virtual Outcome startUpgrade(int session, const std::string& path, bool online, UpgradeSink sink,
                                 int* upgradeId) = 0;
    virtual int upgradeStatus(int upgradeId) const = 0;
    virtual bool closeUpgrade(int upgradeId) = 0;
    virtual Outcome lanSearch(int vendor, int timeoutMs, std::vector<Device>* out) = 0;
    virtual Outcome changeNetwork(const std::string& mac, const std::string& user,
                                  const std::string& password, const std::string& address,
                                  const std::string& mask, const std::string& gateway, int port,
                                  int waitMs) = 0;
    virtual std::optional<int> takeFault(int deviceId, Op op) = 0;

protected:
    ~StandInWorld() = default;
};

// ---- The world -------------------------------------------------------------------------------

class WorldImpl;

class DEVSIM_API World : public StandInWorld
{
public:
    // The process-wide world. On first use it loads the file named by env PELKO_WORLD, when set.
    static World& instance();

    // Replaces the whole world (open sessions are lost first). A refused file leaves the world
    // as it was and says why in error.
    bool load(const std::string& path, std::string* error = nullptr);
    // The same from JSON text; clip and file names are resolved against baseDir.
    bool loadJson(const std::string& json, const std::string& baseDir = {}, std::string* error = nullptr);
    // An empty world.
    void reset();
    std::string worldFile() const;

    // ---- Looking at the world ----
    std::vector<Device> devices() const;
    std::optional<Device> device(int id) const;
    // The device with this address (and port, when port > 0), cloud serial, UUID or MAC; 0 if none.
    int findDevice(const std::string& key, int port = 0) const;
    // Whether an address belongs to the world, and whether it answers now. A ping held for a
    // device of that address (holdAnswers with Op::Ping) waits here until the hold is released: a
    // slow answer, or a name lookup that takes its time.
    Reachability isReachable(const std::string& address) const;
    std::vector<CloudAccount> cloudAccounts() const;
    std::optional<CloudAccount> cloudAccount(const std::string& name) const;
    std::vector<Recording> recordings(int deviceId, int channel = -1) const;
    std::vector<LogEntry> logs(int deviceId) const;
    // The device's clock now (UTC seconds); it follows set-time calls.
    int64_t deviceClock(int deviceId) const;
    Settings settings() const;
    DeviceStats stats(int deviceId) const;
    // The clip a channel streams (stream 0 main, 1 sub); nullopt for a bad channel.
    std::optional<ClipInfo> channelClip(int deviceId, int channel, int stream) const;
    // A stored configuration record; empty when none was stored.
    std::vector<uint8_t> configRecord(int deviceId, int command, int channel) const;

    // ---- Changing the world while it runs ----
    void setOnline(int deviceId, bool online);       // offline drops every link of the device
    void setReachable(int deviceId, bool reachable); // logins by address and pings time out
    // The next call of kind op (Op::Any: of any kind) on that device is refused with sdkCode.
    // deviceId 0: the next such call on any device, or a call bound to no device (LAN search,
    // network change, cloud). Faults queue up in order.
    void failNextCall(int deviceId, int sdkCode, Op op = Op::Any);
    void clearFaults();
    // Stores a configuration record as if the device had been given it (no write is counted):
    // what the device answers for that command and channel from then on.
    void putConfigRecord(int deviceId, int command, int channel, const std::vector<uint8_t>& record);
    void raiseAlarm(int deviceId, int channel, AlarmKind kind, int status = 0);
    void dropLink(int deviceId);                                        // every session of the device is lost
    void setAnswerDelay(int deviceId, std::chrono::milliseconds delay); // 0 answers at once
    // Calls of kind op to the device (Op::Login, Op::Logout and Op::Ping) wait without a time-out
    // until the hold is released or the world is replaced: a test acts while such a call is under
    // way.
    void holdAnswers(int deviceId, Op op, bool hold);
    // How many calls of kind op to the device wait at a hold now.
    int heldCalls(int deviceId, Op op) const;
    // The steps the next upgrades of the device report; an empty script restores the default.
    void scriptUpgrade(int deviceId, std::vector<UpgradeStep> steps);
    void addRecording(int deviceId, const Recording& recording);
    void addLog(int deviceId, const LogEntry& entry);
    void setSettings(const Settings& settings);

    // ---- The stand-in side ----
    // Listeners must stay alive until removeListener returned; that call waits for a callback of
    // the listener that is running on the event thread (unless called from it).
    void addListener(SessionListener* listener);
    void removeListener(SessionListener* listener);

    // vendor: the protocol of the stand-in; a device of another vendor does not answer.
    Outcome login(const LoginTarget& target, int vendor, const std::string& user, const std::string& password,
                  int timeoutMs, SessionListener* listener, int* session, Device* device = nullptr);
    Outcome logout(int session);
    int sessionDevice(int session) const; // 0 for an unknown session
    bool sessionLost(int session) const;
    Outcome subscribeAlarms(int session, bool on);

    // Frames go to sink on the stream's own thread at the clip's frame rate until closeStream.
    Outcome openStream(int session, int channel, int stream, FrameSink sink, int* streamId);
    // Returns after the stream's sink has returned for the last time (unless called from the
    // sink itself). False for an unknown id.
    bool closeStream(int streamId);
    Outcome requestKeyFrame(int session, int channel, int stream);

    // A stored record, or requestedSize zero bytes when none is stored.
    Outcome getConfig(int session, int command, int channel, size_t requestedSize, std::vector<uint8_t>* out,
                      int waitMs);
    Outcome setConfig(int session, int command, int channel, const uint8_t* data, size_t size, int waitMs);

    // Recordings of the channel of that type (All: any) overlapping [begin, end), by begin time.
    Outcome findRecordings(int session, int channel, RecordType type, int64_t begin, int64_t end,
                           size_t maxCount, std::vector<Recording>* out, int waitMs);
    // Log entries of a category (0 all) within [begin, end], from position on, oldest first.
    Outcome findLogs(int session, int category, int64_t begin, int64_t end, int position, size_t maxCount,
                     std::vector<LogEntry>* out, int waitMs);

    Outcome ptz(int session, int channel, int command, int p1, int p2, int p3, bool stop);
    Outcome reboot(int session, int waitMs);
    Outcome setTime(int session, int64_t utcSeconds);

    // Frames and positions go to the sinks on the playback's own thread.
    Outcome openPlayback(int session, const PlaybackRequest& request, FrameSink frames, PositionSink position,
                         int* playbackId);
    // Returns after the playback's sinks returned for the last time (unless called from them).
    bool closePlayback(int playbackId);
    // Seek: value seconds from the begin. Speed: value -3..3, negative slower, 0 normal.
    Outcome controlPlayback(int playbackId, PlaybackAction action, int value);

    // The device sends audio blocks to sink every 40 ms on the talk's own thread.
    Outcome startTalk(int session, AudioSink sink, int* talkId);
    bool stopTalk(int talkId);
    Outcome sendTalk(int talkId, const uint8_t* data, size_t size);

    // Runs the device's upgrade script on the upgrade's own thread. A local upgrade needs an
    // existing file at path.
    Outcome startUpgrade(int session, const std::string& path, bool online, UpgradeSink sink, int* upgradeId);
    int upgradeStatus(int upgradeId) const; // 0 unknown, else the last step's status
    bool closeUpgrade(int upgradeId);       // waits for the upgrade's sink like closeStream

    // Devices of a vendor that answer a LAN search now; blocks for the search's listening time.
    Outcome lanSearch(int vendor, int timeoutMs, std::vector<Device>* out);
    // A recorder's address change of a camera on its network (its code-64 record).
    Outcome changeAddressOnNetwork(int session, int channel, const uint8_t* data, size_t size, int waitMs);
    // Changes a device's address without a login (found by MAC); the new address must be
    // loopback. User and password must match a device account.
    Outcome changeNetwork(const std::string& mac, const std::string& user, const std::string& password,
                          const std::string& address, const std::string& mask, const std::string& gateway,
                          int port, int waitMs);
    // For stand-ins that are bound to no device (the cloud client): takes a queued fault.
    std::optional<int> takeFault(int deviceId, Op op);

    World(const World&) = delete;
    World& operator=(const World&) = delete;

private:
    World();
    ~World();
    std::unique_ptr<WorldImpl> d;
};

// Clip catalogue: the clips shipped in the library and any loaded from files.
DEVSIM_API std::vector<std::string> builtInClips();
DEVSIM_API std::optional<ClipInfo> clipInfo(const std::string& name);

// True for 127.0.0.0/8 and ::1 (the only addresses a world may use).
DEVSIM_API bool isLoopbackAddress(const std::string& address);

} // namespace devsim

// For C callers (the core's reachability seam): -1 the address is not a device of the world,
// 0 it is one and does not answer now, 1 it answers.
extern "C" DEVSIM_API int DevSim_IsReachable(const char* address);

// The world as the stand-ins see it; the one name they look up in the library.
extern "C" DEVSIM_API devsim::StandInWorld* DevSim_StandInWorld();
