// The preview handle and the live-view exports without a device world: the requests they post,
// and how the answers and notifications that the pump hands them become window state and events.
#include "PelkoClient.h"
#include "core/api/AppThread.h"
#include "core/api/ChannelSession.h"
#include "core/api/ClientContext.h"
#include "core/api/LibraryState.h"
#include "core/api/PreviewHandle.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/BusMessages.h"
#include "core/base/CodePage.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Event
{
    int kind, code;
    long device;
    int p1, p2, p3;
    intptr_t d1;
    std::string text;
};

QMutex g_eventMutex;
std::vector<Event> g_events;
// Stops a window as soon as it is reported lost, as the program does.
bool g_stopLostWindows = false;

int record(int kind, int code, long device, int p1, int p2, void* d1, void*, int p3, void*)
{
    if (g_stopLostWindows && kind == PELKO_EVENT_KIND_STREAM && code == PELKO_EVENT_STREAM_LOST)
        Pelko_Client_StopPreviewByWnd(p2);
    Event e{kind, code, device, p1, p2, p3, reinterpret_cast<intptr_t>(d1), {}};
    if (kind == PELKO_EVENT_KIND_WINDOW && code == PELKO_EVENT_WINDOW_SNAPSHOT && d1)
        e.text = static_cast<const char*>(d1);
    QMutexLocker lock(&g_eventMutex);
    g_events.push_back(e);
    return 0;
}

std::vector<Event> events()
{
    QMutexLocker lock(&g_eventMutex);
    return g_events;
}

class PreviewHandleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            QMutexLocker lock(&g_eventMutex);
            g_events.clear();
        }
        // The handle and the registry are assembled by hand here, without the event pump.
        pelko::setLibraryStarted(true);
        m_userDir = pelko::appDirectory() + "/data/users/" + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(m_userDir));
        pelko::setAccountKind(pelko::AccountLocal);
        pelko::setDataDirectory(m_userDir);
        CDeviceInfoManager::destroyInstance();
        CClientContext::destroyInstance();
        ASSERT_TRUE(CDeviceInfoManager::instance()->loadGroups());
        CClientContext::instance();
        CSessionRegistry::instance()->setEventCallback(&record, nullptr);
        m_handle = CPreviewHandle::instance();
    }
    void TearDown() override
    {
        CPreviewHandle::destroyInstance();
        CPreviewHandle::setRecordFileSink({});
        CSessionRegistry::destroy();
        CClientContext::destroyInstance();
        CDeviceInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
        pelko::setLibraryStarted(false);
    }

    static ChannelSession* session(int window)
    {
        return CSessionRegistry::instance()->channelSession(window);
    }
    static void showLive(int window, int device, int channel, int playState = ChannelSession::Playing)
    {
        ChannelSession* s = session(window);
        s->setDeviceId(device);
        s->setChannel(channel);
        s->setKind(ChannelSession::KindLive);
        s->setAssigned(1);
        s->setPlayState(playState);
    }

    // Requests posted since the last call, in the order posted. Without an event pump nothing
    // takes them out of the pending table.
    std::vector<ModuleMessage> posted()
    {
        CSessionRegistry* registry = CSessionRegistry::instance();
        const uint32_t last = registry->nextSequence();
        std::vector<ModuleMessage> out;
        for (uint32_t sequence = m_seen + 1; sequence < last; ++sequence) {
            ModuleMessage m;
            if (registry->takeRequest(sequence, &m) == 0)
                out.push_back(m);
        }
        m_seen = last;
        return out;
    }

    static int addDevice(const char* name, const char* address)
    {
        Pelko_DeviceInfo d;
        initDeviceInfo(&d);
        pelko::copyToField(d.Name, name);
        pelko::copyToField(d.Address, address);
        EXPECT_EQ(CDeviceInfoManager::instance()->addDevice(&d), 1);
        return d.ID;
    }

    static ModuleMessage notification(int type)
    {
        ModuleMessage m;
        m.type = type;
        m.kind = kMessageNotify;
        return m;
    }
    // Remembers the request as posted and hands its answer to the pump.
    static void answer(ModuleMessage request, int result)
    {
        CSessionRegistry::instance()->rememberRequest(&request);
        ModuleMessage response = request;
        response.kind = kMessageResponse;
        response.result = result;
        CAppThread::dispatch(response);
    }

    QString m_userDir;
    CPreviewHandle* m_handle = nullptr;
    uint32_t m_seen = 0;
};

struct PtzCase
{
    int command;
    int value1;
    int value2;
    std::optional<int> type; // none: nothing is posted
    intptr_t param3, param4, param8, param9;
};

