/*
 * Draws the labels that sit on a map picture and turns mouse input on them into signals and
 * position changes. The element's tag name picks text and icon, and the text's width sets the box,
 * the remove mark and the hit area. A press stores the anchor for a drag, moves shift the item
 * from it, and the release writes the position into the element and reports it. connectToScene
 * wires the signals and has to run after the item is in its scene.
 */
#include "gui/emap/CMapItems.h"

#include "PelkoClient.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/emap/CMapScene.h"
#include "gui/emap/EMapDocument.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>
#include <QTimerEvent>
#include <tinyxml.h>

namespace {

constexpr int kFlashMs = 400;

} // namespace

CMapLabelItem::CMapLabelItem(TiXmlElement* element, bool editMode, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_element(element), m_text(QStringLiteral("new item")), m_editMode(editMode)
{
    setAcceptHoverEvents(true);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setFlags(QGraphicsItem::ItemIgnoresTransformations);
    m_metrics = new QFontMetrics(font());
    refreshText();
}

CMapLabelItem::~CMapLabelItem()
{
    delete m_metrics;
}

TiXmlElement* CMapLabelItem::xmlNode() const
{
    return m_element;
}

void CMapLabelItem::setText(const QString& text)
{
    // Has to come before the text changes: boundingRect is computed from the text, and the scene
    // must still see the old extent.
    prepareGeometryChange();
    m_text = text;
    update();
}

qreal CMapLabelItem::textWidth() const
{
    return m_metrics->horizontalAdvance(m_text);
}

// Tag names without a branch here, such as "Map", leave the text as it was; "AlarmDev" and
// "Device" set just the icon choice.
void CMapLabelItem::refreshText()
{
    if (!m_element)
        return;
    const QByteArray name = m_element->Value();
    if (name == "AlarmDev") {
        m_isCamera = 0;
    } else if (name == "Camera") {
        m_isCamera = 1;
        long device = 0;
        int channel = 0;
        emap::scanCameraKey(emap::attributeText(m_element, "id"), &device, &channel);
        Pelko_DeviceInfo info;
        initDeviceInfo(&info);
        CGlobalLogic::instance()->getDeviceInfo(device, &info);
        // strnlen keeps the read inside the array when the name fills it without a terminating
        // zero.
        const QString deviceName =
            QString::fromLocal8Bit(info.Name, int(strnlen(info.Name, sizeof info.Name)));
        // Channels count from 0 in the key and from 1 on screen: channel 0 of a device named Gate
        // reads "Gate:Channel1" when untranslated.
        setText(QStringLiteral("%1:%2%3").arg(deviceName, tr("Channel")).arg(qint64(channel) + 1));
    } else if (name == "Device") {
        m_isCamera = 1;
    }
}

QPointF CMapLabelItem::iconPos() const
{
    return {-8, -18};
}

QRectF CMapLabelItem::textRect() const
{
    return {12, -20, textWidth(), 21};
}

// Empty outside edit mode, so the hit test in mousePressEvent can't succeed there. With a text 60
// wide the mark spans x 70 to 86, ending at the right edge of the painted box.
QRectF CMapLabelItem::closeRect() const
{
    if (!m_editMode)
        return {};
    return {textWidth() + 10, -20, 16, 16};
}

QRectF CMapLabelItem::boundingRect() const
{
    return {-10, -21, textWidth() + 40, 26};
}

QPainterPath CMapLabelItem::shape() const
{
    QPainterPath path;
    path.addEllipse(boundingRect());
    return path;
}

void CMapLabelItem::drawIcon(QPainter* painter)
{
    static const QPixmap camera(QStringLiteral(":/images/map_camera.png"));
    static const QPixmap alarm(QStringLiteral(":/images/map_Alarm.png"));
    painter->drawPixmap(iconPos(), m_isCamera ? camera : alarm);
}

void CMapLabelItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const bool hovered = option->state & QStyle::State_MouseOver;
    const bool sunken = option->state & QStyle::State_Sunken;
    painter->setPen(Qt::black);
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter->setOpacity(0.6);
    if (sunken)
        painter->translate(2, 2);
    else if (hovered)
        painter->translate(-2, -2);
    const QRectF bounds = boundingRect();
    painter->drawRoundedRect(bounds.adjusted(1, 1, -4, -4), 3, 3);
    painter->setOpacity(1);
    drawIcon(painter);
    painter->setPen(QColor(Qt::GlobalColor(m_color)));
    painter->drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    if (m_editMode && hovered)
        painter->drawPixmap(closeRect(), QPixmap(skinPath() + QStringLiteral("/buttons/tab_close.png")),
                            QRectF());
}

void CMapLabelItem::start(int)
{
    start();
}

void CMapLabelItem::start()
{
    // A start while flashing keeps the running timer, so repeated alarms neither stack timers nor
    // disturb the rhythm.
    if (m_timerId <= 0)
        m_timerId = startTimer(kFlashMs);
}

void CMapLabelItem::stop(int)
{
    stop();
}

