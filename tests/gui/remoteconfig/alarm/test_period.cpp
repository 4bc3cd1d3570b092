// The period dialog: loading, the typing rules, the check, "All days", Cancel, a refused day
// switch and the drawn week.
#include "gui/remoteconfig/alarm/CAlarmPeriod.h"
#include "tests/gui/widgets/KitTest.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <memory>

namespace {

// Builds a section from its enable flag, start and end. The two zeros fill the fields the form
// does not use, so section(1, 6, 0, 12, 0) is an enabled 06:00 to 12:00.
ALARM_TIME_SECTION section(int enable, int sh, int sm, int eh, int em)
{
    return ALARM_TIME_SECTION{enable, sh, sm, 0, eh, em, 0};
}

// Every day's sections in order and distinct, the unused fields marked.
ALARM_PERIOD_INFO weekBlock()
{
    // Day 2, section 3 for example is enabled and runs from 09:02 to 10:05, with 1023 and -2023 in
    // the unused fields. Every start lies before its end, so this block passes the dialog's check
    // until a test breaks it.
    ALARM_PERIOD_INFO period;
    for (int d = 0; d < kAlarmPeriodDays; ++d) {
        for (int s = 0; s < kAlarmPeriodSections; ++s) {
            period.Day[d][s] = section((d + s) % 2, s * 3, d, s * 3 + 1, d + s);
            period.Day[d][s].reserved1 = 1000 + d * 10 + s;
            period.Day[d][s].reserved2 = -2000 - d * 10 - s;
        }
    }
    return period;
}

} // namespace

// Works CAlarmPeriod through its controls: setAlarmPeriod() loads a block, edits go at once into
// the public alarmPeriod, and OK or Cancel decides whether they stay. The tests read alarmPeriod
// directly to see which days and sections an edit reached.
class TestAlarmPeriod : public QObject
{
    Q_OBJECT

    std::unique_ptr<CAlarmPeriod> m_dialog;

    // Sections count from 1 in the control names and from 0 in the block, so field(name, 1)
    // belongs to Day[d][0].
    QLineEdit* field(const char* name, int section)
    {
        return m_dialog->findChild<QLineEdit*>(QString("%1%2").arg(name).arg(section));
    }
    QCheckBox* check(int section)
    {
        return m_dialog->findChild<QCheckBox*>(QString("checkBoxTime%1").arg(section));
    }
    QComboBox* week() { return m_dialog->findChild<QComboBox*>("comboBoxWeek"); }
    void click(const char* button) { m_dialog->findChild<QToolButton*>(button)->click(); }
    // Sends real key events, so the field's input limits apply as they do for a user. The old text
    // is selected first, so that the new text replaces it.
    void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Sets the four times of a section of the form.
    void setTimes(int section, const QStringList& times)
    {
        // The order is start hour, start minute, end hour, end minute. The texts are set directly,
        // without key events.
        const char* names[] = {"lineEditBeginHour", "lineEditBeginMinter", "lineEditEndHour",
                               "lineEditEndMinter"};
        for (int f = 0; f < 4; ++f)
            field(names[f], section)->setText(times[f]);
    }

private slots:
    void init()
    {
        pagetest::reset();
        m_dialog = std::make_unique<CAlarmPeriod>(nullptr);
    }
    void cleanup() { m_dialog.reset(); }

