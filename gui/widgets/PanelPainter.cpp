/*
 * Derives a family of colours from one base colour and paints panel parts with them: gradients,
 * arrows, icons with a shadow, tinted and nine-part images. setPanelBaseColor has to run first, as
 * it fills the two colours kept here; baseColor reads the derived one, and the highlight, shadow
 * and border colours are worked out from it at each call. Gradients, arrows and shadowed icons are
 * rendered into QPixmapCache under a string key and copied from there on later paints. The
 * gradient keys carry the base colour, so a new one leads to fresh entries. Tinting and nine-part
 * drawing work directly on the image, without the cache.
 */
#include "gui/widgets/PanelPainter.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace PanelPainter {
namespace {
// The colour exactly as it was passed to setPanelBaseColor; invalid until that has run.
QColor g_requestedBase;
// The darkened colour that painting starts from. Invalid at first, so the first valid colour
// derived counts as a change.
QColor g_base;

// Truncates, then limits to 0..255, the range setHsv accepts: 167.04 gives 167, and 295.8 gives
// 255.
int clamp255(double value)
{
    return std::min(255, std::max(0, int(value)));
}

// Each arg() fills the lowest-numbered marker still left, so the values go in marker order and
// must match the markers in number.
QString cacheKey(const char* format, std::initializer_list<qint64> values)
{
    QString key = QString::fromLatin1(format);
    for (qint64 v : values)
        key = key.arg(v);
    return key;
}

// Paints a span once into a cached pixmap, then draws the part inside the clip.
template <typename Paint>
void cachedSpan(QPainter* painter, const QRect& spanRect, const QRect& clipRect, const QString& key,
                Paint paint)
{
    // An empty clip would give a pixmap without pixels, which no painter can open.
    if (spanRect.isEmpty() || clipRect.isEmpty())
        return;
    QPixmap pixmap;
    // The key has to hold whatever changes the picture: on a hit paint is not called at all. The
    // cache may drop entries at any time; the span is then simply painted again.
    if (!QPixmapCache::find(key, &pixmap)) {
        // The pixmap has the size of the clip, not of the span, so the clip's size belongs in the
        // key as well.
        pixmap = QPixmap(clipRect.size());
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        // paint works in the pixmap's own coordinates, from 0,0; the place on the target only
        // comes in at the final drawPixmap.
        const QRect local(QPoint(0, 0), clipRect.size());
        paint(&p, local);
        // Painting must be over before the pixmap is stored and drawn.
        p.end();
        QPixmapCache::insert(key, pixmap);
    }
    painter->drawPixmap(clipRect.topLeft(), pixmap);
}
} // namespace

qreal sidebarFontSize()
{
    return 10.0;
}

QColor panelTextColor(bool lightColored)
{
    return lightColored ? Qt::black : Qt::white;
}

QColor requestedBaseColor()
{
    return g_requestedBase;
}

// The light variant raises the brightness to 230 percent, with Qt keeping it within range: a value
// of 64 becomes 147.
QColor baseColor(bool lightColored)
{
    return lightColored ? g_base.lighter(230) : g_base;
}

// Only the brightness moves, by 6 percent for light and 16 percent for dark panels: a dark base of
// value 144 gives 167.
QColor highlightColor(bool lightColored)
{
    QColor result = baseColor(lightColored);
    result.setHsv(result.hue(), result.saturation(), clamp255(result.value() * (lightColored ? 1.06 : 1.16)));
    return result;
}

// Brightness falls to 70 percent while saturation rises by a tenth, so the shade stays coloured:
// saturation 140 and value 144 become 154 and 100.
QColor shadowColor(bool lightColored)
{
    QColor result = baseColor(lightColored);
    result.setHsv(result.hue(), clamp255(result.saturation() * 1.1), clamp255(result.value() * 0.70));
    return result;
}

QColor borderColor(bool lightColored)
{
    QColor result = baseColor(lightColored);
    result.setHsv(result.hue(), result.saturation(), result.value() / 2);
    return result;
}

// factor is the percentage of a, the rest comes from b, and 0..100 keeps the channels in range.
// The two parts are truncated separately: 100 and 200 at 25 give 25 + 150 = 175.
QColor mergedColors(const QColor& a, const QColor& b, int factor)
{
    const int f = factor;
    return QColor((a.red() * f) / 100 + (b.red() * (100 - f)) / 100,
                  (a.green() * f) / 100 + (b.green() * (100 - f)) / 100,
                  (a.blue() * f) / 100 + (b.blue() * (100 - f)) / 100);
}

