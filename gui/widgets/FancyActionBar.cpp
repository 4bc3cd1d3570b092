/*
 * Paints action buttons that light up under the mouse and lays them out in a bar. The bar makes
 * one FancyToolButton for each added action and ties its visibility to the action's changed
 * signal. Enter and leave events animate the fader property, whose setter asks for a repaint, and
 * paintEvent() turns the value into the strength of the highlight. Titled buttons take their texts
 * from the action's dynamic properties, which sizeHint() and paintEvent() must read alike for the
 * texts to fit.
 */
#include "gui/widgets/FancyActionBar.h"

#include "gui/widgets/PanelPainter.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>

namespace {
// Shared by sizeHint() and paintEvent(), so the heading is measured in the font it is drawn in.
QFont boldPanelFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(PanelPainter::sidebarFontSize());
    font.setBold(true);
    return font;
}
} // namespace

FancyToolButton::FancyToolButton(QWidget* parent) : QToolButton(parent)
{
    setAttribute(Qt::WA_Hover, true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FancyToolButton::animateFader(float to)
{
    // No start value is set, so the fade begins at the present fader: a mouse that leaves halfway
    // fades out from there without a jump. The name must match the Q_PROPERTY.
    auto* animation = new QPropertyAnimation(this, "fader", this);
    animation->setDuration(125);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool FancyToolButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        animateFader(1.0f);
        break;
    case QEvent::Leave:
        animateFader(0.0f);
        break;
    default:
        break;
    }
    return QToolButton::event(event);
}

void FancyToolButton::forceVisible(bool visible)
{
    // From here on actionChanged() leaves the visibility alone; nothing in the class clears the
    // flag again.
    m_forceVisible = true;
    setVisible(visible);
}

void FancyToolButton::actionChanged()
{
    if (m_forceVisible)
        return;
    if (QAction* action = defaultAction())
        setVisible(action->isVisible());
}

QSize FancyToolButton::sizeHint() const
{
    QSize size = iconSize().expandedTo(QSize(64, 38));
    QAction* action = defaultAction();
    if (action && action->property("titledAction").toBool()) {
        const QFont bold = boldPanelFont(font());
        const QFontMetrics boldMetrics(bold);
        const QString heading = action->property("heading").toString();
        if (!heading.isEmpty())
            size.rheight() += boldMetrics.height();
        const QString subtitle = action->property("subtitle").toString();
        const int subtitleWidth = std::max(70, QFontMetrics(font()).horizontalAdvance(subtitle));
        // A subtitle 40 pixels wide counts as 70 and asks for a width of 90; one of 100 asks for
        // 120.
        size.setWidth(std::max(size.width(), subtitleWidth + 20));
        size.rheight() += QFontMetrics(font()).height();
    }
    return size;
}

void FancyToolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    if (isDown() || isChecked()) {
        QLinearGradient grad(r.topLeft(), r.bottomLeft());
        grad.setColorAt(0, QColor(255, 255, 255, 140));
        grad.setColorAt(1, QColor(255, 255, 255, 60));
        painter.fillRect(r, grad);
        painter.setPen(QColor(255, 255, 255, 50));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    } else if (m_fader > 0 && isEnabled()) {
        // The fader runs from 0 to 1, so the alpha goes up to 40; halfway it is 20. A pressed or
        // checked button took the branch above and shows no hover light.
        QColor light(255, 255, 255, int(m_fader * 40));
        QLinearGradient grad(r.topLeft(), r.bottomLeft());
        grad.setColorAt(0, light);
        grad.setColorAt(1, Qt::transparent);
        painter.fillRect(r, grad);
    }
    QAction* action = defaultAction();
    const QIcon ico = action ? action->icon() : icon();
    QRect iconRect(0, 0, 32, 32);
    const bool titled = action && action->property("titledAction").toBool();
    // A titled button keeps its top for the icon; the heading and subtitle follow.
    if (titled)
        iconRect.moveCenter(QPoint(r.center().x(), r.top() + 18));
    else
        iconRect.moveCenter(r.center());
    PanelPainter::drawIconWithShadow(ico, iconRect, &painter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    if (titled) {
        const int textWidth = r.width() - 6;
        // The icon, 32 high and centred 18 below the top, covers rows 3 to 34; the text starts
        // right under it.
        int y = r.top() + 35;
        const QString heading = action->property("heading").toString();
        if (!heading.isEmpty()) {
            const QFont bold = boldPanelFont(font());
            painter.setFont(bold);
            const QFontMetrics fm(bold);
            painter.setPen(PanelPainter::panelTextColor());
            painter.drawText(QRect(3, y, textWidth, fm.height()), Qt::AlignCenter,
                             fm.elidedText(heading, Qt::ElideMiddle, textWidth));
            y += fm.height();
        }
        const QString subtitle = action->property("subtitle").toString();
        painter.setFont(font());
        const QFontMetrics fm(font());
        painter.drawText(QRect(3, y, textWidth, fm.height()), Qt::AlignCenter,
                         fm.elidedText(subtitle, Qt::ElideRight, textWidth));
    }
}

FancyActionBar::FancyActionBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("actionbar");
    // The buttons have a layout of their own, so its count and indexes cover buttons only and the
    // 8 pixel gap stays at the right end.
    m_actionsLayout = new QHBoxLayout;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(m_actionsLayout);
    outer->addSpacing(8);
    setContentsMargins(0, 2, 0, 0);
}

void FancyActionBar::addAction(QAction* action)
{
    insertAction(m_actionsLayout->count(), action);
}

void FancyActionBar::insertAction(int index, QAction* action)
{
    // The bar owns the button, not the action. With the button as receiver, the connection ends
    // when either of them is destroyed.
    auto* button = new FancyToolButton(this);
    button->setDefaultAction(action);
    connect(action, &QAction::changed, button, &FancyToolButton::actionChanged);
    m_actionsLayout->insertWidget(index, button);
}
