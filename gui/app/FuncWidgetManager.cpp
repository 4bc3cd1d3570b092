/*
 * Makes function pages on demand and keeps them: getWidget looks in m_pages and, when no live page
 * is there, asks the creator registered for the id. The creator table belongs to the file, not to
 * the manager object, so it can be filled before the manager exists and outlasts it. Live-view
 * pages also have an open flag, which getWidget sets and storeMonitorPages copies into
 * CGlobalData. Snapshots take another path: a queued signal puts them in m_snapshots, and one loop
 * feeds them to the modal viewer, deleting each file the user does not keep.
 */
#include "gui/app/FuncWidgetManager.h"

#include "gui/app/AppVersionInfo.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/PictureFile.h"
#include "gui/app/SearchDeviceThread.h"
#include "gui/app/Skin.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

CFuncWidgetManager* g_manager = nullptr;

std::map<int, CFuncWidgetManager::PageCreator>& creators()
{
    static std::map<int, CFuncWidgetManager::PageCreator> table;
    return table;
}

// The snapshot viewer until the live-view area brings its own: the picture, Keep and Cancel.
class PlainSnapshotViewer : public CFuncWidgetManager::SnapshotViewer
{
public:
    bool load(long, int, int, const QString& path) override
    {
        // An empty path becomes a null image and ends as false, like an unreadable file. The
        // previous dialog is then still in place, so exec belongs after a load that returned true.
        const QPixmap pixmap = QPixmap::fromImage(path.isEmpty() ? QImage() : readPicture(path));
        if (pixmap.isNull())
            return false;
        m_dialog = std::make_unique<QDialog>();
        m_dialog->setWindowTitle(QCoreApplication::translate("CFuncWidgetManager", "Snapshot"));
        auto* layout = new QVBoxLayout(m_dialog.get());
        auto* picture = new QLabel(m_dialog.get());
        picture->setPixmap(pixmap.scaled(640, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        layout->addWidget(picture);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, m_dialog.get());
        QObject::connect(buttons, &QDialogButtonBox::accepted, m_dialog.get(), &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, m_dialog.get(), &QDialog::reject);
        layout->addWidget(buttons);
        return true;
    }
    int exec() override { return m_dialog ? m_dialog->exec() : QDialog::Rejected; }

private:
    std::unique_ptr<QDialog> m_dialog;
};

} // namespace

CFuncWidgetManager* CFuncWidgetManager::instance()
{
    if (!g_manager)
        g_manager = new CFuncWidgetManager;
    return g_manager;
}

void CFuncWidgetManager::releaseInstance()
{
    // The pointer is cleared after the destructor has run, so a page that asks for the manager
    // while it is being destroyed gets this one and does not start a second.
    delete g_manager;
    g_manager = nullptr;
}

CFuncWidgetManager* CFuncWidgetManager::existingInstance()
{
    return g_manager;
}

void CFuncWidgetManager::setPageCreator(int id, PageCreator creator)
{
    // An empty creator removes the entry instead of being stored: makePage calls whatever it
    // finds, and calling an empty std::function throws.
    if (creator)
        creators()[id] = std::move(creator);
    else
        creators().erase(id);
}

bool CFuncWidgetManager::hasPageCreator(int id)
{
    return creators().count(id) > 0;
}

void CFuncWidgetManager::clearPageCreators()
{
    creators().clear();
}

CFuncWidgetManager::CFuncWidgetManager()
{
    m_viewer = std::make_unique<PlainSnapshotViewer>();

    CGlobalLogic* logic = CGlobalLogic::instance();
    // Queued, so the slot runs from the event loop of the manager's thread: the emitter may be on
    // another thread and is not held inside the modal viewer's call.
    connect(logic, &CGlobalLogic::capturePicture, this, &CFuncWidgetManager::onPictureCaptured,
            Qt::QueuedConnection);
    connect(logic, &CGlobalLogic::showVideoPicture, this, &CFuncWidgetManager::onShowVideoPicture);

    m_tray = new QSystemTrayIcon(QIcon(skinPath() + QStringLiteral("/icons/tarvo.png")), this);
    m_tray->setToolTip(QCoreApplication::applicationName());
    // Made without a parent, since a QWidget cannot be the child of a plain QObject.
    // setContextMenu does not take ownership, so the destructor deletes the menu.
    m_trayMenu = new QMenu;
    m_firstAction = m_trayMenu->addAction(tr("Hide alarm tip"));
    connect(m_firstAction, &QAction::triggered, this, &CFuncWidgetManager::setAlarmTipWidget);
    QAction* quit = m_trayMenu->addAction(tr("Quit"));
    connect(quit, &QAction::triggered, this, &CFuncWidgetManager::closeAllWidget);
    m_tray->setContextMenu(m_trayMenu);
    // A desktop without a tray (a bare X server, CI) gets no icon; the menu still exists.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
    connect(m_tray, &QSystemTrayIcon::activated, this, &CFuncWidgetManager::activated);
}

