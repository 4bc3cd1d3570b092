// The session registry, the event pump and the library's start and end.
#include "PelkoClient.h"
#include "core/api/AlarmHandle.h"
#include "core/api/AppThread.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/PlaybackRegistry.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/UserInfoManager.h"
#include "core/stores/XmlAlarmLink.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using pelko::test::waitUntil;

namespace {

// One call of the event callback, with its arguments in the callback's own order. The braces in
// EventLog::callback fill the fields by position, so a field moved here would silently take
// another argument's value. The pointers are kept as raw values: a test may compare them with null
// or cast them back to a number, but nothing keeps alive what they point at.
struct Event
{
    int kind, code;
    long device;
    int p1, p2;
    void* d1;
    void* d2;
    int p3;
    void* user;
};

// Records every event the library raises.
struct EventLog
{
    // Guards the event list: with the library started, callbacks arrive on other threads while the
    // test thread polls count().
    static QMutex mutex;
    static std::vector<Event> events;

    // Static, because the library takes a plain function pointer. What it records therefore lives
    // in static members shared by all tests of this program, and each fixture has to clear it.
    static int callback(int kind, int code, long device, int p1, int p2, void* d1, void* d2, int p3,
                        void* user)
    {
        QMutexLocker lock(&mutex);
        events.push_back({kind, code, device, p1, p2, d1, d2, p3, user});
        return 0;
    }
    static size_t count()
    {
        QMutexLocker lock(&mutex);
        return events.size();
    }
    // Hands over the events by swapping them with an empty vector, so reading the log also clears
    // it. The fixtures call it in SetUp and drop the result just for that.
    static std::vector<Event> take()
    {
        QMutexLocker lock(&mutex);
        std::vector<Event> out;
        out.swap(events);
        return out;
    }
};
QMutex EventLog::mutex;
std::vector<Event> EventLog::events;

// A fresh registry with the recording callback and no pump; torn down after each test.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Throws away what an earlier test left in the static log, so that counts start at zero.
        EventLog::take();
        // The fixture's own address goes in as the user pointer, which lets a test check that it
        // comes back unchanged with an event.
        CSessionRegistry::instance()->setEventCallback(&EventLog::callback, this);
    }
    void TearDown() override
    {
        // The callback goes first, so nothing raised while the registry is torn down can enter the
        // log. The sinks are reset because tests store lambdas there that refer to their local
        // variables, and those are gone once the test body has returned; a later dispatch would
        // call into dead stack memory.
        CSessionRegistry::detachEventCallback();
        CSessionRegistry::destroy();
        pumpSinks() = PumpSinks{};
    }
};

// Builds a message that dispatch treats as news from a module rather than as an answer to a
// request; the caller fills in whatever parameters the type needs.
ModuleMessage notification(int type)
{
    ModuleMessage message;
    message.type = type;
    message.kind = kMessageNotify;
    return message;
}

} // namespace

TEST_F(RegistryTest, PopOnAnEmptyQueueLeavesTheRecordUntouched)
{
    ModuleMessage out;
    // A marker value: if popEvent wrote to the record before finding the queue empty, 4242 would
    // be lost.
    out.type = 4242;
    EXPECT_EQ(CSessionRegistry::instance()->popEvent(&out), -1);
    EXPECT_EQ(out.type, 4242);
}

TEST_F(RegistryTest, EventsFromThreeThreadsArriveInQueueOrder)
{
    CSessionRegistry* registry = CSessionRegistry::instance();
    constexpr int kPerThread = 1000;
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        // The thread number is captured by value, since the loop variable changes while the
        // threads already run.
        writers.emplace_back([registry, t] {
            for (int i = 0; i < kPerThread; ++i) {
                ModuleMessage message;
                message.param1 = t;
                message.param2 = i;
                message.param3 = registry->queueEvent(message);
            }
        });
    }
    for (auto& writer : writers)
        writer.join();

    // Popped oldest first: every writer's own events in the order it queued them.
    int nextOfThread[3] = {0, 0, 0};
    int popped = 0;
    ModuleMessage message;
    // All writers have joined, so the first -1 means that the queue is drained, not that a writer
    // is late.
    while (registry->popEvent(&message) == 0) {
        ++popped;
        // Only the order within one thread is fixed; the three may interleave freely. Each thread
        // has its own counter: after events 0 and 1 of thread 2, its next one must carry 2,
        // whatever came from threads 0 and 1 in between.
        ASSERT_EQ(message.param2, nextOfThread[message.param1]++);
    }
    EXPECT_EQ(popped, 3 * kPerThread);
}

