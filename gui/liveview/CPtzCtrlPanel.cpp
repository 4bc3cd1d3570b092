/*
 * Turns the controls of a camera panel into numbered signals. A CCommandButton reports its code on
 * press and on release, CPTZButtons stacks eight of them as the wedges of a round pad, and
 * CPtzCtrlPanel joins the pad, the zoom, iris and focus buttons, the slider and the preset and
 * cruise rows into ptzContral(code, value). The cruise dialog's signal carries four numbers and is
 * passed on separately as cruiseControl. The panel remembers the video window it was placed over
 * and returns to it after a resize.
 */
#include "gui/liveview/CPtzCtrlPanel.h"

#include "gui/app/Skin.h"
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CPointTourDialog.h"
#include "gui/widgets/CTitleBar.h"
#include "gui/widgets/PanelStacking.h"
#include "gui/widgets/ScreenPlacement.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

// ---- command button --------------------------------------------------------------------------

CCommandButton::CCommandButton(QWidget* parent) : QToolButton(parent)
{
    setStyleSheet(QStringLiteral("border-radius:0px;"));
}

void CCommandButton::mousePressEvent(QMouseEvent* event)
{
    QToolButton::mousePressEvent(event);
    // Only the left button moves the camera: only its release stops the movement again.
    if (event->button() == Qt::LeftButton)
        emit clicked(m_command, 1);
}

// Qt sends the release to the widget that took the press even when the pointer has left it, and
// the position is not tested here. A movement begun on this button therefore gets its stop signal
// wherever the mouse button is let go.
void CCommandButton::mouseReleaseEvent(QMouseEvent* event)
{
    QToolButton::mouseReleaseEvent(event);
    // A checkable button reports its new checked state instead of 0. The base class toggles that
    // state, so it has to run before this line.
    if (event->button() == Qt::LeftButton)
        emit clicked(m_command, isCheckable() ? int(isChecked()) : 0);
}

void CCommandButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (!m_stateText)
        return;
    QPainter painter(this);
    painter.setPen(isChecked() ? Qt::green : Qt::red);
    painter.drawText(rect(), Qt::AlignCenter, isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

// ---- pad -------------------------------------------------------------------------------------

namespace {
// Sector centre angles (clockwise from the top), their direction codes and arrow pictures. Each
// arrow picture covers the whole pad with the arrow in its own wedge, as the buttons do.
const struct
{
    int degrees;
    // Sent as the button's command and searched for by sectorButton(). The codes do not follow the
    // angles: 45 degrees stands at index 1 but has code 6.
    int code;
    const char* arrow;
} kSectors[8] = {{0, 0, "up"},     {45, 6, "rightup"},   {90, 3, "right"}, {135, 7, "rightdown"},
                 {180, 1, "down"}, {225, 5, "leftdown"}, {270, 2, "left"}, {315, 4, "leftup"}};

// A skin without the pad's pictures still shows a pad: each sector's wedge outlined with an arrow
// pointing its way, the centre a ring. The colours are the plain look's line and text colours.
const QColor kDrawnLine(0x6e, 0x77, 0x81);
const QColor kDrawnArrow(0x1f, 0x23, 0x28);

// Draws on a transparent picture of the pad's full size, so outline and arrow can use pad
// coordinates. An empty arrow, as the centre passes, leaves just the outline.
QIcon drawnPadPicture(const QSize& size, const QPolygon& outline, const QPolygonF& arrow)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kDrawnLine, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(outline);
    if (!arrow.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kDrawnArrow);
        painter.drawPolygon(arrow);
    }
    painter.end();
    return QIcon(picture);
}

// The sector's picture from the skin, or the drawn one when the skin has none (and then says so).
QIcon padPicture(const QString& path, const QSize& size, const QPolygon& outline, const QPolygonF& arrow,
                 bool* drawn)
{
    // A pixmap that cannot be loaded is null. The flag is set below but not cleared here, so one
    // missing picture among the eight is enough to have the centre drawn too.
    const QPixmap skinned(path);
    if (!skinned.isNull())
        return QIcon(skinned);
    *drawn = true;
    return drawnPadPicture(size, outline, arrow);
}
} // namespace

QPoint CPTZButtons::ringPoint(int radius, double degrees)
{
    // Sine gives x and cosine gives y, so 0 degrees points up; y is subtracted because it grows
    // downwards on the screen. Around the centre (46, 46), radius 46 at 90 degrees gives (92, 46);
    // at 45 degrees 32.5 rounds to 33 and gives (79, 13).
    const double a = degrees * M_PI / 180.0;
    return QPoint(46 + int(std::lround(radius * std::sin(a))), 46 - int(std::lround(radius * std::cos(a))));
}

