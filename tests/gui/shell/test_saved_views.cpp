// A view saved on the live page outlives the program: saved with real presses and keys, the
// program closed with its close button and started again (the library too), the view is in the
// live page's view list and a double click on it plays its channels in their windows again. On the
// bare server and under the window manager.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/liveview/CAddViewProjectDlg.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "gui/widgets/CMyListView.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/shell/ShellTest.h"
#include "tests/support/DesktopInput.h"
#include "tests/support/GuiTestTools.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <functional>

namespace {

using pelko::test::waitRunningEvents;

// Upper limit in milliseconds for the long waits; the shorter waits below give their own limit.
constexpr int kWaitMs = 20000;

// The view's channels: window 0 shows channel 1, window 3 channel 0; the others nothing.
struct Cell
{
    // Window numbers count from 0 and stay below 4, the range showsTheView() checks.
    int window;
    int channel;
};
const Cell kView[] = {{0, 1}, {3, 0}};

// Returns the first visible top-level widget of type T, or null. Qt promises no order for
// topLevelWidgets(), so with two of a kind shown either may come back.
template <typename T> T* shownTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

// Runs then() from start-up's event loop once the main window shows.
void whenMainWindowShown(QObject* scope, std::function<void(CTarvoMainWidget*)> then)
{
    // The timer is a child of scope, so a script whose window never shows is dropped together with
    // scope.
    auto* timer = new QTimer(scope);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, then] {
        if (CTarvoMainWidget* window = shownTopLevel<CTarvoMainWidget>()) {
            // Stopped before then() runs: the scripts wait while events go on, and a timer still
            // ticking would start the same script again inside itself.
            timer->stop();
            then(window);
        }
    });
    timer->start();
}

// Null while there is no manager, or when its monitor widget is absent or of another type. Callers
// must check, since the page belongs to one run of the program.
CRealPlayWidget* firstLivePage()
{
    CFuncWidgetManager* manager = CFuncWidgetManager::existingInstance();
    return manager ? qobject_cast<CRealPlayWidget*>(manager->existingWidget(FuncWidget_Monitor1)) : nullptr;
}

// Walks the device list for the simulated camera's address and returns its ID, or 0 when it is not
// there. online() turns 0 down, so the result can be passed on unchecked.
long doorId()
{
    Pelko_DeviceInfo d;
    std::memset(&d, 0, sizeof d);
    CGlobalLogic* logic = CGlobalLogic::instance();
    for (int r = logic->getFirstDevice(&d); r == 1; r = logic->getNextDevice(&d)) {
        if (std::strcmp(d.Address, "127.0.0.41") == 0)
            return d.ID;
    }
    return 0;
}

// A device counts as online once its stored info carries a login handle above 0. An ID of 0 or
// less is refused before the lookup.
bool online(long device)
{
    Pelko_DeviceInfo d;
    std::memset(&d, 0, sizeof d);
    return device > 0 && CGlobalLogic::instance()->getDeviceInfo(device, &d) == 1 && d.LoginHandle > 0;
}

// The live page's first windows show the view's channels of the device, and nothing else.
bool showsTheView(long device)
{
    CRealPlayWidget* page = firstLivePage();
    // Windows 0 to 3 are compared, so any other window mode fails at once.
    if (!page || page->getWindowMode() != 4)
        return false;
    for (int w = 0; w < 4; ++w) {
        // -1 means the window must not play this device; a match in kView replaces it, giving 1,
        // -1, -1, 0 for windows 0 to 3.
        int expected = -1;
        for (const Cell& cell : kView)
            expected = cell.window == w ? cell.channel : expected;
        long shown = 0;
        int channel = -1;
        const bool plays = Pelko_Client_GetWndChannelInfo(w, &shown, &channel) == 1 && shown == device;
        // A window with an expected channel must play it and carry the matching tag: the device ID
        // with the channel from bit 24 up. For device 5, window 0 needs 5 | 1 << 24 = 16777221 and
        // window 3 needs plain 5. The shift is reached only with a channel of 0 or more.
        if (expected < 0 ? plays
                         : !plays || channel != expected ||
                               page->display()->getWindowTag(w) != int(device | expected << 24))
            return false;
    }
    return true;
}