TEST_F(RegistryTest, SessionsExistFromTheStartAndLookupsAnswerNullOutsideThem)
{
    CSessionRegistry* registry = CSessionRegistry::instance();
    // Live windows have the indexes 0 to 255 and auxiliary ones end at 8, all present without any
    // binding. A playback session is different: 256 answers null here and exists only after
    // bindPlaybackWindow has made it.
    ASSERT_NE(registry->channelSession(0), nullptr);
    ASSERT_NE(registry->channelSession(255), nullptr);
    EXPECT_EQ(registry->channelSession(255)->index(), 255);
    EXPECT_EQ(registry->channelSession(256), nullptr);
    EXPECT_NE(registry->auxSession(8), nullptr);
    EXPECT_EQ(registry->auxSession(9), nullptr);
    EXPECT_EQ(registry->playbackSession(-1), nullptr);
    EXPECT_EQ(registry->playbackSession(256), nullptr);

    registry->bindPlaybackWindow(0x500, 256);
    ASSERT_NE(registry->playbackSession(256), nullptr);
    EXPECT_EQ(registry->playbackSession(256)->renderWindow(), 0x500u);

    // Binding an existing live window only changes its render window.
    registry->bindLiveWindow(0x600, 3);
    EXPECT_EQ(registry->channelSession(3)->renderWindow(), 0x600u);
    // The lookup by render window does not find live windows: 0x600 was just given to window 3 and
    // still yields null.
    EXPECT_EQ(registry->sessionByRenderWindow(0x600), nullptr);

    int walked = 0;
    // nextChannelSession takes no argument, so the registry itself remembers the position of the
    // walk, and a second walk started inside the loop would disturb this one. The count of 256
    // also shows that playback session 256, bound above, is not part of it.
    for (ChannelSession* s = registry->firstChannelSession(); s; s = registry->nextChannelSession())
        ++walked;
    EXPECT_EQ(walked, 256);
}

TEST_F(RegistryTest, FindLiveSessionTakesTheFirstLiveWindowOfTheChannel)
{
    CSessionRegistry* registry = CSessionRegistry::instance();
    // The higher index is prepared first, so the answer 4 shows that the search goes by window
    // index and not by the order in which the sessions were set up.
    for (int index : {9, 4}) {
        ChannelSession* session = registry->channelSession(index);
        session->setKind(ChannelSession::KindLive);
        session->setDeviceId(3);
        session->setChannel(1);
    }
    // Window 2 has the same device and channel and a lower index than 4, so it would win if the
    // search did not look at the kind.
    registry->channelSession(2)->setDeviceId(3); // not live: kind stays none
    registry->channelSession(2)->setChannel(1);
    ASSERT_NE(registry->findLiveSession(3, 1), nullptr);
    EXPECT_EQ(registry->findLiveSession(3, 1)->index(), 4);
    EXPECT_EQ(registry->findLiveSession(3, 2), nullptr);
}

TEST(ChannelSessionRecord, ResetKeepsWindowIndexAndStream)
{
    ChannelSession session(12);
    // Every field gets a value of its own first, so that the checks after reset can tell a kept
    // field from a cleared one. Window, index and stream describe the place and survive; the rest
    // describes what was playing there.
    session.setRenderWindow(0x77);
    session.setStream(1);
    session.setKind(ChannelSession::KindLive);
    session.setPlayState(ChannelSession::Playing);
    session.setSpeed(4096);
    session.setRecording(1);
    session.setSounding(1);
    session.setReopenPending(1);
    session.reset();
    EXPECT_EQ(session.renderWindow(), 0x77u);
    EXPECT_EQ(session.index(), 12);
    EXPECT_EQ(session.stream(), 1);
    EXPECT_EQ(session.kind(), 0);
    EXPECT_EQ(session.playState(), 0);
    EXPECT_EQ(session.speed(), ChannelSession::kNormalSpeed);
    EXPECT_EQ(session.isRecording(), 0);
    EXPECT_EQ(session.isSounding(), 0);
    EXPECT_EQ(session.reopenPending(), 0);
}

