/*
 * Turns the row stream of item-view drags into ModelRow lists and back. The QMimeData overload
 * checks the format and hands the bytes to the stream overload, which also reads what
 * encodeModelRows writes.
 */
#include "gui/tvwall/ModelRows.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

bool decodeModelRows(const QByteArray& stream, QList<ModelRow>* rows)
{
    rows->clear();
    QDataStream in(stream);
    QList<ModelRow> decoded;
    while (!in.atEnd()) {
        int row = 0;
        int column = 0;
        ModelRow roles;
        in >> row >> column >> roles;
        // A record cut off halfway ends here before the append, so *rows stays empty.
        if (in.status() != QDataStream::Ok)
            return false;
        decoded.append(roles);
    }
    *rows = decoded;
    return true;
}

bool decodeModelRows(const QMimeData* data, QList<ModelRow>* rows)
{
    rows->clear();
    if (!data || !data->hasFormat(modelRowsFormat()))
        return false;
    return decodeModelRows(data->data(modelRowsFormat()), rows);
}

QByteArray encodeModelRows(const QList<ModelRow>& rows)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    int row = 0;
    for (const ModelRow& roles : rows)
        out << row++ << 0 << roles;
    return bytes;
}
