#include "core/base/WriteLogThread.h"

#include "core/base/AppPaths.h"
#include "core/base/LibraryParts.h"
#include "core/base/ThreadSignalStack.h"
#include "platform/fileguard/FileGuard.h"
#include "platform/privatefiles/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <iterator>
#include <vector>

namespace {

// The writer reads the application's settings file itself: the shared check reports through it.
qint64 configuredLimit(QString* problem)
{
    const QString path = pelko::appDirectory() + QStringLiteral("/config.ini");
    if (!QFileInfo::exists(path))
        return CWriteLogThread::kDefaultLimitBytes;
    QString reason;
    const QString usable = pelko::fileguard::settingsPath(path, &reason);
    if (!reason.isEmpty()) {
        *problem =
            QStringLiteral("settings file %1 not read, its settings are not kept: %2").arg(path, reason);
        return CWriteLogThread::kDefaultLimitBytes;
    }
    bool ok = false;
    const qint64 value =
        QSettings(usable, QSettings::IniFormat).value(QStringLiteral("ErrorLog/LimitBytes")).toLongLong(&ok);
    return ok && value > 0 ? value : CWriteLogThread::kDefaultLimitBytes;
}

QByteArray lineBytes(const QString& line)
{
    return line.toLocal8Bit() + QByteArrayLiteral("\r\n");
}
} // namespace

CWriteLogThread* CWriteLogThread::instance()
{
    return pelko::libraryParts().logWriter.get([] { return new CWriteLogThread; });
}

void CWriteLogThread::destroyInstance()
{
    pelko::endLibraryPart(&pelko::LibraryParts::logWriter, [](CWriteLogThread* object) { delete object; });
}

CWriteLogThread::CWriteLogThread()
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toLocalTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    const QString app = pelko::appDirectory();
    // The log names devices, addresses and users: its owner's alone. The application directory
    // itself is made as before when it is missing, with the umask's mode.
    QDir().mkpath(app);
    pelko::makePrivateDirectories(app, {QStringLiteral("ErrorLog")});
    m_fileName = app + QStringLiteral("/ErrorLog/Tarvo_Error_Log_") + stamp + QStringLiteral(".txt");
    QString problem;
    m_limitBytes = configuredLimit(&problem);
    // A run started in the same second appends to the same file.
    m_file = std::make_unique<pelko::RollingLogFile>(m_fileName, m_limitBytes, kRolledFiles, true);
    const QByteArray start = lineBytes(QString::fromLatin1(kStartLine));
    m_queue.push_back(start);
    m_queueBytes = size_t(start.size());
    if (!problem.isEmpty()) {
        QByteArray line = lineBytes(problem);
        m_queueBytes += size_t(line.size());
        m_queue.push_back(std::move(line));
    }
    m_thread = std::thread([this] {
        pelko::armThreadSignalStack();
        run();
    });
}

CWriteLogThread::~CWriteLogThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool CWriteLogThread::append(const QString& line)
{
    QByteArray bytes = lineBytes(line);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A line that finds the queue empty always goes in, however long it is.
        if (!m_queue.empty() &&
            (m_queue.size() >= kQueueLines || m_queueBytes + size_t(bytes.size()) > kQueueBytes)) {
            ++m_dropped;
            return false;
        }
        m_queueBytes += size_t(bytes.size());
        m_queue.push_back(std::move(bytes));
    }
    m_wake.notify_one();
    return true;
}

size_t CWriteLogThread::queuedLines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

CWriteLogThread::Hold::Hold(CWriteLogThread* writer) : m_writer(writer)
{
    std::lock_guard<std::mutex> lock(m_writer->m_mutex);
    ++m_writer->m_holds;
}

CWriteLogThread::Hold::~Hold()
{
    {
        std::lock_guard<std::mutex> lock(m_writer->m_mutex);
        --m_writer->m_holds;
    }
    m_writer->m_wake.notify_all();
}

void CWriteLogThread::run()
{
    std::vector<QByteArray> batch;
    for (;;) {
        uint64_t dropped = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A stop ends a hold, so a writer held by mistake cannot keep the library from ending.
            m_wake.wait(lock, [this] { return m_stop || (!m_queue.empty() && m_holds == 0); });
            // Lines queued before a stop are still written, so nothing is lost at shutdown; the
            // queue's bound keeps that short.
            if (m_queue.empty())
                return;
            batch.assign(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
            m_queue.clear();
            m_queueBytes = 0;
            dropped = m_dropped;
            m_dropped = 0;
        }
        // One write per batch, cut where a line would take the file past its limit.
        QByteArray text;
        for (const QByteArray& line : batch) {
            if (!text.isEmpty() && m_file->size() + text.size() + line.size() > m_limitBytes) {
                m_file->write(text);
                text.clear();
            }
            text += line;
        }
        if (dropped > 0)
            text += lineBytes(QStringLiteral("Error log: %1 lines dropped, the queue was full").arg(dropped));
        m_file->write(text);
        batch.clear();
    }
}
