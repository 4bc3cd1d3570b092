#pragma once
// The world's state. One mutex guards devices, sessions, media and faults; nothing blocks while
// holding it (answer delays and thread joins happen after it is released).
#include "platform/devsim/Clip.h"
#include "platform/devsim/DevSim.h"
#include "platform/devsim/Threads.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace devsim::detail {

struct DeviceState
{
    Device dev;
    std::vector<Recording> recordings; // ordered by begin
    std::vector<LogEntry> logs;        // ordered by position
    std::map<std::pair<int, int>, std::vector<uint8_t>> configs;
    std::set<std::pair<int, int>> rebootOnSave;
    std::shared_ptr<std::atomic<int64_t>> clockOffset = std::make_shared<std::atomic<int64_t>>(0);
    std::chrono::milliseconds delay{0};
    std::vector<UpgradeStep> upgradeScript;
    DeviceStats stats;
    std::vector<std::shared_ptr<const Clip>> mainClips; // per channel
    std::vector<std::shared_ptr<const Clip>> subClips;
    bool linksLost = false; // links were lost since the device last answered
    uint64_t rebootEpoch = 0;
    bool mailTestPasses = false; // the device's mail server would take a test mail
    bool keepMailTests = false;  // tests read what a mail test sent
    // The user database as the world file gave it: what a reset of the users restores.
    std::vector<UserAccount> factoryUsers;
    std::vector<UserGroup> factoryGroups;
    std::vector<std::string> factoryRights;
};

// A configuration record the device was never given: its default for the configuration
// library's commands (the device's own records: WorldConfigDefaults.cpp), else zeros.
std::vector<uint8_t> defaultConfigRecord(const DeviceState& s, int command, int channel, size_t requestedSize,
                                         int64_t clock);
// The network services' defaults (WorldNetwork.cpp); false for another command.
bool fillNetworkRecord(const DeviceState& s, int command, std::vector<uint8_t>& r);
// A mail test (false for another command): answered by the device's "mailTestPasses" and not
// kept, as it carries a password, unless the device's "keepMailTests" asks for it (tests only).
bool answerMailTest(DeviceState& s, int command, const uint8_t* data, size_t size, Outcome* out);
constexpr int kMailServerUnreachable = -11613;
// The push-message clear (net service 1005) empties the device's list of subscribed phones: the
// count of its push-message record becomes 0. Nothing for another command.
void clearPushSubscribers(DeviceState& s, int command);

// The device's own user database (WorldUsers.cpp): defaults for what the world file leaves out,
// the whole database as the user-manager read answers it, and the changes of one user, password
// or group.
void completeUserDatabase(Device& dev);
bool isUserDatabaseCommand(int command);
std::vector<uint8_t> userDatabaseRecord(const Device& dev);
Outcome changeUserDatabase(Device& dev, int command, const uint8_t* data, size_t size);
std::vector<uint8_t> requestWithoutPasswords(int command, const uint8_t* data, size_t size);
// The device's disks (WorldDisks.cpp): the storage record the disk read answers, and a disk
// control request applied to them.
bool isDiskInfoCommand(int command);
bool isDiskControlCommand(int command);
std::vector<uint8_t> diskInfoRecord(const Device& dev);
Outcome controlDisks(Device& dev, const uint8_t* data, size_t size);
// The maintenance records (WorldMaintenance.cpp): the defaults of the reset offer, automatic
// maintenance, firmware information and export (false for another command); a reset of the
// categories a resume-default record names; an import (false: not a configuration of this kind,
// nothing changed).
bool fillMaintenanceRecord(const DeviceState& s, int command, std::vector<uint8_t>& r);
void resumeDefaults(DeviceState& s, const uint8_t* data, size_t size);
bool importConfiguration(DeviceState& s, const uint8_t* data, size_t size);
// The encode record's default (WorldEncode.cpp); a shorter record is left alone.
void fillEncodeRecord(const DeviceState& s, std::vector<uint8_t>& record);
// The system records (WorldSystem.cpp): the general record's clock words set from a device clock,
// the device clock a saved general record names (false when its words are no valid time), and the
// PTZ and serial port defaults; a shorter record is left alone.
void putGeneralClock(std::vector<uint8_t>& record, int64_t clock);
bool generalClock(const uint8_t* data, size_t size, int64_t* clock);
void fillPtzRecord(const DeviceState& s, std::vector<uint8_t>& record);
void fillUartRecord(std::vector<uint8_t>& record);
// The alarm records' defaults (WorldAlarm.cpp); false for another command.
// A recorder's digital channel records (the channel table, its remote-channel abilities, the
// searches of its network, the channel states and modes), built from the cameras on its network;
// false for other commands.
bool fillChannelRecord(const std::map<int, DeviceState>& devices, const DeviceState& s, int command,
                       int channel, std::vector<uint8_t>& r);
// The camera an address change names (by MAC, else by name) on a recorder's network, with the
// request's user, password and new network; false when the record names none.
struct AddressChange
{
    std::string mac, user, password, address, mask, gateway;
};
bool parseAddressChange(const std::map<int, DeviceState>& devices, const DeviceState& recorder,
                        const uint8_t* data, size_t size, AddressChange* out);
bool fillAlarmRecord(const DeviceState& s, int command, int channel, std::vector<uint8_t>& r);
// The per-channel schedule records, record settings and snapshot settings (WorldSchedule.cpp):
// they exist for the device's channels only; a shorter record is left alone.
bool isScheduleCommand(int command);
void fillScheduleRecord(int command, std::vector<uint8_t>& record);

struct SessionState
{
    int deviceId = 0;
    SessionListener* listener = nullptr;
    std::string user;
    bool lost = false;
    bool alarms = false;
};

