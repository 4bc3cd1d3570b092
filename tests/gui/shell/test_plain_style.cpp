// A broken install: the application folder has no skin. The program still starts readable: every
// label of the main window, of the live page and of the PTZ and colour panels a playing window
// opens stands out from what lies behind it, every button shows a text or a picture (a button cut
// to a shape, such as a wedge of the PTZ pad, inside its shape), a text too wide for its button is
// cut short with the whole text as its tip, and the client log holds one warning that names the
// missing folder.
#include "gui/app/AppDirectory.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/ProgramLog.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/shell/CHomeWidget.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "gui/widgets/CButtonPanel.h"
#include "tests/gui/shell/ShellTest.h"
#include "tests/support/Readability.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItem>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

using pelko::test::unreadable;

class TestPlainStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The install lost its skin folder.
        QVERIFY(QDir().rename(appDirectory() + QStringLiteral("/skin"),
                              appDirectory() + QStringLiteral("/skin-gone")));
    }

    void cleanupTestCase()
    {
        QDir().rename(appDirectory() + QStringLiteral("/skin-gone"),
                      appDirectory() + QStringLiteral("/skin"));
    }

    void everyPageReadsWithoutTheSkin()
    {
        shelltest::loginAdminAutomatically();
        QStringList faults;
        int labelsChecked = 0;
        bool reached = false;
        auto* watch = new QTimer(this);
        watch->setInterval(10);
        connect(watch, &QTimer::timeout, this, [&, watch] {
            CTarvoMainWidget* window = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* m = qobject_cast<CTarvoMainWidget*>(w); m && m->isVisible())
                    window = m;
            }
            if (!window)
                return;
            watch->stop();
            watch->deleteLater();
            faults << unreadable(window, window, QStringLiteral("main window"), &labelsChecked);
            faults << pelko::test::clippedTexts(window, window, QStringLiteral("main window"));
            // The live page, as the Monitor button opens it.
            auto* monitor = window->homeWidget()->panel(0)->button(1);
            QTest::mouseClick(monitor, Qt::LeftButton, Qt::NoModifier, monitor->rect().center());
            if (QTest::qWaitFor([&] { return window->tabBar()->currentId() == 2 && window->currentPage(); },
                                10000)) {
                QTest::qWait(200);
                faults << unreadable(window, window->currentPage(), QStringLiteral("live page"),
                                     &labelsChecked);
                faults << pelko::test::clippedTexts(window, window->currentPage(),
                                                    QStringLiteral("live page"));
                // A camera played from the tree (a double click, as a person makes it), and the PTZ
                // and colour panels opened from its window's strip buttons.
                auto* live = qobject_cast<CRealPlayWidget*>(window->currentPage());
                const int site = CGlobalLogic::instance()->addGroup(QStringLiteral("Site"));
                const int door = CGlobalLogic::instance()->addDevice(
                    site, 0, QStringLiteral("127.0.0.41"), 34567, QString(), QStringLiteral("admin"),
                    QString(), QStringLiteral("Door"), 0);
                QStandardItem* item = nullptr;
                if (live && door > 0 &&
                    QTest::qWaitFor(
                        [&] {
                            live->tree()->tree()->view()->expandAll();
                            item = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, door);
                            return item && item->data(ModelRole::Online).toInt() > 0;
                        },
                        20000)) {
                    CDeviceTreeView* view = live->tree()->tree()->view();
                    // A single-channel camera plays from its own row.
                    const QModelIndex channel =
                        item->rowCount() > 0 ? item->child(0)->index() : item->index();
                    const QPoint at = view->visualRect(channel).center();
                    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
                } else {
                    faults << QStringLiteral("live page: the camera did not come into the tree");
                }
                for (const QString& tip : {QStringLiteral("PTZ"), QStringLiteral("Video Color")}) {
                    QToolButton* open = nullptr;
                    (void)QTest::qWaitFor([&] {
                        for (QToolButton* b : window->currentPage()->findChildren<QToolButton*>()) {
                            if (b->toolTip() == tip && b->isVisible())
                                open = b;
                        }
                        return open != nullptr;
                    });
                    if (!open) {
                        faults << QStringLiteral("live page: no strip button \"%1\"").arg(tip);
                        continue;
                    }
                    QTest::mouseClick(open, Qt::LeftButton, Qt::NoModifier, open->rect().center());
                    QWidget* panel = nullptr;
                    (void)QTest::qWaitFor([&] {
                        for (QWidget* w : QApplication::topLevelWidgets()) {
                            if (w->isVisible() && (w->objectName() == QStringLiteral("PtzCtrlPanel") ||
                                                   w->objectName() == QStringLiteral("ColorControlWidget")))
                                panel = w;
                        }
                        return panel != nullptr;
                    });
                    if (!panel) {
                        faults << QStringLiteral("\"%1\" opened no panel").arg(tip);
                        continue;
                    }
                    // Buttons that took texts in place of pictures widen the panel on its next layout.
                    (void)QTest::qWaitFor(
                        [&] { return pelko::test::clippedTexts(panel, panel, tip).isEmpty(); });
                    faults << unreadable(panel, panel, tip, &labelsChecked);
                    faults << pelko::test::clippedTexts(panel, panel, tip);
                    panel->hide();
                }
            } else {
                faults << QStringLiteral("the Monitor button opened no live page");
            }
            reached = true;
            QTest::mouseClick(window->tabBar()->closeButton(), Qt::LeftButton);
        });
        watch->start();
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"),
                          defaultTarvoServices()),
                 0);
        setAutoLogin(false);
        QVERIFY(reached);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // The client log: one warning, naming the folder that is missing.
        QStringList warnings;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain-check"));
            db.setDatabaseName(appDirectory() + QStringLiteral("/data/users/admin/logs.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select Info from operateLogInfo where LogType=0 and SubLogType=%1")
                               .arg(kProgramWarningLog)));
            while (q.next())
                warnings << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain-check"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(appDirectory() + QStringLiteral("/skin/default")),
                 qPrintable(warnings[0]));
    }
};

SHELL_TEST(TestPlainStyle);
#include "test_plain_style.moc"
