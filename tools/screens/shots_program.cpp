// The program as its user sees it: Tarvo started as on a desk (the program's own start-up, its
// default skin, the desktop alarm tip where start-up puts it), logged in through its dialog on the
// demo world, and its pages inside the main window with data: the device manager with a long name
// and a device that is offline, the live page with a tree selection that lost the focus, playback
// with search hits, a playing window and its time line, the e-map with a plan and cameras, and the
// configuration pages of every tab container. Each page once maximised on the 1920 x 1080 screen
// and once at the window's default size, and every picture checked as a whole screen.
#include "gui/app/AppDirectory.h"
#include "gui/app/BackgroundTask.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/UserFolder.h"
#include "gui/emap/CEMapView.h"
#include "gui/emap/CEMapWidget.h"
#include "gui/emap/CThumbnail.h"
#include "gui/emap/EMapDocument.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/playback/CPlaybackRecordList.h"
#include "gui/playback/CPlaybackRecordTime.h"
#include "gui/playback/CPlaybackSearch.h"
#include "gui/playback/CPlaybackToolBtnPanel.h"
#include "gui/playback/CPlaybackWidget.h"
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/shell/CLoginDlg.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/KitEnvironment.h"
#include "tests/support/GuiTestTools.h"
#include "tools/screens/SampleSkin.h"
#include "tools/screens/ScreenBook.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The two sizes a user meets: maximised on a 1920 x 1080 screen, and the size the window opens at.
struct Size
{
    const char* suffix;
    const char* caption;
    bool maximised;
};
const Size kSizes[] = {{"1920", "maximised at 1920 x 1080", true},
                       {"default", "at the window's default size", false}};

CTarvoMainWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<CTarvoMainWidget*>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

void place(CTarvoMainWidget* window, const Size& size)
{
    // The window draws its own caption: it is maximised by its caption's button, which gives it
    // the screen's free area (a window manager's maximise does nothing on a bare X server).
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const bool maximised = window->geometry() == free;
    if (size.maximised != maximised)
        window->tabBar()->onMaxNormal();
    if (!size.maximised) {
        const QSize normal = getWindowSize();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        window->setGeometry(screen.x() + (screen.width() - normal.width()) / 2,
                            screen.y() + (screen.height() - normal.height()) / 2, normal.width(),
                            normal.height());
    }
    ScreenBook::settle();
}

// One picture per size of what the screen shows with the window as it is, each checked whole.
void shoot(ScreenBook& book, CTarvoMainWidget* window, const QString& name, const QString& caption,
           const std::function<void()>& before = {})
{
    for (const Size& size : kSizes) {
        place(window, size);
        if (before)
            before();
        // A toast of the page's loading fades away by itself: the picture is of the page.
        FancyMessageBox::instance()->fadeAnimation()->stop();
        FancyMessageBox::instance()->hide();
        const QString file = QStringLiteral("program-%1-%2").arg(name, QLatin1String(size.suffix));
        book.addScreen(file, caption + QStringLiteral(", ") + QLatin1String(size.caption));
        book.checkScreen(file, window);
    }
}

QWidget* openPage(CTarvoMainWidget* window, int id)
{
    window->onSelectedFuction(id);
    ScreenBook::settle();
    QWidget* page = CFuncWidgetManager::instance()->existingWidget(id);
    return page && window->currentPage() == page ? page : nullptr;
}

bool online(long device)
{
    Pelko_DeviceInfo d;
    std::memset(&d, 0, sizeof d);
    return CGlobalLogic::instance()->getDeviceInfo(device, &d) == 1 && d.LoginHandle > 0;
}

// The id of the device of the list at address, or 0.
long deviceAt(const char* address)
{
    Pelko_DeviceInfo d;
    std::memset(&d, 0, sizeof d);
    for (int found = CGlobalLogic::instance()->getFirstDevice(&d); found == 1;
         found = CGlobalLogic::instance()->getNextDevice(&d)) {
        if (std::strcmp(d.Address, address) == 0)
            return d.ID;
    }
    return 0;
}

// The Lobby's first two channels checked in the checkable tree; false while it has no channel rows.
bool checkChannels(long device)
{
    QStandardItemModel* model = CModelManager::instance()->getModel(MODEL_CHECK_TREE);
    for (int g = 0; g < model->rowCount(); ++g) {
        for (int d = 0; d < model->item(g)->rowCount(); ++d) {
            QStandardItem* item = model->item(g)->child(d);
            if (item->data(ModelRole::Id).toLongLong() != device || item->rowCount() < 2)
                continue;
            for (int c = 0; c < 2; ++c)
                item->child(c)->setCheckState(Qt::Checked);
            return true;
        }
    }
    return false;
}

