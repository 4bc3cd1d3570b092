// Live-view events of the facade: streams, windows, snapshots, recording state, tours, and the
// events that only write an operation-log record (PTZ, sound, colour).
#include "event_script.h"
#include "gui/app/GlobalLogic.h"
#include <QThread>
#include <cerrno>
#include <cstring>

namespace {

using guitest::EventScript;
using guitest::lines;

TEST_F(EventScript, StreamAndWindowEvents)
{
    rec->feed(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED, 5, 1, 1, nullptr, nullptr,
              -4); // failed open: -1 whatever p2 holds
    EXPECT_EQ(rec->take(), lines({"updateRealPlayStatus 5 1 -1"}));
    EXPECT_TRUE(rec->takeLogs().empty());

    rec->feed(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED, 5, 1, 1, nullptr, nullptr, 1);
    rec->feed(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_STOPPED, 5, 1, 0);
    // The facade's own slot was connected first, so what it emits comes before the status line.
    EXPECT_EQ(rec->take(), lines({"realPlayStarted 5 1 1", "updateRealPlayStatus 5 1 1", "realPlayStoped 5 1",
                                  "updateRealPlayStatus 5 1 2"}));
    const auto logs = rec->takeLogs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].SubLogType, 3);
    EXPECT_STREQ(logs[0].Info, "Stream Type:Sub Stream");
    EXPECT_EQ(logs[0].DeviceID, 5);
    EXPECT_EQ(logs[0].ChannelID, 1);
    EXPECT_EQ(logs[0].Count, -1);
    EXPECT_EQ(logs[1].SubLogType, 4);
    EXPECT_STREQ(logs[1].Info, "");

    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING, 5, 2, 70);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED, 5, 2, 70);
    rec->feed(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_LOST, 5, 2, 70, nullptr, nullptr, 1);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_PICTURE_SIZE, 70, 1920, 1080);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 5, 2, 70, reinterpret_cast<void*>(1));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 5, 2, 70, nullptr);
    EXPECT_EQ(rec->take(), lines({"showVideoRsp 70 0x02000005", "showFishEyeEnable 70 5 2",
                                  "closeVideoRsp 70", "showFishEyeEnable 70 5 2",
                                  "closeVideoByDeviceDisConnect 5 2 70 1", "resolutionChanged 70 1920 1080",
                                  "updateRecordStatus 5 2 70 1", "updateRecordStatus 5 2 70 1"}));
}

TEST_F(EventScript, TourSnapshotAndLoggedLiveEvents)
{
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TOUR_SWITCHED, 0, 0, 9);
    EXPECT_TRUE(rec->take().isEmpty());
    QObject page;
    logic->m_tourPage = &page;
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TOUR_SWITCHED, 0, 0, 9);
    logic->m_tourPage = nullptr;
    EXPECT_EQ(rec->take(), lines({"tourChangeWindowMode 9"}));

    char path[64] = "/captures/5_1/shot.bmp";
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT, 5, 1, 70, nullptr);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT, 5, 1, 70, path);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT, 5, 1, -1, path);
    EXPECT_EQ(rec->take(), lines({"capturePicture 5 1 70 /captures/5_1/shot.bmp",
                                  "capturePictureByDeviceConfig 5 1 -1 /captures/5_1/shot.bmp"}));
    EXPECT_EQ(rec->takeToasts(), lines({"Capture Failed!"}));

    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PTZ_SENT, 5, 1, 0);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_SOUND_SWITCHED, 5, 1, 3);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_COLOUR_CHANGED, 5, 1, 0);
    const auto logs = rec->takeLogs();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].SubLogType, 14);
    EXPECT_EQ(logs[1].SubLogType, 0); // a sound state other than on or off
    EXPECT_EQ(logs[2].SubLogType, 15);
}

// A recording the library ended because its file could not be written turns the window's record
// state off and is told once per episode of the window: a second window ending the same way is
// told with the first (one message naming both, since a message replaces the one on screen), a
// window ending again is not told again until it has recorded again. A snapshot that was not
// written says why.
TEST_F(EventScript, UnwritableRecordingsAndSnapshotsAreToldWithWhy)
{
    const auto ended = [](int why) { return reinterpret_cast<void*>(intptr_t(why)); };
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 5, 2, 1, reinterpret_cast<void*>(1));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 5, 2, 1,
              ended(PELKO_CLIENT_ERROR_STORE_FULL));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 5, 3, 2,
              ended(PELKO_CLIENT_ERROR_STORE_FULL));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 5, 3, 2,
              ended(PELKO_CLIENT_ERROR_STORE_FULL));
    EXPECT_EQ(rec->take(), lines({"updateRecordStatus 5 2 1 1", "updateRecordStatus 5 2 1 0",
                                  "updateRecordStatus 5 3 2 0", "updateRecordStatus 5 3 2 0"}));
    EXPECT_EQ(rec->takeToasts(),
              lines({"The recording of window 2 stopped because the disk is full.",
                     "The recordings of windows 2 and 3 stopped because the disk is full."}));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 5, 4, 0,
              ended(PELKO_CLIENT_ERROR_STORE_FULL));
    EXPECT_EQ(rec->takeToasts(),
              lines({"The recordings of windows 1, 2 and 3 stopped because the disk is full."}));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 5, 4, 0, reinterpret_cast<void*>(1));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 5, 3, 2, reinterpret_cast<void*>(1));

    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 5, 2, 1, reinterpret_cast<void*>(1));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 5, 2, 1,
              ended(PELKO_CLIENT_ERROR_STORE_READONLY));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_ON, 5, 2, 1, reinterpret_cast<void*>(1));
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_RECORD_OFF, 5, 2, 1,
              ended(PELKO_RECORD_WRITE_FAILED));
    rec->take();
    EXPECT_EQ(rec->takeToasts(),
              lines({"The recording of window 2 stopped because the folder is read-only.",
                     "The recording of window 2 stopped because its file cannot be written."}));

    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SNAPSHOT, 5, 1, 70, nullptr, nullptr,
              PELKO_CLIENT_ERROR_STORE_DENIED);
    EXPECT_EQ(rec->takeToasts(),
              lines({"Capture Failed! The picture was not saved because there is no permission to write the "
                     "folder."}));
}

