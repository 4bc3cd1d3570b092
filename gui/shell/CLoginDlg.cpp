/*
 * Asks for a user name and password, logs in through CGlobalLogic and remembers the entries for
 * the next start. The constructor builds the form first, then fills it from the stored login and
 * offers the account types that the platform mask allows. The type box ends up hidden but still
 * supplies the account type for the login. onAccept keeps the dialog open on failure; on success
 * it stores the settings and closes with an accepted result. The title band and the rounded
 * outline are drawn by the dialog itself, as it has no window frame.
 */
#include "gui/shell/CLoginDlg.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/PasswordCipher.h"
#include "gui/app/Skin.h"
#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/ScreenPlacement.h"

#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QSpacerItem>
#include <QToolButton>
#include <cstring>

namespace {

// The value serves both as the bit number in the platform mask and as the item data that onAccept
// passes to the login. The names are only marked for translation here; tr() looks them up when the
// items are added.
struct AccountKind
{
    const char* name;
    int value;
};
const AccountKind kAccountKinds[] = {
    {QT_TRANSLATE_NOOP("CLoginDlg", "Local"), 0},
    {QT_TRANSLATE_NOOP("CLoginDlg", "Cloud"), 1},
    {QT_TRANSLATE_NOOP("CLoginDlg", "Platform"), 2},
    {QT_TRANSLATE_NOOP("CLoginDlg", "VELK"), 3},
};

QFont pointFont(const QFont& base, int points)
{
    QFont font = base;
    font.setPointSize(points);
    return font;
}

} // namespace

CLoginDlg::CLoginDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // An empty spot of the dialog is its caption.
    kit::CaptionDrag::attach(this);
    // Has to come before the rest of the constructor, which uses the widgets it creates.
    buildForm();

    m_noAccount->hide();
    m_register->hide();
    m_register->setOpenExternalLinks(true);
    m_register->setText(QStringLiteral("<a href=\"") + getCloudRegisterUrl() + QStringLiteral("\">") +
                        tr("Register"));

    const QPixmap logo(skinPath() + QStringLiteral("/logos/logo_top_login.png"));
    if (!logo.isNull()) {
        // Painted by the label itself: the application style sheet would cover a palette brush.
        auto* frame = new QLabel(this);
        frame->setObjectName(QStringLiteral("LoginLogo"));
        // Placed by hand at the corner, outside the grid, so it takes no room from the form.
        frame->move(0, 0);
        frame->setFixedSize(logo.size());
        frame->setPixmap(logo);
        const QBitmap mask = logo.mask();
        if (!mask.isNull())
            frame->setMask(mask);
    }

    m_licence->setObjectName(QStringLiteral("Licence"));
    m_licence->setText(getLoginLicence());
    setObjectName(QStringLiteral("LoginDlg"));
    setMinimumSize(500, 300);
    resize(500, 300);
    // Replaces the names given in buildForm. Both buttons now share one object name, so a style
    // sheet rule can address them together, but findChild cannot tell them apart by name.
    m_accept->setObjectName(QStringLiteral("CommonToolButton"));
    m_cancel->setObjectName(QStringLiteral("CommonToolButton"));
    m_remember->setObjectName(QStringLiteral("CommonCheckButton"));

    connect(m_accept, &QToolButton::clicked, this, &CLoginDlg::onAccept);
    connect(m_password, &QLineEdit::returnPressed, this, &CLoginDlg::onAccept);
    connect(m_cancel, &QToolButton::clicked, this, &CLoginDlg::onCancel);
    connect(m_account, &QComboBox::currentIndexChanged, this, &CLoginDlg::onAccountTypeChanged);
    // Key_Enter is the Enter key of the number pad; the main Return key reaches onAccept through
    // the password field's returnPressed.
    m_accept->setShortcut(QKeySequence(Qt::Key_Enter));

    const sLoginInfo remembered = getLoginInfo();
    m_user->setText(remembered.userName);
    m_remember->setChecked(getSavePassword());
    if (getSavePassword()) {
        char plain[kPasswordBufferSize];
        // Zeroed first, so a text shorter than the buffer ends in a zero byte. The local 8-bit
        // decoding below mirrors the encoding onAccept uses before it enciphers the password.
        std::memset(plain, 0, sizeof plain);
        // A stored text that does not decipher leaves the field empty.
        if (decryptPassword(remembered.password.toLocal8Bit().constData(), plain))
            m_password->setText(QString::fromLocal8Bit(plain));
        std::memset(plain, 0, sizeof plain);
    }

    const int mask = CGlobalLogic::instance()->getPlatformCap();
    for (const AccountKind& kind : kAccountKinds) {
        // The limit of 31 keeps the shift within a positive int. A mask of 5, binary 101, offers
        // the kinds with values 0 and 2.
        if (kind.value >= 0 && kind.value < 31 && (mask & (1 << kind.value)))
            m_account->addItem(tr(kind.name), kind.value);
    }
    if (m_account->count() > 1) {
        // Looked up by value, not by position, because kinds left out by the mask shift the items.
        // A remembered type that is not on offer falls back to the first item.
        const int index = m_account->findData(remembered.accountType);
        m_account->setCurrentIndex(index < 0 ? 0 : index);
    } else {
        m_account->setCurrentIndex(0);
    }
    // Called by hand because setCurrentIndex sends no signal when the index stays the same. With
    // an empty box the index is -1, its data reads as 0 and the register line stays hidden.
    onAccountTypeChanged(m_account->currentIndex());
    // From here on the user cannot change the type: the login uses the remembered one or the first
    // on offer.
    m_account->hide();
    m_accountCaption->hide();

    // The time runs from construction, not from the first show. The animation is a child of the
    // dialog and stays until the dialog is deleted.
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(500);
    fade->setStartValue(0.7);
    fade->setEndValue(1.0);
    fade->start();
}

