#pragma once
// A borderless box inside its parent that the user moves and resizes with the mouse, kept inside
// an area of the parent, with an optional close button in its top-left corner.
#include <QRect>
#include <QWidget>

class QToolButton;

class CFramelessWidget : public QWidget
{
    Q_OBJECT

public:
    CFramelessWidget(QRect area, QWidget* parent, bool closeButton);
    // The area by its inclusive corners (x1, y1) and (x2, y2).
    CFramelessWidget(int x1, int y1, int x2, int y2, QWidget* parent, bool closeButton);
    ~CFramelessWidget() override;

    QToolButton* closeButton() const { return m_closeButton; }
    int edge() const { return m_edge; }

public slots:
    void onClose();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp(bool closeButton);
    void chooseZone(const QPoint& pos);
    void moveBy(int dx, int dy);
    void resizeBy(int dx, int dy);

    QToolButton* m_closeButton = nullptr;
    bool m_pressed = false;
    int m_hoverCursor = Qt::ArrowCursor;
    int m_edge = 0;
    int m_pressGlobalX = 0;
    int m_pressGlobalY = 0;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_left = 0;
    int m_top = 0;
    int m_right = -1;
    int m_bottom = -1;
    int m_areaLeft = 0;
    int m_areaTop = 0;
    int m_areaRight = 0;
    int m_areaBottom = 0;
};
