#pragma once
// Small pieces the widget test programs share: a spy that takes a signal's calls the way GUI
// widgets do, a wait that keeps the event loop running, and a copy of a folder tree.
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <type_traits>

namespace pelko::test {

// The arguments of a signal, as the GUI thread receives them. QSignalSpy records on the thread that
// emits, while the facade emits on the library's threads and the test reads on the GUI thread:
// this spy takes each call the way the program's widgets do, queued to the GUI thread (directly
// when emitted there); what another thread emitted shows once the test runs the event loop.
class GuiThreadSpy
{
public:
    template <typename Sender, typename... Args> GuiThreadSpy(Sender* sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(sender, signal, &m_receiver, [this](Args... args) {
            m_calls.append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...});
        });
    }

    qsizetype size() const { return m_calls.size(); }
    qsizetype count() const { return m_calls.size(); }
    bool isEmpty() const { return m_calls.isEmpty(); }
    const QVariantList& at(qsizetype i) const { return m_calls.at(i); }
    void clear() { m_calls.clear(); }
    QList<QVariantList>::const_iterator begin() const { return m_calls.cbegin(); }
    QList<QVariantList>::const_iterator end() const { return m_calls.cend(); }

private:
    QObject m_receiver; // lives on the GUI thread, where the spy is made
    QList<QVariantList> m_calls;
};

// Waits until done() holds, running the event loop; false on the deadline (stretched under a
// sanitizer).
inline bool waitRunningEvents(const std::function<bool()>& done, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = qint64(scaledDeadline(std::chrono::milliseconds(deadlineMs)).count());
    while (!done()) {
        if (clock.elapsed() > deadline)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Copies the files and folders under from into to; files already there are kept.
inline bool copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    for (const QString& entry : source.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = source.filePath(entry);
        const QString target = to + QLatin1Char('/') + entry;
        if (QFileInfo(path).isDir()) {
            if (!copyTree(path, target))
                return false;
        } else if (!QFile::exists(target) && !QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// Makes dir the program's application folder for this process: its temporary folder inside it
// (the single-instance guard keeps its keys there, so test processes never meet), the device world
// read from its world.json, and the default skin copied in. False when the skin was not copied.
inline bool useProgramFolder(const QString& dir, const QString& skinDir)
{
    qputenv("PELKO_APP_DIR", dir.toLocal8Bit());
    QDir().mkpath(dir + QStringLiteral("/tmp"));
    qputenv("TMPDIR", (dir + QStringLiteral("/tmp")).toLocal8Bit());
    qputenv("PELKO_WORLD", (dir + QStringLiteral("/world.json")).toLocal8Bit());
    return copyTree(skinDir, dir + QStringLiteral("/skin"));
}

} // namespace pelko::test
