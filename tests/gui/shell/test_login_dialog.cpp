// The login dialog against the real library: refusals keep the dialog, the remembered password is
// stored enciphered only when asked, and the automatic login uses what was remembered.
#include "gui/app/PasswordCipher.h"
#include "gui/shell/CLoginDlg.h"
#include "gui/users/CUserInfoWidget.h"
#include "gui/users/CUserListWidget.h"
#include "tests/gui/shell/ShellTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <cstring>
#include <sys/stat.h>

namespace {

// Asks the library, not the dialog, so a check on the result shows whether a login really took
// effect there. The struct is zeroed first: if the call fills nothing in, the name reads as an
// empty string, which the refusal case takes to mean that nobody is logged in.
QString loggedInUser()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    CGlobalLogic::instance()->getLoginedUser(&user);
    return QString::fromLocal8Bit(user.Name);
}

// Goes through key events, so the field's own input handling runs as it does for a user. The clear
// comes first because a dialog may open with the remembered login already filled in; with an empty
// text no key is sent and the field stays blank.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Reads the raw value from the settings file, still enciphered. A missing key also gives an empty
// string, so callers cannot tell "never stored" from "stored empty".
QString storedPassword()
{
    QSettings settings(clientSettingsPath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Login/password")).toString();
}

} // namespace

