// Live windows end to end: a device channel opens in a window, moves to another window, closes,
// is opened once for a device that is not logged in yet, is captured (only pictures written are
// answered), and is closed when its device is lost, left for the caller to open again.
#include "tests/core/engine/test_monitor_fixture.h"
#include "tests/support/FaultyFolder.h"

#include "core/api/PreviewHandle.h"
#include "core/stores/UserSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace monitortest {
namespace {

// Own-protocol devices whose channels stream the 352x288 clip on both streams.
const char* const kWorld = R"({
  "settings": { "failDelayMs": 30 },
  "devices": [
    { "id": 1, "name": "Hall", "address": "127.0.0.71", "analogChannels": 4,
      "streams": { "main": "sub-352x288.h264", "sub": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "hall-pw" } ] },
    { "id": 2, "name": "Yard", "address": "127.0.0.72", "analogChannels": 2,
      "streams": { "main": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "yard-pw" } ] }
  ]
})";

// Name, address and password repeat the world entry with id 1. The address finds the simulated
// device and the password must match its user, so a change in the JSON needs the same change here.
// The vendor stays at its default of 0.
const DeviceSeed kHall{"Hall", "127.0.0.71", "hall-pw"};
const DeviceSeed kYard{"Yard", "127.0.0.72", "yard-pw"};
// Same address as kYard with a password the world does not hold, so the device is reached but the
// login is refused.
const DeviceSeed kYardWrongPassword{"Yard", "127.0.0.72", "not-it"};

// Two kinds of device number meet in these tests. The ids returned by addDevices belong to the
// client's store and go into the Pelko_Client calls, while 1 and 2 passed to world() are the ids
// of the JSON. Within a test, a window's number is also its decoder port.
class LiveView : public LiveViewFixture
{
protected:
    void SetUp() override
    {
        LiveViewFixture::SetUp();
        // The world is loaded before any test starts the library, so a login finds its device
        // there. The library itself is left unstarted, because some tests store devices first and
        // others add them afterwards.
        loadWorld(kWorld);
    }

    // Starts the library with the devices stored and logs the first of them in.
    int startOnline(const std::vector<DeviceSeed>& seeds = {kHall})
    {
        // The steps build on each other: devices are stored before the library starts, windows are
        // bound before a test opens anything in them, and the login needs the id that storing the
        // device gave.
        const std::vector<int> ids = addDevices(seeds);
        start();
        bindWindows(0, 8);
        login(ids[0]);
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning int cannot do. A failed login is therefore recorded and the test carries on.
        EXPECT_TRUE(waitUntil([&] { return online(ids[0]); }));
        return ids[0];
    }

    // Hides the fixture's decoded(family, port) within this class and reads the port through
    // diagnostics(), which asks the player family of the own-protocol devices.
    static uint64_t decoded(int port) { return diagnostics(port).framesDecoded; }
};

