// Pictures of the device configuration window on the demo world: its main panel for the whole
// "Lobby NVR" and for its first channel after the ability answer, the encode pages of that
// channel, the panel after a failed ability read (with its "Read again") and for a device of another
// make (which gives the program no settings), the panel after the bound device went offline, the
// network tab's pages, and the reboot prompt of a save that takes effect after a reboot.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/channel/CEncodeConfig.h"
#include "gui/remoteconfig/channel/CEncodeMediaConfig.h"
#include "gui/remoteconfig/channel/CEncodeSnapShotConfig.h"
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ConfigWindowShots.h"
#include "tools/screens/ScreenBook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Binds as a tree click does and waits for the ability answer.
void bind(long device, int channel)
{
    // The harness is a temporary that lives for this one call. Channel -1 stands for the whole
    // device and 0 for its first channel, as the callers' captions show; 5000 bounds the wait.
    confighost::ConfigPageHarness().bind(device, channel, 5000);
}

// The recorder's number inside the simulated world, used to aim the injected failure. It is
// separate from the id the program uses for the device, which arrives as lobby.
constexpr int kLobbyInWorld = 1;

// The panel whose ability read failed, then the panel of the demo world's HK device.
void failedReadShots(ScreenBook& book, CDeviceConfigWidget* window, long lobby)
{
    CDeviceConfigPanel* panel = window->panel();
    // The injected failure is meant for the next config call to this device. Reads still running
    // from the previous bind could use it up, so they are let finish before it is armed.
    ScreenBook::settleUntil([&] { return window->readsInFlight() == 0; }, 5000);
    devsim::World::instance().failNextCall(kLobbyInWorld, -10005, devsim::Op::Config);
    // Emitted directly and not through bind(), which waits for an ability answer that this read
    // will not give. Channels count from 0, so 1 is the second channel.
    emit window->bindDeviceChannel(lobby, 1);
    if (ScreenBook::settleUntil([&] { return panel->readFailedNotice() != nullptr; }, 5000))
        book.addWidget("remoteconfig-panel-read-failed",
                       "The ability read of Lobby NVR's second channel failed: the notice offers Read again",
                       window);
    CGlobalLogic* logic = CGlobalLogic::instance();
    const long hk = logic->addDevice(0, 0, QStringLiteral("127.0.0.22"), 8000, QString(),
                                     QStringLiteral("admin"), QString(), QStringLiteral("Entrance HK"), 2);
    if (hk <= 0)
        return;
    // The login is waited for before binding, so that the notice comes from the device's make and
    // not from a device that is still offline.
    ScreenBook::settleUntil(
        [&] {
            Pelko_DeviceInfo info;
            initDeviceInfo(&info);
            return logic->getDeviceInfo(hk, &info) == 1 && info.LoginHandle > 0;
        },
        5000);
    emit window->bindDeviceChannel(hk, -1);
    if (ScreenBook::settleUntil([&] { return panel->readFailedNotice() != nullptr; }, 5000))
        book.addWidget("remoteconfig-panel-not-offered",
                       "Entrance HK bound: its make gives the program no settings, the notice says to use "
                       "the device's own tools",
                       window);
    // The window was last bound to this device, so a caller must bind again before it opens a
    // device page, as the remoteconfig shots do with Lobby's first channel.
    logic->removeDevice(hk);
}

// The network tab of the bound device: one picture per tab, each loaded from the device, and the
// e-mail tab after a mail test.
void networkShots(ScreenBook& book, CDeviceConfigWidget* window)
{
    // The number selects a page of the window; the cast then checks that the network page really
    // became the current one, and otherwise no picture is taken here.
    window->onFunctionSelected(17);
    auto* network = qobject_cast<CNetworkConfig*>(window->currentPage());
    if (!network)
        return;
    QTabWidget* tabs = network->tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        auto* page = qobject_cast<CConfigPageBase*>(tabs->currentWidget());
        confighost::ConfigPageHarness::waitLoaded(page, 5000);
        // A tab titled TCP/IP, for example, would give the suffix tcpip, which keeps the slash out
        // of the picture's name.
        const QString name = tabs->tabText(i).toLower().remove(QLatin1Char('/'));
        book.addWidget("remoteconfig-network-" + name,
                       "Network tab, " + tabs->tabText(i) +
                           ": the Lobby NVR's settings as the device sent them",
                       window);
    }
    auto* email = qobject_cast<CNetEmailConfig*>(network->page(CNetworkConfig::RowEmail));
    if (email) {
        tabs->setCurrentWidget(email);
        confighost::ConfigPageHarness::waitLoaded(email, 5000);
        email->findChild<QCheckBox*>("checkBoxEnable")->setChecked(true);
        email->findChild<QPushButton*>("pushButtonTest")->click();
        auto* status = email->findChild<QLabel*>("labelStatus");
        // Polls the label until the interim text is replaced, so the literal has to match the
        // page's wording exactly; with another wording the wait would end at once and the picture
        // could show the interim state.
        ScreenBook::settleUntil([&] { return status->text() != QLatin1String("Checking..."); }, 5000);
        book.addWidget("remoteconfig-network-email-tested",
                       "Network tab, Email: the device's answer to a mail test", window);
    }
    window->onReturnMainPanel();
}

