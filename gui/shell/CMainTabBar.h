#pragma once
// The main window's tab strip, which is also its caption: the logo, one tab per open function
// page, the overflow button for the tabs that do not fit, the update, skin and About buttons and
// the window buttons. A current tab can be dragged out of its window (its page moves into a new
// window) or onto another window's strip (the page moves there).
#include "gui/widgets/CTitleBar.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QDrag;
class QHBoxLayout;
class QMimeData;
class QToolButton;

// One function page as a window knows it.
struct sTabInfo
{
    int id = -1;
    QString name;
    QIcon icon;
    bool closable = false;
    QWidget* widget = nullptr;
};
Q_DECLARE_METATYPE(sTabInfo)

// One tab: the picture button and, on hover, its close button.
class CMainTab : public QWidget
{
    Q_OBJECT

public:
    explicit CMainTab(QWidget* parent);

    void setTabInfo(const sTabInfo& info);
    const sTabInfo& tabInfo() const { return m_info; }
    QToolButton* tabButton() const { return m_button; }
    QToolButton* closeButton() const { return m_close; }

    // How a tab runs its drag; QDrag::exec by default. Tests put a runner here that plays the
    // drop without a pointer device.
    using DragRunner = std::function<Qt::DropAction(QDrag* drag)>;
    static void setDragRunner(DragRunner runner);

    // The tab drag's data: format "Type" with the bytes "123456".
    static QMimeData* dragData();

signals:
    void clicked(bool checked);
    void closed(QToolButton* button);
    void dropWidget(sTabInfo tab, int type);

public slots:
    void onClosed();
    void onToggled(bool) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pressAt(const QPoint& pos);
    bool dragFrom(const QPoint& pos, Qt::MouseButtons buttons);

    QToolButton* m_button = nullptr;
    QToolButton* m_close = nullptr;
    int m_pressX = 0;
    int m_pressY = 0;
    sTabInfo m_info;
};

class CMainTabBar : public CTitleBar
{
    Q_OBJECT

public:
    explicit CMainTabBar(QWidget* window);

    void removeTab(int id, bool releasePage);
    bool selectTab(int id);

    bool hasTab(int id) const { return m_tabs.contains(id); }
    CMainTab* tab(int id) const { return m_tabs.value(id); }
    // Ids of the tabs shown, in strip order, and of the overflowed ones, in overflow order.
    QList<int> tabIds() const;
    QList<int> overflowIds() const;
    int count() const { return int(m_tabs.size()); }
    int currentId() const;
    bool dropAccepted() const { return m_dropAccepted; }
    int countedWidth() const { return m_countedWidth; }
    // The part of a strip of that width that no tab and no button of the strip ever takes, in the
    // strip's coordinates: tabs stop 620 pixels short of its right end (the rest overflow), and the
    // overflow, update, skin, About and window buttons keep to the right, shown or not.
    QRect freeBand(int stripWidth) const;
    // The free band, in the window's coordinates: what a press drags the window by.
    QRect grabArea() const override;

    QToolButton* overflowButton() const { return m_overflowButton; }
    QToolButton* updateButton() const { return m_updateButton; }
    QToolButton* skinButton() const { return m_skinButton; }
    QToolButton* aboutButton() const { return m_aboutButton; }
    // The menus as last opened (null before).
    QMenu* overflowMenu() const { return m_overflowMenu; }
    QMenu* skinMenu() const { return m_skinMenu; }

    // A tab of another strip dropped here: takes its page (returns Qt::TargetMoveAction), a tab
    // of this strip changes nothing (Qt::LinkAction); anything else is refused
    // (Qt::IgnoreAction). The drop event calls this; tests call it in place of a real drop.
    Qt::DropAction acceptTabDrop(QObject* source, const QMimeData* data);

    // Stores which live-view pages are open, with their window modes, for the reopen file.
    static void storeMonitorPages();

    // The About box, when the program has one: opened modally over the given window.
    static void setAboutBox(std::function<void(QWidget* parent)> open);
    // The update checker whose verdict shows the update button; none by default.
    static void setVersionSource(QObject* versionInfo);

signals:
    void dropWidget(sTabInfo tab, int type);
    void selectedFunction(int id);
    void tabIsEmpty();
    void updateApp();
    void appUpdate(bool available);

public slots:
    int addTab(QString tabName, QIcon icon = QIcon(), bool bClose = false, QWidget* grabWidget = nullptr,
               int id = -1);
    void setCurrentIndex(int id);
    void onClose() override;
    void onMaxNormal(bool b) override;
    void onMaxNormal() { onMaxNormal(false); }
    void onMinimal() override;
    void onShowHidenTab();
    void onSkin();
    void onSelectSkin(QString skin);
    void onUpdate();
    void onAbout();

private slots:
    void onClosed(QToolButton* btn);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int limit() const { return width() - 620; }
    void placeTab(CMainTab* tab, bool closable);
    void showOverflowButton();

    int m_nextId = 0;
    QButtonGroup* m_group = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QWidget* m_filler = nullptr;
    QMap<int, CMainTab*> m_tabs;
    int m_countedWidth = 0;
    QList<QWidget*> m_visible;
    QList<QWidget*> m_overflow;
    bool m_dropAccepted = false;
    QPointer<QWidget> m_dropSource;
    QToolButton* m_overflowButton = nullptr;
    QToolButton* m_updateButton = nullptr;
    QToolButton* m_skinButton = nullptr;
    QToolButton* m_aboutButton = nullptr;
    QPointer<QMenu> m_overflowMenu;
    QPointer<QMenu> m_skinMenu;
};
