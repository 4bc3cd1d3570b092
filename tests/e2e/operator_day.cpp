// An operator's day through the program itself: Tarvo starts as it does on a desk (runTarvo with
// the program's own services), on an X display of the test's own and one device world of four
// recorders, two cameras, a decoder and a cloud account (tests/e2e/operator_day.json). The
// program runs five times in the one process, each time logged in through its dialog:
//   - the day: the first start's wizard, devices added by hand and by LAN search, sixteen live
//     windows, an alarm in the tip, the list, the e-map, the sound and the log, the day's
//     recordings played, a camera on the TV wall, four configuration pages saved, a recording
//     from a window, a download, PTZ and a snapshot, an operator with limited rights, and the
//     last view kept for tomorrow;
//   - the operator's shift: the pages without their right are refused;
//   - the cloud account: its recorder comes online;
//   - the next morning: the last view reopens; the user data are backed up and recovered;
//   - after the restore program ran: the recovered devices are back.
// Each step is a test function, run in order inside the program's event loop; each checks what
// the user sees and what the world or the files hold.
#include "gui/alarms/CAlarmConfigWidget.h"
#include "gui/alarms/CAlarmGlobalConfigWidget.h"
#include "gui/alarms/CAlarmInfoWidget.h"
#include "gui/app/AppDirectory.h"
#include "gui/app/BackgroundTask.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SoundPlayer.h"
#include "gui/app/SqlLogManager.h"
#include "gui/app/UserFolder.h"
#include "gui/devices/CDeviceEditDlg.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/emap/CEMapView.h"
#include "gui/emap/CEMapWidget.h"
#include "gui/emap/CEditMapSources.h"
#include "gui/emap/CMapItems.h"
#include "gui/emap/CMapScene.h"
#include "gui/emap/EMapDocument.h"
#include "gui/liveview/CCaptureDialog.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CPtzCtrlPanel.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/playback/CBackupWidget.h"
#include "gui/playback/CPlaybackRecordList.h"
#include "gui/playback/CPlaybackSearch.h"
#include "gui/playback/CPlaybackWidget.h"
#include "gui/playback/CRecordSettings.h"
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/alarm/CAlarmInputConfig.h"
#include "gui/remoteconfig/channel/CEncodeConfig.h"
#include "gui/remoteconfig/channel/CEncodeMediaConfig.h"
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/system/CDiskConfig.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "gui/shell/CHomeWidget.h"
#include "gui/shell/CLoginDlg.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/shell/CWizardDlg.h"
#include "gui/tarvo/TarvoProgram.h"
#include "gui/tvwall/CDecCofingPanel.h"
#include "gui/tvwall/CDecoderDisplayBox.h"
#include "gui/tvwall/DigitChannelConfig.h"
#include "gui/tvwall/QTVWallScene.h"
#include "gui/tvwall/TvWallDialogs.h"
#include "gui/users/CSysBaseConfig.h"
#include "gui/users/CSystemConfigWidget.h"
#include "gui/users/CUserAuthorityWidget.h"
#include "gui/users/CUserInfoWidget.h"
#include "gui/users/CUserListWidget.h"
#include "gui/users/CUserManageWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/configrecords/Encode.h"
#include "platform/configrecords/Network.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/liveview/XScreen.h"
#include "tests/gui/playback/recordplan/ScriptedVolumes.h"
#include "tests/gui/tvwall/TvWallTest.h"
#include "tests/support/ConfigPageHarness.h"
#include "tests/support/GuiTestTools.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/PageTest.h"
#include "tests/support/TurnWatchdog.h"
#include "tests/support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const kAdminPassword = "day-admin-5";
const char* const kOperator = "operator";
// The operator's password, which the administrator gives on the operator's card: an operator
// without one cannot log in.
const char* const kOperatorPassword = "sh1ft-0p3r";

// What the morning's program must show again: the live view's windows at the day's end.
QList<int> g_lastViewTags;
// The restore program's start the backup page asked for (run by the test once the program ended).
pagetest::LauncherLog::Start g_restore;

// The world's devices as the operator adds them.
struct DayDevice
{
    int worldId;
    const char* name;
    const char* address;
    int channels;
};
const DayDevice kLobby{1, "Lobby NVR", "127.0.0.51", 4};
const DayDevice kHall{2, "Hall NVR", "127.0.0.52", 4};
const DayDevice kDock{3, "Dock DVR", "127.0.0.53", 4};
const DayDevice kStore{4, "Store DVR", "127.0.0.54", 4};
const DayDevice kGate{5, "Gate Camera", "127.0.0.55", 1};
const DayDevice kDecoder{7, "Wall Decoder", "127.0.0.57", 4};

CTarvoMainWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<CTarvoMainWidget*>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// The run of the program under way, as the table names it.
QString g_run;

// How long each page takes to open: from the operator's choice to the page's first paint on the
// screen, whatever the event loop does in between. The longest of each page in each run is
// printed with the day's table; nothing here is asserted.
class PageOpens : public QObject
{
public:
    // The operator chose the page: the clock runs from here.
    void chosen()
    {
        watch(nullptr);
        m_clock.start();
    }
    // Whether the page watched has been drawn.
    bool painted() const { return !m_page; }
    qint64 sinceChosen() const { return m_clock.elapsed(); }
    // The page that opened, in one turn of choiceMs: its first paint from now on stops the clock.
    void watch(QWidget* page, qint64 choiceMs = 0)
    {
        if (m_page)
            m_page->removeEventFilter(this);
        m_page = page;
        m_choiceMs = choiceMs;
        if (page)
            page->installEventFilter(this);
    }
    void print() const
    {
        std::printf("\nPages: longest time from the choice to the first paint (choice: the turn of the "
                    "choice itself)\n");
        std::printf("%-10s %-38s %8s %8s\n", "run", "page", "choice", "open ms");
        for (const Row& row : m_rows)
            std::printf("%-10s %-38s %8lld %8lld\n", qPrintable(row.run), qPrintable(row.page), row.choiceMs,
                        row.ms);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_page && event->type() == QEvent::Paint) {
            note(QString::fromLatin1(m_page->metaObject()->className()), m_choiceMs, m_clock.elapsed());
            watch(nullptr);
        }
        return false;
    }

private:
    struct Row
    {
        QString run;
        QString page;
        qint64 choiceMs = 0;
        qint64 ms = 0;
    };
    void note(const QString& page, qint64 choiceMs, qint64 ms)
    {
        for (Row& row : m_rows) {
            if (row.run == g_run && row.page == page) {
                row.choiceMs = std::max(row.choiceMs, choiceMs);
                row.ms = std::max(row.ms, ms);
                return;
            }
        }
        m_rows.push_back(Row{g_run, page, choiceMs, ms});
    }

    QPointer<QWidget> m_page;
    qint64 m_choiceMs = 0;
    QElapsedTimer m_clock;
    QList<Row> m_rows;
};

PageOpens& pageOpens()
{
    static PageOpens opens;
    return opens;
}

// Opens a function page as the home page's buttons do; the page, once it is the current one.
template <typename Page> Page* openPage(int id)
{
    CTarvoMainWidget* window = mainWindow();
    if (!window)
        return nullptr;
    QWidget* before = window->currentPage();
    pageOpens().chosen();
    window->onSelectedFuction(id);
    // The operator looks at the page once it is drawn.
    if (window->currentPage() && window->currentPage() != before) {
        pageOpens().watch(window->currentPage(), pageOpens().sinceChosen());
        pagetest::waitUntil([] { return pageOpens().painted(); }, 5000);
    }
    auto* page = qobject_cast<Page*>(CFuncWidgetManager::instance()->existingWidget(id));
    return page && window->currentPage() == page ? page : nullptr;
}

QStandardItemModel* model(int which)
{
    return CModelManager::instance()->getModel(which);
}

int rowWith(QStandardItemModel* m, int role, const QVariant& value)
{
    for (int row = 0; row < m->rowCount(); ++row) {
        const QStandardItem* item = m->item(row, 0);
        if (item && item->data(role) == value)
            return row;
    }
    return -1;
}

// The id of the operator's device at that address, 0 when it has none.
long deviceAt(const char* address)
{
    QStandardItemModel* list = model(MODEL_DEVICE_LIST);
    for (int row = 0; row < list->rowCount(); ++row) {
        const long id = long(list->item(row, 0)->data(ModelRole::Id).toLongLong());
        Pelko_DeviceInfo info;
        std::memset(&info, 0, sizeof info);
        if (CGlobalLogic::instance()->getDeviceInfo(id, &info) > 0 &&
            QString::fromLocal8Bit(info.Address, int(strnlen(info.Address, sizeof info.Address))) ==
                QLatin1String(address))
            return id;
    }
    return 0;
}

