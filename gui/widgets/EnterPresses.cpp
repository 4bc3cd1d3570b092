#include "gui/widgets/EnterPresses.h"

#include "gui/widgets/Watched.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

class EnterFilter : public QObject
{
public:
    EnterFilter(QDialog* dialog, QAbstractButton* defaultButton)
        : QObject(dialog), m_dialog(dialog), m_default(defaultButton)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The dialog's last events come while it is being destroyed: nothing is pressed then.
        if (event->type() != QEvent::KeyPress || !m_dialog.is(watched) || !m_dialog.get())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::KeypadModifier;
        if (others != Qt::NoModifier)
            return false;
        QAbstractButton* button = focusedButton();
        if (!button)
            button = m_default.get();
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }

private:
    QAbstractButton* focusedButton() const
    {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !m_dialog.is(focus->window()))
            return nullptr;
        if (qobject_cast<QToolButton*>(focus) || qobject_cast<QPushButton*>(focus))
            return static_cast<QAbstractButton*>(focus);
        return nullptr;
    }

    kit::Watched<QDialog> m_dialog;
    kit::Watched<QAbstractButton> m_default;
};

// Enter on the focused push or tool button of any dialog presses that button. A key goes first to
// the widget with the focus; a tool button takes only Space, and a push button Enter only as a
// dialog's auto-default one, so Enter went on to the dialog, whose own Enter pressed its OK.
class FocusedButtonEnter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->hasFocus() ||
            !(qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget)))
            return false;
        auto* button = static_cast<QAbstractButton*>(widget);
        const QWidget* window = button->window();
        if (!qobject_cast<const QDialog*>(window) && window->windowType() != Qt::Dialog)
            return false;
        if (!button->isEnabled() || !button->isVisible())
            return false;
        // A held key presses once.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

namespace kit {

void enterPressesTheFocusedButton()
{
    // One for each application object (a test program may make several, one after another).
    static QPointer<FocusedButtonEnter> filter;
    if (filter || !qApp)
        return;
    filter = new FocusedButtonEnter(qApp);
    qApp->installEventFilter(filter);
}

void enterPresses(QDialog* dialog, QAbstractButton* defaultButton)
{
    if (dialog)
        dialog->installEventFilter(new EnterFilter(dialog, defaultButton));
}

} // namespace kit
