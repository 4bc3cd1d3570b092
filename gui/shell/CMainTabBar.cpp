/*
 * Builds the caption strip of a window and keeps its function tabs in step with the width
 * available. m_tabs maps ids to tabs, while m_visible and m_overflow split those tabs into shown
 * and hidden ones; m_countedWidth budgets 100 pixels per shown tab, and adding, selecting,
 * removing and resizing move tabs between the two lists. A drag starts in CMainTab, runs until the
 * drop, and ends in one of two ways: the receiving strip announces the page through dropWidget
 * with type 1, or the source tab closes itself and announces it with type 0. The file-level
 * statics are shared by the strips of all windows, which is how a source tab learns that another
 * strip took it.
 */
#include "gui/shell/CMainTabBar.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/SettingsFile.h"
#include "gui/app/Skin.h"
#include "gui/app/UserFolder.h"
#include "gui/widgets/CMessageBox.h"

#include <QApplication>
#include <QBitmap>
#include <QButtonGroup>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <algorithm>

namespace {

// One runner serves all tabs of the process. While it is empty, dragFrom falls back to
// QDrag::exec.
CMainTab::DragRunner& dragRunner()
{
    static CMainTab::DragRunner runner;
    return runner;
}

std::function<void(QWidget*)>& aboutBox()
{
    static std::function<void(QWidget*)> open;
    return open;
}

// A QPointer, so it turns null by itself if the version object is destroyed before the strips are.
QPointer<QObject>& versionSource()
{
    static QPointer<QObject> source;
    return source;
}

// The tab that another window's strip took during the drag now running: its drag must not also
// tear the page off, whatever result the platform reports for the drop.
QPointer<CMainTab>& movedTab()
{
    static QPointer<CMainTab> tab;
    return tab;
}

const char* const kDragFormat = "Type";

// Breaks a long tab name before its first space from position 5 on.
QString brokenName(const QString& name)
{
    // Up to 15 characters a name stays on one line. The space itself is kept behind the break:
    // "Remote Playback Search" has its first space from position 5 on at 6 and becomes "Remote",
    // line break, " Playback Search". A long name without such a space comes back unchanged.
    if (name.size() <= 15)
        return name;
    QString text = name;
    const int space = text.indexOf(QLatin1Char(' '), 5);
    if (space >= 0)
        text.insert(space, QLatin1Char('\n'));
    return text;
}

} // namespace

// ---- one tab ----------------------------------------------------------------------------------

CMainTab::CMainTab(QWidget* parent) : QWidget(parent)
{
    // With drops off here, Qt hands a drag hovering over a tab to the strip beneath, which is
    // where drops are judged.
    setAcceptDrops(false);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("MainTab"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_button = new QToolButton(this);
    m_button->setCheckable(true);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_button->setObjectName(QStringLiteral("MainTapButton"));
    // The button takes the presses; the tab watches them to start a drag.
    m_button->installEventFilter(this);
    layout->addWidget(m_button);
    // The close button stays out of the layout, so showing it on hover does not shift the picture
    // button; resizeEvent keeps it in the corner.
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("TabCloseButton"));
    m_close->setFixedSize(20, 20);
    m_close->setIcon(QIcon(skinPath() + QStringLiteral("/buttons/sys_cls.png")));
    m_close->setIconSize(QSize(12, 12));
    m_close->setAutoRaise(true);
    m_close->hide();
    connect(m_close, &QToolButton::clicked, this, &CMainTab::onClosed);
    connect(m_button, &QToolButton::clicked, this, &CMainTab::clicked);
    connect(m_button, &QToolButton::toggled, this, &CMainTab::onToggled);
}

void CMainTab::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

QMimeData* CMainTab::dragData()
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDragFormat), QByteArray("123456"));
    return data;
}