bool online(long device)
{
    Pelko_DeviceInfo info;
    std::memset(&info, 0, sizeof info);
    return device > 0 && CGlobalLogic::instance()->getDeviceInfo(device, &info) > 0 && info.LoginHandle > 0;
}

// The device added through the device manager page's add dialog, as the operator types it;
// true once it is online.
bool addByHand(const DayDevice& d, const QString& password = QString())
{
    auto* page = openPage<CDeviceManagerWidget>(FuncWidget_DeviceManager);
    if (!page)
        return false;
    QString title;
    pagetest::answerNextDialog<CDeviceEditDlg>([&](CDeviceEditDlg* dialog) {
        title = dialog->windowTitle();
        QTest::keyClicks(dialog->addressEdit(), QString::fromLatin1(d.address));
        dialog->nameEdit()->setText(QString::fromLatin1(d.name));
        dialog->passwordEdit()->setText(password);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page->manualAddButton(), Qt::LeftButton);
    return title == QLatin1String("Add Device") && pagetest::pendingDialogHooks() == 0 &&
           pagetest::waitUntil([&d] { return online(deviceAt(d.address)); }, 15000);
}

// What a person's double click sends: press, release, double click, release.
void doubleClick(QAbstractItemView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

QRect frameOnScreen(CVideoWidget* w)
{
    QPoint global;
    const QRect local = w->surfaceGeometry(&global);
    return QRect(global, local.size());
}

// The rights word of the stored account, -1 when there is none.
int storedRights(const QString& name)
{
    int rights = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("day-users"));
        db.setDatabaseName(appDirectory() + QStringLiteral("/data/users/users.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select Right from Users where Name = ?"));
            q.addBindValue(name);
            if (q.exec() && q.next())
                rights = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("day-users"));
    return rights;
}

Pelko_UserInfo loggedInUser()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    CGlobalLogic::instance()->getLoginedUser(&user);
    return user;
}

// The frames of a recording as the world sends them for a download, each whole.
class WorldRecording : public devsim::SessionListener
{
public:
    void onLinkLost(int, int) override {}
    void onAlarm(int, const devsim::Alarm&) override {}

    // False when the world refused or did not finish within the deadline.
    bool fetch(const DayDevice& d, int channel, const std::string& fileName)
    {
        devsim::World& world = devsim::World::instance();
        devsim::LoginTarget target;
        target.text = d.address;
        target.port = 34567;
        int session = 0;
        if (!world.login(target, 0, "admin", "", 5000, this, &session).ok())
            return false;
        devsim::PlaybackRequest request;
        request.channel = channel;
        request.fileName = fileName;
        request.download = true;
        std::atomic<bool> finished{false};
        int id = 0;
        const bool opened =
            world
                .openPlayback(
                    session, request,
                    [this](const devsim::Frame& f) { frames.emplace_back(f.data, f.data + f.size); },
                    [&finished](int64_t, int64_t, bool done) { finished = finished || done; }, &id)
                .ok();
        // The event loop keeps turning meanwhile: the wait is the test's, not the program's.
        const bool done = opened && pagetest::waitUntil([&] { return finished.load(); }, 20000);
        if (opened)
            world.closePlayback(id);
        world.logout(session);
        return done;
    }
    std::vector<std::vector<uint8_t>> frames;
};

// Whether the file holds exactly these frames in order, each behind a frame header of at most
// 16 bytes, and nothing else.
bool holdsFrames(const QByteArray& file, const std::vector<std::vector<uint8_t>>& frames)
{
    int at = 0;
    for (const std::vector<uint8_t>& f : frames) {
        const QByteArray payload(reinterpret_cast<const char*>(f.data()), int(f.size()));
        const int found = file.indexOf(payload, at);
        if (found < 0 || found - at > 16)
            return false;
        at = found + payload.size();
    }
    return !frames.empty() && at == file.size();
}

// The sounds the program would have played, in order.
class RecordingPlayer : public ISoundPlayer
{
public:
    RecordingPlayer() { CSoundPlayer::setPlayer(this); }
    ~RecordingPlayer() override { CSoundPlayer::setPlayer(nullptr); }
    void play(const QString& path) override { played << path; }
    QStringList played;
};

// The channel's row of the device tree.
QModelIndex channelRow(long device, int channel)
{
    QStandardItem* item = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, device);
    return item && channel < item->rowCount() ? item->child(channel)->index() : QModelIndex();
}

// Rows of a table of the logged-in user's logs.db that match the condition.
int logRows(const QString& where, const char* table = "operateLogInfo")
{
    int count = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("operator-day"));
        db.setDatabaseName(CSqlLogManager::instance()->databasePath());
        if (db.open()) {
            QSqlQuery q(QStringLiteral("select count(*) from %1 where ").arg(QLatin1String(table)) + where,
                        db);
            if (q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("operator-day"));
    return count;
}

// Resident memory of the process in KiB, now and at its peak so far; 0 where the kernel has none.
struct ResidentMemory
{
    qint64 nowKiB = 0;
    qint64 peakKiB = 0;
};

ResidentMemory residentMemory()
{
    ResidentMemory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0] == "VmRSS:")
            memory.nowKiB = words[1].toLongLong();
        else if (words.size() >= 2 && words[0] == "VmHWM:")
            memory.peakKiB = words[1].toLongLong();
    }
    return memory;
}

// The figures of the day, printed as a table at its end: for each part of each run of the program
// (its start-up and login, each step, the quit) the longest turn of the GUI thread's
// event loop, and the resident memory when the part ended. Nothing here is asserted: the figures
// depend on the machine and on what else runs on it.
class DayMeter
{
public:
    // Ends the part under way, if any, and starts the next; a part met again adds to its row.
    void begin(const QString& session, const QString& part)
    {
        end();
        m_current = rowOf(session, part);
        m_watchdog.start();
    }
    void end()
    {
        if (m_current < 0)
            return;
        m_watchdog.stop();
        Row& row = m_rows[m_current];
        row.gapMs = std::max(row.gapMs, m_watchdog.longestGapMs());
        row.ownMs = std::max(row.ownMs, m_watchdog.longestOwnMs());
        row.memory = residentMemory();
        m_current = -1;
    }
    void print() const
    {
        std::printf("\nThe operator's day: longest event-loop turn (own: less the time the GUI thread "
                    "waited for a core) and resident memory at the part's end\n");
        std::printf("%-10s %-38s %8s %8s %8s %8s\n", "run", "part", "turn ms", "own ms", "RSS MiB",
                    "HWM MiB");
        const Row* longest = nullptr;
        for (const Row& row : m_rows) {
            std::printf("%-10s %-38s %8lld %8lld %8lld %8lld\n", qPrintable(row.session),
                        qPrintable(row.part), row.gapMs, row.ownMs, row.memory.nowKiB / 1024,
                        row.memory.peakKiB / 1024);
            if (!longest || row.ownMs > longest->ownMs)
                longest = &row;
        }
        if (longest) {
            const ResidentMemory last = residentMemory();
            std::printf("whole day: longest turn %lld ms (own %lld ms) in %s / %s; resident %lld MiB at the "
                        "end, %lld MiB at the peak\n",
                        longest->gapMs, longest->ownMs, qPrintable(longest->session),
                        qPrintable(longest->part), last.nowKiB / 1024, last.peakKiB / 1024);
        }
        pageOpens().print();
        std::fflush(stdout);
    }

private:
    struct Row
    {
        QString session;
        QString part;
        qint64 gapMs = 0;
        qint64 ownMs = 0;
        ResidentMemory memory;
    };
    int rowOf(const QString& session, const QString& part)
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].session == session && m_rows[i].part == part)
                return i;
        }
        m_rows.push_back(Row{session, part, 0, 0, {}});
        return m_rows.size() - 1;
    }

    pelko::test::TurnWatchdog m_watchdog;
    QList<Row> m_rows;
    int m_current = -1;
};

// Made once the application is, on the GUI thread.
DayMeter* g_meter = nullptr;

// Each test class's init: a step is a part of its own, up to the next step or the quit.
void stepBegins()
{
    if (g_meter)
        g_meter->begin(g_run, QString::fromLatin1(QTest::currentTestFunction()));
}

} // namespace

