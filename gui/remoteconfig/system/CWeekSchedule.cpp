/*
 * Edits a weekly schedule of time sections and their flags in place, inside a record buffer passed
 * in by the creator. One set of rows serves all seven days: fillRows loads a day into them and
 * storeDay writes them back, so a change of week entry stores the day being left before loading
 * the next. showRecord starts the editing, changeWeek moves between entries and storeForm writes
 * the rows still on screen. m_weekIndex names the entry the rows belong to, and m_endOfDay marks
 * the ends that were 24:00 in the record, which a time edit cannot show.
 */
#include "gui/remoteconfig/system/CWeekSchedule.h"
#include "gui/remoteconfig/FormKit.h"

#include "platform/configrecords/RecordSchedule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <cstring>

using namespace configrecords;

namespace {

// The position is the day index used in the record, 0 for Sunday, so the order must match today();
// the last entry sits at kAllDays.
const char* const kWeekEntries[] = {
    QT_TRANSLATE_NOOP("CRecordConfig", "Sunday"),   QT_TRANSLATE_NOOP("CRecordConfig", "Monday"),
    QT_TRANSLATE_NOOP("CRecordConfig", "Tuesday"),  QT_TRANSLATE_NOOP("CRecordConfig", "Wednesday"),
    QT_TRANSLATE_NOOP("CRecordConfig", "Thursday"), QT_TRANSLATE_NOOP("CRecordConfig", "Friday"),
    QT_TRANSLATE_NOOP("CRecordConfig", "Saturday"), QT_TRANSLATE_NOOP("CRecordConfig", "All days"),
};

const char* const kSectionTexts[] = {
    QT_TRANSLATE_NOOP("CRecordConfig", "TimeSection1"), QT_TRANSLATE_NOOP("CRecordConfig", "TimeSection2"),
    QT_TRANSLATE_NOOP("CRecordConfig", "TimeSection3"), QT_TRANSLATE_NOOP("CRecordConfig", "TimeSection4"),
    QT_TRANSLATE_NOOP("CRecordConfig", "TimeSection5"), QT_TRANSLATE_NOOP("CRecordConfig", "TimeSection6"),
};

struct Header
{
    const char* objectName;
    const char* text;
    int32_t bit;
    const char* boxName;
};

// The columns in form order, with the flag bit each stands for.
const Header kHeaders[3] = {
    {"labelGeneral", QT_TRANSLATE_NOOP("CRecordConfig", "General"), kSectionGeneral, "checkBoxGeneral"},
    {"labelDetect", QT_TRANSLATE_NOOP("CRecordConfig", "Detect"), kSectionDetect, "checkBoxDetect"},
    {"labelAlarm", QT_TRANSLATE_NOOP("CRecordConfig", "Alarm"), kSectionAlarm, "checkBoxAlarm"},
};

const QTime kLastMinute(23, 59);

// A record's hour and minute as the time edit shows them; what no clock shows reads as 00:00.
QTime shownTime(int32_t hour, int32_t minute)
{
    const QTime time(hour, minute);
    return time.isValid() ? time : QTime(0, 0);
}

} // namespace

