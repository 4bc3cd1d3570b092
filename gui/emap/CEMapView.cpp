/*
 * Shows maps as graphics scenes, one for each loaded Map element of an XML document, and lets the
 * user pan, zoom and edit them and see camera alarms. setMapSource loads the scenes into m_scenes
 * by id; switchMapScene shows one and brings m_currentScene, m_pixmap, m_center and the thumbnail
 * into line with it. Zooming goes through the slider, whose valueChanged does the scaling. relay
 * passes the scenes' signals on to the view's own. Scenes point into the document, so they remove
 * or forget their elements before they are deleted.
 */
#include "gui/emap/CEMapView.h"

#include "gui/app/AppLog.h"
#include "gui/emap/CEditMapSources.h"
#include "gui/emap/CMapItems.h"
#include "gui/emap/CMapScene.h"
#include "gui/emap/CThumbnail.h"
#include "gui/emap/EMapDocument.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSlider>
#include <QTime>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <tinyxml.h>

namespace {

// Counted in scene units, as m_center is a scene point: a step is 50 view pixels at zoom 50 and
// about 101 at zoom 56, where the scale is 1.125 to the sixth, about 2.03.
constexpr int kPanStep = 50;

QToolButton* panelButton(QWidget* form, const char* name, int x, int y, const char* icon)
{
    auto* button = new QToolButton(form);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, y, 16, 16);
    // Without this a click would take the keyboard focus away from the map.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(QLatin1String(icon)));
    return button;
}

// Steps multiply, so three at once give 1.424, the same as three single ones, and -1 gives 0.889,
// which undoes a step of 1.
double zoomFactor(double steps)
{
    return std::pow(1.125, steps);
}

} // namespace

void Ui_ContralPanel::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("ContralPanel"));
    form->resize(56, 218);
    form->setWindowTitle(QStringLiteral("Form"));
    form->setStyleSheet(QStringLiteral("QToolButton{border:1px solid rgb(102, 136, 204);border-radius:4px;}\n"
                                       "QToolButton:pressed{border-style:inset;}"));
    up = panelButton(form, "up", 20, 0, ":/images/up.png");
    left = panelButton(form, "left", 10, 20, ":/images/left.png");
    right = panelButton(form, "right", 30, 20, ":/images/right.png");
    down = panelButton(form, "down", 20, 40, ":/images/down.png");
    larger = panelButton(form, "larger", 20, 59, ":/images/larger.png");
    // A vertical slider has its maximum at the top, which puts the high end beside the larger
    // button and the low end beside the smaller one.
    slider = new QSlider(Qt::Vertical, form);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setGeometry(18, 72, 21, 131);
    slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:vertical{width:10px;background-image:url(:/images/groove.png);margin:3px;}"
        "QSlider::handle:vertical{border-image:url(:/images/block.png);width:20px;height:9px;margin:0px "
        "-3;}"));
    smaller = panelButton(form, "smaller", 20, 200, ":/images/smaller.png");
}

CEMapView::CEMapView(bool editMode, QWidget* parent) : QGraphicsView(parent), m_editMode(editMode)
{
    initView();
}

CEMapView::~CEMapView()
{
    // The scenes are children of the view and go with it; their items must not reach the document,
    // which the page may already have discarded.
    for (CMapScene* scene : std::as_const(m_scenes))
        scene->forgetElements();
    // m_ui was made without a parent, so it is deleted by hand; the buttons and slider it points
    // to belong to m_controlPanel.
    delete m_ui;
}