class OperatorDay : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        stepBegins();
        pagetest::toasts().clear();
        pagetest::chooser().clear();
    }

    // The dialog took the administrator's name and password (typed at start-up, before this
    // runs): the main window shows the home page and the login is in the user's log.
    void logIn()
    {
        CTarvoMainWidget* window = mainWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Tarvo"));
        QCOMPARE(window->currentPage(), window->homeWidget());
        Pelko_UserInfo user;
        std::memset(&user, 0, sizeof user);
        QCOMPARE(CGlobalLogic::instance()->getLoginedUser(&user), 1);
        QCOMPARE(QString::fromLocal8Bit(user.Name), QStringLiteral("admin"));
        QVERIFY(pagetest::waitUntil([] { return CSqlLogManager::instance()->isOpened(); }, 10000));
        QVERIFY(pagetest::waitUntil([] { return logRows(QStringLiteral("LogType=0 and SubLogType=1")) >= 1; },
                                    10000));
    }

    // The first start greets the administrator with the wizard; choosing to add devices by hand
    // opens the device manager page with nothing added.
    void firstStartShowsTheWizard()
    {
        CTarvoMainWidget* window = mainWindow();
        CWizardDlg* wizard = nullptr;
        QVERIFY(pagetest::waitUntil([&] {
            wizard = window->findChild<CWizardDlg*>();
            return wizard && wizard->isVisible();
        }));
        QTest::mouseClick(wizard->manualAddButton(), Qt::LeftButton);
        QVERIFY(wizard->manualAddButton()->isChecked());
        QTest::mouseClick(wizard->okButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil([wizard] { return !wizard->isVisible(); }));
        QCOMPARE(window->tabBar()->currentId(), int(FuncWidget_DeviceManager));
        QVERIFY(qobject_cast<CDeviceManagerWidget*>(window->currentPage()));
        QCOMPARE(model(MODEL_DEVICE_LIST)->rowCount(), 0);
    }

    // One recorder by hand through the add dialog, three found by the LAN search: all four come
    // online in the page's device list and in the user's devices.db.
    void addDevicesOnTheDeviceManagerPage()
    {
        auto* page = openPage<CDeviceManagerWidget>(FuncWidget_DeviceManager);
        QVERIFY(page);

        QVERIFY(addByHand(kLobby));
        QVERIFY(rowWith(model(MODEL_DEVICE_LIST), ModelRole::Id, qlonglong(deviceAt(kLobby.address))) >= 0);

        // The LAN search lists the world's recorders not added yet; the operator ticks three.
        pagetest::GuiThreadSpy ended(CGlobalLogic::instance(), &CGlobalLogic::searchDeviceEnded);
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil([&] { return ended.count() >= 1 && page->searchButton()->isEnabled(); },
                                    15000));
        QStandardItemModel* lan = model(MODEL_LAN_SEARCH);
        QCOMPARE(rowWith(lan, ModelRole::Address, QString::fromLatin1(kLobby.address)), -1);
        QCOMPARE(rowWith(lan, ModelRole::Address, QStringLiteral("127.0.0.57")), -1); // not on the LAN
        for (int row = 0; row < lan->rowCount(); ++row)
            lan->item(row, 0)->setCheckState(Qt::Unchecked);
        for (const DayDevice* d : {&kHall, &kDock, &kStore}) {
            const int row = rowWith(lan, ModelRole::Address, QString::fromLatin1(d->address));
            QVERIFY2(row >= 0, d->address);
            lan->item(row, 0)->setCheckState(Qt::Checked);
        }
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        for (const DayDevice* d : {&kLobby, &kHall, &kDock, &kStore})
            QVERIFY2(pagetest::waitUntil([d] { return online(deviceAt(d->address)); }, 15000), d->address);
        QCOMPARE(rowWith(lan, ModelRole::Address, QString::fromLatin1(kHall.address)), -1);
        QVERIFY(model(MODEL_DEVICE_LIST)->rowCount() >= 4);
        // The world saw the four logins.
        for (const DayDevice* d : {&kLobby, &kHall, &kDock, &kStore})
            QVERIFY(devsim::World::instance().stats(d->worldId).logins >= 1);
    }

    // Sixteen windows: the four recorders' channels double-clicked in the tree, each window
    // playing and showing a picture with many colours on the X screen.
    void sixteenWindowLiveView()
    {
        auto* page = openPage<CRealPlayWidget>(FuncWidget_Monitor1);
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        QTest::mouseClick(page->toolBar()->splitButton(16), Qt::LeftButton);
        QCOMPARE(page->getWindowMode(), 16);
        page->display()->grid()->slot_setActiveWnd(page->display()->grid()->wndAt(0));
        CDeviceTreeView* view = page->tree()->tree()->view();
        view->expandAll();
        QList<int> tags;
        for (const DayDevice* d : {&kLobby, &kHall, &kDock, &kStore}) {
            const long id = deviceAt(d->address);
            QStandardItem* device = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, id);
            QVERIFY(device);
            QVERIFY(pagetest::waitUntil([&] { return device->rowCount() == d->channels; }));
            for (int c = 0; c < d->channels; ++c) {
                doubleClick(view, device->child(c)->index());
                tags << int(id | c << 24);
            }
        }
        QCOMPARE(tags.size(), 16);
        for (int i = 0; i < 16; ++i) {
            CVideoWidget* cell = page->display()->grid()->widgetByWnd(page->display()->grid()->wndAt(i));
            QVERIFY2(pagetest::waitUntil([cell] { return cell->isPlaying(); }, 20000),
                     qPrintable(QStringLiteral("window %1").arg(i)));
            QCOMPARE(page->display()->getWindowTag(i), tags[i]);
            QVERIFY2(pagetest::waitUntil([&] { return m_screen.colours(frameOnScreen(cell)) >= 8; }, 15000),
                     qPrintable(QStringLiteral("window %1").arg(i)));
        }
        int streams = 0;
        for (const DayDevice* d : {&kLobby, &kHall, &kDock, &kStore})
            streams += devsim::World::instance().stats(d->worldId).streams;
        QCOMPARE(streams, 16);
    }

    // The operator turns the motion alarm and its sound on, puts a recorder's camera on a floor
    // plan, and an alarm raised in the world shows everywhere: the e-map label flashes, the desktop
    // tip counts it, the alarm list has its row, the sound plays and the alarm log keeps it.
    void alarmShowsInTheListTipAndMap()
    {
        auto* config = openPage<CAlarmConfigWidget>(FuncWidget_AlarmConfig);
        QVERIFY(config);
        CAlarmGlobalConfigWidget* global = config->globalConfig();
        global->showBox(CAlarmGlobalConfigWidget::MotionRow)->setChecked(true);
        global->soundBox(CAlarmGlobalConfigWidget::MotionRow)->setChecked(true);
        global->showBox(CAlarmGlobalConfigWidget::IOAlarmRow)->setChecked(true);
        global->applyButton()->click();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));

        // A floor plan from the operator's pictures, the lobby's second camera dropped on it.
        auto* map = openPage<CEMapWidget>(FuncWidget_EMap);
        QVERIFY(map);
        const QString plan = m_files.path() + QStringLiteral("/floor.png");
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(plan, "PNG"));
        pagetest::chooser().answer(plan);
        pagetest::answerNextDialog<CEditMapSources>([](CEditMapSources* dialog) {
            dialog->nameEdit()->setText(QStringLiteral("Ground floor"));
            dialog->okButton()->click();
        });
        // The first map comes from the menu of the empty "Maps" tree.
        QStandardItemModel* maps = model(MODEL_EMAP);
        QCOMPARE(maps->rowCount(), 0);
        QCOMPARE(map->tabWidget()->currentIndex(), 0);
        QVERIFY(QTest::qWaitForWindowExposed(map->window()));
        CDeviceTreeView* mapTree = map->mapTree();
        const QPoint empty(30, 30);
        QVERIFY(!mapTree->indexAt(empty).isValid());
        const QStringList offered = pagetest::pickFromMenu(
            [mapTree, empty] { pagetest::windowClick(mapTree->viewport(), Qt::RightButton, empty); },
            QStringLiteral("Add Map"));
        QCOMPARE(offered, QStringList{QStringLiteral("Add Map")});
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        // The picture is copied off the GUI thread; the map comes once the copy has ended.
        QTRY_COMPARE_WITH_TIMEOUT(maps->rowCount(), 1, 30000);
        QCOMPARE(maps->item(0)->text(), QStringLiteral("Ground floor"));
        map->onViewItemLClicked(maps->item(0)->index());
        if (!map->view()->editMode())
            map->view()->editButton()->click();
        QVERIFY(map->view()->editMode());
        const long lobby = deviceAt(kLobby.address);
        map->onChannelItemLClicked(channelRow(lobby, 1));
        CEMapWidget::setDragRunner(
            [map](QDrag* drag) { map->view()->handleDrop(drag->mimeData(), QPoint(200, 150)); });
        map->onChannelDraged();
        CEMapWidget::setDragRunner({});
        QCOMPARE(maps->item(0)->rowCount(), 1);
        map->view()->editButton()->click();
        QVERIFY(!map->view()->editMode());
        const QString key = emap::cameraKey(lobby, 1);
        auto label = [map, key]() -> CMapLabelItem* {
            for (CMapScene* scene : map->view()->scenes()) {
                if (auto* item = qobject_cast<CMapLabelItem*>(scene->itemById(key)))
                    return item;
            }
            return nullptr;
        };
        QVERIFY(label());
        QCOMPARE(label()->text(), QStringLiteral("Lobby NVR:Channel2"));
        QVERIFY(!label()->flashing());

        auto* tip = qobject_cast<CDesktopInfoTipWidget*>(
            CFuncWidgetManager::instance()->existingWidget(FuncWidget_DesktopTip));
        QVERIFY(tip);
        QVERIFY(tip->isVisible());
        const int before = tip->infoLabel()->text().toInt();
        const int alarmLogs = logRows(
            QStringLiteral("DeviceID=%1 and ChannelID=1 and SubLogType=1").arg(lobby), "alarmLogInfo");
        RecordingPlayer sound;
        devsim::World::instance().raiseAlarm(kLobby.worldId, 1, devsim::AlarmKind::Motion, 0);
        QVERIFY(pagetest::waitUntil([&] { return label()->flashing(); }, 10000));
        QVERIFY(pagetest::waitUntil([&] { return tip->infoLabel()->text().toInt() == before + 1; }, 10000));
        QVERIFY(pagetest::waitUntil([&] { return !sound.played.isEmpty(); }, 10000));
        QCOMPARE(sound.played.first(), CGlobalData::instance()->getSoundDir() + QStringLiteral("motion.wav"));
        // The alarm input of the same camera: not a motion alarm, so the alarm log keeps it too.
        devsim::World::instance().raiseAlarm(kLobby.worldId, 1, devsim::AlarmKind::LocalInput, 0);
        QVERIFY(pagetest::waitUntil(
            [&] {
                return logRows(QStringLiteral("DeviceID=%1 and ChannelID=1 and SubLogType=1").arg(lobby),
                               "alarmLogInfo") > alarmLogs;
            },
            10000));
        QVERIFY(pagetest::waitUntil([&] { return tip->infoLabel()->text().toInt() == before + 2; }, 10000));

        auto* list = openPage<CAlarmInfoWidget>(FuncWidget_AlarmInfo);
        QVERIFY(list);
        QAbstractItemModel* rows = list->table()->model();
        QVERIFY(rows->rowCount() >= 2);
        const int last = rows->rowCount() - 1;
        const struct
        {
            int row;
            const char* kind;
        } expected[] = {{last - 1, "Motion Detect"}, {last, "Exteranl"}};
        for (const auto& e : expected) {
            QCOMPARE(rows->index(e.row, 1).data().toString(), QStringLiteral("Unprocess"));
            QVERIFY2(rows->index(e.row, 2).data().toString().startsWith(QLatin1String(e.kind)),
                     qPrintable(rows->index(e.row, 2).data().toString()));
            QCOMPARE(rows->index(e.row, 4).data().toString(), QString::fromLatin1(kLobby.name));
            QCOMPARE(rows->index(e.row, 5).data().toString(), QStringLiteral("2"));
        }
        QCOMPARE(list->countButton()->text(), QStringLiteral("%1/%1").arg(rows->rowCount()));

        // The alarm ends in the world: the label stops.
        devsim::World::instance().raiseAlarm(kLobby.worldId, 1, devsim::AlarmKind::Motion, 1);
        QVERIFY(pagetest::waitUntil([&] { return !label()->flashing(); }, 10000));
    }

    // The day's recordings of the lobby's first camera, searched on the playback page: the list
    // has the world's recordings, and a double-clicked row plays a moving picture in a window.
    void searchAndPlayTheDaysRecordings()
    {
        auto* page = openPage<CPlaybackWidget>(FuncWidget_Playback);
        QVERIFY(page);
        const long lobby = deviceAt(kLobby.address);
        // The operator ticks the channel in the page's tree.
        QStandardItemModel* tree = model(MODEL_CHECK_TREE);
        QStandardItem* channel = nullptr;
        for (int g = 0; g < tree->rowCount(); ++g) {
            for (int d = 0; d < tree->item(g)->rowCount(); ++d) {
                QStandardItem* device = tree->item(g)->child(d);
                if (device->data(ModelRole::Id).toLongLong() == lobby && device->rowCount() > 0)
                    channel = device->child(0);
            }
        }
        QVERIFY(channel);
        channel->setCheckState(Qt::Checked);
        page->searchTabs()->setCurrentIndex(1);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 begin = now - 3 * 3600;
        page->deviceSearch()->beginEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(begin));
        page->deviceSearch()->endEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(now));
        int inWorld = 0;
        for (const devsim::Recording& r : devsim::World::instance().recordings(kLobby.worldId, 0))
            inWorld += r.overlaps(begin, now) ? 1 : 0;
        QVERIFY(inWorld > 0);
        page->deviceSearch()->searchButton()->click();
        QStandardItemModel* rows = page->recordList()->model();
        QVERIFY2(pagetest::waitUntil([&] { return rows->rowCount() == inWorld; }, 15000),
                 qPrintable(QStringLiteral("%1 of %2").arg(rows->rowCount()).arg(inWorld)));
        for (int row = 0; row < rows->rowCount(); ++row)
            QCOMPARE(rows->item(row)->data(RecordChannelRole).toInt(), 0);
        QVERIFY(page->recordList()->isVisible());

        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        doubleClick(page->recordList()->tableView(), rows->index(0, 1));
        QVERIFY(
            pagetest::waitUntil([] { return CGlobalLogic::instance()->getPlaybackStatus(256) == 1; }, 15000));
        CVideoWidget* cell =
            page->displayWidget()->grid()->widgetByWnd(page->displayWidget()->grid()->wndAt(0));
        QVERIFY(pagetest::waitUntil([cell] { return cell->isPlaying(); }, 10000));
        QCOMPARE(long(page->displayWidget()->getWindowTag(0)), lobby);
        QVERIFY(pagetest::waitUntil([&] { return m_screen.colours(frameOnScreen(cell)) >= 8; }, 15000));
        const std::vector<lvtest::Rgb> first = m_screen.grab(frameOnScreen(cell));
        QVERIFY(pagetest::waitUntil([&] { return m_screen.grab(frameOnScreen(cell)) != first; }, 10000));
        QCOMPARE(devsim::World::instance().stats(kLobby.worldId).playbacks, 1);
    }

    // The gate camera on the wall: a scheme with the decoder on it, the decoder's preview opened
    // by a double click, the camera dropped on its first window; the decoder in the world now
    // connects that channel to the camera.
    void putACameraOnTheTvWall()
    {
        QVERIFY(addByHand(kDecoder));
        QVERIFY(addByHand(kGate));
        const long decoder = deviceAt(kDecoder.address);
        const long gate = deviceAt(kGate.address);
        auto* page = openPage<CDecCofingPanel>(FuncWidget_Decoder);
        QVERIFY(page);
        pagetest::answerNextDialog<CInputDialog>([](CInputDialog* d) { d->okButton()->click(); });
        page->newButton()->click();
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        QVERIFY(tvwalltest::dropOnScene(
            page->scene(), {100, 50},
            tvwalltest::rowsData({tvwalltest::deviceRow(decoder, QString::fromLatin1(kDecoder.name), 3, 2)})
                .get()));
        CDecoderItem* item = page->scene()->decoderItem(decoder);
        QVERIFY(item);
        page->saveButton()->click();
        QVERIFY(!page->isUnsaved());
        const QPointF at = item->sceneBoundingRect().center();
        tvwalltest::mouse(page->scene(), QEvent::GraphicsSceneMousePress, at, Qt::LeftButton, Qt::LeftButton);
        tvwalltest::mouse(page->scene(), QEvent::GraphicsSceneMouseRelease, at, Qt::LeftButton, Qt::NoButton);
        tvwalltest::mouse(page->scene(), QEvent::GraphicsSceneMouseDoubleClick, at, Qt::LeftButton,
                          Qt::LeftButton);
        tvwalltest::mouse(page->scene(), QEvent::GraphicsSceneMouseRelease, at, Qt::LeftButton, Qt::NoButton);
        CDecoderDisplayBox* box = page->displayBox();
        QVERIFY(box);
        QVERIFY(pagetest::waitUntil([box] { return box->isVisible(); }));

        CVideoWidget* window = box->videoWnd()->widgetByWnd(box->videoWnd()->wndAt(0));
        QVERIFY(window);
        QVERIFY(tvwalltest::dropOnWidget(reinterpret_cast<QWidget*>(window->renderFrame()),
                                         tvwalltest::rowsData({tvwalltest::channelRow(gate, 0)}).get()));
        QVERIFY(pagetest::toasts().all().isEmpty());
        QCOMPARE(box->wndText(0), QStringLiteral("Gate Camera:1"));
        // The world's decoder holds the camera in its first digital channel.
        const auto connected = [] {
            // The record is 1.2 MB: on the heap, not the stack.
            auto record = std::make_unique<DIGIT_CHANNEL_CONFIG_INFO>();
            const std::vector<uint8_t> bytes =
                devsim::World::instance().configRecord(kDecoder.worldId, SENDRA_CMD_DIGITAL_CHANNEL, -1);
            std::memcpy(static_cast<void*>(record.get()), bytes.data(),
                        std::min(bytes.size(), sizeof *record));
            const REMOTE_CHANNEL_CFG& entry = record->channels[0].sources[0];
            return record->channels[0].enabled == 1 && entry.inUse == 1 &&
                   QByteArray(entry.address) == QByteArray(kGate.address) && entry.remoteChannel == 0;
        };
        QVERIFY(pagetest::waitUntil(connected, 10000));
        box->close();
    }

    // One configuration page of each kind read from the lobby recorder and saved: the world keeps
    // each change, and the page opened again shows it.
    void configurationPagesKeepTheirChanges()
    {
        auto* window = openPage<CDeviceConfigWidget>(FuncWidget_DeviceConfig);
        QVERIFY(window);
        confighost::ConfigPageHarness host;
        QCOMPARE(host.window(), window);
        const long lobby = deviceAt(kLobby.address);
        devsim::World& world = devsim::World::instance();
        const auto loaded = [](CConfigPageBase* page) {
            return page && confighost::ConfigPageHarness::waitLoaded(page, 10000) && page->recordLoaded();
        };

        // Encode: the first camera's main stream at another resolution.
        QVERIFY(host.bind(lobby, 0));
        auto* encode = qobject_cast<CEncodeConfig*>(host.showFunction(18));
        QVERIFY(encode);
        CEncodeMediaConfig* media = encode->mediaPage();
        QVERIFY(pagetest::waitUntil([media] { return media->isEnabled(); }, 10000));
        QComboBox* resolution = media->form().comboBoxResolutionMain;
        QVERIFY(pagetest::waitUntil([resolution] { return resolution->count() > 1; }, 10000));
        const QString before = resolution->currentText();
        const int other = resolution->currentIndex() == 0 ? 1 : 0;
        const QString chosen = resolution->itemText(other);
        resolution->setCurrentIndex(other);
        const int32_t chosenValue = media->record()->channels[0].main.format.resolution;
        pagetest::GuiThreadSpy saved(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigSaved);
        encode->applyButton()->click();
        QVERIFY(pagetest::waitUntil([&] { return saved.count() >= 1; }, 10000));
        const std::vector<uint8_t> encodeRecord = world.configRecord(kLobby.worldId, SENDRA_CMD_ENCODE, -1);
        QVERIFY(encodeRecord.size() >= offsetof(configrecords::ENCODE_CONFIG_INFO, channels) + 64);
        int32_t stored = -1;
        std::memcpy(&stored,
                    encodeRecord.data() + offsetof(configrecords::ENCODE_CONFIG_INFO, channels) +
                        offsetof(configrecords::SDK_VIDEO_FORMAT, resolution),
                    sizeof stored);
        QCOMPARE(stored, chosenValue);
        window->onReturnMainPanel();
        window->onFunctionSelected(18);
        QVERIFY(pagetest::waitUntil([media] { return media->isEnabled(); }, 10000));
        QVERIFY2(pagetest::waitUntil([&] { return resolution->currentText() == chosen; }, 10000),
                 qPrintable(before + QStringLiteral(" -> ") + resolution->currentText()));

        // Network: the RTSP port.
        QVERIFY(host.bind(lobby, -1));
        const auto rtspTab = [&]() -> CConfigPageBase* {
            auto* tab = qobject_cast<CNetworkConfig*>(host.showFunction(17));
            CConfigPageBase* page = tab ? tab->page(CNetworkConfig::RowRTSP) : nullptr;
            if (page)
                tab->tabs()->setCurrentWidget(page);
            return loaded(page) ? page : nullptr;
        };
        CConfigPageBase* rtsp = rtspTab();
        QVERIFY(rtsp);
        rtsp->findChild<QLineEdit*>("lineEditPort")->setText(QStringLiteral("8554"));
        qobject_cast<CNetworkConfig*>(window->currentPage())->applyButton()->click();
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().contains(QStringLiteral("RTSP Save Config Success")); }, 10000));
        const std::vector<uint8_t> service =
            world.configRecord(kLobby.worldId, SENDRA_CMD_NET_SERVICE + netrecord::kServiceRtsp, -1);
        QCOMPARE(int(service.size()), int(netrecord::kRtspBlockSize));
        int32_t port = 0;
        std::memcpy(&port, service.data() + 72, 4);
        QCOMPARE(port, 8554);
        rtsp = rtspTab();
        QVERIFY(rtsp);
        QCOMPARE(rtsp->findChild<QLineEdit*>("lineEditPort")->text(), QStringLiteral("8554"));

        // Alarm input: the second input's sensor becomes normally open.
        QVERIFY(host.bind(lobby, 1));
        auto* input = qobject_cast<CAlarmInputConfig*>(host.showFunction(24));
        QVERIFY(loaded(input));
        auto* type = input->findChild<QComboBox*>("comboBoxType");
        QVERIFY(type);
        type->setCurrentIndex(type->findText(QStringLiteral("Normal Open")));
        QToolButton* apply = nullptr;
        for (QToolButton* b : input->findChildren<QToolButton*>()) {
            if (b->text() == QLatin1String("Apply") && b->isVisible())
                apply = b;
        }
        QVERIFY(apply);
        const int writes = world.stats(kLobby.worldId).configWrites;
        apply->click();
        QVERIFY(
            pagetest::waitUntil([&] { return world.stats(kLobby.worldId).configWrites > writes; }, 10000));
        int32_t sensor = -1;
        QVERIFY(pagetest::waitUntil(
            [&] {
                const std::vector<uint8_t> held = world.configRecord(kLobby.worldId, SENDRA_CMD_ALARM_IN, 1);
                if (held.size() < 163876)
                    return false;
                std::memcpy(&sensor, held.data() + 163872, 4);
                return sensor == 1;
            },
            10000));
        window->onReturnMainPanel();
        host.showFunction(24);
        QVERIFY(loaded(input));
        QCOMPARE(type->currentText(), QStringLiteral("Normal Open"));

        // Storage: the read-only partition set to read and write, asked and confirmed.
        QVERIFY(host.bind(lobby, -1));
        auto* disks = qobject_cast<CDiskConfig*>(host.showFunction(26));
        QVERIFY(loaded(disks));
        int readOnly = -1;
        for (int r = 0; r < disks->model()->rowCount(); ++r) {
            if (disks->model()->index(r, 0).data().toString() == QLatin1String("1-2"))
                readOnly = r;
        }
        QVERIFY(readOnly >= 0);
        QCOMPARE(disks->model()->index(readOnly, 1).data().toString(), QStringLiteral("Read Only"));
        QTableView* table = disks->tableView();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(disks->model()->index(readOnly, 2)).center());
        pagetest::answerNextBox(QStringLiteral("Yes"));
        disks->operationButton(CDiskConfig::ReadWrite)->click();
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().contains(QStringLiteral("Save success")); }, 10000));
        QVERIFY(pagetest::waitUntil(
            [&] {
                return disks->model()->index(readOnly, 1).data().toString() == QLatin1String("Read/Wirte");
            },
            10000));
        window->onReturnMainPanel();
    }

    // A record disk chosen on the record settings page; the first live window recorded by its
    // button: the file is written on the disk, and the playback page's local search lists it.
    void recordFromAWindow()
    {
        const QString disk = m_volumes.addWritable(QStringLiteral("rec"), 100 * recordplantest::kGiB,
                                                   50 * recordplantest::kGiB);
        auto* settings = openPage<CRecordSettings>(FuncWidget_RecordSettings);
        QVERIFY(settings);
        QVERIFY(pagetest::waitUntil([&] { return settings->diskBoxes().contains(disk); }));
        settings->diskBoxes().value(disk)->setChecked(true);
        QToolButton* apply = nullptr;
        for (QToolButton* b : settings->findChildren<QToolButton*>()) {
            if (b->text() == QLatin1String("Apply"))
                apply = b;
        }
        QVERIFY(apply);
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));

        auto* live = openPage<CRealPlayWidget>(FuncWidget_Monitor1);
        QVERIFY(live);
        auto* cell = qobject_cast<CMonitorWidget*>(
            live->display()->grid()->widgetByWnd(live->display()->grid()->wndAt(0)));
        QVERIFY(cell);
        QVERIFY(cell->isPlaying());
        const auto recorded = [&disk] {
            QStringList files;
            QDirIterator it(disk, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo file(it.next());
                if (file.size() > 0)
                    files << file.filePath();
            }
            return files;
        };
        QVERIFY(recorded().isEmpty());
        cell->recordButton()->click();
        QVERIFY(pagetest::waitUntil([] { return Pelko_Client_isRecording(0) == 1; }, 20000));
        QVERIFY(pagetest::waitUntil([cell] { return cell->recordButton()->isChecked(); }));
        QVERIFY(pagetest::waitUntil([&] { return !recorded().isEmpty(); }, 15000));
        cell->recordButton()->click();
        QVERIFY(pagetest::waitUntil([] { return Pelko_Client_isRecording(0) == 0; }, 20000));
        QVERIFY(pagetest::waitUntil([cell] { return !cell->recordButton()->isChecked(); }));
        const QStringList files = recorded();
        QCOMPARE(files.size(), 1);
        QVERIFY(QFileInfo(files.at(0)).size() > 1024);

        // The local search of the playback page finds the file for the lobby's first camera.
        auto* playback = openPage<CPlaybackWidget>(FuncWidget_Playback);
        QVERIFY(playback);
        playback->searchTabs()->setCurrentIndex(0);
        const QDateTime now = QDateTime::currentDateTime();
        playback->localSearch()->beginEdit()->setDateTime(now.addSecs(-3600));
        playback->localSearch()->endEdit()->setDateTime(now.addSecs(600));
        playback->localSearch()->searchButton()->click();
        QStandardItemModel* rows = playback->recordList()->model();
        QVERIFY(pagetest::waitUntil([rows] { return rows->rowCount() >= 1; }, 10000));
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rows->item(0)->data(RecordChannelRole).toInt(), 0);
    }

    // The lobby's short motion recording of the fourth camera downloaded from the playback page's
    // list: the row ends at 100 % and the file holds the world's recording frame for frame.
    void downloadARecording()
    {
        auto* page = openPage<CPlaybackWidget>(FuncWidget_Playback);
        QVERIFY(page);
        const long lobby = deviceAt(kLobby.address);
        QStandardItemModel* tree = model(MODEL_CHECK_TREE);
        for (int g = 0; g < tree->rowCount(); ++g) {
            for (int d = 0; d < tree->item(g)->rowCount(); ++d) {
                QStandardItem* device = tree->item(g)->child(d);
                for (int c = 0; c < device->rowCount(); ++c)
                    device->child(c)->setCheckState(
                        device->data(ModelRole::Id).toLongLong() == lobby && c == 3 ? Qt::Checked
                                                                                    : Qt::Unchecked);
            }
        }
        devsim::Recording motion;
        for (const devsim::Recording& r : devsim::World::instance().recordings(kLobby.worldId, 3)) {
            if (r.type == devsim::RecordType::Motion)
                motion = r;
        }
        QVERIFY(!motion.fileName.empty());
        page->searchTabs()->setCurrentIndex(1);
        page->deviceSearch()->beginEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(motion.begin - 60));
        page->deviceSearch()->endEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(motion.end + 60));
        page->deviceSearch()->searchButton()->click();
        CPlaybackRecordList* list = page->recordList();
        int row = -1;
        QVERIFY(pagetest::waitUntil(
            [&] {
                for (int r = 0; r < list->model()->rowCount(); ++r) {
                    if (QByteArray(list->recordFromItem(r).FileName) == QByteArray(motion.fileName.c_str()))
                        row = r;
                }
                return row >= 0;
            },
            15000));
        QCOMPARE(list->model()->item(row)->data(RecordChannelRole).toInt(), 3);
        list->fileButton(row)->click();
        QVERIFY(pagetest::waitUntil(
            [&] { return list->model()->item(row)->data(ProgressRole).toInt() >= 1000; }, 30000));
        QVERIFY(pagetest::waitUntil(
            [&] { return list->fileButton(row)->toolTip() == QLatin1String("Go to File"); }));
        const QString path = list->model()->item(row)->data(DownloadPathRole).toString();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();

        WorldRecording world;
        QVERIFY(world.fetch(kLobby, 3, motion.fileName));
        QCOMPARE(int(world.frames.size()), int(motion.end - motion.begin) * 25);
        QVERIFY(holdsFrames(bytes, world.frames));
    }

    // The lobby's second camera turned with the PTZ pad of its window, and a snapshot of it taken
    // with the window's button: the device sees the move and its stop, the snapshot shows in its
    // dialog and, saved there, lies in the user's picture folder.
    void ptzAndASnapshot()
    {
        auto* live = openPage<CRealPlayWidget>(FuncWidget_Monitor1);
        QVERIFY(live);
        CVideoWnd* grid = live->display()->grid();
        auto* cell = qobject_cast<CMonitorWidget*>(grid->widgetByWnd(grid->wndAt(1)));
        QVERIFY(cell && cell->isPlaying());
        grid->slot_setActiveWnd(grid->wndAt(1));
        QCOMPARE(live->currentWindow(), 1);
        devsim::World& world = devsim::World::instance();
        const int before = world.stats(kLobby.worldId).ptzCommands;
        QTest::mouseClick(cell->ptzButton(), Qt::LeftButton);
        CPTZButtons* pad = grid->ptzPanel()->pad();
        QVERIFY(pad->isVisible());
        // Pressed and released a little off the right-hand wedge's centre line.
        const QPoint at = CPTZButtons::ringPoint(33, 10);
        QWidget* target = pad->childAt(at) ? pad->childAt(at) : pad;
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(pad, at));
        QVERIFY(pagetest::waitUntil([&] { return world.stats(kLobby.worldId).ptzCommands == before + 1; }));
        QVERIFY(!world.stats(kLobby.worldId).lastPtzStop);
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(pad, at));
        QVERIFY(pagetest::waitUntil([&] { return world.stats(kLobby.worldId).ptzCommands == before + 2; }));
        const devsim::DeviceStats seen = world.stats(kLobby.worldId);
        QCOMPARE(seen.lastPtzChannel, 1);
        QVERIFY(seen.lastPtzStop);

        pagetest::GuiThreadSpy captured(CGlobalLogic::instance(), &CGlobalLogic::capturePicture);
        bool loaded = false;
        QString device;
        pagetest::answerNextDialog<CCaptureDialog>([&](CCaptureDialog* dialog) {
            loaded = dialog->isLoaded();
            device = dialog->deviceLabel()->text();
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        });
        QTest::mouseClick(cell->snapshotButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil([&] { return !captured.isEmpty(); }, 10000));
        const QString path = captured.at(0).at(3).toString();
        QCOMPARE(captured.at(0).at(0).toLongLong(), qlonglong(deviceAt(kLobby.address)));
        QCOMPARE(captured.at(0).at(1).toInt(), 1);
        QVERIFY2(QFileInfo(path).absolutePath().startsWith(userFolder(QStringLiteral("admin"))),
                 qPrintable(path));
        QVERIFY2(pagetest::waitUntil([&] { return QImage(path).size() == QSize(352, 288); }),
                 qPrintable(path));
        QVERIFY(pagetest::waitUntil([] { return pagetest::pendingDialogHooks() == 0; }));
        QVERIFY(loaded);
        QCOMPARE(device, QString::fromLatin1(kLobby.name));
    }

    // The administrator adds an operator on the user page and leaves them the live view, playback
    // and PTZ only, through the rights dialog of their card.
    void addAnOperatorWithLimitedRights()
    {
        auto* page = openPage<CUserManageWidget>(FuncWidget_UserManage);
        QVERIFY(page);
        CUserListWidget* list = page->userList();
        const int cards = list->cards().size();
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        QCOMPARE(list->cards().size(), cards + 1);
        CUserInfoWidget* card = list->cards().last();
        QCOMPARE(card->userInfo().Type, 1);
        QCOMPARE(QString::fromLocal8Bit(card->userInfo().Name), QString::fromLatin1(kOperator));
        pagetest::answerNextDialog<CUserAuthorityWidget>([](CUserAuthorityWidget* dialog) {
            // Rows: live view, playback, PTZ, device configuration, device manager, client log,
            // alarm configuration, e-map, client configuration, recording.
            for (int row = 0; row < dialog->model()->rowCount(); ++row)
                dialog->model()->item(row, 0)->setCheckState(row < 3 ? Qt::Checked : Qt::Unchecked);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(card->userButton(), Qt::LeftButton);
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        QVERIFY(pagetest::waitUntil([] { return storedRights(QString::fromLatin1(kOperator)) == 0x7; }));
        QCOMPARE(card->userInfo().Right, 0x7);
        // A password on the card, or the operator could not log in for the shift.
        QTest::mouseClick(card->editButton(), Qt::LeftButton);
        for (QLineEdit* edit : {card->passwordEdit(), card->confirmEdit()}) {
            edit->clear();
            QTest::keyClicks(edit, QString::fromLatin1(kOperatorPassword));
        }
        QTest::mouseClick(card->okButton(), Qt::LeftButton);
        QCOMPARE(QByteArray(card->userInfo().Password), QByteArray(kOperatorPassword));
    }

    // The day ends with the live view open; the settings page keeps the last view for tomorrow.
    void keepTheLastViewForTomorrow()
    {
        auto* settings = openPage<CSystemConfigWidget>(FuncWidget_SystemConfig);
        QVERIFY(settings);
        CSysBaseConfig* form = settings->basicConfig();
        form->resumePreviewBox()->setChecked(true);
        form->showWizardBox()->setChecked(false);
        // The program is in English under the system locale's name: the language box says so, and
        // Apply asks for no restart.
        QCOMPARE(form->languageBox()->currentData().toString(), QStringLiteral("English"));
        QString asked;
        pagetest::answerNextBox(QStringLiteral("No"), &asked);
        QTest::mouseClick(form->applyButton(), Qt::LeftButton);
        CMessageBox::setAnswerHook(nullptr);
        QCOMPARE(asked, QString());
        QCOMPARE(QSettings(userFolder(QStringLiteral("admin")) + QStringLiteral("/config.ini"),
                           QSettings::IniFormat)
                     .value(QStringLiteral("Monitor/ResumePreview"))
                     .toBool(),
                 true);
        auto* live = openPage<CRealPlayWidget>(FuncWidget_Monitor1);
        QVERIFY(live);
        QCOMPARE(live->getWindowMode(), 16);
        g_lastViewTags.clear();
        for (int i = 0; i < 16; ++i)
            g_lastViewTags << live->display()->getWindowTag(i);
        QVERIFY(!g_lastViewTags.contains(0));
    }

private:
    lvtest::XScreen m_screen;
    QTemporaryDir m_files;                     // the operator's own pictures and downloads
    recordplantest::ScriptedVolumes m_volumes; // the computer's disks, as the record pages see them
};

// The operator's shift: logged in through the dialog with the rights the administrator left
// them, the pages they may not open are refused with a toast and stay closed.
class OperatorShift : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        stepBegins();
        pagetest::toasts().clear();
    }

    void logInAsTheOperator()
    {
        QVERIFY(mainWindow());
        const Pelko_UserInfo user = loggedInUser();
        QCOMPARE(QString::fromLocal8Bit(user.Name), QString::fromLatin1(kOperator));
        QCOMPARE(user.Type, 1);
        QCOMPARE(user.Right, 0x7);
    }

    void pagesWithoutTheRightAreRefused_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("device manager") << int(FuncWidget_DeviceManager);
        QTest::newRow("device configuration") << int(FuncWidget_DeviceConfig);
        QTest::newRow("alarm configuration") << int(FuncWidget_AlarmConfig);
        QTest::newRow("e-map") << int(FuncWidget_EMap);
        QTest::newRow("client log") << int(FuncWidget_Log);
    }
    void pagesWithoutTheRightAreRefused()
    {
        QFETCH(int, page);
        CTarvoMainWidget* window = mainWindow();
        QWidget* before = window->currentPage();
        window->onSelectedFuction(page);
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("No Power!")});
        QCOMPARE(window->currentPage(), before);
        QVERIFY(!window->tabBar()->tabIds().contains(page));
    }

    void pagesWithTheRightOpen()
    {
        QVERIFY(openPage<CRealPlayWidget>(FuncWidget_Monitor1));
        // Two clicks of the operator: the event loop turns in between, as it does on a desk.
        QCoreApplication::processEvents();
        QVERIFY(openPage<CPlaybackWidget>(FuncWidget_Playback));
        QVERIFY(pagetest::toasts().all().isEmpty());
    }
};