TEST_F(LiveView, OpenMoveAndStopAWindow)
{
    const int hall = startOnline();

    // A result of 1 says that the open was taken on, not that it succeeded. The outcome arrives
    // later as events, which is why each open is followed by a wait.
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 3, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(3));
    const int opened = Events::indexOf([](const Event& e) {
        return e.kind == PELKO_EVENT_KIND_STREAM && e.code == PELKO_EVENT_STREAM_OPENED;
    });
    const int shown = Events::indexOf([](const Event& e) {
        return e.kind == PELKO_EVENT_KIND_WINDOW && e.code == PELKO_EVENT_WINDOW_SHOWING && e.p2 == 3;
    });
    // indexOf gives -1 when no event matches, and -1 would pass the order check below as being
    // earlier than the window event. This line rules that out first.
    ASSERT_GE(opened, 0);
    EXPECT_LT(opened, shown);
    const Event openResult = Events::of(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED).at(0);
    EXPECT_EQ(openResult.device, hall);
    EXPECT_EQ(openResult.p1, 0);
    EXPECT_EQ(openResult.p3, 0);

    // Pictures flow on port 3 and their size is reported for window 3.
    ASSERT_TRUE(waitUntil([] { return decoded(3) >= 10; }));
    // The picture size event carries its window in the device field, and width and height in p1
    // and p2. Events::ofWindow compares p2 and would look for a window numbered 288, so the list
    // is searched by hand.
    ASSERT_TRUE(waitUntil([] {
        for (const Event& e : Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_PICTURE_SIZE)) {
            if (e.device == 3)
                return true;
        }
        return false;
    }));
    for (const Event& e : Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_PICTURE_SIZE)) {
        EXPECT_EQ(e.p1, 352);
        EXPECT_EQ(e.p2, 288);
    }
    int width = 0, height = 0;
    EXPECT_EQ(Pelko_Client_GetVideoSize(3, &width, &height), 1);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    long device = 0;
    int channel = -1;
    EXPECT_EQ(Pelko_Client_GetWndChannelInfo(3, &device, &channel), 1);
    EXPECT_EQ(device, hall);
    EXPECT_EQ(channel, 0);
    // Counted on the device's side, under its id in the world. After the move below the count must
    // still be 1, which shows that the channel is not streamed twice.
    EXPECT_EQ(world().stats(1).streams, 1);

    // The same channel in window 5: one stream, now shown there; window 3 is closed.
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 5, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(5));
    // Checked without a wait of its own, so this relies on window 3 being reported closed before
    // window 5 is reported as showing.
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 3).size(), 1u);
    EXPECT_FALSE(portOpen(3));
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(3), 0);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(5), 1);
    // The count is read first and must then grow by 5, so with 12 pictures at this point it has to
    // reach 17. A bare check for a positive count could pass on pictures decoded earlier.
    const uint64_t before = decoded(5);
    ASSERT_TRUE(waitUntil([&] { return decoded(5) >= before + 5; }));
    EXPECT_EQ(world().stats(1).streams, 1);
    CMonitorMdl::SessionState state;
    // A session is looked up by device and channel, written as "id:channel", and not by window.
    // The same key therefore finds the session after the move, now with window and decoder port 5.
    ASSERT_TRUE(monitor()->findSession(QStringLiteral("%1:0").arg(hall), &state));
    EXPECT_EQ(state.window, 5);
    EXPECT_EQ(state.decodePort, 5);

    // Stopping gives (2,1) then (3,1) and leaves nothing open.
    ASSERT_EQ(Pelko_Client_StopPreviewByWnd(5), 1);
    // The closed notice is the later of the two events compared below, so once it is recorded the
    // stream's stop must already be in the list.
    ASSERT_TRUE(waitUntil(
        [] { return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 5).empty(); }));
    const int stopped = Events::indexOf([](const Event& e) {
        return e.kind == PELKO_EVENT_KIND_STREAM && e.code == PELKO_EVENT_STREAM_STOPPED && e.p2 == 5;
    });
    const int closed = Events::indexOf([](const Event& e) {
        return e.kind == PELKO_EVENT_KIND_WINDOW && e.code == PELKO_EVENT_WINDOW_CLOSED && e.p2 == 5;
    });
    ASSERT_GE(stopped, 0);
    EXPECT_LT(stopped, closed);
    EXPECT_FALSE(portOpen(5));
    EXPECT_EQ(monitor()->sessionCount(), 0u);
    // Polled, because the device's own count may drop a little after the client has reported the
    // window closed.
    EXPECT_TRUE(waitUntil([] { return world().stats(1).streams == 0; }));
    // Both start at 1, so that a call which wrote nothing would fail the check of open instead of
    // passing by chance.
    int open = 1, stream = 1;
    CClientContext::instance()->getChannelStreamEntry(hall, 0, &open, &stream);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(5), 0);
}

TEST_F(LiveView, TheSameOpenAgainOnlyRebindsAnotherStreamKindReconnects)
{
    const int hall = startOnline();
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 2, 1, 0, 1), 1);
    ASSERT_TRUE(waitOpened(2));
    CMonitorMdl::SessionState first;
    ASSERT_TRUE(monitor()->findSession(QStringLiteral("%1:1").arg(hall), &first));

    // Without clearing, waitOpened would be satisfied at once by the first open's event and the
    // checks would run before the repeated open had been handled.
    Events::clear();
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 2, 1, 0, 1), 1);
    ASSERT_TRUE(waitOpened(2));
    CMonitorMdl::SessionState again;
    ASSERT_TRUE(monitor()->findSession(QStringLiteral("%1:1").arg(hall), &again));
    // An equal handle shows that the running stream was kept. Together with the absence of a
    // closed event it means the repeated open was answered without interrupting the picture.
    EXPECT_EQ(again.streamHandle, first.streamHandle);
    EXPECT_TRUE(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED).empty());

    Events::clear();
    // Only the fourth argument differs from the open before, the stream kind going from 0 to 1.
    // That is enough to need a new stream, seen in the changed handle, while the window and its
    // port stay the same.
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 2, 1, 1, 1), 1);
    ASSERT_TRUE(waitOpened(2));
    CMonitorMdl::SessionState sub;
    ASSERT_TRUE(monitor()->findSession(QStringLiteral("%1:1").arg(hall), &sub));
    EXPECT_NE(sub.streamHandle, first.streamHandle);
    EXPECT_EQ(sub.streamKind, 1);
    EXPECT_EQ(sub.decodePort, 2);
    // In the event that answers an open, p1 is the channel and p2 the stream kind, not a window.
    // Since the list was cleared above, the first entry belongs to this open.
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED).at(0).p2, 1);
    // The old stream may still be ending when the new one is shown, so the count is polled until
    // just one is left.
    EXPECT_TRUE(waitUntil([] { return world().stats(1).streams == 1; }));
}

