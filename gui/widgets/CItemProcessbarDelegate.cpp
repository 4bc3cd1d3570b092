#include "gui/widgets/CItemProcessbarDelegate.h"

#include <QPainter>
#include <algorithm>

namespace {
constexpr int kFailed = -1000;
} // namespace

CItemProcessbarDelegate::CItemProcessbarDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

QString CItemProcessbarDelegate::cellText(const QString& display, int perMille)
{
    const double fraction = perMille / 1000.0;
    if (fraction > 0.01 && perMille != kFailed)
        return display + QStringLiteral("(%1%)").arg(std::min(perMille, 1000) / 10);
    return display;
}

QString CItemProcessbarDelegate::fittedText(const QString& display, int perMille, const QFontMetrics& metrics,
                                            int width)
{
    const QString whole = cellText(display, perMille);
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const QString percent = whole.mid(display.size());
    return metrics.elidedText(display, Qt::ElideRight,
                              std::max(0, width - metrics.horizontalAdvance(percent))) +
           percent;
}

void CItemProcessbarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const QRect r = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, option.palette.highlight());
    painter->save();
    const int value = index.data(Qt::UserRole).toInt();
    double fraction = value / 1000.0;
    QColor colour = Qt::green;
    if (value == kFailed) {
        colour = Qt::red;
        fraction = 1.0;
    }
    // A value above 1000 fills the bar and no more; other negative values draw none.
    fraction = std::clamp(fraction, 0.0, 1.0);
    painter->setPen(Qt::transparent);
    painter->setBrush(QBrush(colour, Qt::SolidPattern));
    painter->drawRect(r.left() + 2, r.top() + 2, int((r.width() - 5) * fraction), r.height() - 5);
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    // A narrow column shows the start of the text and the whole percentage, never a cut middle.
    const QFontMetrics metrics(option.font);
    painter->drawText(r, Qt::AlignCenter,
                      fittedText(index.data(Qt::DisplayRole).toString(), value, metrics, r.width() - 4));
    painter->restore();
}

QSize CItemProcessbarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // As wide as the whole text with its percentage, 2 pixels inside each side and a little air.
    const QString whole = cellText(index.data(Qt::DisplayRole).toString(), index.data(Qt::UserRole).toInt());
    return QSize(QFontMetrics(option.font).horizontalAdvance(whole) + 6, option.rect.height());
}
