/*
 * Shows a grid of video windows on a page, and routes calls and signals between the rest of the
 * client and single windows. Callers name a window by its render handle or by its index in the
 * pool; both lead to the same widget. Windows are made on demand, wait in a free list, then join
 * the pool and the first page together, which keeps index and page position in step. The page
 * turns its shown count into a layout, while the grid tracks the one active window and announces
 * changes of it. init() must come first, because without a page the window count cannot be set.
 */
#include "gui/liveview/CVideoWnd.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/SettingsFile.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CPtzCtrlPanel.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/VideoWindowKinds.h"
#include "gui/widgets/PanelStacking.h"

#include <QGridLayout>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Hard ceiling for one request, whatever limit init() was given.
constexpr int kMaxWindows = 64;
}

// ---- one page --------------------------------------------------------------------------------

CVideoWindow::CVideoWindow(QWidget* parent) : QFrame(parent) {}

CVideoWindow::~CVideoWindow() = default;

// Rebuilds the page's layout from m_shown, so the count has to be set before this runs. Window 0
// gets the large cell in the layouts for 5, 6, 8 and 13, and shares that role with window 1 in the
// one for 20.
void CVideoWindow::updateLayout(bool install)
{
    // The page is hidden while its cells move, so half-built arrangements are not painted. It is
    // shown again only if it was visible before; a hidden page stays hidden.
    const bool wasVisible = isVisible();
    if (wasVisible)
        hide();
    // QWidget::setLayout() refuses a second layout, so the old one has to go before the new one
    // can be installed. Deleting a layout leaves the widgets in it alive.
    delete m_grid;
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);

    const int n = m_shown;
    auto w = [this](int i) { return m_windows.at(i); };
    switch (n) {
    case 0:
        break;
    // Four small windows across the top, with window 0 below them spanning all four columns.
    case 5:
        for (int i = 1; i <= 4; ++i)
            m_grid->addWidget(w(i), 0, i - 1);
        m_grid->addWidget(w(0), 1, 0, 1, 4);
        break;
    case 6:
        m_grid->addWidget(w(0), 0, 0, 2, 2);
        m_grid->addWidget(w(1), 0, 2);
        m_grid->addWidget(w(2), 1, 2);
        m_grid->addWidget(w(3), 2, 0);
        m_grid->addWidget(w(4), 2, 1);
        m_grid->addWidget(w(5), 2, 2);
        break;
    // Window 0 covers 3 by 3 cells, windows 1 to 3 run down the right edge and windows 4 to 7 fill
    // the bottom row.
    case 8:
        m_grid->addWidget(w(0), 0, 0, 3, 3);
        for (int i = 1; i <= 3; ++i)
            m_grid->addWidget(w(i), i - 1, 3);
        for (int i = 4; i <= 7; ++i)
            m_grid->addWidget(w(i), 3, i - 4);
        break;
    // Window 0 takes the middle 2 by 2 cells of a 4 by 4 grid and the other twelve form a ring
    // around it.
    case 13:
        m_grid->addWidget(w(0), 1, 1, 2, 2);
        for (int i = 1; i <= 4; ++i)
            m_grid->addWidget(w(i), 0, i - 1);
        m_grid->addWidget(w(5), 1, 0);
        m_grid->addWidget(w(6), 1, 3);
        m_grid->addWidget(w(7), 2, 0);
        m_grid->addWidget(w(8), 2, 3);
        for (int i = 9; i <= 12; ++i)
            m_grid->addWidget(w(i), 3, i - 9);
        break;
    // Two 3 by 3 windows side by side, then three rows of six. Window 19, for instance, lands in
    // row 3 + 17 / 6 = 5, column 17 % 6 = 5.
    case 20:
        m_grid->addWidget(w(0), 0, 0, 3, 3);
        m_grid->addWidget(w(1), 0, 3, 3, 3);
        for (int i = 2; i < 20; ++i)
            m_grid->addWidget(w(i), 3 + (i - 2) / 6, (i - 2) % 6);
        break;
    default: {
        // The root is rounded down, so counts that are not squares grow in rows: 9 gives 3 by 3,
        // 12 gives 3 columns and 4 rows, and 2 gives one column with the windows stacked.
        const int columns = int(std::sqrt(double(n)));
        for (int i = 0; i < n; ++i)
            m_grid->addWidget(w(i), i / columns, i % columns);
        break;
    }
    }
    // Runs over the windows held beyond the shown count too. Those are in no cell and would
    // otherwise float over the grid.
    for (int i = 0; i < m_windows.size(); ++i)
        m_windows.at(i)->setVisible(i < n);
    // Installing the layout also makes the page the parent of the widgets placed in it.
    if (install)
        setLayout(m_grid);
    if (wasVisible)
        show();
}

