#pragma once
// The pieces both tabs of the log page build their forms and rows from: the date-time edits, the
// skin's tool buttons, the spacers, the read-only table and its centred cells.
#include "PelkoClient.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <initializer_list>

class QDateTimeEdit;
class QHBoxLayout;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QWidget;

namespace logtable {

// The rows of one page of either log.
constexpr int kPageRows = 128;

// Fixed width 150, no context menu.
QDateTimeEdit* dateTimeEdit(QWidget* parent, const QDateTime& value);
// A tool button with the skin's object name and a fixed size.
QToolButton* toolButton(QWidget* parent, const QString& text, const char* objectName, QSize size);
// An empty widget that takes the room left beside the controls.
QWidget* spacer(QWidget* parent);
// The model's view: not editable, the given column widths, the last column stretching, no row
// numbers at the side.
QTableView* tableView(QWidget* parent, QStandardItemModel* model, std::initializer_list<int> widths);
// Previous and next page, disabled, centred between two spacers.
QHBoxLayout* pagingRow(QWidget* parent, QToolButton* previous, QToolButton* next);

// Writes a centred display text into a cell of the model.
void setCell(QStandardItemModel* model, int row, int column, const QString& text);
// The record's date and time as "yyyy-MM-dd hh:mm:ss".
QString timeText(const Pelko_LogInfo& record);
// A NUL-terminated field in the local 8-bit code page.
QString localText(const char* field, size_t size);

} // namespace logtable
