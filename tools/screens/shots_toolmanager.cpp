// Pictures of the tool manager on the demo world's "Lobby NVR": its three tabs (restore defaults,
// the recorder's users, maintenance) loaded from the device, and the add user and group dialogs
// filled from the recorder's user database.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/system/COtherToolFunctionConfig.h"
#include "gui/remoteconfig/system/CResumeDefaultConfig.h"
#include "gui/remoteconfig/system/CToolManagerConfig.h"
#include "gui/remoteconfig/system/CUserManagerConfig.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ConfigWindowShots.h"
#include "tools/screens/ScreenBook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <cstdlib>

PELKO_SCREENS(toolmanager)
{
    ConfigWindowShots shots(book, QStringLiteral("toolmanager"), QSize(1200, 720));
    if (!shots.loggedIn())
        return;
    const QString& sheet = shots.sheet();
    const long lobby = shots.device();
    CDeviceConfigWidget* window = shots.window();
    // Null both without a window and for a page of another type, so this one test guards
    // everything below.
    auto* tools = window ? qobject_cast<CToolManagerConfig*>(window->page(31)) : nullptr;
    if (tools) {
        // The recorder's users and maintenance settings are not tied to a channel, hence -1, bound
        // before the page is opened.
        confighost::ConfigPageHarness().bind(lobby, -1, 5000);
        window->onFunctionSelected(31);
        QTabWidget* tabs = tools->tabs();
        // Both arrays are read with the tab's index, so their entries must keep the order of the
        // tabs, and a new tab needs an entry in each.
        const char* names[] = {"toolmanager-resume-default", "toolmanager-user-manager",
                               "toolmanager-other-function"};
        const char* captions[] = {
            "Tool Manager, Resume Default: the categories Lobby NVR offers, General and Encode ticked",
            "Tool Manager, User Manager: Lobby NVR's own users with their groups",
            "Tool Manager, Other Function: upgrade, automatic maintenance, import and export"};
        for (int i = 0; i < tabs->count(); ++i) {
            // The tab is made current before its page is fetched and waited for, as each tab loads
            // a record of its own. The pass over the second tab also loads the user database that
            // the dialogs below are filled from.
            tabs->setCurrentIndex(i);
            auto* page = qobject_cast<CConfigPageBase*>(tabs->currentWidget());
            confighost::ConfigPageHarness::waitLoaded(page, 5000);
            // The boxes are ticked after the wait, so that loading the page cannot undo the ticks.
            if (i == 0) {
                tools->resumeDefaultPage()->box("checkBoxGeneralConfig")->setChecked(true);
                tools->resumeDefaultPage()->box("checkBoxEncodeConfig")->setChecked(true);
            }
            book.addWidget(names[i], captions[i], window);
        }

        CUserManagerConfig* users = tools->userManagerPage();
        CUserManagerAddUser* addUser = users->addUserDialog();
        addUser->setStyleSheet(sheet);
        addUser->setWindowTitle(QStringLiteral("Add User Dlg"));
        // Hands the dialog the recorder's users and the names of the rights. This has to come
        // before the group is chosen, because the group box is filled from that record and
        // findText would give -1 on an empty one.
        addUser->setUserManageInfo(lobby, -1, 53, users->record(), &users->rightNameTable());
        addUser->groupBox()->setCurrentIndex(addUser->groupBox()->findText(QStringLiteral("user")));
        addUser->userNameEdit()->setText(QStringLiteral("op1"));
        addUser->passwordEdit()->setText(QStringLiteral("secret"));
        addUser->confirmEdit()->setText(QStringLiteral("secret"));
        addUser->memoEdit()->setText(QStringLiteral("night shift"));
        addUser->show();
        book.addWidget("toolmanager-add-user",
                       "Add User: a new user op1 in group user, offered exactly the group's rights", addUser);
        // The dialog is hidden without being confirmed, so op1 is never sent to the recorder.
        addUser->hide();

        // One dialog serves both group pictures. The title and the third argument make the
        // difference: 56 for modifying a group, 54 for adding one.
        CUserManagerAddGroup* group = users->groupDialog();
        group->setStyleSheet(sheet);
        group->setWindowTitle(QStringLiteral("Modify Group Dlg"));
        group->setUserManageInfo(lobby, -1, 56, users->record(), &users->rightNameTable());
        // Choosing the group is what brings up its name and its checked rights.
        group->groupNameBox()->setCurrentIndex(group->groupNameBox()->findText(QStringLiteral("user")));
        group->show();
        book.addWidget("toolmanager-modify-group",
                       "Modify Group: the recorder's group user with its rights checked among all rights",
                       group);
        group->hide();
        group->setWindowTitle(QStringLiteral("Add Group Dlg"));
        // Filling the dialog again under 54 replaces the group chosen above, so the picture shows
        // empty fields with every right checked.
        group->setUserManageInfo(lobby, -1, 54, users->record(), &users->rightNameTable());
        group->show();
        book.addWidget("toolmanager-add-group", "Add Group: empty fields, every right checked", group);
        group->hide();
        window->onReturnMainPanel();
    }
}