TEST_F(LiveView, StoppingAChannelClosesItAndReportsItsWindow)
{
    const int hall = startOnline();
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 1, 2, 0, 0), 1);
    ASSERT_TRUE(waitOpened(1));
    // Stops by device and channel, without naming a window. The events that follow must still
    // carry window 1, so the library has to find the window from the channel.
    ASSERT_EQ(Pelko_Client_StopPreview(hall, 2), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Events::ofWindow(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_STOPPED, 1).empty(); }));
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 1).size(), 1u);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(1), 0);
    EXPECT_FALSE(portOpen(1));
    EXPECT_EQ(monitor()->sessionCount(), 0u);
}

TEST_F(LiveView, ADeviceNotLoggedInIsLoggedInAndThenOpened)
{
    const std::vector<int> ids = addDevices({kHall, kYard});
    start();
    bindWindows(0, 4);
    const int yard = ids[1];
    // Makes sure the device is logged out, since otherwise the open would not have to log it in
    // and the test would prove nothing.
    ASSERT_EQ(loginState(yard), 0);

    ASSERT_EQ(Pelko_Client_StartPreview(yard, 2, 1, 0, 0), 1);
    ASSERT_TRUE(waitOpened(2));
    EXPECT_TRUE(online(yard));
    const std::vector<Event> results = Events::of(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED);
    // The login on the way must not add an answer of its own: one open gives one result, with 0 in
    // p3 for success.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].device, yard);
    EXPECT_EQ(results[0].p3, 0);
    EXPECT_TRUE(waitUntil([] { return diagnostics(2).framesDecoded > 0; }));
    // One login shows that the waiting open and the login it set off did not each log in
    // separately.
    EXPECT_EQ(world().stats(2).logins, 1);
    EXPECT_EQ(world().stats(2).streams, 1);
}

// A window stopped while its open still waits for the device's login stays stopped once the login
// ends: the open is called off, by window and by camera alike.
TEST_F(LiveView, AStopWhileTheOpenWaitsForTheLoginCallsTheOpenOff)
{
    const std::vector<int> ids = addDevices({kHall, kYard});
    start();
    bindWindows(0, 4);
    const int yard = ids[1];
    ASSERT_EQ(loginState(yard), 0);

    // Two opens are held at the same time and called off in different ways: window 2 with channel
    // 1 is stopped by its window, and window 1 with channel 0 by its device and channel.
    ASSERT_EQ(Pelko_Client_StartPreview(yard, 2, 1, 0, 0), 1);
    ASSERT_EQ(Pelko_Client_StopPreviewByWnd(2), 1);
    ASSERT_EQ(Pelko_Client_StartPreview(yard, 1, 0, 0, 0), 1);
    ASSERT_EQ(Pelko_Client_StopPreview(yard, 0), 1);
    // An open asked after the login is answered after the login's held opens have been handled.
    ASSERT_TRUE(waitUntil([&] { return online(yard); }));
    ASSERT_EQ(Pelko_Client_StartPreview(yard, 3, 1, 0, 0), 1);
    ASSERT_TRUE(waitOpened(3));

    EXPECT_EQ(Pelko_Client_IsWindowPlaying(2), 0);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(1), 0);
    EXPECT_FALSE(portOpen(2));
    EXPECT_FALSE(portOpen(1));
    // The one session is the open in window 3. It uses channel 1, the same channel that window 2
    // had asked for, so calling off the earlier open must not block a later one of that channel.
    EXPECT_EQ(monitor()->sessionCount(), 1u);
    EXPECT_EQ(world().stats(2).streams, 1) << "only the last open reached the device";
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 2).size(), 1u)
        << "the stopped window is told it closed";
}