CFuncWidgetManager::~CFuncWidgetManager()
{
    // The search thread is a child of the manager and is deleted after this body. Destroying a
    // QThread that still runs aborts the program, so the wait comes first.
    waitSearchFinished();
    // Torn-off windows go before the pages: a page inside one is deleted with it, which clears its
    // QPointer in m_pages, and the loop below then passes over it.
    for (const QPointer<QWidget>& window : m_dropWidgets)
        delete window.data();
    m_dropWidgets.clear();
    // Pages that no window took in (the desktop tip, the alarm list made unseen behind it) are ours.
    for (const auto& entry : m_pages) {
        if (entry.second && !entry.second->parentWidget())
            delete entry.second.data();
    }
    m_pages.clear();
    delete m_trayMenu;
}

// Gives -1 for an id without a case, such as 10 or 12. The account page, 15, also gets -1 here
// although hasPower restricts it, so ask hasPower for the decision.
int CFuncWidgetManager::pageRight(int id)
{
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return Pelko_UserRight_MonitorProj;
    case 6:
        return Pelko_UserRight_DeviceManger;
    case 7:
        return Pelko_UserRight_Playback;
    case 8:
        return Pelko_UserRight_Record;
    // The log page and the client configuration share the client log right.
    case 9:
    case 11:
        return Pelko_UserRight_ClientLog;
    case 13:
        return Pelko_UserRight_DeviceConfig;
    case 14:
        return Pelko_UserRight_AlarmConfig;
    case 39:
        return Pelko_UserRight_Emap;
    default:
        return -1;
    }
}

bool CFuncWidgetManager::hasPower(int id) const
{
    // The accounts are an administrator's, whatever the rights word says.
    if (id == FuncWidget_UserManage) {
        Pelko_UserInfo user;
        std::memset(&user, 0, sizeof user);
        return CGlobalLogic::instance()->getLoginedUser(&user) == 1 && user.Name[0] != '\0' && user.Type == 0;
    }
    const int right = pageRight(id);
    return right < 0 || CGlobalLogic::instance()->getUserPower(right) == 1;
}

QWidget* CFuncWidgetManager::existingWidget(int id) const
{
    const auto it = m_pages.find(id);
    return it == m_pages.end() ? nullptr : it->second.data();
}

QWidget* CFuncWidgetManager::makePage(int id)
{
    if (const auto it = creators().find(id); it != creators().end())
        return it->second(id);
    return nullptr;
}

QWidget* CFuncWidgetManager::getWidget(int id)
{
    // Ids 2 to 16 and 34 to 39 pass. Rights are not asked about here; that is the caller's step,
    // with hasPower.
    if (id < 2 || id > 39 || (id > 16 && id < 34))
        return nullptr;
    QWidget* page = existingWidget(id);
    if (!page) {
        if (id == FuncWidget_DesktopTip && !existingWidget(FuncWidget_AlarmInfo)) {
            // The tip counts the alarm list's alarms, so the list exists from the start, unseen.
            if (QWidget* alarms = makePage(FuncWidget_AlarmInfo)) {
                alarms->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                alarms->hide();
                m_pages[FuncWidget_AlarmInfo] = alarms;
            }
        }
        page = makePage(id);
        if (!page)
            return nullptr;
        m_pages[id] = page;
    }
    // Asking for a live-view page marks it open, also when it was made before: id 4 sets flag 2.
    // Use existingWidget to look without this effect.
    if (id >= FuncWidget_Monitor1 && id <= FuncWidget_Monitor4)
        m_monitorOpen[id - FuncWidget_Monitor1] = true;
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return page;
}

