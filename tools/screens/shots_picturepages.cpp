// Pictures of a channel's picture pages on the demo world: Camera Param of the Gate Camera, Overlay
// of the Lobby NVR's first channel over its snapshot with both titles and a region mask, and the
// channel name dialog with the Lobby NVR's eight channels.
#include "PelkoClient.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/channel/CChannelNameSet.h"
#include "gui/remoteconfig/channel/COutputModeConfig.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ScreenBook.h"

#include <QLabel>
#include <cstdlib>

namespace {

void bind(long device, int channel)
{
    confighost::ConfigPageHarness().bind(device, channel, 5000);
}

bool open(CDeviceConfigWidget* window, int code)
{
    window->onReturnMainPanel();
    window->onFunctionSelected(code);
    auto* page = qobject_cast<CConfigPageBase*>(window->page(code));
    return page && confighost::ConfigPageHarness::waitLoaded(page, 5000);
}

bool online(long id)
{
    return ScreenBook::settleUntil(
        [&] {
            Pelko_DeviceInfo info;
            initDeviceInfo(&info);
            return CGlobalLogic::instance()->getDeviceInfo(id, &info) == 1 && info.LoginHandle > 0;
        },
        5000);
}

} // namespace

PELKO_SCREENS(picturepages)
{
    const QString sheet = ScreenBook::useProgramSkin();
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("picturepages-login-failed", "The administrator's login failed", QImage());
        CGlobalLogic::releaseInstance();
        return;
    }
    const long lobby = ScreenBook::demoRecorder(QStringLiteral("Site"));
    CModelManager::instance();
    logic->loadDevices();
    online(lobby);
    const int group = logic->addGroup(QStringLiteral("Cameras"));
    const long gate =
        logic->addDevice(group > 0 ? group : 0, 0, QStringLiteral("127.0.0.12"), 34567, QString(),
                         QStringLiteral("admin"), QString(), QStringLiteral("Gate Camera"), 0);

    CDeviceConfigWidget::registerPage();
    auto* window = qobject_cast<CDeviceConfigWidget*>(
        CFuncWidgetManager::instance()->getWidget(FuncWidget_DeviceConfig));
    if (window) {
        window->setStyleSheet(sheet);
        window->resize(1200, 700);
        window->show();
        if (gate > 0 && online(gate)) {
            bind(gate, 0);
            if (open(window, 20))
                book.addWidget("picturepages-camera",
                               "Camera Param of the Gate Camera: its shutter speeds sorted", window);
        }
        bind(lobby, 0);
        if (open(window, 33)) {
            auto* overlay = qobject_cast<COutputModeConfig*>(window->page(33));
            ScreenBook::settleUntil([&] { return !overlay->video()->pixmap().isNull(); }, 5000);
            book.addWidget("picturepages-overlay",
                           "Overlay of the Lobby NVR's first channel: both titles and a region mask over its "
                           "snapshot",
                           window);

            CChannelNameSet names(nullptr);
            names.setStyleSheet(sheet);
            const auto& r = overlay->buffer()->display;
            names.setChannelNames(&r.channelNames[0][0], r.analogChannelCount + r.digitalChannelCount);
            names.resize(550, ((r.analogChannelCount + r.digitalChannelCount) / 2) * 35 + 100);
            names.show();
            ScreenBook::settle();
            book.addWidget("picturepages-channel-names",
                           "The channel name dialog with the Lobby NVR's channels", &names);
            names.hide();
        }
        window->onReturnMainPanel();
    }
    CFuncWidgetManager::releaseInstance();
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}