TEST_F(LiveView, AnOpenWhoseLoginFailsIsAnsweredAsFailed)
{
    const std::vector<int> ids = addDevices({kYardWrongPassword});
    start();
    bindWindows(0, 4);
    ASSERT_EQ(Pelko_Client_StartPreview(ids[0], 1, 0, 0, 0), 1);
    // Waits for the closed event because a failed open never reports the window as showing, and
    // waitOpened would run to its deadline.
    ASSERT_TRUE(waitUntil(
        [] { return !Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 1).empty(); }));
    const std::vector<Event> results = Events::of(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED);
    ASSERT_EQ(results.size(), 1u);
    // The reason for the failure travels in p3 of both events, the stream's answer and the
    // window's close, so a caller that listens to either one learns that the password was wrong.
    EXPECT_EQ(results[0].p3, PELKO_CLIENT_ERROR_INVALID_PASSWORD);
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 1).at(0).p3,
              PELKO_CLIENT_ERROR_INVALID_PASSWORD);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(1), 0);
    EXPECT_EQ(monitor()->sessionCount(), 0u);
    EXPECT_TRUE(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING).empty());
}

TEST_F(LiveView, AnOpenForADeviceTheClientDoesNotKnowIsNotAnswered)
{
    const int hall = startOnline();
    // The call still returns 1 for an id the store does not hold, because the device is looked up
    // when the open is handled and not when it is asked.
    ASSERT_EQ(Pelko_Client_StartPreview(99, 4, 0, 0, 0), 1);
    // An open asked after it is answered after it: by then the first has been handled.
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 5, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(5));
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED).size(), 1u);
    EXPECT_TRUE(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 4).empty());
    EXPECT_EQ(monitor()->sessionCount(), 1u);
}

TEST_F(LiveView, ACaptureWithoutPathIsNamedByTheTimeAndReported)
{
    const int hall = startOnline();
    // The random folder name keeps pictures of earlier runs out of the result. The folder is not
    // made here, so the capture has to create it.
    const QString pictures =
        pelko::appDirectory() + QStringLiteral("/shots/") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_EQ(Pelko_Client_SetCapturePath(pictures.toLocal8Bit().constData()), 1);
    EXPECT_EQ(Pelko_Client_CaptureByWnd(6, 0, nullptr), 0); // window 6 does not play

    ASSERT_EQ(Pelko_Client_StartPreview(hall, 6, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(6));
    // A window is reported as showing before it need have decoded anything, so the capture waits
    // until there is a picture to take.
    ASSERT_TRUE(waitUntil([] { return diagnostics(6).framesDecoded > 0; }));
    ASSERT_EQ(Pelko_Client_CaptureByWnd(6, 0, nullptr), 1);
    ASSERT_TRUE(
        waitUntil([] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).empty(); }));
    const Event shot = Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).at(0);
    EXPECT_EQ(shot.device, hall);
    EXPECT_EQ(shot.p1, 0);
    EXPECT_EQ(shot.p2, 6);
    // Uses the text copied inside the event callback. The d1 field holds just the pointer's value
    // and must not be read as a string afterwards.
    const QFileInfo file(QString::fromStdString(shot.text));
    EXPECT_EQ(file.absolutePath(), QDir(pictures).absolutePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{17}\\.bmp$")).match(file.fileName()).hasMatch())
        << file.fileName().toStdString();
    QFile bmp(file.filePath());
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // Every BMP file begins with the two letters BM, so this tells a picture from an empty or
    // foreign file with the right name.
    EXPECT_EQ(bmp.read(2), QByteArray("BM"));
}

TEST_F(LiveView, ACaptureOfAChannelNotOpenOpensItForThePictureOnly)
{
    const int hall = startOnline();
    const QString path = pelko::appDirectory() + QStringLiteral("/by-channel/") +
                         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("/shot.bmp");
    ASSERT_EQ(Pelko_Client_CaptureByChannel(hall, 3, 0, path.toLocal8Bit().constData()), 1);
    ASSERT_TRUE(waitUntil(
        [] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).empty(); }, 10s));
    const Event shot = Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).at(0);
    EXPECT_EQ(shot.p1, 3);
    // The channel is shown in no window, so the event gives -1 as its window and names the picture
    // by device and channel.
    EXPECT_EQ(shot.p2, -1);
    EXPECT_EQ(shot.text, path.toStdString());
    // A BMP starts with a 14-byte file header and usually a 40-byte picture header, 54 bytes
    // together. A larger file therefore holds pixels as well.
    EXPECT_TRUE(QFileInfo(path).size() > 54);
    // The stream was opened on the capture port only for the picture.
    EXPECT_EQ(monitor()->sessionCount(), 0u);
    EXPECT_FALSE(portOpen(RealTimeSession::kCapturePort));
    EXPECT_TRUE(waitUntil([] { return world().stats(1).streams == 0; }));
    // The stream ran on the capture port and not for a window, so no window may be told a picture
    // size.
    EXPECT_TRUE(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_PICTURE_SIZE).empty());
}

