// The weekly schedule grid on a record buffer of its own: the week entries, what a day's rows
// show of the record and what they store back, the move between entries, the end of the day
// (24:00) and the section check.
#include "gui/remoteconfig/system/CWeekSchedule.h"
#include "platform/configrecords/RecordSchedule.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <cstring>
#include <memory>
#include <vector>

using namespace configrecords;

namespace {

// A record settings buffer whose every byte is random, as a device's reserved bytes may be, with
// valid times and flags in every section: day d, section s from (d + s):00 to (d + s + 1):30.
std::vector<char> randomRecord(quint32 seed)
{
    std::vector<char> bytes(sizeof(RECORDSETTING_CONFIG));
    QRandomGenerator random(seed);
    for (char& b : bytes)
        b = char(random.bounded(256));
    auto* r = reinterpret_cast<RECORDSETTING_CONFIG*>(bytes.data());
    for (int d = 0; d < kScheduleDays; ++d) {
        for (int s = 0; s < kScheduleSections; ++s) {
            SDK_TimeSection& t = r->schedule.sections[d][s];
            t.beginHour = d + s;
            t.beginMinute = 0;
            t.endHour = d + s + 1;
            t.endMinute = 30;
            r->schedule.flags[d][s] = s % 8;
        }
    }
    return bytes;
}

// Every day 00:00 to 24:00 with General in section 1, the rest zero.
std::vector<char> allDayRecord()
{
    std::vector<char> bytes(sizeof(RECORDSETTING_CONFIG), 0);
    auto* r = reinterpret_cast<RECORDSETTING_CONFIG*>(bytes.data());
    for (int d = 0; d < kScheduleDays; ++d) {
        r->schedule.sections[d][0].endHour = 24;
        r->schedule.flags[d][0] = kSectionGeneral;
    }
    return bytes;
}

SDK_WeekSchedule& week(std::vector<char>& bytes)
{
    return reinterpret_cast<RECORDSETTING_CONFIG*>(bytes.data())->schedule;
}

QString hhmm(const QTimeEdit* edit)
{
    return edit->time().toString("HH:mm");
}

// The untouched words of every section (0, 12 and 24 of its 28 bytes).
std::vector<int32_t> reservedWords(std::vector<char>& bytes)
{
    std::vector<int32_t> words;
    for (auto& day : week(bytes).sections)
        for (const SDK_TimeSection& t : day)
            words.insert(words.end(), {t.reserved0, t.reserved1, t.reserved2});
    return words;
}

} // namespace

