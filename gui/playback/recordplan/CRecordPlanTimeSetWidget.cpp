/*
 * Shows and edits the week plan of one record channel at a time. Each show refills the channel
 * combo, and selecting a channel loads its plan into m_savedPlan and copies it to m_editPlan. The
 * period dialog changes m_editPlan, the bars paint copies of it, and a successful save copies it
 * back to m_savedPlan. A difference between the two plans makes a channel change ask whether to
 * save. Bars, buttons and plan days share one index, with 0 for Sunday.
 */
#include "gui/playback/recordplan/CRecordPlanTimeSetWidget.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/playback/recordplan/CRecordPlanPeriodWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QShowEvent>
#include <QSignalMapper>
#include <QSpacerItem>
#include <QToolButton>
#include <cstring>

namespace {

constexpr int kPlanChannels = 36;
// Three rows of 14 pixels. buildForm gives the bars exactly this height, so y0 and y1 in
// paintEvent come out as 0.
constexpr int kBarHeight = 42;

} // namespace

// ---- day bar ---------------------------------------------------------------------------------

CRecordPlanTimWeekDayWidget::CRecordPlanTimWeekDayWidget(int dayIndex, QWidget* parent)
    : QWidget(parent), m_dayIndex(dayIndex)
{
    setObjectName(QStringLiteral("CRecordPlanTimWeekDayWidget"));
    std::memset(&m_plan, 0, sizeof m_plan);
}

// The bar keeps its own copy, so a later change to the caller's plan shows only after another
// call. plan must not be null.
int CRecordPlanTimWeekDayWidget::setPlan(const RecordPlanTimeInfo* plan)
{
    m_plan = *plan;
    update();
    return 1;
}

void CRecordPlanTimWeekDayWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int span = w - kLeftMargin - kRightMargin;
    const int y0 = (h - kBarHeight) / 2 + kTopOffset;
    // Both corners belong to the rectangle. The test drops cells squeezed to nothing in a narrow
    // widget and periods with equal start and end, where x2 is x1 - 1.
    auto fill = [&](int x1, int y1, int x2, int y2, const QColor& colour) {
        if (x2 >= x1 && y2 >= y1)
            painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), colour);
    };
    // Cells leave room for the grid lines: a width of 732 gives a span of 720 and 30 pixels per
    // hour, so cell 0 covers x 7 to 35 between the lines at 6 and 36.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 24; ++c)
            fill(kLeftMargin + c * span / 24 + 1, y0 + kRowHeight * r + 1,
                 kLeftMargin + (c + 1) * span / 24 - 1, y0 + kRowHeight * r + 13, QColor(0x70, 0x92, 0xbe));
    }
    if (m_dayIndex >= 0 && m_dayIndex <= 6) {
        // The bits match those of the period dialog, one row for each. A RecordType of 5 paints
        // the period in rows 0 and 2.
        const struct
        {
            int bit;
            QColor colour;
        } rows[3] = {
            {4, QColor(0x00, 0xff, 0x00)}, {2, QColor(0x80, 0xee, 0xff)}, {1, QColor(0xff, 0x00, 0x00)}};
        for (const RecordPlanPeriod& p : m_plan.Days[m_dayIndex].Periods) {
            // Scales seconds to pixels: with a span of 720, 28800 to 43200 (08:00 to 12:00) covers
            // x 246 to 365. The product is 64 bits wide, as 86400 * span leaves the int range from
            // a span of 24856 on.
            const int x1 = kLeftMargin + int(qint64(p.StartTime) * span / 86400);
            const int x2 = kLeftMargin + int(qint64(p.EndTime) * span / 86400) - 1;
            for (int r = 0; r < 3; ++r) {
                if (p.RecordType & rows[r].bit)
                    fill(x1, y0 + kRowHeight * r + 1, x2, y0 + kRowHeight * r + 13, rows[r].colour);
            }
        }
    }
    // Drawn last, so that the grid stays visible across the coloured periods.
    painter.setPen(QPen(QColor(240, 240, 240), 1));
    const int y1 = qMax(h - kBarHeight, 0) / 2;
    for (int i = 0; i < 4; ++i)
        painter.drawLine(kLeftMargin, y1 + kRowHeight * i, kLeftMargin + span, y1 + kRowHeight * i);
    for (int hour = 0; hour <= 24; ++hour) {
        const int x = kLeftMargin + hour * span / 24;
        painter.drawLine(x, y1, x, y1 + kBarHeight);
    }
}

