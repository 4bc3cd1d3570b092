// The world: loading, looking, control, sessions and the device calls that answer at once.
// Media (streams, playback, talk, upgrade) is in WorldMedia.cpp.
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

// With QtInfoMsg as the threshold, debug messages of this category are off unless logging rules
// turn them on.
Q_LOGGING_CATEGORY(lcDevsim, "devsim", QtInfoMsg)

namespace devsim::detail {

namespace {
// Sessions and media draw from the same counter, so a session and a stream never share a number.
// It starts at 1 because 0 is what login() hands back for no session.
std::atomic<int> g_nextId{1};

bool sameMac(const std::string& a, const std::string& b)
{
    // An empty address equals nothing, not even another empty one, so devices without a MAC are
    // not found by an empty key. Letter case is ignored but separators count: "0a:1B" equals
    // "0A:1b", while "0a-1b" does not.
    return !a.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}
} // namespace

int64_t nowUtc()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

WorldState::WorldState() = default;

WorldState::~WorldState()
{
    // The jobs are collected under the lock and stopped after it is released. stop() waits for the
    // body to end, and a body that needs the world's mutex for its last step would otherwise never
    // get there.
    std::vector<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [id, m] : media)
            jobs.push_back(m.job);
        media.clear();
    }
    stopJobs(jobs);
}

int WorldState::nextId()
{
    return g_nextId.fetch_add(1);
}

std::optional<int> WorldState::takeFaultLocked(int deviceId, Op op)
{
    // The oldest fitting fault is used up by the call that meets it. Device 0 in a fault fits
    // every device, and Op::Any fits every operation. With {0, Any, 7} queued before {3, Login,
    // 9}, a first login to device 3 gets 7 and a second one gets 9.
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        const bool deviceMatches = it->deviceId == deviceId || it->deviceId == 0;
        if (deviceMatches && (it->op == op || it->op == Op::Any)) {
            const int code = it->code;
            faults.erase(it);
            return code;
        }
    }
    return std::nullopt;
}

DeviceState* WorldState::deviceLocked(int id)
{
    auto it = devices.find(id);
    return it == devices.end() ? nullptr : &it->second;
}

void WorldState::addLogLocked(DeviceState& device, const std::string& type, const std::string& user,
                              const std::string& content)
{
    LogEntry e;
    // Entries carry the device's own time: with an offset of 3600 they are stamped one hour ahead
    // of the host.
    e.time = nowUtc() + device.clockOffset->load();
    e.type = type;
    e.user = user;
    e.content = content;
    // The position is the entry's index in the log, counted from 0. findLogs() compares against
    // it, so entries must only be appended.
    e.position = int(device.logs.size());
    device.logs.push_back(e);
}

std::vector<std::shared_ptr<Job>>
WorldState::loseLinksLocked(int deviceId, std::vector<std::pair<int, SessionListener*>>* lost)
{
    // Marks the device's live sessions as lost and returns the jobs that have to end. Sessions and
    // media stay in their maps, so their owners can still log out or close them. The caller must
    // stop the jobs after releasing the mutex and only then report the losses.
    std::vector<std::shared_ptr<Job>> jobs;
    std::set<int> lostSessions;
    for (auto& [id, s] : sessions) {
        if (s.deviceId == deviceId && !s.lost) {
            s.lost = true;
            s.alarms = false;
            lostSessions.insert(id);
            lost->emplace_back(id, s.listener);
        }
    }
    // Upgrades are taken whatever their session, because logout() leaves an upgrade running after
    // its session is gone.
    for (auto& [id, m] : media)
        if (m.deviceId == deviceId && (lostSessions.count(m.session) || m.kind == MediaState::Upgrade))
            jobs.push_back(m.job);
    if (DeviceState* d = deviceLocked(deviceId); d && !lost->empty())
        d->linksLost = true;
    return jobs;
}

void WorldState::postLost(const std::vector<std::pair<int, SessionListener*>>& lost, int deviceId)
{
    // The mutex is held across the check and the post. removeListener() clears the session's
    // pointer under the same mutex, so it cannot slip in between and leave an event queued for a
    // listener that has been withdrawn.
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [session, listener] : lost) {
        // The listener may have gone while the media stopped.
        auto it = sessions.find(session);
        if (!listener || it == sessions.end() || it->second.listener != listener)
            continue;
        events.post(listener,
                    [listener, session = session, deviceId] { listener->onLinkLost(session, deviceId); });
    }
}

void WorldState::stopJobs(const std::vector<std::shared_ptr<Job>>& jobs)
{
    // Call this without the world's mutex: each stop() may wait for a thread to end. Null entries
    // are skipped.
    for (const auto& job : jobs)
        if (job)
            job->stop();
}

bool WorldState::sessionLiveLocked(int session) const
{
    auto it = sessions.find(session);
    return it != sessions.end() && !it->second.lost;
}

MediaState* WorldState::mediaLocked(int id, MediaState::Kind kind)
{
    // The kind must match as well as the number, so the id of a stream passed to close a playback
    // finds nothing.
    auto it = media.find(id);
    return it == media.end() || it->second.kind != kind ? nullptr : &it->second;
}

DeviceState* WorldState::liveDeviceLocked(int session, int deviceId)
{
    return sessionLiveLocked(session) ? deviceLocked(deviceId) : nullptr;
}

MediaState& WorldState::addMediaLocked(MediaState::Kind kind, int session, int deviceId,
                                       std::shared_ptr<Job> job, int* id)
{
    const int newId = nextId();
    MediaState& m = media[newId];
    m.kind = kind;
    m.session = session;
    m.deviceId = deviceId;
    m.job = std::move(job);
    if (id)
        *id = newId;
    return m;
}

void WorldState::postDeviceBackLocked(int deviceId)
{
    // Goes to every registered listener and not only to those with a session on the device, since
    // the sessions were lost when it went away.
    for (SessionListener* l : listeners)
        events.post(l, [l, deviceId] { l->onDeviceBack(deviceId); });
}