    void theFormAsBuilt()
    {
        QCOMPARE(m_dialog->objectName(), QString("PeriodSettingDlg"));
        QCOMPARE(m_dialog->size(), QSize(785, 615));
        QVERIFY(m_dialog->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(week()->count(), 8);
        QCOMPARE(week()->itemText(7), QString("All days"));
        QCOMPARE(week()->itemData(7).toInt(), 7);
        // The form has controls for all six sections of a day but offers four. The last two stay
        // hidden, yet they still hold values and take part in the check.
        for (int s = 1; s <= 6; ++s) {
            QVERIFY(check(s));
            QCOMPARE(check(s)->isHidden(), s > 4);
            QCOMPARE(field("lineEditEndMinter", s)->isHidden(), s > 4);
            QCOMPARE(field("lineEditBeginHour", s)->maxLength(), 2);
        }
        QCOMPARE(m_dialog->timeLine(), QRect(120, 250, 541, 201));
    }

    void aNullBlockShowsEmptySectionsAndOkReturnsZeros()
    {
        // A filled block is loaded first, so the zeros below prove that null clears the earlier
        // data and does not just leave a fresh dialog as it was.
        ALARM_PERIOD_INFO dirty = weekBlock();
        m_dialog->setAlarmPeriod(&dirty, true);
        m_dialog->setAlarmPeriod(nullptr, true);
        // Qt numbers Monday as 1 to Sunday as 7. The remainder turns Sunday into 0, the first
        // entry of the selector and of the block.
        QCOMPARE(week()->currentIndex(), QDate::currentDate().dayOfWeek() % 7);
        for (int s = 1; s <= 6; ++s) {
            QVERIFY(!check(s)->isChecked());
            QCOMPARE(field("lineEditBeginHour", s)->text(), QString("0"));
            QCOMPARE(field("lineEditEndMinter", s)->text(), QString("0"));
        }
        QSignalSpy done(m_dialog.get(), &CAlarmPeriod::getAlarmPeriod);
        m_dialog->show();
        click("toolButtonOK");
        QCOMPARE(done.count(), 1);
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        const ALARM_PERIOD_INFO zero{};
        QVERIFY(std::memcmp(&m_dialog->alarmPeriod, &zero, sizeof zero) == 0);
    }

    // An edit is corrected while it is made: hours stop at 24, minutes at 59, and hour 24 forces
    // its minute to 0 because the day ends there.
    void theTypingRules()
    {
        ALARM_PERIOD_INFO period{};
        m_dialog->setAlarmPeriod(&period, true);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        const int day = m_dialog->shownDay();
        setTimes(1, {"8", "30", "9", "15"});
        // 30 becomes 24, and the 30 in the minute field beside it drops to 0.
        type(field("lineEditBeginHour", 1), "30");
        QCOMPARE(field("lineEditBeginHour", 1)->text(), QString("24"));
        QCOMPARE(field("lineEditBeginMinter", 1)->text(), QString("0"));
        type(field("lineEditEndHour", 1), "24");
        QCOMPARE(field("lineEditEndMinter", 1)->text(), QString("0"));
        type(field("lineEditBeginMinter", 2), "75");
        QCOMPARE(field("lineEditBeginMinter", 2)->text(), QString("59"));
        // clear() is not typing, so the rule that turns an empty field into 0 covers changes made
        // by the program too.
        field("lineEditEndHour", 2)->clear();
        QCOMPARE(field("lineEditEndHour", 2)->text(), QString("0"));
        type(field("lineEditEndMinter", 2), "-5");
        QCOMPARE(field("lineEditEndMinter", 2)->text(), QString("0"));
        type(field("lineEditBeginHour", 3), "-7");
        QCOMPARE(field("lineEditBeginHour", 3)->text(), QString("0"));
        // A reference into the dialog's own block, read without pressing OK: the corrected values
        // are already there.
        const ALARM_TIME_SECTION& first = m_dialog->alarmPeriod.Day[day][0];
        QCOMPARE(first.StartHour, 24);
        QCOMPARE(first.StartMinter, 0);
        QCOMPARE(first.EndHour, 24);
        QCOMPARE(m_dialog->alarmPeriod.Day[day][1].StartMinter, 59);
        QCOMPARE(m_dialog->alarmPeriod.Day[day][1].EndMinter, 0);
        QCOMPARE(m_dialog->alarmPeriod.Day[day][2].StartHour, 0);
        // Only the day shown is edited.
        QCOMPARE(m_dialog->alarmPeriod.Day[(day + 1) % 7][0].StartHour, 0);
    }

    // Each row varies section 5 alone. A start after the end is refused only when the section is
    // checked, and equal times are accepted.
    void okChecksTheSectionsInOrder_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("startMinute");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("10:01-10:00 checked") << true << "1" << false;
        QTest::newRow("10:00-10:00 checked") << true << "0" << true;
        QTest::newRow("10:01-10:00 unchecked") << false << "1" << true;
    }
    void okChecksTheSectionsInOrder()
    {
        QFETCH(bool, checked);
        QFETCH(QString, startMinute);
        QFETCH(bool, accepted);
        // Null leaves the other sections unchecked at 0:00 to 0:00, so a refusal can come only
        // from section 5.
        m_dialog->setAlarmPeriod(nullptr, true);
        m_dialog->show();
        check(5)->setChecked(checked); // a hidden section counts as well
        setTimes(5, {"10", startMinute, "10", "0"});
        QSignalSpy done(m_dialog.get(), &CAlarmPeriod::getAlarmPeriod);
        pagetest::toasts().clear();
        click("toolButtonOK");
        QCOMPARE(done.count(), accepted ? 1 : 0);
        QCOMPARE(m_dialog->isVisible(), !accepted);
        QCOMPARE(pagetest::toasts().all(),
                 accepted ? QStringList() : QStringList{"begin time bigger than the end time"});
    }