// ---- hour scale --------------------------------------------------------------------------------

CRecordPlanPeriodTextWidget::CRecordPlanPeriodTextWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CRecordPlanPeriodTextWidget"));
}

void CRecordPlanPeriodTextWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    QFont font(QString(), 9);
    font.setWeight(QFont::Light);
    painter.setFont(font);
    // The side margin equals that of the day bars, so a scale and a bar of equal width put each
    // hour at the same x.
    const int span = width() - 2 * kSideMargin;
    for (int i = 0; i <= 48; ++i) {
        const int left = i * span / 48;
        const int x = kSideMargin + left;
        if (i % 2 == 0) {
            // The label box is 12 wide and starts at left, so its middle falls on the tick at left
            // + 6. With a span of 720, i = 16 puts the 8 in the box from 240 and the tick at 246.
            painter.drawText(QRect(left, 0, kLabelWidth, kLabelHeight), Qt::AlignCenter,
                             QString::number(i / 2));
            painter.drawLine(x, kLabelHeight, x, kLabelHeight + kTickLength);
        } else {
            painter.drawLine(x, 16, x, 20);
        }
    }
}

// ---- the tab -----------------------------------------------------------------------------------

CRecordPlanTimeSetWidget::CRecordPlanTimeSetWidget(QWidget* parent)
    : QWidget(parent), m_devices(new RecordPlanDeviceInfo[kPlanChannels])
{
    // Zeroed plans have no record type set, so the bars start empty, and isPlanChanged finds the
    // two plans equal.
    std::memset(&m_savedPlan, 0, sizeof m_savedPlan);
    std::memset(&m_editPlan, 0, sizeof m_editPlan);
    std::memset(m_devices.get(), 0, sizeof(RecordPlanDeviceInfo) * kPlanChannels);
    buildForm();
    for (CRecordPlanTimWeekDayWidget* bar : std::as_const(m_dayWidgets))
        bar->setPlan(&m_savedPlan);
}

CRecordPlanTimeSetWidget::~CRecordPlanTimeSetWidget() = default;

