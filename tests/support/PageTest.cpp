// The page tests' fixture: the run, the session on the world, and the recorders of what the pages
// show and ask.
#include "tests/support/PageTest.h"

#include "gui/app/BackgroundTask.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/support/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace pagetest {

namespace {

// Filled by login() and read by device(). Keyed by name, so two devices given the same name leave
// just the later id here, and the wait for the devices to come online then covers that id alone.
QMap<QString, long>& deviceIds()
{
    static QMap<QString, long> ids;
    return ids;
}

// Opening for write truncates a file of that name; the directory must exist already. True means
// the whole array was accepted, so a short write counts as a failure.
bool writeAppFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Waits on the next dialog of a class and hands it to its hook once its own event loop runs.
class DialogWatcher : public QObject
{
public:
    struct Pending
    {
        QString className;
        std::function<void(QDialog*)> hook;
    };
    // In the order the hooks were registered: of two hooks that fit a dialog, the earlier one gets
    // it.
    QList<Pending> pending;

protected:
    // Returns false on every path: the filter only observes, and the dialog still receives its
    // show event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        // Message boxes are left out because CMessageBox has an answer hook of its own; a hook
        // waiting here for plain QDialog would otherwise take them too.
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || qobject_cast<CMessageBox*>(dialog))
            return false;
        for (int i = 0; i < pending.size(); ++i) {
            // inherits() also accepts subclasses, so a hook for a base class name takes a derived
            // dialog.
            if (!dialog->inherits(pending.at(i).className.toLatin1().constData()))
                continue;
            // Taken off the list before it runs: one hook serves one showing, and the hook may
            // itself register the next one. pendingDialogHooks() therefore drops as soon as the
            // dialog is shown, not when the hook has finished.
            std::function<void(QDialog*)> hook = pending.takeAt(i).hook;
            QPointer<QDialog> guard(dialog);
            // Queued: a modal dialog's exec() shows it before its loop runs.
            QTimer::singleShot(0, dialog, [guard, hook] {
                if (guard)
                    hook(guard.data());
            });
            break;
        }
        return false;
    }
};

// The first call must come after the QApplication exists, since it installs the filter on qApp;
// run() makes that call. The watcher is never deleted, so it is there for as long as the
// application delivers events.
DialogWatcher& dialogWatcher()
{
    static DialogWatcher* watcher = [] {
        auto* w = new DialogWatcher;
        qApp->installEventFilter(w);
        return w;
    }();
    return *watcher;
}

// The handler that was installed before dropOffscreenNotes, to which the other messages are passed
// on. Null until the first reset() stores it.
QtMessageHandler g_testLog = nullptr;

void dropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The render frames are native windows, which the offscreen platform only pretends to have.
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_testLog)
        g_testLog(type, context, text);
}

// Hooks first, then the login, then the devices: each step waits for the one before it. False on
// the first step that fails, with the session left as it is; run() releases the singletons.
bool login(const Options& options)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    // The shared models follow the facade's device signals, as in the program.
    CModelManager::instance();
    // The login ends with the event that sets the log store's purge horizon: the user's data are
    // loaded by then.
    static std::atomic<int> loginEvents{0};
    // Starts from the program's own hooks and wraps one of them. The capture copies the old
    // function before the assignment replaces it, so the program's handling still runs before the
    // event is counted. The counter is static because the hook stays installed after login()
    // returns.
    CGlobalLogic::Hooks hooks = CGlobalLogic::programHooks();
    hooks.setLogSavingDays = [inner = hooks.setLogSavingDays](int days) {
        if (inner)
            inner(days);
        ++loginEvents;
    };
    hooks.postMessage = [](const QString& text) { postMessage(text); };
    logic->setHooks(hooks);
    if (logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(options.adminPassword), 0, nullptr) !=
        1)
        return false;
    if (!waitUntil([] { return loginEvents.load() > 0; }, options.deadlineMs))
        return false;
    if (options.devices.isEmpty())
        return true;
    const int group = logic->addGroup(QStringLiteral("Site"));
    if (group <= 0)
        return false;
    // Made before the first addDevice(), so a device that connects while later ones are still
    // being added is not missed.
    GuiThreadSpy connected(logic, &CGlobalLogic::deviceConnected);
    for (const WorldDevice& d : options.devices) {
        const long id = logic->addDevice(group, 0, d.address, d.port, QString(), QStringLiteral("admin"),
                                         QString(), d.name, d.vendor);
        if (id <= 0) {
            std::fprintf(stderr, "adding %s gave %ld\n", qPrintable(d.address), id);
            return false;
        }
        deviceIds().insert(d.name, id);
    }
    const bool online = waitUntil(
        [&] {
            // Signals may come in any order and repeat. With ids 5 and 9, the signals 9, 9 leave 5
            // unseen and the wait goes on; a later 5 ends it.
            for (long id : deviceIds()) {
                bool seen = false;
                for (const auto& args : connected)
                    seen = seen || args.at(0).toLongLong() == id;
                if (!seen)
                    return false;
            }
            return true;
        },
        options.deadlineMs);
    if (!online)
        std::fprintf(stderr, "not every device of the world came online\n");
    return online;
}

} // namespace

