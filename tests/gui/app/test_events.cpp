// Library events to signals: crafted events are fed through the facade's callback from a thread
// of their own, as the library sends them, and the signals, log records, toasts and sounds that
// come out are compared with what each event must give.
#include "event_recorder.h"
#include "gui/app/ClientSettings.h"

#include <QDateTime>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using guitest::EventRecorder;

// Gives each test a facade of its own with a recorder attached. A test feeds events and then
// drains signals, log records and toasts with the take calls. Whatever it leaves undrained falls
// into its next comparison, so the order of feeds and takes matters.
class EventScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logic = CGlobalLogic::instance();
        rec = std::make_unique<EventRecorder>(logic);
    }
    void TearDown() override
    {
        // The facade is released while the recorder still exists, so anything emitted on the way
        // down still has a live receiver. The recorder's own destructor therefore runs after the
        // facade is gone and cannot count on it.
        CGlobalLogic::releaseInstance();
        rec.reset();
    }

    // Borrowed from the singleton, not owned; releaseInstance() ends its life.
    CGlobalLogic* logic = nullptr;
    std::unique_ptr<EventRecorder> rec;
};

// Turns plain literals into the list that take() is compared with. List equality covers count and
// order, so a missing, extra or swapped signal fails the comparison.
QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromLatin1(t);
    return out;
}

TEST_F(EventScript, StreamAndWindowEvents)
{
    rec->feed(2, 0, 5, 1, 1, nullptr, nullptr, -4); // failed open: -1 whatever p2 holds
    EXPECT_EQ(rec->take(), lines({"updateRealPlayStatus 5 1 -1"}));
    EXPECT_TRUE(rec->takeLogs().empty());

    // The same open with a last argument of 1 instead of -4 succeeds and reports status 1. The
    // close that follows reports status 2, a value that none of its own arguments holds.
    rec->feed(2, 0, 5, 1, 1, nullptr, nullptr, 1);
    rec->feed(2, 1, 5, 1, 0);
    // The facade's own slot was connected first, so what it emits comes before the status line.
    EXPECT_EQ(rec->take(), lines({"realPlayStarted 5 1 1", "updateRealPlayStatus 5 1 1", "realPlayStoped 5 1",
                                  "updateRealPlayStatus 5 1 2"}));
    // The successful open and the close write one record each. The size is asserted first because
    // indexing past the end of a shorter list would be undefined behaviour.
    const auto logs = rec->takeLogs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].SubLogType, 3);
    EXPECT_STREQ(logs[0].Info, "Stream Type:Sub Stream");
    EXPECT_EQ(logs[0].DeviceID, 5);
    EXPECT_EQ(logs[0].ChannelID, 1);
    EXPECT_EQ(logs[0].Count, -1);
    EXPECT_EQ(logs[1].SubLogType, 4);
    EXPECT_STREQ(logs[1].Info, "");

    // The second value of showVideoRsp packs channel and device into one number, the channel in
    // the top byte: channel 2 of device 5 gives 2 << 24 | 5 = 0x02000005.
    rec->feed(3, 0, 5, 2, 70);
    rec->feed(3, 1, 5, 2, 70);
    rec->feed(2, 3, 5, 2, 70, nullptr, nullptr, 1);
    // Here the window stands where the neighbouring events carry the device: 70 is the window,
    // 1920 by 1080 its new resolution.
    rec->feed(3, 7, 70, 1920, 1080);
    rec->feed(3, 3, 5, 2, 70, reinterpret_cast<void*>(1));
    // The pointer is null, yet the signal carries 1 just as for code 3, whose pointer holds 1. For
    // this code the 1 cannot come from the pointer.
    rec->feed(3, 4, 5, 2, 70, nullptr);
    EXPECT_EQ(rec->take(), lines({"showVideoRsp 70 0x02000005", "showFishEyeEnable 70 5 2",
                                  "closeVideoRsp 70", "showFishEyeEnable 70 5 2",
                                  "closeVideoByDeviceDisConnect 5 2 70 1", "resolutionChanged 70 1920 1080",
                                  "updateRecordStatus 5 2 70 1", "updateRecordStatus 5 2 70 1"}));
}

