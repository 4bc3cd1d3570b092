#include "gui/app/CrashHandler.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/AppLog.h"
#include "gui/app/AppVersionInfo.h"
#include "platform/fileguard/NoReplace.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kArguments = 7;
constexpr int kTextSize = 128;
constexpr int kReasonSize = 1024;
constexpr size_t kAltStackSize = 64 * 1024;
// A handler that cannot finish (the unwinder waits for a lock the crashed thread held) still
// ends the process: the dump has its first lines by then.
constexpr unsigned kHandlerSeconds = 10;

// Faults and aborts: the dump, the reporter, the end with 255.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT,
                                 SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGQUIT};
// Other signals whose default ends the process: the dump, then that end. TERM, HUP and INT, the
// requests to end a logout, a shutdown or Ctrl+C send, are an ordinary end (EndRequests.h).
constexpr int kEndSignals[] = {SIGALRM, SIGUSR1, SIGUSR2, SIGPOLL, SIGVTALRM, SIGPROF, SIGPWR, SIGSTKFLT};
// Earlier dumps kept beside the latest, CrashDumpFile-1.dmp and on.
constexpr int kKeptDumps = 99;

// Prepared at installation: nothing is allocated in the handler.
struct Prepared
{
    std::vector<QByteArray> strings; // reporter path, then the six arguments
    char dumpPath[4096] = {};
    char dumpFolder[4096] = {};
    char fallbackPath[4096] = {};
    char reporter[4096] = {};
    char* argv[kArguments + 2] = {};
    char text[kTextSize] = {};
    bool armed = false;
};
Prepared g_prepared;

// What the program was told last before it ends (an exception nobody caught, a qFatal text),
// written outside the handler and read by it.
char g_reason[kReasonSize] = {};
std::atomic<bool> g_hasReason{false};
std::mutex g_reasonMutex;

// The thread that writes the dump; 0 while none does.
std::atomic<pid_t> g_handlingThread{0};

QtMessageHandler g_previousMessageHandler = nullptr;

bool isFault(int signal)
{
    for (int s : kFaultSignals) {
        if (s == signal)
            return true;
    }
    return false;
}

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

// Appends value in hex to out at *pos; async-signal-safe.
void appendHex(char* out, int size, int* pos, unsigned long value)
{
    char digits[2 * sizeof value];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value && n < int(sizeof digits));
    while (n > 0 && *pos < size - 1)
        out[(*pos)++] = digits[--n];
}

void appendDecimal(char* out, int size, int* pos, long value)
{
    if (value < 0 && *pos < size - 1) {
        out[(*pos)++] = '-';
        value = -value;
    }
    char digits[24];
    int n = 0;
    unsigned long v = static_cast<unsigned long>(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < int(sizeof digits));
    while (n > 0 && *pos < size - 1)
        out[(*pos)++] = digits[--n];
}

void appendText(char* out, int size, int* pos, const char* text)
{
    while (*text && *pos < size - 1)
        out[(*pos)++] = *text++;
}

void copyMaps(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(maps, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(fd, buffer, size_t(n));
    }
    ::close(maps);
}

