// The channel manager on the real library, logged in on the device configuration world's
// recorder with three cameras on its network: search the network, re-address a camera, add it to
// a digital channel and read its state back.
#include "PelkoClient.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/channel/CChannelManagerConfig.h"
#include "gui/remoteconfig/channel/CDigitalChannelConfig.h"
#include "gui/remoteconfig/channel/CDigitalChannelStatusConfig.h"
#include "gui/remoteconfig/channel/CRemoteChannelDlg.h"
#include "gui/remoteconfig/channel/CRemoteNetSetDlg.h"
#include "platform/configrecords/Channels.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/PageTest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <functional>

using namespace rctest;
using namespace configrecords;

namespace {

// Upper bound in milliseconds for each wait; a wait ends as soon as its condition holds, so a
// large value costs time only on failure.
constexpr int kWait = 10000;
// These are the simulated world's own device numbers, used to read its statistics and records; the
// client's handle for the same recorder is a separate number, nvr in the test.
constexpr int kRecorderInWorld = 3;
constexpr int kCamera1InWorld = 4;

// Queues work for the next pass of the event loop. It has to be called before the click that opens
// a dialog: that click does not return until the dialog closes, and the dialog's own loop is what
// runs the work.
void whenModal(std::function<void()> work)
{
    QTimer::singleShot(0, [work] { work(); });
}

// Every row must have an item in column c, because a cell that was never set gives a null item.
QStringList column(const QStandardItemModel* model, int c)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->item(r, c)->text();
    return texts;
}

} // namespace