void CLoginDlg::buildForm()
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QString());
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_3"));
    // The top margin of 75 keeps the form below the title band and its strip, which paintEvent
    // draws over the first 58 pixel rows.
    grid->setContentsMargins(10, 75, 10, 30);

    auto* accountRow = new QHBoxLayout;
    accountRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    accountRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_accountCaption = new QLabel(tr("Account Type:"), this);
    m_accountCaption->setObjectName(QStringLiteral("labelAccountType"));
    accountRow->addWidget(m_accountCaption);
    m_account = new QComboBox(this);
    m_account->setObjectName(QStringLiteral("comboBoxAccountType"));
    m_account->setMinimumWidth(80);
    m_account->setMaximumWidth(100);
    m_account->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    accountRow->addWidget(m_account);
    grid->addLayout(accountRow, 0, 0, 1, 6);

    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 2);
    // The stretching spacers in columns 0 and 5 share the spare width and so keep the input fields
    // in the middle; those in rows 1 and 5 do the same for the height.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 5, 2, 1);

    auto* userCaption = new QLabel(tr("UserName:"), this);
    userCaption->setObjectName(QStringLiteral("label"));
    grid->addWidget(userCaption, 2, 1);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("UserName"));
    m_user->setMinimumSize(160, 30);
    m_user->setFont(pointFont(m_user->font(), 10));
    m_user->setContextMenuPolicy(Qt::NoContextMenu);
    m_user->setMaxLength(32);
    grid->addWidget(m_user, 2, 2, 1, 3);

    auto* passwordCaption = new QLabel(tr("Password:"), this);
    passwordCaption->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(passwordCaption, 3, 1);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setMinimumHeight(30);
    m_password->setFont(pointFont(m_password->font(), 10));
    m_password->setContextMenuPolicy(Qt::NoContextMenu);
    m_password->setMaxLength(32);
    m_password->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_password, 3, 2, 1, 3);

    auto* rememberGrid = new QGridLayout;
    rememberGrid->setObjectName(QStringLiteral("gridLayout"));
    m_remember = new QCheckBox(tr("Remember Password"), this);
    m_remember->setObjectName(QStringLiteral("isSaveBtn"));
    m_remember->setLayoutDirection(Qt::LeftToRight);
    rememberGrid->addWidget(m_remember, 0, 0);
    rememberGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    grid->addLayout(rememberGrid, 4, 1, 1, 5);

    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 1);

    auto* registerRow = new QHBoxLayout;
    registerRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    registerRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_noAccount = new QLabel(tr("Don't have an account?"), this);
    m_noAccount->setObjectName(QStringLiteral("labelNoAccount"));
    m_noAccount->setEnabled(false);
    m_noAccount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    registerRow->addWidget(m_noAccount);
    m_register = new QLabel(tr("Register"), this);
    m_register->setObjectName(QStringLiteral("labelRegister"));
    m_register->setCursor(Qt::PointingHandCursor);
    m_register->setMouseTracking(true);
    m_register->setStyleSheet(QStringLiteral("color:blue; text-decoration: underline; "));
    registerRow->addWidget(m_register);
    grid->addLayout(registerRow, 6, 1, 1, 5);

    auto* buttons = new QGridLayout;
    buttons->setObjectName(QStringLiteral("gridLayout_2"));
    buttons->setHorizontalSpacing(20);
    buttons->setVerticalSpacing(15);
    buttons->setContentsMargins(20, 0, 0, 0);
    m_accept = new QToolButton(this);
    m_accept->setObjectName(QStringLiteral("AcceptBtn"));
    m_accept->setText(tr("Login"));
    m_accept->setMinimumSize(85, 33);
    buttons->addWidget(m_accept, 0, 0);
    m_cancel = new QToolButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setText(tr("Exit"));
    m_cancel->setMinimumSize(85, 33);
    buttons->addWidget(m_cancel, 0, 1);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    m_licence = new QLabel(tr("LICENSE"), this);
    m_licence->setObjectName(QStringLiteral("labelLoginLicence"));
    m_licence->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    buttons->addWidget(m_licence, 0, 3);
    grid->addLayout(buttons, 7, 1, 1, 5);
}