void CVideoWindow::appendWnd(CVideoWidget* window)
{
    if (!m_windows.contains(window))
        m_windows.append(window);
}

// Takes up to count windows off the front but hands back only the first of them, or null if the
// page was empty. The widgets are neither hidden nor deleted, and the layout is not redone here.
CVideoWidget* CVideoWindow::takeFirstWnds(int count, CVideoWidget** first)
{
    CVideoWidget* head = nullptr;
    for (int i = 0; i < count && !m_windows.isEmpty(); ++i) {
        CVideoWidget* taken = m_windows.takeFirst();
        if (!head)
            head = taken;
    }
    if (first)
        *first = head;
    // Keeps m_shown within the list size, which updateLayout() and wndAt() rely on when they index
    // m_windows.
    m_shown = std::min(m_shown, int(m_windows.size()));
    return head;
}

// A position outside the list is moved to the nearest end, and a window already on the page is
// left where it is. m_shown does not grow, so an insert among the shown windows pushes the last
// one out at the next updateLayout().
void CVideoWindow::insertWnd(int position, CVideoWidget* window)
{
    if (!m_windows.contains(window))
        m_windows.insert(std::clamp(position, 0, int(m_windows.size())), window);
}

// Only forgets the window: it stays visible and alive, and the caller must run updateLayout() to
// close the gap.
void CVideoWindow::removeWnd(CVideoWidget* window)
{
    m_windows.removeAll(window);
    m_shown = std::min(m_shown, int(m_windows.size()));
}

void CVideoWindow::removeAndHideLast(int count)
{
    for (int i = 0; i < count && !m_windows.isEmpty(); ++i)
        m_windows.takeLast()->hide();
    m_shown = std::min(m_shown, int(m_windows.size()));
}

void* CVideoWindow::handleAt(int shownPosition) const
{
    CVideoWidget* window = wndAt(shownPosition);
    return window ? window->renderHandle() : nullptr;
}

// Positions beyond the shown count give null even when the page holds a window there.
CVideoWidget* CVideoWindow::wndAt(int shownPosition) const
{
    return shownPosition >= 0 && shownPosition < m_shown ? m_windows.at(shownPosition) : nullptr;
}

// Asking for more windows than the page holds shows all it has, so windows must be appended first.
// View mode 1 means a single shown window, 0 the normal grid; mode 2 is set by changeShowMode().
void CVideoWindow::SetShowWndNum(int count)
{
    const int shown = std::min(count, int(m_windows.size()));
    if (shown != m_shown) {
        m_shown = shown;
        m_viewMode = shown == 1 ? 1 : 0;
    }
}

// Toggles between the grid (0) and one enlarged window (2) purely by visibility: with the other
// cells hidden, the layout gives the remaining window their room. In mode 1 there is nothing to
// toggle and the page is just shown again.
void CVideoWindow::changeShowMode(void* handle)
{
    hide();
    if (m_viewMode == 0) {
        for (CVideoWidget* window : m_windows)
            window->setVisible(window->renderHandle() == handle);
        m_viewMode = 2;
    } else if (m_viewMode == 2) {
        // At least the first window comes back, even if the shown count is 0.
        const int shown = std::max(1, m_shown);
        for (int i = 0; i < m_windows.size(); ++i)
            m_windows.at(i)->setVisible(i < shown);
        m_viewMode = 0;
    }
    show();
}