void CMainTab::setTabInfo(const sTabInfo& info)
{
    m_info = info;
    m_button->setText(info.name);
    m_button->setIcon(info.icon);
    // The line break put in by brokenName is the sign of a two-line name, which gets a smaller
    // font and gives up 3 pixels of icon height to fit the same 60 pixels.
    if (info.name.contains(QLatin1Char('\n'))) {
        m_button->setStyleSheet(QStringLiteral("font-size :9px"));
        m_button->setIconSize(QSize(40, 35));
    } else {
        m_button->setIconSize(QSize(40, 38));
    }
    // The width of 100 is the amount the strip counts per tab in m_countedWidth and freeBand;
    // change them together.
    m_button->setFixedSize(100, 60);
    if (info.closable)
        setToolTip(tr("Drag Out of the window"));
}

void CMainTab::onClosed()
{
    emit closed(m_button);
}

// Remembers where the left button went down, in the tab's own coordinates, as the point from which
// dragFrom measures.
void CMainTab::pressAt(const QPoint& pos)
{
    m_pressX = pos.x();
    m_pressY = pos.y();
}

// Runs a whole drag and returns true once one has run, whatever its outcome, so that callers
// swallow the move event. False means no drag started and the move should be handled as usual.
bool CMainTab::dragFrom(const QPoint& pos, Qt::MouseButtons buttons)
{
    // Only the current tab can be dragged, so another tab needs a click first. A tab that is not
    // closable can never leave its window.
    if (!(buttons & Qt::LeftButton) || !m_info.closable || !m_button->isChecked())
        return false;
    // The distance is the sum of both axes. With a start distance of 10, a move of 5 right and 4
    // down (9) is still a click, and 6 right and 4 down (10) starts the drag.
    if ((pos - QPoint(m_pressX, m_pressY)).manhattanLength() < QApplication::startDragDistance())
        return false;

    auto* drag = new QDrag(this);
    drag->setMimeData(dragData());
    QPixmap picture;
    // The drag picture is a shot of the whole window holding the page, squeezed to 400 by 250; a
    // tab without a page shows its icon instead.
    if (m_info.widget)
        picture =
            m_info.widget->window()->grab().scaled(400, 250, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    else
        picture = m_button->icon().pixmap(50, 50);
    drag->setPixmap(picture);
    // Cleared before the drag so that a mark left by an earlier drop cannot pass for this one.
    movedTab() = nullptr;
    // Blocks until the drop is over; a receiving strip runs acceptTabDrop, and sets movedTab,
    // within this call.
    const Qt::DropAction result =
        dragRunner() ? dragRunner()(drag) : drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    drag->deleteLater();
    // The drag takes the mouse release away from the button, which would otherwise stay drawn as
    // pressed.
    m_button->setDown(false);
    const bool takenElsewhere = movedTab() == this;
    movedTab() = nullptr;
    // The other strip has already emitted dropWidget for this page, so this tab neither closes
    // itself nor announces the page again. Taking the tab off this strip is left to the receiver
    // of that signal.
    if (takenElsewhere)
        return true;
    // A drop that nobody took, or that was reported as a move, tears the page off. A drop on the
    // tab's own strip yields LinkAction and so leaves everything in place.
    if (result == Qt::IgnoreAction || result == Qt::MoveAction) {
        // Copied before closing, so that what slots do on closed cannot change the data that
        // dropWidget carries.
        const sTabInfo copy = m_info;
        emit closed(m_button);
        emit dropWidget(copy, 0);
    }
    return true;
}

// Presses pass on to the button so that clicking still works; only a move that ran a drag is
// swallowed. Positions are mapped to the tab, because mousePressEvent and mouseMoveEvent feed the
// same press point in tab coordinates.
bool CMainTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                pressAt(m_button->mapTo(this, mouse->position().toPoint()));
        } else if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (dragFrom(m_button->mapTo(this, mouse->position().toPoint()), mouse->buttons()))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CMainTab::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressAt(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void CMainTab::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragFrom(event->position().toPoint(), event->buttons()))
        QWidget::mouseMoveEvent(event);
}

void CMainTab::enterEvent(QEnterEvent* event)
{
    if (m_info.closable) {
        m_close->show();
        m_close->raise();
    }
    QWidget::enterEvent(event);
}

