#pragma once
// Texts that must stay inside a narrow place (a tile's caption, a grid cell's label): cut at the
// end with "…" rather than clipped mid-letter, the whole text kept for the tool tip and callers.
#include <QLabel>
#include <QString>

class QFontMetrics;

namespace kit {

// Each line of text elided on the right to width pixels.
QString elideLines(const QFontMetrics& metrics, const QString& text, int width);

} // namespace kit

// A one-line label that shows as much of its text as fits, ending in "…"; text() stays whole and
// the whole text shows as its tool tip while it is cut.
class CElidedLabel : public QLabel
{
public:
    explicit CElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // What the label shows at its present width.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
