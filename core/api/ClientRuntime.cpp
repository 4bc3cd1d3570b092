#include "core/api/ClientRuntime.h"

#include "core/api/AppThread.h"
#include "core/api/ClientContext.h"
#include "core/api/ClientLogin.h"
#include "core/api/ConfigureHandle.h"
#include "core/api/DevCtrlHandle.h"
#include "core/api/PlaybackHandle.h"
#include "core/api/RuntimeLinks.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/EventSink.h"
#include "core/base/WriteLogThread.h"
#include "core/connectors/JCConnect.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "core/engine/PlaybackRegistry.h"
#include "core/media/DecodeChannelPool.h"
#include "core/media/RecordingClose.h"
#include "core/stores/AiFaceInfoManager.h"
#include "core/stores/AlarmManager.h"
#include "core/stores/ClientOptions.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/RecordPlanManager.h"
#include "core/stores/StorageManager.h"
#include "core/stores/TourInfoManager.h"
#include "core/stores/UserInfoManager.h"
#include "core/stores/UserSettings.h"
#include "core/stores/ViewProjectInfoManager.h"

namespace {

// The root: the one runtime of the process. It stays reachable while it tears down, so a module
// thread that raises an event on its way out still finds the registry it belongs to. The mutex
// also keeps the runtime and its parts going out of place together, so no runtime made meanwhile
// takes over parts that are about to end.
std::atomic<ClientRuntime*> runtimeRoot{nullptr};
std::mutex runtimeRootMutex;
// Event callback calls on this thread's stack.
thread_local int t_callDepth = 0;
// Two threads calling Init (or Init and UnInit) at once still build one pump.
std::mutex lifecycleMutex;

// The lower layers' events and module messages, for the runtime that owns the sink.
class RuntimeEventSink final : public pelko::IEventSink
{
public:
    explicit RuntimeEventSink(ClientRuntime& runtime) : m_runtime(runtime) {}
    int notify(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1, void* pData2,
               int nParam3) override
    {
        return m_runtime.callApplication(kind, code, deviceId, nParam1, nParam2, pData1, pData2, nParam3);
    }
    int queueEvent(const ModuleMessage& message) override
    {
        return m_runtime.registry()->queueEvent(message);
    }

private:
    ClientRuntime& m_runtime;
};

} // namespace

ClientRuntime& ClientRuntime::get()
{
    if (ClientRuntime* runtime = runtimeRoot.load(std::memory_order_acquire))
        return *runtime;
    std::lock_guard<std::mutex> lock(runtimeRootMutex);
    if (ClientRuntime* runtime = runtimeRoot.load(std::memory_order_acquire))
        return *runtime;
    auto* runtime = new ClientRuntime;
    runtimeRoot.store(runtime, std::memory_order_release);
    return *runtime;
}

ClientRuntime* ClientRuntime::existing()
{
    // Read in the order of the visits (see LibraryVisit): a visit that finds the runtime here
    // keeps it until the visit ends.
    return runtimeRoot.load();
}

ClientRuntime::ClientRuntime()
    : m_parts(&pelko::libraryParts()), m_devices(std::make_shared<DeviceRuntime>()),
      m_eventSink(std::make_unique<RuntimeEventSink>(*this))
{
    // What the record-plan store and the recording module ask of this layer, over whatever was in
    // the parts before this runtime took them over (a test stands in for this layer only while
    // there is none).
    auto planLinks = std::make_shared<const pelko::RecordPlanLinks>(pelko::makeRecordPlanLinks());
    auto moduleLinks = std::make_shared<const pelko::RecordModuleLinks>(pelko::makeRecordModuleLinks());
    std::lock_guard<std::mutex> lock(m_parts->linkMutex);
    m_parts->recordPlanLinks.swap(planLinks);
    m_parts->recordModuleLinks.swap(moduleLinks);
}

ClientRuntime::~ClientRuntime()
{
    tearDown();
}