void CMainTab::leaveEvent(QEvent* event)
{
    m_close->hide();
    QWidget::leaveEvent(event);
}

void CMainTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_close->move(width() - 20, -1);
}

// ---- the strip --------------------------------------------------------------------------------

void CMainTabBar::setAboutBox(std::function<void(QWidget*)> open)
{
    aboutBox() = std::move(open);
}

// Must be called before a strip is built: the constructor connects the update button just once, to
// the source known then.
void CMainTabBar::setVersionSource(QObject* versionInfo)
{
    versionSource() = versionInfo;
}

CMainTabBar::CMainTabBar(QWidget* window) : CTitleBar(window)
{
    qRegisterMetaType<sTabInfo>("sTabInfo");
    setAcceptDrops(true);
    const QString skin = skinPath();

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // The filler takes the spare width and divides the layout: tabs are inserted before it, fixed
    // buttons follow it. freeBand relies on that order.
    m_filler = new QWidget(this);
    m_filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout = new QHBoxLayout(this);
    // The right margin leaves room for the window buttons.
    m_layout->setContentsMargins(0, 5, 90, 0);
    m_layout->setSpacing(0);

    const QPixmap logoPicture(skin + QStringLiteral("/logos/logo_top_main.png"));
    auto* logo = new QFrame(this);
    logo->setObjectName(QStringLiteral("MainLogo"));
    logo->setFixedSize(logoPicture.size());
    if (!logoPicture.isNull()) {
        QPalette palette = logo->palette();
        palette.setBrush(QPalette::Window, QBrush(logoPicture));
        logo->setPalette(palette);
        logo->setAutoFillBackground(true);
        // Where the picture is transparent the mask cuts the frame away, so the strip's gradient
        // shows through.
        const QBitmap mask = logoPicture.mask();
        if (!mask.isNull())
            logo->setMask(mask);
    }
    m_layout->addWidget(logo);
    m_layout->addWidget(m_filler);

    m_overflowButton = new QToolButton(this);
    m_overflowButton->setObjectName(QStringLiteral("BtnHidenTabs"));
    m_overflowButton->setFixedSize(20, 40);
    m_overflowButton->setIcon(QIcon(skin + QStringLiteral("/buttons/arrowdown.png")));
    m_overflowButton->setIconSize(QSize(20, 20));
    m_overflowButton->hide();
    m_layout->addWidget(m_overflowButton);

    m_updateButton = new QToolButton(this);
    m_updateButton->setObjectName(QStringLiteral("BtnUpdate"));
    m_updateButton->setFixedSize(22, 22);
    m_updateButton->setIcon(QIcon(skin + QStringLiteral("/buttons/update.png")));
    m_updateButton->setIconSize(QSize(20, 20));
    m_updateButton->setToolTip(tr("Application of a new version is released, click to download"));
    m_updateButton->hide();
    m_layout->addWidget(m_updateButton);

    auto* spacer = new QFrame(this);
    spacer->setFixedSize(15, 20);
    m_layout->addWidget(spacer);

    m_skinButton = new QToolButton(this);
    m_skinButton->setObjectName(QStringLiteral("BtnSkin"));
    m_skinButton->setFixedSize(20, 20);
    m_skinButton->setIcon(QIcon(skin + QStringLiteral("/buttons/skin.png")));
    m_skinButton->setIconSize(QSize(18, 18));
    m_skinButton->setToolTip(tr("Change skin"));
    m_skinButton->setVisible(getShowTheme());
    m_layout->addWidget(m_skinButton);

    // Without version.txt there is no About button at all, and aboutButton() returns null.
    if (QFileInfo::exists(appDirectory() + QStringLiteral("/version.txt"))) {
        m_aboutButton = new QToolButton(this);
        m_aboutButton->setObjectName(QStringLiteral("BtnAbout"));
        m_aboutButton->setText(tr("About"));
        m_layout->addWidget(m_aboutButton);
        connect(m_aboutButton, &QToolButton::clicked, this, &CMainTabBar::onAbout);
    }

    loadButtonIcons(skin);
    for (QToolButton* button : {m_minButton, m_maxButton, m_closeButton}) {
        button->setFixedSize(18, 18);
        button->setIconSize(QSize(18, 18));
        button->setAutoRaise(true);
        button->raise();
    }
    m_countedWidth = 0;
    setObjectName(QStringLiteral("MainTabBar"));

    // idClicked comes from user clicks only. A tab checked by code changes no page until someone
    // emits selectedFunction.
    connect(m_group, &QButtonGroup::idClicked, this, &CMainTabBar::selectedFunction);
    connect(m_overflowButton, &QToolButton::clicked, this, &CMainTabBar::onShowHidenTab);
    connect(m_updateButton, &QToolButton::clicked, this, &CMainTabBar::updateApp);
    connect(m_updateButton, &QToolButton::clicked, this, &CMainTabBar::onUpdate);
    connect(m_skinButton, &QToolButton::clicked, this, &CMainTabBar::onSkin);
    // Connected by signal name because the source is known only as a QObject; it needs a signal
    // appUpdated(bool).
    if (QObject* source = versionSource().data())
        connect(source, SIGNAL(appUpdated(bool)), m_updateButton, SLOT(setVisible(bool)));
}

