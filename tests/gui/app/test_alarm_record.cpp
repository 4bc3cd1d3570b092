// Recording on alarm: which alarms start a recording of their channel, how long it runs and that
// further alarms do not prolong it. The ticks are shortened; the library calls are recorded.
#include "gui/app/AlarmRecord.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui_app_fixture.h"

#include <QTimerEvent>
#include <cstring>
#include <gtest/gtest.h>

namespace {

Pelko_LogInfo alarm(int kind, int device, int channel)
{
    Pelko_LogInfo a;
    std::memset(&a, 0, sizeof a);
    a.LogType = 1;
    a.SubLogType = kind;
    a.DeviceID = device;
    a.ChannelID = channel;
    return a;
}

class AlarmRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadClientSettings();
        setAlarmRecord(true);
        AlarmRecordCalls calls;
        calls.start = [this](long d, int c, int k) {
            this->calls << QStringLiteral("start %1:%2 %3").arg(d).arg(c).arg(k);
            return 1;
        };
        calls.stop = [this](long d, int c, int k) {
            this->calls << QStringLiteral("stop %1:%2 %3").arg(d).arg(c).arg(k);
            return 1;
        };
        calls.tickMs = 5;
        handle = CAlarmRecordHandle::instance();
        handle->setCalls(calls);
    }
    void TearDown() override { CAlarmRecordHandle::releaseInstance(); }

    bool waitIdle(long device, int channel)
    {
        return guitest::waitFor([&] {
            CAlarmRecord* r = handle->record(device, channel);
            return r && !r->isRecording();
        });
    }

    CAlarmRecordHandle* handle = nullptr;
    QStringList calls;
};

TEST_F(AlarmRecording, AlarmsWithinARecordingDoNotProlongIt)
{
    handle->onAlarmInfo(alarm(2, 4, 1));
    handle->onAlarmInfo(alarm(2, 4, 1));
    handle->onAlarmInfo(alarm(2, 4, 1));
    EXPECT_EQ(calls, QStringList({"start 4:1 2"}));
    ASSERT_TRUE(waitIdle(4, 1));
    EXPECT_EQ(calls, QStringList({"start 4:1 2", "stop 4:1 2"}));
    // The channel's record is reused by its next alarm.
    handle->onAlarmInfo(alarm(1, 4, 1));
    EXPECT_EQ(calls.size(), 3);
    EXPECT_EQ(calls.last(), QStringLiteral("start 4:1 2")) << "the record keeps its first alarm kind";
}

TEST_F(AlarmRecording, WhichAlarmsRecord)
{
    // Video loss (0), masking (4) and other kinds never record; neither does anything when the
    // setting is off.
    for (int kind : {0, 3, 4, 5, -1})
        handle->onAlarmInfo(alarm(kind, 4, 1));
    setAlarmRecord(false);
    handle->onAlarmInfo(alarm(2, 4, 2));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(handle->record(4, 1), nullptr);

    // Two channels of one device keep two records.
    setAlarmRecord(true);
    handle->onAlarmInfo(alarm(1, 4, 1));
    handle->onAlarmInfo(alarm(2, 4, 2));
    EXPECT_EQ(calls, QStringList({"start 4:1 1", "start 4:2 2"}));
    ASSERT_TRUE(waitIdle(4, 1));
    ASSERT_TRUE(waitIdle(4, 2));
    EXPECT_EQ(calls.filter(QStringLiteral("stop")).size(), 2);
}

TEST_F(AlarmRecording, ARecordingStopsAtItsSixteenthTick)
{
    // The record's own timer is set far off; its ticks are delivered by hand.
    AlarmRecordCalls slow;
    int stops = 0;
    slow.start = [](long, int, int) { return 1; };
    slow.stop = [&](long, int, int) { return ++stops; };
    slow.tickMs = 3600 * 1000;
    CAlarmRecord record(9, 0, 2, 15, slow);
    record.start();
    ASSERT_TRUE(record.isRecording());
    QTimerEvent other(record.timerId() + 1000);
    QCoreApplication::sendEvent(&record, &other); // not its timer: not counted
    for (int tick = 1; tick <= 15; ++tick) {
        QTimerEvent event(record.timerId());
        QCoreApplication::sendEvent(&record, &event);
        EXPECT_TRUE(record.isRecording()) << tick;
    }
    QTimerEvent last(record.timerId());
    QCoreApplication::sendEvent(&record, &last);
    EXPECT_FALSE(record.isRecording());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(record.timerId(), -1);
}

TEST(AlarmRecordSpan, FromThePreRecordTimeBeforeTo15SecondsAfter)
{
    loadClientSettings();
    const QDateTime now = QDateTime::currentDateTime();
    const int64_t t = now.toSecsSinceEpoch();
    for (int pre : {0, 5, 30}) {
        setPreRecordTime(pre);
        EXPECT_EQ(CGlobalLogic::alarmRecordSpan(now), (QPair<int64_t, int64_t>(t - pre, t + 15))) << pre;
    }
}

} // namespace
