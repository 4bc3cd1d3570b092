#pragma once
// COverplayOSDWidget: a title box over the overlay page's snapshot, the channel title (kind 0) or
// the time title (kind 1). White, showing the title's text, dragged with the mouse but never
// beyond the picture; after setup and after every drag its anchor is its top-left corner, which
// the page stores. The box's look on screen is what the device gets as the channel title's bitmap.
//
// The title font is SimSun, which Linux systems rarely have: the box asks for it first and takes
// the fallback otherwise: a pinned family, or else a fixed-width family, whose Latin letters are
// about as wide as SimSun's (the box gives 10 pixels a byte).
#include "gui/widgets/CFramelessWidget.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;

class COverplayOSDWidget : public QWidget
{
    Q_OBJECT

public:
    COverplayOSDWidget(QWidget* parent, int kind);

    // Bounds the box to the picture (x, y, w, h) in the parent's coordinates with its present size,
    // shows the text and takes the present corner as the anchor.
    void setBoundsAndText(int x, int y, int w, int h, const QString& text);

    QPoint anchor() const { return m_anchor; }
    QString text() const { return m_text; }
    int kind() const { return m_kind; }
    bool dragging() const { return m_dragging; }
    QLabel* label() const { return m_label; }

    // The title font: SimSun 12 points, weight 60 of the old 0-99 scale, then the fallback family.
    static QFont titleFont();
    // Pins the family used when SimSun is absent (empty: the system's fixed-width font).
    static void setFallbackFamily(const QString& family);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTitleFont();

    QPoint m_anchor;
    QRect m_start{QPoint(0, 0), QPoint(-1, -1)};
    QLabel* m_label = nullptr;
    QString m_text;
    int m_kind = 0;
    bool m_dragging = false;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_minX = 0;
    int m_minY = 0;
    int m_maxX = 0;
    int m_maxY = 0;
};

// CRegionalCoverageWidget: a region mask box, a white rectangle the operator moves, resizes and
// closes within the picture (the frameless box's behaviour); a closed box is only hidden.
class CRegionalCoverageWidget : public CFramelessWidget
{
    Q_OBJECT

public:
    // The picture by its inclusive corners.
    CRegionalCoverageWidget(int x1, int y1, int x2, int y2, QWidget* parent);

protected:
    // White whatever style sheet the window carries (a sheet overrides the palette's fill).
    void paintEvent(QPaintEvent* event) override;
};

// The channel title's bitmap for the device: the box's picture doubled in width without
// smoothing, one bit a pixel (0 where red, green or blue reaches 200, else 1), rows packed one
// after the other, first pixel in the highest bit. Width and height are the doubled picture's.
struct TitleBitmap
{
    int width = 0;
    int height = 0;
    QByteArray bits;
};
TitleBitmap titleBitmap(const QImage& box);