    // Choosing "All days" shows Sunday's times, and OK gives them to the whole week. Day 3,
    // section 1 goes from a disabled 03:03 to 04:04 to an enabled 03:00 to 04:01.
    void allDaysCopiesSundaysFirstFourSections()
    {
        const ALARM_PERIOD_INFO loaded = weekBlock();
        m_dialog->setAlarmPeriod(&loaded, true);
        m_dialog->show();
        week()->setCurrentIndex(7);
        QCOMPARE(m_dialog->shownDay(), 7);
        QCOMPARE(field("lineEditEndMinter", 2)->text(), QString::number(loaded.Day[0][1].EndMinter));
        click("toolButtonOK");
        const ALARM_PERIOD_INFO& result = m_dialog->alarmPeriod;
        for (int d = 0; d < kAlarmPeriodDays; ++d) {
            for (int s = 0; s < kAlarmPeriodSections; ++s) {
                // The two hidden sections keep each day's own values here, as nothing was edited
                // before OK.
                const ALARM_TIME_SECTION& want = s < 4 ? loaded.Day[0][s] : loaded.Day[d][s];
                const ALARM_TIME_SECTION& got = result.Day[d][s];
                const QString where = QString("day %1 section %2").arg(d).arg(s);
                QVERIFY2(got.Enable == want.Enable && got.StartHour == want.StartHour &&
                             got.StartMinter == want.StartMinter && got.EndHour == want.EndHour &&
                             got.EndMinter == want.EndMinter,
                         qPrintable(where));
                // The unused fields stay with their day even where the times are replaced, so a
                // section is not copied as a whole.
                QVERIFY2(got.reserved1 == loaded.Day[d][s].reserved1 &&
                             got.reserved2 == loaded.Day[d][s].reserved2,
                         qPrintable(where));
            }
        }
    }

    // Edits change alarmPeriod at once, so Cancel has to bring back a kept copy of the loaded
    // block, after the whole week has been altered.
    void cancelRestoresTheLoadedBlock()
    {
        const ALARM_PERIOD_INFO loaded = weekBlock();
        m_dialog->setAlarmPeriod(&loaded, true);
        m_dialog->show();
        week()->setCurrentIndex(7);
        type(field("lineEditEndHour", 1), "23");
        check(2)->setChecked(!check(2)->isChecked());
        // With "All days" an edit goes to every day, the hidden sections included.
        for (int d = 0; d < kAlarmPeriodDays; ++d) {
            QCOMPARE(m_dialog->alarmPeriod.Day[d][0].EndHour, 23);
            QCOMPARE(m_dialog->alarmPeriod.Day[d][5].StartHour, loaded.Day[0][5].StartHour);
            QCOMPARE(m_dialog->alarmPeriod.Day[d][5].reserved1, loaded.Day[d][5].reserved1);
        }
        QSignalSpy done(m_dialog.get(), &CAlarmPeriod::getAlarmPeriod);
        click("toolButtonCancel");
        QCOMPARE(done.count(), 0);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        QVERIFY(std::memcmp(&m_dialog->alarmPeriod, &loaded, sizeof loaded) == 0);
    }

