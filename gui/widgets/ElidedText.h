#pragma once
// Texts that must stay inside a narrow place drawn by hand (a grid cell's label): cut at the end
// with "…" rather than clipped mid-letter. Labels use CElidedLabel.
#include <QString>

class QFontMetrics;

namespace kit {

// Each line of text elided on the right to width pixels.
QString elideLines(const QFontMetrics& metrics, const QString& text, int width);

} // namespace kit
