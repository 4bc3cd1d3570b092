#include "gui/app/CrashHandler.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/AppVersionInfo.h"

#include <QByteArray>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kArguments = 7;
constexpr int kTextSize = 128;
constexpr size_t kAltStackSize = 64 * 1024;

// Prepared at installation: nothing is allocated in the handler.
struct Prepared
{
    std::vector<QByteArray> strings; // reporter path, then the six arguments
    char dumpPath[4096] = {};
    char reporter[4096] = {};
    char* argv[kArguments + 2] = {};
    char text[kTextSize] = {};
    bool armed = false;
};
Prepared g_prepared;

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

void writeDump(int signal, siginfo_t* info)
{
    const int fd = ::open(g_prepared.dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[128] = {};
    int pos = 0;
    appendText(line, sizeof line, &pos, "PelkoCrashDump 1\nsignal 0x");
    appendHex(line, sizeof line, &pos, unsigned(signal));
    appendText(line, sizeof line, &pos, "\naddress 0x");
    appendHex(line, sizeof line, &pos, reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr));
    appendText(line, sizeof line, &pos, "\nbacktrace\n");
    writeAll(fd, line, size_t(pos));
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    writeText(fd, "maps\n");
    copyMaps(fd);
    ::close(fd);
}

void startReporter()
{
    if (!g_prepared.reporter[0])
        return;
    // _Fork runs no fork handlers, so it may be called from a signal handler.
    const pid_t child = ::_Fork();
    if (child == 0) {
        // Detached from the dying process: a grandchild of nobody once we are gone.
        ::setsid();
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

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    writeDump(signal, info);
    std::memset(g_prepared.text, 0, sizeof g_prepared.text);
    // The exception address is where the program was; the parameter, as for an access
    // violation, the address it touched.
    const unsigned long accessed = reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr);
    formatCrashText(g_prepared.text, kTextSize, unsigned(signal), faultingInstruction(context), accessed);
    startReporter();
    ::_exit(255);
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
    const QByteArray dump = setup.dumpPath.toLocal8Bit();
    std::snprintf(p.dumpPath, sizeof p.dumpPath, "%s", dump.constData());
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
        struct sigaction action
        {
        };
        action.sa_sigaction = &onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            ::sigaction(signal, &action, nullptr);
        p.armed = true;
    }
}
