// The desktop alarm tip on the item models' alarm count: the number in red with the animation
// while alarms wait, "0" in black without it; hiding from its menu and from the tray; a double
// click opens the alarm list; an alarm raised in the device world counts.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/shell/ShellTest.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QSignalSpy>
#include <memory>

namespace {

// Counts the label's strongly red pixels and its dark ones.
struct Ink
{
    int red = 0;
    int dark = 0;
};

// Draws the widget into an image with grab(), so the result doesn't depend on what covers it on
// the screen, and tests each pixel of that image.
Ink inkOf(QWidget* label)
{
    const QImage image = label->grab().toImage();
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. Pure red (255, 0, 0) counts as red only, black (0, 0,
            // 0) as dark only, and a blended edge pixel such as (150, 0, 0) as neither.
            ink.red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            ink.dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
        }
    }
    return ink;
}

// Feeds a motion alarm to the facade as the library's callback would.
void feedAlarm(int channel)
{
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_ALARM, 2, 1, channel,
                                 int(QDateTime::currentSecsSinceEpoch()), nullptr, nullptr, 0,
                                 CGlobalLogic::instance());
}

} // namespace

// The login and the motion setting last for the whole class, while the tip and both managers are
// renewed around each test, so one test's alarms don't add to the next one's count.
class TestAlarmTip : public QObject
{
    Q_OBJECT