TEST_F(EventScript, DeviceEventsWithoutTheDevice)
{
    // The device is unknown to the library: the status goes out, the record update does not.
    rec->feed(1, 3, 41, 0, 7);
    // A positive login result is reduced to 1 (the 7 above arrives as 1), while a negative one
    // passes through unchanged and takes the disconnected path, so -3 stays -3.
    rec->feed(1, 3, 41, 0, -3);
    rec->feed(1, 4, 41, 0, 0);
    // This event adds nothing to the expected list: its nine lines are three each from the two
    // logins and the disconnect before it.
    rec->feed(1, 1, 41, 0, 0);
    EXPECT_EQ(
        rec->take(),
        lines({"deviceConnected 41", "updateDeviceDisconnectStatus 41 1", "updateDeviceStatus 41 1",
               "deviceDisconected 41", "updateDeviceDisconnectStatus 41 -3", "updateDeviceStatus 41 -3",
               "deviceDisconected 41", "updateDeviceDisconnectStatus 41 0", "updateDeviceStatus 41 0"}));

    rec->feed(1, 7, 41, 0, -4);
    rec->feed(1, 7, 41, 0, 1);
    EXPECT_EQ(rec->take(), lines({"notifyRebootResult 41 -4", "notifyRebootResult 41 1"}));
    // The result picks the toast text: -4 is worded as a timeout, 1 as success. The signal carries
    // the bare number in both cases.
    EXPECT_EQ(rec->takeToasts(), lines({"Reboot error,Timeout", "Reboot device success"}));

    Pelko_RecordInfo found;
    // Zeroed first so that the fields the test does not set have known values when the event hands
    // the record over.
    std::memset(&found, 0, sizeof found);
    found.DeviceID = 41;
    std::strcpy(found.FileName, "ch01/09.00.00-09.10.00[R].h264");
    rec->feed(1, 12, 41, 0, 1, &found);
    // Without a record the signal still goes out, with device id 0 and an empty file name, hence
    // the two spaces in the expected line. Receivers have to cope with such an empty result.
    rec->feed(1, 12, 41, 0, -4, nullptr);
    EXPECT_EQ(rec->take(), lines({"recordSearched 41 0 41 ch01/09.00.00-09.10.00[R].h264 1",
                                  "recordSearched 41 0 0  -4"}));

    rec->feed(1, 5, 41, 0, 0);
    rec->feed(1, 6, 41, 0, 0);
    rec->feed(1, 13, 41, 3, 0);
    rec->feed(1, 14, 41, 3, 0);
    const auto logs = rec->takeLogs();
    ASSERT_EQ(logs.size(), 4u);
    // Record types in the order of the feeds: codes 5, 6, 13 and 14 become types 12, 13, 5 and 6,
    // so code and record type must not be mistaken for each other. The size check above keeps the
    // index inside this array.
    const int kinds[] = {12, 13, 5, 6};
    for (size_t i = 0; i < logs.size(); ++i) {
        EXPECT_EQ(logs[i].SubLogType, kinds[i]) << i;
        EXPECT_EQ(logs[i].LogType, 0);
        EXPECT_EQ(logs[i].DeviceID, 41);
    }
    EXPECT_EQ(logs[0].ChannelID, 0);
    EXPECT_EQ(logs[2].ChannelID, 3);
}

