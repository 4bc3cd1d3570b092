/*
 * Edits the six periods of one week day and copies them to other days on request. The constructor
 * copies the caller's plan, showEvent fills the fields from that copy, and OK writes the fields
 * back into it before accepting. The widget lists follow the order of the plan's arrays, so one
 * index serves both. A day index outside 0 to 6 leaves the plan unchanged.
 */
#include "gui/playback/recordplan/CRecordPlanPeriodWidget.h"

#include "gui/widgets/CFramelessDialog.h"

#include <QBitmap>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTime>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// Bits of RecordType, which one period can combine: 5 is Normal and Alarm. The day bars in
// CRecordPlanTimWeekDayWidget test the same values, so both must change together.
constexpr int kNormal = 4;
constexpr int kMotion = 2;
constexpr int kAlarm = 1;

// Splits seconds since midnight: 30600 gives 8, 510 % 60 = 30 and 0, so 08:30:00. The input must
// lie in 0 to 86399, as hour 24 is not a valid QTime.
QTime timeOf(int seconds)
{
    return QTime(seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

int secondsOf(const QTime& t)
{
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

} // namespace

CRecordPlanPeriodWidget::CRecordPlanPeriodWidget(const RecordPlanTimeInfo* plan, int dayIndex,
                                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_dayIndex(dayIndex), m_plan(*plan)
{
    // A free spot of the dialog is its caption.
    kit::CaptionDrag::attach(this);
    buildForm();
    setWindowTitle(tr("Record Plan Time"));
    // The edited day is the source of the copy, so its own box cannot be ticked by the user.
    // buildForm must run first, since it creates the boxes.
    if (dayIndex >= 0 && dayIndex <= 6)
        m_weekDayBoxes[dayIndex]->setEnabled(false);
}

void CRecordPlanPeriodWidget::buildForm()
{
    setObjectName(QStringLiteral("CRecordPlanPeriodWidget"));
    resize(552, 497);
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_4"));
    outer->setSpacing(10);
    outer->setContentsMargins(55, 40, 40, 20);

    auto* periods = new QGridLayout;
    periods->setObjectName(QStringLiteral("gridLayout"));
    periods->setSpacing(20);
    periods->addWidget(new QLabel(tr("Normal"), this), 0, 4);
    periods->addWidget(new QLabel(tr("Motion"), this), 0, 5);
    periods->addWidget(new QLabel(tr("Alarm"), this), 0, 6);
    // Row 0 holds the headings, so period n sits in grid row n and at index n - 1 of each list.
    for (int n = 1; n <= 6; ++n) {
        periods->addWidget(new QLabel(tr("Period%1").arg(n), this), n, 0);
        auto* start = new QTimeEdit(this);
        start->setObjectName(QStringLiteral("timeEditStartTime_%1").arg(n));
        auto* end = new QTimeEdit(this);
        end->setObjectName(QStringLiteral("timeEditEndTime_%1").arg(n));
        for (QTimeEdit* edit : {start, end})
            edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        auto* normal = new QCheckBox(this);
        normal->setObjectName(QStringLiteral("checkBoxNormal_%1").arg(n));
        auto* motion = new QCheckBox(this);
        motion->setObjectName(QStringLiteral("checkBoxMontion_%1").arg(n));
        auto* alarm = new QCheckBox(this);
        alarm->setObjectName(QStringLiteral("checkBoxAlarm_%1").arg(n));
        periods->addWidget(start, n, 1);
        periods->addWidget(new QLabel(QStringLiteral("--"), this), n, 2);
        periods->addWidget(end, n, 3);
        periods->addWidget(normal, n, 4);
        periods->addWidget(motion, n, 5);
        periods->addWidget(alarm, n, 6);
        m_startEdits << start;
        m_endEdits << end;
        m_normalBoxes << normal;
        m_motionBoxes << motion;
        m_alarmBoxes << alarm;
    }
    outer->addLayout(periods, 0, 0);

    auto* week = new QGroupBox(tr("Week Day"), this);
    week->setObjectName(QStringLiteral("groupBox"));
    week->setMinimumSize(450, 100);
    auto* weekGrid = new QGridLayout(week);
    weekGrid->setObjectName(QStringLiteral("gridLayout_2"));
    weekGrid->setSpacing(10);
    weekGrid->setContentsMargins(20, 30, 11, 11);
    const char* const names[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
    const char* const objects[7] = {"checkBoxSunday",    "checkBoxMonday",   "checkBoxTuesday",
                                    "checkBoxWednesday", "checkBoxThursday", "checkBoxFriday",
                                    "checkBoxSaturday"};
    for (int d = 0; d < 7; ++d) {
        auto* box = new QCheckBox(tr(names[d]), week);
        box->setObjectName(QLatin1String(objects[d]));
        // Four boxes to a row: Saturday, d = 6, lands in row 1, column 2, which leaves column 3
        // for All Week.
        weekGrid->addWidget(box, d / 4, d % 4);
        m_weekDayBoxes << box;
    }
    m_allWeek = new QCheckBox(tr("All Week"), week);
    m_allWeek->setObjectName(QStringLiteral("checkBoxAllWeek"));
    weekGrid->addWidget(m_allWeek, 1, 3);
    outer->addWidget(week, 1, 0);

    auto* buttons = new QGridLayout;
    buttons->setObjectName(QStringLiteral("gridLayout_3"));
    auto* ok = new QToolButton(this);
    ok->setObjectName(QStringLiteral("toolButtonOK"));
    ok->setText(tr("OK"));
    ok->setFixedSize(75, 25);
    auto* cancel = new QToolButton(this);
    cancel->setObjectName(QStringLiteral("toolButtonCancel"));
    cancel->setText(tr("Cancel"));
    cancel->setFixedSize(75, 25);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding), 0, 0);
    buttons->addWidget(ok, 0, 1);
    buttons->addWidget(cancel, 0, 2);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding), 0, 3);
    outer->addLayout(buttons, 2, 0);

    connect(ok, &QToolButton::clicked, this, &CRecordPlanPeriodWidget::onBtnOK);
    connect(cancel, &QToolButton::clicked, this, &CRecordPlanPeriodWidget::onBtnCancel);
    connect(m_allWeek, &QCheckBox::stateChanged, this, &CRecordPlanPeriodWidget::onSelectAllWeek);
}

