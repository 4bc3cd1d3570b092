/*
 * Draws a day axis over rows of coloured periods and turns mouse input on them into panning,
 * zooming and picked times. The axis alone holds the scale, the pan offset and the time at its
 * centre; the rows ask it for pixels when they paint, and the panel asks it for times when the
 * mouse moves or clicks. The panel watches the axis and every row through one event filter, so
 * both kinds of widget pan and zoom the same shared axis. A click on a row only emits a signal;
 * that row's cursor moves when setCurrentTime is called.
 */
#include "gui/playback/CTimePanel.h"

#include "gui/app/Skin.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kFullDay = 86400;
// This is 86400 halved four times. Zooming only doubles or halves the span, so it lands exactly on
// both limits and can be compared with ==; a limit off that series would never be hit.
constexpr double kShortestSpan = 5400;
constexpr int kAxisHeight = 30;
constexpr int kTickLength = 10;
constexpr int kTitleColumnWidth = 190;
constexpr int kRowHeight = 24;
// A click moves the mouse less than this in all.
constexpr double kClickDistance = 5;

// Noon of today: the axis opens on the middle of the current day.
QDateTime startOfAxis()
{
    return QDateTime(QDate::currentDate(), QTime(12, 0));
}

// The date's line above the labels' line, each whole in the axis's font and apart from the other,
// at the baselines 10 and 20 where the font is small enough for them.
int dateBaseline(const QFontMetrics& metrics)
{
    return std::max(10, metrics.ascent());
}

int labelBaseline(const QFontMetrics& metrics)
{
    // The label line starts one pixel below the date's descent. With ascent 12 and descent 3 the
    // date sits at 12, the labels at 12 + 3 + 1 + 12 = 28, and the axis becomes 38 high.
    return std::max(20, dateBaseline(metrics) + metrics.descent() + 1 + metrics.ascent());
}

// The axis is 30 pixels high, or as high as its two lines and the ticks under them need.
int axisHeight(const QFontMetrics& metrics)
{
    return std::max(kAxisHeight, labelBaseline(metrics) + kTickLength);
}

} // namespace

// ---- the axis ----

CTimeAxle::CTimeAxle(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TimeAxle"));
    // Without tracking, moves arrive only while a button is held, and the hover time would stand
    // still.
    setMouseTracking(true);
    m_labelHalfWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("00:00")) / 2;
    m_anchor = startOfAxis();
    // The two are equal only while nothing is panned: the anchor keeps its noon, and the centre
    // time is derived from it and the offset.
    m_centreTime = m_anchor;
}

void CTimeAxle::setLabelHalfWidth(double halfWidth)
{
    m_labelHalfWidth = halfWidth;
    // Half a label is kept free at each end, so that a label centred on the first or last tick
    // still fits.
    m_usableWidth = width() - 2 * m_labelHalfWidth;
    updateScale(true);
}

void CTimeAxle::updateScale(bool repaint)
{
    m_centre = std::floor(m_usableWidth * 0.5 + 0.5);
    // The span is twelve label steps at every zoom level (86400 / 7200, 5400 / 450). A usable
    // width of 1000 gives a step of 83 pixels and, for a full day, 86.4 seconds per pixel.
    m_majorStep = int(m_usableWidth / 12 + 0.5);
    // A width below one pixel (before the first layout) keeps the scale finite.
    m_secondsPerPixel = m_span / std::max(m_usableWidth, 1.0);
    if (repaint)
        update();
}

double CTimeAxle::snapCorrectionOf(double d) const
{
    // The step is 0 when the usable width rounds to no pixels per label, and the division below
    // would fail.
    if (d == 0 || m_majorStep == 0)
        return 0;
    // With 83-pixel steps at 86.4 seconds per pixel, one step shows 7171.2 seconds but is labelled
    // 7200, a drift of 28.8. A distance of 200 gives k = 2 and 57.6 seconds; floor makes -1 pixel
    // count as step -1.
    const double k = std::floor(d / m_majorStep);
    return k * m_labelStep - k * m_secondsPerPixel * m_majorStep;
}

