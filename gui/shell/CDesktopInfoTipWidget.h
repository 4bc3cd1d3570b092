#pragma once
// The desktop alarm tip (function page 34): a small frameless window above all others that shows
// how many alarms are still unprocessed, animated while there are any. It is dragged anywhere,
// hidden from its own menu or the tray, and a double click opens the alarm list page.
#include <QWidget>

class CMainTabBar;
class QGridLayout;
class QLabel;
class QMenu;
class QMovie;

class CDesktopInfoTipWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CDesktopInfoTipWidget(QWidget* parent = nullptr);

    QLabel* movieLabel() const { return m_labelMovie; }
    QLabel* infoLabel() const { return m_labelInfo; }
    QMovie* movie() const { return m_movie; }
    QMenu* contextMenu() const { return m_menu; }
    bool tipVisible() const { return m_visible; }

signals:
    void showFunction(int id);
    void setActionText(QString text);

public slots:
    void onUpdateUnprocessedInfoNum(int rows, int unprocessed);
    void onSetAlarmTipWidget();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QGridLayout* m_grid = nullptr;
    QLabel* m_labelMovie = nullptr;
    QLabel* m_labelInfo = nullptr;
    QMovie* m_movie = nullptr;
    QMenu* m_menu = nullptr;
    bool m_visible = true;
};

// Where start-up shows the tip: at the top right of the screen, inside the band of the main
// window's caption that no tab and no button takes when the window fills the screen, so the tip
// covers none of the window's controls; 40 pixels in from the right and 70 down when that band is
// too small for it.
QPoint alarmTipPlace(const QRect& screen, const QSize& tip, const CMainTabBar* strip);

// Hands the shell's pages to the page factory: the tip as page 34, the cloud account form as 16.
void registerShellPages();
