#pragma once
// What the desktop tests share: the running program's main window and its device, real presses
// and keys through the X server at a widget, what the server shows in front and who has the keys,
// and a way to act on a window from inside the modal loop that shows it.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/shell/CHomeWidget.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/widgets/CButtonPanel.h"
#include "tests/support/GuiTestTools.h"
#include "tests/support/OwnDesktop.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace desktoptest {

std::vector<std::function<QObject*()>>& registry();

struct Registration
{
    explicit Registration(std::function<QObject*()> f) { registry().push_back(std::move(f)); }
};

constexpr int kWaitMs = 15000;
// How soon a playing cell shows a picture of its channel.
constexpr int kPictureWaitMs = 20000;

// The live page's cell at position i of its grid.
inline CVideoWidget* cellOf(CRealPlayWidget* page, int i)
{
    CVideoWnd* grid = page->display()->grid();
    return grid->widgetByWnd(grid->wndAt(i));
}

inline CTarvoMainWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<CTarvoMainWidget*>(w);
        if (window && window->isVisible() && !window->detached())
            return window;
    }
    return nullptr;
}

inline quint32 xid(const QWidget* w)
{
    return quint32(w->window()->winId());
}

// Where a widget is on the screen.
inline QRect onScreen(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Where the server has the window once it has stopped moving: the same place read twice a
// double-click time apart (so the next press is no double click either).
inline QRect settledPlace(const QWidget* window)
{
    QRect last = pelko::test::screenGeometry(xid(window));
    pelko::test::waitRunningEvents(
        [&] {
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            const QRect now = pelko::test::screenGeometry(xid(window));
            const bool same = now == last;
            last = now;
            return same;
        },
        kWaitMs);
    return last;
}

// A real press and release of the left button at a point of the widget (its centre by default),
// through the server: it reaches whatever window the server shows there.
// A widget in a scrolling area is scrolled into sight first, as a user does with the wheel.
inline void click(const QWidget* w, QPoint at = QPoint(-1, -1))
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p);
            area && area->widget() && area->widget()->isAncestorOf(w))
            area->ensureWidgetVisible(const_cast<QWidget*>(w), 0, 0);
    }
    QCoreApplication::processEvents();
    if (at.x() < 0)
        at = w->rect().center();
    pelko::test::pressAndRelease(w->mapToGlobal(at));
}

inline QString windowText(quint32 window)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() && quint32(w->winId()) == window)
            return QStringLiteral("%1 \"%2\" (%3)")
                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                .arg(window, 0, 16);
    }
    return window ? QStringLiteral("window %1 of no widget of the program").arg(window, 0, 16)
                  : QStringLiteral("the desktop");
}

// The window is what the server shows at its centre, and Qt holds it where the server has it (the
// program places its menus and lists from that); otherwise says what the screen shows there and
// where each of them has the window.
inline bool seenInFront(const QWidget* w, QString* why)
{
    // Where the window is may be known only once the server has placed it.
    QPoint centre;
    if (pelko::test::waitRunningEvents(
            [&] {
                centre = onScreen(w).center();
                return w->isVisible() && pelko::test::windowSeenAt(centre) == xid(w) &&
                       onScreen(w->window()).topLeft() == pelko::test::screenGeometry(xid(w)).topLeft();
            },
            kWaitMs))
        return true;
    if (why) {
        const QRect qt = onScreen(w->window());
        *why += QStringLiteral("%1 is not in front at %2,%3: the screen shows %4 there; the server has %5, "
                               "Qt has it at %6,%7 %8x%9. ")
                    .arg(windowText(xid(w)))
                    .arg(centre.x())
                    .arg(centre.y())
                    .arg(windowText(pelko::test::windowSeenAt(centre)), pelko::test::describeWindow(xid(w)))
                    .arg(qt.x())
                    .arg(qt.y())
                    .arg(qt.width())
                    .arg(qt.height());
    }
    return false;
}

// The window is the active one and has the keyboard; otherwise says which one has.
inline bool takesTheKeys(const QWidget* w, QString* why)
{
    if (pelko::test::waitRunningEvents(
            [&] {
                return pelko::test::activeWindow() == xid(w) && pelko::test::inputFocusWindow() == xid(w) &&
                       QApplication::activeWindow() == w->window();
            },
            kWaitMs))
        return true;
    if (why)
        *why += QStringLiteral("%1 does not have the keys: the active window is %2 (%3), the keyboard's %4; "
                               "Qt's active window is %5. ")
                    .arg(windowText(xid(w)), windowText(pelko::test::activeWindow()),
                         pelko::test::describeWindow(pelko::test::activeWindow()),
                         windowText(pelko::test::inputFocusWindow()),
                         QApplication::activeWindow()
                             ? QString::fromLatin1(QApplication::activeWindow()->metaObject()->className())
                             : QStringLiteral("none"));
    return false;
}

// Runs act once find() gives a shown window, from whatever event loop runs then: a modal
// dialog's exec() runs its own, under the press that opened it. done tells it has run.
class WhenShown
{
public:
    WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
        : m_find(std::move(find)), m_act(std::move(act))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = m_find();
            if (!w || !w->isVisible() || m_running)
                return;
            m_timer.stop();
            m_running = true;
            m_act(w);
            m_done = true;
        });
        m_timer.start();
    }
    bool done() const { return m_done; }

private:
    std::function<QWidget*()> m_find;
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
    bool m_running = false;
    bool m_done = false;
};

// The shown top-level window of a class, or null.
template <typename T> T* shown()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

// The home page's button of a function page.
inline QAbstractButton* homeButton(CTarvoMainWidget* window, int id)
{
    for (int group = 0; group < 3; ++group) {
        if (CButtonPanel* panel = window->homeWidget()->panel(group); panel && panel->button(id))
            return panel->button(id);
    }
    return nullptr;
}