QRect CMainTabBar::freeBand(int stripWidth) const
{
    // The tabs start after the logo and count 100 each until they reach the limit.
    int tabsEnd = 0;
    int right = stripWidth - m_layout->contentsMargins().right();
    bool afterFiller = false;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* widget = m_layout->itemAt(i)->widget();
        if (widget == m_filler) {
            afterFiller = true;
        } else if (widget && afterFiller) {
            // Counted even while hidden, so the band does not change when the overflow or update
            // button appears.
            right -= std::max(widget->minimumWidth(), widget->sizeHint().width());
        } else if (widget && !qobject_cast<CMainTab*>(widget)) {
            tabsEnd += widget->minimumWidth(); // the logo, of its picture's size
        }
    }
    // Rounds up to whole tabs, since a tab is still added while the count is below the limit. A
    // strip of 1300 has a limit of 680, which gives (680 + 99) / 100 * 100 = 700, or seven tabs.
    const int limit = stripWidth - 620;
    tabsEnd += limit > 0 ? (limit + 99) / 100 * 100 : 0;
    return QRect(tabsEnd, 0, std::max(0, right - tabsEnd), height());
}

QRect CMainTabBar::grabArea() const
{
    return m_window ? freeBand(width()).translated(mapTo(m_window, QPoint(0, 0))) : QRect();
}

QList<int> CMainTabBar::tabIds() const
{
    QList<int> ids;
    // The casts here and below hold because only CMainTab objects are put into m_visible and
    // m_overflow.
    for (QWidget* w : m_visible)
        ids << static_cast<CMainTab*>(w)->tabInfo().id;
    return ids;
}

QList<int> CMainTabBar::overflowIds() const
{
    QList<int> ids;
    for (QWidget* w : m_overflow)
        ids << static_cast<CMainTab*>(w)->tabInfo().id;
    return ids;
}

// Searches m_tabs rather than asking the button group, which still holds the buttons of removed
// tabs. Returns -1 when no tab is checked.
int CMainTabBar::currentId() const
{
    for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it) {
        if (it.value()->tabButton()->isChecked())
            return it.key();
    }
    return -1;
}

void CMainTabBar::placeTab(CMainTab* tab, bool closable)
{
    m_layout->removeWidget(tab);
    // Home sits right after the logo; each newer page lands right after Home.
    m_layout->insertWidget(closable ? 2 : 1, tab);
}

void CMainTabBar::showOverflowButton()
{
    m_overflowButton->setVisible(!m_overflow.isEmpty());
}