QString drawPlan(const QString& path)
{
    QImage image(1100, 760, QImage::Format_RGB32);
    image.fill(QColor(0xf4, 0xf1, 0xe8));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x44, 0x4c, 0x56), 6));
    painter.drawRect(20, 20, 1060, 720);
    painter.setPen(QPen(QColor(0x44, 0x4c, 0x56), 3));
    const QStringList rooms = {"Lobby", "Office", "Meeting", "Store", "Corridor", "Loading bay"};
    for (int i = 0; i < rooms.size(); ++i) {
        const QRect room(20 + (i % 3) * 353, 20 + (i / 3) * 360, 353, 360);
        painter.drawRect(room);
        painter.drawText(room.adjusted(12, 10, -12, -10), Qt::AlignLeft | Qt::AlignTop, rooms.at(i));
    }
    painter.end();
    image.save(path, "PNG");
    return path;
}

void devicePages(ScreenBook& book, CTarvoMainWidget* window, long lobby)
{
    if (openPage(window, FuncWidget_DeviceManager))
        shoot(book, window, "devices",
              "Device manager: the Lobby online, a camera of a long name, an office recorder offline");

    if (QWidget* live = openPage(window, FuncWidget_Monitor1)) {
        // A device chosen in the tree, then the user went on to the strip: the selection stays
        // readable without the focus.
        if (auto* tree = live->findChild<QTreeView*>()) {
            tree->expandAll();
            const QModelIndex first = tree->model()->index(0, 0);
            const QModelIndex device = tree->model()->index(0, 0, first);
            tree->setFocus();
            tree->setCurrentIndex(device.isValid() ? device : first);
        }
        shoot(book, window, "live-tree-selection",
              "Live page: a device selected in the tree, the focus gone to the tab strip",
              [window] { window->tabBar()->setFocus(); });
        // Sixty-four windows, the first four playing the Lobby: each strip shows what fits it,
        // nothing over anything else.
        if (auto* page = qobject_cast<CRealPlayWidget*>(live)) {
            page->setWindowMode(64);
            CGlobalLogic* logic = CGlobalLogic::instance();
            const int first = page->display()->firstWindow();
            for (int i = 0; i < 4; ++i)
                logic->startPreview(lobby, i, first + i, 1);
            ScreenBook::settleUntil(
                [&] {
                    for (int i = 0; i < 4; ++i) {
                        if (logic->isWindowPlaying(first + i) <= 0)
                            return false;
                    }
                    return true;
                },
                10000);
            shoot(book, window, "live-64", "Live page in 64 windows, four playing the Lobby's channels");
            for (int i = 0; i < 4; ++i)
                logic->stopPreviewByWnd(first + i);
            page->setWindowMode(4);
            ScreenBook::settle();
        }
    }

    if (auto* playback = qobject_cast<CPlaybackWidget*>(openPage(window, FuncWidget_Playback))) {
        ScreenBook::settleUntil([&] { return checkChannels(lobby); }, 10000);
        playback->searchTabs()->setCurrentIndex(1);
        CPlaybackSearchDevice* search = playback->deviceSearch();
        const QDateTime now = QDateTime::currentDateTime();
        search->beginEdit()->setDateTime(now.addSecs(-6 * 3600));
        search->endEdit()->setDateTime(now);
        search->searchButton()->click();
        QStandardItemModel* hits = playback->recordList()->model();
        ScreenBook::settleUntil([&] { return hits->rowCount() >= 10; }, 10000);
        int regular = 0;
        while (regular < hits->rowCount() && hits->item(regular)->data(RecordTypeRole).toInt() != 3)
            ++regular;
        if (regular < hits->rowCount())
            playback->recordList()->onDoubleClickedRow(hits->index(regular, 0));
        CVideoWnd* grid = playback->displayWidget()->grid();
        ScreenBook::settleUntil([&] { return grid->widgetByWnd(grid->wndAt(0))->isPlaying(); }, 15000);
        ScreenBook::settleUntil([] { return false; }, 1500);
        shoot(book, window, "playback",
              "Playback: the Lobby's channels 1 and 2 searched, window 1 playing a regular recording, the "
              "time line under it");
        for (int w = 256; w < 265; ++w)
            CGlobalLogic::instance()->stopPlayback(w);

        // Time mode: the day of both channels on the time line, the date over the hours.
        playback->toolPanel()->viewBox()->setCurrentIndex(1);
        const QDate day = now.addSecs(-3600).date();
        search->beginEdit()->setDateTime(QDateTime(day, QTime(0, 0)));
        search->endEdit()->setDateTime(QDateTime(day, QTime(23, 59, 59)));
        search->searchButton()->click();
        ScreenBook::settleUntil([&] { return playback->recordTime()->lastRow() >= 1; }, 10000);
        ScreenBook::settleUntil([] { return false; }, 800);
        shoot(book, window, "playback-time-line",
              "Playback in time mode: the two channels' recordings of the day on the time line");
    }

    // The user's maps as a first start has them: none (the e-map area before left its own).
    QFile::remove(CEMapWidget::mapFilePath());
    QDir(emap::mapsFolder(loggedInUserFolder())).removeRecursively();
    if (auto* emap = qobject_cast<CEMapWidget*>(openPage(window, FuncWidget_EMap))) {
        QTemporaryDir pictures;
        emap->onMapAdded(drawPlan(pictures.path() + "/floor-plan.png"), QStringLiteral("Ground floor"));
        // The picture is copied into the user's maps off the GUI thread; the map comes after.
        ScreenBook::settleUntil([] { return BackgroundTask::runningCount() == 0; }, 10000);
        auto* model = qobject_cast<QStandardItemModel*>(emap->mapTree()->model());
        if (model && model->rowCount() > 0)
            emap->onViewItemLClicked(model->item(0)->index());
        CEMapView* view = emap->view();
        view->editButton()->click();
        ScreenBook::settle();
        const QList<QPointF> spots = {{330, 150}, {560, 230}, {900, 180}, {300, 520}};
        for (int channel = 0; channel < spots.size(); ++channel) {
            MyMimeData data;
            data.setData(QStringLiteral("id"), emap::cameraKey(lobby, channel).toLatin1());
            view->handleDrop(&data, view->mapFromScene(spots.at(channel)));
        }
        view->editButton()->click();
        shoot(book, window, "emap", "E-map: a floor plan with four of the Lobby's cameras");
    }
}