// Walks through 28 events, seven codes under each of four switch settings. Eight get through:
// codes 0, 1, 2 and 4 with showing on, once silent and once with sound.
TEST_F(EventScript, AlarmGateLogAndSounds)
{
    // Built from local time, as QDateTime does by default, so the hour 13 expected in the record
    // holds in whichever time zone the test runs, provided the facade converts back to local time
    // too.
    const long when = QDateTime(QDate(2026, 4, 2), QTime(13, 14, 15)).toSecsSinceEpoch();
    // Indexed by alarm code. The null entries belong to codes 3, 5 and 6, which do not pass the
    // gate, so they are not turned into a path below.
    const char* sounds[] = {"lost.wav", "outAlarm.wav", "motion.wav", nullptr, "cover.wav", nullptr, nullptr};
    for (int show = 0; show < 2; ++show) {
        for (int sound = 0; sound < 2; ++sound) {
            // The four show switches move together, as do the four sound switches, so this test
            // proves that the gate works but not which switch governs which code.
            setMotionDetect(show);
            setVideoLoss(show);
            setBlindDetect(show);
            setIOAlarm(show);
            setSoundMD(sound);
            setSoundVL(sound);
            setSoundBD(sound);
            setSoundIOAlarm(sound);
            for (int code = 0; code <= 6; ++code) {
                const QString which =
                    QStringLiteral("code %1 show %2 sound %3").arg(code).arg(show).arg(sound);
                // The list of played sounds keeps growing through the whole test, unlike the lists
                // that the take calls empty, so each event is judged by the growth since this
                // point.
                const int played = rec->sounds().played().size();
                // The pointer argument carries the number 1, not an address, and must not be
                // dereferenced. The cast to int is lossless for this date, as 32-bit seconds last
                // until 2038.
                rec->feed(8, code, 9, 3, int(when), reinterpret_cast<void*>(1));
                const QStringList got = rec->take();
                const auto logs = rec->takeLogs();
                // The sound switch has no part in this condition. With showing off an alarm makes
                // no sound either, even when its sound switch is on.
                const bool passes = show && code != 3 && code <= 4;
                if (!passes) {
                    EXPECT_TRUE(got.isEmpty()) << which.toStdString();
                    EXPECT_TRUE(logs.empty()) << which.toStdString();
                    EXPECT_EQ(rec->sounds().played().size(), played) << which.toStdString();
                    continue;
                }
                EXPECT_EQ(got, QStringList{QStringLiteral("alarmInfo %1 9 3 1 1").arg(code)})
                    << which.toStdString();
                // Motion alarms are shown but not logged.
                ASSERT_EQ(logs.size(), code == 2 ? 0u : 1u) << which.toStdString();
                // Motion alarms, code 2, leave the list empty, so logs[0] may only be read under
                // this check.
                if (!logs.empty()) {
                    EXPECT_EQ(logs[0].LogType, 1);
                    EXPECT_EQ(logs[0].SubLogType, code);
                    EXPECT_EQ(logs[0].Year, 2026);
                    EXPECT_EQ(logs[0].Month, 4);
                    EXPECT_EQ(logs[0].Day, 2);
                    EXPECT_EQ(logs[0].Hour, 13);
                    EXPECT_EQ(logs[0].Minute, 14);
                    EXPECT_EQ(logs[0].Second, 15);
                    EXPECT_EQ(logs[0].Status, 1);
                    EXPECT_STREQ(logs[0].DeviceName, "");
                }
                const QStringList nowPlayed = rec->sounds().played();
                if (sound) {
                    ASSERT_EQ(nowPlayed.size(), played + 1) << which.toStdString();
                    // The full path is the language folder plus the entry for the code; code 0,
                    // for example, gives /sounds/en_us/lost.wav.
                    EXPECT_EQ(nowPlayed.last(),
                              QStringLiteral("/sounds/en_us/") + QLatin1String(sounds[code]));
                } else {
                    EXPECT_EQ(nowPlayed.size(), played) << which.toStdString();
                }
            }
        }
    }
}

// Each buffer is overwritten straight after its feed and the signals are read only at the end. A
// report that kept the pointer instead of copying the text would show the overwritten content.
TEST_F(EventScript, DownloadTextsAreCopiesThatOutliveTheEvent)
{
    char first[300];
    // A path longer than the old 255-character cut arrives whole; with no terminator at all,
    // 4096 characters at most are read.
    std::vector<char> second(5000, 'z');
    std::strcpy(first, "D:/rec/ch01/09.00.00-09.10.00[R].h264");
    // The second text has 5000 characters and no terminator. The expected line holds 4096 of them,
    // so the reader must stop by count and leave the remaining 904 alone.
    rec->feed(3, 10, 6, 10, 20, first, second.data(), 30);
    std::strcpy(first, "OVERWRITTEN");
    std::fill(second.begin(), second.end(), 'q');

    char state[64];
    std::strcpy(state, "finished");
    rec->feed(3, 12, 6, 1, 2, state);
    std::strcpy(state, "garbage!");

    char a[16] = "first", b[16] = "second";
    rec->feed(3, 11, 6, 1, 2, a, b, 3); // the two texts change places
    rec->feed(3, 13, 6, 1, 2, a);
    std::string longPath = "/home/op/" + std::string(400, 'd') + "/ch01.h264";
    // This path has 9 + 400 + 10 = 419 characters, so the end report too is checked beyond 255.
    // The event takes a mutable pointer, which is why the string is not const.
    rec->feed(3, 13, 6, 1, 2, longPath.data());
    std::strcpy(a, "gone");
    std::strcpy(b, "gone");

    const QStringList got = rec->take();
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got[0],
              QStringLiteral("updateDownloadFilesPos 6 10 20 D:/rec/ch01/09.00.00-09.10.00[R].h264 ") +
                  QString(4096, QLatin1Char('z')) + QStringLiteral(" 30"));
    EXPECT_EQ(got[1], QStringLiteral("updateDownloadFileState 6 1 finished 2"));
    EXPECT_EQ(got[2], QStringLiteral("downloadByTimePosChanged 6 1 2 second first 3"));
    EXPECT_EQ(got[3], QStringLiteral("downloadByTimeState 6 1 first 2"));
    EXPECT_EQ(got[4], QStringLiteral("downloadByTimeState 6 1 %1 2").arg(QString::fromStdString(longPath)));
}