void CEMapView::initView()
{
    m_editButton = new QToolButton(this);
    m_editButton->setText(tr("Enter the edit mode"));
    m_editButton->setFixedSize(150, 25);
    m_editButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_editButton->setCheckable(true);
    m_editButton->setChecked(false);
    m_editButton->setObjectName(QStringLiteral("CommonToolButton"));
    // clicked carries the button's new checked state, which onEdit takes as the wanted edit mode.
    connect(m_editButton, &QToolButton::clicked, this, &CEMapView::onEdit);
    // The layout places the edit button alone; the control panel and the thumbnail are positioned
    // by hand, the latter in resizeEvent.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_editButton);
    layout->setContentsMargins(10, 0, 0, 30);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    setMouseTracking(true);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setAcceptDrops(true);
    setStyleSheet(QStringLiteral("QGraphicsView{border-top:1px solid rgb(176, 176, 176);}"));

    m_currentScene = nullptr;
    m_pixmap = nullptr;
    m_controlPanel = new QWidget(this);
    m_controlPanel->move(10, 10);
    m_ui = new Ui_ContralPanel;
    m_ui->setupUi(m_controlPanel);
    m_thumbnail = new CThumbnail(this);
    m_zoom = 50.0;
    // Set before valueChanged is connected, so it does not run on_zoomChanged. The value must
    // equal m_zoom, since later changes are scaled by their distance from it.
    m_ui->slider->setRange(1, 100);
    m_ui->slider->setValue(50);

    m_addMapAction = new QAction(tr("Add Map"), this);
    connect(m_addMapAction, &QAction::triggered, this, &CEMapView::onAddMap);

    connect(m_ui->up, &QToolButton::clicked, this, &CEMapView::on_moveCenterUp);
    connect(m_ui->left, &QToolButton::clicked, this, &CEMapView::on_moveCenterLeft);
    connect(m_ui->right, &QToolButton::clicked, this, &CEMapView::on_moveCenterRight);
    connect(m_ui->down, &QToolButton::clicked, this, &CEMapView::on_moveCenterDown);
    connect(m_ui->larger, &QToolButton::clicked, this, &CEMapView::on_zoomLarger);
    connect(m_ui->smaller, &QToolButton::clicked, this, &CEMapView::on_zoomSmaller);
    connect(m_ui->slider, &QSlider::valueChanged, this, &CEMapView::on_zoomChanged);
    connect(m_thumbnail, &CThumbnail::translateto, this, &CEMapView::translateto);
}

// ---- panning and zoom --------------------------------------------------------------------------

void CEMapView::panTo(QPoint center)
{
    m_center = center;
    centerOn(m_center);
    m_thumbnail->translate(m_center);
}

// The arrows name the way the picture moves, so the center goes the opposite way: scene y grows
// downwards, and adding 50 to it slides the picture up.
void CEMapView::on_moveCenterUp()
{
    panTo(m_center + QPoint(0, kPanStep));
}

void CEMapView::on_moveCenterRight()
{
    panTo(m_center - QPoint(kPanStep, 0));
}

void CEMapView::on_moveCenterDown()
{
    panTo(m_center - QPoint(0, kPanStep));
}

void CEMapView::on_moveCenterLeft()
{
    panTo(m_center + QPoint(kPanStep, 0));
}

void CEMapView::translateto(QPoint point)
{
    panTo(point);
}

// Moves the view and the thumbnail's marker without storing the point; a caller that wants it to
// survive a resize sets m_center as well.
void CEMapView::centerAt(int x, int y)
{
    centerOn(x, y);
    m_thumbnail->translate(x, y);
}

void CEMapView::centerOnPoint(QPointF point)
{
    centerOn(point);
    m_thumbnail->translate(int(point.x()), int(point.y()));
}

// The buttons only move the slider. It clamps to 1 to 100 and signals just real changes, so a
// click at 100 does nothing.
void CEMapView::on_zoomLarger()
{
    m_ui->slider->setValue(int(m_zoom + 1));
}

void CEMapView::on_zoomSmaller()
{
    m_ui->slider->setValue(int(m_zoom - 1));
}

