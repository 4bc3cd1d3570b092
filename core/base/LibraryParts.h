#pragma once
// The parts of the library's runtime that belong to the layers below core/api: the log writer,
// the stores, the decode-channel pool, the connectors, the playback registry, the links and seams
// they read, and where they hand events. Each is made on first use by its own class's accessor and
// ended with the runtime, so that nothing of one Init/UnInit cycle is left for the next.
//
// The parts are one object of this layer, put in place by libraryParts() on first use. The
// runtime of core/api takes them over when it is made (the set a lower layer made before it, or a
// new one), wires its links into them, and ends them when UnInit ends it. The layers below never
// see the runtime: they only find the parts in place, or a set of their own when no runtime has
// come yet (a store's unit test), which the next runtime then takes over.
#include "core/base/Reachability.h"
#include "core/base/RuntimePart.h"

#include <QDate>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

class CWriteLogThread;
class CUserInfoManager;
class CDeviceInfoManager;
class CAlarmSettingsCache;
class CAlarmManager;
class CStorageManager;
class CViewProjectInfoManager;
class CTourInfoManager;
class CAiFaceInfoManager;
class CRecordPlanManager;
class CDecodeChannelPool;
class ISocketInterFace;
class JCConnect;
class CPlaybackRegistry;
struct ModuleMessage;

namespace pelko {

struct DiskUsage;
struct HostInterface;
struct RecordPlanLinks;
struct RecordModuleLinks;
class IEventSink;
class CUserPaths;
class CRecordSettingsCache;
class RecordSettingsChanges;
class CPtzTables;

class LibraryParts;
LibraryParts& libraryParts();

class LibraryParts
{
public:
    // core/base
    RuntimePart<CWriteLogThread> logWriter;
    // Where the layers below hand events for the application and module messages for the event
    // pump (EventSink.h): core/api puts its sink in place when the session registry is made, and
    // the pump its post function while it runs. Both are reached inside a LibraryVisit.
    std::atomic<IEventSink*> eventSink{nullptr};
    std::atomic<int (*)(ModuleMessage* message)> busPoster{nullptr};
    // core/stores
    RuntimePart<CUserInfoManager> userStore;
    RuntimePart<CDeviceInfoManager> deviceStore;
    RuntimePart<CUserPaths> userPaths;
    RuntimePart<CRecordSettingsCache> recordSettings;
    RuntimePart<RecordSettingsChanges> recordSettingsChanges;
    RuntimePart<CPtzTables> ptzTables;
    RuntimePart<CAlarmSettingsCache> alarmSettings;
    RuntimePart<CAlarmManager> alarmStore;
    RuntimePart<CStorageManager> recordingStore;
    RuntimePart<CViewProjectInfoManager> viewStore;
    RuntimePart<CTourInfoManager> tourStore;
    RuntimePart<CAiFaceInfoManager> aiFaceStore;
    RuntimePart<CRecordPlanManager> recordPlanStore;
    // core/stores: the per-user data directory and the account kind of the last client login
    // (DataDirectory.h reads and sets them)
    std::mutex dataDirectoryMutex;
    QString dataDirectory;
    std::atomic<int> accountKind{0};
    // core/stores: the files other than databases (XML documents, the settings file) whose writes
    // fail, by store name (FileStore.h)
    std::mutex fileStoreMutex;
    std::set<QString> failingFileStores;
    // core/media
    RuntimePart<CDecodeChannelPool> decodePool;
    // core/connectors: the factory's connectors by vendor 0 to 3, the makers a test put in place
    // of the built-in ones for vendors 1 to 3, and the JCSDK connector
    std::mutex connectorMutex;
    ISocketInterFace* connectors[4] = {nullptr, nullptr, nullptr, nullptr};
    ISocketInterFace* (*connectorMakers[4])() = {nullptr, nullptr, nullptr, nullptr};
    RuntimePart<JCConnect> jcConnect;
    // core/engine
    RuntimePart<CPlaybackRegistry> playbackRegistry;

    // What the record-plan store and the recording module ask of the parts above them, wired by
    // the runtime when it is made, over whatever was there (a test may put its own in place once
    // the runtime is made). Empty while no runtime has come.
    std::mutex linkMutex;
    std::shared_ptr<const RecordPlanLinks> recordPlanLinks;
    std::shared_ptr<const RecordModuleLinks> recordModuleLinks;