class TestWeekSchedule : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void theGridHoldsTheWeekAndSixRowsOfWhichFourShow()
    {
        std::vector<char> bytes = allDayRecord();
        CWeekSchedule grid(bytes.data(), 24, "CRecordConfig");
        QComboBox* combo = grid.weekBox();
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) {
            entries << combo->itemText(i);
            QCOMPARE(combo->itemData(i).toInt(), i);
        }
        QCOMPARE(entries, (QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                       "Saturday", "All days"}));
        QCOMPARE(grid.sectionLabels().size(), 6);
        QCOMPARE(grid.sectionFlags().size(), 18);
        for (int s = 0; s < 6; ++s) {
            const bool hidden = s >= 4;
            QCOMPARE(grid.sectionLabels()[s]->text(), QString("TimeSection%1").arg(s + 1));
            QCOMPARE(grid.sectionLabels()[s]->isHidden(), hidden);
            QCOMPARE(grid.beginTimes()[s]->isHidden(), hidden);
            QCOMPARE(grid.endTimes()[s]->displayFormat(), QString("HH:mm"));
            QCOMPARE(grid.flagBox(s, CWeekSchedule::Alarm)->isHidden(), hidden);
            QCOMPARE(grid.flagBox(s, CWeekSchedule::Detect)->objectName(),
                     QString("checkBoxDetect%1").arg(s + 1));
        }
        QCOMPARE(CWeekSchedule::today(), QDate::currentDate().dayOfWeek() % 7);
    }

    void sevenIdenticalDaysOpenOnAllDaysOtherwiseToday()
    {
        std::vector<char> same = allDayRecord();
        CWeekSchedule grid(same.data(), 24, "CRecordConfig");
        QSignalSpy changes(grid.weekBox(), &QComboBox::currentIndexChanged);
        grid.showRecord(3);
        QCOMPARE(grid.weekBox()->currentIndex(), 7);
        QCOMPARE(grid.weekIndex(), 7);
        QCOMPARE(changes.size(), 0); // the combo's changes reach nobody

        // One word that the page never shows makes Saturday another day.
        week(same).sections[6][2].reserved1 = 5;
        grid.showRecord(3);
        QCOMPARE(grid.weekIndex(), 3);
        QCOMPARE(grid.weekBox()->currentIndex(), 3);
        week(same).sections[6][2].reserved1 = 0;
        week(same).flags[6][5] = kSectionAlarm;
        grid.showRecord(0);
        QCOMPARE(grid.weekIndex(), 0);
    }

    void flagBitsFollowTheirColumns()
    {
        std::vector<char> bytes = randomRecord(1);
        SDK_WeekSchedule& w = week(bytes);
        const int32_t loaded[6] = {1, 2, 4, 7, 6, 3};
        std::memcpy(w.flags[1], loaded, sizeof loaded);
        CWeekSchedule grid(bytes.data(), 24, "CRecordConfig");
        grid.fillRows(1);
        auto checked = [&](int s) {
            return QList<bool>{grid.flagBox(s, CWeekSchedule::General)->isChecked(),
                               grid.flagBox(s, CWeekSchedule::Detect)->isChecked(),
                               grid.flagBox(s, CWeekSchedule::Alarm)->isChecked()};
        };
        QCOMPARE(checked(0), (QList<bool>{true, false, false}));
        QCOMPARE(checked(1), (QList<bool>{false, false, true})); // bit 1 is the Alarm box
        QCOMPARE(checked(2), (QList<bool>{false, true, false}));
        QCOMPARE(checked(3), (QList<bool>{true, true, true}));

        // Stored as a whole word: the other bits become 0.
        w.flags[1][4] = int32_t(0xFFFFFF00) | 6;
        grid.fillRows(1);
        const struct
        {
            bool general, detect, alarm;
            int32_t word;
        } cases[] = {{true, true, true, 7},   {false, true, false, 4}, {false, false, true, 2},
                     {true, false, false, 1}, {false, true, true, 6},  {false, false, false, 0}};
        for (int s = 0; s < 6; ++s) {
            grid.flagBox(s, CWeekSchedule::General)->setChecked(cases[s].general);
            grid.flagBox(s, CWeekSchedule::Detect)->setChecked(cases[s].detect);
            grid.flagBox(s, CWeekSchedule::Alarm)->setChecked(cases[s].alarm);
        }
        grid.storeDay(1);
        for (int s = 0; s < 6; ++s)
            QCOMPARE(w.flags[1][s], cases[s].word);
    }

    void editsOfEachDayStayOnTheirDay()
    {
        std::vector<char> bytes = randomRecord(7);
        const std::vector<char> before = bytes;
        const std::vector<int32_t> reserved = reservedWords(bytes);
        CWeekSchedule grid(bytes.data(), 24, "CRecordConfig");
        grid.showRecord(1); // Monday
        QCOMPARE(hhmm(grid.beginTimes()[0]), QString("01:00"));
        grid.beginTimes()[0]->setTime(QTime(6, 15));
        grid.weekBox()->setCurrentIndex(2);
        grid.changeWeek(2); // as the page's slot does
        QCOMPARE(hhmm(grid.beginTimes()[0]), QString("02:00"));
        grid.endTimes()[5]->setTime(QTime(22, 45)); // a hidden row
        grid.flagBox(5, CWeekSchedule::Detect)->setChecked(true);
        grid.weekBox()->setCurrentIndex(3);
        grid.changeWeek(3);
        QCOMPARE(hhmm(grid.beginTimes()[0]), QString("03:00"));
        grid.storeForm();

        SDK_WeekSchedule& w = week(bytes);
        QCOMPARE(w.sections[1][0].beginHour, 6);
        QCOMPARE(w.sections[1][0].beginMinute, 15);
        QCOMPARE(w.sections[2][5].endHour, 22);
        QCOMPARE(w.sections[2][5].endMinute, 45);
        QCOMPARE(w.flags[2][5] & kSectionDetect, kSectionDetect);
        QCOMPARE(w.sections[3][0].beginHour, 3); // Wednesday as it was
        QVERIFY(reservedWords(bytes) == reserved);
        // Nothing before or after the schedule changed.
        QCOMPARE(std::memcmp(bytes.data(), before.data(), 24), 0);
        QCOMPARE(std::memcmp(bytes.data() + 1368, before.data() + 1368, 4), 0);
        // Days never shown are as they came.
        QCOMPARE(std::memcmp(w.sections[4],
                             reinterpret_cast<const SDK_WeekSchedule*>(before.data() + 24)->sections[4],
                             sizeof w.sections[4]),
                 0);
    }

    void allDaysThenADayCopiesTheFormIntoEveryDay()
    {
        // The snapshot settings: the schedule at 12.
        std::vector<char> bytes(sizeof(SDK_SnapshotConfig), 0);
        auto* w = reinterpret_cast<SDK_WeekSchedule*>(bytes.data() + 12);
        for (int d = 0; d < kScheduleDays; ++d) {
            w->sections[d][0].endHour = 24;
            w->flags[d][0] = kSectionGeneral;
        }
        CWeekSchedule grid(bytes.data(), 12, "CSnapConfig");
        grid.showRecord(4);
        QCOMPARE(grid.weekIndex(), 7);
        grid.beginTimes()[1]->setTime(QTime(9, 0));
        grid.endTimes()[1]->setTime(QTime(17, 0));
        grid.flagBox(1, CWeekSchedule::Alarm)->setChecked(true);
        grid.weekBox()->setCurrentIndex(5);
        grid.changeWeek(5);
        for (int d = 0; d < 7; ++d) {
            QCOMPARE(w->sections[d][1].beginHour, 9);
            QCOMPARE(w->sections[d][1].endHour, 17);
            QCOMPARE(w->flags[d][1], kSectionAlarm);
            // Left at 23:59 as loaded: the end of the day, except on the day now shown, which holds
            // what the form shows until it is stored.
            QCOMPARE(w->sections[d][0].endHour, d == 5 ? 23 : 24);
        }
        grid.storeForm();
        QCOMPARE(w->sections[5][0].endHour, 24);
        QCOMPARE(hhmm(grid.beginTimes()[1]), QString("09:00"));
    }

    // An end of 24:00 shows as 23:59; unedited it goes back as 24:00 from every save, a typed 23:59
    // stays, and "All days" stores every 23:59 as 24:00.
    void theEndOfTheDay()
    {
        std::vector<char> bytes = allDayRecord();
        SDK_WeekSchedule& w = week(bytes);
        w.sections[2][1] = SDK_TimeSection{0, 18, 0, 0, 23, 59, 0}; // 23:59 from the device itself
        CWeekSchedule grid(bytes.data(), 24, "CRecordConfig");
        grid.showRecord(2);
        QCOMPARE(grid.weekIndex(), 2);
        QCOMPARE(hhmm(grid.endTimes()[0]), QString("23:59"));
        QCOMPARE(w.sections[2][0].endHour, 23); // the record as the form shows it
        QCOMPARE(w.sections[2][0].endMinute, 59);

        grid.storeForm(); // an unedited single-day save
        QCOMPARE(w.sections[2][0].endHour, 24);
        QCOMPARE(w.sections[2][0].endMinute, 0);
        QCOMPARE(w.sections[2][1].endHour, 23);

        // Typed: 18:00, then 23:59.
        grid.fillRows(2);
        grid.endTimes()[0]->setTime(QTime(18, 0));
        grid.endTimes()[0]->setTime(QTime(23, 59));
        grid.storeForm();
        QCOMPARE(w.sections[2][0].endHour, 23);
        QCOMPARE(w.sections[2][0].endMinute, 59);

        // A day switch keeps an unedited end of the day too.
        grid.weekBox()->setCurrentIndex(3);
        grid.changeWeek(3);
        grid.weekBox()->setCurrentIndex(4);
        grid.changeWeek(4);
        QCOMPARE(w.sections[3][0].endHour, 24);

        grid.weekBox()->setCurrentIndex(7);
        grid.changeWeek(7);
        grid.endTimes()[2]->setTime(QTime(23, 59));
        grid.flagBox(2, CWeekSchedule::General)->setChecked(true);
        grid.storeForm();
        for (int d = 0; d < 7; ++d) {
            QCOMPARE(w.sections[d][0].endHour, 24);
            QCOMPARE(w.sections[d][2].endHour, 24);
            QCOMPARE(w.sections[d][2].endMinute, 0);
        }
    }

    void aFlaggedSectionMustBeginBeforeItEnds()
    {
        std::vector<char> bytes = allDayRecord();
        CWeekSchedule grid(bytes.data(), 24, "CRecordConfig");
        grid.fillRows(0);
        QVERIFY(grid.sectionsValid());
        for (int s : {1, 5}) { // a shown row and a hidden one
            grid.beginTimes()[s]->setTime(QTime(8, 0));
            grid.endTimes()[s]->setTime(QTime(8, 0));
            QVERIFY(grid.sectionsValid()); // no box checked: any times
            grid.flagBox(s, CWeekSchedule::Alarm)->setChecked(true);
            QVERIFY(!grid.sectionsValid());
            grid.endTimes()[s]->setTime(QTime(8, 1));
            QVERIFY(grid.sectionsValid());
            grid.beginTimes()[s]->setTime(QTime(9, 0));
            QVERIFY(!grid.sectionsValid());
            grid.flagBox(s, CWeekSchedule::Alarm)->setChecked(false);
        }
    }

    void theAlarmColumnHidesAndStillStores()
    {
        std::vector<char> bytes = allDayRecord();
        week(bytes).flags[0][0] = kSectionGeneral | kSectionAlarm;
        CWeekSchedule grid(bytes.data(), 24, "CRecordConfig");
        grid.hideAlarmColumn();
        grid.fillRows(0);
        QVERIFY(grid.header(CWeekSchedule::Alarm)->isHidden());
        QVERIFY(!grid.header(CWeekSchedule::Detect)->isHidden());
        for (int s = 0; s < 4; ++s)
            QVERIFY(grid.flagBox(s, CWeekSchedule::Alarm)->isHidden());
        QVERIFY(grid.flagBox(0, CWeekSchedule::Alarm)->isChecked());
        grid.flagBox(1, CWeekSchedule::Alarm)->setChecked(true);
        grid.storeDay(0);
        QCOMPARE(week(bytes).flags[0][0], kSectionGeneral | kSectionAlarm);
        QCOMPARE(week(bytes).flags[0][1], kSectionAlarm);
    }
};

PAGE_TEST(TestWeekSchedule);
#include "test_week_schedule.moc"