void setPanelBaseColor(const QColor& color)
{
    g_requestedBase = color;
    // Saturation drops to 70 percent and the value is squeezed into 64..149, so even black or
    // white input yields a mid-dark panel. Hue 210, saturation 200, value 240 becomes 210, 140,
    // 144.
    const QColor derived =
        QColor::fromHsv(color.hue(), int(color.saturation() * 0.7), color.value() / 3 + 64);
    // Setting a colour that derives to the same base again costs no repaint. Otherwise the windows
    // are asked to update, as nothing else tells them that the colours they paint with have
    // changed.
    if (derived.isValid() && derived != g_base) {
        g_base = derived;
        for (QWidget* w : QApplication::topLevelWidgets())
            w->update();
    }
}

// Works on a copy and changes only the two text roles; the flag is not used, so the text is white
// for light panels too.
QPalette panelPalette(const QPalette& oldPalette, bool)
{
    QPalette pal = oldPalette;
    pal.setBrush(QPalette::All, QPalette::WindowText, QColor(Qt::white));
    pal.setBrush(QPalette::All, QPalette::Text, QColor(Qt::white));
    // Has to follow the two calls for All, which cover the Inactive group as well and would
    // overwrite this half-bright white.
    pal.setBrush(QPalette::Inactive, QPalette::WindowText, QColor(Qt::white).darker(200));
    pal.setBrush(QPalette::Inactive, QPalette::Text, QColor(Qt::white).darker(200));
    return pal;
}

void verticalGradient(QPainter* painter, const QRect& spanRect, const QRect& clipRect, bool lightColored)
{
    const QColor base = baseColor(lightColored);
    // The highlight and shadow follow from base, so its rgb value is enough to stand for them in
    // the key.
    const QString key =
        cacheKey("mh_vertical %1 %2 %3 %4 %5", {spanRect.width(), spanRect.height(), clipRect.width(),
                                                clipRect.height(), qint64(base.rgb())});
    cachedSpan(painter, spanRect, clipRect, key, [&](QPainter* p, const QRect& r) {
        // Runs across the width, from the highlight at the right edge to the shadow at the left
        // one.
        QLinearGradient grad(r.topRight(), r.topLeft());
        grad.setColorAt(0, highlightColor(lightColored).lighter(117));
        grad.setColorAt(1, shadowColor(lightColored).darker(109));
        p->fillRect(r, grad);
        p->setPen(QColor(255, 255, 255, 80));
        // The bright line lies one pixel inside the right edge: column 98 of a strip 100 wide. The
        // dark line below takes column 0.
        p->drawLine(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0));
        p->setPen(QColor(0, 0, 0, 90));
        p->drawLine(r.topLeft(), r.bottomLeft());
    });
}

void horizontalGradient(QPainter* painter, const QRect& spanRect, const QRect& clipRect, bool lightColored)
{
    const QColor base = baseColor(lightColored);
    const QString key =
        cacheKey("mh_horizontal %1 %2 %3 %4 %5 %6", {spanRect.width(), spanRect.height(), clipRect.width(),
                                                     clipRect.height(), qint64(base.rgb()), spanRect.x()});
    cachedSpan(painter, spanRect, clipRect, key, [&](QPainter* p, const QRect& r) {
        QLinearGradient grad(r.topLeft(), r.bottomLeft());
        // Light panels get fixed greys whatever the base colour is, and none of the shine.
        if (lightColored) {
            grad.setColorAt(0, QColor("#F0F0F0"));
            grad.setColorAt(1, QColor("#CFCFCF"));
            p->fillRect(r, grad);
            return;
        }
        grad.setColorAt(0, highlightColor().lighter(120));
        // At a height of exactly 24 two stops almost on top of each other make a hard edge, about
        // 10 pixels down, instead of a smooth run.
        if (r.height() == 24) {
            grad.setColorAt(0.4, highlightColor());
            grad.setColorAt(0.401, base);
        }
        grad.setColorAt(1, shadowColor());
        p->fillRect(r, grad);
        // A second, translucent pass from left to right over the first: darker at both ends,
        // brightest at 70 percent of the width.
        QLinearGradient shine(r.topLeft(), r.topRight());
        shine.setColorAt(0, QColor(0, 0, 0, 30));
        QColor light = highlightColor().lighter(130);
        light.setAlpha(100);
        shine.setColorAt(0.7, light);
        shine.setColorAt(1, QColor(0, 0, 0, 40));
        p->fillRect(r, shine);
    });
}

