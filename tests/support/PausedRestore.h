#pragma once
// The restore program run up to a named phase and held there (MOVAKO_PAUSE_AT): the test then kills
// it (SIGKILL, as kill -9 ends it: the process ends, what it wrote stays in the file system's
// cache), or puts a fault in place and lets it go on. withoutExchange runs it on what a file system without
// RENAME_EXCHANGE does: strace makes every renameat2 fail with EINVAL (plain renames go through rename(2) and
// are left alone).
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <csignal>
#include <sys/types.h>

class PausedRestore
{
public:
    PausedRestore(const QString& movako, const QStringList& arguments, const QString& phase,
                  bool withoutExchange,
                  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        environment.insert(QStringLiteral("MOVAKO_PAUSE_AT"), phase);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        if (withoutExchange) {
            m_process.start(QStringLiteral("strace"),
                            QStringList{QStringLiteral("-f"), QStringLiteral("-o"),
                                        QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                        QStringLiteral("trace=renameat2"), QStringLiteral("-e"),
                                        QStringLiteral("inject=renameat2:error=EINVAL"), movako} +
                                arguments);
        } else {
            m_process.start(movako, arguments);
        }
    }
    ~PausedRestore()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    PausedRestore(const PausedRestore&) = delete;
    PausedRestore& operator=(const PausedRestore&) = delete;

    // Waits until the restore holds at its phase; false when it ended (or did not get there) first.
    bool reached(int waitMs = 60000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_line.endsWith('\n')) {
            if (waited.elapsed() > waitMs || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
            m_line += m_process.readAllStandardOutput();
        }
        const QList<QByteArray> words = m_line.trimmed().split(' ');
        m_pid = words.size() == 2 ? words.at(1).toLongLong() : 0;
        return m_pid > 0;
    }
    // The restore program's own process (under strace too).
    pid_t pid() const { return pid_t(m_pid); }

    // Kills the restore where it holds; true once it has ended.
    bool kill()
    {
        if (m_pid <= 0 || ::kill(pid_t(m_pid), SIGKILL) != 0)
            return false;
        return m_process.waitForFinished(30000);
    }
    // Lets it go on to its end: its exit code, or -100 when it did not end.
    int resume()
    {
        m_process.write("\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60000))
            return -100;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -101;
    }

private:
    QProcess m_process;
    QByteArray m_line;
    qint64 m_pid = 0;
};
