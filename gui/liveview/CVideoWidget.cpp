#include "gui/liveview/CVideoWidget.h"

#include "gui/app/Skin.h"
#include "gui/liveview/CVideoWnd.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>

CVideoWidget::CVideoWidget(QWidget* parent, int index, int barStyle, int surfaceMode)
    : QFrame(parent), m_index(index)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setObjectName(QStringLiteral("CVideoWidget"));

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(1);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_surface = new QSubWidget(this, index);
    m_strip = m_surface->toolBarStrip();
    m_strip->installEventFilter(this);
    if (surfaceMode == 5)
        m_surface->setModeMarker(5);
    // A bar style above 5 asks for a see-through strip, which a child window on X cannot be; the
    // strip keeps its own dark ground instead (see the render surface).
    Q_UNUSED(barStyle);

    m_stripLayout = new QHBoxLayout(m_strip);
    // Tight enough that the stream box, its text whole, and the six buttons fit the strip of a
    // window in a 16-window grid beside the device tree.
    m_stripLayout->setSpacing(4);
    m_stripLayout->setContentsMargins(6, 0, 6, 0);
    m_surfaceLayout = new QVBoxLayout;
    m_surfaceLayout->setContentsMargins(1, 1, 1, 1);
    m_surfaceLayout->addWidget(m_surface);
    m_mainLayout->addLayout(m_surfaceLayout);

    m_active = false;
    m_handle = m_surface->renderHandle();

    connect(m_surface, &QSubWidget::action, this, &CVideoWidget::slot_onMousePress);
    connect(m_surface, &QSubWidget::sig_sendPtzCommand, this, &CVideoWidget::slot_sendPtzCommand);
    connect(m_surface, &QSubWidget::sig_rightBtnClick, this, &CVideoWidget::slot_OnMouseRightClick);
    connect(m_surface, &QSubWidget::floatingChanged, this, &CVideoWidget::slot_OnFloatingChanged);
    connect(this, &CVideoWidget::sig_setBtnCheck, this, &CVideoWidget::slot_setBtnCheck);
    connect(this, &CVideoWidget::sig_resetWnd, this, &CVideoWidget::slot_resetWnd);
    connect(this, &CVideoWidget::sig_wndMesInfo, this, &CVideoWidget::slot_wndMesInfo);

    // A window reaches its owner only through the grid it lives in.
    if (auto* grid = qobject_cast<CVideoWnd*>(parent)) {
        connect(m_surface, &QSubWidget::sig_RectanglePoint, grid, &CVideoWnd::sig_RectanglePoint);
        connect(m_surface, &QSubWidget::sig_selectRegion, grid, &CVideoWnd::sig_SelectRegion);
        connect(this, &CVideoWidget::sig_activWnd, grid, &CVideoWnd::slot_setActiveWnd);
        connect(this, &CVideoWidget::sig_OnBtnClick, grid,
                qOverload<void*, Btn_Type_EX>(&CVideoWnd::slot_OnWndBtnClicked));
        connect(this, &CVideoWidget::sig_dbWndclick, grid, &CVideoWnd::slot_dbWndClick);
        connect(this, &CVideoWidget::sig_sendPtzCommand, grid, &CVideoWnd::sig_SendPtzCommand);
        connect(this, &CVideoWidget::sig_OnMouseRightBtnClick, grid, &CVideoWnd::slot_OnRightMouseClick);
        connect(this, &CVideoWidget::sig_RectanglePoint, grid, &CVideoWnd::sig_RectanglePoint);
        connect(this, &CVideoWidget::sig_colorBtnClicked, grid, &CVideoWnd::slot_ColorBtnClicked);
        connect(this, &CVideoWidget::sig_ptzBtnClicked, grid, &CVideoWnd::slot_PtzBtnClicked);
    }
}

CVideoWidget::~CVideoWidget() = default;

void CVideoWidget::ensureTitle()
{
    if (m_title)
        return;
    // In a grid of many windows the strip is narrow: a long title ends in an ellipsis.
    // Light on the strip's dark ground through the strip's own style sheet: a sheet of each
    // title's own would be styled apart for every window.
    m_title = new CElidedLabel(QString(), m_strip);
    m_title->setFullText(m_titleText);
    m_stripLayout->insertWidget(0, m_title);
    // Made as the strip shows: shown and placed before the strip is first painted.
    if (m_strip->isVisible()) {
        m_title->show();
        m_stripLayout->activate();
    }
}

void CVideoWidget::releaseTitle()
{
    if (!m_title)
        return;
    m_stripLayout->removeWidget(m_title);
    m_title->hide();
    m_title->deleteLater();
    m_title = nullptr;
}

CElidedLabel* CVideoWidget::titleLabel()
{
    ensureTitle();
    return m_title;
}

void CVideoWidget::OnActive(bool active, bool show)
{
    if (active == m_active)
        return;
    m_active = active;
    m_surface->setActive(active, show);
    update(QRegion(rect()) - QRegion(rect().adjusted(2, 2, -2, -2)));
}

// A drop lands on whatever part of the window is under the pointer: the render frame, or the
// surface around it (all of the window while the frame shows no video).
void CVideoWidget::setSurfaceAcceptDrops(bool accept)
{
    m_surface->setAcceptDrops(accept);
    m_surface->renderFrame()->setAcceptDrops(accept);
}