class PtzMapping : public PreviewHandleTest, public ::testing::WithParamInterface<PtzCase>
{
};

TEST_P(PtzMapping, CommandsBecomeTheirConfigurationRequests)
{
    const PtzCase& c = GetParam();
    showLive(4, 7, 2);
    EXPECT_EQ(Pelko_Client_SendPTZCommand(4, c.command, c.value1, c.value2), 1);
    const std::vector<ModuleMessage> requests = posted();
    if (!c.type) {
        EXPECT_TRUE(requests.empty());
        return;
    }
    ASSERT_EQ(requests.size(), 1u);
    const ModuleMessage& m = requests[0];
    EXPECT_EQ(m.type, *c.type);
    EXPECT_EQ(m.lDeviceID, 7);
    EXPECT_EQ(m.param1, 2);
    EXPECT_EQ(m.param2, c.command);
    EXPECT_EQ(m.param3, c.param3);
    EXPECT_EQ(m.param4, c.param4);
    EXPECT_EQ(m.param8, c.param8);
    EXPECT_EQ(m.param9, c.param9);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PtzMapping,
    ::testing::Values(PtzCase{0, 5, 1, 260, 5, 0, 0, 1}, PtzCase{7, 3, 0, 260, 3, 0, 0, 0},
                      PtzCase{8, 4, 1, 261, 4, 0, 0, 1}, PtzCase{13, 2, 0, 261, 2, 0, 0, 0},
                      PtzCase{17, 0, 9, 253, 0, 0, 9, 0}, PtzCase{18, 0, 9, 254, 0, 0, 9, 0},
                      PtzCase{19, 0, 9, 255, 0, 0, 9, 0},
                      // stay << 16 | preset << 8 | cruise, lowest byte first: 1, 2, 3
                      PtzCase{26, 0, 0x030201, 257, 1, 2, 3, 0}, PtzCase{27, 0, 0x030201, 258, 1, 2, 3, 0},
                      PtzCase{26, 0, -65536, 257, 0, 0, -1, 0}, PtzCase{28, 0, 6, 262, 6, 0, 0, 0},
                      PtzCase{29, 0, 6, 262, 6, 0, 0, 0}, PtzCase{30, 0, 0x1FF, 259, 0xFF, 0, 0, 0},
                      PtzCase{14, 1, 1, std::nullopt, 0, 0, 0, 0},
                      PtzCase{16, 1, 1, std::nullopt, 0, 0, 0, 0},
                      PtzCase{20, 1, 1, std::nullopt, 0, 0, 0, 0},
                      PtzCase{25, 1, 1, std::nullopt, 0, 0, 0, 0}));

TEST_F(PreviewHandleTest, PtzIsNotPostedForAWindowThatIsNotLive)
{
    showLive(4, 7, 2);
    session(4)->setKind(ChannelSession::KindNone);
    EXPECT_EQ(Pelko_Client_SendPTZCommand(4, 0, 1, 0), 1);
    EXPECT_EQ(Pelko_Client_SendPTZCommand(-1, 0, 1, 0), 1);
    EXPECT_TRUE(posted().empty());
}

TEST_F(PreviewHandleTest, StartPreviewStopsALiveWindowFirstUnlessAskedNotTo)
{
    showLive(5, 3, 1);
    ASSERT_EQ(Pelko_Client_StartPreview(4, 5, 0, 1, 1), 1);
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(session(5)->deviceId(), 4);
    EXPECT_EQ(session(5)->stream(), 1);
    EXPECT_EQ(session(5)->kind(), ChannelSession::KindLive);

    ASSERT_EQ(Pelko_Client_StartPreview(6, 5, 2, 0, 0), 1);
    const std::vector<ModuleMessage> requests = posted();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, 152);
    EXPECT_EQ(requests[0].lDeviceID, 4); // what the window showed before
    EXPECT_EQ(requests[0].param1, 0);
    EXPECT_EQ(requests[0].param2, 5);
    EXPECT_EQ(session(5)->deviceId(), 6);
    EXPECT_EQ(session(5)->channel(), 2);
}

