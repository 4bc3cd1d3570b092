// Playback events of the facade: record search answers, downloads, the playback state, speeds.
#include "event_script.h"
#include "gui/app/GlobalLogic.h"
#include <QDateTime>
#include <cstring>
#include <string>
#include <vector>

namespace {

using guitest::EventScript;
using guitest::lines;

TEST_F(EventScript, DownloadTextsAreCopiesThatOutliveTheEvent)
{
    char first[300];
    // A path longer than the old 255-character cut arrives whole; with no terminator at all,
    // 4096 characters at most are read.
    std::vector<char> second(5000, 'z');
    std::strcpy(first, "D:/rec/ch01/09.00.00-09.10.00[R].h264");
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, 6, 10, 20, first, second.data(),
              30);
    std::strcpy(first, "OVERWRITTEN");
    std::fill(second.begin(), second.end(), 'q');

    char state[64];
    std::strcpy(state, "finished");
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED, 6, 1, 2, state);
    std::strcpy(state, "garbage!");

    char a[16] = "first", b[16] = "second";
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_PROGRESS, 6, 1, 2, a, b,
              3); // the two texts change places
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_ENDED, 6, 1, 2, a);
    std::string longPath = "/home/op/" + std::string(400, 'd') + "/ch01.h264";
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_ENDED, 6, 1, 2, longPath.data());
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
    const QString name = QStringLiteral("Tür-Einfahrt 09.00.00-09.10.00[R].h264");
    QByteArray bytes = name.toLocal8Bit();
    QByteArray path = QStringLiteral("/home/op/Aufnahmen/").toLocal8Bit() + bytes;
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, 6, 1, 2, bytes.data(), path.data(),
              500);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_FILE_DOWNLOAD_ENDED, 6, 1, -2, bytes.data());
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_PROGRESS, 6, 1, 2, bytes.data(), path.data(),
              500);
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_TIME_DOWNLOAD_ENDED, 6, 1, -1, bytes.data());
    const QStringList got = rec->take();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], QStringLiteral("updateDownloadFilesPos 6 1 2 %1 /home/op/Aufnahmen/%1 500").arg(name));
    EXPECT_EQ(got[1], QStringLiteral("updateDownloadFileState 6 1 %1 -2").arg(name));
    EXPECT_EQ(got[2],
              QStringLiteral("downloadByTimePosChanged 6 1 2 /home/op/Aufnahmen/%1 %1 500").arg(name));
    EXPECT_EQ(got[3], QStringLiteral("downloadByTimeState 6 1 %1 -1").arg(name));
}

TEST_F(EventScript, PlaybackStateReturnsToNoneAfterEitherEnd)
{
    // A local-file playback: stopped event with p3 = 0, then the end position.
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_STATE, 7, 2, 1, nullptr,
              reinterpret_cast<void*>(12), 0);
    EXPECT_EQ(logic->playbackState(), 2);
    rec->feedPosition(256, -1, 1700000000);
    EXPECT_EQ(logic->playbackState(), 0);
    // A device playback afterwards is logged as one.
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_PAUSED, 8, 0, 2, nullptr, nullptr, 1);
    EXPECT_EQ(logic->playbackState(), 1);
    rec->feedPosition(256, 500, 1700000001);
    rec->feedPosition(256, -1, 1700000002);
    EXPECT_EQ(logic->playbackState(), 0);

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
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_STATE, 0, 5, 0, nullptr, nullptr, 1);
    EXPECT_TRUE(rec->takeLogs().empty());
}

TEST_F(EventScript, SpeedEventGivesBothSpeedSignals)
{
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_PLAYBACK_SPEED, 3, 0, 2048);
    EXPECT_EQ(rec->take(), lines({"playbackFastedSpeed 2048", "playbackSlowedSpeed 2048"}));
}

} // namespace