void CMapLabelItem::stop()
{
    if (m_timerId > 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    m_color = Qt::white;
    update();
}

void CMapLabelItem::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QGraphicsWidget::timerEvent(event);
        return;
    }
    // White, the resting colour, turns green on the first tick; red and green then alternate, 800
    // ms for the pair, until stop() restores white.
    m_color = m_color == Qt::green ? Qt::red : Qt::green;
    update();
}

// Before the item is in a scene, scene() is null and nothing is connected. A second call would
// duplicate the connections and deliver each click twice.
void CMapLabelItem::connectToScene()
{
    auto* mapScene = qobject_cast<CMapScene*>(scene());
    if (!mapScene)
        return;
    connect(this, qOverload<>(&CMapLabelItem::Clicked), mapScene, qOverload<>(&CMapScene::itemClicked));
    connect(this, qOverload<QString>(&CMapLabelItem::Clicked), mapScene,
            qOverload<QString>(&CMapScene::itemClicked));
    connect(this, qOverload<void*>(&CMapLabelItem::Clicked), mapScene,
            qOverload<void*>(&CMapScene::itemClicked));
    connect(this, qOverload<>(&CMapLabelItem::DoubleClicked), mapScene,
            qOverload<>(&CMapScene::itemDoubleClicked));
    connect(this, qOverload<QString>(&CMapLabelItem::DoubleClicked), mapScene,
            qOverload<QString>(&CMapScene::itemDoubleClicked));
    connect(this, qOverload<void*>(&CMapLabelItem::DoubleClicked), mapScene,
            qOverload<void*>(&CMapScene::itemDoubleClicked));
    connect(this, qOverload<>(&CMapLabelItem::RClicked), mapScene, qOverload<>(&CMapScene::itemRClicked));
    connect(this, qOverload<QString>(&CMapLabelItem::RClicked), mapScene,
            qOverload<QString>(&CMapScene::itemRClicked));
    connect(this, qOverload<void*>(&CMapLabelItem::RClicked), mapScene,
            qOverload<void*>(&CMapScene::itemRClicked));
    // Queued: the scene deletes the item, which must not happen inside the item's own handler.
    connect(this, &CMapLabelItem::itemRmoved, mapScene, qOverload<QString>(&CMapScene::removeItem),
            Qt::QueuedConnection);
    connect(this, &CMapLabelItem::itemMoved, mapScene, &CMapScene::itemChanged);
}

void CMapLabelItem::removeNode()
{
    if (!m_element)
        return;
    emap::deleteElement(m_element);
    // Cleared so that a later release or refreshText doesn't touch the deleted element.
    m_element = nullptr;
}

void CMapLabelItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    update();
    QGraphicsWidget::hoverLeaveEvent(event);
}

void CMapLabelItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (closeRect().contains(event->pos().toPoint())) {
            emit itemRmoved(m_id);
            return;
        }
        m_pressed = m_editMode;
        m_pressPos = pos();
        m_pressScenePos = event->scenePos();
        emit Clicked();
        emit Clicked(m_id);
        emit Clicked(static_cast<void*>(this));
    } else if (event->button() == Qt::RightButton) {
        emit RClicked();
        emit RClicked(m_id);
        emit RClicked(static_cast<void*>(this));
    }
}

void CMapLabelItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Scene positions are used because the item's own coordinates ignore the zoom. The offset is
    // counted from the press, not from the last move: pressed at (104, 48) with the item at (100,
    // 50), a mouse at (124, 58) puts it at (120, 60).
    if (m_editMode && m_pressed)
        setPos(m_pressPos + (event->scenePos() - m_pressScenePos));
}

// A left release in edit mode writes and reports the position even if nothing moved, so itemMoved
// is no proof of a change. The element gets whole numbers, rounded from the item's position.
void CMapLabelItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressed = false;
    if (m_editMode && event->button() == Qt::LeftButton) {
        const QPoint at = pos().toPoint();
        if (m_element)
            m_element->SetAttribute("pos", emap::posText(at.x(), at.y()).constData());
        emit itemMoved();
    }
    update();
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so it emits no
// further Clicked and starts no drag; the first press has already emitted its own.
void CMapLabelItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    emit DoubleClicked();
    emit DoubleClicked(m_id);
    emit DoubleClicked(static_cast<void*>(this));
    update();
}

CMapImageItem::CMapImageItem(TiXmlElement* element, bool editMode, QGraphicsItem* parent)
    : CMapLabelItem(element, editMode, parent)
{
    // Replaces "new item", which the base constructor leaves for a "Map" element. Without Q_OBJECT
    // this class has no translation context of its own, so it names the base's.
    setText(QStringLiteral("%1:%2").arg(CMapLabelItem::tr("Map"), emap::attributeText(element, "name")));
}

void CMapImageItem::drawIcon(QPainter* painter)
{
    static const QPixmap map(QStringLiteral(":/images/map.png"));
    painter->drawPixmap(iconPos(), map);
}

void CMapImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    CMapLabelItem::paint(painter, option, widget);
}