void CEMapView::on_zoomChanged(int val)
{
    // Without a picture neither the scale nor m_zoom changes.
    if (val == m_zoom || val < 1 || val > 100 || !m_pixmap)
        return;
    // Scales by the difference, because scale() multiplies the present transform: from 50 to 53
    // the factor is 1.424. The total therefore stays at 1.125 to the power of m_zoom - 50, which
    // the thumbnail's ratio relies on.
    const double factor = zoomFactor(val - m_zoom);
    scale(factor, factor);
    m_zoom = val;
    // Tells the thumbnail how wide the picture is compared with the view: at zoom 50, a picture of
    // 1600 in a view of 800 gives 2.
    m_thumbnail->scaled(zoomFactor(m_zoom - 50) * m_pixmap->width() / std::max(1, width()));
    m_thumbnail->translate(m_center);
    emit zoomChanged(val);
}

void CEMapView::wheelEvent(QWheelEvent* event)
{
    // An ordinary wheel notch is 120 units, and 120 * 0.125 / 15 is one step. A positive delta
    // lowers the zoom, from 50 to 49. The base class is not called, so the wheel does not scroll.
    m_ui->slider->setValue(int(m_zoom - event->angleDelta().y() * 0.125 / 15));
}

void CEMapView::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->position().toPoint();
    QGraphicsView::mousePressEvent(event);
}

void CEMapView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    const QPoint release = event->position().toPoint();
    // The center moves against the drag: pressing at x 300 and releasing at 260 adds 40 to its x.
    m_center += m_pressPos - release;
    m_thumbnail->translate(m_center);
    // Maps can be added to top-level maps alone, so a sub-map gets no menu, which keeps the
    // nesting to one level from here.
    if (event->button() == Qt::RightButton && m_currentScene && !m_currentScene->isSubMap()) {
        // Kept because the cursor will have moved by the time onMapAdded needs the place that was
        // clicked.
        m_menuPos = release;
        if (!m_menu) {
            m_menu = new QMenu(this);
            m_menu->addAction(m_addMapAction);
        }
        m_menu->popup(QCursor::pos());
    }
}

void CEMapView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    const QSize size = this->size();
    // The ratio is set before the move, which uses the thumbnail's size to put it into the bottom
    // right corner. The lower bound of 1 avoids a division by zero.
    m_thumbnail->setAspectRatio(double(size.height()) / std::max(1, size.width()));
    m_thumbnail->move(size.width() - m_thumbnail->width(), size.height() - m_thumbnail->height());
    centerOn(m_center);
    m_thumbnail->translate(m_center);
    if (m_pixmap && !m_pixmap->isNull())
        m_thumbnail->scaled(zoomFactor(m_zoom - 50) * m_pixmap->width() / std::max(1, size.width()));
    m_thumbnail->translate(m_center);
}

// ---- scenes ------------------------------------------------------------------------------------

void CEMapView::relay(CMapScene* scene)
{
    // The lambda adds which scene sent the signal, so onScenePicture can tell whether it is the
    // one being shown.
    connect(scene, &CMapScene::pictureLoaded, this, [this, scene] { onScenePicture(scene); });
    connect(scene, &CMapScene::pictureRefused, this, &CEMapView::pictureRefused);
    connect(scene, &CMapScene::pictureKept, this, &CEMapView::pictureKept);
    connect(scene, qOverload<QString>(&CMapScene::itemClicked), this,
            qOverload<QString>(&CEMapView::itemClicked));
    connect(scene, qOverload<void*>(&CMapScene::itemClicked), this,
            qOverload<void*>(&CEMapView::itemClicked));
    connect(scene, qOverload<QString>(&CMapScene::itemDoubleClicked), this,
            qOverload<QString>(&CEMapView::itemDoubleClicked));
    connect(scene, qOverload<void*>(&CMapScene::itemDoubleClicked), this,
            qOverload<void*>(&CEMapView::itemDoubleClicked));
    connect(scene, qOverload<QString>(&CMapScene::itemRClicked), this,
            qOverload<QString>(&CEMapView::itemRClicked));
    connect(scene, qOverload<void*>(&CMapScene::itemRClicked), this,
            qOverload<void*>(&CEMapView::itemRClicked));
    connect(scene, &CMapScene::updateItems, m_thumbnail, &CThumbnail::updateItems);
    connect(scene, &CMapScene::itemChanged, this, &CEMapView::mapChanged);
    // Connected before the relay below, and Qt runs slots in the order of connection: the scenes
    // of a removed sub-map are gone before outside listeners hear of it.
    connect(scene, &CMapScene::itemRemove, this, &CEMapView::onSceneItemRemoved);
    connect(scene, &CMapScene::itemRemove, this, &CEMapView::itemRemove);
}

