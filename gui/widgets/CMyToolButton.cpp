/*
 * Paints a button from state pictures: the mouse and check handlers choose a picture as the
 * background brush, and paintEvent fills the button with it and draws the text on top. Until
 * setPixmaps has loaded a normal picture, painting is left to QToolButton. Separately, a bound
 * widget is shown or hidden with the checked state.
 */
#include "gui/widgets/CMyToolButton.h"

#include <QBitmap>
#include <QPainter>

namespace {
QPixmap loadPart(const QString& file, const QRect& source)
{
    QPixmap picture(file);
    if (picture.isNull() || source.isNull())
        return picture;
    return picture.copy(source);
}
} // namespace

CMyToolButton::CMyToolButton(const QString& text, QWidget* parent) : QToolButton(parent)
{
    setText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CMyToolButton::setBindWidget(QWidget* widget)
{
    // Without this the previous widget would go on following the clicks. Passing null just
    // unbinds.
    if (m_bindWidget)
        disconnect(this, &QAbstractButton::clicked, m_bindWidget, &QWidget::setVisible);
    m_bindWidget = widget;
    if (m_bindWidget)
        connect(this, &QAbstractButton::clicked, m_bindWidget, &QWidget::setVisible);
}

void CMyToolButton::setPixmaps(const QString& normal, const QString& pressed, const QString& hover,
                               const QString& disabled, const QRect& source)
{
    if (normal.isEmpty())
        return;
    m_normal = loadPart(normal, source);
    // Only the normal picture is required. Any other that fails to load leaves its member as it
    // was.
    if (m_normal.isNull())
        return;
    m_background = QBrush(m_normal);
    if (QPixmap p = loadPart(pressed, source); !p.isNull())
        m_pressed = p;
    if (QPixmap p = loadPart(hover, source); !p.isNull())
        m_hover = p;
    if (QPixmap p = loadPart(disabled, source); !p.isNull())
        m_disabled = p;
    m_pixmapsSet = true;
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMask(m_normal.mask());
}

// A null picture keeps the present brush, so a button without a hover picture looks the same when
// the mouse enters.
void CMyToolButton::takeBrush(const QPixmap& picture)
{
    if (!picture.isNull())
        m_background = QBrush(picture);
}

void CMyToolButton::mousePressEvent(QMouseEvent* event)
{
    QToolButton::mousePressEvent(event);
    if (m_pixmapsSet) {
        takeBrush(m_pressed);
        update();
    }
}

void CMyToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    QToolButton::mouseReleaseEvent(event);
    if (m_pixmapsSet) {
        // The base class has already toggled a checkable button here, so one that is now checked
        // keeps its pressed look.
        if (!isChecked())
            takeBrush(m_normal);
        update();
    }
}

void CMyToolButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    if (m_pixmapsSet) {
        takeBrush(m_hover);
        update();
    }
}

void CMyToolButton::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    if (m_pixmapsSet) {
        takeBrush(isChecked() ? m_pressed : m_normal);
        update();
    }
}

void CMyToolButton::checkStateSet()
{
    QToolButton::checkStateSet();
    // setChecked() called from code emits no clicked signal, so the bound widget is updated here
    // too.
    if (m_bindWidget)
        m_bindWidget->setVisible(isChecked());
    if (m_pixmapsSet)
        takeBrush(isChecked() ? m_pressed : m_normal);
}

void CMyToolButton::paintEvent(QPaintEvent* event)
{
    if (!m_pixmapsSet) {
        QToolButton::paintEvent(event);
        return;
    }
    if (!isEnabled())
        takeBrush(m_disabled);
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const QMargins margins = contentsMargins();
    // Moved only after the fill, so the background covers the margins as well.
    painter.translate(margins.left(), margins.top());
    const QSize icon = iconSize();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    if (toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        painter.drawText(QRect(QPoint(0, icon.height() + 10),
                               QPoint(fontMetrics().height() - 1, icon.height() + textWidth + 9)),
                         Qt::AlignHCenter | Qt::AlignTop, text());
    } else {
        // QRect includes both corner points: with an icon width of 16 and a text width of 40, x
        // runs from 26 to 65, exactly 40 pixels.
        painter.drawText(
            QRect(QPoint(icon.width() + 10, 0), QPoint(icon.width() + textWidth + 9, height() - 1)),
            Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}
