// Pictures of the client settings page on the demo world: the "Basic Config" form as the
// administrator's stores fill it, and the question a new language asks; then the users page with
// the administrator and two operators, one card in edit mode, and an operator's rights dialog.
#include "gui/app/AppDirectory.h"
#include "gui/app/AutoCapture.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/users/CSysBaseConfig.h"
#include "gui/users/CSystemConfigWidget.h"
#include "gui/users/CUserAuthorityWidget.h"
#include "gui/users/CUserInfoWidget.h"
#include "gui/users/CUserListWidget.h"
#include "gui/users/CUserManageWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "tools/screens/ScreenBook.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>
#include <cstdlib>

PELKO_SCREENS(users)
{
    const QString sheet = ScreenBook::useProgramSkin();
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    // The form reads and writes the desktop's logon entry: here, in the tool's own folder.
    const QString configHome = appDirectory() + QStringLiteral("/config");
    // setenv copies the string, so the temporary byte array may go at the end of the statement. It
    // runs before the login and the form, which therefore find the redirected folder from the
    // start.
    setenv("XDG_CONFIG_HOME", configHome.toLocal8Bit().constData(), 1);
    // Two languages besides English.
    const QString translations = appDirectory() + QStringLiteral("/translations");
    // QFile does not create folders, so the path must exist before the files below are opened.
    QDir().mkpath(translations);
    for (const char* name : {"Russian.qm", "SimpChinese.qm", "SimpChinese_Qt.qm"}) {
        QFile file(translations + QLatin1Char('/') + QLatin1String(name));
        // Opening for writing is enough to create an empty file, and the QFile closes it at the
        // end of each pass. Three files give two languages, as SimpChinese has a second one with
        // the _Qt suffix.
        file.open(QIODevice::WriteOnly);
    }
    CModelManager::releaseInstance();
    CModelManager::instance();
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("settings-login-failed", "The administrator's login failed", QImage());
        CModelManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        return;
    }
    // Fixes the starting language, so that choosing SimpChinese on the form is a real change and
    // Apply has a reason to ask about a restart.
    setLanguage(QStringLiteral("English"));
    {
        CSystemConfigWidget page(nullptr);
        page.setStyleSheet(sheet);
        page.resize(1200, 640);
        book.addWidget("settings-basic",
                       "Client settings, Basic Config: the administrator's limits, folders and switches",
                       &page);

        CSysBaseConfig* form = page.basicConfig();
        // Looks the entry up by its stored key, not its visible text. A key that is not in the box
        // gives -1, which would leave nothing selected.
        form->languageBox()->setCurrentIndex(form->languageBox()->findData(QStringLiteral("SimpChinese")));
        // The hook must be in place before onApply, because the question opens inside that call
        // and waits there for an answer. It clears itself first and so serves one box only, takes
        // the picture, then clicks the last button to let onApply return.
        CMessageBox::setAnswerHook([&book](CMessageBox* box) {
            CMessageBox::setAnswerHook(nullptr);
            ScreenBook::settle();
            book.addWidget("settings-restart-question",
                           "Apply with another language: the question whether to restart now",
                           box->boxFrame());
            // "No": the language waits for the next start.
            box->textButtons().last()->click();
        });
        form->onApply();
        // Covers the case that Apply asked nothing: the hook would otherwise stay set, holding a
        // reference to the book, and answer some later box.
        CMessageBox::setAnswerHook(nullptr);
    }
    {
        // The accounts are added before the users page is built, so that its cards include them.
        // An existing account is kept, which lets the screen run again on the same stores.
        for (const char* name : {"operator", "operator2"}) {
            if (logic->checkUserExist(name) != 1)
                logic->addUser(QLatin1String(name), QString(), 65535);
        }
        CUserManageWidget page(nullptr);
        page.setStyleSheet(sheet);
        page.resize(1200, 460);
        const QList<CUserInfoWidget*> cards = page.userList()->cards();
        // Card 0 is the administrator, 1 and 2 are the operators. QList::at needs a valid index,
        // so the third card is used only when there are at least three.
        if (cards.size() >= 3) {
            CUserInfoWidget* edited = cards.at(2);
            edited->onEditPassword();
            edited->nameEdit()->setText(QStringLiteral("nightshift"));
            edited->passwordEdit()->setText(QStringLiteral("n1ght"));
            edited->confirmEdit()->setText(QStringLiteral("n1ght"));
        }
        book.addWidget("users-cards",
                       "Users page: the administrator (logged in), two operators, the second in edit mode, "
                       "then the add button",
                       &page);
        if (cards.size() >= 2) {
            CUserAuthorityWidget* dialog = cards.at(1)->authorityDialog();
            Pelko_UserInfo user = cards.at(1)->userInfo();
            // Changes a local copy of the user, not the card's own data. The four flags add up to
            // 1 + 2 + 4 + 32 = 39, one for each right named in the caption.
            user.Right = 0x1 | 0x2 | 0x4 | 0x20;
            dialog->onShowUserAuthority(user);
            dialog->setStyleSheet(sheet);
            book.addWidget("users-rights-dialog",
                           "User Rights of an operator: monitoring, playback, PTZ and the client log granted",
                           dialog);
            dialog->hide();
        }
    }
    // Done after both pages are gone, as the form reads and writes in this folder.
    QDir(configHome).removeRecursively();
    // The singletons are released with the logic last, after the auto capture and the models.
    CAutoCapture::releaseInstance();
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}