bool WorldState::closeMedia(int id, MediaState::Kind kind)
{
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const MediaState* m = mediaLocked(id, kind);
        if (!m)
            return false;
        // The entry is erased before the job is stopped, so a second close of the same id returns
        // false instead of waiting on the same job. The local shared_ptr keeps the job alive until
        // stop() returns.
        job = m->job;
        media.erase(id);
    }
    job->stop();
    return true;
}

void WorldState::waitWhileHeldLocked(std::unique_lock<std::mutex>& lock, int deviceId, Op op)
{
    // Holds match exactly, unlike faults: a hold on Op::Any does not keep back Op::Ping, and
    // device 0 does not stand for all devices.
    const std::pair<int, Op> key{deviceId, op};
    if (!holds.count(key))
        return;
    ++heldCalls[key];
    // The wait releases the world's mutex, so pointers and iterators the caller took before may be
    // stale afterwards and have to be looked up again.
    holdReleased.wait(lock, [&] { return !holds.count(key); });
    // The count is dropped when it reaches zero, so the map holds only operations with calls
    // blocked right now.
    if (--heldCalls[key] == 0)
        heldCalls.erase(key);
}

Outcome WorldState::answerAfter(std::chrono::milliseconds delay, int waitMs)
{
    // With a delay of 300 ms and a wait of 200, the caller sleeps 200 and gets TimedOut; with the
    // two swapped it sleeps 200 and gets Ok. A wait of zero or less counts as 5000 ms. This
    // sleeps, so it must be called without the mutex.
    if (delay.count() > 0) {
        const auto wait = std::chrono::milliseconds(waitMs > 0 ? waitMs : 5000);
        if (delay > wait) {
            std::this_thread::sleep_for(wait);
            return Outcome{Status::TimedOut, 0};
        }
        std::this_thread::sleep_for(delay);
    }
    return Outcome{};
}

void WorldState::dropLinks(int deviceId)
{
    std::vector<std::pair<int, SessionListener*>> lost;
    std::vector<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The sessions are marked lost before any job is stopped, so enter() refuses new calls
        // through them while the media is still winding down.
        jobs = loseLinksLocked(deviceId, &lost);
    }
    // No frame after the link-lost event: media stops first.
    stopJobs(jobs);
    postLost(lost, deviceId);
}

Outcome WorldState::noAnswer(int waitMs)
{
    int failDelay;
    {
        std::lock_guard<std::mutex> lock(mutex);
        failDelay = settings.failDelayMs;
    }
    // The shorter of the caller's wait and the configured delay counts: with failDelayMs at 300, a
    // wait of 1000 sleeps 300, a wait of 100 sleeps 100, and a wait of 0 means no limit and sleeps
    // 300.
    const int wait = waitMs > 0 ? std::min(waitMs, failDelay) : failDelay;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, wait)));
    return Outcome{Status::TimedOut, 0};
}

Outcome WorldState::enter(int session, Op op, int waitMs, int* deviceId, std::string* user)
{
    // Common start of a call through a session: checks the session, takes a scripted fault and
    // then sleeps through the device's answer delay. The sleep runs unlocked, so on return the
    // session or device may be gone and the caller has to look them up again.
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = sessions.find(session);
        if (it == sessions.end() || it->second.lost)
            return Outcome{Status::NotLoggedIn, 0};
        DeviceState* d = deviceLocked(it->second.deviceId);
        if (!d)
            return Outcome{Status::NotLoggedIn, 0};
        if (deviceId)
            *deviceId = d->dev.id;
        if (user)
            *user = it->second.user;
        // A fault is returned at once, without the answer delay. The device id and user have been
        // filled in by then.
        if (auto code = takeFaultLocked(d->dev.id, op))
            return Outcome{Status::Fault, *code};
        delay = d->delay;
    }
    return answerAfter(delay, waitMs);
}

void WorldState::replace(ParsedWorld world, const std::string& worldFile)
{
    std::vector<std::shared_ptr<Job>> jobs;
    // The losses are noted while the old sessions are still marked live, but posted only after the
    // media has stopped, so that no frame follows the link-lost event.
    std::vector<std::tuple<int, int, SessionListener*>> lost;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [id, m] : media)
            jobs.push_back(m.job);
        media.clear();
        // Sessions stay known as lost so that their owners can still log them out.
        for (auto& [id, s] : sessions) {
            if (!s.lost && s.listener)
                lost.emplace_back(id, s.deviceId, s.listener);
            s.lost = true;
            s.alarms = false;
        }
        faults.clear();
        // Calls blocked in a hold wake through the notify below and then look at the new world.
        // Without that notify they would sleep on, although their hold no longer exists.
        holds.clear();
        devices = std::move(world.devices);
        cloudAccounts = std::move(world.cloudAccounts);
        settings = world.settings;
        file = worldFile;
    }
    holdReleased.notify_all();
    stopJobs(jobs);
    // The mutex was free while the jobs stopped, and a listener may have been removed meanwhile.
    // Only those still registered get the event.
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [session, deviceId, listener] : lost)
        if (listeners.count(listener))
            events.post(listener, [listener = listener, session = session, deviceId = deviceId] {
                listener->onLinkLost(session, deviceId);
            });
}

} // namespace devsim::detail

namespace devsim {

using namespace detail;

World& World::instance()
{
    // Never destroyed: SDK stand-ins and their threads may still use it while the process ends.
    static World* world = [] {
        // The initializer of a function-local static runs once, even when several threads arrive
        // together. A world file that is refused is logged and leaves an empty world, so the
        // process still starts.
        auto* w = new World;
        if (const char* path = std::getenv("PELKO_WORLD"); path && *path) {
            std::string error;
            if (!w->load(path, &error))
                qCWarning(lcDevsim, "world %s refused: %s", path, error.c_str());
        }
        return w;
    }();
    return *world;
}

World::World() : d(std::make_unique<WorldImpl>()) {}

World::~World() = default;

bool World::load(const std::string& path, std::string* error)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    const QByteArray json = f.readAll();
    const std::string baseDir = QFileInfo(f).absolutePath().toStdString();
    // Parsed into a local first: when the file is unreadable or refused, the world in use stays as
    // it was, with its sessions and streams. Only a complete parse reaches replace().
    ParsedWorld world;
    if (!parseWorld(json.toStdString(), baseDir, &world, error))
        return false;
    d->replace(std::move(world), QFileInfo(f).absoluteFilePath().toStdString());
    return true;
}

