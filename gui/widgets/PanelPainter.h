/*
 * The colour functions take no base colour: they derive theirs from the one last given to
 * setPanelBaseColor, so that call comes before any painting. The drawing functions paint at once
 * with the caller's painter, while tintImage changes the image it is given.
 */
#pragma once
// Painting helpers for a dark panel look: derived colours, cached gradients, arrows, icons with a
// shadow, tinted images and nine-part image drawing.
#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QStyle>

class QPainter;
class QRect;
class QWidget;
class QStyleOption;

namespace PanelPainter {

qreal sidebarFontSize();
QColor panelTextColor(bool lightColored = false);
QColor baseColor(bool lightColored = false);
QColor requestedBaseColor();
QColor highlightColor(bool lightColored = false);
QColor shadowColor(bool lightColored = false);
QColor borderColor(bool lightColored = false);
// factor is the share of colorA in percent.
QColor mergedColors(const QColor& colorA, const QColor& colorB, int factor = 50);
void setPanelBaseColor(const QColor& color);
QPalette panelPalette(const QPalette& oldPalette, bool lightColored = false);

// spanRect is the whole strip and clipRect the part to paint; nothing is drawn when either is
// empty.
void verticalGradient(QPainter* painter, const QRect& spanRect, const QRect& clipRect,
                      bool lightColored = false);
void horizontalGradient(QPainter* painter, const QRect& spanRect, const QRect& clipRect,
                        bool lightColored = false);
void menuGradient(QPainter* painter, const QRect& spanRect, const QRect& clipRect);

void drawArrow(QStyle::PrimitiveElement element, QPainter* painter, const QStyleOption* option);
// dipRadius widens the shadow and dipOffset shifts it; the icon stays centred in rect.
void drawIconWithShadow(const QIcon& icon, const QRect& rect, QPainter* painter, QIcon::Mode iconMode,
                        int dipRadius = 3, const QColor& color = QColor(0, 0, 0, 130),
                        const QPoint& dipOffset = QPoint(1, -2));
void tintImage(QImage& image, const QColor& tintColor);
void drawCornerImage(const QImage& image, QPainter* painter, const QRect& rect, int left = 0, int top = 0,
                     int right = 0, int bottom = 0);

} // namespace PanelPainter