// ---- the grid --------------------------------------------------------------------------------

struct CVideoWnd::Private
{
    // Equals inUseCount plus the length of freeList; the arithmetic in SetShowWndNum() depends on
    // this.
    int createdCount = 0;
    void* activeHandle = nullptr;
    // Last accepted count, which may be lower than inUseCount once the grid has shrunk.
    int requestedCount = 0;
    int gridMode = 0;
    int pagesCreated = 0;
    int pagesInStack = 0;
    int currentPage = 0;
    // Length of pool. It only grows: a smaller grid hides windows but keeps them in use.
    int inUseCount = 0;
    int maximum = 0;
    int barStyle = 0;
    bool keepProportion = false;
    CMonitorToolBar* toolBar = nullptr;
    QList<CVideoWindow*> pages;
    // Holds each created window, whether in use or still free, sorted by handle value and not by
    // age.
    QMap<void*, CVideoWidget*> handles;
    // Windows in use, in the order they joined the first page; public indexes refer to this list.
    QList<CVideoWidget*> pool;
    // Created but not yet on a page, and handed out oldest first.
    QList<CVideoWidget*> freeList;
    QWidget* dropOwner = nullptr;
    QVBoxLayout* outer = nullptr;
    QStackedWidget* stack = nullptr;
};

CVideoWnd::CVideoWnd(QWidget* parent) : QFrame(parent), d(std::make_unique<Private>())
{
    d->outer = new QVBoxLayout(this);
    d->outer->setContentsMargins(0, 0, 0, 0);
    d->outer->setSpacing(0);
    d->outer->setAlignment(Qt::AlignTop);
    d->stack = new QStackedWidget(this);
    d->outer->addWidget(d->stack);
    setObjectName(QStringLiteral("CVideoWnd"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    loadSkin();
}

// Defaulted here and not in the class, because the unique_ptr needs the complete Private type to
// delete it. The widgets belong to their Qt parents, so the lists free nothing.
CVideoWnd::~CVideoWnd() = default;

CVideoWindow* CVideoWnd::createPage()
{
    auto* page = new CVideoWindow(this);
    d->pages.append(page);
    page->hide();
    ++d->pagesCreated;
    return page;
}

CVideoWindow* CVideoWnd::currentPage() const
{
    return d->currentPage >= 0 && d->currentPage < d->pages.size() ? d->pages.at(d->currentPage) : nullptr;
}

CVideoWindow* CVideoWnd::page(int index) const
{
    return index >= 0 && index < d->pages.size() ? d->pages.at(index) : nullptr;
}

// The mode, limit and bar style are stored first because SetShowWndNum(1) below already creates a
// window from them.
void CVideoWnd::init(int gridMode, int maxWindows, int barStyle)
{
    d->gridMode = gridMode;
    d->maximum = maxWindows;
    d->barStyle = barStyle;
    if (d->stack->count() == 0) {
        CVideoWindow* first = d->pages.isEmpty() ? createPage() : d->pages.first();
        d->stack->addWidget(first);
        d->pagesInStack = d->stack->count();
    }
    // Picks the window with the lowest handle, not the first one made. When no window exists yet,
    // none becomes active here.
    if (!d->handles.isEmpty())
        SetActiveWnd(d->handles.firstKey(), true);
    SetShowWndNum(1);

    m_colorPanel = new CColorControlWidget(this);
    connect(m_colorPanel, &CColorControlWidget::colorChanged, this, &CVideoWnd::colorChanged);
    connect(m_colorPanel, &CColorControlWidget::colorDefault, this, &CVideoWnd::colorDefault);
    connect(m_colorPanel, &CColorControlWidget::defaultColor, this, &CVideoWnd::defaultColor);
}

// Built and connected on first use, so a grid whose PTZ panel is not asked for does not pay for
// one.
CPtzCtrlPanel* CVideoWnd::ptzPanel()
{
    if (!m_ptzPanel) {
        m_ptzPanel = new CPtzCtrlPanel(this);
        connect(m_ptzPanel, &CPtzCtrlPanel::ptzContral, this, &CVideoWnd::ptzContral);
        connect(m_ptzPanel, &CPtzCtrlPanel::cruiseControl, this, &CVideoWnd::cruiseControl);
    }
    return m_ptzPanel;
}

// Chooses the widget class by grid mode and puts the new window in the free list, not on a page.
// Returns null for a mode without a window class, and callers stop creating then.
CVideoWidget* CVideoWnd::createVideoWidget()
{
    const int index = d->createdCount;
    CVideoWidget* window = nullptr;
    if (d->gridMode == 0 || d->gridMode == 4) {
        auto* live = new CMonitorWidget(this, index, d->barStyle);
        connect(live, &CMonitorWidget::sig_onPtzClicked, this, &CVideoWnd::sig_onPtzClicked);
        connect(this, &CVideoWnd::showPtzWidget, live, &CMonitorWidget::onShowPtzWidget);
        connect(live, &CMonitorWidget::sig_onSetRender, this, &CVideoWnd::sig_onSetRender);
        window = live;
    } else if (d->gridMode == 2) {
        window = new CPlayViewWidget(this, index);
    } else if (d->gridMode == 5) {
        window = new CTourViewWidget(this, index, 5, 5);
    } else {
        return nullptr;
    }
    connect(window, &CVideoWidget::sig_ChangeProtortion, this, &CVideoWnd::slot_OnChangeProtortion);
    connect(window, &CVideoWidget::sig_ChangeFishMode, this, &CVideoWnd::slot_OnChangeFishMode);
    // Gives a late window the setting that setKeepProportion() has already applied to the earlier
    // ones.
    window->setKeepProportion(d->keepProportion);
    if (d->dropOwner) {
        window->setSurfaceAcceptDrops(true);
        window->setSurfaceEventFilter(d->dropOwner);
    }
    // The key is taken once, so lookups rely on renderHandle() staying the same for the window's
    // life.
    d->handles.insert(window->renderHandle(), window);
    d->freeList.append(window);
    ++d->createdCount;
    return window;
}

// Grows the first page if needed, then shows the first count windows. Shrinking only lowers the
// shown count, so going back up reuses the hidden windows.
void CVideoWnd::SetShowWndNum(int count)
{
    // The unsigned cast rejects negative counts along with those above the ceiling, as -1 becomes
    // a huge number.
    if (unsigned(count) > unsigned(kMaxWindows) || d->pages.isEmpty())
        return;
    CVideoWindow* first = d->pages.first();
    const int need = count - first->wndCount();
    if (need > 0) {
        // A request over the limit is refused whole, leaving the current grid and requestedCount
        // as they were.
        if (d->inUseCount + need > d->maximum)
            return;
        // Amounts to need minus the spare windows. With 4 in use, 5 created and 5 more needed, it
        // is 4 - 5 + 5 = 4 new ones, and the spare one covers the fifth.
        const int toCreate = d->inUseCount - d->createdCount + need;
        for (int i = 0; i < toCreate; ++i) {
            if (!createVideoWidget())
                break;
        }
        for (int i = 0; i < need && !d->freeList.isEmpty(); ++i) {
            CVideoWidget* window = d->freeList.takeFirst();
            d->pool.insert(d->inUseCount, window);
            first->appendWnd(window);
            ++d->inUseCount;
        }
    }
    d->requestedCount = count;
    first->SetShowWndNum(count);
    first->updateLayout();
}

// Creates windows ahead of time and puts them on the page without changing the shown count or the
// layout, so a later SetShowWndNum() finds them ready. The count is cut to the limits, not
// refused.
void CVideoWnd::reserveWnds(int count)
{
    if (d->pages.isEmpty())
        return;
    CVideoWindow* first = d->pages.first();
    const int target = std::min({count, kMaxWindows, d->maximum});
    while (d->inUseCount < target) {
        if (d->freeList.isEmpty() && !createVideoWidget())
            return;
        CVideoWidget* window = d->freeList.takeFirst();
        // Made while the grid is hidden, it would show with the grid outside the layout.
        window->hide();
        d->pool.insert(d->inUseCount, window);
        first->appendWnd(window);
        ++d->inUseCount;
    }
}

// Gives null for an unknown handle and adds no entry to the map. The per-window calls below depend
// on that to ignore handles they do not know.
CVideoWidget* CVideoWnd::widgetByWnd(void* handle) const
{
    return d->handles.value(handle, nullptr);
}

int CVideoWnd::indexOfWnd(void* handle) const
{
    CVideoWidget* window = widgetByWnd(handle);
    return window ? int(d->pool.indexOf(window)) : -1;
}

void CVideoWnd::setWndPlaying(void* handle, int status)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->setSurfaceStatus(status);
}

void CVideoWnd::setWndChannel(void* handle, int tag)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->setChannelTag(tag);
}

