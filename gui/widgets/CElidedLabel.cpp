#include "gui/widgets/CElidedLabel.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

CElidedLabel::CElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFullText(text);
}

void CElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    elide();
    updateGeometry();
}

namespace {
// Text widths in whole pixels, rounded up: eliding measures the fractional width, so a room of the
// rounded-down width would cut a text that was asked room for.
int advance(const QFont& font, const QString& text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}
} // namespace

int CElidedLabel::extraWidth() const
{
    return std::max(0, QLabel::sizeHint().width() - advance(font(), text()));
}

QSize CElidedLabel::sizeHint() const
{
    return QSize(advance(font(), m_fullText) + extraWidth(), QLabel::sizeHint().height());
}

QSize CElidedLabel::minimumSizeHint() const
{
    return QSize(advance(font(), QString(QChar(0x2026))) + extraWidth(), QLabel::minimumSizeHint().height());
}

void CElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void CElidedLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    elide();
}

void CElidedLabel::elide()
{
    // Until it is shown the label has no room of its own yet: it keeps the whole text.
    const int room = width() - extraWidth();
    const QString shown =
        isVisible() ? fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(0, room)) : m_fullText;
    if (shown != text())
        setText(shown);
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}
