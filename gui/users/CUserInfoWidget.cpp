/*
 * Shows one account as a card that is either read-only or in edit mode, and sends changes to the
 * store through CGlobalLogic. loadUser fills the card, and m_user then holds the record as last
 * loaded or accepted by the store: edits stay in the line edits until onOK succeeds, and
 * restoreFields goes back to m_user. Text changes run slots that check the name and compare the
 * two passwords, which governs the OK button. Rights take a separate path: the picture button
 * sends m_user to the modal dialog, whose answer comes back to onSetUserInfo.
 */
#include "gui/users/CUserInfoWidget.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/users/CUserAuthorityWidget.h"
#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <algorithm>
#include <cstring>

namespace {

// Room for the text in a 64-byte record field: the terminator takes the last byte.
constexpr int kFieldBytes = int(sizeof(Pelko_UserInfo::Name)) - 1;
// kFieldBytes is taken from Name but limits Password too, so the two fields must stay the same
// size.
static_assert(sizeof(Pelko_UserInfo::Name) == sizeof(Pelko_UserInfo::Password), "one field size");
// What the store answers a rename onto another account's name.
constexpr int kNameUsed = -2;

// Gives an all-zero record when no user could be read, so callers can take an empty Name as
// "nobody logged in". The second memset drops whatever the failed call may have written.
Pelko_UserInfo loggedInUser()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    if (CGlobalLogic::instance()->getLoginedUser(&user) != 1)
        std::memset(&user, 0, sizeof user);
    return user;
}

// Account changes are an administrator's: a logged-in account of Type 0.
bool administratorLoggedIn(const Pelko_UserInfo& current)
{
    // The name test matters because the all-zero record of "nobody logged in" also has Type 0 and
    // would otherwise count as an administrator.
    return current.Name[0] != '\0' && current.Type == 0;
}

// strnlen stops at the field's end, so a field filled to its last byte without a terminator is
// still read within bounds.
QString fieldString(const char (&field)[64])
{
    return QString::fromLocal8Bit(field, int(strnlen(field, sizeof field)));
}

// Clears the whole field first, so no byte of a longer old value remains and the last byte stays a
// terminator. With N = 64, at most 63 bytes are copied. The cut here ignores character boundaries,
// so callers pass bytes already shortened by fieldText.
template <size_t N> void copyToField(char (&field)[N], const QByteArray& bytes)
{
    const size_t n = std::min(size_t(bytes.size()), N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), n);
}

QLabel* formLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(60);
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* formEdit(const char* name, const QString& field, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // A name or password field takes no text whose local 8-bit form would not fit the record whole
    // (32 characters of a script written in three- or four-byte characters would not).
    kit::limitBytes(edit, kFieldBytes, CUserInfoWidget::kMaxChars, field);
    return edit;
}

} // namespace

CUserInfoWidget::CUserInfoWidget(QWidget* parent) : QWidget(parent)
{
    buildForm();
    m_password->installEventFilter(this);
    m_confirm->installEventFilter(this);
    setFixedSize(210, 220);

    // This button and the login mark are in no layout; resizeEvent places them. Being created
    // after the form's widgets, they lie on top of them.
    m_remove = new QToolButton(this);
    m_remove->setFixedSize(20, 20);
    m_remove->setObjectName(QStringLiteral("TabCloseButton"));
    m_remove->setAutoRaise(true);
    m_remove->setIcon(QIcon(skinPath() + QStringLiteral("/buttons/removeUser.png")));
    m_remove->setToolTip(tr("Remove"));

    m_loginMark = new QToolButton(this);
    m_loginMark->setFixedSize(30, 25);
    m_loginMark->setObjectName(QStringLiteral("ButtonUserTag"));
    m_loginMark->setIconSize(QSize(30, 25));
    m_loginMark->setIcon(QIcon(skinPath() + QStringLiteral("/buttons/checked.png")));

    m_userButton->setObjectName(QStringLiteral("UserButton"));
    // buildForm has already fixed the button at 80 x 80, so the picture fills it.
    m_userButton->setIconSize(m_userButton->size());
    m_edit->setObjectName(QStringLiteral("EditDeviceButton"));
    m_edit->setIcon(QIcon(skinPath() + QStringLiteral("/icons/edit.png")));
    m_edit->setToolTip(tr("Edit"));

    m_authority = new CUserAuthorityWidget(this);
    m_authority->hide();

    setEditMode(false);

    connect(m_edit, &QToolButton::clicked, this, &CUserInfoWidget::onEditPassword);
    connect(m_ok, &QToolButton::clicked, this, &CUserInfoWidget::onOK);
    connect(m_userButton, &QToolButton::clicked, this, &CUserInfoWidget::onEditUserAuthority);
    connect(m_name, &QLineEdit::textChanged, this, &CUserInfoWidget::onEditUserName);
    connect(m_confirm, &QLineEdit::textChanged, this, &CUserInfoWidget::onConfirmPasswordChanged);
    connect(m_password, &QLineEdit::textChanged, this, &CUserInfoWidget::onPasswordChanged);
    connect(m_cancel, &QToolButton::clicked, this, &CUserInfoWidget::onCancel);
    connect(m_remove, &QToolButton::clicked, this, &CUserInfoWidget::onRemove);
    connect(this, &CUserInfoWidget::showUserAuthority, m_authority,
            &CUserAuthorityWidget::onShowUserAuthority);
    connect(m_authority, &CUserAuthorityWidget::setUserInfo, this, &CUserInfoWidget::onSetUserInfo);
}

