// Pictures of a channel's picture pages on the demo world: Camera Param of the Gate Camera, Overlay
// of the Lobby NVR's first channel over its snapshot with both titles and a region mask, and the
// channel name dialog with the Lobby NVR's eight channels.
#include "PelkoClient.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/channel/CChannelNameSet.h"
#include "gui/remoteconfig/channel/COutputModeConfig.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ConfigWindowShots.h"
#include "tools/screens/ScreenBook.h"

#include <QLabel>
#include <cstring>

namespace {

void bind(long device, int channel)
{
    // The harness is a temporary that ends with this statement. Callers bind the device and
    // channel first and open a page afterwards, so that the page loads for that target.
    confighost::ConfigPageHarness().bind(device, channel, 5000);
}

bool open(CDeviceConfigWidget* window, int code)
{
    // Going back to the panel first makes each function open from the same state, whatever page
    // was shown before. A page that is absent, of another type or not loaded within 5 seconds
    // gives false, and the caller then takes no picture.
    window->onReturnMainPanel();
    window->onFunctionSelected(code);
    auto* page = qobject_cast<CConfigPageBase*>(window->page(code));
    return page && confighost::ConfigPageHarness::waitLoaded(page, 5000);
}

// The demo world's Gate Camera, added for the logged-in user once online; 0 when it does not come.
long gateCamera()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo device;
    std::memset(&device, 0, sizeof device);
    long id = 0;
    // The loop stops at the first match or when the list ends. Looking before adding keeps a
    // device that is already listed from being added again.
    for (int r = logic->getFirstDevice(&device); r > 0 && id == 0; r = logic->getNextDevice(&device))
        if (std::strcmp(device.Address, "127.0.0.12") == 0)
            id = long(device.ID);
    if (id == 0) {
        const int group = logic->addGroup(QStringLiteral("Cameras"));
        // Without a new group the camera goes into group 0.
        id = logic->addDevice(group > 0 ? group : 0, 0, QStringLiteral("127.0.0.12"), 34567, QString(),
                              QStringLiteral("admin"), QString(), QStringLiteral("Gate Camera"), 0);
    }
    // A failed add leaves an id that is not positive, which skips the wait; that case and a camera
    // still offline after 5 seconds both return 0.
    const bool online = id > 0 && ScreenBook::settleUntil(
                                      [&] {
                                          Pelko_DeviceInfo info;
                                          initDeviceInfo(&info);
                                          return logic->getDeviceInfo(id, &info) == 1 && info.LoginHandle > 0;
                                      },
                                      5000);
    return online ? id : 0;
}

} // namespace

PELKO_SCREENS(picturepages)
{
    ConfigWindowShots shots(book, QStringLiteral("picturepages"), QSize(1200, 700));
    if (!shots.loggedIn())
        return;
    CDeviceConfigWidget* window = shots.window();
    if (!window)
        return;
    // Without the camera just this picture is left out; the overlay and the name dialog do not
    // depend on it.
    if (const long gate = gateCamera()) {
        bind(gate, 0);
        if (open(window, 20))
            book.addWidget("picturepages-camera",
                           "Camera Param of the Gate Camera: its shutter speeds sorted", window);
    }
    // The camera may have been bound above, so the recorder has to be bound again before its
    // overlay is opened.
    bind(shots.device(), 0);
    if (open(window, 33)) {
        auto* overlay = qobject_cast<COutputModeConfig*>(window->page(33));
        // The snapshot arrives apart from the page's record, so a loaded page can still have an
        // empty picture.
        ScreenBook::settleUntil([&] { return !overlay->video()->pixmap().isNull(); }, 5000);
        book.addWidget(
            "picturepages-overlay",
            "Overlay of the Lobby NVR's first channel: both titles and a region mask over its snapshot",
            window);

        CChannelNameSet names(nullptr);
        names.setStyleSheet(shots.sheet());
        // The names come from the record the overlay page has loaded, so they are read while that
        // page is still open.
        const auto& r = overlay->buffer()->display;
        const int count = r.analogChannelCount + r.digitalChannelCount;
        names.setChannelNames(&r.channelNames[0][0], count);
        // Two channels share a row of 35 pixels: eight channels give 4 * 35 + 100 = 240 pixels of
        // height.
        names.resize(550, (count / 2) * 35 + 100);
        names.show();
        ScreenBook::settle();
        book.addWidget("picturepages-channel-names", "The channel name dialog with the Lobby NVR's channels",
                       &names);
        names.hide();
    }
    window->onReturnMainPanel();
}
