/*
 * Shows a column of 60-pixel rows at the right edge of a target widget, where pressing a row
 * toggles its action and shows or hides a panel to the left of the bar. Mouse movement expands the
 * bar at once; when the pointer leaves, an animation lowers the fader to 0 within a second, and
 * its end collapses the bar to a thin strip. Row and panel follow each other both ways: a toggled
 * action shows or hides its panel, and a panel's Hide event unchecks its row.
 */
#include "gui/liveview/SideBar.h"

#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CPtzCtrlPanel.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>

namespace {
// Shared by every side bar of the process; made by the first one.
QPointer<CColorControlWidget> g_colorPanel;
QPointer<CPtzCtrlPanel> g_ptzPanel;
} // namespace

CColorControlWidget* SideBar::colorPanel()
{
    return g_colorPanel;
}

CPtzCtrlPanel* SideBar::ptzPanel()
{
    return g_ptzPanel;
}

SideBar::SideBar(QWidget* parent) : QFrame(parent)
{
    m_animation = new QPropertyAnimation(this, "fader", this);
    m_animation->setDuration(1000);
    m_animation->setEndValue(0.0f);
    // The signal comes when a fade runs to its end, not on stop(), so expandNow can break off a
    // fade without collapsing the bar.
    connect(m_animation, &QPropertyAnimation::finished, this, qOverload<>(&SideBar::onAnimationFinished));

    resize(sizeHint());
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::SubWindow);
    setWindowOpacity(0.9);

    // The bar that makes a panel is its parent and event filter. The panel dies with that bar, the
    // QPointer then turns null, and the next bar constructed makes a new one.
    if (!g_colorPanel) {
        g_colorPanel = new CColorControlWidget(this);
        g_colorPanel->installEventFilter(this);
        g_colorPanel->hide();
    }
    if (!g_ptzPanel) {
        g_ptzPanel = new CPtzCtrlPanel(this);
        g_ptzPanel->installEventFilter(this);
        g_ptzPanel->hide();
    }

    // The order matters: eventFilter finds the PTZ item at index 0 and the colour item at index 1.
    QAction* ptz = addAction(tr("PTZ"), QIcon());
    QAction* color = addAction(tr("VideoColor"), QIcon());
    connect(ptz, &QAction::toggled, this, &SideBar::onPTZContral);
    connect(color, &QAction::toggled, this, &SideBar::onColorContral);
}

SideBar::~SideBar() = default;

// Two items give 120 pixels, so an expanded or locked bar is 40 by 120. Collapsed over a target 90
// high it is 12 by 90.
QSize SideBar::sizeHint() const
{
    const int height = int(m_actions.size()) * kItemHeight;
    if (m_collapsed && !m_locked)
        return QSize(12, m_target ? std::min(height, m_target->height()) : height);
    return QSize(40, height);
}

void SideBar::attachTo(QWidget* target)
{
    raise();
    m_target = target;
}

void SideBar::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    show();
}

void SideBar::setPainting(bool on)
{
    m_painting = on;
    repaint();
}

QAction* SideBar::addAction(QAction* action)
{
    action->setCheckable(true);
    m_actions.append(action);
    return action;
}

QAction* SideBar::addAction(const QString& text, const QIcon& icon)
{
    auto* action = new QAction(icon, text, this);
    return addAction(action);
}

void SideBar::onColorContral(bool show)
{
    if (!g_colorPanel)
        return;
    // Puts the panel's right edge at the bar's left edge, level with the second row: a bar at
    // global (500, 100) and a panel 200 wide give (300, 160).
    if (show)
        g_colorPanel->move(mapToGlobal(QPoint(0, kItemHeight)) - QPoint(g_colorPanel->width(), 0));
    g_colorPanel->setVisible(show);
}

void SideBar::onPTZContral(bool show)
{
    if (!g_ptzPanel)
        return;
    if (show)
        g_ptzPanel->move(mapToGlobal(QPoint(0, 0)) - QPoint(g_ptzPanel->width(), 0));
    g_ptzPanel->setVisible(show);
}

void SideBar::expandNow()
{
    m_animation->stop();
    m_fader = 1.0f;
    m_collapsed = false;
    resize(sizeHint());
    replace();
    update();
}

// Sets the bar against the target's right edge, centred vertically: 40 by 120 in a 400 by 300
// target lands at (360, 90). The way through global coordinates lets the target be a widget other
// than the parent.
void SideBar::replace()
{
    if (!m_target)
        return;
    resize(sizeHint());
    const QPoint local(std::max(0, m_target->width() - width()),
                       std::max(0, m_target->height() - height()) / 2);
    const QPoint global = m_target->mapToGlobal(local);
    const QPoint here = parentWidget() ? parentWidget()->mapFromGlobal(global) : global;
    if (pos() != here)
        move(here);
}