int createDump(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// path with "-<number>" before its ".dmp" (or at its end) into out.
void numberedPath(char* out, int size, const char* path, int number)
{
    const size_t length = std::strlen(path);
    const size_t stem = length >= 4 && std::strcmp(path + length - 4, ".dmp") == 0 ? length - 4 : length;
    int pos = 0;
    for (size_t i = 0; i < stem && pos < size - 1; ++i)
        out[pos++] = path[i];
    appendText(out, size, &pos, "-");
    appendDecimal(out, size, &pos, number);
    appendText(out, size, &pos, ".dmp");
    out[pos] = '\0';
}

// The dump at path, the latest one always there. An earlier dump, which nobody may have read yet
// (a crash the user has not reported), is never written over: it moves to the first free numbered
// name; where it cannot be moved, the new dump takes that name instead.
int openDump(const char* path)
{
    if (!path[0])
        return -1;
    int fd = createDump(path);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    char numbered[sizeof g_prepared.dumpPath + 16];
    for (int n = 1; n <= kKeptDumps; ++n) {
        numberedPath(numbered, sizeof numbered, path, n);
        if (pelko::fileguard::moveWithoutReplacing(path, numbered) || errno != EEXIST)
            break;
    }
    fd = createDump(path);
    for (int n = 1; fd < 0 && errno == EEXIST && n <= kKeptDumps; ++n) {
        numberedPath(numbered, sizeof numbered, path, n);
        fd = createDump(numbered);
    }
    return fd;
}

// Beside the program; its folder made again when it has gone since the start; else the fallback.
int openAnyDump()
{
    int fd = openDump(g_prepared.dumpPath);
    if (fd < 0 && errno == ENOENT && g_prepared.dumpFolder[0] && ::mkdir(g_prepared.dumpFolder, 0700) == 0)
        fd = openDump(g_prepared.dumpPath);
    if (fd < 0)
        fd = openDump(g_prepared.fallbackPath);
    return fd;
}

// A signal sent by a process (kill, tgkill, sigqueue, the kernel on a process's behalf) rather than
// raised by a fault.
bool sentByProcess(const siginfo_t* info)
{
    return info && info->si_code <= 0;
}

// The address a fault touched; a sent signal has none (the field holds the sender there).
unsigned long touchedAddress(const siginfo_t* info)
{
    return info && !sentByProcess(info) ? reinterpret_cast<unsigned long>(info->si_addr) : 0;
}

void writeDump(int signal, siginfo_t* info, pid_t thread)
{
    const int fd = openAnyDump();
    if (fd < 0)
        return;
    char line[256] = {};
    int pos = 0;
    appendText(line, sizeof line, &pos, "PelkoCrashDump 1\nsignal 0x");
    appendHex(line, sizeof line, &pos, unsigned(signal));
    appendText(line, sizeof line, &pos, "\naddress 0x");
    appendHex(line, sizeof line, &pos, touchedAddress(info));
    appendText(line, sizeof line, &pos, "\ncode ");
    appendDecimal(line, sizeof line, &pos, info ? info->si_code : 0);
    if (sentByProcess(info)) {
        appendText(line, sizeof line, &pos, "\nsent by pid ");
        appendDecimal(line, sizeof line, &pos, info->si_pid);
        appendText(line, sizeof line, &pos, " uid ");
        appendDecimal(line, sizeof line, &pos, long(info->si_uid));
    }
    appendText(line, sizeof line, &pos, "\nthread ");
    appendDecimal(line, sizeof line, &pos, thread);
    appendText(line, sizeof line, &pos, "\n");
    writeAll(fd, line, size_t(pos));
    if (g_hasReason.load(std::memory_order_acquire)) {
        writeText(fd, "reason ");
        writeAll(fd, g_reason, strnlen(g_reason, sizeof g_reason));
        writeText(fd, "\n");
    }
    writeText(fd, "backtrace\n");
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    writeText(fd, "maps\n");
    copyMaps(fd);
    ::close(fd);
}

void setDefault(int signal)
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void startReporter()
{
    if (!g_prepared.reporter[0])
        return;
    // _Fork runs no fork handlers, so it may be called from a signal handler.
    const pid_t child = ::_Fork();
    if (child == 0) {
        // Detached from the dying process: a grandchild of nobody once we are gone. It starts as
        // any program does: the handler's blocked signals would keep a logout from ending it,
        // and an ignored SIGPIPE would pass on to it through exec.
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        setDefault(SIGPIPE);
        ::execve(g_prepared.reporter, g_prepared.argv, environ);
        ::_exit(127);
    }
}

// The address of the instruction that faulted, from the interrupted thread's registers; 0 where
// this machine's register layout is not known here.
unsigned long faultingInstruction(const void* context)
{
    if (!context)
        return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<unsigned long>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<unsigned long>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<unsigned long>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

void onSignal(int signal, siginfo_t* info, void* context)
{
    const pid_t self = ::gettid();
    pid_t none = 0;
    if (!g_handlingThread.compare_exchange_strong(none, self)) {
        // The handler itself failed: what the dump has so far is what there is.
        if (none == self)
            ::_exit(255);
        // Another thread is writing the dump and ends the process: this one waits for that end
        // rather than ending it half-written.
        for (;;)
            ::pause();
    }
    // The alarm must be able to end the process from this thread: the handler runs with SIGALRM
    // blocked, and every other thread may block it too (or wait in this handler).
    setDefault(SIGALRM);
    sigset_t alarmSet;
    sigemptyset(&alarmSet);
    sigaddset(&alarmSet, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarmSet, nullptr);
    ::alarm(kHandlerSeconds);
    // A file-size limit that raised the signal must not cut the dump short.
    struct rlimit size
    {
    };
    if (::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != size.rlim_max) {
        size.rlim_cur = size.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &size);
    }
    writeDump(signal, info, self);
    if (isFault(signal)) {
        std::memset(g_prepared.text, 0, sizeof g_prepared.text);
        // The exception address is where the program was; the parameter, as for an access
        // violation, the address it touched.
        formatCrashText(g_prepared.text, kTextSize, unsigned(signal), faultingInstruction(context),
                        touchedAddress(info));
        startReporter();
        ::_exit(255);
    }
    // A request to end: the end it asks for, by the signal itself.
    setDefault(signal);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void setReason(const QByteArray& text)
{
    std::lock_guard<std::mutex> lock(g_reasonMutex);
    g_hasReason.store(false, std::memory_order_relaxed);
    std::memset(g_reason, 0, sizeof g_reason);
    std::memcpy(g_reason, text.constData(), size_t(std::min<qsizetype>(text.size(), kReasonSize - 1)));
    g_hasReason.store(true, std::memory_order_release);
}

// The name of the exception being handled, demangled when it can be.
QByteArray currentExceptionType()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return QByteArray();
    int status = 0;
    char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const QByteArray name = status == 0 && readable ? QByteArray(readable) : QByteArray(type->name());
    std::free(readable);
    return name;
}

// std::terminate (an exception nobody caught, a joinable std::thread destroyed): the dump says
// why, and so does the program's log, then the abort that writes the dump.
[[noreturn]] void onTerminate()
{
    QByteArray text = "std::terminate";
    if (std::exception_ptr escaped = std::current_exception()) {
        const QByteArray type = currentExceptionType();
        try {
            std::rethrow_exception(escaped);
        } catch (const std::exception& e) {
            text += " after an uncaught " + type + ": " + e.what();
        } catch (...) {
            text += " after an uncaught " + (type.isEmpty() ? QByteArray("exception") : type);
        }
    } else {
        text += " without an exception (a joinable thread destroyed, or a noexcept function left)";
    }
    setReason(text);
    qCCritical(lcTarvo).noquote() << QString::fromLocal8Bit(text);
    std::abort();
}

// qFatal: its text goes into the dump; Qt then aborts.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg)
        setReason("qFatal: " + message.toLocal8Bit());
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
}