// A cloud account's session: logged in as "Cloud" through the dialog, the account's recorder is
// the device list and comes online with its channels.
class CloudAccount : public QObject
{
    Q_OBJECT

private slots:
    void init() { stepBegins(); }

    void theAccountsDeviceComesOnline()
    {
        QCOMPARE(QString::fromLocal8Bit(loggedInUser().Name), QStringLiteral("dayshift"));
        QStandardItemModel* list = model(MODEL_DEVICE_LIST);
        QVERIFY(pagetest::waitUntil([list] { return list->rowCount() == 1; }));
        const long id = long(list->item(0, 0)->data(ModelRole::Id).toLongLong());
        QVERIFY(pagetest::waitUntil([id] { return online(id); }, 15000));
        QStandardItem* device = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, id);
        QVERIFY(device);
        QVERIFY(pagetest::waitUntil([device] { return device->rowCount() == kStore.channels; }));
        QVERIFY(devsim::World::instance().stats(kStore.worldId).logins >= 2);
    }
};

// The next morning: the administrator starts the program again, and yesterday's live view
// comes back by itself with its sixteen windows playing.
class NextMorning : public QObject
{
    Q_OBJECT

private slots:
    void init() { stepBegins(); }

    void theLastViewReopens()
    {
        QCOMPARE(QString::fromLocal8Bit(loggedInUser().Name), QStringLiteral("admin"));
        QCOMPARE(g_lastViewTags.size(), 16);
        auto* live = qobject_cast<CRealPlayWidget*>(
            CFuncWidgetManager::instance()->existingWidget(FuncWidget_Monitor1));
        QVERIFY(pagetest::waitUntil([&] {
            live = qobject_cast<CRealPlayWidget*>(
                CFuncWidgetManager::instance()->existingWidget(FuncWidget_Monitor1));
            return live != nullptr;
        }));
        QCOMPARE(live->getWindowMode(), 16);
        for (int i = 0; i < 16; ++i) {
            CVideoWidget* cell = live->display()->grid()->widgetByWnd(live->display()->grid()->wndAt(i));
            QVERIFY2(pagetest::waitUntil([cell] { return cell->isPlaying(); }, 20000),
                     qPrintable(QStringLiteral("window %1").arg(i)));
            QCOMPARE(live->display()->getWindowTag(i), g_lastViewTags.at(i));
        }
        // The log of yesterday holds the administrator's logout.
        QVERIFY(logRows(QStringLiteral("LogType=0 and SubLogType=2")) >= 1);
    }

