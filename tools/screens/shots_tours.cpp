// Pictures of the tour configuration on the demo world: the page with seven project tiles (the
// second tile row started, the add button after it) and the project dialog, new and with bound
// windows.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CTourConfigWidget.h"
#include "gui/liveview/CTourProjectConfig.h"
#include "gui/liveview/CVideoWnd.h"
#include "tools/screens/ScreenBook.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <cstdlib>
#include <cstring>

namespace {

// The device of an address, added when this run has not added it yet; its id or 0.
long demoDevice(const char* address, const char* password, const char* name)
{
    // Walks the known devices for the address first and only then adds one, so asking twice for
    // the same address gives the same id instead of a second entry.
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo device;
    std::memset(&device, 0, sizeof device);
    // One struct serves the whole walk: each call overwrites it, and a result of 0 or less ends
    // the loop. The match is on the address alone; a known device keeps its stored name and
    // password.
    for (int r = logic->getFirstDevice(&device); r > 0; r = logic->getNextDevice(&device)) {
        if (std::strcmp(device.Address, address) == 0)
            return device.ID;
    }
    // Without a usable id from addGroup, the device goes into the first group already listed. The
    // count passes in the room for 16 entries and is read back as the number filled; with no
    // groups at all, addDevice gets the failed value as it is.
    int group = logic->addGroup(QStringLiteral("Tours"));
    if (group <= 0) {
        Pelko_DeviceGroupInfo groups[16];
        int count = 16;
        if (logic->getGroupList(groups, &count) > 0 && count > 0)
            group = groups[0].ID;
    }
    const int id =
        logic->addDevice(group, 0, QString::fromLatin1(address), 34567, QString(), QStringLiteral("admin"),
                         QString::fromLatin1(password), QString::fromLatin1(name), 0);
    // Error codes below zero are folded into 0, so the caller sees either a real id or 0.
    return id > 0 ? id : 0;
}

// Keeps the event loop turning for a fixed time instead of sleeping, so that timers and queued
// signals still run. Each pass handles events for at most 20 ms, so the wait can overrun a little.
void settleFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

PELKO_SCREENS(tours)
{
    const QString sheet = ScreenBook::useProgramSkin();
    // Set before the CGlobalLogic call below, so that whatever reads the variable from then on
    // gets the demo world; the 1 replaces a value inherited from the shell.
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("tours-login-failed", "The administrator's login failed", QImage());
        CGlobalLogic::releaseInstance();
        return;
    }
    settleFor(500); // the login's own reload of the user's stores
    const long lobby = demoDevice("127.0.0.11", "", "Lobby");
    const long gate = demoDevice("127.0.0.12", "", "Gate");
    // The dialog's tree shows the shared models, filled from the library as at a login.
    CModelManager::instance();
    logic->loadDevices();
    settleFor(1500); // the devices come online

    Pelko_ProjectInfo p;
    // Asks for the first project again after each removal, so the walk never steps on from an
    // entry that is gone. Starting from an empty list keeps the page at exactly seven tiles and
    // makes the new one "Project 8".
    for (int r = Pelko_Client_GetFirstTourProject(&p); r > 0; r = Pelko_Client_GetFirstTourProject(&p))
        Pelko_Client_RemoveTourProject(p.TourIndex);
    const struct
    {
        const char* name;
        int stay;
    } projects[] = {{"Lobby", 30},    {"Gate", 15},     {"Yard", 20},     {"Night rounds", 60},
                    {"Entrance", 45}, {"Parking", 120}, {"Warehouse", 25}};
    for (const auto& project : projects) {
        std::memset(&p, 0, sizeof p);
        // Copies at most one byte less than the field holds; the memset before it leaves the final
        // zero in place for a longer name.
        std::strncpy(p.Name, project.name, sizeof p.Name - 1);
        p.StayTime = project.stay;
        p.WindowMode = 4;
        p.WndInfo[0] = {1, {}, int32_t(lobby), 0, 0};
        p.WndInfo[1] = {1, {}, int32_t(gate), 0, 1};
        Pelko_Client_AppendTourProject(&p);
    }

    {
        CTourConfigWidget page(nullptr);
        page.setStyleSheet(sheet);
        page.resize(1200, 520);
        book.addWidget("tours-page-seven",
                       "Tour configuration page: seven project tiles, six to a row, the add button after the "
                       "seventh",
                       &page);

        page.addButton()->click();
        CTourProjectConfig* dialog = page.projectDialog();
        if (dialog) {
            dialog->setStyleSheet(sheet);
            book.addWindow(
                "tours-dialog-new",
                "Tour project dialog for a new project: Project 8, stay 15 s, four unbound windows", dialog);
            // The order matters: nine windows first, then window 0 active, then the binds. Three
            // accepted binds fill the first three windows and leave window 4 active, and the
            // repeated Gate bind changes none of that.
            dialog->grid()->SetShowWndNum(9);
            dialog->grid()->SetActiveWnd(0);
            dialog->onBindChannel(lobby, 0, 0, 0);
            dialog->onBindChannel(lobby, 1, 1, 1);
            dialog->onBindChannel(gate, 0, 0, 0);
            dialog->onBindChannel(gate, 0, 0, 0); // refused: the toast says the channel is bound
            dialog->nameEditor()->setText(QStringLiteral("Front desk"));
            dialog->stayEditor()->setText(QStringLiteral("30"));
            book.addWindow("tours-dialog-bound",
                           "The dialog with nine windows, three bound (Lobby 1 and 2, Gate), window 4 "
                           "active; the device "
                           "tree on the right",
                           dialog);
            dialog->close();
        }
    }
    // Takes the seven projects out again, while the library is still up, so they don't reach later
    // pictures.
    for (int r = Pelko_Client_GetFirstTourProject(&p); r > 0; r = Pelko_Client_GetFirstTourProject(&p))
        Pelko_Client_RemoveTourProject(p.TourIndex);
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}