// The further network pages the tab does not offer, each hosted and loaded from the device.
void furtherNetworkShots(ScreenBook& book, CDeviceConfigWidget* window, confighost::ConfigPageHarness& host)
{
    auto shoot = [&](CConfigPageBase* page, const QString& name, const QString& what) {
        confighost::ConfigPageHarness::waitLoaded(page, 5000);
        book.addWidget("remoteconfig-network-" + name, what, window);
    };
    // The host call is evaluated as an argument, so the page is already hosted when shoot waits
    // for it and takes the picture of the whole window.
    shoot(host.host<CNet3GConfig>(), "3g", "3G dial-up page (not offered by the tab)");
    shoot(host.host<CNetAlarmCenterConfig>(), "alarmcenter",
          "Alarm centre page (not offered by the tab): the protocols the device offers");
    shoot(host.host<CNetVELKConfig>(), "activeregister",
          "Active registration page (not offered by the tab): NanRui listed as IPServer");
    shoot(host.host<CNetDomainServerSetConfig>(), "domainserver",
          "Domain server page (not offered by the tab)");
    shoot(host.host<CNetGodEyeConfig>(), "godeye", "God-eye page (not offered by the tab)");
    shoot(host.host<CNetKeyBoardConfig>(), "keyboard",
          "Network keyboard page (not offered by the tab): the device's protocol names");
    shoot(host.host<CNetLocalSDKPlatformConfig>(), "localsdk",
          "Local SDK platform page (not offered by the tab)");
    shoot(host.host<CNetPhoneConfig>(), "phone", "Phone message page (not offered by the tab)");
    shoot(host.host<CNetPhoneMultiMediaMsgConfig>(), "mms",
          "Multimedia message page (not offered by the tab)");
    shoot(host.host<CNetPMSConfig>(), "pms", "Push message page (not offered by the tab): the switch only");
    shoot(host.host<CNetSPVMNConfig>(), "spvmn",
          "SPVMN platform page (not offered by the tab): a layout only");
    shoot(host.host<CNetTutkConfig>(), "p2p", "P2P UID page (not offered by the tab): the device's UID");
    shoot(host.host<CNetVPNConfig>(), "vpn", "VPN page (not offered by the tab): the server by name");
    window->onReturnMainPanel();
}

// The network pages the tab does not offer, each hosted in the window as an offered page would be
// and loaded from the device; the Wi-Fi page after an access-point search.
void hostedNetworkShots(ScreenBook& book, CDeviceConfigWidget* window)
{
    // Kept for the whole function, since the pages hosted here and those of furtherNetworkShots
    // come from the same harness.
    confighost::ConfigPageHarness host;
    auto shoot = [&](CConfigPageBase* page, const QString& name, const QString& what) {
        confighost::ConfigPageHarness::waitLoaded(page, 5000);
        book.addWidget("remoteconfig-network-" + name, what, window);
    };
    shoot(host.host<CNetNTPConfig>(), "ntp",
          "NTP page (not offered by the tab): the Lobby NVR's time server");
    shoot(host.host<CNetMobileConfig>(), "mobile", "Mobile monitoring page (not offered by the tab)");
    shoot(host.host<CNetUPNPConfig>(), "upnp",
          "UPnP page (not offered by the tab): the device's mapped ports");
    shoot(host.host<CNetIPFiliter>(), "ipfilter", "IP filter page (not offered by the tab): the banned list");
    shoot(host.host<CNetIpv6Config>(), "ipv6", "IPv6 page (not offered by the tab)");
    // The Wi-Fi page is hosted on its own, but its search is wired up by the network page, so that
    // page is opened and looked up first.
    window->onFunctionSelected(17);
    auto* network = qobject_cast<CNetworkConfig*>(window->currentPage());
    auto* wifi = host.host<CNetWifiConfig>();
    if (network) {
        // The connection has to exist before the search button is clicked, or the search would not
        // reach the network page.
        network->connectWifiSearch(wifi);
        confighost::ConfigPageHarness::waitLoaded(wifi, 5000);
        wifi->findChild<QAbstractButton*>("toolButtonSearch")->click();
        auto* table = wifi->findChild<QAbstractItemView*>("tableViewAPList");
        // The access points arrive after the click, so the table is watched until it has rows; row
        // 1 is its second entry, the WEP one of the caption.
        ScreenBook::settleUntil([&] { return table->model()->rowCount() > 0; }, 5000);
        wifi->onClickedRow(table->model()->index(1, 0));
        book.addWidget("remoteconfig-network-wifi",
                       "Wi-Fi page (not offered by the tab): the access points the device found, the WEP one "
                       "chosen",
                       window);
    }
    window->onReturnMainPanel();
    furtherNetworkShots(book, window, host);
}

} // namespace

