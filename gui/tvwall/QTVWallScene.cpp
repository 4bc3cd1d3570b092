/*
 * Shows one scheme on the wall and turns drops and mouse drags into changes of its sPreProgramWnd
 * records. loadPreProgram makes items from the records, dropEvent makes a record and its item
 * together, and m_mapDecoderItem finds an item by decoder id. The scheme owns the records and the
 * items only point at them, so detachPreProgram has to run before a scheme is deleted. An item
 * keeps its geometry while the mouse moves: the press makes a rubber band, the moves change the
 * band, and the release carries the band into the item and then into the record.
 */
#include "gui/tvwall/QTVWallScene.h"

#include "gui/app/ModelManager.h"
#include "gui/tvwall/CXmlDecoderPreProgramManager.h"
#include "gui/tvwall/ModelRows.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCursor>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>
#include <QVariant>
#include <cmath>

namespace {

// dropEvent takes a row only when its DeviceType role equals this number and its ModelNumber role
// equals the next one, so a decoder row dragged from a different model is refused.
constexpr int kDecoderDevice = 3;
constexpr int kDecoderTreeModel = 2;
// Below this the painted rectangle of an item does not shrink.
constexpr double kMinPainted = 20;

// Handles that face each other are four codes apart and share a cursor: 1 (top right) and 5
// (bottom left) both give the rising diagonal.
Qt::CursorShape handleCursor(int code)
{
    switch (code) {
    case 0:
    case 4:
        return Qt::SizeVerCursor;
    case 1:
    case 5:
        return Qt::SizeBDiagCursor;
    case 2:
    case 6:
        return Qt::SizeHorCursor;
    case 3:
    case 7:
        return Qt::SizeFDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

// ---- EResizeFocus ------------------------------------------------------------------------------

EResizeFocus::EResizeFocus(double size, int code, QGraphicsItem* parent)
    : QGraphicsRectItem(0, 0, size, size, parent), m_nType(code), m_dSize(size)
{
    setBrush(Qt::black);
    setAcceptHoverEvents(true);
    hide();
    updatePos();
}

EResizeFocus::EResizeFocus(int code, QGraphicsItem* parent) : EResizeFocus(6, code, parent) {}

// Positions are in the parent's coordinates. Right and bottom handles subtract the size twice,
// once for the unpainted margin and once for the handle itself, plus one unit of gap. In a 100 x
// 80 item with size 6, code 2 lands at x = 100 - 12 - 1 = 87 and y = 40 - 3 - 1 = 36, so it ends
// at 93, just before the painted edge at 94.
void EResizeFocus::updatePos()
{
    if (!parentItem())
        return;
    const QRectF r = parentItem()->boundingRect();
    const double w = r.width();
    const double h = r.height();
    const double s = m_dSize;
    QPointF at(0, 0);
    switch (m_nType) {
    case 0:
        at = {w / 2 - s / 2 - 1, s + 1};
        break;
    case 1:
        at = {w - 2 * s - 1, s + 1};
        break;
    case 2:
        at = {w - 2 * s - 1, h / 2 - s / 2 - 1};
        break;
    case 3:
        at = {w - 2 * s - 1, h - 2 * s - 1};
        break;
    case 4:
        at = {w / 2 - s / 2 - 1, h - 2 * s - 1};
        break;
    case 5:
        at = {s + 1, h - 2 * s - 1};
        break;
    case 6:
        at = {s + 1, h / 2 - s / 2 - 1};
        break;
    case 7:
        at = {s + 1, s + 1};
        break;
    default:
        break;
    }
    setPos(at);
}

void EResizeFocus::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_nType >= 0 && m_nType <= 7)
        setCursor(handleCursor(m_nType));
    QGraphicsRectItem::hoverEnterEvent(event);
}

// ---- CDecoderItem ------------------------------------------------------------------------------

CDecoderItem::CDecoderItem(QGraphicsItem* parent) : CDecoderItem(QString(), parent) {}

// The handles are child items and are deleted with this item; m_listFocus only refers to them.
// Each one asks for boundingRect() while it is built, which works because the default size is
// already set by then.
CDecoderItem::CDecoderItem(const QString& name, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_strName(name)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable);
    setAcceptDrops(true);
    setAcceptHoverEvents(true);
    for (int code : {0, 1, 7, 4, 3, 5, 2, 6})
        m_listFocus.append(new EResizeFocus(m_dFocusSize, code, this));
}

