/*
 * Finds the simulated device world at run time and hands out one world object for the whole
 * process. The first call to standInWorld runs openWorld, which loads the library and asks its
 * entry function for the world. If either step fails, a warning is logged and a built-in world
 * takes its place, whose answers are empty results or error outcomes. Callers therefore get a
 * usable reference in both cases and need no test for a missing simulator. The choice is made once
 * and kept until the process ends.
 */
#include "platform/devsim/loader/WorldLoader.h"

#include <QLoggingCategory>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace devsim {
namespace {

Q_LOGGING_CATEGORY(lcDevsimLoader, "devsim.loader", QtInfoMsg)

constexpr const char* kLibraryName = "libdevsim.so";

// The world when the simulator is not there: no device answers.
class AbsentWorld final : public StandInWorld
{
public:
    std::vector<Device> devices() const override { return {}; }
    std::optional<Device> device(int) const override { return std::nullopt; }
    std::vector<Recording> recordings(int, int) const override { return {}; }
    Reachability isReachable(const std::string&) const override { return {}; }
    std::optional<CloudAccount> cloudAccount(const std::string&) const override { return std::nullopt; }
    std::optional<ClipInfo> channelClip(int, int, int) const override { return std::nullopt; }

    void addListener(SessionListener*) override {}
    void removeListener(SessionListener*) override {}
    Outcome login(const LoginTarget&, int, const std::string&, const std::string&, int, SessionListener*,
                  int*, Device*) override
    {
        // Looks to the caller like a device that does not reply. Since no login succeeds here, no
        // session number is ever given out, and calls that need one answer NotLoggedIn.
        return silent();
    }
    Outcome logout(int) override { return {Status::NotLoggedIn, 0}; }
    int sessionDevice(int) const override { return 0; }
    // No session exists in this world, so any number asked about counts as lost.
    bool sessionLost(int) const override { return true; }
    Outcome subscribeAlarms(int, bool) override { return {Status::NotLoggedIn, 0}; }
    Outcome openStream(int, int, int, FrameSink, int*) override { return {Status::NotLoggedIn, 0}; }
    bool closeStream(int) override { return false; }
    Outcome requestKeyFrame(int, int, int) override { return {Status::NotLoggedIn, 0}; }
    Outcome getConfig(int, int, int, size_t, std::vector<uint8_t>*, int) override
    {
        return {Status::NotLoggedIn, 0};
    }
    Outcome setConfig(int, int, int, const uint8_t*, size_t, int) override
    {
        return {Status::NotLoggedIn, 0};
    }
    Outcome findRecordings(int, int, RecordType, int64_t, int64_t, size_t, std::vector<Recording>*,
                           int) override
    {
        return {Status::NotLoggedIn, 0};
    }
    Outcome findLogs(int, int, int64_t, int64_t, int, size_t, std::vector<LogEntry>*, int) override
    {
        return {Status::NotLoggedIn, 0};
    }
    Outcome ptz(int, int, int, int, int, int, bool) override { return {Status::NotLoggedIn, 0}; }
    Outcome reboot(int, int) override { return {Status::NotLoggedIn, 0}; }
    Outcome setTime(int, int64_t) override { return {Status::NotLoggedIn, 0}; }
    Outcome openPlayback(int, const PlaybackRequest&, FrameSink, PositionSink, int*) override
    {
        return {Status::NotLoggedIn, 0};
    }
    bool closePlayback(int) override { return false; }
    // Playback and talk handles are not given out here, so a handle passed in cannot be a valid
    // one.
    Outcome controlPlayback(int, PlaybackAction, int) override { return {Status::InvalidArgument, 0}; }
    Outcome startTalk(int, AudioSink, int*) override { return {Status::NotLoggedIn, 0}; }
    bool stopTalk(int) override { return false; }
    Outcome sendTalk(int, const uint8_t*, size_t) override { return {Status::InvalidArgument, 0}; }
    Outcome startUpgrade(int, const std::string&, bool, UpgradeSink, int*) override
    {
        return {Status::NotLoggedIn, 0};
    }
    int upgradeStatus(int) const override { return 0; }
    bool closeUpgrade(int) override { return false; }
    Outcome lanSearch(int, int, std::vector<Device>*) override { return silent(); }
    Outcome changeNetwork(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&, int, int) override
    {
        return silent();
    }
    std::optional<int> takeFault(int, Op) override { return std::nullopt; }

private:
    static Outcome silent() { return {Status::TimedOut, 0}; }
};

// The folder of the file this code was linked into, with a trailing slash; empty when unknown.
std::string ownFolder()
{
    Dl_info info{};
    // dladdr maps the address of a function in this code to the loaded file that contains it. That
    // gives the folder of the library this was linked into, which may differ from the folder of
    // the program.
    if (dladdr(reinterpret_cast<void*>(&standInWorld), &info) == 0 || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // "/opt/app/libsdk.so" gives "/opt/app/". A path without a slash gives an empty text, and
    // openWorld then goes straight to the usual search path.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

StandInWorld* openWorld()
{
    std::string why;
    // Never closed: the world's threads run until the process ends.
    void* library = nullptr;
    const std::string besideUs = ownFolder();
    if (!besideUs.empty())
        library = dlopen((besideUs + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes a library with unresolved functions fail here, where the failure can be
    // handled, and not at a later call. RTLD_LOCAL keeps its symbols out of the global scope, so
    // the entry is fetched with dlsym.
    if (!library)
        library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror describes the latest failure, here that of the search path, and clears it on
        // reading. It is therefore called once and its result kept.
        const char* error = dlerror();
        why = error ? error : "not found";
    } else {
        using Entry = StandInWorld* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(library, "DevSim_StandInWorld"));
        // A missing entry function and an entry that returns null are treated alike: both fall
        // through to the warning and the absent world.
        if (StandInWorld* world = entry ? entry() : nullptr)
            return world;
        why = std::string(kLibraryName) + " has no DevSim_StandInWorld";
    }
    qCWarning(lcDevsimLoader, "no simulated device world, no device will answer: %s", why.c_str());
    // Static, because the returned pointer is kept and used long after this function has returned.
    static AbsentWorld absent;
    return &absent;
}

} // namespace

StandInWorld& standInWorld()
{
    // A static local is initialised once even when several threads make the first call together;
    // the others wait for it. The outcome is kept, so a library that appears later is not picked
    // up by a running process.
    static StandInWorld* const world = openWorld();
    return *world;
}

} // namespace devsim