// The row of the view list that names the view; invalid when there is none.
QModelIndex viewRow(const QString& name)
{
    QStandardItemModel* model = CModelManager::instance()->getModel(MODEL_VIEW_LIST);
    const QModelIndexList found =
        model->match(model->index(0, 0), Qt::DisplayRole, name, -1, Qt::MatchExactly);
    // A name listed twice also gives an invalid index, so waiting for a valid row means waiting
    // for exactly one.
    return found.size() == 1 ? found.first() : QModelIndex();
}

} // namespace

// Each run of the program blocks in runTarvo() while a timer callback plays the user. The
// callbacks only record results in locals; the checks come after the run, because a failed QVERIFY
// inside a callback would leave just the callback.
class TestSavedViewsAfterRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The simulated camera has to exist before the first run tries to log in to it.
        std::string error;
        QVERIFY2(devsim::World::instance().loadJson(shelltest::doorWorld(false), {}, &error), error.c_str());
        shelltest::loginAdminAutomatically();
    }

    void aSavedViewIsListedAndPlaysAfterARestart()
    {
        const QString name = QStringLiteral("Front door");
        QString problems;
        bool played = false;
        bool saved = false;
        // Declared after the locals the callback captures by reference, so it is destroyed first
        // and its timer cannot outlive them.
        QObject firstRun;
        whenMainWindowShown(&firstRun, [&](CTarvoMainWidget* window) {
            CGlobalLogic* logic = CGlobalLogic::instance();
            long door = doorId();
            // Adds the camera only when the device list does not hold it already.
            if (door <= 0)
                door = logic->addDevice(0, 0, QStringLiteral("127.0.0.41"), 34567, QString(),
                                        QStringLiteral("admin"), QString(), QStringLiteral("Door"), 0);
            window->onSelectedFuction(FuncWidget_Monitor1);
            CRealPlayWidget* page = firstLivePage();
            // If the page or the camera fails to come, played stays false and the script falls
            // through to closing the window, so the run still ends.
            if (page && waitRunningEvents([&] { return online(door); }, kWaitMs)) {
                // Four windows must be laid out before previews start, as the view uses window 3.
                page->setWindowMode(4);
                for (const Cell& cell : kView)
                    logic->startPreview(door, cell.channel, cell.window, 1);
                played = waitRunningEvents([&] { return showsTheView(door); }, kWaitMs);
            }
            if (played) {
                // Save View, the name typed, Save pressed: all in the dialog's own loop.
                QTimer answer;
                // Polls for the dialog and is started before Save View is pressed, because the
                // dialog's loop keeps control until it closes.
                answer.setInterval(20);
                bool answered = false;
                QObject::connect(&answer, &QTimer::timeout, [&] {
                    auto* dialog = shownTopLevel<CAddViewProjectDlg>();
                    if (!dialog || answered)
                        return;
                    // Set before the waits below, which run events themselves, so the answer is
                    // given once.
                    answered = true;
                    answer.stop();
                    if (!waitRunningEvents(
                            [&] {
                                // Qt and the window system must both name the dialog as active;
                                // otherwise the typed keys could land in another window.
                                return QApplication::activeWindow() == dialog &&
                                       pelko::test::activeWindow() == quint32(dialog->winId());
                            },
                            kWaitMs))
                        problems += QStringLiteral("The save-view dialog never had the keyboard. ");
                    dialog->nameEdit()->setFocus(Qt::MouseFocusReason);
                    pelko::test::typeText(name);
                    // Save waits for the whole name, since keys arrive through the event loop and
                    // an early press could store part of it.
                    waitRunningEvents([&] { return dialog->nameEdit()->text() == name; }, kWaitMs);
                    if (!pelko::test::clickOnScreen(dialog->saveButton()))
                        problems += QStringLiteral("Save was not on the screen. ");
                    if (!waitRunningEvents([&] { return !dialog->isVisible(); }, kWaitMs)) {
                        problems += QStringLiteral("The dialog stayed open with \"%1\". ")
                                        .arg(dialog->nameEdit()->text());
                        // Ends the dialog's loop, so that a refused save is reported instead of
                        // hanging the run.
                        dialog->reject();
                    }
                });
                answer.start();
                if (!pelko::test::clickOnScreen(page->toolBar()->functionButton(1)))
                    problems += QStringLiteral("Save View was not on the screen. ");
                waitRunningEvents([&] { return answered; }, kWaitMs);
                saved = waitRunningEvents([&] { return viewRow(name).isValid(); }, kWaitMs);
            }
            // The run returns only once the window closes, so a press that cannot be made falls
            // back to close().
            if (!pelko::test::clickOnScreen(window->tabBar()->closeButton()))
                window->close();
        });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"),
                          defaultTarvoServices()),
                 0);
        // Checked in the order things happen, so the message names the first step that failed.
        QVERIFY2(played, "the channels never played");
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY2(saved, "the saved view was never listed");

        // The second start: the view is listed on the live page and plays when double-clicked.
        QStringList listed;
        bool listedOnce = false;
        bool playsAgain = false;
        QObject secondRun;
        whenMainWindowShown(&secondRun, [&](CTarvoMainWidget* window) {
            // Page, tree and models are fetched afresh; nothing is kept from the first run but the
            // name.
            window->onSelectedFuction(FuncWidget_Monitor1);
            CRealPlayWidget* page = firstLivePage();
            CDeviceTreeWidget* tree = page ? page->tree() : nullptr;
            if (tree && pelko::test::clickOnScreen(tree->viewButton()) &&
                waitRunningEvents([&] { return tree->viewList()->isVisible(); }, kWaitMs)) {
                // The list is the library's once the user's data is loaded; it is given that time.
                listedOnce = waitRunningEvents([&] { return viewRow(name).isValid(); }, kWaitMs);
                // Whatever was listed at first stays listed once: no row twice.
                waitRunningEvents([] { return false; }, 500);
                QStandardItemModel* model = CModelManager::instance()->getModel(MODEL_VIEW_LIST);
                for (int r = 0; r < model->rowCount(); ++r)
                    listed << model->item(r)->text();
                // The camera is not added again: it has to come back from what the first run
                // stored, and a result of 0 makes the wait for online() fail.
                const long door = doorId();
                if (listedOnce && waitRunningEvents([&] { return online(door); }, kWaitMs)) {
                    // A double click through the server is now and then taken as two clicks: the
                    // user tries again.
                    for (int attempt = 0; attempt < 3 && !playsAgain; ++attempt) {
                        // Looked up for each attempt, as a plain model index may go stale while
                        // events run.
                        const QModelIndex row = viewRow(name);
                        CMyListView* list = tree->viewList();
                        if (!row.isValid() || !pelko::test::doubleClickOnScreen(
                                                  list->viewport(), list->visualRect(row).center()))
                            break;
                        playsAgain = waitRunningEvents([&] { return showsTheView(door); }, 5000);
                        // Lets the double-click time pass, so the last click of this attempt
                        // cannot pair with the first of the next. With an interval of 400 ms the
                        // pause is 450 ms.
                        if (!playsAgain)
                            waitRunningEvents([] { return false; },
                                              QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
                    }
                    // One last, longer wait for channels that are slow to start, also reached when
                    // the loop broke off early.
                    if (!playsAgain)
                        playsAgain = waitRunningEvents([&] { return showsTheView(door); }, kWaitMs);
                }
            }
            if (!pelko::test::clickOnScreen(window->tabBar()->closeButton()))
                window->close();
        });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"),
                          defaultTarvoServices()),
                 0);
        // Switched off before the checks, because a failed one returns from the method at once.
        setAutoLogin(false);
        QVERIFY2(listedOnce, qPrintable(QStringLiteral("listed: %1").arg(listed.join(QStringLiteral(", ")))));
        // Exact comparison: a second copy of the view or any other listed name fails here.
        QCOMPARE(listed, QStringList{name});
        QVERIFY2(playsAgain, "the view listed after the restart did not play");
    }
};
SHELL_TEST(TestSavedViewsAfterRestart);

#include "test_saved_views.moc"