TEST_F(RegistryTest, ResponsesReachTheirHandleOnceAndStraysAreDropped)
{
    int previewCalls = 0;
    ModuleMessage seenRequest, seenResponse;
    // The sink receives the remembered request together with its response, which is how a handler
    // gets at the request's parameters, such as param2, when the answer arrives.
    pumpSinks().previewResponse = [&](const ModuleMessage& req, const ModuleMessage& resp) {
        ++previewCalls;
        seenRequest = req;
        seenResponse = resp;
    };
    ModuleMessage request;
    request.type = 152;
    request.param2 = 17;
    // Writes a sequence number into the request, which is why it takes a pointer. The response
    // must be copied from the request after this call, or it would not carry the number that pairs
    // the two.
    CSessionRegistry::instance()->rememberRequest(&request);
    ASSERT_NE(request.sequence, 0u);

    ModuleMessage response = request;
    response.kind = kMessageResponse;
    response.result = 1;
    ModuleMessage stray = response;
    // A number that was given to no request here, so the lookup finds nothing to pair the stray
    // with.
    stray.sequence = request.sequence + 50;

    // The stray finds no request and is dropped. The first response finds the request and takes it
    // out of the pending ones, so the same response sent again is a stray too: three dispatches,
    // one call of the sink.
    CAppThread::dispatch(stray);
    CAppThread::dispatch(response);
    CAppThread::dispatch(response);
    EXPECT_EQ(previewCalls, 1);
    EXPECT_EQ(seenRequest.param2, 17);
    EXPECT_EQ(seenResponse.result, 1);
    EXPECT_EQ(CSessionRegistry::instance()->pendingRequestCount(), 0u);
}

TEST_F(RegistryTest, PumpTurnsNotificationsIntoEvents)
{
    // In an event made from this type, param2 becomes the code, param1 the first number, param8
    // the second and param9 the first pointer: 3, 2, 1700000000 and 1 in the checks below.
    ModuleMessage alarm = notification(5);
    alarm.lDeviceID = 4;
    alarm.param1 = 2; // channel
    alarm.param2 = 3; // alarm type
    alarm.param8 = 1700000000;
    alarm.param9 = 1; // alarm state
    CAppThread::dispatch(alarm);

    ModuleMessage failedSearch = notification(402);
    failedSearch.lDeviceID = 6;
    // A failed search has no record to hand over: the event carries param8 as its first number,
    // the result -1 as its second and a null pointer. The successful one below differs in having a
    // text and a non-null pointer.
    failedSearch.result = -1;
    failedSearch.param8 = 5;
    CAppThread::dispatch(failedSearch);

    ModuleMessage found = notification(402);
    found.lDeviceID = 6;
    std::strcpy(found.text, "record");
    CAppThread::dispatch(found);

    // No pump runs in this fixture; dispatch calls the callback on the calling thread, so the
    // events are complete here without waiting.
    const auto events = EventLog::take();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, 8);
    EXPECT_EQ(events[0].code, 3);
    EXPECT_EQ(events[0].device, 4);
    EXPECT_EQ(events[0].p1, 2);
    EXPECT_EQ(events[0].p2, 1700000000);
    // The alarm state travels as a number inside the pointer argument. It must be cast back and
    // never dereferenced.
    EXPECT_EQ(reinterpret_cast<intptr_t>(events[0].d1), 1);
    EXPECT_EQ(events[0].user, this);

    EXPECT_EQ(events[1].kind, PELKO_EVENT_KIND_DEVICE);
    EXPECT_EQ(events[1].code, PELKO_EVENT_DEVICE_RECORD_FOUND);
    EXPECT_EQ(events[1].p1, 5);
    EXPECT_EQ(events[1].p2, -1);
    EXPECT_EQ(events[1].d1, nullptr);

    EXPECT_EQ(events[2].code, 12);
    // Only the presence of the data is checked, because the callback has returned and the record
    // it pointed at may be gone.
    ASSERT_NE(events[2].d1, nullptr);
}

TEST_F(RegistryTest, UpgradeProgressAdvancesABatchOnlyOnItsFirstTwoStates)
{
    int steps = 0;
    pumpSinks().upgradeBatchStep = [&](const ModuleMessage&) { ++steps; };
    // Each state raises an event for the application, but only 0 and 1 also reach the batch sink:
    // three events, two steps.
    for (int state : {0, 1, 2}) {
        ModuleMessage progress = notification(28);
        progress.lDeviceID = 9;
        progress.param1 = 2;
        progress.param3 = state;
        CAppThread::dispatch(progress);
    }
    const auto events = EventLog::take();
    ASSERT_EQ(events.size(), 3u);
    for (const Event& e : events) {
        EXPECT_EQ(e.kind, PELKO_EVENT_KIND_CONFIG);
        EXPECT_EQ(e.code, PELKO_EVENT_CONFIG_UPGRADE);
        EXPECT_EQ(e.p1, 2);
    }
    EXPECT_EQ(steps, 2);
}

