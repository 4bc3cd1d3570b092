#pragma once
// A plain skin of our own for the widget tests and the screens tool: the pictures the kit loads,
// under the names the kit asks for, drawn here with QPainter. Each picture has its own flat
// background colour, so a test can tell from a pixel which picture a widget shows.
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace sampleskin {

// Writes the pictures below into skinDir (creating folders); false when a file cannot be written.
bool write(const QString& skinDir);

// Background colours of the button pictures.
QColor minimiseColour();
QColor maximiseColour();
QColor normalColour();
QColor closeColour();

// Colours of the skin colour roles this skin fills (the others are invalid).
QColor skinColour(int role);

// The loading animation's first frame colour at its top dot, for pixel checks.
QColor loadingDotColour();

// Writes an animated GIF of frames of equal size; colours are reduced to a small palette, fully
// transparent pixels stay transparent. Qt reads GIFs but cannot write them.
bool writeAnimatedGif(const QString& path, const QList<QImage>& frames, int delayCentiseconds);

} // namespace sampleskin