// The cases run in the order they are declared and share one library instance and one settings
// file. A case that changes the remembered login therefore affects the dialogs of the cases after
// it.
class TestLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CGlobalLogic::instance(); }
    void cleanupTestCase() { CGlobalLogic::releaseInstance(); }

    void refusalsKeepTheDialogAndItsFields()
    {
        CLoginDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Only local and cloud are offered, and the choice itself is not shown.
        QCOMPARE(dialog.accountBox()->count(), 2);
        QVERIFY(dialog.accountBox()->isHidden());
        QVERIFY(dialog.registerLabel()->isHidden());

        // The password is filled in so that the blank user is the only reason left for a refusal.
        typeInto(dialog.userEdit(), QString());
        typeInto(dialog.passwordEdit(), QStringLiteral("whatever"));
        QTest::mouseClick(dialog.loginButton(), Qt::LeftButton);
        QCOMPARE(shelltest::toastText(), QStringLiteral("Identification failed: user is empty!"));
        // Nothing reached the library: nobody is logged in.
        QCOMPARE(loggedInUser(), QString());

        // Each row pairs a login with the code its refusal must carry; the toast is compared with
        // the library's text for that code.
        const struct
        {
            const char* user;
            const char* password;
            int code;
        } refused[] = {{"admin", "wrong", -7}, {"nobody", "x", -8}, {"../elsewhere", "x", -1}};
        for (const auto& r : refused) {
            // Without this, a refusal that showed nothing would be judged by the toast of the row
            // before.
            shelltest::clearToast();
            typeInto(dialog.userEdit(), QString::fromLatin1(r.user));
            typeInto(dialog.passwordEdit(), QString::fromLatin1(r.password));
            // Submits with Return from the password field, where the blank-user step above used
            // the button, so both ways in are covered.
            QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
            QCOMPARE(shelltest::toastText(), CGlobalLogic::errorString(r.code));
            QVERIFY(dialog.isVisible());
            // Zero is QDialog::Rejected but also the result of a dialog that has not finished, so
            // this check means something only together with the visibility check before it.
            QCOMPARE(dialog.result(), 0);
            QCOMPARE(dialog.userEdit()->text(), QString::fromLatin1(r.user));
        }
        // A name that is not a single path component made no folder anywhere.
        QVERIFY(!QFileInfo::exists(appDirectory() + QStringLiteral("/data/elsewhere")));
        // Names the place the third row's user would reach if it were simply joined below
        // data/users: the ".." climbs out to data/elsewhere.
        QVERIFY(!QFileInfo::exists(appDirectory() + QStringLiteral("/data/users/../elsewhere")));
        // Pins one code to its literal words, since the loop above compares the toast only with
        // whatever errorString() returns.
        QCOMPARE(CGlobalLogic::errorString(-7), QStringLiteral("Invalid Password"));
    }

    void rememberedPasswordIsStoredEncipheredOnlyWhenAsked()
    {
        // The order matters: the pass with true leaves a stored password behind, so the empty
        // value found in the pass with false shows that an unticked box removes it.
        for (const bool remember : {true, false}) {
            CLoginDlg dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            typeInto(dialog.userEdit(), QStringLiteral("admin"));
            typeInto(dialog.passwordEdit(), QString::fromLatin1(shelltest::adminPassword()));
            dialog.rememberBox()->setChecked(remember);
            QTest::mouseClick(dialog.loginButton(), Qt::LeftButton);
            // The dialog is shown and not run with exec(), so the click returns once the login has
            // been handled and the result can be read at once.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(loggedInUser(), QStringLiteral("admin"));
            QCOMPARE(getSavePassword(), remember);
            const QString stored = storedPassword();
            if (remember) {
                // The plus sign also rules out an empty value. Hex digits alone would not prove
                // much, so the text is deciphered next and compared with the password typed.
                QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(stored).hasMatch());
                QString plain;
                QVERIFY(decryptPasswordText(stored, &plain));
                QCOMPARE(plain, QString::fromLatin1(shelltest::adminPassword()));
                // The next dialog shows it again.
                CLoginDlg next;
                // This dialog is never shown: the remembered values are in its fields as soon as
                // it is constructed.
                QCOMPARE(next.passwordEdit()->text(), QString::fromLatin1(shelltest::adminPassword()));
                QVERIFY(next.rememberBox()->isChecked());
            } else {
                QCOMPARE(stored, QString());
                CLoginDlg next;
                QCOMPARE(next.passwordEdit()->text(), QString());
            }
        }
    }

    // The remembered password's cipher text is reversible with the built-in key: the file holding
    // it is its owner's alone whatever the umask, whether the login makes it or finds it readable
    // by others.
    void theRememberedPasswordsFileIsItsOwnersAlone()
    {
        const QString path = clientSettingsPath();
        QFile original(path);
        const QByteArray kept = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
        original.close();
        // Four runs: each mask without a file and over an existing one. A file created with mode
        // 0666 would end as 0644 under mask 022 and stay 0666 under mask 0, so neither mask alone
        // yields the 0600 asked for below.
        for (const mode_t mask : {mode_t(022), mode_t(0)}) {
            for (const bool existing : {false, true}) {
                const QByteArray what = QByteArray("umask ") + QByteArray::number(uint(mask), 8) +
                                        (existing ? " over a readable file" : " without a file");
                // The mask belongs to the whole process, so the old one is kept here and put back
                // straight after the login click.
                const mode_t previous = ::umask(mask);
                QFile::remove(path);
                if (existing) {
                    QFile file(path);
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    file.write(kept);
                    // Qt's permission flags use one hex digit per class: 0x6 for owner and user is
                    // read and write, 0x4 for group and others is read. The file thus starts as
                    // 0644 under either mask.
                    QVERIFY(file.setPermissions(QFileDevice::Permissions(0x6644)));
                }
                CLoginDlg dialog;
                dialog.show();
                QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                typeInto(dialog.userEdit(), QStringLiteral("admin"));
                typeInto(dialog.passwordEdit(), QString::fromLatin1(shelltest::adminPassword()));
                // The kept settings may already have the box ticked, and a Space would then untick
                // it, so the key is sent only when it is needed.
                if (!dialog.rememberBox()->isChecked()) {
                    dialog.rememberBox()->setFocus();
                    QTest::keyClick(dialog.rememberBox(), Qt::Key_Space);
                }
                QVERIFY(dialog.rememberBox()->isChecked());
                QTest::mouseClick(dialog.loginButton(), Qt::LeftButton);
                ::umask(previous);
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
                // Makes sure the file does hold a password before its mode is judged.
                QVERIFY2(!storedPassword().isEmpty(), what.constData());
                struct stat info;
                QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
                // The mask 07777 drops the file type bits from st_mode and keeps the permission
                // bits with setuid, setgid and sticky, so the comparison is exact.
                QVERIFY2((info.st_mode & 07777) == 0600, what.constData());
            }
        }
        // What the session wrote there before, for the tests after this one.
        QFile restored(path);
        QVERIFY(restored.open(QIODevice::WriteOnly));
        restored.write(kept);
    }

    void automaticLoginUsesTheRememberedLoginWithoutShowing()
    {
        QVERIFY(shelltest::loginWithRights(QStringLiteral("nightshift"), 1));
        setSavePassword(true);
        setLoginInfo(QStringLiteral("nightshift"), encryptPasswordText(QStringLiteral("pw")), 0);
        // Makes admin the current user, so finding nightshift below can only be the work of
        // onAccept().
        QCOMPARE(shelltest::loginAdmin(), 1);
        {
            CLoginDlg dialog;
            QCOMPARE(dialog.userEdit()->text(), QStringLiteral("nightshift"));
            // Called directly on a dialog that was never shown; it returns true when the
            // remembered login was accepted.
            QVERIFY(dialog.onAccept());
            QVERIFY(!dialog.isVisible());
            QCOMPARE(loggedInUser(), QStringLiteral("nightshift"));
        }
        // The stored login is untouched by an automatic one.
        QString plain;
        QVERIFY(decryptPasswordText(storedPassword(), &plain));
        QCOMPARE(plain, QStringLiteral("pw"));

        // A stored password that no longer matches: refused, the dialog is what comes next.
        setLoginInfo(QStringLiteral("nightshift"), encryptPasswordText(QStringLiteral("old")), 0);
        // Constructed only after the new login is stored, because a dialog takes the remembered
        // values when it is made.
        CLoginDlg dialog;
        QVERIFY(!dialog.onAccept());
        QCOMPARE(shelltest::toastText(), QStringLiteral("Invalid Password"));
    }

    // The first window a user meets: centred on the screen, not at its corner, and its refusal
    // toast over it.
    void opensCentredOnTheScreenWithItsToastsOverIt()
    {
        CLoginDlg dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect placed = dialog.frameGeometry();
        QVERIFY(screen.contains(placed));
        // One pixel is allowed for rounding: QRect::center() works in whole numbers, so a screen
        // 1920 wide starting at 0 has its centre at 959, not 959.5.
        QVERIFY(qAbs(placed.center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(placed.center().y() - screen.center().y()) <= 1);

        typeInto(dialog.userEdit(), QString());
        QTest::mouseClick(dialog.loginButton(), Qt::LeftButton);
        QCOMPARE(shelltest::toastText(), QStringLiteral("Identification failed: user is empty!"));
        QVERIFY(placed.contains(FancyMessageBox::instance()->geometry()));
    }

    void aRememberedCloudAccountShowsTheRegisterLink()
    {
        // The account type 1 can reach the login only from here, as the box that holds it stays
        // hidden and the test never changes it.
        setLoginInfo(QStringLiteral("watcher"), QString(), 1);
        CLoginDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.accountBox()->currentData().toInt(), 1);
        QVERIFY(dialog.registerLabel()->isVisible());
        QVERIFY(dialog.noAccountLabel()->isVisible());
        QVERIFY(dialog.accountBox()->isHidden());
        typeInto(dialog.passwordEdit(), QStringLiteral("watch123"));
        QTest::mouseClick(dialog.loginButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        Pelko_UserInfo user;
        std::memset(&user, 0, sizeof user);
        CGlobalLogic::instance()->getLoginedUser(&user);
        QCOMPARE(user.AccountType, 1);
        // Puts a local account back; otherwise the dialogs of the next case would open with the
        // cloud type remembered.
        setLoginInfo(QStringLiteral("admin"), QString(), 0);
    }

    // The operator the users page's add button makes has no password: the login dialog refuses it
    // and says why, until the administrator has given it one on its card.
    void anOperatorWithoutAPasswordWaitsForTheAdministrator()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        CUserListWidget list(nullptr);
        list.show();
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        CUserInfoWidget* card = list.cards().last();
        // The program picks the name, so it is read from the new card and only its beginning is
        // relied on.
        const QString name = QString::fromLocal8Bit(card->userInfo().Name);
        QVERIFY(name.startsWith(QStringLiteral("operator")));
        // Returns the dialog's result, or -1 if the window never appeared, which equals neither
        // Rejected (0) nor Accepted (1). QVERIFY cannot be used inside, since it returns without a
        // value.
        const auto logInAsOperator = [&](const QString& password) {
            CLoginDlg dialog;
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                return -1;
            typeInto(dialog.userEdit(), name);
            typeInto(dialog.passwordEdit(), password);
            QTest::mouseClick(dialog.loginButton(), Qt::LeftButton);
            return dialog.result();
        };

        shelltest::clearToast();
        QCOMPARE(logInAsOperator(QString()), int(QDialog::Rejected));
        QCOMPARE(shelltest::toastText(), CGlobalLogic::errorString(PELKO_CLIENT_ERROR_PASSWORD_NOT_SET));
        QVERIFY(shelltest::toastText().contains(QStringLiteral("administrator must set")));
        QCOMPARE(loggedInUser(), QStringLiteral("admin"));

        QTest::mouseClick(card->editButton(), Qt::LeftButton);
        typeInto(card->passwordEdit(), QStringLiteral("0p3r"));
        typeInto(card->confirmEdit(), QStringLiteral("0p3r"));
        QTest::mouseClick(card->okButton(), Qt::LeftButton);
        QCOMPARE(QByteArray(card->userInfo().Password), QByteArray("0p3r"));
        // A fresh dialog logs in with the new password, which shows that the card's change reached
        // the library and not just the card.
        QCOMPARE(logInAsOperator(QStringLiteral("0p3r")), int(QDialog::Accepted));
        QCOMPARE(loggedInUser(), name);

        // The operator is logged in at this point; admin takes over first, so the account removed
        // is not the current one.
        QCOMPARE(shelltest::loginAdmin(), 1);
        QVERIFY(CGlobalLogic::instance()->removeUser(name));
    }
};

SHELL_TEST(TestLoginDialog);
#include "test_login_dialog.moc"
