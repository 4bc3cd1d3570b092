#pragma once
// The rows a drag from the program's item views carries: the item-model stream of
// "application/x-qabstractitemmodeldatalist" (int row, int column, map of role to value, repeated).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class QMimeData;

inline QString modelRowsFormat()
{
    return QStringLiteral("application/x-qabstractitemmodeldatalist");
}

using ModelRow = QMap<int, QVariant>;

// Decodes the stream; false (and no rows) when it breaks off or holds anything but whole records.
bool decodeModelRows(const QByteArray& stream, QList<ModelRow>* rows);
// The same for a drag's data: false without data, without the format, or for a broken stream.
bool decodeModelRows(const QMimeData* data, QList<ModelRow>* rows);
// A stream of the rows, as the views write it (for the program's own drags and for tests).
QByteArray encodeModelRows(const QList<ModelRow>& rows);
