#include "core/base/WriteLogThread.h"

#include "core/base/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutexLocker>

namespace {
QMutex g_writerMutex;
CWriteLogThread* g_writer = nullptr;
} // namespace

CWriteLogThread* CWriteLogThread::instance()
{
    QMutexLocker lock(&g_writerMutex);
    if (!g_writer)
        g_writer = new CWriteLogThread;
    return g_writer;
}

void CWriteLogThread::destroyInstance()
{
    QMutexLocker lock(&g_writerMutex);
    delete g_writer;
    g_writer = nullptr;
}

CWriteLogThread::CWriteLogThread()
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toLocalTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    const QString dir = pelko::appDirectory() + QStringLiteral("/ErrorLog/");
    QDir().mkpath(dir);
    m_fileName = dir + QStringLiteral("Tarvo_Error_Log_") + stamp + QStringLiteral(".txt");
    m_queue.append(QString::fromLatin1(kStartLine));
    m_thread = std::thread([this] { run(); });
}

CWriteLogThread::~CWriteLogThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
    }
    m_wake.notify_all();
    m_thread.join();
}

void CWriteLogThread::append(const QString& line)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.append(line);
    }
    m_wake.notify_one();
}

void CWriteLogThread::run()
{
    for (;;) {
        QString line;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_queue.isEmpty()) {
                // Lines queued before a stop are still written, so nothing is lost at shutdown.
                if (m_stop.load())
                    return;
                // Sleeps until a line is queued or a stop is asked for; both wake it.
                m_wake.wait(lock);
                continue;
            }
            line = m_queue.takeFirst();
        }
        writeLine(line);
    }
}

void CWriteLogThread::writeLine(const QString& line)
{
    // Opened and closed per line, so every written line is on disk even if the process dies.
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return;
    file.write(line.toLocal8Bit());
    file.write("\r\n", 2);
    file.close();
}
