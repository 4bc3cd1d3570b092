// The module bus: routing by type range, the module run loop, replies, and stopping.
#include "core/base/MyThread.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/LogicMdl.h"
#include "tests/support/Wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using pelko::test::waitUntil;

TEST(ModuleBus, RoutesTypesByRangeAtTheEdges)
{
    const struct
    {
        int type;
        int route;
    } cases[] = {
        {0, kRouteRouter},   {151, kRouteRouter}, {152, kRouteMonitor},    {199, kRouteMonitor},
        {200, kRouteRouter}, {201, kRouteRouter}, {202, kRouteLogin},      {249, kRouteLogin},
        {250, kRouteRouter}, {251, kRouteRouter}, {252, kRouteConfigure},  {349, kRouteConfigure},
        {350, kRouteRouter}, {351, kRouteRouter}, {352, kRouteDevControl}, {399, kRouteDevControl},
        {400, kRouteRouter}, {401, kRouteRouter}, {402, kRoutePlayback},   {499, kRoutePlayback},
        {500, kRouteRouter}, {701, kRouteRouter}, {-1, kRouteRouter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLogicMdl::routeFor(c.type), c.route) << "type " << c.type;
}

namespace {

// Collects what the router hands to the application side.
struct AppSide
{
    QMutex mutex;
    std::vector<BusMessage> received;

    static int collect(const BusMessage& message, void* user)
    {
        auto* self = static_cast<AppSide*>(user);
        QMutexLocker lock(&self->mutex);
        self->received.push_back(message);
        return 0;
    }
    size_t count()
    {
        QMutexLocker lock(&mutex);
        return received.size();
    }
};

ModuleMessage request(int type, uint32_t sequence)
{
    ModuleMessage message;
    message.type = type;
    message.kind = kMessageRequest;
    message.sequence = sequence;
    message.lDeviceID = 7;
    return message;
}

} // namespace

TEST(ModuleBus, RequestWithoutCaseComesBackAsMinusOneToTheApplication)
{
    AppSide app;
    CLogicMdl router;
    router.setAppCallback(&AppSide::collect, &app);
    // One request per module route; each module answers a type it has no case for with -1.
    const std::map<int, uint32_t> sequenceOfType = {{162, 11}, {203, 12}, {300, 13}, {360, 14}, {450, 15}};
    for (const auto& [type, sequence] : sequenceOfType)
        router.route(request(type, sequence));
    ASSERT_TRUE(waitUntil([&] { return app.count() == sequenceOfType.size(); }));

    QMutexLocker lock(&app.mutex);
    std::map<int, uint32_t> answered;
    for (const BusMessage& reply : app.received) {
        EXPECT_EQ(reply.msg.kind, kMessageResponse);
        EXPECT_EQ(reply.msg.result, -1);
        EXPECT_EQ(reply.route, kRouteApp);
        EXPECT_EQ(reply.msg.lDeviceID, 7);
        answered[reply.msg.type] = reply.msg.sequence;
    }
    EXPECT_EQ(answered, sequenceOfType);
}

TEST(ModuleBus, RouterDropsRequestsOfItsOwnRanges)
{
    AppSide app;
    CLogicMdl router;
    router.setAppCallback(&AppSide::collect, &app);
    for (int type : {200, 201, 250, 251, 350, 351, 400, 401, 500})
        router.route(request(type, 1));
    // A request the modules answer is the marker that everything before it has been handled.
    router.route(request(152, 2));
    ASSERT_TRUE(waitUntil([&] { return app.count() >= 1; }));
    QMutexLocker lock(&app.mutex);
    ASSERT_EQ(app.received.size(), 1u);
    EXPECT_EQ(app.received[0].msg.type, 152);
}

namespace {

// A module whose insides the tests can drive by hand.
class ProbeModule : public CProcessBase
{
public:
    using CProcessBase::CProcessBase;
    using CProcessBase::handleOne;

    std::atomic<int> responses{0};
    std::atomic<int> lastResult{0};
    std::atomic<bool> blockHandler{false};
    std::atomic<bool> inHandler{false};

protected:
    int HandleRequest(BusMessage&) override
    {
        inHandler = true;
        while (blockHandler.load())
            QThread::msleep(1);
        inHandler = false;
        return 5;
    }
    int HandleResponse(BusMessage& reply, BusMessage&) override
    {
        ++responses;
        lastResult = reply.msg.result;
        return 0;
    }
};

} // namespace

TEST(ModuleBus, RepliesMatchPendingRequestsOnceAndUnknownSequencesAreDropped)
{
    ProbeModule sender(nullptr);
    ProbeModule handler(&sender);

    BusMessage out;
    out.msg.type = 300;
    out.msg.kind = kMessageRequest;
    out.route = kRouteConfigure;
    out.replyRoute = kRouteLogin;
    ASSERT_EQ(sender.sendMessage(&out, &handler), 0);
    EXPECT_EQ(out.msg.sequence, 1u);
    EXPECT_EQ(sender.pendingCount(), 1u);

    // The handler's non-zero result becomes a reply posted to its parent, routes swapped.
    ASSERT_TRUE(handler.handleOne());
    ASSERT_EQ(sender.queuedCount(), 1u);
    BusMessage stray;
    stray.msg.kind = kMessageResponse;
    stray.msg.sequence = 99;
    sender.post(stray);
    BusMessage duplicate;
    CProcessBase::makeReply(out, &duplicate, 5);
    sender.post(duplicate);

    while (sender.handleOne()) {
    }
    EXPECT_EQ(sender.responses.load(), 1);
    EXPECT_EQ(sender.lastResult.load(), 5);
    EXPECT_EQ(sender.pendingCount(), 0u);
}

TEST(ModuleBus, SendWithoutTargetOrParentFails)
{
    ProbeModule orphan(nullptr);
    BusMessage message;
    EXPECT_EQ(orphan.sendMessage(&message), -1);
    EXPECT_EQ(orphan.pendingCount(), 0u);
}

TEST(ModuleBus, HeldMessagesAreTakenOnce)
{
    ProbeModule module(nullptr);
    BusMessage held;
    held.msg.type = 166;
    const int id = module.holdMessage(held);
    BusMessage out;
    EXPECT_EQ(module.takeHeld(id, &out), 0);
    EXPECT_EQ(out.msg.type, 166);
    EXPECT_EQ(module.takeHeld(id, &out), -1);
}

TEST(ModuleBus, StopThreadGivesUpOnAStuckHandlerAfterItsTimeout)
{
    ProbeModule parent(nullptr);
    ProbeModule module(&parent);
    module.blockHandler = true;
    module.StartThread(CProcessBase::kInheritPriority);
    BusMessage stuck;
    stuck.msg.kind = kMessageRequest;
    module.post(stuck);
    ASSERT_TRUE(waitUntil([&] { return module.inHandler.load(); }));

    QElapsedTimer timer;
    timer.start();
    module.StopThread(200);
    EXPECT_GE(timer.elapsed(), 190);
    EXPECT_TRUE(module.isRunning());
    module.blockHandler = false;
    EXPECT_TRUE(module.wait(QDeadlineTimer(5000)));
}

namespace {
struct WorkerProbe
{
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    static void run(void* user)
    {
        auto* probe = static_cast<WorkerProbe*>(user);
        while (!probe->release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        probe->finished = true;
    }
};
} // namespace

TEST(WorkerThread, WithoutAFunctionEndsAtOnce)
{
    CMyThread worker;
    worker.start();
    EXPECT_TRUE(worker.wait(2000));
    EXPECT_FALSE(worker.isRunning());
}

TEST(WorkerThread, DeletingAWorkerLeavesItsFunctionRunningToItsEnd)
{
    WorkerProbe probe;
    auto* worker = new CMyThread;
    worker->init(&WorkerProbe::run, &probe);
    worker->start();
    ASSERT_TRUE(worker->isRunning());
    delete worker;
    EXPECT_FALSE(probe.finished.load());
    probe.release = true;
    EXPECT_TRUE(waitUntil([&] { return probe.finished.load(); }));
}

// ---- Waking, stopping and bounds of a module's queue -------------------------------------------

namespace {

// Records the types of the notifications it handles, in order.
class RecordingModule : public CProcessBase
{
public:
    using CProcessBase::CProcessBase;
    using CProcessBase::handleOne;

    std::vector<int> handled()
    {
        QMutexLocker lock(&m_mutex);
        return m_handled;
    }

protected:
    int HandleNotify(BusMessage& message) override
    {
        QMutexLocker lock(&m_mutex);
        m_handled.push_back(message.msg.type);
        return 0;
    }

private:
    QMutex m_mutex;
    std::vector<int> m_handled;
};

BusMessage notify(int type)
{
    BusMessage message;
    message.msg.kind = kMessageNotify;
    message.msg.type = type;
    return message;
}

// The error log's text so far.
QString errorLogText()
{
    QFile file(CWriteLogThread::instance()->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace

// An idle module sleeps without a time limit, so a post that did not wake it would never be
// handled: the deadline here is only there to fail instead of hanging.
TEST(ModuleQueue, APostWakesAWaitingModuleAndMessagesKeepTheirOrder)
{
    RecordingModule module(nullptr);
    module.StartThread(CProcessBase::kInheritPriority);
    ASSERT_TRUE(waitUntil([&] { return module.idleWaits() >= 1; }));

    for (int type : {171, 169, 170})
        ASSERT_EQ(module.post(notify(type)), 0);
    ASSERT_TRUE(waitUntil([&] { return module.handled().size() == 3; }));
    EXPECT_EQ(module.handled(), (std::vector<int>{171, 169, 170}));

    // Asleep again, and woken again by the next post.
    ASSERT_TRUE(waitUntil([&] { return module.idleWaits() >= 2; }));
    module.post(notify(175));
    ASSERT_TRUE(waitUntil([&] { return module.handled().size() == 4; }));
    module.StopThread(-1);
}

TEST(ModuleQueue, AStopRequestWakesAWaitingModule)
{
    RecordingModule module(nullptr);
    module.StartThread(CProcessBase::kInheritPriority);
    ASSERT_TRUE(waitUntil([&] { return module.idleWaits() >= 1; }));
    // Without the wake the sleeping thread would outlast the stop's wait and still run.
    module.StopThread(-1);
    EXPECT_FALSE(module.isRunning());
}

TEST(ModuleQueue, AFullQueueDropsThePostAndReportsOncePerFullSpell)
{
    RecordingModule module(nullptr);
    module.setModuleName("probe-queue");
    module.setQueueCapacity(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(module.post(notify(160 + i)), 0);
    EXPECT_EQ(module.post(notify(170)), -1);
    EXPECT_EQ(module.post(notify(171)), -1);
    EXPECT_EQ(module.queuedCount(), 4u);
    EXPECT_EQ(module.droppedCount(), 2u);

    // A request dropped on the way leaves nothing waiting for its answer.
    RecordingModule sender(nullptr);
    BusMessage request;
    request.msg.kind = kMessageRequest;
    EXPECT_EQ(sender.sendMessage(&request, &module), -1);
    EXPECT_EQ(sender.pendingCount(), 0u);

    const QString firstReport =
        QStringLiteral("probe-queue queue full (4 messages): type 170 kind 2 dropped");
    ASSERT_TRUE(waitUntil([&] { return errorLogText().contains(firstReport); }));
    EXPECT_EQ(errorLogText().count(QStringLiteral("probe-queue queue full")), 1);

    // Drained to half, the next full spell is reported again.
    ASSERT_TRUE(module.handleOne());
    ASSERT_TRUE(module.handleOne());
    EXPECT_EQ(module.post(notify(172)), 0);
    EXPECT_EQ(module.post(notify(173)), 0);
    EXPECT_EQ(module.post(notify(174)), -1);
    ASSERT_TRUE(waitUntil([&] { return errorLogText().contains("type 174 kind 2 dropped"); }));
    EXPECT_EQ(errorLogText().count(QStringLiteral("probe-queue queue full")), 2);
    EXPECT_EQ(module.handled(), (std::vector<int>{160, 161}));
}

// ---- The end of a module's thread ----------------------------------------------------------------

namespace {

// A module whose thread returns from its run at once, as a stopped one does.
class EndingModule : public CProcessBase
{
public:
    EndingModule() : CProcessBase(nullptr) {}

protected:
    void run() override {}
};

} // namespace

// Qt ends a thread after its run returns (it marks the thread finished and wakes the thread's wait
// condition), and QThread::wait() on an ended thread returns on a check the thread checker cannot
// follow. A module deleted then must still come after all of Qt's end of its thread; under the
// thread checker a module that did not wait for that is reported as racing its own thread.
TEST(ModuleThreadEnd, AModuleWhoseThreadEndedBeforeTheStopIsDeletedAfterTheWholeEnd)
{
    for (int round = 0; round < 10; ++round) {
        auto module = std::make_unique<EndingModule>();
        module->StartThread(CProcessBase::kInheritPriority);
        ASSERT_TRUE(waitUntil([&] { return module->isFinished(); }));
        module->StopThread(-1);
        EXPECT_FALSE(module->isRunning());
        // Restarted once more: the second run's end is waited for on its own.
        if (round == 0) {
            module->StartThread(CProcessBase::kInheritPriority);
            ASSERT_TRUE(waitUntil([&] { return module->isFinished(); }));
        }
    }
    // Never started: nothing to wait for.
    EndingModule idle;
    idle.StopThread(-1);
    EXPECT_FALSE(idle.isRunning());
}