// State shared between a playback's control calls and its thread (under the job's mutex).
struct PlaybackControl
{
    bool paused = false;
    int speed = 0;
    int64_t seekFrame = -1;
    int64_t totalFrames = 0;
    int fps = 25;
    int clipFrames = 1;
    std::vector<bool> clipKeys;
};

struct StreamControl
{
    std::atomic<bool> keyFrame{false};
    int channel = 0;
    int stream = 0;
};

struct MediaState
{
    enum Kind
    {
        Stream,
        Playback,
        Talk,
        Upgrade
    } kind = Stream;
    int session = 0;
    int deviceId = 0;
    std::shared_ptr<Job> job;
    std::shared_ptr<PlaybackControl> playback;
    std::shared_ptr<StreamControl> stream;
    std::shared_ptr<std::atomic<int>> upgradeStatus;
    bool download = false;
};

struct ParsedWorld
{
    std::map<int, DeviceState> devices;
    std::vector<CloudAccount> cloudAccounts;
    Settings settings;
};

// What one world may ask for in all its devices together: a file that asks for more is refused,
// so a world cannot take the process's memory.
constexpr size_t kMaxWorldRecordings = 200000;
constexpr size_t kMaxWorldConfigBytes = 64 * 1024 * 1024;

// Reads a world file's JSON; clips resolve against baseDir. A clip is a built-in one or a file in
// baseDir or below it (without a baseDir only built-in clips are found).
bool parseWorld(const std::string& json, const std::string& baseDir, ParsedWorld* out, std::string* error);

// Recording sizes from the channel's main clip, and file names that carry the type.
int recordingSizeKb(const DeviceState& device, const Recording& recording);
std::string recordingFileName(const Recording& recording, Codec codec);

// One 40 ms block of G.711 A-law: the tone a device sends back while talking.
const std::vector<uint8_t>& toneBlock();
uint8_t linearToAlaw(int16_t sample);

int64_t nowUtc();

class WorldState
{
public:
    WorldState();
    ~WorldState();

    std::mutex mutex;
    std::map<int, DeviceState> devices;
    std::vector<CloudAccount> cloudAccounts;
    Settings settings;
    std::string file;
    std::map<int, SessionState> sessions;
    std::map<int, MediaState> media;
    struct Fault
    {
        int deviceId;
        Op op;
        int code;
    };
    std::vector<Fault> faults;
    // Answers held back by World::holdAnswers, and how many calls wait at each hold now.
    std::set<std::pair<int, Op>> holds;
    std::map<std::pair<int, Op>, int> heldCalls;
    std::condition_variable holdReleased;
    std::set<SessionListener*> listeners;
    Dispatcher events;

    static int nextId();

    // ---- under the mutex ----
    std::optional<int> takeFaultLocked(int deviceId, Op op);
    DeviceState* deviceLocked(int id);
    void addLogLocked(DeviceState& device, const std::string& type, const std::string& user,
                      const std::string& content);
    // Marks the device's sessions lost and collects their media; the caller stops the jobs
    // (withoutLock) and then the events go out.
    std::vector<std::shared_ptr<Job>> loseLinksLocked(int deviceId,
                                                      std::vector<std::pair<int, SessionListener*>>* lost);
    void postLost(const std::vector<std::pair<int, SessionListener*>>& lost, int deviceId);
    bool sessionLiveLocked(int session) const;
    // The media entry of that id and kind, or null.
    MediaState* mediaLocked(int id, MediaState::Kind kind);
    // The device, if the session that reached it is still there and not lost.
    DeviceState* liveDeviceLocked(int session, int deviceId);
    // Keeps a started media job under a new id, written to *id when asked; the entry, for the kind's
    // own state.
    MediaState& addMediaLocked(MediaState::Kind kind, int session, int deviceId, std::shared_ptr<Job> job,
                               int* id);
    // Tells every listener the device answers again.
    void postDeviceBackLocked(int deviceId);
    // Waits, the mutex released meanwhile, while the device's answers of kind op are held back.
    void waitWhileHeldLocked(std::unique_lock<std::mutex>& lock, int deviceId, Op op);

    // ---- without the mutex ----
    // Checks the session, takes a fault of op, then waits as long as the device takes to answer.
    Outcome enter(int session, Op op, int waitMs, int* deviceId, std::string* user = nullptr);
    // enter(), then body(device, user) under the mutex; a device gone meanwhile is NotLoggedIn.
    template <typename Body> Outcome onDevice(int session, Op op, int waitMs, Body body)
    {
        int deviceId = 0;
        std::string user;
        Outcome o = enter(session, op, waitMs, &deviceId, &user);
        if (!o.ok())
            return o;
        std::lock_guard<std::mutex> lock(mutex);
        DeviceState* s = deviceLocked(deviceId);
        if (!s)
            return Outcome{Status::NotLoggedIn, 0};
        return body(*s, user);
    }
    // Sleeps as long as a device with this answer delay takes; TimedOut when that is past the wait
    // (0: the usual 5 s).
    static Outcome answerAfter(std::chrono::milliseconds delay, int waitMs);
    // Removes a media entry of that kind and stops its job; false when there is none.
    bool closeMedia(int id, MediaState::Kind kind);
    // Waits as long as a call to a device that does not answer takes.
    Outcome noAnswer(int waitMs);
    void dropLinks(int deviceId);
    void replace(ParsedWorld world, const std::string& file);
    static void stopJobs(const std::vector<std::shared_ptr<Job>>& jobs);
};

} // namespace devsim::detail

namespace devsim {
class WorldImpl : public detail::WorldState
{
};
} // namespace devsim