CPTZButtons::CPTZButtons(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PtzButtons"));
    setFixedSize(m_size);

    bool drawn = false;
    for (int i = 0; i < 8; ++i) {
        const double a = kSectors[i].degrees;
        QPolygon wedge;
        // Three corners run clockwise along the outer ring, then three run back along the inner
        // one. Neighbours share corners: the up wedge ends at 22.5 degrees, where the next one (45
        // - 22.5) begins, so no gap is left between them.
        wedge << ringPoint(m_outer, a - 22.5) << ringPoint(m_outer, a) << ringPoint(m_outer, a + 22.5)
              << ringPoint(m_inner, a + 22.5) << ringPoint(m_inner, a) << ringPoint(m_inner, a - 22.5);
        auto* button = new CCommandButton(this);
        button->setObjectName(QStringLiteral("PtzButtons"));
        // Each button is as large as the pad and stays at its top left corner, so wedge, mask and
        // icon share the same coordinates.
        button->setFixedSize(m_size);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCommand(kSectors[i].code);
        // The mask limits both painting and mouse input to the wedge. Without it a later button
        // would cover the earlier ones and take their clicks.
        button->setMask(QRegion(wedge));
        // An arrow half way between the rings, pointing outwards along the sector's centre line.
        const QPoint tip = ringPoint((m_outer + m_inner) / 2 + 7, a);
        // With rings of 46 and 20 the tip lies at radius 33 + 7 = 40 and the two rear corners at
        // 33 - 4 = 29. For the up sector that gives (46, 6), (40, 18) and (52, 18).
        const QPoint left = ringPoint((m_outer + m_inner) / 2 - 4, a - 12);
        const QPoint right = ringPoint((m_outer + m_inner) / 2 - 4, a + 12);
        button->setIcon(padPicture(
            skinPath() + QStringLiteral("/buttons/ptz_%1.png").arg(QLatin1String(kSectors[i].arrow)), m_size,
            wedge, QPolygonF(QPolygon({tip, left, right})), &drawn));
        button->setIconSize(m_size);
        connect(button, &CCommandButton::clicked, this, &CPTZButtons::clicked);
        m_sectors[i] = button;
    }
    QPolygon inner;
    // These sixteen corners are the inner ring points on which the wedges end, so the centre meets
    // them edge to edge.
    for (int i = 0; i < 16; ++i)
        inner << ringPoint(m_inner, i * 22.5);
    m_centre = new CCommandButton(this);
    m_centre->setObjectName(QStringLiteral("PtzButtons"));
    m_centre->setFixedSize(m_size);
    m_centre->setFocusPolicy(Qt::NoFocus);
    // Code 0 is also the up sector's code; the centre sends nothing only because it is disabled
    // below.
    m_centre->setCommand(0);
    m_centre->setMask(QRegion(inner));
    // The skin paints the centre from its style sheet; a pad drawn by the program draws it too.
    if (drawn) {
        m_centre->setIcon(drawnPadPicture(m_size, inner, {}));
        m_centre->setIconSize(m_size);
    }
    connect(m_centre, &CCommandButton::clicked, this, &CPTZButtons::clicked);
    // The centre of the pad does nothing.
    m_centre->setEnabled(false);
}

// Returns null for a code that no sector has, so the caller has to test the result.
CCommandButton* CPTZButtons::sectorButton(int code) const
{
    for (int i = 0; i < 8; ++i) {
        if (kSectors[i].code == code)
            return m_sectors[i];
    }
    return nullptr;
}

// ---- panel -----------------------------------------------------------------------------------

namespace {
// A picture button; its tip says what it does, and is its text when the skin has no picture.
QToolButton* skinButton(QWidget* parent, const QString& picture, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(tip);
    button->setIcon(QIcon(skinPath() + picture));
    return button;
}
} // namespace