int CVideoWnd::wndChannel(void* handle) const
{
    CVideoWidget* window = widgetByWnd(handle);
    return window ? window->channelTag() : 0;
}

void CVideoWnd::setWndTitle(void* handle, const QString& title)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->setWndTitle(title);
}

void CVideoWnd::setWndText(void* handle, const QString& text)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->sendWndMessage(Msg_Text, 0, text);
}

void CVideoWnd::updateWnd(void* handle)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->updateSurface();
}

void CVideoWnd::setWndSound(void* handle, bool on)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->setSoundOn(on);
}

bool CVideoWnd::wndSound(void* handle) const
{
    CVideoWidget* window = widgetByWnd(handle);
    return window && window->isSoundOn();
}

void CVideoWnd::setWndFishEye(void* handle, bool enable, int lensType)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->setFishEyeEnable(enable, lensType);
}

void CVideoWnd::setWndMode(void* handle, int mode)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->setMouseMode(mode);
}

// The linked tool bar mirrors the active window only, so other windows must not touch it. The
// window itself is told through its own signal, and just for the record and audio buttons.
void CVideoWnd::setBtnCheck(void* handle, Btn_Type_EX type, int state)
{
    CVideoWidget* window = widgetByWnd(handle);
    if (!window)
        return;
    if (handle == d->activeHandle && d->toolBar)
        d->toolBar->setWndBtnState(type, state);
    if (type == Btn_Record || type == Btn_Audio)
        emit window->sig_setBtnCheck(type, state != 0);
}

