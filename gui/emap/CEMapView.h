#pragma once
// The map canvas of the e-map page: one map at a time, its picture with camera labels and sub-map
// hot-spots. It keeps one scene per map of the document and switches between them; pans and zooms
// with its control panel, the wheel, hand dragging and the thumbnail; has an edit mode in which
// channels are dropped onto the map, items are moved and removed and sub-maps are added; and
// outside edit mode makes camera labels flash on alarms, switching to their map when needed.
#include <QGraphicsView>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QString>

class CMapScene;
class CThumbnail;
class QAction;
class QMenu;
class QMimeData;
class QSlider;
class QToolButton;
class TiXmlElement;

class Ui_ContralPanel
{
public:
    QToolButton* up = nullptr;
    QToolButton* left = nullptr;
    QToolButton* right = nullptr;
    QToolButton* down = nullptr;
    QToolButton* larger = nullptr;
    QSlider* slider = nullptr;
    QToolButton* smaller = nullptr;

    void setupUi(QWidget* form);
};

class CEMapView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CEMapView(bool editMode, QWidget* parent = nullptr);
    ~CEMapView() override;

    void setMapSource(TiXmlElement* maps);
    void showMapScene(const QString& id);
    void centerOnPoint(QPointF point);
    void removeMapScene(const QString& id);
    void removeItemFromScenes(const QString& id);
    void updateItemInScenes(const QString& id, const QString& text);
    void clearScenes(bool removeElements);
    // The work of a drop at a view position; true when a camera was placed.
    bool handleDrop(const QMimeData* data, const QPoint& viewPos);
    bool addItemToCurrentScene(TiXmlElement* element, int x, int y);
    void setEditMode(bool on);
    void centerAt(int x, int y);

    CMapScene* currentScene() const { return m_currentScene; }
    QPoint center() const { return m_center; }
    double zoom() const { return m_zoom; }
    bool editMode() const { return m_editMode; }
    QMap<QString, CMapScene*> scenes() const { return m_scenes; }
    CThumbnail* thumbnail() const { return m_thumbnail; }
    Ui_ContralPanel* panel() const { return m_ui; }
    QWidget* controlPanel() const { return m_controlPanel; }
    QToolButton* editButton() const { return m_editButton; }
    QAction* addMapAction() const { return m_addMapAction; }
    // The "Add Map" menu of the last right click; null before one offered it.
    QMenu* contextMenu() const { return m_menu; }

public slots:
    void on_moveCenterUp();
    void on_moveCenterRight();
    void on_moveCenterDown();
    void on_moveCenterLeft();
    void translateto(QPoint point);
    void on_zoomLarger();
    void on_zoomSmaller();
    void on_zoomChanged(int val);
    int on_emapAlarm(QString sId, int nType, int Status);
    int setMapScene(TiXmlElement* nodeInfo, bool bNew = true, bool bset = true);
    bool switchMapScene(CMapScene* scene, QPointF center);
    bool switchMapScene(QString ID, QPointF center);
    void onEdit(bool on);
    void onAddMap();
    void onMapAdded(QString path, QString name);

signals:
    void mapChanged();
    void zoomChanged(int zoom);
    void itemClicked(QString index);
    void itemRClicked(QString index);
    void itemDoubleClicked(QString index);
    void itemClicked(void* item);
    void itemRClicked(void* item);
    void itemDoubleClicked(void* item);
    void itemRemove(QString index);
    void addMap(QString parentId, QString path, QString name, QPoint pos);
    void addItem(QString mapId, QString cameraId, QPoint pos);
    // A map's picture file is not used: it is not a regular file within the bound.
    void pictureRefused(QString path, QString reason);
    // A map left the document, but its picture stays (a link or a mount at maps): why says so.
    void pictureKept(QString map, QString picture, QString why);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void onSceneItemRemoved(QString id);

private:
    void initView();
    void panTo(QPoint center);
    void relay(CMapScene* scene);
    // A picture decoded off the GUI thread has come: the shown map is centred on it.
    void onScenePicture(CMapScene* scene);
    // Takes a scene out of the cache and deletes it; the shown scene leaves the view first.
    void dropScene(CMapScene* scene);
    void showNothing();

    Ui_ContralPanel* m_ui = nullptr;
    double m_zoom = 50.0;
    QMap<QString, CMapScene*> m_scenes;
    QPixmap* m_pixmap = nullptr;
    QWidget* m_controlPanel = nullptr;
    CThumbnail* m_thumbnail = nullptr;
    TiXmlElement* m_mapsRoot = nullptr;
    QPoint m_pressPos;
    bool m_editMode = false;
    QToolButton* m_editButton = nullptr;
    CMapScene* m_currentScene = nullptr;
    QPoint m_center;
    QPoint m_menuPos;
    QAction* m_addMapAction = nullptr;
    QMenu* m_menu = nullptr;
    QSet<QString> m_loading;
};