// While the library ends, a module thread that is still stopping may ask for the router (a
// relogin queues a login): it gets none, rather than a second router that nobody would stop.
TEST_F(RegistryTest, AReleasedRouterIsNotBuiltAgain)
{
    CSessionRegistry* registry = CSessionRegistry::instance();
    ASSERT_NE(registry->logicModule(), nullptr);
    // The first call builds the router and further calls return the same one. After
    // releaseLogicModule the answer stays null for this registry; TearDown destroys the registry,
    // so the release does not carry over to other tests.
    EXPECT_EQ(registry->logicModule(), registry->logicModule());
    registry->releaseLogicModule();
    EXPECT_EQ(registry->logicModule(), nullptr);
    // A module's post meanwhile goes nowhere and builds nothing either.
    ModuleMessage message;
    message.kind = kMessageNotify;
    CAppThread::post(&message);
    EXPECT_EQ(registry->logicModule(), nullptr);
}

// Uses no fixture, so that no callback is registered. It relies on the tests before it having
// detached theirs, as the fixture's TearDown does.
TEST(RegistryWithoutCallback, NotifyAppCallsNothingAndAnswersZero)
{
    EXPECT_EQ(CSessionRegistry::instance()->notifyApp(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, 1, 0,
                                                      1, nullptr, nullptr, 0),
              0);
    CSessionRegistry::destroy();
}

// ---- Start and end of the library ------------------------------------------------------------

class LibraryLifecycle : public ::testing::Test
{
protected:
    void SetUp() override { EventLog::take(); }
    void TearDown() override
    {
        // Runs even when the test has ended the library itself, since a repeated end answers 0. It
        // comes before the sinks are reset, because replacing a sink while the pump could still be
        // calling it would be a data race.
        Pelko_Client_UnInit();
        pumpSinks() = PumpSinks{};
    }
};

TEST_F(LibraryLifecycle, CapabilitiesAndRepeatedStartAndEnd)
{
    EXPECT_EQ(Pelko_Client_UnInit(), 0); // without Init
    EXPECT_EQ(Pelko_Client_Init(0, &EventLog::callback, nullptr, 0), 0);
    EXPECT_EQ(Pelko_Client_GetVendorCap(), 143);
    EXPECT_EQ(Pelko_Client_GetPlatformCap(), 3);
    EXPECT_EQ(Pelko_Client_RegisterAllCallback(2, nullptr, nullptr), 1);
    EXPECT_EQ(Pelko_Client_UnInit(), 0);
    EXPECT_EQ(Pelko_Client_UnInit(), 0);
    // The library starts again after an end.
    EXPECT_EQ(Pelko_Client_Init(0, &EventLog::callback, nullptr, 0), 0);
    // The library is left running on purpose; TearDown ends it.
    EXPECT_NE(CSessionRegistry::existing(), nullptr);
}

// An end closes the stores and forgets the application directory: a program that starts the
// library again (a test program that gives each case a directory of its own, through the exports
// alone) finds the users store in the directory of the new start, not of the first.
TEST_F(LibraryLifecycle, AStartAfterAnEndOpensTheStoresInTheDirectoryOfThatTime)
{
    const QString usersFile = QStringLiteral("/data/users/") + QLatin1String(CUserInfoManager::kFileName);
    ASSERT_EQ(Pelko_Client_Init(0, &EventLog::callback, nullptr, 0), 0);
    const QString first = pelko::appDirectory();
    // The file is there straight after Init, without any user being added, so its place tells
    // which directory the stores were opened in.
    EXPECT_TRUE(QFileInfo::exists(first + usersFile));
    ASSERT_EQ(Pelko_Client_UnInit(), 0);

    QTemporaryDir second(QDir::tempPath() + QStringLiteral("/pelko-test-XXXXXX"));
    ASSERT_TRUE(second.isValid());
    const QByteArray firstVariable = qgetenv("PELKO_APP_DIR");
    // The variable has to change between the end and the next start: the application directory is
    // remembered while the library runs, and a change during that time would not be seen.
    qputenv("PELKO_APP_DIR", second.path().toLocal8Bit());
    ASSERT_EQ(Pelko_Client_Init(0, &EventLog::callback, nullptr, 0), 0);
    EXPECT_EQ(pelko::appDirectory(), QDir(second.path()).absolutePath());
    EXPECT_TRUE(QFileInfo::exists(second.path() + usersFile));
    // The library ends before the temporary directory goes out of scope, because QTemporaryDir
    // deletes the folder with everything in it and the stores must be closed by then.
    ASSERT_EQ(Pelko_Client_UnInit(), 0);
    qputenv("PELKO_APP_DIR", firstVariable);
    // Comes after the variable is put back, so that the next question for the directory reads the
    // old value and not a remembered path to the deleted folder.
    pelko::forgetAppDirectory();
}