void CRecordPlanTimeSetWidget::buildForm()
{
    setObjectName(QStringLiteral("CRecordPlanTimeSetWidget"));
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_3"));
    outer->setSpacing(10);
    outer->setContentsMargins(20, 20, 20, 20);

    auto* top = new QGridLayout;
    top->setObjectName(QStringLiteral("gridLayout"));
    auto* channelLabel = new QLabel(tr("Record Channel"), this);
    channelLabel->setObjectName(QStringLiteral("labelRecordChannel"));
    m_channelCombo = new QComboBox(this);
    m_channelCombo->setObjectName(QStringLiteral("comboBoxRecordChannel"));
    m_channelCombo->setMinimumSize(150, 25);
    top->addWidget(channelLabel, 0, 0);
    top->addWidget(m_channelCombo, 0, 1);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding), 0, 2);
    outer->addLayout(top, 0, 0);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line, 1, 0);

    auto* periodArea = new QWidget(this);
    periodArea->setObjectName(QStringLiteral("widgetPeriod"));
    periodArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    outer->addWidget(periodArea, 2, 0);

    auto* bottom = new QGridLayout;
    bottom->setObjectName(QStringLiteral("gridLayout_2"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding), 0, 2);
    auto* defaults = new QToolButton(this);
    defaults->setObjectName(QStringLiteral("toolButtonDefault"));
    defaults->setText(tr("Default"));
    defaults->setMinimumSize(80, 25);
    auto* save = new QToolButton(this);
    save->setObjectName(QStringLiteral("toolButtonSave"));
    save->setText(tr("Save"));
    save->setMinimumSize(80, 25);
    bottom->addWidget(defaults, 0, 3);
    bottom->addWidget(save, 0, 4);
    outer->addLayout(bottom, 3, 0);

    // Parts of the form nothing reads: built and kept hidden.
    const char* const hiddenBoxes[4][2] = {{"checkBoxNormal", "Normal"},
                                           {"checkBoxMotion", "Motion"},
                                           {"checkBoxAlarm", "Alarm"},
                                           {"checkBoxMotionAlarm", "MotionAlarm"}};
    for (const auto& box : hiddenBoxes) {
        auto* check = new QCheckBox(tr(box[1]), this);
        check->setObjectName(QLatin1String(box[0]));
        check->hide();
    }
    auto* copyLabel = new QLabel(tr("Copy"), this);
    copyLabel->setObjectName(QStringLiteral("labelCopyChannel"));
    copyLabel->hide();
    auto* copyCombo = new QComboBox(this);
    copyCombo->setObjectName(QStringLiteral("comboBoxCopyChannel"));
    copyCombo->setFixedSize(150, 25);
    copyCombo->hide();
    auto* list = new QListWidget(this);
    list->setFixedWidth(200);
    list->hide();

    auto* grid = new QGridLayout(periodArea);
    auto* head = new QGridLayout;
    head->setVerticalSpacing(0);
    auto* weekPlan = new QLabel(tr("Week Plan"), periodArea);
    weekPlan->setFixedSize(80, 20);
    auto* scale = new CRecordPlanPeriodTextWidget(periodArea);
    scale->setFixedHeight(20);
    scale->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    head->addWidget(weekPlan, 0, 0);
    head->addWidget(scale, 0, 1);
    grid->addLayout(head, 0, 0, 1, 3);

    // Turns the clicks of the seven buttons into one signal carrying the day: button 3 calls
    // onPeriodSetSignalMapper(3), Wednesday.
    m_periodSignalMapper = new QSignalMapper(this);
    const char* const names[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
    for (int d = 0; d < 7; ++d) {
        auto* label = new QLabel(tr(names[d]), periodArea);
        label->setFixedSize(80, 25);
        auto* bar = new CRecordPlanTimWeekDayWidget(d, periodArea);
        bar->setFixedHeight(kBarHeight);
        bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* button = new QToolButton(periodArea);
        button->setFixedSize(25, 25);
        button->setIcon(QIcon(skinPath() + QStringLiteral("/icons/periodset.png")));
        button->setToolTip(tr(names[d]));
        // Sunday shares the head grid with the hour scale, whose vertical spacing is 0, so the
        // scale sits close to the first bar. The other days take rows 1 to 6 of the outer grid,
        // below head.
        if (d == 0) {
            head->addWidget(label, 1, 0);
            head->addWidget(bar, 1, 1);
            head->addWidget(button, 1, 2);
        } else {
            grid->addWidget(label, d, 0);
            grid->addWidget(bar, d, 1);
            grid->addWidget(button, d, 2);
        }
        m_dayWidgets << bar;
        m_periodButtons << button;
        connect(button, &QToolButton::clicked, m_periodSignalMapper, qOverload<>(&QSignalMapper::map));
        m_periodSignalMapper->setMapping(button, d);
    }

    connect(m_channelCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CRecordPlanTimeSetWidget::onRecordChannelChanged);
    connect(defaults, &QToolButton::clicked, this, &CRecordPlanTimeSetWidget::onBtnDefault);
    connect(save, &QToolButton::clicked, this, &CRecordPlanTimeSetWidget::onBtnSave);
    connect(m_periodSignalMapper, &QSignalMapper::mappedInt, this,
            &CRecordPlanTimeSetWidget::onPeriodSetSignalMapper);
}

void CRecordPlanTimeSetWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    std::memset(m_devices.get(), 0, sizeof(RecordPlanDeviceInfo) * kPlanChannels);
    const int count = CGlobalLogic::instance()->getAllRecordPlanDevices(m_devices.get(), 0);
    // A negative count becomes 0 and one above the array length becomes 36 before the records are
    // read.
    m_deviceCount = qBound(0, count, kPlanChannels);
    fillChannelList(m_devices.get(), m_deviceCount);
}

void CRecordPlanTimeSetWidget::fillChannelList(const RecordPlanDeviceInfo* records, int count)
{
    // Qt selects the first item added to an empty combo and emits currentIndexChanged. While
    // m_loaded is false the handler ignores this, so no plan is loaded from a half-filled list.
    m_loaded = false;
    m_channelCombo->clear();
    m_channelCombo->setCurrentIndex(-1);
    for (int i = 0; i < count; ++i) {
        const RecordPlanDeviceInfo& r = records[i];
        const QString name = QString::fromLocal8Bit(r.Name, int(qstrnlen(r.Name, sizeof r.Name)));
        // The text counts channels from 1 and the item data from 0: channel 2 of device 5 is shown
        // as 3 and carries 5:2.
        m_channelCombo->addItem(QIcon(),
                                QStringLiteral("%1:%2%3").arg(name, tr("Channel")).arg(r.RecordChannel + 1),
                                QStringLiteral("%1:%2").arg(r.DeviceID).arg(r.RecordChannel));
    }
    m_loaded = true;
    m_currentIndex = -1;
    // Index 0 may already be selected, and setting it again would emit nothing. Going through -1
    // makes it a real change, which loads the first plan. Without records the index stays -1 and
    // nothing is loaded.
    m_channelCombo->setCurrentIndex(-1);
    m_channelCombo->setCurrentIndex(0);
}

