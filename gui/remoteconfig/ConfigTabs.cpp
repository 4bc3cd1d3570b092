#include "gui/remoteconfig/ConfigTabs.h"

#include <QFrame>
#include <QGridLayout>
#include <QTabWidget>
#include <QToolButton>

namespace configtabs {

QToolButton* commonButton(QWidget* parent, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("CommonToolButton"));
    button->setText(text);
    button->setFixedSize(80, 35);
    return button;
}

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
    auto* free = new QFrame(container);
    free->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Buttons buttons;
    buttons.apply = commonButton(container, apply);
    buttons.ok = commonButton(container, ok);
    buttons.cancel = commonButton(container, cancel);
    auto* grid = new QGridLayout(container);
    grid->addWidget(tabs, 0, 0, 1, 4);
    grid->addWidget(free, 1, 0);
    grid->addWidget(buttons.apply, 1, 1);
    grid->addWidget(buttons.ok, 1, 2);
    grid->addWidget(buttons.cancel, 1, 3);
    return buttons;
}

} // namespace configtabs