// Before OK this gives the plan as it was passed in, because edits reach m_plan only through
// storePeriods. out must not be null.
int CRecordPlanPeriodWidget::getPlan(RecordPlanTimeInfo* out) const
{
    *out = m_plan;
    return 1;
}

// The fields get their values here, not in the constructor. Until the first show they hold
// midnight and unticked boxes, which onBtnOK would store as they are.
void CRecordPlanPeriodWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->type() == QEvent::Show)
        loadPeriods();
}

void CRecordPlanPeriodWidget::loadPeriods()
{
    if (m_dayIndex < 0 || m_dayIndex > 6)
        return;
    const RecordPlanDay& day = m_plan.Days[m_dayIndex];
    for (int i = 0; i < 6; ++i) {
        const RecordPlanPeriod& p = day.Periods[i];
        m_startEdits[i]->setTime(timeOf(p.StartTime));
        m_endEdits[i]->setTime(timeOf(p.EndTime));
        m_normalBoxes[i]->setChecked(p.RecordType & kNormal);
        m_motionBoxes[i]->setChecked(p.RecordType & kMotion);
        m_alarmBoxes[i]->setChecked(p.RecordType & kAlarm);
    }
}

void CRecordPlanPeriodWidget::storePeriods()
{
    if (m_dayIndex < 0 || m_dayIndex > 6)
        return;
    RecordPlanDay& day = m_plan.Days[m_dayIndex];
    for (int i = 0; i < 6; ++i) {
        RecordPlanPeriod& p = day.Periods[i];
        p.StartTime = secondsOf(m_startEdits[i]->time());
        p.EndTime = secondsOf(m_endEdits[i]->time());
        // The three values share no bit, so the sum equals a bitwise or: Normal and Alarm give 4 +
        // 0 + 1 = 5.
        p.RecordType = (m_normalBoxes[i]->checkState() != Qt::Unchecked ? kNormal : 0) +
                       (m_motionBoxes[i]->checkState() != Qt::Unchecked ? kMotion : 0) +
                       (m_alarmBoxes[i]->checkState() != Qt::Unchecked ? kAlarm : 0);
    }
    // Must follow the loop above: day refers to the edited day inside m_plan and needs its new
    // values before it is copied. A ticked day has all six of its periods replaced.
    for (int d = 0; d < 7; ++d) {
        if (d != m_dayIndex && m_weekDayBoxes[d]->checkState() != Qt::Unchecked)
            m_plan.Days[d] = day;
    }
}

void CRecordPlanPeriodWidget::onBtnOK()
{
    storePeriods();
    accept();
}

void CRecordPlanPeriodWidget::onBtnCancel()
{
    // Closing a modal QDialog rejects it, so exec does not return Accepted and the fields are not
    // stored.
    close();
}

// The state is 0 for unticked and 2 for ticked. storePeriods reads only the day boxes, so a day
// unticked afterwards is left out even while All Week stays ticked.
void CRecordPlanPeriodWidget::onSelectAllWeek(int state)
{
    for (int d = 0; d < 7; ++d) {
        if (d != m_dayIndex)
            m_weekDayBoxes[d]->setChecked(state > 0);
    }
}

void CRecordPlanPeriodWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    CFramelessDialog::paintBand(painter, this, CFramelessDialog::Family::Pale);
    // Ended before the base class handler, as a widget can have only one active painter at a time.
    painter.end();
    QDialog::paintEvent(event);
}

void CRecordPlanPeriodWidget::resizeEvent(QResizeEvent* event)
{
    // Pixels set to color1 stay visible and the rest is cut away, which rounds the corners. The
    // mask has a fixed size, so each resize builds a new one.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::color1);
    painter.setBrush(Qt::color1);
    // The pen reaches one pixel past the rectangle at the right and bottom, hence the -1.
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 15, 15);
    painter.end();
    setMask(mask);
    QDialog::resizeEvent(event);
}
