#pragma once
// Shared pieces of the program-core tests. Every test case runs with a fresh application
// directory (PELKO_APP_DIR, set by the test main) and empty program caches
// (fresh_program_caches.cpp), whether alone or with the others in one process.
#include "gui/app/AppDirectory.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/SoundPlayer.h"
#include "platform/devsim/DevSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>

namespace guitest {

// Waits, running the event loop, until done() holds or the deadline passes.
template <typename Pred> bool waitFor(Pred done, int deadlineMs = 5000)
{
    return QTest::qWaitFor(done, deadlineMs);
}

inline QString writeFile(const QString& relative, const QByteArray& content)
{
    const QString path = appDirectory() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return path;
}

// Names the world file for the library's device stand-ins and loads it: the stand-ins read
// PELKO_WORLD once per process, and an earlier case of this program may have loaded another world.
inline void useWorld(const QByteArray& json)
{
    const QString path = writeFile(QStringLiteral("world.json"), json);
    setenv("PELKO_WORLD", path.toLocal8Bit().constData(), 1);
    std::string error;
    if (!devsim::World::instance().load(path.toStdString(), &error))
        ADD_FAILURE() << "world refused: " << error;
}

class RecordingSoundPlayer : public ISoundPlayer
{
public:
    void play(const QString& path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_played << path;
    }
    QStringList played() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_played;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_played;
};

// The messages of the program's debug log while it lives (on the thread that made it).
class DebugLogCapture
{
public:
    DebugLogCapture() : m_previous(qInstallMessageHandler(&DebugLogCapture::keep)) { lines().clear(); }
    ~DebugLogCapture() { qInstallMessageHandler(m_previous); }
    DebugLogCapture(const DebugLogCapture&) = delete;
    DebugLogCapture& operator=(const DebugLogCapture&) = delete;

    // How many messages name the text.
    int countNaming(const QString& text) const
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && QLatin1String(context.category) == QLatin1String("tarvo"))
            lines() << message;
    }

    QtMessageHandler m_previous;
};

} // namespace guitest