bool World::loadJson(const std::string& json, const std::string& baseDir, std::string* error)
{
    ParsedWorld world;
    if (!parseWorld(json, baseDir, &world, error))
        return false;
    d->replace(std::move(world), {});
    return true;
}

void World::reset()
{
    // An empty world takes the same path as a loaded one: media stops, sessions turn lost and
    // their listeners are told.
    d->replace(ParsedWorld{}, {});
}

std::string World::worldFile() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->file;
}

std::vector<Device> World::devices() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    std::vector<Device> out;
    for (const auto& [id, s] : d->devices)
        out.push_back(s.dev);
    return out;
}

std::optional<Device> World::device(int id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (const DeviceState* s = d->deviceLocked(id))
        return s->dev;
    return std::nullopt;
}

int World::findDevice(const std::string& key, int port) const
{
    // Devices may have an empty address, serial or uuid, and an empty key would match the first of
    // them.
    if (key.empty())
        return 0;
    std::lock_guard<std::mutex> lock(d->mutex);
    for (const auto& [id, s] : d->devices) {
        const Device& dev = s.dev;
        // The port narrows only a match by address, and a port of zero or less accepts any. A
        // serial, uuid or MAC matches whatever port is given. The first device that fits in map
        // order wins.
        const bool byAddress = (dev.address == key || dev.ipv6 == key) && (port <= 0 || dev.port == port);
        if (byAddress || dev.cloudSerial == key || dev.uuid == key || sameMac(dev.mac, key))
            return id;
    }
    return 0;
}

Reachability World::isReachable(const std::string& address) const
{
    Reachability r;
    if (address.empty())
        return r;
    // A unique_lock, because waiting on a hold has to release the mutex and take it again.
    std::unique_lock<std::mutex> lock(d->mutex);
    const auto atAddress = [&] {
        std::vector<int> ids;
        for (const auto& [id, s] : d->devices) {
            if (s.dev.address == address || s.dev.ipv6 == address)
                ids.push_back(id);
        }
        return ids;
    };
    // The answer is the world's as it stands once no hold keeps the ping back.
    for (int id : atAddress())
        d->waitWhileHeldLocked(lock, id, Op::Ping);
    // The ids are gathered afresh, since the world may have been replaced or a device given
    // another address during the wait. This also keeps the at() below from meeting an id that has
    // gone.
    for (int id : atAddress()) {
        const DeviceState& s = d->devices.at(id);
        r.known = true;
        // When several devices share the address, one that is both online and reachable is enough
        // for a yes.
        r.reachable = r.reachable || (s.dev.online && s.dev.reachable);
    }
    return r;
}

std::vector<CloudAccount> World::cloudAccounts() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->cloudAccounts;
}

std::optional<CloudAccount> World::cloudAccount(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    for (const CloudAccount& a : d->cloudAccounts)
        if (a.name == name)
            return a;
    return std::nullopt;
}

std::vector<Recording> World::recordings(int deviceId, int channel) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Copies, in stored order. A negative channel asks for the recordings of all channels, and an
    // unknown device gives an empty list.
    std::vector<Recording> out;
    if (const DeviceState* s = d->deviceLocked(deviceId))
        for (const Recording& r : s->recordings)
            if (channel < 0 || r.channel == channel)
                out.push_back(r);
    return out;
}

std::vector<LogEntry> World::logs(int deviceId) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (const DeviceState* s = d->deviceLocked(deviceId))
        return s->logs;
    return {};
}

int64_t World::deviceClock(int deviceId) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const DeviceState* s = d->deviceLocked(deviceId);
    // For an unknown device this is simply the host's time, so the result alone does not tell
    // whether the device exists.
    return nowUtc() + (s ? s->clockOffset->load() : 0);
}

Settings World::settings() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->settings;
}

DeviceStats World::stats(int deviceId) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const DeviceState* s = d->deviceLocked(deviceId);
    if (!s)
        return {};
    DeviceStats st = s->stats;
    // Logins, writes and the like are running counters kept with the device. Sessions, streams and
    // playbacks are counted afresh from the maps on each call, so they cannot drift. Lost sessions
    // still count until they are logged out.
    st.sessions = 0;
    st.alarmSubscribed = false;
    for (const auto& [id, session] : d->sessions) {
        if (session.deviceId == deviceId) {
            ++st.sessions;
            st.alarmSubscribed = st.alarmSubscribed || session.alarms;
        }
    }
    st.streams = 0;
    st.playbacks = 0;
    for (const auto& [id, m] : d->media) {
        // An entry stays in the map after its job has ended, until its owner closes it, so the job
        // itself decides whether the stream still counts.
        if (m.deviceId != deviceId || !m.job || m.job->finished() || m.job->stopping())
            continue;
        if (m.kind == MediaState::Stream)
            ++st.streams;
        else if (m.kind == MediaState::Playback)
            ++st.playbacks;
    }
    return st;
}

std::optional<ClipInfo> World::channelClip(int deviceId, int channel, int stream) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const DeviceState* s = d->deviceLocked(deviceId);
    // Channels count from 0. Stream 0 is the main clip and 1 the sub clip; other values give no
    // result.
    if (!s || channel < 0 || size_t(channel) >= s->mainClips.size() || stream < 0 || stream > 1)
        return std::nullopt;
    return (stream == 0 ? s->mainClips : s->subClips)[size_t(channel)]->info;
}

std::vector<uint8_t> World::configRecord(int deviceId, int command, int channel) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const DeviceState* s = d->deviceLocked(deviceId);
    if (!s)
        return {};
    auto it = s->configs.find({command, channel});
    // An empty vector means either no such device or no stored record. Defaults are not made up
    // here, whereas getConfig() does build them.
    return it == s->configs.end() ? std::vector<uint8_t>{} : it->second;
}