void CEMapView::setMapSource(TiXmlElement* maps)
{
    // Drops the old scenes without touching their elements. The new ones are loaded but not shown;
    // switchMapScene or showMapScene does that.
    clearScenes(false);
    m_mapsRoot = maps;
    if (!maps)
        return;
    for (TiXmlElement* map = maps->FirstChildElement("Map"); map; map = map->NextSiblingElement())
        setMapScene(map, false, false);
}

// Loads a map element into a scene, reusing the scene if the id is known. Returns 0 when loaded,
// and also for a null element; -1 when the id is missing or the map is already being loaded. bset
// shows the scene at once, bNew adds a parentless element to the document.
int CEMapView::setMapScene(TiXmlElement* nodeInfo, bool bNew, bool bset)
{
    if (!nodeInfo)
        return 0;
    const TiXmlNode* parent = nodeInfo->Parent();
    const TiXmlElement* parentElement = parent ? parent->ToElement() : nullptr;
    // A Map element directly inside another Map is a sub-map; one under the root element is not.
    const bool isSubMap = parentElement && std::strcmp(parentElement->Value(), "Map") == 0;
    if (!emap::hasAttribute(nodeInfo, "id"))
        return -1;
    const QString id = emap::attributeText(nodeInfo, "id");
    // A map nested in itself (a hand edit) is not loaded a second time while it loads.
    if (m_loading.contains(id))
        return -1;
    CMapScene* scene = m_scenes.value(id);
    const bool created = !scene;
    if (created) {
        scene = new CMapScene(this, m_editMode, isSubMap);
        scene->m_parentId = isSubMap ? emap::attributeText(parentElement, "id") : QString();
    }
    scene->m_id = id;
    // Has to be set around loadItems, the step that can come back to this map, and cleared
    // afterwards or the map could never be reloaded.
    m_loading.insert(id);
    m_pixmap = scene->loadPicture(emap::attributeText(nodeInfo, "image"));
    scene->loadItems(nodeInfo);
    m_loading.remove(id);
    if (bset) {
        setScene(scene);
        m_currentScene = scene;
    }
    m_scenes.insert(id, scene);
    if (m_pixmap) {
        m_center = QPoint(m_pixmap->width() / 2, m_pixmap->height() / 2);
        centerAt(m_center.x(), m_center.y());
        if (bset) {
            m_thumbnail->setPixmap(*m_pixmap);
            if (m_currentScene) {
                QMap<QString, QGraphicsWidget*> items = m_currentScene->items();
                m_thumbnail->updateItems(items);
            }
        }
    }
    // LinkEndChild hands the element over to the document, which then frees it. The parent check
    // prevents linking an element that already has a place.
    if (bNew && m_mapsRoot && !nodeInfo->Parent())
        m_mapsRoot->LinkEndChild(nodeInfo);
    // Connected once, when the scene is made: doing it again on a reload would deliver each signal
    // twice.
    if (created)
        relay(scene);
    return 0;
}

void CEMapView::onScenePicture(CMapScene* scene)
{
    // A picture for a scene that is not shown needs nothing here, as switchMapScene fetches it
    // from the scene later.
    if (scene != m_currentScene)
        return;
    m_pixmap = scene->picture();
    if (!m_pixmap)
        return;
    m_center = QPoint(m_pixmap->width() / 2, m_pixmap->height() / 2);
    centerAt(m_center.x(), m_center.y());
    m_thumbnail->setPixmap(*m_pixmap);
    QMap<QString, QGraphicsWidget*> items = scene->items();
    m_thumbnail->updateItems(items);
}