int CTimeAxle::xOf(const QDateTime& time) const
{
    QDateTime t = time;
    // A time without a valid date is placed on the centre's day, at its own time of day or at
    // midnight if it has none.
    if (!t.isValid())
        t = QDateTime(m_centreTime.date(), time.time().isValid() ? time.time() : QTime(0, 0));
    // The offset is absent here because scrollBy has already worked it into the centre time. The
    // result is not clipped: times outside the visible span give negative pixels or pixels past
    // the width.
    return int(double(m_centreTime.secsTo(t)) / m_secondsPerPixel + m_centre + m_labelHalfWidth - 3);
}

QDateTime CTimeAxle::timeAt(int x) const
{
    // The + 1 undoes the - 1 in the tick position, so a tick's pixel gives its label's time. With
    // centre 500, half-width 15 and no offset, x 514 is noon; x 597 is 83 pixels on, 7171.2 + 28.8
    // seconds, exactly 14:00.
    const double d = x - m_centre - m_offset - m_labelHalfWidth + 1;
    return m_anchor.addSecs(qint64(m_secondsPerPixel * d + snapCorrectionOf(d)));
}

void CTimeAxle::scrollBy(double dx)
{
    m_offset = int(m_offset + dx);
    m_snapCorrection = snapCorrectionOf(m_offset);
    // Dragging right makes the offset grow and the centre earlier. At 86.4 seconds per pixel and
    // 83-pixel steps, an offset of 100 subtracts 8640 + 28.8 seconds, which moves the centre from
    // 12:00:00 to 09:35:32.
    m_centreTime = m_anchor.addSecs(qint64(-(m_offset * m_secondsPerPixel) - m_snapCorrection));
    update();
}

void CTimeAxle::zoomOut()
{
    if (m_span == kFullDay)
        return;
    m_span *= 2;
    m_labelStep *= 2;
    updateScale(true);
    // The offset is in pixels, and each now covers twice the time, so half as many keep the same
    // distance from the anchor. Painting is only scheduled by updateScale, so it already sees the
    // new offset.
    m_offset /= 2;
}

void CTimeAxle::zoomIn()
{
    if (m_span == kShortestSpan)
        return;
    m_span /= 2;
    m_labelStep /= 2;
    updateScale(true);
    m_offset *= 2;
}

void CTimeAxle::setDate(const QDate& date)
{
    // Only the dates change; the times of day, the offset and the zoom stay as the user left them.
    m_anchor.setDate(date);
    m_centreTime.setDate(date);
    update();
}

void CTimeAxle::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_usableWidth = width() - 2 * m_labelHalfWidth;
    // Qt paints after a resize anyway, so no repaint is requested.
    updateScale(false);
}

void CTimeAxle::mousePressEvent(QMouseEvent* event)
{
    // The panel's filter has handled the press by now; ignoring it lets it go on to the parent.
    event->ignore();
}

void CTimeAxle::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

void CTimeAxle::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::gray);
    // The date's baseline at y 10, the labels' at y 20 and their ticks from y 21 to 30, lower where
    // the font needs it.
    const QFontMetrics metrics = fontMetrics();
    // From here y 0 is a text baseline, first the date's and then, after the second translate, the
    // labels'.
    painter.translate(0, dateBaseline(metrics));
    painter.drawText(int(m_centre - 30), 0, m_anchor.date().toString(QStringLiteral("yyyy-MM-dd")));
    painter.translate(0, labelBaseline(metrics) - dateBaseline(metrics));
    const QTime start = m_anchor.time();
    const int startX = int(m_offset + m_centre);
    // A step of no pixels (a widget too narrow for labels) would never leave the loops.
    if (m_majorStep <= 0)
        return;
    // Labels go right from the anchor's noon until a tick passes the right edge, then left from
    // noon again. QTime wraps at midnight, so 22:00 is followed by 00:00 and the labels continue
    // into the neighbouring days.
    QTime t = start;
    int x = startX;
    int tx = 0;
    do {
        painter.drawText(x, 0, t.toString(QStringLiteral("hh:mm")));
        // Text starts at x, so half a label further on puts the tick under its middle.
        tx = int(m_labelHalfWidth + x - 1);
        painter.drawLine(tx, 1, tx, 10);
        t = t.addSecs(int(m_labelStep));
        x += m_majorStep;
    } while (tx < width());
    t = start;
    x = startX;
    do {
        painter.drawText(x, 0, t.toString(QStringLiteral("hh:mm")));
        tx = int(m_labelHalfWidth + x - 1);
        painter.drawLine(tx, 1, tx, 10);
        t = t.addSecs(-int(m_labelStep));
        x -= m_majorStep;
    } while (tx >= 0);
}

