// Pictures of the system pages on the demo world: System Config of the Lobby NVR, the daylight
// saving time dialog by week and by date, Version Info in its standard layout (Lobby NVR) and its
// UUID layout (the Shop Camera added by UUID, as the device answers, and with a filled extension
// block and its QR code), PTZ Config of Lobby's first channel and the serial port page that no
// button opens.
#include "PelkoClient.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/channel/CDSTSettingDlg.h"
#include "gui/remoteconfig/channel/cuartconfig.h"
#include "gui/remoteconfig/system/CPTZConfig.h"
#include "gui/remoteconfig/system/CSystemConfig.h"
#include "gui/remoteconfig/system/CSystemVersion.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ConfigWindowShots.h"
#include "tools/screens/ScreenBook.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>

namespace {

// The temporary harness ends with this call, but the binding stays until the next bind. Every page
// opened in between loads its record for that device and channel, so a bind always comes before
// open.
void bind(long device, int channel)
{
    confighost::ConfigPageHarness().bind(device, channel, 5000);
}

// Shows the page of the function code and waits for its record.
bool open(CDeviceConfigWidget* window, int code)
{
    window->onReturnMainPanel();
    window->onFunctionSelected(code);
    auto* page = qobject_cast<CConfigPageBase*>(window->page(code));
    // False covers a missing page, a page of another type and a record that did not arrive in
    // time. The callers then leave the picture out instead of taking one of a half-filled page.
    return page && confighost::ConfigPageHarness::waitLoaded(page, 5000);
}

// The Shop Camera of the demo world, added by its UUID, once online; 0 when it does not come.
long addUuidCamera()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    const int group = logic->addGroup(QStringLiteral("Cloud"));
    // The address is left empty because the UUID is what identifies this camera.
    const long id =
        logic->addDevice(group, 4, QString(), 34567, QStringLiteral("5e1f0a10-0000-4000-8000-000000000005"),
                         QStringLiteral("admin"), QString(), QStringLiteral("Shop Camera (UUID)"), 0);
    if (id <= 0)
        return 0;
    // Adding a device does not mean it is connected, so this asks again and again until the camera
    // has a login handle or the limit of 5000 is reached.
    const bool online = ScreenBook::settleUntil(
        [&] {
            Pelko_DeviceInfo info;
            // Each round starts from a freshly initialised structure, so the handle tested is the
            // one this call filled in.
            initDeviceInfo(&info);
            return logic->getDeviceInfo(id, &info) == 1 && info.LoginHandle > 0;
        },
        5000);
    // After a timeout the camera stays in the device list; the 0 just tells the caller to skip its
    // pictures.
    return online ? id : 0;
}

void dstShots(ScreenBook& book, const QString& sheet)
{
    // The fields read year, month, week, day, hour, minute. With a week given, the day is a
    // weekday counted from Sunday as 0, so 3, 2, 0, 2, 0 is the second Sunday of March at 02:00.
    // Week 5 in the end point means the last one of the month.
    const configrecords::DSTPoint weekStart{2024, 3, 2, 0, 2, 0};
    const configrecords::DSTPoint weekEnd{2024, 10, 5, 0, 3, 0};
    CDSTSettingDlg byWeek(nullptr);
    byWeek.setStyleSheet(sheet);
    byWeek.setDSTPoints(&weekStart, &weekEnd);
    book.addWidget(
        "systempages-dst-week",
        "DST Setting by week: the second Sunday of March 02:00 to the last Sunday of October 03:00", &byWeek);
    // A week of 0 turns the point into a plain date, and the fourth field is then the day of the
    // month: 3, 0, 31, 2, 0 is 31 March at 02:00.
    const configrecords::DSTPoint dateStart{2024, 3, 0, 31, 2, 0};
    const configrecords::DSTPoint dateEnd{2024, 10, 0, 27, 3, 0};
    CDSTSettingDlg byDate(nullptr);
    byDate.setStyleSheet(sheet);
    byDate.setDSTPoints(&dateStart, &dateEnd);
    book.addWidget("systempages-dst-date", "DST Setting by date: 31 March 02:00 to 27 October 03:00",
                   &byDate);
}

} // namespace

PELKO_SCREENS(systempages)
{
    ConfigWindowShots shots(book, QStringLiteral("systempages"), QSize(1200, 700));
    if (!shots.loggedIn())
        return;
    const QString& sheet = shots.sheet();
    const long lobby = shots.device();
    CDeviceConfigWidget* window = shots.window();
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (window) {
        bind(lobby, -1);
        if (open(window, 29))
            book.addWidget("systempages-system", "System Config of the Lobby NVR as the device sent it",
                           window);
        if (open(window, 30))
            book.addWidget("systempages-version-standard",
                           "Version Info of the Lobby NVR: the standard layout with cloud ID and NAT state",
                           window);
        // PTZ settings belong to a channel, so the binding moves to channel 0 for this one page
        // and back to the whole recorder afterwards, which the serial port page below relies on.
        bind(lobby, 0);
        if (open(window, 19))
            book.addWidget("systempages-ptz", "PTZ Config of Lobby NVR's first channel", window);
        bind(lobby, -1);
        window->onReturnMainPanel();

        // This page stands outside the window, so it needs its own style, size and show before it
        // can be pictured.
        cuartconfig uart(nullptr);
        uart.setStyleSheet(sheet);
        uart.resize(600, 400);
        uart.show();
        if (confighost::ConfigPageHarness::waitLoaded(&uart, 5000))
            book.addWidget("systempages-uart",
                           "The serial port page (never shown by the window) for Lobby NVR", &uart);
        uart.hide();

        // A result of 0 means that the camera was not added or did not come online, and both UUID
        // pictures are skipped.
        if (const long shop = addUuidCamera()) {
            bind(shop, -1);
            if (open(window, 30)) {
                book.addWidget(
                    "systempages-version-uuid",
                    "Version Info of a camera added by UUID, as the device answers: no extension block",
                    window);
                auto* version = qobject_cast<CSystemVersion*>(window->page(30));
                // The reference points into the page's own record, so the lines below change what
                // the page holds and not a copy.
                configrecords::VersionPageBuffer& r = *version->record();
                r.extensionFilled = 1;
                // At most size - 1 characters are copied and the last byte of the field is left as
                // it was. A shorter text is padded with zeros up to there.
                std::strncpy(r.firmwareName, "IPC", sizeof r.firmwareName - 1);
                r.versionNumber = 0x01000203;
                r.uuidFilled = 1;
                std::strncpy(r.uuidText, "5e1f0a10-0000-4000-8000-000000000005", sizeof r.uuidText - 1);
                // Plays the event of a finished read for the same device and channel -1 that are
                // bound, with the page's own buffer as its data. The page then shows the block
                // filled in above without asking the camera again, which would bring back the
                // answer without an extension.
                CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_READ, shop, -1, 1,
                                             version->configBuffer(), reinterpret_cast<void*>(intptr_t(1072)),
                                             1, logic);
                // Gives the page time to take in the event and draw the QR code before the
                // picture.
                ScreenBook::settle();
                book.addWidget(
                    "systempages-version-uuid-qr",
                    "Version Info in the UUID layout with a filled extension block and the UUID's QR code",
                    window);
            }
        }
        window->onReturnMainPanel();
    }
    // Stands outside the window's block because the dialogs need just the style sheet, so they are
    // pictured even without a window.
    dstShots(book, sheet);
}
