// A configuration page whose device goes offline on the real library: what the user typed stays,
// the window says the device is offline, and once the device is back the page applies without the
// device being chosen again.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/remoteconfig/ConfigWorld.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/gui/remoteconfig/WindowClicks.h"

#include <QCheckBox>
#include <QLabel>

using namespace rctest;
using namespace configworld;
using namespace windowclicks;

namespace {

// Drives one network page through the loss and return of its device, with the simulated world
// switching the device off and on while the window under test stays open. The test types into a
// field, takes the device offline, checks that page, tab, text and binding are unchanged, brings
// it back and then applies. Both waits for the offline notice to change use this constant as their
// limit. The simulated world outlives the test slot, so the device has to be put online again at
// the end.
constexpr int kOffline = 40000;

// Being known to the global logic is not enough: the lookup must return 1 and the login handle
// must be positive, so a listed device without a login counts as offline.
bool online(long device)
{
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    return CGlobalLogic::instance()->getDeviceInfo(device, &info) == 1 && info.LoginHandle > 0;
}

} // namespace

class TestOfflinePage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        clearToast();
    }
    void cleanupTestCase()
    {
        // A failed check leaves the test slot at once, possibly while the device is still switched
        // off, so the cleanup brings it back online whatever happened. This comes before the
        // window and the manager are let go.
        devsim::World::instance().setOnline(kLobbyInWorld, true);
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void editsOutliveTheDevicesAbsence()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, lobby(), -1));
        QWidget* shown = openFunction(w, 3, 17);
        auto* network = qobject_cast<CNetworkConfig*>(shown);
        QVERIFY(network);
        CConfigPageBase* das = network->page(CNetworkConfig::RowDAS);
        QVERIFY(chooseTab(shown, das));
        QVERIFY(waitRecord(das));
        QVERIFY(!w->offlineNotice()->isVisible());
        auto* serial = das->findChild<QLineEdit*>("lineEditSerialNO");
        QVERIFY(serial);
        // The field may be disabled while its service is switched off, in which case the space key
        // ticks the service's box first.
        if (!serial->isEnabled()) {
            auto* enable = das->findChild<QCheckBox*>("checkBoxEnable");
            enable->setFocus();
            QTest::keyClick(enable, Qt::Key_Space);
        }
        typeInto(serial, QStringLiteral("typed-while-online"));

        devsim::World::instance().setOnline(kLobbyInWorld, false);
        QVERIFY(pagetest::waitUntil([&] { return w->offlineNotice()->isVisible(); }, kOffline));
        QVERIFY(w->offlineNotice()->text().contains(QLatin1String("offline")));
        // Pointer comparisons: the very same page and tab must still be in front, not freshly
        // built ones that look alike.
        QCOMPARE(w->currentPage(), shown);
        QCOMPARE(network->tabs()->currentWidget(), static_cast<QWidget*>(das));
        QCOMPARE(serial->text(), QStringLiteral("typed-while-online"));
        QCOMPARE(w->boundDevice(), lobby());

        devsim::World::instance().setOnline(kLobbyInWorld, true);
        // The login and the hiding of the notice are separate events, so the wait ends only when
        // both have happened.
        QVERIFY(pagetest::waitUntil([&] { return online(lobby()) && !w->offlineNotice()->isVisible(); },
                                    kOffline));
        QCOMPARE(w->currentPage(), shown);
        QCOMPARE(serial->text(), QStringLiteral("typed-while-online"));
        QVERIFY(das->isEnabled());

        // Apply, clicked: the typed text reaches the device and is read back.
        pagetest::toasts().clear();
        // The click uses the page opened before the outage; neither the device nor the function
        // has been chosen again.
        QTest::mouseClick(applyButton(shown), Qt::LeftButton);
        QVERIFY2(pagetest::waitUntil([] { return pagetest::toasts().contains("DAS Save Config Success"); }),
                 qPrintable(pagetest::toasts().all().join(" | ")));
        // Emptying the field first makes the last comparison count: the text can only come back
        // through the record read when the function is opened again.
        serial->clear();
        shown = openFunction(w, 3, 17);
        QVERIFY(shown && chooseTab(shown, das));
        QVERIFY(waitRecord(das));
        QCOMPARE(serial->text(), QStringLiteral("typed-while-online"));
        // The panel offers its functions again without the device chosen anew.
        w->onReturnMainPanel();
        QVERIFY(pagetest::waitUntil([&] { return enabledGroups(w) > 0; }));
    }
};

PAGE_TEST(TestOfflinePage);
#include "test_offline_page.moc"
