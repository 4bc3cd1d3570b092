#pragma once
// The main window's tab strip, which is also its caption: one tab per open function page, the
// window buttons on the right, and the empty band to drag the window by.
#include "gui/widgets/CTitleBar.h"

#include <QIcon>
#include <QMetaType>
#include <QString>

class QTabBar;

// One function page as a window knows it.
struct sTabInfo
{
    int id = -1;
    QString text;
    QIcon icon;
    bool closable = true;
    QWidget* widget = nullptr;
};
Q_DECLARE_METATYPE(sTabInfo)

class CMainTabBar : public CTitleBar
{
    Q_OBJECT

public:
    explicit CMainTabBar(QWidget* window);

    // Adds a tab for the page id and returns the id.
    int addTab(const QString& text, const QIcon& icon, bool closable, QWidget* grabWidget, int id);
    // Removes the tab of the id; release also gives a live-view page back to the page factory.
    void removeTab(int id, bool release);
    bool hasTab(int id) const { return indexOf(id) >= 0; }
    int indexOf(int id) const;
    int count() const;
    QList<int> tabIds() const;
    int currentId() const;
    // Makes the tab of the id current without announcing it.
    void setCurrentIndex(int id);
    // Makes the tab of the id current and announces it with selectedFunction.
    void selectTab(int id);
    bool dropAccepted() const { return m_dropAccepted; }

    QTabBar* tabBar() const { return m_tabs; }

signals:
    void selectedFunction(int id);
    void dropWidget(sTabInfo tab, int type);
    void tabIsEmpty();

protected:
    void onMinimal() override;
    void onMaxNormal(bool maximise) override;
    void onClose() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void closeTabAt(int index);

    QTabBar* m_tabs = nullptr;
    bool m_dropAccepted = false;
    bool m_quiet = false;
};
