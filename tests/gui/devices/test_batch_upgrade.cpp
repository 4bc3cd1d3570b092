// The batch upgrade page: choosing the file, checking devices, and a batch on the world in which one
// device upgrades, one is not connected and one turns the file down.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/devices/CBatchUpgradeWidget.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/devices/DevicePages.h"
#include "gui/widgets/Choosers.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/devices/DevicesTest.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace devicestest;

namespace {

// World ids of the demo world's devices used here.
constexpr int kLobbyInWorld = 1;
constexpr int kGateInWorld = 2;
// The code of a firmware file the device does not accept.
constexpr int kInvalidFormat = -11805;

// Looked up again on each call, so the row is right after devices were added or removed; -1 when
// the device is not listed.
int upgradeRow(long device)
{
    return rowWith(upgradeModel(), ModelRole::Id, qlonglong(device));
}

QString progressText(long device)
{
    // For an unlisted device the row is -1 and item() gives null, so the text reads as empty
    // instead of crashing the test.
    const QStandardItem* item = upgradeModel()->item(upgradeRow(device), 5);
    return item ? item->text() : QString();
}

// The bar's value in tenths of a percent: 37 percent is stored as 370 and success as 1000, while a
// failure is -1000.
int progressValue(long device)
{
    const QStandardItem* item = upgradeModel()->item(upgradeRow(device), 5);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

QString resultText(long device)
{
    const QStandardItem* item = upgradeModel()->item(upgradeRow(device), 6);
    return item ? item->text() : QString();
}

// A progress event of the library for the device, as its callback delivers it.
void feedProgress(long device, int percent, int state, int error)
{
    // State and error are plain numbers carried in the callback's two pointer arguments, so they
    // go through intptr_t and keep their sign: error -2 arrives as -2. Neither may be used as an
    // address.
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_UPGRADE, device, 2, percent,
                                 reinterpret_cast<void*>(intptr_t(state)),
                                 reinterpret_cast<void*>(intptr_t(error)), 7, CGlobalLogic::instance());
}

} // namespace