void ClientRuntime::start(Pelko_EventCallback callback, void* user, int optionWord)
{
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    ClientRuntime& runtime = get();
    // The context first (its creation also starts the error log), then the registry with the
    // application's callback. The users store exists from the first start: a fresh directory gets
    // users.db with the administrator at once, and a damaged one set aside is told to the
    // application, whose callback is in place by then. Last the pump, which starts the
    // connectors, the decode-channel pool and the module bus.
    runtime.context();
    runtime.registry()->setEventCallback(callback, user);
    CNetManager::instance()->setEventCallback(callback, user);
    CUserInfoManager::instance();
    if (!runtime.m_pump) {
        // The reload's record-plan step, once per runtime, before the pump that serves logins.
        registerPlaybackParts();
        runtime.m_pump = std::make_unique<CAppThread>();
    }
    pelko::clientOptions().setOptionWord(optionWord);
    pelko::clientOptions().setSearchCallback(callback, user);
    runtime.setStarted(true);
}

void ClientRuntime::stop()
{
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    ClientRuntime* runtime = existing();
    // From here on the exports that need the library refuse: nothing new is posted to the pump
    // that is about to go, and nothing builds a handle or a context again behind its back.
    if (runtime)
        runtime->setStarted(false);
    if (runtime && runtime->m_pump) {
        // The end has begun: a plan pass that comes while the modules stop starts no recording,
        // whose file would be cut at once.
        pelko::CRecordSettingsCache::instance()->stopAllPlanRecording();
    }
    if (!runtime || !runtime->m_pump) {
        // Exports that need no start (the password cipher, for one) may have opened a store or
        // read the application directory meanwhile, and a lower layer may have made its parts
        // without a runtime.
        releaseLibraryParts();
        pelko::setDataDirectory(QString());
        pelko::forgetAppDirectory();
        return;
    }
    // No event reaches the application once this returns: the callback is detached first (waiting
    // for calls in flight on other threads), then the pump and everything behind it go.
    CSessionRegistry::detachEventCallback();
    // A reload still running would touch the client context and the stores that go below, so it
    // is waited for to its end.
    pelko::CClientLogin::destroy();
    pelko::CUserPaths::instance()->savePathSettings();
    pelko::CPtzTables::instance()->clear();
    runtime->tearDown();
    releaseLibraryParts();
    pelko::setDataDirectory(QString());
    pelko::forgetAppDirectory();
    // The runtime itself goes last, with its parts; until then both stay in place, so a late writer
    // still finds them. Once they are out of place, a writer that found them before (a visit of
    // another thread) is waited for; one on this thread's own stack (UnInit from inside an event
    // callback) would return into them, so such a runtime, already torn down, is left to the
    // process with its parts.
    {
        std::lock_guard<std::mutex> lock(runtimeRootMutex);
        runtimeRoot.store(nullptr);
        pelko::takeLibraryPartsOut(runtime->parts());
    }
    if (pelko::waitForLibraryVisits())
        delete runtime;
}

void ClientRuntime::tearDown()
{
    // The pump's end releases the handles, the registry with the module bus, the client context
    // and the connectors, in that order; what a test built by hand without a pump goes here.
    if (m_pump) {
        m_pump->stop();
        m_pump.reset();
    }
    dropRegistry();
    dropContext();
    // The configuration and device-control handles are made on first use and the pump does not
    // release them: they go with the runtime, or each Init/UnInit cycle would leave them behind.
    CConfigureHandle::destroy();
    CDevCtrlHandle::destroy();
    // Recording files whose last writes still run (a note taken out after its row) are closed
    // before the stores and the channels go.
    pelko::media::RecordingClose::waitForAll();
}

void ClientRuntime::releaseLibraryParts()
{
    // The users of the stores first: the login's reload, the record search, the playback
    // registry, the decode-channel pool and the connectors.
    pelko::CClientLogin::destroy();
    CNetManager::destroy();
    CPlaybackRegistry::destroy();
    CDecodeChannelPool::destroy();
    JCConnect::destroy();
    endConnectors();
    // The stores, newest first, so that a later Init opens them afresh, in the application
    // directory of that time.
    CRecordPlanManager::destroyInstance();
    CAiFaceInfoManager::destroyInstance();
    CTourInfoManager::destroyInstance();
    CViewProjectInfoManager::destroyInstance();
    CStorageManager::destroyInstance();
    CAlarmManager::destroyInstance();
    CAlarmSettingsCache::destroyInstance();
    pelko::CPtzTables::destroyInstance();
    pelko::CUserPaths::destroyInstance();
    pelko::CRecordSettingsCache::destroyInstance();
    pelko::RecordSettingsChanges::destroyInstance();
    CDeviceInfoManager::destroyInstance();
    CUserInfoManager::destroyInstance();
    // Last, so that what the others wrote on their way out reaches the file.
    CWriteLogThread::destroyInstance();
}

