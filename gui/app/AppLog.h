#pragma once
// The program's own debug text: off by default, switched on with QT_LOGGING_RULES="tarvo.*=true".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTarvo)
