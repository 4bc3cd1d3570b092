#pragma once
// The e-map page (function page 39): on the left the tree of the user's maps and of what is placed
// on them ("Maps") and the device tree to drag channels from ("All Channels"); on the right the
// map view. The page owns the e-map document: it loads it, adds maps and their pictures, writes it
// when the view or the tree changes it, keeps the shared model 9 in step with it, and passes
// alarms, device renames and device removals on to the view.
#include "gui/app/PelkoMetaTypes.h"
#include "platform/fileguard/FileGuard.h"
#include "platform/fileguard/StoreFault.h"

#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class CDeviceTreeView;
class CEMapView;
class QAction;
class QCheckBox;
class QDrag;
class QMenu;
class QStandardItem;
class QTabWidget;
class TiXmlDocument;
class TiXmlElement;
class BackgroundTask;

// Item roles of model 9.
namespace EMapRole {
enum : int
{
    Id = Qt::UserRole + 2,   // the element's "id"
    Kind = Qt::UserRole + 4, // the element's name: "Map", "Camera", ...
    X = Qt::UserRole + 41,   // x and y of the element's "pos"
    Y = Qt::UserRole + 42,
};
} // namespace EMapRole

class CEMapWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CEMapWidget(QWidget* parent);
    ~CEMapWidget() override;

    static void registerPage();
    // A device removed while no e-map page is made takes its cameras off the user's map file at
    // once, as the page does when it is there: a page made later shows no camera of a device that
    // is gone. Called once the facade is up; a second call changes nothing.
    static void followDeviceRemovals();
    // Takes a device's cameras off the logged-in user's map file; the number taken.
    static int removeDeviceFromMapFile(long device);
    // The e-map file of the logged-in user; empty before a login.
    static QString mapFilePath();

    void loadMapFile(const QString& path);
    void fillMapTree(const QString& shownId = QString(), QPoint shownCenter = QPoint());
    void appendChildRows(TiXmlElement* parent, QStandardItem* parentRow);
    void removeRowsById(QStandardItem* parent, const QString& id);
    bool selectCurrentMapRow();
    // The camera key a drag of the channel tree's current row carries; empty for other rows.
    QString channelDragKey() const;

    // Runs the channel drag instead of QDrag::exec (tests drive the drop themselves); reset with
    // an empty function.
    using DragRunner = std::function<void(QDrag*)>;
    static void setDragRunner(DragRunner runner);

    CEMapView* view() const { return m_view; }
    CDeviceTreeView* mapTree() const { return m_mapTree; }
    CDeviceTreeView* channelTree() const { return m_channelTree; }
    QTabWidget* tabWidget() const { return m_tabWidget; }
    QCheckBox* previewBox() const { return m_previewBox; }
    TiXmlDocument* document() const { return m_doc.get(); }
    QAction* addMapAction() const { return m_addMapAction; }
    QAction* removeAction() const { return m_removeAction; }
    QMenu* rowMenu() const { return m_rowMenu; }
    QMenu* backMenu() const { return m_backMenu; }
    bool dragging() const { return m_dragging; }
    // Copies map pictures off the GUI thread; Add Map is disabled while it runs.
    BackgroundTask* pictureCopy() const { return m_pictureCopy; }

public slots:
    void onViewItemLClicked(QModelIndex index);
    void onViewItemRClicked(QModelIndex index);
    void onTriggerTreeBackContex();
    void onChannelItemLClicked(QModelIndex index);
    void onViewItemDoubleClicked(QString id);
    void onItemRemove(QString id);
    void onRemove();
    void onAddMap();
    void onMapAdded(QString path, QString name);
    void onMapAdded(QString parentId, QString path, QString name, QPoint pos);
    void onItemAdded(QString mapId, QString cameraId, QPoint pos);
    void onMapChanged();
    void onChannelDraged();
    void onEmapAlarm(Pelko_LogInfo alarm);
    void onUpdateDeviceInfo(Pelko_DeviceInfo device);
    void onDeviceRemoved(Pelko_DeviceInfo device);

private:
    struct PendingMap
    {
        QString parentId;
        QString path;
        QString name;
        QPoint pos;
    };
    QStandardItem* topLevelRow(const QString& id) const;
    TiXmlElement* topLevelMap(const QString& id) const;
    bool mapPlaceable(const QString& parentId) const;
    void startNextMapCopy();
    // What the copy of a new map's picture did.
    struct PictureCopy
    {
        pelko::fileguard::Outcome source;
        bool picture = false; // the source reads as a picture the map can show
        bool copied = false;
        bool marked = false; // the add's mark was made beside the target
        pelko::storeguard::Fault fault = pelko::storeguard::Fault::None; // why the folder took no copy
    };
    void placeMap(const PendingMap& request, const QString& target, const PictureCopy& copy);
    // Writes the document; once the file no longer holds the maps removed meanwhile, the user is
    // told of each whose picture stayed.
    void saveDocument();

    CEMapView* m_view = nullptr;
    QAction* m_addMapAction = nullptr;
    QAction* m_removeAction = nullptr;
    CDeviceTreeView* m_mapTree = nullptr;
    CDeviceTreeView* m_channelTree = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QCheckBox* m_previewBox = nullptr;
    QMenu* m_rowMenu = nullptr;
    QMenu* m_backMenu = nullptr;
    // Persistent: a reload that empties the model leaves them invalid rather than stale.
    QPersistentModelIndex m_currentMapIndex;
    QPersistentModelIndex m_currentIndex;
    QPersistentModelIndex m_currentChannelIndex;
    bool m_dragging = false;
    std::unique_ptr<TiXmlDocument> m_doc;
    BackgroundTask* m_pictureCopy = nullptr;
    // Maps asked for while a picture is being copied, in order.
    QList<PendingMap> m_pendingMaps;
    // Maps removed from the document whose pictures stayed, told once the document is saved.
    QStringList m_keptPictures;
};
