#pragma once
// The application directory: the directory of the running program. The error log, the data
// directories and every file that the system keeps "beside the executable" live under it.
#include <QString>

namespace pelko {

// Directory of the running program, without a trailing slash. The environment variable
// PELKO_APP_DIR overrides it (read once, at first use); tests and the demo use it to run in a
// fresh directory of their own.
QString appDirectory();

} // namespace pelko
