// A program that arms the crash handling as Tarvo does and then faults: "main" on the main
// thread, "worker" on a second thread, "abort" by abort(). The test reads what it leaves behind.
#include "gui/app/CrashHandler.h"
#include "gui/app/InstanceGuard.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
volatile int* g_nowhere = nullptr;

void fault()
{
    *g_nowhere = 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString executable = QCoreApplication::applicationFilePath();
    installCrashHandler(defaultCrashReportSetup(executable, applicationNameFromPath(executable)));
    const char* where = argc > 1 ? argv[1] : "main";
    if (std::strcmp(where, "worker") == 0) {
        std::thread worker(fault);
        worker.join();
    } else if (std::strcmp(where, "abort") == 0) {
        std::abort();
    } else {
        fault();
    }
    return 0;
}
