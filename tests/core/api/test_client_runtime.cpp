// The library's runtime: Pelko_Client_Init builds it, Pelko_Client_UnInit tears it down, and a later
// Init starts from nothing left over, many times over in one process, with a device online.
#include "PelkoClient.h"
#include "core/api/ClientContext.h"
#include "core/api/ClientLogin.h"
#include "core/api/ClientRuntime.h"
#include "core/api/CloudDevices.h"
#include "core/api/DeviceNameLookup.h"
#include "core/api/PreviewHandle.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/CodePage.h"
#include "core/base/EventSink.h"
#include "core/base/MessageCodes.h"
#include "core/base/Reachability.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "core/engine/LogicMdl.h"
#include "core/engine/LoginDeviceMdl.h"
#include "core/engine/MonitorMdl.h"
#include "core/engine/PlaybackRegistry.h"
#include "core/stores/AiFaceInfoManager.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/UserSettings.h"
#include "platform/devsim/DevSim.h"
#include "tests/support/NullConnector.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's own count: its allocator replaces malloc's.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace pelko::test {
namespace {

const char* const kWorld = R"({
  "devices": [
    { "id": 1, "name": "Gate", "address": "127.0.0.61", "analogChannels": 2,
      "users": [ { "name": "admin", "password": "gate-pw" } ] }
  ]
})";

// Bytes the program holds on the heap now.
size_t heapBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

size_t entriesOf(const char* directory)
{
    return size_t(
        QDir(QString::fromLatin1(directory)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

struct Usage
{
    size_t threads = 0;
    size_t fds = 0;
    size_t heap = 0;
};

Usage usageNow()
{
    return {entriesOf("/proc/self/task"), entriesOf("/proc/self/fd"), heapBytes()};
}

int onEvent(int, int, long, int, int, void*, void*, int, void*)
{
    return 0;
}

class ClientRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(devsim::World::instance().loadJson(kWorld, {}, &error)) << error;
        answerPingsFromTheWorld();
        m_userDir = pelko::appDirectory() + QStringLiteral("/data/users/admin");
        QDir(m_userDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_userDir));
        // The user's list, as an earlier run of the program left it.
        pelko::setAccountKind(pelko::AccountLocal);
        pelko::setDataDirectory(m_userDir);
        CDeviceInfoManager::destroyInstance();
        Pelko_DeviceInfo d;
        initDeviceInfo(&d);
        pelko::copyToField(d.Name, "Gate");
        pelko::copyToField(d.Address, "127.0.0.61");
        pelko::copyToField(d.Password, "gate-pw");
        ASSERT_EQ(CDeviceInfoManager::instance()->addDevice(&d), 1);
        m_device = d.ID;
        CDeviceInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
    }
    void TearDown() override
    {
        Pelko_Client_UnInit();
        pelko::CClientLogin::instance()->stopReloadWorker(5000);
        pelko::setPingHook({});
        pelko::setDataDirectory(QString());
        devsim::World::instance().reset();
    }

    // The ping hook belongs to one runtime: each run puts it in place again.
    static void answerPingsFromTheWorld()
    {
        pelko::setPingHook([](const QByteArray& host, int) -> std::optional<bool> {
            return DevSim_IsReachable(host.constData()) == 1;
        });
    }

    // Init, client login, the device online, then UnInit.
    void cycle()
    {
        ASSERT_EQ(Pelko_Client_Init(0, &onEvent, nullptr, 0), 0);
        answerPingsFromTheWorld();
        ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
        ASSERT_TRUE(waitUntil([&] {
            return CClientContext::instance()->getDeviceLoginState(m_device) == kLoginStateOnline;
        })) << "the device did not come online";
        ASSERT_EQ(Pelko_Client_UnInit(), 0);
    }

    QString m_userDir;
    int m_device = 0;
};

