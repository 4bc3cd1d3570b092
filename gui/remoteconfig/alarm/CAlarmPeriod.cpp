/*
 * Edits a weekly block of alarm times through a single set of rows that stands for the day, or all
 * days, picked in the selector. showDay fills the rows from alarmPeriod; each later edit of a time
 * is corrected by normaliseTimes, stored by storeForm and painted, so the block is current without
 * waiting for OK. m_shownIndex says which days an edit goes to, and m_filling silences the change
 * slots while code sets the widgets. Changing the day and pressing OK both pass through
 * sectionsInOrder first. setAlarmPeriod has to run before editing, as it connects the edit slots.
 */
#include "gui/remoteconfig/alarm/CAlarmPeriod.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cstring>

namespace {

// The QtInfoMsg threshold keeps the qCDebug lines below silent until a logging rule enables this
// category.
Q_LOGGING_CATEGORY(lcPeriod, "pelko.gui.alarmperiod", QtInfoMsg)

constexpr int kSections = kAlarmPeriodSections;
constexpr int kShownSections = 4; // the operator edits sections 1-4
constexpr int kMinutesPerDay = 24 * 60;

// The array order must match TimeField, as must the one in setSectionField; the index is not
// checked.
int sectionField(const ALARM_TIME_SECTION& s, int field)
{
    const int32_t values[] = {s.StartHour, s.StartMinter, s.EndHour, s.EndMinter};
    return values[field];
}

void setSectionField(ALARM_TIME_SECTION& s, int field, int value)
{
    int32_t* targets[] = {&s.StartHour, &s.StartMinter, &s.EndHour, &s.EndMinter};
    *targets[field] = value;
}

} // namespace

CAlarmPeriod::CAlarmPeriod(QWidget* parent) : CFramelessDialog(parent, Family::Pale)
{
    setObjectName("PeriodSettingDlg");
    setWindowTitle(tr("CAlarmPeriod"));
    setFixedSize(785, 615);
    buildForm();
    centreOnScreen();

    // Both patterns also let through an empty text, a minus sign and any two digits, even 99. The
    // real limits are applied in normaliseTimes.
    const QString hour = QStringLiteral("^-?(24|[0-9]?\\d?)$");
    const QString minute = QStringLiteral("^-?(60|[0-9]?\\d?)$");
    for (int i = 0; i < m_times.size(); ++i) {
        const bool isHour = i % 4 == StartHour || i % 4 == EndHour;
        m_times[i]->setMaxLength(2);
        m_times[i]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(isHour ? hour : minute), this));
    }
    for (int s = kShownSections; s < kSections; ++s) {
        for (QWidget* w : m_sectionRows[s])
            w->hide();
    }

    m_week->clear();
    m_week->setStyleSheet("QComboBox::drop-list{height:30}");
    const QStringList days = {tr("Sunday"),   tr("Monday"), tr("Tuesday"),  tr("Wednesday"),
                              tr("Thursday"), tr("Friday"), tr("Saturday"), tr("All days")};
    // An entry's position is used directly as index into alarmPeriod.Day, with Sunday as 0, and
    // the last entry must land on kAllDays.
    for (int i = 0; i < days.size(); ++i)
        m_week->addItem(days[i], i);
    // Offered by other builds of the dialog; kept for the translators.
    (void)tr("Work days");
    (void)tr("Free days");
    // Connected only after the list is filled: adding the first entry already changes the current
    // index and would call the slot.
    connect(m_week, &QComboBox::currentIndexChanged, this, &CAlarmPeriod::onWeekChanged);
    layOutTimeLine();
}