void CUserInfoWidget::buildForm()
{
    setObjectName(QStringLiteral("CUserInfoWidget"));
    setWindowTitle(tr("CUserInfoWidget"));
    setMaximumSize(212, 265);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The skin draws the card's frame.
    setAttribute(Qt::WA_StyledBackground);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    auto* userRow = new QHBoxLayout;
    userRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    m_userButton = new QToolButton(this);
    m_userButton->setObjectName(QStringLiteral("toolButtonUser"));
    m_userButton->setFixedSize(80, 80);
    userRow->addWidget(m_userButton);
    grid->addLayout(userRow, 2, 0, 1, 3);

    auto* nameRow = new QHBoxLayout;
    nameRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_nameLabel = formLabel(tr("Name:"), "labelName", this);
    m_name = formEdit("lineEditName", tr("Name"), this);
    m_name->setMinimumWidth(85);
    nameRow->addWidget(m_nameLabel);
    nameRow->addWidget(m_name);
    nameRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(nameRow, 3, 0, 1, 3);

    auto* passwordRow = new QHBoxLayout;
    passwordRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    m_passwordLabel = formLabel(tr("Password:"), "labelPassword", this);
    m_password = formEdit("lineEditPassword", tr("Password"), this);
    m_password->setFixedWidth(85);
    m_password->setEchoMode(QLineEdit::Password);
    // The context menu would still offer the copy, paste and select-all that eventFilter swallows
    // as key presses.
    m_password->setContextMenuPolicy(Qt::NoContextMenu);
    m_edit = new QToolButton(this);
    m_edit->setObjectName(QStringLiteral("toolButtonEdit"));
    passwordRow->addWidget(m_passwordLabel);
    passwordRow->addWidget(m_password);
    passwordRow->addWidget(m_edit);
    passwordRow->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(passwordRow, 4, 0, 1, 3);

    auto* confirmRow = new QHBoxLayout;
    confirmRow->setObjectName(QStringLiteral("horizontalLayout_6"));
    m_confirmLabel = formLabel(tr("Confirm:"), "labelConfirm", this);
    m_confirm = formEdit("lineEditConfirmPsw", tr("Password"), this);
    m_confirm->setFixedWidth(85);
    m_confirm->setEchoMode(QLineEdit::Password);
    m_confirm->setContextMenuPolicy(Qt::NoContextMenu);
    m_confirmMark = new QLabel(tr("\u221a"), this);
    m_confirmMark->setObjectName(QStringLiteral("labelConfirmRight"));
    m_confirmMark->setMaximumSize(23, 23);
    confirmRow->addWidget(m_confirmLabel);
    confirmRow->addWidget(m_confirm);
    confirmRow->addWidget(m_confirmMark);
    confirmRow->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(confirmRow, 5, 0, 1, 3);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_7"));
    m_ok = new QToolButton(this);
    m_ok->setObjectName(QStringLiteral("toolButtonOK"));
    m_ok->setText(tr("OK"));
    m_ok->setMinimumSize(60, 25);
    m_cancel = new QToolButton(this);
    m_cancel->setObjectName(QStringLiteral("toolButtonCancel"));
    m_cancel->setText(tr("Cancel"));
    m_cancel->setMinimumSize(60, 25);
    buttonRow->addWidget(m_ok);
    buttonRow->addWidget(m_cancel);
    grid->addLayout(buttonRow, 6, 0, 1, 3);

    // Takes up the spare height, mainly that of the confirmation and button rows while they are
    // hidden, so the rows above keep together.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 7, 1);
}