TEST_F(ClientRuntimeTest, InitAfterUnInitStartsFromNothingLeftOver)
{
    ASSERT_EQ(Pelko_Client_Init(0, &onEvent, nullptr, 0), 0);
    ClientRuntime* first = ClientRuntime::existing();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->started());
    EXPECT_NE(CSessionRegistry::existing(), nullptr);
    EXPECT_NE(CClientContext::existing(), nullptr);
    // Run-time state of this run: a login state and a LAN result.
    CClientContext::instance()->setDeviceLoginState(7, kLoginStateOnline);
    Pelko_LanDeviceInfo lan{};
    pelko::copyToField(lan.Address, "127.0.0.9");
    CClientContext::instance()->storeLanDevice("SN9_00:09", lan);
    // What a cloud login of this run set: the account kind, the data directory and the account.
    struct IdleCloud : pelko::ICloudDeviceAccount
    {
        int addDevice(const pelko::CloudAddDeviceRecord&, const char*, const char*) override { return 1; }
        int changeDeviceInfo(const pelko::CloudDeviceRecord&, const char*, const char*) override { return 1; }
        int deleteDevice(const char*, const char*, const char*) override { return 1; }
    };
    auto cloud = std::make_shared<IdleCloud>();
    pelko::setCloudDeviceAccount(cloud);
    pelko::setAccountKind(pelko::AccountCloud);
    pelko::setDataDirectory(QDir::tempPath() + QStringLiteral("/cloud-run"));
    CPreviewHandle::setRecordFileSink([](const RecordFileInfo&) { return true; });
    ASSERT_EQ(Pelko_Client_UnInit(), 0);

    EXPECT_EQ(ClientRuntime::existing(), nullptr) << "UnInit ends the runtime";
    EXPECT_EQ(CSessionRegistry::existing(), nullptr);
    EXPECT_EQ(CClientContext::existing(), nullptr);
    EXPECT_EQ(cloud.use_count(), 1) << "the runtime let the cloud account go";
    EXPECT_EQ(pelko::cloudDeviceAccount(), nullptr);
    EXPECT_EQ(pelko::accountKind(), pelko::AccountLocal);
    EXPECT_TRUE(pelko::dataDirectory().isEmpty());
    EXPECT_FALSE(pelko::lookupDeviceName(m_device, nullptr)) << "no context, no device names";
    CPreviewHandle::setRecordFileSink({});
    EXPECT_EQ(ClientRuntime::existing(), nullptr) << "reading or clearing what is gone makes no runtime";
    EXPECT_EQ(pelko::existingLibraryParts(), nullptr) << "reading or clearing what is gone makes no parts";

    ASSERT_EQ(Pelko_Client_Init(0, &onEvent, nullptr, 0), 0);
    EXPECT_FALSE(ClientRuntime::get().recordFileSink()) << "the next login installs its own";
    EXPECT_TRUE(ClientRuntime::get().deviceNameLookup()) << "the new context registers its lookup";
    EXPECT_EQ(CClientContext::instance()->getDeviceLoginState(7), 0);
    Pelko_LanDeviceInfo found{};
    EXPECT_EQ(CClientContext::instance()->findLanDevice("SN9_00:09", &found), 0);
    // The context and the module bus share the runtime's device state.
    CLogicMdl* router = CSessionRegistry::instance()->logicModule();
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->loginModule()->deviceRuntime(), ClientRuntime::get().deviceRuntime().get());
    CClientContext::instance()->setDeviceLoginState(8, kLoginStateDisconnected);
    EXPECT_EQ(router->loginModule()->deviceRuntime()->getDeviceLoginState(8), kLoginStateDisconnected);
}

std::atomic<int> connectorsMade{0};
std::atomic<int> connectorsEnded{0};

class CountedConnector : public NullConnector
{
public:
    CountedConnector() { ++connectorsMade; }
    ~CountedConnector() override { ++connectorsEnded; }
};

ISocketInterFace* makeCountedConnector()
{
    return new CountedConnector;
}

