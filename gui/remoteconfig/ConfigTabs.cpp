/*
 * Builds the frame in two steps: a tab widget is made first and handed back to be filled, then it
 * is placed in a grid of its container with the button row from the form kit beneath it.
 */
#include "gui/remoteconfig/ConfigTabs.h"

#include "gui/remoteconfig/FormKit.h"

#include <QGridLayout>
#include <QTabWidget>
#include <QToolButton>

namespace configtabs {

QTabWidget* makeTabs(QWidget* container, bool transparent)
{
    auto* tabs = new QTabWidget(container);
    if (transparent)
        tabs->setStyleSheet(QStringLiteral("QTabWidget{background:transparent;}"));
    tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return tabs;
}

Buttons layOut(QWidget* container, QTabWidget* tabs, const QString& apply, const QString& ok,
               const QString& cancel)
{
    auto* grid = new QGridLayout(container);
    // The tabs span four columns because row 1 holds the free frame in column 0 and the buttons in
    // columns 1 to 3.
    grid->addWidget(tabs, 0, 0, 1, 4);
    const formkit::Buttons row = formkit::applyOkCancelInGrid(grid, 1, 1, container, apply, ok, cancel);
    return Buttons{row.apply, row.ok, row.cancel};
}

} // namespace configtabs
