#pragma once
// The items a map scene shows on its picture. CMapLabelItem is a camera label: an icon and a text
// on a dark translucent box, a remove mark under the mouse in edit mode, and a text that flashes
// green and red while its camera has a running alarm. CMapImageItem is the hot-spot of a sub-map.
// Both keep their size at every zoom step (only the anchor point moves with the picture), move
// themselves in edit mode (their element's "pos" follows) and report clicks as signals. Each works
// on its element of the e-map document, which the document owns.
#include <QGraphicsWidget>
#include <QString>

class QFontMetrics;
class TiXmlElement;

class CMapLabelItem : public QGraphicsWidget
{
    Q_OBJECT

public:
    CMapLabelItem(TiXmlElement* element, bool editMode, QGraphicsItem* parent = nullptr);
    ~CMapLabelItem() override;

    virtual TiXmlElement* xmlNode() const;
    virtual void refreshText();
    virtual QPointF iconPos() const;
    virtual QRectF textRect() const;
    virtual QRectF closeRect() const;
    virtual void drawIcon(QPainter* painter);

    void setEditMode(bool on) { m_editMode = on; }
    bool editMode() const { return m_editMode; }
    // Connects the item to its scene when that is a map scene; nothing otherwise.
    void connectToScene();
    // Takes the element out of the document (with its children) and deletes it.
    void removeNode();
    // Lets go of the element without touching it: the scene's reload hands it to a new item.
    void forgetElement() { m_element = nullptr; }
    void setId(const QString& id) { m_id = id; }
    QString id() const { return m_id; }
    QString text() const { return m_text; }
    int isCamera() const { return m_isCamera; }
    // The text colour as a Qt global colour number: 3 white, 8 green, 7 red.
    int textColor() const { return m_color; }
    bool flashing() const { return m_timerId > 0; }
    int flashTimer() const { return m_timerId; }
    void placeAt(const QPointF& point) { setPos(point); }
    void placeAt(int x, int y) { setPos(x, y); }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    void start(int loopCount);
    void start();
    void stop(int loopCount);
    void stop();

signals:
    void Clicked();
    void RClicked();
    void DoubleClicked();
    void Clicked(QString index);
    void RClicked(QString index);
    void DoubleClicked(QString index);
    void Clicked(void* item);
    void RClicked(void* item);
    void DoubleClicked(void* item);
    void itemRmoved(QString index);
    void itemMoved();

protected:
    void timerEvent(QTimerEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

    void setText(const QString& text);
    qreal textWidth() const;

    QString m_id;
    int m_isCamera = 0;
    TiXmlElement* m_element = nullptr;
    QFontMetrics* m_metrics = nullptr;
    QString m_text;
    bool m_pressed = false;
    bool m_editMode = false;
    QPointF m_pressPos;
    QPointF m_pressScenePos;
    int m_color = Qt::white;
    int m_timerId = 0;
};

class CMapImageItem : public CMapLabelItem
{
public:
    CMapImageItem(TiXmlElement* element, bool editMode, QGraphicsItem* parent = nullptr);

    void drawIcon(QPainter* painter) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
