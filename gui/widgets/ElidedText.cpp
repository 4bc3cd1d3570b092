#include "gui/widgets/ElidedText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace kit {

QString elideLines(const QFontMetrics& metrics, const QString& text, int width)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, std::max(0, width));
    return lines.join(QLatin1Char('\n'));
}

} // namespace kit

CElidedLabel::CElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize CElidedLabel::minimumSizeHint() const
{
    // Room for the ellipsis and a letter or two; the rest of the text may be cut.
    const QSize hint = QLabel::minimumSizeHint();
    const int narrow = fontMetrics().horizontalAdvance(QStringLiteral("Wm\u2026")) +
                       contentsMargins().left() + contentsMargins().right() + 2 * margin();
    return QSize(std::min(hint.width(), narrow), hint.height());
}

QString CElidedLabel::shownText() const
{
    return kit::elideLines(fontMetrics(), text(), contentsRect().width() - 2 * margin());
}

void CElidedLabel::paintEvent(QPaintEvent* event)
{
    // The frame and styled ground as any label has them; the text is drawn here, cut to fit.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

bool CElidedLabel::event(QEvent* event)
{
    // A cut text shows whole in its tool tip, unless the caller gave the label one of its own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}
