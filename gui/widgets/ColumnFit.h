#pragma once
// Keeps a table's columns as wide as their titles and texts ask, for the width its viewport has:
// - when the viewport has more room than the columns need, the spare width is shared out evenly
//   among them, so no one column takes it all;
// - when it has less, the columns named narrowable give way, the widest first, down to the width
//   of their title at least (their cells elide; their model keeps the whole text as the cell's
//   tool tip); only when even that is too wide does the table scroll sideways.
// Columns of the Fixed resize mode keep the width they have. The fit runs again whenever the
// viewport changes size and after the model's rows or texts change.
#include "gui/widgets/Watched.h"

#include <QList>
#include <QObject>
#include <QTableView>

namespace kit {

class ColumnFit : public QObject
{
public:
    ColumnFit(QTableView* table, QList<int> narrowable = {});

    // Fits the columns now (the table does it by itself on its changes).
    void fit();

    // What column needs for its title and the texts (and cell widgets) of its shown rows whole.
    static int need(const QTableView* table, int column);
    // What column needs for its title whole (and the sort mark, on the sorted column).
    static int titleWidth(const QTableView* table, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule();

    // The table goes before this fitter does (it is the table's child): its viewport's last
    // events come while the table is being destroyed.
    Watched<QTableView> m_table;
    Watched<QWidget> m_viewport;
    QList<int> m_narrowable;
    bool m_fitting = false;
    bool m_scheduled = false;
};

} // namespace kit
