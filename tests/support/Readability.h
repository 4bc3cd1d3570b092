#pragma once
// Whether what a window shows can be read, judged on its picture as grab() takes it: every shown
// label's text against what lies behind it, and every shown button's face.
#include "tools/screens/Contrast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QRegion>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace pelko::test {

using screencheck::contrast;
using screencheck::luminance;
using screencheck::textContrast;
using screencheck::widgetPicture;

// How many pixels of a shaped widget's picture, inside its shape, stand out (3:1) from the colour
// most of the shape has: what the shape shows besides its face.
inline int pixelsStandingOut(const QImage& face, const QRegion& shape)
{
    QHash<QRgb, int> counts;
    const qreal ratio = face.devicePixelRatio();
    for (const QRect& r : shape) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QPoint p = QPointF(QPointF(x, y) * ratio).toPoint();
                if (face.rect().contains(p))
                    ++counts[face.pixel(p) | 0xff000000u];
            }
    }
    const QRgb background = screencheck::mostCommon(counts);
    int standing = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (contrast(it.key(), background) >= 3.0)
            standing += it.value();
    }
    return standing;
}

// Every shown label with text whose text does not reach 3:1 against its background, and every shown
// button with neither text nor picture, in the window's picture as grab() takes it.
inline QStringList unreadable(QWidget* window, QWidget* within, const QString& where, int* checked)
{
    QStringList faults;
    const QImage picture = window->grab().toImage();
    for (QLabel* label : within->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            continue;
        const QRect rect =
            QRect(label->mapTo(window, QPoint(0, 0)), label->size()).intersected(window->rect());
        if (rect.width() < 4 || rect.height() < 4)
            continue;
        // Only what the user sees: a label under another widget (a page behind the current one) is not.
        QWidget* top = window->childAt(rect.center());
        if (top != label && !label->isAncestorOf(top))
            continue;
        const double c = textContrast(widgetPicture(picture, window, label));
        if (c < 3.0)
            faults << QStringLiteral("%1: label \"%2\" at %3:1").arg(where, label->text()).arg(c, 0, 'f', 2);
        ++*checked;
    }
    for (QAbstractButton* button : within->findChildren<QAbstractButton*>()) {
        // Check and radio boxes always show their box; a tab bar's scroll arrows are drawn. A
        // window of its own inside (a panel not opened yet) is looked at when it is opened.
        if (!button->isVisibleTo(window) || (button->window() != window && !button->window()->isVisible()) ||
            button->width() < 4 || button->height() < 4 || qobject_cast<QCheckBox*>(button) ||
            qobject_cast<QRadioButton*>(button) || qobject_cast<QTabBar*>(button->parentWidget()))
            continue;
        const QIcon icon = button->icon();
        const bool shown = !icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull();
        if (button->text().trimmed().isEmpty() && !shown)
            faults << QStringLiteral("%1: blank button %2 (%3)")
                          .arg(where, button->objectName(),
                               QString::fromLatin1(button->metaObject()->className()));
        // A button cut to a shape (a wedge of a pad) shows only what falls inside the shape: a text
        // or picture centred outside it leaves the shape blank.
        else if (button->isEnabled() && !button->mask().isEmpty() &&
                 pixelsStandingOut(widgetPicture(picture, window, button), button->mask()) < 12)
            faults << QStringLiteral("%1: blank shaped button %2 (%3)")
                          .arg(where, button->objectName(),
                               QString::fromLatin1(button->metaObject()->className()));
    }
    return faults;
}

// Every shown button whose text is wider than the button itself (so the face cuts it), and every
// button whose text was cut short with an ellipsis but that keeps no whole text as its tool tip.
inline QStringList clippedTexts(QWidget* window, QWidget* within, const QString& where)
{
    QStringList faults;
    for (QAbstractButton* button : within->findChildren<QAbstractButton*>()) {
        const QString text = button->text();
        if (!button->isVisibleTo(window) || text.trimmed().isEmpty() ||
            qobject_cast<QTabBar*>(button->parentWidget()))
            continue;
        // A handle narrower than any letter (the live page's 9 px splitter toggle) is meant to be
        // that narrow: its tool tip must name it, since no text can.
        if (button->width() - 4 < button->fontMetrics().horizontalAdvance(text.left(1))) {
            if (button->toolTip().trimmed().isEmpty())
                faults << QStringLiteral("%1: %2 px button %3 without a tip")
                              .arg(where)
                              .arg(button->width())
                              .arg(button->objectName());
            continue;
        }
        if (button->fontMetrics().horizontalAdvance(text) > button->width() - 4)
            faults << QStringLiteral("%1: text \"%2\" cut by its %3 px button %4")
                          .arg(where, text)
                          .arg(button->width())
                          .arg(button->objectName());
        else if (text.endsWith(QChar(0x2026)) && button->toolTip().trimmed().isEmpty())
            faults << QStringLiteral("%1: shortened \"%2\" without a tip").arg(where, text);
    }
    return faults;
}

} // namespace pelko::test