TEST_F(PreviewHandleTest, ManualRecordOfEveryWindowStopsAtTheFirstThatRecords)
{
    showLive(1, 3, 0);
    showLive(2, 3, 1);
    showLive(3, 3, 2);
    session(2)->setRecording(1);
    EXPECT_EQ(Pelko_Client_StartManualRecord(-1, 0, nullptr), -1);
    const std::vector<ModuleMessage> requests = posted();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, 157);
    EXPECT_EQ(requests[0].context, 1);
    EXPECT_EQ(requests[0].param1, 0);
    EXPECT_STREQ(requests[0].text, ""); // no record path was ever set

    EXPECT_EQ(Pelko_Client_StartManualRecord(2, 0, "/rec"), -1);
    EXPECT_EQ(Pelko_Client_StartManualRecord(3, 0, "/rec"), 1);
    const std::vector<ModuleMessage> started = posted();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].type, 157);
    EXPECT_STREQ(started[0].text, "/rec");

    // A stop goes to the live-view module, which alone knows which window records by hand: the
    // window's flag also follows its plan recording, whose end clears it while the recording by
    // hand goes on.
    session(3)->setRecording(0);
    EXPECT_EQ(Pelko_Client_StopManualRecord(3), 1);
    const std::vector<ModuleMessage> one = posted();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].type, 158);
    EXPECT_EQ(one[0].context, 3);
    EXPECT_EQ(Pelko_Client_StopManualRecord(-1), 1);
    const std::vector<ModuleMessage> every = posted();
    ASSERT_EQ(every.size(), 3u); // each playing window
    for (size_t i = 0; i < every.size(); ++i) {
        EXPECT_EQ(every[i].type, 158);
        EXPECT_EQ(every[i].context, int(i) + 1);
    }
}

TEST_F(PreviewHandleTest, CapturesNameTheirFileOrKeepTheCallersAndAreAnsweredOnlyWithoutAPath)
{
    const QString pictures =
        pelko::appDirectory() + QStringLiteral("/pictures-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_EQ(Pelko_Client_SetCapturePath(pictures.toLocal8Bit().constData()), 1);
    showLive(2, 8, 1, ChannelSession::Paused);
    EXPECT_EQ(Pelko_Client_CaptureByWnd(2, 0, nullptr), 0);
    EXPECT_TRUE(posted().empty());

    showLive(2, 8, 1);
    EXPECT_EQ(Pelko_Client_CaptureByWnd(2, 0, nullptr), 1);
    EXPECT_EQ(Pelko_Client_CaptureByWnd(2, 0, "/tmp/x/named.bmp"), 1);
    EXPECT_EQ(Pelko_Client_CaptureByChannel(8, 3, 0, ""), 1);
    const std::vector<ModuleMessage> requests = posted();
    ASSERT_EQ(requests.size(), 3u);
    const QRegularExpression named(
        QStringLiteral("^%1/\\d{17}\\.bmp$").arg(QRegularExpression::escape(pictures)));
    EXPECT_TRUE(named.match(QString::fromLocal8Bit(requests[0].text)).hasMatch()) << requests[0].text;
    EXPECT_EQ(requests[0].param2, 2);
    EXPECT_EQ(requests[0].param3, 1);
    EXPECT_EQ(requests[0].param4, 0);
    EXPECT_STREQ(requests[1].text, "/tmp/x/named.bmp");
    EXPECT_EQ(requests[1].param4, 1);
    EXPECT_EQ(requests[2].param1, 3);
    EXPECT_EQ(requests[2].param2, -1);
    EXPECT_TRUE(named.match(QString::fromLocal8Bit(requests[2].text)).hasMatch()) << requests[2].text;
}

TEST_F(PreviewHandleTest, AnOpenResultShowsTheWindowAndClosesTheWindowTheStreamLeft)
{
    showLive(3, 9, 4);
    showLive(5, 9, 4);
    session(5)->setReopenPending(1);
    ModuleMessage result = notification(3);
    result.param1 = 0;
    result.param2 = 1;
    result.param3 = 5;
    result.param4 = 4;
    result.param10 = 9;
    CAppThread::dispatch(result);
    const std::vector<Event> e = events();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(std::vector<int>({e[0].kind, e[0].code, e[0].p2}), std::vector<int>({3, 1, 3}));
    EXPECT_EQ(std::vector<int>({e[1].kind, e[1].code, e[1].p1, e[1].p2, e[1].p3}),
              std::vector<int>({2, 0, 4, 1, 0}));
    EXPECT_EQ(std::vector<int>({e[2].kind, e[2].code, e[2].p1, e[2].p2}), std::vector<int>({3, 0, 4, 5}));
    EXPECT_EQ(e[2].device, 9);
    EXPECT_EQ(session(5)->reopenPending(), 0);
    EXPECT_EQ(session(3)->kind(), ChannelSession::KindNone);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(3), 0);
}

