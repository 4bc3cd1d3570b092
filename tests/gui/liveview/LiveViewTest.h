#pragma once
// What the live view's widget tests share: the registry that lets main() run every test class,
// the default skin copied into the run's application directory, and a few small helpers.
#include "tests/support/GuiTestTools.h"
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

class CGlobalLogic;
class CRealPlayWidget;
class QRect;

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

using pelko::test::GuiThreadSpy;

// As the program starts: the log store and the models before the facade, the administrator's
// login with password, then the user's log file opened. The facade, or null when a step fails.
CGlobalLogic* startAsTheProgram(const QByteArray& password);
// The end of a test program that started so: every live window stopped, the page deleted, the
// facade and the models released.
void endAsTheProgram(QWidget* page);
// A live page without a frame at geometry, shown and exposed, its device tree open; null when it
// is not shown.
CRealPlayWidget* showLivePage(const QRect& geometry);

// Copies the shipped default skin (pictures, skin.xml) into <appDir>/skin/default.
inline bool copySkin(const QString& from, const QString& to)
{
    return pelko::test::copyTree(from, to);
}

} // namespace lvtest

#define LIVEVIEW_TEST(Class) static const lvtest::Registration registration_##Class([] { return new Class; })
