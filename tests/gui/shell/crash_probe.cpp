// A program that arms the crash handling as Tarvo does and then ends the way its argument says:
// "main" faults on the main thread, "worker" on a second thread, "abort" aborts, "terminate" lets
// an exception escape a thread, "fatal" calls qFatal, "xfsz" writes past its file-size limit,
// "pipe" writes to a pipe nobody reads (and should live on), "gone" faults after its folder was
// moved away, "wait" waits for a signal from outside, "stall" faults while the dump cannot be
// finished. "end" arms the requests to end as Tarvo does and ends
// its event loop when asked; "hang" arms them and never ends by itself (a close that hangs), the bound in
// milliseconds as the second argument. It first prints where its faulting function lies ("fault 0x..."), and
// "ready" once it waits; the test reads that and what the end leaves behind.
#include "gui/app/AppDirectory.h"
#include "gui/app/AppVersionInfo.h"
#include "gui/app/CrashHandler.h"
#include "gui/app/EndRequests.h"
#include "gui/app/InstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
volatile int* g_nowhere = nullptr;

__attribute__((noinline)) void fault()
{
    *g_nowhere = 1;
}

bool is(const char* where, const char* name)
{
    return std::strcmp(where, name) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && is(argv[1], "stall")) {
        // A program that takes its alarms another way (sigwait, a signalfd) blocks SIGALRM in
        // every thread, from the first on.
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    }
    QCoreApplication app(argc, argv);
    const QString executable = QCoreApplication::applicationFilePath();
    installCrashHandler(defaultCrashReportSetup(executable, applicationNameFromPath(executable)));
    const char* where = argc > 1 ? argv[1] : "main";
    std::printf("fault %p\n", reinterpret_cast<void*>(&fault));
    std::fflush(stdout);
    if (is(where, "worker")) {
        std::thread worker(fault);
        worker.join();
    } else if (is(where, "abort")) {
        std::abort();
    } else if (is(where, "terminate")) {
        std::thread worker([] { throw std::runtime_error("escaped the worker"); });
        worker.join();
    } else if (is(where, "fatal")) {
        qFatal("the probe gives up (%d)", 7);
    } else if (is(where, "xfsz")) {
        struct rlimit limit
        {
        };
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
        const QByteArray path = (appDirectory() + QStringLiteral("/probe-big.txt")).toLocal8Bit();
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char block[64] = {};
        for (int i = 0; i < 4; ++i)
            (void)!write(fd, block, sizeof block);
        close(fd);
    } else if (is(where, "pipe")) {
        int fds[2];
        if (pipe(fds) != 0)
            return 2;
        close(fds[0]);
        const ssize_t n = write(fds[1], "x", 1);
        std::printf("survived %s\n", n < 0 && errno == EPIPE ? "EPIPE" : "other");
        return 0;
    } else if (is(where, "stall")) {
        // A thread that takes no signals, as many libraries make theirs, loads a library whose
        // loading never ends; the crash comes meanwhile, and the handler's look-up of symbol
        // names waits for that loading.
        int fds[2];
        if (pipe(fds) != 0)
            return 2;
        setenv("PELKO_STALL_FD", QByteArray::number(fds[1]).constData(), 1);
        std::thread loader([] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            dlopen(PELKO_STALL_PLUGIN_PATH, RTLD_NOW);
        });
        loader.detach();
        char byte = 0;
        if (read(fds[0], &byte, 1) != 1)
            return 2;
        fault();
    } else if (is(where, "wait")) {
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            pause();
    } else if (is(where, "end") || is(where, "hang")) {
        const bool hang = is(where, "hang");
        CEndRequests* ends = CEndRequests::arm(argc > 2 ? std::atoi(argv[2]) : 600000);
        QObject::connect(ends, &CEndRequests::requested, &app, [hang](int signal) {
            std::printf("asked to end %d\n", signal);
            std::fflush(stdout);
            if (!hang)
                QCoreApplication::exit(0);
        });
        std::printf("ready\n");
        std::fflush(stdout);
        const int code = app.exec();
        // As the program does: the update checks end with it, not in the process's clean-up.
        CAppVersionInfo::instance()->stopChecking();
        std::printf("ended %d\n", code);
        return code;
    } else if (is(where, "gone")) {
        const QString folder = appDirectory();
        if (!QDir().rename(folder, folder + QStringLiteral(".moved")))
            return 2;
        fault();
    } else {
        fault();
    }
    return 0;
}