TEST_F(LiveView, FailedCapturesAreAnsweredWithoutAPath)
{
    const int hall = startOnline();
    // Window 6 is asked for a channel the device does not have; its capture is posted while the
    // open is on its way, so the capture finds no stream and cannot open one either.
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 6, 9, 0, 0), 1);
    // Under load the open may have failed already, and the window no longer plays: then nothing is
    // posted for it.
    const bool windowPosted = Pelko_Client_CaptureByWnd(6, 0, nullptr) == 1;

    // A path that cannot be written: its folder would have to be made below a plain file.
    const QString base =
        pelko::appDirectory() + QStringLiteral("/shots-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(QDir().mkpath(base));
    // A plain file stands where the capture path needs a folder, so creating the folder fails
    // whatever rights the test runs with.
    QFile blocker(base + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = blocker.fileName() + QStringLiteral("/shot.bmp");
    // Channel 0 is opened and decoding before its captures are asked. The capture below then has a
    // picture at hand and can fail on its path alone.
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 4, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(4));
    ASSERT_TRUE(waitUntil([] { return diagnostics(4).framesDecoded > 0; }));
    ASSERT_EQ(Pelko_Client_CaptureByChannel(hall, 0, 0, unwritable.toLocal8Bit().constData()), 1);

    // A capture that works, asked last, is answered after the others have been handled; the
    // failed ones are answered without a path and with a failure.
    const QString written = base + QStringLiteral("/shot.bmp");
    ASSERT_EQ(Pelko_Client_CaptureByChannel(hall, 0, 0, written.toLocal8Bit().constData()), 1);
    // The working capture always counts as one and the unwritable one as another. The capture of
    // window 6 is the third, if it was accepted.
    const size_t expected = windowPosted ? 3 : 2;
    ASSERT_TRUE(waitUntil(
        [&] { return Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).size() >= expected; }));
    const std::vector<Event> shots = Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT);
    ASSERT_EQ(shots.size(), expected);
    // Runs over all but the last answer, which belongs to the working capture. This depends on
    // captures being answered in the order they were asked.
    for (size_t n = 0; n + 1 < expected; ++n) {
        EXPECT_EQ(shots[n].d1, 0);
        EXPECT_EQ(shots[n].p3, -1);
        // A capture by window names its window, a capture by channel gives -1. With three answers
        // the first must say 6 and the second -1; with two answers the only failed one must say
        // -1.
        EXPECT_EQ(shots[n].p2, windowPosted && n == 0 ? 6 : -1);
    }
    EXPECT_EQ(shots.back().text, written.toStdString());
    EXPECT_EQ(shots.back().p3, 0);
    EXPECT_GT(QFileInfo(written).size(), 54);
    EXPECT_FALSE(QFileInfo::exists(unwritable));
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 6).size(), 1u);
    // Only window 4's stream is left.
    EXPECT_EQ(monitor()->sessionCount(), 1u);
}