// Keeps the pointer, so the record must live as long as the item uses it. Because right and bottom
// are inclusive, left 100 and right 299 give a width of 200. The colour goes back to connected,
// and a null record changes nothing.
void CDecoderItem::setWnd(sPreProgramWnd* wnd)
{
    if (!wnd)
        return;
    // Has to come before the size members change, since the scene's index still relies on the old
    // boundingRect().
    prepareGeometryChange();
    m_pWnd = wnd;
    m_strName = wnd->name;
    m_rgbColor = kDecoderConnected;
    m_dWidth = wnd->right - wnd->left + 1;
    m_dHeight = wnd->bottom - wnd->top + 1;
    setPos(wnd->left, wnd->top);
    updateHandles();
}

void CDecoderItem::setEditable(bool editable)
{
    m_bEditable = editable;
    updateHandles();
}

void CDecoderItem::setColor(QRgb color)
{
    m_rgbColor = color;
    update();
}

QStringList CDecoderItem::mimeTypes() const
{
    return {modelRowsFormat()};
}

QRectF CDecoderItem::boundingRect() const
{
    return QRectF(0, 0, m_dWidth, m_dHeight);
}

QPainterPath CDecoderItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void CDecoderItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setPen(QPen(Qt::white));
    // The painted rectangle leaves a margin of one focus size on each side: a 100 x 80 item paints
    // 88 x 68 starting at (6, 6).
    const int c = int(m_dFocusSize);
    const QRect painted(c, c, int(m_dWidth - 2 * m_dFocusSize), int(m_dHeight - 2 * m_dFocusSize));
    painter->fillRect(painted, QColor::fromRgb(m_rgbColor | 0xff000000u));
    painter->drawRect(painted);
    painter->drawText(boundingRect(), Qt::AlignCenter, m_strName);
    painter->restore();
    updateHandles();
}

// Handles follow the item's size and show on a selected item in edit status only.
void CDecoderItem::updateHandles()
{
    const bool shown = isSelected() && m_bEditable;
    for (EResizeFocus* handle : std::as_const(m_listFocus)) {
        handle->updatePos();
        if (handle->isVisible() != shown)
            handle->setVisible(shown);
    }
}

QVariant CDecoderItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This notification comes after the change, so isSelected() in updateHandles() already gives
    // the new state.
    if (change == ItemSelectedHasChanged)
        updateHandles();
    return QGraphicsWidget::itemChange(change, value);
}

void CDecoderItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    event->setAccepted(m_bEditable);
}

void CDecoderItem::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    event->accept();
}

void CDecoderItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    setCursor(m_bEditable ? Qt::SizeAllCursor : Qt::ArrowCursor);
    QGraphicsWidget::hoverEnterEvent(event);
}

void CDecoderItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsWidget::hoverLeaveEvent(event);
}

void CDecoderItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Any other press is taken without effect, so its release and double click still come here.
    if (!m_bEditable || event->button() != Qt::LeftButton)
        return;
    // A handle does not take mouse presses itself, so they fall through to this item. The topmost
    // item under the cursor therefore tells a resize from a move; hidden handles are not found.
    QGraphicsItem* top = scene() ? scene()->itemAt(event->scenePos(), QTransform()) : nullptr;
    if (top && top->type() == EResizeFocus::Type && top->parentItem() == this) {
        m_pPressedFocus = static_cast<EResizeFocus*>(top);
        m_nOperate = 1;
    } else {
        m_pPressedFocus = nullptr;
        m_nOperate = 0;
    }
    m_ptPress = event->scenePos();
    // A band can be left over from a press whose release never arrived here.
    delete m_pRubberBand;
    const double s = m_dFocusSize;
    m_pRubberBand = new QGraphicsRectItem(s, s, m_dWidth - 2 * s, m_dHeight - 2 * s, this);
    m_pRubberBand->setPen(QPen(Qt::white, 1, Qt::DotLine));
    // The base class does the selecting. A press on a handle skips it, so resizing leaves the
    // selection as it is.
    if (m_nOperate == 0)
        QGraphicsWidget::mousePressEvent(event);
}

// Tests the band in scene coordinates, with both wall edges included. The band lies one focus size
// inside the item's outline, so the painted rectangle is what stays on the wall; the outline, and
// with it the record's left, can reach -6.
bool CDecoderItem::rubberBandLeavesWall() const
{
    const QRectF r = mapRectToScene(m_pRubberBand->rect());
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        const QPoint p = corner.toPoint();
        if (p.x() < 0 || p.x() > kWallWidth || p.y() < 0 || p.y() > kWallHeight)
            return true;
    }
    return false;
}

void CDecoderItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_bEditable || !m_pRubberBand || !(event->buttons() & Qt::LeftButton))
        return;
    const QRectF before = m_pRubberBand->rect();
    const double s = m_dFocusSize;
    const double w = m_dWidth - 2 * s;
    const double h = m_dHeight - 2 * s;
    // A resize is worked out from the item's unchanged size and the whole distance since the
    // press. A handle on the top or left also shifts the origin, so the opposite edge stays put:
    // code 7 dragged by (10, 5) turns (6, 6, 88, 68) into (16, 11, 78, 63).
    if (m_nOperate == 1) {
        const double dx = event->scenePos().x() - m_ptPress.x();
        const double dy = event->scenePos().y() - m_ptPress.y();
        QRectF r(s, s, w, h);
        switch (m_pPressedFocus ? m_pPressedFocus->code() : -1) {
        case 0:
            r = {s, s + dy, w, h - dy};
            break;
        case 1:
            r = {s, s + dy, w + dx, h - dy};
            break;
        case 2:
            r = {s, s, w + dx, h};
            break;
        case 3:
            r = {s, s, w + dx, h + dy};
            break;
        case 4:
            r = {s, s, w, h + dy};
            break;
        case 5:
            r = {s + dx, s, w - dx, h + dy};
            break;
        case 6:
            r = {s + dx, s, w - dx, h};
            break;
        case 7:
            r = {s + dx, s + dy, w - dx, h - dy};
            break;
        default:
            break;
        }
        // Too small a result is dropped and the band keeps its last valid size; this also keeps
        // out negative widths.
        if (r.width() < kMinPainted || r.height() < kMinPainted)
            return;
        m_pRubberBand->setRect(r);
    } else {
        // A move adds up steps from one event to the next, so m_ptPress travels along with the
        // cursor.
        m_pRubberBand->setRect(before.translated(event->scenePos() - m_ptPress));
        m_ptPress = event->scenePos();
    }
    if (rubberBandLeavesWall())
        m_pRubberBand->setRect(before);
}

void CDecoderItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_bEditable && event->button() == Qt::LeftButton) {
        if (!m_pRubberBand)
            return;
        const bool resizing = m_nOperate == 1;
        const QRect remembered = sceneBoundingRect().toRect();
        const QRectF r = m_pRubberBand->rect();
        const double s = m_dFocusSize;
        // The band is in item coordinates and has to be mapped before setPos() moves the item.
        // Subtracting the margin gets from the painted corner back to the outline's corner.
        const QPointF at = mapToScene(QPointF(r.x() - s, r.y() - s));
        prepareGeometryChange();
        m_dWidth = r.width() + 2 * s;
        m_dHeight = r.height() + 2 * s;
        setPos(at);
        delete m_pRubberBand;
        m_pRubberBand = nullptr;
        m_pPressedFocus = nullptr;
        if (resizing && scene())
            scene()->update(remembered);
        updateHandles();
        // The record gets whole units with inclusive ends. An item at (200, 100) whose band became
        // (16, 11, 78, 63) is now at (210, 105) and 90 x 75, so right = 210 + 90 - 1 = 299 and
        // bottom = 179, the same as before the drag.
        if (m_pWnd) {
            m_pWnd->left = int(std::trunc(pos().x()));
            m_pWnd->top = int(std::trunc(pos().y()));
            m_pWnd->right = m_pWnd->left + int(m_dWidth) - 1;
            m_pWnd->bottom = m_pWnd->top + int(m_dHeight) - 1;
        }
        return;
    }
    // Right clicks are reported on release, whether or not the item is editable.
    if (event->button() == Qt::RightButton && m_pWnd)
        emit rightClicked(m_pWnd->devID);
}

void CDecoderItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The base class handles a double click as another press, so in edit status a new band appears
    // that the following release removes.
    QGraphicsWidget::mouseDoubleClickEvent(event);
    if (m_pWnd)
        emit doubleClicked(m_pWnd->devID);
}

// ---- QTVWallScene ------------------------------------------------------------------------------

QTVWallScene::QTVWallScene(QObject* parent) : QGraphicsScene(parent)
{
    setBackgroundBrush(Qt::black);
}

QTVWallScene::~QTVWallScene()
{
    clear();
}

QStringList QTVWallScene::mimeTypes() const
{
    return {modelRowsFormat()};
}

void QTVWallScene::addDecoderItem(long id, CDecoderItem* item)
{
    // One item per decoder: a scheme written elsewhere may list a decoder twice; the later window
    // wins and the earlier item goes, so nothing on the wall escapes clear() or removeDecoder().
    auto it = m_mapDecoderItem.find(id);
    if (it != m_mapDecoderItem.end()) {
        removeItem(it->second);
        delete it->second;
        m_mapDecoderItem.erase(it);
    }
    // The scene owns the item from here on, and its signals are passed straight on as the scene's
    // own.
    addItem(item);
    connect(item, &CDecoderItem::doubleClicked, this, &QTVWallScene::doubleClicked);
    connect(item, &CDecoderItem::rightClicked, this, &QTVWallScene::rightClicked);
    m_mapDecoderItem.emplace(id, item);
}

// The items edit the scheme's own records, not copies. New items start locked, and setEditStatus
// reaches only items already on the wall. A null scheme leaves the wall as it is.
void QTVWallScene::loadPreProgram(sPreProgram* program)
{
    if (!program)
        return;
    clear();
    m_pPreProgram = program;
    for (sPreProgramWnd* window : std::as_const(program->windows)) {
        if (!window)
            continue;
        auto* item = new CDecoderItem;
        item->setWnd(window);
        addDecoderItem(window->devID, item);
    }
}

void QTVWallScene::detachPreProgram()
{
    clear();
    m_pPreProgram = nullptr;
}

void QTVWallScene::setEditStatus(bool edit)
{
    m_bEditStatus = edit;
    for (auto& entry : m_mapDecoderItem)
        entry.second->setEditable(edit);
}

// Takes the decoder off the wall and out of the scheme. An id without an item returns false and
// leaves the records alone.
bool QTVWallScene::removeDecoder(long id)
{
    auto it = m_mapDecoderItem.find(id);
    if (it == m_mapDecoderItem.end())
        return false;
    CDecoderItem* item = it->second;
    m_mapDecoderItem.erase(it);
    removeItem(item);
    delete item;
    if (m_pPreProgram) {
        // A scheme may list a decoder more than once, so the search does not stop at the first
        // match. Going backwards keeps takeAt() from shifting entries still to be visited.
        for (int i = m_pPreProgram->windows.size() - 1; i >= 0; --i) {
            if (m_pPreProgram->windows[i] && m_pPreProgram->windows[i]->devID == id)
                delete m_pPreProgram->windows.takeAt(i);
        }
    }
    return true;
}

