#include "gui/shell/CMainTabBar.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/app/Skin.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTabBar>
#include <QToolButton>

CMainTabBar::CMainTabBar(QWidget* window) : CTitleBar(window)
{
    qRegisterMetaType<sTabInfo>("sTabInfo");
    setObjectName(QStringLiteral("MainTabBar"));
    setTitle(QString());
    loadButtonIcons(skinPath());
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("MainTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setIconSize(QSize(24, 24));
    m_tabs->setElideMode(Qt::ElideRight);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_quiet && index >= 0)
            emit selectedFunction(m_tabs->tabData(index).toInt());
    });
    connect(m_tabs, &QTabBar::tabCloseRequested, this, &CMainTabBar::closeTabAt);
}

int CMainTabBar::indexOf(int id) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabData(i).toInt() == id)
            return i;
    }
    return -1;
}

int CMainTabBar::count() const
{
    return m_tabs->count();
}

QList<int> CMainTabBar::tabIds() const
{
    QList<int> ids;
    for (int i = 0; i < m_tabs->count(); ++i)
        ids << m_tabs->tabData(i).toInt();
    return ids;
}

int CMainTabBar::currentId() const
{
    const int index = m_tabs->currentIndex();
    return index < 0 ? -1 : m_tabs->tabData(index).toInt();
}

int CMainTabBar::addTab(const QString& text, const QIcon& icon, bool closable, QWidget*, int id)
{
    if (hasTab(id))
        return id;
    m_quiet = true;
    const int index = m_tabs->addTab(icon, text);
    m_tabs->setTabData(index, id);
    if (!closable) {
        // Only the closable tabs get the close button.
        m_tabs->setTabButton(index, QTabBar::RightSide, nullptr);
        m_tabs->setTabButton(index, QTabBar::LeftSide, nullptr);
    } else {
        auto* close = new QToolButton(m_tabs);
        close->setObjectName(QStringLiteral("TabClose"));
        close->setAutoRaise(true);
        close->setText(QStringLiteral("\u00d7"));
        close->setFixedSize(16, 16);
        close->setToolTip(tr("Close"));
        connect(close, &QToolButton::clicked, this, [this, id] { closeTabAt(indexOf(id)); });
        m_tabs->setTabButton(index, QTabBar::RightSide, close);
    }
    m_quiet = false;
    return id;
}

void CMainTabBar::removeTab(int id, bool release)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    m_quiet = true;
    m_tabs->removeTab(index);
    m_quiet = false;
    if (release) {
        if (CFuncWidgetManager* manager = CFuncWidgetManager::existingInstance())
            manager->releaseMonitorPage(id);
    }
    if (m_tabs->count() == 0)
        emit tabIsEmpty();
}

void CMainTabBar::closeTabAt(int index)
{
    if (index < 0)
        return;
    const int id = m_tabs->tabData(index).toInt();
    const bool wasCurrent = index == m_tabs->currentIndex();
    // The page stays made; closing its tab only hides it.
    if (QWidget* page = CFuncWidgetManager::existingInstance()
                            ? CFuncWidgetManager::existingInstance()->existingWidget(id)
                            : nullptr)
        page->hide();
    removeTab(id, true);
    // The strip moved to a neighbour; its page is shown.
    if (wasCurrent && m_tabs->count() > 0)
        selectTab(currentId());
}

void CMainTabBar::setCurrentIndex(int id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    m_quiet = true;
    m_tabs->setCurrentIndex(index);
    m_quiet = false;
}

void CMainTabBar::selectTab(int id)
{
    setCurrentIndex(id);
    if (hasTab(id))
        emit selectedFunction(id);
}

void CMainTabBar::onMinimal()
{
    if (m_window)
        m_window->showMinimized();
}

void CMainTabBar::onMaxNormal(bool)
{
    if (!m_window)
        return;
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
    m_maximized = m_window->isMaximized();
    m_maxButton->setIcon(QIcon(skinPath() + (m_maximized ? QStringLiteral("/buttons/sys_normal.png")
                                                         : QStringLiteral("/buttons/sys_max.png"))));
    m_maxButton->setChecked(m_maximized);
}

void CMainTabBar::onClose()
{
    if (m_window)
        m_window->close();
}

void CMainTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, skinColor(SkinColor_MainTitleBackBegin));
    gradient.setColorAt(1, skinColor(SkinColor_MainTitleBackEnd));
    painter.fillRect(rect(), gradient);
}

void CMainTabBar::resizeEvent(QResizeEvent* event)
{
    CTitleBar::resizeEvent(event);
    // The tabs sit on the strip's lower edge; the band above them and right of them drags the
    // window, the window buttons keep the top-right corner.
    const int buttonsWidth = 3 * 22 + 15;
    const QSize hint = m_tabs->sizeHint();
    const int tabHeight = std::min(hint.height(), height());
    m_tabs->setGeometry(10, height() - tabHeight, std::max(0, width() - 10 - buttonsWidth), tabHeight);
}