bool CEMapView::switchMapScene(CMapScene* scene, QPointF center)
{
    if (!scene)
        return false;
    setScene(scene);
    m_currentScene = scene;
    // The scene may have been left in another state when it was last shown, so it takes over the
    // view's present mode.
    scene->setEditMode(m_editMode);
    m_pixmap = scene->picture();
    // A null point, which is also what (0, 0) counts as, means no wish: the picture's middle is
    // used, or the old center if there is no picture.
    if (!center.isNull())
        m_center = center.toPoint();
    else if (m_pixmap)
        m_center = QPoint(m_pixmap->width() / 2, m_pixmap->height() / 2);
    centerOn(m_center);
    m_thumbnail->setPixmap(m_pixmap ? *m_pixmap : QPixmap());
    QMap<QString, QGraphicsWidget*> items = scene->items();
    m_thumbnail->updateItems(items);
    m_thumbnail->translate(m_center);
    return true;
}

bool CEMapView::switchMapScene(QString ID, QPointF center)
{
    return switchMapScene(m_scenes.value(ID), center);
}

void CEMapView::showMapScene(const QString& id)
{
    CMapScene* scene = m_scenes.value(id);
    if (!scene || scene == m_currentScene)
        return;
    // Done before the switch so that the scene being left drops out of edit mode and the document
    // is saved.
    setEditMode(false);
    switchMapScene(scene, QPointF());
}

void CEMapView::showNothing()
{
    setScene(nullptr);
    m_currentScene = nullptr;
    m_pixmap = nullptr;
    m_thumbnail->setPixmap(QPixmap());
}

void CEMapView::dropScene(CMapScene* scene)
{
    // Taken out of the map first, while m_id can still be read, so that no lookup finds a deleted
    // scene.
    m_scenes.remove(scene->m_id);
    // m_pixmap can belong to a scene that is not shown, because setMapScene sets it for each map
    // it loads. It must not outlive that scene's picture.
    if (scene == m_currentScene)
        showNothing();
    else if (m_pixmap && m_pixmap == scene->picture())
        m_pixmap = m_currentScene ? m_currentScene->picture() : nullptr;
    delete scene;
}

void CEMapView::clearScenes(bool removeElements)
{
    showNothing();
    // Deeper maps first: a map's element holds those of its sub-maps.
    auto depth = [this](const CMapScene* scene) {
        int d = 0;
        // Follows the parent ids upwards; the limit of 64 ends the walk if they form a circle. For
        // A holding B holding C the depths are 0, 1 and 2, so C is handled first.
        for (const CMapScene* s = scene; s && !s->m_parentId.isEmpty() && d < 64;
             s = m_scenes.value(s->m_parentId))
            ++d;
        return d;
    };
    QList<CMapScene*> scenes = m_scenes.values();
    std::stable_sort(scenes.begin(), scenes.end(),
                     [&](const CMapScene* a, const CMapScene* b) { return depth(a) > depth(b); });
    for (CMapScene* scene : std::as_const(scenes)) {
        // Either takes the map's element out of the document or merely lets go of it, when the
        // document is to stay as it is.
        if (removeElements)
            scene->removeMapNode();
        else
            scene->forgetElements();
    }
    m_scenes.clear();
    qDeleteAll(scenes);
}

void CEMapView::removeMapScene(const QString& id)
{
    CMapScene* scene = m_scenes.value(id);
    if (!scene)
        return;
    // Sub-maps go before the map that holds them, and itemRemove is sent for each once its scene
    // has been deleted.
    for (const QString& subId : scene->subMapIds()) {
        CMapScene* sub = m_scenes.value(subId);
        if (!sub)
            continue;
        sub->removeMapNode();
        dropScene(sub);
        emit itemRemove(subId);
    }
    // The hot-spots of the removed sub-maps let go of the elements that went with them.
    scene->removeMapNode();
    dropScene(scene);
    emit itemRemove(id);
}