CDecoderItem* QTVWallScene::decoderItem(long id) const
{
    auto it = m_mapDecoderItem.find(id);
    return it == m_mapDecoderItem.end() ? nullptr : it->second;
}

// Deletes the items but neither the records nor m_pPreProgram. It hides QGraphicsScene::clear,
// which is not virtual; call it on a QTVWallScene, because the base version does not empty
// m_mapDecoderItem.
void QTVWallScene::clear()
{
    for (auto& entry : m_mapDecoderItem) {
        removeItem(entry.second);
        delete entry.second;
    }
    m_mapDecoderItem.clear();
}

void QTVWallScene::onDeviceDisconnect(long lDevID)
{
    if (CDecoderItem* item = decoderItem(lDevID))
        item->setColor(kDecoderDisconnected);
}

void QTVWallScene::onDeviceConnect(long lDevID)
{
    if (CDecoderItem* item = decoderItem(lDevID))
        item->setColor(kDecoderConnected);
}

void QTVWallScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsScene::dragEnterEvent(event);
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(mimeTypes().first()))
        return;
    QList<ModelRow> rows;
    if (decodeModelRows(data, &rows)) {
        for (const ModelRow& row : std::as_const(rows))
            m_bDragDecoder = row.value(ModelRole::DeviceType).toInt() == kDecoderDevice;
    }
    // IgnoreAction tells the source view that nothing was moved, so it does not remove the dragged
    // rows from its model.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void QTVWallScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    // The base class accepts a move only over an item that takes drops. Accepting here lets a
    // decoder land on empty wall.
    if (m_bDragDecoder) {
        event->accept();
        return;
    }
    QGraphicsScene::dragMoveEvent(event);
}

void QTVWallScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!m_bEditStatus) {
        showMessage(tr("Not Edit Status!"));
        return;
    }
    const QMimeData* data = event->mimeData();
    if (!m_pPreProgram || !data || !data->hasFormat(mimeTypes().first()))
        return;
    QList<ModelRow> rows;
    // A broken stream does nothing at all.
    if (!decodeModelRows(data, &rows))
        return;
    if (rows.isEmpty()) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        QGraphicsScene::dropEvent(event);
        return;
    }
    for (const ModelRow& row : std::as_const(rows)) {
        if (row.value(ModelRole::DeviceType).toInt() != kDecoderDevice) {
            event->ignore();
            QGraphicsScene::dropEvent(event);
            return;
        }
        const long id = long(row.value(ModelRole::Id).toLongLong());
        // A decoder stands on the wall once, so an id that already has an item ends the drop.
        if (m_mapDecoderItem.count(id) || row.value(ModelRole::ModelNumber).toInt() != kDecoderTreeModel) {
            event->ignore();
            return;
        }
        const QString name = row.value(ModelRole::Name).toString();
        auto* item = new CDecoderItem(name);
        auto* window = new sPreProgramWnd;
        window->devID = id;
        window->name = name;
        // A drop at (300.7, 200.2) with the default 100 x 80 item gives left 300, top 200, right
        // 399 and bottom 279; setWnd() reads the same size back.
        window->left = int(std::trunc(event->scenePos().x()));
        window->top = int(std::trunc(event->scenePos().y()));
        window->right = window->left + int(item->itemWidth()) - 1;
        window->bottom = window->top + int(item->itemHeight()) - 1;
        // From here the scheme owns the record and deletes it.
        m_pPreProgram->windows.append(window);
        item->setWnd(window);
        item->setEditable(true);
        addDecoderItem(id, item);
    }
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    QGraphicsScene::dropEvent(event);
}
