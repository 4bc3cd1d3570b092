/*
 * Paints the title band and shapes the dialog. The painting needs no more than a painter, a
 * window's width and title, and a family, so other windows can share it.
 */
#include "gui/widgets/CFramelessDialog.h"

#include "gui/widgets/ScreenPlacement.h"

#include <QPainter>

CFramelessDialog::CFramelessDialog(QWidget* parent, Family family)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_family(family)
{
    // Any spot that no child covers is the caption the dialog lacks.
    kit::CaptionDrag::attach(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void CFramelessDialog::centreOnScreen()
{
    move(kit::centredIn(kit::screenAreaAt(geometry().center()), size()));
}

QColor CFramelessDialog::bandEndOf(Family family)
{
    return family == Family::Deep ? QColor(0x97, 0x97, 0x97) : QColor(0x9e, 0x9e, 0x9e);
}

void CFramelessDialog::paintBand(QPainter& painter, const QWidget* window, Family family)
{
    const int w = window->width();
    const QRect band(QPoint(1, 1), QPoint(w - 2, kTitleBottom));
    // The gradient is longer than the band, so the end colour is not reached: at row 35 it is
    // 35/65 of the way, about 193 for Pale, whose end is 158.
    QLinearGradient gradient(0, 0, 0, 65);
    gradient.setColorAt(0, QColor(0xe9, 0xe9, 0xe9));
    gradient.setColorAt(1, bandEndOf(family));
    painter.fillRect(band, gradient);
    painter.save();
    painter.setOpacity(0.6);
    // Row 35 is also the band's last row, so there the strip lies over the gradient.
    painter.fillRect(QRect(QPoint(1, kTitleBottom), QPoint(w - 2, kStripBottom)), Qt::gray);
    painter.restore();
    // Set after the restore, so the title is opaque. The font and the black pen stay set on the
    // caller's painter.
    QFont font = painter.font();
    font.setPointSize(11);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(band, Qt::AlignCenter, window->windowTitle());
}

void CFramelessDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBand(painter, this, m_family);
}

void CFramelessDialog::resizeEvent(QResizeEvent* event)
{
    setMask(kit::roundedMask(size(), kCornerRadius));
    QDialog::resizeEvent(event);
}
