/*
 * Edits the start and end of daylight saving time, either as a weekday rule (month, week, weekday)
 * or as a plain date, each with a time of day. setDSTPoints copies the two points and fills the
 * widgets, onSelectWeek swaps the visible editors, onSaveConfig reads the widgets back into the
 * copies, and getDSTPoints hands those copies out. A point's week field tells the modes apart: 0
 * means a date, anything else a rule, and then day holds a weekday instead of a day of the month.
 */
#include "gui/remoteconfig/channel/CDSTSettingDlg.h"
#include "gui/remoteconfig/FormKit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The macro only marks the texts for translation; itemTexts looks the translations up. The order
// matters, because the row plus 1 is the month number stored in a point.
const char* const kMonths[] = {
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "January"),   QT_TRANSLATE_NOOP("CDSTSettingDlg", "February"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "March"),     QT_TRANSLATE_NOOP("CDSTSettingDlg", "April"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "May"),       QT_TRANSLATE_NOOP("CDSTSettingDlg", "June"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "July"),      QT_TRANSLATE_NOOP("CDSTSettingDlg", "August"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "September"), QT_TRANSLATE_NOOP("CDSTSettingDlg", "October"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "November"),  QT_TRANSLATE_NOOP("CDSTSettingDlg", "December")};
// Rows 0 to 4 stand for the stored weeks 1 to 5, so 5 means the last week of the month.
const char* const kWeeks[] = {
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "First"), QT_TRANSLATE_NOOP("CDSTSettingDlg", "Second"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "Third"), QT_TRANSLATE_NOOP("CDSTSettingDlg", "Fourth"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "Last")};
// Sunday comes first because the row itself is the stored weekday, 0 to 6.
const char* const kWeekdays[] = {
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "Sunday"),   QT_TRANSLATE_NOOP("CDSTSettingDlg", "Monday"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "Tuesday"),  QT_TRANSLATE_NOOP("CDSTSettingDlg", "Wednesday"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "Thursday"), QT_TRANSLATE_NOOP("CDSTSettingDlg", "Friday"),
    QT_TRANSLATE_NOOP("CDSTSettingDlg", "Saturday")};

// The combos' texts, translated when the first dialog is built and reused by every later one.
struct ItemTexts
{
    QStringList months;
    QStringList weeks;
    QStringList weekdays;
};
// The static is filled on the first call, so a translator has to be installed before the first
// dialog is built; one installed later does not change these texts.
const ItemTexts& itemTexts()
{
    static const ItemTexts texts = [] {
        ItemTexts t;
        for (const char* m : kMonths)
            t.months << CDSTSettingDlg::tr(m);
        for (const char* w : kWeeks)
            t.weeks << CDSTSettingDlg::tr(w);
        for (const char* d : kWeekdays)
            t.weekdays << CDSTSettingDlg::tr(d);
        return t;
    }();
    return texts;
}

// The point's date, or fallbackMonth/1 of this year when it is none (a day of 0 counts as 1).
QDate dateOf(const configrecords::DSTPoint& p, int fallbackMonth)
{
    // A rule for Sunday has day 0, which would not make a valid date, so it is read as the 1st.
    // Year 2024, month 3, day 0 gives 1 March 2024; month 0 gives the fallback.
    const QDate date(p.year, p.month, p.day == 0 ? 1 : p.day);
    return date.isValid() ? date : QDate(QDate::currentDate().year(), fallbackMonth, 1);
}

// A weekday of 7 or more shows "Saturday".
int weekdayRow(int day)
{
    // A point saved as a date may have day 15, which gives row 6 when the operator switches to the
    // rule. Negative values pass through, so showWeekdays filters them out beforehand.
    return day >= 7 ? 6 : day;
}

// Reads one row of widgets into a point. "Second Sunday in March" becomes month 3, week 2, day 0;
// the date 31 March becomes month 3, week 0, day 31, and that 0 marks date mode. The year comes
// from the date editor in both modes, even while it is hidden.
void readRow(configrecords::DSTPoint& p, bool week, const QComboBox* month, const QComboBox* index,
             const QComboBox* weekday, const QDateEdit* date, const QTimeEdit* time)
{
    const QDate d = date->date();
    if (week) {
        p.month = month->currentIndex() + 1;
        p.week = index->currentIndex() + 1;
        p.day = weekday->currentIndex();
    } else {
        p.month = d.month();
        p.week = 0;
        p.day = d.day();
    }
    p.year = d.year();
    p.hour = time->time().hour();
    p.minute = time->time().minute();
}

} // namespace