// A snapshot into a folder whose disk is full, or which refuses writing, leaves no picture (neither
// an empty nor a cut one) and is answered without a path and with why; once the folder takes
// writes again the next snapshot is whole.
TEST_F(LiveView, ASnapshotTheFolderDoesNotTakeLeavesNoPictureAndSaysWhy)
{
    const int hall = startOnline();
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 6, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(6));
    ASSERT_TRUE(waitUntil([] { return diagnostics(6).framesDecoded > 0; }));
    for (const FaultyFolder::Kind kind : {FaultyFolder::Kind::Full, FaultyFolder::Kind::ReadOnly}) {
        // Each round reads the first snapshot event, so the events of the round before have to go
        // first.
        Events::clear();
        const QString pictures =
            pelko::appDirectory() + QStringLiteral("/shots/") + QUuid::createUuid().toString(QUuid::Id128);
        FaultyFolder folder(pictures, kind);
        // Stops the test if the folder does not report itself as failing, since the capture would
        // then be an ordinary one and the checks on its failure would mean nothing.
        ASSERT_TRUE(folder.failing());
        ASSERT_EQ(Pelko_Client_SetCapturePath(pictures.toLocal8Bit().constData()), 1);
        ASSERT_EQ(Pelko_Client_CaptureByWnd(6, 0, nullptr), 1);
        ASSERT_TRUE(waitUntil(
            [] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).empty(); }, 10s));
        const Event shot = Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).at(0);
        EXPECT_EQ(shot.d1, 0);
        EXPECT_EQ(shot.p2, 6);
        // The expected code comes from the folder because a full disk and a refused write are
        // different reasons and the event has to say which it was.
        EXPECT_EQ(shot.p3, folder.expectedResult());
        // Hidden files are listed too, so a temporary file left behind by the failed write would
        // be noticed. The one name accepted below is the filler that belongs to the faulty folder
        // itself.
        const QStringList left = QDir(pictures).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty() || left == QStringList{QLatin1String(FaultyFolder::kFillerName)})
            << left.join(QLatin1Char(' ')).toStdString();

        folder.restore();
        Events::clear();
        // Asked with the same capture path and the same open window as the failed one, so a
        // success shows that the failure left nothing behind that blocks later pictures.
        ASSERT_EQ(Pelko_Client_CaptureByWnd(6, 0, nullptr), 1);
        ASSERT_TRUE(waitUntil(
            [] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).empty(); }, 10s));
        const Event again = Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT).at(0);
        ASSERT_NE(again.d1, 0);
        QFile bmp(QString::fromStdString(again.text));
        ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
        const QByteArray bytes = bmp.readAll();
        ASSERT_GT(bytes.size(), 54);
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        // Bytes 2 to 5 of a BMP hold the file's size, lowest byte first: 36 A4 04 00 in hex reads
        // as 304182. The casts to uint8_t keep bytes above 127 from turning negative, and the last
        // byte is widened before its shift so that it cannot reach the sign bit of an int.
        const uint32_t declared = uint8_t(bytes[2]) | uint8_t(bytes[3]) << 8 | uint8_t(bytes[4]) << 16 |
                                  uint32_t(uint8_t(bytes[5])) << 24;
        // A picture cut short would still declare its full size, so comparing the two catches a
        // partial write that the checks above would let through.
        EXPECT_EQ(declared, uint32_t(bytes.size()));
    }
}

TEST_F(LiveView, ALostDeviceClosesItsWindowsAndTheCallerReopensThem)
{
    const int hall = startOnline();
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 2, 0, 0, 0), 1);
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 3, 1, 1, 0), 1);
    ASSERT_TRUE(waitOpened(2));
    ASSERT_TRUE(waitOpened(3));
    // The comparison below is exact, so the events of the two opens must not be in the list when
    // the device goes away.
    Events::clear();

    world().setOnline(1, false);
    ASSERT_TRUE(
        waitUntil([] { return !Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST).empty(); }));
    // Each window is reported lost with its channel and stream, then closed; the device after them.
    std::vector<std::vector<long>> reported;
    // Keeps the stream events, the showing and closed notices of windows, and the loss of the
    // device. Others, such as picture sizes, may arrive at any moment and would upset the exact
    // comparison.
    for (const Event& e : Events::all()) {
        if (e.kind == PELKO_EVENT_KIND_STREAM ||
            (e.kind == PELKO_EVENT_KIND_WINDOW &&
             (e.code == PELKO_EVENT_WINDOW_SHOWING || e.code == PELKO_EVENT_WINDOW_CLOSED)) ||
            (e.kind == PELKO_EVENT_KIND_DEVICE && e.code == PELKO_EVENT_DEVICE_LOST))
            reported.push_back({e.kind, e.code, e.device, e.p1, e.p2, e.p3});
    }
    // Each row is kind, code, device, p1, p2, p3. The third row reads: stream stopped, channel 1,
    // window 3, stream kind 1. The device's own row comes last, so the wait for it guarantees that
    // the window rows are already recorded.
    const std::vector<std::vector<long>> expected = {{2, 3, hall, 0, 2, 0},
                                                     {3, 1, hall, 0, 2, 0},
                                                     {2, 3, hall, 1, 3, 1},
                                                     {3, 1, hall, 1, 3, 0},
                                                     {1, 4, hall, 0, 0, 0}};
    EXPECT_EQ(reported, expected);
    EXPECT_TRUE(waitUntil([] { return monitor()->sessionCount() == 0; }));
    EXPECT_FALSE(portOpen(2));
    for (int window : {2, 3}) {
        SCOPED_TRACE(window);
        // Closed, and marked as waiting for its device channel.
        EXPECT_EQ(Pelko_Client_IsWindowPlaying(window), 0);
        EXPECT_EQ(session(window)->reopenPending(), 1);
        long device = 0;
        int channel = -1;
        // The result is 0 because the window does not play, yet device and channel are still
        // filled in, so a caller can learn from the window what to open again.
        EXPECT_EQ(Pelko_Client_GetWndChannelInfo(window, &device, &channel), 0);
        EXPECT_EQ(device, hall);
        EXPECT_EQ(channel, window - 2);
    }

    world().setOnline(1, true);
    // The test asks for no login here, so the library has to log in again by itself, which is why
    // the deadline is longer. A login event with 1 in p2 is the successful one.
    ASSERT_TRUE(waitUntil(
        [] {
            for (const Event& e : Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN)) {
                if (e.p2 == 1)
                    return true;
            }
            return false;
        },
        15s));
    // The library opens nothing by itself: an open asked now is the only one answered.
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 5, 2, 0, 0), 1);
    ASSERT_TRUE(waitOpened(5));
    // Nothing was cleared since the device was lost, so this count also covers the time of the new
    // login. One answer means that windows 2 and 3 were not opened behind the caller's back.
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED).size(), 1u);
    EXPECT_TRUE(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 2).empty());
    EXPECT_TRUE(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 3).empty());
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(2), 0);
    EXPECT_EQ(world().stats(1).streams, 1);

    // The caller opens window 2 again.
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 2, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(2));
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(2), 1);
    // Opening the window again ends its wait: the mark set when the device was lost must be gone,
    // or the window would still count as waiting.
    EXPECT_EQ(session(2)->reopenPending(), 0);
    EXPECT_TRUE(waitUntil([] { return diagnostics(2).framesDecoded > 5; }));
}

