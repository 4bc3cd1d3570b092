#include "gui/widgets/CTitleBar.h"

#include "gui/widgets/FramelessLook.h"
#include "gui/widgets/KitEnvironment.h"
#include "gui/widgets/ServerWindow.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

CTitleBar::CTitleBar(QWidget* window) : QFrame(window), m_window(window)
{
    m_minButton = new QToolButton(this);
    m_maxButton = new QToolButton(this);
    m_closeButton = new QToolButton(this);
    for (QToolButton* button : {m_minButton, m_maxButton, m_closeButton})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_closeButton->setObjectName("SysClose");
    m_closeButton->setToolTip(tr("Close"));
    m_maxButton->setObjectName("SysMax");
    m_maxButton->setToolTip(tr("Max"));
    m_minButton->setObjectName("SysMin");
    m_minButton->setToolTip(tr("Min"));

    connect(m_minButton, &QToolButton::clicked, this, [this] { onMinimal(); });
    connect(m_maxButton, &QToolButton::clicked, this, [this](bool b) { onMaxNormal(b); });
    connect(m_closeButton, &QToolButton::clicked, this, [this] { onClose(); });

    // With the system frame the window manager draws these buttons.
    if (kit::hasFrame()) {
        m_minButton->hide();
        m_maxButton->hide();
        m_closeButton->hide();
    }
    // The bar is the window's caption: it stays where a hand can take it.
    if (m_window)
        kit::keepCaptionReachable(
            m_window, [bar = QPointer<CTitleBar>(this)] { return bar ? bar->grabArea() : QRect(); });
}

QRect CTitleBar::grabArea() const
{
    if (!m_window)
        return QRect();
    // The buttons keep to the right end of the bar (resizeEvent): the bar left of the leftmost
    // one shown takes the press.
    int right = width();
    for (const QToolButton* button : {m_minButton, m_maxButton, m_closeButton}) {
        if (!button->isHidden())
            right = std::min(right, button->x());
    }
    return QRect(mapTo(m_window, QPoint(0, 0)), QSize(std::max(0, right), height()));
}

void CTitleBar::loadButtonIcons(const QString& skinDir)
{
    setObjectName("DlgTitleBar");
    for (QToolButton* button : {m_minButton, m_maxButton, m_closeButton})
        button->setFixedSize(m_buttonSize);
    m_minButton->setIcon(QIcon(skinDir + "/buttons/sys_min.png"));
    m_maxButton->setIcon(QIcon(skinDir + "/buttons/sys_max.png"));
    m_maxButton->setCheckable(true);
    m_closeButton->setIcon(QIcon(skinDir + "/buttons/sys_cls.png"));
}

void CTitleBar::setTitle(QString title)
{
    m_title = title;
    if (m_window)
        m_window->setWindowTitle(title);
    update();
}

void CTitleBar::setTitleColor(const QColor& color)
{
    m_titleColor = color;
    update();
}

void CTitleBar::setTitleAlignment(int alignment)
{
    m_titleAlignment = alignment;
    update();
}

void CTitleBar::setMinButtonHidden(bool hidden)
{
    m_doubleClickLocked = hidden;
    m_minButton->setHidden(hidden);
}

void CTitleBar::setFollowBar(CTitleBar* bar)
{
    if (!bar)
        return;
    m_follow = true;
    m_followBar = bar;
}

void CTitleBar::moveFollowWindow(int x, int y)
{
    if (m_follow && m_window)
        m_window->move(x, y);
}

void CTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_moving = false;
    if (m_window) {
        // From where the server has the window, not where the program last asked it to be: a
        // manager may have stopped the last drag at the screen's edge, or moved the window itself.
        const QPoint at = kit::placeOnServer(m_window);
        m_windowX = at.x();
        m_windowY = at.y();
        m_workArea = kit::workAreaOnServer(m_window);
    }
    const QPoint global = event->globalPosition().toPoint();
    m_mouseX = global.x();
    m_mouseY = global.y();
}

void CTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_window)
        return;
    // A release the bar never saw ends the drag here.
    if (!(event->buttons() & Qt::LeftButton)) {
        m_dragging = m_moving = false;
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    const QPoint offset(global.x() - m_mouseX, global.y() - m_mouseY);
    // A click that slips a pixel or two is still a click: it neither moves nor restores the window.
    if (!m_moving && offset.manhattanLength() < QApplication::startDragDistance())
        return;
    m_moving = true;
    // A drag restores a maximised window, which then keeps its corner where the maximised one
    // had it, so the caption stays under the mouse.
    if (m_maximized)
        onMaxNormal(true);
    // The program moves the window itself, also under a window manager: a manager handed the move
    // (QWindow::startSystemMove) after the button is already up keeps the window on the pointer
    // until the next click, and that click, meant for a button, ends the move instead.
    // Wherever the hand goes, a strip of the bar stays within the work area, where a press reaches
    // it: a manager's panel over it, or the screen's edge, would leave nothing to take.
    const QPoint to(m_windowX + offset.x(), m_windowY + offset.y());
    m_window->move(
        m_window->isWindow()
            ? kit::reachablePlace(to, grabArea().translated(m_window->geometry().topLeft() - m_window->pos()),
                                  m_workArea)
            : to);
    if (m_followBar) {
        const QRect g = m_window->geometry();
        m_followBar->moveFollowWindow(g.right() + 1, g.top());
    }
}

void CTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = m_moving = false;
    QFrame::mouseReleaseEvent(event);
}

void CTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_doubleClickLocked)
        onMaxNormal(!m_maximized);
}

void CTitleBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const int w = m_closeButton->width();
    const int h = m_closeButton->height();
    const int y = (height() - h) / 2;
    const int closeX = width() - w - 5;
    const int maxX = closeX - w - 2;
    const int minX = maxX - w - 2;
    m_closeButton->move(closeX, y);
    m_maxButton->move(maxX, y);
    m_minButton->move(minX, y);
}

QFont CTitleBar::titleFont() const
{
    QFont bold = font();
    bold.setPointSize(12);
    bold.setWeight(QFont::Bold);
    return bold;
}

void CTitleBar::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setFont(titleFont());
    painter.setPen(m_titleColor);
    painter.drawText(rect(), m_titleAlignment, m_title);
}

CDialogTitle::CDialogTitle(QWidget* window) : CTitleBar(window)
{
    m_maximized = false;
    m_minButton->hide();
}

void CDialogTitle::setSkinPath(const QString& skinDir)
{
    m_skinDir = skinDir;
    loadButtonIcons(skinDir);
    setTitleAlignment(Qt::AlignCenter);
}

void CDialogTitle::onMinimal()
{
    if (m_window)
        m_window->showMinimized();
}

void CDialogTitle::onMaxNormal(bool)
{
    if (!m_window)
        return;
    if (m_maximized) {
        m_window->setGeometry(m_normalGeometry);
        m_maxButton->setIcon(QIcon(m_skinDir + "/buttons/sys_max.png"));
        m_maxButton->setToolTip(tr("Max"));
    } else {
        m_normalGeometry = m_window->geometry();
        QScreen* screen = m_window->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            m_window->setGeometry(screen->availableGeometry());
        m_maxButton->setIcon(QIcon(m_skinDir + "/buttons/sys_normal.png"));
        m_maxButton->setToolTip(tr("Normal"));
    }
    m_maximized = !m_maximized;
    m_maxButton->setChecked(m_maximized);
}

void CDialogTitle::onClose()
{
    if (m_window)
        m_window->hide();
    emit closed();
}
