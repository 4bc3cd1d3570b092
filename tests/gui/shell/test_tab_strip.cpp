// The tab strip: tabs of 100 px within the strip's width overflow into a menu; the current tab
// tears off into a window of its own and drops back; closing the main window ends the session
// (recordings, logout), closing a torn-off window does not; the skin menu.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/Skin.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "tests/gui/shell/ShellTest.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Presses the tab's button and moves the mouse far enough to start a drag.
void dragTab(CMainTab* tab)
{
    QToolButton* button = tab->tabButton();
    const QPoint start = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(button, start + QPoint(QApplication::startDragDistance() + 20, 0));
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, start);
}

// A torn-off window's size setting that fits the test screen, for the life of the object.
struct SmallWindowSize
{
    const QSize size = getWindowSize();
    const QSize minimum = getMinimizeSize();
    SmallWindowSize()
    {
        setWindowSize(780, 500);
        setMinimizeSize(400, 300);
    }
    ~SmallWindowSize()
    {
        setWindowSize(size.width(), size.height());
        setMinimizeSize(minimum.width(), minimum.height());
    }
};

CTarvoMainWidget* tornOffWindow()
{
    const QList<QWidget*> windows = CFuncWidgetManager::instance()->dropWidgets();
    return windows.size() == 1 ? qobject_cast<CTarvoMainWidget*>(windows.first()) : nullptr;
}

} // namespace

class TestTabStrip : public QObject
{
    Q_OBJECT

    std::unique_ptr<CTarvoMainWidget> makeWindow(int width)
    {
        auto window = std::make_unique<CTarvoMainWidget>(nullptr, Qt::FramelessWindowHint, false);
        window->resize(width, 720);
        window->show();
        return window;
    }

private slots:
    void init() { QCOMPARE(shelltest::loginAdmin(), 1); }
    void cleanup()
    {
        CMainTab::setDragRunner({});
        CTarvoMainWidget::setStopAllRecord({});
        CFuncWidgetManager::releaseInstance();
        setProgramLogSink({});
    }
    void cleanupTestCase() { CGlobalLogic::releaseInstance(); }

    void tabsOverflowIntoTheMenuAndComeBack()
    {
        auto window = makeWindow(1000);
        CMainTabBar* strip = window->tabBar();
        QCOMPARE(strip->width(), 1000);
        for (int id : {6, 7, 8})
            window->onSelectedFuction(id);
        QCOMPARE(strip->tabIds(), (QList<int>{0, 8, 7, 6}));
        QVERIFY(strip->overflowIds().isEmpty());
        QVERIFY(strip->overflowButton()->isHidden());

        // The fourth pushes the oldest out.
        window->onSelectedFuction(9);
        QCOMPARE(strip->tabIds(), (QList<int>{0, 9, 8, 7}));
        QCOMPARE(strip->overflowIds(), QList<int>{6});
        QVERIFY(strip->overflowButton()->isVisible());
        QVERIFY(strip->tab(6)->isHidden());

        strip->onShowHidenTab();
        QMenu* menu = strip->overflowMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Device Manager"));
        menu->actions().first()->trigger();
        QCOMPARE(strip->tabIds(), (QList<int>{0, 6, 9, 8}));
        QCOMPARE(strip->overflowIds(), QList<int>{7});
        QCOMPARE(strip->currentId(), 6);
        QCOMPARE(window->currentPage(), CFuncWidgetManager::instance()->existingWidget(6));

        // Closing a tab brings the overflowed one back.
        QTest::mouseClick(strip->tab(9)->closeButton(), Qt::LeftButton);
        QCOMPARE(strip->tabIds(), (QList<int>{0, 6, 8, 7}));
        QVERIFY(strip->overflowIds().isEmpty());
        QVERIFY(strip->overflowButton()->isHidden());

        // A name longer than 15 characters breaks before its first space from position 5 on.
        strip->addTab(QStringLiteral("Alarm Configuration"), QIcon(), true, nullptr, 99);
        QCOMPARE(strip->tab(99)->tabButton()->text(), QStringLiteral("Alarm\n Configuration"));
        strip->addTab(QStringLiteral("Record Settings"), QIcon(), true, nullptr, 98);
        QCOMPARE(strip->tab(98)->tabButton()->text(), QStringLiteral("Record Settings"));
    }

