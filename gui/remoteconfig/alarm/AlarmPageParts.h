#pragma once
// Small pieces the alarm pages share: their Apply / OK / Cancel buttons, and the test of whether
// a widget belongs to a page's own form rather than to one of its dialogs.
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

// True when w lies in the page's window, not in a dialog the page owns.
inline bool onPageForm(const QWidget* page, const QWidget* w)
{
    return w && w->window() == page->window();
}

} // namespace alarmpage
