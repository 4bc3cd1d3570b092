// Pictures of the device pages: the device manager after a LAN search with two added devices, for
// a local administrator and for a cloud account; the device dialog adding and editing; the group
// dialog; the modify-IP editor; the batch upgrade page during a batch.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/devices/CAddGroupDlg.h"
#include "gui/devices/CBatchUpgradeWidget.h"
#include "gui/devices/CDeviceEditDlg.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/devices/CModifyIPWidget.h"
#include "tools/screens/ScreenBook.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>
#include <cstdlib>
#include <cstring>

namespace {

// A progress event of a batch upgrade, as the library's callback delivers it.
void feedUpgrade(long device, int percent, int state, int error)
{
    // The state and the error travel as plain numbers inside pointer arguments, not as addresses.
    // The step through intptr_t widens the int first, so the cast to void* also keeps a negative
    // value such as -11805. The facade's instance goes along as the last argument, because the
    // handler is a static function and has no object of its own.
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_UPGRADE, device, 2, percent,
                                 reinterpret_cast<void*>(intptr_t(state)),
                                 reinterpret_cast<void*>(intptr_t(error)), 1, CGlobalLogic::instance());
}

// Blocks until the search has finished and only then settles, so that the devices found can reach
// a page that is already open. A picture taken straight after the start would show a list still
// being filled.
void searchLan()
{
    CFuncWidgetManager::instance()->startSearchDevice(1000, 0);
    CFuncWidgetManager::instance()->waitSearchFinished();
    ScreenBook::settle();
}

// The page is shown before the search starts, so it is there when the results come in. It lives on
// the stack, so each call shows a new page and the book has to take its picture before this
// function returns.
void shootManager(ScreenBook& book, const QString& sheet, const char* name, const char* caption)
{
    CDeviceManagerWidget page(nullptr);
    page.setStyleSheet(sheet);
    page.resize(1250, 560);
    page.show();
    searchLan();
    book.addWidget(QLatin1String(name), QLatin1String(caption), &page);
}

} // namespace