    // The user data backed up on the backup page; the gate camera removed afterwards; the
    // recovery started from the backup, which ends the program for the restore program.
    void backUpThenRemoveAndRecover()
    {
        QVERIFY(m_backup.isValid());
        auto* page = openPage<CBackupWidget>(FuncWidget_Backup);
        QVERIFY(page);
        pagetest::chooser().answer(m_backup.path());
        page->onDevicesExportPathBtnClicked();
        QCOMPARE(page->backupPathEdit()->text(), m_backup.path());
        pagetest::toasts().clear();
        page->onDevicesExportClicked();
        // The copies run off the GUI thread; the result is told once they have ended.
        QTRY_COMPARE_WITH_TIMEOUT(BackgroundTask::runningCount(), 0, 30000);
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Backup data succeed"));
        QVERIFY(QFileInfo(m_backup.path() + QStringLiteral("/devices.db")).size() > 0);

        const long gate = deviceAt(kGate.address);
        QVERIFY(gate > 0);
        auto* devices = openPage<CDeviceManagerWidget>(FuncWidget_DeviceManager);
        QVERIFY(devices);
        QStandardItemModel* list = model(MODEL_DEVICE_LIST);
        devices->onSelectAllExistDevices(0);
        const int row = rowWith(list, ModelRole::Id, qlonglong(gate));
        QVERIFY(row >= 0);
        list->item(row, 0)->setCheckState(Qt::Checked);
        QTest::mouseClick(devices->removeButton(), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil([] { return deviceAt(kGate.address) == 0; }));

        auto* backup = openPage<CBackupWidget>(FuncWidget_Backup);
        QVERIFY(backup);
        pagetest::chooser().answer(m_backup.path());
        backup->onDevicesImportPathBtnClicked();
        pagetest::launcher().clear();
        pagetest::answerNextBox(QStringLiteral("Yes"));
        // The recovery ends the event loop: it is started from the loop, as the button does.
        QTimer::singleShot(0, backup, &CBackupWidget::onDevicesImportClicked);
        QVERIFY(pagetest::waitUntil([] { return !pagetest::launcher().starts().isEmpty(); }));
        g_restore = pagetest::launcher().starts().first();
        QCOMPARE(g_restore.arguments, (QStringList{m_backup.path(), userFolder(QStringLiteral("admin"))}));
        // The restore waits for this program alone to end.
        QCOMPARE(
            g_restore.environment,
            QStringList{QStringLiteral("MOVAKO_PROGRAM_PID=%1").arg(QCoreApplication::applicationPid())});
    }

private:
    QTemporaryDir m_backup;
};