CPtzCtrlPanel::CPtzCtrlPanel(QWidget* parent) : QDialog(parent)
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->setSizeConstraint(QLayout::SetMinAndMaxSize);
    main->setAlignment(Qt::AlignTop);

    m_title = new CDialogTitle(this);
    m_title->setMinButtonHidden(true);
    m_title->setTitleColor(Qt::black);
    m_title->setSkinPath(skinPath());
    m_title->maxButton()->hide();
    m_title->setFixedHeight(20);
    m_title->setTitle(QStringLiteral("PTZ"));
    main->addWidget(m_title);
    auto* hidden = new QLabel(this);
    hidden->hide();
    main->addWidget(hidden);

    auto* padRow = new QHBoxLayout;
    padRow->setContentsMargins(0, 3, 0, 3);
    padRow->setSpacing(2);
    m_pad = new CPTZButtons(this);
    padRow->addWidget(m_pad);
    auto* buttons = new QGridLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setHorizontalSpacing(2);
    buttons->setVerticalSpacing(5);
    const struct
    {
        int row;
        const char* label;
        int leftCode;
        // Used as it stands, without tr(): button() finds a command button by comparing this text,
        // and a translated tip would no longer match.
        const char* leftTip;
        const char* leftIcon;
        int rightCode;
        const char* rightTip;
        const char* rightIcon;
    } rows[] = {
        {0, "Zoom", 8, "ZoomReduce", "/icons/image_narrow.png", 9, "ZoomAdd", "/icons/image_enlarg.png"},
        {1, "Iris", 13, "IrisReduce", "/icons/iris_narrow.png", 12, "IrisAdd", "/icons/iris_enlarg.png"},
        {2, "Focus", 10, "FocusReduce", "/icons/focus_narrow.png", 11, "FocusAdd", "/icons/focus_enlarg.png"},
    };
    // Builds one command button and adds it to m_buttons, the list that button(),
    // setControlsEnabled() and the connections at the end of the constructor work through. A
    // button left out of the list would be connected to nothing.
    auto makeButton = [this](int code, const char* tip, const char* icon, bool left) {
        auto* b = new CCommandButton(this);
        b->setCommand(code);
        b->setToolTip(QString::fromLatin1(tip));
        b->setIcon(QIcon(skinPath() + QString::fromLatin1(icon)));
        b->setIconSize(QSize(16, 16));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(code == 8 ? QSize(24, 24) : QSize(26, 24));
        // This replaces the style sheet set by the CCommandButton constructor, so the zero radius
        // is repeated here and only the two corners on the outer side are rounded.
        b->setStyleSheet(left ? QStringLiteral("CCommandButton{border-radius:0px;border-top-left-radius:3px;"
                                               "border-bottom-left-radius:3px;}")
                              : QStringLiteral("CCommandButton{border-radius:0px;border-top-right-radius:3px;"
                                               "border-bottom-right-radius:3px;}"));
        m_buttons.append(b);
        return b;
    };
    for (const auto& r : rows) {
        auto* label = new QLabel(tr(r.label), this);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(40, 24);
        buttons->addWidget(makeButton(r.leftCode, r.leftTip, r.leftIcon, true), r.row, 0);
        buttons->addWidget(label, r.row, 1);
        buttons->addWidget(makeButton(r.rightCode, r.rightTip, r.rightIcon, false), r.row, 2);
    }
    padRow->addLayout(buttons);
    main->addLayout(padRow);

    auto* speedRow = new QHBoxLayout;
    speedRow->setContentsMargins(6, 0, 6, 4);
    speedRow->setSpacing(3);
    speedRow->addWidget(new QLabel(tr("Step"), this));
    m_speed = new QSlider(Qt::Horizontal, this);
    m_speed->setRange(1, 8);
    m_speed->setPageStep(1);
    m_speed->setValue(5);
    m_speedValue = new QLabel(this);
    // The label is filled by hand because the slider got its value before the connection below
    // existed. The panel does not report this first value either: code 24 goes out only when the
    // slider changes later.
    m_speedValue->setNum(5);
    connect(m_speed, &QSlider::valueChanged, m_speedValue, qOverload<int>(&QLabel::setNum));
    m_extend = new QToolButton(this);
    m_extend->setCheckable(true);
    m_extend->setIcon(QIcon(skinPath() + QStringLiteral("/icons/extend.png")));
    m_extend->setFixedSize(26, 24);
    m_extend->hide();
    speedRow->addWidget(m_speed);
    speedRow->addWidget(m_speedValue);
    speedRow->addWidget(m_extend);
    main->addLayout(speedRow);

    auto* spacer = new QFrame(this);
    spacer->setFixedHeight(20);
    main->addWidget(spacer);

    auto* lists = new QVBoxLayout;
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(tr("Preset:"), this));
    m_presets = new QComboBox(this);
    m_presets->setFixedHeight(20);
    for (int i = 1; i <= 64; ++i)
        m_presets->addItem(QStringLiteral("%1").arg(i));
    presetRow->addWidget(m_presets);
    m_goto = skinButton(this, QStringLiteral("/buttons/preset_jump.png"), tr("Go To Preset"));
    m_add = skinButton(this, QStringLiteral("/buttons/plus.png"), tr("Set Preset"));
    m_delete = skinButton(this, QStringLiteral("/buttons/reduce.png"), tr("Delete Preset"));
    presetRow->addWidget(m_goto);
    presetRow->addWidget(m_add);
    presetRow->addWidget(m_delete);
    auto* cruiseRow = new QHBoxLayout;
    cruiseRow->addWidget(new QLabel(tr("Cruise:"), this));
    m_cruises = new QComboBox(this);
    m_cruises->setFixedHeight(20);
    m_cruises->addItem(QStringLiteral("1"));
    cruiseRow->addWidget(m_cruises);
    m_start = skinButton(this, QStringLiteral("/buttons/ptz_start.png"), tr("Start Cruise"));
    m_stop = skinButton(this, QStringLiteral("/buttons/ptz_stop.png"), tr("Stop Cruise"));
    m_edit = skinButton(this, QStringLiteral("/buttons/config.png"), tr("Edit Cruise"));
    cruiseRow->addWidget(m_start);
    cruiseRow->addWidget(m_stop);
    cruiseRow->addWidget(m_edit);
    lists->addLayout(presetRow);
    lists->addLayout(cruiseRow);
    main->addLayout(lists);

    connect(m_goto, &QToolButton::clicked, this, &CPtzCtrlPanel::onGotoBtnClicked);
    connect(m_add, &QToolButton::clicked, this, &CPtzCtrlPanel::onAddBtnClicked);
    connect(m_delete, &QToolButton::clicked, this, &CPtzCtrlPanel::onDelBtnClicked);
    connect(m_start, &QToolButton::clicked, this, &CPtzCtrlPanel::onStartBtnClicked);
    connect(m_stop, &QToolButton::clicked, this, &CPtzCtrlPanel::onStopBtnClicked);
    connect(m_edit, &QToolButton::clicked, this, &CPtzCtrlPanel::onEditBtnClicked);

    // One dialog lives as long as the panel, so the preset and stay time chosen last are still
    // there when it is opened again.
    m_cruiseDialog = new CPointTourDialog(this);
    connect(m_cruiseDialog, &CPointTourDialog::cruiseControl, this, &CPtzCtrlPanel::cruiseControl);

    setObjectName(QStringLiteral("PtzCtrlPanel"));
    // In front of the window whose camera it steers, whatever the user clicks there.
    kit::keepPanelWithItsWindow(this);
    resize(200, 100);

    connect(m_pad, &CPTZButtons::clicked, this, &CPtzCtrlPanel::ptzContral);
    for (CCommandButton* b : std::as_const(m_buttons))
        connect(b, &CCommandButton::clicked, this, &CPtzCtrlPanel::ptzContral);
    connect(m_speed, &QSlider::valueChanged, this, &CPtzCtrlPanel::onSpeedValueChange);
}