PELKO_SCREENS(devices)
{
    const QString sheet = ScreenBook::useProgramSkin();
    // Set before the facade is used below, as the world is handed over through the environment;
    // the 1 replaces a value that is already there.
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    // Models left by an earlier area would still follow the facade that area used, so they are
    // dropped and made again before the login fills anything.
    CModelManager::releaseInstance();
    CModelManager::instance();
    CGlobalLogic* logic = CGlobalLogic::instance();
    // Only 1 counts as a login. On any other result an empty image goes into the book under its
    // own name, so the failure shows among the pictures, and both singletons are released for the
    // next area.
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("devices-login-failed", "The administrator's login failed", QImage());
        CModelManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        return;
    }
    // The user's devices as start-up lists them; Lobby and Gate added unless an earlier area did.
    logic->loadDevices();
    // Handles the events that loading the devices has queued before the list is searched below.
    ScreenBook::settle();
    const int group = logic->addGroup(QStringLiteral("Site"));
    QList<long> added;
    const auto deviceAt = [&](const QString& address, const QString& name) {
        Pelko_DeviceInfo device;
        std::memset(&device, 0, sizeof device);
        // The facade keeps the position of this walk itself: the first call starts it, each
        // further call fills the same record with the next device, and a result of 0 or less ends
        // it.
        for (int found = logic->getFirstDevice(&device); found > 0; found = logic->getNextDevice(&device)) {
            if (QString::fromLatin1(device.Address) == address)
                return long(device.ID);
        }
        // When the group could not be made, its id is not positive and the device goes into group
        // 0 instead.
        const long id = logic->addDevice(group > 0 ? group : 0, 0, address, 34567, QString(),
                                         QStringLiteral("admin"), QString(), name, 0);
        // Notes only the devices made here, since the clean-up at the end must not remove those of
        // the user or of an earlier area.
        if (id > 0)
            added << id;
        return id;
    };
    const long lobby = deviceAt(QStringLiteral("127.0.0.11"), QStringLiteral("Lobby"));
    const long gate = deviceAt(QStringLiteral("127.0.0.12"), QStringLiteral("Gate"));

    shootManager(book, sheet, "devices-manager",
                 "Device manager: the LAN search's devices on the left, Lobby and Gate added on the right");
    {
        CDeviceEditDlg dialog;
        dialog.setStyleSheet(sheet);
        // The value -1 stands for no device and makes this the adding dialog; the block for Lobby
        // passes a real id and gets the editing one.
        dialog.setDeviceID(-1);
        dialog.show();
        dialog.nameEdit()->setText(QStringLiteral("Yard"));
        dialog.addressEdit()->setText(QStringLiteral("127.0.0.13"));
        book.addWidget("devices-edit-add", "Device dialog adding a device by its address", &dialog);
        // Tab on to "Save And Continue": the button shows that it has the keyboard.
        dialog.activateWindow();
        dialog.saveAndContinueButton()->setFocus(Qt::TabFocusReason);
        // The focus comes only once the window has become active, which takes some turns of the
        // event loop. The wait ends after 2000 ms at the latest, and the picture is taken either
        // way.
        ScreenBook::settleUntil([&] { return dialog.saveAndContinueButton()->hasFocus(); }, 2000);
        book.addWidget("devices-edit-keyboard", "Device dialog with the keyboard on Save And Continue",
                       &dialog);
    }
    // An id of 0 or less means that Lobby could be neither found nor added; the editing picture is
    // then left out.
    if (lobby > 0) {
        CDeviceEditDlg dialog;
        dialog.setStyleSheet(sheet);
        dialog.setDeviceID(int(lobby));
        dialog.show();
        book.addWidget("devices-edit-edit", "Device dialog editing Lobby", &dialog);
    }
    {
        CAddGroupDlg dialog;
        dialog.setStyleSheet(sheet);
        dialog.nameEdit()->setText(QStringLiteral("Parking"));
        dialog.show();
        book.addWidget("devices-add-group", "Group dialog with a new group's name", &dialog);
    }
    {
        CModifyIPWidget editor;
        editor.setStyleSheet(sheet);
        // The values are set by hand, so this picture does not depend on what the LAN search
        // found.
        editor.setIP(QStringLiteral("127.0.0.13"));
        editor.setPort(34567);
        editor.setSubmask(QStringLiteral("255.0.0.0"));
        editor.setGateway(QStringLiteral("127.0.0.1"));
        editor.show();
        book.addWidget("devices-modify-ip", "Modify-IP editor of a found device", &editor);
    }
    {
        CBatchUpgradeWidget page(nullptr);
        page.setStyleSheet(sheet);
        page.resize(1100, 480);
        page.pathEdit()->setText(QStringLiteral("/opt/firmware/General_IPC_V4.03.R11.bin"));
        page.selectAllBox()->setChecked(true);
        page.show();
        // Two hand-made events stand in for a running batch, so no file is sent: Lobby gets 45
        // percent in state 4 without an error, Gate gets 0 percent with the error -11805. They
        // come after show() and need the ids found above to reach the right rows.
        feedUpgrade(lobby, 45, 4, 0);
        feedUpgrade(gate, 0, 0, -11805);
        ScreenBook::settle();
        book.addWidget("devices-batch-upgrade",
                       "Batch upgrade during a batch: Lobby sending 45 %, Gate refused the file", &page);
        page.selectAllBox()->setChecked(false);
    }
    // Runs while the administrator is still logged in, as the login below changes the account.
    for (long id : added)
        logic->removeDevice(id);

    // A cloud account sees its devices with the cloud mark and adds no groups.
    if (logic->userLogin(QStringLiteral("demo"), QStringLiteral("demo123"), 1, "127.0.0.1") == 1) {
        // The tables of the account's own devices.
        CModelManager::releaseInstance();
        // Made again after the second login, so that no row of the administrator's tables is left
        // in the cloud account's pictures.
        CModelManager::instance();
        logic->loadDevices();
        ScreenBook::settle();
        shootManager(book, sheet, "devices-manager-cloud",
                     "Device manager of the cloud account demo: cloud buttons in every row, no Add Group");
    }
    // Reached whether or not the cloud login worked, so the next area starts without this one's
    // models and facade.
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}