// Windows that want to record while no record disk has room are told why, naming the disk, its free
// space and the space to keep; several windows in one message.
TEST_F(EventScript, WindowsWithoutARecordDiskWithRoomAreToldWhy)
{
    char disk[] = "/media/rec/";
    struct Case
    {
        std::vector<int> windows;
        int freeMb;
        int disks;
        const char* told;
    };
    const Case cases[] = {
        {{1},
         60,
         1,
         "Window 2 does not record: the record disk /media/rec/ has 60 MB free, less than the 5000 MB of "
         "free "
         "space to keep."},
        {{0, 3},
         5500,
         1,
         "Windows 1 and 4 do not record: the record disk /media/rec/ has 5500 MB free, not 1024 MB more than "
         "the "
         "5000 MB of free space to keep."},
        {{2, 0, 5},
         70,
         2,
         "Windows 1, 3 and 6 do not record: no record disk has room: the roomiest, /media/rec/, has 70 MB "
         "free, "
         "less than the 5000 MB of free space to keep."},
    };
    for (const Case& c : cases) {
        std::vector<int> windows = c.windows;
        windows.push_back(-1);
        rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_RECORD_NO_ROOM, 0, 5000, c.freeMb, disk,
                  windows.data(), c.disks);
        EXPECT_EQ(rec->takeToasts(), lines({c.told}));
    }
    EXPECT_TRUE(rec->take().isEmpty());
}

// A record disk whose recordings cannot all be recycled is told with the recording kept and why.
TEST_F(EventScript, ARecordDiskThatCannotBeRecycledIsToldWhy)
{
    char disk[] = "/media/rec";
    char file[] = "/media/rec/Records/1/20261217200000001.h264";
    struct Case
    {
        int why;
        int error;
        const char* because;
    };
    const Case cases[] = {
        {PELKO_RECYCLE_KEPT_OTHER_USER, 0,
         "it belongs to another user (or the disk gives every file one owner)"},
        {PELKO_RECYCLE_KEPT_SEVERAL_NAMES, 0,
         "it has a second name on the disk (a hard link, as a copy of the Records folder made with links "
         "has)"},
        {PELKO_RECYCLE_KEPT_LINK, 0, "it or its folder is a symbolic link"},
        {PELKO_RECYCLE_KEPT_FAILED, EROFS, "the system does not let it be removed (Read-only file system)"},
    };
    for (const Case& c : cases) {
        rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_RECORD_NOT_RECYCLED, 0, c.why, c.error, disk, file);
        EXPECT_EQ(rec->takeToasts(),
                  QStringList{QStringLiteral("The record disk /media/rec cannot be recycled: the recording "
                                             "/media/rec/Records/1/20261217200000001.h264 stays because %1. "
                                             "Such recordings stay listed in Playback and keep their room on "
                                             "the disk.")
                                  .arg(QLatin1String(c.because))});
    }
    EXPECT_TRUE(rec->take().isEmpty());
}

// No library sends a decoded picture today; a sender's picture reaches the receiver as its pointer,
// with the window, the size and the other values where the signal puts them.
TEST_F(EventScript, WindowPictureEventKeepsItsArgumentsInTheirPlaces)
{
    char picture[8] = "pixels";
    QList<QList<qlonglong>> got;
    const char* gotData = nullptr;
    QObject::connect(logic, &CGlobalLogic::showVideoPicture, logic,
                     [&](int window, char* data, ulong size, int p1, int d2, int p2) {
                         gotData = data;
                         got.append({window, qlonglong(size), p1, d2, p2});
                     });
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_PICTURE, 70, 640, 480, picture,
              reinterpret_cast<void*>(3), 6);
    rec->settle();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], (QList<qlonglong>{70, 6, 640, 3, 480}));
    EXPECT_EQ(gotData, picture);
}

} // namespace