// Every tab of every tab container a configuration page shows.
void tabbedPages(ScreenBook& book, CTarvoMainWidget* window, int id, const QString& name,
                 const QString& caption)
{
    QWidget* page = openPage(window, id);
    if (!page)
        return;
    const QList<QTabWidget*> containers = page->findChildren<QTabWidget*>();
    if (containers.isEmpty()) {
        shoot(book, window, name, caption);
        return;
    }
    int shot = 0;
    for (QTabWidget* tabs : containers) {
        if (!tabs->isVisible())
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            ScreenBook::settle();
            shoot(book, window, QStringLiteral("%1-%2").arg(name).arg(++shot),
                  QStringLiteral("%1: the tab \"%2\"").arg(caption, tabs->tabText(i)));
        }
    }
}

// A configuration page lies under its loading cover until the device's record arrives: the
// picture is of the page with the device's values.
void awaitRecords(QWidget* area)
{
    ScreenBook::settleUntil(
        [area] {
            QList<CConfigPageBase*> pages = area->findChildren<CConfigPageBase*>();
            if (auto* self = qobject_cast<CConfigPageBase*>(area))
                pages << self;
            for (CConfigPageBase* page : pages) {
                if (page->isVisible() && !page->recordLoaded())
                    return false;
            }
            return true;
        },
        3000);
}

void configurationPages(ScreenBook& book, CTarvoMainWidget* window, long lobby)
{
    tabbedPages(book, window, FuncWidget_SystemConfig, "system-config", "System configuration");
    tabbedPages(book, window, FuncWidget_AlarmConfig, "alarm-config", "Alarm configuration");
    tabbedPages(book, window, FuncWidget_RecordSettings, "record-settings", "Record settings");

    auto* config = qobject_cast<CDeviceConfigWidget*>(openPage(window, FuncWidget_DeviceConfig));
    if (!config)
        return;
    shoot(book, window, "device-config-none",
          "Device configuration before a device is chosen: its function buttons disabled");
    config->selectDevice(lobby);
    ScreenBook::settleUntil([] { return false; }, 800);
    shoot(book, window, "device-config-panel", "Device configuration of the Lobby: the function buttons");
    // One page of each group: system, encode (a channel's), network services, overlay, storage.
    const struct
    {
        int code;
        const char* name;
        const char* caption;
    } pages[] = {{29, "device-config-system", "The Lobby's system configuration"},
                 {17, "device-config-network", "The Lobby's network pages"},
                 {33, "device-config-overlay", "The Lobby's overlay"},
                 {26, "device-config-disks", "The Lobby's disks"}};
    for (const auto& p : pages) {
        config->onFunctionSelected(p.code);
        ScreenBook::settleUntil([] { return false; }, 600);
        QWidget* current = config->currentPage();
        QTabWidget* tabs = current ? current->findChild<QTabWidget*>() : nullptr;
        if (!tabs) {
            if (current)
                awaitRecords(current);
            shoot(book, window, QString::fromLatin1(p.name), QString::fromLatin1(p.caption));
        } else {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                ScreenBook::settleUntil([] { return false; }, 400);
                awaitRecords(tabs->currentWidget());
                shoot(book, window, QStringLiteral("%1-%2").arg(QLatin1String(p.name)).arg(i + 1),
                      QStringLiteral("%1: the tab \"%2\"").arg(QLatin1String(p.caption), tabs->tabText(i)));
            }
        }
        config->onReturnMainPanel();
    }
}

