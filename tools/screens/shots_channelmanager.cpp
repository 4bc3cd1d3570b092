// Pictures of the channel manager on the demo world's recorder "Hall NVR" (8 digital channels, three
// cameras on its network): the digital channel, channel status and channel mode tabs, the remote
// channel dialog with the result of a search of the recorder's network, the network settings
// dialog for a found camera, and the remote channel panel.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/channel/CChannelManagerConfig.h"
#include "gui/remoteconfig/channel/CChannelModeConfig.h"
#include "gui/remoteconfig/channel/CDigitalChannelConfig.h"
#include "gui/remoteconfig/channel/CDigitalChannelStatusConfig.h"
#include "gui/remoteconfig/channel/CRemoteChannelCfgPanel.h"
#include "gui/remoteconfig/channel/CRemoteChannelDlg.h"
#include "gui/remoteconfig/channel/CRemoteNetSetDlg.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ConfigWindowShots.h"
#include "tools/screens/ScreenBook.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <cstdlib>
#include <cstring>

namespace {

// The demo world's recorder with digital channels, added for the logged-in user.
long hallRecorder()
{
    // The user's list is searched by address first, so a recorder added earlier is used again
    // instead of being added twice. Without a match it is added, in group 0 if the new group could
    // not be made. The result is 0 when adding fails, otherwise the device's id.
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo device;
    std::memset(&device, 0, sizeof device);
    for (int r = logic->getFirstDevice(&device); r > 0; r = logic->getNextDevice(&device))
        if (std::strcmp(device.Address, "127.0.0.15") == 0)
            return long(device.ID);
    const int groupId = logic->addGroup(QStringLiteral("Hall"));
    const int id =
        logic->addDevice(groupId > 0 ? groupId : 0, 0, QStringLiteral("127.0.0.15"), 34567, QString(),
                         QStringLiteral("admin"), QString(), QStringLiteral("Hall NVR"), 0);
    return id > 0 ? id : 0;
}

} // namespace

PELKO_SCREENS(channelmanager)
{
    // hallRecorder is handed over as a function rather than called here, because it works on the
    // device list of a logged-in user.
    ConfigWindowShots shots(book, QStringLiteral("channelmanager"), QSize(1200, 760), &hallRecorder);
    if (!shots.loggedIn())
        return;
    const QString& sheet = shots.sheet();
    const long hall = shots.device();
    CDeviceConfigWidget* window = shots.window();
    // The pointer is null when there is no window or page 32 is of another class. The window's
    // pictures are then skipped, but the panel at the end is still taken.
    auto* manager = window ? qobject_cast<CChannelManagerConfig*>(window->page(32)) : nullptr;
    if (manager) {
        // Binding points the shared ConfigTarget at the recorder. Page 32 is opened after its
        // digital channel count has arrived, or after the wait has run out.
        confighost::ConfigPageHarness().bind(hall, -1, 5000);
        ScreenBook::settleUntil([] { return ConfigTarget.DigitalChan > 0; }, 5000);
        window->onFunctionSelected(32);
        CDigitalChannelConfig* digital = manager->digitalPage();
        ScreenBook::settleUntil([&] { return digital->loaded(); }, 5000);
        book.addWidget(
            "channelmanager-digital",
            "Channel Manager, Digital Channel tab of Hall NVR: channel 1 fed by the gate camera in "
            "single link",
            window);
        // The tab is made current first and its load waited for afterwards; a picture taken at
        // once could show it unfilled. The mode tab below follows the same order.
        manager->tabs()->setCurrentWidget(manager->statusPage());
        confighost::ConfigPageHarness::waitLoaded(manager->statusPage(), 5000);
        book.addWidget(
            "channelmanager-status",
            "Channel Status tab: three channels connected to the cameras on the recorder's network, "
            "the other five off",
            window);
        manager->tabs()->setCurrentWidget(manager->modePage());
        confighost::ConfigPageHarness::waitLoaded(manager->modePage(), 5000);
        book.addWidget("channelmanager-mode",
                       "Channel Mode tab: three network channel modes, the first in force", window);

        CRemoteChannelDlg* dlg = digital->dialog();
        dlg->setStyleSheet(sheet);
        dlg->setRemoteSource(nullptr, 1, hall, 0);
        dlg->show();
        // The protocol list fills after the dialog is shown. With an empty box count() - 1 would
        // be -1, which selects nothing; with five entries it is 4, the last one.
        ScreenBook::settleUntil([&] { return dlg->form().comboBoxProtocol1->count() > 0; }, 5000);
        dlg->form().comboBoxProtocol1->setCurrentIndex(dlg->form().comboBoxProtocol1->count() - 1);
        // The search is started through its button, as a user would, and runs on after click()
        // returns. The row is chosen once searchPending() turns false, because before that the
        // model may have no row 0.
        dlg->form().toolButtonSearch->click();
        ScreenBook::settleUntil([&] { return !dlg->searchPending(); }, 5000);
        dlg->onClickedRow(dlg->resultModel()->index(0, 1));
        book.addWidget(
            "channelmanager-remote-channel",
            "Remote Channel Config for a second source of channel 1: every device on the recorder's "
            "network found, the gate camera chosen",
            dlg);

        CRemoteNetSetDlg* net = dlg->netSetDialog();
        // The record starts zeroed and is filled by hand, not read from the search result. The
        // addresses are copied as four bytes, first part first, so the host's byte order plays no
        // role.
        configrecords::SDK_CONFIG_NET_COMMON found{};
        const uint8_t address[4] = {127, 0, 0, 12}, mask[4] = {255, 0, 0, 0}, gateway[4] = {127, 0, 0, 1};
        std::memcpy(found.address, address, 4);
        std::memcpy(found.mask, mask, 4);
        std::memcpy(found.gateway, gateway, 4);
        net->setRecordMode(found);
        net->setStyleSheet(sheet);
        net->show();
        book.addWidget("channelmanager-net-settings", "The network settings of the gate camera, as found",
                       net);
        // The windows are put away from the innermost outwards: the network settings, the dialog
        // that gave them, then the page in the main window.
        net->hide();
        dlg->onbtnCancel();
        window->onReturnMainPanel();
    }

    // This panel stands alone, with no parent and no recorder set, so it does not depend on the
    // channel manager page having been found.
    CRemoteChannelCfgPanel panel;
    panel.setStyleSheet(sheet);
    panel.show();
    book.addWidget("channelmanager-panel", "The remote channel panel, a plain form nothing opens", &panel);
    panel.hide();
}