// Keeps the record pointer without reading it, so the buffer must stay valid while the other
// methods are used. Texts are looked up once, here, under the given context.
CWeekSchedule::CWeekSchedule(char* record, int offset, const char* context, QWidget* parent)
    : QWidget(parent), m_record(record), m_offset(offset)
{
    auto text = [context](const char* source) { return QCoreApplication::translate(context, source); };
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    m_weekLabel = formkit::label(this, "labelWeek", text("Week"));
    m_weekBox = new QComboBox(this);
    m_weekBox->setObjectName(QStringLiteral("comboBoxWeek"));
    m_weekBox->clear();
    for (int i = 0; i <= kAllDays; ++i)
        m_weekBox->addItem(text(kWeekEntries[i]), i);
    grid->addWidget(m_weekLabel, 0, 0);
    grid->addWidget(m_weekBox, 0, 1, 1, 2);
    for (int c = 0; c < 3; ++c) {
        m_headers[c] = new QLabel(text(kHeaders[c].text), this);
        m_headers[c]->setObjectName(QString::fromLatin1(kHeaders[c].objectName));
        m_headers[c]->setAlignment(Qt::AlignCenter);
        grid->addWidget(m_headers[c], 0, 3 + c, Qt::AlignCenter);
    }

    for (int s = 0; s < kSections; ++s) {
        const QString number = QString::number(s + 1);
        auto* label = new QLabel(text(kSectionTexts[s]), this);
        label->setObjectName(QStringLiteral("labelTimeSection") + number);
        auto* begin = new QTimeEdit(this);
        begin->setObjectName(QStringLiteral("timeEditBeginTime") + number);
        auto* end = new QTimeEdit(this);
        end->setObjectName(QStringLiteral("timeEditEndTime") + number);
        for (QTimeEdit* edit : {begin, end})
            edit->setDisplayFormat(QStringLiteral("HH:mm"));
        grid->addWidget(label, s + 1, 0);
        grid->addWidget(begin, s + 1, 1);
        grid->addWidget(end, s + 1, 2);
        m_sectionLabels << label;
        m_beginTimes << begin;
        m_endTimes << end;
        for (int c = 0; c < 3; ++c) {
            auto* box = new QCheckBox(this);
            box->setObjectName(QString::fromLatin1(kHeaders[c].boxName) + number);
            box->setMaximumWidth(20);
            grid->addWidget(box, s + 1, 3 + c, Qt::AlignCenter);
            // Flat list, three boxes per row: the box of section s and column c is at 3 * s + c,
            // so the second row's Detect box is 1 * 3 + 1 = 4.
            m_sectionFlags << box;
        }
        connect(end, &QTimeEdit::timeChanged, this, [this, s] { onEndEdited(s); });
        // Rows 5 and 6 are never shown.
        if (s >= kShownSections) {
            // Hidden rows are still filled and stored, so their sections survive an edit of the
            // shown ones.
            label->hide();
            begin->hide();
            end->hide();
            for (int c = 0; c < 3; ++c)
                m_sectionFlags[3 * s + c]->hide();
        }
    }
    grid->setColumnStretch(6, 1);
}

int CWeekSchedule::today()
{
    // Sunday's 7 becomes 0 and Monday stays 1, matching the week box.
    return QDate::currentDate().dayOfWeek() % 7; // Qt counts Monday 1 ... Sunday 7
}

SDK_WeekSchedule* CWeekSchedule::schedule() const
{
    return reinterpret_cast<SDK_WeekSchedule*>(m_record + m_offset);
}

// An end time changed by the user no longer stands for 24:00. Changes made by fillRows are
// ignored, or loading a row would clear the mark it has just set.
void CWeekSchedule::onEndEdited(int section)
{
    if (!m_filling)
        m_endOfDay[section] = false;
}

void CWeekSchedule::fillRows(int day)
{
    if (day < 0 || day >= kDays)
        return;
    m_filling = true;
    SDK_WeekSchedule* week = schedule();
    for (int s = 0; s < kSections; ++s) {
        SDK_TimeSection& section = week->sections[day][s];
        m_beginTimes[s]->setTime(shownTime(section.beginHour, section.beginMinute));
        // QTime has no 24:00 and shownTime would turn it into 00:00, so the record itself is set
        // to 23:59 and the mark lets storeDay put 24:00 back.
        m_endOfDay[s] = section.endHour == 24;
        if (m_endOfDay[s]) {
            section.endHour = 23;
            section.endMinute = 59;
        }
        m_endTimes[s]->setTime(shownTime(section.endHour, section.endMinute));
        const int32_t flags = week->flags[day][s];
        for (int c = 0; c < 3; ++c)
            m_sectionFlags[3 * s + c]->setChecked(flags & kHeaders[c].bit);
    }
    m_filling = false;
}

// Writes the rows into one day; an index outside the seven days is ignored.
void CWeekSchedule::storeDay(int day, bool allDays)
{
    if (day < 0 || day >= kDays)
        return;
    SDK_WeekSchedule* week = schedule();
    for (int s = 0; s < kSections; ++s) {
        SDK_TimeSection& section = week->sections[day][s];
        const QTime begin = m_beginTimes[s]->time();
        const QTime end = m_endTimes[s]->time();
        section.beginHour = begin.hour();
        section.beginMinute = begin.minute();
        // A 24:00 end shown as 23:59 and left alone goes back as 24:00. A 23:59 the user typed
        // stays 23:59 for a single day, but becomes 24:00 when allDays is set.
        if (end == kLastMinute && (allDays || m_endOfDay[s])) {
            section.endHour = 24;
            section.endMinute = 0;
        } else {
            section.endHour = end.hour();
            section.endMinute = end.minute();
        }
        // Built up from zero, so bits without a column are dropped from the record.
        int32_t flags = 0;
        for (int c = 0; c < 3; ++c) {
            if (m_sectionFlags[3 * s + c]->isChecked())
                flags += kHeaders[c].bit;
        }
        week->flags[day][s] = flags;
    }
}