// Creates the widgets without texts; retranslateUi runs last because it uses the label and button
// pointers set here.
void CDSTSettingDlg::Form::setupUi(QDialog* dialog)
{
    dialog->setObjectName("CDSTSettingDlg");
    dialog->resize(521, 234);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(10, 50, 10, 20);

    auto* modes = new QHBoxLayout;
    radioButtonWeek = new QRadioButton(dialog);
    radioButtonWeek->setObjectName("radioButtonWeek");
    radioButtonDate = new QRadioButton(dialog);
    radioButtonDate->setObjectName("radioButtonDate");
    for (QRadioButton* b : {radioButtonWeek, radioButtonDate}) {
        b->setMinimumWidth(80);
        modes->addWidget(b);
    }
    modes->addStretch();
    layout->addLayout(modes);

    // The Begin and End rows: a label, month, week of the month, weekday, date and time.
    const struct
    {
        const char* labelName;
        // These members are references to the Form's own pointers, so assigning row.label or
        // row.month in the loop sets label, comboBoxMonthBegin and the rest directly.
        QLabel*& label;
        QString suffix;
        QComboBox*& month;
        QComboBox*& index;
        QComboBox*& weekday;
        QDateEdit*& date;
        QTimeEdit*& time;
    } rows[] = {{"label", label, "Begin", comboBoxMonthBegin, comboBoxIndexBegin, comboBoxWeekBegin,
                 dateEditBegin, timeEditBegin},
                {"label_2", label_2, "End", comboBoxMonthEnd, comboBoxIndexEnd, comboBoxWeekEnd, dateEditEnd,
                 timeEditEnd}};
    for (const auto& row : rows) {
        row.label = formkit::label(dialog, row.labelName, QString());
        row.label->setFixedWidth(70);
        // The suffix completes the object name, for example comboBoxMonthBegin and
        // comboBoxMonthEnd.
        row.month = formkit::choiceBox(dialog, qPrintable("comboBoxMonth" + row.suffix), {});
        row.index = formkit::choiceBox(dialog, qPrintable("comboBoxIndex" + row.suffix), {});
        row.weekday = formkit::choiceBox(dialog, qPrintable("comboBoxWeek" + row.suffix), {});
        row.date = new QDateEdit(dialog);
        row.date->setObjectName("dateEdit" + row.suffix);
        row.time = new QTimeEdit(dialog);
        row.time->setObjectName("timeEdit" + row.suffix);
        auto* line = new QHBoxLayout;
        // The list type is spelled out because it cannot be deduced from pointers to different
        // widget classes.
        for (QWidget* w : std::initializer_list<QWidget*>{row.label, row.month, row.index, row.weekday,
                                                          row.date, row.time})
            line->addWidget(w);
        layout->addLayout(line);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    toolButtonOK = new QToolButton(dialog);
    toolButtonOK->setObjectName("toolButtonOK");
    toolButtonCancel = new QToolButton(dialog);
    toolButtonCancel->setObjectName("toolButtonCancel");
    for (QToolButton* b : {toolButtonOK, toolButtonCancel}) {
        b->setFixedSize(80, 25);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    retranslateUi(dialog);
}

// Covers the title, radio buttons, labels and buttons; the combo texts come from itemTexts in the
// constructor and are not renewed here.
void CDSTSettingDlg::Form::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(CDSTSettingDlg::tr("DST Setting"));
    radioButtonWeek->setText(CDSTSettingDlg::tr("Week"));
    radioButtonDate->setText(CDSTSettingDlg::tr("Date"));
    label->setText(CDSTSettingDlg::tr("Begin"));
    label_2->setText(CDSTSettingDlg::tr("End"));
    toolButtonOK->setText(CDSTSettingDlg::tr("OK"));
    toolButtonCancel->setText(CDSTSettingDlg::tr("Cancel"));
}

CDSTSettingDlg::CDSTSettingDlg(QWidget* parent) : CFramelessDialog(parent, Family::Deep)
{
    m_ui.setupUi(this);
    setModal(true);
    const ItemTexts& texts = itemTexts();
    // The item data holds the stored value (month and week from 1, weekday from 0), but readRow
    // works from the row index, so the rows must stay in this order.
    for (QComboBox* month : {m_ui.comboBoxMonthBegin, m_ui.comboBoxMonthEnd})
        for (int i = 0; i < texts.months.size(); ++i)
            month->addItem(texts.months[i], i + 1);
    for (QComboBox* index : {m_ui.comboBoxIndexBegin, m_ui.comboBoxIndexEnd})
        for (int i = 0; i < texts.weeks.size(); ++i)
            index->addItem(texts.weeks[i], i + 1);
    for (QComboBox* weekday : {m_ui.comboBoxWeekBegin, m_ui.comboBoxWeekEnd})
        for (int i = 0; i < texts.weekdays.size(); ++i)
            weekday->addItem(texts.weekdays[i], i);
    for (QTimeEdit* time : {m_ui.timeEditBegin, m_ui.timeEditEnd})
        time->setDisplayFormat("hh:mm");
    // Neither mode is checked until points are handed in.
    auto* group = new QButtonGroup(this);
    group->addButton(m_ui.radioButtonWeek);
    group->addButton(m_ui.radioButtonDate);

    connect(m_ui.toolButtonOK, &QToolButton::clicked, this, &QDialog::accept);
    connect(m_ui.toolButtonCancel, &QToolButton::clicked, this, &QDialog::reject);
    // One connection is enough: the group is exclusive, so choosing Date unchecks Week, which
    // emits toggled(false).
    connect(m_ui.radioButtonWeek, &QRadioButton::toggled, this, &CDSTSettingDlg::onSelectWeek);
    centreOnScreen();
}

CDSTSettingDlg::~CDSTSettingDlg() = default;

void CDSTSettingDlg::showEvent(QShowEvent*) {}

// If either pointer is null, nothing changes. The copies are taken first because onSelectWeek
// fills the editors from m_start and m_end. The start point alone decides the mode; the end point
// is shown in the same one.
void CDSTSettingDlg::setDSTPoints(const configrecords::DSTPoint* start, const configrecords::DSTPoint* end)
{
    if (!start || !end)
        return;
    m_start = *start;
    m_end = *end;
    const bool week = m_start.week != 0;
    // Checking a button that already is checked toggles nothing: the visibility is set here too.
    (week ? m_ui.radioButtonWeek : m_ui.radioButtonDate)->setChecked(true);
    onSelectWeek(week);
    // Months 1 to 12 map to rows 0 to 11, and any other value selects no item: 3 gives row 2, 0
    // gives -1.
    m_ui.comboBoxMonthBegin->setCurrentIndex(m_start.month >= 1 && m_start.month <= 12 ? m_start.month - 1
                                                                                       : -1);
    m_ui.comboBoxMonthEnd->setCurrentIndex(m_end.month >= 1 && m_end.month <= 12 ? m_end.month - 1 : -1);
    // In date mode the week and weekday combos are left as they are, since they are hidden.
    if (week) {
        m_ui.comboBoxIndexBegin->setCurrentIndex(m_start.week >= 1 && m_start.week <= 5 ? m_start.week - 1
                                                                                        : -1);
        m_ui.comboBoxIndexEnd->setCurrentIndex(m_end.week >= 1 && m_end.week <= 5 ? m_end.week - 1 : -1);
        showWeekdays();
    }
    showDates();
    // QTimeEdit ignores an invalid time, so a point with hour 24 leaves the editor at its previous
    // value.
    m_ui.timeEditBegin->setTime(QTime(m_start.hour, m_start.minute, 0));
    m_ui.timeEditEnd->setTime(QTime(m_end.hour, m_end.minute, 0));
}

// Returns the points as of the last setDSTPoints or onSaveConfig, not what the editors show at the
// moment. Both pointers are needed, otherwise neither is written.
void CDSTSettingDlg::getDSTPoints(configrecords::DSTPoint* start, configrecords::DSTPoint* end) const
{
    if (!start || !end)
        return;
    *start = m_start;
    *end = m_end;
}

// A point without a valid date shows 1 May for the start and 1 October for the end, in the current
// year.
void CDSTSettingDlg::showDates()
{
    m_ui.dateEditBegin->setDate(dateOf(m_start, 5));
    m_ui.dateEditEnd->setDate(dateOf(m_end, 10));
}

void CDSTSettingDlg::showWeekdays()
{
    // A negative weekday is in no list: no item.
    m_ui.comboBoxWeekBegin->setCurrentIndex(m_start.day >= 0 ? weekdayRow(m_start.day) : -1);
    m_ui.comboBoxWeekEnd->setCurrentIndex(m_end.day >= 0 ? weekdayRow(m_end.day) : -1);
}

// Besides swapping the editors, this refills the dates, and in week mode the weekdays, from the
// stored points. Changes to those that were not yet saved are lost on a switch, while months, week
// numbers and times stay as entered.
void CDSTSettingDlg::onSelectWeek(bool week)
{
    for (QWidget* date : {static_cast<QWidget*>(m_ui.dateEditBegin), static_cast<QWidget*>(m_ui.dateEditEnd)})
        date->setVisible(!week);
    for (QComboBox* combo : {m_ui.comboBoxMonthBegin, m_ui.comboBoxIndexBegin, m_ui.comboBoxWeekBegin,
                             m_ui.comboBoxMonthEnd, m_ui.comboBoxIndexEnd, m_ui.comboBoxWeekEnd})
        combo->setVisible(week);
    if (week)
        showWeekdays();
    showDates();
}

void CDSTSettingDlg::onSaveConfig()
{
    // Both points are saved in the same mode; with neither button checked they are read as dates.
    const bool week = m_ui.radioButtonWeek->isChecked();
    readRow(m_start, week, m_ui.comboBoxMonthBegin, m_ui.comboBoxIndexBegin, m_ui.comboBoxWeekBegin,
            m_ui.dateEditBegin, m_ui.timeEditBegin);
    readRow(m_end, week, m_ui.comboBoxMonthEnd, m_ui.comboBoxIndexEnd, m_ui.comboBoxWeekEnd, m_ui.dateEditEnd,
            m_ui.timeEditEnd);
    // Accepts only after both copies are updated, so a caller that sees the dialog accepted from
    // here gets the new values from getDSTPoints.
    accept();
}