TEST_F(PreviewHandleTest, AFailedOpenResetsTheWindowAndReportsTheResult)
{
    showLive(6, 9, 0);
    ModuleMessage result = notification(3);
    result.param1 = -4;
    result.param3 = 6;
    result.param10 = 9;
    CAppThread::dispatch(result);
    const std::vector<Event> e = events();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(std::vector<int>({e[0].kind, e[0].code, e[0].p3}), std::vector<int>({2, 0, -4}));
    EXPECT_EQ(std::vector<int>({e[1].kind, e[1].code, e[1].p2, e[1].p3}), std::vector<int>({3, 1, 6, -4}));
    EXPECT_EQ(session(6)->kind(), ChannelSession::KindNone);
    EXPECT_EQ(session(6)->assigned(), 0);
}

TEST_F(PreviewHandleTest, AStopAnswerReportsTheWindowOnlyWhenTheChannelIsClosed)
{
    ModuleMessage stop;
    stop.type = 152;
    stop.lDeviceID = 2;
    stop.param1 = 1;
    stop.param2 = 7;
    CClientContext::instance()->setChannelStreamEntry(2, 1, 1, 0);
    answer(stop, -1);
    EXPECT_TRUE(events().empty());

    CClientContext::instance()->setChannelStreamEntry(2, 1, 0, 0);
    answer(stop, 0);
    const std::vector<Event> e = events();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(std::vector<int>({e[0].kind, e[0].code, e[0].p1, e[0].p2}), std::vector<int>({2, 1, 1, 7}));
    EXPECT_EQ(std::vector<int>({e[1].kind, e[1].code, e[1].p1, e[1].p2}), std::vector<int>({3, 1, 1, 7}));
}

// A window's stop answered after the window was opened again (the stop's answer overtook the new
// open on its way to the live-view module) leaves the new open: the window stays live, so that
// the next stop of the window reaches the stream the new open starts. Without a new open the
// answer closes the window as before.
TEST_F(PreviewHandleTest, AWindowStopAnsweredAfterANewOpenLeavesThatOpen)
{
    const int device = addDevice("Lobby", "127.0.0.7");
    for (const bool reopened : {true, false}) {
        ASSERT_EQ(Pelko_Client_StartPreview(device, 4, 2, 1, 1), 1);
        posted();
        ASSERT_EQ(Pelko_Client_StopPreviewByWnd(4), 1);
        const std::vector<ModuleMessage> requests = posted();
        ASSERT_EQ(requests.size(), 1u);
        ASSERT_EQ(requests[0].type, 152);
        if (reopened) {
            ASSERT_EQ(Pelko_Client_StartPreview(device, 4, 2, 1, 1), 1);
            posted();
        }
        // The live-view module has closed the old stream; the new open is not handled yet.
        CClientContext::instance()->setChannelStreamEntry(device, 2, 0, 0);
        answer(requests[0], 0);
        if (reopened) {
            EXPECT_EQ(session(4)->kind(), ChannelSession::KindLive);
            EXPECT_EQ(session(4)->deviceId(), device);
            EXPECT_EQ(session(4)->channel(), 2);
            long shown = 0;
            int channel = -1;
            EXPECT_EQ(Pelko_Client_GetWndChannelInfo(4, &shown, &channel), 1);
            // So the window's next stop is posted.
            ASSERT_EQ(Pelko_Client_StopPreviewByWnd(4), 1);
            const std::vector<ModuleMessage> next = posted();
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(next[0].type, 152);
        } else {
            EXPECT_EQ(session(4)->kind(), ChannelSession::KindNone);
            EXPECT_EQ(session(4)->deviceId(), 0);
        }
        session(4)->reset();
    }
}

// A channel's stop closes the windows that showed it when it was asked: a stop is reported only
// where the channel played (the answer found its session), never for a window that only waited
// for the device, nor for a window that opened the channel after the stop was asked.
TEST_F(PreviewHandleTest, AChannelStopReportsAStopOnlyWhereTheChannelPlayedWhenAsked)
{
    const int device = addDevice("Gate", "127.0.0.6");
    const struct
    {
        int result;
        std::vector<std::vector<int>> events; // kind, code, window
    } cases[] = {
        {0, {{3, 1, 2}, {2, 1, 2}, {3, 1, 3}}}, // the module closed the playing stream
        {-1, {{3, 1, 2}, {3, 1, 3}}},           // nothing played (an open waited for the login)
    };
    for (const auto& c : cases) {
        {
            QMutexLocker lock(&g_eventMutex);
            g_events.clear();
        }
        showLive(2, device, 0);
        session(3)->reset();
        session(3)->setDeviceId(device);
        session(3)->setReopenPending(1);
        ASSERT_EQ(Pelko_Client_StopPreview(device, 0), 1);
        const std::vector<ModuleMessage> requests = posted();
        ASSERT_EQ(requests.size(), 1u);
        ASSERT_EQ(requests[0].type, 153);
        // The program opens the channel in another window before the answer comes.
        ASSERT_EQ(Pelko_Client_StartPreview(device, 5, 0, 1, 1), 1);
        posted();

        answer(requests[0], c.result);
        std::vector<std::vector<int>> seen;
        for (const Event& e : events())
            seen.push_back({e.kind, e.code, e.p2});
        EXPECT_EQ(seen, c.events) << "answer " << c.result;
        EXPECT_EQ(session(2)->kind(), ChannelSession::KindNone);
        EXPECT_EQ(session(3)->reopenPending(), 0);
        EXPECT_EQ(session(5)->kind(), ChannelSession::KindLive);
        EXPECT_EQ(session(5)->deviceId(), device);
        session(5)->reset();
    }
}

