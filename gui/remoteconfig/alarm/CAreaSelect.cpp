/*
 * Lets the operator mark cells of a grid over a picture and packs them into one 32-bit mask per
 * row. setArea stores the masks, showEvent unpacks them into the cell widget, and onbtnOK packs
 * the cells back for getArea to copy out. Clicks, drags and Select All change only the widget, so
 * the masks stay as they were until OK. The widget stores 36 by 36 cells, of which setGridSize
 * picks the part that is drawn and hit-tested.
 */
#include "gui/remoteconfig/alarm/CAreaSelect.h"
#include "gui/app/PictureFile.h"
#include "gui/remoteconfig/FormKit.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The swatch next to the legend repeats this colour as rgb(143,197,254) in its style sheet, so
// both must change together.
const QColor kSelected(143, 197, 254);
}

CMotionDetectArea::CMotionDetectArea(QWidget* parent, int width, int height) : QWidget(parent)
{
    setFixedSize(width, height);
    m_cellWidth = width / m_columns;
    m_cellHeight = height / m_rows;
}

bool CMotionDetectArea::setGridSize(int rows, int columns)
{
    // Both counts are divisors here and in bandAt, so zero must not get in. Resizing the grid
    // keeps the cells' states, because a cell's index uses a fixed stride of 36 and not m_columns.
    if (rows < 1 || rows > kMaxCells || columns < 1 || columns > kMaxCells)
        return false;
    m_rows = rows;
    m_columns = columns;
    m_cellWidth = width() / m_columns;
    m_cellHeight = height() / m_rows;
    return true;
}

void CMotionDetectArea::setCellSelected(int row, int column, bool selected)
{
    if (inGrid(row, column))
        m_cells[row * kMaxCells + column] = selected;
}

bool CMotionDetectArea::isCellSelected(int row, int column) const
{
    return inGrid(row, column) && m_cells[row * kMaxCells + column];
}

void CMotionDetectArea::setPicture(const QString& path)
{
    m_picturePath = path;
    m_picture = QPixmap();
    if (!path.isEmpty())
        m_picture = QPixmap::fromImage(readPicture(path));
    update();
}

// The first band that holds the position wins, so a shared edge goes to the earlier band, and the
// last band takes the division's remainder. With extent 401 and count 12 a band is 33 wide:
// position 33 gives 0, 34 gives 1, and 380 gives 11, whose range is 363 to 401.
int CMotionDetectArea::bandAt(int position, int extent, int count)
{
    const int band = extent / count;
    for (int i = 0; i < count; ++i) {
        const int low = band * i;
        const int high = i == count - 1 ? extent : band * (i + 1);
        if (low <= position && position <= high)
            return i;
    }
    return -1;
}

QPoint CMotionDetectArea::cellAt(const QPoint& point) const
{
    const int row = bandAt(point.y(), height(), m_rows);
    const int column = bandAt(point.x(), width(), m_columns);
    if (row < 0 || column < 0)
        return QPoint(-1, -1);
    return QPoint(column, row);
}

void CMotionDetectArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width(), h = height();
    if (!m_picture.isNull())
        painter.drawPixmap(QRect(0, 0, w, h), m_picture);
    painter.setPen(QPen(Qt::white, 3));
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const int x = c * m_cellWidth, y = r * m_cellHeight;
            // The last column and row stretch to the widget's edge, matching bandAt. At a width of
            // 711 with 16 columns, cells are 44 wide, but the last starts at 660 and is 51 wide.
            const int cw = c == m_columns - 1 ? w - x : m_cellWidth;
            const int ch = r == m_rows - 1 ? h - y : m_cellHeight;
            painter.setBrush(isCellSelected(r, c) ? QBrush(kSelected) : QBrush(Qt::NoBrush));
            painter.drawRect(x, y, cw, ch);
        }
    }
}

void CMotionDetectArea::mousePressEvent(QMouseEvent* event)
{
    m_last = event->position().toPoint();
    const QPoint cell = cellAt(m_last);
    // A press off the grid stores -1 here, which makes mouseMoveEvent ignore the drag that
    // follows.
    m_pressRow = cell.y();
    m_pressColumn = cell.x();
    if (m_pressRow >= 0 && m_pressColumn >= 0)
        setCellSelected(m_pressRow, m_pressColumn, !isCellSelected(m_pressRow, m_pressColumn));
}

void CMotionDetectArea::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const QPoint at = event->position().toPoint();
    if (std::abs(at.x() - m_last.x()) <= m_cellWidth && std::abs(at.y() - m_last.y()) <= m_cellHeight)
        return;
    m_last = at;
    const QPoint cell = cellAt(at);
    if (cell.x() < 0 || m_pressRow < 0 || m_pressColumn < 0)
        return;
    // Down and to the right selects; any other direction clears.
    const bool select = cell.y() > m_pressRow && cell.x() > m_pressColumn;
    // The rectangle includes both corners: pressing at row 2, column 3 and dragging to row 4,
    // column 5 selects nine cells. Cells changed earlier in the drag are not restored if the
    // rectangle shrinks.
    for (int r = std::min(cell.y(), m_pressRow); r <= std::max(cell.y(), m_pressRow); ++r) {
        for (int c = std::min(cell.x(), m_pressColumn); c <= std::max(cell.x(), m_pressColumn); ++c)
            setCellSelected(r, c, select);
    }
    repaint();
}