TEST_F(ClientRuntimeTest, WhatTheLayersBelowMadeEndsWithUnInit)
{
    registerConnectorMaker(1, &makeCountedConnector);
    const int madeBefore = connectorsMade.load();
    const int endedBefore = connectorsEnded.load();
    ASSERT_EQ(Pelko_Client_Init(0, &onEvent, nullptr, 0), 0);
    ASSERT_NE(getConnector(0, 1), nullptr);
    EXPECT_EQ(getConnector(0, 1), getConnector(0, 1)) << "one connector per vendor while the library runs";
    RecordQuery query{};
    query.at(RecordQuery::kChannel) = 3;
    CPlaybackRegistry::instance()->setQueryRequest(7, query);
    CUserPaths::instance()->setCapturePath(QStringLiteral("/somewhere/pictures"));
    ASSERT_EQ(Pelko_Client_UnInit(), 0);
    EXPECT_EQ(connectorsEnded.load() - endedBefore, 1) << "the connector outlived the library";

    // The maker went with the first runtime; the next one gets it before its start.
    registerConnectorMaker(1, &makeCountedConnector);
    ASSERT_EQ(Pelko_Client_Init(0, &onEvent, nullptr, 0), 0);
    ASSERT_NE(getConnector(0, 1), nullptr);
    EXPECT_EQ(connectorsMade.load() - madeBefore, 2) << "the connector of the first run was kept";
    EXPECT_EQ(CPlaybackRegistry::instance()->getQueryRequest(7, &query), -1)
        << "a record search of the first run was kept";
    EXPECT_TRUE(CUserPaths::instance()->capturePath().isEmpty()) << "the first run's paths were kept";
    ASSERT_EQ(Pelko_Client_UnInit(), 0);
    registerConnectorMaker(1, nullptr);
}

int32_t fixedClock()
{
    return 1700000000;
}

// What a test puts in place of the outside world belongs to the run it was put in: the next Init
// meets the real world again, and clearing a seam after UnInit builds no runtime.
TEST_F(ClientRuntimeTest, SeamsOfOneRunAreNotSeenByTheNext)
{
    ASSERT_EQ(Pelko_Client_Init(0, &onEvent, nullptr, 0), 0);
    registerConnectorMaker(1, &makeCountedConnector);
    pelko::setDiskProbe([](const QByteArray&, pelko::DiskUsage*) { return true; });
    CAiFaceInfoManager::setDateSource([] { return QDate(2020, 1, 2); });
    CLoginDeviceMdl::setHostInterfaceSource([](CLoginDeviceMdl::HostInterface*) { return true; });
    CMonitorMdl::setRecordClock(&fixedClock);
    ClientRuntime& first = ClientRuntime::get();
    EXPECT_TRUE(pelko::librarySeam(&LibraryParts::pingHook));
    EXPECT_TRUE(pelko::librarySeam(&LibraryParts::diskProbe));
    EXPECT_TRUE(pelko::librarySeam(&LibraryParts::aiFaceToday));
    EXPECT_TRUE(pelko::librarySeam(&LibraryParts::hostInterfaceSource));
    EXPECT_EQ(first.parts().recordClock.load(), &fixedClock);
    EXPECT_EQ(first.parts().connectorMakers[1], &makeCountedConnector);
    ASSERT_EQ(Pelko_Client_UnInit(), 0);

    pelko::setPingHook({});
    pelko::setDiskProbe({});
    CMonitorMdl::setRecordClock(nullptr);
    registerConnectorMaker(1, nullptr);
    EXPECT_EQ(ClientRuntime::existing(), nullptr) << "clearing a seam after UnInit built a runtime";
    EXPECT_EQ(pelko::existingLibraryParts(), nullptr) << "clearing a seam after UnInit built parts";

    ASSERT_EQ(Pelko_Client_Init(0, &onEvent, nullptr, 0), 0);
    ClientRuntime& second = ClientRuntime::get();
    EXPECT_FALSE(pelko::librarySeam(&LibraryParts::pingHook));
    EXPECT_FALSE(pelko::librarySeam(&LibraryParts::diskProbe));
    EXPECT_FALSE(pelko::librarySeam(&LibraryParts::aiFaceToday));
    EXPECT_FALSE(pelko::librarySeam(&LibraryParts::hostInterfaceSource));
    EXPECT_EQ(second.parts().recordClock.load(), nullptr);
    const int made = connectorsMade.load();
    ISocketInterFace* onvif = getConnector(0, 1);
    EXPECT_NE(onvif, nullptr);
    EXPECT_EQ(dynamic_cast<CountedConnector*>(onvif), nullptr) << "the first run's maker made the connector";
    EXPECT_EQ(connectorsMade.load(), made);
    ASSERT_EQ(Pelko_Client_UnInit(), 0);
}

