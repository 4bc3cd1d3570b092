#pragma once
// The TV wall: a 2000 x 1000 scene on which every decoder of the current scheme is a rectangle
// labelled with the decoder's name. In edit status decoders are dropped on it from the page's
// decoder tree, moved, and resized with eight handles; every change goes at once into the scheme's
// window records. Double and right clicks on an item go to the page; item colours follow the
// decoders' connection state.
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QList>
#include <QPointF>
#include <QRgb>
#include <QStringList>
#include <map>

struct sPreProgram;
struct sPreProgramWnd;

constexpr double kWallWidth = 2000;
constexpr double kWallHeight = 1000;
constexpr QRgb kDecoderConnected = 0xff3187c2;
constexpr QRgb kDecoderDisconnected = 0xff7f7f7f;

// One resize handle of a decoder item; code 0-7 names its place, clockwise from the top edge.
class EResizeFocus : public QGraphicsRectItem
{
public:
    enum
    {
        Type = QGraphicsItem::UserType + 1
    };
    EResizeFocus(double size, int code, QGraphicsItem* parent);
    EResizeFocus(int code, QGraphicsItem* parent);

    int type() const override { return Type; }
    int code() const { return m_nType; }
    // Places the handle just inside its parent's painted rectangle.
    void updatePos();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;

private:
    int m_nType;
    double m_dSize;
};

class CDecoderItem : public QGraphicsWidget
{
    Q_OBJECT

public:
    enum
    {
        Type = QGraphicsItem::UserType + 100
    };
    explicit CDecoderItem(QGraphicsItem* parent = nullptr);
    CDecoderItem(const QString& name, QGraphicsItem* parent = nullptr);

    void setWnd(sPreProgramWnd* wnd);
    sPreProgramWnd* wnd() const { return m_pWnd; }
    void setEditable(bool editable);
    bool isEditable() const { return m_bEditable; }
    void setColor(QRgb color);
    QRgb color() const { return m_rgbColor; }
    QString name() const { return m_strName; }
    double itemWidth() const { return m_dWidth; }
    double itemHeight() const { return m_dHeight; }
    double focusSize() const { return m_dFocusSize; }
    const QList<EResizeFocus*>& handles() const { return m_listFocus; }
    virtual QStringList mimeTypes() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

signals:
    void doubleClicked(long decId);
    void rightClicked(long decId);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void updateHandles();
    bool rubberBandLeavesWall() const;

    double m_dWidth = 100;
    double m_dHeight = 80;
    double m_dFocusSize = 6;
    int m_nOperate = 0;
    QList<EResizeFocus*> m_listFocus;
    EResizeFocus* m_pPressedFocus = nullptr;
    QPointF m_ptPress;
    QGraphicsRectItem* m_pRubberBand = nullptr;
    QString m_strName;
    bool m_bEditable = false;
    sPreProgramWnd* m_pWnd = nullptr;
    QRgb m_rgbColor = kDecoderConnected;
};

class QTVWallScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit QTVWallScene(QObject* parent = nullptr);
    ~QTVWallScene() override;

    void loadPreProgram(sPreProgram* program);
    // Clears the wall and forgets the scheme: the page calls it before the scheme goes away.
    void detachPreProgram();
    sPreProgram* preProgram() const { return m_pPreProgram; }
    void setEditStatus(bool edit);
    bool editStatus() const { return m_bEditStatus; }
    bool removeDecoder(long id);
    CDecoderItem* decoderItem(long id) const;
    int decoderCount() const { return int(m_mapDecoderItem.size()); }
    virtual QStringList mimeTypes() const;

signals:
    void doubleClicked(long decId);
    void rightClicked(long decId);

public slots:
    void clear();
    void onDeviceDisconnect(long lDevID);
    void onDeviceConnect(long lDevID);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void addDecoderItem(long id, CDecoderItem* item);

    sPreProgram* m_pPreProgram = nullptr;
    bool m_bDragDecoder = false;
    bool m_bEditStatus = false;
    std::map<long, CDecoderItem*> m_mapDecoderItem;
};