// ---- Control ----

void World::setOnline(int deviceId, bool online)
{
    bool back = false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        DeviceState* s = d->deviceLocked(deviceId);
        // Setting the state it already has does nothing, so repeated calls neither drop links nor
        // post events.
        if (!s || s->dev.online == online)
            return;
        s->dev.online = online;
        // The device counts as back only when it is both online and reachable. Switched on while
        // unreachable, it posts nothing here; setReachable() posts the event later.
        back = online && s->dev.reachable;
        if (back)
            s->linksLost = false;
        if (online)
            ++s->rebootEpoch; // a pending reboot's return no longer applies
    }
    if (!online) {
        d->dropLinks(deviceId);
        return;
    }
    if (back) {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->postDeviceBackLocked(deviceId);
    }
}

void World::setReachable(int deviceId, bool reachable)
{
    bool back = false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        DeviceState* s = d->deviceLocked(deviceId);
        if (!s || s->dev.reachable == reachable)
            return;
        s->dev.reachable = reachable;
        // The mirror of setOnline(): reachable but still switched off is not yet back. The reboot
        // epoch is left alone, so a pending reboot still completes.
        back = reachable && s->dev.online;
    }
    if (!reachable) {
        // The path to the device is gone: its links go with it.
        d->dropLinks(deviceId);
        return;
    }
    if (back) {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->postDeviceBackLocked(deviceId);
    }
}

void World::failNextCall(int deviceId, int sdkCode, Op op)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Faults queue up in the order given, and each one serves a single call. The device id is not
    // checked: 0 fits any device, and an unknown id just stays queued until clearFaults() or a new
    // world.
    d->faults.push_back(WorldState::Fault{deviceId, op, sdkCode});
}

void World::clearFaults()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.clear();
}

void World::putConfigRecord(int deviceId, int command, int channel, const std::vector<uint8_t>& record)
{
    // Writes the record straight into the store, without the side effects of setConfig(): no user
    // database change, no clock setting, no log entry and no count of config writes.
    std::lock_guard<std::mutex> lock(d->mutex);
    if (DeviceState* s = d->deviceLocked(deviceId))
        s->configs[{command, channel}] = record;
}

void World::raiseAlarm(int deviceId, int channel, AlarmKind kind, int status)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    DeviceState* s = d->deviceLocked(deviceId);
    // Only the power state matters here. An unreachable device still logs its alarm, though its
    // sessions were lost with the path and so receive nothing.
    if (!s || !s->dev.online)
        return;
    Alarm alarm;
    alarm.deviceId = deviceId;
    alarm.channel = channel;
    alarm.kind = kind;
    alarm.status = status;
    alarm.time = nowUtc() + s->clockOffset->load();
    // Status 0 is logged as a start and any other value as a stop, and the channel is written
    // counting from 1. Motion on channel 0 with status 0 gives type "EventStart" and content
    // "MotionDetect,1".
    d->addLogLocked(*s, status == 0 ? "EventStart" : "EventStop", "System",
                    std::string(kind == AlarmKind::Motion      ? "MotionDetect"
                                : kind == AlarmKind::VideoLoss ? "LossDetect"
                                : kind == AlarmKind::Blind     ? "BlindDetect"
                                                               : "LocalAlarm") +
                        "," + std::to_string(channel + 1));
    for (const auto& [id, session] : d->sessions) {
        if (session.deviceId != deviceId || session.lost || !session.alarms || !session.listener)
            continue;
        SessionListener* l = session.listener;
        // Posted rather than called here, because a listener that calls back into the world would
        // block on the mutex held by this method.
        d->events.post(l, [l, sid = id, alarm] { l->onAlarm(sid, alarm); });
    }
}

void World::dropLink(int deviceId)
{
    d->dropLinks(deviceId);
}

void World::setAnswerDelay(int deviceId, std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (DeviceState* s = d->deviceLocked(deviceId))
        s->delay = delay;
}

void World::holdAnswers(int deviceId, Op op, bool hold)
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (hold)
            d->holds.insert({deviceId, op});
        else
            d->holds.erase({deviceId, op});
    }
    // The waiting calls test the set again when woken, so the hold has to be erased before this
    // notify.
    if (!hold)
        d->holdReleased.notify_all();
}

int World::heldCalls(int deviceId, Op op) const
{
    // Counts the calls blocked in the hold at this moment. A login still sleeping through the
    // device's answer delay has not reached the hold and is not counted yet.
    std::lock_guard<std::mutex> lock(d->mutex);
    auto it = d->heldCalls.find({deviceId, op});
    return it == d->heldCalls.end() ? 0 : it->second;
}

void World::scriptUpgrade(int deviceId, std::vector<UpgradeStep> steps)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (DeviceState* s = d->deviceLocked(deviceId))
        s->upgradeScript = std::move(steps);
}

void World::addRecording(int deviceId, const Recording& recording)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    DeviceState* s = d->deviceLocked(deviceId);
    // An unknown device, a channel outside the device or a span that is empty or reversed is
    // ignored without any report. The channel check also has to come before the clip lookup, which
    // uses the channel as an index.
    if (!s || recording.channel < 0 || recording.channel >= s->dev.channelCount() ||
        recording.end <= recording.begin)
        return;
    Recording r = recording;
    if (r.fileName.empty())
        r.fileName = recordingFileName(r, s->mainClips[size_t(r.channel)]->info.codec);
    if (r.sizeKb <= 0)
        r.sizeKb = recordingSizeKb(*s, r);
    // The list is kept sorted by begin time, which this search relies on. A recording that begins
    // at the same second as others goes after them, so equal ones keep the order in which they
    // were added.
    auto at = std::upper_bound(s->recordings.begin(), s->recordings.end(), r,
                               [](const Recording& a, const Recording& b) { return a.begin < b.begin; });
    s->recordings.insert(at, r);
}

void World::addLog(int deviceId, const LogEntry& entry)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (DeviceState* s = d->deviceLocked(deviceId)) {
        LogEntry e = entry;
        // The caller's position is overwritten with the next index, while its time is kept as
        // given and not shifted by the device clock.
        e.position = int(s->logs.size());
        s->logs.push_back(e);
    }
}