TEST_F(LiveView, AnOpenAskedRightAfterAddingADeviceOpensItsWindowOnce)
{
    start();
    bindWindows(0, 4);
    // The device takes its time to answer, so that the open below is asked while it logs in.
    world().setAnswerDelay(2, 300ms);
    const long yard = Pelko_Client_AddDeviceByIP("127.0.0.72", 34567, "admin", "yard-pw", 0, "Yard", 0);
    ASSERT_GT(yard, 0);
    // Adding the device kept window 0 for its channel 0; the caller asks for it before the
    // device's login has ended.
    ASSERT_EQ(session(0)->reopenPending(), 1);
    // State 1 lies between logged out (0) and online (2): the login is under way. Waiting for it
    // puts the open below inside the login, which the answer delay has kept long enough to
    // observe.
    ASSERT_TRUE(waitUntil([&] { return loginState(yard) == 1; }));
    world().setAnswerDelay(2, 0ms);
    ASSERT_EQ(Pelko_Client_StartPreview(yard, 0, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(0, 10s));
    ASSERT_TRUE(waitUntil([] {
        for (const Event& e : Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN)) {
            if (e.p2 == 1)
                return true;
        }
        return false;
    }));
    // An open asked after the login is answered after anything the login set off.
    ASSERT_EQ(Pelko_Client_StartPreview(yard, 1, 1, 0, 0), 1);
    ASSERT_TRUE(waitOpened(1));
    EXPECT_EQ(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 0).size(), 1u);
    // The stream event has no window in it, so opens of window 0 are counted by their channel in
    // p1. A second open set off by the end of the login would make this 2.
    int opensOfChannel0 = 0;
    for (const Event& e : Events::of(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED))
        opensOfChannel0 += e.p1 == 0 ? 1 : 0;
    EXPECT_EQ(opensOfChannel0, 1);
    EXPECT_EQ(session(0)->reopenPending(), 0);
    EXPECT_EQ(world().stats(2).logins, 1);
    // One stream each for channel 0 in window 0 and channel 1 in window 1.
    EXPECT_EQ(world().stats(2).streams, 2);
}

TEST_F(LiveView, AStoppedWindowOfALostDeviceIsNotReopened)
{
    const int hall = startOnline();
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 1, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(1));
    world().setOnline(1, false);
    ASSERT_TRUE(
        waitUntil([] { return !Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST).empty(); }));
    // The program closes the window when told that its device was lost.
    ASSERT_EQ(Pelko_Client_StopPreviewByWnd(1), 1);
    // Cleared after the stop, so that the single opened event counted below can come only from
    // what happens once the device is back.
    Events::clear();
    world().setOnline(1, true);
    ASSERT_TRUE(waitUntil([&] { return online(hall); }, 15s));
    // An open asked for after the device came back is answered after the login notice, which
    // would have reopened window 1.
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 2, 1, 0, 0), 1);
    ASSERT_TRUE(waitOpened(2));
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED).size(), 1u);
    EXPECT_TRUE(Events::ofWindow(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 1).empty());
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(1), 0);
    EXPECT_EQ(monitor()->sessionCount(), 1u);
}

