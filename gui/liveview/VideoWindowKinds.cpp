/*
 * Defines four variants of the common video window, for playback, tour, alarm and decoder use,
 * which differ in their buttons and in how they take activation. A button click ends in
 * sig_OnBtnClick with the window's render handle and a Btn_Type_EX value, so a receiver can tell
 * which window and which button it was. Messages travel the other way through slot_wndMesInfo,
 * which sets the playback slider and speed label. The playback controls exist only after
 * setUpControls has run; until then their pointers are unset, and the methods reachable from
 * outside test m_slider on behalf of the whole set.
 */
#include "gui/liveview/VideoWindowKinds.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

namespace {

// The 18-pixel limit lets the button fit the 20-pixel strip. With TabFocus a click does not take
// the keyboard focus from another widget.
QToolButton* smallStripButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setMaximumSize(18, 18);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The second image serves the Active mode while the button is off. A checkable button also shows
// it while checked, so its state stays visible when the mouse is elsewhere.
QToolButton* pictureButton(QWidget* parent, const QString& normal, const QString& pressed,
                           bool checkable = false)
{
    auto* button = new QToolButton(parent);
    QIcon icon(normal);
    icon.addFile(pressed, QSize(), QIcon::Active, QIcon::Off);
    if (checkable)
        icon.addFile(pressed, QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setCheckable(checkable);
    return button;
}

} // namespace

// ---- playback window -------------------------------------------------------------------------

CPlayViewWidget::CPlayViewWidget(QWidget* parent, int index) : CVideoWidget(parent, index, 5, 0)
{
    // The controls stay unmade: a playback window shows the picture only. Its strip, no height,
    // gets no window of its own up front (a raise here would make one for each window of a grid);
    // it is raised once its window is made active.
    toolBarStrip()->setFixedHeight(0);
}

void CPlayViewWidget::setActived(bool active)
{
    OnActive(active, false);
}

// Kept for the controls' wiring; no window calls it.
void CPlayViewWidget::setUpControls()
{
    m_config = smallStripButton(toolBarStrip());
    m_config->setStyleSheet(QStringLiteral(
        "QToolButton{border:0px;}QToolButton:hover{border:1px solid #cccccc;border-radius:3px;}"));
    m_config->setIcon(QIcon(QStringLiteral(":/resources/images/configIcon.png")));
    stripLayout()->addWidget(m_config);

    // This bar and the play bar below are children of the window itself, not of the strip, so the
    // strip's layout does not place them.
    m_topToolBar = new QWidget(this);
    m_topToolBar->setObjectName(QStringLiteral("topToolBar"));
    m_topToolBar->setFixedSize(130, 20);
    auto* top = new QHBoxLayout(m_topToolBar);
    m_open = pictureButton(m_topToolBar, QStringLiteral(":/resources/images/play_open.png"),
                           QStringLiteral(":/resources/images/play_open_press.png"));
    m_capture = pictureButton(m_topToolBar, QStringLiteral(":/resources/images/play_screenshot.png"),
                              QStringLiteral(":/resources/images/play_screenshot_press.png"));
    m_save = pictureButton(m_topToolBar, QStringLiteral(":/resources/images/play_save.png"),
                           QStringLiteral(":/resources/images/play_save_press.png"), true);
    top->addWidget(m_open);
    top->addWidget(m_capture);
    top->addWidget(m_save);
    m_topToolBar->raise();
    m_topToolBar->hide();

    m_playToolBar = new QWidget(this);
    m_playToolBar->setObjectName(QStringLiteral("playToolBar"));
    auto* play = new QHBoxLayout(m_playToolBar);
    m_slider = new QSlider(Qt::Horizontal, m_playToolBar);
    // Positions are thousandths of the whole: a handle a quarter of the way along reports 250.
    m_slider->setRange(0, 1000);
    m_play = new QToolButton(m_playToolBar);
    QIcon playIcon(QStringLiteral(":resources/images/pause.png"));
    playIcon.addFile(QStringLiteral(":resources/images/play.png"), QSize(), QIcon::Normal, QIcon::On);
    m_play->setIcon(playIcon);
    m_play->setCheckable(true);
    m_stop = pictureButton(m_playToolBar, QStringLiteral(":/resources/images/stop_normal.png"),
                           QStringLiteral(":/resources/images/stop_press.png"));
    m_faster = pictureButton(m_playToolBar, QStringLiteral(":/resources/images/fast_normal.png"),
                             QStringLiteral(":/resources/images/fast_press.png"));
    m_slower = pictureButton(m_playToolBar, QStringLiteral(":/resources/images/slow_normal.png"),
                             QStringLiteral(":/resources/images/slow_press.png"));
    m_label = new QLabel(m_playToolBar);
    m_speed = new QLabel(m_playToolBar);
    play->addWidget(m_slider);
    // The list type is spelled out because the buttons and labels have different pointer types,
    // from which a braced list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{m_play, m_stop, m_faster, m_slower, m_label, m_speed})
        play->addWidget(w);

    connect(m_slider, &QSlider::sliderReleased, this, &CPlayViewWidget::slot_sliderReleased);
    connect(m_slider, &QSlider::sliderPressed, this, &CPlayViewWidget::slot_sliderPresed);
    connect(m_config, &QToolButton::clicked, this, &CPlayViewWidget::slot_configClicked);
    connect(m_open, &QToolButton::clicked, this, &CPlayViewWidget::slot_openClicked);
    connect(m_capture, &QToolButton::clicked, this, &CPlayViewWidget::slot_captureClicked);
    connect(m_save, &QToolButton::clicked, this, &CPlayViewWidget::slot_saveClicked);
    connect(m_play, &QToolButton::clicked, this, &CPlayViewWidget::slot_playClicked);
    connect(m_stop, &QToolButton::clicked, this, &CPlayViewWidget::slot_stopClicked);
    connect(m_faster, &QToolButton::clicked, this, &CPlayViewWidget::slot_quickClicked);
    connect(m_slower, &QToolButton::clicked, this, &CPlayViewWidget::slot_slowClicked);
    // The parent's class is not known here, so its meta object is asked for the slot by signature.
    // A parent without it is left unconnected, which avoids the runtime warning of a failed
    // string-based connect. The parent at the time of this call is the one that counts.
    if (parentWidget() && parentWidget()->metaObject()->indexOfSlot("slot_SliderMoved(int)") >= 0)
        connect(this, SIGNAL(sig_sliderMoved(int)), parentWidget(), SLOT(slot_SliderMoved(int)));
}

// Returns the controls to their idle state, or does nothing when they were never made. The changes
// emit neither clicked nor sliderReleased, the signals wired in setUpControls, so no button press
// or seek is reported.
void CPlayViewWidget::resetControls()
{
    if (!m_slider)
        return;
    m_save->setChecked(false);
    m_play->setChecked(false);
    m_slider->setValue(0);
    m_speed->clear();
}

void CPlayViewWidget::slot_sliderReleased()
{
    // Cleared before the signal, so that a receiver answering at once with Msg_PlayPos can already
    // move the slider.
    m_sliderHeld = false;
    emit sig_sliderMoved(m_slider ? m_slider->value() : 0);
}

// While the handle is held, slot_wndMesInfo drops incoming play positions; otherwise they would
// pull it away from under the mouse.
void CPlayViewWidget::slot_sliderPresed()
{
    m_sliderHeld = true;
}

// Reports the click and leaves the playing to the receiver. The same value goes out whether the
// click checked or unchecked the button.
void CPlayViewWidget::slot_playClicked()
{
    emit sig_OnBtnClick(renderHandle(), Btn_Play);
}

void CPlayViewWidget::slot_stopClicked()
{
    emit sig_OnBtnClick(renderHandle(), Btn_Stop);
}

void CPlayViewWidget::slot_quickClicked()
{
    emit sig_OnBtnClick(renderHandle(), Btn_Fast);
}

void CPlayViewWidget::slot_slowClicked()
{
    emit sig_OnBtnClick(renderHandle(), Btn_Slow);
}

// The save button reports Btn_Record. Its checked state has already changed by the time clicked
// arrives, and resetControls clears it.
void CPlayViewWidget::slot_saveClicked()
{
    emit sig_OnBtnClick(renderHandle(), Btn_Record);
}

void CPlayViewWidget::slot_captureClicked()
{
    emit sig_OnBtnClick(renderHandle(), Btn_Capture);
}

void CPlayViewWidget::slot_openClicked()
{
    emit sig_OnBtnClick(renderHandle(), Btn_Open);
}

// Names this window as the active one first, so directly connected receivers have switched to it
// when the button report arrives. The other playback buttons send only the report.
void CPlayViewWidget::slot_configClicked()
{
    emit sig_activWnd(renderHandle());
    emit sig_OnBtnClick(renderHandle(), Btn_Config);
}

// Does nothing, so a request to check a button leaves the playback controls as they are.
void CPlayViewWidget::slot_setBtnCheck(Btn_Type_EX, bool) {}

// Handles play position and speed here and passes other types, such as title and status text, to
// the base class. Without controls, both playback messages are dropped rather than passed on.
void CPlayViewWidget::slot_wndMesInfo(WndMessage_type type, int value, QString text)
{
    if (type == Msg_PlayPos) {
        if (m_slider && !m_sliderHeld)
            m_slider->setValue(value);
    } else if (type == Msg_PlaySpeed) {
        if (!m_slider)
            return;
        QString speed;
        // The speed is value / 1024: 256 shows 1/4X and 4096 shows 4X. A value outside the list,
        // such as 3000, leaves the text empty and so clears the label.
        switch (value) {
        case 128:
            speed = tr("1/8X");
            break;
        case 256:
            speed = tr("1/4X");
            break;
        case 512:
            speed = tr("1/2X");
            break;
        case 1024:
            speed = tr("1X");
            break;
        case 2048:
            speed = tr("2X");
            break;
        case 4096:
            speed = tr("4X");
            break;
        case 8192:
            speed = tr("8X");
            break;
        default:
            break;
        }
        m_speed->setText(speed);
    } else {
        CVideoWidget::slot_wndMesInfo(type, value, text);
    }
}

void CPlayViewWidget::resizeEvent(QResizeEvent* event)
{
    // The strip keeps its zero height: the base class's resize is skipped on purpose.
    QWidget::resizeEvent(event);
}

// ---- tour window -----------------------------------------------------------------------------

CTourViewWidget::CTourViewWidget(QWidget* parent, int index, int barStyle, int surfaceMode)
    : CVideoWidget(parent, index, barStyle, surfaceMode)
{
    m_close = smallStripButton(toolBarStrip());
    m_close->setToolTip(tr("Close"));
    m_close->setIcon(QIcon(QStringLiteral(":/resources/images/close.png")));
    stripLayout()->addWidget(m_close);
    // Puts the strip above its sibling widgets, which could otherwise cover the close button.
    toolBarStrip()->raise();
    connect(m_close, &QToolButton::clicked, this, &CTourViewWidget::slot_onStopClick);
}

// Closing is reported as Btn_Stop, after the window has been named as the active one. The window
// does not close itself here.
void CTourViewWidget::slot_onStopClick()
{
    emit sig_activWnd(renderHandle());
    emit sig_OnBtnClick(renderHandle(), Btn_Stop);
}

// The second argument is ignored and the base class gets false. The base call must come first,
// because the strip then follows isActive(), the resulting state, and not the argument.
void CTourViewWidget::OnActive(bool active, bool)
{
    CVideoWidget::OnActive(active, false);
    // Only the active tour window shows its title and close button.
    toolBarStrip()->setVisible(isActive());
}

// Empty, so the base class's show handling does not run and showing the window leaves the strip as
// OnActive set it.
void CTourViewWidget::showEvent(QShowEvent*) {}

// ---- alarm and decoder windows ---------------------------------------------------------------

CAlarmWidget::CAlarmWidget(QWidget* parent, int index) : CVideoWidget(parent, index, 5, 0)
{
    m_stop = smallStripButton(toolBarStrip());
    // The picture is a style sheet background instead of an icon, so the button needs no setIcon
    // call.
    m_stop->setStyleSheet(
        QStringLiteral("QToolButton{background-image:url(:/resources/images/stop.png);border:0px;}"
                       "QToolButton:hover{border:1px solid #cccccc;border-radius:3px;}"));
    stripLayout()->addWidget(m_stop);
    connect(m_stop, &QToolButton::clicked, this, &CAlarmWidget::slot_onStopClick);
}

void CAlarmWidget::setActived(bool active)
{
    OnActive(active, false);
}

// Same order as in the tour window: activation first, then the stop report for the same handle.
void CAlarmWidget::slot_onStopClick()
{
    emit sig_activWnd(renderHandle());
    emit sig_OnBtnClick(renderHandle(), Btn_Stop);
}

// Ignores check requests; the stop button is not checkable and has no state to set.
void CAlarmWidget::slot_setBtnCheck(Btn_Type_EX, bool) {}

// Adds nothing to the base class except the fixed arguments 5 and 0, which the playback and alarm
// windows pass too; the tour window lets its creator choose them.
CDecoderWidget::CDecoderWidget(QWidget* parent, int index) : CVideoWidget(parent, index, 5, 0) {}
