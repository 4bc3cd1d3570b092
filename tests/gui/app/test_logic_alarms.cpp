// Alarm events of the facade: the switches, the alarm record and log, and the sounds.
#include "event_script.h"
#include "gui/app/ClientSettings.h"
#include <QDateTime>

namespace {

using guitest::EventScript;
using guitest::lines;

// Feeds alarm codes 0 to 6 under each on/off pairing of the show and sound switches, and checks
// what comes out: the emitted line, the log record and the sound. The four show switches move
// together, and so do the four sound switches. Lines and log records are taken after each feed, so
// one code's results cannot leak into the next. The list of played sounds keeps growing, so it is
// compared with its size before the feed.
TEST_F(EventScript, AlarmGateLogAndSounds)
{
    // Built as local time, so the date and time fields checked below match in any time zone only
    // if the record is converted back to local time too.
    const long when = QDateTime(QDate(2026, 4, 2), QTime(13, 14, 15)).toSecsSinceEpoch();
    // Indexed by alarm code. The null entries are codes 3, 5 and 6, which never reach the sound
    // check.
    const char* sounds[] = {"lost.wav", "outAlarm.wav", "motion.wav", nullptr, "cover.wav", nullptr, nullptr};
    for (int show = 0; show < 2; ++show) {
        for (int sound = 0; sound < 2; ++sound) {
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
                const int played = rec->sounds().played().size();
                rec->feed(PELKO_EVENT_KIND_ALARM, code, 9, 3, int(when), reinterpret_cast<void*>(1));
                const QStringList got = rec->take();
                const auto logs = rec->takeLogs();
                // With show on, codes 0, 1, 2 and 4 pass. With show off nothing does, so the sound
                // switch alone plays nothing.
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
                // Code 2 is checked here as well: it writes no log record but still plays its
                // sound.
                if (sound) {
                    ASSERT_EQ(nowPlayed.size(), played + 1) << which.toStdString();
                    EXPECT_EQ(nowPlayed.last(),
                              QStringLiteral("/sounds/en_us/") + QLatin1String(sounds[code]));
                } else {
                    EXPECT_EQ(nowPlayed.size(), played) << which.toStdString();
                }
            }
        }
    }
}

} // namespace
