#pragma once
// The program's main window (and the window a torn-off page lives in): the tab strip as caption,
// the function pages in a stack, a hidden status strip and the licence line. It keeps the
// registry of the pages it can show and opens them behind the rights gate.
#include "gui/shell/CMainTabBar.h"

#include <QMap>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>

class CHomeWidget;
class QLabel;
class QStackedLayout;

class CTarvoMainWidget : public QWidget
{
    Q_OBJECT

public:
    CTarvoMainWidget(QWidget* parent, Qt::WindowFlags flags, bool detached);

    CMainTabBar* tabBar() const { return m_tabBar; }
    CHomeWidget* homeWidget() const { return m_home; }
    QStackedLayout* pageStack() const { return m_stack; }
    const QMap<int, sTabInfo>& registry() const { return m_registry; }
    bool detached() const { return m_detached; }
    // The page shown now, or null.
    QWidget* currentPage() const;

    // What closing the main window calls to stop every local recording; the facade's
    // stopAllRecord when empty. Tests count the calls here.
    static void setStopAllRecord(std::function<int()> stop);

public slots:
    void onSelectedFuction(int id);
    void onCommand(int command);
    void onDropWidget(sTabInfo tab, int type);
    void onWidgetRemoved(int index);
    void OnSystemTrayClicked(QSystemTrayIcon::ActivationReason reason);
    void onConfig(long deviceId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int registerPage(QWidget* widget, const QString& text, const QIcon& icon, bool addTab, bool closable,
                     int id, QWidget* grabWidget);
    void addFunctionButtons();

    CMainTabBar* m_tabBar = nullptr;
    QStackedLayout* m_stack = nullptr;
    QMap<int, sTabInfo> m_registry;
    QWidget* m_bottom = nullptr;
    CHomeWidget* m_home = nullptr;
    QMap<int, int> m_stackIds;
    bool m_detached = false;
};
