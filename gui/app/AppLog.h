#pragma once
// The program's own debug text: off by default, switched on with QT_LOGGING_RULES="tarvo.*=true".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTarvo)

// Every message the process writes names its category and kind ("tarvo warning: ...",
// "pelko.stores warning: ...", "qt.qpa.xcb warning: ..."), so that a line tells whose it is.
// QT_MESSAGE_PATTERN still wins where it is set.
void useProgramMessagePattern();