void menuGradient(QPainter* painter, const QRect& spanRect, const QRect& clipRect)
{
    // A quarter of the dark base and three quarters of a near-white grey. A base channel of 80
    // becomes 20 + 183 = 203.
    const QColor merged = mergedColors(baseColor(), QColor(244, 244, 244), 25);
    const QString key =
        cacheKey("mh_menu %1 %2 %3 %4 %5", {spanRect.width(), spanRect.height(), clipRect.width(),
                                            clipRect.height(), qint64(baseColor().rgb())});
    cachedSpan(painter, spanRect, clipRect, key, [&](QPainter* p, const QRect& r) {
        QLinearGradient grad(r.topLeft(), r.topRight());
        grad.setColorAt(0, merged.lighter(112));
        grad.setColorAt(1, merged);
        p->fillRect(r, grad);
    });
}

void drawArrow(QStyle::PrimitiveElement element, QPainter* painter, const QStyleOption* option)
{
    const QRect r = option->rect;
    // The arrow is drawn in a square as large as the shorter side allows, and centred in the
    // rectangle at the end.
    const int size = std::min(r.height(), r.width());
    if (size <= 0)
        return;
    // State and palette are part of the key, so enabled and disabled arrows, or differently
    // coloured ones, do not share a pixmap.
    const QString key = QString::asprintf("$qt_ia-%s-%d-%d-%d-%lld", "arrow", uint(option->state),
                                          int(element), size, option->palette.cacheKey());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // A copy, so that the changes to state, rectangle and palette do not reach the caller's
        // option.
        QStyleOption tweak = *option;
        tweak.state &= ~QStyle::State_Sunken;
        // The arrow is drawn twice: first a translucent black one a pixel lower, then the light
        // one over it. Both rectangles are one pixel short of the square to leave room for that
        // shift.
        tweak.rect = QRect(0, 1, size, size - 1);
        tweak.palette.setColor(QPalette::ButtonText, QColor(0, 0, 0, 100));
        QApplication::style()->drawPrimitive(element, &tweak, &p, nullptr);
        tweak.rect = QRect(0, 0, size, size - 1);
        const bool enabled = option->state & QStyle::State_Enabled;
        tweak.palette.setColor(QPalette::ButtonText,
                               enabled ? QColor(255, 255, 255, 210) : QColor(150, 150, 150, 150));
        QApplication::style()->drawPrimitive(element, &tweak, &p, nullptr);
        p.end();
        pixmap = QPixmap::fromImage(image);
        QPixmapCache::insert(key, pixmap);
    }
    painter->drawPixmap(r.x() + (r.width() - size) / 2, r.y() + (r.height() - size) / 2, pixmap);
}