// A static inside the function, not a global: PAGE_TEST objects register during static
// initialization, in an order across source files that is not fixed, and the first of them builds
// the vector.
std::vector<Factory>& registry()
{
    static std::vector<Factory> factories;
    return factories;
}

long device(const QString& name)
{
    return deviceIds().value(name, 0);
}

bool waitUntil(const std::function<bool()>& done, int deadlineMs)
{
    return pelko::test::waitRunningEvents(done, deadlineMs);
}

ToastLog& toasts()
{
    static ToastLog log;
    return log;
}

// Serves one box: the hook is cleared before the caller's runs, so the caller's hook can register
// another for the box after this one.
void onNextBox(std::function<void(CMessageBox*)> hook)
{
    CMessageBox::setAnswerHook([hook](CMessageBox* box) {
        CMessageBox::setAnswerHook(nullptr);
        hook(box);
    });
}

// The text must match exactly, and the first such button is clicked. The box's text is stored
// before the answer. The string behind seen must live until the box appears, which is after this
// call returns.
void answerNextBox(const QString& button, QString* seen)
{
    onNextBox([button, seen](CMessageBox* box) {
        if (seen)
            *seen = box->textLabel()->text();
        for (QAbstractButton* b : box->textButtons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        box->reject();
    });
}

void onNextDialog(const char* className, std::function<void(QDialog*)> hook)
{
    dialogWatcher().pending.append({QString::fromLatin1(className), std::move(hook)});
}

int pendingDialogHooks()
{
    return int(dialogWatcher().pending.size());
}

// Does nothing when the top-level widget has no native window yet, as before its first show. The
// point is translated from the widget's coordinates to the window's, because the events go to the
// window.
void windowClick(QWidget* widget, Qt::MouseButton button, QPoint at)
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (!window)
        return;
    const QPoint inWindow = widget->mapTo(top, at);
    QTest::mousePress(window, button, {}, inWindow);
    QTest::mouseRelease(window, button, {}, inWindow);
}

QStringList pickFromMenu(const std::function<void()>& open, const QString& choose)
{
    QStringList texts;
    bool answered = false;
    const auto answer = [&texts, &answered, &choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Returns the answered flag, not false: once the menu has been answered and is gone, later
        // calls must still report success, or the final wait would run to its deadline.
        if (answered || !menu || !menu->isVisible())
            return answered;
        // Set before the click, so a call arriving while the click is still being handled does not
        // read the entries a second time.
        answered = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            // Separators usually have an empty text and are listed too; without the isEmpty()
            // test, an empty choice would pick one instead of sending Escape.
            if (!chosen && !choose.isEmpty() && action->text() == choose)
                chosen = action;
        }
        if (chosen)
            windowClick(menu, Qt::LeftButton, menu->actionGeometry(chosen).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
        return true;
    };
    // A menu run by exec() is answered from inside its own loop; one shown by popup() afterwards.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, &answer] {
        if (answer())
            poll.stop();
    });
    poll.start(10);
    open();
    poll.stop();
    // Returns at once when the timer has already answered inside open(). When no menu opens at
    // all, this costs the full wait and the list stays empty.
    waitUntil(answer, 5000);
    return texts;
}

void ChooserAnswers::clear()
{
    m_answers.clear();
    m_kinds.clear();
    m_captions.clear();
    m_directories.clear();
}

// The three lists grow together, so one index describes one request. With "/a" queued, two
// requests get "/a" and then an empty string, and asked() is 2.
QString ChooserAnswers::take(const kit::ChooserRequest& request)
{
    m_kinds << int(request.kind);
    m_captions << request.caption;
    m_directories << request.directory;
    return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}

ChooserAnswers& chooser()
{
    static ChooserAnswers answers;
    return answers;
}

bool LauncherLog::record(const kit::ProcessStart& start)
{
    m_starts.append({start.program, start.arguments, start.workingDirectory, start.environment});
    return m_result;
}

LauncherLog& launcher()
{
    static LauncherLog log;
    return log;
}

