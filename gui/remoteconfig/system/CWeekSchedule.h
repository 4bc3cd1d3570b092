#pragma once
// CWeekSchedule: the weekly schedule grid of the record and snapshot schedule pages, and the one
// place that reads and writes the week schedule in their records. The schedule is 7 days from
// Sunday of 6 time sections of 28 bytes, then the 7 x 6 section flag words
// (configrecords::SDK_WeekSchedule); it starts at a page's own offset in its record (24 in the
// record settings, 12 in the snapshot settings).
//
// The grid shows one week entry at a time: a day (0 Sunday ... 6 Saturday) or "All days" (7).
// The values of the entry on show live in the form, those of the other days in the record; they
// are brought up to date when the entry changes (changeWeek) and when the page saves (storeForm).
// Rows 5 and 6 are hidden for good, but are filled, stored and checked like the others.
//
// The time edits cannot show 24:00, so an end of 24:00 (the end of the day) shows as 23:59 and
// is rewritten so in the record when its day is shown. A 23:59 that was loaded as 24:00 and not
// edited since is stored as 24:00 again, so a save that changes nothing keeps the last minute of
// the day; a 23:59 the operator typed stays 23:59. "All days" stores every 23:59 as 24:00.
#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QTimeEdit;

namespace configrecords {
struct SDK_WeekSchedule;
}

class CWeekSchedule : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kAllDays = 7;
    static constexpr int kDays = 7;
    static constexpr int kSections = 6;
    static constexpr int kShownSections = 4;
    enum Column
    {
        General,
        Detect,
        Alarm
    };

    // record: the page's record buffer, which outlives the grid; offset: where the schedule starts;
    // context: the page class whose translations the texts take.
    CWeekSchedule(char* record, int offset, const char* context, QWidget* parent = nullptr);

    // Today's day number from the computer's date, Sunday 0 to Saturday 6.
    static int today();

    QLabel* weekLabel() const { return m_weekLabel; }
    QComboBox* weekBox() const { return m_weekBox; }
    QLabel* header(Column column) const { return m_headers[column]; }
    const QList<QLabel*>& sectionLabels() const { return m_sectionLabels; }
    const QList<QTimeEdit*>& beginTimes() const { return m_beginTimes; }
    const QList<QTimeEdit*>& endTimes() const { return m_endTimes; }
    // General, Detect and Alarm of section 1, then of section 2, ...: section s owns 3s to 3s+2.
    const QList<QCheckBox*>& sectionFlags() const { return m_sectionFlags; }
    QCheckBox* flagBox(int section, Column column) const
    {
        return m_sectionFlags.value(3 * section + column);
    }
    // The week entry whose values the form holds.
    int weekIndex() const { return m_weekIndex; }

    // A record has arrived: the entry of today, or "All days" when the seven days are identical
    // (section records and flag words byte for byte), and the rows filled from today. The combo's
    // own signals stay quiet.
    void showRecord(int today);
    // Moves the form to another entry: stores the entry on show (every day when it is "All days"),
    // then fills the rows from the new entry's day (Sunday for "All days").
    void changeWeek(int index);
    // Before a save: the entry of the combo goes into the record, "All days" into every day with
    // 23:59 stored as 24:00.
    void storeForm();

    void fillRows(int day);
    void storeDay(int day);
    bool allDaysEqual() const;

    // Label, time edits and flag boxes of every section.
    void setSectionsEnabled(bool enabled);
    // The week label, the week combo and the three column headers.
    void setHeadersEnabled(bool enabled);
    // False when a section of the form has a checked flag and does not begin before it ends.
    bool sectionsValid() const;
    // The Alarm header and the Alarm boxes of the shown rows disappear for good; the boxes still
    // hold and store their bits.
    void hideAlarmColumn();

private:
    configrecords::SDK_WeekSchedule* schedule() const;
    void storeDay(int day, bool allDays);
    void onEndEdited(int section);

    char* m_record = nullptr;
    int m_offset = 0;
    int m_weekIndex = 0;
    bool m_filling = false;
    bool m_endOfDay[kSections] = {};
    QLabel* m_weekLabel = nullptr;
    QComboBox* m_weekBox = nullptr;
    QLabel* m_headers[3] = {};
    QList<QLabel*> m_sectionLabels;
    QList<QTimeEdit*> m_beginTimes;
    QList<QTimeEdit*> m_endTimes;
    QList<QCheckBox*> m_sectionFlags;
};
