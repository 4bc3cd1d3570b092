#pragma once
// The frame the configuration window's tabbed pages share: a tab widget over a row of free room
// and the Apply, OK and Cancel buttons of the skin's "CommonToolButton" look.
#include <QString>

class QTabWidget;
class QToolButton;
class QWidget;

namespace configtabs {

// The container's tab widget, growing with it; transparent to the skin's page colour unless plain.
QTabWidget* makeTabs(QWidget* container, bool transparent = true);

struct Buttons
{
    QToolButton* apply = nullptr;
    QToolButton* ok = nullptr;
    QToolButton* cancel = nullptr;
};
// Lays the tabs out over free room and the three buttons, made with the texts given (translated in
// the container's own context).
Buttons layOut(QWidget* container, QTabWidget* tabs, const QString& apply, const QString& ok,
               const QString& cancel);

} // namespace configtabs
