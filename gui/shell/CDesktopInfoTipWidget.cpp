/*
 * Shows the count of unprocessed alarms beside an animation in a frameless window that the user
 * can drag. The constructor takes the height from the animation's first picture and links the tip
 * with the function manager in both directions; count updates then switch text, colour and
 * animation together. The tip's menu and the manager's signal share one toggle for hiding and
 * showing. Two free functions work out the start position and register the page creators.
 */
#include "gui/shell/CDesktopInfoTipWidget.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/app/Skin.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/widgets/CMyCloudWidget.h"
#include "gui/widgets/WindowStacking.h"

#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QPainterPath>
#include <QRegion>

namespace {

// Where a drag took hold of the tip, as an offset from its frame's corner. There is one tip.
int g_dragX = 0;
int g_dragY = 0;

} // namespace

CDesktopInfoTipWidget::CDesktopInfoTipWidget(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CDesktopInfoTipWidget"));
    setWindowModality(Qt::NonModal);
    resize(141, 45);
    // Opaque: under a compositing manager a see-through tip lets the video beneath show through
    // the count.
    m_grid = new QGridLayout(this);
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    m_grid->setSpacing(6);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_labelMovie = new QLabel(this);
    m_labelMovie->setObjectName(QStringLiteral("labelMovie"));
    m_labelMovie->setAlignment(Qt::AlignCenter);
    m_grid->addWidget(m_labelMovie, 0, 2);
    m_labelInfo = new QLabel(this);
    m_labelInfo->setObjectName(QStringLiteral("labelInfo"));
    QFont font(QStringLiteral("Arial"), 28);
    font.setBold(true);
    m_labelInfo->setFont(font);
    m_labelInfo->setAlignment(Qt::AlignCenter);
    m_grid->addWidget(m_labelInfo, 0, 3);
    setWindowTitle(QString());
    setToolTip(tr("Tarvo Alarm Tip"));
    m_labelMovie->setText(tr("Movie"));
    m_labelInfo->setText(tr("0"));

    setObjectName(QStringLiteral("DesktopInfoTipWidget"));
    // The movie is a child of the tip because a QLabel does not take ownership of the movie it
    // shows.
    m_movie = new QMovie(skinPath() + QStringLiteral("/image/alarmtip.gif"), QByteArray(), this);
    // Started once only to learn the size of its pictures.
    m_movie->start();
    // Without a readable picture this size is 0 by 0, and the check further down then leaves the
    // height unfixed.
    const QSize frame = m_movie->currentPixmap().size();
    m_movie->stop();
    m_labelMovie->setMovie(m_movie);
    m_labelMovie->setObjectName(QStringLiteral("DesktopInfoForwordMovie"));
    m_labelMovie->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_labelInfo->setObjectName(QStringLiteral("DesktopInfoLabel"));
    m_labelInfo->setToolTip(tr("Unprocessed alarms") + QLatin1Char('\n') +
                            tr("Double click to see the messages"));
    m_labelInfo->setStyleSheet(QStringLiteral("color: black;"));
    if (frame.height() > 0)
        setFixedHeight(frame.height());

    m_visible = true;
    setToolTip(tr("Double click to see the messages"));

    // Over every window of the program, in every state of the main window, under a window
    // manager too.
    kit::floatOverTheProgram(this);
    // The count stays readable over full-screen video without hiding the video's own controls.
    kit::keepClearOfFullScreenControls(this);

    CFuncWidgetManager* manager = CFuncWidgetManager::instance();
    connect(this, &CDesktopInfoTipWidget::setActionText, manager, &CFuncWidgetManager::onSetActionText);
    connect(manager, &CFuncWidgetManager::setAlarmTipWidget, this,
            &CDesktopInfoTipWidget::onSetAlarmTipWidget);
}

// Zero and negative counts both show a black "0" with the animation stopped. Going from 3 to 4
// changes only the number, as a running movie is not started again.
void CDesktopInfoTipWidget::onUpdateUnprocessedInfoNum(int, int unprocessed)
{
    if (unprocessed <= 0) {
        m_labelInfo->setText(QStringLiteral("0"));
        m_labelInfo->setStyleSheet(QStringLiteral("color: black;"));
        m_movie->stop();
    } else {
        m_labelInfo->setText(QString::number(unprocessed));
        m_labelInfo->setStyleSheet(QStringLiteral("color: red;"));
        if (m_movie->state() != QMovie::Running)
            m_movie->start();
    }
}

// The action text names what the next toggle will do, so hiding sends "Show alarm tip". A direct
// hide() or show() would leave m_visible and that text out of step with the window.
void CDesktopInfoTipWidget::onSetAlarmTipWidget()
{
    if (m_visible) {
        emit setActionText(tr("Show alarm tip"));
        hide();
        m_visible = false;
    } else {
        emit setActionText(tr("Hide alarm tip"));
        show();
        m_visible = true;
    }
}

void CDesktopInfoTipWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Measured from the frame's corner because move() places a top-level window by its frame;
        // the grabbed point so stays under the pointer.
        const QPoint offset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        g_dragX = offset.x();
        g_dragY = offset.y();
        event->accept();
    } else if (event->button() == Qt::RightButton) {
        if (!m_menu) {
            m_menu = new QMenu(this);
            m_menu->setObjectName(QStringLiteral("AlarmTipMenu"));
            QAction* hide = m_menu->addAction(tr("Hide"));
            connect(hide, &QAction::triggered, this, &CDesktopInfoTipWidget::onSetAlarmTipWidget);
        }
        m_menu->popup(QCursor::pos());
    }
}

void CDesktopInfoTipWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPosition().toPoint() - QPoint(g_dragX, g_dragY));
        event->accept();
    }
}

void CDesktopInfoTipWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit showFunction(FuncWidget_AlarmInfo);
}

void CDesktopInfoTipWidget::resizeEvent(QResizeEvent* event)
{
    QPainterPath path;
    // At a height of 45 the radius of 27 is more than half, so Qt limits it to 22.5 vertically.
    // The mask has to follow every size change.
    path.addRoundedRect(QRectF(rect()), 27, 27);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
}

QPoint alarmTipPlace(const QRect& screen, const QSize& tip, const CMainTabBar* strip)
{
    // On a screen 1920 wide that starts at 0, a tip 141 wide gets x = 1920 - 141 - 40 = 1739 and y
    // = 70.
    const QPoint fallback(screen.left() + screen.width() - tip.width() - 40, screen.top() + 70);
    if (!strip)
        return fallback;
    const QRect band = strip->freeBand(screen.width());
    // A few pixels from the buttons on the band's right, so the tip does not touch them.
    const int gap = 8;
    if (band.width() < tip.width() + gap || band.height() < tip.height())
        return fallback;
    // QRect::right() is the last pixel inside, hence the + 1. A band from x 1000, 300 wide, has
    // right() 1299 and puts a 141 wide tip at 1151, which leaves the 8 pixels free.
    return screen.topLeft() +
           QPoint(band.right() + 1 - gap - tip.width(), band.top() + (band.height() - tip.height()) / 2);
}

// Registers functions, not widgets: a page is built when its creator runs, without a parent and
// with the int argument ignored.
void registerShellPages()
{
    CFuncWidgetManager::setPageCreator(FuncWidget_DesktopTip,
                                       [](int) -> QWidget* { return new CDesktopInfoTipWidget; });
    CFuncWidgetManager::setPageCreator(FuncWidget_Cloud, [](int) -> QWidget* { return new CMyCloudWidget; });
}
