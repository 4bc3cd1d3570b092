#pragma once
// What the connectors have to say goes under "pelko.connector" (QT_LOGGING_RULES="pelko.*.debug=true"
// shows its debug text).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPelkoConnector)
