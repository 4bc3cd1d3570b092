/*
 * Builds widgets as children of the parent passed in, which then deletes them, and turns record
 * fields into cell texts. The strings from timeText and localText suit setCell, which fills a
 * model that tableView displays without owning it.
 */
#include "gui/logs/LogTable.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <cstring>

namespace logtable {

QDateTimeEdit* dateTimeEdit(QWidget* parent, const QDateTime& value)
{
    auto* edit = new QDateTimeEdit(value, parent);
    edit->setFixedWidth(150);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    return edit;
}

QToolButton* toolButton(QWidget* parent, const QString& text, const char* objectName, QSize size)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(size);
    return button;
}

QWidget* spacer(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return widget;
}

QTableView* tableView(QWidget* parent, QStandardItemModel* model, std::initializer_list<int> widths)
{
    auto* view = new QTableView(parent);
    // Set before the widths, because the header takes its columns from the model.
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int column = 0;
    for (int width : widths)
        view->setColumnWidth(column++, width);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    return view;
}

QHBoxLayout* pagingRow(QWidget* parent, QToolButton* previous, QToolButton* next)
{
    // Has no parent yet; the caller must add it to a layout.
    auto* row = new QHBoxLayout;
    row->addWidget(spacer(parent));
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(spacer(parent));
    previous->setEnabled(false);
    next->setEnabled(false);
    return row;
}

void setCell(QStandardItemModel* model, int row, int column, const QString& text)
{
    auto* item = new QStandardItem;
    item->setData(text, Qt::EditRole);
    item->setTextAlignment(Qt::AlignCenter);
    // The model takes ownership of the item and deletes the one it replaces.
    model->setItem(row, column, item);
}

QString timeText(const Pelko_LogInfo& r)
{
    // An impossible date, such as month 0, makes the QDateTime invalid and the text empty.
    return QDateTime(QDate(r.Year, r.Month, r.Day), QTime(r.Hour, r.Minute, r.Second))
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString localText(const char* field, size_t size)
{
    // strnlen stops at size, so a field filled to its end without a NUL is not read past.
    return QString::fromLocal8Bit(field, int(strnlen(field, size)));
}

} // namespace logtable