// The four download reports decode their names with the codec the record rows use, so a name
// outside ASCII reads the same in every report.
TEST_F(EventScript, DownloadReportsDecodeNamesWithTheRowsCodec)
{
    // The ü makes a wrong codec visible. In a UTF-8 locale it is two bytes, and reading them as
    // Latin-1 would give two characters instead of one.
    const QString name = QStringLiteral("Tür-Einfahrt 09.00.00-09.10.00[R].h264");
    QByteArray bytes = name.toLocal8Bit();
    QByteArray path = QStringLiteral("/home/op/Aufnahmen/").toLocal8Bit() + bytes;
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, 6, 1, 2, bytes.data(), path.data(),
              500);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED, 6, 1, -2, bytes.data());
    // Same arguments as the file progress report, but the time report emits the path before the
    // name, so the expected line below has the two swapped.
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_PROGRESS, 6, 1, 2, bytes.data(), path.data(),
              500);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_ENDED, 6, 1, -1, bytes.data());
    const QStringList got = rec->take();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], QStringLiteral("updateDownloadFilesPos 6 1 2 %1 /home/op/Aufnahmen/%1 500").arg(name));
    EXPECT_EQ(got[1], QStringLiteral("updateDownloadFileState 6 1 %1 -2").arg(name));
    // arg() replaces both occurrences of %1, so one argument fills the name at the end of the path
    // and the name on its own.
    EXPECT_EQ(got[2],
              QStringLiteral("downloadByTimePosChanged 6 1 2 /home/op/Aufnahmen/%1 %1 500").arg(name));
    EXPECT_EQ(got[3], QStringLiteral("downloadByTimeState 6 1 %1 -1").arg(name));
}

TEST_F(EventScript, PlaybackStateReturnsToNoneAfterEitherEnd)
{
    // A local-file playback: stopped event with p3 = 0, then the end position.
    rec->feed(3, 15, 7, 2, 1, nullptr, reinterpret_cast<void*>(12), 0);
    // State 2 stands for a local file and 1 for a device playback. The last argument of the event
    // decides: 0 here, 1 in the device playback below.
    EXPECT_EQ(logic->playbackState(), 2);
    // Position -1 marks the end. It resets the state and writes a record of its own, so this
    // playback leaves two records: one for the stop event and one for the end.
    rec->feedPosition(256, -1, 1700000000);
    EXPECT_EQ(logic->playbackState(), 0);
    // A device playback afterwards is logged as one.
    rec->feed(3, 14, 8, 0, 2, nullptr, nullptr, 1);
    EXPECT_EQ(logic->playbackState(), 1);
    // An ordinary position is passed on as a signal but writes no record; the third and last
    // record comes from the end position after it.
    rec->feedPosition(256, 500, 1700000001);
    rec->feedPosition(256, -1, 1700000002);
    EXPECT_EQ(logic->playbackState(), 0);

    // No line stands between the first end position and position 500, so the code 14 event changes
    // the state without a recorded signal.
    EXPECT_EQ(rec->take(), lines({"playbackStoped 1 7 2 12", "emitChangedPausedStyle 0",
                                  "playbackTimePos 256 -1 1700000000", "playbackTimePos 256 500 1700000001",
                                  "playbackTimePos 256 -1 1700000002"}));
    const auto logs = rec->takeLogs();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].SubLogType, 8);
    EXPECT_STREQ(logs[0].Info, "Local Playback");
    EXPECT_EQ(logs[1].SubLogType, 8);
    EXPECT_STREQ(logs[1].Info, "Local Playback");
    EXPECT_EQ(logs[1].DeviceID, 7);
    EXPECT_EQ(logs[1].ChannelID, 2);
    EXPECT_EQ(logs[2].SubLogType, 8);
    EXPECT_STREQ(logs[2].Info, "Device Playback");
    EXPECT_EQ(logs[2].DeviceID, 7); // no playback event of device 8 wrote a record
    EXPECT_EQ(logs[2].Count, 7);

    // A playback event of device 0 writes nothing and leaves the last playback alone.
    rec->feed(3, 15, 0, 5, 0, nullptr, nullptr, 1);
    EXPECT_TRUE(rec->takeLogs().empty());
}

