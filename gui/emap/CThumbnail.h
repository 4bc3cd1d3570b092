#pragma once
// Small pieces of the e-map: CThumbnail, the overview in the map view's bottom-right corner (the
// map's picture scaled down, the visible part as a green rectangle, the items as red dots; a
// click or a drag in it moves the view there, a toggle button folds it to 15 x 15); MyMimeData,
// the drag payload of a channel dragged onto a map (format "id": the camera key); and
// CListWidgetWithDrag, a list that drags its items with that payload (nothing builds it yet).
#include <QGraphicsWidget>
#include <QListWidget>
#include <QMap>
#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QToolButton;

class CThumbnail : public QWidget
{
    Q_OBJECT

public:
    explicit CThumbnail(QWidget* parent);

    void reset();
    void setPixmap(const QPixmap& picture);
    void setAspectRatio(double ratio);
    void setItems(QMap<QString, QGraphicsWidget*>& items);

    // Read back by tests and the view.
    QToolButton* toggle() const { return m_toggle; }
    QPoint offset() const { return m_offset; }
    QPoint corner(int i) const { return m_corners[i]; }
    QVector<QPoint> dots() const { return m_dots; }
    double xScale() const { return m_xScale; }
    double yScale() const { return m_yScale; }
    bool hasPicture() const { return !m_picture.isNull(); }
    QSize pictureSize() const { return {m_width, m_height}; }
    void setScales(double x, double y)
    {
        m_xScale = x;
        m_yScale = y;
    }

public slots:
    void scaled(double zoom);
    void translate(int x, int y);
    void translate(QPoint point);
    void showHide(bool shown);
    void updateItems(QMap<QString, QGraphicsWidget*>& items);

signals:
    void translateto(QPoint point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void emitPoint(const QPointF& at);

    int m_width = 200;
    int m_height = 150;
    QPixmap m_picture;
    double m_zoom = 1;
    double m_xScale = 1;
    double m_yScale = 1;
    QPoint m_offset;
    QPoint m_corners[4] = {{0, 0}, {200, 0}, {200, 150}, {0, 150}};
    QVector<QPoint> m_dots;
    QToolButton* m_toggle = nullptr;
};

class QListWidgetItem;
using CMyListWidgetItem = QListWidgetItem;

class MyMimeData : public QMimeData
{
    Q_OBJECT

public:
    MyMimeData();
    bool hasFormat(const QString& format) const override;

    QStringList m_formats;
    CMyListWidgetItem* m_item = nullptr;
};

class CListWidgetWithDrag : public QListWidget
{
    Q_OBJECT

public:
    explicit CListWidgetWithDrag(QWidget* parent);

    // The payload a drag of the current item carries; null without a current item.
    MyMimeData* makeItemMimeData() const;
    void beginItemDrag();
    QPoint pressPos() const { return m_pressPos; }

signals:
    void itemRclicked(CMyListWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_pressPos;
};