void CVideoWnd::onWndVideoClosed(void* handle)
{
    CVideoWidget* window = widgetByWnd(handle);
    if (!window)
        return;
    if (handle == d->activeHandle && d->toolBar)
        d->toolBar->setWndButtonsEnabled(false);
    emit window->sig_resetWnd();
}

void CVideoWnd::showWndPicture(void* handle, const QString& text)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->showPicture(text);
}

void CVideoWnd::hideWndPicture(void* handle)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->hidePicture();
}

bool CVideoWnd::isWndFloating(void* handle) const
{
    CVideoWidget* window = widgetByWnd(handle);
    return window && window->isSurfaceFloating();
}

// An unknown handle yields an invalid rectangle and leaves globalPos untouched.
QRect CVideoWnd::wndGeometry(void* handle, QPoint* globalPos) const
{
    CVideoWidget* window = widgetByWnd(handle);
    return window ? window->surfaceGeometry(globalPos) : QRect(0, 0, -1, -1);
}

void CVideoWnd::setWndSpeed(void* handle, int value)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->sendWndMessage(Msg_PlaySpeed, value, QString());
}

// The play position goes to the window only while no tool bar is linked.
void CVideoWnd::setWndPos(void* handle, int value)
{
    CVideoWidget* window = widgetByWnd(handle);
    if (window && !d->toolBar)
        window->sendWndMessage(Msg_PlayPos, value, QString());
}