QByteArray CUserInfoWidget::fieldText(const QString& text)
{
    return kit::fittingPrefix(text, kFieldBytes).toLocal8Bit();
}

void CUserInfoWidget::loadUser(const Pelko_UserInfo& user)
{
    {
        // A stored name is the account's, whatever the rule says of it now.
        const QSignalBlocker quiet(m_name);
        m_name->setText(fieldString(user.Name));
    }
    // With the signal blocked, onEditUserName did not run, so the name to fall back on is set
    // here.
    m_lastValidName = m_name->text();
    // This signal is not blocked: onPasswordChanged runs and, outside edit mode, finds the
    // confirmation field hidden and leaves OK disabled.
    m_password->setText(fieldString(user.Password));
    const bool administratorCard = user.Type == 0;
    m_userButton->setIcon(
        QIcon(skinPath() + (administratorCard ? QStringLiteral("/buttons/user_admin.png")
                                              : QStringLiteral("/buttons/user_operator.png"))));
    // The login is read here and not again until the next loadUser, so the card must be reloaded
    // after another user logs in for its mark and buttons to follow.
    const Pelko_UserInfo current = loggedInUser();
    // The name test keeps the all-zero record from matching an account whose ID is 0.
    m_loginMark->setVisible(current.Name[0] != '\0' && current.ID == user.ID);
    m_user = user;
    // Only an administrator changes accounts, and the administrator's own card cannot go.
    const bool administrator = administratorLoggedIn(current);
    m_userButton->setEnabled(administrator);
    m_edit->setEnabled(administrator);
    m_remove->setVisible(administrator && !administratorCard);
}

// Switches the card between showing and editing without touching m_user or the store. Leaving edit
// mode does not bring old text back, so onCancel calls restoreFields first.
void CUserInfoWidget::setEditMode(bool editing)
{
    m_editing = editing;
    m_edit->setVisible(!editing);
    for (QLineEdit* edit : {m_name, m_password}) {
        edit->setReadOnly(!editing);
        edit->setEnabled(editing);
    }
    if (editing)
        m_confirm->clear();
    for (QWidget* w : {static_cast<QWidget*>(m_confirm), static_cast<QWidget*>(m_confirmLabel),
                       static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel)})
        w->setVisible(editing);
    // Computed after the confirmation was cleared. With a stored password "abc" the fields differ
    // and OK starts disabled, so even a plain rename needs the password typed again; with an empty
    // stored password they match and OK is enabled at once.
    const bool match = m_password->text() == m_confirm->text();
    m_confirmMark->setVisible(editing && match);
    m_ok->setEnabled(match);
}

void CUserInfoWidget::showMatch(bool match)
{
    m_confirmMark->setVisible(match);
    m_ok->setEnabled(match);
}

void CUserInfoWidget::onEditPassword()
{
    setEditMode(true);
}

void CUserInfoWidget::onPasswordChanged(const QString& text)
{
    // isHidden() reports only an explicit hide, as done by setEditMode, so the comparison also
    // works while the card itself is not on screen. isVisible() would be false then.
    showMatch(!m_confirm->isHidden() && text == m_confirm->text());
}

void CUserInfoWidget::onConfirmPasswordChanged(const QString& text)
{
    showMatch(!m_confirm->isHidden() && m_password->text() == text);
}

bool CUserInfoWidget::checkUserName(const QString& name)
{
    // Trimming comes before the tests, so " &a" is refused just like "&a". An empty name passes to
    // let the user clear the field while typing; onOK turns it down. The empty test must also come
    // before the first byte is read.
    const QByteArray bytes = name.trimmed().toLocal8Bit();
    if (bytes.isEmpty())
        return true;
    if (bytes.at(0) == '&') {
        showMessage(tr("user name an not begin with &"));
        return false;
    }
    static const QByteArray forbidden = QByteArrayLiteral("<>.[]%\"\\/|:*'?");
    // The search goes byte by byte. In UTF-8 this cannot hit the inside of a longer character,
    // whose bytes all lie above the ASCII range.
    for (char byte : bytes) {
        if (forbidden.contains(byte)) {
            showMessage(tr("user name can not contain <>.[ ] %\"\\ /|:*'?"));
            return false;
        }
    }
    return true;
}