TEST_F(EventScript, TourConfigurationAndOtherEvents)
{
    // With no tour page set the event is dropped rather than kept for later: the second feed
    // yields one line, not two.
    rec->feed(3, 17, 0, 0, 9);
    EXPECT_TRUE(rec->take().isEmpty());
    // A bare QObject is enough here, because the facade only has to find a page set.
    QObject page;
    logic->m_tourPage = &page;
    rec->feed(3, 17, 0, 0, 9);
    // Cleared because the page lives on this stack frame and the facade outlives it. The signal
    // still arrives below, so the page is checked while the event is fed, not on delivery.
    logic->m_tourPage = nullptr;
    EXPECT_EQ(rec->take(), lines({"tourChangeWindowMode 9"}));

    rec->feed(4, 1, 3, 0, 40, reinterpret_cast<void*>(1));
    // The pointer argument carries the save result as a number and is passed on as it is, 1 or -7.
    // Only the first save, of 40 with result 1, is followed by outputModeConfigChanged.
    rec->feed(4, 1, 3, 0, 41, reinterpret_cast<void*>(-7));
    rec->feed(3, 16, 3, 0, 2048);
    // The fourth argument chooses the signal: 2 gives the batch progress, 0 the single-device
    // progress. The last argument, 6, moves up to second place in both.
    rec->feed(4, 6, 3, 2, 50, reinterpret_cast<void*>(4), reinterpret_cast<void*>(5), 6);
    rec->feed(4, 6, 3, 0, 50, reinterpret_cast<void*>(4), reinterpret_cast<void*>(5), 6);
    EXPECT_EQ(rec->take(), lines({"outputModeConfigChanged 3 0", "deviceConfigSaved 3 0 40 1",
                                  "deviceConfigSaved 3 0 41 -7", "playbackFastedSpeed 2048",
                                  "playbackSlowedSpeed 2048", "updateDeviceBatchUpgradeProgress 3 6 2 50 4 5",
                                  "updateDeviceUpgradeProgress 3 6 0 50 4 5"}));

    char path[64] = "/captures/5_1/shot.bmp";
    // A null path means the capture failed: a toast and no signal. With a path, a window of -1
    // selects capturePictureByDeviceConfig instead of capturePicture.
    rec->feed(3, 2, 5, 1, 70, nullptr);
    rec->feed(3, 2, 5, 1, 70, path);
    rec->feed(3, 2, 5, 1, -1, path);
    EXPECT_EQ(rec->take(), lines({"capturePicture 5 1 70 /captures/5_1/shot.bmp",
                                  "capturePictureByDeviceConfig 5 1 -1 /captures/5_1/shot.bmp"}));
    EXPECT_EQ(rec->takeToasts(), lines({"Capture Failed!"}));

    Pelko_LogInfo entry;
    std::memset(&entry, 0, sizeof entry);
    std::strcpy(entry.Info, "admin,Reboot");
    rec->feed(1, 10, 5, 0, 12, &entry);
    // Changed before the signals are read, so the expected text shows that the entry was copied
    // while the event was handled.
    std::strcpy(entry.Info, "changed");
    EXPECT_EQ(rec->take(), lines({"deviceLogInfoSearch admin,Reboot 12"}));

    // Kinds the program does not take, and pairs outside the tables, give nothing.
    for (int kind : {0, 5, 6, 9, -1})
        rec->feed(kind, 0, 5, 1, 1);
    rec->feed(1, 8, 5, 1, 1);
    rec->feed(3, 5, 5, 1, 1);
    rec->feed(7, 0, 5, 1, 1);
    rec->feed(4, 9, 5, 1, 1);
    EXPECT_TRUE(rec->take().isEmpty());
    EXPECT_TRUE(rec->takeLogs().empty());
    EXPECT_TRUE(rec->takeToasts().isEmpty());

    Pelko_ViewProjectInfo view;
    std::memset(&view, 0, sizeof view);
    // The percent sign has to arrive unchanged. Used as a format string, the name could lose or
    // misread it.
    std::strcpy(view.Name, "Lobby 100%");
    rec->feed(3, 22, 0, 0, 0, &view);
    rec->feed(3, 18, 5, 1, 0);
    rec->feed(3, 19, 5, 1, 3);
    rec->feed(3, 20, 5, 1, 0);
    const auto logs = rec->takeLogs();
    ASSERT_EQ(logs.size(), 4u);
    EXPECT_EQ(logs[0].SubLogType, 17);
    EXPECT_STREQ(logs[0].Info, "View Name : Lobby 100%");
    EXPECT_EQ(logs[1].SubLogType, 14);
    EXPECT_EQ(logs[2].SubLogType, 0); // a sound state other than on or off
    EXPECT_EQ(logs[3].SubLogType, 15);
}

} // namespace