void CWeekSchedule::storeDay(int day)
{
    storeDay(day, false);
}

bool CWeekSchedule::allDaysEqual() const
{
    const SDK_WeekSchedule* week = schedule();
    for (int day = 1; day < kDays; ++day) {
        // Compares raw bytes, so an end of 24:00 and one of 23:59 count as different.
        if (std::memcmp(week->sections[0], week->sections[day], sizeof week->sections[0]) != 0 ||
            std::memcmp(week->flags[0], week->flags[day], sizeof week->flags[0]) != 0)
            return false;
    }
    return true;
}

void CWeekSchedule::showRecord(int today)
{
    const QSignalBlocker quiet(m_weekBox);
    m_weekIndex = today;
    m_weekBox->setCurrentIndex(today);
    // Must run before fillRows, which rewrites 24:00 ends in today's sections only and would make
    // equal days look different.
    if (allDaysEqual()) {
        m_weekBox->setCurrentIndex(kAllDays);
        m_weekIndex = kAllDays;
    }
    fillRows(today);
}

void CWeekSchedule::changeWeek(int index)
{
    if (index < 0 || index > kAllDays)
        return;
    // Choosing the same entry again stores nothing and reloads the rows from the record.
    if (index != m_weekIndex) {
        // Leaving "All days" copies the rows on screen over all seven days.
        if (m_weekIndex == kAllDays) {
            for (int day = 0; day < kDays; ++day)
                storeDay(day);
        } else {
            storeDay(m_weekIndex);
        }
    }
    // "All days" shows Sunday's rows. Going from Tuesday to "All days" and then to Friday
    // therefore stores Tuesday first, then gives every day Sunday's sections.
    fillRows(index == kAllDays ? 0 : index);
    m_weekIndex = index;
}

// Takes the entry from the box itself and writes the rows to that day, or to all seven.
void CWeekSchedule::storeForm()
{
    m_weekIndex = m_weekBox->currentIndex();
    if (m_weekIndex == kAllDays) {
        for (int day = 0; day < kDays; ++day)
            storeDay(day, true);
    } else {
        storeDay(m_weekIndex);
    }
}

void CWeekSchedule::setSectionsEnabled(bool enabled)
{
    for (int s = 0; s < kSections; ++s) {
        m_sectionLabels[s]->setEnabled(enabled);
        m_beginTimes[s]->setEnabled(enabled);
        m_endTimes[s]->setEnabled(enabled);
        for (int c = 0; c < 3; ++c)
            m_sectionFlags[3 * s + c]->setEnabled(enabled);
    }
}

void CWeekSchedule::setHeadersEnabled(bool enabled)
{
    m_weekLabel->setEnabled(enabled);
    m_weekBox->setEnabled(enabled);
    for (QLabel* header : m_headers)
        header->setEnabled(enabled);
}

bool CWeekSchedule::sectionsValid() const
{
    for (int s = 0; s < kSections; ++s) {
        const bool flagged = m_sectionFlags[3 * s]->isChecked() || m_sectionFlags[3 * s + 1]->isChecked() ||
                             m_sectionFlags[3 * s + 2]->isChecked();
        // A section in use must begin before it ends: 08:00 to 08:00 fails, and so does 22:00 to
        // 06:00 across midnight. Rows with no box checked pass with any times.
        if (flagged && m_beginTimes[s]->time() >= m_endTimes[s]->time())
            return false;
    }
    return true;
}

// The hidden boxes keep their state, so an Alarm bit in the record is still loaded and stored. The
// remaining rows were hidden by the constructor.
void CWeekSchedule::hideAlarmColumn()
{
    m_headers[Alarm]->hide();
    for (int s = 0; s < kShownSections; ++s)
        m_sectionFlags[3 * s + Alarm]->hide();
}