class TestChannelWorld : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void searchReaddressAddAndReadTheState()
    {
        CDeviceConfigWidget* w = window();
        const long nvr = pagetest::device("NVR");
        QVERIFY(nvr > 0);
        emit w->bindDeviceChannel(nvr, -1);
        // Binding starts the login, and the digital channel count arrives later, so the page is
        // selected only once the eight channels are known.
        QTRY_VERIFY_WITH_TIMEOUT(ConfigTarget.DigitalChan == 8, kWait);
        auto* manager = qobject_cast<CChannelManagerConfig*>(w->page(32));
        w->onFunctionSelected(32);
        QCOMPARE(manager->tabs()->count(), 3);
        CDigitalChannelConfig* page = manager->digitalPage();
        QTRY_VERIFY_WITH_TIMEOUT(page->loaded(), kWait);
        QCOMPARE(page->model()->rowCount(), 1); // channel 1 fed by the first camera
        CRemoteChannelDlg* dlg = page->dialog();
        QStandardItemModel* results = dlg->resultModel();

        // The dialog's results are collected here and compared after it has closed, since a
        // failing check inside the lambda returns from the lambda alone and not from the test.
        QStringList ownProtocol, everything, failedToast, shownAddress;
        bool successShown = false, failureShown = false;
        // Capturing the locals by reference works because the Add click below stays on the stack
        // until this work has closed the dialog.
        whenModal([&] {
            // The protocol list fills with a delay; index 3, used below for all protocols, exists
            // only once the four entries are there.
            QVERIFY(pagetest::waitUntil([&] { return dlg->form().comboBoxProtocol1->count() == 4; }, kWait));
            // The search by protocol: the filter travels to the recorder.
            dlg->form().comboBoxProtocol1->setCurrentIndex(0); // KORVEL
            dlg->form().toolButtonSearch->click();
            // The search answers asynchronously, and the table is read only after the pending mark
            // has gone.
            QVERIFY(pagetest::waitUntil([&] { return !dlg->searchPending(); }, kWait));
            ownProtocol = column(results, 3);
            dlg->form().comboBoxProtocol1->setCurrentIndex(3); // All
            dlg->form().toolButtonSearch->click();
            QVERIFY(pagetest::waitUntil([&] { return !dlg->searchPending(); }, kWait));
            everything = column(results, 1);

            // A wrong password: the camera keeps its address.
            dlg->onClickedRow(results->index(1, 1));
            dlg->form().lineEditPassword->setText("wrong");
            // A second dialog opens on top of the first, so its work is queued in the same way
            // just before the click that opens it.
            whenModal([&] {
                dlg->netSetDialog()->form().lineEditIPAddress->setText("127.0.0.55");
                dlg->netSetDialog()->form().toolButtonOK->click();
            });
            dlg->form().toolButtonNetCommonConfig->click();
            failureShown = pagetest::waitUntil(
                [&] { return pagetest::toasts().contains("Modify Device IP failed!"); }, kWait);

            // The right one: the camera moves, the row and the field follow.
            dlg->onClickedRow(results->index(0, 1));
            // The first camera takes an empty password, as the login at its new address confirms
            // further down.
            dlg->form().lineEditPassword->clear();
            whenModal([&] {
                dlg->netSetDialog()->form().lineEditIPAddress->setText("127.0.0.54");
                dlg->netSetDialog()->form().toolButtonOK->click();
            });
            dlg->form().toolButtonNetCommonConfig->click();
            successShown = pagetest::waitUntil(
                [&] { return pagetest::toasts().contains("Modify Device IP Success!"); }, kWait);
            // Both places are read while the dialog is still open: the address field and column 3
            // of the camera's row.
            shownAddress = {dlg->form().lineEditIPAddress->text(), results->item(0, 3)->text()};
            // Closing the dialog lets the Add click return and the checks below run.
            dlg->form().toolButtonOk->click();
        });
        page->form().toolButtonAdd->click();
        QCOMPARE(ownProtocol, (QStringList{"127.0.0.34", "127.0.0.35", "127.0.0.36"}));
        QCOMPARE(everything, (QStringList{"NVR Camera 1", "NVR Camera 2", "NVR Camera 3"}));
        QVERIFY(failureShown);
        // The world answers 0 for an address no device holds, so the refused change did not reach
        // the second camera.
        QCOMPARE(devsim::World::instance().findDevice("127.0.0.55"), 0);
        QVERIFY(successShown);
        QCOMPARE(shownAddress, (QStringList{"127.0.0.54", "127.0.0.54"}));
        QCOMPARE(devsim::World::instance().findDevice("127.0.0.54"), kCamera1InWorld);
        devsim::LoginTarget target;
        target.text = "127.0.0.54";
        int session = 0;
        // A login at the new address shows that the camera answers there, beyond being listed
        // under it.
        QVERIFY(devsim::World::instance().login(target, 0, "admin", "", 1000, nullptr, &session).ok());

        // Added as the second source of channel 1 and made its single link, then saved.
        QCOMPARE(page->model()->rowCount(), 2);
        // Setting the check state from code emits no click, so the page's row handler is called by
        // hand afterwards.
        page->model()->item(1, 0)->setCheckState(Qt::Checked);
        page->onClickedRow(page->model()->index(1, 0));
        // The count is taken before the click, so that the wait proves exactly one further write
        // to the recorder.
        const int writes = devsim::World::instance().stats(kRecorderInWorld).configWrites;
        manager->applyButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(devsim::World::instance().stats(kRecorderInWorld).configWrites == writes + 1,
                                 kWait);
        const std::vector<uint8_t> saved =
            devsim::World::instance().configRecord(kRecorderInWorld, SENDRA_CMD_DIGITAL_CHANNEL, -1);
        QCOMPARE(saved.size(), sizeof(DIGIT_CHANNEL_CONFIG_INFO));
        // The address is read as a terminated string at byte 316 + 604 + 129 = 1049. The size
        // comparison above must come first, as it stops the test before a short or empty record is
        // read there.
        QCOMPARE(QString(reinterpret_cast<const char*>(saved.data()) + 316 + 604 + 129),
                 QString("127.0.0.54"));

        manager->tabs()->setCurrentWidget(manager->statusPage());
        QStandardItemModel* states = manager->statusPage()->model();
        QTRY_VERIFY_WITH_TIMEOUT(states->rowCount() == 8, kWait);
        // Row 0 is channel 1, the one whose link was just moved to the re-addressed camera.
        QCOMPARE(states->item(0, 3)->text(), QString("Connected"));
        // The recorder keeps no channel states: a save of them is refused.
        manager->applyButton()->click();
        // Matching the end of the text leaves open what the toast puts in front of it.
        QVERIFY(pagetest::waitUntil(
            [] {
                for (const QString& text : pagetest::toasts().all())
                    if (text.endsWith(QStringLiteral(" Save Config Function is not supported")))
                        return true;
                return false;
            },
            kWait));
    }
};

PAGE_TEST(TestChannelWorld);
#include "test_channel_world.moc"
