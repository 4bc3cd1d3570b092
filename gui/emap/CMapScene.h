#pragma once
// One map of the e-map document: its picture as background, one item per element placed on it
// (camera labels and sub-map hot-spots) and its element in the document. The scene keeps the
// document in step with its items: placing an item links its element under the map's element and
// writes its position, removing an item removes its element (and a sub-map's picture). Scene
// coordinates are picture pixels: the picture's top-left corner lies at (0, 0).
#include <QGraphicsScene>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

class CEMapView;
class CMapLabelItem;
class QGraphicsPixmapItem;
class QGraphicsWidget;
class TiXmlElement;

class CMapScene : public QGraphicsScene
{
    Q_OBJECT

public:
    CMapScene(QObject* view, bool editMode, bool isSubMap);

    // Shows the picture in the file as the scene's background and returns it; a file that does
    // not load keeps the last picture (null when there is none). A large picture is decoded off
    // the GUI thread: the call returns the last picture and pictureLoaded() tells when the new one
    // is shown.
    QPixmap* loadPicture(const QString& path);
    bool pictureLoading() const { return m_pictureLoading; }
    // Builds the items of a map element; a reload first takes the earlier items out.
    void loadItems(TiXmlElement* map);
    bool addMapItem(TiXmlElement* element, int x, int y);
    void removeMapNode();
    // Lets go of the map's element without touching it (its document is gone or it was removed
    // with its parent): the items let go of theirs too.
    void forgetElements();
    QStringList subMapIds() const;
    QMap<QString, QGraphicsWidget*> items() const { return m_items; }
    QGraphicsWidget* itemById(const QString& key) const { return m_items.value(key); }
    void setEditMode(bool on);
    bool editMode() const { return m_editMode; }
    bool isSubMap() const { return m_isSubMap; }
    TiXmlElement* mapElement() const { return m_mapElement; }
    QPixmap* picture() { return m_pixmap.isNull() ? nullptr : &m_pixmap; }

    QString m_id;
    // The id of the map whose element holds this one; empty for a top-level map.
    QString m_parentId;
    int m_alarmCount = 0;

public slots:
    void removeItem(QString index);
    void updateItem(QString index, QString szData);
    void removeItem(QGraphicsItem* item);

signals:
    void itemClicked();
    void itemRClicked();
    void itemDoubleClicked();
    void itemClicked(QString index);
    void itemRClicked(QString index);
    void itemDoubleClicked(QString index);
    void itemClicked(void* item);
    void itemRClicked(void* item);
    void itemDoubleClicked(void* item);
    void itemChanged();
    void updateItems(QMap<QString, QGraphicsWidget*>& items);
    void itemRemove(QString index);
    // A picture decoded off the GUI thread is shown.
    void pictureLoaded();
    // The picture file is not a regular file within the bound; reason says what it is.
    void pictureRefused(QString path, QString reason);
    // A map (this one, or a sub-map whose hot-spot went) left the document but its picture stays;
    // why says where and why.
    void pictureKept(QString map, QString picture, QString why);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void place(CMapLabelItem* item, const QString& id, int x, int y);
    void dropItems();
    // Deletes the picture of a map leaving the document; one that stays is told by pictureKept.
    void removePictureOf(const TiXmlElement* map);
    QPixmap* showPicture(const QImage& image, const QString& path);
    void decodeElsewhere(const QString& path, const QByteArray& bytes);

    QPixmap m_pixmap;
    QGraphicsPixmapItem* m_pixmapItem = nullptr;
    TiXmlElement* m_mapElement = nullptr;
    QMap<QString, QGraphicsWidget*> m_items;
    CEMapView* m_view = nullptr;
    bool m_editMode = false;
    bool m_isSubMap = false;
    quint64 m_pictureSerial = 0;
    bool m_pictureLoading = false;
};