void CEMapView::onSceneItemRemoved(QString id)
{
    // A sub-map whose hot-spot was removed went from the document with its element: its scene,
    // and those of maps inside it, go at once, so nothing (no alarm) reaches them any more.
    CMapScene* scene = m_scenes.value(id);
    // An id without a scene, such as a camera's, needs no more. A scene reporting its own id is
    // still running its own code and must not be deleted under it.
    if (!scene || scene == sender())
        return;
    QList<CMapScene*> gone{scene};
    // The list grows while it is walked, hence the index: removing A adds B, whose parent is A,
    // and then C, whose parent is B. The contains check keeps a circle from running forever.
    for (int i = 0; i < gone.size(); ++i) {
        for (CMapScene* other : std::as_const(m_scenes)) {
            if (other->m_parentId == gone.at(i)->m_id && !gone.contains(other))
                gone << other;
        }
    }
    for (CMapScene* dead : std::as_const(gone)) {
        dead->forgetElements();
        dropScene(dead);
    }
}

void CEMapView::removeItemFromScenes(const QString& id)
{
    // A removal may drop scenes of sub-maps on the way.
    QList<QPointer<CMapScene>> scenes;
    for (CMapScene* scene : std::as_const(m_scenes))
        scenes << scene;
    for (const QPointer<CMapScene>& scene : std::as_const(scenes)) {
        if (scene)
            scene->removeItem(id);
    }
}

void CEMapView::updateItemInScenes(const QString& id, const QString& text)
{
    for (CMapScene* scene : std::as_const(m_scenes))
        scene->updateItem(id, text);
}

// ---- edit mode, drops and sub-maps -------------------------------------------------------------

void CEMapView::setEditMode(bool on)
{
    // With no map shown there is nothing to edit: the button springs back and m_editMode keeps its
    // value.
    if (!m_currentScene) {
        m_editButton->setChecked(false);
        m_editButton->setText(tr("Enter the edit mode"));
        return;
    }
    m_editMode = on;
    m_editButton->setChecked(on);
    if (on) {
        m_editButton->setText(tr("Cancel the editor"));
    } else {
        m_editButton->setText(tr("Enter the edit mode"));
        // Leaving edit mode is what saves the document here, and a call with false saves even if
        // the mode was already off.
        if (m_mapsRoot)
            emap::saveDocumentOf(m_mapsRoot);
    }
    m_currentScene->setEditMode(on);
}

void CEMapView::onEdit(bool on)
{
    setEditMode(on);
}

void CEMapView::dragEnterEvent(QDragEnterEvent* event)
{
    QGraphicsView::dragEnterEvent(event);
}

