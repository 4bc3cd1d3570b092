#pragma once
// While a StraceInject lives, strace is attached to every thread of this process (those it starts
// later too) and fails or delays one system call as "-e inject=" says, only where the call is on
// the given file (strace's -P: a call on a descriptor of that path), or, with no file given,
// wherever it is made (a thread that cannot be made: "clone,clone3" with "error=EAGAIN"). What a
// disk does that the program must live with: a write or a push to the disk that fails with ENOSPC
// or EIO, a slow fdatasync. ready() once strace holds every thread; its end detaches strace again.
//
// Needs strace and the right to trace this process (the tests run as root).
#include "tests/support/Wait.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

class StraceInject
{
public:
    // syscall: the call traced ("pwrite64"); inject: what strace does with it ("error=ENOSPC",
    // "delay_enter=500000", with ":when=2+" and the like as strace takes them).
    StraceInject(const std::string& file, const std::string& syscall, const std::string& inject)
    {
        // The descriptors name the file by its real path.
        char real[PATH_MAX] = {};
        const std::string path = ::realpath(file.c_str(), real) ? std::string(real) : file;
        // Where only a parent may trace its children (Yama), this process lets its child trace it.
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        m_strace.setProgram(QStringLiteral("strace"));
        QStringList arguments{QStringLiteral("-qq"),       QStringLiteral("-f"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null"), QStringLiteral("-p"), QString::number(::getpid())};
        if (!file.empty())
            arguments << QStringLiteral("-P") << QString::fromStdString(path);
        arguments << QStringLiteral("-e") << QStringLiteral("trace=") + QString::fromStdString(syscall)
                  << QStringLiteral("-e")
                  << QStringLiteral("inject=%1:%2")
                         .arg(QString::fromStdString(syscall), QString::fromStdString(inject));
        m_strace.setArguments(arguments);
        m_strace.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_strace.start();
        m_ready = m_strace.waitForStarted(10000) &&
                  pelko::test::waitUntil([this] { return allThreadsTraced(); }, std::chrono::seconds(20));
    }
    ~StraceInject()
    {
        if (m_strace.state() == QProcess::NotRunning)
            return;
        // strace lets go of every thread on SIGINT.
        ::kill(pid_t(m_strace.processId()), SIGINT);
        m_strace.waitForFinished(20000);
        pelko::test::waitUntil([] { return !anyThreadTraced(); }, std::chrono::seconds(20));
    }
    StraceInject(const StraceInject&) = delete;
    StraceInject& operator=(const StraceInject&) = delete;

    bool ready() const { return m_ready; }

private:
    static int tracerOf(const std::string& task)
    {
        std::ifstream status("/proc/self/task/" + task + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("TracerPid:", 0) == 0)
                return std::stoi(line.substr(10));
        }
        return 0;
    }
    template <typename Test> static bool eachTask(Test test)
    {
        DIR* dir = ::opendir("/proc/self/task");
        if (!dir)
            return false;
        bool all = true;
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                all = all && test(tracerOf(entry->d_name));
        }
        ::closedir(dir);
        return all;
    }
    bool allThreadsTraced() const
    {
        const int tracer = int(m_strace.processId());
        return eachTask([tracer](int pid) { return pid == tracer; });
    }
    static bool anyThreadTraced()
    {
        return !eachTask([](int pid) { return pid == 0; });
    }

    QProcess m_strace;
    bool m_ready = false;
};