namespace {

// Buffers the pages own travel as pointer values: queued receivers find the page's own buffer.
TEST_F(EventScript, PageBuffersTravelAsTheirPointers)
{
    char config[64] = "config record";
    char rate[16] = {};
    char names[PELKO_CHANNEL_NAMES_SIZE] = "CH1";
    const char* gotConfig = nullptr;
    char* gotRate = nullptr;
    char* gotNames = nullptr;
    int gotLength = 0;
    // The events come from another thread, so these receivers are queued to the facade's thread
    // and have not run when feed() returns. The captured locals must stay alive until settle() has
    // delivered them.
    QObject::connect(logic, &CGlobalLogic::deviceConfigUpdated, logic,
                     [&](long, int, int, const char* buffer, int length, int) {
                         gotConfig = buffer;
                         gotLength = length;
                     });
    QObject::connect(logic, &CGlobalLogic::getQualifiedRate, logic,
                     [&](long, int, int, char* buffer) { gotRate = buffer; });
    QObject::connect(logic, &CGlobalLogic::updateChannelNames, logic,
                     [&](long, char* buffer, int) { gotNames = buffer; });
    int faces = 0;
    QObject::connect(logic, &CGlobalLogic::emitSetAiFaceInfo, logic,
                     [&](int, Pelko_AIFaceInfo_CV_Face*, unsigned char*, int, int) { ++faces; });

    // The second pointer argument is the buffer length in disguise: 64 arrives as the int length,
    // matching the size of config.
    rec->feed(4, 0, 3, 1, 42, config, reinterpret_cast<void*>(64), 1);
    rec->feed(4, 2, 3, 1, 0, rate, nullptr, 5);
    rec->feed(4, 4, 3, 0, 1, names);
    // The join proves only that the post was made. Delivery still needs the settle() below,
    // without which the counter would stay 0.
    std::thread([&] { logic->postAiFaceInfo(1, nullptr, nullptr, 2, 3); }).join();
    rec->settle();
    // For char pointers this macro compares addresses, not text, which is the point here: a copy
    // with equal content would fail.
    EXPECT_EQ(gotConfig, config);
    EXPECT_EQ(gotLength, 64);
    EXPECT_EQ(gotRate, rate);
    EXPECT_EQ(gotNames, names);
    EXPECT_EQ(faces, 1);
}

} // namespace

namespace {

// Uses no fixture because it releases and recreates the facade itself.
TEST(FacadeLifecycle, LogStoreGoesWithTheFacadeAfterTheLibraryStops)
{
    CGlobalLogic* first = CGlobalLogic::instance();
    EXPECT_EQ(CGlobalLogic::instance(), first);
    bool released = false;
    CGlobalLogic::Hooks hooks;
    // The hook captures a local by reference, so the facade has to be released before this
    // function returns.
    hooks.releaseLogStore = [&] { released = true; };
    first->setHooks(hooks);
    CGlobalLogic::releaseInstance();
    EXPECT_TRUE(released);
    // A new facade starts the library again.
    CGlobalLogic* second = CGlobalLogic::instance();
    // The new pointer is not compared with the first one: the allocator may hand out the same
    // address again.
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->playbackState(), 0);
    CGlobalLogic::releaseInstance();
}

} // namespace

namespace {

TEST_F(EventScript, ASearchThatFindsNothingStillStartsAndEnds)
{
    QStringList order;
    // The expectation follows searchDevice() directly, with no waiting in between, so all the
    // signals have to be delivered before that call returns.
    QObject::connect(logic, &CGlobalLogic::searchDeviceStarted, logic,
                     [&] { order << QStringLiteral("started"); });
    QObject::connect(logic, &CGlobalLogic::searchedOneDevice, logic,
                     [&](Pelko_LanDeviceInfo, int) { order << QStringLiteral("device"); });
    QObject::connect(logic, &CGlobalLogic::searchDeviceEnded, logic,
                     [&] { order << QStringLiteral("ended"); });
    logic->searchDevice(50, 0, 0);
    EXPECT_EQ(order, QStringList({QStringLiteral("started"), QStringLiteral("ended")}));
}

} // namespace
