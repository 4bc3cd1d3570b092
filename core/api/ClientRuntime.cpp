#include "core/api/ClientRuntime.h"

#include "core/api/AppThread.h"
#include "core/api/ClientContext.h"
#include "core/api/ClientLogin.h"
#include "core/api/ConfigureHandle.h"
#include "core/api/DevCtrlHandle.h"
#include "core/api/PlaybackHandle.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/WriteLogThread.h"
#include "core/connectors/JCConnect.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "core/engine/PlaybackRegistry.h"
#include "core/media/DecodeChannelPool.h"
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
// thread that raises an event on its way out still finds the registry it belongs to.
std::atomic<ClientRuntime*> runtimeRoot{nullptr};
std::mutex runtimeRootMutex;
// Two threads calling Init (or Init and UnInit) at once still build one pump.
std::mutex lifecycleMutex;

} // namespace

pelko::LibraryParts& pelko::libraryParts()
{
    return ClientRuntime::get();
}

pelko::LibraryParts* pelko::existingLibraryParts()
{
    return ClientRuntime::existing();
}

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
    return runtimeRoot.load(std::memory_order_acquire);
}

ClientRuntime::ClientRuntime() : m_devices(std::make_shared<DeviceRuntime>()) {}

ClientRuntime::~ClientRuntime()
{
    tearDown();
}

void ClientRuntime::start(Pelko_EventCallback callback, void* user, int optionWord)
{
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    ClientRuntime& runtime = get();
    // The users store exists from the first start: a fresh directory gets users.db with the
    // administrator at once. The context comes next (its creation also starts the error log),
    // then the registry with the application's callback, and last the pump, which starts the
    // connectors, the decode-channel pool and the module bus.
    CUserInfoManager::instance();
    runtime.context();
    runtime.registry()->setEventCallback(callback, user);
    CNetManager::instance()->setEventCallback(callback, user);
    if (!runtime.m_pump)
        runtime.m_pump = std::make_unique<CAppThread>();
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
    if (!runtime || !runtime->m_pump) {
        // Exports that need no start (the password cipher, for one) may have opened a store or
        // read the application directory meanwhile.
        if (runtime)
            runtime->releaseLibraryParts();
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
    runtime->releaseLibraryParts();
    pelko::setDataDirectory(QString());
    pelko::forgetAppDirectory();
    // The runtime itself goes last; until then it stays the root, so a late writer still finds it.
    std::lock_guard<std::mutex> lock(runtimeRootMutex);
    runtimeRoot.store(nullptr, std::memory_order_release);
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