void* CVideoWnd::wndAt(int index) const
{
    return index >= 0 && index < d->inUseCount ? d->pool.at(index)->renderHandle() : nullptr;
}

void* CVideoWnd::wndHandleAt(int index) const
{
    return wndAt(index);
}

void CVideoWnd::setWndAspect(int index, double aspect)
{
    if (index >= 0 && index < d->inUseCount) {
        d->pool.at(index)->setAspect(aspect);
        d->pool.at(index)->updateSurface();
    }
}

void CVideoWnd::setWndVideoAspect(int index, double aspect)
{
    if (index >= 0 && index < d->inUseCount) {
        d->pool.at(index)->setVideoAspect(aspect);
        d->pool.at(index)->updateSurface();
    }
}

void* CVideoWnd::activeHandle() const
{
    return d->activeHandle;
}

int CVideoWnd::activeIndex() const
{
    return d->activeHandle ? indexOfWnd(d->activeHandle) : -1;
}

bool CVideoWnd::isActivePlaying() const
{
    CVideoWidget* window = widgetByWnd(d->activeHandle);
    return window && window->isPlaying();
}

// Counts windows in use, including reserved and hidden ones; pageWndCount() gives the number shown
// on a page.
int CVideoWnd::showWndNum() const
{
    return d->inUseCount;
}

int CVideoWnd::requestedWndNum() const
{
    return d->requestedCount;
}

int CVideoWnd::pageWndCount(int page) const
{
    return page >= 0 && page < d->pagesInStack ? d->pages.at(page)->shownCount() : 0;
}

int CVideoWnd::pageCount() const
{
    return d->pagesInStack;
}

int CVideoWnd::createdCount() const
{
    return d->createdCount;
}

int CVideoWnd::gridMode() const
{
    return d->gridMode;
}

bool CVideoWnd::isChannelShown(long deviceID, int channel) const
{
    return shownChannelIndex(deviceID, channel) >= 0;
}

// Searches only the shown part of the pool, which matches the page's order, and returns the first
// playing match or -1.
int CVideoWnd::shownChannelIndex(long deviceID, int channel) const
{
    CVideoWindow* current = currentPage();
    const int n = current ? std::min(current->shownCount(), d->inUseCount) : 0;
    for (int i = 0; i < n; ++i) {
        CVideoWidget* window = d->pool.at(i);
        const int tag = window->channelTag();
        // The tag holds the device in its low 24 bits and the channel above them: device 258 on
        // channel 3 is 3 * 16777216 + 258 = 50331906.
        if (window->isPlaying() && (tag & 0xFFFFFF) == deviceID && (tag >> 24) == channel)
            return i;
    }
    return -1;
}

QMap<void*, CVideoWidget*> CVideoWnd::wndMap() const
{
    return d->handles;
}

// Windows pick the owner up when they are created, so set it before the windows that should accept
// drops are made.
void CVideoWnd::setOwner(QWidget* owner)
{
    d->dropOwner = owner;
}

void CVideoWnd::setKeepProportion(bool keep)
{
    if (keep == d->keepProportion)
        return;
    d->keepProportion = keep;
    for (CVideoWidget* window : std::as_const(d->handles))
        window->setKeepProportion(keep);
}

void CVideoWnd::setColorValues(int brightness, int contrast, int saturation, int hue)
{
    if (m_colorPanel)
        m_colorPanel->setColorValues(brightness, contrast, saturation, hue);
}