    // What a test puts in place of the outside world; empty means the real one. They end with the
    // runtime like everything else, so a test that runs Init and UnInit more than once puts its
    // own back after each Init. Each is copied out under the lock and called outside it.
    std::mutex seamMutex;
    std::shared_ptr<const PingHook> pingHook;                              // core/base: pingHost
    std::function<bool(const QByteArray& root, DiskUsage* out)> diskProbe; // core/stores: diskUsage
    std::function<QDate()> aiFaceToday;                                    // core/stores: the AI-face day
    std::function<bool(HostInterface* out)> hostInterfaceSource;           // core/engine: the login module
    std::function<int64_t()> reloginClock; // core/engine: the login module's retry times (ms, steady)
    std::atomic<int32_t (*)()> recordClock{nullptr}; // core/engine: own recordings

    // Deleted by the runtime that took them over, once it has taken them out of place and the
    // visits have left (takeLibraryPartsOut, waitForLibraryVisits); a set no runtime took over
    // lives as long as the process.
    ~LibraryParts() = default;
    LibraryParts(const LibraryParts&) = delete;
    LibraryParts& operator=(const LibraryParts&) = delete;

private:
    LibraryParts() = default;
    friend LibraryParts& libraryParts();
};

// The parts in place; a new set is put in place on first use.
LibraryParts& libraryParts();
// The parts in place, else null; never makes a set (for the ends, so that ending a part after
// UnInit builds nothing).
LibraryParts* existingLibraryParts();

// For the runtime's end: takes these parts out of place (when they are the ones in place), so that
// nothing finds them any more. The caller then waits for the visits (waitForLibraryVisits) before
// it deletes them.
void takeLibraryPartsOut(LibraryParts& parts);
// Waits until the visits of other threads have left; true when this thread holds none either, so
// that what was taken out of place may be deleted. A visit that began earlier on this thread's own
// stack (UnInit called from inside an event) would return into what it found: then false, and
// what was taken out is left to the process.
bool waitForLibraryVisits();

// A hold on the parts for a call that may come from a thread the runtime does not own (an SDK's
// or a store's thread raising an event): while a visit lives, nothing that was in place when it
// began is deleted (neither the parts nor the runtime that owns them); UnInit waits for the visits
// of other threads to leave. parts() is null when no parts are in place, or when the runtime that
// owns them is already ending. Never makes a set.
class LibraryVisit
{
public:
    LibraryVisit();
    ~LibraryVisit();
    LibraryVisit(const LibraryVisit&) = delete;
    LibraryVisit& operator=(const LibraryVisit&) = delete;
    LibraryParts* parts() const { return m_parts; }

private:
    LibraryParts* m_parts;
};

// Sets one seam under its lock: a value on the parts in place (made on first use), an empty one only
// on parts that exist, so that clearing after UnInit builds nothing. The old value goes after the
// lock is left.
template <typename T> void setLibrarySeam(T LibraryParts::*slot, T value)
{
    LibraryParts* parts = value ? &libraryParts() : existingLibraryParts();
    if (!parts)
        return;
    std::lock_guard<std::mutex> lock(parts->seamMutex);
    (parts->*slot).swap(value);
}

// A copy of one seam, empty when no parts are in place.
template <typename T> T librarySeam(T LibraryParts::*slot)
{
    LibraryParts* parts = existingLibraryParts();
    if (!parts)
        return T();
    std::lock_guard<std::mutex> lock(parts->seamMutex);
    return parts->*slot;
}

// A copy of one set of links; empty when there is none (no runtime has wired them, and no test put
// its own in place). Reading makes nothing.
template <typename T> T libraryLinks(std::shared_ptr<const T> LibraryParts::*slot)
{
    std::shared_ptr<const T> links;
    if (LibraryParts* parts = existingLibraryParts()) {
        std::lock_guard<std::mutex> lock(parts->linkMutex);
        links = parts->*slot;
    }
    return links ? *links : T();
}

// Puts one set of links in place on the parts (made on first use). A runtime made later wires its
// own over them.
template <typename T> void setLibraryLinks(std::shared_ptr<const T> LibraryParts::*slot, T links)
{
    auto next = std::make_shared<const T>(std::move(links));
    LibraryParts& parts = libraryParts();
    std::lock_guard<std::mutex> lock(parts.linkMutex);
    (parts.*slot).swap(next);
}

// Ends one part, when parts are in place and the part exists; never makes a set. A caller that
// asks for the part meanwhile waits and then gets a new one.
template <typename T, typename End> void endLibraryPart(RuntimePart<T> LibraryParts::*slot, End end)
{
    if (LibraryParts* parts = existingLibraryParts())
        (parts->*slot).drop(end, RuntimePart<T>::Clear::Locked);
}

} // namespace pelko