void setAlternateStack()
{
    // The main thread's handler gets a stack of its own, so a stack overflow is reported too.
    static std::array<char, kAltStackSize> stack;
    stack_t alt{};
    alt.ss_sp = stack.data();
    alt.ss_size = stack.size();
    alt.ss_flags = 0;
    ::sigaltstack(&alt, nullptr);
}

void copyPath(char (&out)[4096], const QString& path)
{
    std::snprintf(out, sizeof out, "%s", path.toLocal8Bit().constData());
}

bool writableFolder(const QString& folder)
{
    return !folder.isEmpty() && ::access(folder.toLocal8Bit().constData(), W_OK | X_OK) == 0;
}

void armSignals()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = &onSignal;
    // Not reset on delivery: a second thread that faults meanwhile waits in the handler instead of
    // ending the process before the dump is whole.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kEndSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kFaultSignals)
        ::sigaction(signal, &action, nullptr);
    // A request to end is ours only where nobody else asked for it (a profiler's SIGPROF, say).
    for (int signal : kEndSignals) {
        struct sigaction current
        {
        };
        if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL)
            ::sigaction(signal, &action, nullptr);
    }
    // A pipe or socket whose reader has gone answers EPIPE; by default it would end the program
    // without a word.
    struct sigaction pipe
    {
    };
    if (::sigaction(SIGPIPE, nullptr, &pipe) == 0 && !(pipe.sa_flags & SA_SIGINFO) &&
        pipe.sa_handler == SIG_DFL) {
        pipe.sa_handler = SIG_IGN;
        sigemptyset(&pipe.sa_mask);
        ::sigaction(SIGPIPE, &pipe, nullptr);
    }
}

} // namespace