// Reserves the lowest free live-view page and returns its index, not its page id: with page 0 open
// it returns 1, which is function page 3. The flag is set before any page is made, so a caller
// that gives up must clear it. Another kind, or four open pages, gives -1.
int CFuncWidgetManager::allocMonitorPage(int kind)
{
    if (kind != 1)
        return -1;
    for (int i = 0; i < 4; ++i) {
        if (!m_monitorOpen[i]) {
            m_monitorOpen[i] = true;
            return i;
        }
    }
    return -1;
}

int CFuncWidgetManager::releaseMonitorPage(int id)
{
    // Takes a page id where allocMonitorPage returns an index: id 3 clears flag 1. The page object
    // stays in m_pages for the next request.
    if (id >= FuncWidget_Monitor1 && id <= FuncWidget_Monitor4)
        m_monitorOpen[id - FuncWidget_Monitor1] = false;
    return id;
}

void CFuncWidgetManager::setMonitorPageOpen(int index, bool open)
{
    if (index >= 0 && index < 4)
        m_monitorOpen[index] = open;
}

bool CFuncWidgetManager::isMonitorPageOpen(int index) const
{
    return index >= 0 && index < 4 && m_monitorOpen[index];
}

void CFuncWidgetManager::storeMonitorPages() const
{
    CGlobalData* data = CGlobalData::instance();
    for (int index = 0; index < 4; ++index) {
        const bool open = isMonitorPageOpen(index);
        data->setMonitorPageOpen(index, open);
        if (!open)
            continue;
        // The live-view page tells its own layout, when it is one that can.
        QWidget* page = existingWidget(FuncWidget_Monitor1 + index);
        int mode = 0;
        // The method is looked up by name, so any page class with an invokable getWindowMode will
        // do. Checking first spares the warning Qt prints for an unknown method. Without an answer
        // the mode already in CGlobalData stays.
        if (page && page->metaObject()->indexOfMethod("getWindowMode()") >= 0 &&
            QMetaObject::invokeMethod(page, "getWindowMode", Q_RETURN_ARG(int, mode)))
            data->setMonitorPageWndMode(index, mode);
    }
}

QThread* CFuncWidgetManager::searchThread()
{
    if (!m_search)
        m_search = new CSearchDeviceThread(this);
    return m_search;
}

int CFuncWidgetManager::startSearchDevice(int timeoutMs, int flag)
{
    auto* runner = static_cast<CSearchDeviceThread*>(searchThread());
    runner->setTimeout(timeoutMs);
    runner->setIpv6(flag);
    runner->startSearch();
    return 1;
}

void CFuncWidgetManager::waitSearchFinished()
{
    if (m_search)
        static_cast<CSearchDeviceThread*>(m_search)->waitFinished();
}

int CFuncWidgetManager::addDropWidget(QWidget* window)
{
    if (window)
        m_dropWidgets << window;
    return 1;
}

QList<QWidget*> CFuncWidgetManager::dropWidgets() const
{
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : m_dropWidgets) {
        if (window)
            windows << window.data();
    }
    return windows;
}

void CFuncWidgetManager::setSnapshotViewer(std::unique_ptr<SnapshotViewer> viewer)
{
    m_viewer = std::move(viewer);
}

void CFuncWidgetManager::onPictureCaptured(long device, int channel, int window, QString path)
{
    // The viewer is modal: a snapshot that finishes while it shows another waits its turn, so
    // each picture gets its own answer and only its own Cancel deletes it.
    m_snapshots.push_back({device, channel, window, path});
    if (!m_showingSnapshot)
        showNextSnapshot();
}

void CFuncWidgetManager::showNextSnapshot()
{
    m_showingSnapshot = true;
    // exec runs a nested event loop in which onPictureCaptured can be called again. It then sees
    // the flag, appends and returns, and this loop takes the entry on a later round.
    while (!m_snapshots.empty() && m_viewer) {
        const Snapshot shot = m_snapshots.front();
        m_snapshots.pop_front();
        bool keep = false;
        if (!m_viewer->load(shot.device, shot.channel, shot.window, shot.path))
            showMessage(tr("load picture failed"));
        else
            keep = m_viewer->exec() == QDialog::Accepted;
        // A picture that failed to load counts as not kept, so its file is removed too.
        if (!keep && !shot.path.isEmpty())
            QFile::remove(shot.path);
    }
    m_showingSnapshot = false;
}

void CFuncWidgetManager::onShowVideoPicture(int, char*, ulong, int, int, int) {}

void CFuncWidgetManager::onSetActionText(QString text)
{
    if (m_firstAction)
        m_firstAction->setText(text);
}
