/*
 * Pairs two top-level windows: a half-transparent dark dialog and, above its middle, an opaque
 * window that paints its own caption. The dialog owns the content window and positions it on
 * showing and on its own resizes. It also watches that window's events, to cut the rounded mask
 * anew whenever its size changes.
 */
#include "gui/widgets/CFancyDialog.h"

#include "gui/widgets/FramelessLook.h"
#include "gui/widgets/KitEnvironment.h"

#include <QEvent>
#include <QPainter>

CWindow::CWindow(QWidget* parent) : QFrame(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // Any spot that no child covers is the caption the window lacks.
    kit::CaptionDrag::attach(this);
    setContentsMargins(6, 38, 6, 6);
}

void CWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient caption(0, 0, 0, 55);
    caption.setColorAt(0, kit::skinColor(9));
    caption.setColorAt(1, kit::skinColor(10));
    painter.fillRect(QRect(0, 0, width(), 55), caption);
    // Row 55 belongs to neither fill and is covered by the strip alone. The bound of 0 keeps a
    // window lower than 56 pixels from giving a negative height.
    painter.fillRect(QRect(0, 56, width(), std::max(0, height() - 56)), kit::skinColor(21));
    painter.save();
    painter.setOpacity(0.6);
    painter.fillRect(QRect(0, 55, width(), 2), kit::skinColor(3));
    painter.restore();
    QFont font = painter.font();
    font.setPointSize(15);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(57, 57, 57));
    painter.drawText(QRect(0, 0, width(), 55), Qt::AlignCenter, windowTitle());
}

CFancyDialog::CFancyDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowOpacity(0.5);
    // A hidden widget gets its resize event only when it is shown, so centreWindow does not run
    // before m_window exists.
    resize(400, 300);
    // Without a parent it is a window of its own, which the dialog's half opacity does not reach.
    m_window = new CWindow(nullptr);
    m_window->setMinimumSize(400, 300);
    m_window->resize(400, 300);
    m_window->installEventFilter(this);
}

CFancyDialog::~CFancyDialog()
{
    // Its window is no child of the dialog: the dialog stops watching it before it goes, so the
    // window's last events never reach a dialog half gone.
    m_window->removeEventFilter(this);
    delete m_window;
}

void CFancyDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::darkGray);
}

void CFancyDialog::centreWindow()
{
    // Both positions are on the screen. A dialog of 800 by 600 puts a window of 400 by 300 at an
    // offset of (200, 150); a larger window sticks out evenly on both sides.
    m_window->move(pos() + QPoint((width() - m_window->width()) / 2, (height() - m_window->height()) / 2));
}

void CFancyDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    centreWindow();
}

void CFancyDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Placed before it is shown, so it does not appear elsewhere and jump.
    centreWindow();
    m_window->show();
}

bool CFancyDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        m_window->setMask(kit::roundedMask(m_window->size(), 15));
    }
    return QDialog::eventFilter(watched, event);
}