// An id of -1 draws the next number. An id that already has a tab keeps its old name, icon and
// page, and the call just makes it current. No selectedFunction is emitted; selectTab does that.
int CMainTabBar::addTab(QString tabName, QIcon icon, bool bClose, QWidget* grabWidget, int id)
{
    if (id == -1)
        id = m_nextId++;
    const QString name = brokenName(tabName);
    if (!m_tabs.contains(id)) {
        // A tab of this id removed earlier is not needed any more.
        const QList<CMainTab*> stale = findChildren<CMainTab*>(Qt::FindDirectChildrenOnly);
        // removeTab only hides a tab, so it is deleted here when its id comes back. Overflowed
        // tabs are hidden too, hence the extra check, and the button leaves the group first so
        // that the id stands for one button.
        for (CMainTab* old : stale) {
            if (old->isHidden() && old->tabInfo().id == id && !m_overflow.contains(old)) {
                m_group->removeButton(old->tabButton());
                delete old;
            }
        }
        auto* tab = new CMainTab(this);
        connect(tab, &CMainTab::dropWidget, this, &CMainTabBar::dropWidget);
        sTabInfo info;
        info.id = id;
        info.name = name;
        info.icon = icon;
        info.closable = bClose;
        info.widget = grabWidget;
        tab->setTabInfo(info);
        tab->show();
        m_group->addButton(tab->tabButton(), id);
        m_tabs.insert(id, tab);
        placeTab(tab, bClose);

        // Below the limit the new tab takes fresh width. In a full, visible strip it pushes the
        // last tab into overflow and the count stays as it is: one in, one out. A strip not yet
        // shown counts on past the limit, and resizeEvent sorts out the excess.
        if (m_countedWidth < limit()) {
            m_countedWidth += 100;
        } else if (isVisible() && !m_visible.isEmpty()) {
            QWidget* last = m_visible.takeLast();
            last->hide();
            m_overflow.append(last);
        } else if (!isVisible()) {
            m_countedWidth += 100;
        }
        m_visible.insert(bClose ? std::min<qsizetype>(1, m_visible.size()) : 0, tab);
        connect(tab, &CMainTab::closed, this, &CMainTabBar::onClosed);
    }
    setCurrentIndex(id);
    showOverflowButton();
    return id;
}

void CMainTabBar::setCurrentIndex(int id)
{
    CMainTab* tab = m_tabs.value(id);
    if (!tab)
        return;
    // An overflowed tab swaps with the last shown one, so the counted width does not change. With
    // 0, 3, 2 shown and 1 overflowed, selecting closable tab 1 gives 0, 1, 3 shown and 2
    // overflowed.
    if (m_overflow.contains(tab)) {
        const bool closable = tab->tabInfo().closable;
        placeTab(tab, closable);
        tab->show();
        m_overflow.removeAll(tab);
        m_visible.insert(closable ? std::min<qsizetype>(1, m_visible.size()) : 0, tab);
        QWidget* last = m_visible.takeLast();
        last->hide();
        m_overflow.append(last);
        showOverflowButton();
    }
    tab->tabButton()->setChecked(true);
}

// Unlike setCurrentIndex, also announces the choice, so that the page changes along with the tab.
bool CMainTabBar::selectTab(int id)
{
    setCurrentIndex(id);
    emit selectedFunction(id);
    return true;
}

// Takes the tab off the strip without deleting it, as the call may come from that tab's own closed
// signal. For an unknown id only the page release takes effect.
void CMainTabBar::removeTab(int id, bool releasePage)
{
    if (releasePage) {
        if (CFuncWidgetManager* manager = CFuncWidgetManager::existingInstance())
            manager->releaseMonitorPage(id);
    }
    CMainTab* tab = m_tabs.value(id);
    if (!tab)
        return;
    tab->hide();
    m_tabs.remove(id);
    m_visible.removeAll(tab);
    // A zero here means the tab was on show and its place is now free: the most recently
    // overflowed tab fills it, or, with none waiting, the count drops by 100. Removing an
    // overflowed tab frees no width.
    if (m_overflow.removeAll(tab) == 0) {
        if (!m_overflow.isEmpty()) {
            QWidget* back = m_overflow.takeLast();
            if (back->isHidden()) {
                back->show();
                m_visible.append(back);
            }
        } else {
            m_countedWidth -= 100;
        }
    }
    if (m_tabs.isEmpty()) {
        emit tabIsEmpty();
    } else if (!m_visible.isEmpty()) {
        // After a removal the first shown tab becomes current, even if the removed one was not the
        // current tab.
        const int first = static_cast<CMainTab*>(m_visible.first())->tabInfo().id;
        setCurrentIndex(first);
        emit selectedFunction(first);
    }
    --m_nextId;
    showOverflowButton();
}