void CAlarmPeriod::buildForm()
{
    auto* weekLabel = new QLabel(tr("Week"), this);
    weekLabel->setObjectName("labelWeek");
    weekLabel->setGeometry(80, 55, 60, 28);
    m_week = new QComboBox(this);
    m_week->setObjectName("comboBoxWeek");
    m_week->setGeometry(150, 55, 130, 28);

    for (int s = 0; s < kSections; ++s) {
        // Two sections per line: section index 3 lands at x 440, y 145.
        const int x = s % 2 == 0 ? 80 : 440;
        const int y = 100 + (s / 2) * 45;
        const QString n = QString::number(s + 1);
        auto* check = new QCheckBox(this);
        check->setObjectName("checkBoxTime" + n);
        check->setGeometry(x, y, 22, 26);
        m_checks << check;
        QList<QWidget*> row{check};
        const char* names[] = {"lineEditBeginHour", "lineEditBeginMinter", "lineEditEndHour",
                               "lineEditEndMinter"};
        const char* separators[] = {":", "--", ":"};
        // Running x position of the row. For the first section the fields start at 106, 162, 228
        // and 284, with the wider separator between begin and end.
        int at = x + 26;
        for (int f = 0; f < 4; ++f) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(names[f] + n);
            edit->setGeometry(at, y, 40, 26);
            edit->setAlignment(Qt::AlignCenter);
            m_times << edit;
            row << edit;
            at += 42;
            if (f < 3) {
                auto* separator = new QLabel(separators[f], this);
                row << separator;
                separator->setAlignment(Qt::AlignCenter);
                const int w = f == 1 ? 22 : 12;
                separator->setGeometry(at, y, w, 26);
                at += w + 2;
            }
        }
        m_sectionRows << row;
    }

    m_timeLineArea = new QWidget(this);
    m_timeLineArea->setObjectName("widgetTimeLine");
    m_timeLineArea->setGeometry(120, 250, 541, 201);
    // Only a place: the dialog draws the time line over it, which a skin's background must not hide.
    m_timeLineArea->setStyleSheet("#widgetTimeLine{background:transparent;}");
    const char* dayNames[] = {"labelSunday",   "labelMonday", "labelTuesday", "labelWednesday",
                              "labelThursday", "labelFriday", "labelSaturday"};
    const QStringList dayTexts = {tr("Sunday"),   tr("Monday"), tr("Tuesday"), tr("Wednesday"),
                                  tr("Thursday"), tr("Friday"), tr("Saturday")};
    for (int d = 0; d < kAlarmPeriodDays; ++d) {
        auto* label = new QLabel(dayTexts[d], this);
        label->setObjectName(dayNames[d]);
        // The step of 28 equals the row height that layOutTimeLine gets from the area's height
        // (201 / 7), so each label stands beside its row. Change the two together.
        label->setGeometry(10, 250 + d * 28, 104, 28);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    auto* ok = formkit::button(this, tr("OK"), "toolButtonOK");
    ok->setGeometry(250, 530, 100, 30);
    auto* cancel = formkit::button(this, tr("Cancel"), "toolButtonCancel");
    cancel->setGeometry(435, 530, 100, 30);
    connect(ok, &QToolButton::clicked, this, &CAlarmPeriod::onbtnOK);
    connect(cancel, &QToolButton::clicked, this, &CAlarmPeriod::onbtnCancel);
}

// Turns the placeholder's geometry into grid coordinates for paintEvent. With x 120 and width 541,
// a column is 541 / 12 = 45 pixels for two hours, and the lines run from 165 to 615.
void CAlarmPeriod::layOutTimeLine()
{
    const QRect g = m_timeLineArea->geometry();
    m_left = g.x();
    m_right = g.x() + g.width();
    m_top = g.y();
    m_bottom = g.y() + g.height();
    const int rowHeight = g.height() / kAlarmPeriodDays;
    const int columnWidth = g.width() / 12;
    for (int k = 0; k < kAlarmPeriodDays; ++k)
        m_rows[k] = m_top + k * rowHeight;
    // The last line takes the true bottom instead of a multiple of the row height, so the last row
    // absorbs the rounding: 418 to 451, against 28 pixels for the others.
    m_rows[7] = m_bottom;
    for (int k = 1; k <= 11; ++k)
        m_columns[k - 1] = m_left + k * columnWidth;
}

void CAlarmPeriod::setAlarmPeriod(const ALARM_PERIOD_INFO* period, bool flag)
{
    if (period)
        std::memcpy(&alarmPeriod, period, sizeof alarmPeriod);
    else
        std::memset(&alarmPeriod, 0, sizeof alarmPeriod);
    std::memcpy(&m_backup, &alarmPeriod, sizeof m_backup);
    m_flag = flag;

    const int today = QDate::currentDate().dayOfWeek() % 7; // Sunday (7) is day 0
    {
        // Without the blocker, onWeekChanged would test the old form's times and could put the
        // selector back to the old day.
        const QSignalBlocker blocker(m_week);
        m_week->setCurrentIndex(today);
    }
    // Whatever the form held before, it now shows the loaded block.
    showDay(today, true);

    // The dialog can be loaded many times, and a second connect would run each slot twice per
    // change.
    if (!m_connected) {
        m_connected = true;
        for (QLineEdit* edit : m_times)
            connect(edit, &QLineEdit::textChanged, this, &CAlarmPeriod::onTimeChanged);
        for (QCheckBox* check : m_checks)
            connect(check, &QCheckBox::stateChanged, this, &CAlarmPeriod::onTimeStateChanged);
    }
}