void CEMapView::dropEvent(QDropEvent* event)
{
    handleDrop(event->mimeData(), event->position().toPoint());
    // The drop is accepted but reported as ignored, so the drag source does not treat it as a move
    // and remove its own item.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

bool CEMapView::handleDrop(const QMimeData* data, const QPoint& viewPos)
{
    if (!m_editMode) {
        showMessage(tr("Not edit mode are not allowed to drag and drop the device"));
        return false;
    }
    if (!data)
        return false;
    const QPoint pos = mapToScene(viewPos).toPoint();
    if (!data->hasFormat(QStringLiteral("id")))
        return false;
    // Only a camera key is taken: a drop from anywhere else does nothing.
    const QByteArray id = data->data(QStringLiteral("id"));
    if (!emap::isCameraKey(id))
        return false;
    const QString key = QString::fromLatin1(id);
    // A camera may stand on one map at most, so all scenes are searched, not just the one shown.
    for (CMapScene* scene : std::as_const(m_scenes)) {
        if (scene->itemById(key)) {
            showMessage(tr("Channel has been placed!"));
            return false;
        }
    }
    auto* element = new TiXmlElement("Camera");
    element->SetAttribute("id", id.constData());
    element->SetAttribute("type", "1");
    element->SetAttribute("direction", "0");
    const bool placed = addItemToCurrentScene(element, pos.x(), pos.y());
    // An element without a parent was not taken into the document and is still ours to free; one
    // with a parent belongs to the document even if placing failed.
    if (!element->Parent())
        delete element;
    if (!placed)
        return false;
    emit addItem(m_currentScene->m_id, key, pos);
    return true;
}

bool CEMapView::addItemToCurrentScene(TiXmlElement* element, int x, int y)
{
    if (!emap::hasAttribute(element, "id"))
        return false;
    const QString id = emap::attributeText(element, "id");
    // Refuses two maps that would hold each other: if map 2 already has an item for map 1, map 2
    // cannot be added while map 1 is shown.
    CMapScene* named = m_scenes.value(id);
    if (named && m_currentScene && named->itemById(m_currentScene->m_id))
        return false;
    if (!m_currentScene)
        return false;
    const bool added = m_currentScene->addMapItem(element, x, y);
    if (added)
        emit mapChanged();
    return added;
}

void CEMapView::onAddMap()
{
    const QString path = kit::chooseOpenFile(this, tr("Browse"), QDir::currentPath(),
                                             QStringLiteral("*.png *.xpm *.jpg *.bmp"));
    if (path.isEmpty())
        return;
    auto* dialog = new CEditMapSources(window());
    connect(dialog, &CEditMapSources::addMap, this, &CEMapView::onMapAdded);
    dialog->setPath(path);
    dialog->exec();
    delete dialog;
}

void CEMapView::onMapAdded(QString path, QString name)
{
    if (!m_currentScene)
        return;
    // Converted from the stored click position, so the new map lands where the menu was opened and
    // not where the dialog was closed.
    emit addMap(m_currentScene->m_id, path, name, mapToScene(m_menuPos).toPoint());
}

// ---- alarms ------------------------------------------------------------------------------------

int CEMapView::on_emapAlarm(QString sId, int nType, int Status)
{
    // Alarms leave the maps alone during editing. The result is 0 when there is nothing to report
    // and -1 when a starting alarm finds no label it may show.
    if (m_editMode || nType == -1)
        return 0;
    const bool starts = Status != 0;
    CMapLabelItem* label =
        m_currentScene ? qobject_cast<CMapLabelItem*>(m_currentScene->itemById(sId)) : nullptr;
    if (!label) {
        // While the shown map has alarms running, the view does not jump to another map, so a
        // start elsewhere is turned down with -1.
        if (m_currentScene && m_currentScene->m_alarmCount > 0)
            return starts ? -1 : 0;
        CMapScene* holder = nullptr;
        for (CMapScene* scene : std::as_const(m_scenes)) {
            label = qobject_cast<CMapLabelItem*>(scene->itemById(sId));
            if (label) {
                holder = scene;
                break;
            }
        }
        if (!label)
            return starts ? -1 : 0;
        // Only a start brings its map to the front, centered on the label; a stop leaves the view
        // where it is.
        if (starts)
            switchMapScene(holder, label->pos());
    }
    const QString now = QTime::currentTime().toString(QStringLiteral("mm:ss"));
    if (starts) {
        label->start();
        qCDebug(lcTarvo).noquote() << now << "Alarm accept";
        // By now the shown scene is the one holding the label, so the count goes to the right map
        // and holds the view there.
        if (m_currentScene) {
            ++m_currentScene->m_alarmCount;
            const QPoint at = label->pos().toPoint();
            centerAt(at.x(), at.y());
        }
    } else {
        label->stop(1);
        qCDebug(lcTarvo).noquote() << now << "Alarm miss";
        if (m_currentScene)
            --m_currentScene->m_alarmCount;
    }
    return 0;
}