QString CLoginDlg::getLoginLicence()
{
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return ::getLoginLicence();
}

void CLoginDlg::setLoginButtonText(const QString& text)
{
    m_accept->setText(text);
}

// Returns true only when the login gives 1; other results are turned into a message. Only an empty
// user name is refused here, while an empty password goes on to the login. Run while the dialog is
// hidden, it still logs in but stores nothing and does not call accept().
bool CLoginDlg::onAccept()
{
    const QString user = m_user->text();
    const QString password = m_password->text();
    if (user.isEmpty()) {
        showMessage(tr("Identification failed: user is empty!"));
        return false;
    }
    const int kind = m_account->currentData(Qt::UserRole).toInt();
    // Only kind 1 has a server address. For the others constData() of the empty array still points
    // to an empty string, not to null. The array is a named variable so that the pointer stays
    // valid during the call.
    const QByteArray server = kind == 1 ? getCloudUrl().toLocal8Bit() : QByteArray();
    const int result = CGlobalLogic::instance()->userLogin(user, password, kind, server.constData());
    if (result != 1) {
        showMessage(CGlobalLogic::errorString(result));
        return false;
    }
    if (isVisible()) {
        // The switch first: the store keeps a password only while remembering is on.
        setSavePassword(m_remember->isChecked());
        if (m_remember->isChecked()) {
            char cipher[kPasswordBufferSize];
            std::memset(cipher, 0, sizeof cipher);
            encryptPassword(password.toLocal8Bit().constData(), cipher);
            // strnlen stops at the end of the buffer even if the cipher text fills it without a
            // zero byte.
            setLoginInfo(user, QString::fromLatin1(cipher, int(strnlen(cipher, sizeof cipher))), kind);
        } else {
            // The user name and account type are kept even when the password is not; the empty
            // string replaces a password stored earlier.
            setLoginInfo(user, QString(), kind);
        }
        hide();
        accept();
    }
    return true;
}

void CLoginDlg::onCancel()
{
    hide();
    reject();
}

void CLoginDlg::onAccountTypeChanged(int index)
{
    const bool cloud = m_account->itemData(index, Qt::UserRole).toInt() == 1;
    m_noAccount->setVisible(cloud);
    m_register->setVisible(cloud);
}

void CLoginDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setOpacity(1.0);
    QLinearGradient gradient(0, 0, 0, 65);
    gradient.setColorAt(0, skinColor(SkinColor_LoginTitleBackBegin));
    gradient.setColorAt(1, skinColor(SkinColor_LoginTitleBackEnd));
    // A QRect made from two points includes both, so the band covers rows 0 to 54 and the strip
    // below it rows 55 to 57. The gradient runs on to 65, so the band ends before the full end
    // colour is reached.
    const QRect band(QPoint(0, 0), QPoint(width() - 1, 54));
    painter.fillRect(band, gradient);
    painter.fillRect(QRect(QPoint(0, 55), QPoint(width() - 1, 57)), skinColor(SkinColor_LoginTitlePartBack));
    QFont font = painter.font();
    font.setPointSize(11);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(band, Qt::AlignCenter, windowTitle());
    QDialog::paintEvent(event);
}

void CLoginDlg::resizeEvent(QResizeEvent* event)
{
    // The mask has the size of the window, so it is redrawn on every resize. Pixels left at color0
    // are cut off, those painted with color1 remain, which gives corners with a radius of 15.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::color1);
    painter.setBrush(Qt::color1);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), 15, 15);
    painter.drawPath(path);
    // Painting has to end before the bitmap is used as the mask.
    painter.end();
    setMask(mask);
    QDialog::resizeEvent(event);
}

// move() itself sets WA_Moved, so the centring happens on the first show only and later shows keep
// the position.
void CLoginDlg::showEvent(QShowEvent*)
{
    // The dialog base's own placement is not run, and a window without parent that nobody moved
    // would open at the screen's corner: it opens centred on the screen, where the user dragged
    // it on later shows.
    if (!testAttribute(Qt::WA_Moved))
        move(kit::centredIn(kit::screenAreaAt(QCursor::pos()), size()));
}