TEST_F(LiveView, ClosingADevicesStreamsForItsRemovalLogsItOutAfterwards)
{
    const int hall = startOnline();
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 1, 0, 0, 0), 1);
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 2, 3, 0, 0), 1);
    ASSERT_TRUE(waitOpened(1));
    ASSERT_TRUE(waitOpened(2));

    // Returns true when there was something to close. The windows no longer play as soon as it
    // returns, while the logout follows on its own and is waited for.
    EXPECT_TRUE(CPreviewHandle::instance()->removeDeviceStreams(hall));
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(1), 0);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(2), 0);
    ASSERT_TRUE(waitUntil([&] { return loginState(hall) == 0; }));
    EXPECT_EQ(monitor()->sessionCount(), 0u);
    EXPECT_FALSE(portOpen(1));
    EXPECT_FALSE(portOpen(2));
    EXPECT_TRUE(waitUntil([] { return world().stats(1).sessions == 0 && world().stats(1).streams == 0; }));
    // Logged out: nothing more to close, and no logout would follow.
    EXPECT_FALSE(CPreviewHandle::instance()->removeDeviceStreams(hall));
}

TEST_F(LiveView, RemovingAShownDeviceClosesItsWindowsBeforeItGoes)
{
    const int hall = startOnline();
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 4, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(4));

    EXPECT_EQ(Pelko_Client_RemoveDevice(hall), 1);
    Pelko_DeviceInfo gone;
    // -2 is the answer for a device that is no longer in the store.
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(hall, &gone), -2);
    // These three checks have no wait: the removal must have closed the window, its session and
    // its port before it returned.
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(4), 0);
    EXPECT_EQ(monitor()->sessionCount(), 0u);
    EXPECT_FALSE(portOpen(4));
    EXPECT_TRUE(waitUntil([] { return world().stats(1).sessions == 0 && world().stats(1).streams == 0; }));
}

TEST_F(LiveView, ColourAndSoundReachTheWindowsDecoder)
{
    const int hall = startOnline();
    ASSERT_EQ(Pelko_Client_StartPreview(hall, 7, 0, 0, 0), 1);
    ASSERT_TRUE(waitOpened(7));

    const int colour[4] = {10, 20, 30, 40};
    // The colour calls return 0 for success, while the sound calls below return 1.
    EXPECT_EQ(Pelko_Client_SetColorInfo(7, colour), 0);
    ASSERT_TRUE(
        waitUntil([] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_COLOUR_CHANGED).empty(); }));
    const Event colourChanged = Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_COLOUR_CHANGED).at(0);
    EXPECT_EQ(colourChanged.device, hall);
    EXPECT_EQ(colourChanged.p1, 0);
    EXPECT_EQ(colourChanged.p2, 0);
    // Starts with values that differ from the colour in all four places, so a read that filled in
    // nothing, or only a part, would fail.
    int read[4] = {0, 0, 0, 0};
    EXPECT_EQ(Pelko_Client_GetColorInfo(7, read), 0);
    EXPECT_EQ(std::vector<int>(read, read + 4), std::vector<int>(colour, colour + 4));

    EXPECT_EQ(Pelko_Client_OpenSound(7), 1);
    EXPECT_EQ(Pelko_Client_isSounding(7), 1);
    ASSERT_TRUE(
        waitUntil([] { return !Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_SOUND_SWITCHED).empty(); }));
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_SOUND_SWITCHED).at(0).p2, 1);
    // Asks the player directly on port 7, so the switch is seen to reach the decoder and not just
    // the library's own note of which window sounds.
    EXPECT_EQ(PelkoPlayer_IsSoundOn(PELKO_PLAYER_FAMILY_DUNMO, 7), 1);
    EXPECT_EQ(Pelko_Client_CloseSound(7), 1);
    EXPECT_EQ(Pelko_Client_isSounding(7), 0);
    // Closing is noted by the library at once, but the decoder may follow a little later, so its
    // state is polled.
    ASSERT_TRUE(waitUntil([] { return PelkoPlayer_IsSoundOn(PELKO_PLAYER_FAMILY_DUNMO, 7) == 0; }));
}

} // namespace
} // namespace monitortest
