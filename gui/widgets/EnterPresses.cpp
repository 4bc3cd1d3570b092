#include "gui/widgets/EnterPresses.h"

#include "gui/widgets/Watched.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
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

} // namespace

namespace kit {

void enterPresses(QDialog* dialog, QAbstractButton* defaultButton)
{
    if (dialog)
        dialog->installEventFilter(new EnterFilter(dialog, defaultButton));
}

} // namespace kit
