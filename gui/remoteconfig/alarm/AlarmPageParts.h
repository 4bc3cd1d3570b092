#pragma once
// Small pieces the alarm pages share: the sensitivity list, and the test of whether a widget
// belongs to a page's own form rather than to one of its dialogs. Their forms are built with
// gui/remoteconfig/FormKit.h.
#include <QComboBox>
#include <QCoreApplication>
#include <QString>
#include <QWidget>

namespace alarmpage {

// The six sensitivities, "Lowest" (record value 1) to "Highest" (6).
inline QComboBox* sensitivityBox(QWidget* page)
{
    auto* box = new QComboBox(page);
    box->setObjectName(QStringLiteral("comboBoxSensitivity"));
    box->setMinimumWidth(130);
    for (const char* level :
         {QT_TRANSLATE_NOOP("alarmpage", "Lowest"), QT_TRANSLATE_NOOP("alarmpage", "Lower"),
          QT_TRANSLATE_NOOP("alarmpage", "Middle"), QT_TRANSLATE_NOOP("alarmpage", "Higher"),
          QT_TRANSLATE_NOOP("alarmpage", "Very High"), QT_TRANSLATE_NOOP("alarmpage", "Highest")})
        box->addItem(QCoreApplication::translate("alarmpage", level));
    return box;
}

// A record's sensitivity shown; one outside 1-6 leaves the list without a current item.
inline void showSensitivity(QComboBox* box, int value)
{
    box->setCurrentIndex(value >= 1 && value <= box->count() ? value - 1 : -1);
}

// The sensitivity to save: the one the device sent when the list shows none.
inline int sensitivityOf(const QComboBox* box, int loaded)
{
    return box->currentIndex() >= 0 ? box->currentIndex() + 1 : loaded;
}

// True when w lies in the page's window, not in a dialog the page owns.
inline bool onPageForm(const QWidget* page, const QWidget* w)
{
    return w && w->window() == page->window();
}

} // namespace alarmpage
