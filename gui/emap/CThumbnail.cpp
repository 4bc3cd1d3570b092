/*
 * Maps between picture pixels and a thumbnail 200 wide. setPixmap() fixes the two scales;
 * setItems() and translate() multiply by them, and emitPoint() divides by them to turn a click
 * back into a picture point. Call setAspectRatio() before setPixmap(), which needs the final
 * height, and scaled() before translate(), which centres the rectangle that scaled() has sized.
 * The list class packs its current item into a MyMimeData and starts the drag.
 */
#include "gui/emap/CThumbnail.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

CThumbnail::CThumbnail(QWidget* parent) : QWidget(parent)
{
    reset();
}

void CThumbnail::reset()
{
    setFixedSize(15, 15);
    m_zoom = 1;
    m_xScale = 1;
    m_yScale = 1;
    m_width = 200;
    m_height = 150;
    m_corners[0] = {0, 0};
    m_corners[1] = {200, 0};
    m_corners[2] = {200, 150};
    m_corners[3] = {0, 150};
    m_offset = {0, 0};
    m_dots.clear();
    if (!m_toggle) {
        m_toggle = new QToolButton(this);
        m_toggle->setCheckable(true);
        m_toggle->setFixedSize(15, 15);
        m_toggle->setWindowOpacity(0.8);
        m_toggle->setStyleSheet(
            QStringLiteral("QToolButton{border:0px;background-image:url(:/images/topleft.png)}"
                           "QToolButton:checked{background-image:url(:/images/bottomright.png)}"));
        connect(m_toggle, &QToolButton::clicked, this, &CThumbnail::showHide);
    }
    // setChecked() does not emit clicked(), so showHide() is not run and the size set above
    // stands.
    m_toggle->setChecked(false);
}

void CThumbnail::setPixmap(const QPixmap& picture)
{
    if (picture.isNull()) {
        m_picture = QPixmap();
        reset();
        return;
    }
    m_picture = picture.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A picture of 1600 x 1200 at 200 x 150 gives 0.125 both ways.
    m_xScale = double(m_width) / picture.width();
    m_yScale = double(m_height) / picture.height();
}

void CThumbnail::setAspectRatio(double ratio)
{
    // The ratio is height over width: 0.75 gives 150. The stored picture and scales stay as they
    // are until setPixmap().
    m_height = int(m_width * ratio);
}

void CThumbnail::scaled(double zoom)
{
    if (m_picture.isNull())
        return;
    m_zoom = zoom;
    int w = m_width;
    int h = m_height;
    // Zoom 2 marks 100 x 75 of a 200 x 150 thumbnail; below 1 the rectangle covers it whole.
    if (zoom >= 1) {
        w = int(m_width / zoom);
        h = int(m_height / zoom);
    }
    m_corners[0] = {0, 0};
    m_corners[1] = {w, 0};
    m_corners[2] = {w, h};
    m_corners[3] = {0, h};
    update();
}

void CThumbnail::translate(int x, int y)
{
    if (m_zoom < 1 || m_picture.isNull()) {
        m_offset = {0, 0};
    } else {
        const int halfW = m_corners[2].x() / 2;
        const int halfH = m_corners[2].y() / 2;
        // (x, y) is the picture point at the centre of the rectangle. With scale 0.125 and zoom 2,
        // (800, 600) becomes (100 - 50, 75 - 37) = (50, 38), as the halves are integers.
        m_offset = {int(x * m_xScale - halfW), int(y * m_yScale - halfH)};
    }
    update();
}

void CThumbnail::translate(QPoint point)
{
    translate(point.x(), point.y());
}

void CThumbnail::showHide(bool shown)
{
    if (shown) {
        // One more than the size, because the polygon's far edges are drawn at x = m_width and y =
        // m_height.
        setFixedSize(m_width + 1, m_height + 1);
    } else {
        setFixedSize(15, 15);
        hide();
        show();
    }
}

void CThumbnail::setItems(QMap<QString, QGraphicsWidget*>& items)
{
    m_dots.clear();
    for (QGraphicsWidget* item : std::as_const(items)) {
        if (!item)
            continue;
        // Dots are stored already scaled, so a later change of scale needs another call.
        const QPoint at = item->scenePos().toPoint();
        m_dots.append(QPoint(int(at.x() * m_xScale), int(at.y() * m_yScale)));
    }
}

void CThumbnail::updateItems(QMap<QString, QGraphicsWidget*>& items)
{
    setItems(items);
    update();
}

void CThumbnail::emitPoint(const QPointF& at)
{
    emit translateto(QPoint(int(at.x() / m_xScale), int(at.y() / m_yScale)));
}

void CThumbnail::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emitPoint(event->position());
}

void CThumbnail::mouseMoveEvent(QMouseEvent* event)
{
    // The widget keeps getting moves while the button is held, even outside it, so the point sent
    // may lie beyond the picture.
    if (event->buttons() & Qt::LeftButton)
        emitPoint(event->position());
}

void CThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_picture.isNull())
        painter.drawPixmap(QRect(0, 0, m_width, m_height), m_picture);
    painter.translate(m_offset);
    painter.setPen(Qt::green);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(m_corners, 4);
    // Undone because the dots are in thumbnail coordinates, not relative to the rectangle.
    painter.translate(-m_offset);
    painter.setPen(QPen(Qt::red, 3));
    for (const QPoint& dot : std::as_const(m_dots))
        painter.drawEllipse(dot, 3, 3);
}

void CThumbnail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    auto* area = qobject_cast<QAbstractScrollArea*>(parentWidget());
    const QWidget* viewport = area ? area->viewport() : parentWidget();
    if (!viewport)
        return;
    // Measured from the viewport, so that scroll bars are not covered. QRect::right() is left +
    // width - 1, hence the + 1: an 800 wide viewport at 0 puts a 201 wide thumbnail at x = 599.
    const QRect inParent(viewport->mapTo(parentWidget(), QPoint(0, 0)), viewport->size());
    move(inParent.right() + 1 - width(), inParent.bottom() + 1 - height());
}

MyMimeData::MyMimeData() : m_formats{QStringLiteral("mydata"), QStringLiteral("id")} {}

bool MyMimeData::hasFormat(const QString& format) const
{
    // Names in m_formats count as present though no data is stored under them here.
    return m_formats.contains(format) || QMimeData::hasFormat(format);
}

CListWidgetWithDrag::CListWidgetWithDrag(QWidget* parent) : QListWidget(parent) {}

void CListWidgetWithDrag::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first because it moves the current item, which the right-click signal
    // reports.
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
    else if (event->button() == Qt::RightButton && currentItem())
        emit itemRclicked(currentItem());
}

void CListWidgetWithDrag::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        beginItemDrag();
    QListWidget::mouseMoveEvent(event);
}

MyMimeData* CListWidgetWithDrag::makeItemMimeData() const
{
    QListWidgetItem* item = currentItem();
    if (!item)
        return nullptr;
    auto* data = new MyMimeData;
    data->setText(item->text());
    // A borrowed pointer: the list still owns the item, which must outlive the payload.
    data->m_item = item;
    return data;
}

void CListWidgetWithDrag::beginItemDrag()
{
    MyMimeData* data = makeItemMimeData();
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!currentItem()->icon().isNull())
        drag->setPixmap(currentItem()->icon().pixmap(25, 25));
    drag->exec(Qt::MoveAction);
}
