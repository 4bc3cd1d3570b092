#pragma once
// The application directory: the directory of the running program. The error log, the data
// directories and every file that the system keeps "beside the executable" live under it.
#include <QString>
#include <cstdint>

namespace pelko {

// Directory of the running program, without a trailing slash. The environment variable
// PELKO_APP_DIR overrides it (read once, at first use); tests and the demo use it to run in a
// fresh directory of their own.
QString appDirectory();

// The next appDirectory() reads PELKO_APP_DIR again: the library's end does it, so that a later
// start may run in another directory, and test programs do it between cases, so that each case
// runs in a fresh directory of its own while the program runs them all in one process. Also ends
// the error log writer, whose file lies in the old directory.
void forgetAppDirectory();
// Counts the calls above, for what is read from the application directory once (secrets).
uint64_t appDirectoryGeneration();

} // namespace pelko
