#include "gui/widgets/ColumnFit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace kit {

ColumnFit::ColumnFit(QTableView* table, QList<int> narrowable)
    : QObject(table), m_table(table), m_viewport(table->viewport()), m_narrowable(std::move(narrowable))
{
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    table->viewport()->installEventFilter(this);
    QAbstractItemModel* model = table->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &ColumnFit::schedule);
    connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFit::schedule);
    connect(model, &QAbstractItemModel::modelReset, this, &ColumnFit::schedule);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFit::schedule);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnFit::schedule);
    // Scrolling brings other rows into view, which may hold longer texts.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &ColumnFit::schedule);
    fit();
}

int ColumnFit::titleWidth(const QTableView* table, int column)
{
    // As the header measures a section, but with room for the sort mark only where it is shown:
    // the header keeps that room on every section, which would make each column wider than its
    // title. A click that sorts by another column fits the columns again.
    const QHeaderView* header = table->horizontalHeader();
    const QAbstractItemModel* model = table->model();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = column;
    option.orientation = Qt::Horizontal;
    option.text = model->headerData(column, Qt::Horizontal).toString();
    const QVariant font = model->headerData(column, Qt::Horizontal, Qt::FontRole);
    if (font.canConvert<QFont>())
        option.fontMetrics = QFontMetrics(qvariant_cast<QFont>(font));
    option.icon = qvariant_cast<QIcon>(model->headerData(column, Qt::Horizontal, Qt::DecorationRole));
    option.textAlignment = header->defaultAlignment();
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
        option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                   ? QStyleOptionHeader::SortDown
                                   : QStyleOptionHeader::SortUp;
    const QSize size = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
    // A style sheet may give the sections a width of its own, narrower than their titles: the
    // title itself with the header's margins (and the sort mark where shown) is the least.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int text = option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
    if (!option.icon.isNull())
        text += header->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header) + margin;
    if (option.sortIndicator != QStyleOptionHeader::None)
        text += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
    return std::max({size.width(), text, header->minimumSectionSize()});
}

int ColumnFit::need(const QTableView* table, int column)
{
    const int cells = static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column);
    return std::max(titleWidth(table, column), cells);
}

void ColumnFit::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        fit();
    });
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_viewport.is(watched) && m_table.get())
        schedule();
    return QObject::eventFilter(watched, event);
}

void ColumnFit::fit()
{
    QTableView* table = m_table.get();
    QAbstractItemModel* model = table ? table->model() : nullptr;
    if (m_fitting || !model)
        return;
    m_fitting = true;
    QHeaderView* header = table->horizontalHeader();
    const int room = table->viewport()->width();

    struct Column
    {
        int index;
        int need;
        int least;
        int width = 0;
    };
    QList<Column> columns;
    int fixed = 0;
    int wanted = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (table->isColumnHidden(c))
            continue;
        if (header->sectionResizeMode(c) == QHeaderView::Fixed) {
            fixed += table->columnWidth(c);
            continue;
        }
        const int need = ColumnFit::need(table, c);
        const int least = m_narrowable.contains(c) ? titleWidth(table, c) : need;
        columns.append({c, need, std::min(least, need)});
        wanted += need;
    }
    if (columns.isEmpty()) {
        m_fitting = false;
        return;
    }

    const int free = room - fixed;
    if (wanted <= free) {
        // Room to spare: every column a like share of it.
        const int spare = free - wanted;
        const int n = int(columns.size());
        for (int i = 0; i < n; ++i)
            columns[i].width = columns[i].need + spare / n + (i < spare % n ? 1 : 0);
    } else {
        // Too little: the narrowable columns are cut to one level, the widest first, as far as
        // their titles allow. The level is the highest at which everything fits.
        const auto total = [&columns](int level) {
            int sum = 0;
            for (const Column& column : columns)
                sum += std::max(column.least, std::min(column.need, level));
            return sum;
        };
        int low = 0;
        int high = 0;
        for (const Column& column : columns)
            high = std::max(high, column.need);
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (total(middle) <= free)
                low = middle;
            else
                high = middle - 1;
        }
        for (Column& column : columns)
            column.width = std::max(column.least, std::min(column.need, low));
        // What the level leaves over (it moves in whole pixels) goes to the columns it cut.
        int left = free - total(low);
        for (Column& column : columns) {
            if (left <= 0)
                break;
            if (column.width < column.need) {
                const int more = std::min(left, column.need - column.width);
                column.width += more;
                left -= more;
            }
        }
    }
    for (const Column& column : columns) {
        if (header->sectionResizeMode(column.index) != QHeaderView::Interactive)
            header->setSectionResizeMode(column.index, QHeaderView::Interactive);
        if (table->columnWidth(column.index) != column.width)
            table->setColumnWidth(column.index, column.width);
    }
    m_fitting = false;
}

} // namespace kit
