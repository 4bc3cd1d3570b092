// The page factory: the rights gate against real client users, pages made once and on first
// request, the live-view page slots, the tray menu and the snapshot viewer's queue.
#include "gui/app/FuncWidgetManager.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "gui/widgets/CMyCloudWidget.h"
#include "tests/gui/shell/ShellTest.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryFile>

namespace {

// A viewer that answers from a list and notes what it was shown; a second snapshot arrives while
// the first is on screen.
class ScriptedViewer : public CFuncWidgetManager::SnapshotViewer
{
public:
    QStringList shown;
    QList<int> answers;
    std::function<void()> whileShowing;
    bool load(long, int, int, const QString& path) override
    {
        // A picture that is there but cannot be read.
        if (!QFile::exists(path) || path.endsWith(QStringLiteral("broken.jpg")))
            return false;
        shown << path;
        return true;
    }
    int exec() override
    {
        if (whileShowing) {
            auto once = std::move(whileShowing);
            whileShowing = nullptr;
            once();
        }
        return answers.isEmpty() ? QDialog::Rejected : answers.takeFirst();
    }
};

QString makePicture(const QString& name)
{
    const QString path = appDirectory() + QStringLiteral("/") + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("jpeg");
    return path;
}

} // namespace

class TestPageFactory : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CFuncWidgetManager::releaseInstance(); }
    void cleanupTestCase() { CGlobalLogic::releaseInstance(); }

    void rightsGateFollowsTheUserRights()
    {
        // Which right guards each id from -1 to 40; -1: none.
        QMap<int, int> guard;
        for (int id : {1, 2, 3, 4, 5})
            guard[id] = 0;
        guard[6] = 4;
        guard[7] = 1;
        guard[8] = 9;
        guard[9] = 5;
        guard[11] = 5; // client configuration: the client log right, as the log page
        guard[13] = 3;
        guard[14] = 6;
        guard[39] = 7;
        const struct
        {
            const char* user;
            int rights;
        } users[] = {{"none", 0},
                     {"monitor", 1 << 0},
                     {"logs", 1 << 5},
                     {"config", 1 << 8},
                     {"mixed", (1 << 1) | (1 << 3) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 9)},
                     {"all", 0x7FF}};
        for (const auto& u : users) {
            QVERIFY2(shelltest::loginWithRights(QString::fromLatin1(u.user), u.rights), u.user);
            CFuncWidgetManager* manager = CFuncWidgetManager::instance();
            for (int id = -1; id <= 40; ++id) {
                const int right = guard.value(id, -1);
                // The accounts page is an administrator's whatever the word holds; these are operators.
                const bool expected = id != FuncWidget_UserManage && (right < 0 || (u.rights & (1 << right)));
                QVERIFY2(manager->hasPower(id) == expected,
                         qPrintable(QStringLiteral("user %1 page %2").arg(QLatin1String(u.user)).arg(id)));
                QCOMPARE(CFuncWidgetManager::pageRight(id), right);
            }
        }
        QCOMPARE(shelltest::loginAdmin(), 1);
        QVERIFY(CFuncWidgetManager::instance()->hasPower(FuncWidget_UserManage));
    }

    void pagesAreMadeOnceAndOnlyForKnownIds()
    {
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        for (int id : {-1, 0, 1, 17, 20, 33, 40})
            QVERIFY2(!manager->getWidget(id), qPrintable(QString::number(id)));
        registerShellPages();
        QWidget* page = manager->getWidget(FuncWidget_Cloud);
        QVERIFY(page);
        QCOMPARE(manager->getWidget(FuncWidget_Cloud), page);
        QCOMPARE(page->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }

    // Every function page the factory knows has its area's creator once the program registered
    // them (as this test program's start does, like the program's).
    void everyFunctionPageIsBuilt()
    {
        registerShellPages();
        for (int id = 2; id <= 39; ++id) {
            if (id > 16 && id < 34)
                continue;
            QVERIFY2(CFuncWidgetManager::hasPageCreator(id), qPrintable(QString::number(id)));
        }
    }

    void aPageCreatorMakesThePageOnce()
    {
        int made = 0;
        CFuncWidgetManager::setPageCreator(9, [&made](int) {
            ++made;
            return new QWidget;
        });
        QWidget* page = CFuncWidgetManager::instance()->getWidget(9);
        CFuncWidgetManager::instance()->getWidget(9);
        CFuncWidgetManager::setPageCreator(9, {});
        registerAreaPages(); // the program's own page 9 again
        QVERIFY(page);
        QCOMPARE(made, 1);
    }

    void theAlarmTipBringsTheAlarmListHidden()
    {
        registerShellPages();
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        QVERIFY(!manager->existingWidget(12));
        QVERIFY(qobject_cast<CDesktopInfoTipWidget*>(manager->getWidget(34)));
        QWidget* alarms = manager->existingWidget(12);
        QVERIFY(alarms);
        QVERIFY(alarms->isHidden());
        QCOMPARE(manager->getWidget(12), alarms);
    }

    // The cloud account form is page 16, with no placeholder line left for it.
    void theCloudFormIsPageSixteen()
    {
        registerShellPages();
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        auto* cloud = qobject_cast<CMyCloudWidget*>(manager->getWidget(FuncWidget_Cloud));
        QVERIFY(cloud);
        QVERIFY(!cloud->parentWidget());
        QCOMPARE(manager->getWidget(FuncWidget_Cloud), cloud);
        QCOMPARE(cloud->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QVERIFY(cloud->findChild<QWidget*>(QStringLiteral("lineEditServerAddr")));
        // Every user may open it.
        QVERIFY(manager->hasPower(FuncWidget_Cloud));
    }

    void liveViewSlots()
    {
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        QCOMPARE(manager->allocMonitorPage(0), -1);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(manager->allocMonitorPage(1), i);
        QCOMPARE(manager->allocMonitorPage(1), -1);
        QCOMPARE(manager->releaseMonitorPage(4), 4);
        QVERIFY(!manager->isMonitorPageOpen(2));
        QCOMPARE(manager->allocMonitorPage(1), 2);
        // Other ids are ignored; getWidget of a live-view page marks it open.
        QCOMPARE(manager->releaseMonitorPage(7), 7);
        manager->releaseMonitorPage(2);
        QVERIFY(!manager->isMonitorPageOpen(0));
        manager->getWidget(2);
        QVERIFY(manager->isMonitorPageOpen(0));
    }

    void trayMenuHidesTheTipAndQuits()
    {
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        QSignalSpy hide(manager, &CFuncWidgetManager::setAlarmTipWidget);
        QSignalSpy quit(manager, &CFuncWidgetManager::closeAllWidget);
        const QList<QAction*> actions = manager->trayMenu()->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("Hide alarm tip"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Quit"));
        actions[0]->trigger();
        QCOMPARE(hide.count(), 1);
        QCOMPARE(quit.count(), 0);
        actions[1]->trigger();
        QCOMPARE(quit.count(), 1);
        manager->onSetActionText(QStringLiteral("Show alarm tip"));
        QCOMPARE(actions[0]->text(), QStringLiteral("Show alarm tip"));
    }

    void snapshotsWaitTheirTurnAndOnlyTheirOwnCancelDeletes()
    {
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        auto owned = std::make_unique<ScriptedViewer>();
        ScriptedViewer* viewer = owned.get();
        manager->setSnapshotViewer(std::move(owned));
        const QString first = makePicture(QStringLiteral("first.jpg"));
        const QString second = makePicture(QStringLiteral("second.jpg"));
        // The first is kept, the second (arriving while the first is shown) cancelled.
        viewer->answers = {QDialog::Accepted, QDialog::Rejected};
        int queuedMeanwhile = -1;
        viewer->whileShowing = [&] {
            manager->onPictureCaptured(1, 0, 0, second);
            queuedMeanwhile = manager->queuedSnapshots();
        };
        manager->onPictureCaptured(1, 0, 0, first);
        QCOMPARE(queuedMeanwhile, 1);
        QCOMPARE(viewer->shown, (QStringList{first, second}));
        QVERIFY(QFile::exists(first));
        QVERIFY(!QFile::exists(second));
        QCOMPARE(manager->queuedSnapshots(), 0);

        // A picture that does not load: the toast, and no file left behind.
        const QString broken = makePicture(QStringLiteral("broken.jpg"));
        viewer->shown.clear();
        manager->onPictureCaptured(1, 0, 0, broken);
        QCOMPARE(shelltest::toastText(), QStringLiteral("load picture failed"));
        QVERIFY(!QFile::exists(broken));
        QVERIFY(viewer->shown.isEmpty());
    }
};

SHELL_TEST(TestPageFactory);
#include "test_page_factory.moc"