// Undoes a change that breaks the name rule. If "ab" becomes "ab/", the check shows its message
// and the field is set back to "ab"; that setText runs this slot again with "ab", which passes, so
// the recursion ends there.
void CUserInfoWidget::onEditUserName(const QString& text)
{
    if (checkUserName(text))
        m_lastValidName = text;
    else
        m_name->setText(m_lastValidName);
}

// Puts the text of m_user back. The signals are live, so the slots run as they do for typing; with
// the confirmation cleared last, OK ends up disabled unless the stored password is empty.
void CUserInfoWidget::restoreFields()
{
    m_name->setText(fieldString(m_user.Name));
    m_password->setText(fieldString(m_user.Password));
    m_confirm->clear();
}

void CUserInfoWidget::onCancel()
{
    restoreFields();
    setEditMode(false);
}

void CUserInfoWidget::onOK()
{
    if (m_name->text().isEmpty()) {
        showMessage(tr("Input username please!"));
        return;
    }
    // The button is disabled on a mismatch, but onOK is a public slot and can be called without
    // it.
    if (m_password->text() != m_confirm->text()) {
        showMessage(tr("Two input password inconsistency!"));
        return;
    }
    const QString newName = m_name->text();
    const QString newPassword = m_password->text();
    // The stored name goes first and the new one second; the rights pass through unchanged. m_user
    // must therefore still hold the old name at this point.
    const int result =
        CGlobalLogic::instance()->editUser(fieldString(m_user.Name), newName, newPassword, m_user.Right);
    if (result > 0) {
        // m_user follows only after the store has accepted the change, so the next edit starts
        // from the name the store now has.
        copyToField(m_user.Name, fieldText(newName));
        copyToField(m_user.Password, fieldText(newPassword));
        setEditMode(false);
        return;
    }
    // Each refusal brings the stored text back. A name already in use leaves the card in edit mode
    // for another try, while other errors end it.
    restoreFields();
    if (result == kNameUsed) {
        showMessage(tr("the user was exist"));
        return;
    }
    showMessage(tr("User edit error!") + QString::number(result));
    setEditMode(false);
}

void CUserInfoWidget::onEditUserAuthority()
{
    // Leaving edit mode drops what was typed and not stored.
    if (m_editing)
        onCancel();
    // The signal is delivered directly, so the dialog's rows are filled before exec() shows it.
    // exec() returns when the dialog closes; on OK, onSetUserInfo has already run by then.
    emit showUserAuthority(m_user);
    m_authority->exec();
}

void CUserInfoWidget::onSetUserInfo(Pelko_UserInfo user)
{
    // Passes the stored name as both old and new name, with the stored password, so that only the
    // rights change. Of the returned record just Right is used.
    const int result = CGlobalLogic::instance()->editUser(fieldString(m_user.Name), fieldString(m_user.Name),
                                                          fieldString(m_user.Password), user.Right);
    // A word the store refused is not the account's: the card keeps the stored one.
    if (result > 0)
        m_user.Right = user.Right;
    else
        showMessage(tr("User edit error!") + QString::number(result));
}

void CUserInfoWidget::onRemove()
{
    // Only asks: neither the account nor the card is deleted here, so the receiver of the signal
    // must do both.
    emit removeUser(long(m_user.ID));
}

// Watches the two password fields. Returning true keeps an event from the line edit: double-clicks
// and mouse moves, which would select text, and the select-all, copy and paste keys. Other keys
// fall through to the base class, so typing works as usual.
bool CUserInfoWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_password || watched == m_confirm) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) ||
                key->matches(QKeySequence::Paste))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CUserInfoWidget::resizeEvent(QResizeEvent* event)
{
    // At the card's fixed width of 210 the remove button sits at x = 180, and the 30-wide login
    // mark at x = 90, centred. A hidden widget gets its resize event only when shown, so both
    // buttons exist by then although the constructor sets the size before creating them.
    m_remove->move(width() - 30, 0);
    m_loginMark->move((width() - m_loginMark->width()) / 2, 0);
    QWidget::resizeEvent(event);
}