// The window kept for a new device opened by the program while the answer to a stop of that
// channel, asked before, is handled on the pump's thread: whichever comes first, the window holds
// the open whole, as the window it was opened for, so that the device's loss later closes it.
TEST_F(PreviewHandleTest, AKeptWindowOpenedAsAnEarlierStopIsAnsweredKeepsItsOpen)
{
    const int device = addDevice("Kept", "127.0.0.6");
    ChannelSession* kept = session(0);
    int lostOpens = 0;
    for (int round = 0; round < 3000 && lostOpens == 0; ++round) {
        kept->reset();
        kept->setAssigned(1);
        kept->setReopenPending(1);
        kept->setDeviceId(device);
        kept->setChannel(0);
        kept->setStream(1);
        ASSERT_EQ(Pelko_Client_StopPreview(device, 0), 1);
        const std::vector<ModuleMessage> requests = posted();
        ASSERT_EQ(requests.size(), 1u);
        ASSERT_EQ(requests[0].type, 153);
        std::atomic<int> ready{0};
        std::thread program([&] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            Pelko_Client_StartPreview(device, 0, 0, 1, 1);
        });
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        answer(requests[0], -1);
        program.join();
        posted();
        if (kept->kind() != ChannelSession::KindLive || kept->assigned() != 1 || kept->deviceId() != device)
            ++lostOpens;
    }
    EXPECT_EQ(lostOpens, 0) << "the open was undone: kind " << kept->kind() << ", assigned "
                            << kept->assigned() << ", device " << kept->deviceId();
}