void CMotionDetectArea::mouseReleaseEvent(QMouseEvent* event)
{
    update();
    QWidget::mouseReleaseEvent(event);
}

CAreaSelect::CAreaSelect(QWidget* parent) : CFramelessDialog(parent, Family::Pale)
{
    setObjectName("CAreaSelect");
    setWindowTitle(tr("Area Selection Setting"));
    setFixedSize(710, 520);

    // A QRect built from two corners includes both, so the placeholder, from -10 to 700 and from
    // 50 to 450, is 711 by 401. The grid takes its size from it.
    auto place = [](QWidget* w, int left, int top, int right, int bottom) {
        w->setGeometry(QRect(QPoint(left, top), QPoint(right, bottom)));
    };
    auto* legend = new QLabel(tr("Select"), this);
    legend->setObjectName("labelSelect");
    place(legend, 620, 460, 690, 480);
    auto* swatch = new QLabel(this);
    swatch->setObjectName("labelSelectColor");
    swatch->setStyleSheet("QLabel{background-color:rgb(143,197,254);}");
    place(swatch, 570, 460, 610, 479);
    auto* placeholder = new QLabel(this);
    placeholder->setObjectName("labelSelectArea");
    place(placeholder, -10, 50, 700, 450);
    auto* selectAll = formkit::button(this, tr("Select All"), "toolButtonSelectAll");
    place(selectAll, 30, 460, 99, 484);
    selectAll->setFixedWidth(70);
    auto* ok = formkit::button(this, tr("OK"), "toolButtonOK");
    place(ok, 237, 470, 337, 500);
    auto* cancel = formkit::button(this, tr("Cancel"), "toolButtonCancel");
    place(cancel, 377, 470, 477, 500);

    centreOnScreen();
    // The grid's leftmost 10 pixels lie outside the dialog, as the placeholder's do.
    m_grid = new CMotionDetectArea(this, placeholder->width(), placeholder->height());
    m_grid->move(placeholder->pos());
    placeholder->hide();

    connect(ok, &QToolButton::clicked, this, &CAreaSelect::onbtnOK);
    connect(cancel, &QToolButton::clicked, this, &CAreaSelect::onbtnCancel);
    connect(selectAll, &QToolButton::clicked, this, &CAreaSelect::onSelectAll);
}

void CAreaSelect::setArea(int rows, int columns, const int32_t* masks)
{
    // A region wider or taller than the masks can hold would read and write past them.
    if (rows < 1 || rows > kMaxRows || columns < 1 || columns > kMaxColumns)
        return;
    // Clearing first leaves the rows past the region at zero, which getArea hands out along with
    // the rest.
    std::memset(m_masks, 0, sizeof m_masks);
    if (masks)
        std::memcpy(m_masks, masks, sizeof(int32_t) * size_t(rows));
    m_rows = rows;
    m_columns = columns;
}

void CAreaSelect::getArea(int32_t* out) const
{
    if (out)
        std::memcpy(out, m_masks, sizeof m_masks);
}

void CAreaSelect::setPicture(const QString& path)
{
    m_grid->setPicture(path);
}

void CAreaSelect::showEvent(QShowEvent* event)
{
    // Before the first setArea both counts are 0, so setGridSize refuses them and the loops do
    // nothing. The unsigned cast keeps bit 31 from acting as a sign in the shift.
    m_grid->setGridSize(m_rows, m_columns);
    for (int i = 0; i < m_rows; ++i) {
        for (int j = 0; j < m_columns; ++j)
            m_grid->setCellSelected(i, j, (uint32_t(m_masks[i]) >> j) & 1u);
    }
    CFramelessDialog::showEvent(event);
}

void CAreaSelect::onbtnOK()
{
    for (int i = 0; i < m_rows; ++i) {
        // Built afresh, so bits at and above m_columns come out as 0. Selected cells in columns 0
        // and 2 give 1 + 4 = 5.
        uint32_t mask = 0;
        for (int j = 0; j < m_columns; ++j) {
            if (m_grid->isCellSelected(i, j))
                mask |= 1u << j;
        }
        m_masks[i] = int32_t(mask);
    }
    accept();
}

void CAreaSelect::onbtnCancel()
{
    reject();
}

void CAreaSelect::onSelectAll()
{
    for (int i = 0; i < m_rows; ++i) {
        for (int j = 0; j < m_columns; ++j)
            m_grid->setCellSelected(i, j, true);
    }
    m_grid->update();
}