void CMainTabBar::onClosed(QToolButton* btn)
{
    removeTab(m_group->id(btn), true);
}

void CMainTabBar::storeMonitorPages()
{
    CFuncWidgetManager::instance()->storeMonitorPages();
}

void CMainTabBar::onClose()
{
    // Stored first, before the loop below releases any page.
    storeMonitorPages();
    // Local recordings stop when the main window itself closes (its close handling), not when a
    // torn-off window does.
    if (CFuncWidgetManager* manager = CFuncWidgetManager::existingInstance()) {
        // The group also lists closed tabs whose id has not been reused, so an id released earlier
        // can be released again here.
        for (QAbstractButton* button : m_group->buttons())
            manager->releaseMonitorPage(m_group->id(button));
    }
    if (m_window)
        m_window->close();
    close();
}

void CMainTabBar::onMinimal()
{
    if (m_window)
        m_window->showMinimized();
}

// The argument is ignored; m_maximized alone decides the direction.
void CMainTabBar::onMaxNormal(bool)
{
    if (!m_window)
        return;
    const QString skin = skinPath();
    if (m_maximized) {
        m_window->setGeometry(m_normalGeometry);
        m_maxButton->setIcon(QIcon(skin + QStringLiteral("/buttons/sys_max.png")));
        m_maxButton->setToolTip(tr("Max"));
    } else {
        // The old geometry has to be saved before the window grows, as it is what the next call
        // restores. The available geometry leaves out areas such as the taskbar.
        m_normalGeometry = m_window->geometry();
        QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        if (screen)
            m_window->setGeometry(screen->availableGeometry());
        m_maxButton->setIcon(QIcon(skin + QStringLiteral("/buttons/sys_normal.png")));
        m_maxButton->setToolTip(tr("Normal"));
    }
    m_maximized = !m_maximized;
    m_maxButton->setChecked(m_maximized);
}

void CMainTabBar::onShowHidenTab()
{
    // popup() returns at once, so the menu lives on as a member until the next opening replaces it
    // with one built from the current overflow list.
    delete m_overflowMenu;
    m_overflowMenu = new QMenu(this);
    m_overflowMenu->setObjectName(QStringLiteral("HiddenTabsMenu"));
    for (QWidget* w : m_overflow) {
        const sTabInfo& info = static_cast<CMainTab*>(w)->tabInfo();
        QAction* action = m_overflowMenu->addAction(info.icon, info.name);
        // The id is captured by value, because info refers into a tab that may be gone when the
        // action fires.
        const int id = info.id;
        connect(action, &QAction::triggered, this, [this, id] {
            setCurrentIndex(id);
            emit selectedFunction(id);
        });
    }
    m_overflowMenu->popup(m_overflowButton->mapToGlobal(m_overflowButton->rect().bottomLeft()) -
                          QPoint(40, 0));
}

void CMainTabBar::onSkin()
{
    delete m_skinMenu;
    m_skinMenu = new QMenu(this);
    m_skinMenu->setObjectName(QStringLiteral("SkinMenu"));
    const QString current = getTheme();
    const QDir skins(appDirectory() + QStringLiteral("/skin/"));
    // Each subfolder of skin is offered as a skin. The menu shows the translated name, but the
    // untranslated folder name is what gets compared and passed on.
    for (const QString& folder : skins.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QAction* action = m_skinMenu->addAction(tr(folder.toUtf8().constData()));
        action->setData(folder);
        if (folder == current) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        connect(action, &QAction::triggered, this, [this, folder] { onSelectSkin(folder); });
    }
    m_skinMenu->popup(QCursor::pos());
}

