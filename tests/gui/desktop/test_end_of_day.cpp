// The end of an operator's day in the real program: a group made in its dialog, the channels of its
// two devices playing in the live page beside a channel of another device, the group removed from
// the live page's tree while they play, the grid's layout changed, and the program ended with the
// x of its main window. The removed devices leave the live view: their cells close and empty, and
// nothing of them plays in the library, the player or the devices. The program then ends as its
// process does: in a sanitizer build (UBSAN_OPTIONS and ASAN_OPTIONS halt on the first report)
// whatever reads a widget half destroyed on the way ends the run with a report.
//
// It ends the program: it runs in a process of its own, or last of a whole run.
#include "gui/app/ModelManager.h"
#include "gui/devices/CAddGroupDlg.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/shell/CMainTabBar.h"
#include "platform/devsim/DevSim.h"
#include "platform/player/PelkoPlayer.h"
#include "tests/gui/desktop/DesktopTest.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <memory>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

namespace {

constexpr quint32 kReturn = 0xff0d;
constexpr int kCells = 9;
// Cells 0-3: the recorder "Yard"; 4: the camera "Gate" (both in the group removed); 5: "Lobby",
// which stays.
constexpr int kRemovedCells = 5;
constexpr int kStaying = 5;
const QString kGroup = QStringLiteral("Evening");

long groupNamed(const QString& name)
{
    std::vector<Pelko_DeviceGroupInfo> groups(128);
    int count = int(groups.size());
    if (CGlobalLogic::instance()->getGroupList(groups.data(), &count) < 0)
        return -1;
    for (int i = 0; i < count && i < int(groups.size()); ++i)
        if (QString::fromLocal8Bit(groups[i].Name) == name)
            return groups[i].ID;
    return -1;
}

// The device of the world at an address, added anew to the group (an earlier class may have
// added it elsewhere) and online. Its id, or 0.
long deviceInGroup(const char* address, const QString& name, long group)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo d;
    std::memset(&d, 0, sizeof d);
    long id = 0;
    for (int r = logic->getFirstDevice(&d); r == 1; r = logic->getNextDevice(&d)) {
        if (std::strcmp(d.Address, address) == 0) {
            id = d.ID;
            break;
        }
    }
    if (id > 0 && d.GroupID != group) {
        logic->removeDevice(id);
        id = 0;
    }
    if (id <= 0)
        id = logic->addDevice(group, 0, QString::fromLatin1(address), 34567, QString(),
                              QStringLiteral("admin"), QString(), name, 0);
    if (id <= 0)
        return 0;
    const bool online = waitRunningEvents(
        [&] {
            Pelko_DeviceInfo info;
            std::memset(&info, 0, sizeof info);
            return logic->getDeviceInfo(id, &info) == 1 && info.LoginHandle > 0;
        },
        20000);
    return online ? id : 0;
}

// The library and its player play in a cell's window.
bool playsInLibrary(CRealPlayWidget* page, int i)
{
    const int window = page->display()->firstWindow() + i;
    return CGlobalLogic::instance()->isWindowPlaying(window) == 1 ||
           PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, window) == PELKO_PLAYER_SOURCE_STREAM;
}

bool decodes(CRealPlayWidget* page, int i)
{
    PelkoPlayerDiagnostics d{};
    return PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, page->display()->firstWindow() + i, &d) ==
               1 &&
           d.framesDecoded > 5;
}

// The cell is empty as the user sees it and nothing plays in its window.
bool cellEmpty(CRealPlayWidget* page, int i)
{
    CVideoWidget* cell = cellOf(page, i);
    return !cell->isPlaying() && cell->channelTag() == 0 && !cell->toolBarStrip()->isVisible() &&
           !playsInLibrary(page, i);
}

QString describeCells(CRealPlayWidget* page, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        CVideoWidget* cell = cellOf(page, i);
        const int window = page->display()->firstWindow() + i;
        text += QStringLiteral("cell %1: %2, tag %3, tool strip %4, library %5, player source %6; ")
                    .arg(i)
                    .arg(cell->isPlaying() ? "playing" : "not playing")
                    .arg(cell->channelTag(), 0, 16)
                    .arg(cell->toolBarStrip()->isVisible() ? "shown" : "hidden")
                    .arg(CGlobalLogic::instance()->isWindowPlaying(window) == 1 ? "plays" : "idle")
                    .arg(PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, window));
    }
    return text;
}

} // namespace

