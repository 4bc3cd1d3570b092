#pragma once
// The single-instance guard: a system semaphore named after the program brackets the check, and a
// one-byte shared-memory segment "SystemObject" marks a running instance for as long as it runs.
// A segment left behind by an instance that was killed is cleared before the check, so it
// refuses nobody. Both names carry the user's runtime directory: one program per user session,
// so another user's instance (or a test run with a runtime directory of its own) refuses nobody.
#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>
#include <memory>

class CInstanceGuard
{
public:
    explicit CInstanceGuard(const QString& applicationName);
    ~CInstanceGuard();

    // True when this process is now the running instance; false when another one runs.
    bool acquire();
    // Gives the mark up (before a restart starts the next instance, and at the end).
    void release();
    bool held() const { return m_held; }
    // True when another process is the running instance now; takes nothing. Looked at under the
    // semaphore, like a check, so that it never meets an instance between making its mark and
    // attaching to it (a look then would take the mark away).
    bool anotherRuns();

    // "SystemObject" in the calling user's session.
    static QString segmentKey();
    // The user's session: $XDG_RUNTIME_DIR, or the user's id when it is not set.
    static QString sessionScope();

private:
    QSystemSemaphore m_semaphore;
    std::unique_ptr<QSharedMemory> m_segment;
    bool m_held = false;
};

// The program's name from its path: the text after the last '/' and before the last ".exe"
// (case-sensitive; on Linux there is normally none).
QString applicationNameFromPath(const QString& path);