// Kept as a plain pointer without ownership: the tool bar must outlive its use here or be unlinked
// with null.
void CVideoWnd::linkToolBar(CMonitorToolBar* toolBar)
{
    d->toolBar = toolBar;
}

void CVideoWnd::setToolBarButtonsEnabled(bool enabled)
{
    if (d->toolBar)
        d->toolBar->setWndButtonsEnabled(enabled);
}

// Makes sure the page is in the stack and refreshes the stack count; currentPage stays as it is.
void CVideoWnd::showPage(int page)
{
    if (CVideoWindow* p = this->page(page)) {
        if (d->stack->indexOf(p) < 0)
            d->stack->addWidget(p);
        d->pagesInStack = d->stack->count();
    }
}

void CVideoWnd::moveAnyBar()
{
    if (CVideoWidget* window = widgetByWnd(d->activeHandle))
        window->moveBar();
}

void CVideoWnd::setWndFloating(void* handle, bool floating)
{
    if (CVideoWidget* window = widgetByWnd(handle))
        window->setSubFloating(floating);
}

// Activation from code: the window gets show = false, and send decides whether the two activation
// signals go out. soundWndChanged is emitted either way. An unknown or null handle changes
// nothing, so this cannot clear the active window.
void CVideoWnd::SetActiveWnd(void* handle, bool send)
{
    if (handle == d->activeHandle)
        return;
    CVideoWidget* window = widgetByWnd(handle);
    if (!window)
        return;
    void* oldHandle = d->activeHandle;
    CVideoWidget* old = widgetByWnd(oldHandle);
    window->OnActive(true, false);
    d->activeHandle = handle;
    if (send) {
        emit sig_activeWnd(handle);
        emit activeWnd(window->windowIndex());
    }
    if (old)
        old->OnActive(false, false);
    emit soundWndChanged(oldHandle, handle);
}

void CVideoWnd::SetActiveWnd(int index)
{
    if (index < 0 || index >= d->inUseCount)
        return;
    SetActiveWnd(d->pool.at(index)->renderHandle(), false);
}

// Steps through the pool and wraps at the requested count: with 4 requested, index 3 is followed
// by 0. An enlarged window blocks the step, since the next one is hidden.
void CVideoWnd::ActiveNext()
{
    CVideoWindow* current = currentPage();
    if (current && current->viewMode() == 2)
        return;
    CVideoWidget* window = widgetByWnd(d->activeHandle);
    if (!window && !d->handles.isEmpty())
        window = d->handles.first();
    if (!window)
        return;
    const int i = int(d->pool.indexOf(window));
    int next = i + 1;
    if (next >= d->requestedCount)
        next = 0;
    if (next < 0 || next >= d->pool.size())
        return;
    SetActiveWnd(d->pool.at(next)->renderHandle(), true);
}

// The cast to double keeps the fraction: 1920 by 1080 gives about 1.78, where integer division
// would give 1. A height of 0 is ignored to avoid dividing by it.
void CVideoWnd::onRealResolutionChanged(int index, int width, int height)
{
    if (height != 0 && index >= 0 && index < d->inUseCount)
        d->pool.at(index)->setVideoAspect(double(width) / double(height));
}

// Activation by the user: the window gets show = true and the signals are always sent. Pressing
// the window that is already active reports only that.
void CVideoWnd::slot_setActiveWnd(void* handle)
{
    if (handle == d->activeHandle) {
        if (CVideoWidget* window = widgetByWnd(handle))
            emit activeWndPressedAgain(window->windowIndex());
        return;
    }
    CVideoWidget* window = widgetByWnd(handle);
    if (!window)
        return;
    void* oldHandle = d->activeHandle;
    CVideoWidget* old = widgetByWnd(oldHandle);
    // Set before OnActive() and the signals, so a receiver that asks for activeHandle() gets the
    // new window.
    d->activeHandle = handle;
    window->OnActive(true, true);
    if (old)
        old->OnActive(false, false);
    emit sig_activeWnd(handle);
    emit activeWnd(window->windowIndex());
    emit soundWndChanged(oldHandle, handle);
}