void CAlarmPeriod::onWeekChanged(int index)
{
    if (index < 0)
        return;
    // The refusal shows no message; only the selector jumps back.
    if (!sectionsInOrder()) {
        // The form still holds the sections of the day shown: the selector goes back to that day,
        // so the next edit cannot store them into the day just picked.
        const QSignalBlocker blocker(m_week);
        m_week->setCurrentIndex(m_shownIndex);
        return;
    }
    showDay(index, index != kAllDays);
}

// Fills the form from the block. m_filling must cover the whole loop: each setText or setChecked
// would otherwise store a half-filled form over the day being shown.
void CAlarmPeriod::showDay(int index, bool trace)
{
    m_filling = true;
    m_shownIndex = index;
    // For all days the form shows Sunday's sections. Picking that entry changes no other day yet;
    // the next edit or OK does.
    const int day = index == kAllDays ? 0 : index;
    for (int s = 0; s < kSections; ++s) {
        const ALARM_TIME_SECTION& section = alarmPeriod.Day[day][s];
        m_checks[s]->setChecked(section.Enable != 0);
        for (int f = 0; f < 4; ++f)
            m_times[s * 4 + f]->setText(QString::number(sectionField(section, f)));
        if (trace)
            qCDebug(lcPeriod) << "Week:" << index << "Time Section:" << s << "Enable:" << section.Enable
                              << "StartHour:" << section.StartHour << "StartMinter:" << section.StartMinter
                              << "EndHour:" << section.EndHour << "EndMinter" << section.EndMinter;
    }
    update();
    m_filling = false;
}

void CAlarmPeriod::onTimeChanged(const QString&)
{
    if (m_filling)
        return;
    // Correcting comes before storing, so the block receives the corrected values.
    normaliseTimes();
    storeForm(true);
    update();
}

void CAlarmPeriod::normaliseTimes()
{
    // The texts set here raise textChanged again; the rules are settled in one pass, so those
    // echoes are ignored like the dialog's own filling.
    m_filling = true;
    // Each change checks all the fields, not just the edited one. An hour comes before its minute,
    // so a minute reset by its hour is then checked itself. An hour of 99 becomes 24:00, a minute
    // of 75 becomes 59.
    for (int s = 0; s < kSections; ++s) {
        for (int f = 0; f < 4; ++f) {
            QLineEdit* edit = m_times[s * 4 + f];
            const bool isHour = f == StartHour || f == EndHour;
            const QString text = edit->text();
            bool ok = false;
            const int value = text.toInt(&ok, 10);
            if (text == QLatin1String("-")) {
                // A sign being typed; it counts as 0 until its digit follows.
            } else if (!ok || value < 0 || text.startsWith('-')) {
                // Empty or negative: no section starts before midnight.
                edit->setText("0");
            } else if (isHour && value > 24) {
                edit->setText("24");
                // Index f + 1 is the minute belonging to this hour. 24 is allowed only as 24:00,
                // the end of the day, so typing 30 after it goes back to 0.
                m_times[s * 4 + f + 1]->setText("0");
            } else if (!isHour && value > 59) {
                edit->setText("59");
            } else if (isHour && value == 24) {
                m_times[s * 4 + f + 1]->setText("0");
            }
        }
    }
    m_filling = false;
}

QList<int> CAlarmPeriod::targetDays() const
{
    if (m_shownIndex == kAllDays)
        return {0, 1, 2, 3, 4, 5, 6};
    return {m_shownIndex};
}

// Writes the form into every target day. Without timesToo only the Enable flags change: ticking a
// box under all days leaves Monday's own times in place until a time is edited or OK copies
// Sunday's.
void CAlarmPeriod::storeForm(bool timesToo)
{
    for (int day : targetDays()) {
        for (int s = 0; s < kSections; ++s) {
            ALARM_TIME_SECTION& section = alarmPeriod.Day[day][s];
            section.Enable = m_checks[s]->isChecked() ? 1 : 0;
            if (timesToo) {
                for (int f = 0; f < 4; ++f)
                    setSectionField(section, f, fieldValue(s, TimeField(f)));
            }
        }
    }
}

void CAlarmPeriod::onTimeStateChanged(int)
{
    if (m_filling)
        return;
    storeForm(false);
    update();
}

// Text that is no number, such as a lone minus, counts as 0.
int CAlarmPeriod::fieldValue(int section, TimeField field) const
{
    return m_times[section * 4 + field]->text().toInt(nullptr, 10);
}

