/*
 * Defines the program's log category and the layout of message lines.
 */
#include "gui/app/AppLog.h"

Q_LOGGING_CATEGORY(lcTarvo, "tarvo", QtInfoMsg)

void useProgramMessagePattern()
{
    qSetMessagePattern(QStringLiteral("%{category} %{type}: %{message}"));
}
