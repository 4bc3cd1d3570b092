#pragma once
// The frameless dialog look: a dialog without the system's frame that paints its own title band
// (from (1, 1) to (w - 2, 35), a vertical gradient over 65 pixels from #e9e9e9 to the end colour of
// the dialog's family, a gray strip at 0.6 opacity on rows 35 to 37, the window title in bold black
// 11-point type in the middle of the band), cuts itself to a rectangle with corners of radius 15
// (the mask is made again on every resize), starts centred on the work area of its screen and is
// dragged by any spot that no child covers. Derived dialogs that paint call the base's paintEvent
// first.
#include "gui/widgets/FramelessLook.h"

#include <QColor>
#include <QDialog>

class QPainter;

class CFramelessDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTitleBottom = 35; // the band covers y 1 to 35, the gray strip y 35 to 37
    static constexpr int kStripBottom = 37;
    static constexpr int kCornerRadius = 15;

    // The two shades a band ends at: Pale #9e9e9e (the device editor, the alarm, period, area and
    // record plan dialogs, the user rights), Deep #979797 (the channel, remote channel and network,
    // daylight saving time, device user and disk partition dialogs). Every band is painted by
    // paintBand.
    enum class Family
    {
        Pale,
        Deep,
    };
    static QColor bandEndOf(Family family);
    // The band, the strip and the title of window, as every frameless dialog paints them.
    static void paintBand(QPainter& painter, const QWidget* window, Family family);

    CFramelessDialog(QWidget* parent, Family family);

    Family family() const { return m_family; }
    QColor bandEnd() const { return bandEndOf(m_family); }
    // Whether a press at pos (in the dialog) moves the dialog: true on the band and on every spot
    // that no child widget covers, false on a label, field or button.
    bool movesAt(const QPoint& pos) const { return kit::CaptionDrag::movesAt(this, pos); }
    // Centres the dialog on the work area of the screen it is on (or the primary screen).
    void centreOnScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Family m_family;
};
