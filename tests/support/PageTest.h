#pragma once
// The fixture of the page tests that run on the real library: a session logged in on a named device
// world, what the pages show and ask read back, and every outside answer given by the test.
//
// How to use it:
//   1. Write Qt Test classes and register each with PAGE_TEST(Class).
//   2. Give the program this main (one process a class: each gets a fresh application directory and
//      a world loaded once):
//        int main(int argc, char** argv)
//        {
//            pagetest::Options options;
//            options.world = PELKO_DEMO_WORLD;                 // a devsim world file
//            options.devices = {{"127.0.0.11", 34567, "Lobby"}}; // added after the login, online
//            return pagetest::run(argc, argv, options);
//        }
//      and link the library pelko_page_test (it defines PELKO_SKIN_DIR and PELKO_DEMO_WORLD).
//   3. In the tests: pagetest::device("Lobby") is the device's id, toasts() what the toast showed,
//      answerNextBox / answerNextDialog answer the next modal box or dialog, chooser() answers
//      file and folder choosers, launcher() records process starts (nothing runs), waitUntil waits
//      with a deadline while the event loop runs.
// Options::world left empty gives no session: the program still gets its application directory,
// skin and toast, for tests that feed the facade crafted events.
#include "tests/support/GuiTestTools.h"
#include "tests/support/QtTestClasses.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <type_traits>
#include <vector>

class CMessageBox;

namespace kit {
struct ChooserRequest;
struct ProcessStart;
} // namespace kit

namespace pagetest {

struct WorldDevice
{
    QString address;
    int port = 34567;
    QString name;
    int vendor = 0;
};

struct Options
{
    QString world;              // devsim world file; empty: no login
    QList<WorldDevice> devices; // added into the group "Site" and awaited online
    QByteArray adminPassword = "page-test-7";
    int deadlineMs = 15000; // for the login and the devices
};

// Sets up the run (application directory, skin, toast), logs in and adds the devices in the child
// that runs a class, then runs the registered classes; the process's exit code.
int run(int argc, char** argv, const Options& options);

// The id of a device the options named, 0 when it is not there.
long device(const QString& name);

// Waits until done() holds, running the event loop; false on the deadline (stretched under a
// sanitizer).
bool waitUntil(const std::function<bool()>& done, int deadlineMs = 10000);

// Every text the toast showed since the last clear, in order.
class ToastLog
{
public:
    QStringList all() const { return m_texts; }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }
    bool contains(const QString& text) const { return m_texts.contains(text); }
    void clear() { m_texts.clear(); }
    void add(const QString& text) { m_texts << text; }

private:
    QStringList m_texts;
};
ToastLog& toasts();

// Answers the next message box with the button of that text (none: Escape) and keeps its text.
void answerNextBox(const QString& button, QString* seen = nullptr);
// Hands the next message box to the hook instead.
void onNextBox(std::function<void(CMessageBox*)> hook);

// Hands the next dialog of the class (not a message box) to the hook once it runs, inside its own
// event loop when it is modal: the hook answers it as a user would, or closes it.
void onNextDialog(const char* className, std::function<void(QDialog*)> hook);
template <typename Dialog> void answerNextDialog(std::function<void(Dialog*)> hook)
{
    onNextDialog(Dialog::staticMetaObject.className(),
                 [hook](QDialog* dialog) { hook(static_cast<Dialog*>(dialog)); });
}
// The hooks not yet used; none after a test that answered everything it asked.
int pendingDialogHooks();

// A click (press, then release) at the widget's point, delivered through its top-level window as
// the window system delivers a user's click: a popup menu open at the release takes the release.
void windowClick(QWidget* widget, Qt::MouseButton button, QPoint at);

// Runs open(), which opens a popup menu (shown with popup() or run with exec()), and answers the menu
// as a user would: the entry of that text is clicked with the mouse, or, with no such entry, Escape
// closes the menu. The texts of the menu's entries; empty when no menu opened.
QStringList pickFromMenu(const std::function<void()>& open, const QString& choose = QString());

// The file and folder choosers: each answers from a queue of paths (empty: cancel) and keeps the
// request.
class ChooserAnswers
{
public:
    void answer(const QString& path) { m_answers << path; }
    const QStringList& captions() const { return m_captions; }
    const QList<int>& kinds() const { return m_kinds; }
    const QStringList& directories() const { return m_directories; }
    int asked() const { return m_kinds.size(); }
    void clear();
    QString take(const kit::ChooserRequest& request);

private:
    QStringList m_answers;
    QList<int> m_kinds;
    QStringList m_captions;
    QStringList m_directories;
};
ChooserAnswers& chooser();

// Process starts, recorded; none runs. The hook answers each with result().
class LauncherLog
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
        QStringList environment; // "NAME=value" set for the started program
    };
    const QList<Start>& starts() const { return m_starts; }
    void clear() { m_starts.clear(); }
    void setResult(bool ok) { m_result = ok; }
    bool record(const kit::ProcessStart& start);

private:
    QList<Start> m_starts;
    bool m_result = true;
};
LauncherLog& launcher();

// Clears the logs and answers above and closes every top-level widget a test left open; test
// classes call it in init(). It also drops the offscreen platform's notes about native windows
// from the test log.
void reset();

// The logged-in administrator's config.ini, one of its keys set (an invalid value removes it) and
// read back from the file.
QString userConfigPath();
void setUserKey(const QString& key, const QVariant& value);
QVariant userKey(const QString& key);

// The arguments of a signal as the GUI thread receives them (tests/support/GuiTestTools.h).
using GuiThreadSpy = pelko::test::GuiThreadSpy;

using Factory = std::function<QObject*()>;
std::vector<Factory>& registry();
struct Registration
{
    explicit Registration(Factory f) { registry().push_back(std::move(f)); }
};

// Holds the work of every background task on its thread until let go, so that a test can look at
// the page while the work waits. Whatever the test does meanwhile (a check that fails and
// returns early included), the end lets every held work go and awaits every task, so no thread is
// left waiting on this object and no page's end waits for work held for ever.
class HeldWork
{
public:
    HeldWork();
    ~HeldWork();
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;

    // True once one more work has come to be held, within ms.
    bool reached(int ms);
    // Lets count held works go on (callable from any thread).
    void letGo(int count = 1);

private:
    QSemaphore m_reached;
    QSemaphore m_released;
};

} // namespace pagetest

#define PAGE_TEST(Class) static const pagetest::Registration pageTest_##Class([] { return new Class; })
