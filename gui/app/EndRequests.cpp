#include "gui/app/EndRequests.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRequestSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Written by the handler, read on the armed thread.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_firstSignal{0};
std::atomic<unsigned> g_seen{0}; // a bit per signal that came
// Posted by the handler at the first request; the watchdog's time starts then.
sem_t g_watchdogStart;
std::atomic<int> g_boundMs{10000};
CEndRequests* g_instance = nullptr;

void setDefault(int signal)
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// Ends the process by the signal, as if nobody had handled it; async-signal-safe.
[[noreturn]] void endNow(int signal)
{
    setDefault(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void onRequest(int signal)
{
    const int savedErrno = errno;
    const unsigned bit = 1u << signal;
    const unsigned seen = g_seen.fetch_or(bit);
    // Asked again: the user or the system will not wait for the close.
    if (seen & bit)
        endNow(signal);
    // Another signal of the same end (a session's end sends TERM and HUP together).
    if (seen) {
        errno = savedErrno;
        return;
    }
    g_firstSignal.store(signal);
    const char byte = char(signal);
    (void)!::write(g_pipe[1], &byte, 1);
    ::sem_post(&g_watchdogStart);
    errno = savedErrno;
}

// A close that hangs (a page that refuses it, a store that does not answer) must not keep a
// logout or a shutdown waiting.
void watchdog()
{
    while (::sem_wait(&g_watchdogStart) != 0 && errno == EINTR) {
    }
    const int ms = g_boundMs.load();
    timespec wait{ms / 1000, long(ms % 1000) * 1000000L};
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, &wait) == EINTR) {
    }
    endNow(g_firstSignal.load());
}

void armSignals()
{
    // The watchdog takes no signal meant for the program.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread(watchdog).detach();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    struct sigaction action
    {
    };
    action.sa_handler = &onRequest;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kRequestSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kRequestSignals) {
        // One the program was started with ignored stays ignored (nohup, a background job), and
        // one some library already handles is left to it.
        struct sigaction current
        {
        };
        if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL)
            ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

CEndRequests* CEndRequests::arm(int boundMs)
{
    g_boundMs.store(boundMs > 0 ? boundMs : 1);
    if (g_instance)
        return g_instance;
    // The signals, their pipe and the watchdog are the process's, made once.
    static const bool ready = ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0 &&
                              ::sem_init(&g_watchdogStart, 0, 0) == 0 && (armSignals(), true);
    if (!ready)
        return nullptr;
    g_instance = new CEndRequests;
    // Goes with the application object, before the event dispatcher the notifier is known to.
    g_instance->setParent(QCoreApplication::instance());
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, g_instance);
    connect(notifier, &QSocketNotifier::activated, g_instance, &CEndRequests::onReadable);
    connect(g_instance, &QObject::destroyed, [] { g_instance = nullptr; });
    return g_instance;
}

CEndRequests* CEndRequests::instance()
{
    return g_instance;
}

int CEndRequests::requestedSignal()
{
    return g_firstSignal.load();
}

void CEndRequests::onReadable()
{
    char bytes[16];
    bool any = false;
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0)
        any = true;
    // The handler writes once; the first byte read is the one request told.
    static bool told = false;
    if (any && !told) {
        told = true;
        emit requested(g_firstSignal.load());
    }
}