void reset()
{
    // Qt Test installs its log handler when a class starts; the offscreen notes are dropped after it.
    QtMessageHandler current = qInstallMessageHandler(dropOffscreenNotes);
    // Without this test a second reset() in the same class would store dropOffscreenNotes as its
    // own target, and the next message would recurse without end.
    if (current != dropOffscreenNotes)
        g_testLog = current;
    // A toast shown in full would hold back the next test's toasts.
    if (FancyMessageBox* toast = FancyMessageBox::instanceIfCreated())
        toast->dismiss();
    toasts().clear();
    chooser().clear();
    launcher().clear();
    // A test that made starts fail must not pass that on to the next one.
    launcher().setResult(true);
    dialogWatcher().pending.clear();
    CMessageBox::setAnswerHook(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w != FancyMessageBox::instanceIfCreated())
            w->close();
    }
}

// Exit codes: 0 all passed, 1 a class failed, 2 the application directory could not be set up, 5
// the login or a device failed. The directory object is declared before the QApplication and so is
// removed after it is gone.
int run(int argc, char** argv, const Options& options)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-page-test-XXXXXX");
    if (!appDir.isValid())
        return 2;
    // The variable's presence is what counts: even set to an empty value it keeps the directory
    // for inspection.
    appDir.setAutoRemove(std::getenv("PELKO_KEEP_APP_DIR") == nullptr);
    qputenv("PELKO_APP_DIR", appDir.path().toLocal8Bit());
    if (!pelko::test::copyTree(QStringLiteral(PELKO_SKIN_DIR) + "/default",
                               appDir.path() + "/skin/default") ||
        !writeAppFile(appDir.path(), QStringLiteral("config.ini"),
                      "[Secrets]\ndefaultAdminPassword=" + options.adminPassword + "\n"))
        return 2;
    if (!options.world.isEmpty())
        qputenv("PELKO_WORLD", QFile::encodeName(options.world));

    QApplication app(argc, argv);
    loadSkin();
    FancyMessageBox* toast = FancyMessageBox::instance();
    QObject::connect(toast, &FancyMessageBox::messageShown, toast,
                     [](const QString& text) { toasts().add(text); });
    kit::setChooserHook([](const kit::ChooserRequest& request) { return chooser().take(request); });
    kit::setLauncherHook([](const kit::ProcessStart& start) { return launcher().record(start); });
    dialogWatcher();

    const QString only = QString::fromLocal8Bit(qgetenv("PELKO_TEST_CLASS"));
    // Run whole with a world, the children log in; this process only starts them.
    const bool parent = !options.world.isEmpty() && only.isEmpty() && !(argc > 1 && argv[1][0] != '-');
    if (!options.world.isEmpty() && !parent && !login(options)) {
        std::fprintf(stderr, "the session on the world did not start\n");
        CModelManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        return 5;
    }
    const int failures = pelko::test::runQtTestClasses(argc, argv, registry(), only,
                                                       options.world.isEmpty()
                                                           ? pelko::test::WholeRun::InThisProcess
                                                           : pelko::test::WholeRun::EachClassInItsOwnProcess);
    kit::setChooserHook(nullptr);
    kit::setLauncherHook(nullptr);
    CMessageBox::setAnswerHook(nullptr);
    // The models follow the facade's signals, so they are released before it.
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
    FancyMessageBox::releaseInstance();
    return failures == 0 ? 0 : 1;
}

QString userConfigPath()
{
    return userSettingsPath(QStringLiteral("admin"));
}

void setUserKey(const QString& key, const QVariant& value)
{
    QSettings settings(userConfigPath(), QSettings::IniFormat);
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
    settings.sync();
}

QVariant userKey(const QString& key)
{
    return QSettings(userConfigPath(), QSettings::IniFormat).value(key);
}

// Each work first signals its arrival, then blocks until a release is available. Both counts are
// kept: letGo(2) called early lets the next two works through without stopping.
HeldWork::HeldWork()
{
    BackgroundTask::setWorkHook([this] {
        m_reached.release();
        m_released.acquire();
    });
}

HeldWork::~HeldWork()
{
    // The order matters: no new work may be caught, then the held ones are released, then all are
    // awaited. Awaiting before the release would block for ever, and leaving without awaiting
    // could let a task touch destroyed semaphores.
    BackgroundTask::setWorkHook({});
    m_released.release(1 << 16);
    BackgroundTask::finishAll();
}

bool HeldWork::reached(int ms)
{
    // Each success uses up one arrival: after two works have come, two calls return true and a
    // third waits for another.
    return m_reached.tryAcquire(1, ms);
}

void HeldWork::letGo(int count)
{
    m_released.release(count);
}

} // namespace pagetest
