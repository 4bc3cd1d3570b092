#pragma once
// Small pieces the alarm pages share: their Apply / OK / Cancel buttons, the sensitivity list, and
// the test of whether a widget belongs to a page's own form rather than to one of its dialogs.
#include <QComboBox>
#include <QCoreApplication>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace alarmpage {

// A tool button of the skin's "CommonToolButton" look, 80 x 35 at least.
inline QToolButton* commonButton(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setMinimumSize(80, 35);
    return button;
}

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
