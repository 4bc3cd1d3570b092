/*
 * Keeps one map's graphics items in step with the XML elements behind them and shows the map's
 * picture beneath. loadPicture() decodes a file at once or on the thread pool, and both ways end
 * in showPicture(), which puts the background item in place. loadItems() and addMapItem() go
 * through place(), which fills m_items, the index from element id to item that removal and refresh
 * work on. The element pointers are borrowed from the document, so forgetElements() must run when
 * that document goes.
 */
#include "gui/emap/CMapScene.h"

#include "gui/app/AppLog.h"
#include "gui/app/PictureFile.h"
#include "gui/emap/CEMapView.h"
#include "gui/emap/CMapItems.h"
#include "gui/emap/EMapDocument.h"

#include "platform/fileguard/FileGuard.h"

#include <QBuffer>
#include <QFuture>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneDragDropEvent>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <tinyxml.h>

CMapScene::CMapScene(QObject* view, bool editMode, bool isSubMap)
    : QGraphicsScene(view), m_view(qobject_cast<CEMapView*>(view)), m_editMode(editMode), m_isSubMap(isSubMap)
{
}

namespace {

// A picture of more pixels than this is decoded off the GUI thread (a 5600 x 5600 picture takes
// about a second); so is any file larger than kReadHereBytes, whose reading alone takes a while.
constexpr qint64 kDecodeHerePixels = qint64(2048) * 2048;
constexpr qint64 kReadHereBytes = qint64(4) << 20;

// Takes the size from the image reader without decoding the whole picture. Unreadable data gives
// an invalid size of -1 x -1; its product, 1, stays under the pixel limit, so such bytes go to
// decodePicture() on the calling thread.
QSize headerSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

} // namespace

QPixmap* CMapScene::loadPicture(const QString& path)
{
    // A load still decoding is superseded: its picture is dropped when it comes.
    ++m_pictureSerial;
    m_pictureLoading = false;
    const pelko::fileguard::Outcome found =
        pelko::fileguard::check(path, pelko::fileguard::kPictureFileBytes);
    QByteArray bytes;
    pelko::fileguard::Outcome read = found;
    // A larger file passes on the check alone and leaves bytes empty; for a smaller one the
    // outcome of the read replaces that of the check.
    if (found.loaded() && found.size <= kReadHereBytes)
        read = pelko::fileguard::readRegularFile(path, pelko::fileguard::kPictureFileBytes, &bytes);
    if (read.refused()) {
        qCWarning(lcTarvo).noquote() << read.report(QStringLiteral("Map picture"), path);
        // Told once the caller has the scene in place to hear it.
        QMetaObject::invokeMethod(
            this, [this, path, reason = read.reason] { emit pictureRefused(path, reason); },
            Qt::QueuedConnection);
        return showPicture(QImage(), path);
    }
    bool elsewhere = read.loaded() && found.size > kReadHereBytes;
    if (read.loaded() && !elsewhere) {
        const QSize size = headerSize(bytes);
        // Widened to 64 bits before multiplying, so large dimensions do not overflow int: 5600 x
        // 5600 is 31360000 pixels and goes to the worker.
        elsewhere = qint64(size.width()) * size.height() > kDecodeHerePixels;
    }
    if (elsewhere) {
        // The worker reads the file itself when it was too large to read here.
        decodeElsewhere(path, found.size > kReadHereBytes ? QByteArray() : bytes);
        return picture();
    }
    return showPicture(bytes.isEmpty() ? QImage() : decodePicture(bytes), path);
}

