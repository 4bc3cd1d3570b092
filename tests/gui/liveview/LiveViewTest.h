#pragma once
// What the live view's widget tests share: the registry that lets main() run every test class,
// the default skin copied into the run's application directory, and a few small helpers.
#include "tests/support/QtTestClasses.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <type_traits>
#include <vector>

namespace lvtest {

using Factory = std::function<QObject*()>;
std::vector<Factory>& registry();

struct Registration
{
    explicit Registration(Factory f) { registry().push_back(std::move(f)); }
};

// The render frames are native windows, which the offscreen platform only pretends to have; its
// notes about that say nothing about the widgets under test. Called by each test class once the
// test log has its handler in place.
// Runs the registered classes, or only the one named by the first argument (else by only); the
// number of classes that failed.
int runClasses(int argc, char** argv, QString only,
               pelko::test::WholeRun whole = pelko::test::WholeRun::InThisProcess);
void quietOffscreenNotes();

// The toast's text now (empty before the first one), and emptying it before the next check.
QString toastText();
void clearToast();

// Makes the directory the run's application directory (PELKO_APP_DIR, read by the library and the
// program) and copies the default skin into it; false when that fails.
bool useAppDir(const QTemporaryDir& dir);
// Writes a file into the run's application directory; false when it cannot be written.
bool writeAppFile(const QString& name, const QByteArray& bytes);
// The settings line that gives the built-in administrator its first password, a library setting.
QByteArray adminPasswordConfig(const QByteArray& password);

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
    QList<QVariantList>::const_iterator begin() const { return m_calls.cbegin(); }
    QList<QVariantList>::const_iterator end() const { return m_calls.cend(); }

private:
    QObject m_receiver; // lives on the GUI thread, where the spy is made
    QList<QVariantList> m_calls;
};

// Copies the shipped default skin (pictures, skin.xml) into <appDir>/skin/default.
inline bool copySkin(const QString& from, const QString& to)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    for (const QString& entry : source.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = source.filePath(entry);
        if (QFileInfo(path).isDir()) {
            if (!copySkin(path, to + QLatin1Char('/') + entry))
                return false;
        } else if (!QFile::exists(to + QLatin1Char('/') + entry) &&
                   !QFile::copy(path, to + QLatin1Char('/') + entry)) {
            return false;
        }
    }
    return true;
}

} // namespace lvtest

#define LIVEVIEW_TEST(Class) static const lvtest::Registration registration_##Class([] { return new Class; })