// A window's session is changed whole. While the pump's thread hands the handle an answer or a
// notice about a window, the program's thread opens the window again, stops every window, stops
// the device's windows or stops the window, at the same moment: the window ends as one of the two
// left it, never with some of its fields from each (a window that reads as live while it shows no
// device, as idle while it shows one, or as recording while it is stopped).
TEST_F(PreviewHandleTest, AnAnswerAndAStopOrOpenOfTheSameWindowAtOnceLeaveItWhole)
{
    const int device = addDevice("Race", "127.0.0.8");
    const auto openAnswer = [device](int result, int channel = 0) {
        pelko::bus::OpenVideoResult answer;
        answer.result = result;
        answer.stream = 1;
        answer.index = 0;
        answer.channel = channel;
        answer.deviceId = device;
        return pelko::bus::pack(answer);
    };
    pelko::bus::RecordFileDone split;
    split.deviceId = device;
    split.split = 1; // a package split: the channel goes on recording
    split.fileName = "gone.h264";
    split.root = "/nonexistent";
    // Whole: idle, or live with the device's channel 0 (for the answer of a window that has shown
    // channel 1 since, together with the window's stop: the stop names what the window showed
    // when it was stopped, so a channel left idle is also the channel that was stopped).
    const auto idle = [](const ChannelSession* w) {
        return w->kind() == ChannelSession::KindNone && w->playState() == ChannelSession::Idle &&
               w->deviceId() == 0 && w->assigned() == 0 && w->isRecording() == 0;
    };
    const auto live = [device](const ChannelSession* w) {
        return w->kind() == ChannelSession::KindLive && w->playState() == ChannelSession::Playing &&
               w->deviceId() == device && w->channel() == 0;
    };
    const auto stopped = [](const std::vector<ModuleMessage>& requests) {
        for (const ModuleMessage& m : requests) {
            if (m.type == 152 && m.param2 == 0)
                return int(m.param1);
        }
        return -1;
    };
    const struct
    {
        const char* name;
        int shown; // the channel the window shows when the round starts
        std::function<void()> program;
        ModuleMessage pump;
    } cases[] = {
        {"a failed open answered as the window is opened again", 0,
         [device] { Pelko_Client_StartPreview(device, 0, 0, 1, 1); }, openAnswer(-4)},
        {"an earlier open answered as every window is stopped (a tour starts or ends)", 1,
         [this] { m_handle->stopAllPreview(); }, openAnswer(0)},
        {"an open answered as the device's windows are stopped", 0,
         [this, device] { m_handle->stopDevicePreview(device, 0); }, openAnswer(0)},
        {"a recording's split told as the window is stopped", 0, [] { Pelko_Client_StopPreviewByWnd(0); },
         pelko::bus::pack(split)},
    };
    ChannelSession* window = session(0);
    for (const auto& c : cases) {
        // The program's thread waits for each round to start. Round by round one side sets out
        // later than the other, from the program 3 us later to the pump 5 us later in steps of 20 ns,
        // so that the rounds meet at every point of each other's change (their changes come within
        // a few microseconds of their start).
        std::atomic<int> started{-1};
        std::atomic<int> finished{-1};
        std::atomic<int64_t> startedAt{0};
        std::atomic<bool> over{false};
        const auto nowNs = [] {
            return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        };
        const auto waitFor = [](const std::atomic<int>& mark, int round, const std::atomic<bool>* end) {
            for (int spins = 0; mark.load() < round; ++spins) {
                if (end && end->load())
                    return false;
                if (spins > 1000)
                    std::this_thread::yield();
            }
            return true;
        };
        const auto setOff = [&](int round, bool program) {
            const int64_t lag = int64_t(round % 400) * 20 - 3000; // below 0: the program sets out later
            const int64_t wait = program ? -lag : lag;
            while (nowNs() - startedAt.load() < wait) {
            }
        };
        std::thread program([&] {
            for (int round = 0; waitFor(started, round, &over); ++round) {
                setOff(round, true);
                c.program();
                finished.store(round);
            }
        });
        int broken = 0;
        int round = 0;
        for (; round < 20000 && broken == 0; ++round) {
            window->reset();
            showLive(0, device, c.shown);
            startedAt.store(nowNs());
            started.store(round);
            setOff(round, false);
            CAppThread::dispatch(c.pump);
            waitFor(finished, round, nullptr);
            const int stop = stopped(posted());
            const bool whole = c.shown == 0
                                   ? idle(window) || live(window)
                                   : (idle(window) && stop == 0) || (live(window) && stop == c.shown);
            if (!whole)
                ++broken;
        }
        over.store(true);
        program.join();
        EXPECT_EQ(broken, 0) << c.name << " (round " << round << "): kind " << window->kind() << ", channel "
                             << window->channel() << ", play state " << window->playState() << ", device "
                             << window->deviceId() << ", assigned " << window->assigned() << ", recording "
                             << int(window->isRecording());
    }
    window->reset();
    CClientContext::instance()->setChannelRecording(device, 0, false);
}

// The answer to a manual recording that comes after its window was stopped leaves the window
// alone: the channel opened there next can be recorded by hand.
TEST_F(PreviewHandleTest, ARecordingAnsweredAfterItsWindowStoppedLeavesTheWindowFreeToRecord)
{
    const int device = addDevice("Late", "127.0.0.9");
    ASSERT_EQ(Pelko_Client_StartPreview(device, 3, 1, 1, 1), 1);
    posted();
    ASSERT_EQ(Pelko_Client_StartManualRecord(3, 0, "/tmp/records"), 1);
    const std::vector<ModuleMessage> requests = posted();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].type, 157);
    ASSERT_EQ(Pelko_Client_StopPreviewByWnd(3), 1);
    posted();
    // The live-view module had started the recording before the window's stop reached it.
    CClientContext::instance()->setChannelRecording(device, 1, true);
    answer(requests[0], 0);
    EXPECT_EQ(session(3)->isRecording(), 0);

    ASSERT_EQ(Pelko_Client_StartPreview(device, 3, 2, 1, 1), 1);
    posted();
    EXPECT_EQ(Pelko_Client_StartManualRecord(3, 0, "/tmp/records"), 1);
    session(3)->reset();
}

TEST_F(PreviewHandleTest, ASnapshotAnswerCarriesThePathOnlyWhenThePictureWasWritten)
{
    ModuleMessage capture;
    capture.type = 168;
    capture.lDeviceID = 4;
    capture.param1 = 2;
    capture.param2 = 9;
    ModuleMessage::setText(capture.text, "/pictures/shot.bmp");
    answer(capture, 0);
    answer(capture, -1);
    const std::vector<Event> e = events();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(std::vector<int>({e[0].kind, e[0].code, e[0].p1, e[0].p2}), std::vector<int>({3, 2, 2, 9}));
    EXPECT_EQ(e[0].text, "/pictures/shot.bmp");
    EXPECT_EQ(e[1].d1, 0);
}

