#pragma once
// Is a screen whole? Looks through a shown widget and everything visible inside it for two faults a
// person sees at once: a label's or button's text that does not fit the room its widget gives it,
// and two sibling widgets of one layout lying over each other. Widgets laid over others on purpose
// (outside any layout, or shaped by a mask) are not compared.
#include <QStringList>

class QWidget;

namespace screencheck {

// One line per fault, naming the widget by its path from root (class and object names).
QStringList faults(const QWidget* root);

} // namespace screencheck
