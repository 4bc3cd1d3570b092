#pragma once
// The frameless dialog look: a dialog without the system's frame that paints its own title band
// (a vertical gradient from #e9e9e9 to an end colour of the dialog, a gray line under it, the
// window title in bold black in the middle), cuts itself to a rectangle with rounded corners,
// starts centred on the work area of its screen and is dragged by any spot that no child covers.
// Derived dialogs that paint call the base's paintEvent first.
#include "gui/widgets/FramelessLook.h"

#include <QColor>
#include <QDialog>

class CFramelessDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTitleBottom = 35; // the band covers y 1 to 35, the gray line 35 to 37
    static constexpr int kCornerRadius = 15;

    explicit CFramelessDialog(QWidget* parent = nullptr, const QColor& bandEnd = QColor(0x9e, 0x9e, 0x9e));

    QColor bandEnd() const { return m_bandEnd; }
    // Centres the dialog on the work area of the screen it is on (or the primary screen).
    void centreOnScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_bandEnd;
    kit::CaptionDrag m_drag;
};
