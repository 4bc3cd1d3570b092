/*
 * Builds the colour panel and places it on the screen, and draws watched tool buttons from style
 * options filled here. A moved slider updates its number label and then calls a change handler,
 * which sends the new value together with the other three in colorChanged. The handlers share the
 * flag m_emit with the methods that move sliders from code: while it is false the labels still
 * follow, but the handlers stay silent. The painter stands apart from the panel, as an event
 * filter that takes over a button's paint event.
 */
#include "gui/liveview/CColorControlWidget.h"

#include "gui/app/Skin.h"
#include "gui/widgets/CTitleBar.h"
#include "gui/widgets/PanelStacking.h"
#include "gui/widgets/ScreenPlacement.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QSlider>
#include <QSpacerItem>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

void centreOnDesktop(QWidget* panel)
{
    QScreen* screen = panel->screen() ? panel->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    panel->move(std::max(area.left(), (area.width() - panel->width()) / 2),
                std::max(area.top(), (area.height() - panel->height()) / 2));
}

void placePanelOver(QWidget* panel, QWidget* videoWindow)
{
    if (!videoWindow) {
        centreOnDesktop(panel);
        return;
    }
    const QPoint middle = videoWindow->mapToGlobal(videoWindow->rect().center());
    // Half the panel's size is taken off the middle to get the top left corner: a window centred
    // at (960, 540) and a panel of 200 by 100 give (860, 490). This is only the wanted place,
    // which the two calls below may shift.
    const QRect wanted(middle - QPoint(panel->width() / 2, panel->height() / 2), panel->size());
    // Never over the grid's other panel: both stay in sight.
    panel->move(kit::besideOtherPanels(panel, kit::fitOnScreen(wanted)).topLeft());
}

CColorControlWidget::CColorControlWidget(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ColorControlWidget"));
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->setAlignment(Qt::AlignTop);

    m_title = new CDialogTitle(this);
    m_title->setMinButtonHidden(true);
    m_title->setTitleColor(Qt::black);
    m_title->setSkinPath(skinPath());
    m_title->maxButton()->hide();
    m_title->setFixedHeight(20);
    m_title->setTitle(QStringLiteral("VideoColor"));
    main->addWidget(m_title);

    m_form = new QWidget(this);
    m_form->resize(249, 117);
    m_form->setWindowTitle(QStringLiteral("Form"));
    auto* grid = new QGridLayout(m_form);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(10, 6, 6, 6);
    // Each row holds the addresses of the member pointers, so that the loop can store the widgets
    // it creates in the members. The row order is the order on screen; the signals take contrast
    // and saturation before hue.
    const struct
    {
        const char* text;
        const char* labelName;
        const char* sliderName;
        const char* valueName;
        QSlider** slider;
        QLabel** value;
    } rows[] = {
        {"Brightness", "m_brightness", "m_chromaSlider", "m_chromaValue", &m_chromaSlider, &m_chromaValue},
        {"Hue", "m_hue", "m_hueSlider", "m_hueValue", &m_hueSlider, &m_hueValue},
        {"Contrast", "m_contrast", "m_contrastSlider", "m_contrastValue", &m_contrastSlider,
         &m_contrastValue},
        {"Saturation", "m_saturation", "m_saturationSlider", "m_saturationValue", &m_saturationSlider,
         &m_saturationValue},
    };
    for (int r = 0; r < 4; ++r) {
        auto* label = new QLabel(tr(rows[r].text), m_form);
        label->setObjectName(QString::fromLatin1(rows[r].labelName));
        label->setMaximumWidth(64);
        auto* slider = new QSlider(Qt::Horizontal, m_form);
        slider->setObjectName(QString::fromLatin1(rows[r].sliderName));
        slider->setRange(1, 128);
        // The value is set before the slider is connected, so it does not reach the label; the
        // label's literal 64 has to match it.
        slider->setValue(64);
        auto* value = new QLabel(QStringLiteral("64"), m_form);
        value->setObjectName(QString::fromLatin1(rows[r].valueName));
        if (r == 0)
            value->setFixedWidth(25);
        grid->addWidget(label, r, 0);
        grid->addWidget(slider, r, 1, 1, 2);
        grid->addWidget(value, r, 3);
        *rows[r].slider = slider;
        *rows[r].value = value;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnDefalut = new QToolButton(m_form);
    m_btnDefalut->setText(tr("Reset"));
    m_btnDefalut->setObjectName(QStringLiteral("m_btnDefalut"));
    m_btnDefalut->setMinimumSize(70, 21);
    m_btnDefalut->setFixedSize(70, 21);
    m_btnSetDefalut = new QToolButton(m_form);
    m_btnSetDefalut->setText(tr("SetDefault"));
    m_btnSetDefalut->setObjectName(QStringLiteral("m_btnSetDefalut"));
    m_btnSetDefalut->setMinimumSize(85, 21);
    buttons->addWidget(m_btnDefalut);
    buttons->addWidget(m_btnSetDefalut);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttons, 4, 0, 1, 4);
    m_btnDefalut->setObjectName(QStringLiteral("ColorToolButton"));
    m_btnSetDefalut->setObjectName(QStringLiteral("ColorToolButton"));
    main->addWidget(m_form);

    // This table copies the slider and label pointers, so it has to come after the loop that
    // creates them.
    const struct
    {
        QSlider* slider;
        QLabel* value;
        void (CColorControlWidget::*slot)(int);
    } links[] = {
        {m_chromaSlider, m_chromaValue, &CColorControlWidget::onBrightnessChanged},
        {m_contrastSlider, m_contrastValue, &CColorControlWidget::onContrastChanged},
        {m_saturationSlider, m_saturationValue, &CColorControlWidget::onSaturationChanged},
        {m_hueSlider, m_hueValue, &CColorControlWidget::onHueChanged},
    };
    for (const auto& link : links) {
        // Connected first, the label shows the new number before the handler sends colorChanged.
        // It hangs on the slider directly, so it also follows while m_emit is false.
        connect(link.slider, &QSlider::valueChanged, link.value, qOverload<int>(&QLabel::setNum));
        connect(link.slider, &QSlider::valueChanged, this, link.slot);
    }
    connect(m_btnDefalut, &QToolButton::clicked, this, &CColorControlWidget::onDefault);
    connect(m_btnSetDefalut, &QToolButton::clicked, this, &CColorControlWidget::onSetDefault);

    // In front of the window whose picture it adjusts, whatever the user clicks there.
    kit::keepPanelWithItsWindow(this);
    resize(200, 100);
    m_btnSetDefalut->hide();
    m_emit = true;
}

