#pragma once
// The motion detection region: CMotionDetectArea is a grid of cells drawn over a snapshot of the
// channel, in which the operator clicks or drags cells on and off; CAreaSelect is the dialog
// "Area Selection Setting" around it, which keeps the region as one 32-bit mask per grid row (bit
// j set: the cell in column j is watched), the form the motion detection record carries.
//
// The motion page creates one CAreaSelect, loads each record's region with setArea, hands it the
// path of a snapshot with setPicture before exec(), and reads the region back with getArea when
// it saves. Every show rebuilds the cells from the masks, so a cancelled run leaves no trace.
#include "gui/widgets/CFramelessDialog.h"

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>

class CMotionDetectArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxCells = 36; // rows and columns the grid can hold

    CMotionDetectArea(QWidget* parent, int width, int height);

    // Refused (false, nothing changes) when either is outside 1-36.
    bool setGridSize(int rows, int columns);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    void setCellSelected(int row, int column, bool selected);
    bool isCellSelected(int row, int column) const;
    // Loads the picture drawn under the cells; a file that does not load leaves none.
    void setPicture(const QString& path);
    QString picturePath() const { return m_picturePath; }
    bool hasPicture() const { return !m_picture.isNull(); }
    // The cell under a point, or (-1, -1).
    QPoint cellAt(const QPoint& point) const; // x = column, y = row

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static bool inGrid(int row, int column)
    {
        return row >= 0 && row < kMaxCells && column >= 0 && column < kMaxCells;
    }
    static int bandAt(int position, int extent, int count);

    QString m_picturePath;
    QPixmap m_picture;
    int m_columns = 16;
    int m_rows = 12;
    bool m_cells[kMaxCells * kMaxCells] = {};
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_pressRow = -1;
    int m_pressColumn = -1;
    QPoint m_last;
};

class CAreaSelect : public CFramelessDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxRows = 32;    // masks in a region
    static constexpr int kMaxColumns = 32; // bits in a mask

    explicit CAreaSelect(QWidget* parent = nullptr);

    // Loads a region. Rows and columns must lie within 1-32, or nothing changes. With masks, one
    // mask per row is copied and the rest cleared; without, all masks are cleared.
    void setArea(int rows, int columns, const int32_t* masks);
    // Copies all 32 masks; a null out does nothing.
    void getArea(int32_t* out) const;
    void setPicture(const QString& path);

    int areaRows() const { return m_rows; }
    int areaColumns() const { return m_columns; }
    CMotionDetectArea* grid() const { return m_grid; }

public slots:
    void onbtnOK();
    void onbtnCancel();
    void onSelectAll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int m_rows = 0;
    int m_columns = 0;
    int32_t m_masks[kMaxRows] = {};
    CMotionDetectArea* m_grid = nullptr;
};