// Tests the ticked sections of the form, not the block, so a day that was never shown is not
// checked. Times are compared in minutes: 22:30 to 06:00 is 1350 against 360 and fails, so a
// period over midnight needs two sections. Equal times pass, and sections are not compared with
// each other.
bool CAlarmPeriod::sectionsInOrder() const
{
    for (int s = 0; s < kSections; ++s) {
        if (!m_checks[s]->isChecked())
            continue;
        const int start = fieldValue(s, StartHour) * 60 + fieldValue(s, StartMinute);
        const int end = fieldValue(s, EndHour) * 60 + fieldValue(s, EndMinute);
        if (start > end)
            return false;
    }
    return true;
}

void CAlarmPeriod::onbtnOK()
{
    if (!sectionsInOrder()) {
        showMessage(tr("begin time bigger than the end time"));
        return;
    }
    // storeForm may not have run since all days was picked, so Sunday's sections are copied to the
    // other days here. Copying field by field leaves the unused fields of each target as they
    // were.
    if (m_shownIndex == kAllDays) {
        for (int day = 1; day < kAlarmPeriodDays; ++day) {
            for (int s = 0; s < kShownSections; ++s) {
                const ALARM_TIME_SECTION& from = alarmPeriod.Day[0][s];
                ALARM_TIME_SECTION& to = alarmPeriod.Day[day][s];
                to.Enable = from.Enable;
                to.StartHour = from.StartHour;
                to.StartMinter = from.StartMinter;
                to.EndHour = from.EndHour;
                to.EndMinter = from.EndMinter;
            }
        }
    }
    // The dialog is already closed when the signal goes out. Under exec(), a directly connected
    // slot still runs before exec() returns.
    accept();
    emit getAlarmPeriod();
}

void CAlarmPeriod::onbtnCancel()
{
    // The backup is taken only in setAlarmPeriod, so Cancel goes back to the last load, not to the
    // last OK.
    std::memcpy(&alarmPeriod, &m_backup, sizeof alarmPeriod);
    reject();
}

bool CAlarmPeriod::event(QEvent* event)
{
    // The grid is measured again before the base handles the show, so it follows the placeholder's
    // current geometry.
    if (event->type() == QEvent::Show)
        layOutTimeLine();
    return CFramelessDialog::event(event);
}

void CAlarmPeriod::paintEvent(QPaintEvent* event)
{
    CFramelessDialog::paintEvent(event);
    qCDebug(lcPeriod) << "calarmperiod::paintevent()";
    QPainter painter(this);
    // A QRect made from two points includes both corners, so the right and bottom border lines
    // fall inside the clip.
    const QRect whole(QPoint(m_left, m_top), QPoint(m_right, m_bottom));
    painter.fillRect(whole, Qt::white);
    painter.setClipRect(whole);

    const int w = m_right - m_left;
    for (int d = 0; d < kAlarmPeriodDays; ++d) {
        // A row this low has no pixel between its two lines.
        if (m_rows[d + 1] - m_rows[d] < 2)
            continue;
        for (int s = 0; s < kSections; ++s) {
            const ALARM_TIME_SECTION& section = alarmPeriod.Day[d][s];
            if (section.Enable == 0)
                continue;
            // 64-bit: a block may hold any value, and the product must not overflow.
            const long long start = (long long)section.StartHour * 60 + section.StartMinter;
            const long long end = (long long)section.EndHour * 60 + section.EndMinter;
            // Scales minutes to pixels. With left 120 and width 541, 08:00 to 18:00 gives 480 and
            // 1080 minutes, so the bar runs from 120 + 180 = 300 to 120 + 405 = 525; 24:00 falls
            // exactly on the right edge.
            const long long xs = m_left + w * start / kMinutesPerDay;
            const long long xe = m_left + w * end / kMinutesPerDay;
            // A reversed section, as can occur halfway through typing, draws nothing, nor does one
            // wholly outside the area.
            if (xe < xs || xs > m_right || xe < m_left)
                continue;
            // Limiting to the area first makes the narrowing to int lossless.
            const int from = int(std::max<long long>(xs, m_left));
            const int to = int(std::min<long long>(xe, m_right));
            // One pixel is left at top and bottom for the row lines.
            painter.fillRect(QRect(QPoint(from, m_rows[d] + 1), QPoint(to, m_rows[d + 1] - 1)),
                             QColor(0, 128, 0));
        }
    }

    // The grid is drawn after the bars so that its lines stay visible on them.
    painter.setPen(Qt::black);
    for (int y : m_rows)
        painter.drawLine(m_left, y, m_right, y);
    painter.drawLine(m_left, m_top, m_left, m_bottom);
    painter.drawLine(m_right, m_top, m_right, m_bottom);
    for (int d = 0; d < kAlarmPeriodDays; ++d) {
        // Short marks, 7 pixels down from the top of each row, show every second hour.
        for (int x : m_columns)
            painter.drawLine(x, m_rows[d], x, m_rows[d] + 7);
    }
}