// ---- a row ----

CTimePanelItem::CTimePanelItem(CTimeAxle* axle, int row, QWidget* parent)
    : QFrame(parent), m_axle(axle), m_row(row)
{
    setFixedHeight(kRowHeight);
    setMouseTracking(true);
}

void CTimePanelItem::addSegment(const QDateTime& begin, const QDateTime& end, const QColor& colour)
{
    // Nothing is repainted here; the panel's addTime does that after adding.
    m_segments.append({{begin, end}, colour});
}

void CTimePanelItem::addHighlight(const QDateTime& begin, const QDateTime& end)
{
    m_highlights.append({{begin, end}, QColor(255, 235, 156, 255)});
}

void CTimePanelItem::setCurrentTime(const QDateTime& time)
{
    // An invalid time is accepted and sends the cursor back to its default place.
    m_currentTime = time;
    update();
}

void CTimePanelItem::clear()
{
    m_currentTime = QDateTime();
    m_segments.clear();
    m_highlights.clear();
    update();
}

void CTimePanelItem::clearHighlights()
{
    m_highlights.clear();
    update();
}

QDateTime CTimePanelItem::drawnEnd(const QDateTime& end)
{
    // An end of 00:00:00 keeps its date and is drawn 86399 seconds later, so it has to carry the
    // date of the day it closes. An end of 00:00:01 is left alone.
    if (end.time() == QTime(0, 0))
        return QDateTime(end.date(), QTime(23, 59, 59));
    return end;
}

QDateTime CTimePanelItem::cursorTime() const
{
    if (m_currentTime.isValid())
        return m_currentTime;
    // The centre follows the drag, so the cursor of a row never set changes day once the centre
    // crosses midnight.
    return QDateTime(m_axle->centreTime().date(), QTime(0, 0, 1));
}

void CTimePanelItem::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setOpacity(0.5);
    painter.setPen(Qt::NoPen);
    const auto fill = [&](const sTimeSegment& s) {
        const int left = m_axle->xOf(s.range.begin);
        const int right = m_axle->xOf(drawnEnd(s.range.end));
        // Both corners belong to the rectangle, so a period shorter than a pixel is still one
        // pixel wide. In a row 24 high it covers y 0 to 20 and leaves three pixels free below.
        painter.fillRect(QRect(QPoint(left, 0), QPoint(right, height() - 4)), s.colour);
    };
    for (const sTimeSegment& s : m_segments)
        fill(s);
    // Highlights come second so that they tint the periods they overlap; at half opacity the
    // colours beneath show through.
    for (const sTimeSegment& s : m_highlights)
        fill(s);
    painter.setOpacity(1);
    painter.setPen(m_cursorColour);
    const QDateTime current = cursorTime();
    const int x = m_axle->xOf(current);
    painter.drawText(x, height() / 2, current.toString(QStringLiteral("hh:mm:ss")));
    painter.drawLine(x, 0, x, height());
}

// ---- the panel ----