CSessionRegistry* ClientRuntime::registry()
{
    return m_registry.get([] { return new CSessionRegistry; });
}

void ClientRuntime::dropRegistry()
{
    // The pointer stays valid while the module threads are stopped inside the destructor.
    m_registry.drop([](CSessionRegistry* registry) { delete registry; });
}

CClientContext* ClientRuntime::context()
{
    return m_context.get([this] { return new CClientContext(m_devices); });
}

void ClientRuntime::dropContext()
{
    m_context.drop([](CClientContext* context) { delete context; },
                   RuntimePart<CClientContext>::Clear::BeforeEnd);
    m_devices->clear();
}

pelko::DeviceNameLookup ClientRuntime::deviceNameLookup() const
{
    std::lock_guard<std::mutex> lock(m_hookMutex);
    return m_deviceNameLookup;
}

void ClientRuntime::setDeviceNameLookup(pelko::DeviceNameLookup lookup)
{
    // The old lookup goes after the lock is left.
    std::lock_guard<std::mutex> lock(m_hookMutex);
    m_deviceNameLookup.swap(lookup);
}

ClientRuntime::RecordFileSink ClientRuntime::recordFileSink() const
{
    std::lock_guard<std::mutex> lock(m_hookMutex);
    return m_recordFileSink;
}

void ClientRuntime::setRecordFileSink(RecordFileSink sink)
{
    std::lock_guard<std::mutex> lock(m_hookMutex);
    m_recordFileSink.swap(sink);
}

void ClientRuntime::addReloadStep(pelko::ReloadStage stage, std::function<void()> step)
{
    std::lock_guard<std::mutex> lock(m_reloadMutex);
    m_reloadSteps.emplace(stage, std::move(step));
}

std::vector<std::function<void()>> ClientRuntime::reloadSteps(pelko::ReloadStage stage) const
{
    std::vector<std::function<void()>> steps;
    std::lock_guard<std::mutex> lock(m_reloadMutex);
    auto range = m_reloadSteps.equal_range(stage);
    for (auto it = range.first; it != range.second; ++it)
        steps.push_back(it->second);
    return steps;
}

std::function<void()> ClientRuntime::reloadLinkCheck() const
{
    std::lock_guard<std::mutex> lock(m_reloadMutex);
    return m_reloadLinkCheck;
}

void ClientRuntime::setReloadLinkCheck(std::function<void()> check)
{
    std::lock_guard<std::mutex> lock(m_reloadMutex);
    m_reloadLinkCheck.swap(check);
}

void ClientRuntime::setEventCallback(Pelko_EventCallback callback, void* user)
{
    std::unique_lock<std::mutex> lock(m_callbackMutex);
    m_callback = callback;
    m_callbackUser = user;
    m_callbackIdle.wait(lock, [this] { return m_callsInFlight <= t_callDepth; });
}

int ClientRuntime::callApplication(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1,
                                   void* pData2, int nParam3)
{
    Pelko_EventCallback callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        if (!m_callback)
            return 0;
        callback = m_callback;
        user = m_callbackUser;
        ++m_callsInFlight;
    }
    ++t_callDepth;
    const int result = callback(kind, code, deviceId, nParam1, nParam2, pData1, pData2, nParam3, user);
    --t_callDepth;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        --m_callsInFlight;
        // Notified under the lock: a waiter that sees the count drop may go on to end the runtime.
        m_callbackIdle.notify_all();
    }
    return result;
}

void ClientRuntime::installEventSink()
{
    m_parts->eventSink.store(m_eventSink.get());
}