// Returns at once; empty bytes tell the worker to read the path itself.
void CMapScene::decodeElsewhere(const QString& path, const QByteArray& bytes)
{
    m_pictureLoading = true;
    const quint64 serial = m_pictureSerial;
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    // With this as context the continuation runs in the scene's thread, where pixmaps and items
    // may be touched, and is dropped if the scene is gone.
    future.then(this, [this, serial, path](const QImage& image) {
        // A newer loadPicture() now owns m_pictureLoading, so a stale result leaves the flag alone
        // too.
        if (serial != m_pictureSerial)
            return;
        m_pictureLoading = false;
        showPicture(image, path);
        emit pictureLoaded();
    });
    QThreadPool::globalInstance()->start([promise, path, bytes] {
        promise->start();
        promise->addResult(bytes.isEmpty() ? readPicture(path) : decodePicture(bytes));
        promise->finish();
    });
}

QPixmap* CMapScene::showPicture(const QImage& image, const QString& path)
{
    // A null image keeps m_pixmap, so the last picture is put up again; null is returned when
    // there has been none.
    if (!image.isNull())
        m_pixmap = QPixmap::fromImage(image);
    if (m_pixmap.isNull()) {
        qCDebug(lcTarvo).noquote() << tr("Load picture from %1 false!").arg(path);
        return nullptr;
    }
    if (m_pixmapItem) {
        // Qualified, because the removeItem() of this class emits change signals and takes out
        // labels alone; the base call hands the item back to the caller, hence the delete.
        QGraphicsScene::removeItem(m_pixmapItem);
        delete m_pixmapItem;
    }
    // A margin of 500 on each side: a picture of 800 x 600 gives a scene rectangle of 1800 x 1600.
    setSceneRect(-500, -500, m_pixmap.width() + 1000, m_pixmap.height() + 1000);
    m_pixmapItem = addPixmap(m_pixmap);
    // Below the labels, also after a reload that adds it again.
    m_pixmapItem->setZValue(-1);
    return &m_pixmap;
}

void CMapScene::dropItems()
{
    // The base removeItem() leaves the document alone, whereas the overload of this class would
    // remove the elements as well.
    for (QGraphicsWidget* widget : std::as_const(m_items)) {
        if (auto* item = qobject_cast<CMapLabelItem*>(widget))
            item->forgetElement();
        QGraphicsScene::removeItem(widget);
        delete widget;
    }
    m_items.clear();
}

void CMapScene::forgetElements()
{
    for (QGraphicsWidget* widget : std::as_const(m_items)) {
        if (auto* item = qobject_cast<CMapLabelItem*>(widget))
            item->forgetElement();
    }
    m_mapElement = nullptr;
}

// The id must not be in m_items yet: insert() would replace the entry and leave the earlier item
// in the scene without a key. connectToScene() follows addItem(), before which the item has no
// scene.
void CMapScene::place(CMapLabelItem* item, const QString& id, int x, int y)
{
    item->placeAt(x, y);
    addItem(item);
    item->connectToScene();
    m_items.insert(id, item);
    item->setId(id);
}

void CMapScene::loadItems(TiXmlElement* map)
{
    // A reload builds new items on the same elements: the earlier ones go first, so no item is
    // left working on an element that a later removal deletes.
    dropItems();
    m_mapElement = map;
    if (!map)
        return;
    for (TiXmlElement* child = map->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const QString id = emap::attributeText(child, "id");
        if (!emap::hasAttribute(child, "id"))
            continue;
        CMapLabelItem* item = nullptr;
        const bool subMap = std::strcmp(child->Value(), "Map") == 0;
        if (subMap)
            item = new CMapImageItem(child, m_editMode);
        else
            item = new CMapLabelItem(child, m_editMode);
        const QPoint pos = emap::elementPos(child);
        if (m_items.contains(id)) {
            // Two elements of one key (a hand edit): the first one stays the key's item.
            delete item;
            continue;
        }
        place(item, id, pos.x(), pos.y());
        if (subMap && m_view)
            m_view->setMapScene(child, false, false);
    }
}

