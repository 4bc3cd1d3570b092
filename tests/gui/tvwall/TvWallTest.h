#pragma once
// What the TV-wall tests share: rows as the trees drag them, drops and mouse input on the wall.
#include "gui/app/ModelManager.h"
#include "gui/tvwall/ModelRows.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QWidget>
#include <memory>

namespace tvwalltest {

// A device row of a TV-wall tree.
inline ModelRow deviceRow(long id, const QString& name, int deviceType, int model)
{
    ModelRow row;
    row.insert(ModelRole::Name, name);
    row.insert(ModelRole::Id, qlonglong(id));
    row.insert(ModelRole::NodeKind, 1);
    row.insert(ModelRole::DeviceType, deviceType);
    row.insert(ModelRole::ModelNumber, model);
    return row;
}

// A channel row of the camera tree: its id is the channel, role + 6 its device.
inline ModelRow channelRow(long device, int channel)
{
    ModelRow row;
    row.insert(ModelRole::Name, QStringLiteral("Channel%1").arg(channel + 1));
    row.insert(ModelRole::Id, channel);
    row.insert(ModelRole::NodeKind, 2);
    row.insert(ModelRole::Online, qlonglong(device));
    row.insert(ModelRole::ModelNumber, 3);
    return row;
}

inline std::unique_ptr<QMimeData> rowsData(const QList<ModelRow>& rows)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(modelRowsFormat(), encodeModelRows(rows));
    return data;
}

inline bool dropOnScene(QGraphicsScene* scene, QPointF at, const QMimeData* data)
{
    QGraphicsSceneDragDropEvent enter(QEvent::GraphicsSceneDragEnter);
    enter.setScenePos(at);
    enter.setMimeData(data);
    enter.setPossibleActions(Qt::CopyAction);
    enter.setProposedAction(Qt::CopyAction);
    QCoreApplication::sendEvent(scene, &enter);
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setScenePos(at);
    drop.setMimeData(data);
    drop.setPossibleActions(Qt::CopyAction);
    drop.setProposedAction(Qt::CopyAction);
    QCoreApplication::sendEvent(scene, &drop);
    return drop.isAccepted();
}

// A drag that enters the widget and drops there, as the drag manager delivers it; whether the
// drop was accepted.
inline bool dropOnWidget(QWidget* widget, const QMimeData* data)
{
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

inline void mouse(QGraphicsScene* scene, QEvent::Type type, QPointF at, Qt::MouseButton button,
                  Qt::MouseButtons held)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setButton(button);
    event.setButtons(held);
    event.setButtonDownScenePos(button, at);
    QCoreApplication::sendEvent(scene, &event);
}

// A left-button drag on the wall from one scene point to another, in steps.
inline void drag(QGraphicsScene* scene, QPointF from, QPointF to, int steps = 1)
{
    mouse(scene, QEvent::GraphicsSceneMousePress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        mouse(scene, QEvent::GraphicsSceneMouseMove, from + (to - from) * i / steps, Qt::NoButton,
              Qt::LeftButton);
    mouse(scene, QEvent::GraphicsSceneMouseRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace tvwalltest