    void aTabTearsOffIntoAWindowAtTheCursorAndDropsBack()
    {
        const SmallWindowSize fits;
        auto window = makeWindow(1080);
        window->onSelectedFuction(2);
        QWidget* page = window->currentPage();
        QVERIFY(page);
        QCursor::setPos(10, 60); // where the whole window fits on the test screen
        const QPoint cursor = QCursor::pos();

        int drags = 0;
        CMainTab::setDragRunner([&drags](QDrag* drag) {
            ++drags;
            return drag->mimeData()->data(QStringLiteral("Type")) == "123456" ? Qt::IgnoreAction
                                                                              : Qt::CopyAction;
        });
        // Home and a tab that is not current stay where they are.
        window->onSelectedFuction(7);
        dragTab(window->tabBar()->tab(0));
        dragTab(window->tabBar()->tab(2));
        QCOMPARE(drags, 0);
        QVERIFY(!tornOffWindow());

        window->onSelectedFuction(2);
        dragTab(window->tabBar()->tab(2));
        QCOMPARE(drags, 1);
        CTarvoMainWidget* torn = tornOffWindow();
        QVERIFY(torn);
        QVERIFY(torn->detached());
        QVERIFY(torn->isVisible());
        QCOMPARE(torn->geometry().topLeft(), cursor);
        QCOMPARE(torn->tabBar()->tabIds(), (QList<int>{0, 2}));
        QCOMPARE(torn->tabBar()->currentId(), 2);
        QCOMPARE(torn->currentPage(), page);
        QCOMPARE(page->window(), static_cast<QWidget*>(torn));
        QCOMPARE(window->tabBar()->tabIds(), (QList<int>{0, 7}));
        QVERIFY(!window->tabBar()->hasTab(2));
        QVERIFY(CFuncWidgetManager::instance()->isMonitorPageOpen(0));

        // Dropped on its own strip: nothing moves.
        CMainTab::setDragRunner(
            [torn](QDrag* drag) { return torn->tabBar()->acceptTabDrop(drag->source(), drag->mimeData()); });
        dragTab(torn->tabBar()->tab(2));
        QCOMPARE(torn->tabBar()->tabIds(), (QList<int>{0, 2}));
        QCOMPARE(CFuncWidgetManager::instance()->dropWidgets().size(), 1);

        // Dropped on the main window's strip: the page goes back and is selected there, and no
        // third window appears.
        CTarvoMainWidget* main = window.get();
        CMainTab::setDragRunner([main](QDrag* drag) {
            // Whatever the platform reports for the taken tab, it is not torn off again.
            return main->tabBar()->acceptTabDrop(drag->source(), drag->mimeData()) == Qt::TargetMoveAction
                       ? Qt::MoveAction
                       : Qt::IgnoreAction;
        });
        dragTab(torn->tabBar()->tab(2));
        QCOMPARE(main->tabBar()->tabIds(), (QList<int>{0, 2, 7}));
        QCOMPARE(main->tabBar()->currentId(), 2);
        QCOMPARE(main->currentPage(), page);
        QCOMPARE(page->window(), static_cast<QWidget*>(main));
        QVERIFY(main->tabBar()->dropAccepted());
        QCOMPARE(torn->tabBar()->tabIds(), QList<int>{0});
        QCOMPARE(CFuncWidgetManager::instance()->dropWidgets().size(), 1);
        QVERIFY(CFuncWidgetManager::instance()->isMonitorPageOpen(0));

        // Drags from item views are not tabs.
        QMimeData rows;
        rows.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("x"));
        QCOMPARE(main->tabBar()->acceptTabDrop(torn->tabBar()->tab(0), &rows), Qt::IgnoreAction);
    }

    // Dropped near the screen's corner, the new window still opens whole on the screen: its
    // caption and buttons stay in reach.
    void aTabDroppedNearTheScreensEdgeOpensAWindowWhollyOnScreen_data()
    {
        QTest::addColumn<QPoint>("fromBottomRight");
        QTest::newRow("bottom right corner") << QPoint(5, 5);
        QTest::newRow("right edge") << QPoint(30, 600);
    }
    void aTabDroppedNearTheScreensEdgeOpensAWindowWhollyOnScreen()
    {
        QFETCH(QPoint, fromBottomRight);
        const SmallWindowSize fits;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        auto window = makeWindow(1080);
        window->onSelectedFuction(2);
        QCursor::setPos(screen.bottomRight() - fromBottomRight);
        CMainTab::setDragRunner([](QDrag*) { return Qt::IgnoreAction; });
        dragTab(window->tabBar()->tab(2));
        CTarvoMainWidget* torn = tornOffWindow();
        QVERIFY(torn);
        QVERIFY2(screen.contains(torn->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on %5,%6 %7x%8")
                                .arg(torn->x())
                                .arg(torn->y())
                                .arg(torn->width())
                                .arg(torn->height())
                                .arg(screen.x())
                                .arg(screen.y())
                                .arg(screen.width())
                                .arg(screen.height())));
        QCOMPARE(torn->size(), getWindowSize().boundedTo(screen.size()));
    }

    // A live page draws through the native handles of its render frames: they move with the page
    // into the new window unchanged, so what the library draws into them goes on.
    void aTornOffPageKeepsItsNativeRenderHandles()
    {
        QWidget* frame = nullptr;
        CFuncWidgetManager::setPageCreator(8, [&frame](int) {
            auto* page = new QWidget;
            frame = new QWidget(page);
            frame->setAttribute(Qt::WA_NativeWindow);
            frame->setGeometry(10, 10, 320, 240);
            return page;
        });
        auto window = makeWindow(1080);
        window->onSelectedFuction(8);
        CFuncWidgetManager::setPageCreator(8, {});
        QVERIFY(frame);
        const WId handle = frame->winId();
        QVERIFY(handle != 0);
        CMainTab::setDragRunner([](QDrag*) { return Qt::IgnoreAction; });
        dragTab(window->tabBar()->tab(8));
        CTarvoMainWidget* torn = tornOffWindow();
        QVERIFY(torn);
        QCOMPARE(frame->window(), static_cast<QWidget*>(torn));
        QCOMPARE(frame->internalWinId(), handle);
        QVERIFY(frame->isVisible());
    }

    void onlyTheMainWindowsCloseEndsTheSession()
    {
        int stops = 0, logouts = 0;
        CTarvoMainWidget::setStopAllRecord([&stops] { return ++stops; });
        setProgramLogSink([&logouts](const Pelko_LogInfo& r) {
            logouts += r.LogType == 0 && r.SubLogType == 2;
            return 1;
        });
        auto window = makeWindow(1080);
        window->onSelectedFuction(3);
        window->onSelectedFuction(7);
        CMainTab::setDragRunner([](QDrag*) { return Qt::IgnoreAction; });
        dragTab(window->tabBar()->tab(7));
        CTarvoMainWidget* torn = tornOffWindow();
        QVERIFY(torn);

        torn->tabBar()->onClose();
        QVERIFY(!torn->isVisible());
        QCOMPARE(stops, 0);
        QCOMPARE(logouts, 0);

        window->tabBar()->onClose();
        QVERIFY(!window->isVisible());
        QCOMPARE(stops, 1);
        QCOMPARE(logouts, 1);
        // What was open is kept for the reopen file; the page factory's slots are free again.
        QVERIFY(CGlobalData::instance()->isMonitorPageOpen(1));
        QVERIFY(!CGlobalData::instance()->isMonitorPageOpen(0));
        QVERIFY(!CFuncWidgetManager::instance()->isMonitorPageOpen(1));
    }

    // Under the program's style sheet the strip's widgets have no ground of their own; its two
    // menus are windows of their own and must keep one, or their items are unreadable.
    void theStripsMenusHaveAGroundUnderTheProgramSheet()
    {
        forgetSkin();
        installSkin();
        QString panelBack = QStringLiteral("#PanelBack");
        applySkin(panelBack);
        const QColor ground(panelBack);
        QVERIFY(ground.isValid());
        {
            auto window = makeWindow(1000);
            CMainTabBar* strip = window->tabBar();
            for (int id : {6, 7, 8, 9})
                window->onSelectedFuction(id);
            QVERIFY(!strip->overflowIds().isEmpty());
            strip->onShowHidenTab();
            strip->onSkin();
            for (QMenu* menu : {strip->overflowMenu(), strip->skinMenu()}) {
                QVERIFY(menu);
                QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
                const QImage picture = menu->grab().toImage();
                const QRect item = menu->actionGeometry(menu->actions().first());
                const QColor empty = picture.pixelColor(item.right() - 3, item.center().y());
                QVERIFY2(empty == ground,
                         qPrintable(menu->objectName() + QLatin1Char(' ') + empty.name(QColor::HexArgb)));
                menu->hide();
            }
        }
        qApp->setStyleSheet(QString());
        forgetSkin();
    }

    void theSkinMenuListsTheSkinsAndRestartsOnYes()
    {
        QVERIFY(QDir().mkpath(appDirectory() + QStringLiteral("/skin/night")));
        setAppSetting(QStringLiteral("GUI/theme"), QStringLiteral("default"));
        loadClientSettings();
        {
            auto window = makeWindow(1080);
            CMainTabBar* strip = window->tabBar();
            strip->onSkin();
            QMenu* menu = strip->skinMenu();
            QVERIFY(menu);
            QStringList names;
            for (QAction* action : menu->actions())
                names << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
            QCOMPARE(names, (QStringList{QStringLiteral("default*"), QStringLiteral("night")}));

            // The current skin: nothing, not even a question.
            bool asked = false;
            CMessageBox::setAnswerHook([&asked](CMessageBox* box) {
                asked = true;
                box->reject();
            });
            menu->actions().first()->trigger();
            QVERIFY(!asked);
            CMessageBox::setAnswerHook(nullptr);
        }

        // "No": the new skin is stored for the next start and the program runs on.
        TarvoServices services;
        QList<int> exits;
        QString question;
        whenMainWindow([&](CTarvoMainWidget* window) {
            shelltest::answerNextBox(1, &question);
            window->tabBar()->onSelectSkin(QStringLiteral("night"));
            QTimer::singleShot(0, window, [window] { window->close(); });
        });
        QList<QStringList> restarts;
        services.startDetached = [&restarts](const QString&, const QStringList& args) {
            restarts << args;
            return true;
        };
        QVERIFY(loginThenRun(services));
        QCOMPARE(question, QStringLiteral("Do you want to restart this application immediately?"));
        QCOMPARE(QSettings(clientSettingsPath(), QSettings::IniFormat).value("GUI/theme").toString(),
                 QStringLiteral("night"));
        QVERIFY(restarts.isEmpty());

        // "Yes": the open windows are written when the user asks for it, and the program ends
        // with 799, which starts it again.
        {
            QSettings user(userSettingsPath(QStringLiteral("admin")), QSettings::IniFormat);
            user.setValue(QStringLiteral("Monitor/ResumePreview"), true);
        }
        const QString preview = appDirectory() + QStringLiteral("/data/users/admin/preview.xml");
        QFile::remove(preview);
        bool previewAtYes = false;
        whenMainWindow([&](CTarvoMainWidget* window) {
            shelltest::answerNextBox(0);
            window->tabBar()->onSelectSkin(QStringLiteral("default"));
            previewAtYes = QFile::exists(preview);
        });
        QVERIFY(loginThenRun(services));
        QVERIFY(previewAtYes);
        QCOMPARE(restarts.size(), 1);
        QCOMPARE(QSettings(clientSettingsPath(), QSettings::IniFormat).value("GUI/theme").toString(),
                 QStringLiteral("default"));
    }

private:
    static void setAppSetting(const QString& key, const QVariant& value)
    {
        shelltest::setAppSetting(key, value);
    }

    // Runs then() once the main window of a run shows.
    static void whenMainWindow(std::function<void(CTarvoMainWidget*)> then)
    {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, then] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<CTarvoMainWidget*>(w);
                if (window && window->isVisible() && !window->detached()) {
                    timer->stop();
                    timer->deleteLater();
                    then(window);
                    return;
                }
            }
        });
        timer->start();
    }

    // The program's start-up with the administrator logged in automatically.
    static bool loginThenRun(const TarvoServices& services)
    {
        CFuncWidgetManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        shelltest::loginAdminAutomatically();
        const int result =
            runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), services);
        setAutoLogin(false);
        return result == 0;
    }
};

SHELL_TEST(TestTabStrip);
#include "test_tab_strip.moc"
