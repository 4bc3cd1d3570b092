/*
 * Compares the source of a drag with the page itself and gives the same answer on entering, on
 * each move and at the drop.
 */
#include "gui/widgets/CDropWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>

CDropWidget::CDropWidget(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

QObject* CDropWidget::dragSource(const QDropEvent* event) const
{
    return event->source();
}

bool CDropWidget::fromElsewhere(const QDropEvent* event) const
{
    // A drag from another program has no source object, and a source of another class casts to
    // null, so both count as coming from elsewhere.
    return qobject_cast<CDropWidget*>(dragSource(event)) != this;
}

void CDropWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (fromElsewhere(event))
        event->accept();
    else
        event->ignore();
}

void CDropWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (fromElsewhere(event))
        event->accept();
    else
        event->ignore();
}

void CDropWidget::dropEvent(QDropEvent* event)
{
    if (!fromElsewhere(event))
        return;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
