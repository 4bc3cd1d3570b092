// One account's card on the real library: filling from a record, edit mode with its match check,
// the name rule while typing, OK's refusals and store errors, the password fields that keep their
// text to themselves, and the rights dialog that stores the new word.
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/users/CUserAuthorityWidget.h"
#include "gui/users/CUserInfoWidget.h"
#include "gui/widgets/ByteLimit.h"
#include "tests/gui/users/UsersTest.h"
#include "tests/support/PageTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cstring>

using namespace userstest;

namespace {

// Drives one account's card by mouse and keyboard and then checks three places: the widgets, the
// record the card holds, and the store read back through CGlobalLogic. Most slots build an
// OperatorCard, which adds an account, reads back its stored record and shows a card filled from
// it. The slots share one session and one toast list, so a slot that logs in as an operator logs
// the administrator in again, and toasts are cleared after the setup and just before the step
// under test. Dialog answers are armed before the click that opens the dialog.
const QString kForbidden = QStringLiteral("user name can not contain <>.[ ] %\"\\ /|:*'?");
const QString kLeadingAmpersand = QStringLiteral("user name an not begin with &");

// The stored record of the account of that name (ID 0 when there is none).
Pelko_UserInfo storedRecord(const QString& name)
{
    // Zeroed first, so a name that matches no account gives back a record with ID 0 and an empty
    // name. Callers use that ID to prove that an account is gone.
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    CGlobalLogic* logic = CGlobalLogic::instance();
    QList<Pelko_UserInfo> all;
    // The accounts arrive as signals rather than as a return value, so they are collected here
    // while loadUsers() runs. The list is read straight after that call, which relies on the
    // signals having been delivered by then.
    QMetaObject::Connection c =
        QObject::connect(logic, &CGlobalLogic::userAdded, [&all](Pelko_UserInfo u) { all << u; });
    logic->loadUsers();
    // The lambda holds a reference to the local list. If it stayed connected, a later userAdded
    // would write to a list that no longer exists.
    QObject::disconnect(c);
    for (const Pelko_UserInfo& u : all) {
        if (QString::fromLocal8Bit(u.Name) == name)
            user = u;
    }
    return user;
}

// A stored operator and its card, shown.
struct OperatorCard
{
    // The order matters: the account is added first, then read back to get the ID the store gave
    // it, and only then loaded into the card. The members exist before this body runs, so the card
    // starts out unfilled. The user member is a copy taken at this moment and does not follow
    // later edits, which lets tests compare its ID with that of a renamed account.
    explicit OperatorCard(const QString& name, const QString& password = QString(), int rights = 65535)
    {
        CGlobalLogic::instance()->addUser(name, password, rights);
        user = storedRecord(name);
        card.loadUser(user);
        card.show();
    }
    Pelko_UserInfo user{};
    CUserInfoWidget card{nullptr};
};

// Rendered at 80 by 80 like skinImage(), so that the two results can be compared as whole images.
QImage iconImage(const QToolButton* button)
{
    return button->icon().pixmap(80, 80).toImage();
}

QImage skinImage(const char* name)
{
    const QImage image = QIcon(skinPath() + QLatin1Char('/') + QLatin1String(name)).pixmap(80, 80).toImage();
    // A null image is replaced by a 1 by 1 one. Two null images compare equal, so a missing skin
    // file together with a button without an icon would otherwise pass as a match.
    return image.isNull() ? QImage(1, 1, QImage::Format_ARGB32) : image;
}

QString clipboardText()
{
    return QApplication::clipboard()->text();
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests, apart from
// init(), cleanupTestCase() and the _data slot, which it calls around them.
class TestUserCards : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and also before each data row, so the name
    // rule's rows can all add the same account "typist" afresh.
    void init()
    {
        pagetest::reset();
        onlyTheAdministrator();
    }
    // init() only clears up before a test, so the accounts of the last one are removed here.
    void cleanupTestCase() { onlyTheAdministrator(); }

    void theAdministratorsOwnCard()
    {
        const Pelko_UserInfo admin = loggedIn();
        QCOMPARE(admin.Type, 0);
        CUserInfoWidget card(nullptr);
        card.loadUser(admin);
        card.show();
        QCOMPARE(card.size(), QSize(210, 220));
        QCOMPARE(card.nameEdit()->text(), QStringLiteral("admin"));
        // This limit counts characters, while a second one counts bytes. 21 three-byte characters
        // already fill the 63 bytes, long before the 32 characters are reached.
        QCOMPARE(kit::characterLimit(card.nameEdit()), 32);
        QCOMPARE(card.passwordEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(card.passwordEdit()->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(card.confirmEdit()->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(iconImage(card.userButton()), skinImage("buttons/user_admin.png"));
        QCOMPARE(card.userButton()->objectName(), QStringLiteral("UserButton"));
        QCOMPARE(card.userButton()->iconSize(), QSize(80, 80));
        QCOMPARE(card.editButton()->objectName(), QStringLiteral("EditDeviceButton"));
        QCOMPARE(card.removeButton()->objectName(), QStringLiteral("TabCloseButton"));
        QCOMPARE(card.loginMark()->objectName(), QStringLiteral("ButtonUserTag"));
        // No remove button on the administrator's card; the logged-in mark, centred at the top.
        QVERIFY(card.removeButton()->isHidden());
        QVERIFY(card.loginMark()->isVisible());
        // The x position is (210 - 30) / 2 = 90, which centres a mark 30 pixels wide on the card's
        // 210.
        QCOMPARE(card.loginMark()->pos(), QPoint((210 - 30) / 2, 0));
        QVERIFY(card.userButton()->isEnabled());
        QVERIFY(card.editButton()->isEnabled());
        // View mode.
        QVERIFY(!card.isEditMode());
        QVERIFY(!card.nameEdit()->isEnabled() && card.nameEdit()->isReadOnly());
        // isVisible() is also false for children of a window that was never shown. The card is
        // shown above, so a false answer here means that these widgets themselves are hidden.
        for (QWidget* w :
             {static_cast<QWidget*>(card.confirmEdit()), static_cast<QWidget*>(card.okButton()),
              static_cast<QWidget*>(card.cancelButton()), static_cast<QWidget*>(card.confirmMark())})
            QVERIFY(!w->isVisible());
    }

    void anOperatorsCard()
    {
        OperatorCard op(QStringLiteral("operator"));
        // storedRecord() answers ID 0 for an unknown name, so this shows that the account was
        // really stored before the card is judged.
        QVERIFY(op.user.ID > 0);
        QVERIFY(!op.card.removeButton()->isHidden());
        QCOMPARE(op.card.removeButton()->pos(), QPoint(210 - 30, 0));
        QVERIFY(op.card.loginMark()->isHidden());
        QCOMPARE(op.card.userInfo().ID, op.user.ID);
        QCOMPARE(op.card.userInfo().Type, 1);
        QCOMPARE(iconImage(op.card.userButton()), skinImage("buttons/user_operator.png"));
        // Guards the icon checks: if both pictures were the same, a card showing the wrong one
        // would still pass.
        QVERIFY(skinImage("buttons/user_operator.png") != skinImage("buttons/user_admin.png"));
    }

    void editModeAndTheMatchCheck()
    {
        OperatorCard op(QStringLiteral("keeper"), QStringLiteral("k33p"));
        CUserInfoWidget& card = op.card;
        QTest::mouseClick(card.editButton(), Qt::LeftButton);
        QVERIFY(card.isEditMode());
        QVERIFY(card.editButton()->isHidden());
        QVERIFY(card.nameEdit()->isEnabled() && !card.nameEdit()->isReadOnly());
        QVERIFY(card.confirmEdit()->isVisible() && card.okButton()->isVisible());
        // With a password, OK waits for the confirmation to match.
        QVERIFY(!card.okButton()->isEnabled());
        QVERIFY(card.confirmMark()->isHidden());
        // The password field holds "k33p" from the record. "k33" is only its beginning, which must
        // not count as a match; the P key below adds a lower-case p and completes it.
        typeInto(card.confirmEdit(), QStringLiteral("k33"));
        QVERIFY(!card.okButton()->isEnabled());
        QVERIFY(card.confirmMark()->isHidden());
        QTest::keyClick(card.confirmEdit(), Qt::Key_P);
        QVERIFY(card.okButton()->isEnabled());
        QVERIFY(card.confirmMark()->isVisible());
        // Changing the password breaks the match again.
        QTest::keyClick(card.passwordEdit(), Qt::Key_X);
        QVERIFY(!card.okButton()->isEnabled());
        QVERIFY(card.confirmMark()->isHidden());

        // Cancel puts the record back.
        typeInto(card.nameEdit(), QStringLiteral("renamed"));
        QTest::mouseClick(card.cancelButton(), Qt::LeftButton);
        QVERIFY(!card.isEditMode());
        QCOMPARE(card.nameEdit()->text(), QStringLiteral("keeper"));
        QCOMPARE(card.passwordEdit()->text(), QStringLiteral("k33p"));
        QVERIFY(card.confirmEdit()->text().isEmpty());
        // The account is still found under its old name with the same ID, so typing "renamed" and
        // cancelling never reached the store.
        QCOMPARE(storedRecord(QStringLiteral("keeper")).ID, op.user.ID);

        // Entering edit mode again clears the confirmation.
        QTest::mouseClick(card.editButton(), Qt::LeftButton);
        QVERIFY(card.confirmEdit()->text().isEmpty());
        QVERIFY(!card.okButton()->isEnabled());
    }

    void theNameRuleWhileTyping_data()
    {
        // Each row gives the keys typed, the text left in the field and the toast expected. An
        // empty toast means that none may appear.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("toast");
        QTest::newRow("a slash") << "a/"
                                 << "a" << kForbidden;
        QTest::newRow("a backslash") << "a\\"
                                     << "a" << kForbidden;
        QTest::newRow("a double quote") << "x\""
                                        << "x" << kForbidden;
        QTest::newRow("a dot") << "a."
                               << "a" << kForbidden;
        QTest::newRow("a leading ampersand") << "&"
                                             << "" << kLeadingAmpersand;
        // The rule looks at the trimmed text, so an ampersand after two blanks still counts as the
        // first character. The blanks were accepted as they were typed and stay in the field.
        QTest::newRow("an ampersand after blanks") << "  &"
                                                   << "  " << kLeadingAmpersand;
        QTest::newRow("an ampersand inside") << "a&b"
                                             << "a&b"
                                             << "";
        QTest::newRow("all blank passes") << "   "
                                          << "   "
                                          << "";
        QTest::newRow("letters of another script")
            << QString::fromUtf8("Łódź") << QString::fromUtf8("Łódź") << "";
    }
    void theNameRuleWhileTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, toast);
        OperatorCard op(QStringLiteral("typist"));
        QTest::mouseClick(op.card.editButton(), Qt::LeftButton);
        // The field still holds "typist" from the record. Without clearing it, the typed ampersand
        // would not be the leading character.
        op.card.nameEdit()->clear();
        pagetest::toasts().clear();
        typeText(op.card.nameEdit(), typed);
        QCOMPARE(op.card.nameEdit()->text(), shown);
        // Compares the whole list, so a refused character must give exactly one toast and an
        // accepted text none.
        QCOMPARE(pagetest::toasts().all(), toast.isEmpty() ? QStringList() : QStringList{toast});
    }

    void aNameKeepsTheLastValidTextAfterARefusal()
    {
        OperatorCard op(QStringLiteral("ab"));
        QTest::mouseClick(op.card.editButton(), Qt::LeftButton);
        // Set in one go, so there is no accepted "a" to fall back on as there is when typing. The
        // field returns to the last valid text, the "ab" loaded from the record.
        op.card.nameEdit()->setText(QStringLiteral("a/b"));
        QCOMPARE(op.card.nameEdit()->text(), QStringLiteral("ab"));
        QCOMPARE(pagetest::toasts().last(), kForbidden);
        // The rule by itself: trimmed, in the local 8-bit form.
        QVERIFY(op.card.checkUserName(QStringLiteral("   ")));
        QVERIFY(op.card.checkUserName(QString()));
        QVERIFY(!op.card.checkUserName(QStringLiteral(" &lead")));
        QVERIFY(!op.card.checkUserName(QStringLiteral("pipe|")));
    }

    void namesAndPasswordsFitTheirFieldsWhole()
    {
        // Two-byte characters: 31 of them fill 62 of the 63 bytes, the 32nd would not fit.
        const QString accented(40, QChar(0xe9));
        const QByteArray cut = CUserInfoWidget::fieldText(accented);
        QCOMPARE(cut.size(), 62);
        QCOMPARE(QString::fromUtf8(cut), QString(31, QChar(0xe9)));
        // Four-byte characters (surrogate pairs in the text) are never split.
        QString faces;
        for (int i = 0; i < 20; ++i)
            faces += QString::fromUcs4(U"\U0001F600", 1);
        const QByteArray facesCut = CUserInfoWidget::fieldText(faces);
        // Each face takes four bytes, so 15 of them make 60 and a 16th would need 64, over the
        // limit of 63. Cutting at 63 would leave three stray bytes of a split character. Back in
        // UTF-16 the 15 faces are 30 units, two for each.
        QCOMPARE(facesCut.size(), 60);
        QCOMPARE(QString::fromUtf8(facesCut).size(), 30);
        QCOMPARE(CUserInfoWidget::fieldText(QStringLiteral("plain")), QByteArray("plain"));

        // The fields take no text that would not fit: 21 three-byte characters are 63 bytes, 22 not.
        OperatorCard op(QStringLiteral("wide"));
        QTest::mouseClick(op.card.editButton(), Qt::LeftButton);
        op.card.nameEdit()->clear();
        typeText(op.card.nameEdit(), QString(22, QChar(0x4e2d)));
        QCOMPARE(op.card.nameEdit()->text(), QString(21, QChar(0x4e2d)));
        op.card.passwordEdit()->clear();
        // 25 characters would be 75 bytes. The field stops taking them after the 21st, at 63
        // bytes, so the password follows the same limit as the name.
        typeText(op.card.passwordEdit(), QString(25, QChar(0x4e2d)));
        QCOMPARE(op.card.passwordEdit()->text(), QString(21, QChar(0x4e2d)));
        // Stored whole, and the card's record holds the same bytes.
        typeInto(op.card.confirmEdit(), QString(21, QChar(0x4e2d)));
        QTest::mouseClick(op.card.okButton(), Qt::LeftButton);
        QVERIFY(!op.card.isEditMode());
        const Pelko_UserInfo stored = storedRecord(QString(21, QChar(0x4e2d)));
        // The same ID under the new name shows that the account was renamed in place, not added a
        // second time.
        QCOMPARE(stored.ID, op.user.ID);
        QCOMPARE(QByteArray(op.card.userInfo().Name), QString(21, QChar(0x4e2d)).toUtf8());
        QCOMPARE(QByteArray(op.card.userInfo().Password), QString(21, QChar(0x4e2d)).toUtf8());
        QCOMPARE(loginAs(QString(21, QChar(0x4e2d)), QString(21, QChar(0x4e2d))), 1);
        // loginAs() changed the account of the shared session. An operator may not add or remove
        // accounts, so the administrator has to be back before the next test sets up its own.
        QCOMPARE(loginAdministrator(), 1);
    }

    void okStoresARenameAndAPasswordAndKeepsTheRights()
    {
        // 0x25 sets bits 0, 2 and 5 and differs from the default 65535, so an edit that wrote the
        // default rights, or none, would show up below.
        OperatorCard op(QStringLiteral("shift"), QString(), 0x25);
        QTest::mouseClick(op.card.editButton(), Qt::LeftButton);
        // typeInto() replaces what the field held: the result is "nightshift", not the old name
        // with the new one added.
        typeInto(op.card.nameEdit(), QStringLiteral("nightshift"));
        typeInto(op.card.passwordEdit(), QStringLiteral("n1ght"));
        typeInto(op.card.confirmEdit(), QStringLiteral("n1ght"));
        QTest::mouseClick(op.card.okButton(), Qt::LeftButton);
        QVERIFY(!op.card.isEditMode());
        QCOMPARE(QByteArray(op.card.userInfo().Name), QByteArray("nightshift"));
        QCOMPARE(QByteArray(op.card.userInfo().Password), QByteArray("n1ght"));
        QVERIFY(storedUsers().contains(StoredUser{QStringLiteral("nightshift"), 1, 0x25}));
        QCOMPARE(storedRecord(QStringLiteral("shift")).ID, 0);
        QCOMPARE(loginAs(QStringLiteral("nightshift"), QStringLiteral("n1ght")), 1);
        QCOMPARE(loginAdministrator(), 1);
    }

    void okRefusalsAndStoreErrors()
    {
        // This account is here only to occupy the name "taken" for the rename further down.
        OperatorCard other(QStringLiteral("taken"));
        OperatorCard op(QStringLiteral("mine"), QStringLiteral("pw1"));
        CUserInfoWidget& card = op.card;

        // An empty name.
        QTest::mouseClick(card.editButton(), Qt::LeftButton);
        card.nameEdit()->clear();
        // The confirmation has to match the password "pw1", or OK would be disabled and the click
        // would never reach the check for an empty name.
        typeInto(card.confirmEdit(), QStringLiteral("pw1"));
        pagetest::toasts().clear();
        QTest::mouseClick(card.okButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{"Input username please!"});
        QVERIFY(card.isEditMode());

        // Differing passwords (OK is disabled then; the check holds all the same).
        card.nameEdit()->setText(QStringLiteral("mine"));
        card.confirmEdit()->setText(QStringLiteral("pw2"));
        pagetest::toasts().clear();
        // Called directly, because a click on a disabled button does nothing and the check inside
        // onOK() would go untested.
        card.onOK();
        QCOMPARE(pagetest::toasts().all(), QStringList{"Two input password inconsistency!"});
        QVERIFY(card.isEditMode());

        // Another account's name: the fields come back and the card stays in edit mode.
        typeInto(card.nameEdit(), QStringLiteral("taken"));
        typeInto(card.passwordEdit(), QStringLiteral("new"));
        typeInto(card.confirmEdit(), QStringLiteral("new"));
        pagetest::toasts().clear();
        QTest::mouseClick(card.okButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{"the user was exist"});
        QVERIFY(card.isEditMode());
        QCOMPARE(card.nameEdit()->text(), QStringLiteral("mine"));
        QCOMPARE(card.passwordEdit()->text(), QStringLiteral("pw1"));
        QVERIFY(card.confirmEdit()->text().isEmpty());
        QVERIFY(storedUsers().contains(StoredUser{QStringLiteral("mine"), 1, 65535}));

        // The account went behind the card's back: -8, and view mode.
        QVERIFY(CGlobalLogic::instance()->removeUser(QStringLiteral("mine")));
        // The refusal before this emptied the confirmation and put "pw1" back as the password, so
        // it must be typed again to enable OK. Unlike the name already in use, this error ends
        // edit mode.
        typeInto(card.confirmEdit(), QStringLiteral("pw1"));
        pagetest::toasts().clear();
        QTest::mouseClick(card.okButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{"User edit error!-8"});
        QVERIFY(!card.isEditMode());
        QCOMPARE(card.nameEdit()->text(), QStringLiteral("mine"));
    }

    void thePasswordFieldsKeepTheirTextToThemselves()
    {
        OperatorCard op(QStringLiteral("secretive"), QStringLiteral("hidden-pw"));
        CUserInfoWidget& card = op.card;
        QTest::mouseClick(card.editButton(), Qt::LeftButton);
        card.confirmEdit()->setText(QStringLiteral("other-pw"));
        // A known text on the clipboard shows leaks in both directions: a copy would replace it,
        // and a paste would put it into the field.
        QApplication::clipboard()->setText(QStringLiteral("from-the-clipboard"));
        for (QLineEdit* edit : {card.passwordEdit(), card.confirmEdit()}) {
            const QString before = edit->text();
            edit->setFocus();
            // Puts the cursor inside the text, so that a paste that got through would change the
            // field.
            edit->setCursorPosition(2);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QVERIFY(!edit->hasSelectedText());
            QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); // Paste's other key
            QCOMPARE(edit->text(), before);
            QCOMPARE(clipboardText(), QStringLiteral("from-the-clipboard"));
            // A double click selects no word, a drag selects nothing.
            QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit->height() / 2));
            QVERIFY(!edit->hasSelectedText());
            QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, QPoint(3, edit->height() / 2));
            // Built by hand so that it carries the left button as held down. A line edit extends
            // its selection only on such a move, so without the button the drag would prove
            // nothing.
            QMouseEvent move(QEvent::MouseMove, QPointF(edit->width() - 3, edit->height() / 2),
                             edit->mapToGlobal(QPointF(edit->width() - 3, edit->height() / 2)),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &move);
            QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier,
                                QPoint(edit->width() - 3, edit->height() / 2));
            QVERIFY(!edit->hasSelectedText());
            QCOMPARE(edit->text(), before);
            QCOMPARE(clipboardText(), QStringLiteral("from-the-clipboard"));
        }
        // Typing still works.
        card.confirmEdit()->end(false);
        QTest::keyClick(card.confirmEdit(), Qt::Key_Z);
        QCOMPARE(card.confirmEdit()->text(), QStringLiteral("other-pwz"));
        // The name field is an ordinary field: Select All works there.
        card.nameEdit()->setFocus();
        QTest::keyClick(card.nameEdit(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(card.nameEdit()->hasSelectedText());
    }

    void theRightsDialogStoresTheNewWord()
    {
        OperatorCard op(QStringLiteral("rights"), QStringLiteral("r1"));
        // Armed before the click, because the click opens the dialog and the checks after it
        // already expect the dialog's result.
        pagetest::answerNextDialog<CUserAuthorityWidget>([](CUserAuthorityWidget* dialog) {
            // Ten rows checked from 65535; row 2 withdrawn.
            dialog->model()->item(1, 0)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(op.card.userButton(), Qt::LeftButton);
        // No hook left waiting means that the dialog really opened and was answered.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        // The ten rows cover the low ten bits, 1023 when all are checked. Taking away 2 leaves
        // 1021. The upper bits of the original 65535 have no row and do not survive OK.
        QCOMPARE(op.card.userInfo().Right, 1023 & ~2);
        QVERIFY(storedUsers().contains(StoredUser{QStringLiteral("rights"), 1, 1023 & ~2}));
        // Name and password stay.
        QCOMPARE(loginAs(QStringLiteral("rights"), QStringLiteral("r1")), 1);
        QCOMPARE(loginAdministrator(), 1);

        // Cancel stores nothing.
        pagetest::answerNextDialog<CUserAuthorityWidget>([](CUserAuthorityWidget* dialog) {
            // Changes the dialog's state first, so that a Cancel that stored anyway would alter
            // the 1021 checked below.
            dialog->selectAll()->setChecked(false);
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(op.card.userButton(), Qt::LeftButton);
        QCOMPARE(op.card.userInfo().Right, 1023 & ~2);
        QVERIFY(storedUsers().contains(StoredUser{QStringLiteral("rights"), 1, 1023 & ~2}));

        // Opening the rights leaves edit mode, dropping what was typed.
        QTest::mouseClick(op.card.editButton(), Qt::LeftButton);
        typeInto(op.card.nameEdit(), QStringLiteral("unsaved"));
        pagetest::answerNextDialog<CUserAuthorityWidget>(
            [](CUserAuthorityWidget* dialog) { QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); });
        // Clicked while the card is still in edit mode with "unsaved" typed. The dialog itself is
        // cancelled, so the old name comes back because the rights were opened, not because
        // anything was stored.
        QTest::mouseClick(op.card.userButton(), Qt::LeftButton);
        QVERIFY(!op.card.isEditMode());
        QCOMPARE(op.card.nameEdit()->text(), QStringLiteral("rights"));
    }

    void aRightsChangeTheStoreRefusesKeepsTheOldWord()
    {
        OperatorCard op(QStringLiteral("vanishing"));
        // The card keeps its record of the removed account, so the dialog still opens and the
        // failure comes only when its OK tries to store the word.
        QVERIFY(CGlobalLogic::instance()->removeUser(QStringLiteral("vanishing")));
        pagetest::toasts().clear();
        pagetest::answerNextDialog<CUserAuthorityWidget>([](CUserAuthorityWidget* dialog) {
            dialog->selectAll()->setChecked(false);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(op.card.userButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{"User edit error!-8"});
        // The new word goes into the card's record only once the store has taken it. After the
        // error the card still has the 65535 it was loaded with.
        QCOMPARE(op.card.userInfo().Right, 65535);
    }

    void anAdministratorsRightsOpenReadOnly()
    {
        CUserInfoWidget card(nullptr);
        card.loadUser(loggedIn());
        card.show();
        // Starts as false, so the test also fails if the dialog never opens and the lambda never
        // runs.
        bool readOnly = false;
        pagetest::answerNextDialog<CUserAuthorityWidget>([&readOnly](CUserAuthorityWidget* dialog) {
            // Read while the dialog is open. Both must be disabled: the table, so that no right
            // can be changed, and OK, so that nothing can be stored.
            readOnly = !dialog->okButton()->isEnabled() && !dialog->table()->isEnabled();
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(card.userButton(), Qt::LeftButton);
        QVERIFY(readOnly);
        QVERIFY(storedUsers().contains(StoredUser{QStringLiteral("admin"), 0, 65535}));
    }
};
PAGE_TEST(TestUserCards);

#include "test_user_cards.moc"
