#include "gui/app/InstanceGuard.h"

#include <unistd.h>

CInstanceGuard::CInstanceGuard(const QString& applicationName)
    : m_semaphore(applicationName + QLatin1Char('@') + sessionScope(), 1, QSystemSemaphore::Open)
{
}

QString CInstanceGuard::sessionScope()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    return QStringLiteral("uid-%1").arg(getuid());
}

QString CInstanceGuard::segmentKey()
{
    return QStringLiteral("SystemObject@") + sessionScope();
}

CInstanceGuard::~CInstanceGuard()
{
    release();
}

bool CInstanceGuard::acquire()
{
    if (m_held)
        return true;
    m_semaphore.acquire();
    // A killed instance leaves its segment with nobody attached: attaching and detaching again
    // removes such a segment, while the segment of a live instance stays (it is still attached).
    {
        QSharedMemory stale(segmentKey());
        if (stale.attach())
            stale.detach();
    }
    m_segment = std::make_unique<QSharedMemory>(segmentKey());
    m_held = m_segment->create(1, QSharedMemory::ReadWrite);
    if (!m_held)
        m_segment.reset();
    m_semaphore.release();
    return m_held;
}

bool CInstanceGuard::anotherRuns()
{
    if (m_held)
        return false;
    m_semaphore.acquire();
    bool runs = false;
    {
        // A killed instance's mark goes with the first look, a running instance's stays.
        QSharedMemory look(segmentKey());
        if (look.attach()) {
            look.detach();
            runs = look.attach();
            if (runs)
                look.detach();
        }
    }
    m_semaphore.release();
    return runs;
}

void CInstanceGuard::release()
{
    if (!m_held)
        return;
    m_segment.reset(); // the last detach removes the segment
    m_held = false;
}

QString applicationNameFromPath(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int ext = name.lastIndexOf(QStringLiteral(".exe"), -1, Qt::CaseSensitive);
    if (ext >= 0)
        name.truncate(ext);
    return name;
}
