#pragma once
// Debug text of the library goes through Qt's debug stream under these categories; enable them with
// QT_LOGGING_RULES="pelko.*.debug=true". The time prefix is the one the library's trace lines carry.
#include <QDateTime>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPelkoApi)
Q_DECLARE_LOGGING_CATEGORY(lcPelkoEngine)
Q_DECLARE_LOGGING_CATEGORY(lcPelkoStores)

namespace pelko {
inline QString debugTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz "));
}
} // namespace pelko