void CVideoWidget::setSurfaceEventFilter(QObject* filter)
{
    m_surface->installEventFilter(filter);
    m_surface->renderFrame()->installEventFilter(filter);
}

void CVideoWidget::setFishEyeEnable(bool, int) {}

void CVideoWidget::setWndTitle(const QString& title)
{
    m_titleText = title;
    if (m_title)
        m_title->setFullText(title);
}

void CVideoWidget::sendWndMessage(WndMessage_type type, int value, const QString& text)
{
    emit sig_wndMesInfo(type, value, text);
}

void CVideoWidget::setSurfaceStatus(int status)
{
    m_surface->SetWndStatus(status);
}

void CVideoWidget::updateSurface()
{
    m_surface->update();
}

void CVideoWidget::setMouseMode(int mode)
{
    m_surface->setMouseMode(mode);
}

bool CVideoWidget::isRegionMode() const
{
    return m_surface->isRegionMode();
}

bool CVideoWidget::isPlaying() const
{
    return m_surface->isShowing();
}

bool CVideoWidget::isSurfaceFloating() const
{
    return m_surface->isFloating();
}

void CVideoWidget::setKeepProportion(bool keep)
{
    m_surface->setKeepProportion(keep);
}

void CVideoWidget::setAspect(double aspect)
{
    m_surface->setAspect(aspect);
}

void CVideoWidget::setVideoAspect(double aspect)
{
    m_surface->setVideoAspect(aspect);
}

void CVideoWidget::setAutoProportion(bool on)
{
    m_surface->setAutoProportion(on);
}

void CVideoWidget::moveBar()
{
    // The strip is a child of the surface: its top-left corner goes to the surface's (2, 1).
    if (m_active)
        m_strip->move(m_strip->parentWidget()->mapFromGlobal(m_surface->mapToGlobal(QPoint(2, 1))));
}

QRect CVideoWidget::surfaceGeometry(QPoint* globalPos) const
{
    return m_surface->renderFrameGeometry(globalPos);
}

void CVideoWidget::showPicture(const QString& text)
{
    m_surface->showPicture(text);
}

void CVideoWidget::hidePicture()
{
    m_surface->hidePicture();
}

CVideoFrame* CVideoWidget::renderFrame() const
{
    return m_surface->renderFrame();
}

void CVideoWidget::setSubFloating(bool floating)
{
    m_surface->setFloating(floating);
}

void CVideoWidget::slot_onMousePress(QSubWidget*)
{
    emit sig_activWnd(m_handle);
}

void CVideoWidget::slot_OnMouseRightClick()
{
    emit sig_activWnd(m_handle);
    emit sig_OnMouseRightBtnClick(m_handle);
}

void CVideoWidget::slot_dbVideoWidget()
{
    emit sig_dbWndclick(m_handle);
}

void CVideoWidget::slot_sendPtzCommand(int command, int type)
{
    emit sig_sendPtzCommand(m_handle, command, type);
}

void CVideoWidget::slot_RectanglePoint(QPoint start, QPoint cur)
{
    emit sig_RectanglePoint(m_handle, start, cur);
}

void CVideoWidget::slot_OnFloatingChanged(bool floating)
{
    emit floatingChanged(m_handle, floating);
}

void CVideoWidget::slot_OnChangeProtortion(int index)
{
    emit sig_activWnd(m_handle);
    emit sig_ChangeProtortion(m_handle, index);
    setFocus(Qt::OtherFocusReason);
}

void CVideoWidget::slot_OnChangeFishMode(int index)
{
    emit sig_activWnd(m_handle);
    emit sig_ChangeFishMode(m_handle, index);
    setFocus(Qt::OtherFocusReason);
}

void CVideoWidget::slot_setBtnCheck(Btn_Type_EX, bool) {}

void CVideoWidget::slot_resetWnd()
{
    m_surface->resetMouseModes();
    m_titleText.clear();
    if (m_title)
        m_title->setFullText(QString());
}

void CVideoWidget::slot_wndMesInfo(WndMessage_type type, int, QString text)
{
    if (type == Msg_Title) {
        m_titleText = text;
        if (m_title)
            m_title->setFullText(text);
    } else if (type == Msg_Text) {
        m_surface->setStatusText(text);
    }
}

void CVideoWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(
        QPen(skinColor(m_active ? SkinColor_VideoWidgetSelected : SkinColor_VideoWidgetUnSelected), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CVideoWidget::resizeEvent(QResizeEvent* event)
{
    m_strip->setFixedSize(std::max(0, width() - 4), m_strip->height());
    QFrame::resizeEvent(event);
}

void CVideoWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A surface that floated comes back into its window.
    if (!m_surface->isFloating() && m_surfaceLayout->indexOf(m_surface) < 0)
        m_surfaceLayout->addWidget(m_surface);
}

void CVideoWidget::hideEvent(QHideEvent* event)
{
    m_strip->hide();
    QFrame::hideEvent(event);
}

bool CVideoWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_strip && event->type() == QEvent::Show)
        ensureTitle();
    return QFrame::eventFilter(watched, event);
}