    // Leaving a day runs the same check as OK. If it fails, the selector has to go back, or it
    // would name one day while the form edits another.
    void aRefusedDaySwitchKeepsTheSelectorOnTheDayShown()
    {
        const ALARM_PERIOD_INFO loaded = weekBlock();
        m_dialog->setAlarmPeriod(&loaded, true);
        m_dialog->show();
        week()->setCurrentIndex(1);
        check(1)->setChecked(true);
        // 10:01 to 10:00 in a checked section makes Monday invalid and blocks the switch.
        setTimes(1, {"10", "1", "10", "0"});
        week()->setCurrentIndex(3);
        QCOMPARE(week()->currentIndex(), 1);
        QCOMPARE(m_dialog->shownDay(), 1);
        // The next edit goes to Monday, whose sections the form shows, not to Wednesday.
        type(field("lineEditBeginMinter", 1), "0");
        QCOMPARE(m_dialog->alarmPeriod.Day[1][0].StartMinter, 0);
        QCOMPARE(m_dialog->alarmPeriod.Day[1][0].StartHour, 10);
        QVERIFY(std::memcmp(&m_dialog->alarmPeriod.Day[3], &loaded.Day[3], sizeof loaded.Day[3]) == 0);
        // The start is now 10:00, equal to the end, so the same switch goes through.
        week()->setCurrentIndex(3);
        QCOMPARE(m_dialog->shownDay(), 3);
    }

    // Samples pixels of the drawn line, which has one row per day with Sunday on top and 24 hours
    // across its width.
    void theWeekIsDrawnAsBars()
    {
        ALARM_PERIOD_INFO period{};
        period.Day[0][0] = section(1, 6, 0, 12, 0);
        period.Day[1][0] = section(1, 12, 0, 6, 0); // ends before it starts
        m_dialog->setAlarmPeriod(&period, true);
        // A skin that gives every widget a background does not cover the line.
        m_dialog->setStyleSheet("QWidget{background-color:rgb(200,210,220);}");
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        const QImage image = m_dialog->grab().toImage();
        const QRect line = m_dialog->timeLine();
        // The line is 541 wide and 201 high from (120, 250), so a row is 28 high, 06:00 lies at x
        // = 255 and 12:00 at x = 390.
        const int rowHeight = line.height() / 7;
        const int quarter = line.left() + line.width() / 4;
        const int half = line.left() + line.width() / 2;
        const QColor green(0, 128, 0);
        // Takes the middle of a row, for row 0 at y = 264. Widget positions serve as image pixels,
        // which holds at a device pixel ratio of 1.
        auto colourAt = [&](int x, int row) {
            return image.pixelColor(x, line.top() + row * rowHeight + rowHeight / 2);
        };
        // The samples lie two or three pixels to either side of the bar's ends, so rounding at an
        // edge does not decide the result.
        QCOMPARE(colourAt(quarter + 2, 0), green);
        QCOMPARE(colourAt(half - 2, 0), green);
        QCOMPARE(colourAt(quarter - 3, 0), QColor(Qt::white));
        QCOMPARE(colourAt(half + 3, 0), QColor(Qt::white));
        // Row 1 holds the section that ends before it starts and must stay as blank as the days
        // without any section.
        for (int row = 1; row < 7; ++row) {
            QCOMPARE(colourAt(quarter + 2, row), QColor(Qt::white));
            QCOMPARE(colourAt(half - 2, row), QColor(Qt::white));
        }
    }
};

PAGE_TEST(TestAlarmPeriod);
#include "test_period.moc"
