#pragma once
// The one object that owns the library's life. Pelko_Client_Init starts it: the run-time device
// state, the session registry (event queue, window sessions, module bus), the users store, the
// client context and the event pump (which starts the connectors, the decode-channel pool and the
// module threads) are built in that order. Pelko_Client_UnInit stops it: the pump goes first (and
// with it the handles, the bus, the context and the connectors), then the stores, then the runtime
// itself, so a later Init starts from nothing left over. The runtime is also the application's
// event route (the callback and the sink of the layers below), and it wires what those layers ask
// of core/api when it is made (the record-plan and recording links) and when Init builds its pump
// (the reload's record-plan step); nothing of that is left to static initialisers.
//
// The parts of the layers below are defined with them (core/base/LibraryParts.h): when the runtime
// is made it takes over the set in place (one a lower layer made before it, on a store's first use) or has a
// new one put in place, and it owns them from then on. UnInit ends them with the runtime: the
// runtime and its parts go out of place together, and both are deleted once the visits of other
// threads have left. The layers below never reach the runtime.
//
// The instance() accessors of the registry and the client context forward here. A test that
// assembles the library's parts by hand gets them from a runtime that is made on first use and
// never started.
#include "PelkoClient.h"
#include "core/api/DeviceNameLookup.h"
#include "core/base/LibraryParts.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CAlarmHandle;
class CAppThread;
class CClientContext;
class CConfigureHandle;
class CDevCtrlHandle;
class CPlaybackHandle;
class CPreviewHandle;
class CNetManager;
class CSessionRegistry;
class DeviceRuntime;
struct RecordFileInfo;
namespace pelko {
class IEventSink;
enum class ReloadStage;
class CClientLogin;
class ICloudDeviceAccount;
} // namespace pelko

class ClientRuntime
{
public:
    // The runtime, made on first use.
    static ClientRuntime& get();
    // The runtime when one exists, else null; never makes one.
    static ClientRuntime* existing();

    // Pelko_Client_Init: stores the callback, user and option word and builds what is not built
    // yet; a second call replaces the callback and leaves the running parts alone.
    static void start(Pelko_EventCallback callback, void* user, int optionWord);
    // Pelko_Client_UnInit: tears everything down in reverse and ends the runtime.
    static void stop();

    // The application's event callback. Replacing it waits until the calls of other threads have
    // left the old one (a call further up this thread's own stack cannot end first and is not
    // waited for); null detaches it. No lock is held while the callback runs.
    void setEventCallback(Pelko_EventCallback callback, void* user);
    // Calls the callback on this thread; 0 when none is set.
    int callApplication(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1,
                        void* pData2, int nParam3);
    // Puts the runtime's event sink in place for the layers below (done by the session registry).
    void installEventSink();

    // The parts of the layers below, which the runtime owns.
    pelko::LibraryParts& parts() const { return *m_parts; }

    // Whether Init has run and UnInit has not (exports that need the running library check it).
    bool started() const { return m_started.load(); }
    void setStarted(bool started) { m_started.store(started); }

    // Shared with the client context and the module bus router, which may be made and ended on
    // their own in tests.
    const std::shared_ptr<DeviceRuntime>& deviceRuntime() const { return m_devices; }

    // The session registry: made on first call; existing never makes one; drop deletes it (the
    // module bus first), keeping it reachable while its module threads stop.
    CSessionRegistry* registry();
    CSessionRegistry* existingRegistry() const { return m_registry.existing(); }
    void dropRegistry();

    // The client context, likewise. Dropping it also empties the run-time device state, which
    // lived as long as the context did.
    CClientContext* context();
    CClientContext* existingContext() const { return m_context.existing(); }
    void dropContext();

    // The cloud account of a cloud login (installed by the client login, or by a test).
    std::shared_ptr<pelko::ICloudDeviceAccount> cloudAccount() const
    {
        std::lock_guard<std::mutex> lock(m_cloudMutex);
        return m_cloudAccount;
    }
    void setCloudAccount(std::shared_ptr<pelko::ICloudDeviceAccount> account)
    {
        std::lock_guard<std::mutex> lock(m_cloudMutex);
        m_cloudAccount.swap(account);
    }

    // What the parts of one run hand each other: the client context's device-name lookup for the
    // session records, and the recorded-files index that takes the finished record files. Each
    // is copied out under the lock and called outside it.
    using RecordFileSink = std::function<bool(const RecordFileInfo& file)>;
    pelko::DeviceNameLookup deviceNameLookup() const;
    void setDeviceNameLookup(pelko::DeviceNameLookup lookup);
    RecordFileSink recordFileSink() const;
    void setRecordFileSink(RecordFileSink sink);

    // The reload's steps that belong to other parts of the library, and the link check a test put
    // in place of the module bus's (see ClientLogin.h).
    void addReloadStep(pelko::ReloadStage stage, std::function<void()> step);
    std::vector<std::function<void()>> reloadSteps(pelko::ReloadStage stage) const;
    std::function<void()> reloadLinkCheck() const;
    void setReloadLinkCheck(std::function<void()> check);

    // The request handles, made by their own classes on first use and ended by the pump's end.
    RuntimePart<CPreviewHandle> previewHandle;
    RuntimePart<CPlaybackHandle> playbackHandle;
    RuntimePart<CConfigureHandle> configureHandle;
    RuntimePart<CDevCtrlHandle> devCtrlHandle;
    RuntimePart<CAlarmHandle> alarmHandle;
    // The client login with its reload worker, and the record search's poster.
    RuntimePart<pelko::CClientLogin> clientLogin;
    RuntimePart<CNetManager> netManager;

    ~ClientRuntime();

private:
    ClientRuntime();
    ClientRuntime(const ClientRuntime&) = delete;
    ClientRuntime& operator=(const ClientRuntime&) = delete;

    // Stops the pump and releases every part, in reverse of how start built them.
    void tearDown();
    // Ends the parts of the layers below, users first: the playback registry, the decode-channel
    // pool and the connectors, then the stores newest first, and the log writer last, so that a
    // store's last lines are still written. Whatever parts are in place, with or without a runtime;
    // it makes none.
    static void releaseLibraryParts();

    // First, so that it outlives everything else of the runtime that may still reach it.
    const std::unique_ptr<pelko::LibraryParts> m_parts;
    const std::shared_ptr<DeviceRuntime> m_devices;
    std::mutex m_callbackMutex;
    std::condition_variable m_callbackIdle;
    Pelko_EventCallback m_callback = nullptr;
    void* m_callbackUser = nullptr;
    int m_callsInFlight = 0;
    const std::unique_ptr<pelko::IEventSink> m_eventSink;
    RuntimePart<CSessionRegistry> m_registry;
    RuntimePart<CClientContext> m_context;
    std::unique_ptr<CAppThread> m_pump;
    std::atomic<bool> m_started{false};
    mutable std::mutex m_hookMutex;
    pelko::DeviceNameLookup m_deviceNameLookup;
    RecordFileSink m_recordFileSink;
    mutable std::mutex m_cloudMutex;
    std::shared_ptr<pelko::ICloudDeviceAccount> m_cloudAccount;
    mutable std::mutex m_reloadMutex;
    std::multimap<pelko::ReloadStage, std::function<void()>> m_reloadSteps;
    std::function<void()> m_reloadLinkCheck;
};