TEST_F(PreviewHandleTest, ALostDeviceClosesAndMarksItsAssignedWindowsAndAsksForItsLogout)
{
    const int device = addDevice("Lost", "127.0.0.5");
    CClientContext::instance()->setDeviceLoginState(device, 3);
    showLive(1, device, 0);
    showLive(4, device, 2);
    session(4)->setStream(1);
    showLive(6, device + 1, 0);

    ModuleMessage lost = notification(1);
    lost.lDeviceID = device;
    CAppThread::dispatch(lost); // no login handle: nothing to do
    EXPECT_TRUE(events().empty());

    lost.param8 = 77;
    posted();
    g_stopLostWindows = true;
    CAppThread::dispatch(lost);
    g_stopLostWindows = false;
    // The windows already read as closed when they are reported lost: stopping them then posts
    // no stop (which would end the stream as the user's stop and report it), only the logout.
    for (const ModuleMessage& m : posted())
        EXPECT_NE(m.type, 152) << "window " << m.param2;
    const std::vector<Event> e = events();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(std::vector<int>({e[0].kind, e[0].code, e[0].p1, e[0].p2, e[0].p3}),
              std::vector<int>({2, 3, 0, 1, 0}));
    EXPECT_EQ(std::vector<int>({e[1].kind, e[1].code, e[1].p2}), std::vector<int>({3, 1, 1}));
    EXPECT_EQ(std::vector<int>({e[2].kind, e[2].code, e[2].p1, e[2].p2, e[2].p3}),
              std::vector<int>({2, 3, 2, 4, 1}));
    EXPECT_EQ(std::vector<int>({e[3].kind, e[3].code, e[3].p2}), std::vector<int>({3, 1, 4}));
    EXPECT_EQ(std::vector<int>({e[4].kind, e[4].code}), std::vector<int>({1, 4}));
    EXPECT_EQ(session(1)->reopenPending(), 1);
    EXPECT_EQ(session(4)->reopenPending(), 1);
    EXPECT_EQ(session(6)->reopenPending(), 0);
    // The lost windows are closed but still name the device channel they wait for.
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(4), 0);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(6), 1);
    long shown = 0;
    int channel = -1;
    EXPECT_EQ(Pelko_Client_GetWndChannelInfo(4, &shown, &channel), 0);
    EXPECT_EQ(shown, device);
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(session(4)->stream(), 1);

    // Online again before the notice was handled: nothing more.
    CClientContext::instance()->setDeviceLoginState(device, 2);
    CAppThread::dispatch(lost);
    EXPECT_EQ(events().size(), 5u);
}

TEST_F(PreviewHandleTest, ALostDeviceLeavesTheWindowKeptForItWhenNothingWasOpenedThere)
{
    const int device = addDevice("Kept", "127.0.0.6");
    CClientContext::instance()->setDeviceLoginState(device, 3);
    // As adding the device leaves its first free live window: kept for channel 0, never opened.
    ChannelSession* kept = session(0);
    kept->setAssigned(1);
    kept->setReopenPending(1);
    kept->setDeviceId(device);
    kept->setChannel(0);
    kept->setStream(1);
    showLive(3, device, 1);

    ModuleMessage lost = notification(1);
    lost.lDeviceID = device;
    lost.param8 = 78;
    CAppThread::dispatch(lost);
    // Only the window that played is reported closed by the loss (and so reopened on return).
    std::vector<std::vector<int>> windowEvents;
    for (const Event& e : events())
        if (e.kind != PELKO_EVENT_KIND_DEVICE)
            windowEvents.push_back({e.kind, e.code, e.p2});
    EXPECT_EQ(windowEvents, (std::vector<std::vector<int>>{{2, 3, 3}, {3, 1, 3}}));
    EXPECT_EQ(kept->kind(), ChannelSession::KindNone);
    EXPECT_EQ(kept->deviceId(), device);
    EXPECT_EQ(kept->reopenPending(), 1);
}