TEST_F(LibraryLifecycle, ARequestTravelsThroughTheBusAndBackToItsHandle)
{
    QMutex mutex;
    std::vector<std::pair<ModuleMessage, ModuleMessage>> answers;
    // The sink is set before Init, while no library thread can be reading it. It later runs on a
    // library thread, hence the mutex around the answers.
    pumpSinks().previewResponse = [&](const ModuleMessage& req, const ModuleMessage& resp) {
        QMutexLocker lock(&mutex);
        answers.emplace_back(req, resp);
    };
    ASSERT_EQ(Pelko_Client_Init(0, &EventLog::callback, nullptr, 0), 0);

    ModuleMessage stop;
    stop.type = 152; // stop a live window: answered by the live-view module
    stop.kind = kMessageRequest;
    stop.param2 = 3;
    // Posting a request writes its sequence number into the caller's message, which lets the test
    // recognise its own request in the answer.
    CAppThread::post(&stop);
    EXPECT_NE(stop.sequence, 0u);
    // The predicate takes the lock anew for each look and releases it in between, so the sink can
    // get in to add the answer.
    ASSERT_TRUE(waitUntil([&] {
        QMutexLocker lock(&mutex);
        return !answers.empty();
    }));
    QMutexLocker lock(&mutex);
    EXPECT_EQ(answers[0].first.sequence, stop.sequence);
    EXPECT_EQ(answers[0].first.param2, 3);
    EXPECT_EQ(answers[0].second.kind, kMessageResponse);
    // Nothing was ever opened in window 3, so the stop is answered with -1. A failure travels back
    // the same way as a success and also clears the pending request.
    EXPECT_EQ(answers[0].second.result, -1);
    EXPECT_EQ(CSessionRegistry::instance()->pendingRequestCount(), 0u);
}

TEST_F(LibraryLifecycle, SecondInitReplacesTheCallbackAndKeepsOnePump)
{
    // Static, because a lambda that captures something cannot be turned into the plain function
    // pointer that Init takes.
    static std::atomic<int> firstCalls{0};
    auto first = [](int, int, long, int, int, void*, void*, int, void*) {
        ++firstCalls;
        return 0;
    };
    ASSERT_EQ(Pelko_Client_Init(0, first, nullptr, 0), 0);
    // On Linux this folder has one entry for each thread of the process, so an equal count before
    // and after the second Init shows that no second pump was started.
    const int threadsAfterFirst = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    ASSERT_EQ(Pelko_Client_Init(0, &EventLog::callback, nullptr, 0), 0);
    const int threadsAfterSecond =
        QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    EXPECT_EQ(threadsAfterSecond, threadsAfterFirst);

    ModuleMessage alarm = notification(5);
    alarm.lDeviceID = 2;
    CSessionRegistry::instance()->queueEvent(alarm);
    // Waits for the new callback to get the event; only then does a zero in the first callback's
    // counter mean that it was passed over, and not that the event is still queued.
    ASSERT_TRUE(waitUntil([] { return EventLog::count() == 1; }));
    EXPECT_EQ(firstCalls.load(), 0);
}

TEST_F(LibraryLifecycle, NoEventReachesTheApplicationAfterUnInit)
{
    ASSERT_EQ(Pelko_Client_Init(0, &EventLog::callback, nullptr, 0), 0);
    std::atomic<bool> stop{false};
    // A writer on its own thread keeps raising events while the library ends.
    std::thread writer([&] {
        // Goes through the static notify, which may be called when there is no registry. Calling
        // instance() here would build a new registry after the end, and the check for null at the
        // bottom would fail.
        while (!stop.load())
            CSessionRegistry::notify(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, 1, 0, 1);
    });
    // Makes sure the writer is already raising events, so that the end really happens in the
    // middle of them.
    ASSERT_TRUE(waitUntil([] { return EventLog::count() > 0; }));
    ASSERT_EQ(Pelko_Client_UnInit(), 0);
    // The count is taken after UnInit has returned, with the writer still running for another 30
    // ms. A callback that was still under way at the return, or one started later, would push the
    // final count above this one.
    const size_t afterUnInit = EventLog::count();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop = true;
    writer.join();
    EXPECT_EQ(EventLog::count(), afterUnInit);
    EXPECT_EQ(CSessionRegistry::existing(), nullptr);
}

// ---- Error log ------------------------------------------------------------------------------