void World::setSettings(const Settings& settings)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->settings = settings;
    // A speed of 0 or -3 is stored as 1. The other settings are taken as they are.
    d->settings.downloadSpeed = std::max(1, settings.downloadSpeed);
}

// ---- Stand-in side: sessions ----

void World::addListener(SessionListener* listener)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->listeners.insert(listener);
}

void World::removeListener(SessionListener* listener)
{
    {
        // First the listener is cut off from the world, so no new event is posted through a
        // registration or an existing session; then its queued events are dropped. The second step
        // runs without the mutex, because it waits for a running callback, and one that calls into
        // the world needs that mutex to finish.
        std::lock_guard<std::mutex> lock(d->mutex);
        d->listeners.erase(listener);
        for (auto& [id, s] : d->sessions)
            if (s.listener == listener)
                s.listener = nullptr;
    }
    d->events.forget(listener);
}

Outcome World::login(const LoginTarget& target, int vendor, const std::string& user,
                     const std::string& password, int timeoutMs, SessionListener* listener, int* session,
                     Device* device)
{
    if (session)
        *session = 0;
    // Login goes through stages: find the device and take a fault under the lock, sleep through
    // the answer delay unlocked, wait on a hold, and only then check the account. What the first
    // stage learned is carried over as an id and not as a pointer, since the world may change
    // during the sleep.
    std::chrono::milliseconds delay{0};
    int deviceId = 0;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        DeviceState* found = nullptr;
        for (auto& [id, s] : d->devices) {
            const Device& dev = s.dev;
            bool match = false;
            switch (target.kind) {
            case LoginTarget::Address:
                match = !target.text.empty() && (dev.address == target.text || dev.ipv6 == target.text) &&
                        (target.port <= 0 || dev.port == target.port);
                break;
            case LoginTarget::CloudSerial:
                match = !target.text.empty() && dev.cloudSerial == target.text;
                break;
            case LoginTarget::Uuid:
                match = !target.text.empty() && dev.uuid == target.text;
                break;
            }
            if (match) {
                found = &s;
                break;
            }
        }
        if (found) {
            // Taken before the device is asked whether it answers, so a scripted error shows even
            // for one that is switched off or speaks another protocol.
            if (auto code = d->takeFaultLocked(found->dev.id, Op::Login)) {
                ++found->stats.failedLogins;
                return Outcome{Status::Fault, *code};
            }
        }
        // Nobody answers: no such device, another protocol, switched off, or (by address) out of reach.
        const bool answers = found && found->dev.vendor == vendor && found->dev.online &&
                             (target.kind != LoginTarget::Address || found->dev.reachable);
        if (!answers) {
            if (found)
                ++found->stats.failedLogins;
        } else {
            deviceId = found->dev.id;
            delay = found->delay;
        }
    }
    // Still 0 when nobody answers; noAnswer() then sleeps and reports a timeout, as a silent
    // address would.
    if (!deviceId)
        return d->noAnswer(timeoutMs);
    if (Outcome waited = WorldState::answerAfter(delay, timeoutMs); !waited.ok())
        return waited;
    std::unique_lock<std::mutex> lock(d->mutex);
    d->waitWhileHeldLocked(lock, deviceId, Op::Login);
    // Looked up again after the sleep and the hold. A device that was switched off meanwhile gives
    // a timeout, not a refusal.
    DeviceState* s = d->deviceLocked(deviceId);
    if (!s || !s->dev.online)
        return Outcome{Status::TimedOut, 0};
    auto account = std::find_if(s->dev.users.begin(), s->dev.users.end(),
                                [&](const UserAccount& u) { return u.name == user; });
    // The order decides which reason is given: a locked account reports UserLocked even when the
    // password is wrong too.
    Status refusal = Status::Ok;
    if (account == s->dev.users.end())
        refusal = Status::NoSuchUser;
    else if (account->locked)
        refusal = Status::UserLocked;
    else if (account->password != password)
        refusal = Status::WrongPassword;
    if (refusal != Status::Ok) {
        ++s->stats.failedLogins;
        d->addLogLocked(*s, "LogIn", user, user + ",refused");
        return Outcome{refusal, 0};
    }
    const int id = WorldState::nextId();
    d->sessions[id] = SessionState{deviceId, listener, user, false, false};
    ++s->stats.logins;
    d->addLogLocked(*s, "LogIn", user, user + ",Network");
    if (session)
        *session = id;
    // A copy taken at login; later changes to the device do not reach it.
    if (device)
        *device = s->dev;
    return Outcome{};
}

Outcome World::logout(int session)
{
    std::vector<std::shared_ptr<Job>> jobs;
    {
        std::unique_lock<std::mutex> lock(d->mutex);
        auto it = d->sessions.find(session);
        if (it == d->sessions.end())
            return Outcome{Status::NotLoggedIn, 0};
        // The hold is looked up by the session's device, and the wait gives up the mutex, which
        // leaves the iterator open to a concurrent logout.
        d->waitWhileHeldLocked(lock, it->second.deviceId, Op::Logout);
        // The session may have gone while the answer was held back.
        it = d->sessions.find(session);
        if (it == d->sessions.end())
            return Outcome{Status::NotLoggedIn, 0};
        const int deviceId = it->second.deviceId;
        // A scripted fault leaves the session and its media in place, so the caller can log out
        // again.
        if (auto code = d->takeFaultLocked(deviceId, Op::Logout))
            return Outcome{Status::Fault, *code};
        // A lost session is still removed, but leaves no log entry, since its device no longer had
        // the link.
        if (DeviceState* s = d->deviceLocked(deviceId); s && !it->second.lost)
            d->addLogLocked(*s, "LogOut", it->second.user, it->second.user + ",LogOut");
        d->sessions.erase(it);
        for (auto m = d->media.begin(); m != d->media.end();) {
            // Streams, playbacks and talks end with their session; an upgrade goes on without it.
            // Its job is therefore not stopped here.
            if (m->second.session == session && m->second.kind != MediaState::Upgrade) {
                jobs.push_back(m->second.job);
                m = d->media.erase(m);
            } else {
                ++m;
            }
        }
    }
    WorldState::stopJobs(jobs);
    return Outcome{};
}