void CColorControlWidget::setColorValues(int brightness, int contrast, int saturation, int hue)
{
    // Without this, each slider that changes would send colorChanged with a mix of new and old
    // values. The sliders clamp what lies outside 1 to 128: a brightness of 200 ends as 128.
    m_emit = false;
    m_chromaSlider->setValue(brightness);
    m_contrastSlider->setValue(contrast);
    m_saturationSlider->setValue(saturation);
    m_hueSlider->setValue(hue);
    m_emit = true;
}

// The moved slider passes its value as the argument and the others are read from their widgets, so
// a listener gets the complete set each time. With all four at 64, moving brightness to 70 sends
// (70, 64, 64, 64).
void CColorControlWidget::onBrightnessChanged(int value)
{
    if (m_emit)
        emit colorChanged(value, m_contrastSlider->value(), m_saturationSlider->value(),
                          m_hueSlider->value());
}

void CColorControlWidget::onContrastChanged(int value)
{
    if (m_emit)
        emit colorChanged(m_chromaSlider->value(), value, m_saturationSlider->value(), m_hueSlider->value());
}

void CColorControlWidget::onSaturationChanged(int value)
{
    if (m_emit)
        emit colorChanged(m_chromaSlider->value(), m_contrastSlider->value(), value, m_hueSlider->value());
}

void CColorControlWidget::onHueChanged(int value)
{
    if (m_emit)
        emit colorChanged(m_chromaSlider->value(), m_contrastSlider->value(), m_saturationSlider->value(),
                          value);
}

void CColorControlWidget::onSetDefault()
{
    m_emit = false;
    emit colorDefault(m_chromaSlider->value(), m_contrastSlider->value(), m_saturationSlider->value(),
                      m_hueSlider->value());
    m_emit = true;
}