// Back to the home page through its tab, really pressed.
inline bool goHome(CTarvoMainWidget* window)
{
    if (window->currentPage() == window->homeWidget())
        return true;
    CMainTab* home = window->tabBar()->tab(FuncWidget_Home);
    if (!home)
        return false;
    click(home->tabButton());
    return pelko::test::waitRunningEvents([&] { return window->currentPage() == window->homeWidget(); },
                                          kWaitMs);
}

// Opens a function page as a user does: its tab when it has one in sight, else its button on the
// home page (a live page from the home page's "Monitor").
inline QWidget* openPage(CTarvoMainWidget* window, int id)
{
    CMainTabBar* strip = window->tabBar();
    CMainTab* tab = strip->tab(id);
    QAbstractButton* button = tab && tab->isVisible() ? tab->tabButton() : nullptr;
    if (tab && !button && strip->overflowIds().contains(id)) {
        // A tab that did not fit: chosen from the overflow button's menu.
        click(strip->overflowButton());
        QMenu* menu = nullptr;
        pelko::test::waitRunningEvents(
            [&] {
                menu = strip->overflowMenu();
                return menu && menu->isVisible();
            },
            kWaitMs);
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->text() == tab->tabInfo().name) {
                pelko::test::waitRunningEvents([&] { return !menu->actionGeometry(action).isEmpty(); },
                                               kWaitMs);
                click(menu, menu->actionGeometry(action).center());
            }
        }
    } else if (!button) {
        if (!goHome(window))
            return nullptr;
        button = homeButton(window, id >= FuncWidget_Monitor1 && id <= FuncWidget_Monitor4 ? 1 : id);
    }
    if (button)
        click(button);
    QWidget* page = nullptr;
    pelko::test::waitRunningEvents(
        [&] {
            page = CFuncWidgetManager::instance()->existingWidget(id);
            return page && window->currentPage() == page && page->isVisible();
        },
        kWaitMs);
    return page && window->currentPage() == page ? page : nullptr;
}

// The device of the client's list at an address, added (in the group "Site") when it is not
// there yet; waits until it is online. Its id, or 0.
inline long onlineDevice(const char* address, const QString& name)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    auto find = [&] {
        Pelko_DeviceInfo d;
        std::memset(&d, 0, sizeof d);
        for (int r = logic->getFirstDevice(&d); r == 1; r = logic->getNextDevice(&d)) {
            if (std::strcmp(d.Address, address) == 0)
                return long(d.ID);
        }
        return 0L;
    };
    long id = find();
    if (id <= 0)
        id = logic->addDevice(0, 0, QString::fromLatin1(address), 34567, QString(), QStringLiteral("admin"),
                              QString(), name, 0);
    if (id <= 0)
        return 0;
    const bool online = pelko::test::waitRunningEvents(
        [&] {
            Pelko_DeviceInfo d;
            std::memset(&d, 0, sizeof d);
            return logic->getDeviceInfo(id, &d) == 1 && d.LoginHandle > 0;
        },
        20000);
    return online ? id : 0;
}

// The row of a device (kind 1) in one of the program's device trees, or of its channel (kind 2,
// a child of the device's row) when a channel is given; invalid when the model has none.
inline QModelIndex deviceTreeRow(const QAbstractItemModel* model, long device, int channel = -1)
{
    QList<QModelIndex> pending;
    for (int r = 0; r < model->rowCount(); ++r)
        pending << model->index(r, 0);
    while (!pending.isEmpty()) {
        const QModelIndex index = pending.takeFirst();
        const int kind = index.data(ModelRole::NodeKind).toInt();
        if (channel < 0 && kind == 1 && index.data(ModelRole::Id).toLongLong() == device)
            return index;
        if (channel >= 0 && kind == 2 && index.parent().data(ModelRole::Id).toLongLong() == device &&
            index.data(ModelRole::Id).toInt() == channel)
            return index;
        for (int r = 0; r < model->rowCount(index); ++r)
            pending << model->index(r, 0, index);
    }
    return {};
}

// The device configuration page at one of a device's pages, as a user gets there: the page opened,
// the device's row of its tree clicked, then the button of a group of the panel. The page, or
// null when a step did not come about.
inline CDeviceConfigWidget* openDeviceConfigPage(CTarvoMainWidget* window, long device, int group, int button)
{
    auto* config = qobject_cast<CDeviceConfigWidget*>(openPage(window, FuncWidget_DeviceConfig));
    if (!config)
        return nullptr;
    QTreeView* tree = config->tree()->tree()->view();
    const QModelIndex row = deviceTreeRow(tree->model(), device);
    if (!row.isValid())
        return nullptr;
    tree->scrollTo(row);
    click(tree->viewport(), tree->visualRect(row).center());
    QAbstractButton* pageButton = nullptr;
    if (!pelko::test::waitRunningEvents(
            [&] {
                pageButton = config->panel()->group(group)->button(button);
                return config->boundDevice() == device && pageButton && pageButton->isVisible() &&
                       pageButton->isEnabled();
            },
            kWaitMs))
        return nullptr;
    click(pageButton);
    return config;
}

// A playing video window's colour button, once its tool strip shows it; null when it never does.
inline QToolButton* shownColourButton(CMonitorWidget* cell)
{
    QToolButton* colour = nullptr;
    const bool shown = pelko::test::waitRunningEvents(
        [&] {
            colour = cell->hasStripWidgets() ? cell->colorButton() : nullptr;
            return colour && colour->isVisible();
        },
        kWaitMs);
    return shown ? colour : nullptr;
}

} // namespace desktoptest

#define DESKTOP_TEST(Class)                                                                                  \
    static const desktoptest::Registration registration_##Class([] { return new Class; })
