#pragma once
// Enter in a dialog whose buttons are tool buttons. QDialog presses its default push button on
// Enter; a tool button is never a default button, so such a dialog did nothing on Enter. This
// gives it the same answer: Enter presses the button that has the keyboard focus, else the
// dialog's default button.
class QAbstractButton;
class QDialog;

namespace kit {

// From now on, Enter or Return in dialog that no child takes for itself (a line edit passes it
// on) presses the focused push or tool button of the dialog, else defaultButton when it is
// enabled and shown. Check boxes and radio buttons with the focus do not count as a button to
// press: Enter still reaches the default button.
void enterPresses(QDialog* dialog, QAbstractButton* defaultButton);

// From now on, in every dialog of the program (a QDialog, or a window of the dialog kind such as a
// message box's), Enter or keypad Enter on a push or tool button that has the keyboard presses that
// button, as Space does, and goes no further: a dialog's own Enter (its OK, or its default button)
// never answers a key meant for another button. Installed once, at start-up; more calls do nothing.
void enterPressesTheFocusedButton();

} // namespace kit