TEST(ErrorLog, OneFilePerRunStartingWithTheStartLineAndKeepingLinesInOrder)
{
    CWriteLogThread* writer = CWriteLogThread::instance();
    // Read before the writer is destroyed, since the name holds the start time to the second and a
    // later writer may get another one.
    const QString fileName = writer->fileName();
    EXPECT_TRUE(fileName.startsWith(pelko::appDirectory() + "/ErrorLog/Tarvo_Error_Log_"));
    EXPECT_TRUE(QFileInfo(fileName).fileName().contains(
        QRegularExpression(R"(^Tarvo_Error_Log_\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}\.txt$)")));
    for (int i = 0; i < 50; ++i)
        writer->append(QStringLiteral("line %1 é").arg(i));
    // Ending the writer still writes what was queued.
    CWriteLogThread::destroyInstance();

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Lines end with a carriage return and a line feed; splitting at the line feed leaves the
    // carriage return at the end of each piece.
    EXPECT_EQ(lines[0], QByteArray("--------------------->Tarvo Error Info Start<----------------------\r"));
    // Other writers of this process may have written before; ours follow one another in order.
    const qsizetype first = lines.indexOf(QStringLiteral("line 0 é\r").toUtf8());
    // Index 0 is the start line, so ours must come later; a line that is not found gives -1 and
    // fails here too. Together with the next check this keeps first + 49 inside the list.
    ASSERT_GT(first, 0);
    ASSERT_GE(lines.size(), first + 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(lines[first + i], QStringLiteral("line %1 é\r").arg(i).toUtf8());
}

// ---- Playback registry ------------------------------------------------------------------------

TEST(PlaybackRegistry, KeepsSessionsAndSearchResultsByTheirIds)
{
    CPlaybackRegistry* registry = CPlaybackRegistry::instance();
    RecordQuery query{};
    EXPECT_EQ(registry->getQueryRequest(1, &query), -1);

    FilePlaybackSession first;
    first.window = 256;
    RecordFileInfo file;
    std::strcpy(file.FilePath, "a.h264");
    first.files.append(file);
    // The id 256 is the key, and the window inside the session is separate data: the second add
    // uses the same key with window 257, and the lookup then shows 257.
    ASSERT_EQ(registry->addFileSession(256, first), 0);
    FilePlaybackSession second = first;
    second.window = 257;
    ASSERT_EQ(registry->addFileSession(256, second), 0); // replaces
    ASSERT_NE(registry->findFileSession(256), nullptr);
    EXPECT_EQ(registry->findFileSession(256)->window, 257);
    EXPECT_EQ(registry->findFileSession(256)->files.size(), 1);
    EXPECT_EQ(registry->removeFileSession(256), 0);
    EXPECT_EQ(registry->removeFileSession(256), -1);
    EXPECT_EQ(registry->findFileSession(256), nullptr);

    TimeSession span;
    span.begin = 100;
    span.end = 200;
    registry->addTimeSession(5, span);
    ASSERT_NE(registry->findTimeSession(5), nullptr);
    EXPECT_EQ(registry->findTimeSession(5)->end, 200);

    RecordQueryResult result;
    result.deviceId = 3;
    result.entries.resize(2);
    // The count is a field of its own beside the vector and has to be set to match its size.
    result.count = 2;
    registry->setQueryResult(0, result);
    RecordQueryResult out;
    ASSERT_EQ(registry->getQueryResult(0, &out), 0);
    EXPECT_EQ(out.entries.size(), 2u);
    EXPECT_EQ(registry->removeQueryResult(0), 0);
    EXPECT_EQ(registry->getQueryResult(0, &out), -1);
    // The registry is shared by the whole process; destroying it keeps time session 5, which is
    // not removed above, from showing up in another test.
    CPlaybackRegistry::destroy();
}

// ---- Alarm handle -----------------------------------------------------------------------------

TEST_F(LibraryLifecycle, DeviceAlarmsBecomeAlarmEventsInArrivalOrder)
{
    ASSERT_EQ(Pelko_Client_Init(0, &EventLog::callback, nullptr, 0), 0);
    // The types are queued in falling order, so a handler that sorted them would be noticed. Type
    // 4 gets the time 1700000104 and type 2 gets 1700000102, which ties each event to its own
    // alarm.
    for (int type : {4, 2}) {
        ModuleMessage alarm = notification(2);
        alarm.lDeviceID = 12;
        alarm.param1 = 3;    // channel
        alarm.param2 = type; // alarm type
        alarm.param3 = 0;    // state: started
        alarm.param8 = 1700000100 + type;
        CSessionRegistry::instance()->queueEvent(alarm);
    }
    ASSERT_TRUE(waitUntil([] { return EventLog::count() == 2; }));
    const auto events = EventLog::take();
    EXPECT_EQ(events[0].kind, 8);
    EXPECT_EQ(events[0].code, 4);
    EXPECT_EQ(events[0].device, 12);
    EXPECT_EQ(events[0].p1, 3);
    EXPECT_EQ(events[0].p2, 1700000104);
    EXPECT_EQ(events[1].code, 2);
    EXPECT_EQ(events[1].p2, 1700000102);
}

TEST(AlarmHandleQueue, StopEmptiesTheQueueAndRaisesNothingMore)
{
    CAlarmHandle* handle = CAlarmHandle::instance();
    // The thread is stopped first, so the three alarms stay in the queue instead of being worked
    // off. The second stop then has to empty the queue itself, though no thread is running any
    // more.
    ASSERT_TRUE(handle->StopThread(1000));
    for (int i = 0; i < 3; ++i) {
        ModuleMessage alarm = notification(2);
        handle->post(alarm);
    }
    EXPECT_TRUE(handle->StopThread(1000));
    EXPECT_EQ(handle->queuedCount(), 0u);
    CAlarmHandle::destroyInstance();
}

TEST_F(RegistryTest, LinkageStepRaisesATicketForAnActionWithPolicies)
{
    const QString dataDir = pelko::appDirectory() + "/data/users/linkage";
    QDir().mkpath(dataDir);
    pelko::setDataDirectory(dataDir);
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    std::strcpy(device.Name, "cam");
    std::strcpy(device.Address, "127.0.0.5");
    // Must come before the links are made: they are filed under device.ID, which is read from this
    // same record after the add.
    ASSERT_EQ(CDeviceInfoManager::instance()->addDevice(&device), 1);
    {
        // The block limits the lock to the preparation. A QMutex is not recursive, so calling
        // linkAlarm with the store still locked would block for good as soon as it takes the same
        // lock.
        AlarmLinkStore& store = alarmLinkStore();
        QMutexLocker lock(&store.mutex);
        store.links.clearDevices();
        CXmlAlarmLinkAction* action = store.links.addDevice(device.ID, 1, 0)->addAction(kMotionDetect);
        CXmlAlarmLinkPolicy policy;
        policy.window = 2;
        action->addPolicy(policy);
        store.links.addDevice(device.ID, 2, 0)->addAction(kMotionDetect); // no policy
    }
    CAlarmHandle* handle = CAlarmHandle::instance();
    CSessionRegistry* registry = CSessionRegistry::instance();

    // Called directly on the test thread, so its messages can be popped at once. The ticket note
    // comes before the alarm note, and the last two arguments, state 1 and the time, return as
    // param9 and param8 of the latter.
    handle->linkAlarm(device.ID, 1, kMotionDetect, 1, 1700000000);
    ModuleMessage ticketNote, alarmNote;
    ASSERT_EQ(registry->popEvent(&ticketNote), 0);
    EXPECT_EQ(ticketNote.type, 4);
    EXPECT_EQ(ticketNote.param3, 1);
    AlarmLinkTicket ticket;
    // The note carries only the ticket's number in param1; the ticket itself waits in the registry
    // until it is taken with that number.
    ASSERT_EQ(registry->takeAlarmLink(static_cast<int>(ticketNote.param1), &ticket), 0);
    ASSERT_NE(ticket.policy, nullptr);
    EXPECT_FALSE(static_cast<CXmlAlarmLinkAction*>(ticket.policy)->hasNoPolicy());
    // Whoever takes a ticket owns its policy and has to give it back through the ticket's own
    // function, after the last use of the pointer.
    ticket.releasePolicy(ticket.policy);
    ASSERT_EQ(registry->popEvent(&alarmNote), 0);
    EXPECT_EQ(alarmNote.type, 5);
    EXPECT_EQ(alarmNote.param9, 1);
    EXPECT_EQ(alarmNote.param8, 1700000000);

    // No policy, or an alarm that ends: no ticket; an ending alarm raises nothing here.
    handle->linkAlarm(device.ID, 2, kMotionDetect, 0, 1);
    handle->linkAlarm(device.ID + 100, 1, kMotionDetect, 1, 1); // unknown device
    EXPECT_EQ(registry->popEvent(&alarmNote), -1);
    CAlarmHandle::destroyInstance();
    CDeviceInfoManager::destroyInstance();
}

// ---- Waking, bounds and the callback's locks ------------------------------------------------------

namespace {
// Reads the whole log anew on each call, so it can be polled. A file that cannot be opened yet
// gives an empty text, which a waiting test takes as "not there yet".
QString errorLogText()
{
    QFile file(CWriteLogThread::instance()->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}
} // namespace

TEST_F(RegistryTest, AFullEventQueueDropsTheEventAndReportsIt)
{
    CSessionRegistry* registry = CSessionRegistry::instance();
    // A limit of two makes the queue overflow with a handful of events; it ends with this registry
    // in TearDown.
    registry->setEventCapacity(2);
    EXPECT_GT(registry->queueEvent(notification(27)), 0);
    EXPECT_GT(registry->queueEvent(notification(26)), 0);
    EXPECT_EQ(registry->queueEvent(notification(25)), -1);
    EXPECT_EQ(registry->queueEvent(notification(28)), -1);
    EXPECT_EQ(registry->queuedEventCount(), 2u);
    EXPECT_EQ(registry->droppedEventCount(), 2u);
    // The line is written by the log's own thread, so it has to be waited for. It names type 25,
    // the first event dropped; type 28 is counted as dropped but gets no line of its own.
    ASSERT_TRUE(waitUntil(
        [] { return errorLogText().contains("event queue full (2 events): type 25 kind 2 dropped"); }));
    EXPECT_EQ(errorLogText().count("event queue full"), 1);
    // What was queued is delivered in order.
    ModuleMessage out;
    ASSERT_EQ(registry->popEvent(&out), 0);
    EXPECT_EQ(out.type, 27);
    ASSERT_EQ(registry->popEvent(&out), 0);
    EXPECT_EQ(out.type, 26);
}

TEST_F(RegistryTest, AWaitingTakerIsWokenByAnEventAndByAStop)
{
    CSessionRegistry* registry = CSessionRegistry::instance();
    std::atomic<bool> stop{false};
    // Needs no lock: only the taker writes to it, and the test reads it after join.
    std::vector<int> taken;
    std::atomic<bool> ended{false};
    // The taker sleeps without a time limit: only a queued event or the stop's wake gets it going.
    std::thread taker([&] {
        ModuleMessage message;
        while (registry->waitEvent(&message, stop) == 0)
            taken.push_back(message.type);
        ended = true;
    });
    for (int type : {25, 26, 27})
        registry->queueEvent(notification(type));
    // The stop must wait until the queue is empty, or the taker might end with events still in it.
    // The last one may be popped but not yet stored at this moment; the join below covers that.
    ASSERT_TRUE(waitUntil([&] { return registry->queuedEventCount() == 0; }));
    // Set before the wake. In the other order the taker could wake, find no event and no stop, and
    // go back to a sleep that nothing ends.
    stop = true;
    registry->wakeEventWaiter();
    ASSERT_TRUE(waitUntil([&] { return ended.load(); }));
    taker.join();
    EXPECT_EQ(taken, (std::vector<int>{25, 26, 27}));
}

TEST(EventCallback, ACallbackMayDetachItselfWhileItRuns)
{
    static std::atomic<int> calls{0};
    CSessionRegistry::instance()->setEventCallback(
        [](int, int, long, int, int, void*, void*, int, void*) {
            ++calls;
            // No lock of the library is held here, so the callback may change the registration.
            CSessionRegistry::detachEventCallback();
            return 7;
        },
        nullptr);
    // The callback's return value is passed on to the one who raised the event, so 7 proves that
    // it ran. By the second call it has detached itself, and the answer is 0, as without any
    // callback.
    EXPECT_EQ(CSessionRegistry::notify(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, 1, 0, 1), 7);
    EXPECT_EQ(CSessionRegistry::notify(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, 1, 0, 1), 0);
    EXPECT_EQ(calls.load(), 1);
    CSessionRegistry::destroy();
}

TEST(AlarmHandleQueue, AFullQueueDropsTheAlarmAndReportsIt)
{
    CAlarmHandle* handle = CAlarmHandle::instance();
    ASSERT_TRUE(handle->StopThread(1000)); // nothing drains the queue from here on
    ModuleMessage alarm = notification(2);
    alarm.lDeviceID = 31;
    // Fills the queue exactly to its capacity, 1024 as the log line below shows; each of these
    // posts must succeed and the next one is the first to be refused.
    for (size_t i = 0; i < CAlarmHandle::kQueueCapacity; ++i)
        ASSERT_TRUE(handle->post(alarm));
    EXPECT_FALSE(handle->post(alarm));
    EXPECT_EQ(handle->droppedCount(), 1u);
    EXPECT_EQ(handle->queuedCount(), CAlarmHandle::kQueueCapacity);
    ASSERT_TRUE(waitUntil([] {
        return errorLogText().contains("alarm queue full (1024 alarms): alarm of device 31 dropped");
    }));
    CAlarmHandle::destroyInstance();
}