int World::sessionDevice(int session) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    auto it = d->sessions.find(session);
    return it == d->sessions.end() ? 0 : it->second.deviceId;
}

bool World::sessionLost(int session) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // A number that was never given out or has been logged out also counts as lost.
    return !d->sessionLiveLocked(session);
}

Outcome World::subscribeAlarms(int session, bool on)
{
    Outcome o = d->enter(session, Op::Alarm, 0, nullptr);
    if (!o.ok())
        return o;
    // enter() released the mutex and may have slept, so the session is checked a second time
    // before the flag is set.
    std::lock_guard<std::mutex> lock(d->mutex);
    auto it = d->sessions.find(session);
    if (it == d->sessions.end() || it->second.lost)
        return Outcome{Status::NotLoggedIn, 0};
    it->second.alarms = on;
    return Outcome{};
}

// ---- Stand-in side: calls that answer at once ----

Outcome World::getConfig(int session, int command, int channel, size_t requestedSize,
                         std::vector<uint8_t>* out, int waitMs)
{
    // A channel of -1 is accepted for records that belong to the whole device, and max(1, count)
    // lets a device without channels still answer for channel 0. Schedule commands are stricter
    // and need a real channel.
    return d->onDevice(session, Op::Config, waitMs, [&](DeviceState& s, const std::string&) {
        // The search by protocol names its protocol where other reads name a channel.
        if (command != SENDRA_CMD_PROTOCOL_SEARCH &&
            (channel < -1 || channel >= std::max(1, s.dev.channelCount()) ||
             (detail::isScheduleCommand(command) && (channel < 0 || channel >= s.dev.channelCount()))))
            return Outcome{Status::InvalidArgument, 0};
        // The first source that fits answers: the stored record, the user database, the disk list,
        // a channel record, and last a default. The comma expression fills the output with zeros
        // up to the requested size before fillChannelRecord() writes into it. The size is capped
        // at 16 MiB, so a huge request cannot exhaust memory.
        auto it = s.configs.find({command, channel});
        // A record the world file gives wins over the user database, as over every default.
        if (it != s.configs.end()) {
            *out = it->second;
            // The general record's clock is the device's, running since the save.
            if (command == SENDRA_CMD_GENERAL)
                detail::putGeneralClock(*out, nowUtc() + s.clockOffset->load());
        } else if (detail::isUserDatabaseCommand(command))
            *out = detail::userDatabaseRecord(s.dev);
        else if (detail::isDiskInfoCommand(command))
            *out = detail::diskInfoRecord(s.dev);
        else if (out->assign(std::min<size_t>(requestedSize, 16 * 1024 * 1024), 0);
                 detail::fillChannelRecord(d->devices, s, command, channel, *out))
            ;
        else
            *out = detail::defaultConfigRecord(s, command, channel,
                                               std::min<size_t>(requestedSize, 16 * 1024 * 1024),
                                               nowUtc() + s.clockOffset->load());
        return Outcome{};
    });
}

Outcome World::setConfig(int session, int command, int channel, const uint8_t* data, size_t size, int waitMs)
{
    // Branches off before onDevice(), because the change ends in changeNetwork(), which takes the
    // world's mutex itself and would block if it were already held.
    if (command == SENDRA_CMD_MODIFY_NET)
        return changeAddressOnNetwork(session, channel, data, size, waitMs);
    return d->onDevice(session, Op::Config, waitMs, [&](DeviceState& s, const std::string& user) {
        // A null pointer is accepted only together with size 0, since the copies below read size
        // bytes from it.
        if (channel < -1 || channel >= std::max(1, s.dev.channelCount()) || (!data && size) ||
            size > 16 * 1024 * 1024 ||
            (detail::isScheduleCommand(command) && (channel < 0 || channel >= s.dev.channelCount())))
            return Outcome{Status::InvalidArgument, 0};
        if (detail::isUserDatabaseCommand(command)) {
            // The request as it arrived stays readable (configRecord), as every record a device is
            // given does, but without its passwords; the database is what the change did with it.
            s.configs[{command, channel}] = detail::requestWithoutPasswords(command, data, size);
            // A refused change is neither counted nor logged, although the request stays stored
            // without its passwords.
            const Outcome changed = detail::changeUserDatabase(s.dev, command, data, size);
            if (changed.ok()) {
                ++s.stats.configWrites;
                d->addLogLocked(s, "SaveConfig", user, user + ":Config " + std::to_string(command));
            }
            return changed;
        }
        // When the command was a mail test, its answer ends the call here, and the steps below,
        // with their storing, counting and logging, do not run.
        Outcome mailTest;
        if (detail::answerMailTest(s, command, data, size, &mailTest))
            return mailTest;
        if (detail::isDiskControlCommand(command)) {
            // The request stays readable; the disks are what the device made of it.
            s.configs[{command, channel}] = std::vector<uint8_t>(data, data + size);
            const Outcome changed = detail::controlDisks(s.dev, data, size);
            // SavedNeedsReboot is a success too: the disks were changed, so the write counts and
            // is logged like one that returned Ok.
            if (changed.ok() || changed.status == Status::SavedNeedsReboot) {
                ++s.stats.configWrites;
                d->addLogLocked(s, "SaveConfig", user, user + ":Config " + std::to_string(command));
            }
            return changed;
        }
        // A name the device cannot hold refuses the whole overlay record.
        if (command == SENDRA_CMD_DISPLAY && detail::refusesChannelNames(s, data, size))
            return Outcome{Status::Fault, detail::kChannelNameRefused};
        if (command == SENDRA_CMD_RESUME_DEFAULT)
            detail::resumeDefaults(s, data, size);
        if (command == SENDRA_CMD_IMPORT_CONFIG && !detail::importConfiguration(s, data, size)) {
            // Kept as it arrived, as every record the device is given, though it changed nothing.
            s.configs[{command, channel}] = std::vector<uint8_t>(data, data + size);
            return Outcome{Status::InvalidArgument, 0};
        }
        // Stored after resumeDefaults() and importConfiguration() have run, so whatever they do to
        // the stored records cannot remove this one.
        s.configs[{command, channel}] = std::vector<uint8_t>(data, data + size);
        detail::clearPushSubscribers(s, command);
        // A saved general record sets the device clock.
        int64_t clock = 0;
        // Only the difference to the host is kept. A record that says 5000 while the host is at
        // 4000 gives an offset of 1000, and ten seconds later the device reads 5010.
        if (command == SENDRA_CMD_GENERAL && detail::generalClock(data, size, &clock))
            s.clockOffset->store(clock - nowUtc());
        ++s.stats.configWrites;
        d->addLogLocked(s, "SaveConfig", user, user + ":Config " + std::to_string(command));
        // The record is already in place by now. The status only tells the client that a reboot is
        // due; nothing restarts here.
        if (s.rebootOnSave.count({command, channel}))
            return Outcome{Status::SavedNeedsReboot, 0};
        return Outcome{};
    });
}