CTimePanel::CTimePanel(QWidget* parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_axle = new CTimeAxle(this);
    // The filter runs before the axis's own handlers, which ignore presses and moves.
    m_axle->installEventFilter(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TimeLinePanel"));
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIndentation(0);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(2);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnWidth(0, kTitleColumnWidth);
    m_tree->setTextElideMode(Qt::ElideMiddle);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentChuanged(current); });
    for (int i = 0; i < 4; ++i)
        addRow(QString());
    // No outside listener can be connected yet, so the signal for this first selection goes
    // unheard; read currentRow() for the starting row.
    setCurrentRow(0);
}

void CTimePanel::addRow(const QString& title)
{
    // Only a null title is numbered, the first row as "(1)"; an empty but non-null one is kept.
    const QString text = title.isNull() ? tr("(%1)").arg(m_items.size() + 1) : title;
    auto* treeItem = new QTreeWidgetItem(m_tree);
    treeItem->setText(0, text);
    treeItem->setTextAlignment(0, Qt::AlignCenter);
    auto* item = new CTimePanelItem(m_axle, int(m_items.size()));
    item->setObjectName(text);
    item->installEventFilter(this);
    // The tree takes ownership of the row widget. Tree items, m_items and m_titles grow together
    // here and must stay in the same order, since one row number indexes all three.
    m_tree->setItemWidget(treeItem, 1, item);
    m_items.append(item);
    m_titles.append(text);
}

void CTimePanel::addRows(int count)
{
    for (int i = 0; i < count; ++i)
        addRow(QString());
}

void CTimePanel::addRows(const QStringList& titles)
{
    for (const QString& title : titles)
        addRow(title);
}

void CTimePanel::setRowTitle(int row, const QString& text)
{
    if (row < 0 || row >= m_titles.size())
        return;
    QTreeWidgetItem* treeItem = m_tree->topLevelItem(row);
    if (!treeItem)
        return;
    // The stored title stays unchanged, so repeated calls replace the addition instead of piling
    // up: "(1)" with "Gate" gives "(1) Gate", and an empty text restores "(1)". Passing both texts
    // to one arg() keeps a percent sign in the title from being taken for a placeholder.
    treeItem->setText(0, text.isEmpty() ? m_titles.at(row) : tr("%1 %2").arg(m_titles.at(row), text));
}

QString CTimePanel::rowTitle(int row) const
{
    QTreeWidgetItem* treeItem = m_tree->topLevelItem(row);
    return treeItem ? treeItem->text(0) : QString();
}

int CTimePanel::rowCount() const
{
    return int(m_items.size());
}

int CTimePanel::currentRow() const
{
    QTreeWidgetItem* current = m_tree->currentItem();
    return current ? m_tree->indexOfTopLevelItem(current) : -1;
}

CTimePanelItem* CTimePanel::item(int row) const
{
    return hasRow(row) ? m_items.at(row) : nullptr;
}

void CTimePanel::setDate(const QDate& date)
{
    m_axle->setDate(date);
}

void CTimePanel::setTitleColumnWidth(int width)
{
    m_tree->setColumnWidth(0, width);
}

QDateTime CTimePanel::timeAt(int x) const
{
    return m_axle->timeAt(x);
}

void CTimePanel::clear(int index)
{
    // A valid index empties that row but keeps its shown title. Any other index, such as the -1
    // from clear(), empties all rows and restores their stored titles.
    if (hasRow(index)) {
        m_items.at(index)->clear();
        return;
    }
    for (int row = 0; row < m_items.size(); ++row) {
        m_tree->topLevelItem(row)->setText(0, m_titles.at(row));
        m_items.at(row)->clear();
    }
}

void CTimePanel::clear()
{
    clear(-1);
}

void CTimePanel::addTime(int row, const QDateTime& begin, const QDateTime& end, const QColor& colour)
{
    if (!hasRow(row))
        return;
    m_items.at(row)->addSegment(begin, end, colour);
    m_items.at(row)->update();
}

void CTimePanel::clearHighlight(int index)
{
    if (hasRow(index))
        m_items.at(index)->clearHighlights();
}

