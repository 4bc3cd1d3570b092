#pragma once
// CFuncWidgetManager: the one place where the program's function pages are made. A page is known
// by its id (FuncWidget_Type), made on first request and kept; the rights gate says whether the
// logged-in client user may open it. The manager also keeps which of the four live-view pages are
// open, runs the LAN search in the background, owns the tray icon with its menu, shows finished
// snapshots one at a time, and keeps the page windows torn off the tab strip.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QThread;
class QWidget;

// Function-page ids.
enum FuncWidget_Type
{
    FuncWidget_Home = 0,
    FuncWidget_NewMonitor = 1,
    FuncWidget_Monitor1 = 2,
    FuncWidget_Monitor2 = 3,
    FuncWidget_Monitor3 = 4,
    FuncWidget_Monitor4 = 5,
    FuncWidget_DeviceManager = 6,
    FuncWidget_Playback = 7,
    FuncWidget_RecordSettings = 8,
    FuncWidget_Log = 9,
    FuncWidget_TourConfig = 10,
    FuncWidget_SystemConfig = 11,
    FuncWidget_AlarmInfo = 12,
    FuncWidget_DeviceConfig = 13,
    FuncWidget_AlarmConfig = 14,
    FuncWidget_UserManage = 15,
    FuncWidget_Cloud = 16,
    FuncWidget_DesktopTip = 34,
    FuncWidget_Backup = 35,
    FuncWidget_Decoder = 36,
    FuncWidget_BatchUpgrade = 37,
    FuncWidget_RecordPlan = 38,
    FuncWidget_EMap = 39,
};

class CFuncWidgetManager : public QObject
{
    Q_OBJECT

public:
    static CFuncWidgetManager* instance();
    static void releaseInstance();
    // The manager when it exists, without making it.
    static CFuncWidgetManager* existingInstance();

    // How the area libraries hand their pages to the factory: the creator makes the page of the
    // id (no parent). Set before the page's first request; a page already made stays.
    using PageCreator = std::function<QWidget*(int id)>;
    static void setPageCreator(int id, PageCreator creator);
    static void clearPageCreators();
    static bool hasPageCreator(int id);

    // The user right (Pelko_UserRight bit) that guards the page, or -1 when every user may open it.
    static int pageRight(int id);

    QWidget* getWidget(int id);
    // The page of the id when it was made, else null; makes nothing.
    QWidget* existingWidget(int id) const;
    bool hasPower(int id) const;

    int allocMonitorPage(int kind);
    int releaseMonitorPage(int id);
    void setMonitorPageOpen(int index, bool open);
    bool isMonitorPageOpen(int index) const;
    // Copies into CGlobalData which live-view pages are open and the window count of each open one
    // (what preview.xml is written from).
    void storeMonitorPages() const;

    // The LAN search in the background; one search runs at a time, a request while one runs
    // stores its values for the next.
    QThread* searchThread();
    int startSearchDevice(int timeoutMs, int flag);
    // Waits until no search runs (shut-down calls it before the library goes).
    void waitSearchFinished();

    int addDropWidget(QWidget* window);
    QList<QWidget*> dropWidgets() const;

    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QAction* trayFirstAction() const { return m_firstAction; }

    // The snapshot viewer: loads a finished snapshot and asks the user whether to keep it.
    class SnapshotViewer
    {
    public:
        virtual ~SnapshotViewer() = default;
        virtual bool load(long device, int channel, int window, const QString& path) = 0;
        // Runs modally; QDialog::Accepted keeps the picture.
        virtual int exec() = 0;
    };
    void setSnapshotViewer(std::unique_ptr<SnapshotViewer> viewer);
    // Snapshots waiting while the viewer shows another one.
    int queuedSnapshots() const { return int(m_snapshots.size()); }

signals:
    void setAlarmTipWidget();
    void closeAllWidget();
    void activated(QSystemTrayIcon::ActivationReason reason);

public slots:
    void onPictureCaptured(long device, int channel, int window, QString path);
    void onShowVideoPicture(int window, char* data, ulong size, int p1, int p2, int p3);
    void onSetActionText(QString text);

private:
    CFuncWidgetManager();
    ~CFuncWidgetManager() override;

    QWidget* makePage(int id);
    void showNextSnapshot();

    struct Snapshot
    {
        long device;
        int channel;
        int window;
        QString path;
    };

    std::map<int, QPointer<QWidget>> m_pages;
    bool m_monitorOpen[4] = {false, false, false, false};
    QList<QPointer<QWidget>> m_dropWidgets;
    QThread* m_search = nullptr;
    std::unique_ptr<SnapshotViewer> m_viewer;
    std::deque<Snapshot> m_snapshots;
    bool m_showingSnapshot = false;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* m_firstAction = nullptr;
};