// A call held on another thread while this one ends something: it says when it has entered, waits
// to be let go, and notes whether the other side had already returned by then. One per test (Tag).
template <typename Tag> struct HeldCall
{
    static HeldCall& get()
    {
        static HeldCall held;
        return held;
    }
    void enterAndWait()
    {
        entered.set_value();
        release.get_future().wait();
        otherSideReturnedFirst = otherSideReturned.load();
    }
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> otherSideReturned{false};
    std::atomic<bool> otherSideReturnedFirst{false};
};

// A writer on a thread the runtime does not own that is inside the runtime while UnInit runs: UnInit
// returns only after the writer has left it, and a later writer finds nothing and builds nothing.
struct BlockedPoster
{
    static int post(ModuleMessage*)
    {
        HeldCall<BlockedPoster>::get().enterAndWait();
        return 1;
    }
};

TEST_F(ClientRuntimeTest, UnInitWaitsForAWriterInsideTheRuntimeAndNoneEntersAfter)
{
    ASSERT_EQ(Pelko_Client_Init(0, &onEvent, nullptr, 0), 0);
    pelko::setBusPoster(&BlockedPoster::post);
    ModuleMessage message{};
    std::future<int> writer = std::async(std::launch::async, [&] { return pelko::postToBus(&message); });
    auto& held = HeldCall<BlockedPoster>::get();
    held.entered.get_future().wait();
    std::thread ending([&held] {
        Pelko_Client_UnInit();
        held.otherSideReturned = true;
    });
    // The runtime is off the root once everything else has ended; UnInit then waits for the writer.
    EXPECT_TRUE(waitUntil([] { return ClientRuntime::existing() == nullptr; }));
    held.release.set_value();
    EXPECT_EQ(writer.get(), 1);
    ending.join();
    EXPECT_FALSE(held.otherSideReturnedFirst) << "UnInit returned while a writer was inside";
    EXPECT_EQ(pelko::postToBus(&message), 0);
    EXPECT_EQ(pelko::raiseEvent(pelko::kEventStoreError, 0, 0, 0), 0);
    EXPECT_EQ(ClientRuntime::existing(), nullptr) << "a late writer built a runtime";
    EXPECT_EQ(pelko::existingLibraryParts(), nullptr) << "a late writer built parts";
}

// Detaching the callback waits for a call that another thread has in flight, so no call of it
// runs once the detach has returned.
struct SlowCallback
{
    static std::atomic<int>& calls()
    {
        static std::atomic<int> n{0};
        return n;
    }
    // The first call is held until released; later calls only count.
    static int onEvent(int, int, long, int, int, void*, void*, int, void*)
    {
        if (calls()++ == 0)
            HeldCall<SlowCallback>::get().enterAndWait();
        return 1;
    }
};