void CRecordPlanTimeSetWidget::showPlan()
{
    for (CRecordPlanTimWeekDayWidget* bar : std::as_const(m_dayWidgets))
        bar->setPlan(&m_editPlan);
}

void CRecordPlanTimeSetWidget::onRecordChannelChanged(int index)
{
    // With m_currentIndex at -1 the next selection loads its plan without asking to save the one
    // before.
    if (index < 0 || !m_loaded) {
        m_currentIndex = -1;
        return;
    }
    if (index == m_currentIndex)
        return;
    // Must come before the load below: onBtnSave stores m_editPlan, which still holds the previous
    // channel's periods and IDs. An answer of 0 is taken as Yes.
    if (m_currentIndex != -1 && isPlanChanged()) {
        if (CMessageBox::question(window(), tr("Prompt"),
                                  tr("Time config has changed!") + tr("Whether to save?"), tr("Yes"),
                                  tr("No")) == 0)
            onBtnSave();
    }
    const QStringList key = m_channelCombo->itemData(index, Qt::UserRole).toString().split(QLatin1Char(':'));
    const long device = key.value(0).toLong();
    const int channel = key.value(1).toInt();
    // When no plan is returned, an empty one takes its place. It gets the IDs of the selected
    // channel so that a later save is stored under them.
    if (CGlobalLogic::instance()->getRecordPlanTimeByIDandChannel(&m_savedPlan, device, channel) <= 0) {
        std::memset(&m_savedPlan, 0, sizeof m_savedPlan);
        m_savedPlan.DeviceID = int(device);
        m_savedPlan.Channel = channel;
    }
    m_editPlan = m_savedPlan;
    m_currentIndex = index;
    showPlan();
}

// Compares the IDs and the three fields of all 42 periods. Raw bytes would not do, as struct
// padding can differ between equal plans.
bool CRecordPlanTimeSetWidget::isPlanChanged() const
{
    if (m_editPlan.DeviceID != m_savedPlan.DeviceID || m_editPlan.Channel != m_savedPlan.Channel)
        return true;
    for (int d = 0; d < 7; ++d) {
        for (int p = 0; p < 6; ++p) {
            const RecordPlanPeriod& a = m_editPlan.Days[d].Periods[p];
            const RecordPlanPeriod& b = m_savedPlan.Days[d].Periods[p];
            if (a.RecordType != b.RecordType || a.StartTime != b.StartTime || a.EndTime != b.EndTime)
                return true;
        }
    }
    return false;
}

// The dialog edits its own copy, so cancelling leaves m_editPlan as it was. An accepted edit
// changes only m_editPlan and the bars until onBtnSave stores it.
void CRecordPlanTimeSetWidget::onPeriodSetSignalMapper(int day)
{
    CRecordPlanPeriodWidget dialog(&m_editPlan, day, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.getPlan(&m_editPlan);
    showPlan();
}

void CRecordPlanTimeSetWidget::onBtnSave()
{
    if (CGlobalLogic::instance()->addRecordPlanTime(&m_editPlan) <= 0)
        return;
    // Done only after a successful store, so that after a failed one isPlanChanged still reports
    // the edits.
    m_savedPlan = m_editPlan;
    showMessage(tr("Save Success"));
}

void CRecordPlanTimeSetWidget::onBtnDefault()
{
    // Period 1 records Normal all day; the other five have type 0 and paint nothing. The end of
    // 86399 is 23:59:59, the last second the dialog's time fields can show.
    for (RecordPlanDay& day : m_editPlan.Days) {
        for (int p = 0; p < 6; ++p) {
            day.Periods[p].RecordType = p == 0 ? 4 : 0;
            day.Periods[p].StartTime = 0;
            day.Periods[p].EndTime = 86399;
        }
    }
    // The default plan is stored at once, without a press on Save, under the IDs that the loop
    // above left in place.
    if (CGlobalLogic::instance()->addRecordPlanTime(&m_editPlan) <= 0)
        return;
    m_savedPlan = m_editPlan;
    showMessage(tr("Default Success"));
    showPlan();
}