    CDesktopInfoTipWidget* m_tip = nullptr;

private slots:
    void initTestCase()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        setMotionDetect(true);
        loadSkin(); // the animation is a picture of the skin
    }
    void init()
    {
        registerShellPages();
        CModelManager::instance();
        // The cast gives null if page 34 is missing or of another type, and the check below then
        // stops before the tip is used.
        m_tip = qobject_cast<CDesktopInfoTipWidget*>(CFuncWidgetManager::instance()->getWidget(34));
        QVERIFY(m_tip);
        defaultTarvoServices().connectAlarmTip(m_tip);
        m_tip->show();
    }
    void cleanup()
    {
        // The tip goes first, while the managers behind it still exist. Deleting null does
        // nothing, so this also holds when init() found no tip.
        delete m_tip;
        m_tip = nullptr;
        CFuncWidgetManager::releaseInstance();
        CModelManager::releaseInstance();
    }
    void cleanupTestCase()
    {
        setMotionDetect(false);
        CGlobalLogic::releaseInstance();
    }

    void unprocessedAlarmsShowRedAndAnimated()
    {
        QCOMPARE(m_tip->infoLabel()->text(), QStringLiteral("0"));
        QVERIFY(m_tip->movie()->state() != QMovie::Running);
        QCOMPARE(m_tip->height(), 48); // the animation's picture height
        for (int channel = 0; channel < 5; ++channel)
            feedAlarm(channel);
        // Waits with the event loop running, as the label may follow only after feedAlarm() has
        // returned.
        QTRY_COMPARE(m_tip->infoLabel()->text(), QStringLiteral("5"));
        // Two of five processed on the alarm list.
        CModelManager* models = CModelManager::instance();
        // These calls come straight from the test and the label is read without waiting, so it has
        // to be up to date when they return: 5 - 2 = 3.
        models->onProcessSatusChanged(0, true);
        models->onProcessSatusChanged(3, true);
        QCOMPARE(m_tip->infoLabel()->text(), QStringLiteral("3"));
        QCOMPARE(m_tip->movie()->state(), QMovie::Running);
        Ink ink = inkOf(m_tip->infoLabel());
        // The number of glyph pixels varies with font and smoothing, so a minimum is enough for
        // the expected colour, while the other colour must be absent altogether.
        QVERIFY2(ink.red > 20, qPrintable(QString::number(ink.red)));
        QCOMPARE(ink.dark, 0);

        // -1 addresses all alarms at once: the three still waiting drop to 0.
        models->onProcessSatusChanged(-1, true);
        QCOMPARE(m_tip->infoLabel()->text(), QStringLiteral("0"));
        QCOMPARE(m_tip->movie()->state(), QMovie::NotRunning);
        ink = inkOf(m_tip->infoLabel());
        QCOMPARE(ink.red, 0);
        QVERIFY2(ink.dark > 20, qPrintable(QString::number(ink.dark)));
    }

    void hidingFromItsMenuAndFromTheTray()
    {
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        QAction* trayAction = manager->trayFirstAction();
        QCOMPARE(trayAction->text(), QStringLiteral("Hide alarm tip"));
        // The click must return while the menu exists; a menu that ran its own blocking loop would
        // hold the test here.
        QTest::mouseClick(m_tip, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QMenu* menu = m_tip->contextMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Hide"));
        menu->actions().first()->trigger();
        QVERIFY(m_tip->isHidden());
        QVERIFY(!m_tip->tipVisible());
        QCOMPARE(trayAction->text(), QStringLiteral("Show alarm tip"));
        // The menu is made once.
        trayAction->trigger();
        QVERIFY(m_tip->isVisible());
        QCOMPARE(trayAction->text(), QStringLiteral("Hide alarm tip"));
        QTest::mouseClick(m_tip, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(m_tip->contextMenu(), menu);
    }

    void doubleClickOpensTheAlarmListAndDragMoves()
    {
        CTarvoMainWidget window(nullptr, Qt::FramelessWindowHint, false);
        window.resize(1080, 720);
        window.show();
        connect(m_tip, &CDesktopInfoTipWidget::showFunction, &window, &CTarvoMainWidget::onSelectedFuction);
        QTest::mouseDClick(m_tip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(window.tabBar()->currentId(), 12);
        QCOMPARE(window.currentPage(), CFuncWidgetManager::instance()->existingWidget(12));
        // Already open: its tab comes forward again.
        window.onSelectedFuction(7);
        QTest::mouseDClick(m_tip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(window.tabBar()->currentId(), 12);
        // The second double click added no second 12: each tab is listed once.
        QCOMPARE(window.tabBar()->tabIds(), (QList<int>{0, 7, 12}));

        m_tip->move(300, 200);
        const QPoint before = m_tip->pos();
        QTest::mousePress(m_tip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // Positions are relative to the tip: from (5, 5) to (45, 25) is a move by (40, 20). Once
        // the tip has followed, the same local point lies further on the screen, so a release that
        // moved the tip again would bring it to (80, 40).
        QTest::mouseMove(m_tip, QPoint(45, 25));
        QTest::mouseRelease(m_tip, Qt::LeftButton, Qt::NoModifier, QPoint(45, 25));
        QCOMPARE(m_tip->pos(), before + QPoint(40, 20));
    }

    void anAlarmOfTheWorldRaisesTheCount()
    {
        bool online = false;
        // Connected before the device is added, so an early status isn't missed. The flag stays
        // set once status 1 was seen, and the connection ends with the tip in cleanup().
        connect(CGlobalLogic::instance(), &CGlobalLogic::updateDeviceStatus, m_tip,
                [&online](long, int status) { online = online || status == 1; });
        // Address, port and the administrator's empty password match the recorder in doorWorld().
        const int id = CGlobalLogic::instance()->addDevice(0, 0, QStringLiteral("127.0.0.41"), 34567,
                                                           QString(), QStringLiteral("admin"), QString(),
                                                           QStringLiteral("Door"), 0);
        QVERIFY(id > 0);
        QTRY_VERIFY_WITH_TIMEOUT(online, 20000);
        // The count is compared with its value just before the alarm, so it needn't start at 0.
        const int before = m_tip->infoLabel()->text().toInt();
        // Unlike feedAlarm(), this starts in the simulated world, so the alarm must travel through
        // the library to reach the label.
        devsim::World::instance().raiseAlarm(1, 1, devsim::AlarmKind::Motion, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_tip->infoLabel()->text().toInt(), before + 1, 20000);
        QCOMPARE(m_tip->movie()->state(), QMovie::Running);
        // The logic object outlives the single test, as cleanup() doesn't release it, so the
        // device is taken out here.
        CGlobalLogic::instance()->removeDevice(id);
    }
};

// Runs before main() and stores only a factory; the test object is made when the runner calls it.
SHELL_TEST(TestAlarmTip);
#include "test_alarm_tip.moc"