TEST(ClientRuntimeCallback, DetachingWaitsForACallInFlightOnAnotherThread)
{
    CSessionRegistry::instance()->setEventCallback(&SlowCallback::onEvent, nullptr);
    std::future<int> caller =
        std::async(std::launch::async, [] { return pelko::raiseEvent(pelko::kEventStoreError, 0, 0, 0); });
    auto& held = HeldCall<SlowCallback>::get();
    held.entered.get_future().wait();
    std::thread detacher([&held] {
        CSessionRegistry::detachEventCallback();
        held.otherSideReturned = true;
    });
    // Once a call from here answers 0 the callback is detached, and the detach is waiting.
    EXPECT_TRUE(waitUntil([] { return CSessionRegistry::notify(pelko::kEventStoreError, 0, 0, 0) == 0; }));
    held.release.set_value();
    EXPECT_EQ(caller.get(), 1);
    detacher.join();
    EXPECT_FALSE(held.otherSideReturnedFirst) << "the detach returned while a call was running";
}

// A part that ends under its lock: a caller that asks for it meanwhile waits for the end and then
// gets a part of its own, never the one that is ending and never a second one beside it.
TEST(RuntimePartTest, AskingWhileAPartEndsWaitsForANewOne)
{
    struct Part
    {
        int generation = 0;
    };
    RuntimePart<Part> slot;
    ASSERT_EQ(slot.get([] { return new Part{1}; })->generation, 1);
    std::promise<void> release;
    std::promise<void> ending;
    std::atomic<bool> ended{false};
    std::thread dropper([&] {
        slot.drop(
            [&](Part* part) {
                ending.set_value();
                release.get_future().wait();
                delete part;
                ended = true;
            },
            RuntimePart<Part>::Clear::Locked);
    });
    ending.get_future().wait();
    std::promise<void> asking;
    std::future<std::pair<Part*, bool>> asked = std::async(std::launch::async, [&] {
        asking.set_value();
        bool endedBeforeMade = false;
        Part* part = slot.get([&] {
            endedBeforeMade = ended.load();
            return new Part{2};
        });
        return std::make_pair(part, endedBeforeMade);
    });
    asking.get_future().wait();
    release.set_value();
    dropper.join();
    const auto [second, endedBeforeMade] = asked.get();
    // The address may be the old one's again: the generation tells them apart.
    EXPECT_EQ(second->generation, 2);
    EXPECT_TRUE(endedBeforeMade) << "a new part was made while the old one was still ending";
    slot.drop([](Part* part) { delete part; });
}

TEST_F(ClientRuntimeTest, FiftyCyclesWithADeviceOnlineLeaveThreadsFilesAndMemoryFlat)
{
    // The first cycles load what stays for the life of the process (Qt's plugins and SQL driver,
    // the world's simulated SDKs, the decode-channel pool); the measure starts after them.
    constexpr int kWarmUp = 5;
    constexpr int kCycles = 50;
    for (int i = 0; i < kWarmUp; ++i)
        ASSERT_NO_FATAL_FAILURE(cycle());
    const Usage before = usageNow();
    for (int i = kWarmUp; i < kCycles; ++i)
        ASSERT_NO_FATAL_FAILURE(cycle()) << "cycle " << i;
    // A thread of the last cycle may still be leaving the kernel's list when UnInit returns; one
    // left behind per cycle would put the count far above.
    EXPECT_TRUE(waitUntil([&] { return usageNow().threads <= before.threads; }))
        << "threads left running: " << usageNow().threads << " after, " << before.threads << " before";
    EXPECT_TRUE(waitUntil([&] { return usageNow().fds <= before.fds; }))
        << "files left open: " << usageNow().fds << " after, " << before.fds << " before";
    const Usage after = usageNow();

    // A part left behind once per cycle would grow the heap by its size each time; what a cycle
    // may leave (allocator caches, Qt's interned strings) stays far below.
    constexpr size_t kAllowedGrowth = 1024 * 1024;
    EXPECT_LT(after.heap, before.heap + kAllowedGrowth)
        << "heap grew from " << before.heap << " to " << after.heap << " bytes over " << (kCycles - kWarmUp)
        << " cycles";
    RecordProperty("heap_before", std::to_string(before.heap));
    RecordProperty("heap_after", std::to_string(after.heap));
}

} // namespace
} // namespace pelko::test
