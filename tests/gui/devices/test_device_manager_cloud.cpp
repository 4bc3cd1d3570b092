// The device manager page and the device dialog with a cloud account logged in: the cloud button in
// every row, no "Add Group", the login type fixed to the cloud ID, and the per-user settings file.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/UserFolder.h"
#include "gui/devices/CDeviceEditDlg.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "tests/gui/devices/DevicesTest.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

using namespace devicestest;

// QtTest calls initTestCase once, then init and one test slot after another in the order declared,
// so all tests share the one login and its device model. A test that changes the devices must put
// them back.
class TestDeviceManagerCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The demo world's cloud account and its three devices.
        QCOMPARE(CGlobalLogic::instance()->userLogin(QStringLiteral("demo"), QStringLiteral("demo123"), 1,
                                                     "127.0.0.1"),
                 1);
        // The login's return value says nothing about the rows, so the test waits for them. Later
        // slots read item(0, 0), which is null in an empty model, and loop over buttons that would
        // not exist.
        QVERIFY(pagetest::waitUntil([] { return deviceModel()->rowCount() > 0; }));
    }
    void init() { pagetest::reset(); }

    void everyRowShowsTheCloudButtonAndNoGroupsAreAdded()
    {
        CDeviceManagerWidget page;
        page.show();
        QVERIFY(!page.addGroupButton()->isVisible());
        const QList<QToolButton*> clouds = page.findChildren<QToolButton*>(QStringLiteral("CloudButton"));
        // Exactly one button per top-level row: a missing or doubled button makes the counts
        // differ.
        QCOMPARE(clouds.size(), deviceModel()->rowCount());
        for (QToolButton* cloud : clouds) {
            QVERIFY(cloud->isCheckable());
            QVERIFY(cloud->isChecked());
            QCOMPARE(cloud->size(), QSize(22, 22));
            QCOMPARE(cloud->icon().name(), QStringLiteral("/icons/cloud.png"));
            QCOMPARE(cloud->toolTip(), QStringLiteral("Device Has been Added to My Cloud"));
        }
        // A row added later gets its cloud button too.
        const long id = CGlobalLogic::instance()->addDevice(
            0, 2, QString(), 0, QStringLiteral("a1b2c3d4e5_000000000000"), QStringLiteral("admin"), QString(),
            QStringLiteral("Later"), 0);
        QVERIFY(id > 0);
        QCOMPARE(page.findChildren<QToolButton*>(QStringLiteral("CloudButton")).size(),
                 deviceModel()->rowCount());
        // The later tests run in the same session and should meet only the account's own devices.
        CGlobalLogic::instance()->removeDevice(id);
    }

    void theDialogKeepsToTheCloudId()
    {
        CDeviceEditDlg dialog;
        dialog.show();
        QCOMPARE(dialog.loginTypeBox()->currentIndex(), 1);
        QVERIFY(!dialog.loginTypeBox()->isEnabled());
        QVERIFY(!dialog.groupBox()->isEnabled());
        QVERIFY(dialog.cloudIdEdit()->isVisible());
        QVERIFY(dialog.cloudIdEdit()->isEnabled());
        const long id = long(deviceModel()->item(0, 0)->data(ModelRole::Id).toLongLong());
        // The dialog is hidden and shown again so that the checks see it opened for an existing
        // device. The cloud ID, open for typing while no device was set, is then locked.
        dialog.setDeviceID(int(id));
        dialog.hide();
        dialog.show();
        QVERIFY(!dialog.cloudIdEdit()->isEnabled());
        QVERIFY(!dialog.loginTypeBox()->isEnabled());
    }

    void theAutomaticIpSwitchGoesToTheAccountsFolder()
    {
        const QString path = userFolder(QStringLiteral("demo")) + QStringLiteral("/config.ini");
        QCOMPARE(userConfigPath(), path);
        CDeviceManagerWidget page;
        // The key must be absent first, or the value read below could come from an earlier write.
        // The box must also start unchecked, as setChecked(true) on a checked box emits no toggled
        // signal.
        QVERIFY(!QSettings(path, QSettings::IniFormat).contains(QStringLiteral("System/automodifyip")));
        page.autoModifyIpBox()->setChecked(true);
        // QSettings objects on one file share their data within a process, so this new one sees
        // the page's value even before it is flushed to disk.
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("System/automodifyip")).toBool(),
                 true);
    }
};
PAGE_TEST(TestDeviceManagerCloud);

#include "test_device_manager_cloud.moc"
