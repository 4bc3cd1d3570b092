// The log page: made by the page factory as page 9, its two tabs, and the map of logged-in
// devices rebuilt on every show and tab change, which fills the device tab's choice.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/logs/CLogInfoClient.h"
#include "gui/logs/CLogInfoDevice.h"
#include "gui/logs/CLogInfoWidget.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/logs/LogsSession.h"
#include "tests/support/PageTest.h"

#include <QComboBox>
#include <QLayout>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <cstring>

using logstest::session;
using pagetest::waitUntil;

namespace {

// Checks CLogInfoWidget from its creation to its reaction when a device drops out. The helpers
// compare two views of the same devices: loggedIn asks CGlobalLogic for the current login, choice
// reads what the device tab offers. devicesOfShowAndTabChange switches the shared session's camera
// off and on in the simulated world, waiting each time for the login to follow before it looks at
// the page.
bool loggedIn(long device)
{
    Pelko_DeviceInfo info;
    std::memset(&info, 0, sizeof info);
    return CGlobalLogic::instance()->getDeviceInfo(device, &info) == 1 && info.LoginHandle > 0;
}

// The order of the entries counts in comparisons, as does the number kept under Qt::UserRole
// beside the name.
QList<QPair<QString, int>> choice(const CLogInfoWidget& page)
{
    QList<QPair<QString, int>> out;
    QComboBox* box = page.deviceTab()->deviceChoice();
    for (int i = 0; i < box->count(); ++i)
        out << qMakePair(box->itemText(i), box->itemData(i, Qt::UserRole).toInt());
    return out;
}

} // namespace

class TestLogPage : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void madeByThePageFactory()
    {
        QCOMPARE(CFuncWidgetManager::pageRight(FuncWidget_Log), 5);
        CLogInfoWidget::registerPage();
        QWidget* page = CFuncWidgetManager::instance()->getWidget(FuncWidget_Log);
        QVERIFY(qobject_cast<CLogInfoWidget*>(page));
        QCOMPARE(page->parent(), nullptr);
        // A second request must give the same widget, not a new one.
        QCOMPARE(CFuncWidgetManager::instance()->getWidget(FuncWidget_Log), page);
        // The manager and its creators outlive this test unless dropped; page is not used after
        // this point.
        CFuncWidgetManager::releaseInstance();
        CFuncWidgetManager::clearPageCreators();
    }

    void tabs()
    {
        CLogInfoWidget page;
        QCOMPARE(page.tabs()->count(), 2);
        QCOMPARE(page.tabs()->tabText(0), QStringLiteral("Client"));
        QCOMPARE(page.tabs()->tabText(1), QStringLiteral("Device"));
        QCOMPARE(page.tabs()->widget(0), page.clientTab());
        QCOMPARE(page.tabs()->widget(1), page.deviceTab());
        QCOMPARE(page.layout()->contentsMargins(), QMargins(35, 30, 35, 30));
    }

    void devicesOfShowAndTabChange()
    {
        CLogInfoWidget page;
        QSignalSpy updates(&page, &CLogInfoWidget::updateDevicesInfo);
        page.show();
        const QList<QPair<QString, int>> both = {{"Recorder", int(session().recorder)},
                                                 {"Camera", int(session().camera)}};
        QCOMPARE(choice(page), both);
        QCOMPARE(page.devices().size(), size_t(2));
        // One show emits the signal twice, with 0 and then 1; the tab change below adds two more,
        // making 4.
        QCOMPARE(updates.count(), 2);
        QCOMPARE(updates.at(0).at(0).toInt(), 0);
        QCOMPARE(updates.at(1).at(0).toInt(), 1);

        // The camera logs out: the next tab change no longer offers it.
        devsim::World::instance().setOnline(logstest::kCameraInWorld, false);
        QVERIFY(waitUntil([] { return !loggedIn(session().camera); }, 20000));
        // The logout alone leaves the list as it was; only the tab change rebuilds it.
        QCOMPARE(choice(page), both);
        page.tabs()->setCurrentIndex(1);
        QCOMPARE(choice(page), (QList<QPair<QString, int>>{{"Recorder", int(session().recorder)}}));
        QCOMPARE(updates.count(), 4);

        devsim::World::instance().setOnline(logstest::kCameraInWorld, true);
        QVERIFY(waitUntil([] { return loggedIn(session().camera); }, 30000));
        // Showing a visible widget again does nothing, so it is hidden first to get a new show.
        page.hide();
        page.show();
        QCOMPARE(choice(page), both);
    }
};

PAGE_TEST(TestLogPage);
#include "test_log_page.moc"