void shots(ScreenBook& book)
{
    CTarvoMainWidget* window = mainWindow();
    if (!window) {
        book.addImage("program-no-window", "The main window did not show", QImage());
        return;
    }
    shoot(book, window, "home",
          "Home page after the administrator's login, the alarm tip where start-up put it");

    CGlobalLogic* logic = CGlobalLogic::instance();
    const int group = logic->addGroup(QStringLiteral("Site"));
    const int site = group > 0 ? group : 0;
    long lobby = logic->addDevice(site, 0, QStringLiteral("127.0.0.11"), 34567, QString(),
                                  QStringLiteral("admin"), QString(), QStringLiteral("Lobby NVR"), 0);
    if (lobby <= 0)
        lobby = deviceAt("127.0.0.11"); // added by an earlier set of the same run
    logic->addDevice(site, 0, QStringLiteral("127.0.0.12"), 34567, QString(), QStringLiteral("admin"),
                     QString(), QStringLiteral("Gate Camera 1080p at the north loading dock entrance"), 0);
    // No device answers at this address: the recorder stays offline.
    logic->addDevice(site, 0, QStringLiteral("127.0.0.99"), 34567, QString(), QStringLiteral("admin"),
                     QString(), QStringLiteral("Old Office DVR"), 0);
    ScreenBook::settleUntil([&] { return online(lobby); }, 10000);
    ScreenBook::settleUntil([] { return false; }, 500);

    devicePages(book, window, lobby);
    configurationPages(book, window, lobby);
}

} // namespace

// Runs after every other area: the program's start-up takes the application, the library and
// the page factory as its own and releases them at its end.
PELKO_SCREENS(program)
{
    // The program's skin as the default one, where the program looks for it.
    const QString skin = appDirectory() + QStringLiteral("/skin/default");
    QDir(skin).removeRecursively();
    if (!pelko::test::copyTree(QStringLiteral(PELKO_SKIN_DIR) + QStringLiteral("/default"), skin)) {
        book.addImage("program-missing-skin", "The program's skin could not be copied", QImage());
        return;
    }
    {
        QSettings settings(clientSettingsPath(), QSettings::IniFormat);
        settings.remove(QStringLiteral("GUI/theme"));
        settings.setValue(QStringLiteral("GUI/showwizard"), false);
    }
    loadClientSettings();
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    QDir().mkpath(appDirectory() + QStringLiteral("/tmp"));
    setenv("TMPDIR", (appDirectory() + QStringLiteral("/tmp")).toLocal8Bit().constData(), 1);

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    TarvoServices services = defaultTarvoServices();
    services.showWizard = {};
    services.versionInfo = {};
    services.startDetached = [](const QString&, const QStringList&) { return false; };
    QTimer login;
    services.trace = [&](const QString& step) {
        if (step == QLatin1String("library initialised")) {
            // The user types the administrator's name and password and presses Login.
            QObject::connect(&login, &QTimer::timeout, [&login] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* dialog = qobject_cast<CLoginDlg*>(w);
                    if (!dialog || !dialog->isVisible())
                        continue;
                    login.stop();
                    dialog->userEdit()->setText(QStringLiteral("admin"));
                    dialog->passwordEdit()->setText(QStringLiteral("plume"));
                    dialog->loginButton()->click();
                }
            });
            login.start(50);
        } else if (step == QLatin1String("main window shown")) {
            QTimer::singleShot(0, app, [&book] {
                ScreenBook::settle();
                shots(book);
                QCoreApplication::exit(0);
            });
        }
    };
    runTarvo(*app, QStringLiteral("Tarvo"), QStringLiteral("Tarvo"), std::move(services));
    qApp->setStyleSheet(QString());
    kit::setSkinPathProvider({});
    kit::setSkinColorProvider(&sampleskin::skinColour);
}
