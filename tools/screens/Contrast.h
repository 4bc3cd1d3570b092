#pragma once
// How well a text reads against what lies behind it: the contrast of two colours as WCAG measures
// it, and the contrast of a text's strongest pixel in a picture of it. Shared by the whole-screen
// check and the widget tests.
#include <QHash>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace screencheck {

inline double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours of a picture (opaque), each with how many pixels have it.
inline QHash<QRgb, int> colourCounts(const QImage& area)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            ++counts[area.pixel(x, y) | 0xff000000u];
    return counts;
}

// The colour most pixels have.
inline QRgb mostCommon(const QHash<QRgb, int>& counts)
{
    QRgb colour = 0;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            colour = it.key();
        }
    }
    return colour;
}

// The contrast of a text's strongest pixel against the colour most of the area has.
inline double textContrast(const QImage& area)
{
    const QHash<QRgb, int> counts = colourCounts(area);
    const QRgb background = mostCommon(counts);
    double best = 1.0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        best = std::max(best, contrast(it.key(), background));
    return best;
}

// The part of a window's picture that a rectangle of one of its widgets covers.
inline QImage widgetPicture(const QImage& picture, const QWidget* window, const QWidget* widget,
                            QRect part = QRect())
{
    if (part.isNull())
        part = widget->rect();
    const QRect rect = QRect(widget->mapTo(window, part.topLeft()), part.size()).intersected(window->rect());
    const qreal ratio = picture.devicePixelRatio();
    return picture.copy(QRect(QPointF(rect.topLeft()).toPoint() * ratio, rect.size() * ratio));
}

} // namespace screencheck
