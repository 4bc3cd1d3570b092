/*
 * Splits a text at its newlines and elides each line by itself, so the number of lines stays the
 * same.
 */
#include "gui/widgets/ElidedText.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace kit {

QString elideLines(const QFontMetrics& metrics, const QString& text, int width)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // A negative width counts as 0.
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, std::max(0, width));
    return lines.join(QLatin1Char('\n'));
}

} // namespace kit
