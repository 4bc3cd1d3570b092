// A program that arms the crash handling as Tarvo does and then faults: "main" on the main
// thread, "worker" on a second thread, "abort" by abort(). It first prints where its faulting
// function lies ("fault 0x..."); the test reads that and what the crash leaves behind.
#include "gui/app/CrashHandler.h"
#include "gui/app/InstanceGuard.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
volatile int* g_nowhere = nullptr;

__attribute__((noinline)) void fault()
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
    std::printf("fault %p\n", reinterpret_cast<void*>(&fault));
    std::fflush(stdout);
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