void SideBar::onAnimationFinished(bool automatic)
{
    // Only a fade that reached 0 collapses the bar. The fader then returns to 1, so the next
    // expansion starts at full strength.
    if (automatic && m_fader <= 0.0f) {
        m_animation->stop();
        m_fader = 1.0f;
        m_collapsed = true;
        resize(sizeHint());
        replace();
        update();
    }
    m_fader = 1.0f;
    resize(sizeHint());
    replace();
    update();
}

bool SideBar::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        expandNow();
        break;
    case QEvent::Enter:
        m_painting = true;
        update();
        break;
    case QEvent::Leave:
        if (!m_locked && !m_collapsed) {
            m_animation->setStartValue(m_fader);
            m_animation->start();
        }
        // Leaving across the right edge also stops the painting until the next Enter; on the other
        // sides the bar stays drawn.
        if (mapFromGlobal(QCursor::pos()).x() >= width())
            m_painting = false;
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

// Unchecking emits toggled(false), which hides a panel already hidden, so the exchange ends there.
// The size checks keep at() in range before the items are added.
bool SideBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        if (watched == g_ptzPanel && m_actions.size() > 0)
            m_actions.at(0)->setChecked(false);
        else if (watched == g_colorPanel && m_actions.size() > 1)
            m_actions.at(1)->setChecked(false);
    }
    return QFrame::eventFilter(watched, event);
}

QAction* SideBar::itemAt(const QPoint& pos) const
{
    const int top = (height() - int(m_actions.size()) * kItemHeight) / 2;
    // The test against top is needed because integer division rounds toward zero: with top at 90,
    // a y of 40 would give -50 / 60 = 0 and hit the first row.
    const int row = pos.y() >= top ? (pos.y() - top) / kItemHeight : -1;
    return row >= 0 && row < m_actions.size() ? m_actions.at(row) : nullptr;
}

void SideBar::paintEvent(QPaintEvent*)
{
    if (!m_painting)
        return;
    QPainter p(this);
    if (isCollapsed()) {
        p.drawPixmap(QPoint(1, height() / 2), QPixmap(QStringLiteral(":/resources/images/arrow_left.png")));
        return;
    }
    // Alpha runs from 200 at full fader to 0. It applies to fills and lines; icons and text ignore
    // it.
    const int a = int(m_fader * 200);
    QFont font(QStringLiteral("Helvetica Neue"));
    p.setFont(font);
    const QRect area = rect();
    p.fillRect(area, QColor(125, 125, 125, a));
    p.setPen(QColor(125, 125, 125, a));
    p.drawLine(area.topRight(), area.bottomRight());
    // Must match the calculation in itemAt, or clicks would land on a different row than the one
    // drawn.
    const int top = (height() - int(m_actions.size()) * kItemHeight) / 2;
    for (int i = 0; i < m_actions.size(); ++i) {
        QAction* action = m_actions.at(i);
        const QRect row(0, top + i * kItemHeight, width(), kItemHeight);
        if (action->isChecked()) {
            p.fillRect(row, QColor(19, 19, 19, a));
            p.setPen(QColor(9, 9, 9, a));
            p.drawLine(row.topLeft(), row.topRight());
        } else {
            p.setPen(QColor(15, 15, 15, a));
            p.drawLine(row.topLeft(), row.topRight());
            p.setPen(QColor(55, 55, 55, a));
            p.drawLine(row.topLeft() + QPoint(0, 1), row.topRight() + QPoint(0, 1));
        }
        if (i == m_actions.size() - 1) {
            p.setPen(QColor(15, 15, 15, a));
            p.drawLine(row.bottomLeft() - QPoint(0, 1), row.bottomRight() - QPoint(0, 1));
            p.setPen(QColor(55, 55, 55, a));
            p.drawLine(row.bottomLeft(), row.bottomRight());
        }
        const QRect iconArea(row.left(), row.top() + 4, row.width(), row.height() - 22);
        action->icon().paint(&p, iconArea, Qt::AlignCenter);
        p.setPen(action->isChecked() ? QColor(255, 255, 255) : QColor(217, 217, 217));
        p.drawText(QRect(row.left(), row.bottom() - 17, row.width(), 14), Qt::AlignCenter, action->text());
    }
}

void SideBar::mousePressEvent(QMouseEvent* event)
{
    QAction* action = itemAt(event->position().toPoint());
    if (action) {
        // toggle() runs the panel slots at once, so the panel is already shown or hidden when
        // itemPressed goes out.
        action->toggle();
        m_pressed = action;
        emit itemPressed(action);
        repaint();
    }
    QFrame::mousePressEvent(event);
}

void SideBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (QAction* action = itemAt(event->position().toPoint()))
        emit itemClicked(action);
    repaint();
    m_pressed = nullptr;
    QFrame::mouseReleaseEvent(event);
}