void formatCrashText(char* out, int size, unsigned code, unsigned long address, unsigned long param)
{
    int pos = 0;
    appendText(out, size, &pos, "Exception Code:0x");
    appendHex(out, size, &pos, code);
    appendText(out, size, &pos, "\nException Address:0x");
    appendHex(out, size, &pos, address);
    appendText(out, size, &pos, "\nParam:0x");
    appendHex(out, size, &pos, param);
    out[pos] = '\0';
}

CrashReportSetup defaultCrashReportSetup(const QString& executablePath, const QString& applicationName)
{
    const QString dir = appDirectory();
    CrashReportSetup setup;
    setup.dumpPath = dir + QStringLiteral("/CrashDumpFile.dmp");
    // The user's data folder of the program (~/.local/share/<name>), for a program installed
    // where its user cannot write.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        setup.fallbackDumpPath =
            data + QLatin1Char('/') + applicationName + QStringLiteral("/CrashDumpFile.dmp");
    setup.reporterPath = dir + QStringLiteral("/Pindrel");
    const sVersionRecord& version = CAppVersionInfo::instance()->localVersion();
    setup.arguments = {executablePath,
                       applicationName,
                       QStringLiteral("20"),
                       version.versionText,
                       QString::number(version.number[4]),
                       version.releaseDate.toString(QStringLiteral("yyyyMMdd"))};
    return setup;
}

void installCrashHandler(const CrashReportSetup& setup)
{
    Prepared& p = g_prepared;
    p.strings.clear();
    p.strings.push_back(setup.reporterPath.toLocal8Bit());
    for (int i = 0; i < kArguments - 1; ++i)
        p.strings.push_back(setup.arguments.value(i).toLocal8Bit());
    copyPath(p.dumpPath, setup.dumpPath);
    copyPath(p.dumpFolder, QFileInfo(setup.dumpPath).absolutePath());
    std::memset(p.fallbackPath, 0, sizeof p.fallbackPath);
    if (!setup.fallbackDumpPath.isEmpty() && QDir().mkpath(QFileInfo(setup.fallbackDumpPath).absolutePath()))
        copyPath(p.fallbackPath, setup.fallbackDumpPath);
    std::snprintf(p.reporter, sizeof p.reporter, "%s", p.strings[0].constData());
    p.argv[0] = p.reporter;
    for (int i = 1; i < kArguments; ++i)
        p.argv[i] = p.strings[size_t(i)].data();
    p.argv[kArguments] = p.text;
    p.argv[kArguments + 1] = nullptr;

    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* frame[1];
    ::backtrace(frame, 1);

    if (!p.armed) {
        setAlternateStack();
        armSignals();
        std::set_terminate(&onTerminate);
        g_previousMessageHandler = qInstallMessageHandler(&onMessage);
        p.armed = true;
    }
}

QString crashDumpPath()
{
    const Prepared& p = g_prepared;
    if (p.dumpPath[0] && writableFolder(QString::fromLocal8Bit(p.dumpFolder)))
        return QString::fromLocal8Bit(p.dumpPath);
    return QString::fromLocal8Bit(p.fallbackPath);
}