// Puts the sliders back to 64 silently, then reports once. colorChanged goes out even if they
// stood at 64 already, and defaultColor follows it.
void CColorControlWidget::onDefault()
{
    m_emit = false;
    for (QSlider* slider : {m_chromaSlider, m_hueSlider, m_contrastSlider, m_saturationSlider})
        slider->setValue(64);
    emit colorChanged(64, 64, 64, 64);
    emit defaultColor();
    m_emit = true;
}

void CColorControlWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placePanelOver(this, m_adjusted);
}

void CColorControlWidget::placeOver(QWidget* videoWindow)
{
    // m_adjusted is a QPointer: once the video window is destroyed it reads as null, and the next
    // resize centres the panel on its screen.
    m_adjusted = videoWindow;
    placePanelOver(this, m_adjusted);
}

// ---- tool-button painter ---------------------------------------------------------------------

namespace {
// Null until instance() is first called and again after releaseInstance(). A later instance()
// builds a new painter, which watches no button until it is installed again.
CToolButtonPainter* g_painter = nullptr;

// Collects by hand what the style needs to draw the button, since QToolButton's own
// initStyleOption is protected and out of reach for a filter.
void fillOption(const QToolButton* button, QStyleOptionToolButton* option)
{
    option->initFrom(button);
    option->iconSize = button->iconSize();
    option->text = button->text();
    option->icon = button->icon();
    option->arrowType = button->arrowType();

    const bool down = button->isDown();
    const bool checked = button->isChecked();
    if (down)
        option->state |= QStyle::State_Sunken | QStyle::State_AutoRaise;
    if (checked)
        option->state |= QStyle::State_On | QStyle::State_Selected;
    if (button->autoRaise())
        option->state |= QStyle::State_AutoRaise;
    if (!checked && !down)
        option->state |= QStyle::State_Raised;
    option->subControls = QStyle::SC_ToolButton;
    if (!down) {
        option->state |= QStyle::State_Sunken;
        option->activeSubControls |= QStyle::SC_ToolButton;
    }
    if (button->popupMode() == QToolButton::MenuButtonPopup) {
        option->subControls |= QStyle::SC_ToolButtonMenu;
        option->features |= QStyleOptionToolButton::MenuButtonPopup;
    }
    if (option->arrowType != Qt::NoArrow)
        option->features |= QStyleOptionToolButton::Arrow;
    if (button->popupMode() == QToolButton::DelayedPopup)
        option->features |= QStyleOptionToolButton::PopupDelay;

    // Later steps override earlier ones: the style's hint stands in for a button that follows it,
    // a low-priority default action loses its text, and a missing icon decides last. A button with
    // text but neither icon nor arrow, such as Reset, ends as text only.
    Qt::ToolButtonStyle style = button->toolButtonStyle();
    if (style == Qt::ToolButtonFollowStyle)
        style = Qt::ToolButtonStyle(button->style()->styleHint(QStyle::SH_ToolButtonStyle, option, button));
    if (style == Qt::ToolButtonTextBesideIcon && button->defaultAction() &&
        button->defaultAction()->priority() < QAction::NormalPriority)
        style = Qt::ToolButtonIconOnly;
    if (option->icon.isNull() && option->arrowType == Qt::NoArrow) {
        if (!option->text.isEmpty())
            style = Qt::ToolButtonTextOnly;
        else if (style != Qt::ToolButtonTextOnly)
            style = Qt::ToolButtonIconOnly;
    }
    option->toolButtonStyle = style;
    option->rect = button->rect();
    option->font = button->font();
}
} // namespace

CToolButtonPainter* CToolButtonPainter::instance()
{
    if (!g_painter)
        g_painter = new CToolButtonPainter;
    return g_painter;
}

void CToolButtonPainter::releaseInstance()
{
    delete g_painter;
    g_painter = nullptr;
}

bool CToolButtonPainter::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    // Returning true keeps the event from the button, whose own painting would otherwise follow
    // and draw over this one. Other events and other widgets go on to the base class.
    if (button && event->type() == QEvent::Paint) {
        QStylePainter painter(button);
        QStyleOptionToolButton option;
        fillOption(button, &option);
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