// After the restore program ran: the administrator starts again and the removed camera is back.
class AfterRecovery : public QObject
{
    Q_OBJECT

private slots:
    void init() { stepBegins(); }

    void theRecoveredDevicesAreBack()
    {
        QVERIFY(pagetest::waitUntil([] { return online(deviceAt(kGate.address)); }, 15000));
        auto* page = openPage<CDeviceManagerWidget>(FuncWidget_DeviceManager);
        QVERIFY(page);
        QVERIFY(rowWith(model(MODEL_DEVICE_LIST), ModelRole::Id, qlonglong(deviceAt(kGate.address))) >= 0);
    }
};

// Runs the program once: the user logs in through the dialog, the tests run in its event loop,
// then the user quits. The tests' failures, or -1 when the main window never showed.
int runSession(QApplication& app, int argc, char** argv, const QString& run, const QString& user,
               const QString& password, QObject* tests, const QString& account = QStringLiteral("Local"))
{
    int failures = -1;
    g_run = run;
    g_meter->begin(run, QStringLiteral("start-up and login"));
    TarvoServices services = defaultTarvoServices();
    services.trace = [&](const QString& step) {
        if (step == QLatin1String("library initialised")) {
            // The answers a test gives in place of the operator's choosers and launches.
            static QPointer<FancyMessageBox> heard;
            if (heard != FancyMessageBox::instance()) {
                heard = FancyMessageBox::instance();
                QObject::connect(heard, &FancyMessageBox::messageShown, heard,
                                 [](const QString& text) { pagetest::toasts().add(text); });
            }
            kit::setChooserHook([](const kit::ChooserRequest& r) { return pagetest::chooser().take(r); });
            kit::setLauncherHook([](const kit::ProcessStart& s) { return pagetest::launcher().record(s); });
            pagetest::answerNextDialog<CLoginDlg>([user, password, account](CLoginDlg* dialog) {
                dialog->accountBox()->setCurrentIndex(dialog->accountBox()->findText(account));
                dialog->userEdit()->clear();
                QTest::keyClicks(dialog->userEdit(), user);
                dialog->passwordEdit()->clear();
                QTest::keyClicks(dialog->passwordEdit(), password);
                QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
            });
        } else if (step == QLatin1String("main window shown")) {
            QTimer::singleShot(0, &app, [&] {
                failures = QTest::qExec(tests, argc, argv);
                g_meter->begin(run, QStringLiteral("quit"));
                // The user quits with the close button of the tab strip.
                if (CTarvoMainWidget* window = mainWindow())
                    QTest::mouseClick(window->tabBar()->closeButton(), Qt::LeftButton);
                if (mainWindow())
                    QCoreApplication::exit(0);
            });
        }
    };
    runTarvo(app, QStringLiteral("Tarvo"), QStringLiteral("Tarvo"), std::move(services));
    g_meter->end();
    kit::setChooserHook(nullptr);
    kit::setLauncherHook(nullptr);
    if (failures < 0)
        std::fprintf(stderr, "the main window never showed for %s\n", qPrintable(user));
    return failures;
}