void drawIconWithShadow(const QIcon& icon, const QRect& rect, QPainter* painter, QIcon::Mode iconMode,
                        int dipRadius, const QColor& color, const QPoint& dipOffset)
{
    const QString key = QString("icon %0 %1 %2").arg(icon.cacheKey()).arg(int(iconMode)).arg(rect.height());
    QPixmap cache;
    if (!QPixmapCache::find(key, &cache)) {
        const QPixmap px = icon.pixmap(rect.size(), iconMode);
        // An icon without a picture draws nothing and leaves no entry in the cache.
        if (px.isNull())
            return;
        const int radius = std::max(0, dipRadius);
        // A margin of radius on each side gives the shadow room to spread beyond the icon.
        cache = QPixmap(px.size() + QSize(radius * 2, radius * 2));
        cache.fill(Qt::transparent);
        QPainter p(&cache);
        // A soft shadow: the icon's alpha in the shadow colour, spread over a few offsets.
        QImage shadow = px.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter sp(&shadow);
            // SourceIn keeps the icon's shape and replaces its colours: the new alpha is the
            // icon's alpha times that of color. The inner block ends this painter before the image
            // is drawn from.
            sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            sp.fillRect(shadow.rect(), color);
        }
        // 2 * radius + 1 faint copies go along a diagonal and add up where they overlap. With
        // radius 3 there are seven at a third of full opacity, and d / 2 runs -1, -1, 0, 0, 0, 1,
        // 1. Radius 0 gives one opaque copy.
        p.setOpacity(1.0 / std::max(1, radius));
        for (int d = -radius; d <= radius; ++d)
            p.drawImage(QPoint(radius + dipOffset.x() + d / 2, radius + dipOffset.y() + 1 - d / 2), shadow);
        p.setOpacity(1.0);
        p.drawPixmap(radius, radius, px);
        p.end();
        QPixmapCache::insert(key, cache);
    }
    const int radius = std::max(0, dipRadius);
    // Centres the icon itself rather than the pixmap with its margin: a 16 pixel icon with radius
    // 3 fills 22 pixels and starts at (16 - 22 + 6) / 2 - 3 = -3, which puts the icon at 0.
    const QPoint target(rect.x() + (rect.width() - cache.width() + 2 * radius) / 2 - radius,
                        rect.y() + (rect.height() - cache.height() + 2 * radius) / 2 - radius);
    painter->drawPixmap(target, cache);
}

void tintImage(QImage& image, const QColor& tintColor)
{
    // The loop reads pixels as plain, unpremultiplied QRgb values, so other formats are converted
    // first and the caller's image then stays in the new format.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        // scanLine detaches the image, so other QImage copies sharing its data keep their old
        // pixels.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) == 0)
                continue;
            const QColor c = QColor::fromRgba(px);
            // Hue and saturation come from the tint, lightness and alpha from the pixel, which
            // keeps shading and soft edges. A grey tint has saturation 0 and turns the image grey.
            QColor tinted =
                QColor::fromHsl(tintColor.hslHue(), tintColor.hslSaturation(), c.lightness(), qAlpha(px));
            line[x] = tinted.rgba();
        }
    }
}

// Corners keep their size, edges stretch along one direction and the centre along both. A 30 by 30
// image with margins of 10, drawn into 100 by 50, has its 10 by 10 centre stretched to 80 by 30.
// The margins must fit into both the image and rect; with all of them zero the whole image is
// stretched.
void drawCornerImage(const QImage& image, QPainter* painter, const QRect& rect, int left, int top, int right,
                     int bottom)
{
    const QSize size = image.size();
    if (top > 0) {
        painter->drawImage(QRect(rect.left() + left, rect.top(), rect.width() - right - left, top), image,
                           QRect(left, 0, size.width() - right - left, top));
        if (left > 0)
            painter->drawImage(QRect(rect.left(), rect.top(), left, top), image, QRect(0, 0, left, top));
        if (right > 0)
            painter->drawImage(QRect(rect.left() + rect.width() - right, rect.top(), right, top), image,
                               QRect(size.width() - right, 0, right, top));
    }
    if (left > 0)
        painter->drawImage(QRect(rect.left(), rect.top() + top, left, rect.height() - top - bottom), image,
                           QRect(0, top, left, size.height() - bottom - top));
    painter->drawImage(QRect(rect.left() + left, rect.top() + top, rect.width() - right - left,
                             rect.height() - bottom - top),
                       image, QRect(left, top, size.width() - right - left, size.height() - bottom - top));
    if (right > 0)
        painter->drawImage(
            QRect(rect.left() + rect.width() - right, rect.top() + top, right, rect.height() - top - bottom),
            image, QRect(size.width() - right, top, right, size.height() - bottom - top));
    if (bottom > 0) {
        painter->drawImage(QRect(rect.left() + left, rect.top() + rect.height() - bottom,
                                 rect.width() - right - left, bottom),
                           image, QRect(left, size.height() - bottom, size.width() - right - left, bottom));
        if (left > 0)
            painter->drawImage(QRect(rect.left(), rect.top() + rect.height() - bottom, left, bottom), image,
                               QRect(0, size.height() - bottom, left, bottom));
        if (right > 0)
            painter->drawImage(
                QRect(rect.left() + rect.width() - right, rect.top() + rect.height() - bottom, right, bottom),
                image, QRect(size.width() - right, size.height() - bottom, right, bottom));
    }
}

} // namespace PanelPainter
