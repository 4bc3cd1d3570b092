#include "gui/widgets/CFramelessDialog.h"

#include "gui/widgets/ScreenPlacement.h"

#include <QMouseEvent>
#include <QPainter>

CFramelessDialog::CFramelessDialog(QWidget* parent, const QColor& bandEnd)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_bandEnd(bandEnd)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void CFramelessDialog::centreOnScreen()
{
    move(kit::centredIn(kit::screenAreaAt(geometry().center()), size()));
}

void CFramelessDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect band(QPoint(1, 1), QPoint(width() - 2, kTitleBottom));
    QLinearGradient gradient(0, 0, 0, 65);
    gradient.setColorAt(0, QColor(0xe9, 0xe9, 0xe9));
    gradient.setColorAt(1, m_bandEnd);
    painter.fillRect(band, gradient);
    painter.save();
    painter.setOpacity(0.6);
    painter.fillRect(QRect(QPoint(1, kTitleBottom), QPoint(width() - 2, kStripBottom)), Qt::gray);
    painter.restore();
    QFont font = painter.font();
    font.setPointSize(11);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(band, Qt::AlignCenter, windowTitle());
}

void CFramelessDialog::resizeEvent(QResizeEvent* event)
{
    setMask(kit::roundedMask(size(), kCornerRadius));
    QDialog::resizeEvent(event);
}

void CFramelessDialog::mousePressEvent(QMouseEvent* event)
{
    if (!m_drag.press(this, event))
        QDialog::mousePressEvent(event);
}

void CFramelessDialog::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void CFramelessDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}