// The pages made here all show the one model behind upgradeModel(), so tests set the check marks
// they rely on instead of expecting fresh rows. m_dir holds the firmware file and is deleted with
// the test object.
class TestBatchUpgrade : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() { pagetest::reset(); }

    void theFactoryMakesBothPages()
    {
        registerDevicePages();
        CFuncWidgetManager* pages = CFuncWidgetManager::instance();
        std::unique_ptr<QWidget> manager(pages->getWidget(FuncWidget_DeviceManager));
        std::unique_ptr<QWidget> upgrade(pages->getWidget(FuncWidget_BatchUpgrade));
        // The factory returns plain widgets and the unique_ptr owns them. The cast gives null for
        // a widget of another class as well as for a missing one, so one check covers both.
        QVERIFY(qobject_cast<CDeviceManagerWidget*>(manager.get()));
        QVERIFY(qobject_cast<CBatchUpgradeWidget*>(upgrade.get()));
    }

    void theForm()
    {
        CBatchUpgradeWidget page;
        page.show();
        QVERIFY(!page.pathEdit()->isEnabled());
        // isVisible() is also false while the parent is hidden, so these checks mean something
        // only after page.show().
        for (QCheckBox* hidden : {page.selectIpcBox(), page.selectDvrBox(), page.selectNvrBox()})
            QVERIFY(!hidden->isVisible());
        QVERIFY(page.selectAllBox()->isVisible());
        QCOMPARE(page.upgradeButton()->objectName(), QStringLiteral("CommonToolButton"));
        QCOMPARE(page.browseButton()->text(), QStringLiteral("Broswe"));
        // QCOMPARE wants both sides of one type, hence the cast to the base class.
        QCOMPARE(page.table()->model(), static_cast<QAbstractItemModel*>(upgradeModel()));
    }

    void theFileComesFromTheChooserAndIsMeasured()
    {
        CBatchUpgradeWidget page;
        // One slash, 251 letters and the four characters of ".bin" make 256, the longest path the
        // page itself accepts.
        const QString fits = QLatin1Char('/') + QString(251, QLatin1Char('f')) + QStringLiteral(".bin");
        QCOMPARE(fits.size(), 256);
        // The answer is set before the click, because the click is what opens the chooser.
        pagetest::chooser().answer(fits);
        QTest::mouseClick(page.browseButton(), Qt::LeftButton);
        QCOMPARE(page.pathEdit()->text(), fits);
        QCOMPARE(pagetest::chooser().captions(), QStringList{QStringLiteral("Upgrade File")});
        QCOMPARE(pagetest::chooser().directories(), QStringList{QStringLiteral("/")});
        QCOMPARE(pagetest::chooser().kinds(), QList<int>{kit::ChooserRequest::OpenFile});
        // 257 characters are one too many: the page says so and keeps the path it had.
        pagetest::chooser().answer(fits + QLatin1Char('x'));
        QTest::mouseClick(page.browseButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("The upgrade file path is too long!")});
        QCOMPARE(page.pathEdit()->text(), fits);
        // A cancelled chooser changes nothing.
        pagetest::toasts().clear();
        pagetest::chooser().answer(QString());
        QTest::mouseClick(page.browseButton(), Qt::LeftButton);
        QCOMPARE(page.pathEdit()->text(), fits);
        QVERIFY(pagetest::toasts().all().isEmpty());
        // The library takes paths of up to 255 bytes: it refuses this batch, which then never ends
        // with an event, so Upgrade stays usable.
        page.selectAllBox()->setChecked(true);
        QTest::mouseClick(page.upgradeButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Invalid Param")});
        QVERIFY(page.upgradeButton()->isEnabled());
        // Unchecks the rows again; they belong to the shared model and not to this page.
        page.selectAllBox()->setChecked(false);
    }

    void nothingIsSentWithoutAFileOrADevice()
    {
        // The first click has neither file nor device and asks for the file; the second has a path
        // and asks for the device. The path is not opened for this, as the test has not written
        // the file.
        CBatchUpgradeWidget page;
        page.selectAllBox()->setChecked(false);
        QTest::mouseClick(page.upgradeButton(), Qt::LeftButton);
        pagetest::chooser().answer(m_dir.filePath(QStringLiteral("fw.bin")));
        QTest::mouseClick(page.browseButton(), Qt::LeftButton);
        QTest::mouseClick(page.upgradeButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), (QStringList{QStringLiteral("Please select one upgrade file"),
                                                        QStringLiteral("Please select one device")}));
        QVERIFY(page.upgradeButton()->isEnabled());
        QVERIFY(page.deviceIds().isEmpty());
    }

    void selectAllChecksAndUnchecksEveryRow()
    {
        CBatchUpgradeWidget page;
        // On an empty list the checks below would hold whatever the box did, since a list without
        // entries contains no state at all.
        QVERIFY(upgradeModel()->rowCount() >= 2);
        auto states = [] {
            QList<Qt::CheckState> out;
            for (int r = 0; r < upgradeModel()->rowCount(); ++r)
                out << upgradeModel()->item(r, 0)->checkState();
            return out;
        };
        page.selectAllBox()->setChecked(true);
        QVERIFY(!states().contains(Qt::Unchecked));
        // The hidden type boxes take "Select All" off without touching the rows.
        page.selectIpcBox()->setChecked(true);
        QVERIFY(!page.selectAllBox()->isChecked());
        QVERIFY(!states().contains(Qt::Unchecked));
        // The exclusion works both ways: checking "Select All" clears the type box that had
        // cleared it.
        page.selectAllBox()->setChecked(true);
        QVERIFY(!page.selectIpcBox()->isChecked());
        // A row toggled by hand leaves the box alone.
        upgradeModel()->item(0, 0)->setCheckState(Qt::Unchecked);
        QVERIFY(page.selectAllBox()->isChecked());
        page.selectAllBox()->setChecked(false);
        QVERIFY(!states().contains(Qt::Checked));
    }

    void progressEventsFillTheRow()
    {
        CBatchUpgradeWidget page;
        const long gate = pagetest::device(QStringLiteral("Gate"));
        feedProgress(gate, 37, 4, 0);
        // The event reaches the row through a queue, so the test has to wait for the cell and
        // cannot read it right after the call.
        QVERIFY(pagetest::waitUntil([&] { return progressValue(gate) == 370; }));
        QCOMPARE(progressText(gate), QStringLiteral("SendData"));
        // State 6 changes no cell, an unknown device nothing at all: the events after them in the
        // queue have arrived when Lobby's row shows its start.
        const long lobby = pagetest::device(QStringLiteral("Lobby"));
        feedProgress(gate, 90, 6, 0);
        feedProgress(99999, 50, 5, 0);
        feedProgress(lobby, 10, 2, 0);
        QVERIFY(pagetest::waitUntil([&] { return progressValue(lobby) == 100; }));
        QCOMPARE(progressText(lobby), QStringLiteral("Start Upgrade"));
        // Had state 6 been written to the row, the value would be 900 by now.
        QCOMPARE(progressValue(gate), 370);
        QCOMPARE(progressText(gate), QStringLiteral("SendData"));
        feedProgress(gate, 50, 5, 0);
        QVERIFY(pagetest::waitUntil([&] { return progressValue(gate) == 500; }));
        QCOMPARE(progressText(gate), QStringLiteral("Upgrading"));
        QVERIFY(pagetest::toasts().all().isEmpty());
        // The painted bar shows the stored value.
        page.resize(900, 400);
        page.show();
        // Nothing is painted before the window is exposed, so the wait comes before the event
        // whose value the bar has to draw.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The error decides, not the percentage: with -2 the value becomes -1000, the result cell
        // gets the error's text and a toast names the device.
        feedProgress(gate, 0, 0, -2);
        QVERIFY(pagetest::waitUntil([&] { return progressValue(gate) == -1000; }));
        QCOMPARE(resultText(gate), QStringLiteral("Device is not existing"));
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Device:Gate Upgrade Failed")});
    }

    // Three devices take three ways through one batch: Lobby plays a scripted upgrade to its end,
    // Gate's call is refused with kInvalidFormat, and the spare device is in the list without
    // being connected.
    void aBatchOnTheWorld()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        // The third device is switched off.
        const long spare = logic->addDevice(0, 0, QStringLiteral("127.0.0.18"), 34567, QString(),
                                            QStringLiteral("admin"), QString(), QStringLiteral("Spare"), 0);
        QVERIFY(spare > 0);
        const long lobby = pagetest::device(QStringLiteral("Lobby"));
        const long gate = pagetest::device(QStringLiteral("Gate"));
        QFile firmware(m_dir.filePath(QStringLiteral("fw.bin")));
        QVERIFY(firmware.open(QIODevice::WriteOnly));
        firmware.write(QByteArray(4096, 'x'));
        // Closing flushes the 4096 bytes to disk before the path is handed to the page and the
        // library opens the file.
        firmware.close();
        devsim::World& world = devsim::World::instance();
        world.scriptUpgrade(kLobbyInWorld,
                            {devsim::UpgradeStep{2, 4096, 1024, 5}, devsim::UpgradeStep{2, 4096, 4096, 5},
                             devsim::UpgradeStep{2, -1, 60, 5}, devsim::UpgradeStep{1, 4096, 4096, 5}});
        // Arms one failure for Gate's next upgrade call, so it has to be in place before Upgrade
        // is pressed.
        world.failNextCall(kGateInWorld, kInvalidFormat, devsim::Op::Upgrade);
        // Counted before the batch, so the comparison at the end is about this batch alone.
        const int lobbyBefore = world.stats(kLobbyInWorld).upgrades;
        const int gateBefore = world.stats(kGateInWorld).upgrades;

        CBatchUpgradeWidget page;
        page.show();
        pagetest::chooser().answer(firmware.fileName());
        QTest::mouseClick(page.browseButton(), Qt::LeftButton);
        // Clears marks left in the shared rows; otherwise other devices could join the batch and
        // deviceIds() would not match.
        page.selectAllBox()->setChecked(false);
        for (long id : {lobby, gate, spare})
            upgradeModel()->item(upgradeRow(id), 0)->setCheckState(Qt::Checked);
        pagetest::GuiThreadSpy progress(logic, &CGlobalLogic::updateDeviceBatchUpgradeProgress);
        QTest::mouseClick(page.upgradeButton(), Qt::LeftButton);
        // Comparing lists checks the order too: the ids come as Lobby, Gate, spare.
        QCOMPARE(page.deviceIds(), (QList<long>{lobby, gate, spare}));
        // Upgrade is locked from the click until the batch has ended, so its return to enabled is
        // what tells the test that the results are complete.
        QVERIFY(!page.upgradeButton()->isEnabled());
        QVERIFY(pagetest::waitUntil([&] { return page.upgradeButton()->isEnabled(); }, 20000));

        QCOMPARE(progressText(lobby), QStringLiteral("Upgrade Success"));
        QCOMPARE(progressValue(lobby), 1000);
        QCOMPARE(resultText(lobby), QString());
        QCOMPARE(progressText(spare), QStringLiteral("Upgrade Failed"));
        QCOMPARE(progressValue(spare), -1000);
        QCOMPARE(resultText(spare), QStringLiteral("Device is not connected"));
        QCOMPARE(progressText(gate), QStringLiteral("Upgrade Failed"));
        QCOMPARE(resultText(gate), QStringLiteral("Invalid Format"));
        // One toast for each device, in the order of the batch; the list is compared whole, so an
        // extra or repeated message fails here.
        QCOMPARE(pagetest::toasts().all(), (QStringList{QStringLiteral("Device:Lobby Upgrade Success"),
                                                        QStringLiteral("Device:Gate Upgrade Failed"),
                                                        QStringLiteral("Device:Spare Upgrade Failed")}));
        QCOMPARE(world.stats(kLobbyInWorld).upgrades, lobbyBefore + 1);
        // The refused call does not count as an upgrade of Gate, while Lobby's count went up by
        // one.
        QCOMPARE(world.stats(kGateInWorld).upgrades, gateBefore);
        // Every other device of the world was left alone.
        for (int other = 3; other <= 12; ++other)
            QCOMPARE(world.stats(other).upgrades, 0);
        // The library's events in between were the devices' progress.
        QVERIFY(progress.count() >= 4);
        // Takes the spare device out of the library's list again, so its name and address are free
        // for other tests.
        logic->removeDevice(spare);
    }
};
PAGE_TEST(TestBatchUpgrade);

#include "test_batch_upgrade.moc"