class TestEndOfDay : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    CRealPlayWidget* m_page = nullptr;
    long m_group = -1;
    long m_yard = 0;
    long m_gate = 0;
    long m_lobby = 0;

    bool splitBy(int count)
    {
        click(m_page->toolBar()->splitButton(count));
        return waitRunningEvents([&] { return m_page->display()->getWindowMode() == count; }, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
    }

    // The evening's group, made in the device manager's dialog: its name typed, Enter saves it and
    // the dialog closes.
    void aGroupMadeInItsDialog()
    {
        auto* manager = qobject_cast<CDeviceManagerWidget*>(openPage(m_window, FuncWidget_DeviceManager));
        QVERIFY(manager);
        WhenShown answer([] { return static_cast<QWidget*>(shown<CAddGroupDlg>()); },
                         [](QWidget* dialog) {
                             QString why;
                             takesTheKeys(dialog, &why);
                             pelko::test::typeText(kGroup);
                             pelko::test::typeKey(kReturn);
                             waitRunningEvents([dialog] { return !dialog->isVisible(); }, kWaitMs);
                         });
        click(manager->addGroupButton());
        QVERIFY(waitRunningEvents([&] { return answer.done(); }, kWaitMs));
        QVERIFY(waitRunningEvents([&] { return groupNamed(kGroup) > 0; }, kWaitMs));
        m_group = groupNamed(kGroup);
    }

    // Its devices and another one play in the live page; the group is removed from the page's tree
    // while they play. Their cells close and empty, also after the layout changes, and nothing of
    // them plays any more; the other device's cell plays on.
    void aGroupRemovedWhileItsDevicesPlayLeavesTheLiveView()
    {
        QVERIFY(m_group > 0);
        m_yard = deviceInGroup("127.0.0.13", QStringLiteral("Yard"), m_group);
        m_gate = deviceInGroup("127.0.0.12", QStringLiteral("Gate"), m_group);
        m_lobby = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        QVERIFY(m_yard > 0 && m_gate > 0 && m_lobby > 0);

        m_page = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        QVERIFY(m_page);
        QVERIFY(splitBy(kCells));
        // What earlier classes of a whole run left open on the page closes first.
        for (int i = 0; i < kCells; ++i)
            if (cellOf(m_page, i)->isPlaying())
                m_page->onStopVideo(m_page->display()->firstWindow() + i);
        QVERIFY(waitRunningEvents(
            [&] {
                for (int i = 0; i < kCells; ++i)
                    if (cellOf(m_page, i)->isPlaying())
                        return false;
                return true;
            },
            kPictureWaitMs));
        CVideoWnd* grid = m_page->display()->grid();
        // The cell the next channel opens in, made active as a click makes it.
        auto openIn = [&](int i) {
            grid->slot_setActiveWnd(grid->wndAt(i));
            m_page->onActiveWnd(i);
        };
        openIn(0);
        m_page->onPlayDevice(m_yard, 1);
        openIn(4);
        m_page->onRealPlay(m_gate, 0, 1, 1);
        openIn(kStaying);
        m_page->onRealPlay(m_lobby, 0, 1, 1);
        QVERIFY2(waitRunningEvents(
                     [&] {
                         for (int i = 0; i <= kStaying; ++i)
                             if (!cellOf(m_page, i)->isPlaying() || !decodes(m_page, i))
                                 return false;
                         return true;
                     },
                     kPictureWaitMs),
                 qPrintable(describeCells(m_page, kStaying + 1)));

        // The group's menu in the page's tree, really pressed.
        QTreeView* view = m_page->findChild<CDeviceTreeView*>();
        QVERIFY(view);
        QModelIndex groupRow;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex row = view->model()->index(r, 0);
            if (row.data(ModelRole::NodeKind).toInt() == 0 && row.data(ModelRole::Id).toLongLong() == m_group)
                groupRow = row;
        }
        QVERIFY(groupRow.isValid());
        view->scrollTo(groupRow);
        auto pick = std::make_shared<WhenShown>(
            [] { return QApplication::activePopupWidget(); },
            [](QWidget* popup) {
                auto* menu = qobject_cast<QMenu*>(popup);
                for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
                    if (action->text() == QLatin1String("Remove"))
                        click(menu, menu->actionGeometry(action).center());
                }
                waitRunningEvents([popup] { return !popup->isVisible(); }, kWaitMs);
            });
        pelko::test::pressAndRelease(view->viewport()->mapToGlobal(view->visualRect(groupRow).center()), 3);
        QVERIFY(waitRunningEvents([pick] { return pick->done(); }, kWaitMs));

        CGlobalLogic* logic = CGlobalLogic::instance();
        QVERIFY(waitRunningEvents(
            [&] {
                Pelko_DeviceInfo d;
                std::memset(&d, 0, sizeof d);
                return groupNamed(kGroup) < 0 && logic->getDeviceInfo(m_yard, &d) <= 0 &&
                       logic->getDeviceInfo(m_gate, &d) <= 0;
            },
            kWaitMs));

        devsim::World& world = devsim::World::instance();
        const int yardInWorld = world.findDevice("127.0.0.13");
        const int gateInWorld = world.findDevice("127.0.0.12");
        auto leftTheLiveView = [&] {
            for (int i = 0; i < kRemovedCells; ++i)
                if (!cellEmpty(m_page, i))
                    return false;
            return world.stats(yardInWorld).streams == 0 && world.stats(gateInWorld).streams == 0;
        };
        QVERIFY2(waitRunningEvents(leftTheLiveView, kPictureWaitMs),
                 qPrintable(QStringLiteral("after the removal: ") + describeCells(m_page, kStaying + 1)));
        QVERIFY(cellOf(m_page, kStaying)->isPlaying() && playsInLibrary(m_page, kStaying));

        // The layout changed and back: the removed devices' cells stay empty.
        for (int count : {4, kCells}) {
            QVERIFY(splitBy(count));
            QVERIFY2(waitRunningEvents(leftTheLiveView, kWaitMs),
                     qPrintable(QStringLiteral("after the grid showed %1 cells: ").arg(count) +
                                describeCells(m_page, kStaying + 1)));
        }
        QVERIFY(waitRunningEvents(
            [&] { return cellOf(m_page, kStaying)->isPlaying() && decodes(m_page, kStaying); },
            kPictureWaitMs));
    }

    // The x of the main window ends the program, with the other device still playing.
    void theMainWindowsCloseButtonEndsTheProgram()
    {
        QVERIFY(m_window);
        auto lastClosed = std::make_shared<bool>(false);
        connect(qApp, &QGuiApplication::lastWindowClosed, this, [lastClosed] { *lastClosed = true; });
        QToolButton* close = m_window->tabBar()->closeButton();
        QVERIFY(close && close->isVisible());
        click(close);
        QVERIFY(waitRunningEvents([&] { return *lastClosed && !m_window->isVisible(); }, kWaitMs));
    }
};

DESKTOP_TEST(TestEndOfDay);
#include "test_end_of_day.moc"