CCommandButton* CPtzCtrlPanel::button(const QString& toolTip) const
{
    for (CCommandButton* b : m_buttons) {
        if (b->toolTip() == toolTip)
            return b;
    }
    return nullptr;
}

void CPtzCtrlPanel::setControlsEnabled(bool enabled)
{
    // The pad's centre was disabled on its own, and Qt does not enable such a child along with its
    // parent, so it stays without effect. The preset and cruise rows are not touched here.
    m_pad->setEnabled(enabled);
    for (CCommandButton* b : std::as_const(m_buttons))
        b->setEnabled(enabled);
    m_speed->setEnabled(enabled);
}

// Code 24 carries the new speed; CRealPlayWidget::onPTZControl stores it for later commands and
// sends nothing for it.
void CPtzCtrlPanel::onSpeedValueChange(int value)
{
    emit ptzContral(24, value);
}

// Codes 14, 15 and 16 mean go to, set and delete, each with the number shown in the preset box.
// They are the panel's own numbers: CRealPlayWidget::onPTZControl turns 14 into command 19, for
// example.
void CPtzCtrlPanel::onGotoBtnClicked()
{
    emit ptzContral(14, m_presets->currentText().toInt());
}

void CPtzCtrlPanel::onAddBtnClicked()
{
    emit ptzContral(15, m_presets->currentText().toInt());
}

void CPtzCtrlPanel::onDelBtnClicked()
{
    emit ptzContral(16, m_presets->currentText().toInt());
}

// Codes 17 and 18 start and stop the cruise whose number the box shows; the constructor fills in
// only cruise 1.
void CPtzCtrlPanel::onStartBtnClicked()
{
    emit ptzContral(17, m_cruises->currentText().toInt());
}

void CPtzCtrlPanel::onStopBtnClicked()
{
    emit ptzContral(18, m_cruises->currentText().toInt());
}

void CPtzCtrlPanel::onEditBtnClicked()
{
    // Waits here until the dialog is closed; its cruiseControl signals are passed on in the
    // meantime.
    m_cruiseDialog->exec();
}

void CPtzCtrlPanel::placeOver(QWidget* videoWindow)
{
    // Held in a QPointer, which becomes null when the video window is destroyed, so a later
    // resizeEvent does not hand on a dangling pointer.
    m_steered = videoWindow;
    placePanelOver(this, m_steered);
}

void CPtzCtrlPanel::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The place depends on the panel's size, so it is worked out again. A panel the user has moved
    // also goes back over its window at this point.
    placeOver(m_steered);
}
