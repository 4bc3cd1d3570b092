/*
 * Holds the program's pages in a tab strip and a stack, tied together by function ids. The
 * registry maps an id to its title, icon and page, while m_stackIds maps a stack index back to the
 * id, so a page that leaves the stack can take its tab with it. Most pages start as registry
 * entries without a widget; onSelectedFuction checks the user's rights and fetches the widget when
 * the page is first selected. Dropping a tab outside moves its page to a second window of this
 * same class, and only the window that is not detached ends the session when it closes.
 */
#include "gui/shell/CTarvoMainWidget.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/Skin.h"
#include "gui/shell/CBottomWidget.h"
#include "gui/shell/CHomeWidget.h"
#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/ScreenPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cstring>

namespace {

// The home page's buttons: id, text, icon file, group.
struct HomeButton
{
    // Compared with the FuncWidget_ constants and passed on as the function id, so it must keep
    // their numbering. The table's order, not the id, decides the order in which the buttons reach
    // the home page.
    int id;
    const char* text;
    const char* icon;
    int group;
};
// QT_TRANSLATE_NOOP only marks the texts for the translation files; tr() in addFunctionButtons
// looks them up at run time, once the translators are installed.
const HomeButton kHomeButtons[] = {
    {1, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Monitor"), "Monitor.png", 0},
    {6, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Device Manager"), "DeviceManager.png", 0},
    {7, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Playback"), "PlayBack.png", 0},
    {8, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Record Settings"), "RecordSettings.png", 0},
    {9, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Log"), "Log.png", 0},
    {12, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Alarm Info"), "AlarmInfo.png", 0},
    {13, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Device Config"), "DeviceConfig.png", 1},
    {14, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Alarm Config"), "AlarmConfig.png", 1},
    {10, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Tour Config"), "TourConfig.png", 1},
    {15, QT_TRANSLATE_NOOP("CTarvoMainWidget", "User Manager"), "UserManager.png", 1},
    {11, QT_TRANSLATE_NOOP("CTarvoMainWidget", "System Config"), "SystemConfig.png", 1},
    {39, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Map"), "Map.png", 2},
    {36, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Decoder"), "decoder.png", 2},
    {35, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Backup"), "Backup.png", 2},
    {37, QT_TRANSLATE_NOOP("CTarvoMainWidget", "Batch Upgrade"), "BatchUpgrade.png", 2},
};

// One hook shared by all windows. As a static local it is created at the first call, so it can be
// set before a window exists.
std::function<int()>& stopAllRecordHook()
{
    static std::function<int()> hook;
    return hook;
}

QIcon buttonIcon(const char* file)
{
    return QIcon(skinPath() + QStringLiteral("/buttons/") + QLatin1String(file));
}

} // namespace

// The signals are connected after the home page and the buttons are set up, so whatever the tab
// strip or the stack emits until then reaches none of this window's slots.
CTarvoMainWidget::CTarvoMainWidget(QWidget* parent, Qt::WindowFlags flags, bool detached)
    : QWidget(parent, flags), m_detached(detached)
{
    setObjectName(QStringLiteral("MainWindow"));
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("MainTop"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    m_tabBar = new CMainTabBar(this);
    m_tabBar->setTitle(QString());
    m_tabBar->setFixedHeight(70);
    topLayout->addWidget(m_tabBar);
    layout->addWidget(top);

    // The stack joins the outer layout before it gets a page, so pages added later become children
    // of this window.
    m_stack = new QStackedLayout;
    m_stack->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_stack);

    m_bottom = new CBottomWidget(this);
    m_bottom->hide();
    layout->addWidget(m_bottom);
    auto* licence = new QLabel(getMainLicence() + QStringLiteral("   "), this);
    licence->setObjectName(QStringLiteral("Licence"));
    licence->setAlignment(Qt::AlignRight);
    layout->addWidget(licence);

    m_home = new CHomeWidget(this);
    m_home->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Home is registered first and so takes stack index 0, which the setCurrentIndex(0) below
    // relies on. Its tab is not closable.
    registerPage(m_home, tr("Home"), buttonIcon("Home.png"), true, false, FuncWidget_Home, m_home);
    m_stackIds[m_stack->indexOf(m_home)] = FuncWidget_Home;
    m_stack->setCurrentIndex(0);
    m_tabBar->setCurrentIndex(FuncWidget_Home);

    addFunctionButtons();

    connect(m_tabBar, &CMainTabBar::selectedFunction, this, &CTarvoMainWidget::onSelectedFuction);
    connect(m_home, &CHomeWidget::selectedFuction, this, &CTarvoMainWidget::onSelectedFuction);
    connect(m_tabBar, &CMainTabBar::dropWidget, this, &CTarvoMainWidget::onDropWidget);
    // Goes through closeEvent, so in the main window an empty tab strip ends the session too,
    // while a torn-off window just closes.
    connect(m_tabBar, &CMainTabBar::tabIsEmpty, this, &QWidget::close);
    connect(m_stack, &QStackedLayout::widgetRemoved, this, &CTarvoMainWidget::onWidgetRemoved);
    connect(CGlobalLogic::instance(), &CGlobalLogic::config, this, &CTarvoMainWidget::onConfig);

    // Torn-off windows run this constructor as well; without the check each of them would start
    // another device search.
    if (!m_detached)
        CFuncWidgetManager::instance()->startSearchDevice(waitMs(QStringLiteral("MainWindowSearch"), 4000),
                                                          0);
}

// Registers the functions with a null widget and no tab, so building the window creates none of
// their pages. The ids become known to onSelectedFuction, which ignores an id that is not in the
// registry.
void CTarvoMainWidget::addFunctionButtons()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    // A zeroed record has Type 0 and AccountType 0, the very values the checks below let through.
    // Without known, a failed lookup would therefore offer the user manager and the backup page.
    const bool known = CGlobalLogic::instance()->getLoginedUser(&user) == 1;
    // The live pages get registry entries but no home buttons of their own. The number shown is
    // the id less one: id 2 reads "Monitor(1)".
    for (int id = FuncWidget_Monitor1; id <= FuncWidget_Monitor4; ++id) {
        registerPage(nullptr, tr("Monitor") + QStringLiteral("(%1)").arg(id - 1), buttonIcon("Monitor.png"),
                     false, true, id, nullptr);
    }
    for (const HomeButton& button : kHomeButtons) {
        // Managing client users is the built-in administrator's; backups are local accounts'.
        if (button.id == FuncWidget_UserManage && (!known || user.Type != 0))
            continue;
        if (button.id == FuncWidget_Backup && (!known || user.AccountType != 0))
            continue;
        const QString text = tr(button.text);
        // NewMonitor has a home button but no registry entry, so onSelectedFuction would return
        // without opening anything if it received this id.
        if (button.id != FuncWidget_NewMonitor)
            registerPage(nullptr, text, buttonIcon(button.icon), false, true, button.id, nullptr);
        m_home->addFunction(button.group, text, text, buttonIcon(button.icon), button.id);
    }
}

// Returns the id under which the page was really registered. With addTab false that is the id
// passed in, and the widget is not put into the stack; an existing entry with the same id is
// replaced.
int CTarvoMainWidget::registerPage(QWidget* widget, const QString& text, const QIcon& icon, bool addTab,
                                   bool closable, int id, QWidget* grabWidget)
{
    sTabInfo tab;
    tab.id = id;
    tab.name = text;
    tab.icon = icon;
    tab.closable = closable;
    tab.widget = widget;
    if (addTab) {
        // The manager counts the live pages from 0, so FuncWidget_Monitor1 becomes 0.
        if (id >= FuncWidget_Monitor1 && id <= FuncWidget_Monitor4)
            CFuncWidgetManager::instance()->setMonitorPageOpen(id - FuncWidget_Monitor1, true);
        // The id that addTab returns replaces the requested one, so the registry, the stack map
        // and the caller all use the tab's own id.
        tab.id = m_tabBar->addTab(text, icon, closable, grabWidget, id);
        if (widget && m_stack->indexOf(widget) < 0)
            m_stackIds[m_stack->addWidget(widget)] = tab.id;
    }
    m_registry[tab.id] = tab;
    return tab.id;
}

QWidget* CTarvoMainWidget::currentPage() const
{
    return m_stack->currentWidget();
}

// Home buttons, tab clicks and requests from live pages all open pages here. A repeated selection
// is harmless: an existing tab, widget or stack entry is reused. The window is restored from its
// minimized state even if the id then proves unknown or forbidden.
void CTarvoMainWidget::onSelectedFuction(int id)
{
    if (isMinimized())
        showNormal();
    if (!m_registry.contains(id))
        return;
    CFuncWidgetManager* manager = CFuncWidgetManager::instance();
    if (!manager->hasPower(id)) {
        showMessage(tr("No Power!"));
        // The home page reserved a live-view page for this request; nothing opened it.
        if (id >= FuncWidget_Monitor1 && id <= FuncWidget_Monitor4 && !m_tabBar->hasTab(id))
            manager->releaseMonitorPage(id);
        return;
    }
    // A reference, so the widget fetched below is stored in the registry and the next selection
    // finds it there.
    sTabInfo& entry = m_registry[id];
    if (!m_tabBar->hasTab(id))
        m_tabBar->addTab(entry.name, entry.icon, true, entry.widget, id);
    m_tabBar->setCurrentIndex(id);
    if (!entry.widget)
        entry.widget = manager->getWidget(id);
    // If the manager has no widget for the id, the stack goes on showing the page it had.
    if (QWidget* page = entry.widget) {
        int index = m_stack->indexOf(page);
        if (index < 0)
            index = m_stack->addWidget(page);
        m_stack->setCurrentWidget(page);
        page->show();
        m_stackIds[index] = id;
        // The page is known only as a QWidget, so its signal is looked up by name; a page without
        // it is left unconnected.
        if (id >= FuncWidget_Monitor1 && id <= FuncWidget_Monitor4 &&
            page->metaObject()->indexOfSignal("emitGotoFunctionWidget(int)") >= 0) {
            // Disconnecting first keeps a single connection. Otherwise a page selected three times
            // would call the slot three times for one signal.
            disconnect(page, SIGNAL(emitGotoFunctionWidget(int)), this, SLOT(onSelectedFuction(int)));
            connect(page, SIGNAL(emitGotoFunctionWidget(int)), this, SLOT(onSelectedFuction(int)));
        }
    }
}

// Commands other than 0 are ignored. Closing reaches the torn-off windows as well as this one.
void CTarvoMainWidget::onCommand(int command)
{
    if (command == 0)
        QApplication::closeAllWindows();
}

void CTarvoMainWidget::onConfig(long deviceId)
{
    onSelectedFuction(FuncWidget_DeviceConfig);
    // Read after the selection, since that is what creates the page on first use.
    QWidget* page = m_registry.value(FuncWidget_DeviceConfig).widget;
    // The slot is found by its signature, so a page must declare it with exactly a long parameter
    // to be told the device.
    if (page && page->metaObject()->indexOfMethod("selectDevice(long)") >= 0)
        QMetaObject::invokeMethod(page, "selectDevice", Q_ARG(long, deviceId));
}

// The stack has already dropped the page, while m_stackIds still holds the old indexes, so the id
// can be looked up. With Home, A and B at 0, 1 and 2, removing 1 closes A's tab; B is then found
// at 1 and the map becomes 0 to Home, 1 to B.
void CTarvoMainWidget::onWidgetRemoved(int index)
{
    const int id = m_stackIds.value(index, -1);
    if (id >= 0) {
        m_tabBar->removeTab(id, false);
        m_stackIds[index] = -1;
    }
    // The stack renumbers the pages after the removed one.
    QMap<int, int> renumbered;
    for (auto it = m_stackIds.cbegin(); it != m_stackIds.cend(); ++it) {
        if (it.value() >= 0)
            renumbered[m_stack->indexOf(m_registry.value(it.value()).widget)] = it.value();
    }
    // indexOf gives -1 for a registered page that is no longer in the stack; such entries gather
    // under that key and go together.
    renumbered.remove(-1);
    m_stackIds = renumbered;
}

// Type 0 gives the page a new window, type 1 takes a page dropped on this window's tab strip.
// Other types do nothing.
void CTarvoMainWidget::onDropWidget(sTabInfo tab, int type)
{
    if (type == 0) {
        if (!m_registry.contains(tab.id))
            return;
        const sTabInfo entry = m_registry.value(tab.id);
        auto* window =
            new CTarvoMainWidget(nullptr, getHasFrame() ? Qt::WindowFlags() : Qt::FramelessWindowHint, true);
        CFuncWidgetManager::instance()->addDropWidget(window);
        window->setWindowTitle(QApplication::applicationName());
        window->setMinimumSize(getMinimizeSize());
        // At the cursor, but all of it on screen: a tab dropped near the screen's edge must not
        // leave the new window's caption and buttons out of reach.
        window->setGeometry(kit::fitOnScreen(QRect(QCursor::pos(), getWindowSize())));
        window->showNormal();
        // A widget sits in one layout at a time, so adding the page to the new window's stack
        // takes it out of this one. That fires widgetRemoved here, and onWidgetRemoved drops the
        // old tab; no explicit removal is needed.
        const int id =
            window->registerPage(entry.widget, entry.name, entry.icon, true, true, entry.id, nullptr);
        window->onSelectedFuction(id);
    } else if (type == 1) {
        if (!m_tabBar->dropAccepted())
            return;
        // The widget comes from the dropped tab, not from this window's registry, whose entry may
        // hold no page yet.
        const int id = registerPage(tab.widget, tab.name, tab.icon, true, true, tab.id, tab.widget);
        m_tabBar->selectTab(id);
    }
}

void CTarvoMainWidget::OnSystemTrayClicked(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
        activateWindow();
        showNormal();
    }
}

void CTarvoMainWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(skinColor(SkinColor_Border), 1));
    // The one-pixel pen draws on the right and bottom edges too, hence the -1: in a window 800
    // pixels wide the line ends at x 799, the last visible column.
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 5, 5);
    QWidget::paintEvent(event);
}

void CTarvoMainWidget::resizeEvent(QResizeEvent* event)
{
    // A mask is a fixed region, so it is built anew for each size; a grown window would otherwise
    // stay clipped to its old outline. Windows with a system frame get none.
    if (!getHasFrame()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    QWidget::resizeEvent(event);
}

// Replaces the hook for all windows, whenever they were made. An empty function brings back the
// facade's stopAllRecord.
void CTarvoMainWidget::setStopAllRecord(std::function<int()> stop)
{
    stopAllRecordHook() = std::move(stop);
}

void CTarvoMainWidget::closeEvent(QCloseEvent* event)
{
    // The session ends with the main window: its recordings stop and the logout is logged. A
    // torn-off window holds pages only; closing it ends nothing.
    if (!m_detached) {
        if (stopAllRecordHook())
            stopAllRecordHook()();
        else
            CGlobalLogic::instance()->stopAllRecord();
        queueProgramLog(operationLogRecord(2));
    }
    event->accept();
}