// A null element just announces the current items. A Camera element is linked in and from then on
// belongs to the map's element; an IMG element stays with the caller, since a new IIMG element is
// linked in its place. False means nothing was linked.
bool CMapScene::addMapItem(TiXmlElement* element, int x, int y)
{
    if (!element) {
        emit updateItems(m_items);
        return true;
    }
    if (!emap::hasAttribute(element, "id") || !m_mapElement)
        return false;
    const QString id = emap::attributeText(element, "id");
    if (m_items.contains(id))
        return false;
    const QByteArray name = element->Value();
    if (name == "Camera") {
        element->SetAttribute("pos", emap::posText(x, y).constData());
        auto* item = new CMapLabelItem(element, m_editMode);
        m_mapElement->LinkEndChild(element);
        place(item, id, x, y);
    } else if (name == "IMG") {
        if (id == emap::attributeText(m_mapElement, "id"))
            return false;
        auto* link = new TiXmlElement("IIMG");
        link->SetAttribute("id", element->Attribute("id"));
        link->SetAttribute("posx", x);
        link->SetAttribute("posy", y);
        if (element->Attribute("name"))
            link->SetAttribute("name", element->Attribute("name"));
        m_mapElement->LinkEndChild(link);
        place(new CMapImageItem(link, m_editMode), id, x, y);
    }
    emit updateItems(m_items);
    return true;
}

void CMapScene::removeItem(QString index)
{
    QGraphicsWidget* item = m_items.value(index);
    if (!item)
        return;
    if (m_mapElement) {
        // The picture must go first, while the element that names it still exists; the other
        // overload then removes the element.
        for (TiXmlElement* child = m_mapElement->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            if (std::strncmp(child->Value(), "Map", 3) == 0 && emap::attributeText(child, "id") == index &&
                emap::hasAttribute(child, "id"))
                removePictureOf(child);
        }
    }
    removeItem(static_cast<QGraphicsItem*>(item));
    emit itemRemove(index);
}

// An item that is not a label stays in the scene, yet both signals still go out.
void CMapScene::removeItem(QGraphicsItem* item)
{
    if (auto* label = dynamic_cast<CMapLabelItem*>(item)) {
        label->removeNode();
        m_items.remove(m_items.key(label));
        QGraphicsScene::removeItem(label);
        delete label;
    }
    emit itemChanged();
    emit updateItems(m_items);
}

void CMapScene::updateItem(QString index, QString)
{
    if (auto* item = qobject_cast<CMapLabelItem*>(m_items.value(index)))
        item->refreshText();
}

void CMapScene::setEditMode(bool on)
{
    for (QGraphicsWidget* widget : std::as_const(m_items)) {
        if (auto* item = qobject_cast<CMapLabelItem*>(widget)) {
            item->setEditMode(on);
            item->update();
        }
    }
    m_editMode = on;
}

void CMapScene::removeMapNode()
{
    if (!m_mapElement)
        return;
    // The picture's path is read from the element, so this precedes the delete; map keeps the
    // pointer that forgetElements() clears.
    removePictureOf(m_mapElement);
    // The items' elements go with the map's element.
    TiXmlElement* map = m_mapElement;
    forgetElements();
    emap::deleteElement(map);
}

void CMapScene::removePictureOf(const TiXmlElement* map)
{
    QString kept;
    if (!emap::removePicture(map, &kept) && !kept.isEmpty())
        emit pictureKept(emap::attributeText(map, "name"), emap::attributeText(map, "image"), kept);
}

QStringList CMapScene::subMapIds() const
{
    // Direct children alone, in document order; maps nested deeper are left out.
    QStringList ids;
    if (!m_mapElement)
        return ids;
    for (const TiXmlElement* child = m_mapElement->FirstChildElement("Map"); child;
         child = child->NextSiblingElement("Map")) {
        if (emap::hasAttribute(child, "id"))
            ids << emap::attributeText(child, "id");
    }
    return ids;
}

void CMapScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // Accepted here without asking the items, so a drag may also pass over the bare picture.
    event->accept();
}

void CMapScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    event->accept();
}