// A recorder re-addresses a camera on its network: the request stays readable without its
// password, and the camera takes the new address when the request's account is one of its own.
Outcome World::changeAddressOnNetwork(int session, int channel, const uint8_t* data, size_t size, int waitMs)
{
    detail::AddressChange change;
    bool named = false;
    // Two steps: the recorder takes the request through onDevice(), and only when that has
    // returned is the camera changed. The parsed change travels between them in locals.
    const Outcome stored =
        d->onDevice(session, Op::Config, waitMs, [&](DeviceState& s, const std::string& user) {
            if (!data || size < SENDRA_SIZE_MODIFY_NET)
                return Outcome{Status::InvalidArgument, 0};
            std::vector<uint8_t> kept(data, data + size);
            // Blanks bytes 184 to 215, 32 in all, in the stored copy only. The parse below reads
            // the original data and still sees the password.
            std::fill(kept.begin() + 184, kept.begin() + 216, 0); // the password
            s.configs[{SENDRA_CMD_MODIFY_NET, channel}] = kept;
            ++s.stats.configWrites;
            d->addLogLocked(s, "SaveConfig", user, user + ":Config " + std::to_string(SENDRA_CMD_MODIFY_NET));
            named = detail::parseAddressChange(d->devices, s, data, size, &change);
            return Outcome{};
        });
    if (!stored.ok())
        return stored;
    // The request was understood as a record but not as a change of a camera. It stays stored and
    // counted on the recorder all the same.
    if (!named)
        return Outcome{Status::InvalidArgument, 0};
    // An address of all zeros means not given. changeNetwork() leaves the gateway or mask as it is
    // when the text is empty, and the port when it is 0.
    if (change.gateway == "0.0.0.0")
        change.gateway.clear();
    if (change.mask == "0.0.0.0")
        change.mask.clear();
    return changeNetwork(change.mac, change.user, change.password, change.address, change.mask,
                         change.gateway, 0, waitMs);
}

Outcome World::findRecordings(int session, int channel, RecordType type, int64_t begin, int64_t end,
                              size_t maxCount, std::vector<Recording>* out, int waitMs)
{
    return d->onDevice(session, Op::RecordSearch, waitMs, [&](DeviceState& s, const std::string&) {
        // Cleared before the check, so an invalid channel does not leave the results of an earlier
        // search behind.
        out->clear();
        if (channel < 0 || channel >= s.dev.channelCount())
            return Outcome{Status::InvalidArgument, 0};
        for (const Recording& r : s.recordings) {
            // The list is cut off here without a sign to the caller: a result of exactly maxCount
            // entries may mean that there are more. The entries come in stored order.
            if (out->size() >= maxCount)
                break;
            if (r.channel == channel && (type == RecordType::All || r.type == type) && r.overlaps(begin, end))
                out->push_back(r);
        }
        return Outcome{};
    });
}

Outcome World::findLogs(int session, int category, int64_t begin, int64_t end, int position, size_t maxCount,
                        std::vector<LogEntry>* out, int waitMs)
{
    return d->onDevice(session, Op::Log, waitMs, [&](DeviceState& s, const std::string&) {
        out->clear();
        for (const LogEntry& e : s.logs) {
            if (out->size() >= maxCount)
                break;
            // Both ends of the time span are included and are compared with the device's own time.
            // The position allows paging: after a page ending at position 41, the next search
            // starts at 42. Category 0 takes every type.
            if (e.position >= position && e.time >= begin && e.time <= end &&
                (category == 0 || logCategory(e.type) == category))
                out->push_back(e);
        }
        return Outcome{};
    });
}

Outcome World::ptz(int session, int channel, int command, int p1, int p2, int p3, bool stop)
{
    return d->onDevice(session, Op::Ptz, 0, [&](DeviceState& s, const std::string&) {
        if (channel < 0 || channel >= s.dev.channelCount() || command < 0)
            return Outcome{Status::InvalidArgument, 0};
        // Nothing moves in the simulated picture. The command is only recorded, so each call
        // overwrites the last values while the count goes on growing.
        DeviceStats& st = s.stats;
        ++st.ptzCommands;
        st.lastPtzCommand = command;
        st.lastPtzChannel = channel;
        st.lastPtzValues[0] = p1;
        st.lastPtzValues[1] = p2;
        st.lastPtzValues[2] = p3;
        st.lastPtzStop = stop;
        return Outcome{};
    });
}