void CTimePanel::clearHighlight()
{
    clearHighlight(-1);
}

void CTimePanel::addHighlight(int row, const QDateTime& begin, const QDateTime& end)
{
    if (hasRow(row))
        m_items.at(row)->addHighlight(begin, end);
}

void CTimePanel::setCurrentTime(int row, const QDateTime& time)
{
    if (hasRow(row))
        m_items.at(row)->setCurrentTime(time);
}

void CTimePanel::setCurrentRow(int row)
{
    if (QTreeWidgetItem* treeItem = m_tree->topLevelItem(row))
        m_tree->setCurrentItem(treeItem);
}

void CTimePanel::onCurrentChuanged(QTreeWidgetItem* item)
{
    emit currentRowChanged(m_tree->indexOfTopLevelItem(item));
}

void CTimePanel::updateHoverText()
{
    m_hoverText = timeAt(m_hoverX).toString(QStringLiteral("hh:mm:ss"));
}

bool CTimePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (!event)
        return true;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        m_hoverX = pos.x();
        m_hoverY = pos.y();
        // The last position is updated on hover too, and on each press, so the first step of a
        // drag does not jump.
        const int dx = pos.x() - m_lastX;
        m_lastX = pos.x();
        m_lastY = pos.y();
        // Steps are summed with their sign and only horizontally; the press resets the sum, so
        // earlier hovering does not count.
        m_dragDistance += dx;
        // Equality means the left button alone; with a second button held nothing pans.
        if (mouse->buttons() == Qt::LeftButton)
            m_axle->scrollBy(dx);
        updateHoverText();
        update();
        return false;
    }
    case QEvent::MouseButtonPress: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        m_lastX = pos.x();
        m_lastY = pos.y();
        m_dragDistance = 0;
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (std::abs(m_dragDistance) < kClickDistance) {
            // A release on the axis casts to null and picks no time. For a row, the time is that
            // of the last mouse move.
            if (auto* item = qobject_cast<CTimePanelItem*>(watched))
                emit currentTimeChanged(item->row(), timeAt(m_hoverX));
        }
        return false;
    case QEvent::Wheel:
        // One usual wheel notch is 120 units, 15 after the division, and zooms out; a notch the
        // other way zooms in.
        if (static_cast<QWheelEvent*>(event)->angleDelta().y() / 8 > 0)
            m_axle->zoomOut();
        else
            m_axle->zoomIn();
        // The mouse has not moved, but its pixel now stands for another time.
        updateHoverText();
        update();
        // Consuming the event keeps the tree from scrolling as well.
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

void CTimePanel::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
    m_hover = true;
}

void CTimePanel::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    m_hover = false;
    // Without this repaint the hover line and its time would stay behind.
    update();
}

void CTimePanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const int axis = axisHeight(m_axle->fontMetrics());
    painter.fillRect(QRect(QPoint(1, 1), QPoint(width(), axis)), skinColor(13));
    painter.setPen(Qt::gray);
    painter.drawLine(0, axis, width(), axis);
    painter.setPen(QPen(Qt::white, 1, Qt::DashDotLine));
    if (m_hover) {
        painter.drawText(m_hoverX + 127, axis, m_hoverText);
        // Hover positions are relative to the axis or a row, which start right of the title
        // column; adding its width turns them into panel coordinates.
        const int x = m_hoverX + m_tree->columnWidth(0);
        painter.drawLine(x, axis, x, height());
    }
}

void CTimePanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const int titleWidth = m_tree->columnWidth(0);
    // The same calculation as in paintEvent, so the painted band and its lower line meet the top
    // of the tree.
    const int axis = axisHeight(m_axle->fontMetrics());
    // The axis starts where the rows' column starts, so one x means the same time on both.
    m_axle->setGeometry(titleWidth, 0, width() - titleWidth, axis);
    m_tree->setGeometry(0, axis, width(), height() - axis);
}
