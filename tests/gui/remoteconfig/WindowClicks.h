#pragma once
// What a user does in the configuration window, with the mouse and keys: a function opened from
// the panel, a tab of the network page chosen, text typed into a field, a page's Apply pressed.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/widgets/CButtonPanel.h"
#include "tests/support/PageTest.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace windowclicks {

// Clicks the panel's button of the function (its group as CDeviceConfigPanel numbers them) once
// the panel offers it; the page in front, or null.
inline QWidget* openFunction(CDeviceConfigWidget* w, int group, int code)
{
    w->onReturnMainPanel();
    QAbstractButton* button = w->panel()->group(group)->button(code);
    if (!button || !pagetest::waitUntil([&] { return button->isVisible() && button->isEnabled(); }))
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    return w->currentPage() == w->page(code) ? w->currentPage() : nullptr;
}

// Clicks the tab of the tab widget under the page that holds the widget; true when it is in front.
inline bool chooseTab(QWidget* page, QWidget* tabPage)
{
    for (QTabWidget* tabs : page->findChildren<QTabWidget*>()) {
        const int index = tabs->indexOf(tabPage);
        if (index < 0)
            continue;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        return tabs->currentIndex() == index;
    }
    return false;
}

// Waits until the page's own read was answered with its record.
inline bool waitRecord(CConfigPageBase* page)
{
    return pagetest::waitUntil([&] { return page->isEnabled() && page->recordLoaded(); });
}

// Replaces the field's text by what the keys type, as a user does: select all, then the keys.
inline void typeInto(QLineEdit* edit, const QString& keys)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, keys);
}

// The shown button "Apply" of the page.
inline QAbstractButton* applyButton(QWidget* page)
{
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
        if (b->text() == QLatin1String("Apply") && b->isVisible())
            return b;
    }
    return nullptr;
}

} // namespace windowclicks