int main(int argc, char** argv)
{
    if (!pelko::test::haveDisplay()) {
        std::fprintf(stderr, "no X display, and Xvfb did not start\n");
        return 2;
    }
    // The render frames are real X windows: the library draws into them itself.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-operator-day-XXXXXX");
    if (!appDir.isValid())
        return 2;
    appDir.setAutoRemove(std::getenv("PELKO_KEEP_APP_DIR") == nullptr);
    const QString dir = appDir.path();
    setenv("PELKO_APP_DIR", dir.toLocal8Bit().constData(), 1);
    // The single-instance guard's keys are files of the temporary folder: one for this run.
    QDir().mkpath(dir + "/tmp");
    setenv("TMPDIR", (dir + "/tmp").toLocal8Bit().constData(), 1);
    setenv("PELKO_WORLD", PELKO_DAY_WORLD, 1);
    if (!pelko::test::copyTree(QStringLiteral(PELKO_SKIN_DIR), dir + "/skin"))
        return 3;
    {
        QFile config(dir + "/config.ini");
        if (!config.open(QIODevice::WriteOnly) ||
            config.write(QByteArray("[Secrets]\ndefaultAdminPassword=") + kAdminPassword +
                         "\n[Timing]\nDeviceManagerSearch=300\nMainWindowSearch=20\n") <= 0)
            return 3;
    }

    QApplication app(argc, argv);
    DayMeter meter;
    g_meter = &meter;
    // The day, the operator's shift, the next morning: three runs of the program in turn.
    OperatorDay day;
    OperatorShift shift;
    NextMorning morning;
    const int dayFailures = runSession(app, argc, argv, QStringLiteral("day"), QStringLiteral("admin"),
                                       QString::fromLatin1(kAdminPassword), &day);
    const int shiftFailures =
        runSession(app, argc, argv, QStringLiteral("shift"), QString::fromLatin1(kOperator),
                   QString::fromLatin1(kOperatorPassword), &shift);
    CloudAccount cloud;
    const int cloudFailures = runSession(app, argc, argv, QStringLiteral("cloud"), QStringLiteral("dayshift"),
                                         QStringLiteral("day-shift-7"), &cloud, QStringLiteral("Cloud"));
    const int morningFailures =
        runSession(app, argc, argv, QStringLiteral("morning"), QStringLiteral("admin"),
                   QString::fromLatin1(kAdminPassword), &morning);
    // The restore program the backup page started, as the desktop would run it after the program.
    // The program has ended (runTarvo returned) while this process goes on to the next run: the
    // restore is told of a process that has ended in its place. Other programs on the machine
    // (another Tarvo from the same build, say) are none of its business.
    int recoveryFailures = 1;
    if (!g_restore.program.isEmpty()) {
        QProcess ended;
        ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
        const qint64 endedPid = ended.waitForStarted() ? ended.processId() : 0;
        ended.waitForFinished();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : g_restore.environment)
            environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        environment.insert(QStringLiteral("MOVAKO_PROGRAM_PID"), QString::number(endedPid));
        QProcess movako;
        movako.setProcessChannelMode(QProcess::ForwardedChannels);
        movako.setProcessEnvironment(environment);
        movako.start(QStringLiteral(PELKO_MOVAKO_PATH), g_restore.arguments);
        if (movako.waitForFinished(30000) && movako.exitCode() == 0) {
            // The start tells the restore before the login, in a box the user answers.
            QStringList told;
            CMessageBox::setAnswerHook([&told](CMessageBox* box) {
                CMessageBox::setAnswerHook(nullptr);
                told << box->textLabel()->text();
                QTest::mouseClick(box->textButtons().at(0), Qt::LeftButton);
            });
            AfterRecovery recovered;
            recoveryFailures =
                runSession(app, argc, argv, QStringLiteral("recovered"), QStringLiteral("admin"),
                           QString::fromLatin1(kAdminPassword), &recovered);
            CMessageBox::setAnswerHook(nullptr);
            if (told.size() != 1 ||
                !told.first().contains(QStringLiteral("The data were restored from the backup"))) {
                std::fprintf(stderr, "the restore was not told at the start: %s\n",
                             qPrintable(told.join(QLatin1Char('|'))));
                ++recoveryFailures;
            }
        } else {
            std::fprintf(stderr, "the restore program failed\n");
        }
    }
    meter.print();
    g_meter = nullptr;
    return dayFailures == 0 && shiftFailures == 0 && cloudFailures == 0 && morningFailures == 0 &&
                   recoveryFailures == 0
               ? 0
               : 1;
}

#include "operator_day.moc"
