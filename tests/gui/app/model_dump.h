#pragma once
// Prints an item model as text so tests compare readable dumps: one line per row (children
// indented by two blanks under their parent), cells joined by " | ". A cell reads
//   [x] Text <icon name> {+3=7 +4=1}
// with the check box first when the cell has one ([ ] [x] [~]), the name of its skin icon
// without the skin folder and "/icons/", and the asked-for roles (as offsets from Qt::UserRole)
// that the cell carries. A column without an item prints "-".
#include <QAbstractItemModel>
#include <QIcon>
#include <QStringList>
#include <string>

namespace guitest {

inline QString dumpCell(const QAbstractItemModel* model, const QModelIndex& index, const QList<int>& roles)
{
    if (!index.isValid())
        return QStringLiteral("-");
    const QVariant display = model->data(index, Qt::DisplayRole);
    const QVariant check = model->data(index, Qt::CheckStateRole);
    const QVariant decoration = model->data(index, Qt::DecorationRole);
    QStringList roleTexts;
    for (int role : roles) {
        const QVariant value = model->data(index, role);
        if (value.isValid())
            roleTexts << QStringLiteral("+%1=%2").arg(role - Qt::UserRole).arg(value.toString());
    }
    // A QStandardItemModel answers for a cell that has no item with nothing at all.
    if (!display.isValid() && !check.isValid() && !decoration.isValid() && roleTexts.isEmpty() &&
        model->itemData(index).isEmpty())
        return QStringLiteral("-");
    QStringList parts;
    if (check.isValid()) {
        const int state = check.toInt();
        parts << (state == Qt::Checked            ? QStringLiteral("[x]")
                  : state == Qt::PartiallyChecked ? QStringLiteral("[~]")
                                                  : QStringLiteral("[ ]"));
    }
    if (!display.toString().isEmpty())
        parts << display.toString();
    if (decoration.canConvert<QIcon>()) {
        QString name = decoration.value<QIcon>().name();
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        parts << QStringLiteral("<%1>").arg(name.isEmpty() ? QStringLiteral("?") : name);
    }
    if (!roleTexts.isEmpty())
        parts << QStringLiteral("{%1}").arg(roleTexts.join(QLatin1Char(' ')));
    return parts.join(QLatin1Char(' '));
}

inline void dumpRows(const QAbstractItemModel* model, const QModelIndex& parent, const QList<int>& roles,
                     int depth, QStringList* lines)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(parent); ++column)
            cells << dumpCell(model, model->index(row, column, parent), roles);
        lines->append(QString(depth * 2, QLatin1Char(' ')) + cells.join(QStringLiteral(" | ")));
        const QModelIndex child = model->index(row, 0, parent);
        if (model->hasChildren(child))
            dumpRows(model, child, roles, depth + 1, lines);
    }
}

// The rows of the model, one line each.
inline QStringList dumpModel(const QAbstractItemModel* model, const QList<int>& roles = {})
{
    QStringList lines;
    if (model)
        dumpRows(model, QModelIndex(), roles, 0, &lines);
    return lines;
}

// The horizontal header labels joined by " | ".
inline QString dumpHeaders(const QAbstractItemModel* model)
{
    QStringList labels;
    for (int column = 0; column < model->columnCount(); ++column)
        labels << model->headerData(column, Qt::Horizontal).toString();
    return labels.join(QStringLiteral(" | "));
}

// Dumps and texts compared as standard strings, which GoogleTest prints (and diffs) as text.
inline std::string text(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}
inline std::string text(const QString& line)
{
    return line.toStdString();
}

} // namespace guitest

#define EXPECT_ROWS(actual, expected) EXPECT_EQ(guitest::text(actual), guitest::text(expected))
