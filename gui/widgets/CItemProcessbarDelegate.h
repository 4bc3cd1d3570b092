#pragma once
// Paints a table column as a progress bar under the cell's own text, followed by the percentage in
// parentheses. The progress is read from the index: Qt::UserRole in per mille, 0 to 1000, and
// -1000 for a failure (a full red bar, no percentage).
#include <QAbstractItemDelegate>
#include <QFontMetrics>

class CItemProcessbarDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit CItemProcessbarDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text drawn for a cell: the display text, with "(n%)" once the progress is above 1 %.
    static QString cellText(const QString& display, int perMille);
    // cellText fitted into width: when it is too wide the display part is cut with "…" and the
    // percentage stays whole.
    static QString fittedText(const QString& display, int perMille, const QFontMetrics& metrics, int width);
};