// The order of the steps matters, as each leaves a binding that the next one uses or replaces. The
// panel pictures come first, then the failed reads, which can end on a removed device, then a
// fresh bind for the encode pages and the offline panel, and a last bind of the whole recorder for
// the network pages and the reboot prompt.
PELKO_SCREENS(remoteconfig)
{
    ConfigWindowShots shots(book, QStringLiteral("remoteconfig"), QSize(1200, 640));
    if (!shots.loggedIn())
        return;
    const QString& sheet = shots.sheet();
    const long lobby = shots.device();
    CDeviceConfigWidget* window = shots.window();
    if (window) {
        bind(lobby, -1);
        book.addWidget(
            "remoteconfig-panel-device",
            "Device configuration: the main panel for the whole Lobby NVR after its ability answer", window);
        bind(lobby, 0);
        book.addWidget("remoteconfig-panel-channel",
                       "The main panel for Lobby NVR's first channel: the per-channel functions", window);
        failedReadShots(book, window, lobby);
        // The toasts that told the failed reads belong to those pictures, not to the next ones.
        FancyMessageBox::instance()->dismiss();
        bind(lobby, 0);
        window->onFunctionSelected(18);
        if (auto* encode = qobject_cast<CEncodeConfig*>(window->page(18))) {
            const CEncodeMediaConfig::Form& ui = encode->mediaPage()->form();
            ScreenBook::settleUntil(
                [&] {
                    // An enabled page is not enough: the suggested bit rates fill two lists and
                    // the picture needs both, so the main and the extra stream are checked
                    // separately.
                    return encode->mediaPage()->isEnabled() && ui.comboBoxBitRateMain->count() > 0 &&
                           ui.comboBoxBitRateExtra->count() > 0;
                },
                5000);
            book.addWidget("remoteconfig-encode",
                           "Encode Config for Lobby NVR's first channel: both streams with the device's "
                           "suggested bit rates",
                           window);
            // The snapshot page, which the window never shows, on its own.
            CEncodeSnapShotConfig snapshot(nullptr);
            // Without a parent the page inherits no style sheet from the window, so the sheet is
            // set here by hand.
            snapshot.setStyleSheet(sheet);
            snapshot.show();
            ScreenBook::settleUntil([&] { return snapshot.isEnabled(); }, 5000);
            book.addWidget("remoteconfig-encode-snapshot",
                           "The snapshot encode page (never shown by the window) for Lobby NVR", &snapshot);
        }
        window->onReturnMainPanel();
        // The window is told of the disconnect directly; the simulated recorder itself is not
        // stopped, so the bind below can reach it again.
        window->onUpdateDeviceDisconnectStatus(lobby, 0);
        book.addWidget("remoteconfig-panel-offline",
                       "The bound device went offline: nothing is bound, the button groups are disabled",
                       window);
        bind(lobby, -1);
        networkShots(book, window);
        hostedNetworkShots(book, window);
        // Installed before the save is reported, because the prompt comes up during that call and
        // the hook is what photographs and answers it.
        CMessageBox::setAnswerHook([&book](CMessageBox* box) {
            CMessageBox::setAnswerHook(nullptr);
            ScreenBook::settle();
            book.addWidget("remoteconfig-reboot-prompt",
                           "A save that takes effect after a reboot asks whether to restart the device",
                           box->boxFrame());
            box->textButtons().last()->click();
        });
        window->onDeviceConfigSaved(lobby, -1, 49, -100);
        // Covers the case that no prompt came up: the lambda refers to this function's book and
        // must not stay installed after it returns.
        CMessageBox::setAnswerHook(nullptr);
    }
}