TEST_F(PreviewHandleTest, FinishedRecordFilesAreIndexedUnlessTheyHoldNothing)
{
    const int device = addDevice("Rec", "127.0.0.6");
    std::vector<RecordFileInfo> indexed;
    CPreviewHandle::setRecordFileSink([&](const RecordFileInfo& file) {
        indexed.push_back(file);
        return true;
    });
    const QString root =
        pelko::appDirectory() + QStringLiteral("/rec-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/3")));
    const auto write = [&](const QString& name, int bytes) {
        QFile file(root + QStringLiteral("/3/") + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    };
    write(QStringLiteral("small.h264"), 2048);
    write(QStringLiteral("kept.h264"), 2049);
    showLive(2, device, 1);
    session(2)->setRecording(1);

    for (const char* name : {"small.h264", "kept.h264"}) {
        ModuleMessage done = notification(10);
        done.lDeviceID = device;
        done.param1 = 1;
        done.param3 = 2;
        done.param4 = 4;
        done.param8 = 1000;
        done.param9 = 1060;
        ModuleMessage::setText(done.text, name);
        ModuleMessage::setText(done.text2, root.toLocal8Bit().constData());
        CAppThread::dispatch(done);
    }
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/3/small.h264")));
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(QString::fromLocal8Bit(indexed[0].FilePath), root + QStringLiteral("/3/kept.h264"));
    EXPECT_EQ(indexed[0].FileSize, 2);
    EXPECT_EQ(indexed[0].Wnd, 2);
    EXPECT_EQ(indexed[0].Channel, 1);
    EXPECT_EQ(indexed[0].Type, 4);
    EXPECT_EQ(indexed[0].StartTime, 1000);
    EXPECT_EQ(indexed[0].EndTime, 1060);
    EXPECT_STREQ(indexed[0].Address, "127.0.0.6");
    EXPECT_EQ(session(2)->isRecording(), 0);
    EXPECT_FALSE(CClientContext::instance()->isChannelRecording(device, 1));
}

TEST_F(PreviewHandleTest, WindowQueriesAnswerFromTheSession)
{
    long device = 0;
    int channel = 0;
    EXPECT_EQ(Pelko_Client_GetWndChannelInfo(1, nullptr, &channel), -1);
    EXPECT_EQ(Pelko_Client_GetWndChannelInfo(300, &device, &channel), -37);
    EXPECT_EQ(Pelko_Client_GetWndChannelInfo(1, &device, &channel), 0);
    showLive(1, 12, 3);
    EXPECT_EQ(Pelko_Client_GetWndChannelInfo(1, &device, &channel), 1);
    EXPECT_EQ(device, 12);
    EXPECT_EQ(channel, 3);

    EXPECT_EQ(Pelko_Client_IsWindowPlaying(2), 0);
    session(2)->setAssigned(1);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(2), 1);
    int width = -1, height = -1;
    EXPECT_EQ(Pelko_Client_GetVideoSize(2, &width, &height), 0);
    EXPECT_EQ(Pelko_Client_isSounding(300), 0);
    EXPECT_EQ(Pelko_Client_IsTouring(), 0);
    CSessionRegistry::instance()->setTouring(1);
    EXPECT_EQ(Pelko_Client_IsTouring(), 1);
    CSessionRegistry::instance()->setTouring(0);
    EXPECT_EQ(Pelko_Client_SaveCaptureInfo(0), PELKO_CLIENT_ERROR_NOT_SUPPORTED);

    const int unchanged[4] = {1, 2, 3, 4};
    int colour[4] = {1, 2, 3, 4};
    EXPECT_EQ(Pelko_Client_GetColorInfo(5, colour), 0); // window 5 shows nothing
    EXPECT_EQ(std::vector<int>(colour, colour + 4), std::vector<int>(unchanged, unchanged + 4));
}

TEST_F(PreviewHandleTest, ALoginAnswerIsReportedWithItsResult)
{
    ModuleMessage login;
    login.type = 202;
    login.lDeviceID = 3;
    answer(login, -7);
    const std::vector<Event> e = events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(std::vector<int>({e[0].kind, e[0].code, e[0].p2}), std::vector<int>({1, 3, -7}));
    EXPECT_EQ(e[0].device, 3);
}

TEST_F(PreviewHandleTest, AStandInSinkIsKeptAndTheHandleClearsOnlyItsOwn)
{
    CPreviewHandle::destroyInstance();
    EXPECT_FALSE(pumpSinks().previewNotify);
    bool standIn = false;
    pumpSinks().previewNotify = [&](const ModuleMessage&) { standIn = true; };
    CPreviewHandle::instance();
    CAppThread::dispatch(notification(11));
    EXPECT_TRUE(standIn);
    EXPECT_TRUE(pumpSinks().previewResponse);
    CPreviewHandle::destroyInstance();
    EXPECT_TRUE(pumpSinks().previewNotify);
    EXPECT_FALSE(pumpSinks().previewResponse);
    pumpSinks().previewNotify = nullptr;
}

} // namespace
