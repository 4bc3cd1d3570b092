/*
 * Drives a strip between a wide state and a narrow one showing an arrow. Mouse moves widen it at
 * once, while leaving it starts a fade of m_fader towards 0, whose end makes it narrow. Each
 * change of state goes through reanchor, which sets the size first and then the position that
 * depends on it. A detached strip counts as wide and does not fade on leaving.
 */
#include "gui/widgets/CFancyTabBar.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPolygon>
#include <QPropertyAnimation>
#include <algorithm>

CFancyTabBar::CFancyTabBar(QWidget* parent) : QFrame(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    // The animation finds the value by the name of the Q_PROPERTY, so the two must stay the same.
    m_animation = new QPropertyAnimation(this, "fader", this);
    m_animation->setDuration(1000);
    m_animation->setEndValue(0.0f);
    connect(m_animation, &QPropertyAnimation::finished, this,
            qOverload<>(&CFancyTabBar::onAnimationFinished));
    resize(sizeHint());
}

void CFancyTabBar::setFader(float value)
{
    m_fader = value;
    update();
}

QSize CFancyTabBar::sizeHint() const
{
    return isCollapsed() ? QSize(12, 200) : QSize(80, 200);
}

QSize CFancyTabBar::minimumSizeHint() const
{
    return sizeHint();
}

void CFancyTabBar::reanchor()
{
    resize(sizeHint());
    if (!m_anchor)
        return;
    if (m_detached) {
        move(m_anchor->mapToGlobal(QPoint(0, 0)));
        return;
    }
    // Here the strip is a child, so the position is relative to the anchor. In an anchor of 1000
    // by 600 the narrow strip of 12 by 200 goes to (988, 200) and the wide one of 80 to (920,
    // 200): it grows to the left. An anchor smaller than the strip gives 0.
    move(std::max(0, m_anchor->width() - width()), std::max(0, (m_anchor->height() - height()) / 2));
}

// The parent is chosen here from m_detached, so setDetached belongs before this call. With a null
// anchor the strip keeps its parent and place.
void CFancyTabBar::setAnchor(QWidget* anchor)
{
    m_anchor = anchor;
    if (anchor && !m_detached) {
        setParent(anchor, Qt::Widget);
        // Changing the parent hides a widget, so it has to be shown again.
        show();
    } else if (anchor) {
        setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    }
    reanchor();
}

void CFancyTabBar::setDetached(bool detached)
{
    m_detached = detached;
    reanchor();
}

void CFancyTabBar::setCollapsed(bool collapsed, bool animated)
{
    if (animated) {
        if (collapsed) {
            m_animation->stop();
            // Starting from the present value keeps a fade that is started anew from jumping back
            // to full strength.
            m_animation->setStartValue(m_fader);
            m_animation->start();
        }
        return;
    }
    // A fade stopped midway sends no finished signal, so it cannot overrule the state set here.
    m_animation->stop();
    m_collapsed = collapsed;
    m_fader = 1.0f;
    reanchor();
    update();
}

void CFancyTabBar::onAnimationFinished(bool bAuto)
{
    // Must be read before the fader is reset below. The reset lets the narrow strip paint its
    // arrow at full strength.
    if (bAuto && m_fader <= 0.0f)
        m_collapsed = true;
    m_fader = 1.0f;
    reanchor();
    update();
}

bool CFancyTabBar::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        m_animation->stop();
        m_fader = 1.0f;
        m_collapsed = false;
        reanchor();
        update();
        // Sent on every move over the strip, not just on the first.
        emit mouseEnter();
        break;
    case QEvent::Leave:
        if (!m_detached) {
            m_animation->stop();
            m_animation->setStartValue(m_fader);
            m_animation->start();
        }
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

void CFancyTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_fader);
    if (isCollapsed()) {
        painter.fillRect(rect(), Qt::transparent);
        QPixmap arrow(QStringLiteral(":/resources/images/arrow_left.png"));
        if (!arrow.isNull()) {
            painter.drawPixmap(1, height() / 2, arrow);
        } else {
            // Without the built-in picture, a plain arrow in its place.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(100, 100, 100));
            const int y = height() / 2;
            painter.drawPolygon(
                QPolygon({QPoint(width() - 2, y), QPoint(width() - 2, y + 10), QPoint(1, y + 5)}));
        }
    } else {
        QColor fill(100, 100, 100);
        // The fader counts twice, in the painter's opacity and in this alpha: at 0.5 the alpha is
        // 40 and is drawn at half opacity, so it acts like 20.
        fill.setAlpha(int(m_fader * 80));
        painter.fillRect(rect(), fill);
    }
}