void CVideoWnd::slot_OnRightMouseClick(void* handle)
{
    emit sig_OnRightMouseClick(handle);
}

// The sound flag flips before the signal goes out, so a receiver calling wndSound() reads the new
// state.
void CVideoWnd::slot_OnWndBtnClicked(void* handle, Btn_Type_EX type)
{
    if (type == Btn_Audio) {
        if (CVideoWidget* window = widgetByWnd(handle))
            window->setSoundOn(!window->isSoundOn());
    }
    emit wndBtnClicked(handle, type);
}

// Variant without a handle: it reports the button for the active window, with a null handle if
// there is none, and leaves the sound flag alone.
void CVideoWnd::slot_OnWndBtnClicked(Btn_Type_EX type)
{
    emit wndBtnClicked(d->activeHandle, type);
}

void CVideoWnd::slot_dbWndClick(void* handle)
{
    CVideoWindow* current = currentPage();
    if (!current)
        return;
    // "Monitor/AutoStream" of the logged-in user's own settings file.
    bool autoStream = false;
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    if (CGlobalLogic::instance()->getLoginedUser(&user) == 1 && user.Name[0] != '\0') {
        // The length is bounded by the array size, so a name that fills the array without a
        // terminating zero is not read past its end.
        const QString name = QString::fromLocal8Bit(user.Name, int(qstrnlen(user.Name, sizeof user.Name)));
        QSettings settings(settingsFile(userSettingsPath(name)), QSettings::IniFormat);
        autoStream = settings.value(QStringLiteral("Monitor/AutoStream"), false).toBool();
    }
    // Toggled before the signal, which therefore carries the new view mode: 2 after enlarging, 0
    // after returning to the grid.
    current->changeShowMode(handle);
    if (autoStream)
        emit sig_DoubleClickChangedStreamType(handle, current->viewMode());
}

void CVideoWnd::slot_SliderMoved(int value)
{
    emit sig_SliderMoved(d->activeHandle, value);
}

// Items 2 and 3 are the fixed ratios 4:3 and 16:9. Automatic proportion is switched off before an
// aspect is set, and unknown items change nothing.
void CVideoWnd::slot_OnChangeProtortion(void* handle, int item)
{
    CVideoWidget* window = widgetByWnd(handle);
    if (!window)
        return;
    switch (item) {
    case 0:
        window->setAutoProportion(false);
        window->setAspect(0);
        break;
    case 1:
        window->setAutoProportion(true);
        break;
    case 2:
        window->setAutoProportion(false);
        window->setAspect(1.3333333333333333);
        break;
    case 3:
        window->setAutoProportion(false);
        window->setAspect(1.7777777777777777);
        break;
    default:
        break;
    }
}

void CVideoWnd::onCloseTab()
{
    // Page 0 is never closed and no other page is ever in use.
}

void CVideoWnd::slot_ColorBtnClicked()
{
    if (m_colorPanel) {
        // As the PTZ panel: over the window that asked, which made itself active first.
        m_colorPanel->placeOver(widgetByWnd(d->activeHandle));
        kit::showPanel(m_colorPanel);
    }
}

void CVideoWnd::slot_PtzBtnClicked()
{
    if (CPtzCtrlPanel* panel = ptzPanel()) {
        // The window whose PTZ button asked made itself active first: its camera is steered.
        panel->placeOver(widgetByWnd(d->activeHandle));
        kit::showPanel(panel);
    }
}

void CVideoWnd::slot_OnChangeFishMode(void* handle, int mode)
{
    emit sig_ChangeFishMode(handle, mode);
}

void CVideoWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}