Outcome World::reboot(int session, int waitMs)
{
    int deviceId = 0;
    std::string user;
    Outcome o = d->enter(session, Op::Control, waitMs, &deviceId, &user);
    if (!o.ok())
        return o;
    uint64_t epoch = 0;
    int rebootMs = 0;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        DeviceState* s = d->deviceLocked(deviceId);
        if (!s)
            return Outcome{Status::NotLoggedIn, 0};
        ++s->stats.reboots;
        d->addLogLocked(*s, "Reboot", user, user + ",Reboot");
        // Switched off before the links are dropped, so a client that reacts to the loss with a
        // new login finds the device silent.
        s->dev.online = false;
        // Marks this reboot as the latest. If the epoch becomes 5 here and setOnline() raises it
        // to 6 before the delay is over, the task below sees 6 instead of 5 and does nothing.
        epoch = ++s->rebootEpoch;
        rebootMs = d->settings.rebootMs;
    }
    d->dropLinks(deviceId);
    // The device answers again after its reboot, unless someone switched it meanwhile.
    WorldImpl* impl = d.get();
    // The task carries no listener, so removing one does not withdraw the device's return. It runs
    // on the event thread after rebootMs, while the caller gets Ok at once.
    d->events.post(
        nullptr,
        [impl, deviceId, epoch] {
            std::lock_guard<std::mutex> lock(impl->mutex);
            DeviceState* s = impl->deviceLocked(deviceId);
            if (!s || s->rebootEpoch != epoch || s->dev.online)
                return;
            s->dev.online = true;
            s->linksLost = false;
            if (s->dev.reachable)
                impl->postDeviceBackLocked(deviceId);
        },
        std::chrono::milliseconds(rebootMs));
    return Outcome{};
}

Outcome World::setTime(int session, int64_t utcSeconds)
{
    return d->onDevice(session, Op::Time, 0, [&](DeviceState& s, const std::string& user) {
        if (utcSeconds <= 0)
            return Outcome{Status::InvalidArgument, 0};
        // Only the offset changes: log entries and recordings already made keep their times, and
        // later entries are stamped with the new clock.
        s.clockOffset->store(utcSeconds - nowUtc());
        ++s.stats.timeSets;
        d->addLogLocked(s, "SetTime", user, user + ",SetTime");
        return Outcome{};
    });
}

Outcome World::lanSearch(int vendor, int timeoutMs, std::vector<Device>* out)
{
    out->clear();
    int listen = 0;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // No device is named here, so only faults queued for device 0 fit; one queued for a
        // particular device stays in the queue.
        if (auto code = d->takeFaultLocked(0, Op::LanSearch))
            return Outcome{Status::Fault, *code};
        listen = d->settings.lanSearchDelayMs;
    }
    // A timeout can shorten the search but not lengthen it: with a search delay of 500 ms, a
    // timeout of 200 listens 200 ms and one of 2000 listens 500.
    if (timeoutMs > 0)
        listen = std::min(listen, timeoutMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, listen)));
    // The devices are read after the wait, so one that came online during the search is found.
    // Being reachable is not required, because a search on the local network can show a device
    // that a client cannot yet connect to.
    std::lock_guard<std::mutex> lock(d->mutex);
    for (const auto& [id, s] : d->devices)
        if (s.dev.vendor == vendor && s.dev.online && s.dev.lanVisible && !s.dev.address.empty())
            out->push_back(s.dev);
    return Outcome{};
}

Outcome World::changeNetwork(const std::string& mac, const std::string& user, const std::string& password,
                             const std::string& address, const std::string& mask, const std::string& gateway,
                             int port, int waitMs)
{
    int deviceId = 0;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // The device is named by its MAC and needs no session, but it has to be online and visible
        // on the local network. Otherwise the id stays 0 and the call times out.
        for (auto& [id, s] : d->devices)
            if (sameMac(s.dev.mac, mac) && s.dev.online && s.dev.lanVisible)
                deviceId = id;
        // Asked before the missing device is dealt with, so a fault queued for device 0 is
        // returned even when no MAC matched.
        if (auto code = d->takeFaultLocked(deviceId, Op::NetConfig))
            return Outcome{Status::Fault, *code};
    }
    if (!deviceId)
        return d->noAnswer(waitMs);
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // The mutex was released since the search, so the device may be gone by now; that is
        // answered like silence.
        DeviceState* s = d->deviceLocked(deviceId);
        if (!s)
            return Outcome{Status::TimedOut, 0};
        auto account = std::find_if(s->dev.users.begin(), s->dev.users.end(),
                                    [&](const UserAccount& u) { return u.name == user; });
        if (account == s->dev.users.end())
            return Outcome{Status::NoSuchUser, 0};
        if (account->password != password)
            return Outcome{Status::WrongPassword, 0};
        // A world stays on loopback whatever a client asks for.
        if (!isLoopbackAddress(address) || address.find(':') != std::string::npos ||
            (!gateway.empty() && !isLoopbackAddress(gateway)) || port < 0 || port > 65535)
            return Outcome{Status::InvalidArgument, 0};
        // Everything has been checked by this point, so a refused request changes nothing. An
        // empty mask or gateway and a port of 0 keep the present values.
        s->dev.address = address;
        if (!mask.empty())
            s->dev.mask = mask;
        if (!gateway.empty())
            s->dev.gateway = gateway;
        if (port > 0)
            s->dev.port = port;
        s->dev.reachable = true; // it now sits where the client can reach it
        d->addLogLocked(*s, "SaveConfig", user, user + ":NetCommon");
    }
    // Links to the old address do not survive the change.
    d->dropLinks(deviceId);
    return Outcome{};
}

std::optional<int> World::takeFault(int deviceId, Op op)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Removes the fault it returns, so a call that asks twice would use up two of them.
    return d->takeFaultLocked(deviceId, op);
}

} // namespace devsim

extern "C" DEVSIM_API int DevSim_IsReachable(const char* address)
{
    // A null address is no address of the world, and it must not reach the std::string parameter
    // below.
    if (!address)
        return -1;
    // The first call in the process creates the world and loads its file. The answer may block
    // while a hold keeps back the ping of a device at this address.
    const devsim::Reachability r = devsim::World::instance().isReachable(address);
    return !r.known ? -1 : (r.reachable ? 1 : 0);
}

extern "C" DEVSIM_API devsim::StandInWorld* DevSim_StandInWorld()
{
    // Callers borrow this pointer and must not delete it; the world behind it lives as long as the
    // process.
    return &devsim::World::instance();
}
