// The period dialog: one week day's six periods with their record types, copied to other days.
#include "gui/playback/recordplan/CRecordPlanPeriodWidget.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QTest>
#include <QTimeEdit>
#include <cstring>

namespace {

// Builds a plan in which every day differs, so a day copied to the wrong place shows up in a byte
// comparison. Day 3, for example, gets PeriodNum 103, and its period 2 has type 3 and runs from
// 3002 to 3012.
RecordPlanTimeInfo samplePlan()
{
    RecordPlanTimeInfo plan;
    // Zeroing the whole struct first gives fields not set below, and any padding, a known value;
    // the memcmp checks in the tests depend on that.
    std::memset(&plan, 0, sizeof plan);
    plan.DeviceID = 4;
    plan.Channel = 2;
    for (int d = 0; d < 7; ++d) {
        plan.Days[d].PeriodNum = 100 + d;
        for (int p = 0; p < 6; ++p)
            plan.Days[d].Periods[p] = {d % 8, d * 1000 + p, d * 1000 + p + 10};
    }
    return plan;
}

} // namespace

class TestPeriodDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before each test function, so every case starts from a reset.
    void init() { pagetest::reset(); }

    void theEditedDayIsLoadedAndItsBoxDisabled()
    {
        RecordPlanTimeInfo plan = samplePlan();
        // Times are seconds since midnight: 5415 is 1 * 3600 + 30 * 60 + 15, shown as 01:30:15.
        // Type 5 is 4 for normal plus 1 for alarm, which leaves the motion bit, 2, clear.
        plan.Days[1].Periods[0] = {5, 5415, 7200};
        CRecordPlanPeriodWidget dialog(&plan, 1);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Record Plan Time"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.startEditors()[0]->time(), QTime(1, 30, 15));
        QCOMPARE(dialog.endEditors()[0]->time(), QTime(2, 0, 0));
        QVERIFY(dialog.normalBoxes()[0]->isChecked());
        QVERIFY(!dialog.motionBoxes()[0]->isChecked());
        QVERIFY(dialog.alarmBoxes()[0]->isChecked());
        QVERIFY(!dialog.weekDayBoxes()[1]->isEnabled());
        QCOMPARE(dialog.weekDayBoxes()[1]->text(), QStringLiteral("Monday"));

        dialog.allWeekBox()->setChecked(true);
        // The all-week box ticks every day except the edited one, which is the source of the copy.
        for (int d = 0; d < 7; ++d)
            QCOMPARE(dialog.weekDayBoxes()[d]->isChecked(), d != 1);
        dialog.allWeekBox()->setChecked(false);
        for (int d = 0; d < 7; ++d)
            QVERIFY(!dialog.weekDayBoxes()[d]->isChecked());
        // Clearing the all-week box must not enable the edited day's box again.
        QVERIFY(!dialog.weekDayBoxes()[1]->isEnabled());
    }

    void okStoresTimesTypesAndCopiesTheDay()
    {
        const RecordPlanTimeInfo before = samplePlan();
        CRecordPlanPeriodWidget dialog(&before, 2);
        dialog.show();
        struct Row
        {
            QTime start, end;
            bool normal, motion, alarm;
            int start_s, end_s, type;
        };
        // The last column is the sum of the ticked types: normal 4, motion 2, alarm 1. Motion with
        // alarm gives 3, and all three give 7.
        const Row rows[3] = {
            {QTime(1, 30, 15), QTime(2, 0, 0), true, false, false, 5415, 7200, 4},
            {QTime(3, 0, 0), QTime(4, 0, 0), false, true, true, 10800, 14400, 3},
            // Stored as entered, end before start.
            {QTime(23, 0, 0), QTime(1, 0, 0), true, true, true, 82800, 3600, 7},
        };
        // Only the first three periods are edited; the other three keep what was loaded from day
        // 2.
        for (int i = 0; i < 3; ++i) {
            dialog.startEditors()[i]->setTime(rows[i].start);
            dialog.endEditors()[i]->setTime(rows[i].end);
            dialog.normalBoxes()[i]->setChecked(rows[i].normal);
            dialog.motionBoxes()[i]->setChecked(rows[i].motion);
            dialog.alarmBoxes()[i]->setChecked(rows[i].alarm);
        }
        dialog.weekDayBoxes()[3]->setChecked(true);
        dialog.weekDayBoxes()[5]->setChecked(true);
        // The button is looked up by object name, so renaming it in the dialog breaks this click.
        QTest::mouseClick(dialog.findChild<QWidget*>("toolButtonOK"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        RecordPlanTimeInfo after;
        QCOMPARE(dialog.getPlan(&after), 1);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(after.Days[2].Periods[i].StartTime, rows[i].start_s);
            QCOMPARE(after.Days[2].Periods[i].EndTime, rows[i].end_s);
            QCOMPARE(after.Days[2].Periods[i].RecordType, rows[i].type);
        }
        // Wednesday and Friday take the whole day, its reserved word included.
        for (int d : {3, 5})
            QCOMPARE(std::memcmp(&after.Days[d], &after.Days[2], sizeof(RecordPlanDay)), 0);
        // 102 is day 2's PeriodNum from samplePlan, replacing the 103 that day 3 started with.
        QCOMPARE(after.Days[3].PeriodNum, 102);
        // Days that were not ticked must stay identical to the input, byte for byte.
        for (int d : {0, 1, 4, 6})
            QCOMPARE(std::memcmp(&after.Days[d], &before.Days[d], sizeof(RecordPlanDay)), 0);
        QCOMPARE(after.DeviceID, 4);
    }

    void cancelLeavesThePlan()
    {
        const RecordPlanTimeInfo before = samplePlan();
        CRecordPlanPeriodWidget dialog(&before, 0);
        dialog.show();
        dialog.startEditors()[0]->setTime(QTime(5, 0, 0));
        dialog.weekDayBoxes()[4]->setChecked(true);
        QTest::mouseClick(dialog.findChild<QWidget*>("toolButtonCancel"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Left uninitialised, so the comparison passes only if getPlan fills the entire struct,
        // even after a cancel.
        RecordPlanTimeInfo after;
        dialog.getPlan(&after);
        QCOMPARE(std::memcmp(&after, &before, sizeof before), 0);
    }

    void theTitleBandIsPaintedAndTheCornersCut()
    {
        const RecordPlanTimeInfo plan = samplePlan();
        CRecordPlanPeriodWidget dialog(&plan, 0);
        dialog.show();
        const QImage image = dialog.grab().toImage();
        // The band's gradient runs from #e9e9e9 at y 0 towards #9e9e9e at y 65.
        const QColor top = image.pixelColor(3, 2);
        // About halfway down the band, red should be near 195, against about 231 at y 2, so the
        // two samples differ clearly.
        const QColor lower = image.pixelColor(3, 33);
        QVERIFY2(top.red() > lower.red() && top.red() >= 0xe0, qPrintable(top.name() + " " + lower.name()));
        // The mask leaves out the corner pixel but keeps the centre, so an empty mask would fail
        // too.
        QVERIFY(!dialog.mask().contains(QPoint(0, 0)));
        QVERIFY(dialog.mask().contains(QPoint(dialog.width() / 2, dialog.height() / 2)));
    }
};

// The moc include has to follow because a Q_OBJECT class is declared in this source file rather
// than in a header.
PAGE_TEST(TestPeriodDialog);
#include "test_period_dialog.moc"
