#include "gui/widgets/CElidedLabel.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>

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

int CElidedLabel::extraWidth() const
{
    return QLabel::sizeHint().width() - fontMetrics().horizontalAdvance(text());
}

QSize CElidedLabel::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(m_fullText) + extraWidth(), QLabel::sizeHint().height());
}

QSize CElidedLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(QChar(0x2026)) + extraWidth(),
                 QLabel::minimumSizeHint().height());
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