void CMainTabBar::onSelectSkin(QString skin)
{
    if (skin == getTheme())
        return;
    // Set before the question, so answering No keeps the new skin chosen and merely skips the
    // restart.
    setTheme(skin);
    const int answer = CMessageBox::question(window(), tr("Prompt"),
                                             tr("Do you want to restart this application immediately?"),
                                             tr("Yes"), tr("No"));
    if (answer != 0)
        return;
    storeMonitorPages();
    const QString userDir = loggedInUserFolder();
    if (!userDir.isEmpty()) {
        QSettings settings(settingsFile(userDir + QStringLiteral("/config.ini")), QSettings::IniFormat);
        // ResumePreview counts as off when the key is absent, so the preview is saved only for a
        // logged-in user who has turned it on.
        if (settings.value(QStringLiteral("Monitor/ResumePreview"), false).toBool())
            savePreview(userDir);
    }
    // Ends the event loop with 799 instead of 0, so whoever called exec can tell this exit from an
    // ordinary one.
    QApplication::exit(799);
}

void CMainTabBar::onUpdate()
{
    // Called by name, so the version object needs a slot or invokable method runUpdater but no
    // shared base class.
    QMetaObject::invokeMethod(versionSource().data(), "runUpdater");
}

void CMainTabBar::onAbout()
{
    if (aboutBox())
        aboutBox()(window());
}

void CMainTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, skinColor(SkinColor_MainTitleBackBegin));
    gradient.setColorAt(1, skinColor(SkinColor_MainTitleBackEnd));
    painter.fillRect(rect(), gradient);
}

// Keeps the shown tabs to the smallest number whose counted width reaches the limit. With nine
// tabs (900) and a limit of 680, the first loop goes down to 600 and the second brings one back to
// 700, matching freeBand. At a strip width of 620 or less, every tab overflows.
void CMainTabBar::resizeEvent(QResizeEvent* event)
{
    while (m_countedWidth >= limit() && !m_visible.isEmpty()) {
        QWidget* last = m_visible.takeLast();
        last->hide();
        m_countedWidth -= 100;
        m_overflow.append(last);
    }
    while (m_countedWidth < limit() && !m_overflow.isEmpty()) {
        QWidget* back = m_overflow.takeLast();
        back->show();
        m_visible.append(back);
        m_countedWidth += 100;
    }
    showOverflowButton();
    CTitleBar::resizeEvent(event);
}

Qt::DropAction CMainTabBar::acceptTabDrop(QObject* source, const QMimeData* data)
{
    // Text and item-view drags are refused before the source is looked at. A null source or one
    // that is not a tab fails the cast and is refused as well.
    if (source == this || !data || !data->text().isEmpty() ||
        data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")))
        return Qt::IgnoreAction;
    auto* tab = qobject_cast<CMainTab*>(source);
    if (!tab)
        return Qt::IgnoreAction;
    // LinkAction is neither of the results on which dragFrom tears a page off, so a tab let go on
    // its own strip stays.
    if (tab->parent() == this)
        return Qt::LinkAction;
    m_dropSource = tab;
    m_dropAccepted = true;
    // Has to be set while the drop is still running, because dragFrom reads it as soon as its drag
    // returns.
    movedTab() = tab;
    emit dropWidget(tab->tabInfo(), 1);
    return Qt::TargetMoveAction;
}

void CMainTabBar::dragEnterEvent(QDragEnterEvent* event)
{
    // For a tab drag the source is the CMainTab, not the strip, so tabs of this strip are let in
    // too. Which drops count is decided in acceptTabDrop.
    if (event->source() == this)
        event->ignore();
    else
        event->acceptProposedAction();
}

void CMainTabBar::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this)
        event->ignore();
    else
        event->acceptProposedAction();
}

void CMainTabBar::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (event->source() == this || !data || !data->text().isEmpty() ||
        data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")))
        return;
    const Qt::DropAction action = acceptTabDrop(event->source(), data);
    if (action != Qt::IgnoreAction)
        event->setDropAction(action);
    event->accept();
}
