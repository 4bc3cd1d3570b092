#pragma once
// Which of a window's controls lie under an area of the screen (a floating window such as the
// desktop alarm tip): the shown widgets a user works with or reads, named for a test's message.
#include "gui/shell/CMainTabBar.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace pelko::test {

inline QStringList controlsUnder(const QWidget* window, const QRect& area)
{
    QStringList covered;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(w);
        const bool control = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
                             qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
                             qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w) ||
                             qobject_cast<const QHeaderView*>(w) || qobject_cast<const CMainTab*>(w) ||
                             (label && !label->text().trimmed().isEmpty());
        if (!control || !w->isVisible() || w->window() != window)
            continue;
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (global.intersects(area))
            covered << QStringLiteral("%1 %2 \"%3\"")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                w->property("text").toString());
    }
    return covered;
}

} // namespace pelko::test
